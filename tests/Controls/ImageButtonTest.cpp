// The theme wrapper without and with a visual-styles library, and the image button drawn the
// classic way and, in a child process that finds the test library as "UxTheme.dll", themed.
#include "ImageButtonWithStyle.h"
#include "UxTheme.h"

#include "TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>

namespace
{
// The directory is a string literal defined by the build, so it joins with the file name at
// compile time.
const QString kLibrary = QStringLiteral(UXTHEME_TEST_DIR "/UxTheme.dll");

QPixmap Filled(const QSize& size, const QColor& colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// Alpha is masked on both sides, so only the RGB part decides. Each comparison adds 0 or 1.
int CountColour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

// The bounding box of the pixels of a colour.
QRect FindColour(const QImage& image, QRgb colour)
{
    // Starts as a null rectangle, which a union ignores, so the first hit sets the box. Without a
    // hit the result stays null.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

TEST(UxTheme, WithoutTheLibraryEveryOperationAnswersItsFallBack)
{
    const CUxTheme& theme = GetUxTheme(); // there is no "UxTheme.dll" on the library path
    // Stops here if a library was found, because the calls below pass a made-up handle that real
    // theme functions must not receive.
    ASSERT_FALSE(theme.IsLibraryLoaded());
    RECT rect{0, 0, 10, 10};
    SIZE size{};
    POINT point{};
    int value = 0;
    BOOL flag = 0;
    COLORREF colour = 0;
    WORD code = 0;
    char16_t text[8] = {};
    PROPERTYORIGIN origin = PO_STATE;
    HRGN region = nullptr;
    // Any non-null address will do as a handle. It shows that the answers come from the missing
    // library and not from an empty handle.
    const HTHEME handle = &value;
    // Each row is a call with its fall-back, widened to int64_t so that flags, colours and result
    // codes fit one table; returned handles are reduced to whether they are null. Handles and
    // plain values fall back to nothing or 0, the system colour to white (0x00FFFFFF), and
    // functions returning a result code to E_FAIL. A new wrapper operation needs a row here to be
    // covered.
    const struct
    {
        const char* name;
        std::function<int64_t()> call;
        int64_t expected;
    } cases[] = {
        {"OpenThemeData", [&] { return int64_t(theme.OpenThemeData(nullptr, u"BUTTON") != nullptr); }, 0},
        {"GetWindowTheme", [&] { return int64_t(theme.GetWindowTheme(nullptr) != nullptr); }, 0},
        {"GetThemeSysColorBrush", [&] { return int64_t(theme.GetThemeSysColorBrush(handle, 5) != nullptr); },
         0},
        {"GetThemeSysColor", [&] { return int64_t(theme.GetThemeSysColor(handle, 5)); }, 0x00FFFFFF},
        {"IsThemePartDefined", [&] { return int64_t(theme.IsThemePartDefined(handle, 1, 1)); }, 0},
        {"IsThemeBackgroundPartiallyTransparent",
         [&] { return int64_t(theme.IsThemeBackgroundPartiallyTransparent(handle, 1, 1)); }, 0},
        {"GetThemeSysBool", [&] { return int64_t(theme.GetThemeSysBool(handle, 1)); }, 0},
        {"GetThemeSysSize", [&] { return int64_t(theme.GetThemeSysSize(handle, 1)); }, 0},
        {"IsThemeActive", [&] { return int64_t(theme.IsThemeActive()); }, 0},
        {"IsAppThemed", [&] { return int64_t(theme.IsAppThemed()); }, 0},
        {"IsThemeDialogTextureEnabled", [&] { return int64_t(theme.IsThemeDialogTextureEnabled(nullptr)); },
         0},
        {"GetThemeAppProperties", [&] { return int64_t(theme.GetThemeAppProperties()); }, 0},
        {"CloseThemeData", [&] { return int64_t(theme.CloseThemeData(handle)); }, E_FAIL},
        {"DrawThemeBackground",
         [&] { return int64_t(theme.DrawThemeBackground(handle, nullptr, 1, 1, &rect, nullptr)); }, E_FAIL},
        {"DrawThemeText",
         [&] { return int64_t(theme.DrawThemeText(handle, nullptr, 1, 1, u"a", 1, 0, 0, &rect)); }, E_FAIL},
        {"GetThemeBackgroundContentRect",
         [&] { return int64_t(theme.GetThemeBackgroundContentRect(handle, nullptr, 1, 1, &rect, &rect)); },
         E_FAIL},
        {"GetThemeBackgroundExtent",
         [&] { return int64_t(theme.GetThemeBackgroundExtent(handle, nullptr, 1, 1, &rect, &rect)); },
         E_FAIL},
        {"GetThemePartSize",
         [&] { return int64_t(theme.GetThemePartSize(handle, nullptr, 1, 1, &rect, TS_TRUE, &size)); },
         E_FAIL},
        {"GetThemeTextExtent",
         [&] { return int64_t(theme.GetThemeTextExtent(handle, nullptr, 1, 1, u"a", 1, 0, &rect, &rect)); },
         E_FAIL},
        {"GetThemeTextMetrics",
         [&] { return int64_t(theme.GetThemeTextMetrics(handle, nullptr, 1, 1, nullptr)); }, E_FAIL},
        {"GetThemeBackgroundRegion",
         [&] { return int64_t(theme.GetThemeBackgroundRegion(handle, nullptr, 1, 1, &rect, &region)); },
         E_FAIL},
        {"HitTestThemeBackground",
         [&] {
             return int64_t(
                 theme.HitTestThemeBackground(handle, nullptr, 1, 1, 0, &rect, nullptr, point, &code));
         },
         E_FAIL},
        {"DrawThemeEdge",
         [&] { return int64_t(theme.DrawThemeEdge(handle, nullptr, 1, 1, &rect, 0, 0, &rect)); }, E_FAIL},
        {"DrawThemeIcon",
         [&] { return int64_t(theme.DrawThemeIcon(handle, nullptr, 1, 1, &rect, nullptr, 0)); }, E_FAIL},
        {"GetThemeColor", [&] { return int64_t(theme.GetThemeColor(handle, 1, 1, 1, &colour)); }, E_FAIL},
        {"GetThemeMetric", [&] { return int64_t(theme.GetThemeMetric(handle, nullptr, 1, 1, 1, &value)); },
         E_FAIL},
        {"GetThemeString", [&] { return int64_t(theme.GetThemeString(handle, 1, 1, 1, text, 8)); }, E_FAIL},
        {"GetThemeBool", [&] { return int64_t(theme.GetThemeBool(handle, 1, 1, 1, &flag)); }, E_FAIL},
        {"GetThemeInt", [&] { return int64_t(theme.GetThemeInt(handle, 1, 1, 1, &value)); }, E_FAIL},
        {"GetThemeEnumValue", [&] { return int64_t(theme.GetThemeEnumValue(handle, 1, 1, 1, &value)); },
         E_FAIL},
        {"GetThemePosition", [&] { return int64_t(theme.GetThemePosition(handle, 1, 1, 1, &point)); },
         E_FAIL},
        {"GetThemeFont", [&] { return int64_t(theme.GetThemeFont(handle, nullptr, 1, 1, 1, nullptr)); },
         E_FAIL},
        {"GetThemeRect", [&] { return int64_t(theme.GetThemeRect(handle, 1, 1, 1, &rect)); }, E_FAIL},
        {"GetThemeMargins",
         [&] { return int64_t(theme.GetThemeMargins(handle, nullptr, 1, 1, 1, &rect, nullptr)); }, E_FAIL},
        {"GetThemeIntList", [&] { return int64_t(theme.GetThemeIntList(handle, 1, 1, 1, nullptr)); }, E_FAIL},
        {"GetThemePropertyOrigin",
         [&] { return int64_t(theme.GetThemePropertyOrigin(handle, 1, 1, 1, &origin)); }, E_FAIL},
        {"SetWindowTheme", [&] { return int64_t(theme.SetWindowTheme(nullptr, u"", u"")); }, E_FAIL},
        {"GetThemeFilename", [&] { return int64_t(theme.GetThemeFilename(handle, 1, 1, 1, text, 8)); },
         E_FAIL},
        {"GetThemeSysFont", [&] { return int64_t(theme.GetThemeSysFont(handle, 1, nullptr)); }, E_FAIL},
        {"GetThemeSysString", [&] { return int64_t(theme.GetThemeSysString(handle, 1, text, 8)); }, E_FAIL},
        {"GetThemeSysInt", [&] { return int64_t(theme.GetThemeSysInt(handle, 1, &value)); }, E_FAIL},
        {"EnableThemeDialogTexture", [&] { return int64_t(theme.EnableThemeDialogTexture(nullptr, 6)); },
         E_FAIL},
        {"GetCurrentThemeName", [&] { return int64_t(theme.GetCurrentThemeName(text, 8, text, 8, text, 8)); },
         E_FAIL},
        {"GetThemeDocumentationProperty",
         [&] { return int64_t(theme.GetThemeDocumentationProperty(u"a", u"b", text, 8)); }, E_FAIL},
        {"DrawThemeParentBackground",
         [&] { return int64_t(theme.DrawThemeParentBackground(nullptr, nullptr, &rect)); }, E_FAIL},
        {"EnableTheming", [&] { return int64_t(theme.EnableTheming(TRUE)); }, E_FAIL},
    };
    // The calls run here, not while the table is built, so a failure carries the name of its
    // function.
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;
    theme.SetThemeAppProperties(7); // nothing happens
    // The value 7 set just before is not remembered: the getter still gives 0.
    EXPECT_EQ(theme.GetThemeAppProperties(), 0u);
}

TEST(UxTheme, WithTheLibraryItsOwnAnswersDecide)
{
    // A separate wrapper with an explicit path, so the process-wide one used by the other tests
    // stays without a library. The encoded name is a temporary that lives until the constructor
    // has returned.
    CUxTheme theme(QFile::encodeName(kLibrary).constData());
    ASSERT_TRUE(theme.IsLibraryLoaded());
    // The user has switched themes off: the library says so.
    EXPECT_EQ(theme.IsAppThemed(), 1);
    EXPECT_EQ(theme.IsThemeActive(), 0);
    // Differs from the white fall-back, which proves that the library itself was asked.
    EXPECT_EQ(theme.GetThemeSysColor(nullptr, 5), 0x00030201u);
    const HTHEME button = theme.OpenThemeData(nullptr, u"BUTTON");
    EXPECT_NE(button, nullptr);
    // A loaded library may still refuse a class, and its null handle is passed on unchanged.
    EXPECT_EQ(theme.OpenThemeData(nullptr, u"EDIT"), nullptr);
    EXPECT_EQ(theme.CloseThemeData(button), S_OK);
    // Functions the library lacks answer their fall-backs.
    EXPECT_EQ(theme.GetThemeSysSize(button, 1), 0);
    // Fall-backs apply to each function separately: the library is loaded, yet this call answers
    // as if it were not.
    EXPECT_EQ(theme.EnableTheming(TRUE), E_FAIL);
}

TEST(ImageButton, ImagePlacementFollowsTheAlignmentStyles)
{
    using B = CImageButtonWithStyle;
    const QRect content(10, 20, 40, 30); // right edge 49, bottom edge 49
    // Style 0 centres both ways: 10 + (40 - 16) / 2 = 22 across and 20 + (30 - 10) / 2 = 30 down.
    // Right and bottom alignment give 10 + 40 - 16 = 34 and 20 + 30 - 10 = 40. In the oversized
    // rows the width 60 is kept although it passes the right edge, whereas the height 50 is cut to
    // 30, which puts the top at 20 for either alignment.
    const struct
    {
        QSize image;
        uint32_t style;
        QRect expected;
    } cases[] = {
        {{16, 10}, 0, {22, 30, 16, 10}},
        {{16, 10}, B::BS_CENTER | B::BS_VCENTER, {22, 30, 16, 10}},
        {{16, 10}, B::BS_LEFT | B::BS_TOP, {10, 20, 16, 10}},
        {{16, 10}, B::BS_RIGHT | B::BS_BOTTOM, {34, 40, 16, 10}},
        // Wider than the rectangle: at its left edge whatever the alignment.
        {{60, 10}, B::BS_RIGHT, {10, 30, 60, 10}},
        // Higher than the rectangle: counts as high as the rectangle.
        {{16, 50}, B::BS_BOTTOM, {22, 20, 16, 30}},
        {{16, 50}, 0, {22, 20, 16, 30}},
    };
    // The placement is a static calculation, so it can be checked without creating a button.
    for (const auto& c : cases)
        EXPECT_EQ(B::PlaceImage(c.image, content, c.style), c.expected) << c.style << " " << c.image.width();
}

TEST(ImageButton, ClassicDrawingShowsTheImageAndGreysItWhenDisabled)
{
    const QRgb red = qRgb(255, 0, 0);
    const struct
    {
        uint32_t style;
        bool enabled;
        // 16 by 16 is 256 pixels when the image is drawn whole and unscaled. Greying must leave no
        // pure red at all, hence 0.
        int redPixels;
    } cases[] = {
        {CImageButtonWithStyle::BS_BITMAP, true, 16 * 16},
        {CImageButtonWithStyle::BS_BITMAP, false, 0},
        {CImageButtonWithStyle::BS_ICON, true, 16 * 16},
        {CImageButtonWithStyle::BS_ICON, false, 0},
    };
    for (const auto& c : cases)
    {
        CImageButtonWithStyle button;
        button.resize(60, 40);
        button.SetButtonStyle(c.style | CImageButtonWithStyle::BS_LEFT);
        button.SetBitmap(Filled(QSize(16, 16), Qt::red));
        // Bitmap and icon are both set to the same red square in each case, and the style bit
        // chooses which of them is drawn. Drawing both side by side would double the count.
        button.setIcon(QIcon(Filled(QSize(16, 16), Qt::red)));
        button.setText(QStringLiteral("not shown"));
        button.setEnabled(c.enabled);
        // grab renders the widget into a pixmap, so the button need not be shown on a screen.
        const QImage picture = button.grab().toImage();
        EXPECT_EQ(CountColour(picture, red), c.redPixels) << c.style << " " << c.enabled;
        // A disabled button has no red pixel, and its bounding box would be null.
        if (c.enabled)
        {
            // Left-aligned in the button's content area, centred vertically.
            const QRect image = FindColour(picture, red);
            // A centred image would start at (60 - 16) / 2 = 22, so a limit of 15 tells left
            // alignment from centring and leaves room for the frame.
            EXPECT_LT(image.left(), 15);
            EXPECT_NEAR(image.center().y(), 20, 2);
        }
    }
    // Without an image the button is a plain push button with its text.
    CImageButtonWithStyle plain;
    plain.resize(60, 40);
    // The style asks for an icon but none is set, so the button has to fall back to its text.
    plain.SetButtonStyle(CImageButtonWithStyle::BS_ICON);
    plain.setText(QStringLiteral("OK"));
    EXPECT_EQ(CountColour(plain.grab().toImage(), red), 0);
}

// Runs in a child process whose library path holds the test "UxTheme.dll", so that the
// process-wide theme wrapper loads it.
TEST(ImageButtonThemedChild, DrawsTheThemedBackgroundOfItsState)
{
    // In an ordinary run of all tests the variable is not set and the test is skipped; the parent
    // test sets it for the child process.
    if (qEnvironmentVariableIsEmpty("MIRENTOL_UXTHEME_CHILD"))
        GTEST_SKIP() << "runs only as the child of ImageButton.ThemedDrawingOnlyWithAnActiveTheme";
    ASSERT_TRUE(GetUxTheme().IsLibraryLoaded());
    // RTLD_NOLOAD gives a handle only if the library is already loaded. It is therefore the same
    // copy that the theme wrapper uses, and switching its state below affects what the button
    // sees.
    void* library = ::dlopen("UxTheme.dll", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto setActive = reinterpret_cast<void (*)(int)>(::dlsym(library, "UxThemeTestSetActive"));
    auto lastState = reinterpret_cast<int (*)()>(::dlsym(library, "UxThemeTestLastState"));
    // Both functions are called through plain pointers, so a missing symbol has to stop the test
    // here.
    ASSERT_TRUE(setActive && lastState);

    CImageButtonWithStyle button;
    button.resize(60, 40);
    button.SetButtonStyle(CImageButtonWithStyle::BS_BITMAP);
    button.SetBitmap(Filled(QSize(16, 16), Qt::red));
    // Themes switched off: the classic drawing, no call to draw a themed background.
    setActive(0);
    button.grab();
    // State 0 means that no themed background has been drawn yet. This must be checked before the
    // themed cases, which change the recorded state.
    EXPECT_EQ(lastState(), 0);

    setActive(1);
    // The rows build on one another, because nothing is reset between them: the button is still
    // default and hot when it is pressed, and still down when it is disabled. The expected states
    // thus also fix the precedence, with disabled over pressed, pressed over hot, and hot over
    // default. Reordering the rows would change the results.
    const struct
    {
        const char* name;
        std::function<void()> set;
        int state;
    } cases[] = {
        {"normal", [&] {}, CImageButtonWithStyle::PBS_NORMAL},
        {"default", [&] { button.SetButtonStyle(CImageButtonWithStyle::BS_BITMAP | 0x1); },
         CImageButtonWithStyle::PBS_DEFAULTED},
        {"hot", [&] { button.setAttribute(Qt::WA_UnderMouse, true); }, CImageButtonWithStyle::PBS_HOT},
        {"pressed", [&] { button.setDown(true); }, CImageButtonWithStyle::PBS_PRESSED},
        {"disabled", [&] { button.setEnabled(false); }, CImageButtonWithStyle::PBS_DISABLED},
    };
    for (const auto& c : cases)
    {
        c.set();
        const QImage picture = button.grab().toImage();
        EXPECT_EQ(lastState(), c.state) << c.name;
        // The themed background in the state's colour, the image on top (greyed when disabled).
        EXPECT_GT(CountColour(picture, qRgb(10 * c.state, 200, 100)), 1000) << c.name;
        // The image must lie unscaled on top of the background, 16 * 16 = 256 red pixels, or none
        // once it is greyed.
        EXPECT_EQ(CountColour(picture, qRgb(255, 0, 0)),
                  c.state == CImageButtonWithStyle::PBS_DISABLED ? 0 : 256)
            << c.name;
    }
}

TEST(ImageButton, ThemedDrawingOnlyWithAnActiveTheme)
{
    // A new process is needed because the loader reads the library path at program start, and the
    // process-wide wrapper here already works without a library.
    QProcess child;
    TestSupport::StartSelf(child, QStringLiteral("ImageButtonThemedChild.*"),
                           {{QStringLiteral("MIRENTOL_UXTHEME_CHILD"), QStringLiteral("1")},
                            {QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(UXTHEME_TEST_DIR)}});
    // Bounded to a minute, so a hanging child fails the test instead of blocking the run.
    ASSERT_TRUE(child.waitForFinished(60000));
    // The exit code is meaningful only after a normal exit, so a crash is checked for separately.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}
