// Transactions of the driver: frames, the modem lock, retries and address learning.
#include "HartDriver.h"

#include "BusyWork.h"

#include "HartCommunication.h"
#include "HartConversions.h"
#include "HartDriverBackgroundThread.h"
#include "HartDriverShared.h"
#include "TransmitterHartModule.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

using Platform::CSerialPort;

CHartDriver::CHartDriver(CHartCommunication* port, BOOL withPollingThread)
    : pHartComm(port), m_logger(CTraceLog::GetInstance()->GetLogger("CHartDriver", LOG_PARENT)),
      m_withPollingThread(withPollingThread != FALSE)
{
    if (m_withPollingThread)
        HartDriverShared::AttachPollingDriver(this, m_logger);
}

CHartDriver::~CHartDriver()
{
    m_logger.Debug("~CHartDriver [0x%08X]", HartDriverShared::TraceAddress(this));
    SetModule(nullptr);
    if (m_withPollingThread)
        HartDriverShared::DetachPollingDriver(this);
    ClearCommands();
}

void CHartDriver::SetModule(CTransmitterHartModule* module) { m_module.store(module); }

void CHartDriver::LogMessage(const QString& text, int level, const char* sourceFile, int line)
{
    if (CTransmitterHartModule* module = m_module.load())
        module->WriteLog(text);
    if (sourceFile && line > 0)
        m_logger.SetLocation(line, sourceFile);
    m_logger.Log(level, "%s", text.toUtf8().constData());
}

void CHartDriver::LogWinError(const QString& text, DWORD error, const char* sourceFile, int line)
{
    LogMessage(QStringLiteral("%1: [%2] %3").arg(text).arg(error).arg(GetSystemErrorText(error)), LOG_ERROR,
               sourceFile, line);
}

void CHartDriver::LogKey(const char* key, int level) { LogMessage(GetMessageText(QLatin1String(key)), level); }

void CHartDriver::AddAndLog(CHartCommand* command, const QString& text)
{
    command->AddError(text, TRUE);
    LogMessage(command->GetErrorText(), LOG_ERROR);
}

void CHartDriver::ClearBuffers()
{
    std::memset(m_transmit, 0, sizeof m_transmit);
    std::memset(m_receive, 0, sizeof m_receive);
    m_receivedText.clear();
}

// A frame in hexadecimal with every byte from the position visible on shown as "**".
static QString FormatHexMasked(const BYTE* data, int length, int visible)
{
    visible = std::clamp(visible, 0, std::max(length, 0));
    QString text = FormatHex(data, visible, ' ');
    for (int i = visible; i < length; ++i)
        text += text.isEmpty() ? QStringLiteral("**") : QStringLiteral(" **");
    return text;
}

int CHartDriver::BuildFrame(CHartCommand* command, BOOL shortFrame, int pollingAddress)
{
    ClearBuffers();
    CHartCommunication& port = *pHartComm;
    const BYTE master = port.m_isPrimaryMaster ? 0x80 : 0x00;
    const BYTE burst = port.m_burst ? 0x40 : 0x00;
    const int preambles = port.m_preambleCount > 0 ? port.m_preambleCount : 0;
    // Room: preambles, delimiter, 5 address bytes, command, insert bytes, byte count, checksum, trailer.
    const int insertCount = static_cast<int>(command->GetInsertBytes().size());
    if (preambles + 1 + 5 + 1 + insertCount + 1 + 2 > BufferSize)
        return 0;
    int pos = 0;
    for (int i = 0; i < preambles; ++i)
        m_transmit[pos++] = port.m_preambleValue;
    const int start = pos;
    if (shortFrame)
    {
        // Polling addresses are six bits; a larger one would reach another device, so no frame is
        // built for it.
        const int address = (pollingAddress != -1) ? pollingAddress : port.m_pollingAddress;
        if (address < 0 || address > MaxPollingAddress)
            return 0;
        m_requestPollingAddress = address;
        m_transmit[pos++] = 0x02;
        m_transmit[pos++] = static_cast<BYTE>(master | burst | address);
    }
    else
    {
        m_requestPollingAddress = port.m_pollingAddress & MaxPollingAddress;
        m_transmit[pos++] = 0x82;
        m_transmit[pos++] = static_cast<BYTE>(master | burst | (port.m_longAddress[0] & 0x3F));
        for (int i = 1; i < 5; ++i)
            m_transmit[pos++] = port.m_longAddress[i];
    }
    m_transmit[pos++] = static_cast<BYTE>(command->number < 256 ? command->number : 31);
    for (char b : command->GetInsertBytes())
        m_transmit[pos++] = static_cast<BYTE>(b);
    const int countPos = pos++;
    // The byte count is one byte: at most 255 data bytes, and the checksum and trailer must fit.
    int room = std::min({BufferSize - 1 - countPos, BufferSize - pos - 2, 255});
    if (!command->BuildRequest(m_transmit + pos, &room))
        return 0;
    m_transmit[countPos] = static_cast<BYTE>(room);
    m_transmitDataPos = pos;
    pos += room;
    BYTE checksum = 0;
    for (int i = start; i < pos; ++i)
        checksum ^= m_transmit[i];
    m_transmit[pos++] = checksum;
    if (port.DriverSwitchesRts())
        m_transmit[pos++] = 0xFF;
    return pos;
}

bool CHartDriver::IsStopRequested() const
{
    // The polling loop's own turns are no such work: its pause or end stops them.
    if (CHartDriverBackgroundThread::OnPollingThread())
        return false;
    const CTransmitterHartModule* module = m_module.load();
    // What the module sends past every stop (a follow-up, the device's closing).
    if (module && module->PassesStops())
        return false;
    if (Platform::BusyWork::IsCancelRequested())
        return true;
    if (module && module->IsStopRequested())
        return true;
    return m_stopRequest && m_stopRequest();
}

