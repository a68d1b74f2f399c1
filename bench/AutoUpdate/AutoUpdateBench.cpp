// The update's speed goals: a list of 200 entries with nothing due decided within 300 ms, and a
// 20 MB download from a local HTTP server at 50 MB/s or more.
#include "AutoUpdate.h"
#include "ScrambleText.h"
#include "UpdateServers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// The folder must exist already, since QFile does not create it; hence the mkpath calls before the
// first write.
static void AutoUpdateBenchWrite(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// 200 installed files, each listed with its own digest: every entry is compared and none is due.
static void BM_DecideNothingDue(benchmark::State& state)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/prog"));
    QDir().mkpath(dir.path() + QStringLiteral("/src"));
    // The program folder is static state of CAutoUpdate and would outlive this function, while the
    // folder itself is deleted with dir. It is therefore set back after the loop.
    CAutoUpdate::SetProgramFolder(dir.path() + QStringLiteral("/prog"));
    QByteArray list = "<autoupdate>";
    for (int i = 0; i < 200; ++i)
    {
        const QString name = QStringLiteral("file%1.dat").arg(i);
        // The appended number keeps the files distinct: file 0 and file 26 both consist of the
        // letter a, but their digests differ.
        const QByteArray content = QByteArray(4096, char('a' + i % 26)) + QByteArray::number(i);
        AutoUpdateBenchWrite(dir.path() + QStringLiteral("/prog/") + name, content);
        list += "<updateentry source=\"" + ScrambleText(name).toUtf8() + "\" flags=\"FILE|UPDATE_EXISTING\" hash=\"" +
                QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex() + "\" version=\"1.0\"/>";
    }
    AutoUpdateBenchWrite(dir.path() + QStringLiteral("/src/AutoUpdateList.1.0.0.0.xml"), list + "</autoupdate>");
    AutoUpdateSettings settings;
    settings.protocol = AUTOUPDATE_PROTOCOL_FILE;
    settings.baseDir = dir.path() + QStringLiteral("/src/");
    settings.packages = QStringLiteral("all");
    for (auto _ : state)
    {
        // A new engine in each round makes loading the list and comparing the 200 entries part of
        // the measured time; writing the files stays outside the loop.
        CAutoUpdate engine;
        engine.Init(settings);
        engine.LoadUpdateList();
        const int result = engine.UpdateFiles();
        // A result other than 0x1 marks the run as failed, so a time reached by deciding wrongly
        // does not count.
        if (result != 0x1)
            state.SkipWithError("something was due");
    }
    CAutoUpdate::SetProgramFolder(QString());
}
BENCHMARK(BM_DecideNothingDue)->Unit(benchmark::kMillisecond);

static void BM_HttpDownload20MB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray data(20 * 1024 * 1024, 'x');
    AutoUpdateBenchWrite(dir.path() + QStringLiteral("/big.bin"), data);
    CLocalUpdateServer server(CLocalUpdateServer::Http, dir.path());
    if (!server.Started())
    {
        state.SkipWithError("no local HTTP server");
        return;
    }
    AutoUpdateSettings settings;
    settings.protocol = AUTOUPDATE_PROTOCOL_HTTP;
    settings.baseDir = server.BaseUrl();
    for (auto _ : state)
    {
        CAutoUpdate engine;
        engine.Init(settings);
        const QString local = engine.GetHttpFile(QStringLiteral("big.bin"), 20 * 1024);
        // Compares the size only, which is enough to notice a download that broke off.
        if (QFileInfo(local).size() != data.size())
            state.SkipWithError("download incomplete");
    }
    // Lets the library report bytes per second. The product needs 64 bits: at 20971520 bytes a
    // round, 103 rounds already exceed a signed 32-bit number.
    state.SetBytesProcessed(int64_t(state.iterations()) * data.size());
}
// Wall-clock time is used because a download consists largely of waiting, which CPU time would
// leave out and so show too high a rate.
BENCHMARK(BM_HttpDownload20MB)->Unit(benchmark::kMillisecond)->UseRealTime();
