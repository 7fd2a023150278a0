// Undo and redo. Each change the user makes records the rows it touches, as they were
// and as they became; undo writes the old rows back, redo the new ones, and the list
// follows the tasks the step touched.

#include "tasks/ui/Fr_qvTasks.h"

#include "components/ui/ActionFactory.h"
#include "store/AppError.h"
#include "tasks/TaskLoading.h"
#include "tasks/TaskUndoStep.h"
#include "tasks/ui/TaskTreeModel.h"
#include "tasks/ui/TaskTreeView.h"

#include <QAction>
#include <QKeySequence>
#include <QSignalBlocker>
#include <QUndoStack>

namespace quillpad {

namespace {

// Enough for an afternoon's work; each step keeps only the rows it touched.
constexpr int HistorySteps = 100;

}  // namespace

void TqvTasksFrame::buildHistory()
{
    m_history = std::make_unique<QUndoStack>();
    m_history->setUndoLimit(HistorySteps);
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
    connect(m_history.get(), &QUndoStack::indexChanged, this, [this] { updateHistoryActions(); });
    connect(m_history.get(), &QUndoStack::cleanChanged, this, [this] { updateHistoryActions(); });
    updateHistoryActions();
}

void TqvTasksFrame::updateHistoryActions()
{
    if (!Action_Undo)
        return;
    const bool writable = !FEditNode && !readOnly();
    const QString undoName = m_history->undoText();
    const QString redoName = m_history->redoText();
    Action_Undo->setText(undoName.isEmpty() ? QStringLiteral("&Undo") : QStringLiteral("&Undo ") + undoName);
    Action_Redo->setText(redoName.isEmpty() ? QStringLiteral("&Redo") : QStringLiteral("&Redo ") + redoName);
    Action_Undo->setEnabled(writable && m_history->canUndo());
    Action_Redo->setEnabled(writable && m_history->canRedo());
}

void TqvTasksFrame::recordStep(const QString &name, const std::function<void()> &writes, bool opening)
{
    RowImages::Recording recording(m_images);
    const auto keep = [&] {
        if (const RowImages::Step step = recording.finish())
            m_history->push(new TaskUndoStep(m_images, step, name,
                                             opening ? TaskUndoStep::Kind::Opening : TaskUndoStep::Kind::Change));
    };
    try {
        writes();
    } catch (...) {
        // What a failed batch left written is a step like any other.
        try {
            keep();
        } catch (...) {
            // the write's error is the one to report
        }
        throw;
    }
    keep();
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
    const int at = undo ? m_history->index() - 1 : m_history->index();
    const auto *step = dynamic_cast<const TaskUndoStep *>(m_history->command(at));
    if (!step)
        return;
    // Written first: a failure leaves the history where it is, and the list as stored.
    step->write(undo ? RowImages::Side::Before : RowImages::Side::After);
    if (undo)
        m_history->undo();
    else
        m_history->redo();
    followStep(step->taskIds(), step->reshapes());
}

void TqvTasksFrame::followStep(const QStringList &tids, bool reshaped)
{
    if (!reshaped) {
        // Rows change in place: the list reads them again, and opens or closes a
        // parent whose stored state changed (Expand All).
        m_storedChanges += tids;
        m_storedChanges.removeDuplicates();
        applyStoredChanges();
        const QSignalBlocker quiet(VtTasks);  // the records already say so
        for (const QString &tid : tids) {
            TaskNode *node = m_tree.findByTid(tid);
            if (!node || !node->isTopLevel() || node->children.empty() || node->expanded == node->info.expandFlag)
                continue;
            node->expanded = node->info.expandFlag;
            const QModelIndex at = m_model->indexOf(node);
            if (at.isValid())
                VtTasks->setExpanded(at, node->expanded);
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
    changeTree([this] {
        m_tree.clear();
        quillpad::LoadTaskTree(m_tree, m_store);
    });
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
    if (!m_history || m_history->count() == 0)
        return;
    m_history->clear();
    setStatusNote(QStringLiteral("Undo history cleared: the list changed outside this window."));
}

}  // namespace quillpad
