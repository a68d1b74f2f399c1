#include "FontHeight.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace
{
// Font heights beyond this many logical units are drawn at this height.
constexpr int kMaxFontHeight = 32767;
} // namespace

int DevicePixelsToLogicalHeight(const QPainter* dc, int pixels)
{
    bool invertible = false;
    const QTransform toLogical = dc ? dc->combinedTransform().inverted(&invertible) : QTransform();
    if (!invertible)
        return -std::abs(pixels);
    const double a = std::round(toLogical.map(QPointF(0, pixels)).y());
    const double b = std::round(toLogical.map(QPointF(0, 0)).y());
    return -static_cast<int>(std::min(std::abs(a - b), 1e9));
}

void SetFontHeight(QFont& font, int height, const QPaintDevice* device)
{
    if (height == 0)
        return;
    font.setPixelSize(std::clamp(std::abs(height), 1, kMaxFontHeight));
    if (height > 0)
    {
        // The cell height is the character height with the font's internal leading.
        const int cell = QFontMetrics(font, device).height();
        if (cell > 0 && cell != height)
            font.setPixelSize(std::clamp(static_cast<int>(std::lround(static_cast<double>(height) * height / cell)),
                                         1, kMaxFontHeight));
    }
}
