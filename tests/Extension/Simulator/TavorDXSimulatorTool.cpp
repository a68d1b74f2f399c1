// The simulated TavorDX transmitter as a process of its own, for walking the real programs by hand:
// it maps the serial port number given (default 7) to its pseudo-terminal in the registry the
// programs read (MIRENTOL_REGISTRY_ROOT), answers there until it gets SIGTERM or SIGINT, and keeps
// the line's pace with MIRENTOL_TEST_HART_LINE_PACE=1. Its linearisation table is empty, as a new
// device's. A second argument gives its polling address (default 0), for the programs' search of
// the addresses. Its parameter protection (command 166) takes the codes the TavorDX plug-in ships
// (its protection file in the build's extension folder), as a transmitter of the family does.
#include "HartSimulator.h"
#include "SimulatedLink.h"
#include "TavorDXSimulatorProfile.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace
{
int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int port = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7;
    bool addressGiven = true;
    const int address = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt(&addressGiven) : 0;
    if (port <= 0 || !addressGiven || address < 0 || address > 63 || ::pipe(g_signalPipe) != 0)
        return 2;
    CHartSimulator simulator(port);
    CTavorDXSimulatorProfile profile(simulator);
    CTavorDXSimulatorProfile::ProtectionCode codes[3];
    QString why;
    if (!SimulatedLink::ApplyShippedCodes(profile, QStringLiteral(MIRENTOL_EXTENSIONS_DIR), codes, &why))
    {
        std::fprintf(stderr, "the simulated transmitter has no protection codes: %s\n", qPrintable(why));
        return 1;
    }
    CHartSimulator::Identity identity = simulator.GetIdentity();
    identity.pollingAddress = static_cast<BYTE>(address);
    simulator.SetIdentity(identity);
    if (!simulator.Start())
    {
        std::fprintf(stderr, "the simulated transmitter could not start on COM%d\n", port);
        return 1;
    }
    std::printf("TavorDX on COM%d at polling address %d: %s%s\n", port, address, qPrintable(simulator.DevicePath()),
                CHartSimulator::LinePacedRun() ? " (at the line's pace)" : "");
    std::fflush(stdout);
    QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    const int result = QCoreApplication::exec();
    simulator.Stop();
    return result;
}
