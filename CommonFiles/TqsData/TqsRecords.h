// The plain value records of the calibration document: a physical quantity with its unit, the
// operating and reference substance with their flows, the calculation results, one calculation, the
// order identification, the chosen device, the limit overrides with the revisions, one device with
// its reference-scale settings and named transmitter values, and the key of an order record.
//
// Pages, plug-ins, the files and the databases read and write the fields directly. Every record is
// in its reset state after construction; Reset returns it there. Unit indexes are ids of the unit
// tables of the substance database; 0 or less marks a user unit known only by name and conversion.
#pragma once

#include "SameValues.h"
#include "TqsTransmitterData.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

// Bits of PhysicalValue::ConversionFlags.
enum ConversionFlag : int
{
    CONVERSION_MULTI_DENSITY = 1, // the norm value is multiplied by the operating density
    CONVERSION_ENGLER = 2,
    CONVERSION_SAYBOLD = 4,
    CONVERSION_REDWOOD = 8
};

// Bits of SubstanceData::Aggregate.
enum AggregateBit : int
{
    AGGREGATE_LIQUID = 1,
    AGGREGATE_GAS = 2,
    AGGREGATE_STANDARD = 4
};

// One measured or calculated quantity in its display unit, with the conversion into the norm unit of
// its kind: norm = Value * ConversionFactor + ConversionOffset.
struct PhysicalValue
{
    double Value = 0.0;
    double MinRange = 0.0;
    double MaxRange = 0.0;
    double NormValue = 0.0;
    int UnitIndex = 0;
    double ConversionFactor = 0.0;
    double ConversionOffset = 0.0;
    int ConversionFlags = 0;
    QString UnitName;

    void Reset() { *this = PhysicalValue(); }
    // Numbers nearly equal, index and flags equal, unit texts equal or spelt with plain digits for
    // one of the built-in units 1, 2, 7, 27, 29, 74.
    bool IsEqual(const PhysicalValue& other) const;
    bool operator==(const PhysicalValue&) const = default;
};

bool PhysicalValuesEqual(PhysicalValue a, PhysicalValue b);

// Pressure references.
enum PressureReferenceType : int
{
    PRESSURE_GAUGE = 1,
    PRESSURE_ABSOLUTE = 2,
    PRESSURE_BELOW_ATMOSPHERE = 3
};

struct SubstanceData
{
    QString Name;
    QString Formula;
    double Concentration = 100.0; // percent
    int Aggregate = 1;            // 1 liquid, 2 gas, 5/6 liquid/gas standard substance
    PhysicalValue Temperature;    // norm unit K
    PhysicalValue Pressure;       // norm unit bar absolute
    int PressureReference = PRESSURE_GAUGE;
    PhysicalValue Density; // norm unit kg/l
    int DensityReference = 2; // 1 at normal conditions, 2 at operating conditions
    PhysicalValue Viscosity; // norm unit mPa.s
    double CompressibilityFactor = 1.0;

    void Reset() { *this = SubstanceData(); }
    bool operator==(const SubstanceData&) const = default;
};

struct FlowData
{
    PhysicalValue MaxFlow; // full scale; norm unit kg/h
    double MinFlow = 0.0;  // in the unit of MaxFlow
    int FlowType = 0;      // 1 mass flow, 2 volume flow
    int VolumeReference = 0; // volume flow: 1 at normal conditions, 2 at operating conditions

    void Reset() { *this = FlowData(); }
    bool operator==(const FlowData&) const = default;
};

struct ResultRow
{
    double FlowSubstance = 0.0;
    double FlowSubstanceCorrected = 0.0;
    double FlowReference = 0.0;
    double FlowReferenceUncorrected = 0.0;
    double Delta = 0.0;
    double ScaleLength = 0.0;
    double AlphaSubstance = 0.0;
    double AlphaReference = 0.0;
    double OutputMa = 0.0;

    void Reset() { *this = ResultRow(); }
    bool operator==(const ResultRow&) const = default;
};

