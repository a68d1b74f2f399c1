// Any text as "AutoUpdate.xml": reading gives a record whose defaults hold, and the record written
// back reads as itself, every value as it was, in the element and through the file's text.
#include "AutoUpdate.h"

#include "XmlText.h"

#include <QCoreApplication>

#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>

namespace
{
bool Same(const AutoUpdateSettings& a, const AutoUpdateSettings& b)
{
    return a.protocol == b.protocol && a.baseDir == b.baseDir && a.userName == b.userName &&
           a.password == b.password && a.nextAutoUpdate == b.nextAutoUpdate && a.schedule == b.schedule &&
           a.packages == b.packages && a.extraParams == b.extraParams && a.nextUpdateNotify == b.nextUpdateNotify &&
           a.enableUpdateNotify == b.enableUpdateNotify;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TiXmlDocument document;
    if (!Platform::ParseXmlText(document, text))
        return 0;
    static CAutoUpdate engine;
    const TiXmlElement* read = document.FirstChildElement("autoupdate");
    const AutoUpdateSettings settings = engine.ReadSettingsElement(read);
    // Without a "settings" element the record keeps its defaults; values read get the readers' ones.
    const bool hasSettings = read && read->FirstChildElement("settings");
    if ((hasSettings && (settings.userName.isEmpty() || settings.password.isEmpty() || settings.packages.isEmpty())) ||
        !settings.nextAutoUpdate.isValid() || !settings.nextUpdateNotify.isValid())
        std::abort();
    if (!hasSettings)
        return 0;
    TiXmlElement root("autoupdate");
    engine.WriteSettingsElement(settings, &root);
    if (!Same(engine.ReadSettingsElement(&root), settings))
        std::abort();
    // Saved as the file is saved, and read again.
    TiXmlDocument written;
    written.InsertEndChild(root);
    TiXmlPrinter printer;
    written.Accept(&printer);
    TiXmlDocument reread;
    if (!Platform::ParseXmlText(reread, QByteArray(printer.CStr())) ||
        !Same(engine.ReadSettingsElement(reread.FirstChildElement("autoupdate")), settings))
        std::abort();
    // The schedule's next time is always found.
    CAutoUpdate::GetNextUpdateTime(settings.schedule, settings.nextUpdateNotify);
    return 0;
}
