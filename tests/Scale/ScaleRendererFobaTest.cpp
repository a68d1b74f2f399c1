// The laser command text: strokes, circles, texts in the laser program's code page, placement and
// the parameter set; a "*" in a text refusing the output; and the automation object, which does not
// exist here (Begin fails, the copy file is still written) and a recording stand-in through which
// the two calls are seen, and through which a call fails.
#include "ScaleRendererFoba.h"

#include "CodePage.h"
#include "ScaleCircle.h"
#include "ScaleLayer.h"
#include "ScaleLine.h"
#include "ScaleTestSupport.h"
#include "ScaleText.h"

#include "Prompt.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace
{
struct FobaCall
{
    int dispId;
    QString text;
    long mode;
};

// Stands in for the laser program: notes each call; fails a method when asked (its dispatch id).
class CRecordingFobaDocument : public IFobaDocument
{
public:
    CRecordingFobaDocument(QList<FobaCall>& calls, int failing) : m_calls(calls), m_failing(failing) {}
    HRESULT LoadCommands(const QString& commands, long mode, short& result) override
    {
        m_calls.append({kDispIdLoadCommands, commands, mode});
        result = 1;
        return m_failing == kDispIdLoadCommands ? RPC_E_DISCONNECTED : S_OK;
    }
    HRESULT Run(short mode) override
    {
        m_calls.append({kDispIdRun, QString(), mode});
        return m_failing == kDispIdRun ? RPC_E_DISCONNECTED : S_OK;
    }

private:
    QList<FobaCall>& m_calls;
    int m_failing;
};

struct FobaStandInScope
{
    FobaStandInScope(QList<FobaCall>& calls, int failing = 0)
    {
        IFobaDocument::SetFactory([&calls, failing](std::unique_ptr<IFobaDocument>& document) {
            document = std::make_unique<CRecordingFobaDocument>(calls, failing);
            return S_OK;
        });
        CScaleRenderer::SetFontFileSource(
            [] { return QList<Platform::FontFileValue>{{QStringLiteral("Arial (TrueType)"), QStringLiteral("arial.TTF")}}; });
    }
    ~FobaStandInScope()
    {
        IFobaDocument::SetFactory(nullptr);
        CScaleRenderer::SetFontFileSource(nullptr);
    }
};

std::unique_ptr<CScaleText> FobaText(const QString& text, int size, int align, int orientation)
{
    auto object = std::make_unique<CScaleText>(1000, 2000, 400, 300, size, QStringLiteral("Arial"), text, QString(),
                                               QString(), 0);
    object->SetAlign(align);
    object->SetOrientation(orientation);
    return object;
}

QStringList FobaLines(const CScaleRendererFoba& renderer)
{
    QStringList lines = Platform::DecodeWindows1252(renderer.GetCommandText()).split(u'\n');
    lines.removeLast(); // every line ends with a line feed
    return lines;
}
} // namespace

