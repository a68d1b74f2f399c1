// The report document: variables and row counts, variable references, loading, saving, merging and
// pagination.
#include "ReportDocument.h"

#include "CodePage.h"
#include "ProgramInfo.h"
#include "ReportFixture.h"
#include "ReportLine.h"
#include "ReportTable.h"
#include "ReportText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Looks through the elements in the page's order and gives null when there is no table. The page
// keeps ownership, so the pointer is good only as long as the page is.
const CReportTable* FirstTable(const CReportPage* page)
{
    for (const auto& element : page->GetElements())
        if (auto* table = dynamic_cast<const CReportTable*>(element.get()))
            return table;
    return nullptr;
}

// Wraps the table markup in the smallest report that loads: one page, without size or fonts.
QByteArray TableDefinition(const char* tables)
{
    return QByteArray("<report><page>") + tables + "</page></report>";
}
} // namespace

// The row count of a key is the highest row number ever set under it, not the number of values
// held. Pagination relies on it to tell how many rows a table has.
TEST(ReportVariables, RowCountsAndRemoval)
{
    CReportDocument doc;
    doc.SetVariable(QStringLiteral("T.C.7"), QStringLiteral("sieben"));
    doc.SetVariable(QStringLiteral("T.C.3"), QStringLiteral("drei"));
    EXPECT_EQ(doc.GetRowCount(QStringLiteral("T.C")), 7) << "row 7 before row 3";
    doc.SetVariable(QStringLiteral("T.C.7"), QString());
    EXPECT_TRUE(doc.GetVariable(QStringLiteral("T.C.7")).isEmpty());
    EXPECT_EQ(doc.GetRowCount(QStringLiteral("T.C")), 7) << "removing keeps the count";
    doc.SetVariable(QStringLiteral("T.C.9"), QString());
    EXPECT_EQ(doc.GetRowCount(QStringLiteral("T.C")), 7) << "an empty value records no row";

    // The last dot splits a name into key and row, so "A.B.C.2" is row 2 of "A.B.C". Leading
    // digits are enough for a row: "V.12abc" counts as 12. Zero, a negative number, a part without
    // digits, an empty key or a name without a dot records nothing. The cases share one document,
    // so a key that has already counted rows cannot be used again for a case that expects 0.
    const struct
    {
        const char* name;
        const char* key;
        int rows;
    } cases[] = {
        {"U.0", "U", 0},  {"U.x", "U", 0},         {"V.12abc", "V", 12}, {".5", "", 0},
        {"W.-3", "W", 0}, {"A.B.C.2", "A.B.C", 2}, {"Q", "Q", 0},
    };
    for (const auto& c : cases)
    {
        doc.SetVariable(QString::fromUtf8(c.name), QStringLiteral("x"));
        EXPECT_EQ(doc.GetRowCount(QString::fromUtf8(c.key)), c.rows) << c.name;
    }
    // Names that differ only in case are two variables.
    doc.SetVariable(QStringLiteral("Name"), QStringLiteral("gross"));
    doc.SetVariable(QStringLiteral("name"), QStringLiteral("klein"));
    EXPECT_EQ(doc.GetVariable(QStringLiteral("Name")), QStringLiteral("gross"));
    EXPECT_EQ(doc.GetVariable(QStringLiteral("name")), QStringLiteral("klein"));
    // A value set under an empty name is not kept.
    doc.SetVariable(QString(), QStringLiteral("x"));
    EXPECT_TRUE(doc.GetVariable(QString()).isEmpty());
}

