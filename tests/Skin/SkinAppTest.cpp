// The application object's skin operations: the module's own resources and the "CSkinManager" trace.
#include "SkinManager.h"
#include "WinAppEx.h"

#include "TraceLogCapture.h"

#include <QWidget>

#include <gtest/gtest.h>

// Takes one application object through loading a skin, attaching a window, detaching it and
// unloading, where later steps rely on the state left by earlier ones. Resource 52 does not load,
// so attaching fails until 51 has been loaded. The checks look into the shared CSkinManager
// directly, and the end of the inner block, which destroys the application, must leave no skin
// there.
TEST(SkinApp, LoadsTheSkinFromItsResourcesAttachesAndUnloads)
{
    CTraceLogCapture log;
    QWidget window;
    {
        CWinAppEx app(QStringLiteral("SkinTestModule"));
        EXPECT_FALSE(app.LoadSkinFromResource("XpBlue", 52, 50));
        EXPECT_FALSE(app.SkinWindow(&window, "XpBlue", true, true));
        ASSERT_TRUE(app.LoadSkinFromResource("XpBlue", 51, 50));
        // The mark limits the search to lines traced by the attach call, which must report the
        // menu height exactly once.
        const qsizetype mark = log.Mark();
        ASSERT_TRUE(app.SkinWindow(&window, "XpBlue", true, true));
        const QStringList lines = log.Lines(mark);
        EXPECT_TRUE(lines.filter("SkinManager.cpp[").filter("] menuHeight=0").size() == 1) << lines.join("\n").toStdString();
        EXPECT_TRUE(app.UnskinWindow(&window));
        EXPECT_FALSE(app.UnskinWindow(&window));
        ASSERT_TRUE(app.SkinWindow(&window, "XpBlue", false, false));
        app.UnloadSkin("XpBlue");
        EXPECT_EQ(CSkinManager::GetInstance()->WindowCount(), 0);
        EXPECT_FALSE(app.SkinWindow(&window, "XpBlue", false, false));
        ASSERT_TRUE(app.LoadSkinFromResource("XpBlue", 51, 50));
        ASSERT_TRUE(app.SkinWindow(&window, "XpBlue", false, false));
        app.UnloadAllSkins();
        EXPECT_EQ(CSkinManager::GetInstance()->FindSkin("XpBlue"), nullptr);
        ASSERT_TRUE(app.LoadSkinFromResource("XpBlue", 51, 50));
    }
    // The application object took the manager with it.
    EXPECT_EQ(CSkinManager::GetInstance()->FindSkin("XpBlue"), nullptr);
    CSkinManager::DestroyInstance();
}
