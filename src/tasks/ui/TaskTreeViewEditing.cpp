// The in-place editor's session: opening through the list's answer to F2, and closing
// with what the user did (kept, typed, cancelled) told to the list.

#include "tasks/ui/TaskTreeView.h"

#include "tasks/ui/TaskTextEditor.h"
#include "tasks/TaskTreeModel.h"

namespace quillpad {

// --- Editing -------------------------------------------------------------------------

bool TaskTreeView::openEditor(TaskNode *node)
{
    const QModelIndex at = m_model ? m_model->indexOf(node) : QModelIndex();
    if (!at.isValid())
        return false;
    m_opening = true;
    const bool opened = QAbstractItemView::edit(at, AllEditTriggers, nullptr);
    m_opening = false;
    return opened;
}

bool TaskTreeView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (m_opening || trigger != EditKeyPressed)
        return QAbstractItemView::edit(index, trigger, event);
    TaskNode *node = m_model->nodeAt(index);
    if (node)
        emit editRequested(node);  // the list opens the editor, now or later
    return node != nullptr;
}

void TaskTreeView::commitData(QWidget *editor)
{
    if (auto *text = qobject_cast<TaskTextEditor *>(editor)) {
        m_committed = true;
        m_typed = text->typedIn();
        m_text = text->storedText();
    }
}

void TaskTreeView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    TaskNode *node = m_editingNode;
    const bool cancelled = hint == QAbstractItemDelegate::RevertModelCache || !m_committed;
    const bool typed = m_typed;
    const QString text = m_text;
    m_editingNode = nullptr;
    m_editor = nullptr;
    m_committed = m_typed = false;
    m_text.clear();
    // Tab and the like would move on to another row's editor: an edit ends here.
    QAbstractItemView::closeEditor(editor, hint == QAbstractItemDelegate::RevertModelCache
                                               ? hint
                                               : QAbstractItemDelegate::NoHint);
    if (node)
        emit editorClosed(node, cancelled, typed, text);
}

void TaskTreeView::editorOpened(QWidget *editor, TaskNode *node)
{
    m_editor = editor;
    m_editingNode = node;
    m_committed = m_typed = false;
}

void TaskTreeView::finishEditor()
{
    if (!m_editor)
        return;
    QWidget *editor = m_editor;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TaskTreeView::cancelEditor()
{
    if (m_editor)
        closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
}

}  // namespace quillpad
