// The HTML text renderer drawing into images on the offscreen platform: tags and attributes, line
// breaking and alignment, measuring, links, colours, resolution and scale.
#include "HtmlTextRenderer.h"

#include "Registry.h"

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace
{
const QString kSans = QStringLiteral("DejaVu Sans");
const QString kSerif = QStringLiteral("DejaVu Serif");
const QString kMono = QStringLiteral("DejaVu Sans Mono");

// The size is in pixels, so the font is the same at any resolution and an expected value can be
// compared directly with what the renderer derives from points.
QFont Font(int pixels, bool bold = false, bool italic = false, const QString& face = kSans)
{
    QFont font(face);
    font.setPixelSize(pixels);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    return font;
}

// A white image of 96 dpi (unless told otherwise) with an active painter whose font is the base font.
struct Canvas
{
    // Resolution and background are in place before the painter starts. The order matters for the
    // resolution, which the painter takes from the image.
    explicit Canvas(int width = 400, int height = 200, int dpi = 96, const QFont& font = Font(13))
        : image(width, height, QImage::Format_RGB32)
    {
        // Qt wants dots per metre and an inch is 0.0254 m: 96 / 0.0254 rounds to 3780.
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        // A new QImage has undefined contents, and Ink and CountPixels rely on white meaning that
        // nothing was drawn.
        image.fill(Qt::white);
        painter.begin(&image);
        painter.setFont(font);
    }
    QImage Finish()
    {
        // The painter has to end before the image is handed out. Nothing can be drawn on this
        // canvas afterwards, though its image still serves for font metrics.
        painter.end();
        return image;
    }
    // Declared before the painter and therefore destroyed after it, since a QPainter must not
    // outlive the device it paints on.
    QImage image;
    QPainter painter;
};

// Width the renderer gives a text run in one font: word by word, each word with its blank.
int RunWidth(const QString& text, const QFont& font, const QPaintDevice* device)
{
    const QFontMetrics metrics(font, device);
    int width = 0;
    int start = 0;
    while (start < text.size())
    {
        const int blank = text.indexOf(QLatin1Char(' '), start);
        // The blank stays with the word before it: "eins zwei" is measured as "eins " and "zwei".
        // Advances are whole pixels, so this sum may differ from the advance of the text in one
        // piece.
        const int end = blank < 0 ? static_cast<int>(text.size()) : blank + 1;
        width += metrics.horizontalAdvance(text.mid(start, end - start));
        start = end;
    }
    return width;
}

// The rectangle is passed by value. Draw with TRUE draws nothing but shrinks its copy to the size
// the text needs, and that copy is returned.
QRect Measure(CHtmlTextRenderer& renderer, QPainter& painter, QRect rect = QRect(0, 0, 1000, 100))
{
    renderer.Draw(&painter, rect, TRUE);
    return rect;
}

// Bounding box of the pixels that are not white.
QRect Ink(const QImage& image, const QRect& area = QRect())
{
    // Without an area the whole image is scanned. Clipping a given area keeps pixel() within valid
    // coordinates.
    const QRect scan = area.isNull() ? image.rect() : area.intersected(image.rect());
    // Stays a null rectangle when nothing was drawn; the first pixel found replaces it.
    QRect box;
    for (int y = scan.top(); y <= scan.bottom(); ++y)
        for (int x = scan.left(); x <= scan.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Takes the colour test as a function, so the same scan serves ink, link and font colours.
int CountPixels(const QImage& image, const std::function<bool(QRgb)>& wanted, const QRect& area = QRect())
{
    const QRect scan = area.isNull() ? image.rect() : area.intersected(image.rect());
    int count = 0;
    for (int y = scan.top(); y <= scan.bottom(); ++y)
        for (int x = scan.left(); x <= scan.right(); ++x)
            count += wanted(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// The limits accept nearly pure colour. An antialiased edge mixed with white has high values in
// the other channels and is not counted, so the tests ask for minimum numbers of pixels, not exact
// ones.
bool IsGreen(QRgb c) { return qGreen(c) > 180 && qRed(c) < 90 && qBlue(c) < 90; }
bool IsBlue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90; }
bool IsInk(QRgb c) { return c != qRgb(255, 255, 255); }

class HtmlTextRenderer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A link colour left in the registry by another test would change how links are drawn, so
        // each test starts without one.
        Platform::CRegistry::DeleteValue(Platform::RegHive::CurrentUser,
                                         QStringLiteral("Software\\Microsoft\\Internet Explorer\\Settings"),
                                         QStringLiteral("Anchor Color"));
    }
};
} // namespace

// A case passes when the measured size equals the sum of its runs' widths by the height of the
// tallest run. A tag that is misread shows up as a different width or height.
TEST_F(HtmlTextRenderer, TagsAndAttributesSetTheFontOfTheirRuns)
{
    Canvas canvas;
    const QImage* device = &canvas.image;
    // At 96 dpi: size 3 is 12 pt (16 px), "9pt" 12 px, size 5 is 16 pt (21 px).
    const struct
    {
        const char* markup;
        // The expected pieces of text with the font each must get. Tags do not appear here unless
        // they are to be shown as text.
        QList<QPair<QString, QFont>> runs;
    } cases[] = {
        {"a<b>b</b>c", {{"a", Font(13)}, {"b", Font(13, true)}, {"c", Font(13)}}},
        {"<B>Wort</B>", {{"Wort", Font(13, true)}}},
        {"<i>Wort</i>", {{"Wort", Font(13, false, true)}}},
        {"<font size='3'>Wort</font>", {{"Wort", Font(16)}}},
        {"<FONT SIZE='5'>Wort</FONT>", {{"Wort", Font(21)}}},
        {"<font size='9pt'>Wort</font>", {{"Wort", Font(12)}}},
        {"<font size='9PT'>Wort</font>", {{"Wort", Font(12)}}},
        {"<font size='9'>Wort</font>", {{"Wort", Font(13)}}},      // not 1 to 7: the size stays
        {"<font size=\"3\">Wort</font>", {{"Wort", Font(13)}}},    // double quotes are not read
        {"<font face='DejaVu Serif' size='3'>Wort</font>", {{"Wort", Font(16, false, false, kSerif)}}},
        {"<b><font size='3'>A</font>B</b>", {{"A", Font(16)}, {"B", Font(13, true)}}}, // font ends bold
        {"</b>Wort", {{"Wort", Font(13)}}},                        // closing tag without opening one
        {"<b>Wort", {{"Wort", Font(13, true)}}},                   // unclosed at the end
        {"<unknown>Wort</unknown>", {{"Wort", Font(13)}}},
        {"a &amp; b", {{"a &amp; b", Font(13)}}},                  // entities are not decoded
        {"x > y <b>z</b>", {{"x > y <b>z</b>", Font(13)}}},        // a ">" before the "<": all text
    };
    for (const auto& c : cases)
    {
        CHtmlTextRenderer renderer(QString::fromUtf8(c.markup));
        int width = 0;
        int height = 0;
        for (const auto& run : c.runs)
        {
            width += RunWidth(run.first, run.second, device);
            // Runs of different sizes share one line, whose height here is that of the tallest
            // font.
            height = std::max(height, QFontMetrics(run.second, device).height());
        }
        EXPECT_EQ(Measure(renderer, canvas.painter), QRect(0, 0, width, height)) << c.markup;
    }
}

TEST_F(HtmlTextRenderer, MeasuresABoldWordAsOneLine)
{
    Canvas canvas;
    CHtmlTextRenderer renderer(QStringLiteral("<b>Durchfluss</b>"));
    const QFontMetrics bold(Font(13, true), &canvas.image);
    // The rectangle offers far more room than needed, and both its width and height come back
    // reduced to the word.
    EXPECT_EQ(Measure(renderer, canvas.painter, QRect(0, 0, 320, 640)),
              QRect(0, 0, bold.horizontalAdvance(QStringLiteral("Durchfluss")), bold.height()));
    // An empty rectangle measures within the device's width.
    EXPECT_EQ(Measure(renderer, canvas.painter, QRect(0, 0, 0, 0)),
              QRect(0, 0, bold.horizontalAdvance(QStringLiteral("Durchfluss")), bold.height()));
    // Nothing happens without an active painter.
    QRect rect(0, 0, 10, 10);
    // Neither a null painter nor one that was never started may change the rectangle, which
    // therefore still has its 10 by 10 at the end.
    renderer.Draw(nullptr, rect, TRUE);
    QPainter inactive;
    renderer.Draw(&inactive, rect, TRUE);
    EXPECT_EQ(rect, QRect(0, 0, 10, 10));
}

TEST_F(HtmlTextRenderer, WordsWrapAtTheRectangleWidth)
{
    Canvas canvas;
    const QFont font = Font(13);
    const QFontMetrics m(font, &canvas.image);
    // The blank after "zwei" is left out of this width. Two words on the first line show that a
    // trailing blank does not force a break and that a word ending exactly at the edge still fits.
    const int fitsTwo = m.horizontalAdvance(QStringLiteral("eins ")) + m.horizontalAdvance(QStringLiteral("zwei"));
    const int widestWord = std::max({m.horizontalAdvance(QStringLiteral("eins")), m.horizontalAdvance(QStringLiteral("zwei")),
                                     m.horizontalAdvance(QStringLiteral("drei"))});
    const struct
    {
        int width;
        int lines;
    } cases[] = {
        {1000, 1},
        {fitsTwo, 2},    // "eins zwei " / "drei"
        {widestWord, 3}, // one word per line
    };
    for (const auto& c : cases)
    {
        CHtmlTextRenderer renderer(QStringLiteral("eins zwei drei"));
        const QRect size = Measure(renderer, canvas.painter, QRect(0, 0, c.width, 100));
        // The lines are available after measuring; no drawing pass is needed.
        EXPECT_EQ(renderer.GetLines().size(), c.lines) << c.width;
        EXPECT_EQ(size.height(), c.lines * m.height()) << c.width;
    }
}

// An empty line adds height but is not listed: "eins<br><br>zwei" gives two lines and a height of
// 3 * h. A carriage return with line feed is one break, and a break at the very start or end adds
// nothing.
TEST_F(HtmlTextRenderer, LineBreaksAndEmptyLines)
{
    Canvas canvas;
    const int h = QFontMetrics(Font(13), &canvas.image).height();
    const struct
    {
        const char* markup;
        int lines;
        int height;
    } cases[] = {
        {"eins<br>zwei", 2, 2 * h},
        {"eins\r\nzwei", 2, 2 * h},
        {"eins<br><br>zwei", 2, 3 * h}, // one empty line of the previous line's height
        {"<br>eins", 1, h},             // nothing before the first line
        {"eins<BR>", 1, h},
    };
    for (const auto& c : cases)
    {
        CHtmlTextRenderer renderer(QString::fromUtf8(c.markup));
        EXPECT_EQ(Measure(renderer, canvas.painter).height(), c.height) << c.markup;
        EXPECT_EQ(renderer.GetLines().size(), c.lines) << c.markup;
    }
    CHtmlTextRenderer renderer(QStringLiteral("eins<br><br>zwei"));
    Measure(renderer, canvas.painter);
    // The first line runs from 0 to h, the empty one to 2 * h, so the second text line must start
    // there.
    EXPECT_EQ(renderer.GetLines()[1].top, renderer.GetLines()[0].bottom + h);
}

TEST_F(HtmlTextRenderer, ParagraphAlignment)
{
    Canvas canvas;
    // The word's width gives all expected positions: right-aligned text starts at 310 - w, centred
    // text at half of what the edges leave over.
    const int w = QFontMetrics(Font(13), &canvas.image).horizontalAdvance(QStringLiteral("Wort"));
    // Rectangle from x 10 to 310.
    const struct
    {
        const char* markup;
        // An alignment in double quotes or with an unknown name leaves the text at the left edge,
        // x 10.
        int left;
    } cases[] = {
        {"<p align='center'>Wort</p>", (10 + 310 - w) / 2},
        {"<P ALIGN='CENTER'>Wort</P>", (10 + 310 - w) / 2},
        {"<p align='right'>Wort</p>", 310 - w},
        {"<p align=\"center\">Wort</p>", 10},
        {"<p align='middle'>Wort</p>", 10},
        {"<p align='right'>Wort", 310 - w}, // the alignment in force when the line closes
    };
    for (const auto& c : cases)
    {
        CHtmlTextRenderer renderer(QString::fromUtf8(c.markup));
        QRect rect(10, 0, 300, 100);
        renderer.Draw(&canvas.painter, rect, FALSE);
        ASSERT_EQ(renderer.GetLines().size(), 1) << c.markup;
        // The line's own left edge must be shifted, not just the drawn pixels, because it is what
        // callers position by.
        EXPECT_EQ(renderer.GetLines()[0].left, c.left) << c.markup;
    }
}

TEST_F(HtmlTextRenderer, AWordWiderThanTheRectangleBreaksBetweenCharacters)
{
    // In a fixed-pitch font every three characters take the same width.
    const QFont mono = Font(13, false, false, kMono);
    for (const char* align : {"left", "right", "center"})
    {
        // A new canvas per alignment, since the ink of an earlier pass would be counted again.
        Canvas canvas(400, 200, 96, mono);
        const QFontMetrics m(mono, &canvas.image);
        // Three characters fit exactly, so ten characters need 3 + 3 + 3 + 1, four lines.
        const int three = m.horizontalAdvance(QStringLiteral("abc"));
        CHtmlTextRenderer renderer(QStringLiteral("<p align='%1'>abcdefghij</p>").arg(QLatin1String(align)));
        QRect rect(20, 0, three, 200);
        renderer.Draw(&canvas.painter, rect, FALSE);
        const QList<HtmlLine> lines = renderer.GetLines();
        ASSERT_EQ(lines.size(), 4) << align; // abc, def, ghi, j
        for (const HtmlLine& line : lines)
            EXPECT_LE(line.right - line.left, three) << align;
        // Every character is drawn: as much ink as the same lines drawn left-aligned, in one piece
        // per line.
        Canvas plain(400, 200, 96, mono);
        CHtmlTextRenderer reference(QStringLiteral("abc<br>def<br>ghi<br>j"));
        // Wide enough that the reference breaks at its br tags and nowhere else.
        QRect wide(20, 0, 300, 200);
        reference.Draw(&plain.painter, wide, FALSE);
        // Numbers of pixels are compared, not the pictures, because the short last line "j" sits
        // elsewhere when aligned right or centred. A character left out or cut off would lower the
        // number.
        EXPECT_EQ(CountPixels(canvas.Finish(), IsInk), CountPixels(plain.Finish(), IsInk)) << align;
    }
    // Narrower than one character: one character per line.
    Canvas canvas(400, 400, 96, mono);
    CHtmlTextRenderer renderer(QStringLiteral("abcdefghij"));
    // Not even one character fits into 2 pixels. A line must still take one, or breaking would
    // never advance, so ten characters give ten lines.
    EXPECT_EQ(Measure(renderer, canvas.painter, QRect(0, 0, 2, 400)).height(),
              10 * QFontMetrics(mono, &canvas.image).height());
    EXPECT_EQ(renderer.GetLines().size(), 10);
}

TEST_F(HtmlTextRenderer, UnclosedTagsDoNotCarryIntoTheDrawingPassOrTheNextDraw)
{
    Canvas canvas;
    // The large font opened at the end must not reach the text before it when it is drawn.
    CHtmlTextRenderer renderer(QStringLiteral("II<font size='7'>"));
    QRect rect(0, 0, 400, 200);
    // Drawn twice on purpose of the rule: the font left open at the end of the first call must not
    // be the starting font of the second.
    renderer.Draw(&canvas.painter, rect, FALSE);
    renderer.Draw(&canvas.painter, rect, FALSE);
    const QRect ink = Ink(canvas.Finish());
    // Both draws cover the same place, so text in the size 7 font would make the box higher than
    // one line of the base font.
    EXPECT_LE(ink.height(), QFontMetrics(Font(13), &canvas.image).height());

    Canvas second;
    CHtmlTextRenderer bold(QStringLiteral("<b>fett"));
    const QRect first = Measure(bold, second.painter);
    // The unclosed bold tag must not change the result of measuring the same text again.
    EXPECT_EQ(Measure(bold, second.painter), first);
    // Replacing the text must also drop the bold state: the width expected now is that of the
    // normal font.
    bold.SetText(QStringLiteral("fett"));
    EXPECT_EQ(Measure(bold, second.painter).width(),
              QFontMetrics(Font(13), &second.image).horizontalAdvance(QStringLiteral("fett")));
}

TEST_F(HtmlTextRenderer, LinksAreHitTestedWithTheirTargetsAsWritten)
{
    // Blue instead of the default magenta, so that IsBlue can tell link pixels from the black
    // text.
    ASSERT_TRUE(Platform::CRegistry::WriteString(Platform::RegHive::CurrentUser,
                                                 QStringLiteral("Software\\Microsoft\\Internet Explorer\\Settings"),
                                                 QStringLiteral("Anchor Color"), QStringLiteral("0,0,255")));
    Canvas canvas;
    const QFontMetrics m(Font(13), &canvas.image);
    CHtmlTextRenderer renderer(
        QStringLiteral("Hier <A HREF='Http://Example.COM/Pfad?A=B'>Webseite</A> und <a>kein Link</a>"));
    QRect rect(0, 0, 400, 100);
    renderer.Draw(&canvas.painter, rect, FALSE);
    const QImage image = canvas.Finish();
    ASSERT_EQ(renderer.GetLines().size(), 1);
    // All points below are given relative to the baseline, with ascent and descent marking the top
    // and bottom of the clickable area.
    const int baseline = renderer.GetLines()[0].baseline;
    const int linkLeft = m.horizontalAdvance(QStringLiteral("Hier "));
    const int linkWidth = m.horizontalAdvance(QStringLiteral("Webseite"));

    // The middle of the word, half an ascent above the baseline, is well inside the link.
    const int hit = renderer.HitTestLink(linkLeft + linkWidth / 2, baseline - m.ascent() / 2);
    ASSERT_GE(hit, 0);
    // Tag and attribute names are read in any case, but the target keeps its capitals, as a path
    // may depend on them.
    EXPECT_EQ(renderer.GetLink(hit).target, QStringLiteral("Http://Example.COM/Pfad?A=B"));
    // The area reaches down to the descent, below the visible letters of this word, and belongs to
    // the same link.
    EXPECT_EQ(renderer.HitTestLink(linkLeft + 1, baseline + m.descent() - 1), hit);
    // Three points just outside: left of the link, right of it and above it. Each must give -1,
    // the value for no link.
    EXPECT_EQ(renderer.HitTestLink(linkLeft - 2, baseline - 2), -1);
    EXPECT_EQ(renderer.HitTestLink(linkLeft + linkWidth + 1, baseline - 2), -1);
    EXPECT_EQ(renderer.HitTestLink(linkLeft + 2, baseline - m.ascent() - 2), -1);
    // The "a" without target: link colour, underlined, but no link.
    const int otherLeft = linkLeft + linkWidth + m.horizontalAdvance(QStringLiteral(" und "));
    EXPECT_EQ(renderer.HitTestLink(otherLeft + 5, baseline - 3), -1);
    const QRect otherArea(otherLeft, 0, m.horizontalAdvance(QStringLiteral("kein Link")), 100);
    // Twenty pixels are far fewer than the words cover, which leaves room for antialiased edges
    // that IsBlue rejects.
    EXPECT_GT(CountPixels(image, IsBlue, otherArea), 20);
    EXPECT_GT(CountPixels(image, IsBlue, QRect(linkLeft, 0, linkWidth, 100)), 20);
    EXPECT_EQ(CountPixels(image, IsBlue, QRect(0, 0, linkLeft - 2, 100)), 0) << "plain text stays black";
    // The underline runs below the baseline along the whole link.
    EXPECT_GT(CountPixels(image, IsBlue, QRect(otherArea.left(), baseline + 1, otherArea.width(), 2)),
              otherArea.width() / 2);

    // An index out of range, such as the -1 of a missed hit test, gives an empty link, so a caller
    // may pass the result of HitTestLink straight on.
    EXPECT_TRUE(renderer.GetLink(-1).target.isEmpty());
    EXPECT_TRUE(renderer.GetLink(99).target.isEmpty());
    EXPECT_TRUE(renderer.GetLink(99).region.isEmpty());
    // Measuring alone records no link regions.
    Canvas again;
    // The same point was a hit after drawing. Measuring drops those regions, so a caller has to
    // draw again before testing hits.
    Measure(renderer, again.painter);
    EXPECT_EQ(renderer.HitTestLink(linkLeft + linkWidth / 2, baseline - m.ascent() / 2), -1);
}

// The seven characters are "#" and six digits. Without the "#" there are six, with a trailing
// blank eight, and in both cases the colour is ignored.
TEST_F(HtmlTextRenderer, FontColourNeedsExactlySevenCharacters)
{
    const struct
    {
        const char* markup;
        bool green;
    } cases[] = {
        {"<font color='#00ff00'>MMMM</font>", true},
        {"<font color='#00FF00'>MMMM</font>", true},
        {"<font color='00ff00'>MMMM</font>", false},
        {"<font color='#00ff00 '>MMMM</font>", false},
        {"<font color='#00ff00'>MM</font>MM", true},
    };
    for (const auto& c : cases)
    {
        Canvas canvas;
        CHtmlTextRenderer renderer(QString::fromUtf8(c.markup));
        QRect rect(0, 0, 400, 100);
        renderer.Draw(&canvas.painter, rect, FALSE);
        const QImage image = canvas.Finish();
        // Compares two truth values, so a rejected colour must also leave the picture without
        // green. In the last case the two letters inside the tag are enough.
        EXPECT_EQ(CountPixels(image, IsGreen) > 10, c.green) << c.markup;
        // A rejected colour must not suppress the text itself.
        EXPECT_GT(CountPixels(image, IsInk), 20) << c.markup;
    }
}

// The height in device pixels is resolution * 10 * points / 720 times the renderer's scale: 96 *
// 120 / 720 = 16, doubled to 32 by scale 2. The painter's own scale is divided out again, so 16
// device pixels are 8 units at factor 2.
TEST_F(HtmlTextRenderer, FontSizesFollowResolutionScaleAndPainterUnits)
{
    const struct
    {
        int dpi;
        double scale;
        double painterScale;
        int pixels; // expected font height in logical units
    } cases[] = {
        {96, 1.0, 1.0, 16},  // 12 pt at 96 dpi
        {300, 1.0, 1.0, 50}, // (300 * 10 * 12) / 720
        {96, 2.0, 1.0, 32},
        {96, 1.0, 2.0, 8}, // 16 device pixels are 8 logical units
    };
    for (const auto& c : cases)
    {
        Canvas canvas(400, 200, c.dpi);
        // Set before measuring, because the renderer has to see the painter's transformation to
        // convert its sizes.
        canvas.painter.scale(c.painterScale, c.painterScale);
        CHtmlTextRenderer renderer(QStringLiteral("<font size='3'>Wort</font>"));
        renderer.SetScale(c.scale);
        EXPECT_EQ(renderer.GetScale(), c.scale);
        EXPECT_EQ(Measure(renderer, canvas.painter).height(), QFontMetrics(Font(c.pixels), &canvas.image).height())
            << c.dpi << " " << c.scale << " " << c.painterScale;
    }
}

TEST_F(HtmlTextRenderer, UpwardYAxisDrawsTheSameUprightText)
{
    const QString text = QStringLiteral("<b>Fluss</b> F<br><a href='x'>zweite</a> Zeile");
    Canvas down;
    CHtmlTextRenderer a(text);
    QRect rectDown(10, 10, 300, 100);
    a.Draw(&down.painter, rectDown, FALSE);

    Canvas up;
    // Together with the scale this maps y to 200 - y, so y grows upwards from the bottom edge of
    // the image.
    up.painter.translate(0, up.image.height());
    up.painter.scale(1, -1);
    CHtmlTextRenderer b(text);
    // Starts at y 190 and extends downwards by 100. On the image that is row 200 - 190 = 10 and
    // the 100 rows below it, the same place as rectDown.
    QRect rectUp(10, up.image.height() - 10, 300, -100);
    b.Draw(&up.painter, rectUp, FALSE);
    // Equality of all pixels means that the letters are upright too, not mirrored by the negative
    // scale.
    EXPECT_EQ(up.Finish(), down.Finish());
    // Hit tests are in the painter's own units.
    const HtmlLine& line = b.GetLines()[1];
    // With y growing upwards a line's bottom has the smaller value, so code using these edges must
    // not assume top < bottom.
    EXPECT_LT(line.bottom, line.top);
    // Adding 3 to the baseline moves up into the letters here. The second line starts with the
    // link, so a point 3 units from its left edge lies on it.
    EXPECT_GE(b.HitTestLink(line.left + 3, line.baseline + 3), 0);
}

TEST_F(HtmlTextRenderer, SampleTipPicture)
{
    Canvas canvas(460, 110);
    // The background is no longer white, so IsInk and Ink would count all of it; the check below
    // looks for dark pixels instead.
    canvas.painter.fillRect(canvas.image.rect(), QColor(255, 255, 225));
    CHtmlTextRenderer renderer(QStringLiteral(
        "<font size='12pt' face='DejaVu Sans'>Das AutoUpdate ist deaktiviert.\nBitte halten Sie <b>Mirentol</b> "
        "auf dem aktuellsten Stand. Sie können auf der <a href='https://example.com/Mirentol'>Mirentol "
        "Webseite</a> die neueste Version herunterladen.</font>"));
    QRect size(0, 0, 440, 0);
    // Measures first with a height of 0, since the width is given and the height depends on how
    // the text wraps. The result becomes the height of the drawing rectangle.
    renderer.Draw(&canvas.painter, size, TRUE);
    EXPECT_LE(size.width(), 440);
    QRect rect(10, 5, 440, size.height());
    renderer.Draw(&canvas.painter, rect, FALSE);
    EXPECT_GE(renderer.GetLines().size(), 3);
    const QImage image = canvas.Finish();
    // Columns 0 to 9 lie before the rectangle's left edge at 10, and no text may reach into them.
    EXPECT_EQ(CountPixels(image, [](QRgb c) { return qGray(c) < 160; }, QRect(0, 0, 10, 110)), 0)
        << "nothing left of the rectangle";
    // Saving fails when the directory is missing, so it is created first, with any parents it
    // lacks.
    QDir().mkpath(QStringLiteral(MIRENTOL_SCREENSHOT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/HtmlText_UpdateNotice.png")));
}
