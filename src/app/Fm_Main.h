#pragma once
// The main window: it owns the database connection, the background pictures, the
// settings, the tray icon and the form state, and holds the task list.
//
// Construction and showing are in Fm_Main.cpp; life in the tray, the shell's actions
// and exit in Fm_MainShell.cpp; help, the web links and the update offer in
// Fm_MainHelp.cpp.

#include "app/WebLinks.h"
#include "app/settings/AppSettings.h"
#include "components/QvVersionInfo.h"
#include "components/ui/TrayHost.h"
#include "store/Connection.h"
#include "tasks/ui/FrameContext.h"

#include <QDateTime>
#include <QMainWindow>

#include <memory>

class QAction;
class QMenu;

namespace quillpad {

class CommonActions;
class ContextHelp;
class FormState;
class SingleInstance;
class SyncControl;
class TrayIcon;
class TqvTasksFrame;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The balloon that says where the window went shows at most once in this time.
    static constexpr qint64 BalloonIntervalMs = 3600000;

    // Without a tray host the desktop's notification area is used.
    explicit MainWindow(QWidget *parent = nullptr, std::unique_ptr<TrayHost> trayHost = nullptr);
    ~MainWindow() override;

    // The creation steps in order. An error ends them where it happens; it is reported
    // once and the result is false, and the program then ends.
    bool FormCreate();

    // The shell's actions get their handlers and the tray its menu here.
    void setCommon(CommonActions *common);
    // What another start or the command line sends over the channel reaches the window.
    void setSingleInstance(SingleInstance *instance);
    TqvTasksFrame *tasksFrame() const { return m_frame; }
    const StartupSettings &settings() const { return m_settings.startup(); }
    AppSettings &appSettings() { return m_settings; }
    const QString &alarmSoundPath() const { return m_alarmSoundPath; }
    Connection &connection() { return m_connection; }
    TrayIcon *trayIcon() const { return m_trayIcon; }
    QMenu *trayMenu() const { return m_trayMenu; }
    bool exiting() const { return m_exiting; }
    WebLinks &webLinks() { return m_links; }
    SyncControl *syncControl() const { return m_sync.get(); }
    ContextHelp *helpComponent() const { return m_contextHelp; }

    // More than this many whole days since the last visit to the maker's site from the
    // program, the update offer comes at start-up.
    static constexpr qint64 UpdateOfferDays = 90;

    // Brings the window back, also from the tray (a second start of the program).
    void bringForward(const QString &activationToken = {});
    // Quick add: the window in front with a new task's editor open.
    void addTaskInFront(const QString &activationToken = {});
    // Quick add of a text: a new top-level task, stored and shown at once.
    void addTaskText(const QString &text);

    // What the desktop's notification says the first time the close box hides the window
    // with no tray to go to.
    static const QString KeepsRunningTitle;
    static const QString KeepsRunningText;

signals:
    // The close box hid the window with no tray to go to, for the first time: the user
    // is to be told, as a desktop notification, that the program keeps running.
    void hiddenWithoutTray(const QString &title, const QString &text);

public:

    // The shell's actions.
    void Action_UiOpenExecute();
    void Action_UiCloseExecute();
    void Action_UiStayOnTopExecute();
    void Action_AddTaskExecute();
    void Action_PasteTaskExecute();
    void Action_OptionsExecute();
    void Action_ExitExecute();
    void HelpContents1Execute();
    void Action_AboutExecute();
    void Action_IcsImportExecute();
    void Action_IcsExportExecute();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void FormHide();
    void StartupChecks();
    void loadBackgrounds();
    void QvTrayIcon1Click(Qt::MouseButton button);
    void QvTrayIcon1HideWithoutTray();
    bool balloonTimerRunning() const;
    void endProgram();
    void connectHelp(CommonActions *common);
    bool updateOfferDue() const;

    QAction *Action_DbBackup;
    QAction *Action_DbRestore;
    QAction *Action_Import;
    QAction *Action_SyncNow;
    QAction *Action_IcsImport;
    QAction *Action_IcsExport;

    Connection m_connection;
    AppSettings m_settings;
    std::unique_ptr<SyncControl> m_sync;  // goes before the connection its sync writes to
    WebLinks m_links{m_settings};
    VersionInfo m_versionInfo;
    BackgroundImages m_images;
    QString m_alarmSoundPath;
    TrayIcon *m_trayIcon = nullptr;
    FormState *m_formState = nullptr;      // the window's place, kept in the "form" section
    ContextHelp *m_contextHelp = nullptr;  // F1: the manual at the focused control's topic
    QMenu *m_trayMenu = nullptr;
    QDateTime m_balloonShown;  // the balloon shows at most once in BalloonIntervalMs
    CommonActions *m_common = nullptr;
    SingleInstance *m_instance = nullptr;
    TqvTasksFrame *m_frame = nullptr;
    bool m_firstShow = true;
    bool m_exiting = false;
    bool m_restyling = false;  // "stay on top" makes the window anew: not a hide or a show
};

}  // namespace quillpad
