#include "store/RowImages.h"

#include "store/AppError.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/WriteBatch.h"

#include <optional>

namespace quillpad {

namespace {

// Where a write-back takes the bulk cache.
constexpr qint64 BulkRows = 10'000;

struct ImagedTable {
    const char *name;     // in the task database
    const char *columns;  // every column, the id first
};

// Tasks first: writing a task back fires the sync tables' own triggers, whose work the
// sync rows written after it then replace.
const ImagedTable Tables[] = {
    {"tasks", "tid, pid, content, checkFlag, dueFlag, alarmFlag, expandFlag, textColor, backgroundColor, "
              "createTime, editTime, checkTime, alarmTime, dueTime"},
    {"sync_state", "tid, href, etag, fingerprint, ics, shown_pid, uid"},
    {"sync_tombstones", "tid, href, etag, ics, shown_pid, uid"},
};

QString CopyName(const ImagedTable &table)
{
    return QStringLiteral("undo_") + QLatin1String(table.name);
}

// The number a table goes by among the keys a step touched.
int TableNumber(const ImagedTable &table)
{
    return static_cast<int>(&table - Tables);
}

// "t.pid=i.pid, t.content=i.content, ...": every column but the id, from the image.
QString SetFromImage(const ImagedTable &table)
{
    QStringList set;
    const QStringList columns = QString::fromLatin1(table.columns).split(QStringLiteral(", "));
    for (const QString &column : columns.mid(1))
        set.append(QStringLiteral("%1=i.%1").arg(column));
    return set.join(QStringLiteral(", "));
}

}  // namespace

RowImages::Recording::Recording(RowImages &images) : m_images(images)
{
    if (images.m_recording)
        return;
    images.attach();
    m_step = ++images.m_last;
    images.startTriggers(m_step);
    images.m_recording = m_step;
    m_outer = true;
}

RowImages::Recording::~Recording()
{
    if (!m_outer)
        return;
    m_images.stopTriggers();
    m_images.m_recording = 0;
    m_images.forget(m_step);  // not finished: an error is on its way
}

RowImages::Step RowImages::Recording::finish()
{
    if (!m_outer)
        return 0;
    m_outer = false;
    m_images.stopTriggers();
    m_images.m_recording = 0;
    try {
        Query query(m_images.m_connection);
        query.open(QStringLiteral("select exists(select 1 from undo_images.undo_touched where step=?) as found"),
                   {m_step});
        if (!query.field(u"found").asBoolean())
            return 0;
        m_images.readAfter(m_step);
    } catch (...) {
        m_images.forget(m_step);
        throw;
    }
    return m_step;
}

void RowImages::attach()
{
    Query query(m_connection);
    query.open(QStringLiteral("select count(*) as n from pragma_database_list where name='undo_images'"), {});
    if (query.field(u"n").asInteger() > 0)
        return;
    query.close();
    m_connection.execute(QStringLiteral("ATTACH DATABASE ':memory:' AS undo_images"));
    QString sql =
        QStringLiteral("CREATE TABLE undo_images.undo_touched (step INTEGER, tbl INTEGER, tid, PRIMARY KEY (step, tbl, tid));\n");
    for (const ImagedTable &table : Tables) {
        // No declared types: a copy keeps each value's own type. Kept in the order of
        // their row ids, a side is written back in one sweep of both tables, with no
        // sort and no seek per row. (A copied row always has an id: a null one matches
        // no key, so it is never copied.)
        sql += QStringLiteral("CREATE TABLE undo_images.%1 (step, side, rid, %2, PRIMARY KEY (step, side, rid, tid)) "
                              "WITHOUT ROWID;\n"
                              "CREATE INDEX undo_images.%1_by_step ON %1 (step, side, tid);\n")
                   .arg(CopyName(table), QLatin1String(table.columns));
    }
    m_connection.execute(sql);
}

void RowImages::startTriggers(Step step)
{
    // Each trigger copies a task's row of its table the first time the step touches
    // it. BEFORE, so the copy is of the row as the step found it; an insert's copy is
    // of no row (or of the one it replaces).
    const QString s = QString::number(step);
    QString sql;
    for (const ImagedTable &table : Tables) {
        const QString name = QLatin1String(table.name);
        const QString number = QString::number(TableNumber(table));
        const auto trigger = [&](const QString &triggerName, const QString &event, const QString &on,
                                 const QString &tid, const QString &also = {}) {
            sql += QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %2 ON main.%3 WHEN %5NOT EXISTS "
                                  "(SELECT 1 FROM undo_touched WHERE step=%4 AND tbl=%8 AND tid=%6) BEGIN\n"
                                  "INSERT INTO undo_touched (step, tbl, tid) VALUES (%4, %8, %6);\n"
                                  "INSERT INTO %7 SELECT %4, 0, rowid, %9 FROM %3 WHERE tid=%6;\nEND;\n")
                       .arg(triggerName, event, on, s, also, tid, CopyName(table), number,
                            QLatin1String(table.columns));
        };
        trigger(QStringLiteral("undo_%1_insert").arg(name), QStringLiteral("INSERT"), name, QStringLiteral("NEW.tid"));
        trigger(QStringLiteral("undo_%1_update").arg(name), QStringLiteral("UPDATE"), name, QStringLiteral("OLD.tid"));
        trigger(QStringLiteral("undo_%1_rekey").arg(name), QStringLiteral("UPDATE OF tid"), name,
                QStringLiteral("NEW.tid"), QStringLiteral("NEW.tid IS NOT OLD.tid AND "));
        trigger(QStringLiteral("undo_%1_delete").arg(name), QStringLiteral("DELETE"), name, QStringLiteral("OLD.tid"));
    }
    try {
        m_connection.execute(sql);
    } catch (...) {
        stopTriggers();
        throw;
    }
}

