#include "OutsideFiles.h"
#include "TraceLogTestSupport.h"

#include "TraceLineFormat.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <string>

TEST(TraceLevels, NamesAndNumbers)
{
    const struct
    {
        int level;
        const char* name;
    } table[] = {{LOG_TRACE, "trace"}, {LOG_DEBUG, "debug"},       {LOG_INFO, "info"},   {LOG_WARN, "warn"},
                 {LOG_ERROR, "error"}, {LOG_CRITICAL, "critical"}, {LOG_NONE, "none"},   {LOG_PARENT, "parent"}};
    for (const auto& row : table)
    {
        EXPECT_STREQ(TraceLevelName(row.level), row.name);
        EXPECT_EQ(ParseTraceLevel(row.name), row.level) << row.name;
    }
    EXPECT_STREQ(TraceLevelName(15), "none");
    for (const char* other : {"", "Info", "INFO", " info", "warning", "off"})
        EXPECT_EQ(ParseTraceLevel(other), LOG_NONE) << other;
    EXPECT_EQ(ParseTraceLevel(nullptr), LOG_NONE);
}

TEST(TraceLineFormat, Tokens)
{
    const std::string date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string pid = std::to_string(Platform::CurrentProcessId());
    const struct
    {
        const char* format;
        std::string expected; // a regular expression
    } table[] = {
        {"$DATE $LOGGER", "\\d{4}-\\d\\d-\\d\\d CPump"},
        {"$date", "date"},
        {"$$", "\\$"},
        {"a$$b", "a\\$b"},
        {"$DATE$TIME", "\\d{4}-\\d\\d-\\d\\d\\$TIME"},
        {"$TIME", "\\d\\d:\\d\\d:\\d\\d:\\d{3}"},
        {"[$LEVEL]\t$MESSAGE", "\\[warn\\]\tvalve open"},
        {"$LINE|$FILE|$MESSAGE", "12\\|Pump.cpp\\|valve open"},
        {"$PROCESS", pid},
        {"$THREAD", "0x[0-9A-F]{4,}"},
        {"$BOGUS!", "BOGUS!"},
        {"$MESSAGE$", "valve open\\$"},
        {"$", ""},
        {"100%", "100%"},
    };
    for (const auto& row : table)
    {
        char line[256];
        ExpandLineFormat(line, sizeof line, row.format, TraceLineFields{LOG_WARN, 12, "Pump.cpp", "CPump", "valve open"});
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QString::fromStdString(row.expected)))
                        .match(QString::fromUtf8(line))
                        .hasMatch())
            << row.format << " gave " << line;
    }
    char line[64];
    ExpandLineFormat(line, sizeof line, "$LINE|$FILE|$LOGGER", TraceLineFields{LOG_INFO, -1, nullptr, nullptr, ""});
    EXPECT_STREQ(line, "||");
    // Cut, never overflowing.
    char small[8];
    EXPECT_EQ(ExpandLineFormat(small, sizeof small, "$MESSAGE $MESSAGE", TraceLineFields{LOG_INFO, -1, nullptr, nullptr, "abcdef"}), 7u);
    EXPECT_STREQ(small, "abcdef ");
}

TEST(TraceLineFormat, TheMillisecondsBelongToTheSecondsShown)
{
    // Each line's time lies between the wall-clock readings taken around it, so the times of a
    // log never go backwards. A tenth of a second of lines crosses many milliseconds.
    const QTime start = QTime::currentTime();
    int lines = 0;
    while (start.msecsTo(QTime::currentTime()) < 100 && start.msecsTo(QTime::currentTime()) >= 0)
    {
        const QTime before = QTime::currentTime();
        char line[64];
        ExpandLineFormat(line, sizeof line, "$TIME", TraceLineFields{LOG_INFO, -1, nullptr, nullptr, ""});
        const QTime after = QTime::currentTime();
        if (after < before)
            continue; // midnight
        const QTime shown = QTime::fromString(QString::fromLatin1(line), QStringLiteral("HH:mm:ss:zzz"));
        ASSERT_TRUE(shown.isValid()) << line;
        ASSERT_TRUE(before <= shown && shown <= after)
            << line << " outside " << before.toString("HH:mm:ss:zzz").toStdString() << " .. "
            << after.toString("HH:mm:ss:zzz").toStdString();
        ++lines;
    }
    EXPECT_GT(lines, 0);
}

