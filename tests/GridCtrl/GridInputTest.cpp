// Keyboard and mouse: navigation between editable cells, in-place editing with its end keys,
// notifications and their vetoes, resizing by dragging and double-clicking borders.
#include "ControlId.h"
#include "DialogTemplate.h"
#include "GridCellCombo.h"
#include "GridCellNumeric.h"
#include "GridInPlaceEdit.h"
#include "GridInPlaceList.h"
#include "GridTestSupport.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

#include <functional>

namespace
{
// Returns the open in-place text editor, or null when there is none, so the tests use it both to
// get the editor and to check that none exists. An editor that has ended but still waits for its
// deferred deletion is still a child of the viewport and would be found, so call Settle() before
// expecting null.
QLineEdit* OpenEditor(CGridCtrl* grid)
{
    // Editing may start through posted events, so these are delivered before the search.
    QApplication::processEvents();
    return grid->viewport()->findChild<CGridInPlaceEdit*>();
}

// Makes a cell an editable combo cell with the given choices and opens its list as a click would.
CGridInPlaceList* OpenComboEditor(CGridCtrl* grid, int row, int col, const QStringList& options)
{
    // The type change has to succeed before the cast below, because static_cast does not check
    // that the cell really is a combo cell.
    if (!grid->SetCellType(row, col, RUNTIME_GRIDCELL_CLASS(CGridCellCombo)))
        return nullptr;
    auto* combo = static_cast<CGridCellCombo*>(grid->GetCell(row, col));
    combo->SetOptions(options);
    // This style gives the list a text field, which callers need for setEditText(). A
    // CBS_DROPDOWNLIST cell has no such field.
    combo->SetStyle(CBS_DROPDOWN);
    grid->SetFocusCell(row, col);
    // VK_LBUTTON stands for a start by mouse: the text is kept, nothing is selected. The list is
    // looked up right after this call without running events, so it must exist as soon as
    // OnEditCell() returns.
    grid->OnEditCell(row, col, QPoint(-1, -1), VK_LBUTTON);
    return grid->viewport()->findChild<CGridInPlaceList*>();
}

// Lets posted work finish and then destroys what was handed to deleteLater(). Pointers to editors
// obtained before this call may be dangling after it if their edit has ended.
void Settle()
{
    // Handling one posted event can post the next, such as a focus change that follows the end of
    // an edit, so several passes are made.
    for (int i = 0; i < 3; i++)
        QApplication::processEvents();
    // Without a running event loop processEvents() does not carry out deferred deletions, so they
    // are sent explicitly. Otherwise ended editors would still be found as children of the
    // viewport.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

TEST_F(GridFixture, ArrowsAndTabMoveBetweenEditableCells)
{
    // Five rows and four columns with one fixed row and one fixed column leave rows 1 to 4 and
    // columns 1 to 3 for the focus.
    Build(5, 4, 1, 1);
    // The flag is added to the present state, so other state bits of the cell survive.
    grid->SetItemState(2, 1, grid->GetItemState(2, 1) | GVIS_READONLY);
    grid->SetFocusCell(1, 1);

    struct Step
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        CGridCellId expected;
    };
    // The steps form one walk: each starts where the one before ended, so inserting or removing
    // one shifts the expected cells of those after it. Tab and Backtab are not mirror images. Tab
    // goes down the column, from (1,2) to (2,2), while Backtab goes left along the row, from (1,2)
    // to (1,1), and from the first editable column (3,1) back to (2,3).
    const Step steps[] = {
        {Qt::Key_Down, Qt::NoModifier, {3, 1}},      // the read-only cell is skipped
        {Qt::Key_Down, Qt::NoModifier, {4, 1}},
        {Qt::Key_Down, Qt::NoModifier, {1, 2}},      // on at the top of the next column
        {Qt::Key_Tab, Qt::NoModifier, {2, 2}},       // Tab behaves as Down
        {Qt::Key_Right, Qt::NoModifier, {2, 3}},
        {Qt::Key_Right, Qt::NoModifier, {2, 3}},     // no column further right
        {Qt::Key_Up, Qt::NoModifier, {1, 3}},
        {Qt::Key_Up, Qt::NoModifier, {1, 3}},        // never into the fixed row
        {Qt::Key_Left, Qt::NoModifier, {1, 2}},
        {Qt::Key_Backtab, Qt::ShiftModifier, {1, 1}},
        {Qt::Key_Down, Qt::NoModifier, {3, 1}},
        {Qt::Key_Backtab, Qt::ShiftModifier, {2, 3}},  // to the last column of the row above
        {Qt::Key_Home, Qt::ControlModifier, {1, 1}},
        {Qt::Key_End, Qt::ControlModifier, {4, 3}},
    };
    for (const Step& s : steps)
    {
        QTest::keyClick(grid, Qt::Key(s.key), s.modifiers);
        EXPECT_EQ(grid->GetFocusCell(), s.expected) << "key " << s.key;
        // A move by key takes the selection along. This also holds for the steps that cannot move,
        // such as Right in the last column.
        EXPECT_TRUE(grid->IsCellSelected(grid->GetFocusCell()));
    }
}

// On an editable cell a typed character starts the editor. A read-only cell has no editing to
// start, so the key is passed to the owner as a double click instead.
TEST_F(GridFixture, SpaceOnReadOnlyCellReportsDoubleClick)
{
    Build(4, 4, 1, 1);
    grid->SetItemState(2, 2, GVIS_READONLY);
    grid->SetFocusCell(2, 2);
    // Clearing the records here limits the count below to what the key itself causes.
    owner.notes.clear();
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(owner.Count(NM_DBLCLK), 1);
    EXPECT_EQ(OpenEditor(grid), nullptr);
}

TEST_F(GridFixture, TypingOpensEditorAndEndKeysMoveOn)
{
    Build(5, 4, 1, 1);
    grid->SetFocusCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(OpenEditor(grid), nullptr) << "Escape opens no editor";

    // QTest turns the key without Shift into the lower-case letter, hence the expected "x".
    QTest::keyClick(grid, Qt::Key_X, Qt::NoModifier);
    QLineEdit* edit = OpenEditor(grid);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("x")) << "the typed letter replaces the text";
    QTest::keyClicks(edit, QStringLiteral("yz"));
    owner.notes.clear();
    // The key goes to the editor, not to the grid. Because the edit was started by typing, a plain
    // Down ends it and moves on. After a start with F2 or the mouse the same key would stay in the
    // editor.
    QTest::keyClick(edit, Qt::Key_Down);
    // The old editor has to be gone before the next lookup, which could otherwise return it
    // instead of the one opened on (2,1).
    Settle();
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("xyz"));
    EXPECT_TRUE(grid->GetModified(1, 1));
    EXPECT_EQ(owner.Count(GVN_ENDLABELEDIT), 1) << "one end-edit notification";
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(2, 1));
    // The next cell's editor is open, started by the Down key: its text selected, nothing typed.
    edit = OpenEditor(grid);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("r2c1"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("r2c1"));
    // The whole text is selected, so typing replaces "r2c1" in the editor. Escape then has a real
    // change to discard.
    QTest::keyClicks(edit, QStringLiteral("new"));
    QTest::keyClick(edit, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(grid->GetItemText(2, 1), QStringLiteral("r2c1")) << "Escape restores the text";
    EXPECT_EQ(OpenEditor(grid), nullptr);
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(2, 1));
}

