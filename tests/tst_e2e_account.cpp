// End to end on the embedded back office, through the real windows by object name, from a
// home whose "assets" folder was deleted: merchant login, splash, employee 1001; the
// password change on the account page, after which only the new password unlocks the lock
// screen and logs in; then the stocktaking notice's one way out.
#include "AppProperty.h"
#include "AppStartup.h"
#include "CounterFixture.h"
#include "LockScreen.h"
#include "LoginForm.h"
#include "LoginLogic.h"
#include "Sale/Sale.h"
#include "Setting/UpdatePasswordForm.h"
#include "Setting/UserInfoForm.h"
#include "SobStateAlert.h"
#include "StringUtil.h"
#include "SysDataDBHelper.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// One employee login through the login library, as the employee window sends it.
QJsonObject employeeLogin(const QString &password)
{
    LoginLogic login;
    QJsonObject answer;
    bool answered = false;
    QObject::connect(&login, &LoginLogic::loginHandler, [&](QJsonObject *reply) {
        answer = *reply;
        answered = true;
    });
    login.userLogin(QStringLiteral("1001"), password, 2, AppProperty::userLoginInfo->ContactId,
                    QStringLiteral("store001"));
    if (!WidgetDriver::waitFor([&] { return answered; }))
        return {};
    return answer;
}

int lastLoginMarks()
{
    SysDataDBHelper db;
    return db.query(QStringLiteral("select id from sys_local_user where isroot=1 and is_last_login=1")).size();
}

} // namespace

class TestE2eAccount : public QObject
{
    Q_OBJECT
private slots:
    void passwordChangeLockAndStocktaking();
    void passwordChangeNeedsTheIssuedToken_data();
    void passwordChangeNeedsTheIssuedToken();
};

