/*
 * Sets up the module under test from a profile of three pages, two from the framework and one a
 * stub with three fields, and connects it to the simulated port. SetUp opens both databases;
 * CreatePagesModule then lends them to the module it builds and may be called again and again
 * within one test. The page accessors look a page up by its role in the current module, so they
 * need that call first. ShowPage comes into play where a test measures positions or takes a
 * screenshot.
 */
#include "TavorDXPagesFixture.h"

#include "HartComboBox.h"
#include "HartEdit.h"

#include <QApplication>
#include <QFormLayout>
#include <QLayout>

namespace ExtensionTest
{
CLinearizationStubPage::CLinearizationStubPage(CHartDeviceModule* module, QWidget* parent)
    : CHartPage(StandardDescriptor(HartPageRole::Linearization), module, parent)
{
    // The control IDs come from the two framework page classes, so the stub carries the numbers
    // those classes declare for the linearisation fields.
    m_endValue = NewEdit(CPageDevice::IDC_LINEARIZATION_END_VALUE);
    m_endUnit = NewCombo(CPageDevice::IDC_LINEARIZATION_END_UNIT);
    m_flowType = NewCombo(CPageProcessConditions::IDC_LINEARIZATION_FLOW_TYPE);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("End value"), m_endValue);
    layout->addRow(QStringLiteral("Unit"), m_endUnit);
    layout->addRow(QStringLiteral("Flow type"), m_flowType);
}

void CLinearizationStubPage::FillComboBoxes()
{
    FillFromUnitTable(m_endUnit, QStringLiteral("Key_MDB_Factor_UFlowRate"));
    // Same table as the process-conditions page class names, so a flow type set on the stub
    // belongs to that page's own list.
    FillFromResourceTable(m_flowType, CPageProcessConditions::TableFlowType);
}

void CLinearizationStubPage::SetEndValue(const QString& value) { m_endValue->SetGuiValue(value); }

HartModuleProfile TavorDXPagesProfile()
{
    HartModuleProfile profile = NinePageProfile();
    profile.loggerName = "CTavorDXModule";
    profile.modelName = QStringLiteral("TavorDX");
    // Assigning replaces the page list of the nine-page profile; the rest of that profile stays,
    // apart from the two names above.
    profile.pages = {
        {HartPageRole::Device, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageDevice(module, parent); }},
        {HartPageRole::ProcessConditions, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CPageProcessConditions(module, parent);
         }},
        {HartPageRole::Linearization, 0,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
             return new CLinearizationStubPage(module, parent);
         }},
    };
    return profile;
}

QString BinFolder() { return QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/.."); }

void TavorDXPagesFixture::SetUp()
{
    ModuleFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the databases would be opened on a half-built fixture.
    if (HasFatalFailure())
        return;
    const QString program = BinFolder() + QStringLiteral("/TQS32DB.mdb");
    // The file goes through the SQLite provider in spite of its .mdb ending.
    ASSERT_EQ(programDb.GetDataSource()->OpenFromInitializationString(QStringLiteral("Provider=SQLite;Data Source=") + program),
              S_OK);
    ASSERT_EQ(programDb.GetSession()->Open(*programDb.GetDataSource()), S_OK);
    QString error;
    ASSERT_TRUE(substanceDb.Open(BinFolder() + QStringLiteral("/Messstoffdatenbank.mdb"), false, &error))
        << error.toStdString();
}

void TavorDXPagesFixture::TearDown()
{
    ModuleFixture::TearDown();
    programDb.Close();
}

void TavorDXPagesFixture::CreatePagesModule(int userLevel, const HartModuleProfile* pagesProfile)
{
    // Destroys the previous module first; the assignment below alone would build the new one while
    // the old still existed.
    module.reset();
    host->m_data.m_UserName = QStringLiteral("tester");
    host->m_data.m_AccessLevel = userLevel;
    module = std::make_unique<CHartDeviceModule>(&App(), pagesProfile ? *pagesProfile : TavorDXPagesProfile());
    module->SetHostData(&host->m_data);
    module->SetProgramSettings(&host->m_settings);
    if (withCatalogue)
    {
        module->SetProgramDb(&programDb);
        module->SetSubstanceDb(&substanceDb);
    }
    module->SetProtectionFile(protectionFile);
    module->CreatePages(host.get(), QRect(0, 0, 760, 560));
    ASSERT_TRUE(module->InitHart(port.get()));
    TakeRequests();
}

CPageDevice* TavorDXPagesFixture::DevicePage() const
{
    // Null when the profile given puts another page class in this role.
    return dynamic_cast<CPageDevice*>(module->GetRolePage(HartPageRole::Device));
}

CPageProcessConditions* TavorDXPagesFixture::ProcessPage() const
{
    return dynamic_cast<CPageProcessConditions*>(module->GetRolePage(HartPageRole::ProcessConditions));
}

CLinearizationStubPage* TavorDXPagesFixture::LinearizationStub() const
{
    return dynamic_cast<CLinearizationStubPage*>(module->GetRolePage(HartPageRole::Linearization));
}
} // namespace ExtensionTest

namespace ExtensionTest
{
void TavorDXPagesFixture::ShowPage(QWidget* page)
{
    host->resize(760, 600);
    host->show();
    page->setGeometry(0, 0, 760, 600);
    page->show();
    // The first pass delivers the show and resize events, the second whatever the layout posts, so
    // positions read afterwards are settled.
    QApplication::processEvents();
    if (page->layout())
        page->layout()->activate();
    QApplication::processEvents();
}
} // namespace ExtensionTest
