// Menu commands chosen as an operator chooses them, with the mouse and with the keyboard, in the
// program built with the address sanitizer: a command that rebuilds the menus (entering or leaving
// the transmitter page through "&Funktionen") never frees the menu that is still handling it.
#include "MainWindowFixture.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// Freed memory is overwritten, so that a menu read after it was freed (also inside the toolkit,
// which is not instrumented) fails at once instead of reading what was there before.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:halt_on_error=1:max_free_fill_size=65536:free_fill_byte=165";
}

namespace
{
constexpr int kOrderPage = 15;
constexpr int kTransmitterPage = 27;

QAction* TopLevel(QMenuBar* bar, const QString& title)
{
    for (QAction* action : bar->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

QAction* Entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu ? menu->actions() : QList<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}
} // namespace

class MenuActivation : public MainWindowFixture
{
protected:
    int ActivePageId() const { return m_dlg->GetActivePage() ? m_dlg->GetActivePage()->GetDialogId() : -1; }

    // "&Funktionen" opened from the menu bar, as the mouse or the keyboard opens it.
    QMenu* OpenFunctions(bool keyboard)
    {
        QMenuBar* bar = m_dlg->m_pMenuBar;
        QAction* functions = TopLevel(bar, QStringLiteral("&Funktionen"));
        if (!functions)
            return nullptr;
        if (keyboard)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_dlg.get(), Qt::Key_F, Qt::AltModifier);
        else
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(functions).center());
        Settle();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget()) == functions->menu() ? functions->menu() : nullptr;
    }

    // Chooses the entry of the open menu: a click on it, or the arrow keys to it and Return.
    static void Choose(QMenu* menu, QAction* entry, bool keyboard)
    {
        if (!keyboard)
        {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
            return;
        }
        for (int i = 0; i < menu->actions().size() && menu->activeAction() != entry; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), entry);
        QTest::keyClick(menu, Qt::Key_Return);
    }
};

TEST_F(MenuActivation, PagesChosenInFunctionsEnterAndLeaveTheTransmitterPage)
{
    CreateWindow();
    QApplication::setActiveWindow(m_dlg.get());
    for (bool keyboard : {false, true})
    {
        SCOPED_TRACE(keyboard ? "keyboard" : "mouse");
        const struct
        {
            const char* entry;
            int page;
        } steps[] = {{"Transmitter", kTransmitterPage}, {"Auftrag", kOrderPage}};
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.entry);
            QPointer<QMenu> functions = OpenFunctions(keyboard);
            ASSERT_TRUE(functions);
            QAction* entry = Entry(functions, QString::fromUtf8(step.entry));
            ASSERT_TRUE(entry);
            ASSERT_NO_FATAL_FAILURE(Choose(functions, entry, keyboard));
            // The menu that ran the command is still there while its handling ends.
            EXPECT_FALSE(functions.isNull());
            Settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(ActivePageId(), step.page);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_TRUE(functions.isNull()) << "the rebuilt menu replaced it";
            EXPECT_EQ(MenuTitles().count(QStringLiteral("&Funktionen")), 1);
        }
    }
}
