// The login flow: the reply table, the business database checks, the account-set reset
// with its backup, the account-set states, one request per press, and the logout.
#include "APPConstants.h"
#include "ActionURL.h"
#include "AppProperty.h"
#include "LogicDataDBHelper.h"
#include "LoginForm.h"
#include "PasswordHash.h"
#include "Sale/Sale.h"
#include "LoginCounter.h"
#include "LogCapture.h"
#include "ScriptedBackOffice.h"
#include "Seams.h"
#include "ScriptedDialogs.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "loaddataform.h"
#include "Wire.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QThread>
#include <atomic>
#include <memory>
#include <QtTest>

namespace {

QVariant scalar(const QString &dbPath, const QString &sql)
{
    const QString name = QUuid::createUuid().toString();
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        db.open();
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
            result = q.value(0);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// A home with the login database; with employee, the merchant account "store001" of store
// "c1" is marked as last logged in, so the window opens for the employee login.
struct Counter : LoginCounter {
    explicit Counter(bool employee)
    {
        if (employee) {
            scalar(loginDb, QStringLiteral("insert into sys_local_user(id,contactid,login_name,isroot,is_last_login) "
                                      "values('u','c1','store001',1,1)"));
            scalar(loginDb, QStringLiteral("insert into sys_local_data(login_name,login_data) "
                                      "values('store001','{\"ContactName\":\"一号店\"}')"));
        }
        UserLoginInfo &user = *AppProperty::userLoginInfo;
        user.ContactId = QStringLiteral("c1");
        user.SOBId = QStringLiteral("sob1");
        user.UserId = QStringLiteral("user1");
        user.SOBState = QStringLiteral("1");
        user.SobVersion = QStringLiteral("5");
    }
    ~Counter()
    {
        delete AppProperty::MainWin;
        AppProperty::MainWin = nullptr;
    }
    QString businessDb() const
    {
        return home.filePath(QStringLiteral("assets/ALL_DB_sob1") + APPConstants::DATA_BASE_VER
                             + QStringLiteral(".db"));
    }
    void createBusinessDb(const QByteArray &content = "business data") const
    {
        QFile f(businessDb());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    void storeVersion(int version) const
    {
        scalar(loginDb, QStringLiteral("insert into ruv_SobVersion values('c1',%1)").arg(version));
    }
    int storedVersion() const
    {
        return scalar(loginDb, QStringLiteral("select sobversion from ruv_SobVersion where contactid='c1'")).toInt();
    }
    int lastLoginMark() const
    {
        return scalar(loginDb, QStringLiteral("select is_last_login from sys_local_user")).toInt();
    }
    QStringList backups() const
    {
        return QDir(home.filePath(QStringLiteral("dbBackup"))).entryList(QDir::Files);
    }
};

void fill(LoginForm &form, const QString &user, const QString &password)
{
    form.findChild<QLineEdit *>(QStringLiteral("userName"))->setText(user);
    form.findChild<QLineEdit *>(QStringLiteral("password"))->setText(password);
}

} // namespace

class TestLoginFlow : public QObject
{
    Q_OBJECT
private slots:
    void loginReplies_data();
    void loginReplies();
    void sessionTokenIsNotLogged();
    void resetBackup_data();
    void resetBackup();
    void resetKeepsFilesOutsideAssets();
    void employeeLoginOpensSale();
    void accountSetStates_data();
    void accountSetStates();
    void onePressOneRequest();
    void logout_data();
    void logout();
};

void TestLoginFlow::loginReplies_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("goesOn");     // the flow goes on to the next window
    QTest::addColumn<QString>("banner");

    QTest::newRow("JSON true") << R"({"IsSuccess":true,"Data":{}})" << true << "";
    QTest::newRow("text true") << R"({"IsSuccess":"true","Message":"x","Data":{}})" << false << "x";
    QTest::newRow("false with message") << R"({"IsSuccess":false,"Message":"密码错误"})" << false << "密码错误";
    QTest::newRow("false, no message") << R"({"IsSuccess":false})" << false << "服务端未知异常！";
    QTest::newRow("false, empty message") << R"({"IsSuccess":false,"Message":""})" << false << "服务端未知异常！";
    QTest::newRow("offline code") << R"({"IsSuccess":false,"RequstState":"20140327","Message":"离线","Data":{}})"
                                  << true << "";
    QTest::newRow("other code") << R"({"IsSuccess":false,"RequstState":"1","Message":"离线"})" << false << "离线";
    // Not reached: the cause stays on screen until read (an alert, not a passing banner).
    QTest::newRow("not reached") << R"({"IsSuccess":false,"NotReached":true,"Message":"连接后台超时（https://10.0.0.2:8443）"})"
                                 << false << "连接后台超时（https://10.0.0.2:8443）";
}

void TestLoginFlow::loginReplies()
{
    QFETCH(QString, reply);
    QFETCH(bool, goesOn);
    QFETCH(QString, banner);
    Counter counter(false);
    // Offline and without the store's data: the flow, once it goes on, stops at the
    // business database check with its own message.
    counter.office.setReachable(false);
    LoginForm form(0, nullptr);
    fill(form, QStringLiteral("store001"), QStringLiteral("888888"));
    auto *button = form.findChild<QPushButton *>(QStringLiteral("login_btn"));
    button->setEnabled(false);

    QJsonObject object = QJsonDocument::fromJson(reply.toUtf8()).object();
    form.login_handler1(&object);

    QVERIFY(!TestSeam<LoginForm>::isLoginBusy(form));
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("登   录"));
    QVERIFY(button->styleSheet().contains(QStringLiteral("background-color:#54ACF0")));
    if (goesOn) {
        QCOMPARE(counter.dialogs.alerts,
                 QStringList{QStringLiteral("您的账户当前没有数据，请于联网状态下登录并同步数据。")});
        QVERIFY(counter.dialogs.banners.isEmpty());
        QCOMPARE(AppProperty::IS_FIRSTE_USER, 1);
    } else if (object.value(QStringLiteral("NotReached")).toBool()) {
        QCOMPARE(counter.dialogs.alerts, QStringList{banner});
        QVERIFY(counter.dialogs.banners.isEmpty());
    } else {
        QVERIFY(counter.dialogs.alerts.isEmpty());
        QCOMPARE(counter.dialogs.banners.size(), 1);
        QVERIFY(counter.dialogs.hasBanner(2, banner));
    }
    QVERIFY(AppProperty::MainWin == nullptr);
}

