// The dynamic tool bar: buttons replaced by each CreateButtons with the caption pool kept, check
// groups, the click log line, and every button's own image.
#include "DynamicToolBar.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{
using T = CDynamicToolBar;

// A solid colour lets a test recognise the icon from a single pixel, wherever that pixel lies.
QIcon ColourIcon(const QColor& colour)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

DynamicToolBarButton Record(int command, const QString& caption, bool checkGroup = false,
                            bool separator = false)
{
    DynamicToolBarButton record;
    record.nCommandId = command;
    record.strCaption = caption;
    // 37 has no common factor with 360, so consecutive commands get different hues: 300 gives 300,
    // 301 gives 337 and 302 gives 14.
    record.hIcon = ColourIcon(QColor::fromHsv((command * 37) % 360, 200, 200));
    record.bCheckGroup = checkGroup;
    record.bSeparatorBefore = separator;
    return record;
}

// Caption and command of each button in order; "|" for a separator.
QStringList Layout(const CDynamicToolBar& bar)
{
    QStringList layout;
    // Separators are entries of the bar and take an index, so they are counted here and shift the
    // buttons behind them.
    for (int i = 0; i < bar.GetButtonCount(); ++i)
    {
        TBBUTTON button;
        EXPECT_TRUE(bar.GetButton(i, &button));
        if (button.fsStyle & T::BTNS_SEP)
            layout.append(QStringLiteral("|"));
        else
            layout.append(
                QStringLiteral("%1:%2").arg(bar.GetStringPool().value(button.iString)).arg(button.idCommand));
    }
    return layout;
}

// The index is a position in the bar with separators counted, not a command id. A real mouse event
// is sent, so the bar's own press handling and logging run as well.
void Click(CDynamicToolBar& bar, int index)
{
    QToolButton* button = bar.GetButtonWidget(index);
    // A failed assertion leaves this helper alone; the calling test goes on and fails through its
    // later checks.
    ASSERT_NE(button, nullptr) << index;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}
} // namespace

TEST(DynamicToolBar, CreateButtonsReplacesTheButtonsAndKeepsKnownCaptions)
{
    CDynamicToolBar bar;
    bar.CreateButtons({Record(101, "Auftrag"), Record(102, "Gerät", false, true), Record(103, "Messstoff")},
                      FALSE);
    // The separator stands before the record that asked for it, so the three records make four
    // entries.
    EXPECT_EQ(Layout(bar), (QStringList{"Auftrag:101", "|", "Gerät:102", "Messstoff:103"}));
    EXPECT_EQ(bar.GetCaptions(), (QStringList{"Auftrag", "Gerät", "Messstoff"}));

    // Only the second call's buttons remain; "Gerät" keeps its string, two records share "Skala".
    bar.CreateButtons({Record(202, "Gerät"), Record(204, "Skala"), Record(205, "Skala")}, FALSE);
    EXPECT_EQ(Layout(bar), (QStringList{"Gerät:202", "Skala:204", "Skala:205"}));
    // The pool only grows: "Auftrag" stays although no button uses it any more, and "Skala" is
    // appended once for both of its records.
    EXPECT_EQ(bar.GetCaptions(), (QStringList{"Auftrag", "Gerät", "Messstoff", "Skala"}));
    EXPECT_EQ(bar.GetStringPool().size(), 4);
    TBBUTTON button;
    ASSERT_TRUE(bar.GetButton(0, &button));
    // The string index refers to the pool kept from the first call, where "Gerät" is entry 1,
    // while the image index starts again at 0 with the new buttons.
    EXPECT_EQ(button.iString, 1);
    EXPECT_EQ(button.iBitmap, 0);
    ASSERT_TRUE(bar.GetButton(2, &button));
    EXPECT_EQ(button.iString, 3);
    EXPECT_EQ(button.iBitmap, 2);
    // The actions of the replaced buttons must be gone too, or the old buttons would still stand
    // in the bar.
    EXPECT_EQ(bar.actions().size(), 3);

    // An empty call leaves an empty tool bar.
    bar.CreateButtons(nullptr, 0, FALSE);
    EXPECT_EQ(bar.GetButtonCount(), 0);
    EXPECT_TRUE(bar.actions().isEmpty());
}

