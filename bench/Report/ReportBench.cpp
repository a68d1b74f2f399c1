// A calibration protocol of three pages with a table of 30 rows (10 a page) printed to a PDF file
// (the aim is under 150 ms).
#include "../OffscreenApplication.h"
#include "ReportDocument.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{
// The table's height of 600 at a row height of 60 gives ten rows a page, so with multipage the 30
// rows need three pages. The column widths 300 + 700 + 700 fill the table's 1700. The markup
// inside htmltext is escaped so that the XML parser hands it on as text.
const char* const kDefinition = R"(<report>
  <page>
    <text x="200" y="200" width="1700" height="100" fontname="Titel">Kalibrierprotokoll $Auftrag</text>
    <htmltext x="200" y="350" width="1700" height="200" fontname="Normal">Kunde: &lt;b&gt;$Kunde&lt;/b&gt;&lt;br&gt;Messstoff: $Messstoff</htmltext>
    <rectangle x="200" y="600" width="1700" height="5" fillcolor="#000000"/>
    <table x="200" y="700" width="1700" height="600" rowheight="60" multipage="TRUE" name="Tab">
      <column width="300" name="Nr" borderthickness="2;2;2;2"><text fontname="Normal">$COLUMN_VARIABLE</text></column>
      <column width="700" name="Durchfluss" borderthickness="2;2;2;2" cellspacing="5;10;5;10"><text fontname="Normal" align="RIGHT">$COLUMN_VARIABLE</text></column>
      <column width="700" name="Skala" borderthickness="2;2;2;2" cellspacing="5;10;5;10"><text fontname="Normal" align="RIGHT">$COLUMN_VARIABLE</text></column>
    </table>
    <line x="200" y="2700" x2="1900" y2="2700" penwidth="3"/>
    <text x="200" y="2720" width="1700" height="80" fontname="Normal" align="CENTER">Seite</text>
  </page>
  <font fontname="Titel" typeface="Arial" fontsize="16pt" isbold="TRUE"/>
  <font fontname="Normal" typeface="Arial" fontsize="10pt"/>
</report>)";

void Fill(CReportDocument& doc)
{
    doc.SetVariable(QStringLiteral("Auftrag"), QStringLiteral("4711/3"));
    doc.SetVariable(QStringLiteral("Kunde"), QStringLiteral("Stadtwerke Beispielstadt"));
    doc.SetVariable(QStringLiteral("Messstoff"), QStringLiteral("Wasser, 20 °C"));
    for (int row = 1; row <= 30; ++row)
    {
        doc.SetVariable(QStringLiteral("Tab.Nr.%1").arg(row), QString::number(row));
        doc.SetVariable(QStringLiteral("Tab.Durchfluss.%1").arg(row),
                        QStringLiteral("%1,0 l/h").arg(row * 40));
        doc.SetVariable(QStringLiteral("Tab.Skala.%1").arg(row), QStringLiteral("%1 mm").arg(row * 7));
    }
}
} // namespace

static void BM_ProtocolToPdf(benchmark::State& state)
{
    // Has to come before the printer and any font work, which need an application object.
    EnsureOffscreenApplication();
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Protokoll.xml")));
    file.open(QIODevice::WriteOnly);
    file.write(kDefinition);
    // Closing flushes the definition to disk before the document reads it back by name.
    file.close();
    CReportDocument doc;
    if (!doc.LoadFromFile(file.fileName()))
    {
        state.SkipWithError("definition not loaded");
        return;
    }
    // Loading and filling happen once; the loop times the printing alone.
    Fill(doc);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("Protokoll.pdf")));
    for (auto _ : state)
    {
        ReportPrintDialogData data;
        data.printer = &printer;
        // The page count is checked as well, so a run that loses or adds a page is reported as an
        // error instead of giving a time.
        if (!doc.PrintWithDialog(QStringLiteral("Protokoll"), FALSE, &data, TRUE) || doc.GetPageCount() != 3)
            state.SkipWithError("not printed");
    }
}
BENCHMARK(BM_ProtocolToPdf)->Unit(benchmark::kMillisecond);