// References are replaced in a single pass over the text. A name takes in letters, digits and dots
// and ends at the first other character, which stays in the text; an unknown name gives nothing.
TEST(ReportVariables, ReferencesAndDollarSigns)
{
    CReportDocument doc;
    doc.SetVariable(QStringLiteral("A"), QStringLiteral("1"));
    doc.SetVariable(QStringLiteral("B"), QStringLiteral("2"));
    doc.SetVariable(QStringLiteral("Q"), QStringLiteral("100"));
    doc.SetVariable(QStringLiteral("Ref"), QStringLiteral("$A"));
    doc.SetVariable(QStringLiteral("Tab.Nr.1"), QStringLiteral("N1"));
    // In "$A$B" the second dollar sign ends the name A and is copied as it stands, so it starts no
    // reference of its own and B is not replaced. The umlaut in "ä$Aü" ends the name too, which is
    // why A is found there. A lone dollar sign vanishes, a doubled one prints one.
    const struct
    {
        const char* text;
        const char* result;
    } cases[] = {
        {"Kosten $$5", "Kosten $5"},
        {"$A$B", "1$B"},
        {"Durchfluss $Q.", "Durchfluss "}, // the full stop belongs to the name
        {"Durchfluss $Q m3/h", "Durchfluss 100 m3/h"},
        {"Ende$", "Ende"},
        {"$Unbekannt!", "!"},
        {"$ x", " x"},
        {"$Ref", "$A"}, // values are not scanned again
        {"$Tab.Nr.1", "N1"},
        {"ohne", "ohne"},
        {"$", ""},
        {"ä$Aü", "ä1ü"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc.ReplaceVariables(QString::fromUtf8(c.text)), QString::fromUtf8(c.result)) << c.text;
}

// What a text element prints: the escape sequences of its text and of ordinary values turn into
// characters as before; a literal value (typed by a person) stands as it is, whatever it holds.
TEST(ReportVariables, LiteralValuesPrintAsTheyStand)
{
    // Mind the two levels of escaping: "\\t" in this source is a backslash and a "t" in the
    // variable, and the document makes a tab of them only if the value is an ordinary one.
    CReportDocument doc;
    doc.SetVariable(QStringLiteral("Zeilen"), QStringLiteral("a\\tb"));
    doc.SetVariable(QStringLiteral("Halb"), QStringLiteral("\\"));
    doc.SetLiteralVariable(QStringLiteral("Pfad"), QStringLiteral("C:\\temp\\neu \\'x\\' \\\\n"));
    doc.SetLiteralVariable(QStringLiteral("Wieder"), QStringLiteral("x\\ty"));
    // Setting the name the ordinary way takes its literal mark away, so that "$Wieder" prints a
    // tab below.
    doc.SetVariable(QStringLiteral("Wieder"), QStringLiteral("x\\ty")); // ordinary again
    // Escape sequences are read after ordinary values have been put in, so one may begin in a
    // value and end in the text: "$Halb'" becomes a backslash and a quote, which print as the
    // quote alone. A backslash before a blank forms no sequence and stays. Literal values must
    // keep even their doubled backslashes, also between sequences of the surrounding text that do
    // expand.
    const struct
    {
        const char* text;
        const char* result;
    } cases[] = {
        {"$Pfad", "C:\\temp\\neu \\'x\\' \\\\n"},
        {"Ablage:\\n$Pfad\\n$Zeilen", "Ablage:\nC:\\temp\\neu \\'x\\' \\\\n\na\tb"},
        {"$Halb $Pfad", "\\ C:\\temp\\neu \\'x\\' \\\\n"},
        {"$Halb'", "'"},                                  // across an ordinary one, as ever
        {"$Wieder", "x\ty"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc.ExpandText(QString::fromUtf8(c.text)), QString::fromUtf8(c.result)) << c.text;
    // A merge carries the literal values as they are; a load forgets them with the other values.
    CReportDocument merged;
    // The literal mark has to travel with the value; without it the "\t" and "\n" inside the path
    // would turn into a tab and a line break in the merged document.
    ASSERT_TRUE(merged.Merge(doc, TRUE));
    EXPECT_EQ(merged.ExpandText(QStringLiteral("$Pfad")), doc.ExpandText(QStringLiteral("$Pfad")));
    doc.Clear();
    doc.SetVariable(QStringLiteral("Pfad"), QStringLiteral("C:\\temp"));
    // The expected text holds a real tab: once the literal mark is forgotten, the "\t" of
    // "C:\temp" is expanded like any other.
    EXPECT_EQ(doc.ExpandText(QStringLiteral("$Pfad")), QStringLiteral("C:\temp"));
}

// A load that fails must leave pages, variables and definition folder as they were, so the cases
// can run one after another on the same loaded document.
TEST(ReportLoading, BadInputKeepsTheDocument)
{
    TestSupport::TempDir dir;
    CReportDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(dir.Write(QStringLiteral("Protocol.xml"), ReportFixture::Protocol())));
    doc.SetVariable(QStringLiteral("Kunde"), QStringLiteral("Meier"));
    // An end tag that does not match, a root of another name, a root in the wrong case and a file
    // without content. The last three show that a file has to hold a root named exactly "report",
    // not merely be free of parser errors.
    const struct
    {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"malformed.xml", "<report><page></report>"},
        {"noroot.xml", "<rapport><page/></rapport>"},
        {"wrongcase.xml", "<REPORT><page/></REPORT>"},
        {"empty.xml", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(doc.LoadFromFile(dir.Write(QString::fromUtf8(c.name), c.content))) << c.name;
        EXPECT_EQ(doc.GetTemplateCount(), 2) << c.name;
        EXPECT_EQ(doc.GetVariable(QStringLiteral("Kunde")), QStringLiteral("Meier")) << c.name;
        EXPECT_EQ(doc.GetDefinitionFolder(), dir.Path() + QLatin1Char('/')) << c.name;
    }
    EXPECT_FALSE(doc.LoadFromFile(QString()));
    EXPECT_FALSE(doc.LoadFromFile(dir.File(QStringLiteral("missing.xml"))));
    EXPECT_EQ(doc.GetTemplateCount(), 2);

    // A new definition replaces everything, variables included.
    ASSERT_TRUE(doc.LoadFromFile(dir.Write(QStringLiteral("sub/empty.xml"), "<report/>")));
    // A report without pages is a valid definition, unlike the files above, so it loads and leaves
    // no templates.
    EXPECT_EQ(doc.GetTemplateCount(), 0);
    EXPECT_TRUE(doc.GetVariable(QStringLiteral("Kunde")).isEmpty());
    EXPECT_EQ(doc.GetDefinitionFolder(), dir.Path() + QStringLiteral("/sub/"));
}

// Checks what the loader makes of the fixture's elements and of attributes that are missing, empty
// or unreadable. Element names are case-sensitive, and an unknown one is skipped without failing
// the load.
TEST(ReportLoading, ElementsFontsAndWhatIsLeftOut)
{
    TestSupport::TempDir dir;
    CReportDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(dir.Write(QStringLiteral("Protocol.xml"), ReportFixture::Protocol())));
    ASSERT_EQ(doc.GetTemplateCount(), 2);
    const CReportPage* page = doc.GetTemplate(0);
    // 3 texts, 1 HTML text, 2 lines, 3 rectangles, 1 table: the capitalised "LINE" is left out.
    EXPECT_EQ(page->GetElements().size(), 10u);
    // The number of elements alone would not tell which line was left out, so no loaded line may
    // have the pen width 20.
    for (const auto& element : page->GetElements())
    {
        if (auto* line = dynamic_cast<const CReportLine*>(element.get()))
        {
            EXPECT_NE(line->m_penWidth, 20);
        }
    }
    EXPECT_EQ(page->GetBackgroundColor(), RGB(255, 255, 240));
    EXPECT_EQ(doc.GetTemplate(1)->GetOrientation(), 1);
    EXPECT_EQ(doc.GetTemplate(1)->GetBackgroundColor(), RGB(255, 255, 255));
    const CReportTable* table = FirstTable(page);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->GetColumns().size(), 2u);
    EXPECT_EQ(table->GetColumns()[1]->m_spacingLeft, 10);
    EXPECT_EQ(table->GetColumns()[1]->m_spacingTop, 5);
    ASSERT_TRUE(table->GetColumns()[0]->GetContent());
    // The text inside a column must know its page as well, although it is not among the page's own
    // elements.
    EXPECT_EQ(table->GetColumns()[0]->GetContent()->GetPage(), page);

    // A font size is either in points or a plain number in the definition's own measure;
    // m_inPoints tells which, so m_size means nothing without it.
    ASSERT_EQ(doc.GetFontCount(), 2);
    EXPECT_TRUE(doc.GetFont(0)->m_inPoints);
    EXPECT_EQ(doc.GetFont(0)->m_size, 10);
    EXPECT_FALSE(doc.GetFont(1)->m_inPoints);
    EXPECT_EQ(doc.GetFont(1)->m_size, 35);

    // Font sizes and page defaults.
    ASSERT_TRUE(
        doc.LoadFromFile(dir.Write(QStringLiteral("fonts.xml"),
                                   "<report><page backgroundcolor='' /><page backgroundcolor='nix'/>"
                                   "<font fontname='a' fontsize='10PT'/><font fontname='b' fontsize='12 pt'/>"
                                   "<font fontname='c' fontsize='35'/><font fontname='d'/></report>")));
    // An empty colour counts as not given and leaves the page white, while a word that is no
    // colour reads as black.
    EXPECT_EQ(doc.GetTemplate(0)->GetBackgroundColor(), RGB(255, 255, 255));
    EXPECT_EQ(doc.GetTemplate(1)->GetBackgroundColor(), RGB(0, 0, 0));
    EXPECT_EQ(doc.GetTemplate(0)->GetWidth(), 0) << "a missing width reads 0";
    // The unit is recognised in capitals ("10PT") and after a blank ("12 pt").
    EXPECT_TRUE(doc.GetFont(0)->m_inPoints);
    EXPECT_EQ(doc.GetFont(0)->m_size, 10);
    EXPECT_TRUE(doc.GetFont(1)->m_inPoints);
    EXPECT_EQ(doc.GetFont(1)->m_size, 12);
    // A font without a size is still loaded and keeps its place in the list.
    EXPECT_EQ(doc.GetFont(3)->m_size, 0);
}