bool CHartDriver::RefuseStoppedWork(CHartCommand* command, int try_)
{
    if (!command || !IsStopRequested())
        return false;
    ReportStoppedWork(command, try_);
    return true;
}

void CHartDriver::ReportStoppedWork(CHartCommand* command, int try_)
{
    command->ClearErrors();
    command->AddError(GetMessageText(QStringLiteral("ERROR_CANCELLED")), TRUE);
    LogMessage(QStringLiteral("Command %1 not sent%2: the work in progress is cancelled")
                   .arg(command->number, 3, 10, QLatin1Char('0'))
                   .arg(try_ > 1 ? QStringLiteral(" again") : QString()),
               LOG_INFO);
}

BOOL CHartDriver::SendCommand(CHartCommand* command, BOOL shortFrame, int pollingAddress, int tries)
{
    if (command)
        command->m_lineOutcome = HART_LINE_NOT_SENT;
    if (RefuseStoppedWork(command))
        return FALSE;
    BOOL result = FALSE;
    const auto address = [this] {
        return pHartComm ? QByteArray(reinterpret_cast<const char*>(pHartComm->m_longAddress), sizeof(pHartComm->m_longAddress))
                         : QByteArray();
    };
    const QByteArray before = command && !command->updateidfield.isEmpty() ? address() : QByteArray();
    Platform::BusyWork::Run([&] { result = Transact(command, shortFrame, pollingAddress, tries); });
    // The module learns of every request of its own that may have reached the device (what its
    // table holds depends on them), on the caller's thread; first of a new unique id the device
    // took with it.
    if (CTransmitterHartModule* module = m_module.load(); module && !CHartDriverBackgroundThread::OnPollingThread())
    {
        if (result && !before.isEmpty() && address() != before)
            module->OnDeviceIdChanged(before, address());
        module->OnTransaction(*command, result);
    }
    return result;
}

BOOL CHartDriver::Transact(CHartCommand* command, BOOL shortFrame, int pollingAddress, int tries)
{
    if (!command)
        return FALSE;
    if (!pHartComm || !pHartComm->IsPortInUse())
    {
        AddAndLog(command, GetMessageText(QStringLiteral("ERROR_NO_COM_PORT")));
        return FALSE;
    }
    // A transaction of the polling loop in progress is waited for to its end, as long as its own
    // time-out allows: its answer is not cut off.
    const int modemWait = std::max(ModemMutexTimeoutMs, HartDriverShared::PolledTransactionTimeLeft() + PortLockTimeoutMs);
    Platform::CNamedMutexLock modem(HartDriverShared::ModemMutex(), modemWait);
    if (!modem.IsLocked())
    {
        AddAndLog(command, GetMessageText(QStringLiteral("ERROR_PORT_ACCESSED_BY_OTHER_THREAD")));
        return FALSE;
    }
    // The work may have been stopped while this transaction waited for the modem.
    if (RefuseStoppedWork(command))
        return FALSE;
    // A port whose device went away during an earlier transaction is opened again first; the
    // polling loop tries that at a slower pace. The loss was logged when it happened, and the
    // return is logged once: a modem that stays unplugged does not fill the logs.
    if (pHartComm->IsPortLost())
    {
        if (!pHartComm->ReopenLostPort(CHartDriverBackgroundThread::OnPollingThread()))
        {
            command->ClearErrors();
            command->AddError(GetMessageText(QStringLiteral("ERROR_PORT_LOST")), TRUE);
            ++consecutiveErrors;
            return FALSE;
        }
        LogMessage(QStringLiteral("port '%1' is open again").arg(pHartComm->Port().Path()), LOG_INFO);
    }
    if (tries < 1)
        tries = 1;
    for (int t = 1; t <= tries; ++t)
    {
        // A stop after a try that went unanswered sends no further one; it is no failure of the
        // device and is not counted.
        if (t > 1 && RefuseStoppedWork(command, t))
            return FALSE;
        bool portLost = false;
        const BOOL ok = RunTry(command, shortFrame, pollingAddress, t, portLost);
        if (ok == -1)
        {
            ++consecutiveErrors;
            return FALSE;
        }
        if (ok)
        {
            // The device went away after its answer had come: the loss is said now, once.
            if (m_portVanished)
                LogMessage(GetMessageText(QStringLiteral("ERROR_PORT_LOST")), LOG_ERROR);
            return TRUE;
        }
        // A read the polling loop broke off says nothing about the device, nor does a request
        // that a stop kept from the line: no further try, and not counted.
        if (m_readStopped || m_workStopped)
            return FALSE;
        if (portLost)
        {
            AddAndLog(command, GetMessageText(QStringLiteral("ERROR_PORT_LOST")));
            break;
        }
    }
    ++consecutiveErrors;
    return FALSE;
}

