#pragma once
// The task list: the tree of tasks with its toolbars, tip panel, status bar, menus and
// actions. Its operations keep the names the rest of the program knows them by.
//
// Every write goes through the task list model (TaskList); the frame asks it and keeps
// the view in step with what it says.

#include "tasks/ui/FrameContext.h"
#include "components/ui/IconLists.h"
#include "components/QvSendMessage.h"
#include "store/TaskStore.h"
#include "tasks/RowPresenter.h"
#include "tasks/TaskList.h"
#include "tasks/ui/RowPictures.h"
#include "tasks/ui/TaskReminders.h"
#include "tasks/TaskTree.h"

#include <QPoint>
#include <QDate>
#include <QTimer>
#include <QUndoStack>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QComboBox;
class QFont;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QMimeData;
class QMenuBar;
class QPainter;
class QToolBar;
class QToolButton;


namespace quillpad {

class TaskRowDelegate;
class TrayHint;
class TaskTreeModel;
class TaskTreeView;
class TipPanel;
class StatusBar;

class TqvTasksFrame : public QWidget {
    Q_OBJECT

public:
    TqvTasksFrame(const FrameContext &context, QWidget *parent);
    ~TqvTasksFrame() override;

    // Operations of the list.
    void ReloadTasks();
    int CountTasks();
    void LoadTaskTree();
    void ApplyViewFilter();
    void UpdateActions();
    void ShowTip(int kind);
    void UpdateTrayHint();
    void scheduleTrayHint();

    // The database changed under us: reload now, or once an edit in progress ends.
    void requestReload();
    bool reloadMustWait() const;
    // Tasks another writer (a sync) added, changed or removed in the database: their rows
    // follow one by one, now or once an edit in progress ends, keeping the selection,
    // the expanded rows and the scroll position.
    void takeStoredChanges(const QStringList &tids);
    bool storedChangesWaiting() const { return !m_storedChanges.isEmpty(); }
    // A line about such work, on the right of the status bar; empty: none.
    void setStatusNote(const QString &text);
    QString statusNote() const;
    // Ends an edit in progress, keeping its text.
    void endEdit();
    // Adds the text as one new top-level task (the clipboard's paste, the tray's too).
    void PasteText(const QString &text);

    // How a row looks, asked by the tree for the rows it shows: the presenter's answers
    // for this list's view and the row's state in it.
    RowPresenter rowPresenter() const;
    RowState rowState(const TaskNode &node, bool selected = false) const;
    QString VtTasksGetText(const TaskNode &node) const;
    void VtTasksPaintText(const TaskNode &node, bool selected, QFont &font, QColor &textColor) const;
    int VtTasksGetImageIndex(const TaskNode &node) const;  // -1: no icon
    void VtTasksBeforeCellPaint(QPainter &painter, const QRect &cell, const TaskNode &node) const;
    int VtTasksMeasureItem(const TaskNode &node, int textWidth) const;

    // State other parts of the program and the tests read.
    TaskTree &tree() { return m_tree; }
    TaskList &taskList() { return *m_list; }
    TaskTreeModel *model() const { return m_model; }
    TaskTreeView *treeView() const { return VtTasks; }
    TaskNode *editNode() const { return FEditNode; }
    TaskNode *hoverNode() const { return FHoverNode; }
    int tipKind() const { return FTipKind; }
    bool searchOn() const { return FSearchOn; }
    bool sortAscending() const { return FSortAscending; }
    QMenuBar *mainMenu() const { return MainMenu1; }
    QTimer &hoverDelayTimer() { return Timer_HotDelay; }
    QTimer &reminderTimer() { return m_reminders->timer(); }
    QAction *action(const QString &name) const;
    QString statusText() const;
    // With a database that can only be read, the actions that would change a task are off.
    bool readOnly() const;
    void disableWritesWhenReadOnly();
    QString tipText() const;
    // The undo history of the changes made in this list.
    QUndoStack *history() const { return m_list->history(); }

