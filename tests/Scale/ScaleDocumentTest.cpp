// The scale document: the scale file's elements, layer numbering, variables and flow labels, saving
// and loading.
#include "ScaleCircle.h"
#include "ScaleLine.h"
#include "ScaleSymbol.h"
#include "ScaleTestSupport.h"
#include "ScaleText.h"

#include "Prompt.h"
#include "TestSupport.h"
#include "TqsRecords.h"

#include <QDate>
#include <QDir>
#include <QLocale>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <limits>
#include <tuple>

using ScaleTest::ReadScaleText;

namespace
{
// A data set element with the required children; extra attributes and children can be added.
QByteArray DataSet(const QByteArray& name, const QByteArray& attributes, const QByteArray& base,
                   const QByteArray& extra = QByteArray(), const QByteArray& qtext = "textsize=\"250\"")
{
    // The children stand in a fixed order: base, then extra, then the three mark lines and qtext.
    // A caller's qtext replaces the default attributes altogether, so a set built with only
    // align="CENTER" carries no textsize. The marks differ in length (400, 300, 200), offset and
    // width, so a value read into the wrong line or member shows up.
    return "<" + name + " " + attributes + ">" + base + extra +
           "<bigline length=\"400\" offset=\"50\" width=\"30\" cangrow=\"true\"/>"
           "<mediumline length=\"300\" offset=\"40\" width=\"20\"/>"
           "<smallline length=\"200\" offset=\"30\" width=\"10\"/>"
           "<qtext " +
           qtext + "/></" + name + ">";
}

// A horizontal base 8000 units long for skt 0 to 100, that is 80 units per skt. It only fits sets
// of type LINE, and the faulty cases pair it with other types on purpose.
const QByteArray kLineBase = "<linebase xmin=\"1000\" ymin=\"500\" xmax=\"9000\" ymax=\"500\" sktmin=\"0\" sktmax=\"100\"/>";

QByteArray WithDynamicData(const QByteArray& dynamicData)
{
    // The layer stands before the dynamic data and brings exactly one layer and one variable,
    // TAG_NO. FaultyDataSetsFailTheRead counts both to see how far a failed read got, so adding a
    // layer or a variable here changes its expected numbers.
    return "<scale width=\"10000\" height=\"2000\" language=\"german\">"
           "<layer id=\"1\" name_de=\"Text\"><scaleobject type=\"TEXT\" variable=\"TAG_NO\" friendlyname_de=\"Tag\" "
           "accesslevel=\"2\"/></layer>"
           "<dynamicdata>" +
           dynamicData + "</dynamicdata></scale>";
}
} // namespace

TEST(ScaleDocument, ScaleAttributesAndLayerNumbering)
{
    // The answerer must be in place before the read, because the duplicate layer id raises its
    // prompt while the file is being read. The scope holds the answerer's address and is declared
    // after it, so it is destroyed first.
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    CScale scale;
    // The ids cover each numbering case in document order: missing, given, 0, duplicate and given
    // again. The height is left out and offsety is no number, which separates the default of a
    // missing attribute (-1 for the height) from the result of an unreadable one (0 for the
    // offset).
    ASSERT_TRUE(ReadScaleText(scale, "<scale width=\"3000\" offsetx=\"12\" offsety=\"x\">"
                                     "<layer name_de=\"A\"/>"
                                     "<layer id=\"5\" name_de=\"B\"/>"
                                     "<layer id=\"0\" name_de=\"C\"/>"
                                     "<layer id=\"5\" name_de=\"D\"/>"
                                     "<layer id=\"7\" name_de=\"E\" isscaleborder=\"TRUE\"/>"
                                     "</scale>"));
    EXPECT_EQ(scale.GetWidth(), 3000);
    EXPECT_EQ(scale.GetHeight(), -1);
    EXPECT_EQ(scale.GetOffsetX(), 12);
    EXPECT_EQ(scale.GetOffsetY(), 0);
    // Without "language" the language is empty.
    EXPECT_TRUE(scale.GetLanguage().isEmpty());
    EXPECT_TRUE(scale.HasScaleBorder());

    // The ids are collected in layer order, so the comparison checks numbering and order together.
    // Layer C has id 0, which counts as no id: the highest so far is 5, so it becomes 6.
    QList<int> ids;
    for (int i = 0; i < scale.GetLayerCount(); ++i)
        ids.append(scale.GetLayer(i)->GetId());
    // Both layers with id 5 stay; the one without id takes the next number.
    EXPECT_EQ(ids, (QList<int>{1, 5, 6, 5, 7}));
    // Only the second layer with id 5 asks. A and C, which had no usable id, are numbered
    // silently. The message has to name the layer and the number, so that the user can find it in
    // the scale file.
    ASSERT_EQ(answerer.asked.size(), 1);
    EXPECT_TRUE(answerer.asked[0].text.contains(QStringLiteral("'D'"))) << answerer.asked[0].text.toStdString();
    EXPECT_TRUE(answerer.asked[0].text.contains(QStringLiteral("(5)")));
    EXPECT_EQ(answerer.asked[0].caption, QStringLiteral("Mirentol: Fehler"));

    // A layer added by code continues after the highest id: 7 is taken, so it gets 8, and its sort
    // order starts out equal to its id.
    CScaleLayer* added = scale.AddLayer(QStringLiteral("new"));
    EXPECT_EQ(added->GetId(), 8);
    EXPECT_EQ(added->GetSortOrder(), 8);
    EXPECT_TRUE(added->IsVisible() && added->IsPrintable() && !added->IsScaleBorder());
}

