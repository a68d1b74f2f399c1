// The real TavorDX plug-in under the test host: its two exports, the binding order of the host, the
// device type with and without the partner edition, modules only with a document, a module that
// reads the simulated transmitter with the plug-in's own tables and protection codes, and every
// value of its pages in sight after a read.
#include "ExtensionTestSupport.h"
#include "PluginTestFixture.h"
#include "SimulatedLink.h"

#include "HartDeviceModule.h"
#include "HartDriver.h"
#include "PageLog.h"

#include <QProcess>

#include <dlfcn.h>

using namespace ExtensionTest;

namespace
{
const QString kPlugin = QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/TavorDX.so");

// An extension that records what the host had lent at each of its operations.
class CRecordingExtension final : public CTransmitterExtension
{
public:
    static std::vector<QString> calls;
    static QString deviceType;
    static int destroyed;

    QString Words() const
    {
        return QStringLiteral("%1%2%3%4%5")
            .arg(GetData() ? 1 : 0)
            .arg(GetProgramDb() ? 1 : 0)
            .arg(GetSubstanceDb() ? 1 : 0)
            .arg(GetTraceLog() ? 1 : 0)
            .arg(GetSettings() ? 1 : 0);
    }
    int SetLanguage(const QString& language) override
    {
        calls.push_back(QStringLiteral("language %1 ").arg(language) + Words());
        return 0;
    }
    void SetEditionFlag(int flag) override { calls.push_back(QStringLiteral("edition %1 ").arg(flag) + Words()); }
    QString GetInterfaceVersion(int) override { return QString(); }
    QString GetVersion(int) override { return QString(); }
    QString GetDeviceType(int) override
    {
        calls.push_back(QStringLiteral("type ") + Words());
        return deviceType;
    }
    CTransmitterHartModule* CreateModule(int) override { return nullptr; }
    void DestroyModule(CTransmitterHartModule*) override {}
};
std::vector<QString> CRecordingExtension::calls;
QString CRecordingExtension::deviceType;
int CRecordingExtension::destroyed = 0;

CTransmitterExtension* CreateRecording() { return new CRecordingExtension; }
void DestroyRecording(CTransmitterExtension* extension)
{
    ++CRecordingExtension::destroyed;
    delete static_cast<CRecordingExtension*>(extension);
}
} // namespace

TEST(Plugin, TheHostBindsInTheOrderThePluginsRelyOn)
{
    CExtensionTestHost host;
    host.m_programDb = reinterpret_cast<Tqs32Db*>(&host);
    host.m_substanceDb = reinterpret_cast<CSubstanceDb*>(&host);
    host.m_language = QStringLiteral("en");
    host.m_editionFlag = 1;
    CRecordingExtension::calls.clear();
    CRecordingExtension::deviceType = QStringLiteral("TRANSMITTER-HART-Test");
    ASSERT_TRUE(host.Bind(&CreateRecording, &DestroyRecording));
    // Words 1 to 4 before the language and the edition flag, word 5 before the device type.
    EXPECT_EQ(CRecordingExtension::calls,
              (std::vector<QString>{QStringLiteral("language en 11110"), QStringLiteral("edition 1 11110"),
                                    QStringLiteral("type 11111")}));
    EXPECT_EQ(host.FindHartExtension(QStringLiteral("Test")), host.Plugins().front().extension);
    // A device type with "DEBUG" is unloaded at once.
    CRecordingExtension::destroyed = 0;
    CRecordingExtension::deviceType = QStringLiteral("TRANSMITTER-HART-DEBUG");
    EXPECT_FALSE(host.Bind(&CreateRecording, &DestroyRecording));
    EXPECT_EQ(CRecordingExtension::destroyed, 1);
    EXPECT_EQ(host.Plugins().size(), 1u);
    host.UnloadAll();
    EXPECT_EQ(CRecordingExtension::destroyed, 2);
}

TEST(Plugin, ExportsExactlyTheTwoFunctions)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), kPlugin});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    QStringList names;
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n'))
    {
        const QList<QByteArray> parts = line.simplified().split(' ');
        // Functions and data the library defines (the linker's own absolute symbols aside).
        if (parts.size() == 3 && parts[1] != "A")
            names << QString::fromLatin1(parts[2]);
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("CreateExtension"), QStringLiteral("DestroyExtension")}));
}

