// Test entry: every test process gets its own registry root and runtime folder, so no test ever
// touches the real user's configuration, and Qt runs on its offscreen platform.
#include "TestSupport.h"

#include "DoubleFormat.h"
#include "Prompt.h"
#include "ServerSandbox.h"

#include <QDir>
#include <QTemporaryDir>

#ifdef MIRENTOL_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
QString g_root;

// An application object that picks its language also picks the decimal separator of every number
// it shows; each test starts again from the point, whatever the tests before it chose.
class NumberLocaleReset : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { SetDecimalSeparator(QChar(u'.')); }
};
} // namespace

QString TestSupport::ProcessTempRoot() { return g_root; }

int main(int argc, char** argv)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/mirentol-testproc-XXXXXX"));
    // Removed at the end, after the core servers that the tests activated.
    root.setAutoRemove(false);
    g_root = root.path();
    QDir().mkpath(g_root + QStringLiteral("/registry"));
    QDir().mkpath(g_root + QStringLiteral("/runtime"));
    ::setenv("MIRENTOL_REGISTRY_ROOT", QFile::encodeName(g_root + QStringLiteral("/registry")).constData(), 0);
    ::setenv("MIRENTOL_RUNTIME_DIR", QFile::encodeName(g_root + QStringLiteral("/runtime")).constData(), 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NumberLocaleReset);
#ifdef MIRENTOL_TEST_GUI
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    // No test ever waits for a person: every question gets its default button unless a test
    // installs its own answerer.
    Platform::CDefaultButtonAnswerer answerer;
    Platform::InstallPromptAnswerer(&answerer);
    const int result = RUN_ALL_TESTS();
    Platform::InstallPromptAnswerer(nullptr);
    ServerSandbox::RemoveAfterServers(g_root + QStringLiteral("/runtime"), g_root);
    return result;
}
