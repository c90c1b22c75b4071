// The embedded back office decides each document against its books as they stand when it
// books it, whatever the counter believed when it settled: a member who holds stored value
// is never let owe, and never spends more than she holds, on a bill posted at once or kept by
// the counter (a kept bill refused is recorded, and refused again under its key); a document's
// time lies between the cashier's first period at the till and the office's clock; her account
// is one balance; what comes back of a bill goes onto the bill's own member only; and every
// document takes its place in the office's own booking order.
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "ShiftOffice.h"
#include "TestHome.h"
#include "Wire.h"

#include <QThread>
#include <QtTest>
#include <memory>

using namespace ShiftOffice;

namespace {

// A counter's document or a request as the wire names it.
template <typename Request>
QJsonObject ask(const Request &request, const QJsonObject &params)
{
    const wire::KnownRequest known = wire::requestOf(request);
    return ShiftOffice::ask(QString::fromLatin1(known.method), params, QString::fromLatin1(known.route),
                            QString::fromLatin1(known.service));
}

const QString SunYue = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d05");
const QString ZhaoXue = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d04");

QString moneyOf(qint64 c)
{
    return QString::number(c / 100.0, 'f', 2);
}

QString payDigits(double cash, double pre)
{
    QString payType;
    if (pre > 0)
        payType += '3';
    if (cash > 0 || pre <= 0)
        payType += '1';
    return payType;
}

// A bill of one box of crackers for `clientId` (or a guest): cash and stored value paid, the
// rest owed; kept: posted from the counter's ledger.
QJsonObject crackersBill(const QString &clientId, double cash, double pre, double owed, bool kept,
                         const QString &key = QString())
{
    const double due = cash + pre + owed;
    const QJsonObject line{{"ProductId", "p-cola"}, {"UnitId", "u-cola"}, {"BarCode", "6901234567892"},
                           {"ProductName", "可乐 550ml"}, {"SaleCount", 1}, {"SalePrice", due},
                           {"DiscountRate", 100}, {"DiscountPrice", due}, {"SaleAmt", due}, {"AfterAmt", due}};
    QJsonObject bill{{"ContactId", Store}, {"UserId", Cashier}, {"DeviceId", Device}, {"SOBId", "sob"},
                     {"ClientId", clientId}, {"payType", payDigits(cash, pre)}, {"SaleAmt", due},
                     {wire::SaleDocument.amountKey, due}, {"ReceAmt", cash + pre}, {"CashAmt", cash},
                     {"BankAmt", 0},
                     {"PreAmt", pre}, {"AlipayAmt", 0}, {"WeChatAmt", 0}, {"GivechangeAmt", -owed},
                     {"ProductCount", 1}, {"TotalPoints", 0},
                     {wire::BillKey, key.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : key},
                     {wire::SettleTimeKey, QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss")},
                     {"ProductList", QJsonArray{line}}};
    if (kept)
        bill.insert(wire::KeptKey, 1);
    return bill;
}

// A return of the bill's one piece: `cash` back in cash, `pre` to stored value, the rest of
// `due` short onto the account of `clientId`.
QJsonObject returnOf(FilePeek &db, const QString &saleId, const QString &clientId, double due, double cash,
                     double pre)
{
    QJsonObject line{{"ProductId", "p-cola"}, {"UnitId", "u-cola"}, {"ReturnCount", 1}, {"ReturnAmt", due}};
    if (!saleId.isEmpty()) {
        line.insert("Id", db.value("SELECT line_id FROM sale_line WHERE sale_id = ?", {saleId}).toString());
    } else {
        // A free return takes back a product of the store: a pack of tissues.
        line.insert("ProductId", db.value("SELECT product_id FROM product_unit WHERE contact_id = ? AND bar_code = ?",
                                          {Store, "6907890123458"}).toString());
        line.insert("UnitId", db.value("SELECT unit_id FROM product_unit WHERE contact_id = ? AND bar_code = ?",
                                       {Store, "6907890123458"}).toString());
    }
    return QJsonObject{{"ContactId", Store}, {"UserId", Cashier}, {"DeviceId", Device}, {"SOBId", "sob"},
                       {"SaleId", saleId}, {"ClientId", clientId}, {"payType", payDigits(cash, pre)},
                       {"CashAmt", cash}, {"BankAmt", 0}, {"PreAmt", pre}, {"ReceAmt", cash + pre},
                       {wire::ReturnDocument.amountKey, due}, {"ReturnAmt", due}, {"ProductCount", 1},
                       {"ProductList", QJsonArray{line}}};
}

qint64 balanceOf(FilePeek &db, const QString &clientId)
{
    return cents(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {clientId}).toDouble());
}

// Her account as one balance: never holding and owing at once.
bool oneBalance(FilePeek &db, const QString &clientId)
{
    return db.value("SELECT (pre_amt_cents / 100.0) > 0.005 AND (rece_amt_cents / 100.0) > 0.005 FROM client WHERE client_id = ?", {clientId}).toInt()
        == 0;
}

void setBalance(FilePeek &db, const QString &clientId, double balance)
{
    QVERIFY(db.exec("UPDATE client SET pre_amt_cents = CAST(round(CAST(? AS DOUBLE PRECISION) * 100) AS BIGINT), rece_amt_cents = CAST(round(CAST(? AS DOUBLE PRECISION) * 100) AS BIGINT) WHERE client_id = ?",
                    {qMax(balance, 0.0), qMax(-balance, 0.0), clientId}));
}

} // namespace

