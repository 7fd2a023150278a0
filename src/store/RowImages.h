#pragma once
// What one user step did to the stored tasks, kept so that either side can be written
// back exactly: every row of `tasks`, `sync_state` and `sync_tombstones` the step's
// writes touched, as it was before its first change (or absent) and as it is after.
//
// While a step records, triggers on this connection only copy a task's rows in all
// three tables the first time any of them is touched; the "after" side is read back by
// id when the step ends. The copies stay inside SQLite, in an in-memory database
// attached to the connection, so each value keeps its type and bytes (a text that is
// not UTF-8, a real written as an integer) and a write-back is a few set statements,
// not a statement per row. The row ids travel too: the table's own order is the order
// of siblings.

#include <QStringList>

namespace quillpad {

class Connection;

class RowImages {
public:
    enum class Side { Before = 0, After = 1 };
    using Step = qint64;

    explicit RowImages(Connection &connection) : m_connection(connection) {}
    RowImages(const RowImages &) = delete;
    RowImages &operator=(const RowImages &) = delete;

    // Records the writes of one step from construction to finish(). A recording
    // started inside another one adds to the outer one and makes no step of its own.
    class Recording {
    public:
        explicit Recording(RowImages &images);
        ~Recording();
        Recording(const Recording &) = delete;
        Recording &operator=(const Recording &) = delete;
        // Ends the recording. The step, or 0 when nothing was written (or this
        // recording is inside another one).
        Step finish();

    private:
        RowImages &m_images;
        Step m_step = 0;
        bool m_outer = false;
    };

    // The ids of the tasks a step touched.
    QStringList taskIds(Step step);
    // Whether a task appears, goes or changes its parent between the two sides: the
    // tree's shape changes, not only rows in it.
    bool reshapes(Step step);
    // Writes one side back in one transaction; on failure nothing of it is written.
    void write(Step step, Side side);
    // Makes `into` one step with the `later` one that followed it: the rows as `into`
    // found them, as `later` left them. `later` keeps nothing.
    void absorb(Step into, Step later);
    // Lets the copies of a step go.
    void forget(Step step) noexcept;

private:
    void attach();
    void startTriggers(Step step);
    void stopTriggers() noexcept;
    void readAfter(Step step);
    qint64 requireStep(Step step);  // the rows it touched

    Connection &m_connection;
    bool m_attached = false;
    Step m_recording = 0;
    Step m_last = 0;
};

}  // namespace quillpad
