// Moving tasks between parents (the "Move to" menus and drag and drop), copying task
// texts to the clipboard, pasting the clipboard as a new task, Select All, Deselect.
//
// The tree has two levels. A top-level task that has sub-tasks and moves under another
// task takes its sub-tasks along: they become sub-tasks of the new parent, right after
// it, so no stored task ever has a parent that is itself a sub-task.

#include "tasks/ui/Fr_qvTasks.h"

#include "store/AppError.h"
#include "store/GuardedConnect.h"
#include "tasks/TaskTreeModel.h"
#include "tasks/ui/TaskTreeView.h"
#include "store/TaskStore.h"
#include "store/pU_Funcs.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QProxyStyle>
#include <QScopeGuard>

#include <QLocale>

namespace quillpad {

namespace {

// Characters of a task's text that an entry shows before "...".
constexpr qsizetype CaptionLength = 60;

QString MenuCaption(const QString &content)
{
    // One line; a tab would start the menu's shortcut column and hide what follows it.
    QString caption = OneLine(content);
    caption.replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (caption.size() > CaptionLength) {
        qsizetype cut = CaptionLength;
        if (caption.at(cut - 1).isHighSurrogate())
            --cut;
        caption = caption.left(cut) + QStringLiteral("...");
    }
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));  // a task's text has no mnemonics
    return caption;
}

// A menu longer than the screen scrolls in one column instead of spreading into columns
// that run off the screen.
class ScrollingMenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void TqvTasksFrame::scrollWhenLong(QMenu *menu)
{
    auto *style = new ScrollingMenuStyle;
    style->setParent(menu);
    menu->setStyle(style);
}

void TqvTasksFrame::fillMoveMenu(QMenu *menu)
{
    // Made when the menu opens: a long list costs nothing on every change of selection.
    menu->clear();
    const TaskNode *first = firstSelectedNode();
    if (FEditNode || !first)
        return;
    if (!first->isTopLevel()) {
        ConnectGuarded(menu->addAction(QStringLiteral("Root")), &QAction::triggered, this, [this] { MoveTo(nullptr); });
        menu->addSeparator();
    }
    for (const auto &root : m_tree.roots()) {
        TaskNode *target = root.get();
        if (target == first || target == first->parent)
            continue;
        ConnectGuarded(menu->addAction(MenuCaption(target->info.content)), &QAction::triggered, this,
                       [this, target] { MoveTo(target); });
    }
}

void TqvTasksFrame::moveSelected(TaskNode *target, bool toFront)
{
    if (!m_list->move(TaskList::idsOf(VtTasks->selectedNodes()), target ? target->info.tid : QString(), toFront))
        return;
    // The moved tasks end deselected; so does a target that was selected, skipped.
    VtTasks->clearSelection();
    VtTasksChange();  // nothing is selected now: the status bar says so too
}

void TqvTasksFrame::MoveTo(TaskNode *target)
{
    if (FEditNode)
        return;
    moveSelected(target, true);
}

bool TqvTasksFrame::VtTasksDragOver(TaskNode *node)
{
    if (!node)
        return true;
    if (node == firstSelectedNode())
        return false;
    if (node->isTopLevel()) {
        const QModelIndex at = m_model->indexOf(node);
        if (at.isValid() && !VtTasks->isExpanded(at))
            VtTasks->setExpanded(at, true);
    }
    return true;
}

void TqvTasksFrame::VtTasksDragDrop(TaskNode *node, const QMimeData *data)
{
    if (FEditNode)
        return;
    // The drag carries its tasks' ids; the model lands them under the row's top-level task.
    if (!m_model->dropMimeData(data, Qt::MoveAction, -1, 0, m_model->indexOf(node)))
        return;
    // The moved tasks end deselected; so does a target that was selected, skipped.
    VtTasks->clearSelection();
    VtTasksChange();
}

void TqvTasksFrame::Action_CopyTaskExecute()
{
    // On the clipboard line breaks are LF, as Linux programs expect.
    QStringList texts;
    for (const TaskNode *node : VtTasks->selectedNodes())
        texts.append(WithLineFeeds(node->info.content));
    const QString text = texts.join(QLatin1Char('\n'));
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TqvTasksFrame::Action_CutTaskExecute()
{
    // Like a text editor's Cut: no question, as Undo brings the tasks back.
    const QList<TaskNode *> selected = VtTasks->selectedNodes();
    if (FEditNode || selected.isEmpty() || readOnly())
        return;
    Action_CopyTaskExecute();
    removeTasks(selected, QStringLiteral("Cut"));
}

void TqvTasksFrame::Action_PasteTaskExecute()
{
    PasteText(QGuiApplication::clipboard()->text());
}

void TqvTasksFrame::PasteText(const QString &text)
{
    if (TrimTaskText(text).trimmed().isEmpty())
        return;  // nothing to paste is no task
    VtTasks->cancelEditor();
    // Shown at the end of the top level until the next filter run; the selection stays.
    m_list->addTopLevel(TrimTaskText(text), QStringLiteral("Paste Task"));
    UpdateActions();
    UpdateTrayHint();
}

void TqvTasksFrame::Action_SelectAllExecute()
{
    VtTasks->setFocus();
    VtTasks->selectAll();  // the view keeps the siblings of the anchor only
}

void TqvTasksFrame::Action_DeselectExecute()
{
    VtTasks->clearSelection();
}

}  // namespace quillpad
