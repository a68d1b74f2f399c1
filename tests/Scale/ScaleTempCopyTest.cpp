// The copies that outputs keep of what they sent ("TQS_PLOT.hgl", "TQS_MARKUS.mjb"): in the user's
// own runtime folder, never in the shared temporary folder where another user could plant the
// name, and never through a link planted at it.
#include "ScaleRendererHpgl.h"
#include "ScaleRendererMarkUs.h"

#include "ScaleLayer.h"
#include "ScaleLine.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

TEST(ScaleOutputCopies, StayInTheUsersOwnFolderAndNeverFollowALink)
{
    TestSupport::TempDir shared; // the temporary folder every user may write
    TestSupport::TempDir own;    // the user's runtime folder
    TestSupport::TempDir home;
    TestSupport::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(shared.Path()).constData());
    TestSupport::ScopedEnv runtime("MIRENTOL_RUNTIME_DIR", QFile::encodeName(own.Path()).constData());
    const QString victim = home.Write(QStringLiteral(".bashrc"), "the user's own");

    CScale scale;
    scale.SetSize(1000, 1000);
    scale.AddLayer(QStringLiteral("L"))->AddObject(std::make_unique<CScaleLine>(0, 0, 10, 10, 0, 1), FALSE);
    CScaleRendererHpgl plotter;
    plotter.Begin();
    CScaleRendererMarkUs marker;
    marker.SetTemplatePath(home.Path());
    home.Write(QStringLiteral("default.mjb"), "<MarkJob>\n<MarkSet Name=\"Scale\">\n<MarkContent>\n</MarkContent>\n</MarkSet>\n</MarkJob>\n");
    const struct
    {
        const char* name;
        std::function<void()> output;
    } cases[] = {
        {"TQS_PLOT.hgl", [&] { plotter.Output(&scale, 0); }},
        {"TQS_MARKUS.mjb", [&] { marker.Output(&scale, 0); }}, // not open: it fails after the copy
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        // Another user planted the name in the shared folder.
        ASSERT_TRUE(QFile::link(victim, shared.File(name)));
        c.output();
        EXPECT_EQ(TestSupport::ReadFile(victim), "the user's own");
        EXPECT_TRUE(QFileInfo(shared.File(name)).isSymLink());
        EXPECT_FALSE(TestSupport::ReadFile(own.File(name)).isEmpty()) << "the copy is in the user's own folder";
        EXPECT_FALSE(QFileInfo(own.File(name)).isSymLink());

        // A link at the name in the own folder is not followed either.
        ASSERT_TRUE(QFile::remove(own.File(name)));
        ASSERT_TRUE(QFile::link(victim, own.File(name)));
        c.output();
        EXPECT_EQ(TestSupport::ReadFile(victim), "the user's own");
        EXPECT_TRUE(QFileInfo(own.File(name)).isSymLink());
    }
}