// Results of one calculation; the pairs hold the operating substance first, the reference second.
struct CalculationResults
{
    double Ruppel[2] = {0.0, 0.0};
    double AlphaM[2] = {0.0, 0.0};
    double qMax[2] = {0.0, 0.0};
    double qMin[2] = {0.0, 0.0};
    int ScaleType = -1;
    int ErrorCode = 0;
    int WarningCode = 0;
    QList<ResultRow> ResultData;
    double CoreScaleLength = 0.0; // in memory only
    int WasTemperatureCorrectionApplied = 0;
    double PressureDrop = 0.0;

    void Reset() { *this = CalculationResults(); }
    bool operator==(const CalculationResults&) const = default;
};

// With rowsOnly empties the result table, else resets all; nothing for none.
void ResetResults(CalculationResults* results, bool rowsOnly);
// Replaces the result table by n rows of zeros (none for n of 0 or less).
void InitResultRows(CalculationResults* results, int n);

struct CalculationData
{
    QString Name;
    int Type = 0; // 0 to 2
    QString Version;
    QString CoreVersion;
    QString DbVersion;
    QString SubstDbVersion;
    SubstanceData Substance[2]; // operating, reference
    FlowData Flow[2];
    CalculationResults Results;
    int NeedsRecalculation = 0;
    int IsModified = 0;
    double IoConversionFactor = 0.0;
    int IoMassFlowUnitId = 0;
    int IoVolumeFlowUnitId = 0;

    void Reset() { *this = CalculationData(); }
    bool operator==(const CalculationData&) const = default;
};

void CopySubstanceData(SubstanceData* destination, SubstanceData source);
void CopyFlowData(FlowData* destination, FlowData source);

// A revision date: the local wall-clock date and time as read off the clock, held as UTC so that no
// time zone or daylight-saving rule ever shifts it.
QDateTime RevisionDate(const QDate& date, const QTime& time);
// The date of an empty revision: 1899-12-30 00:00:00.
QDateTime EmptyRevisionDate();

struct RevisionEntry
{
    QString User;
    QDateTime Date = EmptyRevisionDate(); // see RevisionDate
    QString Version;

    void Reset() { *this = RevisionEntry(); }
    bool operator==(const RevisionEntry&) const = default;
};

struct SecurityData
{
    int OverrideRuMin = 0;
    int OverrideRuMax = 0;
    int OverrideRuTableMin = 1;
    int OverrideDeltaLimits = 0;
    int OverrideSmallScaleLength = 0;
    QList<RevisionEntry> Revisions; // oldest first

    void Reset() { *this = SecurityData(); }
    static void ClearRevisions(SecurityData* security);
    bool operator==(const SecurityData&) const = default;
};

struct CommissionData
{
    QString PaNo = QStringLiteral("0");
    QString VkNo = QStringLiteral("0");
    uint16_t PositionNo = 0;
    int Revision = 0; // not in the document file
    uint8_t YearIdx = 0;
    uint16_t RevisionIndex = 0;
    QString Remarks;
    int WriteProtected = 0; // not in the document file
    // The selection program's customer, reference and tag line, joined by CR LF (not in the
    // document file).
    QString Customer;

    void Reset() { *this = CommissionData(); }
    bool operator==(const CommissionData&) const = default;
};

struct DeviceData
{
    int DeviceTypeId = 0;
    QString DeviceTypeName;
    int ConeSize = 0;
    QString ConeSizeName;
    int ConeId = 0;
    QString ConeName;
    int FloatId = 0;
    QString FloatName;
    int DampingManually = 0;
    int DampingType = 0;
    QString DampingTypeName;
    int FloatMaterialId = 0;
    QString FloatMaterialName;
    int IndicatorId = 0;
    QString IndicatorName;
    int OutputSignalId = 0;
    QString OutputSignalName;
    int DeviceDataId = 0;
    int TenPercentScale = 0;
    int UseStandardData = 1;
    QString AlphaRuTable;
    double FloatDiameter = 0.0;
    double FloatMass = 0.0;
    double FloatDensity = 0.0;
    int IsFloatHorizontal = 0;
    double PressureDrop = 0.0; // production database only
    QString DeviceName;        // in memory only
    int DoTemperatureCorrection = 0;

    void Reset() { *this = DeviceData(); }
    bool operator==(const DeviceData&) const = default;
};

struct ScaleLayer
{
    int LayerId = -1;
    int IsVisible = 0;
    int IsPrintable = 0;

