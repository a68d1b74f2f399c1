// The drawing elements: escape sequences, pictures and their geometry, clamping into cells, table
// cells and their borders, the designer aids; pages drawn into images.
#include "OutsideFiles.h"
#include "ReportColumn.h"
#include "ReportDocument.h"
#include "ReportFixture.h"
#include "ReportPicture.h"
#include "ReportRectangle.h"
#include "ReportText.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace
{
QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

QImage Filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A page drawn into an image of 254 dots per inch: one pixel is 0.1 mm, as the definition counts.
QImage DrawPage(CReportDocument& doc, int index, int width = 2100, int height = 2970)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_TRUE(doc.PrintPage(&painter, index, nullptr, 1.0, FALSE));
    painter.end();
    return image;
}

int Count(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& wanted)
{
    int count = 0;
    const QRect scan = area.intersected(image.rect());
    for (int y = scan.top(); y <= scan.bottom(); ++y)
        for (int x = scan.left(); x <= scan.right(); ++x)
            count += wanted(image.pixel(x, y)) ? 1 : 0;
    return count;
}

bool Dark(QRgb c)
{
    return qGray(c) < 128;
}
} // namespace

TEST(ReportText, UnescapeText)
{
    const struct
    {
        const char* text;
        const char* result;
    } cases[] = {
        {"Zeile 1\\nZeile 2", "Zeile 1\nZeile 2"},
        {"a\\tb\\rc", "a\tb\rc"},
        {"\\b\\f\\v", "\b\f\v"},
        {"\\'\\\"\\?", "'\"?"},
        {"C:\\\\Daten", "C:\\Daten"},
        {"\\\\n", "\\\n"}, // the line feed is replaced first
        {"\\x", "\\x"},
        {"kein Escape", "kein Escape"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CReportText::UnescapeText(QString::fromUtf8(c.text)), QString::fromUtf8(c.result))
            << c.text;
}

TEST(ReportPicture, DrawRectangleFitsAndAnchors)
{
    CReportPicture picture;
    ASSERT_TRUE(picture.LoadFromMemory(Encoded(Filled(400, 200, Qt::red), "PNG")));
    const struct
    {
        int mode, alignX, alignY;
        int boxWidth, boxHeight;
        QRect expected; // x, y, width, height from x = 1000, y = 500
    } cases[] = {
        {1, 0, 3, 200, 200, QRect(1000, 500, 200, 100)},
        {1, 0, 3, 800, 800, QRect(1000, 500, 800, 400)},
        {0, 0, 3, 200, 200, QRect(1000, 500, 200, 200)},
        {1, 0, 3, 400, 400, QRect(1000, 500, 400, 200)}, // one factor exactly 1: natural size
        {1, 0, 3, 100, 1000, QRect(1000, 500, 100, 50)},
        {1, 1, 3, 200, 200, QRect(800, 500, 200, 100)}, // right: ends at x
        {1, 2, 3, 200, 200, QRect(900, 500, 200, 100)},
        {1, 0, 2, 200, 200, QRect(1000, 450, 200, 100)},
        {1, 0, 4, 200, 200, QRect(1000, 400, 200, 100)},
    };
    for (const auto& c : cases)
    {
        picture.m_mode = c.mode;
        picture.m_alignX = c.alignX;
        picture.m_alignY = c.alignY;
        int x = 1000, y = 500, width = c.boxWidth, height = c.boxHeight;
        picture.GetDrawRect(x, y, width, height);
        EXPECT_EQ(QRect(x, y, width, height), c.expected)
            << c.mode << c.alignX << c.alignY << " " << c.boxWidth;
    }
}

TEST(ReportPicture, FormatsThatDecode)
{
    const QImage sample = Filled(16, 8, Qt::blue);
    const struct
    {
        const char* what;
        QByteArray data;
        bool decodes;
    } cases[] = {
        {"bitmap", TestSupport::ReadFile(QStringLiteral(MIRENTOL_REPORT_TEST_RESOURCES "/logo.bmp")), true},
        {"GIF", TestSupport::ReadFile(QStringLiteral(MIRENTOL_REPORT_TEST_RESOURCES "/dot.gif")), true},
        {"JPEG", Encoded(sample, "JPEG"), true},
        {"icon", Encoded(sample, "ICO"), true},
        {"PNG", Encoded(sample, "PNG"), true},
        {"metafile", QByteArray("\xD7\xCD\xC6\x9A\x00\x00", 6) + QByteArray(60, '\0'), false},
        {"garbage", QByteArray("keine Grafik"), false},
        {"empty", QByteArray(), false},
        {"cut bitmap",
         TestSupport::ReadFile(QStringLiteral(MIRENTOL_REPORT_TEST_RESOURCES "/logo.bmp")).left(30), false},
    };
    for (const auto& c : cases)
    {
        CReportPicture picture;
        EXPECT_EQ(picture.LoadFromMemory(c.data) != FALSE, c.decodes) << c.what;
        EXPECT_EQ(picture.HasPicture(), c.decodes) << c.what;
    }
}

TEST(ReportPicture, FilesInTheDefinitionFolderAndProgramResources)
{
    TestSupport::TempDir dir;
    dir.Write(QStringLiteral("Bilder/logo.bmp"),
              TestSupport::ReadFile(QStringLiteral(MIRENTOL_REPORT_TEST_RESOURCES "/logo.bmp")));
    const QString absolute = dir.File(QStringLiteral("Bilder/logo.bmp"));
    // A picture beside the definition's folder, and what else a name could reach from it.
    TestSupport::TempDir beside;
    beside.Write(QStringLiteral("logo.bmp"), TestSupport::ReadFile(QStringLiteral(MIRENTOL_REPORT_TEST_RESOURCES "/logo.bmp")));
    const QString besideName = QStringLiteral("../") + QFileInfo(beside.Path()).fileName() + QStringLiteral("/logo.bmp");
    TestSupport::PlaceOutsideFile(TestSupport::OutsideFile::Pipe, dir.File(QStringLiteral("Bilder/pipe.bmp")));
    TestSupport::PlaceOutsideFile(TestSupport::OutsideFile::EndlessDevice, dir.File(QStringLiteral("Bilder/zero.bmp")));
    // Links in the folder: to the picture beside it, to the folder beside it, to a picture inside.
    ASSERT_TRUE(QFile::link(beside.File(QStringLiteral("logo.bmp")), dir.File(QStringLiteral("Bilder/link.bmp"))));
    ASSERT_TRUE(QFile::link(beside.Path(), dir.File(QStringLiteral("Bilder/daneben"))));
    ASSERT_TRUE(QFile::link(absolute, dir.File(QStringLiteral("alias.bmp"))));
    const struct
    {
        QString fileName;
        bool found;
    } cases[] = {
        {QStringLiteral("Bilder/logo.bmp"), true},
        {QStringLiteral("Bilder\\logo.bmp"), true}, // written on Windows
        {QStringLiteral("Bilder/../Bilder/logo.bmp"), true},
        {QStringLiteral("Bilder/fehlt.bmp"), false},
        {absolute, false}, // appended to the definition folder
        // Only what lies in the definition's folder.
        {besideName, false},
        {QStringLiteral("..\\") + besideName.mid(3), false},
        {QStringLiteral("../../dev/zero"), false},
        {QStringLiteral("Bilder/pipe.bmp"), false},
        {QStringLiteral("Bilder/zero.bmp"), false},
        {QStringLiteral("Bilder/link.bmp"), false},
        {QStringLiteral("Bilder/daneben/logo.bmp"), false},
        {QStringLiteral("alias.bmp"), true},
        {QStringLiteral("$logo"), true},
        {QStringLiteral("$$logo"), true},
        {QStringLiteral("$nichtda"), false},
        {QStringLiteral("$../500"), false},
        {QString(), false},
    };
    for (const auto& c : cases)
    {
        const QByteArray xml = "<report><page>"
                               "<picture x='100' y='100' width='400' height='200' filename='" +
                               c.fileName.toUtf8() +
                               "'/>"
                               "<rectangle x='100' y='400' width='100' height='100'/></page></report>";
        CReportDocument doc;
        const QString definition = dir.Write(QStringLiteral("def.xml"), xml);
        EXPECT_TRUE(TestSupport::ReadsWithoutHelp(TestSupport::OutsideFile::Pipe, dir.File(QStringLiteral("Bilder/pipe.bmp")),
                                                  [&] { ASSERT_TRUE(doc.LoadFromFile(definition)); }))
            << c.fileName.toStdString();
        const auto* picture = dynamic_cast<const CReportPicture*>(doc.GetTemplate(0)->GetElements()[0].get());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->HasPicture(), c.found) << c.fileName.toStdString();
        // Drawn where it belongs (the bitmap's left half is blue), or nothing; the page prints on.
        doc.Paginate();
        const QImage page = DrawPage(doc, 0, 700, 700);
        const int blue =
            Count(page, QRect(100, 99, 400, 200), [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 50; });
        EXPECT_EQ(blue > 0, c.found) << c.fileName.toStdString();
        EXPECT_GT(Count(page, QRect(100, 400, 100, 100), Dark), 9000) << c.fileName.toStdString();
    }
}

