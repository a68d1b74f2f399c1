/*
 * Exercises a dialog description on its whole way: filled by Add calls or from XML, built into
 * template bytes, parsed back, and turned into Qt widgets. The byte-level tests read the built
 * array directly at fixed offsets, while the round-trip test compares the parsed header and items
 * with the description they came from. A built template acts as a lock on its description:
 * building again, loading XML and creating a window are refused until FreeTemplate is called. The
 * later tests run the dialog with controls found by id and check the conversion between dialog
 * units and pixels on which control positions depend.
 */
#include "DialogTemplate.h"
#include "DynamicDialog.h"
#include "WinStyles.h"

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <tinyxml.h>

#include <gtest/gtest.h>

namespace
{
// Reads a little-endian 16-bit value. Both bytes pass through uint8_t first because char may be
// signed: a plain 0xFF would widen to -1 and set the upper bits of the result. Bytes 0x80 0x00
// give 0x0080. The caller must keep offset + 1 inside the array.
uint16_t WordAt(const QByteArray& t, int offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(t[offset]) | (static_cast<uint8_t>(t[offset + 1]) << 8));
}

// Descriptions with class names and titles of odd and even lengths, with and without font.
void Describe(CDynamicDialog& d, int variant)
{
    d.Reset();
    // Bit 0 of the variant adds 0x40 (DS_SETFONT), which decides whether the template carries a
    // font block; the typeface and point size below are set either way.
    d.m_dwStyle = (variant & 1) ? 0x80C80080 | 0x40 : 0x80C80080;
    d.m_strClass = (variant & 2) ? QStringLiteral("MyClass") : QString();
    d.m_strTitle = QString(variant % 5, QLatin1Char('T'));
    d.m_strTypeface = (variant & 4) ? QStringLiteral("Tahoma") : QStringLiteral("MS Sans");
    d.m_wPointSize = 8;
    d.m_cx = 200;
    d.m_cy = 100;
    // The remainder by 4 is the same two bits that choose font and class, so the number of pairs
    // is tied to them. Variant 7 has a font, a class, a title of two letters and three pairs, with
    // button titles of 1, 2 and 3 letters; the edit makes it seven items.
    for (int i = 0; i < variant % 4; ++i)
    {
        d.AddButton(DialogRect(5, 5 + 20 * i, 60, 19 + 20 * i), static_cast<uint16_t>(100 + i), QString(i + variant % 3, 'b'));
        d.AddItem(i % 2 ? QStringLiteral("Button") : QStringLiteral("SysListView32"), DialogRect(70, 5, 150, 60),
                  static_cast<uint16_t>(200 + i), QString(i, 'x'), 0x50000000);
    }
    // Added outside the loop, so variants with no pairs still have one item.
    d.AddEdit(DialogRect(5, 80, 100, 92), 300, QStringLiteral("edit"));
}
} // namespace

TEST(DynamicDialog, TemplateSizeMatchesTheBuiltTemplateAndReadsBack)
{
    // 24 is 8 times 3, so each combination of the three flag bits meets each remainder by 3, which
    // sets the button title lengths, exactly once.
    for (int variant = 0; variant < 24; ++variant)
    {
        CDynamicDialog d;
        Describe(d, variant);
        // Asked before the build, so the size has to be worked out from the description and cannot
        // be read off finished bytes.
        const int size = d.GetTemplateSize();
        ASSERT_NE(d.BuildTemplate(), nullptr);
        EXPECT_EQ(d.GetTemplate().size(), size) << variant;

        DynamicDialogHeader header;
        QList<DynamicDialogItem> items;
        ASSERT_TRUE(CDynamicDialog::ParseTemplate(d.GetTemplate(), header, items)) << variant;
        EXPECT_EQ(header.style, d.m_dwStyle);
        EXPECT_EQ(header.title, d.m_strTitle);
        EXPECT_EQ(header.className, d.m_strClass);
        EXPECT_EQ(header.hasFont, (variant & 1) != 0);
        // Without a font block the typeface is not part of the template, so there is nothing to
        // compare it with.
        if (header.hasFont)
        {
            EXPECT_EQ(header.typeface, d.m_strTypeface);
        }
        EXPECT_EQ(items, d.m_items) << variant;
        // A second build without freeing refuses.
        EXPECT_EQ(d.BuildTemplate(), nullptr);
        // Freeing drops the built template but keeps the description, which is why the next build
        // succeeds.
        d.FreeTemplate();
        EXPECT_NE(d.BuildTemplate(), nullptr);
    }
}

