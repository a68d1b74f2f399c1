// The engine end to end over a local HTTP server, a local FTP server and a folder: update lists,
// destinations, result bits, progress messages, the next update time and the hand-over.
#include "AutoUpdate.h"
#include "ScrambleText.h"
#include "UpdateServers.h"

#include "DesktopFolders.h"
#include "TestSupport.h"
#include "TraceLogCapture.h"

#include "RegisteredMessages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

// Gives 32 lower-case hex digits, because QByteArray::toHex writes a to f in lower case.
// UpperCaseHashInstallsOnce relies on that when it turns the text into capitals to get a different
// spelling of the same hash.
QString EngineTestMd5(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// One "updateentry" element; source and destination scrambled as the list writer stores them.
QByteArray EngineTestEntry(const QString& source, const QString& destination, const char* flags,
                           const QString& hash = QString(), const char* extra = "")
{
    // Only source and destination are scrambled; flags, hash and the extra attributes stay
    // readable. Nothing is escaped for XML here, so callers must not pass quotes, ampersands or
    // angle brackets in those plain parts.
    QByteArray element = "<updateentry source=\"" + ScrambleText(source).toUtf8() + "\"";
    // An empty destination leaves the attribute out altogether. The tests then expect the file
    // under the program folder at its source path, so bin/tool.dat lands in prog/bin/tool.dat.
    if (!destination.isEmpty())
        element += " destination=\"" + ScrambleText(destination).toUtf8() + "\"";
    element += " flags=\"" + QByteArray(flags) + "\"";
    // Without a hash the attribute is missing, not empty. ChangeLogIsOnlyACheckedDocument uses
    // this to build an entry that cannot be checked.
    if (!hash.isEmpty())
        element += " hash=\"" + hash.toUtf8() + "\"";
    // The extra text goes in verbatim as further attributes, for example sizekb="1" or
    // version="2.0".
    return element + " " + QByteArray(extra) + "/>";
}

// Receives the progress messages as the splash window does.
class CEngineTestProgress : public QObject
{
public:
    // Message numbers are not constants: they are handed out per registered name. The three names
    // must match the ones the engine registers, or the counters below stay at zero.
    CEngineTestProgress()
        : m_downloadFile(Platform::RegisterWindowMessage(QStringLiteral("AUTOUPDATE_DOWNLOAD_FILE"))),
          m_setFileSize(Platform::RegisterWindowMessage(QStringLiteral("AUTOUPDATE_SET_FILESIZE"))),
          m_downloaded1Kb(Platform::RegisterWindowMessage(QStringLiteral("AUTOUPDATE_DOWNLOADED_1KB")))
    {
    }
    // Events that are not platform messages go on to QObject, which needs them for its own work
    // such as deferred deletion. A platform message with an unknown number is swallowed without
    // being counted.
    bool event(QEvent* event) override
    {
        auto* message = dynamic_cast<Platform::CMessageEvent*>(event);
        if (!message)
            return QObject::event(event);
        // One message number serves two purposes: with a payload it announces the file that
        // starts, without one it marks the end of a download. The payload test therefore has to
        // come first.
        if (message->Message() == m_downloadFile && !message->payload.isEmpty())
            files << QString::fromUtf8(message->payload);
        else if (message->Message() == m_downloadFile)
            ++ends;
        else if (message->Message() == m_setFileSize)
            sizes << int(message->lParam);
        else if (message->Message() == m_downloaded1Kb)
            ++kilobytes;
        return true;
    }
    // Names in the order of their announcement, the update list included. The order matters, since
    // the tests compare whole lists.
    QStringList files;
    // The announced sizes, one for each size message; the value is the sizekb of the entry, and 0
    // for an update list.
    QList<int> sizes;
    // Nothing resets the counters, so a test that checks several runs needs a new receiver for
    // each run.
    int ends = 0;
    int kilobytes = 0;

private:
    UINT m_downloadFile;
    UINT m_setFileSize;
    UINT m_downloaded1Kb;
};

// The source folder with its two servers, shared by the tests of the suite.
class AutoUpdateEngine : public ::testing::TestWithParam<int>
{
public:
    // The folder comes first because both servers are given its path. They are started once for
    // the suite and not for each test, which is why SetUp has to empty the folder.
    static void SetUpTestSuite()
    {
        s_source = std::make_unique<TestSupport::TempDir>();
        s_http = std::make_unique<CLocalUpdateServer>(CLocalUpdateServer::Http, s_source->Path());
        s_ftp = std::make_unique<CLocalUpdateServer>(CLocalUpdateServer::Ftp, s_source->Path());
    }
    // The servers go before the folder they serve, the reverse of the dependency in
    // SetUpTestSuite.
    static void TearDownTestSuite()
    {
        s_http.reset();
        s_ftp.reset();
        s_source.reset();
    }

protected:
    void SetUp() override
    {
        const int protocol = GetParam();
        // Only the server that the current parameter needs is looked at, so the folder variant
        // runs even on a machine where neither server starts.
        if (protocol == AUTOUPDATE_PROTOCOL_HTTP && !s_http->Started())
            MIRENTOL_SKIP_OR_FAIL_UNDER_CI("no local HTTP server: " << s_http->Why().toStdString());
        if (protocol == AUTOUPDATE_PROTOCOL_FTP && !s_ftp->Started())
            MIRENTOL_SKIP_OR_FAIL_UNDER_CI("no local FTP server (python3-pyftpdlib): " << s_ftp->Why().toStdString());
        // The program folder lies one level below the temporary folder, so tests can put things
        // beside it that are outside for the engine but still removed with m_dir. The trailing
        // slash is needed: names are appended to m_program directly.
        m_program = m_dir.Path() + QStringLiteral("/prog/");
        QDir().mkpath(m_program);
        // Program folder and clock are static in CAutoUpdate and so hold for all engines that a
        // test creates; TearDown has to take both back.
        CAutoUpdate::SetProgramFolder(m_program);
        // A fixed time makes the next update predictable. At 08:00 on 8 April the daily 06:00 has
        // already passed, so the next one is 9 April at 06:00.
        CAutoUpdate::SetClock([] { return AutoUpdateTime(2026, 4, 8, 8, 0); });
        // The folder is shared by the suite. A list or file left by an earlier test could
        // otherwise be found, for example a versioned list where only the plain name should exist.
        QDir(s_source->Path()).removeRecursively();
        QDir().mkpath(s_source->Path());
    }
    // Without this the temporary folder and the fixed time would reach into later tests of the
    // same process.
    void TearDown() override
    {
        CAutoUpdate::SetProgramFolder(QString());
        CAutoUpdate::SetClock(nullptr);
    }

    // Builds settings for the protocol of the current parameter. The rest is the same for the
    // three variants, so one expectation usually fits them all; the user name and password are
    // filled in even where the source is a plain folder.
    AutoUpdateSettings Settings() const
    {
        AutoUpdateSettings settings;
        settings.protocol = GetParam();
        // The folder path gets its closing slash here, as file names are joined to the base.
        settings.baseDir = GetParam() == AUTOUPDATE_PROTOCOL_HTTP  ? s_http->BaseUrl()
                           : GetParam() == AUTOUPDATE_PROTOCOL_FTP ? s_ftp->BaseUrl()
                                                                   : s_source->Path() + QLatin1Char('/');
        settings.userName = QString::fromLatin1(CLocalUpdateServer::kFtpUser);
        settings.password = QString::fromLatin1(CLocalUpdateServer::kFtpPassword);
        settings.schedule = QStringLiteral("DAILY|06:00");
        settings.packages = QStringLiteral("all");
        return settings;
    }
    // Creates the subfolders of the name first, so that callers can write docs/run.sh into an
    // empty source.
    static void Source(const QString& name, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(s_source->File(name)).absolutePath());
        s_source->Write(name, content);
    }
    // Writes under the versioned name, which the engine asks for before the plain one. A second
    // call replaces the former list, which the table-driven tests use to move from case to case.
    static void List(const QByteArray& entries)
    {
        Source(QStringLiteral("AutoUpdateList.1.0.0.0.xml"), "<autoupdate>" + entries + "</autoupdate>");
    }
    // The ASSERT leaves only this helper, not the test that called it: a failed open is reported,
    // but the test carries on.
    void Installed(const QString& name, const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(m_program + name).absolutePath());
        QFile file(m_program + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray Read(const QString& name) const { return TestSupport::ReadFile(m_program + name); }
    // Loads the list and updates; the result bits (-1 when the list did not load).
    int Run(CAutoUpdate& engine, AutoUpdateSettings settings)
    {
        // The settings arrive as a copy, so the caller's object keeps its values and can be
        // compared with the engine's afterwards. Note that -1 has all bits set: a mask such as
        // result & UPDATE_RESULT_ERROR also matches a list that failed to load.
        if (!engine.Init(settings) || !engine.LoadUpdateList())
            return -1;
        return engine.UpdateFiles();
    }

    static std::unique_ptr<TestSupport::TempDir> s_source;
    static std::unique_ptr<CLocalUpdateServer> s_http;
    static std::unique_ptr<CLocalUpdateServer> s_ftp;
    // Unlike the static members above, this folder belongs to a single test, and with it the
    // installed files.
    TestSupport::TempDir m_dir;
    QString m_program;
};

std::unique_ptr<TestSupport::TempDir> AutoUpdateEngine::s_source;
std::unique_ptr<CLocalUpdateServer> AutoUpdateEngine::s_http;
std::unique_ptr<CLocalUpdateServer> AutoUpdateEngine::s_ftp;

// Each case fills the source and program folders, runs one update and compares four things: the
// result bits, the files on disk, the names that were fetched and the next update time. A case
// that expects no fetch thus also proves that the decision fell before any download.
TEST_P(AutoUpdateEngine, UpdateListsInstallWhatIsDueAndCheckedOnly)
{
    const QByteArray tool = "new tool\n";
    const QByteArray zipped(3000, 'z');
    const struct
    {
        // Not only a label: a name that starts with "zip" makes the loop build an archive for the
        // case.
        const char* name;
        // Paths relative to the source folder, with their content.
        QList<QPair<QString, QByteArray>> source;
        QList<QPair<QString, QByteArray>> installed;
        QByteArray entries;
        const char* packages;
        // Compared as a whole number, so an unexpected extra bit fails too. Cases that fetch a
        // file not yet installed expect 0x10000000 in addition; those whose file already exists
        // expect plain 0x1. A file missing at the source gives 0x40 for a folder and 0x20 for the
        // servers.
        int result;
        QList<QPair<QString, QByteArray>> expected; // null content: must not exist
        // The downloads after the list, in order. A zip entry is fetched under its source name
        // with .zip added, and a file refused for its hash still appears here because it had to be
        // loaded first.
        QStringList fetched;
    } cases[] = {
        {"missing file",
         {{"bin/tool.dat", tool}},
         {},
         EngineTestEntry("bin/tool.dat", "", "FILE", EngineTestMd5(tool), "sizekb=\"1\""),
         "all",
         0x10000001,
         {{"bin/tool.dat", tool}},
         {"bin/tool.dat"}},
        {"newer version",
         {{"bin/tool.dat", tool}},
         {{"bin/tool.dat", "old"}},
         EngineTestEntry("bin/tool.dat", "", "FILE|UPDATE_EXISTING|IGNORE_HASH", {}, "version=\"1.0.0.1\""),
         "all",
         0x1,
         {{"bin/tool.dat", tool}},
         {"bin/tool.dat"}},
        {"same version",
         {{"bin/tool.dat", tool}},
         {{"bin/tool.dat", "old"}},
         EngineTestEntry("bin/tool.dat", "", "FILE|UPDATE_EXISTING|IGNORE_HASH", {}, "version=\"0.0.0.0\""),
         "all",
         0x1,
         {{"bin/tool.dat", "old"}},
         {}},
        {"existing without UPDATE_EXISTING",
         {{"bin/tool.dat", tool}},
         {{"bin/tool.dat", "old"}},
         EngineTestEntry("bin/tool.dat", "", "FILE", EngineTestMd5(tool), "version=\"9.0\""),
         "all",
         0x1,
         {{"bin/tool.dat", "old"}},
         {}},
        {"equal hash",
         {{"bin/tool.dat", tool}},
         {{"bin/tool.dat", tool}},
         EngineTestEntry("bin/tool.dat", "", "FILE|UPDATE_EXISTING", EngineTestMd5(tool), "version=\"2.0\""),
         "all",
         0x1,
         {{"bin/tool.dat", tool}},
         {}},
        {"packages",
         {{"a.dat", "a"}, {"b.dat", "b"}},
         {},
         EngineTestEntry("a.dat", "", "FILE", EngineTestMd5("a"), "packages=\"pro, lite\"") +
             EngineTestEntry("b.dat", "", "FILE", EngineTestMd5("b"), "packages=\"pro\""),
         "basic,lite",
         0x10000001,
         {{"a.dat", "a"}, {"b.dat", QByteArray()}},
         {"a.dat"}},
        {"folder and change log",
         {{"docs/changes_de.txt", "Neu"}, {"docs/run.sh", "#!/bin/sh\n"}},
         {},
         EngineTestEntry("logs", "%CURRENTDIR%logs", "DIR") +
             EngineTestEntry("docs/changes_de.txt", "", "FILE|CHANGELOG", EngineTestMd5("Neu")) +
             EngineTestEntry("docs/run.sh", "", "FILE|CHANGELOG", EngineTestMd5("#!/bin/sh\n")),
         "all",
         0x10000001,
         {{"docs/changes_de.txt", "Neu"}, {"docs/run.sh", "#!/bin/sh\n"}},
         {"docs/changes_de.txt", "docs/run.sh"}},
        {"zip whose entry climbs out",
         {},
         {},
         EngineTestEntry("pkg/data.bin", "", "FILE|COMPRESSION_ZIP", EngineTestMd5(zipped), "sizekb=\"3\""),
         "all",
         0x10000001,
         {{"pkg/data.bin", zipped}, {"../x", QByteArray()}, {"x", QByteArray()}},
         {"pkg/data.bin.zip"}},
        {"hash mismatch",
         {{"bin/tool.dat", tool}},
         {},
         EngineTestEntry("bin/tool.dat", "", "FILE", EngineTestMd5("something else")),
         "all",
         0x10000024,
         {{"bin/tool.dat", QByteArray()}},
         {"bin/tool.dat"}},
        {"missing at the source",
         {},
         {},
         EngineTestEntry("bin/gone.dat", "", "FILE", EngineTestMd5(tool)),
         "all",
         GetParam() == AUTOUPDATE_PROTOCOL_FILE ? 0x10000044 : 0x10000024,
         {{"bin/gone.dat", QByteArray()}},
         {"bin/gone.dat"}},
        {"destinations outside",
         {{"bin/tool.dat", tool}},
         {},
         EngineTestEntry("bin/tool.dat", "%CURRENTDIR%../../escaped.dat", "FILE", EngineTestMd5(tool)) +
             EngineTestEntry("bin/tool.dat", m_dir.File(QStringLiteral("absolute.dat")), "FILE", EngineTestMd5(tool)) +
             EngineTestEntry("bin/tool.dat", "%SYSTEM%%FILE%", "FILE", EngineTestMd5(tool)),
         "all",
         0x4,
         {{"../escaped.dat", QByteArray()}, {"../../escaped.dat", QByteArray()}, {"../absolute.dat", QByteArray()}},
         {}},
    };
    // SetUp runs once for the whole table, so both folders are emptied again for each case;
    // otherwise the file installed by "missing file" would already be there for the next one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QDir(s_source->Path()).removeRecursively();
        QDir(m_program).removeRecursively();
        QDir().mkpath(m_program);
        for (const auto& [name, content] : c.source)
            Source(name, content);
        // The content must end up in pkg/data.bin, the destination of the list entry, whatever
        // name the archive holds. The case therefore also expects that neither ../x nor x appears.
        if (QString::fromLatin1(c.name).startsWith(QLatin1String("zip")))
        {
            // An archive whose only entry is named "../x" (written as "..Ax" and renamed in place).
            Source(QStringLiteral("..Ax"), zipped);
            QDir().mkpath(s_source->File(QStringLiteral("pkg")));
            QProcess zip;
            zip.setWorkingDirectory(s_source->Path());
            zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("pkg/data.bin.zip"), QStringLiteral("..Ax")});
            // The exit code is read only after the process has finished within ten seconds, as it
            // means nothing before that.
            ASSERT_TRUE(zip.waitForFinished(10000) && zip.exitCode() == 0) << "zip is needed";
            QByteArray archive = TestSupport::ReadFile(s_source->File(QStringLiteral("pkg/data.bin.zip")));
            // Both names are four bytes long, so the lengths and offsets stored in the archive
            // stay right. The replacement changes the name in the local header and in the central
            // directory alike, and the checksum covers only the content.
            archive.replace("..Ax", "../x");
            Source(QStringLiteral("pkg/data.bin.zip"), archive);
            QFile::remove(s_source->File(QStringLiteral("..Ax")));
        }
        for (const auto& [name, content] : c.installed)
            Installed(name, content);
        List(c.entries);

        // Declared before the engine and so destroyed after it: the receiver outlives the engine
        // that was given its address.
        CEngineTestProgress progress;
        CAutoUpdate engine;
        engine.SetProgressWindow(&progress);
        AutoUpdateSettings settings = Settings();
        settings.packages = QString::fromLatin1(c.packages);
        const int result = Run(engine, settings);
        EXPECT_EQ(result, c.result) << QString::number(result, 16).toStdString();
        for (const auto& [name, content] : c.expected)
        {
            // A null array stands for "must not exist". An empty but non-null one, such as "",
            // would instead demand an empty file, so the two must not be mixed up in the table.
            if (content.isNull())
                EXPECT_FALSE(QFileInfo::exists(m_program + name)) << name.toStdString();
            else
                EXPECT_EQ(Read(name), content) << name.toStdString();
        }
        QStringList fetched = progress.files;
        // takeFirst must not be called on an empty list, so the test stops here if nothing was
        // announced.
        ASSERT_FALSE(fetched.isEmpty());
        // The list itself is announced like a file and comes first. It is taken off so that the
        // table needs to name only the downloads that differ.
        EXPECT_EQ(fetched.takeFirst(), QStringLiteral("AutoUpdateList.1.0.0.0.xml"));
        EXPECT_EQ(fetched, c.fetched);
        // Only a run without the error bit moves the schedule on, here to 9 April 06:00. After an
        // error the time stays as it was passed in.
        if (!(result & UPDATE_RESULT_ERROR))
            EXPECT_EQ(engine.GetSettings().nextAutoUpdate, AutoUpdateTime(2026, 4, 9, 6, 0));
        else
            EXPECT_EQ(engine.GetSettings().nextAutoUpdate, settings.nextAutoUpdate);
    }
}

