// The simulated TavorDX transmitter as a process of its own, for walking the real programs by hand
// (SimulatorProcess: port and polling address as arguments, the line's pace, SIGUSR1 prints the
// table it holds: its conditions' table index and end value, table and configuration status, then
// each index's 146 and 168 rows, and the access class it stands open to). Its linearisation table
// is empty, as a new device's, unless MIRENTOL_SIMULATED_TABLE gives one, with
// MIRENTOL_SIMULATED_TABLE_END its end value (in the unit of its conditions, l/h), and its device
// id MIRENTOL_SIMULATED_DEVICE_ID (its serial number follows it; SIGUSR2 takes it off the line and
// puts it on again, so that two of them swap one port). Its parameter
// protection (command 166) takes the codes the TavorDX plug-in ships (its protection file in the
// build's extension folder), as a transmitter of the family does, so that the program unlocks the
// production order and type data as on a bench.
#include "HartSimulator.h"
#include "SimulatedLink.h"
#include "SimulatedPercentTable.h"
#include "SimulatorProcess.h"
#include "TavorDXSimulatorProfile.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SimulatorProcess::Arguments arguments;
    std::vector<std::array<QByteArray, 3>> seeded;
    if (!SimulatorProcess::ReadArguments(argc, argv, arguments) || !SimulatorProcess::ReadSeededTable(seeded))
        return 2;
    CHartSimulator simulator(arguments.port);
    CTavorDXSimulatorProfile profile(simulator);
    CTavorDXSimulatorProfile::ProtectionCode codes[3];
    QString why;
    if (!SimulatedLink::ApplyShippedCodes(profile, QStringLiteral(MIRENTOL_EXTENSIONS_DIR), codes, &why))
    {
        std::fprintf(stderr, "the simulated transmitter has no protection codes: %s\n", qPrintable(why));
        return 1;
    }
    unsigned deviceId = 0;
    if (!SimulatorProcess::ReadDeviceId(simulator, &deviceId))
    {
        std::fprintf(stderr, "MIRENTOL_SIMULATED_DEVICE_ID is not six hex digits\n");
        return 2;
    }
    simulator.SetValueText(190, QStringLiteral("Electronic Module Serial"), QString::number(deviceId));
    SeedPercentTable(profile, seeded);
    return SimulatorProcess::Run(simulator, QStringLiteral("TavorDX"), arguments, [&] {
        return HeldTable(profile) + " access class " + std::to_string(profile.UnlockedLevel());
    });
}