TEST_F(GridFixture, OwnerVetoesEditingAndEndOfEditing)
{
    Build(4, 4, 1, 1);
    grid->SetFocusCell(1, 1);
    // Vetoing the begin notification blocks both ways of changing the cell used here: F2 opens no
    // editor, and ModifyCellText() leaves "r1c1" unchanged.
    owner.vetoes = {GVN_BEGINLABELEDIT};
    QTest::keyClick(grid, Qt::Key_F2);
    EXPECT_EQ(OpenEditor(grid), nullptr);
    grid->ModifyCellText(1, 1, QStringLiteral("changed"));
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("r1c1"));

    // The assignment replaces the earlier veto, so editing may begin again and only its end is
    // refused.
    owner.vetoes = {GVN_ENDLABELEDIT};
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* edit = OpenEditor(grid);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->cursorPosition(), edit->text().size()) << "F2 puts the caret at the end";
    // With the caret at the end the editor now holds "r1c1!". The refused end must throw this away
    // and still close the edit.
    QTest::keyClicks(edit, QStringLiteral("!"));
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("r1c1")) << "a refused end restores the old text";
    EXPECT_FALSE(grid->IsItemEditing(1, 1));
}

// Ending an edit from the grid's side while the editor's own end keys or focus loss also end it
// reports the edit exactly once.
TEST_F(GridFixture, EndingAnEditTwiceNotifiesOnce)
{
    Build(4, 4, 1, 1);
    grid->SetFocusCell(1, 1);
    grid->OnEditCell(1, 1, QPoint(-1, -1), VK_LBUTTON);
    // OpenEditor() returns the base class QLineEdit, which has no EndEdit().
    auto* edit = qobject_cast<CGridInPlaceEdit*>(OpenEditor(grid));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("once"));
    owner.notes.clear();
    // The first call reports the edit. The second one, and the grid's own EndEditing() after it,
    // find the edit already ended and must not report it again.
    edit->EndEdit();
    edit->EndEdit();
    grid->EndEditing();
    // Settle() comes after the last use of the editor, because it runs pending deletions and the
    // pointer may dangle afterwards.
    Settle();
    EXPECT_EQ(owner.Count(GVN_ENDLABELEDIT), 1);
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("once"));

    auto* list = OpenComboEditor(grid, 2, 2, {QStringLiteral("alpha"), QStringLiteral("beta")});
    ASSERT_NE(list, nullptr);
    list->setEditText(QStringLiteral("beta"));
    owner.notes.clear();
    grid->EndEditing();
    // This is checked before any events run, so the grid must report the end within EndEditing()
    // itself and not through a posted event.
    EXPECT_EQ(owner.Count(GVN_ENDLABELEDIT), 1) << "the grid ends the list's edit";
    // The list is used again after the grid has ended its edit, so Settle() must not be moved up
    // between the two. These late calls must add no second notification.
    list->EndEdit();
    list->EndEdit();
    Settle();
    EXPECT_EQ(owner.Count(GVN_ENDLABELEDIT), 1);
    EXPECT_EQ(grid->GetItemText(2, 2), QStringLiteral("beta"));
}

