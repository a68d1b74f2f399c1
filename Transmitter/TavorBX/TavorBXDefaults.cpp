// The TavorBX module's production defaults: what the calibration program knows about the current
// device (its selection, the calculation, the scale and the order) sent in one pass as the
// device's named transmitter values, then every page reloads from the document.
#include "TavorBXModule.h"

#include "HartDefaults.h"

BOOL CTavorBXModule::LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb*)
{
    FlowMeterDefaults choices;
    choices.model = QStringLiteral("TavorBX");
    return LoadFlowMeterDefaults(calculationIndex, errorText, choices);
}