// One try: TRUE answered, FALSE failed, -1 when the request cannot be built (no further try).
BOOL CHartDriver::RunTry(CHartCommand* command, BOOL shortFrame, int pollingAddress, int t, bool& portLost)
{
    command->ClearErrors();
    m_secretData = command->HasSecretField() != FALSE;
    LogMessage(QStringLiteral("%1. Try: Command %2 %3")
                   .arg(t)
                   .arg(command->number, 3, 10, QLatin1Char('0'))
                   .arg(command->Dump(TRUE, TRUE, FALSE)),
               LOG_INFO);
    const int length = BuildFrame(command, shortFrame, pollingAddress);
    if (length <= 0)
    {
        AddAndLog(command, GetMessageText(QStringLiteral("ERROR_PREPARE_REQUEST")));
        return -1;
    }
    m_portVanished = false;
    m_readStopped = false;
    m_workStopped = false;
    m_requestNotDrained = false;
    // A polling loop asked to pause or end sends no new request.
    if (CHartDriverBackgroundThread::CallerMustNotStart())
    {
        m_readStopped = true;
        command->AddError(GetMessageText(QStringLiteral("ERROR_READ_NO_DATA")), TRUE);
        return FALSE;
    }
    const int written = WriteFrame(length);
    // A request that left, or part of it, may have reached the device: taken or not, only its
    // answer would tell.
    if (written > 0)
        command->m_lineOutcome = HART_LINE_UNANSWERED;
    if (m_workStopped)
    {
        ReportStoppedWork(command, t);
        return FALSE;
    }
    // Until when the device may begin to answer this request: the request's time on the line and
    // the read time-out after it.
    m_answerBy = m_requestEnd + std::chrono::milliseconds(pHartComm->m_rwTimeout + std::max(0, command->extratimeout));
    // A request that went out, or part of one, and was given up: its answer may still come (not
    // through a port that has gone).
    if (written != length || m_readStopped)
        pHartComm->MarkLineUnsettled(m_requestEnd == std::chrono::steady_clock::time_point{} || m_portVanished
                                         ? std::chrono::steady_clock::time_point{}
                                         : m_answerBy);
    if (m_readStopped)
    {
        command->AddError(GetMessageText(QStringLiteral("ERROR_READ_NO_DATA")), TRUE);
        return FALSE;
    }
    if (written != length)
    {
        QString text;
        if (m_requestNotDrained)
        {
            // All of it was handed to the port, but the port did not get it onto the line in time.
            text = GetMessageText(QStringLiteral("ERROR_WRITE_NOT_DRAINED"));
            if (!text.contains(QLatin1String("MILLISECONDS")))
                text += QStringLiteral(": the request of EXPECTED bytes had not left the port after MILLISECONDS ms");
            text.replace(QLatin1String("EXPECTED"), QString::number(length));
            text.replace(QLatin1String("MILLISECONDS"), QString::number(m_drainMs));
        }
        else
        {
            text = GetMessageText(QStringLiteral("ERROR_WRITE_WRONG_SIZE"));
            if (!text.contains(QLatin1String("EXPECTED")))
                text += QStringLiteral(", expected=EXPECTED");
            text.replace(QLatin1String("EXPECTED"), QString::number(length));
            if (!text.contains(QLatin1String("WRITTEN")))
                text += QStringLiteral(", written=WRITTEN");
            text.replace(QLatin1String("WRITTEN"), QString::number(written));
        }
        AddAndLog(command, text);
        portLost = m_portVanished;
        return FALSE;
    }
    const int dataLength = ReadAnswer(command);
    if (dataLength >= 0)
        command->m_lineOutcome = HART_LINE_ANSWERED;
    if (dataLength < 0)
    {
        AddAndLog(command, GetMessageText(QStringLiteral("ERROR_READ_NO_DATA")));
        // The answer may still be on its way, or the rest of one nobody waits for.
        pHartComm->MarkLineUnsettled();
        portLost = m_portVanished;
        return FALSE;
    }
    if (!EvaluateResponse(command, TRUE))
        return FALSE;
    const int expected = command->GetResponseLength();
    const bool fits = command->HasDynamicField() ? dataLength >= expected : dataLength == expected;
    if (!fits)
    {
        if (command->number == 0 && dataLength > expected && command->ParseResponse(m_receive, dataLength))
        {
            LogMessage(command->GetErrorText() +
                           QStringLiteral("expected %1 bytes for command 0 but received %2 bytes. ignoring excess bytes")
                               .arg(expected)
                               .arg(dataLength),
                       LOG_INFO);
        }
        else
        {
            command->AddError(GetMessageText(QStringLiteral("ERROR_READ_WRONG_SIZE")), TRUE);
            LogMessage(command->GetErrorText() + QStringLiteral(" expected=%1, received=%2").arg(expected).arg(dataLength),
                       LOG_ERROR);
            const auto& fields = command->GetFields();
            for (int i = 0; i < static_cast<int>(fields.size()); ++i)
                LogMessage(QStringLiteral("\t%1: %2[%3] req=%4 res=%5")
                               .arg(i)
                               .arg(fields[i].name)
                               .arg(fields[i].size)
                               .arg(fields[i].isinrequest)
                               .arg(fields[i].isinresponse),
                           LOG_ERROR);
            return FALSE;
        }
    }
    ApplySuccess(command, shortFrame, pollingAddress, dataLength);
    LogMessage(QStringLiteral("%1. Try OK: Command %2 %3")
                   .arg(t)
                   .arg(command->number, 3, 10, QLatin1Char('0'))
                   .arg(command->Dump(TRUE, FALSE, TRUE)),
               LOG_INFO);
    LogMessage(QStringLiteral(" "), LOG_INFO);
    consecutiveErrors = 0;
    return TRUE;
}

