// Reads any bytes as a skin: the definition's text up to the first zero byte, the bitmap file
// behind it. A skin that loads gives a frame of any size without reading outside its bitmap.
#include "SkinManager.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "SkinDefinitionFuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = bytes.indexOf('\0');
    const QByteArray definition = split < 0 ? bytes : bytes.left(split);
    const QByteArray bitmap = split < 0 ? QByteArray() : bytes.mid(split + 1);
    CSkinManager* manager = CSkinManager::GetInstance();
    if (!manager->LoadSkinData(QStringLiteral("fuzz"), definition, bitmap))
    {
        if (manager->FindSkin(QStringLiteral("fuzz")))
            std::abort();
        return 0;
    }
    const SkinDefinition* skin = manager->FindSkin(QStringLiteral("fuzz"));
    if (!skin)
        std::abort();
    SkinnedWindow entry;
    entry.pinButtons = entry.rollupButton = true;
    SkinWindowStyle style;
    style.caption = false;
    for (const QSize window : {QSize(1, 1), QSize(90, 40), QSize(301, 207)})
    {
        const QImage frame = CSkinManager::ComposeFrame(*skin, entry, style, window, QString(), QIcon());
        if (frame.size() != window)
            std::abort();
        (void)manager->WindowRegion(*skin, entry, window.width(), window.height());
    }
    manager->RemoveSkin(QStringLiteral("fuzz"));
    return 0;
}
