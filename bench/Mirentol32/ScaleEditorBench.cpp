// One value edit in the scale editor on a definition with two data sets: the check, the store into
// the document, the marks rebuilt and the preview repainted.
#include "GridCtrl.h"
#include "PageScaleScale.h"
#include "ProcessObjects.h"
#include "ProgramInfo.h"
#include "Prompt.h"
#include "ScalePanel.h"
#include "TqsData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void BM_ScaleEditorValueEdit(benchmark::State& state)
{
    // The page's path runs from the document through setData() into the grid, and each timed edit
    // goes in through the grid's end-of-edit handler. Building the document and the page stays
    // outside the timing.
    QTemporaryDir folder;
    const QString bin = QStringLiteral(MIRENTOL_BIN_DIR "/");
    QFile::link(bin + QStringLiteral("Mirentol"), folder.filePath(QStringLiteral("Mirentol")));
    Platform::OverrideExecutablePath(folder.filePath(QStringLiteral("Mirentol")));
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    {
        // The inner block destroys the page, its host and then the process objects before the
        // executable path is reset below.
        CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
        CTqsData& d = *g_data;
        d.NewDocument(false);
        ScaleSettings& s = d.m_Devices[0].Scale;
        s.ScaleDefinitionFile = QStringLiteral("VX_Zeiger_GK");
        s.AutoSelectSubdivisions = 0;
        for (int k = 0; k < 2; ++k)
        {
            s.ScaleData[k].FlowValues = {100, 80, 60, 40, 20, 10};
            s.ScaleData[k].SktValues = {95, 75, 55, 35, 15, 5};
        }
        // Declared before the page, so the child page is destroyed first and the host never
        // deletes a stack object.
        QWidget host;
        CPageScaleScale page(&host);
        page.SetScaleFolder(QStringLiteral(MIRENTOL_BIN_DIR "/Scales"));
        host.resize(page.size());
        page.Create();
        host.show();
        page.setData();
        CGridCtrl& grid = *page.GetValueGrid();
        int step = 0;
        for (auto _ : state)
        {
            // The first step writes 56 over the stored 55, the next 55 again, so successive edits
            // always differ. Both values keep the falling order between 75 and 35.
            grid.OnEndEditCell(3, 1, (++step % 2) ? QStringLiteral("56") : QStringLiteral("55"));
            // repaint() paints at once, whereas update() would leave the painting to a later event
            // outside the measurement.
            page.GetPanel()->viewport()->repaint();
        }
        page.getData();
    }
    Platform::OverrideExecutablePath(QString());
}
} // namespace

BENCHMARK(BM_ScaleEditorValueEdit)->Unit(benchmark::kMillisecond);
