#include "HartDefaults.h"

#include "DoubleFormat.h"
#include "HartCommandHolder.h"
#include "HartControl.h"
#include "HartDeviceModule.h"
#include "HartPage.h"
#include "LinearizationSeries.h"
#include "SubstanceDb.h"
#include "TqsData.h"

#include <algorithm>
#include <cmath>

CNamedValueEmitter::CNamedValueEmitter(const CHartCommandHolder* holder, QString model)
    : m_holder(holder), m_model(std::move(model))
{
}

QString CNamedValueEmitter::Key(const QString& group, const QString& name) const
{
    return m_model + QLatin1Char('.') + group + QLatin1Char('.') + name;
}

void CNamedValueEmitter::Send(const QString& group, const QString& name, const QString& value)
{
    SendKey(Key(group, name), value);
}

void CNamedValueEmitter::Send(const QString& group, const QString& name, int value)
{
    SendKey(Key(group, name), QString::number(value));
}

void CNamedValueEmitter::SendKey(const QString& key, const QString& value, int tqsId)
{
    if (m_holder && m_holder->SendNamedValue(key, value, tqsId))
        ++m_sent;
}

void CNamedValueEmitter::SendGiven(const QString& group, const QString& name, const QString& value)
{
    if (!value.isEmpty())
        Send(group, name, value);
}

void CNamedValueEmitter::Withhold(const QString& group, const QString& name) { WithholdKey(Key(group, name)); }

void CNamedValueEmitter::WithholdKey(const QString& key)
{
    if (!m_withheld.contains(key))
        m_withheld << key;
}

void CNamedValueEmitter::NotCalculated(const QString& group, const QString& name)
{
    const QString key = Key(group, name);
    if (!m_notCalculated.contains(key))
        m_notCalculated << key;
}

void CNamedValueEmitter::SendCalculated(const QString& group, const QString& name, double value, const QString& text)
{
    if (value == 0.0)
        NotCalculated(group, name);
    else
        Send(group, name, text);
}

void CNamedValueEmitter::SendRow(const QString& group, const char* column, const HartDefaultRow& row)
{
    if (row.calculated)
        Send(group, HartDefaultRowName(column, row.index), row.text);
    else
        NotCalculated(group, HartDefaultRowName(column, row.index));
}

QString HartDefaultOrderPosition(const CTqsData& data, int deviceIndex)
{
    // A new document's PA number "0" names no order, as an empty one.
    const QString orderNumber = data.m_Commission.PaNo.trimmed();
    if (orderNumber.isEmpty() || orderNumber == QLatin1String("0"))
        return QString();
    return data.GetDeviceCommissionNo(deviceIndex + 1);
}

QString HartDefaultNumber(double value, int digits) { return FormatSignificantPoint(value, digits, true); }

std::vector<HartDefaultRow> PackScaleRows(const QList<double>& scaleValues, const QString& restPoint, int rows)
{
    std::vector<HartDefaultRow> sends;
    const int n = static_cast<int>(scaleValues.size());
    int j = -1;
    for (int i = 0; i < rows; ++i)
    {
        QString text;
        if (i < n)
        {
            if (scaleValues[i] != 0.0)
            {
                ++j;
                text = HartDefaultNumber(scaleValues[i]);
            }
        }
        else if (i == n)
        {
            // The order's rest point as it stands: an empty one stays empty (the caller gives
            // "0" only for a field the order lacks).
            text = restPoint;
            ++j;
        }
        if (!text.isEmpty() && j != i)
        {
            sends.push_back({j, text});
            text.clear();
        }
        sends.push_back({i, text});
    }
    return sends;
}

std::vector<HartDefaultRow> CurrentRows(int pointCount, const std::function<QString(int)>& value, int rows)
{
    std::vector<HartDefaultRow> sends;
    for (int i = 0; i < rows; ++i)
        sends.push_back({i, i <= pointCount && value ? value(i) : QString()});
    return sends;
}

std::vector<HartDefaultRow> FlowPointRows(const QList<double>& points, double maximum, bool withFactor, double factor,
                                          int rows)
{
    std::vector<HartDefaultRow> sends;
    const int m = static_cast<int>(points.size());
    for (int i = 0; i < rows; ++i)
    {
        QString text;
        bool calculated = true;
        // No maximum (none calculated yet, or none in the transmitter's unit): no point either.
        if ((maximum == 0.0 || (withFactor && factor == 0.0)) && i <= m)
            calculated = false;
        else if (i < m)
        {
            if (!withFactor)
                text = HartDefaultNumber(points[i]);
            else if (i == 0)
                text = HartDefaultNumber(maximum, 5);
            else
                text = HartDefaultNumber(points[i] / factor, 5);
        }
        else if (i == m)
            text = QStringLiteral("0");
        sends.push_back({i, text, calculated});
    }
    return sends;
}

