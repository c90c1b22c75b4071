// The login request: what it leaves behind in the login database and the program state,
// online and offline.
#include "AppProperty.h"
#include "LoginLogic.h"
#include "PasswordHash.h"
#include "ScriptedBackOffice.h"
#include "Settle.h"
#include "StringUtil.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QtTest>
#include <QDir>

namespace {

QJsonObject merchantRecord()
{
    return {{"ContactId", "contact-1"}, {"ContactName", "一号店"}, {"SOBId", "sob-1"}, {"SOBState", "1"},
            {"UserId", "user-boss"}, {"DeviceId", "dev-1"}, {"UserName", "老板"}, {"UserLoginName", "boss"},
            {"SobVersion", "4"}, {"ContactLogo", "http://x/logo.png"}, {"PayPicUrl", "http://x/pay.png"},
            {wire::TokenKey, "tok-1"}, {wire::TokenHeaderKey, "X-Token"}, {"ConsultantName", "王"},
            {"ConsultantTel", "123"}, {"IsAdmin", true}, {"UserPerm", QJsonArray()}, {"IsManyStores", "1"},
            {"IsFirstLogin", true}, {"OpenKeyboardId", "kb-9"}};
}

QJsonObject employeeRecord()
{
    QJsonObject r = merchantRecord();
    r["UserId"] = "user-0001";
    r["UserName"] = "收银员";
    r["UserLoginName"] = "boss:0001";
    r["IsAdmin"] = false;
    r["UserPerm"] = QJsonArray{"Sale"};
    r["IsFirstLogin"] = false;
    return r;
}

QJsonObject login(const QString &user, const QString &password, int type, const QString &contactId = {},
                  const QString &boss = {})
{
    LoginLogic logic;
    QJsonObject answer;
    int count = 0;
    QObject::connect(&logic, &LoginLogic::loginHandler, [&](QJsonObject *reply) {
        answer = *reply;
        ++count;
    });
    logic.userLogin(user, password, type, contactId, boss);
    // The caller tells a missing answer from the one returned.
    (void)QTest::qWaitFor([&] { return count > 0; }, 5000);
    // A second answer would have been delivered by now.
    (void)settleRequests();
    return count == 1 ? answer : QJsonObject{{"count", count}};
}

} // namespace

class TestModuleLogin : public QObject
{
    Q_OBJECT
private slots:
    void merchantLoginMarksTheAccount();
    void employeeLoginLeavesTheMark();
    void requestCarriesTheArguments();
    void offlineLogin_data();
    void offlineLogin();
    void onlineFailureKeepsStoredRecord();
    void idsThatNameFiles_data();
    void idsThatNameFiles();
};

void TestModuleLogin::merchantLoginMarksTheAccount()
{
    TestHome home;
    home.createLoginDb();
    SysDataDBHelper db;
    db.exeSQL("insert into sys_local_user (id, contactid, login_name, isroot, is_last_login) "
              "values ('old', 'contact-0', 'previous', 1, 1)");
    ScriptedBackOffice office;
    office.install();
    office.onSuccess(StandIn::Login.method, merchantRecord());

    const QJsonObject answer = login("boss", "secret12", 1);
    QVERIFY(ServerReply::isBoolSuccess(answer));
    QCOMPARE(answer.value(wire::DataKey).toObject(), merchantRecord());

    const UserLoginInfo *user = AppProperty::userLoginInfo;
    QCOMPARE(user->ContactId, QString("contact-1"));
    QCOMPARE(user->SOBId, QString("sob-1"));
    QCOMPARE(user->getToken(), QString("tok-1"));
    QCOMPARE(user->getSobVersion(), QString("4"));
    QVERIFY(user->getLoginStatus());
    QCOMPARE(AppProperty::isLoginType, 1);
    QVERIFY(AppProperty::isFirstLogin);
    QCOMPARE(AppProperty::OpenKeyboardId, QString("kb-9"));
    QCOMPARE(AppProperty::IsManyStores, QString("1"));
    QSettings ini(home.filePath("cashier.ini"), QSettings::IniFormat);
    QCOMPARE(ini.value("App/IsManyStores").toString(), QString("1"));

    // Exactly one last-logged-in root account, the new one: the next window is the employee login.
    const auto marked = db.query("select * from  sys_local_user where isroot=1 and is_last_login=1");
    QCOMPARE(marked.size(), 1);
    QCOMPARE(marked.first().value("login_name"), QString("boss"));
    QCOMPARE(marked.first().value("contactid"), QString("contact-1"));
    QCOMPARE(marked.first().value("user_name"), QString("老板"));
    QVERIFY(!marked.first().value("last_login_time").isEmpty());
    QVERIFY(!marked.first().value("id").isEmpty());

    const auto stored = db.query("select login_data, pwd_hash from sys_local_data where login_name='boss'");
    QCOMPARE(stored.size(), 1);
    QCOMPARE(StringUtil::QStringToQJson(stored.first().value("login_data")).value("ContactName").toString(),
             QString("一号店"));
    const QString hash = stored.first().value("pwd_hash");
    QVERIFY(!hash.contains("secret12"));
    QVERIFY(PasswordHash::matches("secret12", hash));

    // A second login of the same account updates its row instead of adding one.
    QVERIFY(ServerReply::isBoolSuccess(login("boss", "secret12", 1)));
    QCOMPARE(db.query("select * from sys_local_user where login_name='boss'").size(), 1);
    QCOMPARE(db.query("select * from sys_local_user where is_last_login=1").size(), 1);
}

