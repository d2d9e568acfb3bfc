#!/usr/bin/env python3
"""Synthesises the game's sound effects into assets/Audio and checks them.

    sounds.py              write every effect as a WAV file
    sounds.py --out DIR    write them into DIR instead
    sounds.py --check      fail if a committed file differs from what would be written, or if
                           the busiest moment's mix reaches full scale; prints the peak levels

Every effect is 16-bit mono PCM at 44.1 kHz, shorter than 1.5 s, peak-normalised to -3 dBFS,
and fades in and out so it starts and ends on silence. The output is deterministic: the noise
comes from a seeded generator and nothing depends on the clock.
"""

import argparse
import math
import random
import struct
import sys
import wave
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
DEFAULT_AUDIO_DIR = REPO / "assets" / "Audio"

RATE = 44100
PEAK_DBFS = -3.0
FULL_SCALE = 32767
MAX_SECONDS = 1.5
FADE_IN_SECONDS = 0.002
FADE_OUT_SECONDS = 0.015
# Sample values may differ by this much from the committed files: libm's last bits vary.
CHECK_TOLERANCE = 1

# The busiest moment of play: a shot's sound on the gun's player, then, when the bullet resolves
# 0.15 s later (at most a slow frame later), the hit or the first coin on the HUD's one player.
# That player plays one sound at a time, each cutting off the last, so a hit and a coin never
# sound together; two voices are the most the game mixes.
SHOT_SOUNDS = ("bu1", "bu2", "bu3")
RESOLUTION_SOUNDS = ("hit", "hits2")
RESOLUTION_SECONDS = (0.15, 0.2)
RESOLUTION_STEP_SECONDS = 0.005


# ---------------------------------------------------------------------------
# Building blocks. A signal is a list of floats at RATE, nominally within -1..1.
# ---------------------------------------------------------------------------

def samples(seconds):
    return int(round(seconds * RATE))


def silence(seconds):
    return [0.0] * samples(seconds)


def glide(f0, f1, seconds, shape=math.sin, vibrato=(0.0, 0.0)):
    """An oscillator whose frequency glides exponentially from f0 to f1 Hz; phase-continuous.

    vibrato is (rate Hz, depth as a fraction of the frequency)."""
    n = samples(seconds)
    rate, depth = vibrato
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = f0 * (f1 / f0) ** (i / max(n - 1, 1))
        f *= 1.0 + depth * math.sin(2.0 * math.pi * rate * t)
        phase += 2.0 * math.pi * f / RATE
        out.append(shape(phase))
    return out


def steps(notes, shape=math.sin):
    """An oscillator playing (frequency Hz, seconds) pairs back to back without a phase jump."""
    out = []
    phase = 0.0
    for f, seconds in notes:
        for _ in range(samples(seconds)):
            phase += 2.0 * math.pi * f / RATE
            out.append(shape(phase))
    return out


def noise(seconds, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(samples(seconds))]


def lowpass(x, cutoff):
    a = 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)
    y, out = 0.0, []
    for v in x:
        y += a * (v - y)
        out.append(y)
    return out


def highpass(x, cutoff):
    low = lowpass(x, cutoff)
    return [v - l for v, l in zip(x, low)]


def bandpass_sweep(x, f0, f1, q):
    """A state-variable band-pass whose centre glides exponentially from f0 to f1 Hz."""
    n = len(x)
    low = band = 0.0
    damping = 1.0 / q
    out = []
    for i, v in enumerate(x):
        f = f0 * (f1 / f0) ** (i / max(n - 1, 1))
        k = 2.0 * math.sin(math.pi * f / RATE)
        high = v - low - damping * band
        band += k * high
        low += k * band
        out.append(band)
    return out


def decay(x, tau, attack=0.002, release=0.005):
    """Multiplies by a raised-cosine attack, an exponential decay (tau seconds) and a raised-cosine
    release into the last sample, so a part cut short ends on silence instead of a click."""
    a, r, n = max(samples(attack), 1), max(samples(release), 1), len(x)
    out = []
    for i, v in enumerate(x):
        rise = 0.5 - 0.5 * math.cos(math.pi * i / a) if i < a else 1.0
        left = n - 1 - i
        fall = 0.5 - 0.5 * math.cos(math.pi * left / r) if left < r else 1.0
        out.append(v * rise * fall * math.exp(-i / (tau * RATE)))
    return out


