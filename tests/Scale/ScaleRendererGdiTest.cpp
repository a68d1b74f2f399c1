// The screen and printer renderer drawn into images, the preview window with its fit and its
// double click, and the printed page read back from a PDF.
#include "ProgramSettings.h"
#include "RegisteredMessages.h"
#include "ScaleLine.h"
#include "ScalePanel.h"
#include "ScaleRendererGdi.h"
#include "ScaleTestSupport.h"
#include "ScaleText.h"

#include <QDir>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Images with 0.1 mm pixels: ten drawing units per pixel.
constexpr int kUnitsPerPixel = 10;

QImage GdiTestImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    return image;
}

// Draws the scale with its point (0, 0) at the image's lower left pixel.
BOOL RenderInto(QImage& image, const CScale& scale, BOOL printing, double zoom = 1.0)
{
    QPainter painter(&image);
    CScaleRendererGdi renderer;
    renderer.SetDC(&painter, printing);
    renderer.SetZoom(zoom);
    renderer.SetShift(0, scale.GetHeight() - (image.height() - 1) * kUnitsPerPixel);
    const BOOL drawn = renderer.RenderScale(&scale);
    renderer.SetDC(nullptr, FALSE);
    return drawn;
}

// The pixel of a scale point in such an image.
QPoint PixelOf(const QImage& image, int x, int y)
{
    return QPoint(x / kUnitsPerPixel, image.height() - 1 - y / kUnitsPerPixel);
}

int CountColor(const QImage& image, QRgb color, const QRect& area = QRect())
{
    const QRect r = area.isNull() ? image.rect() : area.intersected(image.rect());
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    return count;
}

// Bounding box of the pixels darker than mid grey.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

QRgb Rgb(COLORREF color)
{
    return qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
}

// A visible layer that does not print (red line at y 500), a hidden layer that prints (blue line at
// y 300) and a layer with a text that the editor moved.
const QByteArray kLayeredScale =
    "<scale width=\"2000\" height=\"1000\">"
    "<layer id=\"1\" visible=\"TRUE\" printable=\"FALSE\">"
    "<scaleobject type=\"LINE\" x=\"100\" y=\"500\" x2=\"900\" y2=\"500\" penwidth=\"40\" color=\"#ff0000\"/></layer>"
    "<layer id=\"2\" visible=\"FALSE\" printable=\"TRUE\">"
    "<scaleobject type=\"LINE\" x=\"100\" y=\"300\" x2=\"900\" y2=\"300\" penwidth=\"40\" color=\"#0000ff\"/></layer>"
    "<layer id=\"3\" visible=\"TRUE\" printable=\"TRUE\">"
    "<scaleobject type=\"TEXT\" x=\"1100\" y=\"400\" width=\"800\" height=\"300\" textsize=\"200\" "
    "fontname=\"Liberation Sans\" text=\"HHH\" color=\"#000000\"/></layer>"
    "</scale>";

// Receives the preview's notifications.
class CNotifiedParent : public QWidget
{
public:
    QList<LPARAM> notes;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == static_cast<QEvent::Type>(CScalePanel::kSelectMessage))
        {
            notes.append(static_cast<Platform::CMessageEvent*>(event)->lParam);
            return true;
        }
        return QWidget::event(event);
    }
};

// Counts the paints of a widget.
class CPaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

void DeliverPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
} // namespace

