// The tree's keys, mouse, hover and drag and drop: what the list decides it hears by
// signals; what is the tree's own (moving the cursor, opening rows) happens here.

#include "tasks/ui/TaskTreeView.h"

#include "tasks/TaskTreeModel.h"

#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <memory>

namespace quillpad {

// --- Keys ----------------------------------------------------------------------------

QModelIndex TaskTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    ensureRows();
    if (m_rows.isEmpty())
        return {};
    const QModelIndex current = currentIndex();
    const int row = rowOf(current);
    const int last = m_rows.count() - 1;
    if (row < 0)
        return indexOfRow(0);
    const int page = viewport()->height();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        return indexOfRow(std::max(0, row - 1));
    case MoveDown:
    case MoveNext:
        return indexOfRow(std::min(last, row + 1));
    case MovePageUp: {
        const int target = rowAtY(std::max(0, rowTop(row) - page + m_rows.row(row).height));
        return indexOfRow(target < 0 || target >= row ? std::max(0, row - 1) : target);
    }
    case MovePageDown: {
        const int target = rowAtY(rowTop(row) + page - 1);
        return indexOfRow(target < 0 ? last : std::max(target, std::min(last, row + 1)));
    }
    case MoveHome:
        return indexOfRow(0);
    case MoveEnd:
        return indexOfRow(last);
    case MoveLeft:
        if (current.parent().isValid())
            return current.parent();
        if (isExpanded(current))
            collapse(current);
        return current;
    case MoveRight:
        if (!current.parent().isValid() && m_model->rowCount(current) > 0) {
            if (!isExpanded(current)) {
                expand(current);
                return current;
            }
            return m_model->index(0, 0, current);
        }
        return current;
    }
    return current;
}

void TaskTreeView::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
    emit keyPressed(event);
    if (event->isAccepted())
        return;
    event->accept();
    const QModelIndex at = currentIndex();
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Space ticks or clears the focused task's box, and with it the rest of the
        // selection it is part of, as Mark Complete does.
        if (TaskNode *node = m_model ? m_model->nodeAt(at) : nullptr) {
            const QList<TaskNode *> selected = selectionModel()->isSelected(at) ? selectedNodes() : QList<TaskNode *>();
            if (selected.size() > 1)
                emit checkRequested(selected, !node->info.checkFlag);
            else
                m_model->setData(at, node->info.checkFlag ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return;
        }
    }
    if (at.isValid() && state() != EditingState) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Asterisk:
            expand(at);
            return;
        case Qt::Key_Minus:
            collapse(at);
            return;
        default:
            break;
        }
    }
    QAbstractItemView::keyPressEvent(event);
}

// --- Mouse and hover -----------------------------------------------------------------

TaskNode *TaskTreeView::nodeAtPoint(const QPoint &viewportPosition) const
{
    return m_model ? m_model->nodeAt(indexAt(viewportPosition)) : nullptr;
}

void TaskTreeView::setHotNode(TaskNode *node)
{
    if (node == m_hotNode)
        return;
    TaskNode *old = m_hotNode;
    m_hotNode = node;
    for (TaskNode *changed : {old, node}) {
        const int row = m_model ? rowOf(m_model->indexOf(changed)) : -1;
        if (row >= 0)
            viewport()->update(rowRect(row));
    }
    emit hotNodeChanged(old, node);
}

void TaskTreeView::mouseMoveEvent(QMouseEvent *event)
{
    setHotNode(nodeAtPoint(event->position().toPoint()));
    QAbstractItemView::mouseMoveEvent(event);
}

void TaskTreeView::leaveEvent(QEvent *event)
{
    setHotNode(nullptr);
    QAbstractItemView::leaveEvent(event);
}

bool TaskTreeView::viewportEvent(QEvent *event)
{
    // A row has no hint, and the tree's own hint is for blank space only: a hint the
    // row does not answer must not climb up to the tree.
    if (event->type() == QEvent::ToolTip && indexAt(static_cast<QHelpEvent *>(event)->pos()).isValid()) {
        QToolTip::hideText();
        event->accept();
        return true;
    }
    return QAbstractItemView::viewportEvent(event);
}

void TaskTreeView::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // A right click selects the row under it, unless it is already part of the selection.
    if (event->button() == Qt::RightButton) {
        const QModelIndex at = indexAt(point);
        if (at.isValid() && !selectionModel()->isRowSelected(at.row(), at.parent()))
            selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
    // The branch opens and closes its row; the selection stays.
    const int row = rowAtY(point.y() + verticalOffset());
    if (event->button() == Qt::LeftButton && row >= 0 && onBranch(row, point)) {
        const QModelIndex index = indexOfRow(row);
        setExpanded(index, !isExpanded(index));
        return;
    }
    QAbstractItemView::mousePressEvent(event);
}

void TaskTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClickedAt(event->position().toPoint());
    // A double click neither expands nor edits; the single click's selection stands.
}

void TaskTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuAt(viewport()->mapFromGlobal(event->globalPos()));
}

// --- Drag and drop -------------------------------------------------------------------

void TaskTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only our own rows move here; what other programs drag in is refused.
    if (event->source() != this) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TaskTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);  // always a move, whatever keys are held
    event->accept();
    emit dragMovedOver(nodeAtPoint(event->position().toPoint()), event);
}

bool TaskTreeView::acceptsDropOn(TaskNode *node)
{
    QMimeData none;
    QDragMoveEvent ask(QPoint(), Qt::MoveAction, &none, Qt::LeftButton, Qt::NoModifier);
    ask.accept();
    emit dragMovedOver(node, &ask);
    return ask.isAccepted();
}

void TaskTreeView::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    TaskNode *node = nodeAtPoint(event->position().toPoint());
    // The list moves the selected tasks itself; the view must not remove any rows.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit droppedOn(node, event->mimeData());
}

void TaskTreeView::dropOn(TaskNode *node)
{
    QModelIndexList rows;
    for (TaskNode *each : selectedNodes())
        rows.append(m_model->indexOf(each));
    const std::unique_ptr<QMimeData> data(m_model->mimeData(rows));
    emit droppedOn(node, data.get());
}

}  // namespace quillpad
