// The embedded back office's answers to the shift screen, today's sales, the statistics,
// the sales query and the goods notices: figures added in cents per bill, the two periods,
// the handover that closes its period once, the bill list's pages, the detail of a bill,
// and goods notices confirmed once per document; every value bound.
#include "BoSchema.h"
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "ShiftOffice.h"
#include "TestHome.h"
#include "Wire.h"


#include <QtTest>
#include <memory>
#include <set>

using namespace ShiftOffice;

class TestBackOfficeReports : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void centsPerBillGiveExactZero();
    void figuresPerTender();
    void periodTypeAsTextOrNumber_data();
    void periodTypeAsTextOrNumber();
    void handoverClosesThePeriodOnce();
    void returnsOntoTheAccountCountOnce_data();
    void returnsOntoTheAccountCountOnce();
    void earlierReturnsGetWhatTheyClearedOnce();
    void keptDocumentsLandInOneHandover_data();
    void keptDocumentsLandInOneHandover();
    void billPagesAreDisjointAndComplete_data();
    void billPagesAreDisjointAndComplete();
    void badPagesAndQuotedIdsFindNothing_data();
    void badPagesAndQuotedIdsFindNothing();
    void saleAndReturnDetail();
    void noticesPerStore();
    void confirmOnceMovesStock();
    void confirmRefusals_data();
    void confirmRefusals();
    void tipCountsWhatIsNew();

private:
    QString dbPath() const { return m_office->office().databasePath(); }
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
};

void TestBackOfficeReports::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
}

void TestBackOfficeReports::cleanup()
{
    m_office.reset();
    m_home.reset();
}

void TestBackOfficeReports::centsPerBillGiveExactZero()
{
    openPeriod();
    const QString first = sell({0.1});
    sell({0.2});
    FilePeek db(dbPath());
    giveBack(db, first, 1, {0.3});
    const QJsonObject reply = summary("2");
    QVERIFY(ok(reply));
    const QJsonObject d = reply.value(wire::DataKey).toObject();
    // A sum over REAL columns would leave 5.55e-17 here.
    QCOMPARE(d.value("TotalAmt").toDouble(), 0.0);
    QCOMPARE(d.value("CashAmt").toDouble(), 0.0);
    QCOMPARE(d.value("ReturnTotalAmt").toDouble(), 0.3);
    QCOMPARE(d.value("FAReceAmt").toDouble(), 0.3);
    QCOMPARE(d.value("SaleCount").toInt(), 2);
    QCOMPARE(d.value("ReturnCount").toInt(), 1);
}

void TestBackOfficeReports::figuresPerTender()
{
    openPeriod();
    sell({12.5});                       // cash
    sell({0, 20});                      // bank card
    sell({0, 0, 8.8}, Member);          // stored value
    sell({1, 0, 0, 2, 3});              // cash, Alipay, WeChat Pay
    const QString voided = sell({100});
    FilePeek db(dbPath());
    db.exec("UPDATE sale_bill SET write_back = 1 WHERE sale_id = ?", {voided});
    giveBack(db, voided, 0, {0, 0, 0, 0, 0});   // a void return row still counts as a return
    topUp(db, 1, 0.5, 1);
    topUp(db, 2, 0, 3);
    topUp(db, 4, 1, 4);
    const QJsonObject d = summary(2).value(wire::DataKey).toObject();
    QCOMPARE(cents(d.value("CashAmt").toDouble()), qint64(1350));
    QCOMPARE(cents(d.value("BankAmt").toDouble()), qint64(2000));
    QCOMPARE(cents(d.value("PreAmt").toDouble()), qint64(880));
    QCOMPARE(cents(d.value("AlipayAmt").toDouble()), qint64(200));
    QCOMPARE(cents(d.value("WeChatAmt").toDouble()), qint64(300));
    QCOMPARE(cents(d.value("TotalAmt").toDouble()), qint64(1350 + 2000 + 880 + 200 + 300));
    QCOMPARE(d.value("SaleCount").toInt(), 4);
    QCOMPARE(cents(d.value("ClientTopUpAmt").toDouble()), qint64(700));
    QCOMPARE(cents(d.value("ClientGivingAmt").toDouble()), qint64(150));
    QCOMPARE(cents(d.value("PreCashAmt").toDouble()), qint64(100));
    QCOMPARE(cents(d.value("PreAlipayAmt").toDouble()), qint64(200));
    QCOMPARE(cents(d.value("PreWeChatAmt").toDouble()), qint64(400));
    QCOMPARE(d.value("PreDetail").toArray().size(), 4);
    QCOMPARE(d.value("PreDetail").toArray().at(0).toObject().value("AccountType").toInt(), 1);
    QCOMPARE(cents(d.value("PreDetail").toArray().at(0).toObject().value("AmtCurReceive").toDouble()), qint64(100));
    const QJsonObject amount = ask(wire::request::GetTotalSaleAmt,
                                   {{"UserId", Cashier}, {"Type", 2}, {"DeviceId", Device}, {"ContactId", Store}});
    QCOMPARE(cents(amount.value(wire::DataKey).toDouble()), cents(d.value("FAReceAmt").toDouble()));
}

void TestBackOfficeReports::periodTypeAsTextOrNumber_data()
{
    QTest::addColumn<QJsonValue>("type");
    QTest::addColumn<bool>("answered");
    QTest::newRow("text 1") << QJsonValue("1") << true;
    QTest::newRow("number 1") << QJsonValue(1) << true;
    QTest::newRow("text 2") << QJsonValue("2") << true;
    QTest::newRow("number 2") << QJsonValue(2) << true;
    QTest::newRow("3") << QJsonValue(3) << false;
    QTest::newRow("sql") << QJsonValue("2 OR 1=1") << false;
}

void TestBackOfficeReports::periodTypeAsTextOrNumber()
{
    QFETCH(QJsonValue, type);
    QFETCH(bool, answered);
    openPeriod();
    sell({5});
    const QJsonObject reply = summary(type);
    QCOMPARE(ok(reply), answered);
    if (answered) {
        QCOMPARE(cents(reply.value(wire::DataKey).toObject().value("CashAmt").toDouble()), qint64(500));
        QVERIFY(!reply.value(wire::DataKey).toObject().value("EndDate").toString().isEmpty());
    }
}

