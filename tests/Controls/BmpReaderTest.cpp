// The catalogue pictures' bitmap reader on bitmap files the test writes: the pixel formats it
// reads, the object wrapper in front, and every way a stored picture can be short or inconsistent.
#include "BmpReader.h"

#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using Controls::ReadBmp;
using Controls::ReadBmpInBlob;

namespace BmpReaderTest
{
// Writes in place without a range check: at + 2 must not exceed the size. data() detaches, so
// patching a copy leaves the array it was copied from unchanged.
void Put16(QByteArray& bytes, qsizetype at, uint16_t value) { qToLittleEndian(value, bytes.data() + at); }
void Put32(QByteArray& bytes, qsizetype at, uint32_t value) { qToLittleEndian(value, bytes.data() + at); }

// A bitmap file: file header, info header of headerSize bytes, the extra bytes (masks, colour
// table) and the pixel rows as given (each padded to 4 bytes), bottom row first unless topDown.
QByteArray MakeBmp(int width, int height, int bitCount, const QByteArray& extra, const QList<QByteArray>& rows,
                   uint32_t compression = 0, uint32_t headerSize = 40, uint32_t coloursUsed = 0)
{
    QByteArray pixels;
    for (QByteArray row : rows)
    {
        // A 24-bit row of 2 pixels has 6 bytes and grows to 8.
        while (row.size() % 4)
            row.append('\0');
        pixels += row;
    }
    // Header fields not set below stay 0. headerSize must be at least 36, since the last field
    // written ends at byte 50.
    QByteArray file(14 + headerSize, '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, static_cast<uint32_t>(14 + headerSize + extra.size() + pixels.size()));
    // The pixels start behind the extra bytes: with a table of 4 colours that is 14 + 40 + 16 =
    // 70.
    Put32(file, 10, static_cast<uint32_t>(14 + headerSize + extra.size()));
    Put32(file, 14, headerSize);
    Put32(file, 18, static_cast<uint32_t>(width));
    // A negative height marks rows stored top-down; -2 is written as 0xFFFFFFFE.
    Put32(file, 22, static_cast<uint32_t>(height));
    Put16(file, 26, 1);
    Put16(file, 28, static_cast<uint16_t>(bitCount));
    Put32(file, 30, compression);
    Put32(file, 46, coloursUsed);
    return file + extra + pixels;
}

// Takes int so that values above 127 can stand in braces without a narrowing error where char is
// signed.
QByteArray Bgr(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

// 2 x 2, 24 bits, bottom-up: top row red, blue; bottom row green, white.
QByteArray Plain24()
{
    // Bytes run blue, green, red, and the bottom row comes first. The file has 54 + 2 * 8 = 70
    // bytes.
    return MakeBmp(2, 2, 24, {}, {Bgr({0, 255, 0, 255, 255, 255}), Bgr({0, 0, 255, 255, 0, 0})});
}
} // namespace BmpReaderTest

using namespace BmpReaderTest;

TEST(BmpReader, ReadsThePixelFormatsOfStoredPictures)
{
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    // Four bytes per entry (blue, green, red, unused): 0 red, 1 green, 2 blue, 3 white. The rows
    // {0, 2} and {1, 3} therefore give the expected corners.
    const QByteArray palette = Bgr({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0});
    QByteArray masks565(12, '\0');
    // The pixels are little-endian words: the bytes E0 07 are 0x07E0, all green bits, and 00 F8
    // are 0xF800, all red bits.
    Put32(masks565, 0, 0xF800);
    Put32(masks565, 4, 0x07E0);
    Put32(masks565, 8, 0x001F);
    // A header of 108 bytes carries its masks (with alpha) inside.
    QByteArray v4 = MakeBmp(2, -2, 32, {}, {Bgr({0, 0, 255, 0x80, 255, 0, 0, 0xFF}), Bgr({0, 255, 0, 0xFF, 255, 255, 255, 0xFF})}, 3, 108);
    // Byte 54 is the first one behind the 40 basic header bytes; the masks follow in the order
    // red, green, blue, alpha.
    Put32(v4, 14 + 40, 0x00FF0000);
    Put32(v4, 14 + 44, 0x0000FF00);
    Put32(v4, 14 + 48, 0x000000FF);
    Put32(v4, 14 + 52, 0xFF000000);
    // Four different corners expose swapped rows, columns or colour channels. The 1-bit picture
    // has only black (0) and white (1): 0x40 is binary 01..., so its bottom row is black, white,
    // and 0x80 gives a top row of white, black.
    const struct
    {
        const char* name;
        QByteArray blob;
        QRgb topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {"24 bits", Plain24(), red, blue, green, white},
        {"behind an object wrapper", QByteArray(78, '\x15') + Plain24() + QByteArray(10, '\0'), red, blue, green, white},
        // 8 bits, top-down, colours used 4.
        {"8 bits with a colour table", MakeBmp(2, -2, 8, palette, {Bgr({0, 2}), Bgr({1, 3})}, 0, 40, 4), red, blue, green,
         white},
        {"1 bit", MakeBmp(2, 2, 1, Bgr({0, 0, 0, 0, 255, 255, 255, 0}), {Bgr({0x40}), Bgr({0x80})}), white, qRgb(0, 0, 0),
         qRgb(0, 0, 0), white},
        {"16 bits, 5-6-5 bit fields", MakeBmp(2, 2, 16, masks565, {Bgr({0xE0, 0x07, 0xFF, 0xFF}), Bgr({0x00, 0xF8, 0x1F, 0x00})}, 3),
         red, blue, green, white},
        {"32 bits with alpha inside a large header", v4, qRgba(255, 0, 0, 0x80), blue, green, white},
    };
    for (const auto& c : cases)
    {
        QString why;
        const QImage image = ReadBmpInBlob(c.blob, &why);
        ASSERT_FALSE(image.isNull()) << c.name << ": " << why.toStdString();
        EXPECT_TRUE(why.isEmpty()) << c.name;
        EXPECT_EQ(image.size(), QSize(2, 2)) << c.name;
        // qRgb sets alpha to 255, so the formats without alpha must come out opaque.
        EXPECT_EQ(image.pixel(0, 0), c.topLeft) << c.name;
        EXPECT_EQ(image.pixel(1, 0), c.topRight) << c.name;
        EXPECT_EQ(image.pixel(0, 1), c.bottomLeft) << c.name;
        EXPECT_EQ(image.pixel(1, 1), c.bottomRight) << c.name;
    }
}

TEST(BmpReader, RefusesShortAndInconsistentPictures)
{
    const QByteArray plain = Plain24();
    // Each case breaks one thing in a small picture. 0x80000000 is the smallest int, whose
    // negation does not fit in an int. A height of 5000 needs 5000 * 8 = 40000 pixel bytes where
    // 16 exist. With colours used at 0, an 8-bit picture has 256 table entries, 1024 bytes, but
    // the file holds 4. The cut masks leave 6 of their 12 bytes.
    const struct
    {
        const char* name;
        std::function<QByteArray()> blob;
    } cases[] = {
        {"no bytes", [] { return QByteArray(); }},
        {"no BM", [&] { return QByteArray(plain).replace(0, 2, "XX"); }},
        {"under 44 bytes behind the file header", [&] { return QByteArray(60, '\x01') + plain.left(14 + 29); }},
        {"pixels cut off", [&] { return plain.left(plain.size() - 1); }},
        {"absurd width", [&] { QByteArray b = plain; Put32(b, 18, 0x7FFFFFFF); return b; }},
        {"absurd height", [&] { QByteArray b = plain; Put32(b, 22, 0x80000000u); return b; }},
        {"height far beyond the pixels", [&] { QByteArray b = plain; Put32(b, 22, 5000); return b; }},
        {"info header larger than the file", [&] { QByteArray b = plain; Put32(b, 14, 0x7FFFFFF0); return b; }},
        {"info header too small", [&] { QByteArray b = plain; Put32(b, 14, 12); return b; }},
        {"colour table beyond the file",
         [] { return MakeBmp(2, 2, 8, Bgr({0, 0, 0, 0}), {Bgr({0, 0}), Bgr({0, 0})}); }},
        {"more colours than 8 bits index", [] { return MakeBmp(1, 1, 8, QByteArray(300 * 4, '\0'), {Bgr({0})}, 0, 40, 300); }},
        {"run-length compression", [&] { QByteArray b = plain; Put32(b, 30, 1); return b; }},
        {"bit fields on 24 bits", [&] { QByteArray b = plain; Put32(b, 30, 3); return b; }},
        {"bit-field masks cut off", [] { return MakeBmp(1, 1, 16, {}, {}, 3).left(14 + 40 + 6); }},
        {"odd bit count", [&] { QByteArray b = plain; Put16(b, 28, 7); return b; }},
    };
    for (const auto& c : cases)
    {
        QString why;
        // A refusal needs both a null image and a reason; the accepted pictures above leave the
        // reason empty.
        EXPECT_TRUE(ReadBmpInBlob(c.blob(), &why).isNull()) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
    }
    // A file header whose pixel offset points past the file falls back to the pixels behind the headers.
    QByteArray wrongOffset = plain;
    // The picture has no extra bytes, so the fallback finds the pixels at byte 54, where they
    // really are.
    Put32(wrongOffset, 10, 0x7FFFFFFF);
    EXPECT_EQ(ReadBmp(wrongOffset).pixel(0, 0), qRgb(255, 0, 0));
}
