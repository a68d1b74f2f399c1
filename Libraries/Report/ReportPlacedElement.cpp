/*
 * Gives page elements their position, unit conversion, display condition and designer aids.
 * Definition coordinates pass through ToDeviceX and ToDeviceY, which need the page for its
 * borders, and then through ToPainter, which flips y for the painter. EvaluateCondition splits the
 * condition into terms and EvaluateTerm checks each against the document's variables, reached
 * through the page. The stored outline belongs to one scale, so DrawOutline rebuilds it through
 * the virtual UpdateRegion before drawing.
 */
#include "ReportPlacedElement.h"

#include "ReportDocument.h"
#include "ReportPage.h"
#include "ReportValues.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>

CReportPlacedElement::CReportPlacedElement(const char* typeName)
    : CReportElement(typeName), m_highlightColor(RGB(255, 153, 69))
{
}

CReportPlacedElement::~CReportPlacedElement() = default;

BOOL CReportPlacedElement::Write(TiXmlElement* element) const
{
    if (!CReportElement::Write(element))
        return FALSE;
    SetReportAttribute(element, "x", m_x);
    SetReportAttribute(element, "y", m_y);
    return TRUE;
}

BOOL CReportPlacedElement::Read(const TiXmlElement* element)
{
    if (!CReportElement::Read(element))
        return FALSE;
    m_x = ParseReportNumber(ReportAttribute(element, "x"));
    m_y = ParseReportNumber(ReportAttribute(element, "y"));
    return TRUE;
}

void CReportPlacedElement::CopyTo(CReportElement* target) const
{
    CReportElement::CopyTo(target);
    auto* placed = static_cast<CReportPlacedElement*>(target);
    placed->SetPage(m_page);
    placed->m_x = m_x;
    placed->m_y = m_y;
    // Runs the target's own override, so derived classes must copy the fields it reads before they
    // call this method.
    placed->UpdateRegion(1.0);
}

CReportDocument* CReportPlacedElement::GetDocument() const
{
    return m_page ? m_page->GetDocument() : nullptr;
}

void CReportPlacedElement::UpdateRegion(double)
{
    // With no outline by default, DrawOutline draws nothing for classes that don't override this.
    m_outline = QPainterPath();
}

void CReportPlacedElement::Offset(int dx, int dy)
{
    m_x = AddSat(m_x, dx);
    m_y = AddSat(m_y, dy);
}

void CReportPlacedElement::Clamp(int left, int top, int right, int bottom)
{
    m_x = ClampValue(m_x, left, right);
    m_y = ClampValue(m_y, top, bottom);
}

void CReportPlacedElement::ClampSize(int x, int y, int& width, int& height, int left, int top, int right,
                                     int bottom)
{
    // A size of 0 or less first takes the full extent of the rectangle and is then cut at its far
    // edge: x = 500, width 0, left 0 and right 2000 give 2000, then 1500. Callers clamp x and y
    // first; a position beyond the edge would give a negative size.
    if (width <= 0)
        width = right - left;
    if (height <= 0)
        height = bottom - top;
    if (static_cast<long long>(x) + width > right)
        width = right - x;
    if (static_cast<long long>(y) + height > bottom)
        height = bottom - y;
}

int CReportPlacedElement::ToDeviceX(int x, double scale) const
{
    // Without a page the value is returned unscaled.
    if (!m_page)
        return x;
    // x = 10 with a left border of 50 at scale 0.5 gives 30.5, cut to 30. Adding as double avoids
    // integer overflow.
    return TruncToInt((static_cast<double>(x) + m_page->GetLeftBorder()) * scale + 0.5);
}

int CReportPlacedElement::ToDeviceY(int y, double scale) const
{
    if (!m_page)
        return y;
    return TruncToInt((-static_cast<double>(y) - m_page->GetTopBorder()) * scale + 0.5);
}

BOOL CReportPlacedElement::EvaluateCondition() const
{
    if (m_displayCondition.isEmpty())
        return TRUE;
    const QLatin1String kAnd(" AND ");
    const QLatin1String kOr(" OR ");
    // Starting with true and AND makes the first term's own outcome the first result.
    bool result = true;
    bool joinAnd = true;
    QString rest = m_displayCondition;
    bool done = false;
    while (!done)
    {
        const int andAt = rest.indexOf(kAnd);
        const int orAt = rest.indexOf(kOr);
        QString term;
        bool nextAnd = true;
        if (andAt < 0 && orAt < 0)
        {
            term = rest;
            done = true;
        }
        else if (orAt < 0 || (andAt >= 0 && andAt < orAt))
        {
            term = rest.left(andAt);
            rest = rest.mid(andAt + kAnd.size());
        }
        else
        {
            term = rest.left(orAt);
            rest = rest.mid(orAt + kOr.size());
            nextAnd = false;
        }
        // Terms whose outcome is already decided are not evaluated.
        if (joinAnd)
            result = result && EvaluateTerm(term);
        else
            result = result || EvaluateTerm(term);
        // The joiner after a term applies to the next one, so it is stored only once this term has
        // been combined.
        joinAnd = nextAnd;
    }
    return result ? TRUE : FALSE;
}

