// The settings pages of the scale outputs: what they show of the settings file, what they save
// into it (read back by the settings reader), their tables and keys, and how they look.
#include "DoubleFormat.h"
#include "GridCtrl.h"
#include "GridInPlaceEdit.h"
#include "ProgramSettings.h"
#include "Prompt.h"
#include "ScaleRendererEpsConfigDlg.h"
#include "ScaleRendererFobaConfigDlg.h"
#include "ScaleRendererGdiConfigDlg.h"
#include "ScaleRendererHpglConfigDlg.h"
#include "ScaleRendererMarkUsConfigDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Dlg = CScaleRendererConfigDlg;
using Hpgl = CScaleRendererHpglConfigDlg;

// A page on a host window with its own settings file in a temporary folder.
class ScaleConfigPageTest : public ::testing::Test
{
protected:
    // The folder is checked first because every path in the tests hangs off it, and a failed
    // ASSERT in SetUp keeps the test body from running. No settings file is written here, so a
    // test that calls no Store starts its pages on a path without a file.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("Mirentol32.cfg"));
    }

    // Pages made in one test all get the address of the same m_settings, so what one page takes
    // over is there for the others. The caller owns the page, and as a local of the test body it
    // is destroyed before the host and the settings it points to.
    template <class Page> std::unique_ptr<Page> MakePage()
    {
        auto page = std::make_unique<Page>(&m_settings, &m_host);
        page->SetSettingsFile(m_file);
        page->SetChildWindow();
        // EXPECT and not ASSERT, because ASSERT leaves with a plain return and so compiles only in
        // functions returning void. The same holds for the check in Saved().
        EXPECT_TRUE(page->Create());
        return page;
    }
    // The settings as the file holds them.
    CProgramSettings Saved() const
    {
        // A fresh object is loaded on each call, so the result shows what is in the file and never
        // what the pages hold in m_settings.
        CProgramSettings read;
        EXPECT_TRUE(read.Load(m_file));
        return read;
    }
    // The change is applied to newly constructed settings, not to the file's present content, so a
    // field the change leaves alone is written with its initial value. m_settings is not touched:
    // a page sees the stored values only after its setData().
    void Store(const std::function<void(CProgramSettings&)>& change)
    {
        CProgramSettings file;
        change(file);
        // A failing ASSERT leaves only Store; the test that called it goes on.
        ASSERT_TRUE(file.Save(m_file));
    }

    // The folder and its files are deleted with this member, so each test works on its own file.
    QTemporaryDir m_dir;
    QString m_file;
    // Handed to the pages by address. A test can compare it with Saved() to see whether memory and
    // file agree.
    CProgramSettings m_settings;
    // Hidden until a test shows it. Tests that need focus, key input or visible children have to
    // show both the host and the page.
    QWidget m_host;
};

namespace
{
QString PageText(QWidget* page, int id)
{
    return Controls::GetDlgItemText(page, id);
}
void SetPageText(QWidget* page, int id, const QString& text)
{
    // The control id goes into the failure message, since the failing line is the same for every
    // caller.
    ASSERT_TRUE(Controls::SetDlgItemText(page, id, text)) << id;
}
QComboBox* PageCombo(QWidget* page, int id)
{
    // The tests use the returned pointer without checking it, so the id must belong to a combo box
    // of that page.
    return Controls::GetDlgItem<QComboBox>(page, id);
}
QLineEdit* PageEdit(QWidget* page, int id)
{
    return Controls::GetDlgItem<QLineEdit>(page, id);
}
} // namespace

