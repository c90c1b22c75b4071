// Saving a settled bill: the back office's sale answers (store, idempotent key, last bill,
// coupons used and earned, member notices) and the counter's store of bills not yet saved.
#include "FilePeek.h"
#include "AppProperty.h"
#include "EmbeddedOffice.h"
#include "MainControl.h"
#include "Sale/PendingBills.h"
#include "ScriptedBackOffice.h"
#include "StringUtil.h"
#include "TestHome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

QJsonObject ask(const QString &service, const QString &method, const QJsonObject &params, const QString &route)
{
    return StringUtil::QStringToQJson(
        AppProperty::MainControlObj->Post(service, method, StringUtil::QJsonToQString(params), route));
}

bool textSuccess(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("IsSuccess")) == QJsonValue(QStringLiteral("true"));
}

QJsonObject merchant()
{
    QFile file(QStringLiteral(":/backoffice/demo_store.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value("Merchants").toArray().at(0).toObject();
}

const QString Cashier = QStringLiteral("a1e4c7d0-2b5f-4a8e-9c3d-6f0b1e4a7c01");
const QString MemberOwing = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d02");   // 20 paid in, 50 owed
const QString MemberRich = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01");    // 500 paid in

QString contactId() { return merchant().value("Store").toObject().value("ContactId").toString(); }
QString deviceId() { return merchant().value("DeviceId").toString(); }
QString sobId() { return merchant().value("AccountSet").toObject().value("SOBId").toString(); }

QJsonObject identity()
{
    return {{"ContactId", contactId()}, {"UserId", Cashier}, {"DeviceId", deviceId()}, {"SOBId", sobId()}};
}

bool startPeriod()
{
    QJsonObject params = identity();
    params.insert("Type", 2);
    return textSuccess(ask("WSSale", "startUserShiftInfo", params, "Sale/AddUserShiftInfo"));
}

// A bill as the selling window posts it: two bottles of cola and a box of cola.
QJsonObject bill(const QString &clientId = QString(), const QString &key = QString())
{
    QJsonObject b = identity();
    b.insert("Type", 2);
    b.insert("ClientId", clientId);
    b.insert("ClientName", clientId.isEmpty() ? QStringLiteral("散客") : QStringLiteral("会员"));
    b.insert("CreateUserId", Cashier);
    b.insert("DiscountRate", 100);
    b.insert("DiscountAmt", 39.0);
    b.insert("SaleAmt", 39.0);
    b.insert("TotalPoints", 3);
    b.insert("FAReceAmt", 39.0);
    b.insert("ReceAmt", 39.0);
    b.insert("CashAmt", 39.0);
    b.insert("GivechangeAmt", 11.0);
    b.insert("payType", "1");
    b.insert("ProductList", QJsonArray{
        QJsonObject{{"ProductId", "P-cola"}, {"UnitId", "U-cola-1"}, {"ProductName", "可乐 550ml"},
                    {"BarCode", "6901234567892"}, {"SalePrice", 3.0}, {"SaleCount", 2.0}, {"SaleAmt", 6.0},
                    {"AfterPrice", 3.0}, {"AfterAmt", 6.0}},
        QJsonObject{{"ProductId", "P-cola"}, {"UnitId", "U-cola-2"}, {"ProductName", "可乐 550ml"},
                    {"BarCode", "6901234567809"}, {"SalePrice", 33.0}, {"SaleCount", 1.0}, {"SaleAmt", 33.0},
                    {"AfterPrice", 33.0}, {"AfterAmt", 33.0}}});
    if (!key.isEmpty())
        b.insert("ClientBillKey", key);
    return b;
}

QJsonObject addSale(const QJsonObject &b)
{
    return ask("WSSale", "addSale", b, "Sale/AddSale");
}

} // namespace

class TestSaleSaving : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saleStoredWithNumbersDateAndAccounts();
    void saleLowersStockInTheMainUnit();
    void memberPointsBalanceAndShortfall_data();
    void memberPointsBalanceAndShortfall();
    void refusals_data();
    void refusals();
    void repeatedKeyStoresOneBill();
    void saleNumbersRunPerStoreAndDay();
    void lastSaleDetail();
    void lastSaleNeedsASaleInTheOpenPeriod();
    void couponsUsedAndEarned();
    void noticesKept();

    void pendingKeepsOrderAndReplacesInPlace();
    void pendingBillSurvivesFailedPosts_data();
    void pendingBillSurvivesFailedPosts();
    void pendingStopsAtTheFirstFailure();
    void pendingSurvivesAKilledProcess();
    void outcomeTexts_data();
    void outcomeTexts();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
    QString dbPath() const { return m_office->office().databasePath(); }
};

