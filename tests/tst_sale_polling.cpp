// The selling window's back-office polling: the reply envelope as each reader takes it,
// the data-update check and its boolean result, the machine-date check, the account-set
// state and version poll, and the reset path that ends in a restart.
#include "AppProperty.h"
#include "LogicDataDBHelper.h"
#include "Sale/Sale.h"
#include "SaleCounter.h"
#include "Settle.h"
#include "SysDataDBHelper.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestSalePolling : public QObject
{
    Q_OBJECT

private slots:
    void lastDownloadTimeEnvelope_data();
    void lastDownloadTimeEnvelope();
    void updateCheckSkippedWhileSynchronising();
    void updateResult_data();
    void updateResult();
    void resetReportedByUpdateCheck();
    void resetAlertDeclined();
    void dateWindow_data();
    void dateWindow();
    void accountSetState_data();
    void accountSetState();
    void versionAlertOneAtATime_data();
    void versionAlertOneAtATime();
    void noPollingForTheDemoAccount();
};

namespace {

const QString dayFormat = QStringLiteral("yyyy-MM-dd");

// The login database row the reset paths clear.
void markLastLogin()
{
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("insert into sys_local_user (id, login_name, is_last_login) values (?, ?, 1)"),
              {QStringLiteral("id-1"), QStringLiteral("store001")});
}

int lastLoginMarks()
{
    SysDataDBHelper db;
    return db.query(QStringLiteral("select 1 from sys_local_user where is_last_login=1")).size();
}

// A message box whose modal loop lets the state poll fire again, as the window's timer
// does while the real box is open.
class PollingDialogs : public ScriptedDialogs
{
public:
    Sale *sale = nullptr;
    int answer = 1;
    int open = 0;
    int mostOpen = 0;
    int alert(const QString &text) override
    {
        ScriptedDialogs::alert(text);
        ++open;
        mostOpen = qMax(mostOpen, open);
        if (sale)
            QMetaObject::invokeMethod(sale, "slot_checkSobState");
        --open;
        return answer;
    }
};

} // namespace

void TestSalePolling::lastDownloadTimeEnvelope_data()
{
    QTest::addColumn<QString>("replyText");
    QTest::addColumn<bool>("taken");
    QTest::newRow("text true") << R"({"IsSuccess":"true","Data":"2026-01-05 10:00:00"})" << true;
    QTest::newRow("JSON true") << R"({"IsSuccess":true,"Data":"2026-01-05 10:00:00"})" << false;
    QTest::newRow("True") << R"({"IsSuccess":"True","Data":"2026-01-05 10:00:00"})" << false;
    QTest::newRow("no key") << R"({"Data":"2026-01-05 10:00:00"})" << false;
    QTest::newRow("not JSON") << "<html>502</html>" << false;
}

void TestSalePolling::lastDownloadTimeEnvelope()
{
    QFETCH(QString, replyText);
    QFETCH(bool, taken);
    SaleCounter counter;
    Sale sale;
    counter.office.onText(wire::request::GetLastDownloadTime.method, replyText);
    counter.office.clearRequests();
    QVERIFY(QMetaObject::invokeMethod(&sale, "doCheckUpdateDate"));
    // The update check asks the module library with the back office's time, or today.
    QVERIFY(WidgetDriver::waitFor([&] { return counter.office.count(StandIn::CheckUpdate.method) == 1; }));
    const QJsonObject params = counter.office.requestsFor(StandIn::CheckUpdate.method).first().paramsObject();
    QCOMPARE(params.value(QStringLiteral("LastDownloadTime")).toString(),
             taken ? QStringLiteral("2026-01-05 10:00:00") : QDate::currentDate().toString(dayFormat));
    QCOMPARE(params.value(QStringLiteral("SOBId")).toString(), QStringLiteral("s-1"));
    QCOMPARE(params.value(QStringLiteral("UserId")).toString(), QStringLiteral("u-1"));
    const auto asked = counter.office.requestsFor(wire::request::GetLastDownloadTime.method);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().service, QLatin1String(wire::request::GetLastDownloadTime.service));
    QCOMPARE(asked.first().route, QLatin1String(wire::request::GetLastDownloadTime.route));
    QCOMPARE(asked.first().params, QString());
}

namespace {

// The window's timer of that interval (the reset check is the only one of 2 s).
QTimer *timerOf(const Sale &sale, int interval)
{
    for (QTimer *timer : sale.findChildren<QTimer *>())
        if (timer->interval() == interval)
            return timer;
    return nullptr;
}

} // namespace

