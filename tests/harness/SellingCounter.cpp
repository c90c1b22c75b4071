#include "SellingCounter.h"

#include "AppProperty.h"
#include "AppStartup.h"
#include "LoginForm.h"
#include "Seams.h"
#include "Sale/Sale.h"
#include "TestHome.h"
#include "WidgetDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

Sale *SellingCounter::logIn(TestHome &home, const QString &account, bool learnNoCode, const QString &employee)
{
    home.createLoginDb(true);
    installStrokeGuard();   // as the program does before its first window, knowing the shortcut keys
    AppProperty::LoginWin = new LoginForm(0, nullptr);
    createKeyBoard();
    AppProperty::LoginWin->show();
    m_accountWindow = AppProperty::LoginWin.data();
    // A till that has logged into its account before starts at the employee login.
    auto *name = WidgetDriver::findIn<QLineEdit>(m_accountWindow, "userName");
    if (name && name->placeholderText() == QStringLiteral("填写工号")) {
        m_employeeWindow = m_accountWindow;
        m_accountWindow.clear();
    } else {
        if (!WidgetDriver::typeInto(m_accountWindow, "userName", account)
            || !WidgetDriver::typeInto(m_accountWindow, "password", "888888")
            || !WidgetDriver::click(m_accountWindow, "login_btn"))
            return nullptr;
        if (!WidgetDriver::waitFor(
                [this] { return AppProperty::LoginWin && AppProperty::LoginWin != m_accountWindow.data(); }, 20000))
            return nullptr;
        m_employeeWindow = AppProperty::LoginWin.data();
    }
    if (learnNoCode)
        TestSeam<SaleTimers>::hold(SaleTimers::NoCodeCheck);
    // The first-login help would lie over the window in every test: it waits for a step.
    TestSeam<SaleTimers>::hold(SaleTimers::FirstLoginHelp);
    if (!WidgetDriver::typeInto(m_employeeWindow, "userName", employee)
        || !WidgetDriver::typeInto(m_employeeWindow, "password", "583027")
        || !WidgetDriver::click(m_employeeWindow, "login_btn"))
        return nullptr;
    // As long as the account login may take: a loaded machine or a sanitized build opens the
    // selling window seconds later, and the wait ends as soon as it is there.
    // A login the office refused (or a retired till's, once it delivered what it kept) gives the
    // cashier the button back: no selling window is coming.
    QPointer<QPushButton> button = WidgetDriver::findIn<QPushButton>(m_employeeWindow, "login_btn");
    const bool opened = WidgetDriver::waitFor(
        [button] { return qobject_cast<Sale *>(AppProperty::MainWin) != nullptr || (button && button->isEnabled()); },
        20000) && qobject_cast<Sale *>(AppProperty::MainWin) != nullptr;
    TestSeam<SaleTimers>::release(SaleTimers::NoCodeCheck);
    TestSeam<SaleTimers>::release(SaleTimers::FirstLoginHelp);
    if (!opened)
        return nullptr;
    auto *sale = qobject_cast<Sale *>(AppProperty::MainWin);
    QApplication::setActiveWindow(sale);
    if (!QTest::qWaitForWindowActive(sale, 20000))
        return nullptr;
    if (learnNoCode && TestSeam<SaleTimers>::step(SaleTimers::NoCodeCheck) != 1)
        return nullptr;
    return sale;
}

void SellingCounter::logOut()
{
    if (AppProperty::KeyBoard) {
        AppProperty::KeyBoard->setParent(nullptr);
        delete AppProperty::KeyBoard;
        AppProperty::KeyBoard = nullptr;
    }
    delete AppProperty::MainWin;
    AppProperty::MainWin = nullptr;
    delete m_employeeWindow.data();
    delete m_accountWindow.data();
    AppProperty::LoginWin = nullptr;
}

void SellingCounter::scan(const QString &code, int times)
{
    auto *field = WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, "scanBarcode");
    for (int i = 0; i < times; ++i) {
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    }
}
