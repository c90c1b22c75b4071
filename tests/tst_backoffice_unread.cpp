// The period's figures of the embedded back office over books holding a return whose
// figures cannot be known: its stored text no longer reads, or it put something onto its
// member's account without saying what of it cleared her debt. Each is booked through the
// office's own requests, then spoilt in the books; the figures of both periods and of the
// handover are then what they were before it was booked, and it is named. A bill or a
// top-up whose text no longer reads still counts: what it took is booked in its columns.
// Runs on SQLite books and, as tst_backoffice_unread_pg, on PostgreSQL books.
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "LogCapture.h"
#include "ShiftOffice.h"
#include "TestHome.h"
#include "Wire.h"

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

// Every figure of a summary the counter reads, money in cents.
const char *const FigureKeys[] = {"SaleCount",      "FAReceAmt",       "CashAmt",        "BankAmt",
                                  "PreAmt",         "AlipayAmt",       "WeChatAmt",      "TotalAmt",
                                  "ReturnCount",    "ReturnTotalAmt",  "ClientTopUpAmt", "ClientGivingAmt",
                                  "PreCashAmt",     "PreBankAmt",      "PreAlipayAmt",   "PreWeChatAmt"};

QString figuresOf(const QJsonObject &data)
{
    QStringList figures;
    for (const char *key : FigureKeys)
        figures << QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(cents(data.value(QLatin1String(key)).toDouble()));
    for (const QJsonValue &entry : data.value("PreDetail").toArray())
        figures << QStringLiteral("PreDetail%1=%2")
                       .arg(entry.toObject().value("AccountType").toInt())
                       .arg(cents(entry.toObject().value("AmtCurReceive").toDouble()));
    return figures.join(' ');
}

QStringList unreadOf(const QJsonObject &data)
{
    QStringList names;
    for (const QJsonValue &entry : data.value("UnreadBills").toArray())
        names << entry.toString();
    return names;
}

QString payTypeOf(double cash, double pre)
{
    return pre > 0 ? (cash > 0 ? QStringLiteral("31") : QStringLiteral("3")) : QStringLiteral("1");
}

// 孙悦's bill of `pieces` colas through the office's "addSale": cash, stored value, the rest owed.
QString sellToSunYue(int pieces, double cash, double pre, double owed)
{
    const double due = cash + pre + owed;
    const QJsonObject line{{"ProductId", "p-cola"}, {"UnitId", "u-cola"}, {"BarCode", "6901234567892"},
                           {"ProductName", "可乐 550ml"}, {"SaleCount", pieces}, {"SalePrice", due / pieces},
                           {"DiscountRate", 100}, {"DiscountPrice", due / pieces}, {"SaleAmt", due},
                           {"AfterAmt", due}};
    const QJsonObject bill{{"ContactId", Store}, {"UserId", Cashier}, {"DeviceId", Device}, {"SOBId", "sob"},
                           {"ClientId", SunYue}, {"payType", payTypeOf(cash, pre)}, {"SaleAmt", due},
                           {wire::SaleDocument.amountKey, due}, {"ReceAmt", cash + pre}, {"CashAmt", cash}, {"BankAmt", 0},
                           {"PreAmt", pre}, {"AlipayAmt", 0}, {"WeChatAmt", 0}, {"GivechangeAmt", -owed},
                           {"ProductCount", pieces}, {"TotalPoints", 0}, {"ProductList", QJsonArray{line}}};
    return ask(wire::SaleDocument, bill).value(wire::DataKey).toObject().value("SaleId").toString();
}