void TestSaleSaving::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
}

void TestSaleSaving::cleanup()
{
    m_office.reset();
    m_home.reset();
}

void TestSaleSaving::saleStoredWithNumbersDateAndAccounts()
{
    QVERIFY(startPeriod());
    QJsonObject b = bill();
    b.insert("payType", "12");
    b.insert("BankAmt", 10.0);
    const QJsonObject reply = addSale(b);
    QVERIFY2(textSuccess(reply), qPrintable(reply.value("Message").toString()));
    const QJsonObject data = reply.value("Data").toObject();
    const QString day = QDate::currentDate().toString("yyyyMMdd");
    QCOMPARE(data.value("SaleNo").toString(), QStringLiteral("XS%1%2").arg(day, "0001"));
    QVERIFY(data.value("CreateDate").toString().contains('T'));
    QVERIFY(!data.value("SaleId").toString().isEmpty());

    FilePeek peek(dbPath());
    const QJsonObject stored = QJsonDocument::fromJson(
        peek.value("SELECT bill_json FROM sale_bill WHERE sale_id = ?", {data.value("SaleId").toString()})
            .toString().toUtf8()).object();
    QCOMPARE(stored.value("CashAccountId").toString(), contactId() + "-cash");
    QCOMPARE(stored.value("BankAccountId").toString(), contactId() + "-bank");
    QCOMPARE(stored.value("PreAccountId").toString(), QString());
    QCOMPARE(stored.value("SaleNo"), data.value("SaleNo"));
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_line WHERE sale_id = ?", {data.value("SaleId").toString()}).toInt(), 2);
    QCOMPARE(peek.value("SELECT no_return_count FROM sale_line WHERE sale_id = ? AND line_no = 1",
                        {data.value("SaleId").toString()}).toDouble(), 2.0);
    const QJsonObject line = QJsonDocument::fromJson(
        peek.value("SELECT line_json FROM sale_line WHERE sale_id = ? AND line_no = 2",
                   {data.value("SaleId").toString()}).toString().toUtf8()).object();
    QCOMPARE(line.value("NoReturnCount").toDouble(), line.value("SaleCount").toDouble());
    // The bill belongs to the open login period.
    QCOMPARE(peek.value("SELECT shift_id FROM sale_bill").toString(),
             peek.value("SELECT shift_id FROM user_shift WHERE end_date IS NULL").toString());
}

void TestSaleSaving::saleLowersStockInTheMainUnit()
{
    QVERIFY(startPeriod());
    FilePeek peek(dbPath());
    const QString productId = peek.value("SELECT product_id FROM product_unit WHERE bar_code = '6901234567892'").toString();
    const QString bottle = peek.value("SELECT unit_id FROM product_unit WHERE bar_code = '6901234567892'").toString();
    const QString box = peek.value("SELECT unit_id FROM product_unit WHERE bar_code = '6901234567809'").toString();
    const double before = peek.value("SELECT cur_store_count FROM product WHERE product_id = ?", {productId}).toDouble();
    QJsonObject b = bill();
    QJsonArray lines = b.value("ProductList").toArray();
    QJsonObject l0 = lines.at(0).toObject(), l1 = lines.at(1).toObject();
    l0["ProductId"] = productId; l0["UnitId"] = bottle;
    l1["ProductId"] = productId; l1["UnitId"] = box;
    b["ProductList"] = QJsonArray{l0, l1};
    QVERIFY(textSuccess(addSale(b)));
    // two bottles and a box of twelve
    QCOMPARE(peek.value("SELECT cur_store_count FROM product WHERE product_id = ?", {productId}).toDouble(),
             before - 14.0);
}

