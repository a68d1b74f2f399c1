// The TavorDX plug-in's production defaults with a production database on SQLite and MariaDB: the
// tag, PD tag and long tag of the order system's tables for the device of the order position.
#include "DbTestFixture.h"
#include "DialogPage.h"
#include "ExtensionTestHost.h"
#include "TqsProductionDb.h"
#include "TransmitterHartModule.h"

#include <algorithm>
#include <memory>

namespace
{
// The directory macro must expand to a string literal, since QStringLiteral joins it to its prefix
// at compile time.
const QString kProductionTagsPlugin = QStringLiteral(MIRENTOL_EXTENSIONS_DIR) + QStringLiteral("/TavorDX.so");
} // namespace

// Builds the order tables, a host and one loaded module for each test. The extension and module
// are plain pointers: the module has to go back to its extension while the host is still alive,
// which fixes the order in TearDown.
class TavorDXProductionTags : public DbTest::DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it is checked
        // again here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // All rows share the position B1, 1000, 1 and differ in NUMM. Device 2 has a row in
        // TagNummern only, so its PD tag and long tag find nothing.
        for (const char* sql :
             {"CREATE TABLE TagNummern (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, NUMM INT, TAGN VARCHAR(40))",
              "INSERT INTO TagNummern VALUES ('B1', '1000', 1, 1, 'FT-1234567'), ('B1', '1000', 1, 2, 'FT-2')",
              "CREATE TABLE pdtag (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, NUMM INT, PDTG VARCHAR(40))",
              "INSERT INTO pdtag VALUES ('B1', '1000', 1, 1, 'PD-1')",
              "CREATE TABLE longtag (BARC VARCHAR(9), KOMN VARCHAR(9), POSI INT, NUMM INT, LONGTAG VARCHAR(40))",
              "INSERT INTO longtag VALUES ('B1', '1000', 1, 1, 'Long tag of device 1')"})
            ASSERT_TRUE(Exec(QString::fromUtf8(sql)));
        m_production = std::make_unique<CTqsProductionDb>();
        ASSERT_TRUE(SUCCEEDED(m_production->Open(DataLinkFile()))) << qPrintable(m_production->GetErrorText());
        m_host = std::make_unique<CExtensionTestHost>();
        m_host->m_language = QStringLiteral("en");
        // These three values repeat BARC, KOMN and POSI of the inserted rows; a change on one side
        // alone leaves the lookups without a match.
        m_host->m_data.m_Commission.PaNo = QStringLiteral("B1");
        m_host->m_data.m_Commission.VkNo = QStringLiteral("1000");
        m_host->m_data.m_Commission.PositionNo = 1;
        m_host->m_data.m_AccessLevel = 3;
        // The test goes up to device index 1, so the list needs this further device.
        m_host->m_data.AddDevice(nullptr);
        ASSERT_TRUE(m_host->Load(kProductionTagsPlugin));
        m_extension = m_host->FindHartExtension(QStringLiteral("TavorDX HART 7"));
        ASSERT_NE(m_extension, nullptr);
        m_module = m_extension->CreateModule(0);
        ASSERT_NE(m_module, nullptr);
        ASSERT_TRUE(m_module->CreatePages(m_host.get(), QRect(0, 0, 760, 560)));
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a skipped or failed SetUp, when the module may still
        // be null.
        if (m_module)
        {
            m_module->DestroyPages();
            m_extension->DestroyModule(m_module);
        }
        m_host.reset();
        m_production.reset();
        DbTestFixture::TearDown();
    }
    // The last value the host received under the name; "<none>" when none came.
    QString Received(const char* name) const { return m_host->Received(QLatin1String(name)); }

    std::unique_ptr<CTqsProductionDb> m_production;
    std::unique_ptr<CExtensionTestHost> m_host;
    CTransmitterExtension* m_extension = nullptr;
    CTransmitterHartModule* m_module = nullptr;
};

TEST_P(TavorDXProductionTags, TagsOfTheOrderSystemForEachDevice)
{
    const struct
    {
        int device;
        const char* tag;
        const char* pdTag;
        const char* longTag;
    } cases[] = {
        {0, "FT-12345", "PD-1", "Long tag of device 1"}, // cut to 8; PD tag and long tag of the tables
        {1, "FT-2", "", "FT-2"},                         // no long tag: the tag's full text
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.device);
        // The host shows the pages of the device it switches to.
        m_host->m_data.m_CurrentDevice = c.device;
        for (int i = 0; i < m_module->GetPageCount(); ++i)
            m_module->GetPage(i)->setData();
        // Drops what setData or the previous device sent, so that Received answers from this load
        // alone.
        m_host->m_received.clear();
        QString error;
        ASSERT_TRUE(m_module->LoadProductionDefaults(0, error, m_production.get())) << error.toStdString();
        const CTqsTransmitterData& values = m_host->m_data.m_Devices[c.device].Transmitter;
        EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.PocessConditions.Tag")), QLatin1String(c.tag));
        EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.PocessConditions.PDTag")), QLatin1String(c.pdTag));
        EXPECT_EQ(values.GetText(QStringLiteral("TavorDX.PocessConditions.LongTag")), QLatin1String(c.longTag));
        // The device number counts from 1 and is padded to three digits: index 0 gives B1.001,
        // index 1 gives B1.002.
        EXPECT_EQ(Received("TavorDX.Device.ProductionOrder"),
                  QStringLiteral("B1.%1").arg(c.device + 1, 3, 10, QLatin1Char('0')));
    }
}

// A TEST_P body runs only once its suite is instantiated; this does it for the database engines.
MIRENTOL_DB_ENGINES(TavorDXProductionTags);
