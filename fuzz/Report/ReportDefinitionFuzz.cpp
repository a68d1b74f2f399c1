// Any bytes as a report definition: a definition that is refused leaves the document as it was; one
// that is read comes back the same through a save and a second read, paginates and draws.
#include "ReportDocument.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
QTemporaryDir* g_dir = nullptr;

QByteArray Saved(const CReportDocument& doc, const char* name)
{
    const QString path = g_dir->filePath(QString::fromLatin1(name));
    if (!doc.Save(path))
        std::abort();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The font system keeps its caches (fontconfig, FreeType, Qt's font engines) until the process ends
// and never frees them: not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libQt6Gui.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    // Saves go to memory-backed storage where there is some: they are synced to disk.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/report-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/report-fuzz-XXXXXX"));
    g_dir = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = g_dir->filePath(QStringLiteral("input.xml"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    CReportDocument doc;
    doc.SetVariable(QStringLiteral("Vorher"), QStringLiteral("1"));
    if (!doc.LoadFromFile(input))
    {
        if (doc.GetVariable(QStringLiteral("Vorher")) != QStringLiteral("1") || doc.GetTemplateCount() != 0)
            std::abort();
        return 0;
    }
    const QByteArray first = Saved(doc, "first.xml");
    CReportDocument second;
    if (!second.LoadFromFile(g_dir->filePath(QStringLiteral("first.xml"))) ||
        Saved(second, "second.xml") != first)
        std::abort();

    // A few rows for every table, then each printable page drawn small.
    doc.SetVariable(QStringLiteral("C.12"), QStringLiteral("x"));
    doc.SetVariable(QStringLiteral("T.C.25"), QStringLiteral("$T.C.1 \\n"));
    doc.Paginate();
    static QImage image(105, 148, QImage::Format_RGB32);
    image.setDotsPerMeterX(500);
    image.setDotsPerMeterY(500);
    QPainter painter(&image);
    for (int i = 0; i < doc.GetPageCount() && i < 4; ++i)
        doc.PrintPage(&painter, i, nullptr, 1.0, FALSE);
    return 0;
}