void TestSaleSaving::memberPointsBalanceAndShortfall_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<double>("preAmt");       // stored value spent
    QTest::addColumn<double>("receAmt");      // paid of 39 due
    QTest::addColumn<double>("balanceAfter");
    QTest::addColumn<double>("pointsAdded");

    QTest::newRow("cash, no stored value") << MemberRich << 0.0 << 39.0 << 500.0 << 3.0;
    QTest::newRow("stored value 30 and cash") << MemberRich << 30.0 << 39.0 << 470.0 << 3.0;
    QTest::newRow("owing member pays 30 of 39") << MemberOwing << 0.0 << 30.0 << -39.0 << 3.0;
    QTest::newRow("over-paid reads as no shortfall") << MemberOwing << 0.0 << 39.0 << -30.0 << 3.0;
}

void TestSaleSaving::memberPointsBalanceAndShortfall()
{
    QFETCH(QString, clientId);
    QFETCH(double, preAmt);
    QFETCH(double, receAmt);
    QFETCH(double, balanceAfter);
    QFETCH(double, pointsAdded);
    QVERIFY(startPeriod());
    FilePeek peek(dbPath());
    const double points = peek.value("SELECT total_points FROM client WHERE client_id = ?", {clientId}).toDouble();
    QJsonObject b = bill(clientId);
    b["PreAmt"] = preAmt;
    b["ReceAmt"] = receAmt;
    QVERIFY(textSuccess(addSale(b)));
    QCOMPARE(peek.value("SELECT pre_amt - rece_amt FROM client WHERE client_id = ?", {clientId}).toDouble(),
             balanceAfter);
    QCOMPARE(peek.value("SELECT total_points FROM client WHERE client_id = ?", {clientId}).toDouble(),
             points + pointsAdded);
}

void TestSaleSaving::refusals_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("openPeriod");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown store") << "ContactId" << "nobody" << true << QStringLiteral("门店不存在");
    QTest::newRow("unknown user") << "UserId" << "nobody" << true << QStringLiteral("账户不存在");
    QTest::newRow("unknown device") << "DeviceId" << "nobody" << true << QStringLiteral("设备不存在");
    QTest::newRow("unknown member") << "ClientId" << "nobody" << true << QStringLiteral("会员不存在");
    QTest::newRow("no lines") << "ProductList" << "" << true << QStringLiteral("销售单没有商品");
    QTest::newRow("never logged in") << "" << "" << false << QStringLiteral("没有登录期间，请重新登录");
}

void TestSaleSaving::refusals()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, openPeriod);
    QFETCH(QString, message);
    if (openPeriod)
        QVERIFY(startPeriod());
    QJsonObject b = bill(QString(), "key-1");
    if (key == "ProductList")
        b[key] = QJsonArray();
    else if (!key.isEmpty())
        b[key] = value;
    const QJsonObject reply = addSale(b);
    QCOMPARE(reply.value("IsSuccess").toString(), QStringLiteral("false"));
    QCOMPARE(reply.value("Message").toString(), message);
    FilePeek peek(dbPath());
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_bill").toInt(), 0);
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_client_key").toInt(), 0);
    QCOMPARE(peek.value("SELECT COUNT(*) FROM bill_counter").toInt(), 0);
}