void TestModuleLogin::employeeLoginLeavesTheMark()
{
    TestHome home;
    home.createLoginDb();
    SysDataDBHelper db;
    db.exeSQL("insert into sys_local_user (id, contactid, login_name, isroot, is_last_login) "
              "values ('b', 'contact-1', 'boss', 1, 1)");
    ScriptedBackOffice office;
    office.install();
    office.onSuccess(StandIn::Login.method, employeeRecord());

    const QJsonObject answer = login("0001", "pass0001", 2, "contact-1", "boss");
    QVERIFY(ServerReply::isBoolSuccess(answer));
    QCOMPARE(AppProperty::isLoginType, 2);
    QVERIFY(!AppProperty::isFirstLogin);
    QCOMPARE(AppProperty::userLoginInfo->UserLoginName, QString("boss:0001"));
    QCOMPARE(AppProperty::userLoginInfo->UserId, QString("user-0001"));

    const auto users = db.query("select * from sys_local_user");
    QCOMPARE(users.size(), 1);
    QCOMPARE(users.first().value("login_name"), QString("boss"));
    QCOMPARE(users.first().value("is_last_login"), QString("1"));
    const auto stored = db.query("select pwd_hash from sys_local_data where login_name='boss:0001'");
    QCOMPARE(stored.size(), 1);
    QVERIFY(PasswordHash::matches("pass0001", stored.first().value("pwd_hash")));
}

void TestModuleLogin::requestCarriesTheArguments()
{
    TestHome home;
    home.createLoginDb();
    ScriptedBackOffice office;
    office.install();
    office.onSuccess(StandIn::Login.method, employeeRecord());
    login("0001", "pass0001", 2, "contact-1", "boss");
    const auto requests = office.requestsFor(StandIn::Login.method);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().route, QLatin1String(StandIn::Login.route));
    // The till names itself with the key kept in its home, the same at every login.
    const QString tillKey = requests.first().paramsObject().value(wire::DeviceKeyKey).toString();
    QVERIFY(!tillKey.isEmpty());
    QCOMPARE(requests.first().paramsObject(),
             QJsonObject({{"UserName", "0001"}, {"Password", "pass0001"}, {"LoginType", 2},
                          {"ContactId", "contact-1"}, {"BossLoginName", "boss"}, {wire::DeviceKeyKey, tillKey}}));
    QVERIFY(QFile::exists(QDir(AppProperty::HomeDir).filePath("till.key")));
    login("0001", "pass0001", 2, "contact-1", "boss");
    QCOMPARE(office.requestsFor(StandIn::Login.method).last().paramsObject().value(wire::DeviceKeyKey).toString(), tillKey);
}

void TestModuleLogin::offlineLogin_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("boss");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("merchant right") << 1 << "boss" << "" << "secret12" << true;
    QTest::newRow("merchant wrong") << 1 << "boss" << "" << "secret13" << false;
    QTest::newRow("merchant unknown") << 1 << "stranger" << "" << "secret12" << false;
    QTest::newRow("employee right") << 2 << "0001" << "boss" << "pass0001" << true;
    QTest::newRow("employee wrong") << 2 << "0001" << "boss" << "secret12" << false;
    QTest::newRow("employee other boss") << 2 << "0001" << "other" << "pass0001" << false;
}

void TestModuleLogin::offlineLogin()
{
    QFETCH(int, type);
    QFETCH(QString, user);
    QFETCH(QString, boss);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    TestHome home;
    home.createLoginDb();
    ScriptedBackOffice office;
    office.install();
    // Both accounts logged in here once while online.
    office.onSuccess(StandIn::Login.method, merchantRecord());
    QVERIFY(ServerReply::isBoolSuccess(login("boss", "secret12", 1)));
    office.onSuccess(StandIn::Login.method, employeeRecord());
    QVERIFY(ServerReply::isBoolSuccess(login("0001", "pass0001", 2, "contact-1", "boss")));
    SysDataDBHelper db;
    db.exeSQL("update sys_local_user set is_last_login=0");
    AppProperty::resetToDefaults();
    AppProperty::HomeDir = home.path();

    office.setReachable(false);
    office.clearRequests();
    const QJsonObject answer = login(user, password, type, "contact-1", boss);
    QCOMPARE(office.count(StandIn::Login.method), 0);
    QCOMPARE(answer.value(wire::SuccessKey), QJsonValue(false));
    if (!accepted) {
        QCOMPARE(answer.value(wire::MessageKey).toString(), QString("网络连接失败，请检查网络"));
        QVERIFY(!answer.contains("RequstState"));
        QVERIFY(!AppProperty::userLoginInfo->getLoginStatus());
        QVERIFY(db.query("select * from sys_local_user where is_last_login=1").isEmpty());
        return;
    }
    QCOMPARE(answer.value("RequstState").toString(), QString("20140327"));
    QCOMPARE(answer.value(wire::MessageKey).toString(), QString("当前网络不可用，已离线登录"));
    // The record as kept for an offline login: the session's token is never written down.
    QJsonObject expected = type == 1 ? merchantRecord() : employeeRecord();
    expected.remove(wire::TokenKey);
    expected.remove(wire::TokenHeaderKey);
    QCOMPARE(answer.value(wire::DataKey).toObject(), expected);
    for (const auto &row : db.query("select login_data from sys_local_data"))
        QVERIFY(!row.value("login_data").contains("tok-1"));
    QVERIFY(AppProperty::userLoginInfo->getLoginStatus());
    QCOMPARE(AppProperty::userLoginInfo->UserId, expected.value("UserId").toString());
    QCOMPARE(AppProperty::isLoginType, type);
    QVERIFY(!AppProperty::isFirstLogin);
    // A merchant login marks its account again, so the splash's fallback opens the employee login.
    QCOMPARE(db.query("select * from sys_local_user where is_last_login=1").size(), type == 1 ? 1 : 0);
}

