#include "tasks/RowGeometry.h"

#include <algorithm>

namespace quillpad {

void RowGeometry::clear()
{
    m_rows.clear();
    m_topLevelRows.clear();
    m_dirty = true;
}

void RowGeometry::addTopLevel(quintptr id, int height, bool measured)
{
    m_topLevelRows.push_back(count());
    m_rows.push_back({id, height, measured});
    m_dirty = true;
}

void RowGeometry::addSubTask(quintptr id, int height, bool measured)
{
    Q_ASSERT(!m_topLevelRows.empty());
    m_rows.push_back({id, height, measured});
    m_dirty = true;
}

int RowGeometry::rowOfTopLevel(int topLevel) const
{
    return topLevel >= 0 && topLevel < static_cast<int>(m_topLevelRows.size())
               ? m_topLevelRows[static_cast<std::size_t>(topLevel)]
               : -1;
}

int RowGeometry::rowOfSubTask(int topLevel, int subTask) const
{
    const int parent = rowOfTopLevel(topLevel);
    if (parent < 0 || subTask < 0)
        return -1;
    const int next = rowOfTopLevel(topLevel + 1);
    const int end = next >= 0 ? next : count();
    const int row = parent + 1 + subTask;
    return row < end ? row : -1;
}

bool RowGeometry::setMeasured(int row, int height)
{
    Row &shown = m_rows[static_cast<std::size_t>(row)];
    shown.measured = true;
    if (shown.height == height)
        return false;
    shown.height = height;
    m_dirty = true;
    return true;
}

void RowGeometry::unmeasureAll()
{
    for (Row &row : m_rows)
        row.measured = false;
}

void RowGeometry::sum() const
{
    if (!m_dirty)
        return;
    m_tops.resize(m_rows.size() + 1);
    int y = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_tops[i] = y;
        y += m_rows[i].height;
    }
    m_tops[m_rows.size()] = y;
    m_dirty = false;
}

int RowGeometry::top(int row) const
{
    sum();
    return m_tops[static_cast<std::size_t>(std::clamp(row, 0, count()))];
}

int RowGeometry::rowAt(int y) const
{
    sum();
    if (y < 0 || m_rows.empty() || y >= m_tops.back())
        return -1;
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return static_cast<int>(after - m_tops.begin()) - 1;
}

}  // namespace quillpad
