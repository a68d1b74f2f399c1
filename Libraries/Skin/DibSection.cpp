/*
 * Keeps an uncompressed Windows bitmap in memory as header, colour table and packed pixel lines,
 * and converts it to and from files and QImage. The loading paths all end in the SetBitmap that
 * takes raw bits, which drops the old content, checks the header and fixes the sizes. Painting
 * goes through ToImage. GetMemoryDC lends out a painter on a converted copy, and what is drawn
 * there reaches the pixels when ReleaseMemoryDC writes the copy back. m_colorTableSize says how
 * many entries of the colour array count.
 */
#include "DibSection.h"

#include "LittleEndian.h"
#include "RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace
{
// The fixed colours of the default palette that are not part of the colour cube.
constexpr QRgb kDibFirstColors[10] = {qRgb(0, 0, 0),     qRgb(0, 0, 128),     qRgb(0, 128, 0),
                                      qRgb(0, 128, 128), qRgb(128, 0, 0),     qRgb(128, 0, 128),
                                      qRgb(128, 128, 0), qRgb(192, 192, 192), qRgb(192, 220, 192),
                                      qRgb(240, 202, 166)};
constexpr QRgb kDibLastColors[10] = {qRgb(240, 251, 255), qRgb(164, 160, 160), qRgb(128, 128, 128),
                                     qRgb(0, 0, 255),     qRgb(0, 255, 0),     qRgb(0, 255, 255),
                                     qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0),
                                     qRgb(255, 255, 255)};
constexpr int kDibCubeLevels[6] = {0, 44, 86, 135, 192, 255};
constexpr int kDibGreys[23] = {17, 24, 30, 37, 44, 52, 60, 68, 77, 86, 95, 105,
                               114, 125, 146, 157, 168, 180, 204, 216, 229, 242, 255};

// Builds exactly 256 entries: 10 first colours, 216 cube colours less the 3 skipped below, 23
// greys and 10 last colours. CreateDefaultPalette picks entries by fixed index, so a change in the
// length of any part would shift its choices.
QList<QRgb> DibFullDefaultTable()
{
    QList<QRgb> table(std::begin(kDibFirstColors), std::end(kDibFirstColors));
    for (int r : kDibCubeLevels)
        for (int g : kDibCubeLevels)
            for (int b : kDibCubeLevels)
            {
                const QRgb c = qRgb(r, g, b);
                // These three are already among the fixed first and last colours.
                if (c != qRgb(0, 0, 0) && c != qRgb(192, 192, 192) && c != qRgb(255, 255, 0))
                    table.append(c);
            }
    for (int grey : kDibGreys)
        table.append(qRgb(grey, grey, grey));
    table.append(QList<QRgb>(std::begin(kDibLastColors), std::end(kDibLastColors)));
    return table;
}

uint32_t DibGet(const QByteArray& data, qsizetype at, int bytes)
{
    // The position is not checked against the length here, so callers compare the file size first.
    return static_cast<uint32_t>(Platform::LittleEndian::Get(data.constData() + at, bytes));
}

bool DibHeaderUsable(const DibInfoHeader& h)
{
    // A negative height is allowed and means that the lines run from top to bottom. The height is
    // widened before abs because the smallest int has no positive counterpart.
    if (h.width <= 0 || h.width > kDibMaxSide || h.height == 0 || std::abs(static_cast<long long>(h.height)) > kDibMaxSide)
        return false;
    switch (h.bitCount)
    {
    case 1: case 4: case 8: case 24:
        // Bit-field masks make sense just for 16 and 32 bits; run-length compressed bitmaps are
        // refused.
        return h.compression == kDibRgb;
    case 16: case 32:
        return h.compression == kDibRgb || h.compression == kDibBitFields;
    default:
        return false;
    }
}

// Mask of a bit-field bitmap: its lowest set bit and how many bits it has.
struct DibMask
{
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
};

DibMask DibMakeMask(uint32_t mask)
{
    DibMask m{mask, 0, 0};
    // An empty mask has no lowest set bit, so the search below would run past bit 31.
    if (!mask)
        return m;
    while (!((mask >> m.shift) & 1u))
        ++m.shift;
    // Counts the unbroken run of set bits: 0x7C00 gives shift 10 and 5 bits. The limit of 32
    // prevents a shift by the full width, which is undefined.
    while (m.shift + m.bits < 32 && ((mask >> (m.shift + m.bits)) & 1u))
        ++m.bits;
    return m;
}

