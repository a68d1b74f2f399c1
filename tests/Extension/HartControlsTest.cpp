// The HART-bound controls and the tip window: states and their colours, the value read compared
// with the value written, the value forms of edit, check button and combo box, the combo box's
// read-only twin, packed ASCII input, and where and when the tip shows.
#include "ControlId.h"
#include "DialogPage.h"
#include "ExtensionTestSupport.h"

#include "HartCheckButton.h"
#include "HartComboBox.h"
#include "HartDataTable.h"
#include "HartEdit.h"
#include "ToolTipEx.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <vector>

using namespace ExtensionTest;

namespace
{
// A control that only counts its redraws, for the logic of the interface.
class CCountingControl : public CHartControl
{
public:
    void Redraw() override { ++redraws; }
    QString GetGuiValue() override { return shown; }
    BOOL SetGuiValue(const QString& value) override
    {
        shown = value;
        return TRUE;
    }
    void SetEditable(BOOL editable) override { this->editable = editable; }
    BOOL IsEditable() override { return editable; }
    QWidget* Widget() override { return nullptr; }

    int redraws = 0;
    QString shown;
    BOOL editable = TRUE;
};

void FillSwitchFunctions(CHartComboBox& combo)
{
    CHartDataTable table;
    ASSERT_TRUE(table.LoadFromResource(App().GetResources(), 1557, QStringLiteral("en"), FALSE));
    table.FillComboBox(&combo);
}

// Three rows of a page laid out top down: the combo box (with its list and its twin) between two
// edits, then room to spare.
struct ComboBetweenEdits
{
    explicit ComboBetweenEdits(QWidget& page)
        : rows(new QVBoxLayout(&page)), above(new CHartEdit(&page)), combo(new CHartComboBox(&page)),
          below(new CHartEdit(&page))
    {
        for (QWidget* row : std::initializer_list<QWidget*>{above, combo, below})
            rows->addWidget(row);
        rows->addStretch(1);
        FillSwitchFunctions(*combo);
        combo->CreateReadOnlyEdit(&page);
    }
    QVBoxLayout* rows;
    CHartEdit* above;
    CHartComboBox* combo;
    CHartEdit* below;
};

bool WaitForControlsUntil(const std::function<bool()>& condition, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}
} // namespace

TEST(HartControl, AValueWrittenIsComparedWithTheFirstReadOnly)
{
    const struct
    {
        const char* written;
        const char* read;
        int state;
        const char* stateText;
    } cases[] = {
        {"5", "5", CHartControlTexts::StateNormal, ""},
        {"5", "6", CHartControlTexts::StateError, "read!=write"},
        {"", "6", CHartControlTexts::StateNormal, ""},
    };
    for (const auto& c : cases)
    {
        CHartEdit edit;
        edit.SetWrittenValue(QString::fromLatin1(c.written));
        edit.SetReadValue(QString::fromLatin1(c.read));
        EXPECT_EQ(edit.GetState(), c.state) << c.written << "/" << c.read;
        EXPECT_EQ(edit.GetStateText(), QString::fromLatin1(c.stateText));
        EXPECT_TRUE(edit.GetWrittenValue().isEmpty());
        EXPECT_EQ(edit.GetGuiValue(), QString::fromLatin1(c.read));
        // The next read is not compared again: it only shows the value.
        edit.SetReadValue(QStringLiteral("7"));
        EXPECT_EQ(edit.GetState(), CHartControlTexts::StateNormal);
    }
    // A combo box's empty value "-1" as written value is no value to compare.
    CHartComboBox combo;
    FillSwitchFunctions(combo);
    combo.SetWrittenValue(QStringLiteral("-1"));
    combo.SetReadValue(QStringLiteral("2"));
    EXPECT_EQ(combo.GetState(), CHartControlTexts::StateNormal);
    EXPECT_EQ(combo.GetGuiValue(), QStringLiteral("2"));
}

