#!/usr/bin/env python3
"""Writes the demo mix: 8 seconds of stereo 48 kHz music with a sub bass line
(40 to 70 Hz), a kick, snare and hats and a chord pad. The top peaks near
0 dBFS; the sub sits low enough that Drive 18 dB still leaves it below the
ceiling, so what clips is the top."""

import sys

import numpy as np

from wavio import write_float_wav

RATE = 48000
SECONDS = 8.0
BEAT = 0.5  # 120 BPM


def envelope(t, attack, decay):
    return np.where(t < 0, 0.0, np.minimum(t / attack, 1.0) * np.exp(-np.maximum(t, 0) / decay))


def main(path):
    rng = np.random.default_rng(7)
    n = int(RATE * SECONDS)
    t = np.arange(n) / RATE

    # Sub bass: one note a beat, phase-continuous, 5 ms glides between notes.
    notes = [41.2, 41.2, 49.0, 55.0, 65.4, 55.0, 49.0, 61.7]
    freq = np.array([notes[int(x / BEAT) % len(notes)] for x in t])
    kernel = np.ones(int(0.005 * RATE)) / int(0.005 * RATE)
    freq = np.convolve(freq, kernel, mode="same")
    phase = 2 * np.pi * np.cumsum(freq) / RATE
    sub = 0.06 * np.sin(phase)

    # Kick on every beat: a falling sine with a short click.
    kick = np.zeros(n)
    for start in np.arange(0, SECONDS, BEAT):
        k = t - start
        live = (k >= 0) & (k < 0.4)
        kk = k[live]
        pitch = 45 + 75 * np.exp(-kk / 0.03)
        kick[live] += 0.04 * np.sin(2 * np.pi * np.cumsum(pitch) / RATE) * envelope(kk, 0.001, 0.12)
        kick[live] += 0.08 * rng.standard_normal(live.sum()) * envelope(kk, 0.0005, 0.004)

    # Snare on beats 2 and 4, hats on every eighth (noise, brighter and shorter).
    left = np.zeros(n)
    right = np.zeros(n)
    for start in np.arange(BEAT, SECONDS, 2 * BEAT):
        k = t - start
        live = (k >= 0) & (k < 0.3)
        kk = k[live]
        body = 0.35 * np.sin(2 * np.pi * 190 * kk) * envelope(kk, 0.001, 0.05)
        noise = 0.55 * rng.standard_normal(live.sum()) * envelope(kk, 0.001, 0.07)
        left[live] += body + noise
        right[live] += body + 0.9 * noise
    hat_noise = np.diff(rng.standard_normal(n + 1))  # first difference: a bright noise
    for i, start in enumerate(np.arange(0, SECONDS, BEAT / 2)):
        k = t - start
        live = (k >= 0) & (k < 0.12)
        level = 0.22 if i % 2 else 0.14
        hat = level * hat_noise[live] * envelope(k[live], 0.0005, 0.02)
        left[live] += 0.8 * hat
        right[live] += 1.2 * hat

    # A pad of three saw-ish partials per note, slightly detuned left and right.
    pad_l = np.zeros(n)
    pad_r = np.zeros(n)
    for f0 in (220.0, 277.2, 329.6):
        for h in (1, 2, 3):
            pad_l += 0.09 / h * np.sin(2 * np.pi * f0 * h * 1.002 * t)
            pad_r += 0.09 / h * np.sin(2 * np.pi * f0 * h * 0.998 * t)

    top_l = left + pad_l
    top_r = right + pad_r
    low = sub + kick
    # Scale the top so the whole mix peaks at -0.2 dBFS.
    target = 10 ** (-0.2 / 20)
    lo, hi = 0.0, 10.0
    for _ in range(50):
        g = 0.5 * (lo + hi)
        peak = max(np.max(np.abs(low + g * top_l)), np.max(np.abs(low + g * top_r)))
        lo, hi = (g, hi) if peak < target else (lo, g)
    write_float_wav(path, RATE, [low + lo * top_l, low + lo * top_r])


if __name__ == "__main__":
    main(sys.argv[1])
