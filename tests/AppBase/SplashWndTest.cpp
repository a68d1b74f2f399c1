// The splash window: download progress from the auto update's messages, the lines it draws, its
// shape cut from the bitmap, and the keys it swallows. Bitmap 1 of the test module is the
// calibration program's start-up picture.
#include "SplashWnd.h"
#include "BitmapRegion.h"
#include "ProgramFolder.h"
#include "WinAppEx.h"

#include "ProgramInfo.h"
#include "RegisteredMessages.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{
constexpr COLORREF kVersionColour = RGB(64, 64, 255);
constexpr COLORREF kStatusColour = RGB(32, 32, 128);

// The message is only queued: the receiver sees it when HandlePosted runs. Sizes travel in lParam,
// file names in the payload. A failed ASSERT_TRUE leaves just this helper, so the calling test
// goes on.
void Post(QObject* receiver, const char* name, LPARAM lParam = 0, const QByteArray& payload = {})
{
    ASSERT_TRUE(Platform::PostMessage(receiver, Platform::RegisterWindowMessage(QLatin1String(name)), 0,
                                      lParam, payload));
}

void HandlePosted()
{
    // Delivers what is already queued and returns, without waiting for more as an event loop
    // would.
    QCoreApplication::sendPostedEvents();
}

// The calibration program's settings of its splash window.
void SetUpAsCalibrationProgram(CWinAppEx& app)
{
    ASSERT_TRUE(app.SetUpStartSplash(1, QPoint(160, 56), QPoint(80, 95), QStringLiteral("Starte Anwendung...")));
}

// Pixels of a colour inside a rectangle of a picture.
int CountColour(const QImage& image, const QRect& rect, COLORREF colour)
{
    // COLORREF keeps red in its lowest byte and QRgb in its third, so the colour is rebuilt part
    // by part. The comparison is exact: pixels blended at the edge of a letter do not count.
    const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    int count = 0;
    // QImage::pixel must not be asked outside the image. A rectangle that misses the picture
    // becomes empty and the count is 0.
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == wanted;
    return count;
}

// The splash windows of the program "Prog" of version 1.2.3.4.
using SplashWnd = ProgramFolder;
} // namespace

TEST_F(SplashWnd, DownloadProgressCountsAlsoBeforeTheWindowExists)
{
    CWinAppEx app(kAppBaseTestModule);
    SetUpAsCalibrationProgram(app);
    CSplashWnd* splash = app.GetSplashWindow();
    // The messages are addressed to the CSplashWnd object and not to its window, which comes into
    // being with ShowSplash. Progress that arrives earlier must still be counted.
    ASSERT_EQ(splash->GetWindow(), nullptr);

    // The first message names the file, the second gives the total, and each further one adds a
    // kilobyte: three of them make "3 / 120 KB".
    Post(splash, "AUTOUPDATE_DOWNLOAD_FILE", 0, QByteArray("Mirentol_en.rcc"));
    Post(splash, "AUTOUPDATE_SET_FILESIZE", 120);
    for (int i = 0; i < 3; ++i)
        Post(splash, "AUTOUPDATE_DOWNLOADED_1KB");
    HandlePosted();
    EXPECT_EQ(splash->GetStatusLine(0), QStringLiteral("Aktualisiere Datei"));
    EXPECT_EQ(splash->GetStatusLine(1), QStringLiteral("Mirentol_en.rcc 3 / 120 KB"));

    // The next file starts counting anew, now with the window shown.
    app.ShowSplash();
    ASSERT_NE(splash->GetWindow(), nullptr);
    Post(splash, "AUTOUPDATE_DOWNLOAD_FILE", 0, QByteArray("Hart.cfg"));
    Post(splash, "AUTOUPDATE_SET_FILESIZE", 2);
    Post(splash, "AUTOUPDATE_DOWNLOADED_1KB");
    HandlePosted();
    // If the new name did not reset the count, it would go on from the 3 of the first file and the
    // line would read "4 / 2 KB".
    EXPECT_EQ(splash->GetStatusLine(1), QStringLiteral("Hart.cfg 1 / 2 KB"));
    // The size message alone changes no line.
    Post(splash, "AUTOUPDATE_SET_FILESIZE", 99);
    HandlePosted();
    EXPECT_EQ(splash->GetStatusLine(1), QStringLiteral("Hart.cfg 1 / 2 KB"));
}