int DibExtract(uint32_t value, const DibMask& m)
{
    // A colour without a mask reads as 0; going on would divide by a maximum of 0.
    if (!m.bits)
        return 0;
    const uint32_t v = (value & m.mask) >> m.shift;
    const uint32_t max = m.bits >= 32 ? 0xFFFFFFFFu : ((1u << m.bits) - 1);
    // Scales to 0..255 with rounding: for 5 bits, 31 gives 255 and 16 gives (16 * 255 + 15) / 31 =
    // 132.
    return static_cast<int>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
}

uint32_t DibInsert(int component, const DibMask& m)
{
    if (!m.bits)
        return 0;
    const uint32_t max = m.bits >= 32 ? 0xFFFFFFFFu : ((1u << m.bits) - 1);
    // The reverse of DibExtract, also rounded: 132 for 5 bits gives (132 * 31 + 127) / 255 = 16,
    // the value it came from.
    const uint32_t v = static_cast<uint32_t>((static_cast<uint64_t>(component) * max + 127) / 255);
    return (v << m.shift) & m.mask;
}
// Red, green and blue masks of a 16- or 32-bit bitmap: from the colour table with bit fields,
// else 5-5-5 for 16 bits and 8-8-8 for 32 bits.
std::array<DibMask, 3> DibColourMasks(const DibInfo& info)
{
    const auto maskAt = [&info](int i) {
        const DibColor& c = info.colors[i];
        // A mask is a 32-bit number stored low byte first in the place of a colour entry, so blue
        // holds its lowest byte and reserved its highest. 0xF800 sits there as blue 0 and green
        // 0xF8.
        return DibMakeMask(static_cast<uint32_t>(c.blue) | (static_cast<uint32_t>(c.green) << 8) |
                           (static_cast<uint32_t>(c.red) << 16) | (static_cast<uint32_t>(c.reserved) << 24));
    };
    if (info.header.compression == kDibBitFields)
        return {maskAt(0), maskAt(1), maskAt(2)};
    if (info.header.bitCount == 32)
        return {DibMakeMask(0xFF0000), DibMakeMask(0xFF00), DibMakeMask(0xFF)};
    return {DibMakeMask(0x7C00), DibMakeMask(0x03E0), DibMakeMask(0x001F)};
}
} // namespace

CDibSection::CDibSection() = default;

CDibSection::~CDibSection()
{
    DeleteObject();
}

void CDibSection::DeleteObject()
{
    // The painter has to end while its image, the header and the pixels still belong together;
    // what it drew is written back and then dropped with the rest.
    ReleaseMemoryDC();
    m_bits.clear();
    m_bits.shrink_to_fit();
    m_palette.clear();
    m_info = DibInfo();
    m_colorTableSize = 0;
}

int CDibSection::GetColorEntryCount(int bitCount, uint32_t compression, uint32_t colorsUsed)
{
    int entries = 0;
    switch (bitCount)
    {
    case 1: entries = 2; break;
    case 4: entries = 16; break;
    case 8: entries = 256; break;
    case 16:
    // For bit fields the three entries are the red, green and blue masks, not colours.
    case 32: entries = compression == kDibBitFields ? 3 : 0; break;
    default: entries = 0; break;
    }
    // The header's count can shorten the table but not extend it: for 8 bits, 16 gives 16 entries,
    // while 0 or 300 leaves 256.
    if (colorsUsed > 0 && colorsUsed <= static_cast<uint32_t>(entries))
        entries = static_cast<int>(colorsUsed);
    return entries;
}

int CDibSection::GetBytesPerLine(int width, int bitCount)
{
    // Lines are padded to whole groups of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 groups, so 16 bytes instead of 15.
    return static_cast<int>((static_cast<long long>(width) * bitCount + 31) / 32 * 4);
}

QList<QRgb> CDibSection::CreateDefaultPalette(int colors)
{
    const QList<QRgb> table = DibFullDefaultTable();
    // Black and white are the two ends of the full table. Up to 16 colours take 8 entries from
    // each end, and any other count, 0 included, gets all 256.
    if (colors == 1 || colors == 2)
        return {table[0], table[255]};
    if (colors >= 3 && colors <= 16)
        return table.mid(0, 8) + table.mid(248, 8);
    return table;
}

