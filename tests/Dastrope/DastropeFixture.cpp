/*
 * Builds a throwaway program folder, runs the program's entry inside the test process and offers
 * helpers that drive and measure its windows. DastropeFolder overrides two process-wide things,
 * the executable path and the creator of the results page's core, and clears them when it is
 * destroyed, so it has to outlive the run. RunDastrope installs an answerer for questions and a
 * timer for modal dialogs, then has the application built as CDastropeAppTestAccess, whose main
 * dialog step only runs a callback. What happened on the way is gathered in a DastropeRun.
 */
#include "DastropeFixture.h"

#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "FakeSelectionCore.h"
#include "PageResults.h"
#include "ResultListCtrl.h"

#include "DialogLayoutCheck.h"
#include "MainToolBar.h"
#include "ProgramInfo.h"

#include <gtest/gtest.h>
#include "UpdateNotifyDlg.h"
#include "XMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QStyle>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

// Opens the protected hooks of the application object to the tests.
class CDastropeAppTestAccess : public CDastropeApp
{
public:
    DastropeTest::DastropeRunOptions options;
    // Owned by RunDastrope and written without a check, so it has to be set before the application
    // runs.
    DastropeTest::DastropeRun* run = nullptr;
    QString mountFile;

protected:
    int RunMainDialog(CDastropeDlg& dialog) override
    {
        run->mainDialogShown = true;
        if (options.whileShown)
            options.whileShown(*this, dialog);
        // Returning at once, without a modal loop, lets the entry run on to its end with nobody
        // there to close the dialog.
        return 0;
    }
    QString MountTablePath() const override { return mountFile; }
};

namespace DastropeTest
{
// The macro has to be a string literal, since the slash is joined to it at compile time. Callers
// append file names directly.
QString BinFolder() { return QStringLiteral(MIRENTOL_BIN_DIR "/"); }

DastropeFolder::DastropeFolder()
{
    // ASSERT_TRUE cannot be used in a constructor, so a missing file is noted as a failure and the
    // set-up goes on.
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
        // Each request gets a fresh core, so no state is shared between pages.
        core = std::make_unique<CFakeSelectionCore>();
        return S_OK;
    });
}

DastropeFolder::~DastropeFolder()
{
    // Both overrides are cleared while the folder still exists, as m_dir is destroyed only after
    // this body.
    CPageResults::SetCoreCreator({});
    Platform::OverrideExecutablePath(QString());
}

void DastropeFolder::Remove(const QString& name) const { QFile::remove(File(name)); }

DastropeRun RunDastrope(const DastropeFolder& folder, const DastropeRunOptions& options)
{
    DastropeRun run;
    RecordingAnswerer answerer(options.answerYes);
    answerer.whenAsked = options.whenAsked;
    Platform::CPromptAnswererScope scope(&answerer);
    // Written even when the table is empty, so the mounts of the machine running the test play no
    // part.
    const QString mounts = folder.Write(QStringLiteral("mounts.test"), options.mountTable);
    // The update notice (any modal dialog of the start-up) is answered as it shows.
    QTimer answerModal;
    // The entry call below blocks, but a modal dialog runs an event loop of its own, in which this
    // timer still fires.
    answerModal.setInterval(5);
    QObject::connect(&answerModal, &QTimer::timeout, [&run] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A dialog not yet visible is left for a later tick.
        if (!dialog || !dialog->isVisible())
            return;
        if (auto* notice = qobject_cast<CUpdateNotifyDlg*>(dialog))
        {
            run.noticeShown = true;
            run.noticeUrl = notice->m_strUrl;
        }
        // Accepts whichever dialog is active, not only the notice, whose link was read before it
        // closes.
        dialog->accept();
    });
    answerModal.start();
    {
        // The inner block destroys the application while the timer and the answerer are still in
        // place. Exit code and failure text are therefore read inside it, and the questions copied
        // after it.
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
    // With a style margin of 2 this gives 2 * (2 + 1) = 6 pixels, so a text 95 pixels wide needs
    // 101 and counts as cut in a column of 100.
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

QStringList BrokenTitleWords(const CResultListCtrl& list)
{
    QStringList broken;
    for (int logical = 0; logical < CResultListCtrl::LOGICAL_COLUMNS; ++logical)
    {
        // A column that has no place in the list has no title lines to judge.
        if (list.ColumnOf(logical) < 0)
            continue;
        const QString title = list.ColumnTitle(logical);
        const QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& line : list.TitleLines(logical))
            for (const QString& piece : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            {
                // A whole word, or the part of a compound up to or after its hyphen.
                const bool whole =
                    words.contains(piece) ||
                    std::any_of(words.begin(), words.end(),
                                [&piece](const QString& word)
                                {
                                    // For the title word "Float-Material" the pieces "Float-" and
                                    // "Material" pass, while "Mater" is reported.
                                    return (piece.endsWith(QLatin1Char('-')) && word.startsWith(piece)) ||
                                           word.endsWith(QLatin1Char('-') + piece);
                                });
                if (!whole)
                    broken << QStringLiteral("'%1': '%2'").arg(title, piece);
            }
    }
    return broken;
}

void PressToolButton(CDastropeDlg& dialog, unsigned int command)
{
    QToolButton* button = dialog.ToolBar()->Button(command);
    // This returns from the helper only; the calling test goes on with the failure noted.
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

QString WriteNotingCalibrationProgram(const DastropeFolder& folder, const QString& record)
{
    // "mv" by its path: a test's stand-in mail program may have its own search path.
    const QByteArray file = record.toUtf8();
    // The script writes to a ".part" file and then renames it within the same folder, so whoever
    // waits for the record never reads a half-written one.
    const QString program =
        folder.Write(QStringLiteral("Mirentol"), "#!/bin/sh\necho \"$1\" > \"" + file + ".part\"\n/bin/mv \"" + file +
                                                     ".part\" \"" + file + "\"\n");
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return program;
}

bool WaitForFile(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path) && timer.elapsed() < 10000)
    {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    // Asked once more, so a file that arrives during the last nap still counts.
    return QFile::exists(path);
}

void PickFileOnce(const QString& folder, const QString& name)
{
    // Only registers the handler. Folder and name are captured by value because it runs after this
    // function has returned.
    TestSupport::OnceModalShown(
        [folder, name](QDialog* d)
        {
            auto* files = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(files, nullptr);
            files->setDirectory(folder);
            files->selectFile(name);
            // QFileDialog::accept is protected, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
        });
}
} // namespace DastropeTest
