// Where the shown rows lie: tops, the row at a y and the total height, with rows of
// measured heights and parents open and closed.

#include "tasks/RowGeometry.h"

#include <QTest>

#include <array>
#include <vector>

using namespace quillpad;

class TestRowGeometry : public QObject {
    Q_OBJECT

private slots:
    void rowsTopsAndHeights();
};

namespace {

struct TopLevel {
    int height;
    std::vector<int> subTasks;  // heights; added only when open
    bool open;
};

struct Case {
    const char *name;
    std::vector<TopLevel> rows;
    std::vector<std::pair<int, int>> measured;  // row, height, in order
    int total;
    std::vector<std::pair<int, int>> rowAt;     // y, row (-1: none)
    std::vector<std::pair<int, int>> tops;      // row, top
    std::vector<std::array<int, 3>> subRows;    // top-level row, sub-task, shown row (-1: none)
};

}  // namespace

void TestRowGeometry::rowsTopsAndHeights()
{
    const std::vector<Case> cases{
        {"empty", {}, {}, 0, {{0, -1}, {-1, -1}}, {{0, 0}, {3, 0}}, {{0, 0, -1}}},
        {"rows of different heights",
         {{10, {}, false}, {20, {}, false}, {30, {}, false}},
         {},
         60,
         {{-1, -1}, {0, 0}, {9, 0}, {10, 1}, {29, 1}, {30, 2}, {59, 2}, {60, -1}},
         {{0, 0}, {1, 10}, {2, 30}, {3, 60}, {99, 60}},
         {}},
        {"an open parent, a closed one, and the last open",
         {{10, {5, 5}, true}, {10, {5, 5, 5}, false}, {10, {}, false}, {10, {7}, true}},
         {},
         57,
         {{10, 1}, {15, 2}, {20, 3}, {29, 3}, {30, 4}, {40, 5}, {50, 6}, {56, 6}, {57, -1}},
         {{3, 20}, {4, 30}, {5, 40}, {6, 50}},
         {{0, 0, 1}, {0, 1, 2}, {0, 2, -1}, {1, 0, -1}, {2, 0, -1}, {3, 0, 6}, {3, 1, -1}, {4, 0, -1}, {-1, 0, -1}}},
        {"a row measured taller moves the rows below it",
         {{10, {}, false}, {10, {10}, true}, {10, {}, false}},
         {{1, 45}, {2, 45}, {2, 10}},
         75,
         {{10, 1}, {54, 1}, {55, 2}, {65, 3}, {74, 3}},
         {{2, 55}, {3, 65}, {4, 75}},
         {{1, 0, 2}}},
    };
    QStringList wrong;  // every case is tried; what went wrong is told at the end
    const auto check = [&](bool right, const QString &what) {
        if (!right)
            wrong.append(what);
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        RowGeometry geometry;
        for (const TopLevel &top : c.rows) {
            geometry.addTopLevel(0, top.height, false);
            if (top.open) {
                for (const int height : top.subTasks)
                    geometry.addSubTask(0, height, false);
            }
        }
        for (const auto &[row, height] : c.measured) {
            const bool changes = geometry.row(row).height != height;
            check(geometry.setMeasured(row, height) == changes && geometry.row(row).measured,
                  QStringLiteral("%1: measuring row %2").arg(name).arg(row));
        }
        check(geometry.totalHeight() == c.total, name + QStringLiteral(": total"));
        for (const auto &[y, row] : c.rowAt)
            check(geometry.rowAt(y) == row, QStringLiteral("%1: y %2").arg(name).arg(y));
        for (const auto &[row, top] : c.tops)
            check(geometry.top(row) == top, QStringLiteral("%1: top of %2").arg(name).arg(row));
        for (const auto &[top, sub, row] : c.subRows)
            check(geometry.rowOfSubTask(top, sub) == row, QStringLiteral("%1: sub-task %2 of %3").arg(name).arg(sub).arg(top));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

QTEST_GUILESS_MAIN(TestRowGeometry)
#include "tst_rowgeometry.moc"
