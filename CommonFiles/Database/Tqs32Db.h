// The program database "TQS32DB.mdb": the catalogues of the system (device families and types,
// pipe sizes, cones, floats, float materials, units, electric output signals) with the translated
// descriptions of their records. One instance per program, lent to pages, dialogs and plug-ins.
//
// Most users borrow the open session and run their own SQL on it:
//
//     CDynamicRecordSetOleDb rs;
//     rs.Open(*db.GetSession(), "SELECT [TQS_ID] FROM [TQS_Cone] WHERE [FK_Type]=?", {typeId});
//
// Opening: the data-link file "TQS32DB.udl" in the folder of the registry value
// HKLM "SOFTWARE\Tervan\TQS32-Core" "Path" (beside the program when the value is missing or
// empty); when that fails, the database file "TQS32DB.mdb" beside the program directly (an SQLite
// file under its old name; read-write or read-only as asked, then once more read-only). The
// database password of that direct open is the setting HKLM "SOFTWARE\Tervan\TQS32-Core"
// "DatabasePassword" (default as shipped); it is passed to the provider and never logged. An SQLite
// file is checked page by page when it is opened: a damaged one counts as one that cannot be
// opened. When the fall-back serves, a warning names the data link, why it failed and the file used
// instead (GetWarningText, and a warn line in the trace log).
//
// The program keeps the database open for its whole run: on a server, a connection that the server
// ended (idle beyond its wait_timeout, or restarted) is opened anew by the first statement that
// finds it gone, for every borrower of the session alike (ConnectionRenewal.h).
//
// Other log lines are written at level error, only while an owner has attached a logger (SetLogger).
#pragma once

#include "DataSource.h"
#include "Session.h"
#include "TraceLog.h"
#include "WinTypes.h"

#include <QString>

#include <functional>

class CDynamicRecordSetOleDb;

class Tqs32Db
{
public:
    // String ids of the message shown when a unit cannot be checked (text, caption).
    static constexpr int IDS_UNIT_NOT_FOUND = 271; // "Die Einheit konnte in der Datenbank nicht gefunden werden."
    static constexpr int IDS_ERROR_CAPTION = 92;   // "Fehler"

    // The registry key and values of the database folder and of the direct open's password.
    static const char* const RegistryKey;          // "SOFTWARE\Tervan\TQS32-Core"
    static const char* const RegistryPathValue;    // "Path"
    static const char* const RegistryPasswordValue; // "DatabasePassword"

    Tqs32Db();
    virtual ~Tqs32Db();
    Tqs32Db(const Tqs32Db&) = delete;
    Tqs32Db& operator=(const Tqs32Db&) = delete;

    // Folder of the running program with a trailing "/"; a last folder whose name contains
    // "debug" or "release" (any case) is left out, so a build folder finds the files above it.
    static QString GetModuleFolder();
    // The password of the direct open (the setting, or its default).
    static QString GetDatabasePassword();

    // Attaches the logger of the failure lines (none switches logging off).
    void SetLogger(CTraceLogger* logger) { m_logger = logger; }
    // Shows the error message of GetOutputSignalUnits (string ids of text and caption); the
    // program connects its message box. Without one the failure is only logged.
    void SetMessageHandler(std::function<void(int textId, int captionId)> handler) { m_showMessage = std::move(handler); }

    // Opens data source and session (see above). S_OK, or a failure with GetErrorText naming the
    // files or the server that could not be opened. Writes no log line but the fall-back's warning.
    HRESULT Open(int readOnly);
    // Closes the session, then the data source; safe when nothing is open.
    void Close();
    // Why the last Open failed; empty after a success.
    const QString& GetErrorText() const { return m_error; }
    // After an Open that took the fall-back: what failed and which file serves instead; empty when
    // the data link served or the open failed.
    const QString& GetWarningText() const { return m_warning; }

    // The session for the callers' record sets; valid while the database is open.
    CSession* GetSession() { return &m_session; }
    CDataSource* GetDataSource() { return &m_dataSource; }

    // 1 when the unit (id) is allowed for the electric output signal (id) in the quantity group
    // (1 volume flow, 2 mass flow, 3 temperature, 4 pressure, 5 density, 6 viscosity); 0 when it
    // is not or the question cannot be answered (then the message is shown when showMessage is
    // set).
    int GetOutputSignalUnits(int outputSignal, int unitType, int unitId, int showMessage);
    // The description of a catalogue record (table with its language table, such as "TQS_Type"
    // with "Mas_Type") in a language ("de", "en", ...): empty when there is none, "?" when the
    // query cannot run. At most 50 characters.
    QString GetTranslation(const QString& table, const QString& langTable, int id, const QString& language);
    // The device family of a V-number: the family whose "VNumberMask" equals it, else the first
    // whose mask matches it as a LIKE pattern ("*" as "%"); 0 when none or on failure.
    short GetDeviceFamily(const QString& vNumber);
    // The same for a V-number mask of the selection program's families ("VX70*").
    int GetDeviceFamilyByVNumberMask(const QString& mask) { return GetDeviceFamily(mask); }

private:
    HRESULT OpenDirect(const QString& mode);
    // The open data source's file passes SQLite's quick check; else it is closed with the damage
    // added to the error text.
    HRESULT CheckFile();
    void AddError(const QString& text);
    void LogError(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A query that failed: at error, or at debug while the connection is gone (logged once).
    void LogOpenFailure(int line, const CDynamicRecordSetOleDb& rs);
    void LogWarning(int line, const QString& text);
    int UnitError(int showMessage);

    CSession m_session;
    CDataSource m_dataSource;
    CTraceLogger* m_logger = nullptr;
    std::function<void(int, int)> m_showMessage;
    QString m_error;
    QString m_warning;
};
