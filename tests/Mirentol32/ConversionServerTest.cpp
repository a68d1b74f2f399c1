// The conversion as the operator runs it: the menu command of the scale-and-transmitter wizard in
// the real main window, the core server activated as at start-up on the default catalogues, the
// TavorDX plug-in reading the simulated transmitter on a pseudo-terminal, a scale definition in
// the program's "Scales" folder, and every question answered through the prompt interface.
#include "CalculationFixture.h"
#include "ConversionDriver.h"
#include "MainWindowFixture.h"

#include "DlgSubstanceConversion.h"
#include "ExtensionManager.h"
#include "HartSimulator.h"
#include "Mirentol32App.h"
#include "NormValues.h"
#include "PageResults.h"
#include "PageTransmitter.h"
#include "PageTransmitterProtocol.h"
#include "ProcessObjects.h"
#include "ScaleTransmitterConversionWizard.h"
#include "SubstanceDb.h"
#include "TavorDXSimulatorProfile.h"
#include "Tqs32Db.h"
#include "TqsData.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

namespace
{
constexpr int kConversionServerPort = 7;

CScaleTransmitterConversionWizard* OpenTransmitterWizard()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* wizard = qobject_cast<CScaleTransmitterConversionWizard*>(widget); wizard && wizard->isVisible())
            return wizard;
    return nullptr;
}
} // namespace

class ConversionServer : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        QDir().mkpath(m_folder->ExtensionsFolder());
        for (const char* name : {"TavorDX.so", "TavorDX.Protection.xml"})
            ASSERT_TRUE(QFile::copy(ShellTest::BinFolder() + QStringLiteral("Extensions/") + QLatin1String(name),
                                    m_folder->ExtensionsFolder() + QLatin1String(name)))
                << name;
        ASSERT_EQ(g_extensionManager->Load(m_folder->ExtensionsFolder()), 1);
        ASSERT_TRUE(m_profile.Apply());
        ASSERT_TRUE(m_simulator.Start());
    }
    void TearDown() override
    {
        qApp->removeEventFilter(&m_driver);
        CThreadDialog::CloseAllThreadDialogs();
        if (m_objects)
            App().m_pMainDlg = nullptr;
        MainWindowFixture::TearDown();
        m_simulator.Stop();
    }

    CHartSimulator m_simulator{kConversionServerPort};
    CTavorDXSimulatorProfile m_profile{m_simulator};
    ConversionDialogDriver m_driver;
};

