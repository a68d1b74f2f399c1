// Printing report definitions to PDF and reading the result back with poppler: pages and their
// orientation, text positions, line widths and fills, page ranges, the print dialog's answers and
// the failures that must come back as FALSE.
#include "DialogLayoutCheck.h"
#include "PdfTools.h"
#include "PrintDialogAnswerer.h"
#include "PrinterSettings.h"
#include "Prompt.h"
#include "ReportDocument.h"
#include "ReportFixture.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

using PdfTools::kPointsPerMm;

namespace
{
// Margins of half an inch on every side: whole points (which the PDF's printable area keeps) and
// whole tenths of a millimetre.
constexpr double kMargin = 12.7;   // millimetres
constexpr int kMarginPixels = 127; // at 254 dots per inch

std::unique_ptr<QPrinter> PdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
    return printer;
}

// Answers every question with one button and keeps the questions.
class CFixedAnswerer : public Platform::CPromptAnswerer
{
public:
    explicit CFixedAnswerer(int answer) : m_answer(answer) {}
    uint32_t Answer(const Platform::PromptRequest& request) override
    {
        asked.append(request);
        return static_cast<uint32_t>(m_answer);
    }
    QList<Platform::PromptRequest> asked;

private:
    int m_answer;
};

const PdfTools::Word* Find(const QList<PdfTools::Word>& words, const QString& text)
{
    for (const PdfTools::Word& word : words)
        if (word.text == text)
            return &word;
    return nullptr;
}

QStringList Texts(const QList<PdfTools::Word>& words)
{
    QStringList texts;
    for (const PdfTools::Word& word : words)
        texts << word.text;
    return texts;
}

bool IsLandscape(const QSizeF& size)
{
    return size.width() > size.height();
}

// A document loaded from definition text.
class PrintTest : public ::testing::Test
{
protected:
    void Load(const QByteArray& xml)
    {
        ASSERT_TRUE(m_doc.LoadFromFile(m_dir.Write(QStringLiteral("definition.xml"), xml)));
    }
    QString Pdf() const { return m_dir.File(QStringLiteral("out.pdf")); }
    // The protocol with its customer and 23 table rows, printed without a dialog.
    void PrintProtocol()
    {
        Load(ReportFixture::Protocol());
        m_doc.SetVariable(QStringLiteral("Kunde"), QStringLiteral("Meier"));
        for (int row = 1; row <= 23; ++row)
        {
            m_doc.SetVariable(QStringLiteral("Tab.Nr.%1").arg(row), QStringLiteral("N%1").arg(row));
            m_doc.SetVariable(QStringLiteral("Tab.Wert.%1").arg(row), QStringLiteral("W%1").arg(row));
        }
        auto printer = PdfPrinter(Pdf());
        ReportPrintDialogData data;
        data.printer = printer.get();
        ASSERT_TRUE(m_doc.PrintWithDialog(QStringLiteral("Protokoll"), FALSE, &data, TRUE));
    }

    TestSupport::TempDir m_dir;
    CReportDocument m_doc;
};
} // namespace

