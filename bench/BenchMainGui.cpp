// Entry of the benchmarks of widgets: the Qt application object on the offscreen platform lives in
// main, so that it outlives every widget of the benchmarks. Nobody sits before a benchmark: every
// box it meets is answered with its default button at once instead of waiting for a click.
#include "Prompt.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Platform::CDefaultButtonAnswerer answerer;
    Platform::InstallPromptAnswerer(&answerer);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Platform::InstallPromptAnswerer(nullptr);
    return 0;
}
