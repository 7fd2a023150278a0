#include "interchange/ui/Dlg_ReplaceAsk.h"

#include "store/GuardedConnect.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quillpad {

namespace {

QLabel *MakeLabel(QWidget *parent, const char *name, int indent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(indent, 0, 0, 0);
    return label;
}

// The texts of the two records: one line, blue, cut at a fixed width.
QLabel *MakeTitle(QWidget *parent, const char *name)
{
    QLabel *label = MakeLabel(parent, name, 24);
    label->setFixedWidth(24 + 360);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    return label;
}

}  // namespace

ConfirmReplaceDialog::ConfirmReplaceDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReplaceAskDlg"));
    setWindowTitle(QStringLiteral("Confirm Replace"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label_Caption = MakeLabel(this, "Label_Caption", 0);
    Label_oldTitle = MakeTitle(this, "Label_oldTitle");
    Label_oldTime = MakeLabel(this, "Label_oldTime", 24);
    withThisOneLabel = MakeLabel(this, "Label2", 0);
    withThisOneLabel->setText(QStringLiteral("with this one?"));
    Label_newTitle = MakeTitle(this, "Label_newTitle");
    Label_newTime = MakeLabel(this, "Label_newTime", 24);

    yesButton = AddButton(QStringLiteral("&Yes"), PromptButton::Yes);
    yesButton->setObjectName(QStringLiteral("Button1"));
    allButton = AddButton(QStringLiteral("&All"), PromptButton::All);
    allButton->setObjectName(QStringLiteral("Button4"));
    noButton = AddButton(QStringLiteral("&No"), PromptButton::No);
    noButton->setObjectName(QStringLiteral("Button2"));
    noToAllButton = AddButton(QStringLiteral("N&o to All"), PromptButton::NoToAll);
    noToAllButton->setObjectName(QStringLiteral("noToAllButton"));
    abortButton = AddButton(QStringLiteral("A&bort"), PromptButton::Abort);
    abortButton->setObjectName(QStringLiteral("Button3"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(56, 24, 24, 20);
    layout->setSpacing(8);
    layout->addWidget(Label_Caption);
    layout->addSpacing(8);
    layout->addWidget(Label_oldTitle);
    layout->addWidget(Label_oldTime);
    layout->addWidget(withThisOneLabel);
    layout->addSpacing(16);
    layout->addWidget(Label_newTitle);
    layout->addWidget(Label_newTime);
    layout->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(32, 0, 0, 0);
    buttons->setSpacing(13);
    for (QPushButton *button : {yesButton, allButton, noButton, noToAllButton, abortButton})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed border

    setTabOrder(yesButton, noButton);
    setTabOrder(noButton, noToAllButton);
    setTabOrder(noToAllButton, abortButton);
    setTabOrder(abortButton, allButton);
    yesButton->setFocus();
}

QPushButton *ConfirmReplaceDialog::AddButton(const QString &text, PromptButton result)
{
    auto *button = new QPushButton(text, this);
    button->setMinimumSize(75, 25);
    button->setAutoDefault(true);  // Enter presses the button that has the focus
    button->setDefault(false);
    ConnectGuarded(button, &QPushButton::clicked, this, [this, result] {
        m_answer = result;
        done(static_cast<int>(result));
    });
    return button;
}

void ConfirmReplaceDialog::Fill(const QStringList &labels)
{
    QLabel *const targets[] = {Label_Caption,    Label_oldTitle, Label_oldTime,
                               withThisOneLabel, Label_newTitle, Label_newTime};
    for (int i = 0; i < 6 && i < labels.size(); ++i)
        targets[i]->setText(labels.at(i));
    m_answer = PromptButton::Cancel;
}

void ConfirmReplaceDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // no cancel button
        return;
    }
    QDialog::keyPressEvent(event);
}

void ConfirmReplaceDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

PromptButton ConfirmReplaceDialog::Ask(const PromptMessage &box, QWidget *parent)
{
    ConfirmReplaceDialog dialog(parent);
    if (!box.caption.isEmpty())
        dialog.setWindowTitle(box.caption);
    dialog.Fill(box.labels);
    dialog.exec();
    return dialog.answer();
}

}  // namespace quillpad
