/*
 * Gives each test a simulated transmitter, a port object and a driver, and takes them down again
 * so that nothing outlives what it depends on. The simulator has to run before the port opens. The
 * helpers below serve tests with several threads: CStuckDrain replaces the control call of the
 * serial output to hold a drain open, and MessageRecorder collects posted messages while the test
 * pumps events. Both guard their data with a mutex of their own.
 */
#include "HartTestFixture.h"

#include "ProgramInfo.h"
#include "TestSupport.h"

namespace
{
// The program folder of the tests (where "Hart.log" goes) is the process's temporary folder.
class HartEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { Platform::OverrideExecutablePath(TestSupport::ProcessTempRoot() + QStringLiteral("/Mirentol")); }
};

// The initializer registers the environment before main runs the tests; GoogleTest takes ownership
// and deletes it.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new HartEnvironment);
} // namespace

void HartLinkFixture::FastTiming(CHartCommunication& p)
{
    // Must match the number the simulator was built with, since the device path is registered
    // under it.
    p.m_portNumber = 3;
    p.m_rwTimeout = 250;
    p.m_gapTime = 15;
    p.m_rtsDelay = 5;
    CHartSimulator::ApplyLineTimeouts(p);
}

void HartLinkFixture::SetUp()
{
    ASSERT_TRUE(UseTavorDXTables() ? simulator.LoadTavorDXTables() : simulator.LoadUniversalTable());
    ASSERT_TRUE(simulator.Start());
    port = std::make_unique<CHartCommunication>();
    FastTiming(*port);
    ASSERT_TRUE(port->InitPort());
    driver = std::make_unique<CHartDriver>(port.get(), FALSE);
    ASSERT_TRUE(LoadTables(*driver));
}

// Loads the same documents as the simulator, so that both sides lay out the commands alike. The
// base table comes first, the device table second.
bool HartLinkFixture::LoadTables(CHartDriver& d) const
{
    const QString en = QStringLiteral("en");
    if (UseTavorDXTables())
        return d.LoadDriverDataFromText(CHartSimulator::TableDocument(1545), en, FALSE) &&
               d.LoadDriverDataFromText(CHartSimulator::TableDocument(1546), en, TRUE);
    return d.LoadDriverDataFromText(CHartSimulator::TableDocument(597), en, FALSE);
}

void HartLinkFixture::AnswerPointsByIndex()
{
    simulator.SetRequestHook([](int number, CHartCommand& answer, const std::function<CHartCommand&(int)>&) -> BYTE {
        BYTE index = 0;
        // Index 3 yields 31.0. The value goes into the copy made for this one answer, and
        // returning 0 keeps it a success.
        if (number == 146 && answer.GetInt8(QStringLiteral("Index"), &index))
            answer.SetFloat(QStringLiteral("x Value"), 10.0f * index + 1.0f, FALSE);
        return 0;
    });
}

void HartLinkFixture::TearDown()
{
    // The driver holds a raw pointer to the port, so it goes first. After a failed SetUp there may
    // be no port.
    driver.reset();
    if (port)
        port->CleanUpPort();
    port.reset();
    simulator.Stop();
}

#include "RegisteredMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>

#include <sys/ioctl.h>
#include <termios.h>

CStuckDrain::CStuckDrain(Platform::CSerialPort& port, Kind kind) : m_port(port), m_kind(kind)
{
    Platform::SerialOutputCalls calls;
    calls.control = [this](int fd, unsigned long request, void* argument) { return Control(fd, request, argument); };
    m_previous = Platform::InstallSerialOutput(calls);
}

CStuckDrain::~CStuckDrain()
{
    // A waiting drain uses this object's mutex and condition, so it has to return before they are
    // destroyed.
    LetGo();
    Platform::InstallSerialOutput(m_previous);
}

int CStuckDrain::Control(int fd, unsigned long request, void* argument)
{
    // On Linux tcdrain is TCSBRK with a non-zero argument; zero would send a break.
    if (request == TCSBRK && argument)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_drains;
        // Only a flush made during this drain may end it, not an earlier one.
        m_discarded = false;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_letGo || (m_kind == EndsWhenDiscarded && m_discarded); });
        return 0;
    }
    const intptr_t queue = reinterpret_cast<intptr_t>(argument);
    if (request == TCFLSH && (queue == TCOFLUSH || queue == TCIOFLUSH))
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_discarded = true;
        m_changed.notify_all();
    }
    return ::ioctl(fd, request, argument);
}

int CStuckDrain::Drains() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_drains;
}

bool CStuckDrain::WaitForDrains(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_drains >= count; });
}

void CStuckDrain::LetGo()
{
    {
        // The lock ends before the wait below, as the drain needs the mutex to leave its own wait.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }
    m_port.WaitForDrainEnd(5000);
}

bool MessageRecorder::event(QEvent* e)
{
    if (auto* m = dynamic_cast<Platform::CMessageEvent*>(e))
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({Platform::RegisteredMessageName(m->Message()), m->wParam, m->lParam});
        return true;
    }
    return QObject::event(e);
}

bool MessageRecorder::WaitFor(const QString& name, int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Earlier arrivals count too, back to the last Clear. The lock is free while events run,
    // because event() takes it.
    while (Count(name) < count)
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

int MessageRecorder::Count(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& e : m_entries)
        n += e.name == name;
    return n;
}

std::vector<MessageRecorder::Entry> MessageRecorder::Entries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

void MessageRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}
