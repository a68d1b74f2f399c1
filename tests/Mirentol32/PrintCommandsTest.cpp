// The print commands into PDF files, read back with pdftotext: the report of the document, one
// protocol per chosen device, and the series of stored records.
#include "DocCommandsFixture.h"

#include "Mirentol32App.h"
#include "PdfTools.h"
#include "ProcessObjects.h"
#include "SelectDbRecordsDlg.h"
#include "SelectDevicesDlg.h"

#include "TqsData.h"

#include "DataLink.h"
#include "DialogTemplate.h"
#include "StoppableServer.h"
#include "PrinterSettings.h"
#include "ProgramSettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The three report definitions, each naming itself and the record and device it prints.
QByteArray PrintFixtureDefinition(const char* title)
{
    // The title is put into the XML as it stands, so it must not hold characters such as & or <.
    // The $ names stay in the definition and are filled in at printing. The three texts stand at y
    // 200, 400 and 600, which makes the device line the last one when the page is read back.
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report>\n"
                      "  <page width=\"2100\" height=\"2970\" orientation=\"PORTRAIT\">\n"
                      "    <text x=\"200\" y=\"200\" width=\"1600\" height=\"100\" fontname=\"Normal\">") +
           title +
           "</text>\n"
           "    <text x=\"200\" y=\"400\" width=\"1600\" height=\"100\" fontname=\"Normal\">Auftrag $PA_NO $VK_NO $POS_NO</text>\n"
           "    <text x=\"200\" y=\"600\" width=\"1600\" height=\"100\" fontname=\"Normal\">Gerät $DEVICE_SERIAL</text>\n"
           "  </page>\n  <font fontname=\"Normal\" typeface=\"Arial\" fontsize=\"12pt\"/>\n</report>\n";
}

// Joins the words of all pages with single spaces, so line and page breaks leave no trace and a
// test can compare a whole document with one string. A PDF without words gives an empty string.
QString PdfText(const QString& pdf)
{
    QStringList words;
    for (const QList<PdfTools::Word>& page : PdfTools::Words(pdf))
        for (const PdfTools::Word& word : page)
            words << word.text;
    return words.join(QLatin1Char(' '));
}
} // namespace

class PrintCommands : public DocCommandsFixture
{
protected:
    void SetUp() override
    {
        DocCommandsFixture::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here; otherwise the lines below would work on a program that was not set
        // up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The titles differ so that the text read back shows which definition was printed.
        ProgramFolder().Write(QStringLiteral("Reports/MIRENTOL_Report.xml"), PrintFixtureDefinition("Bericht"));
        ProgramFolder().Write(QStringLiteral("Reports/TQS_Calibration_Report.xml"), PrintFixtureDefinition("Kalibrierprotokoll"));
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        // Only the path is set here. The folder "out" does not exist yet; each test that prints
        // makes it first.
        printer->setOutputFileName(Pdf(QStringLiteral("Druck.pdf")));
        // Ownership passes to the printer settings, so the local pointer is empty from here on and
        // the printer is reached through CPrinterSettings::GetDefault().
        CPrinterSettings::SetDefault(std::move(printer));
        g_data->m_Commission.PaNo = QStringLiteral("123450");
        g_data->m_Commission.VkNo = QStringLiteral("300400");
        g_data->m_Commission.PositionNo = 10;
        // An id other than 0 stands for a chosen device; the checks below set it to 0 to get the
        // warning.
        g_data->m_DeviceData.DeviceDataId = 7;
    }
    void TearDown() override
    {
        // The default printer belongs to the whole process. Without this it would outlive the test
        // and go on pointing at a file in this test's folder.
        CPrinterSettings::SetDefault(nullptr);
        DocCommandsFixture::TearDown();
    }
    QString Pdf(const QString& name) { return ProgramFolder().File(QStringLiteral("out/") + name); }
    // Bare file names, which QDir sorts by name unless told otherwise, so the tests can compare
    // the list in a fixed order. A folder that does not exist gives an empty list.
    QStringList PdfFiles() { return QDir(ProgramFolder().File(QStringLiteral("out"))).entryList({QStringLiteral("*.pdf")}); }
};

