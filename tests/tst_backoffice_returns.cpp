// The embedded back office's return requests, asked through the broker: the bills a return
// may be made against, one bill's returnable lines, and the return itself (never more back
// than was sold, tenders that add up, stock and member following, a repeated key booked once).
// And what a member's sale may take from the balance the return gives back to: never more
// stored value than there is, a debt only where the store allows it.
#include "BooksAudit.h"
#include "AppProperty.h"
#include "BoDemoBills.h"
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "MainControl.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "Wire.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>
#include <thread>

namespace {

QJsonObject ask(const wire::KnownRequest &request, const QJsonObject &params)
{
    return StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
        QLatin1String(request.service), QLatin1String(request.method), StringUtil::QJsonToQString(params),
        QLatin1String(request.route)));
}

bool ok(const QJsonObject &reply)
{
    return ServerReply::isSuccess(reply);
}

const QString Cola = QStringLiteral("6901234567892");      // 3.00 a bottle
const QString ColaBox = QStringLiteral("6901234567809");   // a box of 12 bottles, 33.00
const QString Member = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01");

} // namespace

class TestBackOfficeReturns : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void searchFindsTheBillByItsNumberOnly();
    void neverMoreBackThanSold();
    void lastUnitFromTwoThreads();
    void tenderBreachesAreRefused_data();
    void tenderBreachesAreRefused();
    void boxComesBackAsBottles();
    void repeatedKeyIsBookedOnce();
    void memberFollowsTheRefund();
    void freeReturnTakesNoMorePointsThanSheHolds_data();
    void freeReturnTakesNoMorePointsThanSheHolds();
    void demoBillsToReturnAgainst();
    void saleTakesNoMoreThanTheBalance_data();
    void saleTakesNoMoreThanTheBalance();

private:
    QJsonObject user() const { return m_user; }
    QJsonObject product(const QString &barCode);
    // A sale of count units of the product, paid in cash; its id and number.
    QPair<QString, QString> sell(const QString &barCode, double count, const QString &clientId = QString());
    QJsonObject detail(const QString &saleId);
    QJsonObject returnOf(const QString &saleId, const QJsonObject &saleLine, double count,
                         const QJsonObject &tenders = QJsonObject());
    double stockOf(const QString &productId);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
    QJsonObject m_user;
};

void TestBackOfficeReturns::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->filePath("office")));
    const QJsonObject login = ask(wire::requestOf(StandIn::Login),
                                  {{"UserName", "1001"}, {"Password", "583027"}, {"LoginType", 2},
                                   {"ContactId", "8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01"}, {"BossLoginName", "store001"}});
    m_user = login.value(wire::DataKey).toObject();
    QVERIFY2(!m_user.value("UserId").toString().isEmpty(), qPrintable(StringUtil::QJsonToQString(login)));
    QVERIFY(ok(ask(wire::request::StartUserShiftInfo,
                   {{"UserId", m_user.value("UserId")}, {"DeviceId", m_user.value("DeviceId")},
                    {"ContactId", m_user.value("ContactId")}, {"SOBId", m_user.value("SOBId")}, {"Type", 2}})));
}

void TestBackOfficeReturns::cleanup()
{
    m_office.reset();
    m_home.reset();
}

QJsonObject TestBackOfficeReturns::product(const QString &barCode)
{
    return ask(wire::request::QueryProductByBarCode,
               {{"BarCode", barCode}, {"ClientId", ""}, {"Type", "1"}, {"ContactId", m_user.value("ContactId")}})
        .value(wire::DataKey).toArray().first().toObject();
}

