// The first stretch of the main road, against the embedded back office, driven through
// the real windows by object name: merchant login, the splash up to 100, the employee
// login (a wrong password first), and the selling window; and the way back to the
// merchant login through "注销帐号" on the account page.
#include "AppProperty.h"
#include "AppStartup.h"
#include "CounterFixture.h"
#include "LoginForm.h"
#include "Sale/Sale.h"
#include "Seams.h"
#include "WidgetDriver.h"
#include "loaddataform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// Keeps the widest width a widget was ever given.
class WidthWatch : public QObject
{
public:
    int widest = -1;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            widest = qMax(widest, static_cast<QResizeEvent *>(event)->size().width());
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestE2eLogin : public QObject
{
    Q_OBJECT
private slots:
    void merchantThenEmployeeReachesSale();
    void logoutComesBackToTheMerchantLogin_data();
    void logoutComesBackToTheMerchantLogin();
};

void TestE2eLogin::merchantThenEmployeeReachesSale()
{
    CounterFixture till;
    // A first start: only the seed is installed.
    till.home.createLoginDb(true);

    AppProperty::LoginWin = new LoginForm(0, nullptr);
    createKeyBoard();
    AppProperty::LoginWin->show();
    QPointer<LoginForm> accountWindow = qobject_cast<LoginForm *>(AppProperty::LoginWin);
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(*accountWindow), 1);

    // A touch in the password field brings the on-screen keyboard up.
    QVERIFY(!AppProperty::KeyBoard->isVisible());
    QTest::mouseClick(WidgetDriver::findIn<QLineEdit>(accountWindow, QStringLiteral("password")), Qt::LeftButton);
    QVERIFY(AppProperty::KeyBoard->isVisible());

    // Merchant login.
    QVERIFY(WidgetDriver::typeInto(accountWindow, QStringLiteral("userName"), QStringLiteral("store001")));
    QVERIFY(WidgetDriver::typeInto(accountWindow, QStringLiteral("password"), QStringLiteral("888888")));
    QVERIFY(WidgetDriver::click(accountWindow, QStringLiteral("login_btn")));

    QVERIFY(WidgetDriver::waitFor([] { return qobject_cast<LoadDataForm *>(AppProperty::MainWin) != nullptr; }));
    QPointer<QWidget> splash = AppProperty::MainWin;
    QVERIFY(splash->isVisible());
    QVERIFY(accountWindow->isHidden());
    WidthWatch progress;
    QLabel *fill = WidgetDriver::findIn<QLabel>(splash, QStringLiteral("lbl_pro_jd"));
    QVERIFY(fill);
    fill->installEventFilter(&progress);

