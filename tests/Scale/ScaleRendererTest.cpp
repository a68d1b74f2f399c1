// The renderer base: dispatch by kind, symbols, the common transform, the frame of RenderScale and
// the font file lookup.
#include "ScaleLine.h"
#include "ScaleSymbol.h"
#include "ScaleTestSupport.h"
#include "ScaleText.h"

#include <gtest/gtest.h>

using ScaleTest::CRecordingRenderer;

namespace
{
class CTestObject : public CScaleObject
{
public:
    // The type string can be chosen freely, so the dispatch test can offer kinds that no drawable
    // class stands for.
    explicit CTestObject(const char* type) : CScaleObject(type) {}
    void UpdateHitRegion() override {}

protected:
    QList<QPolygon> BuildHitShape() const override { return {}; }
};

// Draws the visible layers and places the scale 1000 to the right, as a renderer with a placement
// inside its output size would.
class CPlacingRenderer : public CRecordingRenderer
{
protected:
    bool ShowsLayer(const CScaleLayer& layer) const override { return layer.IsVisible(); }
    // RenderScale adds this shift to the zero point on top of the scale's own offsets, which is
    // how the frame test gets 0 + 10 + 1000 = 1010 for x.
    QPoint PlacementShift(const CScale&) const override { return QPoint(1000, 0); }
};

// Restores the process's font table source after a test that replaced it.
struct FontSourceScope
{
    // The font source is static, so a lambda left in place would outlive the locals it refers to
    // and reach into later tests.
    ~FontSourceScope() { CScaleRenderer::SetFontFileSource(nullptr); }
};
} // namespace

TEST(ScaleRenderer, DispatchesByKind)
{
    CRecordingRenderer renderer;
    const CTestObject base("BASE");
    const CTestObject lowerCase("line");
    // Null, a kind without a drawing method and a kind in the wrong case are all refused without a
    // recorded call; the type comparison is case-sensitive.
    EXPECT_FALSE(renderer.RenderObject(nullptr));
    EXPECT_FALSE(renderer.RenderObject(&base));
    EXPECT_FALSE(renderer.RenderObject(&lowerCase));
    EXPECT_TRUE(renderer.calls.isEmpty());

    const CScaleLine line(1, 2, 3, 4, 0, 1);
    const CScaleText text(0, 0, 10, 10, 10, QString(), QStringLiteral("abc"), QString(), QString(), 0);
    EXPECT_TRUE(renderer.RenderObject(&line));
    EXPECT_TRUE(renderer.RenderObject(&text));
    // A new renderer has zoom 1 and no zero point or shift, so the recorded coordinates equal
    // those given to the line.
    EXPECT_EQ(renderer.calls, (QStringList{QStringLiteral("LINE 1 2 3 4"), QStringLiteral("TEXT abc")}));

    // A symbol without sub-objects draws nothing and succeeds.
    renderer.calls.clear();
    const CScaleSymbol empty(QStringLiteral("none.sym"), 5, 5, 0, 1);
    EXPECT_TRUE(renderer.RenderObject(&empty));
    // A null symbol is a failure, unlike the empty one above; neither leaves a call behind.
    EXPECT_FALSE(renderer.RenderSymbol(nullptr));
    EXPECT_TRUE(renderer.calls.isEmpty());
}

