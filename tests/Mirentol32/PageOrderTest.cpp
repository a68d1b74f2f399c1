// The order page and the calculations page: on their own on the program's process-wide objects,
// and the order page in its main-window slot, where typing refreshes the navigation bar.
#include "MainWindowFixture.h"
#include "ShellFixture.h"
#include "StandalonePageFixture.h"

#include "ControlsLanguage.h"
#include "DialogLayoutCheck.h"
#include "MainWindowMessages.h"
#include "MessageVocabulary.h"
#include "Mirentol32App.h"
#include "NumericEdit.h"
#include "PageCalculation.h"
#include "PageOrder.h"
#include "ProcessObjects.h"
#include "RenameConversionDlg.h"
#include "TqsData.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace ShellTest;
using Controls::GetDlgItemText;
using Controls::SetDlgItemText;

// ---- Order page -------------------------------------------------------------------------------------

class OrderPage : public StandalonePage<CPageOrder>
{
protected:
    // The tests reach the order's five one-line fields through this, the device count included, so
    // each of them has to be a CNumericEdit. The remarks are a QPlainTextEdit and are looked up
    // directly.
    CNumericEdit* Edit(int id) { return Platform::FindControl<CNumericEdit>(&GetPage(), id); }
    // Characters typed one by one into an edit, as from the keyboard.
    void Type(int id, const QString& text)
    {
        CNumericEdit* edit = Edit(id);
        edit->setFocus();
        // OnChar() is called directly, one character at a time, so the edit decides on each by
        // itself. A refused character is just missing from the text afterwards; nothing reports
        // it.
        for (QChar c : text)
            edit->OnChar(c);
    }
};

// A round trip for each case: the order is written straight into the document, entering shows it,
// and leaving must bring the same order back. The cases cover padding, characters other than
// digits and the all-zero order.
TEST_F(OrderPage, ShowsTheOrderInItsFormats)
{
    const struct
    {
        const char* pa;
        const char* vk;
        int position;
        int year;
        // The position is padded to four digits, so 7 reads "0007" and 0 reads "0000"; 1234
        // already fills them. The year is not padded: 3 stays "3".
        const char* position_shown;
        const char* year_shown;
    } cases[] = {
        {"123456789", "AB12CD34E", 7, 12, "0007", "12"},
        {"PA-1/2 x", "0", 1234, 3, "1234", "3"},
        {"0", "0", 0, 0, "0000", "0"},
    };
    for (const auto& c : cases)
    {
        // A reference into the process-wide document, not a copy. What the page writes on leaving
        // shows up here, which is why the comparison below needs a separate copy taken before it.
        CommissionData& order = g_data->m_Commission;
        order.PaNo = QString::fromUtf8(c.pa);
        order.VkNo = QString::fromUtf8(c.vk);
        order.PositionNo = static_cast<uint16_t>(c.position);
        order.YearIdx = static_cast<uint8_t>(c.year);
        order.RevisionIndex = 2;
        order.Remarks = QStringLiteral("Zeile 1\nZeile 2");
        // Entering is what loads the document into the controls, and 0 means that it worked.
        // Without it the checks below would read the texts of the case before.
        ASSERT_EQ(Enter(), 0);
        EXPECT_EQ(Text(CPageOrder::IDC_PA_NO), QString::fromUtf8(c.pa));
        EXPECT_EQ(Text(CPageOrder::IDC_VK_NO), QString::fromUtf8(c.vk));
        EXPECT_EQ(Text(CPageOrder::IDC_POSITION), QLatin1String(c.position_shown));
        EXPECT_EQ(Text(CPageOrder::IDC_YEAR), QLatin1String(c.year_shown));
        EXPECT_EQ(Text(CPageOrder::IDC_DEVICE_COUNT), QString::number(g_data->m_Devices.size()));
        EXPECT_EQ(Platform::FindControl<QPlainTextEdit>(&GetPage(), CPageOrder::IDC_REMARKS)->toPlainText(),
                  order.Remarks);
        // Leaving without a change writes the same order back.
        const CommissionData before = order;
        // The year edit takes only one typed character, yet the first case loads 12. The
        // comparison after this call proves that a loaded value longer than the typing limit is
        // neither cut on display nor on the way back.
        ASSERT_EQ(Leave(), 0);
        EXPECT_EQ(order, before) << c.pa;
    }
    EXPECT_TRUE(Platform::FindControl(&GetPage(), CPageOrder::IDC_CHANGE_INDEX)->isHidden());
    EXPECT_TRUE(TestSupport::SaveScreenshot(&GetPage(), QStringLiteral("PageOrder")));
    EXPECT_EQ(TestSupport::DialogLayoutProblems(&GetPage()), QStringList());
}

