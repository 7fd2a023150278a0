// Reminders, due dates and colours of the selected tasks, and the reminder check that
// rings due reminders one at a time, in tree order.

#include "tasks/ui/Fr_qvTasks.h"

#include "store/AppError.h"
#include "store/Clock.h"
#include "tasks/ui/TaskDialogs.h"
#include "store/Query.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/ui/TaskTreeView.h"
#include "store/TaskStore.h"
#include "store/pU_Funcs.h"
#include "tasks/ui/SnoozeChoices.h"

#include <QAction>

namespace quillpad {

void TqvTasksFrame::deselectAll(const QList<TaskNode *> &nodes)
{
    for (TaskNode *node : nodes)
        VtTasks->deselect(node);
}

void TqvTasksFrame::Action_TaskReminderSetExecute()
{
    const QList<TaskNode *> selected = VtTasks->selectedNodes();
    if (FEditNode || selected.isEmpty())
        return;
    ReminderChoice choice{selected.front()->info.alarmFlag, selected.front()->info.alarmTime};
    if (!TaskDialogs::instance().askReminder(choice))
        return;
    m_list->setReminder(TaskList::idsOf(selected), choice.enabled, choice.when);
    deselectAll(selected);  // let go once stored
}

void TqvTasksFrame::Action_TaskDueSetExecute()
{
    const QList<TaskNode *> selected = VtTasks->selectedNodes();
    if (FEditNode || selected.isEmpty())
        return;
    DueDateChoice choice{selected.front()->info.dueFlag, selected.front()->info.dueTime};
    if (!TaskDialogs::instance().askDueDate(choice))
        return;
    m_list->setDue(TaskList::idsOf(selected), choice.enabled, choice.date);
    deselectAll(selected);
}

void TqvTasksFrame::Action_SetColorExecute()
{
    const QList<TaskNode *> selected = VtTasks->selectedNodes();
    if (FEditNode || selected.isEmpty())
        return;
    ColorChoice choice{selected.front()->info.textColor, selected.front()->info.backgroundColor};
    if (!TaskDialogs::instance().askColors(choice))
        return;
    m_list->setColors(TaskList::idsOf(selected), choice.text, choice.background);
}

void TqvTasksFrame::Timer1Timer()
{
    if (m_alarmOpen)
        return;
    if (m_reloadPending && !reloadMustWait()) {
        requestReload();
        return;
    }
    if (!m_storedChanges.isEmpty() && !reloadMustWait())
        applyStoredChanges();
    TaskNode *due = m_tree.firstDueReminder(DateTimeToMs(Clock::nowDateTime()));
    if (!due)
        return;

    // The window is modal: this timer keeps ticking inside it, and the flag keeps a
    // second window away. The tree may be reloaded meanwhile: find the task again.
    const QString tid = due->info.tid;
    m_alarmOpen = true;
    AlarmAnswer answer;
    try {
        answer = TaskDialogs::instance().ringAlarm(tid, due->info.content, m_context.alarmSoundPath);
    } catch (...) {
        m_alarmOpen = false;
        throw;
    }
    m_alarmOpen = false;

    TaskNode *node = m_tree.findByTid(tid);
    if (node && answer.completed) {
        // Stored and shown as a tick of its box; the reminder stays, silent while complete.
        if (!node->info.checkFlag)
            VtTasksChecked(node, true);
    } else if (node) {
        // Left unanswered (closed by the window manager): never lost, never at once again.
        const TDateTime now = Clock::nowDateTime();
        if (!answer.dismissed && answer.next <= now)
            answer.next = DefaultSnoozeUntil(now);
        m_list->answerReminder(tid, answer.dismissed, answer.next);
    }
    if (m_reloadPending)
        requestReload();
}

}  // namespace quillpad