void TestSalePolling::updateCheckSkippedWhileSynchronising()
{
    SaleCounter counter;
    Sale sale;
    counter.office.clearRequests();
    AppProperty::syschDataProcess = true;
    QVERIFY(QMetaObject::invokeMethod(&sale, "doCheckUpdateDate"));
    QVERIFY(settleRequests());
    QCOMPARE(counter.office.requests().size(), 0);
    AppProperty::syschDataProcess = false;
    QVERIFY(QMetaObject::invokeMethod(&sale, "doCheckUpdateDate"));
    QVERIFY(WidgetDriver::waitFor([&] { return counter.office.count(StandIn::CheckUpdate.method) == 1; }));
}

void TestSalePolling::updateResult_data()
{
    QTest::addColumn<QJsonObject>("result");
    QTest::addColumn<bool>("synchronises");
    QTest::addColumn<bool>("resets");
    QTest::newRow("JSON true: newer data") << QJsonObject{{wire::SuccessKey, true}, {wire::MessageKey, ""}} << true << false;
    QTest::newRow("JSON true, 4: reset") << QJsonObject{{wire::SuccessKey, true}, {wire::MessageKey, "4"}} << false << true;
    QTest::newRow("text true") << QJsonObject{{wire::SuccessKey, "true"}, {wire::MessageKey, ""}} << false << false;
    QTest::newRow("text true, 4") << QJsonObject{{wire::SuccessKey, "true"}, {wire::MessageKey, "4"}} << false << false;
    QTest::newRow("false") << QJsonObject{{wire::SuccessKey, false}, {wire::MessageKey, "4"}} << false << false;
    QTest::newRow("no key") << QJsonObject{{wire::MessageKey, "4"}} << false << false;
}

void TestSalePolling::updateResult()
{
    QFETCH(QJsonObject, result);
    QFETCH(bool, synchronises);
    QFETCH(bool, resets);
    SaleCounter counter;
    counter.office.onSuccess(StandIn::SyncData.method, QJsonObject());
    Sale sale;
    LogicDataDBHelper::hasOffLineData = false;
    counter.office.clearRequests();
    QVERIFY(QMetaObject::invokeMethod(&sale, "checkUpdateDataResult1", Q_ARG(QJsonObject, result)));
    if (synchronises)
        QVERIFY(WidgetDriver::waitFor([&] { return counter.office.count(StandIn::SyncData.method) == 1; }));
    else
        QTest::qWait(100);
    QCOMPARE(counter.office.count(StandIn::SyncData.method), synchronises ? 1 : 0);
    QCOMPARE(LogicDataDBHelper::hasOffLineData, synchronises);
    // What the next tick of the 2000 ms reset check finds.
    QVERIFY(QMetaObject::invokeMethod(&sale, "slot_checkIsReset"));
    QCOMPARE(counter.dialogs.alerts.size(), resets ? 1 : 0);
    QVERIFY(WidgetDriver::waitFor([] { return !AppProperty::syschDataProcess; }));
}

void TestSalePolling::resetReportedByUpdateCheck()
{
    SaleCounter counter;
    markLastLogin();
    counter.office.on(StandIn::CheckUpdate.method,
                      QJsonObject{{wire::SuccessKey, true}, {wire::MessageKey, QStringLiteral("4")}});
    Sale sale;
    QTimer *resetCheck = timerOf(sale, 2000);
    QVERIFY(resetCheck && resetCheck->isActive());
    // The update check (every 5 s) learns of the reset; the box follows at the next 2 s tick,
    // stepped here instead of waited for.
    QVERIFY(QMetaObject::invokeMethod(&sale, "doCheckUpdateDate"));
    QVERIFY(settleRequests());
    QCOMPARE(counter.office.count(StandIn::CheckUpdate.method), 1);
    QVERIFY(counter.dialogs.alerts.isEmpty());
    QVERIFY(QMetaObject::invokeMethod(resetCheck, "timeout"));
    QCOMPARE(counter.dialogs.alerts, QStringList{QStringLiteral("当前系统正在重置，请稍后再试")});
    QCOMPARE(lastLoginMarks(), 0);
    QCOMPARE(counter.home.restarts(), 1);
    const auto logs = counter.office.requestsFor(StandIn::InsertLogo.method);
    QCOMPARE(logs.last().paramsObject().value(QStringLiteral("Action")).toString(), QStringLiteral("重置退出"));
    // The reset check stopped before its box: one box only.
    QVERIFY(!resetCheck->isActive());
    QCOMPARE(counter.dialogs.alerts.size(), 1);
}