TEST(DynamicToolBar, ClickWritesItsLogLineAndSendsTheCommand)
{
    TestSupport::TempDir dir;
    // The log object is shared by the whole process, so the file opened here has to be closed
    // again before the temporary directory goes away.
    CTraceLog* root = CTraceLog::GetInstance();
    ASSERT_EQ(root->OpenLogFile(dir.File("trace.log").toUtf8().constData(), 0, 0, 1, nullptr, 0, LOG_TRACE),
              1);
    {
        // The window lives in an inner block so that it and its child bar are destroyed before the
        // log is closed.
        QWidget window;
        auto* bar = new CDynamicToolBar(&window);
        bar->CreateButtons({Record(101, "Auftrag"), Record(102, "Gerät", false, true), Record(103, "")},
                           FALSE);
        window.show();
        // The buttons need their final geometry before a click at their centre can be relied on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QSignalSpy commands(bar, &CDynamicToolBar::CommandClicked);
        Click(*bar, 2); // after the separator: index 2
        Click(*bar, 3);
        ASSERT_EQ(commands.size(), 2);
        EXPECT_EQ(commands[0][0].toInt(), 102);
        EXPECT_EQ(commands[1][0].toInt(), 103);
    }
    // Closing comes before reading, so that the lines written so far are in the file.
    root->CloseLogFile();
    const QString log = QString::fromUtf8(TestSupport::ReadFile(dir.File("trace.log")));
    // The source line number is matched as any digits, so edits to the bar's code do not break the
    // test. The quoted index is the position in the bar, with the separator counted.
    EXPECT_TRUE(log.contains(QRegularExpression(
        "\\[debug\\]\\tDynamicToolBar\\.cpp\\[\\d+\\] LBUTTONDOWN btnIdx=2, cmdId=102, caption='Gerät'")))
        << log.toStdString();
    // A button without a caption is still logged, with empty quotes.
    EXPECT_TRUE(log.contains("LBUTTONDOWN btnIdx=3, cmdId=103, caption=''")) << log.toStdString();
}

TEST(DynamicToolBar, OneButtonOfACheckGroupStaysPressed)
{
    QWidget window;
    auto* bar = new CDynamicToolBar(&window);
    // One group: every entry CreateButtons makes has the group style, the plain button 4 and the
    // separator before 5 too (so a page button set apart still releases the others).
    bar->CreateButtons({Record(1, "a", true), Record(2, "b", true), Record(3, "c", true), Record(4, "d"),
                        Record(5, "e", true, true), Record(6, "f", true)},
                       FALSE);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lists the pressed commands in ascending order. The range runs to 9 to take in the buttons 7
    // to 9 added at the end of the test.
    auto pressed = [&]
    {
        QList<int> commands;
        for (int command = 1; command <= 9; ++command)
            if (bar->IsButtonChecked(command))
                commands.append(command);
        return commands;
    };
    // Indexes are clicked and commands expected. Index 1 is command 2; a second click on index 2
    // does not release it; index 3 is the plain button and leaves 3 pressed. The separator sits at
    // index 4, so from there on index and command agree, and the click on 5 still releases 3
    // across it.
    const struct
    {
        int index;
        QList<int> pressed;
    } steps[] = {
        {1, {2}}, {2, {3}}, {2, {3}}, {3, {3}}, {5, {5}}, {6, {6}}, {0, {1}},
    };
    for (const auto& step : steps)
    {
        Click(*bar, step.index);
        EXPECT_EQ(pressed(), step.pressed) << "after index " << step.index;
    }
    TBBUTTON button;
    ASSERT_TRUE(bar->GetButton(0, &button));
    // The last step pressed command 1 at index 0, and the record read back must show that state.
    EXPECT_TRUE(button.fsState & T::TBSTATE_CHECKED);
    EXPECT_EQ(button.fsStyle, T::BTNS_CHECKGROUP);
    ASSERT_TRUE(bar->GetButton(3, &button));
    EXPECT_EQ(button.fsStyle, T::BTNS_GROUP);
    // Pressed by the program, as the main window does for the page it shows.
    EXPECT_TRUE(bar->CheckButton(6));
    EXPECT_EQ(pressed(), (QList<int>{6}));
    // A plain group button cannot be checked; the call reports failure and command 6 stays
    // pressed.
    EXPECT_FALSE(bar->CheckButton(4));
    // A button without the group style ends the group: 8 and 9 behind it are a group of their own.
    TBBUTTON more[3];
    // No style is set for this entry, and that is what makes it the border between the two groups.
    more[0].idCommand = 7;
    more[0].fsState = T::TBSTATE_ENABLED;
    for (int i = 1; i < 3; ++i)
    {
        more[i].idCommand = 7 + i;
        more[i].fsState = T::TBSTATE_ENABLED;
        more[i].fsStyle = T::BTNS_CHECKGROUP;
    }
    ASSERT_TRUE(bar->AddButtons(3, more));
    EXPECT_TRUE(bar->CheckButton(8));
    EXPECT_TRUE(bar->CheckButton(9));
    // Checking 9 released 8 in the new group, but 6 in the first group was left alone.
    EXPECT_EQ(pressed(), (QList<int>{6, 9}));
}

