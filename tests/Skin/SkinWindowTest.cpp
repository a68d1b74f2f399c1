// Real windows in the "XpBlue" skin: the frame around their content, the shape, the hit codes,
// moving and sizing by the frame with the mouse, the caption buttons and the redraws.
#include "SkinManager.h"

#include "DialogLayoutCheck.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// These tests drive real widgets framed by the skin manager and compare geometry, masks, hit codes
// and painted pixels with numbers worked out from the frame's borders. The fixture loads the skin
// and builds a plain window with one label, and a test attaches that window, or a dialog or main
// window of its own, through the manager. Mouse input is made by hand and sent straight to the
// window, so no real cursor is involved and the effect can be read as soon as the call returns.
// The manager is a singleton shared through the fixture, so it is created before the window and
// destroyed after it.
class SkinWindowTest : public ::testing::Test
{
protected:
    // A failed ASSERT here ends SetUp and googletest then skips the test body, so the tests may
    // use skin and window without checking them. The window stays unattached and hidden at 360 x
    // 200, the client size the later numbers start from.
    void SetUp() override
    {
        manager = CSkinManager::GetInstance();
        ASSERT_TRUE(manager->LoadSkinResource("XpBlue", 51, 50, module));
        skin = manager->FindSkin("XpBlue");
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Auftrag 4711"));
        auto* layout = new QVBoxLayout(window.get());
        content = new QLabel(QStringLiteral("Messstelle 3"), window.get());
        content->setAutoFillBackground(true);
        layout->addWidget(content);
        window->resize(360, 200);
    }
    // The window goes first, while the manager that may still hold an entry for it exists.
    // Destroying the instance afterwards makes the next test start with a new manager and no
    // attached windows.
    void TearDown() override
    {
        window.reset();
        CSkinManager::DestroyInstance();
    }

    // Attaches the window with pin and roll-up buttons and shows it at a known place.
    void AttachAndShow()
    {
        // An ASSERT in a helper leaves just the helper. After a failure here the calling test goes
        // on with a window that is neither attached nor shown.
        ASSERT_TRUE(manager->AddWindow(window.get(), "XpBlue", true, true));
        window->move(100, 80);
        window->show();
        // Delivers the pending show and resize events, so that layout, mask and geometry have
        // settled before a test reads them.
        QApplication::processEvents();
    }

    // A mouse event at a point of the window whose screen position is given apart, as the cursor
    // keeps its screen place while the window moves under it.
    void Mouse(QEvent::Type type, QPoint local, QPoint global, Qt::MouseButtons buttons)
    {
        // Qt's convention for mouse events: a move names no button of its own and tells the held
        // ones in buttons, while a press or release names the button that changed. A release
        // therefore comes with the left button here but with Qt::NoButton in buttons.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // The window is top-level, so the position in the widget and the position in the window
        // are the same point and local is passed for both.
        QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
        // sendEvent runs the handlers before it returns and goes to the window itself, even where
        // the label covers the point. That is why a press on the content can be tried as well.
        QApplication::sendEvent(window.get(), &event);
    }
    // Press and release at one point, as a click.
    void Click(QPoint local)
    {
        // The screen place is taken once, before the press, so press and release share one point
        // even if the press were to change the window.
        const QPoint global = window->mapToGlobal(local);
        Mouse(QEvent::MouseButtonPress, local, global, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, local, global, Qt::NoButton);
        QApplication::processEvents();
    }
    QPoint ButtonCentre(int index)
    {
        // Worked out anew on each call from the present width, style and entry, because the
        // buttons shift when the window is sized. A centre kept from before a resize would miss
        // its button.
        return CSkinManager::GetButtonRect(*skin, *manager->FindWindow(window.get()), manager->WindowStyle(window.get()),
                                           window->width(), index)
            .center();
    }

    Platform::CModuleResources module{QStringLiteral("SkinTestModule")};
    CSkinManager* manager = nullptr;
    const SkinDefinition* skin = nullptr;
    // The window owns content as its child, so content dangles once window is reset.
    std::unique_ptr<QWidget> window;
    QLabel* content = nullptr;
};

