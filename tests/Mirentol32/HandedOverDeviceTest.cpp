// The device a document of the selection program names is the device the calibration program goes
// on with. The selection program writes the device's catalogue choice down to the float material
// and its device data record, but neither indicator nor transmitter; on every road the document
// arrives by (a hand-over to the running program, the command line's "DPX", an XML file opened)
// the device page goes on from there to that record: an indicator or transmitter the record
// decides chooses itself, one it leaves open stays the operator's choice, and a record the
// catalogue does not hold is said. The float's standard data stay what the catalogue gives,
// whatever refills the page. Along the operator's road (arrival, device page, print, order, save
// twice, a new program loading the record) on the program's own catalogue and a production
// database of each engine.
#include "DocCommandsFixture.h"

#include "DeviceCatalogue.h"
#include "DialogLayoutCheck.h"
#include "FillText.h"
#include "FlowRangeHelperDlg.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "PageDevice.h"
#include "PageOrder.h"
#include "PageResults.h"
#include "ProgramDataObjects.h"

#include "DocumentFileDialog.h"
#include "PrinterSettings.h"
#include "SubstanceControls.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "TreeListCtrl.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <functional>

using namespace DeviceCatalogue;

namespace
{
constexpr int kHandedOverXmlOpenCommand = 57601;

// A device as the selection program's results page writes it into the document.
struct SelectedDevice
{
    const char* vNumber;
    int type, coneSize, cone, floatShape, material, deviceData;
    double pressureDrop;
};
// VX75-025A-SEL: one indicator (digital display) and two transmitters (Lumo, TavorDX).
const SelectedDevice kVx75{"VX75-025A-SEL", 6, 5, 51, 11, 1, 443, 14.6};
// QR51-K32B-GL: of the two indicators below its float material, the customer-specific glass
// scale (5) is its own; the standard range (1) is the record QR51-K32B-GL-ST. One transmitter.
const SelectedDevice kBrisa{"QR51-K32B-GL", 1, 1, 4, 2, 7, 52, 1.8};

// The document the selection program hands over for water at 1 m³/h, with the chosen device, as it
// writes it (its own revision, order numbers 0, the results of its list).
QByteArray SelectionDocument(const SelectedDevice& d)
{
    return QStringLiteral(
               R"(<Mirentol32 Version="0.3">
    <Comission PaNo="0" VkNo="0" PositionNo="10" YearIdx="6" RevisionIndex="0" />
    <Calculation Name="Standard-Umrechnung" Type="0" Version="3.2.0.0" CoreVersion="3.2.0.0" DbVersion="3.2.0.1" SubstDbVersion="2.4.1" IoConversionFactor="0.0" IoMassFlowUnitId="0" IoVolumeFlowUnitId="0">
        <Substance Aggregate="1" Name="Wasser" Formula="" Concentration="100.0" CompressibilityFactor="1.0" FlowType="2" VolumeReference="2" Ruppel="0.0" AlphaM="0.0" qMin="0.0" qMax="0.0">
            <Temperature Value="20.0" MinRange="0.0" MaxRange="0.0" NormValue="293.0" UnitName="°C" UnitIndex="1" ConversionFlags="0" ConversionFactor="1.0" ConversionOffset="273.0" />
            <Pressure Value="1.0" MinRange="0.0" MaxRange="0.0" NormValue="2.013" UnitName="bar" UnitIndex="2" ConversionFlags="0" ConversionFactor="1.0" ConversionOffset="0.0" Reference="1" />
            <Density Value="1.0" MinRange="0.0" MaxRange="0.0" NormValue="1.0" UnitName="kg/l" UnitIndex="27" ConversionFlags="0" ConversionFactor="1.0" ConversionOffset="0.0" Reference="2" />
            <Viscosity Value="1.0" MinRange="0.0" MaxRange="0.0" NormValue="1.0" UnitName="mPa s" UnitIndex="1" ConversionFlags="0" ConversionFactor="1.0" ConversionOffset="0.0" />
            <MaxFlow Value="1000.0" MinRange="0.0" MaxRange="0.0" NormValue="1000.0" UnitName="l/h" UnitIndex="2" ConversionFlags="0" ConversionFactor="1.0" ConversionOffset="0.0" MinFlow="100.0" />
        </Substance>
        <Reference Aggregate="5" Name="Wasser / Water" Formula="H2O" Concentration="100.0" CompressibilityFactor="1.0" FlowType="2" VolumeReference="2" Ruppel="0.0" AlphaM="0.0" qMin="0.0" qMax="0.0">
            <Temperature Value="20.0" MinRange="0.0" MaxRange="0.0" NormValue="293.0" UnitName="°C" UnitIndex="1" ConversionFlags="0" ConversionFactor="1.0" ConversionOffset="273.0" />
            <Pressure Value="1.0" MinRange="0.0" MaxRange="0.0" NormValue="2.013" UnitName="bar" UnitIndex="2" ConversionFlags="0" ConversionFactor="1.0" ConversionOffset="0.0" Reference="1" />
            <Density Value="1.0" MinRange="0.0" MaxRange="0.0" NormValue="1.0" UnitName="kg/l" UnitIndex="27" ConversionFlags="0" ConversionFactor="1.0" ConversionOffset="0.0" Reference="2" />
            <Viscosity Value="1.0" MinRange="0.0" MaxRange="0.0" NormValue="1.0" UnitName="mPa.s" UnitIndex="1" ConversionFlags="0" ConversionFactor="1.0" ConversionOffset="0.0" />
            <MaxFlow Value="0.0" MinRange="0.0" MaxRange="0.0" NormValue="0.0" UnitName="l/h" UnitIndex="2" ConversionFlags="0" ConversionFactor="1.0" ConversionOffset="0.0" MinFlow="0.0" />
        </Reference>
        <Results NumData="0" ScaleType="-1" ErrorCode="0" WarningCode="0" WasTemperatureCorrectionApplied="FALSE" PressureDrop="%7" />
    </Calculation>
    <DeviceData DeviceTypeId="%1" DeviceTypeName="" ConeSize="%2" ConeSizeName="" ConeId="%3" ConeName="" FloatId="%4" FloatName="" DampingManually="FALSE" DampingType="2" DampingTypeName="" FloatMaterialId="%5" FloatMaterialName="" IndicatorId="0" IndicatorName="" OutputSignalId="0" OutputSignalName="" DeviceDataId="%6" TenPercentScale="0" UseStandardData="1" AlphaRuTable="" FloatDiameter="0.0" FloatMass="0.0" FloatDensity="0.0" IsFloatHorizontal="FALSE" DoTemperatureCorrection="FALSE" />
    <Device TagNo="" LifetimeSerialNo="">
        <scale scaledefinitionfile="" scaledefinitionid="-1" autoselectsubdivisions="1">
            <scalelayers />
            <scalevariables />
            <scaleproperties />
            <scaledata idx="0" calculation="-1" subdivisions="-1" />
            <scaledata idx="1" calculation="-1" subdivisions="-1" />
        </scale>
    </Device>
    <Security OverrideRuMin="0" OverrideRuMax="0" OverrideRuTableMin="1" OverrideDeltaLimits="0" OverrideSmallScaleLength="0">
        <Revision User="DASTROPE" Date="2026-12-17 06:36:15" Version="3.2.0.0" />
    </Security>
</Mirentol32>
)")
        .arg(d.type)
        .arg(d.coneSize)
        .arg(d.cone)
        .arg(d.floatShape)
        .arg(d.material)
        .arg(d.deviceData)
        .arg(d.pressureDrop)
        .toUtf8();
}

// What the device page shows and the document holds of a device: the seven ids, the record, the
// float's standard data and the alpha-Ru table.
struct ShownDevice
{
    QList<int> ids;
    int deviceData = 0;
    QStringList floatData; // diameter, mass, density
    QString alphaRu;
    bool operator==(const ShownDevice&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownDevice& d)
{
    QStringList ids;
    for (int id : d.ids)
        ids << QString::number(id);
    return out << qPrintable(ids.join(u',')) << " record " << d.deviceData << " float "
               << qPrintable(d.floatData.join(u'/')) << " " << qPrintable(d.alphaRu);
}
} // namespace

class HandedOverDevice : public DocWindowFixture
{
protected:
    void SetUp() override
    {
        DocWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The program's own catalogue, as the program opens it at its start.
        ASSERT_EQ(g_tqsDb->Open(1), S_OK) << g_tqsDb->GetErrorText().toStdString();
        ASSERT_NO_FATAL_FAILURE(OpenBench({}, nullptr));
        // The tool bar's print goes to a file.
        ProgramFolder().Write(QStringLiteral("Reports/MIRENTOL_Report.xml"),
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report>\n"
                              "  <page width=\"2100\" height=\"2970\" orientation=\"PORTRAIT\">\n"
                              "    <text x=\"200\" y=\"200\" width=\"1600\" height=\"100\" fontname=\"Normal\">Bericht</text>\n"
                              "  </page>\n  <font fontname=\"Normal\" typeface=\"Arial\" fontsize=\"12pt\"/>\n</report>\n");
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(Pdf());
        CPrinterSettings::SetDefault(std::move(printer));
    }
    void TearDown() override
    {
        CPrinterSettings::SetDefault(nullptr);
        DocWindowFixture::TearDown();
    }
    QString Pdf() { return ProgramFolder().File(QStringLiteral("Bericht.pdf")); }

