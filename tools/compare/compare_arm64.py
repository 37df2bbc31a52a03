#!/usr/bin/env python3
"""Renders a table of cases through the x86-64 and the AArch64 build of every
format, the AArch64 one under qemu-user, and fails on any differing byte:
the CLAP and the VST3 through each build's own ostrel-host, the LV2 bundle
through Debian's lv2file of each processor (the AArch64 one unpacked beside
the build, as install-deps leaves it), every factory preset in every format,
and the saved states, each build loading the other's to the same bytes;
and the floats the C libraries' double functions round to.

usage: compare_arm64.py X86_BUILD ARM64_BUILD ARM64_LV2FILE_ROOT"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_builds import signals, write_wav  # noqa: E402

QEMU = "qemu-aarch64-static"
# Smaller than the native table (emulation is slow), but every format, both
# channel counts, the ends of every range and a subnormal input.
SETTINGS = (
    [],
    ["drive=12", "soft=30"],
    ["drive=24", "soft=100", "split=300", "hold=10"],
    ["drive=18", "ceiling=-6 dB", "split=40", "hold=300"],
    ["drive=9", "bypass=On"],
)
LV2_SETTINGS = (
    ["drive:12", "soft:30"],
    ["drive:24", "soft:100", "split:300", "hold:10"],
    ["drive:9", "bypass:1"],
)


def subnormal_signal(rate):
    """Subnormal samples, then tiny normal ones with subnormals beside them."""
    n = rate // 2
    tiny = [((i * 7919) % 8388607 + 1) * 2.0 ** -149 * (1 if i % 3 else -1) for i in range(n)]
    return [x + (1e-37 if i > n // 2 else 0.0) for i, x in enumerate(tiny)]


class Builds:
    def __init__(self, x86, arm, lv2file_root):
        self.x86, self.arm = x86, arm
        self.lv2file_root = lv2file_root
        self.failures = 0
        self.compared = 0

    def host(self, arm):
        return [QEMU, os.path.join(self.arm, "ostrel-host")] if arm else [
            os.path.join(self.x86, "ostrel-host")]

    def plugin(self, arm, fmt):
        return os.path.join(self.arm if arm else self.x86, "Ostrel." + fmt)

    def render(self, arm, fmt, src, out, options):
        command = self.host(arm) + ["render", self.plugin(arm, fmt), src, out] + options
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)

    def lv2file(self, arm, bundle_dir, uri, src, out, options):
        # A folder of its own per render: renders run side by side.
        lv2path = out + ".lv2-path"
        os.makedirs(lv2path)
        os.symlink(os.path.abspath(bundle_dir), os.path.join(lv2path, "Ostrel.lv2"))
        env = dict(os.environ, LV2_PATH=lv2path)
        if arm:
            root = self.lv2file_root
            env["LD_LIBRARY_PATH"] = os.path.join(root, "usr/lib/aarch64-linux-gnu")
            command = [QEMU, os.path.join(root, "usr/bin/lv2file")]
        else:
            command = ["lv2file"]
        subprocess.run(command + ["-i", src, "-o", out] + options + [uri], check=True, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def same(self, label, a, b):
        self.compared += 1
        equal = open(a, "rb").read() == open(b, "rb").read()
        if not equal:
            self.failures += 1
        print("%-60s %s" % (label, "identical" if equal else "DIFFERS"))


def samples(path):
    """The sample bytes of a WAV file (lv2file's headers carry a time stamp)."""
    d = open(path, "rb").read()
    at = 12
    while at + 8 <= len(d):
        size = int.from_bytes(d[at + 4:at + 8], "little")
        if d[at:at + 4] == b"data":
            return d[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    return b""


def main():
    b = Builds(*sys.argv[1:4])
    jobs = []  # (label, function that writes the two files to compare, the two paths)
    with tempfile.TemporaryDirectory() as tmp:
        counter = iter(range(1 << 30))

        def pair(suffix=".wav"):
            n = next(counter)
            return os.path.join(tmp, "x86-%d%s" % (n, suffix)), os.path.join(tmp, "arm-%d%s" %
                                                                             (n, suffix))

        inputs = []
        for rate in (44100, 96000):
            sig = signals(rate)
            for name in ("sub+top", "impulses"):
                for channels in (1, 2):
                    chans = [sig[name]] if channels == 1 else [sig[name], sig[name][::-1]]
                    path = os.path.join(tmp, "%s-%d-%d.wav" % (name, rate, channels))
                    write_wav(path, rate, chans)
                    inputs.append((path, "%s %d Hz %s" % (name, rate, "mono" if channels == 1
                                                            else "stereo")))
        subnormal = os.path.join(tmp, "subnormal.wav")
        write_wav(subnormal, 48000, [subnormal_signal(48000)] * 2)
        inputs.append((subnormal, "subnormal 48 kHz stereo"))

        def renders(fmt, src, x86_options, arm_options):
            x86_out, arm_out = pair()

            def run():
                b.render(False, fmt, src, x86_out, x86_options)
                b.render(True, fmt, src, arm_out, arm_options)
            return run, x86_out, arm_out

        for fmt in ("clap", "vst3"):
            for src, what in inputs:
                for settings in SETTINGS:
                    options = [x for s in settings for x in ("--set", s)]
                    jobs.append(("%s %s %s" % (fmt, what, " ".join(settings) or "defaults"),) +
                                renders(fmt, src, options, options))

        # Every factory preset in every format, and the states they leave.
        listing = subprocess.run(b.host(False) + ["presets", b.plugin(False, "clap")],
                                 check=True, capture_output=True, text=True).stdout
        presets = [m.group(1) for m in (re.match(r"^  (\S.*?)  \[[^]]+\]$", line)
                                        for line in listing.splitlines()) if m]
        src = inputs[1][0]  # sub+top, 44.1 kHz, stereo
        for fmt in ("clap", "vst3"):
            for preset in presets:
                dirs = [["--preset-dir", os.path.join(build, "presets", "vst3")] if fmt == "vst3"
                        else [] for build in (b.x86, b.arm)]
                run, x86_out, arm_out = renders(fmt, src, [], [])
                x86_state, arm_state = x86_out + ".state", arm_out + ".state"

                def preset_run(fmt=fmt, preset=preset, dirs=dirs, x86_out=x86_out,
                               arm_out=arm_out):
                    b.render(False, fmt, src, x86_out,
                             ["--preset", preset, "--state-out", x86_out + ".state"] + dirs[0])
                    b.render(True, fmt, src, arm_out,
                             ["--preset", preset, "--state-out", arm_out + ".state"] + dirs[1])
                jobs.append(("%s preset %s" % (fmt, preset), preset_run, x86_out, arm_out))
                jobs.append(("%s preset %s: saved state" % (fmt, preset), None, x86_state,
                             arm_state))

        # The LV2 bundle: the same sound through each processor's lv2file.
        cases = [(opts, "urn:tarnwick:ostrel", inputs[1]) for opts in LV2_SETTINGS]
        cases += [(["drive:12"], "urn:tarnwick:ostrel-mono", inputs[0])]
        cases += [(["drive:24"], "urn:tarnwick:ostrel", inputs[-1])]
        cases += [(["-P", p], "urn:tarnwick:ostrel", inputs[1]) for p in presets]
        for opts, uri, (src, what) in cases:
            options = opts if opts[0] == "-P" else [x for o in opts for x in ("-p", o)]
            x86_out, arm_out = pair(".samples")

            def lv2_run(uri=uri, src=src, options=options, x86_out=x86_out, arm_out=arm_out):
                for arm, out in ((False, x86_out), (True, arm_out)):
                    wav = out + ".wav"
                    b.lv2file(arm, os.path.join(b.arm if arm else b.x86, "Ostrel.lv2"), uri, src,
                              wav, options)
                    open(out, "wb").write(samples(wav))
            jobs.append(("lv2 %s %s %s" % (uri.split(":")[-1], what, " ".join(opts)), lv2_run,
                         x86_out, arm_out))

        with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
            list(pool.map(lambda job: job[1]() if job[1] else None, jobs))
        for label, _, a, c in jobs:
            b.same(label, a, c)

        # A state saved on one processor loads on the other to the same bytes.
        states = {}
        for arm in (False, True):
            path = os.path.join(tmp, "saved-%s.state" % ("arm" if arm else "x86"))
            b.render(arm, "clap", src, os.path.join(tmp, "s.wav"),
                     ["--set", "drive=13.37", "--set", "ceiling=-2.5 dB", "--set", "split=77.7",
                      "--set", "bypass=On", "--state-out", path])
            states[arm] = path
        b.same("state saved on x86-64 and on AArch64", states[False], states[True])
        for fmt in ("clap", "vst3"):
            for arm in (False, True):
                other = states[not arm]
                again = os.path.join(tmp, "again.state")
                b.render(arm, fmt, src, os.path.join(tmp, "s.wav"),
                         ["--state-in", other, "--state-out", again])
                b.same("%s on %s loads the other's state to its bytes" %
                       (fmt, "AArch64" if arm else "x86-64"), other, again)
        # A saved -0 (a crafted document) comes back as the same bytes on both.
        zeros = os.path.join(tmp, "negative-zeros.state")
        doc = b'{"params":{"drive":{"f32":-0.0},"soft":{"f32":-0.0}},"fields":{}}'
        with open(zeros, "wb") as f:
            f.write(len(doc).to_bytes(8, "little") + doc)
        for fmt in ("clap", "vst3"):
            saved = []
            for arm in (False, True):
                path = os.path.join(tmp, "zeros-%s-%s.state" % (fmt, "arm" if arm else "x86"))
                b.render(arm, fmt, src, os.path.join(tmp, "s.wav"),
                         ["--state-in", zeros, "--state-out", path])
                saved.append(path)
            b.same("%s: a saved -0 loaded and saved again" % fmt, *saved)
        # The C libraries' double functions, rounded to float, over the inputs
        # the engine hands them (rare inputs the table above may never meet).
        digests = []
        for arm in (False, True):
            tool = os.path.join(b.arm if arm else b.x86, "tools", "host", "ostrel_function_digest")
            path = os.path.join(tmp, "digest-%s.txt" % ("arm" if arm else "x86"))
            with open(path, "w") as out:
                subprocess.run(([QEMU] if arm else []) + [tool], check=True, stdout=out)
            digests.append(path)
        b.same("exp, tan, tanh, sin, log10, pow as the engine rounds them", *digests)
        for ttl in ("manifest.ttl", "ostrel.ttl", "presets.ttl"):
            b.same("lv2 %s" % ttl, os.path.join(b.x86, "Ostrel.lv2", ttl),
                   os.path.join(b.arm, "Ostrel.lv2", ttl))

    print("%d compared, %d differ (%s)" % (b.compared, b.failures,
                                          "bit-identical" if b.failures == 0 else "FAILED"))
    return 0 if b.failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
