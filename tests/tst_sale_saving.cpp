// Saving a settled bill: the back office's sale answers (store, idempotent key, last bill,
// coupons used and earned, member notices) and the counter's store of bills not yet saved.
#include "FilePeek.h"
#include "AppProperty.h"
#include "EmbeddedOffice.h"
#include "MainControl.h"
#include "Ledger/PendingBills.h"
#include "ScriptedBackOffice.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "Wire.h"

#include <QDir>
#include <QFile>
#include <mutex>
#include <QThread>
#include <QFileInfo>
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

// A request as the wire names it (a companion library's, the program's or a counter's document).
template <typename Request>
QJsonObject ask(const Request &request, const QJsonObject &params)
{
    const wire::KnownRequest known = wire::requestOf(request);
    return ask(QString::fromLatin1(known.service), QString::fromLatin1(known.method), params,
               QString::fromLatin1(known.route));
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
    return ServerReply::isSuccess(ask(wire::request::StartUserShiftInfo, params));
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
    b.insert(wire::SaleDocument.amountKey, 39.0);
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
        b.insert(wire::BillKey, key);
    return b;
}

QJsonObject addSale(const QJsonObject &b)
{
    return ask(wire::SaleDocument, b);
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
    void twoThreadsPostingOneKeyStoreOneBill();
    void lateBillBookedWhenSettled();
    void saleNumbersRunPerStoreAndDay();
    void lastSaleDetail();
    void lastSaleNeedsASaleInTheOpenPeriod();
    void couponsUsedAndEarned();
    void noticesKept();

    void pendingKeepsOrderAndReplacesInPlace();
    void ledgerReplies_data();
    void ledgerReplies();
    void refusedBillSetAsideOthersGoOn();
    void ledgerReadsAnEarlierFile();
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
    QVERIFY2(ServerReply::isSuccess(reply), qPrintable(reply.value(wire::MessageKey).toString()));
    const QJsonObject data = reply.value(wire::DataKey).toObject();
    const QString day = QDate::currentDate().toString("yyyyMMdd");
    QCOMPARE(data.value("SaleNo").toString(), QStringLiteral("XS%1%2").arg(day, "0001"));
    QVERIFY(data.value("CreateDate").toString().contains('T'));
    QVERIFY(!data.value("SaleId").toString().isEmpty());

    FilePeek peek(dbPath());
    const QJsonObject stored = QJsonDocument::fromJson(
        peek.value("SELECT bill_json FROM sale_bill WHERE sale_id = ?", {data.value("SaleId").toString()})
            .toString().toUtf8()).object();
    // One id per store and tender, 36 characters like every id.
    const QString cash = stored.value("CashAccountId").toString();
    const QString bank = stored.value("BankAccountId").toString();
    QCOMPARE(cash.size(), 36);
    QCOMPARE(bank.size(), 36);
    QVERIFY(cash != bank);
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
    QVERIFY(ServerReply::isSuccess(addSale(b)));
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
    QVERIFY(ServerReply::isSuccess(addSale(b)));
    QCOMPARE(peek.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {clientId}).toDouble(),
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
    QCOMPARE(reply.value(wire::SuccessKey).toString(), QStringLiteral("false"));
    QCOMPARE(reply.value(wire::MessageKey).toString(), message);
    FilePeek peek(dbPath());
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_bill").toInt(), 0);
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_client_key").toInt(), 0);
    QCOMPARE(peek.value("SELECT COUNT(*) FROM bill_counter").toInt(), 0);
}

