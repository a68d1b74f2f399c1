/*
 * Plays the device end of a HART line on a pseudo-terminal, so that the real serial code can talk
 * to it. A worker thread runs Loop: it stamps incoming bytes with their time, TakeFrame cuts a
 * request out of them, Answer builds the reply from the command tables and the stored field
 * values, and WriteAnswer sends it, at the pace of a real line if asked. Tests change values,
 * faults and timing from their own thread; m_mutex guards what both sides share. State, ByteTime
 * and Answer do not lock and expect the caller to hold that mutex, which is not recursive.
 */
#include "HartSimulator.h"

#include "ModuleResources.h"
#include "SerialPort.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Stands before the delimiter of a frame; TakeFrame also accepts one behind the checksum of a
// request.
constexpr BYTE kPreamble = 0xFF;

const Platform::CModuleResources& Tables()
{
    // Built at the first call and kept until the process ends, so simulators and fixtures share
    // one set.
    static Platform::CModuleResources resources(QStringLiteral("HartSimulator"));
    return resources;
}
} // namespace

// The table driver gets no port, because it serves here only to look up command definitions.
CHartSimulator::CHartSimulator(int portNumber) : m_portNumber(portNumber), m_tables(nullptr, FALSE)
{
    // A line-paced run: every simulated transmitter at the real line's pace (1200 baud, 11 bits a
    // byte, 20 ms turnaround), so that any suite can be run once the way the bench line answers; a
    // test that sets its own pacing still does.
    if (LinePacedRun())
    {
        m_paced = true;
        m_baud = 1200;
        m_turnaroundMs = 20;
    }
}

CHartSimulator::~CHartSimulator()
{
    // The worker uses the members and a joinable thread must not be destroyed, so it is joined
    // first.
    Stop();
    Platform::SetSerialDevicePath(m_portNumber, QString());
}

// Only the value 1 turns it on; an unset variable or one that is not a number reads as 0.
bool CHartSimulator::LinePacedRun() { return qEnvironmentVariableIntValue("MIRENTOL_TEST_HART_LINE_PACE") == 1; }

QByteArray CHartSimulator::TableDocument(int resourceId) { return Tables().LoadData(resourceId); }

// Stored values are copies of the old definitions, so they go before new tables come in. An empty
// device document means that the base table is enough; if the base fails, the device table is not
// tried.
bool CHartSimulator::LoadTables(const QByteArray& base, const QByteArray& device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.clear();
    if (!m_tables.LoadDriverDataFromText(base, QStringLiteral("en"), FALSE))
        return false;
    return device.isEmpty() || m_tables.LoadDriverDataFromText(device, QStringLiteral("en"), TRUE);
}

// Answer calls the hook with the mutex held. A hook must therefore reach other commands through
// the function it is given; SetFloat or ValueText would lock a second time and hang.
void CHartSimulator::SetRequestHook(RequestHook hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requestHook = std::move(hook);
}

// Loop calls the observer on the worker thread after releasing the mutex, so it may use the
// locking methods. The answer is not written until it returns.
void CHartSimulator::SetRequestObserver(std::function<void(int number)> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requestObserver = std::move(observer);
}

bool CHartSimulator::LoadUniversalTable() { return LoadTables(TableDocument(597)); }

bool CHartSimulator::LoadTavorDXTables() { return LoadTables(TableDocument(1545), TableDocument(1546)); }

// A fixed name for the driver to open, as the pseudo-terminal behind the link can differ after
// each OpenPty. Port 3 gives a link named COM3.
QString CHartSimulator::DevicePath() const { return m_dir.path() + QStringLiteral("/COM%1").arg(m_portNumber); }

