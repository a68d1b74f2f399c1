// The shape of a window drawn from a bitmap: every pixel of the bitmap that is not the transparent
// colour belongs to the window, the rest is cut away. The splash window and the login dialog are
// shaped this way (pure green cut away).
#pragma once

#include <QColor>
#include <QImage>
#include <QRegion>
#include <QSize>

// Pure green (red 0, green 255, blue 0): the colour cut away from the shaped windows' bitmaps.
constexpr QRgb kCutAwayColour = 0xFF00FF00;

// The region of the bitmap's pixels that are not the transparent colour, over the part of the
// bitmap that lies in a client area of the given size (the smaller of the two in each direction).
// An empty bitmap gives an empty region.
QRegion BitmapRegion(const QImage& bitmap, const QSize& clientSize, QRgb transparent = kCutAwayColour);
