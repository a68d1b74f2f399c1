/*
 * Implements what the Lumo tests share: the paths of the built plug-in and its protection codes,
 * an ordered search in request lists, and the fixture's steps for preparing the simulated device
 * before a module is created.
 */
#include "LumoTestSupport.h"

#include "SimulatedLink.h"

namespace LumoTest
{
QString PluginPath() { return QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/Lumo.so"); }

QString ProtectionFile() { return QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/Lumo.Protection.xml"); }

// Searches on from the last match: {138, 0, 48} contains {138, 48} but not {48, 138}.
bool InOrder(const std::vector<int>& requests, const std::vector<int>& commands)
{
    auto at = requests.begin();
    for (int command : commands)
    {
        at = std::find(at, requests.end(), command);
        if (at == requests.end())
            return false;
        // Steps past the match, so a command listed twice needs two requests.
        ++at;
    }
    return true;
}

QString BinFolder() { return QStringLiteral(MIRENTOL_BIN_DIR); }

LumoFixture::LumoFixture()
    : PluginTestFixture({.simulatorNumber = 11, .plugin = QStringLiteral("Lumo"), .pageSize = QSize(640, 480)})
{
}

// The codes go to the profile before Apply, so they are known once requests are answered.
void LumoFixture::PrepareDevice()
{
    QString error;
    ASSERT_TRUE(SimulatedLink::LoadClassCodes(ProtectionFile(), classes, lock, &error)) << error.toStdString();
    profile.SetProtectionCodes(classes, lock);
    ASSERT_TRUE(profile.Apply());
}

QByteArray LumoFixture::BaseTable() const { return CLumoSimulatorProfile::TableDocument(1545); }

void LumoFixture::LinkStarted() { TakeRequests(); }
} // namespace LumoTest

namespace LumoTest
{
CDialogPage* LumoFixture::Page(int index) const { return module ? module->GetPage(index) : nullptr; }

QString LumoFixture::Received(const QString& name) const { return host->Received(name); }

int LumoFixture::ReceivedCount(const QString& name) const { return host->ReceivedCount(name); }
} // namespace LumoTest
