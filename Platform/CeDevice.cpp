/*
 * Stands in for a Windows CE connection on a system that has none: a stateless object whose
 * queries give fixed "not there" answers, -1 for handles and sizes, false or empty for the rest.
 * Callers keep their normal failure paths and need no special case.
 */
#include "CeDevice.h"

namespace Platform
{
CCeDevice::~CCeDevice() = default;

namespace
{
class CNoCeDevice final : public CCeDevice
{
public:
    bool IsSupported() const override { return false; }
    bool Connect(int) override { return false; }
    void Disconnect() override {}
    // Stays 0 even after a failed call, so failure shows only in the return values.
    int LastError() const override { return 0; }
    QString ErrorText(int) const override { return QStringLiteral("no Windows CE device support on this system"); }
    bool GetVersion(int&, int&, int&, QString&) override { return false; }
    int ProcessorArchitecture() override { return -1; }
    QString SpecialFolder(int) override { return {}; }
    bool ReadRegistryString(const QString&, const QString&, QString&) override { return false; }
    bool Exists(const QString&) override { return false; }
    int OpenForRead(const QString&) override { return -1; }
    int OpenExistingForWrite(const QString&) override { return -1; }
    int CreateForWrite(const QString&) override { return -1; }
    int64_t FileSize(int) override { return -1; }
    int64_t Read(int, char*, int64_t) override { return -1; }
    int64_t Write(int, const char*, int64_t) override { return -1; }
    void Close(int) override {}
    bool CreateDirectory(const QString&) override { return false; }
};
} // namespace

CCeDevice* SystemCeDevice()
{
    // Built on the first call and kept until the program ends; callers share it and must not
    // delete it.
    static CNoCeDevice device;
    return &device;
}
} // namespace Platform