// Creates the pseudo-terminal pair and the link to its slave side. A failing step closes what was
// opened before it, and m_master stays unset.
bool CHartSimulator::OpenPty()
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return false;
    // The slave side can be opened only after both calls.
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0)
    {
        ::close(master);
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(master, name, sizeof name) != 0)
    {
        ::close(master);
        return false;
    }
    // Keep one slave descriptor open, so that the master side never sees a hang-up while the
    // driver closes and reopens its port, and put the line into raw mode before anyone talks.
    m_slaveKeeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeeper < 0)
    {
        ::close(master);
        return false;
    }
    // In the default mode the line would echo the answers back to the simulator and treat some
    // binary bytes as control characters.
    termios tio{};
    ::tcgetattr(m_slaveKeeper, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slaveKeeper, TCSANOW, &tio);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // symlink fails if the name exists, so a link left from before is removed first.
    const QByteArray link = QFile::encodeName(DevicePath());
    ::unlink(link.constData());
    if (::symlink(name, link.constData()) != 0)
    {
        ::close(m_slaveKeeper);
        m_slaveKeeper = -1;
        ::close(master);
        return false;
    }
    // Published last: Loop takes a negative value as no line and starts reading once this is set.
    m_master.store(master);
    return true;
}

// Takes the descriptor out of m_master before closing it, so that a second call, as by Stop after
// Unplug, does not close it twice.
void CHartSimulator::ClosePty()
{
    const int master = m_master.exchange(-1);
    if (master >= 0)
        ::close(master);
    if (m_slaveKeeper >= 0)
    {
        ::close(m_slaveKeeper);
        m_slaveKeeper = -1;
    }
    ::unlink(QFile::encodeName(DevicePath()).constData());
}

bool CHartSimulator::Start()
{
    // A running simulator is left as it is, even an unplugged one; Replug brings its line back.
    if (m_thread.joinable())
        return true;
    if (!m_dir.isValid() || !OpenPty())
        return false;
    Platform::SetSerialDevicePath(m_portNumber, DevicePath());
    // An earlier Stop left this set, and the new thread would end at once.
    m_stop.store(false);
    m_thread = std::thread([this] { Loop(); });
    return true;
}

// The thread is joined before the descriptors close, since it polls and writes them. Loop sees the
// flag after its wait of at most 10 ms, but a turnaround that has begun is slept to its end. A
// call with m_mutex held could hang, because the worker needs it to finish.
void CHartSimulator::Stop()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    ClosePty();
}

// Registers the path as Start does, for a test in which another simulator has since registered the
// same port number.
void CHartSimulator::TakeThePort() { Platform::SetSerialDevicePath(m_portNumber, DevicePath()); }

// Closes both ends and removes the link while the worker keeps running idle. Stored values, faults
// and statistics survive until Replug.
void CHartSimulator::Unplug()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ClosePty();
}

bool CHartSimulator::Replug()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_master.load() >= 0)
        return true;
    // The first half of a request cut off by Unplug must not be joined to the first bytes of the
    // new line.
    m_input.clear();
    return OpenPty();
}

void CHartSimulator::SetPacing(bool realTime, int baud)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paced = realTime;
    // ByteTime divides by the rate, so zero and negative values become 1200. The rate also counts
    // without pacing, since Babble uses it.
    m_baud = baud > 0 ? baud : 1200;
}

void CHartSimulator::SetTurnaroundMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_turnaroundMs = ms;
}

void CHartSimulator::SetResponsePreambles(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responsePreambles = count;
}

std::chrono::microseconds CHartSimulator::ByteTime() const
{
    // Start bit, eight data bits, parity, stop bit.
    return std::chrono::microseconds(11 * 1000000LL / m_baud);
}

void CHartSimulator::SetIdentity(const Identity& identity)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_identity = identity;
}

// Loop puts the new identity into force once Answer has handled the next frame, or the current one
// if a request hook makes this call. Bytes after the third are ignored, and a shorter array leaves
// the rest of the id unchanged.
void CHartSimulator::ChangeDeviceIdAfterAnswer(const QByteArray& deviceId)
{
    Identity identity = m_identity;
    for (int k = 0; k < 3 && k < deviceId.size(); ++k)
        identity.deviceId[k] = static_cast<BYTE>(deviceId[k]);
    m_nextIdentity = identity;
}

