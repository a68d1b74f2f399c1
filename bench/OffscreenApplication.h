// The application object that fonts and printing need in a benchmark, on the offscreen platform:
// made on first use and kept until the process ends.
#pragma once

#include <QGuiApplication>

inline void EnsureOffscreenApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}
