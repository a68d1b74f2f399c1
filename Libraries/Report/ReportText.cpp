/*
 * Holds a block of text with its font, colour, alignment and angle, and paints it inside a box
 * that can be turned. GetCorners converts the box to device units and turns it; Draw uses these
 * corners for the clip and the markers, UpdateRegion for the outline. The text itself is turned by
 * the painter's own transformation, so both ways of turning have to agree. Variables are expanded
 * by the document at drawing time, and m_text keeps the unexpanded form.
 */
#include "ReportText.h"

#include "ReportDocument.h"
#include "ReportValues.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>
#include <QTextOption>

#include <cmath>

namespace
{
// The position in this list is the value of m_alignment, so the order must match the numbers
// tested in Draw.
const QStringList& AlignKeywords()
{
    static const QStringList keywords = {QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
                                         QStringLiteral("CENTER")};
    return keywords;
}
} // namespace

CReportText::CReportText() : CReportPlacedElement("text") {}

BOOL CReportText::Write(TiXmlElement* element) const
{
    if (!CReportPlacedElement::Write(element))
        return FALSE;
    SetReportAttribute(element, "width", m_width);
    SetReportAttribute(element, "height", m_height);
    SetReportAttribute(element, "fontname", m_fontName);
    SetReportAttribute(element, "color", FormatReportColor(m_color));
    SetReportAttribute(element, "multiline", QString::fromLatin1(m_wordWrap ? "TRUE" : "FALSE"));
    // An alignment outside the list is written as the first keyword, LEFT, which is also what Read
    // takes for an unknown one.
    SetReportAttribute(element, "align", AlignKeywords().value(m_alignment, AlignKeywords()[0]));
    SetReportAttribute(element, "angle", TruncToInt(std::round(m_angle * 10)));
    SetReportElementText(element, m_text);
    return TRUE;
}

BOOL CReportText::Read(const TiXmlElement* element)
{
    if (!CReportPlacedElement::Read(element))
        return FALSE;
    m_width = ParseReportNumber(ReportAttribute(element, "width"));
    m_height = ParseReportNumber(ReportAttribute(element, "height"));
    m_fontName = ReportAttribute(element, "fontname");
    m_color = ParseReportColor(ReportAttribute(element, "color"));
    m_wordWrap = ParseReportBool(ReportAttribute(element, "multiline"));
    m_alignment = ParseReportKeyword(ReportAttribute(element, "align"), AlignKeywords(), 0);
    m_angle = ParseReportInteger(ReportAttribute(element, "angle")) / 10.0;
    m_text = ReportElementText(element);
    UpdateRegion(1.0);
    return TRUE;
}

QString CReportText::UnescapeText(const QString& text)
{
    static const struct
    {
        const char* escaped;
        char character;
    } kSequences[] = {
        {"\\n", '\n'}, {"\\t", '\t'}, {"\\r", '\r'}, {"\\b", '\b'}, {"\\f", '\f'},
        {"\\v", '\v'}, {"\\'", '\''}, {"\\\"", '"'}, {"\\?", '?'},  {"\\\\", '\\'},
    };
    QString result = text;
    // Each pass searches the result of the pass before, so the order of the table matters. Two
    // backslashes followed by n become one backslash and a line break, because the n sequence is
    // looked for before the pair of backslashes.
    for (const auto& sequence : kSequences)
        result.replace(QLatin1String(sequence.escaped), QString(QLatin1Char(sequence.character)));
    return result;
}

std::array<QPoint, 4> CReportText::GetCorners(double scale) const
{
    // The box is scaled first and turned afterwards, so the rounding in RotatePoint happens in
    // device units.
    const int left = ToDeviceX(m_x, scale);
    const int top = ToDeviceY(m_y, scale);
    const int right = ToDeviceX(AddSat(m_x, m_width), scale);
    const int bottom = ToDeviceY(AddSat(m_y, m_height), scale);
    const QPoint topLeft(left, top);
    std::array<QPoint, 4> corners = {topLeft, QPoint(right, top), QPoint(right, bottom),
                                     QPoint(left, bottom)};
    // Passing 360 minus the angle reverses the sense of RotatePoint: 30 degrees goes in as 330.
    // The turn is made in device units here, whereas the rectangle turns its corners in definition
    // units with the plain angle.
    if (m_angle != 0)
        for (int i = 1; i < 4; ++i)
            RotatePoint(topLeft, corners[i], 360.0 - m_angle);
    return corners;
}