TEST_F(GridFixture, EditableComboOpensItsListAndTypesIntoItsField)
{
    Build(4, 4, 1, 1);
    ASSERT_TRUE(grid->SetCellType(1, 1, RUNTIME_GRIDCELL_CLASS(CGridCellCombo)));
    auto* combo = static_cast<CGridCellCombo*>(grid->GetCell(1, 1));
    combo->SetOptions({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
    // Setting the same choices again replaces them. If they were appended, the count below would
    // be 6 instead of 3.
    combo->SetOptions({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
    EXPECT_EQ(combo->GetOptions().size(), 3);
    grid->SetItemText(1, 1, QStringLiteral("alpha"));
    grid->SetFocusCell(1, 1);

    // Typing a letter opens the list with the field's text replaced by the letter; more letters
    // go to the field although the open list has the keys.
    Type(QStringLiteral("b"));
    Settle();
    auto* list = grid->viewport()->findChild<CGridInPlaceList*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->view()->isVisible()) << "the list is open";
    // "bx" matches none of the choices. The field accepts it nevertheless, so an editable combo is
    // not bound to its list.
    Type(QStringLiteral("x"));
    EXPECT_EQ(list->currentText(), QStringLiteral("bx"));
    // Escape puts the old text back and ends the edit.
    Key(Qt::Key_Escape);
    Settle();
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("alpha"));
    EXPECT_EQ(grid->viewport()->findChild<CGridInPlaceList*>(), nullptr);

    // Down moves through the choices and the field follows; Ctrl+Down ends with the shown choice
    // and moves on.
    Key(Qt::Key_F2);
    list = grid->viewport()->findChild<CGridInPlaceList*>();
    ASSERT_NE(list, nullptr);
    // The cell holds "alpha", the first choice, so one step down shows "beta".
    Key(Qt::Key_Down);
    EXPECT_EQ(list->currentText(), QStringLiteral("beta"));
    owner.notes.clear();
    // Plain Down is taken by the list for its choices, so Ctrl is needed to end the edit and move
    // the focus to the cell below.
    Key(Qt::Key_Down, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("beta"));
    EXPECT_EQ(owner.Count(GVN_ENDLABELEDIT), 1);
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(2, 1));
}

// One text grows through three ways of input, each of which must drop everything but the digits.
// "3a-4" adds 34 to the 12, the pasted "5x-6" adds 56, and the grid's paste of "7y8" adds 78,
// giving 12345678.
TEST_F(GridFixture, NumericCellRefusesLetters)
{
    Build(4, 4, 1, 1);
    ASSERT_TRUE(grid->SetCellType(1, 1, RUNTIME_GRIDCELL_CLASS(CGridCellNumeric)));
    grid->SetItemText(1, 1, QStringLiteral("12"));
    grid->SetFocusCell(1, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* edit = OpenEditor(grid);
    ASSERT_NE(edit, nullptr);
    auto* filter = static_cast<CGridInPlaceEdit*>(edit);
    // Refused characters would otherwise sound a beep while the test runs.
    filter->SetBeep(FALSE);
    QTest::keyClicks(edit, QStringLiteral("3a-4"));
    EXPECT_EQ(edit->text(), QStringLiteral("1234"));
    // Pasted text passes the same filter as typed text.
    QGuiApplication::clipboard()->setText(QStringLiteral("5x-6"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("123456"));
    // So does the grid's own paste command while the editor is open.
    QGuiApplication::clipboard()->setText(QStringLiteral("7y8"));
    // While an editor is open the grid's paste goes into its text at the caret and not over the
    // cells.
    grid->OnEditPaste();
    EXPECT_EQ(edit->text(), QStringLiteral("12345678"));
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("12345678"));
}

TEST_F(GridFixture, DecimalEditOptionsAdmitOneSeparator)
{
    Build(4, 4, 1, 1);
    // No cell type is set here: decimal mode and the length limit are options of the ordinary text
    // cell.
    auto* cell = static_cast<CGridCell*>(grid->GetCell(1, 1));
    cell->SetDecimalMode(TRUE);
    cell->SetMaxLength(6);
    grid->SetItemText(1, 1, QString());
    grid->SetFocusCell(1, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    auto* edit = static_cast<CGridInPlaceEdit*>(OpenEditor(grid));
    ASSERT_NE(edit, nullptr);
    edit->SetBeep(FALSE);
    // Traced by character: "-" and "1" are accepted, the comma becomes the locale's decimal
    // separator, "5" is accepted, the point is refused as a second separator, "2" is accepted, "+"
    // and "x" are refused. The first "9" makes six characters, the maximum, so the last "9" is
    // refused as well.
    QTest::keyClicks(edit, QStringLiteral("-1,5.2+x99"));
    // The expected text is built with the separator of the running locale, so the test holds for
    // both comma and point locales.
    const QChar sep = QLocale().decimalPoint().at(0);
    EXPECT_EQ(edit->text(), QStringLiteral("-1") + sep + QStringLiteral("529"));
}

TEST_F(GridFixture, MouseSelectsEditsAndResizes)
{
    // The coordinates in this test rely on cells of 60 by 20 pixels. The point (130,50) lies in
    // column 130 / 60 = 2 and row 50 / 20 = 2, with the fixed column and row counted as 0.
    Build(6, 5, 1, 1);
    // A press on another cell moves the focus and selects it; release reports the click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(130, 50));
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(2, 2));
    EXPECT_TRUE(grid->IsCellSelected(2, 2));
    EXPECT_GE(owner.Count(NM_CLICK), 1);
    // The first click only moves the focus. An editor opens when the cell already had the focus
    // before the press.
    EXPECT_EQ(OpenEditor(grid), nullptr);
    // Pressing the focus cell's text again opens its editor.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(130, 50));
    QLineEdit* edit = OpenEditor(grid);
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("clicked"));
    // This point lies in cell (3,3). The click ends the edit on (2,2), whose text must be stored
    // there and not in the cell clicked.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(190, 70));
    Settle();
    EXPECT_EQ(grid->GetItemText(2, 2), QStringLiteral("clicked"));

    // Ctrl adds to the selection; Ctrl on a selected cell removes it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(70, 90));
    EXPECT_TRUE(grid->IsCellSelected(3, 3));
    EXPECT_TRUE(grid->IsCellSelected(4, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(70, 90));
    EXPECT_FALSE(grid->IsCellSelected(4, 1));
    // Removing the cell from the selection does not take the focus away from it, so the focus cell
    // can be unselected.
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(4, 1));

    // A press 2 pixels left of a column border in the heading resizes the column left of it.
    QTest::mouseMove(grid->viewport(), QPoint(118, 10));
    // Column 1 reaches from x = 60 to x = 120, so 118 is within reach of its right border, and y =
    // 10 is in the heading row.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(118, 10));
    EXPECT_EQ(grid->GetMouseMode(), 9);
    // No move is sent between press and release, so the width must come from the release position:
    // 150 - 60 = 90.
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    EXPECT_EQ(grid->GetColumnWidth(1), 90);
    // Dragged to its left edge the column is hidden (hiding allowed) or kept one pixel wide.
    grid->SetColumnHide(FALSE);
    // After the resize the border is at 60 + 90 = 150, so the next grab is made at 149.
    QTest::mouseMove(grid->viewport(), QPoint(149, 10));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(149, 10));
    // The release at x = 40 lies left of the column's own left edge at 60. The difference would be
    // negative, so with hiding switched off the width is held at 1.
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    EXPECT_EQ(grid->GetColumnWidth(1), 1);

    // A double click on a border fits the column to its texts.
    grid->SetColumnWidth(2, 200);
    grid->UpdateScrollBars();
    // Column 1 is now one pixel wide, so column 2 starts at 61 and, 200 wide, ends at 261. The
    // double click falls two pixels left of that border.
    QTest::mouseMove(grid->viewport(), QPoint(259, 10));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(259, 10));
    EXPECT_LT(grid->GetColumnWidth(2), 200);
    // Fitting must shrink the column, but not below what the text of one of its cells needs.
    EXPECT_GE(grid->GetColumnWidth(2), grid->GetCell(1, 2)->GetCellExtent(nullptr).width());
}

TEST_F(GridFixture, HeadingClicksSortAndSelect)
{
    Build(5, 3, 1, 1);
    grid->SetSortOnClick(TRUE);
    // The order is neither ascending nor descending, so either result can only come from sorting.
    const QStringList texts = {"d", "b", "c", "a"};
    for (int i = 0; i < texts.size(); i++)
        grid->SetItemText(i + 1, 1, texts.at(i));
    // The point lies in the heading of column 1. The first click sorts ascending, and a second one
    // on the same heading reverses the order.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(90, 10));
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("a"));
    EXPECT_TRUE(grid->GetSortAscending());
    // The column is selected.
    EXPECT_TRUE(grid->IsCellSelected(4, 1));
    EXPECT_FALSE(grid->IsCellSelected(4, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(90, 10));
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("d"));
    EXPECT_FALSE(grid->GetSortAscending());
    // The corner selects everything.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Five rows and three columns less the fixed ones leave 4 by 2 cells. Fixed cells are not
    // counted as selected.
    EXPECT_EQ(grid->GetSelectedCount(), 4 * 2);
}

TEST_F(GridFixture, ListModeSelectsWholeRows)
{
    Build(6, 4, 1, 1);
    grid->SetListMode(TRUE);
    grid->SetSingleRowSelection(TRUE);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 50));
    // The click hits one cell of row 2, but the range covers columns 1 to 3, which is the row
    // without its fixed column.
    EXPECT_EQ(grid->GetSelectedCellRange(), CGridCellRange(2, 1, 2, 3));
    // Ctrl would normally add to the selection. With single row selection it replaces row 2 by row
    // 4.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(70, 90));
    EXPECT_EQ(grid->GetSelectedCellRange(), CGridCellRange(4, 1, 4, 3)) << "single row: no merging";
}