TEST(TraceLineFormat, PrintfCheck)
{
    for (const char* good : {"plain", "%d %s %5.2f %-8s %%", "%lu %lld %zu %hhx %p %c", "%1$s %2$d", "%*d %.*s", "%08.3e"})
        EXPECT_TRUE(IsSafePrintfFormat(good)) << good;
    for (const char* bad : {"%n", "count %d%n", "%y", "%", "ends in %l", "%5"})
        EXPECT_FALSE(IsSafePrintfFormat(bad)) << bad;
}

TEST_F(TraceLogFixture, BannersLevelsAndLoggers)
{
    ASSERT_EQ(Open("[Settings]\nLogLevel=info\n[LogLevels]\nCQuiet=error\nCOnlyConfig=debug\n"), 1);
    EXPECT_TRUE(m_root->IsOpen());
    EXPECT_EQ(m_root->GetLogFilePath(), LogPath());

    CTraceLogger loud = m_root->GetLogger("CLoud", LOG_PARENT);
    loud.Info("%s[%d] loud info", "Loud.cpp", 10);
    loud.Debug("loud debug");
    CTraceLogger quiet = m_root->GetLogger("CQuiet", LOG_PARENT); // the configured level wins
    quiet.Warn("quiet warn");
    quiet.Error("quiet error");
    CTraceLogger(m_root, "COnlyConfig").Debug("only-config debug");
    CTraceLogger stranger(m_root, "CStranger"); // never entered: writes nothing at all
    stranger.Critical("stranger critical");
    EXPECT_FALSE(stranger.IsEnabled(LOG_CRITICAL));
    EXPECT_EQ(stranger.GetLevel(), LOG_NONE);
    EXPECT_EQ(quiet.GetLevel(), LOG_ERROR);
    EXPECT_EQ(loud.GetLevel(), LOG_PARENT);
    CTraceLogger().Error("no root"); // nothing, no crash
    m_root->CloseLogFile();
    EXPECT_FALSE(m_root->IsOpen());

    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    const QString exe = QRegularExpression::escape(m_dir.File(QStringLiteral("Prog")));
    const QString pid = QString::number(Platform::CurrentProcessId());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d\t\\d\\d:\\d\\d:\\d\\d:\\d{3}\t\\[info\\]\t"
                                                  "TraceLog START PID=%1 '%2' 0\\.0\\.0\\.0 TIME .+$")
                                       .arg(pid, exe))
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    const QStringList messages = Messages();
    EXPECT_EQ(messages[1], QStringLiteral("[info]\tLoud.cpp[10] loud info"));
    EXPECT_EQ(messages[2], QStringLiteral("[error]\tquiet error"));
    EXPECT_EQ(messages[3], QStringLiteral("[debug]\tonly-config debug"));
    EXPECT_TRUE(messages[4].startsWith(QStringLiteral("[info]\tTraceLog END PID=") + pid));
}

TEST_F(TraceLogFixture, LevelsSetAtRunTime)
{
    ASSERT_EQ(Open(), 1);
    CTraceLogger logger = m_root->GetLogger("CRunTime", LOG_PARENT);
    logger.SetLevel(LOG_TRACE);
    EXPECT_EQ(m_root->GetLoggerLevel("CRunTime"), LOG_TRACE);
    logger.Trace("now traced");
    m_root->SetLoggerLevel(LOG_ERROR, nullptr); // global
    EXPECT_EQ(m_root->GetLoggerLevel(nullptr), LOG_ERROR);
    m_root->GetLogger("CFollower", LOG_PARENT).Warn("below the new global level");
    logger.Log(LOG_WARN, "still traced: %d", 1);
    EXPECT_EQ(Messages().mid(1), QStringList({QStringLiteral("[trace]\tnow traced"), QStringLiteral("[warn]\tstill traced: 1")}));
}

TEST_F(TraceLogFixture, WarnLevelSuppressesTheBanners)
{
    ASSERT_EQ(Open("[Settings]\nLogLevel=warn\n"), 1);
    m_root->GetLogger("CBanner", LOG_PARENT).Warn("only this");
    m_root->CloseLogFile();
    EXPECT_EQ(Messages(), QStringList(QStringLiteral("[warn]\tonly this")));
}

TEST_F(TraceLogFixture, AppendKeepsTheOldContentBehindASeparator)
{
    m_dir.Write(QStringLiteral("Prog.log"), "old line\n");
    ASSERT_EQ(Open("[Settings]\nAppendToLogFile=1\n"), 1);
    QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("old line"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("[info]\t")));
    EXPECT_EQ(lines[2], QString(50, QLatin1Char('-')));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("TraceLog START")));

    ASSERT_EQ(Open("[Settings]\nAppendToLogFile=0\n"), 1);
    lines = Lines();
    ASSERT_EQ(lines.size(), 1) << "without the append flag an old file is emptied at start";
    EXPECT_TRUE(lines[0].contains(QStringLiteral("TraceLog START")));
}

