#include "store/RowImages.h"

#include "store/AppError.h"
#include "store/Connection.h"
#include "store/Query.h"
#include "store/WriteBatch.h"

namespace quillpad {

namespace {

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

// The statements that copy a task's rows of every table as they are now.
QString CopyRowsSql(const QString &step, int side, const QString &tid)
{
    QString sql;
    for (const ImagedTable &table : Tables) {
        sql += QStringLiteral("INSERT INTO %1 SELECT %2, %3, rowid, %4 FROM %5 WHERE tid=%6;\n")
                   .arg(CopyName(table), step, QString::number(side), QLatin1String(table.columns),
                        QLatin1String(table.name), tid);
    }
    return sql;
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
    QString sql = QStringLiteral("CREATE TABLE undo_images.undo_touched (step INTEGER, tid, PRIMARY KEY (step, tid));\n");
    for (const ImagedTable &table : Tables) {
        // No declared types: a copy keeps each value's own type.
        sql += QStringLiteral("CREATE TABLE undo_images.%1 (step, side, rid, %2);\n"
                              "CREATE INDEX undo_images.%1_by_step ON %1 (step, side, tid);\n")
                   .arg(CopyName(table), QLatin1String(table.columns));
    }
    m_connection.execute(sql);
}

void RowImages::startTriggers(Step step)
{
    // Each trigger copies the task's rows the first time the step touches one of them.
    // BEFORE, so the copy is of the rows as the step found them; an insert's copy is
    // of no row (it takes the place of one that is there when it replaces).
    const QString s = QString::number(step);
    QString sql;
    const auto trigger = [&](const QString &name, const QString &event, const QString &table,
                             const QString &tid, const QString &also = {}) {
        sql += QStringLiteral("CREATE TEMP TRIGGER %1 BEFORE %2 ON main.%3 "
                              "WHEN %5NOT EXISTS (SELECT 1 FROM undo_touched WHERE step=%4 AND tid=%6) BEGIN\n"
                              "INSERT INTO undo_touched (step, tid) VALUES (%4, %6);\n%7END;\n")
                   .arg(name, event, table, s, also, tid, CopyRowsSql(s, 0, tid));
    };
    for (const ImagedTable &table : Tables) {
        const QString name = QLatin1String(table.name);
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
                                     "FROM undo_images.undo_touched k JOIN main.%3 t ON t.tid=k.tid WHERE k.step=?")
                          .arg(CopyName(table), columns, QLatin1String(table.name)),
                      {step});
    }
}

void RowImages::requireStep(Step step)
{
    Query query(m_connection);
    query.open(QStringLiteral("select exists(select 1 from undo_images.undo_touched where step=?) as found"), {step});
    if (!query.field(u"found").asBoolean())
        throw AppError(QStringLiteral("The rows of this step are no longer kept"));
}

QStringList RowImages::taskIds(Step step)
{
    QStringList tids;
    Query query(m_connection);
    query.open(QStringLiteral("select tid from undo_images.undo_touched where step=?"), {step});
    for (; !query.eof(); query.next())
        tids.append(query.field(0).asString());
    return tids;
}

bool RowImages::reshapes(Step step)
{
    Query query(m_connection);
    query.open(QStringLiteral(
                   "select exists(select 1 from undo_images.undo_touched k "
                   "left join undo_images.undo_tasks b on b.step=k.step and b.side=0 and b.tid=k.tid "
                   "left join undo_images.undo_tasks a on a.step=k.step and a.side=1 and a.tid=k.tid "
                   "where k.step=?1 and ((b.rid is null) <> (a.rid is null) or b.pid is not a.pid "
                   "or b.rid is not a.rid)) as reshaped"),
               {step});
    return query.field(u"reshaped").asBoolean();
}

void RowImages::write(Step step, Side side)
{
    requireStep(step);
    WriteBatch batch(m_connection, WriteBatch::Unfinished::RollBack);
    Query query(m_connection);
    for (const ImagedTable &table : Tables) {
        const QString name = QLatin1String(table.name);
        const QString columns = QLatin1String(table.columns);
        query.execute(QStringLiteral("DELETE FROM main.%1 WHERE tid IN "
                                     "(SELECT tid FROM undo_images.undo_touched WHERE step=?)")
                          .arg(name),
                      {step});
        query.execute(QStringLiteral("INSERT INTO main.%1 (rowid, %2) SELECT rid, %2 FROM undo_images.%3 "
                                     "WHERE step=? AND side=?")
                          .arg(name, columns, CopyName(table)),
                      {step, static_cast<qint64>(side)});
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
                                     "(SELECT tid FROM undo_images.undo_touched WHERE step=?1)")
                          .arg(copy, columns),
                      {into, later});
        // After: what `later` left, wherever it touched.
        query.execute(QStringLiteral("DELETE FROM undo_images.%1 WHERE step=?1 AND side=1 AND tid IN "
                                     "(SELECT tid FROM undo_images.undo_touched WHERE step=?2)")
                          .arg(copy),
                      {into, later});
        query.execute(QStringLiteral("UPDATE undo_images.%1 SET step=?1 WHERE step=?2 AND side=1").arg(copy),
                      {into, later});
    }
    query.execute(QStringLiteral("INSERT OR IGNORE INTO undo_images.undo_touched SELECT ?1, tid "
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
