#!/usr/bin/env python3
"""Writes the tutorial's animator controllers into assets/anim: the step panel with its hand,
the helper heading, and the world-space tooltip with its hand. Run from anywhere:
python3 tools/content/make_tutorial_anim.py. The output is committed.

The hand shows each step by moving, so a child who cannot read still follows it: it pulls a
character up out of the bar, taps the character, drags it, swipes along the bar and taps
the Next button."""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..', 'assets', 'anim'))

STEPS = ['intTutAddChar', 'intTutSelectEmote', 'intTutDragChar', 'intTutMoreItems', 'intTutRecord']
# Steps whose gesture the tooltip's hand shows beside the character.
TOOLTIP_STEPS = {'intTutSelectEmote', 'intTutDragChar'}
HEADINGS = ['backgrounds', 'addCharacters', 'record']

INTRO = 0.9   # the panel pops in and the hand appears; a step can end only after it
LOOP = 2.4    # one pass of the hand's gesture
OUT = 0.35
HEADING_Y = -560  # the banner's rest, from the top: in the room the editor leaves free


def curve(prop, keys, path=None, step=False):
    c = {'property': prop, 'keys': [[t, v, 'step'] if step else [t, v] for t, v in keys]}
    if path:
        c['path'] = path
    return c


def trig(*names):
    return [{'name': n, 'type': 'trigger'} for n in names]


def write(name, ctrl):
    ctrl = dict({'name': name}, **ctrl)
    with open(os.path.join(ROOT, name + '.json'), 'w') as f:
        json.dump(ctrl, f, indent=1)
        f.write('\n')


# ---------------------------------------------------------------- step panel and hand
# Hand positions are the fingertip's, in canvas units from each hand's anchor (see the
# builder): the add and swipe hands from the bottom left (the bar's start), the record hand
# from the bottom right, where Next is.
def hand_path(step):
    # The bar's hands are mirrored with the bar's order in right-to-left languages.
    return f'Hands/Mirrored/Hand_{step}' if step in ('intTutAddChar', 'intTutMoreItems') else f'Hands/Hand_{step}'


def gesture(step):
    hand = x = y = hand_path(step)
    if step == 'intTutAddChar':
        # Press on the bar's first button (the characters come first), pull it up onto the
        # stage, let go.
        return [curve('RectTransform.anchoredPosition.x', [(0, 320), (0.5, 320), (1.5, 700), (2.4, 700)], x),
                curve('RectTransform.anchoredPosition.y', [(0, 110), (0.5, 110), (1.5, 560), (2.4, 560)], y),
                curve('localScale.x', [(0, 1), (0.3, 0.85), (1.6, 0.85), (1.8, 1), (2.4, 1)], hand),
                curve('localScale.y', [(0, 1), (0.3, 0.85), (1.6, 0.85), (1.8, 1), (2.4, 1)], hand),
                curve('Image.color.a', [(0, 0), (0.2, 1), (1.9, 1), (2.3, 0), (2.4, 0)], hand)]
    if step == 'intTutMoreItems':
        # Swipe along the bar, right to left.
        return [curve('RectTransform.anchoredPosition.x', [(0, 900), (0.4, 900), (1.6, 350), (2.4, 350)], x),
                curve('RectTransform.anchoredPosition.y', [(0, 100)], y),
                curve('localScale.x', [(0, 1), (0.3, 0.85), (1.6, 0.85), (1.8, 1)], hand),
                curve('localScale.y', [(0, 1), (0.3, 0.85), (1.6, 0.85), (1.8, 1)], hand),
                curve('Image.color.a', [(0, 0), (0.2, 1), (1.8, 1), (2.2, 0), (2.4, 0)], hand)]
    if step == 'intTutRecord':
        # Two taps on Next.
        return [curve('RectTransform.anchoredPosition.x', [(0, -110)], x),
                curve('RectTransform.anchoredPosition.y', [(0, 130), (0.3, 95), (0.6, 130), (0.9, 95), (1.2, 130),
                                                           (2.4, 130)], y),
                curve('localScale.x', [(0, 1), (0.3, 0.85), (0.6, 1), (0.9, 0.85), (1.2, 1)], hand),
                curve('localScale.y', [(0, 1), (0.3, 0.85), (0.6, 1), (0.9, 0.85), (1.2, 1)], hand),
                curve('Image.color.a', [(0, 1)], hand)]
    return []


def panel_visibility(shown):
    """Active curves: only the shown step's card and hand are on."""
    out = []
    for s in STEPS:
        on = 1 if s == shown else 0
        out.append(curve('active', [(0, on)], f'Card_{s}', step=True))
        out.append(curve('active', [(0, on if s not in TOOLTIP_STEPS else 0)], hand_path(s), step=True))
    return out


