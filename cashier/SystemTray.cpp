#include "SystemTray.h"

#include "AppProperty.h"

#include <QIcon>

SystemTray::SystemTray(QObject *parent) : QSystemTrayIcon(parent)
{
    setToolTip(AppProperty::AppTitle);
    setIcon(QIcon(AppProperty::AppIcon));
}