TEST(ScaleRendererGdi, PreviewAndPrintShowTheirLayersMarkersAndHalo)
{
    ScaleTest::RequirePinnedFont();
    CScale scale;
    ASSERT_TRUE(ScaleTest::ReadScaleText(scale, kLayeredScale));
    CScaleLayer* layer1 = scale.GetLayer(0);
    scale.SetSelection(layer1->GetId(), layer1->GetObjectAt(0)->GetId());
    scale.GetLayer(2)->GetObjectAt(0)->SetOffset(0, 10);

    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb marker = Rgb(CScaleRendererGdi::kMarkerColor);
    const QRgb halo = Rgb(CScaleRendererGdi::kMovedTextColor);
    struct Case
    {
        BOOL printing;
        bool redLine, blueLine, markers, halo;
        QRgb background;
    };
    const Case cases[] = {
        {FALSE, true, false, true, true, Rgb(CScaleRendererGdi::kScreenBackground)},
        {TRUE, false, true, false, false, qRgb(255, 255, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.printing ? "print" : "preview");
        QImage image = GdiTestImage(220, 120);
        ASSERT_TRUE(RenderInto(image, scale, c.printing));
        EXPECT_EQ(image.pixel(PixelOf(image, 500, 500)) == red, c.redLine);
        EXPECT_EQ(image.pixel(PixelOf(image, 500, 300)) == blue, c.blueLine);
        EXPECT_EQ(image.pixel(PixelOf(image, 1500, 900)), c.background);
        // A square of 100 x 100 around each end of the selected line: its sides are 50 off the end.
        const QRect aroundStart(PixelOf(image, 40, 560), PixelOf(image, 160, 440));
        const QRect aroundEnd(PixelOf(image, 840, 560), PixelOf(image, 960, 440));
        EXPECT_EQ(CountColor(image, marker, aroundStart) > 20, c.markers);
        EXPECT_EQ(CountColor(image, marker, aroundEnd) > 20, c.markers);
        EXPECT_EQ(CountColor(image, marker) > 0, c.markers);
        EXPECT_EQ(CountColor(image, halo) > 10, c.halo);
    }
}

TEST(ScaleRendererGdi, TextKeepsAReadableHeightAtAnyZoom)
{
    ScaleTest::RequirePinnedFont();
    CScale scale;
    ASSERT_TRUE(ScaleTest::ReadScaleText(
        scale, "<scale width=\"20000\" height=\"20000\"><layer id=\"1\" visible=\"TRUE\" printable=\"TRUE\">"
               "<scaleobject type=\"TEXT\" x=\"0\" y=\"0\" width=\"20000\" height=\"20000\" textsize=\"300\" "
               "fontname=\"Liberation Sans\" text=\"H\"/></layer></scale>"));
    // At zoom 0.1 and 0.02 the text would be 30 and 6 units high: both are drawn 100 high (about 7
    // pixels of capital height here); at zoom 1 it is 300.
    QList<int> heights;
    for (double zoom : {0.1, 0.02, 1.0})
    {
        QImage image = GdiTestImage(300, 300);
        ASSERT_TRUE(RenderInto(image, scale, TRUE, zoom));
        heights.append(InkBox(image).height());
    }
    EXPECT_GE(heights[0], 6);
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_NEAR(heights[2], 3 * heights[0], 3);
}

TEST(ScaleRendererGdi, TextIsPlacedByAlignmentAndOrientation)
{
    ScaleTest::RequirePinnedFont();
    // Box of every text: 2000..3200 across and 2000..3200 up; 10 units per pixel.
    struct Case
    {
        const char* align;
        int orientation;
        // Which edge of the ink lies on which edge of the box: 'l', 'r', 'b', 't' for the ink's
        // left, right, bottom or top at the box's same side, 'x' for the ink centred across.
        char edge;
    };
    const Case cases[] = {
        {"LEFT", 0, 'l'},  {"RIGHT", 0, 'r'},  {"CENTER", 0, 'x'}, {"LEFT", 90, 'b'},
        {"RIGHT", 90, 't'}, {"LEFT", 180, 'r'}, {"RIGHT", 180, 'l'}, {"LEFT", 270, 't'},
        {"RIGHT", 270, 'b'}, {"TOP", 0, 'l'},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.align) + " " + std::to_string(c.orientation));
        CScale scale;
        ASSERT_TRUE(ScaleTest::ReadScaleText(
            scale, "<scale width=\"5000\" height=\"5000\"><layer id=\"1\" visible=\"TRUE\" printable=\"TRUE\">"
                   "<scaleobject type=\"TEXT\" x=\"2000\" y=\"2000\" width=\"1200\" height=\"1200\" textsize=\"200\" "
                   "fontname=\"Liberation Sans\" text=\"HHHH\" align=\"" +
                       QByteArray(c.align) + "\" orientation=\"" + QByteArray::number(c.orientation) +
                       "\"/></layer></scale>"));
        QImage image = GdiTestImage(500, 500);
        ASSERT_TRUE(RenderInto(image, scale, TRUE));
        const QRect ink = InkBox(image);
        ASSERT_FALSE(ink.isEmpty());
        const QPoint low = PixelOf(image, 2000, 2000);  // box left, bottom
        const QPoint high = PixelOf(image, 3200, 3200); // box right, top
        // Text reads along the box's edge from there on, away from it.
        switch (c.edge)
        {
        case 'l':
            EXPECT_NEAR(ink.left(), low.x(), 3);
            break;
        case 'r':
            EXPECT_NEAR(ink.right(), high.x(), 3);
            break;
        case 'b':
            EXPECT_NEAR(ink.bottom(), low.y(), 3);
            break;
        case 't':
            EXPECT_NEAR(ink.top(), high.y(), 3);
            break;
        case 'x':
            EXPECT_NEAR(ink.center().x(), (low.x() + high.x()) / 2, 3);
            break;
        }
        // Across the reading direction the text keeps its height of about 200 units.
        const bool across = c.orientation == 90 || c.orientation == 270;
        EXPECT_LT(across ? ink.width() : ink.height(), 22);
        EXPECT_GT(across ? ink.height() : ink.width(), 40);
    }
}

