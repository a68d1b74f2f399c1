// The scale output devices that the program offers, one list for the scale page's output choice,
// the output configuration page and the configuration page's default output.
#pragma once

#include <QList>

class CProgramSettings;

namespace ScaleOutputDevices
{
// The string ids of the devices' names, in list order.
constexpr int Printer = 180;
constexpr int FobaLaser = 177;
constexpr int Eps = 319;
constexpr int Plotter = 321;
constexpr int MarkUs = 403;
constexpr int All[] = {Printer, FobaLaser, Eps, Plotter, MarkUs};

// The devices offered with these settings: the two laser modules only when the settings do not
// hide them (no settings: both hidden).
QList<int> Offered(const CProgramSettings* settings);
} // namespace ScaleOutputDevices
