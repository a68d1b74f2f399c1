// The calibration program's start: from the process-wide objects to the main window shown
// (offscreen, the default catalogues, two test plug-ins, the login's last source), a registered
// message posted by a worker thread and handled on the GUI thread, and the main window's switch
// between two pages.
#include "MessageVocabulary.h"
#include "Mirentol32App.h"
#include "Mirentol32Dlg.h"
#include "ProcessObjects.h"

#include "Prompt.h"
#include "ProgramInfo.h"
#include "RegisteredMessages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QSemaphore>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace
{
// A program folder as a bench has it, with two plug-ins.
class ProgramFolder
{
public:
    ProgramFolder()
    {
        const QString bin = QStringLiteral(MIRENTOL_BIN_DIR "/");
        // The core server with the platform library beside it, as installed: the main window
        // registers and starts it.
        for (const char* name : {"TQS32DB.mdb", "TQS32DB.udl", "Messstoffdatenbank.mdb", "Mirentol_en.rcc",
                                 "Mirentol32_Core", "libPlatform.so"})
            QFile::copy(bin + QLatin1String(name), Path(QLatin1String(name)));
        QFile::link(bin + QStringLiteral("Mirentol"), Path(QStringLiteral("Mirentol")));
        QFile settings(Path(QStringLiteral("Mirentol32.cfg")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("<?xml version=\"1.0\"?>\n<mirentol32-settings><tqs language=\"de\" autologon=\"1\"/></mirentol32-settings>\n");
        settings.close();
        // The auto update off and its notice not due: the start goes straight on.
        QFile update(Path(QStringLiteral("AutoUpdate.xml")));
        if (update.open(QIODevice::WriteOnly))
            update.write("<autoupdate><settings protocol=\"NONE\" nextupdatenotify=\"2100-01-01 00:00:00\"/></autoupdate>");
        update.close();
        QDir().mkpath(Path(QStringLiteral("Extensions")));
        const QString plugin = QStringLiteral(MIRENTOL_TEST_BIN_DIR "/ShellTestPlugin.so");
        m_plugins = QFile::copy(plugin, Path(QStringLiteral("Extensions/alpha.so"))) &&
                    QFile::copy(plugin, Path(QStringLiteral("Extensions/beta.so")));
        Platform::OverrideExecutablePath(Path(QStringLiteral("Mirentol")));
    }
    ~ProgramFolder() { Platform::OverrideExecutablePath(QString()); }
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    bool HasPlugins() const { return m_plugins; }

private:
    QTemporaryDir m_dir;
    bool m_plugins = false;
};

// Stops the clock when the main window shows, then closes it.
class ShownWatch : public QObject
{
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && object->inherits("CMirentol32Dlg"))
        {
            shownAfter = clock.nsecsElapsed();
            askedBeforeShown = asked ? int(asked->size()) - askedAtStart : 0;
            auto* window = static_cast<QWidget*>(object);
            QTimer::singleShot(0, window, [window] { window->close(); });
        }
        return false;
    }
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    // The questions of the start; closing the window afterwards asks whether to quit.
    const QList<Platform::PromptRequest>* asked = nullptr;
    int askedAtStart = 0;
    int askedBeforeShown = 0;
};
} // namespace

static void BM_StartToMainWindow(benchmark::State& state)
{
    ProgramFolder folder;
    if (!folder.HasPlugins())
    {
        state.SkipWithError("the test plug-ins are not built");
        return;
    }
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    for (auto _ : state)
    {
        ShownWatch watch;
        watch.asked = &answerer.asked;
        watch.askedAtStart = int(answerer.asked.size());
        qApp->installEventFilter(&watch);
        watch.clock.start();
        {
            CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
            RunMirentol32App(objects.App());
        }
        qApp->removeEventFilter(&watch);
        if (watch.shownAfter < 0 || watch.askedBeforeShown > 0)
        {
            state.SkipWithError("the main window did not show, or the start asked a question");
            return;
        }
        state.SetIterationTime(static_cast<double>(watch.shownAfter) / 1e9);
    }
}
BENCHMARK(BM_StartToMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

namespace
{
class Handler : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() != static_cast<QEvent::Type>(MessageId(MirentolMessage::HartTimerDataAvailable)))
            return QObject::event(event);
        handled = std::chrono::steady_clock::now();
        if (loop)
            loop->quit();
        return true;
    }
    std::chrono::steady_clock::time_point handled;
    QEventLoop* loop = nullptr;
};
} // namespace

// One worker thread posts while the GUI thread waits in its event loop, as the HART polling thread
// posts to the transmitter page.
static void BM_PostedFromWorkerHandledOnGuiThread(benchmark::State& state)
{
    Handler handler;
    const UINT message = MessageId(MirentolMessage::HartTimerDataAvailable);
    QSemaphore go;
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point posted;
    std::thread worker([&] {
        while (true)
        {
            go.acquire();
            if (stop)
                return;
            posted = std::chrono::steady_clock::now();
            Platform::PostMessage(&handler, message, 500, 12000);
        }
    });
    for (auto _ : state)
    {
        QEventLoop loop;
        handler.loop = &loop;
        // Released once the loop runs, so that only the way from the post to the handler counts.
        QTimer::singleShot(0, &loop, [&go] { go.release(); });
        loop.exec();
        handler.loop = nullptr;
        state.SetIterationTime(std::chrono::duration<double>(handler.handled - posted).count());
    }
    stop = true;
    go.release();
    worker.join();
}
// The median of the repetitions is the figure to watch.
BENCHMARK(BM_PostedFromWorkerHandledOnGuiThread)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A page button pressed: the shown page is left, the other one entered and shown, as the operator
// goes between the order and the device page.
static void BM_SwitchBetweenTwoPages(benchmark::State& state)
{
    ProgramFolder folder;
    Platform::CDefaultButtonAnswerer answerer;
    Platform::CPromptAnswererScope scope(&answerer);
    CProcessObjects objects(CProcessObjects::TraceLogEnd::CloseFile);
    auto dlg = std::make_unique<CMirentol32Dlg>(nullptr);
    if (!dlg->CreateIndirect(dlg->GetTemplate(), nullptr))
    {
        state.SkipWithError("the main window was not created");
        return;
    }
    dlg->show();
    QApplication::processEvents();
    const WPARAM orderButton = 16129;
    const WPARAM deviceButton = 16133;
    bool device = false;
    for (auto _ : state)
    {
        device = !device;
        dlg->OnCommand(device ? deviceButton : orderButton, 0);
        // Until the page has painted.
        QApplication::processEvents();
    }
    if (dlg->GetActivePage() != (device ? static_cast<CDialogPage*>(&dlg->m_pageDevice) : &dlg->m_pageOrder))
        state.SkipWithError("the page did not switch");
    g_bSystemShutdown = 1;
    dlg->close();
    dlg.reset();
    g_bSystemShutdown = 0;
}
BENCHMARK(BM_SwitchBetweenTwoPages)->Unit(benchmark::kMillisecond)->MinTime(0.5);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never the operator's registry or runtime folder.
    QTemporaryDir root;
    QDir().mkpath(root.path() + QStringLiteral("/registry"));
    QDir().mkpath(root.path() + QStringLiteral("/runtime"));
    ::setenv("MIRENTOL_REGISTRY_ROOT", QFile::encodeName(root.path() + QStringLiteral("/registry")).constData(), 1);
    ::setenv("MIRENTOL_RUNTIME_DIR", QFile::encodeName(root.path() + QStringLiteral("/runtime")).constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + QStringLiteral("/config")).constData(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
