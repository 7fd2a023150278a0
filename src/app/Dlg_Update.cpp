#include "app/Dlg_Update.h"

#include "app/WebLinks.h"
#include "app/settings/AppSettings.h"
#include "components/ui/IconLists.h"
#include "store/GuardedConnect.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quillpad {

UpdateDialog::UpdateDialog(WebLinks &links, AppSettings &settings, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdateDlg"));
    setWindowTitle(QStringLiteral("Ambrel Update"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    appIcon = new QLabel(this);
    appIcon->setObjectName(QStringLiteral("Image1"));
    appIcon->setPixmap(IconList::large().icon(IconRole::Application).pixmap(32, 32));
    appIcon->setFixedSize(32, 32);
    noticeLabel = new QLabel(QStringLiteral("Updates are published on the Ambrel website."), this);
    noticeLabel->setObjectName(QStringLiteral("Label1"));
    questionLabel = new QLabel(
        QStringLiteral("Would you like to see more information about these updates and how to obtain them? "), this);
    questionLabel->setObjectName(QStringLiteral("Label2"));

    btn_Yes = new QPushButton(QStringLiteral("&Yes"), this);
    btn_Yes->setObjectName(QStringLiteral("btn_Yes"));
    QFont bold = btn_Yes->font();
    bold.setBold(true);
    btn_Yes->setFont(bold);
    // The offer comes up by itself at start-up: an Enter meant for the list must not
    // answer it, so no button is the default and the window takes no focus when shown.
    btn_Yes->setAutoDefault(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    noButton = new QPushButton(QStringLiteral("&No"), this);
    noButton->setObjectName(QStringLiteral("Button2"));
    noButton->setAutoDefault(false);
    cb_ask = new QCheckBox(QStringLiteral("Do not ask me again."), this);
    cb_ask->setObjectName(QStringLiteral("cb_ask"));
    QPalette blue = cb_ask->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    cb_ask->setPalette(blue);

    ConnectGuarded(btn_Yes, &QPushButton::clicked, this, [this, &links] {
        links.OpenWebPage(QStringLiteral("index.htm"));
        accept();
    });
    connect(noButton, &QPushButton::clicked, this, &QDialog::reject);
    // Every click stores the switch, both in the window's copy and in the file.
    ConnectGuarded(cb_ask, &QCheckBox::clicked, this, [this, &settings] { settings.setVisitWebEn(!cb_ask->isChecked()); });

    timeoutTimer = new QTimer(this);
    timeoutTimer->setObjectName(QStringLiteral("Timer1"));
    timeoutTimer->setSingleShot(true);
    timeoutTimer->setInterval(TimeoutMs);
    connect(timeoutTimer, &QTimer::timeout, this, &QDialog::reject);
    timeoutTimer->start();

    auto *texts = new QVBoxLayout;
    texts->addWidget(noticeLabel);
    texts->addWidget(questionLabel);
    auto *top = new QHBoxLayout;
    top->addWidget(appIcon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(cb_ask);
    bottom->addStretch();
    bottom->addWidget(btn_Yes);
    bottom->addWidget(noButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch();
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace quillpad
