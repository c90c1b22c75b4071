#pragma once

#include <QSystemTrayIcon>

// The program's one icon in the desktop's notification area: the application's icon with
// its title as tool tip.
class SystemTray : public QSystemTrayIcon
{
    Q_OBJECT

public:
    explicit SystemTray(QObject *parent = nullptr);
};
