// The auto update as a program runs it at start-up, with the program's own texts: the notice while
// it is switched off, the update when it is due, the messages of its failures and the hand-over to
// the outside updater. Both programs call it.
#pragma once

class CTraceLogger;
class CWinAppEx;
class QString;
class QWidget;

// String ids of the texts the calling program shows (its string table).
struct AutoUpdateStartupTexts
{
    int programName;   // message caption, before ": " and the error word
    int failed;        // the update ended with errors
    int initFailed;    // the update could not be initialised
    int listFailed;    // the update list could not be fetched
    int ending;        // splash: the program ends for the update
    int updaterFailed; // the outside updater could not be started
    int succeeded;     // splash: the update succeeded
    int errorWord;     // "Fehler"
    int starting;      // splash: the program starts
    int running;       // splash: the update runs
    int webPage;       // address of the product's download page, for the notice
};

// The calibration program's texts.
constexpr AutoUpdateStartupTexts kMirentolAutoUpdateTexts{63, 64, 65, 66, 67, 68, 69, 92, 228, 272, 375};

// Runs the update from "AutoUpdate.xml" in the application folder (GetAppFolder), with the splash
// window as its progress window and messages over owner. True when the outside updater
// ("AutoUpdate" in the application folder) took over: the program must end.
bool RunStartupAutoUpdate(CWinAppEx& app, const AutoUpdateStartupTexts& texts, CTraceLogger* logger,
                          QWidget* owner, const QString& appFolder);
