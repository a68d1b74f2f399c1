/*
 * Turns readings in many units into fixed norm units and back, and into the units a transmitter
 * module knows. ComputeNormValue does the raw arithmetic; UpdateSubstanceNormValues stores its
 * results in the NormValue fields, and the density, flow and unit functions read those fields
 * instead of recomputing them. Norm values must therefore be current before these functions are
 * called. ConvertUnit finds the target unit in the database and inverts the arithmetic;
 * ComputeIoConversion builds on it to get a flow factor and the codes of a mass and a volume unit.
 */
#include "NormValues.h"

#include "DoubleFormat.h"
#include "ProgramEnvironment.h"
#include "TqsData.h"
#include "TraceLog.h"
#include "UnitTableReader.h"

#include <cmath>

namespace
{
// An empirical viscosity scale: polynomial below the threshold, linear above it.
struct ViscosityScale
{
    int bit;
    double c[6];
    double threshold;
    double slope;
};

// Coefficients stand by rising power, c[0] being the constant term. The first entry whose bit is
// set wins.
const ViscosityScale kViscosityScales[] = {
    {CONVERSION_ENGLER, {-10.090347, 9.7609695, 1.771457, -0.83990584, 0.12794194, -0.006620375}, 7.0, 7.575},
    {CONVERSION_SAYBOLD, {-13.575711, 0.57175777, -0.004146809, 2.52081e-05, -7.7e-08, 1e-10}, 230.0, 0.21978},
    {CONVERSION_REDWOOD, {-11.626867, 0.5276389, -0.002756355, 1.34062e-05, -3.29e-08, 3.3e-11}, 204.0, 0.24696},
};

CTraceLogger ConversionLogger()
{
    return CTraceLog::GetInstance()->GetLogger("CTqsData", LOG_PARENT);
}

bool IsGas(const SubstanceData* s)
{
    return (s->Aggregate & AGGREGATE_GAS) != 0;
}

// The density that converts a volume flow: at normal conditions for normal volumes.
double FlowDensity(const FlowData* f, const SubstanceData* s)
{
    return f->VolumeReference == 1 ? GetNormalDensity(s) : GetOperatingDensity(s);
}

// How ConvertUnit treats the table of a key.
enum class UnitMode
{
    Plain,
    Flow,
    Pressure
};

struct UnitTable
{
    const char* key;
    const char* idColumn;
    // Row id of the unit that ConvertUnit uses when the value has no unit or the module names no
    // target.
    int standardUnit;
    UnitMode mode;
    // Loads a unit of the table into the value (flow rates: all units, not only the program's).
    int (*read)(CUnitTableReader& db, int id, PhysicalValue* value);
};

// The lambdas capture nothing, which lets them convert to the plain function pointer. ConvertUnit
// also passes the key to the database as the table's name.
const UnitTable kUnitTables[] = {
    {"Key_MDB_Factor_UDensity", "ID", 27, UnitMode::Plain,
     [](CUnitTableReader& db, int id, PhysicalValue* v) { return db.ReadDensityUnit(id, v); }},
    {"Key_MDB_Factor_UFlowRate", "ID", 2, UnitMode::Flow,
     [](CUnitTableReader& db, int id, PhysicalValue* v) { return db.ReadFlowRateUnit(id, v, false); }},
    {"Key_MDB_Factor_UPressure", "ID", 2, UnitMode::Pressure,
     [](CUnitTableReader& db, int id, PhysicalValue* v) { return db.ReadPressureUnit(id, v); }},
    {"Key_MDB_Factor_UTemperature", "Id", 1, UnitMode::Plain,
     [](CUnitTableReader& db, int id, PhysicalValue* v) { return db.ReadTemperatureUnit(id, v); }},
    {"Key_MDB_Factor_UViscosity", "ID", 3, UnitMode::Plain,
     [](CUnitTableReader& db, int id, PhysicalValue* v) { return db.ReadViscosityUnit(id, v); }},
};

// Integer columns of a unit row, with the diagnostics of a failed or empty query.
bool ReadRow(CUnitTableReader* db, const QString& table, const QString& idColumn, int id, const QStringList& columns,
             QList<int>& values)
{
    QString statement;
    switch (db->ReadUnitColumns(table, idColumn, id, columns, values, &statement))
    {
    case CUnitTableReader::RowResult::Found:
        return true;
    case CUnitTableReader::RowResult::NotFound:
        ConversionLogger().LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "no data found in '%s' for %s=%d",
                                 table.toUtf8().constData(), idColumn.toUtf8().constData(), id);
        return false;
    case CUnitTableReader::RowResult::Failed:
        break;
    }
    ConversionLogger().LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "error executing SQL '%s'",
                             statement.toUtf8().constData());
    return false;
}
} // namespace

