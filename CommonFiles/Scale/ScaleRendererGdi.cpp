/*
 * Draws a scale onto a painter that the caller owns. SetDC comes first: it installs the drawing
 * transform, and without an active painter the render methods return FALSE. RenderScale moves the
 * zero point by the scale's offset, walks the layers and sets m_selected for each object, which
 * the line, circle and text methods read to draw markers. Output runs the same path in print mode
 * with a temporary shift. PrintScale wraps the whole sequence, from starting the painter to ending
 * the page, around a renderer of its own.
 */
#include "ScaleRendererGdi.h"

#include "FittedFont.h"
#include "ProgramSettings.h"
#include "Scale.h"
#include "ScaleCircle.h"
#include "ScaleLine.h"
#include "ScaleText.h"
#include "ScaleXmlValues.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygon>
#include <QPrinter>

#include <cmath>
#include <memory>

namespace
{
constexpr int kGdiMaxPenWidth = 32767;

QColor GdiRendererColor(COLORREF color)
{
    // A COLORREF keeps red in its lowest byte, while a QRgb keeps blue there. Taking the channels
    // apart stops red and blue from changing places.
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}
} // namespace

CScaleRendererGdi::CScaleRendererGdi() = default;

CScaleRendererGdi::~CScaleRendererGdi() = default;

// An inch has 2540 hundredths of a millimetre, so 254 dpi gives 10 per device unit. A missing
// device or a resolution of 0 gives 1.0, which keeps later divisions by this value valid.
QPointF CScaleRendererGdi::HimetricPerDeviceUnit(const QPaintDevice* device)
{
    if (!device)
        return QPointF(1.0, 1.0);
    const int dpiX = device->logicalDpiX();
    const int dpiY = device->logicalDpiY();
    return QPointF(dpiX > 0 ? 2540.0 / dpiX : 1.0, dpiY > 0 ? 2540.0 / dpiY : 1.0);
}

int CScaleRendererGdi::GetDeviceCaps(const QPainter* dc, DeviceCap cap)
{
    const QPaintDevice* device = dc ? dc->device() : nullptr;
    if (!device)
        return 0;
    if (const auto* printer = dynamic_cast<const QPrinter*>(device))
    {
        // A printer draws into the printable area of the paper unless it prints the full page.
        const QRect paint =
            printer->fullPage() ? QRect() : printer->pageLayout().paintRectPixels(printer->resolution());
        // For a full-page printer the rectangle is a default QRect, whose left and top are 0, so
        // both offsets come out as 0.
        switch (cap)
        {
        case HORZSIZE:
            return printer->widthMM();
        case VERTSIZE:
            return printer->heightMM();
        case PHYSICALOFFSETX:
            return paint.left();
        case PHYSICALOFFSETY:
            return paint.top();
        }
        return 0;
    }
    // Screens and images: the whole device, in millimetres rounded up so that a fill covers it.
    const QPointF perUnit = HimetricPerDeviceUnit(device);
    switch (cap)
    {
    case HORZSIZE:
        // For example, 1000 pixels at 96 dpi are about 264.58 mm and are reported as 265.
        return static_cast<int>(std::ceil(device->width() * perUnit.x() / 100.0));
    case VERTSIZE:
        return static_cast<int>(std::ceil(device->height() * perUnit.y() / 100.0));
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
        return 0;
    }
    return 0;
}

void CScaleRendererGdi::SetDC(QPainter* dc, BOOL printing)
{
    // The old painter is restored before m_dc is replaced, because the saved transform belongs to
    // it. A painter that is no longer active is left alone.
    if (m_dc && m_previousTransform && m_dc->isActive())
        m_dc->setWorldTransform(*m_previousTransform);
    m_previousTransform.reset();
    // An inactive painter is treated like none, so the renderer is then detached.
    m_dc = dc && dc->isActive() ? dc : nullptr;
    m_printing = printing;
    if (!m_dc)
        return;
    m_previousTransform = m_dc->worldTransform();
    // At 254 dpi this is 10 on both axes, so the drawing point (1000, 1000) becomes (100, -100)
    // before the painter's earlier transform is applied.
    const QPointF perUnit = HimetricPerDeviceUnit(m_dc->device());
    // Hundredths of a millimetre, y upwards, on top of the painter's own transform.
    m_dc->setWorldTransform(QTransform(1.0 / perUnit.x(), 0.0, 0.0, -1.0 / perUnit.y(), 0.0, 0.0), true);
    m_dc->setBackgroundMode(Qt::TransparentMode);
    MeasureFactors();
}

