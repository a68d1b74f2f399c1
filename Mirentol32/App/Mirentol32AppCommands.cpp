// The application object's command table and the helpers of its commands.
#include "Mirentol32App.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

// The application's commands: those of documents, production records, printing and the login
// (OnDocumentCommand); the parts of the program that own further commands of menu 48 (conversion,
// support mail, change history, database script) join here.
bool CMirentol32App::OnCmdMsg(UINT id) { return OnDocumentCommand(id); }

bool CMirentol32App::HasCommandHandler(UINT id) { return IsDocumentCommand(id); }

int CMirentol32App::RunProgram(const QString& program, const QStringList& arguments, int timeoutMs)
{
    auto* process = new QProcess();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    // What it says goes where the program's own output goes.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    process->start();
    if (!process->waitForStarted(std::max(timeoutMs, 1000)))
    {
        m_logger.Error("%s[%d] '%s' not started: %s", TRACE_FILE, __LINE__, qUtf8Printable(program),
                       qUtf8Printable(process->errorString()));
        delete process;
        return 0;
    }
    const int left = std::max(0, timeoutMs - static_cast<int>(clock.elapsed()));
    if (process->waitForFinished(left) || process->state() == QProcess::NotRunning)
    {
        m_logger.Info("%s[%d] '%s' ended with %d", TRACE_FILE, __LINE__, qUtf8Printable(program), process->exitCode());
        delete process;
        return 1;
    }
    // The wait ends; the program runs on and its process object goes when it ends.
    m_logger.Warn("%s[%d] '%s' still runs after %d ms", TRACE_FILE, __LINE__, qUtf8Printable(program), timeoutMs);
    process->setParent(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return 0;
}

QString CMirentol32App::GetChangeLogPath() const
{
    const QString stem = GetAppFolder() + QStringLiteral("Help/changelog_") + GetLanguage();
    for (const char* extension : {".pdf", ".htm"})
        if (QFileInfo::exists(stem + QLatin1String(extension)))
            return stem + QLatin1String(extension);
    return QString();
}
