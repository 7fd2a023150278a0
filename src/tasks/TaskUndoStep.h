#pragma once
// One step of the undo history: the rows a user's change touched, before and after,
// and the name the Edit menu shows for it ("Delete 3 Tasks").
//
// The history (QUndoStack) only keeps the steps and where the user is among them: the
// list writes a side back first, then moves the history's index, so a write that fails
// leaves the database, the history and the list as they were. That is also why undo()
// and redo() write nothing; no error ever has to pass through Qt's frames.

#include "store/RowImages.h"

#include <QUndoCommand>

namespace quillpad {

class TaskUndoStep : public QUndoCommand {
public:
    // A step that only opened or closed rows by hand waits for the next change and
    // becomes one step with it: adding a sub-task opens its parent first, and one
    // undo takes both back.
    enum class Kind { Change, Opening };
    TaskUndoStep(RowImages &images, RowImages::Step step, const QString &name, Kind kind = Kind::Change);
    ~TaskUndoStep() override;

    // Writes one side back as it was stored, times included; raises on failure.
    void write(RowImages::Side side) const;
    // The tasks the step touched.
    const QStringList &taskIds() const { return m_tids; }
    // Whether a task comes, goes or moves between the sides.
    bool reshapes() const { return m_reshapes; }

    void undo() override {}
    void redo() override {}
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    RowImages &m_images;
    RowImages::Step m_step;
    Kind m_kind;
    QStringList m_tids;
    bool m_reshapes = false;
};

}  // namespace quillpad