TEST(ScaleDocument, TextObjectsDefineVariables)
{
    // TAG_NO occurs twice with different friendly names, and the third object has a fixed text and
    // no variable. Four objects therefore have to give two variables.
    const QByteArray xml = ScaleTest::ScaleWithLayer(
        "<scaleobject type=\"TEXT\" variable=\"TAG_NO\" friendlyname_de=\"Messstelle\" accesslevel=\"2\"/>"
        "<scaleobject type=\"TEXT\" variable=\"MEDIUM\" friendlyname_de=\"Messstoff\"/>"
        "<scaleobject type=\"TEXT\" text_de=\"fest\"/>"
        "<scaleobject type=\"TEXT\" variable=\"TAG_NO\" friendlyname_de=\"zweimal\"/>");
    CScale scale;
    ASSERT_TRUE(ReadScaleText(scale, xml));
    ASSERT_EQ(scale.GetVariables().size(), 2);
    // The later object wins for an existing name: "zweimal" replaces "Messstelle", and the last
    // argument is 0 although the first object has accesslevel 2. The entry keeps its place at the
    // front of the list.
    EXPECT_EQ(scale.GetVariables()[0], CScaleVariable(QStringLiteral("TAG_NO"), QString(), QStringLiteral("zweimal"), 0));
    EXPECT_EQ(scale.GetVariables()[1], CScaleVariable(QStringLiteral("MEDIUM"), QString(), QStringLiteral("Messstoff"), 0));

    // Reading again with keepVariables takes the values over, by name; without, they are gone.
    EXPECT_TRUE(scale.SetVariable(QStringLiteral("TAG_NO"), QStringLiteral("FIC-101")));
    // SetVariable only changes variables that exist. An unknown or empty name returns false and
    // adds nothing, which the list size of 3 further down confirms; adding is left to
    // StoreVariable.
    EXPECT_FALSE(scale.SetVariable(QStringLiteral("UNKNOWN"), QStringLiteral("x")));
    EXPECT_FALSE(scale.SetVariable(QString(), QStringLiteral("x")));
    ASSERT_TRUE(ReadScaleText(scale, xml, QStringLiteral("de"), true));
    EXPECT_EQ(scale.GetText(QStringLiteral("TAG_NO")), QStringLiteral("FIC-101"));
    // Without keepVariables TAG_NO is defined again by its text object but starts with an empty
    // value. The result is an empty string and not "?", which is what GetText gives for a name
    // that does not exist.
    ASSERT_TRUE(ReadScaleText(scale, xml, QStringLiteral("de"), false));
    EXPECT_EQ(scale.GetText(QStringLiteral("TAG_NO")), QString());

    CScaleVariable found;
    EXPECT_FALSE(scale.FindVariable(QString(), found));
    EXPECT_TRUE(scale.FindVariable(QStringLiteral("MEDIUM"), found));
    EXPECT_EQ(found.m_text, QStringLiteral("Messstoff"));
    // The second argument decides which entry is written, and the name inside the record is not
    // used. MEDIUM exists and is replaced at index 1; YEAR does not exist and is appended at index
    // 2 under the name passed beside it.
    scale.StoreVariable(CScaleVariable(QStringLiteral("ignored"), QStringLiteral("Wasser"), QStringLiteral("M")),
                        QStringLiteral("MEDIUM"));
    scale.StoreVariable(CScaleVariable(QString(), QStringLiteral("2026"), QStringLiteral("Jahr")), QStringLiteral("YEAR"));
    ASSERT_EQ(scale.GetVariables().size(), 3);
    EXPECT_EQ(scale.GetVariables()[1].m_value, QStringLiteral("Wasser"));
    EXPECT_EQ(scale.GetVariables()[2].m_name, QStringLiteral("YEAR"));
}

