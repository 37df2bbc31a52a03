#!/usr/bin/env python3
"""Renders the demo mix and the bass loop through each of a plug-in's factory
presets and prints a table of what each did, in Markdown (also written to
OUT_DIR/presets.md); with --into-readme, puts such a table in place of
README.md's preset table (scripts/refresh-docs does).

usage: presets_report.py HOST PLUGIN OUT_DIR MIX.wav BASS.wav
       presets_report.py --into-readme OUT_DIR/presets.md README.md

HOST is ostrel-host: `presets` lists the plug-in's presets, `render --preset`
applies one and writes the state it ends with (the preset's values), `peaks`
gives each output's true peak.

Each render is measured against what the plug-in outputs when nothing clips:
the input 40 dB down through it at the preset's Split with no drive and a
0 dB ceiling, raised again by 40 dB plus the preset's Drive. That reference
carries the crossover's phase shift and the oversampler's response, so the
figures show the clipping alone: the change of the sub's peak below the
preset's Split (0.0 dB: the sub passed as it came; a clipped sub shows here
first), how far the top's peak above the Split came down, and the output's
true peak."""

import json
import os
import re
import subprocess
import sys

import numpy as np

from report import bands, db, true_peaks
from wavio import read_wav, write_float_wav

QUIET_DB = 40.0


def preset_names(host, plugin):
    text = subprocess.run([host, "presets", plugin], check=True, capture_output=True,
                          text=True).stdout
    return re.findall(r"^  (\S.*?)(?:  \[.*\])?$", text, flags=re.M)


def saved_values(path):
    """The plain values in a saved state (8-byte length, then the document)."""
    with open(path, "rb") as f:
        document = json.loads(f.read()[8:])
    return {k: next(iter(v.values())) for k, v in document["params"].items()}


def render(host, plugin, source, target, *options):
    subprocess.run([host, "render", plugin, source, target, *options], check=True,
                   capture_output=True)
    return read_wav(target)[1]


def unclipped(host, plugin, out_dir, inp, rate, values):
    """What the plug-in outputs for `inp` at these values when nothing clips."""
    quiet = os.path.join(out_dir, "preset-reference-in.wav")
    write_float_wav(quiet, rate, inp * 10 ** (-QUIET_DB / 20))
    out = render(host, plugin, quiet, os.path.join(out_dir, "preset-reference-out.wav"),
                 "--set", "drive=0", "--set", "ceiling=0", "--set", f"split={values['split']}")
    return out * 10 ** ((QUIET_DB + values["drive"]) / 20)


def measure(reference, out, rate, split_hz):
    sub_ref, top_ref = bands(reference, rate, split_hz)
    sub_out, top_out = bands(out, rate, split_hz)
    peak = lambda x: np.max(np.abs(x))  # noqa: E731
    return {
        "sub_change": db(peak(sub_out)) - db(peak(sub_ref)),
        "top_clipped": db(peak(top_ref)) - db(peak(top_out)),
    }


def shown(value, digits, sign=""):
    """A figure rounded for the table, never "-0.0"."""
    return f"{round(value, digits) + 0.0:{sign}.{digits}f}"


def replace_table(readme, table):
    """Puts `table` in place of the preset table in the README's text."""
    with open(readme) as f:
        lines = f.read().split("\n")
    start = next(i for i, line in enumerate(lines) if line.startswith("| Preset | Drive |"))
    end = start
    while end < len(lines) and lines[end].startswith("|"):
        end += 1
    lines[start:end] = table.split("\n")
    with open(readme, "w") as f:
        f.write("\n".join(lines))


def main(argv):
    if argv[1] == "--into-readme":
        with open(argv[2]) as f:
            replace_table(argv[3], f.read().rstrip("\n"))
        return
    host, plugin, out_dir, mix, bass = argv[1:6]
    inputs = {"mix": mix, "bass loop": bass}
    rows = []
    for name in preset_names(host, plugin):
        slug = re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")
        figures = {}
        for label, path in inputs.items():
            out_path = os.path.join(out_dir, f"preset-{slug}-{label.split()[0]}.wav")
            state = out_path + ".state"
            out = render(host, plugin, path, out_path, "--preset", name, "--state-out", state)
            values = saved_values(state)
            rate, inp = read_wav(path)
            reference = unclipped(host, plugin, out_dir, inp, rate, values)
            figures[label] = measure(reference, out, rate, values["split"])
            figures[label]["true_peak"] = true_peaks(host, [out_path])[0]
        rows.append((name, values, figures))
    for leftover in ("preset-reference-in.wav", "preset-reference-out.wav"):
        os.remove(os.path.join(out_dir, leftover))

    head = ("| Preset | Drive | Ceiling | Split | Hold | Soft | " +
            " | ".join(f"{label}: sub change | {label}: top clipped by | {label}: true peak"
                       for label in inputs) + " |")
    lines = [head, "|" + "---|" * (6 + 3 * len(inputs))]
    for name, v, figures in rows:
        cells = [name, f"{v['drive']:g} dB", f"{v['ceiling']:g} dB", f"{v['split']:g} Hz",
                 f"{v['hold']:g} ms", f"{v['soft']:g} %"]
        for label in inputs:
            m = figures[label]
            cells += [shown(m["sub_change"], 2, "+") + " dB", shown(m["top_clipped"], 1) + " dB",
                      shown(m["true_peak"], 1, "+") + " dBTP"]
        lines.append("| " + " | ".join(cells) + " |")
    table = "\n".join(lines)
    print(table)
    with open(os.path.join(out_dir, "presets.md"), "w") as f:
        f.write(table + "\n")


if __name__ == "__main__":
    main(sys.argv)
