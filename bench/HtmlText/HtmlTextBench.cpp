// A ten-line tool tip of a HART control: measuring it and drawing it into the tip's image (the aim
// is well under a millisecond for both).
#include "../OffscreenApplication.h"
#include "HtmlTextRenderer.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace
{
QString TipText()
{
    QString text = QStringLiteral("<b>Messbereich</b><br>");
    for (int i = 1; i < 10; ++i)
        text += QStringLiteral("Wert %1: <b>%2,5 m3/h</b> (Grenze <font color='#c00000'>%3</font>)<br>")
                    .arg(i)
                    .arg(i * 10)
                    .arg(i * 12);
    return text;
}
} // namespace

static void BM_MeasureAndDrawTip(benchmark::State& state)
{
    EnsureOffscreenApplication();
    CHtmlTextRenderer renderer(TipText());
    QImage image(400, 220, QImage::Format_RGB32);
    for (auto _ : state)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        QRect size(0, 0, 380, 0);
        renderer.Draw(&painter, size, TRUE);
        QRect rect(4, 4, size.width(), size.height());
        renderer.Draw(&painter, rect, FALSE);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_MeasureAndDrawTip)->Unit(benchmark::kMicrosecond);
