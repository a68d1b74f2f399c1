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

// Record selection.
constexpr int IDS_SELECT_RECORD_FIRST = 164;  // "Bitte wählen Sie zuerst einen Datensatz aus."
constexpr int IDS_COLUMN_PA_NUMBER = 359;     // "PA-Nummer"
constexpr int IDS_COLUMN_VK_NUMBER = 360;     // "VK-Nummer"
constexpr int IDS_COLUMN_POSITION = 361;      // "Position"
constexpr int IDS_COLUMN_REVISION = 392;      // "Rev."

// Position numbers are shown and typed with this many digits ("%04d").
constexpr int POSITION_NUMBER_WIDTH = 4;
