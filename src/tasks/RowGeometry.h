#pragma once
// Where the shown rows of the task list lie, top to bottom, in content pixels: each
// top-level row followed by its sub-tasks when it is open. A row's height is an
// estimate until the view measures it; tops are summed again only when asked after a
// change, so a list of 100,000 rows costs one pass per change, not one per row.

#include <QtGlobal>

#include <vector>

namespace quillpad {

class RowGeometry {
public:
    // 16 bytes a row, as there may be 100,000 of them.
    struct Row {
        quintptr id;  // what the view names the row by (the index's internal id)
        int height;
        bool measured;
    };

    void clear();
    void reserve(std::size_t rows) { m_rows.reserve(rows); }
    // A top-level row, then (only when it is open) its sub-tasks in order.
    void addTopLevel(quintptr id, int height, bool measured);
    void addSubTask(quintptr id, int height, bool measured);

    int count() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const Row &row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    // The shown row of a top-level row or of one of its sub-tasks; -1 when not shown
    // (out of range, or its parent is closed).
    int rowOfTopLevel(int topLevel) const;
    int rowOfSubTask(int topLevel, int subTask) const;

    // A measured height; true when it differs from what the row had.
    bool setMeasured(int row, int height);
    void unmeasure(int row) { m_rows[static_cast<std::size_t>(row)].measured = false; }
    void unmeasureAll();

    // The top of a row; the row count gives the total height. Out of range is clamped.
    int top(int row) const;
    int totalHeight() const { return top(count()); }
    // The row that holds a content y; -1 above the first or past the last.
    int rowAt(int y) const;

private:
    void sum() const;

    std::vector<Row> m_rows;
    std::vector<int> m_topLevelRows;  // the shown row of each top-level row
    mutable std::vector<int> m_tops;  // top of each row, and the end
    mutable bool m_dirty = true;
};

}  // namespace quillpad