def tutorial_panel():
    clips = {'Off': {'length': 0.01, 'curves': [curve('CanvasGroup.alpha', [(0, 0)])] + panel_visibility(None)}}
    states = [{'name': 'Tut_IdleOff', 'clip': 'Off',
               'transitions': [{'to': s, 'conditions': [{'parameter': 'Start'}, {'parameter': s}]} for s in STEPS]}]
    for s in STEPS:
        card = f'Card_{s}'
        clips[s] = {'length': INTRO, 'curves': panel_visibility(s) + [
            curve('CanvasGroup.alpha', [(0, 0), (0.25, 1)]),
            curve('localScale.x', [(0, 0.6), (0.35, 1.08), (0.55, 1)], card),
            curve('localScale.y', [(0, 0.6), (0.35, 1.08), (0.55, 1)], card)] + [
            c for c in gesture(s) if c['property'].startswith('RectTransform')] + (
            [curve('Image.color.a', [(0, 0), (INTRO, 0)], hand_path(s))] if s != 'intTutRecord' and
            s not in TOOLTIP_STEPS else [])}
        clips[s + '_Idle'] = {'length': LOOP, 'loop': True,
                              'curves': [curve('CanvasGroup.alpha', [(0, 1)]),
                                         # the card breathes so the eye finds it
                                         curve('localScale.x', [(0, 1), (1.2, 1.03), (2.4, 1)], card),
                                         curve('localScale.y', [(0, 1), (1.2, 1.03), (2.4, 1)], card)] + gesture(s)}
        clips[s + 'End'] = {'length': OUT, 'curves': [curve('CanvasGroup.alpha', [(0, 1), (OUT, 0)]),
                                                      curve('localScale.x', [(0, 1), (OUT, 0.7)], card),
                                                      curve('localScale.y', [(0, 1), (OUT, 0.7)], card)]}
        idle_hooks = [{'type': 'SetIntroAnimationFinished'}]
        if s in TOOLTIP_STEPS:
            idle_hooks += [{'type': 'ShowWorldSpaceToolTip'}, {'type': 'HideWorldSpaceToolTop'}]
        states += [
            {'name': s, 'clip': s, 'transitions': [{'to': s + '_Idle', 'exitTime': 1}]},
            {'name': s + '_Idle', 'clip': s + '_Idle', 'behaviours': idle_hooks,
             'transitions': [{'to': s + 'End', 'conditions': [{'parameter': s + 'End'}]}]},
            {'name': s + 'End', 'clip': s + 'End', 'transitions': [{'to': 'Tut_IdleOff', 'exitTime': 1}]},
        ]
    write('tutorial_panel', {
        'parameters': trig('Start', *STEPS, *[s + 'End' for s in STEPS], 'forceClose'),
        'clips': clips, 'default': 'Tut_IdleOff', 'states': states,
        'anyState': [{'to': 'Tut_IdleOff', 'conditions': [{'parameter': 'forceClose'}],
                      'canTransitionToSelf': False}]})


# ---------------------------------------------------------------- helper headings
def tutorial_helper():
    """The heading's banner: drops in from the top bar and stays."""
    write('tutorial_helper', {
        'parameters': trig(*HEADINGS),
        'clips': {
            'Hidden': {'length': 0.01, 'curves': [curve('CanvasGroup.alpha', [(0, 0)])]},
            'Show': {'length': 0.45, 'curves': [
                curve('CanvasGroup.alpha', [(0, 0), (0.2, 1)]),
                curve('RectTransform.anchoredPosition.y', [(0, HEADING_Y + 110), (0.3, HEADING_Y - 20),
                                                           (0.45, HEADING_Y)])]},
            'Shown': {'length': 0.01, 'curves': [curve('CanvasGroup.alpha', [(0, 1)]),
                                                 curve('RectTransform.anchoredPosition.y', [(0, HEADING_Y)])]}},
        'default': 'Hidden',
        'states': [{'name': 'Hidden', 'clip': 'Hidden'},
                   {'name': 'Show', 'clip': 'Show', 'transitions': [{'to': 'Shown', 'exitTime': 1}]},
                   {'name': 'Shown', 'clip': 'Shown'}],
        'anyState': [{'to': 'Show', 'conditions': [{'parameter': h}]} for h in HEADINGS]})


def tutorial_heading():
    """The heading's words: one text per heading, the others off; a small bounce."""
    def only(h):
        return [curve('active', [(0, 1 if x == h else 0)], x, step=True) for x in HEADINGS]
    clips = {'None': {'length': 0.01, 'curves': only(None)}}
    states = [{'name': 'None', 'clip': 'None'}]
    for h in HEADINGS:
        # The record heading goes to the top, clear of the record question in the middle.
        y = 440 if h == 'record' else 0
        clips[h] = {'length': 0.5, 'curves': only(h) + [curve('localScale.x', [(0, 0.8), (0.3, 1.06), (0.5, 1)]),
                                                        curve('localScale.y', [(0, 0.8), (0.3, 1.06), (0.5, 1)]),
                                                        curve('RectTransform.anchoredPosition.y', [(0, y)])]}
        states.append({'name': h, 'clip': h})
    write('tutorial_heading', {
        'parameters': trig(*HEADINGS), 'clips': clips, 'default': 'None', 'states': states,
        'anyState': [{'to': h, 'conditions': [{'parameter': h}]} for h in HEADINGS]})