TEST_F(OrderPage, EditsTakeOnlyTheirCharacters)
{
    ASSERT_EQ(Enter(), 0);
    const struct
    {
        int id;
        const char* typed;
        // Refused characters do not use up the limit. In "1x2a34 5" the x, the a and the blank are
        // dropped, and the 5 finds four characters already there, so "1234" is left. In "12-3/4
        // 5abcdefgh" nine accepted characters are reached at the d.
        const char* shown;
    } cases[] = {
        // The project number refuses signs, slashes and blanks, and takes 9 characters.
        {CPageOrder::IDC_VK_NO, "12-3/4 5abcdefgh", "12345abcd"},
        // The production order number takes any 9 characters.
        {CPageOrder::IDC_PA_NO, "A-1/ b_2.c#", "A-1/ b_2."},
        // Position and year code take digits and signs, 4 and 1 of them.
        {CPageOrder::IDC_POSITION, "1x2a34 5", "1234"},
        {CPageOrder::IDC_YEAR, "a37", "3"},
    };
    for (const auto& c : cases)
    {
        // The text loaded by Enter() counts towards the limit. A position of 0, for example, is
        // shown as "0000", which leaves no room for a fifth character, so the edit is emptied
        // first.
        Edit(c.id)->clear();
        Type(c.id, QString::fromUtf8(c.typed));
        EXPECT_EQ(Text(c.id), QString::fromUtf8(c.shown)) << c.typed;
    }
    // Each keystroke went into the document.
    EXPECT_EQ(g_data->m_Commission.VkNo, "12345abcd");
    // No Leave() comes before these checks, so the values can only have arrived through the
    // typing.
    EXPECT_EQ(g_data->m_Commission.PaNo, "A-1/ b_2.");
    EXPECT_EQ(g_data->m_Commission.PositionNo, 1234);
    EXPECT_EQ(g_data->m_Commission.YearIdx, 3);
}

// The position and year edits accept signs, so an operator can leave a lone "-" or "+" behind.
// Leaving reads that as 0 and goes on, while the change index is read strictly and holds the page.
TEST_F(OrderPage, NumbersThatDoNotStartWithADigitReadAsZero)
{
    ASSERT_EQ(Enter(), 0);
    SetDlgItemText(&GetPage(), CPageOrder::IDC_POSITION, QStringLiteral("-"));
    SetDlgItemText(&GetPage(), CPageOrder::IDC_YEAR, QStringLiteral("+"));
    ASSERT_EQ(Leave(), 0);
    EXPECT_EQ(g_data->m_Commission.PositionNo, 0);
    EXPECT_EQ(g_data->m_Commission.YearIdx, 0);
    // A change index that is no number keeps the operator on the page, after a message.
    g_data->m_Commission.RevisionIndex = 1;
    // The same lone sign that counted as 0 in the position is refused here. The index was set to 1
    // beforehand, so a silent fall back to 0 would show.
    SetDlgItemText(&GetPage(), CPageOrder::IDC_CHANGE_INDEX, QStringLiteral("-"));
    EXPECT_NE(Leave(), 0);
    EXPECT_EQ(g_data->m_Commission.RevisionIndex, 1);
    // One question in total: the strict change index asked it, and the "-" and "+" of the first
    // Leave() raised none.
    ASSERT_EQ(m_answerer->asked.size(), 1);
    EXPECT_EQ(m_answerer->asked[0].text, "Bitte geben Sie eine ganze Zahl ein.");
}

