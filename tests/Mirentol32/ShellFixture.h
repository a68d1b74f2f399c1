// The calibration program's surroundings for one test: a program folder with the default
// catalogues, the language library, a settings file and test plug-ins, in which the test process
// acts as the program (its executable path points there), and an in-process run of the program
// entry: process-wide objects, start-up, main window, exit routine, objects destroyed. Questions
// are answered by a recording answerer; the main window ends as soon as it shows.
#pragma once

#include "Prompt.h"
#include "RecordingAnswerer.h"
#include "TestSupport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CMirentol32App;

namespace ShellTest
{
// Build outputs the tests use.
QString BinFolder();       // build/bin: the program, its catalogues and language library
QString TestBinFolder();   // build/tests/bin: test plug-ins and language libraries of other versions

class ShellFolder
{
public:
    // The catalogues, "Mirentol_en.rcc", the core server, the program file (for its version) and
    // "Mirentol32.cfg" with the language "de".
    ShellFolder();
    ~ShellFolder();
    ShellFolder(const ShellFolder&) = delete;
    ShellFolder& operator=(const ShellFolder&) = delete;

    // The folder with a trailing "/".
    QString Path() const { return m_dir.Path() + QLatin1Char('/'); }
    QString File(const QString& name) const { return Path() + name; }
    QString Write(const QString& name, const QByteArray& content) const { return m_dir.Write(name, content); }
    void Remove(const QString& name) const;

    // Settings file with this language (empty: no language attribute).
    void WriteSettings(const QString& language) const;
    // Copies a test plug-in (a file of TestBinFolder) into "Extensions/" under a name, with its
    // device type beside it when given.
    void AddPlugin(const QString& builtName, const QString& name, const QString& deviceType = QString()) const;
    QString ExtensionsFolder() const { return Path() + QStringLiteral("Extensions/"); }

    // The program's trace log and the plug-ins' record file.
    QString LogPath() const { return File(QStringLiteral("Mirentol.log")); }
    QStringList LogLines() const;
    QString RecordPath() const { return File(QStringLiteral("plugins.record")); }
    QStringList RecordLines() const;

private:
    TestSupport::TempDir m_dir;
};

using TestSupport::kQuietAutoUpdate;
using TestSupport::RecordingAnswerer;

struct ProgramRun
{
    QList<Platform::PromptRequest> asked;
    bool mainWindowShown = false;
    int exitCode = -1;
};

struct RunOptions
{
    bool answerYes = true;
    // Runs with the application before start-up (temporary files, ...).
    std::function<void(CMirentol32App&)> beforeStart;
    // Runs while the main window shows; the window is closed afterwards unless it is gone.
    std::function<void(CMirentol32App&)> whileShown;
    // False: the window stays open after whileShown, until the program or the test ends it.
    bool closeWhenShown = true;
    // Called with each question or box as it is asked.
    std::function<void(const Platform::PromptRequest&)> whenAsked;
};

// The program entry in this process, in the folder: objects, start-up, main window, exit routine.
ProgramRun RunProgram(const ShellFolder& folder, const RunOptions& options = RunOptions());

// A state in which the program asks nobody: arrange puts the program into it, restore takes it out.
struct NobodyAsked
{
    const char* name;
    std::function<void()> arrange;
    std::function<void()> restore;
};
// The session ends; an unattended run is open (a listed dialog of the run).
QList<NobodyAsked> WhereNobodyIsAsked();
} // namespace ShellTest
