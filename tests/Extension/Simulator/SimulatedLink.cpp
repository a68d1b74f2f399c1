/*
 * Reads protection codes from a protection file and brings up the simulated transmitter with an
 * open port that has already exchanged command 0. The two load functions only fill the caller's
 * arrays, while ApplyShippedCodes also stores the codes in the profile and applies it, without
 * starting the line. Start takes codes that are already loaded, applies the profile and goes on to
 * Connect. The tables have to be applied before Connect, because it starts the simulator and sends
 * a request at once.
 */
#include "SimulatedLink.h"

#include "HartDriver.h"
#include "HartProtectionCodes.h"

namespace SimulatedLink
{
bool LoadProtectionCodes(const QString& file, CTavorDXSimulatorProfile::ProtectionCode codes[3], QString* error)
{
    CHartProtectionCodes shipped;
    if (!shipped.Load(file, error))
        return false;
    for (int level = 0; level < 3; ++level)
    {
        CHartProtectionCodes::Code code;
        // The file numbers the lock 0, but the profile wants it last, so indexes 0, 1, 2 ask for
        // codes 1, 2, 0. This is the order SetProtectionCodes takes.
        if (!shipped.Get(level == 2 ? 0 : level + 1, code))
        {
            if (error)
                *error = QStringLiteral("no code for level %1").arg(level);
            return false;
        }
        // Entries are filled one by one, so a failure at index 1 leaves codes[0] already
        // overwritten.
        codes[level] = {code.protectionLevel, code.password};
    }
    return true;
}

bool LoadClassCodes(const QString& file, SimulatorProtectionCode classes[3], SimulatorProtectionCode& lock,
                    QString* error)
{
    CHartProtectionCodes shipped;
    if (!shipped.Load(file, error))
        return false;
    CHartProtectionCodes::Code code;
    for (int c = 0; c < 3; ++c)
    {
        // The index is the file's own class number here, without the shift that
        // LoadProtectionCodes makes.
        if (!shipped.Get(c, code))
        {
            if (error)
                *error = QStringLiteral("no code for class %1").arg(c);
            return false;
        }
        classes[c] = {code.protectionLevel, code.password};
    }
    if (!shipped.GetLock(code))
    {
        if (error)
            *error = QStringLiteral("no lock code");
        return false;
    }
    lock = {code.protectionLevel, code.password};
    return true;
}

std::unique_ptr<CHartCommunication> Connect(CHartSimulator& simulator, const QByteArray& baseTable, QString* error)
{
    // Returns a typed null pointer, so that each failing step can set the reason and leave in one
    // statement.
    auto fail = [error](const char* what) {
        if (error)
            *error = QLatin1String(what);
        return std::unique_ptr<CHartCommunication>();
    };
    if (!simulator.Start())
        return fail("the simulator does not start");
    auto port = std::make_unique<CHartCommunication>();
    port->m_portNumber = simulator.PortNumber();
    port->m_rwTimeout = 250;
    port->m_gapTime = 15;
    port->m_rtsDelay = 5;
    // Runs after the fixed timings, so a timing it sets replaces them, and before InitPort opens
    // the line.
    CHartSimulator::ApplyLineTimeouts(*port);
    if (!port->InitPort())
        return fail("the port does not open");
    // The host's transmitter page identifies the device before a module takes the port.
    CHartDriver identify(port.get(), FALSE);
    // The steps below depend on each other from left to right: the table must be loaded before
    // command 0 can be found, and found before it is sent.
    CHartCommand command0;
    if (!identify.LoadDriverDataFromText(baseTable, QStringLiteral("en"), FALSE) || !identify.GetCommand(0, command0) ||
        !identify.SendCommand(&command0, TRUE, 0, 3))
    {
        port->CleanUpPort();
        return fail("the device does not answer command 0");
    }
    return port;
}

bool ApplyShippedCodes(CTavorDXSimulatorProfile& profile, const QString& extensionsFolder,
                       CTavorDXSimulatorProfile::ProtectionCode codes[3], QString* error)
{
    if (!LoadProtectionCodes(extensionsFolder + QStringLiteral("/TavorDX.Protection.xml"), codes, error))
        return false;
    profile.SetProtectionCodes(codes[0], codes[1], codes[2]);
    if (profile.Apply())
        return true;
    if (error)
        *error = QStringLiteral("the simulator's tables do not load");
    return false;
}

std::unique_ptr<CHartCommunication> Start(CHartSimulator& simulator, CTavorDXSimulatorProfile& profile,
                                          const CTavorDXSimulatorProfile::ProtectionCode codes[3],
                                          const QByteArray& baseTable, QString* error)
{
    // The profile copies the codes, so the caller's array need not outlive this call.
    profile.SetProtectionCodes(codes[0], codes[1], codes[2]);
    if (!profile.Apply())
    {
        if (error)
            *error = QStringLiteral("the simulator's tables do not load");
        return nullptr;
    }
    return Connect(simulator, baseTable, error);
}
} // namespace SimulatedLink