TEST_F(GridFixture, WheelScrollsLinesOrPages)
{
    Build(60, 3, 1, 1, QSize(300, 200));
    grid->SetWheelLines(3);
    // An angle delta of 120 is one notch of a wheel, and a negative value turns towards the user
    // and scrolls down.
    QWheelEvent down(QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &down);
    Settle();
    // Three lines below the first scrollable row 1 make row 4 the top row, which is a scroll
    // position of 3 * 20 = 60.
    EXPECT_EQ(grid->GetTopLeftScrollCell(), CGridCellId(4, 1));
    grid->SetWheelLines(-1);
    QApplication::sendEvent(grid->viewport(), &down);
    Settle();
    // The 60 pixels from the first event remain. The value -1 scrolls by a page, which is the 200
    // pixels of height less the 20 of the heading row.
    EXPECT_EQ(grid->GetScrollPosition(CGridCtrl::SB_VERT), 60 + 180);
}

TEST_F(GridFixture, DropDownListEndsOnOneKey)
{
    Build(4, 4, 1, 1);
    ASSERT_TRUE(grid->SetCellType(1, 1, RUNTIME_GRIDCELL_CLASS(CGridCellCombo)));
    auto* combo = static_cast<CGridCellCombo*>(grid->GetCell(1, 1));
    combo->SetOptions({QStringLiteral("Wasser"), QStringLiteral("Luft"), QStringLiteral("Stickstoff")});
    combo->SetStyle(CBS_DROPDOWNLIST);
    // Each case starts on "Luft", the middle choice, so that both directions are possible. Return
    // and Enter store the choice and stay on the cell, Tab stores it and moves down, Escape
    // restores "Luft". In the last case the first Down reaches "Stickstoff" and the two further
    // ones stay there, because the list does not wrap around.
    const struct
    {
        std::vector<int> keys;
        const char* text;
        CGridCellId focus;
    } cases[] = {
        {{Qt::Key_Down, Qt::Key_Return}, "Stickstoff", {1, 1}},
        {{Qt::Key_Up, Qt::Key_Tab}, "Wasser", {2, 1}},
        {{Qt::Key_Down, Qt::Key_Escape}, "Luft", {1, 1}},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, "Stickstoff", {1, 1}},
    };
    for (const auto& c : cases)
    {
        grid->SetItemText(1, 1, QStringLiteral("Luft"));
        grid->SetFocusCell(1, 1);
        Key(Qt::Key_F2);
        auto* list = grid->viewport()->findChild<CGridInPlaceList*>();
        ASSERT_NE(list, nullptr) << c.text;
        EXPECT_EQ(list->currentText(), QStringLiteral("Luft"));
        EXPECT_EQ(combo->GetEditWnd(), nullptr) << "a drop-down list has no edit field";
        EXPECT_TRUE(list->view()->isVisible()) << "the list is open";
        for (int key : c.keys)
            Key(key);
        Settle();
        EXPECT_EQ(grid->GetItemText(1, 1), QString::fromLatin1(c.text));
        EXPECT_FALSE(grid->IsItemEditing(1, 1)) << c.text;
        EXPECT_EQ(grid->viewport()->findChild<CGridInPlaceList*>(), nullptr) << c.text;
        // One key must end both the list's popup and the edit. A popup left open would take the
        // keys of the next case.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.text;
        EXPECT_EQ(grid->GetFocusCell(), c.focus) << c.text;
        // Tab has moved on to the next cell and may have opened its editor. Escape closes that
        // before the next round, and where no editor is open it opens none.
        Key(Qt::Key_Escape);
        Settle();
    }
}

TEST_F(GridFixture, AListIsNoWiderThanItsLongestChoiceUpToTheDropWidth)
{
    Build(4, 4, 1, 1);
    ASSERT_TRUE(grid->SetCellType(1, 1, RUNTIME_GRIDCELL_CLASS(CGridCellCombo)));
    auto* combo = static_cast<CGridCellCombo*>(grid->GetCell(1, 1));
    combo->SetStyle(CBS_DROPDOWNLIST);
    // With a limit of 0 the popup may be no wider than the list itself, since the short choice
    // needs no more room. The 120 letters would need far more than 200 pixels, so there the limit
    // has to take effect.
    const struct
    {
        QString choice;
        int maxWidth;  // or the cell's width when wider
    } cases[] = {
        {QStringLiteral("kurz"), 0},
        {QString(120, QLatin1Char('W')), 200},
    };
    for (const auto& c : cases)
    {
        combo->SetOptions({QStringLiteral("a"), c.choice});
        grid->SetFocusCell(1, 1);
        Key(Qt::Key_F2);
        auto* list = grid->viewport()->findChild<CGridInPlaceList*>();
        ASSERT_NE(list, nullptr);
        // The view sits in a container of its own, so the width to measure is that of its
        // top-level window.
        const QWidget* popup = list->view()->window();
        ASSERT_TRUE(popup->isVisible());
        EXPECT_GE(popup->width(), list->width()) << c.choice.size();
        EXPECT_LE(popup->width(), std::max(list->width(), c.maxWidth)) << c.choice.size();
        Key(Qt::Key_Escape);
        Settle();
    }
}

TEST_F(GridFixture, TitleTipShowsOnlyTextsThatDoNotFit)
{
    Build(4, 4, 1, 1);
    grid->SetItemText(1, 1, QStringLiteral("a text far too long for a cell of sixty pixels"));
    // The reference is kept for the whole test, because showing and hiding use the same tip object
    // again.
    CGridTitleTip& tip = grid->GetTitleTip();
    CGridRect rect;
    ASSERT_TRUE(grid->GetCellRect(1, 2, &rect));
    // Show() itself decides by comparing the text with the cell's rectangle. Calling it does not
    // guarantee that a tip appears.
    tip.Show(rect, QStringLiteral("ok"));
    EXPECT_FALSE(tip.IsShown()) << "a fitting text shows no tip";
    ASSERT_TRUE(grid->GetCellRect(1, 1, &rect));
    QTest::mouseMove(grid->viewport(), QPoint(rect.left + 5, rect.top + 5));
    EXPECT_TRUE(tip.IsShown());
    // The tip's text may have blanks around it, so only the text between them is compared.
    EXPECT_EQ(tip.GetText().trimmed(), grid->GetItemText(1, 1));
    // A key hides the tip and reaches the grid.
    grid->SetFocusCell(1, 1);
    // The key is sent to the tip itself. The tip hides at once, while the focus is checked after
    // Settle(), since the key may reach the grid through a posted event.
    QTest::keyClick(&tip, Qt::Key_Down);
    EXPECT_FALSE(tip.IsShown());
    Settle();
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(2, 1));
}

TEST_F(GridFixture, LeftReleasePostsTheClickCommand)
{
    Build(4, 4, 1, 1);
    int clicked = 0;
    // The signal carries the grid's control id, so that one receiver can tell several grids apart.
    QObject::connect(grid, &CGridCtrl::Clicked, [&](int id) {
        EXPECT_EQ(id, 1234);
        clicked++;
    });
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 30));
    EXPECT_EQ(clicked, 0) << "posted, not sent";
    // The command arrives when events run, so a receiver acts after the grid has finished handling
    // the release.
    Settle();
    EXPECT_EQ(clicked, 1);
    // Four rows and columns cover 240 by 80 pixels, so this point is outside the cells. The owner
    // is still told, with -1 for row and column.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(390, 290));
    EXPECT_EQ(owner.notes.back(), (RecordedNotification{NM_RCLICK, -1, -1}));
}