void TestLoginFlow::sessionTokenIsNotLogged()
{
    Counter counter(false);
    counter.office.setReachable(false);
    LoginForm form(0, nullptr);
    fill(form, QStringLiteral("store001"), QStringLiteral("888888"));
    QJsonObject reply{{wire::SuccessKey, false},
                      {wire::MessageKey, "x"},
                      {wire::DataKey, QJsonObject{{"ContactId", "c1"}, {wire::TokenKey, "tok-secret-4711"}}}};
    QStringList logged;
    {
        LogCapture log;
        form.login_handler1(&reply);
        logged = log.lines();
    }
    QVERIFY(!logged.isEmpty());
    QVERIFY(!logged.join(QLatin1Char('\n')).contains(QStringLiteral("tok-secret-4711")));
    QVERIFY(logged.join(QLatin1Char('\n')).contains(QStringLiteral("c1")));
}

void TestLoginFlow::resetBackup_data()
{
    QTest::addColumn<bool>("employee");
    QTest::newRow("employee login") << true;
    QTest::newRow("merchant login") << false;
}

void TestLoginFlow::resetBackup()
{
    QFETCH(bool, employee);
    Counter counter(employee);
    counter.storeVersion(4);
    counter.createBusinessDb("old data");
    // Offline: the splash of a merchant login then hands back at once.
    counter.office.setReachable(false);
    LoginForm form(0, nullptr);
    QCOMPARE(TestSeam<LoginForm>::currentLoginType(form), employee ? 2 : 1);
    fill(form, employee ? QStringLiteral("1001") : QStringLiteral("store001"), QStringLiteral("888888"));
    // A thread still finishing its write into the database: the backup waits for it.
    std::atomic<bool> holding{false};
    const QString businessDb = counter.businessDb();
    std::unique_ptr<QThread> writer(QThread::create([&holding, businessDb] {
        LogicDataDBHelper::Hold hold;
        holding = true;
        QThread::msleep(300);
        QFile file(businessDb);
        if (file.open(QIODevice::Append))
            file.write(" and the rest");
    }));
    writer->start();
    QTRY_VERIFY(holding);

    form.goMainWin(QJsonObject());
    QVERIFY(writer->wait(5000));

    QVERIFY(!QFile::exists(counter.businessDb()));
    const QStringList backups = counter.backups();
    QCOMPARE(backups.size(), 1);
    const QString prefix = QStringLiteral("ALL_DB_sob1") + APPConstants::DATA_BASE_VER + QStringLiteral("_isreset_");
    QVERIFY2(backups.first().startsWith(prefix), qPrintable(backups.first()));
    QVERIFY(backups.first().endsWith(QStringLiteral(".db")));
    // yyyyMMddhhmmss then the short day name.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{14}\\D+$"))
                .match(backups.first().mid(prefix.size()).chopped(3)).hasMatch());
    QFile backup(counter.home.filePath(QStringLiteral("dbBackup/") + backups.first()));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), QByteArray("old data and the rest"));
    QCOMPARE(counter.storedVersion(), 5);

    if (employee) {
        QCOMPARE(counter.dialogs.alerts, QStringList{QStringLiteral("当前系统已重置，请重新登录")});
        QCOMPARE(counter.home.restarts(), 1);
        QCOMPARE(counter.lastLoginMark(), 0);
        QVERIFY(AppProperty::MainWin == nullptr);
    } else {
        // The splash opened (and, offline, handed back to a new login window).
        QCOMPARE(counter.dialogs.alerts, QStringList{QStringLiteral("网络链接出现问题，系统将切换到离线状态。")});
        QCOMPARE(counter.home.restarts(), 0);
        QVERIFY(form.isHidden());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppProperty::MainWin = nullptr;
        QVERIFY(AppProperty::LoginWin && AppProperty::LoginWin != &form);
        delete AppProperty::LoginWin;
        AppProperty::LoginWin = nullptr;
        QFile remembered(counter.home.filePath(QStringLiteral("rememberlastname.ruv")));
        QVERIFY(remembered.open(QIODevice::ReadOnly));
        QCOMPARE(remembered.readAll().trimmed(), QByteArray("store001"));
    }
}

