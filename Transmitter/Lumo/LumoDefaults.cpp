// The Lumo module's production defaults: what the calibration program already knows about the
// current device (its selection and order data, the program database's catalogues, the chosen
// calculation) sent as the device's named transmitter values before the transmitter is configured.
#include "LumoModule.h"

#include "HartDefaults.h"

BOOL CLumoModule::LoadProductionDefaults(int calculationIndex, QString& errorText, CTqsProductionDb*)
{
    FlowMeterDefaults choices;
    choices.model = QStringLiteral("Lumo");
    // The device page splits order, position and revision out of the serial number.
    choices.serialFromOrder = true;
    choices.typeCodeWithIndicator = false;
    choices.messageWithOrder = false;
    choices.scaleRows = false;
    return LoadFlowMeterDefaults(calculationIndex, errorText, choices);
}
