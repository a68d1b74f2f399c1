// The settings stores of the engine ("AutoUpdate.xml" and the registry store) and the schedules.
#include "AutoUpdate.h"

#include "ScrambleText.h"

#include "LeadingInt.h"
#include "TraceLog.h"

#include "Registry.h"
#include "RegularFile.h"
#include "XmlText.h"

#include <QFile>
#include <QSaveFile>

#include <tinyxml.h>

namespace
{
// Shared by the whole process; while it is empty, Now reads the system clock.
std::function<QDateTime()> g_autoUpdateClock;

QString SettingsAttribute(const TiXmlElement* element, const char* name)
{
    return Platform::XmlAttributeText(element, name);
}

// The reading rules both stores share.
void ApplyReadDefaults(AutoUpdateSettings& settings)
{
    // Runs only after a store has been read. A record returned early from a failed load keeps the
    // empty account and package list of SetDefaults.
    if (settings.userName.isEmpty())
        settings.userName = QStringLiteral("anonymous");
    if (settings.password.isEmpty())
        settings.password = QString::fromLatin1(AutoUpdateDefaultPassword);
    // Trailing spaces go first so that the test below also catches a text of spaces only, or "* ",
    // and turns it into "all".
    while (settings.packages.endsWith(QLatin1Char(' ')))
        settings.packages.chop(1);
    settings.packages = settings.packages.toLower();
    if (settings.packages.isEmpty() || settings.packages == QLatin1String("*"))
        settings.packages = QStringLiteral("all");
}

const QString AutoUpdateRegistryKey(const QString& programName)
{
    // Loading and saving both build their key here, so each program name has one place under the
    // current user.
    return QStringLiteral("Software\\Sorvanta\\AutoUpdate\\%1").arg(programName);
}

// A candidate moved on by whole days until accept says yes; false when none within limit days.
template <typename Accept>
bool AdvanceDays(QDateTime& candidate, int step, int limit, Accept accept)
{
    // Tests the starting candidate too, so limit 8 means nine candidates. After false the
    // candidate has been moved past the last one tested and is of no use; the callers then answer
    // with the far future time.
    for (int i = 0; i <= limit; ++i)
    {
        if (accept(candidate))
            return true;
        candidate = candidate.addDays(step);
    }
    return false;
}
} // namespace

AutoUpdateSettings CAutoUpdate::LoadSettingsFromFile(const QString& path)
{
    // Cleared even if the load fails. While this flag is set, SaveSettingsToFile without force
    // writes nothing, so a fresh load opens the way for saving again.
    m_settingsReplaced = FALSE;
    AutoUpdateSettings settings;
    QByteArray text;
    QString error;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxSettingsFileBytes, text, &error))
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::LoadSettingsFromFile failed opening %s: %s", TRACE_FILE, __LINE__,
                             qUtf8Printable(path), qUtf8Printable(error));
        // Each failure in this method returns a record of defaults. Its schedule is "MANUALLY", so
        // IsUpdateDue answers no for it.
        return settings;
    }
    TiXmlDocument document;
    if (!Platform::ParseXmlText(document, text, path, &error))
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::LoadSettingsFromFile failed parsing %s ErrorMessage=%s", TRACE_FILE,
                             __LINE__, qUtf8Printable(path), qUtf8Printable(error));
        return settings;
    }
    const TiXmlElement* root = document.FirstChildElement("autoupdate");
    if (!root)
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::LoadSettingsFromFile no ROOT-element", TRACE_FILE, __LINE__);
        return settings;
    }
    // ReadSettingsElement makes the same test but stays silent; it is made here so that the reason
    // reaches the log.
    if (!root->FirstChildElement("settings"))
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::LoadSettingsFromFile no <settings> tag", TRACE_FILE, __LINE__);
        return settings;
    }
    return ReadSettingsElement(root);
}

