// Grid of 10,000 rows by 20 columns: inserting the rows, and painting one full viewport into an
// offscreen image.
#include "GridCtrl.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Counts the rows below the fixed one: FillRows starts at index 1, so the inserted texts run from
// "1" to "10000".
constexpr int kRows = 10000;
constexpr int kCols = 20;

// The application object lives in main, so that it outlives every widget of the benchmarks.
QApplication& App() { return *static_cast<QApplication*>(QCoreApplication::instance()); }

std::unique_ptr<CGridCtrl> MakeColumns()
{
    auto grid = std::make_unique<CGridCtrl>();
    grid->resize(1280, 800);
    grid->SetFixedRowCount(1);
    for (int col = 0; col < kCols; col++)
        grid->InsertColumn(QStringLiteral("Spalte %1").arg(col));
    grid->SetFixedColumnCount(1);
    return grid;
}

// Redrawing is off while the rows go in and comes back once at the end, so the loop does not pay
// for a repaint per row.
void FillRows(CGridCtrl& grid)
{
    grid.SetRedraw(FALSE);
    for (int row = 1; row <= kRows; row++)
        grid.InsertRow(QString::number(row));
    grid.SetRedraw(TRUE, TRUE);
}
}  // namespace

static void BM_InsertRows(benchmark::State& state)
{
    App();
    for (auto _ : state)
    {
        // Every round needs a grid without data rows; building it stays outside the measured time.
        state.PauseTiming();
        auto grid = MakeColumns();
        state.ResumeTiming();
        FillRows(*grid);
        benchmark::DoNotOptimize(grid->GetRowCount());
        // The filled grid is destroyed with the clock stopped. Left to the end of the scope, its
        // destruction would be timed too.
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertRows)->Unit(benchmark::kMillisecond);

static void BM_PaintViewport(benchmark::State& state)
{
    App();
    auto grid = MakeColumns();
    FillRows(*grid);
    // Column 0 keeps the text InsertRow gave it. The others get numbers with two decimals: row 6,
    // column 4 shows 6 * 0.25 + 4 = "5.50".
    for (int row = 1; row <= kRows; row++)
    {
        for (int col = 1; col < kCols; col++)
            grid->SetItemText(row, col, QString::number(row * 0.25 + col, 'f', 2));
    }
    grid->show();
    // Events pending from show() are handled first, because the viewport's size fixes the size of
    // the image below.
    QApplication::processEvents();
    grid->UpdateScrollBars();
    grid->SelectRange(5, 3, 8, 6);
    grid->SetFocusCell(6, 4);
    QImage image(grid->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state)
    {
        QPainter painter(&image);
        painter.setClipRect(image.rect());
        grid->OnDraw(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["cells"] = static_cast<double>(grid->GetVisibleScrollRange().GetRowSpan())
        * grid->GetVisibleScrollRange().GetColSpan();
}
BENCHMARK(BM_PaintViewport)->Unit(benchmark::kMillisecond);
