#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class Sale;
class TestHome;

// The counter as a cashier works it end to end, against whatever back office the test
// installed: the way to the selling window on a real start (the merchant login with the
// account's password 888888, then employee 1001, typed into the real login windows by
// object name), the barcode scanner, and logging out. Keeps the two login windows so that
// logging out removes everything the way in created.
class SellingCounter
{
public:
    // The selling window, active, or nullptr where a step failed. By default the window has
    // also learnt the store's no-code product, which it asks for a second after it opened:
    // that second is run as a step. Without, the window's own second runs as it would.
    // The first-login help is held (TestSeam<SaleTimers>::step(SaleTimers::FirstLoginHelp)
    // brings it up). The employee is the cashier 1001 unless another work number is given
    // (1000: the store's administrator). A till that has logged into its account before (a
    // new run in the same home) starts at the employee login, as the program does.
    Sale *logIn(TestHome &home, const QString &account, bool learnNoCode = true,
                const QString &employee = QStringLiteral("1001"));
    // Closes the selling window, the shared keyboard and both login windows.
    void logOut();
    // Types the code into the selling window's barcode field (emptied first) and presses
    // Return, as many times as asked.
    static void scan(const QString &code, int times = 1);

private:
    QPointer<QWidget> m_accountWindow;
    QPointer<QWidget> m_employeeWindow;
};
