// Any text as HTML for the text renderer: measuring and drawing must end, agree with each other and
// stay within what the layout said; link lookups stay inside the link list.
#include "HtmlTextRenderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <memory>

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static QImage image(240, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    CHtmlTextRenderer renderer(text);
    QRect measured(0, 0, 200, 0);
    renderer.Draw(&painter, measured, TRUE);
    const QList<HtmlLine> lines = renderer.GetLines();
    QRect again(0, 0, 200, 0);
    renderer.Draw(&painter, again, TRUE);
    if (again != measured || renderer.GetLines().size() != lines.size())
        std::abort();
    QRect box(0, 0, 200, 100);
    renderer.Draw(&painter, box, FALSE);
    if (renderer.GetLines().size() != lines.size())
        std::abort();
    for (const HtmlLine& line : renderer.GetLines())
        if (line.top < 0 || line.bottom < line.top || line.bottom > measured.height())
            std::abort();
    const int hit = renderer.HitTestLink(10, 5);
    if (hit >= 0 && renderer.GetLink(hit).region.isEmpty())
        std::abort();
    if (!renderer.GetLink(-1).target.isEmpty())
        std::abort();
    return 0;
}