QString HartDefaultRowName(const char* column, int row)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(column)).arg(row, 2, 10, QLatin1Char('0'));
}

std::vector<HartDefaultRow> DeviceScaleRows(const DeviceEntry& device)
{
    QString restPoint = device.Scale.Variables.value(QStringLiteral("_RP1_SKT_"), QStringLiteral("0"));
    restPoint.replace(QLatin1Char(','), QLatin1Char('.'));
    return PackScaleRows(device.Scale.ScaleData[0].SktValues, restPoint);
}

std::vector<HartDefaultRow> StoredCurrentRows(const DeviceEntry& device, const QString& model,
                                              const CalculationData& calculation, CUnitTableReader* units)
{
    // A current goes only against the flow it was measured at: the stored table's row at the flow
    // of a calculation's row (in the unit the table stores, wherever it stands) gives that row its
    // current; a row of the calculation that no stored row stands at gets none and must be
    // measured again, and so must the rest point of a table that fits no row.
    const QList<ResultRow>& rows = calculation.Results.ResultData;
    const int pointCount = static_cast<int>(rows.size());
    const LinearizationSeries::StoredTable stored = LinearizationSeries::TableOf(device.Transmitter.GetSnapshot(), model, true);
    const LinearizationSeries::TableCurrents table =
        LinearizationSeries::ReadTableCurrents(stored, LinearizationSeries::CalculationFlows(calculation),
                                               LinearizationSeries::UnitsFor(stored, units), LinearizationSeries::PointsOf(device));
    return CurrentRows(pointCount, [&table, pointCount](int i) {
        return i < pointCount ? table.atFlows[i] : table.atRestPoint;
    });
}

PhysicalValue CHartDeviceModule::ConvertToTransmitter(const PhysicalValue& value, int reference, const char* unitTable,
                                                      const CalculationData& calculation, const QString& model) const
{
    return CTqsData::ConvertUnit(value, reference, m_substanceDb, QLatin1String(unitTable), model, &calculation.Flow[0],
                                 &calculation.Substance[0]);
}

FlowMeterReferences CHartDeviceModule::SendFluidConditions(CNamedValueEmitter& sender,
                                                           const CalculationData& calculation, bool withCompressibility)
{
    const QString process = QStringLiteral("PocessConditions");
    const SubstanceData& substance = calculation.Substance[0];
    const FlowData& flow = calculation.Flow[0];
    const auto sendConverted = [&](const char* name, const PhysicalValue& value, int reference, const char* table,
                                   bool zeroIsNone = false) {
        const PhysicalValue converted = ConvertToTransmitter(value, reference, table, calculation, sender.Model());
        // A density or viscosity of 0 is none the calculation gave, nor is one that the
        // transmitter's unit turns into 0 (its norm value missing): the device keeps its value
        // and its unit.
        if (zeroIsNone && (value.Value == 0.0 || converted.Value == 0.0))
        {
            sender.NotCalculated(process, QLatin1String(name));
            return;
        }
        sender.Send(process, QLatin1String(name), HartDefaultNumber(converted.Value));
        sender.Send(process, QLatin1String(name) + QStringLiteral("Unit"), converted.UnitIndex);
    };
    FlowMeterReferences references;
    references.pressure = TableIndex(CHartPage::TablePressureReference, substance.PressureReference);
    references.density = TableIndex(CHartPage::TableDensityReference, substance.DensityReference);
    references.flowType = TableIndex(CHartPage::TableFlowType, flow.FlowType);
    references.flowVolume = TableIndex(CHartPage::TableFlowReference, flow.VolumeReference);
    sendConverted("Temperature", substance.Temperature, 0, "Key_MDB_Factor_UTemperature");
    sendConverted("Pressure", substance.Pressure, substance.PressureReference, "Key_MDB_Factor_UPressure");
    sender.Send(process, QStringLiteral("PressureReference"), references.pressure);
    sendConverted("Density", substance.Density, substance.DensityReference, "Key_MDB_Factor_UDensity", true);
    sender.Send(process, QStringLiteral("DensityReference"), references.density);
    sendConverted("Viscosity", substance.Viscosity, 0, "Key_MDB_Factor_UViscosity", true);
    if (withCompressibility)
        sender.Send(process, QStringLiteral("CompressibilityFactor"), HartDefaultNumber(substance.CompressibilityFactor));
    sender.Send(process, QStringLiteral("FlowType"), references.flowType);
    sender.Send(process, QStringLiteral("FlowReference"), references.flowVolume);
    return references;
}

