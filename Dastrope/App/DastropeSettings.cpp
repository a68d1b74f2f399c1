/*
 * Keeps the program's settings in memory and moves them to and from an XML file. Loading first
 * resets the members, then checks the text and its root element, and only after that copies
 * attributes over the defaults; saving builds a new document from the members and hands its text
 * to an atomic write. Both resolve an empty path through the program folder, so SetProgramFolder
 * has to be called before them to have an effect. The attribute names in Load and ToXml must stay
 * in step, as nothing else ties them together.
 */
#include "DastropeSettings.h"

#include "AtomicFile.h"
#include "RegularFile.h"
#include "WinAppEx.h"
#include "XmlText.h"

#include <QCoreApplication>
#include <QLocale>

#include <tinyxml.h>

namespace
{
const char* const kSettingsFileName = "Dastrope.cfg";
const char* const kCalibrationProgramName = "Mirentol";

QString SettingsAttribute(const TiXmlElement* element, const char* name)
{
    return Platform::XmlAttributeText(element, name);
}

// TRUE exactly for "TRUE" in any letter case.
bool SettingsIsTrue(const TiXmlElement* element, const char* name)
{
    return SettingsAttribute(element, name).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

// FALSE exactly for "FALSE" in any letter case; anything else, and a missing attribute, is TRUE.
bool SettingsIsNotFalse(const TiXmlElement* element, const char* name)
{
    return SettingsAttribute(element, name).compare(QLatin1String("FALSE"), Qt::CaseInsensitive) != 0;
}

const char* SettingsBool(bool value) { return value ? "TRUE" : "FALSE"; }
} // namespace

// No folder can be set yet, so the calibration path comes from the program's own folder;
// SetProgramFolder does not recompute it later.
CDastropeSettings::CDastropeSettings() { SetDefaults(true); }

QString CDastropeSettings::ProgramFolder() const
{
    // Callers append a file name directly, so the slash is needed: "/opt/bench" becomes
    // "/opt/bench/".
    if (!m_programFolder.isEmpty())
        return m_programFolder.endsWith(QLatin1Char('/')) ? m_programFolder : m_programFolder + QLatin1Char('/');
    const QString folder = GetAppFolder();
    if (!folder.isEmpty())
        return folder;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString CDastropeSettings::DefaultCalibrationProgramPath() const
{
    return ProgramFolder() + QLatin1String(kCalibrationProgramName);
}

QString CDastropeSettings::LanguageCodeFromName(const QString& englishName)
{
    // The whole lower-cased name must match: "German" gives "de", while "Swiss German" falls
    // through to "en".
    const QString name = englishName.left(128).toLower();
    if (name == QLatin1String("german"))
        return QStringLiteral("de");
    if (name == QLatin1String("french"))
        return QStringLiteral("fr");
    return QStringLiteral("en");
}

void CDastropeSettings::SetDefaults(bool resetFilterFully)
{
    m_language = LanguageCodeFromName(QLocale::languageToString(QLocale::system().language()));
    m_tqsPath = DefaultCalibrationProgramPath();
    m_editMinMax = false;
    m_emailRecipient.clear();
    m_reportExtraText.clear();
    m_salesContact.clear();
    m_convertUnitLabels = false;
    m_filter.SetDefaults(resetFilterFully);
}

QString CDastropeSettings::FilePath(const QString& path) const
{
    return path.isEmpty() ? ProgramFolder() + QLatin1String(kSettingsFileName) : path;
}

bool CDastropeSettings::Load(const QString& path)
{
    // Each failure below returns before a member is assigned, so the caller is left with defaults
    // and not with the earlier settings. False spares the filter values that have no attribute in
    // the file.
    SetDefaults(false);
    QByteArray text;
    if (!Platform::ReadWholeRegularFile(FilePath(path), Platform::MaxSettingsFileBytes, text))
        return false;
    TiXmlDocument document;
    if (!Platform::ParseXmlText(document, text))
        return false;
    const TiXmlElement* root = document.RootElement();
    if (!root || root->ValueStr() != "dastrope-settings")
        return false;
    if (const TiXmlElement* dpx = root->FirstChildElement("dpx"))
    {
        // Missing, it is an empty text (which the start-up takes as English), not none (the
        // desktop's language).
        m_language = SettingsAttribute(dpx, "language");
        if (m_language.isNull())
            m_language = QLatin1String("");
        // A missing attribute clears its text member even where SetDefaults had put a value; for
        // the path, the check at the end restores the default.
        m_tqsPath = SettingsAttribute(dpx, "tqspath");
        m_emailRecipient = SettingsAttribute(dpx, "emailrecipient");
        m_reportExtraText = SettingsAttribute(dpx, "reportextratext");
        m_salesContact = SettingsAttribute(dpx, "salescontact");
        m_editMinMax = SettingsIsTrue(dpx, "editminmax");
        m_convertUnitLabels = SettingsIsTrue(dpx, "convertunitlabels");
        // With this element present the switches on "dpx" are ignored, even for a switch the
        // element lacks, which then reads as true.
        if (const TiXmlElement* filter = dpx->FirstChildElement("filter"))
        {
            m_filter.Round = SettingsIsNotFalse(filter, "roundresults");
            m_filter.ShowScaleLength = SettingsIsNotFalse(filter, "showscalelength");
            m_filter.AutoCorrectLarge = SettingsIsNotFalse(filter, "autocorrectlargescalelengths");
            m_filter.AutoCorrectSmall = SettingsIsNotFalse(filter, "autocorrectsmallscalelengths");
            m_filter.HideLarge = SettingsIsNotFalse(filter, "hidelargescalelengths");
            m_filter.HideSmall = SettingsIsNotFalse(filter, "hidesmallscalelengths");
        }
        else
        {
            // The older form kept two of the switches on the element itself.
            m_filter.Round = SettingsIsNotFalse(dpx, "roundresults");
            // The other four switches keep what SetDefaults gave them.
            m_filter.ShowScaleLength = SettingsIsNotFalse(dpx, "showscalelength");
        }
    }
    // The default becomes the member's real value, so the next Save writes it out as a full path.
    if (m_tqsPath.isEmpty())
        m_tqsPath = DefaultCalibrationProgramPath();
    return true;
}

QByteArray CDastropeSettings::ToXml() const
{
    TiXmlDocument document;
    auto* root = new TiXmlElement("dastrope-settings");
    // The parent takes ownership of a linked element, so these are freed with the document and
    // must not be deleted here.
    document.LinkEndChild(root);
    auto* dpx = new TiXmlElement("dpx");
    root->LinkEndChild(dpx);
    dpx->SetAttribute("language", m_language.toUtf8().constData());
    dpx->SetAttribute("tqspath", m_tqsPath.toUtf8().constData());
    // Written only when on, because Load reads a missing attribute as false here. For the filter
    // switches a missing one reads as true, so FALSE has to be spelled out there.
    if (m_editMinMax)
        dpx->SetAttribute("editminmax", "TRUE");
    dpx->SetAttribute("emailrecipient", m_emailRecipient.toUtf8().constData());
    dpx->SetAttribute("reportextratext", m_reportExtraText.toUtf8().constData());
    dpx->SetAttribute("salescontact", m_salesContact.toUtf8().constData());
    if (m_convertUnitLabels)
        dpx->SetAttribute("convertunitlabels", "TRUE");
    auto* filter = new TiXmlElement("filter");
    dpx->LinkEndChild(filter);
    filter->SetAttribute("roundresults", SettingsBool(m_filter.Round));
    filter->SetAttribute("showscalelength", SettingsBool(m_filter.ShowScaleLength));
    filter->SetAttribute("autocorrectlargescalelengths", SettingsBool(m_filter.AutoCorrectLarge));
    filter->SetAttribute("autocorrectsmallscalelengths", SettingsBool(m_filter.AutoCorrectSmall));
    filter->SetAttribute("hidelargescalelengths", SettingsBool(m_filter.HideLarge));
    filter->SetAttribute("hidesmallscalelengths", SettingsBool(m_filter.HideSmall));
    TiXmlPrinter printer;
    document.Accept(&printer);
    // The printer owns its buffer and ends with this method, so the text is copied out.
    return QByteArray(printer.CStr());
}

bool CDastropeSettings::Save(const QString& path) const
{
    return Platform::WriteFileAtomically(FilePath(path), ToXml());
}