void TestLoginFlow::resetKeepsFilesOutsideAssets()
{
    Counter counter(true);
    counter.storeVersion(4);
    // An account-set id that climbs out of "assets" names a file of the home folder.
    AppProperty::userLoginInfo->SOBId = QStringLiteral("/../../victim");
    QDir().mkpath(counter.home.filePath(QStringLiteral("assets/ALL_DB_")));
    QDir().mkpath(counter.home.filePath(QStringLiteral("dbBackup/ALL_DB_")));
    const QString victim = counter.home.filePath(QStringLiteral("victim") + APPConstants::DATA_BASE_VER
                                                 + QStringLiteral(".db"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    LoginForm form(0, nullptr);
    fill(form, QStringLiteral("1001"), QStringLiteral("583027"));

    form.goMainWin(QJsonObject());

    QVERIFY(QFile::exists(victim));
    QVERIFY(counter.backups().isEmpty());
    // The reset itself still happens: new version stored, restart into account login.
    QCOMPARE(counter.storedVersion(), 5);
    QCOMPARE(counter.home.restarts(), 1);
}

void TestLoginFlow::employeeLoginOpensSale()
{
    Counter counter(true);
    counter.storeVersion(5);
    counter.createBusinessDb();
    LoginForm form(0, nullptr);
    form.show();
    fill(form, QStringLiteral("1001"), QStringLiteral(" 583027"));

    form.goMainWin(QJsonObject{{"IsAdmin", false}, {"UserPerm", QJsonArray{"Sale"}}});

    QVERIFY(qobject_cast<Sale *>(AppProperty::MainWin));
    QVERIFY(AppProperty::MainWin->isVisible());
    QVERIFY(AppProperty::MainWin->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(AppProperty::MainWin->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(form.isHidden());
    QVERIFY(counter.backups().isEmpty());
    QCOMPARE(counter.home.restarts(), 0);
    QCOMPARE(counter.lastLoginMark(), 1);
    QCOMPARE(AppProperty::IS_FIRSTE_USER, 0);
    QCOMPARE(AppProperty::UserPerm, QJsonArray{"Sale"});
    QVERIFY(!AppProperty::IsAdmin);
    // The lock screen compares with the typed password (blanks included), kept as a hash.
    QVERIFY(AppProperty::Password != QStringLiteral(" 583027"));
    QVERIFY(!AppProperty::Password.contains(QStringLiteral("583027")));
    QVERIFY(PasswordHash::matches(QStringLiteral(" 583027"), AppProperty::Password));
    QVERIFY(!PasswordHash::matches(QStringLiteral("583027"), AppProperty::Password));
}

void TestLoginFlow::accountSetStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("alerts");
    QTest::addColumn<QStringList>("confirms");
    QTest::addColumn<bool>("opensWeb");

    const QStringList none;
    const QString notOpen = QStringLiteral("您尚未开账，无法进行销售操作，请前往VelmoraWeb后台开账。");
    QTest::newRow("stocktaking") << "3" << 0 << QStringList{"您当前账套状态为盘点状态,不能进行开单操作"} << none << false;
    QTest::newRow("not opened, go") << "0" << 1 << none << QStringList{notOpen} << true;
    QTest::newRow("not opened, later") << "0" << 0 << none << QStringList{notOpen} << false;
    QTest::newRow("open") << "1" << 0 << none << none << false;
}

void TestLoginFlow::accountSetStates()
{
    QFETCH(QString, state);
    QFETCH(int, answer);
    QFETCH(QStringList, alerts);
    QFETCH(QStringList, confirms);
    QFETCH(bool, opensWeb);
    Counter counter(true);
    counter.storeVersion(5);
    counter.createBusinessDb();
    AppProperty::userLoginInfo->SOBState = state;
    counter.dialogs.queueConfirmAnswer(answer);
    LoginForm form(0, nullptr);
    fill(form, QStringLiteral("1001"), QStringLiteral("583027"));

    form.goMainWin(QJsonObject());

    QCOMPARE(counter.dialogs.alerts, alerts);
    QCOMPARE(counter.dialogs.confirms, confirms);
    QCOMPARE(counter.dialogs.openedUrls,
             opensWeb ? QList<QUrl>{QUrl(ActionURL::BS_URL + QStringLiteral("/VAdidir-webapp/"))} : QList<QUrl>());
    // The selling window opens in every state.
    QVERIFY(qobject_cast<Sale *>(AppProperty::MainWin));
}

void TestLoginFlow::onePressOneRequest()
{
    Counter counter(true);
    counter.office.onFailure(StandIn::Login.method, QStringLiteral("密码错误"));
    LoginForm form(0, nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    fill(form, QStringLiteral("1001"), QStringLiteral("000000"));
    auto *button = form.findChild<QPushButton *>(QStringLiteral("login_btn"));

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(TestSeam<LoginForm>::isLoginBusy(form));
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("正在登录..."));
    QVERIFY(button->styleSheet().contains(QStringLiteral("background-color:#8894c4")));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(&form, Qt::Key_Return);
    QTest::keyClick(&form, Qt::Key_Enter);

    QTRY_VERIFY(!TestSeam<LoginForm>::isLoginBusy(form));
    QCOMPARE(counter.office.count(StandIn::Login.method), 1);
    const QJsonObject sent = counter.office.requestsFor(StandIn::Login.method).first().paramsObject();
    QCOMPARE(sent.value(QStringLiteral("UserName")).toString(), QStringLiteral("1001"));
    QCOMPARE(sent.value(QStringLiteral("ContactId")).toString(), QStringLiteral("c1"));
    QCOMPARE(sent.value(QStringLiteral("BossLoginName")).toString(), QStringLiteral("store001"));
    QVERIFY(counter.dialogs.hasBanner(2, QStringLiteral("密码错误")));
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("登   录"));
}

void TestLoginFlow::logout_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("confirmed") << 1;
    QTest::newRow("declined") << 0;
}

void TestLoginFlow::logout()
{
    QFETCH(int, answer);
    Counter counter(true);
    counter.dialogs.queueConfirmAnswer(answer);
    LoginForm form(0, nullptr);
    QVERIFY(QMetaObject::invokeMethod(form.findChild<QPushButton *>(QStringLiteral("btnLoginOut")), "click"));
    QCOMPARE(counter.dialogs.confirms, QStringList{QStringLiteral("您确认要注销当前账户吗?")});
    QCOMPARE(counter.lastLoginMark(), answer == 1 ? 0 : 1);
    QCOMPARE(counter.home.restarts(), answer == 1 ? 1 : 0);
}

QTEST_MAIN(TestLoginFlow)
#include "tst_login_flow.moc"