class TestBackOfficeAccount : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void billDecidedAgainstTheBooks_data();
    void billDecidedAgainstTheBooks();
    void keptBillLandsAfterAReturn();
    void twoBillsAtOnceSpendTheLastOnce();
    void returnGoesToTheBillsMember_data();
    void returnGoesToTheBillsMember();
    void everyDocumentTakesItsPlaceOnce();
    void keptTopUpAndReturnOutOfTime();

private:
    QString dbPath() const { return m_office->office().databasePath(); }
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
};

void TestBackOfficeAccount::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
    QVERIFY(!openPeriod().isEmpty());
}

void TestBackOfficeAccount::cleanup()
{
    m_office.reset();
    m_home.reset();
}

void TestBackOfficeAccount::billDecidedAgainstTheBooks_data()
{
    QTest::addColumn<double>("before");     // her account as the books hold it (below 0: owed)
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("pre");
    QTest::addColumn<double>("owed");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("owingAllowed");   // the store's "IsAllowMemberOW"
    QTest::addColumn<QString>("settled");     // the counter's time: "" now, "+n"/"-n" seconds from now, or a date
    QTest::addColumn<QString>("refusal");     // empty: booked
    QTest::addColumn<QString>("after");
    const QString cardShort = QStringLiteral("会员储值卡余额不足，请改用其他方式付款");
    const QString holdsValue = QStringLiteral("储值卡有余额，不允许欠款结算");
    const QString noOwing = QStringLiteral("本店不允许会员欠款");
    // The counter still showed her 30.00 debt; a return since cleared it and gave back 1.80.
    QTest::newRow("holds 1.80, asked to owe") << 1.80 << 2.80 << 0.0 << 10.00 << false << true << "" << holdsValue
                                              << "1.80";
    QTest::newRow("holds 1.80, asked to owe, kept") << 1.80 << 2.80 << 0.0 << 10.00 << true << true << "" << holdsValue
                                                    << "1.80";
    QTest::newRow("holds 1.80, spends it and owes the rest") << 1.80 << 1.00 << 1.80 << 10.00 << false << true << ""
                                                             << "" << "-10.00";
    QTest::newRow("spends more than she holds") << 3.00 << 0.0 << 5.00 << 0.0 << false << true << "" << cardShort
                                                << "3.00";
    // She held 80.00 when the counter kept the bill: another till spent it before it landed.
    QTest::newRow("spends more than she holds, kept") << 3.00 << 0.0 << 5.00 << 0.0 << true << true << "" << cardShort
                                                      << "3.00";
    QTest::newRow("spends from a debt, kept") << -4.00 << 1.00 << 2.00 << 0.0 << true << true << "" << cardShort
                                              << "-4.00";
    QTest::newRow("owes where the store lets none owe, kept") << 0.0 << 2.80 << 0.0 << 10.00 << true << false << ""
                                                              << noOwing << "0.00";
    QTest::newRow("owes, owes more") << -30.00 << 2.80 << 0.0 << 10.00 << false << true << "" << "" << "-40.00";
    QTest::newRow("owes, owes more, kept") << -30.00 << 2.80 << 0.0 << 10.00 << true << true << "-120" << ""
                                           << "-40.00";
    QTest::newRow("holds, pays in cash") << 5.00 << 12.80 << 0.0 << 0.0 << false << true << "" << "" << "5.00";
    QTest::newRow("spends exactly what she holds") << 12.80 << 0.0 << 12.80 << 0.0 << false << true << "" << ""
                                                   << "0.00";
    QTest::newRow("spends exactly what she holds, kept") << 12.80 << 0.0 << 12.80 << 0.0 << true << true << "-300"
                                                         << "" << "0.00";
    // The counter's time: a few minutes ahead of the office is a clock set by hand; a bill
    // dated past the office's clock by more, or before the cashier's first period at the till,
    // was not settled then, and its number would take a day it never had.
    QTest::newRow("a clock a few minutes ahead, kept") << 5.00 << 12.80 << 0.0 << 0.0 << true << true << "+300" << ""
                                                       << "5.00";
    QTest::newRow("dated after the office's clock, kept") << 5.00 << 12.80 << 0.0 << 0.0 << true << true << "+900"
                                                          << "晚于后台时间" << "5.00";
    QTest::newRow("dated 2099, kept") << 5.00 << 12.80 << 0.0 << 0.0 << true << true << "2099-12-31 10:00:00"
                                      << "晚于后台时间" << "5.00";
    QTest::newRow("dated after the office's clock") << 5.00 << 12.80 << 0.0 << 0.0 << false << true << "+900"
                                                    << "晚于后台时间" << "5.00";
    QTest::newRow("dated before the cashier's first period at the till, kept") << 5.00 << 12.80 << 0.0 << 0.0 << true << true
                                                    << "2001-01-01 10:00:00" << "早于该收银员在本机的登录期间" << "5.00";
}

