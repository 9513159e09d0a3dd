"""Small SVG helpers shared by the content scripts: one flat style, bold outlines."""

OUTLINE = "#2d1e3e"
SW = 7  # outline width in pixels at 100 pixels per world unit


def doc(w, h, body, vw=None, vh=None):
    vw = vw or w
    vh = vh or h
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {vw} {vh}">\n{body}\n</svg>\n')


def _stroke(stroke, sw):
    if stroke is None:
        return ''
    return f' stroke="{stroke}" stroke-width="{sw}" stroke-linejoin="round" stroke-linecap="round"'


def ellipse(cx, cy, rx, ry, fill, stroke=OUTLINE, sw=SW, extra=''):
    return f'<ellipse cx="{cx:.1f}" cy="{cy:.1f}" rx="{rx:.1f}" ry="{ry:.1f}" fill="{fill}"{_stroke(stroke, sw)}{extra}/>'


def circle(cx, cy, r, fill, stroke=OUTLINE, sw=SW, extra=''):
    return ellipse(cx, cy, r, r, fill, stroke, sw, extra)


def rect(x, y, w, h, fill, rx=0, stroke=OUTLINE, sw=SW, extra=''):
    return (f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}" rx="{rx:.1f}" '
            f'fill="{fill}"{_stroke(stroke, sw)}{extra}/>')


def path(d, fill, stroke=OUTLINE, sw=SW, extra=''):
    return f'<path d="{d}" fill="{fill}"{_stroke(stroke, sw)}{extra}/>'


def poly(points, fill, stroke=OUTLINE, sw=SW, extra=''):
    pts = ' '.join(f'{x:.1f},{y:.1f}' for x, y in points)
    return f'<polygon points="{pts}" fill="{fill}"{_stroke(stroke, sw)}{extra}/>'


def line(x1, y1, x2, y2, stroke=OUTLINE, sw=SW, extra=''):
    return f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}"{_stroke(stroke, sw)}{extra}/>'


def group(items, transform=None, extra=''):
    t = f' transform="{transform}"' if transform else ''
    return f'<g{t}{extra}>' + ''.join(items) + '</g>'


def star_points(cx, cy, r_out, r_in, n=5, rot=-90):
    import math
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def heart_path(cx, cy, s):
    # A heart of width about 2s centred on (cx, cy).
    return (f'M {cx:.1f} {cy + s * 0.9:.1f} '
            f'C {cx - s * 1.4:.1f} {cy - s * 0.1:.1f} {cx - s * 0.9:.1f} {cy - s * 1.1:.1f} {cx:.1f} {cy - s * 0.45:.1f} '
            f'C {cx + s * 0.9:.1f} {cy - s * 1.1:.1f} {cx + s * 1.4:.1f} {cy - s * 0.1:.1f} {cx:.1f} {cy + s * 0.9:.1f} Z')


def silhouette(items, color="#ffffff", grow=10):
    """The same shapes drawn as a thick light halo: selection outlines."""
    out = []
    for it in items:
        it = it.replace(f'stroke="{OUTLINE}"', f'stroke="{color}"')
        import re
        it = re.sub(r'fill="[^"]*"', f'fill="{color}"', it)
        it = re.sub(r'stroke-width="[0-9.]+"', f'stroke-width="{SW + grow * 2}"', it)
        if 'stroke=' not in it:
            it = it.replace('/>', f' stroke="{color}" stroke-width="{SW + grow * 2}" stroke-linejoin="round"/>', 1)
        out.append(it)
    return ''.join(out)