TEST_F(PrintTest, ProtocolPagesTextsAndPositions)
{
    if (!PdfTools::Available())
        return;
    PrintProtocol();
    if (HasFatalFailure())
        return;

    // The table of 23 rows at 10 a page prints its page three times, then the landscape page.
    const QList<QSizeF> sizes = PdfTools::PageSizes(Pdf());
    ASSERT_EQ(sizes.size(), 4);
    EXPECT_FALSE(IsLandscape(sizes[0]));
    EXPECT_FALSE(IsLandscape(sizes[2]));
    EXPECT_TRUE(IsLandscape(sizes[3]));
    EXPECT_NEAR(sizes[3].width(), 297 * kPointsPerMm, 1);

    const QList<QList<PdfTools::Word>> pages = PdfTools::Words(Pdf());
    ASSERT_EQ(pages.size(), 4);
    for (int page = 0; page < 3; ++page)
    {
        const QStringList texts = Texts(pages[page]);
        for (int row = 1; row <= 30; ++row)
        {
            const bool here = row > page * 10 && row <= page * 10 + 10 && row <= 23;
            EXPECT_EQ(texts.contains(QStringLiteral("N%1").arg(row)), here)
                << "page " << page + 1 << " row " << row;
            EXPECT_EQ(texts.contains(QStringLiteral("W%1").arg(row)), here)
                << "page " << page + 1 << " row " << row;
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("Meier")));
        EXPECT_FALSE(texts.contains(QStringLiteral("Bedingt"))) << "its condition is not met";
    }
    EXPECT_EQ(Texts(pages[3]), QStringList({QStringLiteral("Querformat")}));

    // Positions within 0.2 mm of the definition (the top edge of a box lies 0.1 mm higher: y = 10
    // is drawn at 0.9 mm).
    const struct
    {
        const char* word;
        double x;
        double y; // definition units
    } placed[] = {
        {"Kunde:", 200, 300}, {"Zellenhoch", 200, 500}, {"Fett", 200, 700},
        {"N1", 200, 1300},    {"W1", 510, 1305},        {"N2", 200, 1350},
    };
    for (const auto& p : placed)
    {
        const PdfTools::Word* word = Find(pages[0], QString::fromUtf8(p.word));
        ASSERT_TRUE(word) << p.word;
        EXPECT_NEAR(word->box.left() / kPointsPerMm, kMargin + p.x / 10, 0.2) << p.word;
        EXPECT_NEAR(word->box.top() / kPointsPerMm, kMargin + (p.y - 1) / 10, 0.2) << p.word;
    }
    // A size without "pt" is the cell height: 3.5 mm.
    EXPECT_NEAR(Find(pages[0], QStringLiteral("Zellenhoch"))->box.height() / kPointsPerMm, 3.5, 0.2);
    // The HTML text's 10 points match the text element's.
    EXPECT_NEAR(Find(pages[0], QStringLiteral("Fett"))->box.height(),
                Find(pages[0], QStringLiteral("Kunde:"))->box.height(), 0.15);
}

TEST_F(PrintTest, LinesFillsAndBackgroundInPixels)
{
    if (!PdfTools::Available())
        return;
    PrintProtocol();
    if (HasFatalFailure())
        return;
    // One pixel is 0.1 mm from the top-left corner of the printable area.
    const QImage page = PdfTools::RenderPage(Pdf(), 1);
    ASSERT_FALSE(page.isNull());
    QDir().mkpath(QStringLiteral(MIRENTOL_SCREENSHOT_DIR));
    EXPECT_TRUE(page.scaledToWidth(827, Qt::SmoothTransformation)
                    .save(QStringLiteral(MIRENTOL_SCREENSHOT_DIR "/Report_ProtocolPrinted.png")));
    const auto at = [&](int x, int y) { return page.pixel(kMarginPixels + x, kMarginPixels + y - 1); };
    const auto darkInRow = [&](int y, int from, int to, int threshold)
    {
        int count = 0;
        for (int x = from; x <= to; ++x)
            count += qGray(at(x, y)) < threshold ? 1 : 0;
        return count;
    };
    const int thick = darkInRow(550, 1480, 1520, 128);
    EXPECT_GE(thick, 9);
    EXPECT_LE(thick, 11);
    const int thin = darkInRow(550, 1690, 1710, 230);
    EXPECT_GE(thin, 1) << "penwidth 0 is one unit";
    EXPECT_LE(thin, 2);

    EXPECT_EQ(at(400, 1000), qRgb(0, 255, 0)) << "filled";
    EXPECT_EQ(at(1000, 1000), qRgb(255, 255, 240)) << "TRANSPARENT shows the background";
    EXPECT_EQ(at(1600, 1000), qRgb(0, 0, 0)) << "no fill colour is black";
    EXPECT_LT(qGray(at(800, 1000)), 60) << "the transparent rectangle's outline";
    const QRgb blueBorder = at(1400, 1000);
    EXPECT_GT(qBlue(blueBorder), 200);
    EXPECT_LT(qRed(blueBorder), 60);
    // The background fills the printable area, not the margins; the capitalised LINE is left out.
    EXPECT_EQ(at(50, 50), qRgb(255, 255, 240));
    EXPECT_EQ(page.pixel(50, 50), qRgb(255, 255, 255));
    EXPECT_EQ(darkInRow(100, 200, 1400, 200), 0);
}

