// The linearisation table of the flow-meter families as the simulated transmitter answers it.
#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QtGlobal>
#include <QString>

#include <QStringList>

#include <array>
#include <string>
#include <vector>

// The device's percent table in the simulator profile of a flow-meter family, commands 146 (x and
// y) and 168 (x and SKT): points as (x percent of the end value, y percent of 4..20 mA, SKT) from
// index 0 (the rest point) on; the other indices of the thirteen unused (x -1). The conditions (144)
// name the last index of the table, as a device does after it took the table.
template <class SimulatorProfile>
void SetPercentTable(SimulatorProfile& profile, const std::vector<std::array<const char*, 3>>& points)
{
    for (int index = 0; index < 13; ++index)
    {
        const bool used = index < static_cast<int>(points.size());
        const QString x = used ? QLatin1String(points[index][0]) : QStringLiteral("-1");
        profile.SetIndexedValueText(146, index, QStringLiteral("x Value"), x);
        profile.SetIndexedValueText(146, index, QStringLiteral("y Value"), used ? QLatin1String(points[index][1]) : QStringLiteral("0"));
        profile.SetIndexedValueText(168, index, QStringLiteral("x Value"), x);
        profile.SetIndexedValueText(168, index, QStringLiteral("y Value"), used ? QLatin1String(points[index][2]) : QStringLiteral("0"));
    }
    profile.Simulator().SetValueText(144, QStringLiteral("Table Index"),
                                     QString::number(points.empty() ? 0 : static_cast<int>(points.size()) - 1));
}

// The table a simulated transmitter process is started with (points as SetPercentTable takes
// them): its end value is MIRENTOL_SIMULATED_TABLE_END in l/h (100 when not given), its table
// status valid. Nothing without points.
template <class SimulatorProfile>
void SeedPercentTable(SimulatorProfile& profile, const std::vector<std::array<QByteArray, 3>>& seeded)
{
    if (seeded.empty())
        return;
    std::vector<std::array<const char*, 3>> points;
    for (const auto& point : seeded)
        points.push_back({point[0].constData(), point[1].constData(), point[2].constData()});
    SetPercentTable(profile, points);
    auto& simulator = profile.Simulator();
    simulator.SetValueText(144, QStringLiteral("FS Calibration Value"),
                           qEnvironmentVariable("MIRENTOL_SIMULATED_TABLE_END", QStringLiteral("100")));
    simulator.SetValueText(144, QStringLiteral("Calibration Unit Code"), QStringLiteral("138"));
    simulator.SetValueText(142, QStringLiteral("Table Status"), QStringLiteral("1"));
}

// The table the device holds, as one text: its conditions' table index and end value, its table
// and configuration status (142), then the thirteen rows of both series as x/y.
template <class SimulatorProfile>
std::string HeldTable(SimulatorProfile& profile)
{
    auto& simulator = profile.Simulator();
    QStringList parts{simulator.ValueText(144, QStringLiteral("Table Index")),
                      simulator.ValueText(144, QStringLiteral("FS Calibration Value")),
                      simulator.ValueText(142, QStringLiteral("Table Status")),
                      simulator.ValueText(142, QStringLiteral("Configuration Status"))};
    for (int index = 0; index < 13; ++index)
        for (int read : {146, 168})
            parts << profile.IndexedValueText(read, index, QStringLiteral("x Value")) + QLatin1Char('/') +
                         profile.IndexedValueText(read, index, QStringLiteral("y Value"));
    return parts.join(QLatin1Char(' ')).toStdString();
}
