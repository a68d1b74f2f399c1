// Scale objects and layers: colours, the object element of each kind, numbering, the circle's
// polyline, hit bands, symbols and the scale's quick sort.
#include "ScaleCircle.h"
#include "ScaleLayer.h"
#include "ScaleLine.h"
#include "ScalePointArray.h"
#include "ScaleSymbol.h"
#include "ScaleText.h"
#include "ScaleTestSupport.h"

#include "TestSupport.h"
#include "XmlText.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace
{
// The "layer" element of the text, read into the layer.
bool ReadLayer(CScaleLayer& layer, const QByteArray& xml, const QString& folder = QString(),
               const QString& language = QStringLiteral("de"))
{
    // The document is local to this call, so a layer that a test inspects afterwards has to own
    // what it read. Text that does not parse returns false before the layer is touched; otherwise
    // the result is the layer's own verdict on its element.
    TiXmlDocument doc;
    if (!Platform::ParseXmlText(doc, xml))
        return false;
    return layer.ReadXml(doc.FirstChildElement("layer"), folder, language, FALSE);
}

// The values come out in array order, not sorted, so comparing the list with an expected one
// checks the sequence of the objects as well as their values.
QList<int> SortOrders(const CScaleObjectArray& objects)
{
    QList<int> orders;
    for (const auto& object : objects)
        orders.append(object->GetSortOrder());
    return orders;
}
} // namespace

TEST(ScaleObjects, ColourTexts)
{
    // The digits are red, green, blue, with surrounding white space and leading # signs dropped.
    // What remains must be six characters long: three, four or seven give 0. A character that is
    // no hex digit counts as 0 in its own place, so "8z" is 0x80 = 128 while "z8" is 0x08 = 8.
    const std::pair<const char*, COLORREF> cases[] = {
        {"#FF8000", RGB(255, 128, 0)}, {"  #ff8000  ", RGB(255, 128, 0)}, {"ff8000", RGB(255, 128, 0)},
        {"#ff8000\t\n", RGB(255, 128, 0)}, {"#fff", 0}, {"#ff00", 0}, {"red", 0}, {"", 0},
        {"#zz8000", RGB(0, 128, 0)}, {"#8z0000", RGB(128, 0, 0)}, {"#z80000", RGB(8, 0, 0)},
        {"##0000ff", RGB(0, 0, 255)}, {"#ff80001", 0}};
    for (const auto& [text, colour] : cases)
        EXPECT_EQ(CScaleObject::ParseColor(QString::fromUtf8(text)), colour) << '"' << text << '"';
}

