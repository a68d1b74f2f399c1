// The flow range every flow-meter family's defaults share: the maximum flow in a unit the
// transmitter lacks (ml/h) goes in its unit (l/h), and the flow points with it. A volume flow's
// norm value carries the density and the conversion divides it out again; without a density that
// conversion gives no number, so neither the range, its unit nor a flow point goes, and the note
// names them. In the transmitter's own unit (l/h) no conversion is needed. A record without a flow
// range (a maximum of 0) sends no range either, nor a flow point of it: the device keeps its own.
// The note names every field by its name; where the record lacks its density, it says so and how
// to go on.
#pragma once

#include "DefaultsOrder.h"
#include "ExtensionTestHost.h"
#include "NormValues.h"
#include "Prompt.h"
#include "RecordingAnswerer.h"
#include "TqsData.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

// Runs the defaults (load) of calculation 0 with a maximum of 100 in l/h and in ml/h, with the
// norm density given and without one, and without a maximum, and checks the keys "<model>.Linearization.FlowMax",
// "...FlowUnit", "<model>.OutputValues.FlowUnit" and the flow points Q_00 to Q_04 received.
inline void ExpectTheFlowRangeInTheTransmittersUnit(CExtensionTestHost& host, const QString& model, double normDensity,
                                                    const std::function<BOOL()>& load)
{
    FlowData& flow = host.m_data.m_Calculations[0].Flow[0];
    SubstanceData& substance = host.m_data.m_Calculations[0].Substance[0];
    const QString none = QStringLiteral("<none>");
    const struct
    {
        double maximum;
        int unit;
        double factor; // of the unit to l/h
        double density;
        QStringList sent; // the maximum, its unit, the flow points 0 to 4
    } cases[] = {
        {100, 2, 1.0, normDensity, {"100", "138", "100", "80", "50", "10", "0"}},
        {100, 10, 0.001, normDensity, {"0.1", "138", "0.1", "0.08", "0.05", "0.01", "0"}},
        {100, 2, 1.0, 0.0, {"100", "138", "100", "80", "50", "10", "0"}},
        {100, 10, 0.001, 0.0, {none, none, none, none, none, none, none}},
        {0, 2, 1.0, normDensity, {none, none, none, none, none, none, none}},
    };
    const auto received = [&host, &model](const QString& name) { return host.Received(model + QLatin1Char('.') + name); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.maximum << " of unit " << c.unit << ", norm density " << c.density);
        // The maximum in the unit, its norm value as the calculation leaves it.
        substance.Density.NormValue = c.density;
        flow.MaxFlow.UnitIndex = c.unit;
        flow.MaxFlow.Value = c.maximum;
        flow.MaxFlow.ConversionFactor = c.factor;
        flow.MaxFlow.NormValue = GetFlowNormValue(&flow, &substance);
        host.m_received.clear();
        TestSupport::RecordingAnswerer notes;
        Platform::CPromptAnswererScope scope(&notes);
        ASSERT_TRUE(load());
        EXPECT_EQ(received(QStringLiteral("Linearization.FlowMax")), c.sent[0]);
        EXPECT_EQ(received(QStringLiteral("Linearization.FlowUnit")), c.sent[1]);
        EXPECT_EQ(received(QStringLiteral("OutputValues.FlowUnit")), c.sent[1]);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(received(QStringLiteral("Linearization.Q_%1").arg(i, 2, 10, QLatin1Char('0'))), c.sent[2 + i])
                << "row " << i;
        if (c.sent[0] == none)
        {
            ASSERT_EQ(notes.asked.size(), 1);
            const QString& note = notes.asked[0].text;
            EXPECT_TRUE(note.contains(QStringLiteral("The calculation gave no value for these."))) << note.toStdString();
            ExpectFieldsNamedByName(note);
            for (const char* words : {"The record lacks the density of its fluid",
                                      "Enter the density on the page \"Fluid\", calculate the record again and transfer "
                                      "it once more with \"TQS -> Transmitter\"."})
                EXPECT_EQ(note.contains(QLatin1String(words)), c.density <= 0) << words << " in " << note.toStdString();
        }
    }
}