TEST(ReportLoading, WindowsCodePageText)
{
    TestSupport::TempDir dir;
    CReportDocument doc;
    // The two bytes are "ö" and "ß" in the Windows code page and are not valid UTF-8, so the
    // loader has to fall back to the code page. The literal is split before the "e" because a hex
    // escape takes in every hex digit that follows, and "\xDFe" would be read as one number.
    const QByteArray latin = "<report><page><text x='1' y='2' width='3' height='4'>Gr\xF6\xDF"
                             "e</text></page></report>";
    ASSERT_TRUE(doc.LoadFromFile(dir.Write(QStringLiteral("alt.xml"), latin)));
    const auto* text = dynamic_cast<const CReportText*>(doc.GetTemplate(0)->GetElements()[0].get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->m_text, QString::fromUtf8("Größe"));
}

// A definition from a resource has no folder of its own: the caller's is used, and an empty one
// stands for the program's folder. A number without a resource makes the load fail.
TEST(ReportLoading, FromAResourceOfTheProgram)
{
    CReportDocument doc;
    EXPECT_FALSE(doc.LoadFromResource(4711, QString()));
    ASSERT_TRUE(doc.LoadFromResource(500, QString()));
    EXPECT_EQ(doc.GetTemplateCount(), 2);
    EXPECT_EQ(doc.GetDefinitionFolder(), Platform::ExecutableFolder());
    ASSERT_TRUE(doc.LoadFromResource(500, QStringLiteral("/opt/reports/")));
    EXPECT_EQ(doc.GetDefinitionFolder(), QStringLiteral("/opt/reports/"));
}