TEST_F(TraceLogFixture, DateInTheFileName)
{
    ASSERT_EQ(Open("[Settings]\nFileNameWithDate=1\n"), 1);
    const QFileInfo file(m_root->GetLogFilePath());
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.absolutePath(), m_dir.Path());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Prog \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.log$"))
                    .match(file.fileName())
                    .hasMatch())
        << file.fileName().toStdString();
}

TEST_F(TraceLogFixture, SizeLimitEmptiesTheFile)
{
    ASSERT_EQ(Open("[Settings]\nMaxLogFileSize=1kb\nLogFormat=$MESSAGE\n"), 1);
    CTraceLogger logger = m_root->GetLogger("CSize", LOG_PARENT);
    const std::string filler(99, 'x');
    for (int i = 0; i < 25; ++i)
        logger.Info("%02d%s", i, filler.c_str());
    const QStringList lines = Lines();
    // The file was emptied whenever it had reached 1024 bytes: what is left are the newest lines,
    // in order, with no banner in front of them.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_LE(TestSupport::ReadFile(LogPath()).size(), 1024 + 101);
    EXPECT_LT(lines.size(), 12);
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].left(2).toInt(), 25 - lines.size() + i) << lines[i].toStdString();
}

TEST_F(TraceLogFixture, LocationServesOneLine)
{
    ASSERT_EQ(Open("[Settings]\nLogFormat=$LINE|$FILE|$MESSAGE\nLogLevel=info\n"), 1);
    CTraceLogger logger = m_root->GetLogger("CLocated", LOG_PARENT);
    logger.SetLocation(42, "Pump.cpp").Warn("one");
    logger.Warn("two");
    logger.LogAt(LOG_ERROR, 7, "Valve.cpp", "three %d", 3);
    logger.SetLocation(9, "Skipped.cpp").Debug("below the level");
    logger.Warn("four");
    const std::string longName(600, 'f');
    logger.SetLocation(1, longName.c_str()).Warn("five");
    CTraceLogger copy = logger.SetLocation(5, "Copy.cpp");
    copy.Warn("six");
    logger.Warn("seven");
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.mid(1, 4), QStringList({QStringLiteral("42|Pump.cpp|one"), QStringLiteral("||two"),
                                            QStringLiteral("7|Valve.cpp|three 3"), QStringLiteral("||four")}));
    EXPECT_EQ(lines[5], QStringLiteral("1|") + QString(511, QLatin1Char('f')) + QStringLiteral("|five"));
    EXPECT_EQ(lines[6], QStringLiteral("5|Copy.cpp|six")) << "a copy takes the pending location";
    EXPECT_EQ(lines[7], QStringLiteral("5|Copy.cpp|seven"));
}

TEST_F(TraceLogFixture, LongTextsAreCut)
{
    ASSERT_EQ(Open("[Settings]\nLogFormat=$MESSAGE\n"), 1);
    const std::string text(5000, 'm');
    m_root->GetLogger("CLong", LOG_PARENT).Info("%s", text.c_str());
    m_root->WriteText(LOG_INFO, nullptr, text.c_str(), nullptr);
    m_root->SetLogFormat("$MESSAGE $MESSAGE");
    m_root->WriteText(LOG_INFO, nullptr, text.c_str(), nullptr);
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1].size(), 4095);
    EXPECT_EQ(lines[2].size(), 4095);
    EXPECT_EQ(lines[3].size(), 5119);
}

TEST_F(TraceLogFixture, PrintfFaultWritesTheRawFormat)
{
    ASSERT_EQ(Open(), 1);
    CTraceLogger logger = m_root->GetLogger("CFault", LOG_PARENT);
    for (const char* format : {"value %y", "count %d%n"})
    {
        int written = 0;
        logger.Info(format, 5, &written);
        EXPECT_EQ(written, 0);
    }
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 7);
    EXPECT_EQ(messages.mid(1), QStringList({
                                   QStringLiteral("[critical]\terror in printf parameters"),
                                   QStringLiteral("[critical]\tvalue %y"),
                                   QStringLiteral("[info]\tvalue %y"),
                                   QStringLiteral("[critical]\terror in printf parameters"),
                                   QStringLiteral("[critical]\tcount %d%n"),
                                   QStringLiteral("[info]\tcount %d%n"),
                               }));
}