// The laser width is kept from 1 to 100. Anything else, text that is no number included, becomes 8
// instead of being cut to the nearer limit: 150 is saved as 8, not as 100.
TEST_F(ScaleConfigPageTest, LaserBeamWidthOutsideItsRangeIsSavedAsEight)
{
    struct Case
    {
        const char* entered;
        int saved;
    };
    // The order matters for "abc": the case before it leaves 100 in the file, so the 8 that
    // follows is the fixed replacement and not the value stored before.
    const Case cases[] = {{"0", 8}, {"150", 8}, {"1", 1}, {"100", 100}, {"abc", 8}, {"42", 42}};
    auto foba = MakePage<CScaleRendererFobaConfigDlg>();
    auto markus = MakePage<CScaleRendererMarkUsConfigDlg>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.entered);
        // Filling the page again starts each case from what the case before it saved.
        foba->setData();
        SetPageText(foba.get(), CScaleRendererFobaConfigDlg::IDC_LASERWIDTH, QString::fromLatin1(c.entered));
        foba->getData();
        markus->setData();
        SetPageText(markus.get(), CScaleRendererMarkUsConfigDlg::IDC_LASERWIDTH, QString::fromLatin1(c.entered));
        markus->getData();
        // The file is read after both pages have saved into it, so the check of the Foba width
        // also shows that the MarkUs page did not write an older value over it.
        const CProgramSettings saved = Saved();
        EXPECT_EQ(saved.m_fobaRenderer.LaserWidth, c.saved);
        EXPECT_EQ(saved.m_markusRenderer.LaserWidth, c.saved);
    }
}

// Both axes share one set of numbers: 0 left, 1 right, 2 top, 3 bottom, 4 centred. That is how a
// value without an item on its axis can stand in the file.
TEST_F(ScaleConfigPageTest, AlignmentListsSelectTheStoredValueOrTheFirstItem)
{
    struct Case
    {
        int xAlign, yAlign;
        const char* xShown;
        const char* yShown;
        // What the file holds after a save without any input. It differs from the stored value
        // only where the list had no item for it.
        int xSaved, ySaved;
    };
    const Case cases[] = {
        {SETTINGS_ALIGN_CENTER, SETTINGS_ALIGN_CENTER, "zentriert", "zentriert", 4, 4},
        {SETTINGS_ALIGN_RIGHT, SETTINGS_ALIGN_TOP, "rechtsbündig", "oben", 1, 2},
        // No item on the X axis carries 2: the first one is shown and saved.
        {SETTINGS_ALIGN_TOP, SETTINGS_ALIGN_BOTTOM, "linksbündig", "unten", 0, 3},
    };
    auto eps = MakePage<CScaleRendererEpsConfigDlg>();
    // The order of the items matters, not just their number: item 0 is the one a value without an
    // item falls back to, so it is left on the X axis and bottom on the Y axis.
    ASSERT_EQ(PageCombo(eps.get(), Dlg::IDC_XALIGN)->count(), 3);
    EXPECT_EQ(PageCombo(eps.get(), Dlg::IDC_XALIGN)->itemText(0), QString::fromUtf8("linksbündig"));
    EXPECT_EQ(PageCombo(eps.get(), Dlg::IDC_YALIGN)->itemText(0), QStringLiteral("unten"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xShown);
        // The file changes behind a page that is already open, so setData() has to read it again;
        // values remembered from the case before would show the wrong items.
        Store([&](CProgramSettings& s) {
            s.m_epsRenderer.XAlign = c.xAlign;
            s.m_epsRenderer.YAlign = c.yAlign;
        });
        eps->setData();
        EXPECT_EQ(PageCombo(eps.get(), Dlg::IDC_XALIGN)->currentText(), QString::fromUtf8(c.xShown));
        EXPECT_EQ(PageCombo(eps.get(), Dlg::IDC_YALIGN)->currentText(), QString::fromUtf8(c.yShown));
        // Nothing is selected by hand. In the third case loading and saving alone turn the X value
        // 2 into 0, the value of the item shown.
        eps->getData();
        EXPECT_EQ(Saved().m_epsRenderer.XAlign, c.xSaved);
        EXPECT_EQ(Saved().m_epsRenderer.YAlign, c.ySaved);
    }
}

