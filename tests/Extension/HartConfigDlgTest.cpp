// The HART port settings page: nothing happens without a change; leaving it with a change writes
// "Hart.cfg" once, with the reader's timing rules applied, and asks once whether to restart the
// link now (a leave without questions only writes); taking its entries does neither.
#include "ExtensionTestSupport.h"

#include "HartCommunication.h"
#include "HartConfigDlg.h"
#include "NumericEdit.h"
#include "Prompt.h"
#include "RegisteredMessages.h"
#include "TestSupport.h"
#include "WinAppEx.h"
#include "XMessageBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QApplication>
#include <QTest>

using namespace ExtensionTest;

// The host page that restarts the link on "INIT_HART_COMM".
class CHartConfigLinkOwner : public QWidget
{
public:
    bool event(QEvent* event) override
    {
        if (auto* message = dynamic_cast<Platform::CMessageEvent*>(event);
            message && message->Message() == Platform::RegisterWindowMessage(QStringLiteral("INIT_HART_COMM")))
        {
            ++restarts;
            return true;
        }
        return QWidget::event(event);
    }
    int restarts = 0;
};

// Answers every question with a fixed button and keeps them.
class CHartConfigFixedAnswer : public Platform::CPromptAnswerer
{
public:
    explicit CHartConfigFixedAnswer(uint32_t answer) : m_answer(answer) {}
    uint32_t Answer(const Platform::PromptRequest& request) override
    {
        asked << request;
        return m_answer;
    }
    QList<Platform::PromptRequest> asked;

private:
    uint32_t m_answer;
};

class HartConfigDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = GetAppFolder() + QStringLiteral("Hart.cfg");
        QFile::remove(path);
        page = std::make_unique<CHartConfigDlg>(&owner);
        page->SetPort(&port);
        page->setData();
    }
    void TearDown() override { QFile::remove(path); }

    CNumericEdit* Edit(int id) const { return Platform::FindControl<CNumericEdit>(page.get(), id); }

    CHartConfigLinkOwner owner;
    CHartCommunication port;
    std::unique_ptr<CHartConfigDlg> page;
    QString path;
};

