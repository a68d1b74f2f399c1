/*
 * Turns XML text and shipped definitions into CScale documents, runs outside tools and records
 * what a renderer draws. A test fills a scale through ReadScaleText or LoadShippedWithMarks and
 * hands it to a CRecordingRenderer. The base class's RenderScale then calls BeginScale, the
 * drawing methods and EndScale, which append to layerEvents and calls. If the renderer has an
 * image, the same methods also paint into it, using the same transformed coordinates as the
 * record.
 */
#include "ScaleTestSupport.h"

#include "ScaleCircle.h"
#include "ScaleLine.h"
#include "ScaleText.h"
#include "Prompt.h"
#include "XmlText.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace ScaleTest
{
const char* const kPinnedFont = "Liberation Sans";

bool ReadScaleText(CScale& scale, const QByteArray& xml, const QString& languageCode, bool keepVariables)
{
    TiXmlDocument doc;
    if (!Platform::ParseXmlText(doc, xml))
        return false;
    // ReadXml takes keepVariables before the language, the reverse of this function's own order.
    return scale.ReadXml(doc.FirstChildElement("scale"), keepVariables, languageCode);
}

QByteArray ScaleWithLayer(const QByteArray& objects, const QByteArray& layerAttributes)
{
    // Both arguments are pasted in as they are, so special characters in them must already be
    // escaped for XML.
    return "<scale width=\"1000\" height=\"1000\" language=\"german\"><layer " + layerAttributes + ">" + objects +
           "</layer></scale>";
}

QString ShippedScalesDir()
{
    return QStringLiteral(MIRENTOL_SCALES_DIR);
}

QStringList ShippedDefinitions()
{
    // Sorting by name matters: the database test compares this list with a query sorted by name.
    return QDir(ShippedScalesDir()).entryList({QStringLiteral("*.ska")}, QDir::Files, QDir::Name);
}

void RequirePinnedFont()
{
    // A failing ASSERT_TRUE leaves only this function; the calling test is marked as failed but
    // runs on.
    ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(kPinnedFont)))
        << kPinnedFont << " is not installed (scripts/deps/scale.txt lists its package)";
}

bool LoadShippedWithMarks(CScale& scale, const QString& name)
{
    if (!scale.Load(ShippedScalesDir() + u'/' + name, false, QStringLiteral("de")))
        return false;
    const auto typicalFlows = [](DynamicDataSet& set, double maximum) {
        // From the maximum down to 0 in steps of a tenth, at SKT 95 down to 5.
        QList<std::pair<double, double>> points;
        // With a maximum of 1600 the points run from 1600 at 95 through 800 at 50 to 0 at 5,
        // eleven in all.
        for (int i = 0; i <= 10; ++i)
            points.append({maximum * (10 - i) / 10, 5.0 + 9.0 * (10 - i)});
        SetPoints(set, points);
    };
    typicalFlows(scale.GetDataSet(0), 1600);
    if (scale.HasSecondDataSet())
        typicalFlows(scale.GetDataSet(1), 25);
    // Lower-case values tell a filled-in variable apart from its name in a drawing: TAG_NO shows
    // as "tag_no".
    for (const char* variable :
         {"FLOW_DIM", "FLOW_DIM2", "MEDIUM", "MEDIUM2", "TAG_NO", "KOM_NO", "YEAR", "ROW1", "ROW2"})
        scale.SetVariable(QString::fromLatin1(variable), QString::fromLatin1(variable).toLower());
    const QMap<QString, QString> defaults{{QStringLiteral("_RP1_SKT_"), QStringLiteral("3")},
                                          {QStringLiteral("_RP2_SKT_"), QStringLiteral("3")}};
    // The answerer is declared before the scope that points to it, so it is destroyed after the
    // scope. It also notes the questions it was asked, and a single one makes the result false.
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    // Nobody is asked anything on the way.
    return scale.BuildDynamicLayers(true, true, &defaults) && answerer.asked.isEmpty();
}

bool RunTool(const QString& program, const QStringList& arguments, QByteArray& output, int& exitCode,
             const QByteArray& input, int timeoutMs)
{
    QProcess process;
    // Merging the channels lets one readAll return standard output and error in the order they
    // arrived.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
    {
        // On both failure paths output carries the reason and exitCode is left untouched.
        output = program.toUtf8() + " did not start (the scripts/deps lists name its package)";
        return false;
    }
    if (!input.isEmpty())
        process.write(input);
    // Closing the channel gives the tool its end of input once the pending data is written. A tool
    // that reads standard input would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs))
    {
        process.kill();
        // The short wait after the kill lets the process end before the QProcess is destroyed.
        process.waitForFinished(5000);
        output = program.toUtf8() + " did not end in time";
        return false;
    }
    output = process.readAll();
    // An exit code means something only after a normal exit, so a crash is reported as -1.
    exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return true;
}

void SetPoints(DynamicDataSet& set, const QList<std::pair<double, double>>& points)
{
    // Clearing the places first keeps marks of an earlier, longer list from surviving behind the
    // new ones. The caller must not pass more points than the set has places.
    for (ScalePoint& point : set.points)
        point = ScalePoint();
    for (qsizetype i = 0; i < points.size(); ++i)
        set.points[i] = ScalePoint{points[i].first, points[i].second};
}