// Inverts the painter's complete transform to learn how much of the drawing one device unit
// covers. ApplyPen, DeviceToHimetric and Output use the result.
void CScaleRendererGdi::MeasureFactors()
{
    if (!m_dc)
        return;
    bool invertible = false;
    const QTransform toLogical = m_dc->combinedTransform().inverted(&invertible);
    // A transform that cannot be inverted, such as one scaled to 0, falls back to the plain
    // resolution of the device.
    if (!invertible)
    {
        const QPointF perUnit = HimetricPerDeviceUnit(m_dc->device());
        m_himetricPerDeviceX = perUnit.x();
        m_himetricPerDeviceY = perUnit.y();
        return;
    }
    // Subtracting the mapped origin removes any translation, and the magnitudes below drop the
    // sign of the y axis. At 254 dpi the difference is (10000, -10000), which gives 10 for both
    // factors.
    const QPointF unit = (toLogical.map(QPointF(1000.0, 1000.0)) - toLogical.map(QPointF(0.0, 0.0))) / 1000.0;
    m_himetricPerDeviceX = std::fabs(unit.x());
    m_himetricPerDeviceY = std::fabs(unit.y());
}

QPoint CScaleRendererGdi::DeviceToHimetric(const QPoint& point)
{
    // Measured on each call because the painter's transform may have changed since SetDC.
    MeasureFactors();
    return QPoint(ScaleXml::Trunc(point.x() * m_himetricPerDeviceX), ScaleXml::Trunc(point.y() * m_himetricPerDeviceY));
}

void CScaleRendererGdi::FillBackground(COLORREF color)
{
    if (!m_dc)
        return;
    const double width = GetDeviceCaps(m_dc, HORZSIZE) * 100.0;
    const double height = GetDeviceCaps(m_dc, VERTSIZE) * 100.0;
    // The page lies below y = 0, so the rectangle starts at minus the height. A 200 mm high device
    // is filled from -20000 to 0.
    m_dc->fillRect(QRectF(0.0, -height, width, height), GdiRendererColor(color));
}

void CScaleRendererGdi::DrawMarker(int x, int y)
{
    if (m_printing || !m_dc)
        return;
    QPen pen(GdiRendererColor(kMarkerColor));
    // Width 0 is a cosmetic pen, one pixel wide at any zoom.
    pen.setWidth(0);
    m_dc->setPen(pen);
    m_dc->setBrush(Qt::NoBrush);
    using ScaleXml::Add;
    m_dc->drawPoint(x, y);
    // The first corner is repeated as the fifth point because a polyline does not close itself.
    const QPoint square[] = {{Add(x, -kMarkerHalfSide), Add(y, -kMarkerHalfSide)},
                             {Add(x, kMarkerHalfSide), Add(y, -kMarkerHalfSide)},
                             {Add(x, kMarkerHalfSide), Add(y, kMarkerHalfSide)},
                             {Add(x, -kMarkerHalfSide), Add(y, kMarkerHalfSide)},
                             {Add(x, -kMarkerHalfSide), Add(y, -kMarkerHalfSide)}};
    m_dc->drawPolyline(square, 5);
}

// Nothing to open or close here: the painter comes in through SetDC, and its owner begins and ends
// it.
BOOL CScaleRendererGdi::Begin()
{
    return TRUE;
}

BOOL CScaleRendererGdi::End()
{
    return TRUE;
}

bool CScaleRendererGdi::ShowsLayer(const CScaleLayer& layer) const
{
    // The two flags are independent: a hidden layer that is printable still prints, and a visible
    // layer that is not printable shows on screen only.
    return (layer.IsVisible() || m_printing) && (layer.IsPrintable() || !m_printing);
}