TEST_F(GridFixture, FirstCharacterDecidesHowTheEditorStarts)
{
    Build(4, 4, 1, 1);
    grid->SetColumnWidth(1, 80);
    struct Case
    {
        UINT first;
        const char* text;
        const char* selected;
        int caret;  // -1: not checked
    };
    // One number carries both key codes and characters, and its value decides the start. Mouse and
    // Return keep the text with the caret at the end, a letter replaces it, Backspace removes the
    // last character. '(' has the value 0x28 of VK_DOWN and '!' the value 0x21 of VK_PRIOR, so
    // they start like these navigation keys: the text is selected and the character is not typed.
    const Case cases[] = {
        {VK_LBUTTON, "r1c1", "", 4},
        {VK_RETURN, "r1c1", "", 4},
        {'x', "x", "", 1},
        {VK_BACK, "r1c", "", 3},
        {' ', "r1c1", "r1c1", -1},
        {'(', "r1c1", "r1c1", -1},
        {'!', "r1c1", "r1c1", -1},
    };
    grid->SetFocusCell(1, 1);
    for (const Case& c : cases)
    {
        grid->OnEditCell(1, 1, QPoint(-1, -1), c.first);
        QLineEdit* edit = OpenEditor(grid);
        ASSERT_NE(edit, nullptr) << c.first;
        QApplication::processEvents();
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.text)) << c.first;
        EXPECT_EQ(edit->selectedText(), QString::fromLatin1(c.selected)) << c.first;
        if (c.caret >= 0)
        {
            EXPECT_EQ(edit->cursorPosition(), c.caret) << c.first;
        }
        // The focus arriving late (the window activated afterwards) keeps that start.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        // A line edit may change its selection when it receives the focus. Here that would select
        // the kept text or drop a selection, and the next character would then do the wrong thing.
        QApplication::sendEvent(edit, &focusIn);
        EXPECT_EQ(edit->selectedText(), QString::fromLatin1(c.selected)) << c.first;
        QTest::keyClick(edit, Qt::Key_Escape);
        Settle();
        // The following cases expect the original text in the cell, so the test stops here if
        // Escape has not restored it.
        ASSERT_EQ(grid->GetItemText(1, 1), QStringLiteral("r1c1"));
    }
}

TEST_F(GridFixture, EditorWidensUpToTheGridEdge)
{
    // The viewport is 300 pixels wide and column 2 starts at 120, which leaves the editor at most
    // 180 pixels to grow.
    Build(4, 4, 1, 1, QSize(300, 200));
    grid->SetFocusCell(1, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* edit = OpenEditor(grid);
    ASSERT_NE(edit, nullptr);
    const int start = edit->width();
    QTest::keyClicks(edit, QStringLiteral("0123456789"));
    EXPECT_GT(edit->width(), start);
    QTest::keyClicks(edit, QString(80, QLatin1Char('w')));
    // QRect::right() is the last pixel inside the rectangle, one less than the edge, hence the +
    // 1. The 80 letters need more than the room left, so the editor must end exactly at the
    // viewport's edge.
    EXPECT_EQ(edit->geometry().right() + 1, grid->viewport()->width());
    // With the mouse start, arrows move the caret; Ctrl+arrow ends with that key.
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_TRUE(grid->IsItemEditing(1, 2));
    QTest::keyClick(edit, Qt::Key_Right, Qt::ControlModifier);
    Settle();
    // An editor may already be open on the next cell, so the check is that this one is no longer
    // in use for (1,2). The pointer may refer to a deleted object by now and is only compared, not
    // dereferenced.
    EXPECT_FALSE(grid->IsItemEditing(1, 2) && edit == OpenEditor(grid));
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(1, 3));
}

TEST_F(GridFixture, PageKeysMoveByTheRowsScrolled)
{
    Build(60, 3, 1, 1, QSize(300, 200));
    grid->SetFocusCell(1, 1);
    QTest::keyClick(grid, Qt::Key_PageDown);
    // The expected cell is read from the grid instead of being calculated, because the rule is
    // that the focus goes along with the page to the new top row.
    const int topRow = grid->GetTopLeftScrollCell().row;
    EXPECT_GT(topRow, 1);
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(topRow, 1));
    QTest::keyClick(grid, Qt::Key_PageUp);
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(1, 1));
    EXPECT_EQ(grid->GetTopLeftScrollCell().row, 1);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(59, 2));
    EXPECT_TRUE(grid->IsCellVisible(59, 2));
}

TEST_F(GridFixture, DraggingPastTheEdgeScrollsAndExtends)
{
    Build(60, 3, 1, 1, QSize(300, 200));
    // The press in cell (1,1) starts the selection that the scrolling must extend later on.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 30));
    ASSERT_EQ(grid->GetMouseMode(), 4);
    // The real cursor is placed 60 pixels below the 200 pixel high viewport. No mouse move is
    // sent, so the grid has to keep scrolling by itself while the button is down.
    QCursor::setPos(grid->viewport()->mapToGlobal(QPoint(70, 260)));
    if (grid->viewport()->mapFromGlobal(QCursor::pos()).y() != 260)
        GTEST_SKIP() << "the platform cannot place the cursor";
    // Waits in steps of 20 ms for at most 3 seconds and stops as soon as three rows have been
    // scrolled, so the test does not depend on the exact speed.
    for (int waited = 0; waited < 3000 && grid->GetTopLeftScrollCell().row < 4; waited += 20)
        QTest::qWait(20);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 199));
    EXPECT_GT(grid->GetTopLeftScrollCell().row, 1);
    // Without scrolling the release at y = 199 would be on row 9, the last of the nine rows that
    // fit into 180 pixels. A row above 9 therefore proves that the selection followed the
    // scrolling.
    EXPECT_GT(grid->GetSelectedCellRange().GetMaxRow(), 9);
    EXPECT_EQ(grid->GetSelectedCellRange().GetMinRow(), 1);
}

TEST_F(GridFixture, GridGoesWhileEditorsAreOpen)
{
    Build(4, 4, 1, 1);
    ASSERT_TRUE(grid->SetCellType(2, 2, RUNTIME_GRIDCELL_CLASS(CGridCellCombo)));
    grid->SetFocusCell(1, 1);
    grid->OnEditCell(1, 1, QPoint(-1, -1), VK_LBUTTON);
    ASSERT_NE(OpenEditor(grid), nullptr);
    // The records are cleared while the editor is open, so an end notification sent during
    // destruction would show up in the count.
    owner.notes.clear();
    // This destroys the grid together with its open editor, so the grid pointer must not be used
    // from here on. The owner outlives the window and can still be asked.
    window.reset();
    Settle();
    EXPECT_EQ(owner.Count(GVN_ENDLABELEDIT), 0);
}

