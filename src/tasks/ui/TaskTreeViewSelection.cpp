// Which rows are selected, and how a selection is shown and made: the rule that only
// siblings are selected together is the selection model's.

#include "tasks/ui/TaskTreeView.h"

#include "tasks/ui/TaskTreeAccessible.h"
#include "tasks/TaskTreeModel.h"

#include <QAccessible>

#include <algorithm>

namespace quillpad {

// --- Selection -----------------------------------------------------------------------

void TaskTreeView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QRect area = rect.normalized();
    int first = rowAtY(area.top() + verticalOffset());
    int last = rowAtY(area.bottom() + verticalOffset());
    if (first < 0 && last < 0) {
        if (command & QItemSelectionModel::Clear)
            selectionModel()->clear();
        return;
    }
    if (first < 0)
        first = area.top() + verticalOffset() < 0 ? 0 : last;
    if (last < 0)
        last = m_rows.count() - 1;
    QItemSelection selection;
    int runStart = first;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = indexOfRow(row);
        const bool endsRun = row == last || indexOfRow(row + 1).parent() != index.parent();
        if (endsRun) {
            selection.select(indexOfRow(runStart), index);
            runStart = row + 1;
        }
    }
    selectionModel()->select(selection, command);
}

QRegion TaskTreeView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const int offset = verticalOffset();
    for (int row = std::max(0, rowAtY(offset)); row >= 0 && row < m_rows.count(); ++row) {
        const QRect whole = rowRect(row);
        if (whole.top() > viewport()->height())
            break;
        if (selection.contains(indexOfRow(row)))
            region += whole;
    }
    return region;
}

void TaskTreeView::selectAll()
{
    if (!m_model || !selectionModel() || selectionMode() == NoSelection)
        return;
    ensureRows();
    QItemSelection selection;
    const int tops = m_model->rowCount();
    if (tops > 0)
        selection.select(m_model->index(0, 0), m_model->index(tops - 1, 0));
    for (int r = 0; r < tops; ++r) {
        const QModelIndex top = m_model->index(r, 0);
        const int children = isExpanded(top) ? m_model->rowCount(top) : 0;
        if (children > 0)
            selection.select(m_model->index(0, 0, top), m_model->index(children - 1, 0, top));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<TaskNode *> TaskTreeView::selectedNodes() const
{
    QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    // Rows of one parent (the selection never mixes parents): their row order is tree order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) {
        if (a.parent() != b.parent())
            return a.parent().row() < b.parent().row();
        return a.row() < b.row();
    });
    QList<TaskNode *> nodes;
    for (const QModelIndex &row : rows)
        nodes.append(m_model->nodeAt(row));
    return nodes;
}

void TaskTreeView::selectNodes(const QList<TaskNode *> &nodes, TaskNode *current)
{
    // The current row first: it is the anchor that the sibling rule keeps to.
    const QModelIndex currentIndex = m_model->indexOf(current ? current : (nodes.isEmpty() ? nullptr : nodes.front()));
    if (currentIndex.isValid())
        selectionModel()->setCurrentIndex(currentIndex, QItemSelectionModel::NoUpdate);
    QItemSelection selection;
    for (TaskNode *node : nodes) {
        const QModelIndex at = m_model->indexOf(node);
        if (at.isValid())
            selection.select(at, at);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TaskTreeView::deselect(TaskNode *node)
{
    const QModelIndex at = m_model ? m_model->indexOf(node) : QModelIndex();
    if (at.isValid())
        selectionModel()->select(at, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void TaskTreeView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    emit selectionChangedByUser();
}

void TaskTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        if (QAccessibleInterface *row = AccessibleRow(this, current)) {
            QAccessibleEvent focus(row, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

}  // namespace quillpad
