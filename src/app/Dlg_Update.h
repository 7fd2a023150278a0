#pragma once
// "Ambrel Update": the offer to open the maker's page about updates. It answers No by
// itself after five seconds, whatever the user is doing.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace quillpad {

class AppSettings;
class WebLinks;

class UpdateDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int TimeoutMs = 5000;

    UpdateDialog(WebLinks &links, AppSettings &settings, QWidget *parent = nullptr);

    QLabel *appIcon;
    QLabel *noticeLabel;
    QLabel *questionLabel;
    QPushButton *btn_Yes;
    QPushButton *noButton;
    QCheckBox *cb_ask;
    QTimer *timeoutTimer;
};

}  // namespace quillpad