void TestBackOfficeReports::handoverClosesThePeriodOnce()
{
    QVERIFY(!ok(summary("2")));   // no open period yet
    const QString first = openPeriod();
    sell({10});
    const QJsonObject params{{"DeviceId", Device}, {"Type", "2"}, {"UserId", Cashier}, {"TotalCashAmt", 10},
                             {"RechargeAmt", 0}};
    QVERIFY(ok(ask(wire::request::UserShift, params)));
    QVERIFY(!ok(ask(wire::request::UserShift, params)));
    FilePeek db(dbPath());
    QCOMPARE(db.value("SELECT COUNT(*) FROM shift_handover WHERE shift_id = ?", {first}).toInt(), 1);
    QCOMPARE(db.value("SELECT total_cash_amt_cents / 100.0 FROM user_shift WHERE shift_id = ?", {first}).toDouble(), 10.0);
    QVERIFY(db.value("SELECT end_date FROM user_shift WHERE shift_id = ?", {first}).isValid());
    // Today still holds the bill; the next period starts empty.
    QCOMPARE(cents(summary("1").value(wire::DataKey).toObject().value("CashAmt").toDouble()), qint64(1000));
    QVERIFY(openPeriod() != first);
    const QJsonObject next = summary("2").value(wire::DataKey).toObject();
    QCOMPARE(next.value("SaleCount").toInt(), 0);
    QCOMPARE(next.value("TotalAmt").toDouble(), 0.0);
}

namespace {

const QString SunYue = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d05");

QString tenderDigits(double cash, double bank, double pre)
{
    QString payType;
    if (pre > 0)
        payType += '3';
    if (cash > 0)
        payType += '1';
    if (bank > 0)
        payType += '2';
    return payType.isEmpty() ? QStringLiteral("1") : payType;
}

// A member's bill of `pieces` colas booked through the office's own "addSale": paid in cash,
// by card and from stored value, the rest owed on the member's account; its sale id.
QString sellOwing(int pieces, double cash, double pre, double owed, const QString &settled = QString(), double bank = 0)
{
    const double due = cash + bank + pre + owed;
    const QJsonObject line{{"ProductId", "p-cola"}, {"UnitId", "u-cola"}, {"BarCode", "6901234567892"},
                           {"ProductName", "可乐 550ml"}, {"SaleCount", pieces}, {"SalePrice", due / pieces},
                           {"DiscountRate", 100}, {"DiscountPrice", due / pieces}, {"SaleAmt", due},
                           {"AfterAmt", due}};
    QJsonObject bill{{"ContactId", Store}, {"UserId", Cashier}, {"DeviceId", Device}, {"SOBId", "sob"},
                     {"ClientId", SunYue}, {"payType", tenderDigits(cash, bank, pre)},
                     {"SaleAmt", due}, {wire::SaleDocument.amountKey, due}, {"ReceAmt", cash + bank + pre}, {"CashAmt", cash},
                     {"BankAmt", bank}, {"PreAmt", pre}, {"AlipayAmt", 0}, {"WeChatAmt", 0},
                     {"GivechangeAmt", -owed}, {"ProductCount", pieces}, {"TotalPoints", 0},
                     {"ProductList", QJsonArray{line}}};
    if (!settled.isEmpty())
        bill.insert(wire::SettleTimeKey, settled);
    return ask(wire::requestOf(wire::SaleDocument), bill)
        .value(wire::DataKey)
        .toObject()
        .value(wire::SaleDocument.idKey)
        .toString();
}

// A return of `pieces` of the bill (none: a free return of a product of the store) through the office's own
// "addSaleReturn": `cash` paid back in cash, `bank` to the card, `pre` to stored value, the
// rest of `due` short onto the member's account.
QJsonObject giveBackShort(FilePeek &db, const QString &saleId, int pieces, double due, double cash, double pre,
                          const QString &settled = QString(), double bank = 0)
{
    const QString lineId = saleId.isEmpty()
        ? QString()
        : db.value("SELECT line_id FROM sale_line WHERE sale_id = ?", {saleId}).toString();
    // A free return names a product of the store.
    const QString productId = saleId.isEmpty()
        ? db.value("SELECT product_id FROM product WHERE contact_id = ? ORDER BY product_id LIMIT 1", {Store}).toString()
        : QStringLiteral("p-cola");
    QJsonObject doc{{"ContactId", Store}, {"UserId", Cashier}, {"DeviceId", Device}, {"SOBId", "sob"},
                    {"SaleId", saleId}, {"ClientId", SunYue}, {"payType", tenderDigits(cash, bank, pre)},
                    {"CashAmt", cash}, {"BankAmt", bank}, {"PreAmt", pre}, {"ReceAmt", cash + bank + pre},
                    {wire::ReturnDocument.amountKey, due}, {"ReturnAmt", due}, {"ProductCount", pieces},
                    {"ProductList", QJsonArray{QJsonObject{{"Id", lineId}, {"ProductId", productId},
                                                           {"UnitId", "u-cola"}, {"ReturnCount", pieces},
                                                           {"ReturnAmt", due}}}}};
    if (!settled.isEmpty())
        doc.insert(wire::SettleTimeKey, settled);
    return ask(wire::requestOf(wire::ReturnDocument), doc);
}

qint64 balanceCents(FilePeek &db)
{
    return cents(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {SunYue}).toDouble());
}

QString moneyOf(qint64 c)
{
    return QString::number(c / 100.0, 'f', 2);
}

} // namespace

