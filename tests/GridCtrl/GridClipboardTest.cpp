// Clipboard round trips, clearing, text files and printing to PDF.
#include "GridTestSupport.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace
{
// The caller owns the object that CreateClipboardData returns, hence the unique_ptr. A null result
// also reads as empty text here, so the check for no data at all calls the grid directly.
QString CopiedText(CGridCtrl* grid)
{
    std::unique_ptr<QMimeData> data(grid->CreateClipboardData());
    return data ? data->text() : QString();
}

std::unique_ptr<QMimeData> TextData(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}
}  // namespace

TEST_F(GridFixture, CopyGivesTabsAndLineFeeds)
{
    // Build takes rows, columns, fixed rows and fixed columns. Cells that a test does not set hold
    // their own position, such as r1c3, which later expectations rely on.
    Build(5, 5, 1, 1);
    grid->SetItemText(1, 1, QStringLiteral("a"));
    grid->SetItemText(1, 2, QStringLiteral("b"));
    grid->SetItemText(2, 1, QStringLiteral("c"));
    grid->SetItemText(2, 2, QStringLiteral("d"));
    grid->SelectRange(1, 1, 2, 2);
    EXPECT_EQ(CopiedText(grid), QStringLiteral("a\tb\nc\td"));

    grid->SelectRange(1, 1, 2, 3);
    // Width 0 hides column 2. Its separator goes with its text, so row 1 becomes a, one tab, r1c3.
    grid->SetColumnWidth(2, 0);
    EXPECT_EQ(CopiedText(grid), QStringLiteral("a\tr1c3\nc\tr2c3")) << "hidden columns give nothing";
    grid->SetColumnWidth(2, 60);
    // Takes only cell (2, 2) out of the selection. Unlike a hidden column it keeps its place: row
    // 2 has two tabs in a row, so the columns stay aligned.
    grid->SelectRange(2, 2, 2, 2, FALSE, FALSE);
    EXPECT_EQ(CopiedText(grid), QStringLiteral("a\tb\tr1c3\nc\t\tr2c3")) << "an unselected cell is empty";

    grid->ClearSelection();
    // With nothing selected there is no data object at all, rather than one with empty text.
    EXPECT_EQ(grid->CreateClipboardData(), nullptr);
}

TEST_F(GridFixture, PasteSplitsAtTabsAndLineEndsOnly)
{
    Build(6, 5, 1, 1);
    // Decimal commas stay inside their fields.
    const auto data = TextData(QStringLiteral("1,5\t2\n 3 \t4,25\r\n"));
    ASSERT_TRUE(grid->PasteText(CGridCellId(1, 1), data.get(), TRUE));
    struct Case
    {
        int row, col;
        const char* text;
    };
    // The blanks around 3 are trimmed. The closing line end starts no third row, so (3, 1) keeps
    // its text, and (1, 3) lies right of the two pasted columns.
    const Case cases[] = {{1, 1, "1,5"}, {1, 2, "2"}, {2, 1, "3"}, {2, 2, "4,25"}, {3, 1, "r3c1"}, {1, 3, "r1c3"}};
    for (const Case& c : cases)
        EXPECT_EQ(grid->GetItemText(c.row, c.col), QString::fromUtf8(c.text)) << c.row << "," << c.col;
    // After a paste with TRUE as the last argument the selection is the pasted block, two rows by
    // two columns from the start cell.
    EXPECT_EQ(grid->GetSelectedCellRange(), CGridCellRange(1, 1, 2, 2));

    // An empty field between separators clears its cell; a trailing separator adds nothing.
    const auto empties = TextData(QStringLiteral("x\t\ty\t"));
    ASSERT_TRUE(grid->PasteText(CGridCellId(4, 1), empties.get(), FALSE));
    EXPECT_EQ(grid->GetItemText(4, 1), QStringLiteral("x"));
    EXPECT_EQ(grid->GetItemText(4, 2), QString());
    EXPECT_EQ(grid->GetItemText(4, 3), QStringLiteral("y"));
    EXPECT_EQ(grid->GetItemText(4, 4), QStringLiteral("r4c4"));

    // Read-only targets take nothing; a vetoed change keeps the cells but the paste goes through.
    grid->SetItemState(5, 1, GVIS_READONLY);
    EXPECT_FALSE(grid->PasteText(CGridCellId(5, 1), data.get(), TRUE));
    owner.vetoes = {GVN_BEGINLABELEDIT};
    EXPECT_TRUE(grid->PasteText(CGridCellId(5, 2), data.get(), TRUE));
    // Neither paste wrote here: the refused one at (5, 1) would have put 2 into this cell, the
    // vetoed one 1,5.
    EXPECT_EQ(grid->GetItemText(5, 2), QStringLiteral("r5c2"));
}

