// The core server process: one module per process that serves the class Mirentol32_CoreBase to any
// number of clients, as a local server (started by activation, ended when its last object is
// released) or as a service of the user's service manager (ended when the service is stopped).
//
// Every connection to the server's socket is one object (created by the client's hello, released
// when the connection closes). All calls of all clients run one at a time on the thread that runs
// the module, as in a single-threaded apartment: the engine's database connection belongs to that
// thread. A local server ends half a second after its last object is released (a client that
// releases and activates again at once finds it still running); one started by activation that
// never gets a client ends after ten seconds.
//
// Limits against clients that misbehave: a connection that has not said hello within HelloLimit is
// closed (it would keep the server alive for as long as it stays open), and the requests that are
// still arriving may hold at most PendingInputLimit bytes together: beyond that the connections
// with the oldest unfinished requests are closed. Connections never take the last
// DescriptorReserve descriptors of the process: the server needs some for its own work (database
// files, trace log, service notifications), and clients beyond that wait in the listen queue until a
// connection closes.
//
// Service states and the stop control map onto the systemd notify protocol: the service runs with
// Type=notify, "running" is READY=1, "stop pending" STOPPING=1, and SIGTERM is the stop control.
// SIGHUP is an unknown control: it is logged ("Fehlerhafte Dienstanforderung") and changes nothing.
#pragma once

#include "IMirentol32_CoreBase.h"
#include "LocalRpc.h"
#include "TraceLog.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class CCoreServiceModule
{
public:
    // Service states (the service manager's numbers).
    enum ServiceState
    {
        SERVICE_STOPPED = 1,
        SERVICE_START_PENDING = 2,
        SERVICE_STOP_PENDING = 3,
        SERVICE_RUNNING = 4
    };
    struct ServiceStatus
    {
        int serviceType = 16; // own process
        int currentState = SERVICE_STOPPED;
        int controlsAccepted = 1; // stop
        int win32ExitCode = 0;
        int serviceSpecificExitCode = 0;
        int checkPoint = 0;
        int waitHint = 0;
    };
    using ObjectFactory = std::function<std::unique_ptr<IMirentol32_CoreBase>()>;

    static constexpr std::chrono::milliseconds LastReleaseGrace{500};
    static constexpr std::chrono::milliseconds UnusedStartLimit{10000};
    static constexpr std::chrono::milliseconds HelloLimit{5000};
    static constexpr size_t PendingInputLimit = 16u << 20;
    static constexpr int DescriptorReserve = 6;

    CCoreServiceModule();
    ~CCoreServiceModule();

    // Service name, service flag set, status stopped.
    void Init(ObjectFactory factory);
    // As a service when the service flag is set and the service manager started the process;
    // otherwise (flag cleared) as a local server.
    void Start();
    // Listens, serves until the end, closes every connection.
    void Run();
    int Lock();
    int Unlock();
    void SetServiceState(int state);
    // The stop control.
    void Stop();

    bool IsServiceInstalled() const;
    bool InstallService();
    bool UninstallService();
    // The "RegServer" (asService false) and "Service" switches.
    HRESULT RegisterAppId(bool asService);
    // The "UnregServer" switch.
    HRESULT UnregisterServer();
    // An information entry: the system log when the module runs as a service, else standard output.
    void LogServiceEvent(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void SetServiceFlag(bool service) { m_service = service; }
    bool IsService() const { return m_service; }
    // Registered as a service and started by the service manager (which hands over its socket).
    bool IsRunByServiceManager() const { return m_service && qEnvironmentVariableIsSet("NOTIFY_SOCKET"); }
    // A local server started by activation ("-Embedding"): ends when no client comes.
    void SetStartedByActivation(bool value) { m_startedByActivation = value; }
    const ServiceStatus& Status() const { return m_status; }
    const QString& GetServiceName() const { return m_serviceName; }

private:
    struct Connection;

    void ServiceMain();
    void ServiceControlHandler(int control);
    bool Notify(const char* text);
    void MessageBox(const QString& text);

    void AcceptConnections();
    // False when the connection is to be closed.
    bool ReadConnection(Connection& connection);
    // Answers the complete requests waiting in the input, one at a time.
    bool ServeInput(Connection& connection);
    // Decodes one frame (the hello or a request) and puts its answer into the output.
    bool HandleFrame(Connection& connection, const std::string& payload);
    // Sends what the socket takes of the output now.
    bool SendOutput(Connection& connection);
    // The socket takes more: the rest of the output, then the requests that waited for it.
    bool FlushConnection(Connection& connection);
    void CloseConnection(size_t index);
    // Books the connection's input after it changed: the total, and when its unfinished request
    // began.
    void CountInput(Connection& connection);
    // Keeps the input of all connections within PendingInputLimit: the connections with the oldest
    // unfinished requests are marked for closing and their input is let go.
    void LimitPendingInput();
    // Marks the connections that said no hello within HelloLimit; the milliseconds until the next
    // such deadline (-1: none).
    int MarkSilentConnections();
    void CloseDroppedConnections();
    void HandleSignals();

    CTraceLogger m_logger;
    QString m_serviceName;
    ServiceStatus m_status;
    bool m_service = false;
    bool m_startedByActivation = false;
    int m_lockCount = 0;
    ObjectFactory m_factory;

    QString m_notifySocket;
    Platform::CLocalRpcListener m_listener;
    std::vector<std::unique_ptr<Connection>> m_connections;
    bool m_quit = false;
    bool m_acceptPaused = false;
    // How many connections the descriptors allow (those free when the server began to listen, less
    // the reserve).
    size_t m_connectionLimit = 1;
    // Bytes of input held by all connections together.
    size_t m_pendingInput = 0;
    // When the server ends unless an object is created before (local server without objects).
    bool m_idleLimited = false;
    std::chrono::steady_clock::time_point m_idleDeadline;
};