void RowImages::stopTriggers() noexcept
{
    QString sql;
    for (const ImagedTable &table : Tables) {
        for (const char *event : {"insert", "update", "rekey", "delete"})
            sql += QStringLiteral("DROP TRIGGER IF EXISTS temp.undo_%1_%2;\n").arg(QLatin1String(table.name),
                                                                                 QLatin1String(event));
    }
    try {
        m_connection.execute(sql);
    } catch (...) {
        // Temporary triggers go with the connection at the latest.
    }
}

void RowImages::readAfter(Step step)
{
    Query query(m_connection);
    for (const ImagedTable &table : Tables) {
        QString columns;
        for (const QString &column : QString::fromLatin1(table.columns).split(QStringLiteral(", ")))
            columns += QStringLiteral(", t.") + column;
        query.execute(QStringLiteral("INSERT INTO undo_images.%1 SELECT k.step, 1, t.rowid%2 "
                                     "FROM undo_images.undo_touched k JOIN main.%3 t ON t.tid=k.tid "
                                     "WHERE k.step=? AND k.tbl=?")
                          .arg(CopyName(table), columns, QLatin1String(table.name)),
                      {step, static_cast<qint64>(TableNumber(table))});
    }
}

qint64 RowImages::requireStep(Step step)
{
    Query query(m_connection);
    query.open(QStringLiteral("select count(*) as found from undo_images.undo_touched where step=?"), {step});
    const qint64 rows = query.field(u"found").asInteger();
    if (rows == 0)
        throw AppError(QStringLiteral("The rows of this step are no longer kept"));
    return rows;
}

QStringList RowImages::taskIds(Step step)
{
    QStringList tids;
    Query query(m_connection);
    query.open(QStringLiteral("select tid from undo_images.undo_touched where step=? and tbl=0"), {step});
    for (; !query.eof(); query.next())
        tids.append(query.field(0).asString());
    return tids;
}

bool RowImages::reshapes(Step step)
{
    Query query(m_connection);
    query.open(QStringLiteral(
                   // The step as a parameter, not k.step: a typed column against the
                   // copies' untyped one would keep the index out of the join. Named,
                   // as the planner would otherwise walk the whole step by row id.
                   "select exists(select 1 from undo_images.undo_touched k "
                   "left join undo_images.undo_tasks b indexed by undo_tasks_by_step "
                   "on b.step=?1 and b.side=0 and b.tid=k.tid "
                   "left join undo_images.undo_tasks a indexed by undo_tasks_by_step "
                   "on a.step=?1 and a.side=1 and a.tid=k.tid "
                   "where k.step=?1 and k.tbl=0 and ((b.rid is null) <> (a.rid is null) or b.pid is not a.pid "
                   "or b.rid is not a.rid)) as reshaped"),
               {step});
    return query.field(u"reshaped").asBoolean();
}

