#include "tasks/ui/TaskTextEditor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTextDocument>

namespace quillpad {

TaskTextEditor::TaskTextEditor(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("TaskTextEditor"));
    setAccessibleName(QStringLiteral("Task Text"));
    // Tab is typed into the text: moving on would end the edit and carry the keys
    // that follow somewhere else.
    setTabChangesFocus(false);
    setFrameShape(QFrame::Box);
}

QString TaskTextEditor::storedText() const
{
    // The raw text keeps what the plain text would change (no-break spaces, line
    // separators); only the breaks between paragraphs become CR LF.
    QString text = document()->toRawText();
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1String("\r\n"));
    return text;
}

void TaskTextEditor::setStoredText(const QString &text)
{
    // More lines than the editor is high need the scroll bar: there from the start, the
    // text is not laid out again for the narrower room once it is in.
    const Qt::ScrollBarPolicy policy = verticalScrollBarPolicy();
    const bool scrolls = text.count(QLatin1Char('\n')) >= height() / fontMetrics().lineSpacing();
    if (scrolls)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    takeSize();
    // Straight into the document: it reads CR LF, CR and LF alike as line breaks, and
    // loads with undo off, so Ctrl+Z goes back only as far as the loaded text. The
    // editor's own setPlainText would go over all of it once more to set its format.
    document()->setPlainText(text);
    if (scrolls)
        setVerticalScrollBarPolicy(policy);
    moveCursor(QTextCursor::End);
    document()->setModified(false);
}

void TaskTextEditor::takeSize()
{
    // The item view sizes the editor before it shows it, and a hidden widget gets its
    // resize only when shown: every line of the text would be laid out again then.
    // Taken now, while the text is not in yet, the width is settled and nothing waits.
    for (QWidget *widget : {static_cast<QWidget *>(this), viewport()}) {
        if (!widget->testAttribute(Qt::WA_PendingResizeEvent))
            continue;
        QResizeEvent resize(widget->size(), QSize());
        QCoreApplication::sendEvent(widget, &resize);
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
}

void TaskTextEditor::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        emit finishRequested();
        return;
    }
    if (enter) {
        insertPlainText(QStringLiteral("\n"));  // a line break, whatever else is held
        return;
    }
    if (event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ControlModifier)) {
        insertPlainText(QStringLiteral("\t"));
        return;
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return;  // nothing to type, and nowhere to go
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace quillpad
