// What the transmitter-page benchmarks share: the registry store and lock files in a folder of the
// benchmark's own, and one initialised transmitter application for the plug-in's resources.
#pragma once

#include "TransmitterApp.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace TransmitterBench
{
inline void Sandbox()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/mirentol-bench-XXXXXX"));
    static const bool ready = [] {
        QDir().mkpath(dir.path() + QStringLiteral("/registry"));
        QDir().mkpath(dir.path() + QStringLiteral("/runtime"));
        ::setenv("MIRENTOL_REGISTRY_ROOT", QFile::encodeName(dir.path() + QStringLiteral("/registry")).constData(), 1);
        ::setenv("MIRENTOL_RUNTIME_DIR", QFile::encodeName(dir.path() + QStringLiteral("/runtime")).constData(), 1);
        return true;
    }();
    (void)ready;
}

// The application of the benchmark's module (its resources under that name, string table 1544).
inline CTransmitterApp& App(const QString& module)
{
    static CTransmitterApp application(module, 1544);
    static const bool initialised = application.InitInstance() != FALSE;
    (void)initialised;
    return application;
}
} // namespace TransmitterBench
