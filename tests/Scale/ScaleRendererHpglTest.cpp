// The HP-GL output: the document's commands, blocks, pens, strokes and labels; hp2xx reading the plot
// files; and the blocks reaching a plotter on a pseudo-terminal, in order, or a clear failure when
// the port is missing or vanishes mid-plot.
#include "ScaleRendererHpgl.h"

#include "PtyPlotter.h"
#include "ScaleCircle.h"
#include "ScaleLayer.h"
#include "ScaleLine.h"
#include "ScaleTestSupport.h"
#include "SerialDriverScope.h"
#include "ScaleText.h"

#include "SerialPort.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<CScaleText> HpglText(const QString& text, int align, int orientation, int size = 300)
{
    auto object = std::make_unique<CScaleText>(1000, 1000, 500, 300, size, QStringLiteral("Arial"), text, QString(),
                                               QString(), RGB(0, 0, 255));
    object->SetAlign(align);
    object->SetOrientation(orientation);
    return object;
}

const QByteArray kHpglLayer = "id=\"1\" name_de=\"L\" printable=\"TRUE\"";

CScaleRendererHpgl& PreparedHpgl(CScaleRendererHpgl& renderer)
{
    renderer.Begin();
    renderer.SetMaxSize(20000, 20000);
    renderer.SetPenWidth(50);
    renderer.SetDataBlockDelay(0);
    return renderer;
}
} // namespace

TEST(ScaleRendererHpgl, DocumentCommands)
{
    CScale scale;
    scale.SetSize(5000, 5000);
    CScaleLayer* layer = scale.AddLayer(QStringLiteral("L"));
    layer->AddObject(std::make_unique<CScaleLine>(0, 0, 1000, 0, RGB(255, 0, 0), 300), FALSE);
    layer->AddObject(HpglText(QStringLiteral("12345"), CScaleText::kRight, 0), FALSE);
    layer->AddObject(HpglText(QStringLiteral("12345"), CScaleText::kCenter, 0), FALSE);
    layer->AddObject(HpglText(QString::fromUtf8("Bär a\x01"), CScaleText::kLeft, 90), FALSE);

    // The plot file goes to this test's own runtime folder.
    TestSupport::TempDir temp;
    TestSupport::ScopedEnv runtime("MIRENTOL_RUNTIME_DIR", QFile::encodeName(temp.Path()).constData());
    CScaleRendererHpgl renderer;
    PreparedHpgl(renderer);
    renderer.SetPen(RGB(255, 0, 0), 2);
    renderer.SetCharReplacement({{QString::fromUtf8("ä"), QStringLiteral("ae")}});
    renderer.SetExtraInitCommands(QStringLiteral("PA 0,0;"));
    renderer.SetEmulateThickPen(TRUE);
    ASSERT_TRUE(renderer.Output(&scale, 0));
    const QByteArray document = renderer.GetDocument();

    // The start, blanks removed, no separators; the extra commands as entered.
    EXPECT_TRUE(document.startsWith("INIP0,0,8000,8000SC0,20000,0,20000VS1PA 0,0;SP2")) << document.toStdString();
    // A 3 mm line with a 0.5 mm pen: 7 strokes, each from its start to its end.
    EXPECT_TRUE(document.contains("SP2PU0,-150PD1000,-150PU0,-100PD1000,-100PU0,-50PD1000,-50PU0,0PD1000,0"
                                  "PU0,50PD1000,50PU0,100PD1000,100PU0,150PD1000,150"));
    // One size and one direction for texts that share them; counts before the replacement.
    EXPECT_EQ(document.count("SI"), 1);
    EXPECT_TRUE(document.contains("SI0.157500,0.300000"));
    EXPECT_EQ(document.count("DI"), 1);
    EXPECT_TRUE(document.contains("SP1PU1500,1000CP-5,0LB12345\x03"));
    EXPECT_TRUE(document.contains("PU1250,1000CP-2.5,0LB12345\x03"));
    // Replaced characters, blanks kept, control characters left out, the label terminated.
    EXPECT_TRUE(document.contains("PU1500,1000DI0,1LBBaer a\x03SP0PU20000,20000"));
    EXPECT_TRUE(document.endsWith("SP0PU20000,20000"));

    // The plot file in the runtime folder holds the same.
    EXPECT_EQ(TestSupport::ReadFile(temp.File(QStringLiteral("TQS_PLOT.hgl"))), document);

    // Without emulation every line is one stroke; a missing colour takes pen 1.
    renderer.End();
    renderer.SetEmulateThickPen(FALSE);
    ASSERT_TRUE(renderer.Output(&scale, 0));
    EXPECT_TRUE(renderer.GetDocument().contains("VS1PA 0,0;SP1PU0,0PD1000,0SI"));
    EXPECT_FALSE(renderer.Output(nullptr, 0));
}