void TestSaleSaving::repeatedKeyStoresOneBill()
{
    QVERIFY(startPeriod());
    const QJsonObject first = addSale(bill(MemberRich, "bill-A"));
    QVERIFY(textSuccess(first));
    // The reply was lost; the counter posts the same bill again.
    const QJsonObject again = addSale(bill(MemberRich, "bill-A"));
    QVERIFY(textSuccess(again));
    QCOMPARE(again.value("Data"), first.value("Data"));
    // Another bill, another key; no key at all stores every time.
    QVERIFY(textSuccess(addSale(bill(MemberRich, "bill-B"))));
    FilePeek peek(dbPath());
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_bill").toInt(), 2);
    QCOMPARE(peek.value("SELECT total_points FROM client WHERE client_id = ?", {MemberRich}).toDouble(),
             1280.0 + 6.0);
    // The key is per store: the same key in another store is another bill (refused here
    // only because that store's cashier is not this one).
    QJsonObject other = bill(QString(), "bill-A");
    other["ContactId"] = "another-store";
    QCOMPARE(addSale(other).value("Message").toString(), QStringLiteral("门店不存在"));
}

void TestSaleSaving::saleNumbersRunPerStoreAndDay()
{
    QVERIFY(startPeriod());
    QStringList numbers;
    for (int i = 0; i < 3; ++i)
        numbers << addSale(bill()).value("Data").toObject().value("SaleNo").toString();
    const QString day = QDate::currentDate().toString("yyyyMMdd");
    QCOMPARE(numbers, QStringList({"XS" + day + "0001", "XS" + day + "0002", "XS" + day + "0003"}));
}

void TestSaleSaving::lastSaleDetail()
{
    QVERIFY(startPeriod());
    QVERIFY(textSuccess(addSale(bill())));
    QJsonObject second = bill(MemberOwing);
    second["payType"] = "21";
    second["BankAmt"] = 20.0;
    second["CashAmt"] = 10.0;
    second["ReceAmt"] = 30.0;
    second["WeChatAmt"] = 0.0;
    second["FractionAmt"] = -0.4;
    const QJsonObject saved = addSale(second);
    QVERIFY(textSuccess(saved));

    const QJsonObject reply = ask("WSSale", "getLastSaleDetail", identity(), "Sale/GetLastSaleDetail");
    QVERIFY(textSuccess(reply));
    const QJsonObject data = reply.value("Data").toObject();
    QCOMPARE(data.value("SaleNo"), saved.value("Data").toObject().value("SaleNo"));
    QCOMPARE(data.value("CreateDate"), saved.value("Data").toObject().value("CreateDate"));
    QCOMPARE(data.value("ClientCode").toString(), QStringLiteral("8800002"));
    QCOMPARE(data.value("ClientName").toString(), QStringLiteral("会员"));
    QCOMPARE(data.value("Points").toDouble(), 3.0);
    QCOMPARE(data.value("TotalPoints").toDouble(), 35.0 + 3.0);
    QCOMPARE(data.value("Balance").toDouble(), 20.0 - 50.0 - 9.0);
    QCOMPARE(data.value("BankAmt").toDouble(), 20.0);
    QCOMPARE(data.value("CashAmt").toDouble(), 10.0);
    QCOMPARE(data.value("FractionAmt").toDouble(), -0.4);
    QCOMPARE(data.value("DiscountRate").toDouble(), 100.0);
    QVERIFY(!data.value("BankAccountId").toString().isEmpty());
    QVERIFY(!data.value("CashAccountId").toString().isEmpty());
    QVERIFY(data.value("AlipayAccountId").toString().isEmpty());
    for (const char *key : {"SaleAmt", "FAReceAmt", "PreAmt", "AlipayAmt", "WeChatAmt", "GivechangeAmt"})
        QVERIFY2(data.value(QLatin1String(key)).isDouble(), key);
    const QJsonArray lines = data.value("ProductList").toArray();
    QCOMPARE(lines.size(), 2);
    for (const char *key : {"ProductName", "SalePrice", "SaleCount", "SaleAmt", "NoReturnCount"})
        QVERIFY2(lines.at(0).toObject().contains(QLatin1String(key)), key);
}

