#include "tasks/ui/TrayHint.h"

#include "app/settings/AppSettings.h"
#include "components/ui/QvTray.h"
#include "store/AppError.h"
#include "store/Clock.h"
#include "store/Connection.h"
#include "tasks/TaskList.h"
#include "tasks/TaskLoading.h"

#include <utility>

namespace quillpad {

TrayHint::TrayHint(TaskList &list, const FrameContext &context, QObject *parent)
    : QObject(parent), m_list(list), m_context(context)
{
}

void TrayHint::schedule()
{
    // The counts follow once a whole series of changes is done. A search or a move of
    // the selection changes nothing they count: no walk over the list.
    if (std::exchange(m_due, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_due = false;
            if (m_context.connection && m_context.connection->totalChanges() == m_changes &&
                Clock::now().date() == m_day)
                return;
            RunGuarded([this] { update(); });
        },
        Qt::QueuedConnection);
}

void TrayHint::update()
{
    m_changes = m_context.connection ? m_context.connection->totalChanges() : -1;
    m_day = Clock::now().date();
    const QString hint = IncompleteTasksSummary(m_list.store(), m_context.settings->startup().hintSize,
                                                CountOpenTasks(m_list.tree(), m_day));
    if (m_context.tray)
        m_context.tray->setHint(hint);
}

}  // namespace quillpad