BOOL CScaleRendererGdi::RenderScale(const CScale* scale)
{
    if (!m_dc || !scale)
        return FALSE;
    const double zoom = GetZoom();
    // Written as a negated range so that a NaN zoom, for which both comparisons are false, is
    // refused as well.
    if (!(zoom >= kMinZoom && zoom <= kMaxZoom))
        return FALSE;
    // The size has to be set before the objects are drawn, because TransformY subtracts the scale
    // height.
    SetScaleSize(scale->GetWidth(), scale->GetHeight());
    if (!m_printing)
        FillBackground(kScreenBackground);
    // Kept so that the zero point can be put back at the end; otherwise each repaint would add the
    // scale's offset once more.
    const QPoint zero = GetZeroPoint();
    SetZeroPoint(ScaleXml::Add(zero.x(), scale->GetOffsetX()), ScaleXml::Add(zero.y(), scale->GetOffsetY()));
    const uint16_t selectedLayer = scale->GetSelectedLayerId();
    const uint16_t selectedObject = scale->GetSelectedObjectId();
    for (int i = 0; i < scale->GetLayerCount(); ++i)
    {
        const CScaleLayer* layer = scale->GetLayer(i);
        if (!layer || !ShowsLayer(*layer))
            continue;
        const bool layerSelected = layer->GetId() == selectedLayer;
        for (const auto& object : layer->GetObjects())
        {
            // Both ids must match, so an object with the same id in another layer gets no markers.
            m_selected = layerSelected && object->GetId() == selectedObject;
            RenderObject(object.get());
        }
    }
    // Cleared so that a later direct call of a render method draws no markers.
    m_selected = FALSE;
    SetZeroPoint(zero.x(), zero.y());
    return TRUE;
}

int CScaleRendererGdi::TransformY(int y) const
{
    // The height is subtracted after the zoom and is not scaled itself. If the base class gives
    // 2000 and the scale is 5000 high, the result is -3000.
    return ScaleXml::Add(CScaleRenderer::TransformY(y), -static_cast<long long>(HeightCorrection(GetScaleHeight())));
}

// Sets the pen for lines and arcs from the zoomed width. With a factor of 10 per device unit, a
// width of 14 is 1.4 pixels and becomes the cosmetic pen, while 15 is 1.5 pixels and keeps its
// real width.
void CScaleRendererGdi::ApplyPen(int penWidth, COLORREF color)
{
    const int width = std::max(1, ScaleLength(penWidth));
    QPen pen(GdiRendererColor(color));
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // A pen is at least one pixel wide on any device, and a pen that rounds to one pixel draws as
    // the one-pixel pen (the fast path for the many thin marks of a preview); the painter takes
    // widths below 2^15.
    if (width / m_himetricPerDeviceX < 1.5)
        pen.setWidth(0);
    else
        pen.setWidthF(std::min(width, kGdiMaxPenWidth));
    m_dc->setPen(pen);
    m_dc->setBrush(Qt::NoBrush);
}

BOOL CScaleRendererGdi::RenderLine(const CScaleLine* line)
{
    if (!m_dc || !line)
        return FALSE;
    ApplyPen(line->GetPenWidth(), line->GetColor());
    const QPoint from(TransformX(line->GetX()), TransformY(line->GetY()));
    const QPoint to(TransformX(line->GetX2()), TransformY(line->GetY2()));
    m_dc->drawLine(from, to);
    if (m_selected)
    {
        DrawMarker(from.x(), from.y());
        DrawMarker(to.x(), to.y());
    }
    return TRUE;
}

BOOL CScaleRendererGdi::RenderCircle(const CScaleCircle* circle)
{
    if (!m_dc || !circle)
        return FALSE;
    ApplyPen(circle->GetPenWidth(), circle->GetColor());
    const QList<QPoint>& points = circle->GetPoints();
    QPolygon polyline;
    polyline.reserve(points.size());
    for (const QPoint& point : points)
        polyline.append(QPoint(TransformX(point.x()), TransformY(point.y())));
    // A single point draws no line but can still be marked. The markers sit on the first and last
    // point, the two ends of the arc.
    if (polyline.size() > 1)
        m_dc->drawPolyline(polyline);
    if (m_selected && !polyline.isEmpty())
    {
        DrawMarker(polyline.first().x(), polyline.first().y());
        DrawMarker(polyline.last().x(), polyline.last().y());
    }
    return TRUE;
}

