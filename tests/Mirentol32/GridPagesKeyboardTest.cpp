// The grids of the results and configuration pages under an operator's hands, in German and English:
// values typed with Enter after each one (Enter moves on to the next editable cell and opens its
// editor, after the last one to the page's next control), the keys of an editor started by F2, the lists of the unit grid chosen with one key, and
// a click after an edit that moves the editing to the clicked cell; pictures of every walk.
#include "CalculationFixture.h"

#include "ControlsLanguage.h"
#include "DialogLayoutCheck.h"
#include "ExternalProgramList.h"
#include "GridCtrl.h"
#include "GridInPlaceList.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "PageConfig.h"
#include "PageResults.h"
#include "ProcessObjects.h"
#include "UserUnitList.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

class GridPages : public CalculationFixture, public testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        CalculationFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The program's language with its library, as at start-up.
        Controls::SetLanguage(Language());
        GetMirentol32App()->InitFramework();
        GetMirentol32App()->SetLanguage(Language());
    }
    void TearDown() override
    {
        CalculationFixture::TearDown();
        SetNumberLocale(QLocale::c());
    }
    QString Language() const { return QLatin1String(GetParam()); }

    // The page in the main window, the window active.
    void Show(CDialogPage& page)
    {
        page.setParent(m_dlg.get());
        ASSERT_TRUE(page.Create());
        m_dlg->resize(page.size() + QSize(20, 20));
        m_dlg->show();
        page.show();
        QApplication::setActiveWindow(m_dlg.get());
        Settle();
        ASSERT_EQ(page.OnEnterDialog(0, 0), 0);
        Settle();
    }
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Keys go to whatever has the keyboard, as the operator's do.
    static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key), modifiers);
        Settle();
    }
    static void Type(const QString& text)
    {
        QTest::keyClicks(static_cast<QWidget*>(nullptr), text);
        Settle();
    }
    static QLineEdit* Editor(CGridCtrl* grid) { return grid->viewport()->findChild<QLineEdit*>(); }
    // The control that Tab reaches after the grid: the next one of the window that takes the
    // keyboard by Tab and is not part of the grid.
    static QWidget* NextControl(CGridCtrl* grid)
    {
        for (QWidget* w = grid->nextInFocusChain(); w && w != grid; w = w->nextInFocusChain())
            if (!grid->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
                return w;
        return nullptr;
    }
    void Picture(QWidget* page, const QString& name)
    {
        EXPECT_TRUE(TestSupport::SaveScreenshot(page, QStringLiteral("%1_%2").arg(name, Language())));
    }
    static void ClickCell(CGridCtrl* grid, int row, int column)
    {
        CGridRect rect;
        ASSERT_TRUE(grid->GetCellRect(row, column, &rect));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left + 4, rect.top + 4));
        Settle();
    }
};

TEST_P(GridPages, AManualSeriesIsTypedWithEnterAfterEachValue)
{
    CPageResults& page = m_dlg->m_pageResults;
    Show(page);
    if (HasFatalFailure())
        return;
    // The manual series by the keyboard: its check box with Space.
    auto* manual = Platform::FindControl<QAbstractButton>(&page, CPageResults::IDC_MANUAL_INPUT);
    manual->setFocus();
    Key(Qt::Key_Space);
    ASSERT_EQ(page.m_nSelectedScaleType, 0);
    CGridCtrl* grid = page.Grid();
    ASSERT_EQ(grid->GetRowCount() - grid->GetFixedRowCount(), 12);
    // Reached by Tab, the grid starts at its first editable cell.
    grid->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(grid->GetFocusCell(), CGridCellId(1, 0));
    const QString fifth = grid->GetItemText(5, 0);

    // A value, Enter, the next value: each in its own row, the next row's editor open.
    for (const char* value : {"800", "500", "300"})
    {
        Type(QString::fromLatin1(value));
        Key(Qt::Key_Return);
    }
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(4, 0));
    ASSERT_NE(Editor(grid), nullptr) << "the next row is open for typing";
    Type(QStringLiteral("100"));
    Picture(&page, QStringLiteral("GridWalk_Results"));
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Editor(grid), nullptr);
    const QStringList typed = {grid->GetItemText(1, 0), grid->GetItemText(2, 0), grid->GetItemText(3, 0),
                               grid->GetItemText(4, 0), grid->GetItemText(5, 0)};
    EXPECT_EQ(typed, QStringList({"800", "500", "300", "100", fifth}));

    // F2 opens the editor for a correction: the line and page keys stay with it.
    Key(Qt::Key_Up);
    Key(Qt::Key_F2);
    ASSERT_NE(Editor(grid), nullptr);
    for (int key : {Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Down, Qt::Key_PageDown})
        Key(key);
    EXPECT_EQ(grid->GetFocusCell(), CGridCellId(4, 0));
    Key(Qt::Key_Backspace);
    Type(QStringLiteral("50"));
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    EXPECT_EQ(grid->GetItemText(4, 0), QStringLiteral("1050"));

    // The series is computed from what was typed.
    m_core->Forget();
    EXPECT_EQ(page.RecalculateValues(), 1);
    EXPECT_EQ(m_core->CallsOf("CalculateSingleFlow").size() > 0, true);
}

