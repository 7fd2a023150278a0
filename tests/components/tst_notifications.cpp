// The desktop's notifications against the real dunst on a bus of the test's own: what a
// notice carries, replacing and taking back, actions only from the server, the tray's
// balloon with its click, and no server or no bus at all.

#include "components/ui/DesktopNotifications.h"
#include "components/ui/TrayHost.h"
#include "store/AppError.h"
#include "support/NotificationBus.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QTest>

using namespace quillpad;

namespace {

DesktopNotifications::Notice Counted(const QString &key, QStringList &ran)
{
    DesktopNotifications::Notice notice;
    notice.replaceKey = key;
    notice.title = QStringLiteral("Title");
    notice.body = key;  // dunst shows identical notices as one
    for (const QString &action : {QStringLiteral("default"), QStringLiteral("snooze")})
        notice.actions.append({action, action.toUpper(), [&ran, action] { ran.append(action); }});
    return notice;
}

}  // namespace

class TestNotifications : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aNoticeCarriesWhatTheDesktopNeeds();
    void theSameKeyReplaces();
    void actionsComeOnlyFromTheServer();
    void balloonClickOpens();
    void followsTheServerComingAndGoing();
    void noServerNoBus();
};

void TestNotifications::initTestCase()
{
    if (!NotificationBus::toolsFound())
        QSKIP("dbus-daemon, dbus-monitor or dunst is not installed");
    QGuiApplication::setDesktopFileName(QStringLiteral("ambrel-quillpad"));
}

void TestNotifications::aNoticeCarriesWhatTheDesktopNeeds()
{
    NotificationBus bus;
    QVERIFY2(bus.start(true), qPrintable(bus.failure));
    DesktopNotifications notifications(*bus.bus);
    QVERIFY(notifications.available());
    QVERIFY(notifications.showsActions());

    QStringList ran;
    DesktopNotifications::Notice notice = Counted(QStringLiteral("one"), ran);
    notice.urgency = DesktopNotifications::Urgency::Critical;
    QSignalSpy shown(&notifications, &DesktopNotifications::shown);
    QVERIFY(notifications.show(notice));
    QVERIFY(bus.waitForNotify(1));
    const NotifyCall &call = bus.notifies.front();
    QCOMPARE(call.appName, ApplicationTitle);
    QCOMPARE(call.icon, QStringLiteral("ambrel-quillpad"));
    QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")), QStringLiteral("ambrel-quillpad"));
    QCOMPARE(call.hints.value(QStringLiteral("urgency")), QStringLiteral("2"));
    QCOMPARE(call.summary, QStringLiteral("Title"));
    QCOMPARE(call.body, QStringLiteral("one"));
    QCOMPARE(call.actions, (QStringList{"default", "DEFAULT", "snooze", "SNOOZE"}));
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.timeout, -1);
    if (shown.isEmpty())
        QVERIFY(shown.wait());
    QCOMPARE(bus.displayed(), 1);

    // Taken back: gone from the desktop, and its actions no longer run.
    notifications.close(QStringLiteral("one"));
    QVERIFY(bus.waitForLog(QRegularExpression(QStringLiteral("member=NotificationClosed\\n\\s*uint32 \\d+\\n\\s*uint32 3"))));
    QCOMPARE(bus.displayed(), 0);
}

void TestNotifications::theSameKeyReplaces()
{
    NotificationBus bus;
    QVERIFY2(bus.start(true), qPrintable(bus.failure));
    DesktopNotifications notifications(*bus.bus);
    QStringList ran;
    QSignalSpy shown(&notifications, &DesktopNotifications::shown);
    QVERIFY(notifications.show(Counted(QStringLiteral("task"), ran)));
    QVERIFY(shown.wait());
    const uint first = shown.front().at(1).toUInt();
    QVERIFY(notifications.show(Counted(QStringLiteral("task"), ran)));
    QVERIFY(notifications.show(Counted(QStringLiteral("other"), ran)));
    QVERIFY(bus.waitForNotify(3));
    QCOMPARE(bus.notifies[1].replacesId, first);
    QCOMPARE(bus.notifies[2].replacesId, 0u);
    while (shown.size() < 3)
        QVERIFY(shown.wait());
    QCOMPARE(bus.displayed(), 2);

    // Sent again before the server said the first one's id: the first is closed once
    // it is known, so one stays.
    DesktopNotifications::Notice quick = Counted(QStringLiteral("quick"), ran);
    QVERIFY(notifications.show(quick));
    quick.body = QStringLiteral("quick again");
    QVERIFY(notifications.show(quick));
    QVERIFY(bus.waitForLog(QRegularExpression(QStringLiteral("member=NotificationClosed\\n\\s*uint32 \\d+\\n\\s*uint32 3"))));
    QCOMPARE(bus.displayed(), 3);
}