TEST_F(GridFixture, DeletingTheEditedRowDropsItsEditor)
{
    Build(5, 4, 1, 1);
    grid->SetFocusCell(2, 1);
    grid->OnEditCell(2, 1, QPoint(-1, -1), VK_LBUTTON);
    QLineEdit* edit = OpenEditor(grid);
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("lost"));
    // Row 3 moves up into the place of the deleted row. If the editor still stored its text by row
    // and column, "lost" would end up in a cell that was never edited.
    ASSERT_TRUE(grid->DeleteRow(2));
    // Losing the focus normally ends an edit and stores its text, so the focus is moved on purpose
    // to provoke that.
    grid->setFocus();
    Settle();
    EXPECT_EQ(OpenEditor(grid), nullptr);
    // All rows are searched, because the text could turn up in the row that moved up as well as in
    // any other.
    for (int row = 0; row < grid->GetRowCount(); row++)
        EXPECT_NE(grid->GetItemText(row, 1), QStringLiteral("lost"));

    // The same for a combo cell's list.
    auto* list = OpenComboEditor(grid, 2, 2, {});
    ASSERT_NE(list, nullptr);
    list->setEditText(QStringLiteral("lost"));
    owner.notes.clear();
    // Row 2 is now the row that moved up before, and it carries the combo cell. Its list must go
    // without a notification, since there is no cell left to report on.
    ASSERT_TRUE(grid->DeleteRow(2));
    grid->setFocus();
    Settle();
    EXPECT_EQ(grid->viewport()->findChild<CGridInPlaceList*>(), nullptr);
    EXPECT_EQ(owner.Count(GVN_ENDLABELEDIT), 0);
    for (int row = 0; row < grid->GetRowCount(); row++)
        EXPECT_NE(grid->GetItemText(row, 2), QStringLiteral("lost"));
}

TEST_F(GridFixture, GridAndEditorCarryTheirControlIds)
{
    Build(4, 4, 1, 1);
    EXPECT_EQ(grid->GetDlgCtrlID(), 1234);
    EXPECT_EQ(Platform::FindControl<CGridCtrl>(window.get(), 1234), grid);
    grid->SetFocusCell(1, 1);
    grid->OnEditCell(1, 1, QPoint(-1, -1), VK_LBUTTON);
    // The editor has a fixed id of its own below the grid, so code that looks up controls by id
    // finds whichever text editor is open.
    EXPECT_EQ(Platform::FindControl<QLineEdit>(grid, IDC_INPLACE_CONTROL), OpenEditor(grid));
}

TEST_F(GridFixture, ClickOnTheTitleTipReachesTheGrid)
{
    Build(4, 4, 1, 1);
    grid->SetItemText(2, 2, QStringLiteral("a text far too long for a cell of sixty pixels"));
    CGridRect rect;
    ASSERT_TRUE(grid->GetCellRect(2, 2, &rect));
    QTest::mouseMove(grid->viewport(), QPoint(rect.left + 5, rect.top + 5));
    CGridTitleTip& tip = grid->GetTitleTip();
    ASSERT_TRUE(tip.IsShown());
    // The click is given in the tip's coordinates. The tip hides and hands the click on, and after
    // Settle() the cell below it has the focus.
    QTest::mouseClick(&tip, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(tip.IsShown());
    Settle();
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(2, 2));
}

TEST_F(GridFixture, TheTitleTipNeverTakesThePointerAndGoesWithTheCellOrTheGrid)
{
    Build(4, 4, 1, 1);
    const QString longText = QStringLiteral("a text far too long for a cell of sixty pixels");
    grid->SetItemText(2, 1, longText);
    CGridRect rect;
    ASSERT_TRUE(grid->GetCellRect(2, 1, &rect));
    // The point lies five pixels inside the cell, which leaves room for the small shifts made in
    // each round.
    const QPoint onCell(rect.left + 5, rect.top + 5);
    CGridTitleTip& tip = grid->GetTitleTip();
    // Each entry is one way in which the tip has to disappear. The step of 60 pixels is one column
    // width and leads to cell (2,2), whose short text needs no tip of its own. Only one entry
    // clicks, which is what the count at the end relies on.
    const struct
    {
        const char* way;
        std::function<void()> act;
    } ways[] = {
        {"the pointer moves on to the next cell",
         [&] { QTest::mouseMove(grid->viewport(), onCell + QPoint(60, 0)); }},
        {"the pointer leaves the grid",
         [&] {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(grid->viewport(), &leave);
         }},
        {"a click on the cell below the tip",
         [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, onCell); }},
        {"a key", [&] { QTest::keyClick(grid, Qt::Key_Right); }},
        {"its page is left", [&] { grid->parentWidget()->hide(); }},
    };
    // Shifts the pointer by one more pixel per round so that it counts as a move. Five rounds stay
    // well inside the cell.
    int step = 0;
    for (const auto& w : ways)
    {
        // Shows the window again in each round, so that no round depends on what the one before
        // has hidden.
        window->show();
        grid->setFocus();
        // A move to where the pointer already is would not reach the grid.
        QTest::mouseMove(grid->viewport(), onCell + QPoint(++step, 1));
        ASSERT_TRUE(tip.IsShown()) << w.way;
        // The pointer and the keyboard stay with the windows below: clicks pass through the tip.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << w.way;
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr) << w.way;
        EXPECT_TRUE(tip.windowFlags().testFlag(Qt::WindowTransparentForInput)) << w.way;
        w.act();
        Settle();
        EXPECT_FALSE(tip.IsShown()) << w.way;
    }
    // The click reached its cell.
    EXPECT_EQ(owner.Count(NM_CLICK), 1);
}


// ---- the grid under an operator's hands: keys through the focus, a dialog around the grid

