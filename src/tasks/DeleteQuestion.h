#pragma once
// The question before a delete, with how many tasks and sub-tasks go, so one Enter on
// a selection of thousands is never a surprise.

#include <QString>

namespace quillpad {

// tasks: the selected tasks; subTasks: the sub-tasks that go with them.
QString DeleteQuestion(qint64 tasks, qint64 subTasks);

}  // namespace quillpad