TEST(ScaleRendererHpgl, BlocksHoldWholeCommands)
{
    CScaleRendererHpgl renderer;
    renderer.SetMaxDataBlockSize(16);
    renderer.AddCommand("PD 1000, 100", TRUE); // 10 characters
    renderer.AddCommand("PU 10000, 100", TRUE); // 11: does not fit any more
    renderer.AddCommand("", TRUE);
    renderer.AddCommand("SP1", TRUE);
    renderer.AddCommand("LB a longer label than a block\x03", FALSE);
    EXPECT_EQ(renderer.GetDataBlocks(),
              (QList<QByteArray>{"PD1000,100", "PU10000,100SP1", "LB a longer label than a block\x03"}));
}

TEST(ScaleRendererHpgl, PlotterReceivesEveryBlockInOrder)
{
    CScale scale;
    ASSERT_TRUE(ScaleTest::ReadScaleText(
        scale, ScaleTest::ScaleWithLayer("<scaleobject type=\"LINE\" x=\"0\" y=\"0\" x2=\"1000\" y2=\"1000\" penwidth=\"1\"/>"
                                         "<scaleobject type=\"CIRCLE\" x=\"500\" y=\"500\" radius=\"400\" alpha1=\"0\" "
                                         "alpha2=\"360\" penwidth=\"1\"/>",
                                         kHpglLayer)));
    CScaleRendererHpgl renderer;
    PreparedHpgl(renderer).SetMaxDataBlockSize(64);
    ASSERT_TRUE(renderer.Output(&scale, 0));
    ASSERT_GT(renderer.GetDataBlocks().size(), 10);
    {
        ScaleTest::CPtyPlotter plotter(41);
        ASSERT_TRUE(plotter.Ok());
        ASSERT_TRUE(renderer.SendToPort(41, 9600, 8, 0, 0));
        QByteArray received;
        for (int i = 0; i < 200 && received.size() < renderer.GetDocument().size(); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            received = plotter.Received();
        }
        EXPECT_EQ(received, renderer.GetDocument());
    }
    // The port vanishes after the first blocks: the rest is not sent, the failure is reported.
    {
        ScaleTest::CPtyPlotter plotter(42, 100);
        ASSERT_TRUE(plotter.Ok());
        renderer.SetDataBlockDelay(50); // the plotter reads between the blocks
        EXPECT_FALSE(renderer.SendToPort(42, 9600, 8, 0, 0));
        EXPECT_LT(plotter.Received().size(), renderer.GetDocument().size());
    }
    // No such port at all.
    TestSupport::TempDir dir;
    ASSERT_TRUE(Platform::SetSerialDevicePath(43, dir.File(QStringLiteral("nothing-here"))));
    EXPECT_FALSE(renderer.SendToPort(43, 9600, 8, 0, 0));
    Platform::SetSerialDevicePath(43, QString());
    // A port whose driver keeps 8 data bits where 7 are asked: not a byte is sent.
    {
        ScaleTest::CPtyPlotter plotter(44);
        ASSERT_TRUE(plotter.Ok());
        {
            TestSupport::SerialDriverScope driver(TestSupport::KeepEightDataBits);
            EXPECT_FALSE(renderer.SendToPort(44, 9600, 7, 0, 0));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(plotter.Received().isEmpty()) << plotter.Received().size();
    }
}

namespace
{
// hp2xx's drawing of a plot file as SVG: the number of pen paths; false when hp2xx failed or
// complained.
bool Hp2xxPaths(const TestSupport::TempDir& dir, const QString& name, const QByteArray& plot, int& paths,
                QByteArray& output)
{
    const QString file = dir.Write(name + QStringLiteral(".hgl"), plot);
    const QString svg = dir.File(name + QStringLiteral(".svg"));
    int exitCode = -1;
    if (!ScaleTest::RunTool(QStringLiteral("hp2xx"), {QStringLiteral("-m"), QStringLiteral("svg"), QStringLiteral("-f"), svg, file},
                            output, exitCode))
        return false;
    const QByteArray drawing = TestSupport::ReadFile(svg);
    paths = static_cast<int>(drawing.count("<path "));
    // Arcs whose end angle is a multiple of 3 degrees repeat their end point: hp2xx notes the zero
    // segment and skips it, which is no complaint about the file.
    const QByteArray lower = output.toLower().replace("warning: zero line segment length -- skipped", "");
    return exitCode == 0 && !drawing.isEmpty() && !lower.contains("warning") && !lower.contains("error") &&
           !lower.contains("unknown");
}
} // namespace

TEST(ScaleRendererHpgl, Hp2xxReadsThePlots)
{
    TestSupport::TempDir dir;
    TestSupport::ScopedEnv runtime("MIRENTOL_RUNTIME_DIR", QFile::encodeName(dir.Path()).constData());
    // A label followed by a line: the line is drawn as a line, not as more label text.
    CScale labelled;
    ASSERT_TRUE(ScaleTest::ReadScaleText(
        labelled, ScaleTest::ScaleWithLayer("<scaleobject type=\"TEXT\" x=\"100\" y=\"100\" width=\"500\" height=\"300\" "
                                            "textsize=\"300\" text_de=\"Skt 10\" fontname=\"Arial\"/>",
                                            kHpglLayer)));
    CScaleRendererHpgl renderer;
    PreparedHpgl(renderer);
    ASSERT_TRUE(renderer.Output(&labelled, 0));
    int labelPaths = 0;
    QByteArray output;
    ASSERT_TRUE(Hp2xxPaths(dir, QStringLiteral("label"), renderer.GetDocument(), labelPaths, output)) << output.toStdString();
    EXPECT_GE(labelPaths, 5); // the characters' strokes
    labelled.GetLayer(0)->AddObject(std::make_unique<CScaleLine>(5000, 5000, 9000, 5000, 0, 1), FALSE);
    ASSERT_TRUE(renderer.Output(&labelled, 0));
    int withLine = 0;
    ASSERT_TRUE(Hp2xxPaths(dir, QStringLiteral("labelline"), renderer.GetDocument(), withLine, output))
        << output.toStdString();
    EXPECT_EQ(withLine, labelPaths + 1);

    ScaleTest::RequirePinnedFont();
    for (const QString& name : ScaleTest::ShippedDefinitions())
    {
        SCOPED_TRACE(name.toStdString());
        CScale scale;
        ASSERT_TRUE(ScaleTest::LoadShippedWithMarks(scale, name));
        CScaleRendererHpgl plot;
        PreparedHpgl(plot).SetEmulateThickPen(TRUE);
        ASSERT_TRUE(plot.Output(&scale, 0));
        int paths = 0;
        ASSERT_TRUE(Hp2xxPaths(dir, name, plot.GetDocument(), paths, output)) << output.toStdString();
        EXPECT_GT(paths, 50);
    }
}