TEST_F(GridFixture, EnterMovesOnWhereTheDialogMovesOnWithEnter)
{
    Build(6, 3, 1, 1);
    // A dialog that moves on with Enter: Enter is Tab, also inside the editor, so that a series of
    // values is typed with Enter after each one.
    Controls::SetDialogKeys(window.get(), Controls::EnterActsAsTab);
    grid->SetFocusCell(1, 1);
    // Acting as Tab, Enter goes down the column from (1,1) to (2,1).
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(2, 1));
    EXPECT_EQ(OpenEditor(grid), nullptr) << "Enter on the grid moves, it opens no editor";
    for (const char* value : {"5", "6", "7"})
    {
        // The first value opens the editor by its first character. The next ones go into the
        // editor that Enter has already opened on the following cell, where the selected old text
        // is replaced by typing.
        Type(QString::fromLatin1(value));
        Key(Qt::Key_Enter);
        Settle();
    }
    EXPECT_EQ(grid->GetItemText(2, 1), QStringLiteral("5"));
    EXPECT_EQ(grid->GetItemText(3, 1), QStringLiteral("6"));
    EXPECT_EQ(grid->GetItemText(4, 1), QStringLiteral("7"));
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(5, 1));
    QLineEdit* next = OpenEditor(grid);
    ASSERT_NE(next, nullptr) << "the next cell's editor is open";
    EXPECT_EQ(next->selectedText(), QStringLiteral("r5c1"));
    Key(Qt::Key_Escape);
    Settle();

    // A dialog without it: Enter starts the editor with the caret at the end and ends it on its cell.
    Controls::SetDialogKeys(window.get(), Controls::SwallowEscape);
    // Sent through the focus, Return now reaches the grid as itself and starts the editor with the
    // text kept and nothing selected.
    Key(Qt::Key_Return);
    QLineEdit* edit = OpenEditor(grid);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    Type(QStringLiteral("!"));
    Key(Qt::Key_Return);
    Settle();
    EXPECT_EQ(grid->GetItemText(5, 1), QStringLiteral("r5c1!"));
    // Return ends the edit without moving, unlike the Down and Tab keys, so no further editor is
    // opened.
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(5, 1));
    EXPECT_EQ(OpenEditor(grid), nullptr);
}

// Past the last editable cell Tab, and Enter where the dialog moves on with Enter, leave the grid
// for the dialog's next control: the value just typed stays, no editor opens again on its cell to
// take the next value over it. A read-only cell at the end of the grid is no stop.
TEST_F(GridFixture, TabAndEnterPastTheLastEditableCellGoOnToTheNextControl)
{
    const struct
    {
        const char* road;
        bool typed; // the value typed into the cell's editor, else the key pressed on the grid
        int key;
    } roads[] = {
        {"Enter ending the editor", true, Qt::Key_Return},
        {"Tab ending the editor", true, Qt::Key_Tab},
        {"Enter on the grid", false, Qt::Key_Return},
        {"Tab on the grid", false, Qt::Key_Tab},
    };
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.road);
        // Each round builds the window anew, so a value typed in one round cannot satisfy the
        // checks of the next.
        Build(4, 3, 1, 1);
        // The window is the parent and destroys this field together with itself.
        auto* next = new QLineEdit(window.get());
        next->setGeometry(0, 280, 100, 20);
        next->show();
        Controls::SetDialogKeys(window.get(), Controls::EnterActsAsTab);
        // With the last cell read-only, (2,2) is the last editable one: there is nothing to edit
        // below it and no column to its right.
        grid->SetItemState(3, 2, grid->GetItemState(3, 2) | GVIS_READONLY);
        grid->SetFocusCell(2, 2);
        grid->setFocus();
        Settle();
        if (r.typed)
            Type(QStringLiteral("42"));
        // In the typed rounds this key reaches the open editor, in the others the grid itself.
        // Both have to lead to the same place.
        Key(r.key);
        Settle();
        EXPECT_EQ(QApplication::focusWidget(), next);
        EXPECT_EQ(OpenEditor(grid), nullptr) << "no editor opens again";
        // The focus cell stays where it was, so coming back to the grid continues at the cell last
        // used.
        EXPECT_EQ(grid->GetFocusCell(), CGridCellId(2, 2));
        EXPECT_EQ(grid->GetItemText(2, 2), r.typed ? QStringLiteral("42") : QStringLiteral("r2c2"));
        // Keys go on in the next control.
        Type(QStringLiteral("x"));
        EXPECT_EQ(next->text(), QStringLiteral("x"));
        EXPECT_EQ(grid->GetItemText(2, 2), r.typed ? QStringLiteral("42") : QStringLiteral("r2c2"));
    }
}

TEST_F(GridFixture, LineAndPageKeysStayWithAnEditorStartedByMouseOrF2)
{
    Build(20, 3, 1, 1);
    // The click opens the editor only because the loop makes (2,1) the focus cell first. A failing
    // ASSERT inside the lambda leaves just the lambda, so the check for the editor after it is
    // still needed.
    const struct
    {
        const char* start;
        std::function<void()> open;
    } starts[] = {
        {"F2", [] { Key(Qt::Key_F2); }},
        {"a click on the focus cell", [this] {
             CGridRect rect;
             ASSERT_TRUE(grid->GetCellRect(2, 1, &rect));
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left + 5, rect.top + 5));
         }},
    };
    for (const auto& s : starts)
    {
        grid->SetFocusCell(2, 1);
        s.open();
        QLineEdit* edit = OpenEditor(grid);
        ASSERT_NE(edit, nullptr) << s.start;
        // Key() sends to the widget with the focus. If that were still the grid, the loop below
        // would test the grid's navigation instead of the editor.
        ASSERT_EQ(QApplication::focusWidget(), edit) << s.start;
        // Twenty rows are enough for the page keys to have somewhere to go, so an unchanged top
        // row shows that they did not reach the grid.
        for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_PageUp})
        {
            Key(key);
            EXPECT_EQ(grid->GetFocusCell(), CGridCellId(2, 1)) << s.start << " key " << key;
            EXPECT_EQ(grid->GetTopLeftScrollCell().row, 1) << s.start << " key " << key;
        }
        EXPECT_EQ(OpenEditor(grid), edit) << s.start;
        // With Ctrl the key ends the edit and moves on.
        Key(Qt::Key_Down, Qt::ControlModifier);
        Settle();
        EXPECT_EQ(grid->GetFocusCell(), CGridCellId(3, 1)) << s.start;
        // Ctrl+Down may have opened the next cell's editor. It is closed before the next round
        // sets the focus cell again.
        Key(Qt::Key_Escape);
        Settle();
    }
}

namespace
{
// The thumb of a scroll bar, in the bar's coordinates.
QRect ThumbRect(QScrollBar* bar)
{
    // The style option is filled by hand because QScrollBar::initStyleOption() is protected. It
    // has to agree with the bar in range, page and position, or the style calculates a different
    // thumb.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    // The style reads the direction from this state flag as well as from the orientation.
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
}

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison yields 0 or 1, so only paint events are added. Returning false lets the
        // widget handle the event as usual.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};
} // namespace

