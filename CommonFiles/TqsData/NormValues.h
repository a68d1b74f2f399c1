// Norm values and unit conversion of the document's records. Norm units: temperature kelvin (273,
// not 273.15, as the offset of degrees Celsius), pressure bar absolute, density kg/l, viscosity
// mPa.s, flow kg/h. Normal conditions are 1.013 bar and 273 K. These work only on the records passed
// in; the conversions into a transmitter module's units are CTqsData::ConvertUnit and its neighbours.
#pragma once

#include "TqsRecords.h"

class CUnitTableReader;

constexpr double kNormalPressure = 1.013; // bar
constexpr double kNormalTemperature = 273.0; // K

// Value * factor + offset; with bit 1 of the flags times the density when one is given; for the
// empirical viscosity scales (bits 2, 4, 8) the reading converted by the scale's formula.
double ComputeNormValue(PhysicalValue value, const double* density);
// Norm values of density, pressure (by its reference), temperature, flow and viscosity (with the
// operating density), in this order; the densities into the outputs when given. Always 1.
int UpdateSubstanceNormValues(SubstanceData* substance, FlowData* flow, double* normalDensity,
                              double* operatingDensity);
// Both substances of the calculation; 1 when both succeed.
int UpdateNormValues(CalculationData* calculation);

double GetNormalDensity(const SubstanceData* substance);
double GetOperatingDensity(const SubstanceData* substance);
double OperatingFromNormalDensity(double density, double pressure, double temperature, double compressibility);
double NormalFromOperatingDensity(double density, double pressure, double temperature, double compressibility);

// Flow between display unit and kg/h; 0 when a record is missing. A factor of 0 (a unit that
// cannot convert) gives 0 on the way back, a density of 0 leaves the flow undivided.
double DisplayToNormFlow(double flow, const FlowData* flowData, const SubstanceData* substance);
double NormToDisplayFlow(double flow, const FlowData* flowData, const SubstanceData* substance);
double GetFlowNormValue(const FlowData* flowData, const SubstanceData* substance);
double GetFlowDisplayValue(const FlowData* flowData, const SubstanceData* substance);

// The integer in the value column of the unit table's row with the id; -1 on failure.
int ReadTableIntById(CUnitTableReader* db, const QString& table, const QString& idColumn,
                     const QString& valueColumn, int id);

// True for a norm density above 0.35 kg/l.
bool IsLiquidDensity(double normDensity);
// When the substance's density (above 0) and its aggregate state disagree (a liquid density for a
// gas or a gas density for a liquid), shows the message as a warning; true when it was shown.
bool CheckAggregateDensity(const SubstanceData* substance, QString message);