    // The splash runs to 100 and hands over to a new login window for the employee.
    QVERIFY(WidgetDriver::waitFor([&] { return AppProperty::LoginWin != accountWindow.data(); }, 15000));
    QVERIFY(WidgetDriver::waitFor([&] { return splash.isNull(); }));
    QCOMPARE(AppProperty::synchDataProcess, 100);
    QVERIFY(AppProperty::syschDataProcessState);
    QCOMPARE(progress.widest, 692);
    QPointer<LoginForm> employeeWindow = qobject_cast<LoginForm *>(AppProperty::LoginWin);
    QVERIFY(employeeWindow);
    QVERIFY(employeeWindow->isVisible());
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(*employeeWindow), 2);
    QCOMPARE(AppProperty::KeyBoard->parentWidget(), employeeWindow);
    QVERIFY(!WidgetDriver::findIn<QLabel>(employeeWindow, QStringLiteral("lblcontactname"))->text().isEmpty());
    QVERIFY(till.dialogs.alerts.isEmpty());
    // It opens as a fresh window does: the work number is typed first, and the keyboard that
    // was up over the merchant login stays down until a field is touched again.
    auto *workNo = WidgetDriver::findIn<QLineEdit>(employeeWindow, QStringLiteral("userName"));
    QCOMPARE(employeeWindow->focusWidget(), workNo);
    QVERIFY(!AppProperty::KeyBoard->isVisible());
    QVERIFY(WidgetDriver::findIn<QPushButton>(employeeWindow, QStringLiteral("showKeyBoard"))->isHidden());
    QTest::mouseClick(workNo, Qt::LeftButton);
    QVERIFY(AppProperty::KeyBoard->isVisible());
    QCOMPARE(AppProperty::KeyBoard->geometry(), QRect(3, 450, 1024, 315));

    // A wrong password: the back office's message, and the button can be pressed again.
    auto *button = WidgetDriver::findIn<QPushButton>(employeeWindow, QStringLiteral("login_btn"));
    QVERIFY(WidgetDriver::typeInto(employeeWindow, QStringLiteral("userName"), QStringLiteral("1001")));
    QVERIFY(WidgetDriver::typeInto(employeeWindow, QStringLiteral("password"), QStringLiteral("000000")));
    QVERIFY(WidgetDriver::click(employeeWindow, QStringLiteral("login_btn")));
    QVERIFY(WidgetDriver::waitFor([&] { return !TestSeam<LoginForm>::isLoginBusy(*employeeWindow); }));
    QVERIFY(till.dialogs.hasBanner(2, QStringLiteral("用户名或密码错误")));
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("登   录"));
    QVERIFY(employeeWindow->isVisible());

    // The right one opens the selling window and hides the login window.
    QVERIFY(WidgetDriver::typeInto(employeeWindow, QStringLiteral("password"), QStringLiteral("583027")));
    QVERIFY(WidgetDriver::click(employeeWindow, QStringLiteral("login_btn")));
    QVERIFY(WidgetDriver::waitFor([] { return qobject_cast<Sale *>(AppProperty::MainWin) != nullptr; }));
    QVERIFY(AppProperty::MainWin->isVisible());
    // The employee login window is not needed again: it goes, and hands the keyboard back.
    QVERIFY(WidgetDriver::waitFor([&] { return employeeWindow.isNull(); }));
    QVERIFY(AppProperty::LoginWin.isNull());
    QVERIFY(AppProperty::KeyBoard);
    QVERIFY(!AppProperty::KeyBoard->parentWidget());
    QVERIFY(WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, QStringLiteral("scanBarcode")));
    QCOMPARE(till.home.restarts(), 0);

    AppProperty::KeyBoard->setParent(nullptr);
    delete AppProperty::KeyBoard;
    AppProperty::KeyBoard = nullptr;
    delete AppProperty::MainWin;
    AppProperty::MainWin = nullptr;
    delete accountWindow.data();
    AppProperty::LoginWin = nullptr;
}

void TestE2eLogin::logoutComesBackToTheMerchantLogin_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("single store") << "store001";
    QTest::newRow("chain branch") << "branch001";
}

// "注销帐号" clears the last-login mark and restarts; the next start is the merchant login
// with the account last used filled in and the cursor in the password field, as a start
// with a remembered account always is. Another account is one Shift+Tab away, and
// typing it empties the password.
void TestE2eLogin::logoutComesBackToTheMerchantLogin()
{
    QFETCH(QString, account);
    CounterFixture till;
    Sale *sale = till.logIn(account);
    QVERIFY(sale);

    QVERIFY(WidgetDriver::click(sale, QStringLiteral("pbCompanyName")));
    QVERIFY(WidgetDriver::click(sale, QStringLiteral("pbLoginOut")));
    QCOMPARE(till.dialogs.confirms, QStringList{QStringLiteral("您确认要注销当前账户吗?")});
    QTRY_COMPARE(till.home.restarts(), 1);

    // The new process: what main does before the event loop.
    till.logOut();
    QPointer<LoginForm> login = new LoginForm(0, nullptr);
    AppProperty::LoginWin = login.data();
    createKeyBoard();
    login->show();
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(*login), 1);
    auto *user = WidgetDriver::findIn<QLineEdit>(login, QStringLiteral("userName"));
    auto *password = WidgetDriver::findIn<QLineEdit>(login, QStringLiteral("password"));
    QCOMPARE(user->text(), account);
    QCOMPARE(login->focusWidget(), password);
    QVERIFY(!AppProperty::KeyBoard->isVisible());

    QTest::keyClicks(password, QStringLiteral("888"));
    QTest::keyClick(password, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(login->focusWidget(), user);
    user->selectAll();
    QTest::keyClicks(user, QStringLiteral("store002"));
    QCOMPARE(user->text(), QStringLiteral("store002"));
    QVERIFY(password->text().isEmpty());

    AppProperty::KeyBoard->setParent(nullptr);
    delete AppProperty::KeyBoard;
    AppProperty::KeyBoard = nullptr;
    delete login.data();
    AppProperty::LoginWin = nullptr;
}

QTEST_MAIN(TestE2eLogin)
#include "tst_e2e_login.moc"
