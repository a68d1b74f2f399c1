// Several writers, one file: threads of one process, processes of one program, and a plug-in
// library with its own root attached to the host's.
#include "TraceLogTestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <dlfcn.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kLinesPerWriter = 300;

// A line that shows at once whether another line broke into it.
std::string Payload(const std::string& tag, int i)
{
    std::string text = tag + ":" + std::to_string(i) + ":";
    text += std::string(150 + (i % 7) * 40, static_cast<char>('a' + i % 26));
    return text + ":end";
}

void WriteLines(const std::string& tag)
{
    CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("CWriter", LOG_PARENT);
    for (int i = 0; i < kLinesPerWriter; ++i)
    {
        logger.Info("%s", Payload(tag, i).c_str());
        if (i % 8 == 0)
            ::usleep(100); // a bench writes in bursts, not in one tight loop
    }
}
} // namespace

// Runs only as a child of SharedFileTest: writes its lines into the file the parent opened.
TEST(TraceLogChild, Writer)
{
    const QByteArray file = qgetenv("TRACELOG_CHILD_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "runs only as a child process of the sharing test";
    Platform::OverrideExecutablePath(QString::fromUtf8(qgetenv("TRACELOG_CHILD_EXE")));
    CTraceLog* root = CTraceLog::GetInstance();
    ASSERT_EQ(root->OpenLogFile(file.constData(), 0, 1, 0, nullptr, 0, LOG_INFO), 1);
    std::thread other([] { WriteLines(qgetenv("TRACELOG_CHILD_TAG").toStdString() + "b"); });
    WriteLines(qgetenv("TRACELOG_CHILD_TAG").toStdString() + "a");
    other.join();
    root->CloseLogFile();
}

TEST_F(TraceLogFixture, ThreadsAndProcessesNeverMixInsideALine)
{
    // The children open the same file: the configuration must keep their opening from emptying it.
    ASSERT_EQ(Open("[Settings]\nLogFormat=$PROCESS $THREAD $MESSAGE\nAppendToLogFile=1\n"), 1);
    std::vector<QProcess*> children;
    for (const char* tag : {"c1", "c2"})
    {
        auto* child = new QProcess();
        TestSupport::StartSelf(*child, QStringLiteral("TraceLogChild.Writer"),
                               {{QStringLiteral("TRACELOG_CHILD_FILE"), LogPath()},
                                {QStringLiteral("TRACELOG_CHILD_EXE"), m_dir.File(QStringLiteral("Prog"))},
                                {QStringLiteral("TRACELOG_CHILD_TAG"), QString::fromLatin1(tag)}});
        children.push_back(child);
    }
    std::vector<std::thread> threads;
    for (const char* tag : {"t1", "t2", "t3"})
        threads.emplace_back([tag] { WriteLines(tag); });
    for (auto& t : threads)
        t.join();
    for (QProcess* child : children)
    {
        EXPECT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0);
        delete child;
    }
    m_root->CloseLogFile();

    // Every line is whole, and every writer's lines are all there, in its own order.
    const QRegularExpression shape(QStringLiteral("^\\d+ 0x[0-9A-F]+ ((?:c[12][ab])|t[123]):(\\d+):([a-z]+):end$"));
    std::map<std::string, int> next;
    int payloadLines = 0;
    for (const QString& line : Lines())
    {
        if (line.contains(QStringLiteral("TraceLog ")) || line.endsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('-')))
            continue; // banners and the separator of the children's append
        const QRegularExpressionMatch m = shape.match(line);
        ASSERT_TRUE(m.hasMatch()) << "broken line: " << line.left(200).toStdString();
        const std::string tag = m.captured(1).toStdString();
        const int i = m.captured(2).toInt();
        ASSERT_EQ(i, next[tag]) << tag;
        ASSERT_EQ(m.captured(3).toStdString(), Payload(tag, i).substr(tag.size() + std::to_string(i).size() + 2,
                                                                      m.captured(3).size()));
        ASSERT_EQ(m.captured(3).size(), 150 + (i % 7) * 40);
        ++next[tag];
        ++payloadLines;
    }
    EXPECT_EQ(payloadLines, 7 * kLinesPerWriter);
}