QPair<QString, QString> TestBackOfficeReturns::sell(const QString &barCode, double count, const QString &clientId)
{
    const QJsonObject p = product(barCode);
    const double price = p.value("ProductSalePrice").toDouble();
    const double amount = price * count;
    const QJsonObject bill{{"ContactId", m_user.value("ContactId")}, {"SOBId", m_user.value("SOBId")},
                           {"UserId", m_user.value("UserId")}, {"DeviceId", m_user.value("DeviceId")},
                           {"ClientId", clientId}, {"payType", "1"}, {"CashAmt", amount}, {"ReceAmt", amount},
                           {wire::SaleDocument.amountKey, amount}, {"SaleAmt", amount},
                           {"ProductList", QJsonArray{QJsonObject{
                                {"ProductId", p.value("ProductId")}, {"UnitId", p.value("UnitId")},
                                {"ProductName", p.value("ProductName")}, {"BarCode", barCode},
                                {"SalePrice", price}, {"SaleCount", count}, {"DiscountPrice", price},
                                {"DiscountRate", 100}, {"SaleAmt", amount}, {"PointRule", 10}}}}};
    const QJsonObject reply = ask(wire::requestOf(wire::SaleDocument), bill);
    const QJsonObject data = reply.value(wire::DataKey).toObject();
    return {data.value(wire::SaleDocument.idKey).toString(), data.value(wire::SaleDocument.numberKey).toString()};
}

QJsonObject TestBackOfficeReturns::detail(const QString &saleId)
{
    return ask(wire::request::QuerySaleDetail, {{"SaleId", saleId}, {"ContactId", m_user.value("ContactId")}});
}

QJsonObject TestBackOfficeReturns::returnOf(const QString &saleId, const QJsonObject &line, double count,
                                            const QJsonObject &tenders)
{
    const double amount = count * line.value("DiscountPrice").toDouble();
    QJsonObject bill{{"ContactId", m_user.value("ContactId")}, {"SOBId", m_user.value("SOBId")},
                     {"UserId", m_user.value("UserId")}, {"DeviceId", m_user.value("DeviceId")},
                     {"ClientId", ""}, {"SaleId", saleId}, {"payType", "1"}, {"CashAmt", amount},
                     {"BankAmt", 0}, {"PreAmt", 0}, {"ReceAmt", amount}, {wire::ReturnDocument.amountKey, amount}, {"TotalPoints", 0},
                     {"ProductList", QJsonArray{QJsonObject{{"Id", line.value("Id")},
                                                            {"ProductId", line.value("ProductId")},
                                                            {"UnitId", line.value("UnitId")},
                                                            {"ReturnCount", count},
                                                            {"ReturnPrice", line.value("SalePrice")},
                                                            {"ReturnAmt", amount}}}}};
    for (auto it = tenders.begin(); it != tenders.end(); ++it)
        bill.insert(it.key(), it.value());
    return ask(wire::requestOf(wire::ReturnDocument), bill);
}

double TestBackOfficeReturns::stockOf(const QString &productId)
{
    FilePeek db(m_office->office().databasePath());
    return db.value("SELECT cur_store_count FROM product WHERE product_id = ?", {productId}).toDouble();
}

void TestBackOfficeReturns::searchFindsTheBillByItsNumberOnly()
{
    const auto sale = sell(Cola, 1);
    const auto search = [&](const QString &key) {
        return ask(wire::request::QuerySaleListForReturn,
                   {{"SearchKey", key}, {"ContactId", m_user.value("ContactId")}, {"UserId", m_user.value("UserId")},
                    {"DeviceId", m_user.value("DeviceId")}});
    };
    const QJsonArray found = search(QStringLiteral("  ") + sale.second + QStringLiteral(" ")).value(wire::DataKey).toArray();
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().toObject().value("SaleId").toString(), sale.first);
    QCOMPARE(found.first().toObject().value("BillState").toString(), QString());
    for (const QString &odd : {QStringLiteral("%"), QStringLiteral("XS%"), QStringLiteral("_"),
                               sale.second.left(sale.second.size() - 1) + QStringLiteral("_"),
                               QStringLiteral("' OR '1'='1")})
        QVERIFY2(search(odd).value(wire::DataKey).toArray().isEmpty(), qPrintable(odd));
}

