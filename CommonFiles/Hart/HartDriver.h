// The HART master of one user: the command and message tables, frame building and parsing, and one
// transaction at a time with retries under the system-wide mutex "HartModemAccessMutex", so that the
// host, the plug-ins and the polling thread never talk on the modem at the same time. It also
// carries the driver's side of the polling protocol (timer commands, notify window, pause switch).
//
// Windows of the system are QObjects here: results reach them only as posted registered messages.
#pragma once

#include "HartCommand.h"
#include "TraceLog.h"
#include "WinTypes.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class CHartCommunication;
class CTransmitterHartModule;
class TiXmlElement;

namespace Platform
{
class CModuleResources;
}

class CHartDriver
{
public:
    static constexpr int BufferSize = 2048;
    static constexpr int CommandSlots = 1024;
    static constexpr int ModemMutexTimeoutMs = 2500;
    static constexpr int PortLockTimeoutMs = 500;
    static constexpr int WriteTimeoutMs = 2000;
    // Time beyond a request's own time on the line that the port may take to tell that its last
    // byte has left (a USB adapter tells late).
    static constexpr int DrainMarginMs = 100;
    // Longest wait for a response byte between two looks at a stop request of the polling loop.
    static constexpr int StopCheckMs = 20;
    // Short-frame polling addresses are six bits (0 to 63).
    static constexpr int MaxPollingAddress = 0x3F;
    // Whole answers to other requests that a read passes over before its own.
    static constexpr int MaxAnswersAhead = 3;

    // Response codes that mean the same for every command and never carry data: 16 access
    // restricted, 32 busy, 64 command not implemented. They fail a try unless the command's own
    // table gives them another level.
    static constexpr bool IsUniversalErrorCode(BYTE code) { return code == 16 || code == 32 || code == 64; }

    CHartDriver(CHartCommunication* port, BOOL withPollingThread);
    virtual ~CHartDriver();
    CHartDriver(const CHartDriver&) = delete;
    CHartDriver& operator=(const CHartDriver&) = delete;

    void SetModule(CTransmitterHartModule* module);
    CTransmitterHartModule* GetModule() const { return m_module.load(); }

    // Writes the text to the attached module's "Hart.log" and to the trace log.
    virtual void LogMessage(const QString& text, int level, const char* sourceFile = nullptr, int line = 0);
    // The message table's text for a key, or the key itself.
    virtual QString GetMessageText(const QString& key) const;
    void LogWinError(const QString& text, DWORD error, const char* sourceFile = nullptr, int line = 0);

    // Command table documents ("hartdriver" XML).
    BOOL LoadDriverDataFromResource(const Platform::CModuleResources& module, int resourceId,
                                    const QString& language, BOOL keepExisting);
    // The same from the document's text (document name "InternalResource.xml").
    BOOL LoadDriverDataFromText(const QByteArray& xml, const QString& language, BOOL keepExisting);
    BOOL ParseDriverData(const TiXmlElement* element, const QString& language, BOOL keepExisting);
    void ClearCommands();
    BOOL GetCommand(int number, CHartCommand& out) const;
    // Numbers of the commands in the table, ascending.
    std::vector<int> GetCommandNumbers() const;

