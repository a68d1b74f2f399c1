/*
 * Fills the settings record with its starting values and converts its times and protocol numbers
 * to and from the words the stores hold. Reading is lenient: a text that cannot be read gives the
 * caller's fallback or protocol 0, not an error.
 */
#include "AutoUpdateSettings.h"

const char* const AutoUpdateDefaultPassword = "autoupdate@example.com";

void AutoUpdateSettings::SetDefaults()
{
    protocol = AUTOUPDATE_PROTOCOL_NONE;
    baseDir.clear();
    userName.clear();
    password.clear();
    // Far ahead, so a record nobody has filled in does not fall due by its date.
    nextAutoUpdate = AutoUpdateTime(2100, 12, 31);
    schedule = QStringLiteral("MANUALLY");
    packages.clear();
    extraParams.clear();
    nextUpdateNotify = AutoUpdateTime(1900, 1, 1);
    enableUpdateNotify = false;
}

QDateTime AutoUpdateTime(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

QString FormatAutoUpdateTime(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

QDateTime ParseAutoUpdateTime(const QString& text, const QDateTime& fallback)
{
    if (text.size() != 19)
        return fallback;
    // Separators are not looked at, and toInt gives 0 for a part that is no number: month 0 makes
    // the date invalid and leads to fallback, while hour 0 is a valid midnight.
    const auto number = [&](int at, int length) { return text.mid(at, length).toInt(); };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid())
        return fallback;
    return QDateTime(date, time, Qt::LocalTime);
}

QString AutoUpdateProtocolWord(int protocol)
{
    switch (protocol)
    {
    case AUTOUPDATE_PROTOCOL_FILE:
        return QStringLiteral("FILE");
    case AUTOUPDATE_PROTOCOL_FTP:
        return QStringLiteral("FTP");
    case AUTOUPDATE_PROTOCOL_HTTP:
        return QStringLiteral("HTTP");
    default:
        return QStringLiteral("NONE");
    }
}

int AutoUpdateProtocolFromWord(const QString& word)
{
    // The compare is case-sensitive, so "ftp" reads as protocol 0.
    if (word == QLatin1String("FILE"))
        return AUTOUPDATE_PROTOCOL_FILE;
    if (word == QLatin1String("FTP"))
        return AUTOUPDATE_PROTOCOL_FTP;
    if (word == QLatin1String("HTTP"))
        return AUTOUPDATE_PROTOCOL_HTTP;
    return AUTOUPDATE_PROTOCOL_NONE;
}
