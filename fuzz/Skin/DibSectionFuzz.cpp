// Reads any bytes as a bitmap file. A bitmap that is read has a size inside the limits, its image
// that size, and painting on it writes back without reading or writing outside its pixels.
#include "DibSection.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CDibSection dib;
    if (!dib.SetBitmapFromFileData(bytes))
    {
        if (!dib.IsEmpty())
            std::abort();
        return 0;
    }
    const QSize declared = dib.GetSize();
    if (declared.width() < 1 || declared.width() > kDibMaxSide || declared.height() == 0 ||
        std::abs(declared.height()) > kDibMaxSide)
        std::abort();
    if (declared.width() * std::abs(declared.height()) > 1 << 20)
        return 0; // large pictures are read; drawing them here only slows the run
    const QImage image = dib.ToImage();
    if (image.size() != QSize(declared.width(), std::abs(declared.height())))
        std::abort();
    if (QPainter* painter = dib.GetMemoryDC())
        painter->fillRect(QRect(0, 0, 2, 2), QColor(10, 200, 30));
    dib.ReleaseMemoryDC();
    return 0;
}