// What is saved must load again with nothing lost, down to the columns of a table and their
// contents.
TEST(ReportSaving, RoundTripIncludingTableColumns)
{
    TestSupport::TempDir dir;
    CReportDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(dir.Write(QStringLiteral("Protocol.xml"), ReportFixture::Protocol())));
    EXPECT_FALSE(doc.Save(QString()));
    ASSERT_TRUE(doc.Save(dir.File(QStringLiteral("saved.xml"))));
    CReportDocument again;
    ASSERT_TRUE(again.LoadFromFile(dir.File(QStringLiteral("saved.xml"))));
    // The second saved file is compared with the first, not with the fixture, whose layout and
    // attribute order a save need not keep. Equal bytes show that loading and saving again changes
    // nothing more.
    ASSERT_TRUE(again.Save(dir.File(QStringLiteral("saved2.xml"))));
    EXPECT_EQ(TestSupport::ReadFile(dir.File(QStringLiteral("saved.xml"))),
              TestSupport::ReadFile(dir.File(QStringLiteral("saved2.xml"))));

    const CReportTable* table = FirstTable(again.GetTemplate(0));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->GetColumns().size(), 2u);
    const CReportColumn& value = *table->GetColumns()[1];
    EXPECT_EQ(value.m_name, QStringLiteral("Wert"));
    EXPECT_EQ(value.m_width, 600);
    EXPECT_EQ(value.m_borderLeft, 2);
    EXPECT_EQ(value.m_spacingLeft, 10);
    EXPECT_EQ(value.m_spacingBottom, 5);
    // The column's content is an element of its own and must come back as a text, with its
    // placeholder unexpanded.
    const auto* content = dynamic_cast<const CReportText*>(value.GetContent());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->m_text, QStringLiteral("$COLUMN_VARIABLE"));

    // Paginated the same as the original.
    doc.SetVariable(QStringLiteral("Tab.Nr.23"), QStringLiteral("x"));
    // Both documents need the same highest row, since the number of pages follows from it.
    again.SetVariable(QStringLiteral("Tab.Nr.23"), QStringLiteral("x"));
    doc.Paginate();
    again.Paginate();
    EXPECT_EQ(again.GetPageCount(), doc.GetPageCount());
    // The fixed number also catches the case that both documents paginate wrongly in the same way.
    EXPECT_EQ(again.GetPageCount(), 4);
}

