#include "DastropeFixture.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "FakeSelectionCore.h"
#include "PageResults.h"
#include "ResultListCtrl.h"

#include "ProgramInfo.h"

#include <gtest/gtest.h>
#include "UpdateNotifyDlg.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QStyle>
#include <QTimer>

// Opens the protected hooks of the application object to the tests.
class CDastropeAppTestAccess : public CDastropeApp
{
public:
    DastropeTest::DastropeRunOptions options;
    DastropeTest::DastropeRun* run = nullptr;
    QString mountFile;

protected:
    int RunMainDialog(CDastropeDlg& dialog) override
    {
        run->mainDialogShown = true;
        if (options.whileShown)
            options.whileShown(*this, dialog);
        return 0;
    }
    QString MountTablePath() const override { return mountFile; }
};

namespace DastropeTest
{
QString BinFolder() { return QStringLiteral(MIRENTOL_BIN_DIR "/"); }

DastropeFolder::DastropeFolder()
{
    for (const char* name : {"TQS32DB.mdb", "TQS32DB.udl", "Messstoffdatenbank.mdb", "Dastrope.mdb", "Dastrope_en.rcc"})
        EXPECT_TRUE(QFile::copy(BinFolder() + QLatin1String(name), File(QLatin1String(name))))
            << name << " is missing in " << qPrintable(BinFolder());
    // The program file only lends the process its version.
    EXPECT_TRUE(QFile::link(BinFolder() + QStringLiteral("Dastrope"), File(QStringLiteral("Dastrope"))));
    Write(QStringLiteral("Dastrope.cfg"), "<dastrope-settings><dpx language=\"de\"/></dastrope-settings>");
    Write(QStringLiteral("AutoUpdate.xml"), kQuietAutoUpdate);
    Platform::OverrideExecutablePath(File(QStringLiteral("Dastrope")));
    // The results page gets a core of its own that computes nothing, unless a test wants the server.
    CPageResults::SetCoreCreator([](std::unique_ptr<IMirentol32_CoreBase>& core) {
        core = std::make_unique<CFakeSelectionCore>();
        return S_OK;
    });
}

DastropeFolder::~DastropeFolder()
{
    CPageResults::SetCoreCreator({});
    Platform::OverrideExecutablePath(QString());
}

void DastropeFolder::Remove(const QString& name) const { QFile::remove(File(name)); }

DastropeRun RunDastrope(const DastropeFolder& folder, const DastropeRunOptions& options)
{
    DastropeRun run;
    RecordingAnswerer answerer(options.answerYes);
    Platform::CPromptAnswererScope scope(&answerer);
    const QString mounts = folder.Write(QStringLiteral("mounts.test"), options.mountTable);
    // The update notice (any modal dialog of the start-up) is answered as it shows.
    QTimer answerModal;
    answerModal.setInterval(5);
    QObject::connect(&answerModal, &QTimer::timeout, [&run] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (auto* notice = qobject_cast<CUpdateNotifyDlg*>(dialog))
        {
            run.noticeShown = true;
            run.noticeUrl = notice->m_strUrl;
        }
        dialog->accept();
    });
    answerModal.start();
    {
        CDastropeObjects objects(false, [&]() {
            auto app = std::make_unique<CDastropeAppTestAccess>();
            app->options = options;
            app->run = &run;
            app->mountFile = mounts;
            return std::unique_ptr<CDastropeApp>(std::move(app));
        });
        run.exitCode = RunDastropeApp(objects.App());
        run.failureText = objects.App().GetStartFailureText();
    }
    answerModal.stop();
    run.asked = answerer.asked;
    return run;
}
QStringList CutResultCells(const CResultListCtrl& list)
{
    // The style draws a cell's text inside its column less a margin on either side.
    const QFontMetrics metrics(list.font());
    const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
    QStringList cut;
    for (int row = 0; row < list.RowCount(); ++row)
        for (int logical = 0; logical < CResultListCtrl::LOGICAL_COLUMNS; ++logical)
        {
            const int column = list.ColumnOf(logical);
            const QString text = list.CellText(row, logical);
            if (column >= 0 && !text.isEmpty() &&
                metrics.horizontalAdvance(text) + margins > list.columnWidth(column))
                cut << QStringLiteral("row %1, %2: '%3' (%4 px in %5)")
                           .arg(row)
                           .arg(list.ColumnTitle(logical), text)
                           .arg(metrics.horizontalAdvance(text) + margins)
                           .arg(list.columnWidth(column));
        }
    return cut;
}
} // namespace DastropeTest