// Four entries carry the CHANGELOG flag, but only two may be offered. The script has a valid hash
// and is still left out, and the text file without a hash is left out although its kind would fit.
TEST_P(AutoUpdateEngine, ChangeLogIsOnlyACheckedDocument)
{
    Source(QStringLiteral("docs/changes_de.txt"), "Neu");
    Source(QStringLiteral("docs/changes_en.txt"), "New");
    Source(QStringLiteral("docs/run.sh"), "#!/bin/sh\n");
    Source(QStringLiteral("docs/unchecked.txt"), "?");
    List(EngineTestEntry("docs/changes_de.txt", "", "FILE|CHANGELOG", EngineTestMd5("Neu")) +
         EngineTestEntry("docs/changes_en.txt", "", "FILE|CHANGELOG", EngineTestMd5("New")) +
         EngineTestEntry("docs/run.sh", "", "FILE|CHANGELOG", EngineTestMd5("#!/bin/sh\n")) +
         EngineTestEntry("docs/unchecked.txt", "", "FILE|CHANGELOG"));
    CAutoUpdate engine;
    ASSERT_EQ(Run(engine, Settings()), 0x10000001);
    // The paths are absolute and come in the order of the list entries.
    EXPECT_EQ(engine.GetChangeLogFiles(),
              QStringList({m_program + QStringLiteral("docs/changes_de.txt"), m_program + QStringLiteral("docs/changes_en.txt")}));
    EXPECT_TRUE(QFileInfo(m_program + QStringLiteral("docs/run.sh")).isExecutable()) << "a new script can run";
}

