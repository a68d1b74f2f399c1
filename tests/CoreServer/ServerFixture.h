// Real core server processes for the tests: a program folder in a temporary folder with a copy of
// the server, its trace-log configuration and a data link to a small catalogue, registered in the
// test process's own registry root; clients activate it as the programs do.
#pragma once

#include "CoreProxy.h"
#include "TestSupport.h"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <sys/types.h>

namespace ServerFixture
{
// The program folder (created once per test process) and the server copy inside it.
QString ProgramFolder();
QString ServerPath();
// The server's trace log.
QString LogPath();
// The server's socket.
QString SocketPath();
// Runs the server with arguments and waits for its end: its exit code (-2 when it did not end).
int RunServer(const QStringList& arguments, QString* errorOutput = nullptr,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// The process id of the server behind a proxy (from its socket), -1 when unknown.
pid_t ServerPid(IMirentol32_CoreBase& proxy);
// Waits at most timeoutMs for a process to end.
bool WaitForExit(pid_t pid, int timeoutMs);
} // namespace ServerFixture

// Registers the server before each test and makes sure no server outlives it.
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Activates a new object (asserting success).
    std::unique_ptr<IMirentol32_CoreBase> Activate();
    // Remembers a server to stop at the end of the test.
    void Track(pid_t pid);

private:
    std::vector<pid_t> m_servers;
};
