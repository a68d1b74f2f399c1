// The skin manager with the "XpBlue" skin: the definition's rectangles, the frame's geometry, the
// buttons, the attached windows and the frame composed off screen.
#include "SkinManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

// Checks the skin manager's parsing, geometry, button handling, window list and drawing against
// the "XpBlue" skin. The fixture loads that skin into the shared instance before each test and
// destroys the instance afterwards, so skins and attached windows do not carry over. The geometry
// tests pass a skin, a SkinnedWindow entry and a SkinWindowStyle, and so need no real window. The
// composed frame is compared with a picture that SkinReferenceFrame assembles from the same skin.
// The loading test at the end works without the fixture and destroys the instance itself.
class SkinManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = CSkinManager::GetInstance();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use skin
        // without checking it for null.
        ASSERT_TRUE(manager->LoadSkinResource("XpBlue", 51, 50, module));
        skin = manager->FindSkin("XpBlue");
        ASSERT_NE(skin, nullptr);
    }
    void TearDown() override { CSkinManager::DestroyInstance(); }

    // TearDown runs before the fixture's members are destroyed, so the module outlives the manager
    // that loaded from it.
    Platform::CModuleResources module{QStringLiteral("SkinTestModule")};
    CSkinManager* manager = nullptr;
    // Obtained from the manager, so a test must not rely on it after reloading or removing the
    // skin.
    const SkinDefinition* skin = nullptr;
};

TEST_F(SkinManagerTest, XpBlueParsesIntoItsRectanglesWithBottomUpLines)
{
    EXPECT_EQ(skin->pixels.size(), QSize(119, 147));
    EXPECT_TRUE(skin->bottomUp);
    EXPECT_EQ(skin->activeCaption, RGB(255, 255, 255));
    EXPECT_EQ(skin->shadeCaption, RGB(0x0A, 0x18, 0x83));
    EXPECT_EQ(skin->inactiveCaption, RGB(0xD8, 0xE4, 0xF8));
    EXPECT_EQ(skin->captionOffsetX, 27);
    EXPECT_EQ(skin->captionOffsetY, 8);
    EXPECT_EQ(skin->captionFont.pixelSize(), 14);
    EXPECT_EQ(skin->captionFont.weight(), QFont::Bold);
    EXPECT_EQ(skin->bitmapFile, "XpBlue.bmp");

    // y' = 147 - (y + height) for the bottom-up bitmap.
    const struct { int index; SkinRect active; SkinRect inactive; int w, h; } borders[] = {
        {SKIN_TOPLEFT, {84, 118, 112, 147}, {84, 89, 112, 118}, 28, 29},
        {SKIN_TOPRIGHT, {84, 60, 119, 89}, {84, 31, 119, 60}, 35, 29},
        {SKIN_BOTTOMLEFT, {85, 14, 89, 19}, {90, 14, 94, 19}, 4, 5},
        {SKIN_BOTTOMRIGHT, {113, 131, 117, 136}, {113, 114, 117, 119}, 4, 5},
        {SKIN_LEFT, {85, 20, 89, 30}, {90, 20, 94, 30}, 4, 10},
        {SKIN_RIGHT, {113, 137, 117, 147}, {113, 120, 117, 130}, 4, 10},
        {SKIN_TOP, {98, 1, 108, 30}, {109, 1, 119, 30}, 10, 29},
        {SKIN_BOTTOM, {85, 9, 95, 13}, {85, 4, 95, 8}, 10, 4},
    };
    for (const auto& b : borders)
    {
        // Rectangles are left, top, right, bottom. The top left corner is 28 by 29 and starts at y
        // = 0 in the definition, so its top becomes 147 - (0 + 29) = 118 and its bottom 147.
        const SkinBorderElement& e = skin->borders[b.index];
        EXPECT_EQ(e.active, b.active) << b.index;
        EXPECT_EQ(e.inactive, b.inactive) << b.index;
        EXPECT_EQ(e.width, b.w) << b.index;
        EXPECT_EQ(e.height, b.h) << b.index;
    }
    // Align 1 measures the offset from the right edge of the window, 0 from the left. The pressed
    // image lies 63 pixels, three button widths, right of the normal one. Maximise and restore
    // share an offset, as do the two pins, since only one of each pair is shown at a time. The
    // icon has no image in the skin.
    const struct { int index; int align, x, y; SkinRect active, pressed; } buttons[] = {
        {SKIN_CLOSE, 1, 7, 5, {0, 126, 21, 147}, {63, 126, 84, 147}},
        {SKIN_MIN, 1, 52, 5, {0, 105, 21, 126}, {63, 105, 84, 126}},
        {SKIN_MAX, 1, 30, 5, {0, 84, 21, 105}, {63, 84, 84, 105}},
        {SKIN_RESTORE, 1, 30, 5, {0, 63, 21, 84}, {63, 63, 84, 84}},
        {SKIN_PIN1, 1, 75, 5, {0, 21, 21, 42}, {63, 21, 84, 42}},
        {SKIN_PIN2, 1, 75, 5, {0, 0, 21, 21}, {63, 0, 84, 21}},
        {SKIN_ROLLUP, 1, 98, 5, {0, 42, 21, 63}, {63, 42, 84, 63}},
        {SKIN_ICON, 0, 8, 7, {}, {}},
    };
    for (const auto& b : buttons)
    {
        const SkinButton& e = skin->buttons[b.index];
        EXPECT_EQ(e.align, b.align) << b.index;
        EXPECT_EQ(e.offsetX, b.x) << b.index;
        EXPECT_EQ(e.offsetY, b.y) << b.index;
        EXPECT_EQ(e.images[SKIN_NORMAL_ACTIVE], b.active) << b.index;
        EXPECT_EQ(e.images[SKIN_PRESSED], b.pressed) << b.index;
    }
    // The corner's rounded edge is magenta and cut out; the caption below it is not.
    EXPECT_FALSE(skin->borders[SKIN_TOPLEFT].opaque.contains(QPoint(0, 0)));
    // Points in an opaque region count from the element's own corner, not from its place in the
    // skin bitmap.
    EXPECT_TRUE(skin->borders[SKIN_TOPLEFT].opaque.contains(QPoint(10, 10)));
    EXPECT_EQ(skin->borders[SKIN_LEFT].opaque, QRegion(0, 0, 4, 10));
}

