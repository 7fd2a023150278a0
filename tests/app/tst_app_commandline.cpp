// The running window and what comes from outside it: the command line's changes followed
// row by row, quick add from another start of the program, and iCalendar files through
// the File menu. The real quillpad-cli and quillpad talk to this window over its channel.

#include "ShellFixture.h"
#include "components/SingleInstance.h"
#include "store/Connection.h"
#include "store/Paths.h"
#include "store/TaskStore.h"
#include "support/TaskRecords.h"
#include "tasks/ui/Fr_qvTasks.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/ui/TaskTreeView.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace quillpad;

namespace {

// The window with its channel in a runtime folder of its own, as the program sets it up.
struct ChannelFixture : ShellFixture {
    ChannelFixture()
        : instance(runtime.filePath(QStringLiteral("ambrel-quillpad-%1").arg(::getuid())),
                   runtime.filePath(QStringLiteral("mutex.lock")))
    {
        listening = instance.listen() == SingleInstance::ListenResult::Listening;
        window->setSingleInstance(&instance);
    }
    ~ChannelFixture() { window.reset(); }

    TaskStore store() { return TaskStore(window->connection()); }
    TqvTasksFrame &frame() { return *window->tasksFrame(); }
    TaskNode *node(const QString &content)
    {
        TaskNode *found = nullptr;
        frame().tree().forEach([&](TaskNode *n) {
            if (n->info.content == content)
                found = n;
        });
        return found;
    }
    // The rows as shown, a sub-task indented, a completed task ticked.
    QStringList shownRows()
    {
        QStringList rows;
        TaskTreeModel *model = frame().model();
        const auto row = [model](const QModelIndex &index, const char *indent) {
            const TaskNode *n = model->nodeAt(index);
            return QLatin1String(indent) + (n->info.checkFlag ? QStringLiteral("[x] ") : QString()) + n->info.content;
        };
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex top = model->index(r, 0);
            rows.append(row(top, ""));
            for (int sub = 0; sub < model->rowCount(top); ++sub)
                rows.append(row(model->index(sub, 0, top), "  "));
        }
        return rows;
    }

    // Runs a program of ours against this window's data folder and channel while the
    // window keeps answering; its exit code, or -1 when it did not end.
    int run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000))
            return -1;
        // What the message set going has run.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    int cli(const QStringList &arguments) { return run(QStringLiteral(QUILLPAD_CLI_EXECUTABLE), arguments); }

    QTemporaryDir runtime;
    SingleInstance instance;
    bool listening = false;
};

const QByteArray IcsFile = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                           "BEGIN:VTODO\r\nUID:p1\r\nSUMMARY:from a calendar\r\nEND:VTODO\r\n"
                           "BEGIN:VTODO\r\nUID:c1\r\nSUMMARY:its sub-task\r\nRELATED-TO:p1\r\nEND:VTODO\r\n"
                           "END:VCALENDAR\r\n";

QByteArray FileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestAppCommandLine : public QObject {
    Q_OBJECT

private slots:
    void commandLineChangesAreFollowedRowByRow_data();
    void commandLineChangesAreFollowedRowByRow();
    void quickAddReachesTheRunningWindow_data();
    void quickAddReachesTheRunningWindow();
    void quickAddStartsTheProgram();
    void icalendarFilesGoBothWaysThroughTheFileMenu();
};

void TestAppCommandLine::commandLineChangesAreFollowedRowByRow_data()
{
    QTest::addColumn<QStringList>("arguments");  // {b}, {c}: the ids of those tasks; {ics}: IcsFile
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("done") << QStringList{"done", "{b}"} << QStringList{"a kept", "[x] b", "c", "  c child"};
    QTest::newRow("remove with its sub-task") << QStringList{"remove", "{c}"} << QStringList{"a kept", "b"};
    QTest::newRow("edit") << QStringList{"edit", "{b}", "b edited"} << QStringList{"a kept", "b edited", "c", "  c child"};
    QTest::newRow("add") << QStringList{"add", "new one"} << QStringList{"a kept", "b", "c", "  c child", "new one"};
    QTest::newRow("add a sub-task") << QStringList{"add", "new child", "--parent", "{c}"}
                                    << QStringList{"a kept", "b", "c", "  c child", "  new child"};
    // A new task and its new sub-task in one message.
    QTest::newRow("ics import") << QStringList{"ics", "import", "{ics}"}
                                << QStringList{"a kept", "b", "c", "  c child", "from a calendar", "  its sub-task"};
}

