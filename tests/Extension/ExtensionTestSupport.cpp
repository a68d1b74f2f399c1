/*
 * Puts a full plug-in module, its pages and its link on top of a simulated transmitter, so that
 * tests can run them together. A global test environment redirects the executable path and then
 * builds the one application object that everything else reaches through App().
 * ModuleFixture::SetUp starts simulator and port, and CreateModule afterwards builds the module
 * from NinePageProfile, whose factories turn TestField lists into CTestHartPage objects. In such a
 * page m_fields and m_controls run in parallel: one index finds a field's description and the
 * controls of all its occurrences.
 */
#include "ExtensionTestSupport.h"

#include "DialogLayoutCheck.h"

#include "HartCheckButton.h"
#include "HartComboBox.h"
#include "HartDataTable.h"
#include "HartDriver.h"
#include "HartEdit.h"
#include "HartProtectionCodes.h"
#include "PageLog.h"
#include "SimulatedLink.h"
#include "ProgramInfo.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

namespace ExtensionTest
{
namespace
{
class ExtensionEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // "Hart.log" and the program folder of the tests: the process's temporary folder.
        Platform::OverrideExecutablePath(TestSupport::ProcessTempRoot() + QStringLiteral("/Mirentol"));
        // The first call constructs and initialises the application, so it has to follow the
        // override for InitInstance to run with the redirected path.
        App();
    }
};

// Registration happens during static initialisation, before main runs the tests. GoogleTest takes
// ownership of the environment, so nothing here may delete it.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ExtensionEnvironment);
} // namespace

CTransmitterApp& App()
{
    static CTransmitterApp application(QStringLiteral("ExtensionTests"), 1544);
    // A second static makes the set-up run exactly once, after the constructor. InitInstance and
    // SetLanguage must not call App() themselves, because that would re-enter this initialisation.
    static const bool initialised = [] {
        application.InitInstance();
        application.SetLanguage(QStringLiteral("en"));
        return true;
    }();
    (void)initialised;
    return application;
}

QString ResourceFolder() { return QStringLiteral(MIRENTOL_TAVORDX_RESOURCES); }

// m_locale is default-constructed, which copies the default QLocale in force at that moment; both
// old values are therefore held before the body changes anything.
GermanNumbersScope::GermanNumbersScope() : m_language(App().GetLanguage())
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    App().SetLanguage(QStringLiteral("de"));
}

GermanNumbersScope::~GermanNumbersScope()
{
    App().SetLanguage(m_language);
    QLocale::setDefault(m_locale);
}

// The parameter is moved from in the initialiser list, so the body reads only m_fields.
CTestHartPage::CTestHartPage(CHartDeviceModule* module, QWidget* parent, int dialogId, int titleId,
                             std::vector<TestField> fields)
    : CHartPage(dialogId, module, parent), m_fields(std::move(fields))
{
    SetTitleId(titleId);
    auto* layout = new QFormLayout(this);
    // Control ids run on across all fields and occurrences, so id - 1100 is also the number of
    // controls made so far.
    int id = 1100;
    for (const TestField& field : m_fields)
    {
        std::vector<CHartControl*> controls;
        for (int k = 0; k < field.occurrences; ++k)
        {
            QWidget* widget = nullptr;
            CHartControl* control = nullptr;
            switch (field.kind)
            {
            case TestField::Edit:
            {
                auto* edit = new CHartEdit(this);
                widget = edit;
                control = edit;
                break;
            }
            case TestField::Combo:
            {
                auto* combo = new CHartComboBox(this);
                widget = combo;
                control = combo;
                break;
            }
            case TestField::Check:
            {
                auto* check = new CHartCheckButton(field.field, this);
                widget = check;
                control = check;
                break;
            }
            }
            Platform::SetControlId(widget, id++);
            layout->addRow(new QLabel(field.occurrences > 1 ? QStringLiteral("%1 %2").arg(field.field).arg(k + 1) : field.field,
                                      this),
                           widget);
            controls.push_back(control);
        }
        // One entry per field, even with a single occurrence, keeps m_controls aligned with
        // m_fields.
        m_controls.push_back(controls);
        // Each occurrence gets its own entry of the command. "Switch Function" with two
        // occurrences adds 184 twice for reading and 181 twice for writing, with flag 0; a single
        // field such as "Tag" adds 13 and 18 once, with flag 1. Command number 0 counts as a
        // command, only negative numbers mean none.
        for (int k = 0; k < field.occurrences; ++k)
        {
            const int flag = field.occurrences > 1 ? 0 : 1;
            if (field.read >= 0)
                AddReadEntry(field.read, flag);
            if (field.write >= 0)
                AddWriteEntry(field.write, flag);
        }
    }
    // Leaves 30 pixels per control row plus 40: two controls give a height of 100.
    resize(360, 40 + 30 * (id - 1100));
}