BOOL CDibSection::SetBitmap(const DibInfo& info, const uint8_t* bits, size_t length)
{
    // This wipes m_info and m_bits, so the arguments must not refer to this object's own data;
    // Copy tests for that case, and the image version passes a local header.
    DeleteObject();
    if (info.header.size != static_cast<uint32_t>(kDibHeaderSize) || !DibHeaderUsable(info.header))
        return FALSE;
    m_info.header = info.header;
    m_colorTableSize = GetColorEntryCount(info.header.bitCount, info.header.compression, info.header.clrUsed);
    std::copy_n(info.colors.begin(), m_colorTableSize, m_info.colors.begin());

    // A top-down header keeps its sign (it tells the line order); sizes count the lines.
    const size_t lines = static_cast<size_t>(std::abs(static_cast<long long>(info.header.height)));
    const size_t sectionSize = static_cast<size_t>(GetBytesPerLine(info.header.width, info.header.bitCount)) * lines;
    // A size of 0 is legal for uncompressed bitmaps, so it is worked out here; one larger than the
    // lines need is cut down, and a smaller one stays.
    if (m_info.header.sizeImage == 0 || m_info.header.sizeImage > sectionSize)
        m_info.header.sizeImage = static_cast<uint32_t>(sectionSize);
    m_bits.assign(sectionSize, 0);
    // The pixels start as zeros and the copy stops at the shorter of both sizes, so short data
    // leaves the rest at 0 and a null pointer gives a blank bitmap.
    if (bits)
        std::memcpy(m_bits.data(), bits, std::min<size_t>(m_info.header.sizeImage, length));
    if (!CreatePalette())
    {
        DeleteObject();
        return FALSE;
    }
    return TRUE;
}

BOOL CDibSection::SetBitmapFromFileData(const QByteArray& file)
{
    constexpr qsizetype kFileHeader = 14;
    // This check comes first because the header fields below are read at fixed positions. A file
    // refused in this method leaves the present bitmap untouched.
    if (file.size() < kFileHeader + kDibHeaderSize || !file.startsWith("BM"))
        return FALSE;
    DibInfo info;
    DibInfoHeader& h = info.header;
    const qsizetype at = kFileHeader;
    h.size = DibGet(file, at, 4);
    // Just the plain info header is taken; for resources, files with another header size go on to
    // the image reader.
    if (h.size != static_cast<uint32_t>(kDibHeaderSize))
        return FALSE;
    h.width = static_cast<int32_t>(DibGet(file, at + 4, 4));
    h.height = static_cast<int32_t>(DibGet(file, at + 8, 4));
    h.planes = static_cast<uint16_t>(DibGet(file, at + 12, 2));
    h.bitCount = static_cast<uint16_t>(DibGet(file, at + 14, 2));
    h.compression = DibGet(file, at + 16, 4);
    h.sizeImage = DibGet(file, at + 20, 4);
    h.xPelsPerMeter = static_cast<int32_t>(DibGet(file, at + 24, 4));
    h.yPelsPerMeter = static_cast<int32_t>(DibGet(file, at + 28, 4));
    h.clrUsed = DibGet(file, at + 32, 4);
    h.clrImportant = DibGet(file, at + 36, 4);
    if (!DibHeaderUsable(h))
        return FALSE;

    const int colors = GetColorEntryCount(h.bitCount, h.compression, h.clrUsed);
    // The colour table directly follows the header with 4 bytes an entry, so 256 colours take 1024
    // bytes.
    const qsizetype tableEnd = kFileHeader + kDibHeaderSize + 4 * colors;
    if (file.size() < tableEnd)
        return FALSE;
    for (int i = 0; i < colors; ++i)
    {
        const char* entry = file.constData() + kFileHeader + kDibHeaderSize + 4 * i;
        // The fourth byte is kept because it is the top byte of a mask when the entries are bit
        // fields.
        info.colors[i] = DibColor{static_cast<uint8_t>(entry[0]), static_cast<uint8_t>(entry[1]),
                                  static_cast<uint8_t>(entry[2]), static_cast<uint8_t>(entry[3])};
    }

    // The pixels start at the file header's offset and must lie behind the colour table and
    // inside the file, all lines of them (a short file would otherwise size the bitmap by its
    // header alone); a larger declared size is read only as far as the lines reach.
    const qsizetype fileSize = DibGet(file, 2, 4);
    const qsizetype offset = DibGet(file, 10, 4);
    if (offset < tableEnd || offset > file.size() || fileSize < offset)
        return FALSE;
    const qsizetype lines = std::abs(static_cast<long long>(h.height));
    const qsizetype needed = static_cast<qsizetype>(GetBytesPerLine(h.width, h.bitCount)) * lines;
    const qsizetype dataSize = std::min(fileSize - offset, needed);
    // Both the size declared in the file header and the real size must cover all lines. Two lines
    // of 16 bytes need 32, so with the pixels at 54 a declared size of 86 passes and 85 fails.
    if (dataSize < needed || file.size() - offset < dataSize)
        return FALSE;
    h.sizeImage = static_cast<uint32_t>(dataSize);
    return SetBitmap(info, reinterpret_cast<const uint8_t*>(file.constData() + offset), static_cast<size_t>(dataSize));
}

