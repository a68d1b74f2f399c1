/*
 * Keeps the serial link to a modem through its open, lost and reopened states, and its settings as
 * XML. LoadSettings fills the members and OpenPort, behind both InitPort and ReopenLostPort,
 * applies them, so a changed port number or line format reaches the port only when it is next
 * opened. MarkPortLost tells a vanished device from a port closed on purpose: ReopenLostPort
 * brings back only the former. The lost, RTS and unsettled-line states are atomics, while the
 * settings are plain members that nothing here locks.
 */
#include "HartCommunication.h"

#include "HartConversions.h"
#include "CodePage.h"
#include "RegularFile.h"
#include "TraceLog.h"
#include "XmlText.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <chrono>
#include <climits>
#include <iterator>
#include <cstdlib>
#include <thread>

#include <tinyxml.h>

namespace
{
CTraceLogger Logger() { return CTraceLog::GetInstance()->GetLogger("CHartCommunication", LOG_PARENT); }

// The number the attribute begins with (0 when it has none); one beyond the range of int is taken
// as its nearest end, so that the range checks of the settings see it.
int IntAttribute(const TiXmlElement* e, const char* name)
{
    const char* text = e->Attribute(name);
    if (!text)
        return 0;
    // Reading 64 bits and clamping before the cast keeps a huge number from wrapping into a valid
    // one: 4294967297 would turn into port 1, but becomes 2147483647 and is refused by the range
    // check.
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The ranges of the settings the port and the driver rely on: a value outside keeps its default.
struct HartSettingRange
{
    const char* name;
    int CHartCommunication::*member;
    int low;
    int high;
};
// LoadSettings walks this table twice, to note the defaults and to check what was read, so a new
// row needs no further code. Both bounds are inclusive. Baud, parity, data bits and stop bits have
// no row and are taken as read.
const HartSettingRange kHartSettingRanges[] = {
    {"port number", &CHartCommunication::m_portNumber, 1, 256},
    {"rwtimeout", &CHartCommunication::m_rwTimeout, 1, 60000},
    {"rtsdelay", &CHartCommunication::m_rtsDelay, 1, 60000},
    {"gaptime", &CHartCommunication::m_gapTime, 1, 60000},
    {"preamble size", &CHartCommunication::m_preambleCount, 0, 255},
};
} // namespace

QString GetLastErrorText(DWORD code) { return QStringLiteral("[%1] %2").arg(code).arg(GetSystemErrorText(code)); }

CHartCommunication::CHartCommunication() : Platform::CNamedMutex(QStringLiteral("HartCommunication_Port"))
{
    SetDefaults(TRUE);
}

CHartCommunication::~CHartCommunication() = default;

// Without fullReset only the settings from m_portNumber down are reset; m_isNT, the device
// addresses, m_config and the statistics keep their values.
void CHartCommunication::SetDefaults(BOOL fullReset)
{
    if (fullReset)
    {
        // What the open port is (lost or not, able to switch RTS or not) stays with it.
        if (!m_port.IsOpen())
        {
            m_lost.store(false);
            m_rtsToggleRefused.store(false);
        }
        m_config = HartPortConfig();
        m_pollingAddress = 0;
        for (BYTE& b : m_longAddress)
            b = 0;
        m_isNT = 1;
        ResetStatistics();
    }
    m_portNumber = 1;
    m_parity = 1;
    m_baud = 1200;
    m_dataBits = 8;
    m_stopBits = 0;
    m_preambleValue = 0xFF;
    m_preambleCount = 5;
    m_showPreambles = 1;
    m_rwTimeout = 700;
    m_rtsDelay = 30;
    m_gapTime = 60;
    m_isPrimaryMaster = 1;
    m_burst = 0;
    m_cancelUsers = QString::fromLatin1(DefaultCancelUsers);
}

// Makes up to that many tries, sleeping 100 ms after each failed one, so four failures take at
// least 400 ms. With quiet the first failure returns at once, without the sleep. Whatever fails
// after the opening closes the port again, so FALSE never leaves a half-configured port open.
BOOL CHartCommunication::OpenPort(int attempts, bool quiet)
{
    const QString name = Platform::SerialDevicePath(m_portNumber);
    const QByteArray nameText = name.toLocal8Bit();
    CTraceLogger log = Logger();
    bool opened = false;
    for (int attempt = 0; attempt < attempts && !opened; ++attempt)
    {
        int error = 0;
        if (m_port.Open(name, &error))
        {
            opened = true;
            break;
        }
        if (quiet)
        {
            log.Trace("port '%s' still gone, lastError %s", nameText.constData(),
                      GetLastErrorText(error).toLocal8Bit().constData());
            return FALSE;
        }
        log.Error("port '%s' open failed, lastError %s", nameText.constData(),
                  GetLastErrorText(error).toLocal8Bit().constData());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!opened)
    {
        log.Error("port '%s' open failed after %d retries", nameText.constData(), attempts);
        return FALSE;
    }
    using LineResult = Platform::CSerialPort::LineResult;
    int error = 0;
    const char* failed = nullptr;
    LineResult toggle = LineResult::Ok;
    // The chain stops at the first failure, so error still belongs to the step that failed names.
    // A device without modem lines is accepted: only LineResult::Failed ends the opening.
    if (!m_port.Purge(true, true, &error))
        failed = "PurgeComm failed, lastError %s";
    else if (!m_port.Configure(m_baud, m_dataBits, m_parity, m_stopBits, &error))
        failed = "SetCommState failed, lastError %s";
    else if (m_port.SetDtr(true, &error) == LineResult::Failed)
        failed = "SetCommState failed, lastError %s";
    else if ((toggle = m_port.SetRtsToggle(m_isNT != 0, &error)) == LineResult::Failed)
        failed = "SetCommState failed, lastError %s";
    if (!failed)
    {
        // A plain UART or a USB adapter has no mode that raises RTS while it sends: a modem that
        // keys its carrier on RTS would never send. The driver switches RTS itself then.
        const bool refused = m_isNT != 0 && toggle == LineResult::NoModemLines;
        if (refused)
            log.Info("port '%s' cannot raise RTS while it sends: the driver switches RTS for each request and ends it "
                     "with one more 0xFF",
                     nameText.constData());
        // Must be stored before DriverSwitchesRts is asked, as that reads this flag. RTS is then
        // dropped, so that a modem keyed by it does not hold its carrier before the first request.
        m_rtsToggleRefused.store(refused);
        if (DriverSwitchesRts() && m_port.SetRts(false, &error) == LineResult::Failed)
            failed = "SetCommState failed, lastError %s";
    }
    if (failed)
    {
        // The chosen text serves as the format string, so each text assigned to failed needs
        // exactly one %s.
        log.Error(failed, GetLastErrorText(error).toLocal8Bit().constData());
        m_port.Close();
        return FALSE;
    }
    m_config = {m_baud, m_dataBits, m_parity, m_stopBits};
    log.Trace("opened port '%s' with handle 0x%04x", nameText.constData(), m_port.Handle());
    return TRUE;
}

BOOL CHartCommunication::InitPort()
{
    Logger().Trace("InitPort");
    if (m_port.IsOpen())
    {
        Logger().Error("port is still open");
        return FALSE;
    }
    // An explicit opening replaces any pending reopening. If all four tries fail, the port counts
    // as neither open nor lost, and ReopenLostPort will not try it.
    m_lost.store(false);
    return OpenPort(4, false);
}

void CHartCommunication::CleanUpPort()
{
    Logger().Trace("CleanUpPort");
    // Cleared so that a port closed by its owner is not opened again by ReopenLostPort.
    m_lost.store(false);
    m_port.Close();
}

void CHartCommunication::MarkPortLost()
{
    // A port that is already closed is not marked, so a late error report cannot revive one that
    // CleanUpPort has shut.
    if (!m_port.IsOpen())
        return;
    Logger().Error("port '%s' has gone", m_port.Path().toLocal8Bit().constData());
    m_port.Close();
    m_lost.store(true);
    // What was asked through it is answered through it no more.
    m_answerBy.store(0);
}

BOOL CHartCommunication::ReopenLostPort(bool paced)
{
    if (!m_lost.load())
        return IsPortOpen();
    using Clock = std::chrono::steady_clock;
    const long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    // With the last attempt at 10000 ms, a paced call at 12000 returns FALSE and one at 13000
    // tries. Unpaced calls skip the wait but still store their time, which puts off the next paced
    // attempt.
    if (paced && now - m_lastReopen.load() < ReopenIntervalMs)
        return FALSE;
    m_lastReopen.store(now);
    // The loss was logged when it happened; the attempts that find the device still gone are not.
    if (!OpenPort(1, true))
        return FALSE;
    m_lost.store(false);
    return TRUE;
}

void CHartCommunication::MarkLineUnsettled(std::chrono::steady_clock::time_point answerBy)
{
    const long long by = answerBy.time_since_epoch().count();
    long long held = m_answerBy.load();
    // Keeps the latest time without a lock: a failed exchange reloads held, and the loop ends once
    // another thread has stored a time at least as late. The default answerBy counts 0 and so
    // changes nothing here.
    while (by > held && !m_answerBy.compare_exchange_weak(held, by))
    {
    }
    // Set after the time, so that whoever sees the flag in TakeLineUnsettled can also find the
    // time that belongs to it.
    m_unsettled.store(true);
}

bool CHartCommunication::TakeLineUnsettled(std::chrono::steady_clock::time_point* answerBy)
{
    const bool unsettled = m_unsettled.exchange(false);
    const long long by = m_answerBy.exchange(0);
    // Without a mark the caller gets the clock's epoch, which means that no answer is awaited.
    if (answerBy)
        *answerBy = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(unsettled ? by : 0));
    return unsettled;
}