TEST(Plugin, ReportsItsDeviceTypeAndMakesModulesOnlyWithADocument)
{
    void* library = ::dlopen(QFile::encodeName(kPlugin).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto create = reinterpret_cast<CreateExtensionFunction>(::dlsym(library, CreateExtensionName));
    auto destroy = reinterpret_cast<DestroyExtensionFunction>(::dlsym(library, DestroyExtensionName));
    ASSERT_TRUE(create && destroy);
    destroy(nullptr);
    CTransmitterExtension* extension = create();
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->GetInterfaceVersion(0), QStringLiteral("0.1.0.0"));
    EXPECT_EQ(extension->GetVersion(0), QStringLiteral("0.1.0.0"));
    const struct
    {
        int flag;
        const char* type;
    } editions[] = {{-1, "TRANSMITTER-HART-TavorDX HART 7"}, {1, "TRANSMITTER-HART-KelvoBX"}, {0, "TRANSMITTER-HART-TavorDX HART 7"}};
    for (const auto& e : editions)
    {
        if (e.flag >= 0)
            extension->SetEditionFlag(e.flag);
        EXPECT_EQ(extension->GetDeviceType(0), QString::fromLatin1(e.type)) << e.flag;
    }
    EXPECT_EQ(CTransmitterExtension::HartModuleName(extension->GetDeviceType(0)), QStringLiteral("TavorDX HART 7"));
    // No module before the host lends its document.
    EXPECT_EQ(extension->CreateModule(0), nullptr);
    extension->DestroyModule(nullptr);
    destroy(extension);
    ::dlclose(library);
}

TEST_F(ModuleFixture, ThePluginsModuleReadsTheTransmitterWithItsOwnTables)
{
    ASSERT_TRUE(host->Load(kPlugin));
    CTransmitterExtension* extension = host->FindHartExtension(QStringLiteral("TavorDX HART 7"));
    ASSERT_NE(extension, nullptr);
    host->m_data.m_AccessLevel = 2;
    simulator.SetValueText(144, QStringLiteral("Unit System"), QStringLiteral("3"));
    // Two modules in turn over the extension's life.
    for (int round = 0; round < 2; ++round)
    {
        CTransmitterHartModule* made = extension->CreateModule(0);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->m_hostData, &host->m_data);
        EXPECT_EQ(made->m_programSettings, &host->m_settings);
        EXPECT_TRUE(made->IsSupportedDeviceType(0xBE));
        EXPECT_TRUE(made->IsSupportedDeviceType(0x00));
        EXPECT_FALSE(made->IsSupportedDeviceType(0x07));
        ASSERT_TRUE(made->CreatePages(host.get(), QRect(0, 0, 500, 300)));
        // The device, process-conditions, output, test and linearisation pages, and the log page
        // for users of level 2 and above (factory and debug pages only at level 3).
        const QStringList titles = {QStringLiteral("Ger\u00E4t"), QStringLiteral("Prozessbedingungen"),
                                    QStringLiteral("Ausgangsgr\u00F6\u00DFen"), QStringLiteral("Ausgangsgrenzen"),
                                    QStringLiteral("Test"), QStringLiteral("Linearisierung"), QStringLiteral("Log")};
        ASSERT_EQ(made->GetPageCount(), titles.size());
        for (int i = 0; i < titles.size(); ++i)
            EXPECT_EQ(made->GetPage(i)->GetPageName(i % 2 ? QStringLiteral("en") : QStringLiteral("de")), titles[i]);
        profile.ClearEvents();
        ASSERT_TRUE(made->InitHart(port.get()));
        const auto events = profile.Events();
        // The device's facts, the table's state, then the unlock for the user's transmitter level
        // with the shipped codes.
        ASSERT_GE(events.size(), 4u);
        EXPECT_EQ(events[0].command, 144);
        EXPECT_EQ(events[1].command, 179);
        EXPECT_EQ(events[2].command, 142);
        EXPECT_EQ(events[3].command, 166);
        EXPECT_EQ(events[3].responseCode, 0);
        EXPECT_EQ(profile.UnlockedLevel(), 1);
        made->SetProtectionLevel();
        EXPECT_EQ(profile.UnlockedLevel(), 0);
        made->DestroyPages();
        extension->DestroyModule(made);
    }
}

