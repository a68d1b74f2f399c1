// Registered window messages: a process-wide name -> id table (the same name gives the same id in
// the host and in every plug-in, as this library exists once per process), and the posting and
// sending of such a message with its two parameters to any QObject.
//
// A receiver overrides QObject::event() and hands the event to its CMessageMap (or tests
// CMessageEvent::Message() itself). Posting works from any thread; sending runs the receiver's
// handler on the receiver's thread and waits for its result.
#pragma once

#include "PlatformExport.h"
#include "WinTypes.h"

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

namespace Platform
{
// Id of the named message, registered on first use; 0 for an empty name or when the table is full.
PLATFORM_EXPORT UINT RegisterWindowMessage(const QString& name);
// Name of a registered id; empty when unknown.
PLATFORM_EXPORT QString RegisteredMessageName(UINT message);

class PLATFORM_EXPORT CMessageEvent : public QEvent
{
public:
    CMessageEvent(UINT message, WPARAM wParam, LPARAM lParam, QByteArray payload = {});
    ~CMessageEvent() override;

    UINT Message() const { return static_cast<UINT>(type()); }
    WPARAM wParam;
    LPARAM lParam;
    // Data copied into a posted message (texts that travel with it); empty for most messages.
    QByteArray payload;
    // Answer of the handler, returned by SendMessage.
    LRESULT result = 0;
    // Set for a posted message (nobody waits for its answer), clear for a sent one.
    bool posted = false;
};

// Posts the message to the receiver's thread; false when the receiver is null or the id is 0.
PLATFORM_EXPORT bool PostMessage(QObject* receiver, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                 const QByteArray& payload = {});
// Sends the message and waits for the handler's answer (0 when the receiver is null, the id is 0,
// or the receiver is gone before the message was handled).
PLATFORM_EXPORT LRESULT SendMessage(QObject* receiver, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Receivers of broadcasts (the top-level windows of a program).
PLATFORM_EXPORT void RegisterBroadcastReceiver(QObject* receiver);
PLATFORM_EXPORT void UnregisterBroadcastReceiver(QObject* receiver);
// Posts the message to every registered broadcast receiver; returns how many got it.
PLATFORM_EXPORT int BroadcastMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// A message map: registered message ids to handlers. A class keeps one, fills it once
// (one function per class connects the listed messages to their handlers) and calls Dispatch
// from its event() override.
class PLATFORM_EXPORT CMessageMap
{
public:
    using Handler = std::function<LRESULT(WPARAM, LPARAM)>;
    using PayloadHandler = std::function<LRESULT(WPARAM, LPARAM, const QByteArray&)>;

    void On(UINT message, Handler handler);
    void On(const QString& name, Handler handler) { On(RegisterWindowMessage(name), std::move(handler)); }
    void OnWithPayload(UINT message, PayloadHandler handler);

    // True when the event is a registered message this map handles; stores the answer in the event.
    bool Dispatch(QEvent* event) const;
    bool Handles(UINT message) const { return m_handlers.count(message) > 0; }

private:
    std::map<UINT, PayloadHandler> m_handlers;
};
} // namespace Platform
