/*
 * Runs a simulated transmitter as a process steered by signals. The readers turn the command line
 * and the environment into settings, and Run() then starts the simulator and stays in the Qt event
 * loop until it is told to quit. A signal handler only puts the signal's number into a pipe; a
 * notifier in the event loop takes it out and does the work. A QCoreApplication must exist before
 * Run() is called.
 */
#include "SimulatorProcess.h"

#include <QCoreApplication>
#include <QList>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <unistd.h>

namespace
{
int g_signalPipe[2] = {-1, -1};

// The pipe carries the signal's number: SIGUSR1 asks for the table, SIGUSR2 takes the device off
// the line or puts it on again, any other ends the run.
void OnSignal(int signal)
{
    // Printing or calling the simulator here could interrupt code holding a lock; write() is
    // allowed in a signal handler.
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

void PrintHeld(const std::function<std::string()>& held)
{
    std::printf("held: %s\n", held().c_str());
    std::fflush(stdout);
}
} // namespace

namespace SimulatorProcess
{
bool ReadArguments(int argc, char** argv, Arguments& arguments)
{
    // Both flags start true so that a missing argument, which takes its default, counts as valid;
    // toInt clears them for text that is no number.
    bool portGiven = true;
    bool addressGiven = true;
    arguments.port = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt(&portGiven) : 7;
    arguments.address = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt(&addressGiven) : 0;
    return portGiven && addressGiven && arguments.port > 0 && arguments.address >= 0 && arguments.address <= 63;
}

bool ReadDeviceId(CHartSimulator& simulator, unsigned* deviceId)
{
    const QByteArray text = qgetenv("MIRENTOL_SIMULATED_DEVICE_ID");
    CHartSimulator::Identity identity = simulator.GetIdentity();
    if (!text.isEmpty())
    {
        const QByteArray bytes = QByteArray::fromHex(text);
        if (text.size() != 6 || bytes.size() != 3)
            return false;
        for (int i = 0; i < 3; ++i)
            identity.deviceId[i] = static_cast<BYTE>(bytes[i]);
        simulator.SetIdentity(identity);
    }
    // The first byte is the most significant: 01 02 03 gives 0x010203, or 66051.
    if (deviceId)
        *deviceId = static_cast<unsigned>(identity.deviceId[0]) << 16 | static_cast<unsigned>(identity.deviceId[1]) << 8 |
                    identity.deviceId[2];
    return true;
}

bool ReadSeededTable(std::vector<std::array<QByteArray, 3>>& points)
{
    const QByteArray text = qgetenv("MIRENTOL_SIMULATED_TABLE");
    for (const QByteArray& point : text.split(' '))
    {
        // Doubled blanks and an unset variable yield empty pieces; without the variable the result
        // is true and no point is added.
        if (point.isEmpty())
            continue;
        const QList<QByteArray> parts = point.split('/');
        if (parts.size() != 3)
            return false;
        points.push_back({parts[0], parts[1], parts[2]});
    }
    return points.size() <= 13;
}

int Run(CHartSimulator& simulator, const QString& model, const Arguments& arguments,
        const std::function<std::string()>& held)
{
    if (::pipe(g_signalPipe) != 0)
        return 2;
    // Only the polling address is replaced, so a device id set beforehand by ReadDeviceId() stays.
    CHartSimulator::Identity identity = simulator.GetIdentity();
    identity.pollingAddress = static_cast<BYTE>(arguments.address);
    simulator.SetIdentity(identity);
    if (!simulator.Start())
    {
        std::fprintf(stderr, "the simulated transmitter could not start on COM%d\n", arguments.port);
        return 1;
    }
    std::printf("%s on COM%d at polling address %d: %s%s\n", qPrintable(model), arguments.port, arguments.address,
                qPrintable(simulator.DevicePath()), CHartSimulator::LinePacedRun() ? " (at the line's pace)" : "");
    std::fflush(stdout);
    QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
    bool onTheLine = true;
    QObject::connect(&stop, &QSocketNotifier::activated, QCoreApplication::instance(), [&] {
        char signal = 0;
        // One byte is taken per activation; the notifier fires again while more signals wait in
        // the pipe.
        if (::read(g_signalPipe[0], &signal, 1) != 1)
            return;
        if (signal == SIGUSR1)
            PrintHeld(held);
        else if (signal == SIGUSR2)
        {
            onTheLine = !onTheLine;
            if (onTheLine && simulator.Replug())
                simulator.TakeThePort();
            else if (!onTheLine)
                simulator.Unplug();
            std::printf("%s\n", onTheLine ? "on the line" : "off the line");
            std::fflush(stdout);
        }
        else
            QCoreApplication::quit();
    });
    // The handlers are installed once the pipe exists, since they write to it; a signal that comes
    // before exec() waits there until the loop runs.
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGUSR1, OnSignal);
    std::signal(SIGUSR2, OnSignal);
    const int result = QCoreApplication::exec();
    simulator.Stop();
    PrintHeld(held);
    return result;
}
} // namespace SimulatorProcess
