// Undo and redo. Each change the user makes records the rows it touches, as they were
// and as they became; undo writes the old rows back, redo the new ones, and the list
// follows the tasks the step touched.

#include "tasks/ui/Fr_qvTasks.h"

#include "components/ui/ActionFactory.h"
#include "store/AppError.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/ui/TaskTreeView.h"

#include <QAction>
#include <QKeySequence>
#include <QSignalBlocker>
#include <QUndoStack>

namespace quillpad {

void TqvTasksFrame::buildHistory()
{
    Action_Undo = MakeAction(this, ActionInfo("Action_Undo", QStringLiteral("&Undo")), &TqvTasksFrame::Action_UndoExecute);
    Action_Redo = MakeAction(this, ActionInfo("Action_Redo", QStringLiteral("&Redo")), &TqvTasksFrame::Action_RedoExecute);
    Action_Undo->setShortcuts(QKeySequence::Undo);
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        if (!redoKeys.contains(key))
            redoKeys.append(key);
    }
    Action_Redo->setShortcuts(redoKeys);
    // Only while the list's window is active; the editor's own keys come first.
    for (QAction *item : {Action_Undo, Action_Redo}) {
        item->setShortcutContext(Qt::WindowShortcut);
        addAction(item);
    }
    connect(history(), &QUndoStack::indexChanged, this, [this] { updateHistoryActions(); });
    connect(history(), &QUndoStack::cleanChanged, this, [this] { updateHistoryActions(); });
    updateHistoryActions();
}

void TqvTasksFrame::updateHistoryActions()
{
    if (!Action_Undo)
        return;
    const bool writable = !FEditNode && !readOnly();
    const QString undoName = history()->undoText();
    const QString redoName = history()->redoText();
    Action_Undo->setText(undoName.isEmpty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo ") + undoName);
    Action_Redo->setText(redoName.isEmpty() ? QStringLiteral("&Redo") : QStringLiteral("&Redo ") + redoName);
    Action_Undo->setEnabled(writable && history()->canUndo());
    Action_Redo->setEnabled(writable && history()->canRedo());
}

void TqvTasksFrame::Action_UndoExecute()
{
    writeStep(true);
}

void TqvTasksFrame::Action_RedoExecute()
{
    writeStep(false);
}

void TqvTasksFrame::writeStep(bool undo)
{
    if (FEditNode || readOnly())
        return;
    if (const std::optional<TaskList::Written> written = m_list->writeStep(undo))
        followStep(written->tids, written->reshaped);
}

void TqvTasksFrame::followStep(const QStringList &tids, bool reshaped)
{
    if (!reshaped) {
        // Rows change in place: the list reads them again, and opens or closes a
        // parent whose stored state changed (Expand All).
        m_storedChanges += tids;
        m_storedChanges.removeDuplicates();
        applyStoredChanges();
        for (TaskNode *node : m_list->nodesOf(tids)) {
            if (node->isTopLevel() && !node->children.empty())
                m_model->setExpanded(node, node->info.expandFlag);
        }
        return;
    }
    // Tasks came, went or moved: the tree is read again in the order the table keeps,
    // sorted as the list shows it; the selection and the row at the top stay.
    QStringList selected;
    for (const TaskNode *node : VtTasks->selectedNodes())
        selected.append(node->info.tid);
    const TaskNode *top = m_model->nodeAt(VtTasks->indexAt(QPoint(1, 1)));
    const QString topTid = top ? top->info.tid : QString();
    VtTasks->cancelEditor();
    FEditNode = nullptr;
    m_storedChanges.clear();  // read with everything else
    changeTree([this] { m_list->reload(); });
    sortTree();
    ApplyViewFilter();
    QList<TaskNode *> reselect;
    for (const QString &tid : std::as_const(selected)) {
        if (TaskNode *node = m_tree.findByTid(tid); node && m_model->indexOf(node).isValid())
            reselect.append(node);
    }
    if (!reselect.isEmpty())
        VtTasks->selectNodes(reselect, reselect.front());
    if (TaskNode *node = topTid.isEmpty() ? nullptr : m_tree.findByTid(topTid)) {
        const QModelIndex at = m_model->indexOf(node);
        if (at.isValid())
            VtTasks->scrollTo(at, QAbstractItemView::PositionAtTop);
    }
    UpdateActions();
    UpdateTrayHint();
}

void TqvTasksFrame::forgetHistory()
{
    if (m_list->forgetHistory())
        setStatusNote(QStringLiteral("Undo history cleared: the list changed outside this window."));
}

}  // namespace quillpad
