/*
 * Checks the conversions between Windows-1252, Unicode and UTF-8, and the test for valid UTF-8.
 * The converters are held against byte sequences written out by hand, and encoding is also run on
 * the result of decoding to prove the round trip. The validity check is compared with Qt's own
 * decoder instead, on chosen edge cases and on random bytes. The tests share no state and can run
 * in any order.
 */
#include "CodePage.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <random>

namespace
{
TEST(CodePage, Windows1252)
{
    // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
    // and the "f" of "fstand" is one.
    EXPECT_EQ(Platform::DecodeWindows1252("Pr\xFC"
                                          "fstand Ma\xDF"),
              QString::fromUtf8("Prüfstand Maß"));
    EXPECT_EQ(Platform::DecodeWindows1252("\x80\x84\x8A\x96\x9F\xA0\xFF"), QString::fromUtf8("€„Š–Ÿ\u00A0ÿ"));
    // Unassigned codes keep their C1 control.
    EXPECT_EQ(Platform::DecodeWindows1252("\x81\x9D"), QString::fromUtf8("\u0081\u009D"));
    EXPECT_TRUE(Platform::DecodeWindows1252(QByteArray()).isEmpty());
}

TEST(CodePage, EncodeWindows1252)
{
    // The code page's own characters, both halves; what it lacks becomes '?'.
    EXPECT_EQ(Platform::EncodeWindows1252(QString::fromUtf8("Prüfstand €–„x“ Maß")),
              QByteArray("Pr\xFC"
                         "fstand \x80\x96\x84x\x93 Ma\xDF"));
    // Each character the code page lacks gives one '?', while U+0081 goes back to the byte 0x81 it
    // was decoded from.
    EXPECT_EQ(Platform::EncodeWindows1252(QString::fromUtf8("α☃\u0081")), QByteArray("??\x81"));
    // Every byte comes back as it went.
    QByteArray all;
    // The counter is an int since a char could not reach 256. The round trip covers the zero byte
    // and the unassigned codes too.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Platform::EncodeWindows1252(Platform::DecodeWindows1252(all)), all);
}

TEST(CodePage, LegacyTextToUtf8)
{
    // The input is judged as a whole: one bad sequence makes every byte count as 1252. The lone C3
    // in "ok \xC3" thus becomes U+00C3, in UTF-8 C3 83.
    struct
    {
        QByteArray in;
        QByteArray out;
    } const cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"Pr\xC3\xBC"
         "fstand",
         "Pr\xC3\xBC"
         "fstand"}, // UTF-8 stays
        {"Pr\xFC"
         "fstand",
         "Pr\xC3\xBC"
         "fstand"},                           // 1252
        {"\xE2\x82\xAC 5", "\xE2\x82\xAC 5"}, // euro sign in UTF-8
        {"\x80 5", "\xE2\x82\xAC 5"},         // euro sign in 1252
        {"ok \xC3", "ok \xC3\x83"},           // cut UTF-8 sequence
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},     // overlong form
        {QByteArray(), QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::LegacyTextToUtf8(c.in), c.out) << c.in.toHex().constData();
}

// The in-place check agrees with the UTF-8 decoder on the edges of the encoding and on noise.
TEST(CodePage, IsValidUtf8AgreesWithTheDecoder)
{
    const auto decoderSays = [](const QByteArray& bytes)
    {
        // Stateless makes a sequence cut off at the end an error; otherwise the decoder would keep
        // it and wait for more bytes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Decoding happens only on conversion to QString, so without this unused variable
        // hasError() would have nothing to report.
        const QString text = decoder(bytes);
        return !decoder.hasError();
    };
    // Neighbours on both sides of a limit: C2 80 is the first two-byte form and C1 BF is overlong,
    // ED A0 80 is a surrogate, F4 90 80 80 lies past U+10FFFF.
    std::vector<QByteArray> inputs = {
        "", "abc", "\xC2\x80", "\xDF\xBF", "\xC1\xBF", "\xE0\xA0\x80", "\xE0\x9F\xBF", "\xED\x9F\xBF",
        "\xED\xA0\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF0\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF",
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xE2\x82", "\x80", "\xFF", QByteArray("a\0b", 3)};
    // The fixed seed gives the same inputs in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i)
    {
        QByteArray bytes(1 + static_cast<int>(random() % 6), Qt::Uninitialized);
        // Half the bytes are drawn from 0x80 to 0xFF alone, so that multi-byte sequences come up
        // often enough.
        for (char& c : bytes)
            c = static_cast<char>(random() % 2 ? 0x80 + random() % 0x80 : random() % 0x100);
        inputs.push_back(bytes);
    }
    for (const QByteArray& bytes : inputs)
        ASSERT_EQ(decoderSays(bytes), Platform::IsValidUtf8(bytes)) << bytes.toHex().constData();
}
} // namespace
