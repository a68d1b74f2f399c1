// The registered window messages of the calibration program: every name the program, its plug-ins
// and the selection program use to notify each other, with who sends it to whom, how, and what the
// two parameters carry. One table by name; each message is registered once per process (the
// platform's table gives every module the same number for a name, any letter case), the
// process-wide objects register them in their construction steps, and MessageId registers a
// message on first use for code that runs without them (tests, tools).
//
// Transport: a sent message runs the receiver's handler and waits for its result; a posted one is
// queued and has none. A posted message never carries an address: text that travels with it goes
// in the event's payload (Platform::CMessageEvent::payload), as UTF-8.
#pragma once

#include "WinTypes.h"

#include <QString>

#include <cstddef>

enum class MirentolMessage : int
{
    // Page protocol: a container drives its pages (CDialogPage routes them to virtual operations).
    DialogPageLeave,
    DialogPageEnter,
    DialogBeforeDataLoaded,
    DialogAfterDataLoaded,
    DialogDataNew,
    // HART link and transmitter values.
    InitHartComm,
    HartWriteData,
    HartReadData,
    HartTimerDataAvailable,
    HartDeviceLost,
    HartDeviceReconnect,
    HartDeviceWrongModule,
    HartCommandHolderSetElement,
    // Automation run: posted to every open thread dialog.
    StartHochtankAutomation,
    LoadedTransmitter,
    ReadTransmitter,
    TransferredTransmitterData,
    WrittenTransmitter,
    TransferredTransmitterDataToTqs,
    UpdatedActiveDialog,
    // Main window and dialogs.
    DestroyWizard,
    UpdateDeviceDisplay,
    ConversionWizardConversionComplete,
    LoadDpxFile,
    // Auto update progress.
    AutoUpdateDownloadFile,
    AutoUpdateSetFileSize,
    AutoUpdateDownloaded1Kb,

    Count
};

enum class MessageTransport
{
    Sent,
    Posted,
    SentOrPosted
};

struct MessageDefinition
{
    MirentolMessage message;
    const char* name;
    // Construction step of the process-wide objects that registers it: 1 (conversion wizards, page
    // protocol, HART link), 3 (automation), 6 (main window and dialogs), 10 (auto update).
    int registrationStep;
    MessageTransport transport;
    // Sender and receiver, wParam, lParam (and payload), and the meaning of the result.
    const char* contract;
};

// The table, in the order of MirentolMessage.
const MessageDefinition* MessageVocabulary(size_t* count);
const MessageDefinition& MessageDefinitionOf(MirentolMessage message);
// The entry of a name (any letter case); null for a name outside the vocabulary.
const MessageDefinition* FindMessage(const QString& name);

// lParam of LoadedTransmitter: 0 when the page found a transmitter its module supports; otherwise
// the reason in the low word and the polling address asked in the high word.
namespace LoadedTransmitterFailure
{
constexpr int NoDevice = 1;
constexpr int UnsupportedDevice = 2;
inline LPARAM Make(int reason, int pollingAddress) { return static_cast<LPARAM>((pollingAddress & 0xFFFF) << 16 | (reason & 0xFFFF)); }
inline int Reason(LPARAM lParam) { return static_cast<int>(lParam & 0xFFFF); }
inline int PollingAddress(LPARAM lParam) { return static_cast<int>((lParam >> 16) & 0xFFFF); }
} // namespace LoadedTransmitterFailure

// The number of a message; registered on first use.
UINT MessageId(MirentolMessage message);
// Registers the messages of one construction step (see MessageDefinition::registrationStep).
void RegisterMessages(int step);