TEST(ReportElements, ClampIntoACell)
{
    const struct
    {
        int x, y, width, height;
        QRect expected;
    } cases[] = {
        {0, 0, 0, 0, QRect(100, 50, 300, 40)},        // no size: the cell's
        {-20, 10, 0, 0, QRect(100, 50, 300, 40)},     // moved inside
        {250, 60, 500, 500, QRect(250, 60, 150, 30)}, // shortened to the edges
        {500, 500, 10, 10, QRect(400, 90, 0, 0)},     // clamped to the corner, nothing left of it
    };
    for (const auto& c : cases)
    {
        CReportText text;
        text.SetPosition(c.x, c.y);
        text.m_width = c.width;
        text.m_height = c.height;
        text.Clamp(100, 50, 400, 90);
        EXPECT_EQ(QRect(text.GetX(), text.GetY(), text.m_width, text.m_height), c.expected)
            << c.x << "," << c.y;
    }
}

TEST(ReportElements, CellBordersFollowTheirContent)
{
    // Four columns of 200 at x 100: a text referring to the cell key (no variables set), an empty
    // text, a line, an empty text shown always; then a row of spaced cells.
    const QByteArray xml = R"(<report><page>
      <table x="100" y="100" width="800" height="100" rowheight="100" name="T">
        <column width="200" name="A" borderthickness="4;4;4;4"><text>$COLUMN_VARIABLE</text></column>
        <column width="200" name="B" borderthickness="4;4;4;4"><text></text></column>
        <column width="200" name="C" borderthickness="4;4;4;4"><line x="0" y="0" x2="0" y2="0"/></column>
        <column width="200" name="D" borderthickness="4;4;4;4" showborderalways="TRUE"><text/></column>
      </table>
      <table x="100" y="400" width="200" height="100" rowheight="100" name="S">
        <column width="200" name="A" borderthickness="0;6;0;0" cellspacing="20;30;20;30">
          <rectangle x="0" y="0" fillcolor="#ff0000" bordercolor="#ff0000"/></column>
      </table></page></report>)";
    TestSupport::TempDir dir;
    CReportDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(dir.Write(QStringLiteral("cells.xml"), xml)));
    doc.Paginate();
    const QImage page = DrawPage(doc, 0, 1000, 600);
    // The left border line of each cell at its x (the line is 4 units wide about it).
    const auto leftBorder = [&](int x) { return Count(page, QRect(x - 2, 120, 4, 60), Dark); };
    EXPECT_GT(leftBorder(100), 150) << "text with the cell key";
    EXPECT_EQ(Count(page, QRect(310, 110, 180, 80), Dark), 0) << "empty text: no border, no content";
    EXPECT_GT(leftBorder(500), 150) << "line";
    EXPECT_GT(leftBorder(700), 150) << "shown always";
    // Spacing moves the content inwards but not the border.
    EXPECT_GT(Count(page, QRect(97, 420, 6, 60), Dark), 250) << "border at the cell's edge";
    const auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 60; };
    EXPECT_EQ(Count(page, QRect(105, 405, 20, 90), red), 0);
    EXPECT_GT(Count(page, QRect(135, 425, 130, 50), red), 130 * 50 - 200);
    EXPECT_EQ(Count(page, QRect(275, 405, 20, 90), red), 0);
}

