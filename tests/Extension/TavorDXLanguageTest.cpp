// The TavorDX plug-in speaks the language the host hands it: in English every page's title,
// caption, group title and button is English (the service pages too), in German all is German,
// and the captions keep room for their texts. Pictures of every page in both languages go to
// build/screenshots.
#include "PluginTestFixture.h"

#include "SimulatedLink.h"
#include "TavorDXSimulatorProfile.h"

namespace ExtensionTest
{
namespace
{
// The real plug-in against the simulated TavorDX transmitter with the shipped codes.
class TavorDXPlugin : public PluginTestFixture
{
protected:
    TavorDXPlugin()
        : PluginTestFixture({.simulatorNumber = 5,
                             .plugin = QStringLiteral("TavorDX"),
                             .moduleName = QStringLiteral("TavorDX HART 7")})
    {
    }
    void PrepareDevice() override
    {
        QString error;
        ASSERT_TRUE(SimulatedLink::ApplyShippedCodes(profile, ExtensionsFolder(), codes, &error))
            << error.toStdString();
    }
    QByteArray BaseTable() const override { return CHartSimulator::TableDocument(1545); }

    CTavorDXSimulatorProfile profile{simulator};
    CTavorDXSimulatorProfile::ProtectionCode codes[3];
};
} // namespace

MIRENTOL_PLUGIN_LANGUAGE_TEST(TavorDXPlugin, TavorDXLanguage);
} // namespace ExtensionTest
