// The program's entry: one running copy per user, then the main window and its loop.

#include "store/AppError.h"
#include "store/GuardedConnect.h"
#include "app/Dm_Common.h"
#include "app/Fm_Main.h"
#include "app/QuitOnSignal.h"
#include "tasks/ui/Fr_qvTasks.h"
#include "components/SingleInstance.h"
#include "components/ui/DesktopNotifications.h"
#include "components/ui/FreedesktopServices.h"
#include "app/WidgetPrompter.h"

#include "components/ui/IconLists.h"
#include "store/Paths.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <optional>

using namespace quillpad;

namespace {

// The quill: the installed theme's icon, else the picture beside a build or portable
// copy, else our own drawing of it.
QIcon ProgramIcon()
{
    QIcon icon = QIcon::fromTheme(QStringLiteral("ambrel-quillpad"));
    if (icon.isNull()) {
        const QString beside = Paths::ProgramFolder() + QStringLiteral("icons/ambrel-quillpad.png");
        if (QFileInfo::exists(beside))
            icon = QIcon(beside);
    }
    return icon.isNull() ? IconList::large().icon(IconRole::Application) : icon;
}

// "--add [TEXT...]": quick add, with the words of TEXT joined by blanks as a shell
// shortcut would split them. Nothing: a normal start.
std::optional<QString> QuickAddText(const QStringList &arguments)
{
    if (arguments.size() < 2 || arguments.at(1) != QLatin1String("--add"))
        return std::nullopt;
    const QString text = arguments.mid(2).join(QLatin1Char(' '));
    return text.trimmed().isEmpty() ? QString() : text;
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The window hides to the tray and dialogs (a ringing reminder) come and go while it
    // is hidden: only Exit, or a close that is not hidden away, ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt gives the name to the tray icon's StatusNotifierItem as its title and id, and on
    // X11 to the windows' class, which the desktop entry names as StartupWMClass. Nothing
    // else takes it: the data folder has its own name.
    QApplication::setApplicationName(QStringLiteral("Ambrel Quillpad"));
    // Wayland desktops find the window's icon and name through the installed entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("ambrel-quillpad"));
    // No display name: Qt would append it to every dialog's caption ("Ask — ...").
    QApplication::setWindowIcon(ProgramIcon());

    // A second start brings the running copy forward and ends before touching any file.
    // The launcher's activation token goes along: on Wayland only a window activated with
    // it may come to the front.
    const QString activationToken = SingleInstance::LauncherActivationToken();
    const std::optional<QString> quickAdd = QuickAddText(QApplication::arguments());
    if (quickAdd && quickAdd->toUtf8().size() > SingleInstance::MaxAddText) {
        std::fprintf(stderr, "quillpad: the text to add is longer than %d bytes\n", SingleInstance::MaxAddText);
        return 2;
    }
    // Quick add goes to the running copy when there is one, else to this start's window.
    // The exit status when a running copy was there; none when nobody listens.
    const auto handOver = [&activationToken, &quickAdd]() -> std::optional<int> {
        const auto activate = [&activationToken] {
            return SingleInstance::SendToRunning(SingleInstance::Message::Activate, SingleInstance::DefaultServerName(),
                                                 SingleInstance::DefaultTimeoutMs, activationToken);
        };
        if (!quickAdd)
            return activate() ? std::optional<int>(0) : std::nullopt;
        switch (SingleInstance::SendAddTask(*quickAdd, SingleInstance::DefaultServerName(),
                                            SingleInstance::DefaultTimeoutMs, activationToken)) {
        case SingleInstance::Delivery::Taken:
            return 0;
        case SingleInstance::Delivery::NobodyListens:
            return std::nullopt;
        case SingleInstance::Delivery::Refused:
            break;
        }
        activate();
        std::fputs("quillpad: the running copy is an older version that cannot add tasks this way; "
                   "nothing was added. End it (File > Exit) and try again.\n",
                   stderr);
        return 1;
    };
    if (const std::optional<int> handedOver = handOver())
        return *handedOver;
    SingleInstance instance;
    switch (instance.listen()) {
    case SingleInstance::ListenResult::Listening:
        break;
    case SingleInstance::ListenResult::OtherCopyRunning:
        return handOver().value_or(0);
    case SingleInstance::ListenResult::Failed:
        qWarning("No single-instance channel: %s", qUtf8Printable(instance.errorString()));
        break;
    }

    WidgetPrompter prompter;
    Prompter::install(&prompter);
    FreedesktopServices desktop;
    DesktopServices::install(&desktop);
    // Only a bus the session names: without one the bus library would start a bus just
    // for us, and on it a notification server nobody asked for.
    const bool sessionBus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") ||
                            QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus"));
    DesktopNotifications notifications(sessionBus ? QDBusConnection::sessionBus()
                                                  : QDBusConnection(QStringLiteral("no session bus")));
    DesktopNotifications::install(&notifications);
    TaskDialogs::install(&prompter);
    ShellDialogs::install(&prompter);

    int result = 1;
    {
        MainWindow window;
        // A failed creation step has been reported; without its pictures or its
        // database the list can do nothing, so the program ends here.
        if (window.FormCreate()) {
            CommonActions common(&window);
            window.setCommon(&common);
            window.setSingleInstance(&instance);
            QuitOnSignal(window);
            window.show();
            // Queued behind the first loading of the list.
            if (quickAdd) {
                QMetaObject::invokeMethod(
                    &window,
                    [&window, text = *quickAdd] {
                        if (text.isEmpty())
                            window.addTaskInFront();
                        else
                            window.addTaskText(text);
                    },
                    Qt::QueuedConnection);
            }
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