void TestBackOfficeReports::returnsOntoTheAccountCountOnce_data()
{
    // sell:pieces:cash:bank:pre:owed (孙悦's bill), top:amount[:type] (her top-up, in cash
    // unless type 2, by card), guest:pieces:cash (a guest's bill, paid in cash),
    // back:pieces:due:cash:bank:pre[:bill] (a return, with her on it, of the bill
    // numbered from 1 in the order sold, the last one sold unless given; the rest of due short
    // onto her account), free:pieces:due:cash:bank:pre (a free return for her), keep:... (a
    // return the counter keeps, settled then), hand (the period handed over and the next
    // login), land (the kept returns reach the office).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("tenders");    // what the bills and returns leave: cash|bank|stored value
    QTest::addColumn<QString>("returned");   // "ReturnTotalAmt": what the returns came to
    QTest::addColumn<QString>("cleared");    // per bill, what its returns cleared of her debt
    QTest::addColumn<QString>("balance");    // her account at the end
    // Two waters, 4.00: 1.00 paid, 3.00 owed; returned whole, the cash back in cash.
    QTest::newRow("owed, whole") << "sell:2:1:0:0:3 back:2:4:1:0:0" << "0.00|0.00|0.00" << "4.00" << "3.00"
                                 << "0.00";
    QTest::newRow("2.00 paid, 3.60 owed, whole") << "sell:1:2:0:0:3.6 back:1:5.6:2:0:0" << "0.00|0.00|0.00"
                                                 << "5.60" << "3.60" << "0.00";
    QTest::newRow("owed, in halves") << "sell:2:1:0:0:3 back:1:2:0.5:0:0 back:1:2:0.5:0:0" << "0.00|0.00|0.00"
                                     << "4.00" << "3.00" << "0.00";
    // The first part only clears the debt, the second gives the cash back.
    QTest::newRow("owed first, then the cash") << "sell:2:1:0:0:3 back:1:2:0:0:0 back:1:2:1:0:0" << "0.00|0.00|0.00"
                                               << "4.00" << "3.00" << "0.00";
    // The member's 1.00 of cash put onto the account beyond the debt is stored value given back.
    QTest::newRow("cash onto the account") << "sell:2:1:0:0:3 back:2:4:0:0:0" << "1.00|0.00|-1.00" << "4.00"
                                           << "3.00" << "1.00";
    // 孙悦's 30.30 (1.00 cash, 5.00 card, 24.30 owed) back whole in three parts.
    QTest::newRow("cash, card and owed, in three parts")
        << "sell:3:1:5:0:24.3 back:1:10.1:1:5:0 back:1:10.1:0:0:0 back:1:10.1:0:0:0" << "0.00|0.00|0.00" << "30.30"
        << "24.30" << "0.00";
    // A top-up before the sale of the stored value the bill takes: the rest is owed.
    QTest::newRow("stored value and owed, whole") << "top:4 sell:2:1:0:4:5 back:2:10:1:0:0" << "0.00|0.00|0.00"
                                                  << "10.00" << "5.00" << "4.00";
    QTest::newRow("stored value through its row") << "top:4 sell:2:1:0:4:5 back:2:10:1:0:4" << "0.00|0.00|0.00"
                                                   << "10.00" << "5.00" << "4.00";
    QTest::newRow("stored value through its row, in halves")
        << "top:4 sell:2:1:0:4:5 back:1:5:0.5:0:2 back:1:5:0.5:0:2" << "0.00|0.00|0.00" << "10.00" << "5.00"
        << "4.00";
    // Two waters and a cola, 6.80: 1.00 paid, 5.80 owed, then 20.00 topped up, which pays the
    // debt: the 5.80 that come back are stored value given back.
    QTest::newRow("top-up before the return") << "sell:3:1:0:0:5.8 top:20 back:3:6.8:1:0:0" << "0.00|0.00|-5.80"
                                              << "6.80" << "0.00" << "20.00";
    QTest::newRow("top-up after the return") << "sell:3:1:0:0:5.8 back:3:6.8:1:0:0 top:20" << "0.00|0.00|0.00"
                                             << "6.80" << "5.80" << "20.00";
    // The first half clears 2.00; 5.00 topped up pay the last 1.00 owed and store 4.00; the
    // second half's 1.00 onto the account is stored value.
    QTest::newRow("top-up between the parts") << "sell:2:1:0:0:3 back:1:2:0:0:0 top:5 back:1:2:1:0:0"
                                              << "0.00|0.00|-1.00" << "4.00" << "2.00" << "5.00";
    // The first half kept by the counter, the second booked and handed over (2.00 of the debt
    // cleared), then the first lands: it clears the last 1.00, its other 1.00 is stored value.
    QTest::newRow("a kept return lands after a handover")
        << "sell:2:1:0:0:3 keep:1:2:0:0:0 back:1:2:0:0:0 hand land hand" << "1.00|0.00|-1.00" << "4.00" << "3.00"
        << "1.00";
    QTest::newRow("a kept return lands in the same period")
        << "sell:2:1:0:0:3 keep:1:2:0:0:0 back:1:2:0:0:0 land" << "1.00|0.00|-1.00" << "4.00" << "3.00" << "1.00";

    // Her account is one balance: what a return puts onto it pays her debt on any bill.
    // Two waters twice (4.00: 1.00 paid, 3.00 owed each; she owes 6.00), each bill back whole
    // onto her account with nothing in cash: the first clears 4.00, the second the last 2.00
    // and gives back 2.00.
    QTest::newRow("two bills, each back onto the account")
        << "sell:2:1:0:0:3 sell:2:1:0:0:3 back:2:4:0:0:0:1 back:2:4:0:0:0:2" << "2.00|0.00|-2.00" << "8.00"
        << "4.00|2.00" << "2.00";
    // Bill A 29.60 (9.60 paid, 20.00 owed), bill B 18.65 (3.65 paid, 15.00 owed), 10.00 topped
    // up by card (she owes 25.00); a cracker of A onto the account (12.80 clears 12.80), the
    // rest of A onto the account (16.80: 12.20 clears what she owes, 4.60 stored value), B back
    // as proposed (15.00 to stored value, 3.65 in cash): she holds 19.60.
    QTest::newRow("two bills, a top-up between, parts onto the account")
        << "sell:2:9.6:0:0:20 sell:1:3.65:0:0:15 top:10:2 back:1:12.8:0:0:0:1 back:1:16.8:0:0:0:1 "
           "back:1:18.65:3.65:0:15:2"
        << "9.60|0.00|-19.60" << "48.25" << "25.00|0.00" << "19.60";
    // A top-up between the bills, a part of each: the debt cleared whichever bill it was on.
    QTest::newRow("a top-up between the bills, parts of each")
        << "sell:2:1:0:0:3 top:2 sell:2:0:0:0:4 back:1:2:0:0:0:1 back:1:2:0:0:0:2 back:1:2:1:0:0:1 "
           "back:1:2:0:0:0:2"
        << "0.00|0.00|-2.00" << "8.00" << "3.00|2.00" << "2.00";
    // The first bill's return kept by the counter; the second's booked whole onto the account
    // clears 4.00 of the 6.00 and is handed over; the kept one lands in the next period and
    // clears the last 2.00, giving back 2.00.
    QTest::newRow("a kept return of one bill lands after the other's")
        << "sell:2:1:0:0:3 sell:2:1:0:0:3 keep:2:4:0:0:0:1 back:2:4:0:0:0:2 hand land hand" << "2.00|0.00|-2.00"
        << "8.00" << "2.00|4.00" << "2.00";
    // A free return for her goes onto the same account: it clears her debt too.
    QTest::newRow("a free return clears the debt")
        << "sell:2:1:0:0:3 free:1:2:0:0:0" << "1.00|0.00|0.00" << "2.00" << "0.00" << "-1.00";
    QTest::newRow("a free return beyond the debt, through the stored-value row")
        << "sell:2:1:0:0:3 free:2:5:0:0:5" << "1.00|0.00|-2.00" << "5.00" << "0.00" << "2.00";
}

