// The EPS output: the document's lines, the file name pattern, and Ghostscript reading what is
// written: every shipped definition renders without error, all ink lies in the declared box and a
// mark lands where it belongs.
#include "ScaleRendererEps.h"

#include "ScaleCircle.h"
#include "ScaleLayer.h"
#include "ScaleLine.h"
#include "ScaleSymbol.h"
#include "ScaleTestSupport.h"
#include "ScaleText.h"
#include "TqsData.h"

#include "TestSupport.h"

#include <QFile>
#include <QLine>
#include <QLocale>
#include <QRectF>
#include <QRegularExpression>
#include <QSize>

#include <gtest/gtest.h>

namespace
{
// Latin-1 turns each byte into one character, so bytes above 127 can be compared as well. The
// document in memory ends its lines with a plain line feed; a final one yields an empty last
// entry.
QStringList EpsLines(const CScaleRendererEps& renderer)
{
    return QString::fromLatin1(renderer.GetDocument()).split(u'\n');
}

std::unique_ptr<CScaleText> EpsText(const QString& text, const QString& font, int align = CScaleText::kLeft,
                                    int orientation = 0)
{
    // The text starts at 1000, 2000 and is 300 wide, so its right edge, from which right-aligned
    // text is set, is at 1300.
    auto object = std::make_unique<CScaleText>(1000, 2000, 300, 100, 250, font, text, QString(), QString(), 0);
    object->SetAlign(align);
    object->SetOrientation(orientation);
    return object;
}

// Ghostscript's bbox device on the file: the box of the ink in points (high resolution).
bool InkBox(const QString& file, QRectF& box, QByteArray& output)
{
    int exitCode = -1;
    // With -dNOPAUSE and -dBATCH Ghostscript does not wait for a key after the page and ends by
    // itself.
    if (!ScaleTest::RunTool(QStringLiteral("gs"),
                            {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dNOPAUSE"),
                             QStringLiteral("-dBATCH"), QStringLiteral("-sDEVICE=bbox"), file},
                            output, exitCode))
        return false;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("%%HiResBoundingBox: ([-\\d.]+) ([-\\d.]+) ([-\\d.]+) ([-\\d.]+)"))
            .match(QString::fromLatin1(output));
    // The output is searched for "Error" in addition to the exit code, so a reported error counts
    // even if the program ends with 0.
    if (exitCode != 0 || output.contains("Error") || !match.hasMatch())
        return false;
    // The corners are lower left and upper right in PostScript, where y grows upwards. In the
    // resulting rectangle top() is therefore the lowest ink and bottom() the highest.
    box = QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                 QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()));
    return true;
}

QRectF DeclaredBox(const QByteArray& document)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("%%BoundingBox:(-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)")).match(QString::fromLatin1(document));
    // Without a match the captures are empty and give a null rectangle. QRectF::contains() is
    // false for that, so a document without the line fails the callers' checks.
    return QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                  QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()));
}
} // namespace