// IGNORE_VERSION leaves the hash to decide. If the comparison minded upper and lower case, the
// download would be refused or the file fetched again on each run.
TEST_P(AutoUpdateEngine, UpperCaseHashInstallsOnce)
{
    const QByteArray tool = "new tool\n";
    Source(QStringLiteral("bin/tool.dat"), tool);
    Installed(QStringLiteral("bin/tool.dat"), "old");
    List(EngineTestEntry("bin/tool.dat", "", "FILE|UPDATE_EXISTING|IGNORE_VERSION", EngineTestMd5(tool).toUpper()));
    // The first run announces the list and the tool, so two names; the second finds the hash of
    // the installed file equal and announces only the list. Both end with 0x1.
    for (int run = 0; run < 2; ++run)
    {
        CEngineTestProgress progress;
        CAutoUpdate engine;
        engine.SetProgressWindow(&progress);
        EXPECT_EQ(Run(engine, Settings()), 0x1);
        EXPECT_EQ(Read(QStringLiteral("bin/tool.dat")), tool);
        EXPECT_EQ(progress.files.size(), run == 0 ? 2 : 1) << "run " << run;
    }
}

TEST_P(AutoUpdateEngine, ProgressCountsKilobytesAndTheFallbackListName)
{
    const QByteArray data(3000, 'd');
    Source(QStringLiteral("big.dat"), data);
    // Only the plain list name exists at the source.
    Source(QStringLiteral("AutoUpdateList.xml"),
           "<autoupdate>" + EngineTestEntry("big.dat", "", "FILE", EngineTestMd5(data), "sizekb=\"3\"") + "</autoupdate>");
    CEngineTestProgress progress;
    CAutoUpdate engine;
    engine.SetProgressWindow(&progress);
    // The versioned name is tried first and is not found. That alone is no error, as the result
    // shows.
    ASSERT_EQ(Run(engine, Settings()), 0x10000001);
    EXPECT_EQ(engine.GetUpdateListName(), QStringLiteral("AutoUpdateList.xml"));
    EXPECT_EQ(progress.files, QStringList({QStringLiteral("AutoUpdateList.1.0.0.0.xml"), QStringLiteral("AutoUpdateList.xml"),
                                           QStringLiteral("big.dat")}));
    // The two list attempts announce 0, since the size of a list is not known beforehand; 3 is the
    // sizekb of big.dat.
    EXPECT_EQ(progress.sizes, QList<int>({0, 0, 3}));
    // The counts of kilobytes and ends are checked only for the two servers. There an end message
    // is expected for each of the three announced names, even for the list that does not exist.
    if (GetParam() != AUTOUPDATE_PROTOCOL_FILE)
    {
        // 0, 1 and 2 whole kilobytes of the file, and one message for the short list.
        EXPECT_EQ(progress.kilobytes, 3 + 1);
        EXPECT_EQ(progress.ends, 3);
    }
    EXPECT_TRUE(QDir(m_program).entryList(QDir::Files).contains(QStringLiteral("big.dat")));
}

