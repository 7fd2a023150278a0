// A reminder that rings, with the real "Task Reminder" window and the real dunst on a bus
// of the test's own: the notification's actions, Mark Complete and Snooze picked in
// dunst's menu, a click opening the window, an answer in the window taking the
// notification back, and the window alone where no server answers.

#include "app/WidgetPrompter.h"
#include "components/ui/DesktopNotifications.h"
#include "store/Clock.h"
#include "support/NotificationBus.h"
#include "tasks/ui/SnoozeChoices.h"
#include "tasks/ui/dialogs/Dlg_taskReminder.h"
#include "FrameFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

using namespace quillpad;

namespace {

const QDateTime Now(QDate(2026, 12, 10), QTime(9, 0));
const QString Tid = QStringLiteral("{R}");
const QString Text = QStringLiteral("call the plumber");

// A due reminder in a shown list, rung by the real window with the notifications of the
// given bus.
class RingFixture : public EditFixture {
public:
    explicit RingFixture(NotificationBus &bus) : clock(Now), notifications(*bus.bus)
    {
        Clock::install(&clock);
        add({Tid, RootPid, Text, false, false});
        Query query(connection);
        ExecSql(query, QStringLiteral("update tasks set alarmFlag=True, alarmTime=%1 where tid=%2")
                           .arg(Sql(DateTimeFromQt(Now)), QuoteSql(Tid)));
        openActive();
        TaskDialogs::install(&desktop);
        DesktopNotifications::install(&notifications);
    }
    ~RingFixture()
    {
        DesktopNotifications::install(nullptr);
        TaskDialogs::install(&prompter);
        Clock::install(nullptr);
    }

    // Rings; a window still open after a while (a step that never came) is closed, so a
    // failure ends the test instead of hanging it.
    void ring()
    {
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [] {
            if (QWidget *window = QApplication::activeModalWidget())
                window->close();
        });
        safety.start(30000);
        QVERIFY(QMetaObject::invokeMethod(&frame->reminderTimer(), "timeout"));
        QVERIFY(safety.isActive());
    }

    QString field(const char16_t *name) const
    {
        Query query(const_cast<Connection &>(connection));
        OpenSql(query, QStringLiteral("select * from tasks where tid=") + QuoteSql(Tid));
        return query.field(QStringView(name)).asString();
    }

    static ReminderAlertDialog *reminder() { return qobject_cast<ReminderAlertDialog *>(QApplication::activeModalWidget()); }

    ManualClock clock;
    WidgetPrompter desktop;
    DesktopNotifications notifications;
};

}  // namespace

class TestReminderNotifications : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void markCompletePickedInTheServer();
    void aClickOpensTheWindowThenSnooze();
    void anAnswerInTheWindowTakesTheNotificationBack();
    void noServerTheWindowAlone();
};

void TestReminderNotifications::initTestCase()
{
    if (!NotificationBus::toolsFound())
        QSKIP("dbus-daemon, dbus-monitor or dunst is not installed");
    QGuiApplication::setDesktopFileName(QStringLiteral("ambrel-quillpad"));
}

void TestReminderNotifications::markCompletePickedInTheServer()
{
    NotificationBus bus;
    QVERIFY2(bus.start(true), qPrintable(bus.failure));
    RingFixture f(bus);
    QVERIFY(f.notifications.available());
    const QString setFor = f.field(u"alarmTime");
    bus.whenNotified([&](const NotifyCall &) {
        QVERIFY(RingFixture::reminder());
        QVERIFY(bus.pick(QStringLiteral(",mark-complete]")));
    });
    f.ring();
    QVERIFY(!RingFixture::reminder());

    QCOMPARE(bus.notifies.size(), 1);
    const NotifyCall &call = bus.notifies.front();
    QCOMPARE(call.summary, QStringLiteral("Task Reminder"));
    QCOMPARE(call.body, Text);
    QCOMPARE(call.actions, (QStringList{"default", "Open", "snooze", "Snooze", "mark-complete", "Mark Complete",
                                        "open", "Open"}));
    QCOMPARE(call.hints.value(QStringLiteral("urgency")), QStringLiteral("2"));
    QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")), QStringLiteral("ambrel-quillpad"));

    // Stored as the box's tick stores it; the reminder's time stays.
    QCOMPARE(f.field(u"checkFlag"), QStringLiteral("1"));
    QVERIFY(f.node(Text)->info.checkFlag);
    QCOMPARE(f.field(u"alarmFlag"), QStringLiteral("1"));
    QCOMPARE(f.field(u"alarmTime"), setFor);
}

void TestReminderNotifications::aClickOpensTheWindowThenSnooze()
{
    NotificationBus bus;
    QVERIFY2(bus.start(true), qPrintable(bus.failure));
    RingFixture f(bus);
    bus.whenNotified([&](const NotifyCall &) {
        ReminderAlertDialog *window = RingFixture::reminder();
        QVERIFY(window);
        QApplication::setActiveWindow(&f.window);
        QTRY_VERIFY(!window->isActiveWindow());
        QVERIFY(bus.click());
        QTRY_VERIFY(window->isActiveWindow());
        QVERIFY(window->isVisible());
        QVERIFY(bus.pick(QStringLiteral(",snooze]")));
    });
    f.ring();
    QVERIFY(!RingFixture::reminder());
    QCOMPARE(f.field(u"alarmFlag"), QStringLiteral("1"));
    QCOMPARE(DateTimeToMs(f.field(u"alarmTime").toDouble()), DateTimeToMs(DefaultSnoozeUntil(DateTimeFromQt(Now))));
    QCOMPARE(f.field(u"checkFlag"), QStringLiteral("0"));
}

void TestReminderNotifications::anAnswerInTheWindowTakesTheNotificationBack()
{
    NotificationBus bus;
    QVERIFY2(bus.start(true), qPrintable(bus.failure));
    RingFixture f(bus);
    QSignalSpy shown(&f.notifications, &DesktopNotifications::shown);
    bus.whenNotified([&](const NotifyCall &) {
        if (shown.isEmpty())
            QVERIFY(shown.wait());
        QCOMPARE(bus.displayed(), 1);
        RingFixture::reminder()->btn_dismiss->click();
    });
    f.ring();
    QVERIFY(bus.waitForLog(QRegularExpression(QStringLiteral("member=NotificationClosed\\n\\s*uint32 %1\\n\\s*uint32 3")
                                                  .arg(shown.front().at(1).toUInt()))));
    QCOMPARE(bus.displayed(), 0);
    QCOMPARE(f.field(u"alarmFlag"), QStringLiteral("0"));
}

void TestReminderNotifications::noServerTheWindowAlone()
{
    NotificationBus bus;
    QVERIFY2(bus.start(false), qPrintable(bus.failure));
    RingFixture f(bus);
    QTimer::singleShot(0, [] {
        ReminderAlertDialog *window = RingFixture::reminder();
        QVERIFY(window);
        window->comb_Snooze->setCurrentIndex(SnoozeEntries().indexOf(QStringLiteral("1 Hour")));
        window->btn_snooze->click();
    });
    f.ring();
    QVERIFY(!RingFixture::reminder());
    QCOMPARE(DateTimeToMs(f.field(u"alarmTime").toDouble()), DateTimeToMs(DateTimeFromQt(Now.addSecs(3600))));
    QVERIFY(bus.notifies.isEmpty());
}

QTEST_MAIN(TestReminderNotifications)
#include "tst_reminder_notifications.moc"