// A given density multiplies the sum of scaled reading and offset. A scale bit discards that
// result, density included, and starts again from the raw reading: Engler 8 is above 7 and gives 8
// * 7.575 = 60.6, while 1 goes through the polynomial and gives about 0.72.
double ComputeNormValue(PhysicalValue v, const double* density)
{
    double r = v.Value * v.ConversionFactor + v.ConversionOffset;
    if ((v.ConversionFlags & CONVERSION_MULTI_DENSITY) && density)
        r *= *density;
    for (const ViscosityScale& scale : kViscosityScales)
    {
        if (!(v.ConversionFlags & scale.bit))
            continue;
        const double q = v.Value;
        if (q >= scale.threshold)
            return q * scale.slope;
        r = 0.0;
        for (int k = 0; k < 6; ++k)
            r += scale.c[k] * std::pow(q, k);
        // The polynomials turn negative for small readings (Engler 0 gives -10.09), so the result
        // stops at 0.
        return r < 0.0 ? 0.0 : r;
    }
    return r;
}

// The order matters: the flow and both density getters read the norm values of density, pressure
// and temperature, so these are stored first. Viscosity comes last because it may need the
// operating density. With a null record nothing is changed and the result is 0.
int UpdateSubstanceNormValues(SubstanceData* s, FlowData* f, double* normalDensity, double* operatingDensity)
{
    if (!s || !f)
        return 0;
    s->Density.NormValue = ComputeNormValue(s->Density, nullptr);
    // Made absolute before it is stored: 5 bar gauge becomes 6.013, 0.2 bar below atmosphere
    // becomes 0.813.
    double p = ComputeNormValue(s->Pressure, nullptr);
    if (s->PressureReference == PRESSURE_GAUGE)
        p += kNormalPressure;
    else if (s->PressureReference == PRESSURE_BELOW_ATMOSPHERE)
        p = kNormalPressure - p;
    s->Pressure.NormValue = p;
    s->Temperature.NormValue = ComputeNormValue(s->Temperature, nullptr);
    f->MaxFlow.NormValue = GetFlowNormValue(f, s);
    if (normalDensity)
        *normalDensity = GetNormalDensity(s);
    const double e = GetOperatingDensity(s);
    if (operatingDensity)
        *operatingDensity = e;
    s->Viscosity.NormValue = ComputeNormValue(s->Viscosity, &e);
    return 1;
}

int UpdateNormValues(CalculationData* c)
{
    if (!c)
        return 0;
    const int a = UpdateSubstanceNormValues(&c->Substance[0], &c->Flow[0], nullptr, nullptr);
    const int b = UpdateSubstanceNormValues(&c->Substance[1], &c->Flow[1], nullptr, nullptr);
    return a && b ? 1 : 0;
}

// Gas law with compressibility: 0.0012 kg/l at 10.13 bar, 546 K and Z = 1 gives 0.0012 * 10 / 2 =
// 0.006.
double OperatingFromNormalDensity(double rho, double p, double T, double Z)
{
    // Without temperature or compressibility (not entered yet) the density is unknown.
    if (T == 0.0 || Z == 0.0)
        return 0.0;
    return rho * p / kNormalPressure * kNormalTemperature / T * 1.0 / Z;
}

// Inverse of OperatingFromNormalDensity: 0.006 kg/l under the same conditions gives 0.0012 again.
// Only the pressure can be a zero divisor here.
double NormalFromOperatingDensity(double rho, double p, double T, double Z)
{
    if (p == 0.0)
        return 0.0;
    return rho * kNormalPressure / p * T / kNormalTemperature * Z;
}

// Converts only a gas whose density was not given at normal conditions (reference 1); otherwise
// the stored norm density is the answer. GetOperatingDensity mirrors this.
double GetNormalDensity(const SubstanceData* s)
{
    if (!s)
        return 0.0;
    if (IsGas(s) && s->DensityReference != 1)
        return NormalFromOperatingDensity(s->Density.NormValue, s->Pressure.NormValue, s->Temperature.NormValue,
                                          s->CompressibilityFactor);
    return s->Density.NormValue;
}

double GetOperatingDensity(const SubstanceData* s)
{
    if (!s)
        return 0.0;
    if (IsGas(s) && s->DensityReference == 1)
        return OperatingFromNormalDensity(s->Density.NormValue, s->Pressure.NormValue, s->Temperature.NormValue,
                                          s->CompressibilityFactor);
    return s->Density.NormValue;
}

// Flow type 2 needs the density to become a mass flow: 10 with factor 1000, offset 0 and density
// 0.8 gives 10000 * 0.8 = 8000 kg/h. NormToDisplayFlow picks the same density and returns to 10.
double DisplayToNormFlow(double x, const FlowData* f, const SubstanceData* s)
{
    if (!f || !s)
        return 0.0;
    double r = x * f->MaxFlow.ConversionFactor + f->MaxFlow.ConversionOffset;
    if (f->FlowType == 2)
        r *= FlowDensity(f, s);
    return r;
}

