/*
 * Cuts the fixed HART prefix off a device type, which leaves the module name.
 */
#include "TransmitterExtension.h"

QString CTransmitterExtension::HartModuleName(const QString& deviceType)
{
    const QLatin1StringView prefix(HartDevicePrefix);
    if (deviceType.size() <= prefix.size() || !deviceType.startsWith(prefix))
        return QString();
    return deviceType.mid(prefix.size());
}