TEST(ReportElements, RotatedRectangleAndText)
{
    const QByteArray xml = R"(<report><page>
      <rectangle x="500" y="500" width="300" height="100" angle="900" fillcolor="#000000"/>
      <text x="1000" y="500" width="300" height="100" angle="900">IIIIIIII</text>
      </page></report>)";
    TestSupport::TempDir dir;
    CReportDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(dir.Write(QStringLiteral("rot.xml"), xml)));
    doc.Paginate();
    const QImage page = DrawPage(doc, 0, 1400, 700);
    // The rectangle stands upwards from its top-left corner: from x 500 to 600 and y 200 to 500.
    EXPECT_GT(Count(page, QRect(510, 210, 80, 280), Dark), 80 * 280 - 100);
    EXPECT_EQ(Count(page, QRect(500, 510, 300, 90), Dark), 0);
    EXPECT_EQ(Count(page, QRect(400, 200, 95, 300), Dark), 0);
    // The text turns with its box: its ink lies above its anchor, right of it.
    EXPECT_GT(Count(page, QRect(1000, 200, 100, 300), Dark), 50);
    EXPECT_EQ(Count(page, QRect(1000, 505, 300, 100), Dark), 0);
    EXPECT_EQ(Count(page, QRect(900, 200, 95, 300), Dark), 0);
}