void TestBackOfficeReturns::neverMoreBackThanSold()
{
    const auto sale = sell(Cola, 3);
    const QJsonObject line = detail(sale.first).value(wire::DataKey).toObject().value("ProductList").toArray().first().toObject();
    QCOMPARE(line.value("NoReturnCount").toDouble(), 3.0);
    QCOMPARE(line.value("RefundedAmt").toDouble(), 0.0);
    const double stock = stockOf(line.value("ProductId").toString());

    QVERIFY(ok(returnOf(sale.first, line, 2)));
    QJsonObject now = detail(sale.first).value(wire::DataKey).toObject();
    QCOMPARE(now.value("ProductList").toArray().first().toObject().value("NoReturnCount").toDouble(), 1.0);
    // What the line gave back so far, for the last piece to give back what is left of it.
    QCOMPARE(now.value("ProductList").toArray().first().toObject().value("RefundedAmt").toDouble(), 6.0);
    QCOMPARE(now.value("BillState").toString(), QStringLiteral("1"));
    QCOMPARE(stockOf(line.value("ProductId").toString()), stock + 2);

    const QJsonObject refused = returnOf(sale.first, line, 2);
    QVERIFY(!ok(refused));
    QCOMPARE(refused.value(wire::MessageKey).toString(), QStringLiteral("退货数量大于未退货数量"));
    QCOMPARE(stockOf(line.value("ProductId").toString()), stock + 2);

    // More money than the line was sold for is refused too.
    QVERIFY(!ok(returnOf(sale.first, line, 1, {{"ProductList", QJsonArray{QJsonObject{
                                                   {"Id", line.value("Id")}, {"ReturnCount", 1}, {"ReturnAmt", 3.02}}}},
                                                {"CashAmt", 3.02}, {"ReceAmt", 3.02}})));

    QVERIFY(ok(returnOf(sale.first, line, 1)));
    now = detail(sale.first).value(wire::DataKey).toObject();
    QCOMPARE(now.value("BillState").toString(), QStringLiteral("2"));
    QVERIFY(!ok(returnOf(sale.first, line, 1)));
    FilePeek db(m_office->office().databasePath());
    QCOMPARE(db.value("SELECT count(*) FROM sale_return").toInt(), 2);
    QCOMPARE(db.value("SELECT bill_state FROM sale_bill WHERE sale_id = ?", {sale.first}).toString(), QStringLiteral("2"));
}

void TestBackOfficeReturns::lastUnitFromTwoThreads()
{
    const auto sale = sell(Cola, 1);
    const QJsonObject line = detail(sale.first).value(wire::DataKey).toObject().value("ProductList").toArray().first().toObject();
    std::atomic<int> booked{0};
    auto post = [&] {
        if (ok(returnOf(sale.first, line, 1)))
            ++booked;
    };
    std::thread a(post), b(post);
    a.join();
    b.join();
    QCOMPARE(booked.load(), 1);
    FilePeek db(m_office->office().databasePath());
    QCOMPARE(db.value("SELECT no_return_count FROM sale_line WHERE sale_id = ?", {sale.first}).toDouble(), 0.0);
}

void TestBackOfficeReturns::tenderBreachesAreRefused_data()
{
    QTest::addColumn<QJsonObject>("tenders");
    QTest::addColumn<QString>("message");
    QTest::newRow("alipay digit") << QJsonObject{{"payType", "4"}} << QStringLiteral("退款方式不正确");
    QTest::newRow("no tender") << QJsonObject{{"payType", ""}} << QStringLiteral("退款方式不正确");
    QTest::newRow("digit twice") << QJsonObject{{"payType", "11"}} << QStringLiteral("退款方式不正确");
    QTest::newRow("short of received") << QJsonObject{{"CashAmt", 1.0}} << QStringLiteral("退款金额与退款方式不符");
    QTest::newRow("bank amount without bank") << QJsonObject{{"BankAmt", 1.0}, {"CashAmt", 2.0}}
                                              << QStringLiteral("退款金额与退款方式不符");
    QTest::newRow("stored value to a guest") << QJsonObject{{"payType", "3"}, {"CashAmt", 0}, {"PreAmt", 3.0}}
                                             << QStringLiteral("退款到储值卡须有会员");
    QTest::newRow("stored value to another member")
        << QJsonObject{{"payType", "3"}, {"CashAmt", 0}, {"PreAmt", 3.0}, {"ClientId", Member}}
        << QStringLiteral("只能退款到原单会员的储值卡");
}

