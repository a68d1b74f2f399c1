// A simulated transmitter as a process of its own, for walking the real programs by hand: it maps
// the serial port number of its first argument (default 7) to its pseudo-terminal in the registry
// the programs read (MIRENTOL_REGISTRY_ROOT), answers at the polling address of its second argument
// (default 0), keeps the line's pace with MIRENTOL_TEST_HART_LINE_PACE=1 and runs until SIGTERM or
// SIGINT. SIGUSR1 prints the table the device holds and the access class it stands open to, and so
// does the end, so that a walk can tell what reached the device. SIGUSR2 takes the device off the
// line (its port vanishes) and, the next time, puts it on the line again (its port number leads to
// it, away from another simulated device started on the same number): two processes swap one port.
// A tool that reads MIRENTOL_SIMULATED_DEVICE_ID (six hex digits; ReadDeviceId) gives the device
// that id, "010203" when it is not given.
#pragma once

#include "HartSimulator.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace SimulatorProcess
{
struct Arguments
{
    int port = 7;
    int address = 0;
};
// The port and polling address of the command line; false when either is not valid.
bool ReadArguments(int argc, char** argv, Arguments& arguments);
// The points of MIRENTOL_SIMULATED_TABLE: "x/y/SKT" (percent of the end value, percent of
// 4..20 mA, scale mark) separated by blanks, from the rest point on, as a device linearised
// elsewhere holds them; false when a point is not "x/y/SKT" or there are more than thirteen.
bool ReadSeededTable(std::vector<std::array<QByteArray, 3>>& points);
// The device id of MIRENTOL_SIMULATED_DEVICE_ID into the simulator's identity (the default one
// without it); false when it is not six hex digits. deviceId takes its number.
bool ReadDeviceId(CHartSimulator& simulator, unsigned* deviceId = nullptr);
// Starts the simulator at the polling address and answers until SIGTERM or SIGINT; held gives
// the line printed after "held: " on SIGUSR1 and at the end. The process's exit code.
int Run(CHartSimulator& simulator, const QString& model, const Arguments& arguments,
        const std::function<std::string()>& held);
} // namespace SimulatorProcess
