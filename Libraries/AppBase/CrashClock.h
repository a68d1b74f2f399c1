// Local time for the crash report. The C library's local-time functions take locks and may read
// the zone files, which a signal handler must not do; so the zone's offsets from UTC are worked
// out at installation for the time around the start (a year back, two years ahead, with the exact
// second of each change), and the handler only looks them up.
#pragma once

#include <cstdint>
#include <ctime>

struct CrashTime
{
    int year;
    int month; // 1..12
    int day;   // 1..31
    int hour;
    int minute;
    int second;
};

class CCrashClock
{
public:
    // Reads the zone's offsets around the current time (not signal-safe: at installation).
    void Prepare();
    // Local time of a time in seconds since 1970. Before Prepare: UTC. A time outside the prepared
    // range is moved by whole multiples of 52 weeks into it, which keeps weekday-based rules.
    CrashTime Local(time_t t) const;
    // Offset from UTC in seconds at a time.
    long OffsetAt(time_t t) const;

    // Calendar fields of seconds since 1970 in UTC.
    static CrashTime Civil(int64_t seconds);

private:
    struct Change
    {
        time_t from;
        long offset;
    };
    static constexpr int kMaxChanges = 32;
    Change m_changes[kMaxChanges] = {};
    int m_count = 0;
    time_t m_end = 0;
};