TEST(ReportElements, TextLineBreaksAndSize)
{
    // 35 units is a cell of 3.5 mm: each line of text takes about 35 pixels here.
    const QByteArray xml = R"(<report><page>
      <text x="100" y="100" width="1000" height="300" fontname="f">IIII\nIIII</text>
      <text x="1200" y="100" width="1000" height="300" fontname="f" multiline="TRUE">IIII\nIIII</text>
      <text x="100" y="500" height="300" fontname="f">Unsichtbar</text>
      <text x="1200" y="500" width="1000" height="300" fontname="unbekannt">IIII</text>
      </page><font fontname="f" typeface="DejaVu Sans" fontsize="35"/></report>)";
    TestSupport::TempDir dir;
    CReportDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(dir.Write(QStringLiteral("lines.xml"), xml)));
    doc.Paginate();
    const QImage page = DrawPage(doc, 0, 2300, 900);
    for (const int left : {100, 1200})
    {
        EXPECT_GT(Count(page, QRect(left, 99, 300, 35), Dark), 40) << left;
        EXPECT_GT(Count(page, QRect(left, 134, 300, 35), Dark), 40) << left << ": second line";
    }
    EXPECT_EQ(Count(page, QRect(0, 480, 1100, 400), Dark), 0) << "a text without width";
    EXPECT_GT(Count(page, QRect(1200, 499, 600, 100), Dark), 40) << "an unknown font: the page's font";
}

