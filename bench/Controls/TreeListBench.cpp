// Tree list of 5,000 rows (500 ranges of 9 sub-ranges, all open) in five columns: painting one
// viewport into an offscreen image, at the top and scrolled into the middle. Aim: under 5 ms.
#include "TreeListCtrl.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Each range brings itself and its sub-ranges, so the tree holds 500 * (9 + 1) = 5000 rows, the
// number that the "rows" counter reports.
constexpr int kRanges = 500;
constexpr int kPerRange = 9;

std::unique_ptr<CTreeListCtrl> MakeTree()
{
    auto tree = std::make_unique<CTreeListCtrl>();
    tree->resize(800, 600);
    tree->InsertColumn(0, CTreeListCtrl::LVCFMT_LEFT, 220);
    tree->InsertColumn(1, CTreeListCtrl::LVCFMT_RIGHT, 110);
    tree->InsertColumn(2, CTreeListCtrl::LVCFMT_CENTER, 90);
    tree->InsertColumn(3, CTreeListCtrl::LVCFMT_RIGHT, 110);
    tree->InsertColumn(4, CTreeListCtrl::LVCFMT_LEFT, 200);
    for (int r = 0; r < kRanges; ++r)
    {
        // The size cycles through eight steps from 15 to 50: r = 9 gives 15 + 1 * 5 = 20.
        QTreeWidgetItem* range =
            tree->InsertItem(QStringLiteral("DN %1 Konus %2").arg(15 + r % 8 * 5).arg(r));
        tree->SetItemText(range, 1, QStringLiteral("%1 l/h").arg(40 + r * 3));
        tree->SetItemText(range, 4, QStringLiteral("Wasser 20 °C"));
        for (int s = 0; s < kPerRange; ++s)
        {
            QTreeWidgetItem* sub = tree->InsertItem(QStringLiteral("Schwebekörper %1").arg(s), range);
            tree->SetItemText(sub, 1, QString::number(10.0 + s * 0.25 + r, 'f', 2));
            tree->SetItemText(sub, 2, QStringLiteral("±%1 %").arg(1 + s % 3));
            tree->SetItemText(sub, 3, QString::number(100.0 + s * 7.5, 'f', 1));
            tree->SetItemText(sub, 4, QStringLiteral("Edelstahl 1.4571, Skala %1").arg(s));
        }
    }
    // expandAll reaches only items that exist, so it follows the filling. Showing the tree and
    // handling the pending events lays it out; without that the scroll bar's maximum, which
    // PaintViewport halves, would not yet fit the rows.
    tree->expandAll();
    tree->show();
    QApplication::processEvents();
    return tree;
}

void PaintViewport(benchmark::State& state, bool middle)
{
    auto tree = MakeTree();
    if (middle)
        tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum() / 2);
    // Chosen after the scrolling, because itemAt takes viewport coordinates: in both benchmarks
    // the current row is one that is in view and gets painted.
    tree->setCurrentItem(tree->itemAt(10, 100));
    QApplication::processEvents();
    // Made once and reused, so that the loop times the painting and not the allocation of the
    // image.
    QImage image(tree->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state)
    {
        tree->viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["rows"] = kRanges * (kPerRange + 1);
}
} // namespace

static void BM_PaintViewportTop(benchmark::State& state)
{
    PaintViewport(state, false);
}
BENCHMARK(BM_PaintViewportTop)->Unit(benchmark::kMillisecond);

static void BM_PaintViewportMiddle(benchmark::State& state)
{
    PaintViewport(state, true);
}
BENCHMARK(BM_PaintViewportMiddle)->Unit(benchmark::kMillisecond);