// The two documents clash on purpose: both have a font "Normal" and a variable "Kunde", while
// "Neu" is new as a font and as a variable. That shows what is kept and what is added.
TEST(ReportMerging, PagesNewFontsAndVariables)
{
    TestSupport::TempDir dir;
    CReportDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(dir.Write(QStringLiteral("Protocol.xml"), ReportFixture::Protocol())));
    doc.SetVariable(QStringLiteral("Kunde"), QStringLiteral("eigen"));
    CReportDocument other;
    ASSERT_TRUE(other.LoadFromFile(dir.Write(QStringLiteral("other.xml"),
                                             "<report><page/><font fontname='Normal' fontsize='99'/>"
                                             "<font fontname='Neu' fontsize='12pt'/></report>")));
    other.SetVariable(QStringLiteral("Kunde"), QStringLiteral("fremd"));
    other.SetVariable(QStringLiteral("Neu"), QStringLiteral("n"));
    other.SetVariable(QStringLiteral("Tab.Nr.30"), QStringLiteral("x"));

    // With FALSE the document's own values win a clash and only unknown names are added; with
    // TRUE, further down, the other document's values win.
    ASSERT_TRUE(doc.Merge(other, FALSE));
    EXPECT_EQ(doc.GetTemplateCount(), 3);
    // The page taken over must point to its new document, or it would go on looking up variables
    // and fonts in the other one.
    EXPECT_EQ(doc.GetTemplate(2)->GetDocument(), &doc);
    // Two fonts of its own and "Neu" make three; "Normal" is already known by name, so its size 99
    // is ignored.
    EXPECT_EQ(doc.GetFontCount(), 3);
    EXPECT_EQ(doc.GetFont(0)->m_size, 10) << "a font of a known name is not taken";
    EXPECT_EQ(doc.GetVariable(QStringLiteral("Kunde")), QStringLiteral("eigen"));
    EXPECT_EQ(doc.GetVariable(QStringLiteral("Neu")), QStringLiteral("n"));
    // The other document had reached row 30 of this column. Since that number stays behind, the
    // table does not grow and the three templates give three pages.
    EXPECT_EQ(doc.GetRowCount(QStringLiteral("Tab.Nr")), 0) << "row counts are not merged";
    EXPECT_EQ(doc.GetPageCount(), 3) << "merging paginates";

    ASSERT_TRUE(doc.Merge(other, TRUE));
    EXPECT_EQ(doc.GetVariable(QStringLiteral("Kunde")), QStringLiteral("fremd"));
}