// A box that wraps breaks its lines between words, and a word longer than its line (a tag number
// without blanks) where the line ends: every character is printed inside the box, none cut. Where
// the box has no room for the lines broken between words, each line is filled to its end.
TEST(ReportElements, AWordLongerThanTheLineGoesOnInTheNextLine)
{
    // A "W" of this font is about 30 units wide.
    const QByteArray xml = R"(<report><page>
      <text x="100" y="100" width="400" height="300" fontname="f" multiline="TRUE">WWWWWWWWWWWWWWWWWWWW</text>
      <text x="1200" y="100" width="400" height="300" fontname="f" multiline="TRUE">WWWWWW WWWWWWWW</text>
      <text x="100" y="300" width="400" height="80" fontname="f" multiline="TRUE">W-WWWWWWWWWWWWWWWWWW</text>
      </page><font fontname="f" typeface="DejaVu Sans" fontsize="35"/></report>)";
    TestSupport::TempDir dir;
    CReportDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(dir.Write(QStringLiteral("wrap.xml"), xml)));
    doc.Paginate();
    const QImage page = DrawPage(doc, 0, 2300, 500);
    // Twenty letters take about 600 units: the first line fills the box, the rest is the second.
    EXPECT_GT(Count(page, QRect(100, 99, 400, 35), Dark), 200);
    EXPECT_GT(Count(page, QRect(100, 134, 250, 35), Dark), 200) << "the rest of the word";
    EXPECT_EQ(Count(page, QRect(500, 90, 600, 300), Dark), 0) << "nothing beside the box";
    // Two words that do not fit one line: the second starts the next line, the first stays whole.
    EXPECT_GT(Count(page, QRect(1200, 99, 170, 35), Dark), 100);
    EXPECT_EQ(Count(page, QRect(1400, 99, 200, 35), Dark), 0) << "the first line holds the first word only";
    EXPECT_GT(Count(page, QRect(1200, 134, 230, 35), Dark), 200);
    EXPECT_EQ(Count(page, QRect(1200, 172, 400, 35), Dark), 0) << "two lines";
    // Broken after "W-", the rest would need two lines more than the box of two lines holds: both
    // lines are filled, and nothing is cut off below.
    EXPECT_GT(Count(page, QRect(300, 299, 200, 35), Dark), 100) << "the first line filled";
    EXPECT_GT(Count(page, QRect(100, 334, 200, 35), Dark), 100);
}

TEST(ReportElements, DesignerAidsOnlyWhenAsked)
{
    TestSupport::TempDir dir;
    CReportDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(
        dir.Write(QStringLiteral("aids.xml"), "<report><page><rectangle x='200' y='200' width='300' "
                                              "height='200' fillcolor='TRANSPARENT'/></page></report>")));
    const auto marker = [](QRgb p) { return qRed(p) == 200 && qGreen(p) == 30 && qBlue(p) == 30; };
    const auto highlight = [](QRgb p) { return qRed(p) == 255 && qGreen(p) == 153 && qBlue(p) == 69; };
    for (const bool aids : {false, true})
    {
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        CReportElement* element = doc.GetTemplate(0)->GetElements()[0].get();
        element->Draw(&painter, 1.0, aids, aids);
        painter.end();
        EXPECT_EQ(Count(image, image.rect(), marker) > 0, aids);
        EXPECT_EQ(Count(image, image.rect(), highlight) > 0, aids);
    }
}

TEST(ReportElements, ProtocolPagePicture)
{
    CReportDocument doc;
    ASSERT_TRUE(doc.LoadFromResource(500, QString()));
    doc.SetVariable(QStringLiteral("Kunde"), QStringLiteral("Meier"));
    for (int row = 1; row <= 12; ++row)
    {
        doc.SetVariable(QStringLiteral("Tab.Nr.%1").arg(row), QStringLiteral("N%1").arg(row));
        doc.SetVariable(QStringLiteral("Tab.Wert.%1").arg(row), QStringLiteral("%1,5 m3/h").arg(row * 10));
    }
    doc.Paginate();
    ASSERT_EQ(doc.GetPageCount(), 3);
    QImage image(827, 1169, QImage::Format_RGB32); // A4 at 100 dpi
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    image.fill(Qt::white);
    QPainter painter(&image);
    ASSERT_TRUE(doc.PrintPage(&painter, 0, nullptr, 1.0, FALSE));
    painter.end();
    // The background fills the page; the customer's name and the table are drawn.
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 240));
    EXPECT_GT(Count(image, QRect(79, 119, 300, 40), Dark), 50);
    QDir().mkpath(QStringLiteral(MIRENTOL_SCREENSHOT_DIR));
    EXPECT_TRUE(image.save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/Report_Protocol.png")));
}
