// The process's trace log sent to a file of the test's own, at a chosen level, for checking the
// lines that operators and service staff search for.
#pragma once

#include "TestSupport.h"
#include "TraceLog.h"

#include <QString>
#include <QStringList>

#include <vector>

class CTraceLogCapture
{
public:
    explicit CTraceLogCapture(int level = LOG_TRACE);
    ~CTraceLogCapture();
    CTraceLogCapture(const CTraceLogCapture&) = delete;
    CTraceLogCapture& operator=(const CTraceLogCapture&) = delete;

    bool IsOpen() const { return m_open; }
    // The current end of the log: Lines(mark) gives what was written after it.
    qsizetype Mark() const;
    QStringList Lines(qsizetype mark = 0) const;
    // The first of the lines written after the mark at the level ("info", "error", ...) that
    // contains the text; empty when there is none.
    QString Find(qsizetype mark, const char* level, const QString& text) const;

private:
    TestSupport::TempDir m_dir;
    QString m_path;
    bool m_open = false;
};

// The lines of a file written after a byte position (such as "Hart.log").
QStringList LinesAfter(const QString& path, qsizetype mark);

// A line an action must write: its level ("trace" .. "critical") and a text it contains.
struct LogLine
{
    const char* level;
    const char* text;
};

// Adds a test failure, with what was written, for each line the capture lacks after the mark.
void ExpectLogLines(const CTraceLogCapture& capture, qsizetype mark, const std::vector<LogLine>& lines);