int CHartDeviceModule::SendIoConversion(CNamedValueEmitter& sender, const CalculationData& calculation)
{
    const QString process = QStringLiteral("PocessConditions");
    double ioFactor = 0.0;
    int ioMassUnit = 0;
    int ioVolumeUnit = 0;
    CTqsData::ComputeIoConversion(&calculation, m_substanceDb, sender.Model(), &ioFactor, &ioMassUnit, &ioVolumeUnit);
    sender.Send(process, QStringLiteral("IOVolumeFlowUnit"), ioVolumeUnit);
    sender.Send(process, QStringLiteral("IOMassFlowUnit"), ioMassUnit);
    // The factor carries the density for volume and mass flow alike: without one the calculation
    // gave none.
    sender.SendCalculated(process, QStringLiteral("IOConversionFactor"), ioFactor, HartDefaultNumber(ioFactor));
    return ioVolumeUnit;
}

void CHartDeviceModule::SendLinearizationReferences(CNamedValueEmitter& sender, const CalculationData& calculation,
                                                    double flowMax, int flowUnit,
                                                    const FlowMeterReferences& references, const bool* normReference)
{
    const QString linearization = QStringLiteral("Linearization");
    // A maximum flow of 0 is none (the record has no flow range yet, or none in the transmitter's
    // unit): the device keeps its range and the range's unit.
    sender.SendCalculated(linearization, QStringLiteral("FlowMax"), flowMax, HartDefaultNumber(flowMax, 5));
    sender.SendCalculated(linearization, QStringLiteral("FlowUnit"), flowMax, QString::number(flowUnit));
    sender.Send(linearization, QStringLiteral("FlowType"), references.flowType);
    sender.Send(linearization, QStringLiteral("FlowReference"), references.flowVolume);
    if (normReference)
        sender.Send(linearization, QStringLiteral("NormReference"), *normReference ? QStringLiteral("1") : QStringLiteral("0"));
    sender.Send(linearization, QStringLiteral("PressureReference"), references.pressure);
    sender.Send(linearization, QStringLiteral("DensityReference"), references.density);
    sender.Send(linearization, QStringLiteral("AggregateSubstance"),
                TableIndex(CHartPage::TableAggregate, (calculation.Substance[0].Aggregate & 2) ? 2 : 1));
    sender.Send(linearization, QStringLiteral("AggregateReference"),
                TableIndex(CHartPage::TableAggregate, (calculation.Substance[1].Aggregate & 2) ? 2 : 1));
}

