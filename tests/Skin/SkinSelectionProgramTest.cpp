// The selection program carries the "XpBlue" skin as data 213 (definition) and 214 (bitmap) of its
// module: the same skin as the calibration program's 51 and 50.
#include "SkinManager.h"

#include <gtest/gtest.h>

TEST(SkinSelectionProgram, Carries213And214AsTheSameSkin)
{
    const Platform::CModuleResources program(QStringLiteral("SkinTestModule"));
    const Platform::CModuleResources selection(QStringLiteral("Dastrope"));
    ASSERT_FALSE(selection.LoadData(213).isEmpty());
    EXPECT_EQ(selection.LoadData(213), program.LoadData(51));
    EXPECT_EQ(selection.LoadData(214), program.LoadData(50));

    CSkinManager* manager = CSkinManager::GetInstance();
    ASSERT_TRUE(manager->LoadSkinResource("XpBlue", 51, 50, program));
    ASSERT_TRUE(manager->LoadSkinResource("Selection", 213, 214, selection));
    const SkinDefinition* ours = manager->FindSkin("XpBlue");
    const SkinDefinition* theirs = manager->FindSkin("Selection");
    EXPECT_EQ(theirs->pixels, ours->pixels);
    for (int i = 0; i < SKIN_BORDER_COUNT; ++i)
        EXPECT_EQ(theirs->borders[i].active, ours->borders[i].active) << i;
    CSkinManager::DestroyInstance();
}
