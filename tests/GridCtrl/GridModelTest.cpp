// The grid's data model: addresses and ranges, insert and delete rules, fixed counts, items,
// modified flags, sorting, searching, virtual mode and the cells' attribute fallbacks.
#include "GridCellCombo.h"
#include "GridCellNumeric.h"
#include "GridTestSupport.h"
#include "WinAppEx.h"

// An id is valid only with row and column both at 0 or above, so a default-made id can stand for
// "no cell". Other tests here rely on that when they expect an empty id after a failed search or a
// cleared focus.
TEST(GridCellAddress, IdsAndRanges)
{
    EXPECT_TRUE(CGridCellId(0, 0).IsValid());
    EXPECT_FALSE(CGridCellId(-1, 0).IsValid());
    EXPECT_FALSE(CGridCellId(0, -1).IsValid());
    EXPECT_FALSE(CGridCellId().IsValid());

    struct Case
    {
        CGridCellRange a, b, intersection;
        bool valid;
    };
    // The intersection takes the larger of the two minimums and the smaller of the two maximums.
    // For rows 0 to 5 and 3 to 9 that gives 3 to 5. Ranges that do not meet are returned as
    // computed, not normalised: 0 to 1 with 3 to 4 gives minimum 3 and maximum 1, and the crossed
    // bounds are what makes the result invalid.
    const Case cases[] = {
        {{0, 0, 5, 5}, {3, 4, 9, 9}, {3, 4, 5, 5}, true},
        {{0, 0, 1, 1}, {3, 3, 4, 4}, {3, 3, 1, 1}, false},
        {{2, 1, 2, 1}, {2, 1, 2, 1}, {2, 1, 2, 1}, true},
    };
    for (const Case& c : cases)
    {
        const CGridCellRange r = c.a.Intersect(c.b);
        EXPECT_EQ(r, c.intersection);
        EXPECT_EQ(r.IsValid(), c.valid);
    }
    // Both ends of a range belong to it, so equal minimum and maximum describe one cell and not an
    // empty range.
    const CGridCellRange single(2, 1, 2, 1);
    EXPECT_TRUE(single.InRange(2, 1));
    EXPECT_FALSE(single.InRange(2, 2));
    // One crossed axis is enough to make a range invalid: the columns 1 to 5 are in order, but the
    // rows run from 1 to 0.
    EXPECT_FALSE(CGridCellRange(1, 1, 0, 5).IsValid());
    EXPECT_FALSE(CGridCellRange().IsValid());
}