TEST(ScaleObjects, LayerReadsEachKindAndSkipsTheRest)
{
    CScaleLayer layer;
    // The skipped elements carry x="9" and differ in what rules them out: a type in lower case, no
    // type, and an unknown type. They stand between the LINE and the CIRCLE, so an object kept by
    // mistake would shift the indexes and ids checked below.
    ASSERT_TRUE(ReadLayer(layer, "<layer id=\"4\" name_de=\"Ebene\" sortorder=\"7\" visible=\"true\" printable=\"no\">"
                                 "<scaleobject type=\"LINE\" x=\"1\" y=\"2\" x2=\"3\" y2=\"4\" color=\"#0000ff\"/>"
                                 "<scaleobject type=\"line\" x=\"9\"/>"
                                 "<scaleobject x=\"9\"/>"
                                 "<scaleobject type=\"ARC\" x=\"9\"/>"
                                 "<scaleobject type=\"CIRCLE\" sortorder=\"5\" x=\"10\" y=\"20\" radius=\"30\" "
                                 "alpha1=\"12.5\" alpha2=\"90\" penwidth=\"4\"/>"
                                 "<scaleobject type=\"TEXT\" x=\"5\" y=\"6\" text=\"plain\" text_de=\"deutsch\" "
                                 "variable=\"TAG_NO\" width=\"100\" height=\"20\" textsize=\"18\" fontname=\"Arial\" "
                                 "align=\"CENTER\" orientation=\"90\" accesslevel=\"2\"/>"
                                 "</layer>"));
    EXPECT_EQ(layer.GetId(), 4);
    EXPECT_EQ(layer.GetName(), QStringLiteral("Ebene"));
    EXPECT_EQ(layer.GetSortOrder(), 7);
    EXPECT_TRUE(layer.IsVisible());
    EXPECT_FALSE(layer.IsPrintable());
    EXPECT_FALSE(layer.IsScaleBorder());
    // This has to be an ASSERT, because the lines below index the objects and dereference the
    // results.
    ASSERT_EQ(layer.GetObjectCount(), 3);

    const auto* line = dynamic_cast<const CScaleLine*>(layer.GetObjectAt(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetId(), 0);
    // Missing numbers read as 0, the pen width too.
    EXPECT_EQ(line->GetSortOrder(), 0);
    EXPECT_EQ(line->GetPenWidth(), 0);
    EXPECT_EQ(line->GetColor(), RGB(0, 0, 255));
    EXPECT_EQ(QPoint(line->GetX2(), line->GetY2()), QPoint(3, 4));

    const auto* circle = dynamic_cast<const CScaleCircle*>(layer.GetObjectAt(1));
    ASSERT_NE(circle, nullptr);
    // The id is 1 although three elements were skipped before the circle: an element that yields
    // no object uses up no number. The sortorder of 5 has no influence on the id either.
    EXPECT_EQ(circle->GetId(), 1);
    EXPECT_EQ(circle->GetRadius(), 30);
    EXPECT_DOUBLE_EQ(circle->GetAlpha1(), 12.5);
    // The element has no color attribute, which reads as 0, the value of black.
    EXPECT_EQ(circle->GetColor(), 0u);

    const auto* text = dynamic_cast<const CScaleText*>(layer.GetObjectAt(2));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetId(), 2);
    // Both text and text_de are present. The helper's default language is "de", so the German form
    // is the one taken.
    EXPECT_EQ(text->GetText(), QStringLiteral("deutsch"));
    EXPECT_EQ(text->GetVariable(), QStringLiteral("TAG_NO"));
    EXPECT_EQ(text->GetAlign(), CScaleText::kCenter);
    EXPECT_EQ(text->GetOrientation(), 90);
    EXPECT_EQ(text->GetAccessLevel(), 2);
    // The box is the hit region, whatever the orientation.
    EXPECT_TRUE(text->HitTest(QPoint(104, 25)));
    // The box starts at x = 5 and is 100 wide, so its right edge is at 105: 104 hits and 106
    // misses. Had the orientation of 90 swapped width and height, the box would end at x = 25 and
    // the hit at 104 would fail.
    EXPECT_FALSE(text->HitTest(QPoint(106, 25)));
}

TEST(ScaleObjects, LanguageFormsOfNamesAndTexts)
{
    // The first three members are the input of a case, the last three the values expected from the
    // layer and its single text object.
    struct Case
    {
        const char* textAttributes;
        const char* layerAttributes;
        const char* language;
        const char* text;
        const char* friendlyName;
        const char* layerName;
    };
    // The fallbacks differ by attribute. A name or friendly name that ends up missing or empty
    // reads as "?", while an empty text stays empty. A form for another language is ignored: with
    // "de", text_en does not replace the plain text, and a lone name_en leaves the layer name at
    // "?".
    const Case cases[] = {
        {"text=\"plain\" text_en=\"english\" friendlyname_en=\"Label\"", "name_en=\"Layer\"", "en", "english", "Label",
         "Layer"},
        {"text=\"plain\" text_en=\"english\"", "name_en=\"Layer\"", "de", "plain", "?", "?"},
        // A language form, even an empty one, wins over the plain attribute.
        {"text=\"plain\" text_de=\"\" friendlyname=\"Plain\" friendlyname_de=\"\"", "name=\"Plain\" name_de=\"\"", "de",
         "", "?", "?"},
        // Written files carry the plain attributes only: they read back.
        {"text=\"plain\" friendlyname=\"Plain label\"", "name=\"Plain layer\"", "de", "plain", "Plain label",
         "Plain layer"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.textAttributes);
        CScaleLayer layer;
        ASSERT_TRUE(ReadLayer(layer,
                              "<layer " + QByteArray(c.layerAttributes) + "><scaleobject type=\"TEXT\" " +
                                  QByteArray(c.textAttributes) + "/></layer>",
                              QString(), QString::fromLatin1(c.language)));
        EXPECT_EQ(layer.GetName(), QString::fromUtf8(c.layerName));
        ASSERT_EQ(layer.GetObjectCount(), 1);
        // The static_cast relies on the input, whose one element is a TEXT, and on the count
        // asserted just before.
        const auto* text = static_cast<const CScaleText*>(layer.GetObjectAt(0));
        EXPECT_EQ(text->GetText(), QString::fromUtf8(c.text));
        EXPECT_EQ(text->GetFriendlyName(), QString::fromUtf8(c.friendlyName));
    }
}