void CHartDriver::ApplySuccess(CHartCommand* command, BOOL shortFrame, int pollingAddress, int dataLength)
{
    CHartCommunication& port = *pHartComm;
    if (command->number == 0 && dataLength >= 12)
    {
        port.m_longAddress[0] = m_receive[1];
        port.m_longAddress[1] = m_receive[2];
        port.m_longAddress[2] = m_receive[9];
        port.m_longAddress[3] = m_receive[10];
        port.m_longAddress[4] = m_receive[11];
        port.ResetStatistics();
    }
    // The response goes into the fields first, so that the device id and the polling address are
    // taken from what the device answered, not from what was asked.
    command->ParseResponse(m_receive, dataLength);
    if (!command->updateidfield.isEmpty())
    {
        BYTE* data = nullptr;
        int size = 0;
        if (command->GetFieldData(command->updateidfield, &data, &size) && size >= 3)
        {
            std::memcpy(port.m_longAddress + 2, data + size - 3, 3);
            LogMessage(QStringLiteral("new Device ID '%1' from field '%2'")
                           .arg(FormatHex(port.m_longAddress + 2, 3, ' '), command->updateidfield),
                       LOG_INFO);
        }
    }
    if (shortFrame && pollingAddress != -1 && pollingAddress != port.m_pollingAddress)
    {
        port.m_pollingAddress = static_cast<BYTE>(pollingAddress);
        LogMessage(QStringLiteral("new polling address '%1' by request").arg(pollingAddress), LOG_INFO);
    }
    if (!command->updatepollingaddressfield.isEmpty())
    {
        BYTE* data = nullptr;
        int size = 0;
        if (command->GetFieldData(command->updatepollingaddressfield, &data, &size) && size == 1)
        {
            port.m_pollingAddress = data[0];
            LogMessage(QStringLiteral("new polling address '%1' from field '%2'").arg(data[0]).arg(command->updatepollingaddressfield),
                       LOG_INFO);
        }
    }
    if (command->number == 59)
    {
        port.ResetStatistics();
        BYTE count = 0;
        port.m_responsePreambles = command->GetInt8(QStringLiteral("NumPreambles"), &count) ? count : 5;
    }
}

// RTS up and DTR down while the driver sends, the other way round afterwards.
void CHartDriver::SwitchModemLines(bool sending)
{
    CSerialPort& serial = pHartComm->Port();
    int error = 0;
    if (serial.SetRts(sending, &error) == CSerialPort::LineResult::Failed)
        LogWinError(GetMessageText(sending ? QStringLiteral("ERROR_SET_RTS") : QStringLiteral("ERROR_CLR_RTS")), error);
    if (serial.SetDtr(!sending, &error) == CSerialPort::LineResult::Failed)
        LogWinError(GetMessageText(sending ? QStringLiteral("ERROR_CLR_DTR") : QStringLiteral("ERROR_SET_DTR")), error);
}

int CHartDriver::WriteFrame(int length)
{
    CHartCommunication& port = *pHartComm;
    Platform::CNamedMutexLock portLock(port, PortLockTimeoutMs);
    if (!portLock.IsLocked())
    {
        LogKey("ERROR_PORT_IN_USE");
        return 0;
    }

    CSerialPort& serial = port.Port();
    m_requestEnd = {};
    std::chrono::steady_clock::time_point answerBy;
    if (port.TakeLineUnsettled(&answerBy) && !WaitForSilentLine(answerBy))
    {
        // The polling loop that sends this is stopped, or the work of the caller: no request
        // goes out.
        if (!m_workStopped)
            m_readStopped = true;
        return 0;
    }
    // The work may have been stopped while the request waited for the line: it stays unsent.
    if (IsStopRequested())
    {
        m_workStopped = true;
        return 0;
    }
    // Logged as it goes out: the log holds only requests that reached the line.
    const int preambles = port.m_preambleCount > 0 ? port.m_preambleCount : 0;
    const int shownFrom = port.m_showPreambles ? 0 : preambles;
    const int shownLength = port.m_showPreambles ? length : length - preambles - 2;
    const QString hex = m_secretData ? FormatHexMasked(m_transmit + shownFrom, shownLength, m_transmitDataPos - shownFrom)
                                     : FormatHex(m_transmit + shownFrom, shownLength, ' ');
    LogMessage(QStringLiteral("TX: ") + hex, LOG_INFO);
    int error = 0;
    // What is still in the input came before this request and answers none of it.
    if (!serial.Purge(true, true, &error))
    {
        m_logger.Trace("purging port 0x%04x before write failed", serial.Handle());
        LogWinError(GetMessageText(QStringLiteral("ERROR_PURGE_COMM")), error);
        if (CSerialPort::IsVanishedError(error))
        {
            m_portVanished = true;
            port.MarkPortLost();
            return 0;
        }
    }
    const bool driverSwitchesRts = port.DriverSwitchesRts() != FALSE;
    if (driverSwitchesRts)
        SwitchModemLines(true);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    error = 0;
    int written = serial.Write(m_transmit, length, WriteTimeoutMs, &error);
    // What was handed to the port is on the line for its time at the earliest.
    if (written > 0)
        m_requestEnd = start + std::chrono::milliseconds(serial.LineTimeMs(written));
    if (written == length)
    {
        const int used = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        if (!serial.WaitOutputDrained(std::max(0, WriteTimeoutMs - used)))
            error = ETIMEDOUT;
    }
    if (error != 0)
    {
        if (error == ETIMEDOUT)
        {
            serial.Purge(true, true);
            m_logger.Error("WRITE_TIMEOUT");
        }
        else
        {
            LogWinError(GetMessageText(QStringLiteral("ERROR_IO_WRITE")), error);
            if (CSerialPort::IsVanishedError(error))
            {
                m_portVanished = true;
                port.MarkPortLost();
                return 0;
            }
        }
        if (driverSwitchesRts)
            SwitchModemLines(false);
        return 0;
    }

    // The last byte has left the queue, but a UART's FIFO or a USB adapter may still hold the end
    // of the request, which the queue does not count: RTS keyed by the driver stays up until the
    // line has drained.
    if (driverSwitchesRts && !DrainRequest(length))
        return 0;
    // Then wait for the transmitter to run empty (or for the answer to begin), at most the RTS
    // delay, before RTS drops.
    // A device that cannot tell when its transmitter is empty gets the whole RTS delay.
    switch (serial.WaitTransmitterEmpty(port.m_rtsDelay))
    {
    case 1: m_logger.Trace("WAIT_OBJECT_0 DelayAfterSendEvent: %s %s %s", "", "EV_TXEMPTY", ""); break;
    case 2: m_logger.Trace("WAIT_OBJECT_0 DelayAfterSendEvent: %s %s %s", "", "", "EV_RXCHAR"); break;
    case 3: m_logger.Trace("waited m_rtsDelay=%d ms", port.m_rtsDelay); break;
    default:
        m_logger.Trace("waited m_rtsDelay=%d ms", port.m_rtsDelay);
        serial.Purge(false, true);
        break;
    }
    if (driverSwitchesRts)
        SwitchModemLines(false);
    // Every short write has returned above with its error.
    return written;
}