TEST_F(SkinWindowTest, AttachingPutsTheContentInsideTheFrameAndDetachingPutsItBack)
{
    EXPECT_FALSE(manager->AddWindow(content, "XpBlue", true, true)) << "a widget inside a window has no frame";
    AttachAndShow();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The client area keeps its size inside the borders: 4 left and right, 29 above, 4 below.
    EXPECT_EQ(window->size(), QSize(368, 233));
    EXPECT_EQ(window->contentsRect(), QRect(4, 29, 360, 200));
    EXPECT_TRUE(window->contentsRect().contains(content->geometry())) << content->geometry().y();
    // WindowRegion takes the client size, not the outer one: 360 x 200 here for a window of 368 x
    // 233.
    EXPECT_EQ(window->mask(), manager->WindowRegion(*skin, *manager->FindWindow(window.get()), 360, 200));
    // The top left pixel is cut off by the shape of the corner, while the straight left edge at
    // height 100 belongs to the window.
    EXPECT_FALSE(window->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window->mask().contains(QPoint(0, 100)));
    // No smaller than the caption's buttons and the content allow.
    EXPECT_GE(window->minimumWidth(), 27 + 119);

    // The shape follows the size.
    window->resize(500, 300);
    QApplication::processEvents();
    // 500 - 4 - 4 = 492 and 300 - 29 - 4 = 267 is the client size left by the resize above.
    EXPECT_EQ(window->mask(), manager->WindowRegion(*skin, *manager->FindWindow(window.get()), 492, 267));

    EXPECT_TRUE(manager->RemoveWindow(window.get()));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Detaching takes the borders off again: the window shrinks from 500 x 300 to its client size,
    // so the content keeps its extent. The margins that held the frame go back to zero with it.
    EXPECT_EQ(window->size(), QSize(492, 267));
    EXPECT_EQ(window->contentsMargins(), QMargins());
    EXPECT_TRUE(window->mask().isEmpty());
    // Qt sends moves without a held button just to widgets with mouse tracking, which the hover of
    // the caption buttons needs. A detached window has no more use for it.
    EXPECT_FALSE(window->hasMouseTracking());
    // A window the manager does not know gives SKIN_HTNOWHERE, even for a point that lies inside
    // it.
    EXPECT_EQ(manager->WindowHitTest(window.get(), QPoint(100, 10)), SKIN_HTNOWHERE);

    // Destroying the manager detaches the windows it still has.
    ASSERT_TRUE(manager->AddWindow(window.get(), "XpBlue", false, false));
    CSkinManager::DestroyInstance();
    // The old pointer is dead after the call above, so the member is fetched again. The window
    // went from 492 x 267 to 500 x 300 when it was attached and must be back at the client size
    // now.
    manager = CSkinManager::GetInstance();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->size(), QSize(492, 267));
}