TEST(ScaleRendererGdi, DrawsNothingWithoutPainterOrOutsideTheZoomRange)
{
    CScale scale;
    ASSERT_TRUE(ScaleTest::ReadScaleText(scale, kLayeredScale));
    CScaleRendererGdi renderer;
    EXPECT_FALSE(renderer.RenderScale(&scale));
    EXPECT_FALSE(renderer.RenderLine(static_cast<const CScaleLine*>(scale.GetLayer(0)->GetObjectAt(0))));
    EXPECT_FALSE(renderer.Output(&scale, 0));
    EXPECT_EQ(renderer.DeviceToHimetric(QPoint(10, 20)), QPoint(10, 20));

    struct Case
    {
        double zoom;
        BOOL drawn;
    };
    for (const Case& c : {Case{0.0009, FALSE}, Case{0.001, TRUE}, Case{1000.0, TRUE}, Case{1000.5, FALSE},
                          Case{std::nan(""), FALSE}})
    {
        SCOPED_TRACE(c.zoom);
        QImage image = GdiTestImage(50, 50);
        EXPECT_EQ(RenderInto(image, scale, FALSE, c.zoom), c.drawn);
        // Not even the background.
        EXPECT_EQ(CountColor(image, qRgb(255, 255, 255)) == 2500, !c.drawn);
    }
    QImage image = GdiTestImage(50, 50);
    QPainter painter(&image);
    renderer.SetDC(&painter, FALSE);
    EXPECT_FALSE(renderer.RenderScale(nullptr));
    EXPECT_FALSE(renderer.RenderText(nullptr));
    EXPECT_FALSE(renderer.RenderCircle(nullptr));
    // 0.1 mm pixels.
    EXPECT_EQ(renderer.DeviceToHimetric(QPoint(10, 20)), QPoint(100, 200));
    renderer.SetDC(nullptr, FALSE);
}

