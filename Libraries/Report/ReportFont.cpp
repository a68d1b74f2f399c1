/*
 * Keeps a named font as the definition describes it and makes a drawable font for a given painter
 * and scale. Read and Write carry the unit as a "pt" suffix on the size, and CreateFont picks its
 * height calculation by that unit.
 */
#include "ReportFont.h"

#include "FontHeight.h"
#include "ReportValues.h"

#include <QFont>
#include <QPaintDevice>
#include <QPainter>

#include <tinyxml.h>

#include <cmath>

BOOL CReportFont::Read(const TiXmlElement* element)
{
    if (!element)
        return FALSE;
    m_name = ReportAttribute(element, "fontname");
    m_typeface = ReportAttribute(element, "typeface");
    QString size = ReportAttribute(element, "fontsize");
    // "12pt" and "12PT" give 12 in points, while "12" stays a plain height.
    m_inPoints = size.size() >= 2 && size.right(2).compare(QLatin1String("pt"), Qt::CaseInsensitive) == 0;
    if (m_inPoints)
        while (!size.isEmpty() && QStringLiteral("ptPT").contains(size.back()))
            size.chop(1);
    m_size = ParseReportInteger(size);
    m_bold = ParseReportBool(ReportAttribute(element, "isbold"));
    m_italic = ParseReportBool(ReportAttribute(element, "isitalic"));
    m_underline = ParseReportBool(ReportAttribute(element, "isunderline"));
    m_strikeOut = ParseReportBool(ReportAttribute(element, "isstrikethrough"));
    return TRUE;
}

BOOL CReportFont::Write(TiXmlElement* element) const
{
    if (!element)
        return FALSE;
    const auto flag = [](bool on) { return QString::fromLatin1(on ? "TRUE" : "FALSE"); };
    SetReportAttribute(element, "fontname", m_name);
    SetReportAttribute(element, "typeface", m_typeface);
    SetReportAttribute(element, "fontsize",
                       QString::number(m_size) + (m_inPoints ? QStringLiteral("pt") : QString()));
    SetReportAttribute(element, "isbold", flag(m_bold));
    SetReportAttribute(element, "isitalic", flag(m_italic));
    SetReportAttribute(element, "isunderline", flag(m_underline));
    SetReportAttribute(element, "isstrikethrough", flag(m_strikeOut));
    return TRUE;
}

int CReportFont::CreateFont(QPainter* dc, QFont& font, double scale) const
{
    // Reset first, so a return of 0 never leaves the caller with an older font.
    font = QFont();
    if (!dc || !dc->device() || m_size == 0)
        return 0;
    // Adding a half rounds positive sizes: 25 at scale 0.5 is 12.5 and becomes 13.
    int height = TruncToInt(m_size * scale + 0.5);
    if (m_inPoints)
    {
        // Points from the device's physical resolution, not its logical pixels per inch.
        const double pixels = std::trunc(static_cast<double>(dc->device()->physicalDpiY()) * 10.0 * height);
        // Ten times the resolution over 720 equals the resolution over 72 points per inch: 12
        // points at 600 dots per inch give 72000 / 720 = 100 device pixels.
        height = DevicePixelsToLogicalHeight(dc, TruncToInt(pixels) / 720);
    }
    // A small size can round to 0 at a small scale.
    if (height == 0)
        return 0;
    font = QFont(m_typeface);
    font.setWeight(m_bold ? QFont::Bold : QFont::Normal);
    font.setItalic(m_italic);
    font.setUnderline(m_underline);
    font.setStrikeOut(m_strikeOut);
    SetFontHeight(font, height, dc->device());
    return height;
}
