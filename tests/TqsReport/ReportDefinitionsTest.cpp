// The protocol definitions the build puts into "Reports" beside the programs: each refers only to
// variables the field set fills, loads, and prints the sample order to PDF, read back with poppler;
// the first page of each is kept as a picture in the screenshots folder.
#include "TqsReportFixture.h"

#include "PdfTools.h"
#include "TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace
{
const char* const kDefinitions[] = {"TQS_Calibration_Report.xml", "MIRENTOL_Report.xml",
                                    "Mirentol_Report_extended.xml"};

QString Definition(const char* file) { return QStringLiteral(MIRENTOL_REPORTS_DIR "/") + QLatin1String(file); }

} // namespace

class ReportDefinitions : public TqsReportDb
{
protected:
    // The sample printed with a definition into a PDF file; its words, page by page.
    // `change` alters the sample before the fill; `zeroRow` as the caller passes it (the protocols
    // print the zero row, the calculation report does not).
    QList<QList<PdfTools::Word>> Print(const char* file, const QString& language, QString* pdf,
                                       const std::function<void(CTqsData&)>& change = {}, int zeroRow = 1)
    {
        CTqsData data;
        TqsReportFixture::SetSampleDocument(data);
        data.m_Calculations[0].Results.WarningCode = 0x040; // pressure possibly too high
        if (change)
            change(data);
        if (QLatin1String(file) == QLatin1String("Mirentol_Report_extended.xml"))
        {
            // The extended protocol shows a second scale with its own calculation.
            CalculationData second;
            TqsReportFixture::SetSampleCalculation(second);
            for (ResultRow& row : second.Results.ResultData)
                row.FlowSubstance *= 2.0;
            data.AddCalculation(&second);
            data.m_Devices[0].Scale.ScaleData[1] = ScaleData{1, -1, {3.0, 20.0, 200.5}, {12.5, 60.0, 100.0}};
        }
        CTqsReport report(&m_programDb, &m_substanceDb);
        EXPECT_TRUE(report.LoadFromFile(Definition(file))) << file;
        report.FillFields(&data, &data.m_Calculations[0], 0, language, zeroRow);
        *pdf = m_out.File(QStringLiteral("%1_%2.pdf").arg(QString::fromLatin1(file).section(QLatin1Char('.'), 0, 0), language));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(*pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        ReportPrintDialogData dialog;
        dialog.printer = &printer;
        EXPECT_TRUE(report.PrintWithDialog(QStringLiteral("Mirentol"), FALSE, &dialog, TRUE)) << file;
        return PdfTools::Words(*pdf);
    }

    TestSupport::TempDir m_out;
};

// Every "$NAME" of a definition (texts and display conditions) is a variable the fill sets, and every
// table column names a numbered variable of its table.
TEST(ReportDefinitionFiles, ReferOnlyToFilledVariables)
{
    const QSet<QString> known = TqsReportFixture::KnownVariableNames();
    static const QRegularExpression reference(QStringLiteral("\\$([A-Za-z0-9_.]+)"));
    static const QRegularExpression condition(QStringLiteral("displaycondition=\"!?([A-Za-z0-9_.]+)"));
    static const QRegularExpression table(QStringLiteral("<table [^>]*name=\"([^\"]+)\"(.*?)</table>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(QStringLiteral("<column [^>]*name=\"([^\"]+)\""));
    static const QRegularExpression rowNumber(QStringLiteral("\\.\\d+$"));
    for (const char* file : kDefinitions)
    {
        QFile f(Definition(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        const QString xml = QString::fromUtf8(f.readAll());
        QStringList names;
        for (const QRegularExpression* pattern : {&reference, &condition})
            for (auto it = pattern->globalMatch(xml); it.hasNext();)
                names << it.next().captured(1);
        for (auto tables = table.globalMatch(xml); tables.hasNext();)
        {
            const QRegularExpressionMatch t = tables.next();
            for (auto columns = column.globalMatch(t.captured(2)); columns.hasNext();)
                names << t.captured(1) + QLatin1Char('.') + columns.next().captured(1);
        }
        EXPECT_FALSE(names.isEmpty()) << file;
        for (QString name : std::as_const(names))
        {
            name.remove(rowNumber);
            if (name != QLatin1String("COLUMN_VARIABLE"))
            {
                EXPECT_TRUE(known.contains(name)) << file << ": " << qPrintable(name);
            }
        }
    }
}

TEST_P(ReportDefinitions, PrintTheSample)
{
    if (!PdfTools::Available())
        return;
    QDir().mkpath(QStringLiteral(MIRENTOL_SCREENSHOT_DIR));
    const struct
    {
        const char* file;
        const char* language;
        QStringList words;
    } table[] = {
        {"TQS_Calibration_Report.xml", "de",
         {"Kalibrierprotokoll", "123450.001", "300400.0010", "FT-101", "Schwebekörper-Durchflussmesser", "1,50",
          "10,00", "100,25", "0,00", "4,00", "20.000", "55,5", "möglicherweise"}},
        {"TQS_Calibration_Report.xml", "en",
         {"Calibration", "certificate", "123450.001", "Variable-area", "1.50", "100.25", "4.00", "possibly"}},
        {"MIRENTOL_Report.xml", "de",
         {"Berechnungsbericht", "V12345", "Umrechnung", "1,4999", "100,2000", "0,3333", "123,46", "12,346", "anna"}},
        {"Mirentol_Report_extended.xml", "de",
         {"Kalibrierprotokoll", "123450.001", "RU-7", "7,9", "24,5", "Edelstahl", "1,50", "Temperaturkorrektur", "200,5", "60,0"}},
    };
    for (const auto& row : table)
    {
        QString pdf;
        const QList<QList<PdfTools::Word>> pages = Print(row.file, QLatin1String(row.language), &pdf);
        ASSERT_FALSE(pages.isEmpty()) << row.file;
        QStringList printed;
        for (const QList<PdfTools::Word>& page : pages)
            for (const PdfTools::Word& word : page)
                printed << word.text;
        for (const QString& word : row.words)
            EXPECT_TRUE(printed.contains(word)) << row.file << " " << row.language << ": " << qPrintable(word) << " in\n"
                                                << qPrintable(printed.join(QLatin1Char(' ')));
        EXPECT_FALSE(printed.join(QLatin1Char(' ')).contains(QLatin1Char('$'))) << row.file;
        // Today's date, with the month by its name, printed whole.
        EXPECT_TRUE(printed.join(QLatin1Char(' '))
                        .contains(TqsReportFixture::ProtocolDate(QDate::currentDate(), QLatin1String(row.language))))
            << row.file << " " << row.language << ": " << qPrintable(printed.join(QLatin1Char(' ')));
        const QImage page = PdfTools::RenderPage(pdf, 1, 100);
        EXPECT_TRUE(page.save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/TqsReport_%1_%2.png")
                                  .arg(QString::fromLatin1(row.file).section(QLatin1Char('.'), 0, 0),
                                       QLatin1String(row.language))));
    }
}

// A protocol of ten flow rows (and the zero row where the print adds it) stands on one page; a
// record never stamped prints no creation date; the pressure drop and the operating densities
// carry their units.
TEST_P(ReportDefinitions, TenFlowRowsOnOnePageNoDateOfARecordNeverStampedPressureDropInMbar)
{
    if (!PdfTools::Available())
        return;
    const auto tenRowsNoRevisions = [](CTqsData& data) {
        QList<ResultRow>& rows = data.m_Calculations[0].Results.ResultData;
        while (rows.size() < 10)
        {
            ResultRow row = rows.last();
            row.FlowSubstance += 10.0;
            row.FlowReference += 10.0;
            rows.append(row);
        }
        SecurityData::ClearRevisions(&data.m_Security);
    };
    const QString emptyDate =
        TqsReportFixture::ProtocolDate(EmptyRevisionDate().date(), QStringLiteral("de"));
    const struct
    {
        const char* file;
        int zeroRow;
        const char* pressureDrop; // the words the pressure drop prints as, where it is printed
        const char* operatingDensity; // the words of the operating densities' line, where it is printed
    } table[] = {
        {"TQS_Calibration_Report.xml", 1, nullptr, nullptr},
        {"MIRENTOL_Report.xml", 0, "12,346 mbar", "Op. density: 0,998 kg/l 0,998 kg/l"},
        {"Mirentol_Report_extended.xml", 1, nullptr, nullptr},
    };
    for (const auto& row : table)
    {
        QString pdf;
        const QList<QList<PdfTools::Word>> pages = Print(row.file, QStringLiteral("de"), &pdf, tenRowsNoRevisions, row.zeroRow);
        EXPECT_EQ(pages.size(), 1) << row.file;
        QStringList printed;
        for (const QList<PdfTools::Word>& page : pages)
            for (const PdfTools::Word& word : page)
                printed << word.text;
        const QString text = printed.join(QLatin1Char(' '));
        EXPECT_FALSE(text.contains(emptyDate)) << row.file << ": " << qPrintable(text);
        EXPECT_FALSE(text.contains(QStringLiteral("1899"))) << row.file;
        if (row.pressureDrop)
        {
            EXPECT_TRUE(text.contains(QString::fromUtf8(row.pressureDrop))) << row.file << ": " << qPrintable(text);
        }
        if (row.operatingDensity)
        {
            EXPECT_TRUE(text.contains(QString::fromUtf8(row.operatingDensity))) << row.file << ": " << qPrintable(text);
        }
        EXPECT_TRUE(PdfTools::RenderPage(pdf, 1, 100).save(
            QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/TqsReport_%1_ten_rows.png")
                .arg(QString::fromLatin1(row.file).section(QLatin1Char('.'), 0, 0))));
        // The tenth row is printed on that page.
        EXPECT_TRUE(printed.contains(QStringLiteral("170,25"))) << row.file << ": " << qPrintable(text);
    }
}

// A tag number as long as the device record holds (64 characters) is printed whole: its box wraps, a
// long word without blanks too, inside the page, and nothing it prints stands on another text; the
// protocol keeps its one page.
TEST_P(ReportDefinitions, ALongTagIsPrintedWhole)
{
    if (!PdfTools::Available())
        return;
    for (const char* file : kDefinitions)
        for (const QString& tag : TestSupport::LongTagNumbers())
        {
            SCOPED_TRACE(std::string(file) + ": " + tag.toStdString());
            ASSERT_EQ(tag.size(), 64);
            QString pdf;
            const QList<QList<PdfTools::Word>> pages = Print(
                file, QStringLiteral("de"), &pdf, [&tag](CTqsData& data) { data.m_Devices[0].TagNo = tag; },
                QLatin1String(file) == QLatin1String("MIRENTOL_Report.xml") ? 0 : 1);
            ASSERT_EQ(pages.size(), 1);
            const QList<PdfTools::Word> words = PdfTools::WordsSpelling(pages[0], tag);
            ASSERT_FALSE(words.isEmpty()) << "the tag is printed";
            // Every word within the tag's box, which nothing else on the page prints over.
            const QRectF box = PdfTools::DefinitionBox(Definition(file), QStringLiteral("$TAG_NO"));
            ASSERT_FALSE(box.isEmpty());
            for (const PdfTools::Word& word : words)
                EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(word.box))
                    << word.text.toStdString() << " is cut: it stands outside the box";
            EXPECT_EQ(PdfTools::OverlappingWords(pages[0]), QStringList());
            EXPECT_TRUE(PdfTools::RenderPage(pdf, 1, 100)
                            .save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/TqsReport_%1_long_tag%2.png")
                                      .arg(QString::fromLatin1(file).section(QLatin1Char('.'), 0, 0),
                                           tag.contains(QLatin1Char(' ')) ? "" : "_unbroken")));
        }
}