// What the counter was shown does not decide: the books as they stand when the bill is
// booked do. Refused, nothing of the bill is booked; booked, the office's answer tells the
// account as the booking left it.
void TestBackOfficeAccount::billDecidedAgainstTheBooks()
{
    QFETCH(double, before);
    QFETCH(double, cash);
    QFETCH(double, pre);
    QFETCH(double, owed);
    QFETCH(bool, kept);
    QFETCH(bool, owingAllowed);
    QFETCH(QString, settled);
    QFETCH(QString, refusal);
    QFETCH(QString, after);
    FilePeek db(dbPath());
    setBalance(db, SunYue, before);
    QVERIFY(db.exec("UPDATE sys_config SET value = ? WHERE code = 'IsAllowMemberOW'", {owingAllowed ? "1" : "0"}));
    const auto counted = [&db] {
        return db.value("SELECT (SELECT COUNT(*) FROM sale_bill) || '/' || (SELECT COUNT(*) FROM sale_line) || '/'"
                        " || (SELECT COUNT(*) FROM bill_counter) || '/' || (SELECT COALESCE(SUM(last_no), 0) FROM bill_counter)"
                        " || '/' || (SELECT COUNT(*) FROM sale_client_key) || '/' || (SELECT COALESCE(SUM(cur_store_count), 0)"
                        " FROM product)")
            .toString();
    };
    const QString books = counted();
    QJsonObject bill = crackersBill(SunYue, cash, pre, owed, kept);
    if (!settled.isEmpty()) {
        const bool offset = settled.size() < 8;
        bill.insert(wire::SettleTimeKey, offset ? QDateTime::currentDateTime().addSecs(settled.toLongLong())
                                                     .toString("yyyy-MM-dd HH:mm:ss")
                                               : settled);
    }
    const QJsonObject reply = ask(wire::SaleDocument, bill);
    const QString key = bill.value(wire::BillKey).toString();
    const QString recorded =
        db.value("SELECT cause FROM refused_document WHERE kind = 'sale' AND client_key = ?", {key}).toString();
    if (refusal.isEmpty()) {
        QVERIFY2(ServerReply::isSuccess(reply), qPrintable(reply.value(wire::MessageKey).toString()));
        QVERIFY(counted() != books);
        QCOMPARE(moneyOf(cents(reply.value(wire::DataKey).toObject().value("Balance").toDouble())), after);
        QCOMPARE(recorded, QString());
    } else {
        // Refused: nothing of it is booked (no bill, number, stock or key), and where the counter
        // kept it the refusal is recorded with its cause, the only row it writes.
        QVERIFY(!ServerReply::isSuccess(reply));
        QVERIFY2(reply.value(wire::MessageKey).toString().contains(refusal), qPrintable(reply.value(wire::MessageKey).toString()));
        QCOMPARE(counted(), books);
        QCOMPARE(recorded, kept ? reply.value(wire::MessageKey).toString() : QString());
    }
    QCOMPARE(moneyOf(balanceOf(db, SunYue)), after);
    QVERIFY(oneBalance(db, SunYue));

    // The same bill posted again (the counter lost the answer) gets the same answer, whatever
    // her account holds now: a kept bill refused stays refused, one booked stays booked once.
    setBalance(db, SunYue, 100.00);
    QVERIFY(db.exec("UPDATE sys_config SET value = '1' WHERE code = 'IsAllowMemberOW'"));
    const QJsonObject again = ask(wire::SaleDocument, bill);
    if (kept || refusal.isEmpty()) {
        QCOMPARE(ServerReply::isSuccess(again), ServerReply::isSuccess(reply));
        QCOMPARE(again.value(wire::MessageKey).toString(), reply.value(wire::MessageKey).toString());
        QCOMPARE(again.value(wire::DataKey).toObject().value("SaleId"), reply.value(wire::DataKey).toObject().value("SaleId"));
    }
    QCOMPARE(db.value("SELECT COUNT(*) FROM refused_document WHERE client_key = ?", {key}).toInt(),
             kept && !refusal.isEmpty() ? 1 : 0);
}