void TestE2eAccount::passwordChangeLockAndStocktaking()
{
    CounterFixture till;
    // A cashier reset the installation by deleting "assets": start-up makes it again
    // before the login window copies its database from the seed.
    QVERIFY(QDir(till.home.filePath(QStringLiteral("assets"))).removeRecursively());
    till.home.createLoginDb(true);
    createProgramFolders(till.home.path());
    installPasswordHandOver();

    AppProperty::LoginWin = new LoginForm(0, nullptr);
    createKeyBoard();
    AppProperty::LoginWin->show();
    QPointer<LoginForm> accountWindow = qobject_cast<LoginForm *>(AppProperty::LoginWin);
    QVERIFY(QFile::exists(till.home.filePath(QStringLiteral("assets/kolva_login_user.db"))));
    QVERIFY(WidgetDriver::typeInto(accountWindow, QStringLiteral("userName"), QStringLiteral("store001")));
    QVERIFY(WidgetDriver::typeInto(accountWindow, QStringLiteral("password"), QStringLiteral("888888")));
    QVERIFY(WidgetDriver::click(accountWindow, QStringLiteral("login_btn")));
    QVERIFY(WidgetDriver::waitFor([&] { return AppProperty::LoginWin && AppProperty::LoginWin != accountWindow.data(); },
                                  15000));
    QPointer<LoginForm> employeeWindow = qobject_cast<LoginForm *>(AppProperty::LoginWin);
    QVERIFY(employeeWindow);
    QVERIFY(WidgetDriver::waitFor([&] { return employeeWindow->isVisible(); }));
    QVERIFY(WidgetDriver::typeInto(employeeWindow, QStringLiteral("userName"), QStringLiteral("1001")));
    QVERIFY(WidgetDriver::typeInto(employeeWindow, QStringLiteral("password"), QStringLiteral("583027")));
    QVERIFY(WidgetDriver::click(employeeWindow, QStringLiteral("login_btn")));
    QVERIFY(WidgetDriver::waitFor([] { return qobject_cast<Sale *>(AppProperty::MainWin) != nullptr; }));
    QWidget *sale = AppProperty::MainWin;

    // The settings window's nesting over the selling window, and its account page.
    auto *backdrop = new QWidget(sale);
    backdrop->setObjectName(QStringLiteral("setWidget"));
    backdrop->resize(sale->size());
    auto *panel = new QWidget(backdrop);
    panel->setObjectName(QStringLiteral("UI"));
    panel->resize(sale->size());
    auto *area = new QWidget(panel);
    area->setGeometry(212, 0, sale->width() - 212, 768);
    auto *page = new UserInfoForm(area);
    page->resize(area->size());
    backdrop->show();
    QCOMPARE(WidgetDriver::findIn<QLabel>(page, QStringLiteral("lblgonghao"))->text(), QStringLiteral("1001"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(page, QStringLiteral("lblUserLoginName"))->text(), QStringLiteral("store001"));

    QVERIFY(WidgetDriver::click(page, QStringLiteral("pb_updatepwd")));
    QPointer<UpdatePasswordForm> dialog = panel->findChild<UpdatePasswordForm *>();
    QVERIFY(dialog);
    QVERIFY(WidgetDriver::typeInto(dialog, QStringLiteral("lineE_oldpwd"), QStringLiteral("000000")));
    QVERIFY(WidgetDriver::typeInto(dialog, QStringLiteral("lineE_newpwd"), QStringLiteral("new-583027")));
    QVERIFY(WidgetDriver::click(dialog, QStringLiteral("pb_OK")));
    QVERIFY(till.dialogs.hasBanner(3, QStringLiteral("原密码错误")));
    QVERIFY(!dialog.isNull());
    till.dialogs.clear();
    QVERIFY(WidgetDriver::typeInto(dialog, QStringLiteral("lineE_oldpwd"), QStringLiteral("583027")));
    QVERIFY(WidgetDriver::click(dialog, QStringLiteral("pb_OK")));
    QVERIFY(till.dialogs.hasBanner(1, QStringLiteral("密码更改成功")));
    QTRY_VERIFY(dialog.isNull());
    delete backdrop;

    // Only the new password unlocks.
    till.dialogs.clear();
    QPointer<LockScreen> lock = new LockScreen(sale);
    lock->show();
    QVERIFY(WidgetDriver::typeInto(lock, QStringLiteral("lockPassword"), QStringLiteral("583027")));
    QVERIFY(WidgetDriver::click(lock, QStringLiteral("unlock")));
    QVERIFY(till.dialogs.hasBanner(2, QStringLiteral("密码错误")));
    QVERIFY(!lock.isNull());
    QVERIFY(WidgetDriver::typeInto(lock, QStringLiteral("lockPassword"), QStringLiteral("new-583027")));
    QVERIFY(WidgetDriver::click(lock, QStringLiteral("unlock")));
    QTRY_VERIFY(lock.isNull());

    // And only the new one logs in.
    const QJsonObject oldLogin = employeeLogin(QStringLiteral("583027"));
    QCOMPARE(oldLogin.value(QLatin1String(wire::SuccessKey)), QJsonValue(false));
    QCOMPARE(oldLogin.value(QLatin1String(wire::MessageKey)).toString(), QStringLiteral("用户名或密码错误"));
    QCOMPARE(employeeLogin(QStringLiteral("new-583027")).value(QLatin1String(wire::SuccessKey)), QJsonValue(true));

    // The stocktaking notice: one "clearDB", a restart, the last-login mark kept.
    QCOMPARE(lastLoginMarks(), 1);
    constexpr wire::KnownRequest LastDownload = wire::request::GetLastDownloadTime;
    const QString before = till.backOffice().post(QLatin1String(LastDownload.service), QLatin1String(LastDownload.method),
                                                QStringLiteral("{}"), QLatin1String(LastDownload.route));
    QVERIFY(before.contains(QStringLiteral("\"IsSuccess\":\"true\"")));
    auto *notice = new SobStateAlert(sale);
    notice->setWindowModality(Qt::WindowModal);
    notice->setWindowFlags(Qt::FramelessWindowHint);
    notice->show();
    QVERIFY(WidgetDriver::click(notice, QStringLiteral("confirm_btn")));
    QCOMPARE(till.home.restarts(), 1);
    QCOMPARE(lastLoginMarks(), 1);
    // The counter's downloaded copy is forgotten: the next start synchronises afresh.
    const QString after = till.backOffice().post(QLatin1String(LastDownload.service), QLatin1String(LastDownload.method),
                                               QStringLiteral("{}"), QLatin1String(LastDownload.route));
    QVERIFY2(after.contains(QStringLiteral("\"IsSuccess\":\"false\"")), qPrintable(after));
    delete notice;

    AppProperty::KeyBoard->setParent(nullptr);
    delete AppProperty::KeyBoard;
    AppProperty::KeyBoard = nullptr;
    delete AppProperty::MainWin;
    AppProperty::MainWin = nullptr;
    delete employeeWindow.data();
    delete accountWindow.data();
    AppProperty::LoginWin = nullptr;
}

void TestE2eAccount::passwordChangeNeedsTheIssuedToken_data()
{
    QTest::addColumn<QString>("token");     // "issued" = the one of the employee's login
    QTest::addColumn<QString>("user");      // "employee" or "other"
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("message");
    QTest::newRow("issued token, right password") << "issued" << "employee" << "583027" << "密码修改成功";
    QTest::newRow("no token") << "" << "employee" << "583027" << "登录已失效，请重新登录";
    QTest::newRow("made-up token") << "0123" << "employee" << "583027" << "登录已失效，请重新登录";
    QTest::newRow("another user's change with this token") << "issued" << "other" << "583027"
                                                           << "登录已失效，请重新登录";
    QTest::newRow("wrong old password") << "issued" << "employee" << "583028" << "原密码错误";
}

void TestE2eAccount::passwordChangeNeedsTheIssuedToken()
{
    QFETCH(QString, token);
    QFETCH(QString, user);
    QFETCH(QString, oldPassword);
    QFETCH(QString, message);
    CounterFixture till;
    till.home.createLoginDb();
    const QJsonObject merchant = StringUtil::QStringToQJson(till.backOffice().post(
        QLatin1String(StandIn::Service), QLatin1String(StandIn::Login.method),
        QStringLiteral("{\"UserName\":\"store001\",\"Password\":\"888888\",\"LoginType\":1}"),
        QLatin1String(StandIn::Login.route)));
    const QString contactId = merchant.value(QLatin1String(wire::DataKey)).toObject().value(QStringLiteral("ContactId")).toString();
    const QJsonObject employee = StringUtil::QStringToQJson(till.backOffice().post(
        QLatin1String(StandIn::Service), QLatin1String(StandIn::Login.method),
        StringUtil::QJsonToQString({{QStringLiteral("UserName"), QStringLiteral("1001")},
                                    {QStringLiteral("Password"), QStringLiteral("583027")},
                                    {QStringLiteral("LoginType"), 2},
                                    {QStringLiteral("ContactId"), contactId},
                                    {QStringLiteral("BossLoginName"), QStringLiteral("store001")}}),
        QLatin1String(StandIn::Login.route)));
    const QJsonObject record = employee.value(QLatin1String(wire::DataKey)).toObject();
    const QString userId = user == QLatin1String("employee")
                               ? record.value(QStringLiteral("UserId")).toString()
                               : merchant.value(QLatin1String(wire::DataKey)).toObject().value(QStringLiteral("UserId")).toString();
    QJsonObject headers;
    if (!token.isEmpty())
        headers.insert(QStringLiteral("X-Auth-Token"),
                       token == QLatin1String("issued") ? wire::tokenOf(employee) : token);
    const QJsonObject reply = StringUtil::QStringToQJson(till.backOffice().post(
        QLatin1String(StandIn::Service), QLatin1String(StandIn::EditPassword.method),
        StringUtil::QJsonToQString({{QStringLiteral("UserId"), userId},
                                    {QStringLiteral("UserPassword"), oldPassword},
                                    {QStringLiteral("NewUserPassword"), QStringLiteral("abcdef")},
                                    {QStringLiteral("Headers"), headers}}),
        QLatin1String(StandIn::EditPassword.route)));
    const bool changed = message == QStringLiteral("密码修改成功");
    QVERIFY2(reply.value(QLatin1String(wire::SuccessKey)) == QJsonValue(changed), qPrintable(StringUtil::QJsonToQString(reply) + StringUtil::QJsonToQString(employee)));
    QCOMPARE(reply.value(QLatin1String(wire::MessageKey)).toString(), message);
}

QTEST_MAIN(TestE2eAccount)
#include "tst_e2e_account.moc"
