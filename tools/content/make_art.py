#!/usr/bin/env python3
"""Writes the app's SVG art into assets/art (characters, props, effects, backgrounds,
overlays, image sequences, icons). Run from anywhere: python3 tools/content/make_art.py.
The output is committed; the build rasterises it."""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(__file__))
from svg import (OUTLINE, SW, doc, ellipse, circle, rect, path, poly, line, group,  # noqa: E402
                 star_points, heart_path, silhouette)
import cast  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..', 'assets', 'art'))
written = []


def write(rel, text):
    p = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, 'w') as f:
        f.write(text)
    written.append(rel)


def shade(hex_color, f):
    """Lighter (f > 0) or darker (f < 0) version of a colour."""
    c = hex_color.lstrip('#')
    r, g, b = (int(c[i:i + 2], 16) for i in (0, 2, 4))
    if f >= 0:
        r, g, b = (int(v + (255 - v) * f) for v in (r, g, b))
    else:
        r, g, b = (int(v * (1 + f)) for v in (r, g, b))
    return f'#{r:02x}{g:02x}{b:02x}'


# ---------------------------------------------------------------- characters
# Canvas: body 240 x 240, head 240 x 240, limb 80 x 140 (joint at the top centre).

def body_shapes(c):
    col, belly = c['body'], c['belly']
    items = []
    if c.get('tail'):
        items.append(path('M 170 190 C 230 190 235 120 205 100', 'none', OUTLINE, 24))
        items.append(path('M 170 190 C 230 190 235 120 205 100', 'none', c['limb'], 12))
    if c['shape'] == 'box':
        items.append(rect(40, 40, 160, 180, col, 30))
        items.append(rect(75, 80, 90, 80, belly, 16))
        items.append(circle(95, 120, 9, '#ff5d73', None))
        items.append(circle(120, 120, 9, '#ffd23f', None))
        items.append(circle(145, 120, 9, '#3ec1d3', None))
    else:
        items.append(path('M 120 28 C 200 28 212 120 208 170 C 204 215 170 228 120 228 '
                          'C 70 228 36 215 32 170 C 28 120 40 28 120 28 Z', col))
        items.append(ellipse(120, 150, 58, 64, belly, None))
        items.append(ellipse(120, 150, 58, 64, 'none', shade(belly, -0.12), 4))
    # feet
    fcol = c.get('feet', shade(col, -0.2))
    items.append(ellipse(82, 224, 30, 14, fcol))
    items.append(ellipse(158, 224, 30, 14, fcol))
    return items


def head_back(c):
    """Ears, horns, antennae: drawn behind the head."""
    col, kind = c['head'], c['ears']
    inner = c.get('ear_inner', shade(col, 0.35))
    items = []
    if kind == 'round':
        for x in (55, 185):
            items += [circle(x, 55, 32, col), circle(x, 55, 16, inner, None)]
    elif kind == 'triangle':
        items += [poly([(40, 95), (55, 15), (105, 55)], col), poly([(200, 95), (185, 15), (135, 55)], col)]
        items += [poly([(55, 80), (60, 38), (88, 60)], inner, None), poly([(185, 80), (180, 38), (152, 60)], inner, None)]
    elif kind == 'antenna':
        items += [line(120, 50, 120, 12, OUTLINE, 8), circle(120, 12, 11, '#ff5d73')]
    elif kind == 'horns':
        items += [poly([(62, 70), (48, 10), (98, 52)], '#ffe9a8'), poly([(178, 70), (192, 10), (142, 52)], '#ffe9a8')]
    elif kind == 'frog':
        items += [circle(75, 55, 36, col), circle(165, 55, 36, col)]
    elif kind == 'bumps':
        items += [circle(80, 45, 22, inner), circle(120, 35, 24, inner), circle(160, 45, 22, inner)]
    return items


def head_shape(c):
    if c['shape'] == 'box':
        return [rect(35, 45, 170, 150, c['head'], 34), rect(58, 70, 124, 100, c.get('screen', '#bff5ff'), 22, OUTLINE, 5)]
    if c.get('head_kind') == 'penguin':
        return [ellipse(120, 125, 92, 82, c['head']),
                path('M 120 70 C 175 70 190 110 185 140 C 180 185 150 200 120 200 C 90 200 60 185 55 140 '
                     'C 50 110 65 70 120 70 Z', '#ffffff', None)]
    return [ellipse(120, 125, 92, 82, c['head'])]


def face(c, emote):
    """Eyes and mouth for one emote; eye positions follow the character."""
    items = []
    ey = 115 if c['ears'] != 'frog' else 62
    ex = (82, 158) if c['ears'] != 'frog' else (75, 165)
    if c['ears'] == 'frog':
        items += [circle(ex[0], ey, 24, '#ffffff', OUTLINE, 5), circle(ex[1], ey, 24, '#ffffff', OUTLINE, 5)]
    ink = OUTLINE
    if c.get('one_eye'):
        ex = (120,)
    mouth_y = 160
    cheeks = c['shape'] != 'box'
    if emote == 'happy':
        for x in ex:
            r = 14 if len(ex) == 2 else 26
            items += [ellipse(x, ey, r * 0.8, r, ink, None), circle(x + r * 0.3, ey - r * 0.4, r * 0.3, '#ffffff', None)]
        items.append(path(f'M 88 {mouth_y - 8} Q 120 {mouth_y + 30} 152 {mouth_y - 8} Z', '#7a1f3d', OUTLINE, 5))
        items.append(ellipse(120, mouth_y + 7, 13, 6, '#ff7b9c', None))
    elif emote == 'sad':
        for i, x in enumerate(ex):
            r = 11 if len(ex) == 2 else 22
            items.append(ellipse(x, ey + 4, r * 0.8, r, ink, None))
            d = -1 if i == 0 else 1
            if len(ex) == 1:
                items.append(line(x - 28, ey - 26, x + 28, ey - 32, ink, 6))
            else:
                items.append(line(x - 16 * d, ey - 26, x + 14 * d, ey - 16, ink, 6))
        items.append(path(f'M 95 {mouth_y + 12} Q 120 {mouth_y - 10} 145 {mouth_y + 12}', 'none', ink, 6))
        items.append(path(f'M {ex[0] - 4} {ey + 22} q -8 14 0 20 q 8 -6 0 -20 Z', '#6ec6ff', OUTLINE, 3))
    elif emote == 'surprised':
        for x in ex:
            r = 18 if len(ex) == 2 else 30
            items += [circle(x, ey, r, '#ffffff', OUTLINE, 5), circle(x, ey, r * 0.4, ink, None)]
        items.append(ellipse(120, mouth_y + 4, 14, 18, '#7a1f3d', OUTLINE, 5))
    elif emote == 'angry':
        for i, x in enumerate(ex):
            r = 11 if len(ex) == 2 else 22
            items.append(ellipse(x, ey + 4, r * 0.9, r * 0.8, ink, None))
            d = -1 if i == 0 else 1
            if len(ex) == 1:
                items.append(path(f'M {x - 30} {ey - 30} L {x} {ey - 16} L {x + 30} {ey - 30}', 'none', ink, 7))
            else:
                items.append(line(x - 18 * d, ey - 28, x + 12 * d, ey - 14, ink, 7))
        items.append(rect(96, mouth_y - 2, 48, 16, '#ffffff', 6, OUTLINE, 5))
        items.append(line(112, mouth_y - 2, 112, mouth_y + 14, OUTLINE, 3))
        items.append(line(128, mouth_y - 2, 128, mouth_y + 14, OUTLINE, 3))
        cheeks = False
    elif emote == 'love':
        for x in ex:
            s = 15 if len(ex) == 2 else 26
            items.append(path(heart_path(x, ey, s), '#ff3d6e', OUTLINE, 4))
        items.append(path(f'M 94 {mouth_y} Q 120 {mouth_y + 22} 146 {mouth_y}', 'none', ink, 6))
    if cheeks and emote in ('happy', 'love', 'surprised'):
        items += [ellipse(62, 150, 14, 9, '#ff9eb5', None, extra=' opacity="0.8"'),
                  ellipse(178, 150, 14, 9, '#ff9eb5', None, extra=' opacity="0.8"')]
    if c.get('nose'):
        items.append(ellipse(120, 140, 10, 7, c['nose'], OUTLINE, 3))
    return items


