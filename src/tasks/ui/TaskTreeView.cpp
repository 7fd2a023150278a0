// The rows the tree shows: where they lie, scrolling, opening parents, painting, and
// following the changes of the model.

#include "tasks/ui/TaskTreeView.h"

#include "tasks/SiblingSelectionModel.h"
#include "tasks/ui/TaskTreeAccessible.h"
#include "tasks/TaskTreeModel.h"

#include <QAccessible>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace quillpad {

TaskTreeView::TaskTreeView(QWidget *parent) : QAbstractItemView(parent)
{
    InstallTaskTreeAccessible();
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed);  // F2, through the list's check
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // rows wrap to the width
    setVerticalScrollMode(ScrollPerPixel);
    m_indentation = style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
    setLineStep();
}

void TaskTreeView::setLineStep()
{
    // Rows may be taller than the view: a step is a line, so every line can be brought into view.
    verticalScrollBar()->setSingleStep(fontMetrics().height());
}

void TaskTreeView::changeEvent(QEvent *event)
{
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_indentation = style()->pixelMetric(QStyle::PM_TreeViewIndentation, nullptr, this);
        setLineStep();
        forgetHeights();
    }
}

void TaskTreeView::setModel(QAbstractItemModel *model)
{
    m_model = qobject_cast<TaskTreeModel *>(model);
    m_rows.clear();
    m_heights.clear();
    m_anchor = QPersistentModelIndex();
    QItemSelectionModel *plain = selectionModel();
    QAbstractItemView::setModel(model);
    if (model && selectionModel() != plain) {
        // Only siblings are ever selected together (without a model there is nothing to select).
        QItemSelectionModel *made = selectionModel();
        setSelectionModel(new SiblingSelectionModel(model, this));
        delete made;
    }
    if (!m_model)
        return;
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &TaskTreeView::forgetNodes);
    // Every change of the shown rows keeps the row at the top of the view where it is.
    for (auto before : {&QAbstractItemModel::layoutAboutToBeChanged})
        connect(m_model, before, this, &TaskTreeView::saveAnchor);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, &TaskTreeView::saveAnchor);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeMoved, this, &TaskTreeView::saveAnchor);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &TaskTreeView::relayout);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TaskTreeView::relayout);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, &TaskTreeView::relayout);
    connect(m_model, &TaskTreeModel::lookChanged, this, &TaskTreeView::forgetHeights);
    connect(m_model, &TaskTreeModel::nodesGoing, this, &TaskTreeView::forgetGoing);
    connect(m_model, &TaskTreeModel::openStateChanged, this, &TaskTreeView::followOpenState);
    relayout();
}

void TaskTreeView::setTaskModel(TaskTreeModel *model)
{
    setModel(model);
}

void TaskTreeView::reset()
{
    m_heights.clear();  // the nodes are new
    m_anchor = QPersistentModelIndex();
    m_hotNode = nullptr;
    QAbstractItemView::reset();
    relayout();
}

// --- The shown rows ------------------------------------------------------------------

void TaskTreeView::saveAnchor()
{
    ensureRows();
    const int top = rowAtY(verticalOffset());
    m_anchor = top >= 0 ? QPersistentModelIndex(indexOfRow(top)) : QPersistentModelIndex();
    m_anchorInside = top >= 0 ? verticalOffset() - rowTop(top) : 0;
}

void TaskTreeView::relayout()
{
    m_rowsPending = false;
    m_rows.clear();
    if (m_model) {
        const int estimate = estimatedHeight();
        const int tops = m_model->rowCount();
        m_rows.reserve(m_model->rowsInAll());
        // A node is read only for the rows something is kept of, to see that it is the same task.
        const auto kept = [&](const QModelIndex &index) -> const KeptHeight * {
            if (m_heights.isEmpty())
                return nullptr;
            const auto found = m_heights.constFind(index.internalId());
            if (found == m_heights.cend())
                return nullptr;
            const TaskNode *node = m_model->nodeAt(index);
            return found->tid == node->info.tid && found->topLevel == node->isTopLevel() ? &*found : nullptr;
        };
        for (int r = 0; r < tops; ++r) {
            const QModelIndex top = m_model->index(r, 0);
            const KeptHeight *height = kept(top);
            m_rows.addTopLevel(top.internalId(), height ? height->height : estimate, height != nullptr);
            // Only a row with shown sub-tasks has its node read: 100,000 rows cost no walk.
            const int children = m_model->subTaskRowCount(r);
            if (children > 0 && isExpanded(top)) {
                for (int c = 0; c < children; ++c) {
                    const QModelIndex child = m_model->index(c, 0, top);
                    const KeptHeight *childHeight = kept(child);
                    m_rows.addSubTask(child.internalId(), childHeight ? childHeight->height : estimate,
                                      childHeight != nullptr);
                }
            }
        }
    }
    int offset = verticalOffset();
    const int at = m_anchor.isValid() ? rowOf(m_anchor) : -1;
    if (at >= 0)
        offset = rowTop(at) + std::min(m_anchorInside, std::max(0, m_rows.row(at).height - 1));
    m_anchor = QPersistentModelIndex();
    measureFrom(offset);
    updateScrollRange();
    m_settingOffset = true;
    verticalScrollBar()->setValue(offset);
    m_settingOffset = false;
    if (measureFrom(verticalOffset()))
        updateScrollRange();
    viewport()->update();
    updateEditorGeometries();
}