    static const QStringList &StatusTips();
    static int Icon(IconRole role) { return static_cast<int>(role); }
    static QString TipText(int kind);

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildActions();
    void buildToolBars();
    void buildMenus();
    void buildLayout();
    void wireTree();

    TaskNode *firstSelectedNode() const;
    void setViewRangeIndex(int index);
    int viewRangeIndex() const;
    void setSearchIdle();
    void applySortIcon();

    // Runs a change of the tree's structure with the view's rows rebuilt around it; the
    // rows are rebuilt (and the expanded tasks opened again) also when it fails half-way.
    void changeTree(const std::function<void()> &change);
    // The view follows what the task list says of its rows.
    void followTaskList();
    void applyStoredChanges();
    void showRandomStatusTip();
    void giveListTheReturningFocus();

    // Handlers.
    void VtTasksChange();
    void VtTasksHotChange(TaskNode *oldNode, TaskNode *newNode);
    void VtTasksDblClick(const QPoint &position);
    void VtTasksExpanded(TaskNode *node);
    void VtTasksCollapsed(TaskNode *node);
    void VtTasksContextMenu(const QPoint &position);
    void Timer_HotDelayTimer();
    void label_tipClick();
    void Comb_ViewRangeChange();
    void Edt_SearchEnter();
    void Edt_SearchChange(const QString &text);
    void Edt_SearchExit();
    bool Edt_SearchKeyDown(QKeyEvent *event);
    void Btn_SearchClick();
    void Action_ViewListExecute();
    void Action_ViewDateExecute();
    void Action_ViewAscExecute();
    void sortTree();
    void setAllExpanded(bool expanded);
    void connectActions();

    // Editing.
    void Action_TaskAddExecute();
    void Action_SubTaskAddExecute();
    void Action_TaskEditExecute();
    void Action_TaskDeleteExecute();
    // Deletes the tasks with their sub-tasks as one step of the history.
    void removeTasks(const QList<TaskNode *> &nodes, const QString &verb);
    void deselectAll(const QList<TaskNode *> &nodes);
    void Action_TaskCompleteExecute();
    // Ticks or clears the tasks in one write batch (Mark Complete, Space on a selection).
    void checkTasks(const QList<TaskNode *> &nodes, bool checked);
    void showAllIfCompleteOnly();
    void startNewTask(TaskNode *parent);
    void enterEdit(TaskNode *node);  // every way into an edit comes here
    void beginEdit();
    bool VtTasksEditing(TaskNode *node);
    void editorClosed(TaskNode *node, bool cancelled, bool typed, const QString &text);
    void reopenEditor(TaskNode *node, const QString &text);
    void VtTasksNewText(TaskNode *node, const QString &text);
    void VtTasksEdited(TaskNode *node);
    void VtTasksEditCancelled(TaskNode *node);
    void dropNewNode(TaskNode *node);
    void VtTasksChecked(TaskNode *node, bool checked);
    bool VtTasksKeyDown(QKeyEvent *event);

    // Reminders, due dates, colours.
    void Action_TaskReminderSetExecute();
    void Action_TaskDueSetExecute();
    void Action_SetColorExecute();
    // On each tick of the reminder check: a reload or rows from another writer that
    // waited for a quiet moment go now. Whether reminders may ring.
    bool followWaitingChanges();

    // Moving, drag and drop, clipboard.
    void fillMoveMenu(QMenu *menu);
    static void scrollWhenLong(QMenu *menu);
    void moveSelected(TaskNode *target, bool toFront);
    void MoveTo(TaskNode *target);  // none: the top level
    bool VtTasksDragOver(TaskNode *node);
    void VtTasksDragDrop(TaskNode *node, const QMimeData *data);
    void Action_CutTaskExecute();
    void Action_CopyTaskExecute();
    void Action_PasteTaskExecute();
    void Action_SelectAllExecute();
    void Action_DeselectExecute();

    // Undo and redo: each change the user makes is one step of the history.
    void buildHistory();
    void Action_UndoExecute();
    void Action_RedoExecute();
    void writeStep(bool undo);
    // The list after a step's rows were written back: changed rows read again; a
    // change of shape rebuilds the tree, keeping the selection and the place.
    void followStep(const QStringList &tids, bool reshaped);
    void updateHistoryActions();
    // The list changed outside this window: its steps can no longer be undone.
    void forgetHistory();

