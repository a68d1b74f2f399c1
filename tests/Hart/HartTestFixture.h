// A simulated transmitter on a pseudo-terminal and a driver talking to it through the real serial
// code, with short time-outs so that the tests stay fast.
#pragma once

#include "HartCommunication.h"
#include "HartDriver.h"
#include "HartSimulator.h"

#include <gtest/gtest.h>

#include <memory>

class HartLinkFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Applies the fast test timing to a port object.
    static void FastTiming(CHartCommunication& port);
    // Command table of the tests: the universal one by default.
    virtual bool UseTavorDXTables() const { return false; }
    // Loads the command tables of the tests into a driver.
    bool LoadTables(CHartDriver& d) const;
    // The simulated device answers a read of a linearisation point (146) with an x value that
    // names the index asked for: 10 times the index plus 1.
    void AnswerPointsByIndex();

    CHartSimulator simulator{3};
    std::unique_ptr<CHartCommunication> port;
    std::unique_ptr<CHartDriver> driver;
};

#include "SerialPort.h"
#include "TransmitterHartModule.h"

#include <QObject>

#include <condition_variable>
#include <mutex>
#include <vector>

// A port whose wait for the output to leave the line (tcdrain) does not end by itself, as a USB
// adapter's held by its flow control: it ends once the output is discarded (EndsWhenDiscarded), or
// only once the test lets go (Stuck). Every other call goes to the device. Its end lets go and waits
// until the port's drain has returned.
class CStuckDrain
{
public:
    enum Kind
    {
        EndsWhenDiscarded,
        Stuck
    };
    CStuckDrain(Platform::CSerialPort& port, Kind kind);
    ~CStuckDrain();
    CStuckDrain(const CStuckDrain&) = delete;
    CStuckDrain& operator=(const CStuckDrain&) = delete;

    // The drains begun, and waiting until count have begun.
    int Drains() const;
    bool WaitForDrains(int count, int timeoutMs) const;
    // Every drain ends (and those still to come end at once); waits until the port's has returned.
    void LetGo();

private:
    int Control(int fd, unsigned long request, void* argument);

    Platform::CSerialPort& m_port;
    const Kind m_kind;
    Platform::SerialOutputCalls m_previous;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_drains = 0;
    bool m_discarded = false;
    bool m_letGo = false;
};

// Records the registered messages posted to it.
class MessageRecorder : public QObject
{
public:
    struct Entry
    {
        QString name;
        WPARAM wParam;
        LPARAM lParam;
    };

    bool event(QEvent* e) override;
    // Processes events until a message of the name has arrived count times (or the time is up).
    bool WaitFor(const QString& name, int count, int timeoutMs);
    int Count(const QString& name) const;
    std::vector<Entry> Entries() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// A device module with the parts the base needs: supported types, pages with command holders.
class TestModule : public CTransmitterHartModule
{
public:
    BOOL CreatePages(QWidget*, const QRect&) override { return TRUE; }
    void DestroyPages() override {}
    int GetPageCount() override { return static_cast<int>(holders.size()); }
    CDialogPage* GetPage(int) override { return nullptr; }
    CDialogPage* GetDevicePage() override { return nullptr; }
    BOOL LoadProductionDefaults(int, QString&, CTqsProductionDb*) override { return TRUE; }
    BOOL PrepareProductionData(int, QString&, CTqsProductionDb*) override { return TRUE; }
    BOOL InitHart(CHartCommunication* p) override
    {
        m_port = p;
        return TRUE;
    }
    BOOL SetProtectionLevel() override { return TRUE; }
    BOOL ReadAll(CDialogPage*) override { return TRUE; }
    BOOL WriteAll(CDialogPage*) override { return TRUE; }
    BOOL StartLinearization(BOOL) override { return TRUE; }
    BOOL CheckLinearizationTable(CHartCommand*) override
    {
        ++checks;
        return checkResult;
    }
    BOOL GetSupportedDeviceTypes(const BYTE** t, int* count) override
    {
        *t = types.data();
        *count = static_cast<int>(types.size());
        return TRUE;
    }
    IHartCommandHolder* GetPageInfo(int index) override
    {
        return index >= 0 && index < static_cast<int>(holders.size()) ? holders[index] : nullptr;
    }

    std::vector<BYTE> types{0x07};
    std::vector<IHartCommandHolder*> holders;
    BOOL checkResult = TRUE;
    int checks = 0;
};