def limb_shapes(c):
    col = c['limb']
    kind = c['limb_kind']
    if kind == 'wing':
        return [path('M 40 8 C 76 20 78 80 70 130 L 52 110 L 40 132 L 26 108 L 10 124 C 4 80 10 30 40 8 Z', col)]
    if kind == 'flipper':
        return [path('M 40 6 C 62 6 66 60 58 124 C 50 136 30 136 22 124 C 14 60 18 6 40 6 Z', col)]
    if kind == 'claw':
        return [rect(22, 6, 36, 96, col, 18), poly([(18, 100), (62, 100), (56, 132), (40, 112), (24, 132)], '#fff3c4')]
    return [rect(22, 6, 36, 100, col, 18), circle(40, 112, 22, c.get('hand', shade(col, 0.25)))]


def character_art(key, c):
    d = f'characters/{key}/'
    body = body_shapes(c)
    write(d + 'body.svg', doc(240, 240, ''.join(body)))
    write(d + 'outline.svg', doc(240, 240, silhouette(body, '#ffffff', 8)))
    hb = head_back(c)
    hs = head_shape(c)
    for emote in cast.EMOTES:
        write(d + f'head_{emote}.svg', doc(240, 240, ''.join(hb + hs + face(c, emote))))
        write(d + f'head_{emote}_outline.svg', doc(240, 240, silhouette(hb + hs, '#fff6a0', 8)))
    limb = limb_shapes(c)
    write(d + 'limb.svg', doc(80, 140, ''.join(limb)))
    # Icon: body, limbs and happy head squeezed into 128 x 128.
    parts = [group(limb, 'translate(-4 100) rotate(12 40 6)'), group(limb, 'translate(244 100) scale(-1 1) rotate(12 40 6)'),
             group(body, 'translate(0 80)'), group(hb + hs + face(c, 'happy'), 'translate(0 -10)')]
    write(d + 'icon.svg', doc(128, 128, group(parts, 'translate(64 64) scale(0.36) translate(-120 -190)')))


# ---------------------------------------------------------------- props

