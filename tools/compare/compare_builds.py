#!/usr/bin/env python3
"""Renders the same signals through two builds of the plug-in, each with its
own host tool (a Windows one runs under Wine), at several settings, and
reports the largest sample difference. Fails on any difference: the builds,
and the two formats (a .clap file or a .vst3 bundle), must render bit for bit
the same audio.

usage: compare_builds.py HOST_A PLUGIN_A HOST_B PLUGIN_B"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

LIMIT = 0.0
SETTINGS = (
    ["--set", "drive=12", "--set", "soft=30"],
    ["--set", "drive=24", "--set", "soft=0"],
    ["--set", "drive=24", "--set", "soft=100", "--set", "split=300", "--set", "hold=10"],
    ["--set", "bypass=on"],
)


def write_wav(path, rate, channels):
    frames = len(channels[0])
    data = bytearray()
    for n in range(frames):
        for ch in channels:
            data += struct.pack("<f", ch[n])
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 3, len(channels), rate, rate * 4 * len(channels), 4 * len(channels), 32)
    with open(path, "wb") as f:
        f.write(header + b"data" + struct.pack("<I", len(data)) + data)


def read_wav(path):
    d = open(path, "rb").read()
    at, channels, samples = 12, 1, []
    while at + 8 <= len(d):
        cid, size = d[at:at + 4], struct.unpack("<I", d[at + 4:at + 8])[0]
        if cid == b"fmt ":
            channels = struct.unpack("<H", d[at + 10:at + 12])[0]
        if cid == b"data":
            samples = struct.unpack("<%df" % (size // 4), d[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)
    return channels, samples


def signals(rate):
    n = rate  # one second
    rng = random.Random(rate)
    t = [i / rate for i in range(n)]
    sub_top = [0.8 * math.sin(2 * math.pi * 45 * x) + 0.9 * math.sin(2 * math.pi * 2500 * x) for x in t]
    noise = [rng.uniform(-1.2, 1.2) for _ in range(n)]
    impulses = [1.5 if i % (rate // 10) == 0 else 0.0 for i in range(n)]
    silence = [0.0] * n
    return {"sub+top": sub_top, "noise": noise, "impulses": impulses, "silence": silence}


def render(host, plugin, src, out, settings, env):
    wine = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine", "run-under-wine")
    prefix = [wine] if host.endswith(".exe") else []
    subprocess.run(prefix + [host, "render", plugin, src, out] + settings, check=True, env=env,
                   stdout=subprocess.DEVNULL)
    return read_wav(out)[1]


def main():
    host_a, plugin_a, host_b, plugin_b = sys.argv[1:5]
    env = dict(os.environ, WINEDEBUG="-all")
    worst = 0.0
    with tempfile.TemporaryDirectory() as tmp:
        for rate in (44100, 96000):
            for name, sig in signals(rate).items():
                for channels in (1, 2):
                    chans = [sig] if channels == 1 else [sig, list(reversed(sig))]
                    src = os.path.join(tmp, "in.wav")
                    write_wav(src, rate, chans)
                    for settings in SETTINGS:
                        a = render(host_a, plugin_a, src, os.path.join(tmp, "a.wav"), settings, env)
                        b = render(host_b, plugin_b, src, os.path.join(tmp, "b.wav"), settings, env)
                        diff = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
                        same = struct.pack("<%df" % len(a), *a) == struct.pack("<%df" % len(b), *b)
                        if not same:
                            diff = max(diff, float("inf") if len(a) != len(b) else 1e-45)
                        worst = max(worst, diff)
                        print("%6d Hz %-9s %s %-40s %s" %
                              (rate, name, "mono  " if channels == 1 else "stereo",
                               " ".join(settings[1::2]),
                               "identical" if same else "differs by %.3g" % diff))
    print("largest difference %.3g (%s)" % (worst, "bit-identical" if worst == 0 else "FAILED"))
    return 0 if worst <= LIMIT else 1


if __name__ == "__main__":
    sys.exit(main())
