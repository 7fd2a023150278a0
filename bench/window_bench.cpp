// Times the program's window on a database of N tasks: from process start to the first
// painted, loaded window (the whole program, started as a child process), the first
// search keystroke (it opens the parents of matching sub-tasks), the median keystroke,
// clearing the search, the CPU the program takes while idle, and the peak memory. Beside them: reading the
// same rows once with the bare SQLite C API.
// A second child times one very long task (a megabyte pasted from the clipboard) beside
// a one-line one: the paste, a resize of the window, F2 and finishing the edit, each up
// to the repaint that shows it.
// Usage: quillpad-bench-window [tasks] [repetitions] [data-folder]
// With a data folder the database is made there and kept, for profiling the child
// (QUILLPAD_HOME=<folder> quillpad-bench-window --child).

#include "BenchData.h"
#include "BenchTiming.h"

#include "store/Connection.h"
#include "app/Fm_Main.h"
#include "tasks/ui/Fr_qvTasks.h"
#include "store/Paths.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/ui/TaskTreeView.h"
#include "tasks/ui/TaskDialogs.h"
#include "tasks/ui/TaskTextEditor.h"
#include "store/Clock.h"
#include "store/DateTime.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <vector>

using namespace quillpad;

using namespace BenchTiming;

namespace {

// Reads every row once into task records with the bare C API: the floor for loading.
double RawReadMs(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "select * from tasks", -1, &stmt, nullptr);
    std::vector<TTaskInfo> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        TTaskInfo info;
        const auto text = [stmt](int column) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                     sqlite3_column_bytes(stmt, column));
        };
        info.tid = text(0);
        info.pid = text(1);
        info.content = text(2);
        info.checkFlag = sqlite3_column_int(stmt, 3);
        info.dueFlag = sqlite3_column_int(stmt, 4);
        info.alarmFlag = sqlite3_column_int(stmt, 5);
        info.expandFlag = sqlite3_column_int(stmt, 6);
        info.textColor = sqlite3_column_int(stmt, 7);
        info.backgroundColor = sqlite3_column_int(stmt, 8);
        info.createTime = sqlite3_column_double(stmt, 9);
        info.editTime = sqlite3_column_double(stmt, 10);
        info.checkTime = sqlite3_column_double(stmt, 11);
        info.alarmTime = sqlite3_column_double(stmt, 12);
        info.dueTime = sqlite3_column_double(stmt, 13);
        rows.push_back(std::move(info));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return timer.nsecsElapsed() / 1e6;
}