    void Reset() { *this = ScaleLayer(); }
    bool operator==(const ScaleLayer&) const = default;
};

struct ScalePropertyItem
{
    QString Name;
    QString Value;

    bool operator==(const ScalePropertyItem&) const = default;
};

struct ScaleProperty
{
    int LayerId = -1;
    int ObjectId = -1;
    QList<ScalePropertyItem> Items;

    void Reset() { *this = ScaleProperty(); }
    bool operator==(const ScaleProperty&) const = default;
};

struct ScaleData
{
    int CalculationIdx = -1;
    int NumSubdivisions = -1;
    QList<double> FlowValues; // filled pairwise with SktValues
    QList<double> SktValues;

    void Reset() { *this = ScaleData(); }
    bool operator==(const ScaleData& other) const
    {
        return CalculationIdx == other.CalculationIdx && NumSubdivisions == other.NumSubdivisions &&
               SameValues(FlowValues, other.FlowValues) && SameValues(SktValues, other.SktValues);
    }
};

struct ScaleSettings
{
    QString ScaleDefinitionFile;
    int ScaleDefinitionId = -1;
    int AutoSelectSubdivisions = 1;
    QMap<QString, QString> Variables;
    QList<ScaleProperty> Properties;
    ::ScaleData ScaleData[2];
    QList<ScaleLayer> Layers;

    void Reset() { *this = ScaleSettings(); }
    bool operator==(const ScaleSettings&) const = default;

    // The value of the item (name compared exactly) of the first property of that layer and object;
    // empty when there is no such property or item.
    QString GetProperty(int layerId, int objectId, const QString& item) const
    {
        for (const ScaleProperty& each : Properties)
            if (each.LayerId == layerId && each.ObjectId == objectId)
            {
                for (const ScalePropertyItem& entry : each.Items)
                    if (entry.Name == item)
                        return entry.Value;
                return QString();
            }
        return QString();
    }
    // Sets the item (name compared exactly) of the object's property, adding the item, or the
    // property of that layer and object, when there is none yet.
    void SetProperty(int layerId, int objectId, const QString& item, const QString& value)
    {
        ScaleProperty* property = nullptr;
        for (ScaleProperty& each : Properties)
            if (each.LayerId == layerId && each.ObjectId == objectId)
            {
                property = &each;
                break;
            }
        if (!property)
        {
            Properties.append(ScaleProperty{layerId, objectId, {}});
            property = &Properties.last();
        }
        for (ScalePropertyItem& each : property->Items)
            if (each.Name == item)
            {
                each.Value = value;
                return;
            }
        property->Items.append(ScalePropertyItem{item, value});
    }
};

struct DeviceEntry
{
    QString TagNo;
    QString LifetimeSerialNo;
    ScaleSettings Scale;
    CTqsTransmitterData Transmitter;

    void Reset();
    bool operator==(const DeviceEntry&) const = default;
};

struct TqsOrderKey
{
    QString BARC;
    QString KOMN;
    uint16_t POSI = 0;
    int Revision = 0;

    void Clear() { *this = TqsOrderKey(); }
    // The key as logs and messages show it: "PA: <BARC>, VK: <KOMN>, POS: <POSI, 3 digits>", with
    // ", rev: <revision>" when the revision is not 0.
    QString Format() const;
    bool operator==(const TqsOrderKey&) const = default;
};

// A record's lock row as one program wrote it: the user, the computer and the time (to the
// second) of the lock. A program knows the rows it wrote by these three: no two programs write the
// same three for one record (a program that takes a row over writes a later time), so a row with
// the same user and computer but another time is another program's. Empty: no row.
struct RecordLockRow
{
    QString user;     // trimmed
    QString computer; // as stored
    QDateTime since;
    bool IsEmpty() const { return user.isEmpty() && computer.isEmpty() && !since.isValid(); }
    // The time as it is stored: its wall-clock date and time, whatever time zone a driver gives it.
    bool operator==(const RecordLockRow& other) const
    {
        return user == other.user && computer == other.computer && since.isValid() == other.since.isValid() &&
               since.date() == other.since.date() && since.time() == other.since.time();
    }
};