// Works in three steps: find the reference point on the box for the alignment and orientation,
// widen the clip rectangle for the font's overhang, then draw the text through a transform of its
// own. Turning happens in that transform, so one drawing routine serves every angle.
BOOL CScaleRendererGdi::RenderText(const CScaleText* text)
{
    if (!m_dc || !text)
        return FALSE;
    using ScaleXml::Add;
    // The box with y upwards: top above bottom.
    const int left = TransformX(text->GetX());
    const int top = TransformY(Add(text->GetY(), text->GetHeight()));
    const int right = TransformX(Add(text->GetX(), text->GetWidth()));
    const int bottom = TransformY(text->GetY());

    const int size = std::max(kMinTextHeight, ScaleLength(text->GetTextSize()));
    const int orientation = text->GetOrientation();
    // Tenths of a degree, clockwise as the device shows it: the text turns counter-clockwise by its
    // orientation.
    const int escapement = Add(3600, -10LL * orientation);
    QFont font;
    if (CreateFittedFont(ScaleMeasuringDevice(), &font, -size, escapement, text->GetFontName()) == 0)
    {
        // When no fitted font can be made, the named font is used with its size in pixels. One
        // font pixel is one drawing unit here, since the painter's transform does the scaling.
        font = QFont(text->GetFontName());
        font.setPixelSize(size);
    }
    const QFontMetricsF metrics(font);
    const int ascent = qRound(metrics.ascent());
    const int descent = qRound(metrics.descent());
    // The part of the ascent that goes beyond the character size. It may be negative, and then it
    // narrows the clip rectangle.
    const int leading = ascent - size;

    // Reference point and clip rectangle by alignment and orientation.
    enum
    {
        // An orientation other than 90, 180 or 270 gets the placement of an unturned text,
        // although the glyphs still turn by the escapement.
        kOther,
        k90,
        k180,
        k270
    } const turn = orientation == 90 ? k90 : orientation == 180 ? k180 : orientation == 270 ? k270 : kOther;
    // Summed as long long because two large coordinates could overflow an int.
    const int middleX = static_cast<int>((static_cast<long long>(left) + right) / 2);
    const int middleY = static_cast<int>((static_cast<long long>(top) + bottom) / 2);
    int x = left;
    int y = bottom;
    double along = 0.0; // where the reference point lies on the text's line: 0 start, 0.5 middle, 1 end
    // The baseline lies on the box edge that is the text's lower side after turning. At 90 degrees
    // this is the right edge, with the text running upwards: a left-aligned text starts at the
    // bottom right and a right-aligned one ends at the top right.
    switch (text->GetAlign())
    {
    case CScaleText::kRight:
        along = 1.0;
        x = turn == k90 || turn == kOther ? right : left;
        y = turn == k90 || turn == k180 ? top : bottom;
        break;
    case CScaleText::kCenter:
        along = 0.5;
        x = turn == k90 ? right : turn == k270 ? left : middleX;
        y = turn == k180 ? top : turn == kOther ? bottom : middleY;
        break;
    default:
        x = turn == k90 || turn == k180 ? right : left;
        y = turn == k180 || turn == k270 ? top : bottom;
        break;
    }
    long long clipLeft = left;
    long long clipTop = top;
    long long clipRight = right;
    long long clipBottom = bottom;
    // The descent widens the side where the baseline lies and the leading the opposite side, so
    // parts of glyphs beyond the box are not cut off. The limits are long long so that the
    // additions cannot overflow.
    switch (turn)
    {
    case k90:
        clipRight += descent;
        clipLeft -= leading;
        break;
    case k180:
        clipTop += descent;
        clipBottom -= leading;
        break;
    case k270:
        clipLeft -= descent;
        clipRight += leading;
        break;
    case kOther:
        clipBottom -= descent;
        clipTop += leading;
        break;
    }

    const QString& string = text->GetText();
    // A box that is empty or turned inside out after the adjustment draws no text, but the corner
    // markers below still appear.
    if (clipRight > clipLeft && clipTop > clipBottom && !string.isEmpty())
    {
        m_dc->save();
        // Set before drawAt changes the transform, because the painter reads the rectangle in the
        // coordinates valid at that moment. Intersecting keeps a clip that the caller has set.
        m_dc->setClipRect(QRectF(QPointF(clipLeft, clipBottom), QPointF(clipRight, clipTop)), Qt::IntersectClip);
        m_dc->setFont(font);
        const QTransform drawing = m_dc->worldTransform();
        // Moves the text back along its line: a centred text with an advance of 400 starts at
        // -200.
        const double start = -along * metrics.horizontalAdvance(string);
        auto drawAt = [&](int atX, int atY) {
            // Upright glyphs on the baseline through the reference point, turned by the escapement.
            QTransform place;
            // The calls take effect on a point in reverse: first the rotation, then the flip, then
            // the move. The flip cancels the upward y axis from SetDC; without it the glyphs would
            // be mirrored.
            place.translate(atX, atY);
            place.scale(1.0, -1.0);
            place.rotate(escapement / 10.0);
            // Built from the saved transform and not the current one, so repeated calls do not add
            // up.
            m_dc->setWorldTransform(place * drawing);
            m_dc->drawText(QPointF(start, 0.0), string);
        };
        if (!m_printing && (text->GetOffsetX() != 0 || text->GetOffsetY() != 0))
        {
            // Moved in the editor: a dark red halo around the text.
            m_dc->setPen(GdiRendererColor(kMovedTextColor));
            // Draws 25 copies in steps of 10 up to 20 units (0.2 mm) each way. They must come
            // before the text itself, which is then painted over them in its own colour.
            for (int i = -20; i <= 20; i += 10)
                for (int j = -20; j <= 20; j += 10)
                    drawAt(Add(x, i), Add(y, j));
        }
        m_dc->setPen(GdiRendererColor(text->GetColor()));
        drawAt(x, y);
        m_dc->restore();
    }
    // Drawn after the restore, so neither the text's clip nor its rotation affects the markers.
    if (m_selected)
    {
        DrawMarker(left, top);
        DrawMarker(left, bottom);
        DrawMarker(right, top);
        DrawMarker(right, bottom);
    }
    return TRUE;
}

