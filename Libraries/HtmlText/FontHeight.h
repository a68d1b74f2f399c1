// Font heights as the text drawing of this system gives them: in the painter's logical units, a
// negative height being the character height (the size of the font) and a positive one the cell
// height (ascent plus descent).
#pragma once

class QFont;
class QPainter;
class QPaintDevice;

// Device pixels as a height in the painter's logical units, negative (a character height).
int DevicePixelsToLogicalHeight(const QPainter* dc, int pixels);

// Sets the font's pixel size (in logical units) from a height as above; 0 leaves the size alone.
void SetFontHeight(QFont& font, int height, const QPaintDevice* device);
