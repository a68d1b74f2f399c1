/*
 * Implements the process-wide log root: opening, attaching, configuring and closing the file, and
 * writing lines to it. A line is first tested against its logger's level, then formatted under the
 * shared state lock and appended under a mutex shared between processes. Changes to the file or
 * its settings take the state lock exclusively, while levels live in atomics and the level table
 * and need no such lock. Helpers ending in "Locked" expect the caller to hold the lock already.
 * The root is created on first use and deleted by a static holder at process end.
 */
#include "TraceLog.h"

#include "TraceLineFormat.h"
#include "TraceLogConfig.h"
#include "TraceLogPrivate.h"

#include "FileVersion.h"
#include "ProgramInfo.h"
#include "RegularFile.h"

#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

// Once true, GetInstance creates no new root and hands out one that is never opened.
std::atomic<bool> g_traceLogFinished{false};

namespace
{
// Atomic so that callers can fetch an existing root without the mutex, which guards creation.
std::atomic<CTraceLog*> g_root{nullptr};
std::mutex g_rootMutex;

struct LevelName
{
    int level;
    const char* name;
};
constexpr LevelName kLevelNames[] = {{LOG_TRACE, "trace"}, {LOG_DEBUG, "debug"},       {LOG_INFO, "info"},
                                     {LOG_WARN, "warn"},   {LOG_ERROR, "error"},       {LOG_CRITICAL, "critical"},
                                     {LOG_NONE, "none"},   {LOG_PARENT, "parent"}};

// write may take just part of the data or be interrupted by a signal; both cases continue with
// what is left. Any other error gives up, and part of the line may then already be in the file.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// strnlen stops at capacity - 1, so a long text is cut with room left for the terminator. The
// capacity must be at least 1.
void CopyCut(char* out, size_t capacity, const char* text)
{
    const size_t length = strnlen(text, capacity - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// What the banners show of the program, worked out while Qt is fully alive: the end banner may be
// written at process end, after Qt's own globals are gone.
void PrepareBanners(CTraceLogPrivate& d)
{
    const Platform::FileVersionParts v = Platform::ExecutableVersion();
    char head[2048 + 128];
    std::snprintf(head, sizeof head, "PID=%d '%s' %d.%d.%d.%d", Platform::CurrentProcessId(),
                  Platform::ExecutablePath().toUtf8().constData(), v.major, v.minor, v.build, v.revision);
    // Kept as plain std::string, which Banner can use without calling into Qt.
    d.bannerHead = head;
    d.bannerTimePattern = StrftimePattern(QLocale::system().dateTimeFormat(QLocale::ShortFormat));
}

std::string Banner(const CTraceLogPrivate& d, const char* what)
{
    const time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    char time[128] = "";
    std::strftime(time, sizeof time, d.bannerTimePattern.c_str(), &local);
    return std::string("TraceLog ") + what + " " + d.bannerHead + " TIME " + time;
}

// Writes one line whose level the caller has found enabled; the caller holds the root's state lock
// (shared or exclusive).
void WriteLine(CTraceLog& root, CTraceLogPrivate& d, int level, int line, const char* file, const char* loggerName,
               const char* format, va_list* args)
{
    // Without a file (or its mutex) nothing is written: no formatting either. Neither when the host
    // this root is attached to has closed the file.
    if (!format || d.fd < 0 || !d.mutex || !d.mutex->IsValid() || (d.hostClosed && d.hostClosed->load()))
        return;

    char message[CTraceLogPrivate::kMessageBuffer];
    if (args)
    {
        // The check comes first and short-circuits, so vsnprintf never runs on a rejected format.
        // The argument list is read at most once.
        const bool fault = !IsSafePrintfFormat(format) ||
                           std::vsnprintf(message, sizeof message, format, *args) < 0;
        if (fault)
        {
            if (root.IsEnabled(LOG_CRITICAL, nullptr))
            {
                // These nested calls pass no arguments, so they take the plain copying branch and
                // cannot fail here again. The second one logs the offending format as raw text.
                WriteLine(root, d, LOG_CRITICAL, 0, nullptr, nullptr, "error in printf parameters", nullptr);
                WriteLine(root, d, LOG_CRITICAL, 0, nullptr, nullptr, format, nullptr);
            }
            // The original line still goes out at its own level, with the unexpanded format as its
            // message.
            CopyCut(message, sizeof message, format);
        }
    }
    else
        CopyCut(message, sizeof message, format);

    // One extra byte for the line feed, so that the line goes out in one write.
    char text[CTraceLogPrivate::kLineBuffer + 1];
    size_t length = ExpandLineFormat(text, CTraceLogPrivate::kLineBuffer, d.format.c_str(),
                                     TraceLineFields{level, line, file, loggerName, message});
    // The line feed replaces the terminator, so from here on the length alone marks the end of the
    // text.
    text[length++] = '\n';

    // Not obtained within 150 ms, or left abandoned by a writer that died: the line is dropped.
    if (d.mutex->Lock(CTraceLogPrivate::kMutexTimeoutMs) != Platform::CProcessSharedMutex::LockResult::Locked)
        return;
    // The size is tested before writing, so the file can pass the limit by one line. With a limit
    // of 1000, a 50-byte line at 990 bytes is still appended; the next line finds 1040 and empties
    // the file first. Doing this under the mutex keeps another process that uses the same mutex
    // from writing between the test and the truncation.
    if (d.limit)
    {
        struct stat st{};
        if (::fstat(d.fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= d.maxSize)
            (void)!::ftruncate(d.fd, 0);
    }
    // The file is opened for appending: the write goes to its current end as one unit.
    if (WriteAll(d.fd, text, length) && d.flush)
        ::fdatasync(d.fd);
    d.mutex->Unlock();
}

// A line of the root itself (banners, separator, warnings): no logger name, the global level.
void WriteTextLine(CTraceLog& root, CTraceLogPrivate& d, int level, const std::string& text)
{
    if (root.IsEnabled(level, nullptr))
        WriteLine(root, d, level, -1, nullptr, nullptr, text.c_str(), nullptr);
}

// An existing mutex of the same name is kept, so reopening or attaching again does not rebuild it.
void UseMutexOf(CTraceLogPrivate& d, const QString& name)
{
    if (!d.mutex || d.mutex->Name() != name)
        d.mutex = std::make_unique<Platform::CProcessSharedMutex>(name);
}

// The caller holds the state lock exclusively. Calling it with no open file does nothing, so
// closing twice is harmless.
void CloseLocked(CTraceLog& root, CTraceLogPrivate& d)
{
    if (d.fd < 0)
        return;
    // The end banner needs the descriptor, so it is written before the file closes.
    WriteTextLine(root, d, LOG_INFO, Banner(d, "END"));
    // Marked closed before it closes: the crash handler reads the descriptor without the lock.
    ::close(d.fd.exchange(-1));
    // Roots attached to this one share the flag and stop writing through their own duplicated
    // descriptors once it is set.
    d.closed->store(true);
}

QString ConfigPath(const char* path)
{
    if (path && *path)
        return QFile::decodeName(path);
    // The parts are joined without a separator, so the folder has to end with one.
    return Platform::ExecutableFolder() + Platform::ExecutableBaseName() + QStringLiteral(".logcfg");
}

// Returns 0 when there is no such file and 1 when there is one, even if it could not be used. In
// that case the reason is left in configProblem and the settings stay as they were.
int LoadConfigLocked(CTraceLogPrivate& d, const char* path, int level)
{
    const QString file = ConfigPath(path);
    QFile f(file);
    if (!f.exists())
        return 0;
    TraceLogConfig config;
    std::string problem;
    QByteArray text;
    QString why;
    if (!Platform::ReadWholeRegularFile(file, Platform::MaxSettingsFileBytes, text, &why))
        problem = "it " + why.toStdString();
    else if (ParseTraceLogConfig(text, level, config, problem))
    {
        // Settings are taken over after the whole text has parsed, so a bad file cannot leave half
        // of them changed.
        d.globalLevel.store(config.globalLevel, std::memory_order_relaxed);
        // A configuration without a format keeps the current one.
        if (!config.format.empty())
            d.format = config.format;
        d.flush = config.flush;
        d.withDate = config.withDate;
        d.maxSize = config.maxSize;
        d.limit = config.maxSize != 0;
        d.append = config.append;
        // Emptied first, so a logger that the file does not mention loses its earlier level and
        // reads as LOG_NONE until it is set again.
        d.levels.Clear();
        for (const auto& [name, loggerLevel] : config.loggerLevels)
            d.levels.Set(name.c_str(), loggerLevel);
        return 1;
    }
    d.configProblem = "TraceLog: ignoring the configuration '" + file.toStdString() + "': " + problem;
    return 1;
}

// A given path is used unchanged, without subfolder, date or extension. Otherwise the name is
// built beside the executable: subfolder "logs" and base name "app" give "logs/app.log" below its
// folder, with the local time before the extension if asked for.
std::string LogFileName(const CTraceLogPrivate& d, const char* path)
{
    if (path && *path)
        return path;
    std::string name = QFile::encodeName(Platform::ExecutableFolder()).toStdString();
    if (!d.subFolder.empty())
        name += d.subFolder + "/";
    name += QFile::encodeName(Platform::ExecutableBaseName()).toStdString();
    if (d.withDate)
    {
        const time_t now = ::time(nullptr);
        tm local{};
        ::localtime_r(&now, &local);
        char date[32];
        std::strftime(date, sizeof date, " %Y-%m-%d %H-%M-%S", &local);
        name += date;
    }
    return name + ".log";
}

// Null becomes an empty text, since a std::string must not be assigned a null pointer.
void SetText(std::string& field, const char* text) { field = text ? text : ""; }
} // namespace

// A number outside the table gives "none".
const char* TraceLevelName(int level)
{
    for (const LevelName& l : kLevelNames)
        if (l.level == level)
            return l.name;
    return "none";
}

// The match is exact and case-sensitive; null or an unknown name gives LOG_NONE, which turns
// logging off.
int ParseTraceLevel(const char* name)
{
    if (name)
        for (const LevelName& l : kLevelNames)
            if (std::strcmp(l.name, name) == 0)
                return l.level;
    return LOG_NONE;
}

CTraceLog* CTraceLog::GetInstance()
{
    // The acquire load pairs with the release store below, so a caller that sees the pointer also
    // sees a fully built root.
    if (CTraceLog* root = g_root.load(std::memory_order_acquire))
        return root;
    std::lock_guard<std::mutex> lock(g_rootMutex);
    if (g_traceLogFinished.load())
    {
        static CTraceLog* const closed = new CTraceLog(); // never deleted, never opened
        return closed;
    }
    // Tested again under the mutex, because another thread may have created the root since the
    // first look.
    if (!g_root.load())
    {
        // The root is stored before the holder is built, as the holder's constructor reads it.
        g_root.store(new CTraceLog(), std::memory_order_release);
        // Destroyed in reverse order of construction: after every static object built later.
        static CTraceLogHolder holder;
    }
    return g_root.load();
}

CTraceLog* CTraceLog::GetExistingInstance() { return g_root.load(std::memory_order_acquire); }

CTraceLog::CTraceLog() : d(new CTraceLogPrivate) {}

CTraceLog::~CTraceLog()
{
    CloseLogFile();
    CTraceLog* self = this;
    // Clears the global pointer if it still names this object; another root's entry is left alone.
    g_root.compare_exchange_strong(self, nullptr);
    delete d;
}

// Enters the default level for a name not yet in the table, so a level from the configuration or
// an earlier call wins. A null or empty name is not entered.
CTraceLogger CTraceLog::GetLogger(const char* name, int defaultLevel)
{
    int level;
    // The lookup avoids the table's mutex for known names. SetIfAbsent checks again under it, so a
    // name entered in between keeps its level.
    if (name && *name && !d->levels.Find(name, level))
        d->levels.SetIfAbsent(name, defaultLevel);
    return CTraceLogger(this, name);
}

int CTraceLog::OpenLogFile(const char* path, int withDate, int append, int flush, const char* subFolder,
                           uint32_t maxSize, int level)
{
    std::unique_lock<std::shared_mutex> lock(d->state);
    // Closed before any setting changes, so the old file gets its end banner in its old format.
    CloseLocked(*this, *d);
    d->withDate = withDate != 0;
    d->append = append != 0;
    d->flush = flush != 0;
    SetText(d->subFolder, subFolder);
    d->maxSize = maxSize;
    d->limit = maxSize != 0;
    d->globalLevel.store(level);
    d->configProblem.clear();
    // The configuration beside the executable overrides the arguments. It has to be read before
    // the name is built and the file opened, since it can change the date, append and limit
    // settings.
    LoadConfigLocked(*d, nullptr, level);

    d->path = LogFileName(*d, path);
    // A new flag instead of resetting the old one: roots still attached to the previous file keep
    // seeing it as closed.
    d->closed = std::make_shared<std::atomic<bool>>(false);
    d->hostClosed.reset();
    // Append mode is set in both cases, so writes land at the current end even after another
    // process has emptied the file.
    const int fd = ::open(d->path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | (d->append ? 0 : O_TRUNC), 0644);
    if (fd < 0)
        return 0;
    d->fd = fd;
    // Named after the executable, so processes of the same program take turns on one mutex.
    UseMutexOf(*d, Platform::ExecutableFileName());
    PrepareBanners(*d);
    if (d->append)
        WriteTextLine(*this, *d, LOG_INFO, "\n--------------------------------------------------");
    WriteTextLine(*this, *d, LOG_INFO, Banner(*d, "START"));
    // Reported this late because the problem is found before there is a file to write it to.
    if (!d->configProblem.empty())
        WriteTextLine(*this, *d, LOG_WARN, d->configProblem);
    return 1;
}

int CTraceLog::OpenDefaultLogFile(const char* path, int level) { return OpenLogFile(path, 0, 0, 0, nullptr, 0, level); }

// Copies the host's settings and levels and writes to the host's file through a duplicated
// descriptor and a mutex of the same name. Later changes to the host's settings are not followed.
// Returns 0 when the host has no open file, with the settings already copied.
int CTraceLog::AttachToHost(CTraceLog* host)
{
    if (!host)
        return 0;
    // Answered before locking, since taking the same state lock twice in one thread would block.
    if (host == this)
        return IsOpen();
    std::unique_lock<std::shared_mutex> lock(d->state);
    int fd = -1;
    {
        std::shared_lock<std::shared_mutex> hostLock(host->d->state);
        const CTraceLogPrivate& h = *host->d;
        d->flush = h.flush;
        d->withDate = h.withDate;
        d->subFolder = h.subFolder;
        d->format = h.format;
        d->limit = h.limit;
        d->maxSize = h.maxSize;
        d->globalLevel.store(h.globalLevel.load());
        d->append = h.append;
        d->levels.Clear();
        for (const auto& [name, level] : h.levels.Entries())
            d->levels.Set(name.c_str(), level);
        // The duplicate shares the append mode but closes on its own, so either root can close
        // without invalidating the other's descriptor.
        if (h.fd >= 0)
            fd = ::fcntl(h.fd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return 0;
        d->path = h.path;
        d->hostClosed = h.closed;
        UseMutexOf(*d, h.mutex ? h.mutex->Name() : Platform::ExecutableFileName());
    }
    if (d->fd >= 0)
        ::close(d->fd); // an earlier attachment: its file is the same
    d->fd = fd;
    PrepareBanners(*d);
    WriteTextLine(*this, *d, LOG_INFO, Banner(*d, "START"));
    return 1;
}

// Does not reopen the file: format, flushing, size limit and levels apply from the next line,
// while the name of an open file stays.
int CTraceLog::LoadConfig(const char* path, int level)
{
    std::unique_lock<std::shared_mutex> lock(d->state);
    return LoadConfigLocked(*d, path, level);
}

void CTraceLog::CloseLogFile()
{
    std::unique_lock<std::shared_mutex> lock(d->state);
    CloseLocked(*this, *d);
}

int CTraceLog::IsOpen() const
{
    std::shared_lock<std::shared_mutex> lock(d->state);
    return d->fd >= 0 ? 1 : 0;
}

void CTraceLog::SetFlushBuffers(int flag)
{
    std::unique_lock<std::shared_mutex> lock(d->state);
    d->flush = flag != 0;
}

// An open file keeps its name, and OpenLogFile replaces this value with its own argument.
void CTraceLog::SetFileNameWithDate(int flag)
{
    std::unique_lock<std::shared_mutex> lock(d->state);
    d->withDate = flag != 0;
}

void CTraceLog::SetAppendToLogFile(int flag)
{
    std::unique_lock<std::shared_mutex> lock(d->state);
    d->append = flag != 0;
}

// Zero removes the limit. A new limit is applied when the next line is written.
void CTraceLog::SetMaxLogFileSize(uint32_t bytes)
{
    std::unique_lock<std::shared_mutex> lock(d->state);
    d->maxSize = bytes;
    d->limit = bytes != 0;
}

// Null or an empty format leaves lines that consist of a line feed alone.
void CTraceLog::SetLogFormat(const char* format)
{
    std::unique_lock<std::shared_mutex> lock(d->state);
    SetText(d->format, format);
}

void CTraceLog::SetLogFolder(const char* folder)
{
    std::unique_lock<std::shared_mutex> lock(d->state);
    SetText(d->subFolder, folder);
}

// Changes the path that GetLogFilePath reports, not the open file; OpenLogFile sets it anew.
void CTraceLog::SetLogFilePath(const char* path)
{
    std::unique_lock<std::shared_mutex> lock(d->state);
    SetText(d->path, path);
}

// Needs no state lock, so a level can be changed while lines are being written. A null name sets
// the global level.
void CTraceLog::SetLoggerLevel(int level, const char* loggerName)
{
    if (loggerName)
        d->levels.Set(loggerName, level);
    else
        d->globalLevel.store(level, std::memory_order_relaxed);
}

// A name that is not in the table gives LOG_NONE, not the global level.
int CTraceLog::GetLoggerLevel(const char* loggerName) const
{
    if (!loggerName)
        return d->globalLevel.load(std::memory_order_relaxed);
    int level = LOG_NONE;
    d->levels.Find(loggerName, level);
    return level;
}

// A logger at LOG_PARENT takes the global level, so with LOG_INFO there a LOG_INFO line passes,
// being equal to the threshold. LOG_NONE is tested apart from the comparison and blocks every
// level.
bool CTraceLog::IsEnabled(int level, const char* loggerName) const
{
    int effective = GetLoggerLevel(loggerName);
    if (effective == LOG_PARENT)
        effective = d->globalLevel.load(std::memory_order_relaxed);
    return effective != LOG_NONE && level >= effective;
}

void CTraceLog::Write(int level, int line, const char* file, const char* loggerName, const char* format, va_list* args)
{
    // Tested before the lock, so a disabled line costs a level lookup and no waiting.
    if (!format || !IsEnabled(level, loggerName))
        return;
    // Shared, so several threads can format at once; closing or reconfiguring waits until they are
    // done.
    std::shared_lock<std::shared_mutex> lock(d->state);
    WriteLine(*this, *d, level, line, file, loggerName, format, args);
}

void CTraceLog::WriteText(int level, const char* loggerName, const char* text, va_list* args)
{
    Write(level, -1, nullptr, loggerName, text, args);
}

// Reads the atomic descriptor without the lock, gives -1 while no file is open and always returns
// 1. The descriptor still belongs to the root, so the caller must not close it.
int CTraceLog::GetFileHandle(int* handle) const
{
    if (handle)
        *handle = d->fd;
    return 1;
}

QString CTraceLog::GetLogFilePath() const
{
    std::shared_lock<std::shared_mutex> lock(d->state);
    return QFile::decodeName(d->path.c_str());
}

CTraceLogHolder::CTraceLogHolder() : m_root(g_root.load()), m_finished(false) {}

CTraceLogHolder::~CTraceLogHolder()
{
    // Late callers get the closed root from now on; loggers of this module stop writing.
    g_traceLogFinished.store(true);
    // The finished flag has to be set before the pointer becomes null, or GetInstance would find
    // no root and build a new one. Deleting the root also closes its file.
    delete g_root.exchange(nullptr);
    m_root = nullptr;
    m_finished = true;
}