// A return of `pieces` of the bill through the office's "addSaleReturn", with 孙悦 on it:
// `cash` back in cash, the rest of `due` short onto her account.
QJsonObject giveBack(FilePeek &db, const QString &saleId, int pieces, double due, double cash)
{
    const QString lineId = db.value("SELECT line_id FROM sale_line WHERE sale_id = ?", {saleId}).toString();
    const QJsonObject doc{{"ContactId", Store}, {"UserId", Cashier}, {"DeviceId", Device}, {"SOBId", "sob"},
                          {"SaleId", saleId}, {"ClientId", SunYue}, {"payType", "1"}, {"CashAmt", cash},
                          {"BankAmt", 0}, {"PreAmt", 0}, {"ReceAmt", cash},
                          {wire::ReturnDocument.amountKey, due}, {"ReturnAmt", due},
                          {"ProductCount", pieces},
                          {"ProductList", QJsonArray{QJsonObject{{"Id", lineId}, {"ProductId", "p-cola"},
                                                                 {"UnitId", "u-cola"}, {"ReturnCount", pieces},
                                                                 {"ReturnAmt", due}}}}};
    return ask(wire::ReturnDocument, doc);
}

QJsonObject topUpSunYue(double amount, double gift, int type)
{
    return ask(wire::TopUpDocument,
               {{"ContactId", Store}, {"SOBId", "sob"}, {"CreateUserId", Cashier}, {"DeviceId", Device},
                {"ClientId", SunYue}, {wire::TopUpDocument.amountKey, amount}, {"FavAmt", gift}, {"TopUpType", type}});
}

} // namespace

class TestBackOfficeUnread : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void documentsLeftOutAreNamed_data();
    void documentsLeftOutAreNamed();

private:
    QString dbPath() const { return m_office->office().databasePath(); }
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
};

void TestBackOfficeUnread::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
}

void TestBackOfficeUnread::cleanup()
{
    m_office.reset();
    m_home.reset();
}

void TestBackOfficeUnread::documentsLeftOutAreNamed_data()
{
    // document: what is booked after the period's other documents (a bill of 孙悦's paid
    // 4.00 in cash, owing 6.00, and a guest's bill of 12.50 in cash): "return" a return of
    // one piece of 孙悦's bill, 5.00 due, `cashBack` of it in cash and the rest onto her
    // account, "bill" a guest's bill of 7.30 by card, "topup" her top-up of 50.00 with 5.00
    // given, by card. spoil: how its stored text is spoilt ("cut": its last character,
    // "array": a JSON array in its place, "uncleared": without "OwedClearedAmt").
    // counted: whether the figures still count it (else it is named, as of the kind given).
    QTest::addColumn<QString>("document");
    QTest::addColumn<double>("cashBack");
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<bool>("counted");
    QTest::addColumn<QString>("kind");
    QTest::newRow("a return cut short") << "return" << 5.0 << "cut" << false << "退货单";
    QTest::newRow("a return short onto her account, cut short") << "return" << 1.0 << "cut" << false << "退货单";
    QTest::newRow("a return that is no object") << "return" << 1.0 << "array" << false << "退货单";
    QTest::newRow("a return onto her account without what it cleared")
        << "return" << 1.0 << "uncleared" << false << "退货单";
    // All back in cash: nothing went onto her account, so nothing of it is unknown.
    QTest::newRow("a return all in cash without what it cleared") << "return" << 5.0 << "uncleared" << true << "";
    // A sale's and a top-up's figures are booked in columns of their own: known whatever
    // became of the text, and counted (the cash they took is in the drawer).
    QTest::newRow("a bill cut short") << "bill" << 0.0 << "cut" << true << "";
    QTest::newRow("a bill that is no object") << "bill" << 0.0 << "array" << true << "";
    QTest::newRow("a top-up cut short") << "topup" << 0.0 << "cut" << true << "";
}