TEST_F(PrintTest, PageRanges)
{
    if (!PdfTools::Available())
        return;
    Load(ReportFixture::FivePages());
    const struct
    {
        int minPage, maxPage, from, to;
        QList<int> printed;
    } cases[] = {
        {1, 5, 3, 99, {3, 4, 5}}, {1, 5, 4, 2, {2}}, {1, 5, 0, 0, {1, 2, 3, 4, 5}},
        {1, 5, 0, 2, {1, 2}},     {1, 5, 5, 5, {5}}, {0, 0, 3, 4, {1, 2, 3, 4, 5}}, // no page numbers
    };
    for (const auto& c : cases)
    {
        QFile::remove(Pdf());
        auto printer = PdfPrinter(Pdf());
        ReportPrintDialogData data;
        data.printer = printer.get();
        data.minPage = c.minPage;
        data.maxPage = c.maxPage;
        data.fromPage = c.from;
        data.toPage = c.to;
        ASSERT_TRUE(m_doc.PrintWithDialog(QStringLiteral("Seiten"), FALSE, &data, TRUE))
            << c.from << "-" << c.to;
        const QList<QList<PdfTools::Word>> pages = PdfTools::Words(Pdf());
        QList<int> printed;
        for (const auto& words : pages)
            printed << (words.isEmpty() ? 0 : words[0].text.mid(5).toInt());
        EXPECT_EQ(printed, c.printed) << c.from << "-" << c.to;
    }
}

TEST_F(PrintTest, EachPageCarriesItsOrientation)
{
    if (!PdfTools::Available())
        return;
    const struct
    {
        const char* pages; // P portrait, L landscape
    } cases[] = {{"LP"}, {"PL"}, {"LLP"}, {"PLPL"}};
    for (const auto& c : cases)
    {
        QByteArray xml = "<report>";
        for (const char* p = c.pages; *p; ++p)
            xml += *p == 'L' ? "<page orientation='landscape'/>" : "<page/>";
        Load(xml + "</report>");
        QFile::remove(Pdf());
        auto printer = PdfPrinter(Pdf());
        ReportPrintDialogData data;
        data.printer = printer.get();
        ASSERT_TRUE(m_doc.PrintWithDialog(QStringLiteral("Ausrichtung"), FALSE, &data, TRUE));
        QString printed;
        for (const QSizeF& size : PdfTools::PageSizes(Pdf()))
            printed += IsLandscape(size) ? QLatin1Char('L') : QLatin1Char('P');
        EXPECT_EQ(printed, QString::fromLatin1(c.pages));
        // The settings keep the last page's orientation.
        EXPECT_EQ(printer->pageLayout().orientation() == QPageLayout::Landscape,
                  c.pages[qstrlen(c.pages) - 1] == 'L');
    }
}

TEST_F(PrintTest, DialogAndDefaultPrinter)
{
    if (!PdfTools::Available())
        return;
    Load(ReportFixture::FivePages());
    CPrinterSettings::SetDefault(PdfPrinter(Pdf()));
    {
        // Without data of its own the document asks for the dialog and starts from the application's
        // printer settings.
        CFixedAnswerer ok(1);
        Platform::CPromptAnswererScope scope(&ok);
        ASSERT_TRUE(m_doc.PrintWithDialog(QStringLiteral("Mit Dialog"), FALSE, nullptr, TRUE));
        ASSERT_EQ(ok.asked.size(), 1);
        EXPECT_EQ(ok.asked[0].caption, QStringLiteral("Mit Dialog"));
        EXPECT_EQ(PdfTools::PageSizes(Pdf()).size(), 5);
    }
    {
        CFixedAnswerer cancel(2);
        Platform::CPromptAnswererScope scope(&cancel);
        QFile::remove(Pdf());
        EXPECT_FALSE(m_doc.PrintWithDialog(QStringLiteral("Abbruch"), FALSE, nullptr, TRUE));
        EXPECT_FALSE(QFile::exists(Pdf()));
        // With the caller's data the dialog is shown only when asked for.
        auto printer = PdfPrinter(Pdf());
        ReportPrintDialogData data;
        data.printer = printer.get();
        EXPECT_FALSE(m_doc.PrintWithDialog(QStringLiteral("Abbruch"), TRUE, &data, TRUE));
        EXPECT_EQ(cancel.asked.size(), 2);
        EXPECT_FALSE(QFile::exists(Pdf()));

        // The default printer prints without a question.
        ASSERT_TRUE(m_doc.PrintToDefaultPrinter(QStringLiteral("Standard"), TRUE));
        EXPECT_EQ(cancel.asked.size(), 2);
        EXPECT_EQ(PdfTools::PageSizes(Pdf()).size(), 5);
    }
    CPrinterSettings::SetDefault(nullptr);
}