void TestSaleSaving::lastSaleNeedsASaleInTheOpenPeriod()
{
    QCOMPARE(ask("WSSale", "getLastSaleDetail", identity(), "Sale/GetLastSaleDetail").value("IsSuccess").toString(),
             QStringLiteral("false"));
    QVERIFY(startPeriod());
    QCOMPARE(ask("WSSale", "getLastSaleDetail", identity(), "Sale/GetLastSaleDetail").value("IsSuccess").toString(),
             QStringLiteral("false"));
    QVERIFY(textSuccess(addSale(bill())));
    // After the handover the next period starts without a last bill.
    FilePeek peek(dbPath());
    QVERIFY(peek.exec("UPDATE user_shift SET end_date = '2026-01-01 00:00:00'"));
    QCOMPARE(ask("WSSale", "getLastSaleDetail", identity(), "Sale/GetLastSaleDetail").value("IsSuccess").toString(),
             QStringLiteral("false"));
    // Another cashier's bill on this device is not this cashier's last bill.
    QVERIFY(startPeriod());
    QJsonObject other = identity();
    other["UserId"] = "a1e4c7d0-2b5f-4a8e-9c3d-6f0b1e4a7c00";
    QCOMPARE(ask("WSSale", "getLastSaleDetail", other, "Sale/GetLastSaleDetail").value("IsSuccess").toString(),
             QStringLiteral("false"));
}

void TestSaleSaving::couponsUsedAndEarned()
{
    FilePeek peek(dbPath());
    const QJsonObject used = ask("WSModule", "ticketUsed",
                                 {{"CouponIdList", QJsonArray{QJsonObject{{"CouponId", "f0c3a8e1-4b2d-4c7a-9e5f-2d1b8a6c0e01"}}}}},
                                 "Coupon/TicketUsed");
    QVERIFY(textSuccess(used));
    QCOMPARE(peek.value("SELECT coupon_state FROM coupon WHERE coupon_id = 'f0c3a8e1-4b2d-4c7a-9e5f-2d1b8a6c0e01'").toInt(), 3);
    QCOMPARE(peek.value("SELECT coupon_state FROM coupon WHERE coupon_id = 'f0c3a8e1-4b2d-4c7a-9e5f-2d1b8a6c0e02'").toInt(), 0);
    QVERIFY(textSuccess(ask("WSModule", "ticketUsed", {{"CouponIdList", QJsonArray()}}, "Coupon/TicketUsed")));

    QJsonObject print = identity();
    print["ClientId"] = MemberRich;
    print["SaleAmt"] = 120.0;
    // The demo store's coupon activity hands out none at the counter: an empty list.
    QJsonObject none = ask("WSModule", "ticketPrint", print, "Coupon/TicketPrint");
    QVERIFY(textSuccess(none));
    QVERIFY(none.value("Data").toObject().contains("cpCouponRecords"));
    QCOMPARE(none.value("Data").toObject().value("cpCouponRecords").toArray().size(), 0);

    // With a threshold of 100 the sale of 120 earns one coupon, the sale of 99.99 none.
    QVERIFY(peek.exec("UPDATE activity SET full_amt = 100, start_date = '2020-01-01 00:00:00',"
                      " end_date = '2099-12-31 23:59:59' WHERE is_bind_coupon = 1"
                      " AND activity_name = '饼干凭券八折'"));
    const QJsonObject earned = ask("WSModule", "ticketPrint", print, "Coupon/TicketPrint");
    const QJsonArray records = earned.value("Data").toObject().value("cpCouponRecords").toArray();
    QCOMPARE(records.size(), 1);
    const QJsonObject record = records.at(0).toObject();
    QCOMPARE(record.value("activityname").toString(), QStringLiteral("饼干凭券八折"));
    QCOMPARE(record.value("couponcode").toString().size(), 11);
    QCOMPARE(record.value("coupondesc").toString(), QStringLiteral("凭券购买苏打饼干享八折"));
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(record.value("enddate").toDouble())).date(), QDate(2099, 12, 31));
    QCOMPARE(peek.value("SELECT client_id FROM coupon WHERE coupon_code = ?", {record.value("couponcode").toString()}).toString(),
             MemberRich);
    print["SaleAmt"] = 99.99;
    QCOMPARE(ask("WSModule", "ticketPrint", print, "Coupon/TicketPrint").value("Data").toObject()
                 .value("cpCouponRecords").toArray().size(), 0);
}