int CHartDriver::ReceiveBytes(int extraTimeout, BOOL logErrors) { return ReceiveMore(0, extraTimeout, logErrors); }

int CHartDriver::ReceiveMore(int offset, int extraTimeout, BOOL logErrors)
{
    CHartCommunication& port = *pHartComm;
    Platform::CNamedMutexLock portLock(port, PortLockTimeoutMs);
    if (!portLock.IsLocked())
    {
        LogKey("ERROR_PORT_IN_USE");
        return 0;
    }
    CSerialPort& serial = port.Port();
    const bool traceBytes = m_logger.IsEnabled(LOG_TRACE);
    using Clock = std::chrono::steady_clock;
    m_readStopped = false;
    offset = std::clamp(offset, 0, BufferSize - 1);
    int count = offset;
    // Until when the first byte of this read is waited for.
    const auto firstByteBy = Clock::now() + std::chrono::milliseconds(std::max(0, port.m_rwTimeout + extraTimeout));
    while (count < BufferSize - 1)
    {
        const int timeout = count == offset ? port.m_rwTimeout + extraTimeout : port.m_gapTime;
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeout));
        int error = 0;
        int n = 0;
        // The wait is cut into short slices, so that a polling loop asked to pause or end leaves a
        // read at once, even one of a device that never stops sending.
        for (;;)
        {
            if (CHartDriverBackgroundThread::CallerMustStop())
            {
                m_readStopped = true;
                break;
            }
            const int left = static_cast<int>(
                std::max<Clock::rep>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
            n = serial.Read(m_receive + count, BufferSize - 1 - count, std::min(left, StopCheckMs), &error);
            if (n != 0 || left <= StopCheckMs)
                break;
        }
        if (m_readStopped)
        {
            // What is still on its way belongs to no later transaction: the next request waits
            // for the line to fall silent. An answer that has not begun may still begin as late
            // as this read would have waited for it; one that has begun ends with a gap.
            serial.Purge(true, false);
            port.MarkLineUnsettled(count == offset ? std::max(firstByteBy, m_answerBy) : Clock::time_point{});
            LogMessage(QStringLiteral("read stopped after %1 bytes: the polling loop pauses or ends").arg(count), LOG_INFO);
            break;
        }
        if (n == 0)
        {
            m_logger.Trace("WAIT_TIMEOUT");
            m_logger.Trace("%s reached after %d ms", count == offset ? "Timeout" : "Gaptime", timeout);
            break;
        }
        if (n < 0)
        {
            if (logErrors)
                LogWinError(GetMessageText(QStringLiteral("ERROR_READ")), error);
            if (CSerialPort::IsVanishedError(error))
            {
                m_portVanished = true;
                port.MarkPortLost();
            }
            break;
        }
        if (traceBytes)
            for (int i = 0; i < n; ++i)
                m_logger.Trace("read %d bytes[%d]=0x%02X", 1, count + i, m_receive[count + i]);
        count += n;
    }
    return count;
}

int CHartDriver::ReadData(int number, int extraTimeout)
{
    ClearBuffers();
    const int received = ReceiveBytes(extraTimeout, TRUE);
    return TakeAnswer(number, nullptr, received, extraTimeout, true);
}

int CHartDriver::ReadAnswer(CHartCommand* command)
{
    ClearBuffers();
    const int received = ReceiveBytes(command->extratimeout, TRUE);
    return TakeAnswer(command->number, command, received, command->extratimeout, true);
}

int CHartDriver::ParseFrame(int number, int received) { return TakeAnswer(number, nullptr, received, 0, false); }

int CHartDriver::TakeAnswer(int number, CHartCommand* selection, int received, int extraTimeout, bool readOn)
{
    received = std::clamp(received, 0, BufferSize - 1);
    int result = -1;
    int start = 0;
    for (int skipped = 0;;)
    {
        // The text of the bytes as they came, for the "RD:" line of a failure.
        m_receivedText = received > 0 ? FormatHex(m_receive, received, ' ') + QLatin1Char(' ') : QString();
        int otherEnd = 0;
        result = ExamineFrame(number, selection, start, received, &otherEnd);
        if (result >= 0)
            return result;
        // An answer to another request (one cut off before, or one the device gave twice) stands
        // before this request's own: it is passed over, and the own answer still to come is read
        // on for, so that the request is not sent again while the device answers it.
        if (otherEnd <= start || skipped >= MaxAnswersAhead)
            break;
        ++skipped;
        start = otherEnd;
        if (start < received)
            continue;
        if (!readOn)
            break;
        LogMessage(QStringLiteral("the answer to command %1 is still to come: reading on").arg(number), LOG_INFO);
        const int more = ReceiveMore(received, extraTimeout, TRUE);
        if (more <= 0)
            break;
        received += more;
    }
    LogMessage(QStringLiteral("RD: ") + (m_secretData ? FormatHexMasked(m_receive, received, 0) : m_receivedText), LOG_INFO);
    std::memset(m_transmit, 0, sizeof m_transmit);
    std::memset(m_receive, 0, sizeof m_receive);
    return result < 0 ? result : -1;
}

