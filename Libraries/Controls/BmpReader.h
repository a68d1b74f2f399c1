// The bitmap pictures the catalogues store (device types, device families): a bitmap file, often
// behind the header of an object wrapper, read with every offset and size checked against the
// bytes there are. Uncompressed bitmaps of 1, 4, 8, 16, 24 and 32 bits per pixel, with colour
// table or bit-field masks, bottom-up or top-down; compressed (run-length) bitmaps are refused.
//
//     QString why;
//     const QImage picture = Controls::ReadBmpInBlob(blob, &why);   // null on failure
//     if (picture.isNull()) logger.Error("keine BMP-Daten: %s", qPrintable(why));
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Controls
{
// Largest width and height of a picture accepted, in pixels.
constexpr int kBmpMaxSide = 16384;

// A bitmap file ("BM", 14-byte file header, info header, colour table or masks, pixels) as an
// image in 32-bit format (RGB32, or ARGB32 when the masks carry alpha); a null image with the
// reason in error when the bytes are short or inconsistent.
QImage ReadBmp(const QByteArray& file, QString* error = nullptr);
// The bitmap file that starts at the first "BM" of the blob (bytes before it, such as an object
// wrapper's header, are skipped); a null image when there is no "BM" or ReadBmp refuses the rest.
QImage ReadBmpInBlob(const QByteArray& blob, QString* error = nullptr);
} // namespace Controls
