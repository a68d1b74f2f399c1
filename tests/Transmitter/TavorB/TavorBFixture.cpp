#include "TavorBFixture.h"

#include "HartDriver.h"
#include "HartProtectionCodes.h"
#include "TransmitterHartModule.h"

#include <QApplication>
#include <QLayout>

namespace TavorBTest
{
QString PluginPath() { return QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/TavorB.so"); }

void TavorBPlugin::SetUp()
{
    previousAnswerer = Platform::InstallPromptAnswerer(&answerer);
    // The device accepts the codes the plug-in ships.
    CHartProtectionCodes shipped;
    QString error;
    ASSERT_TRUE(shipped.Load(QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/TavorB.Protection.xml"), &error))
        << error.toStdString();
    CHartProtectionCodes::Passwords passwords;
    ASSERT_TRUE(shipped.GetPasswords(passwords));
    unlockCode = passwords.unlock;
    lockCode = passwords.lock;
    profile.SetPasswords(unlockCode, lockCode);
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
    ASSERT_TRUE(identify.LoadDriverDataFromText(CTavorBSimulatorProfile::BaseTable(), QStringLiteral("en"), FALSE));
    CHartCommand command0;
    ASSERT_TRUE(identify.GetCommand(0, command0));
    ASSERT_TRUE(identify.SendCommand(&command0, TRUE, 0, 3));

    const QString bin = QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/..");
    ASSERT_EQ(programDb.GetDataSource()->OpenFromInitializationString(QStringLiteral("Provider=SQLite;Data Source=") + bin +
                                                                       QStringLiteral("/TQS32DB.mdb")),
              S_OK);
    ASSERT_EQ(programDb.GetSession()->Open(*programDb.GetDataSource()), S_OK);
    ASSERT_TRUE(substanceDb.Open(bin + QStringLiteral("/Messstoffdatenbank.mdb"), false, &error)) << error.toStdString();

    host = std::make_unique<CExtensionTestHost>();
    host->m_programDb = &programDb;
    host->m_substanceDb = &substanceDb;
    host->resize(760, 600);
    ASSERT_TRUE(host->Load(PluginPath(), &error)) << error.toStdString();
    extension = host->FindHartExtension(QStringLiteral("TavorB"));
    ASSERT_NE(extension, nullptr);
    profile.ClearEvents();
}

void TavorBPlugin::TearDown()
{
    if (module)
    {
        module->SetProtectionLevel();
        module->DestroyPages();
        extension->DestroyModule(module);
        module = nullptr;
    }
    if (host)
        host->UnloadAll();
    host.reset();
    if (port)
        port->CleanUpPort();
    port.reset();
    simulator.Stop();
    programDb.Close();
    Platform::InstallPromptAnswerer(previousAnswerer);
}

void TavorBPlugin::CreateModule(int userLevel, bool initHart)
{
    if (module)
    {
        module->DestroyPages();
        extension->DestroyModule(module);
    }
    host->m_data.m_UserName = QStringLiteral("tester");
    host->m_data.m_AccessLevel = userLevel;
    module = extension->CreateModule(0);
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->CreatePages(host.get(), QRect(0, 0, 760, 600)));
    if (initHart)
    {
        ASSERT_TRUE(module->InitHart(port.get()));
    }
    profile.ClearEvents();
}

CDialogPage* TavorBPlugin::Page(const QString& title) const
{
    if (!module)
        return nullptr;
    // Pages the host is not told of (beyond the page count) are still reached by their index.
    for (int i = 0; CDialogPage* page = module->GetPage(i); ++i)
        if (page->GetPageName(QStringLiteral("de")) == title)
            return page;
    return nullptr;
}

void TavorBPlugin::ShowPage(CDialogPage* page)
{
    ASSERT_NE(page, nullptr);
    host->show();
    page->setGeometry(0, 0, 760, 600);
    page->show();
    QApplication::processEvents();
    if (page->layout())
        page->layout()->activate();
    QApplication::processEvents();
}
} // namespace TavorBTest