AutoUpdateSettings CAutoUpdate::ReadSettingsElement(const TiXmlElement* root)
{
    AutoUpdateSettings settings;
    const TiXmlElement* element = root ? root->FirstChildElement("settings") : nullptr;
    // Also covers a null root, in which case the caller gets plain defaults.
    if (!element)
        return settings;
    settings.baseDir = SettingsAttribute(element, "basedir");
    settings.schedule = SettingsAttribute(element, "schedule");
    settings.protocol = AutoUpdateProtocolFromWord(SettingsAttribute(element, "protocol"));
    // The fallback is the value SetDefaults has just put there, so an unreadable date leaves the
    // update far ahead instead of making it due.
    settings.nextAutoUpdate = ParseAutoUpdateTime(SettingsAttribute(element, "nextautoupdate"), settings.nextAutoUpdate);
    settings.packages = SettingsAttribute(element, "packages");
    settings.userName = SettingsAttribute(element, "username");
    settings.password = UnscrambleText(SettingsAttribute(element, "password"));
    settings.extraParams = SettingsAttribute(element, "extraparams");
    settings.nextUpdateNotify =
        ParseAutoUpdateTime(SettingsAttribute(element, "nextupdatenotify"), settings.nextUpdateNotify);
    settings.enableUpdateNotify = SettingsAttribute(element, "enableupdatenotify").compare(
                                      QLatin1String("true"), Qt::CaseInsensitive) == 0;
    // Has to come last: it tests the password after unscrambling and tidies the package list just
    // read.
    ApplyReadDefaults(settings);
    return settings;
}

BOOL CAutoUpdate::WriteSettingsElement(const AutoUpdateSettings& settings, TiXmlElement* root)
{
    if (!root)
        return FALSE;
    TiXmlElement element("settings");
    element.SetAttribute("basedir", settings.baseDir.toStdString());
    element.SetAttribute("schedule", settings.schedule.toStdString());
    element.SetAttribute("protocol", AutoUpdateProtocolWord(settings.protocol).toStdString());
    element.SetAttribute("nextautoupdate", FormatAutoUpdateTime(settings.nextAutoUpdate).toStdString());
    element.SetAttribute("packages", settings.packages.toStdString());
    element.SetAttribute("username", settings.userName.toStdString());
    // Scrambled here and unscrambled in ReadSettingsElement; the two calls have to stay a pair, or
    // the password will not survive a save and a load.
    element.SetAttribute("password", ScrambleText(settings.password).toStdString());
    element.SetAttribute("extraparams", settings.extraParams.toStdString());
    element.SetAttribute("nextupdatenotify", FormatAutoUpdateTime(settings.nextUpdateNotify).toStdString());
    element.SetAttribute("enableupdatenotify", settings.enableUpdateNotify ? "TRUE" : "FALSE");
    // TinyXML inserts a copy, so the local element may go out of scope. It is appended, not
    // exchanged: root should hold no "settings" element yet, since the reader takes the first one.
    root->InsertEndChild(element);
    return TRUE;
}

BOOL CAutoUpdate::SaveSettingsToFile(AutoUpdateSettings settings, const QString& path, BOOL force)
{
    // Leaves a file that was replaced since the last load as it is. The caller gets TRUE although
    // nothing was written, because this is no failure; force writes regardless.
    if (!force && m_settingsReplaced)
    {
        if (m_pLogger)
            m_pLogger->Info("%s[%d] not saving settings because they were updated", TRACE_FILE, __LINE__);
        return TRUE;
    }
    TiXmlDocument document;
    TiXmlElement root("autoupdate");
    WriteSettingsElement(settings, &root);
    document.InsertEndChild(root);
    TiXmlPrinter printer;
    document.Accept(&printer);
    // The file holds the FTP password: readable by its owner only, from the first byte on.
    QSaveFile file(path);
    const QByteArray text(printer.CStr());
    // QSaveFile writes to a temporary file that only commit puts in place of path, so a failure at
    // any step leaves the former file as it was. The steps stop at the first one that fails, and a
    // short write counts as failed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || file.write(text) != text.size() ||
        !file.commit())
    {
        file.cancelWriting();
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::SaveSettingsToFile failed writing %s", TRACE_FILE, __LINE__,
                             qUtf8Printable(path));
        return FALSE;
    }
    return TRUE;
}