// Three pages are filled, changed and saved one after the other on the same settings and the same
// file. A page must change only its own fields and must not undo what the page before it saved.
TEST_F(ScaleConfigPageTest, PagesRoundTripTheirSettingsThroughTheFile)
{
    Store([](CProgramSettings& s) {
        s.m_gdiRenderer = {120, -340};
        s.m_epsRenderer.FileName = QStringLiteral("C:\\Skalen\\[PA]_[POS].eps");
        s.m_epsRenderer.AlwaysShowSaveDialog = true;
        s.m_epsRenderer.XOffset = -5;
        s.m_markusRenderer.LaserAddress = QStringLiteral("10.0.0.7");
        s.m_markusRenderer.TemplatePath = QStringLiteral("D:\\Vorlagen");
        s.m_markusRenderer.DeleteFileAfterJob = false;
        // This flag and the language below have no field on the three pages. They are set here so
        // that their loss in a save would be noticed.
        s.m_markusRenderer.HideModule = false;
        s.m_general.Language = QStringLiteral("en");
    });
    auto gdi = MakePage<CScaleRendererGdiConfigDlg>();
    auto eps = MakePage<CScaleRendererEpsConfigDlg>();
    auto markus = MakePage<CScaleRendererMarkUsConfigDlg>();
    gdi->setData();
    eps->setData();
    markus->setData();
    EXPECT_EQ(PageText(gdi.get(), Dlg::IDC_XOFFSET), QStringLiteral("120"));
    EXPECT_EQ(PageText(gdi.get(), Dlg::IDC_YOFFSET), QStringLiteral("-340"));
    // The GDI page has offsets but no size fields. FindControl is used here because it answers
    // with a null pointer for an id the page lacks.
    EXPECT_EQ(Platform::FindControl(gdi.get(), Dlg::IDC_XSIZE), nullptr);
    EXPECT_EQ(PageText(eps.get(), CScaleRendererEpsConfigDlg::IDC_FILENAME), QStringLiteral("C:\\Skalen\\[PA]_[POS].eps"));
    // The test stored no width, so this is the initial one: 21000 hundredths of a millimetre, the
    // width of an A4 sheet.
    EXPECT_EQ(PageText(eps.get(), Dlg::IDC_XSIZE), QStringLiteral("21000"));
    EXPECT_EQ(PageText(markus.get(), CScaleRendererMarkUsConfigDlg::IDC_LASERADDRESS), QStringLiteral("10.0.0.7"));
    EXPECT_FALSE(Controls::GetDlgItem<QAbstractButton>(markus.get(), CScaleRendererMarkUsConfigDlg::IDC_DELETEFILEAFTERJOB)
                     ->isChecked());

    // One field per page is changed and the others are left alone, so the checks below can tell a
    // saved input from a kept value.
    SetPageText(gdi.get(), Dlg::IDC_XOFFSET, QStringLiteral("-75"));
    SetPageText(eps.get(), Dlg::IDC_YSIZE, QStringLiteral("14800"));
    // The box was loaded ticked, so one click clears it and false is expected in the file.
    Controls::GetDlgItem<QAbstractButton>(eps.get(), CScaleRendererEpsConfigDlg::IDC_ALWAYS_SHOW_SAVE_DIALOG)->click();
    SetPageText(markus.get(), CScaleRendererMarkUsConfigDlg::IDC_LOADPATH, QStringLiteral("/jobs"));
    // The input is on all three pages before the first one saves. The -75 of the GDI page has to
    // survive the two saves that follow.
    gdi->getData();
    eps->getData();
    markus->getData();

    const CProgramSettings saved = Saved();
    // The whole group is compared: the X offset is the typed -75, the Y offset still the stored
    // -340.
    EXPECT_EQ(saved.m_gdiRenderer, (GdiRendererSettings{-75, -340}));
    EXPECT_EQ(saved.m_epsRenderer.YSize, 14800);
    EXPECT_EQ(saved.m_epsRenderer.XOffset, -5);
    EXPECT_FALSE(saved.m_epsRenderer.AlwaysShowSaveDialog);
    EXPECT_EQ(saved.m_epsRenderer.FileName, QStringLiteral("C:\\Skalen\\[PA]_[POS].eps"));
    EXPECT_EQ(saved.m_markusRenderer.LoadPath, QStringLiteral("/jobs"));
    EXPECT_EQ(saved.m_markusRenderer.TemplatePath, QStringLiteral("D:\\Vorlagen"));
    EXPECT_FALSE(saved.m_markusRenderer.DeleteFileAfterJob);
    // What no page shows is kept.
    EXPECT_FALSE(saved.m_markusRenderer.HideModule);
    EXPECT_EQ(saved.m_general.Language, QStringLiteral("en"));
    // After the last save the shared settings and the file must be equal as a whole, not just in
    // the fields checked above.
    EXPECT_EQ(saved, m_settings);
}

