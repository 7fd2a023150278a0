#include "components/ui/DesktopNotifications.h"

#include "store/AppError.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QVariantMap>

namespace quillpad {

const QString DesktopNotifications::Service = QStringLiteral("org.freedesktop.Notifications");

namespace {

const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

// A server that does not answer within this long counts as none: the program never
// waits longer for one (one started on demand by the bus answers well within it).
constexpr int AskTimeoutMs = 1500;

DesktopNotifications *g_installed = nullptr;

QDBusMessage Call(const QString &method)
{
    return QDBusMessage::createMethodCall(DesktopNotifications::Service, Path, Interface, method);
}

}  // namespace

DesktopNotifications::DesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    m_watcher = new QDBusServiceWatcher(Service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) { ownerChanged(newOwner); });
    // Named by the service, the bus hands us these only from the name's owner; the
    // handlers check the sender again against the owner that answered us.
    m_bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    m_bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    askCapabilities();
}

DesktopNotifications::~DesktopNotifications()
{
    if (g_installed == this)
        g_installed = nullptr;
}

void DesktopNotifications::askCapabilities()
{
    m_asking = m_bus.asyncCall(Call(QStringLiteral("GetCapabilities")), AskTimeoutMs);
    const quint64 asked = ++m_askSerial;
    auto *watcher = new QDBusPendingCallWatcher(*m_asking, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, asked] {
        watcher->deleteLater();
        // available() may have taken this answer already, or a newer question be out.
        if (m_asking && asked == m_askSerial)
            takeCapabilities(*m_asking);
    });
}

void DesktopNotifications::takeCapabilities(const QDBusPendingCall &call)
{
    m_asking.reset();
    const QDBusPendingReply<QStringList> reply(call);
    if (reply.isError()) {
        m_capabilities.clear();
        m_owner.clear();
        setAvailable(false);
        return;
    }
    m_capabilities = reply.value();
    m_owner = reply.reply().service();
    setAvailable(true);
}

void DesktopNotifications::ownerChanged(const QString &newOwner)
{
    // What the old server showed is gone with it, and its ids mean nothing to a new one.
    m_sent.clear();
    m_owner.clear();
    m_capabilities.clear();
    if (newOwner.isEmpty()) {
        m_asking.reset();
        setAvailable(false);
        return;
    }
    askCapabilities();
}

void DesktopNotifications::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    emit availableChanged(available);
}

bool DesktopNotifications::available()
{
    if (m_asking) {
        m_asking->waitForFinished();  // bounded by AskTimeoutMs
        if (m_asking)
            takeCapabilities(*m_asking);
    }
    return m_available;
}

bool DesktopNotifications::showsActions()
{
    return available() && m_capabilities.contains(QStringLiteral("actions"));
}

bool DesktopNotifications::show(const Notice &notice)
{
    if (!available())
        return false;
    Sent sent;
    sent.serial = m_nextSerial++;
    sent.key = notice.replaceKey;

    uint replaces = 0;
    if (!notice.replaceKey.isEmpty()) {
        for (qsizetype i = m_sent.size() - 1; i >= 0; --i) {
            if (m_sent[i].key != notice.replaceKey)
                continue;
            if (m_sent[i].id != 0 && replaces == 0) {
                replaces = m_sent[i].id;  // the server puts the new one in its place
                m_sent.removeAt(i);
            } else {
                takeBack(i);
            }
        }
    }

    QStringList actions;
    if (m_capabilities.contains(QStringLiteral("actions"))) {
        for (const Action &action : notice.actions) {
            actions << action.key << action.label;
            sent.actions.append(action);
        }
    }
    const QString entry = QGuiApplication::desktopFileName();
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(notice.urgency)));
    if (!entry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), entry);
    const QString body = m_capabilities.contains(QStringLiteral("body-markup")) ? notice.body.toHtmlEscaped()
                                                                                : notice.body;

    QDBusMessage message = Call(QStringLiteral("Notify"));
    // The desktop entry's Icon is its own base name.
    message << ApplicationTitle << replaces << entry << notice.title << body << actions << hints
            << qint32(notice.timeoutMs);
    const QDBusPendingCall call = m_bus.asyncCall(message);
    m_sent.append(sent);
    auto *watcher = new QDBusPendingCallWatcher(call, this);
    const quint64 serial = sent.serial;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, serial, call] {
        watcher->deleteLater();
        takeId(serial, call);
    });
    return true;
}

