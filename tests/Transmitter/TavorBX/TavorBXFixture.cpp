#include "TavorBXFixture.h"

#include "HartComboBox.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "HartProtectionCodes.h"
#include "SimulatedLink.h"
#include "TransmitterHartModule.h"

#include <QApplication>
#include <QLayout>
#include <QTest>

namespace TavorBXTest
{
QString PluginPath() { return QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/TavorBX.so"); }

void TavorBXPlugin::SetUp()
{
    previousAnswerer = Platform::InstallPromptAnswerer(&answerer);
    // The device accepts the codes the plug-in ships.
    CHartProtectionCodes shipped;
    QString error;
    ASSERT_TRUE(shipped.Load(QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/TavorBX.Protection.xml"), &error))
        << error.toStdString();
    for (int unlockClass = 0; unlockClass < 4; ++unlockClass)
    {
        CHartProtectionCodes::Code code;
        if (unlockClass == CTavorBXSimulatorProfile::LockClass)
            ASSERT_TRUE(shipped.GetLock(code));
        else
            ASSERT_TRUE(shipped.Get(unlockClass, code));
        codes[unlockClass] = {code.protectionLevel, code.password};
        profile.SetProtectionCode(unlockClass, codes[unlockClass]);
    }
    ASSERT_TRUE(profile.Apply());
    port = SimulatedLink::Connect(simulator, CTavorBXSimulatorProfile::BaseTable(), &error);
    ASSERT_TRUE(port) << error.toStdString();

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
    extension = host->FindHartExtension(QStringLiteral("TavorBX"));
    ASSERT_NE(extension, nullptr);
    profile.ClearEvents();
    TakeRequests();
}

void TavorBXPlugin::TearDown()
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

void TavorBXPlugin::CreateModule(int userLevel, bool initHart)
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
    TakeRequests();
    profile.ClearEvents();
}

CDialogPage* TavorBXPlugin::Page(int index) const
{
    static const char* const titles[] = {"Ger\u00E4t", "Prozessbedingungen", "Ausgangsgr\u00F6\u00DFen", "Ausgangsgrenzen",
                                         "Test",          "Linearisierung",     "Factory",                      "Log"};
    if (!module || index < 0 || index >= static_cast<int>(std::size(titles)))
        return nullptr;
    for (int i = 0; i < module->GetPageCount(); ++i)
        if (CDialogPage* page = module->GetPage(i); page && page->GetPageName(QStringLiteral("de")) == QString::fromUtf8(titles[index]))
            return page;
    return nullptr;
}

bool TavorBXPlugin::Shown(int pageIndex, int id) const
{
    QWidget* control = Page(pageIndex) ? Platform::FindControl(Page(pageIndex), id) : nullptr;
    if (!control)
        return false;
    if (control->isVisible())
        return true;
    // The plug-in's own combo box class, reached as the host reaches the plug-in's objects.
    auto* combo = qobject_cast<QComboBox*>(control);
    const QWidget* twin = combo ? static_cast<CHartComboBox*>(combo)->GetReadOnlyEdit() : nullptr;
    return twin && twin->isVisible();
}

QString TavorBXPlugin::Text(int pageIndex, int id) const
{
    auto* edit = Control<QLineEdit>(pageIndex, id);
    return edit ? edit->text() : QStringLiteral("<no edit %1>").arg(id);
}

int TavorBXPlugin::Selected(int pageIndex, int id) const
{
    auto* combo = Control<QComboBox>(pageIndex, id);
    if (!combo || combo->currentIndex() < 0)
        return -1;
    return combo->currentData().toInt();
}

void TavorBXPlugin::Type(int pageIndex, int id, const QString& text)
{
    auto* edit = Control<QLineEdit>(pageIndex, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void TavorBXPlugin::ShowPage(int index)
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

std::vector<int> TavorBXPlugin::TakeRequests()
{
    const std::vector<int> all = simulator.ReceivedCommands();
    std::vector<int> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_seen, all.size())), all.end());
    m_seen = all.size();
    return fresh;
}
} // namespace TavorBXTest