BOOL CDibSection::SetBitmap(const Platform::CModuleResources& module, int resourceId)
{
    const QByteArray file = module.LoadBitmap(resourceId);
    if (file.isEmpty())
        return FALSE;
    if (SetBitmapFromFileData(file))
        return TRUE;
    // A resource that is no bitmap file (a PNG picture, say) is taken over as an image.
    QImage image;
    if (!image.loadFromData(file))
        return FALSE;
    return SetBitmap(image);
}

int CDibSection::ReadColorTable(const QImage& image)
{
    const QList<QRgb> table = image.colorTable();
    // m_colorTableSize must be set before the call; it is 0 for 24 and 32 bits, so nothing is read
    // then. The caller fills the entries from the returned count onwards.
    const int count = std::min<int>(static_cast<int>(table.size()), std::min(m_colorTableSize, kDibMaxColors));
    for (int i = 0; i < count; ++i)
        m_info.colors[i] = DibColor{static_cast<uint8_t>(qBlue(table[i])), static_cast<uint8_t>(qGreen(table[i])),
                                    static_cast<uint8_t>(qRed(table[i])), 0};
    return count;
}

BOOL CDibSection::SetBitmap(const QImage& source, const QList<QRgb>* palette)
{
    DeleteObject();
    if (source.isNull() || source.width() > kDibMaxSide || source.height() > kDibMaxSide)
        return FALSE;
    QImage image;
    int bitCount = 24;
    switch (source.format())
    {
    case QImage::Format_Mono:
        image = source, bitCount = 1;
        break;
    case QImage::Format_MonoLSB:
        // Bitmaps keep the leftmost pixel in the highest bit, so the reverse order is converted
        // first.
        image = source.convertToFormat(QImage::Format_Mono), bitCount = 1;
        break;
    case QImage::Format_Indexed8:
        image = source, bitCount = 8;
        break;
    default:
        // Formats outside the indexed ones become 32 bits when they have alpha, otherwise 24 bits
        // with blue first, the byte order of bitmap pixels.
        if (source.hasAlphaChannel())
            image = source.convertToFormat(QImage::Format_ARGB32), bitCount = 32;
        else
            image = source.convertToFormat(QImage::Format_BGR888), bitCount = 24;
        break;
    }

    DibInfo info;
    DibInfoHeader& h = info.header;
    h.size = kDibHeaderSize;
    h.width = image.width();
    h.height = image.height();
    h.planes = 1;
    h.bitCount = static_cast<uint16_t>(bitCount);
    h.compression = kDibRgb;
    const int stride = GetBytesPerLine(h.width, bitCount);
    h.sizeImage = static_cast<uint32_t>(stride * h.height);
    std::vector<uint8_t> bits(h.sizeImage, 0);
    // Just the bytes that hold pixels are copied, since a QImage may pad its lines differently;
    // the padding stays 0. For 5 pixels of 24 bits that is 15 of 16 bytes.
    const int lineBytes = (h.width * bitCount + 7) / 8;
    for (int y = 0; y < h.height; ++y)
        std::memcpy(bits.data() + static_cast<size_t>(h.height - 1 - y) * stride, image.constScanLine(y), lineBytes);

    // The colour table of the image; a table that cannot be read gives the default colours.
    m_colorTableSize = GetColorEntryCount(bitCount, kDibRgb, 0);
    const int read = ReadColorTable(image);
    const QList<QRgb> fallback = CreateDefaultPalette(m_colorTableSize);
    for (int i = read; i < m_colorTableSize; ++i)
    {
        const QRgb c = i < fallback.size() ? fallback[i] : qRgb(0, 0, 0);
        m_info.colors[i] = DibColor{static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)),
                                    static_cast<uint8_t>(qRed(c)), 0};
    }
    // The table is carried over in the local header because SetBitmap clears m_info before it
    // copies the colours in.
    info.colors = m_info.colors;
    if (!SetBitmap(info, bits.data(), bits.size()))
        return FALSE;
    // This replaces the colours behind the pixel indices; the indices themselves are not matched
    // anew.
    if (palette)
        SetPalette(*palette);
    return TRUE;
}

