// The serial port through which a HART driver talks to the HART modem: the port, its settings
// ("Hart.cfg"), the addressing state of the device last identified and a statistic of the
// response preambles. The object is itself the system-wide named mutex "HartCommunication_Port"
// that serialises the write and the read phase of every transaction.
//
// "Hart.cfg":
//   <hartconfig>
//     <port number baud parity databits stopbits/>
//     <timeouts rwtimeout rtsdelay gaptime/>
//     <preamble value size show/>
//     <misc isprimarymaster rtsbyport cancelusers/>
//   </hartconfig>
// "rtsbyport" TRUE (the default) lets the port (or the modem) switch RTS while sending; FALSE makes
// the driver raise and drop RTS itself and send one more 0xFF after each frame, as it does too when
// the port has no such mode (a plain UART, a USB adapter: no RS-485 mode). "cancelusers" lists
// the user names (";"-separated) that may cancel a running command list.
#pragma once

#include "NamedMutex.h"
#include "SerialPort.h"
#include "WinTypes.h"

#include <QString>

#include <atomic>
#include <chrono>

// Settings of the port, as applied by the last InitPort.
struct HartPortConfig
{
    int baud = 0;
    int dataBits = 0;
    int parity = 0;
    int stopBits = 0;
};

class CHartCommunication : public Platform::CNamedMutex
{
public:
    static constexpr const char* DefaultCancelUsers = "kelpy;morvax";

    CHartCommunication();
    ~CHartCommunication();
    CHartCommunication(const CHartCommunication&) = delete;
    CHartCommunication& operator=(const CHartCommunication&) = delete;

    void SetDefaults(BOOL fullReset);

    // Opens COM<m_portNumber> (mapped to a device path by the platform) and applies the settings.
    BOOL InitPort();
    void CleanUpPort();
    // True while the port is open.
    BOOL IsPortOpen() const { return m_port.IsOpen() ? TRUE : FALSE; }
    // True when the port was open and its device has gone (unplugged, hung up) without the owner
    // closing it: the next transaction tries to open it again.
    BOOL IsPortLost() const { return m_lost.load() ? TRUE : FALSE; }
    // Open, or lost and to be reopened: the owner wants the link up.
    BOOL IsPortInUse() const { return (IsPortOpen() || IsPortLost()) ? TRUE : FALSE; }
    // Closes a port whose device has gone and remembers to reopen it.
    void MarkPortLost();
    // The line may still carry bytes of an answer nobody waits for any more (a read was broken
    // off, an answer was not taken): the next request first waits for the line to fall silent.
    // answerBy: a request whose answer had not begun may still be answered until then (steady
    // clock); silence before it shows nothing. The latest of the marks holds.
    void MarkLineUnsettled(std::chrono::steady_clock::time_point answerBy = {});
    // Whether the next request must wait for silence, and until when an answer may still begin;
    // the mark is taken away.
    bool TakeLineUnsettled(std::chrono::steady_clock::time_point* answerBy = nullptr);
    // How often the polling loop tries to open a lost port again.
    static constexpr int ReopenIntervalMs = 3000;
    // Reopens a lost port once; TRUE when it is open again. Paced (the polling loop): not again
    // within ReopenIntervalMs of the last attempt. The attempts that fail are not logged.
    BOOL ReopenLostPort(bool paced = false);

    BOOL LockPort(DWORD timeout);
    void UnlockPort();

    BOOL LoadSettings(const QString& path);
    BOOL SaveSettings(const QString& path) const;
    // Timings below 1 ms take their defaults (read/write time-out 300, RTS delay 30, gap time 20),
    // as "Hart.cfg" is read.
    void ApplyTimingRules();

    void ResetStatistics();
    void AddPreambleCount(int n);
    int GetAveragePreambles() const;

    // The serial device (the driver writes, reads and switches the modem lines through it).
    Platform::CSerialPort& Port() { return m_port; }
    // Whether the driver raises RTS for each request and drops it after the last byte (and ends
    // the request with one more 0xFF): by the setting, or because the port opened last refused
    // to do it by itself.
    BOOL DriverSwitchesRts() const { return (m_isNT == 0 || m_rtsToggleRefused.load()) ? TRUE : FALSE; }

    // Members in the order of the port's settings record.
    Platform::CSerialPort m_port;
    HartPortConfig m_config;
    int m_isNT = 1; // 1: the port switches RTS itself while sending ("rtsbyport")
    // The port opened last has no mode that switches RTS while it sends.
    std::atomic<bool> m_rtsToggleRefused{false};
    BYTE m_pollingAddress = 0;
    BYTE m_longAddress[5] = {};
    BYTE m_responsePreambles = 5;
    int m_preambleSum = 0;
    int m_preambleSamples = 0;
    int m_portNumber = 1;
    int m_parity = 1;
    int m_baud = 1200;
    int m_dataBits = 8;
    int m_stopBits = 0;
    BYTE m_preambleValue = 0xFF;
    int m_preambleCount = 5;
    int m_showPreambles = 1;
    int m_rwTimeout = 700;
    int m_rtsDelay = 30;
    int m_gapTime = 60;
    int m_isPrimaryMaster = 1;
    int m_burst = 0;
    QString m_cancelUsers = QString::fromLatin1(DefaultCancelUsers);

private:
    // quiet: one attempt that fails at once, without error lines (a lost port tried again while
    // the modem lock is held).
    BOOL OpenPort(int attempts, bool quiet);

    std::atomic<bool> m_lost{false};
    // Steady-clock time (ms) of the last attempt to reopen the lost port.
    std::atomic<long long> m_lastReopen{0};
    std::atomic<bool> m_unsettled{false};
    // Steady-clock time (ns) until which an answer may still begin on the unsettled line.
    std::atomic<long long> m_answerBy{0};
};

// "[%d] %s": the code and the system's text for it.
QString GetLastErrorText(DWORD code);
