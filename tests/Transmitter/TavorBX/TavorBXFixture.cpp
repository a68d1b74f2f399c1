/*
 * Runs each test's device, prompts and page access. SetUp puts the prompt answerer in place before
 * the base fixture starts, and PrepareDevice gives the simulator profile its protection codes. The
 * event and request records are emptied after set-up and after a link start, so a test counts only
 * what it caused itself. The control helpers all go through Page, which turns a PageIndex into the
 * module's page.
 */
#include "TavorBXFixture.h"

#include "HartComboBox.h"
#include "HartEdit.h"
#include "SimulatedLink.h"

#include <QTest>

namespace TavorBXTest
{
QString PluginPath() { return QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/TavorBX.so"); }

TavorBXPlugin::TavorBXPlugin() : PluginTestFixture({.simulatorNumber = 6, .plugin = QStringLiteral("TavorBX")}) {}

void TavorBXPlugin::SetUp()
{
    previousAnswerer = Platform::InstallPromptAnswerer(&answerer);
    // A fatal failure in the base only returns from the base; the macro ends this set-up too.
    ASSERT_NO_FATAL_FAILURE(PluginTestFixture::SetUp());
    profile.ClearEvents();
    TakeRequests();
}

void TavorBXPlugin::TearDown()
{
    // The answerer outlives the base's teardown, so a prompt raised while that runs still finds
    // it.
    PluginTestFixture::TearDown();
    Platform::InstallPromptAnswerer(previousAnswerer);
}

void TavorBXPlugin::PrepareDevice()
{
    // The device accepts the codes the plug-in ships.
    QString error;
    ASSERT_TRUE(SimulatedLink::LoadClassCodes(ExtensionsFolder() + QStringLiteral("/TavorBX.Protection.xml"), codes,
                                              codes[CTavorBXSimulatorProfile::LockClass], &error))
        << error.toStdString();
    // The bound is inclusive: the lock's code sits in the same array, at LockClass.
    for (int unlockClass = 0; unlockClass <= CTavorBXSimulatorProfile::LockClass; ++unlockClass)
        profile.SetProtectionCode(unlockClass, codes[unlockClass]);
    ASSERT_TRUE(profile.Apply());
}

QByteArray TavorBXPlugin::BaseTable() const { return CTavorBXSimulatorProfile::BaseTable(); }

void TavorBXPlugin::LinkStarted()
{
    TakeRequests();
    profile.ClearEvents();
}

CDialogPage* TavorBXPlugin::Page(int index) const
{
    // The order must match PageIndex, since the index picks the title.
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
    // Qt reports a control as visible only while its page is too, so ShowPage has to come first.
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
    // The marker makes a comparison fail with the id of the missing control.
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
    // A failure here leaves only Type; the calling test goes on.
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void TavorBXPlugin::ShowPage(int index) { PluginTestFixture::ShowPage(Page(index)); }
} // namespace TavorBXTest
