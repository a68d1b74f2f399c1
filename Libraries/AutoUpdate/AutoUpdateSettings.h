// The auto-update settings record: protocol and base location of the update source, the FTP
// account, the schedule and the next update time, the installation's packages and the time of the
// next update notice. Copied by value between the engine, the settings dialog and the programs.
#pragma once

#include <QDateTime>
#include <QString>

enum AutoUpdateProtocol : int
{
    AUTOUPDATE_PROTOCOL_NONE = 0,
    AUTOUPDATE_PROTOCOL_HTTP = 1,
    AUTOUPDATE_PROTOCOL_FTP = 2,
    AUTOUPDATE_PROTOCOL_FILE = 3
};

struct AutoUpdateSettings
{
    AutoUpdateSettings() { SetDefaults(); }
    void SetDefaults();

    int protocol;
    QString baseDir;
    QString userName;
    // Plain while in memory; scrambled in the stores and never written to a log.
    QString password;
    QDateTime nextAutoUpdate;
    QString schedule;
    QString packages;
    QString extraParams;
    QDateTime nextUpdateNotify;
    bool enableUpdateNotify;
};

// The password an empty one reads as (the usual anonymous-FTP convention).
extern const char* const AutoUpdateDefaultPassword;

// Local date and time from its parts (milliseconds 0).
QDateTime AutoUpdateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// "yyyy-MM-dd hh:mm:ss" as the stores write it, and back: a text not of 19 characters, or one whose
// numbers do not form a date and time, leaves fallback.
QString FormatAutoUpdateTime(const QDateTime& time);
QDateTime ParseAutoUpdateTime(const QString& text, const QDateTime& fallback);
// Protocol number and its word in the stores ("NONE", "HTTP", "FTP", "FILE"; any other number is
// written "NONE", any other word reads as 0).
QString AutoUpdateProtocolWord(int protocol);
int AutoUpdateProtocolFromWord(const QString& word);