CHartSimulator::Identity CHartSimulator::GetIdentity() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_identity;
}

// Holds what the device remembers for a command. The first use copies the definition from the
// tables; later uses return the same entry with the values that tests and requests have stored.
// LoadTables empties the map, so a reference must not be kept across it.
CHartCommand& CHartSimulator::State(int number)
{
    auto it = m_state.find(number);
    if (it == m_state.end())
    {
        CHartCommand definition;
        m_tables.GetCommand(number, definition);
        it = m_state.emplace(number, definition).first;
    }
    return it->second;
}

// Changes what the device holds: later answers carry the value until a request with this field
// overwrites it. The three setters below work on the same state.
bool CHartSimulator::SetValueText(int command, const QString& field, const QString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return State(command).SetValueText(field, text, FALSE);
}

bool CHartSimulator::SetFloat(int command, const QString& field, float value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return State(command).SetFloat(field, value, FALSE);
}

bool CHartSimulator::SetBytes(int command, const QString& field, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return State(command).SetBytes(field, reinterpret_cast<const BYTE*>(bytes.constData()),
                                   static_cast<int>(bytes.size()), FALSE);
}

bool CHartSimulator::SetRawField(int command, const QString& field, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return State(command).SetFieldData(field, reinterpret_cast<const BYTE*>(bytes.constData()),
                                       static_cast<int>(bytes.size()), 0, FALSE);
}

// Reads the stored state, so a test can see what a request has written. Values from SetAnswerValue
// exist only in the answers and do not show here.
QString CHartSimulator::ValueText(int command, const QString& field)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QString text;
    State(command).GetValueText(field, text);
    return text;
}

// Overrides a field in the answers only. It is applied after the request's own fields and the
// hook, so it wins over both; an empty text removes it.
void CHartSimulator::SetAnswerValue(int command, const QString& field, const QString& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (text.isEmpty())
        m_answerValues[command].erase(field);
    else
        m_answerValues[command][field] = text;
}

// Counts only if the request fields and the hook have produced code 0, and a Busy fault still
// replaces it.
void CHartSimulator::SetResponseCode(int command, BYTE code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responseCodes[command] = code;
}

// The bytes are expected between the command byte and the byte count. They are looked up by the
// command byte on the line, so extended commands share the entry of 31.
void CHartSimulator::SetGuardBytes(int command, const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (bytes.isEmpty())
        m_guardBytes.erase(command);
    else
        m_guardBytes[command] = bytes;
}

// A request with the wrong guard is counted here and kept as the last request, but it is not among
// the received commands.
int CHartSimulator::GuardFailures() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_guardFailures;
}

void CHartSimulator::SetDeviceStatus(BYTE status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceStatus = status;
}

// Queues the fault for the next count requests of any command. A request uses one up only after
// its checksum, address and guard have been accepted.
void CHartSimulator::InjectFault(Fault fault, int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < count; ++i)
        m_faults.push_back(fault);
}

// These wait in a queue of their own, which is used only while the general queue is empty.
void CHartSimulator::InjectFaultFor(int command, Fault fault, int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < count; ++i)
        m_commandFaults[command].push_back(fault);
}

void CHartSimulator::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
    m_commandFaults.clear();
    // Nothing else ends the noise once a Babble fault has started it.
    m_babbling = false;
}

bool CHartSimulator::IsBabbling() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_babbling;
}

// Writes as many noise bytes as have fallen due since the last call. After a 10 ms wait at 1200
// baud that is one or two.
void CHartSimulator::Babble()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_babbling)
        return;
    const int master = m_master.load();
    const auto now = Clock::now();
    // Noise at the pace of the line whatever the pacing setting, so that a reader sees an answer
    // that never ends rather than a buffer filled at once. 0xAA never forms a frame.
    while (master >= 0 && m_nextNoise <= now)
    {
        const char noise = static_cast<char>(0xAA);
        // The descriptor does not block. If the buffer is full, m_nextNoise stays put and the byte
        // is tried again on the next round.
        if (::write(master, &noise, 1) != 1)
            break;
        m_nextNoise += ByteTime();
    }
}

