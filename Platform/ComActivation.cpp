/*
 * Finds the server registered for a class, connects to its local socket and starts it when nobody
 * listens there. ActivateLocalServer leads the way: registration, a first hello, the start lock, a
 * second hello, then a start as user service or detached process and repeated hellos until an
 * answer, the process's end or the deadline. Socket, start lock and failure file take their names
 * from one stem, so separate processes meet by CLSID alone. The failure file carries a server's
 * reason for not starting back to the client.
 */
#include "ComActivation.h"

#include "AtomicFile.h"
#include "NamedMutex.h"
#include "ProgramInfo.h"
#include "Registry.h"
#include "RegularFile.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform
{
namespace
{
constexpr RegHive HKCR = RegHive::ClassesRoot;
constexpr int kServiceManagerTimeoutMs = 10000;

// Takes off one surrounding pair of quotes after trimming; a single quote character alone stays,
// hence the size test. Arguments after a path are not split off.
QString Unquoted(QString text)
{
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return text;
}

// Outcome of one attempt to reach a server.
enum class Reach
{
    Connected, // the object exists; channel set
    Answered,  // the server refused the hello with hr
    NoServer   // nobody listens, or the server went away during the hello
};

// Only a failed connection or RPC_E_DISCONNECTED counts as NoServer, which lets the caller start
// one. Other failures, a garbled reply included, are Answered: somebody is there, and a second
// server must not be started. The channel is handed over only on Connected.
Reach ConnectAndHello(const QString& socketPath, const QString& clsid, const QString& iid, int timeoutMs,
                      std::unique_ptr<CLocalRpcChannel>& channel, HRESULT& hr)
{
    std::unique_ptr<CLocalRpcChannel> connection = CLocalRpcChannel::Connect(socketPath);
    hr = CO_E_SERVER_EXEC_FAILURE;
    if (!connection)
        return Reach::NoServer;
    LocalRpcHello hello{clsid, iid};
    std::string reply;
    hr = connection->Call(hello.Encode(), reply, timeoutMs);
    if (FAILED(hr))
        return hr == RPC_E_DISCONNECTED ? Reach::NoServer : Reach::Answered;
    // The reply must be exactly one 32-bit result; bytes left over make it invalid.
    CWireReader reader(reply);
    int32_t answer = 0;
    if (!reader.I32(answer) || !reader.AtEnd())
    {
        hr = RPC_E_INVALID_DATA;
        return Reach::Answered;
    }
    hr = answer;
    if (FAILED(hr))
        return Reach::Answered;
    channel = std::move(connection);
    return Reach::Connected;
}
} // namespace

bool IsProcessAlive(pid_t pid)
{
    // Signal 0 only probes. Zero and negative numbers would address process groups, and EPERM
    // means the process exists under another user.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM))
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The program name stands in parentheses and may itself hold spaces or ')', so the last ')'
    // counts: in "42 (a) b) Z 1" the state is two places after it. Z is a process that has ended
    // but was not yet waited for; kill() still finds it.
    const int end = line.lastIndexOf(')');
    return end < 0 || end + 2 >= line.size() || (line[end + 2] != 'Z' && line[end + 2] != 'X');
}

bool RunUserServiceManager(const QStringList& arguments)
{
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(systemctl, QStringList{QStringLiteral("--user")} + arguments);
    // Also false when the program could not be started at all, not just when the time ran out.
    if (!process.waitForFinished(kServiceManagerTimeoutMs))
    {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

HRESULT CLSIDFromProgID(const QString& progId, QString& clsid)
{
    QString value;
    if (progId.trimmed().isEmpty() || !CRegistry::ReadString(HKCR, progId + QStringLiteral("\\CLSID"), QString(), value) ||
        value.trimmed().isEmpty())
        return CO_E_CLASSSTRING;
    clsid = value.trimmed();
    return S_OK;
}

// A leading brace marks a CLSID; other text is looked up as a ProgID. Only the server path is
// required, the AppID values are optional. The caller's registration is written at the very end,
// so a failure leaves it untouched.
HRESULT GetClassRegistration(const QString& progIdOrClsid, ClassRegistration& registration)
{
    ClassRegistration found;
    if (progIdOrClsid.startsWith(QLatin1Char('{')))
        found.clsid = progIdOrClsid;
    else if (const HRESULT hr = CLSIDFromProgID(progIdOrClsid, found.clsid); FAILED(hr))
        return hr;
    const QString classKey = QStringLiteral("CLSID\\") + found.clsid;
    QString path;
    if (!CRegistry::ReadString(HKCR, classKey + QStringLiteral("\\LocalServer32"), QString(), path) ||
        Unquoted(path).isEmpty())
        return REGDB_E_CLASSNOTREG;
    found.serverPath = Unquoted(path);
    CRegistry::ReadString(HKCR, classKey, QStringLiteral("AppID"), found.appId);
    if (!found.appId.isEmpty())
    {
        const QString appKey = QStringLiteral("AppID\\") + found.appId;
        CRegistry::ReadString(HKCR, appKey, QStringLiteral("LocalService"), found.localService);
        CRegistry::ReadString(HKCR, appKey, QStringLiteral("ServiceParameters"), found.serviceParameters);
    }
    registration = found;
    return S_OK;
}

namespace
{
// "com-<CLSID>" in upper case without braces: the stem of the class's socket and start lock.
QString ClassStem(const QString& clsid)
{
    // Upper case makes differently spelled CLSIDs meet: "{ab-1}" and "AB-1" both give "com-AB-1".
    QString name = clsid.toUpper();
    name.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return QStringLiteral("com-") + name;
}
} // namespace

// Sets up nothing per thread: it only checks that the runtime folder, where sockets and failure
// files lie, exists and is private. So CoUninitialize has nothing to undo.
HRESULT CoInitializeEx(QString* why)
{
    const QString folder = RuntimeFolder(why);
    return !folder.isEmpty() && IsPrivateFolder(folder, why) ? S_OK : E_ACCESSDENIED;
}

void CoUninitialize() {}

QString LocalServerSocketPath(const QString& clsid)
{
    return RuntimeFolder() + QLatin1Char('/') + ClassStem(clsid) + QStringLiteral(".sock");
}

QString ServerStartLockName(const QString& clsid) { return ClassStem(clsid) + QStringLiteral(".start"); }

QString ServerStartFailurePath(const QString& clsid)
{
    return RuntimeFolder() + QLatin1Char('/') + ClassStem(clsid) + QStringLiteral(".failure");
}

bool WriteServerStartFailure(const QString& clsid, const QString& text)
{
    return IsPrivateFolder(RuntimeFolder()) && WriteFileAtomically(ServerStartFailurePath(clsid), text.toUtf8());
}

QString TakeServerStartFailure(const QString& progIdOrClsid)
{
    ClassRegistration registration;
    if (FAILED(GetClassRegistration(progIdOrClsid, registration)) || !IsPrivateFolder(RuntimeFolder()))
        return QString();
    const QString path = ServerStartFailurePath(registration.clsid);
    // A reason is a few lines; more is not read.
    QByteArray text;
    const bool read = ReadRegularFile(path, text, nullptr, 4096);
    // Removed whether or not it could be read, so a reason is reported once at most.
    QFile::remove(path);
    return read ? QString::fromUtf8(text).trimmed() : QString();
}

HRESULT ActivateLocalServer(const QString& progIdOrClsid, const QString& iid, std::unique_ptr<CLocalRpcChannel>& channel,
                            const ActivationOptions& options)
{
    ClassRegistration registration;
    if (const HRESULT hr = GetClassRegistration(progIdOrClsid, registration); FAILED(hr))
        return hr;
    if (!IsPrivateFolder(RuntimeFolder()))
        return E_ACCESSDENIED;
    const QString socketPath = LocalServerSocketPath(registration.clsid);

    HRESULT hr = CO_E_SERVER_EXEC_FAILURE;
    // A server that was just ending when we reached it is started anew once.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        Reach reach = ConnectAndHello(socketPath, registration.clsid, iid, options.startTimeoutMs, channel, hr);
        if (reach != Reach::NoServer)
            return hr;

        CNamedMutex startLock(ServerStartLockName(registration.clsid));
        // Lives to the end of the loop turn, so the lock covers the start and the wait for the
        // server: a client waiting for it then finds the server in its second hello instead of
        // starting another.
        CNamedMutexLock held(startLock, options.startLockTimeoutMs);
        if (!held.IsLocked())
            return CO_E_SERVER_EXEC_FAILURE;
        // Another client may have started it while we waited for the lock.
        reach = ConnectAndHello(socketPath, registration.clsid, iid, options.startTimeoutMs, channel, hr);
        if (reach != Reach::NoServer)
            return hr;

        // The reason a server leaves is its own: none of an earlier start stays.
        QFile::remove(ServerStartFailurePath(registration.clsid));
        // Stays -1 for a service, whose process is not known here; its wait then ends only by an
        // answer or the deadline.
        pid_t pid = -1;
        if (registration.IsService())
        {
            if (!RunUserServiceManager({QStringLiteral("start"), registration.localService + QStringLiteral(".service")}))
                return CO_E_SERVER_EXEC_FAILURE;
        }
        else
        {
            pid = StartDetachedProcess(registration.serverPath, {QStringLiteral("-Embedding")});
            if (pid <= 0)
                return CO_E_SERVER_EXEC_FAILURE;
        }

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.startTimeoutMs);
        auto pause = std::chrono::milliseconds(2);
        bool gone = false;
        while (true)
        {
            reach = ConnectAndHello(socketPath, registration.clsid, iid, options.startTimeoutMs, channel, hr);
            if (reach != Reach::NoServer)
                return hr;
            if (gone)
                break; // it ended without serving (its database could not be opened, ...)
            // Tested after the hello, so at least one attempt is made even with a timeout of 0. A
            // process already started is left running.
            if (std::chrono::steady_clock::now() >= deadline)
                return RPC_E_TIMEOUT;
            std::this_thread::sleep_for(pause);
            // Pauses run 2, 4, 8, 16, 32 and then 50 ms: quick for a fast server, sparing for a
            // slow one.
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
            // Acted on only after one more hello, so a process seen gone still gets a last
            // connection attempt.
            gone = pid > 0 && !IsProcessAlive(pid);
        }
        hr = CO_E_SERVER_EXEC_FAILURE;
        if (pid > 0)
            break; // a server that cannot start is not started twice
    }
    return hr;
}

// Forks twice: the child opens a new session, forks the server and exits, so the caller never has
// to wait for the server, and the server, not being session leader, gains no controlling terminal
// by opening one. The pid comes back through a pipe. It proves the fork, not the exec: a failed
// execv shows only as a process that ends with 127.
pid_t StartDetachedProcess(const QString& program, const QStringList& arguments)
{
    const QByteArray path = QFile::encodeName(program);
    if (path.isEmpty() || ::access(path.constData(), X_OK) != 0)
        return -1;
    // Everything the children need is prepared before forking: after fork only
    // async-signal-safe calls are allowed.
    std::vector<QByteArray> words{path};
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    // Points into the buffers of words, which must not change from here on. data() may allocate,
    // one more reason to do this before the fork.
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return -1;
    }
    if (child == 0)
    {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
        {
            // Blocked and ignored signals survive exec, so the server would inherit the caller's.
            // The empty set unblocks them all, and the loop restores the default actions except
            // for the two signals that cannot be changed.
            sigset_t all;
            sigemptyset(&all);
            ::sigprocmask(SIG_SETMASK, &all, nullptr);
            struct sigaction standard{};
            standard.sa_handler = SIG_DFL;
            for (int signal = 1; signal < NSIG; ++signal)
                if (signal != SIGKILL && signal != SIGSTOP)
                    ::sigaction(signal, &standard, nullptr);
            // Input and output go to the null device; descriptor 2 stays, so the server's error
            // messages still reach the caller's error stream.
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0)
            {
                ::dup2(null, 0);
                ::dup2(null, 1);
            }
            ::close_range(3, ~0U, 0);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // A failed second fork is sent as well: the caller reads -1 and returns it.
        const ssize_t written = ::write(pipeFds[1], &grandchild, sizeof grandchild);
        ::_exit(written == sizeof grandchild && grandchild > 0 ? 0 : 1);
    }
    ::close(pipeFds[1]);
    pid_t started = -1;
    ssize_t n;
    // The caller's own write end is closed by now; otherwise a child that died without writing
    // would leave this read blocked instead of returning 0.
    do
        n = ::read(pipeFds[0], &started, sizeof started);
    while (n < 0 && errno == EINTR);
    ::close(pipeFds[0]);
    // Collects the short-lived child so that it does not remain as a zombie; a signal only repeats
    // the wait.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR)
    {
    }
    return n == sizeof started ? started : -1;
}
} // namespace Platform
