#include "ControlsLanguage.h"
#include "DialogTemplate.h"
#include "ProgressDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace
{
// Posts a click to a widget, as the window system would queue it.
void PostClick(QWidget* widget)
{
    const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(pos);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, pos, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

QProgressBar* Bar(svProgressDialog& d) { return Controls::GetDlgItem<QProgressBar>(&d, 1002); }
} // namespace

TEST(ProgressDialog, ShowsProgressTextsAndCancelInTheLanguage)
{
    Controls::SetLanguage("de");
    svProgressDialog dialog;
    ASSERT_EQ(dialog.Create("Suche", "Adressen werden abgefragt", 15, 1), 1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.windowTitle(), "Suche");
    EXPECT_EQ(Controls::GetDlgItemText(&dialog, 1000), "Adressen werden abgefragt");
    EXPECT_EQ(Controls::GetDlgItemText(&dialog, 1003), "&Abbrechen");
    ASSERT_NE(Bar(dialog), nullptr);
    EXPECT_EQ(Bar(dialog)->maximum(), 15);
    EXPECT_EQ(Bar(dialog)->value(), 0);

    dialog.SetPos(7);
    EXPECT_EQ(Bar(dialog)->value(), 7);
    for (int line : {1, 2, -1})
    {
        dialog.SetText(QString::number(line), line);
        EXPECT_EQ(Controls::GetDlgItemText(&dialog, 1001), QString::number(line));
    }
    dialog.SetText("Erste", 0);
    EXPECT_EQ(Controls::GetDlgItemText(&dialog, 1000), "Erste");
    dialog.SetCancelText("Stopp");
    EXPECT_EQ(Controls::GetDlgItemText(&dialog, 1003), "Stopp");
    EXPECT_FALSE(dialog.IsCancelled());

    // Escape cancels and leaves the dialog open.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_TRUE(dialog.isVisible());
    dialog.Close();
    EXPECT_FALSE(dialog.isVisible());
    // Updates of a closed dialog do nothing.
    dialog.SetPos(9);
    EXPECT_EQ(Bar(dialog)->value(), 7);

    Controls::SetLanguage("en");
    ASSERT_EQ(dialog.Create("Search", "", 3, 1), 1);
    EXPECT_FALSE(dialog.IsCancelled());
    EXPECT_EQ(Controls::GetDlgItemText(&dialog, 1003), "&Cancel");
    EXPECT_EQ(dialog.findChildren<QProgressBar*>().size(), 1);
    Controls::SetLanguage(QString());
}

TEST(ProgressDialog, PumpingDispatchesTheCancelClickOnlyWhenTheButtonIsShown)
{
    QLineEdit other;
    other.show();
    svProgressDialog dialog;
    ASSERT_EQ(dialog.Create("Work", "Step", 10, 0), 1);
    auto* cancel = Controls::GetDlgItem<QPushButton>(&dialog, 1003);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isVisible());

    // Hidden cancel button: queued clicks are discarded while the caller works.
    cancel->show();
    PostClick(cancel);
    dialog.SetPos(1);
    EXPECT_FALSE(dialog.IsCancelled());

    dialog.ShowCancelButton(1);
    EXPECT_TRUE(cancel->isVisible());
    PostClick(cancel);
    // Input for another window of the thread is discarded.
    QCoreApplication::postEvent(&other, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    dialog.SetPos(2);
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(other.text().isEmpty());
    dialog.Close();
}

TEST(ProgressDialog, UpdatesBeforeCreateDoNotReachTheDialog)
{
    // A caller that reports progress before the dialog exists: the dialog starts with its own
    // texts and at 0 when it is created.
    svProgressDialog dialog;
    dialog.SetPos(3);
    dialog.SetText("stale", 0);
    dialog.ShowCancelButton(1);
    ASSERT_EQ(dialog.Create("Work", "Start", 10, 0), 1);
    EXPECT_EQ(Bar(dialog)->value(), 0);
    EXPECT_EQ(Controls::GetDlgItemText(&dialog, 1000), "Start");
    EXPECT_FALSE(Controls::GetDlgItem<QPushButton>(&dialog, 1003)->isVisible());
    EXPECT_FALSE(dialog.IsCancelled());
    dialog.Close();
}