std::vector<int> CHartSimulator::ReceivedCommands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

int CHartSimulator::RequestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_received.size());
}

// Counts the accepted requests since the last ResetStatistics. Loop signals before it writes the
// answer, so a return does not mean that the answer is out.
bool CHartSimulator::WaitForRequests(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return static_cast<int>(m_received.size()) >= count; });
}

// Runs from the delimiter to the checksum, without the preambles.
QByteArray CHartSimulator::LastRequest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastRequest;
}

// An entry spans the first preamble of a request to the end of its answer and is added only after
// that, so it appears later than the request in ReceivedCommands. An ignored request ends with its
// own last byte.
std::vector<CHartSimulator::Exchange> CHartSimulator::Exchanges() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exchanges;
}

// Answers are filed under the command and the data of its request, so reads of different points
// with one command have separate lists. For an extended command the data starts behind its
// two-byte number.
std::vector<CHartCommand> CHartSimulator::Answers(int command, const QByteArray& requestData) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_answers.find({command, requestData});
    return it == m_answers.end() ? std::vector<CHartCommand>() : it->second;
}

void CHartSimulator::ForgetAnswers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.clear();
}

// The recorded answers and the guard failures stay; ForgetAnswers drops the answers.
void CHartSimulator::ResetStatistics()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
    m_exchanges.clear();
    m_lastRequest.clear();
}

// Each round reads what has arrived, sends noise that is due and then answers the complete
// requests in the buffer. The mutex is held only for short steps, not while sleeping or writing an
// answer, so tests can use the simulator meanwhile.
void CHartSimulator::Loop()
{
    while (!m_stop.load())
    {
        const int master = m_master.load();
        // Unplugged: the thread idles until Replug sets a new descriptor.
        if (master < 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd p{master, POLLIN, 0};
        int waitMs = 10;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_lookAgainAt)
            {
                // Rounded up so that poll does not wake just before the moment: 3.2 ms becomes 4.
                // A moment already past gives 0, and 10 ms stays the upper limit.
                const auto due = std::chrono::ceil<std::chrono::milliseconds>(*m_lookAgainAt - Clock::now()).count();
                waitMs = static_cast<int>(std::clamp<decltype(due)>(due, 0, waitMs));
                // Good for one wait; TakeFrame sets it again if the request is still not due.
                m_lookAgainAt.reset();
            }
        }
        const int r = ::poll(&p, 1, waitMs);
        if (r > 0 && (p.revents & POLLIN))
        {
            BYTE buffer[512];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            const auto now = Clock::now();
            std::lock_guard<std::mutex> lock(m_mutex);
            for (ssize_t i = 0; i < n; ++i)
            {
                // At line pacing a byte cannot arrive before the previous one has finished.
                auto at = now;
                // Bytes read in one go get stamps one byte time apart: at 1200 baud three of them
                // stand at 0, 9.2 and 18.3 ms.
                if (m_paced && !m_input.empty() && m_input.back().at + ByteTime() > at)
                    at = m_input.back().at + ByteTime();
                m_input.push_back({buffer[i], at});
            }
        }
        else if (r > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Babble();
        QByteArray frame;
        Clock::time_point start, end;
        while (TakeFrame(frame, start, end))
        {
            bool silent = false, vanish = false;
            QByteArray answer, ahead;
            int turnaround = 0;
            int arrived = -1;
            std::function<void(int)> observer;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Answer adds to the list only for a request it accepts, so growth tells whether
                // there is a number to report.
                const size_t before = m_received.size();
                answer = Answer(frame, silent, vanish, ahead);
                if (m_received.size() > before)
                    arrived = m_received.back();
                observer = m_requestObserver;
                // The answer keeps the turnaround of the moment its request arrived: a test that
                // changes it once it has seen the request changes it for the next one.
                turnaround = m_turnaroundMs;
                // A new address counts from the next request on: the answer still carries the old one.
                if (m_nextIdentity)
                {
                    m_identity = *m_nextIdentity;
                    m_nextIdentity.reset();
                }
                m_requestArrived.notify_all();
            }
            if (observer && arrived >= 0)
                observer(arrived);
            if (vanish)
            {
                // The request finishes on the line before the port disappears. Unplug locks the
                // mutex itself, so this stands outside the block above.
                std::this_thread::sleep_until(end);
                Unplug();
                break;
            }
            if (!silent && !ahead.isEmpty())
                end = WriteAnswer(ahead, end, turnaround);
            const Clock::time_point lineFree = silent ? end : WriteAnswer(answer, end, turnaround);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_exchanges.push_back({start, lineFree});
        }
    }
}