    CPageDevice& Page() { return m_dlg->m_pageDevice; }
    QComboBox* List(Level level) { return Page().CascadeList(level); }
    // The page's choice: the selected entry's key of the type list and each cascade list (-1: none).
    QList<int> PageIds()
    {
        QList<int> ids;
        QListWidgetItem* type = Page().DeviceTypeList()->currentItem();
        ids << (type && type->isSelected() ? type->data(Qt::UserRole).toInt() : -1);
        for (int l = 0; l < LevelCount; ++l)
            ids << SubstanceUi::SelectedData(List(static_cast<Level>(l)), -1);
        return ids;
    }
    ShownDevice OnPage()
    {
        ShownDevice shown{PageIds(), 0, {}, {}};
        for (int id : {CPageDevice::IDC_FLOAT_DIAMETER, CPageDevice::IDC_FLOAT_MASS, CPageDevice::IDC_FLOAT_DENSITY})
            shown.floatData << Controls::GetDlgItemText(&Page(), id);
        shown.alphaRu = Controls::GetDlgItemText(&Page(), CPageDevice::IDC_ALPHA_RU_TABLE);
        shown.deviceData = g_data->m_DeviceData.DeviceDataId;
        return shown;
    }
    static ShownDevice InDocument(const CTqsData& doc)
    {
        const DeviceData& d = doc.m_DeviceData;
        auto number = [](double v) { return v == 0.0 ? QString() : QString::number(v); };
        // An open choice is held as -1 or as the selection program's 0: both are "none".
        auto id = [](int v) { return v > 0 ? v : -1; };
        return {{d.DeviceTypeId, d.ConeSize, d.ConeId, d.FloatId, d.FloatMaterialId, id(d.IndicatorId), id(d.OutputSignalId)},
                d.DeviceDataId,
                {number(d.FloatDiameter), number(d.FloatMass), number(d.FloatDensity)},
                d.AlphaRuTable};
    }
    // The device's row of a revision in the production database, as the document shows it.
    ShownDevice Stored(const TqsOrderKey& key)
    {
        const QStringList rows = Cli(QStringLiteral("SELECT DeviceFamilyId, ConeSizeId, ConeTypeId, FloatShapeId, "
                                                    "FloatMaterialId, DisplayTypeId, TransmitterTypeId, DeviceDataId, "
                                                    "FloatDiameter, FloatMass, FloatDensity, AruTable FROM tqs_orders_device "
                                                    "WHERE KOMN='%1' AND Revision=%2")
                                         .arg(key.KOMN)
                                         .arg(key.Revision));
        if (rows.size() != 1)
            return {{static_cast<int>(rows.size())}, -1, {}, {}};
        const QStringList c = rows.first().split(u'|');
        ShownDevice stored;
        for (int i = 0; i < 7; ++i)
            stored.ids << (c.value(i).toInt() > 0 ? c.value(i).toInt() : -1);
        stored.deviceData = c.value(7).toInt();
        for (int i = 8; i < 11; ++i)
            stored.floatData << (c.value(i).toDouble() == 0.0 ? QString() : QString::number(c.value(i).toDouble()));
        stored.alphaRu = c.value(11);
        return stored;
    }
    // The device the page shows once the operator chose what was left open, in the page's form
    // (decimal commas) and in the document's.
    static ShownDevice Expected(const QList<int>& ids, int deviceData, const QStringList& floatData, const QString& alphaRu)
    {
        return {ids, deviceData, floatData, alphaRu};
    }
    static ShownDevice AsDocument(ShownDevice shown)
    {
        for (QString& v : shown.floatData)
            v = QString::number(v.replace(u',', u'.').toDouble());
        return shown;
    }
    void Choose(Level level, int key)
    {
        QComboBox* list = List(level);
        const int index = SubstanceUi::SelectData(list, key);
        ASSERT_GE(index, 0) << level << " " << key;
        emit list->activated(index);
    }

