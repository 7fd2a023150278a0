// Times undo in the task list on a database of N tasks: every top-level task selected
// and deleted (with its sub-tasks) through the window's Delete, then Undo and Redo of
// that step, each with the list following. Beside them, in the same run, the delete's
// writes alone with and without the undo recording, so the recording's share shows.
// Usage: quillpad-bench-undo [tasks] [repetitions]

#include "BenchData.h"
#include "BenchTiming.h"

#include "app/settings/AppSettings.h"
#include "components/ui/QvTray.h"
#include "store/Clock.h"
#include "store/Connection.h"
#include "store/Prompter.h"
#include "store/RowImages.h"
#include "store/TaskStore.h"
#include "store/WriteBatch.h"
#include "tasks/ui/FrameMessages.h"
#include "tasks/ui/Fr_qvTasks.h"
#include "tasks/ui/TaskTreeView.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTemporaryDir>

#include <cstdio>

using namespace quillpad;
using namespace BenchTiming;

namespace {

// Says OK to the delete question.
class AnswerOk final : public Prompter {
public:
    PromptButton message(const PromptMessage &) override { return PromptButton::Ok; }
    QString openFileName(const FileRequest &) override { return {}; }
    QString saveFileName(const FileRequest &) override { return {}; }
};

QPixmap Plain()
{
    QPixmap picture(8, 8);
    picture.fill(Qt::white);
    return picture;
}

void Settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QStringList TopLevelIds(Connection &connection)
{
    TaskStore store(connection);
    TaskSnapshot snapshot;
    store.load(snapshot);
    QStringList tids;
    for (const TaskWithSubTasks &entry : snapshot)
        tids.append(entry.task.tid);
    return tids;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir folder;
    ManualClock clock(QDateTime(QDate(2026, 12, 11), QTime(12, 0)));
    Clock::install(&clock);
    AnswerOk answers;
    Prompter::install(&answers);

    Connection connection;
    connection.open(folder.filePath(QStringLiteral("qvData.qvb")));
    BenchData::InsertTasks(connection, BenchData::MakeTasks(count));

    // The writes alone: the delete of every top-level task in one batch, without and
    // with the recording, then writing the old rows back.
    std::vector<double> plain, recorded, written;
    for (int i = 0; i < repetitions; ++i) {
        const QStringList tids = TopLevelIds(connection);
        TaskStore store(connection);
        RowImages images(connection);
        plain.push_back(TimeMs([&] {
            WriteBatch batch(connection, WriteBatch::Unfinished::RollBack);
            for (const QString &tid : tids)
                store.remove(tid);
            // rolled back: the same rows again for the next figure
        }));
        RowImages::Step step = 0;
        recorded.push_back(TimeMs([&] {
            RowImages::Recording recording(images);
            {
                WriteBatch batch(connection);
                for (const QString &tid : tids)
                    store.remove(tid);
                batch.commit();
            }
            step = recording.finish();
        }));
        written.push_back(TimeMs([&] { images.write(step, RowImages::Side::Before); }));
        images.forget(step);
    }

    // The same through the window.
    AppSettings settings;
    settings.setPath(folder.filePath(QStringLiteral("qvConf.ini")));
    BackgroundImages pictures{Plain(), Plain(), Plain(), Plain(), Plain()};
    QWidget trayOwner;
    TrayIcon tray(&trayOwner);
    QMainWindow window;
    FrameContext context;
    context.connection = &connection;
    context.settings = &settings;
    context.images = &pictures;
    context.tray = &tray;
    context.mainWindow = &window;
    auto *frame = new TqvTasksFrame(context, &window);
    window.setCentralWidget(frame);
    window.resize(446, 545);
    window.show();
    QCoreApplication::postEvent(frame, new FrameEvent(MsgReloadTasks));
    QCoreApplication::postEvent(frame, new FrameEvent(MsgMenuSortFocus));
    Settle();

    std::vector<double> deletes, undos, redos;
    for (int i = 0; i < repetitions; ++i) {
        frame->action(QStringLiteral("Action_SelectAll"))->trigger();
        deletes.push_back(TimeMs([&] {
            frame->action(QStringLiteral("Action_TaskDelete"))->trigger();
            Settle();
        }));
        if (TaskStore(connection).count() != 0)
            Fail("the delete left tasks");
        undos.push_back(TimeMs([&] {
            frame->action(QStringLiteral("Action_Undo"))->trigger();
            Settle();
        }));
        if (TaskStore(connection).count() != count || frame->tree().nodeCount() != count)
            Fail("the undo did not bring every task back");
        redos.push_back(TimeMs([&] {
            frame->action(QStringLiteral("Action_Redo"))->trigger();
            Settle();
        }));
        frame->action(QStringLiteral("Action_Undo"))->trigger();
        Settle();
    }

    std::printf("quillpad-bench-undo: %d tasks, median of %d\n", count, repetitions);
    std::printf("  writes only: delete %.0f ms, delete while recording %.0f ms, rows written back %.0f ms\n",
                Median(plain), Median(recorded), Median(written));
    std::printf("  window: Delete %.0f ms, Undo %.0f ms (goal under 1000 ms), Redo %.0f ms\n", Median(deletes),
                Median(undos), Median(redos));
    std::printf("  peak RSS %ld KiB\n", PeakRssKb());
    delete frame;
    return 0;
}