void TestBackOfficeUnread::documentsLeftOutAreNamed()
{
    QFETCH(QString, document);
    QFETCH(double, cashBack);
    QFETCH(QString, spoil);
    QFETCH(bool, counted);
    QFETCH(QString, kind);
    const QString period = openPeriod();
    const QString owing = sellToSunYue(2, 4, 0, 6);
    QVERIFY(!owing.isEmpty());
    QVERIFY(!sell({12.5}).isEmpty());
    FilePeek db(dbPath());
    const QJsonObject before[] = {summary("2").value(wire::DataKey).toObject(),
                                  summary("1").value(wire::DataKey).toObject()};

    QString table, column, key, numberColumn;
    if (document == "bill") {
        QVERIFY(!sell({0, 7.3}).isEmpty());
        table = "sale_bill", column = "bill_json", key = "sale_id", numberColumn = "sale_no";
    } else if (document == "return") {
        const QJsonObject reply = giveBack(db, owing, 1, 5, cashBack);
        QVERIFY2(ServerReply::isSuccess(reply), qPrintable(reply.value(wire::MessageKey).toString()));
        table = "sale_return", column = "return_json", key = "return_id", numberColumn = "return_no";
    } else {
        const QJsonObject reply = topUpSunYue(50, 5, 2);
        QVERIFY2(ServerReply::isSuccess(reply), qPrintable(reply.value(wire::MessageKey).toString()));
        table = "client_receive", column = "receive_json", key = "receive_id", numberColumn = "receive_no";
    }
    const QString last = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid DESC LIMIT 1");
    const QString id = db.value(last.arg(key, table)).toString();
    const QString number = db.value(last.arg(numberColumn, table)).toString();
    QVERIFY(!number.isEmpty());
    const QJsonObject booked[] = {summary("2").value(wire::DataKey).toObject(),
                                  summary("1").value(wire::DataKey).toObject()};
    // Read, it counts: the figures below are left as they were by leaving it out, not by chance.
    QVERIFY(figuresOf(booked[0]) != figuresOf(before[0]));
    QCOMPARE(unreadOf(booked[0]), QStringList());

    // Spoilt as a hand or a faulty program would leave it, written back whole (either engine).
    const QString text =
        db.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(column, table, key), {id}).toString();
    QJsonObject read = QJsonDocument::fromJson(text.toUtf8()).object();
    QVERIFY(read.contains("OwedClearedAmt") || document != "return");
    read.remove("OwedClearedAmt");
    const QString spoilt = spoil == "cut" ? text.left(text.size() - 1)
        : spoil == "array"                ? QString::fromUtf8(QJsonDocument(QJsonArray{read}).toJson(QJsonDocument::Compact))
                                          : QString::fromUtf8(QJsonDocument(read).toJson(QJsonDocument::Compact));
    QVERIFY(db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, column, key), {spoilt, id}));

    LogCapture log;
    const QStringList named = counted ? QStringList() : QStringList{kind + ' ' + number};
    for (int type = 0; type < 2; ++type) {
        const QJsonObject now = summary(type == 0 ? "2" : "1").value(wire::DataKey).toObject();
        QCOMPARE(figuresOf(now), figuresOf(counted ? booked[type] : before[type]));
        QCOMPARE(unreadOf(now), named);
    }
    QCOMPARE(log.contains(number), !counted);

    // The handover closes the period with those figures and the names, and says so.
    const QJsonObject handover{{"DeviceId", Device}, {"Type", "2"}, {"UserId", Cashier},
                               {"TotalCashAmt", 0}, {"RechargeAmt", 0}};
    QVERIFY(ServerReply::isSuccess(ask(wire::request::UserShift, handover)));
    const QJsonObject stored = QJsonDocument::fromJson(
        db.value("SELECT figures_json FROM shift_handover WHERE shift_id = ?", {period}).toString().toUtf8()).object();
    QCOMPARE(figuresOf(stored), figuresOf(counted ? booked[0] : before[0]));
    QCOMPARE(unreadOf(stored), named);
    QCOMPARE(log.matching("handed over without").filter(number).size(), counted ? 0 : 1);
}

QTEST_MAIN(TestBackOfficeUnread)
#include "tst_backoffice_unread.moc"