    struct Road
    {
        const char* name;
        std::function<void(const QString&)> arrive;
        QStringList asked; // questions of the road itself
    };
    QList<Road> Roads()
    {
        return {
            {"a hand-over to the running program",
             [this](const QString& file) {
                 Answerer().answers = {IDYES};
                 EXPECT_EQ(m_dlg->LoadHandOverFile(file, 0), 1);
             },
             {App().GetString(310)}},
            {"the command line's DPX", [this](const QString& file) { EXPECT_EQ(m_dlg->LoadHandOverFile(file, 1), 1); }, {}},
            {"an XML file opened",
             [this](const QString& file) {
                 const DocumentFileAnswerer previous =
                     InstallDocumentFileAnswerer([file](const DocumentFileRequest&) { return file; });
                 m_dlg->OnCommand(kHandedOverXmlOpenCommand, 0);
                 InstallDocumentFileAnswerer(previous);
             },
             {}},
        };
    }
    // A new document on the page and nothing unsaved, as a bench waits for the next hand-over.
    void Renew()
    {
        App().UnlockLoadedRecord();
        Answerer().answers = {IDNO};
        App().NewDocument(0);
        TakeAsked();
    }
};

// The selection's device arrives by each road; what the record decides is chosen, what it leaves
// open the operator chooses; a print before that says that the device is not complete and leaves
// the float's data as they are; saved twice and loaded by a new program, page, document and
// database hold the device.
TEST_P(HandedOverDevice, EveryRoadGoesOnToTheDeviceTheSelectionChose)
{
    const QString file = ProgramFolder().File(QLatin1String(CMirentol32Dlg::HandOverFileName));
    const QString noDevice = App().GetString(113);
    const struct
    {
        const SelectedDevice& device;
        // What the arrival shows; the transmitter the operator chooses when one is left open (0: none).
        ShownDevice arrived;
        int transmitter;
        ShownDevice chosen;
    } devices[] = {
        {kVx75, Expected({6, 5, 51, 11, 1, 4, -1}, 0, {"23,5", "33,516", "7,98"}, QString()), 2,
         Expected({6, 5, 51, 11, 1, 4, 2}, 443, {"23,5", "33,516", "7,98"}, QStringLiteral("ARU_S235"))},
        {kBrisa, Expected({1, 1, 4, 2, 7, 5, 1}, 52, {"3,2", "0,038261", "2,23"}, QStringLiteral("ARU_K032")), 0,
         Expected({1, 1, 4, 2, 7, 5, 1}, 52, {"3,2", "0,038261", "2,23"}, QStringLiteral("ARU_K032"))},
    };
    int order = 0;
    for (const Road& road : Roads())
        for (const auto& c : devices)
        {
            SCOPED_TRACE(std::string(road.name) + ", " + c.device.vNumber);
            ASSERT_NO_FATAL_FAILURE(Renew());
            ProgramFolder().Write(QLatin1String(CMirentol32Dlg::HandOverFileName), SelectionDocument(c.device));
            road.arrive(file);
            EXPECT_EQ(TakeAsked(), road.asked);
            m_dlg->ActivatePage(&m_dlg->m_pageDevice);
            EXPECT_EQ(OnPage(), c.arrived);
            EXPECT_EQ(InDocument(*g_data), AsDocument(c.arrived));
            EXPECT_EQ(TakeAsked(), QStringList());

            if (c.transmitter > 0)
            {
                // The record leaves the transmitter open: both of its own are offered.
                EXPECT_EQ(List(OutputSignalLevel)->count(), 2);
                // A print now says that the device is not complete; the page and the document
                // keep the float's data through the refill of the print and the page left.
                App().OnFilePrint();
                EXPECT_EQ(TakeAsked(), QStringList{noDevice});
                EXPECT_EQ(OnPage(), c.arrived);
                m_dlg->ActivatePage(&m_dlg->m_pageOrder);
                EXPECT_EQ(InDocument(*g_data), AsDocument(c.arrived));
                m_dlg->ActivatePage(&m_dlg->m_pageDevice);
                ASSERT_NO_FATAL_FAILURE(Choose(OutputSignalLevel, c.transmitter));
            }
            EXPECT_EQ(OnPage(), c.chosen);
            // The device chosen, the results page calculates it, and it prints.
            m_dlg->ActivatePage(&m_dlg->m_pageResults);
            auto* calculate = Platform::FindControl<QPushButton>(&m_dlg->m_pageResults, CPageResults::IDC_CALCULATE);
            ASSERT_NE(calculate, nullptr);
            calculate->click();
            EXPECT_EQ(g_data->m_Calculations[0].NeedsRecalculation, 0);
            // (The selection's document carries no flow of the reference substance: the page says
            // so, and the calculation works it out.)
            TakeAsked();
            QFile::remove(Pdf());
            App().OnFilePrint();
            EXPECT_EQ(TakeAsked(), QStringList());
            EXPECT_TRUE(QFileInfo(Pdf()).size() > 0);

            // The order numbers typed, saved twice, loaded by a new program.
            const TqsOrderKey key{QStringLiteral("471100"), QStringLiteral("0819%1").arg(++order, 2, 10, QLatin1Char('0')), 10, 0};
            m_dlg->ActivatePage(&m_dlg->m_pageOrder);
            for (const auto& [id, text] : {std::pair{CPageOrder::IDC_PA_NO, key.BARC}, std::pair{CPageOrder::IDC_VK_NO, key.KOMN}})
            {
                auto* field = Platform::FindControl<QLineEdit>(&m_dlg->m_pageOrder, id);
                ASSERT_NE(field, nullptr) << id;
                field->setFocus();
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, text);
            }
            Answerer().answers = {};
            ASSERT_EQ(App().SaveRecord(1), 1) << TakeAsked().join(u'\n').toStdString();
            m_dlg->ActivatePage(&m_dlg->m_pageDevice);
            ASSERT_EQ(App().SaveRecord(1), 1) << TakeAsked().join(u'\n').toStdString();
            TakeAsked();
            const TqsOrderKey saved{key.BARC, key.KOMN, key.POSI, g_data->m_Commission.Revision};
            EXPECT_EQ(OnPage(), c.chosen);
            EXPECT_EQ(Stored(saved), AsDocument(c.chosen));
            App().UnlockLoadedRecord();
            DestroyWindow();
            ASSERT_NO_FATAL_FAILURE(CreateWindow());
            ASSERT_EQ(App().LoadRecord(saved, 1), 1);
            m_dlg->ActivatePage(&m_dlg->m_pageDevice);
            EXPECT_EQ(OnPage(), c.chosen);
            EXPECT_EQ(InDocument(*g_data), AsDocument(c.chosen));
            EXPECT_EQ(TakeAsked(), QStringList());
        }
    Renew();
}