TEST_F(TraceLogFixture, MalformedConfigurationFallsBackWithOneLine)
{
    const struct
    {
        const char* text;
        const char* problem;
    } table[] = {
        {"[Settings]\nLogFormat=$MESSAGE\nLogLevel debug\n", "line 3 of [Settings] is not a key=value entry"},
        {"[Settings\nLogFormat=$MESSAGE\n", "line 1 opens a section without closing it"},
    };
    for (const auto& row : table)
    {
        ASSERT_EQ(Open(row.text), 1);
        m_root->GetLogger("CAfterMalformed", LOG_PARENT).Debug("not at info level");
        const QStringList lines = Lines();
        ASSERT_EQ(lines.size(), 2) << row.text;
        EXPECT_TRUE(lines[0].contains(QStringLiteral("\t[info]\tTraceLog START"))) << "defaults stay: " << lines[0].toStdString();
        EXPECT_EQ(lines[1].section(QLatin1Char('\t'), 2),
                  QStringLiteral("[warn]\tTraceLog: ignoring the configuration '%1': %2")
                      .arg(m_dir.File(QStringLiteral("Prog.logcfg")), QLatin1String(row.problem)));
    }
    m_dir.Write(QStringLiteral("Prog.logcfg"), QByteArray("[Settings]\nLogLevel=info\0\x01\x02", 27));
    ASSERT_EQ(Open(), 1);
    EXPECT_TRUE(Lines().last().endsWith(QStringLiteral("it is not a text file")));

    // A pipe or a device in the configuration's place is not waited on or read without end.
    for (TestSupport::OutsideFile kind : {TestSupport::OutsideFile::Pipe, TestSupport::OutsideFile::EndlessDevice})
    {
        m_root->CloseLogFile();
        const QString config = m_dir.File(QStringLiteral("Prog.logcfg"));
        TestSupport::PlaceOutsideFile(kind, config);
        int opened = 0;
        EXPECT_TRUE(TestSupport::ReadsWithoutHelp(kind, config, [&] { opened = Open(); }))
            << TestSupport::OutsideFileName(kind);
        ASSERT_EQ(opened, 1);
        EXPECT_TRUE(Lines().last().endsWith(QStringLiteral("it is not a regular file"))) << Lines().last().toStdString();
    }
}

TEST_F(TraceLogFixture, UnopenableFileDropsEverything)
{
    EXPECT_EQ(m_root->OpenLogFile(m_dir.File(QStringLiteral("missing/folder/x.log")).toUtf8().constData(), 0, 0, 0,
                                  nullptr, 0, LOG_INFO),
              0);
    EXPECT_FALSE(m_root->IsOpen());
    int handle = 7;
    EXPECT_EQ(m_root->GetFileHandle(&handle), 1);
    EXPECT_EQ(handle, -1);
    m_root->GetLogger("CNoFile", LOG_PARENT).Error("goes nowhere");
}

TEST_F(TraceLogFixture, SubFolderAndExplicitPath)
{
    QDir(m_dir.Path()).mkdir(QStringLiteral("logs"));
    ASSERT_EQ(m_root->OpenLogFile(nullptr, 0, 0, 0, "logs", 0, LOG_INFO), 1);
    EXPECT_EQ(m_root->GetLogFilePath(), m_dir.File(QStringLiteral("logs/Prog.log")));
    const QString explicitPath = m_dir.File(QStringLiteral("explicit.log"));
    ASSERT_EQ(m_root->OpenLogFile(explicitPath.toUtf8().constData(), 1, 0, 0, "logs", 0, LOG_INFO), 1);
    EXPECT_EQ(m_root->GetLogFilePath(), explicitPath);
    EXPECT_TRUE(Lines(m_dir.File(QStringLiteral("logs/Prog.log"))).last().contains(QStringLiteral("TraceLog END")));
}

TEST(TraceLineFormat, DateTimeFormatsForTheBanners)
{
    const struct
    {
        const char* qt;
        const char* strftime;
    } table[] = {
        {"dd.MM.yy HH:mm", "%d.%m.%y %H:%M"},
        {"M/d/yy h:mm AP", "%-m/%-d/%y %-I:%M %p"},
        {"d MMM yyyy HH:mm:ss", "%-d %b %Y %H:%M:%S"},
        {"yyyy/MM/dd H:mm", "%Y/%m/%d %-H:%M"},
        {"dddd, d. MMMM yyyy 'um' HH:mm 'o''clock' t", "%A, %-d. %B %Y um %H:%M o'clock %Z"},
        {"HH:mm:ss.zzz ap '100%'", "%H:%M:%S. %P 100%%"},
    };
    for (const auto& row : table)
        EXPECT_EQ(StrftimePattern(QString::fromUtf8(row.qt)), row.strftime) << row.qt;
}
