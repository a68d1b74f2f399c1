"""Icons of the transmitter plug-ins' page buttons, drawn here: 24-bit Windows bitmaps of 32 x 16
pixels, one per page role, on the button face's light grey.

    page_icons.py <role> <output file>

Roles: device, factory, linearization, log, limits, outputs, process, test.
"""

import sys

from pictures import Canvas

FACE = (240, 240, 240)
INK = (40, 48, 64)
GLASS = (205, 230, 245)
FLOAT = (200, 64, 56)
BLUE = (52, 112, 196)
GREEN = (64, 160, 96)
AMBER = (236, 160, 40)
PAPER = (250, 250, 246)
GREY = (150, 156, 166)


def meter(c, x):
    """A small variable-area meter: tapered tube, flanges and float."""
    c.trapezoid(2, 14, 4, 2, x, GLASS)
    c.rect(x - 5, 1, x + 6, 3, INK)
    c.rect(x - 3, 13, x + 4, 15, INK)
    c.rect(x - 2, 6, x + 3, 8, FLOAT)


def transmitter(c, x):
    """The transmitter housing on the meter, with its display."""
    c.rect(x, 3, x + 12, 13, GREY)
    c.frame(x, 3, x + 12, 13, INK)
    c.rect(x + 2, 5, x + 10, 9, (210, 236, 210))
    c.line(x + 3, 11, x + 9, 11, INK)


def device(c):
    meter(c, 9)
    transmitter(c, 17)


def factory(c):
    # A spanner over the housing.
    transmitter(c, 4)
    for i in range(10):
        c.rect(16 + i, 12 - i, 19 + i, 14 - i, INK)
    c.disc(27, 3, 3, INK)
    c.disc(28, 2, 1, FACE)


def linearization(c):
    # Measured points and the straight line through them.
    c.frame(2, 1, 30, 15, INK)
    c.line(4, 13, 28, 3, BLUE)
    for x, y in ((6, 11), (12, 9), (18, 7), (24, 4)):
        c.disc(x, y, 1, FLOAT)


def log(c):
    # A sheet with lines.
    c.rect(8, 1, 24, 15, PAPER)
    c.frame(8, 1, 24, 15, INK)
    for y in (4, 7, 10, 13):
        c.line(10, y, 22, y, GREY)


def limits(c):
    # A value between two limit marks.
    c.line(2, 8, 29, 8, INK)
    c.rect(6, 3, 8, 14, FLOAT)
    c.rect(23, 3, 25, 14, FLOAT)
    c.disc(15, 8, 3, GREEN)


def outputs(c):
    # The current loop: an arrow out of the housing.
    transmitter(c, 2)
    c.rect(15, 7, 26, 9, BLUE)
    for i in range(4):
        c.rect(26 + i, 4 + i, 27 + i, 12 - i, BLUE)


def process(c):
    # Temperature and pressure: a thermometer and a gauge.
    c.rect(6, 2, 9, 11, PAPER)
    c.frame(6, 2, 9, 11, INK)
    c.rect(7, 6, 8, 11, FLOAT)
    c.disc(7, 12, 2, FLOAT)
    c.disc(21, 8, 6, PAPER)
    c.ring(21, 8, 6, INK, 1)
    c.line(21, 8, 24, 4, FLOAT)


def test(c):
    # A tick in a circle.
    c.disc(16, 8, 7, GREEN)
    c.line(12, 8, 15, 11, PAPER)
    c.line(15, 11, 20, 4, PAPER)
    c.line(12, 9, 15, 12, PAPER)
    c.line(15, 12, 20, 5, PAPER)


ROLES = {'device': device, 'factory': factory, 'linearization': linearization, 'log': log,
         'limits': limits, 'outputs': outputs, 'process': process, 'test': test}


def main():
    role, out = sys.argv[1], sys.argv[2]
    canvas = Canvas(32, 16, FACE)
    ROLES[role](canvas)
    with open(out, 'wb') as f:
        f.write(canvas.bitmap())


if __name__ == '__main__':
    main()
