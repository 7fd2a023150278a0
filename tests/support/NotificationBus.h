#pragma once
// A private session bus for tests of the desktop's notifications: a dbus-daemon of its
// own (nothing on it starts on demand), optionally the real dunst on it, and
// dbus-monitor recording what goes to and comes from the server. dunst's context menu
// runs a script that picks the entry the test names, so its actions are invoked as a
// user's would be.

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace quillpad {

// A Notify call as the monitor saw it.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;  // key, label, key, label, ...
    QMap<QString, QString> hints;  // values as the monitor prints them
    int timeout = 0;
};

class NotificationBus {
public:
    NotificationBus() = default;
    NotificationBus(const NotificationBus &) = delete;
    NotificationBus &operator=(const NotificationBus &) = delete;

    ~NotificationBus()
    {
        QDBusConnection::disconnectFromBus(m_name);
        for (QProcess *process : {&m_monitor, &m_dunst, &m_daemon}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(3000))
                    process->kill();
                process->waitForFinished(3000);
            }
        }
    }

    static bool toolsFound()
    {
        for (const char *tool : {"dbus-daemon", "dbus-monitor", "dunst", "dunstctl"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return false;
        }
        return true;
    }

    // Starts the bus and the monitor, and dunst on it when asked. Call through QVERIFY.
    bool start(bool withServer)
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        if (!write(config, QStringLiteral(
                               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                               "<auth>EXTERNAL</auth><policy context=\"default\">"
                               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                               "<allow own=\"*\"/></policy></busconfig>\n")
                               .arg(m_dir.path())))
            return false;
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        QSignalSpy printed(&m_daemon, &QProcess::readyReadStandardOutput);
        if (!m_daemon.waitForStarted() || (!m_daemon.canReadLine() && !printed.wait(10000)))
            return fail("dbus-daemon gave no address");
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_name = QStringLiteral("notification-test-") + QString::number(++s_buses);
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, m_name));
        if (!bus->isConnected())
            return fail("no connection to the test bus");

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        m_monitor.setProcessEnvironment(m_env);
        QObject::connect(&m_monitor, &QProcess::readyReadStandardOutput, [this] { readMonitor(); });
        m_monitor.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--address"), address,
                         QStringLiteral("interface='org.freedesktop.Notifications'")});
        // It reports its own name being taken away once it is a monitor.
        QSignalSpy monitoring(&m_monitor, &QProcess::readyReadStandardOutput);
        while (!m_monitorLog.contains(QLatin1String("member=NameLost"))) {
            if (!monitoring.wait(10000))
                return fail("dbus-monitor did not start");
        }
        if (withServer)
            return startServer();
        return true;
    }

    bool startServer()
    {
        const QString menu = m_dir.filePath(QStringLiteral("menu.sh"));
        const QString config = m_dir.filePath(QStringLiteral("dunstrc"));
        if (!write(menu, QStringLiteral("#!/bin/sh\nexec grep -F -m1 -- \"$(cat '%1')\"\n")
                             .arg(m_dir.filePath(QStringLiteral("choice")))) ||
            !QFile::setPermissions(menu, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
            !write(config, QStringLiteral("[global]\n    dmenu = %1\n").arg(menu)))
            return fail("no dunst configuration");
        QDBusServiceWatcher watcher(QStringLiteral("org.freedesktop.Notifications"), *bus,
                                    QDBusServiceWatcher::WatchForRegistration);
        QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
        m_dunst.setProcessEnvironment(m_env);
        m_dunst.start(QStringLiteral("dunst"), {QStringLiteral("-config"), config});
        if (!registered.wait(10000))
            return fail("dunst did not take the notification service");
        return true;
    }

    void stopServer()
    {
        m_dunst.terminate();
        m_dunst.waitForFinished(10000);
    }

    // Picks the entry of dunst's context menu whose text holds `entry` ("[id,key]" ends
    // each entry, so ",snooze]" names an action by its key).
    bool pick(const QString &entry)
    {
        return write(m_dir.filePath(QStringLiteral("choice")), entry) && dunstctl({QStringLiteral("context")});
    }
    // A click on the topmost notification: its default action.
    bool click() { return dunstctl({QStringLiteral("action"), QStringLiteral("0")}); }
    int displayed()
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.start(QStringLiteral("dunstctl"), {QStringLiteral("count"), QStringLiteral("displayed")});
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toInt();
    }

    // Runs once for the next Notify the monitor sees (in the event loop of whatever waits).
    void whenNotified(std::function<void(const NotifyCall &)> act) { m_whenNotified = std::move(act); }

    // Waits until the monitor has seen `count` Notify calls.
    bool waitForNotify(int count)
    {
        QSignalSpy more(&m_monitor, &QProcess::readyReadStandardOutput);
        while (notifies.size() < count) {
            if (!more.wait(10000)) {
                qWarning("%s", qPrintable(m_monitorLog));
                return false;
            }
        }
        return true;
    }
    // Waits for a line of the monitor's log matching the pattern.
    bool waitForLog(const QRegularExpression &pattern)
    {
        QSignalSpy more(&m_monitor, &QProcess::readyReadStandardOutput);
        while (!pattern.match(m_monitorLog).hasMatch()) {
            if (!more.wait(10000))
                return false;
        }
        return true;
    }

    QString address;
    std::unique_ptr<QDBusConnection> bus;
    QList<NotifyCall> notifies;
    QString failure;  // why start() failed

