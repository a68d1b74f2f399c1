// The preconditions every plug-in's defaults share: without a current device, or with a
// calculation the document does not have, nothing is sent and the error is the plug-in's own text.
#pragma once

#include "ExtensionTestHost.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>

// Runs the defaults (load: calculation index, error text) for no device, a device behind the last,
// a calculation behind the last and a negative one; each fails with the plug-in's text and sends
// nothing. The current device is left at none.
inline void ExpectNoDefaultsWithoutDeviceOrCalculation(CExtensionTestHost& host,
                                                      const std::function<BOOL(int, QString&)>& load,
                                                      const QString& noDeviceText, const QString& badCalculationText)
{
    const int calculations = static_cast<int>(host.m_data.m_Calculations.size());
    const struct
    {
        int device;
        int calculation;
        const QString& error;
    } cases[] = {{-1, 0, noDeviceText},
                 {5, 0, noDeviceText},
                 {0, calculations, badCalculationText},
                 {0, -1, badCalculationText}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "device " << c.device << ", calculation " << c.calculation);
        host.m_data.m_CurrentDevice = c.device;
        host.m_received.clear();
        QString error;
        EXPECT_FALSE(load(c.calculation, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(host.m_received.empty());
    }
}

// The preconditions of the production defaults of a plug-in's fixture (PluginTestFixture): its
// module, made for a user of level 3 without the link, answers with the plug-in's texts.
#define MIRENTOL_PLUGIN_DEFAULTS_PRECONDITIONS_TEST(Fixture, noDeviceText, badCalculationText)            \
    TEST_F(Fixture, WithoutDeviceOrWithABadCalculationNothingIsSent)                                   \
    {                                                                                                  \
        CreateModule(3, false);                                                                        \
        ExpectNoDefaultsWithoutDeviceOrCalculation(                                                    \
            *host,                                                                                     \
            [this](int calculation, QString& error) {                                                  \
                return module->LoadProductionDefaults(calculation, error, nullptr);                    \
            },                                                                                         \
            noDeviceText, badCalculationText);                                                         \
    }