void RowImages::write(Step step, Side side)
{
    const qint64 rows = requireStep(step);
    const qint64 to = static_cast<qint64>(side);
    const qint64 from = 1 - to;
    // Tens of thousands of rows written at scattered places spill the everyday cache
    // again and again. (Its switch starts the connection's temporary objects anew,
    // which a small step need not pay for.)
    std::optional<BulkCache> bulk;
    if (rows >= BulkRows)
        bulk.emplace(m_connection);
    WriteBatch batch(m_connection, WriteBatch::Unfinished::RollBack);
    Query query(m_connection);
    // The sync rows the step changed are written back only while they are as the step
    // left them: where a sync has moved on since (an upload, a delete sent to the
    // server) they stay as the sync left them, and the task's own rows decide what the
    // next sync does (a task back from a delete the server has seen is a new one).
    bool syncAsLeft = true;
    for (const ImagedTable &table : Tables) {
        if (TableNumber(table) == 0)
            continue;
        query.open(QStringLiteral("select not exists (select tid, rowid, %1 from main.%2 where tid in "
                                  "(select tid from undo_images.undo_touched where step=?1 and tbl=?2) "
                                  "except select tid, rid, %1 from undo_images.%3 where step=?1 and side=?3) "
                                  "and not exists (select tid, rid, %1 from undo_images.%3 where step=?1 and side=?3 "
                                  "except select tid, rowid, %1 from main.%2 where tid in "
                                  "(select tid from undo_images.undo_touched where step=?1 and tbl=?2)) as same")
                       .arg(QLatin1String(table.columns), QLatin1String(table.name), CopyName(table)),
                   {step, static_cast<qint64>(TableNumber(table)), from});
        syncAsLeft = syncAsLeft && query.field(u"same").asBoolean();
        query.close();
    }
    for (const ImagedTable &table : Tables) {
        const int number = TableNumber(table);
        if (number > 0 && !syncAsLeft)
            break;
        const QString name = QLatin1String(table.name);
        const QString columns = QLatin1String(table.columns);
        const QString copy = CopyName(table);
        const Query::Parameters keys{step, static_cast<qint64>(number), to};
        if (number > 0) {
            // No trigger of ours on the sync tables: their rows are simply replaced.
            query.execute(QStringLiteral("DELETE FROM main.%1 WHERE tid IN (SELECT tid FROM undo_images.undo_touched "
                                         "WHERE step=?1 AND tbl=?2)")
                              .arg(name),
                          {step, static_cast<qint64>(number)});
        } else {
            // Tasks that go; those that stay change in place, as a delete and an insert
            // would move their sync rows.
            query.execute(QStringLiteral("DELETE FROM main.%1 WHERE tid IN (SELECT tid FROM undo_images.undo_touched "
                                         "WHERE step=?1 AND tbl=?2) AND tid NOT IN "
                                         "(SELECT tid FROM undo_images.%2 WHERE step=?1 AND side=?3)")
                              .arg(name, copy),
                          keys);
            query.execute(QStringLiteral("UPDATE main.%1 AS t SET %2 FROM undo_images.%3 AS i "
                                         "WHERE i.step=?1 AND i.side=?2 AND i.tid=t.tid")
                              .arg(name, SetFromImage(table), copy),
                          {step, to});
        }
        // Rows that come back, under their old row ids: the table's order is the
        // siblings' order.
        query.execute(QStringLiteral("INSERT INTO main.%1 (rowid, %2) SELECT rid, %2 FROM undo_images.%3 "
                                     "WHERE step=?1 AND side=?2 AND tid NOT IN (SELECT tid FROM main.%1) ORDER BY rid")
                          .arg(name, columns, copy),
                      {step, to});
    }
    batch.commit();
}

void RowImages::absorb(Step into, Step later)
{
    WriteBatch batch(m_connection, WriteBatch::Unfinished::RollBack);
    Query query(m_connection);
    for (const ImagedTable &table : Tables) {
        const QString copy = CopyName(table);
        const QString columns = QLatin1String(table.columns);
        // Before: what `into` found, and for tasks it never touched, what `later` found.
        query.execute(QStringLiteral("INSERT INTO undo_images.%1 SELECT ?1, 0, rid, %2 FROM undo_images.%1 "
                                     "WHERE step=?2 AND side=0 AND tid NOT IN "
                                     "(SELECT tid FROM undo_images.undo_touched WHERE step=?1 AND tbl=?3)")
                          .arg(copy, columns),
                      {into, later, static_cast<qint64>(TableNumber(table))});
        // After: what `later` left, wherever it touched.
        query.execute(QStringLiteral("DELETE FROM undo_images.%1 WHERE step=?1 AND side=1 AND tid IN "
                                     "(SELECT tid FROM undo_images.undo_touched WHERE step=?2 AND tbl=?3)")
                          .arg(copy),
                      {into, later, static_cast<qint64>(TableNumber(table))});
        query.execute(QStringLiteral("UPDATE undo_images.%1 SET step=?1 WHERE step=?2 AND side=1").arg(copy),
                      {into, later});
    }
    query.execute(QStringLiteral("INSERT OR IGNORE INTO undo_images.undo_touched SELECT ?1, tbl, tid "
                                 "FROM undo_images.undo_touched WHERE step=?2"),
                  {into, later});
    batch.commit();
    forget(later);
}

void RowImages::forget(Step step) noexcept
{
    try {
        Query query(m_connection);
        query.execute(QStringLiteral("DELETE FROM undo_images.undo_touched WHERE step=?"), {step});
        for (const ImagedTable &table : Tables)
            query.execute(QStringLiteral("DELETE FROM undo_images.%1 WHERE step=?").arg(CopyName(table)), {step});
    } catch (...) {
        // Kept until the connection closes: memory, not data.
    }
}

}  // namespace quillpad
