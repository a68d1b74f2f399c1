// The simulated TavorDX transmitter as a process of its own, for walking the real programs by hand:
// it maps the serial port number given (default 7) to its pseudo-terminal in the registry the
// programs read (MIRENTOL_REGISTRY_ROOT), answers there until it gets SIGTERM or SIGINT, and keeps
// the line's pace with MIRENTOL_TEST_HART_LINE_PACE=1. Its linearisation table is empty, as a new
// device's, unless MIRENTOL_SIMULATED_TABLE gives one: points "x/y/SKT" (percent of the end value,
// percent of 4..20 mA, scale mark) separated by blanks, from the rest point on, as a device
// linearised elsewhere holds them, with MIRENTOL_SIMULATED_TABLE_END its end value (in the unit of its
// conditions, l/h). Its parameter protection (command 166) takes the codes the TavorDX plug-in ships
// (its protection file in the build's extension folder), as a transmitter of the family does, so
// that the program unlocks the production order and type data as on a bench. A second argument
// gives its polling address (default 0), for the
// programs' search of the addresses. SIGUSR1 prints the table the device holds (its conditions'
// table index and end value, table and configuration status, then each index's 146 and 168 rows),
// and so does the end, so that a walk can tell what reached the device.
#include "HartSimulator.h"
#include "SimulatedLink.h"
#include "SimulatedPercentTable.h"
#include "TavorDXSimulatorProfile.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace
{
int g_signalPipe[2] = {-1, -1};

// The pipe carries the signal's number: SIGUSR1 asks for the table, any other ends the run.
void OnSignal(int signal)
{
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// The points of MIRENTOL_SIMULATED_TABLE; false when a point is not "x/y/SKT" or there are more
// than the device's thirteen.
bool ReadSeededTable(std::vector<std::array<QByteArray, 3>>& points)
{
    const QByteArray text = qgetenv("MIRENTOL_SIMULATED_TABLE");
    for (const QByteArray& point : text.split(' '))
    {
        if (point.isEmpty())
            continue;
        const QList<QByteArray> parts = point.split('/');
        if (parts.size() != 3)
            return false;
        points.push_back({parts[0], parts[1], parts[2]});
    }
    return points.size() <= 13;
}

void PrintHeldTable(CTavorDXSimulatorProfile& profile)
{
    std::printf("held: %s\n", HeldTable(profile).c_str());
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int port = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 7;
    bool addressGiven = true;
    const int address = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt(&addressGiven) : 0;
    std::vector<std::array<QByteArray, 3>> seeded;
    if (port <= 0 || !addressGiven || address < 0 || address > 63 || !ReadSeededTable(seeded) ||
        ::pipe(g_signalPipe) != 0)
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
    if (!seeded.empty())
    {
        std::vector<std::array<const char*, 3>> points;
        for (const auto& point : seeded)
            points.push_back({point[0].constData(), point[1].constData(), point[2].constData()});
        SetPercentTable(profile, points);
        simulator.SetValueText(144, QStringLiteral("FS Calibration Value"),
                               qEnvironmentVariable("MIRENTOL_SIMULATED_TABLE_END", QStringLiteral("100")));
        simulator.SetValueText(144, QStringLiteral("Calibration Unit Code"), QStringLiteral("138"));
        simulator.SetValueText(142, QStringLiteral("Table Status"), QStringLiteral("1"));
    }
    if (!simulator.Start())
    {
        std::fprintf(stderr, "the simulated transmitter could not start on COM%d\n", port);
        return 1;
    }
    std::printf("TavorDX on COM%d at polling address %d: %s%s\n", port, address, qPrintable(simulator.DevicePath()),
                CHartSimulator::LinePacedRun() ? " (at the line's pace)" : "");
    std::fflush(stdout);
    QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
        char signal = 0;
        if (::read(g_signalPipe[0], &signal, 1) == 1 && signal == SIGUSR1)
            PrintHeldTable(profile);
        else
            QCoreApplication::quit();
    });
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGUSR1, OnSignal);
    const int result = QCoreApplication::exec();
    simulator.Stop();
    PrintHeldTable(profile);
    return result;
}