// Pagination turns each template into as many pages as its longest multipage table needs, and each
// page's tables carry on at the row where the page before stopped.
TEST(ReportPagination, MultipageTables)
{
    // A page holds height divided by row height rows: 500 / 50 is 10, so 23 rows take 3 pages that
    // start at rows 0, 10 and 20, and exactly 20 rows leave no empty third page. With two tables
    // the longer one decides: 15 rows need 2 pages, 31 need 4, and the shorter table's first row
    // moves on to 20 and 30 all the same. A table too low for a single row is not split. Row
    // height 0 counts as 1, so height 5 holds 5 rows and 12 rows take 3 pages.
    const struct
    {
        const char* what;
        QByteArray tables;
        QList<QPair<const char*, int>> rows; // key and highest row set
        int pages;
        QList<int> firstRows; // of the first table on each page
    } cases[] = {
        {"23 rows at 10 a page",
         "<table height='500' rowheight='50' multipage='TRUE' name='T'><column name='C'/></table>",
         {{"T.C", 23}},
         3,
         {0, 10, 20}},
        {"exactly 20 rows",
         "<table height='500' rowheight='50' multipage='TRUE' name='T'><column name='C'/></table>",
         {{"T.C", 20}},
         2,
         {0, 10}},
        {"no rows",
         "<table height='500' rowheight='50' multipage='TRUE' name='T'><column name='C'/></table>",
         {},
         1,
         {0}},
        {"not multipage",
         "<table height='500' rowheight='50' name='T'><column name='C'/></table>",
         {{"T.C", 23}},
         1,
         {0}},
        {"two tables needing 2 and 4 pages",
         "<table height='500' rowheight='50' multipage='TRUE' name='A'><column name='C'/></table>"
         "<table height='500' rowheight='50' multipage='TRUE' name='B'><column name='C'/></table>",
         {{"A.C", 15}, {"B.C", 31}},
         4,
         {0, 10, 20, 30}},
        {"a table without name counts by its column name",
         "<table height='500' rowheight='50' multipage='TRUE'><column name='Spalte'/></table>",
         {{"Spalte", 11}},
         2,
         {0, 10}},
        {"a table lower than one row",
         "<table height='40' rowheight='50' multipage='TRUE' name='T'><column name='C'/></table>",
         {{"T.C", 5}},
         1,
         {0}},
        {"row height 0 reads as 1",
         "<table height='5' rowheight='0' multipage='TRUE' name='T'><column name='C'/></table>",
         {{"T.C", 12}},
         3,
         {0, 5, 10}},
    };
    for (const auto& c : cases)
    {
        TestSupport::TempDir dir;
        CReportDocument doc;
        ASSERT_TRUE(doc.LoadFromFile(dir.Write(QStringLiteral("t.xml"), TableDefinition(c.tables))))
            << c.what;
        // Setting the highest row is enough, because the count follows from its number and the
        // rows before it may be missing.
        for (const auto& row : c.rows)
            doc.SetVariable(QStringLiteral("%1.%2").arg(QLatin1String(row.first)).arg(row.second),
                            QStringLiteral("v"));
        doc.Paginate();
        // Stops here on a wrong number, since the loop fetches that many pages and reads one entry
        // of firstRows for each.
        ASSERT_EQ(doc.GetPageCount(), c.pages) << c.what;
        for (int i = 0; i < c.pages; ++i)
        {
            const CReportTable* table = FirstTable(doc.GetPage(i));
            ASSERT_TRUE(table) << c.what;
            EXPECT_EQ(table->GetFirstRow(), c.firstRows[i]) << c.what << " page " << i;
            // Each page has its own copy of the table, and the copy and its columns must point to
            // that page, not to the template they came from.
            EXPECT_EQ(table->GetPage(), doc.GetPage(i)) << c.what;
            EXPECT_EQ(table->GetColumns()[0]->GetPage(), doc.GetPage(i)) << c.what;
        }
    }
    // The templates keep their first rows.
    CReportDocument doc;
    TestSupport::TempDir dir;
    ASSERT_TRUE(doc.LoadFromFile(dir.Write(
        QStringLiteral("t.xml"),
        TableDefinition(
            "<table height='500' rowheight='50' multipage='TRUE' name='T'><column name='C'/></table>"))));
    doc.SetVariable(QStringLiteral("T.C.23"), QStringLiteral("v"));
    doc.Paginate();
    // The 23 rows gave pages starting at rows 10 and 20, but only the copies were moved on. If the
    // template moved too, paginating again would start in the middle of the table.
    EXPECT_EQ(FirstTable(doc.GetTemplate(0))->GetFirstRow(), 0);
}
