// The selection program: from the start to its shown main dialog on the default databases, with the
// auto update off and its notice not due (aimed at under 1.5 s), the device page's family list
// filled with 40 families with pictures (aimed at under 200 ms), a results run over every family of
// the default selection database through the core server (aimed at under 1 s), and refilling a list
// of 500 results after a filter change (aimed at under 30 ms).
#include "../../tests/Support/ServerSandbox.h"
#include "DastropeApp.h"
#include "DastropeDlg.h"
#include "DastropeObjects.h"
#include "DeviceFamilyListCtrl.h"
#include "DpxDb.h"
#include "PageDevice.h"
#include "PageResults.h"
#include "ResultListCtrl.h"

#include "NormValues.h"
#include "ProgramInfo.h"
#include "Prompt.h"
#include "SubstanceDb.h"
#include "Tqs32Db.h"
#include "TqsData.h"
#include "UserUnitList.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
// A program folder with links to the default databases and the program, the auto update off.
struct DastropeBenchFolder
{
    // The owner of these folders is never destroyed, so their destructors do not clean up; the
    // exit handler in BenchFolder removes them.
    QTemporaryDir registry;
    QTemporaryDir folder;
    // The core server's socket and locks, never the operator's.
    QTemporaryDir runtime;
    // Only its address is installed, so it must live as long as boxes can appear. As a member of
    // the folder object that is never destroyed, it does.
    Platform::CDefaultButtonAnswerer answerer;

