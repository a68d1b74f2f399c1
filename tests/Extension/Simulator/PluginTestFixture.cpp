#include "PluginTestFixture.h"

#include "DialogLayoutCheck.h"
#include "HartPageCheck.h"
#include "Prompt.h"
#include "SimulatedLink.h"

#include <QApplication>
#include <QLayout>

#include <algorithm>

PluginTestFixture::PluginTestFixture(const PluginTestSetup& setup)
    : simulator(setup.simulatorNumber), m_setup(setup)
{
}

QString PluginTestFixture::BinFolder()
{
    return QStringLiteral(MIRENTOL_BIN_DIR);
}

QString PluginTestFixture::ExtensionsFolder()
{
    return BinFolder() + QStringLiteral("/Extensions");
}

void PluginTestFixture::SetUp()
{
    QString error;
    ASSERT_EQ(
        programDb.GetDataSource()->OpenFromInitializationString(
            QStringLiteral("Provider=SQLite;Data Source=") + BinFolder() + QStringLiteral("/TQS32DB.mdb")),
        S_OK);
    ASSERT_EQ(programDb.GetSession()->Open(*programDb.GetDataSource()), S_OK);
    ASSERT_TRUE(substanceDb.Open(BinFolder() + QStringLiteral("/Messstoffdatenbank.mdb"), false, &error))
        << error.toStdString();

    ASSERT_NO_FATAL_FAILURE(PrepareDevice());
    port = SimulatedLink::Connect(simulator, BaseTable(), &error);
    ASSERT_TRUE(port) << error.toStdString();

    host = std::make_unique<CExtensionTestHost>();
    host->resize(m_setup.pageSize);
    host->m_programDb = &programDb;
    host->m_substanceDb = &substanceDb;
    host->m_language = m_setup.language;
    host->m_data.m_UserName = QStringLiteral("tester");
    ASSERT_TRUE(
        host->Load(ExtensionsFolder() + QLatin1Char('/') + m_setup.plugin + QStringLiteral(".so"), &error))
        << error.toStdString();
    extension = host->FindHartExtension(m_setup.moduleName.isEmpty() ? m_setup.plugin : m_setup.moduleName);
    ASSERT_NE(extension, nullptr);
}

void PluginTestFixture::TearDown()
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

void PluginTestFixture::CreateModule(int userLevel, bool initHart)
{
    DestroyModule();
    host->m_data.m_UserName = QStringLiteral("tester");
    host->m_data.m_AccessLevel = userLevel;
    module = extension->CreateModule(0);
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->CreatePages(host.get(), QRect(QPoint(0, 0), m_setup.pageSize)));
    ModuleCreated();
    if (initHart)
    {
        ASSERT_TRUE(module->InitHart(port.get()));
    }
    LinkStarted();
}

void PluginTestFixture::DestroyModule()
{
    if (!module)
        return;
    module->SetProtectionLevel();
    module->DestroyPages();
    extension->DestroyModule(module);
    module = nullptr;
}

void PluginTestFixture::ShowPage(CDialogPage* page)
{
    ASSERT_NE(page, nullptr);
    host->show();
    page->setGeometry(QRect(QPoint(0, 0), m_setup.pageSize));
    page->show();
    QApplication::processEvents();
    if (page->layout())
        page->layout()->activate();
    QApplication::processEvents();
}

std::vector<int> PluginTestFixture::TakeRequests()
{
    const std::vector<int> all = simulator.ReceivedCommands();
    std::vector<int> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_seen, all.size())),
                           all.end());
    m_seen = all.size();
    return fresh;
}

