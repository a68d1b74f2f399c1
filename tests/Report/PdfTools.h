// Reading printed PDF files back with the poppler tools: page sizes, words with their boxes, and pages
// rendered to pictures. Without the tools a test skips, and under CI it fails.
#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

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
// The words of a page that stand on one another (their boxes overlap by more than a hair), a pair a
// line; empty when every word stands free.
QStringList OverlappingWords(const QList<Word>& page);
// Where a report definition's text element with exactly this text prints on a page printed without
// margins, in points (the definition counts tenths of a millimetre from the page's corner); empty
// when the definition has no such element.
QRectF DefinitionBox(const QString& definition, const QString& text);
// The words, in their order on the page, that spell the text when they follow one another (blanks
// and line breaks left out); empty when the page does not hold the text so.
QList<Word> WordsSpelling(const QList<Word>& page, const QString& text);
// Every place of the page where words in a row spell the text so, in their order on the page.
QList<QList<Word>> PlacesSpelling(const QList<Word>& page, const QString& text);

constexpr double kPointsPerMm = 72.0 / 25.4;
} // namespace PdfTools
