/*
 * Runs the poppler command line tools on a PDF and turns what they print into Qt values: page
 * sizes, words with their boxes, or a picture. The functions that need a tool start it through
 * Run, which records a test failure when the tool fails and hands back empty bytes, so its callers
 * go on to an empty result instead of stopping. Available is therefore asked first. The other
 * functions start no process: they compare words already read from a page, or look up an element
 * in a report definition's source text.
 */
#include "PdfTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace PdfTools
{
namespace
{
// Blocks until the tool ends, for at most 60 seconds. A tool that does not start, runs out of
// time, crashes or exits with a code other than 0 counts as failed. Standard error stays apart
// from the returned output and goes only into the failure message.
QByteArray Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
    {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}
} // namespace

bool Available()
{
    // The first missing tool ends the search, so only that one is named.
    for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        {
            // Only the value "true", in any case, counts as CI; "CI=1" gives just the warning.
            if (qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                ADD_FAILURE() << tool << " (poppler-utils) is missing";
            else
                GTEST_LOG_(WARNING) << tool << " (poppler-utils) is missing: printed output not checked";
            return false;
        }
    return true;
}

QList<QSizeF> PageSizes(const QString& pdf)
{
    const QString info = QString::fromUtf8(Run(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpression pagesLine(QStringLiteral("^Pages:\\s+(\\d+)"),
                                       QRegularExpression::MultilineOption);
    // Without a "Pages:" line the capture is empty and reads as 0, which leads to the empty result
    // below.
    const int pages = pagesLine.match(info).captured(1).toInt();
    QList<QSizeF> sizes;
    if (pages < 1)
        return sizes;
    const QString all = QString::fromUtf8(
        Run(QStringLiteral("pdfinfo"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QString::number(pages), pdf}));
    // Given a page range, pdfinfo prints a size line for each page: "Page    1 size: 595.28 x
    // 841.89 pts (A4)" becomes 595.28 by 841.89. The pattern has no end anchor, so a paper name
    // after "pts" does no harm.
    const QRegularExpression sizeLine(QStringLiteral("^Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"),
                                      QRegularExpression::MultilineOption);
    for (auto it = sizeLine.globalMatch(all); it.hasNext();)
    {
        const auto m = it.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

QList<QList<Word>> Words(const QString& pdf)
{
    QXmlStreamReader xml(
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    QList<QList<Word>> pages;
    while (!xml.atEnd())
    {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // A page without words still gets its empty list, so that index 0 stays page 1, index 1
        // page 2 and so on.
        if (xml.name() == QLatin1String("page"))
            pages.append(QList<Word>());
        else if (xml.name() == QLatin1String("word") && !pages.isEmpty())
        {
            const auto a = xml.attributes();
            Word word;
            word.box = QRectF(
                QPointF(a.value(QLatin1String("xMin")).toDouble(), a.value(QLatin1String("yMin")).toDouble()),
                QPointF(a.value(QLatin1String("xMax")).toDouble(),
                        a.value(QLatin1String("yMax")).toDouble()));
            // This moves the reader on to the word's end tag, so the attributes are taken from the
            // start tag before it.
            word.text = xml.readElementText();
            pages.last().append(word);
        }
    }
    return pages;
}

QImage RenderPage(const QString& pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                     QString::number(page), QStringLiteral("-l"), QString::number(page),
                                     QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    // With -singlefile the tool adds only ".png" to the prefix, no page number. The picture is
    // loaded here, before the temporary folder is deleted on return; if the tool wrote nothing, it
    // is a null image.
    return QImage(prefix + QStringLiteral(".png"));
}
QStringList OverlappingWords(const QList<Word>& page)
{
    QStringList pairs;
    // Boxes of neighbours on a line may touch; a quarter point in from each side they do not.
    const auto inner = [](const QRectF& box) { return box.adjusted(0.25, 0.25, -0.25, -0.25); };
    // Starting at i + 1 names each pair once and never compares a word with itself. Boxes from 10
    // to 20 and from 19.6 to 30 shrink to 10.25 to 19.75 and 19.85 to 29.75, so they count as
    // free.
    for (qsizetype i = 0; i < page.size(); ++i)
        for (qsizetype j = i + 1; j < page.size(); ++j)
            if (inner(page[i].box).intersects(inner(page[j].box)))
                pairs << page[i].text + QStringLiteral(" / ") + page[j].text;
    return pairs;
}

QRectF DefinitionBox(const QString& definition, const QString& text)
{
    QFile file(definition);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Matches the raw source, not parsed XML: the four attributes must come first, in this order
    // and as whole numbers, and the text must be written as in the file, entities included. The
    // first such element wins.
    const QRegularExpression element(
        QStringLiteral("<text x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"(\\d+)\"[^>]*>") +
        QRegularExpression::escape(text) + QStringLiteral("</text>"));
    const QRegularExpressionMatch m = element.match(QString::fromUtf8(file.readAll()));
    if (!m.hasMatch())
        return {};
    // One tenth of a millimetre is about 0.283 points, so x="100" gives about 28.3.
    const double points = kPointsPerMm / 10.0;
    return QRectF(m.captured(1).toDouble() * points, m.captured(2).toDouble() * points,
                  m.captured(3).toDouble() * points, m.captured(4).toDouble() * points);
}

QList<QList<Word>> PlacesSpelling(const QList<Word>& page, const QString& text)
{
    QString wanted = text;
    wanted.remove(QRegularExpression(QStringLiteral("\\s")));
    QList<QList<Word>> places;
    for (qsizetype first = 0; first < page.size(); ++first)
    {
        QString spelt;
        QList<Word> words;
        // Words are joined until they are at least as long as the text sought; one that overshoots
        // makes the comparison fail. For "AB" the words "A" and "B" match, "A" and "BC" do not.
        // Each word is tried as a start, so places may overlap. A text of blanks only matches at
        // every word with an empty list.
        for (qsizetype i = first; i < page.size() && spelt.size() < wanted.size(); ++i)
        {
            spelt += page[i].text;
            words << page[i];
        }
        if (spelt == wanted)
            places << words;
    }
    return places;
}

QList<Word> WordsSpelling(const QList<Word>& page, const QString& text)
{
    const QList<QList<Word>> places = PlacesSpelling(page, text);
    return places.isEmpty() ? QList<Word>() : places.first();
}
} // namespace PdfTools
