// Every reader of a file that the calibration program takes from outside, each handed a pipe that
// nobody writes, a link to /dev/zero and (the XML readers) a text nested 100,000 deep in place of
// its file: each refuses it at once, without waiting, aborting or overflowing its stack. The SQL
// script is read by its command (SqlScriptTest), the trace log's configuration in the trace log's
// tests, the plug-ins' files in the extension tests and the selection program's in its own.
#include "ShellFixture.h"

#include "AutoUpdate.h"
#include "ExternalProgramList.h"
#include "GridCtrl.h"
#include "HartCommunication.h"
#include "OutsideFiles.h"
#include "PartnerEdition.h"
#include "ProgramSettings.h"
#include "ReportDocument.h"
#include "ReportPage.h"
#include "ReportPicture.h"
#include "Scale.h"
#include "ScaleSymbol.h"
#include "SkinManager.h"
#include "TqsData.h"
#include "TqsProductionDb.h"
#include "Translator.h"
#include "UserUnitList.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace ShellTest;

class OutsideFileReaders : public testing::Test
{
protected:
    void SetUp() override { CAutoUpdate::SetProgramFolder(m_folder.Path()); }
    void TearDown() override { CAutoUpdate::SetProgramFolder(QString()); }

    TestSupport::TempDir m_folder;
    // The document reader tells the operator of a file that is no XML.
    RecordingAnswerer m_answerer;
    Platform::CPromptAnswererScope m_scope{&m_answerer};
};

TEST_F(OutsideFileReaders, RefuseWhatIsNoRegularFileAtOnce)
{
    const QString folder = m_folder.Path() + QLatin1Char('/');
    struct Reader
    {
        const char* what;
        QString file; // in the program folder
        bool xml;
        // True when the reader refused the file.
        std::function<bool(const QString& path)> refuses;
    };
    const Reader readers[] = {
        {"settings", QStringLiteral("Mirentol32.cfg"), true,
         [](const QString& path) { return !CProgramSettings().Load(path); }},
        {"user units", QStringLiteral("UserUnits.xml"), true,
         [](const QString& path) { return !CUserUnitList().Load(path); }},
        {"external programs", QStringLiteral("ExternalPrograms.xml"), true,
         [](const QString& path) { return CExternalProgramList().Load(path) == 0; }},
        {"HART port settings", QStringLiteral("Hart.cfg"), true,
         [](const QString& path) { return !CHartCommunication().LoadSettings(path); }},
        {"calibration document and hand-over file", QStringLiteral("Dastrope_Transfer.xml"), true,
         [](const QString& path) { return CTqsData().ReadXml(path) == 0; }},
        {"scale file", QStringLiteral("Scales/scale.skl"), true,
         [](const QString& path) { return !CScale().Load(path, false, QStringLiteral("de")); }},
        {"symbol file", QStringLiteral("Scales/symbol.sym"), true,
         [folder](const QString&) {
             CScaleSymbol symbol(QStringLiteral("symbol.sym"), 0, 0, 0.0, 1.0);
             return !symbol.LoadSymbolFile(QStringLiteral("symbol.sym"), folder + QStringLiteral("Scales"), FALSE);
         }},
        {"report definition", QStringLiteral("Reports/protocol.xml"), true,
         [](const QString& path) { return !CReportDocument().LoadFromFile(path); }},
        {"report picture", QStringLiteral("Reports/logo.bmp"), false,
         [folder](const QString&) {
             QFile definition(folder + QStringLiteral("Reports/picture.xml"));
             if (!definition.open(QIODevice::WriteOnly))
                 return false;
             definition.write("<report><page><picture x='0' y='0' width='100' height='100' filename='logo.bmp'/>"
                              "</page></report>");
             definition.close();
             CReportDocument document;
             if (!document.LoadFromFile(definition.fileName()))
                 return false;
             const auto* picture = dynamic_cast<const CReportPicture*>(document.GetTemplate(0)->GetElements()[0].get());
             return picture && !picture->HasPicture();
         }},
        {"translation", QStringLiteral("translation.xml"), true,
         [](const QString& path) { return CTranslator().LoadFile(path, 0) == 0; }},
        {"production database schema", QStringLiteral("schema.xml"), true,
         [](const QString& path) { return !CTqsProductionDb().LoadSchemaFile(path); }},
        {"skin", QStringLiteral("skin.xml"), true,
         [](const QString& path) { return !CSkinManager::GetInstance()->LoadSkinFile(QStringLiteral("outside"), path); }},
        {"grid data", QStringLiteral("grid.csv"), false,
         [](const QString& path) {
             QStringList shown;
             CGridCtrl::SetMessageHandler([&](QWidget*, const QString& text) { shown << text; });
             const bool refused = !CGridCtrl().Load(path);
             CGridCtrl::SetMessageHandler(nullptr);
             // One message, naming the file that was not taken.
             return refused && shown.size() == 1 &&
                    shown.first().startsWith(QDir::toNativeSeparators(path) + QStringLiteral(" cannot be opened:"));
         }},
        {"update settings", QStringLiteral("AutoUpdate.xml"), true,
         [](const QString& path) {
             CAutoUpdate engine;
             return engine.LoadSettingsFromFile(path).protocol == AutoUpdateSettings().protocol;
         }},
        {"partner edition's package list", QStringLiteral("AutoUpdate.xml"), true,
         [folder](const QString&) { return !DetectPartnerEdition(folder); }},
        {"update list of a folder source", QStringLiteral("AutoUpdateList.1.0.0.0.xml"), true,
         [folder](const QString&) {
             AutoUpdateSettings settings;
             settings.protocol = AUTOUPDATE_PROTOCOL_FILE;
             settings.baseDir = folder;
             CAutoUpdate engine;
             return engine.Init(settings) && !engine.LoadUpdateList();
         }},
        {"locked update entries", QStringLiteral("SharedFiles.tmp"), false,
         [](const QString&) {
             CAutoUpdate engine;
             engine.LoadSharedFiles();
             return engine.GetLockedEntryIds().isEmpty();
         }},
        {"digest of an installed file", QStringLiteral("installed.dat"), false,
         [](const QString& path) { return CAutoUpdate::GetFileHash(path).isEmpty(); }},
    };
    for (const Reader& r : readers)
    {
        // The folder the file belongs in.
        m_folder.Write(r.file, QByteArray());
        TestSupport::ExpectEachRefused(r.what, m_folder.File(r.file), r.xml, r.refuses);
    }
}
