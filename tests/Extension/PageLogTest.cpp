// The log page: the tail of "Hart.log", line feeds as carriage return and line feed, and at most one
// refresh per 2 seconds on update messages while the page is shown (on an injected clock).
#include "ExtensionTestSupport.h"

#include "HartErrorDialog.h"
#include "PageLog.h"
#include "RegisteredMessages.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace ExtensionTest;

// Members are destroyed in reverse order, so the page goes before the module and the host whose
// pointers it was given.
class PageLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = std::make_unique<CHartDeviceModule>(&App(), NinePageProfile());
        page = std::make_unique<CPageLog>(module.get(), &host);
        page->Create();
        // The page asks this function for the time, so a test moves the clock by adding to now and
        // need not sleep.
        page->SetClock([this] { return now; });
        path = module->HartLog().Path();
    }

    // Replaces the whole file, so callers pass the complete log and not just the new line. The
    // QFile closes on return, which puts the bytes in the file before the page reads it. A failed
    // ASSERT leaves only this helper; the calling test runs on.
    void WriteLog(const QByteArray& content) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    CExtensionTestHost host;
    std::unique_ptr<CHartDeviceModule> module;
    std::unique_ptr<CPageLog> page;
    QString path;
    // Milliseconds: the steps 1000 + 999 + 1 below make up the 2 seconds of the refresh limit.
    uint64_t now = 100000;
};

