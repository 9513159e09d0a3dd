"""The cast: characters with their colours, limbs and voices. Shared by the art, sound and
catalogue scripts so the three agree. Order is the catalogue order: append only."""

EMOTES = ['happy', 'sad', 'surprised', 'angry', 'love']

CHARACTERS = {
    'bear': dict(name='Bear', body='#b5723f', belly='#f2d1a8', head='#b5723f', limb='#a0612f', ears='round', shape='round',
                 nose='#5a3315', limb_kind='arm', trail='#ffa62b', pitch=160, wave='soft'),
    'cat': dict(name='Cat', body='#ffa62b', belly='#fff0d6', head='#ffa62b', limb='#f08f10', ears='triangle', shape='round',
                nose='#ff7b9c', limb_kind='arm', tail=True, trail='#ff5d73', pitch=440, wave='soft'),
    'frog': dict(name='Frog', body='#5fd35a', belly='#d8f7b0', head='#5fd35a', limb='#49b944', ears='frog', shape='round',
                 limb_kind='arm', trail='#4fc35a', pitch=220, wave='square'),
    'robot': dict(name='Robot', body='#9fb3c8', belly='#e3ecf5', head='#9fb3c8', limb='#7f95ad', ears='antenna', shape='box',
                  limb_kind='claw', trail='#3ec1d3', pitch=300, wave='square'),
    'penguin': dict(name='Penguin', body='#3b4256', belly='#ffffff', head='#3b4256', limb='#2b3143', ears='none', shape='round',
                    head_kind='penguin', nose='#ffa62b', limb_kind='flipper', feet='#ffa62b', trail='#6ec6ff', pitch=520, wave='soft'),
    'bunny': dict(name='Bunny', body='#f7f0fa', belly='#ffd9ec', head='#f7f0fa', limb='#eadcf0', ears='bumps', shape='round',
                  nose='#ff7b9c', limb_kind='arm', ear_inner='#ffb6d5', trail='#ff8fc7', pitch=600, wave='soft'),
    'dragon': dict(name='Dragon', body='#8b5cf6', belly='#ffe9a8', head='#8b5cf6', limb='#c4a5ff', ears='horns', shape='round',
                   limb_kind='wing', tail=True, trail='#8b5cf6', pitch=130, wave='saw'),
    'monster': dict(name='Monster', body='#2ec4b6', belly='#b8f2ec', head='#2ec4b6', limb='#26a69a', ears='bumps', shape='round',
                    one_eye=True, limb_kind='claw', ear_inner='#ffd23f', trail='#2ec4b6', pitch=180, wave='saw'),
}

PROPS = ['tree', 'house', 'car', 'windmill', 'rocket', 'flower', 'umbrella', 'kite', 'boat', 'balloons', 'cake',
         'chest', 'lamp', 'sun', 'clock', 'drum']

EFFECTS = ['hearts', 'explosion', 'sparkles', 'bubbles', 'music', 'smoke', 'fireflies', 'magic']
FULLSCREEN = ['rain', 'snow', 'confetti', 'leaves']

BACKGROUNDS = ['meadow', 'forest', 'beach', 'city', 'space', 'snow', 'underwater', 'castle']
OVERLAYS = {'meadow': 'butterfly', 'space': 'twinkle', 'underwater': 'fish', 'beach': 'cloud'}
