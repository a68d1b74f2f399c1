// The device selection every plug-in's defaults share: a catalogue choice the document does not
// hold (0 in a new document or a selection handed over without that part, -1 where a list had no
// entry marked) is not sent, so the device keeps its own value; the chosen ones are sent; the
// operator is told once, in one box, when something was not transferred. Nor is an order number,
// serial number or substance name the document lacks sent as an empty text.
#pragma once

#include "ExtensionTestHost.h"
#include "Prompt.h"
#include "RecordingAnswerer.h"
#include "TqsData.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

// Runs the defaults (load) on selections chosen in full, in part and not at all, and checks the
// keys "<model>.Device.<name>" received and the boxes that begin with note. typeCode: the family
// sends the type code, which goes with the device type.
inline void ExpectOnlyTheChosenSelectionSent(CExtensionTestHost& host, const std::function<BOOL()>& load,
                                             const QString& model, bool typeCode, const QString& note)
{
    const char* const names[] = {"DeviceType", "Display", "ConeSize", "ConeType", "FloatShape", "FloatMaterial"};
    const struct
    {
        const char* name;
        // Device type, indicator, cone size, cone, float and float material.
        int ids[6];
    } cases[] = {
        {"a selection in full", {4, 4, 4, 20, 10, 1}},
        {"no selection", {0, 0, 0, 0, 0, 0}},
        {"a hand-over without indicator and float material", {5, 0, 5, 21, 11, 0}},
        {"no device type, lists without an entry marked", {0, -1, 4, -1, 10, 1}},
    };
    const DeviceData kept = host.m_data.m_DeviceData;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DeviceData& selection = host.m_data.m_DeviceData;
        int* const fields[] = {&selection.DeviceTypeId, &selection.IndicatorId, &selection.ConeSize,
                               &selection.ConeId,       &selection.FloatId,     &selection.FloatMaterialId};
        for (int i = 0; i < 6; ++i)
            *fields[i] = c.ids[i];
        TestSupport::RecordingAnswerer answerer;
        {
            Platform::CPromptAnswererScope scope(&answerer);
            ASSERT_TRUE(load()) << c.name;
        }
        bool withheld = false;
        for (int i = 0; i < 6; ++i)
        {
            const QString key = model + QStringLiteral(".Device.") + QLatin1String(names[i]);
            EXPECT_EQ(host.ReceivedCount(key), c.ids[i] > 0 ? 1 : 0) << names[i];
            withheld = withheld || c.ids[i] <= 0;
        }
        if (typeCode)
        {
            const QString key = model + QStringLiteral(".Device.TypeCode");
            if (c.ids[0] > 0)
            {
                EXPECT_EQ(host.ReceivedCount(key), 1);
                EXPECT_FALSE(host.Received(key).isEmpty());
            }
            else
                EXPECT_EQ(host.ReceivedCount(key), 0);
        }
        int notes = 0;
        for (const Platform::PromptRequest& request : answerer.asked)
            if (request.text.startsWith(note))
                ++notes;
        EXPECT_EQ(notes, withheld ? 1 : 0);
    }
    host.m_data.m_DeviceData = kept;

    // An order without order number (none, or the new document's "0"), serial number and substance
    // name: nothing is sent from the empty fields (no order of the position alone, ".001" or
    // "0.001"), the device keeps its own texts.
    const QString orderNumber = host.m_data.m_Commission.PaNo;
    DeviceEntry& device = host.m_data.m_Devices[host.m_data.m_CurrentDevice];
    const QString serial = device.LifetimeSerialNo;
    device.LifetimeSerialNo.clear();
    QString& substance = host.m_data.m_Calculations[0].Substance[0].Name;
    const QString substanceName = substance;
    substance.clear();
    for (const char* none : {"", "0"})
    {
        SCOPED_TRACE(std::string("an order without number, serial number and substance name; PA number \"") + none + "\"");
        host.m_data.m_Commission.PaNo = QString::fromLatin1(none);
        host.m_received.clear();
        {
            TestSupport::RecordingAnswerer answerer;
            Platform::CPromptAnswererScope scope(&answerer);
            ASSERT_TRUE(load());
        }
        for (const char* name : {"Device.SerialNo", "Device.ProductionOrder", "PocessConditions.SubstanceName"})
            EXPECT_EQ(host.ReceivedCount(model + QLatin1Char('.') + QLatin1String(name)), 0) << name;
        for (const TransmitterVariable& value : host.m_received)
            EXPECT_FALSE(value.value.contains(QStringLiteral(".001"))) << value.name.toStdString();
    }
    host.m_data.m_Commission.PaNo = orderNumber;
    device.LifetimeSerialNo = serial;
    substance = substanceName;
}

// The selection test of the production defaults of a plug-in's fixture (PluginTestFixture): its
// module, made for a user of level 3 without the link; note: the first words of the box.
#define MIRENTOL_PLUGIN_DEFAULTS_SELECTION_TEST(Fixture, model, typeCode, note)                          \
    TEST_F(Fixture, ACatalogueChoiceTheRecordDoesNotHoldIsNotSent)                                     \
    {                                                                                                  \
        CreateModule(3, false);                                                                        \
        ExpectOnlyTheChosenSelectionSent(                                                              \
            *host,                                                                                     \
            [this] {                                                                                   \
                host->m_received.clear();                                                              \
                QString error;                                                                         \
                return module->LoadProductionDefaults(0, error, nullptr);                              \
            },                                                                                         \
            model, typeCode, note);                                                                    \
    }
