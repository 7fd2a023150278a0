// The main window's creation: a step that fails is reported once and creation stops.

#include "app/Fm_Main.h"
#include "store/AtomicFile.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDataFolder.h"
#include "store/Query.h"
#include "store/pU_Funcs.h"
#include "tasks/TaskTree.h"
#include "tasks/ui/Fr_qvTasks.h"
#include "tasks/ui/TaskTreeView.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace quillpad;

class TestAppMainWindow : public QObject {
    Q_OBJECT

private slots:
    void createsAndOpensTheDatabase();
    void aDatabaseThatIsNotOneIsReportedOnce();
    void settingsThatCannotBeWrittenAreReportedAndTheWindowComes();
    void everyMenuEntryHasAMnemonicOfItsOwn();
};

namespace {

// The letter after a single "&", lower case; nothing when there is none.
QChar Mnemonic(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;  // "&&" is an ampersand shown
    }
    return {};
}

// Entries of one menu without a mnemonic, or sharing one with another entry.
QStringList MnemonicFaults(const QString &menu, const QList<QAction *> &entries)
{
    QStringList faults;
    QHash<QChar, QString> taken;
    for (const QAction *entry : entries) {
        if (entry->isSeparator() || !entry->isVisible())
            continue;
        const QChar key = Mnemonic(entry->text());
        if (key.isNull())
            faults.append(menu + QStringLiteral(": \"") + entry->text() + QStringLiteral("\" has none"));
        else if (taken.contains(key))
            faults.append(menu + QStringLiteral(": \"") + entry->text() + QStringLiteral("\" shares it with \"") +
                          taken.value(key) + QLatin1Char('"'));
        else
            taken.insert(key, entry->text());
    }
    return faults;
}

}  // namespace

void TestAppMainWindow::createsAndOpensTheDatabase()
{
    TestDataFolder folder;
    ScriptedPrompter prompter;
    MainWindow window;
    QVERIFY(window.FormCreate());
    QVERIFY(window.connection().isOpen());
    QCOMPARE(window.settings().hintSize, 20);
    QVERIFY(!window.settings().addOpenEn);
    QVERIFY(window.settings().visitWebEn);
    QVERIFY(QFile::exists(folder.file(QStringLiteral("qvData.qvb"))));
    QVERIFY(window.alarmSoundPath().endsWith(QStringLiteral("Sounds/Alarm.wav")));
    QVERIFY(prompter.messages.isEmpty());
}

void TestAppMainWindow::aDatabaseThatIsNotOneIsReportedOnce()
{
    TestDataFolder folder;
    ScriptedPrompter prompter;
    QFile junk(folder.file(QStringLiteral("qvData.qvb")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("my shopping list, not a database\n");
    junk.close();
    MainWindow window;
    QVERIFY(!window.FormCreate());
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(prompter.messages.front().caption, QStringLiteral("Ambrel Quillpad"));
    QCOMPARE(prompter.messages.front().icon, PromptIcon::Error);
    QVERIFY(!window.connection().isOpen());
    // Settings that come after the database were never read.
    QVERIFY(!QFile::exists(folder.file(QStringLiteral("qvConf.ini"))));
    QFile check(folder.file(QStringLiteral("qvData.qvb")));
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("my shopping list, not a database\n"));
}

// A first start on a full disk: the visit time cannot be stored.
void TestAppMainWindow::settingsThatCannotBeWrittenAreReportedAndTheWindowComes()
{
    TestDataFolder folder;
    ScriptedPrompter prompter;
    const QString settings = folder.file(QStringLiteral("qvConf.ini"));
    QFile file(settings);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[option]\nrunMinimizedEn=1\n");
    file.close();
    AtomicFile::setSpaceForTesting(0);
    MainWindow window;
    const bool created = window.FormCreate();
    QVERIFY(created);
    QVERIFY(window.connection().isOpen());
    // The list loads and logs its counts, the view changes: all refused, said once.
    window.show();
    QCoreApplication::processEvents();
    window.appSettings().setViewAscEn(false);
    window.appSettings().logTaskCounts(3, 0);
    AtomicFile::setSpaceForTesting(-1);
    QCOMPARE(prompter.lines(), QStringList{"Ambrel Quillpad: Unable to write to " + settings + "."});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[option]\nrunMinimizedEn=1\n"));
}

void TestAppMainWindow::everyMenuEntryHasAMnemonicOfItsOwn()
{
    TestDataFolder folder;
    ScriptedPrompter prompter;
    MainWindow window;
    QVERIFY(window.FormCreate());
    window.show();
    QCoreApplication::sendPostedEvents();  // the list and the menu bar go in
    TqvTasksFrame *frame = window.tasksFrame();
    QVERIFY(frame);
    // The entries that change with the selection: a task complete, then one that is not.
    Query query(window.connection());
    ExecSql(query, QStringLiteral("insert into tasks (tid, pid, content, checkFlag) values ('{D}', 'root', 'done', 1), "
                                   "('{O}', 'root', 'open', 0)"));
    frame->ReloadTasks();
    for (const QString &tid : {QStringLiteral("{D}"), QStringLiteral("{O}")}) {
        frame->treeView()->selectNodes({frame->tree().findByTid(tid)}, frame->tree().findByTid(tid));
        frame->UpdateActions();
        QStringList faults = MnemonicFaults(QStringLiteral("menu bar"), window.menuBar()->actions());
        for (const QMenu *menu : window.findChildren<QMenu *>()) {
            // A move's entries are the tasks' own texts.
            if (menu->objectName() != QLatin1String("MainMoveTo") && menu->objectName() != QLatin1String("Menu_Moveto"))
                faults += MnemonicFaults(menu->objectName() + menu->title(), menu->actions());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(tid + QStringLiteral(" selected:\n") + faults.join(QLatin1Char('\n'))));
    }
}

QTEST_MAIN(TestAppMainWindow)
#include "tst_app_mainwindow.moc"
