// The dynamic mark sets: mark lines on line and circle bases, flow marks and labels, intermediate
// marks, the rest point, overlapping labels and the fitted label font.
#include "FittedFont.h"
#include "ScaleLine.h"
#include "ScaleTestSupport.h"
#include "ScaleText.h"

#include "Prompt.h"

#include <QFont>
#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
// A copy of the values of one object, so a list of marks stays usable after the layer is built
// again. For a text p2 stays at the origin, and for a line the text stays empty; the defaulted
// comparison includes these members too.
struct Mark
{
    QString type;
    int id;
    int sortorder;
    QPoint p1;
    QPoint p2;
    QString text;

    bool operator==(const Mark&) const = default;
};

// The set number counts from 1, as in the layer name _DYNAMIC1_, while GetDataSet counts from 0. A
// missing layer and an empty one both give an empty list, so tests that need the difference ask
// FindLayer themselves.
QList<Mark> Marks(const CScale& scale, int setNumber)
{
    QList<Mark> marks;
    const CScaleLayer* layer = scale.FindLayer(QStringLiteral("_DYNAMIC%1_").arg(setNumber));
    if (!layer)
        return marks;
    for (const auto& object : layer->GetObjects())
    {
        Mark mark{object->GetType(), object->GetId(), object->GetSortOrder(), QPoint(object->GetX(), object->GetY()),
                  QPoint(), QString()};
        if (const auto* line = dynamic_cast<const CScaleLine*>(object.get()))
            mark.p2 = QPoint(line->GetX2(), line->GetY2());
        if (const auto* text = dynamic_cast<const CScaleText*>(object.get()))
            mark.text = text->GetText();
        marks.append(mark);
    }
    return marks;
}

// Kind, id and sortorder of a mark.
QString Identity(const Mark& mark)
{
    return QStringLiteral("%1 %2 %3").arg(mark.type).arg(mark.id).arg(mark.sortorder);
}

QStringList Identities(const QList<Mark>& marks)
{
    QStringList identities;
    for (const Mark& mark : marks)
        identities.append(Identity(mark));
    return identities;
}

// The pointers belong to the layer's objects and are in the layer's order. They must be fetched
// again after another build, as GrowingLinesTakeTheirLabel does.
QList<const CScaleLine*> Lines(const CScale& scale, int setNumber)
{
    QList<const CScaleLine*> lines;
    if (const CScaleLayer* layer = scale.FindLayer(QStringLiteral("_DYNAMIC%1_").arg(setNumber)))
        for (const auto& object : layer->GetObjects())
            if (const auto* line = dynamic_cast<const CScaleLine*>(object.get()))
                lines.append(line);
    return lines;
}

QList<const CScaleText*> Labels(const CScale& scale, int setNumber)
{
    QList<const CScaleText*> labels;
    if (const CScaleLayer* layer = scale.FindLayer(QStringLiteral("_DYNAMIC%1_").arg(setNumber)))
        for (const auto& object : layer->GetObjects())
            if (const auto* text = dynamic_cast<const CScaleText*>(object.get()))
                labels.append(text);
    return labels;
}

// A horizontal base from (1000, 500) to (9000, 500) for skt 0 to 100, marks upwards: big lines 400
// long with offset 50, medium 300, small 200; labels 250 high, centred above their marks.
void HorizontalSet(DynamicDataSet& set)
{
    // Reset comes first so that changes made by an earlier case, such as another base type or a
    // rest point, do not remain. Members that are not set below rely on its defaults.
    set.Reset();
    set.baseType = DynamicDataSet::kBaseLine;
    set.xMin = 1000;
    set.yMin = 500;
    set.xMax = 9000;
    set.yMax = 500;
    set.sktMin = 0;
    set.sktMax = 100;
    set.lineAlign = DynamicDataSet::kTop;
    // Length, width, offset: a big line starts 50 above the base and ends 400 further up, at y 550
    // and 950. The three lengths differ so that a test can tell the kinds apart by length alone.
    set.bigLine = {400, 30, 50};
    set.mediumLine = {300, 20, 50};
    set.smallLine = {200, 10, 50};
    set.textSize = 250;
    set.fontName = QString::fromLatin1(ScaleTest::kPinnedFont);
    set.textPosX = DynamicDataSet::kCenter;
    set.textPosY = DynamicDataSet::kTop;
    set.labelOffsetY = 80;
}

// x of a position on the horizontal base.
int XAt(double skt)
{
    // The base is 8000 units long for 100 skt, hence 80 per skt. The cast cuts off the fraction,
    // as the mark lines do: a third of the range is 3666.67 and becomes 3666, and 12.5 becomes
    // 2000.
    return static_cast<int>(skt * 80 + 1000);
}
} // namespace