// 李强's day: he owes 30.00; a free return of 31.80 onto his account clears it and gives back
// 1.80. A bill the counter settled before it knew (12.80: 2.80 in cash, 10.00 owed) and kept
// lands after the return: he holds stored value now, so the office refuses it as it refuses
// the same bill settled at once; a bill that pays what he holds first is booked.
void TestBackOfficeAccount::keptBillLandsAfterAReturn()
{
    FilePeek db(dbPath());
    setBalance(db, SunYue, -30.00);
    const QJsonObject back = returnOf(db, QString(), SunYue, 31.80, 0, 0);
    const QJsonObject returned = ask(wire::ReturnDocument, back);
    QVERIFY2(ServerReply::isSuccess(returned), qPrintable(returned.value(wire::MessageKey).toString()));
    QCOMPARE(db.value("SELECT " + db.json("return_json") + " FROM sale_return ORDER BY book_seq DESC LIMIT 1",
                      {db.jsonKey("OwedClearedAmt")})
                 .toDouble(),
             30.0);
    QCOMPARE(moneyOf(balanceOf(db, SunYue)), QStringLiteral("1.80"));
    QVERIFY(oneBalance(db, SunYue));

    const QJsonObject atOnce = ask(wire::SaleDocument, crackersBill(SunYue, 2.80, 0, 10.00, false));
    QCOMPARE(atOnce.value(wire::MessageKey).toString(), QStringLiteral("储值卡有余额，不允许欠款结算"));
    const QJsonObject kept = ask(wire::SaleDocument, crackersBill(SunYue, 2.80, 0, 10.00, true));
    QCOMPARE(kept.value(wire::MessageKey).toString(), QStringLiteral("储值卡有余额，不允许欠款结算"));
    QCOMPARE(moneyOf(balanceOf(db, SunYue)), QStringLiteral("1.80"));
    const QJsonObject keptPaying = ask(wire::SaleDocument, crackersBill(SunYue, 1.00, 1.80, 10.00, true));
    QVERIFY2(ServerReply::isSuccess(keptPaying), qPrintable(keptPaying.value(wire::MessageKey).toString()));
    QCOMPARE(moneyOf(balanceOf(db, SunYue)), QStringLiteral("-10.00"));
    QVERIFY(oneBalance(db, SunYue));
}

