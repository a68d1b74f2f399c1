// The hand-over of the chosen device to the calibration program.
#include "DastropeDlg.h"

#include "DastropeObjects.h"
#include "DastropeSettings.h"
#include "Resource.h"

#include "HandOverChannel.h"
#include "TraceLog.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <QFileInfo>
#include <QProcess>

using namespace Dastrope;

namespace
{
constexpr int IDS_HANDOVER_NOT_STARTED = 140; // "MIRENTOL konnte nicht gestartet werden. ..."
constexpr int IDS_HANDOVER_NO_PATH = 173;     // "MIRENTOL konnte nicht gefunden werden. ..."
} // namespace

void CDastropeDlg::TransferToCalibration()
{
    const QString program = g_settings ? g_settings->m_tqsPath : QString();
    // Only a path with a folder can name the program.
    if (program.isEmpty() || !program.contains(QLatin1Char('/')))
    {
        XMessageBox(this, GetAppString(IDS_HANDOVER_NO_PATH), GetAppString(IDS_PROGRAM_NAME),
                    MB_OK | MB_ICONWARNING);
        return;
    }
    // A calibration program of this user runs: the file goes into its folder, and it is told to load.
    QString folder;
    if (Platform::FindHandOverReceiver(folder))
    {
        if (folder.isEmpty())
            return;
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        if (!SaveAsXml(folder + QStringLiteral("Dastrope_Transfer.xml"), false))
            return;
        if (!Platform::SendHandOverLoad())
            CTraceLog::GetInstance()
                ->GetLogger("CDastropeDlg")
                .Warn("%s[%d] the calibration program did not take the hand-over", TRACE_FILE, __LINE__);
        return;
    }
    const QString document = SaveTemporaryDocument();
    if (document.isEmpty())
        return;
    // The program and its two arguments apart: no shell, blanks in paths stay.
    if (!QProcess::startDetached(program, {document, QStringLiteral("DPX")},
                                 QFileInfo(program).absolutePath()))
        XMessageBox(this, GetAppString(IDS_HANDOVER_NOT_STARTED), GetAppString(IDS_PROGRAM_NAME),
                    MB_OK | MB_ICONWARNING);
}