// Process CPU time (user and system) so far, in ms.
double CpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The child: the program's start-up as main() does it, up to the first paint of the
// loaded list; then search keystrokes, clearing, and an idle spell. Prints "painted",
// then the figures, one per line.
int RunWindow(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MainWindow window;
    if (!window.FormCreate())
        return 1;
    bool painted = false;
    struct PaintWatch : QObject {
        MainWindow *window;
        bool *painted;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            TqvTasksFrame *frame = window->tasksFrame();
            if (event->type() == QEvent::Paint && !*painted && frame && frame->model()->rowCount() > 0 &&
                window->menuBar() == frame->mainMenu()) {
                *painted = true;
                std::printf("painted\n");
                std::fflush(stdout);
            }
            return QObject::eventFilter(watched, event);
        }
    } watch;
    watch.window = &window;
    watch.painted = &painted;
    app.installEventFilter(&watch);
    window.show();
    while (!painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    app.removeEventFilter(&watch);
    // What start-up posted for later runs before the keystrokes are timed.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    TqvTasksFrame *frame = window.tasksFrame();
    auto *search = frame->findChild<QLineEdit *>(QStringLiteral("Edt_Search"));
    search->setFocus();
    QCoreApplication::processEvents();
    // A keystroke: the change of the text with the filter it runs, and the repaint.
    // What it leaves for later (posted work) is timed apart.
    double deferred = 0;
    const auto pass = [&](const QString &text) {
        QElapsedTimer timer;
        timer.start();
        search->setText(text);
        frame->treeView()->viewport()->repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        timer.restart();
        QCoreApplication::processEvents();
        deferred = std::max(deferred, timer.nsecsElapsed() / 1e6);
        return ms;
    };
    // Typing a word letter by letter (the first letter opens the parents of matching
    // sub-tasks), then clearing it: the pass that shows everything.
    const QString word = QStringLiteral("report");
    const double first = pass(word.left(1));
    std::vector<double> typing;
    for (int i = 2; i <= word.size(); ++i)
        typing.push_back(pass(word.left(i)));
    const double cleared = pass(QString());
    // Typing again: the expansions are made and stored already.
    for (int i = 1; i <= word.size(); ++i)
        typing.push_back(pass(word.left(i)));
    pass(QString());
    // The tree's own share of a keystroke: the visibility pass without the view.
    std::vector<double> treeOnly;
    for (int i = 1; i <= word.size(); ++i) {
        QElapsedTimer timer;
        timer.start();
        frame->tree().applyFilter(ViewRange::All, true, word.left(i));
        treeOnly.push_back(timer.nsecsElapsed() / 1e6);
    }
    frame->tree().applyFilter(ViewRange::All, false, QString());
    // Idle: the program's own timers only.
    const int idleMs = qEnvironmentVariableIntValue("QUILLPAD_BENCH_IDLE_MS") > 0
                           ? qEnvironmentVariableIntValue("QUILLPAD_BENCH_IDLE_MS")
                           : 5000;
    // The reminder check of one tick, on its own: the data has reminders, some due.
    std::vector<double> checks;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer timer;
        timer.start();
        frame->tree().firstDueReminder(DateTimeToMs(Clock::nowDateTime()));
        checks.push_back(timer.nsecsElapsed() / 1e3);
    }
    // Reminders that are due ring as they do for a user who is away: the alarm window
    // opens and waits (the windowless answer would re-arm it for the next tick at once).
    struct AwayDialogs : TaskDialogs {
        QEventLoop *open = nullptr;
        AlarmAnswer ringAlarm(const QString &, const QString &, const QString &) override
        {
            QEventLoop window;
            open = &window;
            window.exec();
            open = nullptr;
            return {true, ZeroDateTime};
        }
    } away;
    TaskDialogs::install(&away);
    const double cpuBefore = CpuMs();
    QElapsedTimer idle;
    idle.start();
    QEventLoop idleLoop;
    double idleCpuPerMinute = 0;
    QTimer::singleShot(idleMs, &idleLoop, [&] {
        // Taken before the window closes: its answer is the user's doing, not idling.
        idleCpuPerMinute = (CpuMs() - cpuBefore) * 60000.0 / double(idle.elapsed());
        if (away.open)
            away.open->quit();
        idleLoop.quit();
    });
    idleLoop.exec();
    TaskDialogs::install(nullptr);
    // Each keystroke on its own, for reading a profile against.
    std::fprintf(stderr, "keystrokes:");
    for (double ms : typing)
        std::fprintf(stderr, " %.1f", ms);
    std::fprintf(stderr, "\n");
    std::printf("first_ms %.2f\nkeystroke_ms %.2f\nmax_keystroke_ms %.2f\nclear_ms %.2f\ndeferred_ms %.2f\n"
                "tree_ms %.2f\ncheck_us %.2f\nidle_cpu_ms %.2f\nrss_kb %ld\n",
                first, Median(typing), *std::max_element(typing.begin(), typing.end()), cleared, deferred,
                Median(treeOnly), Median(checks), idleCpuPerMinute, PeakRssKb());
    return 0;
}

