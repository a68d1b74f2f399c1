// Ids of the calibration program's string table (module "Mirentol", App/resources/strings.xml).
// Every id that more than one source file uses is defined here once.
#pragma once

constexpr int IDS_PROGRAM_NAME = 63;          // "MIRENTOL"
constexpr int IDS_CONFIRMATION = 76;          // "Bestätigung"
constexpr int IDS_ERROR = 92;                 // "Fehler"
constexpr int IDS_COM_FAILED = 112;           // the COM environment could not be initialised
constexpr int IDS_PROGRAM_DB_FAILED = 114;    // the program database could not be opened
constexpr int IDS_SUBSTANCE_DB_FAILED = 118;  // the substance database could not be opened
constexpr int IDS_INFORMATION = 141;          // "Information"
constexpr int IDS_LOADING_DATA = 147;         // "Lade Daten..."
constexpr int IDS_LOADING_EXTENSIONS = 148;   // "Lade Programmerweiterungen..."
constexpr int IDS_STARTING = 228;             // "Starte Anwendung..."
constexpr int IDS_WARNING = 290;              // "Warnung"

// The production database and the login.
constexpr int IDS_CHECKING_DB_STRUCTURE = 72;  // "Überprüfe Datenbank-Struktur..." (splash line)
constexpr int IDS_PRODUCTION_DB_FAILED = 126;  // the production database could not be opened
constexpr int IDS_NO_DB_CONNECTION = 160;      // "keine Datenbankverbindung"

// Login.
constexpr int IDS_LOGIN_NAME_MISSING = 149;    // a user name must be given
constexpr int IDS_LOGIN_WARNING_CAPTION = 291; // "Warnung"

// Documents and production records.
constexpr int IDS_DISCARD_DATA_QUESTION = 81;  // all current data are discarded: go on?
constexpr int IDS_NO_ORDER_NUMBER = 86;        // no PA or VK number given
constexpr int IDS_LOAD_FAILED = 102;           // the data could not be loaded
constexpr int IDS_SAVE_FAILED = 103;           // the data could not be saved
constexpr int IDS_NO_DEVICE_CHOSEN = 113;      // no device chosen yet
constexpr int IDS_OVERWRITE_RECORD = 139;      // a record with the same key exists: overwrite?
constexpr int IDS_XML_FILTER_OPEN = 146;       // "XML Dateien (*.xml)|*.xml|..."
constexpr int IDS_XML_FILTER_SAVE = 218;       // the same text
constexpr int IDS_SAVED = 244;                 // the data were saved
constexpr int IDS_SQL_ERROR = 253;             // "Fehler im SQL."
constexpr int IDS_CALCULATIONS_STALE = 292;    // calculations with changed data: %s the names
constexpr int IDS_PA_TOO_SHORT = 317;
constexpr int IDS_VK_TOO_SHORT = 318;
constexpr int IDS_RECORD_LOCKED = 327;         // user, computer, since
constexpr int IDS_DELETE_QUESTION = 328;
constexpr int IDS_DELETE_BUTTON = 329;         // "&Löschen"
constexpr int IDS_DELETE_ACTION = 330;         // "löschen"
constexpr int IDS_LOAD_ACTION = 331;           // "laden"
constexpr int IDS_LOAD_BUTTON = 362;           // "&Laden"
constexpr int IDS_PRINT_ACTION = 363;          // "drucken"
constexpr int IDS_PRINT_BUTTON = 364;          // "&Drucken"
constexpr int IDS_WRITE_PROTECTED_NEW_REVISION = 390;
constexpr int IDS_NO_ORDER_NUMBERS = 400;      // give a valid VK or PA number
constexpr int IDS_REPORT_NOT_OPENED = 401;     // the print template could not be opened
constexpr int IDS_DELETE_FAILED = 4201;        // the record %s could not be deleted
constexpr int IDS_PRODUCTION_DB_READ_ONLY = 4202; // the production database is read-only
constexpr int IDS_PRODUCTION_DB_MISSING = 4581;   // the configured production database cannot be opened
constexpr int IDS_PRODUCTION_DB_READ_ONLY_PANE = 4582; // the status pane's short form of 4202
constexpr int IDS_LOGIN_NO_PRODUCTION_DB = 4584;   // the login dialog: why the user table was not asked
constexpr int IDS_SAVED_TO_FILE = 4203;        // the data were written to the file %s
constexpr int IDS_FILE_NOT_WRITTEN = 4204;     // the data could not be written to the file %s either
constexpr int IDS_SAVE_OUTCOME_UNKNOWN = 4205; // the connection broke while saving: reload and check
constexpr int IDS_DELETE_OUTCOME_UNKNOWN = 4845; // the connection broke while record %s was deleted: check
constexpr int IDS_SAVE_BEFORE_EXIT = 4580;     // the document holds unsaved work: save it before the end?
constexpr int IDS_SAVE_BEFORE_REPLACING = 4583; // the same before another document replaces it
constexpr int IDS_SAVE_BEFORE_DELETING = 4585;  // the same before the deletion of the open record closes it
// The selection program's hand-over replaces unsaved work (PA, VK, position): save it first?
constexpr int IDS_SAVE_BEFORE_HAND_OVER = 4586;

