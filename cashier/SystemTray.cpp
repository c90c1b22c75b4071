#include "SystemTray.h"

#include "AboutForm.h"
#include "ActionURL.h"
#include "AppProperty.h"
#include "Common.h"
#include "UserLoginInfo.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QUrl>
#include <QWidget>

namespace {

// Our own help page, under the web back office's address.
const char HelpPage[] = "/VAdidir-webapp/help/index.htm";

} // namespace

SystemTray::SystemTray(QObject *parent) : QSystemTrayIcon(parent)
{
    auto *menu = new QMenu;
    auto *show = new QAction(QIcon(QStringLiteral(":/images/resource/images/tray_1.png")), QStringLiteral("显示"), this);
    auto *web = new QAction(QIcon(QStringLiteral(":/images/resource/images/tray_2.png")), QStringLiteral("登录网页"), this);
    auto *quit = new QAction(QIcon(QStringLiteral(":/images/resource/images/tray_7.png")), QStringLiteral("退出"), this);
    connect(show, &QAction::triggered, this, &SystemTray::trayClick);
    connect(web, &QAction::triggered, this, &SystemTray::login_home);
    connect(quit, &QAction::triggered, this, &SystemTray::client_logout);
    menu->addAction(show);
    menu->addAction(web);
    menu->addSeparator();
    menu->addSeparator();
    menu->addAction(quit);
    setContextMenu(menu);
    // The menu has no parent (a widget cannot be a tray icon's child): it goes with the icon.
    connect(this, &QObject::destroyed, menu, [menu] { delete menu; });

    setToolTip(AppProperty::AppTitle);
    setIcon(QIcon(AppProperty::AppIcon));
}

QWidget *SystemTray::liveWindow(QWidget *window)
{
    if (!window)
        return nullptr;
    return QApplication::allWidgets().contains(window) ? window : nullptr;
}

void SystemTray::trayClick()
{
    if (AppProperty::userLoginInfo->getLoginStatus()) {
        QWidget *main = liveWindow(AppProperty::MainWin);
        if (main && main->isMinimized()) {
            main->activateWindow();
            main->showNormal();
        }
        return;
    }
    QWidget *login = liveWindow(AppProperty::LoginWin);
    if (login && login->isMinimized()) {
        login->showNormal();
        login->activateWindow();
    }
}

void SystemTray::client_logout()
{
    if (QWidget *main = liveWindow(AppProperty::MainWin)) {
        // What follows is that window's own close handling.
        main->close();
        return;
    }
    if (AppProperty::userLoginInfo->getLoginStatus()) {
        if (QWidget *login = liveWindow(AppProperty::LoginWin))
            login->show();
        return;
    }
    hide();
    QCoreApplication::quit();
}

void SystemTray::login_home()
{
    Common::OpenWeb(QUrl(ActionURL::BS_URL + QStringLiteral("/VAdidir-webapp/")));
}

void SystemTray::help_link()
{
    Common::OpenWeb(QUrl(ActionURL::BS_URL + QLatin1String(HelpPage)));
}

void SystemTray::show_about()
{
    if (!liveWindow(AppProperty::AboutWin))
        AppProperty::AboutWin = new AboutForm(nullptr);
    AppProperty::AboutWin->show();
    AppProperty::AboutWin->activateWindow();
}
