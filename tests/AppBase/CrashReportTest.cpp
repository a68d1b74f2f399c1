// The crash handler in real failing processes: a child program (CrashChild) is copied into a
// program folder of its own, fails on purpose, and the report it leaves is read back.
#include "TraceLog.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
constexpr char kBeginBanner[] = "\r\n*********** Critical Exception START ***********\r\n";
constexpr char kEndBanner[] = "*********** Critical Exception END *************";
constexpr char kErrorLogEnd[] = "\r\n===== [end of ERRORLOG.TXT] =====\r\n";
// Generous: the machines that run the tests are busy. Only a hanging child comes near it.
constexpr auto kChildTimeout = std::chrono::seconds(120);

struct ChildResult
{
    bool finished = false;
    int status = 0;
    bool Signalled(int signal) const { return finished && WIFSIGNALED(status) && WTERMSIG(status) == signal; }
    bool Exited(int code) const { return finished && WIFEXITED(status) && WEXITSTATUS(status) == code; }
    std::string Describe() const
    {
        if (!finished)
            return "still running";
        if (WIFSIGNALED(status))
            return "ended by signal " + std::to_string(WTERMSIG(status));
        return "exited with " + std::to_string(WEXITSTATUS(status));
    }
};

// A program folder with its own copy of the failing program.
class CrashProgramFolder
{
public:
    explicit CrashProgramFolder(const QString& subFolder = QString())
    {
        m_folder = subFolder.isEmpty() ? m_dir.Path() : m_dir.File(subFolder);
        EXPECT_TRUE(QDir().mkpath(m_folder));
        m_program = m_folder + QStringLiteral("/CrashChild");
        EXPECT_TRUE(QFile::copy(QStringLiteral(CRASH_CHILD), m_program));
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    const QString& Folder() const { return m_folder; }
    const QString& Program() const { return m_program; }
    QString File(const QString& name) const { return m_folder + QLatin1Char('/') + name; }
    QByteArray ErrorLog() const { return TestSupport::ReadFile(File(QStringLiteral("ERRORLOG.TXT"))); }

    // A stand-in crash reporter that writes its arguments, one a line, beside itself.
    void AddReporter() const
    {
        const QString path = File(QStringLiteral("CrashReport"));
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/reporter-args.tmp\"\n"
                     "mv \"$(dirname \"$0\")/reporter-args.tmp\" \"$(dirname \"$0\")/reporter-args.txt\"\n");
        script.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The arguments the stand-in reporter received; waits for it to write them.
    QByteArray ReporterArguments() const
    {
        const QString path = File(QStringLiteral("reporter-args.txt"));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!QFile::exists(path) && std::chrono::steady_clock::now() < until)
            QThread::msleep(20);
        return TestSupport::ReadFile(path);
    }

    // Runs the program with one failure kind and extra environment ("NAME=value"); with traced it
    // runs under a small tracer that passes every signal on, as a debugger left to run does.
    ChildResult Run(const char* kind, const std::vector<std::string>& environment = {}, bool traced = false,
                    const QString& workingFolder = QString()) const
    {
        const std::string program = QFile::encodeName(m_program).toStdString();
        const std::string folder =
            QFile::encodeName(workingFolder.isEmpty() ? m_folder : workingFolder).toStdString();
        std::vector<std::string> variables(environment);
        for (char** e = environ; *e; ++e)
            variables.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::string kindText = kind;
        std::string programText = program;
        char* argv[] = {programText.data(), kindText.data(), nullptr};

        ChildResult result;
        const pid_t child = ::fork();
        if (child == 0)
        {
            // No core files from the failures on purpose.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            if (::chdir(folder.c_str()) != 0)
                ::_exit(120);
            if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                ::_exit(121);
            ::execve(argv[0], argv, envp.data());
            ::_exit(122);
        }
        if (child < 0)
            return result;
        const auto until = std::chrono::steady_clock::now() + kChildTimeout;
        while (std::chrono::steady_clock::now() < until)
        {
            int status = 0;
            const pid_t done = ::waitpid(child, &status, WNOHANG);
            if (done == child && WIFSTOPPED(status))
            {
                // The stop after the program started carries no signal for it.
                const int signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
                ::ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(signal)));
                continue;
            }
            if (done == child)
            {
                result.finished = true;
                result.status = status;
                return result;
            }
            QThread::msleep(5);
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return result;
    }