// The tables are free text, so saving has to sort out the rows: which are usable, which replace an
// earlier one, and which are reported to the user.
TEST_F(ScaleConfigPageTest, HpglTablesDropIncompleteRowsAndReadColoursStrictly)
{
    Store([](CProgramSettings& s) {
        // The second pen has three different parts so that a swap of red and blue would show: 255,
        // 128, 0 is ff, 80, 00 and appears as "#ff8000".
        s.m_hpglRenderer.PenColors = {{1, RGB(0, 0, 0)}, {2, RGB(255, 128, 0)}};
        s.m_hpglRenderer.CharSubstitutions = {{QString::fromUtf8("ä"), QStringLiteral("ae")}};
    });
    auto page = MakePage<Hpgl>();
    page->setData();
    CGridCtrl* pens = page->GetPenGrid();
    CGridCtrl* subs = page->GetSubstitutionGrid();
    ASSERT_NE(pens, nullptr);
    ASSERT_NE(subs, nullptr);
    EXPECT_EQ(Platform::FindControl(page.get(), Hpgl::IDC_PENGRID), pens);
    // Header, two pens, ten empty rows.
    ASSERT_EQ(pens->GetRowCount(), 13);
    EXPECT_EQ(pens->GetItemText(0, 0), QStringLiteral("Stift"));
    EXPECT_EQ(pens->GetItemText(0, 1), QStringLiteral("Farbe"));
    EXPECT_EQ(pens->GetItemText(2, 0), QStringLiteral("2"));
    EXPECT_EQ(pens->GetItemText(2, 1), QStringLiteral("#ff8000"));
    // The header, one substitution and ten empty rows.
    EXPECT_EQ(subs->GetRowCount(), 12);
    EXPECT_EQ(subs->GetItemText(0, 0), QStringLiteral("org. Zeichen"));
    EXPECT_EQ(subs->GetItemText(1, 1), QStringLiteral("ae"));

    struct PenRow
    {
        const char* pen;
        const char* color;
    };
    // Rows 1 and 2 overwrite the two stored pens, so neither of those may be in the file
    // afterwards. Row 5 has blanks around its colour and capital digits and is still accepted. Row
    // 4 fails by its colour, so it is reported for that and not as replaced by row 7, which names
    // the same pen.
    const PenRow rows[] = {
        {"3", "#00ff00"}, {"0", "#0000ff"},  {"", "#ff0000"}, {"5", "#12345"}, {"7", " #A0B0C0 "},
        // The same colour again: the later pen takes it; the same pen again: the later colour.
        {"8", "#00FF00"}, {"5", "#FF0000"},
    };
    // Row 0 is the header.
    int row = 1;
    for (const PenRow& r : rows)
    {
        pens->SetItemText(row, 0, QString::fromLatin1(r.pen));
        pens->SetItemText(row, 1, QString::fromLatin1(r.color));
        ++row;
    }
    // A substitution without an original character is dropped, but one without a replacement is
    // kept: "ß" is saved with an empty text.
    subs->SetItemText(2, 0, QString());
    subs->SetItemText(2, 1, QStringLiteral("x"));
    subs->SetItemText(3, 0, QString::fromUtf8("ß"));
    subs->SetItemText(3, 1, QString());
    // It stands outside the inner block because its list of questions is read after the scope has
    // ended.
    Platform::CDefaultButtonAnswerer answerer;
    {
        // Prompts are answered by the object only while this scope lives, so getData() does not
        // wait for a user.
        Platform::CPromptAnswererScope scope(&answerer);
        page->getData();
    }
    // Every row that is not kept is said, in row order, with why: a replaced row with the row that
    // took its place, a row without a pen of 1 or more, a colour that is no "#rrggbb" (not black).
    ASSERT_EQ(answerer.asked.size(), 1);
    // A replaced row is quoted by its parsed values, which is why the "#00FF00" typed in row 6
    // appears in small letters, while a text that could not be used is quoted as typed. Rows 5, 6
    // and 7 are saved and get no line of their own.
    EXPECT_EQ(answerer.asked[0].text,
              QStringLiteral("Diese Zeilen der Stifte werden nicht gespeichert:\n"
                             "Zeile 1 (Stift 3, #00ff00), ersetzt durch Zeile 6 (Stift 8, #00ff00)\n"
                             "Zeile 2 (Stift \"0\", Farbe \"#0000ff\"): Die Stiftnummer muss 1 oder größer sein.\n"
                             "Zeile 3 (Stift \"\", Farbe \"#ff0000\"): Die Stiftnummer muss 1 oder größer sein.\n"
                             "Zeile 4 (Stift 5, Farbe \"#12345\"): Die Farbe muss aus # und sechs Hexadezimalziffern "
                             "bestehen."));

    const HpglRendererSettings saved = Saved().m_hpglRenderer;
    // Neither a pen nor a colour occurs twice. Pen 3 lost its green to pen 8, and pen 5 comes from
    // row 7 alone.
    const QMap<int, COLORREF> expectedPens = {{5, RGB(255, 0, 0)}, {7, RGB(0xa0, 0xb0, 0xc0)}, {8, RGB(0, 255, 0)}};
    EXPECT_EQ(saved.PenColors, expectedPens);
    const QMap<QString, QString> expectedSubs = {{QString::fromUtf8("ä"), QStringLiteral("ae")},
                                                 {QString::fromUtf8("ß"), QString()}};
    EXPECT_EQ(saved.CharSubstitutions, expectedSubs);

    // Filling the page again rebuilds the table from the saved pens, so the refused rows are gone
    // and the ten empty rows follow the three pens.
    page->setData();
    EXPECT_EQ(pens->GetRowCount(), 1 + 3 + 10);
}