// Two tills spend her last 10.00 at the same moment: the office books one and refuses the
// other, and her account never goes below what the rules allow.
void TestBackOfficeAccount::twoBillsAtOnceSpendTheLastOnce()
{
    FilePeek db(dbPath());
    setBalance(db, SunYue, 10.00);
    EmbeddedBackOffice &office = m_office->office();
    QString replies[2];
    QList<QThread *> tills;
    for (int i = 0; i < 2; ++i) {
        const QString params = QString::fromUtf8(
            QJsonDocument(crackersBill(SunYue, 0, 10.00, 0, false)).toJson(QJsonDocument::Compact));
        tills << QThread::create([&office, params, &replies, i] {
            replies[i] = office.post(wire::SaleDocument.service, wire::SaleDocument.method, params,
                                      wire::SaleDocument.route);
        });
    }
    for (QThread *till : tills)
        till->start();
    for (QThread *till : tills) {
        QVERIFY(till->wait(60000));
        delete till;
    }
    int booked = 0;
    QStringList refusals;
    for (const QString &reply : replies) {
        const QJsonObject r = QJsonDocument::fromJson(reply.toUtf8()).object();
        if (ServerReply::isSuccess(r))
            ++booked;
        else
            refusals << r.value(wire::MessageKey).toString();
    }
    QCOMPARE(booked, 1);
    QCOMPARE(refusals, QStringList{QStringLiteral("会员储值卡余额不足，请改用其他方式付款")});
    QCOMPARE(moneyOf(balanceOf(db, SunYue)), QStringLiteral("0.00"));
}

void TestBackOfficeAccount::returnGoesToTheBillsMember_data()
{
    QTest::addColumn<QString>("billMember");     // "" a guest's bill, "-" no bill (a free return)
    QTest::addColumn<QString>("returnMember");
    QTest::addColumn<bool>("booked");
    QTest::newRow("her bill, another member named") << SunYue << ZhaoXue << false;
    QTest::newRow("a guest's bill, a member named") << "" << ZhaoXue << false;
    QTest::newRow("her bill, her on it") << SunYue << SunYue << true;
    QTest::newRow("her bill, no member on it") << SunYue << "" << true;
    QTest::newRow("a free return names whom it likes") << "-" << ZhaoXue << true;
}