TEST(ScaleObjects, AlignWordsAreCaseSensitive)
{
    // Words that match no entry exactly fall back to left, whether they differ in case, in
    // spelling or are empty.
    const std::pair<const char*, int> cases[] = {{"RIGHT", CScaleText::kRight}, {"right", CScaleText::kLeft},
                                                 {"TOP", CScaleText::kTop},     {"BOTTOM", CScaleText::kBottom},
                                                 {"CENTER", CScaleText::kCenter}, {"CENTRE", CScaleText::kLeft},
                                                 {"", CScaleText::kLeft}};
    for (const auto& [word, align] : cases)
        EXPECT_EQ(CScaleText::ParseAlign(QString::fromLatin1(word)), align) << word;
}

TEST(ScaleObjects, LayerNumbersItsObjects)
{
    CScaleLayer layer;
    // A null object is refused with kNoId and takes no number, as the next object still gets 0.
    EXPECT_EQ(layer.AddObject(nullptr, FALSE), CScaleObject::kNoId);
    EXPECT_EQ(layer.AddObject(std::make_unique<CScaleLine>(0, 0, 1, 1, 0, 1), FALSE), 0);
    auto kept = std::make_unique<CScaleLine>(0, 0, 1, 1, 0, 1);
    // An id set beforehand is kept if it is free, and it does not move the counter: after 40 the
    // next number given is 1, not 41.
    kept->SetId(40);
    EXPECT_EQ(layer.AddObject(std::move(kept), FALSE), 40);
    // An id another object has gets the next counter value instead.
    auto taken = std::make_unique<CScaleLine>(0, 0, 1, 1, 0, 1);
    taken->SetId(40);
    EXPECT_EQ(layer.AddObject(std::move(taken), FALSE), 1);
    EXPECT_EQ(layer.AddObject(std::make_unique<CScaleLine>(0, 0, 1, 1, 0, 1), FALSE), 2);
    // The argument is added to the counter and is not the new value itself. After 0, 1 and 2 have
    // been given the counter stands at 3, so the next id is 3 + 5 = 8.
    layer.AdvanceNextId(5);
    EXPECT_EQ(layer.AddObject(std::make_unique<CScaleLine>(0, 0, 1, 1, 0, 1), FALSE), 8);

    EXPECT_TRUE(layer.RemoveObject(40));
    EXPECT_FALSE(layer.RemoveObject(40));
    // Five objects went in, with ids 0, 40, 1, 2 and 8, and one was removed. The refused null does
    // not count.
    EXPECT_EQ(layer.GetObjectCount(), 4);
    // Clearing also puts the counter back, so the next object starts at 0 again.
    layer.Clear();
    EXPECT_EQ(layer.GetObjectCount(), 0);
    EXPECT_EQ(layer.AddObject(std::make_unique<CScaleLine>(0, 0, 1, 1, 0, 1), FALSE), 0);
}