def gain(x, g):
    return [v * g for v in x]


def drive(x, amount):
    """Soft saturation: more amount, more grit."""
    return [math.tanh(amount * v) / math.tanh(amount) for v in x]


def mix(*parts):
    """Sums (start seconds, signal) pairs into one signal."""
    length = max(samples(start) + len(sig) for start, sig in parts)
    out = [0.0] * length
    for start, sig in parts:
        offset = samples(start)
        for i, v in enumerate(sig):
            out[offset + i] += v
    return out


def soft_square(phase):
    return math.tanh(3.0 * math.sin(phase))


def bright(phase):
    return math.sin(phase) + 0.3 * math.sin(2.0 * phase) + 0.12 * math.sin(3.0 * phase)


def finish(x):
    """Removes DC, fades the ends to silence and normalises the peak to PEAK_DBFS."""
    x = highpass(x, 20.0)
    n = len(x)
    fade_in, fade_out = samples(FADE_IN_SECONDS), samples(FADE_OUT_SECONDS)
    for i in range(fade_in):
        x[i] *= 0.5 - 0.5 * math.cos(math.pi * i / fade_in)
    for i in range(fade_out):
        x[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fade_out)
    peak = max(abs(v) for v in x)
    scale = 10.0 ** (PEAK_DBFS / 20.0) / peak
    return [int(round(v * scale * FULL_SCALE)) for v in x]


# ---------------------------------------------------------------------------
# The effects, by file name (the game loads "Audio/<name>").
# ---------------------------------------------------------------------------

def cannon(rng):
    """bu1: a low thump with a pitch drop, a short crack and a rumble."""
    body = drive(decay(glide(130.0, 42.0, 0.55), 0.13), 2.5)
    crack = decay(lowpass(noise(0.12, rng), 3000.0), 0.016)
    rumble = decay(gain(lowpass(noise(0.55, rng), 160.0), 6.0), 0.11, attack=0.004)
    return mix((0.0, body), (0.0, gain(crack, 0.6)), (0.0, gain(rumble, 0.7)))


def gauss(rng):
    """bu2: a metallic electric zap falling in pitch, with a snap at the start."""
    n = samples(0.38)
    out, phase, mod = [], 0.0, 0.0
    for i in range(n):
        f = 1700.0 * (190.0 / 1700.0) ** (i / (n - 1))
        mod += 2.0 * math.pi * f * 1.41 / RATE
        index = 3.0 * math.exp(-i / (0.08 * RATE))
        phase += 2.0 * math.pi * f / RATE
        out.append(soft_square(phase + index * math.sin(mod)))
    zap = decay(out, 0.085)
    snap = decay(highpass(noise(0.05, rng), 2500.0), 0.005)
    buzz = decay(steps([(55.0, 0.38)], soft_square), 0.07)
    return mix((0.0, zap), (0.0, gain(snap, 0.8)), (0.0, gain(buzz, 0.25)))


def laser(rng):
    """bu3: a bright "pew" sweeping down, doubled a fifth above."""
    main = decay(glide(3200.0, 480.0, 0.3, vibrato=(38.0, 0.03)), 0.075, attack=0.003)
    fifth = decay(glide(4800.0, 720.0, 0.3, vibrato=(38.0, 0.03)), 0.05, attack=0.003)
    air = decay(highpass(noise(0.04, rng), 4000.0), 0.008)
    return mix((0.0, main), (0.0, gain(fifth, 0.35)), (0.0, gain(air, 0.2)))


def bell(f, seconds, tau):
    partials = [(1.0, 1.0), (2.0, 0.45), (3.01, 0.22), (4.23, 0.12)]
    return mix(*[(0.0, decay(gain(steps([(f * r, seconds)]), a), tau / r)) for r, a in partials])