void TestBackOfficeReturns::tenderBreachesAreRefused()
{
    QFETCH(QJsonObject, tenders);
    QFETCH(QString, message);
    const auto sale = sell(Cola, 1);
    const QJsonObject line = detail(sale.first).value(wire::DataKey).toObject().value("ProductList").toArray().first().toObject();
    const QJsonObject reply = returnOf(sale.first, line, 1, tenders);
    QVERIFY(!ok(reply));
    QCOMPARE(reply.value(wire::MessageKey).toString(), message);
    FilePeek db(m_office->office().databasePath());
    QCOMPARE(db.value("SELECT count(*) FROM sale_return").toInt(), 0);
    QCOMPARE(db.value("SELECT no_return_count FROM sale_line WHERE sale_id = ?", {sale.first}).toDouble(), 1.0);
}

void TestBackOfficeReturns::boxComesBackAsBottles()
{
    const auto sale = sell(ColaBox, 1);
    const QJsonObject line = detail(sale.first).value(wire::DataKey).toObject().value("ProductList").toArray().first().toObject();
    QCOMPARE(line.value("UnitRatio").toDouble(), 12.0);
    QCOMPARE(line.value("MainName").toString(), QStringLiteral("瓶"));
    const double stock = stockOf(line.value("ProductId").toString());
    QVERIFY(ok(returnOf(sale.first, line, 1)));
    QCOMPARE(stockOf(line.value("ProductId").toString()), stock + 12);
}

void TestBackOfficeReturns::repeatedKeyIsBookedOnce()
{
    const auto sale = sell(Cola, 2);
    const QJsonObject line = detail(sale.first).value(wire::DataKey).toObject().value("ProductList").toArray().first().toObject();
    const QJsonObject key{{wire::BillKey, "k-1"}};
    const QJsonObject first = returnOf(sale.first, line, 1, key);
    QVERIFY(ok(first));
    const QJsonObject again = returnOf(sale.first, line, 1, key);
    QVERIFY(ok(again));
    QCOMPARE(again.value(wire::DataKey), first.value(wire::DataKey));
    FilePeek db(m_office->office().databasePath());
    QCOMPARE(db.value("SELECT count(*) FROM sale_return").toInt(), 1);
    QCOMPARE(db.value("SELECT no_return_count FROM sale_line WHERE sale_id = ?", {sale.first}).toDouble(), 1.0);
    // A guest's return clears no member's debt, and says so.
    QCOMPARE(db.value("SELECT " + db.json("return_json") + " FROM sale_return", {db.jsonKey("OwedClearedAmt")})
                 .toString(),
             QStringLiteral("0"));
}