TEST(ScaleRenderer, CommonTransform)
{
    struct Case
    {
        double zoom;
        QPoint zero;
        QPoint shift;
        QPoint in;
        QPoint out;
    };
    // Results are cut towards zero: (100 - 3) * 0.5 = 48.5 gives 48, and -3 * 0.5 = -1.5 gives -1,
    // where rounding down would give -2. In the shifted case x is (100 + 10 + 10) * 0.5 = 60 and y
    // is (200 + 20) * 0.5 + 7 = 117.
    const Case cases[] = {
        {1.0, {100, 200}, {0, 0}, {10, 20}, {110, 220}},
        {0.5, {100, 200}, {0, 0}, {10, 20}, {55, 110}},
        {0.5, {100, 200}, {0, 0}, {-3, 20}, {48, 110}},
        // Shift x counts before the zoom, shift y after it.
        {0.5, {100, 200}, {10, 7}, {10, 20}, {60, 117}},
        {0.5, {0, 0}, {0, 0}, {-3, -3}, {-1, -1}},
    };
    for (const Case& c : cases)
    {
        // A new renderer per case keeps the zoom, zero point and shift of one case out of the
        // next.
        CRecordingRenderer renderer;
        renderer.SetZoom(c.zoom);
        renderer.SetZeroPoint(c.zero.x(), c.zero.y());
        renderer.SetShift(c.shift.x(), c.shift.y());
        EXPECT_EQ(QPoint(renderer.TransformX(c.in.x()), renderer.TransformY(c.in.y())), c.out)
            << "zoom " << c.zoom << " point " << c.in.x() << "," << c.in.y();
    }
}

TEST(ScaleRenderer, RenderScaleFrame)
{
    CScale scale;
    // The flags separate the two ways of choosing layers: layer 1 only prints, layer 2 only shows,
    // layer 3 does both. The line with sortorder 1 is written after the one with sortorder 2, so
    // drawing in file order would fail the test.
    ASSERT_TRUE(ScaleTest::ReadScaleText(
        scale, "<scale width=\"4000\" height=\"3000\" offsetx=\"10\" offsety=\"20\">"
               "<layer id=\"1\" printable=\"TRUE\" visible=\"FALSE\">"
               "<scaleobject type=\"LINE\" sortorder=\"2\" x=\"0\" y=\"0\" x2=\"1\" y2=\"1\"/>"
               "<scaleobject type=\"LINE\" sortorder=\"1\" x=\"5\" y=\"5\" x2=\"6\" y2=\"6\"/></layer>"
               "<layer id=\"2\" printable=\"FALSE\" visible=\"TRUE\">"
               "<scaleobject type=\"TEXT\" text=\"hidden in print\"/></layer>"
               "<layer id=\"3\" printable=\"TRUE\" visible=\"TRUE\">"
               "<scaleobject type=\"TEXT\" text=\"both\"/></layer>"
               "</scale>"));
    CRecordingRenderer renderer;
    // The refused null scale must not open a frame: the layerEvents expected below hold a single
    // begin and end.
    EXPECT_FALSE(renderer.RenderScale(nullptr));
    renderer.SetZeroPoint(100, 200);
    // For the line starting at 5,5 the sum is 5 + 10 + 100 = 115 and 5 + 20 + 200 = 225.
    ASSERT_TRUE(renderer.RenderScale(&scale));
    // Printable layers in layer order, objects by sortorder, with the scale's offsets on the zero point.
    EXPECT_EQ(renderer.calls, (QStringList{QStringLiteral("LINE 115 225 116 226"), QStringLiteral("LINE 110 220 111 221"),
                                           QStringLiteral("TEXT both")}));
    // BeginScale already sees the zero point with the offsets added. The caller's zero point is
    // back afterwards; otherwise a second RenderScale would add the offsets again.
    EXPECT_EQ(renderer.layerEvents, (QStringList{QStringLiteral("begin 4000x3000 zero 110,220"), QStringLiteral("end")}));
    EXPECT_EQ(renderer.GetZeroPoint(), QPoint(100, 200));
    EXPECT_EQ(renderer.GetScaleWidth(), 4000);

    CPlacingRenderer placing;
    ASSERT_TRUE(placing.RenderScale(&scale));
    // With visibility as the test, layer 1 drops out and layer 2 comes in.
    EXPECT_EQ(placing.calls, (QStringList{QStringLiteral("TEXT hidden in print"), QStringLiteral("TEXT both")}));
    EXPECT_EQ(placing.layerEvents.first(), QStringLiteral("begin 4000x3000 zero 1010,20"));
    EXPECT_EQ(placing.GetZeroPoint(), QPoint(0, 0));
}

