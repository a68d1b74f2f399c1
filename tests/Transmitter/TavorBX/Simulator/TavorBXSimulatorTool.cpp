// The simulated TavorBX transmitter as a process of its own, for walking the real programs by hand
// (SimulatorProcess: port and polling address as arguments, the line's pace, SIGUSR1 prints the
// table it holds and the access class it stands open to). Its protection (command 166) takes the
// codes the TavorBX plug-in ships; its linearisation table is empty unless MIRENTOL_SIMULATED_TABLE
// gives one, with MIRENTOL_SIMULATED_TABLE_END its end value in l/h.
#include "SimulatedLink.h"
#include "SimulatedPercentTable.h"
#include "SimulatorProcess.h"
#include "TavorBXSimulatorProfile.h"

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
    CTavorBXSimulatorProfile profile(simulator);
    CTavorBXSimulatorProfile::ProtectionCode classes[3];
    CTavorBXSimulatorProfile::ProtectionCode lock;
    QString why;
    if (!SimulatedLink::LoadClassCodes(QStringLiteral(MIRENTOL_EXTENSIONS_DIR "/TavorBX.Protection.xml"), classes, lock,
                                       &why))
    {
        std::fprintf(stderr, "the simulated transmitter has no protection codes: %s\n", qPrintable(why));
        return 1;
    }
    for (int unlockClass = 0; unlockClass < 3; ++unlockClass)
        profile.SetProtectionCode(unlockClass, classes[unlockClass]);
    profile.SetProtectionCode(CTavorBXSimulatorProfile::LockClass, lock);
    if (!profile.Apply())
        return 1;
    SeedPercentTable(profile, seeded);
    return SimulatorProcess::Run(simulator, QStringLiteral("TavorBX"), arguments, [&] {
        return HeldTable(profile) + " access class " + std::to_string(profile.UnlockedClass());
    });
}
