// The scale document's costly steps. Goals: loading a definition of 2,000 objects and 20 symbols
// under 20 ms; building both full mark sets (20 flow values each, ten subdivisions, overlap
// resolution) under 5 ms once the label font is cached; painting the 2,000 objects into a full-HD
// preview under 16 ms; filling the division list with eight candidates and their thumbnails under
// 20 ms; rendering the 2,000 objects as an EPS document, an HP-GL plot and a marking job, each under
// 10 ms.
#include "Scale.h"
#include "ScaleDivisionCalculator.h"
#include "ScaleRendererEps.h"
#include "ScaleRendererGdi.h"
#include "ScaleRendererHpgl.h"
#include "ScaleRendererMarkUs.h"
#include "ScaleSelectionList.h"
#include "TqsRecords.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// Ten layers of 200 objects make the 2,000. Each layer holds 2 symbols, 58 texts, 20 circles and
// 120 lines, so the whole has 20, 580, 200 and 1,200 of them.
QByteArray LargeDefinition()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<scale width=\"20000\" height=\"20000\" "
                     "language=\"german\">\n";
    int objects = 0;
    for (int layer = 1; layer <= 10; ++layer)
    {
        xml += "<layer id=\"" + QByteArray::number(layer) + "\" name_de=\"Ebene " + QByteArray::number(layer) +
               "\" sortorder=\"" + QByteArray::number(layer) + "\" visible=\"TRUE\" printable=\"TRUE\">\n";
        // The object counter runs on across the layers while i restarts, so the positions differ
        // from layer to layer.
        for (int i = 0; i < 200; ++i, ++objects)
        {
            // Spreads the objects over 100 to 19099, inside the scale's 20000. Object 1000 gets x
            // = 100 + 37000 % 19000 = 18100 and y = 100 + 53000 % 19000 = 15100.
            const QByteArray x = QByteArray::number(100 + (objects * 37) % 19000);
            const QByteArray y = QByteArray::number(100 + (objects * 53) % 19000);
            // Steps of 7 modulo 50 reach all 50 sort values, four objects of a layer on each, and
            // the values do not follow the order in the file: 0, 7, 14 and so on up to 49, then 6.
            const QByteArray sort = QByteArray::number((objects * 7) % 50);
            switch (i % 10)
            {
            case 0:
                // Every hundredth object is a symbol; the other objects that end in 0 fall through
                // and become texts.
                if (objects % 100 == 0)
                {
                    xml += "<scaleobject type=\"SYMBOL\" filename=\"Pfeil.sym\" sortorder=\"" + sort + "\" x=\"" + x +
                           "\" y=\"" + y + "\" angle=\"30.000000\" zoomfactor=\"1.500000\" />\n";
                    break;
                }
                [[fallthrough]];
            case 1:
            case 2:
                xml += "<scaleobject type=\"TEXT\" sortorder=\"" + sort + "\" x=\"" + x + "\" y=\"" + y +
                       "\" accesslevel=\"1\" text_de=\"Text " + QByteArray::number(objects) +
                       "\" variable=\"\" friendlyname_de=\"Feld\" width=\"2000\" height=\"250\" textsize=\"250\" "
                       "fontname=\"Arial\" align=\"LEFT\" orientation=\"0\" color=\"#000000\" />\n";
                break;
            case 3:
                xml += "<scaleobject type=\"CIRCLE\" sortorder=\"" + sort + "\" x=\"" + x + "\" y=\"" + y +
                       "\" accesslevel=\"0\" radius=\"800\" alpha1=\"30.000000\" alpha2=\"150.000000\" penwidth=\"20\" "
                       "color=\"#000000\" />\n";
                break;
            default:
                xml += "<scaleobject type=\"LINE\" sortorder=\"" + sort + "\" x=\"" + x + "\" y=\"" + y +
                       "\" accesslevel=\"0\" x2=\"" + x + "\" y2=\"" + QByteArray::number(y.toInt() + 500) +
                       "\" penwidth=\"20\" color=\"#000000\" />\n";
                break;
            }
        }
        xml += "</layer>\n";
    }
    return xml + "</scale>\n";
}

