/*
 * Feeds configuration texts to ParseTraceLogConfig and compares every parsed setting with the
 * expected row of a table. Malformed values are expected to fall back to a default, not to make
 * parsing fail.
 */
#include "TraceLogConfig.h"

#include "TraceLog.h"

#include <gtest/gtest.h>

TEST(TraceLogConfig, Parsing)
{
    using Levels = std::vector<std::pair<std::string, int>>;
    const struct
    {
        const char* text;
        // Applies when the text sets no LogLevel; LOG_PARENT then becomes LOG_NONE.
        int callerLevel;
        // Key names ignore letter case but level words do not: "debug" gives LOG_DEBUG, "Debug"
        // gives LOG_NONE.
        int level;
        std::string format;
        // Numbers other than 0 switch a flag on, as 1 and 2 show; "yes" leaves it off.
        bool flush, withDate, append;
        // In bytes, with units of 1024: 64KB is 65536. "1.5mb" counts as 1 MB, "lots" as 0, and
        // 5000mb (5242880000) is capped at UINT32_MAX.
        uint32_t maxSize;
        // Entries keep file order, and repeated names stay separate. Lines without a name or an
        // equals sign are left out.
        Levels loggers;
    } table[] = {
        {"", LOG_INFO, LOG_INFO, "", false, false, false, 0, {}},
        {"", LOG_PARENT, LOG_NONE, "", false, false, false, 0, {}},
        {"[Settings]\nLogLevel=debug\nLogFormat=$LEVEL $MESSAGE\nFlushBuffers=1\nFileNameWithDate=2\n"
         "MaxLogFileSize=2MB\nAppendToLogFile=1\n",
         LOG_INFO, LOG_DEBUG, "$LEVEL $MESSAGE", true, true, true, 2097152, {}},
        // Profile reading: names without letter case, trimmed values, quotes, comments, first key wins.
        {"; comment\r\n[ settings ]\r\n  loglevel =  error \r\n# other\r\nLOGLEVEL=trace\r\nlogformat=\" $MESSAGE \"\r\n",
         LOG_INFO, LOG_ERROR, " $MESSAGE ", false, false, false, 0, {}},
        {"[Settings]\nLogLevel=Debug\n", LOG_INFO, LOG_NONE, "", false, false, false, 0, {}},
        {"[Settings]\nFlushBuffers=yes\nMaxLogFileSize=1.5mb\n", LOG_WARN, LOG_WARN, "", false, false, false, 1048576, {}},
        {"[Settings]\nMaxLogFileSize=64KB\n", LOG_INFO, LOG_INFO, "", false, false, false, 65536, {}},
        {"[Settings]\nMaxLogFileSize=lots\n", LOG_INFO, LOG_INFO, "", false, false, false, 0, {}},
        {"[Settings]\nMaxLogFileSize=5000mb\n", LOG_INFO, LOG_INFO, "", false, false, false, UINT32_MAX, {}},
        {"[Settings]\nMaxLogFileSize=12345\n", LOG_INFO, LOG_INFO, "", false, false, false, 12345, {}},
        {"[LogLevels]\nCDialogPage=debug\ncdialogpage=error\nCTqsData = trace\n=warn\nno entry\nCHart=loud\nCA=b=c\n"
         "CDialogPage=warn\n[Other]\nCOther=info\n",
         LOG_INFO, LOG_INFO, "", false, false, false, 0,
         Levels{{"CDialogPage", LOG_DEBUG}, {"cdialogpage", LOG_ERROR}, {"CTqsData", LOG_TRACE}, {"CHart", LOG_NONE},
                {"CA", LOG_NONE}, {"CDialogPage", LOG_WARN}}},
    };
    for (const auto& row : table)
    {
        // A fresh object for each row, so no setting carries over from the one before.
        TraceLogConfig config;
        std::string problem;
        ASSERT_TRUE(ParseTraceLogConfig(row.text, row.callerLevel, config, problem)) << row.text << ": " << problem;
        EXPECT_EQ(config.globalLevel, row.level) << row.text;
        EXPECT_EQ(config.format, row.format) << row.text;
        EXPECT_EQ(config.flush, row.flush) << row.text;
        EXPECT_EQ(config.withDate, row.withDate) << row.text;
        EXPECT_EQ(config.append, row.append) << row.text;
        EXPECT_EQ(config.maxSize, row.maxSize) << row.text;
        EXPECT_EQ(config.loggerLevels, row.loggers) << row.text;
    }
}
