// A simulated HART transmitter: a slave on a pseudo-terminal pair that answers the master's frames
// from the same command tables the driver loads, with a settable device state, optionally at real
// line pacing (11 bits per byte at the configured baud rate), and with faults injected on demand.
//
// Start() creates the pseudo-terminal, a symbolic link "<folder>/COM<n>" to its slave side and maps
// port COM<n> to that link, so the driver opens it through the real serial code. Unplug() makes the
// port vanish (the master side closes, the link goes); Replug() brings a new one under the same link.
#pragma once

#include "HartCommand.h"
#include "HartDriver.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CHartSimulator
{
public:
    enum class Fault
    {
        BadChecksum,  // the answer's checksum is wrong
        Silence,      // no answer
        WrongAddress, // the answer carries another device's address
        Busy,         // response code 32 ("Busy"), no data
        ShortFrame,   // the answer breaks off before its end
        LongerAnswer, // ten more data bytes than the command defines
        Vanish,       // the port vanishes as soon as the request has arrived
        Babble,       // in place of an answer, noise at line pace that never ends (until ClearFaults)
        OtherCommand, // the answer carries the next command number (the rest of the frame is right)
        // the answer the device gave last comes once more before the answer, a turnaround apart
        // (as from a device that still owed it)
        EarlierAnswerFirst
    };

    struct Identity
    {
        BYTE manufacturer = 0x26;
        BYTE deviceType = 0x07;
        BYTE deviceId[3] = {0x01, 0x02, 0x03};
        BYTE pollingAddress = 0;
    };

    explicit CHartSimulator(int portNumber = 1);
    ~CHartSimulator();
    CHartSimulator(const CHartSimulator&) = delete;
    CHartSimulator& operator=(const CHartSimulator&) = delete;

    // Command tables: the universal table, or a base and a device table on top of it.
    bool LoadUniversalTable();
    bool LoadTavorDXTables();
    bool LoadTables(const QByteArray& base, const QByteArray& device = {});
    // The table documents embedded in this library (597, 1545, 1546).
    static QByteArray TableDocument(int resourceId);

    bool Start();
    void Stop();
    // This device is put on the line: its port number leads to it again (another simulated device
    // started on the same number is then off the line; the master reaches it after reopening).
    void TakeThePort();
    int PortNumber() const { return m_portNumber; }
    QString DevicePath() const;

    // Whether MIRENTOL_TEST_HART_LINE_PACE=1 asks every simulated transmitter to keep the line's
    // pace; the tests' ports then take a bench's time-outs (read 700 ms, RTS 30 ms) in place of their
    // fast ones (ApplyLineTimeouts). A silence of 250 ms, not the bench's 60, ends an answer: a loaded
    // test machine can hold the simulator's thread back longer than 60 ms between two bytes, and the
    // driver would then drop the answer and send the request again.
    static bool LinePacedRun();
    template <class Port> static void ApplyLineTimeouts(Port& port)
    {
        if (!LinePacedRun())
            return;
        port.m_rwTimeout = 700;
        port.m_gapTime = 250;
        port.m_rtsDelay = 30;
    }
    // Line pacing: off (full speed, the default) or real time at the baud rate.
    void SetPacing(bool realTime, int baud = 1200);
    // Time from the end of a request to the first byte of the answer.
    void SetTurnaroundMs(int ms);
    void SetResponsePreambles(int count);
    // Time one byte takes on the line at the paced baud rate.
    std::chrono::microseconds ByteTime() const;

    void SetIdentity(const Identity& identity);
    // For a request hook (it runs under the simulator's lock): the device takes this device id (3
    // bytes) once its answer to the current request is out, as a device does that was given a new
    // address.
    void ChangeDeviceIdAfterAnswer(const QByteArray& deviceId);
    Identity GetIdentity() const;

    // Device state: the values a command's response fields carry (request fields of a write
    // command are stored here too).
    bool SetValueText(int command, const QString& field, const QString& text);
    bool SetFloat(int command, const QString& field, float value);
    bool SetBytes(int command, const QString& field, const QByteArray& bytes);
    // The bytes of a field of any type as they go on the wire (exactly the field's size).
    bool SetRawField(int command, const QString& field, const QByteArray& bytes);
    QString ValueText(int command, const QString& field);
    // A value the device answers in a field whatever was asked (a device that corrects a request);
    // an empty text lets the field answer what was asked again.
    void SetAnswerValue(int command, const QString& field, const QString& text);
    // Response code for every answer to a command (0 = success).
    void SetResponseCode(int command, BYTE code);
    // Bytes the device expects between the command byte and the byte count of the command's
    // requests (not counted, covered by the checksum); a request with other bytes there gets no
    // answer. Empty: none (the default).
    void SetGuardBytes(int command, const QByteArray& bytes);
    // Requests that were dropped for their guard bytes.
    int GuardFailures() const;
    // Field device status byte of every answer.
    void SetDeviceStatus(BYTE status);

    // Device behaviour beyond the tables (a device profile): called for every request to a command
    // of the tables, under the simulator's lock, after the request fields were stored in the
    // command's state. It may change the fields of the answer and the state of any command (through
    // state, which must not be kept), and returns the response code (0: success). A response code
    // set with SetResponseCode and injected faults still take precedence.
    using RequestHook = std::function<BYTE(int number, CHartCommand& answer,
                                           const std::function<CHartCommand&(int)>& state)>;
    void SetRequestHook(RequestHook hook);
    // Told of each request addressed to the device that arrived whole (its command number), on
    // the simulator's thread, outside its lock, before the request is answered.
    void SetRequestObserver(std::function<void(int number)> observer);

    // Faults for the next count requests addressed to the device (queued in order).
    void InjectFault(Fault fault, int count = 1);
    // Faults for the next count requests of that command alone (after those of InjectFault).
    void InjectFaultFor(int command, Fault fault, int count = 1);
    // Drops the queued faults and stops a babbling device.
    void ClearFaults();
    bool IsBabbling() const;

    // The port vanishes (master side closed, link removed) and comes back.
    void Unplug();
    bool Replug();

    // Requests addressed to the device that arrived whole, in order.
    std::vector<int> ReceivedCommands() const;
    int RequestCount() const;
    // Waits until at least count requests have arrived.
    bool WaitForRequests(int count, int timeoutMs) const;
    QByteArray LastRequest() const;
    // One request and its answer as they were on the line: from the first preamble byte of the
    // request to the last byte of the answer (to the end of the request when it went unanswered).
    // A request ends with its checksum, or with the extra 0xFF behind it of a master that keys the
    // modem itself; the answer begins a turnaround after that.
    struct Exchange
    {
        std::chrono::steady_clock::time_point start;
        std::chrono::steady_clock::time_point end;
    };
    // The exchanges since the last reset, in order.
    std::vector<Exchange> Exchanges() const;
    void ResetStatistics();
    // The answers with data the device gave to a command since ForgetAnswers, in order, to the
    // requests that carried these data bytes (after the command byte and byte count, and after the
    // two bytes of an expanded command number); their response fields as they went on the line.
    std::vector<CHartCommand> Answers(int command, const QByteArray& requestData) const;
    void ForgetAnswers();

private:
    struct Arrival
    {
        BYTE byte;
        std::chrono::steady_clock::time_point at;
    };

    bool OpenPty();
    void ClosePty();
    void Loop();
    // Takes one whole request frame from the input, if there is one.
    // frameStart: when its first byte arrived.
    bool TakeFrame(QByteArray& frame, std::chrono::steady_clock::time_point& frameStart,
                   std::chrono::steady_clock::time_point& end);
    // ahead: what the device sends before the answer (EarlierAnswerFirst).
    QByteArray Answer(const QByteArray& frame, bool& silent, bool& vanish, QByteArray& ahead);
    CHartCommand& State(int number);
    // Writes the answer turnaroundMs after the request's end; returns when the last byte was written.
    std::chrono::steady_clock::time_point WriteAnswer(const QByteArray& answer,
                                                      std::chrono::steady_clock::time_point requestEnd, int turnaroundMs);
    // Writes the noise bytes that are due while the device babbles.
    void Babble();

    int m_portNumber;
    QTemporaryDir m_dir;
    CHartDriver m_tables;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_master{-1};
    int m_slaveKeeper = -1;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestArrived;
    Identity m_identity;
    std::optional<Identity> m_nextIdentity;
    std::map<int, CHartCommand> m_state;
    std::map<int, BYTE> m_responseCodes;
    std::map<int, QByteArray> m_guardBytes;
    int m_guardFailures = 0;
    std::map<int, std::map<QString, QString>> m_answerValues;
    RequestHook m_requestHook;
    std::function<void(int)> m_requestObserver;
    // The last answer the device sent.
    QByteArray m_lastAnswer;
    BYTE m_deviceStatus = 0;
    std::deque<Fault> m_faults;
    std::map<int, std::deque<Fault>> m_commandFaults;
    bool m_paced = false;
    int m_baud = 1200;
    int m_turnaroundMs = 0;
    int m_responsePreambles = 5;
    std::vector<int> m_received;
    std::map<std::pair<int, QByteArray>, std::vector<CHartCommand>> m_answers;
    std::vector<Exchange> m_exchanges;
    QByteArray m_lastRequest;

    std::vector<Arrival> m_input;
    // When a request whose end is not yet certain is to be looked at again.
    std::optional<std::chrono::steady_clock::time_point> m_lookAgainAt;
    bool m_babbling = false;
    std::chrono::steady_clock::time_point m_nextNoise;
};