    // One transaction (tries at least 1); TRUE when the device answered successfully. Only an
    // answer to the request is taken: the command's number, the address asked and, for a read that
    // names what it reads (an index in request and answer), the same selection; any other answer
    // is discarded and counts as none.
    // On the GUI thread the transaction runs on a worker while the windows go on painting
    // (Platform::BusyWork).
    // A stop is asked where a request would leave: before the transaction, right before each
    // request is written (after the wait for a silent line, which a stop breaks off) and before
    // each further try. Stopped there, the transaction sends nothing more and fails with
    // "ERROR_CANCELLED"; a request already on the line ends as it would have. What stops: the
    // program's cancel of the work in progress (Platform::BusyWork::RequestCancel), the attached
    // module's stop (CTransmitterHartModule::IsStopRequested: the program ends, or its run's
    // progress window was cancelled) and the caller's own (SetStopRequest). None of them stops the
    // polling loop's own turns.
    BOOL SendCommand(CHartCommand* command, BOOL shortFrame, int pollingAddress, int tries);
    // The caller's own stop (see SendCommand), asked on the transaction's thread; none by default.
    void SetStopRequest(std::function<bool()> stop) { m_stopRequest = std::move(stop); }
    // Whether the work that sends through this driver is to stop before its next request (see
    // SendCommand); always false on the polling thread.
    bool IsStopRequested() const;
    // The longest a transaction of the command with that many tries may take on this port: each
    // try's write, first-byte time-out and the longest answer at the line's speed.
    int TransactionTimeoutMs(const CHartCommand& command, int tries) const;
    // The most bytes a response frame can have (preambles, delimiter, long address, command, byte
    // count, 255 data bytes, checksum).
    static constexpr int LongestAnswerBytes = 20 + 1 + 5 + 1 + 1 + 255 + 1;
    // Builds the request frame of the command into the transmit buffer; its length, or 0 when the
    // request does not fit or a short frame's polling address is above 63.
    int BuildFrame(CHartCommand* command, BOOL shortFrame, int pollingAddress);
    int WriteFrame(int length);
    int ReceiveBytes(int extraTimeout, BOOL logErrors);
    // Receives and verifies a response frame; the number of response data bytes (moved to the start
    // of the receive buffer) or a negative value. Whole answers to other commands before it are
    // passed over (at most MaxAnswersAhead), and when nothing else came the read goes on for its
    // own answer.
    int ReadData(int number, int extraTimeout);
    // Verifies the response frame in the first received bytes of the receive buffer (ReadData
    // without the receiving).
    int ParseFrame(int number, int received);
    // Turns the two status bytes of the last response into texts; TRUE when the try counts as answered.
    BOOL EvaluateResponse(CHartCommand* command, BOOL log);
    void GetDeviceStatusText(BYTE status, BOOL log, QString* errorText, QString* warningText);

    // Timer side of the polling protocol.
    BOOL StartTimer(CHartCommand* command, CHartCommand* secondCommand, QObject* notifyWnd, int line,
                    const char* sourceFile);
    // A pause (suspend TRUE) lets the polled transaction in progress end, waiting as long as its
    // own time-out allows.
    void SuspendTimer(BOOL suspend, int line, const char* caller);
    BOOL IsTimerSuspended() const;
    void SetTimerCommand(CHartCommand* command, QObject* notifyWnd);
    // A stop (a page left, its cyclic commands ended) breaks the polled read in progress off at once.
    void StopTimer(int line, const char* caller);
    // Copies a timer command as the polling thread left it (the notify window reads its values
    // this way after "HART_TIMER_DATA_AVAILABLE"). FALSE for a timer command the device has not
    // answered since it was set: it holds no readings, and a notice still queued from before the
    // timer was set again must not pass its empty values for them.
    BOOL ReadTimerCommand(const CHartCommand* command, CHartCommand& copy) const;

    // The polling thread's access to the timer slots.
    BOOL CopyTimerSlot(int slot, CHartCommand& out, QPointer<QObject>& notifyWnd) const;
    BOOL HasTimerSlot(int slot) const;
    void StoreTimerSlot(int slot, const CHartCommand& result);
    QPointer<QObject> GetTimerNotifyWnd() const;

    // Buffers of the last transaction.
    const BYTE* TransmitBuffer() const { return m_transmit; }
    BYTE* ReceiveBuffer() { return m_receive; }
    BYTE GetStatusByte(int index) const { return m_status[index & 1]; }
    const QString& ReceivedText() const { return m_receivedText; }