TEST(HartControl, StateChangesRedrawOnlyWhenTheStateChanges)
{
    CCountingControl control;
    control.SetState(2, QStringLiteral("first"));
    EXPECT_EQ(control.redraws, 1);
    control.SetState(2, QStringLiteral("second"));
    EXPECT_EQ(control.redraws, 1);
    EXPECT_EQ(control.GetStateText(), QStringLiteral("second"));
    // Without update the comparison never touches the state.
    control.SetReadValueText(QStringLiteral("1"));
    control.shown = QStringLiteral("2");
    EXPECT_TRUE(control.IsModified(FALSE));
    EXPECT_EQ(control.GetState(), 2);
    EXPECT_EQ(control.GetStateText(), QStringLiteral("second"));
    // With update: the changed tip of the translator, "?" without one.
    EXPECT_TRUE(control.IsModified(TRUE));
    EXPECT_EQ(control.GetStateText(), QStringLiteral("?"));
    control.SetTranslator(&App());
    control.IsModified(TRUE);
    EXPECT_EQ(control.GetStateText(), QStringLiteral("Last read value:<b>1</b>\nact. value: <b>2</b>"));
    control.shown = QStringLiteral("1");
    EXPECT_FALSE(control.IsModified(TRUE));
    EXPECT_EQ(control.GetState(), CHartControlTexts::StateNormal);
    EXPECT_TRUE(control.GetStateText().isEmpty());
}

TEST(HartControl, StatesHaveTwoPalettesAndUnknownStatesNone)
{
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor face = QApplication::palette().color(QPalette::Button);
    const struct
    {
        int state;
        bool editable;
        bool known;
        QColor colour;
    } cases[] = {
        {1, true, true, window},           {1, false, true, face},
        {2, true, true, QColor(255, 255, 200)}, {2, false, true, QColor(240, 237, 127)},
        {3, true, true, QColor(255, 200, 200)}, {3, false, true, QColor(155, 100, 100)},
        {0, true, false, QColor()},        {4, false, false, QColor()},
    };
    for (const auto& c : cases)
    {
        QColor colour;
        EXPECT_EQ(CHartControl::StateColour(c.state, c.editable, colour), c.known) << c.state;
        if (c.known)
        {
            EXPECT_EQ(colour, c.colour) << c.state << " " << c.editable;
        }
    }
    // The edit paints its state: a read-only edit in error (its text light on the dark mark, to be
    // read), then a state it does not know.
    CHartEdit edit;
    edit.setReadOnly(true);
    edit.SetState(3, QString());
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(155, 100, 100));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::white));
    edit.setReadOnly(false);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 200, 200));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::black));
    edit.SetState(4, QString());
    EXPECT_EQ(edit.palette().color(QPalette::Base), window);
}

TEST(HartControl, EditTypingReevaluatesAndPackedAsciiTakesItsCharacterSet)
{
    CHartEdit edit;
    edit.show();
    edit.SetReadValue(QStringLiteral("AB"));
    edit.SetPackedAscii();
    QTest::keyClicks(&edit, QStringLiteral("c~d_"));
    EXPECT_EQ(edit.text(), QStringLiteral("ABCD_"));
    EXPECT_EQ(edit.GetState(), CHartControlTexts::StateChanged);
    EXPECT_EQ(CHartEdit::PackedAsciiCharacters().size(), 64);
}