// The cast turns a timeout of 0xFFFFFFFF into -1 for Lock.
BOOL CHartCommunication::LockPort(DWORD timeout) { return Lock(static_cast<int>(timeout)) ? TRUE : FALSE; }

void CHartCommunication::UnlockPort() { Unlock(); }

BOOL CHartCommunication::LoadSettings(const QString& path)
{
    QByteArray text;
    QString why;
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxSettingsFileBytes, text, &why))
    {
        // A missing file is no error worth a log line; one that exists but cannot be read is.
        // Either way the current settings stay untouched.
        if (QFile::exists(path))
            Logger().Error("%s[%d] '%s' %s: not read", TRACE_FILE, __LINE__, qUtf8Printable(path), qUtf8Printable(why));
        return FALSE;
    }
    TiXmlDocument doc;
    if (!Platform::ParseXmlText(doc, text, path, &why))
    {
        Logger().Error("%s[%d] %s", TRACE_FILE, __LINE__, qUtf8Printable(why));
        return FALSE;
    }
    const TiXmlElement* root = doc.FirstChildElement("hartconfig");
    // The full reset also forgets the device's addresses; an open port stays open.
    SetDefaults(TRUE);
    // XML that parses but has another root also returns FALSE, yet by now the defaults have
    // replaced the former settings.
    if (!root)
        return FALSE;
    // Noted before the elements are read, since the range check needs the defaults after the
    // members have been overwritten.
    int defaults[std::size(kHartSettingRanges)];
    for (size_t i = 0; i < std::size(kHartSettingRanges); ++i)
        defaults[i] = this->*kHartSettingRanges[i].member;
    if (const TiXmlElement* e = root->FirstChildElement("port"))
    {
        // Within an element that is present, a missing attribute reads as 0, not as its default. A
        // missing number is then refused and becomes 1, while a missing baud stays 0.
        m_portNumber = IntAttribute(e, "number");
        m_baud = IntAttribute(e, "baud");
        m_parity = IntAttribute(e, "parity");
        m_dataBits = IntAttribute(e, "databits");
        m_stopBits = IntAttribute(e, "stopbits");
    }
    if (const TiXmlElement* e = root->FirstChildElement("timeouts"))
    {
        m_rwTimeout = IntAttribute(e, "rwtimeout");
        m_rtsDelay = IntAttribute(e, "rtsdelay");
        m_gapTime = IntAttribute(e, "gaptime");
        // Runs before the range check, so a low value and a high one end differently: an rwtimeout
        // of 0 becomes 300 here, whereas 70000 passes and is later replaced by the default 700.
        // Without a timeouts element the default stays.
        ApplyTimingRules();
    }
    if (const TiXmlElement* e = root->FirstChildElement("preamble"))
    {
        m_preambleCount = IntAttribute(e, "size");
        m_showPreambles = IntAttribute(e, "show");
    }
    if (const TiXmlElement* e = root->FirstChildElement("misc"))
    {
        const char* master = e->Attribute("isprimarymaster");
        // Only the word FALSE, in whatever case, switches this off; a missing attribute or another
        // word counts as TRUE. The same holds for rtsbyport.
        m_isPrimaryMaster = (master && Platform::DecodeUtf8(master).toUpper() == QLatin1String("FALSE")) ? 0 : 1;
        const char* rts = e->Attribute("rtsbyport");
        m_isNT = (rts && Platform::DecodeUtf8(rts).toUpper() == QLatin1String("FALSE")) ? 0 : 1;
        if (const char* users = e->Attribute("cancelusers"))
            m_cancelUsers = Platform::DecodeUtf8(users);
    }
    for (size_t i = 0; i < std::size(kHartSettingRanges); ++i)
    {
        const HartSettingRange& range = kHartSettingRanges[i];
        int& value = this->*range.member;
        if (value >= range.low && value <= range.high)
            continue;
        Logger().Error("%s[%d] '%s': %s %d lies outside %d to %d: refused, %d is used", TRACE_FILE, __LINE__,
                       qUtf8Printable(path), range.name, value, range.low, range.high, defaults[i]);
        value = defaults[i];
    }
    return TRUE;
}