BOOL CDibSection::Load(const QString& path)
{
    QByteArray file;
    // A failed read or a refused file leaves the bitmap loaded before in place.
    if (!Platform::ReadWholeRegularFile(path, Platform::MaxPictureFileBytes, file))
        return FALSE;
    return SetBitmapFromFileData(file);
}

BOOL CDibSection::Save(const QString& path) const
{
    // Drawing done through GetMemoryDC is included just after ReleaseMemoryDC, because this method
    // writes the stored pixels. An existing file is emptied as soon as it is opened.
    if (path.isEmpty() || m_bits.empty())
        return FALSE;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return FALSE;
    const DibInfoHeader& h = m_info.header;
    const uint32_t headerSize = kDibHeaderSize + 4 * m_colorTableSize;
    const uint32_t imageSize = std::min<uint32_t>(h.sizeImage, static_cast<uint32_t>(m_bits.size()));
    std::string out;
    using Platform::LittleEndian::Put;
    out += "BM";
    // The fields follow one another without gaps in the order that SetBitmapFromFileData reads
    // them, so both methods must change together.
    Put(out, 14 + headerSize + imageSize, 4);
    Put(out, 0, 2);
    Put(out, 0, 2);
    Put(out, 14 + headerSize, 4);
    Put(out, h.size, 4);
    Put(out, static_cast<uint32_t>(h.width), 4);
    // The sign survives the cast, so a top-down bitmap is read back as top-down.
    Put(out, static_cast<uint32_t>(h.height), 4);
    Put(out, h.planes, 2);
    Put(out, h.bitCount, 2);
    Put(out, h.compression, 4);
    Put(out, imageSize, 4);
    Put(out, static_cast<uint32_t>(h.xPelsPerMeter), 4);
    Put(out, static_cast<uint32_t>(h.yPelsPerMeter), 4);
    Put(out, h.clrUsed, 4);
    Put(out, h.clrImportant, 4);
    for (int i = 0; i < m_colorTableSize; ++i)
    {
        const DibColor& c = m_info.colors[i];
        out += static_cast<char>(c.blue);
        out += static_cast<char>(c.green);
        out += static_cast<char>(c.red);
        out += static_cast<char>(c.reserved);
    }
    out.append(reinterpret_cast<const char*>(m_bits.data()), imageSize);
    // The flush makes a write error that shows up only when buffered data goes out count as
    // failure.
    return file.write(out.data(), static_cast<qint64>(out.size())) == static_cast<qint64>(out.size()) && file.flush();
}

BOOL CDibSection::Copy(const CDibSection& other)
{
    // Copying from itself would clear the pixels before they are read.
    if (&other == this)
        return !IsEmpty();
    if (!SetBitmap(other.m_info, other.GetBits(), other.m_bits.size()))
        return FALSE;
    if (other.m_colorTableSize > 0)
        SetColorTable(other.m_colorTableSize, other.GetColorTable());
    // SetColorTable changes the table but not m_palette, so the palette is built again from it.
    CreatePalette();
    m_useDrawDib = other.CanUseDrawDib();
    return TRUE;
}