TEST_F(HartConfigDlg, LeavingWithoutAChangeWritesAndAsksNothing)
{
    EXPECT_EQ(Edit(CHartConfigDlg::IDC_TIMEOUT)->text(), QString::number(port.m_rwTimeout));
    EXPECT_FALSE(Edit(CHartConfigDlg::IDC_BAUD)->isEnabled());
    CHartConfigFixedAnswer answers(IDYES);
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_EQ(page->OnLeaveDialog(0, 0), 0);
    EXPECT_TRUE(answers.asked.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    // Without a port the page does nothing at all.
    CHartConfigDlg bare(&owner);
    EXPECT_TRUE(bare.setData());
    EXPECT_EQ(bare.OnLeaveDialog(0, 0), 0);
}

// The check for unsaved work takes every page's entries: taking a changed setting writes no file,
// asks nothing and restarts nothing; the leave after it still saves it, and a leave without
// questions (the program ends, a document arrives) asks nothing.
TEST_F(HartConfigDlg, TakingTheEntriesActsOnNothing)
{
    CHartConfigFixedAnswer answers(IDYES);
    Platform::CPromptAnswererScope scope(&answers);
    const int before = port.m_rtsDelay;
    Edit(CHartConfigDlg::IDC_RTSDELAY)->setText(QString::number(before + 15));
    EXPECT_TRUE(page->getData());
    EXPECT_TRUE(page->getData());
    EXPECT_TRUE(answers.asked.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(owner.restarts, 0);
    EXPECT_EQ(page->OnLeaveDialog(0, 2), 0);
    EXPECT_TRUE(answers.asked.isEmpty());
    EXPECT_EQ(owner.restarts, 0);
    CHartCommunication stored;
    ASSERT_TRUE(stored.LoadSettings(path));
    EXPECT_EQ(stored.m_rtsDelay, before + 15);
}

TEST_F(HartConfigDlg, AChangeWritesTheFileOnceAndAsksOnce)
{
    const struct
    {
        uint32_t answer;
        int result;
        int restarts;
    } cases[] = {{IDNO, 0, 0}, {IDYES, 1, 1}};
    for (const auto& c : cases)
    {
        owner.restarts = 0;
        QFile::remove(path);
        auto* show = Platform::FindControl<QCheckBox>(page.get(), CHartConfigDlg::IDC_SHOWPREAMBLES);
        show->setChecked(!show->isChecked());
        CHartConfigFixedAnswer answers(c.answer);
        Platform::CPromptAnswererScope scope(&answers);
        EXPECT_EQ(page->OnLeaveDialog(0, 0), c.result);
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_EQ(answers.asked[0].style & MB_TYPEMASK, MB_YESNO);
        EXPECT_EQ(owner.restarts, c.restarts);
        CHartCommunication stored;
        ASSERT_TRUE(stored.LoadSettings(path));
        EXPECT_EQ(stored.m_showPreambles, show->isChecked() ? 1 : 0);
        EXPECT_EQ(port.m_showPreambles, stored.m_showPreambles);
        // A second leave without change does nothing more.
        EXPECT_EQ(page->OnLeaveDialog(0, 0), 0);
        EXPECT_EQ(answers.asked.size(), 1);
    }
}

TEST_F(HartConfigDlg, StoredTimingsFollowTheFilesRulesAndAnUnwritableFileIsReported)
{
    Edit(CHartConfigDlg::IDC_TIMEOUT)->setText(QStringLiteral("0"));
    Edit(CHartConfigDlg::IDC_GAPTIME)->setText(QString());
    Edit(CHartConfigDlg::IDC_PORT)->setText(QStringLiteral("7"));
    CHartConfigFixedAnswer answers(IDNO);
    Platform::CPromptAnswererScope scope(&answers);
    EXPECT_EQ(page->OnLeaveDialog(0, 0), 0);
    EXPECT_EQ(port.m_rwTimeout, 300);
    EXPECT_EQ(port.m_gapTime, 20);
    EXPECT_EQ(port.m_portNumber, 7);
    EXPECT_EQ(Edit(CHartConfigDlg::IDC_TIMEOUT)->text(), QStringLiteral("300"));
    CHartCommunication stored;
    ASSERT_TRUE(stored.LoadSettings(path));
    EXPECT_EQ(stored.m_rwTimeout, port.m_rwTimeout);
    EXPECT_EQ(stored.m_portNumber, 7);
    // Typing 0 again is no change: the port already holds what the rule makes of it.
    Edit(CHartConfigDlg::IDC_TIMEOUT)->setText(QStringLiteral("0"));
    answers.asked.clear();
    EXPECT_EQ(page->OnLeaveDialog(0, 0), 0);
    EXPECT_TRUE(answers.asked.isEmpty());

    // A "Hart.cfg" that cannot be written is reported before the question.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    Edit(CHartConfigDlg::IDC_RTSDELAY)->setText(QStringLiteral("45"));
    EXPECT_EQ(page->OnLeaveDialog(0, 0), 0);
    ASSERT_EQ(answers.asked.size(), 2);
    EXPECT_EQ(answers.asked[0].style & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(answers.asked[0].text.contains(path));
    EXPECT_EQ(answers.asked[1].style & MB_TYPEMASK, MB_YESNO);
    QDir().rmdir(path);
}

TEST_F(HartConfigDlg, EnterMovesOnAndEscapeDoesNothing)
{
    owner.resize(page->size());
    owner.show();
    page->show();
    CNumericEdit* timeout = Edit(CHartConfigDlg::IDC_TIMEOUT);
    timeout->setFocus();
    QTest::keyClick(timeout, Qt::Key_Return);
    EXPECT_EQ(page->focusWidget(), Edit(CHartConfigDlg::IDC_RTSDELAY));
    QTest::keyClick(page->focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(SaveScreenshot(page.get(), QStringLiteral("HartConfigDlg")));
}

// The page says who switches RTS while a request is sent: the port, or the program, by the setting
// or because the port cannot do it by itself.
TEST_F(HartConfigDlg, ShowsWhoSwitchesRts)
{
    const struct
    {
        int rtsByPort;
        bool portRefused;
        const char* shown;
    } cases[] = {{1, false, "durch den Port"},
                 {0, false, "durch das Programm"},
                 {1, true, "durch das Programm: der Port schaltet RTS nicht selbst"}};
    auto* mode = Platform::FindControl<QLabel>(page.get(), CHartConfigDlg::IDC_RTSMODE);
    ASSERT_NE(mode, nullptr);
    for (const auto& c : cases)
    {
        port.m_isNT = c.rtsByPort;
        port.m_rtsToggleRefused = c.portRefused;
        page->ShowRtsMode();
        EXPECT_EQ(mode->text(), QString::fromUtf8(c.shown));
    }
    owner.resize(page->size());
    owner.show();
    page->show();
    EXPECT_TRUE(SaveScreenshot(page.get(), QStringLiteral("HartConfigDlg_RtsByProgram")));
    port.m_rtsToggleRefused = false;
}