void CHartCommunication::ApplyTimingRules()
{
    if (m_rwTimeout < 1)
        m_rwTimeout = 300;
    if (m_rtsDelay < 1)
        m_rtsDelay = 30;
    if (m_gapTime < 1)
        m_gapTime = 20;
}

BOOL CHartCommunication::SaveSettings(const QString& path) const
{
    TiXmlDocument doc;
    // LinkEndChild hands each element over to its parent, so doc frees the whole tree and nothing
    // is deleted here.
    auto* root = new TiXmlElement("hartconfig");
    doc.LinkEndChild(root);
    auto* port = new TiXmlElement("port");
    port->SetAttribute("number", m_portNumber);
    port->SetAttribute("baud", m_baud);
    port->SetAttribute("parity", m_parity);
    port->SetAttribute("databits", m_dataBits);
    port->SetAttribute("stopbits", m_stopBits);
    root->LinkEndChild(port);
    auto* timeouts = new TiXmlElement("timeouts");
    timeouts->SetAttribute("rwtimeout", m_rwTimeout);
    timeouts->SetAttribute("rtsdelay", m_rtsDelay);
    timeouts->SetAttribute("gaptime", m_gapTime);
    root->LinkEndChild(timeouts);
    auto* preamble = new TiXmlElement("preamble");
    preamble->SetAttribute("value", m_preambleValue);
    preamble->SetAttribute("size", m_preambleCount);
    preamble->SetAttribute("show", m_showPreambles);
    root->LinkEndChild(preamble);
    auto* misc = new TiXmlElement("misc");
    misc->SetAttribute("isprimarymaster", m_isPrimaryMaster ? "TRUE" : "FALSE");
    misc->SetAttribute("rtsbyport", m_isNT ? "TRUE" : "FALSE");
    misc->SetAttribute("cancelusers", m_cancelUsers.toUtf8().constData());
    root->LinkEndChild(misc);

    TiXmlPrinter printer;
    printer.SetIndent("  ");
    doc.Accept(&printer);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return FALSE;
    // The result needs no check: QSaveFile remembers a write error and commit then fails. The old
    // file is replaced only by a successful commit, so a failed save leaves it whole.
    file.write(printer.CStr());
    return file.commit() ? TRUE : FALSE;
}

void CHartCommunication::ResetStatistics()
{
    m_responsePreambles = 5;
    m_preambleSum = 0;
    m_preambleSamples = 0;
}

void CHartCommunication::AddPreambleCount(int n)
{
    ++m_preambleSamples;
    m_preambleSum += n;
}

int CHartCommunication::GetAveragePreambles() const
{
    if (m_preambleSamples <= 0)
        return 0;
    // Adding 0.5 before the cast cuts off the fraction rounds to the nearest number: a sum of 23
    // over 4 samples gives 5.75, then 6.25, then 6.
    return static_cast<int>(static_cast<double>(m_preambleSum) / m_preambleSamples + 0.5);
}
