// What the view does as the task list changes rows under it: a failed batch's rows
// taken back from the database, tasks going.

#include "tasks/ui/Fr_qvTasks.h"

#include "tasks/TaskTreeModel.h"
#include "tasks/ui/TaskTreeView.h"


#include <algorithm>

namespace quillpad {

void TqvTasksFrame::followTaskList()
{
    // These run inside the list's own writes, which report their errors.
    connect(m_list.get(), &TaskList::editMustEnd, VtTasks, &TaskTreeView::finishEditor);
    connect(m_list.get(), &TaskList::shapeLost, this, [this] { ReloadTasks(); });
    connect(m_list.get(), &TaskList::batchFailed, this, [this](bool refilter) {
        if (refilter)
            ApplyViewFilter();
        UpdateActions();
    });
    // The hover must not outlive its node.
    connect(m_model, &TaskTreeModel::nodesGoing, this, [this](const std::vector<quintptr> &ids) {
        if (FHoverNode && std::ranges::find(ids, TaskTreeModel::idOf(FHoverNode)) != ids.end())
            FHoverNode = nullptr;
    });
}

}  // namespace quillpad