    CHartCommunication* pHartComm;
    // Transactions that failed since the last success.
    std::atomic<int> consecutiveErrors{0};

private:
    BOOL Transact(CHartCommand* command, BOOL shortFrame, int pollingAddress, int tries);
    // True, with the command's error and a log line, when the caller's work is to stop (see
    // SendCommand): nothing (more) of the command is sent.
    bool RefuseStoppedWork(CHartCommand* command, int try_ = 1);
    // The command's error and the log line of a command that a stop kept from the line before its
    // try try_.
    void ReportStoppedWork(CHartCommand* command, int try_);
    void LogKey(const char* key, int level = LOG_ERROR);
    void AddAndLog(CHartCommand* command, const QString& text);
    void ClearBuffers();
    BOOL RunTry(CHartCommand* command, BOOL shortFrame, int pollingAddress, int try_, bool& portLost);
    // Receives more response bytes behind the first offset ones; the number added.
    int ReceiveMore(int offset, int extraTimeout, BOOL logErrors);
    // ReadData for the command, whose selection (a read's index) the answer must echo.
    int ReadAnswer(CHartCommand* command);
    // The answer to the request among the received bytes: frames that answer another request
    // (another command, or another selection of selection's command) are passed over, and with
    // readOn the read goes on when nothing came behind them. Result as ReadData.
    int TakeAnswer(int number, CHartCommand* selection, int received, int extraTimeout, bool readOn);
    // Verifies the frame that begins at start; *otherEnd: the end of a whole frame that answers
    // another request (untouched otherwise). Result as ReadData.
    int ExamineFrame(int number, CHartCommand* selection, int start, int received, int* otherEnd);
    // Waits until the request of that length has left the port, where the driver keys RTS; false
    // (RTS dropped) when the port did not get it out in time, with the reason in the members.
    bool DrainRequest(int length);
    void ApplySuccess(CHartCommand* command, BOOL shortFrame, int pollingAddress, int dataLength);
    void SwitchModemLines(bool sending);
    // Whether the answer's data echo what the command's request selected (its request fields that
    // come back in the answer, in a command that also reads other fields); otherwise logs why it
    // is discarded.
    bool AnswerMatchesRequest(CHartCommand* command, const BYTE* data, int dataLength);
    // Discards what comes in until the line has been silent for the gap time, and an answer that
    // may still begin until answerBy has begun and ended or not come (at most until then and the
    // time of the longest answer); false when a stopped polling loop or a stop of the caller's work
    // (m_workStopped) broke the wait off (the line stays to be settled).
    bool WaitForSilentLine(std::chrono::steady_clock::time_point answerBy);
    // Pauses or resumes the polling loop; breakRead: the polled read in progress is broken off.
    void ChangeLoop(BOOL suspend, bool breakRead, int line, const char* caller);
    // Time of one byte on the line (start bit, 8 data bits, parity, stop bit) in ms.
    double ByteTimeMs() const;

    CTraceLogger m_logger;
    std::atomic<CTransmitterHartModule*> m_module{nullptr};
    mutable std::mutex m_timerMutex;
    QPointer<QObject> pTimerNotifyWnd;
    CHartCommand* pTimerCommand[2] = {nullptr, nullptr};
    // Whether the slot's command holds an answer of the device (since it was set).
    bool m_timerAnswered[2] = {false, false};
    BYTE m_transmit[BufferSize] = {};
    BYTE m_receive[BufferSize] = {};
    BYTE m_status[2] = {};
    QString m_receivedText;
    int m_requestPollingAddress = 0;
    // The transaction in progress carries a password: its data bytes are not logged.
    bool m_secretData = false;
    // Position of the first data byte in the transmit buffer.
    int m_transmitDataPos = 0;
    bool m_portVanished = false;
    // The last read was broken off because the polling loop that runs it pauses or ends.
    bool m_readStopped = false;
    // The last try's request did not go out because the caller's work is to stop.
    bool m_workStopped = false;
    // The request was handed to the port whole, but the port did not get it onto the line within
    // m_drainMs.
    bool m_requestNotDrained = false;
    int m_drainMs = 0;
    // When the request on the line ends at the earliest (zero: none went out), and until when its
    // answer may begin.
    std::chrono::steady_clock::time_point m_requestEnd;
    std::chrono::steady_clock::time_point m_answerBy;
    bool m_withPollingThread = false;
    std::function<bool()> m_stopRequest;
    mutable std::mutex m_tableMutex;
    std::unique_ptr<CHartCommand> m_commands[CommandSlots];
    QHash<QString, QString> m_messages;
};
