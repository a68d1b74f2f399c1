// Reads any bytes as a symbol file, placed at four angles and zoom factors taken from the input's
// first bytes, and hit-tests the symbol.
#include "ScaleSymbol.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const QString folder = dir.path() + QStringLiteral("/");
    {
        QFile file(folder + QStringLiteral("fuzz.sym"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const double angle = size > 0 ? data[0] * 1.5 : 0.0;
    const double zoom = size > 1 ? data[1] / 16.0 : 1.0;
    for (const double turn : {0.0, 90.0, 180.0 + angle, 270.0})
    {
        CScaleSymbol symbol(QStringLiteral("fuzz.sym"), 5000, -3000, turn, zoom > 0 ? zoom : 0.1);
        if (!symbol.LoadSymbolFile(QStringLiteral("fuzz.sym"), folder, TRUE))
            return 0;
        symbol.UpdateHitRegion();
        symbol.HitTest(QPoint(5000, -3000));
    }
    return 0;
}