TEST_F(GridFixture, CopyPasteRoundTripThroughTheClipboard)
{
    Build(6, 5, 1, 1);
    grid->SetItemText(1, 1, QStringLiteral("12,5"));
    grid->SetItemText(1, 2, QStringLiteral("Wasser, 20 °C"));
    grid->SelectRange(1, 1, 2, 2);
    grid->SetFocusCell(1, 1);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12,5\tWasser, 20 °C\nr2c1\tr2c2"));

    // Selection and focus are both put on the target cell, and the 2 by 2 block then fills (3, 2)
    // to (4, 3).
    grid->SelectRange(3, 2, 3, 2);
    grid->SetFocusCell(3, 2);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid->GetItemText(3, 2), QStringLiteral("12,5"));
    EXPECT_EQ(grid->GetItemText(3, 3), QStringLiteral("Wasser, 20 °C"));
    EXPECT_EQ(grid->GetItemText(4, 2), QStringLiteral("r2c1"));
    EXPECT_EQ(grid->GetItemText(4, 3), QStringLiteral("r2c2"));

    // Cut clears what it copied; on a grid that cannot be edited it does nothing, copy still works.
    grid->SelectRange(4, 2, 4, 3);
    grid->SetFocusCell(4, 2);
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    // Row 4 holds what the paste above put there, so the cut yields r2c1 and r2c2, not r4c2 and
    // r4c3.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("r2c1\tr2c2"));
    EXPECT_EQ(grid->GetItemText(4, 2), QString());
    grid->SetEditable(FALSE);
    grid->SelectRange(3, 2, 3, 2);
    grid->OnEditCut();
    EXPECT_EQ(grid->GetItemText(3, 2), QStringLiteral("12,5"));
    grid->OnEditCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12,5"));
    grid->SetEditable(TRUE);

    // Delete clears the selected cells; Ctrl+A selects every scrollable cell.
    grid->SelectRange(3, 2, 3, 3);
    grid->SetFocusCell(3, 2);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->GetItemText(3, 3), QString());
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    // Fixed cells are left out: 6 rows less 1 and 5 columns less 1 give 20.
    EXPECT_EQ(grid->GetSelectedCount(), 5 * 4);
}

TEST_F(GridFixture, PasteWhileEditingGoesIntoTheEditor)
{
    Build(4, 4, 1, 1);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    grid->SetFocusCell(1, 1);
    grid->OnEditCell(1, 1, QPoint(-1, -1), VK_LBUTTON);
    QApplication::processEvents();
    grid->OnEditPaste();
    auto* edit = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // The pasted text is added after the cell's text in the open editor. The cell itself still has
    // its old text, because the edit has not been ended.
    EXPECT_EQ(edit->text(), QStringLiteral("r1c1pasted"));
    EXPECT_EQ(grid->GetItemText(1, 1), QStringLiteral("r1c1"));
}

TEST_F(GridFixture, SaveAndLoadTextFiles)
{
    Build(3, 2, 1, 0);
    grid->SetItemText(0, 0, QStringLiteral("A"));
    grid->SetItemText(0, 1, QStringLiteral("B"));
    grid->SetItemText(1, 0, QStringLiteral("Messstoff"));
    grid->SetItemText(1, 1, QStringLiteral("1,5"));
    grid->SetItemText(2, 0, QStringLiteral("Öl"));
    grid->SetItemText(2, 1, QString());
    TestSupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("grid.txt"));
    ASSERT_TRUE(grid->Save(path, QLatin1Char(';')));
    // The file is UTF-8, with Ö as the bytes C3 96, and each row ends in a line feed. The empty
    // last field still leaves its separator, so the row loads with two fields again.
    EXPECT_EQ(TestSupport::ReadFile(path), QByteArray("A;B\nMessstoff;1,5\n\xc3\x96l;\n"));

    CGridCtrl loaded;
    ASSERT_TRUE(loaded.Load(path, QLatin1Char(';')));
    EXPECT_EQ(loaded.GetRowCount(), 3);
    EXPECT_EQ(loaded.GetColumnCount(), 2);
    for (int row = 0; row < 3; row++)
    {
        for (int col = 0; col < 2; col++)
            EXPECT_EQ(loaded.GetItemText(row, col), grid->GetItemText(row, col)) << row << "," << col;
    }

    // A first line without fields makes no columns; the rows then create column 0.
    const QString noHeadings = dir.Write(QStringLiteral("empty.txt"), "\nx;y\n");
    // Loading replaces the former 3 by 2 content. The empty line leaves no row, x creates column 0
    // and becomes row 0, and y finds no column.
    ASSERT_TRUE(loaded.Load(noHeadings, QLatin1Char(';')));
    EXPECT_EQ(loaded.GetColumnCount(), 1);
    EXPECT_EQ(loaded.GetRowCount(), 1);
    EXPECT_EQ(loaded.GetItemText(0, 0), QStringLiteral("x"));

    // Long lines stay one row.
    const QString longField(3000, QLatin1Char('z'));
    const QString longLine = dir.Write(QStringLiteral("long.txt"), "H1;H2\nrow;" + longField.toLatin1() + "\nnext;1\n");
    ASSERT_TRUE(loaded.Load(longLine, QLatin1Char(';')));
    EXPECT_EQ(loaded.GetRowCount(), 3);
    EXPECT_EQ(loaded.GetItemText(1, 1), longField);
    EXPECT_EQ(loaded.GetItemText(2, 0), QStringLiteral("next"));

    // A file that cannot be opened is named with the reason; one that cannot be written whole is
    // "Unable to save grid list" and keeps its old content.
    QStringList messages;
    // The handler is static, so it serves both grids here. It refers to the local list and
    // therefore has to be removed before the test ends.
    CGridCtrl::SetMessageHandler([&](QWidget*, const QString& text) { messages << text; });
    const QString missing = dir.File(QStringLiteral("missing.txt"));
    const QString noFolder = dir.Path() + QStringLiteral("/no/such/folder/x.txt");
    EXPECT_FALSE(loaded.Load(missing));
    EXPECT_FALSE(grid->Save(noFolder));
    ASSERT_EQ(messages.size(), 2);
    // Only the start is compared, since the reason after the line break depends on the system.
    EXPECT_TRUE(messages[0].startsWith(missing + QStringLiteral(" cannot be opened:\n"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].startsWith(noFolder + QStringLiteral(" cannot be opened:\n"))) << messages[1].toStdString();
    messages.clear();
    // 4000 digits take the file far past the limit of 64 set below, while the 23 bytes saved
    // earlier fit within it.
    grid->SetItemText(1, 1, QString(4000, QLatin1Char('9')));
    {
        // The inner block keeps the limit to this one save.
        TestSupport::FileSizeLimit limit(64);
        EXPECT_FALSE(grid->Save(path, QLatin1Char(';')));
    }
    EXPECT_EQ(messages, QStringList{"Unable to save grid list"});
    EXPECT_EQ(TestSupport::ReadFile(path), QByteArray("A;B\nMessstoff;1,5\n\xc3\x96l;\n"));
    CGridCtrl::SetMessageHandler(nullptr);
    // A grid in virtual mode refuses to load, even from a file that loads otherwise.
    loaded.SetVirtualMode(TRUE);
    EXPECT_FALSE(loaded.Load(path, QLatin1Char(';')));
}

