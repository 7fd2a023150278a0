#include "tasks/ui/TaskReminders.h"

#include "store/Clock.h"
#include "store/GuardedConnect.h"
#include "store/pU_Funcs.h"
#include "tasks/TaskList.h"
#include "tasks/ui/SnoozeChoices.h"
#include "tasks/ui/TaskDialogs.h"

namespace quillpad {

TaskReminders::TaskReminders(TaskList &list, QString alarmSoundPath, std::function<bool()> quietMoment,
                             QObject *parent)
    : QObject(parent), m_list(list), m_alarmSoundPath(std::move(alarmSoundPath)), m_quietMoment(std::move(quietMoment))
{
    m_reminderTimer.setInterval(500);
    ConnectGuarded(&m_reminderTimer, &QTimer::timeout, this, &TaskReminders::check);
}

void TaskReminders::check()
{
    if (m_alarmOpen || !m_quietMoment())
        return;
    TaskNode *due = m_list.tree().firstDueReminder(DateTimeToMs(Clock::nowDateTime()));
    if (!due)
        return;

    // The window is modal: this timer keeps ticking inside it, and the flag keeps a
    // second window away. The tree may be reloaded meanwhile: find the task again.
    const QString tid = due->info.tid;
    m_alarmOpen = true;
    AlarmAnswer answer;
    try {
        answer = TaskDialogs::instance().ringAlarm(tid, due->info.content, m_alarmSoundPath);
    } catch (...) {
        m_alarmOpen = false;
        throw;
    }
    m_alarmOpen = false;

    TaskNode *node = m_list.tree().findByTid(tid);
    if (node && answer.completed) {
        // Stored and shown as a tick of its box; the reminder stays, silent while complete.
        if (!node->info.checkFlag)
            emit completed(node);
    } else if (node) {
        // Left unanswered (closed by the window manager): never lost, never at once again.
        const TDateTime now = Clock::nowDateTime();
        if (!answer.dismissed && answer.next <= now)
            answer.next = DefaultSnoozeUntil(now);
        m_list.answerReminder(tid, answer.dismissed, answer.next);
    }
    emit alarmClosed();
}

}  // namespace quillpad