TEST_F(PrintTest, FailuresComeBackAsFalse)
{
    CFixedAnswerer ok(1);
    Platform::CPromptAnswererScope scope(&ok);
    // A definition without pages prints nothing and asks nothing.
    Load("<report><font fontname='a' fontsize='10pt'/></report>");
    auto printer = PdfPrinter(Pdf());
    ReportPrintDialogData data;
    data.printer = printer.get();
    EXPECT_FALSE(m_doc.PrintWithDialog(QStringLiteral("leer"), TRUE, &data, TRUE));
    EXPECT_FALSE(m_doc.PrintToDefaultPrinter(QStringLiteral("leer"), TRUE));
    EXPECT_TRUE(ok.asked.isEmpty());
    EXPECT_FALSE(QFile::exists(Pdf()));

    Load(ReportFixture::FivePages());
    // The job cannot start: the file cannot be written.
    auto nowhere = PdfPrinter(m_dir.File(QStringLiteral("fehlt/out.pdf")));
    data.printer = nowhere.get();
    EXPECT_FALSE(m_doc.PrintWithDialog(QStringLiteral("nirgends"), FALSE, &data, TRUE));
    // No printer in the caller's data, or no data at all.
    data.printer = nullptr;
    EXPECT_FALSE(m_doc.PrintWithDialog(QStringLiteral("ohne"), FALSE, &data, TRUE));
    EXPECT_FALSE(m_doc.PrintPages(QStringLiteral("ohne"), printer.get(), nullptr));
    // Printing a page that does not exist, or without a painter.
    EXPECT_FALSE(m_doc.PrintPage(nullptr, 0, nullptr, 1.0, TRUE));
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    EXPECT_FALSE(m_doc.PrintPage(&painter, 5, nullptr, 1.0, FALSE));
    EXPECT_FALSE(m_doc.PrintPage(&painter, -1, nullptr, 1.0, FALSE));
    EXPECT_TRUE(m_doc.PrintPage(&painter, 4, nullptr, 1.0, FALSE));
}

// The print dialog prints; the printer set-up only chooses the printer, and its button says so.
TEST(PrintDialog, TheSetUpsButtonTakesTheChoiceInsteadOfPrinting)
{
    const struct
    {
        const char* what;
        DWORD flags;
        QString button;
    } cases[] = {{"print", PD_NOSELECTION | PD_NOPAGENUMS, QPrintDialog::tr("&Print")},
                 {"set-up", PD_NOSELECTION | PD_NOPAGENUMS | PD_PRINTSETUP,
                  QCoreApplication::translate("QPlatformTheme", "OK")}};
    TestSupport::TempDir dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The dialog itself answers, as it does for the operator.
        Platform::CPromptAnswererScope interactive(nullptr);
        auto printer = PdfPrinter(dir.File(QStringLiteral("out.pdf")));
        ReportPrintDialogData data;
        data.flags = c.flags;
        data.printer = printer.get();
        QString shown;
        TestSupport::OnceModalShown(
            [&shown](QDialog* dialog)
            {
                if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
                    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
                        shown = ok->text();
                dialog->reject();
            });
        EXPECT_FALSE(RunPrintDialog(QStringLiteral("DASTROPE"), data));
        EXPECT_EQ(shown, c.button);
    }
    EXPECT_NE(QPrintDialog::tr("&Print"), QCoreApplication::translate("QPlatformTheme", "OK"));
}