TEST(ScaleDocument, DataSetElements)
{
    CScale scale;
    // The two sets differ in base type and in the attributes they leave out, so the first shows
    // values being read and the second mostly defaults. Keywords are written in mixed case on
    // purpose, and the row data has an empty variable between two named ones.
    ASSERT_TRUE(ReadScaleText(
        scale,
        WithDynamicData(
            DataSet("scaledata1", "type=\"line\" linealign=\"top\" textposx=\"Right\" textposy=\"BOTTOM\" "
                                  "textcorrectionscheme=\"jump_down\"",
                    "<linebase xmin=\"1000\" ymin=\"500\" xmax=\"9000\" ymax=\"500\" sktmin=\"12.5\" sktmax=\"87.25\"/>",
                    "<rp type=\"variable\" skt=\"3.5\" isvisible=\"True\" linelength=\"300\" lineoffset=\"20\" "
                    "linewidth=\"25\" linecangrow=\"TRUE\"/>",
                    "offsetx=\"10\" offsety=\"20\" offsetline=\"30\" textsize=\"250\" align=\"right\" orientation=\"90\" "
                    "fontname=\"" +
                        QByteArray(70, 'F') + "\"") +
            DataSet("scaledata2", "type=\"CIRCLE\" linealign=\"IN\" textcorrectionscheme=\"SCHEME_SPREAD_X\"",
                    "<circlebase x=\"4500\" y=\"1500\" radius=\"4000\" alphamin=\"135.5\" alphamax=\"45\" sktmin=\"0\" "
                    "sktmax=\"1e2\"/>",
                    QByteArray(), "align=\"CENTER\"") +
            "<rowdata charwidth=\"150\"><variable>MEDIUM</variable><variable/><variable>DENSITY</variable></rowdata>") +
            ""));
    const DynamicDataSet& first = scale.GetDataSet(0);
    // The keywords of the set element are compared without regard to case: "line", "top", "Right",
    // "BOTTOM" and "jump_down" are all recognised. The label's own align attribute below follows a
    // different rule.
    EXPECT_EQ(first.baseType, DynamicDataSet::kBaseLine);
    EXPECT_EQ(first.lineAlign, DynamicDataSet::kTop);
    EXPECT_EQ(first.textPosX, DynamicDataSet::kRight);
    EXPECT_EQ(first.textPosY, DynamicDataSet::kBottom);
    EXPECT_EQ(first.textCorrectionScheme, DynamicDataSet::kJumpDown);
    EXPECT_EQ(QList<int>({first.xMin, first.yMin, first.xMax, first.yMax}), QList<int>({1000, 500, 9000, 500}));
    // Scale positions carry a decimal point whatever the process's locale.
    EXPECT_DOUBLE_EQ(first.sktMin, 12.5);
    EXPECT_DOUBLE_EQ(first.sktMax, 87.25);
    EXPECT_EQ(first.restType, DynamicDataSet::kRestVariable);
    EXPECT_DOUBLE_EQ(first.restSkt, 3.5);
    EXPECT_TRUE(first.restVisible);
    EXPECT_TRUE(first.restLineCanGrow);
    EXPECT_EQ(QList<int>({first.restLineLength, first.restLineOffset, first.restLineWidth}), QList<int>({300, 20, 25}));
    // MarkLine is ordered length, width, offset, while the element gives length, offset, width. So
    // length 400, offset 50 and width 30 become {400, 30, 50}; the same swap applies to the medium
    // and small lines.
    EXPECT_EQ(first.bigLine, (DynamicDataSet::MarkLine{400, 30, 50}));
    EXPECT_TRUE(first.canGrow);
    EXPECT_EQ(first.mediumLine, (DynamicDataSet::MarkLine{300, 20, 40}));
    EXPECT_EQ(first.smallLine, (DynamicDataSet::MarkLine{200, 10, 30}));
    EXPECT_EQ(QList<int>({first.labelOffsetX, first.labelOffsetY, first.labelLineOffset, first.labelOrientation}),
              QList<int>({10, 20, 30, 90}));
    // "align" of the label is compared exactly: right in lower case is LEFT.
    EXPECT_EQ(first.labelAlign, DynamicDataSet::kLeft);
    // The font name is cut to 63 characters; the input has 70, so a name that was passed on whole
    // would fail here.
    EXPECT_EQ(first.fontName, QString(63, u'F'));
    // Nothing in the element sets these two: the subdivisions start at 1, and the flow points stay
    // at their default, checked here at index 19, the last one a name such as Q1_19 can reach.
    EXPECT_EQ(first.subdivisions, 1);
    EXPECT_EQ(first.points[19], ScalePoint());

    EXPECT_TRUE(scale.HasSecondDataSet());
    const DynamicDataSet& second = scale.GetDataSet(1);
    EXPECT_EQ(second.baseType, DynamicDataSet::kBaseCircle);
    EXPECT_EQ(second.lineAlign, DynamicDataSet::kIn);
    // The second set gives neither textposx nor textposy, and both fall back to centred. Its
    // scheme is written with the prefix SCHEME_, while the first set's "jump_down" has none; both
    // spellings are accepted.
    EXPECT_EQ(second.textPosX, DynamicDataSet::kCenter);
    EXPECT_EQ(second.textPosY, DynamicDataSet::kCenter);
    EXPECT_EQ(second.textCorrectionScheme, DynamicDataSet::kSpreadX);
    EXPECT_EQ(QList<int>({second.centreX, second.centreY, second.radius}), QList<int>({4500, 1500, 4000}));
    EXPECT_DOUBLE_EQ(second.alphaMin, 135.5);
    // The attribute is "1e2", so scale positions may be written with an exponent.
    EXPECT_DOUBLE_EQ(second.sktMax, 100.0);
    EXPECT_FALSE(second.restVisible);
    EXPECT_EQ(second.labelAlign, DynamicDataSet::kCenter);

    EXPECT_EQ(scale.GetRowCharWidth(), 150);
    EXPECT_EQ(scale.GetRowVariable(0), QStringLiteral("MEDIUM"));
    // The empty variable element between the two names takes no place in the row, so DENSITY moves
    // up to index 1. An index past the last name gives an empty string.
    EXPECT_EQ(scale.GetRowVariable(1), QStringLiteral("DENSITY"));
    EXPECT_TRUE(scale.GetRowVariable(2).isEmpty());
}