// What a return puts onto a member's account clears what she owes, on whatever bill, as her
// account stands when the return is booked and in the order the returns are booked; the rest
// is stored value given back. Over the handovers and today's sales alike, the tenders show
// what the bills and their returns left, the returns' amount what they came to, and the
// account moved as the figures say. Her documents alone tell her account: what her bills left
// owing less what top-ups and returns cleared is what she owes; what top-ups stored and
// returns gave back less what her bills spent is what she holds.
void TestBackOfficeReports::returnsOntoTheAccountCountOnce()
{
    QFETCH(QString, steps);
    QFETCH(QString, tenders);
    QFETCH(QString, returned);
    QFETCH(QString, cleared);
    QFETCH(QString, balance);
    const QString first = openPeriod();
    sell({12.5});
    FilePeek db(dbPath());
    const QDateTime start = QDateTime::currentDateTime();
    db.exec("UPDATE user_shift SET start_date = ? WHERE shift_id = ?",
            {start.addSecs(-600).toString("yyyy-MM-dd HH:mm:ss"), first});
    db.exec("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = 0 WHERE client_id = ?", {SunYue});
    const QJsonObject before[2] = {summary("2").value(wire::DataKey).toObject(), summary("1").value(wire::DataKey).toObject()};
    // The documents in the order the steps give, each settled a little later than the one
    // before: a kept return is settled before the return booked ahead of it. All on the day the
    // summaries are asked: in the day's first minutes they are dated from its start, a little
    // ahead of the office's clock (as a till's may be), not on the day before.
    int second = int(qMax<qint64>(-300, -start.time().msecsSinceStartOfDay() / 1000 - 9));
    const auto settledNow = [&]() { return start.addSecs(second += 10).toString("yyyy-MM-dd HH:mm:ss"); };
    QStringList saleIds;
    qint64 sold = 0;
    QList<QPair<QStringList, QString>> kept;
    QStringList handed;
    const QJsonObject handover{{"DeviceId", Device}, {"Type", "2"}, {"UserId", Cashier}, {"TotalCashAmt", 0},
                               {"RechargeAmt", 0}};
    // Her account as her documents tell it, each read as it is booked (cents): a top-up's
    // document says what it brought, and it pays what she owes first; a return's says what it
    // cleared.
    qint64 billsLeftOwing = 0, billsSpent = 0, topUpsCleared = 0, topUpsStored = 0, returnsCleared = 0,
           returnsGaveBack = 0;
    const auto owesByDocuments = [&] { return billsLeftOwing - topUpsCleared - returnsCleared; };
    const auto newest = [&db](const char *sql) {
        return StringUtil::QStringToQJson(db.value(sql).toString());
    };
    const auto back = [&](const QStringList &f, const QString &settled) {
        const QString saleId = f[0] == "free" ? QString() : f.size() > 6 ? saleIds.value(f[6].toInt() - 1) : saleIds.last();
        const QJsonObject reply = giveBackShort(db, saleId, f[1].toInt(), f[2].toDouble(), f[3].toDouble(),
                                                f[5].toDouble(), settled, f[4].toDouble());
        QVERIFY2(ok(reply), qPrintable(reply.value(wire::MessageKey).toString()));
        const QJsonObject document = newest("SELECT return_json FROM sale_return ORDER BY rowid DESC LIMIT 1");
        const qint64 onAccount = cents(document.value("PreAmt").toDouble())
            + qMax<qint64>(0, cents(document.value(wire::ReturnDocument.amountKey).toDouble())
                                  - cents(document.value("ReceAmt").toDouble()));
        const qint64 clearedNow = cents(document.value("OwedClearedAmt").toDouble());
        QVERIFY(clearedNow >= 0 && clearedNow <= onAccount);
        returnsCleared += clearedNow;
        returnsGaveBack += onAccount - clearedNow;
    };
    for (const QString &step : steps.split(' ')) {
        const QStringList f = step.split(':');
        if (f[0] == "sell") {
            const QString saleId = sellOwing(f[1].toInt(), f[2].toDouble(), f[4].toDouble(), f[5].toDouble(),
                                             settledNow(), f[3].toDouble());
            QVERIFY(!saleId.isEmpty());
            saleIds << saleId;
            const QJsonObject bill = newest("SELECT bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1");
            sold += cents(bill.value(wire::SaleDocument.amountKey).toDouble());
            billsLeftOwing +=
                cents(bill.value(wire::SaleDocument.amountKey).toDouble()) - cents(bill.value("ReceAmt").toDouble());
            billsSpent += cents(bill.value("PreAmt").toDouble());
        } else if (f[0] == "guest") {
            saleIds << sell({f[2].toDouble()}, QString(), f[1].toDouble());
            QVERIFY(!saleIds.last().isEmpty());
            sold += cents(f[2].toDouble());
        } else if (f[0] == "top") {
            const QJsonObject reply =
                ask(wire::requestOf(wire::TopUpDocument),
                    {{"ContactId", Store}, {"SOBId", "sob"}, {"CreateUserId", Cashier}, {"DeviceId", Device},
                     {"ClientId", SunYue}, {wire::TopUpDocument.amountKey, f[1].toDouble()}, {"FavAmt", 0},
                     {"TopUpType", f.size() > 2 ? f[2].toInt() : 1}, {wire::SettleTimeKey, settledNow()}});
            QVERIFY2(ok(reply), qPrintable(reply.value(wire::MessageKey).toString()));
            const qint64 brought = cents(db.value("SELECT (amt_cur_receive_cents / 100.0) + (fav_amt_cents / 100.0) FROM client_receive"
                                                  " ORDER BY rowid DESC LIMIT 1").toDouble());
            const qint64 clears = qBound<qint64>(0, owesByDocuments(), brought);
            topUpsCleared += clears;
            topUpsStored += brought - clears;
        } else if (f[0] == "back" || f[0] == "free") {
            back(f, settledNow());
        } else if (f[0] == "keep") {
            kept.append({f, settledNow()});
        } else if (f[0] == "land") {
            for (const auto &k : kept)
                back(k.first, k.second);
            kept.clear();
        } else if (f[0] == "hand") {
            handed << db.value("SELECT shift_id FROM user_shift WHERE user_id = ? AND device_id = ? AND end_date IS NULL",
                               {Cashier, Device}).toString();
            QVERIFY(ok(ask(wire::request::UserShift, handover)));
            openPeriod();
        }
    }
    // The period's figures: the handovers' and the open period's; today's as they stand.
    const auto added = [&](const char *key, bool today) {
        qint64 sum = cents((today ? summary("1") : summary("2")).value(wire::DataKey).toObject().value(key).toDouble());
        if (!today)
            for (const QString &shift : handed)
                sum += cents(StringUtil::QStringToQJson(db.value("SELECT figures_json FROM shift_handover"
                                                                 " WHERE shift_id = ?", {shift}).toString())
                                 .value(key)
                                 .toDouble());
        return sum - cents(before[today ? 1 : 0].value(key).toDouble());
    };
    for (const bool today : {false, true}) {
        const QString moved = QStringList{moneyOf(added("CashAmt", today)), moneyOf(added("BankAmt", today)),
                                          moneyOf(added("PreAmt", today))}.join('|');
        QCOMPARE(moved, tenders);
        const QStringList t = tenders.split('|');
        QCOMPARE(moneyOf(added("TotalAmt", today)), moneyOf(cents(t[0].toDouble() + t[1].toDouble() + t[2].toDouble())));
        QCOMPARE(moneyOf(added("ReturnTotalAmt", today)), returned);
        QCOMPARE(moneyOf(added("FAReceAmt", today)), moneyOf(sold));
    }
    QCOMPARE(moneyOf(balanceCents(db)), balance);
    // Her documents against the account the office keeps: what she owes and what she holds.
    const qint64 owes = owesByDocuments();
    const qint64 holds = topUpsStored + returnsGaveBack - billsSpent;
    QVERIFY2(owes >= 0 && holds >= 0 && (owes == 0 || holds == 0),
             qPrintable(QStringLiteral("owes %1, holds %2").arg(moneyOf(owes), moneyOf(holds))));
    QCOMPARE(moneyOf(holds - owes), balance);
    QCOMPARE(moneyOf(owes), moneyOf(cents(db.value("SELECT rece_amt_cents / 100.0 FROM client WHERE client_id = ?", {SunYue}).toDouble())));
    QCOMPARE(moneyOf(holds), moneyOf(cents(db.value("SELECT pre_amt_cents / 100.0 FROM client WHERE client_id = ?", {SunYue}).toDouble())));
    // Each bill tells the refund dialog what its returns cleared of her debt, as they wrote it.
    QStringList clearedPerBill, writtenPerBill;
    for (const QString &saleId : saleIds) {
        const QJsonObject detail =
            ask(wire::request::QuerySaleDetail, {{"SaleId", saleId}, {"ContactId", Store}});
        clearedPerBill << moneyOf(cents(detail.value(wire::DataKey).toObject().value("RefundedOwedAmt").toDouble()));
        writtenPerBill << moneyOf(cents(db.value("SELECT SUM(" + db.json("return_json") + ")"
                                                 " FROM sale_return WHERE sale_id = ?",
                                                 {db.jsonKey("OwedClearedAmt"), saleId})
                                            .toDouble()));
    }
    QCOMPARE(clearedPerBill.join('|'), cleared);
    QCOMPARE(writtenPerBill.join('|'), cleared);
}

