// The pieces the crash handler is built from, in the test process: formatting without the C
// library, the report buffer, local time from prepared offsets, reads that cannot fault, the module
// list with its symbols, and the small lookups of the report.
#include "CrashClock.h"
#include "CrashFormat.h"
#include "CrashMemoryProbe.h"
#include "CrashModuleList.h"
#include "CrashReport.h"
#include "CrashTextBuffer.h"
#include "FileVersionInfo.h"

#include "TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <string>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
// The attribute sits on a separate declaration because GCC rejects it on a definition. It lets the
// compiler check the values, from argument 2 on, against the format in argument 1.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char out[256];
    va_list args;
    va_start(args, format);
    // Goes through the va_list entry point, since a variadic function cannot hand its own
    // arguments on to CrashFormat.
    CrashFormatV(out, sizeof out, format, args);
    va_end(args);
    return out;
}

// The reference side of the comparison: the same buffer size as Format, filled by the C library.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    char out[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, sizeof out, format, args);
    va_end(args);
    return out;
}
} // namespace

TEST(CrashFormat, AgreesWithPrintfOnTheReportsConversions)
{
// Hands one argument list to both formatters; the stringized arguments in the failure message tell
// which line disagreed.
#define SAME(...) EXPECT_EQ(Format(__VA_ARGS__), Printf(__VA_ARGS__)) << #__VA_ARGS__
    SAME("%s caused %s (0x%08x) ", "Mirentol", "an Access Violation", 0xC0000005u);
    SAME("in module %s at %04x:%016llx.", "libc.so.6", 0x33u, 0x7f12345678abull);
    // INT_MIN is the edge case here: its magnitude does not fit an int, so a plain negation before
    // printing the digits would overflow.
    SAME("%d%% memory in use. %d %i %d", 0, -1, INT_MIN, INT_MAX);
    SAME("%u %lu %llu %zu", UINT_MAX, ULONG_MAX, 0ull, size_t(42));
    SAME("%x %X %lx %llx %08x", 0xabcdefu, 0xabcdefu, 0xfffffffffffful, ~0ull, 0x12u);
    SAME("%02x %02x %02x ", 0u, 0xffu, 0x0fu);
    SAME("File Size:  %-10lld  File Time:  %s", 123456ll, "5/1/2024 10:11:12");
    // Width pads and precision cuts: "%.2s" makes "ab" of "abc", and "%.*s" takes its precision 1
    // from the arguments and leaves "x".
    SAME("[%5s|%-5s|%.2s|%.*s|%c|%5c]", "ab", "ab", "abc", 1, "xyz", 'q', 'r');
    // With zero padding the sign comes before the zeros, so -42 in "%06d" is "-00042". A width
    // never cuts: 12345 in "%-3d" stays whole.
    SAME("[%-6d|%06d|%6d|%-3d]", -42, -42, -42, 12345);
    // Short and unsigned char arrive promoted to int, so the formatter must fetch an int for "%hd"
    // and "%hhu" and narrow it afterwards.
    SAME("[%hd %hhu %ld %lld]", static_cast<short>(-5), static_cast<unsigned char>(250), LONG_MIN, LLONG_MIN);
#undef SAME
    // Volatile keeps the compiler from seeing a constant null behind "%s". The expected text is
    // spelled out because a null string is undefined for the C library's printf.
    const char* volatile none = nullptr;
    EXPECT_EQ(Format("%s", none), "(null)");

    // Cut, never overrun; the count is what was written.
    char small[8];
    // The filler makes a write past the given size visible.
    std::memset(small, 'x', sizeof small);
    // A size of 6 leaves room for five characters and the terminator, so "abcdef-12" becomes
    // "abcde" and the count is 5, not the 9 that snprintf would return.
    EXPECT_EQ(CrashFormat(small, 6, "%s-%d", "abcdef", 12), 5u);
    EXPECT_STREQ(small, "abcde");
    // Index 5 holds the terminator; index 6 is the first byte beyond the size that was passed.
    EXPECT_EQ(small[6], 'x');
    // With size 0 not even a terminator may be written, so the 'a' of the previous call is still
    // there.
    EXPECT_EQ(CrashFormat(small, 0, "abc"), 0u);
    EXPECT_EQ(small[0], 'a');

    // Eight bytes take seven characters and the terminator; a null source gives an empty text.
    CrashCopyText(small, sizeof small, "0123456789");
    EXPECT_STREQ(small, "0123456");
    CrashCopyText(small, sizeof small, nullptr);
    EXPECT_STREQ(small, "");
}