class ScaleMarks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected label widths depend on the metrics of this font, so it has to be there
        // before any layer is built. Only the first set gets a base; a test that wants marks in
        // the second one must set it up itself.
        ScaleTest::RequirePinnedFont();
        HorizontalSet(m_scale.GetDataSet(0));
    }

    CScale m_scale;
    Platform::CDefaultButtonAnswerer m_answerer;
    // The scope takes the answerer's address, so it has to be declared after it: members are
    // created in this order and destroyed in reverse, and the scope lets go before the answerer is
    // gone.
    Platform::CPromptAnswererScope m_scope{&m_answerer};
};

TEST_F(ScaleMarks, MarkLinesOnLineAndCircleBases)
{
    struct Case
    {
        const char* name;
        std::function<void(DynamicDataSet&)> base;
        double skt;
        int length;
        int offset;
        QPoint p1;
        QPoint p2;
    };
    // Turns the base upright by giving both ends the same x. It runs from y 500 to 8500, so skt 50
    // lies at 4500, and the marks now point left or right.
    auto vertical = [](DynamicDataSet& s, int align) {
        s.xMin = s.xMax = 1000;
        s.yMin = 500;
        s.yMax = 8500;
        s.lineAlign = align;
    };
    // Radius 2000 around the origin, skt 0 at 0 degrees and 100 at 90 degrees.
    auto circle = [](DynamicDataSet& s, int align) {
        s.baseType = DynamicDataSet::kBaseCircle;
        s.centreX = 0;
        s.centreY = 0;
        s.radius = 2000;
        s.alphaMin = 0;
        s.alphaMax = 90;
        s.lineAlign = align;
    };
    // The first point is the outer end, the second the one nearer the base. With TOP these are 500
    // + 50 + 400 = 950 and 550; with BOTTOM the same distances count downwards, to 50 and 450. On
    // the circle, OUT gives the radii 2400 and 2100, and IN gives 1600 and 1900.
    const Case cases[] = {
        {"horizontal, TOP", [](DynamicDataSet&) {}, 50, 400, 50, {5000, 950}, {5000, 550}},
        {"horizontal, BOTTOM", [](DynamicDataSet& s) { s.lineAlign = DynamicDataSet::kBottom; }, 50, 400, 50,
         {5000, 50}, {5000, 450}},
        {"horizontal, start", [](DynamicDataSet&) {}, 0, 400, 50, {1000, 950}, {1000, 550}},
        {"horizontal, a third", [](DynamicDataSet&) {}, 100.0 / 3, 400, 50, {3666, 950}, {3666, 550}},
        {"vertical, RIGHT", [&](DynamicDataSet& s) { vertical(s, DynamicDataSet::kRight); }, 50, 400, 50,
         {1450, 4500}, {1050, 4500}},
        {"vertical, LEFT", [&](DynamicDataSet& s) { vertical(s, DynamicDataSet::kLeft); }, 50, 400, 50, {550, 4500},
         {950, 4500}},
        {"circle, OUT", [&](DynamicDataSet& s) { circle(s, DynamicDataSet::kOut); }, 0, 300, 100, {2400, 0},
         {2100, 0}},
        {"circle, IN", [&](DynamicDataSet& s) { circle(s, DynamicDataSet::kIn); }, 0, 300, 100, {1600, 0}, {1900, 0}},
        {"circle, IN at 90 degrees", [&](DynamicDataSet& s) { circle(s, DynamicDataSet::kIn); }, 100, 300, 100,
         {0, 1600}, {0, 1900}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case changes the shared set, so it starts again from the plain horizontal one.
        // Otherwise the circle cases would hand their base to those that follow.
        HorizontalSet(m_scale.GetDataSet(0));
        c.base(m_scale.GetDataSet(0));
        // The line is returned to the caller and not put into a layer. Its pen width is 1 and its
        // colour black, whatever widths the set has for its marks.
        const std::unique_ptr<CScaleLine> line = m_scale.CreateMarkLine(c.skt, c.length, c.offset, 1);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(QPoint(line->GetX(), line->GetY()), c.p1);
        EXPECT_EQ(QPoint(line->GetX2(), line->GetY2()), c.p2);
        EXPECT_EQ(line->GetColor(), 0u);
        EXPECT_EQ(line->GetPenWidth(), 1);
    }
}

TEST_F(ScaleMarks, NoMarkLineOutsideAUsableBase)
{
    struct Case
    {
        const char* name;
        std::function<void(DynamicDataSet&)> change;
        double skt;
        int setNumber;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The positions 0 and 100 themselves are still valid, as the previous test shows for 0 on a
    // line and 100 on a circle. NaN needs a case of its own, because it is neither less than the
    // lower limit nor greater than the upper one. Only the set numbers 1 and 2 exist.
    const Case cases[] = {
        {"above the range", [](DynamicDataSet&) {}, 100.5, 1},
        {"below the range", [](DynamicDataSet&) {}, -0.5, 1},
        {"not a number", [](DynamicDataSet&) {}, nan, 1},
        {"set 3", [](DynamicDataSet&) {}, 50, 3},
        {"slanted base", [](DynamicDataSet& s) { s.yMax = 600; }, 50, 1},
        {"a point as base", [](DynamicDataSet& s) { s.xMax = s.xMin; }, 50, 1},
        {"no base", [](DynamicDataSet& s) { s.baseType = DynamicDataSet::kBaseUndefined; }, 50, 1},
        // An empty SKT range has no positions (0 / 0 would give no coordinate at all).
        {"empty SKT range", [](DynamicDataSet& s) { s.sktMax = s.sktMin = 50; }, 50, 1},
    };
    for (const Case& c : cases)
    {
        HorizontalSet(m_scale.GetDataSet(0));
        c.change(m_scale.GetDataSet(0));
        EXPECT_EQ(m_scale.CreateMarkLine(c.skt, 400, 50, c.setNumber), nullptr) << c.name;
    }
}

TEST_F(ScaleMarks, FlowMarksFollowTheSortedPoints)
{
    // The points are given in ascending order, and the build sorts them in place with the largest
    // flow value first. The index in names such as Q1_0 therefore means the rank after sorting,
    // not the order of entry.
    ScaleTest::SetPoints(m_scale.GetDataSet(0), {{10, 10}, {20, 20}, {30, 30}});
    ASSERT_TRUE(m_scale.BuildDynamicLayers(false, false, nullptr));
    const DynamicDataSet& set = m_scale.GetDataSet(0);
    EXPECT_EQ(set.points[0], (ScalePoint{30, 30}));
    EXPECT_EQ(set.points[1], (ScalePoint{20, 20}));
    EXPECT_EQ(set.points[2], (ScalePoint{10, 10}));
    EXPECT_EQ(set.points[3], ScalePoint());

    const QList<Mark> marks = Marks(m_scale, 1);
    // Three points give a label and a line each. The sort order puts a label just before its line:
    // -1 and 0 for the first point, 999 and 1000 for the second, 1999 and 2000 for the third.
    ASSERT_EQ(marks.size(), 6);
    // Label of point p (sortorder p*1000 - 1, id of its line + 1000) before its line (p*1000).
    EXPECT_EQ(marks[0].type, QStringLiteral("TEXT"));
    EXPECT_EQ(marks[0].id, 1000);
    EXPECT_EQ(marks[0].sortorder, -1);
    EXPECT_EQ(marks[0].text, QStringLiteral("30"));
    EXPECT_EQ(marks[1], (Mark{QStringLiteral("LINE"), 0, 0, {XAt(30), 950}, {XAt(30), 550}, QString()}));
    EXPECT_EQ(marks[3].id, 1);
    EXPECT_EQ(marks[3].p1, QPoint(XAt(20), 950));
    EXPECT_EQ(marks[4].text, QStringLiteral("10"));

    CScaleVariable q0;
    ASSERT_TRUE(m_scale.FindVariable(QStringLiteral("Q1_0"), q0));
    EXPECT_EQ(q0.m_text, QStringLiteral("1. Durchflusswert"));
    // The variable's value stays empty although the label shows "30": the shown number is taken
    // from the sorted flow points, so it follows them without being stored a second time.
    EXPECT_TRUE(q0.m_value.isEmpty());
    const auto* label = Labels(m_scale, 1)[0];
    EXPECT_EQ(label->GetVariable(), QStringLiteral("Q1_0"));
    EXPECT_EQ(label->GetFriendlyName(), QStringLiteral("1. Durchflusswert"));
    // Centred above the outer end of its mark, 80 above it.
    EXPECT_EQ(label->GetY(), 950 + 80);
    // Half the label width is taken off so that the label is centred on its mark at x 3400. The
    // width itself was calculated by the build and written back into the set.
    EXPECT_EQ(label->GetX(), XAt(30) - set.labelWidth / 2);
    EXPECT_EQ(label->GetWidth(), set.labelWidth);
    EXPECT_EQ(label->GetHeight(), 250);
    // Without a base the set's layer stays empty.
    EXPECT_TRUE(Marks(m_scale, 2).isEmpty());
    // The layer exists although it has no marks. This tells a second set without a base from one
    // that was not reached, where FindLayer gives null.
    EXPECT_NE(m_scale.FindLayer(QStringLiteral("_DYNAMIC2_")), nullptr);
}

TEST_F(ScaleMarks, LabelsHangOnTheOuterEnd)
{
    struct Case
    {
        const char* name;
        int textPosX;
        int textPosY;
        int orientation;
        int labelLineOffset;
        QRect box; // left, bottom, width, height
    };
    // Mark at skt 50: outer end (5000, 950); label 600 wide, 250 high; offsets 30 and 80.
    const Case cases[] = {
        {"centred, TOP", DynamicDataSet::kCenter, DynamicDataSet::kTop, 0, 0, QRect(4700, 1030, 600, 250)},
        {"LEFT, BOTTOM", DynamicDataSet::kLeft, DynamicDataSet::kBottom, 0, 0, QRect(4430, 780, 600, 250)},
        {"RIGHT, centred", DynamicDataSet::kRight, DynamicDataSet::kCenter, 0, 0, QRect(5030, 825, 600, 250)},
        {"upright box", DynamicDataSet::kCenter, DynamicDataSet::kTop, 90, 0, QRect(4875, 1030, 250, 600)},
        {"label line further out", DynamicDataSet::kCenter, DynamicDataSet::kTop, 0, 100, QRect(4700, 1130, 600, 250)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CScale scale;
        DynamicDataSet& set = scale.GetDataSet(0);
        HorizontalSet(set);
        // AddMark is called directly here, without the build that would otherwise calculate the
        // label width, so the test provides one. The round number makes the expected boxes easy to
        // check.
        set.labelWidth = 600;
        set.labelOffsetX = 30;
        set.textPosX = c.textPosX;
        set.textPosY = c.textPosY;
        set.labelOrientation = c.orientation;
        set.labelLineOffset = c.labelLineOffset;
        CScaleLayer* layer = scale.AddLayer(QStringLiteral("_DYNAMIC1_"));
        ASSERT_TRUE(scale.AddMark(*layer, set, 1, 50, 400, 30, 50, QStringLiteral("LABEL"), QStringLiteral("first"),
                                  QStringLiteral("txt"), 0));
        const auto labels = Labels(scale, 1);
        ASSERT_EQ(labels.size(), 1);
        // The offsets are added, not mirrored: LEFT gives 5000 + 30 - 600 = 4430 and BOTTOM gives
        // 950 + 80 - 250 = 780. A centred direction takes no offset, as in 950 - 125 = 825. At 90
        // degrees width and height change places, and the label line offset of 100 moves the label
        // 100 further out.
        EXPECT_EQ(QRect(labels[0]->GetX(), labels[0]->GetY(), labels[0]->GetWidth(), labels[0]->GetHeight()), c.box);
        EXPECT_EQ(labels[0]->GetOrientation(), c.orientation);
        // The label's text becomes the new variable's value.
        EXPECT_EQ(scale.GetText(QStringLiteral("LABEL")), QStringLiteral("txt"));
    }
    CScale scale;
    HorizontalSet(scale.GetDataSet(0));
    CScaleLayer* layer = scale.AddLayer(QStringLiteral("_DYNAMIC1_"));
    // Position 150 lies beyond the end of the range. AddMark must find that out before it changes
    // anything, so that neither a label without its line nor an unused variable stays behind.
    EXPECT_FALSE(scale.AddMark(*layer, scale.GetDataSet(0), 1, 150, 400, 30, 50, QStringLiteral("Q1_0"), QString(),
                               QString(), 0));
    EXPECT_EQ(layer->GetObjectCount(), 0);
    EXPECT_TRUE(scale.GetVariables().isEmpty());
}

TEST_F(ScaleMarks, EqualFlowValuesStopTheBuild)
{
    // Two points share the flow value 20 at different positions, so the value would have two
    // marks. The second set is valid, which leaves the first as the only reason for the failure.
    ScaleTest::SetPoints(m_scale.GetDataSet(0), {{20, 20}, {20, 30}, {10, 10}});
    HorizontalSet(m_scale.GetDataSet(1));
    ScaleTest::SetPoints(m_scale.GetDataSet(1), {{20, 20}, {10, 10}});
    EXPECT_FALSE(m_scale.BuildDynamicLayers(true, true, nullptr));
    ASSERT_EQ(m_answerer.asked.size(), 1);
    EXPECT_TRUE(m_answerer.asked[0].text.startsWith(QStringLiteral("Die Durchflusswerte")));
    EXPECT_EQ(m_answerer.asked[0].caption, QStringLiteral("Mirentol: Warnung"));
    EXPECT_TRUE(Marks(m_scale, 1).isEmpty());
    // The second set is not built after a failure in the first.
    EXPECT_EQ(m_scale.FindLayer(QStringLiteral("_DYNAMIC2_")), nullptr);

    // Two flow values of 0 (and none larger) fail without a message.
    ScaleTest::SetPoints(m_scale.GetDataSet(0), {{0, 0}, {0, 10}});
    // The count of prompts is still the 1 from the first build, so this failure is only reported
    // by the return value.
    EXPECT_FALSE(m_scale.BuildDynamicLayers(true, true, nullptr));
    EXPECT_EQ(m_answerer.asked.size(), 1);
}

TEST_F(ScaleMarks, IntermediateMarks)
{
    struct Case
    {
        const char* name;
        QList<std::pair<double, double>> points;
        bool automatic;
        int subdivisions;
        int expectedSubdivisions;
        QList<double> small;
        QList<double> medium;
    };
    // Each gap between neighbouring points is divided evenly in flow values. A step of 20 in four
    // parts gives 85, 90 and 95 between 80 and 100, with the middle one medium. A step of 2.5 in
    // five parts is 0.5 in flow, which is 2 in skt there, and has no medium mark.
    const Case cases[] = {
        {"step 20: four subdivisions",
         {{100, 100}, {80, 80}, {60, 60}},
         true,
         1,
         4,
         {85, 95, 75, 65},
         {90, 70}},
        {"step 2.5: five subdivisions",
         {{12.5, 50}, {10, 40}, {7.5, 30}},
         true,
         1,
         5,
         {42, 44, 46, 48, 38, 36, 34, 32},
         {}},
        {"ten subdivisions: the fifth is medium",
         {{100, 100}, {90, 90}, {80, 80}},
         false,
         10,
         10,
         {91, 92, 93, 94, 96, 97, 98, 99, 89, 88, 87, 86, 84, 83, 82, 81},
         {95, 85}},
        // Below the largest value the marks count upwards from the next flow mark, up to 0.5 below it.
        {"top interval off the grid", {{95, 95}, {90, 90}, {80, 80}}, true, 1, 5, {92, 94, 88, 86, 84, 82}, {}},
        {"no step with two values", {{100, 100}, {50, 50}}, true, 3, 3, {}, {}},
        {"one subdivision", {{100, 100}, {80, 80}, {60, 60}}, false, 1, 1, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CScale scale;
        HorizontalSet(scale.GetDataSet(0));
        scale.GetDataSet(0).subdivisions = c.subdivisions;
        ScaleTest::SetPoints(scale.GetDataSet(0), c.points);
        // With the first flag set, the build chooses the subdivisions from the step between the
        // flow values and writes them into the set; otherwise it uses the number already there.
        // With only two points there is no step to go by: the 3 stays, and no intermediate marks
        // are drawn.
        ASSERT_TRUE(scale.BuildDynamicLayers(c.automatic, false, nullptr));
        EXPECT_EQ(scale.GetDataSet(0).subdivisions, c.expectedSubdivisions);
        QList<int> small;
        QList<int> medium;
        for (const CScaleLine* line : Lines(scale, 1))
        {
            // The kind of a mark is recognised by its length: 200 is small, 300 is medium, and the
            // flow marks with 400 are left out. The difference of the y values is enough because
            // the marks stand upright on this base.
            const int length = line->GetY() - line->GetY2();
            if (length == 200)
                small.append(line->GetX());
            else if (length == 300)
                medium.append(line->GetX());
        }
        QList<int> expectedSmall;
        for (double skt : c.small)
            expectedSmall.append(XAt(skt));
        QList<int> expectedMedium;
        for (double skt : c.medium)
            expectedMedium.append(XAt(skt));
        // The order of the marks in the layer is not the point here, and the table lists positions
        // in a readable order, so both sides are sorted before they are compared.
        std::sort(small.begin(), small.end());
        std::sort(expectedSmall.begin(), expectedSmall.end());
        std::sort(medium.begin(), medium.end());
        std::sort(expectedMedium.begin(), expectedMedium.end());
        EXPECT_EQ(small, expectedSmall);
        EXPECT_EQ(medium, expectedMedium);
    }
}

TEST_F(ScaleMarks, VariableRestPoint)
{
    // The rest point's line gets a length and a width of its own, both different from those of the
    // flow marks. Its length decides where its outer end lies further down.
    DynamicDataSet& set = m_scale.GetDataSet(0);
    set.restVisible = true;
    set.restType = DynamicDataSet::kRestVariable;
    set.restLineLength = 300;
    set.restLineWidth = 40;
    ScaleTest::SetPoints(set, {{100, 100}, {50, 50}});

    // An empty position draws no rest point; the flow marks keep the ids they have with one.
    ASSERT_TRUE(m_scale.BuildDynamicLayers(false, false, nullptr));
    CScaleVariable variable;
    // The build itself creates both variables of the rest point. The position starts out empty,
    // which is allowed and not an error, while the label starts with "RP".
    ASSERT_TRUE(m_scale.FindVariable(QStringLiteral("_RP1_SKT_"), variable));
    EXPECT_TRUE(variable.m_value.isEmpty());
    EXPECT_EQ(variable.m_text, QStringLiteral("Rest point-SKT 1"));
    ASSERT_TRUE(m_scale.FindVariable(QStringLiteral("RP1"), variable));
    EXPECT_EQ(variable.m_value, QStringLiteral("RP"));
    EXPECT_EQ(variable.m_text, QStringLiteral("Rest point 1"));
    const QList<Mark> without = Marks(m_scale, 1);
    ASSERT_EQ(without.size(), 4);

    // A position typed with a decimal comma places the mark there.
    ASSERT_TRUE(m_scale.SetVariable(QStringLiteral("_RP1_SKT_"), QStringLiteral("12,5")));
    ASSERT_TRUE(m_scale.BuildDynamicLayers(false, false, nullptr));
    const QList<Mark> with = Marks(m_scale, 1);
    ASSERT_EQ(with.size(), 6);
    const Mark& restLine = with.last();
    // The rest point is sorted behind all flow points: those have the indexes 0 to 19 and reach
    // 19000 at most, so 20000 is free, with 19999 for its label.
    EXPECT_EQ(restLine.sortorder, 20000);
    EXPECT_EQ(restLine.id, 0);
    // Position 12.5 gives x 2000. The height is 500 + 300 = 800, from the rest point's own length
    // and an offset of 0, and not the 950 of a big line.
    EXPECT_EQ(restLine.p1, QPoint(XAt(12.5), 800));
    EXPECT_EQ(with[with.size() - 2].text, QStringLiteral("RP"));
    EXPECT_EQ(with[with.size() - 2].sortorder, 19999);
    // The rest point comes last, so the first four marks can be compared one by one. Entering a
    // position must not renumber the flow marks, since their ids would then depend on what the
    // user typed.
    for (int i = 0; i < without.size(); ++i)
        EXPECT_EQ(Identity(with[i]), Identity(without[i])) << i;

    // A missing position variable is created with the defaults map's value.
    CScale scale;
    DynamicDataSet& fresh = scale.GetDataSet(0);
    HorizontalSet(fresh);
    fresh.restVisible = true;
    fresh.restType = DynamicDataSet::kRestVariable;
    ScaleTest::SetPoints(fresh, {{100, 100}, {50, 50}});
    // The map only supplies a starting value for a variable that does not exist yet. "7.5" has to
    // reach both the variable and the mark, which then stands at 7.5 * 80 + 1000 = 1600.
    const QMap<QString, QString> defaults{{QStringLiteral("_RP1_SKT_"), QStringLiteral("7.5")}};
    ASSERT_TRUE(scale.BuildDynamicLayers(false, false, &defaults));
    EXPECT_EQ(scale.GetText(QStringLiteral("_RP1_SKT_")), QStringLiteral("7.5"));
    EXPECT_EQ(Lines(scale, 1).last()->GetX(), XAt(7.5));
}

TEST_F(ScaleMarks, GrowingLinesTakeTheirLabel)
{
    DynamicDataSet& set = m_scale.GetDataSet(0);
    set.bigLine.length = 100;
    set.canGrow = true;
    ScaleTest::SetPoints(set, {{100, 100}, {50, 50}});
    ASSERT_TRUE(m_scale.BuildDynamicLayers(false, false, nullptr));
    // The test needs a label wider than the line's 100 units; otherwise the line would have no
    // reason to grow and the next check would prove nothing.
    ASSERT_GT(set.labelWidth, 100);
    const CScaleLine* line = Lines(m_scale, 1).first();
    // A line that may grow becomes as long as the label plus one text height, so the text fits
    // along it with some room to spare.
    EXPECT_EQ(line->GetY() - line->GetY2(), set.labelWidth + set.textSize);

    // The line is now longer than any label, and it has to keep its length: growing only lengthens
    // lines and does not cut them down to the label. The pointer is fetched again because the
    // build has replaced the marks.
    set.bigLine.length = 5000;
    ASSERT_TRUE(m_scale.BuildDynamicLayers(false, false, nullptr));
    line = Lines(m_scale, 1).first();
    EXPECT_EQ(line->GetY() - line->GetY2(), 5000);
}

TEST_F(ScaleMarks, OverlappingLabelsMoveApart)
{
    // Both labels start in the same place, so only the scheme and the order in the layer decide
    // where they go. Spreading moves both by the same amount and leaves a gap of 50: 300 apart for
    // a height of 250, 550 for a width of 500. Jumping moves one label by 250 + 2 * 40 = 330 and
    // leaves the other.
    struct Case
    {
        const char* name;
        int scheme;
        QList<QPoint> moved; // the two labels' positions afterwards
    };
    // Two labels 500 x 250 at (1000, 1000); label offset y 40.
    const Case cases[] = {
        {"spread vertically", DynamicDataSet::kSpreadY, {{1000, 1150}, {1000, 850}}},
        {"spread horizontally", DynamicDataSet::kSpreadX, {{725, 1000}, {1275, 1000}}},
        {"jump up", DynamicDataSet::kJumpUp, {{1000, 1330}, {1000, 1000}}},
        {"jump down", DynamicDataSet::kJumpDown, {{1000, 1000}, {1000, 670}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CScale scale;
        scale.GetDataSet(0).textCorrectionScheme = c.scheme;
        scale.GetDataSet(0).labelOffsetY = 40;
        CScaleLayer* layer = scale.AddLayer(QStringLiteral("_DYNAMIC1_"));
        for (int i = 0; i < 2; ++i)
            layer->AddObject(std::make_unique<CScaleText>(1000, 1000, 500, 250, 250, QString(), QString(), QString(),
                                                          QString(), 0),
                             FALSE);
        // HasOverlaps and ResolveOverlaps take the index of the set from 0, so 0 means the layer
        // _DYNAMIC1_. The layer name has to match, or there would be nothing to check.
        EXPECT_TRUE(scale.HasOverlaps(0));
        EXPECT_EQ(Labels(scale, 1)[0]->GetY(), 1000) << "checking moves nothing";
        EXPECT_TRUE(scale.ResolveOverlaps(0));
        const auto labels = Labels(scale, 1);
        EXPECT_EQ(QPoint(labels[0]->GetX(), labels[0]->GetY()), c.moved[0]);
        EXPECT_EQ(QPoint(labels[1]->GetX(), labels[1]->GetY()), c.moved[1]);
        // The hit test runs against the new place, so moving a label has to take its clickable
        // area along and not just the drawn position.
        EXPECT_TRUE(labels[0]->HitTest(c.moved[0] + QPoint(1, 1)));
    }

    // A single label is no overlap, even when it sits on a horizontal line.
    CScale scale;
    scale.GetDataSet(0).textCorrectionScheme = DynamicDataSet::kJumpDown;
    CScaleLayer* layer = scale.AddLayer(QStringLiteral("_DYNAMIC1_"));
    layer->AddObject(std::make_unique<CScaleLine>(0, 1000, 3000, 1000, 0, 10), FALSE);
    layer->AddObject(std::make_unique<CScaleText>(1000, 1000, 500, 250, 250, QString(), QString(), QString(), QString(), 0),
                     FALSE);
    EXPECT_FALSE(scale.HasOverlaps(0));
    // The second set has no layer at all, which counts as no overlap and not as an error.
    EXPECT_FALSE(scale.HasOverlaps(1));
    // With a second label far away, the line counts and the label leaves it.
    layer->AddObject(std::make_unique<CScaleText>(8000, 8000, 500, 250, 250, QString(), QString(), QString(), QString(), 0),
                     FALSE);
    EXPECT_TRUE(scale.HasOverlaps(0));
    scale.GetDataSet(0).labelOffsetY = 40;
    EXPECT_TRUE(scale.ResolveOverlaps(0));
    EXPECT_EQ(Labels(scale, 1)[0]->GetY(), 1000 - 250 + 80);
}

TEST_F(ScaleMarks, BuildingTwiceGivesTheSameMarks)
{
    DynamicDataSet& set = m_scale.GetDataSet(0);
    set.restVisible = true;
    set.restType = DynamicDataSet::kRestFixed;
    set.restSkt = 2;
    // The points are unsorted on purpose. The first build leaves them sorted in the set, so the
    // second one starts from a different order and still has to give the same marks.
    ScaleTest::SetPoints(set, {{5, 10}, {25, 50}, {15, 30}, {20, 40}, {10, 20}});
    HorizontalSet(m_scale.GetDataSet(1));
    // Both ends move to y 3000 together: a base with only one of them changed would be slanted and
    // give no marks.
    m_scale.GetDataSet(1).yMin = m_scale.GetDataSet(1).yMax = 3000;
    ScaleTest::SetPoints(m_scale.GetDataSet(1), {{1, 10}, {3, 90}, {2, 50}});
    ASSERT_TRUE(m_scale.BuildDynamicLayers(true, true, nullptr));
    const QStringList first = Identities(Marks(m_scale, 1));
    const QStringList second = Identities(Marks(m_scale, 2));
    EXPECT_GT(first.size(), 10);
    // Three flow points alone give six marks, so more than six means that intermediate marks were
    // built as well and are part of the comparison.
    EXPECT_GT(second.size(), 6);
    ASSERT_TRUE(m_scale.BuildDynamicLayers(true, true, nullptr));
    EXPECT_EQ(Identities(Marks(m_scale, 1)), first);
    EXPECT_EQ(Identities(Marks(m_scale, 2)), second);
    // The second build must use the two layers again instead of adding new ones, and it must empty
    // them first, or the lists compared above would have grown.
    EXPECT_EQ(m_scale.GetLayerCount(), 2);
}

TEST_F(ScaleMarks, LabelWidthWithThePinnedFont)
{
    // Liberation Sans has Arial's metrics: a typographic ascender of 1491 and digits of 1139 per
    // 2048 units, "R" 1479, "P" 1366. An ascent of 250 needs the height 343.
    const QPaintDevice* device = ScaleMeasuringDevice();
    QFont font;
    // The height passed in is the wanted ascent, not the font size: 250 * 2048 / 1491 = 343.4, cut
    // to 343. The same number is set as the font's pixel size.
    EXPECT_EQ(CreateFittedFont(device, &font, 250, 0, QString::fromLatin1(ScaleTest::kPinnedFont)), 343);
    EXPECT_EQ(font.pixelSize(), 343);
    EXPECT_EQ(CreateFittedFont(device, &font, -250, 900, QString::fromLatin1(ScaleTest::kPinnedFont)), -343);
    // Arial itself resolves to its metric twin.
    EXPECT_EQ(CreateFittedFont(device, &font, 250, 0, QStringLiteral("Arial")), 343);
    EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(ScaleTest::kPinnedFont));

    // "RP1" (3984 units) is wider than "100" (3417): 3984 * 343 / 2048 * 1.1 = 733.9.
    ScaleTest::SetPoints(m_scale.GetDataSet(0), {{100, 100}, {50, 50}});
    ASSERT_TRUE(m_scale.BuildDynamicLayers(false, false, nullptr));
    EXPECT_EQ(m_scale.GetDataSet(0).labelWidth, 733);
    // The defaults map names the rest point when the scale has no such variable: "100" decides.
    CScale scale;
    HorizontalSet(scale.GetDataSet(0));
    ScaleTest::SetPoints(scale.GetDataSet(0), {{100, 100}, {50, 50}});
    // The label of the rest point counts for the width even though this set shows none. With "R"
    // it is only 1479 units wide, so "100" with 3 * 1139 = 3417 units is the widest text, and the
    // width becomes 629 instead of 733.
    const QMap<QString, QString> defaults{{QStringLiteral("RP1"), QStringLiteral("R")}};
    ASSERT_TRUE(scale.BuildDynamicLayers(false, false, &defaults));
    EXPECT_EQ(scale.GetDataSet(0).labelWidth, static_cast<int>(3 * 1139 * 343 / 2048.0 * 1.1));
}

TEST_F(ScaleMarks, FittedFontsAreKeptPerSizeFaceAndDevice)
{
    QImage other(1, 1, QImage::Format_RGB32);
    const QPaintDevice* device = ScaleMeasuringDevice();
    QFont font;
    // A missing device, a missing font and a height of 0 each give 0, which no successful call
    // returns, so callers can tell the failure by the result.
    EXPECT_EQ(CreateFittedFont(nullptr, &font, 250, 0, QStringLiteral("Arial")), 0);
    EXPECT_EQ(CreateFittedFont(device, nullptr, 250, 0, QStringLiteral("Arial")), 0);
    EXPECT_EQ(CreateFittedFont(device, &font, 0, 0, QStringLiteral("Arial")), 0);
    ASSERT_EQ(CreateFittedFont(device, &font, 250, 0, QString::fromLatin1(ScaleTest::kPinnedFont)), 343);
    // Another face of the same size has a height of its own (Liberation Mono: ascender 1255).
    EXPECT_EQ(CreateFittedFont(device, &font, 250, 0, QStringLiteral("Liberation Mono")), 406);
    EXPECT_EQ(font.pixelSize(), 406);
    // Sizes, faces and devices are mixed so that a kept result that ignored one of them would come
    // back wrong: after Liberation Mono on the first device, the pinned font on another one must
    // give 343 again, and then Liberation Mono still 406.
    EXPECT_EQ(CreateFittedFont(&other, &font, 250, 0, QString::fromLatin1(ScaleTest::kPinnedFont)), 343);
    EXPECT_EQ(CreateFittedFont(device, &font, 250, 0, QStringLiteral("Liberation Mono")), 406);

    // A face that is not installed falls back to another font; labels still get a width.
    CScale scale;
    HorizontalSet(scale.GetDataSet(0));
    scale.GetDataSet(0).fontName = QStringLiteral("No Such Face 4711");
    ScaleTest::SetPoints(scale.GetDataSet(0), {{100, 100}, {50, 50}});
    ASSERT_TRUE(scale.BuildDynamicLayers(false, false, nullptr));
    // Which font stands in depends on the system, so only a wide range can be checked: wide enough
    // for the metrics of different fonts, but neither 0 nor absurdly large.
    EXPECT_GT(scale.GetDataSet(0).labelWidth, 300);
    EXPECT_LT(scale.GetDataSet(0).labelWidth, 1500);
}