// Cuts one request out of the buffer, from delimiter to checksum, and returns false while more
// bytes or time are needed. For FF FF 02 80 00 00 82 the delimiter is at 2, the command at 4 and
// the count at 5, so total is 5 + 1 + 0 + 1 = 7.
bool CHartSimulator::TakeFrame(QByteArray& frame, Clock::time_point& frameStart, Clock::time_point& end)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Drop everything before the preambles and delimiter of a request.
    size_t start = 0;
    for (;;)
    {
        size_t i = start;
        int preambles = 0;
        while (i < m_input.size() && m_input[i].byte == kPreamble)
        {
            ++preambles;
            ++i;
        }
        // Nothing but preambles so far: they stay in the buffer for the delimiter to come.
        if (i >= m_input.size())
            return false;
        const BYTE delimiter = m_input[i].byte;
        // 0x02 opens a request with a one-byte address, 0x82 one with five bytes. With fewer than
        // two preambles before it the byte does not count as a start.
        if (preambles >= 2 && (delimiter == 0x02 || delimiter == 0x82))
        {
            const size_t d = i;
            const size_t addressLength = delimiter == 0x82 ? 5 : 1;
            const size_t commandPos = d + 1 + addressLength;
            if (commandPos >= m_input.size())
                return false;
            // The byte count stands behind the guard bytes the device expects for the command.
            const auto guard = m_guardBytes.find(m_input[commandPos].byte);
            const size_t countPos = commandPos + 1 + (guard != m_guardBytes.end() ? guard->second.size() : 0);
            if (countPos >= m_input.size())
                return false;
            const size_t total = countPos + 1 + m_input[countPos].byte + 1; // data and checksum
            if (total > m_input.size())
            {
                // A frame that stays incomplete for long is noise.
                if (Clock::now() - m_input.back().at > std::chrono::milliseconds(500))
                    m_input.clear();
                return false;
            }
            // A master that keys the modem's carrier itself ends its request with one more 0xFF:
            // that byte is still part of the request, and the line falls silent only after it. At
            // line pacing a request whose line has not yet fallen silent behind its checksum is
            // taken once it has, or once that byte has come.
            size_t taken = total;
            if (taken < m_input.size() && m_input[taken].byte == kPreamble)
                ++taken;
            else if (taken == m_input.size() && m_paced)
            {
                const Clock::time_point silent = m_input[total - 1].at + ByteTime();
                if (Clock::now() < silent)
                {
                    // No further byte may arrive to wake poll, so Loop is told when to try again.
                    m_lookAgainAt = silent;
                    return false;
                }
            }
            frame.clear();
            for (size_t k = d; k < total; ++k)
                frame.append(static_cast<char>(m_input[k].byte));
            // The preambles stand at the front: everything before them was dropped.
            frameStart = m_input.front().at;
            // At line pacing a stamp marks the start of a byte, so the line is busy for one byte
            // time more.
            end = m_input[taken - 1].at + (m_paced ? ByteTime() : std::chrono::microseconds(0));
            // Bytes of a following request stay for the next call.
            m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(taken));
            return true;
        }
        // Not a request: everything through this byte goes and the search restarts at the front.
        // From FF FF 41 FF FF 02 the first three bytes are dropped.
        start = i + 1;
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(start));
        start = 0;
    }
}

