// A new private file: made only where its name is free (never over a file, never through a link),
// readable by its owner only from its creation on, and whole or not there at all.
#include "AtomicFile.h"
#include "TestSupport.h"

#include <QFile>

#include <memory>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(AtomicFile, ANewPrivateFileReplacesNothingAndIsWholeOrGone)
{
    // The cases share one folder, so a file made by one would still be there for the next; each
    // case therefore has a name of its own.
    TestSupport::TempDir dir;
    const QString taken = dir.Write(QStringLiteral("taken.txt"), "Kunde A");
    const QString target = dir.Write(QStringLiteral("target.txt"), "unchanged");
    // Asserted because without the link its name would be free, and the case would pass for a
    // plain new file.
    ASSERT_TRUE(QFile::link(target, dir.File(QStringLiteral("link.txt"))));
    const struct
    {
        const char* name;
        bool written;
        bool exists;
        qint64 sizeLimit; // 0: none
    } cases[] = {
        {"new.txt", true, false, 0},
        {"taken.txt", false, true, 0},
        {"link.txt", false, true, 0},
        {"full.txt", false, false, 8},
    };
    // The text is 29 bytes long, so the limit of 8 in the last case lets through no more than
    // "Kunde B\n".
    const QByteArray text = "Kunde B\nReferenz: Anfrage 12\n";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = dir.File(QLatin1String(c.name));
        QString why;
        bool exists = false;
        bool written = false;
        {
            // The limit object lives only in this block and is gone before the checks below, which
            // may write files themselves when they report a failure.
            std::unique_ptr<TestSupport::FileSizeLimit> limit;
            if (c.sizeLimit > 0)
                limit = std::make_unique<TestSupport::FileSizeLimit>(static_cast<rlim_t>(c.sizeLimit));
            written = Platform::WriteNewPrivateFile(path, text, &why, &exists);
        }
        EXPECT_EQ(written, c.written) << why.toStdString();
        EXPECT_EQ(exists, c.exists);
        // The reason must be filled in exactly when nothing was written, so a success leaves it
        // empty.
        EXPECT_EQ(why.isEmpty(), c.written) << why.toStdString();
        if (c.written)
        {
            EXPECT_EQ(TestSupport::ReadFile(path), text);
            struct stat info = {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
        else if (!c.exists)
        {
            // Only full.txt gets here: its name was free, yet the write failed, so no partial file
            // may stay under it.
            EXPECT_FALSE(QFile::exists(path)) << "a file cut short is gone";
        }
    }
    EXPECT_EQ(TestSupport::ReadFile(taken), QByteArray("Kunde A"));
    // Read under its own name, the target shows that nothing was written through link.txt.
    EXPECT_EQ(TestSupport::ReadFile(target), QByteArray("unchanged"));
}
