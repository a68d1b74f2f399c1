/*
 * Decides from files in the program folder whether the partner's name replaces the maker's, and
 * applies that choice to texts. DetectPartnerEdition only returns its finding; the caller has to
 * pass it to SetPartnerEdition before ApplyPartnerName and the branded text getters change
 * anything. The flag is shared by the whole module.
 */
#include "PartnerEdition.h"

#include "CoreTexts.h"
#include "TraceLog.h"

#include "AtomicFile.h"
#include "RegularFile.h"
#include "XmlText.h"

#include <QFileInfo>

#include <tinyxml.h>

#include <atomic>

const char* const kPartnerCompanyName = "Ostra Hadrel GmbH";
const char* const kPartnerMarkerFile = "OstraHadrel.app";

namespace
{
const char* const kAutoUpdateFile = "AutoUpdate.xml";
const char* const kMakerName = "TERVAN";

// Atomic so that threads may read it while another sets it. Relaxed order is enough because no
// other data is published through the flag.
std::atomic<bool> g_partnerEdition{false};

QString WithSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Looks at the package list of "AutoUpdate.xml": true when it names the partner package. A list of
// "all" is written back as the two packages of the maker's programs.
bool PackagesMarkPartner(const QString& path)
{
    QByteArray text;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxSettingsFileBytes, text))
        return false;
    TiXmlDocument document;
    if (!Platform::ParseXmlText(document, text))
        return false;
    TiXmlElement* settings = nullptr;
    if (TiXmlElement* root = document.FirstChildElement("autoupdate"))
        settings = root->FirstChildElement("settings");
    if (!settings)
        return false;

    const QString packages = Platform::XmlAttributeText(settings, "packages").toLower();
    // Taken from the list as read, before the rewrite below. A list of "all" does not contain the
    // word, so rewriting it never changes the answer.
    const bool partner = packages.contains(QLatin1String("hadrel"));
    if (packages == QLatin1String("all"))
    {
        settings->SetAttribute("packages", "tqs,dpx");
        TiXmlPrinter printer;
        document.Accept(&printer);
        QString error;
        if (!Platform::WriteFileAtomically(path, QByteArray(printer.CStr(), static_cast<qsizetype>(printer.Size())),
                                           &error))
            CTraceLog::GetInstance()->GetLogger("CPartnerEdition", LOG_PARENT)
                .Warn("%s[%d] package list of '%s' not rewritten: %s", TRACE_FILE, __LINE__,
                      qUtf8Printable(path), qUtf8Printable(error));
    }
    return partner;
}
} // namespace

bool DetectPartnerEdition(const QString& programFolder)
{
    const QString folder = WithSlash(programFolder);
    // The package list goes first, and its "all" entry is rewritten as a side effect even when the
    // marker file then decides the edition.
    if (PackagesMarkPartner(folder + QLatin1String(kAutoUpdateFile)))
        return true;
    return QFileInfo::exists(folder + QLatin1String(kPartnerMarkerFile));
}

void SetPartnerEdition(bool partner) { g_partnerEdition.store(partner, std::memory_order_relaxed); }

bool IsPartnerEdition() { return g_partnerEdition.load(std::memory_order_relaxed); }

QString ApplyPartnerName(const QString& text)
{
    if (!IsPartnerEdition())
        return text;
    // QString::replace works in place, so a copy is changed and the argument stays intact.
    QString branded = text;
    return branded.replace(QLatin1String(kMakerName), QLatin1String(kPartnerCompanyName), Qt::CaseSensitive);
}

QString GetBrandedCoreErrorText(int code, const QString& language)
{
    return ApplyPartnerName(GetCoreErrorText(code, language));
}

QString GetBrandedCoreWarningText(unsigned int warnings, const QString& language)
{
    return ApplyPartnerName(GetCoreWarningText(warnings, language));
}
