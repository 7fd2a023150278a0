// What reaches the running window over the single-instance channel: a second start,
// quick add from a desktop shortcut, and the command line's changes to the tasks.

#include "app/Fm_Main.h"

#include "components/SingleInstance.h"
#include "components/ui/QvTray.h"
#include "store/GuardedConnect.h"
#include "tasks/ui/FrameMessages.h"
#include "tasks/ui/Fr_qvTasks.h"

#include <QCoreApplication>

namespace quillpad {

void MainWindow::setSingleInstance(SingleInstance *instance)
{
    m_instance = instance;
    if (!instance)
        return;
    ConnectGuarded(instance, &SingleInstance::activateRequested, this, &MainWindow::bringForward);
    ConnectGuarded(instance, &SingleInstance::addTaskRequested, this, &MainWindow::addTaskInFront);
    ConnectGuarded(instance, &SingleInstance::addTextRequested, this, &MainWindow::addTaskText);
    ConnectGuarded(instance, &SingleInstance::reloadRequested, this, [this] {
        if (m_frame)
            m_frame->requestReload();
    });
    // Only the rows of the tasks the command line changed: the selection, the open
    // parents and the place in the list stay.
    ConnectGuarded(instance, &SingleInstance::changedRequested, this, [this](const QStringList &tids) {
        if (m_frame)
            m_frame->takeStoredChanges(tids);
    });
}

void MainWindow::addTaskInFront(const QString &activationToken)
{
    m_trayIcon->Restore(activationToken);
    if (m_frame)
        QCoreApplication::postEvent(m_frame, new FrameEvent(MsgAddTask));
}

void MainWindow::addTaskText(const QString &text)
{
    if (!m_frame)
        return;
    m_frame->endEdit();  // a text being typed is kept, not cancelled by the new row
    m_frame->PasteText(text);
}

}  // namespace quillpad