TEST_P(PrintCommands, ReportAndItsChecks)
{
    // Without the PDF tools the printed text could not be read back, so the test ends before it
    // prints.
    if (!PdfTools::Available())
        return;
    QDir().mkpath(ProgramFolder().File(QStringLiteral("out")));
    App().OnFilePrint();
    EXPECT_TRUE(TakeAsked().isEmpty()) << "the tool bar's print asks nothing";
    // The whole text is compared, so an extra or missing word fails too. Position 10 is printed
    // with four digits as 0010, and the device serial is the PA number with the device's
    // three-digit number, 123450.001.
    EXPECT_EQ(PdfText(Pdf(QStringLiteral("Druck.pdf"))), QStringLiteral("Bericht Auftrag 123450 300400 0010 Gerät 123450.001"));

    // No device chosen: warned, nothing printed. A stale calculation: warned, nothing printed.
    QFile::remove(Pdf(QStringLiteral("Druck.pdf")));
    // Each of the two runs breaks one condition and puts it back, so each warning has a single
    // cause and the later run with the missing definition gets past both checks.
    g_data->m_DeviceData.DeviceDataId = 0;
    App().OnFilePrint();
    g_data->m_DeviceData.DeviceDataId = 7;
    g_data->m_Calculations[0].NeedsRecalculation = 1;
    App().OnFilePrint();
    g_data->m_Calculations[0].NeedsRecalculation = 0;
    // Takes the messages of both runs at once, in the order they came. Taking them also clears
    // them, which the comparison with a single message further down relies on.
    const QStringList asked = TakeAsked();
    // Fatal on purpose: the next two checks index the list and would read past its end if a
    // message were missing.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Es ist noch kein Gerät ausgewählt worden."))) << qPrintable(asked[0]);
    EXPECT_TRUE(asked[1].startsWith(QStringLiteral("Folgende Umrechnungen enthalten veränderte Daten"))) << qPrintable(asked[1]);
    // The PDF of the first run was removed above, so a file found here could only come from one of
    // the two refused runs.
    EXPECT_TRUE(PdfFiles().isEmpty());

    // A definition that is missing names itself.
    ProgramFolder().Remove(QStringLiteral("Reports/MIRENTOL_Report.xml"));
    App().OnFilePrint();
    EXPECT_EQ(TakeAsked(), QStringList{QStringLiteral("Die Druckvorlage konnte nicht geöffnet werden.\nMIRENTOL_Report.xml")});
    EXPECT_TRUE(PdfFiles().isEmpty());
}