void TestNotifications::actionsComeOnlyFromTheServer()
{
    NotificationBus bus;
    QVERIFY2(bus.start(true), qPrintable(bus.failure));
    DesktopNotifications notifications(*bus.bus);
    QStringList ran;
    QSignalSpy shown(&notifications, &DesktopNotifications::shown);
    QVERIFY(notifications.show(Counted(QStringLiteral("k"), ran)));
    QVERIFY(shown.wait());
    const uint id = shown.front().at(1).toUInt();

    // Another program on the bus sends the server's signal straight to us: ignored.
    QDBusConnection other = QDBusConnection::connectToBus(bus.address, QStringLiteral("other program"));
    QDBusMessage spoof = QDBusMessage::createTargetedSignal(bus.bus->baseService(),
                                                            QStringLiteral("/org/freedesktop/Notifications"),
                                                            QStringLiteral("org.freedesktop.Notifications"),
                                                            QStringLiteral("ActionInvoked"));
    spoof << id << QStringLiteral("snooze");
    QVERIFY(other.send(spoof));
    // Our connection answers a ping after it has taken the signal in.
    const QDBusMessage ping = other.call(QDBusMessage::createMethodCall(
        bus.bus->baseService(), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    QCOMPARE(ping.type(), QDBusMessage::ReplyMessage);
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList{});
    QDBusConnection::disconnectFromBus(QStringLiteral("other program"));

    // The user picks Snooze in dunst's menu: that one runs, once.
    QVERIFY(bus.pick(QStringLiteral(",snooze]")));
    QTRY_COMPARE(ran, QStringList{"snooze"});
}

void TestNotifications::balloonClickOpens()
{
    NotificationBus bus;
    QVERIFY2(bus.start(true), qPrintable(bus.failure));
    DesktopNotifications notifications(*bus.bus);
    DesktopNotifications::install(&notifications);
    int clicks = 0;
    {
        QtTrayHost host;
        host.events.balloonClick = [&clicks] { ++clicks; };
        host.balloon(ApplicationTitle, QStringLiteral("Click here to open!"), BalloonIcon::Info, 10000);
        QVERIFY(bus.waitForNotify(1));
        QCOMPARE(bus.notifies.front().actions, (QStringList{"default", "Open"}));
        QCOMPARE(bus.notifies.front().summary, ApplicationTitle);
        QCOMPARE(bus.notifies.front().body, QStringLiteral("Click here to open!"));
        QCOMPARE(bus.notifies.front().timeout, 10000);
        QCOMPARE(bus.notifies.front().hints.value(QStringLiteral("urgency")), QStringLiteral("1"));
        QVERIFY(bus.click());
        QTRY_COMPARE(clicks, 1);

        // A click that comes after the tray icon is gone finds nothing to call.
        host.balloon(ApplicationTitle, QStringLiteral("again"), BalloonIcon::Info, 10000);
        QVERIFY(bus.waitForNotify(2));
    }
    QVERIFY(bus.click());
    QVERIFY(bus.waitForLog(QRegularExpression(QStringLiteral("member=ActionInvoked"))));
    QCoreApplication::processEvents();
    QCOMPARE(clicks, 1);
    DesktopNotifications::install(nullptr);
}

void TestNotifications::followsTheServerComingAndGoing()
{
    NotificationBus bus;
    QVERIFY2(bus.start(false), qPrintable(bus.failure));
    DesktopNotifications notifications(*bus.bus);
    QVERIFY(!notifications.available());
    QSignalSpy changed(&notifications, &DesktopNotifications::availableChanged);
    QVERIFY2(bus.startServer(), qPrintable(bus.failure));
    QVERIFY(changed.wait());
    QCOMPARE(changed.back().front().toBool(), true);
    QVERIFY(notifications.available());
    bus.stopServer();
    QVERIFY(changed.wait());
    QCOMPARE(changed.back().front().toBool(), false);
    QStringList ran;
    QVERIFY(!notifications.show(Counted(QStringLiteral("k"), ran)));
}

void TestNotifications::noServerNoBus()
{
    // Nobody owns the name and nothing on the bus starts one: answered at once.
    NotificationBus bus;
    QVERIFY2(bus.start(false), qPrintable(bus.failure));
    DesktopNotifications none(*bus.bus);
    QVERIFY(!none.available());
    QStringList ran;
    QVERIFY(!none.send(QStringLiteral("t"), QStringLiteral("b")));
    QVERIFY(!none.show(Counted(QStringLiteral("k"), ran)));

    // No bus at all, and nothing installed.
    QTemporaryDir dir;
    const QDBusConnection missing =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("none")),
                                      QStringLiteral("missing bus"));
    DesktopNotifications noBus(missing);
    QVERIFY(!noBus.available());
    QVERIFY(!noBus.send(QStringLiteral("t"), QStringLiteral("b")));
    QVERIFY(!DesktopNotifications::instance().available());
    QVERIFY(bus.notifies.isEmpty());
}

QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