void TestSaleSaving::noticesKept()
{
    const QJsonObject data{{"Type", 3}, {"ClientId", ""}, {"Amt", 39.0}};
    QVERIFY(textSuccess(ask("WSModule", "sendMsg", {{"Action", "SmsPushMessage"}, {"Data", data}}, "Msg/SendMsg")));
    QVERIFY(!textSuccess(ask("WSModule", "sendMsg", {{"Data", data}}, "Msg/SendMsg")));
    FilePeek peek(dbPath());
    QCOMPARE(peek.value("SELECT COUNT(*) FROM member_notice").toInt(), 1);
    QCOMPARE(peek.value("SELECT type FROM member_notice").toInt(), 3);
}

void TestSaleSaving::pendingKeepsOrderAndReplacesInPlace()
{
    PendingBills store;
    QVERIFY(store.isOpen());
    QVERIFY(store.defaultPath().startsWith(m_home->path()));
    QVERIFY(!store.keep(bill()));                       // no key: not kept
    QVERIFY(store.keep(bill(QString(), "k1")));
    QJsonObject second = bill(QString(), "k2");
    QVERIFY(store.keep(second));
    QJsonObject firstAgain = bill(QString(), "k1");
    firstAgain["CashAmt"] = 50.0;
    QVERIFY(store.keep(firstAgain));
    const QList<QJsonObject> kept = store.pending();
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).value("ClientBillKey").toString(), QStringLiteral("k1"));
    QCOMPARE(kept.at(0).value("CashAmt").toDouble(), 50.0);
    QCOMPARE(kept.at(1), second);
    QVERIFY(store.remove("k1"));
    QVERIFY(store.remove("never kept"));
    QCOMPARE(store.count(), 1);
    // Another object on the same file (the next start) sees what is kept.
    PendingBills later;
    QCOMPARE(later.pending(), QList<QJsonObject>{second});
    QVERIFY(PendingBills::newClientKey() != PendingBills::newClientKey());
}

void TestSaleSaving::pendingBillSurvivesFailedPosts_data()
{
    QTest::addColumn<QString>("reply");       // "throw" = the broker throws
    QTest::newRow("text false") << R"({"IsSuccess":"false","Message":"数据库忙"})";
    QTest::newRow("JSON true") << R"({"IsSuccess":true,"Data":{"SaleNo":"X"}})";
    QTest::newRow("unreadable") << "<html>502 Bad Gateway</html>";
    QTest::newRow("empty") << "";
    QTest::newRow("thrown") << "throw";
}

void TestSaleSaving::pendingBillSurvivesFailedPosts()
{
    QFETCH(QString, reply);
    const QString key = PendingBills::newClientKey();
    const QJsonObject b = bill(MemberRich, key);
    PendingBills store;
    {
        ScriptedBackOffice scripted;
        scripted.install();
        scripted.onCall("addSale", [reply](const ScriptedBackOffice::Request &) -> QString {
            if (reply == "throw")
                throw QStringLiteral("connection reset");
            return reply;
        });
        // The save attempt keeps the bill before it posts it, and keeps it on a failure.
        QJsonObject answer;
        QVERIFY(!store.save(b, &answer));
        QCOMPARE(scripted.count("addSale"), 1);
        QCOMPARE(scripted.requestsFor("addSale").at(0).paramsObject().value("ClientBillKey").toString(), key);
        QCOMPARE(store.pending(), QList<QJsonObject>{b});
        const PendingBills::Outcome outcome = store.postPending();
        QCOMPARE(outcome.sent, 0);
        QCOMPARE(outcome.waiting, 1);
    }
    QCOMPARE(store.count(), 1);
    // Back on the real back office: the first attempt did reach it, its reply was lost.
    m_office.reset();
    m_office.reset(new EmbeddedOffice(m_home->path()));
    QVERIFY(startPeriod());
    QVERIFY(PendingBills::postBill(b));
    // The retry of the same bill: saved once, no longer kept.
    QJsonObject again;
    QVERIFY(store.save(b, &again));
    QCOMPARE(store.count(), 0);
    QVERIFY(store.keep(b));
    const PendingBills::Outcome outcome = store.postPending();
    QCOMPARE(outcome.sent, 1);
    QCOMPARE(outcome.waiting, 0);
    QCOMPARE(store.count(), 0);
    FilePeek peek(dbPath());
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_bill").toInt(), 1);
    QCOMPARE(peek.value("SELECT total_points FROM client WHERE client_id = ?", {MemberRich}).toDouble(), 1283.0);
}