void TestSaleSaving::repeatedKeyStoresOneBill()
{
    QVERIFY(startPeriod());
    const QJsonObject first = addSale(bill(MemberRich, "bill-A"));
    QVERIFY(ServerReply::isSuccess(first));
    // The reply was lost; the counter posts the same bill again.
    const QJsonObject again = addSale(bill(MemberRich, "bill-A"));
    QVERIFY(ServerReply::isSuccess(again));
    QCOMPARE(again.value(wire::DataKey), first.value(wire::DataKey));
    // A different bill under the used key (the cart changed after a lost reply) is refused
    // with a reason, and the first bill stays as it was booked.
    QJsonObject changed = bill(MemberRich, "bill-A");
    changed["CashAmt"] = 45.0;
    const QJsonObject refused = addSale(changed);
    QCOMPARE(refused.value(wire::SuccessKey).toString(), QStringLiteral("false"));
    QCOMPARE(refused.value(wire::MessageKey).toString(), QStringLiteral("单据号已使用，内容与已保存的销售单不同"));
    // Another bill, another key; no key at all stores every time.
    QVERIFY(ServerReply::isSuccess(addSale(bill(MemberRich, "bill-B"))));
    FilePeek peek(dbPath());
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_bill").toInt(), 2);
    QCOMPARE(peek.value("SELECT total_points FROM client WHERE client_id = ?", {MemberRich}).toDouble(),
             1280.0 + 6.0);
    // The key is per store: the same key in another store is another bill (refused here
    // only because that store's cashier is not this one).
    QJsonObject other = bill(QString(), "bill-A");
    other["ContactId"] = "another-store";
    QCOMPARE(addSale(other).value(wire::MessageKey).toString(), QStringLiteral("门店不存在"));
}

// Two counters' threads post the same keyed bill at the same moment: one bill.
void TestSaleSaving::twoThreadsPostingOneKeyStoreOneBill()
{
    QVERIFY(startPeriod());
    for (int round = 0; round < 5; ++round) {
        const QJsonObject b = bill(MemberRich, QStringLiteral("race-%1").arg(round));
        QList<QThread *> threads;
        QList<QJsonObject> replies;
        std::mutex mutex;
        for (int i = 0; i < 2; ++i)
            threads << QThread::create([&] {
                const QJsonObject reply = addSale(b);
                std::lock_guard<std::mutex> lock(mutex);
                replies << reply;
            });
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            QVERIFY(t->wait(20000));
            delete t;
        }
        QCOMPARE(replies.size(), 2);
        QVERIFY(ServerReply::isSuccess(replies.at(0)) && ServerReply::isSuccess(replies.at(1)));
        QCOMPARE(replies.at(0).value(wire::DataKey), replies.at(1).value(wire::DataKey));
    }
    FilePeek peek(dbPath());
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_bill").toInt(), 5);
}

// A bill settled at 23:50 and sent after midnight, after the handover: booked at 23:50,
// numbered on that day, in the period open now (the handover of its own did not count it).
void TestSaleSaving::lateBillBookedWhenSettled()
{
    QVERIFY(startPeriod());
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const QString day = yesterday.toString("yyyy-MM-dd");
    FilePeek peek(dbPath());
    const QString oldPeriod = peek.value("SELECT shift_id FROM user_shift").toString();
    QVERIFY(peek.exec(QStringLiteral("UPDATE user_shift SET start_date = '%1 08:00:00', end_date = '%1 23:55:00'")
                          .arg(day)));
    QVERIFY(startPeriod());   // the next period, open now
    QCOMPARE(peek.value("SELECT COUNT(*) FROM user_shift").toInt(), 2);

    QJsonObject late = bill(QString(), "late-1");
    late[wire::SettleTimeKey] = day + " 23:50:00";
    const QJsonObject reply = addSale(late);
    QVERIFY2(ServerReply::isSuccess(reply), qPrintable(reply.value(wire::MessageKey).toString()));
    const QJsonObject data = reply.value(wire::DataKey).toObject();
    QCOMPARE(data.value("CreateDate").toString(), day + "T23:50:00");
    QCOMPARE(data.value("SaleNo").toString(), "XS" + yesterday.toString("yyyyMMdd") + "0001");
    const QString openPeriod = peek.value("SELECT shift_id FROM user_shift WHERE end_date IS NULL").toString();
    QVERIFY(openPeriod != oldPeriod);
    QCOMPARE(peek.value("SELECT shift_id FROM sale_bill WHERE sale_id = ?", {data.value("SaleId").toString()}).toString(),
             openPeriod);
    // A bill of today goes to today's number and the open period.
    const QJsonObject now = addSale(bill(QString(), "now-1"));
    QCOMPARE(now.value(wire::DataKey).toObject().value("SaleNo").toString(),
             "XS" + QDate::currentDate().toString("yyyyMMdd") + "0001");
    QVERIFY(peek.value("SELECT shift_id FROM sale_bill WHERE sale_id = ?",
                       {now.value(wire::DataKey).toObject().value("SaleId").toString()}).toString() != oldPeriod);
}