AutoUpdateSettings CAutoUpdate::LoadSettingsFromRegistry(const QString& programName)
{
    AutoUpdateSettings settings;
    if (programName.isNull())
        return settings;
    const QString key = AutoUpdateRegistryKey(programName);
    using Platform::CRegistry;
    using Platform::RegHive;
    // Tested first so that a missing key gives the defaults and a log entry instead of a record
    // put together from absent values.
    if (!CRegistry::KeyExists(RegHive::CurrentUser, key))
    {
        if (m_pLogger)
            m_pLogger->Error("%s[%d] CAutoUpdate::LoadSettingsFromRegistry failed opening HKEY_CURRENT_USER\\%s",
                             TRACE_FILE, __LINE__, qUtf8Printable(key));
        return settings;
    }
    const auto read = [&](const char* name)
    {
        QString value;
        CRegistry::ReadString(RegHive::CurrentUser, key, QString::fromLatin1(name), value);
        return value;
    };
    // The value names have to match those in SaveSettingsToRegistry; the text forms of times,
    // protocol and password are the same as in the XML file.
    settings.baseDir = read("BaseDir");
    settings.schedule = read("Schedule");
    settings.protocol = AutoUpdateProtocolFromWord(read("Protocol"));
    settings.nextAutoUpdate = ParseAutoUpdateTime(read("NextAutoUpdate"), settings.nextAutoUpdate);
    settings.userName = read("UserName");
    settings.password = UnscrambleText(read("Password"));
    settings.packages = read("Packages");
    settings.extraParams = read("ExtraParams");
    settings.nextUpdateNotify = ParseAutoUpdateTime(read("NextUpdateNotify"), settings.nextUpdateNotify);
    settings.enableUpdateNotify = read("EnableUpdateNotify").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    ApplyReadDefaults(settings);
    return settings;
}

BOOL CAutoUpdate::SaveSettingsToRegistry(AutoUpdateSettings settings, const QString& programName)
{
    if (programName.isNull())
        return FALSE;
    const QString key = AutoUpdateRegistryKey(programName);
    using Platform::CRegistry;
    using Platform::RegHive;
    // All values are stored as text. Unlike the file store, this one does not look at
    // m_settingsReplaced.
    const QList<QPair<const char*, QString>> values = {
        {"BaseDir", settings.baseDir},
        {"Schedule", settings.schedule},
        {"Protocol", AutoUpdateProtocolWord(settings.protocol)},
        {"NextAutoUpdate", FormatAutoUpdateTime(settings.nextAutoUpdate)},
        {"UserName", settings.userName},
        {"Password", ScrambleText(settings.password)},
        {"Packages", settings.packages},
        {"ExtraParams", settings.extraParams},
        {"NextUpdateNotify", FormatAutoUpdateTime(settings.nextUpdateNotify)},
        {"EnableUpdateNotify", settings.enableUpdateNotify ? QStringLiteral("TRUE") : QStringLiteral("FALSE")}};
    for (const auto& [name, value] : values)
    {
        // The values are written one after another and the first failure ends the loop, so after
        // FALSE the ones earlier in the list already hold their new text.
        if (!CRegistry::WriteString(RegHive::CurrentUser, key, QString::fromLatin1(name), value))
        {
            if (m_pLogger)
                m_pLogger->Error("%s[%d] CAutoUpdate::SaveSettingsToRegistry failed creating HKEY_CURRENT_USER\\%s",
                                 TRACE_FILE, __LINE__, qUtf8Printable(key));
            return FALSE;
        }
    }
    return TRUE;
}

void CAutoUpdate::SetClock(std::function<QDateTime()> clock) { g_autoUpdateClock = std::move(clock); }