// The series print: the records it did not print, and why.
constexpr int IDS_SERIES_NOT_PRINTED = 4846;   // these records were not printed:
constexpr int IDS_SERIES_NOT_LOADED = 4847;    // ... not loaded from the production database
constexpr int IDS_SERIES_PRINT_FAILED = 4848;  // ... the print was cancelled or failed
constexpr int IDS_SERIES_NO_TEMPLATE = 4849;   // ... the print template could not be opened

// An SQL script on a catalogue database: what became of the transaction the script began.
// The fields "%s (%s)" name the first statement that is not stored by its line and text.
constexpr int IDS_SQL_SCRIPT_ROLLED_BACK = 4840;      // the script failed: its transaction was rolled back from %s on
constexpr int IDS_SQL_SCRIPT_TRANSACTION_LOST = 4841; // the connection broke inside it: the server undid it from %s on
constexpr int IDS_SQL_SCRIPT_COMMIT_UNKNOWN = 4842;   // the connection broke during its COMMIT: check
constexpr int IDS_SQL_SCRIPT_NOT_COMMITTED = 4843;    // the script %s ended inside it: rolled back from %s on (database %s)
constexpr int IDS_SQL_SCRIPT_STILL_OPEN = 4844;       // it could not be rolled back: end the program
constexpr int IDS_SQL_SCRIPT_SERVER_ROLLED_BACK = 4851; // the server rolled it back (deadlock) from %s on
constexpr int IDS_SQL_SCRIPT_COMMITTED_BEFORE = 4852;   // the failing statement committed it before it ran
constexpr int IDS_SQL_SCRIPT_IMPLICIT_UNKNOWN = 4853;   // the connection broke during line %s (%s), which commits it: check
constexpr int IDS_SQL_SCRIPT_XA_PREPARED = 4854;        // the prepared XA branch %s stays: XA ROLLBACK %s / XA COMMIT %s
// Outside a transaction: the statements from line %s (%s) on were not run, those before are stored.
constexpr int IDS_SQL_SCRIPT_NOT_RUN = 4855;
// Outside a transaction: the connection broke during the statement in line %s (%s): check.
constexpr int IDS_SQL_SCRIPT_ANSWER_UNKNOWN = 4856;

