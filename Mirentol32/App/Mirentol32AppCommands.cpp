// The application object's command table and the helpers of its commands.
#include "Mirentol32App.h"

#include "DesktopOpen.h"
#include "FileAssociation.h"
#include "Resource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace
{
using Mirentol32AppCommand = void (CMirentol32App::*)();

// The handler of a command of menu 48 or of the tool bar that the application answers; none for
// the others. The parts of the program that own such commands (documents, production database,
// printing, conversion, support mail) add their entries here.
Mirentol32AppCommand Mirentol32AppCommandHandler(UINT id)
{
    switch (id)
    {
    case 57600: // "&Neu"
        return &CMirentol32App::OnFileNew;
    case 57601: // "XML-Datei &Öffnen"
        return &CMirentol32App::OnOpenXml;
    case 57603: // "XML-Datei &Speichern"
        return &CMirentol32App::OnSaveXml;
    case 32779: // tool bar "Laden"
        return &CMirentol32App::OnFileOpenDispatch;
    case 32780: // tool bar "Speichern"
        return &CMirentol32App::OnFileSaveDispatch;
    case 32770: // "Aus Datenbank &Lesen"
        return &CMirentol32App::OnDbRead;
    case 32771: // "In &Datenbank Speichern"
        return &CMirentol32App::OnDbSave;
    case 32783: // "Datensatz löschen"
        return &CMirentol32App::OnDeleteRecord;
    case 32801: // "&Neuer Auftrag aus Bestehendem"
        return &CMirentol32App::OnNewOrderFromExisting;
    case 32806: // "Als &anderer Benutzer anmelden"
        return &CMirentol32App::OnLoginAgain;
    case 57607: // tool bar "Drucken"
        return &CMirentol32App::OnFilePrint;
    case 32781: // "&Drucken"
        return &CMirentol32App::OnPrint;
    case 32785: // "&Kalibrierprotokoll drucken"
        return &CMirentol32App::OnPrintCalibrationProtocol;
    case 32807: // "&Umrechnung Seriendruck"
        return &CMirentol32App::OnConversionSeriesPrint;
    case 32795: // "Se&riendruck"
        return &CMirentol32App::OnSeriesPrint;
    case 57606: // "Drucker &einrichten"
        return &CMirentol32App::OnFilePrintSetup;
    case 32810: // "Datenbank-Skript ausführen"
        return &CMirentol32App::OnRunSqlScript;
    case 33204: // "Historie der Programmänderungen"
        return &CMirentol32App::OnShowChangeLog;
    case 32799: // "&Update Webseite"
        return &CMirentol32App::OnUpdateWebPage;
    case 32797: // "&Email Support"
        return &CMirentol32App::OnEmailSupport;
    case 32793: // "&Skale umrechnen"
        return &CMirentol32App::OnScaleConversionWizard;
    case 32790: // "Skale && &Transmiter umrechnen"
        return &CMirentol32App::OnScaleTransmitterConversionWizard;
    case 32792: // the scale wizard's conversion
        return &CMirentol32App::OnConvertScale;
    case 32789: // the scale and transmitter wizard's conversion
        return &CMirentol32App::OnConvertScaleAndTransmitter;
    default:
        return nullptr;
    }
}
} // namespace

bool CMirentol32App::OnCmdMsg(UINT id)
{
    const Mirentol32AppCommand handler = Mirentol32AppCommandHandler(id);
    if (!handler)
        return false;
    (this->*handler)();
    return true;
}

bool CMirentol32App::HasCommandHandler(UINT id) { return Mirentol32AppCommandHandler(id) != nullptr; }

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

int CMirentol32App::ShowDocument(const QString& path)
{
    QString extension;
    if (path == QLatin1String("about:blank"))
        extension = QStringLiteral(".html");
    else
    {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        if (dot <= 0)
            return 0;
        extension = path.mid(dot);
    }
    QString target = path;
    if (extension == QLatin1String(".html") || extension == QLatin1String(".htm"))
        target.prepend(QStringLiteral("file://"));

    QStringList command = Platform::FindAssociatedProgram(extension);
    if (command.isEmpty())
    {
        QString text = GetString(extension.compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0
                                     ? IDS_NO_PDF_VIEWER
                                     : IDS_NO_VIEWER_FOR_EXTENSION);
        text.replace(QLatin1String("FILE_NAME"), path);
        text.replace(QLatin1String("FILE_EXTENSION"), QString(extension).remove(QLatin1Char('.')));
        AppMessageBox(text, MB_OK | MB_ICONERROR);
        return 0;
    }
    // The path goes to the program as one argument of its own: no shell sees it.
    const QString program = command.takeFirst();
    command.append(target);
    return RunProgram(program, command, 30000);
}

void CMirentol32App::OnShowChangeLog() { ShowDocument(GetChangeLogPath()); }

void CMirentol32App::OnUpdateWebPage()
{
    const QString address = GetString(IDS_MAKER_WEB_PAGE);
    if (!address.isEmpty() && !Controls::OpenWithDesktop(address))
        m_logger.Warn("%s[%d] web page '%s' not opened", TRACE_FILE, __LINE__, qUtf8Printable(address));
}