TEST(HartControl, ADecimalEditComparesNumbersWhicheverSeparatorTheyCarry)
{
    ExtensionTest::GermanNumbersScope german;
    CHartEdit decimal;
    decimal.SetNumericDecimal(true, true);
    CHartEdit ascii;
    ascii.SetAllowedChars(QStringLiteral("0123456789.,AB"));
    const struct
    {
        CHartEdit* edit;
        const char* read;
        const char* shown;
        bool modified;
        const char* document;
    } cases[] = {
        // A value read with a point shows with the language's comma and is no change.
        {&decimal, "10.5", "10,5", false, "10.5"},
        {&decimal, "10,5", "10,5", false, "10.5"},
        {&decimal, "-0.25", "-0,25", false, "-0.25"},
        {&decimal, "7", "7", false, "7"},
        // A text edit keeps its characters: comma and point differ.
        {&ascii, "A.B", "A,B", true, "A,B"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.read);
        c.edit->SetReadValue(QString::fromLatin1(c.read));
        if (c.edit == &ascii)
            c.edit->setText(QString::fromLatin1(c.shown));
        EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(c.edit->IsModified(TRUE), c.modified ? TRUE : FALSE);
        EXPECT_EQ(c.edit->GetState(), c.modified ? CHartControlTexts::StateChanged : CHartControlTexts::StateNormal);
        EXPECT_EQ(c.edit->NormalizeValue(c.edit->GetGuiValue()), QString::fromLatin1(c.document));
    }
    // A value written with a comma and read back with a point is the same value.
    decimal.SetReadValue(QStringLiteral("1.0"));
    decimal.SetWrittenValue(QStringLiteral("2,5"));
    decimal.SetReadValue(QStringLiteral("2.5"));
    EXPECT_EQ(decimal.GetState(), CHartControlTexts::StateNormal);
    // A different value read back still marks the mismatch.
    decimal.SetWrittenValue(QStringLiteral("2,5"));
    decimal.SetReadValue(QStringLiteral("2.6"));
    EXPECT_EQ(decimal.GetState(), CHartControlTexts::StateError);
}

TEST(HartControl, CheckButtonComparesItsValueTextsExactly)
{
    CHartCheckButton check;
    const struct
    {
        const char* value;
        bool checked;
    } cases[] = {{"1", true}, {"0", false}, {"1 ", false}, {"", false}};
    for (const auto& c : cases)
    {
        check.SetGuiValue(QString::fromLatin1(c.value));
        EXPECT_EQ(check.isChecked(), c.checked) << '"' << c.value << '"';
    }
    check.SetValueStrings(QStringLiteral("0"), QStringLiteral("1"));
    check.SetGuiValue(QStringLiteral("0"));
    EXPECT_TRUE(check.isChecked());
    EXPECT_EQ(check.GetGuiValue(), QStringLiteral("0"));
    // Showing a value does not re-evaluate the check button.
    check.SetReadValue(QStringLiteral("1"));
    EXPECT_EQ(check.GetState(), CHartControlTexts::StateNormal);
    check.setChecked(true);
    EXPECT_EQ(check.GetState(), CHartControlTexts::StateNormal);
    EXPECT_TRUE(check.IsModified(TRUE));
    EXPECT_EQ(check.GetState(), CHartControlTexts::StateChanged);
}

TEST(HartComboBox, ValuesAreItemDataAndNothingSelectedIsTheEmptyValue)
{
    CHartComboBox combo;
    combo.SetTranslator(&App());
    EXPECT_EQ(combo.GetGuiValue(), QStringLiteral("-1"));
    EXPECT_FALSE(combo.IsModified(TRUE));
    combo.AddItem(7, 70, QStringLiteral("seven"));
    combo.AddItem(7, 71, QStringLiteral("again"));
    combo.AddItem(3, 30, QStringLiteral("three"));
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("seven"));
    EXPECT_TRUE(combo.SetGuiValue(QStringLiteral("3")));
    EXPECT_EQ(combo.GetGuiValue(), QStringLiteral("3"));
    EXPECT_EQ(combo.GetTqsId(), 30);
    // A code no item holds selects nothing but stays the value: it is not a change to write.
    EXPECT_FALSE(combo.SetGuiValue(QStringLiteral("9")));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.GetGuiValue(), QStringLiteral("9"));
    EXPECT_EQ(combo.GetTqsId(), -1);
    // A value the document does not hold selects nothing rather than the item of code 0.
    combo.AddItem(0, 0, QStringLiteral("zero"));
    combo.SetGuiValue(QStringLiteral("3"));
    EXPECT_TRUE(combo.SetGuiValue(QString()));
    EXPECT_EQ(combo.GetGuiValue(), QStringLiteral("-1"));
    const struct
    {
        const char* value;
        const char* shown;
    } formats[] = {{"7", "seven"}, {"-1", "no selection"}, {"", ""}, {"42", "42"}, {"x", "zero"}};
    for (const auto& f : formats)
        EXPECT_EQ(combo.FormatValue(QString::fromLatin1(f.value)), QString::fromUtf8(f.shown)) << f.value;
    combo.SetTranslator(nullptr);
    EXPECT_EQ(combo.FormatValue(QStringLiteral("-1")), QStringLiteral("?"));
    combo.ResetContent();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.TqsIdOf(7), -1);
}

