#include "BitmapRegion.h"

#include <QList>
#include <QRect>

QRegion BitmapRegion(const QImage& bitmap, const QSize& clientSize, QRgb transparent)
{
    const int width = qMin(bitmap.width(), clientSize.width());
    const int height = qMin(bitmap.height(), clientSize.height());
    if (width <= 0 || height <= 0)
        return {};
    // Compared on the colour alone: a bitmap with an alpha channel cuts the same pixels.
    const QImage pixels = bitmap.convertToFormat(QImage::Format_RGB32);
    const QRgb cut = transparent | 0xFF000000u;

    // Each run of kept pixels of a row is one rectangle; rows with the same runs make one band, so
    // the rectangles come out in the banded order a region is kept in.
    QList<QRect> rects;
    QList<QPair<int, int>> band; // runs (left, right) of the band being built
    QList<QPair<int, int>> runs; // runs of the current row
    int bandTop = 0;
    auto closeBand = [&](int bottom)
    {
        for (const auto& run : band)
            rects.append(QRect(QPoint(run.first, bandTop), QPoint(run.second, bottom - 1)));
    };
    for (int y = 0; y < height; ++y)
    {
        const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        runs.clear();
        for (int x = 0; x < width;)
        {
            if (line[x] == cut)
            {
                ++x;
                continue;
            }
            const int left = x;
            while (x < width && line[x] != cut)
                ++x;
            runs.append({left, x - 1});
        }
        if (runs != band)
        {
            closeBand(y);
            band = runs;
            bandTop = y;
        }
    }
    closeBand(height);
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    return region;
}