TEST(ScaleRenderer, FontFilesFromAFontTable)
{
    FontSourceScope restore;
    int reads = 0;
    QList<Platform::FontFileValue> table;
    // The table is captured by reference, so filling it later changes what the next read returns,
    // and the counter shows how often the lookup really asks.
    CScaleRenderer::SetFontFileSource([&] {
        ++reads;
        return table;
    });
    // The old value shows that a failed lookup empties the output instead of leaving it as it was.
    QString file = QStringLiteral("old");
    // An empty table is read again on the next lookup.
    EXPECT_FALSE(CScaleRenderer::FindFontFile(QStringLiteral("Courier New"), file));
    EXPECT_TRUE(file.isEmpty());
    // The lookup name is the entry without its last bracketed part and without outer spaces.
    // "Wingdings (a) (TrueType)" therefore keeps its "(a)", and an entry that is nothing but
    // "(TrueType)" keeps its whole name.
    table = {{QStringLiteral("Courier New (TrueType)"), QStringLiteral("cour.ttf")},
             {QStringLiteral("Arial Bold (TrueType)"), QStringLiteral("arialbd.ttf")},
             {QStringLiteral("  Spaced Face  (OpenType)"), QStringLiteral("spaced.otf")},
             {QStringLiteral("Marlett"), QStringLiteral("marlett.ttf")},
             {QStringLiteral("(TrueType)"), QStringLiteral("odd.ttf")},
             {QStringLiteral("Wingdings (a) (TrueType)"), QStringLiteral("wing.ttf")}};
    // A null file name means that the face must not be found. Case counts, the bracketed part is
    // no longer part of the name, and "Arial" does not match "Arial Bold".
    const std::pair<const char*, const char*> cases[] = {
        {"Courier New", "cour.ttf"}, {"Arial Bold", "arialbd.ttf"},  {"Spaced Face", "spaced.otf"},
        {"Marlett", "marlett.ttf"},  {"(TrueType)", "odd.ttf"},      {"Wingdings (a)", "wing.ttf"},
        {"courier new", nullptr},    {"Courier New (TrueType)", nullptr}, {"Arial", nullptr}};
    for (const auto& [face, expected] : cases)
    {
        file = QStringLiteral("old");
        EXPECT_EQ(CScaleRenderer::FindFontFile(QString::fromLatin1(face), file), expected != nullptr) << face;
        EXPECT_EQ(file, expected ? QString::fromLatin1(expected) : QString()) << face;
    }
    // One read met the empty table and one the filled table. The nine lookups of the loop share
    // that second read, the three failing ones included, so a miss does not cause another read.
    EXPECT_EQ(reads, 2);
    file = QStringLiteral("old");
    EXPECT_FALSE(CScaleRenderer::FindFontFile(QString(), file));
}

TEST(ScaleRenderer, FontFilesOfTheInstalledFonts)
{
    ScaleTest::RequirePinnedFont();
    QString file;
    // No source is set here, so the lookup works on the fonts of the machine. It yields a bare
    // file name without a folder, and the style belongs to the face name, as in "Liberation Mono
    // Bold".
    ASSERT_TRUE(CScaleRenderer::FindFontFile(QStringLiteral("Liberation Sans"), file));
    EXPECT_EQ(file, QStringLiteral("LiberationSans-Regular.ttf"));
    ASSERT_TRUE(CScaleRenderer::FindFontFile(QStringLiteral("Liberation Mono Bold"), file));
    EXPECT_EQ(file, QStringLiteral("LiberationMono-Bold.ttf"));
    EXPECT_FALSE(CScaleRenderer::FindFontFile(QStringLiteral("No Such Face 4711"), file));
}