    // Saving, e-mailing and printing the tasks.
    void SaveTasksAs(bool selectAll);
    void Action_EmailExecute();
    void Action_PrintExecute();

    FrameContext m_context;
    std::unique_ptr<TaskList> m_list;
    TaskStore &m_store;  // reads only: the list writes
    TaskTree &m_tree;
    TaskTreeModel *const m_model;
    RowPictures m_rowPictures{m_context.images};
    TaskTreeView *VtTasks = nullptr;
    TaskRowDelegate *m_delegate = nullptr;

    QToolBar *ToolBar_Top = nullptr;
    QToolBar *ToolBar_Bottom = nullptr;
    QComboBox *Comb_ViewRange = nullptr;
    QLineEdit *Edt_Search = nullptr;
    QToolButton *Btn_Search = nullptr;
    QToolButton *m_viewAscButton = nullptr;
    TipPanel *Panel_tip = nullptr;
    StatusBar *QvStatusBar1 = nullptr;  // the status bar: bulb and tip, or the selection

    TaskReminders *m_reminders = nullptr;  // the reminder check, every half second once loaded
    TrayHint *m_trayHint = nullptr;
    QTimer Timer_HotDelay;  // the hover delay of the list view

    QMenuBar *MainMenu1 = nullptr;  // the menu bar, handed to the main window once shown
    QMenu *PopupMenu_Task = nullptr;
    QMenu *PopupMenu_Null = nullptr;
    QMenu *MainMoveTo = nullptr;
    QMenu *Menu_Moveto = nullptr;
    QAction *Menu_ViewAll = nullptr;
    QAction *Menu_Complete = nullptr;
    QAction *Menu_Incomplete = nullptr;
    QActionGroup *m_viewRangeGroup = nullptr;

    QAction *Action_TaskAdd = nullptr;
    QAction *Action_SubTaskAdd = nullptr;
    QAction *Action_TaskEdit = nullptr;
    QAction *Action_TaskDelete = nullptr;
    QAction *Action_TaskComplete = nullptr;
    QAction *Action_TaskReminderSet = nullptr;
    QAction *Action_TaskDueSet = nullptr;
    QAction *Action_SetColor = nullptr;
    QAction *Action_ViewAsc = nullptr;
    QAction *Action_ViewList = nullptr;
    QAction *Action_ViewDate = nullptr;
    QAction *Action_ExpandAll = nullptr;
    QAction *Action_CollapseAll = nullptr;
    QAction *Action_MoveTo = nullptr;
    QAction *Action_CutTask = nullptr;
    QAction *m_popupCut = nullptr;  // Cut in the task's pop-up menu
    QAction *Action_CopyTask = nullptr;
    QAction *Action_PasteTask = nullptr;
    QAction *Action_SelectAll = nullptr;
    QAction *Action_Deselect = nullptr;
    QAction *Action_Export = nullptr;
    QAction *Action_Email = nullptr;
    QAction *Action_Save = nullptr;
    QAction *Action_SaveAll = nullptr;
    QAction *Action_Print = nullptr;
    QAction *Action_Undo = nullptr;
    QAction *Action_Redo = nullptr;

    MailComposer QvSendMessage1;

    TaskNode *FEditNode = nullptr;
    TaskNode *FHoverNode = nullptr;
    QString FSearchText;
    bool FSearchOn = false;
    bool FSortAscending = true;
    bool FReloading = false;
    bool FTreeFocused = false;
    bool m_shownBefore = false;
    bool m_listTakesReturningFocus = false;  // back from the tray: the activation's focus goes to the list
    int FTipKind = 0;
    bool m_reloadPending = false;
    QStringList m_storedChanges;  // ids of tasks whose rows wait for the database's state
    // Text typed into an edit that could not be stored: the editor opens again with it.
    std::optional<QString> m_unstoredText;
};

}  // namespace quillpad