TEST_F(SkinWindowTest, HitCodesOfAShownWindow)
{
    AttachAndShow();
    const int W = window->width(), H = window->height();
    // The buttons are anchored at the right edge, so their points count back from W, which is 368
    // here: close at 351, roll-up at 260. The corner zones reach further along the edges than the
    // border is thick: 20 pixels down the right side is still the top right corner, and 20 pixels
    // along the bottom still the bottom left one, while 150 along the top is a plain edge.
    const struct { const char* what; QPoint at; int code; } cases[] = {
        {"content", {100, 100}, SKIN_HTCLIENT},
        {"caption", {150, 15}, SKIN_HTCAPTION},
        {"icon", {12, 12}, SKIN_HTSYSMENU},
        {"close", {W - 17, 15}, SKIN_HTCLOSE},
        {"maximise", {W - 40, 15}, SKIN_HTMAXBUTTON},
        {"minimise", {W - 62, 15}, SKIN_HTMINBUTTON},
        {"pin", {W - 85, 15}, SKIN_HTPIN1},
        {"roll-up", {W - 108, 15}, SKIN_HTROLLUP},
        {"top edge", {150, 1}, SKIN_HTTOP},
        {"left edge", {1, 100}, SKIN_HTLEFT},
        {"right edge", {W - 1, 100}, SKIN_HTRIGHT},
        {"bottom edge", {150, H - 2}, SKIN_HTBOTTOM},
        {"top left", {1, 1}, SKIN_HTTOPLEFT},
        {"top right, side", {W - 2, 20}, SKIN_HTTOPRIGHT},
        {"bottom left, bottom", {20, H - 1}, SKIN_HTBOTTOMLEFT},
        {"bottom right", {W - 1, H - 1}, SKIN_HTBOTTOMRIGHT},
        {"outside", {W + 3, 10}, SKIN_HTNOWHERE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager->WindowHitTest(window.get(), c.at), c.code) << c.what;

    // A dialog that cannot be sized has a border, no sizing edges, and neither minimise nor
    // maximise box; without a system menu it has no icon and no close button either.
    QDialog fixed;
    fixed.setFixedSize(300, 150);
    ASSERT_TRUE(manager->AddWindow(&fixed, "XpBlue", false, false));
    // Even a fixed size grows by the borders: 300 + 8 and 150 + 33.
    EXPECT_EQ(fixed.size(), QSize(308, 183));
    // The points repeat those of the sizable window to show the difference: the top edge now
    // counts as caption, the other borders as SKIN_HTBORDER, and the place of the maximise box is
    // plain caption. 307, 182 is the last pixel of the 308 x 183 dialog.
    const struct { const char* what; QPoint at; int code; } fixedCases[] = {
        {"left edge", {1, 100}, SKIN_HTBORDER},
        {"bottom right", {307, 182}, SKIN_HTBORDER},
        {"top edge", {150, 1}, SKIN_HTCAPTION},
        {"close", {308 - 17, 15}, SKIN_HTCLOSE},
        {"no maximise box", {308 - 40, 15}, SKIN_HTCAPTION},
    };
    for (const auto& c : fixedCases)
        EXPECT_EQ(manager->WindowHitTest(&fixed, c.at), c.code) << c.what;
    // With CustomizeWindowHint Qt adds no default decorations, so the title is the one hint left
    // and system menu and close button are missing.
    QDialog bare(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    bare.resize(300, 150);
    ASSERT_TRUE(manager->AddWindow(&bare, "XpBlue", false, false));
    EXPECT_EQ(manager->WindowHitTest(&bare, QPoint(12, 12)), SKIN_HTCAPTION);
    EXPECT_EQ(manager->WindowHitTest(&bare, QPoint(308 - 17, 15)), SKIN_HTCAPTION);
}

TEST_F(SkinWindowTest, DraggingTheCaptionMovesAndTheEdgesSize)
{
    AttachAndShow();
    const QRect start = window->geometry();
    const int W = start.width(), H = start.height();
    // Read once before the dragging, since the expected rectangles of the cases past the minimum
    // are built from them.
    const int minW = window->minimumWidth(), minH = window->minimumHeight();
    // Each expected rectangle moves just the dragged edges. A left edge pulled 1000 to the right
    // stops after W - minW, where the width is minW and the right edge has not moved. The top edge
    // ignores the 5 pixels sideways.
    const struct { const char* what; QPoint at; QPoint delta; QRect expected; } cases[] = {
        {"caption", {150, 15}, {40, 25}, start.translated(40, 25)},
        {"caption, away and back", {150, 15}, {0, 0}, start},
        {"bottom right", {W - 1, H - 1}, {30, 20}, start.adjusted(0, 0, 30, 20)},
        {"left edge", {1, 100}, {-20, 0}, start.adjusted(-20, 0, 0, 0)},
        {"left edge past the minimum", {1, 100}, {1000, 0}, start.adjusted(W - minW, 0, 0, 0)},
        {"top edge", {150, 1}, {5, -10}, start.adjusted(0, -10, 0, 0)},
        {"bottom edge past the minimum", {150, H - 1}, {0, -1000}, start.adjusted(0, 0, 0, minH - H)},
        {"top left", {1, 1}, {-7, -9}, start.adjusted(-7, -9, 0, 0)},
        {"content", {100, 100}, {50, 50}, start},
    };
    for (const auto& c : cases)
    {
        // Undoes the case before, so the deltas do not add up.
        window->setGeometry(start);
        // The screen place is fixed before the window moves, and the local points below are still
        // reckoned from the start place. The expected result therefore holds only if the drag goes
        // by the screen position: for the caption case, local offsets would add 20 and then 40 and
        // end 60 to the right instead of 40.
        const QPoint global = window->mapToGlobal(c.at);
        Mouse(QEvent::MouseButtonPress, c.at, global, Qt::LeftButton);
        // The cursor goes half way and on: the window follows it as it moves.
        Mouse(QEvent::MouseMove, c.at + c.delta / 2, global + c.delta / 2, Qt::LeftButton);
        Mouse(QEvent::MouseMove, c.at + c.delta, global + c.delta, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, c.at + c.delta, global + c.delta, Qt::NoButton);
        EXPECT_EQ(window->geometry(), c.expected) << c.what;
        // Moving after the release changes nothing.
        Mouse(QEvent::MouseMove, c.at, global + QPoint(70, 70), Qt::NoButton);
        EXPECT_EQ(window->geometry(), c.expected) << c.what;
    }
    // The frame's shape follows a size changed by an edge.
    window->setGeometry(start);
    Mouse(QEvent::MouseButtonPress, QPoint(W - 1, H - 1), window->mapToGlobal(QPoint(W - 1, H - 1)), Qt::LeftButton);
    // The drag goes from W - 1 to W + 39, which is 40 pixels wider at the same height. The top
    // left corner stays, so mapping the points anew between the events gives the same screen
    // place.
    Mouse(QEvent::MouseMove, QPoint(W + 39, H - 1), window->mapToGlobal(QPoint(W + 39, H - 1)), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPoint(W + 39, H - 1), window->mapToGlobal(QPoint(W + 39, H - 1)), Qt::NoButton);
    EXPECT_EQ(window->mask().boundingRect(), QRect(0, 0, W + 40, H));

    // A maximised window is not dragged by its caption, and its edges do not size it.
    window->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(window->isMaximized());
    const QRect maximised = window->geometry();
    // One point on the caption and one on the left edge, which would move and size a normal
    // window.
    for (const QPoint at : {QPoint(150, 15), QPoint(1, 100)})
    {
        Mouse(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::LeftButton);
        Mouse(QEvent::MouseMove, at + QPoint(30, 30), window->mapToGlobal(at) + QPoint(30, 30), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at + QPoint(30, 30), window->mapToGlobal(at) + QPoint(30, 30), Qt::NoButton);
        EXPECT_EQ(window->geometry(), maximised) << at.x();
    }
}

TEST_F(SkinWindowTest, CaptionButtonsRollUpPinMaximiseAndClose)
{
    AttachAndShow();
    const QSize size = window->size();
    // The entry is fetched once and read through the pinning, maximising and minimising below, so
    // it has to stay at its address while the window is attached.
    SkinnedWindow* entry = manager->FindWindow(window.get());

    // Hover, then press and release outside: nothing happens, the button is normal again.
    Mouse(QEvent::MouseMove, ButtonCentre(SKIN_ROLLUP), window->mapToGlobal(ButtonCentre(SKIN_ROLLUP)), Qt::NoButton);
    // The states are 0 for normal, 1 for hovered and 2 for pressed.
    EXPECT_EQ(entry->buttonStates[SKIN_ROLLUP], 1);
    Mouse(QEvent::MouseMove, QPoint(100, 100), window->mapToGlobal(QPoint(100, 100)), Qt::NoButton);
    EXPECT_EQ(entry->buttonStates[SKIN_ROLLUP], 0);
    // The press alone does not act. The button works on release, and just when the release falls
    // on it: letting go over the caption resets it to 0 and leaves the window as it was.
    Mouse(QEvent::MouseButtonPress, ButtonCentre(SKIN_ROLLUP), window->mapToGlobal(ButtonCentre(SKIN_ROLLUP)),
          Qt::LeftButton);
    EXPECT_EQ(entry->buttonStates[SKIN_ROLLUP], 2);
    Mouse(QEvent::MouseButtonRelease, QPoint(150, 15), window->mapToGlobal(QPoint(150, 15)), Qt::NoButton);
    EXPECT_EQ(entry->buttonStates[SKIN_ROLLUP], 0);
    EXPECT_FALSE(entry->rolledUp);
    EXPECT_EQ(window->size(), size);

    // Rolled up: 33 pixels high, the content hidden, only horizontal sizing.
    Click(ButtonCentre(SKIN_ROLLUP));
    EXPECT_TRUE(entry->rolledUp);
    // 33 is the bare frame, 29 above and 4 below, around a client area of no height.
    EXPECT_EQ(window->size(), QSize(size.width(), 33));
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(window->mask().boundingRect(), QRect(0, 0, size.width(), 33));
    // The width is taken, from 368 to 418, but the height stays held at 33.
    window->resize(size.width() + 50, 300);
    EXPECT_EQ(window->size(), QSize(size.width() + 50, 33));
    // The last row would be a sizing edge in a full window. Rolled up it acts as caption, while
    // the left side still sizes.
    EXPECT_EQ(manager->WindowHitTest(window.get(), QPoint(150, 32)), SKIN_HTCAPTION);
    EXPECT_EQ(manager->WindowHitTest(window.get(), QPoint(1, 20)), SKIN_HTLEFT);
    // A second click brings the remembered height back.
    Click(ButtonCentre(SKIN_ROLLUP));
    EXPECT_FALSE(entry->rolledUp);
    // The height comes back from before the roll-up, the width from the resize made since. The
    // click had to find the button 50 pixels further right than the first one.
    EXPECT_EQ(window->size(), QSize(size.width() + 50, size.height()));
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(window->mask().boundingRect().height(), size.height());

    // The pin keeps the window above the others; its second state takes the place and unpins.
    Click(ButtonCentre(SKIN_PIN1));
    EXPECT_TRUE(entry->pinned);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing the flags of a shown widget hides it in Qt, so the manager has to show the window
    // again after setting the hint.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(manager->WindowHitTest(window.get(), ButtonCentre(SKIN_PIN2)), SKIN_HTPIN2);
    Click(ButtonCentre(SKIN_PIN2));
    EXPECT_FALSE(entry->pinned);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Maximising a rolled-up window unrolls it first; the restore button takes the maximise place.
    Click(ButtonCentre(SKIN_ROLLUP));
    ASSERT_TRUE(entry->rolledUp);
    // A rolled-up window is held at 33 pixels, so it has to unroll before it can fill the screen
    // and show its content.
    Click(ButtonCentre(SKIN_MAX));
    EXPECT_FALSE(entry->rolledUp);
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(manager->WindowHitTest(window.get(), ButtonCentre(SKIN_RESTORE)), SKIN_HTRESTORE);
    Click(ButtonCentre(SKIN_RESTORE));
    EXPECT_FALSE(window->isMaximized());
    Click(ButtonCentre(SKIN_MIN));
    EXPECT_TRUE(window->isMinimized());
    // Brings the window back from minimised, so that the close button is clicked on a normally
    // shown window.
    window->showNormal();
    QApplication::processEvents();

    // Close goes through the window's close, which may refuse or delete it.
    Click(ButtonCentre(SKIN_CLOSE));
    // The window is not set to delete itself on close, so it is merely hidden and can still be
    // asked.
    EXPECT_FALSE(window->isVisible());
}

// The frame as composed off screen, seen in a picture of the window: the four strips around the
// content, pixel for pixel.
static int SkinWindowStripDifferences(const QImage& shown, const QImage& frame, const QMargins& m)
{
    // Both pictures must be of the same size and pixel format. Adding the bool counts one for a
    // pixel that is in a strip and differs, so 0 means an exact match and the content may differ
    // freely.
    int differing = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
        {
            const bool strip = x < m.left() || x >= frame.width() - m.right() || y < m.top() ||
                               y >= frame.height() - m.bottom();
            differing += strip && shown.pixel(x, y) != frame.pixel(x, y);
        }
    return differing;
}

TEST_F(SkinWindowTest, TheFramePaintedAroundADialogAtTwoSizesAndOnActivation)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Messstoff wählen"));
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("Messstoff:"), new QLineEdit(QStringLiteral("Wasser"), &dialog));
    form->addRow(QStringLiteral("Dichte [kg/l]:"), new QLineEdit(QStringLiteral("0.998"), &dialog));
    form->addRow(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog));
    ASSERT_TRUE(manager->AddWindow(&dialog, "XpBlue", true, true));
    dialog.show();
    QApplication::processEvents();
    const QMargins frame(4, 29, 4, 4);
    // Direct children alone, because their geometry is in the dialog's coordinates. That of deeper
    // ones is relative to their own parent.
    for (const QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(dialog.contentsRect().contains(child->geometry())) << child->metaObject()->className();

    SkinnedWindow* entry = manager->FindWindow(&dialog);
    const QString title = QStringLiteral("Messstoff wählen");
    // The list is built before the loop starts, so the first size is the one the dialog had when
    // shown, unaffected by the resize.
    for (const QSize size : {dialog.size(), QSize(420, 230)})
    {
        dialog.resize(size);
        QApplication::processEvents();
        // grab renders the widget itself, not the screen, so other windows cannot get into the
        // picture. The conversion to RGB32 makes the pixel values comparable.
        const QImage shown = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage composed = CSkinManager::ComposeFrame(*skin, *entry, manager->WindowStyle(&dialog), size, title,
                                                           dialog.windowIcon());
        EXPECT_EQ(SkinWindowStripDifferences(shown, composed, frame), 0) << size.width() << "x" << size.height();
    }
    EXPECT_TRUE(TestSupport::SaveScreenshot(&dialog, QStringLiteral("SkinnedDialog")));

    // Inactive: the corner shows its inactive image; a new title is drawn at once.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&dialog, &deactivate);
    EXPECT_FALSE(entry->active);
    const QImage inactive = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage corner = skin->pixels.copy(skin->ImageRect(skin->borders[SKIN_TOPLEFT].inactive));
    EXPECT_EQ(inactive.copy(0, 0, corner.width(), corner.height()), corner.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(TestSupport::SaveScreenshot(&dialog, QStringLiteral("SkinnedDialogInactive")));
    dialog.setWindowTitle(QStringLiteral("Dichte"));
    const QImage retitled = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The entry is still inactive, so ComposeFrame builds the inactive frame, now with the new
    // title. A frame with the old title or the active images would differ in the strips.
    EXPECT_EQ(SkinWindowStripDifferences(retitled,
                                         CSkinManager::ComposeFrame(*skin, *entry, manager->WindowStyle(&dialog),
                                                                    dialog.size(), QStringLiteral("Dichte"),
                                                                    dialog.windowIcon()),
                                         frame),
              0);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&dialog, &activate);
    EXPECT_TRUE(entry->active);
}