TEST(HartComboBox, TheTwinStandsInWhileTheComboBoxIsDisabled)
{
    QWidget page;
    page.resize(300, 100);
    auto* combo = new CHartComboBox(&page);
    combo->setGeometry(10, 20, 150, 24);
    FillSwitchFunctions(*combo);
    combo->CreateReadOnlyEdit(&page);
    page.show();
    combo->SetReadValue(QStringLiteral("2"));
    CHartEdit* twin = combo->GetReadOnlyEdit();
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->geometry(), combo->geometry());
    // Wherever a layout puts the combo box, the twin goes with it.
    combo->setGeometry(30, 50, 170, 24);
    EXPECT_EQ(twin->geometry(), combo->geometry());
    EXPECT_EQ(twin->GetReadValue(), QStringLiteral("Counter"));
    combo->SetEditable(FALSE);
    EXPECT_FALSE(combo->isVisible());
    EXPECT_TRUE(twin->isVisible());
    EXPECT_TRUE(twin->isReadOnly());
    EXPECT_EQ(twin->text(), QStringLiteral("Counter"));
    combo->ShowWindow(CHartComboBox::SW_HIDE);
    EXPECT_FALSE(twin->isVisible());
    EXPECT_FALSE(combo->isVisible());
    combo->ShowWindow(CHartComboBox::SW_SHOW);
    EXPECT_TRUE(twin->isVisible());
    combo->SetEditable(TRUE);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_FALSE(twin->isVisible());
    // Text setters reach the twin as item texts; a state reaches it as it is.
    combo->SetState(3, QStringLiteral("failed"));
    EXPECT_EQ(twin->GetState(), 3);
    combo->SetAuxValue(QStringLiteral("1"));
    EXPECT_EQ(twin->GetAuxValue(), QStringLiteral("Flow/Level"));
    combo->SetDataKey(QStringLiteral("TavorDX.OutputLimits.Type_0"));
    EXPECT_EQ(twin->GetDataKey(), QStringLiteral("TavorDX.OutputLimits.Type_0"));
    combo->SetTextsAll(QStringLiteral("-1"));
    EXPECT_EQ(twin->GetReadValue(), QString());
}

// A combo box that notes the events of its twin that reach its watch once the twin is no edit any
// more (it is being destroyed).
class CWatchingComboBox : public CHartComboBox
{
public:
    using CHartComboBox::CHartComboBox;
    QObject* twin = nullptr;
    std::vector<QEvent::Type> afterTheTwinWent;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == twin && !qobject_cast<CHartEdit*>(watched))
            afterTheTwinWent.push_back(event->type());
        return CHartComboBox::eventFilter(watched, event);
    }
};

