// Documents with every field away from its reset value, for round trips and the benchmark.
#pragma once

#include "TqsData.h"

#include <QString>

namespace SampleDocument
{
// A physical value whose numbers need all seventeen digits, or are tiny, to survive.
inline PhysicalValue Value(double base, int unit, const char* name)
{
    PhysicalValue v;
    // A third of most numbers has no exact binary form, so a writer that rounds to fewer than
    // seventeen digits brings back another value.
    v.Value = base / 3.0;
    v.MinRange = -base * 1e-12;
    v.MaxRange = base * 1e15 + 0.5;
    v.NormValue = base * 0.1;
    v.UnitIndex = unit;
    v.ConversionFactor = 1.0 / 7.0;
    v.ConversionOffset = 273.0;
    // The remainder keeps the sign of unit: 7 gives 1, 27 gives 0 and the user unit -1 gives -1.
    v.ConversionFlags = unit % 3;
    v.UnitName = QString::fromUtf8(name);
    return v;
}

// Fills both substances and flows. n goes into the name, type, concentration and flow limits, so
// neighbouring calculations differ and a reader that swaps or repeats them is caught.
inline CalculationData Calculation(int n, int rows)
{
    CalculationData c;
    // Markup characters and both kinds of quote make the writer escape attribute text.
    c.Name = QStringLiteral("Rechnung %1 <\"&'>").arg(n);
    c.Type = n % 3;
    c.Version = "3.1.0.7";
    c.CoreVersion = "2.0";
    c.DbVersion = "17";
    c.SubstDbVersion = QStringLiteral("Rev %1").arg(n);
    for (int j = 0; j < 2; ++j)
    {
        SubstanceData& s = c.Substance[j];
        s.Name = j ? QString::fromUtf8("Wasser / Water") : QString::fromUtf8("Äthanol 96 % – rein");
        s.Formula = "C2H5OH";
        // Calculation 0 gets 96.5, a text the bad-input cases search for in the written file, as
        // they do for the pressure drop 0.0321.
        s.Concentration = 96.5 + n;
        s.Aggregate = j ? 5 : 2;
        s.Temperature = Value(20.0 + n, 1, "°C");
        s.Pressure = Value(1.5, 2, "bar");
        s.PressureReference = 3;
        s.Density = Value(0.789, 27, "kg/m³");
        s.DensityReference = 1;
        // Index -1 marks a user unit. Both substances carry the same one, and a test counts on it
        // being the document's sole user unit.
        s.Viscosity = Value(1.2e-7, -1, "* Engler");
        s.CompressibilityFactor = 0.99912345678;
        FlowData& f = c.Flow[j];
        f.MaxFlow = Value(1000.0 * (n + 1), 7, "m³/h");
        f.MinFlow = 0.1;
        f.FlowType = 2 - j;
        f.VolumeReference = 1 + j;
        c.Results.Ruppel[j] = 123.456 * (j + 1);
        c.Results.AlphaM[j] = 0.0123 * (j + 1);
        c.Results.qMax[j] = 1e-300 * (j + 1);
        c.Results.qMin[j] = -2.5 * (j + 1);
    }
    c.Results.ScaleType = 2;
    c.Results.ErrorCode = 4;
    c.Results.WarningCode = 0x104;
    for (int i = 0; i < rows; ++i)
        c.Results.ResultData.append({i / 3.0, i / 7.0, i * 1.1, i * 1.3, 0.5 + i, 100.0 - i, 0.61, 0.62, 4.0 + i * 1.6});
    c.Results.WasTemperatureCorrectionApplied = 1;
    c.Results.PressureDrop = 0.0321;
    c.IoConversionFactor = 0.000001234567890123;
    c.IoMassFlowUnitId = 74;
    c.IoVolumeFlowUnitId = 19;
    return c;
}

// Pass the number of calculations the document really holds, because the scales refer to them by
// index.
inline DeviceEntry Device(int n, int calculations)
{
    DeviceEntry d;
    d.TagNo = QStringLiteral("FT-%1").arg(100 + n);
    d.LifetimeSerialNo = QStringLiteral("SN %1\nzweite Zeile").arg(n);
    ScaleSettings& s = d.Scale;
    s.ScaleDefinitionFile = "Standard";
    s.ScaleDefinitionId = 17 + n;
    s.AutoSelectSubdivisions = 0;
    s.Variables.insert("_UNIT_", QString::fromUtf8("m³/h"));
    s.Variables.insert("_RP1_SKT_", "12.5");
    s.Variables.insert("leer", "");
    s.Properties.append({3, 7, {{"Color", "#ff0000"}, {"Text", "  mit Leerzeichen  "}}});
    for (int idx = 0; idx < 2; ++idx)
    {
        ::ScaleData& data = s.ScaleData[idx];
        // Wraps the index into the existing calculations: n = 2 with three of them gives 2, then
        // 0. The divisor 1 avoids a division by zero when there are none.
        data.CalculationIdx = (n + idx) % (calculations ? calculations : 1);
        data.NumSubdivisions = 5 + idx;
        for (int i = 0; i <= 10; ++i)
        {
            data.FlowValues.append(i * 0.1 * (n + 1));
            data.SktValues.append(i * 10.0 / 3.0);
        }
    }
    s.Layers.append({1, 1, 0});
    s.Layers.append({4, 0, 1});
    d.Transmitter.SetString("TavorDX.Device.SerialNo", QStringLiteral("S%1").arg(n));
    d.Transmitter.SetTqsId("TavorDX.Device.SerialNo", 9);
    d.Transmitter.SetInt("TavorDX.Device.Unit", 19);
    d.Transmitter.SetDouble("TavorDX.Linearization.Q_01", 1.0 / 3.0);
    // Comes after the setters so that the snapshot holds these values. A save test later sets the
    // unit to 20 and expects the snapshot to still say 19.
    d.Transmitter.TakeSnapshot();
    return d;
}

// A document with the given numbers of calculations (each with rows result rows) and devices.
inline void Fill(CTqsData& doc, int calculations, int devices, int rows)
{
    doc.Reset(false);
    doc.m_Commission.PaNo = "4711";
    doc.m_Commission.VkNo = "K-0815";
    doc.m_Commission.PositionNo = 65535;
    doc.m_Commission.YearIdx = 6;
    doc.m_Commission.RevisionIndex = 3;
    doc.m_Commission.Remarks = QString::fromUtf8("  Bemerkung: Ölstand\n\tprüfen ]]> <ende>  ");
    for (int i = 0; i < calculations; ++i)
    {
        const CalculationData c = Calculation(i, rows);
        doc.AddCalculation(&c);
    }
    // AddCalculation leaves the current index at -1, so it is set here. The first device becomes
    // current through AddDevice itself.
    if (calculations)
        doc.m_CurrentCalculation = 0;
    DeviceData& d = doc.m_DeviceData;
    // Positional values, which must follow the member order of DeviceData.
    d = {3, "Typ 3", 15, "DN 15", 2, "Konus K2", 4, "Schwebekörper", 1, 2, "Luft", 5, "1.4571",
         6, "Skala", 7, "HART", 8, 1, 0, "AR-15", 12.5, 3.25e-3, 7.9, 1, 0.0, QString(), 1};
    for (int i = 0; i < devices; ++i)
    {
        const DeviceEntry device = Device(i, calculations);
        doc.AddDevice(&device);
    }
    SecurityData& s = doc.m_Security;
    s.OverrideRuMin = 1;
    s.OverrideRuMax = 0;
    s.OverrideRuTableMin = 0;
    s.OverrideDeltaLimits = 1;
    s.OverrideSmallScaleLength = 1;
    // Single-digit month, day and time parts show whether the writer pads with zeros. Tests rely
    // on this entry being the first of exactly two.
    s.Revisions.append({"meier", QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC), "3.1.0.7"});
    s.Revisions.append({QString::fromUtf8("Müller"), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59), Qt::UTC), "3.2"});
}
} // namespace SampleDocument
