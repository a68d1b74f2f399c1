// A device-independent bitmap: its 40-byte information header, its colour table (or bit-field
// masks) and its pixel lines exactly as a bitmap file holds them (1, 4, 8, 16, 24 or 32 bits per
// pixel, bottom-up or top-down), with a palette for the colours. Loaded from resources, bitmap files
// and images, saved as bitmap files, drawn with a painter at its size or stretched.
//
//     CDibSection dib;
//     if (dib.Load(path)) dib.Draw(painter, QPoint(0, 0));
#pragma once

#include "ModuleResources.h"
#include "WinTypes.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct DibInfoHeader
{
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

// Blue, green, red, reserved: one colour entry as a bitmap file stores it.
struct DibColor
{
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
};

constexpr uint32_t kDibRgb = 0;       // uncompressed
constexpr uint32_t kDibBitFields = 3; // 16 or 32 bits with three masks in the colour table
constexpr int kDibHeaderSize = 40;
constexpr int kDibMaxColors = 256;
// Largest width and height accepted, in pixels.
constexpr int kDibMaxSide = 16384;

// The header and colour table of one bitmap.
struct DibInfo
{
    DibInfoHeader header;
    std::array<DibColor, kDibMaxColors> colors{};
};

class CDibSection
{
public:
    CDibSection();
    ~CDibSection();
    CDibSection(const CDibSection&) = delete;
    CDibSection& operator=(const CDibSection&) = delete;

    // Releases pixels, palette and painter; the object is empty afterwards.
    void DeleteObject();

    // A bitmap resource of the module (the bitmap file's bytes); FALSE when missing or unreadable.
    BOOL SetBitmap(const Platform::CModuleResources& module, int resourceId);
    // From a header with its colour table and optionally pixel data of the given length (fewer
    // bytes than the image needs leave the rest black).
    BOOL SetBitmap(const DibInfo& info, const uint8_t* bits = nullptr, size_t length = 0);
    // A copy of an image at its depth (1, 8, 24 or 32 bits), with the palette taken over when given.
    BOOL SetBitmap(const QImage& image, const QList<QRgb>* palette = nullptr);
    // A bitmap file's bytes ("BM", 40-byte header, colour table, pixels at the header's offset).
    BOOL SetBitmapFromFileData(const QByteArray& file);

    BOOL Load(const QString& path);
    BOOL Save(const QString& path) const;
    BOOL Copy(const CDibSection& other);

    // Colours: the table of the bitmap (kept in step with the cached copy that Save writes) and
    // the palette made from it.
    BOOL SetColorTable(int count, const DibColor* colors);
    BOOL StoreColorTable(int count, const DibColor* colors);
    BOOL CreatePalette();
    BOOL SetPalette(const QList<QRgb>& palette);
    // The colour table read from an image (its colour table, or none for true-colour images);
    // returns the colour table size.
    int ReadColorTable(const QImage& image);
    const QList<QRgb>& GetPalette() const { return m_palette; }

    // Drawing through Qt; the DrawDib switch is kept as a flag.
    BOOL Draw(QPainter& painter, QPoint at, bool forceBackground = false) const;
    BOOL Stretch(QPainter& painter, QPoint at, QSize size, bool forceBackground = false) const;
    BOOL SetUseDrawDib(bool use);
    bool CanUseDrawDib() const { return m_useDrawDib && GetBitCount() > 8; }

    // A painter on the bitmap's pixels; ReleaseMemoryDC ends it and writes the drawing back into
    // the bitmap (palette bitmaps take the nearest colour of their table).
    QPainter* GetMemoryDC();
    BOOL ReleaseMemoryDC();

    int GetBitCount() const { return m_info.header.bitCount; }
    QSize GetSize() const { return QSize(m_info.header.width, m_info.header.height); }
    const uint8_t* GetBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    uint8_t* GetBits() { return m_bits.empty() ? nullptr : m_bits.data(); }
    const DibInfo& GetBitmapInfo() const { return m_info; }
    const DibColor* GetColorTable() const { return m_info.colors.data(); }
    int GetColorTableSize() const { return m_colorTableSize; }
    bool IsEmpty() const { return m_bits.empty(); }

    // The pixels as a 32-bit image, top row first; null when empty.
    QImage ToImage() const;

    static int GetColorEntryCount(int bitCount, uint32_t compression, uint32_t colorsUsed);
    static int GetBytesPerLine(int width, int bitCount);
    // The default palette for the number of colours: 2, 16 or 256 entries.
    static QList<QRgb> CreateDefaultPalette(int colors);

private:
    void FromImage(const QImage& image);

    DibInfo m_info;
    std::vector<uint8_t> m_bits;
    int m_colorTableSize = 0;
    bool m_useDrawDib = false;
    QList<QRgb> m_palette;
    QImage m_memoryImage;
    std::unique_ptr<QPainter> m_memoryPainter;
};