TEST(ScaleObjects, QuickSortKeepsItsOwnOrderOfEqualElements)
{
    // Objects 0..4 with sortorders 2, 1, 2, 1, 2: the procedure leaves the ones as 3, 1 and the twos
    // as 4, 0, 2, an order that a stable (or any other) sort would not give.
    CScaleLayer layer;
    const int orders[] = {2, 1, 2, 1, 2};
    for (int order : orders)
    {
        auto line = std::make_unique<CScaleLine>(0, 0, 1, 1, 0, 1);
        line->SetSortOrder(order);
        // The returned id is ignored because a fresh layer numbers these objects 0 to 4 in the
        // order of adding, which lets the ids below stand for the original positions.
        layer.AddObject(std::move(line), FALSE);
    }
    layer.SortObjects();
    QList<int> ids;
    for (const auto& object : layer.GetObjects())
        ids.append(object->GetId());
    EXPECT_EQ(SortOrders(layer.GetObjects()), (QList<int>{1, 1, 2, 2, 2}));
    // A stable sort would give 1, 3, 0, 2, 4. The order of equal elements is pinned here on
    // purpose: replacing the procedure with a library sort would still pass the check of the
    // sortorders but fail this one.
    EXPECT_EQ(ids, (QList<int>{3, 1, 4, 0, 2}));

    // Pairs descending by flow, equal flows by scale position.
    CScalePointArray points({{10, 1}, {30, 3}, {-1, 0}, {20, 5}, {20, 2}});
    // The first member of a pair is the flow and the second the scale position. The direction
    // applies to both: descending puts {20, 5} before {20, 2}. The flow of -1 gets no special
    // treatment and sorts as an ordinary number.
    points.Sort(false);
    EXPECT_EQ(points.Points(), (QList<ScalePoint>{{30, 3}, {20, 5}, {20, 2}, {10, 1}, {-1, 0}}));
    points.Sort(true);
    // Just the two ends are checked in ascending order, so the order of the equal flows in the
    // middle is not covered here.
    EXPECT_EQ(points.GetAt(0), (ScalePoint{-1, 0}));
    EXPECT_EQ(points.GetAt(4), (ScalePoint{30, 3}));
}

TEST(ScaleObjects, CirclePolyline)
{
    // The first two members are the angles given to the constructor. The stored angles are listed
    // separately because a full turn may be stored with other values than those passed in.
    struct Case
    {
        double alpha1;
        double alpha2;
        int points;
        double storedAlpha1;
        double storedAlpha2;
    };
    // The counts follow from steps of 3 degrees plus the exact start and end. From 0 to 90 there
    // are the 30 multiples 0 to 87 and two ends, 32 points. From 10 to -5, which is 355, there are
    // the 115 multiples 12 to 354 and two ends, 117 points. A start or end that is itself a
    // multiple is present twice.
    const Case cases[] = {
        // Start, the 120 multiples of 3 from 0 to 357, end.
        {0, 360, 122, 0, 360},
        // 360 degrees not starting at 0 are stored as the full circle.
        {10, 370, 122, 0, 360},
        // Across 0: 351, 354, 357, then 360 and 0 are both visited, 3, 6, 9.
        {350, 370, 10, 350, 370},
        {350, 10, 10, 350, 10},
        {0, 90, 32, 0, 90},
        // Negative ends below the start: the arc runs counter-clockwise from alpha1 to alpha2.
        {-10, -20, 120, -10, -20},
        {10, -5, 117, 10, -5},
        {-90, 90, 62, -90, 90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(c.alpha1).arg(c.alpha2).toStdString());
        CScaleCircle circle(1000, 2000, 500, c.alpha1, c.alpha2, 0, 10);
        // The polyline is ready straight after construction, with no separate update call.
        EXPECT_EQ(circle.GetPoints().size(), c.points);
        EXPECT_EQ(circle.GetAlpha1(), c.storedAlpha1);
        EXPECT_EQ(circle.GetAlpha2(), c.storedAlpha2);
    }
    CScaleCircle quarter(1000, 2000, 500, 0, 90, 0, 10);
    // Angle 0 lies at centre x plus radius, 1000 + 500. At 90 degrees the radius is added to y,
    // 2000 + 500, so growing angles turn from the positive x axis towards the positive y axis.
    EXPECT_EQ(quarter.GetPoints().first(), QPoint(1500, 2000));
    EXPECT_EQ(quarter.GetPoints().last(), QPoint(1000, 2500));
    // The band follows the arc: on it is a hit, the centre is not.
    EXPECT_TRUE(quarter.HitTest(QPoint(1354, 2354)));
    // The centre is 500 away from the arc, far outside the band of a pen of 10. A region built
    // from the filled sector would wrongly include it. The point that does hit is at 45 degrees:
    // 500 * cos 45° is about 354, which gives (1354, 2354).
    EXPECT_FALSE(quarter.HitTest(QPoint(1000, 2000)));
    EXPECT_TRUE(quarter.GetHitRegion().contains(QPoint(1354, 2354)));
}

