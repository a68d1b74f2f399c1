/*
 * Paints a scale through the panel's own renderer and turns double clicks into a selection and a
 * message to the parent. Each paint sets the renderer's geometry and, with auto-fit, its zoom.
 * ClientToScale reads that same zoom to turn a mouse position back into scale coordinates, so
 * picking agrees with the picture only while both use the same margin, offsets and lower left
 * corner.
 */
#include "ScalePanel.h"

#include "RegisteredMessages.h"
#include "Scale.h"
#include "ScaleXmlValues.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

CScalePanel::CScalePanel(QWidget* parent) : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
}

CScalePanel::~CScalePanel() = default;

// Only the pointer is kept, so the scale must outlive its use here or be replaced first; null is
// allowed.
void CScalePanel::SetScale(CScale* scale)
{
    m_scale = scale;
    viewport()->update();
}

// Switching auto-fit off leaves the last fitted zoom in the renderer.
void CScalePanel::SetAutoFit(BOOL autoFit)
{
    m_autoFit = autoFit;
    viewport()->update();
}

double CScalePanel::FittedZoom(const QPoint& client) const
{
    if (!m_scale || client.x() <= 0 || client.y() <= 0)
        return 0.0;
    const double width = static_cast<double>(m_scale->GetWidth()) + m_scale->GetOffsetX() + 2 * kMargin;
    const double height = static_cast<double>(m_scale->GetHeight()) + m_scale->GetOffsetY() + 2 * kMargin;
    if (width <= 0.0 || height <= 0.0)
        return 0.0;
    // The smaller ratio lets both directions fit: an extent of 10000 x 5000 in an area of 20000 x
    // 5000 gives min(2, 1) = 1.
    return std::min(client.x() / width, client.y() / height);
}

void CScalePanel::Fit(const QPoint& client)
{
    // Fitted once for each size of the window and of the scale: the zoom is right before the first
    // drawing, and a paint never fits twice.
    const QSize extent(ScaleXml::Add(m_scale->GetWidth(), m_scale->GetOffsetX()),
                       ScaleXml::Add(m_scale->GetHeight(), m_scale->GetOffsetY()));
    // Comparing the zoom as well forces a new fit after someone has changed it through
    // GetRenderer.
    if (client == m_fittedClient && extent == m_fittedExtent && m_renderer.GetZoom() == m_fittedZoom)
        return;
    const double zoom = FittedZoom(client);
    if (zoom > 0.0)
        m_renderer.SetZoom(zoom);
    m_fittedClient = client;
    m_fittedExtent = extent;
    // Stores the zoom in force even when no fit was possible, so the same sizes are not tried
    // again at each paint.
    m_fittedZoom = m_renderer.GetZoom();
}

void CScalePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    painter.setClipRect(client);
    m_renderer.SetDC(&painter, FALSE);
    const QPoint lowerLeft = m_renderer.DeviceToHimetric(QPoint(0, client.height() - 1));
    const int height = m_scale ? CScaleRendererGdi::HeightCorrection(m_scale->GetHeight()) : 0;
    m_renderer.SetShift(kMargin, ScaleXml::Add(height, -static_cast<long long>(lowerLeft.y())));
    m_renderer.SetZeroPoint(0, kMargin);
    if (m_autoFit && m_scale)
        Fit(m_renderer.DeviceToHimetric(QPoint(client.width(), client.height())));
    m_renderer.RenderScale(m_scale);
    // The painter is local to this function, so the renderer must not keep its address.
    m_renderer.SetDC(nullptr, FALSE);
}

QPoint CScalePanel::ClientToScale(const QPoint& point) const
{
    // The same lower left corner as the drawing: the last row of the drawing area.
    const QPointF perUnit = CScaleRendererGdi::HimetricPerDeviceUnit(viewport());
    // Pixels become hundredths of a millimetre, are divided by the zoom and then lose offset and
    // margin. With 2500 from the left edge, zoom 0.5 and offset 200, x is 5000 - 700 = 4300.
    const int x = ScaleXml::Trunc(point.x() * perUnit.x());
    const int y = ScaleXml::Trunc((viewport()->height() - 1 - point.y()) * perUnit.y());
    const double zoom = m_renderer.GetZoom();
    const int offsetX = m_scale ? m_scale->GetOffsetX() : 0;
    const int offsetY = m_scale ? m_scale->GetOffsetY() : 0;
    return QPoint(ScaleXml::Add(ScaleXml::Trunc(x / zoom), -(static_cast<long long>(offsetX) + kMargin)),
                  ScaleXml::Add(ScaleXml::Trunc(y / zoom), -(static_cast<long long>(offsetY) + kMargin)));
}

void CScalePanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_scale)
    {
        const QPoint at = ClientToScale(event->position().toPoint());
        for (int i = 0; i < m_scale->GetLayerCount(); ++i)
        {
            const CScaleLayer* layer = m_scale->GetLayer(i);
            if (!layer || !layer->IsVisible())
                continue;
            for (const auto& object : layer->GetObjects())
            {
                // The first hit in layer and list order wins, even if a later object is drawn over
                // it.
                if (!object->HitTest(at))
                    continue;
                // An unchanged selection saves the repaint, but the parent still gets its message.
                if (m_scale->GetSelectedLayerId() != layer->GetId() || m_scale->GetSelectedObjectId() != object->GetId())
                {
                    m_scale->SetSelection(layer->GetId(), object->GetId());
                    viewport()->update();
                }
                // Layer 2 and object 5 give 131077. The parent can split the value again only
                // while object ids stay within 0 to 65535.
                const LPARAM hit = (static_cast<LPARAM>(layer->GetId()) << 16) | object->GetId();
                Platform::PostMessage(parentWidget(), kSelectMessage, 0, hit);
                return;
            }
        }
    }
    if (m_notifyEmptyClick)
        Platform::PostMessage(parentWidget(), kSelectMessage, 0, -1);
    // Reached only when no visible object was hit; either id being set counts as a selection to
    // clear.
    if (m_scale && (m_scale->GetSelectedLayerId() != CScale::kNoSelection ||
                    m_scale->GetSelectedObjectId() != CScale::kNoSelection))
    {
        m_scale->SetSelection(CScale::kNoSelection, CScale::kNoSelection);
        viewport()->update();
    }
    QAbstractScrollArea::mouseDoubleClickEvent(event);
}
