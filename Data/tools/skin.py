"""The bitmap of the "XpBlue" skin: a 119 x 147 pixel, 24-bit Windows bitmap.

Left: the caption buttons in four columns of 21 pixels (normal active, normal inactive, hover,
pressed), one row of 21 pixels each for close, minimise, maximise, restore, roll-up, pin and pinned.
Right of them: the border pieces (corners, edge tiles), active and inactive, at the places the skin
definition names. Magenta marks the pixels cut out of the window's shape.
"""

import sys

from pictures import Canvas

MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)
ACTIVE = ((0, 88, 238), (0, 62, 210))        # caption gradient top, bottom
INACTIVE = ((156, 180, 236), (122, 150, 223))
EDGE = {True: (0, 62, 210), False: (122, 150, 223)}
DARK_EDGE = {True: (0, 25, 140), False: (98, 120, 190)}


def gradient(c, x0, y0, x1, y1, top, bottom):
    for y in range(y0, y1):
        t = (y - y0) / max(1, y1 - y0 - 1)
        colour = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        c.rect(x0, y, x1, y + 1, colour)


def caption_piece(c, x, y, w, active, round_left=False, round_right=False):
    top, bottom = ACTIVE if active else INACTIVE
    gradient(c, x, y, x + w, y + 29, top, bottom)
    c.rect(x, y, x + w, y + 1, DARK_EDGE[active])
    radius = 6
    for dy in range(radius):
        for dx in range(radius):
            if (radius - dx - 0.5) ** 2 + (radius - dy - 0.5) ** 2 > radius ** 2:
                if round_left:
                    c.set(x + dx, y + dy, MAGENTA)
                if round_right:
                    c.set(x + w - 1 - dx, y + dy, MAGENTA)


def glyph(c, x, y, kind, colour):
    """A button's symbol inside the 21 x 21 cell at x, y."""
    if kind == 'close':
        for i in range(6, 15):
            c.rect(x + i, y + i, x + i + 2, y + i + 1, colour)
            c.rect(x + 20 - i - 1, y + i, x + 20 - i + 1, y + i + 1, colour)
    elif kind == 'min':
        c.rect(x + 6, y + 13, x + 12, y + 16, colour)
    elif kind == 'max':
        c.frame(x + 5, y + 5, x + 16, y + 16, colour)
        c.rect(x + 5, y + 5, x + 16, y + 8, colour)
    elif kind == 'restore':
        c.frame(x + 8, y + 4, x + 17, y + 12, colour)
        c.rect(x + 8, y + 4, x + 17, y + 6, colour)
        c.frame(x + 4, y + 9, x + 13, y + 17, colour)
        c.rect(x + 4, y + 9, x + 13, y + 11, colour)
    elif kind == 'rollup':
        for i in range(5):
            c.rect(x + 10 - i, y + 7 + i, x + 11 + i, y + 8 + i, colour)
        c.rect(x + 5, y + 14, x + 16, y + 16, colour)
    elif kind in ('pin', 'pinned'):
        if kind == 'pin':
            c.rect(x + 5, y + 9, x + 12, y + 12, colour)
            c.rect(x + 12, y + 6, x + 14, y + 15, colour)
            c.rect(x + 14, y + 9, x + 17, y + 12, colour)
        else:
            c.rect(x + 9, y + 4, x + 12, y + 11, colour)
            c.rect(x + 6, y + 11, x + 15, y + 13, colour)
            c.rect(x + 10, y + 13, x + 11, y + 17, colour)


def button(c, x, y, kind, state):
    red = kind == 'close'
    if state == 'inactive':
        face, edge, symbol = (178, 196, 240), (220, 228, 248), (230, 236, 250)
    else:
        face = (224, 78, 44) if red else (34, 112, 243)
        if state == 'hover':
            face = tuple(min(255, v + 40) for v in face)
        elif state == 'pressed':
            face = tuple(max(0, v - 50) for v in face)
        edge, symbol = WHITE, WHITE
    top, bottom = ACTIVE if state != 'inactive' else INACTIVE
    gradient(c, x, y, x + 21, y + 21, top, bottom)
    c.rect(x + 1, y + 1, x + 20, y + 20, face)
    c.frame(x + 1, y + 1, x + 20, y + 20, edge)
    glyph(c, x, y, kind, symbol)


def xpblue():
    c = Canvas(119, 147, background=(236, 233, 216))
    for row, kind in enumerate(('close', 'min', 'max', 'restore', 'rollup', 'pin', 'pinned')):
        for col, state in enumerate(('active', 'inactive', 'hover', 'pressed')):
            button(c, col * 21, row * 21, kind, state)
    for active, y in ((True, 0), (False, 29)):
        caption_piece(c, 84, y, 28, active, round_left=True)
        c.rect(84, y + 1, 85, y + 29, DARK_EDGE[active])
    for active, y in ((True, 58), (False, 87)):
        caption_piece(c, 84, y, 35, active, round_right=True)
        c.rect(118, y + 1, 119, y + 29, DARK_EDGE[active])
    for active, x in ((True, 98), (False, 109)):
        caption_piece(c, x, 117, 10, active)
    for active, (x, y) in ((True, (85, 117)), (False, (90, 117))):       # LEFT
        c.rect(x, y, x + 4, y + 10, EDGE[active])
        c.rect(x, y, x + 1, y + 10, DARK_EDGE[active])
    for active, (x, y) in ((True, (113, 0)), (False, (113, 17))):        # RIGHT
        c.rect(x, y, x + 4, y + 10, EDGE[active])
        c.rect(x + 3, y, x + 4, y + 10, DARK_EDGE[active])
    for active, (x, y) in ((True, (85, 128)), (False, (90, 128))):       # BOTTOMLEFT
        c.rect(x, y, x + 4, y + 5, EDGE[active])
        c.rect(x, y, x + 1, y + 5, DARK_EDGE[active])
        c.rect(x, y + 4, x + 4, y + 5, DARK_EDGE[active])
    for active, (x, y) in ((True, (113, 11)), (False, (113, 28))):       # BOTTOMRIGHT
        c.rect(x, y, x + 4, y + 5, EDGE[active])
        c.rect(x + 3, y, x + 4, y + 5, DARK_EDGE[active])
        c.rect(x, y + 4, x + 4, y + 5, DARK_EDGE[active])
    for active, (x, y) in ((True, (85, 134)), (False, (85, 139))):       # BOTTOM
        c.rect(x, y, x + 10, y + 4, EDGE[active])
        c.rect(x, y + 3, x + 10, y + 4, DARK_EDGE[active])
    return c


def main(argv):
    if len(argv) != 2:
        sys.exit('usage: skin.py <output file>')
    with open(argv[1], 'wb') as f:
        f.write(xpblue().bitmap())


if __name__ == '__main__':
    main(sys.argv)
