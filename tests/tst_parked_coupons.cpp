// The coupon cards of a parked bill in the local login database: parking replaces the
// cashier's rows, a card with quotes comes back whole, a retrieval numbers the cards from 0
// and consumes the rows, a swap gives each bill exactly its own cards, and a failed write
// changes nothing.
#include "Sale/ParkedCoupons.h"
#include "StringUtil.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"

#include <QtTest>
#include <memory>

namespace {

const QString Cashier = QStringLiteral("user-1");

QJsonObject card(int no, const QString &activity, const QString &name = QStringLiteral("饼干凭券八折"))
{
    return QJsonObject{{"ActivityType", ""}, {"EndDate", "2027-01-31"}, {"ActivityId", activity},
                       {"ActivityName", name}, {"CouponCode", "31000000002"}, {"CouponId", "c-" + activity},
                       {"NO", no}, {"ClientId", ""}, {"FromWay", 1}, {"chose", true}};
}

QStringList rows(const QString &user)
{
    SysDataDBHelper db;
    QStringList out;
    for (const auto &row : db.query("SELECT value, content FROM z_ProductState WHERE ID=? AND name='TicketList'"
                                    " ORDER BY rowid",
                                    {user}))
        out << row.value("value") + QLatin1Char(' ') + StringUtil::QStringToQJson(row.value("content"))
                                                           .value("ActivityId")
                                                           .toString();
    return out;
}

} // namespace

class TestParkedCoupons : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void parkingReplacesTheCashiersRows();
    void quotesComeBackWhole();
    void takeBackNumbersFromZeroAndConsumes();
    void swapGivesEachBillItsOwnCards();
    void failedWriteChangesNothing();
    void noTransactionNoWrite();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestParkedCoupons::init()
{
    m_home.reset(new TestHome);
    QVERIFY(!m_home->createLoginDb().isEmpty());
}

void TestParkedCoupons::cleanup()
{
    m_home.reset();
}

void TestParkedCoupons::parkingReplacesTheCashiersRows()
{
    SysDataDBHelper db;
    QVERIFY(db.exeSQL("INSERT INTO z_ProductState VALUES(?,?,?,?)", {"store-1", "CustomKey", 0, "name:F2/modifier:0/key:1"}));
    QVERIFY(ParkedCoupons::park(db, "user-2", {card(0, "other")}));
    QVERIFY(ParkedCoupons::park(db, Cashier, {card(0, "a"), card(1, "b")}));
    QCOMPARE(rows(Cashier), (QStringList{"0 a", "1 b"}));

    // A second hang-up leaves the new bill's cards only.
    QVERIFY(ParkedCoupons::park(db, Cashier, {card(0, "c")}));
    QCOMPARE(rows(Cashier), QStringList{"0 c"});
    QVERIFY(ParkedCoupons::park(db, Cashier, {}));
    QCOMPARE(rows(Cashier), QStringList{});
    QCOMPARE(rows("user-2"), QStringList{"0 other"});
    QCOMPARE(db.query("SELECT * FROM z_ProductState WHERE name='CustomKey'").size(), 1);
}

void TestParkedCoupons::quotesComeBackWhole()
{
    SysDataDBHelper db;
    const QString user = QStringLiteral("o'neil'); DELETE FROM z_ProductState; --");
    const QJsonObject odd = card(0, "x'y", QStringLiteral("老王's \"特惠\" 券'); DROP TABLE z_ProductState; --"));
    QVERIFY(ParkedCoupons::park(db, user, {odd, card(1, "plain")}));
    const QVector<QJsonObject> back = ParkedCoupons::stored(db, user);
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.first(), odd);
    QCOMPARE(back.at(1), card(1, "plain"));
}

void TestParkedCoupons::takeBackNumbersFromZeroAndConsumes()
{
    SysDataDBHelper db;
    QVERIFY(ParkedCoupons::park(db, Cashier, {card(5, "a"), card(7, "b")}));
    QCOMPARE(rows(Cashier), (QStringList{"5 a", "7 b"}));
    const QVector<QJsonObject> back = ParkedCoupons::takeBack(db, Cashier);
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.at(0).value("NO"), QJsonValue(0));
    QCOMPARE(back.at(1).value("NO"), QJsonValue(1));
    QCOMPARE(back.at(0).value("ActivityId"), QJsonValue("a"));
    QCOMPARE(back.at(1).value("chose"), QJsonValue(true));
    QCOMPARE(rows(Cashier), QStringList{});
    QVERIFY(ParkedCoupons::takeBack(db, Cashier).isEmpty());
}

void TestParkedCoupons::swapGivesEachBillItsOwnCards()
{
    SysDataDBHelper db;
    // Parked earlier: a bill with two cards. On the counter now: a bill with one.
    QVERIFY(ParkedCoupons::park(db, Cashier, {card(0, "parked-1"), card(1, "parked-2")}));
    const QVector<QJsonObject> retrieved = ParkedCoupons::stored(db, Cashier);
    QVERIFY(ParkedCoupons::park(db, Cashier, {card(0, "current")}));
    QCOMPARE(retrieved.size(), 2);
    QCOMPARE(retrieved.at(0).value("ActivityId"), QJsonValue("parked-1"));
    QCOMPARE(retrieved.at(1).value("ActivityId"), QJsonValue("parked-2"));
    QCOMPARE(rows(Cashier), QStringList{"0 current"});
}

void TestParkedCoupons::failedWriteChangesNothing()
{
    SysDataDBHelper db;
    QVERIFY(ParkedCoupons::park(db, Cashier, {card(0, "kept")}));
    QVERIFY(db.exeSQL("CREATE TRIGGER refuse BEFORE INSERT ON z_ProductState WHEN NEW.content LIKE '%boom%'"
                      " BEGIN SELECT RAISE(ABORT, 'refused'); END",
                      {}));
    QVERIFY(!ParkedCoupons::park(db, Cashier, {card(0, "fine"), card(1, "boom")}));
    QCOMPARE(rows(Cashier), QStringList{"0 kept"});
    // The connection is usable afterwards.
    QVERIFY(ParkedCoupons::park(db, Cashier, {card(0, "next")}));
    QCOMPARE(rows(Cashier), QStringList{"0 next"});
}

// A transaction that cannot begin (the connection is already in one) writes nothing: the
// rows would otherwise go into, and be committed with, what the connection had open.
void TestParkedCoupons::noTransactionNoWrite()
{
    SysDataDBHelper db;
    QVERIFY(ParkedCoupons::park(db, Cashier, {card(0, "kept")}));
    QVERIFY(db.exeSQL("BEGIN", {}));
    QVERIFY(db.exeSQL("INSERT INTO z_ProductState VALUES(?,?,?,?)", {"other", "Other", 0, "undone"}));
    QVERIFY(!ParkedCoupons::park(db, Cashier, {card(0, "inside")}));
    QVERIFY(db.exeSQL("ROLLBACK", {}));
    QCOMPARE(rows(Cashier), QStringList{"0 kept"});
    QCOMPARE(db.query("SELECT * FROM z_ProductState WHERE ID='other'").size(), 0);
}

QTEST_MAIN(TestParkedCoupons)
#include "tst_parked_coupons.moc"