void TestBackOfficeReturns::memberFollowsTheRefund()
{
    FilePeek db(m_office->office().databasePath());
    const double before = db.value("SELECT pre_amt_cents / 100.0 FROM client WHERE client_id = ?", {Member}).toDouble();
    const double points = db.value("SELECT total_points FROM client WHERE client_id = ?", {Member}).toDouble();
    const auto sale = sell(Cola, 2, Member);
    const QJsonObject line = detail(sale.first).value(wire::DataKey).toObject().value("ProductList").toArray().first().toObject();
    // 6.00 due: 4.00 to stored value, 1.00 in cash, 1.00 left short onto the balance.
    QVERIFY(ok(returnOf(sale.first, line, 2,
                        {{"ClientId", Member}, {"payType", "31"}, {"PreAmt", 4.0}, {"CashAmt", 1.0}, {"ReceAmt", 5.0},
                         {wire::ReturnDocument.amountKey, 6.0}, {"TotalPoints", 3}})));
    QCOMPARE(db.value("SELECT pre_amt_cents / 100.0 FROM client WHERE client_id = ?", {Member}).toDouble(), before + 5.0);
    QCOMPARE(db.value("SELECT total_points FROM client WHERE client_id = ?", {Member}).toDouble(), points - 3);
    // The bill's detail counts all that went onto the balance, short or through stored value,
    // as stored value refunded.
    const QJsonObject after = detail(sale.first).value(wire::DataKey).toObject();
    QCOMPARE(after.value("RefundedCashAmt").toDouble(), 1.0);
    QCOMPARE(after.value("RefundedBankAmt").toDouble(), 0.0);
    QCOMPARE(after.value("RefundedPreAmt").toDouble(), 5.0);
    // She owed nothing: all of it is stored value.
    QCOMPARE(after.value("RefundedOwedAmt"), QJsonValue(0.0));
    // The member's bills, newest first.
    sell(Cola, 1, Member);
    const QJsonArray bills = ask(wire::request::QuerySaleListByClientForReturn,
                                 {{"SearchKey", Member}, {"ContactId", m_user.value("ContactId")},
                                  {"UserId", m_user.value("UserId")}, {"DeviceId", m_user.value("DeviceId")}})
                                 .value(wire::DataKey).toArray();
    QVERIFY(bills.size() >= 2);
    QCOMPARE(bills.at(1).toObject().value("SaleId").toString(), sale.first);
    QCOMPARE(bills.at(1).toObject().value("BillState").toString(), QStringLiteral("2"));
}

// A free return of 8 boxes of milk (576.00) for 孙悦, who holds 50 points: the return window
// counts 57 (576.00 at a rule of 10). The office takes back what she holds, no more, writes and
// answers what it took; the books audit clean, her points at zero. The counter's own cap (the
// points it read, "PointsHeld") is read the same.
void TestBackOfficeReturns::freeReturnTakesNoMorePointsThanSheHolds_data()
{
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("heldAtCounter");   // -1: the counter did not read her points
    QTest::addColumn<int>("taken");
    QTest::newRow("the window's count, beyond her points") << 57 << -1 << 50;
    QTest::newRow("capped at the counter") << 50 << 50 << 50;
    QTest::newRow("within her points") << 7 << -1 << 7;
}

void TestBackOfficeReturns::freeReturnTakesNoMorePointsThanSheHolds()
{
    QFETCH(int, counted);
    QFETCH(int, heldAtCounter);
    QFETCH(int, taken);
    const QString sunYue = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d05");
    const QString books = m_office->office().databasePath();
    const BooksAudit::Openings openings = BooksAudit::openingsNow(books);
    FilePeek db(books);
    QCOMPARE(db.value("SELECT total_points FROM client WHERE client_id = ?", {sunYue}).toInt(), 50);
    const QJsonObject box = product(QStringLiteral("6911000000027"));
    // 8 boxes at 72.00, or the few of them that count 7 points.
    const double count = counted == 7 ? 1 : 8;
    const double amount = 72.0 * count;
    QJsonObject bill{{"ContactId", m_user.value("ContactId")}, {"SOBId", m_user.value("SOBId")},
                     {"UserId", m_user.value("UserId")}, {"DeviceId", m_user.value("DeviceId")},
                     {"ClientId", sunYue}, {"SaleId", ""}, {"payType", "1"}, {"CashAmt", amount},
                     {"BankAmt", 0}, {"PreAmt", 0}, {"ReceAmt", amount}, {wire::ReturnDocument.amountKey, amount}, {"ReturnAmt", amount},
                     {"TotalPoints", counted},
                     {"ProductList", QJsonArray{QJsonObject{{"ProductId", box.value("ProductId")},
                                                            {"UnitId", box.value("UnitId")},
                                                            {"ReturnCount", count},
                                                            {"ReturnPrice", 72.0},
                                                            {"DiscountPrice", 72.0},
                                                            {"ReturnAmt", amount},
                                                            {"PointRule", 10}}}}};
    if (heldAtCounter >= 0)
        bill.insert(QStringLiteral("PointsHeld"), heldAtCounter);
    const QJsonObject reply = ask(wire::requestOf(wire::ReturnDocument), bill);
    QVERIFY2(ok(reply), qPrintable(StringUtil::QJsonToQString(reply)));
    QCOMPARE(reply.value(wire::DataKey).toObject().value("PointsTakenBack").toInt(), taken);
    QCOMPARE(db.value("SELECT total_points FROM client WHERE client_id = ?", {sunYue}).toInt(), 50 - taken);
    QVERIFY(db.value("SELECT total_points FROM client WHERE client_id = ?", {sunYue}).toInt() >= 0);
    QCOMPARE(BooksAudit::audit(books, QString(), openings), QStringList());
}

