// Inside of a trace-log root. Host and plug-ins are built from the same sources, so a plug-in's
// root may read the host's (AttachToHost).
#pragma once

#include "LoggerLevelTable.h"
#include "TraceLog.h"

#include "ProcessSharedMutex.h"

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>

struct CTraceLogPrivate
{
    static constexpr const char* kDefaultFormat = "$DATE\t$TIME\t[$LEVEL]\t$MESSAGE";
    static constexpr size_t kMessageBuffer = 4096;
    static constexpr size_t kLineBuffer = 5120;
    static constexpr int kMutexTimeoutMs = 150;

    CLoggerLevelTable levels;
    std::atomic<int> globalLevel{LOG_NONE};

    // Guards everything below. Writers of lines hold it shared for the whole line (so the file
    // cannot be closed under them); opening, closing, attaching and the setters hold it exclusively.
    mutable std::shared_mutex state;
    // Atomic so that the crash handler can read it without the lock.
    std::atomic<int> fd{-1};
    std::string path;
    // Named after the executable's file name: shared by the host, its plug-ins and a second
    // instance of the program.
    std::unique_ptr<Platform::CProcessSharedMutex> mutex;
    std::string format = kDefaultFormat;
    bool flush = false;
    bool withDate = false;
    std::string subFolder;
    bool append = false;
    bool limit = false;
    uint32_t maxSize = 0;
    // Set once this root's current file is closed. A root attached to a host shares the host's flag
    // (the root's own code reads it, and both are built from the same sources): once the host has
    // closed its file, the attached root writes nothing more, though it still holds a copy of the
    // file's descriptor.
    std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> hostClosed;
    std::string configProblem;     // a configuration file that was ignored, reported after the banner
    std::string bannerHead;        // "PID=.. '<executable>' a.b.c.d"
    std::string bannerTimePattern; // the user's date and time format for strftime
};

// Set once this module's holder has finished: loggers of the module write nothing any more.
extern std::atomic<bool> g_traceLogFinished;
