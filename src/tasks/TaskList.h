#pragma once
// The task list as data: the store, the tree, the item model over it and the undo
// history, with the one path every change of a task takes. Each write names its tasks
// by id, runs as one write batch recorded as one step of the history, changes the tree
// and tells the model's views. When a batch fails, the tasks it touched take their rows
// back from the database before the error goes on: the list shows what is stored,
// never what a rolled-back batch wrote.

#include "store/RowImages.h"
#include "store/TaskStore.h"
#include "tasks/TaskTree.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QUndoStack;

namespace quillpad {

class Connection;
class TaskTreeModel;

class TaskList : public QObject {
    Q_OBJECT

public:
    explicit TaskList(Connection &connection, QObject *parent = nullptr);
    ~TaskList() override;

    Connection &connection() const { return m_store.connection(); }
    TaskStore &store() { return m_store; }
    TaskTree &tree() { return m_tree; }
    const TaskTree &tree() const { return m_tree; }
    TaskTreeModel *model() const { return m_model; }
    QUndoStack *history() const { return m_history.get(); }

    // The nodes of the tasks, in the order asked; tasks the tree lacks are left out.
    QList<TaskNode *> nodesOf(const QStringList &tids) const;
    static QStringList idsOf(const QList<TaskNode *> &nodes);

    // Every write below is one batch and one step of the history, named as the Edit
    // menu shows it. A failure is raised after the list took the stored rows back.

    // A row made for the editor gets its record with the text; when nothing could be
    // stored the text stays in the list, so nothing typed is lost.
    void storeNew(TaskNode *pending, const QString &content);
    // A new top-level task at the end of the list.
    TaskNode *addTopLevel(const QString &content, const QString &stepName);
    void setText(const QString &tid, const QString &content);
    // What the model's setData hands over for an edited row: a new task's first text, or
    // a stored one's new text.
    void storeText(TaskNode *node, const QString &content);
    // Returns the tasks whose check changed.
    QList<TaskNode *> setChecked(const QStringList &tids, bool checked);
    void setReminder(const QStringList &tids, bool enabled, TDateTime when);
    // A ringing reminder answered: off, or on again at `next`.
    void answerReminder(const QString &tid, bool dismissed, TDateTime next);
    void setDue(const QStringList &tids, bool enabled, TDateTime date);
    void setColors(const QStringList &tids, qint32 text, qint32 background);
    // Under a top-level task (none: to the top level), at the front or the end. The
    // target opens, and its open state is stored with the move. Whether any task moved.
    bool move(const QStringList &tids, const QString &targetTid, bool toFront);
    // With their sub-tasks; the step is named "<verb> Task" or "<verb> N Tasks".
    void remove(const QStringList &tids, const QString &verb);
    // Opens or closes top-level tasks and stores it. A step opening or closing one row
    // by hand joins the change that follows it.
    enum class Opening { All, ByHand };
    void setExpanded(const QStringList &tids, bool expanded, Opening how);
    // Parents a search opened, inside its change of layout: open now, their state
    // written later, a few milliseconds' worth at a time, each slice its own transaction.
    void storeOpenedLater(const std::vector<TaskNode *> &parents);
    enum class Slice { One, All };
    void storeOpenedNow(Slice slice);

    // Undo and redo: the step's rows are written back first, so a failure leaves the
    // database, the history and the list as they were. Empty when there was no step.
    struct Written {
        QStringList tids;
        bool reshaped = false;
    };
    std::optional<Written> writeStep(bool undo);
    // The list changed outside this window: its steps can no longer be undone. Whether
    // there were any.
    bool forgetHistory();

    // Reads the tree again in the order the table keeps (inside the model's rebuild).
    void reload();

signals:
    // Rows are about to be read again: an open edit ends, keeping its text.
    void editMustEnd();
    // A failed batch left rows under other parents: the whole tree must be read again.
    void shapeLost();
    // A failed batch's rows were taken back; with `refilter`, the view filters again.
    void batchFailed(bool refilter);

protected:
    void customEvent(QEvent *event) override;

private:
    // Runs the writes of one change, recording the rows they touch as a step with the
    // name the Edit menu shows; also the rows a failed batch left written.
    void recordStep(const QString &name, const std::function<void()> &writes, bool opening = false);
    // Runs the writes of one action as one batch; see the class comment.
    enum class Refilter { Yes, No };
    void runBatch(const QList<TaskNode *> &touched, const std::function<void()> &writes,
                  Refilter refilter = Refilter::Yes);
    // The same where finding the touched tasks costs a walk of the tree: only a failure does it.
    void runBatch(const std::function<QList<TaskNode *>()> &touched, const std::function<void()> &writes,
                  Refilter refilter);
    void takeStoredRows(const QList<TaskNode *> &touched);
    // Writes each task in one batch and repaints it once stored.
    void writeEach(const QList<TaskNode *> &nodes, const std::function<void(TaskNode *)> &write);
    void storeExpanded(TaskNode *node, bool expanded);

    TaskStore m_store;
    RowImages m_images;
    std::unique_ptr<QUndoStack> m_history;  // goes before the images its steps hold
    TaskTree m_tree;
    TaskTreeModel *m_model = nullptr;
    QStringList m_openedToStore;  // opened by a search, not written yet
};

}  // namespace quillpad
