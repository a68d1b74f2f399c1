// Device entries, driven through a folder that plays the Windows CE device.
#include "AutoUpdate.h"
#include "ScrambleText.h"

#include "TestSupport.h"

#include "CeDevice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <memory>

// A device whose file system is a folder; device paths ("\Windows\x.dll") lie below it.
class CFolderCeDevice : public Platform::CCeDevice
{
public:
    explicit CFolderCeDevice(const QString& root) : m_root(root) {}

    bool IsSupported() const override { return true; }
    bool Connect(int) override
    {
        // Counts attempts whether or not they succeed, so a test can tell how often the engine
        // tried to reach the device.
        ++connects;
        return answers;
    }
    void Disconnect() override {}
    int LastError() const override { return 5; }
    QString ErrorText(int) const override { return QStringLiteral("denied"); }
    bool GetVersion(int& major, int& minor, int& build, QString& service) override
    {
        major = majorVersion;
        minor = 0;
        build = 1;
        service = QString();
        return true;
    }
    int ProcessorArchitecture() override { return processor; }
    // Folder 38 comes back empty while other numbers give a made-up name, so 5 becomes \Special5.
    // The %PROGRAMS% case below expects \Programme, a name that only ReadRegistryString supplies.
    QString SpecialFolder(int folder) override { return folder == 38 ? QString() : QStringLiteral("\\Special%1").arg(folder); }
    bool ReadRegistryString(const QString&, const QString& name, QString& value) override
    {
        // The value is filled in for any name, but only TopDir reports success, so a caller has to
        // go by the return value.
        value = QStringLiteral("Programme");
        return name == QLatin1String("TopDir");
    }
    bool Exists(const QString& path) override { return QFileInfo::exists(Local(path)); }
    int OpenForRead(const QString& path) override { return Open(path, QIODevice::ReadOnly); }
    int OpenExistingForWrite(const QString& path) override
    {
        // The Exists check comes first because QFile creates a missing file when it is opened for
        // reading and writing, and this call must not create one.
        return lockedFiles || !Exists(path) ? -1 : Open(path, QIODevice::ReadWrite);
    }
    int CreateForWrite(const QString& path) override
    {
        // QFile does not create missing parent folders, so they are made here. This bypasses
        // failFolders, which affects only CreateDirectory.
        QDir().mkpath(QFileInfo(Local(path)).absolutePath());
        return Open(path, QIODevice::WriteOnly | QIODevice::Truncate);
    }
    // An unknown handle makes at() throw, here and in Read and Write, whereas Close ignores one.
    int64_t FileSize(int handle) override { return m_files.at(handle)->size(); }
    int64_t Read(int handle, char* buffer, int64_t size) override { return m_files.at(handle)->read(buffer, size); }
    int64_t Write(int handle, const char* buffer, int64_t size) override
    {
        // The limit applies to the file size after the write. With a limit of 4, a first block of
        // 17 bytes is refused whole and nothing of it is stored. A negative limit switches the
        // check off.
        if (writeLimit >= 0 && m_files.at(handle)->size() + size > writeLimit)
            return -1;
        return m_files.at(handle)->write(buffer, size);
    }
    // Erasing the entry destroys the QFile, which flushes and closes it.
    void Close(int handle) override { m_files.erase(handle); }
    bool CreateDirectory(const QString& path) override { return !failFolders && QDir().mkpath(Local(path)); }

    QString Local(const QString& path) const
    {
        QString local = path;
        local.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A path without a leading separator is taken from the root as well: both \x\app.exe and
        // x\app.exe become <root>/x/app.exe.
        return m_root + (local.startsWith(QLatin1Char('/')) ? local : QLatin1Char('/') + local);
    }

    bool answers = true;
    int connects = 0;
    int majorVersion = 5;
    int processor = 5;
    // Only OpenExistingForWrite honours this; reading and creating files still work, so the engine
    // can compare a locked file but not open it for an update.
    bool lockedFiles = false;
    bool failFolders = false;
    int64_t writeLimit = -1;

private:
    int Open(const QString& path, QIODevice::OpenMode mode)
    {
        auto file = std::make_unique<QFile>(Local(path));
        if (!file->open(mode))
            return -1;
        // The counter is raised before use, so handles start at 1, are not reused after Close and
        // cannot be mistaken for the -1 that reports failure.
        m_files[++m_next] = std::move(file);
        return m_next;
    }

    QString m_root;
    std::map<int, std::unique_ptr<QFile>> m_files;
    int m_next = 0;
};

class AutoUpdateDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(m_source.Path() + QStringLiteral("/src"));
        QDir().mkpath(m_source.Path() + QStringLiteral("/device"));
        // The program folder is static state of CAutoUpdate, so it outlives the engines of a test
        // and TearDown has to reset it.
        CAutoUpdate::SetProgramFolder(m_source.Path() + QStringLiteral("/prog"));
        m_device = std::make_unique<CFolderCeDevice>(m_source.Path() + QStringLiteral("/device"));
    }
    void TearDown() override { CAutoUpdate::SetProgramFolder(QString()); }

    // Writes the update list, then takes a fresh engine through Init, LoadUpdateList and
    // UpdateFiles. The result is the bit mask of UpdateFiles, or -1 if the engine did not get that
    // far, which matches no expected value in these tests.
    int Run(CAutoUpdate& engine, const QByteArray& entries, Platform::CCeDevice* device)
    {
        m_source.Write(QStringLiteral("src/AutoUpdateList.xml"), "<autoupdate>" + entries + "</autoupdate>");
        AutoUpdateSettings settings;
        settings.protocol = AUTOUPDATE_PROTOCOL_FILE;
        settings.baseDir = m_source.Path() + QStringLiteral("/src/");
        settings.packages = QStringLiteral("all");
        engine.SetCeDevice(device);
        if (!engine.Init(settings) || !engine.LoadUpdateList())
            return -1;
        return engine.UpdateFiles();
    }
    static QByteArray Entry(const char* source, const char* destination, const char* flags, const QByteArray& content,
                            const char* extra = "")
    {
        // Source and destination are scrambled as the engine expects them in a list, while flags
        // and hash stay plain. The hash is taken from the content argument, not from the file on
        // disk, so both must agree for a valid entry.
        return "<updateentry source=\"" + ScrambleText(QString::fromLatin1(source)).toUtf8() + "\" destination=\"" +
               ScrambleText(QString::fromLatin1(destination)).toUtf8() + "\" flags=\"" + flags + "\" hash=\"" +
               QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex() + "\" " + extra + "/>";
    }

    // Declared before m_device and therefore destroyed after it, so files the device still holds
    // open are closed before the folder object goes.
    TestSupport::TempDir m_source;
    std::unique_ptr<CFolderCeDevice> m_device;
};

TEST_F(AutoUpdateDevice, WithoutDeviceSupportEveryDeviceEntryFailsAtOnce)
{
    // This system's device support, and a device that says it has none but would answer.
    class CUnsupportedCeDevice : public CFolderCeDevice
    {
    public:
        using CFolderCeDevice::CFolderCeDevice;
        bool IsSupported() const override { return false; }
    } unsupported(m_source.Path() + QStringLiteral("/device"));
    for (Platform::CCeDevice* device : {Platform::SystemCeDevice(), static_cast<Platform::CCeDevice*>(&unsupported)})
    {
        SCOPED_TRACE(device == &unsupported ? "unsupported device" : "system device");
        m_source.Write(QStringLiteral("src/app.exe"), "app");
        CAutoUpdate engine;
        const int result = Run(engine,
                               Entry("app.exe", "%PROGRAMS%\\", "FILE|WIN_CE", "app") +
                                   Entry("cab", "\\Storage\\cab", "DIR|WIN_CE", ""),
                               device);
        // A file entry and a folder entry together give the same mask as the silent device in the
        // last test. The whole value is compared, so an additional success bit would also fail the
        // test.
        EXPECT_EQ(result, 0x104);
    }
    // The device would have answered, so zero attempts shows that IsSupported is asked before
    // Connect.
    EXPECT_EQ(unsupported.connects, 0) << "no device is waited for";
}

