// Undo and redo of each change the list makes: the database after an undo is the one
// before the change, every column of every row of the task and sync tables and the
// rows' order; after a redo it is the one after. Also the history's limits: a failed
// write, a list changed from outside, a long delete.

#include "FrameFixture.h"
#include "store/Clock.h"
#include "store/RowImages.h"
#include "store/TaskStore.h"
#include "store/WriteBatch.h"
#include "tasks/DeleteQuestion.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QUndoStack>

#include <functional>

using namespace quillpad;

namespace {

// Every row of the task and sync tables in the table's order (which is the order of
// siblings), each value with its type.
QStringList Dump(Connection &connection)
{
    QStringList rows;
    Query query(connection);
    for (const char *table : {"tasks", "sync_state", "sync_tombstones"}) {
        query.open(QStringLiteral("select rowid as rowid_, * from %1 order by rowid").arg(QLatin1String(table)), {});
        for (; !query.eof(); query.next()) {
            QStringList values{QLatin1String(table)};
            for (int i = 0; i < query.fieldCount(); ++i) {
                const Query::Value &value = query.field(i).value();
                if (std::holds_alternative<std::monostate>(value))
                    values.append(QStringLiteral("null"));
                else if (const auto *number = std::get_if<qint64>(&value))
                    values.append(QStringLiteral("i%1").arg(*number));
                else if (const auto *real = std::get_if<double>(&value))
                    values.append(QStringLiteral("r") + QString::number(*real, 'g', 17));
                else
                    values.append(QStringLiteral("t") + std::get<QString>(value));
            }
            rows.append(values.join(QLatin1Char('|')));
        }
    }
    return rows;
}

// A list with groups, some synced tasks and a tombstone of an earlier delete.
struct UndoFixture : EditFixture {
    UndoFixture()
    {
        add({"{A}", "", "A", false, true});
        add({"{A1}", "{A}", "a1", false, false});
        add({"{A2}", "{A}", "a2", true, false});
        add({"{B}", "", "B", false, true});
        add({"{B1}", "{B}", "b1", false, false});
        add({"{C}", "", "C", false, false});
        add({"{D}", "", "D", false, false});
        Query query(connection);
        query.execute(QStringLiteral("insert into sync_state (tid, href, etag, fingerprint, ics, shown_pid) values "
                                     "('{B}', '/c/b.ics', '\"7\"', 'fp-b', 'ICS B', 'root'), "
                                     "('{B1}', '/c/b1.ics', '\"8\"', 'fp-b1', 'ICS B1', '{B}'), "
                                     "('{C}', '/c/c.ics', '\"9\"', 'fp-c', 'ICS C', 'root')"),
                      {});
        query.execute(QStringLiteral("insert into sync_tombstones (tid, href, etag, ics, shown_pid) values "
                                     "('{GONE}', '/c/gone.ics', '\"1\"', 'ICS GONE', 'root')"),
                      {});
        Clock::install(&clock);
        openActive();
    }
    ~UndoFixture() { Clock::install(nullptr); }

    void selectTasks(const QStringList &texts)
    {
        QList<TaskNode *> nodes;
        for (const QString &text : texts)
            nodes.append(node(text));
        frame->treeView()->selectNodes(nodes, nodes.front());
    }
    void trigger(const char *name)
    {
        frame->action(QString::fromLatin1(name))->trigger();
        settle();
    }
    // The list against the database: the same rows under the same parents.
    void compareListWithDatabase()
    {
        TaskStore store(connection);
        int rows = 0;
        frame->tree().forEach([&](const TaskNode *each) {
            ++rows;
            const std::optional<TTaskInfo> row = store.find(each->info.tid);
            QVERIFY2(row.has_value(), qPrintable(each->info.content));
            QCOMPARE(each->info.content, row->content);
            QCOMPARE(each->info.checkFlag, row->checkFlag);
            QCOMPARE(each->parent ? each->parent->info.tid : RootPid, row->pid);
            if (each->isTopLevel() && !each->children.empty())
                QCOMPARE(each->expanded, row->expandFlag);
        });
        QCOMPARE(rows, store.count());
    }

    ManualClock clock{QDateTime(QDate(2026, 12, 11), QTime(15, 0, 0, 123))};
};

}  // namespace

