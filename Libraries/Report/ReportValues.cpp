/*
 * Converts between the text forms used in report definitions and plain values, and supplies the
 * rounding, saturating and turning helpers that the elements calculate with. Malformed or missing
 * text does not raise an error: it ends in a default such as 0, false or the caller's index. The
 * XML helpers at the end pass text in and out of elements as UTF-8.
 */
#include "ReportValues.h"

#include "HtmlColor.h"
#include "LeadingInt.h"

#include "CodePage.h"
#include "XmlText.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
long long Saturate(long long value)
{
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}
} // namespace

int ParseReportNumber(const QString& text)
{
    long long sum = 0;
    long long current = 0;
    int sign = 1;
    for (const QChar c : text)
    {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            current = std::min<long long>(current * 10 + (u - '0'), 1LL << 40);
        else if (u == '+' || u == '-')
        {
            // A sign closes the number before it. In "1000+25-5" the plus makes the sum 1000, the
            // minus makes it 1025, and the return subtracts 5 to give 1020.
            sum = Saturate(sum + sign * current);
            current = 0;
            sign = u == '-' ? -1 : 1;
        }
    }
    return static_cast<int>(Saturate(sum + sign * current));
}

int ParseReportInteger(const QString& text)
{
    return ParseLeadingInt(text);
}

COLORREF ParseReportColor(const QString& text)
{
    return ParseHtmlColor(text);
}

QString FormatReportColor(COLORREF color, bool upperCase)
{
    // A COLORREF has red in its lowest byte, so 0x0000FF becomes "#ff0000".
    return QString::asprintf(upperCase ? "#%02X%02X%02X" : "#%02x%02x%02x", GetRValue(color),
                             GetGValue(color), GetBValue(color));
}

bool ParseReportBool(const QString& text)
{
    return text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

int ParseReportKeyword(const QString& text, const QStringList& keywords, int defaultIndex)
{
    for (int i = 0; i < keywords.size(); ++i)
        if (text.compare(keywords[i], Qt::CaseInsensitive) == 0)
            return i;
    return defaultIndex;
}

void ParseReportFourSides(const QString& text, int& top, int& left, int& bottom, int& right)
{
    int* const sides[] = {&top, &left, &bottom};
    QString rest = text;
    for (int* side : sides)
    {
        const int semicolon = rest.indexOf(QLatin1Char(';'));
        // Sides not reached keep the values the caller passed in, so these must be set beforehand.
        // "1;2;3" sets top and left and stops at "3", which has no semicolon after it.
        if (semicolon <= 0)
            return;
        *side = ParseReportInteger(rest.left(semicolon));
        rest = rest.mid(semicolon + 1);
    }
    right = ParseReportInteger(rest);
}

QString FormatReportFourSides(int top, int left, int bottom, int right)
{
    return QStringLiteral("%1;%2;%3;%4").arg(top).arg(left).arg(bottom).arg(right);
}

void RotatePoint(const QPoint& centre, QPoint& point, double angle)
{
    constexpr double kPi = 3.14159265359;
    const double dx = static_cast<double>(point.x()) - centre.x();
    const double dy = static_cast<double>(point.y()) - centre.y();
    const double d = std::floor(std::sqrt(dx * dx + dy * dy) + 0.5);
    // A point on the centre stays there, which also avoids dividing by 0.
    if (d == 0)
        return;
    const double c = dy / d;
    if (c < -1 || c > 1)
        return;
    const double phi = 90.0 - std::acos(c) * 180.0 / kPi;
    // Example: point (100,0) about (0,0) by 90 has d = 100 and phi = 0, so theta is 270 degrees
    // and the point lands on (0,-100), above the centre when y runs downwards.
    const double theta = ((360.0 - angle) + phi) * kPi / 180.0;
    point = QPoint(TruncToInt(centre.x() + std::floor(std::cos(theta) * d + 0.5)),
                   TruncToInt(centre.y() + std::floor(std::sin(theta) * d + 0.5)));
}

int TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // Clamping comes before the cast because converting a double outside the range of int is
    // undefined.
    return static_cast<int>(
        std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

int AddSat(int a, int b)
{
    return static_cast<int>(Saturate(static_cast<long long>(a) + b));
}

QString ReportAttribute(const TiXmlElement* element, const char* name)
{
    return Platform::XmlAttributeText(element, name);
}

bool HasReportAttribute(const TiXmlElement* element, const char* name)
{
    // Tells a missing attribute from an empty one, which ReportAttribute returns alike.
    return element && element->Attribute(name) != nullptr;
}

void SetReportAttribute(TiXmlElement* element, const char* name, const QString& value)
{
    element->SetAttribute(name, value.toUtf8().constData());
}

void SetReportAttribute(TiXmlElement* element, const char* name, int value)
{
    element->SetAttribute(name, QByteArray::number(value).constData());
}

QString ReportElementText(const TiXmlElement* element)
{
    // Just the first child counts: text that follows a comment or another element is not found.
    const TiXmlNode* first = element ? element->FirstChild() : nullptr;
    const TiXmlText* text = first ? first->ToText() : nullptr;
    return text ? Platform::DecodeUtf8(text->Value()) : QString();
}

void SetReportElementText(TiXmlElement* element, const QString& text)
{
    // An empty text adds no node; otherwise the element takes ownership of the new one.
    if (!text.isEmpty())
        element->LinkEndChild(new TiXmlText(text.toUtf8().constData()));
}