BOOL CHartDeviceModule::LoadFlowMeterDefaults(int calculationIndex, QString& errorText, const FlowMeterDefaults& choices)
{
    const auto source = DefaultsSource(calculationIndex, errorText);
    if (!source)
        return FALSE;
    const auto& [data, deviceIndex, device, calculation] = *source;
    const DeviceData& selection = data.m_DeviceData;
    const QString& model = choices.model;
    const QString deviceGroup = QStringLiteral("Device");
    const QString process = QStringLiteral("PocessConditions");
    const QString linearization = QStringLiteral("Linearization");
    CNamedValueEmitter sender(GetRolePage(HartPageRole::Device), model);
    const QString orderPosition = HartDefaultOrderPosition(data, deviceIndex);

    // The selection: catalogue codes of the transmitter from the program database. What the
    // document lacks (no serial number, no order, nothing chosen) the device keeps.
    sender.SendGiven(deviceGroup, QStringLiteral("SerialNo"),
                     choices.serialFromOrder ? orderPosition : device.LifetimeSerialNo);
    SendCatalogueCodes(sender, deviceGroup, selection);
    SendTypeCode(sender, deviceGroup, choices.typeCodeWithIndicator);

    // The operating fluid in the transmitter's units.
    const FlowData& flow = calculation.Flow[0];
    sender.SendGiven(process, QStringLiteral("SubstanceName"), calculation.Substance[0].Name);
    const FlowMeterReferences references = SendFluidConditions(sender, calculation, true);

    // The tag number of the order: the first characters as tag, the rest as description.
    const QString tag = device.Scale.Variables.value(QStringLiteral("TAG_NO"));
    sender.Send(process, QStringLiteral("Tag"), tag.left(choices.tagLength));
    sender.Send(process, QStringLiteral("Description"), tag.mid(choices.tagLength));
    if (choices.messageWithOrder)
    {
        if (!orderPosition.isEmpty())
            sender.Send(process, QStringLiteral("Message"), QStringLiteral("P/A: %1").arg(orderPosition));
    }
    else if (!device.LifetimeSerialNo.isEmpty()) // without one the device keeps its message
        sender.Send(process, QStringLiteral("Message"), QStringLiteral("S/N: ") + device.LifetimeSerialNo);

    // The upper range value in the transmitter's unit.
    const PhysicalValue converted = ConvertToTransmitter(flow.MaxFlow, 0, "Key_MDB_Factor_UFlowRate", calculation, model);
    SendLinearizationReferences(sender, calculation, converted.Value, converted.UnitIndex, references, nullptr);

    // The row flows are in the calculation's unit: where the transmitter's unit differs, they are
    // scaled by the ratio of the two maxima. A maximum that the conversion turned into 0 (a volume
    // flow without its density) gives no flow in the transmitter's unit: no point is sent.
    const double maximum = flow.MaxFlow.Value;
    const bool unconvertible = maximum != 0.0 && converted.Value == 0.0;
    const bool withRatio =
        unconvertible || (converted.Value != 0.0 && RoundSignificant(std::fabs(maximum - converted.Value), 4) > 0.0);
    const double ratio = unconvertible ? 0.0 : withRatio ? maximum / converted.Value : 1.0;
    QList<double> points;
    for (const ResultRow& row : calculation.Results.ResultData)
        points << row.FlowSubstance;
    for (const HartDefaultRow& row : FlowPointRows(points, converted.Value, withRatio, ratio))
        sender.SendRow(linearization, "Q", row);
    if (choices.scaleRows)
        for (const HartDefaultRow& row : DeviceScaleRows(device))
            sender.Send(linearization, HartDefaultRowName("SKT", row.index), row.text);
    for (const HartDefaultRow& row : StoredCurrentRows(device, model, calculation, m_substanceDb))
        sender.Send(linearization, HartDefaultRowName("I", row.index), row.text);

    for (int i = 0; CHartPage* page = GetHartPage(i); ++i)
        page->setData();
    TellNotTransferred(sender);
    return TRUE;
}

void CHartDeviceModule::SendCatalogueCodes(CNamedValueEmitter& sender, const QString& group,
                                           const DeviceData& selection)
{
    // A part of the selection nobody chose is withheld: the device keeps its own code for it.
    const QString special = QStringLiteral("M2Special");
    const auto send = [&](const char* name, int id, const char* table, const char* idColumn) {
        if (!IsChosenCatalogueId(id))
            sender.Withhold(group, QLatin1String(name));
        else if (!table)
            sender.Send(group, QLatin1String(name), id);
        else
            sender.Send(group, QLatin1String(name),
                        LoadTableRecord(id, QLatin1String(table), QLatin1String(idColumn), special));
    };
    send("DeviceType", selection.DeviceTypeId, "TQS_Type_Extra_Data", "Id");
    send("Display", selection.IndicatorId, nullptr, nullptr);
    send("ConeSize", selection.ConeSize, nullptr, nullptr);
    send("ConeType", selection.ConeId, "TQS_Cone_Extra_Data", "TQS_ID");
    send("FloatShape", selection.FloatId, "TQS_Float_Extra_Data", "TQS_ID");
    send("FloatMaterial", selection.FloatMaterialId, "TQS_FloatMaterial_Extra_Data", "FloatMaterialId");
}

void CHartDeviceModule::SendTypeCode(CNamedValueEmitter& sender, const QString& group, bool withIndicator)
{
    // The type's description (and the indicator's): withheld without a chosen type.
    const DeviceData& selection = m_hostData->m_DeviceData;
    if (!IsChosenCatalogueId(selection.DeviceTypeId))
        sender.Withhold(group, QStringLiteral("TypeCode"));
    else
        sender.Send(group, QStringLiteral("TypeCode"),
                    withIndicator ? TypeCodeText() : CatalogueText(QStringLiteral("Type"), selection.DeviceTypeId).trimmed());
}
