#include "tasks/TaskUndoStep.h"

namespace quillpad {

TaskUndoStep::TaskUndoStep(RowImages &images, RowImages::Step step, const QString &name, Kind kind)
    : m_images(images), m_step(step), m_kind(kind)
{
    setText(name);
    try {
        m_tids = images.taskIds(step);
        m_reshapes = images.reshapes(step);
    } catch (...) {
        images.forget(step);
        throw;
    }
}

TaskUndoStep::~TaskUndoStep()
{
    m_images.forget(m_step);
}

bool TaskUndoStep::mergeWith(const QUndoCommand *other)
{
    const auto *later = dynamic_cast<const TaskUndoStep *>(other);
    if (m_kind != Kind::Opening || !later || &later->m_images != &m_images)
        return false;
    try {
        m_images.absorb(m_step, later->m_step);
        m_tids = m_images.taskIds(m_step);
        m_reshapes = m_images.reshapes(m_step);
    } catch (...) {
        return false;  // two steps then, each whole: the later one's rows are not yet moved
    }
    m_kind = later->m_kind;
    setText(later->text());
    return true;
}

void TaskUndoStep::write(RowImages::Side side) const
{
    m_images.write(m_step, side);
}

}  // namespace quillpad
