#pragma once

#include <QWidget>

namespace Ui {
class LockScreen;
}

// The overlay the cashier puts over the selling window when stepping away: only the
// logged-in employee's password (or, for the demo account, a click) removes it. The
// opener learns of the unlock from destroyed().
class LockScreen : public QWidget
{
    Q_OBJECT

public:
    explicit LockScreen(QWidget *parent = nullptr);
    ~LockScreen() override;

    // True when typed (as typed, not trimmed) is the password kept at the employee login.
    static bool passwordMatches(const QString &typed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_unlock_clicked();
    void on_showKeyBoard_clicked();

private:
    void unlockNow();

    Ui::LockScreen *ui;
};