class TestUndo : public QObject {
    Q_OBJECT

private slots:
    void undoWritesBackWhatWasStored_data();
    void undoWritesBackWhatWasStored();
    void valuesComeBackByteForByte();
    void syncRowsASyncMovedOnStayAsItLeftThem_data();
    void syncRowsASyncMovedOnStayAsItLeftThem();
    void undoOfALongDelete();
    void aFailedBatchIsAStepAndAFailedUndoChangesNothing();
    void changesFromOutsideClearTheHistory();
    void keysAndWhenUndoIsOff();
    void deleteQuestionCounts_data();
    void deleteQuestionCounts();
};

void TestUndo::undoWritesBackWhatWasStored_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QStringList>("orderAfterUndo");  // the list's rows once undone
    const QStringList all{"A", "  a1", "  a2", "B", "  b1", "C", "D"};
    QTest::newRow("add") << "add" << "&Undo Add Task" << all;
    QTest::newRow("add sub-task") << "add sub-task" << "&Undo Add Sub-Task" << all;
    QTest::newRow("edit") << "edit" << "&Undo Edit Task" << all;
    QTest::newRow("check") << "check" << "&Undo Mark Complete" << all;
    QTest::newRow("uncheck") << "uncheck" << "&Undo Mark Incomplete" << all;
    QTest::newRow("tick the box") << "tick" << "&Undo Mark Complete" << all;
    QTest::newRow("delete synced tasks") << "delete" << "&Undo Delete 2 Tasks" << all;
    QTest::newRow("delete a sub-task") << "delete sub-task" << "&Undo Delete Task" << all;
    QTest::newRow("move to") << "move to" << "&Undo Move Task" << all;
    QTest::newRow("drop flattening a group") << "drop group" << "&Undo Move Task" << all;
    QTest::newRow("drop to the top") << "drop to top" << "&Undo Move Task" << all;
    QTest::newRow("paste") << "paste" << "&Undo Paste Task" << all;
    QTest::newRow("cut a group and a task") << "cut" << "&Undo Cut 2 Tasks" << all;
    QTest::newRow("reminder") << "reminder" << "&Undo Set Reminder" << all;
    QTest::newRow("due date") << "due" << "&Undo Set Due Date" << all;
    QTest::newRow("colours") << "colours" << "&Undo Set Color" << all;
    QTest::newRow("collapse all") << "collapse all" << "&Undo Collapse All" << all;
    QTest::newRow("collapse by hand") << "collapse" << "&Undo Collapse Task" << all;
}

