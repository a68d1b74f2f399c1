// Another bench that writes a record and holds it until told to let go: a process of its own
// (tests/Database/LockHolder.cpp) on the program's production database. It holds the record's
// order row, or with Holds::LockRow the key of its lock row (as a bench of the user "schulz"
// taking the lock), or with Holds::ExistingLockRow the lock row that is there (as another program
// under the lock's user name saving the record).
#pragma once

#include "TqsRecords.h"

#include <QProcess>
#include <QString>

class OtherBench
{
public:
    enum class Holds
    {
        OrderRow,
        LockRow,
        ExistingLockRow
    };
    OtherBench(const QString& dataLink, const TqsOrderKey& key, Holds holds = Holds::OrderRow)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{dataLink, key.BARC, key.KOMN, QString::number(key.POSI), QString::number(key.Revision)};
        if (holds == Holds::LockRow)
            arguments << QStringLiteral("lock");
        else if (holds == Holds::ExistingLockRow)
            arguments << QStringLiteral("holdlock");
        m_process.start(QStringLiteral(MIRENTOL_TEST_BIN_DIR "/LockHolder"), arguments);
        m_holding = m_process.waitForReadyRead(30000) && m_process.readLine().trimmed() == "holding";
    }
    ~OtherBench()
    {
        Release();
        m_process.waitForFinished(30000);
    }
    OtherBench(const OtherBench&) = delete;
    OtherBench& operator=(const OtherBench&) = delete;

    bool IsHolding() const { return m_holding; }
    void Release()
    {
        if (m_released)
            return;
        m_released = true;
        m_process.write("release\n");
        m_process.closeWriteChannel();
    }

private:
    QProcess m_process;
    bool m_holding = false;
    bool m_released = false;
};
