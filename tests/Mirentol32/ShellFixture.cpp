#include "ShellFixture.h"

#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"

#include "ProgramInfo.h"
#include "ThreadDialog.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ShellTest
{
QString BinFolder() { return QStringLiteral(MIRENTOL_BIN_DIR "/"); }

QString TestBinFolder() { return QStringLiteral(MIRENTOL_TEST_BIN_DIR "/"); }

ShellFolder::ShellFolder()
{
    // The core server with the platform library beside it, as installed: the main window registers
    // and starts it (its service unit, which registration removes, never in the real configuration).
    for (const char* name : {"TQS32DB.mdb", "TQS32DB.udl", "Messstoffdatenbank.mdb", "Mirentol_en.rcc",
                             "Mirentol32_Core", "libPlatform.so"})
        EXPECT_TRUE(QFile::copy(BinFolder() + QLatin1String(name), File(QLatin1String(name))))
            << name << " is missing in " << qPrintable(BinFolder());
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(TestSupport::ProcessTempRoot() + QStringLiteral("/config")).constData(), 1);
    // The program file only lends the process its version.
    EXPECT_TRUE(QFile::link(BinFolder() + QStringLiteral("Mirentol"), File(QStringLiteral("Mirentol"))));
    WriteSettings(QStringLiteral("de"));
    // The auto update off and its notice not due: start-up goes straight on.
    Write(QStringLiteral("AutoUpdate.xml"), kQuietAutoUpdate);
    QDir().mkpath(ExtensionsFolder());
    Platform::OverrideExecutablePath(File(QStringLiteral("Mirentol")));
    ::setenv("MIRENTOL_SHELL_PLUGIN_RECORD", QFile::encodeName(RecordPath()).constData(), 1);
}

ShellFolder::~ShellFolder()
{
    ::unsetenv("MIRENTOL_SHELL_PLUGIN_RECORD");
    Platform::OverrideExecutablePath(QString());
}

void ShellFolder::Remove(const QString& name) const { QFile::remove(File(name)); }

void ShellFolder::WriteSettings(const QString& language) const
{
    const QByteArray attribute =
        language.isNull() ? QByteArray() : QByteArray(" language=\"") + language.toUtf8() + '"';
    Write(QStringLiteral("Mirentol32.cfg"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mirentol32-settings>\n  <tqs" + attribute +
              "/>\n</mirentol32-settings>\n");
}

void ShellFolder::AddPlugin(const QString& builtName, const QString& name, const QString& deviceType) const
{
    ASSERT_TRUE(QFile::copy(TestBinFolder() + builtName, ExtensionsFolder() + name)) << qPrintable(builtName);
    if (!deviceType.isNull())
        Write(QStringLiteral("Extensions/") + name + QStringLiteral(".type"), deviceType.toUtf8());
}

namespace
{
QStringList FileLines(const QString& path)
{
    QStringList lines = QString::fromUtf8(TestSupport::ReadFile(path)).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Closes the main window once it shows (after the test's own step).
class MainWindowCloser : public QObject
{
public:
    MainWindowCloser(CMirentol32App& app, const RunOptions& options, ProgramRun& run)
        : m_app(app), m_options(options), m_run(run)
    {
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        // The login asks when the program starts without words: the operator takes the name it
        // proposes, without a password.
        if (event->type() == QEvent::Show && object->inherits("CLoginDlg"))
        {
            QPointer<QDialog> login = static_cast<QDialog*>(object);
            QTimer::singleShot(0, this, [login] {
                if (login)
                    login->accept();
            });
        }
        if (event->type() == QEvent::Show && object->inherits("CMirentol32Dlg") && !m_run.mainWindowShown)
        {
            m_run.mainWindowShown = true;
            QPointer<QWidget> window = static_cast<QWidget*>(object);
            QTimer::singleShot(0, this, [this, window] {
                if (m_options.whileShown)
                    m_options.whileShown(m_app);
                if (!m_options.closeWhenShown)
                    return;
                // Ended as the framework ends a dialog: the operator's closing question is the
                // main window's own tests' business.
                QTimer::singleShot(0, this, [window] {
                    if (auto* dialog = qobject_cast<QDialog*>(window.data()))
                        dialog->done(1);
                    else if (window)
                        window->close();
                });
            });
        }
        return false;
    }

private:
    CMirentol32App& m_app;
    const RunOptions& m_options;
    ProgramRun& m_run;
};
} // namespace

QStringList ShellFolder::LogLines() const { return FileLines(LogPath()); }

QStringList ShellFolder::RecordLines() const { return FileLines(RecordPath()); }

ProgramRun RunProgram(const ShellFolder& folder, const RunOptions& options)
{
    (void)folder;
    ProgramRun run;
    RecordingAnswerer answerer(options.answerYes);
    answerer.whenAsked = options.whenAsked;
    Platform::CPromptAnswererScope scope(&answerer);
    g_bSystemShutdown = 0;
    {
        CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
        MainWindowCloser closer(objects.App(), options, run);
        qApp->installEventFilter(&closer);
        if (options.beforeStart)
            options.beforeStart(objects.App());
        run.exitCode = RunMirentol32App(objects.App());
        qApp->removeEventFilter(&closer);
    }
    run.asked = answerer.asked;
    return run;
}
QList<NobodyAsked> WhereNobodyIsAsked()
{
    // A listed dialog of the unattended run.
    class Unattended : public CThreadDialog
    {
    public:
        Unattended() : CThreadDialog(nullptr, false) { m_strName = QStringLiteral("automation"); }
        bool CreateDialogWindow() override { return false; }
    };
    return {
        {"the session ends", [] { g_bSystemShutdown = 1; }, [] { g_bSystemShutdown = 0; }},
        {"an unattended run", [] { CThreadDialog::AddThreadDialog(new Unattended); },
         [] { CThreadDialog::CloseAllThreadDialogs(); }},
    };
}
} // namespace ShellTest
