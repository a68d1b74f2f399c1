// The string ids through which the framework shows its texts. Each plug-in compiles the framework in
// with its own string table, so the ids are the plug-in's: it sets them once at start (the
// defaults are those of the TavorDX family) and the framework's controls, holder, pages and module
// look them up in the plug-in's application object.
#pragma once

#include <QString>

struct HartTextIds
{
    int deviceCaption = 1017;      // title of the device page
    int commandNotSent = 1020;     // a value that did not come from the device
    int error = 1021;              // caption of error boxes
    int errorInCommand = 1023;     // "%s": the command's error text
    int noCommandData = 1024;      // the driver has no such command
    int noCyclicData = 1025;       // the cyclic commands could not be started
    int noDriver = 1026;           // no module or no driver
    int readError = 1028;          // tip of a failed read, "%s": the error text
    int tipChanged = 1029;         // tip of a changed value, "%s" read and "%s" shown
    int writeError = 1030;         // tip of a failed write
    int info = 1031;               // caption of notes
    int noCommandsToSend = 1035;   // a write without changes
    int linearizationError = 1038; // the device refused its linearisation table
    int noSelection = 1041;        // a combo box without selection
    int calculationOutOfRange = 1042; // the defaults' calculation index is not valid
    int noDocument = 1043;         // the defaults find no calibration data or no current device
    int logCaption = 1046;         // title of the log page
    int processConditionsCaption = 1049; // title of the process-conditions page
    int dateFormat = 1056;         // a date field not in DD.MM.YYYY
    int entryNotUsed = 1065;       // the list entry of a catalogue value the device does not use
    int setCommandField = 1018;    // "%s": a request field that could not be set
    int statusMapRead = 1019;      // the status mapping was read
    int getCommandField = 1062;    // "%s": a response field that could not be read
    int statusMapReset = 1063;     // the status mapping was reset to the device's defaults
    int statusMapWritten = 1064;   // the status mapping was written
    int testOk = 1057;             // no error and no warning in the additional status
    int invalidCurrent = 1080;     // a trim without a measured current in mA
    int lowFlowCutoffValuesMissing = 1081; // a cutoff switch while a percentage is empty
    int protectionCodesMissing = 1083; // "%s": the protection file and why it cannot serve
    int notProtected = 1098;       // "%s": the device did not take its protection (its answer)
    int resetAfterCancel = 1105;   // a reset of the linearisation that went through before a cancel
    int resetUnknown = 1116;       // a reset of the linearisation whose answer never came
    int tableFoundOpen = 1117;     // "%s": the device (its name) came with its table under configuration
    int deviceNotRead = 1084;      // a write refused: it would carry values the device has not given
    int readCancelled = 1086;      // a read that the operator cancelled
    int writeCancelled = 1087;     // a write that the operator cancelled
    int notTransferred = 1088;     // "%s": the values the defaults withheld, the record holding no choice
    int notCalculated = 1092;      // "%s": the values the defaults withheld, the calculation giving none
    int notCalculatedWrite = 1093; // "%s": a write refused, it would carry values the calculation gave none for
    int noDensity = 1115;          // why: the record lacks its fluid's density, and the way on
    int serialNumberChange = 1120; // "%s", "%s": a write would change the serial number the device holds
    int userDefinedUnit = 1066;    // list entry of a user-defined unit, followed by the variable
    // Names of the device variables 0 to 6 in that entry (-1: none).
    int variableNames[7] = {1067, 1068, 1069, 1073, 1070, 1071, 1072};
};

const HartTextIds& GetHartTextIds();
void SetHartTextIds(const HartTextIds& ids);
// The text of an id in the current language from the plug-in's application object; "?" without one.
QString HartText(int id);