private:
    TestSupport::TempDir m_dir;
    QString m_folder;
    QString m_program;
};

// The report's sections in their order, each found after the one before.
void ExpectSectionsInOrder(const QByteArray& report, const std::vector<const char*>& sections)
{
    qsizetype at = 0;
    for (const char* section : sections)
    {
        const qsizetype found = report.indexOf(section, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << section << "\n" << report.toStdString();
        at = found + static_cast<qsizetype>(std::strlen(section));
    }
}

struct ModuleBlock
{
    QString path;
    unsigned long long base = 0;
    unsigned long long size = 0;
    QString version;
};

std::vector<ModuleBlock> Modules(const QByteArray& report)
{
    static const QRegularExpression block(
        QStringLiteral("Module (\\d+)\r\n(.*)\r\nImage Base: 0x([0-9a-f]{16})  Image Size: 0x([0-9a-f]+)\r\n"
                       "Checksum:   0x[0-9a-f]{8}  Time Stamp: 0x[0-9a-f]{8}\r\n"
                       "File Size:  .{10}  File Time:  .*\r\n"
                       "Version Information:\r\n"
                       "   Company:    .*\r\n   Product:    .*\r\n   FileDesc:   .*\r\n"
                       "   FileVer:    (\\d+\\.\\d+\\.\\d+\\.\\d+)\r\n   ProdVer:    \\5\r\n\r\n"));
    std::vector<ModuleBlock> modules;
    auto it = block.globalMatch(QString::fromUtf8(report));
    while (it.hasNext())
    {
        const auto m = it.next();
        EXPECT_EQ(m.captured(1).toInt(), static_cast<int>(modules.size()) + 1);
        modules.push_back({m.captured(2), m.captured(3).toULongLong(nullptr, 16),
                           m.captured(4).toULongLong(nullptr, 16), m.captured(5)});
    }
    return modules;
}

unsigned long long Register(const QByteArray& report, const char* name)
{
    const QRegularExpression re(QStringLiteral("%1: +0x([0-9a-f]{16})").arg(QLatin1String(name)));
    const auto m = re.match(QString::fromUtf8(report));
    EXPECT_TRUE(m.hasMatch()) << name;
    return m.captured(1).toULongLong(nullptr, 16);
}

// The stack dump's lines: first address and text column.
struct StackDump
{
    unsigned long long first = 0;
    int lines = 0;
    QByteArray text;
};

StackDump Stack(const QByteArray& report)
{
    StackDump dump;
    const qsizetype from = report.indexOf("\r\nStack:\r\n");
    const qsizetype to = report.indexOf("\r\nBacktrace:\r\n");
    static const QRegularExpression line(
        QStringLiteral("^0x([0-9a-f]{16}): ((?:[0-9a-f]{8} |         ){4})(.{1,16})$"));
    for (const QByteArray& l : report.mid(from, to - from).split('\n'))
    {
        const auto m = line.match(QString::fromLatin1(l.chopped(l.endsWith('\r') ? 1 : 0)));
        if (!m.hasMatch())
            continue;
        if (dump.lines++ == 0)
            dump.first = m.captured(1).toULongLong(nullptr, 16);
        dump.text += m.captured(3).toLatin1();
    }
    return dump;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define CRASH_REPORT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRASH_REPORT_SANITIZED 1
#endif
#endif

// Built with the address sanitizer, the failing child is stopped by the sanitizers' own signal
// handlers and checks before its crash handler sees the fault: there is no report of its own to read.
class CrashReport : public testing::Test
{
protected:
    void SetUp() override
    {
#ifdef CRASH_REPORT_SANITIZED
        GTEST_SKIP() << "built with the sanitizers, whose handlers stop the failing child before its crash handler";
#endif
    }
};

TEST_F(CrashReport, EachFailureIsReportedWithItsDescriptionRegistersStackAndModules)
{
    const struct
    {
        const char* kind;
        const char* caused; // the first line after the process name
        int signal;
        bool failsInLibc;  // abort fails inside the C library
        const char* extra; // a line only this failure has
    } rows[] = {
        {"null", "caused an Access Violation (0xc0000005) \r\n", SIGSEGV, false,
         "Read from location 0000000000000000 caused an access violation.\r\n"},
        {"readonly", "caused an Access Violation (0xc0000005) \r\n", SIGSEGV, false, "Write to location "},
        {"divide", "caused an Integer Divide by Zero (0xc0000094) \r\n", SIGFPE, false, nullptr},
        {"illegal", "caused an Illegal Instruction (0xc000001d) \r\n", SIGILL, false,
         "Bytes at CS:RIP:\r\n0f 0b "},
        {"abort", "caused an Unknown exception type (0x00000006) \r\n", SIGABRT, true, nullptr},
        {"overflow", "caused a Stack Overflow (0xc00000fd) \r\n", SIGSEGV, false, nullptr},
        {"throw", "caused a Microsoft C++ Exception (0xe06d7363) \r\n", SIGABRT, false,
         "C++ exception of type St13runtime_error: crash test exception\r\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.kind);
        CrashProgramFolder folder;
        const QString info = folder.File(QStringLiteral("info.txt"));
        const ChildResult result = folder.Run(row.kind, {"CRASH_CHILD_INFO=" + info.toStdString()});
        // Without a crash reporter the process ends by its signal.
        EXPECT_TRUE(result.Signalled(row.signal)) << result.Describe();

        const QByteArray report = folder.ErrorLog();
        ASSERT_TRUE(report.startsWith(QByteArray("CrashChild ") + row.caused))
            << report.left(300).toStdString();
        const bool terminate = std::strcmp(row.kind, "throw") == 0;
        ExpectSectionsInOrder(report,
                              {"\r\nin module ", "\r\n\r\nException handler called in ",
                               terminate ? "svTerminateHandler.\r\n" : "svUnhandledExceptionFilter.\r\n",
                               "Error occurred at ", ", run by ",
                               "Operating system:  ", " processor(s), type ", "% memory in use.\r\n",
                               " MBytes physical memory.\r\n", " MBytes user address space free.\r\n",
                               "\r\nContext:\r\nRDI:    0x", "\r\nEFlags: 0x", "\r\n\r\nBytes at CS:RIP:\r\n",
                               "\r\n\r\nStack:\r\n", "\r\nBacktrace:\r\n#0  0x", "\r\nModule 1\r\n/"});
        EXPECT_TRUE(report.endsWith(kErrorLogEnd));
        EXPECT_EQ(report.count("CrashChild caused "), 1);
        if (row.extra)
        {
            EXPECT_TRUE(report.contains(row.extra)) << row.extra;
        }
        EXPECT_TRUE(report.contains(", run by ")) << report.toStdString();
        EXPECT_TRUE(report.contains((QFile::encodeName(folder.Program()) + ", run by ")));

        // The module list names the program (with its version) and the C library; the instruction
        // pointer lies in the module the report names as failing.
        const std::vector<ModuleBlock> modules = Modules(report);
        const ModuleBlock* program = nullptr;
        const ModuleBlock* libc = nullptr;
        for (const ModuleBlock& m : modules)
        {
            if (m.path == folder.Program())
                program = &m;
            if (m.path.section(QLatin1Char('/'), -1).startsWith(QLatin1String("libc.so")))
                libc = &m;
        }
        ASSERT_TRUE(program && libc) << report.toStdString();
        EXPECT_EQ(program->version, QStringLiteral("7.6.5.4"));
        EXPECT_EQ(libc->version, QStringLiteral("0.0.0.0"));
        const ModuleBlock* failing = row.failsInLibc ? libc : program;
        const unsigned long long rip = Register(report, "RIP");
        EXPECT_GE(rip, failing->base);
        EXPECT_LT(rip, failing->base + failing->size);
        EXPECT_TRUE(
            report.contains("in module " + failing->path.section(QLatin1Char('/'), -1).toUtf8() + " at "));
        // The backtrace begins at the failing instruction (the terminate handler's own frames
        // are left out of it).
        if (!terminate)
        {
            EXPECT_TRUE(
                report.contains(QStringLiteral("#0  0x%1").arg(rip, 16, 16, QLatin1Char('0')).toLatin1()));
        }

        // The stack dump starts at the stack pointer; the frames of the program are named. The stack
        // pointer of an overflow lies either below the stack (the instruction that moved it into the
        // guard failed: the dump ends at once) or still on the stack's last page (a push or call
        // into the guard failed: the dump starts there). Either way the report goes on.
        const StackDump stack = Stack(report);
        const bool overflow = std::strcmp(row.kind, "overflow") == 0;
        if (overflow)
        {
            const bool endedAtOnce =
                report.contains("\r\nStack:\r\nException encountered during stack dump.\r\nBacktrace:\r\n");
            EXPECT_TRUE(endedAtOnce || (stack.lines > 0 && stack.first == Register(report, "RSP")))
                << report.toStdString();
        }
        else
        {
            EXPECT_GT(stack.lines, 0);
            EXPECT_EQ(stack.first, Register(report, "RSP"));
            EXPECT_TRUE(report.contains("  main")) << report.toStdString();
        }

        if (std::strcmp(row.kind, "null") == 0)
        {
            EXPECT_TRUE(stack.text.contains("CRASHTEST-MARKER-ON-THE-STACK")) << stack.text.toStdString();
            EXPECT_TRUE(report.contains("ReadNull")) << report.toStdString();
            EXPECT_LE(stack.lines, 768);
        }
        if (std::strcmp(row.kind, "readonly") == 0)
        {
            const QByteArray fault = TestSupport::ReadFile(info).trimmed().mid(6);
            EXPECT_TRUE(report.contains("Write to location " + fault + " caused an access violation.\r\n"))
                << fault.toStdString();
        }
        if (overflow)
        {
            EXPECT_TRUE(report.contains("Recurse")) << report.toStdString();
        }
    }
}

TEST_F(CrashReport, WithoutTraceLogTheErrorLogIsReplacedEachTime)
{
    CrashProgramFolder folder;
    ASSERT_TRUE(folder.Run("null").Signalled(SIGSEGV));
    ASSERT_TRUE(folder.ErrorLog().contains("an Access Violation"));
    ASSERT_TRUE(folder.Run("divide").Signalled(SIGFPE));
    const QByteArray report = folder.ErrorLog();
    EXPECT_TRUE(report.startsWith("CrashChild caused an Integer Divide by Zero"));
    EXPECT_FALSE(report.contains("Access Violation"));
    EXPECT_EQ(report.count(kErrorLogEnd), 1);
}

TEST_F(CrashReport, AnOpenTraceLogGetsTheReportBetweenBannersAndStaysUsable)
{
    CrashProgramFolder folder;
    const QString log = folder.File(QStringLiteral("Bench.log"));
    const ChildResult result = folder.Run("null", {"CRASH_CHILD_TRACE_LOG=" + log.toStdString()});
    EXPECT_TRUE(result.Signalled(SIGSEGV)) << result.Describe();
    EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("ERRORLOG.TXT"))));

    QByteArray text = TestSupport::ReadFile(log);
    const qsizetype begin = text.indexOf(kBeginBanner);
    ASSERT_GT(begin, 0) << text.toStdString();
    // The lines before the crash stay; the report follows them and ends with the end banner.
    EXPECT_LT(text.indexOf("TraceLog START"), begin);
    EXPECT_LT(text.indexOf("before the crash"), begin);
    EXPECT_TRUE(
        text.mid(begin).startsWith(QByteArray(kBeginBanner) + "CrashChild caused an Access Violation"));
    EXPECT_TRUE(text.endsWith(QByteArray("\r\n") + kEndBanner));
    EXPECT_FALSE(text.contains("ERRORLOG.TXT"));
    EXPECT_EQ(text.count(kBeginBanner), 1);

    // Another process goes on writing the log after the crash.
    CTraceLog* root = CTraceLog::GetInstance();
    ASSERT_EQ(root->OpenLogFile(QFile::encodeName(log).constData(), 0, 1, 0, nullptr, 0, LOG_INFO), 1);
    root->GetLogger("CrashReportTest").Info("after the crash");
    root->CloseLogFile();
    text = TestSupport::ReadFile(log);
    EXPECT_GT(text.indexOf("after the crash"), text.indexOf(kEndBanner));
}

