// The device-independent bitmap: colour tables and default palettes, bitmap files in and out.
#include "DibSection.h"

#include "LittleEndian.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A bitmap file built field by field, so that each test can spoil one field.
struct DibTestFile
{
    // The defaults fit the picture of DibTestPixels24: 3 pixels of 3 bytes make 9, padded to 12
    // bytes a line and 24 in all. A headerSize below 40 changes the size field and the pixel
    // offset, but Build still writes 40 header bytes.
    int width = 3, height = 2, bitCount = 24, headerSize = 40, colors = 0;
    int extraOffset = 0;     // gap between the colour table and the pixels
    int declaredExtra = 0;   // bytes the file header's size claims beyond the real pixels
    QByteArray pixels;       // pixel lines as stored
    QByteArray table;        // colour entries

    // Writes the 14-byte file header, the 40-byte info header, then padding, table, gap, pixels
    // and surplus, numbers low byte first. The order and widths of the Put calls are the file
    // layout, so moving one shifts the fields behind it.
    QByteArray Build() const
    {
        std::string out = "BM";
        // With the defaults the pixels start at 14 + 40 + 0 + 0 = 54; an extraOffset of 6 moves
        // them to 60.
        const int offset = 14 + headerSize + static_cast<int>(table.size()) + extraOffset;
        using Platform::LittleEndian::Put;
        Put(out, offset + pixels.size() + declaredExtra, 4);
        Put(out, 0, 4);
        Put(out, offset, 4);
        Put(out, headerSize, 4);
        Put(out, static_cast<uint32_t>(width), 4);
        Put(out, static_cast<uint32_t>(height), 4);
        Put(out, 1, 2);
        Put(out, bitCount, 2);
        Put(out, 0, 4);
        // The image size stays 0, as the format permits for uncompressed pixels, so the sizeImage
        // of 24 expected after loading cannot come from this field.
        Put(out, 0, 4);
        Put(out, 0, 8);
        Put(out, colors, 4);
        Put(out, 0, 4);
        // Without the max, a headerSize of 12 would give -28, which append would take as a huge
        // unsigned count.
        out.append(std::max(0, headerSize - 40), '\0');
        out.append(table.constData(), table.size());
        // The value 0x55 does not occur in the 24-bit test picture, so reading pixels from the gap
        // shows up as a wrong colour.
        out.append(extraOffset, '\x55');
        out.append(pixels.constData(), pixels.size());
        out.append(declaredExtra, '\x77');
        return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
    }
};

// 3 x 2 pixels, 24 bits: bottom line blue, green, red; top line white, black, grey. 12 bytes a line.
QByteArray DibTestPixels24()
{
    // Pixels are stored blue, green, red, so ff0000 is blue. The last three bytes of each line
    // only pad it to a multiple of four.
    return QByteArray::fromHex("ff0000" "00ff00" "0000ff" "000000"
                               "ffffff" "000000" "808080" "000000");
}