TEST(CrashTextBuffer, LongReportsArriveWholeAndPiecesAreCut)
{
    TestSupport::TempDir dir;
    const QString path = dir.File(QStringLiteral("report.txt"));
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    ASSERT_TRUE(file);
    static CCrashTextBuffer buffer;
    // The buffer writes straight to the descriptor, past the FILE's own buffering, so the file has
    // to stay open until the last Flush.
    buffer.Attach(fileno(file));

    // Far more than the buffer holds, in pieces of uneven length; one piece longer than a piece
    // may be is cut to 1023 characters.
    std::string expected;
    for (int i = 0; i < 400; ++i)
    {
        // Number, length and letter differ from piece to piece, so a lost or swapped one shows.
        // For i = 100 the piece is "100:www" and a line end, 9 bytes; all 400 make about 21,000.
        const std::string piece =
            std::to_string(i) + ":" + std::string(static_cast<size_t>(i % 97), 'a' + i % 26) + "\r\n";
        buffer.Print("%s", piece.c_str());
        expected += piece;
        // Print has to write out by itself when space runs short: after each piece at least one
        // byte of kSize is still unused.
        EXPECT_LE(buffer.Pending(), CCrashTextBuffer::kSize - 1);
    }
    const std::string longPiece(3000, 'L');
    buffer.Print("%s", longPiece.c_str());
    expected += std::string(1023, 'L');
    // A short piece after the cut one shows that the cut leaves the buffer in order for what
    // follows.
    buffer.Print("end");
    expected += "end";
    EXPECT_TRUE(buffer.Flush());
    EXPECT_EQ(buffer.Pending(), 0u);
    EXPECT_TRUE(buffer.Flush()); // nothing pending: nothing written
    std::fclose(file);
    EXPECT_EQ(TestSupport::ReadFile(path).toStdString(), expected);
}

TEST(CrashClock, LocalTimeAgreesWithTheCLibrary)
{
    EXPECT_EQ(CCrashClock::Civil(0).year, 1970);
    // UTC seconds at the calendar's edges: the leap day of 2000, the last second of February 2100,
    // which has no leap day, and the second before the epoch, where division must round down to
    // reach the previous day.
    const struct
    {
        int64_t seconds;
        CrashTime expected;
    } civil[] = {
        {951782400, {2000, 2, 29, 0, 0, 0}},
        {4107542399, {2100, 2, 28, 23, 59, 59}},
        {-1, {1969, 12, 31, 23, 59, 59}},
        {1719835384, {2024, 7, 1, 12, 3, 4}},
    };
    for (const auto& row : civil)
    {
        const CrashTime t = CCrashClock::Civil(row.seconds);
        EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
                  std::vector<int>({row.expected.year, row.expected.month, row.expected.day,
                                    row.expected.hour, row.expected.minute, row.expected.second}))
            << row.seconds;
    }

    // A zone with summer time (a rule, so no zone files are needed): every second around its changes
    // and times far outside the prepared range agree with the C library.
    {
        // POSIX counts offsets west of Greenwich, so "-1" means UTC+1. Summer time runs from the
        // last Sunday in March, at 2:00 by default, to the last Sunday in October at 3:00.
        TestSupport::ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        ::tzset();
        CCrashClock clock;
        // Prepare comes after tzset, so that the clock and localtime_r work from the same zone
        // rule.
        clock.Prepare();
        const time_t now = ::time(nullptr);
        std::vector<time_t> times = {now, now - 200 * 86400, now + 400 * 86400};
        int changes = 0;
        // Walks 900 days hour by hour and compares the UTC offset at both ends of each hour. Where
        // it differs, all 3601 seconds from t to next are added to the times to check.
        for (time_t t = now - 300 * 86400; t < now + 600 * 86400; t += 3600)
        {
            tm a{}, b{};
            const time_t next = t + 3600;
            ::localtime_r(&t, &a);
            ::localtime_r(&next, &b);
            if (a.tm_gmtoff != b.tm_gmtoff)
            {
                ++changes;
                for (time_t s = t; s <= next; s += 1)
                    times.push_back(s);
            }
        }
        // Any 900 days hold two full years and so at least four changes; fewer would mean that the
        // zone rule did not take effect.
        EXPECT_GE(changes, 4);
        // Far from the prepared range, away from the days of the changes.
        for (const char* date : {"2003-01-15", "2009-07-15", "2041-12-01", "2052-06-20"})
        {
            tm parts{};
            ASSERT_TRUE(::strptime(date, "%Y-%m-%d", &parts));
            // strptime fills in only the date. Noon keeps the time clear of midnight, and tm_isdst
            // = -1 lets mktime find out whether summer time applies, as it does for the 2009 and
            // 2052 dates.
            parts.tm_hour = 12;
            parts.tm_isdst = -1;
            times.push_back(::mktime(&parts));
        }
        for (time_t t : times)
        {
            tm expected{};
            ::localtime_r(&t, &expected);
            const CrashTime got = clock.Local(t);
            // ASSERT stops at the first mismatch instead of reporting thousands. The C library
            // counts years from 1900 and months from 0, hence the two corrections.
            ASSERT_EQ(std::vector<int>({got.year, got.month, got.day, got.hour, got.minute, got.second}),
                      std::vector<int>({expected.tm_year + 1900, expected.tm_mon + 1, expected.tm_mday,
                                        expected.tm_hour, expected.tm_min, expected.tm_sec}))
                << t;
        }
    }
    ::tzset();
}