TEST_F(CrashReport, ASecondFailureInAnotherThreadWritesNothingMore)
{
    // The second thread fails (divide by zero) once the first thread's report has begun.
    CrashProgramFolder folder;
    const ChildResult result = folder.Run("twothreads");
    EXPECT_TRUE(result.Signalled(SIGSEGV)) << result.Describe();
    const QByteArray report = folder.ErrorLog();
    EXPECT_TRUE(report.startsWith("CrashChild caused an Access Violation"));
    EXPECT_EQ(report.count("CrashChild caused "), 1);
    EXPECT_FALSE(report.contains("Integer Divide"));
    EXPECT_TRUE(report.endsWith(kErrorLogEnd));
}

TEST_F(CrashReport, HandsOffToTheCrashReporterUnlessTraced)
{
    const struct
    {
        bool reporter;
        bool traced;
        bool started;
    } rows[] = {
        {true, false, true},
        {true, true, false},
        {false, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.reporter ? "reporter" : "no reporter") + (row.traced ? ", traced" : ""));
        CrashProgramFolder folder;
        if (row.reporter)
            folder.AddReporter();
        const ChildResult result = folder.Run("null", {}, row.traced);
        EXPECT_TRUE(folder.ErrorLog().endsWith(kErrorLogEnd));
        if (row.started)
        {
            // The reporter got the executable's file name; the process ended without its signal.
            EXPECT_TRUE(result.Exited(128 + SIGSEGV)) << result.Describe();
            EXPECT_EQ(folder.ReporterArguments(), "CrashChild\n");
        }
        else
        {
            EXPECT_TRUE(result.Signalled(SIGSEGV)) << result.Describe();
            EXPECT_FALSE(QFile::exists(folder.File(QStringLiteral("reporter-args.txt"))));
        }
    }
}