void TaskTreeView::ensureRows() const
{
    if (m_rowsPending)
        const_cast<TaskTreeView *>(this)->relayout();
}

void TaskTreeView::doItemsLayout()
{
    ensureRows();
    measureFrom(verticalOffset());
    updateScrollRange();
    QAbstractItemView::doItemsLayout();
}

int TaskTreeView::estimatedHeight() const
{
    return fontMetrics().height() + 4;
}

bool TaskTreeView::keepsHeightOf(const QString &tid) const
{
    return std::any_of(m_heights.cbegin(), m_heights.cend(), [&](const KeptHeight &kept) { return kept.tid == tid; });
}

void TaskTreeView::forgetHeights()
{
    m_heights.clear();
    m_rows.unmeasureAll();
    measureFrom(verticalOffset());
    updateScrollRange();
    viewport()->update();
    updateEditorGeometries();
}

int TaskTreeView::rowOf(const QModelIndex &index) const
{
    ensureRows();
    if (!index.isValid() || index.model() != m_model || index.column() != 0)
        return -1;
    const QModelIndex parent = index.parent();
    return parent.isValid() ? m_rows.rowOfSubTask(parent.row(), index.row()) : m_rows.rowOfTopLevel(index.row());
}

QModelIndex TaskTreeView::indexOfRow(int row) const
{
    return m_model->indexOf(TaskTreeModel::nodeOfId(m_rows.row(row).id));
}

int TaskTreeView::rowTop(int row) const
{
    ensureRows();
    return m_rows.top(row);
}

int TaskTreeView::contentHeight() const
{
    ensureRows();
    return m_rows.totalHeight();
}

int TaskTreeView::rowAtY(int contentY) const
{
    ensureRows();
    return m_rows.rowAt(contentY);
}

QStyleOptionViewItem TaskTreeView::rowOption(int row) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const RowGeometry::Row &shown = m_rows.row(row);
    const int indent = m_indentation * (TaskTreeModel::nodeOfId(shown.id)->isTopLevel() ? 1 : 2);
    option.rect = QRect(indent, rowTop(row) - verticalOffset(), viewport()->width() - indent, shown.height);
    return option;
}

bool TaskTreeView::measure(int row) const
{
    if (m_rows.row(row).measured)
        return false;
    QStyleOptionViewItem option = rowOption(row);
    const QModelIndex index = indexOfRow(row);
    const int height = std::max(1, itemDelegateForIndex(index)->sizeHint(option, index).height());
    const TaskNode *node = m_model->nodeAt(index);
    if (!node->info.tid.isEmpty())
        m_heights.insert(m_rows.row(row).id, {node->info.tid, height, node->isTopLevel()});
    return m_rows.setMeasured(row, height);
}

bool TaskTreeView::measureFrom(int offset) const
{
    ensureRows();
    bool changed = false;
    int row = rowAtY(std::max(0, offset));
    if (row < 0)
        return false;
    int y = rowTop(row);
    const int bottom = offset + viewport()->height();
    for (; row < m_rows.count() && y < bottom; ++row) {
        changed = measure(row) || changed;
        y += m_rows.row(row).height;
    }
    return changed;
}

void TaskTreeView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(std::max(1, page));
    bar->setRange(0, std::max(0, contentHeight() - page));
}

void TaskTreeView::updateGeometries()
{
    measureFrom(verticalOffset());
    updateScrollRange();
    QAbstractItemView::updateGeometries();
}