void TestModuleLogin::onlineFailureKeepsStoredRecord()
{
    TestHome home;
    home.createLoginDb();
    ScriptedBackOffice office;
    office.install();
    office.onSuccess(StandIn::Login.method, merchantRecord());
    login("boss", "secret12", 1);
    SysDataDBHelper db;
    const QString before = db.query("select pwd_hash from sys_local_data").value(0).value("pwd_hash");

    office.onFailure(StandIn::Login.method, "密码错误");
    const QJsonObject answer = login("boss", "wrongpass", 1);
    QCOMPARE(answer.value(wire::SuccessKey), QJsonValue(false));
    QCOMPARE(answer.value(wire::MessageKey).toString(), QString("密码错误"));
    QCOMPARE(db.query("select pwd_hash from sys_local_data").value(0).value("pwd_hash"), before);

    // A success without a login record is not a login.
    office.onSuccess(StandIn::Login.method, QJsonValue("not a record"));
    const QJsonObject broken = login("boss", "secret12", 1);
    QCOMPARE(broken.value(wire::SuccessKey), QJsonValue(false));
}

void TestModuleLogin::idsThatNameFiles_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("GUID") << "SOBId" << QJsonValue("5b0c7a52-1f3e-4c1b-9d7a-3e0f2a6b1c01") << true;
    QTest::newRow("plain") << "ContactId" << QJsonValue("contact-1") << true;
    QTest::newRow("account set up the tree") << "SOBId" << QJsonValue("../../etc/x") << false;
    QTest::newRow("store logo in another folder") << "ContactId" << QJsonValue("/tmp/x") << false;
    QTest::newRow("dot") << "SOBId" << QJsonValue("a.b") << false;
    QTest::newRow("blank") << "ContactId" << QJsonValue("a b") << false;
    QTest::newRow("missing") << "SOBId" << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("empty") << "ContactId" << QJsonValue("") << false;
    QTest::newRow("number") << "SOBId" << QJsonValue(12) << false;
}

// Ids that become file names are checked before the login keeps or writes anything, online
// and when an old stored record is used offline.
void TestModuleLogin::idsThatNameFiles()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, accepted);
    TestHome home;
    home.createLoginDb();
    ScriptedBackOffice office;
    office.install();
    QJsonObject record = merchantRecord();
    if (value.isUndefined())
        record.remove(key);
    else
        record.insert(key, value);
    office.onSuccess(StandIn::Login.method, record);

    const QJsonObject answer = login("boss", "secret12", 1);
    SysDataDBHelper db;
    QCOMPARE(ServerReply::isBoolSuccess(answer), accepted);
    QCOMPARE(db.query("select * from sys_local_user").size(), accepted ? 1 : 0);
    QCOMPARE(db.query("select * from sys_local_data").size(), accepted ? 1 : 0);
    QCOMPARE(AppProperty::userLoginInfo->getLoginStatus(), accepted);
    if (accepted)
        return;
    QVERIFY(answer.value(wire::MessageKey).toString().contains(key));
    QVERIFY(AppProperty::userLoginInfo->SOBId.isEmpty());
    QVERIFY(AppProperty::userLoginInfo->ContactId.isEmpty());

    // A record stored before the check came in is not used offline either.
    db.exeSQL("insert into sys_local_data (login_name, login_data, pwd_hash) values (?, ?, ?)",
              {"boss", StringUtil::QJsonToQString(record), PasswordHash::make("secret12")});
    office.setReachable(false);
    const QJsonObject offline = login("boss", "secret12", 1);
    QVERIFY(!offline.contains("RequstState"));
    QVERIFY(offline.value(wire::MessageKey).toString().contains(key));
    QCOMPARE(db.query("select * from sys_local_user").size(), 0);
}

QTEST_MAIN(TestModuleLogin)
#include "tst_module_login.moc"