TEST_P(PrintCommands, OneProtocolPerChosenDevice)
{
    if (!PdfTools::Available())
        return;
    QDir().mkpath(ProgramFolder().File(QStringLiteral("out")));
    // Two devices join the one the document already has, which makes the three protocols expected
    // below.
    g_data->AddDevice(nullptr);
    g_data->AddDevice(nullptr);
    // Has to be registered before the command runs, because the dialog opens and closes inside
    // that call. The cast relies on the class name given here.
    WhenDialogShows("CSelectDevicesDlg", {[](QDialog* dialog) {
                        auto* select = static_cast<CSelectDevicesDlg*>(dialog);
                        // click() sends the clicked signal as an operator's click does;
                        // setChecked() would only change the state.
                        Controls::GetDlgItem<QCheckBox>(select, CSelectDevicesDlg::IDC_ALL)->click();
                        select->OnOK();
                    }});
    App().OnPrintCalibrationProtocol();
    EXPECT_TRUE(TakeAsked().isEmpty()) << "protocols go to the printer without the print dialog";
    // Each protocol gets its own file, its number put before the extension: Druck.pdf becomes
    // Druck_001.pdf and so on. No plain Druck.pdf may be left beside them.
    ASSERT_EQ(PdfFiles(), (QStringList{QStringLiteral("Druck_001.pdf"), QStringLiteral("Druck_002.pdf"),
                                       QStringLiteral("Druck_003.pdf")}));
    // arg(i, 3, 10, '0') pads to three digits, so for i = 2 the file Druck_002.pdf must end with
    // "Gerät 123450.002". Only the end is compared, since the device line is the last on the page.
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(PdfText(Pdf(QStringLiteral("Druck_%1.pdf").arg(i, 3, 10, QLatin1Char('0'))))
                        .endsWith(QStringLiteral("Gerät 123450.%1").arg(i, 3, 10, QLatin1Char('0'))));
    // The numbered names were set for the protocols only; if the last one stayed, the next print
    // would go to Druck_003.pdf.
    EXPECT_EQ(CPrinterSettings::GetDefault()->outputFileName(), Pdf(QStringLiteral("Druck.pdf")))
        << "the chosen file is the printer's again";
}

TEST_P(PrintCommands, SeriesSkipsAMissingRecordAndNamesIt)
{
    if (!PdfTools::Available())
        return;
    QDir().mkpath(ProgramFolder().File(QStringLiteral("out")));
    // The three PA numbers share the start 55500, so one search finds them all, and their VK and
    // position numbers differ so that each PDF can be matched to its record.
    const TqsOrderKey first{QStringLiteral("555001"), QStringLiteral("600001"), 1, 0};
    const TqsOrderKey middle{QStringLiteral("555002"), QStringLiteral("600002"), 2, 0};
    const TqsOrderKey last{QStringLiteral("555003"), QStringLiteral("600003"), 3, 0};
    for (const TqsOrderKey& key : {first, middle, last})
        ASSERT_TRUE(StoreOrder(key));
    g_settings->m_general.AutoCompleteDbLoading = true;
    WhenDialogShows("CSelectDbRecordsDlg", {[&](QDialog* dialog) {
                        auto* select = static_cast<CSelectDbRecordsDlg*>(dialog);
                        Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_PA_NUMBER, QStringLiteral("55500"));
                        select->Search();
                        // Works on the rows the search has just filled in, so it must come after
                        // Search().
                        for (int row = 0; row < 3; ++row)
                            select->AddRecord(row);
                        // The middle record goes while the operator chooses.
                        ASSERT_EQ(Db().DeleteOrder(middle), 1);
                        select->OnChoose();
                    }});
    const QString before = g_data->m_Commission.PaNo;
    App().OnSeriesPrint();
    // The operator hears which record was not printed, once the others are.
    EXPECT_EQ(TakeAsked(), QStringList{QStringLiteral("Diese Datensätze wurden nicht gedruckt:\n"
                                                      "PA 555002, VK 600002, Pos. 0002: nicht aus der Produktionsdatenbank geladen")});
    // Numbers are given to printed records only: the missing middle record uses none, so
    // Druck_002.pdf holds the third record, 555003.
    ASSERT_EQ(PdfFiles(), (QStringList{QStringLiteral("Druck_001.pdf"), QStringLiteral("Druck_002.pdf")}));
    EXPECT_TRUE(PdfText(Pdf(QStringLiteral("Druck_001.pdf"))).contains(QLatin1String("Auftrag 555001 600001 0001")));
    EXPECT_TRUE(PdfText(Pdf(QStringLiteral("Druck_002.pdf"))).contains(QLatin1String("Auftrag 555003 600003 0003")));
    // The log writes the position with three digits (002), while the operator's message and the
    // print use four (0002).
    EXPECT_EQ(LogLinesWith(QStringLiteral("could not load record 555002-600002-002")).size(), 1);
    EXPECT_EQ(g_data->m_Commission.PaNo, before) << "the open document is not touched";
}