TEST_F(CrashReport, TheHandlerNeedsNoHeap)
{
    // Every use of the heap after installation ends the child with exit code 86.
    for (const bool traceLog : {false, true})
    {
        SCOPED_TRACE(traceLog ? "trace log and crash reporter" : "error log");
        CrashProgramFolder folder;
        std::vector<std::string> environment = {"CRASH_CHILD_POISON=1"};
        const QString log = folder.File(QStringLiteral("Bench.log"));
        if (traceLog)
        {
            environment.push_back("CRASH_CHILD_TRACE_LOG=" + log.toStdString());
            folder.AddReporter();
        }
        for (const char* kind : {"null", "readonly"})
        {
            const ChildResult result = folder.Run(kind, environment);
            EXPECT_FALSE(result.Exited(86)) << kind << ": the handler used the heap";
            if (traceLog)
            {
                EXPECT_TRUE(result.Exited(128 + SIGSEGV)) << result.Describe();
                EXPECT_TRUE(TestSupport::ReadFile(log).endsWith(kEndBanner));
            }
            else
            {
                EXPECT_TRUE(result.Signalled(SIGSEGV)) << result.Describe();
                EXPECT_TRUE(folder.ErrorLog().endsWith(kErrorLogEnd));
            }
            if (traceLog)
            {
                EXPECT_EQ(folder.ReporterArguments(), "CrashChild\n");
                QFile::remove(folder.File(QStringLiteral("reporter-args.txt")));
            }
        }
    }
}

TEST_F(CrashReport, PathsLongerThanTheFieldsAreCut)
{
    // A program folder whose path is longer than the report's 520-character fields: the report
    // still lands in it, and the paths it shows are cut.
    QString deep;
    for (int i = 0; i < 3; ++i)
        deep += (deep.isEmpty() ? QString() : QStringLiteral("/")) + QString(200, QLatin1Char('a' + i));
    CrashProgramFolder folder(deep);
    ASSERT_GT(folder.Program().size(), 600);
    const ChildResult result = folder.Run("null");
    EXPECT_TRUE(result.Signalled(SIGSEGV)) << result.Describe();
    const QByteArray report = folder.ErrorLog();
    ASSERT_TRUE(report.endsWith(kErrorLogEnd));
    const QByteArray cut = QFile::encodeName(folder.Program()).left(519);
    EXPECT_TRUE(report.contains("\r\n" + cut + ", run by "));
    EXPECT_TRUE(report.contains("\r\n" + cut + "\r\nImage Base: "));
}
