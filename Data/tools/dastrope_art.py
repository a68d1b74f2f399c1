"""Pictures of the selection program, drawn here: 24-bit Windows bitmaps.

    dastrope_art.py <output folder>

writes the start-up pictures (splash_138.bmp, the partner edition's splash_221.bmp), the logos below
the pages (logo_146.bmp, the partner's logo_220.bmp) and the icons of the main dialog, its tool bar
and its about box (icon_<number>.bmp, 32 x 35 pixels on magenta, which the program makes
transparent). The splash windows take the shape of their pictures: pure green is cut away.
"""

import os
import sys

from pictures import BLUE, DARK, RED, WHITE, Canvas
import splash
from splash import BAND, CUT, GLASS, GREY, PAPER, RULE, lettering, mini_meter, round_corners

splash.GLYPHS.update({
    'D': ['####.', '#...#', '#...#', '#...#', '#...#', '#...#', '####.'],
    'P': ['####.', '#...#', '#...#', '####.', '#....', '#....', '#....'],
    'H': ['#...#', '#...#', '#...#', '#####', '#...#', '#...#', '#...#'],
    '?': ['.###.', '#...#', '....#', '...#.', '..#..', '.....', '..#..'],
    'K': ['#...#', '#..#.', '#.#..', '##...', '#.#..', '#..#.', '#...#'],
})

MAGENTA = (255, 0, 255)
GREEN = (40, 140, 60)
ORANGE = (230, 140, 30)
PARTNER = (120, 40, 40)


def splash_picture(partner):
    """Version line at (84, 108) and status line at (2, 119), as the program writes them."""
    c = Canvas(400, 130, PAPER)
    for y in range(c.h):
        shade = 252 - y * 14 // c.h
        c.rect(0, y, c.w, y + 1, (shade - 8, shade - 5, shade))
    band = PARTNER if partner else BAND
    c.rect(0, 0, 62, 96, band)
    mini_meter(c, 31, 10, 90)
    lettering(c, 80, 12, 'DASTROPE', band, scale=4)
    lettering(c, 80, 50, 'SELEKTION', GREY)
    c.rect(80, 66, 386, 67, RULE)
    lettering(c, 80 if partner else 348, 80, 'OSTRA HADREL' if partner else 'TERVAN', GREY)
    c.frame(0, 0, c.w, c.h, DARK)
    round_corners(c, 14)
    return c


def logo_picture(partner):
    c = Canvas(120, 30, (240, 240, 240))
    lettering(c, 4, 8, 'HADREL' if partner else 'TERVAN', PARTNER if partner else BAND, scale=2)
    return c


def icon(draw):
    c = Canvas(32, 35, MAGENTA)
    draw(c)
    return c


def draw_meter(c):
    c.rect(9, 2, 23, 6, DARK)
    c.rect(9, 29, 23, 33, DARK)
    c.trapezoid(6, 29, 6, 3, 16, GLASS)
    c.rect(13, 16, 20, 19, RED)


def draw_drop(c):
    for y in range(4, 30):
        half = max(1, min(11, (y - 4) // 2)) if y < 20 else max(1, 11 - (y - 20))
        c.rect(16 - half, y, 16 + half, y + 1, BLUE)
    c.disc(12, 20, 2, WHITE)


def draw_results(c):
    c.rect(4, 4, 28, 31, WHITE)
    c.frame(4, 4, 28, 31, DARK)
    for i, y in enumerate(range(8, 28, 5)):
        c.rect(7, y, 25, y + 2, GREEN if i == 0 else GREY)


def draw_print(c):
    c.rect(9, 3, 23, 14, WHITE)
    c.frame(9, 3, 23, 14, DARK)
    c.rect(4, 14, 28, 26, GREY)
    c.rect(9, 22, 23, 32, WHITE)
    c.frame(9, 22, 23, 32, DARK)


def draw_help(c):
    c.disc(16, 17, 13, BLUE)
    lettering(c, 11, 9, '?', WHITE, scale=2)


def draw_settings(c):
    c.disc(16, 17, 12, GREY)
    c.disc(16, 17, 5, MAGENTA)
    for dx, dy in ((0, -13), (0, 13), (-13, 0), (13, 0)):
        c.rect(16 + dx - 3, 17 + dy - 3, 16 + dx + 3, 17 + dy + 3, GREY)


def draw_mail(c):
    c.rect(3, 8, 29, 27, WHITE)
    c.frame(3, 8, 29, 27, DARK)
    c.line(3, 8, 16, 19, DARK)
    c.line(29, 8, 16, 19, DARK)


def draw_handover(c):
    draw_meter(c)
    for y in range(12, 23):
        c.rect(24, y, 24 + (5 - abs(y - 17)), y + 1, ORANGE)


def draw_tutorial(c):
    c.rect(4, 6, 28, 28, WHITE)
    c.frame(4, 6, 28, 28, DARK)
    for y in range(10, 25):
        c.rect(12, y, 12 + (7 - abs(y - 17)), y + 1, GREEN)


def draw_load(c):
    c.rect(3, 10, 29, 30, ORANGE)
    c.rect(3, 7, 14, 10, ORANGE)
    c.frame(3, 10, 29, 30, DARK)


def draw_save(c):
    c.rect(4, 4, 28, 31, BLUE)
    c.rect(9, 4, 23, 13, WHITE)
    c.rect(8, 20, 24, 31, GREY)


def draw_program(c):
    draw_meter(c)
    c.rect(2, 17, 9, 18, GREEN)
    c.rect(23, 17, 30, 18, GREEN)


def draw_software_house(c):
    c.rect(3, 6, 29, 24, DARK)
    c.rect(5, 8, 27, 22, GLASS)
    c.rect(10, 26, 22, 30, GREY)


ICONS = {128: draw_program, 149: draw_meter, 150: draw_drop, 151: draw_results, 152: draw_print,
         153: draw_help, 154: draw_settings, 156: draw_software_house, 216: draw_mail, 218: draw_handover,
         219: draw_tutorial, 225: draw_load, 226: draw_save}


def main(argv):
    if len(argv) != 2:
        sys.exit('usage: dastrope_art.py <output folder>')
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)
    files = {'splash_138.bmp': splash_picture(False), 'splash_221.bmp': splash_picture(True),
             'logo_146.bmp': logo_picture(False), 'logo_220.bmp': logo_picture(True)}
    for number, draw in ICONS.items():
        files['icon_%d.bmp' % number] = icon(draw)
    for name, canvas in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(canvas.bitmap())


if __name__ == '__main__':
    main(sys.argv)
