#include "tasks/SiblingSelectionModel.h"

namespace quillpad {

SiblingSelectionModel::SiblingSelectionModel(QAbstractItemModel *model, QObject *parent)
    : QItemSelectionModel(model, parent)
{
}

void SiblingSelectionModel::select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command)
{
    if (!(command & (Select | Toggle)) || (selection.isEmpty() && !currentIndex().isValid())) {
        QItemSelectionModel::select(selection, command);
        return;
    }
    // The current row is set before a click or a key selects, so it names the parent.
    QModelIndex parent;
    if (currentIndex().isValid())
        parent = currentIndex().parent();
    else if (!selection.isEmpty())
        parent = selection.front().parent();
    QItemSelection kept;
    for (const QItemSelectionRange &range : selection) {
        if (range.parent() == parent)
            kept.append(range);
    }
    if (!(command & Clear)) {
        QItemSelection strays;
        for (const QItemSelectionRange &range : this->selection()) {
            if (range.parent() != parent)
                strays.append(range);
        }
        if (!strays.isEmpty())
            QItemSelectionModel::select(strays, Deselect);
    }
    QItemSelectionModel::select(kept, command);
}

}  // namespace quillpad