TEST_P(AutoUpdateEngine, ALockedDestinationIsHandedToTheUpdater)
{
    // A program that runs from the destination cannot be written: the updater gets it.
    Installed(QStringLiteral("Mirentol"), TestSupport::ReadFile(QStringLiteral("/bin/sleep")));
    // Installed writes a plain file, so the right to execute has to be added before it can start.
    // Write permission stays, so that the refusal comes from the running program and not from the
    // file mode.
    QFile::setPermissions(m_program + QStringLiteral("Mirentol"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner);
    QProcess running;
    // Thirty seconds are far longer than the update takes: the program has to be running during
    // the whole of Run.
    running.start(m_program + QStringLiteral("Mirentol"), {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted(5000));
    const QByteArray newProgram = "#!/bin/sh\necho new\n";
    Source(QStringLiteral("Mirentol"), newProgram);
    Source(QStringLiteral("readme.txt"), "read me");
    // The id matters here, because a locked entry is reported by it. The locked entry stands first
    // on purpose: readme.txt after it shows that the update goes on past a file it cannot write.
    List("<updateentry id=\"main\" source=\"" + ScrambleText(QStringLiteral("Mirentol")).toUtf8() +
         "\" flags=\"FILE|UPDATE_EXISTING|IGNORE_VERSION\" hash=\"" + EngineTestMd5(newProgram).toUtf8() + "\"/>" +
         EngineTestEntry("readme.txt", "", "FILE", EngineTestMd5("read me")));

    // The updater: a script that writes down what it was given.
    const QString updater = m_program + QStringLiteral("AutoUpdate");
    const QString record = m_dir.File(QStringLiteral("updater-arguments"));
    // Records the argument count and the first two arguments. The text goes to a .part file that
    // is then renamed, so the loop below, which waits for the final name, cannot read a
    // half-written record.
    Installed(QStringLiteral("AutoUpdate"), "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$2\" > \"" + record.toUtf8() + ".part\"\nmv \"" +
                                                 record.toUtf8() + ".part\" \"" + record.toUtf8() + "\"\n");
    QFile::setPermissions(updater, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    CAutoUpdate engine;
    const int result = Run(engine, Settings());
    // Stopped before the checks, so that the process is gone whatever they find. The destination
    // was locked only for the time of Run.
    running.kill();
    running.waitForFinished(5000);
    // 0x2 takes the place of the 0x1 of a finished update: a file is still waiting for the
    // updater.
    EXPECT_EQ(result, 0x10000002);
    EXPECT_EQ(engine.GetLockedEntryIds(), QStringList{QStringLiteral("main")});
    EXPECT_EQ(Read(QStringLiteral("readme.txt")), "read me") << "the free files are installed at once";
    EXPECT_NE(Read(QStringLiteral("Mirentol")), newProgram);
    // A waiting file does not count as an error, so the schedule moves on as after a complete
    // update.
    EXPECT_EQ(engine.GetSettings().nextAutoUpdate, AutoUpdateTime(2026, 4, 9, 6, 0));

    ASSERT_TRUE(engine.RestartAndUpdate(updater, m_program + QStringLiteral("Mirentol"), 0));
    // The ids of the locked entries lie beside the program, one to a line with CR and LF, for the
    // updater to pick up.
    EXPECT_EQ(Read(QStringLiteral("SharedFiles.tmp")), "main\r\n");
    EXPECT_TRUE(QFileInfo::exists(m_program + QStringLiteral("AutoUpdate.xml")));
    // The updater runs on its own, so its record may come later than the return of
    // RestartAndUpdate. The loop waits up to 100 times 50 ms, that is five seconds.
    for (int i = 0; i < 100 && !QFileInfo::exists(record); ++i)
        QThread::msleep(50);
    // Two arguments are expected: first the path of the updater itself, then the program to start.
    EXPECT_EQ(TestSupport::ReadFile(record), "2\n" + updater.toUtf8() + "\n" + m_program.toUtf8() + "Mirentol\n");

    CAutoUpdate missing;
    // An updater that does not exist must be reported to the caller, who would otherwise quit for
    // a hand-over that never happens.
    EXPECT_FALSE(missing.RestartAndUpdate(m_program + QStringLiteral("NoUpdater"), m_program + QStringLiteral("Mirentol"), 0));
}

TEST_P(AutoUpdateEngine, UpdateReplacingItsOwnSettingsKeepsThem)
{
    CAutoUpdate writer;
    AutoUpdateSettings shipped = Settings();
    // The schedule differs from the DAILY one in Settings(), so the shipped file and the program's
    // own can be told apart by their text.
    shipped.schedule = QStringLiteral("WEEKLY|0100000|06:00");
    TestSupport::TempDir shippedDir;
    // Written to a folder of its own, because the bytes are needed as the source file and for the
    // hash before anything is installed.
    ASSERT_TRUE(writer.SaveSettingsToFile(shipped, shippedDir.File(QStringLiteral("AutoUpdate.xml")), TRUE));
    const QByteArray shippedText = TestSupport::ReadFile(shippedDir.File(QStringLiteral("AutoUpdate.xml")));
    Source(QStringLiteral("AutoUpdate.xml"), shippedText);
    List(EngineTestEntry("AutoUpdate.xml", "", "FILE|UPDATE_EXISTING|IGNORE_VERSION", EngineTestMd5(shippedText)));
    CAutoUpdate engine;
    const QString own = m_program + QStringLiteral("AutoUpdate.xml");
    // The own file has to exist before the run, so that the update replaces it instead of adding
    // it.
    ASSERT_TRUE(engine.SaveSettingsToFile(Settings(), own, TRUE));
    ASSERT_EQ(Run(engine, Settings()), 0x1);
    EXPECT_TRUE(engine.IsSettingsReplaced());
    // After the replacement a save with FALSE reports success but leaves the file alone. If it
    // wrote, the DAILY schedule of this run would overwrite the WEEKLY one that the update has
    // just delivered.
    EXPECT_TRUE(engine.SaveSettingsToFile(engine.GetSettings(), own, FALSE));
    EXPECT_EQ(TestSupport::ReadFile(own), shippedText);
}

TEST_P(AutoUpdateEngine, DestinationsAreJudgedWhereTheyReallyLie)
{
    // Beside the program folder: a folder and a file of someone else's that links lead to.
    const QString outside = m_dir.File(QStringLiteral("outside"));
    QDir().mkpath(outside);
    m_dir.Write(QStringLiteral("outside/victim.dat"), "victim");
    QDir().mkpath(m_program + QStringLiteral("versions/2"));
    // QFile::link takes the target first and the link second. Two links lead out of the program
    // folder, one to a folder and one to a file; the third stays inside and must go on working.
    ASSERT_TRUE(QFile::link(outside, m_program + QStringLiteral("linked")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/victim.dat"), m_program + QStringLiteral("tool.dat")));
    ASSERT_TRUE(QFile::link(m_program + QStringLiteral("versions/2"), m_program + QStringLiteral("current")));

    // A desktop and a documents folder that are the home folder itself.
    TestSupport::DesktopFolders desktop;
    const QString home = m_dir.File(QStringLiteral("home"));
    // The .ssh folder exists beforehand, so a missing parent folder cannot be the reason why
    // nothing is written there.
    QDir().mkpath(home + QStringLiteral("/.ssh"));
    TestSupport::ScopedEnv homeVariable("HOME", QFile::encodeName(home).constData());
    // One path is the home folder itself and the other has a slash at its end: both spellings have
    // to be recognised as the home folder.
    desktop.Write(QStringLiteral("config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME\"\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n");

    const QByteArray data = "new content\n";
    Source(QStringLiteral("data.dat"), data);
    const QString hash = EngineTestMd5(data);
    const struct
    {
        const char* name;
        QByteArray entry;
        QString written; // where the content lands; empty: nowhere
        // Paths that must not exist afterwards. The list is empty for the link tool.dat, whose
        // target does exist; its content is checked after the loop.
        QStringList untouched;
    } cases[] = {
        {"a file through a linked folder", EngineTestEntry("data.dat", "%CURRENTDIR%linked\\evil.dat", "FILE", hash),
         QString(), {outside + QStringLiteral("/evil.dat")}},
        {"a folder through a linked folder", EngineTestEntry("x", "%CURRENTDIR%linked\\made", "DIR"), QString(),
         {outside + QStringLiteral("/made")}},
        {"a destination that is a link", EngineTestEntry("data.dat", "%CURRENTDIR%tool.dat", "FILE|UPDATE_EXISTING|IGNORE_VERSION", hash),
         QString(), {}},
        {"the desktop as home folder", EngineTestEntry("data.dat", "%DESKTOP%\\.bashrc", "FILE", hash), QString(),
         {home + QStringLiteral("/.bashrc")}},
        {"the documents as home folder",
         EngineTestEntry("data.dat", "%MYDOCUMENTS%\\.ssh\\authorized_keys", "FILE", hash), QString(),
         {home + QStringLiteral("/.ssh/authorized_keys")}},
        {"a linked folder that stays inside", EngineTestEntry("data.dat", "%CURRENTDIR%current\\data.dat", "FILE", hash),
         m_program + QStringLiteral("versions/2/data.dat"), {}},
    };
    // The program folder is not emptied between the cases, because the links made above are needed
    // throughout.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        List(c.entry);
        CAutoUpdate engine;
        const int result = Run(engine, Settings());
        // Only the error and done bits are compared. The other bits differ between the cases and
        // are of no interest here.
        EXPECT_EQ(result & (UPDATE_RESULT_ERROR | UPDATE_RESULT_DONE), c.written.isEmpty() ? 0x4 : 0x1)
            << QString::number(result, 16).toStdString();
        for (const QString& path : c.untouched)
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
        if (!c.written.isEmpty())
        {
            EXPECT_EQ(TestSupport::ReadFile(c.written), data);
        }
    }
    // These checks cover all cases together. The linked file keeps its content, and the link is
    // still a link, so it was neither written through nor replaced by a plain file.
    EXPECT_EQ(TestSupport::ReadFile(outside + QStringLiteral("/victim.dat")), "victim");
    EXPECT_TRUE(QFileInfo(m_program + QStringLiteral("tool.dat")).isSymLink());
    // The hidden filter is needed to see names that begin with a dot, the very ones the two home
    // folder cases aim at.
    EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral(".ssh")});
    EXPECT_TRUE(QDir(home + QStringLiteral("/.ssh")).isEmpty());

    // With a desktop of its own the user's desktop receives files again.
    desktop.Write(QStringLiteral("config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    List(EngineTestEntry("data.dat", "%DESKTOP%\\readme.dat", "FILE", hash));
    CAutoUpdate engine;
    EXPECT_EQ(Run(engine, Settings()), 0x10000001);
    EXPECT_EQ(TestSupport::ReadFile(home + QStringLiteral("/Desktop/readme.dat")), data);
}

TEST_P(AutoUpdateEngine, FilesBeyondTheirBoundAreRefused)
{
    // Bounds small enough for a test: 64 KiB for the list, 256 KiB for a file.
    CAutoUpdate::SetSizeBounds(64 * 1024, 256 * 1024);
    struct Restore
    {
        // The bounds are static, so they must be put back even when an ASSERT leaves the test
        // early; a destructor does that on each way out.
        ~Restore() { CAutoUpdate::SetSizeBounds(0, 0); }
    } restore;
    // Without an announced size the general bound of 262144 bytes holds. An announced 1 kB narrows
    // it to 2048 bytes, while 1000 kB would be 1024000 bytes and is cut down to the general bound.
    EXPECT_EQ(CAutoUpdate::FileLimit(0), 256 * 1024);
    EXPECT_EQ(CAutoUpdate::FileLimit(1), 2048);
    EXPECT_EQ(CAutoUpdate::FileLimit(1000), 256 * 1024);

    // A file that announces 1 kB and holds 3000 bytes; one that announces nothing and exceeds the
    // bound; an archive whose single entry unpacks to 4 MiB of zeros.
    const QByteArray small(3000, 's');
    // 300 times 1024 is 307200 bytes, above the 262144 allowed.
    const QByteArray large(300 * 1024, 'l');
    Source(QStringLiteral("small.dat"), small);
    Source(QStringLiteral("large.dat"), large);
    Source(QStringLiteral("zeros.dat"), QByteArray(4 << 20, '\0'));
    QProcess zip;
    zip.setWorkingDirectory(s_source->Path());
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("bomb.dat.zip"), QStringLiteral("zeros.dat")});
    ASSERT_TRUE(zip.waitForFinished(20000) && zip.exitCode() == 0) << "zip is needed";
    QFile::remove(s_source->File(QStringLiteral("zeros.dat")));
    // The archive itself has to be far below the file bound, so that its refusal can only come
    // from the unpacked size and not from the download.
    ASSERT_LT(QFileInfo(s_source->File(QStringLiteral("bomb.dat.zip"))).size(), 64 * 1024);
    // 2000 bytes with an announced 2 kB: the counterpart that must pass, so that the bounds are
    // seen to refuse no more than they should.
    const QByteArray fitting(2000, 'f');
    Source(QStringLiteral("fitting.dat"), fitting);

    CTraceLogCapture capture;
    CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("AutoUpdateEngineTest", LOG_PARENT);
    const struct
    {
        const char* name;
        QByteArray entry;
        int result;
        // A part of the expected log line, in UTF-8, or null for the one case that succeeds. The
        // number in it shows which of the two bounds took effect.
        const char* line;
    } cases[] = {
        {"more than announced", EngineTestEntry("small.dat", "", "FILE", EngineTestMd5(small), "sizekb=\"1\""),
         0x10000424, "größer als 2048 Bytes"},
        {"beyond the bound", EngineTestEntry("large.dat", "", "FILE", EngineTestMd5(large)), 0x10000424,
         "größer als 262144 Bytes"},
        {"zip bomb", EngineTestEntry("bomb.dat", "", "FILE|COMPRESSION_ZIP", EngineTestMd5("?")), 0x10000484,
         "bomb.dat entpackt größer als 262144 Bytes: abgebrochen"},
        {"within the announcement", EngineTestEntry("fitting.dat", "", "FILE", EngineTestMd5(fitting), "sizekb=\"2\""),
         0x10000001, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QDir(m_program).removeRecursively();
        QDir().mkpath(m_program);
        List(c.entry);
        CAutoUpdate engine;
        engine.SetTraceLog(&logger);
        // Remembers the end of the log, so that Lines(mark) gives only what this case has written
        // and not a matching line of an earlier one.
        const qsizetype mark = capture.Mark();
        const int result = Run(engine, Settings());
        EXPECT_EQ(result, c.result) << QString::number(result, 16).toStdString();
        // After a refusal the folder must hold no file at all, which also rules out a partly
        // written one.
        EXPECT_EQ(QDir(m_program).entryList(QDir::Files), c.line ? QStringList() : QStringList{QStringLiteral("fitting.dat")});
        if (c.line)
        {
            EXPECT_TRUE(capture.Lines(mark).join(QLatin1Char('\n')).contains(QString::fromUtf8(c.line)))
                << capture.Lines(mark).join(QLatin1Char('\n')).toStdString();
        }
    }

    // A list beyond its bound is not read, under either name.
    Source(QStringLiteral("AutoUpdateList.1.0.0.0.xml"),
           "<autoupdate>" + EngineTestEntry("fitting.dat", "", "FILE").repeated(2000) + "</autoupdate>");
    // The same content goes under the plain name. Otherwise the engine could fall back to that
    // name and fail only because the file is missing.
    Source(QStringLiteral("AutoUpdateList.xml"), TestSupport::ReadFile(s_source->File(QStringLiteral("AutoUpdateList.1.0.0.0.xml"))));
    ASSERT_GT(QFileInfo(s_source->File(QStringLiteral("AutoUpdateList.xml"))).size(), 64 * 1024);
    CAutoUpdate engine;
    engine.SetTraceLog(&logger);
    const qsizetype mark = capture.Mark();
    // Run gives -1 since no list was loaded, and no entries may be left from the part that was
    // read.
    EXPECT_EQ(Run(engine, Settings()), -1);
    EXPECT_TRUE(engine.GetUpdateEntries().isEmpty());
    // 65536 is the list bound of 64 times 1024 bytes, so the log names the reason for the refusal.
    EXPECT_TRUE(capture.Lines(mark).join(QLatin1Char('\n')).contains(QStringLiteral("65536")));
}

// Does not use the fixture, as only the folder protocol is concerned and no server is needed. It
// therefore sets the program folder itself and resets it at the end.
TEST(AutoUpdateFolderSource, GivesOnlyFilesInsideItsFolder)
{
    TestSupport::TempDir dir;
    const QString source = dir.File(QStringLiteral("source"));
    const QString program = dir.File(QStringLiteral("prog/"));
    QDir().mkpath(program);
    // The secret lies beside the source folder: one case reaches for it with "..", two through a
    // link.
    dir.Write(QStringLiteral("secret/key.dat"), "secret");
    dir.Write(QStringLiteral("source/real.dat"), "real");
    // The write to source/real.dat has to come before, because a link can only be made in a folder
    // that exists.
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("secret")), source + QStringLiteral("/linked")));
    ASSERT_TRUE(QFile::link(source + QStringLiteral("/real.dat"), source + QStringLiteral("/alias.dat")));
    CAutoUpdate::SetProgramFolder(program);
    const struct
    {
        // The third case repeats the second with a backslash, which must count as a separator too
        // and not slip past the check.
        const char* source;
        int result;
        QByteArray installed;
    } cases[] = {
        {"../secret/key.dat", 0x10000024, QByteArray()},
        {"linked/key.dat", 0x10000024, QByteArray()},
        {"linked\\key.dat", 0x10000024, QByteArray()},
        {"alias.dat", 0x10000001, "real"}, // a link that stays inside
    };
    for (const auto& c : cases)
    {
        QDir(program).removeRecursively();
        QDir().mkpath(program);
        // IGNORE_HASH takes the hash out of play, so only the check of the source path can stop
        // the copy. The fixed destination copy.dat keeps the place to look at the same for all
        // cases.
        dir.Write(QStringLiteral("source/AutoUpdateList.1.0.0.0.xml"),
                  "<autoupdate>" +
                      EngineTestEntry(QString::fromLatin1(c.source), QStringLiteral("%CURRENTDIR%copy.dat"), "FILE|IGNORE_HASH") +
                      "</autoupdate>");
        AutoUpdateSettings settings;
        settings.protocol = AUTOUPDATE_PROTOCOL_FILE;
        settings.baseDir = source + QLatin1Char('/');
        CAutoUpdate engine;
        ASSERT_TRUE(engine.Init(settings));
        ASSERT_TRUE(engine.LoadUpdateList());
        // The refusal gives 0x24 in its lower bits, unlike the 0x44 that a folder source gives for
        // a file that is simply missing.
        EXPECT_EQ(engine.UpdateFiles(), c.result) << c.source;
        // Qt treats a null and an empty array as equal, so the refused cases pass only if nothing
        // of the secret has reached the copy.
        EXPECT_EQ(TestSupport::ReadFile(program + QStringLiteral("copy.dat")), c.installed) << c.source;
    }
    CAutoUpdate::SetProgramFolder(QString());
}

// Runs each TEST_P above three times, once for each protocol. The casts are needed because the
// fixture takes plain int parameters.
INSTANTIATE_TEST_SUITE_P(Sources, AutoUpdateEngine,
                         ::testing::Values(int(AUTOUPDATE_PROTOCOL_HTTP), int(AUTOUPDATE_PROTOCOL_FTP),
                                           int(AUTOUPDATE_PROTOCOL_FILE)),
                         [](const ::testing::TestParamInfo<int>& info)
                         {
                             // The text becomes the end of the test name, such as
                             // UpperCaseHashInstallsOnce/Http. GoogleTest demands that it is
                             // unique and made of letters, digits and underscores.
                             return info.param == AUTOUPDATE_PROTOCOL_HTTP  ? std::string("Http")
                                    : info.param == AUTOUPDATE_PROTOCOL_FTP ? std::string("Ftp")
                                                                            : std::string("Folder");
                         });
