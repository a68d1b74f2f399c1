/*
 * Tests dialog pages and scrollable dialogs by driving them as a container would. The page tests
 * send enter, leave and data messages, partly through a small host, and compare a shared log with
 * the expected order of calls; an answer of 0 lets a switch go on. Further tests cover the
 * read-only state, scroll positions against a design size taken when the dialog is created, and
 * the handling of Enter and Escape. Positions are checked as exact numbers, so sizes are set
 * before the dialog is first shown.
 */
#include "DialogPage.h"
#include "PageMessages.h"
#include "WinStyles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QTest>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSizeGrip>

#include <gtest/gtest.h>

using namespace Controls;
using namespace WinStyle;

namespace
{
// A page that records every operation the protocol calls.
class CRecordingPage : public CDialogPage
{
public:
    // The log is held by reference and shared by the pages, which makes the order of calls across
    // pages visible. It must outlive them.
    CRecordingPage(const QString& name, QStringList& log, QWidget* parent)
        : CDialogPage(100, parent), m_name(name), m_log(log)
    {
    }

    int setData() override
    {
        m_log << m_name + ".setData";
        // Zero stands for failure: OnEnterDialog then answers 1.
        return m_setDataResult;
    }
    int getData() override
    {
        m_log << m_name + ".getData";
        // Zero refuses the leave, so the page stays active.
        return m_getDataResult;
    }
    LRESULT OnLeaveDialog(WPARAM w, LPARAM l) override
    {
        m_log << m_name + ".OnLeaveDialog";
        // The call goes on to the base class, because it is the base operation that calls getData;
        // the log shows the handler first, then the data call.
        return CDialogPage::OnLeaveDialog(w, l);
    }
    LRESULT OnEnterDialog(WPARAM w, LPARAM l) override
    {
        m_log << m_name + ".OnEnterDialog";
        return CDialogPage::OnEnterDialog(w, l);
    }
    LRESULT OnBeforeDataLoaded(WPARAM w, LPARAM l) override
    {
        m_log << QStringLiteral("%1.OnBeforeDataLoaded(%2,%3)").arg(m_name).arg(w).arg(l);
        // An unusual value, so that the test can tell that the override's answer comes back to the
        // sender.
        return 7;
    }
    LRESULT OnAfterDataLoaded(WPARAM, LPARAM) override
    {
        m_log << m_name + ".OnAfterDataLoaded";
        return 0;
    }
    LRESULT OnDataNew(WPARAM, LPARAM) override
    {
        m_log << m_name + ".OnDataNew";
        return 0;
    }

    int m_setDataResult = 1;
    int m_getDataResult = 1;

private:
    QString m_name;
    QStringList& m_log;
};

// The page switch of a container: leave the visible page, enter the new one.
class CPageHost : public QWidget
{
public:
    void Add(CDialogPage* page)
    {
        // The host only keeps the pointer; the page belongs to its parent widget. Pages start
        // hidden, so a page becomes visible only by activation.
        m_pages.append(page);
        page->hide();
    }
    void ActivatePage(CDialogPage* page)
    {
        if (page == m_current)
            return;
        // Leaving comes first, and a non-zero answer stops the switch before anything has changed.
        // The first activation has no page to leave and skips this.
        if (m_current && Platform::SendMessage(m_current, PageMessage::Leave(), 0, 0) != 0)
            return;
        CDialogPage* old = m_current;
        m_current = page;
        if (Platform::SendMessage(page, PageMessage::Enter(), 0, 0) == 0)
        {
            if (old)
                old->hide();
            page->show();
        }
    }
    void SendToAllPages(UINT message, bool post)
    {
        // Both branches are cast to void, since the two calls need not return the same type.
        for (CDialogPage* page : m_pages)
            post ? (void)Platform::PostMessage(page, message) : (void)Platform::SendMessage(page, message);
    }
    CDialogPage* Current() const { return m_current; }

private:
    QList<CDialogPage*> m_pages;
    CDialogPage* m_current = nullptr;
};

// Two recording pages in a visible host. The host must be shown, because a child widget does not
// count as visible while its parent is hidden.
struct PageFixture : ::testing::Test
{
    PageFixture()
    {
        host.resize(400, 300);
        a = new CRecordingPage("A", log, &host);
        b = new CRecordingPage("B", log, &host);
        host.Add(a);
        host.Add(b);
        host.show();
    }
    // Declared before the host so that it is destroyed after it: the pages, children of the host,
    // refer to the log.
    QStringList log;
    CPageHost host;
    CRecordingPage* a;
    CRecordingPage* b;
};
} // namespace

