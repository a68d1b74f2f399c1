/*
 * Sets up the simulated TavorD transmitter for the tests and gives them short ways to reach pages,
 * controls and stored values. A global environment redirects the program path before the first
 * test runs. The lookups build on each other, so a missing module or page comes out as a null
 * control.
 */
#include "TavorDFixture.h"

#include "DialogLayoutCheck.h"
#include "ControlId.h"
#include "ProgramInfo.h"
#include "SimulatedLink.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QLineEdit>

namespace TavorDTest
{
namespace
{
class TavorDEnvironment : public ::testing::Environment
{
public:
    // "Hart.log" and the program folder of the tests: the process's temporary folder.
    void SetUp() override { Platform::OverrideExecutablePath(TestSupport::ProcessTempRoot() + QStringLiteral("/Mirentol")); }
};

// Registered during static initialisation, ahead of the test run; googletest takes ownership and
// deletes it.
[[maybe_unused]] auto* const g_tavorDEnvironment = ::testing::AddGlobalTestEnvironment(new TavorDEnvironment);
} // namespace

CTavorDXSimulatorProfile::Model TavorDModel()
{
    return CTavorDXSimulatorProfile::TavorDModel(QStringLiteral(MIRENTOL_HART_TABLES));
}

TavorDFixture::TavorDFixture()
    : PluginTestFixture({.simulatorNumber = 7, .plugin = QStringLiteral("TavorD"), .language = QStringLiteral("en")})
{
}

void TavorDFixture::PrepareDevice()
{
    QString error;
    // The tests index codes by protection class minus one: class 2 is codes[1].
    ASSERT_TRUE(SimulatedLink::ApplyShippedCodes(profile, ExtensionsFolder(), codes, &error)) << error.toStdString();
}

QByteArray TavorDFixture::BaseTable() const { return TavorDModel().baseTable; }

void TavorDFixture::ModuleCreated()
{
    // Tests compare exact frame lists, such as the three events of a link start, so leftovers
    // would break them.
    TakeRequests();
    profile.ClearEvents();
}

void TavorDFixture::LinkStarted() { host->m_received.clear(); }

CDialogPage* TavorDFixture::Page(int index) const { return module ? module->GetPage(index) : nullptr; }

QWidget* TavorDFixture::Control(int page, int id) const
{
    QWidget* widget = Page(page);
    return widget ? Platform::FindControl(widget, id) : nullptr;
}

// Null also when the control exists but is of another class.
QLineEdit* TavorDFixture::Edit(int page, int id) const { return qobject_cast<QLineEdit*>(Control(page, id)); }

QComboBox* TavorDFixture::Combo(int page, int id) const { return qobject_cast<QComboBox*>(Control(page, id)); }

void TavorDFixture::ShowPage(int index) { PluginTestFixture::ShowPage(Page(index)); }

QString TavorDFixture::Stored(const QString& key) const
{
    const CTqsData& data = host->m_data;
    // Checked first, since the index below must be valid.
    if (data.m_CurrentDevice < 0 || data.m_CurrentDevice >= data.m_Devices.size())
        return QStringLiteral("<none>");
    TransmitterVariable value;
    return data.m_Devices[data.m_CurrentDevice].Transmitter.Find(key, value) ? value.value : QStringLiteral("<none>");
}
} // namespace TavorDTest
