#!/usr/bin/env python3
"""Writes the catalogue data in assets/catalogue: the asset entries (assets.json, with the
"build" data the template builders read), backgrounds.json, sequences.json and
audiolibs.json. Entries already in assets.json keep their position (saved stories refer to
it); an entry is matched by its template name and new ones are appended."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
import cast  # noqa: E402
import make_art  # noqa: E402

ASSETS = os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..', 'assets'))
CAT = os.path.join(ASSETS, 'catalogue')

# Swing curves: factor over the normalised move time. Arms swing fully at once and ease;
# wings and flippers build up; claws stay stiff.
CURVES = {
    'arm': [[0, 1.0], [0.3, 0.8], [1, 0.35]],
    'flipper': [[0, 0.6], [0.4, 1.0], [1, 0.6]],
    'wing': [[0, 0.4], [0.5, 1.0], [1, 1.0]],
    'claw': [[0, 0.5], [1, 0.25]],
}

SPAWN = {'particles': 'fx_spawn_particles', 'entrySound': 'fx_entry_sound', 'exitSound': 'fx_exit_sound'}


def png(rel):
    return 'art/' + rel + '.png'


def character(key, c):
    d = f'characters/{key}/'
    return {
        'name': c['name'], 'template': f'char_{key}', 'type': 'character',
        'icon': png(d + 'icon'), 'iconWidth': 128,
        'introAudio': f'sounds/characters/{key}/intro.wav',
        'interactAudio': [f'sounds/characters/{key}/{s}.wav' for s in ('boing', 'giggle', 'squeak')],
        'emotes': [png(d + f'head_{e}') for e in cast.EMOTES],
        'emoteOutlines': [png(d + f'head_{e}_outline') for e in cast.EMOTES],
        'build': dict(SPAWN, **{
            'kind': 'character', 'body': png(d + 'body'), 'outline': png(d + 'outline'), 'radius': 1.15,
            'channels': ['move', 'rotate', 'scale'], 'rotate': {'usesMultiTouch': True},
            'head': {'at': [0, 1.45], 'order': 2},
            'limbs': [
                {'picture': png(d + 'limb'), 'at': [-0.92, 0.3], 'hang': [0, -0.5], 'order': 1, 'flip': False,
                 'curve': CURVES[c['limb_kind']], 'min': 20, 'max': 340},
                {'picture': png(d + 'limb'), 'at': [0.92, 0.3], 'hang': [0, -0.5], 'order': 1, 'flip': True,
                 'curve': CURVES[c['limb_kind']], 'min': 20, 'max': 340},
            ],
            'trail': {'color': c['trail'], 'colorWidth': 0.5, 'whiteWidth': 0.7, 'time': 0.5},
        }),
    }


# Turning parts: the joint (where it turns, from the prop's centre), the picture's centre
# from the joint, the part's touch radius and its turn limits in degrees (0, 0: free).
PARTS = {
    'windmill': {'blades': {'at': [0, 0.5], 'offset': [0, 0], 'radius': 1.0, 'positiveLimit': 0, 'negativeLimit': 0}},
    'chest': {'lid': {'at': [-1.05, 0.0], 'offset': [1.05, 0.5], 'radius': 0.5, 'positiveLimit': 70, 'negativeLimit': 0}},
    'clock': {'hand': {'at': [0, 0.2], 'offset': [0, 0], 'radius': 0.45, 'positiveLimit': 0, 'negativeLimit': 0}},
}


def props():
    P = make_art.prop_art()
    out = []
    for key in cast.PROPS:
        w, h, items, parts = P[key]
        d = f'props/{key}/'
        b = dict(SPAWN, kind='prop', radius=round(min(w, h) / 200.0, 2), channels=['move', 'scale'])
        if key == 'sun':
            b.update(body=png(d + 'rays'), outline=png(d + 'outline'), radius=1.2, channels=['move', 'rotate', 'scale'],
                     rotate={'usesMultiTouch': True})
        else:
            b.update(body=png(d + 'base'), outline=png(d + 'outline'))
            b['parts'] = []
            for pname, partSpec in PARTS.get(key, {}).items():
                b['parts'].append(dict({'name': pname, 'picture': png(d + pname), 'order': 1}, **partSpec))
        out.append({'name': key.capitalize(), 'template': f'prop_{key}', 'type': 'prop', 'icon': png(d + 'icon'),
                    'iconWidth': 128, 'build': b})
    return out


# Particle settings per effect; textures under art/effects/particles.
EFFECT_PARTICLES = {
    'hearts': None,
    'explosion': None,
    'sparkles': [dict(texture='spark', rate=14, lifetime=[0.6, 1.1], speed=[0.8, 2.2], size=[0.2, 0.45], spread=180,
                      color='#ffffff', sizeEnd=0.2)],
    'bubbles': [dict(texture='bubble', rate=6, lifetime=[1.5, 2.5], speed=[0.6, 1.2], size=[0.25, 0.5], spread=30, gravity=-0.02)],
    'music': [dict(texture='note', rate=3, lifetime=[1.5, 2.0], speed=[0.6, 1.0], size=[0.35, 0.5], spread=40)],
    'smoke': [dict(texture='smoke', rate=5, lifetime=[1.2, 2.0], speed=[0.4, 0.8], size=[0.5, 0.9], spread=25, sizeEnd=2.0,
                   fade=True)],
    'fireflies': [dict(texture='glow', rate=5, lifetime=[1.5, 3.0], speed=[0.2, 0.6], size=[0.2, 0.35], spread=180, fade=True)],
    'magic': [dict(texture='star', rate=10, lifetime=[0.8, 1.4], speed=[1.0, 2.5], size=[0.2, 0.4], spread=60, color='#fff3a0',
                   sizeEnd=0.1)],
}

FULL_PARTICLES = {
    'rain': [dict(texture='raindrop', rate=90, lifetime=[1.4, 1.6], speed=[9, 11], size=[0.2, 0.3], spread=3, direction=[0, -1],
                  shapeRadius=2, row=5, at=[0, 6.5])],
    'snow': [dict(texture='snowflake', rate=30, lifetime=[5, 7], speed=[1.2, 2.0], size=[0.2, 0.4], spread=20, direction=[0, -1],
                  shapeRadius=2, row=5, at=[0, 6.5])],
    'confetti': [dict(texture='confetti', rate=14, lifetime=[3, 4], speed=[2, 3], size=[0.15, 0.25], spread=25, direction=[0, -1],
                      shapeRadius=2, row=5, at=[0, 6.5], color=c) for c in ('#ff5d73', '#ffd23f', '#3ec1d3', '#4fc35a', '#8b5cf6')],
    'leaves': [dict(texture='leaf', rate=10, lifetime=[4, 6], speed=[1.2, 2.2], size=[0.3, 0.5], spread=35, direction=[0.3, -1],
                    shapeRadius=2, row=5, at=[0, 6.5])],
}

EFFECT_SOUNDS = {'hearts': 'heart', 'explosion': 'boom', 'sparkles': 'sparkle', 'bubbles': 'bubble', 'music': 'sparkle',
                 'smoke': 'exit', 'fireflies': 'sparkle', 'magic': 'sparkle', 'rain': 'rain', 'snow': 'wind',
                 'confetti': 'pop', 'leaves': 'wind'}


def effect(key, full):
    d = f'effects/{key}/'
    b = dict(SPAWN, kind='effect', body=png(d + 'handle'), outline=png(d + 'outline'), radius=0.6, channels=['move', 'scale'])
    systems = (FULL_PARTICLES if full else EFFECT_PARTICLES)[key]
    if systems:
        for s in systems:
            s['texture'] = png('effects/particles/' + s['texture'])
        b['particlesLoop'] = systems
    if key == 'hearts':
        b['hearts'] = {'picture': png('effects/particles/heart'), 'count': 3, 'interval': 0.4}
    if key == 'explosion':
        b['explosion'] = {'interval': 2.5, 'flash': png('effects/particles/flash'), 'smoke': png('effects/particles/smoke'),
                          'spark': png('effects/particles/spark')}
    return {'name': key.capitalize(), 'template': f'{"full" if full else "fx"}_{key}',
            'type': 'fullscreenEffect' if full else 'effect', 'icon': png(d + 'icon'), 'iconWidth': 128,
            'introAudio': f'sounds/fx/{EFFECT_SOUNDS[key]}.wav', 'interactAudio': [f'sounds/fx/{EFFECT_SOUNDS[key]}.wav'],
            'build': b}


def assets_json():
    path = os.path.join(CAT, 'assets.json')
    with open(path) as f:
        root = json.load(f)
    entries = root['assets']
    by_template = {e.get('template'): i for i, e in enumerate(entries)}
    new = [character(k, c) for k, c in cast.CHARACTERS.items()] + props() + \
        [effect(k, False) for k in cast.EFFECTS] + [effect(k, True) for k in cast.FULLSCREEN]
    for e in new:
        i = by_template.get(e['template'])
        if i is None:
            i = len(entries)
            entries.append({})
            by_template[e['template']] = i
        entries[i] = dict({'id': i}, **e)
    root['comment'] = ('The asset catalogue. An entry\'s id is its position and saved stories refer to it: append new '
                       'entries, never reorder or remove. "build" tells the template builders how to assemble the asset.')
    with open(path, 'w') as f:
        f.write(dump(root))
    return entries


def dump(root):
    # One entry per block, compact lists: readable diffs.
    return json.dumps(root, indent=1, separators=(',', ': ')) + '\n'


def backgrounds_json():
    lib = []
    for i, key in enumerate(cast.BACKGROUNDS):
        d = f'backgrounds/{key}/'
        n = sum(1 for f in os.listdir(os.path.join(ASSETS, 'art', d)) if f.startswith('layer'))
        e = {'id': i, 'name': key.capitalize(), 'icon': png(d + 'icon'), 'iconWidth': 160, 'preview': png(d + 'preview'),
             'pixelsPerUnit': 80,
             'layers': [png(d + f'layer{k}') for k in range(n)], 'music': f'music/{key}.ogg'}
        if key in cast.OVERLAYS:
            e['overlay'] = f'bg_overlay_{key}'
            e['overlayPicture'] = png('backgrounds/overlays/' + cast.OVERLAYS[key])
        lib.append(e)
    d = 'backgrounds/menu/'
    default = {'id': -1, 'name': 'Menu', 'icon': png(d + 'icon'), 'iconWidth': 160, 'preview': png(d + 'preview'), 'pixelsPerUnit': 80,
               'layers': [png(d + f'layer{k}') for k in range(3)], 'music': 'music/menu.ogg'}
    root = {'comment': 'Backgrounds. Ids are stored in scenes: append, never renumber. "default" is the menu screens\' background.',
            'backgrounds': lib, 'default': default}
    with open(os.path.join(CAT, 'backgrounds.json'), 'w') as f:
        f.write(dump(root))


def sequences_json():
    root = {'comment': 'The intro and outro of whole-story playback: frames at 30 per second, sorted by name, and their sound.',
            'fps': 30,
            'intro': {'frames': [png(f'sequences/intro/intro_{i:03d}') for i in range(48)], 'clip': 'sounds/sequences/intro.wav'},
            'outro': {'frames': [png(f'sequences/outro/outro_{i:03d}') for i in range(48)], 'clip': 'sounds/sequences/outro.wav'}}
    with open(os.path.join(CAT, 'sequences.json'), 'w') as f:
        f.write(dump(root))


def audiolibs_json():
    root = {'comment': 'Sound libraries: one clip is drawn at random each time.',
            'libraries': {
                'transitions': [f'sounds/ui/transition_{k}.wav' for k in range(3)],
                'buttons': [f'sounds/ui/click_{k}.wav' for k in range(3)],
                'entry': ['sounds/fx/entry.wav'], 'exit': ['sounds/fx/exit.wav'],
            }}
    with open(os.path.join(CAT, 'audiolibs.json'), 'w') as f:
        f.write(dump(root))


if __name__ == '__main__':
    entries = assets_json()
    backgrounds_json()
    sequences_json()
    audiolibs_json()
    print(f'{len(entries)} catalogue entries')
