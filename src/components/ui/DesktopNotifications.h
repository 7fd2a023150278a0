#pragma once
// The desktop's notification server (org.freedesktop.Notifications over D-Bus): sends
// notifications with actions, replaces a still showing one sent under the same key, and
// runs an action's callback when the user picks it there. Without a bus or a server
// nothing is sent and callers fall back to their own windows.

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDBusMessage;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace quillpad {

class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    enum class Urgency { Low = 0, Normal = 1, Critical = 2 };

    // The key "default" is the click on the notification itself; servers show no button
    // for it.
    struct Action {
        QString key;
        QString label;
        std::function<void()> run;
    };

    struct Notice {
        QString replaceKey;  // a notice under the same key replaces the earlier one; empty: none
        QString title;
        QString body;        // plain text; escaped where the server reads markup
        Urgency urgency = Urgency::Normal;
        int timeoutMs = -1;  // -1: the server's choice; 0: until closed
        QList<Action> actions;
    };

    // Asks the server's capabilities at once without waiting for them.
    explicit DesktopNotifications(const QDBusConnection &bus, QObject *parent = nullptr);
    ~DesktopNotifications() override;

    // Whether a server answers. While its first answer is on its way, waits for it, a
    // moment at most.
    bool available();
    // Whether the server shows actions: without, notices go out without them.
    bool showsActions();

    // Sends the notice; false when no server answers (nothing was sent).
    bool show(const Notice &notice);
    // A plain notice; onClick (may be empty) runs when the user clicks it.
    bool send(const QString &title, const QString &body, std::function<void()> onClick = {});
    // Takes back the notice sent under the key, if it is still showing; its actions no
    // longer run.
    void close(const QString &replaceKey);

    // The one the program uses; without one installed, none answers.
    static DesktopNotifications &instance();
    static void install(DesktopNotifications *notifications);  // nullptr: none again

    static const QString Service;

signals:
    void availableChanged(bool available);
    // The server showed a notice and gave it this id.
    void shown(const QString &replaceKey, uint id);
    // The server closed a notice of ours (reason as the server gave it: 1 expired,
    // 2 dismissed by the user, 3 taken back, 4 other).
    void closed(const QString &replaceKey, uint reason);

private slots:
    void onActionInvoked(uint id, const QString &actionKey, const QDBusMessage &message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage &message);

private:
    struct Sent {
        quint64 serial = 0;
        QString key;
        uint id = 0;  // 0 until the server's answer
        QList<Action> actions;
        bool takenBack = false;  // to be closed once its id is known
    };

    void askCapabilities();
    void takeCapabilities(const QDBusPendingCall &call);
    void ownerChanged(const QString &newOwner);
    void setAvailable(bool available);
    void takeId(quint64 serial, const QDBusPendingCall &call);
    void takeBack(qsizetype index);
    Sent *sentWithId(uint id);
    bool fromServer(const QDBusMessage &message) const;
    void closeId(uint id);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    std::optional<QDBusPendingCall> m_asking;  // the capabilities' call on its way
    quint64 m_askSerial = 0;
    bool m_available = false;
    QString m_owner;  // the server's unique name on the bus
    QStringList m_capabilities;
    QList<Sent> m_sent;
    quint64 m_nextSerial = 1;
};

}  // namespace quillpad
