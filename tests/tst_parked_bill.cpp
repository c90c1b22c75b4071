// The parked bill in the local login database: its id and the counter's copy kept at the
// hang-up with its coupon cards (both or neither), read again by a new start, handed back
// only for that bill on this counter and store, replaced by the next hang-up, gone once the
// bill is back, and readable like the back office's retrieval reply.
#include "Sale/HangUpRules.h"
#include "Sale/ParkedBill.h"
#include "Sale/ParkedCoupons.h"
#include "StringUtil.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"
#include "Wire.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>

namespace {

const QString Cashier = QStringLiteral("user-1");

QJsonObject bill(const QString &product, const QString &remark = QString())
{
    return HangUpRules::detailOfPosted(
        {{"ClientId", ""}, {"FavAmt", "0.00"}, {"DiscountRate", 100},
         {"ProductList", QJsonArray{QJsonObject{{"ProductId", product}, {"UnitId", "u"}, {"BarCode", "690"},
                                                {"ProductName", "可乐"}, {"SalePrice", 3.5}, {"SaleCount", 2},
                                                {"DiscountPrice", 3.5}, {"DiscountRate", 100},
                                                {"SaleRemark", remark}}}}});
}

QString productOf(const std::optional<QJsonObject> &copy)
{
    if (!copy)
        return QStringLiteral("none");
    const QJsonArray lines = copy->value(wire::DataKey).toObject().value("SaleDetails").toArray();
    return lines.at(0).toObject().value("ProductId").toString();
}

int rowsOf(const QString &user)
{
    SysDataDBHelper db;
    return db.query("SELECT * FROM z_ProductState WHERE ID=? AND name='HangUpBill'", {user}).size();
}

} // namespace

class TestParkedBill : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keptUntilReleased();
    void onlyThatBillOfThisCounter_data();
    void onlyThatBillOfThisCounter();
    void nextHangUpReplacesTheCopy();
    void copyWithQuotesReadsAsARetrieval();
    void idAndCardsKeptTogether();
    void noTransactionNoWrite();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestParkedBill::init()
{
    m_home.reset(new TestHome);
    QVERIFY(!m_home->createLoginDb().isEmpty());
}

void TestParkedBill::cleanup()
{
    m_home.reset();
}

void TestParkedBill::keptUntilReleased()
{
    SysDataDBHelper db;
    ParkedBill parked(db, Cashier, "device-1", "store-1");
    QCOMPARE(productOf(parked.copyOf("h-1")), QStringLiteral("none"));
    QVERIFY(!parked.keep(QString(), bill("p-1")));
    QVERIFY(parked.keep("h-1", bill("p-1")));
    const std::optional<QJsonObject> copy = parked.copyOf("h-1");
    QCOMPARE(productOf(copy), QStringLiteral("p-1"));
    QVERIFY(ServerReply::isSuccess(*copy));
    // Asking does not consume: a retrieval that fails later still finds it.
    QCOMPARE(productOf(ParkedBill(db, Cashier, "device-1", "store-1").copyOf("h-1")), QStringLiteral("p-1"));
    parked.release();
    QCOMPARE(productOf(parked.copyOf("h-1")), QStringLiteral("none"));
    QCOMPARE(rowsOf(Cashier), 0);
}

void TestParkedBill::onlyThatBillOfThisCounter_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("saleId");
    QTest::addColumn<QString>("product");
    QTest::newRow("the same bill, counter and store") << Cashier << "device-1" << "store-1" << "h-1" << "p-1";
    QTest::newRow("another parked bill") << Cashier << "device-1" << "store-1" << "h-2" << "none";
    QTest::newRow("another counter") << Cashier << "device-2" << "store-1" << "h-1" << "none";
    QTest::newRow("another store") << Cashier << "device-1" << "store-2" << "h-1" << "none";
    QTest::newRow("another cashier") << "user-2" << "device-1" << "store-1" << "h-1" << "none";
}

void TestParkedBill::onlyThatBillOfThisCounter()
{
    QFETCH(QString, user);
    QFETCH(QString, device);
    QFETCH(QString, store);
    QFETCH(QString, saleId);
    QFETCH(QString, product);
    SysDataDBHelper db;
    QVERIFY(ParkedBill(db, Cashier, "device-1", "store-1").keep("h-1", bill("p-1")));
    QCOMPARE(productOf(ParkedBill(db, user, device, store).copyOf(saleId)), product);
}

void TestParkedBill::nextHangUpReplacesTheCopy()
{
    SysDataDBHelper db;
    QVERIFY(db.exeSQL("INSERT INTO z_ProductState VALUES(?,?,?,?)", {Cashier, "TicketList", 0, "{}"}));
    ParkedBill other(db, "user-2", "device-1", "store-1");
    QVERIFY(other.keep("h-9", bill("p-9")));
    ParkedBill parked(db, Cashier, "device-1", "store-1");
    QVERIFY(parked.keep("h-1", bill("p-1")));
    QVERIFY(parked.keep("h-2", bill("p-2")));
    QCOMPARE(rowsOf(Cashier), 1);
    QCOMPARE(productOf(parked.copyOf("h-1")), QStringLiteral("none"));
    QCOMPARE(productOf(parked.copyOf("h-2")), QStringLiteral("p-2"));
    parked.release();
    // Another cashier's copy and the parked coupon cards are not touched.
    QCOMPARE(productOf(other.copyOf("h-9")), QStringLiteral("p-9"));
    QCOMPARE(db.query("SELECT * FROM z_ProductState WHERE name='TicketList'").size(), 1);
}