TEST(CrashMemoryProbe, ReadsUpToTheFirstUnreadableByte)
{
    CCrashMemoryProbe probe;
    ASSERT_TRUE(probe.Open());
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    auto* memory = static_cast<char*>(
        ::mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
    // The pattern repeats only after 256 bytes, so data copied from a slightly wrong offset does
    // not compare equal.
    for (size_t i = 0; i < 2 * page; ++i)
        memory[i] = static_cast<char>(i * 7);
    // Taking all access from the third page puts the first unreadable byte exactly at 2 * page.
    ASSERT_EQ(::mprotect(memory + 2 * page, page, PROT_NONE), 0);

    std::vector<char> out(3 * page + 100);
    const auto at = reinterpret_cast<uintptr_t>(memory);
    // Across the end of the readable pages: exactly the readable bytes, whatever the chunking.
    EXPECT_EQ(probe.Read(out.data(), at + page - 10, 2 * page), page + 10);
    EXPECT_EQ(std::memcmp(out.data(), memory + page - 10, page + 10), 0);
    // Three readable bytes are left before the boundary, so a request for 16 returns 3; starting
    // on the boundary returns 0.
    EXPECT_EQ(probe.Read(out.data(), at + 2 * page - 3, 16), 3u);
    EXPECT_EQ(probe.Read(out.data(), at + 2 * page, 16), 0u);
    EXPECT_EQ(probe.Read(out.data(), 0, 16), 0u);
    // Sixteen bytes from here would run past the end of the address space and wrap around to 0;
    // the probe must return nothing.
    EXPECT_EQ(probe.Read(out.data(), UINTPTR_MAX - 4, 16), 0u);
    EXPECT_TRUE(probe.ReadAll(out.data(), at, 2 * page));
    // ReadAll is all or nothing: a single byte beyond the readable pages makes it fail.
    EXPECT_FALSE(probe.ReadAll(out.data(), at, 2 * page + 1));
    // The pipe holds nothing afterwards: the next read is right.
    EXPECT_EQ(probe.Read(out.data(), at + 5, 4), 4u);
    EXPECT_EQ(std::memcmp(out.data(), memory + 5, 4), 0);
    ::munmap(memory, 3 * page);

    // A probe that was never opened reads nothing, even from a valid address.
    CCrashMemoryProbe closed;
    EXPECT_EQ(closed.Read(out.data(), at, 4), 0u);
}

namespace
{
// Kept out of line so that the function has an address and a symbol of its own to look up.
[[gnu::noinline]] int CrashPartsTestFunction(int x)
{
    return x * 3 + 1;
}
} // namespace

TEST(CrashModuleList, NamesTheLoadedObjectsWithTheirVersionsAndSymbols)
{
    CCrashMemoryProbe probe;
    ASSERT_TRUE(probe.Open());
    static CCrashModuleList modules;
    // Load reads through the probe, which therefore has to be open first.
    ASSERT_TRUE(modules.Load(probe));

    // Resolves the link to the real path, the form in which the list is expected to name the
    // program.
    const std::string self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
    const CrashModule* program = nullptr;
    const CrashModule* libc = nullptr;
    for (int i = 0; i < modules.Count(); ++i)
    {
        const CrashModule& m = modules.At(i);
        // The base is the address of the ELF header in memory, so the bytes there must be the ELF
        // magic.
        EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(m.base), ELFMAG, SELFMAG), 0) << m.path;
        EXPECT_LT(m.low, m.high) << m.path;
        if (i > 0)
        {
            // Bases rise strictly: the list is sorted by address and holds no module twice.
            EXPECT_GT(m.base, modules.At(i - 1).base);
        }
        if (self == m.path)
            program = &m;
        // rfind with position 0 is a prefix test: "libc.so.6" matches, "libcrypto.so" does not.
        if (std::string(CCrashModuleList::FileNamePart(m.path)).rfind("libc.so", 0) == 0)
            libc = &m;
    }
    ASSERT_TRUE(program) << self;
    ASSERT_TRUE(libc);
    // This test program carries version 1.2.3.4; the C library carries none of ours.
    EXPECT_TRUE(program->hasVersion);
    EXPECT_EQ(std::vector<uint16_t>(program->version, program->version + 4),
              std::vector<uint16_t>({1, 2, 3, 4}));
    EXPECT_FALSE(libc->hasVersion);

    // Addresses of code resolve to their module and function: a local function from the program's
    // symbol table, an exported one from the C library's dynamic symbols, and nothing for memory
    // outside every module.
    const auto local = reinterpret_cast<uintptr_t>(&CrashPartsTestFunction);
    const auto exported = reinterpret_cast<uintptr_t>(&::getpid);
    const int x = 5;
    CrashFrame frames[3];
    // Two bytes into the function, so that the symbol offset below has to come out as 2.
    frames[0].address = frames[0].lookup = local + 2;
    frames[1].address = frames[1].lookup = exported;
    // A local variable lives on the stack, which belongs to no module.
    frames[2].address = frames[2].lookup = reinterpret_cast<uintptr_t>(&x);
    modules.Describe(frames, 3);
    // Describe stores pointers to the list's own entries, so comparing addresses is enough.
    EXPECT_EQ(frames[0].module, program);
    ASSERT_TRUE(frames[0].hasSymbol);
    // Searches for the name inside the symbol, because a C++ symbol may be mangled; likewise the C
    // library may offer getpid under an alias such as "__getpid".
    EXPECT_NE(std::string(frames[0].symbol).find("CrashPartsTestFunction"), std::string::npos)
        << frames[0].symbol;
    EXPECT_EQ(frames[0].symbolOffset, 2u);
    EXPECT_EQ(frames[1].module, libc);
    ASSERT_TRUE(frames[1].hasSymbol);
    EXPECT_NE(std::string(frames[1].symbol).find("getpid"), std::string::npos) << frames[1].symbol;
    EXPECT_EQ(frames[2].module, nullptr);
    EXPECT_FALSE(frames[2].hasSymbol);
    EXPECT_EQ(CrashPartsTestFunction(x), 16);

    EXPECT_STREQ(CCrashModuleList::FileNamePart("/usr/lib/libc.so.6"), "libc.so.6");
    EXPECT_STREQ(CCrashModuleList::FileNamePart("plain"), "plain");
    // The stack of this thread ends above its stack pointer; nothing maps the page at 0.
    EXPECT_GT(CCrashModuleList::MappingEnd(reinterpret_cast<uintptr_t>(&x)), reinterpret_cast<uintptr_t>(&x));
    // An address outside every mapping yields 0 instead of an end.
    EXPECT_EQ(CCrashModuleList::MappingEnd(0), 0u);
}

