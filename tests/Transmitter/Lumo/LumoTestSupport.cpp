#include "LumoTestSupport.h"

#include "HartDriver.h"
#include "HartProtectionCodes.h"

namespace LumoTest
{
QString PluginPath() { return QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/Lumo.so"); }

QString ProtectionFile() { return QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/Lumo.Protection.xml"); }

bool InOrder(const std::vector<int>& requests, const std::vector<int>& commands)
{
    auto at = requests.begin();
    for (int command : commands)
    {
        at = std::find(at, requests.end(), command);
        if (at == requests.end())
            return false;
        ++at;
    }
    return true;
}

QString BinFolder() { return QStringLiteral(MIRENTOL_BIN_DIR); }

void LumoFixture::SetUp()
{
    ASSERT_EQ(programDb.GetDataSource()->OpenFromInitializationString(QStringLiteral("Provider=SQLite;Data Source=") +
                                                                      BinFolder() + QStringLiteral("/TQS32DB.mdb")),
              S_OK);
    ASSERT_EQ(programDb.GetSession()->Open(*programDb.GetDataSource()), S_OK);
    QString dbError;
    ASSERT_TRUE(substanceDb.Open(BinFolder() + QStringLiteral("/Messstoffdatenbank.mdb"), false, &dbError))
        << dbError.toStdString();
    CHartProtectionCodes shipped;
    QString error;
    ASSERT_TRUE(shipped.Load(ProtectionFile(), &error)) << error.toStdString();
    for (int c = 0; c < 3; ++c)
    {
        CHartProtectionCodes::Code code;
        ASSERT_TRUE(shipped.Get(c, code));
        classes[c] = {code.protectionLevel, code.password};
    }
    CHartProtectionCodes::Code code;
    ASSERT_TRUE(shipped.GetLock(code));
    lock = {code.protectionLevel, code.password};
    profile.SetProtectionCodes(classes, lock);
    ASSERT_TRUE(profile.Apply());
    ASSERT_TRUE(simulator.Start());
    port = std::make_unique<CHartCommunication>();
    port->m_portNumber = simulator.PortNumber();
    port->m_rwTimeout = 250;
    port->m_gapTime = 15;
    port->m_rtsDelay = 5;
    ASSERT_TRUE(port->InitPort());
    // The host's transmitter page identifies the device before a module takes the port.
    CHartDriver identify(port.get(), FALSE);
    ASSERT_TRUE(identify.LoadDriverDataFromText(CLumoSimulatorProfile::TableDocument(1545), QStringLiteral("en"), FALSE));
    CHartCommand command0;
    ASSERT_TRUE(identify.GetCommand(0, command0));
    ASSERT_TRUE(identify.SendCommand(&command0, TRUE, 0, 3));
    host = std::make_unique<CExtensionTestHost>();
    host->resize(640, 480);
    host->m_data.m_UserName = QStringLiteral("tester");
    host->m_programDb = &programDb;
    host->m_substanceDb = &substanceDb;
    ASSERT_TRUE(host->Load(PluginPath(), &error)) << error.toStdString();
    extension = host->FindHartExtension(QStringLiteral("Lumo"));
    ASSERT_NE(extension, nullptr);
}

void LumoFixture::TearDown()
{
    if (module)
    {
        module->SetProtectionLevel();
        module->DestroyPages();
        extension->DestroyModule(module);
        module = nullptr;
    }
    host.reset();
    if (port)
        port->CleanUpPort();
    port.reset();
    simulator.Stop();
    programDb.Close();
}

void LumoFixture::CreateModule(int userLevel, bool initHart)
{
    host->m_data.m_AccessLevel = userLevel;
    module = extension->CreateModule(0);
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->CreatePages(host.get(), QRect(0, 0, 640, 480)));
    if (initHart)
    {
        ASSERT_TRUE(module->InitHart(port.get()));
    }
    TakeRequests();
}

std::vector<int> LumoFixture::TakeRequests()
{
    const std::vector<int> all = simulator.ReceivedCommands();
    std::vector<int> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_seen, all.size())), all.end());
    m_seen = all.size();
    return fresh;
}
} // namespace LumoTest

namespace LumoTest
{
CDialogPage* LumoFixture::Page(int index) const { return module ? module->GetPage(index) : nullptr; }

QString LumoFixture::Received(const QString& name) const
{
    QString value = QStringLiteral("<none>");
    for (const TransmitterVariable& v : host->m_received)
        if (v.name == name)
            value = v.value;
    return value;
}

int LumoFixture::ReceivedCount(const QString& name) const
{
    return static_cast<int>(std::count_if(host->m_received.begin(), host->m_received.end(),
                                          [&](const TransmitterVariable& v) { return v.name == name; }));
}
} // namespace LumoTest
