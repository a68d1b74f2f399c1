// Reads any bytes as a stored catalogue picture. A picture that is read has a size inside the
// reader's limits and is scaled like the device page scales it; nothing is read outside the bytes.
#include "BmpReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray blob(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString why;
    const QImage image = Controls::ReadBmpInBlob(blob, &why);
    if (image.isNull())
    {
        if (why.isEmpty())
            std::abort();
        return 0;
    }
    if (image.width() < 1 || image.height() < 1 || image.width() > Controls::kBmpMaxSide ||
        image.height() > Controls::kBmpMaxSide || !why.isEmpty())
        std::abort();
    if (image.scaled(123, 222, Qt::IgnoreAspectRatio, Qt::FastTransformation).size() != QSize(123, 222))
        std::abort();
    return 0;
}