// A document that names a device record the catalogue does not hold below its choice says so on
// each road; the choice goes on as by hand.
TEST_P(HandedOverDevice, ARecordTheCatalogueLacksIsSaid)
{
    const QString file = ProgramFolder().File(QLatin1String(CMirentol32Dlg::HandOverFileName));
    SelectedDevice elsewhere = kVx75;
    elsewhere.deviceData = kBrisa.deviceData;
    const QString said = FillText(App().GetString(4870), {QString::number(kBrisa.deviceData)});
    for (const Road& road : Roads())
    {
        SCOPED_TRACE(road.name);
        ASSERT_NO_FATAL_FAILURE(Renew());
        ProgramFolder().Write(QLatin1String(CMirentol32Dlg::HandOverFileName), SelectionDocument(elsewhere));
        road.arrive(file);
        EXPECT_EQ(TakeAsked(), road.asked + QStringList{said});
        m_dlg->ActivatePage(&m_dlg->m_pageDevice);
        EXPECT_EQ(PageIds(), (QList<int>{6, 5, 51, 11, 1, 4, -1}));
        EXPECT_EQ(g_data->m_DeviceData.DeviceDataId, 0);
    }
    Renew();
}

// The flow-range helper names a record: the cascade goes on to it, its indicator included.
TEST_P(HandedOverDevice, TheFlowRangeHelpersRecordChoosesItsIndicator)
{
    m_dlg->ActivatePage(&m_dlg->m_pageDevice);
    QListWidget* types = Page().DeviceTypeList();
    int brisa = -1;
    for (int i = 0; i < types->count(); ++i)
        if (types->item(i)->data(Qt::UserRole).toInt() == kBrisa.type)
            brisa = i;
    ASSERT_GE(brisa, 0);
    bool chosen = false;
    TestSupport::OnceModalShown([&chosen](QDialog* dialog) {
        auto* helper = static_cast<CFlowRangeHelperDlg*>(dialog);
        CTreeListCtrl* tree = helper->Tree();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == kBrisa.deviceData)
            {
                tree->setCurrentItem(*it);
                helper->OnItemDoubleClicked();
                chosen = true;
                return;
            }
        helper->reject();
    });
    Page().OnDeviceListRightClick(brisa);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(PageIds(), (QList<int>{1, 1, 4, 2, 7, 5, 1}));
    EXPECT_EQ(g_data->m_DeviceData.DeviceDataId, kBrisa.deviceData);
}

MIRENTOL_DB_ENGINES(HandedOverDevice);
