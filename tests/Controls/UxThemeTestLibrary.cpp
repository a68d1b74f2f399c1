// A visual-styles library for the tests, loaded as "UxTheme.dll": the application is themed, the
// theme is switched on or off by the test (off at first, as a user may have it), the button
// background is painted in a colour of its state and the last state drawn is kept. It lacks
// GetThemeSysSize, so that operation falls back.
#include <QPainter>
#include <QRect>

#include <cstdint>

namespace
{
int g_themeActive = 0;
int g_lastPart = 0;
int g_lastState = 0;
int g_openedClass = 0;
char g_theme;

struct Rect
{
    int32_t left, top, right, bottom;
};
} // namespace

extern "C"
{
    __attribute__((visibility("default"))) void UxThemeTestSetActive(int active)
    {
        g_themeActive = active;
    }
    __attribute__((visibility("default"))) int UxThemeTestLastState()
    {
        return g_lastState;
    }
    __attribute__((visibility("default"))) int UxThemeTestLastPart()
    {
        return g_lastPart;
    }

    __attribute__((visibility("default"))) int IsAppThemed()
    {
        return 1;
    }
    __attribute__((visibility("default"))) int IsThemeActive()
    {
        return g_themeActive;
    }
    __attribute__((visibility("default"))) uint32_t GetThemeSysColor(void*, int)
    {
        return 0x00030201;
    }

    __attribute__((visibility("default"))) void* OpenThemeData(void*, const char16_t* classList)
    {
        const char16_t button[] = u"BUTTON";
        for (int i = 0; i < 7; ++i)
            if (classList[i] != button[i])
                return nullptr;
        ++g_openedClass;
        return &g_theme;
    }

    __attribute__((visibility("default"))) int32_t CloseThemeData(void* theme)
    {
        return theme == &g_theme ? 0 : 1;
    }

    __attribute__((visibility("default"))) int32_t DrawThemeParentBackground(void*, void*, Rect*)
    {
        return 0;
    }

    __attribute__((visibility("default"))) int32_t
    DrawThemeBackground(void*, QPainter* painter, int part, int state, const Rect* rect, const Rect*)
    {
        g_lastPart = part;
        g_lastState = state;
        painter->fillRect(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)),
                          QColor(10 * state, 200, 100));
        return 0;
    }

    __attribute__((visibility("default"))) int32_t
    GetThemeBackgroundContentRect(void*, void*, int, int, const Rect* bounds, Rect* content)
    {
        *content = {bounds->left + 3, bounds->top + 3, bounds->right - 3, bounds->bottom - 3};
        return 0;
    }
}
