#include "ControlsLanguage.h"
#include "DialogTemplate.h"
#include "ProgressDialog.h"

#include <QApplication>
#include <QDir>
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

// The window's close command and Escape are the cancel where the cancel button is offered; for a
// user who may not cancel the title bar offers no close command, and neither cancels the work.
TEST(ProgressDialog, OnlyWhereTheCancelIsOfferedDoTheCloseCommandAndEscapeCancel)
{
    for (const int showCancel : {0, 1})
    {
        SCOPED_TRACE(showCancel);
        svProgressDialog dialog;
        ASSERT_EQ(dialog.Create("Lesen", "Daten werden gelesen", 5, showCancel), 1);
        EXPECT_EQ(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint), showCancel != 0);
        dialog.close();
        dialog.SetPos(1);
        EXPECT_EQ(dialog.IsCancelled() != 0, showCancel != 0) << "the title bar's close";
        EXPECT_TRUE(dialog.isVisible()) << "the caller closes the window";
        ASSERT_EQ(dialog.Create("Lesen", "Daten werden gelesen", 5, showCancel), 1);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.IsCancelled() != 0, showCancel != 0) << "Escape";
        dialog.Close();
    }
}

// The bar stands right below the first line, whether it is one line or several; the window is as
// high as its controls need.
TEST(ProgressDialog, TheBarFollowsTheFirstLineWithoutAnEmptyBand)
{
    svProgressDialog dialog;
    const QString several = QStringLiteral("Erste Zeile\nZweite Zeile\nDritte Zeile");
    ASSERT_EQ(dialog.Create("Lesen", "Daten werden gelesen", 5, 1), 1);
    const auto check = [&dialog](const char* what) {
        SCOPED_TRACE(what);
        auto* first = Controls::GetDlgItem<QLabel>(&dialog, 1000);
        ASSERT_TRUE(first && Bar(dialog));
        const int textBottom = first->y() + first->heightForWidth(first->width());
        EXPECT_GE(first->height(), first->heightForWidth(first->width())) << "the whole text shows";
        EXPECT_GE(Bar(dialog)->y(), textBottom);
        EXPECT_LE(Bar(dialog)->y() - textBottom, QFontMetrics(first->font()).height()) << "an empty band";
        auto* cancel = Controls::GetDlgItem<QPushButton>(&dialog, 1003);
        EXPECT_LE(cancel->geometry().bottom(), dialog.height());
        EXPECT_LE(dialog.height() - cancel->geometry().bottom(), 2 * QFontMetrics(first->font()).height());
    };
    check("one line");
    dialog.SetText(several, 0);
    check("three lines set while it shows");
    ASSERT_EQ(dialog.Create("Lesen", several, 5, 1), 1);
    check("three lines from the start");
    QDir().mkpath(QStringLiteral(MIRENTOL_SCREENSHOT_DIR));
    dialog.SetText(QStringLiteral("Daten werden gelesen"), 0);
    dialog.SetPos(2);
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/ProgressDialog.png")));
    dialog.Close();
}
