// The Lumo module's production defaults: what the calibration program already knows about the
// current device (its selection and order data, the program database's catalogues, the chosen
// calculation) sent as the device's named transmitter values before the transmitter is configured.
#include "LumoModule.h"

#include "DoubleFormat.h"
#include "HartDefaults.h"
#include "HartPage.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "WinAppEx.h"

#include <cmath>

namespace
{
const QString kLumoModel = QStringLiteral("Lumo");
const QString kLumoDevice = QStringLiteral("Device");
const QString kLumoProcess = QStringLiteral("PocessConditions");
const QString kLumoLinearization = QStringLiteral("Linearization");
// The transmitter's HART tag takes the first characters of the order's tag number, its descriptor
// the rest.
constexpr int kLumoTagLength = 8;

QString LumoRowName(const char* prefix, int index)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(index, 2, 10, QLatin1Char('0'));
}
} // namespace

BOOL CLumoModule::LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb*)
{
    if (!CheckDefaults(calculationIndex, errorText))
        return FALSE;
    CTqsData& data = *m_hostData;
    const int deviceIndex = data.m_CurrentDevice;
    const DeviceEntry& device = data.m_Devices[deviceIndex];
    const CalculationData& calculation = data.m_Calculations[calculationIndex];
    const DeviceData& selection = data.m_DeviceData;
    CNamedValueEmitter sender(GetRolePage(HartPageRole::Device), kLumoModel);

    sender.Send(kLumoDevice, QStringLiteral("SerialNo"), data.GetDeviceCommissionNo(deviceIndex + 1));
    const QString special = QStringLiteral("M2Special");
    sender.Send(kLumoDevice, QStringLiteral("DeviceType"),
                LoadTableRecord(selection.DeviceTypeId, QStringLiteral("TQS_Type_Extra_Data"), QStringLiteral("Id"),
                                special));
    sender.Send(kLumoDevice, QStringLiteral("Display"), selection.IndicatorId);
    sender.Send(kLumoDevice, QStringLiteral("ConeSize"), selection.ConeSize);
    sender.Send(kLumoDevice, QStringLiteral("ConeType"),
                LoadTableRecord(selection.ConeId, QStringLiteral("TQS_Cone_Extra_Data"), QStringLiteral("TQS_ID"),
                                special));
    sender.Send(kLumoDevice, QStringLiteral("FloatShape"),
                LoadTableRecord(selection.FloatId, QStringLiteral("TQS_Float_Extra_Data"), QStringLiteral("TQS_ID"),
                                special));
    sender.Send(kLumoDevice, QStringLiteral("FloatMaterial"),
                LoadTableRecord(selection.FloatMaterialId, QStringLiteral("TQS_FloatMaterial_Extra_Data"),
                                QStringLiteral("FloatMaterialId"), special));
    sender.Send(kLumoDevice, QStringLiteral("TypeCode"),
                CatalogueText(QStringLiteral("Type"), selection.DeviceTypeId).trimmed());

    const SubstanceData& substance = calculation.Substance[0];
    const FlowData& flow = calculation.Flow[0];
    CUnitTableReader* units = m_substanceDb;
    const auto convert = [&](const PhysicalValue& value, int reference, const char* table) {
        return CTqsData::ConvertUnit(value, reference, units, QLatin1String(table), kLumoModel, &flow, &substance);
    };
    const auto sendConverted = [&](const char* name, const PhysicalValue& converted) {
        sender.Send(kLumoProcess, QLatin1String(name), HartDefaultNumber(converted.Value));
        sender.Send(kLumoProcess, QLatin1String(name) + QStringLiteral("Unit"), converted.UnitIndex);
    };
    const int pressureReference = TableIndex(CHartPage::TablePressureReference, substance.PressureReference);
    const int densityReference = TableIndex(CHartPage::TableDensityReference, substance.DensityReference);
    const int flowType = TableIndex(CHartPage::TableFlowType, flow.FlowType);
    const int flowReference = TableIndex(CHartPage::TableFlowReference, flow.VolumeReference);

    sender.Send(kLumoProcess, QStringLiteral("SubstanceName"), substance.Name);
    sendConverted("Temperature", convert(substance.Temperature, 0, "Key_MDB_Factor_UTemperature"));
    sendConverted("Pressure", convert(substance.Pressure, substance.PressureReference, "Key_MDB_Factor_UPressure"));
    sender.Send(kLumoProcess, QStringLiteral("PressureReference"), pressureReference);
    sendConverted("Density", convert(substance.Density, substance.DensityReference, "Key_MDB_Factor_UDensity"));
    sender.Send(kLumoProcess, QStringLiteral("DensityReference"), densityReference);
    sendConverted("Viscosity", convert(substance.Viscosity, 0, "Key_MDB_Factor_UViscosity"));
    sender.Send(kLumoProcess, QStringLiteral("CompressibilityFactor"), HartDefaultNumber(substance.CompressibilityFactor));
    sender.Send(kLumoProcess, QStringLiteral("FlowType"), flowType);
    sender.Send(kLumoProcess, QStringLiteral("FlowReference"), flowReference);
    const QString tagNumber = device.Scale.Variables.value(QStringLiteral("TAG_NO"));
    sender.Send(kLumoProcess, QStringLiteral("Tag"), tagNumber.left(kLumoTagLength));
    sender.Send(kLumoProcess, QStringLiteral("Description"), tagNumber.mid(kLumoTagLength));
    // Without a serial number the message the device carries stays as it is.
    if (!device.LifetimeSerialNo.isEmpty())
        sender.Send(kLumoProcess, QStringLiteral("Message"), QStringLiteral("S/N: ") + device.LifetimeSerialNo);

    const PhysicalValue maximum = convert(flow.MaxFlow, 0, "Key_MDB_Factor_UFlowRate");
    sender.Send(kLumoLinearization, QStringLiteral("FlowMax"), HartDefaultNumber(maximum.Value, 5));
    sender.Send(kLumoLinearization, QStringLiteral("FlowUnit"), maximum.UnitIndex);
    sender.Send(kLumoLinearization, QStringLiteral("FlowType"), flowType);
    sender.Send(kLumoLinearization, QStringLiteral("FlowReference"), flowReference);
    sender.Send(kLumoLinearization, QStringLiteral("PressureReference"), pressureReference);
    sender.Send(kLumoLinearization, QStringLiteral("DensityReference"), densityReference);
    sender.Send(kLumoLinearization, QStringLiteral("AggregateSubstance"),
                TableIndex(CHartPage::TableAggregate, (calculation.Substance[0].Aggregate & 2) ? 2 : 1));
    sender.Send(kLumoLinearization, QStringLiteral("AggregateReference"),
                TableIndex(CHartPage::TableAggregate, (calculation.Substance[1].Aggregate & 2) ? 2 : 1));

    // The row flows are in the calculation's unit: where the transmitter's unit differs, they are
    // scaled by the ratio of the two maxima (a zero converted maximum leaves them unscaled).
    const double unconverted = flow.MaxFlow.Value;
    const bool effective = RoundSignificant(std::fabs(unconverted - maximum.Value), 4) > 0.0 && maximum.Value != 0.0;
    const double ratio = effective ? unconverted / maximum.Value : 1.0;
    QList<double> points;
    for (const ResultRow& row : calculation.Results.ResultData)
        points << row.FlowSubstance;
    for (const HartDefaultRow& row : FlowPointRows(points, maximum.Value, effective, ratio))
        sender.Send(kLumoLinearization, LumoRowName("Q", row.index), row.text);
    // The currents are carried over from the values last loaded or read, never computed.
    const CTqsTransmitterData& values = device.Transmitter;
    const auto current = [&values](int i) {
        const QString name = QStringLiteral("Linearization.") + LumoRowName("I", i);
        const QString stored = values.GetSnapshotValue(kLumoModel + QLatin1Char('.') + name);
        return stored.isEmpty() ? values.GetSnapshotValue(QStringLiteral("TEMP.") + name) : stored;
    };
    for (const HartDefaultRow& row : CurrentRows(static_cast<int>(calculation.Results.ResultData.size()), current))
        sender.Send(kLumoLinearization, LumoRowName("I", row.index), row.text);

    for (int i = 0; CHartPage* page = GetHartPage(i); ++i)
        page->setData();
    return TRUE;
}
