/*
 * Keeps the fixed table of message names and turns its entries into the numbers that windows use
 * at run time. MessageId is the way to a number: it looks in g_ids, and on a miss takes the entry
 * through MessageDefinitionOf, has Register obtain the number, and stores it for later calls.
 * RegisterMessages does the same ahead of time for the entries of one step, so both ways fill the
 * same slots and may run in either order. The table is constant; g_ids is the state that changes.
 */
#include "MessageVocabulary.h"

#include "PageMessages.h"
#include "RegisteredMessages.h"

#include <atomic>
#include <iterator>

namespace
{
using M = MirentolMessage;
using T = MessageTransport;

// clang-format off
const MessageDefinition kVocabulary[] = {
    {M::DialogPageLeave, "DIALOG_PAGE_LEAVE", 1, T::Sent,
     "main window's page switch to the page being left; container pages (scale, transmitter, transmitter "
     "protocol) to their inner page; transmitter page to its inner page before initialising the HART link or "
     "writing the transmitter. wParam 0 (transmitter page: 1 or 0), lParam 0 (transmitter page: 2). "
     "Result 0: the page may be left; otherwise stay and abandon the switch or the command"},
    {M::DialogPageEnter, "DIALOG_PAGE_ENTER", 1, T::Sent,
     "after a successful leave, to the page being shown (same senders; the transmitter page also after a "
     "write). wParam 0, lParam 0. Result 0: entered; otherwise the switch ends before the old page is hidden"},
    {M::DialogBeforeDataLoaded, "DIALOG_BEFORE_DATA_LOADED", 1, T::Sent,
     "to every page before a document is loaded from a file or the production database; the transmitter page "
     "passes it on. wParam 0, lParam 0. Result ignored"},
    {M::DialogAfterDataLoaded, "DIALOG_AFTER_DATA_LOADED", 1, T::Sent,
     "to every page after the document was loaded (same senders). wParam 0, lParam 0. Result ignored"},
    {M::DialogDataNew, "DIALOG_DATA_NEW", 1, T::SentOrPosted,
     "sent to every page after a new document; posted to the transmitter page by the navigation bar when "
     "another device becomes current (passed on to its inner pages). wParam 0 new document, 1 device change; "
     "lParam 0. Result ignored"},
    {M::InitHartComm, "INIT_HART_COMM", 1, T::Sent,
     "to the transmitter-protocol page, from the main thread only: the transmitter page's initialise command, "
     "the HART port settings dialog, the transmitter page's reconnect handler. wParam low byte: 0, or the "
     "serial port on reconnection; lParam low word 0, high word 1 = reconnection (no read started). Result 0; "
     "the page then posts LoadedTransmitter to the thread dialogs"},
    {M::HartWriteData, "HART_WRITE_DATA", 1, T::Sent, "registered by every module; nothing sends or handles it"},
    {M::HartReadData, "HART_READ_DATA", 1, T::Sent, "registered by every module; nothing sends or handles it"},
    {M::HartTimerDataAvailable, "HART_TIMER_DATA_AVAILABLE", 1, T::Posted,
     "HART polling thread after each cyclic command to the timer window, and for command 3 to the module's host "
     "window; the driver when its timer stops. wParam 0 or the primary value x 1000, lParam 0 or the loop "
     "current x 1000 (signed, truncated); both 0 empty the measured-value pane"},
    {M::HartDeviceLost, "HART_DEVICE_LOST", 1, T::Posted,
     "HART polling thread when the device stopped answering, to the module's host window (else the timer "
     "window). wParam 0, lParam 0"},
    {M::HartDeviceReconnect, "HART_DEVICE_RECONNECT", 1, T::Posted,
     "HART polling thread when the lost device answers again with a type the module accepts. wParam the serial "
     "port number; the transmitter page sends InitHartComm with it and lParam 0x10000"},
    {M::HartDeviceWrongModule, "HART_DEVICE_WRONG_MODULE", 1, T::Posted,
     "HART polling thread when a device answers whose type the module does not accept. wParam the device type, "
     "lParam 0"},
    {M::HartCommandHolderSetElement, "HART_COMMAND_HOLDER_SET_ELEMENT", 6, T::Sent,
     "never posted: a plug-in's module and command holders to the host's transmitter page for each value they "
     "store. wParam 1 for a value a device read gave, else 0; lParam the address of a record in the sender's "
     "memory (name, value text, database id); the page copies it into the current device's transmitter values "
     "(a device's linearisation table apart from the record's). Result 0; nothing stored for lParam 0 or "
     "without a current device"},
    {M::StartHochtankAutomation, "MSG_START_HOCHTANK_AUTOMATION", 3, T::Posted,
     "the automation dialog to itself, once, at the end of its initialisation. wParam 0, lParam 0"},
    {M::LoadedTransmitter, "MSG_LOADED_TRANSMITTER", 3, T::Posted,
     "transmitter-protocol page at the end of InitHartComm, to all thread dialogs. wParam 1 when the receiver "
     "must start the read itself, 0 when the page started it; lParam 0 when a supported transmitter answered, "
     "otherwise LoadedTransmitterFailure (reason, polling address); also sent by a failed module detection"},
    {M::ReadTransmitter, "MSG_READ_TRANSMITTER", 3, T::Posted,
     "transmitter page after reading the transmitter, to all thread dialogs. wParam 1 read, 0 failed; lParam 1 "
     "when the page itself started the transfer into the transmitter"},
    {M::TransferredTransmitterData, "MSG_TRANSFERRED_TRANSMITTER_DATA", 3, T::Posted,
     "transmitter page after moving the program's data into the plug-in's pages, to all thread dialogs. "
     "wParam 0, lParam 0"},
    {M::WrittenTransmitter, "MSG_WRITTEN_TRANSMITTER", 3, T::Posted,
     "transmitter page after writing the transmitter, to all thread dialogs. wParam 1 written, 0 failed; "
     "lParam 0"},
    {M::TransferredTransmitterDataToTqs, "MSG_TRANSFERRED_TRANSMITTER_DATA_TO_TQS", 3, T::Posted,
     "transmitter page after taking the transmitter's values into the document, to all thread dialogs. "
     "wParam 0, lParam 0"},
    {M::UpdatedActiveDialog, "MSG_UPDATED_ACTIVE_DIALOG", 6, T::Posted,
     "main window's page switch after every completed switch, to all thread dialogs. wParam 0, lParam 0"},
    {M::DestroyWizard, "MESSAGE_DESTROY_WIZARD", 6, T::Posted,
     "calculation converter when a conversion is abandoned, to all thread dialogs (each ends with Cancel). "
     "wParam 0, lParam 0"},
    {M::UpdateDeviceDisplay, "UPDATE_DEVICE_DISPLAY", 6, T::Posted,
     "main window at the end of its initialisation and whenever the device display must be refreshed, and the "
     "navigation bar after a device change, to the navigation bar. wParam 0, lParam 0"},
    {M::ConversionWizardConversionComplete, "IDC_CONVERSION_WIZARD_CONVERSION_COMPLETE", 1, T::Posted,
     "the conversion after a finished conversion and its closing box, to all thread dialogs (the two "
     "conversion wizards). wParam 0, lParam 0"},
    {M::LoadDpxFile, "MIRENTOL_LOAD_DPX_FILE", 6, T::Posted,
     "the selection program, after writing \"Dastrope_Transfer.xml\" into this program's folder, to the "
     "running calibration program's main window (the one message between processes). wParam 0, lParam 0"},
    {M::AutoUpdateDownloadFile, "AUTOUPDATE_DOWNLOAD_FILE", 10, T::Posted,
     "auto update's download and copy routines to their progress window at the start of each file and at its "
     "end. wParam 0, lParam 0; the payload holds the file's name (empty at the end of the file)"},
    {M::AutoUpdateSetFileSize, "AUTOUPDATE_SET_FILESIZE", 10, T::Posted,
     "auto update to its progress window. wParam 0, lParam the file's size in kilobytes"},
    {M::AutoUpdateDownloaded1Kb, "AUTOUPDATE_DOWNLOADED_1KB", 10, T::Posted,
     "auto update to its progress window each time the amount fetched passes another whole kilobyte. "
     "wParam 0, lParam 0"},
};
// clang-format on
static_assert(std::size(kVocabulary) == static_cast<size_t>(MirentolMessage::Count), "one entry per message");

// One slot per message, indexed by the enum value. Static storage starts at zero, and zero means
// "not registered yet", so no separate flag is needed and MessageId works before any explicit
// initialisation.
std::atomic<UINT> g_ids[static_cast<size_t>(MirentolMessage::Count)];

// Obtains the number without storing it; MessageId does the caching. The five page messages must
// come from PageMessage, so that a container's message and the number its pages compare with have
// one source. A new page message needs its own case here, otherwise it would be registered by its
// table name instead.
UINT Register(const MessageDefinition& definition)
{
    // The page protocol has its numbers where the pages keep them.
    switch (definition.message)
    {
    case M::DialogPageLeave:
        return PageMessage::Leave();
    case M::DialogPageEnter:
        return PageMessage::Enter();
    case M::DialogBeforeDataLoaded:
        return PageMessage::BeforeDataLoaded();
    case M::DialogAfterDataLoaded:
        return PageMessage::AfterDataLoaded();
    case M::DialogDataNew:
        return PageMessage::DataNew();
    default:
        // The name alone decides the number, so another module that registers "HART_DEVICE_LOST"
        // can exchange that message with this one without sharing this cache. Changing a name in
        // the table therefore cuts the link to modules that still use the old one.
        return Platform::RegisterWindowMessage(QLatin1String(definition.name));
    }
}
} // namespace