TEST(ScaleRendererFoba, CommandText)
{
    QList<FobaCall> calls;
    FobaStandInScope standIn(calls);
    CScale scale;
    ASSERT_TRUE(ScaleTest::ReadScaleText(scale, "<scale width=\"5000\" height=\"5000\"><fobaextras parameterset=\"Stahl 2\"/>"
                                                "</scale>"));
    CScaleLayer* layer = scale.AddLayer(QStringLiteral("L"));
    layer->AddObject(std::make_unique<CScaleLine>(0, 0, 1000, 0, 0, 50), FALSE);
    layer->AddObject(std::make_unique<CScaleLine>(0, 0, 0, 1000, 0, 16), FALSE);
    layer->AddObject(std::make_unique<CScaleLine>(0, 0, 1000, 1000, 0, 15), FALSE);
    layer->AddObject(FobaText(QStringLiteral("a/b"), 5, CScaleText::kLeft, 90), FALSE);
    layer->AddObject(FobaText(QStringLiteral("x"), 250, CScaleText::kRight, 0), FALSE);
    layer->AddObject(FobaText(QString(), 250, CScaleText::kRight, 0), FALSE);

    CScaleRendererFoba renderer;
    renderer.SetZeroPoint(0, 0);
    ASSERT_TRUE(renderer.RenderScale(&scale));
    // Moved by one beam width on both axes (no offsets); 7 strokes 0.08 mm apart, alternating.
    EXPECT_EQ(FobaLines(renderer),
              (QStringList{"*param=Stahl 2*",
                           "*po=0.08,-0.16*", "*li=10.08,-0.16*", "*po=10.08,-0.08*", "*li=0.08,-0.08*",
                           "*po=0.08,0.00*", "*li=10.08,0.00*", "*po=10.08,0.08*", "*li=0.08,0.08*",
                           "*po=0.08,0.16*", "*li=10.08,0.16*", "*po=10.08,0.24*", "*li=0.08,0.24*",
                           "*po=0.08,0.32*", "*li=10.08,0.32*",
                           // a vertical line widens along x
                           "*po=0.00,0.08*", "*li=0.00,10.08*", "*po=0.08,10.08*", "*li=0.08,0.08*",
                           "*po=0.16,0.08*", "*li=0.16,10.08*",
                           // under twice the beam: one stroke
                           "*po=0.08,0.08*", "*li=10.08,10.08*",
                           "*tt=arial ho=0.10 fl po=10.18,20.08 wi=270 fbe=3.00*a//b*fba wi=0*",
                           "*tt=arial ho=2.50 fr po=10.08,20.08 fbe=4.00*x*fba*"}));

    // A circle of pen width 1: its centre, then one stroke per segment of the arc; an offset of 10
    // keeps the scale where it is.
    CScale round;
    ASSERT_TRUE(ScaleTest::ReadScaleText(round, "<scale width=\"1000\" height=\"1000\" offsetx=\"10\"/>"));
    round.AddLayer(QStringLiteral("L"))->AddObject(std::make_unique<CScaleCircle>(500, 500, 300, 0, 90, 0, 1), FALSE);
    ASSERT_TRUE(renderer.RenderScale(&round));
    const QStringList lines = FobaLines(renderer);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("*mi=5.10,5.08*"));
    const qsizetype segments = CScaleCircle(500, 500, 300, 0, 90, 0, 1).GetPoints().size() - 1;
    EXPECT_GE(segments, 30); // 0, 3, ... 90 degrees
    EXPECT_EQ(lines.filter(QStringLiteral("*po=")).size(), segments);
    EXPECT_EQ(lines.filter(QStringLiteral("*li=")).size(), segments);
    EXPECT_EQ(lines.at(1), QStringLiteral("*po=8.10,5.08*"));
}

// Texts reach the laser in its code page (Windows-1252): the command text and its copy hold those
// bytes, the program gets the same characters; what the code page lacks is "?".
TEST(ScaleRendererFoba, TextsAreInTheLaserProgramsCodePage)
{
    TestSupport::TempDir dir;
    TestSupport::ScopedEnv runtime("MIRENTOL_RUNTIME_DIR", QFile::encodeName(dir.Path()).constData());
    QList<FobaCall> calls;
    FobaStandInScope standIn(calls);
    CScale scale;
    scale.SetSize(1000, 1000);
    scale.AddLayer(QStringLiteral("L"))->AddObject(FobaText(QString::fromUtf8("„Öl“ 5 € – 2 m³ ☃"), 250, 0, 0), FALSE);
    CScaleRendererFoba renderer;
    ASSERT_TRUE(renderer.Begin());
    ASSERT_TRUE(renderer.Output(&scale, 0));
    const QByteArray bytes = "\x84\xD6l\x93 5 \x80 \x96 2 m\xB3 ?";
    EXPECT_TRUE(renderer.GetCommandText().contains("*" + bytes + "*fba")) << renderer.GetCommandText().toStdString();
    EXPECT_TRUE(TestSupport::ReadFile(dir.File(QStringLiteral("TQS_FOBA.bia"))).contains(bytes));
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_TRUE(calls[0].text.contains(QString::fromUtf8("*„Öl“ 5 € – 2 m³ ?*fba")));
}