void TestAppCommandLine::commandLineChangesAreFollowedRowByRow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, rows);
    ChannelFixture f;
    QVERIFY(f.listening);
    TaskStore store = f.store();
    const TTaskInfo kept = TaskRecord(QStringLiteral("a kept")), b = TaskRecord(QStringLiteral("b")),
                    c = TaskRecord(QStringLiteral("c"));
    TTaskInfo child = TaskRecord(QStringLiteral("c child"), c.tid);
    for (const TTaskInfo &t : {kept, b, c, child})
        store.insertRecord(t);
    f.showAndSettle();
    TaskNode *keptNode = f.node(QStringLiteral("a kept"));
    QVERIFY(keptNode);
    f.frame().treeView()->selectNodes({keptNode}, keptNode);
    const QPersistentModelIndex keptRow = f.frame().model()->indexOf(keptNode);

    QFile ics(f.runtime.filePath(QStringLiteral("tasks.ics")));
    QVERIFY(ics.open(QIODevice::WriteOnly) && ics.write(IcsFile) == IcsFile.size());
    ics.close();
    arguments.replaceInStrings(QStringLiteral("{b}"), b.tid)
        .replaceInStrings(QStringLiteral("{c}"), c.tid)
        .replaceInStrings(QStringLiteral("{ics}"), ics.fileName());
    QCOMPARE(f.cli(arguments), 0);
    QCOMPARE(f.shownRows(), rows);
    // Not a reload: the untouched row is the same node in the same place, still selected.
    QCOMPARE(f.node(QStringLiteral("a kept")), keptNode);
    QVERIFY(keptRow.isValid());
    QCOMPARE(f.frame().treeView()->selectedNodes(), QList<TaskNode *>{keptNode});
}

void TestAppCommandLine::quickAddReachesTheRunningWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("editorOpen");
    QTest::newRow("the editor") << QStringList{"--add"} << QStringList{"old", ""} << true;
    QTest::newRow("blank text: the editor") << QStringList{"--add", " "} << QStringList{"old", ""} << true;
    QTest::newRow("a text") << QStringList{"--add", "Call the dentist"} << QStringList{"old", "Call the dentist"}
                            << false;
    QTest::newRow("words joined") << QStringList{"--add", "Buy", "milk"} << QStringList{"old", "Buy milk"} << false;
    QTest::newRow("more than ASCII, blanks and signs")
        << QStringList{"--add", "Café 100% + tea & toast\tnow"} << QStringList{"old", "Café 100% + tea & toast\tnow"}
        << false;
}

void TestAppCommandLine::quickAddReachesTheRunningWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, rows);
    QFETCH(bool, editorOpen);
    ChannelFixture f;
    QVERIFY(f.listening);
    f.store().insertRecord(TaskRecord(QStringLiteral("old")));
    f.showAndSettle();
    f.window->hide();  // in the tray

    QCOMPARE(f.run(QStringLiteral(QUILLPAD_EXECUTABLE), arguments), 0);
    QCOMPARE(f.shownRows(), rows);
    QCOMPARE(f.frame().editNode() != nullptr, editorOpen);
    // The editor comes in front; a text is only stored.
    QCOMPARE(f.window->isVisible(), editorOpen);
    TaskSnapshot stored;
    f.store().load(stored);
    QCOMPARE(qsizetype(stored.size()), editorOpen ? 1 : 2);
}