TEST_F(SkinWindowTest, AMainWindowKeepsItsMenuBarBelowTheCaptionAndRollsItUp)
{
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Mirentol - Auftrag 4711"));
    main.menuBar()->addMenu(QStringLiteral("&Datei"));
    main.menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    main.menuBar()->addMenu(QStringLiteral("&Hilfe"));
    main.setCentralWidget(new QTextEdit(QStringLiteral("Kalibrierung"), &main));
    main.statusBar()->showMessage(QStringLiteral("Bereit"));
    main.resize(520, 300);
    ASSERT_TRUE(manager->AddWindow(&main, "XpBlue", true, true));
    main.show();
    QApplication::processEvents();
    // 520 + 8 and 300 + 33.
    EXPECT_EQ(main.size(), QSize(528, 333));
    // Menu bar, content and status bar lie inside the frame, the menu bar right under the caption.
    EXPECT_EQ(main.menuBar()->geometry().topLeft(), QPoint(4, 29));
    // The casts give the list one element type. QMenuBar and QStatusBar pointers would not deduce
    // to a common one.
    for (QWidget* part : {static_cast<QWidget*>(main.menuBar()), main.centralWidget(),
                          static_cast<QWidget*>(main.statusBar())})
        EXPECT_TRUE(main.contentsRect().contains(part->geometry())) << part->metaObject()->className();
    EXPECT_TRUE(TestSupport::SaveScreenshot(&main, QStringLiteral("SkinnedMainWindow")));

    // Taken once for both clicks: rolling up changes the height but not the width, so the button
    // keeps its place.
    const QPoint rollup = CSkinManager::GetButtonRect(*skin, *manager->FindWindow(&main), manager->WindowStyle(&main),
                                                      main.width(), SKIN_ROLLUP)
                              .center();
    // The fixture's mouse helpers send to its own window, so this one needs its own click. It does
    // not process events afterwards, so the height below must already be right when the release
    // returns.
    const auto click = [&](QPoint at) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        {
            QMouseEvent event(type, QPointF(at), QPointF(at), QPointF(main.mapToGlobal(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&main, &event);
        }
    };
    click(rollup);
    EXPECT_EQ(main.height(), 33);
    EXPECT_FALSE(main.menuBar()->isVisible());
    EXPECT_FALSE(main.centralWidget()->isVisible());
    EXPECT_TRUE(TestSupport::SaveScreenshot(&main, QStringLiteral("SkinnedMainWindowRolledUp")));
    click(rollup);
    EXPECT_EQ(main.size(), QSize(528, 333));
    EXPECT_TRUE(main.menuBar()->isVisible());
    EXPECT_TRUE(main.statusBar()->isVisible());
}