void TestParkedBill::copyWithQuotesReadsAsARetrieval()
{
    SysDataDBHelper db;
    ParkedBill parked(db, Cashier, "device-1", "store-1");
    QVERIFY(parked.keep("h-'1", bill("p-1", "it's \"on sale\"")));
    const std::optional<QJsonObject> copy = parked.copyOf("h-'1");
    QVERIFY(copy);
    const HangUpRules::Detail detail = HangUpRules::readDetail(*copy);
    QVERIFY(detail.usable());
    QCOMPARE(detail.lines.size(), 1);
    const QJsonObject line = HangUpRules::cartLine(detail.lines.at(0), false, false);
    QCOMPARE(line.value("ProductRemark"), QJsonValue("it's \"on sale\""));
    QCOMPARE(line.value("Count"), QJsonValue(2));
    QCOMPARE(line.value("ProductSalePrice"), QJsonValue(3.5));
}

void TestParkedBill::idAndCardsKeptTogether()
{
    const auto card = [](const QString &activity) {
        return QJsonObject{{"ActivityId", activity}, {"NO", 3}, {"CouponId", "c-" + activity}};
    };
    const auto cardsOf = [](SysDataDBHelper &db) {
        QStringList out;
        for (const QJsonObject &c : ParkedCoupons::stored(db, Cashier))
            out << c.value("ActivityId").toString();
        return out;
    };
    SysDataDBHelper db;
    ParkedBill parked(db, Cashier, "device-1", "store-1");
    QCOMPARE(parked.parkedId(), QString());
    QVERIFY(parked.keep("h-1", bill("p-1"), {card("a"), card("b")}));
    QVERIFY(ParkedBill(db, "user-2", "device-1", "store-1").keep("h-9", bill("p-9"), {}));
    // One row holds the id: read by a fresh connection, as a new start of the program reads it.
    {
        SysDataDBHelper again;
        QCOMPARE(ParkedBill(again, Cashier, "device-1", "store-1").parkedId(), QString("h-1"));
        QCOMPARE(cardsOf(again), (QStringList{"a", "b"}));
    }
    QCOMPARE(db.query("SELECT * FROM z_ProductState WHERE ID=? AND name NOT IN ('HangUpBill','TicketList')",
                      {Cashier}).size(),
             0);
    // Not the bill of another counter, store or cashier.
    QCOMPARE(ParkedBill(db, Cashier, "device-2", "store-1").parkedId(), QString());
    QCOMPARE(ParkedBill(db, Cashier, "device-1", "store-2").parkedId(), QString());
    QCOMPARE(ParkedBill(db, "user-3", "device-1", "store-1").parkedId(), QString());

    // The next hang-up replaces id and cards; a bill without cards leaves none.
    QVERIFY(parked.keep("h-2", bill("p-2"), {}));
    QCOMPARE(parked.parkedId(), QString("h-2"));
    QCOMPARE(cardsOf(db), QStringList());

    // A hang-up that cannot be stored keeps the earlier id, copy and cards.
    QVERIFY(parked.keep("h-3", bill("p-3"), {card("kept")}));
    QVERIFY(db.exeSQL("CREATE TRIGGER refuse BEFORE INSERT ON z_ProductState WHEN NEW.content LIKE '%boom%'"
                      " BEGIN SELECT RAISE(ABORT, 'refused'); END",
                      {}));
    QVERIFY(!parked.keep("h-4", bill("p-4"), {card("fine"), card("boom")}));
    QCOMPARE(parked.parkedId(), QString("h-3"));
    QCOMPARE(productOf(parked.copyOf("h-3")), QStringLiteral("p-3"));
    QCOMPARE(cardsOf(db), QStringList{"kept"});

    // The retrieval consumes both; the other cashier's stay.
    parked.release();
    QCOMPARE(ParkedCoupons::takeBack(db, Cashier).size(), 1);
    QCOMPARE(parked.parkedId(), QString());
    QCOMPARE(ParkedBill(db, "user-2", "device-1", "store-1").parkedId(), QString("h-9"));
}

// A transaction that cannot begin (the connection is already in one) keeps nothing: the
// row would otherwise go into, and be committed or rolled back with, what was open.
void TestParkedBill::noTransactionNoWrite()
{
    SysDataDBHelper db;
    ParkedBill parked(db, Cashier, "device-1", "store-1");
    QVERIFY(parked.keep("h-1", bill("p-1")));
    QVERIFY(db.exeSQL("BEGIN", {}));
    QVERIFY(db.exeSQL("INSERT INTO z_ProductState VALUES(?,?,?,?)", {"other", "Other", 0, "undone"}));
    QVERIFY(!parked.keep("h-2", bill("p-2"), {}));
    QVERIFY(db.exeSQL("ROLLBACK", {}));
    QCOMPARE(parked.parkedId(), QString("h-1"));
    QCOMPARE(db.query("SELECT * FROM z_ProductState WHERE ID='other'").size(), 0);
}

QTEST_MAIN(TestParkedBill)
#include "tst_parked_bill.moc"