// A database of the version before returns kept what they cleared of a member's debt: at its
// open each return gets it, what it put onto the account clearing what she owed as her account
// stood, in the order the returns were booked (not by the time they were settled), a guest's
// return 0. A return that lacks it in books already up to date gets it too.
void TestBackOfficeReports::earlierReturnsGetWhatTheyClearedOnce()
{
    const QString first = openPeriod();
    FilePeek db(dbPath());
    const QDateTime now = QDateTime::currentDateTime();
    db.exec("UPDATE user_shift SET start_date = ? WHERE shift_id = ?",
            {now.addSecs(-600).toString("yyyy-MM-dd HH:mm:ss"), first});
    db.exec("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = 0 WHERE client_id = ?", {SunYue});
    const QString saleId = sellOwing(2, 1, 0, 3, now.addSecs(-300).toString("yyyy-MM-dd HH:mm:ss"));
    // Booked first, settled last; then one kept by the counter, settled earlier.
    QVERIFY(ok(giveBackShort(db, saleId, 1, 2, 0, 0, now.addSecs(-60).toString("yyyy-MM-dd HH:mm:ss"))));
    QVERIFY(ok(giveBackShort(db, saleId, 1, 2, 0, 0, now.addSecs(-120).toString("yyyy-MM-dd HH:mm:ss"))));
    const QString guestSale = sell({3});
    giveBack(db, guestSale, 1, {3});
    db.dropJsonKey("sale_return", "return_id", "return_json", "OwedClearedAmt");
    db.exec("UPDATE meta SET value = '1' WHERE key = 'schema_version'");
    // Each return's figure, in the order they were booked.
    const auto written = [&db]() {
        QStringList figures;
        for (const QVariantList &row : db.rows("SELECT " + db.json("return_json") + " FROM sale_return ORDER BY rowid",
                                               {db.jsonKey("OwedClearedAmt")}))
            figures << (row.at(0).isNull() ? QString() : row.at(0).toString());
        return figures.join('|');
    };
    QCOMPARE(written(), QStringLiteral("||"));

    m_office.reset();
    m_office.reset(new EmbeddedOffice(m_home->path()));
    QCOMPARE(written(), QStringLiteral("2|1|0"));
    QCOMPARE(db.value("SELECT value FROM meta WHERE key = 'schema_version'").toInt(), bo::SchemaVersion);
    // The figures read now: the sale's 1.00 in cash, the returns' 4.00 onto the account less
    // the 3.00 that cleared the debt, and the guest's 3.00 each way.
    const QJsonObject d = summary("2").value(wire::DataKey).toObject();
    QCOMPARE(cents(d.value("PreAmt").toDouble()), qint64(-100));
    QCOMPARE(cents(d.value("CashAmt").toDouble()), qint64(100));

    db.dropJsonKey("sale_return", "return_id", "return_json", "OwedClearedAmt");
    m_office.reset();
    m_office.reset(new EmbeddedOffice(m_home->path()));
    QCOMPARE(written(), QStringLiteral("2|1|0"));
}