// The cells refuse characters while they are typed, so the check runs through the real cell editor
// with key events instead of setting the cell text.
TEST_F(ScaleConfigPageTest, HpglTableCellsTakeOnlyWhatTheyHold)
{
    auto page = MakePage<Hpgl>();
    m_host.resize(page->size());
    m_host.show();
    page->show();
    page->setData();
    struct Case
    {
        // True picks the pen table, false the substitution table.
        bool pens;
        int col;
        const char* typed;
        const char* kept;
    };
    // The length limit counts accepted characters, not keys: of the nine characters in "#ff00zz99"
    // the two z are refused and the remaining seven just fit.
    const Case cases[] = {
        {true, 0, "1a2-3", "123"},              // digits only
        {true, 1, "#ff00zz99", "#FF0099"},      // hexadecimal digits in upper case, seven at most
        {false, 0, "abcdefg", "abcde"},         // five characters
        {false, 1, "~-+ab!", "~-+ab"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CGridCtrl* grid = c.pens ? page->GetPenGrid() : page->GetSubstitutionGrid();
        grid->SetFocusCell(1, c.col);
        grid->setFocus();
        // F2 opens the editor on the focus cell, so the cell has to be set before. The editor is a
        // child of the viewport and is looked up there.
        QTest::keyClick(grid, Qt::Key_F2);
        QApplication::processEvents();
        auto* edit = grid->viewport()->findChild<CGridInPlaceEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->SetBeep(FALSE);
        // The typed text has to replace what the cell held; old characters left in place would use
        // up part of the length limit.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.kept));
        // Return ends the editing. The events are processed before the cell is read, so that the
        // text has reached the table.
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(grid->GetItemText(1, c.col), QString::fromUtf8(c.kept));
    }
}

// Covers fields the user cannot change, fields that depend on a tick box and the codes behind the
// lists. A locked field must not change its stored value.
TEST_F(ScaleConfigPageTest, HpglPageKeepsSizeReadOnlyAndLimitsItsFields)
{
    Store([](CProgramSettings& s) {
        s.m_hpglRenderer.XSize = 30000;
        s.m_hpglRenderer.Parity = 2;
        s.m_hpglRenderer.StopBits = 1;
        s.m_hpglRenderer.EmulateThickPen = true;
        s.m_hpglRenderer.PenWidth = 35;
        s.m_hpglRenderer.Baud = 19200;
    });
    auto page = MakePage<Hpgl>();
    page->setData();
    EXPECT_TRUE(PageEdit(page.get(), Dlg::IDC_XSIZE)->isReadOnly());
    EXPECT_TRUE(PageEdit(page.get(), Dlg::IDC_YSIZE)->isReadOnly());
    EXPECT_EQ(PageCombo(page.get(), Hpgl::IDC_PARITY)->currentText(), QStringLiteral("EVENPARITY"));
    EXPECT_EQ(PageCombo(page.get(), Hpgl::IDC_STOPBITS)->currentData().toInt(), 1);
    // The file holds a code and not the number of bits: code 1 is shown as 1.5. The expected text
    // is built with FormatSignificant, so it is not tied to one way of writing the number.
    EXPECT_EQ(PageCombo(page.get(), Hpgl::IDC_STOPBITS)->currentText(), FormatSignificant(1.5, -1, true));
    QLineEdit* penWidth = PageEdit(page.get(), Hpgl::IDC_PENWIDTH);
    EXPECT_FALSE(penWidth->isReadOnly());

    // Unticking the thick-pen box makes the pen width read-only at once, ticking frees it.
    auto* thickPen = Controls::GetDlgItem<QAbstractButton>(page.get(), Hpgl::IDC_EMULATETHICKPEN);
    // The box was loaded ticked. Three clicks leave it cleared, the state the save below is
    // expected to write.
    thickPen->click();
    EXPECT_TRUE(penWidth->isReadOnly());
    thickPen->click();
    EXPECT_FALSE(penWidth->isReadOnly());
    thickPen->click();

    // The extra commands take 500 characters.
    QLineEdit* commands = PageEdit(page.get(), Hpgl::IDC_EXTRAINITCOMMANDS);
    // QLineEdit cuts a text set by code at its maximum length too, so no typing is needed to check
    // the limit.
    commands->setText(QString(600, QLatin1Char('A')));
    EXPECT_EQ(commands->text().size(), 500);
    // Whatever the size fields hold, the size is saved as it was.
    PageEdit(page.get(), Dlg::IDC_XSIZE)->setText(QStringLiteral("1"));
    SetPageText(page.get(), Hpgl::IDC_BAUD, QStringLiteral("4800"));
    page->getData();
    const HpglRendererSettings saved = Saved().m_hpglRenderer;
    EXPECT_EQ(saved.XSize, 30000);
    EXPECT_EQ(saved.ExtraInitCommands, QString(500, QLatin1Char('A')));
    EXPECT_FALSE(saved.EmulateThickPen);
    // The pen width is locked at this point, and its value is still saved rather than reset.
    EXPECT_EQ(saved.PenWidth, 35);
    EXPECT_EQ(saved.Baud, 4800);
    EXPECT_EQ(saved.Parity, 2);
    EXPECT_EQ(saved.StopBits, 1);

    // After loading, a read-only pen width follows the stored box.
    page->setData();
    EXPECT_TRUE(penWidth->isReadOnly());

    // A parity without item selects none and keeps the stored value.
    Store([](CProgramSettings& s) { s.m_hpglRenderer.Parity = 9; });
    page->setData();
    // Unlike the alignment lists, this one does not fall back to its first item. With nothing
    // selected, saving has no new value and must leave the 9 in place.
    EXPECT_EQ(PageCombo(page.get(), Hpgl::IDC_PARITY)->currentIndex(), -1);
    page->getData();
    EXPECT_EQ(Saved().m_hpglRenderer.Parity, 9);
}

TEST_F(ScaleConfigPageTest, EnterMovesOnAndEscapeIsSwallowed)
{
    auto page = MakePage<CScaleRendererFobaConfigDlg>();
    m_host.resize(page->size());
    m_host.show();
    page->show();
    page->setData();
    QLineEdit* x = PageEdit(page.get(), Dlg::IDC_XOFFSET);
    x->setFocus();
    // Only a widget in the active window gets the focus, and the activation may arrive later,
    // hence the wait of up to two seconds before the first key.
    QApplication::setActiveWindow(&m_host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return x->hasFocus(); }, 2000));
    // Return acts like a step to the next field, here from the X offset to the Y offset, and must
    // not close the page.
    QTest::keyClick(x, Qt::Key_Return);
    EXPECT_TRUE(PageEdit(page.get(), Dlg::IDC_YOFFSET)->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // In a plain QDialog Escape calls reject(), which hides it. Its result would be 0 then as
    // well, so it is the visibility that tells a swallowed Escape from a rejected page.
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->result(), 0);
}

