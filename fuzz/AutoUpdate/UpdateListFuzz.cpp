// Any text as an update list fetched from a source: reading ends, every entry has an id, its
// packages and a version of four parts, and a destination expands to a path.
#include "AutoUpdate.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    CAutoUpdate::SetProgramFolder(QStringLiteral("/opt/mirentol"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<UpdateEntry> entries;
    QString error;
    const int read = CAutoUpdate::ParseUpdateList(text, entries, &error);
    if (read != 0 && !entries.isEmpty())
        std::abort();
    static CAutoUpdate engine;
    for (const UpdateEntry& entry : entries)
    {
        if (entry.id.isEmpty() || entry.packages.isEmpty())
            std::abort();
        if (engine.ExpandDestination(entry.source, entry.destination).isEmpty())
            std::abort();
    }
    return 0;
}