// Hands out the table itself, not a copy: the pointer stays valid while the program's static data
// exists, and the caller does not free it. Pass null for the count when only the first entry is
// wanted; there is no end marker, so a loop needs the count.
const MessageDefinition* MessageVocabulary(size_t* count)
{
    if (count)
        *count = std::size(kVocabulary);
    return kVocabulary;
}

// Uses the enum value directly as the index, so the table rows must stand in enum order. The
// static_assert checks only the number of rows: two swapped rows would still build, yet each
// message would then get the other's name and step. The argument must be a real message, since
// Count would index one past the last row.
const MessageDefinition& MessageDefinitionOf(MirentolMessage message)
{
    return kVocabulary[static_cast<size_t>(message)];
}

// Walks the table in order and compares whole names, ignoring case: "msg_read_transmitter" finds
// its row, while "READ_TRANSMITTER" without the prefix gives null, as does an empty string. The
// result points into the constant table and stays valid. Nothing is registered by a lookup; pass
// the row's message to MessageId for its number.
const MessageDefinition* FindMessage(const QString& name)
{
    for (const MessageDefinition& definition : kVocabulary)
        if (name.compare(QLatin1String(definition.name), Qt::CaseInsensitive) == 0)
            return &definition;
    return nullptr;
}

// Gives the number to send or compare with, taking the slow path only while the slot is still
// zero. Two threads may both find zero and both register; this needs no lock, because the same
// name yields the same number and the second store repeats the first. A result of zero is not
// remembered as done, so the next call would try again.
UINT MessageId(MirentolMessage message)
{
    std::atomic<UINT>& slot = g_ids[static_cast<size_t>(message)];
    // The acquire load pairs with the release store below, so a thread that sees the number also
    // sees what was written before it was stored.
    UINT id = slot.load(std::memory_order_acquire);
    if (id == 0)
    {
        id = Register(MessageDefinitionOf(message));
        slot.store(id, std::memory_order_release);
    }
    return id;
}

// Fills the slots of the rows whose step matches exactly, not those of earlier steps: 3 registers
// the automation messages but leaves those of step 1 alone. A step without rows, such as 2, does
// nothing, and repeating a step only finds the filled slots. The returned numbers are dropped here
// because MessageId has already kept them.
void RegisterMessages(int step)
{
    for (const MessageDefinition& definition : kVocabulary)
        if (definition.registrationStep == step)
            MessageId(definition.message);
}
