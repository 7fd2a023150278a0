#include "tasks/DeleteQuestion.h"

#include <QLocale>

namespace quillpad {

QString DeleteQuestion(qint64 tasks, qint64 subTasks)
{
    const QLocale locale;
    const QString what = tasks == 1 ? QStringLiteral("this task") : QStringLiteral("%1 tasks").arg(locale.toString(tasks));
    const QString whose = tasks == 1 ? QStringLiteral("its") : QStringLiteral("their");
    if (subTasks == 0)
        return QStringLiteral("Delete %1?").arg(what);
    if (subTasks == 1)
        return QStringLiteral("Delete %1 and %2 sub-task?").arg(what, whose);
    return QStringLiteral("Delete %1 and %2 %3 sub-tasks?").arg(what, whose, locale.toString(subTasks));
}

}  // namespace quillpad