TEST(DibSection, DefaultPalettes)
{
    // The index pairs 9/10, 222/223 and 245/246 sit on both sides of a change from one run of
    // colours to the next, so a run that is one entry too long or short is noticed.
    const QList<QRgb> full = CDibSection::CreateDefaultPalette(256);
    ASSERT_EQ(full.size(), 256);
    EXPECT_EQ(full[0], qRgb(0, 0, 0));
    EXPECT_EQ(full[9], qRgb(240, 202, 166));
    EXPECT_EQ(full[10], qRgb(0, 0, 44));      // cube without black
    EXPECT_EQ(full[222], qRgb(255, 255, 255));
    EXPECT_EQ(full[223], qRgb(17, 17, 17));
    EXPECT_EQ(full[245], qRgb(255, 255, 255));
    EXPECT_EQ(full[246], qRgb(240, 251, 255));
    EXPECT_EQ(full[255], qRgb(255, 255, 255));
    EXPECT_FALSE(full.mid(10, 213).contains(qRgb(192, 192, 192)));
    EXPECT_FALSE(full.mid(10, 213).contains(qRgb(255, 255, 0)));

    // A request is rounded up to the next of 2, 16 or 256 entries: 3 gives 16 and 17 gives 256.
    // Zero means the full 256.
    const struct { int request; int size; QRgb first; QRgb last; } cases[] = {
        {1, 2, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {2, 2, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {3, 16, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {16, 16, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {17, 256, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {0, 256, qRgb(0, 0, 0), qRgb(255, 255, 255)},
    };
    for (const auto& c : cases)
    {
        const QList<QRgb> p = CDibSection::CreateDefaultPalette(c.request);
        // This must be fatal, because front() and back() may not be called on an empty list.
        ASSERT_EQ(p.size(), c.size) << c.request;
        EXPECT_EQ(p.front(), c.first);
        EXPECT_EQ(p.back(), c.last);
    }
    EXPECT_EQ(CDibSection::CreateDefaultPalette(16)[7], qRgb(192, 192, 192));
    EXPECT_EQ(CDibSection::CreateDefaultPalette(16)[8], qRgb(128, 128, 128));
}

TEST(DibSection, TrueColourGetsTheFullDefaultPaletteAndMonoWithoutTableBlackAndWhite)
{
    DibTestFile file;
    file.pixels = DibTestPixels24();
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmapFromFileData(file.Build()));
    EXPECT_EQ(dib.GetColorTableSize(), 0);
    EXPECT_EQ(dib.GetPalette(), CDibSection::CreateDefaultPalette(256));

    // Nine pixels need a second byte in each line. QImage leaves new pixels uninitialised, hence
    // the fill before use.
    QImage mono(9, 3, QImage::Format_Mono); // no colour table to read
    mono.fill(0);
    mono.setColorTable({});
    ASSERT_TRUE(mono.colorTable().isEmpty());
    ASSERT_TRUE(dib.SetBitmap(mono));
    EXPECT_EQ(dib.GetBitCount(), 1);
    EXPECT_EQ(dib.GetPalette(), (QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)}));
    EXPECT_EQ(dib.GetColorTable()[1].red, 255);
}

TEST(DibSection, LoadReadsThePixelsAtTheOffsetAndNoMoreThanTheLines)
{
    DibTestFile file;
    file.pixels = DibTestPixels24();
    file.extraOffset = 6;
    file.declaredExtra = 40; // the file claims more data than two lines
    CDibSection dib;
    // The file is 60 + 24 + 40 = 124 bytes long, so 64 bytes follow the pixel offset, but only two
    // lines of 12 belong to the picture.
    ASSERT_TRUE(dib.SetBitmapFromFileData(file.Build()));
    EXPECT_EQ(dib.GetBitmapInfo().header.sizeImage, 24u);
    const QImage image = dib.ToImage();
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255)); // bottom line, first pixel: blue
    EXPECT_EQ(image.pixel(2, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 0), qRgb(128, 128, 128));
}

TEST(DibSection, RefusesHeadersAndFilesThatDoNotFitAndKeepsWhatItHad)
{
    // Starts each case from a valid file and lets the callback change one field before the bytes
    // are built.
    const auto spoiled = [](auto spoil) {
        DibTestFile f;
        f.pixels = DibTestPixels24();
        spoil(f);
        return f.Build();
    };
    // An 8-bit file with colors at 0 implies 256 entries of 4 bytes, 1024 in all, while the built
    // file ends after 54. Cutting 5 bytes leaves 19 of the 24 pixel bytes.
    const struct { const char* what; QByteArray bytes; } cases[] = {
        {"core header of 12 bytes", spoiled([](DibTestFile& f) { f.headerSize = 12; })},
        {"version 4 header", spoiled([](DibTestFile& f) { f.headerSize = 108; })},
        {"version 5 header", spoiled([](DibTestFile& f) { f.headerSize = 124; })},
        {"pixels cut short", spoiled([](DibTestFile&) {}).chopped(5)},
        {"colour table beyond the end", spoiled([](DibTestFile& f) { f.bitCount = 8; f.pixels.clear(); })},
        {"no width", spoiled([](DibTestFile& f) { f.width = 0; })},
        {"unknown bit count", spoiled([](DibTestFile& f) { f.bitCount = 7; })},
        {"not BM", spoiled([](DibTestFile&) {}).replace(0, 2, "XX")},
        {"header only", spoiled([](DibTestFile&) {}).left(20)},
    };
    // One object goes through all the cases with a good picture in it, so a refused file that
    // altered its size would be caught.
    CDibSection dib;
    DibTestFile good;
    good.pixels = DibTestPixels24();
    ASSERT_TRUE(dib.SetBitmapFromFileData(good.Build()));
    for (const auto& c : cases)
    {
        EXPECT_FALSE(dib.SetBitmapFromFileData(c.bytes)) << c.what;
        EXPECT_EQ(dib.GetSize(), QSize(3, 2)) << c.what;
    }
}

TEST(DibSection, TopDownHeaderGivesPositiveSizesAndItsOwnLineOrder)
{
    DibInfo info;
    info.header.size = 40;
    info.header.width = 3;
    // A negative height marks the first stored line as the top one; the size reported to callers
    // is still 3 by 2.
    info.header.height = -2;
    info.header.planes = 1;
    info.header.bitCount = 24;
    const QByteArray bits = DibTestPixels24();
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmap(info, reinterpret_cast<const uint8_t*>(bits.constData()), static_cast<size_t>(bits.size())));
    EXPECT_EQ(dib.GetBitmapInfo().header.sizeImage, 24u);
    const QImage image = dib.ToImage();
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255)); // first stored line is the top one
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));

    CDibSection copy;
    // A copy that lost the line order would come out upside down and differ from the image.
    ASSERT_TRUE(copy.Copy(dib));
    EXPECT_EQ(copy.ToImage(), image);
}

