// Reading printed PDF files back with the poppler tools: page sizes, words with their boxes, and pages
// rendered to pictures. Without the tools a test skips, and under CI it fails.
#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace PdfTools
{
struct Word
{
    QString text;
    // In points from the top-left corner of the page.
    QRectF box;
};

// True when pdfinfo, pdftotext and pdftoppm are there; otherwise the test fails under CI and skips
// elsewhere (the caller returns when this gives false).
bool Available();
// The size of every page in points (pdfinfo).
QList<QSizeF> PageSizes(const QString& pdf);
// The words of every page (pdftotext -bbox).
QList<QList<Word>> Words(const QString& pdf);
// One page (from 1) rendered at a resolution (pdftoppm); 254 dots per inch make one pixel 0.1 mm.
QImage RenderPage(const QString& pdf, int page, int dpi = 254);

constexpr double kPointsPerMm = 72.0 / 25.4;
} // namespace PdfTools