// Writes the large definition with its symbol into the folder; returns the definition's path.
QString WriteLargeDefinition(const QTemporaryDir& dir)
{
    // The name must be the one the SYMBOL objects give as their filename.
    QFile symbol(dir.filePath(QStringLiteral("Pfeil.sym")));
    symbol.open(QIODevice::WriteOnly);
    // An arrow along the x axis: a shaft of 1000 and two barbs running back from its tip to x =
    // 700, 150 to either side.
    symbol.write("<scalesymbol>"
                 "<scaleobject type=\"LINE\" x=\"0\" y=\"0\" x2=\"1000\" y2=\"0\" penwidth=\"30\"/>"
                 "<scaleobject type=\"LINE\" x=\"1000\" y=\"0\" x2=\"700\" y2=\"150\" penwidth=\"30\"/>"
                 "<scaleobject type=\"LINE\" x=\"1000\" y=\"0\" x2=\"700\" y2=\"-150\" penwidth=\"30\"/>"
                 "</scalesymbol>");
    symbol.close();
    const QString path = dir.filePath(QStringLiteral("Large.ska"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(LargeDefinition());
    file.close();
    return path;
}

// The same scale object is loaded again in each iteration, so dealing with the previous content is
// part of the time. The objects are counted after the last load: a figure above 2,000 would mean
// that loads add up instead of replacing.
void BM_LoadDefinition(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = WriteLargeDefinition(dir);
    CScale scale;
    for (auto _ : state)
        if (!scale.Load(path, true, QStringLiteral("de")))
            state.SkipWithError("not loaded");
    int objects = 0;
    for (int i = 0; i < scale.GetLayerCount(); ++i)
        objects += scale.GetLayer(i)->GetObjectCount();
    state.counters["objects"] = objects;
}
BENCHMARK(BM_LoadDefinition)->Unit(benchmark::kMillisecond);

// Gives both data sets the same values and sizes; they differ in the height of the base line and
// in the side, where align serves the lines as well as the labels.
void FillSet(DynamicDataSet& set, int y, int align)
{
    set.baseType = DynamicDataSet::kBaseLine;
    set.xMin = 1000;
    set.xMax = 19000;
    // Equal ends make the base line horizontal.
    set.yMin = set.yMax = y;
    set.sktMin = 0;
    set.sktMax = 100;
    set.lineAlign = align;
    set.bigLine = {500, 30, 0};
    set.mediumLine = {350, 20, 0};
    set.smallLine = {250, 15, 0};
    set.textSize = 250;
    set.fontName = QStringLiteral("Arial");
    set.textPosX = DynamicDataSet::kCenter;
    set.textPosY = align;
    set.labelOffsetY = 80;
    set.subdivisions = 10;
    set.restVisible = true;
    set.restType = DynamicDataSet::kRestFixed;
    set.restSkt = 1;
    // Both members fall evenly: 190 and 95 for the first point, 180 and 90.5 for the second. With
    // 20 points the last is 0 and 9.5, so the second member stays within sktMin and sktMax.
    for (int p = 0; p < DynamicDataSet::kPointCount; ++p)
        set.points[p] = ScalePoint{190.0 - 10 * p, 95.0 - 4.5 * p};
}

void BM_BuildBothMarkSets(benchmark::State& state)
{
    CScale scale;
    FillSet(scale.GetDataSet(0), 5000, DynamicDataSet::kTop);
    FillSet(scale.GetDataSet(1), 4000, DynamicDataSet::kBottom);
    // The first build fills the font cache.
    if (!scale.BuildDynamicLayers(false, true, nullptr))
        state.SkipWithError("not built");
    for (auto _ : state)
        if (!scale.BuildDynamicLayers(false, true, nullptr))
            state.SkipWithError("not built");
    // The marks of each set are in a layer of their own, found by name. They are counted after the
    // last build, so the counter shows one build's result.
    state.counters["marks"] = scale.FindLayer(QStringLiteral("_DYNAMIC1_"))->GetObjectCount() +
                              scale.FindLayer(QStringLiteral("_DYNAMIC2_"))->GetObjectCount();
}
BENCHMARK(BM_BuildBothMarkSets)->Unit(benchmark::kMillisecond);

// The preview of the large definition in a full-HD window: background, 2,000 objects, fitted zoom.
void BM_PaintPreview(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = WriteLargeDefinition(dir);
    CScale scale;
    if (!scale.Load(path, true, QStringLiteral("de")))
        state.SkipWithError("not loaded");
    QImage image(1920, 1080, QImage::Format_RGB32);
    CScaleRendererGdi renderer;
    // The conversion is taken from the image itself, so the zoom below follows its resolution.
    const QPointF perUnit = CScaleRendererGdi::HimetricPerDeviceUnit(&image);
    // The smaller ratio makes the whole scale fit, with 1000 units added for a margin of 500 on
    // each side. At 25 units per pixel in both directions, the width allows 48000 / 21000 = 2.29
    // and the height 27000 / 21000 = 1.29, so the height decides.
    renderer.SetZoom(std::min(1920 * perUnit.x() / (scale.GetWidth() + 1000.0),
                              1080 * perUnit.y() / (scale.GetHeight() + 1000.0)));
    int objects = 0;
    for (int i = 0; i < scale.GetLayerCount(); ++i)
        objects += scale.GetLayer(i)->GetObjectCount();
    for (auto _ : state)
    {
        QPainter painter(&image);
        renderer.SetDC(&painter, FALSE);
        // 1079 is the last pixel row of the image. At 25 units per pixel the vertical shift is
        // 20000 - 26975 = -6975.
        renderer.SetShift(500, scale.GetHeight() - static_cast<int>(1079 * perUnit.y()));
        renderer.SetZeroPoint(0, 500);
        if (!renderer.RenderScale(&scale))
            state.SkipWithError("not drawn");
        // The painter ends with this iteration, so the renderer must let go of it first.
        renderer.SetDC(nullptr, FALSE);
    }
    state.counters["objects"] = objects;
}
BENCHMARK(BM_PaintPreview)->Unit(benchmark::kMillisecond);

// A list of eight candidates with their thumbnails, as the results page shows it.
void BM_FillSelectionList(benchmark::State& state)
{
    // The range with the most candidates (eight at best) among ranges of whole numbers.
    FlowData flow;
    int candidates = 0;
    // Runs before the timing. Both loops stop as soon as a range reaches the full number of
    // series, and minFlow stays below maxFlow so that no range is empty.
    for (int maxFlow = 1; maxFlow <= 1000 && candidates < CScaleDivisionCalculator::kSeriesCount; ++maxFlow)
        for (int minFlow = 0; minFlow < maxFlow && candidates < CScaleDivisionCalculator::kSeriesCount; ++minFlow)
        {
            CScaleDivisionCalculator calculator;
            const int found = calculator.Calculate(maxFlow, minFlow);
            // Strictly more, so the first of several equal ranges is kept: the one with the
            // smallest maximum, then the smallest minimum.
            if (found > candidates)
            {
                candidates = found;
                flow.MaxFlow.Value = maxFlow;
                flow.MinFlow = minFlow;
            }
        }
    // Declared before the list, which works on it, and therefore destroyed after it.
    QListWidget view;
    view.resize(800, 300);
    CScaleSelectionList list;
    list.SetListView(&view);
    for (auto _ : state)
        list.Fill(flow);
    // The number of items after the last fill and the range that was chosen, so that times can be
    // compared on the same input.
    state.counters["items"] = view.count();
    state.counters["max"] = flow.MaxFlow.Value;
    state.counters["min"] = flow.MinFlow;
}
BENCHMARK(BM_FillSelectionList)->Unit(benchmark::kMillisecond);

// The large definition through a file output's renderer, without writing anything.
template <class Renderer, class Prepare>
void RenderLargeDefinition(benchmark::State& state, Prepare prepare)
{
    QTemporaryDir dir;
    const QString path = WriteLargeDefinition(dir);
    CScale scale;
    if (!scale.Load(path, true, QStringLiteral("de")))
        state.SkipWithError("not loaded");
    Renderer renderer;
    // Runs once, before the timing. It receives the folder so that it can put files there that the
    // renderer needs; the folder outlives the renderer.
    prepare(renderer, dir);
    qsizetype bytes = 0;
    for (auto _ : state)
    {
        if (!renderer.RenderScale(&scale))
            state.SkipWithError("not rendered");
        // The size after the last run. Each renderer type has to supply GetDocumentSize(), as
        // their outputs have different accessors.
        bytes = renderer.GetDocumentSize();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

struct CBenchEps : CScaleRendererEps
{
    qsizetype GetDocumentSize() const { return GetDocument().size(); }
};
struct CBenchHpgl : CScaleRendererHpgl
{
    // The loop above calls nothing but RenderScale(), so Begin() is put in front here and runs
    // again for every plot. Its cost is part of the measured time.
    BOOL RenderScale(const CScale* scale) override
    {
        Begin();
        return CScaleRendererHpgl::RenderScale(scale);
    }
    qsizetype GetDocumentSize() const { return GetDocument().size(); }
};
struct CBenchMarkUs : CScaleRendererMarkUs
{
    qsizetype GetDocumentSize() const { return GetJob().size(); }
};

void BM_RenderEps(benchmark::State& state)
{
    // This renderer needs no settings or files, so the preparation is empty.
    RenderLargeDefinition<CBenchEps>(state, [](CBenchEps&, const QTemporaryDir&) {});
}
BENCHMARK(BM_RenderEps)->Unit(benchmark::kMillisecond);

void BM_RenderHpgl(benchmark::State& state)
{
    // The pen is set to 10, while the definition asks for a penwidth of 20 for lines and circles
    // and 30 in the arrow, so the emulation is measured with strokes wider than the pen.
    RenderLargeDefinition<CBenchHpgl>(state, [](CBenchHpgl& renderer, const QTemporaryDir&) {
        renderer.SetEmulateThickPen(TRUE);
        renderer.SetPenWidth(10);
    });
}
BENCHMARK(BM_RenderHpgl)->Unit(benchmark::kMillisecond);

void BM_RenderMarkingJob(benchmark::State& state)
{
    // The job template has to be on disk and closed before the first rendering. It holds an empty
    // MarkContent, and the renderer is given the folder, not the file.
    RenderLargeDefinition<CBenchMarkUs>(state, [](CBenchMarkUs& renderer, const QTemporaryDir& dir) {
        QFile job(dir.filePath(QStringLiteral("default.mjb")));
        job.open(QIODevice::WriteOnly);
        job.write("<MarkJob>\n<MarkSet Name=\"Scale\">\n<MarkContent Version=\"2\">\n</MarkContent>\n</MarkSet>\n"
                  "</MarkJob>\n");
        job.close();
        renderer.SetTemplatePath(dir.path());
    });
}
BENCHMARK(BM_RenderMarkingJob)->Unit(benchmark::kMillisecond);
} // namespace