void TestBackOfficeReports::keptDocumentsLandInOneHandover_data()
{
    QTest::addColumn<bool>("loggedInAgain");   // before the kept documents arrive
    QTest::newRow("after the next login") << true;
    QTest::newRow("before the next login") << false;
}

// A sale and a return the counter kept while its period was handed over reach the office
// later, settled at a time of that period: they are booked on their day, in the period open
// now (one is opened where none is), and the next handover counts them; the closed one does
// not change.
void TestBackOfficeReports::keptDocumentsLandInOneHandover()
{
    QFETCH(bool, loggedInAgain);
    const QString first = openPeriod();
    FilePeek db(dbPath());
    const QDateTime now = QDateTime::currentDateTime();
    db.exec("UPDATE user_shift SET start_date = ? WHERE shift_id = ?",
            {now.addSecs(-600).toString("yyyy-MM-dd HH:mm:ss"), first});
    const QString settled = now.addSecs(-60).toString("yyyy-MM-dd HH:mm:ss");
    const QString sold = sellOwing(2, 4, 0, 0);
    const QJsonObject params{{"DeviceId", Device}, {"Type", "2"}, {"UserId", Cashier}, {"TotalCashAmt", 4},
                             {"RechargeAmt", 0}};
    QVERIFY(ok(ask(wire::request::UserShift, params)));
    const QString handed = db.value("SELECT figures_json FROM shift_handover WHERE shift_id = ?", {first}).toString();
    const QString next = loggedInAgain ? openPeriod() : QString();
    QVERIFY(next != first);

    const QString kept = sellOwing(1, 7, 0, 0, settled);
    QVERIFY(!kept.isEmpty());
    QVERIFY(ok(giveBackShort(db, sold, 1, 2, 2, 0, settled)));
    const QString period = db.value("SELECT shift_id FROM sale_bill WHERE sale_id = ?", {kept}).toString();
    QVERIFY(period != first);
    if (loggedInAgain)
        QCOMPARE(period, next);
    QCOMPARE(db.value("SELECT shift_id FROM sale_return WHERE sale_id = ?", {sold}).toString(), period);
    // On its day, at its time.
    QCOMPARE(db.value("SELECT create_date FROM sale_bill WHERE sale_id = ?", {kept}).toString(),
             QString(settled).replace(' ', 'T'));
    // The next login goes on with the period the kept documents opened.
    QCOMPARE(openPeriod(), period);
    const QJsonObject open = summary("2").value(wire::DataKey).toObject();
    QCOMPARE(open.value("SaleCount").toInt(), 1);
    QCOMPARE(open.value("ReturnCount").toInt(), 1);
    QCOMPARE(cents(open.value("CashAmt").toDouble()), qint64(500));
    QJsonObject again = params;
    again.insert("TotalCashAmt", 5);
    QVERIFY(ok(ask(wire::request::UserShift, again)));
    QCOMPARE(db.value("SELECT figures_json FROM shift_handover WHERE shift_id = ?", {first}).toString(), handed);
    const QJsonObject counted = StringUtil::QStringToQJson(
        db.value("SELECT figures_json FROM shift_handover WHERE shift_id = ?", {period}).toString());
    QCOMPARE(counted.value("SaleCount").toInt(), 1);
    QCOMPARE(cents(counted.value("CashAmt").toDouble()), qint64(500));
    // Every document in exactly one handed-over period.
    QCOMPARE(db.value("SELECT COUNT(*) FROM sale_bill b JOIN user_shift s ON s.shift_id = b.shift_id"
                      " WHERE s.end_date IS NULL").toInt(), 0);
    QCOMPARE(db.value("SELECT COUNT(*) FROM sale_return r JOIN user_shift s ON s.shift_id = r.shift_id"
                      " WHERE s.end_date IS NULL").toInt(), 0);
}

void TestBackOfficeReports::billPagesAreDisjointAndComplete_data()
{
    QTest::addColumn<int>("sales");
    QTest::addColumn<int>("returns");
    for (int n : {0, 1, 6, 7, 12})
        QTest::newRow(qPrintable(QString::number(n))) << n << 0;
    QTest::newRow("12 and 1 return") << 12 << 1;
}

void TestBackOfficeReports::billPagesAreDisjointAndComplete()
{
    QFETCH(int, sales);
    QFETCH(int, returns);
    openPeriod();
    QStringList ids;
    for (int i = 0; i < sales; ++i)
        ids << sell({double(i + 1)});
    FilePeek db(dbPath());
    // All in the same second: the order rests on the tiebreak.
    db.exec("UPDATE sale_bill SET create_date = '2026-01-01T10:00:00'");
    if (returns)
        giveBack(db, ids.first(), 1, {1});
    db.exec("UPDATE sale_return SET create_date = '2026-01-01 10:00:00'");
    std::set<QString> seen;
    const int total = sales + returns;
    const int pages = total / 6 + (total % 6 ? 1 : 0);
    for (int page = 1; page <= qMax(1, pages); ++page) {
        const QJsonObject reply = ask(wire::request::QueryBillList, {{"UserId", Cashier}, {"Type", 2}, {"Page", page},
                                                                     {"rp", 6}, {"DeviceId", Device}, {"ContactId", Store}});
        QVERIFY(ok(reply));
        const QJsonArray data = reply.value(wire::DataKey).toArray();
        QCOMPARE(data.last().toObject().value("Count").toInt(), total);
        QCOMPARE(data.size() - 1, total == 0 ? 0 : page < pages ? 6 : total - 6 * (pages - 1));
        for (int i = 0; i + 1 < data.size(); ++i)
            QVERIFY(seen.insert(data.at(i).toObject().value("BillId").toString()).second);
        if (returns && page == 1) {
            bool partly = false;
            for (const QJsonValue &v : data)
                partly = partly || v.toObject().value("BillState") == QJsonValue("1");
            QVERIFY(partly || pages > 1);
        }
    }
    QCOMPARE(int(seen.size()), total);
}

