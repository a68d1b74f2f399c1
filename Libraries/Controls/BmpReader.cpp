/*
 * Decodes an uncompressed bitmap held in memory part by part: headers, masks, colour table, then
 * pixel rows converted into a 32-bit image. ReadBmp checks each range with CBmpBytes::Has before
 * it reads there, because the readers from U8 to I32 leave that to their caller. CBmpChannel turns
 * masked bits into values from 0 to 255, and BmpFailure ends a refused read with the reason and a
 * null image. ReadBmpInBlob finds the start of the bitmap and passes the rest on.
 */
#include "BmpReader.h"

#include <bit>
#include <cstdint>

namespace Controls
{
namespace
{
constexpr qint64 kBmpFileHeaderSize = 14;
constexpr qint64 kBmpInfoHeaderSize = 40;
constexpr uint32_t kBmpRgb = 0;
constexpr uint32_t kBmpBitFields = 3;

class CBmpBytes
{
public:
    explicit CBmpBytes(const QByteArray& bytes) : m_bytes(bytes) {}
    qint64 Size() const { return m_bytes.size(); }
    // Compares with Size() - count instead of adding, so a large offset and count cannot overflow;
    // a count above the size makes the right side negative and fails.
    bool Has(qint64 offset, qint64 count) const { return offset >= 0 && count >= 0 && offset <= Size() - count; }
    uint8_t U8(qint64 offset) const { return static_cast<uint8_t>(m_bytes.at(offset)); }
    uint16_t U16(qint64 offset) const { return static_cast<uint16_t>(U8(offset) | (U8(offset + 1) << 8)); }
    uint32_t U32(qint64 offset) const
    {
        return static_cast<uint32_t>(U16(offset)) | (static_cast<uint32_t>(U16(offset + 2)) << 16);
    }
    int32_t I32(qint64 offset) const { return static_cast<int32_t>(U32(offset)); }

private:
    // Held by reference: the byte array has to outlive this reader.
    const QByteArray& m_bytes;
};

// One colour channel of a bit-field pixel: its mask's position and width.
struct CBmpChannel
{
    uint32_t mask = 0;
    int shift = 0;
    uint64_t maximum = 0;