void TestSaleSaving::saleNumbersRunPerStoreAndDay()
{
    QVERIFY(startPeriod());
    QStringList numbers;
    for (int i = 0; i < 3; ++i)
        numbers << addSale(bill()).value(wire::DataKey).toObject().value("SaleNo").toString();
    const QString day = QDate::currentDate().toString("yyyyMMdd");
    QCOMPARE(numbers, QStringList({"XS" + day + "0001", "XS" + day + "0002", "XS" + day + "0003"}));
}

void TestSaleSaving::lastSaleDetail()
{
    QVERIFY(startPeriod());
    QVERIFY(ServerReply::isSuccess(addSale(bill())));
    QJsonObject second = bill(MemberOwing);
    second["payType"] = "21";
    second["BankAmt"] = 20.0;
    second["CashAmt"] = 10.0;
    second["ReceAmt"] = 30.0;
    second["WeChatAmt"] = 0.0;
    second["FractionAmt"] = -0.4;
    const QJsonObject saved = addSale(second);
    QVERIFY(ServerReply::isSuccess(saved));

    const QJsonObject reply = ask(wire::request::GetLastSaleDetail, identity());
    QVERIFY(ServerReply::isSuccess(reply));
    const QJsonObject data = reply.value(wire::DataKey).toObject();
    QCOMPARE(data.value("SaleNo"), saved.value(wire::DataKey).toObject().value("SaleNo"));
    QCOMPARE(data.value("CreateDate"), saved.value(wire::DataKey).toObject().value("CreateDate"));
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
    QCOMPARE(ask(wire::request::GetLastSaleDetail, identity()).value(wire::SuccessKey).toString(),
             QStringLiteral("false"));
    QVERIFY(startPeriod());
    QCOMPARE(ask(wire::request::GetLastSaleDetail, identity()).value(wire::SuccessKey).toString(),
             QStringLiteral("false"));
    QVERIFY(ServerReply::isSuccess(addSale(bill())));
    // After the handover the next period starts without a last bill.
    FilePeek peek(dbPath());
    QVERIFY(peek.exec("UPDATE user_shift SET end_date = '2026-01-01 00:00:00'"));
    QCOMPARE(ask(wire::request::GetLastSaleDetail, identity()).value(wire::SuccessKey).toString(),
             QStringLiteral("false"));
    // Another cashier's bill on this device is not this cashier's last bill.
    QVERIFY(startPeriod());
    QJsonObject other = identity();
    other["UserId"] = "a1e4c7d0-2b5f-4a8e-9c3d-6f0b1e4a7c00";
    QCOMPARE(ask(wire::request::GetLastSaleDetail, other).value(wire::SuccessKey).toString(),
             QStringLiteral("false"));
}