void TestBackOfficeReports::badPagesAndQuotedIdsFindNothing_data()
{
    QTest::addColumn<QJsonObject>("change");
    QTest::addColumn<bool>("answered");
    QTest::newRow("page 0") << QJsonObject{{"Page", 0}} << false;
    QTest::newRow("page -1") << QJsonObject{{"Page", -1}} << false;
    QTest::newRow("page x") << QJsonObject{{"Page", "x"}} << false;
    QTest::newRow("page sql") << QJsonObject{{"Page", "1; DROP TABLE sale_bill"}} << false;
    QTest::newRow("rp 0") << QJsonObject{{"rp", 0}} << false;
    QTest::newRow("rp 1000") << QJsonObject{{"rp", 1000}} << false;
    QTest::newRow("rp 1") << QJsonObject{{"rp", 1}} << true;
    QTest::newRow("page as text") << QJsonObject{{"Page", "1"}} << true;
    QTest::newRow("quoted user id") << QJsonObject{{"UserId", "x' OR '1'='1"}, {"Type", 1}} << true;
}

void TestBackOfficeReports::badPagesAndQuotedIdsFindNothing()
{
    QFETCH(QJsonObject, change);
    QFETCH(bool, answered);
    openPeriod();
    sell({3});
    QJsonObject params{{"UserId", Cashier}, {"Type", 2}, {"Page", 1}, {"rp", 6}, {"DeviceId", Device}, {"ContactId", Store}};
    for (auto it = change.begin(); it != change.end(); ++it)
        params.insert(it.key(), it.value());
    const QJsonObject reply = ask(wire::request::QueryBillList, params);
    QCOMPARE(ok(reply), answered);
    if (change.contains("UserId"))
        QCOMPARE(reply.value(wire::DataKey).toArray().size(), 1);   // only the count: nothing found
    FilePeek db(dbPath());
    QCOMPARE(db.value("SELECT COUNT(*) FROM sale_bill").toInt(), 1);
    // The notice list takes the same page rules, and a quoted store finds nothing.
    QJsonObject notice{{"ContactId", Store}, {"Page", params.value("Page")}, {"rp", params.value("rp")}};
    if (change.contains("UserId"))
        notice.insert("ContactId", "x' OR '1'='1");
    const QJsonObject notices = ask(wire::request::GetGoodsNoticeList, notice);
    QCOMPARE(ok(notices), answered);
    if (change.contains("UserId"))
        QCOMPARE(notices.value(wire::DataKey).toArray().last().toObject().value("Count").toInt(), 0);
}

void TestBackOfficeReports::saleAndReturnDetail()
{
    openPeriod();
    const QString saleId = sell({1, 4}, Member, 2);
    FilePeek db(dbPath());
    const QString returnId = giveBack(db, saleId, 1, {2.5});
    QJsonObject reply = ask(wire::request::QuerySaleDetail, {{"ContactId", Store}, {"SaleId", saleId}});
    QVERIFY(ok(reply));
    QJsonObject d = reply.value(wire::DataKey).toObject();
    QCOMPARE(d.value("BillType").toInt(), 1);
    QVERIFY(d.value("SaleNo").toString().startsWith(QLatin1String(wire::SaleDocument.prefix)));
    QVERIFY(!d.value("CreateDate").toString().isEmpty());
    QCOMPARE(d.value("TotalAmt").toDouble(), 5.0);
    QCOMPARE(d.value("GivechangeAmt").toDouble(), 0.0);
    QVERIFY(!d.value("BankAccountId").toString().isEmpty());
    QVERIFY(!d.value("ClientCode").toString().isEmpty());
    QVERIFY(d.contains("AllIntegral") && d.contains("Balance"));
    QCOMPARE(d.value("ProductList").toArray().at(0).toObject().value("NoReturnCount").toDouble(), 1.0);
    // The same answer serves the return window: its keys, numbers as JSON numbers.
    QCOMPARE(d.value("SaleId").toString(), saleId);
    QCOMPARE(d.value("ClientId").toString(), QString(Member));
    QCOMPARE(d.value("BillState").toString(), QStringLiteral("1"));
    QCOMPARE(d.value("WriteBack").toInt(), 0);
    QVERIFY(d.value("CashAmt").isDouble() && d.value("BankAmt").isDouble() && d.value("ProductCount").isDouble());
    QVERIFY(!d.contains(wire::BillKey));
    const QJsonObject line = d.value("ProductList").toArray().at(0).toObject();
    QVERIFY(!line.value("Id").toString().isEmpty());
    QCOMPARE(line.value("SaleDetailId").toString(), line.value("Id").toString());
    QVERIFY(line.contains("UnitRatio") && line.contains("IsAllowDiscount") && line.value("SaleCount").isDouble());
    // The points the bill gave as it was stored; of a bill stored without them none are
    // sent, so that the counter works them out from its lines.
    QCOMPARE(d.value("TotalPoints"), QJsonValue(0.0));
    db.dropJsonKey("sale_bill", "sale_id", "bill_json", "TotalPoints", {saleId});
    QVERIFY(!ask(wire::request::QuerySaleDetail, {{"ContactId", Store}, {"SaleId", saleId}})
                 .value(wire::DataKey).toObject().contains("TotalPoints"));
    QVERIFY(!ok(ask(wire::request::QuerySaleDetail, {{"ContactId", Branch}, {"SaleId", saleId}})));
    QVERIFY(!ok(ask(wire::request::QuerySaleDetail, {{"ContactId", Store}, {"SaleId", "x' OR '1'='1"}})));
    reply = ask(wire::request::QuerySaleReturnDetail, {{"ContactId", Store}, {"ReturnId", returnId}});
    QVERIFY(ok(reply));
    d = reply.value(wire::DataKey).toObject();
    QCOMPARE(d.value("BillType").toInt(), 2);
    QCOMPARE(d.value("TotalAmt").toDouble(), 2.5);
    QVERIFY(d.value("RelateBillNo").toString().startsWith(QLatin1String(wire::SaleDocument.prefix)));
}

