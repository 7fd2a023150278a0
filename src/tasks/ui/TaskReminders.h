#pragma once
// The reminder check of the task list: every half second once the list is loaded, the
// first due reminder in tree order rings, one at a time; the answer is stored through
// the task list.

#include "tasks/TaskTree.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace quillpad {

class TaskList;

class TaskReminders : public QObject {
    Q_OBJECT

public:
    // `quietMoment` runs first on every tick: the list takes in what waited for a quiet
    // moment, and answers whether reminders may ring now.
    TaskReminders(TaskList &list, QString alarmSoundPath, std::function<bool()> quietMoment,
                  QObject *parent = nullptr);

    QTimer &timer() { return m_reminderTimer; }
    // An alarm window is showing.
    bool alarmOpen() const { return m_alarmOpen; }

signals:
    // The user answered that the task is complete: it is ticked as its box would be.
    void completed(TaskNode *node);
    // An alarm window closed: what waited for it may go on.
    void alarmClosed();

private:
    void check();

    TaskList &m_list;
    QString m_alarmSoundPath;
    std::function<bool()> m_quietMoment;
    QTimer m_reminderTimer;
    bool m_alarmOpen = false;
};

}  // namespace quillpad