// Checks a frame, picks the fault for it, applies its fields to the stored state and builds the
// complete reply. The result counts only if silent is false; ahead holds a reply to send before
// it, and vanish asks Loop to unplug. TakeFrame has made sure that the address, guard, count and
// data lie within the frame.
QByteArray CHartSimulator::Answer(const QByteArray& frameText, bool& silent, bool& vanish, QByteArray& ahead)
{
    const auto* frame = reinterpret_cast<const BYTE*>(frameText.constData());
    const int length = static_cast<int>(frameText.size());
    silent = true;
    BYTE checksum = 0;
    // The checksum is the XOR of the bytes from the delimiter to the last one before it: 02 80 00
    // 00 gives 82.
    for (int i = 0; i < length - 1; ++i)
        checksum ^= frame[i];
    if (checksum != frame[length - 1])
        return {};
    const bool isLong = frame[0] == 0x82;
    int pos = 1;
    const BYTE address0 = frame[pos];
    if (isLong)
    {
        // The upper two bits of the first address byte are not part of the manufacturer and are
        // left out of the comparison.
        if ((frame[1] & 0x3F) != (m_identity.manufacturer & 0x3F) || frame[2] != m_identity.deviceType ||
            std::memcmp(frame + 3, m_identity.deviceId, 3) != 0)
            return {};
        pos += 5;
    }
    else
    {
        // A polling address is six bits.
        if ((frame[1] & 0x3F) != (m_identity.pollingAddress & 0x3F))
            return {};
        pos += 1;
    }
    const BYTE commandByte = frame[pos++];
    if (const auto guard = m_guardBytes.find(commandByte); guard != m_guardBytes.end())
    {
        const QByteArray bytes = frameText.mid(pos, guard->second.size());
        pos += static_cast<int>(guard->second.size());
        if (bytes != guard->second)
        {
            // The firmware drops a request whose guard it does not recognise.
            ++m_guardFailures;
            m_lastRequest = frameText;
            return {};
        }
    }
    const int count = frame[pos++];
    const BYTE* data = frame + pos;
    int dataLength = count;
    int number = commandByte;
    // Command 31 carries the real number in its first two data bytes, high byte first: 02 01 means
    // 513. The fields start behind them.
    if (commandByte == 31 && dataLength >= 2)
    {
        number = data[0] << 8 | data[1];
        data += 2;
        dataLength -= 2;
    }
    // Recorded before any fault is applied, so a request that gets no answer still counts.
    m_received.push_back(number);
    m_lastRequest = frameText;

    std::optional<Fault> fault;
    if (!m_faults.empty())
    {
        fault = m_faults.front();
        m_faults.pop_front();
    }
    else if (auto own = m_commandFaults.find(number); own != m_commandFaults.end() && !own->second.empty())
    {
        fault = own->second.front();
        own->second.pop_front();
    }
    if (fault == Fault::Silence)
        return {};
    if (fault == Fault::Vanish)
    {
        vanish = true;
        return {};
    }
    if (fault == Fault::Babble)
    {
        m_babbling = true;
        m_nextNoise = Clock::now();
        return {};
    }
    silent = false;
    // Empty before the first answer, and then Loop sends nothing ahead.
    if (fault == Fault::EarlierAnswerFirst)
        ahead = m_lastAnswer;

    BYTE code = 0;
    QByteArray payload;
    CHartCommand definition;
    // A command that gives the device a new id answers from the old one; the next frames reach it
    // under the new id (the last three bytes of its id field, as the master takes them).
    QByteArray newDeviceId;
    if (!m_tables.GetCommand(number, definition))
        code = 64; // command not implemented
    else
    {
        CHartCommand& state = State(number);
        // Request fields: a write stores them, every answer echoes them.
        CHartCommand request(state);
        // The fields lie packed in table order, and rpos is the offset of the next one.
        int rpos = 0;
        const auto& fields = request.GetFields();
        for (int i = 0; i < static_cast<int>(fields.size()); ++i)
        {
            if (!fields[i].isinrequest)
                continue;
            // A dynamic field takes all the data that is left.
            const int size = fields[i].type == HART_FIELD_DYNAMIC ? dataLength - rpos : fields[i].size;
            // With 5 data bytes, fields of 1 and 4 bytes fit exactly and another byte gives code
            // 5. Fields before the missing one are already stored; surplus bytes are ignored.
            if (rpos + size > dataLength)
            {
                code = 5; // too few bytes received
                break;
            }
            request.SetFieldData(fields[i].name, data + rpos, size, 0, FALSE);
            state.SetFieldData(fields[i].name, data + rpos, size, 0, FALSE);
            rpos += size;
        }
        if (number == 6 && code == 0)
        {
            BYTE address = 0;
            // In force from the next request on; this answer uses the address bytes of its
            // request.
            if (request.GetInt8(QStringLiteral("PollingAddress"), &address))
                m_identity.pollingAddress = address;
        }
        if (code == 0 && m_requestHook)
            code = m_requestHook(number, request, [this](int n) -> CHartCommand& { return State(n); });
        if (code == 0)
        {
            const auto responseCode = m_responseCodes.find(number);
            if (responseCode != m_responseCodes.end())
                code = responseCode->second;
        }
        // Replaces any code found so far in this branch; a command missing from the tables keeps
        // 64.
        if (fault == Fault::Busy)
            code = 32;
        // A code that the table does not list for the command is treated like an error, without
        // data.
        const HartCommandResponse* known = nullptr;
        const auto it = definition.GetResponses().find(code);
        if (it != definition.GetResponses().end())
            known = &it->second;
        // Error codes come without data; success and warnings carry the response fields.
        if (code == 0 || (known && known->level != HART_RESPONSE_ERROR))
        {
            for (const auto& [field, text] : m_answerValues[number])
                request.SetValueText(field, text, FALSE);
            const auto& rf = request.GetFields();
            for (int i = 0; i < static_cast<int>(rf.size()); ++i)
            {
                if (!rf[i].isinresponse)
                    continue;
                BYTE* bytes = nullptr;
                int size = 0;
                if (request.GetFieldData(rf[i].name, &bytes, &size))
                    payload.append(reinterpret_cast<const char*>(bytes), size);
            }
            BYTE* idBytes = nullptr;
            int idSize = 0;
            if (code == 0 && !definition.updateidfield.isEmpty() &&
                request.GetFieldData(definition.updateidfield, &idBytes, &idSize) && idBytes && idSize >= 3)
                newDeviceId = QByteArray(reinterpret_cast<const char*>(idBytes) + idSize - 3, 3);
            // The identity has the last word over table and stored values, so the id a master
            // reads here is the one long frames are checked against.
            if (number == 0 && payload.size() >= 12)
            {
                payload[1] = static_cast<char>(m_identity.manufacturer);
                payload[2] = static_cast<char>(m_identity.deviceType);
                for (int k = 0; k < 3; ++k)
                    payload[9 + k] = static_cast<char>(m_identity.deviceId[k]);
            }
            CHartCommand answered(definition);
            const auto* sent = reinterpret_cast<const BYTE*>(payload.constData());
            // Decoded from the payload before the faults below touch the frame, so the list holds
            // what the device meant to send.
            if (answered.ParseResponse(sent, static_cast<int>(payload.size())))
                m_answers[{number, QByteArray(reinterpret_cast<const char*>(data), dataLength)}].push_back(answered);
        }
    }
    if (fault == Fault::LongerAnswer)
        payload.append(QByteArray(10, '\x5A'));

    QByteArray answer(m_responsePreambles, static_cast<char>(kPreamble));
    // Marks the delimiter, as the preambles do not enter the checksum.
    const int start = static_cast<int>(answer.size());
    answer.append(static_cast<char>(isLong ? 0x86 : 0x06));
    if (isLong)
    {
        // The top bit is returned as the request had it; the bit below it is always clear.
        answer.append(static_cast<char>((address0 & 0x80) | (m_identity.manufacturer & 0x3F)));
        answer.append(static_cast<char>(m_identity.deviceType));
        for (BYTE b : m_identity.deviceId)
            answer.append(static_cast<char>(b));
        if (fault == Fault::WrongAddress)
            answer[answer.size() - 1] = static_cast<char>(answer.at(answer.size() - 1) ^ 0x55);
    }
    else
    {
        BYTE a = address0;
        if (fault == Fault::WrongAddress)
            a ^= 0x01;
        answer.append(static_cast<char>(a));
    }
    for (int k = 0; k < 3 && newDeviceId.size() == 3; ++k)
        m_identity.deviceId[k] = static_cast<BYTE>(newDeviceId.at(k));
    const bool extended = commandByte == 31;
    // The fault answers a request for command 3 as command 4.
    const int answered = fault == Fault::OtherCommand ? number + 1 : number;
    answer.append(static_cast<char>(extended ? commandByte : answered));
    // The count covers two status bytes, the two bytes of an extended number and the payload: 10
    // payload bytes give 12, or 14 for an extended command.
    answer.append(static_cast<char>(2 + (extended ? 2 : 0) + payload.size()));
    answer.append(static_cast<char>(code));
    answer.append(static_cast<char>(m_deviceStatus));
    if (extended)
    {
        answer.append(static_cast<char>(answered >> 8));
        answer.append(static_cast<char>(answered & 0xFF));
    }
    answer.append(payload);
    BYTE sum = 0;
    for (int i = start; i < answer.size(); ++i)
        sum ^= static_cast<BYTE>(answer.at(i));
    if (fault == Fault::BadChecksum)
        sum ^= 0xFF;
    answer.append(static_cast<char>(sum));
    if (fault == Fault::ShortFrame)
        answer.truncate(answer.size() - (payload.size() / 2 + 2));
    // Kept as sent, preambles and faults included, for EarlierAnswerFirst.
    m_lastAnswer = answer;
    return answer;
}