TEST_F(SkinManagerTest, ButtonPlacesByWindowStyle)
{
    const int W = 400;
    // A right-aligned button starts at W - offset - width: close at 400 - 7 - 21 = 372, roll-up at
    // 400 - 98 - 21 = 281. The icon keeps its offset from the left.
    const QRect close(W - 28, 5, 21, 21), maxPlace(W - 51, 5, 21, 21), min(W - 73, 5, 21, 21),
        pin(W - 96, 5, 21, 21), rollup(W - 119, 5, 21, 21), icon(8, 7, 16, 16);
    // The default style has a caption, a system menu and both boxes, and the variants below switch
    // off or set one thing at a time.
    SkinWindowStyle normal;
    SkinWindowStyle noSysMenu = normal;
    noSysMenu.sysMenu = false;
    SkinWindowStyle maximized = normal;
    maximized.maximized = true;
    SkinWindowStyle noBoxes = normal;
    noBoxes.minimizeBox = noBoxes.maximizeBox = false;
    SkinWindowStyle noCaption = normal;
    noCaption.caption = false;
    SkinnedWindow plain, pinned, options;
    options.pinButtons = options.rollupButton = true;
    // Copied after the options are set, so the pinned entry shows the pin and roll-up buttons too.
    pinned = options;
    pinned.pinned = true;

    // The places follow the button index: icon, close, minimise, maximise, restore, first pin,
    // second pin, roll-up. An empty rectangle means that the button is not shown. Without a
    // caption that holds for all eight, even with pin and roll-up switched on.
    const struct { const char* what; SkinWindowStyle style; SkinnedWindow entry; std::array<QRect, SKIN_BUTTON_COUNT> places; } cases[] = {
        {"normal", normal, plain, {icon, close, min, maxPlace, QRect(), QRect(), QRect(), QRect()}},
        {"no system menu", noSysMenu, plain, {QRect(), QRect(), min, maxPlace, QRect(), QRect(), QRect(), QRect()}},
        {"maximised", maximized, plain, {icon, close, min, QRect(), maxPlace, QRect(), QRect(), QRect()}},
        {"no boxes", noBoxes, plain, {icon, close, QRect(), QRect(), QRect(), QRect(), QRect(), QRect()}},
        {"pin and roll-up", normal, options, {icon, close, min, maxPlace, QRect(), pin, QRect(), rollup}},
        {"pinned", normal, pinned, {icon, close, min, maxPlace, QRect(), QRect(), pin, rollup}},
        {"no caption", noCaption, options, {}},
    };
    for (const auto& c : cases)
        for (int i = 0; i < SKIN_BUTTON_COUNT; ++i)
            EXPECT_EQ(CSkinManager::GetButtonRect(*skin, c.entry, c.style, W, i), c.places[i]) << c.what << " button " << i;
}

