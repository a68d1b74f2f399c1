// A named font of a report definition, which text elements refer to by name.
#pragma once

#include "WinTypes.h"

#include <QString>

class QFont;
class QPainter;
class TiXmlElement;

class CReportFont
{
public:
    BOOL Read(const TiXmlElement* element);
    BOOL Write(TiXmlElement* element) const;
    // Makes the font for drawing at a scale: a size in points becomes a character height from the
    // device's physical resolution, a size without "pt" is a cell height in tenths of a millimetre.
    // Returns the height in the painter's logical units (negative: a character height); 0 and no
    // font without a painter or with a size of 0.
    int CreateFont(QPainter* dc, QFont& font, double scale) const;

    QString m_name;
    QString m_typeface;
    int m_size = 0;
    bool m_inPoints = false;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    bool m_strikeOut = false;
};