// The box says that the settings hold until the program ends: the page filled again shows them,
// another page that shares them reads no older file over them, and the next output takes them.
TEST_F(ScaleConfigPageTest, ASaveThatFailsIsReportedAndTheSettingsStay)
{
    // Declared before the pages, so it is still there for any prompt they raise until they are
    // destroyed.
    Platform::CDefaultButtonAnswerer answerer;
    const Platform::CPromptAnswererScope scope(&answerer);
    auto page = MakePage<CScaleRendererFobaConfigDlg>();
    auto other = MakePage<CScaleRendererEpsConfigDlg>();
    // The folder "missing" does not exist, so writing the file fails. The second page gets the
    // same path, as both work on the same settings.
    page->SetSettingsFile(m_dir.filePath(QStringLiteral("missing/Mirentol32.cfg")));
    other->SetSettingsFile(page->GetSettingsFile());
    page->setData();
    SetPageText(page.get(), CScaleRendererFobaConfigDlg::IDC_LASERWIDTH, QStringLiteral("42"));
    page->getData();
    ASSERT_EQ(answerer.asked.size(), 1);
    EXPECT_TRUE(answerer.asked[0].text.contains(QStringLiteral("missing")));
    // Filling a page normally reads the file. Here that must not replace the width 42, which
    // exists only in memory since the save failed.
    other->setData();
    EXPECT_EQ(m_settings.m_fobaRenderer.LaserWidth, 42) << "another page filled";
    page->setData();
    EXPECT_EQ(PageText(page.get(), CScaleRendererFobaConfigDlg::IDC_LASERWIDTH), QStringLiteral("42"));
    EXPECT_EQ(m_settings.m_fobaRenderer.LaserWidth, 42);
    EXPECT_EQ(answerer.asked.size(), 1) << "nothing typed since: nothing saved again";
}

