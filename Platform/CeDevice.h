// The Windows CE device connection (remote API) in place of the device library: what the auto
// update needs to put files and folders on a device attached to the PC. This system has no such
// library, so the system's device layer reports that no device support is present and no device is
// ever reached; the update's device logic runs against another implementation (tests hand in a
// folder that plays the device).
#pragma once

#include "PlatformExport.h"

#include <QString>

#include <cstdint>

namespace Platform
{
class PLATFORM_EXPORT CCeDevice
{
public:
    virtual ~CCeDevice();

    // The device library is present on this PC.
    virtual bool IsSupported() const = 0;
    // Starts a connection and waits for it at most timeoutMs; true when the device answered.
    virtual bool Connect(int timeoutMs) = 0;
    virtual void Disconnect() = 0;
    // Error code and text of the device's last failed call.
    virtual int LastError() const = 0;
    virtual QString ErrorText(int code) const = 0;

    // The device's operating-system version; false when it cannot be asked.
    virtual bool GetVersion(int& major, int& minor, int& build, QString& service) = 0;
    // The device's processor architecture (0 Intel, 1 MIPS, 4 SHx, 5 ARM).
    virtual int ProcessorArchitecture() = 0;
    // Path of a special folder by its number; empty when the device has none.
    virtual QString SpecialFolder(int folder) = 0;
    // A text value of the device's registry below HKEY_LOCAL_MACHINE; false when missing.
    virtual bool ReadRegistryString(const QString& key, const QString& name, QString& value) = 0;

    // Files on the device. Handles are small non-negative numbers; -1 reports a failure.
    virtual bool Exists(const QString& path) = 0;
    virtual int OpenForRead(const QString& path) = 0;
    virtual int OpenExistingForWrite(const QString& path) = 0;
    virtual int CreateForWrite(const QString& path) = 0;
    virtual int64_t FileSize(int handle) = 0;
    // Bytes read or written; -1 on failure.
    virtual int64_t Read(int handle, char* buffer, int64_t size) = 0;
    virtual int64_t Write(int handle, const char* buffer, int64_t size) = 0;
    virtual void Close(int handle) = 0;
    virtual bool CreateDirectory(const QString& path) = 0;
};

// The device layer of this system: no device support, so every device entry fails at once.
PLATFORM_EXPORT CCeDevice* SystemCeDevice();
} // namespace Platform