    DastropeBenchFolder()
    {
        ::setenv("MIRENTOL_REGISTRY_ROOT", qPrintable(registry.path()), 1);
        ::setenv("MIRENTOL_RUNTIME_DIR", qPrintable(runtime.path()), 1);
        // The program and its databases are linked, not copied, which keeps the set-up short. A
        // link that cannot be made ends the process, since no benchmark could run properly without
        // it.
        const QString bin = QStringLiteral(MIRENTOL_BIN_DIR "/");
        for (const char* name :
             {"TQS32DB.mdb", "TQS32DB.udl", "Messstoffdatenbank.mdb", "Dastrope.mdb", "Dastrope"})
            if (!QFile::link(bin + QLatin1String(name), File(QLatin1String(name))))
                std::abort();
        // The core server registered once, as on an installed machine.
        QProcess::execute(bin + QStringLiteral("Mirentol32_Core"), {QStringLiteral("-RegServer")});
        Write(QStringLiteral("AutoUpdate.xml"), "<autoupdate><settings protocol=\"NONE\" "
                                                "nextupdatenotify=\"2100-01-01 00:00:00\"/></autoupdate>");
        Write(QStringLiteral("Dastrope.cfg"),
              "<dastrope-settings><dpx language=\"de\"/></dastrope-settings>");
        // From here on the program's path is the link in the temporary folder, beside the two
        // settings files just written, and not the one in the build folder.
        Platform::OverrideExecutablePath(File(QStringLiteral("Dastrope")));
        Platform::InstallPromptAnswerer(&answerer);
    }
    QString File(const QString& name) const { return folder.path() + QLatin1Char('/') + name; }
    void Write(const QString& name, const QByteArray& content) const
    {
        // A file that does not open or is written only in part ends the process. The destructor of
        // QFile closes it on return.
        QFile file(File(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            std::abort();
    }
};

DastropeBenchFolder& BenchFolder()
{
    // Never destroyed: the program's objects use it up to the end. Its folders go at exit, once
    // the core server it started has gone.
    static DastropeBenchFolder& folder = *new DastropeBenchFolder;
    // Initialized once, right after the folder, so the handler is registered a single time. When
    // it runs, both statics are already set and BenchFolder just hands back the same object. The
    // server goes first, as it may still use the registry and program folders.
    static const bool removedAtExit = std::atexit([] {
        DastropeBenchFolder& made = BenchFolder();
        ServerSandbox::RemoveAfterServers(made.runtime.path(), made.runtime.path());
        made.registry.remove();
        made.folder.remove();
    }) == 0;
    (void)removedAtExit;
    return folder;
}

// The application whose main dialog is shown once and closed.
class CDastropeBenchApp : public CDastropeApp
{
public:
    // Copied from the list while the dialog still exists, so that it can be read after the run has
    // ended.
    int families = 0;

protected:
    // Takes the place of the dialog's event loop: the dialog is shown, the pending events are
    // handled once, and the run goes on to its end without waiting for a user.
    int RunMainDialog(CDastropeDlg& dialog) override
    {
        dialog.show();
        QApplication::processEvents();
        families = dialog.DevicePage()->FamilyList()->count();
        dialog.close();
        return 0;
    }
};
} // namespace

static void BM_StartToMainDialog(benchmark::State& state)
{
    // Called before the loop, so that making the links and registering the server is not timed.
    BenchFolder();
    int families = 0;
    for (auto _ : state)
    {
        // Only borrowed: the objects own the application. The pointer is taken before the move,
        // which leaves made empty, and it is good only until objects goes at the end of the pass,
        // so the count is copied out before that. Making and destroying the objects is part of the
        // measured time.
        CDastropeBenchApp* app = nullptr;
        CDastropeObjects objects(false,
                                 [&app]()
                                 {
                                     auto made = std::make_unique<CDastropeBenchApp>();
                                     app = made.get();
                                     return std::unique_ptr<CDastropeApp>(std::move(made));
                                 });
        RunDastropeApp(objects.App());
        families = app->families;
    }
    // Guards the figure: a start that ended before the list was filled would look fast, so it is
    // reported as an error.
    if (families == 0)
        state.SkipWithError("the main dialog did not show the families");
}
BENCHMARK(BM_StartToMainDialog)->Unit(benchmark::kMillisecond);

static void BM_FillFamilyList40(benchmark::State& state)
{
    BenchFolder();
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Dastrope.mdb");
    {
        // The block ends the query and the handle before removeDatabase, and the file is complete
        // before g_dpxDb opens it.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-families"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        query.exec(QStringLiteral(
            "CREATE TABLE DeviceFamilies (Id INTEGER PRIMARY KEY, VNumberMask TEXT, TypeId TEXT, "
            "Picture BLOB, EL_output INTEGER, de_name TEXT, en_name TEXT)"));
        // One picture is encoded once and stored with all 40 families, so each row carries a full
        // bitmap to decode.
        QImage image(123, 222, QImage::Format_RGB32);
        image.fill(QColor(60, 120, 200));
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        for (int id = 1; id <= 40; ++id)
        {
            query.prepare(QStringLiteral("INSERT INTO DeviceFamilies VALUES (?, ?, ?, ?, ?, ?, ?)"));
            // The values are bound by position and must follow the order of the columns. Seven
            // bytes of text stand before the bitmap, so the picture data does not begin at the
            // start of the field. Odd ids get -1 as output, even ids 0.
            for (const QVariant& value :
                 {QVariant(id), QVariant(QStringLiteral("VX70*")), QVariant(QStringLiteral("4")),
                  QVariant(QByteArray("wrapper") + bmp), QVariant(id % 2 ? -1 : 0),
                  QVariant(QStringLiteral("Familie %1").arg(id)),
                  QVariant(QStringLiteral("Family %1").arg(id))})
                query.addBindValue(value);
            query.exec();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-families"));
    CDastropeObjects objects(false);
    // The folder must be set before Open, which is given no path to this database.
    g_dpxDb->SetProgramFolder(dir.path());
    if (FAILED(g_dpxDb->Open(QString())))
    {
        state.SkipWithError("the selection database does not open");
        return;
    }
    CPageDevice page;
    page.Create();
    for (auto _ : state)
    {
        page.FillFamilyList();
        benchmark::DoNotOptimize(page.FamilyList()->count());
    }
    // Also shows that a refill replaces the list: if the passes added to it, the count would be 80
    // after the second.
    if (page.FamilyList()->count() != 40)
        state.SkipWithError("not 40 families");
}
BENCHMARK(BM_FillFamilyList40)->Unit(benchmark::kMillisecond);

static void BM_ResultsRunAllFamilies(benchmark::State& state)
{
    BenchFolder();
    CDastropeObjects objects(false);
    CDastropeApp& app = objects.App();
    app.SetDefaultLanguage(QStringLiteral("de"));
    app.InitFramework();
    app.SetLanguage(QStringLiteral("de"));
    g_data->m_pUserUnits = g_userUnits;
    g_data->NewDocument(false);
    // Stops at the first database that fails. All three must be open before the families are read
    // and the run begins.
    if (FAILED(g_substanceDb->Open(1)) || FAILED(g_tqsDb->Open(1)) || FAILED(g_dpxDb->Open(QString())))
    {
        state.SkipWithError("the databases do not open");
        return;
    }
    // The three lists grow together, so that the same index means the same family in each of them.
    // An entry added to one alone would shift the masks and types against the families.
    for (const DeviceFamilyRecord& family : g_dpxDb->ReadFamilies())
    {
        g_selectedFamilies.append({g_dpxDb->GetFamilyName(family.Id, QStringLiteral("de")), family.Id});
        g_selectedVNumberMasks.append(family.VNumberMask);
        g_selectedTypeIds.append(family.TypeId);
    }
    CalculationData& calculation = g_data->m_Calculations[0];
    // The defaults come first, as they could overwrite the flow set below. UpdateNormValues comes
    // last, so that it works on the finished input.
    SetWaterDefaults(&calculation, 0, false);
    calculation.Flow[0].MaxFlow.Value = 100.0;
    UpdateNormValues(&calculation);
    CPageResults page;
    page.Create();
    // Checked before the loop: without the server there is nothing to measure.
    if (!page.Core())
    {
        state.SkipWithError("the core server is not there");
        return;
    }
    for (auto _ : state)
    {
        page.CalculateResults();
        benchmark::DoNotOptimize(page.Results().size());
    }
    // A run without results would be quick but would measure the wrong thing, so it counts as an
    // error.
    if (page.Results().isEmpty())
        state.SkipWithError("no results");
}
BENCHMARK(BM_ResultsRunAllFamilies)->Unit(benchmark::kMillisecond);

static void BM_RefillList500(benchmark::State& state)
{
    BenchFolder();
    CDastropeObjects objects(false);
    objects.App().InitFramework();
    CResultListCtrl list;
    // The remainders mix the rows: 125 of 500 are not preferred (0, 4, 8 and so on), 46 carry an
    // error (multiples of 11) and 72 a warning (multiples of 7). Rows such as 0 and 77 carry both.
    for (int i = 0; i < 500; ++i)
    {
        DeviceResult r;
        r.DeviceDbId = i + 1;
        r.DeviceName = QStringLiteral("VX70-%1").arg(i);
        r.FamilyName = QStringLiteral("VX70");
        r.ConeName = QStringLiteral("K %1").arg(i % 17);
        r.FloatName = QStringLiteral("SK %1").arg(i % 5);
        r.FloatMaterialName = QStringLiteral("1.4404");
        r.ConeSizeId = i % 9;
        r.Preferred = i % 4 ? 1 : 0;
        r.ErrorCode = i % 11 == 0 ? 24 : 0;
        r.WarningCode = i % 7 == 0 ? 0x42 : 0;
        r.Qmin = 10 + i;
        r.Qmax = 100 + 10 * i;
        r.PressureDrop = 12.5;
        r.ScaleLength = 120.0;
        list.Results().append(r);
    }
    CResultFilter filter;
    // The columns are set up once, so the loop times only the rows.
    list.SetupColumns(filter);
    bool special = false;
    for (auto _ : state)
    {
        // Flips in every pass, starting with true, so that each refill meets a filter that differs
        // from the one before.
        filter.ShowSpecial = special = !special;
        benchmark::DoNotOptimize(list.FillList(filter));
    }
}
BENCHMARK(BM_RefillList500)->Unit(benchmark::kMillisecond);