int CHartDriver::ExamineFrame(int number, CHartCommand* selection, int start, int received, int* otherEnd)
{
    CHartCommunication& port = *pHartComm;
    const BYTE preambleByte = port.m_preambleValue;
    int result = -1;
    auto missing = [this](const char* what) { m_logger.Error("%s: not enough data", what); };
    auto missingAt = [this](const char* what, int pos, int need, int has) {
        m_logger.Error("%s: not enough data after pos %d (need %d, has %d)", what, pos, need, has);
    };
    // The end of the whole frame whose byte count stands at countPos, when it has come whole.
    const auto wholeFrameEnd = [this, received](int countPos) {
        const int end = countPos + 1 + m_receive[countPos] + 1;
        return end <= received ? end : 0;
    };

    int pos = start;
    int preambles = 0;
    int delimiterPos = -1;
    while (pos < received)
    {
        const BYTE b = m_receive[pos++];
        if (b == preambleByte)
            ++preambles;
        else if (preambles >= 2)
        {
            delimiterPos = pos - 1;
            break;
        }
    }
    do
    {
        if (delimiterPos < 0)
        {
            if (received > start && preambles < 2)
                LogKey("ERROR_READ_NUM_PREAMBLES");
            break;
        }
        const BYTE delimiter = m_receive[delimiterPos];
        if ((delimiter & 0x06) != 0x06)
        {
            LogKey("ERROR_WRONG_DELIMITER");
            break;
        }
        if (delimiter & 0x80)
        {
            static const char* names[5] = {"ManufacturerId", "DeviceId", "DeviceSerial", "DeviceSerial", "DeviceSerial"};
            bool ok = true, same = true;
            for (int i = 0; i < 5; ++i)
            {
                if (pos >= received)
                {
                    missing(names[i]);
                    ok = false;
                    break;
                }
                const BYTE b = m_receive[pos++];
                const BYTE expected = port.m_longAddress[i];
                if (i == 0 ? (b & 0x3F) != (expected & 0x3F) : b != expected)
                    same = false;
            }
            if (!ok)
                break;
            if (number != 0 && !same)
            {
                LogKey("ERROR_READ_DEVICEID");
                LogMessage(QStringLiteral("answer discarded: it comes from another device"), LOG_WARN);
                break;
            }
        }
        else
        {
            if (pos >= received)
            {
                missing("ShortFrame");
                break;
            }
            const BYTE address = m_receive[pos++];
            if (number != 0 && (address & MaxPollingAddress) != m_requestPollingAddress)
            {
                LogKey("ERROR_READ_DEVICEID");
                LogMessage(QStringLiteral("answer discarded: it comes from polling address %1, the request went to %2")
                               .arg(address & MaxPollingAddress)
                               .arg(m_requestPollingAddress),
                           LOG_WARN);
                break;
            }
        }
        if (pos >= received)
        {
            missing("Command");
            break;
        }
        const int commandByte = m_receive[pos++];
        const int expectedCommand = number < 256 ? number : 31;
        if (commandByte != expectedCommand)
        {
            LogMessage(GetMessageText(QStringLiteral("ERROR_WRONG_COMMAND")) +
                           QString::asprintf(" (%03d != %03d)", expectedCommand, commandByte),
                       LOG_ERROR);
            LogMessage(QStringLiteral("answer discarded: it answers command %1, the request was command %2")
                           .arg(commandByte)
                           .arg(expectedCommand),
                       LOG_WARN);
            if (pos < received)
                *otherEnd = wholeFrameEnd(pos);
            break;
        }
        if (pos >= received)
        {
            missing("ByteCount");
            break;
        }
        const int countPos = pos;
        int dataLength = m_receive[pos++] - 2;
        if (pos + 2 > received)
        {
            missing("ResponseCode");
            break;
        }
        m_status[0] = m_receive[pos++];
        m_status[1] = m_receive[pos++];
        if (number >= 256)
        {
            if (received - pos < 3)
            {
                missingAt("extended command id", pos, 3, received - pos);
                break;
            }
            const int extended = m_receive[pos] << 8 | m_receive[pos + 1];
            pos += 2;
            if (extended != number)
            {
                LogMessage(GetMessageText(QStringLiteral("ERROR_WRONG_COMMAND")) +
                               QString::asprintf(" (%03d != %03d)", number, extended),
                           LOG_ERROR);
                LogMessage(QStringLiteral("answer discarded: it answers command %1, the request was command %2")
                               .arg(extended)
                               .arg(number),
                           LOG_WARN);
                *otherEnd = wholeFrameEnd(countPos);
                break;
            }
            dataLength -= 2;
        }
        if (dataLength < 0)
        {
            result = dataLength;
            break;
        }
        if (received - pos < dataLength + 1)
        {
            missingAt("data segment", pos, dataLength + 1, received - pos);
            break;
        }
        const int dataPos = pos;
        pos += dataLength;
        BYTE checksum = 0;
        for (int i = delimiterPos; i < pos; ++i)
            checksum ^= m_receive[i];
        const BYTE got = m_receive[pos];
        if (got != checksum)
        {
            m_logger.Error("expected checksum 0x%02x but got 0x%02x", checksum, got);
            LogKey("ERROR_BAD_CHECKSUM");
            break;
        }
        // A read that names what it reads takes only the answer for that selection.
        if (selection && !AnswerMatchesRequest(selection, m_receive + dataPos, dataLength))
        {
            *otherEnd = pos + 1;
            break;
        }
        const int frameStart = port.m_showPreambles ? start : delimiterPos;
        const int frameEnd = port.m_showPreambles ? pos + 1 : pos;
        LogMessage(QStringLiteral("RD: ") +
                       (m_secretData ? FormatHexMasked(m_receive + frameStart, frameEnd - frameStart, dataPos - frameStart)
                                     : FormatHex(m_receive + frameStart, frameEnd - frameStart, ' ')),
                   LOG_INFO);
        port.AddPreambleCount(preambles);
        std::memmove(m_receive, m_receive + dataPos, static_cast<size_t>(dataLength));
        std::memset(m_receive + dataLength, 0, static_cast<size_t>(BufferSize - dataLength));
        return dataLength;
    } while (false);
    return result < 0 ? result : -1;
}