private:
    bool fail(const char *why)
    {
        failure = QString::fromLatin1(why) + QStringLiteral(": ") +
                  QString::fromUtf8(m_daemon.readAllStandardError() + m_dunst.readAllStandardError());
        return false;
    }

    static bool write(const QString &path, const QString &text)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(text.toUtf8());
        return true;
    }

    bool dunstctl(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.start(QStringLiteral("dunstctl"), arguments);
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }

    void readMonitor()
    {
        m_monitorLog += QString::fromUtf8(m_monitor.readAllStandardOutput());
        // A message ends where the next one starts; a Notify call also with its last
        // argument, so the one the server has not answered yet is read too.
        static const QRegularExpression start(QStringLiteral("^(?=method call|method return|signal|error)"),
                                              QRegularExpression::MultilineOption);
        const QStringList messages = m_monitorLog.mid(m_parsed).split(start, Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < messages.size(); ++i) {
            const QString &message = messages[i];
            const bool last = i == messages.size() - 1;
            const bool notify = message.startsWith(QLatin1String("method call")) &&
                                message.contains(QLatin1String("member=Notify\n"));
            if (notify && !take(message, last))
                return;  // the rest of it is still on its way
            if (last && !notify)
                return;
            m_parsed += message.size();
            if (notify && m_whenNotified) {
                // The act may wait in the event loop and read further output meanwhile.
                std::exchange(m_whenNotified, {})(notifies.last());
                readMonitor();
                return;
            }
        }
    }

    bool take(const QString &message, bool mayBeCut)
    {
        if (mayBeCut && !message.endsWith(QLatin1Char('\n')))
            return false;
        NotifyCall call;
        QStringList scalars;
        int depth = 0;
        int arrays = 0;  // the actions come in the first, the hints in the second
        QString key;
        const QStringList lines = message.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        static const QRegularExpression value(QStringLiteral("^(?:variant\\s+)?(\\w+) (.*)$"));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (line.startsWith(QLatin1String("array ["))) {
                ++depth;
                ++arrays;
                continue;
            }
            if (line == QLatin1String("]")) {
                --depth;
                continue;
            }
            if (line.startsWith(QLatin1String("dict entry(")) || line == QLatin1String(")"))
                continue;
            const QRegularExpressionMatch match = value.match(line);
            if (!match.hasMatch())
                continue;
            QString text = match.captured(2);
            if (match.captured(1) == QLatin1String("string"))
                text = text.mid(1, text.size() - 2);
            if (depth == 0) {
                scalars.append(text);
            } else if (arrays == 1) {
                call.actions.append(text);
            } else if (key.isNull()) {
                key = text;
            } else {
                call.hints.insert(key, text);
                key = QString();
            }
        }
        if (scalars.size() != 6)
            return !mayBeCut;
        call.appName = scalars[0];
        call.replacesId = scalars[1].toUInt();
        call.icon = scalars[2];
        call.summary = scalars[3];
        call.body = scalars[4];
        call.timeout = scalars[5].toInt();
        notifies.append(call);
        return true;
    }

    inline static int s_buses = 0;
    QTemporaryDir m_dir;
    QString m_name;
    QProcessEnvironment m_env;
    QProcess m_daemon;
    QProcess m_dunst;
    QProcess m_monitor;
    QString m_monitorLog;
    qsizetype m_parsed = 0;
    std::function<void(const NotifyCall &)> m_whenNotified;
};

}  // namespace quillpad