TEST(DynamicDialog, HeaderOnlyTemplateAndStandardClassOrdinals)
{
    CDynamicDialog d;
    d.m_dwStyle = 0x80C80080;
    d.m_strTypeface = QStringLiteral("Tahoma"); // no font bit: no font block
    ASSERT_NE(d.BuildTemplate(), nullptr);
    const QByteArray empty = d.GetTemplate();
    // The fixed fields of an extended dialog template take 26 bytes; empty menu, class and title
    // add one 16-bit zero each, which makes 32.
    EXPECT_EQ(empty.size(), 32);
    EXPECT_EQ(WordAt(empty, 0), 1);
    // Version 1 followed by 0xFFFF is what tells an extended template from the older layout.
    EXPECT_EQ(WordAt(empty, 2), 0xFFFF);
    EXPECT_EQ(WordAt(empty, 16), 0); // item count

    CDynamicDialog items;
    // Only the spelling differs between these two items: the capitals are written as the ordinal
    // of the standard class, the mixed case as text.
    items.AddItem("BUTTON", DialogRect(0, 0, 10, 10), 1, QString(), 0);
    items.AddItem("Button", DialogRect(0, 0, 10, 10), 2, QString(), 0);
    ASSERT_NE(items.BuildTemplate(), nullptr);
    const QByteArray t = items.GetTemplate();
    // First item at 32: class field after 24 bytes is the ordinal pair.
    EXPECT_EQ(WordAt(t, 32 + 24), 0xFFFF);
    EXPECT_EQ(WordAt(t, 32 + 26), 0x0080);
    // Second item: 32 + 28 + 2 (title) + 2 (data) = 64, aligned to 64; its class is a text.
    EXPECT_EQ(WordAt(t, 64 + 24), 'B');
    // Text is stored in 16-bit units, so the second letter follows two bytes after the first.
    EXPECT_EQ(WordAt(t, 64 + 26), 'u');
}

TEST(DynamicDialog, AddOperationsSetTheirStyleBits)
{
    CDynamicDialog d;
    // DialogRect takes two corners, not a size: from (1, 2) to (11, 22) is 10 wide and 20 high,
    // which the loop below expects.
    const QRect r = DialogRect(1, 2, 11, 22);
    struct Case
    {
        int index;
        const char* className;
        uint32_t style;
    };
    // A braced list is evaluated from left to right, so the Add calls run in row order and the
    // items get the indexes 0 to 5 that the checks after the loop use. All the styles contain
    // 0x50000000 (child and visible); the static text alone lacks the tab stop 0x10000. The extra
    // 0x4 given to the first button is merged into its style.
    const Case cases[] = {
        {d.AddButton(r, 1, "b", 0x4), "BUTTON", 0x50010004},
        {d.AddDefButton(r, 2, "d"), "BUTTON", 0x50010001},
        {d.AddStatic(r, 3, "s"), "STATIC", 0x50000000},
        {d.AddCheckBox(r, 4, "c"), "BUTTON", 0x50010D03},
        {d.AddEdit(r, 5, "e"), "EDIT", 0x50810080},
        {d.AddComboBox(r, 6, "ignored"), "COMBOBOX", 0x50210003},
    };
    for (const Case& c : cases)
    {
        const DynamicDialogItem& item = d.m_items[c.index];
        EXPECT_EQ(item.className, c.className);
        EXPECT_EQ(item.style, c.style) << c.index;
        EXPECT_EQ(item.x, 1);
        EXPECT_EQ(item.y, 2);
        EXPECT_EQ(item.cx, 10);
        EXPECT_EQ(item.cy, 20);
    }
    // A combo box drops the title it is given, while the edit before it keeps its own.
    EXPECT_TRUE(d.m_items[5].title.isEmpty());
    EXPECT_EQ(d.m_items[4].title, "e");
}