// The created line comes from the first revision and the changed line from the last one. The test
// goes through no revision, two revisions, a pending recalculation and a revision without a date,
// entering the page anew each time because the lines are written on entering.
TEST_F(OrderPage, CreatorAndLastChangeLines)
{
    const QDateTime created = RevisionDate(QDate(2026, 3, 4), QTime(8, 15));
    const QDateTime changed = RevisionDate(QDate(2026, 5, 6), QTime(17, 45));
    // Builds the expected line. The date is put together again from its day and clock time, which
    // gives a local time with the same reading, so the time zone kept in the revision date has no
    // influence on the text. The system locale decides the format, so no literal could be used.
    const auto line = [](const QString& user, const QDateTime& date) {
        return user + QStringLiteral(" / ") +
               QLocale::system().toString(QDateTime(date.date(), date.time()), QLocale::ShortFormat);
    };

    // No revision at all: no creator, and the zero date is left out.
    ASSERT_EQ(Enter(), 0);
    EXPECT_EQ(Text(CPageOrder::IDC_CREATED), QString());
    // Only the user's name is expected, without the " / " that would introduce a date.
    EXPECT_EQ(Text(CPageOrder::IDC_CHANGED), g_data->GetLastRevisionUser());

    // The order of these two calls counts: the revision added first names the creator, the one
    // added last names the latest change.
    g_data->AddRevision(QStringLiteral("anna"), created, QStringLiteral("3.2"));
    g_data->AddRevision(QStringLiteral("bernd"), changed, QStringLiteral("3.2"));
    ASSERT_EQ(Enter(), 0);
    EXPECT_EQ(Text(CPageOrder::IDC_CREATED), line(QStringLiteral("anna"), created));
    EXPECT_EQ(Text(CPageOrder::IDC_CHANGED), line(QStringLiteral("bernd"), changed));

    // While a calculation needs a new calculation, the logged-in user changes it now.
    g_data->m_Calculations[0].NeedsRecalculation = 1;
    // No revision was added here. The recalculation flag alone turns the changed line over to the
    // logged-in user.
    ASSERT_EQ(Enter(), 0);
    const QString changedLine = Text(CPageOrder::IDC_CHANGED);
    EXPECT_TRUE(changedLine.startsWith(QStringLiteral("prüfer / "))) << changedLine.toStdString();
    const QDateTime now = QDateTime::currentDateTime();
    // Only the day is looked for, not the time, since the minute may turn between Enter() and this
    // check.
    EXPECT_TRUE(changedLine.contains(QLocale::system().toString(now.date(), QLocale::ShortFormat)))
        << changedLine.toStdString();
    // Once the flag is cleared, bernd's line must return with his old date: the pending change was
    // only displayed and never entered as a revision.
    g_data->m_Calculations[0].NeedsRecalculation = 0;
    ASSERT_EQ(Enter(), 0);
    EXPECT_EQ(Text(CPageOrder::IDC_CHANGED), line(QStringLiteral("bernd"), changed));

    // A first revision at the zero date shows the user alone.
    g_data->Reset(false);
    // The document is started afresh so that carl's revision is the first one. Otherwise anna
    // would still be named as the creator.
    g_data->NewDocument(false);
    g_data->AddRevision(QStringLiteral("carl"), EmptyRevisionDate(), QString());
    ASSERT_EQ(Enter(), 0);
    EXPECT_EQ(Text(CPageOrder::IDC_CREATED), QStringLiteral("carl"));
}