bool DesktopNotifications::send(const QString &title, const QString &body, std::function<void()> onClick)
{
    Notice notice;
    notice.title = title;
    notice.body = body;
    if (onClick)
        notice.actions.append({QStringLiteral("default"), QStringLiteral("Open"), std::move(onClick)});
    return show(notice);
}

void DesktopNotifications::takeId(quint64 serial, const QDBusPendingCall &call)
{
    const QDBusPendingReply<uint> reply(call);
    const auto at = std::find_if(m_sent.begin(), m_sent.end(), [serial](const Sent &s) { return s.serial == serial; });
    if (at == m_sent.end())
        return;  // the server changed meanwhile
    if (reply.isError()) {
        m_sent.erase(at);
        return;
    }
    at->id = reply.value();
    if (at->takenBack) {
        closeId(at->id);
        m_sent.erase(at);
        return;
    }
    emit shown(at->key, at->id);
}

void DesktopNotifications::takeBack(qsizetype index)
{
    Sent &sent = m_sent[index];
    if (sent.id != 0) {
        closeId(sent.id);
        m_sent.removeAt(index);
        return;
    }
    // Still on its way: closed once the server says its id; its actions never run.
    sent.takenBack = true;
    sent.key.clear();
    sent.actions.clear();
}

void DesktopNotifications::close(const QString &replaceKey)
{
    if (replaceKey.isEmpty())
        return;
    for (qsizetype i = m_sent.size() - 1; i >= 0; --i) {
        if (m_sent[i].key == replaceKey)
            takeBack(i);
    }
}

void DesktopNotifications::closeId(uint id)
{
    QDBusMessage message = Call(QStringLiteral("CloseNotification"));
    message << id;
    m_bus.send(message);  // the answer tells nothing we need
}

DesktopNotifications::Sent *DesktopNotifications::sentWithId(uint id)
{
    for (Sent &sent : m_sent) {
        if (sent.id == id)
            return &sent;
    }
    return nullptr;
}

bool DesktopNotifications::fromServer(const QDBusMessage &message) const
{
    return !m_owner.isEmpty() && message.service() == m_owner;
}

void DesktopNotifications::onActionInvoked(uint id, const QString &actionKey, const QDBusMessage &message)
{
    if (!fromServer(message))
        return;
    const Sent *sent = sentWithId(id);
    if (!sent)
        return;  // another program's notification, or one of ours taken back
    for (const Action &action : sent->actions) {
        if (action.key == actionKey && action.run) {
            // A copy: the action may send or take back notices.
            const std::function<void()> run = action.run;
            RunGuarded(run);
            return;
        }
    }
}

void DesktopNotifications::onNotificationClosed(uint id, uint reason, const QDBusMessage &message)
{
    if (!fromServer(message))
        return;
    const auto at = std::find_if(m_sent.begin(), m_sent.end(), [id](const Sent &s) { return s.id == id; });
    if (at == m_sent.end())
        return;
    const QString key = at->key;
    m_sent.erase(at);
    emit closed(key, reason);
}

DesktopNotifications &DesktopNotifications::instance()
{
    if (g_installed)
        return *g_installed;
    static DesktopNotifications none{QDBusConnection(QStringLiteral("quillpad-no-notifications"))};
    return none;
}

void DesktopNotifications::install(DesktopNotifications *notifications)
{
    g_installed = notifications;
}

}  // namespace quillpad
