#include "tasks/TaskList.h"

#include "store/AppError.h"
#include "store/WriteBatch.h"
#include "tasks/TaskLoading.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/TaskUndoStep.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QLocale>
#include <QScopeGuard>
#include <QTimer>
#include <QUndoStack>

#include <exception>

namespace quillpad {

namespace {

// Enough for an afternoon's work; each step keeps only the rows it touched.
constexpr int HistorySteps = 100;

// The Edit menu's name of a step over tasks: "Move Task", "Delete 1,204 Tasks".
QString StepName(const QString &verb, qsizetype count)
{
    return count == 1 ? verb + QStringLiteral(" Task")
                      : QStringLiteral("%1 %2 Tasks").arg(verb, QLocale().toString(qint64(count)));
}

// Writes the open states a search stored up, behind the repaint it asked for.
const QEvent::Type StoreOpenedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

TaskList::TaskList(Connection &connection, QObject *parent)
    : QObject(parent), m_store(connection), m_images(connection), m_history(std::make_unique<QUndoStack>())
{
    m_history->setUndoLimit(HistorySteps);
    m_model = new TaskTreeModel(m_tree, this);
    m_model->setWriters([this](TaskNode *node, const QString &text) { storeText(node, text); },
                        [this](const QStringList &tids, TaskNode *target) {
                            return move(tids, target ? target->info.tid : QString(), false);
                        });
}

TaskList::~TaskList()
{
    delete m_model;  // before the tree it reads
}

QList<TaskNode *> TaskList::nodesOf(const QStringList &tids) const
{
    QList<TaskNode *> nodes;
    if (tids.size() == 1) {
        if (TaskNode *node = tids.front().isEmpty() ? nullptr : m_tree.findByTid(tids.front()))
            nodes.append(node);
        return nodes;
    }
    // One walk of the tree, not one per task.
    QHash<QString, TaskNode *> byId;
    byId.reserve(m_tree.nodeCount());
    m_tree.forEach([&](TaskNode *node) { byId.insert(node->info.tid, node); });
    nodes.reserve(tids.size());
    for (const QString &tid : tids) {
        if (TaskNode *node = tid.isEmpty() ? nullptr : byId.value(tid))
            nodes.append(node);
    }
    return nodes;
}

QStringList TaskList::idsOf(const QList<TaskNode *> &nodes)
{
    QStringList tids;
    tids.reserve(nodes.size());
    for (const TaskNode *node : nodes)
        tids.append(node->info.tid);
    return tids;
}

// --- Batches and steps ---------------------------------------------------------------

void TaskList::recordStep(const QString &name, const std::function<void()> &writes, bool opening)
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

void TaskList::runBatch(const QList<TaskNode *> &touched, const std::function<void()> &writes, Refilter refilter)
{
    runBatch([&] { return touched; }, writes, refilter);
}

void TaskList::runBatch(const std::function<QList<TaskNode *>()> &touched, const std::function<void()> &writes,
                        Refilter refilter)
{
    std::exception_ptr error;
    {
        WriteBatch batch(connection());
        try {
            writes();
            batch.commit();
        } catch (...) {
            error = std::current_exception();
        }
    }  // after an error the batch keeps what was written before it, as single writes would
    if (!error)
        return;
    try {
        takeStoredRows(touched());
        emit batchFailed(refilter == Refilter::Yes);
    } catch (...) {
        // the write's error is the one to report
    }
    std::rethrow_exception(error);
}

void TaskList::takeStoredRows(const QList<TaskNode *> &touched)
{
    std::vector<TaskNode *> gone;
    QList<std::pair<TaskNode *, TTaskInfo>> stored;
    for (TaskNode *node : touched) {
        if (node->info.tid.isEmpty())
            continue;  // never written
        std::optional<TTaskInfo> row = m_store.find(node->info.tid);
        if (!row) {
            gone.push_back(node);
        } else if (row->pid != node->info.pid) {
            emit shapeLost();  // a move went part of the way: the tree's shape is the database's
            return;
        } else {
            stored.append({node, std::move(*row)});
        }
    }
    // Row by row, the other rows as they are.
    emit editMustEnd();
    for (auto &[node, row] : stored) {
        node->info = std::move(row);
        if (node->isTopLevel() && !node->children.empty())
            m_model->setExpanded(node, node->info.expandFlag);
        m_model->refresh(node);
    }
    if (!gone.empty())
        m_model->removeTasks(gone);
}

// --- Writes --------------------------------------------------------------------------

void TaskList::storeNew(TaskNode *pending, const QString &content)
{
    TTaskInfo info = pending->info;
    info.content = content;
    try {
        recordStep(pending->isTopLevel() ? QStringLiteral("Add Task") : QStringLiteral("Add Sub-Task"),
                   [&] { m_store.insertNew(info); });
    } catch (...) {
        // Nothing was stored; the text stays in the list, so nothing typed is lost.
        m_tree.setContent(pending, content);
        throw;
    }
    const QString stored = info.content;
    pending->info = std::move(info);
    m_tree.setContent(pending, stored);
}

TaskNode *TaskList::addTopLevel(const QString &content, const QString &stepName)
{
    TTaskInfo info;
    info.pid = RootPid;
    info.content = content;
    recordStep(stepName, [&] { m_store.insertNew(info); });
    return m_model->appendTask(std::move(info), nullptr);
}

void TaskList::storeText(TaskNode *node, const QString &content)
{
    if (node->info.tid.isEmpty())
        storeNew(node, content);
    else
        setText(node->info.tid, content);
}

void TaskList::setText(const QString &tid, const QString &content)
{
    TaskNode *node = m_tree.findByTid(tid);
    if (!node)
        return;
    recordStep(QStringLiteral("Edit Task"), [&] { m_store.storeText(node->info, content); });
    m_tree.setContent(node, content);
}

QList<TaskNode *> TaskList::setChecked(const QStringList &tids, bool checked)
{
    // Each changed task is written as a check of its box would write it, and the writes
    // share one disk flush.
    QList<TaskNode *> changing;
    for (TaskNode *node : nodesOf(tids)) {
        if (node->info.checkFlag != checked)
            changing.append(node);
    }
    recordStep(checked ? QStringLiteral("Mark Complete") : QStringLiteral("Mark Incomplete"), [&] {
        runBatch(changing, [&] {
            for (TaskNode *node : std::as_const(changing))
                m_store.storeCheck(node->info, checked);
        });
    });
    for (TaskNode *node : std::as_const(changing))
        m_model->refreshCheck(node);
    return changing;
}

void TaskList::writeEach(const QList<TaskNode *> &nodes, const std::function<void(TaskNode *)> &write)
{
    // One disk flush for the lot; each task is repainted once stored.
    runBatch(nodes, [&] {
        for (TaskNode *node : nodes)
            write(node);
    });
    for (TaskNode *node : nodes)
        m_model->refresh(node);
}

void TaskList::setReminder(const QStringList &tids, bool enabled, TDateTime when)
{
    const QList<TaskNode *> nodes = nodesOf(tids);
    recordStep(QStringLiteral("Set Reminder"), [&] {
        writeEach(nodes, [&](TaskNode *node) {
            m_store.storeAlarm(node->info, enabled, when);
            m_tree.noteReminder(node);
        });
    });
}

void TaskList::answerReminder(const QString &tid, bool dismissed, TDateTime next)
{
    TaskNode *node = m_tree.findByTid(tid);
    if (!node)
        return;
    recordStep(dismissed ? QStringLiteral("Dismiss Reminder") : QStringLiteral("Snooze Reminder"),
               [&] { m_store.storeAlarm(node->info, !dismissed, next); });
    m_tree.noteReminder(node);
    m_model->refresh(node);
}

void TaskList::setDue(const QStringList &tids, bool enabled, TDateTime date)
{
    const QList<TaskNode *> nodes = nodesOf(tids);
    recordStep(QStringLiteral("Set Due Date"), [&] {
        writeEach(nodes, [&](TaskNode *node) { m_store.storeDue(node->info, enabled, date); });
    });
}

void TaskList::setColors(const QStringList &tids, qint32 text, qint32 background)
{
    const QList<TaskNode *> nodes = nodesOf(tids);
    recordStep(QStringLiteral("Set Color"), [&] {
        writeEach(nodes, [&](TaskNode *node) {
            node->info.textColor = text;
            node->info.backgroundColor = background;
            m_store.storeColors(node->info.tid, text, background);
        });
    });
}

bool TaskList::move(const QStringList &tids, const QString &targetTid, bool toFront)
{
    TaskNode *target = targetTid.isEmpty() ? nullptr : m_tree.findByTid(targetTid);
    std::vector<TaskNode *> moving;
    for (TaskNode *node : nodesOf(tids)) {
        if (node != target)  // never its own parent
            moving.push_back(node);
    }
    if (moving.empty())
        return false;
    const QString pid = target ? target->info.tid : RootPid;
    // The rows move first and the list follows once they are stored; after a failure
    // the list takes the database's shape.
    QList<TaskNode *> touched;
    for (TaskNode *node : moving) {
        touched.append(node);
        for (const auto &child : node->children)
            touched.append(child.get());
    }
    if (target)
        touched.append(target);
    std::vector<TaskStore::TaskToMove> rows;
    for (const TaskNode *node : moving)
        rows.push_back({node->info.tid, node->isTopLevel()});
    recordStep(StepName(QStringLiteral("Move"), qsizetype(rows.size())), [&] { runBatch(touched, [&] { m_store.moveTasks(rows, pid); }); });
    if (target) {
        target->expanded = true;
        target->info.expandFlag = true;  // as moveTasks stored it
    }
    // The rows change places in one change of layout: every other row keeps its
    // selection, its open sub-tasks and its place on the screen.
    m_model->beginLayoutChange();
    const auto done = qScopeGuard([this] { m_model->endLayoutChange(); });
    for (TaskNode *node : m_tree.moveMany(moving, target, toFront))
        node->info.pid = pid;  // a task that becomes a sub-task closes
    return true;
}

void TaskList::remove(const QStringList &tids, const QString &verb)
{
    const QList<TaskNode *> nodes = nodesOf(tids);
    if (nodes.isEmpty())
        return;
    // One disk flush for the lot. After a failure, what the database no longer has
    // leaves the list too; the rest stays as it is.
    recordStep(StepName(verb, nodes.size()), [&] {
        runBatch(nodes, [&] {
            for (const TaskNode *node : nodes)
                m_store.remove(node->info.tid);
        });
    });
    m_model->removeTasks(std::vector<TaskNode *>(nodes.begin(), nodes.end()));  // with their sub-tasks
}

void TaskList::setExpanded(const QStringList &tids, bool expanded, Opening how)
{
    QList<TaskNode *> nodes = nodesOf(tids);
    const auto store = [&] {
        for (TaskNode *node : std::as_const(nodes))
            storeExpanded(node, expanded);
    };
    if (how == Opening::ByHand) {
        recordStep(expanded ? QStringLiteral("Expand Task") : QStringLiteral("Collapse Task"), store, true);
        return;
    }
    // One commit for the whole pass; the first failure ends it and is reported once.
    recordStep(expanded ? QStringLiteral("Expand All") : QStringLiteral("Collapse All"),
               [&] { runBatch(nodes, store); });
}

void TaskList::storeExpanded(TaskNode *node, bool expanded)
{
    // What a search opened and has not written yet goes first, so it never undoes this.
    storeOpenedNow(Slice::All);
    m_model->setExpanded(node, expanded);
    if (node->info.expandFlag == expanded)
        return;
    m_store.storeExpandFlag(node->info.tid, expanded);
    node->info.expandFlag = expanded;  // the record says what the row says
}

void TaskList::storeOpenedLater(const std::vector<TaskNode *> &parents)
{
    const bool posted = !m_openedToStore.isEmpty();
    for (TaskNode *parent : parents) {
        if (parent->expanded || !parent->isTopLevel() || parent->children.empty() || parent->info.tid.isEmpty())
            continue;
        parent->expanded = true;
        if (!parent->info.expandFlag) {
            parent->info.expandFlag = true;
            m_openedToStore.append(parent->info.tid);
        }
    }
    // Posted with the repaint's own low priority, so it runs after it.
    if (!posted && !m_openedToStore.isEmpty())
        QCoreApplication::postEvent(this, new QEvent(StoreOpenedEvent), Qt::LowEventPriority);
}

void TaskList::customEvent(QEvent *event)
{
    if (event->type() != StoreOpenedEvent)
        return QObject::customEvent(event);
    RunGuarded([this] { storeOpenedNow(Slice::One); });
}

void TaskList::storeOpenedNow(Slice slice)
{
    if (m_openedToStore.isEmpty())
        return;
    // A search at 100,000 tasks opens thousands of parents. Their states are written a
    // few milliseconds' worth at a time, each its own transaction, and the next slice
    // waits for the keys typed meanwhile.
    constexpr qsizetype Chunk = 64;
    constexpr qint64 SliceNs = 10'000'000;
    QElapsedTimer spent;
    spent.start();
    QStringList tids;
    // Which tasks were touched matters only when the write fails: then one walk over
    // the tree finds them (a lookup per task would walk it once for each).
    const auto touched = [&] { return nodesOf(tids); };
    try {
        // Filtering again after a failure would open the same parents and try again.
        runBatch(touched, [&] {
            qsizetype taken = 0;
            while (taken < m_openedToStore.size() && (slice == Slice::All || spent.nsecsElapsed() < SliceNs)) {
                const QStringList chunk = m_openedToStore.mid(taken, Chunk);
                taken += chunk.size();
                tids += chunk;
                m_store.storeExpandFlags(chunk, true);
            }
            m_openedToStore.remove(0, taken);
        }, Refilter::No);
    } catch (...) {
        m_openedToStore.clear();  // reported once, not again for every slice
        throw;
    }
    if (!m_openedToStore.isEmpty())
        QTimer::singleShot(0, this, [this] { RunGuarded([this] { storeOpenedNow(Slice::One); }); });
}

// --- History -------------------------------------------------------------------------

std::optional<TaskList::Written> TaskList::writeStep(bool undo)
{
    const int at = undo ? m_history->index() - 1 : m_history->index();
    const auto *step = dynamic_cast<const TaskUndoStep *>(m_history->command(at));
    if (!step)
        return std::nullopt;
    // Written first: a failure leaves the history where it is, and the list as stored.
    step->write(undo ? RowImages::Side::Before : RowImages::Side::After);
    if (undo)
        m_history->undo();
    else
        m_history->redo();
    return Written{step->taskIds(), step->reshapes()};
}

bool TaskList::forgetHistory()
{
    if (m_history->count() == 0)
        return false;
    m_history->clear();
    return true;
}

void TaskList::reload()
{
    m_tree.clear();
    LoadTaskTree(m_tree, m_store);
}

}  // namespace quillpad