// The write protection is taken over when the page is entered, so each change of the flag is
// followed by another Enter().
TEST_F(OrderPage, WriteProtectedOrderIsReadOnly)
{
    g_data->m_Commission.WriteProtected = 1;
    ASSERT_EQ(Enter(), 0);
    for (int id : {CPageOrder::IDC_PA_NO, CPageOrder::IDC_VK_NO, CPageOrder::IDC_POSITION, CPageOrder::IDC_YEAR,
                   CPageOrder::IDC_DEVICE_COUNT})
        EXPECT_TRUE(Edit(id)->isReadOnly()) << id;
    EXPECT_TRUE(Platform::FindControl<QPlainTextEdit>(&GetPage(), CPageOrder::IDC_REMARKS)->isReadOnly());
    g_data->m_Commission.WriteProtected = 0;
    ASSERT_EQ(Enter(), 0);
    EXPECT_FALSE(Edit(CPageOrder::IDC_PA_NO)->isReadOnly());
    // The device count stays read-only in an editable order too. It shows the size of the device
    // list and is no input.
    EXPECT_TRUE(Edit(CPageOrder::IDC_DEVICE_COUNT)->isReadOnly());
}

// ---- The order page in the main window -------------------------------------------------------------

class OrderPageInWindow : public MainWindowFixture
{
protected:
    // Counts the device display updates that reach the navigation bar.
    class DisplayUpdates : public QObject
    {
    public:
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The message arrives as a Qt event whose type number is the message's id, so the two
            // numbers can be compared directly.
            if (static_cast<UINT>(event->type()) == MessageId(MirentolMessage::UpdateDeviceDisplay))
                ++count;
            // False lets the event go on to the navigation bar. The filter only counts, and the
            // bar works as it does without it.
            return false;
        }
        int count = 0;
    };
};

// Loading and typing both change the text of the edits, but only typing may send an update to the
// bar. The test loads first and expects none, then types one character and expects exactly one.
TEST_F(OrderPageInWindow, TypingRefreshesTheNavigationBarButLoadingDoesNot)
{
    CreateWindow();
    CPageOrder& page = m_dlg->m_pageOrder;
    ASSERT_EQ(m_dlg->GetActivePage(), &page);
    DisplayUpdates updates;
    m_dlg->m_navigationBar.installEventFilter(&updates);

    g_data->m_Commission.PaNo = QStringLiteral("55555");
    g_data->m_Commission.PositionNo = 9;
    m_dlg->UpdatePageData(1, &page);
    // Pending messages are worked off before counting. Otherwise an update still on its way would
    // be missed, and the 0 below would prove nothing.
    Settle();
    EXPECT_EQ(updates.count, 0);
    EXPECT_EQ(GetDlgItemText(&page, CPageOrder::IDC_POSITION), "0009");

    auto* position = Platform::FindControl<CNumericEdit>(&page, CPageOrder::IDC_POSITION);
    position->setFocus();
    // The edit shows "0009" and is full with four characters. With all of them selected the 4
    // replaces them, which gives position 4.
    position->selectAll();
    position->OnChar(QLatin1Char('4'));
    Settle();
    EXPECT_EQ(g_data->m_Commission.PositionNo, 4);
    EXPECT_EQ(updates.count, 1);
    // The filter is a local object of this test, while the bar belongs to the window, so it is
    // taken off before the test ends.
    m_dlg->m_navigationBar.removeEventFilter(&updates);
    EXPECT_TRUE(TestSupport::SaveScreenshot(m_dlg.get(), QStringLiteral("MainWindowOrderPage")));
}

// ---- Calculations page ------------------------------------------------------------------------------

