#pragma once
// "Confirm Replace": whether the record of the file replaces the row of the database
// with the same id. Yes, All (yes to all), No, Abort; closing the window answers Cancel.
// Neither Enter nor Esc has a button of its own: Enter presses the focused button, Esc
// does nothing.

#include "store/Prompter.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace quillpad {

class ConfirmReplaceDialog : public QDialog {
    Q_OBJECT

public:
    explicit ConfirmReplaceDialog(QWidget *parent = nullptr);

    // The six label texts, top to bottom (PromptMessage::labels of the question).
    void Fill(const QStringList &labels);
    PromptButton answer() const { return m_answer; }

    // Shows the question modally and gives the answer.
    static PromptButton Ask(const PromptMessage &box, QWidget *parent);

    QLabel *Label_Caption;
    QLabel *Label_oldTitle;
    QLabel *Label_oldTime;
    QLabel *withThisOneLabel;
    QLabel *Label_newTitle;
    QLabel *Label_newTime;
    QPushButton *yesButton;
    QPushButton *allButton;
    QPushButton *noButton;
    QPushButton *noToAllButton;
    QPushButton *abortButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *AddButton(const QString &text, PromptButton result);
    PromptButton m_answer = PromptButton::Cancel;
};

}  // namespace quillpad
