// COM-style activation of a class served by a local server process: the class's registration is
// read from the registry store (HKCR: ProgID -> CLSID; CLSID -> LocalServer32 and AppID; AppID ->
// LocalService when the server runs as a service), the server is started when it does not run, and
// the caller gets a connection to one new object of the class (one object per connection; closing
// the connection releases the object).
//
// A local server is started as "<LocalServer32 path> -Embedding" in a session of its own and
// listens at LocalServerSocketPath(clsid). A service is started through the user's service manager
// ("systemctl --user start <LocalService>.service"). Starting is serialised between processes by a
// named lock, so clients that activate at the same moment start one server.
#pragma once

#include "LocalRpc.h"
#include "PlatformExport.h"
#include "WinTypes.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Platform
{
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
constexpr HRESULT CO_E_APPNOTFOUND = static_cast<HRESULT>(0x800401F5u);

// What the registry says about a class.
struct PLATFORM_EXPORT ClassRegistration
{
    QString clsid;             // as registered, with braces
    QString serverPath;        // CLSID\{..}\LocalServer32 default value
    QString appId;             // CLSID\{..} "AppID"
    QString localService;      // AppID\{..} "LocalService" (empty: a local server)
    QString serviceParameters; // AppID\{..} "ServiceParameters"

    bool IsService() const { return !localService.isEmpty(); }
};

// The activation's part of initialising COM for a thread: the user's runtime folder, where the local
// servers' sockets and start locks live, must be a private folder of this user (created when
// missing). S_OK when it is; E_ACCESSDENIED otherwise, with the reason in *why. Uninitialising has
// nothing to release.
PLATFORM_EXPORT HRESULT CoInitializeEx(QString* why = nullptr);
PLATFORM_EXPORT void CoUninitialize();

// The CLSID registered for a ProgID (HKCR\<ProgID>\CLSID): S_OK or CO_E_CLASSSTRING.
PLATFORM_EXPORT HRESULT CLSIDFromProgID(const QString& progId, QString& clsid);
// A class's registration by ProgID or CLSID ("{...}"): S_OK, CO_E_CLASSSTRING for an unknown
// ProgID, REGDB_E_CLASSNOTREG when the class has no LocalServer32.
PLATFORM_EXPORT HRESULT GetClassRegistration(const QString& progIdOrClsid, ClassRegistration& registration);

// The socket of a class's server in the user's runtime folder.
PLATFORM_EXPORT QString LocalServerSocketPath(const QString& clsid);
// The named lock that serialises starting a class's server.
PLATFORM_EXPORT QString ServerStartLockName(const QString& clsid);

// Why a server that was started for a client ended without serving (its database could not be
// opened, ...). A local server has no desktop to show it on: before it ends, it leaves the reason
// beside its socket, and the client that started it shows it. ActivateLocalServer removes an old
// reason before it starts a server.
PLATFORM_EXPORT QString ServerStartFailurePath(const QString& clsid);
// For the server: leaves the reason (replacing an older one); false when it could not be written.
PLATFORM_EXPORT bool WriteServerStartFailure(const QString& clsid, const QString& text);
// For the client after a failed activation: the reason that the last server started for the class
// (ProgID or CLSID) left, removed once read; empty when it left none.
PLATFORM_EXPORT QString TakeServerStartFailure(const QString& progIdOrClsid);

struct ActivationOptions
{
    // How long a started server may take until it accepts (its database is opened first).
    int startTimeoutMs = 30000;
    // How long to wait for another client that is starting the same server.
    int startLockTimeoutMs = 60000;
};

// Connects to a new object of the class (ProgID or CLSID) behind the interface iid: S_OK with the
// channel; the class's registration errors; E_ACCESSDENIED when the runtime folder is not private;
// CO_E_SERVER_EXEC_FAILURE when the server could not be started or ended before it accepted;
// RPC_E_TIMEOUT when it did not accept in time; the server's answer to the hello (E_NOINTERFACE,
// REGDB_E_CLASSNOTREG). A server that goes away during the hello (it was just ending) is
// tried once more.
PLATFORM_EXPORT HRESULT ActivateLocalServer(const QString& progIdOrClsid, const QString& iid,
                                            std::unique_ptr<CLocalRpcChannel>& channel,
                                            const ActivationOptions& options = ActivationOptions());

// Whether a process still runs: it exists and is not a zombie (an ended process whose parent, the
// init process for a detached server, has not reaped it yet).
PLATFORM_EXPORT bool IsProcessAlive(pid_t pid);

// Runs the user's service manager ("systemctl --user <arguments>") and waits for it, at most
// 10 s; true when it ran and succeeded, false when there is none, it failed or did not end in time.
PLATFORM_EXPORT bool RunUserServiceManager(const QStringList& arguments);

// Starts a program detached from the caller: a session of its own, standard input and output on
// /dev/null, standard error shared with the caller (where a server's start-up failure is told), no
// other descriptor of the caller, default signal handling. The new process id, or -1.
PLATFORM_EXPORT pid_t StartDetachedProcess(const QString& program, const QStringList& arguments);
} // namespace Platform