TEST(ScalePanel, FitsTheScaleInOnePaintAndOnlyWhenSomethingChanged)
{
    CScale scale;
    ASSERT_TRUE(ScaleTest::ReadScaleText(
        scale, "<scale width=\"10000\" height=\"4000\" offsetx=\"1000\" offsety=\"0\">"
               "<layer id=\"1\" visible=\"TRUE\" printable=\"TRUE\">"
               "<scaleobject type=\"LINE\" x=\"0\" y=\"0\" x2=\"10000\" y2=\"4000\" penwidth=\"20\"/></layer></scale>"));
    QWidget parent;
    CScalePanel panel(&parent);
    panel.SetScale(&scale);
    panel.SetAutoFit(TRUE);
    panel.resize(400, 300);
    CPaintCounter counter;
    panel.viewport()->installEventFilter(&counter);
    parent.show();

    const QPixmap first = panel.viewport()->grab();
    const QSize client = panel.viewport()->size();
    const QPointF perUnit = CScaleRendererGdi::HimetricPerDeviceUnit(panel.viewport());
    // Scale, offset and a margin of 5 mm on each side fill the narrower direction.
    const double expected = std::min(std::trunc(client.width() * perUnit.x()) / (10000 + 1000 + 1000),
                                     std::trunc(client.height() * perUnit.y()) / (4000 + 0 + 1000));
    EXPECT_DOUBLE_EQ(panel.GetRenderer().GetZoom(), expected);
    // The margin of 5 mm times the zoom lies to the left of and below the scale's offset corner:
    // the line starts there, in the first paint already.
    const QImage picture = first.toImage();
    const QPoint start(static_cast<int>((500 + 1000) * expected / perUnit.x()),
                       client.height() - 1 - static_cast<int>(500 * expected / perUnit.y()));
    EXPECT_LT(qGray(picture.pixel(start + QPoint(1, -1))), 128);

    // Further paints keep the zoom; a new size fits again.
    panel.GetRenderer().SetZoom(expected);
    panel.viewport()->grab();
    EXPECT_DOUBLE_EQ(panel.GetRenderer().GetZoom(), expected);
    panel.resize(800, 300);
    panel.viewport()->grab();
    const double wider = panel.GetRenderer().GetZoom();
    EXPECT_GT(wider, expected);

    // Without auto-fit the zoom stays where it is, even outside the drawable range.
    panel.SetAutoFit(FALSE);
    panel.GetRenderer().SetZoom(5000.0);
    panel.viewport()->grab();
    EXPECT_EQ(panel.GetRenderer().GetZoom(), 5000.0);
    // With auto-fit such a zoom is replaced in the same paint.
    panel.SetAutoFit(TRUE);
    const QImage refitted = panel.viewport()->grab().toImage();
    EXPECT_DOUBLE_EQ(panel.GetRenderer().GetZoom(), wider);
    EXPECT_EQ(refitted.pixel(refitted.width() - 2, 1), Rgb(CScaleRendererGdi::kScreenBackground));
    EXPECT_GT(counter.paints, 0);
}