TEST(HartComboBox, TheComboBoxAndItsTwinEndInEitherOrder)
{
    // A combo box placed by hand watches its twin. Whichever ends first, the other is not touched as
    // what it no longer is (the undefined-behaviour sanitizer stops the run on it), and the watch
    // ends as the twin begins to go.
    for (const bool comboFirst : {true, false})
    {
        QWidget page;
        auto* combo = new CWatchingComboBox(&page);
        combo->setGeometry(10, 20, 150, 24);
        auto* holder = new QWidget(&page);
        combo->CreateReadOnlyEdit(holder);
        page.show();
        combo->SetEditable(FALSE);
        const QPointer<CHartEdit> twin = combo->GetReadOnlyEdit();
        ASSERT_TRUE(twin && twin->isVisible());
        combo->twin = twin.data();
        if (comboFirst)
        {
            delete combo;
            EXPECT_TRUE(twin.isNull()) << "the combo box takes its twin with it";
        }
        else
        {
            delete holder;
            EXPECT_EQ(combo->GetReadOnlyEdit(), nullptr);
            EXPECT_FALSE(combo->HasReadOnlyEdit());
            EXPECT_EQ(combo->afterTheTwinWent, std::vector<QEvent::Type>{}) << "the twin's last events reached the watch";
        }
    }
}

TEST(HartComboBox, HiddenForItsTwinItKeepsItsRowHiddenForGoodItGivesItUp)
{
    QWidget page;
    ComboBetweenEdits three(page);
    QVBoxLayout* rows = three.rows;
    CHartEdit* above = three.above;
    CHartComboBox* combo = three.combo;
    CHartEdit* below = three.below;
    page.resize(300, 200);
    page.show();
    auto belowAt = [&] {
        rows->activate();
        QApplication::processEvents();
        return below->y();
    };
    const int shown = belowAt();
    combo->SetEditable(FALSE);
    EXPECT_EQ(belowAt(), shown);
    combo->ShowWindow(CHartComboBox::SW_HIDE);
    EXPECT_LT(belowAt(), shown);
    EXPECT_EQ(belowAt(), above->geometry().bottom() + 1 + rows->spacing());
    combo->ShowWindow(CHartComboBox::SW_SHOW);
    EXPECT_EQ(belowAt(), shown);
}

TEST(HartComboBox, ItsTwinStandsWhereverThePageLaysTheHiddenComboBoxAndOnlyWhileItIsDisabled)
{
    // A page laid out by a layout, its combo box read-only for the user.
    CDialogPage page(0, nullptr);
    ComboBetweenEdits three(page);
    CHartEdit* above = three.above;
    CHartComboBox* combo = three.combo;
    Platform::SetControlId(combo, 1001);
    combo->SetReadValue(QStringLiteral("2"));
    combo->SetEditable(FALSE);
    page.resize(200, 150);
    page.show();
    QApplication::processEvents();
    CHartEdit* twin = combo->GetReadOnlyEdit();
    const struct
    {
        const char* step;
        std::function<void()> act;
    } steps[] = {
        {"shown", [] {}},
        {"the page grows", [&] { page.resize(420, 300); }},
        {"a row above folds away", [&] { above->hide(); }},
        {"a row above comes back", [&] { above->show(); }},
    };
    for (const auto& s : steps)
    {
        s.act();
        QApplication::processEvents();
        EXPECT_FALSE(combo->isVisible()) << s.step;
        EXPECT_TRUE(twin->isVisible()) << s.step;
        EXPECT_EQ(twin->geometry(), combo->geometry()) << s.step;
        EXPECT_EQ(twin->text(), QStringLiteral("Counter")) << s.step;
    }
    // However the page enables or disables its controls, the twin stands in exactly while the
    // combo box is disabled.
    page.SetReadOnly(FALSE);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(combo->isVisible());
    EXPECT_FALSE(twin->isVisible());
    page.SetReadOnly(TRUE);
    EXPECT_FALSE(combo->isVisible());
    EXPECT_TRUE(twin->isVisible());
    EXPECT_EQ(twin->geometry(), combo->geometry());
}