TEST_F(AutoUpdateDevice, CopiesDecidesAndReportsFailures)
{
    const QByteArray app = "application bytes";
    m_source.Write(QStringLiteral("src/app.exe"), app);
    m_source.Write(QStringLiteral("src/lib.dll"), "library");
    QDir().mkpath(m_source.Path() + QStringLiteral("/src/sub"));
    // The copy in a subfolder shows that a destination ending in a separator receives only the
    // file name: sub/app.exe arrives as \Programme\app.exe.
    m_source.Write(QStringLiteral("src/sub/app.exe"), app);
    const struct
    {
        const char* name;
        // An empty function means the device needs no preparation; the loop tests for that, since
        // calling an empty std::function throws.
        std::function<void(CFolderCeDevice&)> prepare;
        QByteArray entries;
        // In this table 0x10000000 is set where the engine creates something or starts writing on
        // the device. It is absent where the entry is skipped (same digest, old device, other
        // processor) and where the locked file cannot be opened.
        int result;
        QString file;
        QByteArray content; // null: must not exist
    } cases[] = {
        {"new file under the program folder macro", {}, Entry("sub/app.exe", "%PROGRAMS%\\", "FILE|WIN_CE", app),
         0x10000001, QStringLiteral("/Programme/app.exe"), app},
        {"empty destination is the source path", {}, Entry("app.exe", "", "FILE|WIN_CE", app), 0x10000001,
         QStringLiteral("/app.exe"), app},
        {"same digest on the device", [&](CFolderCeDevice& d) { QDir().mkpath(d.Local("\\x")); QFile f(d.Local("\\x\\app.exe")); (void)f.open(QIODevice::WriteOnly); f.write(app); },
         Entry("app.exe", "\\x\\app.exe", "FILE|WIN_CE|UPDATE_EXISTING|IGNORE_VERSION", app), 0x1,
         QStringLiteral("/x/app.exe"), app},
        {"old device", [](CFolderCeDevice& d) { d.majorVersion = 2; }, Entry("app.exe", "\\app.exe", "FILE|WIN_CE", app),
         0x1, QStringLiteral("/app.exe"), QByteArray()},
        {"other processor", {}, Entry("app.exe", "\\app.exe", "FILE|WIN_CE", app, "ceplatform=\"MIPS\""), 0x1,
         QStringLiteral("/app.exe"), QByteArray()},
        {"device write fails", [](CFolderCeDevice& d) { d.writeLimit = 4; },
         Entry("app.exe", "\\app.exe", "FILE|WIN_CE", app), 0x10000014, QStringLiteral("/app.exe"), "<partial>"},
        {"locked device file", [&](CFolderCeDevice& d) { d.lockedFiles = true; QFile f(d.Local("\\app.exe")); (void)f.open(QIODevice::WriteOnly); f.write("old"); },
         Entry("app.exe", "\\app.exe", "FILE|WIN_CE|UPDATE_EXISTING|IGNORE_VERSION", app), 0x14,
         QStringLiteral("/app.exe"), "old"},
        {"failed device folder keeps earlier bits", [](CFolderCeDevice& d) { d.failFolders = true; },
         Entry("lib.dll", "\\lib.dll", "FILE|WIN_CE", "library") + Entry("cab", "\\cab", "DIR|WIN_CE", ""), 0x10000004,
         QStringLiteral("/lib.dll"), "library"},
        {"device folder", {}, Entry("cab", "\\Storage\\cab", "DIR|WIN_CE", ""), 0x10000001, QStringLiteral("/Storage/cab"),
         "<folder>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty device folder and a new device, because files and
        // switches such as writeLimit or failFolders would otherwise carry over into the next
        // case.
        QDir(m_source.Path() + QStringLiteral("/device")).removeRecursively();
        QDir().mkpath(m_source.Path() + QStringLiteral("/device"));
        m_device = std::make_unique<CFolderCeDevice>(m_source.Path() + QStringLiteral("/device"));
        if (c.prepare)
            c.prepare(*m_device);
        CAutoUpdate engine;
        EXPECT_EQ(Run(engine, c.entries, m_device.get()), c.result);
        const QString local = m_source.Path() + QStringLiteral("/device") + c.file;
        // The null check has to come first: a null QByteArray means no file may be there. The two
        // bracketed words are markers, not contents; the partial one only demands that the
        // complete file did not arrive.
        if (c.content.isNull())
            EXPECT_TRUE(!QFileInfo(local).isFile()) << local.toStdString();
        else if (c.content == "<partial>")
            EXPECT_NE(TestSupport::ReadFile(local), app);
        else if (c.content == "<folder>")
            EXPECT_TRUE(QFileInfo(local).isDir());
        else
            EXPECT_EQ(TestSupport::ReadFile(local), c.content);
        engine.Close();
    }
}

TEST_F(AutoUpdateDevice, ASilentDeviceIsAskedTwicePerRun)
{
    m_source.Write(QStringLiteral("src/app.exe"), "app");
    m_device->answers = false;
    CAutoUpdate engine;
    const QByteArray entry = Entry("app.exe", "\\app.exe", "FILE|WIN_CE", "app");
    // Three entries need the device but only two attempts are made, so the third entry fails
    // without another wait. The count belongs to the run, not to the entry.
    EXPECT_EQ(Run(engine, entry + entry + entry, m_device.get()), 0x104);
    EXPECT_EQ(m_device->connects, 2);
}