TEST_F(SplashWnd, TextsAreCutToTheirFields)
{
    CWinAppEx app(kAppBaseTestModule);
    CSplashWnd* splash = app.GetSplashWindow();
    const QString longText(300, QLatin1Char('x'));
    app.SetSplashText(longText, 0);
    app.SetSplashText(QStringLiteral("second"), 1);
    EXPECT_EQ(splash->GetStatusLine(0), longText.left(255));
    EXPECT_EQ(splash->GetStatusLine(1), QStringLiteral("second"));
    app.SetSplashText(QStringLiteral("ignored"), 2);
    EXPECT_EQ(splash->GetStatusLine(1), QStringLiteral("second"));

    // A long file name: the progress line keeps its start and is cut at the field's end.
    Post(splash, "AUTOUPDATE_DOWNLOAD_FILE", 0, QByteArray(300, 'f'));
    Post(splash, "AUTOUPDATE_SET_FILESIZE", 7);
    Post(splash, "AUTOUPDATE_DOWNLOADED_1KB");
    HandlePosted();
    // The name's 300 letters alone overrun the 255 characters of the field, so nothing of the
    // counter " 1 / 7 KB" behind them is left.
    EXPECT_EQ(splash->GetStatusLine(1), QString(255, QLatin1Char('f')));
}

TEST_F(SplashWnd, LinesShowOnlyWithBothCoordinatesSet)
{
    const struct
    {
        // A coordinate of 0 counts as not set, and one is enough to hide a line: (160, 0) hides
        // the version, (0, 95) hides both status lines.
        QPoint version;
        QPoint status;
        bool versionShown;
        bool statusShown;
    } cases[] = {
        {{160, 56}, {80, 95}, true, true},
        {{0, 56}, {80, 95}, false, true},
        {{160, 0}, {0, 95}, false, false},
        {{160, 56}, {80, 0}, true, false},
    };
    for (const auto& c : cases)
    {
        CWinAppEx app(kAppBaseTestModule);
        // The programs' set-up: the lines in their colours.
        ASSERT_TRUE(app.SetUpStartSplash(1, c.version, c.status, QStringLiteral("Starte Anwendung...")));
        app.SetSplashText(QStringLiteral("Zweite Zeile"), 1);
        app.ShowSplash();
        CSplashWnd* splash = app.GetSplashWindow();
        EXPECT_EQ(splash->GetVersionText(), QStringLiteral("1.2.3.4"));

        const QImage picture = splash->GetWindow()->grab().toImage();
        // The status lines lie above and below their position, the version line above its own.
        const QRect statusArea(80, 95 - CSplashWnd::kFontHeight, 300, 2 * CSplashWnd::kFontHeight);
        const QRect versionArea(160, 56 - CSplashWnd::kFontHeight, 200, CSplashWnd::kFontHeight);
        // Thresholds stand in for exact counts because the number of pixels in the pure text
        // colour depends on the font. They also tolerate a few such pixels in the picture itself
        // when the line is hidden.
        EXPECT_EQ(CountColour(picture, statusArea, kStatusColour) > 20, c.statusShown) << c.status.x();
        EXPECT_EQ(CountColour(picture, versionArea, kVersionColour) > 10, c.versionShown) << c.version.x();
        // Both status lines: the second one a font height below the first.
        if (c.statusShown)
        {
            // The status area above spans both lines and could pass with the first one alone. This
            // one begins at y = 95, where only the second line is drawn.
            EXPECT_GT(CountColour(picture, QRect(80, 95, 300, CSplashWnd::kFontHeight), kStatusColour), 10);
        }
    }
}