void TestBackOfficeReturns::demoBillsToReturnAgainst()
{
    const QString path = m_office->office().databasePath();
    QVERIFY(bo::seedDemoSaleBills(path));
    QVERIFY(bo::seedDemoSaleBills(path));   // once
    FilePeek db(path);
    QCOMPARE(db.value("SELECT count(*) FROM sale_bill WHERE sale_no LIKE 'XSDEMO%'").toInt(), 20);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE " + db.json("return_json") + " = 0",
                      {db.jsonKey("OwedClearedAmt")})
                 .toInt(),
             db.value("SELECT count(*) FROM sale_return").toInt());
    const auto find = [&](const QString &number) {
        return ask(wire::request::QuerySaleListForReturn,
                   {{"SearchKey", number}, {"ContactId", m_user.value("ContactId")}, {"UserId", m_user.value("UserId")},
                    {"DeviceId", m_user.value("DeviceId")}})
            .value(wire::DataKey).toArray().first().toObject();
    };
    QCOMPARE(find("XSDEMO08").value("BillState").toString(), QStringLiteral("1"));
    QCOMPARE(find("XSDEMO09").value("BillState").toString(), QStringLiteral("2"));
    QVERIFY(find("XSDEMO01").value("SaleDate").toString() < QDate::currentDate().toString("yyyy-MM-dd"));
    const QJsonObject member = detail(find("XSDEMO02").value("SaleId").toString()).value(wire::DataKey).toObject();
    QCOMPARE(member.value("FavAmt").toDouble(), 5.0);
    QCOMPARE(member.value("CashAmt").toDouble() + member.value("WeChatAmt").toDouble(), member.value(wire::SaleDocument.amountKey).toDouble());
    QCOMPARE(member.value("ClientId").toString(), Member);
    const QJsonObject three = detail(find("XSDEMO06").value("SaleId").toString()).value(wire::DataKey).toObject();
    QVERIFY(!three.value("CashAccountId").toString().isEmpty() && !three.value("BankAccountId").toString().isEmpty()
            && !three.value("PreAccountId").toString().isEmpty());
    const QJsonArray weighed = detail(find("XSDEMO07").value("SaleId").toString()).value(wire::DataKey).toObject()
                                   .value("ProductList").toArray();
    QCOMPARE(weighed.at(0).toObject().value("SaleCount").toDouble(), 1.234);
    QCOMPARE(weighed.at(1).toObject().value("UnitRatio").toDouble(), 12.0);

    // The weighed line back in two parts leaves exactly nothing, not a float's crumb below
    // nought that a till would read as a bill it cannot open.
    const QString weighedId = find("XSDEMO07").value("SaleId").toString();
    const QJsonObject apples = weighed.at(0).toObject();
    QVERIFY(ok(returnOf(weighedId, apples, 1.0)));
    QVERIFY(ok(returnOf(weighedId, apples, 0.234)));
    const double left = detail(weighedId).value(wire::DataKey).toObject().value("ProductList").toArray().at(0).toObject()
                            .value("NoReturnCount").toDouble();
    QVERIFY2(left == 0.0, qPrintable(QString::number(left, 'g', 17)));
}

