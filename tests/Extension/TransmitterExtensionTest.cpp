/*
 * Checks the parts of the extension base class that need no plug-in: the host pointers it stores
 * and the static function that takes a module name out of a device type. A minimal subclass makes
 * the base constructible, and the name cases call the static function without an object.
 */
#include "TransmitterExtension.h"

#include <gtest/gtest.h>

namespace {

// Each override does nothing or returns an empty value, so what the test observes comes from the
// base class.
class CBareExtension final : public CTransmitterExtension
{
public:
    int SetLanguage(const QString&) override { return 0; }
    void SetEditionFlag(int) override {}
    QString GetInterfaceVersion(int) override { return QString(); }
    QString GetVersion(int) override { return QString(); }
    QString GetDeviceType(int) override { return QString(); }
    CTransmitterHartModule* CreateModule(int) override { return nullptr; }
    void DestroyModule(CTransmitterHartModule*) override {}
};

TEST(TransmitterExtension, StartsWithoutHostObjectsAndKeepsWhatTheHostLends)
{
    CBareExtension extension;
    EXPECT_EQ(extension.GetData(), nullptr);
    EXPECT_EQ(extension.GetProgramDb(), nullptr);
    EXPECT_EQ(extension.GetSubstanceDb(), nullptr);
    EXPECT_EQ(extension.GetTraceLog(), nullptr);
    EXPECT_EQ(extension.GetSettings(), nullptr);

    // Five different addresses, so a setter that wrote to another one's field would show. They are
    // compared and never dereferenced; a setter that used its object would break this test.
    int words[5] = {};
    extension.SetData(reinterpret_cast<CTqsData*>(&words[0]));
    extension.SetProgramDb(reinterpret_cast<Tqs32Db*>(&words[1]));
    extension.SetSubstanceDb(reinterpret_cast<CSubstanceDb*>(&words[2]));
    extension.SetTraceLog(reinterpret_cast<CTraceLog*>(&words[3]));
    extension.SetSettings(reinterpret_cast<CProgramSettings*>(&words[4]));
    EXPECT_EQ(static_cast<void*>(extension.GetData()), &words[0]);
    EXPECT_EQ(static_cast<void*>(extension.GetProgramDb()), &words[1]);
    EXPECT_EQ(static_cast<void*>(extension.GetSubstanceDb()), &words[2]);
    EXPECT_EQ(static_cast<void*>(extension.GetTraceLog()), &words[3]);
    EXPECT_EQ(static_cast<void*>(extension.GetSettings()), &words[4]);
}

TEST(TransmitterExtension, HartModuleNameNeedsThePrefixAndMore)
{
    // The prefix counts 17 characters and its case matters. An 18-character type such as
    // TRANSMITTER-HART-X leaves just X; anything without the full prefix gives an empty name.
    const struct
    {
        const char* deviceType;
        const char* moduleName;
    } cases[] = {
        {"TRANSMITTER-HART-TavorDX HART 7", "TavorDX HART 7"},
        {"TRANSMITTER-HART-KelvoBX", "KelvoBX"},
        {"TRANSMITTER-HART-X", "X"},
        {"TRANSMITTER-HART-", ""},   // exactly 17 characters: nothing after the prefix
        {"TRANSMITTER-HART", ""},
        {"transmitter-hart-TavorDX", ""},
        {"DEBUG", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTransmitterExtension::HartModuleName(QString::fromLatin1(c.deviceType)),
                  QString::fromLatin1(c.moduleName))
            << c.deviceType;
}

} // namespace