TEST(DynamicToolBar, EveryButtonShowsItsOwnIconAlsoPastTheTwentieth)
{
    CDynamicToolBar bar;
    QList<DynamicToolBarButton> records;
    for (int i = 0; i < 25; ++i)
        records.append(Record(300 + i, QStringLiteral("Seite %1").arg(i)));
    // The record stays in the list, so the images after it must keep their positions instead of
    // moving up by one.
    records[7].hIcon = QIcon(); // a record without icon leaves its own image empty
    bar.CreateButtons(records, FALSE);
    ASSERT_EQ(bar.GetButtonCount(), 25);
    // No record asks for a separator, so the index in the bar equals the index in the list.
    for (int i = 0; i < 25; ++i)
    {
        const QToolButton* button = bar.GetButtonWidget(i);
        ASSERT_NE(button, nullptr);
        const QImage image = button->icon().pixmap(QSize(32, 34)).toImage();
        if (i == 7)
        {
            // The null test must come first, since a null image has no pixel to read. Either no
            // image or a transparent one is accepted.
            EXPECT_TRUE(image.isNull() || qAlpha(image.pixel(16, 17)) == 0) << i;
            continue;
        }
        // An icon's pixmap may be smaller than the size asked for but is not enlarged, so this
        // proves an image of full height.
        ASSERT_EQ(image.size(), QSize(32, 34)) << i;
        // The icon lies one pixel below the image's top.
        EXPECT_EQ(qAlpha(image.pixel(16, 0)), 0) << i;
        // The alpha byte is masked off and the colours compared. Any point of the record's icon
        // would do, because it is filled evenly.
        EXPECT_EQ(image.pixel(16, 17) & 0xFFFFFF,
                  records[i].hIcon.pixmap(32, 32).toImage().pixel(5, 5) & 0xFFFFFF)
            << i;
    }
}

TEST(DynamicToolBar, VerticalFormAndDropDownArrows)
{
    QWidget window;
    auto* bar = new CDynamicToolBar(&window);
    DynamicToolBarButton menu = Record(7, "Ausgabe");
    menu.bDropDown = TRUE;
    menu.bSeparatorBefore = TRUE;
    bar->CreateButtons({Record(6, "Skala"), menu}, TRUE);
    ASSERT_EQ(Layout(*bar), (QStringList{"Skala:6", "|", "Ausgabe:7"}));
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    // Masking first means that these bits must all be set while others may be present as well.
    EXPECT_EQ(bar->GetStyle() & 0x800BC5u, 0x800BC5u);
    EXPECT_EQ(bar->GetExtendedStyle() & T::TBSTYLE_EX_DRAWDDARROWS, T::TBSTYLE_EX_DRAWDDARROWS);
    TBBUTTON button;
    ASSERT_TRUE(bar->GetButton(2, &button));
    EXPECT_EQ(button.fsStyle, T::BTNS_GROUP | T::BTNS_DROPDOWN);
    QToolButton* widget = bar->GetButtonWidget(2);
    ASSERT_NE(widget, nullptr);
    // This mode gives the arrow an area of its own, so the button's face still sends the command;
    // the button without a menu keeps Qt's default mode.
    EXPECT_EQ(widget->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(bar->GetButtonWidget(0)->popupMode(), QToolButton::DelayedPopup);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.resize(bar->sizeHint().width() + 20, bar->sizeHint().height() + 20);
    // Saving does not create folders, so the directory has to exist beforehand.
    QDir().mkpath(MIRENTOL_SCREENSHOT_DIR);
    EXPECT_TRUE(window.grab().save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/DynamicToolBarVertical.png"), "PNG"));
    // The buttons stand one below the other, the separator between them.
    EXPECT_GT(widget->y(), bar->GetButtonWidget(0)->geometry().bottom());
    // One pixel of tolerance, because centres are rounded to whole pixels.
    EXPECT_NEAR(widget->geometry().center().x(), bar->GetButtonWidget(0)->geometry().center().x(), 1);

    // The arrow asks the owner for the menu's entries.
    QSignalSpy dropDown(bar, &CDynamicToolBar::DropDown);
    QObject::connect(bar, &CDynamicToolBar::DropDown, bar,
                     [](int, QMenu* m)
                     {
                         m->addAction(QStringLiteral("Drucker"));
                         // showMenu returns only when the popup has closed. The timer fires inside
                         // the popup's event loop and closes it, otherwise the test would wait
                         // there for a user. With the menu as context, the timer lapses if the
                         // menu is deleted first.
                         QTimer::singleShot(0, m, &QMenu::close);
                     });
    widget->showMenu();
    // By now the menu has been filled and closed, so the signal has been sent exactly once, with
    // the button's command as its first argument.
    ASSERT_EQ(dropDown.size(), 1);
    EXPECT_EQ(dropDown[0][0].toInt(), 7);
}