void TestBackOfficeReturns::saleTakesNoMoreThanTheBalance_data()
{
    QTest::addColumn<double>("balance");      // the member's, negative: owed
    QTest::addColumn<double>("storedValue");  // of a 10.00 bill
    QTest::addColumn<double>("cash");
    QTest::addColumn<QString>("allowDebt");   // "IsAllowMemberOW"
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<double>("after");
    QTest::newRow("stored value within the balance") << 80.0 << 10.0 << 0.0 << "1" << "" << 70.0;
    QTest::newRow("the whole balance") << 10.0 << 10.0 << 0.0 << "0" << "" << 0.0;
    QTest::newRow("a cent above the balance") << 9.99 << 10.0 << 0.0 << "1"
                                              << "会员储值卡余额不足，请改用其他方式付款" << 9.99;
    QTest::newRow("stored value of a member who owes") << -5.0 << 1.0 << 9.0 << "1"
                                                       << "会员储值卡余额不足，请改用其他方式付款" << -5.0;
    QTest::newRow("short, the store allows debt") << 0.0 << 0.0 << 6.0 << "1" << "" << -4.0;
    QTest::newRow("short, the store does not") << 0.0 << 0.0 << 6.0 << "0" << "本店不允许会员欠款" << 0.0;
}

void TestBackOfficeReturns::saleTakesNoMoreThanTheBalance()
{
    QFETCH(double, balance);
    QFETCH(double, storedValue);
    QFETCH(double, cash);
    QFETCH(QString, allowDebt);
    QFETCH(QString, refusal);
    QFETCH(double, after);
    {
        FilePeek db(m_office->office().databasePath());
        QVERIFY(db.exec("UPDATE client SET pre_amt_cents = CAST(round(CAST(? AS DOUBLE PRECISION) * 100) AS BIGINT), rece_amt_cents = CAST(round(CAST(? AS DOUBLE PRECISION) * 100) AS BIGINT) WHERE client_id = ?",
                        {qMax(balance, 0.0), qMax(-balance, 0.0), Member}));
        QVERIFY(db.exec("UPDATE sys_config SET value = ? WHERE code = 'IsAllowMemberOW' AND contact_id = ?",
                        {allowDebt, m_user.value("ContactId").toString()}));
    }
    const QJsonObject p = product(Cola);
    const QString payType = QString(storedValue > 0 ? "3" : "") + (cash > 0 ? "1" : "");
    const QJsonObject bill{{"ContactId", m_user.value("ContactId")}, {"SOBId", m_user.value("SOBId")},
                           {"UserId", m_user.value("UserId")}, {"DeviceId", m_user.value("DeviceId")},
                           {"ClientId", Member}, {"payType", payType}, {"PreAmt", storedValue}, {"CashAmt", cash},
                           {"ReceAmt", storedValue + cash}, {wire::SaleDocument.amountKey, 10.0}, {"SaleAmt", 10.0},
                           {"ProductList", QJsonArray{QJsonObject{
                                {"ProductId", p.value("ProductId")}, {"UnitId", p.value("UnitId")},
                                {"ProductName", p.value("ProductName")}, {"BarCode", Cola}, {"SalePrice", 10.0},
                                {"SaleCount", 1}, {"DiscountPrice", 10.0}, {"DiscountRate", 100}, {"SaleAmt", 10.0},
                                {"AfterPrice", 10.0}, {"AfterAmt", 10.0}, {"PointRule", 0}}}}};
    const QJsonObject reply = ask(wire::requestOf(wire::SaleDocument), bill);
    QCOMPARE(ok(reply), refusal.isEmpty());
    QCOMPARE(reply.value(wire::MessageKey).toString(), refusal);
    FilePeek db(m_office->office().databasePath());
    QCOMPARE(db.value("SELECT round(CAST((pre_amt_cents - rece_amt_cents) / 100.0 AS NUMERIC), 2) FROM client WHERE client_id = ?", {Member}).toDouble(), after);
    QCOMPARE(db.value("SELECT count(*) FROM sale_bill").toInt(), refusal.isEmpty() ? 1 : 0);
}

QTEST_MAIN(TestBackOfficeReturns)
#include "tst_backoffice_returns.moc"
