// The page protocol of the main dialog as a controller: what the page that is left is asked, a
// page that refuses, Back and Next.
#include "PageNavigator.h"

#include <QList>
#include <QPair>

#include <gtest/gtest.h>

using Page = CPageNavigator::Page;

// Records what the navigator does; a page in refuse answers the leave message with 1.
class NavigationRecorder
{
public:
    // Page and wParam of each leave message, in the order sent. The entry is made before the
    // answer, so a refused leave is recorded too.
    QList<QPair<Page, int>> asked;
    QList<Page> shown;
    QList<Page> hidden;
    QList<Page> checked;
    QList<Page> refuse;

    // The hooks capture this, so the recorder has to outlive the navigator that holds them. The
    // tests declare the recorder before the navigator for that reason. The return type needs its
    // class name, because this method has the same name as the type.
    CPageNavigator::Hooks Hooks()
    {
        CPageNavigator::Hooks hooks;
        hooks.leave = [this](Page page, int wParam) {
            asked.append({page, wParam});
            // 1 refuses and 0 lets the page go. The list is read at the time of the call, so a
            // test can fill refuse after the hooks were handed over.
            return refuse.contains(page) ? 1 : 0;
        };
        hooks.hide = [this](Page page) { hidden.append(page); };
        hooks.show = [this](Page page) { shown.append(page); };
        hooks.updateNavigation = [this](Page page) { checked.append(page); };
        return hooks;
    }
};

// Only the substance page gets a wParam other than 0 here: 2 on the way to the device or
// configuration page, but 0 on the way to the results. The value depends on the pair of pages, not
// on the page that is left alone.
TEST(DastropeNavigation, LeaveParamOfEachSwitch)
{
    const struct
    {
        Page from;
        Page to;
        int wParam;
    } cases[] = {
        {CPageNavigator::DEVICE, CPageNavigator::RESULTS, 0},
        {CPageNavigator::DEVICE, CPageNavigator::SUBSTANCE, 0},
        {CPageNavigator::SUBSTANCE, CPageNavigator::DEVICE, 2},
        {CPageNavigator::SUBSTANCE, CPageNavigator::CONFIGURATION, 2},
        {CPageNavigator::SUBSTANCE, CPageNavigator::RESULTS, 0},
        {CPageNavigator::RESULTS, CPageNavigator::DEVICE, 0},
        {CPageNavigator::CONFIGURATION, CPageNavigator::SUBSTANCE, 0},
    };
    for (const auto& c : cases)
    {
        NavigationRecorder recorder;
        CPageNavigator navigator(recorder.Hooks());
        // Reaching the start page must leave no trace in asked or hidden. Both lists are not
        // cleared before the second switch, yet exactly one entry is expected in each afterwards.
        navigator.SetActivePage(c.from);
        ASSERT_TRUE(navigator.SetActivePage(c.to));
        ASSERT_EQ(recorder.asked.size(), 1);
        EXPECT_EQ(recorder.asked[0].first, c.from);
        EXPECT_EQ(recorder.asked[0].second, c.wParam) << c.from << " -> " << c.to;
        EXPECT_EQ(recorder.hidden, QList<Page>{c.from});
        EXPECT_EQ(navigator.Current(), c.to);
    }
}

TEST(DastropeNavigation, ARefusingPageStaysAndIsCheckedAgain)
{
    NavigationRecorder recorder;
    CPageNavigator navigator(recorder.Hooks());
    navigator.SetActivePage(CPageNavigator::SUBSTANCE);
    // The refusal begins only after the substance page has become current, so the first switch is
    // not affected by it.
    recorder.refuse = {CPageNavigator::SUBSTANCE};
    // Drops what the first switch recorded, so that the later comparison sees only the update made
    // by the refused switch.
    recorder.checked.clear();
    EXPECT_FALSE(navigator.SetActivePage(CPageNavigator::RESULTS));
    EXPECT_EQ(navigator.Current(), CPageNavigator::SUBSTANCE);
    EXPECT_TRUE(recorder.hidden.isEmpty());
    // This list was not cleared: its one entry comes from the first switch, so the refused one
    // showed no page, not even the current one again.
    EXPECT_EQ(recorder.shown, QList<Page>{CPageNavigator::SUBSTANCE});
    // The refusing page's own button, not the pressed one.
    EXPECT_EQ(recorder.checked, QList<Page>{CPageNavigator::SUBSTANCE});
    // Switching to the current page asks nobody.
    recorder.asked.clear();
    // False means that no switch took place. It does not tell a refusal from a request for the
    // page that is already current.
    EXPECT_FALSE(navigator.SetActivePage(CPageNavigator::SUBSTANCE));
    EXPECT_TRUE(recorder.asked.isEmpty());
}

TEST(DastropeNavigation, BackAndNext)
{
    const struct
    {
        Page from;
        bool back; // true: Back, false: Next
        Page to;
        // Next from the device page costs two messages: Next asks the page itself, then the switch
        // asks it again. The other moves cost one, and a button without a target sends none.
        int asks;  // leave messages sent
        bool backEnabled;
        bool nextEnabled;
    } cases[] = {
        {CPageNavigator::DEVICE, true, CPageNavigator::DEVICE, 0, false, true},
        {CPageNavigator::DEVICE, false, CPageNavigator::SUBSTANCE, 2, false, true},
        {CPageNavigator::SUBSTANCE, true, CPageNavigator::DEVICE, 1, true, true},
        {CPageNavigator::SUBSTANCE, false, CPageNavigator::RESULTS, 1, true, true},
        {CPageNavigator::RESULTS, true, CPageNavigator::SUBSTANCE, 1, true, false},
        {CPageNavigator::RESULTS, false, CPageNavigator::RESULTS, 0, true, false},
        {CPageNavigator::CONFIGURATION, true, CPageNavigator::CONFIGURATION, 0, false, false},
        {CPageNavigator::CONFIGURATION, false, CPageNavigator::CONFIGURATION, 0, false, false},
    };
    for (const auto& c : cases)
    {
        NavigationRecorder recorder;
        CPageNavigator navigator(recorder.Hooks());
        navigator.SetActivePage(c.from);
        EXPECT_EQ(CPageNavigator::BackEnabled(c.from), c.backEnabled) << c.from;
        EXPECT_EQ(CPageNavigator::NextEnabled(c.from), c.nextEnabled) << c.from;
        // The return value is not used. The page reached and the number of messages tell whether a
        // move took place, also for the rows where the page stays.
        c.back ? navigator.Back() : navigator.Next();
        EXPECT_EQ(navigator.Current(), c.to) << c.from << (c.back ? " back" : " next");
        EXPECT_EQ(recorder.asked.size(), c.asks) << c.from << (c.back ? " back" : " next");
    }
}

TEST(DastropeNavigation, NextStaysWhenTheDevicePageRefusesAtOnce)
{
    NavigationRecorder recorder;
    CPageNavigator navigator(recorder.Hooks());
    navigator.SetActivePage(CPageNavigator::DEVICE);
    recorder.refuse = {CPageNavigator::DEVICE};
    // The refusal comes in answer to the first of the two messages that Next sends from this page,
    // so the switch with its second message is not reached.
    EXPECT_FALSE(navigator.Next());
    EXPECT_EQ(navigator.Current(), CPageNavigator::DEVICE);
    // Asked once with wParam 0, and not again by a switch.
    ASSERT_EQ(recorder.asked.size(), 1);
    EXPECT_EQ(recorder.asked[0].second, 0);
}