TEST(ScaleDocument, FaultyDataSetsFailTheRead)
{
    struct Case
    {
        const char* name;
        QByteArray dynamicData;
    };
    // The cases cover the base type, the base element, the rest point, missing children and the
    // second set. The last one has a valid first set, so a fault in scaledata2 alone is enough to
    // fail the whole read.
    const Case cases[] = {
        {"ARC base", DataSet("scaledata1", "type=\"ARC\"", kLineBase)},
        {"no type", DataSet("scaledata1", "", kLineBase)},
        {"line without linebase",
         DataSet("scaledata1", "type=\"LINE\"", "<circlebase x=\"1\" y=\"1\" radius=\"1\" sktmin=\"0\" sktmax=\"1\"/>")},
        {"rest point of unknown type", DataSet("scaledata1", "type=\"LINE\"", kLineBase, "<rp type=\"FLOATING\"/>")},
        {"no bigline", "<scaledata1 type=\"LINE\">" + kLineBase +
                           "<mediumline/><smallline/><qtext/></scaledata1>"},
        {"no qtext", "<scaledata1 type=\"LINE\">" + kLineBase + "<bigline/><mediumline/><smallline/></scaledata1>"},
        {"second set faulty", DataSet("scaledata1", "type=\"LINE\"", kLineBase) +
                                  DataSet("scaledata2", "type=\"SPIRAL\"", kLineBase)},
    };
    // A new scale for each case keeps the counts meaningful: the one layer and the one variable
    // can only come from the read that has just failed.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CScale scale;
        EXPECT_FALSE(ReadScaleText(scale, WithDynamicData(c.dynamicData)));
        // What was read before the fault stays.
        EXPECT_EQ(scale.GetLayerCount(), 1);
        EXPECT_EQ(scale.GetVariables().size(), 1);
    }
}