BOOL CScaleRendererGdi::Output(CScale* scale, int)
{
    if (!m_dc || !scale)
        return FALSE;
    // Has to be set before RenderScale, which then picks the printable layers and leaves out
    // background and markers. It stays set until the next SetDC.
    m_printing = TRUE;
    MeasureFactors();
    // The drawing area's top edge on the paper, reported in device units, in the drawing's unit.
    const int offset = ScaleXml::Trunc(GetDeviceCaps(m_dc, PHYSICALOFFSETY) * m_himetricPerDeviceY);
    // The scale height added here cancels the one TransformY subtracts. With a height of 5000, a
    // 297 mm area and no offset the correction is 5000 - 29700 = -24700, so y = 0 lands at -24700
    // - 5000 = -29700, the bottom edge.
    const long long correction = static_cast<long long>(HeightCorrection(scale->GetHeight())) + offset -
                                 GetDeviceCaps(m_dc, VERTSIZE) * 100LL;
    const QPoint shift = GetShift();
    SetShift(shift.x(), ScaleXml::Add(shift.y(), correction));
    const BOOL rendered = RenderScale(scale);
    // Put back even when rendering failed, so the next output starts from the caller's shift and
    // not from a corrected one.
    SetShift(shift.x(), shift.y());
    return rendered;
}

BOOL CScaleRendererGdi::PrintScale(CScale* scale, const GdiRendererSettings& settings, QPrinter* printer,
                                   const QString& pdfFile)
{
    if (!scale)
        return FALSE;
    // Declared before the painter so that it is destroyed after it; the painter must not outlive
    // its device.
    std::unique_ptr<QPrinter> pdf;
    if (!printer)
    {
        // With neither a printer nor a file name there is nowhere to print.
        if (pdfFile.isEmpty())
            return FALSE;
        pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
        pdf->setOutputFormat(QPrinter::PdfFormat);
        pdf->setOutputFileName(pdfFile);
        printer = pdf.get();
    }
    QPainter painter;
    if (!painter.begin(printer))
        return FALSE;
    CScaleRendererGdi renderer;
    renderer.Begin();
    // The printing flag can be FALSE here because Output switches to print mode itself.
    renderer.SetDC(&painter, FALSE);
    renderer.SetZeroPoint(settings.XOffset, settings.YOffset);
    const BOOL printed = renderer.Output(scale, 0);
    // Detached while the painter is still active, so that its transform can be restored.
    renderer.SetDC(nullptr, FALSE);
    renderer.End();
    // Aborting has to come before the painter ends, because ending it would complete the print
    // job.
    if (!printed)
        printer->abort();
    painter.end();
    // The state is read after the painter has ended, so an error from finishing the job counts
    // too.
    return printed && printer->printerState() != QPrinter::Error ? TRUE : FALSE;
}
