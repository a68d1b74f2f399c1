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
