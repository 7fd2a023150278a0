#pragma once
// "Task Reminder": the alarm window of a reminder that fell due. Shows the task's text,
// plays the alarm sound once and waits for Snooze (ring again after the chosen time) or
// Dismiss (switch the reminder off). It shows above other programs, also while the main
// window is hidden, but leaves the keyboard where it is: a key meant for another program
// never answers it. Where the desktop has a notification server, a notification with
// Snooze, Mark Complete and Open goes out with it; answering either closes the other.
// Closed any other way (the window manager's close, for one) it answers nothing, and
// the list snoozes the reminder by the default length.

#include "tasks/ui/TaskDialogs.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quillpad {

class ReminderAlertDialog : public QDialog {
    Q_OBJECT

public:
    ReminderAlertDialog(const QString &text, const QString &soundPath, QWidget *parent = nullptr);

    AlarmAnswer answer() const { return m_answer; }

    // Shows the window modally, with the desktop's notification for the task where a
    // server answers, and gives the user's answer.
    static AlarmAnswer Ring(const QString &taskId, const QString &text, const QString &soundPath);

    // The notification's actions.
    void openFromNotification();
    void snoozeFromNotification();
    void completeFromNotification();

    QPlainTextEdit *taskText;
    QLabel *alarmIcon;
    QPushButton *btn_dismiss;
    QComboBox *comb_Snooze;
    QPushButton *btn_snooze;

public slots:
    void btn_snoozeClick();
    void btn_dismissClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_text;
    QString m_soundPath;
    AlarmAnswer m_answer;  // dismissed false, next zero until a button says otherwise
};

}  // namespace quillpad