// The server stops answering (a hung host) in the middle of a statement while a series print reads
// its records: the windows go on answering, a note says what the program does, and within the read
// time-out one box names the records not printed and the server; nothing half-read is printed and
// the open document stays as it was.
TEST_P(PrintCommands, AServerThatStopsAnsweringDuringASeriesHoldsNoWindow)
{
    if (GetEngine() != DbTest::Engine::MariaDB)
        GTEST_SKIP() << "only a server stops answering";
    QDir().mkpath(ProgramFolder().File(QStringLiteral("out")));
    const TqsOrderKey first{QStringLiteral("555001"), QStringLiteral("600001"), 1, 0};
    const TqsOrderKey second{QStringLiteral("555002"), QStringLiteral("600002"), 2, 0};
    // The server is handed the first record when it is made, so only the second has to be stored
    // over its link.
    StoppableServer server(ProgramFolder().Path(), &first);
    if (server.Skipped())
        MIRENTOL_REQUIRE_SERVER();
    ASSERT_EQ(server.Problem(), "");
    const QString link = server.Link();
    ASSERT_TRUE(StoreRecordAt(link, second));
    ASSERT_TRUE(AddSerialNumberTable(link));
    g_settings->m_general.AutoCompleteDbLoading = true;
    // Declared outside the dialog's handler because the table must stay held after the dialog has
    // closed, while the records are being read.
    std::unique_ptr<HeldTable> held;
    WhenDialogShows("CSelectDbRecordsDlg", {[&](QDialog* dialog) {
                        auto* select = static_cast<CSelectDbRecordsDlg*>(dialog);
                        Controls::SetDlgItemText(select, CSelectDbRecordsDlg::IDC_PA_NUMBER, QStringLiteral("55500"));
                        select->Search();
                        for (int row = 0; row < 2; ++row)
                            select->AddRecord(row);
                        // The records' loads will wait for this table.
                        held = std::make_unique<HeldTable>(link, QStringLiteral("seriennummern"));
                        select->OnChoose();
                    }});
    const QString before = g_data->m_Commission.PaNo;
    // The table is still empty at this point and is filled by the dialog's handler during the
    // print, so it is passed as the variable itself and the print as a function to be run.
    const StoppedRead read = RunWhileTheServerStops(server, held, [&] { App().OnSeriesPrint(); });
    EXPECT_TRUE(read.held) << "the table was held";
    EXPECT_EQ(read.noted, QStringLiteral("Die Datensätze werden aus der Datenbank geladen..."));
    EXPECT_LT(read.longestGap, 1000) << "the windows did not answer for " << read.longestGap << " ms";
    // A read waits for one answer, and for one attempt to open its connection anew.
    EXPECT_LT(read.took, (CMirentol32App::ReadTimeoutSeconds + Platform::DataLinkProperties().connectTimeout) * 1000)
        << "the print ended " << read.took << " ms after the server stopped";
    // Both records appear in one box, with the server as the reason in a paragraph of its own. The
    // series with a deleted record has no such paragraph, since its server did answer.
    EXPECT_EQ(TakeAsked(), QStringList{QStringLiteral("Diese Datensätze wurden nicht gedruckt:\n"
                                                      "PA 555001, VK 600001, Pos. 0001: nicht aus der Produktionsdatenbank geladen\n"
                                                      "PA 555002, VK 600002, Pos. 0002: nicht aus der Produktionsdatenbank geladen\n\n"
                                                      "Der Datenbankserver ist nicht erreichbar oder antwortet nicht.")});
    EXPECT_EQ(PdfFiles(), QStringList()) << "nothing half-read is printed";
    EXPECT_EQ(g_data->m_Commission.PaNo, before) << "the open document is not touched";
}

// A TEST_P test runs only for the values its suite is instantiated with, here the database
// engines.
MIRENTOL_DB_ENGINES(PrintCommands);
