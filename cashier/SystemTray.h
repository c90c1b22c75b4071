#pragma once

#include <QSystemTrayIcon>

class QWidget;

// The program's one icon in the desktop's notification area, with its menu: bring a
// minimised window back, open the web back office, and an exit that respects the state of
// the program. Without a tray host on the desktop there is simply no icon.
class SystemTray : public QSystemTrayIcon
{
    Q_OBJECT

public:
    explicit SystemTray(QObject *parent = nullptr);

    // The window behind a program-wide pointer, or null when it has gone meanwhile (the
    // pointers are plain and may still name a deleted window, e.g. the finished splash).
    static QWidget *liveWindow(QWidget *window);

public slots:
    void client_logout();
    void login_home();
    void help_link();
    void show_about();
    void trayClick();
};
