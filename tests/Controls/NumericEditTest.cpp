/*
 * Feeds key presses, pastes and whole texts into the filtering edit fields and checks what stays
 * in the field and how often a refused character beeped. The edit tests share a fixture that
 * counts beeps through a handler for the whole process and puts the handler and the default locale
 * back when it ends. The locale decides whether the comma or the point is the decimal separator,
 * so a test sets it before it types. A separate test covers the unit list, whose check function is
 * shared by all unit boxes and therefore has to be removed again.
 */
#include "ControlsLanguage.h"
#include "LetterFirstEdit.h"
#include "WinAppEx.h"
#include "MessageBeep.h"
#include "NumericEdit.h"
#include "UnitComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
// Types a text key by key, as the keyboard delivers it (also characters outside ASCII).
void Type(QWidget* widget, const QString& text)
{
    for (QChar ch : text)
    {
        // For ASCII letters and digits Qt's key code is the code of the capital letter or digit,
        // so "a" gives Qt::Key_A and "5" gives Qt::Key_5. Other characters arrive as an unknown
        // key and can be judged only by the text of the event.
        const int key = ch.isLetterOrNumber() && ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// A numeric edit in a language, counting beeps.
struct EditFixture : ::testing::Test
{
    // The handler keeps a pointer to this fixture, so it must not outlive it; the destructor
    // removes it.
    EditFixture() { Controls::SetBeepHandler([this](uint32_t) { ++beeps; }); }
    ~EditFixture() override
    {
        Controls::SetBeepHandler(nullptr);
        // The default locale holds for the whole process, and the next test would otherwise start
        // with the language of this one.
        QLocale::setDefault(QLocale::c());
    }
    void Language(QLocale::Language language)
    {
        QLocale::setDefault(QLocale(language, language == QLocale::German ? QLocale::Germany : QLocale::UnitedKingdom));
    }
    int beeps = 0;
};
} // namespace

TEST_F(EditFixture, DecimalInputFollowsTheLanguage)
{
    struct Case
    {
        QLocale::Language language;
        // Second argument of SetNumericDecimal. When true, comma and point are both taken and
        // turned into the language's separator; when false, only the language's own one passes.
        bool both;
        const char* typed;
        const char* shown;
        int beeps;
    };
    // In "1,5.2," the first comma stands, the point and the last comma are refused with a beep
    // each, and the 2 still passes, which gives "1,52" and 2 beeps. In "-1,5-+a" the second minus,
    // the plus and the letter make 3 beeps. The last case shows that characters outside ASCII are
    // refused one by one.
    const Case cases[] = {
        {QLocale::German, true, "1.5", "1,5", 0},
        {QLocale::German, true, "1,5", "1,5", 0},
        {QLocale::German, true, "1,5.2,", "1,52", 2},
        {QLocale::German, true, "-1,5-+a", "-1,5", 3},
        {QLocale::German, false, "1.5", "15", 1},
        {QLocale::English, true, "1,5", "1.5", 0},
        {QLocale::English, false, "1.5", "1.5", 0},
        {QLocale::English, false, "1,5", "15", 1},
        {QLocale::English, true, "2\u00B0C\u00E4", "2", 3},
    };
    for (const Case& c : cases)
    {
        Language(c.language);
        CNumericEdit edit;
        edit.SetNumericDecimal(true, c.both);
        // The counter belongs to the fixture and runs on over the cases.
        beeps = 0;
        Type(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(beeps, c.beeps) << c.typed;
    }
}

TEST_F(EditFixture, MaximumLengthSelectionAndBackspace)
{
    CNumericEdit edit;
    edit.SetNumeric(true);
    edit.SetMaxLength(3);
    Type(&edit, "123");
    // The field is full with three characters, so the fourth is refused and beeps.
    Type(&edit, "4");
    EXPECT_EQ(edit.text(), "123");
    EXPECT_EQ(beeps, 1);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "12");
    Type(&edit, "3");
    // Selects the "2" of "123". The field is full, but the typed 9 takes the place of the selected
    // character, so the length stays 3 and the key has to pass.
    edit.setSelection(1, 1);
    Type(&edit, "9");
    EXPECT_EQ(edit.text(), "193");
    // Without decimals no separator passes.
    Type(&edit, ".");
    EXPECT_EQ(edit.text(), "193");
}

TEST_F(EditFixture, PasteAndFilteredTextGoThroughTheFilter)
{
    Language(QLocale::English);
    CNumericEdit edit;
    edit.SetNumericDecimal(true, true);
    QApplication::clipboard()->setText("12a.3");
    edit.OnPaste();
    EXPECT_EQ(edit.text(), "12.3");
    edit.clear();
    // The same clipboard text by keyboard: the shortcut has to go through the filter just like the
    // direct call.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "12.3");

    // The context menu's paste is filtered as well.
    QApplication::clipboard()->setText("7x,5");
    edit.clear();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
    // The menu has to open without waiting for a choice, since the test triggers its entry only
    // after this call has returned.
    QApplication::sendEvent(&edit, &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    // The entry may carry its shortcut behind the caption, so only the beginning is compared.
    for (QAction* action : menu->actions())
        if (action->text().startsWith("&Paste"))
            paste = action;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    // From "7x,5" the letter is dropped and the comma becomes the English point.
    EXPECT_EQ(edit.text(), "7.5");

    CNumericEdit readOnly;
    readOnly.SetNumeric(true);
    readOnly.setReadOnly(true);
    // The clipboard still holds text with digits in it, so the field stays empty only because it
    // is read-only.
    readOnly.OnPaste();
    EXPECT_TRUE(readOnly.text().isEmpty());

    Language(QLocale::German);
    CNumericEdit german;
    german.SetNumericDecimal(true, true);
    // The second minus and the second comma are dropped, which leaves "-12,34".
    german.SetFilteredText("--12,3,4");
    EXPECT_EQ(german.text(), "-12,34");
    // A sign at the start is kept, the point becomes the German comma and the "e" is dropped:
    // "+1,53".
    EXPECT_EQ(german.FilterText("+1.5e3"), "+1,53");
}

TEST_F(EditFixture, CaseConversionAndAllowedCharacters)
{
    CNumericEdit edit;
    edit.SetUpperCase(true);
    Type(&edit, "abc");
    EXPECT_EQ(edit.text(), "ABC");
    // Lower case takes over from upper case, but only for what is typed from now on: the "ABC"
    // already there stays.
    edit.SetLowerCase(true);
    Type(&edit, "D");
    EXPECT_EQ(edit.text(), "ABCd");

    CNumericEdit hex;
    hex.SetAllowedChars("0123456789ABCDEF");
    hex.SetUpperCase(true);
    // The list holds capitals only, so "f" can pass only because it is turned into "F" before it
    // is compared. "-" and "g" are refused.
    Type(&hex, "1f-g");
    EXPECT_EQ(hex.text(), "1F");
    EXPECT_FALSE(hex.IsNumeric());
    // Code 9 is the tab character. It is not in the list and still allowed.
    QChar control(9);
    EXPECT_TRUE(hex.IsCharAllowed(control, QString(), false));
}

TEST_F(EditFixture, SelectOnFocus)
{
    QWidget window;
    auto* first = new CNumericEdit(&window);
    auto* second = new CNumericEdit(&window);
    second->move(0, 30);
    second->setText("42,0");
    window.show();
    QApplication::setActiveWindow(&window);
    first->setFocus();
    // QLineEdit by itself selects its text when the focus comes by the Tab key but not by the
    // mouse, so a selection after this reason is the work of the control.
    second->setFocus(Qt::MouseFocusReason);
    if (QApplication::focusWidget() != second)
        GTEST_SKIP() << "no keyboard focus on this platform";
    EXPECT_EQ(second->selectedText(), "42,0");
    second->SetSelectOnFocus(false);
    first->setFocus();
    // The selection made before has to go, or the check below could not tell it from a new one.
    second->deselect();
    second->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(second->selectedText().isEmpty());
}

TEST_F(EditFixture, LetterFirstEditTakesALetterOnlyAtTheStart)
{
    CLetterFirstEdit edit;
    Type(&edit, "A123");
    EXPECT_EQ(edit.text(), "A123");
    Type(&edit, "B");
    EXPECT_EQ(edit.text(), "A123");
    EXPECT_EQ(beeps, 1);
    // At position 0 a letter is taken even when another letter follows it.
    edit.setCursorPosition(0);
    Type(&edit, "C");
    EXPECT_EQ(edit.text(), "CA123");
    edit.selectAll();
    // With everything selected the key replaces the text and stands at the start, where a digit is
    // allowed as well as a letter.
    Type(&edit, "7");
    EXPECT_EQ(edit.text(), "7");
    Type(&edit, "-");
    EXPECT_EQ(edit.text(), "7");
}

// The drawing of a unit list under a given check; that both programs install the check of the
// document's output signal is seen on their substance pages.
TEST(UnitComboBox, UnfittingUnitsAreDrawnInRed)
{
    CUnitComboBox combo;
    combo.m_nUnitType = 1;
    combo.AddUnit("l/h", 10);
    combo.AddUnit("m\u00B3/h", 11);
    combo.AddUnit("kg/h", 20);
    // No device output signal: nothing is red.
    CUnitComboBox::SetUnitCheck(nullptr);
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_FALSE(combo.IsUnitUnfitting(i));
    // The output signal carries volume flow only.
    CUnitComboBox::SetUnitCheck([](int unitId, int unitType) { return unitType == 1 && unitId >= 20; });
    EXPECT_FALSE(combo.IsUnitUnfitting(0));
    EXPECT_TRUE(combo.IsUnitUnfitting(2));
    // -1 is the index of a combo box without a selection and has to be accepted.
    EXPECT_FALSE(combo.IsUnitUnfitting(-1));

    // The list item of the unfitting unit is painted with red text.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 20);
    option.palette = combo.palette();
    option.font = combo.font();
    // Paints one row through the box's delegate on a white picture and counts the reddish pixels;
    // no opened list is needed. The limits leave room for text edges smoothed against the
    // background.
    auto paintRow = [&](int row) {
        QImage image(option.rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        combo.itemDelegate()->paint(&painter, option, combo.model()->index(row, 0));
        painter.end();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
            {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 120 && c.blue() < 120;
            }
        return red;
    };
    EXPECT_EQ(paintRow(0), 0);
    EXPECT_GT(paintRow(2), 0);
    CUnitComboBox::SetUnitCheck(nullptr);
}

TEST_F(EditFixture, TheApplicationsLanguageDecidesSeparatorAndTexts)
{
    QLocale::setDefault(QLocale::c());
    CWinAppEx app("ControlsTestModule");
    app.SetLanguage("de");
    EXPECT_EQ(Controls::GetLanguage(), "de");
    CNumericEdit edit;
    edit.SetNumericDecimal(true, true);
    Type(&edit, "2.5");
    EXPECT_EQ(edit.text(), "2,5");
    app.SetLanguage("en");
    EXPECT_EQ(Controls::GetLanguage(), "en");
    // The edit itself is kept: it has to follow the new language without being set up again.
    edit.clear();
    Type(&edit, "2,5");
    EXPECT_EQ(edit.text(), "2.5");
    // A language set for the module's dialogs wins.
    Controls::SetLanguage("de");
    EXPECT_EQ(Controls::GetLanguage(), "de");
    // The module's language is shared by the whole process and has to be reset for the tests that
    // follow.
    Controls::SetLanguage(QString());
}