TEST(ScaleRendererEps, DocumentLines)
{
    // A comma locale for shown numbers changes nothing in the file.
    const QLocale previous;
    // German writes a decimal comma, which would break the PostScript numbers. The default locale
    // applies to the whole process and is put back after rendering.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    CScale scale;
    scale.SetSize(5000, 3000);
    CScaleLayer* layer = scale.AddLayer(QStringLiteral("L"));
    layer->AddObject(std::make_unique<CScaleLine>(0, 0, 100, 200, RGB(255, 0, 0), 20), FALSE);
    // Width 0 is stored on purpose: the document must raise it to 1.
    layer->AddObject(std::make_unique<CScaleLine>(0, 0, 100, 200, RGB(128, 128, 128), 0), FALSE);
    layer->AddObject(std::make_unique<CScaleCircle>(500, 600, 300, 12.5, 90.25, 0, 5), FALSE);
    layer->AddObject(EpsText(QStringLiteral("45°"), QStringLiteral("Arial"), CScaleText::kLeft, 45), FALSE);
    layer->AddObject(EpsText(QStringLiteral("a(b)\\c"), QStringLiteral("Arial"), CScaleText::kRight), FALSE);
    auto symbol = std::make_unique<CScaleSymbol>(QStringLiteral("x.sym"), 0, 0, 0, 1);
    // The font of this text occurs nowhere else, so it reaches the font list only if the texts
    // inside symbols are searched.
    symbol->AddSubObject(EpsText(QStringLiteral("in"), QStringLiteral("Times New Roman")));
    layer->AddObject(std::move(symbol), FALSE);
    CScaleLayer* hidden = scale.AddLayer(QStringLiteral("H"));
    // The layer is not printable, so its font must not turn up among the re-encoded ones.
    hidden->SetPrintable(FALSE);
    hidden->AddObject(EpsText(QStringLiteral("x"), QStringLiteral("Hidden Font")), FALSE);

    CScaleRendererEps renderer;
    renderer.Begin();
    // The name appears in the title line; RenderScale builds the document that GetDocument
    // returns.
    renderer.SetFileName(QStringLiteral("/tmp/x.eps"));
    ASSERT_TRUE(renderer.RenderScale(&scale));
    QLocale::setDefault(previous);
    const QStringList lines = EpsLines(renderer);

    EXPECT_EQ(lines.mid(0, 3), (QStringList{"%!PS-Adobe-3.0 EPSF-3.0", "%%Creator: MIRENTOL", "%%Title: /tmp/x.eps"}));
    // The A4 area in points, rounded outwards, with room for half of the widest (0.2 mm) stroke.
    EXPECT_TRUE(lines.contains(QStringLiteral("%%BoundingBox:-1 -1 596 843")));
    // 72 / 2540 points per hundredth of a millimetre. The area of 21000 is 595.28 points wide and
    // half of the 20 wide stroke adds 0.28, which rounds up to 596; in height 841.89 plus 0.28
    // passes 842 and becomes 843.
    EXPECT_TRUE(lines.contains(QStringLiteral("0.0283464567 0.0283464567 scale")));
    // One re-encoding per font of the printed texts, those of symbols included; names without blanks.
    EXPECT_EQ(lines.filter(QStringLiteral("Expand-to-ISOLatin1")).mid(1),
              (QStringList{"/Arial /Arial-ISOLatin1 Expand-to-ISOLatin1",
                           "/TimesNewRoman /TimesNewRoman-ISOLatin1 Expand-to-ISOLatin1"}));
    // Colours from 0 to 1, the pen at least 1.
    EXPECT_TRUE(lines.contains(QStringLiteral("1 0 0 setrgbcolor")));
    // 128 / 255 is 0.50196, written with three decimals and with a point in spite of the German
    // locale.
    EXPECT_TRUE(lines.contains(QStringLiteral("0.502 0.502 0.502 setrgbcolor")));
    EXPECT_TRUE(lines.contains(QStringLiteral("20 setlinewidth")));
    EXPECT_TRUE(lines.contains(QStringLiteral("1 setlinewidth")));
    // The blank at the end belongs to the line, as contains() on the list compares whole entries.
    EXPECT_TRUE(lines.contains(QStringLiteral("100 200 lineto ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("500 600 300 12.500000 90.250000 arc")));
    // The turned text starts like an unturned one and is then rotated; its "°" stays one Latin-1 byte.
    const qsizetype turned = lines.indexOf(QStringLiteral("1000 2000 moveto"));
    // The index is used in the next check, so the test must stop here if the line was not found.
    ASSERT_GE(turned, 0);
    EXPECT_EQ(lines.mid(turned + 1, 2), (QStringList{"45 rotate", QString::fromLatin1("(45\xb0) show")}));
    EXPECT_TRUE(renderer.GetDocument().contains("(45\xb0) show"));
    // Parentheses and backslashes are escaped in every literal.
    EXPECT_TRUE(lines.contains(QStringLiteral("1300 2000 moveto")));
    // Right-aligned text starts at the right edge and steps back by its own width, which the
    // PostScript interpreter works out from the font. The literal is written twice for this, and
    // both have to be escaped.
    EXPECT_TRUE(lines.contains(QStringLiteral("(a\\(b\\)\\\\c) stringwidth pop neg 0 rmoveto")));
    EXPECT_TRUE(lines.contains(QStringLiteral("(a\\(b\\)\\\\c) show")));
    // Of the texts only the one at 45 degrees is turned; an orientation of 0 writes no rotate
    // line.
    EXPECT_EQ(lines.filter(QStringLiteral(" rotate")).size(), 1);
    EXPECT_EQ(lines.mid(lines.size() - 5), (QStringList{"grestore", "", "%%Trailer", "%%EOF", ""}));
}

TEST(ScaleRendererEps, BoundingBoxFollowsZeroPointAndTextsNeedNoFont)
{
    CScale scale;
    scale.SetSize(1000, 1000);
    scale.AddLayer(QStringLiteral("L"))->AddObject(std::make_unique<CScaleLine>(0, 0, 10, 10, 0, 1), FALSE);
    CScaleRendererEps renderer;
    // The zero point shifts the area: 21000 - 1000 is 20000, or 566.9 points, and 29700 - 500 is
    // 29200, or 827.7 points. Rounded up they give 567 and 828, while -1000 is -28.3 points and
    // rounds down to -29.
    renderer.SetZeroPoint(-1000, 500);
    ASSERT_TRUE(renderer.RenderScale(&scale));
    // The area up to 20000 and 29200 hundredths of a millimetre, and the scale 10 mm left of the
    // origin, in points rounded outwards.
    EXPECT_TRUE(EpsLines(renderer).contains(QStringLiteral("%%BoundingBox:-29 -1 567 828")));
    // The line feed after the name restricts the search to lines that end with it, as the
    // re-encoding of a font does. A scale with lines alone needs none.
    EXPECT_FALSE(renderer.GetDocument().contains("Expand-to-ISOLatin1\n"));
    EXPECT_EQ(renderer.GetZeroPoint(), QPoint(-1000, 500));
    // Without strokes: the A4 area.
    CScale empty;
    empty.SetSize(1000, 1000);
    // The renderer keeps its zero point from one scale to the next, so it is set back before the
    // second one.
    renderer.SetZeroPoint(0, 0);
    ASSERT_TRUE(renderer.RenderScale(&empty));
    // No stroke, no extra room: 841.89 points round up to 842, and the lower left corner stays at
    // 0. The stroke width of the scale rendered before must not count here.
    EXPECT_TRUE(EpsLines(renderer).contains(QStringLiteral("%%BoundingBox:0 0 596 842")));
}

TEST(ScaleRendererEps, FileNamesAndWriting)
{
    CTqsData document;
    document.m_Commission.PaNo = QStringLiteral("4711");
    document.m_Commission.VkNo = QStringLiteral("815");
    document.m_Commission.PositionNo = 10;
    // The device index counts from 0 and the file name from 1, so index 1 becomes "2". The
    // position is filled up to four digits, 10 to "0010".
    document.m_CurrentDevice = 1;
    EXPECT_EQ(CScaleRendererEps::MakeFileName(QStringLiteral("S_[PA]_[VK]_[POS]_[NR].eps"), document),
              QStringLiteral("S_4711_815_0010_2.eps"));
    // Order numbers never lead into another folder.
    document.m_Commission.PaNo = QStringLiteral("../..");
    // The slash inside the number becomes an underscore, "../.." turning into ".._..", while the
    // slash of the pattern itself still names a folder.
    EXPECT_EQ(CScaleRendererEps::MakeFileName(QStringLiteral("out/[PA].eps"), document), QStringLiteral("out/.._...eps"));

    TestSupport::TempDir dir;
    CScale scale;
    scale.SetSize(1000, 1000);
    scale.AddLayer(QStringLiteral("L"))->AddObject(std::make_unique<CScaleLine>(0, 0, 10, 10, 0, 1), FALSE);
    CScaleRendererEps renderer;
    EXPECT_FALSE(renderer.Output(&scale, 0)); // no file name
    renderer.SetFileName(dir.File(QStringLiteral("a.eps")));
    EXPECT_FALSE(renderer.Output(nullptr, 0));
    ASSERT_TRUE(renderer.Output(&scale, 0));
    const QByteArray written = TestSupport::ReadFile(dir.File(QStringLiteral("a.eps")));
    // The file has CR LF line ends, unlike the document in memory. The equal counts below show
    // that no line feed stands without its carriage return.
    EXPECT_TRUE(written.startsWith("%!PS-Adobe-3.0 EPSF-3.0\r\n%%Creator: MIRENTOL\r\n"));
    EXPECT_EQ(written.count("\r\n"), written.count('\n'));
    // A file that cannot be written fails and leaves nothing behind.
    renderer.SetFileName(dir.File(QStringLiteral("missing/a.eps")));
    // Output does not create the missing folder; it returns false.
    EXPECT_FALSE(renderer.Output(&scale, 0));
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("missing/a.eps"))));
}