TEST(DynamicDialog, StyleTextsParseByTheTable)
{
    // Adding or removing a name in either table changes these counts and has to be followed here.
    EXPECT_EQ(WinStyle::StyleNameCount(), 137);
    EXPECT_EQ(WinStyle::ExStyleNameCount(), 26);
    struct Case
    {
        const char* text;
        uint32_t bits;
    };
    // The rows pin the parser's exact results. Case does not matter, a number written as text
    // gives 0, and an unknown word adds nothing to the rest: 0x80000000, 0xC00000 and 0x80 still
    // make 0x80C00080.
    const Case cases[] = {
        {"ws_child ws_visible", 0x50000000},
        {"WS_CHILD|WS_VISIBLE", 0x10000000},
        {"WS_CHILD | WS_VISIBLE", 0x50000000},
        {"WS_CHILDWINDOW", 0x40000000},
        {"LBS_NOTIFY", 0x4001},
        {"0x50000000", 0},
        {"DS_SHELLFONT", 0x48},
        {"WS_POPUP WS_CAPTION DS_MODALFRAME UNKNOWN", 0x80C00080},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDynamicDialog::ParseStyle(c.text), c.bits) << c.text;
    EXPECT_EQ(CDynamicDialog::ParseExStyle("WS_EX_TOPMOST WS_EX_TOOLWINDOW"), 0x88u);
    // Extended styles have their own table, so an ordinary style name yields no bits here.
    EXPECT_EQ(CDynamicDialog::ParseExStyle("WS_CHILD"), 0u);
}

TEST(DynamicDialog, ReadsTheXmlDescription)
{
    CDynamicDialog d;
    const char* xml = R"(<resources><dialog style="WS_POPUP WS_CAPTION DS_SETFONT" exstyle="WS_EX_TOPMOST"
            x="-3" y="4" width="200" height="0x80" helpid="70000" menuid="12" title="Einstellungen"
            pointsize="8" typeface="Tahoma" italic="257">
          <item id="1" class="BUTTON" style="WS_TABSTOP BS_DEFPUSHBUTTON" x="10" y="20" width="50" height="14" title="OK"/>
          <other id="9"/>
          <item class="STATIC" title="&#xFC;ber"/>
        </dialog></resources>)";
    // The dialog element must be a direct child of the document.
    EXPECT_EQ(d.LoadTemplateXml(xml), 0);
    // Cuts the text from the dialog element on and drops the outer closing tag, so that the dialog
    // becomes the root.
    const QString inner = QString(xml).mid(QString(xml).indexOf("<dialog")).replace("</resources>", "");
    ASSERT_EQ(d.LoadTemplateXml(inner), 1);
    EXPECT_EQ(d.m_dwStyle, 0x80C00040u);
    EXPECT_EQ(d.m_dwExStyle, 0x8u);
    EXPECT_EQ(d.m_x, -3);
    EXPECT_EQ(d.m_cy, 0); // hexadecimal reads as 0
    // The help id is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(d.m_dwHelpId, 70000u & 0xFFFF);
    EXPECT_EQ(d.m_dwMenuId, 12u);
    EXPECT_EQ(d.m_bItalic, 1);
    EXPECT_EQ(d.m_strTitle, "Einstellungen");
    // The element named "other" is passed over, so two items remain.
    ASSERT_EQ(d.m_items.size(), 2);
    // Just the bits named in the XML. Unlike the Add methods, loading does not add the child and
    // visible bits.
    EXPECT_EQ(d.m_items[0].style, 0x00010001u);
    EXPECT_EQ(d.m_items[0].title, "OK");
    // A missing id attribute reads as 0.
    EXPECT_EQ(d.m_items[1].id, 0);
    EXPECT_EQ(d.m_items[1].title, QString::fromUtf8("\u00FCber"));

    EXPECT_EQ(d.LoadTemplateXml("<dialog"), 0);
    EXPECT_EQ(d.ReadDialogElement(nullptr), 0);
    TiXmlElement other("item");
    EXPECT_EQ(d.ReadDialogElement(&other), 0);
    // With a template built, loading is refused and the description stays as it was, as the
    // unchanged title shows.
    d.BuildTemplate();
    EXPECT_EQ(d.LoadTemplateXml("<dialog title='x'/>"), 0);
    EXPECT_EQ(d.m_strTitle, "Einstellungen");
}

namespace
{
class CAskDialog : public CDynamicDialog
{
public:
    CAskDialog()
    {
        // The font bit makes the template carry a font, which the dialog units are then measured
        // from.
        m_dwStyle = 0x80C80080 | WinStyle::DS_SETFONT;
        m_strTitle = QStringLiteral("Frage");
        m_cx = 160;
        m_cy = 60;
        AddStatic(DialogRect(5, 5, 155, 20), 1000, QStringLiteral("Weiter?"));
        AddEdit(DialogRect(5, 22, 155, 34), 1001, QStringLiteral("abc"));
        AddComboBox(DialogRect(5, 36, 80, 90), 1002, QString());
        AddDefButton(DialogRect(50, 40, 100, 54), 1, QStringLiteral("OK"));
        AddButton(DialogRect(105, 40, 155, 54), 2, QStringLiteral("Abbrechen"));
    }
};
} // namespace

