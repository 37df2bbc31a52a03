#!/usr/bin/env python3
"""THIRD-PARTY-NOTICES: what is compiled into the plug-ins, under which terms,
taken from each dependency's copyright file on Debian (machine-readable
format). Every component names how a build shows that it uses it, so a check
can compare the list with what the build actually compiles and links.

usage: notices.py write FILE            writes the notices
       notices.py check BUILD_DIR...    fails when a build uses a component
                                        the notices do not list
"""
import json
import os
import re
import sys

DOC = "/usr/share/doc"

# The CLAP headers in Debian's dpf-source carry no notice of their own and
# its copyright file does not list them; upstream CLAP is under the MIT
# licence with this notice.
CLAP_NOTICE = """Copyright (c) 2021 Alexandre BIQUE

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE."""

# name, where it is used, the Debian copyright file and the Files stanzas to
# quote (None: the text comes from elsewhere), and what in a build shows it.
COMPONENTS = [
    {"name": "Dear ImGui 1.86 (MIT)", "used": "every plug-in, all platforms",
     "copyright": "libimgui-dev", "files": ["*", "imstb_*.h"],
     "marker": ("compile", r"imgui/imgui\.cpp")},
    {"name": "nlohmann/json (MIT): the saved state's reader", "used": "every plug-in",
     "copyright": "nlohmann-json3-dev",
     "files": ["*", "include/nlohmann/detail/conversions/to_chars.hpp",
               "include/nlohmann/detail/output/serializer.hpp"],
     "marker": ("compile", r"json_value\.cpp")},
    {"name": "CLAP headers (MIT)", "used": "the CLAP plug-in",
     "text": CLAP_NOTICE, "marker": ("compile", r"clap_instance\.cpp")},
    {"name": "travesty VST3 headers (ISC)", "used": "the VST3 plug-in",
     "header": "/usr/share/dpf/distrho/src/travesty/base.h",
     "marker": ("compile", r"vst3_plugin\.cpp")},
    {"name": "LV2 headers (ISC)", "used": "the LV2 plug-in (Linux)",
     "copyright": "lv2-dev", "files": ["*"],
     "marker": ("compile", r"lv2_plugin\.cpp")},
    {"name": "Roboto Condensed fonts (Apache-2.0)", "used": "the editor, embedded",
     "copyright": "fonts-roboto-unhinted", "files": ["*"],
     "licence_file": "/usr/share/common-licenses/Apache-2.0",
     "marker": ("font", "roboto_condensed")},
    {"name": "Hack font (MIT and the Bitstream Vera licence)", "used": "the editor, embedded",
     "copyright": "fonts-hack", "files": ["*"], "marker": ("font", "hack_regular")},
    {"name": "mingw-w64 runtime and winpthreads (ZPL-2.1, MIT, public domain)",
     "used": "the Windows DLLs, linked statically",
     "copyright": "mingw-w64-common", "files": ["*", "mingw-w64-crt/crt/*",
                                                 "mingw-w64-libraries/winpthreads/*"],
     "marker": ("windows", None)},
    {"name": "libstdc++ and libgcc (GPL-3 with the GCC Runtime Library Exception)",
     "used": "the Windows DLLs and the Linux plug-ins, linked statically",
     "copyright": "gcc-mingw-w64-base", "exception": True,
     "marker": ("always", None)},
]


def stanzas(path):
    """The copyright file's paragraphs as lists of (field, value) pairs."""
    text = open(path, encoding="utf-8").read()
    out = []
    for block in re.split(r"\n\s*\n", text):
        fields, key = [], None
        for line in block.splitlines():
            if line.startswith((" ", "\t")) and key:
                fields[-1] = (key, fields[-1][1] + "\n" + line[1:])
            elif ":" in line:
                key, value = line.split(":", 1)
                fields.append((key.strip(), value.strip()))
        if fields:
            out.append(fields)
    return out


def field(stanza, name):
    for k, v in stanza:
        if k == name:
            return v
    return None


def unfold(text):
    return "\n".join("" if l.strip() == "." else l for l in text.splitlines())