# ---------------------------------------------------------------- world-space tooltip
def tutorial_tooltip():
    grow = [(0, 0.6), (0.25, 1.1), (0.4, 1)]
    write('tutorial_tooltip', {
        'parameters': trig('In', 'Out', 'ForceClose'),
        'clips': {
            'Hidden': {'length': 0.01, 'curves': [curve('CanvasGroup.alpha', [(0, 0)])]},
            'In': {'length': 0.4, 'curves': [curve('CanvasGroup.alpha', [(0, 0), (0.2, 1)]),
                                             curve('localScale.x', [(t, v * 0.01) for t, v in grow]),
                                             curve('localScale.y', [(t, v * 0.01) for t, v in grow])]},
            'Shown': {'length': 0.01, 'curves': [curve('CanvasGroup.alpha', [(0, 1)]),
                                                 curve('localScale.x', [(0, 0.01)]), curve('localScale.y', [(0, 0.01)])]},
            'Out': {'length': 0.3, 'curves': [curve('CanvasGroup.alpha', [(0, 1), (0.3, 0)])]},
            'ForceClosed': {'length': 0.01, 'curves': [curve('CanvasGroup.alpha', [(0, 0)])]}},
        'default': 'Hidden',
        'states': [
            # A hide asked while hidden is used up here (a close by the any-state close), so
            # neither can cut the next show.
            {'name': 'Hidden', 'clip': 'Hidden',
             'transitions': [{'to': 'Hidden', 'conditions': [{'parameter': 'Out'}]}]},
            {'name': 'In', 'clip': 'In', 'behaviours': [{'type': 'WorldSpaceToolTipAnimationsStart'}],
             'transitions': [{'to': 'Out', 'conditions': [{'parameter': 'Out'}]}, {'to': 'Shown', 'exitTime': 1}]},
            {'name': 'Shown', 'clip': 'Shown', 'transitions': [{'to': 'Out', 'conditions': [{'parameter': 'Out'}]}]},
            {'name': 'Out', 'clip': 'Out', 'behaviours': [{'type': 'WorldSpaceToolTipAnimationsEnd'}],
             'transitions': [{'to': 'Hidden', 'exitTime': 1}]},
            {'name': 'ForceClosed', 'clip': 'ForceClosed', 'behaviours': [{'type': 'WorldSpaceToolTipAnimationsEnd'}],
             'transitions': [{'to': 'Hidden', 'exitTime': 1}]}],
        'anyState': [{'to': 'ForceClosed', 'conditions': [{'parameter': 'ForceClose'}], 'canTransitionToSelf': False},
                     {'to': 'In', 'conditions': [{'parameter': 'In'}], 'canTransitionToSelf': False}]})


def tutorial_tooltip_hand():
    """The tooltip's hand points sideways at the character: pokes it, or pulls it along."""
    write('tutorial_tooltip_hand', {
        'parameters': trig('Idle', 'Emote', 'Drag'),
        'clips': {
            'Idle': {'length': 0.01, 'curves': [curve('RectTransform.anchoredPosition.x', [(0, 0)]),
                                                curve('RectTransform.anchoredPosition.y', [(0, 0)])]},
            'Emote': {'length': 1.2, 'loop': True, 'curves': [
                curve('RectTransform.anchoredPosition.x', [(0, 0), (0.3, -40), (0.6, 0), (1.2, 0)]),
                curve('RectTransform.anchoredPosition.y', [(0, 0)]),
                curve('localScale.x', [(0, 1), (0.3, 0.85), (0.6, 1)]),
                curve('localScale.y', [(0, 1), (0.3, 0.85), (0.6, 1)])]},
            'Drag': {'length': 2.0, 'loop': True, 'curves': [
                curve('RectTransform.anchoredPosition.x', [(0, 0), (0.3, -40), (1.1, 120), (1.3, 120), (1.6, 0),
                                                           (2.0, 0)]),
                curve('RectTransform.anchoredPosition.y', [(0, 0), (1.1, 30), (1.6, 0)]),
                curve('localScale.x', [(0, 1), (0.3, 0.85), (1.3, 0.85), (1.5, 1)]),
                curve('localScale.y', [(0, 1), (0.3, 0.85), (1.3, 0.85), (1.5, 1)])]}},
        'default': 'Idle',
        'states': [{'name': 'Idle', 'clip': 'Idle'}, {'name': 'Emote', 'clip': 'Emote'},
                   {'name': 'Drag', 'clip': 'Drag'}],
        'anyState': [{'to': n, 'conditions': [{'parameter': n}], 'canTransitionToSelf': False}
                     for n in ('Idle', 'Emote', 'Drag')]})


def main():
    tutorial_panel()
    tutorial_helper()
    tutorial_heading()
    tutorial_tooltip()
    tutorial_tooltip_hand()


if __name__ == '__main__':
    main()