void TestAppCommandLine::quickAddStartsTheProgram()
{
    QTemporaryDir runtime, home;
    QVERIFY(runtime.isValid() && home.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QString::fromLatin1(Paths::DataFolderVariable), home.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(QUILLPAD_EXECUTABLE), {QStringLiteral("--add"), QStringLiteral("Jot this")});
    QVERIFY(program.waitForStarted());
    const QString database = home.filePath(QStringLiteral("qvData.qvb"));
    const auto stored = [&] {
        if (!QFileInfo::exists(database))
            return QStringList();
        Connection connection;
        connection.open(database);
        TaskSnapshot snapshot;
        TaskStore(connection).load(snapshot);
        QStringList texts;
        for (const TaskWithSubTasks &entry : snapshot)
            texts.append(entry.task.content);
        return texts;
    };
    QTRY_COMPARE_WITH_TIMEOUT(stored(), QStringList{"Jot this"}, 20000);
    QCOMPARE(program.state(), QProcess::Running);  // it stays, as any start does
    program.kill();
    program.waitForFinished(10000);
}

void TestAppCommandLine::icalendarFilesGoBothWaysThroughTheFileMenu()
{
    ChannelFixture f;
    TaskStore store = f.store();
    const TTaskInfo a = TaskRecord(QStringLiteral("a")), b = TaskRecord(QStringLiteral("b"));
    TTaskInfo child = TaskRecord(QStringLiteral("a child"), a.tid);
    child.checkFlag = true;
    for (const TTaskInfo &t : {a, child, b})
        store.insertRecord(t);
    f.showAndSettle();
    QTemporaryDir files;
    QAction *exportIcs = f.window->findChild<QAction *>(QStringLiteral("Action_IcsExport"));
    QAction *importIcs = f.window->findChild<QAction *>(QStringLiteral("Action_IcsImport"));
    QVERIFY(exportIcs && importIcs);

    // The selection, with its sub-task.
    const QString selected = files.filePath(QStringLiteral("selected.ics"));
    f.frame().treeView()->selectNodes({f.node(QStringLiteral("a"))}, nullptr);
    f.prompter.fileNames.enqueue(selected);
    exportIcs->trigger();
    QCOMPARE(f.prompter.fileRequests.constLast().defaultSuffix, QStringLiteral("ics"));
    QCOMPARE(FileText(selected).count("BEGIN:VTODO"), 2);
    QCOMPARE(f.frame().statusNote(), QStringLiteral("Exported 2 tasks to selected.ics"));

    // Read back: new tasks under new ids, the sub-task under its task, shown at once.
    f.frame().treeView()->selectNodes({f.node(QStringLiteral("b"))}, nullptr);
    f.prompter.fileNames.enqueue(selected);
    importIcs->trigger();
    QCOMPARE(f.shownRows(), (QStringList{"a", "  [x] a child", "b", "a", "  [x] a child"}));
    QCOMPARE(f.frame().statusNote(), QStringLiteral("Imported 2 tasks from selected.ics"));
    QCOMPARE(f.frame().treeView()->selectedNodes(), QList<TaskNode *>{f.node(QStringLiteral("b"))});

    // Nothing selected: every task.
    const QString all = files.filePath(QStringLiteral("all.ics"));
    f.frame().treeView()->clearSelection();
    f.prompter.fileNames.enqueue(all);
    exportIcs->trigger();
    QCOMPARE(FileText(all).count("BEGIN:VTODO"), 5);

    // Cancelled dialogs do nothing; a file that is no iCalendar is reported.
    exportIcs->trigger();
    importIcs->trigger();
    const QString notIcs = files.filePath(QStringLiteral("notes.txt"));
    QFile text(notIcs);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("just some notes\n");
    text.close();
    f.prompter.fileNames.enqueue(notIcs);
    importIcs->trigger();
    QCOMPARE(f.prompter.messages.size(), 1);
    QCOMPARE(f.frame().tree().roots().size(), size_t(3));
}

QTEST_MAIN(TestAppCommandLine)
#include "tst_app_commandline.moc"