namespace
{
// The final dash sends the text to standard output. A failed start or a timeout gives an empty
// string, which the caller asserts against.
QString PdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(20000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}
}  // namespace

TEST_F(GridFixture, PrintsPagesWithHeadingsAndPageNumbers)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Build(120, 4, 1, 1);
    grid->SetItemText(0, 1, QStringLiteral("Skalenwert"));
    grid->SetColumnWidth(1, 150);
    grid->SetItemText(57, 2, QStringLiteral("Zeile57"));
    TestSupport::TempDir dir;
    const QString pdf = dir.File(QStringLiteral("grid.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    grid->Print(&printer);
    const QString text = PdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    // A form feed ends a page. If the text does not close with one, the last page is added: two
    // form feeds with text after them mean three pages.
    const int pages = text.count(QChar('\f')) + (text.endsWith(QChar('\f')) ? 0 : 1);
    ASSERT_GE(pages, 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1 of %1").arg(pages))) << text.left(400).toStdString();
    // The argument replaces both markers, so with 3 pages this looks for "Page 3 of 3", the last
    // page.
    EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
    EXPECT_TRUE(text.contains(QStringLiteral("Zeile57")));
    EXPECT_TRUE(text.contains(QStringLiteral("Grid test"))) << "the window title heads each page";
    // The column headings repeat on every page.
    EXPECT_EQ(text.count(QStringLiteral("Skalenwert")), pages) << text.left(1500).toStdString();
    // Rows count from 0, so 119 is the last of 120; finding it shows that printing reached the
    // end.
    EXPECT_TRUE(text.contains(QStringLiteral("r119c3")));
}

TEST_F(GridFixture, WysiwygPrintingSpreadsWideGridsOverPages)
{
    Build(10, 30, 1, 1);
    // 30 columns of 100 make 3000 pixels, too wide for one page unless scaled down.
    for (int col = 0; col < 30; col++)
        grid->SetColumnWidth(col, 100);
    TestSupport::TempDir dir;
    QPrinter narrow(QPrinter::HighResolution);
    narrow.setOutputFormat(QPrinter::PdfFormat);
    narrow.setOutputFileName(dir.File(QStringLiteral("a.pdf")));
    QPainter painter(&narrow);
    CGridPrintInfo flat;
    // Only the page count is worked out here, on a painter that is already active on the printer;
    // the grid's pages are not printed.
    grid->OnBeginPrinting(&painter, &flat);
    EXPECT_EQ(flat.m_nMaxPage, 1) << "scaled to the paper width";
    grid->SetWysiwygPrinting(TRUE);
    CGridPrintInfo wysiwyg;
    grid->OnBeginPrinting(&painter, &wysiwyg);
    EXPECT_GE(wysiwyg.m_nMaxPage, 3);
    painter.end();
}
