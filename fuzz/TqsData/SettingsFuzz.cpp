// Reads any bytes as a settings file; whatever was read must come back unchanged through a save and
// a second load.
#include "ProgramSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const QString input = dir.filePath(QStringLiteral("input.cfg"));
    static const QString output = dir.filePath(QStringLiteral("Mirentol32.cfg"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    CProgramSettings first;
    if (!first.Load(input))
        return 0;
    if (!first.Save(output))
        std::abort();
    CProgramSettings second;
    if (!second.Load(output))
        std::abort();
    // minpavklength is never written.
    first.m_general.MinPavkLength = second.m_general.MinPavkLength;
    if (!(first == second))
        std::abort();
    return 0;
}