TEST(GridModel, InsertAndDeleteRules)
{
    CGridCtrl grid;
    // The first column on an empty grid creates row 0 and puts the heading there.
    EXPECT_EQ(grid.InsertColumn(QStringLiteral("Heading"), DT_LEFT, -1), 0);
    EXPECT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetItemText(0, 0), QStringLiteral("Heading"));
    // A new column is made as wide as its heading text measures.
    EXPECT_EQ(grid.GetColumnWidth(0), grid.GetTextExtent(0, 0, QStringLiteral("Heading")).width());
    // From here row 0 is fixed, which is why the insertion at 0 below must be refused.
    grid.SetFixedRowCount(1);

    // The insertions run while the array is being initialised, and a braced list is evaluated in
    // order. By the time the loop compares results, all the calls have been made. Moving a case
    // changes the indexes that the later ones return.
    struct Case
    {
        const char* what;
        int result;
        int expected;
    };
    // Taken before the insertions, so it is 1. Rows and columns differ at this index: a row at the
    // count is refused and needs -1 to append, while a column at the count appends.
    const int rowCount = grid.GetRowCount();
    const Case cases[] = {
        {"row at the count is refused", grid.InsertRow(QStringLiteral("x"), rowCount), -1},
        {"row into the fixed rows is refused", grid.InsertRow(QStringLiteral("x"), 0), -1},
        {"row appended", grid.InsertRow(QStringLiteral("a"), -1), 1},
        {"row appended again", grid.InsertRow(QStringLiteral("b"), -1), 2},
        {"row inserted before 2", grid.InsertRow(QStringLiteral("between"), 2), 2},
        {"column at the count appends", grid.InsertColumn(QStringLiteral("second"), DT_LEFT, 1), 1},
        {"column beyond the count is refused", grid.InsertColumn(QStringLiteral("x"), DT_LEFT, 5), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    // The rows are now Heading, a, between and b, since inserting before 2 pushed "b" from 2 to 3.
    EXPECT_EQ(grid.GetItemText(2, 0), QStringLiteral("between"));
    EXPECT_EQ(grid.GetItemText(3, 0), QStringLiteral("b"));
    EXPECT_EQ(grid.GetColumnCount(), 2);
    // New cells carry the fixed-row marks where they lie in fixed rows.
    EXPECT_EQ(grid.GetItemState(0, 1) & (GVIS_FIXED | GVIS_FIXEDROW), GVIS_FIXED | GVIS_FIXEDROW);
    EXPECT_EQ(grid.GetItemState(1, 1) & GVIS_FIXED, 0u);

    // The focus follows deletions: a row above moves it up, its own row clears it.
    grid.SetFocusCell(3, 1);
    // The focus at (3, 1) lies below the deleted row 1 and so becomes (2, 1), still on the row
    // with "b".
    EXPECT_TRUE(grid.DeleteRow(1));
    EXPECT_EQ(grid.GetFocusCell(), CGridCellId(2, 1));
    EXPECT_TRUE(grid.DeleteRow(2));
    EXPECT_EQ(grid.GetFocusCell(), CGridCellId());
    // Two rows are left at this point, so 7 is out of range, and a negative column is refused in
    // the same way.
    EXPECT_FALSE(grid.DeleteRow(7));
    EXPECT_FALSE(grid.DeleteColumn(-1));
    // Deleting a fixed row also lowers the fixed count, here from 1 to 0, so the next row does not
    // slip into the fixed band.
    EXPECT_TRUE(grid.DeleteRow(0));
    EXPECT_EQ(grid.GetFixedRowCount(), 0);

    EXPECT_TRUE(grid.DeleteAllItems());
    EXPECT_EQ(grid.GetRowCount() + grid.GetColumnCount() + grid.GetFixedRowCount() + grid.GetFixedColumnCount(), 0);
}

TEST(GridModel, FixedCountsMarkCellsAndResetColours)
{
    // Five rows by three columns, with two fixed rows and one fixed column.
    const CGridCtrl created(5, 3, 2, 1);
    for (int row = 0; row < 5; row++)
    {
        for (int col = 0; col < 3; col++)
        {
            // The marks add up per axis: (0, 0) has the row and column marks, (0, 1) the row mark,
            // (2, 0) the column mark and (2, 1) none. GVIS_FIXED goes with either mark.
            DWORD expected = 0;
            if (row < 2)
                expected |= GVIS_FIXED | GVIS_FIXEDROW;
            if (col < 1)
                expected |= GVIS_FIXED | GVIS_FIXEDCOL;
            EXPECT_EQ(created.GetItemState(row, col), expected) << row << "," << col;
        }
    }
    // The same rules along both axes: rows with a fixed column, columns with a fixed row.
    struct Axis
    {
        const char* name;
        // Member pointers let one loop body drive both axes, so a rule checked for rows is checked
        // for columns with the same steps.
        BOOL (CGridCtrl::*setFixed)(int);
        int (CGridCtrl::*count)() const;
        DWORD mark, otherMark;
        CGridCellId plain, crossing;  // a cell of the first band, and one also fixed the other way
        CGridCellId grown;            // a cell of the last band once seven are fixed
    };
    const Axis axes[] = {
        {"rows", &CGridCtrl::SetFixedRowCount, &CGridCtrl::GetRowCount, GVIS_FIXEDROW, GVIS_FIXEDCOL,
         CGridCellId(0, 1), CGridCellId(0, 0), CGridCellId(6, 1)},
        {"columns", &CGridCtrl::SetFixedColumnCount, &CGridCtrl::GetColumnCount, GVIS_FIXEDCOL, GVIS_FIXEDROW,
         CGridCellId(1, 0), CGridCellId(0, 0), CGridCellId(1, 6)},
    };
    for (const Axis& axis : axes)
    {
        CGridCtrl grid(5, 3, 1, 1);
        (grid.*axis.setFixed)(0);
        // The fixed count was set to 0 first, so the cell is an ordinary one when it gets its
        // colours. Fixing the band again must then take them away.
        grid.SetItemBackColor(axis.plain.row, axis.plain.col, RGB(255, 0, 0));
        grid.SetItemTextColor(axis.plain.row, axis.plain.col, RGB(0, 255, 0));
        (grid.*axis.setFixed)(1);
        // The plain cell lies outside the other axis's fixed band, so it gets the mark of this
        // axis alone.
        EXPECT_EQ(grid.GetItemState(axis.plain.row, axis.plain.col), GVIS_FIXED | axis.mark) << axis.name;
        EXPECT_EQ(grid.GetItemBackColor(axis.plain.row, axis.plain.col), CLR_DEFAULT) << axis.name;
        EXPECT_EQ(grid.GetItemTextColor(axis.plain.row, axis.plain.col), CLR_DEFAULT) << axis.name;
        // Shrinking: cells also fixed the other way keep that mark and their colours.
        grid.SetItemBackColor(axis.crossing.row, axis.crossing.col, RGB(0, 0, 255));
        (grid.*axis.setFixed)(0);
        // The other axis still has one fixed band, so the corner cell keeps GVIS_FIXED and loses
        // just this axis's mark.
        EXPECT_EQ(grid.GetItemState(axis.crossing.row, axis.crossing.col), GVIS_FIXED | axis.otherMark) << axis.name;
        EXPECT_EQ(grid.GetItemBackColor(axis.crossing.row, axis.crossing.col), RGB(0, 0, 255)) << axis.name;
        EXPECT_EQ(grid.GetItemState(axis.plain.row, axis.plain.col), 0u) << axis.name;
        // Fixed counts above the count grow the grid.
        EXPECT_TRUE((grid.*axis.setFixed)(7)) << axis.name;
        // The grid starts with 5 rows and 3 columns, so both axes must grow to reach 7. The last
        // fixed index is then 6, and the added cells must carry the marks too.
        EXPECT_EQ((grid.*axis.count)(), 7) << axis.name;
        EXPECT_EQ(grid.GetItemState(axis.grown.row, axis.grown.col), GVIS_FIXED | axis.mark) << axis.name;
    }
}

TEST(GridModel, ItemMasksMoveOnlyTheirFields)
{
    CGridCtrl grid(3, 3, 1, 1);
    struct Case
    {
        UINT mask;
        QString text;
        LPARAM data;
        int image;
        COLORREF back;
    };
    const Case cases[] = {
        {GVIF_TEXT, QStringLiteral("only text"), 0, -1, CLR_DEFAULT},
        {GVIF_PARAM | GVIF_IMAGE, QString(), 42, 3, CLR_DEFAULT},
        {GVIF_BKCLR | GVIF_TEXT, QStringLiteral("back"), 0, -1, RGB(1, 2, 3)},
    };
    for (const Case& c : cases)
    {
        // A new grid for each case keeps fields set by one mask from showing up in the next. The
        // outer grid serves the refusals after the loop.
        CGridCtrl g(3, 3, 1, 1);
        GridCellItem item;
        item.row = 1;
        item.col = 1;
        item.mask = c.mask;
        item.strText = c.text;
        item.lParam = c.data;
        item.iImage = c.image;
        item.crBkClr = c.back;
        // The old text shows whether SetItem leaves an unmasked field alone: the second case has
        // no GVIF_TEXT and an empty text, yet "old" must remain.
        g.SetItemText(1, 1, QStringLiteral("old"));
        ASSERT_TRUE(g.SetItem(&item));
        EXPECT_EQ(g.GetItemText(1, 1), (c.mask & GVIF_TEXT) ? c.text : QStringLiteral("old"));
        EXPECT_EQ(g.GetItemData(1, 1), (c.mask & GVIF_PARAM) ? c.data : 0);
        EXPECT_EQ(g.GetItemImage(1, 1), (c.mask & GVIF_IMAGE) ? c.image : -1);
        // Cases without GVIF_BKCLR list CLR_DEFAULT, which is also what an untouched cell returns,
        // so no test of the mask is needed.
        EXPECT_EQ(g.GetItemBackColor(1, 1), c.back);
        GridCellItem read;
        read.row = 1;
        read.col = 1;
        // Reading obeys the mask as well: without GVIF_TEXT the text of the item stays empty
        // although the cell holds "old".
        read.mask = c.mask;
        ASSERT_TRUE(g.GetItem(&read));
        if (c.mask & GVIF_TEXT)
            EXPECT_EQ(read.strText, c.text);
        else
            EXPECT_TRUE(read.strText.isEmpty());
    }
    EXPECT_FALSE(grid.SetItem(nullptr));
    GridCellItem outside;
    outside.row = 9;
    outside.mask = GVIF_TEXT;
    EXPECT_FALSE(grid.SetItem(&outside));
    // Missing cells read as empty, state 0 and colour 0.
    EXPECT_EQ(grid.GetItemText(9, 9), QString());
    EXPECT_EQ(grid.GetItemState(-1, 0), 0u);
    // Row 3 is the first index past a grid of three rows. The colour 0 equals black and is not
    // CLR_DEFAULT, so a caller cannot tell a missing cell by its colour.
    EXPECT_EQ(grid.GetItemBackColor(3, 0), 0u);
    // The image differs from the other fallbacks: it is -1, meaning no image, because 0 is a
    // possible index.
    EXPECT_EQ(grid.GetItemImage(3, 0), -1);
}

// A format from the string table is used only when it is a safe one: a translation that writes
// through a pointer or names an unknown conversion sets nothing.
TEST(GridModel, FormattedTextsFromTheStringTable)
{
    CWinAppEx app(QStringLiteral("GridTestModule"));
    CGridCtrl grid(3, 3, 1, 1);
    // The third argument is the string's id, and the values for the format follow it.
    EXPECT_TRUE(grid.SetItemTextFormattedId(1, 1, 1, 12, 2.5));
    EXPECT_EQ(grid.GetItemText(1, 1), QStringLiteral("12 mm, 2.5"));
    // Starts at a value that no count of written characters can have, so any write through the
    // pointer would show.
    int written = -1;
    EXPECT_FALSE(grid.SetItemTextFormattedId(1, 2, 2, 7, &written));
    EXPECT_EQ(written, -1);
    EXPECT_FALSE(grid.SetItemTextFormattedId(2, 2, 3, 7));
    EXPECT_EQ(grid.GetItemText(1, 2), QString());
    EXPECT_EQ(grid.GetItemText(2, 2), QString());
}

TEST(GridModel, SizesAndModifiedFlags)
{
    CGridCtrl grid(4, 4, 1, 1);
    // A height of -1 means that there is no such row. It cannot be mixed up with 0, the height of
    // a hidden row.
    EXPECT_EQ(grid.GetRowHeight(-1), -1);
    EXPECT_EQ(grid.GetRowHeight(4), -1);
    EXPECT_FALSE(grid.SetRowHeight(0, -5));
    EXPECT_TRUE(grid.SetRowHeight(0, 0));
    // Row 0 now adds nothing, so the total is that of the three other rows, which still share one
    // height.
    EXPECT_EQ(grid.GetTotalHeight(), 3L * grid.GetRowHeight(1));
    EXPECT_FALSE(grid.AutoSizeRow(0));  // hidden rows stay hidden

    EXPECT_TRUE(grid.SetItemTextFormatted(1, 1, "%d mm, %.1f", 12, 2.5));
    EXPECT_EQ(grid.GetItemText(1, 1), QStringLiteral("12 mm, 2.5"));
    EXPECT_TRUE(grid.GetModified(1, 1));
    // Without a cell address the call works on the whole grid. It clears the mark left by the
    // formatted text, so the checks below see just the change to (2, 2).
    grid.SetModified(FALSE);
    grid.SetSortColumn(2);
    grid.SetItemText(2, 2, QStringLiteral("changed"));
    // Changing a text drops the remembered sort column, since the rows may no longer be in that
    // order.
    EXPECT_EQ(grid.GetSortColumn(), -1);
    EXPECT_TRUE(grid.GetModified());
    EXPECT_TRUE(grid.GetModified(2, 2));
    EXPECT_FALSE(grid.GetModified(2, 1));
    grid.SetModified(FALSE);
    EXPECT_FALSE(grid.GetModified(2, 2));
    EXPECT_FALSE(grid.GetModified());
}

TEST(GridModel, SortingKeepsRowsTogether)
{
    CGridCtrl grid(1, 2, 1, 0);
    const QStringList keys = {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("a")};
    // The rows get the keys b, a, c, a. The second column holds the insertion number and the
    // height is 10 plus that number, so each row can be recognised after sorting.
    for (int i = 0; i < keys.size(); i++)
    {
        const int row = grid.InsertRow(keys.at(i));
        grid.SetItemText(row, 1, QString::number(i));
        grid.SetRowHeight(row, 10 + i);
    }
    ASSERT_TRUE(grid.SortByText(0, FALSE));
    QStringList sorted;
    // The fixed heading row takes no part in sorting and stays at 0, so the data starts at row 1.
    for (int row = 1; row < grid.GetRowCount(); row++)
    {
        sorted << grid.GetItemText(row, 0);
        // The second column and the height travel with their row.
        const int original = grid.GetItemText(row, 1).toInt();
        // Looking the key up by insertion number leaves the order of the two "a" rows open: either
        // may come first.
        EXPECT_EQ(grid.GetItemText(row, 0), keys.at(original));
        EXPECT_EQ(grid.GetRowHeight(row), 10 + original);
    }
    EXPECT_EQ(sorted, (QStringList{"c", "b", "a", "a"}));
    EXPECT_EQ(grid.GetSortColumn(), 0);
    EXPECT_FALSE(grid.GetSortAscending());
    EXPECT_FALSE(grid.SortByText(5, TRUE));

    // Overwrites the insertion numbers, which are no longer needed, with texts whose numeric order
    // differs from their text order.
    grid.SetItemText(1, 1, QStringLiteral("10"));
    grid.SetItemText(2, 1, QStringLiteral("9"));
    grid.SetItemText(3, 1, QStringLiteral("x"));
    grid.SetItemText(4, 1, QStringLiteral("-3"));
    // SortItems uses the compare function that is set at the time, so this has to come first.
    grid.SetCompareFunction(CGridCtrl::CompareCellNumbers);
    ASSERT_TRUE(grid.SortItems(1, TRUE));
    QStringList numbers;
    for (int row = 1; row < grid.GetRowCount(); row++)
        numbers << grid.GetItemText(row, 1);
    // A text that is no number sorts as 0, which puts "x" between -3 and 9. A text comparison
    // would have put "10" before "9".
    EXPECT_EQ(numbers, (QStringList{"-3", "x", "9", "10"}));
}

TEST(GridModel, FindNextCell)
{
    CGridCtrl grid(5, 5, 1, 1);
    grid.SetItemState(2, 3, GVIS_SELECTED);
    grid.SetItemState(3, 1, GVIS_SELECTED);
    grid.SetItemState(1, 4, GVIS_READONLY);
    // A modified cell (state 0x80, searched for by 0x20) that is neither selected nor read-only.
    grid.SetModified(TRUE, 3, 2);
    struct Case
    {
        CGridCellId start;
        int flags;
        CGridCellId expected;
    };
    // The start cell itself is not a match, and (-1, -1) searches from the beginning. With
    // GVNI_ALL the search runs row by row, so (2, 3) is followed by (3, 1) despite its smaller
    // column. It does not wrap round: from (3, 1) nothing is found, although (2, 3) is selected,
    // and the result is an invalid id.
    const Case cases[] = {
        {{-1, -1}, GVNI_SELECTED | GVNI_ALL, {2, 3}},
        {{2, 3}, GVNI_SELECTED | GVNI_ALL, {3, 1}},
        {{3, 1}, GVNI_SELECTED | GVNI_ALL, {}},
        {{0, 0}, GVNI_READONLY | GVNI_ALL, {1, 4}},
        {{4, 3}, GVNI_SELECTED | GVNI_ABOVE, {2, 3}},
        {{2, 4}, GVNI_SELECTED | GVNI_TOLEFT, {2, 3}},
        {{3, 0}, GVNI_SELECTED | GVNI_TORIGHT, {3, 1}},
        {{1, 3}, GVNI_SELECTED | GVNI_BELOW, {2, 3}},
        {{2, 2}, GVNI_SELECTED | GVNI_AREA, {2, 3}},
        {{1, 1}, GVNI_MODIFIED | GVNI_ALL, {3, 2}},
        {{3, 2}, GVNI_MODIFIED | GVNI_ALL, {}},
        {{4, 2}, GVNI_MODIFIED | GVNI_ABOVE, {3, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.FindNextCell(c.start, c.flags), c.expected) << c.start.row << "," << c.start.col;
}

TEST(GridModel, CellTypesAndDefaults)
{
    CGridCtrl grid(3, 3, 1, 1);
    const CGridCellClass notACell = {"CNotACell", nullptr, nullptr};
    EXPECT_FALSE(grid.SetDefaultCellType(&notACell));
    EXPECT_FALSE(grid.SetCellType(1, 1, &notACell));
    ASSERT_TRUE(grid.SetDefaultCellType(RUNTIME_GRIDCELL_CLASS(CGridCellCombo)));
    // The default type applies to cells created after it is set. Row 3 is added now and gets combo
    // cells, while row 2 keeps the type it was made with.
    grid.SetRowCount(4);
    EXPECT_NE(dynamic_cast<CGridCellCombo*>(grid.GetCell(3, 1)), nullptr);
    EXPECT_EQ(dynamic_cast<CGridCellCombo*>(grid.GetCell(2, 1)), nullptr);

    grid.SetItemText(2, 2, QStringLiteral("keep"));
    grid.SetItemBackColor(2, 2, RGB(9, 9, 9));
    ASSERT_TRUE(grid.SetCellType(2, 2, RUNTIME_GRIDCELL_CLASS(CGridCellNumeric)));
    // Fetched after the change of type, because the cell is now a different object; a pointer
    // taken earlier must not be used.
    CGridCellBase* numeric = grid.GetCell(2, 2);
    ASSERT_NE(dynamic_cast<CGridCellNumeric*>(numeric), nullptr);
    EXPECT_EQ(numeric->GetText(), QStringLiteral("keep"));
    EXPECT_EQ(numeric->GetBackColor(), RGB(9, 9, 9));
    // The replacement must also know its grid, since cells reach their default cell through it.
    EXPECT_EQ(numeric->GetGrid(), &grid);

    // A new ordinary cell leaves everything to its default cell.
    CGridCellBase* cell = grid.GetCell(1, 1);
    // The two flags stand for fixed row and fixed column, so FALSE, FALSE names the default for
    // ordinary cells.
    CGridDefaultCell* def = grid.GetDefaultCell(FALSE, FALSE);
    EXPECT_EQ(cell->GetImage(), -1);
    EXPECT_EQ(cell->GetState(), 0u);
    EXPECT_TRUE(cell->GetText().isEmpty());
    EXPECT_EQ(cell->GetFormat(), def->GetFormat());
    EXPECT_EQ(cell->GetMargin(), def->GetMargin());
    EXPECT_EQ(cell->GetFont(), def->GetFont());
    // Unlike format, margin and font, the text colour is not resolved: the cell returns
    // CLR_DEFAULT and the caller has to look up the real colour.
    EXPECT_EQ(cell->GetTextColor(), CLR_DEFAULT);
    EXPECT_EQ(grid.GetDefaultCell(TRUE, TRUE), cell->GetGrid()->GetDefaultCell(TRUE, TRUE));

    // Default cells are read-only and keep their font and data.
    def->SetState(0);
    EXPECT_EQ(def->GetState(), GVIS_READONLY);
    def->SetData(77);
    EXPECT_EQ(def->GetData(), 0);
    // The pointer is compared, so the default cell must keep the same font object and not just an
    // equal one.
    const QFont* before = def->GetFont();
    def->SetFont(nullptr);
    EXPECT_EQ(def->GetFont(), before);
    QFont own(QStringLiteral("Serif"), 20);
    cell->SetFont(&own);
    EXPECT_FALSE(cell->IsDefaultFont());
    // A null font gives up the cell's own font and returns it to the default, whereas the default
    // cell above ignores the same call.
    cell->SetFont(nullptr);
    EXPECT_TRUE(cell->IsDefaultFont());
}

TEST(GridModel, TextExtentOfMultiLineText)
{
    CGridCtrl grid(2, 2, 0, 0);
    CGridCellBase* cell = grid.GetCell(1, 1);
    const QString text = QStringLiteral("ab\nlonger second line");
    cell->SetFormat(DT_WORDBREAK | DT_LEFT);
    // Measured before the format changes, because the extent depends on the format the cell has at
    // the time of the call.
    const QSize multi = cell->GetTextExtent(text);
    cell->SetFormat(DT_SINGLELINE | DT_LEFT);
    const QSize single = cell->GetTextExtent(QStringLiteral("x"));
    const QFontMetrics metrics(*cell->GetFontObject());
    const int margin = static_cast<int>(cell->GetMargin());
    // The width is that of the longest line plus the margins, not of the whole text. The next
    // check sets the upper limit: both lines laid end to end would be too wide.
    EXPECT_GE(multi.width(), metrics.horizontalAdvance(QStringLiteral("longer second line")) + 4 * margin);
    EXPECT_LT(multi.width(), metrics.horizontalAdvance(text) + 4 * margin);
    EXPECT_GE(multi.height(), 2 * metrics.height());
    // A single line has an exact height: one line of the font with a margin above and below.
    EXPECT_EQ(single.height(), metrics.height() + 2 * margin);
}

// Each grid in virtual mode has its own cell: a lookup in one grid leaves the cell another grid
// handed out untouched.
TEST(GridModel, VirtualModeCellBelongsToItsGrid)
{
    CGridCtrl first;
    CGridCtrl second;
    RecordingOwner firstOwner;
    RecordingOwner secondOwner;
    // Puts the requested address into the text, so a check can tell which lookup filled the cell
    // last.
    firstOwner.fill = [](GridDisplayInfo& info) {
        info.item.strText = QStringLiteral("first %1,%2").arg(info.item.row).arg(info.item.col);
    };
    secondOwner.fill = [](GridDisplayInfo& info) { info.item.strText = QStringLiteral("second"); };
    first.SetOwner(&firstOwner);
    second.SetOwner(&secondOwner);
    for (CGridCtrl* g : {&first, &second})
    {
        g->SetVirtualMode(TRUE);
        EXPECT_FALSE(g->IsEditable());
        g->SetRowCount(10);
        g->SetColumnCount(4);
        g->SetFixedRowCount(1);
        g->SetFixedColumnCount(1);
    }
    CGridCellBase* a = first.GetCell(2, 2);
    EXPECT_EQ(a->GetText(), QStringLiteral("first 2,2"));
    // This lookup comes between two reads of the first grid's cell. With a cell shared by both
    // grids, the second read would return "second".
    CGridCellBase* b = second.GetCell(3, 3);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetText(), QStringLiteral("first 2,2"));
    // Within one grid the cell is reused and takes the new data.
    EXPECT_EQ(first.GetCell(4, 1), a);
    EXPECT_EQ(a->GetText(), QStringLiteral("first 4,1"));
    // Corner cell state, and defaults supplied to the owner.
    first.SetFocusCell(1, 1);
    EXPECT_EQ(first.GetCell(0, 0)->GetState(), GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL);
    EXPECT_EQ(first.GetCell(1, 1)->GetState(), GVIS_FOCUSED);
    // The owner fills in just the text, so the background must already have been set from the
    // default cell.
    EXPECT_EQ(first.GetCell(1, 2)->GetBackColor(), first.GetDefaultCell(FALSE, FALSE)->GetBackColor());
    // Setters refuse, the selection lives in the map.
    EXPECT_FALSE(first.SetItemText(2, 2, QStringLiteral("x")));
    first.SelectRange(2, 2, 3, 3);
    EXPECT_EQ(first.GetSelectedCount(), 4);
    EXPECT_TRUE(first.IsCellSelected(3, 3));
    // The looked-up cell gets its selected state from the grid's own record of the selection, as
    // the owner supplies none.
    EXPECT_EQ(first.GetCell(3, 3)->GetState() & GVIS_SELECTED, GVIS_SELECTED);
    first.EnableSelection(FALSE);
    first.SelectRange(2, 2, 3, 3);
    // The four cells selected earlier are gone too, not merely left without additions.
    EXPECT_EQ(first.GetSelectedCount(), 0);
}

// A virtual grid keeps its selection apart from its cells: rows past 65535 are cells of their own.
TEST(GridSelection, VirtualSelectionOfManyRows)
{
    CGridCtrl grid;
    grid.SetVirtualMode(TRUE);
    ASSERT_TRUE(grid.SetRowCount(70000));
    ASSERT_TRUE(grid.SetColumnCount(3));
    // 65537 is 65536 + 1, so its low 16 bits equal 1. If rows were cut to 16 bits, this cell and
    // (1, 1) would be one and the same.
    grid.SetItemState(65537, 1, GVIS_SELECTED);
    EXPECT_TRUE(grid.IsCellSelected(65537, 1));
    EXPECT_FALSE(grid.IsCellSelected(1, 1));
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    grid.SetItemState(1, 1, GVIS_SELECTED);
    EXPECT_EQ(grid.GetSelectedCount(), 2);
    // The range is the smallest rectangle around the selection. It spans 65537 rows although just
    // two cells are selected, so it must not be used to count them.
    EXPECT_EQ(grid.GetSelectedCellRange(), CGridCellRange(1, 1, 65537, 1));
}

TEST(GridSelection, RangesFocusAndClearing)
{
    CGridCtrl grid(5, 5, 1, 1);
    grid.SelectRange(0, 0, 3, 3);
    // The fixed row and column are left out of the selection, so 0 to 3 shrinks to 1 to 3 on both
    // axes, which makes nine cells.
    EXPECT_EQ(grid.GetSelectedCellRange(), CGridCellRange(1, 1, 3, 3));
    EXPECT_EQ(grid.GetSelectedCount(), 9);
    // With the last argument FALSE the cell is taken out and the rest of the selection stays,
    // leaving 9 - 1 = 8.
    grid.SelectRange(2, 2, 2, 2, FALSE, FALSE);
    EXPECT_EQ(grid.GetSelectedCount(), 8);
    EXPECT_FALSE(grid.IsCellSelected(2, 2));

    grid.SetFocusCell(0, 2);
    // Fixed cells cannot hold the focus: a request for row 0 lands on the first row below the
    // fixed ones, in the same column.
    EXPECT_EQ(grid.GetFocusCell(), CGridCellId(1, 2));
    EXPECT_EQ(grid.GetItemState(1, 2) & GVIS_FOCUSED, GVIS_FOCUSED);

    grid.ClearSelection();
    EXPECT_FALSE(grid.IsValid(grid.GetSelectedCellRange()));
    // Clearing the selection removes the focus as well, so code that needs the focus cell must
    // read it beforehand.
    EXPECT_EQ(grid.GetFocusCell(), CGridCellId());
    for (int row = 0; row < 5; row++)
    {
        for (int col = 0; col < 5; col++)
            EXPECT_EQ(grid.GetItemState(row, col) & (GVIS_SELECTED | GVIS_FOCUSED), 0u);
    }
}

// Fitting to a window narrower than the grid shrinks the columns but never below one pixel: no
// column is hidden and no width wraps around below zero.
TEST_F(GridFixture, ExpandToFitNeverDrivesSizesBelowZero)
{
    Build(3, 6, 1, 1, QSize(200, 200));
    // Column 1 can give up a single pixel before it reaches the minimum, and column 2 is hidden,
    // so both limits are met in one fitting.
    grid->SetColumnWidth(1, 2);
    grid->SetColumnWidth(2, 0);
    grid->ExpandColumnsToFit(TRUE);
    for (int col = 0; col < grid->GetColumnCount(); col++)
    {
        const int width = grid->GetColumnWidth(col);
        if (col == 2)
            EXPECT_EQ(width, 0) << "hidden columns stay hidden";
        else
        {
            EXPECT_GE(width, 1) << col;
            // A width that wrapped round would pass the lower check as a huge number. In a window
            // 200 pixels wide, no fitted column comes near 1000.
            EXPECT_LT(width, 1000) << col;
        }
    }
    // Showing column 2 again and widening column 1 gives the columns room to shrink, so the total
    // can now match the viewport to the pixel.
    grid->SetColumnWidth(2, 60);
    grid->SetColumnWidth(1, 60);
    grid->ExpandColumnsToFit(TRUE);
    EXPECT_EQ(grid->GetTotalWidth(), grid->viewport()->width());
    grid->ExpandRowsToFit(TRUE);
    EXPECT_EQ(grid->GetTotalHeight(), grid->viewport()->height());
}

TEST(GridModel, GridFontGoesToTheDefaultCellsOnly)
{
    CGridCtrl grid(3, 3, 1, 1);
    QFont own(QStringLiteral("Serif"), 7);
    // Set before the grid's font changes, so that the later change has an own font it could
    // overwrite.
    grid.SetItemFont(2, 2, &own);
    QFont big = grid.font();
    // The larger size makes sure the new font differs from the one the default cells had before.
    big.setPointSize(big.pointSize() + 6);
    grid.setFont(big);
    for (BOOL row : {FALSE, TRUE})
    {
        for (BOOL col : {FALSE, TRUE})
            EXPECT_EQ(*grid.GetDefaultCell(row, col)->GetFont(), big);
    }
    // This cell has no font of its own and so follows its default cell, while (2, 2) keeps the one
    // it was given.
    EXPECT_EQ(*grid.GetItemFont(1, 1), big);
    EXPECT_EQ(*grid.GetItemFont(2, 2), own);
    EXPECT_GT(grid.GetDefaultCell(FALSE, FALSE)->GetHeight(), 0);
}

TEST(GridModel, SystemColoursReachOnlyDefaultColours)
{
    CGridCtrl grid(3, 3, 1, 1);
    CGridDefaultCell* ordinary = grid.GetDefaultCell(FALSE, FALSE);
    CGridDefaultCell* heading = grid.GetDefaultCell(TRUE, FALSE);
    heading->SetTextColor(RGB(1, 2, 3));
    // The palette belongs to the whole application, so it is saved here and put back at the end;
    // otherwise the changed colours would reach the tests that run later.
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::WindowText, QColor(10, 20, 30));
    changed.setColor(QPalette::Base, QColor(250, 240, 230));
    QApplication::setPalette(changed);
    // Lets pending events be handled, so that the default cells have taken the new palette before
    // their colours are read.
    QApplication::processEvents();
    // WindowText supplies the text colour of ordinary cells and Base their background.
    EXPECT_EQ(ordinary->GetTextColor(), RGB(10, 20, 30));
    EXPECT_EQ(ordinary->GetBackColor(), RGB(250, 240, 230));
    EXPECT_EQ(heading->GetTextColor(), RGB(1, 2, 3)) << "a colour set by the program stays";
    QApplication::setPalette(saved);
}
