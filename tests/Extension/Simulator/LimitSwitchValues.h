// The limit switches the output-limits page tests give a device whose read 153 answers per
// "Limit Switch": B1 on the flow at 80 l/h with 5 l/h hysteresis (its function as the test
// chooses), B2 on the counter at 1000 l.
#pragma once

#include <QString>

#include <gtest/gtest.h>

template <class Profile>
void SetLimitSwitches(Profile& profile, const char* functionB1)
{
    const struct
    {
        int index;
        const char* field;
        const char* value;
    } values[] = {{1, "Function", functionB1},   {1, "Flow Limit Value", "80"},      {1, "Hysteresis Value", "5"},
                  {1, "Flow Limit Unit", "138"}, {1, "Counter Limit Value", "0"},    {1, "Counter Limit Unit", "41"},
                  {2, "Function", "2"},          {2, "Flow Limit Value", "0"},       {2, "Hysteresis Value", "0"},
                  {2, "Flow Limit Unit", "138"}, {2, "Counter Limit Value", "1000"}, {2, "Counter Limit Unit", "41"}};
    for (const auto& v : values)
        ASSERT_TRUE(profile.SetIndexedValueText(153, v.index, QLatin1String(v.field), QLatin1String(v.value))) << v.field;
}
