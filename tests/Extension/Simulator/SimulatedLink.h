// What every plug-in test needs before a module takes the line: the simulated transmitter started
// with the codes of the shipped protection file, and a port to it with fast timing that has
// identified the device as the host's transmitter page does.
#pragma once

#include "HartCommunication.h"
#include "TavorDXSimulatorProfile.h"

#include <QString>

#include <memory>

namespace SimulatedLink
{
// The three codes of the protection file (unlock to level 1, to level 2, lock); false with the
// reason in *error.
bool LoadProtectionCodes(const QString& file, CTavorDXSimulatorProfile::ProtectionCode codes[3], QString* error);
// The codes of a plug-in's shipped protection file by access class (0, 1, 2) and its lock; false
// with the reason in *error.
bool LoadClassCodes(const QString& file, SimulatorProtectionCode classes[3], SimulatorProtectionCode& lock,
                    QString* error);
// Loads the codes of the shipped "TavorDX.Protection.xml" in extensionsFolder into codes, gives them
// to the profile and applies it; false with the reason in *error.
bool ApplyShippedCodes(CTavorDXSimulatorProfile& profile, const QString& extensionsFolder,
                       CTavorDXSimulatorProfile::ProtectionCode codes[3], QString* error);
// Starts the simulator (its tables already applied) and opens the port; command 0 of the base
// table identifies the device. Null (and the reason in *error) when any step fails.
std::unique_ptr<CHartCommunication> Connect(CHartSimulator& simulator, const QByteArray& baseTable, QString* error);
// Applies the profile with those codes, then connects as above.
std::unique_ptr<CHartCommunication> Start(CHartSimulator& simulator, CTavorDXSimulatorProfile& profile,
                                          const CTavorDXSimulatorProfile::ProtectionCode codes[3],
                                          const QByteArray& baseTable, QString* error);
} // namespace SimulatedLink