TEST(HartComboBox, ATwinStaysReadOnlyWhenItsPageIsOpenedForTyping)
{
    CDialogPage page(0, nullptr);
    page.resize(300, 100);
    auto* combo = new CHartComboBox(&page);
    auto* edit = new CHartEdit(&page);
    Platform::SetControlId(combo, 1001);
    Platform::SetControlId(edit, 1002);
    FillSwitchFunctions(*combo);
    combo->CreateReadOnlyEdit(&page);
    page.show();
    combo->SetEditable(FALSE);
    edit->SetEditable(FALSE);
    for (int readOnly : {TRUE, FALSE})
    {
        page.SetReadOnly(readOnly);
        EXPECT_TRUE(combo->GetReadOnlyEdit()->isReadOnly()) << readOnly;
        EXPECT_EQ(edit->isReadOnly(), readOnly != FALSE) << readOnly;
    }
}

TEST(HartComboBox, ADeviceCodeOutsideTheListIsNeitherAChangeNorWrittenAsNothingSelected)
{
    CHartComboBox combo;
    FillSwitchFunctions(combo);
    combo.show();
    combo.SetReadValue(QStringLiteral("77"));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_FALSE(combo.IsModified(TRUE));
    EXPECT_EQ(combo.GetWriteValue(), QStringLiteral("77"));
    // Once the operator chooses an item, that item is the value.
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.GetGuiValue(), QStringLiteral("0"));
    EXPECT_TRUE(combo.IsModified(TRUE));
    // Emptied by the program, it is empty again.
    combo.SetGuiValue(QString());
    EXPECT_EQ(combo.GetGuiValue(), QStringLiteral("-1"));
}

TEST(HartComboBox, ASelectionByTheOperatorReevaluatesAtOnce)
{
    CHartComboBox combo;
    FillSwitchFunctions(combo);
    combo.SetReadValue(QStringLiteral("0"));
    combo.show();
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.GetGuiValue(), QStringLiteral("1"));
    EXPECT_EQ(combo.GetState(), CHartControlTexts::StateChanged);
}

TEST(ToolTip, PlacementStaysOnTheDesktop)
{
    const QRect desktop(0, 0, 1024, 768);
    const QSize text(100, 30); // 112 x 42 with the margins
    const struct
    {
        QPoint placement;
        QRect expected;
    } cases[] = {
        {{200, 400}, {200, 358, 112, 42}},
        {{200, 20}, {200, 0, 112, 42}},   // near the top: over the control
        {{-30, 400}, {0, 358, 112, 42}},
        {{950, 400}, {912, 358, 112, 42}}, // moved left to fit
    };
    for (const auto& c : cases)
        EXPECT_EQ(CToolTipEx::PlaceTip(text, c.placement, desktop), c.expected) << c.placement.x() << "," << c.placement.y();
    // A tip wider than the desktop stays at the placement point.
    EXPECT_EQ(CToolTipEx::PlaceTip(QSize(1100, 30), QPoint(950, 400), desktop).x(), 950);
    // Below an anchor, or at the cursor 3 pixels above the control's bottom.
    const QRect control(100, 100, 80, 20);
    const QRect anchor(40, 60, 200, 25);
    EXPECT_EQ(CHartControl::TipPlacement(QPoint(130, 110), control, &anchor), QPoint(40, 85));
    EXPECT_EQ(CHartControl::TipPlacement(QPoint(130, 110), control, nullptr), QPoint(130, 117));
}