def prop_art():
    P = {}

    def add(key, w, h, items, parts=None):
        P[key] = (w, h, items, parts or {})

    # tree
    add('tree', 240, 300, [rect(100, 170, 40, 120, '#9b5d2e', 10),
                           circle(120, 110, 80, '#4fc35a'), circle(70, 150, 45, '#4fc35a'), circle(170, 150, 45, '#4fc35a'),
                           circle(95, 90, 10, '#ff5d73', None), circle(150, 125, 10, '#ff5d73', None),
                           circle(110, 150, 10, '#ff5d73', None)])
    add('house', 260, 260, [rect(40, 110, 180, 140, '#ffd23f', 8), poly([(20, 120), (130, 20), (240, 120)], '#ff5d73'),
                            rect(105, 170, 50, 80, '#9b5d2e', 8), rect(55, 135, 40, 40, '#bff5ff', 6),
                            rect(165, 135, 40, 40, '#bff5ff', 6), circle(145, 212, 5, OUTLINE, None)])
    add('car', 280, 180, [path('M 20 120 L 30 80 L 80 75 L 110 30 L 200 30 L 235 75 L 262 85 L 262 130 L 20 130 Z', '#3ec1d3'),
                          poly([(120, 42), (190, 42), (215, 75), (120, 75)], '#bff5ff'),
                          circle(80, 135, 30, '#444a5a'), circle(80, 135, 12, '#d8dde6'),
                          circle(210, 135, 30, '#444a5a'), circle(210, 135, 12, '#d8dde6'),
                          circle(250, 100, 8, '#ffd23f', OUTLINE, 4)])
    add('windmill', 220, 320, [poly([(80, 310), (95, 110), (125, 110), (140, 310)], '#f6f1e7'),
                               rect(95, 240, 30, 70, '#9b5d2e', 6), circle(110, 170, 12, '#bff5ff', OUTLINE, 5)],
        {'blades': (240, 240, [group([rect(110, 10, 20, 110, '#ff5d73', 6)], f'rotate({a} 120 120)') for a in (0, 90, 180, 270)]
                    + [circle(120, 120, 18, '#ffd23f')], (0, 0.5))})
    add('rocket', 180, 320, [path('M 90 10 C 150 60 150 180 135 240 L 45 240 C 30 180 30 60 90 10 Z', '#f6f1e7'),
                             path('M 90 10 C 118 34 130 60 134 80 L 46 80 C 50 60 62 34 90 10 Z', '#ff5d73'),
                             circle(90, 130, 26, '#3ec1d3', OUTLINE, 6),
                             poly([(45, 180), (10, 260), (48, 240)], '#ff5d73'), poly([(135, 180), (170, 260), (132, 240)], '#ff5d73'),
                             path('M 60 245 Q 90 320 120 245 Z', '#ffa62b')])
    add('flower', 200, 280, [path('M 100 270 C 95 210 105 170 100 120', 'none', '#3a9a44', 12),
                             ellipse(70, 210, 30, 14, '#4fc35a', extra=' transform="rotate(-30 70 210)"'),
                             ellipse(130, 190, 30, 14, '#4fc35a', extra=' transform="rotate(30 130 190)"')]
        + [circle(100 + 45 * math.cos(math.radians(a)), 90 + 45 * math.sin(math.radians(a)), 30, '#ff8fc7') for a in range(0, 360, 60)]
        + [circle(100, 90, 30, '#ffd23f')])
    add('umbrella', 240, 280, [path('M 120 100 L 120 240 Q 120 270 95 262', 'none', OUTLINE, 10),
                               path('M 10 120 Q 120 -40 230 120 Q 202 100 175 120 Q 148 100 120 120 Q 92 100 65 120 Q 38 100 10 120 Z', '#8b5cf6'),
                               path('M 120 20 Q 96 60 65 120 M 120 20 Q 144 60 175 120', 'none', OUTLINE, 5)])
    add('kite', 220, 300, [poly([(110, 10), (200, 110), (110, 200), (20, 110)], '#ffd23f'),
                           poly([(110, 10), (200, 110), (110, 110)], '#ff5d73', None),
                           poly([(110, 110), (20, 110), (110, 200)], '#3ec1d3', None),
                           poly([(110, 10), (200, 110), (110, 200), (20, 110)], 'none'),
                           path('M 110 200 Q 140 230 100 250 Q 70 270 110 295', 'none', OUTLINE, 5),
                           poly([(95, 235), (115, 245), (100, 255)], '#ff5d73', OUTLINE, 4)])
    add('boat', 280, 260, [path('M 20 180 L 260 180 L 220 240 L 60 240 Z', '#ff5d73'),
                           line(140, 30, 140, 180, OUTLINE, 9), poly([(148, 40), (240, 160), (148, 160)], '#f6f1e7'),
                           poly([(132, 60), (60, 160), (132, 160)], '#ffd23f'), circle(100, 205, 10, '#bff5ff', OUTLINE, 4),
                           circle(180, 205, 10, '#bff5ff', OUTLINE, 4)])
    add('balloons', 220, 320, [path('M 70 150 Q 90 230 110 310 M 150 140 Q 120 230 110 310 M 110 120 L 110 310', 'none', OUTLINE, 4),
                               ellipse(70, 100, 45, 55, '#ff5d73'), ellipse(150, 90, 45, 55, '#3ec1d3'),
                               ellipse(110, 60, 45, 55, '#ffd23f'),
                               ellipse(55, 80, 10, 16, '#ffffff', None, extra=' opacity="0.7"'),
                               ellipse(95, 40, 10, 16, '#ffffff', None, extra=' opacity="0.7"')])
    add('cake', 240, 240, [rect(30, 130, 180, 90, '#ffb6d5', 16), rect(30, 130, 180, 30, '#fff3f8', 14),
                           rect(55, 80, 130, 60, '#9b5d2e', 14), path('M 55 100 Q 80 120 100 100 Q 120 120 140 100 Q 160 120 185 100 L 185 92 L 55 92 Z', '#fff3f8', None),
                           rect(112, 40, 16, 44, '#3ec1d3', 4), path('M 120 14 Q 134 30 120 40 Q 106 30 120 14 Z', '#ffa62b', OUTLINE, 4),
                           circle(70, 180, 7, '#ff5d73', None), circle(120, 190, 7, '#ffd23f', None), circle(170, 180, 7, '#4fc35a', None)])
    add('chest', 260, 200, [rect(25, 90, 210, 100, '#b36b2c', 12), rect(25, 90, 210, 24, '#8a4f1d', 6),
                            rect(115, 110, 30, 36, '#ffd23f', 6), circle(130, 128, 5, OUTLINE, None)],
        {'lid': (260, 120, [path('M 25 110 L 25 60 Q 130 -10 235 60 L 235 110 Z', '#c97b38'),
                            rect(115, 70, 30, 40, '#ffd23f', 6)], (0, 0.5))})
    add('lamp', 140, 340, [rect(60, 120, 20, 200, '#444a5a', 6), rect(35, 310, 70, 22, '#444a5a', 8),
                           poly([(30, 120), (110, 120), (95, 40), (45, 40)], '#ffe9a8'), rect(40, 25, 60, 20, '#444a5a', 8),
                           circle(70, 85, 18, '#fff7d6', None)])
    add('sun', 120, 120, [], {'rays': (260, 260, [poly(star_points(130, 130, 125, 80, 12), '#ffa62b'),
                                                  circle(130, 130, 80, '#ffd23f'), circle(100, 120, 10, OUTLINE, None),
                                                  circle(160, 120, 10, OUTLINE, None),
                                                  path('M 100 155 Q 130 180 160 155', 'none', OUTLINE, 7)], (0, 0))})
    add('clock', 220, 260, [rect(40, 200, 140, 50, '#8b5cf6', 12), circle(110, 110, 95, '#ff5d73'),
                            circle(110, 110, 75, '#ffffff')] + [circle(110 + 62 * math.cos(math.radians(a)), 110 + 62 * math.sin(math.radians(a)), 5, OUTLINE, None) for a in range(0, 360, 30)],
        {'hand': (40, 140, [rect(12, 10, 16, 70, OUTLINE, 8, None), circle(20, 70, 12, '#ffd23f')], (0, 0.2))})
    add('drum', 240, 220, [rect(30, 70, 180, 120, '#ff5d73', 18), ellipse(120, 70, 90, 30, '#fff3e0'),
                           path('M 40 90 L 80 180 L 120 90 L 160 180 L 200 90', 'none', '#ffd23f', 7),
                           line(60, 10, 110, 60, '#9b5d2e', 10), line(180, 10, 130, 60, '#9b5d2e', 10)])
    return P


def props_art():
    P = prop_art()
    for key, (w, h, items, parts) in P.items():
        d = f'props/{key}/'
        base = items
        if not items:  # the whole prop is its part (the sun turns as one)
            pw, ph, pitems, _ = parts['rays']
            write(d + 'base.svg', doc(40, 40, circle(20, 20, 10, '#ffd23f', None)))
            write(d + 'outline.svg', doc(pw, ph, silhouette(pitems, '#ffffff', 8)))
            icon_items = pitems
            iw, ih = pw, ph
        else:
            write(d + 'base.svg', doc(w, h, ''.join(base)))
            write(d + 'outline.svg', doc(w, h, silhouette(base, '#ffffff', 8)))
            icon_items = base
            iw, ih = w, h
        for pname, (pw, ph, pitems, _) in parts.items():
            write(d + f'{pname}.svg', doc(pw, ph, ''.join(pitems)))
        if parts and items:
            # icon shows the parts in place
            extra = []
            for pname, (pw, ph, pitems, at) in parts.items():
                ox = w / 2 + at[0] * 100 - pw / 2
                oy = h / 2 - at[1] * 100 - ph / 2
                extra.append(group(pitems, f'translate({ox:.1f} {oy:.1f})'))
            icon_items = base + extra
        s = 120 / max(iw, ih)
        write(d + 'icon.svg', doc(128, 128, group(icon_items, f'translate({64 - iw * s / 2:.1f} {64 - ih * s / 2:.1f}) scale({s:.3f})')))
    return P