TEST_F(TraceLogFixture, PluginAttachesToTheHostsFile)
{
    ASSERT_EQ(Open("[Settings]\nLogFormat=$LEVEL $LOGGER $MESSAGE\n[LogLevels]\nCHostOnly=warn\n"), 1);
    m_root->GetLogger("CShared", LOG_PARENT);

    void* plugin = ::dlopen(TRACELOG_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << ::dlerror();
    auto root = reinterpret_cast<CTraceLog* (*)()>(::dlsym(plugin, "PluginRoot"));
    auto takeEarly = reinterpret_cast<void (*)()>(::dlsym(plugin, "PluginTakeEarlyLogger"));
    auto attach = reinterpret_cast<int (*)(CTraceLog*)>(::dlsym(plugin, "PluginAttach"));
    auto write = reinterpret_cast<void (*)(const char*, const char*)>(::dlsym(plugin, "PluginWrite"));
    auto writeEarly = reinterpret_cast<void (*)(const char*)>(::dlsym(plugin, "PluginWriteEarly"));
    auto release = reinterpret_cast<void (*)()>(::dlsym(plugin, "PluginRelease"));
    ASSERT_TRUE(root && takeEarly && attach && write && writeEarly && release);
    ASSERT_NE(root(), m_root) << "the plug-in has a root of its own";

    takeEarly();
    EXPECT_EQ(attach(nullptr), 0);
    EXPECT_EQ(root()->IsOpen(), 0);
    ASSERT_EQ(attach(m_root), 1);
    EXPECT_EQ(root()->GetLoggerLevel("CHostOnly"), LOG_WARN) << "the host's levels are copied";
    EXPECT_EQ(root()->GetLogFilePath(), LogPath());
    write("CShared", "shared logger");
    write("CHostOnly", "below its level");
    writeEarly("dropped: the host does not know this name");
    m_root->GetLogger("CHost", LOG_PARENT).Info("host again");
    release();
    ::dlclose(plugin); // the plug-in's root writes its end banner into the shared file
    m_root->GetLogger("CHost", LOG_PARENT).Info("host after the plug-in");
    m_root->CloseLogFile();

    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 7) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("info  TraceLog START")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("info  TraceLog START"))) << "the plug-in's start banner";
    EXPECT_EQ(lines[2], QStringLiteral("info CShared plug-in: shared logger"));
    EXPECT_EQ(lines[3], QStringLiteral("info CHost host again"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("info  TraceLog END"))) << "the plug-in's end banner";
    EXPECT_EQ(lines[5], QStringLiteral("info CHost host after the plug-in"));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("info  TraceLog END")));
}

// The host's file is closed before the plug-ins are released at the program's end: what they write
// while they go (and their end banner) stays out of the file.
TEST_F(TraceLogFixture, PluginReleasedAfterTheHostClosedWritesNothing)
{
    ASSERT_EQ(Open("[Settings]\nLogFormat=$LEVEL $LOGGER $MESSAGE\n"), 1);
    void* plugin = ::dlopen(TRACELOG_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << ::dlerror();
    auto attach = reinterpret_cast<int (*)(CTraceLog*)>(::dlsym(plugin, "PluginAttach"));
    auto write = reinterpret_cast<void (*)(const char*, const char*)>(::dlsym(plugin, "PluginWrite"));
    ASSERT_TRUE(attach && write);
    ASSERT_EQ(attach(m_root), 1);
    write("CPlugin", "while the host's file is open");
    m_root->CloseLogFile();
    write("CPlugin", "after the host closed its file");
    ::dlclose(plugin);

    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("info CPlugin plug-in: while the host's file is open"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("info  TraceLog END"))) << "the host's end banner is the last line";
}

namespace
{
// A static object built before the log's root and so destroyed after it: it still logs.
struct LateWriter
{
    ~LateWriter()
    {
        if (logger)
            logger->Error("late line through a logger of the deleted root");
        CTraceLog* closed = CTraceLog::GetInstance();
        closed->GetLogger("CLate", LOG_PARENT).Critical("late line through the closed root");
        closed->SetLoggerLevel(LOG_TRACE, "CLate");
        closed->WriteText(LOG_CRITICAL, nullptr, "late text", nullptr);
        delete logger;
    }
    CTraceLogger* logger = nullptr;
};
} // namespace

// Runs only as a child of the test below.
TEST(TraceLogChild, LateWriter)
{
    const QByteArray exe = qgetenv("TRACELOG_LATE_EXE");
    if (exe.isEmpty())
        GTEST_SKIP() << "runs only as a child process of the late-writer test";
    static LateWriter late; // built before the root's holder
    Platform::OverrideExecutablePath(QString::fromUtf8(exe));
    CTraceLog* root = CTraceLog::GetInstance();
    ASSERT_EQ(root->OpenDefaultLogFile(nullptr, LOG_INFO), 1);
    late.logger = new CTraceLogger(root->GetLogger("CLate", LOG_PARENT));
    late.logger->Error("while the root lives");
}

TEST_F(TraceLogFixture, LoggersOutlivingTheRootWriteNothing)
{
    QProcess child;
    TestSupport::StartSelf(child, QStringLiteral("TraceLogChild.LateWriter"),
                           {{QStringLiteral("TRACELOG_LATE_EXE"), m_dir.File(QStringLiteral("Late"))}});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    const QStringList lines = Lines(m_dir.File(QStringLiteral("Late.log")));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("while the root lives")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("TraceLog END"))) << "the root closes the file at process end";
}