TEST_F(SkinManagerTest, HitCodesAndSizeLimits)
{
    const QSize window(400, 300);
    SkinWindowStyle normal;
    SkinWindowStyle maximized = normal;
    maximized.maximized = true;
    SkinnedWindow plain, rolled;
    plain.pinButtons = plain.rollupButton = true;
    rolled = plain;
    rolled.rolledUp = true;
    // The frame code is the answer for the bare frame, which HitTest then refines. In the caption,
    // a point inside a button's place gives that button's code, so x = 380 hits close, which
    // covers 372 to 392. A maximised window cannot be sized, so its edges become plain border. A
    // rolled-up one can change only its width, so its top and bottom act as caption and its
    // corners as left or right edge.
    const struct { const char* what; SkinWindowStyle style; SkinnedWindow entry; QPoint at; int frameCode; int code; } cases[] = {
        {"close", normal, plain, {380, 10}, SKIN_HTCAPTION, SKIN_HTCLOSE},
        {"icon", normal, plain, {10, 10}, SKIN_HTCAPTION, SKIN_HTSYSMENU},
        {"min", normal, plain, {330, 10}, SKIN_HTCAPTION, SKIN_HTMINBUTTON},
        {"max", normal, plain, {355, 10}, SKIN_HTCAPTION, SKIN_HTMAXBUTTON},
        {"restore", maximized, plain, {355, 10}, SKIN_HTCAPTION, SKIN_HTRESTORE},
        {"pin", normal, plain, {310, 10}, SKIN_HTCAPTION, SKIN_HTPIN1},
        {"roll-up", normal, plain, {285, 10}, SKIN_HTCAPTION, SKIN_HTROLLUP},
        {"caption", normal, plain, {150, 10}, SKIN_HTCAPTION, SKIN_HTCAPTION},
        {"maximised edge", maximized, plain, {0, 150}, SKIN_HTLEFT, SKIN_HTBORDER},
        {"maximised corner", maximized, plain, {399, 299}, SKIN_HTBOTTOMRIGHT, SKIN_HTBORDER},
        {"rolled-up top", normal, rolled, {150, 0}, SKIN_HTTOP, SKIN_HTCAPTION},
        {"rolled-up bottom", normal, rolled, {150, 32}, SKIN_HTBOTTOM, SKIN_HTCAPTION},
        {"rolled-up corner left", normal, rolled, {0, 32}, SKIN_HTBOTTOMLEFT, SKIN_HTLEFT},
        {"rolled-up corner right", normal, rolled, {399, 0}, SKIN_HTTOPRIGHT, SKIN_HTRIGHT},
        {"normal edge", normal, plain, {0, 150}, SKIN_HTLEFT, SKIN_HTLEFT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSkinManager::HitTest(*skin, c.entry, c.style, window, c.at, c.frameCode), c.code) << c.what;

    // The rolled-up window is just the top edge of 29 and the bottom edge of 4.
    EXPECT_EQ(CSkinManager::RolledUpHeight(*skin), 33);
    // Width: caption offset 27 on the left, the roll-up button's left edge 119 from the right.
    EXPECT_EQ(manager->GetMinTrackSize(*skin, plain, normal, window), QSize(27 + 119, 34));
    SkinnedWindow withMenu;
    withMenu.menuHeight = 20;
    // Without pin and roll-up the leftmost button is minimise, 52 + 21 = 73 from the right. The
    // height is the 34 from above plus the menu's 20.
    EXPECT_EQ(manager->GetMinTrackSize(*skin, withMenu, normal, window), QSize(27 + 73, 54));
}

TEST_F(SkinManagerTest, WindowShapeCoversTheFrameAndCutsTheRoundedCorners)
{
    SkinnedWindow entry;
    entry.menuHeight = 40; // taller than the caption: the side strips must still reach the bottom
    const int cw = 300, ch = 200;
    const QRegion region = manager->WindowRegion(*skin, entry, cw, ch);
    // The region is asked for by client size, and the frame comes on top: 4 + 4 + 300 = 308 wide
    // and 29 + 40 + 200 + 4 = 273 high, with the menu between caption and client.
    const int W = 4 + 4 + cw, H = 29 + 40 + ch + 4;
    EXPECT_EQ(region.boundingRect(), QRect(0, 0, W, H));
    // The bottom corners are 5 high and fill rows H - 5 to H - 1, so row H - 6 is the last one the
    // side strips have to cover.
    const struct { QPoint at; bool inside; } points[] = {
        {{0, 0}, false},                 // rounded corner, magenta
        {{W - 1, 0}, false},
        {{W / 2, 0}, true},              // caption tiles
        {{0, 29}, true},                 // left strip right under the corner
        {{0, H - 6}, true},              // left strip just above the bottom corner
        {{W - 1, H - 6}, true},          // right strip
        {{W - 2, H - 1}, true},          // bottom corner
        {{4 + cw / 2, 29 + 40 + ch / 2}, true},
    };
    for (const auto& p : points)
        EXPECT_EQ(region.contains(p.at), p.inside) << p.at.x() << "," << p.at.y();
    // The frame has no holes: all pixels but those of the two rounded corners.
    const QRegion holes = QRegion(0, 0, W, H) - region;
    // The rounded corners lie in the topmost rows. A gap further down would stretch the bounding
    // rectangle beyond six rows.
    EXPECT_TRUE(holes.boundingRect().height() <= 6) << holes.boundingRect().height();

    entry.rolledUp = true;
    // Rolling up drops the menu and the client area from the height, 29 + 4 = 33, but keeps the
    // width.
    EXPECT_EQ(manager->WindowRegion(*skin, entry, cw, ch).boundingRect(), QRect(0, 0, W, 33));
}

TEST_F(SkinManagerTest, ButtonReleasedOutsideDoesNothing)
{
    SkinWindowStyle style;
    SkinnedWindow entry;
    entry.pinButtons = entry.rollupButton = true;
    const int W = 400;
    CSkinManager::PressButton(entry, SKIN_HTPIN1);
    // State 2 is pressed, 1 is hovered and 0 is normal.
    EXPECT_EQ(entry.buttonStates[SKIN_PIN1], 2);
    // The point lies on the bare caption. The release must return 0 and leave the pin alone, yet
    // still clear the pressed state, or the button would stay drawn as pressed.
    EXPECT_EQ(CSkinManager::ReleaseButtons(*skin, entry, style, W, QPoint(150, 10)), 0);
    EXPECT_FALSE(entry.pinned);
    EXPECT_EQ(entry.buttonStates[SKIN_PIN1], 0);

    CSkinManager::PressButton(entry, SKIN_HTPIN1);
    // The point is inside the pin's place, 304 to 324. ReleaseButtons changes the entry's flag
    // itself and returns the code as well.
    EXPECT_EQ(CSkinManager::ReleaseButtons(*skin, entry, style, W, QPoint(310, 10)), SKIN_HTPIN1);
    EXPECT_TRUE(entry.pinned);
    // Pinned: PIN2 takes the place and unpins.
    CSkinManager::PressButton(entry, SKIN_HTPIN2);
    EXPECT_EQ(CSkinManager::ReleaseButtons(*skin, entry, style, W, QPoint(310, 10)), SKIN_HTPIN2);
    EXPECT_FALSE(entry.pinned);

    CSkinManager::PressButton(entry, SKIN_HTROLLUP);
    EXPECT_EQ(CSkinManager::ReleaseButtons(*skin, entry, style, W, QPoint(285, 10)), SKIN_HTROLLUP);
    EXPECT_TRUE(entry.rolledUp);
    CSkinManager::PressButton(entry, SKIN_HTMAXBUTTON);
    // Releasing the maximise button also ends the rolled-up state set just before.
    EXPECT_EQ(CSkinManager::ReleaseButtons(*skin, entry, style, W, QPoint(355, 10)), SKIN_HTMAXBUTTON);
    EXPECT_FALSE(entry.rolledUp);
}

TEST_F(SkinManagerTest, AttachedWindowsGoWithTheirSkinAndWhenDestroyed)
{
    // Held by pointer so that the widget can be destroyed in the middle of the test.
    auto window = std::make_unique<QWidget>();
    QWidget other;
    EXPECT_FALSE(manager->AddWindow(window.get(), "NoSuchSkin", true, true));
    EXPECT_FALSE(manager->AddWindow(nullptr, "XpBlue", true, true));
    ASSERT_TRUE(manager->AddWindow(window.get(), "XpBlue", true, true));
    ASSERT_TRUE(manager->AddWindow(&other, "XpBlue", false, false));
    EXPECT_EQ(manager->WindowCount(), 2);
    EXPECT_TRUE(manager->FindWindow(window.get())->pinButtons);

    window.reset();
    // Nobody called RemoveWindow, so the manager has to notice the destruction by itself and drop
    // the entry.
    EXPECT_EQ(manager->WindowCount(), 1);

    // Reloading the skin detaches its windows.
    ASSERT_TRUE(manager->LoadSkinResource("XpBlue", 51, 50, module));
    EXPECT_EQ(manager->WindowCount(), 0);
    EXPECT_EQ(manager->FindWindow(&other), nullptr);
    EXPECT_FALSE(manager->RemoveWindow(&other));

    // A name longer than an entry holds is cut the same way everywhere.
    const QString longName(80, QLatin1Char('x'));
    ASSERT_TRUE(manager->LoadSkinResource(longName, 51, 50, module));
    ASSERT_TRUE(manager->AddWindow(&other, longName, false, false));
    // The entry keeps a shortened name. RemoveSkin below gets all 80 characters and must still
    // find this window, which works only if both sides are cut to the same length.
    EXPECT_EQ(manager->FindWindow(&other)->skinName.size(), SkinnedWindow::kMaxNameLength);
    manager->RemoveSkin(longName);
    EXPECT_EQ(manager->WindowCount(), 0);
    EXPECT_EQ(manager->FindSkin(longName), nullptr);
}

// The frame as the skin's pieces give it, pixel by pixel: corners once, edge tiles repeated from
// the right (top and bottom) or lower (left and right) end of their span.
QImage SkinReferenceFrame(const SkinDefinition& skin, QSize size)
{
    // Whatever lies inside the frame stays black, and the composed frame has to match that as
    // well.
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    const auto& b = skin.borders;
    // Reads one pixel of a piece, with x and y counted from the piece's own top left corner.
    const auto pixel = [&](const SkinBorderElement& e, int x, int y) {
        const QRect r = skin.ImageRect(e.active);
        return skin.pixels.pixel(r.x() + x, r.y() + y);
    };
    const int W = size.width(), H = size.height();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            QRgb c = qRgb(0, 0, 0);
            if (y < b[SKIN_TOP].height && x >= b[SKIN_TOPLEFT].width && x < W - b[SKIN_TOPRIGHT].width)
            {
                // Tiles are counted from the right end, so a cut tile falls at the left. With W =
                // 200 the last column is 200 - 35 - 1 = 164 and shows tile column 9; x = 154 shows
                // column 9 again, and x = 28 has 136 to go, which gives 9 - 6 = 3.
                const int fromEnd = W - b[SKIN_TOPRIGHT].width - 1 - x;
                c = pixel(b[SKIN_TOP], b[SKIN_TOP].width - 1 - fromEnd % b[SKIN_TOP].width, y);
            }
            else if (y >= H - b[SKIN_BOTTOM].height && x >= b[SKIN_BOTTOMLEFT].width && x < W - b[SKIN_BOTTOMRIGHT].width)
            {
                const int fromEnd = W - b[SKIN_BOTTOMRIGHT].width - 1 - x;
                c = pixel(b[SKIN_BOTTOM], b[SKIN_BOTTOM].width - 1 - fromEnd % b[SKIN_BOTTOM].width, y - (H - b[SKIN_BOTTOM].height));
            }
            else if (x < b[SKIN_LEFT].width && y >= b[SKIN_TOPLEFT].height && y < H - b[SKIN_BOTTOMLEFT].height)
            {
                // The same upwards: with H = 120 the last row is 114 and shows tile row 9, while
                // the first row under the corner, 29, is 85 away and shows row 9 - 5 = 4.
                const int fromEnd = H - b[SKIN_BOTTOMLEFT].height - 1 - y;
                c = pixel(b[SKIN_LEFT], x, b[SKIN_LEFT].height - 1 - fromEnd % b[SKIN_LEFT].height);
            }
            else if (x >= W - b[SKIN_RIGHT].width && y >= b[SKIN_TOPRIGHT].height && y < H - b[SKIN_BOTTOMRIGHT].height)
            {
                const int fromEnd = H - b[SKIN_BOTTOMRIGHT].height - 1 - y;
                c = pixel(b[SKIN_RIGHT], x - (W - b[SKIN_RIGHT].width), b[SKIN_RIGHT].height - 1 - fromEnd % b[SKIN_RIGHT].height);
            }
            out.setPixel(x, y, c);
        }
    // Corners are copied whole, magenta included. The composed frame must contain those pixels
    // too, since the window region cuts them away and not the drawing.
    const auto corner = [&](const SkinBorderElement& e, int x0, int y0) {
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x)
                out.setPixel(x0 + x, y0 + y, pixel(e, x, y));
    };
    corner(b[SKIN_TOPLEFT], 0, 0);
    corner(b[SKIN_TOPRIGHT], W - b[SKIN_TOPRIGHT].width, 0);
    // The bottom corners are 5 high and the bottom edge is 4, so the corners reach one row further
    // up than the edge between them.
    corner(b[SKIN_BOTTOMLEFT], 0, H - b[SKIN_BOTTOMLEFT].height);
    corner(b[SKIN_BOTTOMRIGHT], W - b[SKIN_BOTTOMRIGHT].width, H - b[SKIN_BOTTOMRIGHT].height);
    return out;
}

