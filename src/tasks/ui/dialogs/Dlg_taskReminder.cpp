#include "tasks/ui/dialogs/Dlg_taskReminder.h"

#include "components/DesktopServices.h"
#include "store/Clock.h"
#include "store/GuardedConnect.h"
#include "store/pU_Funcs.h"
#include "components/ui/DesktopNotifications.h"
#include "components/ui/IconLists.h"
#include "tasks/ui/SnoozeChoices.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace quillpad {

ReminderAlertDialog::ReminderAlertDialog(const QString &text, const QString &soundPath, QWidget *parent)
    : QDialog(parent), m_text(text), m_soundPath(soundPath)
{
    setObjectName(QStringLiteral("taskReminderDlg"));
    setWindowTitle(QStringLiteral("Task Reminder"));
    // No close box and no maximise box, and above other programs' windows. A title bar
    // that names none of its boxes leaves X window managers free to grant them all, the
    // close box included: the minimise box is the one asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowStaysOnTopHint);
    // The user may be typing in another program when it rings.
    setAttribute(Qt::WA_ShowWithoutActivating);

    taskText = new QPlainTextEdit(this);
    taskText->setObjectName(QStringLiteral("Memo1"));
    taskText->setReadOnly(true);
    taskText->setLineWrapMode(QPlainTextEdit::NoWrap);
    taskText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    taskText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    taskText->setMinimumSize(340, 110);

    alarmIcon = new QLabel(this);
    alarmIcon->setObjectName(QStringLiteral("Image1"));
    alarmIcon->setPixmap(IconList::small().icon(IconRole::AlarmClock).pixmap(48, 48));
    alarmIcon->setFixedSize(48, 48);

    btn_dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    btn_dismiss->setObjectName(QStringLiteral("btn_dismiss"));
    btn_dismiss->setToolTip(QStringLiteral("Dismiss reminder"));
    // No default button: Enter pressed for something else must not answer it.
    btn_dismiss->setAutoDefault(false);

    auto *snoozeLabel = new QLabel(QStringLiteral("Click \"Snooze\" to be alarmed again in:"), this);
    comb_Snooze = new QComboBox(this);
    comb_Snooze->setObjectName(QStringLiteral("comb_Snooze"));
    comb_Snooze->addItems(SnoozeEntries());
    comb_Snooze->setCurrentIndex(0);
    btn_snooze = new QPushButton(QStringLiteral("Snooze"), this);
    btn_snooze->setObjectName(QStringLiteral("btn_snooze"));
    btn_snooze->setAutoDefault(false);

    auto *layout = new QGridLayout(this);
    layout->addWidget(taskText, 0, 0, 1, 2);
    layout->addWidget(alarmIcon, 0, 2, Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(snoozeLabel, 1, 0, 1, 2);
    layout->addWidget(btn_dismiss, 1, 2);
    layout->addWidget(comb_Snooze, 2, 0);
    layout->addWidget(btn_snooze, 2, 2);
    layout->setColumnStretch(0, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border

    ConnectGuarded(btn_snooze, &QPushButton::clicked, this, &ReminderAlertDialog::btn_snoozeClick);
    ConnectGuarded(btn_dismiss, &QPushButton::clicked, this, &ReminderAlertDialog::btn_dismissClick);
}

void ReminderAlertDialog::showEvent(QShowEvent *event)
{
    taskText->setPlainText(WithLineFeeds(m_text));
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // The program may be hidden in the tray and another program in front: seen on top
    // and flagged in the taskbar, but the keyboard stays with that program.
    raise();
    QApplication::alert(this);
    DesktopServices::instance().playSound(m_soundPath);
}

void ReminderAlertDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // a stray Esc must not make a reminder go away unanswered
        return;
    }
    QDialog::keyPressEvent(event);
}

void ReminderAlertDialog::btn_snoozeClick()
{
    m_answer.dismissed = false;
    m_answer.next = SnoozeUntil(Clock::nowDateTime(), comb_Snooze->currentIndex());
    accept();
}

void ReminderAlertDialog::btn_dismissClick()
{
    m_answer.dismissed = true;  // the next alarm time stays zero
    accept();
}

void ReminderAlertDialog::openFromNotification()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void ReminderAlertDialog::snoozeFromNotification()
{
    m_answer.dismissed = false;
    m_answer.next = DefaultSnoozeUntil(Clock::nowDateTime());
    accept();
}

void ReminderAlertDialog::completeFromNotification()
{
    m_answer.completed = true;
    accept();
}

AlarmAnswer ReminderAlertDialog::Ring(const QString &taskId, const QString &text, const QString &soundPath)
{
    // No parent: the main window may be hidden, and the alarm must show regardless.
    ReminderAlertDialog dialog(text, soundPath);
    const QPointer<ReminderAlertDialog> window(&dialog);
    const auto act = [window](void (ReminderAlertDialog::*answer)()) {
        return [window, answer] {
            if (window)
                (window.data()->*answer)();
        };
    };
    DesktopNotifications::Notice notice;
    notice.replaceKey = QStringLiteral("reminder ") + taskId;
    notice.title = dialog.windowTitle();
    notice.body = WithLineFeeds(text);
    notice.urgency = DesktopNotifications::Urgency::Critical;
    notice.actions = {
        {QStringLiteral("default"), QStringLiteral("Open"), act(&ReminderAlertDialog::openFromNotification)},
        {QStringLiteral("snooze"), QStringLiteral("Snooze"), act(&ReminderAlertDialog::snoozeFromNotification)},
        {QStringLiteral("mark-complete"), QStringLiteral("Mark Complete"),
         act(&ReminderAlertDialog::completeFromNotification)},
        {QStringLiteral("open"), QStringLiteral("Open"), act(&ReminderAlertDialog::openFromNotification)},
    };
    // Without a server the window is the reminder alone.
    DesktopNotifications &notifications = DesktopNotifications::instance();
    notifications.show(notice);
    dialog.exec();
    notifications.close(notice.replaceKey);
    return dialog.answer();
}

}  // namespace quillpad