TEST(ScaleObjects, SegmentBandsHaveAHalfWidthOfAtLeast50)
{
    // Half the pen width is an integer division with a floor of 50: 101 / 2 = 50 is still at the
    // floor, 102 / 2 = 51 is the first above it, and 301 / 2 gives 150. Thin lines therefore stay
    // easy to pick.
    const std::pair<int, int> cases[] = {{30, 50}, {100, 50}, {101, 50}, {102, 51}, {301, 150}};
    for (const auto& [pen, half] : cases)
    {
        const CScaleLine horizontal(0, 0, 1000, 0, 0, pen);
        EXPECT_TRUE(horizontal.HitTest(QPoint(500, half - 1))) << "pen " << pen;
        EXPECT_FALSE(horizontal.HitTest(QPoint(500, half + 1))) << "pen " << pen;
        // The band also reaches past the end points by about the same half width, so a point just
        // before x = 0 still hits.
        EXPECT_TRUE(horizontal.HitTest(QPoint(-half + 1, 0))) << "pen " << pen;
        // This line runs from the larger y to the smaller, which checks that the band does not
        // depend on the direction of drawing.
        const CScaleLine vertical(0, 1000, 0, 0, 0, pen);
        EXPECT_TRUE(vertical.HitTest(QPoint(half - 1, 500))) << "pen " << pen;
        EXPECT_FALSE(vertical.HitTest(QPoint(half + 1, 500))) << "pen " << pen;
    }
    const CScaleLine diagonal(0, 0, 1000, 1000, 0, 10);
    EXPECT_TRUE(diagonal.HitTest(QPoint(500, 500)));
    // The point lies inside the bounding rectangle of the line but 600 / √2, about 424, away from
    // it. A hit here would mean the rectangle is used instead of a band. In contrast (560, 520) is
    // about 28 away and within the half width of 50.
    EXPECT_FALSE(diagonal.HitTest(QPoint(800, 200)));
    EXPECT_TRUE(diagonal.GetHitRegion().contains(QPoint(560, 520)));
    EXPECT_FALSE(diagonal.GetHitRegion().contains(QPoint(800, 200)));
    // The move offset moves the band with the line.
    CScaleLine moved(0, 0, 1000, 0, 0, 10);
    // The offset is set first and the region rebuilt afterwards, so the band is computed from the
    // new position. The second check makes sure that the old place no longer hits.
    moved.SetOffset(0, 1000);
    moved.UpdateHitRegion();
    EXPECT_TRUE(moved.HitTest(QPoint(500, 1000)));
    EXPECT_FALSE(moved.HitTest(QPoint(500, 0)));
}

// Gives each test a temporary scale folder with symbol files in and around it, and a reader that
// builds one symbol from attribute text. Tests look at m_read for the outcome and at the returned
// symbol for its contents.
class ScaleSymbols : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slash matters, as the tests append file names directly to this path.
        m_folder = m_dir.Path() + QStringLiteral("/Scales/");
        QDir().mkpath(m_folder + QStringLiteral("Sub"));
        // The objects are chosen for the cases of the transformation: a line starting at the
        // origin, one starting left of it, an arc with angles to turn, a text with a box to turn,
        // and a symbol inside the symbol.
        const QByteArray symbol =
            "<scalesymbol>"
            "<scaleobject type=\"LINE\" sortorder=\"1\" x=\"0\" y=\"0\" x2=\"1000\" y2=\"0\" penwidth=\"20\"/>"
            "<scaleobject type=\"LINE\" sortorder=\"2\" x=\"-1000\" y=\"0\" x2=\"0\" y2=\"500\" penwidth=\"20\"/>"
            "<scaleobject type=\"CIRCLE\" sortorder=\"3\" x=\"300\" y=\"400\" radius=\"100\" alpha1=\"0\" "
            "alpha2=\"90\" penwidth=\"10\"/>"
            "<scaleobject type=\"TEXT\" sortorder=\"4\" x=\"100\" y=\"0\" width=\"400\" height=\"100\" "
            "textsize=\"80\" text=\"T\" orientation=\"0\"/>"
            "<scaleobject type=\"SYMBOL\" filename=\"Pfeil.sym\"/>"
            "</scalesymbol>";
        // The same valid content is written inside the folder, in its subfolder and outside it, so
        // a refusal of the outside copy can only come from its place. NoSymbol.sym is well formed
        // but has another root element.
        m_dir.Write(QStringLiteral("Scales/Pfeil.sym"), symbol);
        m_dir.Write(QStringLiteral("Scales/Sub/Pfeil.sym"), symbol);
        m_dir.Write(QStringLiteral("Outside.sym"), symbol);
        m_dir.Write(QStringLiteral("Scales/NoSymbol.sym"), "<scale/>");
    }

    std::unique_ptr<CScaleSymbol> Read(const QByteArray& attributes)
    {
        TiXmlDocument doc;
        EXPECT_TRUE(Platform::ParseXmlText(doc, "<scaleobject type=\"SYMBOL\" " + attributes + "/>"));
        auto symbol = std::make_unique<CScaleSymbol>(QString(), 0, 0, 0.0, 1.0);
        // The result goes into a member because the symbol is returned even if reading failed.
        // Each call overwrites it, so it must be checked before the next Read.
        m_read = symbol->ReadXml(doc.RootElement(), m_folder, TRUE);
        return symbol;
    }

    TestSupport::TempDir m_dir;
    QString m_folder;
    BOOL m_read = FALSE;
};