TEST(ScaleDocument, RowDataLimits)
{
    // Widths from 1 to 1500 are taken as they are. The values just outside, 0 and 1501, as well as
    // an empty, unreadable or missing attribute, give the default of 200 instead of the nearest
    // limit.
    const std::pair<const char*, int> widths[] = {{"charwidth=\"0\"", 200},    {"charwidth=\"1501\"", 200},
                                                  {"charwidth=\"1500\"", 1500}, {"charwidth=\"1\"", 1},
                                                  {"charwidth=\"\"", 200},      {"charwidth=\"abc\"", 200},
                                                  {"", 200}};
    for (const auto& [attribute, width] : widths)
    {
        CScale scale;
        ASSERT_TRUE(ReadScaleText(scale, WithDynamicData("<rowdata " + QByteArray(attribute) + "/>")));
        EXPECT_EQ(scale.GetRowCharWidth(), width) << attribute;
    }
    QByteArray variables;
    for (int i = 0; i < 31; ++i)
        variables += "<variable>V" + QByteArray::number(i) + "</variable>";
    CScale scale;
    ASSERT_TRUE(ReadScaleText(scale, WithDynamicData("<rowdata>" + variables + "</rowdata>")));
    // A row holds 29 variables, at the indexes 0 to 28. Of the 31 given, V29 and V30 are dropped,
    // and the read still succeeds.
    EXPECT_EQ(scale.GetRowVariable(28), QStringLiteral("V28"));
    EXPECT_TRUE(scale.GetRowVariable(29).isEmpty());

    ASSERT_TRUE(ReadScaleText(scale, "<scale><fobaextras parameterset=\"Standard\" markustemplate=\"digital.mjb\"/></scale>"));
    EXPECT_EQ(scale.GetParameterSet(), QStringLiteral("Standard"));
    EXPECT_EQ(scale.GetMarkingTemplate(), QStringLiteral("digital.mjb"));
    // Reading an empty scale into the same object must clear what the previous read left there, or
    // the parameter set and template of one scale would carry over to the next.
    ASSERT_TRUE(ReadScaleText(scale, "<scale/>"));
    EXPECT_TRUE(scale.GetParameterSet().isEmpty());
    EXPECT_EQ(scale.GetRowCharWidth(), 200);
}

TEST(ScaleDocument, VariableRestPointKeepsItsValues)
{
    const QByteArray xml = WithDynamicData(DataSet(
        "scaledata1", "type=\"LINE\"", kLineBase, "<rp type=\"VARIABLE\" isvisible=\"TRUE\"/>"));
    CScale scale;
    ASSERT_TRUE(ReadScaleText(scale, xml));
    // No text object defines these names, so a read that keeps variables would normally drop them,
    // as it does with OTHER. _RP1_SKT_ and RP1 survive because the set has a variable rest point,
    // whose position and label the user has entered.
    scale.StoreVariable(CScaleVariable(QString(), QStringLiteral("4.5"), QStringLiteral("RP-SKT")),
                        QStringLiteral("_RP1_SKT_"));
    scale.StoreVariable(CScaleVariable(QString(), QStringLiteral("R"), QStringLiteral("RP")), QStringLiteral("RP1"));
    scale.StoreVariable(CScaleVariable(QString(), QStringLiteral("x"), QStringLiteral("other")), QStringLiteral("OTHER"));
    ASSERT_TRUE(ReadScaleText(scale, xml, QStringLiteral("de"), true));
    EXPECT_EQ(scale.GetText(QStringLiteral("_RP1_SKT_")), QStringLiteral("4.5"));
    EXPECT_EQ(scale.GetText(QStringLiteral("RP1")), QStringLiteral("R"));
    EXPECT_EQ(scale.GetText(QStringLiteral("OTHER")), QStringLiteral("?"));
}

