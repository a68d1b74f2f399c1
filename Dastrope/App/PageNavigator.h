// The page protocol of the main dialog without its widgets: which page is shown, what the page
// that is left is asked, where Back and Next lead and when they are enabled.
#pragma once

#include <functional>

class CPageNavigator
{
public:
    enum Page
    {
        NONE = -1,
        DEVICE = 0,
        SUBSTANCE = 1,
        RESULTS = 2,
        CONFIGURATION = 3
    };

    // What the navigator does with the pages: ask the page that is left (its answer; non-zero
    // keeps it), hide a page, show a page (focus and the posted enter message), and check the
    // page's tool-bar button and set Back and Next.
    struct Hooks
    {
        std::function<int(Page page, int wParam)> leave;
        std::function<void(Page page)> hide;
        std::function<void(Page page)> show;
        std::function<void(Page page)> updateNavigation;
    };

    explicit CPageNavigator(Hooks hooks) : m_hooks(std::move(hooks)) {}

    // The leave message's wParam: 2 when the substance page is left for a page other than the
    // results page, else 0.
    static int LeaveParam(Page current, Page target);
    static bool BackEnabled(Page page) { return page == SUBSTANCE || page == RESULTS; }
    static bool NextEnabled(Page page) { return page == DEVICE || page == SUBSTANCE; }

    // The switch: false when the current page refused to be left (or the target is current).
    bool SetActivePage(Page target);
    // Back: substance to device, results to substance; elsewhere nothing.
    bool Back();
    // Next: the device page is asked first (wParam 0) and only then switched from (it is asked
    // once more by the switch); the substance page goes to the results; elsewhere nothing.
    bool Next();
    Page Current() const { return m_current; }

private:
    Hooks m_hooks;
    Page m_current = NONE;
};