void TestSalePolling::resetAlertDeclined()
{
    SaleCounter counter;
    markLastLogin();
    Sale sale;
    QTimer *resetCheck = timerOf(sale, 2000);
    QVERIFY(resetCheck && resetCheck->isActive());
    counter.dialogs.queueAlertAnswer(0);
    QVERIFY(QMetaObject::invokeMethod(&sale, "checkUpdateDataResult1",
                                      Q_ARG(QJsonObject, (QJsonObject{{wire::SuccessKey, true}, {wire::MessageKey, "4"}}))));
    QVERIFY(QMetaObject::invokeMethod(resetCheck, "timeout"));
    QCOMPARE(counter.dialogs.alerts.size(), 1);
    // The reset check stopped before its box: no tick can ask again.
    QVERIFY(!resetCheck->isActive());
    // The window goes on working: mark kept, no restart, no second box.
    QCOMPARE(counter.dialogs.alerts.size(), 1);
    QCOMPARE(lastLoginMarks(), 1);
    QCOMPARE(counter.home.restarts(), 0);
}

void TestSalePolling::dateWindow_data()
{
    QTest::addColumn<int>("machineAhead");
    QTest::addColumn<bool>("replied");
    QTest::addColumn<bool>("warned");
    QTest::newRow("same day") << 0 << true << false;
    QTest::newRow("1 day behind") << -1 << true << false;
    QTest::newRow("2 days behind") << -2 << true << true;
    QTest::newRow("30 days ahead") << 30 << true << false;
    QTest::newRow("31 days ahead") << 31 << true << true;
    QTest::newRow("failed reply") << 90 << false << false;
}

void TestSalePolling::dateWindow()
{
    QFETCH(int, machineAhead);
    QFETCH(bool, replied);
    QFETCH(bool, warned);
    SaleCounter counter;
    const QString serverDay = QDate::currentDate().addDays(-machineAhead).toString(dayFormat);
    if (replied)
        counter.office.onSuccess(wire::request::GetLastDownloadTime.method, serverDay + QStringLiteral(" 23:59:59"));
    else
        counter.office.on(wire::request::GetLastDownloadTime.method,
                          QJsonObject{{wire::SuccessKey, true}, {wire::DataKey, serverDay}});
    Sale sale;
    const QStringList expected =
        warned ? QStringList{QStringLiteral("系统检测到您的机器日期与北京时间不符，可能会影响系统同步，请调整系统时间。")}
               : QStringList();
    QCOMPARE(counter.dialogs.alerts, expected);
    QCOMPARE(sale.focusWidget(), sale.findChild<QWidget *>(QStringLiteral("scanBarcode")));
}

void TestSalePolling::accountSetState_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("replyText");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("storedAfter");
    const auto reply = [](const char *isSuccess, int state, int version) {
        return QStringLiteral(R"({"IsSuccess":%1,"Data":{"SOBState":%2,"Ext1":%3}})")
            .arg(QLatin1String(isSuccess))
            .arg(state)
            .arg(version);
    };
    QTest::newRow("0 to 1") << "0" << reply("\"true\"", 1, 3) << true
                            << QStringLiteral("后台已开帐,您可以使用前台进行销售。") << "1";
    QTest::newRow("3 to 1") << "3" << reply("\"true\"", 1, 3) << true
                            << QStringLiteral("盘点已结束,您可以使用前台进行销售。") << "1";
    QTest::newRow("1 to 0: controls stay") << "1" << reply("\"true\"", 0, 3) << true << QString() << "0";
    QTest::newRow("0 stays 0") << "0" << reply("\"true\"", 0, 3) << false << QString() << "0";
    QTest::newRow("JSON true is a failure") << "0" << reply("true", 1, 3) << false << QString() << "0";
    QTest::newRow("True is a failure") << "0" << reply("\"True\"", 1, 3) << false << QString() << "0";
    QTest::newRow("not JSON") << "0" << QStringLiteral("timeout") << false << QString() << "0";
    QTest::newRow("1 to 3: stocktaking notice") << "1" << reply("\"true\"", 3, 3) << true << QString() << "3";
    QTest::newRow("state missing reads 0") << "1" << QStringLiteral(R"({"IsSuccess":"true","Data":{"Ext1":3}})")
                                           << true << QString() << "0";
}

