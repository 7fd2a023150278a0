#pragma once
// The tray icon's hint for the task list: the count of incomplete and overdue tasks and
// the first of their texts, told again once a series of changes is done.

#include "tasks/ui/FrameContext.h"

#include <QDate>
#include <QObject>

namespace quillpad {

class TaskList;

class TrayHint : public QObject {
    Q_OBJECT

public:
    TrayHint(TaskList &list, const FrameContext &context, QObject *parent = nullptr);

    // Tells the hint after the changes under way, unless nothing it counts changed.
    void schedule();
    // Tells it now.
    void update();

private:
    TaskList &m_list;
    FrameContext m_context;
    bool m_due = false;  // a count is told once the change is done
    qint64 m_changes = -1;  // the database's changes and the day the hint counted
    QDate m_day;
};

}  // namespace quillpad
