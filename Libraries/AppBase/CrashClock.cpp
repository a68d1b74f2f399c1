/*
 * Turns seconds since 1970 into calendar fields without asking the C library at that moment.
 * Prepare samples the zone week by week and stores each offset with the second it begins. Local
 * then takes the offset from that table through OffsetAt, adds it and lets Civil do the calendar
 * arithmetic.
 */
#include "CrashClock.h"

namespace
{
constexpr time_t kDay = 86400;
constexpr time_t kWeek = 7 * kDay;
constexpr time_t kPeriod = 52 * kWeek;

long ZoneOffset(time_t t)
{
    tm local{};
    return ::localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}
} // namespace

void CCrashClock::Prepare()
{
    const time_t now = ::time(nullptr);
    const time_t start = now - 53 * kWeek;
    m_end = now + 2 * 53 * kWeek;
    m_count = 0;
    m_changes[m_count++] = {start, ZoneOffset(start)};
    time_t before = start;
    for (time_t t = start + kWeek; t <= m_end && m_count < kMaxChanges; t += kWeek)
    {
        const long offset = ZoneOffset(t);
        if (offset == m_changes[m_count - 1].offset)
        {
            before = t;
            continue;
        }
        // The first second of the new offset lies in (before, t].
        time_t low = before;
        // low keeps the old offset and high the new one, so halving a week of 604800 seconds ends
        // after about 20 steps with high on the first second of the change.
        time_t high = t;
        while (high - low > 1)
        {
            const time_t middle = low + (high - low) / 2;
            if (ZoneOffset(middle) == offset)
                high = middle;
            else
                low = middle;
        }
        m_changes[m_count++] = {high, offset};
        before = t;
    }
}

long CCrashClock::OffsetAt(time_t t) const
{
    if (m_count == 0)
        return 0;
    const time_t start = m_changes[0].from;
    // The distance is rounded up to whole periods: one second before start gives (1 + kPeriod - 1)
    // / kPeriod = 1, a move of 52 weeks. The range spans 159 weeks, so the move cannot overshoot
    // its other end.
    if (t < start)
        t += ((start - t + kPeriod - 1) / kPeriod) * kPeriod;
    else if (t > m_end)
        t -= ((t - m_end + kPeriod - 1) / kPeriod) * kPeriod;
    long offset = m_changes[0].offset;
    for (int i = 1; i < m_count && m_changes[i].from <= t; ++i)
        offset = m_changes[i].offset;
    return offset;
}

CrashTime CCrashClock::Local(time_t t) const
{
    return Civil(static_cast<int64_t>(t) + OffsetAt(t));
}

CrashTime CCrashClock::Civil(int64_t seconds)
{
    int64_t days = seconds / kDay;
    int64_t rest = seconds % kDay;
    // Division rounds toward zero: second -1 gives day 0 and rest -1, corrected here to day -1 and
    // rest 86399, which is 1969-12-31 23:59:59.
    if (rest < 0)
    {
        rest += kDay;
        --days;
    }
    // Days since 1970-01-01 to a date of the proleptic Gregorian calendar, in eras of 400 years.
    days += 719468;
    // Years run from March, so a leap day comes last. Day 0 becomes 719468: era 4, year 369 in it,
    // day 306, mp 10, hence 1 January 1970.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return CrashTime{year,
                     month,
                     day,
                     static_cast<int>(rest / 3600),
                     static_cast<int>(rest / 60 % 60),
                     static_cast<int>(rest % 60)};
}
