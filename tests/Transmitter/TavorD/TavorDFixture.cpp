#include "TavorDFixture.h"

#include "DialogLayoutCheck.h"
#include "ControlId.h"
#include "ProgramInfo.h"
#include "SimulatedLink.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QLineEdit>

namespace TavorDTest
{
namespace
{
const QString kTavorDPlugin = QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/TavorD.so");

QByteArray TavorDTableFile(const char* name)
{
    QFile file(QStringLiteral(MIRENTOL_HART_TABLES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TavorDEnvironment : public ::testing::Environment
{
public:
    // "Hart.log" and the program folder of the tests: the process's temporary folder.
    void SetUp() override { Platform::OverrideExecutablePath(TestSupport::ProcessTempRoot() + QStringLiteral("/Mirentol")); }
};

[[maybe_unused]] auto* const g_tavorDEnvironment = ::testing::AddGlobalTestEnvironment(new TavorDEnvironment);
} // namespace

CTavorDXSimulatorProfile::Model TavorDModel()
{
    CTavorDXSimulatorProfile::Model model;
    model.baseTable = TavorDTableFile("HartUniversal.xml");
    model.deviceTable = TavorDTableFile("TavorDDevice.xml");
    model.manufacturer = 69;
    model.deviceType = 214;
    model.tableWritesNeedConfiguration = true;
    return model;
}

void TavorDFixture::SetUp()
{
    QString error;
    ASSERT_TRUE(SimulatedLink::LoadProtectionCodes(
        QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/TavorDX.Protection.xml"), codes, &error))
        << error.toStdString();
    port = SimulatedLink::Start(simulator, profile, codes, TavorDModel().baseTable, &error);
    ASSERT_TRUE(port) << error.toStdString();
    const QString bin = QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/..");
    ASSERT_EQ(programDb.GetDataSource()->OpenFromInitializationString(QStringLiteral("Provider=SQLite;Data Source=") + bin +
                                                                      QStringLiteral("/TQS32DB.mdb")),
              S_OK);
    ASSERT_EQ(programDb.GetSession()->Open(*programDb.GetDataSource()), S_OK);
    ASSERT_TRUE(substanceDb.Open(bin + QStringLiteral("/Messstoffdatenbank.mdb"), false, &error)) << error.toStdString();
    host = std::make_unique<CExtensionTestHost>();
    host->resize(760, 600);
    host->m_programDb = &programDb;
    host->m_substanceDb = &substanceDb;
    host->m_language = QStringLiteral("en");
    ASSERT_TRUE(host->Load(kTavorDPlugin, &error)) << error.toStdString();
    extension = host->FindHartExtension(QStringLiteral("TavorD"));
    ASSERT_NE(extension, nullptr);
}

void TavorDFixture::TearDown()
{
    DestroyModule();
    if (host)
        host->UnloadAll();
    host.reset();
    if (port)
        port->CleanUpPort();
    port.reset();
    simulator.Stop();
    programDb.Close();
}

void TavorDFixture::CreateModule(int userLevel, bool initHart)
{
    DestroyModule();
    host->m_data.m_UserName = QStringLiteral("tester");
    host->m_data.m_AccessLevel = userLevel;
    module = extension->CreateModule(0);
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->CreatePages(host.get(), QRect(0, 0, 760, 600)));
    TakeRequests();
    profile.ClearEvents();
    if (initHart)
    {
        ASSERT_TRUE(module->InitHart(port.get()));
    }
    host->m_received.clear();
}

void TavorDFixture::DestroyModule()
{
    if (!module)
        return;
    module->SetProtectionLevel();
    module->DestroyPages();
    extension->DestroyModule(module);
    module = nullptr;
}

CDialogPage* TavorDFixture::Page(int index) const { return module ? module->GetPage(index) : nullptr; }

QWidget* TavorDFixture::Control(int page, int id) const
{
    QWidget* widget = Page(page);
    return widget ? Platform::FindControl(widget, id) : nullptr;
}

QLineEdit* TavorDFixture::Edit(int page, int id) const { return qobject_cast<QLineEdit*>(Control(page, id)); }

QComboBox* TavorDFixture::Combo(int page, int id) const { return qobject_cast<QComboBox*>(Control(page, id)); }

void TavorDFixture::ShowPage(int index)
{
    QWidget* page = Page(index);
    ASSERT_NE(page, nullptr);
    host->show();
    page->setGeometry(0, 0, 760, 600);
    page->show();
    QApplication::processEvents();
    if (page->layout())
        page->layout()->activate();
    QApplication::processEvents();
}

std::vector<int> TavorDFixture::TakeRequests()
{
    const std::vector<int> all = simulator.ReceivedCommands();
    std::vector<int> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_seen, all.size())), all.end());
    m_seen = all.size();
    return fresh;
}

QString TavorDFixture::Stored(const QString& key) const
{
    const CTqsData& data = host->m_data;
    if (data.m_CurrentDevice < 0 || data.m_CurrentDevice >= data.m_Devices.size())
        return QStringLiteral("<none>");
    TransmitterVariable value;
    return data.m_Devices[data.m_CurrentDevice].Transmitter.Find(key, value) ? value.value : QStringLiteral("<none>");
}
} // namespace TavorDTest
