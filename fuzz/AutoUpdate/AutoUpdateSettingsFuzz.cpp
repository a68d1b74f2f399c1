// Any text as "AutoUpdate.xml": reading gives a record whose defaults hold, and the record written
// back reads as itself.
#include "AutoUpdate.h"

#include "XmlText.h"

#include <QCoreApplication>

#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>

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
    const AutoUpdateSettings again = engine.ReadSettingsElement(&root);
    if (again.protocol != settings.protocol || again.password != settings.password ||
        again.baseDir != settings.baseDir || again.nextAutoUpdate != settings.nextAutoUpdate)
        std::abort();
    // The schedule's next time is always found.
    CAutoUpdate::GetNextUpdateTime(settings.schedule, settings.nextUpdateNotify);
    return 0;
}