def section(c):
    lines = []
    if "text" in c:
        lines.append(c["text"])
    elif "header" in c:
        comment = open(c["header"], encoding="utf-8").read().split("*/", 1)[0]
        body = [l.strip().lstrip("/*").lstrip("* ").rstrip() for l in comment.splitlines()]
        lines.append("\n".join(l for l in body if l).strip())
    elif c.get("exception"):
        text = open(os.path.join(DOC, c["copyright"], "copyright"), encoding="utf-8").read()
        start = text.index("GCC RUNTIME LIBRARY EXCEPTION")
        end = text.index("The availability of this Exception")
        end = text.index("\n\n", end)
        lines.append("libstdc++ and libgcc are distributed under the GNU General Public License,\n"
                     "version 3, with this exception:\n")
        lines.append(text[start:end].strip())
    else:
        all_stanzas = stanzas(os.path.join(DOC, c["copyright"], "copyright"))
        used = set()
        for s in all_stanzas:
            files = field(s, "Files")
            if files is None:
                continue
            if c["files"] is not None and files.split()[0] not in c["files"]:
                continue
            if files.startswith("debian/"):
                continue
            lines.append("Files: %s\nCopyright: %s\nLicense: %s\n" % (
                files.split()[0], unfold(field(s, "Copyright") or "").strip(),
                unfold(field(s, "License") or "")))
            used.update(re.split(r"\s+(?:and|or)\s+", field(s, "License") or ""))
        for s in all_stanzas:
            name = field(s, "License")
            if field(s, "Files") is None and name is not None:
                title, _, body = name.partition("\n")
                if title.strip() in used and body.strip():
                    lines.append("License %s:\n%s\n" % (title.strip(), unfold(body)))
        if "licence_file" in c:
            lines.append(open(c["licence_file"], encoding="utf-8").read().strip())
    return "\n".join(lines).rstrip() + "\n"


def write(path):
    out = ["Ostrel: third-party notices",
           "",
           "Ostrel itself is under the MIT licence (LICENSE). Compiled into its plug-ins",
           "are the following pieces, with their copyright notices and terms as Debian",
           "ships them.",
           ""]
    for c in COMPONENTS:
        out += ["=" * 78, c["name"], "Used in: " + c["used"], "=" * 78, "", section(c)]
    open(path, "w", encoding="utf-8").write("\n".join(out))


def uses(build, c):
    kind, pattern = c["marker"]
    if kind == "always":
        return True
    if kind == "windows":
        return os.path.exists(os.path.join(build, "Ostrel.clap")) and \
            open(os.path.join(build, "CMakeCache.txt")).read().find("mingw") >= 0
    if kind == "font":
        return os.path.exists(os.path.join(build, "plugins/common/ui/fonts", pattern + ".cpp"))
    commands = json.load(open(os.path.join(build, "compile_commands.json")))
    return any(re.search(pattern, e["file"]) for e in commands)


def check(builds):
    notices = open(os.path.join(os.path.dirname(__file__), "..", "THIRD-PARTY-NOTICES"),
                   encoding="utf-8").read()
    failed = 0
    for build in builds:
        for c in COMPONENTS:
            if uses(build, c) and c["name"] not in notices:
                print("%s uses %s, which THIRD-PARTY-NOTICES does not list" % (build, c["name"]))
                failed += 1
    # Anything the plug-ins compile from outside our tree must be a known component.
    known = [r"/build/deps/imgui/", r"/fonts/"]
    for build in builds:
        for e in json.load(open(os.path.join(build, "compile_commands.json"))):
            f = e["file"]
            if "/plugins/" in f and "/build/" not in f:
                continue
            if "/tools/" in f or "/bench/" in f or "googletest" in f:
                continue
            if not any(re.search(k, f) for k in known):
                print("%s compiles %s, which no notice covers" % (build, f))
                failed += 1
    print("third-party notices: %d passed, %d failed" % (1 if failed == 0 else 0, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "write":
        write(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2:]))
    else:
        sys.exit(__doc__)
