// Calibration documents for the production database's tests and benchmark: the model's sample
// calculations, with devices and order data in the forms the database keeps (texts without
// surrounding blanks and within their columns, lists in the order the tables give them back, a
// linearisation of their own).
#pragma once

#include "SampleDocument.h"
#include "TqsData.h"

#include <QString>

namespace ProductionSample
{
// Transmitter values in name order, as the table gives them back.
inline DeviceEntry Device(int n, int calculations, int points = 10)
{
    DeviceEntry d;
    d.TagNo = QStringLiteral("FT-%1 'Zulauf'").arg(100 + n);
    d.LifetimeSerialNo = QStringLiteral("SN-%1").arg(5000 + n);
    ScaleSettings& s = d.Scale;
    s.ScaleDefinitionFile = "Standard.xml";
    s.ScaleDefinitionId = 17 + n;
    s.AutoSelectSubdivisions = 0;
    s.Variables.insert("_UNIT_", QString::fromUtf8("m³/h"));
    s.Variables.insert("_RP1_SKT_", "12.5");
    s.Variables.insert("_RP2_SKT_", "0.25");
    s.Properties.append({1, 2, {{"Font", "Arial"}}});
    s.Properties.append({3, 7, {{"Color", "#ff0000"}, {"Text", "mit 'Zeichen'"}}});
    for (int idx = 0; idx < 2; ++idx)
    {
        ::ScaleData& data = s.ScaleData[idx];
        data.CalculationIdx = (n + idx) % (calculations ? calculations : 1);
        data.NumSubdivisions = 5 + idx;
        for (int i = 0; i <= points; ++i)
        {
            data.FlowValues.append(i * 0.1 * (n + 1));
            data.SktValues.append(i * 10.0 / 3.0);
        }
    }
    s.Layers.append({1, 1, 0});
    s.Layers.append({4, 0, 1});
    d.Transmitter.SetInt("TavorDX.Device.Address", 3);
    d.Transmitter.SetString("TavorDX.Device.SerialNo", QStringLiteral("S%1").arg(n));
    d.Transmitter.SetDouble("TavorDX.Linearization.I_00", 4.0);
    d.Transmitter.SetDouble("TavorDX.Linearization.I_01", 20.0 / 3.0);
    d.Transmitter.SetDouble("TavorDX.Linearization.SKT_00", 0.0);
    d.Transmitter.SetDouble("TavorDX.Linearization.SKT_01", 10.0 / 3.0);
    d.Transmitter.SetDouble("TavorDX.Output.Damping", 1.0 / 3.0);
    d.Transmitter.TakeSnapshot();
    return d;
}

// The model's sample document with the given numbers of calculations (each with rows result rows)
// and devices, under the order key 4711 / K-0815 / 7 / revision.
inline void Fill(CTqsData& doc, int calculations, int devices, int rows, int revision = 0)
{
    SampleDocument::Fill(doc, calculations, 0, rows);
    doc.m_Commission.PositionNo = 7;
    doc.m_Commission.Revision = revision;
    doc.m_Commission.Remarks = QString::fromUtf8("Bemerkung: Ölstand 'voll'\n\tprüfen");
    doc.m_DeviceData.ConeName = "Konus 'K2'";
    doc.m_DeviceData.IsFloatHorizontal = 5;
    doc.m_DeviceData.PressureDrop = 0.0625;
    for (int i = 0; i < devices; ++i)
    {
        const DeviceEntry device = Device(i, calculations);
        doc.AddDevice(&device);
    }
    doc.m_UserName = "tester";
}
} // namespace ProductionSample
