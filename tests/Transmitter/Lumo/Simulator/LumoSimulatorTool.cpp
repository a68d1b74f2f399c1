// The simulated Lumo transmitter as a process of its own, for walking the real programs by hand
// (SimulatorProcess: port and polling address as arguments, the line's pace, SIGUSR1 prints the
// table it holds and the access class it stands open to, -1 locked). Its protection (command 166)
// takes the codes the Lumo plug-in ships; it comes with its factory table (the rest point and four
// points up to the end value, 1600 l/h).
#include "LumoSimulatorProfile.h"
#include "SimulatedLink.h"
#include "SimulatedPercentTable.h"
#include "SimulatorProcess.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SimulatorProcess::Arguments arguments;
    if (!SimulatorProcess::ReadArguments(argc, argv, arguments))
        return 2;
    CHartSimulator simulator(arguments.port);
    CLumoSimulatorProfile profile(simulator);
    CLumoSimulatorProfile::ProtectionCode classes[3];
    CLumoSimulatorProfile::ProtectionCode lock;
    QString why;
    if (!SimulatedLink::LoadClassCodes(QStringLiteral(MIRENTOL_EXTENSIONS_DIR "/Lumo.Protection.xml"), classes, lock, &why))
    {
        std::fprintf(stderr, "the simulated transmitter has no protection codes: %s\n", qPrintable(why));
        return 1;
    }
    profile.SetProtectionCodes(classes, lock);
    if (!profile.Apply())
        return 1;
    return SimulatorProcess::Run(simulator, QStringLiteral("Lumo"), arguments, [&] {
        return HeldTable(profile) + " access class " + std::to_string(profile.UnlockedClass());
    });
}
