// A test fixture: a program folder with the program "Prog" of version 1.2.3.4 and its language
// libraries, the process acting as if it ran from there.
#pragma once

#include "ElfVersionFile.h"

#include "ProgramInfo.h"
#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

// The test's resource module (its strings and bitmaps).
inline const QString kAppBaseTestModule = QStringLiteral("AppBaseTestModule");

// Language libraries: English 1.2.3.9, French 1.2.4.4, and an Italian one that is no resource
// file at all.
class ProgramFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteVersionedElf(m_dir.File(QStringLiteral("Prog")), 1, 2, 3, 4));
        for (const char* language : {"en", "fr"})
        {
            const QString name = QStringLiteral("Prog_%1.rcc").arg(QLatin1String(language));
            ASSERT_TRUE(QFile::copy(QStringLiteral(APPBASE_TEST_LANGUAGE_DIR "/") + name, m_dir.File(name)));
        }
        m_dir.Write(QStringLiteral("Prog_it.rcc"), "not a resource file");
        Platform::OverrideExecutablePath(m_dir.File(QStringLiteral("Prog")));
    }
    void TearDown() override { Platform::OverrideExecutablePath(QString()); }

    TestSupport::TempDir m_dir;
};