// 孙悦's bill (1.00 in cash, 3.00 owed) comes back with 1.00 in cash: only onto her account
// may the rest go. Another member named would gain 3.00 while 孙悦 still owed for goods that
// all came back: refused whole, nothing booked.
void TestBackOfficeAccount::returnGoesToTheBillsMember()
{
    QFETCH(QString, billMember);
    QFETCH(QString, returnMember);
    QFETCH(bool, booked);
    FilePeek db(dbPath());
    setBalance(db, SunYue, 0);
    setBalance(db, ZhaoXue, 80.00);
    QString saleId;
    if (billMember != "-") {
        const QJsonObject sold =
            ask(wire::SaleDocument, crackersBill(billMember, 1.00, 0, billMember.isEmpty() ? 0 : 3.00, false));
        QVERIFY2(ServerReply::isSuccess(sold), qPrintable(sold.value(wire::MessageKey).toString()));
        saleId = sold.value(wire::DataKey).toObject().value("SaleId").toString();
    }
    const qint64 sunYue = balanceOf(db, SunYue), zhaoXue = balanceOf(db, ZhaoXue);
    const double due = billMember.isEmpty() ? 1.00 : 4.00;
    const QJsonObject reply =
        ask(wire::ReturnDocument, returnOf(db, saleId, returnMember, due, 1.00, 0));
    QCOMPARE(ServerReply::isSuccess(reply), booked);
    if (!booked) {
        QCOMPARE(reply.value(wire::MessageKey).toString(), QStringLiteral("退货会员须是原销售单的会员"));
        QCOMPARE(db.value("SELECT COUNT(*) FROM sale_return").toInt(), 0);
        QCOMPARE(db.value("SELECT no_return_count FROM sale_line WHERE sale_id = ?", {saleId}).toDouble(), 1.0);
        QCOMPARE(balanceOf(db, SunYue), sunYue);
        QCOMPARE(balanceOf(db, ZhaoXue), zhaoXue);
    } else if (returnMember == SunYue) {
        QCOMPARE(moneyOf(balanceOf(db, SunYue)), QStringLiteral("0.00"));
    }
}

// Bills, returns, top-ups and handovers each take the next place in one booking order, with
// the office's own time, once: a repeat of a keyed document takes none, a refusal none.
void TestBackOfficeAccount::everyDocumentTakesItsPlaceOnce()
{
    FilePeek db(dbPath());
    setBalance(db, SunYue, 0);
    const QJsonObject bill = crackersBill(SunYue, 1.00, 0, 3.00, false);
    const QJsonObject sold = ask(wire::SaleDocument, bill);
    QVERIFY(ServerReply::isSuccess(sold));
    QJsonObject again = bill;
    again.insert(wire::KeptKey, 1);   // the same bill, posted again from the ledger
    QCOMPARE(ask(wire::SaleDocument, again).value(wire::DataKey).toObject().value("SaleId"),
             sold.value(wire::DataKey).toObject().value("SaleId"));
    QVERIFY(!ServerReply::isSuccess(ask(wire::SaleDocument, crackersBill(SunYue, 0, 50.00, 0, false))));
    const QJsonObject topped =
        ask(wire::TopUpDocument,
            {{"ContactId", Store}, {"SOBId", "sob"}, {"CreateUserId", Cashier}, {"DeviceId", Device},
             {"ClientId", SunYue}, {wire::TopUpDocument.amountKey, 5}, {"FavAmt", 0}, {"TopUpType", 1}});
    QVERIFY(ServerReply::isSuccess(topped));
    const QString saleId = sold.value(wire::DataKey).toObject().value("SaleId").toString();
    QVERIFY(ServerReply::isSuccess(ask(wire::ReturnDocument, returnOf(db, saleId, SunYue, 4.00, 1.00, 0))));
    QVERIFY(ServerReply::isSuccess(ask(wire::request::UserShift, {{"DeviceId", Device}, {"Type", "2"}, {"UserId", Cashier},
                                                                  {"TotalCashAmt", 0}, {"RechargeAmt", 0}})));
    QStringList places;
    for (const QVariantList &row : db.rows(
             "SELECT kind FROM ("
             " SELECT 'bill' AS kind, book_seq, booked_at FROM sale_bill WHERE client_id = ?"
             " UNION ALL SELECT 'top-up', book_seq, booked_at FROM client_receive WHERE client_id = ?"
             " UNION ALL SELECT 'return', book_seq, booked_at FROM sale_return WHERE client_id = ?"
             " UNION ALL SELECT 'handover', book_seq, booked_at FROM shift_handover) AS documents"
             " WHERE book_seq IS NOT NULL AND booked_at IS NOT NULL ORDER BY book_seq", {SunYue, SunYue, SunYue}))
        places << row.at(0).toString();
    QCOMPARE(places.join(' '), QStringLiteral("bill top-up return handover"));
    // One counter over every kind: no two documents share a place.
    QCOMPARE(db.value("SELECT COUNT(*) - COUNT(DISTINCT book_seq) FROM (SELECT book_seq FROM sale_bill"
                      " UNION ALL SELECT book_seq FROM sale_return UNION ALL SELECT book_seq FROM client_receive"
                      " UNION ALL SELECT book_seq FROM shift_handover) AS places").toInt(), 0);
    // The top-up paid the 3.00 owed; the return puts 3.00 onto the account as stored value.
    QCOMPARE(moneyOf(balanceOf(db, SunYue)), QStringLiteral("5.00"));
}