QDateTime CAutoUpdate::Now()
{
    QDateTime now = g_autoUpdateClock ? g_autoUpdateClock() : QDateTime::currentDateTime();
    // Drops the milliseconds, also those of a clock given to SetClock. At 08:30:00.400 a daily
    // time of 08:30 would otherwise count as past and move to tomorrow; cut to 08:30:00 it is
    // equal to now and stays today.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

// The answer for manual schedules and for those that cannot be read. It is not the 2100-12-31 of
// SetDefaults, so the two dates do not compare as equal.
QDateTime CAutoUpdate::FarFutureTime() { return AutoUpdateTime(2100, 12, 1); }

QDateTime CAutoUpdate::GetNextUpdateTime(const QString& schedule) { return GetNextUpdateTime(schedule, Now()); }

// Splits the schedule at its first bar, puts the time of day on the date of now and moves that
// candidate forward until it is not before now and fits the kind. Upper and lower case are the
// same.
QDateTime CAutoUpdate::GetNextUpdateTime(const QString& schedule, const QDateTime& now)
{
    const QString text = schedule.toLower();
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    const QString kind = bar < 0 ? text : text.left(bar);
    const QString parameters = bar < 0 ? text : text.mid(bar + 1);
    const QDateTime farFuture = FarFutureTime();

    if (kind == QLatin1String("manually"))
        return farFuture;
    // A day back, so the result is already past and the update is due at once.
    if (kind == QLatin1String("everystart"))
        return now.addDays(-1);

    // The time of day of the last five characters; false when it is no valid time.
    QDateTime candidate;
    const auto atTime = [&](const QString& time)
    {
        if (time.size() != 5)
            return false;
        const int hour = ParseLeadingInt(time.left(2));
        const int minute = ParseLeadingInt(time.right(2));
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
            return false;
        // The candidate starts on the day of now, even if that time has already gone by; each kind
        // below moves it on in its own way. It is set only when the time is valid.
        candidate = QDateTime(now.date(), QTime(hour, minute, 0), Qt::LocalTime);
        return true;
    };

    if (kind == QLatin1String("daily"))
    {
        if (!atTime(parameters))
            return farFuture;
        // A time equal to now still counts for today. At 10:00, "DAILY|10:00" gives today and
        // "DAILY|08:30" gives tomorrow.
        if (candidate < now)
            candidate = candidate.addDays(1);
        return candidate;
    }
    if (kind == QLatin1String("weekly"))
    {
        if (parameters.size() != 13 || !atTime(parameters.right(5)))
            return farFuture;
        // Mark 0 is Sunday (Qt counts Monday 1 .. Sunday 7).
        const auto marked = [&](const QDateTime& day) { return parameters[day.date().dayOfWeek() % 7] != QLatin1Char('0'); };
        // Today and the eight days after it cover a full week even if today's time has passed. On
        // a Wednesday at 10:00, "0001000|08:30" fails for today and is met seven days later. With
        // no day marked nothing is accepted.
        if (!AdvanceDays(candidate, 1, 8, [&](const QDateTime& c) { return c >= now && marked(c); }))
            return farFuture;
        return candidate;
    }
    if (kind == QLatin1String("monthly") || kind == QLatin1String("interval"))
    {
        const qsizetype next = parameters.indexOf(QLatin1Char('|'));
        if (next < 0 || !parameters.contains(QLatin1Char(':')))
            return farFuture;
        int number = ParseLeadingInt(parameters.left(next));
        if (number < 0 || !atTime(parameters.mid(next + 1)))
            return farFuture;
        // Zero is read as the first of the month or as an interval of one day. It also keeps the
        // division by number below from dividing by zero.
        if (number == 0)
            number = 1;
        if (kind == QLatin1String("monthly"))
        {
            // A larger day becomes 31, and months without that day are passed over: on 1 April at
            // 09:00, "MONTHLY|31|08:30" gives 31 May. Such gaps last about two months, so 400 days
            // are enough.
            number = std::min(number, 31);
            if (!AdvanceDays(candidate, 1, 400,
                             [&](const QDateTime& c) { return c >= now && c.date().day() == number; }))
                return farFuture;
            return candidate;
        }
        if (candidate < now)
        {
            // Whole steps of the interval past now, without walking day by day.
            const qint64 late = candidate.daysTo(now);
            candidate = candidate.addDays((late / number) * number);
            while (candidate < now)
                candidate = candidate.addDays(number);
        }
        return candidate;
    }
    // Reached by an empty schedule and by any kind not known above.
    return farFuture;
}

BOOL CAutoUpdate::IsUpdateDue(AutoUpdateSettings settings) const
{
    // Comes first so that a manual schedule is not due even with a stored date in the past.
    if (settings.schedule.compare(QLatin1String("manually"), Qt::CaseInsensitive) == 0)
        return FALSE;
    // Due from the stored second on, not just after it. An "everystart" schedule is due whatever
    // date is stored; every other kind depends on nextAutoUpdate alone, and the schedule text is
    // not worked out again here.
    return settings.nextAutoUpdate <= Now() ||
           settings.schedule.compare(QLatin1String("everystart"), Qt::CaseInsensitive) == 0;
}