# ---------------------------------------------------------------- effects

def effects_art():
    E = {
        'heart': doc(96, 96, path(heart_path(48, 50, 30), '#ff3d6e', OUTLINE, 6) + ellipse(34, 36, 7, 10, '#ffffff', None, extra=' opacity="0.7"')),
        'spark': doc(64, 64, poly(star_points(32, 32, 30, 10, 4), '#fff3a0', None) + circle(32, 32, 6, '#ffffff', None)),
        'star': doc(96, 96, poly(star_points(48, 50, 42, 18), '#ffd23f', OUTLINE, 6)),
        'bubble': doc(64, 64, circle(32, 32, 26, '#bff5ff', '#3ec1d3', 4, extra=' fill-opacity="0.45"') + ellipse(22, 22, 6, 9, '#ffffff', None)),
        'note': doc(64, 80, path('M 24 60 L 24 12 L 54 4 L 54 50', 'none', OUTLINE, 6) + ellipse(18, 62, 13, 10, '#8b5cf6', OUTLINE, 5)
                    + ellipse(48, 52, 13, 10, '#8b5cf6', OUTLINE, 5)),
        'smoke': doc(96, 96, circle(48, 56, 30, '#e8e6f0', None) + circle(30, 46, 20, '#e8e6f0', None) + circle(64, 40, 22, '#f4f2fa', None)),
        'glow': doc(64, 64, '<defs><radialGradient id="g"><stop offset="0" stop-color="#fffbd0"/><stop offset="0.4" stop-color="#ffe14d" stop-opacity="0.9"/>'
                    '<stop offset="1" stop-color="#ffe14d" stop-opacity="0"/></radialGradient></defs>' + circle(32, 32, 32, 'url(#g)', None)),
        'flash': doc(128, 128, poly(star_points(64, 64, 62, 28, 9), '#ffd23f', None) + poly(star_points(64, 64, 40, 18, 9), '#fff7d6', None)),
        'raindrop': doc(24, 48, path('M 12 2 C 22 22 22 34 22 36 A 10 10 0 0 1 2 36 C 2 34 2 22 12 2 Z', '#6ec6ff', '#2d7fd1', 3)),
        'snowflake': doc(48, 48, ''.join(line(24, 24, 24 + 20 * math.cos(math.radians(a)), 24 + 20 * math.sin(math.radians(a)), '#ffffff', 5) for a in range(0, 360, 60))
                         + circle(24, 24, 5, '#ffffff', None)),
        'confetti': doc(24, 32, rect(2, 2, 20, 28, '#ffffff', 3, None)),
        'leaf': doc(48, 48, path('M 6 42 C 6 14 20 6 44 4 C 42 28 34 42 6 42 Z', '#ffa62b', '#b35a00', 3) + path('M 8 40 L 36 12', 'none', '#b35a00', 2)),
    }
    for k, v in E.items():
        write(f'effects/particles/{k}.svg', v)
    # Handles the child drags (an effect is moved by its handle) and icons.
    H = {
        'hearts': [path(heart_path(60, 66, 40), '#ff3d6e', OUTLINE, 7), path(heart_path(92, 34, 18), '#ff8fc7', OUTLINE, 5)],
        'explosion': [circle(60, 70, 44, '#444a5a'), rect(50, 14, 22, 20, '#9b5d2e', 4), path('M 62 14 Q 70 -2 88 8', 'none', OUTLINE, 5),
                      poly(star_points(92, 8, 14, 6), '#ffd23f', None), ellipse(44, 56, 9, 13, '#ffffff', None, extra=' opacity="0.5"')],
        'sparkles': [poly(star_points(60, 62, 50, 18, 4), '#fff3a0'), poly(star_points(96, 24, 18, 7, 4), '#ffd23f', OUTLINE, 4)],
        'bubbles': [circle(56, 68, 38, '#bff5ff', '#3ec1d3', 6, extra=' fill-opacity="0.6"'), circle(96, 30, 18, '#bff5ff', '#3ec1d3', 5, extra=' fill-opacity="0.6"'),
                    ellipse(42, 52, 8, 13, '#ffffff', None)],
        'music': [path('M 40 96 L 40 24 L 100 10 L 100 80', 'none', OUTLINE, 9), ellipse(30, 98, 20, 15, '#8b5cf6', OUTLINE, 6), ellipse(90, 84, 20, 15, '#8b5cf6', OUTLINE, 6)],
        'smoke': [circle(60, 72, 36, '#e8e6f0'), circle(34, 58, 24, '#e8e6f0'), circle(84, 52, 26, '#f4f2fa')],
        'fireflies': [ellipse(60, 64, 20, 30, '#444a5a'), ellipse(60, 92, 16, 18, '#ffe14d'), ellipse(38, 50, 18, 10, '#bff5ff', OUTLINE, 4),
                      ellipse(82, 50, 18, 10, '#bff5ff', OUTLINE, 4)],
        'magic': [line(20, 110, 80, 40, '#8b5cf6', 12), poly(star_points(88, 32, 28, 12), '#ffd23f', OUTLINE, 6)],
        'rain': [path('M 20 70 C 0 70 0 40 25 40 C 28 12 70 8 78 32 C 100 24 120 44 108 64 C 116 74 104 84 94 80 L 26 80 Z', '#c8d6ea'),
                 path('M 40 92 q -6 12 0 16 q 6 -4 0 -16 Z', '#6ec6ff', OUTLINE, 3), path('M 76 92 q -6 12 0 16 q 6 -4 0 -16 Z', '#6ec6ff', OUTLINE, 3)],
        'snow': [path('M 20 70 C 0 70 0 40 25 40 C 28 12 70 8 78 32 C 100 24 120 44 108 64 C 116 74 104 84 94 80 L 26 80 Z', '#f0f4fa')]
        + [line(60, 100, 60 + 12 * math.cos(math.radians(a)), 100 + 12 * math.sin(math.radians(a)), '#6ec6ff', 4) for a in range(0, 360, 60)],
        'confetti': [poly([(20, 110), (60, 30), (100, 70)], '#ffd23f'), rect(70, 14, 12, 18, '#ff5d73', 3, OUTLINE, 3),
                     rect(96, 36, 12, 18, '#3ec1d3', 3, OUTLINE, 3), circle(92, 16, 6, '#4fc35a', OUTLINE, 3)],
        'leaves': [path('M 14 106 C 14 40 48 20 108 14 C 104 74 84 106 14 106 Z', '#ffa62b'), path('M 20 100 L 90 30', 'none', '#b35a00', 5)],
    }
    for k, items in H.items():
        write(f'effects/{k}/handle.svg', doc(120, 120, ''.join(items)))
        write(f'effects/{k}/outline.svg', doc(120, 120, silhouette(items, '#ffffff', 6)))
        write(f'effects/{k}/icon.svg', doc(128, 128, group(items, 'translate(4 4)')))


