// The selection database "Dastrope.mdb" beside the program: the device families the device page
// offers (pictures, V-number masks, device types, names, description documents and tips in several
// languages) and the message texts by key and language. One process-wide instance, g_dpxDb,
// owns the connection; every query of the program on this database runs on its session.
//
// Opening: a data-link file when one is named; else (and when it fails) the database file in the
// program folder directly, read-only, then once more with the share-deny mode. The database
// password of that direct open is the setting HKLM "SOFTWARE\Tervan\Dastrope" "DatabasePassword"
// (default as shipped); it goes only to the provider and is never logged.
#pragma once

#include "DataSource.h"
#include "Session.h"
#include "WinTypes.h"

#include <QByteArray>
#include <QString>

#include <vector>

class CTraceLogger;

// One row of the table "DeviceFamilies" as the device page reads it.
struct DeviceFamilyRecord
{
    int Id = 0;
    QString VNumberMask;
    QString TypeId;
    QByteArray Picture;
    bool ElectricOutput = false;
};

class CDpxDb
{
public:
    static const char* const RegistryKey;           // "SOFTWARE\Tervan\Dastrope"
    static const char* const RegistryPasswordValue; // "DatabasePassword"
    static const char* const DatabaseFileName;      // "Dastrope.mdb"

    CDpxDb();
    ~CDpxDb();
    CDpxDb(const CDpxDb&) = delete;
    CDpxDb& operator=(const CDpxDb&) = delete;

    // Opens the database (data link, else the file in the program folder); S_OK or the failure.
    HRESULT Open(const QString& dataLinkPath = QString());
    void Close();
    bool IsOpen() const { return m_session.IsOpen(); }
    CSession* GetSession() { return &m_session; }
    // Why the last Open failed (names files, never the password).
    const QString& GetErrorText() const { return m_error; }

    // The folder the database file is looked for in, with a trailing "/" (the program folder unless
    // set; a last folder named like "debug" or "release" is left out).
    void SetProgramFolder(const QString& folder) { m_programFolder = folder; }
    QString ProgramFolder() const;
    // The password of the direct open (the setting, or its default).
    static QString GetDatabasePassword();

    // A column of a family as text; empty when the column name is not a plain name, the query
    // fails or there is no such family.
    QString GetDeviceFamilyField(const QString& column, int familyId);
    // The family's name (description document, tip) in the language ("de"), else the English one.
    QString GetFamilyName(int familyId, const QString& language);
    QString GetFamilyDescription(int familyId, const QString& language);
    QString GetFamilyTip(int familyId, const QString& language);
    // The family's own text for the result list's tip in the language (English for a code that is
    // no language code), trimmed; empty when there is none.
    QString GetFamilyResultTip(int familyId, const QString& language);
    // Every family, ordered by Id.
    std::vector<DeviceFamilyRecord> ReadFamilies();
    // One family by Id; false when there is none.
    bool ReadFamily(int familyId, DeviceFamilyRecord* record);

    // A message text by key and language: true with the stored text (escapes not resolved) when
    // a row was found; false when the query failed (*failed set) or found nothing.
    bool ReadMessage(const QString& key, const QString& language, QString* text, bool* failed);

    void SetLogger(CTraceLogger* logger) { m_logger = logger; }

private:
    HRESULT OpenDirect(const QString& mode);
    QString LanguageField(int familyId, const QString& language, const char* suffix);

    CSession m_session;
    CDataSource m_dataSource;
    QString m_programFolder;
    QString m_error;
    CTraceLogger* m_logger = nullptr;
};

// The program's selection database while the program runs; null before and after.
extern CDpxDb* g_dpxDb;

// Whether a text may stand in SQL as a column name built from it: letters, digits and "_".
bool IsPlainColumnName(const QString& name);
// Whether a text is a language code fit for the language columns: two lower-case letters.
bool IsLanguageColumnCode(const QString& language);