TEST(ScalePanel, DoubleClickSelectsTheFirstObjectHitAndClearsOnEmptySpace)
{
    // Three lines through the point (2000, 2000): the hidden layer's, the second in the first
    // visible layer's list, and the later layer's.
    CScale scale;
    ASSERT_TRUE(ScaleTest::ReadScaleText(
        scale, "<scale width=\"6000\" height=\"4000\">"
               "<layer id=\"4\" visible=\"FALSE\" printable=\"TRUE\">"
               "<scaleobject type=\"LINE\" x=\"0\" y=\"2000\" x2=\"6000\" y2=\"2000\" penwidth=\"200\"/></layer>"
               "<layer id=\"7\" visible=\"TRUE\" printable=\"TRUE\">"
               "<scaleobject type=\"LINE\" sortorder=\"2\" x=\"2000\" y=\"0\" x2=\"2000\" y2=\"4000\" penwidth=\"200\"/>"
               "<scaleobject type=\"LINE\" sortorder=\"1\" x=\"0\" y=\"2050\" x2=\"6000\" y2=\"2050\" penwidth=\"200\"/>"
               "</layer>"
               "<layer id=\"9\" visible=\"TRUE\" printable=\"TRUE\">"
               "<scaleobject type=\"LINE\" x=\"0\" y=\"0\" x2=\"4000\" y2=\"4000\" penwidth=\"200\"/></layer>"
               "</scale>"));
    CNotifiedParent parent;
    CScalePanel panel(&parent);
    panel.SetScale(&scale);
    panel.SetAutoFit(TRUE);
    panel.SetNotifyEmptyClick(TRUE);
    panel.resize(500, 400);
    parent.show();
    panel.viewport()->grab();
    const double zoom = panel.GetRenderer().GetZoom();
    const QPointF perUnit = CScaleRendererGdi::HimetricPerDeviceUnit(panel.viewport());
    const auto pixelOf = [&](int x, int y) {
        return QPoint(static_cast<int>(std::lround((x + 500) * zoom / perUnit.x())),
                      panel.viewport()->height() - 1 - static_cast<int>(std::lround((y + 500) * zoom / perUnit.y())));
    };
    ASSERT_EQ(panel.ClientToScale(pixelOf(2000, 2000)).x() / 100, 20);

    const CScaleLayer* layer7 = scale.GetLayer(1);
    const uint16_t earlier = layer7->GetObjectAt(0)->GetId(); // the lower sortorder: the level one
    CPaintCounter counter;
    panel.viewport()->installEventFilter(&counter);
    QTest::mouseDClick(panel.viewport(), Qt::LeftButton, Qt::NoModifier, pixelOf(2000, 2000));
    DeliverPosted();
    EXPECT_EQ(scale.GetSelectedLayerId(), 7);
    EXPECT_EQ(scale.GetSelectedObjectId(), earlier);
    ASSERT_EQ(parent.notes.size(), 1);
    EXPECT_EQ(parent.notes[0], (LPARAM{7} << 16) | earlier);
    EXPECT_GT(counter.paints, 0);

    // Empty space: the selection goes, the window repaints and the parent hears -1.
    counter.paints = 0;
    QTest::mouseDClick(panel.viewport(), Qt::LeftButton, Qt::NoModifier, pixelOf(5500, 3800));
    DeliverPosted();
    EXPECT_EQ(scale.GetSelectedLayerId(), CScale::kNoSelection);
    EXPECT_EQ(scale.GetSelectedObjectId(), CScale::kNoSelection);
    ASSERT_EQ(parent.notes.size(), 2);
    EXPECT_EQ(parent.notes[1], LPARAM{-1});
    EXPECT_GT(counter.paints, 0);

    // Without the notification an empty click says nothing.
    panel.SetNotifyEmptyClick(FALSE);
    QTest::mouseDClick(panel.viewport(), Qt::LeftButton, Qt::NoModifier, pixelOf(5500, 3800));
    DeliverPosted();
    EXPECT_EQ(parent.notes.size(), 2);

    QDir().mkpath(MIRENTOL_SCREENSHOT_DIR);
    scale.SetSelection(9, scale.GetLayer(2)->GetObjectAt(0)->GetId());
    EXPECT_TRUE(panel.grab().save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR) + "/ScalePanel.png", "PNG"));
}