TEST(ScaleRendererFoba, StandInGetsBothCallsAndFailuresFailTheOutput)
{
    TestSupport::TempDir dir;
    TestSupport::ScopedEnv runtime("MIRENTOL_RUNTIME_DIR", QFile::encodeName(dir.Path()).constData());
    CScale scale;
    scale.SetSize(1000, 1000);
    scale.AddLayer(QStringLiteral("L"))->AddObject(std::make_unique<CScaleLine>(0, 0, 100, 0, 0, 1), FALSE);
    QList<FobaCall> calls;
    {
        FobaStandInScope standIn(calls);
        CScaleRendererFoba renderer;
        ASSERT_TRUE(renderer.Begin());
        EXPECT_TRUE(renderer.IsOpen());
        ASSERT_TRUE(renderer.Output(&scale, 0));
        ASSERT_EQ(calls.size(), 2);
        EXPECT_EQ(calls[0].dispId, 17);
        EXPECT_EQ(calls[0].text, Platform::DecodeWindows1252(renderer.GetCommandText()));
        EXPECT_EQ(calls[0].mode, 1);
        EXPECT_EQ(calls[1].dispId, 2);
        EXPECT_EQ(calls[1].mode, 1);
        EXPECT_EQ(TestSupport::ReadFile(dir.File(QStringLiteral("TQS_FOBA.bia"))),
                  QByteArray(renderer.GetCommandText()).replace("\n", "\r\n"));
    }
    // A call the program does not take (it went away) fails the output, says which call failed
    // and ends the renderer: the next output must start the program again.
    const struct
    {
        int failing;
        const char* named;
    } failures[] = {{IFobaDocument::kDispIdLoadCommands, "Methode 17 (LoadCommands)"},
                    {IFobaDocument::kDispIdRun, "Methode 2 (Run)"}};
    for (const auto& [failing, named] : failures)
    {
        SCOPED_TRACE(failing);
        calls.clear();
        FobaStandInScope standIn(calls, failing);
        CScaleRendererFoba renderer;
        ASSERT_TRUE(renderer.Begin());
        EXPECT_FALSE(renderer.Output(&scale, 0));
        EXPECT_EQ(calls.size(), failing == IFobaDocument::kDispIdRun ? 2 : 1);
        EXPECT_FALSE(renderer.IsOpen());
        EXPECT_TRUE(renderer.GetFailure().contains(QLatin1String(named)))
            << renderer.GetFailure().toStdString();
        EXPECT_TRUE(renderer.GetFailure().contains(QStringLiteral("0x80010108")));
        // Not open, nothing to say: the caller tells that the program could not be started.
        EXPECT_FALSE(renderer.Output(&scale, 0));
        EXPECT_TRUE(renderer.GetFailure().isEmpty());
        EXPECT_EQ(calls.size(), failing == IFobaDocument::kDispIdRun ? 2 : 1);
    }
}

TEST(ScaleRendererFoba, StarInATextRefusesTheOutput)
{
    TestSupport::TempDir dir;
    TestSupport::ScopedEnv runtime("MIRENTOL_RUNTIME_DIR", QFile::encodeName(dir.Path()).constData());
    QList<FobaCall> calls;
    FobaStandInScope standIn(calls);
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    CScale scale;
    scale.SetSize(1000, 1000);
    scale.AddLayer(QStringLiteral("L"))->AddObject(FobaText(QStringLiteral("1*po=0,0*"), 250, 0, 0), FALSE);
    CScaleRendererFoba renderer;
    ASSERT_TRUE(renderer.Begin());
    EXPECT_FALSE(renderer.Output(&scale, 0));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("TQS_FOBA.bia"))));
    // The refusal is the caller's to show (once).
    EXPECT_TRUE(answerer.asked.isEmpty());
    EXPECT_TRUE(renderer.GetFailure().contains(QStringLiteral("'1*po=0,0*'")));
}

TEST(ScaleRendererFoba, WithoutTheLaserProgramBeginFailsAndTheFileIsWritten)
{
    TestSupport::TempDir dir;
    TestSupport::ScopedEnv runtime("MIRENTOL_RUNTIME_DIR", QFile::encodeName(dir.Path()).constData());
    CScale scale;
    scale.SetSize(1000, 1000);
    scale.AddLayer(QStringLiteral("L"))->AddObject(std::make_unique<CScaleLine>(0, 0, 100, 0, 0, 1), FALSE);
    CScaleRendererFoba renderer;
    EXPECT_FALSE(renderer.Begin());
    EXPECT_FALSE(renderer.IsOpen());
    EXPECT_FALSE(renderer.Output(&scale, 0));
    EXPECT_TRUE(TestSupport::ReadFile(dir.File(QStringLiteral("TQS_FOBA.bia"))).startsWith("*po="));
    EXPECT_FALSE(renderer.Output(nullptr, 0));
}