TEST_F(SplashWnd, WindowIsShapedByItsBitmapAndCentred)
{
    CWinAppEx app(kAppBaseTestModule);
    SetUpAsCalibrationProgram(app);
    app.ShowSplash();
    QWidget* window = app.GetSplashWindow()->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("SplashScreen"));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);

    const QImage bitmap = app.GetSplashWindow()->GetBitmap();
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(window->size(), bitmap.size());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Integer division puts the odd pixel on the right or at the bottom: on a screen 1920 wide, a
    // picture 401 wide would start at 759 and leave 760 behind it.
    EXPECT_EQ(window->pos(), QPoint(screen.left() + (screen.width() - bitmap.width()) / 2,
                                    screen.top() + (screen.height() - bitmap.height()) / 2));

    // The picture's green corners are cut from the window; its inside and edges stay.
    const QRegion mask = window->mask();
    const int w = bitmap.width(), h = bitmap.height();
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
    {
        // The picture is checked before the mask: a corner without the cut-away colour would make
        // a failure of the mask check below misleading.
        EXPECT_EQ(bitmap.pixel(corner), kCutAwayColour);
        EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
    }
    // The centre, then the middles of the top, left and right edges. The edge points fail when the
    // mask is shifted or a pixel too small on those sides.
    for (const QPoint inside :
         {QPoint(w / 2, h / 2), QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
        EXPECT_TRUE(mask.contains(inside)) << inside.x() << "," << inside.y();

    // Shown again after hiding: the same window.
    app.HideSplash();
    EXPECT_FALSE(window->isVisible());
    app.ShowSplash();
    // The pointer must be unchanged: hiding keeps the window, so pointers to it stay usable
    // between HideSplash and ShowSplash.
    EXPECT_EQ(app.GetSplashWindow()->GetWindow(), window);
    EXPECT_TRUE(window->isVisible());

    // The picture for people to look at, with a download under way.
    Post(app.GetSplashWindow(), "AUTOUPDATE_DOWNLOAD_FILE", 0, QByteArray("Mirentol_en.rcc"));
    Post(app.GetSplashWindow(), "AUTOUPDATE_SET_FILESIZE", 120);
    for (int i = 0; i < 37; ++i)
        Post(app.GetSplashWindow(), "AUTOUPDATE_DOWNLOADED_1KB");
    HandlePosted();
    QImage shot(window->size(), QImage::Format_ARGB32);
    shot.fill(Qt::transparent);
    {
        QPainter painter(&shot);
        // Draw paints into an image here, where no window mask applies, so the mask is set as the
        // clip. The corners keep the transparent fill.
        painter.setClipRegion(mask);
        app.GetSplashWindow()->Draw(painter);
    }
    QDir().mkpath(MIRENTOL_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/Splash.png"), "PNG"));
}

TEST(BitmapRegion, KeepsEveryPixelButThePureGreenOnesWithinTheClientArea)
{
    // 6 x 4 pixels: G marks pure green, g a green that is not pure.
    const char* const rows[] = {
        "GG..GG",
        "G....G",
        "..GG.g",
        "G....G",
    };
    QImage bitmap(6, 4, QImage::Format_RGB888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            bitmap.setPixel(x, y,
                            rows[y][x] == 'G'   ? qRgb(0, 255, 0)
                            : rows[y][x] == 'g' ? qRgb(0, 254, 0)
                                                : qRgb(200, 10, 10));
    // The client area once equals the bitmap, once exceeds it and once cuts it off; the last case
    // repeats the first with an alpha channel, which must not disturb the recognition of green.
    const struct
    {
        QSize client;
        QImage image;
    } cases[] = {
        {QSize(6, 4), bitmap},
        {QSize(20, 20), bitmap},
        {QSize(4, 3), bitmap},
        {QSize(6, 4), bitmap.convertToFormat(QImage::Format_ARGB32)},
    };
    for (const auto& c : cases)
    {
        const QRegion region = BitmapRegion(c.image, c.client);
        // The scan runs two pixels beyond the bitmap in both directions, so a region that is too
        // large fails as well as one that is too small.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const bool inBitmap = x < 6 && y < 4 && x < c.client.width() && y < c.client.height();
                // inBitmap must come first, as it keeps x and y within the rows. The g at (5, 2)
                // is kept for a client of 6 x 4 but lies outside one of 4 x 3.
                const bool kept = inBitmap && rows[y][x] != 'G';
                EXPECT_EQ(region.contains(QPoint(x, y)), kept)
                    << x << "," << y << " client " << c.client.width() << "x" << c.client.height();
            }
    }
    // A null image gives an empty region, not one that covers the client area.
    EXPECT_TRUE(BitmapRegion(QImage(), QSize(10, 10)).isEmpty());
}

TEST_F(SplashWnd, EnterAndEscapeLeaveTheWindowOpen)
{
    CWinAppEx app(kAppBaseTestModule);
    SetUpAsCalibrationProgram(app);
    app.ShowSplash();
    QWidget* window = app.GetSplashWindow()->GetWindow();
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
    {
        // sendEvent hands the key straight to the window and returns when it is handled, so the
        // test depends neither on the keyboard focus nor on an event loop.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        EXPECT_TRUE(window->isVisible()) << key;
    }
    // An ordinary close still works, so the keys are swallowed without the window refusing to
    // close altogether.
    window->close();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SplashWnd, SetTextPaintsTheStatusLinesAtOnce)
{
    CWinAppEx app(kAppBaseTestModule);
    SetUpAsCalibrationProgram(app);
    app.ShowSplash();
    QWidget* window = app.GetSplashWindow()->GetWindow();
    // Lets the paint events caused by showing the window run off first; otherwise the spy would
    // record them and the test could pass without a repaint by SetSplashText.
    QCoreApplication::processEvents();

    // Paint events of the window and the area they covered.
    struct PaintSpy : QObject
    {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            // False passes the event on, so the window still paints itself while being watched.
            return false;
        }
    } spy;
    window->installEventFilter(&spy);
    app.SetSplashText(QStringLiteral("Lade Datenbanken..."), 1);
    // No event loop ran in between: the line was painted during the call.
    EXPECT_TRUE(spy.painted.contains(QRect(80, 95, 100, 10)));
    // The new text is the second line, below y = 95, yet the painted area starts a font height
    // above: both status lines are painted together, and nothing higher up.
    EXPECT_EQ(spy.painted.boundingRect().top(), 95 - CSplashWnd::kFontHeight);
    window->removeEventFilter(&spy);
}

TEST_F(SplashWnd, WithoutItsBitmapTheWindowStillShowsItsLines)
{
    CWinAppEx app(kAppBaseTestModule);
    // The test module has no bitmap 77. The call reports that, and the window must still come up
    // with a usable size of its own.
    EXPECT_FALSE(app.SetSplashBitmap(77));
    app.SetSplashLine2Pos(20, 40);
    app.SetSplashLine2Color(kStatusColour);
    app.SetSplashText(QStringLiteral("Starte Anwendung..."), 0);
    app.ShowSplash();
    QWidget* window = app.GetSplashWindow()->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(app.GetSplashWindow()->HasBitmap());
    // An empty mask means that no shape is set: without a picture the window stays a plain
    // rectangle.
    EXPECT_TRUE(window->mask().isEmpty());
    EXPECT_GT(window->width(), 200);
    const QImage picture = window->grab().toImage();
    EXPECT_GT(CountColour(picture, QRect(20, 40 - CSplashWnd::kFontHeight, 200, CSplashWnd::kFontHeight),
                          kStatusColour),
              10);
}
