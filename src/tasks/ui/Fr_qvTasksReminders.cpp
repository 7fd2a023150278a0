// Reminders, due dates and colours of the selected tasks, and what the reminder check
// lets through first on each tick.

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

bool TqvTasksFrame::followWaitingChanges()
{
    if (m_reloadPending && !reloadMustWait()) {
        requestReload();
        return false;
    }
    if (!m_storedChanges.isEmpty() && !reloadMustWait())
        applyStoredChanges();
    return true;
}

}  // namespace quillpad