def gold(rng):
    """hits2: two quick bright bell strikes, G6 then C7."""
    del rng
    return mix((0.0, bell(1568.0, 0.45, 0.22)), (0.07, bell(2093.0, 0.6, 0.3)))


def miss(rng):
    """nohit: a dull, muffled thunk sinking in pitch; no highs."""
    thunk = lowpass(decay(glide(190.0, 75.0, 0.45, shape=soft_square), 0.12), 700.0)
    thud = decay(gain(lowpass(noise(0.2, rng), 350.0), 4.0), 0.04)
    return mix((0.0, thunk), (0.0, gain(thud, 0.7)))


def shatter(rng):
    """hit: an impact, a crunch of crackles and glass tinkles thinning out."""
    impact = decay(glide(110.0, 60.0, 0.2), 0.05)
    crunch = decay(highpass(noise(0.75, rng), 1200.0), 0.18)
    # Crackles: brief bursts, dense at first and sparse later.
    gate = [0.0] * len(crunch)
    t = 0.0
    while t < 0.7:
        start, width = samples(t), samples(rng.uniform(0.002, 0.006))
        level = rng.uniform(0.4, 1.0)
        for i in range(start, min(start + width, len(gate))):
            gate[i] = level * math.sin(math.pi * (i - start) / width)
        t += rng.uniform(0.004, 0.012) * (1.0 + 8.0 * t)
    crackle = [c * g for c, g in zip(crunch, gate)]
    tinkles = [(rng.uniform(0.01, 0.45),
                decay(steps([(rng.uniform(2500.0, 6500.0), 0.25)]), rng.uniform(0.03, 0.06)))
               for _ in range(9)]
    return mix((0.0, gain(impact, 0.8)), (0.0, crackle), (0.0, gain(crunch, 0.25)),
               *[(start, gain(ping, 0.3)) for start, ping in tinkles])


def victory(rng):
    """finish: C5 E5 G5 rising, then a held C major chord."""
    del rng
    def note(f, seconds, tau):
        return decay(steps([(f, seconds)], bright), tau, attack=0.005, release=0.03)
    run = [(0.0, note(523.25, 0.16, 0.2)), (0.11, note(659.25, 0.16, 0.2)),
           (0.22, note(783.99, 0.16, 0.2))]
    chord = [(0.33, note(f, 0.9, 0.35)) for f in (523.25, 659.25, 783.99, 1046.5)]
    return mix(*run, *[(start, gain(sig, 0.55)) for start, sig in chord])


def coin(rng):
    """coin: the classic two-step blip, B5 then E6."""
    del rng
    held = samples(0.06)
    blip = steps([(987.77, 0.06), (1318.51, 0.26)], soft_square)
    return [v * math.exp(-max(i - held, 0) / (0.08 * RATE)) for i, v in enumerate(blip)]


def change(rng):
    """changebox: a soft rising swoosh ending in a light click."""
    air = bandpass_sweep(noise(0.2, rng), 500.0, 3500.0, 2.0)
    n = len(air)
    swoosh = [v * math.sin(math.pi * i / n) ** 2 for i, v in enumerate(air)]
    click = decay(steps([(1800.0, 0.06)]), 0.01, attack=0.001)
    return mix((0.0, swoosh), (0.15, gain(click, 0.35)))


# name -> (synthesiser, seed of its noise)
EFFECTS = {
    "bu1": (cannon, 101),
    "bu2": (gauss, 102),
    "bu3": (laser, 103),
    "hits2": (gold, 111),
    "nohit": (miss, 112),
    "hit": (shatter, 113),
    "finish": (victory, 114),
    "coin": (coin, 115),
    "changebox": (change, 116),
}


def synthesise(name):
    """The effect `name` as 16-bit sample values."""
    make, seed = EFFECTS[name]
    return finish(make(random.Random(seed)))


def write_wav(path, pcm):
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(struct.pack(f"<{len(pcm)}h", *pcm))


