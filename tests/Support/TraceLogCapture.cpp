/*
 * Points the process-wide trace log at a file in a temporary folder and reads that file back from
 * disk for each query. A test takes Mark before an action and passes it to Lines, Find or
 * ExpectLogLines afterwards, so earlier lines do not count. The destructor closes the log before
 * the folder member is removed.
 */
#include "TraceLogCapture.h"

#include <QFile>

#include <gtest/gtest.h>

CTraceLogCapture::CTraceLogCapture(int level) : m_path(m_dir.File(QStringLiteral("trace.log")))
{
    const QByteArray path = QFile::encodeName(m_path);
    m_open = CTraceLog::GetInstance()->OpenLogFile(path.constData(), 0, 1, 1, nullptr, 0, level) == 1;
}

CTraceLogCapture::~CTraceLogCapture() { CTraceLog::GetInstance()->CloseLogFile(); }

qsizetype CTraceLogCapture::Mark() const { return TestSupport::ReadFile(m_path).size(); }

QStringList CTraceLogCapture::Lines(qsizetype mark) const { return LinesAfter(m_path, mark); }

QString CTraceLogCapture::Find(qsizetype mark, const char* level, const QString& text) const
{
    const QString tag = QStringLiteral("[%1]").arg(QLatin1String(level));
    for (const QString& line : Lines(mark))
        if (line.contains(tag) && line.contains(text))
            return line;
    return QString();
}

QStringList LinesAfter(const QString& path, qsizetype mark)
{
    // The mark counts bytes, so the cut comes before the decoding: an "ß" is two bytes in the file
    // but one character in the string.
    return QString::fromUtf8(TestSupport::ReadFile(path).mid(mark)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void ExpectLogLines(const CTraceLogCapture& capture, qsizetype mark, const std::vector<LogLine>& lines)
{
    for (const LogLine& line : lines)
        EXPECT_FALSE(capture.Find(mark, line.level, QString::fromUtf8(line.text)).isEmpty())
            << "[" << line.level << "] " << line.text << "\n"
            << capture.Lines(mark).join(QLatin1Char('\n')).toStdString();
}