TEST_F(ScaleSymbols, TurnZoomAndPlaceTheirObjects)
{
    const auto symbol = Read("filename=\"Pfeil.sym\" x=\"5000\" y=\"3000\" angle=\"90\" zoomfactor=\"1\"");
    ASSERT_TRUE(m_read);
    // Symbols are not nested: the file's own SYMBOL entry is skipped.
    ASSERT_EQ(symbol->GetSubObjects().GetSize(), 4);
    const auto* line = dynamic_cast<const CScaleLine*>(symbol->GetSubObjects().GetAt(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(QPoint(line->GetX(), line->GetY()), QPoint(5000, 3000));
    // A turn by 90 degrees maps (x, y) to (-y, x), then the position is added: (1000, 0) becomes
    // (0, 1000) and ends at (5000, 4000).
    EXPECT_EQ(QPoint(line->GetX2(), line->GetY2()), QPoint(5000, 4000));
    // A point left of the origin is mirrored onto the right before turning: (-1000, 0) lands where
    // (1000, 0) does.
    const auto* mirrored = dynamic_cast<const CScaleLine*>(symbol->GetSubObjects().GetAt(1));
    ASSERT_NE(mirrored, nullptr);
    EXPECT_EQ(QPoint(mirrored->GetX(), mirrored->GetY()), QPoint(5000, 4000));
    // The end point (0, 500) is not left of the origin and turns without mirroring, to (-500, 0)
    // and so to (4500, 3000).
    EXPECT_EQ(QPoint(mirrored->GetX2(), mirrored->GetY2()), QPoint(4500, 3000));
    const auto* circle = dynamic_cast<const CScaleCircle*>(symbol->GetSubObjects().GetAt(2));
    ASSERT_NE(circle, nullptr);
    // The centre (300, 400) turns to (-400, 300). The symbol's angle is added to both arc angles,
    // so 0 to 90 becomes 90 to 180.
    EXPECT_EQ(QPoint(circle->GetX(), circle->GetY()), QPoint(4600, 3300));
    EXPECT_EQ(circle->GetAlpha1(), 90.0);
    EXPECT_EQ(circle->GetAlpha2(), 180.0);
    // At 90 degrees a text's box turns: width and height swap, and x moves left by the new width.
    const auto* text = dynamic_cast<const CScaleText*>(symbol->GetSubObjects().GetAt(3));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetWidth(), 100);
    EXPECT_EQ(text->GetHeight(), 400);
    // The corner (100, 0) turns to (0, 100) and is placed at (5000, 3100); taking off the new
    // width of 100 gives x = 4900.
    EXPECT_EQ(QPoint(text->GetX(), text->GetY()), QPoint(4900, 3100));
    EXPECT_EQ(text->GetOrientation(), 90);
    EXPECT_TRUE(symbol->HitTest(QPoint(5000, 3500)));
    EXPECT_FALSE(symbol->HitTest(QPoint(6000, 3500)));
    // The symbol writes its own position and angle, not the sub-objects.
    TiXmlElement element("scaleobject");
    symbol->WriteXml(element);
    EXPECT_STREQ(element.Attribute("x"), "5000");
    EXPECT_STREQ(element.Attribute("angle"), "90.000000");
    EXPECT_EQ(element.Attribute("accesslevel"), nullptr);
}

TEST_F(ScaleSymbols, ZoomFactorsAreKeptInRange)
{
    // The limits are 0.1 and 10000. An empty attribute behaves like 0 and is raised to the lower
    // limit, and an out-of-range factor is corrected without making the read fail.
    const std::pair<const char*, double> cases[] = {{"0", 0.1}, {"-2", 0.1}, {"", 0.1}, {"20000", 10000.0}, {"2.5", 2.5}};
    for (const auto& [zoom, kept] : cases)
    {
        const auto symbol = Read("filename=\"Pfeil.sym\" zoomfactor=\"" + QByteArray(zoom) + "\"");
        EXPECT_TRUE(m_read);
        EXPECT_DOUBLE_EQ(symbol->GetZoomFactor(), kept) << zoom;
    }
    const auto symbol = Read("filename=\"Pfeil.sym\" zoomfactor=\"2.5\"");
    const auto* line = dynamic_cast<const CScaleLine*>(symbol->GetSubObjects().GetAt(0));
    ASSERT_NE(line, nullptr);
    // The zoom applies to coordinates and pen alike: 1000 * 2.5 = 2500 and 20 * 2.5 = 50.
    EXPECT_EQ(line->GetX2(), 2500);
    EXPECT_EQ(line->GetPenWidth(), 50);
}

TEST_F(ScaleSymbols, FilesAreTakenFromTheScaleFolderOnly)
{
    // Links in the folder: to a file outside, to a folder outside, to a file inside.
    ASSERT_TRUE(QFile::link(m_dir.File(QStringLiteral("Outside.sym")), m_folder + QStringLiteral("Link.sym")));
    // With this link a path without any ".." still leads out of the folder, so comparing the path
    // text alone would not notice it. The expected results depend on where a link ends: Alias.sym
    // stays inside and loads.
    ASSERT_TRUE(QFile::link(m_dir.Path(), m_folder + QStringLiteral("Away")));
    ASSERT_TRUE(QFile::link(m_folder + QStringLiteral("Sub/Pfeil.sym"), m_folder + QStringLiteral("Alias.sym")));
    // A backslash separates folders just like a slash. Going up is allowed as long as the result
    // stays inside: "Sub/../Pfeil.sym" loads, while "Sub/../../Outside.sym" does not. A missing
    // file, a wrong root element and an empty name fail in the same way, so the result does not
    // tell the reasons apart.
    const std::pair<const char*, BOOL> cases[] = {
        {"Pfeil.sym", TRUE},
        {"Sub\\Pfeil.sym", TRUE},
        {"Sub/../Pfeil.sym", TRUE},
        {"Alias.sym", TRUE},
        {"Link.sym", FALSE},
        {"Away/Outside.sym", FALSE},
        {"..\\Outside.sym", FALSE},
        {"../Outside.sym", FALSE},
        {"Sub/../../Outside.sym", FALSE},
        {"C:\\Scales\\Pfeil.sym", FALSE},
        {"Missing.sym", FALSE},
        {"NoSymbol.sym", FALSE},
        {"", FALSE},
    };
    for (const auto& [name, loads] : cases)
    {
        Read("filename=\"" + QByteArray(name) + "\"");
        EXPECT_EQ(m_read, loads) << name;
    }
    // An absolute path, even one inside the folder, is refused.
    Read("filename=\"" + (m_folder + QStringLiteral("Pfeil.sym")).toUtf8() + "\"");
    EXPECT_FALSE(m_read);

    // A layer drops a symbol whose file is refused and numbers the rest without it.
    CScaleLayer layer;
    // The layer itself still reads successfully; a refused symbol costs just that object.
    ASSERT_TRUE(ReadLayer(layer,
                          "<layer id=\"1\"><scaleobject type=\"SYMBOL\" filename=\"../Outside.sym\"/>"
                          "<scaleobject type=\"SYMBOL\" filename=\"Pfeil.sym\"/></layer>",
                          m_folder));
    ASSERT_EQ(layer.GetObjectCount(), 1);
    // The refused symbol came first in the file, yet the one that follows gets 0, so the refusal
    // used up no id.
    EXPECT_EQ(layer.GetObjectAt(0)->GetId(), 0);
}