// Checks the geometry of each page with the fonts in use: nothing outside the page, no cut texts,
// no overlaps and no control across the border of a group box. It also saves a picture of each
// page.
TEST_F(ScaleConfigPageTest, PagesLayOutTheirControlsCleanly)
{
    Store([](CProgramSettings& s) {
        s.m_hpglRenderer.PenColors = {{1, RGB(0, 0, 0)}, {2, RGB(255, 0, 0)}};
        s.m_hpglRenderer.CharSubstitutions = {{QString::fromUtf8("ä"), QStringLiteral("ae")}};
        s.m_epsRenderer.FileName = QStringLiteral("[PA]-[POS].eps");
    });
    struct Shot
    {
        const char* name;
        // A function and not a finished page, so that a page is created only when its turn comes.
        std::function<std::unique_ptr<CScaleRendererConfigDlg>()> make;
    };
    const Shot shots[] = {
        {"ScaleRendererEpsConfigDlg", [&] { return std::unique_ptr<CScaleRendererConfigDlg>(MakePage<CScaleRendererEpsConfigDlg>()); }},
        {"ScaleRendererFobaConfigDlg", [&] { return std::unique_ptr<CScaleRendererConfigDlg>(MakePage<CScaleRendererFobaConfigDlg>()); }},
        {"ScaleRendererGdiConfigDlg", [&] { return std::unique_ptr<CScaleRendererConfigDlg>(MakePage<CScaleRendererGdiConfigDlg>()); }},
        {"ScaleRendererHpglConfigDlg", [&] { return std::unique_ptr<CScaleRendererConfigDlg>(MakePage<Hpgl>()); }},
        {"ScaleRendererMarkUsConfigDlg", [&] { return std::unique_ptr<CScaleRendererConfigDlg>(MakePage<CScaleRendererMarkUsConfigDlg>()); }},
    };
    // Saving a picture does not create folders, so the folder has to exist before the first page
    // is grabbed.
    QDir().mkpath(MIRENTOL_SCREENSHOT_DIR);
    for (const Shot& shot : shots)
    {
        SCOPED_TRACE(shot.name);
        auto page = shot.make();
        m_host.resize(page->size());
        m_host.show();
        page->show();
        page->setData();
        const QRect pageRect(QPoint(0, 0), page->GetDesignSize());
        QList<QWidget*> controls;
        QList<QRect> groups;
        // Only direct children, because geometry() is relative to the parent: deeper widgets would
        // be measured in other coordinates than the page rectangle.
        for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        {
            // isVisible() is true only if the parents are shown too, so this relies on the host
            // and the page having been shown above.
            if (!child->isVisible() || child->inherits("QScrollBar") || child->inherits("QSizeGrip"))
                continue;
            EXPECT_TRUE(pageRect.contains(child->geometry())) << Platform::GetControlId(child);
            if (auto* label = qobject_cast<QLabel*>(child))
            {
                // Labels wrap at words: the whole text fits into the label.
                const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                                       Qt::TextWordWrap, label->text());
                EXPECT_LE(needed.height(), label->height()) << label->text().toStdString();
                // Wrapping cannot break a single long word. Such a word passes the height check
                // and is caught by its width.
                EXPECT_LE(needed.width(), label->width()) << label->text().toStdString();
            }
            if (auto* box = qobject_cast<QAbstractButton*>(child))
            {
                EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
            }
            // Group boxes are kept apart because they are meant to overlap the controls inside
            // them; they would fail the pairwise check below.
            if (qobject_cast<QGroupBox*>(child))
                groups.append(child->geometry());
            else
                controls.append(child);
        }
        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << Platform::GetControlId(controls[i]) << " overlaps " << Platform::GetControlId(controls[j]);
        for (QWidget* control : controls)
            for (const QRect& group : groups)
                if (group.intersects(control->geometry()))
                {
                    // A control that touches a group box has to lie wholly inside it.
                    EXPECT_TRUE(group.contains(control->geometry())) << Platform::GetControlId(control);
                }
        EXPECT_TRUE(page->grab().save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR) + "/" + shot.name + ".png", "PNG"));
        page->hide();
    }
}