void TaskTreeView::resizeEvent(QResizeEvent *event)
{
    // The rows wrap to the width, and an edited row is as tall as the view allows.
    m_heights.clear();
    m_rows.unmeasureAll();
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

int TaskTreeView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void TaskTreeView::scrollContentsBy(int, int dy)
{
    if (dy == 0)
        return;
    if (!m_settingOffset && measureFrom(verticalOffset()))
        QMetaObject::invokeMethod(this, &TaskTreeView::updateScrollRange, Qt::QueuedConnection);
    viewport()->update();
    updateEditorGeometries();
}

QRect TaskTreeView::rowRect(int row) const
{
    return QRect(0, rowTop(row) - verticalOffset(), viewport()->width(), m_rows.row(row).height);
}

QRect TaskTreeView::visualRect(const QModelIndex &index) const
{
    const int row = rowOf(index);
    if (row < 0)
        return {};
    measure(row);
    const int indent = m_indentation * (index.parent().isValid() ? 2 : 1);
    return rowRect(row).adjusted(indent, 0, 0, 0);
}

QModelIndex TaskTreeView::indexAt(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = rowAtY(point.y() + verticalOffset());
    return row >= 0 ? indexOfRow(row) : QModelIndex();
}

QModelIndexList TaskTreeView::shownRows() const
{
    ensureRows();
    QModelIndexList rows;
    rows.reserve(m_rows.count());
    for (int row = 0; row < m_rows.count(); ++row)
        rows.append(indexOfRow(row));
    return rows;
}

int TaskTreeView::shownRowCount() const
{
    ensureRows();
    return m_rows.count();
}

QModelIndex TaskTreeView::shownRow(int row) const
{
    ensureRows();
    return row >= 0 && row < m_rows.count() ? indexOfRow(row) : QModelIndex();
}

void TaskTreeView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QModelIndex parent = index.isValid() ? index.parent() : QModelIndex();
    if (parent.isValid() && !isExpanded(parent))
        expand(parent);  // a sub-task brought into view shows with its parent open
    const int row = rowOf(index);
    if (row < 0)
        return;
    const int page = viewport()->height();
    measure(row);
    const int height = m_rows.row(row).height;
    if (hint == EnsureVisible && height > page)
        hint = PositionAtTop;
    // Rows that will show above the row are measured first, so it lands where it should.
    if (hint != PositionAtTop) {
        int above = 0;
        for (int r = row - 1; r >= 0 && above < page; --r) {
            measure(r);
            above += m_rows.row(r).height;
        }
    }
    const int top = rowTop(row);
    int offset = verticalOffset();
    switch (hint) {
    case EnsureVisible:
        if (top < offset)
            offset = top;
        else if (top + height > offset + page)
            offset = top + height - page;
        break;
    case PositionAtTop:
        offset = top;
        break;
    case PositionAtBottom:
        offset = top + height - page;
        break;
    case PositionAtCenter:
        offset = top + height / 2 - page / 2;
        break;
    }
    measureFrom(offset);
    updateScrollRange();
    verticalScrollBar()->setValue(offset);
}

// --- Expanding -----------------------------------------------------------------------

bool TaskTreeView::isExpanded(const QModelIndex &index) const
{
    const TaskNode *node = m_model ? m_model->nodeAt(index) : nullptr;
    return node && node->isTopLevel() && node->expanded;
}

void TaskTreeView::setExpanded(const QModelIndex &index, bool expanded)
{
    if (!index.isValid() || index.model() != m_model || index.parent().isValid() ||
        isExpanded(index) == expanded || m_model->nodeAt(index)->info.tid.isEmpty())
        return;
    m_model->setExpanded(m_model->nodeAt(index), expanded);
    if (expanded)
        emit this->expanded(index);
    else
        emit collapsed(index);
}

void TaskTreeView::followOpenState(const TaskNode *node)
{
    // The rows are made again once, however many rows open in one go.
    const QModelIndex at = m_model->indexOf(node);
    if (at.isValid() && m_model->rowCount(at) > 0) {
        m_rowsPending = true;
        scheduleDelayedItemsLayout();
        viewport()->update();
    }
}

void TaskTreeView::expandAll()
{
    if (!m_model)
        return;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex top = m_model->index(r, 0);
        if (m_model->rowCount(top) > 0)
            setExpanded(top, true);
    }
}

void TaskTreeView::collapseAll()
{
    if (!m_model)
        return;
    for (int r = 0; r < m_model->rowCount(); ++r)
        setExpanded(m_model->index(r, 0), false);
}