TEST_P(GridPages, TheConfigurationGridsAreFilledByKeyboard)
{
    g_externalPrograms->RemoveAll();
    g_userUnits->RemoveAll();
    CPageConfig& page = m_dlg->m_pageConfig;
    Show(page);
    if (HasFatalFailure())
        return;

    // An external program: "+" with Space, then the row typed with Enter after each field.
    Platform::FindControl<QAbstractButton>(&page, CPageConfig::IDC_PROGRAM_ADD)->setFocus();
    Key(Qt::Key_Space);
    CGridCtrl* programs = page.ProgramGrid();
    ASSERT_EQ(programs->GetRowCount(), 2);
    programs->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(programs->GetFocusCell(), CGridCellId(1, 0));
    Type(QStringLiteral("Editor"));
    Key(Qt::Key_Return);
    Type(QStringLiteral("/usr/bin/kate %1%"));
    Key(Qt::Key_Return);
    Type(QStringLiteral("/tmp"));
    Key(Qt::Key_Return);
    Type(QStringLiteral("3"));
    Picture(&page, QStringLiteral("GridWalk_ConfigurationPrograms"));
    // Enter after the last field goes on to the page's next control, as Tab does; no editor opens
    // again on the last field to take the next keys over its value.
    QWidget* nextControl = NextControl(programs);
    ASSERT_NE(nextControl, nullptr);
    Key(Qt::Key_Return);
    EXPECT_EQ(Editor(programs), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), nextControl);
    Picture(&page, QStringLiteral("GridWalk_ConfigurationProgramsPastTheEnd"));
    EXPECT_EQ(programs->GetItemText(1, 0), QStringLiteral("Editor"));
    EXPECT_EQ(programs->GetItemText(1, 1), QStringLiteral("/usr/bin/kate %1%"));
    EXPECT_EQ(programs->GetItemText(1, 2), QStringLiteral("/tmp"));
    EXPECT_EQ(programs->GetItemText(1, 3), QStringLiteral("3"));
    // Shift+Tab leads back into the grid, to the cell it left.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), programs);
    EXPECT_EQ(programs->GetFocusCell(), CGridCellId(1, 3));

    // A click on another cell of the row ends the edit and makes that cell the one typed into.
    Key(Qt::Key_Home, Qt::ControlModifier);
    Type(QStringLiteral("Kate"));
    ClickCell(programs, 1, 2);
    EXPECT_EQ(programs->GetFocusCell(), CGridCellId(1, 2));
    Type(QStringLiteral("Y"));
    Key(Qt::Key_Tab);
    Key(Qt::Key_Escape);
    EXPECT_EQ(programs->GetItemText(1, 0), QStringLiteral("Kate"));
    EXPECT_EQ(programs->GetItemText(1, 2), QStringLiteral("Y"));

    // A user unit: its quantity and flags come from lists that take their choice with one key.
    Platform::FindControl<QAbstractButton>(&page, CPageConfig::IDC_UNIT_ADD)->setFocus();
    Key(Qt::Key_Space);
    CGridCtrl* units = page.UnitGrid();
    ASSERT_EQ(units->GetRowCount(), 2);
    units->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(units->GetFocusCell(), CGridCellId(1, 0));
    Type(QStringLiteral("lb/h"));
    Key(Qt::Key_Return);
    // The quantity list is open; two down from the first quantity, Enter takes it and moves on.
    auto* quantities = units->viewport()->findChild<CGridInPlaceList*>();
    ASSERT_NE(quantities, nullptr);
    EXPECT_TRUE(quantities->view()->isVisible());
    const QString third = quantities->itemText(2);
    Key(Qt::Key_Home);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Picture(&page, QStringLiteral("GridWalk_ConfigurationUnitList"));
    Picture(quantities->view()->window(), QStringLiteral("GridWalk_ConfigurationUnitListOpen"));
    Key(Qt::Key_Return);
    EXPECT_EQ(units->GetItemText(1, 1), third);
    EXPECT_EQ(units->GetFocusCell(), CGridCellId(1, 2));
    ASSERT_NE(Editor(units), nullptr);
    Type(QStringLiteral("0") + QLocale().decimalPoint() + QStringLiteral("4536"));
    Key(Qt::Key_Return);
    Type(QStringLiteral("0"));
    Key(Qt::Key_Return);
    // The flags list is an editable one: it opens too, and a choice is taken with one key.
    auto* flags = units->viewport()->findChild<CGridInPlaceList*>();
    ASSERT_NE(flags, nullptr);
    EXPECT_TRUE(flags->view()->isVisible());
    Key(Qt::Key_Down);
    const QString flag = flags->currentText();
    EXPECT_FALSE(flag.isEmpty());
    Picture(&page, QStringLiteral("GridWalk_ConfigurationFlagList"));
    Picture(flags->view()->window(), QStringLiteral("GridWalk_ConfigurationFlagListOpen"));
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    EXPECT_EQ(units->GetItemText(1, 4), flag);
    EXPECT_EQ(units->viewport()->findChild<CGridInPlaceList*>(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    ASSERT_EQ(page.OnLeaveDialog(0, 0), 0);
    ASSERT_EQ(g_externalPrograms->GetCount(), 1);
    EXPECT_EQ(g_externalPrograms->GetAt(0).Command, QStringLiteral("/usr/bin/kate %1%"));
    ASSERT_EQ(g_userUnits->GetCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, GridPages, ::testing::Values("de", "en"));