TEST(ToolTip, ShowsOnlyOnceCreatedWrapsAndHidesOnInput)
{
    QWidget owner;
    CToolTipEx tip;
    tip.Show(10, 10, 20, 200, QStringLiteral("early"));
    EXPECT_FALSE(tip.isVisible());
    EXPECT_TRUE(tip.GetText().isEmpty());
    ASSERT_TRUE(tip.Create(&owner));
    const QString longLine = QStringLiteral("Zuletzt gelesen: <b>%1</b>").arg(QString(60, QLatin1Char('x')) + QStringLiteral(" ") +
                                                                          QString(40, QLatin1Char('y')));
    const QSize measured = tip.MeasureText(longLine);
    EXPECT_LE(measured.width(), CToolTipEx::WrapWidth);
    EXPECT_GT(measured.height(), tip.MeasureText(QStringLiteral("one line")).height());
    const struct
    {
        QPoint to;
        bool hides;
    } moves[] = {{{103, 203}, false}, {{97, 197}, false}, {{104, 200}, true}, {{100, 196}, true}};
    for (const auto& m : moves)
    {
        tip.Show(100, 200, 100, 400, longLine);
        ASSERT_TRUE(tip.isVisible());
        QMouseEvent move(QEvent::MouseMove, QPointF(0, 0), QPointF(m.to), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        tip.RelayEvent(&move);
        EXPECT_EQ(!tip.isVisible(), m.hides) << m.to.x() << "," << m.to.y();
    }
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::KeyPress})
    {
        tip.Show(100, 200, 100, 400, longLine);
        std::unique_ptr<QEvent> event;
        if (type == QEvent::KeyPress)
            event = std::make_unique<QKeyEvent>(type, Qt::Key_A, Qt::NoModifier);
        else
            event = std::make_unique<QMouseEvent>(type, QPointF(0, 0), QPointF(100, 200), Qt::LeftButton, Qt::LeftButton,
                                                  Qt::NoModifier);
        tip.RelayEvent(event.get());
        EXPECT_FALSE(tip.isVisible()) << type;
    }
    // A button release leaves it alone.
    tip.Show(100, 200, 100, 400, longLine);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), QPointF(100, 200), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    tip.RelayEvent(&release);
    EXPECT_TRUE(tip.isVisible());
    EXPECT_TRUE(SaveScreenshot(&tip, QStringLiteral("ToolTipEx")));
}

// Outside its owner's window the pointer sends the application no moves: what the window does
// then hides the tip; what a child of the window sees leaves it to the moves.
TEST(ToolTip, GoesWhenThePointerOrTheWindowLeavesIt)
{
    struct Case
    {
        const char* what;
        std::function<void(QWidget& window, QWidget& child)> act;
        bool hides;
    };
    const auto send = [](QWidget& to, QEvent::Type type)
    {
        QEvent event(type);
        QApplication::sendEvent(&to, &event);
    };
    const Case cases[] = {
        {"restored from maximised", [](QWidget& window, QWidget&) { window.showNormal(); }, true},
        {"the pointer leaves the window", [&](QWidget& window, QWidget&) { send(window, QEvent::Leave); },
         true},
        {"another window becomes active",
         [&](QWidget& window, QWidget&) { send(window, QEvent::WindowDeactivate); }, true},
        {"the window is hidden", [](QWidget& window, QWidget&) { window.hide(); }, true},
        {"the pointer leaves a child", [&](QWidget&, QWidget& child) { send(child, QEvent::Leave); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto* child = new QWidget(&window);
        window.resize(400, 300);
        window.showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        CToolTipEx tip;
        ASSERT_TRUE(tip.Create(child));
        tip.Show(100, 200, 100, 200, QStringLiteral("<b>VX72</b> - K12 - SK3"));
        ASSERT_TRUE(tip.isVisible());
        c.act(window, *child);
        QApplication::processEvents();
        EXPECT_EQ(!tip.isVisible(), c.hides);
    }
}

TEST(ToolTip, AControlShowsItsStateTextWhenTheMouseRestsOnIt)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* edit = new CHartEdit(&page);
    layout->addWidget(edit);
    page.resize(240, 60);
    page.show();
    CToolTipEx tip;
    tip.Create(&page);
    edit->SetToolTip(&tip);
    edit->SetTranslator(&App());
    edit->SetReadValue(QStringLiteral("12"));
    edit->setText(QStringLiteral("13"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The pointer comes in and rests.
    QTest::mouseMove(edit, QPoint(4, 4));
    QTest::mouseMove(edit, QPoint(10, 5));
    EXPECT_TRUE(WaitForControlsUntil([&] { return tip.isVisible(); }));
    EXPECT_EQ(tip.GetText(), edit->GetStateText());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(edit, &leave);
    EXPECT_FALSE(tip.isVisible());
}