BOOL CDibSection::SetColorTable(int count, const DibColor* colors)
{
    if (m_bits.empty() || !colors || count <= 0 || m_colorTableSize == 0 || count > kDibMaxColors)
        return FALSE;
    // The table of the pixels and the copy that Save writes are one table: both stay in step.
    std::copy_n(colors, std::min(count, m_colorTableSize), m_info.colors.begin());
    return TRUE;
}

BOOL CDibSection::StoreColorTable(int count, const DibColor* colors)
{
    if (!colors || count <= 0 || m_colorTableSize == 0 || count > kDibMaxColors)
        return FALSE;
    const DibInfoHeader& h = m_info.header;
    long long limit = h.clrUsed;
    if (limit == 0)
    {
        // Without a count in the header the depth sets the limit: 4 bits in 1 plane allow 1 << 4 =
        // 16 entries. A plane count of 0 is treated as 1.
        const int bits = h.bitCount * std::max<int>(h.planes, 1);
        limit = bits >= 16 ? kDibMaxColors : (1LL << bits);
    }
    count = static_cast<int>(std::min<long long>({count, limit, kDibMaxColors}));
    for (int i = 0; i < count; ++i)
        m_info.colors[i] = DibColor{colors[i].blue, colors[i].green, colors[i].red, 0};
    return TRUE;
}

BOOL CDibSection::CreatePalette()
{
    m_palette.clear();
    if (m_bits.empty())
        return FALSE;
    // The palette is for callers that want a list of colours. A table size of 3, as with masks,
    // yields the 16-colour default.
    if (m_colorTableSize == 0 || GetBitCount() > 8)
    {
        // True-colour bitmaps (bit-field masks are no colours) get the default colours.
        m_palette = CreateDefaultPalette(m_colorTableSize == 0 ? kDibMaxColors : m_colorTableSize);
        return TRUE;
    }
    for (int i = 0; i < m_colorTableSize; ++i)
        m_palette.append(qRgb(m_info.colors[i].red, m_info.colors[i].green, m_info.colors[i].blue));
    return TRUE;
}

BOOL CDibSection::SetPalette(const QList<QRgb>& palette)
{
    // An unusable palette is answered with FALSE, and m_palette goes back to what the bitmap
    // itself gives.
    if (palette.isEmpty() || palette.size() > kDibMaxColors)
    {
        CreatePalette();
        return FALSE;
    }
    m_palette = palette;
    if (m_colorTableSize == 0)
        return TRUE;
    std::vector<DibColor> entries;
    for (QRgb c : palette)
        entries.push_back(DibColor{static_cast<uint8_t>(qBlue(c)), static_cast<uint8_t>(qGreen(c)),
                                   static_cast<uint8_t>(qRed(c)), 0});
    return StoreColorTable(static_cast<int>(entries.size()), entries.data());
}

BOOL CDibSection::SetUseDrawDib(bool use)
{
    m_useDrawDib = use;
    return TRUE;
}

QImage CDibSection::ToImage() const
{
    if (m_bits.empty())
        return QImage();
    const DibInfoHeader& h = m_info.header;
    const int width = h.width;
    const int height = std::abs(h.height);
    const bool topDown = h.height < 0;
    const int stride = GetBytesPerLine(width, h.bitCount);
    QImage image(width, height, QImage::Format_RGB32);
    const auto [red, green, blue] = DibColourMasks(m_info);
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* line = m_bits.data() + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
        {
            switch (h.bitCount)
            {
            case 1: case 4: case 8: {
                const int perByte = 8 / h.bitCount;
                // The leftmost pixel sits in the highest bits. With 4 bits, x = 0 has shift 4 and
                // x = 1 shift 0; with 1 bit, x = 10 is in byte 1 with shift 5.
                const int shift = 8 - h.bitCount * (x % perByte + 1);
                const int index = (line[x / perByte] >> shift) & ((1 << h.bitCount) - 1);
                // A pixel may hold an index beyond a shortened table, so it gets a default entry
                // instead.
                const DibColor c = index < m_colorTableSize ? m_info.colors[index] : DibColor();
                out[x] = qRgb(c.red, c.green, c.blue);
                break;
            }
            case 24:
                out[x] = qRgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]);
                break;
            default: {
                const uint32_t v = h.bitCount == 16 ? static_cast<uint32_t>(line[2 * x] | (line[2 * x + 1] << 8))
                                                    : static_cast<uint32_t>(Platform::LittleEndian::Get(
                                                          reinterpret_cast<const char*>(line) + 4 * x, 4));
                // Just the three masked colours are taken; a fourth byte in 32-bit pixels does not
                // reach the image, which is opaque.
                out[x] = qRgb(DibExtract(v, red), DibExtract(v, green), DibExtract(v, blue));
                break;
            }
            }
        }
    }
    return image;
}