TEST(ScaleDocument, VariableTexts)
{
    CScale scale;
    ASSERT_TRUE(ReadScaleText(scale, "<scale language=\"german\"/>"));
    // The number of decimals belongs to the whole set and follows the value that needs most: 12.5
    // makes the first set show "10,0", and 0.25 makes the second show "100,00". The comma comes
    // from the scale's language, german.
    ScaleTest::SetPoints(scale.GetDataSet(0), {{10, 10}, {12.5, 20}, {15, 30}});
    ScaleTest::SetPoints(scale.GetDataSet(1), {{100, 10}, {0.25, 20}});
    scale.StoreVariable(CScaleVariable(QString(), QStringLiteral("named"), QString()), QStringLiteral("Q1_"));
    scale.StoreVariable(CScaleVariable(QString(), QStringLiteral("TI-7"), QString()), QStringLiteral("TAG_NO"));

    // A flow name is Q, the set number, an underscore and an index from 0 to 19. Set 3, index 20
    // and index -1 are outside that and give "?". "Q1_" has no index, so the variable stored above
    // under that name is found.
    const std::pair<const char*, const char*> cases[] = {
        {"Q1_0", "10,0"},  {"Q1_1", "12,5"}, {"Q1_2", "15,0"},
        // A free point shows -1 with the set's decimals.
        {"Q1_3", "-1,0"},  {"Q2_0", "100,00"}, {"Q2_1", "0,25"},
        {"Q3_0", "?"},     {"Q1_20", "?"},   {"Q1_-1", "?"},
        // Not a flow name: looked up as a variable.
        {"Q1x0", "?"},     {"Q1_", "named"}, {"Q1_0a", "?"},
        {"TAG_NO", "TI-7"}, {"UNKNOWN", "?"}, {"", "?"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(scale.GetVariableText(QString::fromLatin1(name)), QString::fromUtf8(text)) << name;
    EXPECT_EQ(scale.GetVariableText(QStringLiteral("DATE")),
              QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));

    // The separator follows the scale's language; without one it is a point.
    const std::pair<const char*, const char*> languages[] = {
        {"english", "12.5"}, {"", "12.5"}, {"French", "12,5"}, {"klingonisch", "12.5"}, {"deu", "12,5"}};
    for (const auto& [language, text] : languages)
    {
        // The points are set after the read, so that the read cannot touch them. "French" with a
        // capital and the short form "deu" both give a comma, while the unknown "klingonisch"
        // gives a point, just like an empty language.
        ASSERT_TRUE(ReadScaleText(scale, "<scale language=\"" + QByteArray(language) + "\"/>"));
        ScaleTest::SetPoints(scale.GetDataSet(0), {{12.5, 20}});
        EXPECT_EQ(scale.GetVariableText(QStringLiteral("Q1_0")), QString::fromLatin1(text)) << language;
    }
}

TEST(ScaleDocument, AutomaticNumberFormat)
{
    // At most six decimals count, and trailing zeros go: 123.456789 keeps all six, while 1.0000001
    // rounds to "1" with none. Infinite values and NaN have fixed texts and report 0 decimals.
    const std::tuple<double, const char*, int> cases[] = {
        {10, "10", 0},      {12.5, "12,5", 1},      {0.0001, "0,0001", 4},  {1.0000001, "1", 0},
        {-1, "-1", 0},      {123.456789, "123,456789", 6}, {0, "0", 0},
        {std::numeric_limits<double>::infinity(), "INF", 0},
        {-std::numeric_limits<double>::infinity(), "-INF", 0},
        {std::numeric_limits<double>::quiet_NaN(), "NaN", 0}};
    for (const auto& [value, text, decimals] : cases)
    {
        EXPECT_EQ(CScale::AutoFormat(value, u','), QString::fromLatin1(text)) << value;
        EXPECT_EQ(CScale::AutoFormatDecimals(value), decimals) << value;
    }
}

class ScaleFiles : public ::testing::Test
{
protected:
    // GoogleTest creates a new fixture object for each test, so the tests do not see each other's
    // files even where they use the same name, such as Pfeil.sym.
    TestSupport::TempDir m_dir;
};

TEST_F(ScaleFiles, LoadFailuresLeaveTheDocument)
{
    CScale scale;
    ASSERT_TRUE(ReadScaleText(scale, ScaleTest::ScaleWithLayer("<scaleobject type=\"LINE\"/>")));
    // The three files fail at different stages: one does not exist, one is not well-formed and one
    // has the wrong root element. A null QByteArray marks the file that is not to be written, so
    // content.isNull() picks the path alone.
    const std::pair<const char*, QByteArray> files[] = {
        {"missing.ska", QByteArray()}, {"broken.ska", "<scale><layer></scale>"}, {"other.ska", "<skala/>"}};
    for (const auto& [name, content] : files)
    {
        const QString path =
            content.isNull() ? m_dir.File(QString::fromLatin1(name)) : m_dir.Write(QString::fromLatin1(name), content);
        EXPECT_FALSE(scale.Load(path, false, QStringLiteral("de"))) << name;
        EXPECT_EQ(scale.GetLayerCount(), 1) << name;
    }
    // The folder is where the file lies; symbol files are sought there.
    const QString path = m_dir.Write(QStringLiteral("good.ska"), "<scale width=\"5\"/>");
    ASSERT_TRUE(scale.Load(path, false, QStringLiteral("de")));
    EXPECT_EQ(scale.GetFolder(), m_dir.Path() + u'/');
    EXPECT_EQ(scale.GetLanguageCode(), QStringLiteral("de"));
    // Reset empties the document but keeps the folder when called with true, so symbol files can
    // still be found afterwards.
    scale.Reset(true);
    EXPECT_EQ(scale.GetFolder(), m_dir.Path() + u'/');

    // A bare file name lies in the current folder, and so do its symbol files.
    m_dir.Write(QStringLiteral("Pfeil.sym"), "<scalesymbol><scaleobject type=\"LINE\" x2=\"100\"/></scalesymbol>");
    m_dir.Write(QStringLiteral("bare.ska"),
                ScaleTest::ScaleWithLayer("<scaleobject type=\"SYMBOL\" filename=\"Pfeil.sym\"/>"));
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.Path()));
    const bool loaded = scale.Load(QStringLiteral("bare.ska"), false, QStringLiteral("de"));
    // The current folder belongs to the whole process. It is restored before the result is
    // checked, because a failing ASSERT_TRUE returns at once and would leave later tests in the
    // temporary folder.
    QDir::setCurrent(current);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(scale.GetFolder().isEmpty());
    ASSERT_EQ(scale.GetLayer(0)->GetObjectCount(), 1);
}