// Starts the window and waits for the loaded list to be painted.
bool StartWindow(MainWindow &window)
{
    if (!window.FormCreate())
        return false;
    window.show();
    while (!window.tasksFrame() || window.tasksFrame()->model()->rowCount() == 0 || !window.isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    return true;
}

// About a megabyte of text in lines of words, as a pasted log or document would be.
QString LongText(int bytes)
{
    QString text;
    text.reserve(bytes + 100);
    for (int line = 0; text.size() < bytes; ++line)
        text += QStringLiteral("line %1 of a long pasted text, with words that wrap at the width\r\n").arg(line);
    return text;
}

// The long-task child: prints "<name>_<kind>_ms <figure>" for a one-line task and for the
// long one.
int RunLongTask(int argc, char *argv[])
{
    QApplication app(argc, argv);
    MainWindow window;
    window.resize(800, 600);
    if (!StartWindow(window))
        return 1;
    TqvTasksFrame *frame = window.tasksFrame();
    TaskTreeView *view = frame->treeView();
    auto *paste = frame->findChild<QAction *>(QStringLiteral("Action_PasteTask"));
    const auto settle = [&] {
        QCoreApplication::processEvents();
        view->viewport()->repaint();
    };
    const auto sendKey = [](QWidget *to, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(to, &release);
    };
    const std::pair<const char *, QString> kinds[] = {{"line", QStringLiteral("one line pasted")},
                                                      {"long", LongText(1 << 20)}};
    for (const auto &[kind, text] : kinds) {
        const auto print = [kind](const char *name, double ms) {
            std::printf("%s_%s_ms %.2f\n", name, kind, ms);
        };
        QGuiApplication::clipboard()->setText(text);
        view->setFocus();
        QElapsedTimer timer;
        timer.start();
        paste->trigger();
        // The new task is the last top-level row: shown, selected and painted.
        const QModelIndex pasted = frame->model()->index(frame->model()->rowCount() - 1, 0);
        view->setCurrentIndex(pasted);
        view->scrollTo(pasted);
        settle();
        print("paste", timer.nsecsElapsed() / 1e6);

        std::vector<double> resizes;
        for (int i = 0; i < 6; ++i) {
            timer.restart();
            window.resize(i % 2 ? 800 : 760, 600);
            settle();
            resizes.push_back(timer.nsecsElapsed() / 1e6);
        }
        print("resize", Median(resizes));

        timer.restart();
        sendKey(view, Qt::Key_F2, Qt::NoModifier);
        while (!view->editor())
            QCoreApplication::processEvents();
        settle();
        view->editor()->repaint();
        print("edit", timer.nsecsElapsed() / 1e6);

        auto *editor = qobject_cast<TaskTextEditor *>(view->editor());
        editor->moveCursor(QTextCursor::End);
        timer.restart();
        sendKey(editor, Qt::Key_X, Qt::NoModifier);
        editor->repaint();
        print("type", timer.nsecsElapsed() / 1e6);

        timer.restart();
        sendKey(editor, Qt::Key_Return, Qt::ControlModifier);
        while (view->editor())
            QCoreApplication::processEvents();
        settle();
        print("finish", timer.nsecsElapsed() / 1e6);
    }
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return RunWindow(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--child-long")
        return RunLongTask(argc, argv);

    QCoreApplication app(argc, argv);
    const int tasks = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir temporary;
    const QDir folder(argc > 3 ? QString::fromLocal8Bit(argv[3]) : temporary.path());
    {
        Connection connection;
        connection.open(folder.filePath(QStringLiteral("qvData.qvb")));
        BenchData::InsertTasks(connection, BenchData::MakeTasks(tasks));
    }

    // Every run starts from the same file: a run stores the expansions its search made.
    const QString database = folder.filePath(QStringLiteral("qvData.qvb"));
    const QString pristine = folder.filePath(QStringLiteral("pristine.qvb"));
    QFile::copy(database, pristine);

    std::map<QByteArray, std::vector<double>> figures, longFigures;
    std::vector<double> firstPaint, raw;
    long rss = 0;
    for (int i = 0; i < repetitions; ++i) {
        QFile::remove(database);
        QFile::copy(pristine, database);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(Paths::DataFolderVariable), folder.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        while (!child.canReadLine() && child.waitForReadyRead(60000)) {
        }
        firstPaint.push_back(timer.nsecsElapsed() / 1e6);
        child.waitForFinished(180000);
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 2)
                continue;
            if (parts[0] == "rss_kb")
                rss = std::max(rss, parts[1].toLong());
            else
                figures[parts[0]].push_back(parts[1].toDouble());
        }
        raw.push_back(RawReadMs(database));

        QFile::remove(database);
        QFile::copy(pristine, database);
        QProcess longTask;
        longTask.setProcessEnvironment(environment);
        longTask.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child-long")});
        longTask.waitForFinished(600000);
        for (const QByteArray &line : longTask.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                longFigures[parts[0]].push_back(parts[1].toDouble());
        }
    }
    // A kept folder holds the file as it was made, for profiling runs of the child.
    QFile::remove(database);
    QFile::rename(pristine, database);
    if (figures["keystroke_ms"].empty()) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }
    std::printf("window, %d tasks, %d runs (medians, ms)\n", tasks, repetitions);
    std::printf("%-46s %10s %10s %8s\n", "operation", "ours", "raw read", "ratio");
    const double rawMs = Median(raw);
    const auto row = [rawMs](const char *name, double ours) {
        std::printf("%-46s %10.1f %10.1f %8.2f\n", name, ours, rawMs, ours / rawMs);
    };
    const auto figure = [&](const char *name) { return Median(figures[name]); };
    row("process start to first loaded paint", Median(firstPaint));
    row("first keystroke (opens parents): with paint", figure("first_ms"));
    row("median keystroke: filter + summary + paint", figure("keystroke_ms"));
    row("slowest later keystroke", figure("max_keystroke_ms"));
    row("clearing the search: all rows back", figure("clear_ms"));
    row("  work posted by a keystroke (slowest)", figure("deferred_ms"));
    row("  of a keystroke: the tree's visibility pass", figure("tree_ms"));
    std::printf("%-46s %10.1f us\n", "the reminder check of one tick", figure("check_us"));
    std::printf("%-46s %10.1f ms CPU per idle minute\n", "idle (a due reminder's window waiting)",
                figure("idle_cpu_ms"));
    std::printf("\na task of 1 MB (%d lines) beside one of a line, in the same list (medians, ms)\n",
                static_cast<int>(LongText(1 << 20).count(QLatin1Char('\n'))));
    std::printf("%-46s %10s %10s %8s\n", "operation", "1 MB", "one line", "ratio");
    double slowest = 0;
    for (const auto &[name, label] : std::initializer_list<std::pair<const char *, const char *>>{
             {"paste", "paste, shown and painted"},
             {"resize", "resize of the window"},
             {"edit", "F2: the editor open and painted"},
             {"type", "a key typed at the end"},
             {"finish", "Ctrl+Enter: stored, shown and painted"}}) {
        const double ours = Median(longFigures[QByteArray(name) + "_long_ms"]);
        const double line = Median(longFigures[QByteArray(name) + "_line_ms"]);
        slowest = std::max(slowest, ours);
        std::printf("%-46s %10.1f %10.1f %8.2f\n", label, ours, line, ours / std::max(line, 0.01));
    }
    std::printf("goal: each under 100 ms for the 1 MB task %s\n", slowest < 100 ? "met" : "MISSED");
    std::printf("peak resident memory of the program: %.1f MB\n", rss / 1024.0);
    std::printf("goals: start < 600 ms %s; every keystroke < 30 ms %s; median < 15 ms %s; idle < 200 ms %s\n",
                Median(firstPaint) < 600 ? "met" : "MISSED",
                std::max({figure("first_ms"), figure("max_keystroke_ms"), figure("clear_ms")}) < 30 ? "met" : "MISSED",
                figure("keystroke_ms") < 15 ? "met" : "MISSED", figure("idle_cpu_ms") < 200 ? "met" : "MISSED");
    return 0;
}