TEST(DynamicDialog, RunsModalFromItsTemplateWithControlsById)
{
    CAskDialog dialog;
    ASSERT_TRUE(dialog.CreateFromTemplate(true));
    bool checked = false;
    // DoModal blocks, so the checks are queued beforehand and run inside its event loop, while the
    // window exists.
    QTimer::singleShot(0, &dialog, [&] {
        checked = true;
        EXPECT_TRUE(dialog.IsWindowCreated());
        EXPECT_EQ(dialog.windowTitle(), "Frage");
        EXPECT_NE(Controls::GetDlgItem<QLabel>(&dialog, 1000), nullptr);
        EXPECT_EQ(Controls::GetDlgItemText(&dialog, 1001), "abc");
        EXPECT_NE(Controls::GetDlgItem<QComboBox>(&dialog, 1002), nullptr);
        auto* ok = Controls::GetDlgItem<QPushButton>(&dialog, 1);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());
        // Dialog units follow the font: the OK button is 50 units wide.
        const Controls::CDialogUnits units(dialog.font());
        // Both edges are converted and then subtracted, because rounding applies to positions;
        // converting the width of 50 alone could differ by a pixel.
        EXPECT_EQ(ok->width(), units.XToPixels(100) - units.XToPixels(50));
        // Clicking the button ends the modal loop, and its id 2 becomes the result of DoModal.
        Controls::GetDlgItem<QPushButton>(&dialog, 2)->click();
    });
    EXPECT_EQ(dialog.DoModal(), 2);
    // Guards against the loop ending without the queued checks having run.
    EXPECT_TRUE(checked);
    EXPECT_FALSE(dialog.IsWindowCreated());
    // The template stays built: a second CreateFromTemplate refuses until it is freed.
    EXPECT_FALSE(dialog.CreateFromTemplate(false));
    dialog.FreeTemplate();
    EXPECT_TRUE(dialog.CreateFromTemplate(false));
    EXPECT_TRUE(dialog.IsWindowCreated());
    // The window made again holds each control once.
    EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 2);
    // The count is one because the combo box is not editable; an editable one would hold a line
    // edit of its own.
    EXPECT_EQ(dialog.findChildren<QLineEdit*>().size(), 1);
}

TEST(DialogUnits, ConvertBothCornersEachWay)
{
    // A quarter of 8 pixels across, an eighth of 16 down: 2 pixels per unit each way.
    const Controls::CDialogUnits units(8, 16);
    const QRect design = DialogRect(5, 70, 295, 85);
    // The design rectangle is 290 by 15 units, so doubling gives 580 by 30 pixels.
    EXPECT_EQ(units.ToPixels(design), QRect(10, 140, 580, 30));
    EXPECT_EQ(units.FromPixels(units.ToPixels(design)), design);
    // Odd pixels round down at both corners, so neighbours keep a common edge.
    EXPECT_EQ(units.FromPixels(QRect(7, 9, 13, 11)), QRect(3, 4, 7, 6));
    // The corners (7, 9) and (20, 20) become (3, 4) and (10, 10), so the first rectangle ends at
    // column 9 and the second starts at 10. Rounding the width instead could open a gap or an
    // overlap.
    EXPECT_EQ(units.FromPixels(QRect(20, 20, 2, 2)).left(), units.FromPixels(QRect(7, 9, 13, 11)).right() + 1);
}

TEST(DynamicDialog, TemplateFontKeepsItsWeightAndSize)
{
    const struct
    {
        uint16_t weight;
        QFont::Weight expected;
    } cases[] = {{400, QFont::Normal}, {700, QFont::Bold}, {300, QFont::Light}};
    for (const auto& c : cases)
    {
        CDynamicDialog d;
        // Weight, size and italic travel in the font block, so without this bit they would not
        // reach the dialog.
        d.m_dwStyle = 0x80C80080 | WinStyle::DS_SETFONT;
        d.m_wPointSize = 11;
        d.m_wWeight = c.weight;
        d.m_bItalic = 1;
        d.m_cx = 100;
        d.m_cy = 50;
        ASSERT_NE(d.BuildTemplate(), nullptr);
        QDialog dialog;
        // Works on a plain QDialog too. The description has no items, so what is tested is the
        // font set on the dialog itself.
        ASSERT_TRUE(CDynamicDialog::CreateControlsFromTemplate(&dialog, d.GetTemplate()));
        EXPECT_EQ(dialog.font().weight(), c.expected) << c.weight;
        EXPECT_EQ(dialog.font().pointSize(), 11);
        EXPECT_TRUE(dialog.font().italic());
    }
}