bool TaskTreeView::onBranch(int row, const QPoint &point) const
{
    const QModelIndex index = indexOfRow(row);
    return !index.parent().isValid() && point.x() >= 0 && point.x() < m_indentation && m_model->rowCount(index) > 0;
}

// --- Painting ------------------------------------------------------------------------

void TaskTreeView::paintEvent(QPaintEvent *event)
{
    ensureRows();
    if (measureFrom(verticalOffset()))
        QMetaObject::invokeMethod(this, &TaskTreeView::updateScrollRange, Qt::QueuedConnection);
    QPainter painter(viewport());
    const int offset = verticalOffset();
    const QRect area = event->rect();
    const QModelIndex current = currentIndex();
    const QModelIndex hot = m_hotNode && m_model ? m_model->indexOf(m_hotNode) : QModelIndex();
    QItemSelectionModel *selection = selectionModel();
    for (int row = std::max(0, rowAtY(offset + area.top())); row >= 0 && row < m_rows.count(); ++row) {
        const QRect whole = rowRect(row);
        if (whole.top() > area.bottom())
            break;
        const QModelIndex index = indexOfRow(row);
        QStyleOptionViewItem option = rowOption(row);
        if (selection && selection->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (index == current && hasFocus())
            option.state |= QStyle::State_HasFocus;
        if (index == hot)
            option.state |= QStyle::State_MouseOver;
        else
            option.state &= ~QStyle::State_MouseOver;

        // The row's own panel, under the branch too, then the branch and the cell.
        QStyleOptionViewItem panel = option;
        panel.rect = whole;
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &panel, &painter, this);
        const bool topLevel = !index.parent().isValid();
        QStyleOption branch;
        branch.initFrom(this);
        branch.rect = QRect(topLevel ? 0 : m_indentation, whole.top(), m_indentation, whole.height());
        branch.state = QStyle::State_Item | (option.state & QStyle::State_Enabled);
        if (topLevel && m_model->rowCount(index) > 0)
            branch.state |= QStyle::State_Children | (isExpanded(index) ? QStyle::State_Open : QStyle::State_None);
        if (row + 1 < m_rows.count() && indexOfRow(row + 1).parent() == index.parent())
            branch.state |= QStyle::State_Sibling;
        style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, &painter, this);
        itemDelegateForIndex(index)->paint(&painter, option, index);

        // Horizontal grid line under every row.
        painter.save();
        painter.setPen(palette().color(QPalette::Midlight));
        painter.drawLine(whole.left(), whole.bottom(), whole.right(), whole.bottom());
        painter.restore();
    }
}

// --- Model changes -------------------------------------------------------------------

void TaskTreeView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // The rows read differently now: they are measured again.
    if (topLeft.isValid() && bottomRight.isValid() && topLeft.parent() == bottomRight.parent()) {
        for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
            const QModelIndex index = m_model->index(r, 0, topLeft.parent());
            m_heights.remove(index.internalId());
            const int row = rowOf(index);
            if (row >= 0)
                m_rows.unmeasure(row);
        }
        measureFrom(verticalOffset());
        updateScrollRange();
        viewport()->update();
        updateEditorGeometries();
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    // A ticked or cleared box is said by screen readers only when they hear of it.
    if (QAccessible::isActive() && roles.contains(Qt::CheckStateRole) && topLeft.isValid() &&
        topLeft.parent() == bottomRight.parent()) {
        QAccessible::State changed;
        changed.checked = true;
        for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
            if (QAccessibleInterface *row = AccessibleRow(this, m_model->index(r, 0, topLeft.parent()))) {
                QAccessibleStateChangeEvent event(row, changed);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

void TaskTreeView::forgetNodes()
{
    // The nodes go with the reset: no row may name one until the rows are made again.
    m_hotNode = nullptr;
    m_rows.clear();
}

void TaskTreeView::forgetGoing(const std::vector<quintptr> &ids)
{
    // The tasks go (the nodes are still there to ask): what is kept of them goes too,
    // and the hot node must not outlive its node.
    for (const quintptr id : ids) {
        m_heights.remove(id);
        if (m_hotNode && TaskTreeModel::idOf(m_hotNode) == id)
            m_hotNode = nullptr;
    }
}

void TaskTreeView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    relayout();
}

void TaskTreeView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // What the view keeps of the rows' nodes goes when the model frees them (nodesGoing).
    saveAnchor();
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

}  // namespace quillpad