CHartControl* CTestHartPage::Control(int field, int occurrence) const
{
    // An index out of range, negative ones included, throws std::out_of_range.
    return m_controls.at(static_cast<size_t>(field)).at(static_cast<size_t>(occurrence));
}

void CTestHartPage::FillComboBoxes()
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].kind == TestField::Combo && m_fields[i].table)
        {
            // The table is loaded once per field, in the language current at this call, and fills
            // each occurrence's combo box.
            CHartDataTable table;
            table.LoadFromResource(App().GetResources(), m_fields[i].table, App().GetLanguage(), FALSE);
            for (CHartControl* control : m_controls[i])
                table.FillComboBox(dynamic_cast<CHartComboBox*>(control));
        }
}

void CTestHartPage::BindDataControls()
{
    // All occurrences of a field share its one document key.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (!m_fields[i].dataKey.isEmpty())
            for (CHartControl* control : m_controls[i])
                AddDataBoundControl(control, m_fields[i].dataKey);
}

// Works on one copy of a command at a time. For write command 181 and occurrence 1 it binds the
// index field "Limit Switch" for the second switch, then the field's second control.
void CTestHartPage::BindCommandFields(CHartCommand& command, HartBindingList& bindings, bool readList, int occurrence)
{
    for (size_t i = 0; i < m_fields.size(); ++i)
    {
        const TestField& field = m_fields[i];
        // The loop goes on after a match because several fields can share a command, as "Tag" and
        // "Date" share 13 and 18.
        if (command.number != (readList ? field.read : field.write) || occurrence >= field.occurrences)
            continue;
        if (!field.indexField.isEmpty())
            BindRequestIndex(command, bindings, readList, occurrence, field.indexField);
        Bind(bindings, m_controls[i][static_cast<size_t>(occurrence)], field.field);
    }
}

HartModuleProfile NinePageProfile()
{
    // Every page polls command 3 while it is shown, as most of the plug-in's pages do.
    auto page = [](int dialogId, int titleId, std::vector<TestField> fields) {
        // Captures by value, since the factory runs in CreatePages, long after the arguments of
        // this call are gone.
        return [=](CHartDeviceModule* module, QWidget* parent) -> CHartPage* {
            auto* made = new CTestHartPage(module, parent, dialogId, titleId, fields);
            made->SetTimerCommands(3);
            return made;
        };
    };
    using F = TestField;
    HartModuleProfile profile;
    profile.loggerName = "CTestModule";
    profile.baseTableId = 1545;
    profile.deviceTableId = 1546;
    profile.deviceTypes = {0xBE, 0x00};
    profile.logUpdateMessage = QStringLiteral("TAVORDX_LOG_UPDATE");
    profile.linearizationStartedId = 1375;
    // Each row holds role, access level and page factory.
    profile.pages = {
        {HartPageRole::Device, 0,
         page(2000, 1017,
              {{149, 150, QStringLiteral("Production Order"), F::Edit, 0, QStringLiteral("TavorDX.Device.ProductionOrder")},
               {172, 173, QStringLiteral("Serial Number"), F::Edit, 0, QStringLiteral("TavorDX.Device.SerialNo")}})},
        {HartPageRole::ProcessConditions, 0,
         page(2006, 1049, {{156, 157, QStringLiteral("Operating Fluid"), F::Edit, 0, QStringLiteral("TavorDX.PocessConditions.Fluid")}})},
        {HartPageRole::OutputValues, 0,
         page(2005, 1048, {{183, 182, QStringLiteral("View Direction"), F::Combo, 1561, QStringLiteral("TavorDX.OutputValues.View")}})},
        {HartPageRole::OutputLimits, 0,
         page(2004, 1047,
              {{184, 181, QStringLiteral("Switch Function"), F::Combo, 1557, QString(), 2, QStringLiteral("Limit Switch")}})},
        {HartPageRole::Test, 0, page(2007, 1050, {{48, -1, QStringLiteral("StatusByte 0"), F::Edit}})},
        {HartPageRole::Linearization, 0, page(2002, 1045, {{134, 135, QStringLiteral("LFC On Percent"), F::Edit}})},
        {HartPageRole::Factory, 3,
         page(2001, 1044,
              {{13, 18, QStringLiteral("Tag"), F::Edit}, {13, 18, QStringLiteral("Date"), F::Edit},
               {200, 201, QStringLiteral("Calibrator ID"), F::Edit}})},
        {HartPageRole::Log, 2,
         [](CHartDeviceModule* module, QWidget* parent) -> CHartPage* { return new CPageLog(module, parent); }},
        {HartPageRole::Debug, 3, page(2008, 1060, {{176, -1, QStringLiteral("Electronic Revision"), F::Edit}})},
    };
    return profile;
}