namespace
{
// Crosses of 2 mm arms at these scale points: the fixture of the printed page.
const QList<QPoint> kPrintedMarks = {{1000, 1000}, {9000, 1000}, {1000, 6000}, {9000, 6000}};

QByteArray PrintedMarksScale()
{
    QByteArray xml = "<scale width=\"10000\" height=\"7000\"><layer id=\"1\" visible=\"FALSE\" printable=\"TRUE\">";
    for (const QPoint& p : kPrintedMarks)
    {
        xml += "<scaleobject type=\"LINE\" x=\"" + QByteArray::number(p.x() - 200) + "\" y=\"" +
               QByteArray::number(p.y()) + "\" x2=\"" + QByteArray::number(p.x() + 200) + "\" y2=\"" +
               QByteArray::number(p.y()) + "\" penwidth=\"20\"/>";
        xml += "<scaleobject type=\"LINE\" x=\"" + QByteArray::number(p.x()) + "\" y=\"" + QByteArray::number(p.y() - 200) +
               "\" x2=\"" + QByteArray::number(p.x()) + "\" y2=\"" + QByteArray::number(p.y() + 200) +
               "\" penwidth=\"20\"/>";
    }
    return xml + "</layer></scale>";
}

// The centre of the dark pixels in a window around a point of the page picture.
QPointF DarkCentre(const QImage& page, const QPointF& around, int radius)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = int(around.y()) - radius; y <= int(around.y()) + radius; ++y)
        for (int x = int(around.x()) - radius; x <= int(around.x()) + radius; ++x)
            if (page.rect().contains(x, y) && qGray(page.pixel(x, y)) < 128)
            {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
    return n ? QPointF(sx / n, sy / n) : QPointF(-1000, -1000);
}
} // namespace

TEST(ScaleRendererGdi, PrintedMarksLandWhereTheSettingsPutThemAtAnyResolution)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
    {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "pdftoppm is needed to read the printed page back";
        GTEST_SKIP() << "pdftoppm is not installed";
    }
    CScale scale;
    ASSERT_TRUE(ScaleTest::ReadScaleText(scale, PrintedMarksScale()));
    GdiRendererSettings settings;
    settings.XOffset = 1500;
    settings.YOffset = 2500;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Read back at 400 dpi: 0.064 mm pixels, the marks' centres to a fraction of that.
    constexpr int kReadDpi = 400;
    for (int dpi : {300, 600})
    {
        SCOPED_TRACE(dpi);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(dpi);
        const QString pdf = dir.filePath(QStringLiteral("page%1.pdf").arg(dpi));
        printer.setOutputFileName(pdf);
        // Margins, so that the drawing area has an offset on the paper.
        ASSERT_TRUE(printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                      QMarginsF(12, 15, 12, 15), QPageLayout::Millimeter)));
        const int vertSize = printer.heightMM();
        const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
        ASSERT_TRUE(CScaleRendererGdi::PrintScale(&scale, settings, &printer));

        const QString base = dir.filePath(QStringLiteral("page%1").arg(dpi));
        QProcess render;
        render.start(pdftoppm, {QStringLiteral("-r"), QString::number(kReadDpi), QStringLiteral("-gray"),
                                QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
        ASSERT_TRUE(render.waitForFinished(60000));
        ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().constData();
        const QImage page(base + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull());
        const double pixelsPerUnit = kReadDpi / 2540.0;
        for (const QPoint& mark : kPrintedMarks)
        {
            // Across: from the left edge of the drawing area. Up: from its bottom edge, which lies
            // VERTSIZE millimetres below the paper's top.
            const double x = margins.left() * 100 + mark.x() + settings.XOffset;
            const double y = vertSize * 100.0 - (mark.y() + settings.YOffset);
            const QPointF expected(x * pixelsPerUnit, y * pixelsPerUnit);
            const QPointF found = DarkCentre(page, expected, 150);
            EXPECT_NEAR(found.x() / pixelsPerUnit, x, 10) << mark.x() << "," << mark.y();
            EXPECT_NEAR(found.y() / pixelsPerUnit, y, 10) << mark.x() << "," << mark.y();
        }
    }
}

TEST(ScaleRendererGdi, PrintWithoutScaleOrTargetFails)
{
    GdiRendererSettings settings;
    CScale scale;
    EXPECT_FALSE(CScaleRendererGdi::PrintScale(nullptr, settings, nullptr, QStringLiteral("x.pdf")));
    EXPECT_FALSE(CScaleRendererGdi::PrintScale(&scale, settings, nullptr));
}