namespace
{
QPointF ToImage(const QImage& image, double zoom, int x, int y)
{
    // Scales count y upwards from the bottom, images downwards from the top: at height 301 a y of
    // 100 lands on row 201. Callers that have already applied the renderer's transform pass a zoom
    // of 1.0, or it would count twice.
    return QPointF(x * zoom, image.height() - y * zoom);
}
} // namespace

void CRecordingRenderer::BeginScale(const CScale& scale)
{
    // The zero point is noted as it stands during the frame, with offsets and placement included,
    // so tests can check that sum.
    layerEvents.append(QStringLiteral("begin %1x%2 zero %3,%4")
                           .arg(GetScaleWidth())
                           .arg(GetScaleHeight())
                           .arg(GetZeroPoint().x())
                           .arg(GetZeroPoint().y()));
    Q_UNUSED(scale);
    // A QImage made from a size alone has undefined pixels, so it must be filled before the first
    // object is painted.
    if (m_image)
        m_image->fill(Qt::white);
}

void CRecordingRenderer::EndScale(const CScale&)
{
    layerEvents.append(QStringLiteral("end"));
}

BOOL CRecordingRenderer::RenderLine(const CScaleLine* line)
{
    if (!line)
        return FALSE;
    // The record holds coordinates after zoom, zero point and shift, not those stored in the line.
    calls.append(QStringLiteral("LINE %1 %2 %3 %4")
                     .arg(TransformX(line->GetX()))
                     .arg(TransformY(line->GetY()))
                     .arg(TransformX(line->GetX2()))
                     .arg(TransformY(line->GetY2())));
    if (m_image)
    {
        QPainter painter(m_image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is taken apart and put together again because a COLORREF keeps red in the
        // lowest byte and a QRgb keeps blue there. The pen is at least one pixel wide, so thin
        // lines stay visible at a small zoom.
        painter.setPen(QPen(QColor::fromRgb(GetRValue(line->GetColor()), GetGValue(line->GetColor()),
                                            GetBValue(line->GetColor())),
                            std::max(1.0, line->GetPenWidth() * GetZoom())));
        painter.drawLine(ToImage(*m_image, 1.0, TransformX(line->GetX()), TransformY(line->GetY())),
                         ToImage(*m_image, 1.0, TransformX(line->GetX2()), TransformY(line->GetY2())));
    }
    return TRUE;
}

BOOL CRecordingRenderer::RenderCircle(const CScaleCircle* circle)
{
    if (!circle)
        return FALSE;
    // The centre goes through the transform, while the radius is noted in scale units.
    calls.append(QStringLiteral("CIRCLE %1 %2 %3").arg(TransformX(circle->GetX())).arg(TransformY(circle->GetY())).arg(circle->GetRadius()));
    if (m_image)
    {
        QPainter painter(m_image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, std::max(1.0, circle->GetPenWidth() * GetZoom())));
        // The arc is painted as straight pieces between its stored points; with fewer than two
        // points nothing is drawn.
        const QList<QPoint>& points = circle->GetPoints();
        for (qsizetype i = 1; i < points.size(); ++i)
            painter.drawLine(ToImage(*m_image, 1.0, TransformX(points[i - 1].x()), TransformY(points[i - 1].y())),
                             ToImage(*m_image, 1.0, TransformX(points[i].x()), TransformY(points[i].y())));
    }
    return TRUE;
}

BOOL CRecordingRenderer::RenderText(const CScaleText* text)
{
    if (!text)
        return FALSE;
    // Text is noted without its position, so tests on calls see the content and the order.
    calls.append(QStringLiteral("TEXT ") + text->GetText());
    if (m_image)
    {
        QPainter painter(m_image);
        // The text's position is the lower left corner of its box, while QRectF starts at the top,
        // hence the height is subtracted.
        const QPointF bottomLeft = ToImage(*m_image, 1.0, TransformX(text->GetX()), TransformY(text->GetY()));
        const double width = text->GetWidth() * GetZoom();
        const double height = text->GetHeight() * GetZoom();
        const QRectF box(bottomLeft.x(), bottomLeft.y() - height, width, height);
        painter.setPen(QPen(QColor(180, 180, 255), 1));
        painter.drawRect(box);
        QFont font(text->GetFontName());
        // The lower limit keeps small text visible and the size above zero, which setPixelSize
        // requires.
        font.setPixelSize(std::max(4, static_cast<int>(text->GetTextSize() * GetZoom() * 1.37)));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.save();
        painter.translate(box.center());
        // QPainter turns clockwise for positive angles, so the sign is reversed to turn
        // counter-clockwise.
        painter.rotate(-text->GetOrientation());
        const bool upright = text->GetOrientation() == 90 || text->GetOrientation() == 270;
        // The rectangle is centred on the moved origin and has its sides swapped for upright text:
        // a box 20 wide and 100 high at 90 degrees needs a local one 100 wide and 20 high, which
        // covers the box again after the turn.
        const QRectF local(-(upright ? height : width) / 2, -(upright ? width : height) / 2, upright ? height : width,
                           upright ? width : height);
        const int align = text->GetAlign() == CScaleText::kRight    ? Qt::AlignRight
                          : text->GetAlign() == CScaleText::kCenter ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft;
        painter.drawText(local, align | Qt::AlignVCenter, text->GetText());
        painter.restore();
    }
    return TRUE;
}
} // namespace ScaleTest
