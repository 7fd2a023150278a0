// A selection holds rows of one parent only, whichever way rows are chosen.

#include "tasks/SiblingSelectionModel.h"

#include <QStandardItemModel>
#include <QTest>

using namespace quillpad;

class TestSiblingSelection : public QObject {
    Q_OBJECT

private slots:
    void onlySiblingsStaySelected();
};

namespace {

using Flags = QItemSelectionModel::SelectionFlags;

struct Case {
    const char *name;
    QStringList before;  // selected first, beside the first of them
    QString current;     // then made current without a change of selection; empty: none
    QStringList chosen;
    Flags command;
    QStringList after;
};

}  // namespace

void TestSiblingSelection::onlySiblingsStaySelected()
{
    // A (a1, a2), B (b1), C
    QStandardItemModel model;
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        model.appendRow(new QStandardItem(name));
    model.item(0)->appendRow(new QStandardItem(QStringLiteral("a1")));
    model.item(0)->appendRow(new QStandardItem(QStringLiteral("a2")));
    model.item(1)->appendRow(new QStandardItem(QStringLiteral("b1")));
    const auto index = [&](const QString &name) {
        return model.match(model.index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    const auto rows = [&](const QStringList &names) {
        QItemSelection selection;
        for (const QString &name : names)
            selection.select(index(name), index(name));
        return selection;
    };

    const Flags clearAndSelect = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    const Flags select = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    const Flags toggle = QItemSelectionModel::Toggle | QItemSelectionModel::Rows;
    const Flags deselect = QItemSelectionModel::Deselect | QItemSelectionModel::Rows;
    const std::vector<Case> cases{
        {"select all from a top-level row", {}, "B", {"A", "a1", "a2", "B", "b1", "C"}, clearAndSelect, {"A", "B", "C"}},
        {"select all from a sub-task", {}, "a2", {"A", "a1", "a2", "B", "b1", "C"}, clearAndSelect, {"a1", "a2"}},
        {"ctrl-click elsewhere lets the others go", {"a1", "a2"}, "B", {"B"}, toggle, {"B"}},
        {"ctrl-click a sibling adds it", {"a1"}, "a2", {"a2"}, toggle, {"a1", "a2"}},
        {"shift-range across parents keeps the current's", {"a2"}, "a2", {"a2", "B", "b1"}, select, {"a2"}},
        {"no current: beside the first chosen", {}, "", {"b1", "A", "C"}, select, {"b1"}},
        {"deselecting is left alone", {"a1", "a2"}, "a1", {"a2"}, deselect, {"a1"}},
    };
    QStringList wrong;  // every case is tried; what went wrong is told at the end
    for (const Case &c : cases) {
        SiblingSelectionModel selection(&model);
        if (!c.before.isEmpty()) {
            selection.setCurrentIndex(index(c.before.front()), QItemSelectionModel::NoUpdate);
            selection.select(rows(c.before), clearAndSelect);
        }
        selection.setCurrentIndex(c.current.isEmpty() ? QModelIndex() : index(c.current), QItemSelectionModel::NoUpdate);
        selection.select(rows(c.chosen), c.command);
        QStringList after;
        for (const QModelIndex &row : selection.selectedRows())
            after.append(row.data().toString());
        after.sort();
        if (after != c.after)
            wrong.append(QStringLiteral("%1: %2").arg(QString::fromLatin1(c.name), after.join(u' ')));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

QTEST_GUILESS_MAIN(TestSiblingSelection)
#include "tst_siblingselection.moc"
