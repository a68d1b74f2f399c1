// The order position the plug-ins' defaults tests start from, one row of values a family, the
// defaults run afresh, and the rule that every value goes as text under the model's own keys.
#pragma once

#include "ExtensionTestHost.h"
#include "TransmitterHartModule.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

// A family's order position: order 4711, its device selection (indicator 4) and substance, in
// volume flow (2 in the document) at operating conditions (2), flow 0's maximum and the flow points,
// and the fluid's density (with its norm value) and viscosity as a calculation gives them.
struct DefaultsOrder
{
    // The selection's ids: device type, cone size, cone, float and float material.
    struct
    {
        int type, coneSize, cone, floatShape, floatMaterial;
    } device;
    QString substance;
    PhysicalValue maximum;
    std::vector<double> points;
};

inline PhysicalValue PhysicalValueOf(double value, int unit, double norm = 0.0)
{
    PhysicalValue v;
    v.Value = value;
    v.UnitIndex = unit;
    v.NormValue = norm;
    return v;
}

// Flow 0's maximum and one result row a flow point in calculation 0.
inline void SetDefaultsFlowPoints(CTqsData& data, const std::vector<double>& points, const PhysicalValue& maximum)
{
    CalculationData& calculation = data.m_Calculations[0];
    calculation.Flow[0].MaxFlow = maximum;
    InitResultRows(&calculation.Results, static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        calculation.Results.ResultData[static_cast<int>(i)].FlowSubstance = points[i];
}

inline void PrepareDefaultsOrder(CTqsData& data, const DefaultsOrder& order)
{
    data.m_Commission.PaNo = QStringLiteral("4711");
    data.m_DeviceData.DeviceTypeId = order.device.type;
    data.m_DeviceData.IndicatorId = 4;
    data.m_DeviceData.ConeSize = order.device.coneSize;
    data.m_DeviceData.ConeId = order.device.cone;
    data.m_DeviceData.FloatId = order.device.floatShape;
    data.m_DeviceData.FloatMaterialId = order.device.floatMaterial;
    CalculationData& calculation = data.m_Calculations[0];
    calculation.Substance[0].Name = order.substance;
    calculation.Substance[0].Density = PhysicalValueOf(998.2, calculation.Substance[0].Density.UnitIndex);
    calculation.Substance[0].Viscosity = PhysicalValueOf(1.002, calculation.Substance[0].Viscosity.UnitIndex, 1.002);
    calculation.Flow[0].FlowType = 2;
    calculation.Flow[0].VolumeReference = 2;
    SetDefaultsFlowPoints(data, order.points, order.maximum);
}

// The module's production defaults of calculation 0, with what the host received before cleared;
// the error text in *error.
inline BOOL LoadDefaultsAfresh(CExtensionTestHost& host, CTransmitterHartModule& module, QString* error = nullptr)
{
    host.m_received.clear();
    QString text;
    const BOOL result = module.LoadProductionDefaults(0, text, nullptr);
    if (error)
        *error = text;
    return result;
}

// Every value received is text under a key of the model ("TavorB." and so on).
inline void ExpectEveryValueTextUnder(const CExtensionTestHost& host, const QString& prefix)
{
    for (const TransmitterVariable& value : host.m_received)
    {
        EXPECT_TRUE(value.name.startsWith(prefix)) << value.name.toStdString();
        EXPECT_EQ(value.type, TRANSMITTER_TYPE_STRING) << value.name.toStdString();
    }
}

// Every field a note of values not transferred, or a refused write, names: the list of each of its
// paragraphs opening with "Nicht in den Transmitter übernommen: ", "Nicht geschrieben: " or their
// English words. Each must be a name the operator finds on a page, never a bare number.
inline void ExpectFieldsNamedByName(const QString& box)
{
    static const QRegularExpression list(
        QStringLiteral("^(?:Nicht in den Transmitter übernommen|Nicht geschrieben|Not transferred into the transmitter|"
                       "Not written): (.+)\\.$"),
        QRegularExpression::MultilineOption);
    int lists = 0;
    for (auto it = list.globalMatch(box); it.hasNext(); ++lists)
        for (const QString& name : it.next().captured(1).split(QStringLiteral(", ")))
            EXPECT_TRUE(name.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
                << "field \"" << name.toStdString() << "\" in " << box.toStdString();
    EXPECT_GT(lists, 0) << box.toStdString();
}
