"""Start-up pictures of the programs, drawn here: 24-bit Windows bitmaps.

The splash window of a program takes the shape of its picture: pixels of pure green (0, 255, 0)
are cut away, so the rounded corners are pure green and no other pixel is. The program writes its
version and two status lines onto the picture; the free places for them are part of the layout
below (text positions are the bottom left corners of the lines, 13 pixels high).

    splash.py <program> <output file>
"""

import sys

from pictures import BLUE, DARK, RED, WHITE, Canvas

CUT = (0, 255, 0)  # cut away by the window shape
PAPER = (244, 247, 252)
BAND = (28, 62, 128)
GLASS = (205, 230, 245)
RULE = (120, 150, 205)
GREY = (110, 116, 128)

# 5 x 7 capitals for the lettering, one text row per pixel row ('#' set).
GLYPHS = {
    'A': ['.###.', '#...#', '#...#', '#####', '#...#', '#...#', '#...#'],
    'E': ['#####', '#....', '#....', '####.', '#....', '#....', '#####'],
    'I': ['.###.', '..#..', '..#..', '..#..', '..#..', '..#..', '.###.'],
    'L': ['#....', '#....', '#....', '#....', '#....', '#....', '#####'],
    'M': ['#...#', '##.##', '#.#.#', '#.#.#', '#...#', '#...#', '#...#'],
    'N': ['#...#', '##..#', '#.#.#', '#..##', '#...#', '#...#', '#...#'],
    'O': ['.###.', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'R': ['####.', '#...#', '#...#', '####.', '#.#..', '#..#.', '#...#'],
    'S': ['.####', '#....', '#....', '.###.', '....#', '....#', '####.'],
    'T': ['#####', '..#..', '..#..', '..#..', '..#..', '..#..', '..#..'],
    'V': ['#...#', '#...#', '#...#', '#...#', '#...#', '.#.#.', '..#..'],
    ' ': ['.....'] * 7,
}


def lettering(c, x, y, text, colour, scale=1):
    """Writes text in the 5 x 7 capitals; (x, y) is the top left corner. Returns the end x."""
    for ch in text:
        for row, bits in enumerate(GLYPHS[ch]):
            for col, bit in enumerate(bits):
                if bit == '#':
                    c.rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour)
        x += 6 * scale
    return x


def round_corners(c, radius):
    """Paints the outside of the rounded corners in the cut-away colour."""
    for y in range(radius):
        for x in range(radius):
            dx, dy = radius - x - 0.5, radius - y - 0.5
            if dx * dx + dy * dy > radius * radius:
                for px, py in ((x, y), (c.w - 1 - x, y), (x, c.h - 1 - y), (c.w - 1 - x, c.h - 1 - y)):
                    c.set(px, py, CUT)


def mini_meter(c, cx, top, bottom):
    """A small glass-tube meter: head and foot piece, conical tube with scale, a float."""
    c.rect(cx - 13, top, cx + 14, top + 8, WHITE)
    c.rect(cx - 13, bottom - 8, cx + 14, bottom, WHITE)
    c.trapezoid(top + 8, bottom - 8, 8, 5, cx, GLASS)
    for i, y in enumerate(range(top + 13, bottom - 12, 5)):
        c.rect(cx + 1, y, cx + 1 + (5 if i % 4 == 0 else 3), y + 1, BLUE)
    fy = (top + bottom) // 2 + 6
    c.rect(cx - 5, fy - 3, cx + 6, fy, RED)
    c.trapezoid(fy, fy + 7, 5, 2, cx, RED)


def mirentol():
    """Calibration program: version at (160, 56), status lines at (80, 95) and (80, 108)."""
    c = Canvas(400, 130, PAPER)
    for y in range(c.h):  # a light vertical shade
        shade = 252 - y * 14 // c.h
        c.rect(0, y, c.w, y + 1, (shade - 8, shade - 5, shade))
    c.rect(0, 0, 62, c.h, BAND)
    mini_meter(c, 31, 14, 116)
    lettering(c, 80, 12, 'MIRENTOL', BAND, scale=4)
    lettering(c, 112, 47, 'VERSION', GREY)
    c.rect(80, 66, 386, 67, RULE)
    lettering(c, 348, 116, 'TERVAN', GREY)
    c.frame(0, 0, c.w, c.h, DARK)
    round_corners(c, 14)
    return c


PROGRAMS = {'Mirentol': mirentol}


def main(argv):
    if len(argv) != 3 or argv[1] not in PROGRAMS:
        sys.exit('usage: splash.py {%s} <output file>' % ','.join(sorted(PROGRAMS)))
    with open(argv[2], 'wb') as f:
        f.write(PROGRAMS[argv[1]]().bitmap())


if __name__ == '__main__':
    main(sys.argv)
