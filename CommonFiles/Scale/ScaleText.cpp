/*
 * Stores a text object's attributes as XML, reads them back for one language, and supplies the box
 * used for hit testing. Reading picks the language's own attribute where there is one, while
 * writing puts out the current text under the plain name. Changes of position or size made through
 * UpdateHitRegion's callers reach the hit shape by invalidation, and BuildHitShape then derives
 * the box from the current members.
 */
#include "ScaleText.h"

#include "ScaleXmlValues.h"

#include <tinyxml.h>

namespace
{
// Indexed by the Align values, so the order must match that enum.
const char* const kAlignWords[] = {"LEFT", "RIGHT", "TOP", "BOTTOM", "CENTER"};
}

CScaleText::CScaleText(int x, int y, int width, int height, int textsize, const QString& fontname,
                       const QString& text, const QString& variable, const QString& friendlyname, COLORREF color)
    : CScaleObject("TEXT"), m_text(text), m_variable(variable), m_friendlyName(friendlyname), m_width(width),
      m_height(height), m_textSize(textsize), m_fontName(fontname), m_color(color)
{
    // Members of the base class, which the initializer list cannot set.
    m_x = x;
    m_y = y;
    UpdateHitRegion();
}

CScaleText::~CScaleText() = default;

const char* CScaleText::AlignText(int align)
{
    return align >= kLeft && align <= kCenter ? kAlignWords[align] : kAlignWords[kLeft];
}

int CScaleText::ParseAlign(const QString& text)
{
    // Compares with each word in turn; an absent or unknown word falls through to kLeft.
    for (int align = kLeft; align <= kCenter; ++align)
        if (text == QLatin1String(kAlignWords[align]))
            return align;
    return kLeft;
}

BOOL CScaleText::WriteXml(TiXmlElement& element) const
{
    CScaleObject::WriteXml(element);
    element.SetAttribute("text", m_text.toUtf8().constData());
    element.SetAttribute("variable", m_variable.toUtf8().constData());
    element.SetAttribute("friendlyname", m_friendlyName.toUtf8().constData());
    element.SetAttribute("width", m_width);
    element.SetAttribute("height", m_height);
    element.SetAttribute("textsize", m_textSize);
    element.SetAttribute("fontname", m_fontName.toUtf8().constData());
    element.SetAttribute("align", AlignText(m_align));
    element.SetAttribute("orientation", m_orientation);
    element.SetAttribute("color", ScaleXml::ColorText(m_color).constData());
    return TRUE;
}

BOOL CScaleText::ReadXml(const TiXmlElement* element, const QString& language)
{
    // When the base class refuses the element, the members of this class keep their old values.
    if (!CScaleObject::ReadXml(element))
        return FALSE;
    // For the language "de" this is "text_de". Presence decides, not content: an empty "text_de"
    // still wins over a filled "text".
    const QByteArray textName = "text_" + language.toUtf8();
    m_text = ScaleXml::Text(element, ScaleXml::Has(element, textName.constData()) ? textName.constData() : "text");
    m_variable = ScaleXml::Text(element, "variable");
    // Files written by this program carry the plain attribute only; a language form always wins.
    const QByteArray friendlyName = "friendlyname_" + language.toUtf8();
    m_friendlyName = ScaleXml::Text(element, ScaleXml::Has(element, friendlyName.constData()) ? friendlyName.constData()
                                                                                              : "friendlyname");
    if (m_friendlyName.isEmpty())
        m_friendlyName = QStringLiteral("?");
    m_width = ScaleXml::Int(element, "width");
    m_height = ScaleXml::Int(element, "height");
    m_textSize = ScaleXml::Int(element, "textsize");
    m_fontName = ScaleXml::Text(element, "fontname");
    m_align = ParseAlign(ScaleXml::Text(element, "align"));
    m_orientation = ScaleXml::Int(element, "orientation");
    m_color = ParseColor(element->Attribute("color"));
    UpdateHitRegion();
    return TRUE;
}

void CScaleText::UpdateHitRegion()
{
    InvalidateHitShape();
}

QList<QPolygon> CScaleText::BuildHitShape() const
{
    using ScaleXml::Add;
    // Add keeps the corners in the int range. With (10, 20), width 30 and height 5 they are (10,
    // 20), (40, 20), (40, 25) and (10, 25). The orientation has no part in this;
    // CScaleSymbol::Place adapts width and height itself for quarter turns.
    const int left = GetX();
    const int bottom = GetY();
    QPolygon box(4);
    box.setPoint(0, left, bottom);
    box.setPoint(1, Add(left, m_width), bottom);
    box.setPoint(2, Add(left, m_width), Add(bottom, m_height));
    box.setPoint(3, left, Add(bottom, m_height));
    return {box};
}
