/*
 * Makes the TavorB application object on first use and gives the framework this plug-in's own text
 * ids. The ids are set in the constructor, so they are in place before InitInstance runs. Later
 * calls return the same object without initialising it again.
 */
#include "TavorBApp.h"

#include "HartTextIds.h"

namespace
{
// The framework's texts under the ids of TavorB's string table; texts TavorB does not have stay
// unset (0) and show as the framework's placeholder.
HartTextIds TavorBTextIds()
{
    HartTextIds ids;
    ids.deviceCaption = 1014;
    ids.commandNotSent = 1018;
    ids.error = 1019;
    ids.errorInCommand = 1021;
    ids.noCommandData = 1022;
    ids.noCyclicData = 1023;
    ids.noDriver = 1025;
    ids.readError = 1027;
    ids.tipChanged = 1028;
    ids.writeError = 1029;
    ids.noSelection = 1030;
    ids.info = 1031;
    ids.linearizationError = 1032;
    ids.noCommandsToSend = 1036;
    ids.noDocument = 1039;
    ids.calculationOutOfRange = 1040;
    ids.logCaption = 1047;
    ids.processConditionsCaption = 1049;
    ids.dateFormat = 1054;
    ids.testOk = 1055;
    ids.deviceNotRead = 1058;
    ids.entryNotUsed = 0;
    ids.setCommandField = 0;
    ids.statusMapRead = 0;
    ids.getCommandField = 0;
    ids.statusMapReset = 0;
    ids.statusMapWritten = 0;
    ids.lowFlowCutoffValuesMissing = 0;
    ids.userDefinedUnit = 0;
    // Taken by reference, so that -1 is written into the entries of ids and not into copies.
    for (int& name : ids.variableNames)
        name = -1;
    return ids;
}
} // namespace

CTavorBApp::CTavorBApp() : CTransmitterApp(QStringLiteral("TavorB"), TranslationResource)
{
    SetHartTextIds(TavorBTextIds());
}

CTavorBApp::~CTavorBApp() = default;

CTavorBApp& TavorBApp()
{
    static CTavorBApp application;
    // A static of its own, so InitInstance runs once and only after the constructor has finished.
    static const bool initialised = application.InitInstance() != FALSE;
    (void)initialised;
    return application;
}