BOOL CReportPlacedElement::EvaluateTerm(const QString& term) const
{
    const CReportDocument* document = GetDocument();
    // An empty term or an element without a document counts as true, so the element is drawn.
    if (term.isEmpty() || !document)
        return TRUE;
    // The first operator of this list found in the term wins, not the leftmost one. ">=" must
    // stand before ">" and "<=" before "<", or the "=" would end up in the value. The switch below
    // uses these positions as its case numbers.
    static const char* const kOperators[] = {"!=", "==", ">=", ">", "<=", "<"};
    int op = -1;
    int at = -1;
    for (int i = 0; i < 6 && op < 0; ++i)
    {
        const int found = term.indexOf(QLatin1String(kOperators[i]));
        // An operator needs a name before it, so one at position 0 doesn't count.
        if (found > 0)
        {
            op = i;
            at = found;
        }
    }
    if (op < 0)
    {
        int bangs = 0;
        // Several "!" negate just once: "!!name" means the same as "!name".
        while (bangs < term.size() && term[bangs] == QLatin1Char('!'))
            ++bangs;
        const bool set = !document->GetVariable(term.mid(bangs)).isEmpty();
        return (bangs > 0 ? !set : set) ? TRUE : FALSE;
    }
    // Nothing is trimmed here: blanks around the operator stay part of the name and the value.
    const QString value = document->GetVariable(term.left(at));
    const QString compare = term.mid(at + static_cast<int>(qstrlen(kOperators[op])));
    if (compare.isEmpty())
        return value.isEmpty() ? FALSE : TRUE;
    int order = 0;
    // As numbers 10 is greater than 9, while as text "10" sorts before "9". An empty variable
    // passes as a number and compares as 0. The C locale keeps the point as decimal sign whatever
    // the user's settings.
    if (IsNumber(value) && IsNumber(compare))
    {
        const double a = QLocale::c().toDouble(value);
        const double b = QLocale::c().toDouble(compare);
        order = a < b ? -1 : (a > b ? 1 : 0);
    }
    else
        order = value.compare(compare, Qt::CaseSensitive);
    switch (op)
    {
    case 0:
        return order != 0;
    case 1:
        return order == 0;
    case 2:
        return order >= 0;
    case 3:
        return order > 0;
    case 4:
        return order <= 0;
    default:
        return order < 0;
    }
}

// Exponents and blanks are refused, so "1e5" is compared as text.
BOOL CReportPlacedElement::IsNumber(const QString& text)
{
    bool point = false;
    for (int i = 0; i < text.size(); ++i)
    {
        const QChar c = text[i];
        if (c.unicode() >= '0' && c.unicode() <= '9')
            continue;
        if (c == QLatin1Char('.') && !point)
        {
            point = true;
            continue;
        }
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && i == 0)
            continue;
        return FALSE;
    }
    return TRUE;
}

void CReportPlacedElement::DrawMarker(QPainter* dc, const QPoint& devicePoint) const
{
    const QColor color(200, 30, 30);
    const QPoint p = ToPainter(devicePoint.x(), devicePoint.y());
    dc->save();
    // Pen width 0 is Qt's cosmetic pen, one pixel wide at any painter scale.
    dc->setPen(QPen(color, 0));
    dc->setBrush(Qt::NoBrush);
    dc->drawPoint(p);
    dc->drawRect(QRect(p - QPoint(50, 50), p + QPoint(50, 50)));
    dc->restore();
}

void CReportPlacedElement::DrawBoxMarkers(QPainter* dc, int left, int top, int right, int bottom) const
{
    DrawMarker(dc, QPoint(left, top));
    DrawMarker(dc, QPoint(right, top));
    DrawMarker(dc, QPoint(right, bottom));
    DrawMarker(dc, QPoint(left, bottom));
}

void CReportPlacedElement::SetOutlineBox(int x, int y, int width, int height, double scale)
{
    m_outline = QPainterPath();
    // Both corners are converted separately, so the edges round just as the drawn coordinates do;
    // normalized() puts the corners in order when a size is negative.
    m_outline.addRect(
        QRectF(ToPainter(ToDeviceX(x, scale), ToDeviceY(y, scale)),
               ToPainter(ToDeviceX(AddSat(x, width), scale), ToDeviceY(AddSat(y, height), scale)))
            .normalized());
}

void CReportPlacedElement::DrawOutline(QPainter* dc, double scale)
{
    // Read and CopyTo build the outline for scale 1, which may not be the scale drawn now.
    UpdateRegion(scale);
    if (m_outline.isEmpty())
        return;
    dc->save();
    dc->setPen(QPen(
        QColor(GetRValue(m_highlightColor), GetGValue(m_highlightColor), GetBValue(m_highlightColor)), 5));
    dc->setBrush(Qt::NoBrush);
    dc->drawPath(m_outline.simplified());
    dc->restore();
}

QPainterPath CReportPlacedElement::SegmentBand(const QPoint& from, const QPoint& to, int width)
{
    // At least 5 units on each side: pen width 30 gives 15, pen width 4 gives 5 instead of 2.
    const int half = std::max(width / 2, 5);
    const double dx = static_cast<double>(to.x()) - from.x();
    const double dy = static_cast<double>(to.y()) - from.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Perpendicular offset of half the band's width (a point for a segment of no length).
    const QPoint normal = length > 0 ? QPoint(TruncToInt(-dy / length * half), TruncToInt(dx / length * half))
                                     : QPoint(half, 0);
    const QPoint a = ToPainter(from.x(), from.y());
    const QPoint b = ToPainter(to.x(), to.y());
    // The normal was computed with y upwards, while a and b are already in painter coordinates, so
    // its y is flipped too.
    const QPoint n(normal.x(), -normal.y());
    QPainterPath band;
    // The corners run around the band; in another order its sides would cross.
    band.addPolygon(QPolygon({a + n, b + n, b - n, a - n}));
    band.closeSubpath();
    return band;
}
