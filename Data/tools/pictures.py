"""Device pictures, drawn here: 24-bit Windows bitmaps of 123 x 222 pixels.

The pictures are stored the way the catalogue stores them: the bitmap file behind a short object
header, so that a reader finds it by its leading "BM".
"""

import math
import struct

WIDTH, HEIGHT = 123, 222


class Canvas:
    def __init__(self, width=WIDTH, height=HEIGHT, background=(255, 255, 255)):
        self.w, self.h = width, height
        self.px = [[background for _ in range(width)] for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.h, y1)):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w, x1)):
                row[x] = colour

    def frame(self, x0, y0, x1, y1, colour, width=1):
        self.rect(x0, y0, x1, y0 + width, colour)
        self.rect(x0, y1 - width, x1, y1, colour)
        self.rect(x0, y0, x0 + width, y1, colour)
        self.rect(x1 - width, y0, x1, y1, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, colour)

    def ring(self, cx, cy, r, colour, width=2):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if (r - width) ** 2 <= d <= r * r:
                    self.set(x, y, colour)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.set(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def trapezoid(self, y0, y1, top_half, bottom_half, cx, colour):
        """A vertical cone: half width top_half at y0 and bottom_half at y1."""
        for y in range(y0, y1):
            half = bottom_half + (top_half - bottom_half) * (y1 - y) / max(1, y1 - y0)
            self.rect(round(cx - half), y, round(cx + half) + 1, y + 1, colour)

    def bitmap(self):
        """The canvas as a bottom-up 24-bit BMP file."""
        stride = (self.w * 3 + 3) & ~3
        pixels = bytearray()
        for y in range(self.h - 1, -1, -1):
            for r, g, b in self.px[y]:
                pixels += bytes((b, g, r))
            pixels += b'\0' * (stride - self.w * 3)
        header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(pixels), 0, 0, 14 + 40)
        info = struct.pack('<IiiHHIIiiII', 40, self.w, self.h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
        return header + info + bytes(pixels)


def wrap_object(bitmap, name=b'Bitmap Image'):
    """The bitmap behind a small object header (name, then the bitmap's size)."""
    return b'OBJ\0' + struct.pack('<H', len(name)) + name + struct.pack('<I', len(bitmap)) + bitmap


STEEL = (150, 155, 165)
DARK = (60, 64, 72)
GLASS = (205, 230, 245)
BLUE = (40, 90, 170)
RED = (200, 40, 40)
GREEN = (40, 140, 70)
WHITE = (255, 255, 255)
BRASS = (200, 165, 80)
PVDF = (235, 235, 225)


def glass_meter(fitting, float_kind, valve=False):
    """A glass-tube meter: head and foot piece, conical glass tube with scale, a float."""
    c = Canvas()
    cx = 61
    c.rect(cx - 30, 8, cx + 31, 30, fitting)
    c.frame(cx - 30, 8, cx + 31, 30, DARK)
    c.rect(cx - 30, 192, cx + 31, 214, fitting)
    c.frame(cx - 30, 192, cx + 31, 214, DARK)
    c.trapezoid(30, 192, 17, 10, cx, GLASS)
    c.line(cx - 17, 30, cx - 10, 192, DARK)
    c.line(cx + 17, 30, cx + 10, 192, DARK)
    for i, y in enumerate(range(40, 186, 8)):
        length = 8 if i % 5 == 0 else 4
        c.rect(cx + 2, y, cx + 2 + length, y + 1, BLUE)
    if float_kind == 'ball':
        c.disc(cx, 128, 7, RED)
    else:
        c.rect(cx - 9, 118, cx + 10, 124, RED)
        c.trapezoid(124, 140, 9, 3, cx, RED)
    if valve:
        c.rect(cx + 31, 197, cx + 46, 209, fitting)
        c.disc(cx + 51, 203, 5, DARK)
    # connections
    c.rect(cx - 42, 14, cx - 30, 24, STEEL)
    c.rect(cx + 31, 14, cx + 43, 24, STEEL)
    c.rect(cx - 42, 198, cx - 30, 208, STEEL)
    return c


def metal_meter(horizontal=False, display='pointer'):
    """A metal-tube meter with its indicator housing."""
    c = Canvas()
    cx = 61
    if horizontal:
        c.rect(4, 150, 119, 176, STEEL)
        c.frame(4, 150, 119, 176, DARK)
        c.rect(0, 144, 10, 182, DARK)
        c.rect(113, 144, 123, 182, DARK)
        c.rect(cx - 8, 120, cx + 9, 150, STEEL)
        top = 30
    else:
        c.rect(cx - 12, 10, cx + 13, 212, STEEL)
        c.frame(cx - 12, 10, cx + 13, 212, DARK)
        c.rect(cx - 24, 4, cx + 25, 14, DARK)
        c.rect(cx - 24, 208, cx + 25, 218, DARK)
        top = 60
    c.rect(cx - 40, top, cx + 41, top + 90, (225, 225, 230))
    c.frame(cx - 40, top, cx + 41, top + 90, DARK, 2)
    if display == 'pointer':
        c.ring(cx, top + 45, 32, DARK, 2)
        for k in range(11):
            a = math.radians(210 - k * 24)
            c.line(round(cx + 26 * math.cos(a)), round(top + 45 - 26 * math.sin(a)),
                   round(cx + 30 * math.cos(a)), round(top + 45 - 30 * math.sin(a)), DARK)
        c.line(cx, top + 45, cx + 18, top + 25, RED)
        c.disc(cx, top + 45, 3, DARK)
    else:
        c.rect(cx - 30, top + 18, cx + 31, top + 50, (190, 215, 190))
        c.frame(cx - 30, top + 18, cx + 31, top + 50, DARK)
        for k in range(4):
            c.rect(cx - 24 + k * 14, top + 26, cx - 14 + k * 14, top + 42, DARK)
        c.rect(cx - 30, top + 60, cx + 31, top + 64, GREEN)
    return c


def special_device():
    c = Canvas(background=(245, 245, 245))
    c.frame(6, 6, 117, 216, DARK, 2)
    cx = 61
    c.ring(cx, 80, 30, BLUE, 8)
    c.rect(0, 80, cx - 4, 120, (245, 245, 245))
    c.rect(cx - 4, 106, cx + 5, 140, BLUE)
    c.disc(cx, 160, 7, BLUE)
    return c


def type_pictures():
    """Picture per device type id."""
    return {
        1: glass_meter(STEEL, 'ball'),
        2: glass_meter(BRASS, 'rotating'),
        3: glass_meter(STEEL, 'ball', valve=True),
        4: metal_meter(display='pointer'),
        5: metal_meter(horizontal=True, display='pointer'),
        6: metal_meter(display='digital'),
        253: special_device(),
    }