TEST_F(ScaleFiles, SaveReportsAFailedWriteAndKeepsTheOldFile)
{
    CScale scale;
    ASSERT_TRUE(ReadScaleText(scale, ScaleTest::ScaleWithLayer("<scaleobject type=\"LINE\"/>")));
    EXPECT_FALSE(scale.Save(m_dir.File(QStringLiteral("no/such/folder/Neue-Skala.skl"))));

    const QString path = m_dir.Write(QStringLiteral("Neue-Skala.skl"), "<scale width=\"1\"/>");
    {
        // The limit of 16 bytes is too small for the saved scale, so the write breaks off part
        // way. It must end with this block, since the save further down has to succeed on the same
        // path.
        TestSupport::FileSizeLimit full(16);
        EXPECT_FALSE(scale.Save(path));
    }
    // The old content has to survive the failed write byte for byte: a user who runs out of space
    // must not lose the scale saved before.
    EXPECT_EQ(TestSupport::ReadFile(path), QByteArray("<scale width=\"1\"/>"));
    EXPECT_TRUE(scale.Save(path));
}

TEST_F(ScaleFiles, SavedScaleReadsBackWithItsNamesAndObjects)
{
    m_dir.Write(QStringLiteral("Pfeil.sym"),
                "<scalesymbol><scaleobject type=\"LINE\" x=\"0\" y=\"0\" x2=\"100\" y2=\"0\" penwidth=\"5\"/></scalesymbol>");
    CScale scale;
    // The objects stand in the order 2, 1, 3 of their sortorder, and the name and text hold
    // quotes, umlauts, an ampersand and angle brackets. Both the sorting and the escaping
    // therefore have to survive the round trip.
    const QString source = m_dir.Write(
        QStringLiteral("source.ska"),
        "<scale width=\"4000\" height=\"2000\" offsetx=\"5\" offsety=\"-6\" language=\"german\">"
        "<layer id=\"3\" name_de=\"Ebene &quot;ä&quot;\" sortorder=\"9\" visible=\"FALSE\" printable=\"TRUE\" "
        "isscaleborder=\"TRUE\">"
        "<scaleobject type=\"TEXT\" sortorder=\"2\" x=\"10\" y=\"20\" accesslevel=\"1\" text_de=\"Grüße &amp; &lt;Ω&gt;\" "
        "variable=\"V\" friendlyname_de=\"Feld\" width=\"300\" height=\"40\" textsize=\"35\" fontname=\"Arial\" "
        "align=\"BOTTOM\" orientation=\"270\" color=\"#102030\"/>"
        "<scaleobject type=\"CIRCLE\" sortorder=\"1\" x=\"1\" y=\"2\" radius=\"300\" alpha1=\"12.25\" alpha2=\"99.5\" "
        "penwidth=\"7\" color=\"#ff0000\"/>"
        "<scaleobject type=\"SYMBOL\" filename=\"Pfeil.sym\" sortorder=\"3\" x=\"50\" y=\"60\" angle=\"45.5\" "
        "zoomfactor=\"2\"/>"
        "</layer></scale>");
    ASSERT_TRUE(scale.Load(source, false, QStringLiteral("de")));
    const QString saved = m_dir.File(QStringLiteral("saved.skl"));
    ASSERT_TRUE(scale.Save(saved));

    // A fresh scale reads the saved file, so nothing can be left over from the first one. The file
    // lies in the same folder as Pfeil.sym, which the symbol needs.
    CScale back;
    ASSERT_TRUE(back.Load(saved, false, QStringLiteral("de")));
    EXPECT_EQ(QList<int>({back.GetWidth(), back.GetHeight(), back.GetOffsetX(), back.GetOffsetY()}),
              QList<int>({4000, 2000, 5, -6}));
    EXPECT_EQ(back.GetLanguage(), QStringLiteral("german"));
    ASSERT_EQ(back.GetLayerCount(), 1);
    const CScaleLayer& layer = *back.GetLayer(0);
    EXPECT_EQ(layer.GetId(), 3);
    EXPECT_EQ(layer.GetName(), QStringLiteral("Ebene \"ä\""));
    EXPECT_EQ(layer.GetSortOrder(), 9);
    EXPECT_FALSE(layer.IsVisible());
    EXPECT_TRUE(layer.IsScaleBorder());
    ASSERT_EQ(layer.GetObjectCount(), 3);
    // The circle was written second but has sortorder 1, so it comes first; the text with 2 and
    // the symbol with 3 follow.
    const auto* circle = dynamic_cast<const CScaleCircle*>(layer.GetObjectAt(0));
    ASSERT_NE(circle, nullptr);
    EXPECT_DOUBLE_EQ(circle->GetAlpha1(), 12.25);
    EXPECT_DOUBLE_EQ(circle->GetAlpha2(), 99.5);
    EXPECT_EQ(circle->GetColor(), RGB(255, 0, 0));
    const auto* text = dynamic_cast<const CScaleText*>(layer.GetObjectAt(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), QStringLiteral("Grüße & <Ω>"));
    EXPECT_EQ(text->GetFriendlyName(), QStringLiteral("Feld"));
    EXPECT_EQ(text->GetAlign(), CScaleText::kBottom);
    EXPECT_EQ(text->GetOrientation(), 270);
    // The three parts differ, so exchanged red and blue would show: RGB keeps red in the lowest
    // byte, while "#102030" names it first.
    EXPECT_EQ(text->GetColor(), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(text->GetAccessLevel(), 1);
    const auto* symbol = dynamic_cast<const CScaleSymbol*>(layer.GetObjectAt(2));
    ASSERT_NE(symbol, nullptr);
    EXPECT_DOUBLE_EQ(symbol->GetAngle(), 45.5);
    EXPECT_EQ(symbol->GetSubObjects().GetSize(), 1);
    // The friendly name of the variable comes back with the text.
    CScaleVariable variable;
    ASSERT_TRUE(back.FindVariable(QStringLiteral("V"), variable));
    EXPECT_EQ(variable.m_text, QStringLiteral("Feld"));
}

TEST(ScaleSettingsProperties, SetPropertyReplacesOrAppends)
{
    ScaleSettings settings;
    settings.SetProperty(5, 3, QStringLiteral("_X_OFFSET_"), QStringLiteral("150"));
    settings.SetProperty(5, 3, QStringLiteral("_Y_OFFSET_"), QStringLiteral("-20"));
    settings.SetProperty(5, 4, QStringLiteral("_X_OFFSET_"), QStringLiteral("7"));
    // Layer and object id together pick the entry, and the name picks the item in it. This call
    // finds _X_OFFSET_ for (5, 3) and changes 150 to 250 in place, so it stays ahead of
    // _Y_OFFSET_.
    settings.SetProperty(5, 3, QStringLiteral("_X_OFFSET_"), QStringLiteral("250"));
    // Names are compared with regard to case, so this adds a third item instead of changing the
    // first. The five calls end in two entries: three items for object 3 and one for object 4.
    settings.SetProperty(5, 3, QStringLiteral("_x_offset_"), QStringLiteral("1"));
    ASSERT_EQ(settings.Properties.size(), 2);
    EXPECT_EQ(settings.Properties[0].LayerId, 5);
    EXPECT_EQ(settings.Properties[0].ObjectId, 3);
    EXPECT_EQ(settings.Properties[0].Items,
              (QList<ScalePropertyItem>{{QStringLiteral("_X_OFFSET_"), QStringLiteral("250")},
                                        {QStringLiteral("_Y_OFFSET_"), QStringLiteral("-20")},
                                        {QStringLiteral("_x_offset_"), QStringLiteral("1")}}));
    EXPECT_EQ(settings.Properties[1].ObjectId, 4);
}
