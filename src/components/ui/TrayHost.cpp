#include "components/ui/TrayHost.h"

#include "components/ui/DesktopNotifications.h"
#include "components/ui/NotificationAreaWatcher.h"
#include "store/pU_Funcs.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace quillpad {

namespace {

QSystemTrayIcon::MessageIcon MessageIconOf(BalloonIcon kind)
{
    switch (kind) {
    case BalloonIcon::Info:
        return QSystemTrayIcon::Information;
    case BalloonIcon::Warning:
        return QSystemTrayIcon::Warning;
    case BalloonIcon::Error:
        return QSystemTrayIcon::Critical;
    case BalloonIcon::NoIcon:
        break;
    }
    return QSystemTrayIcon::NoIcon;
}

}  // namespace

QtTrayHost::QtTrayHost() : m_area(std::make_unique<NotificationAreaWatcher>())
{
    QObject::connect(m_area.get(), &NotificationAreaWatcher::changed, m_area.get(), [this](bool present) {
        if (events.availabilityChanged)
            events.availabilityChanged(present);
    });
    if (m_area->present())
        makeIcon();
}

QtTrayHost::~QtTrayHost()
{
    delete m_icon;
}

void QtTrayHost::makeIcon()
{
    if (m_icon)
        return;
    m_icon = new QSystemTrayIcon;
    m_icon->setContextMenu(m_menu);
    QObject::connect(m_icon, &QSystemTrayIcon::activated, m_icon, [this](QSystemTrayIcon::ActivationReason reason) {
        const Qt::KeyboardModifiers modifiers = QApplication::queryKeyboardModifiers();
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            if (events.click)
                events.click(Qt::LeftButton, modifiers);
            break;
        case QSystemTrayIcon::MiddleClick:
            if (events.click)
                events.click(Qt::MiddleButton, modifiers);
            break;
        case QSystemTrayIcon::DoubleClick:
            if (events.doubleClick)
                events.doubleClick(Qt::LeftButton, modifiers);
            break;
        case QSystemTrayIcon::Context:
            // With a menu set, the icon opens it itself; without one nothing shows.
            if (!m_icon->contextMenu() && events.contextMenu)
                events.contextMenu(QCursor::pos());
            break;
        case QSystemTrayIcon::Unknown:
            break;
        }
    });
    QObject::connect(m_icon, &QSystemTrayIcon::messageClicked, m_icon, [this] {
        if (events.balloonClick)
            events.balloonClick();
    });
}

bool QtTrayHost::available() const
{
    return m_area->present();
}

bool QtTrayHost::tellsAvailability() const
{
    return m_area->tellsChanges();
}

void QtTrayHost::apply(const IconData &data)
{
    m_icon->setIcon(data.icon);
    m_icon->setToolTip(data.showTip ? WithLineFeeds(data.tip) : QString());
}

bool QtTrayHost::add(const IconData &data)
{
    if (!available())
        return false;
    makeIcon();
    apply(data);
    m_icon->show();
    return m_icon->isVisible();
}

bool QtTrayHost::modify(const IconData &data)
{
    if (m_icon)
        apply(data);
    return true;
}

void QtTrayHost::remove()
{
    if (m_icon)
        m_icon->hide();
}

void QtTrayHost::balloon(const QString &title, const QString &text, BalloonIcon kind, int timeoutMs)
{
    // Through the notification server where one answers: Qt's own message carries no
    // action there, and on a StatusNotifierItem desktop turns the icon into its picture.
    DesktopNotifications &notifications = DesktopNotifications::instance();
    if (notifications.available()) {
        DesktopNotifications::Notice notice;
        notice.replaceKey = QStringLiteral("balloon");
        notice.title = title;
        notice.body = text;
        notice.urgency = kind == BalloonIcon::Error ? DesktopNotifications::Urgency::Critical
                                                              : DesktopNotifications::Urgency::Normal;
        notice.timeoutMs = timeoutMs;
        const QPointer<NotificationAreaWatcher> alive(m_area.get());  // the host goes with it
        notice.actions.append({QStringLiteral("default"), QStringLiteral("Open"), [this, alive] {
                                   if (alive && events.balloonClick)
                                       events.balloonClick();
                               }});
        notifications.show(notice);
        return;
    }
    if (m_icon)
        m_icon->showMessage(title, text, MessageIconOf(kind), timeoutMs);
}

void QtTrayHost::setMenu(QMenu *menu)
{
    m_menu = menu;
    if (m_icon)
        m_icon->setContextMenu(menu);
}

}  // namespace quillpad