    explicit CBmpChannel(uint32_t m = 0) : mask(m)
    {
        if (mask)
        {
            shift = std::countr_zero(mask);
            // Mask 0x03E0 gives shift 5 and five set bits, so maximum is 31. The 64-bit type has
            // room for 1 << 32, which a full 32-bit mask needs.
            maximum = (uint64_t(1) << std::popcount(mask >> shift)) - 1;
        }
    }
    int Value(uint32_t pixel, int absent) const
    {
        if (!mask || maximum == 0)
            return absent;
        const uint64_t v = (pixel & mask) >> shift;
        // Scales to 0..255: with maximum 31 the value 16 gives 4080 / 31 = 131. A mask with gaps
        // can exceed maximum (mask 0x5 has maximum 3 but reaches 5) and is cut to 255.
        return static_cast<int>(v > maximum ? 255 : v * 255 / maximum);
    }
};

QImage BmpFailure(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return QImage();
}
} // namespace

QImage ReadBmp(const QByteArray& file, QString* error)
{
    const CBmpBytes b(file);
    if (!b.Has(0, kBmpFileHeaderSize + kBmpInfoHeaderSize))
        return BmpFailure(error, QStringLiteral("%1 bytes, fewer than the headers need").arg(b.Size()));
    if (b.U8(0) != 'B' || b.U8(1) != 'M')
        return BmpFailure(error, QStringLiteral("no \"BM\" signature"));
    const uint32_t dataOffset = b.U32(10);
    const qint64 info = kBmpFileHeaderSize;
    const uint32_t headerSize = b.U32(info);
    if (headerSize < kBmpInfoHeaderSize || !b.Has(info, headerSize))
        return BmpFailure(error, QStringLiteral("info header of %1 bytes").arg(headerSize));
    const qint64 width = b.I32(info + 4);
    // Kept in 64 bits so that negating the smallest 32-bit height cannot overflow; a negative
    // height marks rows stored top-down.
    const qint64 declaredHeight = b.I32(info + 8);
    const uint16_t bitCount = b.U16(info + 14);
    const uint32_t compression = b.U32(info + 16);
    const uint32_t coloursUsed = b.U32(info + 32);
    const bool topDown = declaredHeight < 0;
    const qint64 height = topDown ? -declaredHeight : declaredHeight;
    // The side limit also bounds the products below: at 32 bits per pixel at most 16384 * 4 *
    // 16384 bytes, which is 2^30.
    if (width < 1 || width > kBmpMaxSide || height < 1 || height > kBmpMaxSide)
        return BmpFailure(error, QStringLiteral("size %1 x %2").arg(width).arg(declaredHeight));
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return BmpFailure(error, QStringLiteral("%1 bits per pixel").arg(bitCount));
    if (compression != kBmpRgb && !(compression == kBmpBitFields && (bitCount == 16 || bitCount == 32)))
        return BmpFailure(error, QStringLiteral("compression %1 with %2 bits per pixel").arg(compression).arg(bitCount));

    // Bit-field masks: inside a header of 52 bytes or more, else right behind the 40-byte header.
    qint64 tableOffset = info + headerSize;
    CBmpChannel red, green, blue, alpha;
    if (compression == kBmpBitFields)
    {
        // The header's range was checked above, so 52 bytes cover the three masks at 40 to 51, and
        // 56 bytes the alpha mask too.
        qint64 masks = info + kBmpInfoHeaderSize;
        if (headerSize < 52)
        {
            if (!b.Has(tableOffset, 12))
                return BmpFailure(error, QStringLiteral("bit-field masks cut off"));
            masks = tableOffset;
            tableOffset += 12;
        }
        red = CBmpChannel(b.U32(masks));
        green = CBmpChannel(b.U32(masks + 4));
        blue = CBmpChannel(b.U32(masks + 8));
        if (headerSize >= 56)
            alpha = CBmpChannel(b.U32(masks + 12));
    }
    else if (bitCount == 16)
    {
        red = CBmpChannel(0x7C00);
        green = CBmpChannel(0x03E0);
        blue = CBmpChannel(0x001F);
    }
    else if (bitCount == 32)
    {
        red = CBmpChannel(0x00FF0000);
        green = CBmpChannel(0x0000FF00);
        blue = CBmpChannel(0x000000FF);
    }

    // Colour table: indexed pictures need one; others may carry colours-used entries that are skipped.
    qint64 colours = coloursUsed;
    if (bitCount <= 8)
    {
        const qint64 possible = qint64(1) << bitCount;
        // Zero colours used means a full table, such as 16 entries for 4 bits.
        if (colours == 0)
            colours = possible;
        if (colours > possible)
            return BmpFailure(error, QStringLiteral("%1 colours for %2 bits per pixel").arg(colours).arg(bitCount));
    }
    if (!b.Has(tableOffset, colours * 4))
        return BmpFailure(error, QStringLiteral("colour table of %1 entries cut off").arg(colours));
    QList<QRgb> palette;
    if (bitCount <= 8)
        for (qint64 i = 0; i < colours; ++i)
        {
            // An entry holds blue, green, red and a fourth byte that is not read.
            const qint64 entry = tableOffset + i * 4;
            palette.append(qRgb(b.U8(entry + 2), b.U8(entry + 1), b.U8(entry)));
        }

    // Rows are padded to multiples of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 words, so 16 bytes.
    const qint64 stride = (width * bitCount + 31) / 32 * 4;
    const qint64 pixelBytes = stride * height;
    // The file header's offset serves when it leaves room for the headers before it and the pixels
    // behind it; otherwise the pixels follow the colour table.
    qint64 pixels = tableOffset + colours * 4;
    if (dataOffset >= pixels && b.Has(dataOffset, pixelBytes))
        pixels = dataOffset;
    if (!b.Has(pixels, pixelBytes))
        return BmpFailure(error, QStringLiteral("%1 bytes of pixels at %2, the file has %3")
                                     .arg(pixelBytes)
                                     .arg(pixels)
                                     .arg(b.Size()));

    QImage image(static_cast<int>(width), static_cast<int>(height),
                 alpha.mask ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return BmpFailure(error, QStringLiteral("no memory for %1 x %2 pixels").arg(width).arg(height));
    for (qint64 row = 0; row < height; ++row)
    {
        const qint64 source = pixels + row * stride;
        // The first stored row of a bottom-up picture becomes the last image line.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(topDown ? row : height - 1 - row)));
        for (qint64 x = 0; x < width; ++x)
        {
            switch (bitCount)
            {
            case 1:
            case 4:
            case 8:
            {
                const qint64 bit = x * bitCount;
                // Leftmost pixels sit in the high bits: at 4 bits, pixel 3 starts at bit 12, so it
                // is the low half of byte 1 with shift 0.
                const int shift = 8 - bitCount - static_cast<int>(bit % 8);
                const int index = (b.U8(source + bit / 8) >> shift) & ((1 << bitCount) - 1);
                // An index past a shortened colour table becomes black.
                line[x] = index < palette.size() ? palette.at(index) : qRgb(0, 0, 0);
                break;
            }
            case 24:
            {
                const qint64 p = source + x * 3;
                line[x] = qRgb(b.U8(p + 2), b.U8(p + 1), b.U8(p));
                break;
            }
            default:
            {
                const uint32_t value = bitCount == 16 ? b.U16(source + x * 2) : b.U32(source + x * 4);
                // Without an alpha mask the pixel is opaque, whatever its unused bits hold.
                line[x] = qRgba(red.Value(value, 0), green.Value(value, 0), blue.Value(value, 0),
                                alpha.Value(value, 255));
                break;
            }
            }
        }
    }
    if (error)
        error->clear();
    return image;
}

QImage ReadBmpInBlob(const QByteArray& blob, QString* error)
{
    // Cutting the blob at the signature makes the offsets in the file header count from the right
    // place.
    const qsizetype start = blob.indexOf("BM");
    if (start < 0)
        return BmpFailure(error, blob.isEmpty() ? QStringLiteral("no bytes") : QStringLiteral("no \"BM\" in the bytes"));
    return ReadBmp(blob.mid(start), error);
}
} // namespace Controls
