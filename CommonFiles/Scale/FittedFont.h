// Fonts whose ascent matches a wanted character height, for texts of a scale. Sizes are in the units
// of the paint device; the scale's measuring device has one unit per hundredth of a millimetre.
#pragma once

#include <QString>

class QFont;
class QPaintDevice;

// Makes into font the face's font of normal weight whose ascent (the font's typographic ascent)
// comes closest to |size| device units: font heights are tried in steps of 3 from size on until the
// ascent passes |size|. The chosen height is kept per size and face for as long as the same device
// is passed. Returns the chosen height (the font's pixel size is its magnitude), or 0 when device,
// font or size is missing or no font can be made (fonts need the application's GUI). The
// escapement (tenths of a degree) is the caller's rotation: a font carries none here.
int CreateFittedFont(const QPaintDevice* device, QFont* font, int size, int escapement, const QString& faceName);

// The device on which the scale measures its labels: one unit per hundredth of a millimetre.
const QPaintDevice* ScaleMeasuringDevice();

// Width of a text in the device's units with the font (0 without the application's GUI).
double MeasureTextWidth(const QPaintDevice* device, const QFont& font, const QString& text);
