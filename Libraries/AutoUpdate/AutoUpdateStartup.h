// The auto update as a program runs it at start-up, with the program's own texts: the notice while
// it is switched off, the update when it is due, the messages of its failures and the hand-over to
// the outside updater. Both programs call it.
#pragma once

#include <QString>

#include <functional>

class CTraceLogger;
class CWinAppEx;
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

// What a program changes of the switched-off case (the notice): none of it for the calibration
// program.
struct AutoUpdateNoticeOptions
{
    // Runs first when the update is switched off; false ends the switched-off case at once (no
    // notice; the caller decides what follows).
    std::function<bool()> beforeNotice;
    // The notice is never shown (the settings are not touched either).
    bool suppressNotice = false;
    // The notice's link; none: the program's text webPage.
    std::function<QString()> noticeUrl;
    // The notice dialog's own numbers in the program's string table (0: the library's).
    int noticeDialogId = 0;
    int noticeTextId = 0;
};

// The calibration program's texts.
constexpr AutoUpdateStartupTexts kMirentolAutoUpdateTexts{63, 64, 65, 66, 67, 68, 69, 92, 228, 272, 375};

// Runs the update from "AutoUpdate.xml" in the application folder (GetAppFolder), with the splash
// window as its progress window and messages over owner. True when the outside updater
// ("AutoUpdate" in the application folder) took over: the program must end.
bool RunStartupAutoUpdate(CWinAppEx& app, const AutoUpdateStartupTexts& texts, CTraceLogger* logger,
                          QWidget* owner, const QString& appFolder, const AutoUpdateNoticeOptions& notice = {});