BOOL CHartDriver::EvaluateResponse(CHartCommand* command, BOOL log)
{
    const BYTE first = m_status[0];
    if (first & 0x80)
    {
        static const struct
        {
            BYTE bit;
            const char* key;
        } bits[] = {{0x40, "Vertical_Parity_Error"}, {0x20, "Overrun_Error"},  {0x10, "Framing_Error"},
                    {0x08, "Longitudinal_Parity_Error"}, {0x02, "Buffer_Overflow"}, {0x01, "Not_defined"}};
        for (const auto& b : bits)
            if (first & b.bit)
                command->AddError(GetMessageText(QLatin1String(b.key)), TRUE);
        if (log)
            LogMessage(command->GetErrorText(), LOG_ERROR);
        return FALSE;
    }
    if (first != 0)
    {
        QString text;
        BYTE level;
        const auto& responses = command->GetResponses();
        const auto it = responses.find(first);
        if (it != responses.end())
        {
            text = GetMessageText(it->second.text);
            level = it->second.level;
        }
        else
        {
            // The translation is used as a pattern; the code replaces its "%d" (never a format string).
            text = GetMessageText(QStringLiteral("Undefined_Response %d"));
            text.replace(QLatin1String("%d"), QString::number(first));
            level = IsUniversalErrorCode(first) ? HART_RESPONSE_ERROR : HART_RESPONSE_WARNING;
        }
        if (log)
            LogMessage(text, level == HART_RESPONSE_SUCCESS ? LOG_INFO : level == HART_RESPONSE_WARNING ? LOG_WARN : LOG_ERROR);
        command->AddError(text, TRUE);
        return level == HART_RESPONSE_ERROR ? FALSE : TRUE;
    }
    QString errorText;
    GetDeviceStatusText(m_status[1], log, &errorText, nullptr);
    command->SetErrorText(errorText);
    return TRUE;
}

void CHartDriver::GetDeviceStatusText(BYTE status, BOOL log, QString* errorText, QString* warningText)
{
    static const struct
    {
        BYTE bit;
        const char* key;
        bool error;
    } bits[] = {{0x80, "Field_Device_Malfunction", true},
                {0x40, "Configuration_Changed", false},
                {0x20, "Cold_Start", false},
                {0x10, "More_Status_Available", false},
                {0x08, "Primary_Variable_Analog_Output_Fixed", false},
                {0x04, "Primary_Variable_Analog_Output_Saturated", false},
                {0x02, "Non-Primary_Variable_Out_of_Limits", true},
                {0x01, "Primary_Variable_Out_of_Limits", true}};
    QString errors, warnings;
    for (const auto& b : bits)
        if (status & b.bit)
            (b.error ? errors : warnings) += GetMessageText(QLatin1String(b.key)) + QStringLiteral("; ");
    if (errors.endsWith(QLatin1String("; ")))
        errors.chop(2);
    if (warnings.endsWith(QLatin1String("; ")))
        warnings.chop(2);
    if (errorText)
        *errorText = errors;
    if (warningText)
        *warningText = warnings;
    if (log && (!errors.isEmpty() || !warnings.isEmpty()))
    {
        QString line = errors;
        if (!errors.isEmpty() && !warnings.isEmpty())
            line += QStringLiteral("; ");
        line += warnings;
        LogMessage(line, errors.isEmpty() ? LOG_WARN : LOG_ERROR);
    }
}

double CHartDriver::ByteTimeMs() const
{
    const int baud = pHartComm && pHartComm->m_baud > 0 ? pHartComm->m_baud : 1200;
    return 11000.0 / baud;
}

int CHartDriver::TransactionTimeoutMs(const CHartCommand& command, int tries) const
{
    const int firstByte = (pHartComm ? pHartComm->m_rwTimeout : 700) + std::max(0, command.extratimeout);
    const int gap = pHartComm ? pHartComm->m_gapTime : 60;
    const int answer = static_cast<int>(LongestAnswerBytes * ByteTimeMs()) + gap;
    return std::max(1, tries) * (WriteTimeoutMs + firstByte + answer);
}

