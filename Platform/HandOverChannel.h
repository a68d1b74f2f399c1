// The hand-over between the selection program and a running calibration program of the same user.
//
// The running calibration program listens at the socket "handover.sock" in the user's runtime
// folder (a private folder of the user; the socket file is 0600 and connections of any other user
// are refused). The selection program asks it for its program folder, writes the hand-over file
// "Dastrope_Transfer.xml" there and then asks it to load: a request carries nothing but what it
// asks for, and the calibration program always reads that one file of its own folder.
//
// One calibration program of a user listens; a second one started while the first runs finds the
// socket served and receives no hand-overs (the selection program writes into the first one's
// folder anyway).
//
// A connection carries one request frame (Platform/LocalRpc.h framing) and its reply:
//   request: "MHO" 1 <kind>        kind 1: the program folder, kind 2: load the hand-over file
//   reply:   0 <text>              the program folder (kind 1)
//            0                     accepted (kind 2)
// Anything else, or nothing within a few seconds, closes the connection without an answer.
#pragma once

#include "LocalRpc.h"
#include "PlatformExport.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace Platform
{
namespace HandOver
{
enum Request : uint8_t
{
    RequestProgramFolder = 1,
    RequestLoad = 2
};
// How long a sender waits for an answer, and a listener for a request.
constexpr int ReplyTimeoutMs = 3000;
constexpr int RequestTimeoutMs = 5000;
// Connections a listener serves at the same time. For a further one the requests that have
// arrived are answered first; only when none has, it takes the place of the one that has waited
// longest.
constexpr int MaxConnections = 8;

// The socket in the user's runtime folder; empty when that folder is refused.
PLATFORM_EXPORT QString SocketPath();
PLATFORM_EXPORT std::string EncodeRequest(Request request);
// Strict: magic, version, a known kind and nothing after it.
PLATFORM_EXPORT bool DecodeRequest(std::string_view payload, Request& request);
} // namespace HandOver

// The calibration program's end. Runs on the thread that owns it (the GUI thread): requests are
// answered from its event loop, and onLoad runs there once the answer has gone out.
class PLATFORM_EXPORT CHandOverListener : public QObject
{
public:
    explicit CHandOverListener(QObject* parent = nullptr);
    ~CHandOverListener() override;
    CHandOverListener(const CHandOverListener&) = delete;
    CHandOverListener& operator=(const CHandOverListener&) = delete;

    // Listens at HandOver::SocketPath(); programFolder is what senders are told. AlreadyServed when
    // another program of the user listens; Failed with the reason in *why.
    CLocalRpcListener::Result Listen(const QString& programFolder, std::function<void()> onLoad,
                                     QString* why = nullptr);
    void Close();
    bool IsListening() const { return m_listener.Descriptor() >= 0; }
    // Connections open at the moment (for diagnostics).
    int ConnectionCount() const { return static_cast<int>(m_connections.size()); }

private:
    struct Connection;
    void AcceptWaiting();
    // Answers the requests that have arrived and drops what is done; when all still wait for
    // theirs, the oldest goes. The number of loads accepted (their calls are the caller's).
    int MakeRoom();
    void ReadFrom(int fd);
    // Reads what the connection sent and answers a whole request; true for an accepted load.
    bool Serve(int fd);
    void Drop(int fd);

    CLocalRpcListener m_listener;
    QSocketNotifier* m_notifier = nullptr;
    QString m_programFolder;
    std::function<void()> m_onLoad;
    std::map<int, std::unique_ptr<Connection>> m_connections;
    uint64_t m_acceptCount = 0;
};

// The selection program's end.
// The program folder of the running calibration program of this user (with a trailing "/"); false
// when none runs or it does not answer in time.
PLATFORM_EXPORT bool FindHandOverReceiver(QString& programFolder, int timeoutMs = HandOver::ReplyTimeoutMs);
// Asks the running calibration program to load its hand-over file; true when it accepted.
PLATFORM_EXPORT bool SendHandOverLoad(int timeoutMs = HandOver::ReplyTimeoutMs);
} // namespace Platform
