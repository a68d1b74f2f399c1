/*
 * Runs each test with a prompt answerer in place and a simulated device that holds the plug-in's
 * own protection codes, and lets tests reach pages by title and list entries by item data. Events
 * recorded during set-up and link start are dropped, so they don't count as a test's traffic.
 */
#include "TavorBFixture.h"

#include "HartProtectionCodes.h"

#include <QComboBox>

namespace TavorBTest
{
QString PluginPath() { return QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/TavorB.so"); }

TavorBPlugin::TavorBPlugin() : PluginTestFixture({.simulatorNumber = 7, .plugin = QStringLiteral("TavorB")}) {}

void TavorBPlugin::SetUp()
{
    // Comes before the base set-up so that a prompt raised there already meets this answerer.
    previousAnswerer = Platform::InstallPromptAnswerer(&answerer);
    ASSERT_NO_FATAL_FAILURE(PluginTestFixture::SetUp());
    profile.ClearEvents();
}

void TavorBPlugin::TearDown()
{
    PluginTestFixture::TearDown();
    // The answerer is a member of the fixture, so the installed pointer must be replaced before
    // the fixture is destroyed.
    Platform::InstallPromptAnswerer(previousAnswerer);
}

void TavorBPlugin::PrepareDevice()
{
    // The device accepts the codes the plug-in ships.
    CHartProtectionCodes shipped;
    QString error;
    ASSERT_TRUE(shipped.Load(ExtensionsFolder() + QStringLiteral("/TavorB.Protection.xml"), &error))
        << error.toStdString();
    CHartProtectionCodes::Passwords passwords;
    ASSERT_TRUE(shipped.GetPasswords(passwords));
    unlockCode = passwords.unlock;
    lockCode = passwords.lock;
    profile.SetPasswords(unlockCode, lockCode);
    ASSERT_TRUE(profile.Apply());
}

QByteArray TavorBPlugin::BaseTable() const { return CTavorBSimulatorProfile::BaseTable(); }

void TavorBPlugin::LinkStarted() { profile.ClearEvents(); }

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

void TavorBPlugin::Pick(CDialogPage* page, int id, int data)
{
    QComboBox* combo = Platform::FindControl<QComboBox>(page, id);
    ASSERT_NE(combo, nullptr) << id;
    const int index = combo->findData(data);
    // findData gives -1 for unknown data; a failed assertion leaves only this function, and the
    // caller runs on.
    ASSERT_GE(index, 0) << id << " " << data;
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice.
    emit combo->activated(index);
}

} // namespace TavorBTest
