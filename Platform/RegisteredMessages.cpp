/*
 * Maps message names to Qt event type numbers and carries such messages to QObjects as events. The
 * id from RegisterWindowMessage becomes the event's type, and CMessageMap::Dispatch looks it up
 * again in the receiver and writes the handler's answer into the event, where SendMessage reads
 * it. One mutex guards both name tables and the receiver list; a CMessageMap has no lock of its
 * own.
 */
#include "RegisteredMessages.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

namespace Platform
{
namespace
{
QMutex g_messageMutex;

QHash<QString, UINT>& NameToId()
{
    // Allocated once and never freed, so the table stays usable while static objects are being
    // destroyed.
    static auto* table = new QHash<QString, UINT>();
    return *table;
}

QHash<UINT, QString>& IdToName()
{
    static auto* table = new QHash<UINT, QString>();
    return *table;
}

QList<QPointer<QObject>>& BroadcastReceivers()
{
    static auto* list = new QList<QPointer<QObject>>();
    return *list;
}
} // namespace

UINT RegisterWindowMessage(const QString& name)
{
    if (name.isEmpty())
        return 0;
    QMutexLocker lock(&g_messageMutex);
    // Windows compares registered message names case-insensitively.
    const QString key = name.toUpper();
    const auto it = NameToId().constFind(key);
    if (it != NameToId().constEnd())
        return it.value();
    // Qt hands out ids from QEvent::User upwards and -1 when none are left, which is why Dispatch
    // can turn away lower types at once.
    const int id = QEvent::registerEventType();
    if (id < 0)
        return 0;
    // The tables keep copies of their own: a name may be a literal of a plug-in that is unloaded
    // while the tables live on.
    NameToId().insert(QString(key.constData(), key.size()), static_cast<UINT>(id));
    // Keeps the first spelling: after "Foo", registering "FOO" gives the same id and its name
    // stays "Foo".
    IdToName().insert(static_cast<UINT>(id), QString(name.constData(), name.size()));
    return static_cast<UINT>(id);
}

QString RegisteredMessageName(UINT message)
{
    QMutexLocker lock(&g_messageMutex);
    return IdToName().value(message);
}

CMessageEvent::CMessageEvent(UINT message, WPARAM w, LPARAM l, QByteArray data)
    : QEvent(static_cast<QEvent::Type>(message)), wParam(w), lParam(l), payload(std::move(data))
{
}

CMessageEvent::~CMessageEvent() = default;

bool PostMessage(QObject* receiver, UINT message, WPARAM wParam, LPARAM lParam, const QByteArray& payload)
{
    if (!receiver || message == 0)
        return false;
    auto* event = new CMessageEvent(message, wParam, lParam, payload);
    // Must be set before postEvent, which takes ownership and may have deleted the event by the
    // time it returns.
    event->posted = true;
    QCoreApplication::postEvent(receiver, event);
    return true;
}

LRESULT SendMessage(QObject* receiver, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!receiver || message == 0)
        return 0;
    CMessageEvent event(message, wParam, lParam);
    // A blocking queued call to the current thread would deadlock, so delivery here is direct.
    if (receiver->thread() == QThread::currentThread())
    {
        QCoreApplication::sendEvent(receiver, &event);
        return event.result;
    }
    QPointer<QObject> guard(receiver);
    // The lambda may refer to the event on this stack because the call blocks until it has run;
    // the receiver's thread must be processing events for that to happen.
    QMetaObject::invokeMethod(
        receiver,
        [guard, &event] {
            if (guard)
                QCoreApplication::sendEvent(guard.data(), &event);
        },
        Qt::BlockingQueuedConnection);
    return event.result;
}

void RegisterBroadcastReceiver(QObject* receiver)
{
    QMutexLocker lock(&g_messageMutex);
    auto& list = BroadcastReceivers();
    // A QPointer turns null when its object is destroyed, so this drops dead receivers.
    list.removeAll(QPointer<QObject>());
    if (receiver && !list.contains(receiver))
        list.append(receiver);
}

void UnregisterBroadcastReceiver(QObject* receiver)
{
    QMutexLocker lock(&g_messageMutex);
    BroadcastReceivers().removeAll(receiver);
}

int BroadcastMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    QList<QPointer<QObject>> receivers;
    {
        QMutexLocker lock(&g_messageMutex);
        receivers = BroadcastReceivers();
    }
    int count = 0;
    for (const auto& r : receivers)
        if (r && PostMessage(r.data(), message, wParam, lParam))
            ++count;
    return count;
}

void CMessageMap::On(UINT message, Handler handler)
{
    if (message == 0 || !handler)
        return;
    // Wrapped to drop the payload, so one map holds both handler kinds; a later handler for the
    // same id replaces the earlier one.
    m_handlers[message] = [h = std::move(handler)](WPARAM w, LPARAM l, const QByteArray&) { return h(w, l); };
}

void CMessageMap::OnWithPayload(UINT message, PayloadHandler handler)
{
    if (message != 0 && handler)
        m_handlers[message] = std::move(handler);
}

bool CMessageMap::Dispatch(QEvent* event) const
{
    if (!event || event->type() < QEvent::User)
        return false;
    const auto it = m_handlers.find(static_cast<UINT>(event->type()));
    if (it == m_handlers.end())
        return false;
    auto* message = dynamic_cast<CMessageEvent*>(event);
    if (!message)
        return false;
    message->result = it->second(message->wParam, message->lParam, message->payload);
    return true;
}
} // namespace Platform