class CalculationPage : public StandalonePage<CPageCalculation>
{
protected:
    // A document with n calculations, the first with nitrogen as operating substance.
    void Calculations(int n)
    {
        g_data->m_Calculations[0].Substance[0].Name = QStringLiteral("Stickstoff");
        g_data->m_Calculations[0].Flow[0].MinFlow = 2;
        g_data->m_Calculations[0].Name = QStringLiteral("Grundberechnung");
        // The first calculation gets result rows of its own, so that a new calculation which
        // copied them could be told from one that starts empty.
        InitResultRows(&g_data->m_Calculations[0].Results, 5);
        while (g_data->m_Calculations.size() < n)
        {
            // The list only grows: a call with 3 after a call with 1 adds two entries, named
            // "Berechnung 1" and "Berechnung 2" after their index, and a smaller n removes
            // nothing.
            const int i = g_data->AddCalculation(nullptr);
            g_data->m_Calculations[i].Name = QStringLiteral("Berechnung %1").arg(i);
        }
    }
    QStringList Rows()
    {
        // One string for each row, the number and the name with a blank between them, so that a
        // whole list can be compared at once.
        QStringList rows;
        QTreeWidget* list = GetPage().List();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + QLatin1Char(' ') + list->topLevelItem(i)->text(1);
        return rows;
    }
    // Marks a row as a click would. Delete and rename act on the marked row; the select command
    // brings its index along instead.
    void Mark(int row) { GetPage().List()->setCurrentItem(GetPage().List()->topLevelItem(row)); }
    QList<UINT> MenuIds(int row)
    {
        // Asks the page for the entries of a row without opening a menu, which would wait for the
        // operator.
        QList<UINT> ids;
        for (const CPageCalculation::MenuEntry& e : GetPage().ContextMenuEntries(row))
            ids << e.id;
        return ids;
    }
};

TEST_F(CalculationPage, ListsTheCalculationsAndSelectsTheCurrentOne)
{
    Calculations(3);
    // Set before entering, because the page selects the document's current calculation when it
    // fills the list.
    g_data->m_CurrentCalculation = 1;
    ASSERT_EQ(Enter(), 0);
    EXPECT_EQ(Rows(), QStringList({"0 Grundberechnung", "1 Berechnung 1", "2 Berechnung 2"}));
    EXPECT_EQ(GetPage().List()->indexOfTopLevelItem(GetPage().List()->currentItem()), 1);
    EXPECT_EQ(GetPage().List()->headerItem()->text(0), "Nummer");
    EXPECT_TRUE(TestSupport::SaveScreenshot(&GetPage(), QStringLiteral("PageCalculation")));
}

TEST_F(CalculationPage, ContextMenuOffersWhatTheRowAllows)
{
    using P = CPageCalculation;
    Calculations(1);
    ASSERT_EQ(Enter(), 0);
    // One calculation, the current one: no select, no delete.
    EXPECT_EQ(MenuIds(0), QList<UINT>({P::ID_NEW_CALCULATION, P::ID_RENAME_CALCULATION}));
    // Row -1 stands for a click beside the rows, where only a new calculation makes sense.
    EXPECT_EQ(MenuIds(-1), QList<UINT>({P::ID_NEW_CALCULATION}));

    Calculations(3);
    ASSERT_EQ(Enter(), 0);
    const struct
    {
        // With three calculations the rows are 0 to 2. Row 0 is the current one and lacks the
        // select entry, row 2 offers everything, and row 3, just past the end, is treated like -1.
        int row;
        QList<UINT> ids;
    } cases[] = {
        {0, {P::ID_NEW_CALCULATION, P::ID_RENAME_CALCULATION, P::ID_DELETE_CALCULATION}},
        {2, {P::ID_NEW_CALCULATION, P::ID_RENAME_CALCULATION, P::ID_SELECT_CALCULATION, P::ID_DELETE_CALCULATION}},
        {3, {P::ID_NEW_CALCULATION}},
        {-1, {P::ID_NEW_CALCULATION}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuIds(c.row), c.ids) << c.row;
}

TEST_F(CalculationPage, NewCalculationCopiesSubstancesAndFlowsAndBecomesCurrent)
{
    Calculations(3);
    ASSERT_EQ(Enter(), 0);
    EXPECT_TRUE(GetPage().OnCommand(CPageCalculation::ID_NEW_CALCULATION, 0));
    Settle();
    ASSERT_EQ(g_data->m_Calculations.size(), 4);
    // Both references are taken after the command, because adding to the list may move its
    // elements.
    const CalculationData& added = g_data->m_Calculations[3];
    const CalculationData& base = g_data->m_Calculations[0];
    // The name counts from 1 and the list from 0: the fourth calculation has index 3, and its row
    // reads "3 Umrechnung Nr. 4".
    EXPECT_EQ(added.Name, "Umrechnung Nr. 4");
    EXPECT_EQ(g_data->m_CurrentCalculation, 3);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(added.Substance[i], base.Substance[i]) << i;
        EXPECT_EQ(added.Flow[i], base.Flow[i]) << i;
    }
    EXPECT_EQ(added.Substance[0].Name, "Stickstoff");
    // A freshly reset calculation is the measure for the results: the five rows of the first
    // calculation must not come along with its substances and flows.
    CalculationData fresh;
    CTqsData::ResetCalculation(&fresh);
    EXPECT_EQ(added.Results, fresh.Results);
    EXPECT_EQ(added.Type, 0);
    EXPECT_EQ(Rows().last(), "3 Umrechnung Nr. 4");
}