// Every fixed text of a protocol (labels, section and column heads) is printed whole within its own
// box: a head that wraps into more lines than its box holds runs into the table's line below it.
TEST_P(ReportDefinitions, EveryFixedTextIsPrintedWithinItsBox)
{
    if (!PdfTools::Available())
        return;
    static const QRegularExpression element(
        QStringLiteral("<text x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"(\\d+)\"([^>]*)>([^$<]+)</text>"));
    const double points = 72.0 / 25.4 / 10.0; // the definition counts tenths of a millimetre
    for (const char* file : kDefinitions)
        for (const char* language : {"de", "en"})
        {
            SCOPED_TRACE(std::string(file) + " " + language);
            QString pdf;
            const QList<QList<PdfTools::Word>> pages = Print(file, QLatin1String(language), &pdf, {},
                                                              QLatin1String(file) == QLatin1String("MIRENTOL_Report.xml") ? 0 : 1);
            ASSERT_FALSE(pages.isEmpty());
            QFile f(Definition(file));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            int checked = 0;
            for (auto it = element.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
            {
                const QRegularExpressionMatch m = it.next();
                if (m.captured(5).contains(QLatin1String("displaycondition")))
                    continue; // printed only for some records
                const QString text = m.captured(6);
                const QRectF box(m.captured(1).toDouble() * points, m.captured(2).toDouble() * points,
                                 m.captured(3).toDouble() * points, m.captured(4).toDouble() * points);
                // The text may stand more than once on the page (a section head and a column head):
                // one of its places is its own box, and there it stands whole.
                bool whole = false;
                QStringList seen;
                for (const QList<PdfTools::Word>& words : PdfTools::PlacesSpelling(pages[0], text))
                {
                    if (whole || !box.adjusted(-2, -2, 2, 2).intersects(words.first().box))
                        continue;
                    whole = std::all_of(words.begin(), words.end(), [&box](const PdfTools::Word& word) {
                        return box.adjusted(-1, -1, 1, 1).contains(word.box);
                    });
                    for (const PdfTools::Word& word : words)
                        seen << QStringLiteral("%1 at %2..%3").arg(word.text).arg(word.box.top()).arg(word.box.bottom());
                }
                EXPECT_TRUE(whole) << qPrintable(text) << " in its box " << box.top() << ".." << box.bottom() << ": "
                                   << qPrintable(seen.join(QStringLiteral(", ")));
                ++checked;
            }
            EXPECT_GT(checked, 10);
        }
}

INSTANTIATE_TEST_SUITE_P(SQLite, ReportDefinitions, ::testing::Values(DbTest::Engine::SQLite), DbTest::EngineName);
