#!/usr/bin/env python3
"""Synthesises the app's sounds and music (no samples from anywhere else):
character voices, effect and interface sounds, the image-sequence jingles, one music loop
per background, and the two built-in voice-over files (espeak-ng). Needs sox (music is
written as Ogg Vorbis) and espeak-ng. Output is committed; run: python3 tools/content/make_sounds.py"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(__file__))
import cast  # noqa: E402

RATE = 22050
ASSETS = os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..', 'assets'))
written = []


def save_wav(rel, samples, peak=0.6):
    p = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    m = max(1e-9, max(abs(s) for s in samples))
    g = peak / m if m > peak else 1.0
    with wave.open(p, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b''.join(struct.pack('<h', int(max(-1, min(1, s * g)) * 32767)) for s in samples))
    written.append(rel)
    return p


def osc(wave_kind, phase):
    x = phase % 1.0
    if wave_kind == 'square':
        return (1.0 if x < 0.5 else -1.0) * 0.5 + math.sin(2 * math.pi * x) * 0.5
    if wave_kind == 'saw':
        return (2 * x - 1) * 0.5 + math.sin(2 * math.pi * x) * 0.5
    return math.sin(2 * math.pi * x) + 0.25 * math.sin(4 * math.pi * x)


def tone(freq_fn, dur, wave_kind='soft', attack=0.01, release=0.08, vol=1.0, vibrato=0.0):
    n = int(dur * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq_fn(t / dur) * (1 + vibrato * math.sin(2 * math.pi * 6 * t))
        phase += f / RATE
        env = min(1.0, t / attack) * min(1.0, (dur - t) / release)
        out.append(osc(wave_kind, phase) * env * vol)
    return out


def noise(dur, vol=1.0, lowpass=0.2, env=None, seed=1):
    rnd = random.Random(seed)
    y = 0.0
    out = []
    n = int(dur * RATE)
    for i in range(n):
        a = lowpass(i / n) if callable(lowpass) else lowpass
        y += a * (rnd.uniform(-1, 1) - y)
        e = env(i / n) if env else 1.0
        out.append(y * e * vol)
    return out


def mix(*tracks):
    n = max(len(t) for t, _ in tracks)
    out = [0.0] * n
    for t, offset in tracks:
        o = int(offset * RATE)
        for i, s in enumerate(t):
            if o + i < n:
                out[o + i] += s
    return out


def seq(notes, wave_kind, gap=0.0):
    """Notes (freq, dur) one after another."""
    parts = []
    t = 0.0
    for f, d in notes:
        parts.append((tone(lambda _x, f=f: f, d, wave_kind, 0.005, min(0.06, d / 2)), t))
        t += d + gap
    return mix(*parts)


# ---------------------------------------------------------------- characters

def character_sounds(key, c):
    p, w = c['pitch'], c['wave']
    d = f'sounds/characters/{key}/'
    # Intro: a cheerful rising arpeggio ending on a wobble.
    save_wav(d + 'intro.wav', seq([(p, 0.12), (p * 1.25, 0.12), (p * 1.5, 0.12)], w) +
             tone(lambda x: p * 2 * (1 + 0.03 * math.sin(x * 40)), 0.35, w, release=0.2))
    # Boing: a pitch dive and bounce back.
    save_wav(d + 'boing.wav', tone(lambda x: p * 1.5 * (1.6 - 0.8 * math.sin(x * math.pi)), 0.4, w, vibrato=0.04, release=0.15))
    # Giggle: a quick trill down.
    save_wav(d + 'giggle.wav', seq([(p * 2 * (1 - k * 0.07), 0.06) for k in range(6)], w, gap=0.03))
    # Squeak: a short chirp up.
    save_wav(d + 'squeak.wav', tone(lambda x: p * (2 + 2 * x * x), 0.18, w, release=0.05))


# ---------------------------------------------------------------- effects, interface

def fx_sounds():
    save_wav('sounds/fx/entry.wav', tone(lambda x: 400 + 900 * x, 0.15, 'soft', release=0.05) +
             tone(lambda x: 1300, 0.08, 'soft', release=0.05))
    save_wav('sounds/fx/exit.wav', mix((noise(0.35, 0.8, lambda x: 0.5 * (1 - x) + 0.02, lambda x: (1 - x) ** 2, seed=2), 0),
                                         (tone(lambda x: 700 - 500 * x, 0.3, 'soft', release=0.1, vol=0.5), 0)))
    save_wav('sounds/fx/pop.wav', tone(lambda x: 300 + 1200 * x, 0.07, 'soft', release=0.03))
    save_wav('sounds/fx/boom.wav', mix((noise(0.9, 1.0, lambda x: 0.25 * (1 - x) + 0.01, lambda x: (1 - x) ** 3, seed=3), 0),
                                         (tone(lambda x: 90 - 50 * x, 0.8, 'soft', release=0.4), 0)))
    save_wav('sounds/fx/sparkle.wav', mix(*[(tone(lambda _x, f=f: f, 0.15, 'soft', release=0.12, vol=0.5), k * 0.06)
                                            for k, f in enumerate([1568, 2093, 1760, 2637, 2349])]))
    save_wav('sounds/fx/heart.wav', seq([(523, 0.1), (659, 0.1), (784, 0.25)], 'soft'))
    save_wav('sounds/fx/bubble.wav', mix(*[(tone(lambda x, f=f: f * (1 + x), 0.08, 'soft', release=0.04), k * 0.1)
                                           for k, f in enumerate([500, 700, 600, 900])]))
    save_wav('sounds/fx/rain.wav', noise(1.5, 0.6, 0.6, lambda x: min(1, x * 8, (1 - x) * 8), seed=4))
    save_wav('sounds/fx/wind.wav', noise(1.5, 0.8, lambda x: 0.02 + 0.05 * math.sin(x * math.pi), lambda x: math.sin(x * math.pi), seed=5))
    # Screen transitions: three whooshes.
    for k in range(3):
        save_wav(f'sounds/ui/transition_{k}.wav', noise(0.45 + 0.1 * k, 0.9, lambda x, k=k: 0.03 + 0.25 * math.sin(x * math.pi) * (1 + k * 0.3),
                                                        lambda x: math.sin(x * math.pi) ** 2, seed=10 + k), peak=0.4)
    # Button clicks: three soft blips.
    for k, f in enumerate([880, 988, 1175]):
        save_wav(f'sounds/ui/click_{k}.wav', tone(lambda x, f=f: f * (1 + 0.2 * (1 - x)), 0.06, 'soft', 0.002, 0.04), peak=0.4)
    # Image-sequence jingles (48 frames at 30 fps = 1.6 s).
    fan = [(523, 0.16), (659, 0.16), (784, 0.16), (1047, 1.1)]
    save_wav('sounds/sequences/intro.wav', mix((seq(fan, 'soft'), 0), (seq([(262, 1.58)], 'soft'), 0)))
    save_wav('sounds/sequences/outro.wav', mix((seq([(784, 0.2), (659, 0.2), (587, 0.2), (523, 1.0)], 'soft'), 0),
                                               (seq([(196, 1.6)], 'soft'), 0)))


# ---------------------------------------------------------------- music

NOTE = {n: 440 * 2 ** ((i - 9) / 12) for i, n in enumerate(['C', 'Cs', 'D', 'Ds', 'E', 'F', 'Fs', 'G', 'Gs', 'A', 'As', 'B'])}


def music_loop(seed, root_semitones, bpm, bars, style):
    rnd = random.Random(seed)
    beat = 60.0 / bpm
    total = bars * 4 * beat
    n = int(total * RATE)
    out = [0.0] * n
    root = 261.63 * 2 ** (root_semitones / 12)
    scale = [0, 2, 4, 7, 9, 12, 14, 16]
    prog = [0, 7, 9, 5] if style != 'minor' else [9, 5, 0, 7]

    def add(f, start, dur, vol, kind='soft', rel=0.15):
        t = tone(lambda _x: f, dur, kind, 0.01, min(rel, dur / 2), vol)
        o = int(start * RATE)
        for i, s in enumerate(t):
            if o + i < n:
                out[o + i] += s
    deg = 2
    for bar in range(bars):
        chord = prog[bar % 4]
        start = bar * 4 * beat
        # pad: the chord's three notes, soft and long
        for k in (0, 4 if style != 'minor' or chord != 9 else 3, 7):
            add(root * 2 ** ((chord + k - 12) / 12), start, 4 * beat, 0.05, 'soft', 0.6)
        # bass on beats 1 and 3
        for b in (0, 2):
            add(root * 2 ** ((chord - 24 + (7 if b == 2 else 0)) / 12), start + b * beat, beat * 0.9, 0.12, 'soft', 0.2)
        # melody: a gentle walk over the pentatonic scale, resting now and then
        t = 0.0
        while t < 4 - 1e-6:
            d = rnd.choice([0.5, 0.5, 1.0, 1.0, 1.5]) if style != 'busy' else rnd.choice([0.5, 0.5, 0.5, 1.0])
            d = min(d, 4 - t)
            if bar == bars - 1 and t + d >= 4 - 1e-6:
                deg = 0
            else:
                deg = max(0, min(len(scale) - 1, deg + rnd.choice([-2, -1, -1, 1, 1, 2, 0])))
            if rnd.random() > 0.12:
                add(root * 2 ** (scale[deg] / 12), start + t * beat, d * beat * 0.95, 0.13, 'soft', 0.12)
            t += d
        # light percussion tick
        if style in ('busy', 'bright'):
            for b in range(4):
                tick = noise(0.04, 0.08, 0.7, lambda x: (1 - x) ** 2, seed=bar * 4 + b)
                o = int((start + b * beat) * RATE)
                for i, s in enumerate(tick):
                    if o + i < n:
                        out[o + i] += s
    # Soft edges so the loop joins without a click.
    fade = int(0.02 * RATE)
    for i in range(fade):
        out[i] *= i / fade
        out[n - 1 - i] *= i / fade
    return out


MUSIC = {
    'meadow': (1, 0, 100, 10, 'bright'), 'forest': (2, 2, 88, 9, 'calm'), 'beach': (3, 5, 104, 10, 'bright'),
    'city': (4, 7, 112, 12, 'busy'), 'space': (5, -3, 80, 8, 'minor'), 'snow': (6, 4, 84, 9, 'calm'),
    'underwater': (7, -5, 76, 8, 'minor'), 'castle': (8, 3, 92, 10, 'calm'), 'menu': (9, 0, 108, 12, 'bright'),
}


def settings_sounds():
    # The settings page's eyes: a soft lid flap when they blink, a little squeak when they look about.
    save_wav('sounds/ui/eyelid.wav', mix((noise(0.07, 0.9, lambda x: 0.12 * (1 - x) + 0.02, lambda x: (1 - x) ** 2, seed=21), 0),
                                        (tone(lambda x: 220 - 80 * x, 0.07, 'soft', 0.003, 0.04, vol=0.6), 0)), peak=0.35)
    save_wav('sounds/ui/squeak.wav', tone(lambda x: 1100 + 700 * math.sin(x * math.pi * 0.8), 0.12, 'soft', 0.005, 0.05,
                                          vibrato=0.02), peak=0.3)


def music():
    for key, (seed, root, bpm, bars, style) in MUSIC.items():
        samples = music_loop(seed, root, bpm, bars, style)
        with tempfile.TemporaryDirectory() as tmp:
            wav = os.path.join(tmp, 'm.wav')
            m = max(abs(s) for s in samples)
            with wave.open(wav, 'wb') as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(RATE)
                w.writeframes(b''.join(struct.pack('<h', int(s / m * 0.45 * 32767)) for s in samples))
            out = os.path.join(ASSETS, 'music', f'{key}.ogg')
            os.makedirs(os.path.dirname(out), exist_ok=True)
            subprocess.run(['sox', wav, '-C', '2', out], check=True)
        written.append(f'music/{key}.ogg')
        print(f'music {key}: {len(samples) / RATE:.1f} s')


def voices():
    for name, text in (('Intro_01.wav', 'Once upon a time'), ('Outro_01.wav', 'The end!')):
        with tempfile.TemporaryDirectory() as tmp:
            raw = os.path.join(tmp, 'v.wav')
            subprocess.run(['espeak-ng', '-v', 'en+f3', '-s', '140', '-p', '60', '-w', raw, text], check=True)
            out = os.path.join(ASSETS, name)
            subprocess.run(['sox', '-D', raw, '-r', str(RATE), '-c', '1', '-b', '16', out, 'norm', '-3'], check=True)
        written.append(name)


def main():
    for key, c in cast.CHARACTERS.items():
        character_sounds(key, c)
    fx_sounds()
    settings_sounds()
    voices()
    if '--no-music' not in sys.argv:
        music()
    print(f'{len(written)} sound files under assets')


if __name__ == '__main__':
    main()
