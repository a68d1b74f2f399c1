// The calibration program as an operator starts it: its own process in a program folder with the
// default catalogues and two plug-ins, offscreen, ended by the desktop's SIGTERM while its main
// window is open. Once as built, once built with the address sanitizer. And both programs started
// where there is no display.
#include "ShellFixture.h"

#include "ProgramInfo.h"
#include "ProgramMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace ShellTest;

namespace
{
// Empty parts are dropped, so the newline at the end of a file adds no entry and last() is the
// last written line.
QStringList FileLines(const QString& path)
{
    QStringList lines = QString::fromUtf8(TestSupport::ReadFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}

// Sets up a program folder, starts the program there, waits until both plug-ins have left their
// mark in the record file, sends SIGTERM and then judges the exit, the log and the record. It
// returns void because the fatal ASSERT macros need that; such a failure leaves only this
// function.
void RunWholeProgram(const QString& program, const QString& plugin)
{
    TestSupport::TempDir dir;
    const QString folder = dir.Path() + QLatin1Char('/');
    // The program with the platform library and the core server beside it, as it is installed.
    for (const char* name :
         {"TQS32DB.mdb", "TQS32DB.udl", "Messstoffdatenbank.mdb", "Mirentol_en.rcc", "libPlatform.so", "Mirentol32_Core"})
        ASSERT_TRUE(QFile::copy(BinFolder() + QLatin1String(name), folder + QLatin1String(name))) << name;
    // Takes the name Mirentol whichever build it comes from, so both tests run the same steps.
    ASSERT_TRUE(QFile::copy(program, folder + QStringLiteral("Mirentol"))) << qPrintable(program);
    QFile::setPermissions(folder + QStringLiteral("Mirentol"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Logged in automatically: no login dialog waits for a person.
    dir.Write(QStringLiteral("Mirentol32.cfg"),
              "<?xml version=\"1.0\"?>\n<mirentol32-settings><tqs language=\"de\" autologon=\"1\"/></mirentol32-settings>\n");
    dir.Write(QStringLiteral("AutoUpdate.xml"),
              "<autoupdate><settings protocol=\"NONE\" nextupdatenotify=\"2100-01-01 00:00:00\"/></autoupdate>");
    QDir().mkpath(folder + QStringLiteral("Extensions"));
    // Both plug-ins are copies of one library under two names, told apart in the record by file
    // name. The .type file written next belongs to the beta copy alone.
    for (const char* name : {"alpha.so", "beta.so"})
        ASSERT_TRUE(QFile::copy(TestBinFolder() + plugin, folder + QStringLiteral("Extensions/") + QLatin1String(name)));
    dir.Write(QStringLiteral("Extensions/beta.so.type"), "TRANSMITTER-HART-Beta");
    const QString record = folder + QStringLiteral("plugins.record");

    // Declared after the temporary folder and so destroyed before it: if an assertion returns
    // early, QProcess ends the program before its folder goes.
    QProcess process;
    // Starts from the tester's environment and changes only what the run needs. The configuration
    // folder is moved to the tests' own root, so settings in the account's usual place are left
    // alone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), TestSupport::ProcessTempRoot() + QStringLiteral("/config"));
    env.insert(QStringLiteral("MIRENTOL_SHELL_PLUGIN_RECORD"), record);
    // Read only by the sanitizer build. Leaks are not looked for, so they cannot change the exit
    // code, and the first memory error ends the program.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:halt_on_error=1"));
    process.setProcessEnvironment(env);
    process.start(folder + QStringLiteral("Mirentol"), {});
    ASSERT_TRUE(process.waitForStarted(10000));

    // The plug-ins are loaded just before the main window: from then on the program ends cleanly
    // on SIGTERM.
    QElapsedTimer clock;
    clock.start();
    // Looks every 20 ms, for at most 60 seconds, for two " edition " lines, one from each plug-in.
    while (FileLines(record).filter(QStringLiteral(" edition ")).size() < 2 && clock.elapsed() < 60000 &&
           process.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().constData();
    // Tells a loop that ran out of time from one that found both plug-ins; without both, the
    // signal could come before the program is ready for it.
    ASSERT_EQ(FileLines(record).filter(QStringLiteral(" edition ")).size(), 2);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(60000));

    // Reading empties the buffer, so the text is kept for all the checks below.
    const QByteArray errors = process.readAllStandardError();
    // A process that dies of a signal counts as CrashExit. NormalExit with code 0 therefore shows
    // that the program handled SIGTERM itself and left through its regular end.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << errors.constData();
    EXPECT_EQ(process.exitCode(), 0) << errors.constData();
    EXPECT_FALSE(errors.contains("AddressSanitizer")) << errors.constData();

    const QStringList log = FileLines(folder + QStringLiteral("Mirentol.log"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.first().contains(QLatin1String("TraceLog START")));
    EXPECT_TRUE(log.last().contains(QLatin1String("TraceLog END"))) << "nothing reaches the log after its end line";
    EXPECT_EQ(log.filter(QStringLiteral("System Shutdown event received")).size(), 1);
    EXPECT_EQ(log.filter(QStringLiteral("Cleaning up...")).size(), 1);
    EXPECT_EQ(log.filter(QStringLiteral("released ")).size(), 0);
    const QString user = Platform::UserName();
    // contains() on the list compares whole lines, so the text must match to its end. The language
    // de is the one set in Mirentol32.cfg above.
    const QStringList lines = FileLines(record);
    for (const char* name : {"alpha.so", "beta.so"})
        EXPECT_TRUE(lines.contains(QLatin1String(name) + QStringLiteral(" destroy words 11111 user ") + user +
                                   QStringLiteral(" language de")))
            << name << ": released at the end with the document and the settings still there\n"
            << qPrintable(lines.join(QLatin1Char('\n')));
}
} // namespace

TEST(ProgramProcess, StartsAndEndsWhenTheSessionEnds)
{
    RunWholeProgram(BinFolder() + QStringLiteral("Mirentol"), QStringLiteral("ShellTestPlugin.so"));
}

TEST(ProgramProcess, StartsAndEndsUnderTheAddressSanitizer)
{
    // Program and plug-in are both taken in their sanitizer builds, so memory errors on either
    // side of the plug-in boundary are reported.
    RunWholeProgram(TestBinFolder() + QStringLiteral("asan/Mirentol"), QStringLiteral("ShellTestPluginAsan.so"));
}

TEST(ProgramProcess, WithoutADisplayBothProgramsSaySoInOneLineAndLeaveNoCrashReport)
{
    for (const char* name : {"Mirentol", "Dastrope"})
    {
        SCOPED_TRACE(name);
        TestSupport::TempDir dir;
        const QString folder = dir.Path() + QLatin1Char('/');
        // The program and its platform library are enough here, because the program ends before it
        // needs catalogues or plug-ins.
        for (const QString& file : {QString::fromLatin1(name), QStringLiteral("libPlatform.so")})
            ASSERT_TRUE(QFile::copy(BinFolder() + file, folder + file)) << qPrintable(file);
        QFile::setPermissions(folder + QLatin1String(name),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM goes as well: a test run that is itself offscreen would pass it on, and
        // the program would then start without needing a display.
        for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(variable));
        // The message is compared byte for byte, so the language of the tester's account must not
        // change it. LC_ALL overrides the other locale variables.
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(env);
        process.start(folder + QLatin1String(name), {});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QByteArray errors = process.readAllStandardError();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << errors.constData();
        EXPECT_EQ(process.exitCode(), ProgramMainNoDisplayExitCode) << errors.constData();
        // Equality rather than contains(): any further line on the error output, from Qt for
        // example, fails the test.
        EXPECT_EQ(errors, QByteArray(name) +
                              " needs a graphical display, but none can be reached (DISPLAY is not set).\n");
        // Leaving for want of a display is an orderly end, so no error report may appear in the
        // program's folder.
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("ERRORLOG.TXT")));
    }
}