# ---------------------------------------------------------------- backgrounds

W, H = 1600, 900


def hills(y, amp, col, seed, n=5):
    rnd = random.Random(seed)
    pts = f'M 0 {H} L 0 {y}'
    step = W / n
    for i in range(n):
        x0 = i * step
        pts += f' Q {x0 + step / 2:.0f} {y - amp * (0.6 + rnd.random() * 0.8):.0f} {x0 + step:.0f} {y + rnd.uniform(-20, 20):.0f}'
    pts += f' L {W} {H} Z'
    return path(pts, col, OUTLINE, 6)


def cloud(x, y, s, col='#ffffff'):
    return group([ellipse(x, y, 70 * s, 38 * s, col, None), ellipse(x - 50 * s, y + 12 * s, 45 * s, 28 * s, col, None),
                  ellipse(x + 55 * s, y + 10 * s, 50 * s, 30 * s, col, None)])


def sky(top, bottom, extra=''):
    gid = 'sky' + (top + bottom).replace('#', '')
    return (f'<defs><linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{top}"/>'
            f'<stop offset="1" stop-color="{bottom}"/></linearGradient></defs>'
            f'<rect x="0" y="0" width="{W}" height="{H}" fill="url(#{gid})"/>' + extra)


def backgrounds_art():
    rnd = random.Random(42)
    B = {}
    B['meadow'] = [sky('#6ec6ff', '#d6f3ff', circle(1350, 160, 80, '#ffd23f') + cloud(300, 180, 1.2) + cloud(900, 120, 0.9)),
                   hills(560, 120, '#7ed67a', 1) + hills(650, 80, '#4fc35a', 2),
                   ''.join(circle(rnd.uniform(40, 1560), rnd.uniform(700, 880), 10, rnd.choice(['#ff5d73', '#ffd23f', '#ffffff']), OUTLINE, 3) for _ in range(40))]
    B['forest'] = [sky('#9be7c4', '#eafff2', cloud(500, 150, 1.0)),
                   ''.join(group([poly([(x, 640), (x + 70, 330), (x + 140, 640)], '#3a9a44')]) for x in range(-40, 1600, 120)),
                   hills(700, 40, '#4fc35a', 3) + ''.join(group([rect(x + 50, 520, 40, 200, '#9b5d2e', 8), circle(x + 70, 480, 90, '#2f8a3b')])
                                                          for x in (60, 520, 1200)),
                   ''.join(ellipse(x, 870, 110, 50, '#2f8a3b') for x in range(0, 1700, 300))]
    B['beach'] = [sky('#4cc3ff', '#fff1c9', circle(1300, 200, 90, '#ffd23f') + cloud(400, 160, 1.1)),
                  rect(-10, 470, W + 20, 200, '#2fa8e0', 0) + ''.join(path(f'M {x} 520 q 30 -20 60 0', 'none', '#bff5ff', 6) for x in range(40, 1600, 180)),
                  path(f'M 0 640 Q 800 560 {W} 640 L {W} {H} L 0 {H} Z', '#ffe09a') + ''.join(circle(rnd.uniform(0, W), rnd.uniform(700, 880), 6, '#e8b960', None) for _ in range(50)),
                  group([rect(1330, 440, 30, 300, '#9b5d2e', 8)] + [ellipse(1345 + 90 * math.cos(math.radians(a)), 440 + 40 * math.sin(math.radians(a)), 90, 26, '#4fc35a',
                                                                            extra=f' transform="rotate({a} {1345 + 90 * math.cos(math.radians(a)):.0f} {440 + 40 * math.sin(math.radians(a)):.0f})"')
                                                                    for a in (200, 250, 290, 340)])]
    B['city'] = [sky('#ffb38a', '#ffe3c4', circle(300, 260, 100, '#ff8f5a', None)),
                 ''.join(rect(x, 700 - hgt, 150, hgt + 20, rnd.choice(['#8b7fd1', '#7a6cc4', '#9d93e0']), 6) for x, hgt in zip(range(-20, 1600, 140), [260, 380, 300, 440, 280, 360, 420, 250, 330, 390, 300, 350])),
                 rect(-10, 700, W + 20, 210, '#5a5f73', 0) + ''.join(rect(x, 790, 80, 16, '#ffffff', 4, None) for x in range(20, 1600, 160)),
                 ''.join(group([rect(x, 520, 12, 190, '#444a5a', 4), circle(x + 6, 520, 20, '#ffe9a8')]) for x in (200, 800, 1400))]
    B['space'] = [rect(0, 0, W, H, '#1b1440', 0, None) + ''.join(circle(rnd.uniform(0, W), rnd.uniform(0, H), rnd.uniform(2, 5), '#ffffff', None) for _ in range(120)),
                  circle(1250, 250, 140, '#8b5cf6') + ellipse(1250, 250, 230, 40, 'none', '#ffd23f', 12) + circle(300, 200, 50, '#ff8fc7'),
                  path(f'M 0 720 Q 400 640 800 720 Q 1200 800 {W} 700 L {W} {H} L 0 {H} Z', '#b8b3d6') + ''.join(ellipse(x, y, 50, 20, '#9a94c0') for x, y in ((300, 780), (900, 820), (1400, 760)))]
    B['snow'] = [sky('#a9d8ff', '#f2f9ff', cloud(1200, 140, 1.2)),
                 ''.join(group([poly([(x, 640), (x + 260, 200), (x + 520, 640)], '#8fa7c8'), poly([(x + 190, 290), (x + 260, 200), (x + 330, 290), (x + 290, 270), (x + 260, 300), (x + 230, 270)], '#ffffff', None)])
                         for x in (-100, 400, 900, 1300)),
                 hills(680, 50, '#ffffff', 4) + ''.join(group([poly([(x, 760), (x + 50, 620), (x + 100, 760)], '#2f8a3b'), poly([(x + 20, 690), (x + 50, 620), (x + 80, 690)], '#ffffff', None)]) for x in (100, 260, 1300))]
    B['underwater'] = [sky('#1ea0d6', '#0b5fa0', ''.join(path(f'M {x} 0 L {x + 80} 0 L {x + 220} {H} L {x + 60} {H} Z', '#ffffff', None, extra=' opacity="0.08"') for x in (100, 600, 1100))),
                       ''.join(path(f'M {x} {H} C {x - 40} 700 {x + 40} 600 {x} 480', 'none', '#2fbf71', 18) for x in (150, 420, 1250, 1480)),
                       path(f'M 0 780 Q 800 720 {W} 780 L {W} {H} L 0 {H} Z', '#f2d49b') + ''.join(circle(x, 800, 28, c) for x, c in ((300, '#ff8f5a'), (700, '#ff5d73'), (1100, '#ffd23f'))),
                       ''.join(group([path(f'M {x} 830 C {x - 30} 760 {x + 30} 720 {x} 660', 'none', '#ff5d9e', 14)]) for x in (520, 980))]
    B['castle'] = [sky('#2b2a6b', '#6b5fb8', circle(1300, 180, 70, '#fff7d6') + ''.join(circle(rnd.uniform(0, W), rnd.uniform(0, 450), 3, '#ffffff', None) for _ in range(60))),
                   group([rect(560, 260, 480, 420, '#9d93e0', 6)] + [rect(x, 220, 60, 60, '#9d93e0', 4) for x in range(560, 1040, 100)]
                         + [rect(480, 160, 140, 520, '#8b7fd1', 6), rect(980, 160, 140, 520, '#8b7fd1', 6),
                            poly([(470, 170), (550, 40), (630, 170)], '#ff5d73'), poly([(970, 170), (1050, 40), (1130, 170)], '#ff5d73'),
                            path('M 740 680 L 740 520 Q 800 450 860 520 L 860 680 Z', '#5b3a1e'),
                            rect(530, 300, 40, 60, '#ffe9a8', 18), rect(1030, 300, 40, 60, '#ffe9a8', 18)]),
                   hills(700, 50, '#3c6e57', 5)]
    # Menu: a bright stage with curtains.
    B['menu'] = [sky('#ffd9ec', '#fff6d6', ''.join(poly(star_points(rnd.uniform(100, 1500), rnd.uniform(80, 500), 22, 9), '#ffffff', None, extra=' opacity="0.7"') for _ in range(16))),
                 path(f'M 0 0 L 260 0 Q 200 450 300 {H} L 0 {H} Z', '#e63e62') + path(f'M {W} 0 L {W - 260} 0 Q {W - 200} 450 {W - 300} {H} L {W} {H} Z', '#e63e62')
                 + rect(-10, -10, W + 20, 90, '#c22c4f', 0),
                 path(f'M 0 760 L {W} 760 L {W} {H} L 0 {H} Z', '#b36b2c')]
    for key, layers in B.items():
        d = f'backgrounds/{key}/'
        for i, l in enumerate(layers):
            # 80 pixels per world unit: a layer covers the 16 x 9 unit stage.
            write(d + f'layer{i}.svg', doc(1280, 720, l, W, H))
        whole = ''.join(layers)
        write(d + 'preview.svg', doc(320, 180, whole, W, H))
        write(d + 'icon.svg', doc(160, 90, whole, W, H))
    # Overlays: small moving pieces the overlay templates scatter.
    write('backgrounds/overlays/butterfly.svg', doc(64, 48, ellipse(20, 20, 16, 14, '#ff8fc7', OUTLINE, 4) + ellipse(44, 20, 16, 14, '#ff8fc7', OUTLINE, 4)
                                                    + ellipse(22, 36, 10, 8, '#ffd23f', OUTLINE, 3) + ellipse(42, 36, 10, 8, '#ffd23f', OUTLINE, 3) + line(32, 10, 32, 42, OUTLINE, 5)))
    write('backgrounds/overlays/twinkle.svg', doc(48, 48, poly(star_points(24, 24, 22, 6, 4), '#ffffff', None)))
    write('backgrounds/overlays/fish.svg', doc(80, 48, ellipse(34, 24, 28, 16, '#ffa62b', OUTLINE, 4) + poly([(58, 24), (78, 8), (78, 40)], '#ffa62b', OUTLINE, 4)
                                                + circle(20, 20, 4, OUTLINE, None)))
    write('backgrounds/overlays/cloud.svg', doc(240, 120, cloud(120, 66, 1.1)))
    return list(B.keys())


