// File › Import iCalendar and Export iCalendar: the command line's ics import and export,
// with the files chosen in the Prompter's dialogs and the outcome in the status bar.

#include "app/Fm_Main.h"

#include "store/Prompter.h"
#include "store/TaskStore.h"
#include "sync/IcsFile.h"
#include "tasks/TaskTree.h"
#include "tasks/ui/Fr_qvTasks.h"
#include "tasks/ui/TaskTreeView.h"

#include <QFileInfo>

namespace quillpad {

namespace {

const QString IcsFilter = QStringLiteral("iCalendar files (*.ics);;All files (*)");

QString Counted(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 task") : QStringLiteral("%1 tasks").arg(count);
}

}  // namespace

void MainWindow::Action_IcsImportExecute()
{
    if (!m_frame)
        return;
    FileRequest request;
    request.caption = QStringLiteral("Import iCalendar");
    request.filter = IcsFilter;
    const QString fileName = Prompter::instance().openFileName(request);
    if (fileName.isEmpty())
        return;
    m_frame->endEdit();
    TaskStore store(m_connection);
    QStringList added;
    if (!ImportIcsFile(fileName, store, &added) || added.isEmpty())
        return;
    m_frame->takeStoredChanges(added);
    m_frame->setStatusNote(
        QStringLiteral("Imported %1 from %2").arg(Counted(added.size()), QFileInfo(fileName).fileName()));
}

void MainWindow::Action_IcsExportExecute()
{
    if (!m_frame)
        return;
    m_frame->endEdit();
    // The selected tasks, each with its sub-tasks; with none selected, every task.
    TaskSnapshot snapshot = SnapshotOf(m_frame->treeView()->selectedNodes());
    if (snapshot.empty())
        TaskStore(m_connection).load(snapshot);
    const std::vector<TTaskInfo> tasks = TasksOfSnapshot(snapshot);
    FileRequest request;
    request.caption = QStringLiteral("Export iCalendar");
    request.fileName = DatedFileName(QStringLiteral(".ics"));
    request.filter = IcsFilter;
    request.defaultSuffix = QStringLiteral("ics");
    const QString fileName = Prompter::instance().saveFileName(request);
    if (fileName.isEmpty() || !ExportIcsFile(fileName, tasks))
        return;
    m_frame->setStatusNote(
        QStringLiteral("Exported %1 to %2").arg(Counted(qsizetype(tasks.size())), QFileInfo(fileName).fileName()));
}

}  // namespace quillpad