void TestSaleSaving::couponsUsedAndEarned()
{
    FilePeek peek(dbPath());
    // Marked with the bill that carries it, named by its key; another coupon listed beside it,
    // which the bill does not carry, is not; nor is a coupon without a bill.
    const QJsonObject firstCoupon{{"CouponId", "f0c3a8e1-4b2d-4c7a-9e5f-2d1b8a6c0e01"}};
    const QJsonObject secondCoupon{{"CouponId", "f0c3a8e1-4b2d-4c7a-9e5f-2d1b8a6c0e02"}};
    QVERIFY(!ServerReply::isSuccess(ask(StandIn::TicketUsed, {{"CouponIdList", QJsonArray{firstCoupon}}})));
    QVERIFY(startPeriod());
    QJsonObject carrying = bill(QString(), QStringLiteral("coupon-bill"));
    carrying.insert("CouponIdList", QJsonArray{firstCoupon});
    QVERIFY(ServerReply::isSuccess(addSale(carrying)));
    const QJsonObject used =
        ask(StandIn::TicketUsed, {{"CouponIdList", QJsonArray{firstCoupon, secondCoupon}}, {wire::BillKey, "coupon-bill"}});
    QVERIFY(ServerReply::isSuccess(used));
    QCOMPARE(peek.value("SELECT coupon_state FROM coupon WHERE coupon_id = 'f0c3a8e1-4b2d-4c7a-9e5f-2d1b8a6c0e01'").toInt(), 3);
    QCOMPARE(peek.value("SELECT coupon_state FROM coupon WHERE coupon_id = 'f0c3a8e1-4b2d-4c7a-9e5f-2d1b8a6c0e02'").toInt(), 0);

    QJsonObject print = identity();
    print["ClientId"] = MemberRich;
    print["SaleAmt"] = 49.99;
    // Under the demo coupon activity's threshold of 50 the sale earns none: an empty list.
    QJsonObject none = ask(StandIn::TicketPrint, print);
    QVERIFY(ServerReply::isSuccess(none));
    QVERIFY(none.value(wire::DataKey).toObject().contains("cpCouponRecords"));
    QCOMPARE(none.value(wire::DataKey).toObject().value("cpCouponRecords").toArray().size(), 0);

    print["SaleAmt"] = 120.0;
    // With a threshold of 100 the sale of 120 earns one coupon, the sale of 99.99 none.
    QVERIFY(peek.exec("UPDATE activity SET full_amt_cents = 10000, start_date = '2020-01-01 00:00:00',"
                      " end_date = '2099-12-31 23:59:59' WHERE is_bind_coupon = 1"
                      " AND activity_name = '饼干凭券八折'"));
    const QJsonObject earned = ask(StandIn::TicketPrint, print);
    const QJsonArray records = earned.value(wire::DataKey).toObject().value("cpCouponRecords").toArray();
    QCOMPARE(records.size(), 1);
    const QJsonObject record = records.at(0).toObject();
    QCOMPARE(record.value("activityname").toString(), QStringLiteral("饼干凭券八折"));
    QCOMPARE(record.value("couponcode").toString().size(), 11);
    QCOMPARE(record.value("coupondesc").toString(), QStringLiteral("凭券购买苏打饼干享八折"));
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(record.value("enddate").toDouble())).date(), QDate(2099, 12, 31));
    QCOMPARE(peek.value("SELECT client_id FROM coupon WHERE coupon_code = ?", {record.value("couponcode").toString()}).toString(),
             MemberRich);
    print["SaleAmt"] = 99.99;
    QCOMPARE(ask(StandIn::TicketPrint, print).value(wire::DataKey).toObject()
                 .value("cpCouponRecords").toArray().size(), 0);

    // Under a bill's key each goes once: a repeat is answered with what the first did.
    print["SaleAmt"] = 120.0;
    print[wire::BillKey] = "bill-K";
    const QJsonObject first = ask(StandIn::TicketPrint, print);
    const int coupons = peek.value("SELECT COUNT(*) FROM coupon").toInt();
    const QJsonObject repeat = ask(StandIn::TicketPrint, print);
    QCOMPARE(repeat.value(wire::DataKey), first.value(wire::DataKey));
    QCOMPARE(first.value(wire::DataKey).toObject().value("cpCouponRecords").toArray().size(), 1);
    QCOMPARE(peek.value("SELECT COUNT(*) FROM coupon").toInt(), coupons);
    QJsonObject keyed = bill(QString(), QStringLiteral("bill-K"));
    keyed.insert("CouponIdList", QJsonArray{secondCoupon});
    QVERIFY(ServerReply::isSuccess(addSale(keyed)));
    const QJsonObject usedOnce{{"CouponIdList", QJsonArray{secondCoupon}}, {wire::BillKey, "bill-K"}};
    QVERIFY(ServerReply::isSuccess(ask(StandIn::TicketUsed, usedOnce)));
    QVERIFY(peek.exec("UPDATE coupon SET coupon_state = 0 WHERE coupon_id = 'f0c3a8e1-4b2d-4c7a-9e5f-2d1b8a6c0e02'"));
    QVERIFY(ServerReply::isSuccess(ask(StandIn::TicketUsed, usedOnce)));
    QCOMPARE(peek.value("SELECT coupon_state FROM coupon WHERE coupon_id = 'f0c3a8e1-4b2d-4c7a-9e5f-2d1b8a6c0e02'").toInt(), 0);
}