TEST(CrashReportLookups, DescriptionsSystemNameAndVersionInfo)
{
    // Codes without a description of their own, such as 6 and 0xC0000001, share the text for an
    // unknown type.
    const struct
    {
        DWORD code;
        const char* text;
    } descriptions[] = {
        {kExceptionAccessViolation, "an Access Violation"},
        {kExceptionIntegerDivideByZero, "an Integer Divide by Zero"},
        {kExceptionIllegalInstruction, "an Illegal Instruction"},
        {kExceptionStackOverflow, "a Stack Overflow"},
        {kExceptionCppException, "a Microsoft C++ Exception"},
        {0x40010005, "a Control-C"},
        {6, "an Unknown exception type"},
        {0xC0000001, "an Unknown exception type"},
    };
    for (const auto& row : descriptions)
        EXPECT_STREQ(GetExceptionDescription(row.code), row.text) << std::hex << row.code;

    // The running system by its name and release; no identifier, no service pack.
    utsname system{};
    ASSERT_EQ(::uname(&system), 0);
    // The "x" here and the -1 below are replaced only if the call really sets the service pack and
    // the identifier.
    char name[64], version[128], servicePack[32] = "x";
    int id = -1;
    ASSERT_TRUE(GetWindowsVersionName(name, sizeof name, &id, version, sizeof version, servicePack,
                                      sizeof servicePack));
    EXPECT_STREQ(name, system.sysname);
    EXPECT_STREQ(version, system.release);
    EXPECT_EQ(id, 0);
    EXPECT_STREQ(servicePack, "");
    // Four bytes hold three characters and the terminator: a release "6.8.0" would come back as
    // "6.8". The service pack arguments may be left out.
    char tiny[4];
    ASSERT_TRUE(GetWindowsVersionName(name, sizeof name, &id, tiny, sizeof tiny));
    EXPECT_EQ(std::string(tiny), std::string(system.release).substr(0, 3));
    // Name, identifier and version are each required; a null for any one of them makes the call
    // fail.
    EXPECT_FALSE(GetWindowsVersionName(nullptr, 0, &id, version, sizeof version));
    EXPECT_FALSE(GetWindowsVersionName(name, sizeof name, nullptr, version, sizeof version));
    EXPECT_FALSE(GetWindowsVersionName(name, sizeof name, &id, nullptr, 0));

    // A file with our version note; a file without; no file.
    const std::string self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
    for (const auto& [path, expected] :
         std::vector<std::pair<const char*, std::vector<WORD>>>{{self.c_str(), {1, 2, 3, 4}},
                                                                {"/bin/sh", {0, 0, 0, 0}},
                                                                {"", {0, 0, 0, 0}},
                                                                {nullptr, {0, 0, 0, 0}}})
    {
        const CFileVersionInfo info(path);
        // Starting from nines shows that zeros come from the call: a file without the note, or no
        // file at all, still succeeds and reports 0.0.0.0.
        WORD v[4] = {9, 9, 9, 9};
        EXPECT_TRUE(info.GetFileVersion(v[0], v[1], v[2], v[3]));
        EXPECT_EQ(std::vector<WORD>(v, v + 4), expected) << (path ? path : "(none)");
        EXPECT_TRUE(info.GetProductVersion(v[0], v[1], v[2], v[3]));
        EXPECT_EQ(std::vector<WORD>(v, v + 4), expected);
        char text[16];
        std::memset(text, 'x', sizeof text);
        EXPECT_TRUE(info.GetCompanyName(text, sizeof text));
        // Compares all 16 bytes, so the call must clear the whole buffer and not just terminate
        // it.
        EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, '\0'));
        // A null buffer is refused even when the size given is not zero.
        EXPECT_FALSE(info.GetProductName(nullptr, 16));
    }
}