void TestSaleSaving::pendingStopsAtTheFirstFailure()
{
    QVERIFY(startPeriod());
    PendingBills store;
    QVERIFY(store.keep(bill(QString(), "a")));
    QJsonObject refused = bill(QString(), "b");
    refused["DeviceId"] = "gone";
    QVERIFY(store.keep(refused));
    QVERIFY(store.keep(bill(QString(), "c")));
    const PendingBills::Outcome outcome = store.postPending();
    QCOMPARE(outcome.sent, 1);
    QCOMPARE(outcome.waiting, 2);
    QCOMPARE(store.pending().at(0).value("ClientBillKey").toString(), QStringLiteral("b"));
    QCOMPARE(store.pending().at(1).value("ClientBillKey").toString(), QStringLiteral("c"));
}

// A counter process keeps a bill, its post fails, and it dies without any clean-up; the
// next process finds the bill and saves it once.
void TestSaleSaving::pendingSurvivesAKilledProcess()
{
    if (qEnvironmentVariableIsSet("PENDING_CHILD_HOME")) {
        AppProperty::HomeDir = qEnvironmentVariable("PENDING_CHILD_HOME");
        ScriptedBackOffice scripted;
        scripted.install();
        scripted.onFailure("addSale", "offline");
        PendingBills store;
        const QJsonObject b = bill(QString(), qEnvironmentVariable("PENDING_CHILD_KEY"));
        if (!store.keep(b) || PendingBills::postBill(b))
            ::_exit(3);
        ::abort();
    }
    QVERIFY(startPeriod());
    const QString key = PendingBills::newClientKey();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PENDING_CHILD_HOME", m_home->path());
    env.insert("PENDING_CHILD_KEY", key);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"pendingSurvivesAKilledProcess"});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    PendingBills store;
    QCOMPARE(store.count(), 1);
    QCOMPARE(store.pending().at(0).value("ClientBillKey").toString(), key);
    QCOMPARE(store.postPending().sent, 1);
    QCOMPARE(store.postPending().sent, 0);
    FilePeek peek(dbPath());
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_bill").toInt(), 1);
}

void TestSaleSaving::outcomeTexts_data()
{
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("waiting");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << 0 << 0 << QString();
    QTest::newRow("sent") << 2 << 0 << QStringLiteral("已补传2张销售单");
    QTest::newRow("waiting") << 0 << 3 << QStringLiteral("还有3张销售单等待上传");
    QTest::newRow("both") << 1 << 1 << QStringLiteral("已补传1张销售单，还有1张等待上传");
}

void TestSaleSaving::outcomeTexts()
{
    QFETCH(int, sent);
    QFETCH(int, waiting);
    QFETCH(QString, text);
    PendingBills::Outcome outcome;
    outcome.sent = sent;
    outcome.waiting = waiting;
    QCOMPARE(PendingBills::outcomeText(outcome), text);
}

QTEST_MAIN(TestSaleSaving)
#include "tst_sale_saving.moc"