void CDibSection::FromImage(const QImage& source)
{
    const DibInfoHeader& h = m_info.header;
    const int width = h.width;
    const int height = std::abs(h.height);
    // The size must match exactly, because the loops use the header's width and height for both
    // sides.
    if (m_bits.empty() || source.size() != QSize(width, height))
        return;
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const bool topDown = h.height < 0;
    const int stride = GetBytesPerLine(width, h.bitCount);
    const auto [red, green, blue] = DibColourMasks(m_info);
    for (int y = 0; y < height; ++y)
    {
        uint8_t* line = m_bits.data() + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
        {
            const QRgb c = in[x];
            switch (h.bitCount)
            {
            case 1: case 4: case 8: {
                int best = 0;
                int bestDistance = std::numeric_limits<int>::max();
                for (int i = 0; i < m_colorTableSize; ++i)
                {
                    const DibColor& e = m_info.colors[i];
                    const int d = (e.red - qRed(c)) * (e.red - qRed(c)) + (e.green - qGreen(c)) * (e.green - qGreen(c)) +
                                  (e.blue - qBlue(c)) * (e.blue - qBlue(c));
                    // Takes the table colour with the smallest squared distance; on a tie the
                    // lower index wins, because the comparison is strict.
                    if (d < bestDistance)
                        best = i, bestDistance = d;
                }
                const int perByte = 8 / h.bitCount;
                const int shift = 8 - h.bitCount * (x % perByte + 1);
                const int mask = ((1 << h.bitCount) - 1) << shift;
                // Clears and sets just this pixel's bits, since up to 7 neighbours share the byte.
                line[x / perByte] = static_cast<uint8_t>((line[x / perByte] & ~mask) | (best << shift));
                break;
            }
            case 24:
                line[3 * x] = static_cast<uint8_t>(qBlue(c));
                line[3 * x + 1] = static_cast<uint8_t>(qGreen(c));
                line[3 * x + 2] = static_cast<uint8_t>(qRed(c));
                break;
            default: {
                const uint32_t v = DibInsert(qRed(c), red) | DibInsert(qGreen(c), green) | DibInsert(qBlue(c), blue);
                // Written low byte first to match ToImage. Bits outside the three masks become 0,
                // such as the fourth byte of an 8-8-8 pixel.
                for (int b = 0; b < h.bitCount / 8; ++b)
                    line[(h.bitCount / 8) * x + b] = static_cast<uint8_t>(v >> (8 * b));
                break;
            }
            }
        }
    }
}

BOOL CDibSection::Draw(QPainter& painter, QPoint at, bool) const
{
    if (m_bits.empty())
        return FALSE;
    // The whole bitmap is converted on each call, so repeated drawing of a large one costs that
    // much each time.
    painter.drawImage(at, ToImage());
    return TRUE;
}

BOOL CDibSection::Stretch(QPainter& painter, QPoint at, QSize size, bool) const
{
    if (m_bits.empty())
        return FALSE;
    painter.drawImage(QRect(at, size), ToImage());
    return TRUE;
}

QPainter* CDibSection::GetMemoryDC()
{
    // An earlier painter is finished and its drawing saved first, so a pointer from a previous
    // call is no longer valid. The object keeps ownership of the painter it returns.
    ReleaseMemoryDC();
    if (m_bits.empty())
        return nullptr;
    m_memoryImage = ToImage();
    m_memoryPainter = std::make_unique<QPainter>(&m_memoryImage);
    return m_memoryPainter.get();
}

BOOL CDibSection::ReleaseMemoryDC()
{
    if (!m_memoryPainter)
        return TRUE;
    // Painting must end before the image is read back, and the image has to outlive its painter.
    // Indexed bitmaps get the nearest table colours here, so drawn colours can change.
    m_memoryPainter->end();
    m_memoryPainter.reset();
    FromImage(m_memoryImage);
    m_memoryImage = QImage();
    return TRUE;
}