TEST_F(PageLog, ShowsTheLast16KiBWithLineFeedsAsCarriageReturnLineFeed)
{
    const struct
    {
        // Bytes written, and the bytes expected to be missing from the front: 16384 is exactly 16
        // KiB and stays whole, 16385 loses its first byte, 40000 loses 23616.
        int size;
        int dropped;
    } cases[] = {{16384, 0}, {16385, 1}, {40000, 40000 - 16384}, {10, 0}};
    for (const auto& c : cases)
    {
        QByteArray content;
        // The running alphabet makes a wrong cut visible: with one byte dropped the text must
        // begin with 'b'. There are no line feeds, so the conversion cannot change the length.
        for (int i = 0; i < c.size; ++i)
            content.append(static_cast<char>('a' + i % 26));
        WriteLog(content);
        // The clock stands still over all these calls, yet each one reads the file: the 2 second
        // limit does not apply to a direct RefreshLog.
        page->RefreshLog();
        EXPECT_EQ(page->GetLogText(), QString::fromLatin1(content.mid(c.dropped))) << c.size;
    }
    WriteLog("one\r\ntwo\nthree\0hidden");
    page->RefreshLog();
    // Each line feed gains a carriage return even where one stands before it, so "\r\n" becomes
    // "\r\r\n".
    EXPECT_EQ(page->GetLogText(), QStringLiteral("one\r\r\ntwo\r\nthree"));
    EXPECT_EQ(page->GetEdit()->toPlainText(), QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(page->GetLastRefresh(), now);
    // A log that cannot be read leaves the page as it was.
    QFile::remove(path);
    page->RefreshLog();
    EXPECT_EQ(page->GetLogText(), QStringLiteral("one\r\r\ntwo\r\nthree"));
}

TEST_F(PageLog, UpdatesComeAtMostEveryTwoSecondsAndOnlyWhileShown)
{
    const UINT update = Platform::RegisterWindowMessage(QStringLiteral("TAVORDX_LOG_UPDATE"));
    WriteLog("first\n");
    // A child widget is visible only while its parent is, so the host must be shown or the page
    // would ignore the updates.
    host.show();
    // Loads the log and starts the 2 second window at 100000; the steps below count from here.
    page->setData();
    EXPECT_EQ(page->GetLogText(), QStringLiteral("first\r\n"));
    // The clock reads 101000, 101999, 102000 and 104500 in turn. The first two lie inside the
    // window; the third is exactly 2000 after the load and brings the dropped lines too, as the
    // file is read anew.
    const struct
    {
        uint64_t advance;
        const char* line;
        const char* shown;
    } steps[] = {
        {1000, "second\n", "first\r\n"},                       // within 2 s: dropped, not deferred
        {999, "third\n", "first\r\n"},
        {1, "fourth\n", "first\r\nsecond\r\nthird\r\nfourth\r\n"}, // 2 s after the last refresh
        {2500, "fifth\n", "first\r\nsecond\r\nthird\r\nfourth\r\nfifth\r\n"},
    };
    QByteArray content = "first\n";
    for (const auto& s : steps)
    {
        now += s.advance;
        content += s.line;
        WriteLog(content);
        Platform::SendMessage(page.get(), update, 0, 0);
        EXPECT_EQ(page->GetLogText(), QString::fromLatin1(s.shown)) << s.line;
    }
    // Hidden, the page ignores updates; entering it shows the end of the file.
    page->hide();
    // Far beyond the limit, so that only being hidden can keep the sixth line out.
    now += 5000;
    WriteLog(content + "sixth\n");
    Platform::SendMessage(page.get(), update, 0, 0);
    EXPECT_FALSE(page->GetLogText().contains(QLatin1String("sixth")));
    page->show();
    page->OnEnterDialog(0, 0);
    EXPECT_TRUE(page->GetLogText().endsWith(QLatin1String("sixth\r\n")));
    EXPECT_EQ(page->GetPageName(QStringLiteral("xx")), QStringLiteral("Log"));
    EXPECT_EQ(page->GetPageInfo().nCommandId, CPageLog::PageNumber);
    page->resize(420, 260);
    EXPECT_TRUE(SaveScreenshot(page.get(), QStringLiteral("PageLog")));
}

TEST(HartErrorDialog, RecordsAreUniqueAndTheCountsAreTheModulesOwn)
{
    CHartErrorDialog dialog;
    dialog.AddError(QStringLiteral("Device"), QStringLiteral("Serial Number"), QStringLiteral("Access Restricted"));
    dialog.AddError(QStringLiteral("Device"), QStringLiteral("Serial Number"), QStringLiteral("Access Restricted"));
    dialog.AddError(QStringLiteral("Test"), QStringLiteral("StatusByte 0"), QStringLiteral("No answer"));
    // Same page as the first record but not next to it, which is what forces a second "Device"
    // group in the tree.
    dialog.AddError(QStringLiteral("Device"), QStringLiteral("Production Order"), QStringLiteral("Busy"));
    ASSERT_EQ(dialog.GetErrors().size(), 3u);
    // Set apart from the records: the text must say 5 failures although only 3 records are kept.
    dialog.SetCommandCount(12);
    dialog.SetErrorCount(5);
    int groups = -1;
    QString text;
    int grownBy = 0;
    // Registered before Show, which runs the dialog modally. What is needed afterwards is copied
    // into the locals.
    OnNextModal([&](QDialog* shown) {
        text = Platform::FindControl<QLabel>(shown, CHartErrorDialog::IDC_TEXT)->text();
        EXPECT_TRUE(SaveScreenshot(shown, QStringLiteral("HartErrorDialog")));
        const int before = shown->height();
        Platform::FindControl<QPushButton>(shown, CHartErrorDialog::IDC_DETAILS)->click();
        grownBy = shown->height() - before;
        auto* tree = Platform::FindControl<QTreeWidget>(shown, CHartErrorDialog::IDC_TREE);
        // Device, blank, Test, blank and Device again make 5 top-level items.
        groups = tree->topLevelItemCount();
        EXPECT_FALSE(Platform::FindControl<QWidget>(shown, CHartErrorDialog::IDC_DETAILS)->isVisible());
        EXPECT_TRUE(tree->isVisible());
    });
    dialog.Show(nullptr);
    EXPECT_EQ(text, QStringLiteral("Of 12 HART\u00AE-commands 5 have failed.\nDetails are shown on each tab."));
    // A page that returns after another gets a group of its own, after a blank line.
    EXPECT_EQ(groups, 5);
    EXPECT_EQ(grownBy, CHartErrorDialog::DetailsHeight);

    // Without records the details still open an (empty) tree.
    CHartErrorDialog empty;
    // groups still holds 5 from the first dialog, so the 0 expected below also proves that this
    // callback ran.
    OnNextModal([&](QDialog* shown) {
        Platform::FindControl<QPushButton>(shown, CHartErrorDialog::IDC_DETAILS)->click();
        groups = Platform::FindControl<QTreeWidget>(shown, CHartErrorDialog::IDC_TREE)->topLevelItemCount();
    });
    empty.Show(nullptr);
    EXPECT_EQ(groups, 0);
}