void TestBackOfficeReports::noticesPerStore()
{
    const auto page = [](const QString &store, int p) {
        return ask(wire::request::GetGoodsNoticeList, {{"ContactId", store}, {"Page", p}, {"rp", 8}})
            .value(wire::DataKey)
            .toArray();
    };
    const QJsonArray first = page(Store, 1);
    const int count = first.last().toObject().value("Count").toInt();
    QVERIFY(count > 8);
    QCOMPARE(first.size() - 1, 8);
    QCOMPARE(page(Store, 2).size() - 1, count - 8);
    std::set<int> storeTypes, branchTypes;
    std::set<QString> storeIds;
    for (int p = 1; p <= 2; ++p)
        for (const QJsonValue &v : page(Store, p))
            if (v.toObject().contains("BusiId")) {
                storeTypes.insert(v.toObject().value("BusiType").toInt());
                storeIds.insert(v.toObject().value("BusiId").toString());
            }
    for (const QJsonValue &v : page(Branch, 1))
        if (v.toObject().contains("BusiId")) {
            branchTypes.insert(v.toObject().value("BusiType").toInt());
            QVERIFY(!storeIds.count(v.toObject().value("BusiId").toString()));
        }
    const std::set<int> every{1, 2, 71, 72};
    QVERIFY(storeTypes == every);
    QVERIFY(branchTypes == every);
    const QJsonObject n = first.at(0).toObject();
    const QJsonObject detail =
        ask(wire::request::GetGoodsNoticeDetail, {{"ContactId", Store}, {"BusiId", n.value("BusiId")},
                                                  {"BusiType", QString::number(n.value("BusiType").toInt())}});
    QVERIFY(ok(detail));
    double sum = 0;
    for (const QJsonValue &l : detail.value(wire::DataKey).toArray())
        sum += l.toObject().value("BusiCount").toDouble();
    QCOMPARE(sum, n.value("BusiCount").toDouble());
    QVERIFY(!ok(ask(wire::request::GetGoodsNoticeDetail, {{"ContactId", Branch}, {"BusiId", n.value("BusiId")},
                                                          {"BusiType", QString::number(n.value("BusiType").toInt())}})));
}

void TestBackOfficeReports::confirmOnceMovesStock()
{
    FilePeek db(dbPath());
    for (int type : {1, 2, 71, 72}) {
        const QString busiId = db.value("SELECT busi_id FROM goods_notice WHERE contact_id = ? AND busi_type = ? AND state = 0",
                                        {Store, type}).toString();
        const QString product = db.value("SELECT product_id FROM goods_notice_line WHERE busi_id = ? ORDER BY line_no",
                                         {busiId}).toString();
        const double line = db.value("SELECT busi_count FROM goods_notice_line WHERE busi_id = ? ORDER BY line_no",
                                     {busiId}).toDouble();
        const double before = db.value("SELECT cur_store_count FROM product WHERE product_id = ?", {product}).toDouble();
        const QJsonObject params{{"ContactId", Store}, {"BusiId", busiId}, {"BusiType", QString::number(type)}};
        QVERIFY(ok(ask(wire::request::ConfirmGoods, params)));
        QVERIFY(!ok(ask(wire::request::ConfirmGoods, params)));
        const double after = db.value("SELECT cur_store_count FROM product WHERE product_id = ?", {product}).toDouble();
        const double moved = db.value("SELECT COALESCE(SUM(busi_count), 0) FROM goods_notice_line WHERE busi_id = ?"
                                      " AND product_id = ?", {busiId, product}).toDouble();
        QVERIFY(line > 0);
        QCOMPARE(after - before, (type == 1 || type == 71) ? moved : -moved);
    }
}

void TestBackOfficeReports::confirmRefusals_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("quotedId");
    QTest::newRow("another store's document") << Branch << "" << false;
    QTest::newRow("wrong type") << Store << "72" << false;
    QTest::newRow("unknown type") << Store << "9" << false;
    QTest::newRow("type text") << Store << "x" << false;
    QTest::newRow("quoted id") << Store << "" << true;
}

void TestBackOfficeReports::confirmRefusals()
{
    QFETCH(QString, store);
    QFETCH(QString, type);
    QFETCH(bool, quotedId);
    FilePeek db(dbPath());
    const QString busiId = db.value("SELECT busi_id FROM goods_notice WHERE contact_id = ? AND busi_type = 1", {Store}).toString();
    const double stock = db.value("SELECT SUM(cur_store_count) FROM product").toDouble();
    const QJsonObject params{{"ContactId", store},
                             {"BusiId", quotedId ? QStringLiteral("x' OR '1'='1") : busiId},
                             {"BusiType", type.isEmpty() ? QStringLiteral("1") : type}};
    QVERIFY(!ok(ask(wire::request::ConfirmGoods, params)));
    QCOMPARE(db.value("SELECT COUNT(*) FROM goods_notice WHERE state = 1").toInt(), 0);
    QCOMPARE(db.value("SELECT SUM(cur_store_count) FROM product").toDouble(), stock);
}

void TestBackOfficeReports::tipCountsWhatIsNew()
{
    const auto tip = [](const QString &last) {
        return ask(wire::request::GetGoodsNoticeForTip, {{"LastDateTime", last}, {"ContactId", Store}})
            .value(wire::DataKey)
            .toObject();
    };
    QJsonObject t = tip("");
    const int total = t.value("TotalNoticeCount").toInt();
    QCOMPARE(t.value("TipCount").toInt(), total);
    const QString stamp = t.value("LastQueryDateTime").toString();
    QVERIFY(stamp.toLongLong() > 0);
    t = tip(stamp);
    QCOMPARE(t.value("TipCount").toInt(), 0);
    QCOMPARE(t.value("LastQueryDateTime").toString(), stamp);
    FilePeek db(dbPath());
    db.exec("INSERT INTO goods_notice(busi_id, contact_id, busi_type, busi_no, audit_date, busi_count, pending_ms)"
            " VALUES ('new-one', ?, 71, 'DR0099', '2026-12-13 09:00:00', 3, ?)",
            {Store, stamp.toLongLong() + 1});
    t = tip(stamp);
    QCOMPARE(t.value("TipCount").toInt(), 1);
    QCOMPARE(t.value("TotalNoticeCount").toInt(), total + 1);
    QCOMPARE(t.value("BusiType").toInt(), 71);
    QCOMPARE(t.value("BusiNo").toString(), QStringLiteral("DR0099"));
    QVERIFY(!ask(wire::request::GetGoodsNoticeForTip, {{"LastDateTime", "1 OR 1=1"}, {"ContactId", Store}})
                 .value(wire::SuccessKey).toString().contains("true"));
    QVERIFY(ok(ask(wire::request::EditNoticeState, {})));
}

QTEST_GUILESS_MAIN(TestBackOfficeReports)
#include "tst_backoffice_reports.moc"