double NormToDisplayFlow(double x, const FlowData* f, const SubstanceData* s)
{
    // A unit without factor cannot give a display value.
    if (!f || !s || f->MaxFlow.ConversionFactor == 0.0)
        return 0.0;
    double r = (x - f->MaxFlow.ConversionOffset) / f->MaxFlow.ConversionFactor;
    if (f->FlowType == 2)
    {
        const double d = FlowDensity(f, s);
        if (d != 0.0)
            r /= d;
    }
    return r;
}

double GetFlowNormValue(const FlowData* f, const SubstanceData* s)
{
    return f ? DisplayToNormFlow(f->MaxFlow.Value, f, s) : 0.0;
}

double GetFlowDisplayValue(const FlowData* f, const SubstanceData* s)
{
    return f ? NormToDisplayFlow(f->MaxFlow.NormValue, f, s) : 0.0;
}

int ReadTableIntById(CUnitTableReader* db, const QString& table, const QString& idColumn,
                     const QString& valueColumn, int id)
{
    QList<int> values;
    if (!db || !ReadRow(db, table, idColumn, id, {valueColumn}, values))
        return -1;
    // QList::value gives 0 for an empty list.
    return values.value(0);
}

bool IsLiquidDensity(double normDensity)
{
    return normDensity > 0.35;
}

bool CheckAggregateDensity(const SubstanceData* s, QString message)
{
    // Compares two yes/no answers: 1.0 kg/l without the liquid bit disagrees and warns, 0.0013
    // without it agrees. A density of 0 or less is not judged.
    if (!s || s->Density.NormValue <= 0.0 ||
        IsLiquidDensity(s->Density.NormValue) == ((s->Aggregate & AGGREGATE_LIQUID) != 0))
        return false;
    // Caption: the program's name and "Warnung".
    ShowProgramMessage(message, ProgramText(63) + QLatin1String(": ") + ProgramText(290), kPromptWarningStyle);
    return true;
}

// Tries the module's own code for the unit first, then the target unit named in the "_UM" column,
// then the table's standard unit. A value without a unit goes straight to the standard unit. An
// unknown key, a null database, or a row or target that cannot be read gives v back unchanged.
PhysicalValue CTqsData::ConvertUnit(PhysicalValue v, int pressureReference, CUnitTableReader* db,
                                    const QString& tableKey, const QString& moduleColumn, const FlowData* flow,
                                    const SubstanceData* substance)
{
    const UnitTable* table = nullptr;
    for (const UnitTable& t : kUnitTables)
        if (tableKey == QLatin1String(t.key))
            table = &t;
    if (!table || !db)
    {
        ConversionLogger().LogAt(LOG_ERROR, __LINE__, TRACE_FILE, "unknown unit table %s",
                                 tableKey.toUtf8().constData());
        return v;
    }
    const QString idColumn = QLatin1String(table->idColumn);

    PhysicalValue r;
    table->read(*db, table->standardUnit, &r);
    // Taking the norm value as the reading holds as long as the standard unit is the norm unit
    // itself.
    r.Value = v.NormValue;
    r.NormValue = v.NormValue;

    if (v.UnitIndex <= 0)
    {
        r.UnitIndex = ReadTableIntById(db, tableKey, idColumn, moduleColumn, table->standardUnit);
        return r;
    }

    QList<int> row;
    if (!ReadRow(db, tableKey, idColumn, v.UnitIndex,
                 {moduleColumn, moduleColumn + QLatin1String("_UM"), moduleColumn + QLatin1String("_UM_SKIP_CONVERSION")},
                 row))
        return v;
    const int moduleCode = row.value(0);
    const int target = row.value(1);
    const bool skip = row.value(2) != 0;

    // The module knows this unit, so the reading stays and only the index changes from table id to
    // module code.
    if (moduleCode >= 1)
    {
        v.UnitIndex = moduleCode;
        return v;
    }
    if (target <= 0)
    {
        ConversionLogger().LogAt(LOG_WARN, __LINE__, TRACE_FILE,
                                 "Unit %d should need conversion for module '%s' but no conversion unit was "
                                 "specified in the db. Usin std. unit!",
                                 v.UnitIndex, moduleColumn.toUtf8().constData());
        return r;
    }
    if (!table->read(*db, target, &r))
    {
        ConversionLogger().LogAt(LOG_ERROR, __LINE__, TRACE_FILE,
                                 "Could not load target unit %d for conversion of unit %d in module '%s'", target,
                                 v.UnitIndex, moduleColumn.toUtf8().constData());
        return v;
    }
    if (skip)
    {
        r.Value = v.Value;
        r.NormValue = v.NormValue;
    }
    else if (table->mode == UnitMode::Flow)
    {
        // The copy takes the target unit and leaves the caller's record alone, while its flow type
        // and volume reference still select the density.
        FlowData f = flow ? *flow : FlowData();
        f.MaxFlow = r;
        r.Value = GetFlowDisplayValue(&f, substance);
    }
    else
    {
        // Undoes the norm value in reverse order: density, pressure reference, offset, factor. For
        // a gauge reading, 6.013 bar with factor 0.001 and offset 0 gives 5 / 0.001 = 5000.
        double value = v.NormValue;
        if ((r.ConversionFlags & CONVERSION_MULTI_DENSITY) && substance)
        {
            const SubstanceData& s = *substance;
            const double density = s.DensityReference == 2
                                       ? s.Density.NormValue
                                       : OperatingFromNormalDensity(s.Density.NormValue, s.Pressure.NormValue,
                                                                    s.Temperature.NormValue, s.CompressibilityFactor);
            if (density != 0.0)
                value /= density;
        }
        if (table->mode == UnitMode::Pressure && pressureReference == PRESSURE_GAUGE)
            value -= kNormalPressure;
        value -= r.ConversionOffset;
        r.Value = r.ConversionFactor != 0.0 ? value / r.ConversionFactor : 0.0;
    }
    // The target is a row id of the table; the result must carry the module's code for it.
    const int code = ReadTableIntById(db, tableKey, idColumn, moduleColumn, target);
    if (code < 0)
        return v;
    r.UnitIndex = code;
    return r;
}