void ModuleFixture::SetUp()
{
    protectionFile = QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/TavorDX.Protection.xml");
    QString error;
    // A failed assertion here skips the test body, but TearDown still runs.
    ASSERT_TRUE(SimulatedLink::LoadProtectionCodes(protectionFile, codes, &error)) << error.toStdString();
    port = SimulatedLink::Start(simulator, profile, codes, CHartSimulator::TableDocument(1545), &error);
    ASSERT_TRUE(port) << error.toStdString();
    host = std::make_unique<CExtensionTestHost>();
    host->resize(640, 480);
}

void ModuleFixture::TearDown()
{
    // Module and port can be null after a failed SetUp or without CreateModule. The module goes
    // first because it holds pointers to the host's data and settings and to the port; the
    // simulator stops last, after the port is closed.
    if (module)
        module->SetProtectionLevel();
    module.reset();
    host.reset();
    if (port)
        port->CleanUpPort();
    port.reset();
    simulator.Stop();
}

void ModuleFixture::CreateModule(int userLevel, bool initHart)
{
    host->m_data.m_UserName = QStringLiteral("tester");
    host->m_data.m_AccessLevel = userLevel;
    module = std::make_unique<CHartDeviceModule>(&App(), NinePageProfile());
    module->SetHostData(&host->m_data);
    module->SetProgramSettings(&host->m_settings);
    module->SetProtectionFile(protectionFile);
    module->CreatePages(host.get(), QRect(0, 0, 600, 400));
    if (initHart)
    {
        // A failure leaves only this method; the calling test continues unless it checks for it.
        ASSERT_TRUE(module->InitHart(port.get()));
    }
    // Drops the requests of the start-up, so that a test's first call sees only what it caused
    // itself.
    TakeRequests();
}

CTestHartPage* ModuleFixture::Page(HartPageRole role) const
{
    // Needs CreateModule first. The result is null for the Log role, whose page is a CPageLog.
    return dynamic_cast<CTestHartPage*>(module->GetRolePage(role));
}

std::vector<int> ModuleFixture::TakeRequests()
{
    const std::vector<int> all = simulator.ReceivedCommands();
    // With 5 seen and 8 received this returns the last 3. Should the simulator's list have become
    // shorter than m_seen, the minimum yields an empty result and counting restarts from the new
    // size.
    std::vector<int> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(m_seen, all.size())), all.end());
    m_seen = all.size();
    return fresh;
}

void OnNextModal(std::function<void(QDialog*)> action)
{
    TestSupport::OnceModalShown([action](QDialog* dialog) {
        action(dialog);
        // An action that closed the dialog keeps its own result code. It must not delete the
        // dialog, which is still used here.
        if (dialog->isVisible())
            dialog->done(QDialog::Accepted);
    });
}

bool SaveScreenshot(QWidget* widget, const QString& name)
{
    return TestSupport::SaveScreenshot(widget, name);
}
} // namespace ExtensionTest