// Why the production database refused a save, its check or the creation of its tables: the names
// of fields that no page shows, then the reasons.
constexpr int IDS_FIELD_REVISION_USER = 4660;    // "Benutzer der Revision"
constexpr int IDS_FIELD_VERSION = 4661;          // "Programmversion"
constexpr int IDS_FIELD_CALCULATION_NAME = 4662; // "Name der Umrechnung"
constexpr int IDS_FIELD_UNIT = 4663;             // "Einheit"
constexpr int IDS_FIELD_TAG_NUMBER = 4664;       // "TAG-Nummer"
constexpr int IDS_FIELD_SCALE_LABEL = 4665;      // "Skalenbeschriftung"
constexpr int IDS_FIELD_TRANSMITTER_VALUE = 4666; // "Transmitterwert"
constexpr int IDS_FIELD_COMPUTER_NAME = 4667;    // "Computername"
constexpr int IDS_DB_TEXT_TOO_LONG = 4670;       // field, limit in characters, text, its length
constexpr int IDS_DB_TEXT_TOO_LONG_BYTES = 4671; // field, limit in bytes, text, its length
constexpr int IDS_DB_TABLE_MISSING = 4672;       // table
constexpr int IDS_DB_COLUMN_MISSING = 4673;      // table, column
constexpr int IDS_DB_COLUMN_TYPE = 4674;         // column, table
constexpr int IDS_DB_TABLE_NOT_CREATED = 4675;   // table
constexpr int IDS_DB_OTHER_BENCH_LOCKS = 4676;   // another bench kept the records locked too long
constexpr int IDS_DB_STATEMENT_BINLOG = 4677;    // the server logs statements: binlog_format ROW or MIXED
constexpr int IDS_DB_CONNECTION_LOST = 4678;     // the connection to the server is broken
constexpr int IDS_DB_TABLES_MISSING = 4821;      // the tables a database lacks
constexpr int IDS_DB_CREATE_TABLES_HINT = 4822;  // the settings page creates them
constexpr int IDS_DB_STATEMENT_REFUSED = 4679;   // the database refused a statement (its words in the log)
constexpr int IDS_DB_SAVING = 4680;              // the busy note's first line
constexpr int IDS_DB_SAVE_WAITS = 4681;          // ... waits for another bench
constexpr int IDS_DB_SAVE_WAITS_FOR = 4682;      // ... waits for another bench: who
constexpr int IDS_DB_LOGIN_REFUSED = 4683;       // the server refused the connection's account
constexpr int IDS_DB_CONNECTION_LIMIT = 4684;    // the server takes no further connection
constexpr int IDS_DB_SERVER_UNREACHABLE = 4685;  // the server cannot be reached
constexpr int IDS_DB_NOT_OPENED = 4686;          // the connection was not opened (its words in the log)
constexpr int IDS_DB_DELETING = 4687;            // the busy note's first line while a record is deleted
constexpr int IDS_DB_LOCKING = 4688;             // ... while a record's lock is taken
constexpr int IDS_DB_UNLOCKING = 4689;           // ... while a record's lock is released
constexpr int IDS_DB_WORK_WAITS = 4690;          // ... waits for another bench
constexpr int IDS_DB_WORK_WAITS_FOR = 4691;      // ... waits for another bench: who
constexpr int IDS_DB_CHECKING = 4692;            // ... while the production database is checked
constexpr int IDS_DB_LOADING = 4693;             // ... while a record is loaded
constexpr int IDS_DB_READING = 4694;             // ... while records or their locks are looked up
constexpr int IDS_DB_CREATING_TABLES = 4695;     // ... while the tables are created
constexpr int IDS_DB_LOADING_SERIES = 4696;      // ... while the records of a series are loaded
constexpr int IDS_EXIT_LOCK_KEPT = 4697;         // the exit could not release these records' locks: what to do
constexpr int IDS_DB_SERVER_TOO_SLOW = 4698;     // a write ran out of time without another bench's locks
constexpr int IDS_DB_SERVER_NOT_IN_TIME = 4699;  // a read was not answered in time: the connection stays
constexpr int IDS_NOTHING_DELETED = 4700;        // the deletion stopped before it deleted anything
constexpr int IDS_RECORD_NOT_STEPPED = 4701;     // the record step loaded no other record
constexpr int IDS_DB_NOT_CHECKED = 4702;         // the check of the connection did not end
// Lock rows of this program and of another program of the same user.
constexpr int IDS_TAKE_OVER_RECORD = 4880;       // record, computer, since: held by another program of yours: take it over?
constexpr int IDS_RECORD_TAKEN_OVER = 4881;      // record, computer, since: another program of yours took it over
constexpr int IDS_TAKEN_OVER_LOCK_LEFT = 4882;   // ... its lock is that program's: this one released nothing
constexpr int IDS_OWN_LOCK_GONE = 4883;          // record: the lock row this program wrote is gone
constexpr int IDS_LOCK_NOT_RELEASED_YET = 4884;  // records: not released now (the server did not answer): later

// Record selection.
constexpr int IDS_SELECT_RECORD_FIRST = 164;  // "Bitte wählen Sie zuerst einen Datensatz aus."
constexpr int IDS_COLUMN_PA_NUMBER = 359;     // "PA-Nummer"
constexpr int IDS_COLUMN_VK_NUMBER = 360;     // "VK-Nummer"
constexpr int IDS_COLUMN_POSITION = 361;      // "Position"
constexpr int IDS_COLUMN_REVISION = 392;      // "Rev."
constexpr int IDS_RECORD_SEARCHING = 4741;        // a search under way that takes its time
constexpr int IDS_RECORD_SEARCH_NO_ANSWER = 4742; // the server did not answer the search
constexpr int IDS_RECORD_SEARCH_FAILED = 4743;    // the database refused the search (its words in the log)
constexpr int IDS_ERP_SCALE_VALUES_LEFT_OUT = 4744; // the order system's values of these scale fields were not read
constexpr int IDS_ERP_TAGS_LEFT_OUT = 4745;       // the order system's tags were not read: the record's go to the transmitter
constexpr int IDS_ERP_NOT_OFFERED = 4746;         // whether the order system has data for the scale was not read

// Documents shown in the desktop's programs.
constexpr int IDS_MAKER_WEB_PAGE = 375;           // the maker's web page
constexpr int IDS_NO_PDF_VIEWER = 398;            // no program shows PDF files
constexpr int IDS_NO_VIEWER_FOR_EXTENSION = 399;  // no program shows FILE_EXTENSION files

// Position numbers are shown and typed with this many digits ("%04d").
constexpr int POSITION_NUMBER_WIDTH = 4;