TEST_F(ConversionServer, ScaleAndTransmitterWizardConvertsThroughTheCoreServer)
{
    CreateWindow();
    ASSERT_NE(m_dlg->m_pCore, nullptr) << "the core server was not activated";
    App().m_pMainDlg = m_dlg.get();
    // The pages take their commands themselves here.
    for (QObject* page : m_dlg->findChildren<CDialogPage*>())
        page->removeEventFilter(&m_probe);
    ASSERT_EQ(g_tqsDb->Open(1), S_OK);
    g_data->m_AccessLevel = 2;
    // A liquid device of the catalogue, QR51-K64B-SL (up to 35 l/h of water), with its 1:10 run.
    auto waterOnTheCatalogueDevice = [] { CalculationTest::SetCatalogueWater(*g_data); };
    waterOnTheCatalogueDevice();
    CalculationData& base = g_data->m_Calculations[0];
    m_dlg->m_pageResults.SelectSeries(1);
    m_dlg->m_pageResults.m_nSelectedScaleType = 1;
    ASSERT_EQ(m_dlg->m_pageResults.RecalculateValues(), 1);
    ASSERT_EQ(base.Results.ResultData.size(), 10);
    m_folder->Write(QStringLiteral("Scales/Umrechnung.ska"), ConversionScaleDefinition(0.0, 100.0));
    g_data->m_Devices[0].Scale.ScaleDefinitionFile = QStringLiteral("Umrechnung");

    // The transmitter page loads the TavorDX module, starts the link and reads the device.
    CPageTransmitterProtocol& protocol = m_dlg->m_pageTransmitter.GetProtocolPage();
    protocol.m_hartComm.m_portNumber = kConversionServerPort;
    protocol.m_hartComm.m_rwTimeout = 250;
    protocol.m_hartComm.m_gapTime = 15;
    protocol.m_hartComm.m_rtsDelay = 5;
    protocol.m_settleMs = 0;
    m_dlg->ActivatePage(&m_dlg->m_pageTransmitter);
    auto* modules = Platform::FindControl<QComboBox>(&protocol, CPageTransmitterProtocol::IDC_MODULE);
    ASSERT_TRUE(modules);
    const int tavor = modules->findText(QStringLiteral("TavorDX HART 7"));
    ASSERT_GE(tavor, 0);
    modules->setCurrentIndex(tavor);
    emit modules->activated(tavor);
    QElapsedTimer clock;
    clock.start();
    while (!m_dlg->m_pageTransmitter.HasReadSinceLoad() && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(m_dlg->m_pageTransmitter.HasReadSinceLoad())
        << AskedTexts().join(QLatin1Char('|')).toStdString() << " module " << (protocol.GetModule() != nullptr)
        << " connected " << protocol.IsConnected() << " requests " << m_simulator.RequestCount();
    Settle();

    // The new substance: water at 60 C (983 kg/m3, 0.47 mPa.s); the proposed range and the ten-part
    // division taken.
    m_driver.steps[QStringLiteral("CDlgSubstanceConversion")] = [](QDialog* dialog) {
        auto* d = static_cast<CDlgSubstanceConversion*>(dialog);
        d->m_currentSubstance.Temperature.Value = 60.0;
        d->m_currentSubstance.Density.Value = 983.0;
        d->m_currentSubstance.Viscosity.Value = 0.47;
        UpdateSubstanceNormValues(&d->m_currentSubstance, &d->m_currentFlow, nullptr, nullptr);
        d->accept();
    };
    m_driver.steps[QStringLiteral("CDlgAdjustFlowRange")] = [](QDialog* dialog) { dialog->accept(); };
    m_driver.steps[QStringLiteral("CDlgScaleSelection")] = [](QDialog* dialog) {
        Platform::FindControl<QAbstractButton>(dialog, 301)->click();
        Platform::FindControl<QPushButton>(dialog, 1)->click();
    };
    qApp->installEventFilter(&m_driver);
    m_answerer.asked.clear();

    ASSERT_TRUE(App().OnCmdMsg(32790));
    int steps = 0;
    auto next = [&steps] {
        if (CScaleTransmitterConversionWizard* wizard = OpenTransmitterWizard())
        {
            ++steps;
            Platform::FindControl<QPushButton>(wizard, CConversionWizard::IDC_NEXT)->click();
        }
    };
    // Welcome; transmitter; its values taken over, which the operator checks and completes (the
    // simulated device names no substance of its own); the conversion (the converter's dialogs
    // answer themselves, its completion moves on to the scale editor); the transmitter pages
    // written; finished.
    // The operator puts back the catalogue device and its scale as chosen: the transmitter's own
    // selection (a VX70 it keeps, as the record chose none of its parts) is not the device
    // converted here.
    const DeviceData chosen = g_data->m_DeviceData;
    auto check = [&waterOnTheCatalogueDevice, &next, &chosen] {
        g_data->m_DeviceData = chosen;
        ScaleSettings& scale = g_data->m_Devices[0].Scale;
        scale.ScaleDefinitionFile = QStringLiteral("Umrechnung");
        scale.ScaleDefinitionId = -1;
        waterOnTheCatalogueDevice();
        next();
    };
    RunConversionSteps({next, next, check, next, next}, [] {}, [] { return CThreadDialog::ThreadDialogCount() == 0; });
    EXPECT_EQ(steps, 5) << AskedTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(CThreadDialog::ThreadDialogCount(), 0) << "the wizard ended and went";
    EXPECT_EQ(m_driver.shown, QStringList({QStringLiteral("CDlgSubstanceConversion"), QStringLiteral("CDlgAdjustFlowRange"),
                                           QStringLiteral("CDlgScaleSelection")}));

    ASSERT_EQ(g_data->m_Calculations.size(), 2);
    const CalculationData& made = g_data->m_Calculations[1];
    EXPECT_EQ(made.Type, 2);
    EXPECT_EQ(g_data->m_Calculations[0].Type, 1);
    EXPECT_EQ(made.Results.ScaleType, 1);
    ASSERT_EQ(made.Results.ResultData.size(), 10);
    EXPECT_GT(made.Results.ResultData[0].Delta, made.Results.ResultData[9].Delta);
    EXPECT_DOUBLE_EQ(made.Results.ResultData[0].OutputMa, 20.0);
    for (const DeviceEntry& entry : std::as_const(g_data->m_Devices))
    {
        EXPECT_EQ(entry.Scale.ScaleData[0].CalculationIdx, 1);
        ASSERT_EQ(entry.Scale.ScaleData[0].FlowValues.size(), 10);
        EXPECT_DOUBLE_EQ(entry.Scale.ScaleData[0].FlowValues[0], made.Results.ResultData[0].FlowSubstance);
    }
    // The device's linearisation values now carry the new flows.
    QString first;
    ASSERT_TRUE(g_data->m_Devices[0].Transmitter.FindSnapshotValue(QStringLiteral("TavorDX.Linearization.Q_00"), first));
    EXPECT_DOUBLE_EQ(first.toDouble(), made.Results.ResultData[0].FlowSubstance);
    // The only boxes: the success of the conversion (and the question about incomplete scales when
    // the device's table held none), then, as the transmitter is written, the note on the parts of
    // the device the record chose none of (the catalogue device names only its type).
    QStringList boxes = AskedTexts();
    boxes.removeIf([](const QString& text) { return text.startsWith(QStringLiteral("Nicht alle Skalendaten")); });
    const QStringList notes = boxes.filter(QStringLiteral("Nicht in den Transmitter übernommen: "));
    ASSERT_EQ(notes.size(), 1) << boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("Nicht in den Transmitter übernommen: Anzeige, Nennweite (Konus), "
                                                   "Konustyp (Konus), Form (Schwebekörper), Werkstoff (Schwebekörper).")))
        << notes[0].toStdString();
    boxes.removeAll(notes[0]);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("Es wurde erfolgreich umgerechnet."))) << boxes.join(QLatin1Char('|')).toStdString();
}