bool CHartDriver::WaitForSilentLine(std::chrono::steady_clock::time_point answerBy)
{
    CSerialPort& serial = pHartComm->Port();
    const int gap = std::max(1, pHartComm->m_gapTime);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto msUntil = [](Clock::time_point t) {
        return static_cast<int>(std::max<Clock::rep>(0, std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count()));
    };
    // An answer may still begin until answerBy, and then take the time of the longest answer.
    const int due = msUntil(answerBy);
    const int limit = due + static_cast<int>(LongestAnswerBytes * ByteTimeMs()) + gap;
    const auto elapsed = [&start] {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };
    int discarded = 0;
    BYTE scratch[256];
    bool silent = false;
    bool stopped = false;
    bool workStopped = false;
    // Silence is the gap time without a byte, and before an answer that has not begun it shows
    // nothing: until answerBy only the answer's end does. The wait is cut into short slices, so
    // that a stopped polling loop leaves it at once, even on a line that never falls silent.
    auto quiet = Clock::now();
    while (elapsed() < limit)
    {
        if (CHartDriverBackgroundThread::CallerMustStop())
        {
            stopped = true;
            break;
        }
        // The request this wait is for will not go out when the work that sends it is stopped.
        if (IsStopRequested())
        {
            stopped = workStopped = true;
            break;
        }
        const int quietMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quiet).count());
        const int answerDueMs = discarded > 0 ? 0 : msUntil(answerBy);
        if (quietMs >= gap && answerDueMs == 0)
        {
            silent = true;
            break;
        }
        const int waitMs = std::max(1, std::min({std::max(gap - quietMs, answerDueMs), limit - elapsed(), StopCheckMs}));
        const int n = serial.Read(scratch, sizeof scratch, waitMs);
        if (n < 0)
            break;
        if (n > 0)
        {
            discarded += n;
            quiet = Clock::now();
        }
    }
    if (stopped)
    {
        // An answer that had begun ends with a gap; one still due keeps its time.
        pHartComm->MarkLineUnsettled(discarded > 0 ? Clock::time_point{} : answerBy);
        m_workStopped = workStopped;
        LogMessage(QStringLiteral("wait for a silent line stopped after %1 ms (%2 bytes dropped): %3")
                       .arg(elapsed())
                       .arg(discarded)
                       .arg(workStopped ? QStringLiteral("the work in progress is cancelled")
                                        : QStringLiteral("the polling loop pauses or ends")),
                   LOG_INFO);
        return false;
    }
    if (discarded > 0 || !silent)
        LogMessage(QStringLiteral("line %1 after %2 ms: %3 bytes of an earlier answer dropped")
                       .arg(silent ? QStringLiteral("silent") : QStringLiteral("still busy"))
                       .arg(elapsed())
                       .arg(discarded),
                   LOG_INFO);
    else if (due > 0)
        LogMessage(QStringLiteral("line silent after %1 ms: the request broken off before was not answered").arg(elapsed()),
                   LOG_INFO);
    return true;
}

bool CHartDriver::DrainRequest(int length)
{
    CHartCommunication& port = *pHartComm;
    CSerialPort& serial = port.Port();
    m_drainMs = serial.LineTimeMs(length) + DrainMarginMs;
    int error = 0;
    // A stopped polling loop does not wait for the port: what has not left is discarded.
    const CSerialPort::DrainResult drained =
        serial.Drain(m_drainMs, [] { return CHartDriverBackgroundThread::CallerMustStop(); }, &error);
    if (drained == CSerialPort::DrainResult::Drained)
        return true;
    // A request cut short is a failed write, not one whose answer never came.
    m_requestNotDrained = true;
    SwitchModemLines(false);
    switch (drained)
    {
    case CSerialPort::DrainResult::Stopped:
        m_readStopped = true;
        LogMessage(QStringLiteral("request cut short: the polling loop pauses or ends"), LOG_INFO);
        break;
    case CSerialPort::DrainResult::Hung:
        // The port's wait goes on without end (a USB adapter held by its flow control): the port
        // is given up and opened again once it lets go.
        m_logger.Error("the request had not left the port within %d ms, and the port did not let go of it: the port is "
                       "given up",
                       m_drainMs);
        m_portVanished = true;
        port.MarkPortLost();
        break;
    case CSerialPort::DrainResult::Failed:
        LogWinError(GetMessageText(QStringLiteral("ERROR_IO_WRITE")), error);
        if (CSerialPort::IsVanishedError(error))
        {
            m_portVanished = true;
            port.MarkPortLost();
        }
        break;
    default:
        m_logger.Error("the request had not left the port within %d ms: the rest was discarded", m_drainMs);
        break;
    }
    return false;
}

bool CHartDriver::AnswerMatchesRequest(CHartCommand* command, const BYTE* data, int dataLength)
{
    const auto& fields = command->GetFields();
    // Only a read that names what it reads echoes a selection: a command with fields that come
    // back in the answer without being sent. A write's echo may differ from the request where the
    // device corrected a value.
    const bool reads = std::any_of(fields.begin(), fields.end(),
                                   [](const HartCommandField& f) { return f.isinresponse && !f.isinrequest; });
    if (!reads)
        return true;
    // A device that answers with a response code (a warning such as "set to nearest possible
    // value") may echo the selection it used.
    if (m_status[0] != 0)
        return true;
    int pos = 0;
    for (const HartCommandField& field : fields)
    {
        if (!field.isinresponse)
            continue;
        if (field.type == HART_FIELD_DYNAMIC)
            break;
        if (field.isinrequest && pos + field.size <= dataLength)
        {
            BYTE* asked = nullptr;
            int size = 0;
            if (command->GetFieldData(field.name, &asked, &size) && size == field.size &&
                std::memcmp(asked, data + pos, static_cast<size_t>(size)) != 0)
            {
                const bool secret = m_secretData;
                LogMessage(QStringLiteral("answer discarded: command %1 answers '%2' = %3, the request asked for %4")
                               .arg(command->number)
                               .arg(field.name)
                               .arg(secret ? QStringLiteral("**") : FormatHex(data + pos, size, ' '))
                               .arg(secret ? QStringLiteral("**") : FormatHex(asked, size, ' ')),
                           LOG_WARN);
                return false;
            }
        }
        pos += field.size;
    }
    return true;
}