# ---------------------------------------------------------------- image sequences, icons

def curtains(t, w=640, h=360):
    """Curtains open by t (0 closed, 1 open)."""
    gap = t * (w / 2 - 40)
    left = path(f'M 0 0 L {w / 2 - gap + 6:.0f} 0 Q {w / 2 - gap - 30:.0f} {h / 2} {w / 2 - gap + 6:.0f} {h} L 0 {h} Z', '#e63e62', OUTLINE, 5)
    right = path(f'M {w} 0 L {w / 2 + gap - 6:.0f} 0 Q {w / 2 + gap + 30:.0f} {h / 2} {w / 2 + gap - 6:.0f} {h} L {w} {h} Z', '#e63e62', OUTLINE, 5)
    folds = ''.join(line(x, 0, x - 10, h, '#c22c4f', 4) for x in (40, 90, 140) if x < w / 2 - gap) + \
        ''.join(line(w - x, 0, w - x + 10, h, '#c22c4f', 4) for x in (40, 90, 140) if x < w / 2 - gap)
    return left + right + folds + rect(-5, -5, w + 10, 40, '#c22c4f', 0, OUTLINE, 5)


def stage(w=640, h=360):
    return (rect(0, 0, w, h, '#2b2a6b', 0, None) + ellipse(w / 2, h - 30, w * 0.45, 50, '#ffe9a8', None, extra=' opacity="0.35"')
            + rect(0, h - 60, w, 60, '#b36b2c', 0, OUTLINE, 5))


def ease(t):
    return t * t * (3 - 2 * t)