void TestSaleSaving::noticesKept()
{
    const QJsonObject data{{"Type", 3}, {"ClientId", ""}, {"Amt", 39.0}};
    QVERIFY(ServerReply::isSuccess(ask(StandIn::SendMsg, {{"Action", "SmsPushMessage"}, {"Data", data}})));
    QVERIFY(!ServerReply::isSuccess(ask(StandIn::SendMsg, {{"Data", data}})));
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
    QCOMPARE(kept.at(0).value(wire::BillKey).toString(), QStringLiteral("k1"));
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

void TestSaleSaving::ledgerReplies_data()
{
    QTest::addColumn<QString>("reply");       // "throw" = the broker throws
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("reach");
    QTest::addColumn<QString>("afterRound");  // the kept bill after a sending round

    const int reached = int(ServerReply::Reach::Reached);
    const int refused = int(ServerReply::Reach::Refused);
    const int notReached = int(ServerReply::Reach::NotReached);
    QTest::newRow("booked") << R"({"IsSuccess":"true","Data":{"SaleNo":"X"}})" << true << reached << "gone";
    QTest::newRow("refused with a reason") << R"({"IsSuccess":"false","Message":"会员不存在"})" << true << refused
                                           << "refused";
    QTest::newRow("JSON false with a reason") << R"({"IsSuccess":false,"Message":"期间已结"})" << true << refused
                                              << "refused";
    QTest::newRow("false without a reason") << R"({"IsSuccess":"false","Message":" "})" << true << notReached
                                            << "waiting";
    QTest::newRow("JSON true") << R"({"IsSuccess":true,"Data":{"SaleNo":"X"}})" << true << notReached << "waiting";
    QTest::newRow("unreadable") << "<html>502 Bad Gateway</html>" << true << notReached << "waiting";
    QTest::newRow("empty") << "" << true << notReached << "waiting";
    QTest::newRow("thrown") << "throw" << true << notReached << "waiting";
    QTest::newRow("back office unreachable") << R"({"IsSuccess":"false","Message":"网络连接失败，请检查网络"})"
                                             << false << notReached << "waiting";
}

// One table for what a post comes to and what the ledger does with it: from the checkout
// (the cart's bill: refused is void, not reached stays open) and in a sending round.
void TestSaleSaving::ledgerReplies()
{
    QFETCH(QString, reply);
    QFETCH(bool, reachable);
    QFETCH(int, reach);
    QFETCH(QString, afterRound);
    ScriptedBackOffice scripted;
    scripted.install();
    scripted.setReachable(reachable);
    scripted.onCall(wire::SaleDocument.method, [reply](const ScriptedBackOffice::Request &) -> QString {
        if (reply == "throw")
            throw QStringLiteral("connection reset");
        return reply;
    });
    PendingBills store;

    const QJsonObject cart = bill(MemberRich, "cart-bill");
    QVERIFY(store.open(PendingBills::saleKind(), cart));
    QVERIFY(store.open(PendingBills::saleKind(), bill(QString(), "cart-bill")));   // a second attempt: unchanged
    QCOMPARE(store.entry("cart-bill").document, cart);
    QCOMPARE(store.entry("cart-bill").state, PendingBills::State::Open);
    const ServerReply::Posted posted = store.sendOpen(store.entry("cart-bill"));
    QCOMPARE(int(posted.reach), reach);
    QCOMPARE(scripted.count(wire::SaleDocument.method), reachable ? 1 : 0);   // nothing goes out while unreachable
    if (reach == int(ServerReply::Reach::Reached)) {
        QVERIFY(!store.entry("cart-bill").isValid());
    } else if (reach == int(ServerReply::Reach::Refused)) {
        QCOMPARE(store.entry("cart-bill").state, PendingBills::State::Void);
        QCOMPARE(store.entry("cart-bill").message, posted.message);
    } else {
        QCOMPARE(store.entry("cart-bill").state, PendingBills::State::Open);
    }
    // An open bill is the cart's: a sending round leaves it alone.
    scripted.clearRequests();
    QVERIFY(store.open(PendingBills::saleKind(), bill(QString(), "still-open")));
    QCOMPARE(store.postPending().sent, 0);
    QCOMPARE(scripted.count(wire::SaleDocument.method), 0);

    QVERIFY(store.keep(bill(QString(), "kept")));
    const PendingBills::Outcome outcome = store.postPending();
    const PendingBills::Entry kept = store.entry("kept");
    if (afterRound == "gone") {
        QVERIFY(!kept.isValid());
        QCOMPARE(outcome.sent, 1);
    } else if (afterRound == "refused") {
        QCOMPARE(kept.state, PendingBills::State::Refused);
        QVERIFY(!kept.message.isEmpty());
        QCOMPARE(outcome.refused.size(), 1);
        QCOMPARE(outcome.waiting, 0);
        // Set aside for good: the next round does not post it again.
        scripted.clearRequests();
        QCOMPARE(store.postPending().refused.size(), 0);
        QCOMPARE(scripted.count(wire::SaleDocument.method), 0);
    } else {
        QCOMPARE(kept.state, PendingBills::State::Waiting);
        QCOMPARE(outcome.waiting, 1);
    }
    // The cart's bill left by a run that ended without a decision is kept for sending.
    QVERIFY(store.releaseOpen() >= 1);
    QCOMPARE(store.entry("still-open").state, PendingBills::State::Waiting);
}

// A refused bill between two good ones: the good ones are booked, the refused one is set
// aside with its reason, and nothing is left waiting. A bill that does not get through
// stops the round, so the later ones never overtake it.
void TestSaleSaving::refusedBillSetAsideOthersGoOn()
{
    QVERIFY(startPeriod());
    PendingBills store;
    QVERIFY(store.keep(bill(QString(), "a")));
    QJsonObject refused = bill(QString(), "b");
    refused["ClientId"] = "gone";
    QVERIFY(store.keep(refused));
    QVERIFY(store.keep(bill(QString(), "c")));
    const PendingBills::Outcome outcome = store.postPending();
    QCOMPARE(outcome.sent, 2);
    QCOMPARE(outcome.waiting, 0);
    QCOMPARE(outcome.refused.size(), 1);
    QCOMPARE(outcome.refused.at(0).key, QStringLiteral("b"));
    QCOMPARE(outcome.refused.at(0).message, QStringLiteral("会员不存在"));
    QCOMPARE(store.entry("b").state, PendingBills::State::Refused);
    QCOMPARE(store.count(), 0);
    QCOMPARE(PendingBills::outcomeText(outcome), QStringLiteral("已补传2张销售单"));
    QCOMPARE(PendingBills::refusedText(outcome.refused.at(0)),
             outcome.refused.at(0).settledAt.toLocalTime().toString(QStringLiteral("M月d日 HH:mm"))
                 + QStringLiteral("结算的待传销售单（39.00元）被后台拒收：会员不存在"));
    FilePeek peek(dbPath());
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_bill").toInt(), 2);

    m_office->office().setReachable(false);
    QVERIFY(store.keep(bill(QString(), "d")));
    QVERIFY(store.keep(bill(QString(), "e")));
    const PendingBills::Outcome away = store.postPending();
    QCOMPARE(away.sent, 0);
    QCOMPARE(away.waiting, 2);
    m_office->office().setReachable(true);
    QCOMPARE(store.postPending().sent, 2);
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_bill").toInt(), 4);
}

// A file kept by the earlier version (no kinds, no states) still sends its bills.
void TestSaleSaving::ledgerReadsAnEarlierFile()
{
    const QString path = PendingBills::defaultPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old-ledger");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE pending_bill (seq INTEGER PRIMARY KEY AUTOINCREMENT, client_key TEXT NOT NULL"
                       " UNIQUE, contact_id TEXT, bill_json TEXT NOT NULL, kept_at TEXT NOT NULL)"));
        q.prepare("INSERT INTO pending_bill(client_key, contact_id, bill_json, kept_at) VALUES (?, ?, ?, ?)");
        q.addBindValue("old-1");
        q.addBindValue(contactId());
        q.addBindValue(StringUtil::QJsonToQString(bill(QString(), "old-1")));
        q.addBindValue("2026-12-11T23:50:00.000");
        QVERIFY(q.exec());
    }
    QSqlDatabase::removeDatabase("old-ledger");
    PendingBills store;
    QVERIFY(store.isOpen());
    const QList<PendingBills::Entry> waiting = store.entries(PendingBills::State::Waiting);
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting.at(0).kind, QStringLiteral("sale"));
    QCOMPARE(waiting.at(0).settledAt, QDateTime(QDate(2026, 12, 11), QTime(23, 50)));
    QVERIFY(startPeriod());
    QCOMPARE(store.postPending().sent, 1);
}