TEST(DibSection, SaveThenLoadKeepsPixelsAndColoursAndImageMagickReadsTheFiles)
{
    QTemporaryDir dir;
    // The 8-bit, 24-bit and mono lines take 5, 21 and 2 bytes and must be padded to 8, 24 and 4 in
    // the file, so wrong padding would skew the picture.
    QImage indexed(5, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(0, 255, 0)});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            indexed.setPixel(x, y, static_cast<uint>((x + y) % 3));
    QImage rgb(7, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            rgb.setPixel(x, y, qRgb(x * 30, y * 80, 255 - x * 20));
    QImage argb(4, 4, QImage::Format_ARGB32);
    argb.fill(qRgba(1, 2, 3, 128));
    QImage mono(10, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 128), qRgb(255, 255, 0)});
    mono.fill(0);
    mono.setPixel(3, 1, 1);

    const struct { const char* name; QImage image; int bits; } cases[] = {
        {"indexed8", indexed, 8}, {"rgb24", rgb, 24}, {"argb32", argb, 32}, {"mono", mono, 1}};
    const QString identify = QStandardPaths::findExecutable("identify");
    for (const auto& c : cases)
    {
        CDibSection dib;
        ASSERT_TRUE(dib.SetBitmap(c.image)) << c.name;
        EXPECT_EQ(dib.GetBitCount(), c.bits) << c.name;
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".bmp");
        ASSERT_TRUE(dib.Save(path)) << c.name;
        CDibSection back;
        ASSERT_TRUE(back.Load(path)) << c.name;
        EXPECT_EQ(back.GetBitCount(), c.bits) << c.name;
        EXPECT_EQ(back.ToImage(), dib.ToImage()) << c.name;
        // Converting the source to RGB32 resolves its colour table and drops the alpha, so the
        // half-transparent picture is expected back as plain (1, 2, 3).
        EXPECT_EQ(back.ToImage(), c.image.convertToFormat(QImage::Format_RGB32)) << c.name;
        EXPECT_EQ(back.GetColorTableSize(), dib.GetColorTableSize()) << c.name;
        if (!identify.isEmpty())
        {
            QProcess p;
            p.start(identify, {QStringLiteral("-format"), QStringLiteral("%w %h"), path});
            // False means that the program did not start or was still running after 20 seconds.
            ASSERT_TRUE(p.waitForFinished(20000));
            EXPECT_EQ(p.exitCode(), 0) << c.name << p.readAllStandardError().toStdString();
            EXPECT_EQ(p.readAllStandardOutput().trimmed(),
                      QByteArray::number(c.image.width()) + " " + QByteArray::number(c.image.height())) << c.name;
        }
    }
    // Skipping only after the loop lets the save and load checks run without the tool.
    if (identify.isEmpty())
        GTEST_SKIP() << "ImageMagick's identify is not installed";
}

TEST(DibSection, ColourTableChangesReachTheSavedFileAndPaintingWritesBack)
{
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    CDibSection dib;
    ASSERT_TRUE(dib.SetBitmap(indexed));
    const DibColor red{0, 0, 255, 0};
    // The first argument is a count starting at entry 0, so pixel 0 turns red while entry 1 stays
    // white. DibColor lists blue first, which puts 255 in third place for red.
    ASSERT_TRUE(dib.SetColorTable(1, &red));
    QTemporaryDir dir;
    ASSERT_TRUE(dib.Save(dir.filePath("t.bmp")));
    CDibSection back;
    ASSERT_TRUE(back.Load(dir.filePath("t.bmp")));
    EXPECT_EQ(back.ToImage().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(back.ToImage().pixel(1, 0), qRgb(255, 255, 255));

    // Without pixels, or with nothing to write, the colour table stays as it is.
    CDibSection empty;
    EXPECT_FALSE(empty.SetColorTable(1, &red));
    EXPECT_FALSE(dib.SetColorTable(0, &red));
    DibTestFile file;
    file.pixels = DibTestPixels24();
    CDibSection trueColour;
    ASSERT_TRUE(trueColour.SetBitmapFromFileData(file.Build()));
    EXPECT_FALSE(trueColour.SetColorTable(1, &red));

    QPainter* painter = trueColour.GetMemoryDC();
    ASSERT_NE(painter, nullptr);
    // Pixel (0, 0) was white in the file and must take the new colour; its neighbour was black
    // already and must stay so. The result is read after ReleaseMemoryDC has ended the painting.
    painter->fillRect(QRect(0, 0, 1, 1), QColor(1, 2, 3));
    EXPECT_TRUE(trueColour.ReleaseMemoryDC());
    EXPECT_EQ(trueColour.ToImage().pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(trueColour.ToImage().pixel(1, 0), qRgb(0, 0, 0));
}