def sequences_art(frames=48):
    for i in range(frames):
        t = i / (frames - 1)
        # Intro: curtains part, a star jumps up and spins.
        open_t = ease(min(1, t * 1.6))
        sy = 250 - 150 * math.sin(min(1, max(0, (t - 0.3) / 0.7)) * math.pi * 0.5)
        star = group([poly(star_points(0, 0, 60, 26), '#ffd23f', OUTLINE, 6), circle(-18, -6, 6, OUTLINE, None), circle(18, -6, 6, OUTLINE, None),
                      path('M -16 14 Q 0 28 16 14', 'none', OUTLINE, 5)], f'translate(320 {sy:.1f}) rotate({t * 360:.1f}) scale({0.4 + 0.6 * ease(t):.3f})')
        sparkles = ''.join(poly(star_points(320 + 140 * math.cos(a + t * 4), sy + 80 * math.sin(a + t * 4), 10, 4, 4), '#fff3a0', None)
                           for a in [k * math.pi / 3 for k in range(6)]) if t > 0.5 else ''
        write(f'sequences/intro/intro_{i:03d}.svg', doc(512, 288, stage() + star + sparkles + curtains(open_t), 640, 360))
        # Outro: a heart grows, curtains close over it.
        close_t = 1 - ease(min(1, max(0, (t - 0.35) / 0.65)))
        hs = 20 + 70 * ease(min(1, t * 2))
        beat = 1 + 0.08 * math.sin(t * math.pi * 8)
        heart = path(heart_path(320, 180, hs * beat), '#ff3d6e', OUTLINE, 6)
        write(f'sequences/outro/outro_{i:03d}.svg', doc(512, 288, stage() + heart + curtains(close_t), 640, 360))
    # App icon: a star on a stage between curtains.
    icon = (rect(0, 0, 512, 512, '#2b2a6b', 96, None) + rect(40, 400, 432, 70, '#b36b2c', 20, OUTLINE, 10)
            + poly(star_points(256, 250, 150, 64), '#ffd23f', OUTLINE, 14) + circle(210, 240, 14, OUTLINE, None) + circle(302, 240, 14, OUTLINE, None)
            + path('M 206 290 Q 256 330 306 290', 'none', OUTLINE, 12)
            + path('M 0 96 Q 0 0 96 0 L 170 0 Q 110 250 150 512 L 96 512 Q 0 512 0 416 Z', '#e63e62', OUTLINE, 10)
            + path('M 512 96 Q 512 0 416 0 L 342 0 Q 402 250 362 512 L 416 512 Q 512 512 512 416 Z', '#e63e62', OUTLINE, 10))
    write('app/icon.svg', doc(512, 512, icon))
    write('app/icon_small.svg', doc(64, 64, icon, 512, 512))


# ---------------------------------------------------------------- interface icons
# 128 x 128, white shapes with the bold outline, drawn to sit on a coloured button.
ICON_FILL = '#ffffff'


def icon_shapes():
    W = ICON_FILL
    o = OUTLINE
    s = SW
    tri = lambda pts: poly(pts, W)  # noqa: E731
    arrow_left = [(20, 64), (62, 24), (62, 48), (108, 48), (108, 80), (62, 80), (62, 104)]
    arrow_right = [(128 - x, y) for x, y in arrow_left]
    bin_items = [rect(28, 30, 72, 14, W, 5), rect(50, 18, 28, 14, W, 5),
                 path('M 34 46 L 42 110 L 86 110 L 94 46 Z', W),
                 line(54, 58, 56, 98, o, s), line(74, 58, 72, 98, o, s)]
    film = [rect(14, 30, 100, 68, W, 12), path('M 52 46 L 84 64 L 52 82 Z', '#ff5d73')]
    card = lambda x, y, c: rect(x, y, 60, 46, c, 8)  # noqa: E731
    return {
        'home': [poly([(64, 16), (114, 60), (98, 60), (98, 110), (30, 110), (30, 60), (14, 60)], W),
                 rect(54, 76, 20, 34, '#ffb347', 4)],
        'back': [poly(arrow_left, W)],
        'next': [poly(arrow_right, W)],
        'left': [tri([(84, 18), (84, 110), (30, 64)])],
        'right': [tri([(44, 18), (44, 110), (98, 64)])],
        'play': [tri([(38, 18), (38, 110), (108, 64)])],
        'pause': [rect(30, 20, 24, 88, W, 6), rect(74, 20, 24, 88, W, 6)],
        'stop': [rect(26, 26, 76, 76, W, 10)],
        'record': [circle(64, 64, 42, '#ff5d73'), circle(64, 64, 18, W, None)],
        'bin': bin_items,
        'delete': bin_items,
        'ok': [path('M 22 66 L 52 96 L 108 34', 'none', o, 30), path('M 22 66 L 52 96 L 108 34', 'none', W, 16)],
        'keep': [path('M 64 110 C 20 80 12 56 22 38 C 34 18 58 22 64 40 C 70 22 94 18 106 38 '
                      'C 116 56 108 80 64 110 Z', '#ff5d73'),
                 path('M 40 62 L 58 80 L 90 46', 'none', W, 10)],
        'try_again': [path('M 100 64 A 36 36 0 1 1 86 35', 'none', o, 28),
                      path('M 100 64 A 36 36 0 1 1 86 35', 'none', W, 14),
                      tri([(72, 18), (112, 22), (96, 56)])],
        'share': [line(40, 64, 90, 34, o, 22), line(40, 64, 90, 94, o, 22),
                  line(40, 64, 90, 34, W, 8), line(40, 64, 90, 94, W, 8),
                  circle(36, 64, 18, W), circle(92, 32, 18, W), circle(92, 96, 18, W)],
        'video': film,
        'watch': [ellipse(64, 64, 52, 32, W), circle(64, 64, 18, '#3ec1d3'), circle(64, 64, 7, o, None)],
        'settings': [circle(64, 64, 40, W), circle(64, 64, 14, '#8a7fa8')]
        + [rect(56, 8, 16, 22, W, 4, extra=f' transform="rotate({a} 64 64)"') for a in range(0, 360, 45)],
        'help': [circle(64, 64, 48, W),
                 path('M 46 50 C 46 30 82 30 82 50 C 82 64 64 64 64 80', 'none', o, 12),
                 circle(64, 98, 7, o, None)],
        'close': [path('M 30 30 L 98 98 M 98 30 L 30 98', 'none', o, 30),
                  path('M 30 30 L 98 98 M 98 30 L 30 98', 'none', W, 16)],
        'no': [circle(64, 64, 46, W), path('M 36 36 L 92 92', 'none', '#ff5d73', 14)],
        'assets': [circle(44, 44, 24, '#ffd23f'), rect(66, 22, 44, 44, '#3ec1d3', 8),
                   poly([(20, 108), (44, 70), (68, 108)], '#7bd389'),
                   path(heart_path(90, 90, 17), '#ff5d73')],
        'characters': [circle(64, 50, 30, W), path('M 24 112 C 24 80 104 80 104 112 Z', W),
                       circle(54, 46, 4, o, None), circle(74, 46, 4, o, None)],
        'props': [rect(24, 50, 80, 60, '#ffb347', 8), rect(18, 36, 92, 20, W, 6), rect(56, 36, 16, 74, '#ff5d73', 0)],
        'effects': [poly(star_points(64, 64, 50, 22), '#ffd23f')],
        'backgrounds': [rect(14, 22, 100, 84, '#8fd3ff', 10), poly([(20, 100), (54, 54), (80, 84), (92, 70), (108, 100)],
                                                                  '#7bd389'), circle(90, 44, 10, '#ffd23f')],
        'new_story': [rect(26, 14, 76, 100, W, 10), path('M 64 40 L 64 88 M 40 64 L 88 64', 'none', '#2fa84f', 14)],
        'add': [path('M 64 22 L 64 106 M 22 64 L 106 64', 'none', o, 32),
                path('M 64 22 L 64 106 M 22 64 L 106 64', 'none', W, 18)],
        'my_stories': [card(14, 16, '#ffd23f'), card(54, 36, '#3ec1d3'), card(34, 66, W)],
        'edit': [path('M 28 100 L 34 76 L 90 20 L 108 38 L 52 94 Z', '#ffd23f'), tri([(28, 100), (34, 76), (52, 94)])],
        'save': [path('M 64 16 L 64 76', 'none', o, 26), path('M 64 16 L 64 76', 'none', W, 12),
                 tri([(32, 62), (96, 62), (64, 96)]), rect(18, 100, 92, 14, W, 6)],
        'folder': [path('M 14 36 L 14 104 L 114 104 L 114 46 L 62 46 L 52 32 L 18 32 Z', '#ffd23f')],
        'copy': [rect(16, 14, 64, 76, W, 8), rect(48, 38, 64, 76, W, 8)],
        'finish': [line(34, 14, 34, 114, o, 10), path('M 38 20 L 106 20 L 90 44 L 106 68 L 38 68 Z', W)],
        'name': [path('M 28 100 L 34 76 L 90 20 L 108 38 L 52 94 Z', W), tri([(28, 100), (34, 76), (52, 94)])],
    }