TEST_F(CalculationPage, EveryCalculationCanBeSelected)
{
    Calculations(106);
    ASSERT_EQ(Enter(), 0);
    for (int index : {105, 100, 1, 0})
    {
        // The index travels as the second parameter, beside the command id and not as part of it,
        // so 105 can be selected just like 0. The posted message takes effect in Settle().
        Platform::PostMessage(&GetPage(), MainWindowMessage::PageCommand(), CPageCalculation::ID_SELECT_CALCULATION,
                              index);
        Settle();
        EXPECT_EQ(g_data->m_CurrentCalculation, index);
        EXPECT_EQ(GetPage().List()->indexOfTopLevelItem(GetPage().List()->currentItem()), index);
    }
    // An index outside the calculations changes nothing.
    EXPECT_TRUE(GetPage().OnCommand(CPageCalculation::ID_SELECT_CALCULATION, 106));
    // 106 calculations have the indices 0 to 105, so 106 is the first one outside. The command
    // still counts as handled, and the selection stays at 0, where the loop ended.
    EXPECT_EQ(g_data->m_CurrentCalculation, 0);
}

TEST_F(CalculationPage, DeleteAsksAndNeverRemovesTheLastCalculation)
{
    Calculations(1);
    ASSERT_EQ(Enter(), 0);
    Mark(0);
    EXPECT_TRUE(GetPage().OnCommand(CPageCalculation::ID_DELETE_CALCULATION, 0));
    EXPECT_EQ(g_data->m_Calculations.size(), 1);
    // The refusal comes before the question: with a single calculation the operator is not even
    // asked.
    EXPECT_TRUE(m_answerer->asked.isEmpty());

    Calculations(3);
    ASSERT_EQ(Enter(), 0);
    Mark(1);
    EXPECT_TRUE(GetPage().OnCommand(CPageCalculation::ID_DELETE_CALCULATION, 0));
    ASSERT_EQ(g_data->m_Calculations.size(), 2);
    EXPECT_EQ(AskedTexts(), QStringList({"Wollen Sie die ausgewählte Umrechnung wirklich löschen?"}));
    EXPECT_EQ(m_answerer->asked[0].caption, "MIRENTOL: Bestätigung");
    // The rows are numbered anew after the deletion. "Berechnung 2" moves up from row 2 to row 1
    // and keeps its name.
    EXPECT_EQ(Rows(), QStringList({"0 Grundberechnung", "1 Berechnung 2"}));

    // No: nothing changes; no row marked: the command is not the page's.
    RecordingAnswerer no(false);
    // From here to the end of the test this answerer replaces the fixture's, and it answers every
    // question with no.
    Platform::CPromptAnswererScope scope(&no);
    Mark(1);
    EXPECT_TRUE(GetPage().OnCommand(CPageCalculation::ID_DELETE_CALCULATION, 0));
    EXPECT_EQ(g_data->m_Calculations.size(), 2);
    GetPage().List()->setCurrentItem(nullptr);
    EXPECT_FALSE(GetPage().OnCommand(CPageCalculation::ID_DELETE_CALCULATION, 0));
}

