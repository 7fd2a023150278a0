#pragma once
// A selection of the task list only ever holds rows of one parent: tasks moved, copied
// or deleted together are siblings, so their order and their new place are plain. The
// rows kept are those beside the current row (or, with none, beside the first row
// chosen); choosing a row elsewhere lets go of the others.

#include <QItemSelectionModel>

namespace quillpad {

class SiblingSelectionModel : public QItemSelectionModel {
    Q_OBJECT

public:
    explicit SiblingSelectionModel(QAbstractItemModel *model, QObject *parent = nullptr);

    using QItemSelectionModel::select;
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override;
};

}  // namespace quillpad