TEST_F(PageFixture, SwitchLeavesTheOldPageAndEntersTheNewOneInOrder)
{
    host.ActivatePage(a);
    host.ActivatePage(b);
    // The first activation only enters A. The second one finishes with A, including getData,
    // before B gets any message.
    EXPECT_EQ(log, QStringList({"A.OnEnterDialog", "A.setData", "A.OnLeaveDialog", "A.getData", "B.OnEnterDialog",
                                "B.setData"}));
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    // Activating the visible page again does nothing.
    log.clear();
    host.ActivatePage(b);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(PageFixture, RefusedLeaveKeepsThePage)
{
    host.ActivatePage(a);
    // From here on A's getData fails, as with input that cannot be accepted.
    a->m_getDataResult = 0;
    log.clear();
    // Sent directly first, to check the answer itself; the activation below then checks what the
    // host makes of it.
    EXPECT_EQ(Platform::SendMessage(a, PageMessage::Leave()), 1);
    host.ActivatePage(b);
    EXPECT_EQ(host.Current(), a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(log.contains("B.OnEnterDialog"));
}

TEST_F(PageFixture, FailedSetDataAnswersEnterWithOne)
{
    // Enter is sent without the host here, so only the translation of the setData result is
    // tested: 0 becomes 1, and 1 becomes 0.
    b->m_setDataResult = 0;
    EXPECT_EQ(Platform::SendMessage(b, PageMessage::Enter()), 1);
    b->m_setDataResult = 1;
    EXPECT_EQ(Platform::SendMessage(b, PageMessage::Enter()), 0);
}

TEST_F(PageFixture, DataMessagesReachTheOverridesSentOrPosted)
{
    EXPECT_EQ(Platform::SendMessage(a, PageMessage::BeforeDataLoaded(), 3, 4), 7);
    // Posted before DataNew is sent, yet logged after it: a sent message runs at once, a posted
    // one waits for processEvents below.
    host.SendToAllPages(PageMessage::AfterDataLoaded(), true);
    host.SendToAllPages(PageMessage::DataNew(), false);
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList({"A.OnBeforeDataLoaded(3,4)", "A.OnDataNew", "B.OnDataNew", "A.OnAfterDataLoaded",
                                "B.OnAfterDataLoaded"}));
    // The ids are the registered names' ids.
    EXPECT_EQ(PageMessage::Leave(), Platform::RegisterWindowMessage("DIALOG_PAGE_LEAVE"));
    EXPECT_EQ(PageMessage::DataNew(), Platform::RegisterWindowMessage("DIALOG_DATA_NEW"));
}

TEST(DialogPage, APageWithoutItsOwnDataNeverHoldsUpASwitch)
{
    // Pages that keep no data of their own (the base operations) are entered and left freely.
    CPageHost host;
    host.resize(400, 300);
    auto* first = new CDialogPage(5, &host);
    auto* second = new CDialogPage(6, &host);
    host.Add(first);
    host.Add(second);
    host.show();
    // The third step goes back to a page that has already been left once.
    for (CDialogPage* page : {first, second, first})
    {
        host.ActivatePage(page);
        EXPECT_EQ(host.Current(), page);
        EXPECT_TRUE(page->isVisible());
        EXPECT_FALSE((page == first ? second : first)->isVisible());
    }
}

TEST(DialogPage, ReadOnlyLocksEditsDisablesOthersAndLeavesLabels)
{
    QWidget host;
    // Declared after its parent, so the page is destroyed first and removes itself from the host,
    // which then does not try to delete it.
    CDialogPage page(7, &host);
    // The three STATIC entries differ on purpose: 15 has WS_GROUP, the next has the id -1, and 16
    // has neither. Only 16 is expected to follow the read-only state.
    const DialogItem items[] = {
        {"EDIT", 10, "text", 5, 5, 60, 12, WS_TABSTOP | WS_BORDER},
        {"CNumericEdit", 11, "1,5", 5, 20, 60, 12, WS_TABSTOP},
        {"BUTTON", 12, "&Go", 70, 5, 40, 14, WS_TABSTOP},
        {"BUTTON", 13, "Check", 70, 20, 40, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
        {"COMBOBOX", 14, nullptr, 5, 35, 60, 50, CBS_DROPDOWNLIST | WS_TABSTOP},
        {"STATIC", 15, "Plain label", 5, 50, 60, 8, WS_GROUP},
        {"STATIC", -1, "Static -1", 5, 60, 60, 8, 0},
        {"STATIC", 16, "Numbered text", 5, 70, 60, 8, 0},
    };
    page.CreateControls(items);
    auto* edit = GetDlgItem<QLineEdit>(&page, 10);
    auto* numeric = GetDlgItem<QLineEdit>(&page, 11);
    ASSERT_TRUE(edit && numeric);

    page.SetReadOnly(1);
    EXPECT_EQ(page.IsReadOnly(), 1);
    EXPECT_TRUE(edit->isReadOnly());
    // Edits are locked but stay enabled, unlike the button, check box and combo box below.
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(numeric->isReadOnly());
    for (int id : {12, 13, 14, 16})
        EXPECT_FALSE(Platform::FindControl(&page, id)->isEnabled()) << id;
    // These two count as plain labels and are left alone.
    EXPECT_TRUE(Platform::FindControl(&page, 15)->isEnabled());
    EXPECT_TRUE(Platform::FindControl(&page, -1)->isEnabled());

    // Unlocking has to undo both effects: the lock on edits and the disabling of the others.
    page.SetReadOnly(0);
    EXPECT_FALSE(edit->isReadOnly());
    for (int id : {12, 13, 14, 16})
        EXPECT_TRUE(Platform::FindControl(&page, id)->isEnabled()) << id;
}

TEST(DialogPage, ReadOnlyReachesControlsInsideLayoutContainers)
{
    QWidget host;
    CDialogPage page(8, &host);
    auto* layout = new QVBoxLayout(&page);
    auto* group = new QGroupBox("Auftrag", &page);
    auto* inner = new QVBoxLayout(group);
    // The edit and the button are children of the group, not of the page, so the page must look
    // below its direct children to reach them.
    QWidget* edit = CreateControl("EDIT", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "PA-1", 20, group);
    QWidget* button = CreateControl("BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP, "Suchen", 21, group);
    auto* label = new QLabel("Nummer:", group);
    inner->addWidget(label);
    inner->addWidget(edit);
    inner->addWidget(button);
    layout->addWidget(group);
    page.SetReadOnly(1);
    // The group itself must stay enabled: in Qt, disabling a widget disables its children too, and
    // the edit would no longer be enabled.
    EXPECT_TRUE(group->isEnabled());
    EXPECT_TRUE(label->isEnabled());
    EXPECT_TRUE(qobject_cast<QLineEdit*>(edit)->isReadOnly());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    page.SetReadOnly(0);
    EXPECT_FALSE(qobject_cast<QLineEdit*>(edit)->isReadOnly());
    EXPECT_TRUE(button->isEnabled());
}

TEST(ScrollableDialog, NarrowClientScrollsByTheRules)
{
    QWidget host;
    CScrollableDialog dialog(9, &host);
    dialog.SetChildWindow();
    dialog.resize(600, 400);
    auto* button = new QPushButton("Right", &dialog);
    // Right edge at 590, so part of the button lies outside a client 500 wide.
    button->setGeometry(550, 10, 40, 20);
    host.show();
    dialog.show(); // creates the window: the current size is the design size
    ASSERT_TRUE(dialog.IsCreated());
    // The anchor relates to the design size of 600 x 400, in which the button stands at x = 550.
    dialog.AddAnchor(button, TOP_RIGHT);
    EXPECT_EQ(dialog.GetDesignSize(), QSize(600, 400));

    // Tall enough that no vertical bar takes width away: the client is 500 wide.
    dialog.resize(500, 2000);
    ASSERT_EQ(dialog.ClientSize().width(), 500);
    // The range is the design width and the page is the client width. The furthest position is
    // therefore maximum - page + 1 = 600 - 500 + 1 = 101.
    CScrollableDialog::ScrollInfo h = dialog.GetScrollInfo(Qt::Horizontal);
    EXPECT_TRUE(h.visible);
    EXPECT_EQ(h.minimum, 0);
    EXPECT_EQ(h.maximum, 600);
    EXPECT_EQ(h.page, 500);
    EXPECT_EQ(h.position, 0);
    EXPECT_FALSE(dialog.GetScrollInfo(Qt::Vertical).visible);

    // One line step is 5 pixels. The button then stands at 550 - 5 = 545: below the design width
    // the anchor does not pull it left, only scrolling moves it.
    dialog.OnHScroll(CScrollableDialog::SB_LINERIGHT, 0);
    EXPECT_EQ(dialog.GetScrollPosition().x(), 5);
    // The anchored control moves with the content.
    EXPECT_EQ(button->x(), 545);
    // The first step goes from 5 to 0; the second one must stop there and not go negative.
    dialog.OnHScroll(CScrollableDialog::SB_LINELEFT, 0);
    dialog.OnHScroll(CScrollableDialog::SB_LINELEFT, 0);
    EXPECT_EQ(dialog.GetScrollPosition().x(), 0);
    dialog.OnHScroll(CScrollableDialog::SB_RIGHT, 0);
    EXPECT_EQ(dialog.GetScrollPosition().x(), 101);
    // Already at the end, so a further step must not pass 101.
    dialog.OnHScroll(CScrollableDialog::SB_LINERIGHT, 0);
    EXPECT_EQ(dialog.GetScrollPosition().x(), 101);
    // Thumb tracking takes the given position as it is: 40 puts the button at 550 - 40 = 510.
    dialog.OnHScroll(CScrollableDialog::SB_THUMBTRACK, 40);
    EXPECT_EQ(dialog.GetScrollPosition().x(), 40);
    EXPECT_EQ(button->x(), 510);
    // The page steps stop at the limits as well: from 40 back to 0, then forward to 101.
    dialog.OnHScroll(CScrollableDialog::SB_PAGELEFT, 0);
    EXPECT_EQ(dialog.GetScrollPosition().x(), 0);
    dialog.OnHScroll(CScrollableDialog::SB_PAGERIGHT, 0);
    EXPECT_EQ(dialog.GetScrollPosition().x(), 101);
    // The end of scrolling carries a position too, but the 3 must be ignored.
    dialog.OnHScroll(CScrollableDialog::SB_ENDSCROLL, 3);
    EXPECT_EQ(dialog.GetScrollPosition().x(), 101);

    // Back to the design size or beyond: no bar, content at position 0, anchors follow the width.
    dialog.resize(700, 2000);
    EXPECT_FALSE(dialog.GetScrollInfo(Qt::Horizontal).visible);
    EXPECT_EQ(dialog.GetScrollPosition(), QPoint(0, 0));
    EXPECT_EQ(button->x(), 650);
}

TEST(ScrollableDialog, VerticalScrollAndChildPagesIgnoreEscape)
{
    QWidget host;
    CScrollableDialog dialog(9, &host);
    dialog.SetChildWindow();
    dialog.resize(300, 400);
    auto* label = new QLabel("Bottom", &dialog);
    label->setGeometry(10, 380, 100, 15);
    host.show();
    // Created explicitly here, where the test above leaves that to show(). The design size is 300
    // x 400 from this point.
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    // Wide enough that no horizontal bar takes height away, so the client is 300 high and the last
    // position is 400 - 300 + 1 = 101.
    dialog.resize(2000, 300);
    EXPECT_TRUE(dialog.GetScrollInfo(Qt::Vertical).visible);
    // SB_RIGHT means the end of the range on the vertical bar as well. The label moves from 380 to
    // 380 - 101 = 279.
    dialog.OnVScroll(CScrollableDialog::SB_RIGHT, 0);
    EXPECT_EQ(dialog.GetScrollPosition().y(), 101);
    EXPECT_EQ(label->y(), 279);
    // QDialog calls reject() on Escape. A child page must not vanish from its container because of
    // it.
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
}

TEST(ScrollableDialog, TopLevelDialogKeepsItsDesignSizeAsMinimumAndShowsTheGrip)
{
    QWidget owner;
    // Without SetChildWindow() the dialog stays a window of its own, although it has an owner.
    CScrollableDialog dialog(12, &owner);
    dialog.resize(320, 200);
    dialog.show();
    EXPECT_TRUE(dialog.isWindow());
    EXPECT_EQ(dialog.minimumSize(), QSize(320, 200));
    auto* grip = dialog.findChild<QSizeGrip*>();
    ASSERT_NE(grip, nullptr);
    EXPECT_TRUE(grip->isVisible());
    dialog.resize(400, 260);
    EXPECT_FALSE(dialog.GetScrollInfo(Qt::Horizontal).visible);
    // QRect counts the last pixel as inside, so the corner of a 400 x 260 dialog is (399, 259).
    // The grip has to follow the resize.
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(399, 259));
    // Unlike a child page, a top-level dialog does close on reject().
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ScrollableDialog, PageArrangedByALayoutScrollsToo)
{
    QWidget host;
    CScrollableDialog page(11, &host);
    page.SetChildWindow();
    auto* layout = new QVBoxLayout(&page);
    QList<QLabel*> rows;
    for (int i = 0; i < 12; ++i)
    {
        rows.append(new QLabel(QStringLiteral("Zeile %1").arg(i), &page));
        rows.back()->setMinimumHeight(30);
        layout->addWidget(rows.back());
    }
    // Far less than the rows need, so the design height has to come from the layout: 12 rows of at
    // least 30 make 360 or more.
    page.resize(300, 100);
    host.show();
    page.show();
    ASSERT_TRUE(page.IsCreated());
    EXPECT_GE(page.GetDesignSize().height(), 12 * 30);
    EXPECT_TRUE(page.GetScrollInfo(Qt::Vertical).visible);
    // Spacing and margins depend on the style, so the test compares with the place before
    // scrolling instead of fixed numbers.
    const int top = rows.last()->y();
    page.OnVScroll(CScrollableDialog::SB_LINERIGHT, 0);
    page.OnVScroll(CScrollableDialog::SB_LINERIGHT, 0);
    EXPECT_EQ(page.GetScrollPosition().y(), 10);
    EXPECT_EQ(rows.last()->y(), top - 10);
    // A new layout pass keeps the scrolled place.
    rows.first()->setText("Erste Zeile, jetzt länger");
    // Delivers the layout request at once, without an event loop. The layout places the rows anew,
    // and the scroll offset of 10 has to survive that.
    QCoreApplication::sendPostedEvents(&page, QEvent::LayoutRequest);
    EXPECT_EQ(rows.last()->y(), top - 10);
}

TEST(DialogKeys, EnterActsAsTabAndEscapeIsSwallowed)
{
    QDialog dialog;
    const DialogItem items[] = {
        {"EDIT", 10, "", 5, 5, 60, 12, WS_TABSTOP},
        {"EDIT", 11, "", 5, 20, 60, 12, WS_TABSTOP},
        {"BUTTON", 1, "OK", 70, 5, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    };
    CreateDialogControls(&dialog, items);
    int accepted = 0;
    QObject::connect(&dialog, &QDialog::accepted, [&] { ++accepted; });
    // The OK button would accept the dialog, so the counter shows whether Enter reached it too
    // early.
    QObject::connect(GetDlgItem<QPushButton>(&dialog, 1), &QPushButton::clicked, &dialog, &QDialog::accept);
    SetDialogKeys(&dialog, EnterActsAsTab | SwallowEscape);
    dialog.show();
    // Focus needs an active window. Where the platform gives none, the test is skipped, since the
    // key presses below rely on it.
    QApplication::setActiveWindow(&dialog);
    QWidget* first = Platform::FindControl(&dialog, 10);
    first->setFocus();
    if (QApplication::focusWidget() != first)
        GTEST_SKIP() << "no keyboard focus on this platform";
    // Enter moves on to the next edit and does not trigger the default button.
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Platform::FindControl(&dialog, 11));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(accepted, 0);
    // On a button Enter presses it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The Enter above moved the focus from the second edit to the button; only the next one,
    // pressed on the button itself, clicks it.
    QWidget* button = Platform::FindControl(&dialog, 1);
    EXPECT_EQ(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_EQ(accepted, 1);

    // Without the keys, Escape closes the dialog as usual.
    SetDialogKeys(&dialog, DialogKeysDefault);
    // Accepting hid the dialog, so it has to be shown again before Escape can be seen to close it.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}