void TestUndo::undoWritesBackWhatWasStored()
{
    QFETCH(QString, change);
    QFETCH(QString, undoText);
    QFETCH(QStringList, orderAfterUndo);
    UndoFixture f;
    const QStringList before = Dump(f.connection);
    f.clock.advanceMs(60'000);  // a change stamps a time of its own
    if (change == "add") {
        f.key(Qt::Key_Return);
        f.type(QStringLiteral("new"));
        f.finish();
    } else if (change == "add sub-task") {
        f.selectTasks({"C"});
        f.trigger("Action_SubTaskAdd");
        f.type(QStringLiteral("new sub-task"));
        f.finish();
    } else if (change == "edit") {
        f.selectTasks({"C"});
        f.trigger("Action_TaskEdit");
        f.editor()->selectAll();
        f.type(QStringLiteral("C edited"));
        f.finish();
    } else if (change == "check" || change == "uncheck") {
        f.selectTasks({change == "check" ? "a1" : "a2"});
        f.trigger("Action_TaskComplete");
    } else if (change == "tick") {
        const QModelIndex at = f.frame->model()->indexOf(f.node("C"));
        f.frame->model()->setData(at, Qt::Checked, Qt::CheckStateRole);
        f.settle();
    } else if (change == "delete") {
        f.selectTasks({"B", "C"});
        f.prompter.setNextAnswer(PromptButton::Ok);
        f.trigger("Action_TaskDelete");
    } else if (change == "delete sub-task") {
        f.selectTasks({"b1"});
        f.prompter.setNextAnswer(PromptButton::Ok);
        f.trigger("Action_TaskDelete");
    } else if (change == "move to") {
        f.selectTasks({"a1"});
        f.frame->treeView()->dropOn(f.node("B"));  // as Move to does, last under B
        f.settle();
    } else if (change == "drop group") {
        f.selectTasks({"B"});
        f.frame->treeView()->dropOn(f.node("D"));
        f.settle();
    } else if (change == "drop to top") {
        f.selectTasks({"a2"});
        f.frame->treeView()->dropOn(nullptr);
        f.settle();
    } else if (change == "paste") {
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        f.trigger("Action_PasteTask");
    } else if (change == "cut") {
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        f.selectTasks({"B", "C"});
        const qsizetype asked = f.prompter.lines().size();
        f.key(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(f.prompter.lines().size(), asked);  // undoable: no question
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("B\nC"));
        TaskStore store(f.connection);
        for (const char *tid : {"{B}", "{B1}", "{C}"})
            QVERIFY2(!store.find(QString::fromLatin1(tid)), tid);
        QVERIFY(!f.frame->action(QStringLiteral("Action_CutTask"))->isEnabled());  // nothing selected now
    } else if (change == "reminder") {
        f.selectTasks({"B", "C"});
        f.prompter.reminderAnswers.enqueue({true, EncodeDateTime(QDate(2026, 12, 24), QTime(8, 0))});
        f.trigger("Action_TaskReminderSet");
    } else if (change == "due") {
        f.selectTasks({"a1"});
        f.prompter.dueDateAnswers.enqueue({true, EncodeDateTime(QDate(2026, 12, 31), QTime(0, 0))});
        f.trigger("Action_TaskDueSet");
    } else if (change == "colours") {
        f.selectTasks({"A", "D"});
        f.prompter.colorAnswers.enqueue({0x00112233, 0x00445566});
        f.trigger("Action_SetColor");
    } else if (change == "collapse all") {
        f.trigger("Action_CollapseAll");
    } else if (change == "collapse") {
        f.frame->treeView()->collapse(f.frame->model()->indexOf(f.node("B")));
        f.settle();
    }
    QVERIFY2(f.prompter.lines().filter(QStringLiteral("rror")).isEmpty(), qPrintable(f.prompter.lines().join('\n')));
    const QStringList after = Dump(f.connection);
    QVERIFY(after != before);
    QAction *undo = f.frame->action(QStringLiteral("Action_Undo"));
    QAction *redo = f.frame->action(QStringLiteral("Action_Redo"));
    QCOMPARE(undo->text(), undoText);
    QVERIFY(undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    f.clock.advanceMs(60'000);  // an undo writes what was, not a new change
    f.trigger("Action_Undo");
    QCOMPARE(Dump(f.connection), before);
    f.compareListWithDatabase();
    f.frame->treeView()->expandAll();
    QCOMPARE(f.shownRows(), orderAfterUndo);
    QCOMPARE(redo->text(), undoText.replace(QStringLiteral("&Undo"), QStringLiteral("&Redo")));

    f.trigger("Action_Redo");
    QCOMPARE(Dump(f.connection), after);
    f.compareListWithDatabase();
    f.trigger("Action_Undo");
    QCOMPARE(Dump(f.connection), before);
}

void TestUndo::valuesComeBackByteForByte()
{
    // Values no write of ours makes, as another program may leave them: text that is
    // not UTF-8, a blob, an integer and a text in date-time columns.
    UndoFixture f;
    Query query(f.connection);
    query.execute(QStringLiteral("update tasks set content=cast(x'41ff42' as text), createTime=7, "
                                 "alarmTime='soon', dueTime=x'0102' where tid='{D}'"),
                  {});
    const auto bytes = [&] {
        Query read(f.connection);
        read.open(QStringLiteral("select hex(content) || typeof(content) || quote(createTime) || typeof(createTime) "
                                 "|| quote(alarmTime) || quote(dueTime) || typeof(dueTime) as v from tasks where tid='{D}'"),
                  {});
        return read.field(u"v").asString();
    };
    const QString stored = bytes();
    const QStringList before = Dump(f.connection);
    RowImages images(f.connection);
    RowImages::Recording recording(images);
    TaskStore(f.connection).remove(QStringLiteral("{D}"));
    const RowImages::Step step = recording.finish();
    QVERIFY(step != 0);
    images.write(step, RowImages::Side::Before);
    QCOMPARE(bytes(), stored);
    QCOMPARE(Dump(f.connection), before);
}

void TestUndo::syncRowsASyncMovedOnStayAsItLeftThem_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("syncSql");  // what the sync wrote after the change
    QTest::addColumn<QStringList>("syncRowsAfterUndo");
    QTest::newRow("an edit, uploaded")
        << "edit" << "update sync_state set etag='\"10\"', fingerprint='fp-new' where tid='{C}'"
        << QStringList{"tomb {GONE}", "{B1}", "{B}", "{C}|\"10\"|fp-new"};
    // The delete went to the server: the task comes back as a new one to upload.
    QTest::newRow("a delete, sent") << "delete" << "delete from sync_tombstones where tid='{C}'"
                                    << QStringList{"tomb {GONE}", "{B1}", "{B}"};
}

void TestUndo::syncRowsASyncMovedOnStayAsItLeftThem()
{
    QFETCH(QString, change);
    QFETCH(QString, syncSql);
    QFETCH(QStringList, syncRowsAfterUndo);
    UndoFixture f;
    const QStringList tasksBefore = Dump(f.connection).filter(QRegularExpression(QStringLiteral("^tasks")));
    f.selectTasks({"C"});
    if (change == "edit") {
        f.trigger("Action_TaskEdit");
        f.editor()->selectAll();
        f.type(QStringLiteral("C edited"));
        f.finish();
    } else {
        f.prompter.setNextAnswer(PromptButton::Ok);
        f.trigger("Action_TaskDelete");
    }
    Query(f.connection).execute(syncSql, {});
    f.trigger("Action_Undo");
    QCOMPARE(Dump(f.connection).filter(QRegularExpression(QStringLiteral("^tasks"))), tasksBefore);
    QStringList syncRows;
    Query query(f.connection);
    query.open(QStringLiteral("select tid || case when tid='{C}' then '|' || etag || '|' || ifnull(fingerprint, 'null') "
                              "else '' end as r from sync_state union all "
                              "select 'tomb ' || tid from sync_tombstones order by 1"),
               {});
    for (; !query.eof(); query.next())
        syncRows.append(query.field(0).asString());
    QCOMPARE(syncRows, syncRowsAfterUndo);
}

void TestUndo::undoOfALongDelete()
{
    UndoFixture f;
    // 20,000 tasks more, each second one with a sub-task.
    {
        WriteBatch batch(f.connection);
        std::vector<Query::Parameters> rows;
        for (int i = 0; i < 10'000; ++i) {
            const QString tid = QStringLiteral("{T%1}").arg(i, 5, 10, QLatin1Char('0'));
            rows.push_back({tid, RootPid, QStringLiteral("task %1").arg(i)});
            rows.push_back({tid + QStringLiteral("s"), tid, QStringLiteral("sub %1").arg(i)});
        }
        Query(f.connection).executeEach(QStringLiteral("insert into tasks (tid, pid, content) values (?, ?, ?)"), rows);
        batch.commit();
    }
    f.frame->ReloadTasks();
    f.settle();
    const QStringList before = Dump(f.connection);
    f.trigger("Action_SelectAll");
    f.prompter.setNextAnswer(PromptButton::Ok);
    f.trigger("Action_TaskDelete");
    QCOMPARE(TaskStore(f.connection).count(), 0);
    QCOMPARE(f.frame->action(QStringLiteral("Action_Undo"))->text(),
             QStringLiteral("&Undo Delete %1 Tasks").arg(QLocale().toString(10'004)));
    f.trigger("Action_Undo");
    QCOMPARE(Dump(f.connection), before);
    QCOMPARE(f.frame->tree().nodeCount(), 20'007);
}

void TestUndo::aFailedBatchIsAStepAndAFailedUndoChangesNothing()
{
    UndoFixture f;
    const QStringList before = Dump(f.connection);
    // The delete fails half-way, at C: what went before it is stored, and is a step.
    f.connection.execute(QStringLiteral("CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON main.tasks "
                                        "WHEN OLD.content='C' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"));
    f.selectTasks({"A", "B", "C"});
    f.prompter.setNextAnswer(PromptButton::Ok);
    f.trigger("Action_TaskDelete");
    QVERIFY(f.prompter.lines().back().contains(QStringLiteral("disk is full")));
    f.connection.execute(QStringLiteral("DROP TRIGGER temp.refuse_delete"));
    const QStringList partly = Dump(f.connection);
    QVERIFY(partly != before);
    QCOMPARE(f.frame->history()->count(), 1);

    // An undo whose commit fails writes nothing, keeps its step and the list as stored.
    f.connection.execute(QStringLiteral(
        "PRAGMA foreign_keys=ON;"
        "CREATE TEMP TABLE guard_parent (id PRIMARY KEY);"
        "CREATE TEMP TABLE guard (x REFERENCES guard_parent(id) DEFERRABLE INITIALLY DEFERRED);"
        "CREATE TEMP TRIGGER full_insert AFTER INSERT ON main.tasks BEGIN INSERT INTO guard VALUES (1); END;"));
    const int messages = f.prompter.messages.size();
    f.trigger("Action_Undo");
    QCOMPARE(f.prompter.messages.size(), messages + 1);
    QCOMPARE(Dump(f.connection), partly);
    QCOMPARE(f.frame->history()->index(), 1);
    f.compareListWithDatabase();
    f.connection.execute(QStringLiteral("DROP TRIGGER temp.full_insert; PRAGMA foreign_keys=OFF;"));

    f.trigger("Action_Undo");
    QCOMPARE(Dump(f.connection), before);
    f.compareListWithDatabase();
}

void TestUndo::changesFromOutsideClearTheHistory()
{
    for (const bool reload : {true, false}) {
        UndoFixture f;
        f.selectTasks({"C"});
        f.trigger("Action_TaskComplete");
        QCOMPARE(f.frame->history()->count(), 1);
        if (reload)
            f.frame->requestReload();  // a restore, an import, the command line
        else
            f.frame->takeStoredChanges({QStringLiteral("{D}")});  // a sync
        f.settle();
        QCOMPARE(f.frame->history()->count(), 0);
        QVERIFY(!f.frame->action(QStringLiteral("Action_Undo"))->isEnabled());
        QCOMPARE(f.frame->statusNote(), QStringLiteral("Undo history cleared: the list changed outside this window."));
    }
}

void TestUndo::keysAndWhenUndoIsOff()
{
    UndoFixture f;
    f.selectTasks({"C"});
    f.trigger("Action_TaskComplete");
    const auto checked = [&] { return f.node("C")->info.checkFlag; };
    // The desktop's keys, in the list.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool checkedAfter;
    } keys[] = {{Qt::Key_Z, Qt::ControlModifier, false},
                {Qt::Key_Y, Qt::ControlModifier, true},
                {Qt::Key_Z, Qt::ControlModifier, false},
                {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true}};
    for (const auto &key : keys) {
        f.key(key.key, key.modifiers);
        QCOMPARE(checked(), key.checkedAfter);
    }
    // Off while the editor is open: Ctrl+Z there is the editor's.
    f.selectTasks({"C"});
    f.trigger("Action_TaskEdit");
    QVERIFY(f.editor());
    QVERIFY(!f.frame->action(QStringLiteral("Action_Undo"))->isEnabled());
    f.type(QStringLiteral("x"));
    QTest::keyClick(f.editor(), Qt::Key_Z, Qt::ControlModifier);
    f.settle();
    QVERIFY(checked());
    f.cancel();
    QVERIFY(f.frame->action(QStringLiteral("Action_Undo"))->isEnabled());
}

void TestUndo::deleteQuestionCounts_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("question");
    QTest::newRow("one task") << QStringList{"C"} << "Delete this task?";
    QTest::newRow("one with sub-tasks") << QStringList{"A"} << "Delete this task and its 2 sub-tasks?";
    QTest::newRow("several") << QStringList{"A", "B", "C"} << "Delete 3 tasks and their 4 sub-tasks?";
    QTest::newRow("a sub-task with a row under it") << QStringList{"b1"} << "Delete this task and its sub-task?";
}

void TestUndo::deleteQuestionCounts()
{
    QFETCH(QStringList, selected);
    QFETCH(QString, question);
    UndoFixture f;
    // A row the list never loaded (under the sub-task b1) goes with b1, and counts.
    Query(f.connection).execute(QStringLiteral("insert into tasks (tid, pid, content) values ('{X}', '{B}', 'x'), "
                                               "('{Y}', '{B1}', 'y')"),
                                {});
    f.selectTasks(selected);
    f.prompter.setNextAnswer(PromptButton::Cancel);
    f.trigger("Action_TaskDelete");
    QCOMPARE(f.prompter.messages.back().text, question);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(DeleteQuestion(4000, 16000), QStringLiteral("Delete 4,000 tasks and their 16,000 sub-tasks?"));
    QCOMPARE(DeleteQuestion(1, 1), QStringLiteral("Delete this task and its sub-task?"));
    QLocale::setDefault(QLocale::c());
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