// Of the 100 pixels gained in height each table gets 50. The upper one only grows, the lower one
// also moves down by 50. The 80 pixels gained in width change nothing.
TEST_F(ScaleConfigPageTest, HpglTablesShareTheHeightThePageGains)
{
    auto page = MakePage<Hpgl>();
    m_host.show();
    page->show();
    QWidget* penGroup = Platform::FindControl(page.get(), Hpgl::IDC_PENGROUP);
    QWidget* subGroup = Platform::FindControl(page.get(), Hpgl::IDC_SUBSTITUTIONGROUP);
    const QRect pens = page->GetPenGrid()->geometry();
    const QRect subs = page->GetSubstitutionGrid()->geometry();
    const QRect penBox = penGroup->geometry();
    const QRect subBox = subGroup->geometry();
    page->resize(page->GetDesignSize() + QSize(80, 100));
    EXPECT_EQ(page->GetPenGrid()->geometry(), pens.adjusted(0, 0, 0, 50));
    EXPECT_EQ(penGroup->geometry(), penBox.adjusted(0, 0, 0, 50));
    // The top edge moves by 50 and the bottom edge by 100, so the table is 50 higher.
    EXPECT_EQ(page->GetSubstitutionGrid()->geometry(), subs.adjusted(0, 50, 0, 100));
    EXPECT_EQ(subGroup->geometry(), subBox.adjusted(0, 50, 0, 100));
}