// The plug-in with the embedded catalogues, as the calibration program lends them.
class TavorDXPluginPages : public PluginTestFixture
{
protected:
    TavorDXPluginPages()
        : PluginTestFixture({.simulatorNumber = 5, .plugin = QStringLiteral("TavorDX"),
                             .moduleName = QStringLiteral("TavorDX HART 7")})
    {
    }
    void PrepareDevice() override
    {
        QString error;
        CTavorDXSimulatorProfile::ProtectionCode codes[3];
        ASSERT_TRUE(SimulatedLink::ApplyShippedCodes(profile, ExtensionsFolder(), codes, &error))
            << error.toStdString();
    }
    QByteArray BaseTable() const override { return CHartSimulator::TableDocument(1545); }

    CTavorDXSimulatorProfile profile{simulator};
};

TEST_F(TavorDXPluginPages, EveryPageShowsEachOfItsValuesAtLevelsZeroAndThree)
{
    const std::map<int, QList<int>> tableCells = LinearizationTableCells();
    for (int level : {0, 3})
        EXPECT_EQ(EveryPageAfterARead(level, QStringLiteral("TavorDX_Level"), tableCells), QStringList()) << level;
}

TEST_F(TavorDXPluginPages, TheUniqueIdentifierIsWrittenOnlyOverTheDevicesOwnAnswer)
{
    // A loaded record's identity never reaches the device unless 190 answered since the load;
    // a value typed over the device's answer does, and one typed over the loaded record refuses
    // the write.
    EXPECT_EQ(IdentityWritesAroundALoad(QStringLiteral("TavorDX")), (std::vector<int>{0, 0, 0, 1, -1, -1}));
}

// A record saved after a read of another transmitter, beside this one: "Daten schreiben" would give
// this device the other's serial number (and damping). The write asks first, naming both numbers;
// "Nein" sends nothing and the device keeps its own; "Yes" gives it the record's, as a replacement
// transmitter of the same meter gets it. A record loaded before the device is read sends nothing.
TEST_F(TavorDXPluginPages, AnotherTransmittersRecordChangesTheSerialNumberOnlyAfterTheQuestion)
{
    EXPECT_EQ(SerialNumberWriteProblems({3, 172, QStringLiteral("Serial Number"), QStringLiteral("SN-B-20931"),
                                         QStringLiteral("SN-A-47110"), QStringLiteral("TavorDX.OutputValues.TimeConstant")}),
              QStringList());
}

TEST_F(TavorDXPluginPages, AFactoryValueTypedBeforeTheDeviceIsReadIsRefusedAndOneLeftAsReadGoesBackWhole)
{
    EXPECT_EQ(TypedFactoryValueProblems(QStringLiteral("TavorDX"), QStringLiteral("Temperature Compensation Coefficient Alpha")), QStringList());
}

// A record loaded with the transmitter's values and no read: a coefficient typed on "Factory" is
// refused by the factory page alone, the untouched linearisation table says nothing.
TEST_F(TavorDXPluginPages, ALoadedRecordsFactoryWriteIsRefusedByTheFactoryPage)
{
    EXPECT_EQ(LoadedRecordFactoryWriteProblems(QStringLiteral("TavorDX")), QStringList());
}

TEST_F(TavorDXPluginPages, TheTemperatureCoefficientIsShownAsItsTableGivesIt)
{
    // The TavorDX's table gives the coefficient no precision: 0.0021 as a float is 0.00209999992...,
    // shown to ten decimals. (Left as read, it goes back as the device's own bytes.)
    EXPECT_EQ(TemperatureCoefficientAfterARead(QStringLiteral("TavorDX")),
              std::make_pair(QStringLiteral("0.0020999999"), QStringLiteral("0.0020999999")));
}