def icons_art():
    for name, items in icon_shapes().items():
        write(f'ui/icons/{name}.svg', doc(128, 128, group(items)))


# ---------------------------------------------------------------- tutorial hand
# 200 x 240: a fist with the pointing finger up, its tip at (75, 14); the curled fingers and
# the thumb lie across the front so it reads as pointing. The tooltip's copy is the same hand
# turned a quarter turn.
HAND_SKIN = '#ffd8b5'
HAND_CUFF = '#3ec1d3'


def hand_shapes():
    crease = shade(HAND_SKIN, -0.25)
    return [rect(48, 200, 116, 36, HAND_CUFF, 14),
            rect(56, 14, 38, 130, HAND_SKIN, 19),  # pointing finger
            rect(48, 98, 116, 112, HAND_SKIN, 38),  # fist
            rect(90, 100, 70, 32, HAND_SKIN, 16),  # curled fingers, knuckles to the front
            rect(90, 130, 70, 32, HAND_SKIN, 16),
            rect(90, 160, 64, 30, HAND_SKIN, 15),
            rect(40, 150, 84, 34, HAND_SKIN, 17, extra=' transform="rotate(-18 82 167)"'),  # thumb
            path('M 62 40 Q 75 34 88 40', 'none', crease, 4)]  # nail line


def tutorial_art():
    items = hand_shapes()
    write('ui/tutorial/hand.svg', doc(200, 240, group(items)))
    # The tooltip's hand points left at its character (tip at (14, 125) of 240 x 200).
    write('ui/tutorial/hand_left.svg', doc(240, 200, group(items, 'translate(0 200) rotate(-90)')))


# ---------------------------------------------------------------- settings pictures
# Sound on and off, the settings buttons' own pictures (128 x 128, like the icons) and the
# eyes that watch from the settings page (256 x 128): entry 0 has them closed.
def settings_art():
    W = ICON_FILL
    o = OUTLINE
    speaker = [rect(14, 44, 28, 40, W, 4), poly([(42, 44), (74, 18), (74, 110), (42, 84)], W)]
    waves = [path('M 86 46 C 96 56 96 72 86 82', 'none', o, 20), path('M 86 46 C 96 56 96 72 86 82', 'none', W, 8),
             path('M 98 30 C 120 50 120 78 98 98', 'none', o, 20), path('M 98 30 C 120 50 120 78 98 98', 'none', W, 8)]
    cross = [path('M 88 46 L 118 82 M 118 46 L 88 82', 'none', o, 24),
             path('M 88 46 L 118 82 M 118 46 L 88 82', 'none', '#ff5d73', 10)]
    pictures = {
        'sound_on': speaker + waves,
        'sound_off': speaker + cross,
        'language': [circle(64, 64, 48, '#8fd3ff'), path('M 16 64 L 112 64 M 64 16 L 64 112', 'none', o, 6),
                     ellipse(64, 64, 22, 48, 'none'), path('M 26 38 L 102 38 M 26 90 L 102 90', 'none', o, 5)],
        'terms': [rect(28, 12, 72, 104, W, 8)] + [line(42, y, 86, y, o, 6) for y in (36, 54, 72, 90)],
        'privacy': [path('M 42 60 L 42 42 C 42 14 86 14 86 42 L 86 60', 'none', o, 22),
                    path('M 42 60 L 42 42 C 42 14 86 14 86 42 L 86 60', 'none', W, 10),
                    rect(26, 58, 76, 56, '#ffd23f', 10), circle(64, 84, 8, o, None)],
        'microphone': [rect(46, 12, 36, 64, W, 18), path('M 32 58 C 32 96 96 96 96 58', 'none', o, 20),
                       path('M 32 58 C 32 96 96 96 96 58', 'none', W, 8), rect(58, 88, 12, 22, W, 3),
                       rect(40, 106, 48, 12, W, 5)],
        'rate': [poly(star_points(64, 66, 52, 22), '#ffd23f')],
        'mail': [rect(14, 30, 100, 70, W, 8), path('M 18 36 L 64 72 L 110 36', 'none', o, 7)],
    }
    for name, items in pictures.items():
        write(f'ui/settings/{name}.svg', doc(128, 128, group(items)))
    # Eyes: white balls with dark pupils looking ahead, left, right and up; closed, two lids.
    looks = [(0, 6), (-14, 4), (14, 4), (0, -12)]
    for i, (dx, dy) in enumerate([(0, 0)] + looks):
        items = []
        for cx in (74, 182):
            if i == 0:
                items += [ellipse(cx, 64, 44, 40, '#c9b7e8'),
                          path(f'M {cx - 36} 66 C {cx - 16} 86 {cx + 16} 86 {cx + 36} 66', 'none', o, 8)]
            else:
                items += [ellipse(cx, 64, 44, 40, W), circle(cx + dx, 64 + dy, 17, '#2d1e3e', None),
                          circle(cx + dx + 6, 58 + dy, 5, W, None)]
        write(f'ui/settings/eyes_{i}.svg', doc(256, 128, group(items)))


def main():
    for key, c in cast.CHARACTERS.items():
        character_art(key, c)
    props_art()
    effects_art()
    backgrounds_art()
    sequences_art()
    icons_art()
    tutorial_art()
    settings_art()
    print(f'{len(written)} SVG files under assets/art')


if __name__ == '__main__':
    main()