TEST_F(SkinManagerTest, ComposedFrameMatchesThePiecesAtTwoSizes)
{
    SkinWindowStyle borderOnly;
    borderOnly.caption = false; // no caption text or buttons: only the pieces
    SkinnedWindow entry;
    // The top spans are 137 and 284 pixels and the side spans 86 and 129. None is a multiple of
    // the 10-pixel tiles, so both sizes test where the cut tile goes.
    for (const QSize size : {QSize(200, 120), QSize(347, 163)})
    {
        const QImage frame = CSkinManager::ComposeFrame(*skin, entry, borderOnly, size, QString(), QIcon());
        const QImage reference = SkinReferenceFrame(*skin, size);
        ASSERT_EQ(frame.size(), size);
        // Counting the differences gives one message for a size instead of one for each wrong
        // pixel.
        int differing = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                differing += frame.pixel(x, y) != reference.pixel(x, y);
        EXPECT_EQ(differing, 0) << size.width() << "x" << size.height();
    }

    // The whole frame with caption, pinned buttons and roll-up, saved to look at.
    SkinWindowStyle full;
    entry.pinButtons = entry.rollupButton = true;
    // State 1 selects the hover image that is compared at the end.
    entry.buttonStates[SKIN_MIN] = 1;
    const QImage shown = CSkinManager::ComposeFrame(*skin, entry, full, QSize(420, 160),
                                                    QStringLiteral("Mirentol - Auftrag 4711"), QIcon());
    // Saving does not create folders, so the directory has to exist first.
    QDir().mkpath(QStringLiteral(MIRENTOL_SCREENSHOT_DIR));
    EXPECT_TRUE(shown.save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/SkinXpBlueFrame.png")));
    // The hovered minimise button shows its hover image.
    const QRect minPlace = CSkinManager::GetButtonRect(*skin, entry, full, 420, SKIN_MIN);
    EXPECT_EQ(shown.copy(minPlace), skin->pixels.copy(skin->ImageRect(skin->buttons[SKIN_MIN].images[SKIN_HOVER])));
}

TEST(SkinManagerLoad, BadDefinitionsAndBitmapsLeaveNoSkin)
{
    // The definition names its bitmap, one known border piece of 2 by 2 pixels and one unknown
    // piece that must not make the load fail.
    const QByteArray xml = "<skindefinition bmpfile=\"b.bmp\"><borderelement name=\"TOP\" width=\"2\" height=\"2\" "
                           "activex=\"0\" activey=\"0\"/><borderelement name=\"SIDEWAYS\" width=\"9\"/></skindefinition>";
    QImage image(4, 4, QImage::Format_RGB32);
    // Magenta is the cut-out colour, so only the one pixel set next is opaque.
    image.fill(qRgb(255, 0, 255));
    image.setPixel(1, 0, qRgb(1, 2, 3));
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmap(image));
    QTemporaryDir dir;
    // Going through a saved file yields the complete bytes of a valid bitmap, which the cases then
    // damage.
    ASSERT_TRUE(dib.Save(dir.filePath("b.bmp")));
    QFile f(dir.filePath("b.bmp"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bmp = f.readAll();

    CSkinManager* manager = CSkinManager::GetInstance();
    ASSERT_TRUE(manager->LoadSkinData("s", xml, bmp));
    // The unknown element is skipped; the top tile's opaque pixel is its top left one.
    EXPECT_EQ(manager->FindSkin("s")->borders[SKIN_TOP].opaque, QRegion(1, 0, 1, 1));

    // Bytes 10 to 13 of a bitmap file hold the pixel offset, and ff ff 00 00 reads as 65535, far
    // past the end of this small file. The length of 4 is given because the literal contains zero
    // bytes.
    const struct { const char* what; QByteArray xml; QByteArray bmp; } cases[] = {
        {"not XML", "<skindefinition", bmp},
        {"no root", "<other/>", bmp},
        {"no BM", xml, QByteArray("XY") + bmp.mid(2)},
        {"cut bitmap", xml, bmp.left(bmp.size() - 10)},
        {"offset past the end", xml, bmp.left(10) + QByteArray("\xff\xff\x00\x00", 4) + bmp.mid(14)},
        {"empty bitmap", xml, QByteArray()},
    };
    for (const auto& c : cases)
    {
        // A good skin is loaded under the same name first, so the check shows that a failed load
        // also removes the earlier skin instead of keeping it.
        ASSERT_TRUE(manager->LoadSkinData("s", xml, bmp));
        EXPECT_FALSE(manager->LoadSkinData("s", c.xml, c.bmp)) << c.what;
        EXPECT_EQ(manager->FindSkin("s"), nullptr) << c.what;
    }

    // From a file: the bitmap is looked for beside the definition.
    QFile def(dir.filePath("skin.xml"));
    ASSERT_TRUE(def.open(QIODevice::WriteOnly));
    def.write(xml);
    // Closing writes out the buffered text, so the loader sees the whole definition. The bitmap it
    // names, b.bmp, is already in the same folder.
    def.close();
    EXPECT_TRUE(manager->LoadSkinFile("f", dir.filePath("skin.xml")));
    EXPECT_FALSE(manager->LoadSkinFile("g", dir.filePath("missing.xml")));
    CSkinManager::DestroyInstance();
}