void CReportText::Draw(QPainter* dc, double scale, BOOL markers, BOOL outline)
{
    CReportDocument* document = GetDocument();
    if (!dc || !EvaluateCondition() || !document || m_width < 1 || m_height < 1)
        return;
    const std::array<QPoint, 4> corners = GetCorners(scale);
    dc->save();
    QFont font;
    // If no font can be selected, the painter's current font stays in use.
    if (document->SelectFont(dc, m_fontName, font, scale))
        dc->setFont(font);
    const Qt::Alignment alignment =
        Qt::AlignTop |
        (m_alignment == 1 ? Qt::AlignRight : (m_alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft));
    QPolygon clip;
    for (const QPoint& corner : corners)
        clip << ToPainter(corner.x(), corner.y());
    QPainterPath clipPath;
    clipPath.addPolygon(clip);
    clipPath.closeSubpath();
    // The clip is set before translate and rotate, because its corners are already turned; set
    // afterwards, it would be turned twice. Intersecting keeps a clip that the caller has set.
    dc->setClipPath(clipPath, Qt::IntersectClip);
    // The box in painter coordinates, turned with the text about its top-left corner.
    const QPoint topLeft = ToPainter(ToDeviceX(m_x, scale), ToDeviceY(m_y, scale));
    const QPoint bottomRight =
        ToPainter(ToDeviceX(AddSat(m_x, m_width), scale), ToDeviceY(AddSat(m_y, m_height), scale));
    const QString text = document->ExpandText(m_text);
    dc->setPen(QColor(GetRValue(m_color), GetGValue(m_color), GetBValue(m_color)));
    dc->translate(topLeft);
    // QPainter turns clockwise for positive angles, hence the minus sign for a counter-clockwise
    // angle.
    dc->rotate(-m_angle);
    // The origin now lies at the top-left corner, so the box starts at 0,0 and just its size is
    // taken from the painter coordinates. The differences are formed as doubles because they could
    // exceed int.
    const QRect box(QPoint(0, 0), QSize(TruncToInt(static_cast<double>(bottomRight.x()) - topLeft.x()),
                                        TruncToInt(static_cast<double>(bottomRight.y()) - topLeft.y())));
    if (m_wordWrap)
    {
        // Lines break between words; a word longer than a whole line breaks where the line ends
        // and goes on in the next, instead of running out of the box. Where the lines broken
        // between words would run below the box (a short word before a long one), every line is
        // filled to its end instead, so that the whole text shows.
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        if (dc->boundingRect(QRectF(box), text, option).height() > box.height())
        {
            QTextOption filled = option;
            filled.setWrapMode(QTextOption::WrapAnywhere);
            // Filled lines are used just when they make the whole text fit. If it is too high
            // either way, the breaks between words stay and the clip cuts off the rest.
            if (dc->boundingRect(QRectF(box), text, filled).height() <= box.height())
                option = filled;
        }
        dc->drawText(QRectF(box), text, option);
    }
    else
        dc->drawText(box, static_cast<int>(alignment) | Qt::TextDontClip, text);
    dc->restore();
    if (markers)
        for (const QPoint& corner : corners)
            DrawMarker(dc, corner);
    if (outline)
        DrawOutline(dc, scale);
}

void CReportText::CopyTo(CReportElement* target) const
{
    // The target must be a CReportText; the cast does not check it.
    auto* text = static_cast<CReportText*>(target);
    text->m_text = m_text;
    text->m_wordWrap = m_wordWrap;
    text->m_alignment = m_alignment;
    text->m_angle = m_angle;
    text->m_width = m_width;
    text->m_height = m_height;
    text->m_fontName = m_fontName;
    text->m_color = m_color;
    CReportPlacedElement::CopyTo(target);
}

std::unique_ptr<CReportElement> CReportText::Clone() const
{
    auto text = std::make_unique<CReportText>();
    CopyTo(text.get());
    return text;
}

void CReportText::UpdateRegion(double scale)
{
    QPolygon polygon;
    for (const QPoint& corner : GetCorners(scale))
        polygon << ToPainter(corner.x(), corner.y());
    // The outline is the whole turned box, not the shape of the letters.
    m_outline = QPainterPath();
    m_outline.addPolygon(polygon);
    m_outline.closeSubpath();
}

void CReportText::Clamp(int left, int top, int right, int bottom)
{
    CReportPlacedElement::Clamp(left, top, right, bottom);
    ClampSize(m_x, m_y, m_width, m_height, left, top, right, bottom);
}