TEST_F(GridFixture, DraggingTheThumbEndsTheEditAndRepaintsOnlyForANewTopRow)
{
    Build(60, 3, 1, 1, QSize(300, 200));
    grid->SetFocusCell(2, 1);
    Type(QStringLiteral("a"));
    ASSERT_NE(OpenEditor(grid), nullptr);

    QScrollBar* bar = grid->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    // The press has to hit the thumb itself. On the track beside it the bar would page instead of
    // dragging.
    QPoint at = ThumbRect(bar).center();
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    int topRowChanges = 0;
    CGridCellId topLeft = grid->GetTopLeftScrollCell();
    for (int step = 0; step < 40; ++step)
    {
        at.ry() += 1;
        QTest::mouseMove(bar, at);
        // Runs the pending repaint after each single move. Otherwise the updates of several moves
        // would merge into one paint event and the comparison at the end would not hold.
        QApplication::processEvents();
        if (grid->GetTopLeftScrollCell() != topLeft)
        {
            topLeft = grid->GetTopLeftScrollCell();
            topRowChanges++;
        }
        if (step == 0)
        {
            // The first move of the thumb ends the edit: the text goes to its cell, the keyboard
            // back to the grid, and the editor does not stay over another row.
            Settle();
            EXPECT_EQ(OpenEditor(grid), nullptr);
            EXPECT_EQ(grid->GetItemText(2, 1), QStringLiteral("a"));
            EXPECT_EQ(QApplication::focusWidget(), grid);
            // The end of the edit causes repaints of its own, so both counters start again after
            // the first move. The remaining 39 moves are the ones measured.
            counter.paints = 0;
            topRowChanges = 0;
        }
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    EXPECT_GT(grid->GetTopLeftScrollCell().row, 10);
    EXPECT_GT(topRowChanges, 0);
    EXPECT_LT(topRowChanges, 39) << "the thumb moves less than a row per pixel";
    EXPECT_EQ(counter.paints, topRowChanges) << "one picture per new top row, none in between";
}

TEST_F(GridFixture, WheelStepsAddUpToWholeLines)
{
    Build(60, 3, 1, 1, QSize(300, 200));
    auto turn = [this](int delta) {
        QWheelEvent wheel(QPointF(50, 50), grid->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &wheel);
        Settle();
    };
    // With three lines per notch a row takes 120 / 3 = 40 units of delta. A step of -30 is less
    // than a row and has to be kept and added to the next: eight of them make -240, six rows, 120
    // pixels. The sums come out even in each case, so nothing is left over for the next one.
    const struct
    {
        int lines;          // per notch; -1 a page
        std::vector<int> deltas;
        int position;       // vertical position afterwards, from 0
    } cases[] = {
        {3, {-120}, 60},                             // a notch: three rows of 20 pixels
        {3, {-30, -30, -30, -30, -30, -30, -30, -30}, 120},  // a smooth wheel: two notches in eighths
        {3, {-40, -40}, 40},                         // a third of a notch is a row
        {-1, {-60, -60}, 180},                       // a page per notch, in halves
    };
    for (const auto& c : cases)
    {
        grid->SetScrollPosition(CGridCtrl::SB_VERT, 0);
        grid->SetWheelLines(c.lines);
        for (int delta : c.deltas)
            turn(delta);
        EXPECT_EQ(grid->GetScrollPosition(CGridCtrl::SB_VERT), c.position) << c.lines << " " << c.deltas.size();
    }
}

TEST_F(GridFixture, TextOfALowRowStaysInItsCell)
{
    Build(5, 3, 1, 1);
    // Six pixels are too low for the letters, which have parts above and below the line, so
    // unclipped text would reach into row 3.
    grid->SetRowHeight(2, 6);
    grid->SetItemText(2, 1, QStringLiteral("Mgjy"));
    grid->SetItemText(3, 1, QString());
    // The focus is moved away so that its marking is not drawn in or beside the cell examined.
    grid->SetFocusCell(4, 2);
    CGridRect below;
    ASSERT_TRUE(grid->GetCellRect(3, 1, &below));
    const QImage image = grid->RenderToImage();
    // The sample is taken near the bottom left corner of the empty cell, far from the upper edge,
    // where text from above would appear.
    const QColor background = image.pixelColor(below.left + 2, below.bottom - 2);
    int foreign = 0;
    for (int y = below.top; y < below.bottom; ++y)
        for (int x = below.left; x < below.right; ++x)
            foreign += image.pixelColor(x, y) != background;
    EXPECT_EQ(foreign, 0) << "the text of the row above reaches into this cell";
}

TEST_F(GridFixture, ADragThatLosesTheMouseStopsScrolling)
{
    Build(60, 3, 1, 1, QSize(300, 200));
    // The cursor is below the viewport before the press, so a drag that went on would scroll, as
    // it does when the mouse is not lost.
    QCursor::setPos(grid->viewport()->mapToGlobal(QPoint(70, 260)));
    if (grid->viewport()->mapFromGlobal(QCursor::pos()).y() != 260)
        GTEST_SKIP() << "the platform cannot place the cursor";
    QWidget other;
    QMenu menu;
    menu.addAction(QStringLiteral("Eintrag"));
    // Each entry takes the mouse from the grid in a different way and then undoes it. The
    // deactivation is just an event sent to the grid, so nothing has to be undone there.
    const struct
    {
        const char* way;
        std::function<void()> lose;
        std::function<void()> restore;
    } ways[] = {
        {"another window grabs the mouse", [&] { other.grabMouse(); }, [&] { other.releaseMouse(); }},
        {"a popup opens", [&] { menu.popup(QPoint(0, 0)); }, [&] { menu.close(); }},
        {"the window is deactivated",
         [&] {
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(grid, &deactivate);
         },
         [] {}},
    };
    for (const auto& w : ways)
    {
        grid->SetScrollPosition(CGridCtrl::SB_VERT, 0);
        // Without a focus cell the press on (1,1) starts a selection. If the cell still had the
        // focus from the round before, the press could open its editor instead.
        grid->SetFocusCell(-1, -1);
        QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 30));
        ASSERT_EQ(grid->GetMouseMode(), 4) << w.way;
        w.lose();
        // Gives a running scroll timer enough time to show itself. The top row must still be 1
        // afterwards.
        QTest::qWait(300);
        EXPECT_EQ(grid->GetTopLeftScrollCell().row, 1) << w.way;
        w.restore();
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 30));
        Settle();
    }
}

TEST_F(GridFixture, AClickAfterAnEditMovesTheFocusWithinTheSelectedRow)
{
    // No column is fixed here, so column 0 can be edited and the selected row starts with it.
    Build(4, 4, 1, 0);
    grid->SetListMode(TRUE);
    grid->SetSingleRowSelection(TRUE);
    auto click = [this](int row, int col) {
        CGridRect rect;
        ASSERT_TRUE(grid->GetCellRect(row, col, &rect));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left + 5, rect.top + 5));
        Settle();
    };
    click(1, 0);
    Type(QStringLiteral("X"));
    // Return ends the edit on its own cell, so focus and row selection are still on row 1 for the
    // second click.
    Key(Qt::Key_Return);
    Settle();
    ASSERT_EQ(grid->GetItemText(1, 0), QStringLiteral("X"));
    // The whole row is selected; a click on another of its cells makes that the focus cell.
    click(1, 2);
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(1, 2));
    // Typing goes to the focus cell. If the click had left the focus on (1,0), this would
    // overwrite the "X" there.
    Type(QStringLiteral("Y"));
    Key(Qt::Key_Return);
    Settle();
    EXPECT_EQ(grid->GetItemText(1, 0), QStringLiteral("X"));
    EXPECT_EQ(grid->GetItemText(1, 2), QStringLiteral("Y"));
}