void PluginTestFixture::ExpectIdentity(const QString& type, const QString& editionType,
                                       const std::vector<BYTE>& deviceTypes)
{
    const struct
    {
        int flag;
        const QString& type;
    } editions[] = {{0, type}, {1, editionType}, {0, type}};
    for (const auto& e : editions)
    {
        extension->SetEditionFlag(e.flag);
        EXPECT_EQ(extension->GetDeviceType(0), e.type) << e.flag;
    }
    EXPECT_EQ(extension->GetInterfaceVersion(0), QStringLiteral("0.1.0.0"));
    EXPECT_EQ(extension->GetVersion(0), QStringLiteral("0.1.0.0"));
    CreateModule(1, false);
    const BYTE* types = nullptr;
    int count = 0;
    ASSERT_TRUE(module->GetSupportedDeviceTypes(&types, &count));
    EXPECT_EQ(std::vector<BYTE>(types, types + count), deviceTypes);
}

QStringList PluginTestFixture::EveryPageAfterARead(int userLevel, const QString& shotPrefix)
{
    QStringList problems;
    CreateModule(userLevel);
    if (!module || !module->ReadAll(module->GetPage(0)))
        return {QStringLiteral("the read failed")};
    const QSize grown = m_setup.pageSize + QSize(160, 80);
    host->resize(grown);
    host->show();
    for (int i = 0; i < module->GetPageCount(); ++i)
        module->GetPage(i)->setGeometry(QRect(QPoint(0, 0), grown));
    QApplication::processEvents();
    for (int i = 0; i < module->GetPageCount(); ++i)
    {
        // As the host's transmitter page switches to it: entered, then shown.
        CDialogPage* page = module->GetPage(i);
        page->OnEnterDialog(0, 0);
        page->show();
        QApplication::processEvents();
        const QString name = page->GetPageName(m_setup.language);
        for (const QString& problem : HartPageCheck::BoundControlProblems(page))
            problems << name + QStringLiteral(": ") + problem;
        TestSupport::SaveScreenshot(page, shotPrefix + QStringLiteral("%1_%2").arg(userLevel).arg(i));
        page->OnLeaveDialog(0, 0);
        page->hide();
    }
    return problems;
}

void PluginTestFixture::UseLanguage(const QString& language)
{
    m_setup.language = language;
    host->m_language = language;
    extension->SetLanguage(language);
}

TestSupport::LanguageTexts PluginTestFixture::PluginTexts(const QString& language) const
{
    return TestSupport::LanguageTexts::OfPlugin(
        language, QStringLiteral(MIRENTOL_SOURCE_DIR "/Transmitter/") + m_setup.plugin + QStringLiteral("/resources"));
}

QStringList PluginTestFixture::PageLanguageProblems(const TestSupport::LanguageTexts& texts)
{
    QStringList problems;
    if (!module)
        return {QStringLiteral("no module")};
    for (int i = 0; CDialogPage* page = module->GetPage(i); ++i)
    {
        ShowPage(page);
        const QString name = QStringLiteral("%1_%2_%3").arg(m_setup.plugin).arg(page->GetDialogId()).arg(texts.Language());
        const QString title = page->GetPageName(texts.Language());
        if (const QString problem = texts.Problem(title); !problem.isEmpty() || title.isEmpty())
            problems << QStringLiteral("%1: title '%2' %3").arg(name, title, title.isEmpty() ? QStringLiteral("is empty") : problem);
        problems << TestSupport::LanguageProblems(page, texts, name);
        // The host's button for the page shows the page's icon.
        if (page->GetPageInfo().hIcon.isNull())
            problems << QStringLiteral("%1: no icon for its button").arg(name);
        page->hide();
    }
    return problems;
}

QStringList PluginTestFixture::ModuleLanguageProblems(const QString& language)
{
    const TestSupport::LanguageTexts texts = PluginTexts(language);
    UseLanguage(language);
    Platform::CDefaultButtonAnswerer answerer;
    QStringList problems;
    {
        Platform::CPromptAnswererScope answering(&answerer);
        CreateModule(3);
        if (!module)
            return {QStringLiteral("no module")};
        problems = PageLanguageProblems(texts);
    }
    problems << texts.ForeignPrompts(answerer.asked, m_setup.plugin);
    return problems;
}
