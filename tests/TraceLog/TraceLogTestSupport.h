// Fixture of the trace-log tests: the module's root writing into a temporary folder, as if the
// program "Prog" ran from there.
#pragma once

#include "TraceLog.h"

#include "ProgramInfo.h"
#include "TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

class TraceLogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::OverrideExecutablePath(m_dir.File(QStringLiteral("Prog")));
        m_root = CTraceLog::GetInstance();
        m_root->CloseLogFile();
        m_root->SetLogFormat("$DATE\t$TIME\t[$LEVEL]\t$MESSAGE");
    }
    void TearDown() override
    {
        m_root->CloseLogFile();
        Platform::OverrideExecutablePath(QString());
    }

    // Writes the configuration file (when given) and opens the default log file.
    int Open(const char* config = nullptr, int level = LOG_INFO)
    {
        if (config)
            m_dir.Write(QStringLiteral("Prog.logcfg"), config);
        return m_root->OpenDefaultLogFile(nullptr, level);
    }
    QString LogPath() const { return m_dir.File(QStringLiteral("Prog.log")); }

    // The lines of a log file without their line feeds.
    static QStringList Lines(const QString& path)
    {
        QStringList lines = QString::fromUtf8(TestSupport::ReadFile(path)).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    QStringList Lines() const { return Lines(LogPath()); }
    // The messages of the default format's lines ("[level]\tmessage").
    QStringList Messages() const
    {
        QStringList messages;
        for (const QString& line : Lines())
            messages << line.section(QLatin1Char('\t'), 2);
        return messages;
    }

    TestSupport::TempDir m_dir;
    CTraceLog* m_root = nullptr;
};