def read_wav(path):
    """(channels, sample width in bytes, rate, samples) of a WAV file."""
    with wave.open(str(path), "rb") as f:
        frames = f.readframes(f.getnframes())
        width = f.getsampwidth()
        pcm = list(struct.unpack(f"<{len(frames) // 2}h", frames)) if width == 2 else []
        return f.getnchannels(), width, f.getframerate(), pcm


def peak_dbfs(pcm):
    """The peak level of 16-bit samples in dB relative to full scale (-inf for silence)."""
    peak = max((abs(v) for v in pcm), default=0)
    return 20.0 * math.log10(peak / FULL_SCALE) if peak else float("-inf")


def mix_peak(first, second, offset):
    """The largest sum of `first` and of `second` started `offset` samples later."""
    peak = max((abs(v) for v in first), default=0)
    overlap = first[offset:offset + len(second)]
    peak = max([peak] + [abs(a + b) for a, b in zip(overlap, second)])
    return max([peak] + [abs(v) for v in second[len(overlap):]])


def busiest_mix(pcm):
    """(peak in dBFS, shot, second sound, seconds after the shot) of the loudest mix of the
    busiest moment, from the effects' samples by name."""
    first, last = (samples(t) for t in RESOLUTION_SECONDS)
    step = samples(RESOLUTION_STEP_SECONDS)
    loudest = None
    for shot in SHOT_SOUNDS:
        for second in RESOLUTION_SOUNDS:
            for offset in range(first, last + 1, step):
                peak = mix_peak(pcm[shot], pcm[second], offset)
                if loudest is None or peak > loudest[0]:
                    loudest = (peak, shot, second, offset / RATE)
    peak, shot, second, at = loudest
    return 20.0 * math.log10(peak / FULL_SCALE), shot, second, at


def check(audio_dir):
    """The problems of the committed files, as lines; empty when all are current."""
    problems = []
    for name in EFFECTS:
        path = audio_dir / f"{name}.wav"
        if not path.is_file():
            problems.append(f"{path}: missing")
            continue
        channels, width, rate, pcm = read_wav(path)
        if (channels, width, rate) != (1, 2, RATE):
            problems.append(f"{path}: {channels} channel(s), {8 * width} bit, {rate} Hz")
            continue
        fresh = synthesise(name)
        if len(pcm) != len(fresh) or any(abs(a - b) > CHECK_TOLERANCE for a, b in zip(pcm, fresh)):
            problems.append(f"{path}: differs from what the tool makes; run tools/sounds/sounds.py")
    return problems


def levels(audio_dir):
    """Lines naming each committed effect's peak level and the busiest moment's mix, and the
    problem when that mix reaches full scale (a 16-bit sum above it clips)."""
    pcm = {}
    for name in EFFECTS:
        path = audio_dir / f"{name}.wav"
        if path.is_file():
            pcm[name] = read_wav(path)[3]
    lines = [f"{name}.wav: peak {peak_dbfs(pcm[name]):.2f} dBFS" for name in EFFECTS
             if name in pcm]
    problems = []
    if all(name in pcm for name in SHOT_SOUNDS + RESOLUTION_SOUNDS):
        peak, shot, second, at = busiest_mix(pcm)
        lines.append(f"busiest moment: {shot} with {second} {at:.3f} s later peaks at "
                     f"{peak:.2f} dBFS")
        if peak >= 0.0:
            problems.append(f"the busiest moment clips: {shot} with {second} reaches "
                            f"{peak:.2f} dBFS")
    return lines, problems


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=DEFAULT_AUDIO_DIR)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args(argv)
    if args.check:
        problems = check(args.out)
        report, loud = levels(args.out)
        for line in report:
            print(line)
        for line in problems + loud:
            print(line, file=sys.stderr)
        print(f"sounds: {len(EFFECTS) - len(problems)} of {len(EFFECTS)} effects current")
        return 1 if problems or loud else 0
    args.out.mkdir(parents=True, exist_ok=True)
    for name in EFFECTS:
        pcm = synthesise(name)
        write_wav(args.out / f"{name}.wav", pcm)
        print(f"{name}.wav: {len(pcm) / RATE:.2f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
