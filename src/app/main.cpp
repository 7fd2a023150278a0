// The program's entry: one running copy per user, then the main window and its loop.

#include "store/AppError.h"
#include "store/GuardedConnect.h"
#include "app/Dm_Common.h"
#include "app/Fm_Main.h"
#include "tasks/ui/Fr_qvTasks.h"
#include "components/SingleInstance.h"
#include "components/ui/DesktopNotifications.h"
#include "components/ui/FreedesktopServices.h"
#include "app/WidgetPrompter.h"

#include <QApplication>

using namespace quillpad;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The window hides to the tray and dialogs (a ringing reminder) come and go while it
    // is hidden: only Exit, or a close that is not hidden away, ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("ambrel-quillpad"));
    // Wayland desktops find the window's icon and name through the installed entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("ambrel-quillpad"));
    // No display name: Qt would append it to every dialog's caption ("Ask — ...").

    // A second start brings the running copy forward and ends before touching any file.
    if (SingleInstance::SendToRunning(SingleInstance::Message::Activate))
        return 0;
    SingleInstance instance;
    switch (instance.listen()) {
    case SingleInstance::ListenResult::Listening:
        break;
    case SingleInstance::ListenResult::OtherCopyRunning:
        SingleInstance::SendToRunning(SingleInstance::Message::Activate);
        return 0;
    case SingleInstance::ListenResult::Failed:
        qWarning("No single-instance channel: %s", qUtf8Printable(instance.errorString()));
        break;
    }

    WidgetPrompter prompter;
    Prompter::install(&prompter);
    FreedesktopServices desktop;
    DesktopServices::install(&desktop);
    DesktopNotifications notifications(QDBusConnection::sessionBus());
    DesktopNotifications::install(&notifications);
    TaskDialogs::install(&prompter);
    ShellDialogs::install(&prompter);

    int result = 1;
    {
        TmainFm window;
        // A failed creation step has been reported; without its pictures or its
        // database the list can do nothing, so the program ends here.
        if (window.FormCreate()) {
            TcommonDm common(&window);
            window.setCommon(&common);
            window.setSingleInstance(&instance);
            ConnectGuarded(&instance, &SingleInstance::activateRequested, &window, &TmainFm::bringForward);
            ConnectGuarded(&instance, &SingleInstance::reloadRequested, &window, [&window] {
                if (TqvTasksFrame *frame = window.tasksFrame())
                    frame->requestReload();
            });
            window.show();
            result = QApplication::exec();
        }
    }
    ShellDialogs::install(nullptr);
    DesktopNotifications::install(nullptr);
    DesktopServices::install(nullptr);
    TaskDialogs::install(nullptr);
    Prompter::install(nullptr);
    return result;
}