TEST_F(CalculationPage, RenameRunsTheDialogWithTheMarkedName)
{
    Calculations(2);
    ASSERT_EQ(Enter(), 0);
    Mark(1);
    QString shown;
    // The handler has to be set up before the command, since OnCommand() returns only after the
    // dialog is closed. It runs inside the dialog, so the text it saw is handed out through shown.
    TestSupport::OnceModalShown([&shown](QDialog* d) {
        auto* edit = Platform::FindControl<QLineEdit>(d, CRenameConversionDlg::IDC_NAME);
        shown = edit->text();
        EXPECT_TRUE(TestSupport::SaveScreenshot(d, QStringLiteral("RenameConversionDlg")));
        EXPECT_EQ(TestSupport::DialogLayoutProblems(d), QStringList());
        edit->setText(QStringLiteral("Luft bei 3 bar"));
        // Button 1 accepts the dialog and button 2, further down, cancels it.
        Platform::FindControl<QPushButton>(d, 1)->click();
    });
    EXPECT_TRUE(GetPage().OnCommand(CPageCalculation::ID_RENAME_CALCULATION, 0));
    EXPECT_EQ(shown, "Berechnung 1");
    EXPECT_EQ(g_data->m_Calculations[1].Name, "Luft bei 3 bar");
    // The row has the new name without another Enter(), so the rename itself updates the list.
    EXPECT_EQ(Rows()[1], "1 Luft bei 3 bar");

    // Cancel keeps the name.
    Mark(1);
    TestSupport::OnceModalShown([](QDialog* d) {
        Platform::FindControl<QLineEdit>(d, CRenameConversionDlg::IDC_NAME)->setText(QStringLiteral("x"));
        Platform::FindControl<QPushButton>(d, 2)->click();
    });
    EXPECT_TRUE(GetPage().OnCommand(CPageCalculation::ID_RENAME_CALCULATION, 0));
    EXPECT_EQ(g_data->m_Calculations[1].Name, "Luft bei 3 bar");

    // The name goes into a column of 64 characters: typing stops there.
    const QString typed = QString::fromUtf8("Stickstoff bei 5 bar Überdruck und 20 °C, ").repeated(2);
    Mark(1);
    TestSupport::OnceModalShown([&typed](QDialog* d) {
        auto* edit = Platform::FindControl<QLineEdit>(d, CRenameConversionDlg::IDC_NAME);
        // The text has 84 characters, so the last 20 are lost. Real key clicks are used, and since
        // the stored name begins with the typed text, the first key must replace the old name that
        // the dialog opened with.
        QTest::keyClicks(edit, typed);
        Platform::FindControl<QPushButton>(d, 1)->click();
    });
    EXPECT_TRUE(GetPage().OnCommand(CPageCalculation::ID_RENAME_CALCULATION, 0));
    EXPECT_EQ(g_data->m_Calculations[1].Name, typed.left(64));

    // A longer name of an older record is shown whole and stays so when it is not changed.
    const QString stored = QStringLiteral("Luft ").repeated(15);
    g_data->m_Calculations[1].Name = stored;
    // The name was changed behind the page's back, so the page is entered again to take it over.
    // It has 75 characters, 11 more than typing allows.
    ASSERT_EQ(Enter(), 0);
    Mark(1);
    TestSupport::OnceModalShown([&shown](QDialog* d) {
        shown = Platform::FindControl<QLineEdit>(d, CRenameConversionDlg::IDC_NAME)->text();
        Platform::FindControl<QPushButton>(d, 1)->click();
    });
    EXPECT_TRUE(GetPage().OnCommand(CPageCalculation::ID_RENAME_CALCULATION, 0));
    // Even the trailing blank has to survive, both in the dialog and after it is accepted.
    EXPECT_EQ(shown, stored);
    EXPECT_EQ(g_data->m_Calculations[1].Name, stored);
}