// A counter process keeps a bill, its post fails, and it dies without any clean-up; the
// next process finds the bill and saves it once.
void TestSaleSaving::pendingSurvivesAKilledProcess()
{
    if (qEnvironmentVariableIsSet("PENDING_CHILD_HOME")) {
        AppProperty::HomeDir = qEnvironmentVariable("PENDING_CHILD_HOME");
        ScriptedBackOffice scripted;
        scripted.install();
        scripted.onText(wire::SaleDocument.method, QString());   // the reply is lost
        PendingBills store;
        const QJsonObject b = bill(QString(), qEnvironmentVariable("PENDING_CHILD_KEY"));
        if (!store.keep(b) || PendingBills::post(store.entry(b.value(wire::BillKey).toString())).reach
                                  != ServerReply::Reach::NotReached)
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
    QCOMPARE(store.pending().at(0).value(wire::BillKey).toString(), key);
    QCOMPARE(store.postPending().sent, 1);
    QCOMPARE(store.postPending().sent, 0);
    FilePeek peek(dbPath());
    QCOMPARE(peek.value("SELECT COUNT(*) FROM sale_bill").toInt(), 1);
}

void TestSaleSaving::outcomeTexts_data()
{
    // Counts per kind as "kind=n ...": the totals are their sums.
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << "" << "" << QString();
    QTest::newRow("sent") << "sale=2" << "" << QStringLiteral("已补传2张销售单");
    QTest::newRow("waiting") << "" << "sale=3" << QStringLiteral("还有3张销售单等待上传");
    QTest::newRow("both") << "sale=1" << "sale=1" << QStringLiteral("已补传1张销售单，还有1张等待上传");
    QTest::newRow("top-ups sent") << "topup=2" << "" << QStringLiteral("已补传2张充值单");
    QTest::newRow("a return waits") << "" << "salereturn=1" << QStringLiteral("还有1张退货单等待上传");
    QTest::newRow("kinds in the ledger's order")
        << "salereturn=1 sale=2 topup=1" << ""
        << QStringLiteral("已补传2张销售单、1张充值单、1张退货单");
    QTest::newRow("sales sent, a return waits")
        << "sale=2" << "salereturn=1" << QStringLiteral("已补传2张销售单，还有1张退货单等待上传");
    QTest::newRow("mixed on both sides")
        << "sale=1 topup=1" << "topup=1" << QStringLiteral("已补传1张销售单、1张充值单，还有1张充值单等待上传");
    QTest::newRow("an unknown kind") << "later=1 sale=1" << "" << QStringLiteral("已补传1张销售单、1张单据");
}

void TestSaleSaving::outcomeTexts()
{
    QFETCH(QString, sent);
    QFETCH(QString, waiting);
    QFETCH(QString, text);
    const auto fill = [](const QString &counts, int *total, QMap<QString, int> *perKind) {
        for (const QString &pair : counts.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int n = pair.section(QLatin1Char('='), 1).toInt();
            perKind->insert(pair.section(QLatin1Char('='), 0, 0), n);
            *total += n;
        }
    };
    PendingBills::Outcome outcome;
    fill(sent, &outcome.sent, &outcome.sentKinds);
    fill(waiting, &outcome.waiting, &outcome.waitingKinds);
    QCOMPARE(PendingBills::outcomeText(outcome), text);
    // The notice reads the same after the round's trip between threads.
    QCOMPARE(PendingBills::outcomeText(PendingBills::outcomeFromJson(PendingBills::outcomeToJson(outcome))), text);
}

QTEST_MAIN(TestSaleSaving)
#include "tst_sale_saving.moc"