void TestSalePolling::accountSetState()
{
    QFETCH(QString, stored);
    QFETCH(QString, replyText);
    QFETCH(bool, enabled);
    QFETCH(QString, banner);
    QFETCH(QString, storedAfter);
    SaleCounter counter(QStringLiteral("0"), stored);
    Sale sale;
    counter.office.onText(wire::request::GetSobStateAndVersion.method, replyText);
    counter.office.clearRequests();
    QVERIFY(QMetaObject::invokeMethod(&sale, "slot_checkSobState"));
    const auto asked = counter.office.requestsFor(wire::request::GetSobStateAndVersion.method);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().service, QLatin1String(wire::request::GetSobStateAndVersion.service));
    QCOMPARE(asked.first().route, QLatin1String(wire::request::GetSobStateAndVersion.route));
    QCOMPARE(asked.first().paramsObject(), (QJsonObject{{QStringLiteral("SOBId"), QStringLiteral("s-1")}}));
    for (const char *name : {"scanBarcode", "checkoutButton", "saleReturn", "selectedProduct", "checkOutAmtArea"})
        QVERIFY2(sale.findChild<QWidget *>(QLatin1String(name))->isEnabled() == enabled, name);
    if (banner.isEmpty())
        QVERIFY(counter.dialogs.banners.isEmpty());
    else
        QVERIFY(counter.dialogs.hasBanner(1, banner));
    QCOMPARE(AppProperty::userLoginInfo->SOBState, storedAfter);
    QVERIFY(counter.dialogs.alerts.isEmpty());
    // Stocktaking lays its notice over the window, modal to it; nothing else shows one.
    QWidget *notice = sale.findChild<QWidget *>(QStringLiteral("SobStateAlert"));
    if (!notice)
        for (QWidget *widget : sale.findChildren<QWidget *>())
            if (widget->inherits("SobStateAlert"))
                notice = widget;
    QCOMPARE(notice != nullptr, storedAfter == QLatin1String("3"));
    if (notice) {
        QVERIFY(!notice->isHidden());
        QCOMPARE(notice->windowModality(), Qt::WindowModal);
    }
    if (enabled && stored != QLatin1String("1"))
        QVERIFY(sale.findChild<QWidget *>(QStringLiteral("saleReturn"))->styleSheet().startsWith(QStringLiteral("#saleReturn{")));
}

void TestSalePolling::versionAlertOneAtATime_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("alerts");
    QTest::addColumn<int>("restarts");
    QTest::newRow("Ext1 equal: no reset") << 3 << 1 << 0 << 0;
    QTest::newRow("Ext1 lower: no reset") << 2 << 1 << 0 << 0;
    QTest::newRow("one more, alert 1: restart") << 4 << 1 << 1 << 1;
    QTest::newRow("one more, alert 0: asked again") << 4 << 0 << 2 << 0;
}

void TestSalePolling::versionAlertOneAtATime()
{
    QFETCH(int, version);
    QFETCH(int, answer);
    QFETCH(int, alerts);
    QFETCH(int, restarts);
    SaleCounter counter;
    markLastLogin();
    PollingDialogs dialogs;
    Sale sale;
    dialogs.sale = &sale;
    dialogs.answer = answer;
    counter.setSobState(1, version);
    QVERIFY(QMetaObject::invokeMethod(&sale, "slot_checkSobState"));
    // Under the open box the poll fired again and opened none.
    QCOMPARE(dialogs.mostOpen, alerts ? 1 : 0);
    if (answer != 1 && alerts) {
        // After the box said anything but 1 the next poll asks again.
        QVERIFY(QMetaObject::invokeMethod(&sale, "slot_checkSobState"));
    }
    QCOMPARE(dialogs.alerts.size(), alerts);
    for (const QString &text : dialogs.alerts)
        QCOMPARE(text, QStringLiteral("当前系统已重置，请重新登录"));
    QCOMPARE(counter.home.restarts(), restarts);
    QCOMPARE(lastLoginMarks(), restarts ? 0 : 1);
}

void TestSalePolling::noPollingForTheDemoAccount()
{
    SaleCounter counter;
    AppProperty::isDemoUser = true;
    // The watch for the customer's monitor is no back-office poll: it runs for every
    // account. An interval of its own tells it apart.
    const int monitorWatch = 4999;
    TestSeam<SaleTimers>::setInterval(SaleTimers::OtherScreenCheck, monitorWatch);
    Sale sale;
    QCOMPARE(counter.office.count(wire::request::GetLastDownloadTime.method), 0);
    QList<QTimer *> running;
    int watches = 0;
    for (QTimer *timer : sale.findChildren<QTimer *>()) {
        if (timer->isActive() && timer->interval() == monitorWatch)
            ++watches;
        else if (timer->isActive() && timer->interval() >= 2000)
            running << timer;
    }
    QVERIFY(running.isEmpty());
    QCOMPARE(watches, 1);
    AppProperty::isDemoUser = false;
}

QTEST_MAIN(TestSalePolling)
#include "tst_sale_polling.moc"