TEST(ScaleRendererEps, GhostscriptReadsEveryShippedDefinition)
{
    ScaleTest::RequirePinnedFont();
    TestSupport::TempDir dir;
    for (const QString& name : ScaleTest::ShippedDefinitions())
    {
        SCOPED_TRACE(name.toStdString());
        CScale scale;
        ASSERT_TRUE(ScaleTest::LoadShippedWithMarks(scale, name));
        CScaleRendererEps renderer;
        renderer.Begin();
        renderer.SetFileName(dir.File(name + QStringLiteral(".eps")));
        for (const int align : {0, 1, 4})
        {
            // The vertical value goes with the horizontal one: 0 with 3 is left bottom, 1 with 2
            // right top, 4 with 4 centred both ways.
            renderer.SetPlacement(align, align == 0 ? 3 : align == 1 ? 2 : 4);
            // Each placement overwrites the same file, so it has to be measured before the next
            // one is written.
            ASSERT_TRUE(renderer.Output(&scale, 0));
            QRectF ink;
            QByteArray output;
            ASSERT_TRUE(InkBox(renderer.GetFileName(), ink, output)) << output.toStdString();
            const QRectF declared = DeclaredBox(renderer.GetDocument());
            // A page without ink would say nothing about the declared box.
            EXPECT_FALSE(ink.isEmpty());
            EXPECT_TRUE(declared.contains(ink)) << "ink " << ink.left() << ' ' << ink.top() << ' ' << ink.right()
                                                << ' ' << ink.bottom() << " align " << align;
        }
    }
}

