// The selection program's surroundings for one test: a program folder with the default
// databases, the language library and the program file (for its version), in which the test
// process acts as the program, and an in-process run of the program entry whose main dialog ends
// as soon as it shows. Questions are answered and kept by a recording answerer.
#pragma once

#include "Prompt.h"
#include "RecordingAnswerer.h"
#include "TestSupport.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CDastropeApp;
class CDastropeDlg;
class CResultListCtrl;

namespace DastropeTest
{
// build/bin: the programs with their databases.
QString BinFolder();

class DastropeFolder
{
public:
    // The three default databases, the data link of the program database, "Dastrope_en.rcc", the
    // program file and "Dastrope.cfg" with the language "de"; "AutoUpdate.xml" with the auto update
    // off and its notice not due. The user's data folder is "data" in it while it lives (the
    // programs this process starts inherit it).
    DastropeFolder();
    ~DastropeFolder();
    DastropeFolder(const DastropeFolder&) = delete;
    DastropeFolder& operator=(const DastropeFolder&) = delete;

    QString Path() const { return m_dir.Path() + QLatin1Char('/'); }
    QString File(const QString& name) const { return Path() + name; }
    QString Write(const QString& name, const QByteArray& content) const { return m_dir.Write(name, content); }
    void Remove(const QString& name) const;
    // The user's own folder of the selection program, where a session's end keeps its files.
    QString KeptFolder() const { return Path() + QStringLiteral("data/Dastrope/"); }

private:
    TestSupport::TempDir m_dir;
    TestSupport::ScopedEnv m_dataHome{"XDG_DATA_HOME",
                                      QFile::encodeName(Path() + QStringLiteral("data")).constData()};
};

using TestSupport::kQuietAutoUpdate;
using TestSupport::RecordingAnswerer;

struct DastropeRun
{
    QList<Platform::PromptRequest> asked;
    bool mainDialogShown = false;
    int failureText = 0;
    int exitCode = -1;
    // The update notice when one was shown: its link.
    bool noticeShown = false;
    QString noticeUrl;
};

struct DastropeRunOptions
{
    bool answerYes = true;
    // The mount table the program reads for its CD test (none: an empty one).
    QByteArray mountTable;
    // Runs while the main dialog shows (before it is closed).
    std::function<void(CDastropeApp&, CDastropeDlg&)> whileShown;
    // Runs with each question as it is asked, before its answer (a person reading the box).
    std::function<void(const Platform::PromptRequest&)> whenAsked;
};

// The program entry in this process, in the folder.
DastropeRun RunDastrope(const DastropeFolder& folder, const DastropeRunOptions& options = {});

// The cells of the result list whose text is wider than the room its column gives it (the column
// less the style's text margins), one line each: row, column title and text; empty when all show
// whole.
QStringList CutResultCells(const CResultListCtrl& list);
// The pieces of the result list's titles, as their lines show them at the columns' widths, that are
// no whole word of their title (nor its part up to or after a hyphen), one line each: the title and
// the piece; empty when every title breaks between words only.
QStringList BrokenTitleWords(const CResultListCtrl& list);

// Presses a tool-bar button of the main dialog with the mouse, as the operator does, and lets what
// it started run.
void PressToolButton(CDastropeDlg& dialog, unsigned int command);
// Picks a file of a folder in the next file dialog (call it before the command that opens it).
void PickFileOnce(const QString& folder, const QString& name);
// A calibration program "Mirentol" in the folder that notes in the record file (complete once it
// exists) the document it is started with; its path.
QString WriteNotingCalibrationProgram(const DastropeFolder& folder, const QString& record);
// Lets events run until the file exists, at most ten seconds; whether it does.
bool WaitForFile(const QString& path);
} // namespace DastropeTest