// Sends one answer and returns the moment the line is free again. It locks the mutex only to copy
// the pacing, so the caller must not hold it.
Clock::time_point CHartSimulator::WriteAnswer(const QByteArray& answer, Clock::time_point requestEnd, int turnaround)
{
    bool paced;
    std::chrono::microseconds byteTime;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        paced = m_paced;
        byteTime = ByteTime();
    }
    // Measured from the end of the request, so the time spent building the answer is not added to
    // the turnaround.
    auto at = requestEnd + std::chrono::milliseconds(turnaround);
    std::this_thread::sleep_until(at);
    // Read only after the sleep, as the line may have been unplugged during it.
    const int master = m_master.load();
    if (master < 0)
        return Clock::now();
    if (!paced)
    {
        int done = 0;
        while (done < answer.size())
        {
            // A write that does not block may take only part of the answer, so the rest follows;
            // on an error it is dropped.
            const ssize_t n = ::write(master, answer.constData() + done, static_cast<size_t>(answer.size() - done));
            if (n <= 0)
                break;
            done += static_cast<int>(n);
        }
        return Clock::now();
    }
    for (int i = 0; i < answer.size(); ++i)
    {
        // A byte is in the receiver once it has been on the line for one byte time.
        at += byteTime;
        std::this_thread::sleep_until(at);
        // Writing ends when Stop is called, so that Stop need not wait for the rest of a long
        // answer.
        if (::write(master, answer.constData() + i, 1) != 1 || m_stop.load())
            break;
    }
    return Clock::now();
}