// Strokes are centred on their line, so the frame's ink reaches 0.1 mm beyond the scale on each
// side. The declared box has to include that for every mix of offset, placement and area, 18 in
// all.
TEST(ScaleRendererEps, TheDeclaredBoxHoldsTheScaleWhereverItIsPlaced)
{
    // A frame on the edges of a 40 x 30 mm scale, 0.2 mm wide.
    CScale scale;
    scale.SetSize(4000, 3000);
    CScaleLayer* layer = scale.AddLayer(QStringLiteral("L"));
    for (const QLine& edge : {QLine(0, 0, 4000, 0), QLine(4000, 0, 4000, 3000), QLine(4000, 3000, 0, 3000),
                              QLine(0, 3000, 0, 0)})
        layer->AddObject(std::make_unique<CScaleLine>(edge.x1(), edge.y1(), edge.x2(), edge.y2(), 0, 20), FALSE);
    const struct
    {
        const char* name;
        int horizontal, vertical;
    } placements[] = {{"left bottom", 0, 3}, {"right top", 1, 2}, {"centre", 4, 4}};
    // With the smaller area the scale sticks out, so a box taken from the area alone would be too
    // small.
    const QSize areas[] = {QSize(21000, 29700), QSize(3000, 2000)}; // A4, and smaller than the scale
    TestSupport::TempDir dir;
    for (const int offset : {-1000, 0, 1000})
        for (const auto& placement : placements)
            for (const QSize& area : areas)
            {
                SCOPED_TRACE(testing::Message() << "offset " << offset << ", " << placement.name << ", area "
                                                << area.width() << " x " << area.height());
                CScaleRendererEps renderer;
                // A new renderer for each mix, so that no setting is carried over from the one
                // before.
                renderer.Begin();
                renderer.SetZeroPoint(offset, offset);
                renderer.SetPlacement(placement.horizontal, placement.vertical);
                renderer.SetMaxSize(area.width(), area.height());
                renderer.SetFileName(dir.File(QStringLiteral("placed.eps")));
                ASSERT_TRUE(renderer.Output(&scale, 0));
                QRectF ink;
                QByteArray output;
                ASSERT_TRUE(InkBox(renderer.GetFileName(), ink, output)) << output.toStdString();
                const QRectF declared = DeclaredBox(renderer.GetDocument());
                EXPECT_TRUE(declared.contains(ink)) << "ink " << ink.left() << ' ' << ink.top() << ' ' << ink.right()
                                                    << ' ' << ink.bottom() << ", declared " << declared.left() << ' '
                                                    << declared.top() << ' ' << declared.right() << ' '
                                                    << declared.bottom();
            }
}

TEST(ScaleRendererEps, MarkLandsWhereItBelongs)
{
    // A mark 0.1 mm wide whose middle is 200 mm right of and 150 mm above the origin.
    CScale scale;
    // The scale is as large as the A4 area, so the placement has no room left to shift the mark.
    scale.SetSize(21000, 29700);
    scale.AddLayer(QStringLiteral("L"))->AddObject(std::make_unique<CScaleLine>(20000, 15000, 20000, 16000, 0, 10), FALSE);
    TestSupport::TempDir dir;
    CScaleRendererEps renderer;
    renderer.SetFileName(dir.File(QStringLiteral("mark.eps")));
    ASSERT_TRUE(renderer.Output(&scale, 0));
    QRectF ink;
    QByteArray output;
    ASSERT_TRUE(InkBox(renderer.GetFileName(), ink, output)) << output.toStdString();
    // Millimetres per point, to bring the ink box back into the units of the drawing.
    const double mm = 25.4 / 72.0;
    // The mean of both edges is the middle of the stroke, whatever its width.
    EXPECT_NEAR((ink.left() + ink.right()) / 2 * mm, 200.0, 0.01);
    // top() is the lower end of the mark, as InkBox keeps the upward y axis. The line runs from
    // 15000 to 16000, so its ends are expected at 150 and 160 mm, without extra length from the
    // stroke width.
    EXPECT_NEAR(ink.top() * mm, 150.0, 0.01);
    EXPECT_NEAR(ink.bottom() * mm, 160.0, 0.01);
}