// A top-up and a return the counter kept are decided as a bill is: dated past the office's
// clock, or before the cashier's first period at the till, each is refused with its cause,
// recorded under its key (refused again when posted again), and moves nothing; in time, booked.
void TestBackOfficeAccount::keptTopUpAndReturnOutOfTime()
{
    FilePeek db(dbPath());
    setBalance(db, SunYue, 0);
    const QJsonObject sold = ask(wire::SaleDocument, crackersBill(SunYue, 4.00, 0, 0, false));
    QVERIFY(ServerReply::isSuccess(sold));
    const QString saleId = sold.value(wire::DataKey).toObject().value("SaleId").toString();
    const QString late = QDateTime::currentDateTime().addDays(1).toString("yyyy-MM-dd HH:mm:ss");
    QJsonObject topUp{{"ContactId", Store}, {"SOBId", "sob"}, {"CreateUserId", Cashier}, {"DeviceId", Device},
                      {"ClientId", SunYue}, {wire::TopUpDocument.amountKey, 5}, {"FavAmt", 0}, {"TopUpType", 1},
                      {wire::ReceiveKey, "topup-late"}, {wire::SettleTimeKey, late}, {wire::KeptKey, 1}};
    QJsonObject back = returnOf(db, saleId, SunYue, 4.00, 4.00, 0);
    back.insert(wire::BillKey, "return-early");
    back.insert(wire::SettleTimeKey, "2001-01-01 10:00:00");
    back.insert(wire::KeptKey, 1);
    const struct { QJsonObject params; const wire::DocumentKind *kind; const char *cause; } documents[] = {
        {topUp, &wire::TopUpDocument, "晚于后台时间"},
        {back, &wire::ReturnDocument, "早于该收银员在本机的登录期间"}};
    for (const auto &d : documents) {
        const QJsonObject refused = ask(*d.kind, d.params);
        QVERIFY2(!ServerReply::isSuccess(refused) && refused.value(wire::MessageKey).toString().contains(QString::fromUtf8(d.cause)),
                 qPrintable(refused.value(wire::MessageKey).toString()));
        QCOMPARE(db.value("SELECT cause FROM refused_document WHERE kind = ?", {d.kind->counter}).toString(),
                 refused.value(wire::MessageKey).toString());
        QCOMPARE(ask(*d.kind, d.params).value(wire::MessageKey), refused.value(wire::MessageKey));
    }
    QCOMPARE(db.value("SELECT COUNT(*) FROM client_receive WHERE client_id = ?", {SunYue}).toInt(), 0);
    QCOMPARE(db.value("SELECT COUNT(*) FROM sale_return").toInt(), 0);
    QCOMPARE(db.value("SELECT no_return_count FROM sale_line WHERE sale_id = ?", {saleId}).toDouble(), 1.0);
    QCOMPARE(moneyOf(balanceOf(db, SunYue)), QStringLiteral("0.00"));
    // In time, under keys of their own: booked.
    topUp.insert(wire::ReceiveKey, "topup-now");
    topUp.insert(wire::SettleTimeKey, QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"));
    back.insert(wire::BillKey, "return-now");
    back.insert(wire::SettleTimeKey, QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(ServerReply::isSuccess(ask(wire::TopUpDocument, topUp)));
    QVERIFY(ServerReply::isSuccess(ask(wire::ReturnDocument, back)));
    QCOMPARE(moneyOf(balanceOf(db, SunYue)), QStringLiteral("5.00"));
}

QTEST_MAIN(TestBackOfficeAccount)
#include "tst_backoffice_account.moc"