// Each output is optional and cleared first, so a null record or database leaves zeros. A
// conversion made just for a unit code is skipped when its output is null.
void CTqsData::ComputeIoConversion(const CalculationData* c, CUnitTableReader* db, const QString& moduleColumn,
                                   double* factor, int* massUnit, int* volumeUnit)
{
    if (factor)
        *factor = 0.0;
    if (massUnit)
        *massUnit = 0;
    if (volumeUnit)
        *volumeUnit = 0;
    if (!c || !db)
        return;
    const FlowData& flow = c->Flow[0];
    const SubstanceData& s = c->Substance[0];
    const PhysicalValue& F = flow.MaxFlow;
    const QString key = QStringLiteral("Key_MDB_Factor_UFlowRate");
    const auto convert = [&](const PhysicalValue& v) { return ConvertUnit(v, 0, db, key, moduleColumn, &flow, &s); };

    const bool standard = db->IsStandardVolumeReference(F.UnitIndex);
    const PhysicalValue m = convert(F);
    // Ratio of the original reading to the converted one: 10 against 10000 gives 0.001. It stays 1
    // for equal readings, a converted reading of 0 or a standard volume reference.
    const double k = RoundSignificant(std::fabs(F.Value - m.Value), 4) > 0.0 && !standard && m.Value != 0.0
                         ? F.Value / m.Value
                         : 1.0;
    double f = 0.0;
    if (flow.FlowType == 1)
    {
        const bool liquid = (s.Aggregate & AGGREGATE_LIQUID) != 0;
        PhysicalValue volume = F;
        volume.UnitIndex = liquid ? 2 : 7;
        const double f0 = liquid ? 1.0 : 1000.0;
        if (volumeUnit)
            *volumeUnit = convert(volume).UnitIndex;
        if (massUnit)
            *massUnit = m.UnitIndex;
        const double divisor = m.ConversionFactor * k;
        // With a divisor of 1, a gas of 0.0012 kg/l gives 1.2 and a liquid of 0.8 kg/l gives 0.8.
        f = divisor != 0.0 ? GetOperatingDensity(&s) * f0 / divisor : 0.0;
    }
    else
    {
        if (volumeUnit)
            *volumeUnit = m.UnitIndex;
        PhysicalValue mass = F;
        mass.UnitIndex = 74;
        if (massUnit)
            *massUnit = convert(mass).UnitIndex;
        // With k = 1 and factor 1000, a liquid of 0.8 kg/l gives 800. A gas takes the density that
        // fits the flow's volume reference.
        f = k * F.ConversionFactor;
        if (IsGas(&s))
            f *= FlowDensity(&flow, &s);
        else
            f *= s.Density.NormValue;
    }
    if (factor)
        *factor = f;
}

// Reads and writes the same record. Without a database the three fields become 0.
void CTqsData::UpdateIoConversion(CalculationData* c, CUnitTableReader* db, const QString& moduleColumn)
{
    if (c)
        ComputeIoConversion(c, db, moduleColumn, &c->IoConversionFactor, &c->IoMassFlowUnitId,
                            &c->IoVolumeFlowUnitId);
}
