// The random day's own tally without the windows: each fault the day must see on its own is
// planted into what a screen showed and what the office booked, and the tally names it; the
// same figures as they should be pass.
#include "DayTally.h"
#include "Wire.h"

#include "MoneyRules/CheckoutMath.h"

#include <QJsonObject>
#include <QtTest>

Q_DECLARE_METATYPE(QList<RandomDay::CartRow>)

using namespace RandomDay;

namespace {

Screen screen(qint64 due, Tenders rows, qint64 change = 0, const QString &text = QString())
{
    Screen s;
    s.due = due;
    s.rows = rows;
    s.change = change;
    s.text = text;
    return s;
}

Tenders cash(qint64 c)
{
    Tenders t;
    t.cash = c;
    return t;
}

Tenders cashAndCard(qint64 c, qint64 b)
{
    Tenders t;
    t.cash = c;
    t.bank = b;
    return t;
}

QJsonObject booked(qint64 due, qint64 paid, const Tenders &t, const QString &returnNo = QString())
{
    QJsonObject d{{wire::SaleDocument.amountKey, due / 100.0}, {"ReceAmt", paid / 100.0}, {"CashAmt", t.cash / 100.0},
                  {"BankAmt", t.bank / 100.0}, {"PreAmt", t.stored / 100.0}};
    if (!returnNo.isEmpty())
        d.insert("ReturnNo", returnNo);
    return d;
}

CartRow row(const QString &code, double count, double price, qint64 subtotal, const QString &remark = QString(),
            const QString &productId = QStringLiteral("p"))
{
    CartRow r;
    r.number = QStringLiteral("1");
    r.code = code;
    r.name = productId.isEmpty() ? QString() : QStringLiteral("goods");
    r.productId = productId;
    r.count = count;
    r.price = price;
    r.subtotal = subtotal;
    r.remark = remark;
    return r;
}

} // namespace

class TestDayTally : public QObject
{
    Q_OBJECT
private slots:
    void typedTenders_data();
    void typedTenders();
    void cart_data();
    void cart();
    void parkedBillComesBackAsParked();
    void bookedAsShown();
    void billAllBackGaveBackWhatItTook();
    void owedPartIsNoStoredValue();
    void ownDiscount_data();
    void ownDiscount();
    void handover();
    void debtPaidByTopUpComesBackAsStoredValue();
    void debtPaidByTopUpComesBackThroughTheStoredValueRow();
    void keptReturnLandingLateClearsOnlyWhatIsLeft();
    void oneDebtPerMember_data();
    void oneDebtPerMember();
};

void TestDayTally::typedTenders_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("tender");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<qint64>("due");
    QTest::addColumn<qint64>("cash");
    QTest::addColumn<qint64>("card");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fault");
    using namespace CheckoutMath;
    // A member's bill of 116.43: cash typed over it, and the dialog settles stored value and
    // card instead, unremarked.
    QTest::newRow("cash typed, stored value and card shown")
        << int(Meant::Typed) << int(Cash) << qint64(12715) << qint64(11643) << qint64(0) << qint64(3643) << qint64(8000)
        << "储值卡 80.00|银联卡 36.43" << true;
    QTest::newRow("cash typed, cash shown") << int(Meant::Typed) << int(Cash) << qint64(12715) << qint64(11643)
                                            << qint64(12715) << qint64(0) << qint64(0) << "现金 127.15" << false;
    QTest::newRow("card for the whole, cash left") << int(Meant::OneTender) << int(BankCard) << qint64(0) << qint64(3300)
                                                   << qint64(3300) << qint64(0) << qint64(0) << "现金 33.00" << true;
    // A member's bill of 81.59, 38.02 of it owed: cash for the whole gives back what was paid,
    // the rest clears the debt on the account. A guest's refund has no account to take it.
    QTest::newRow("member's refund, cash for the whole, the rest onto the account")
        << int(Meant::OneTender) << int(Cash) << qint64(-1) << qint64(8159) << qint64(4357) << qint64(0) << qint64(0)
        << "现金 43.57" << false;
    QTest::newRow("guest's refund, cash for the whole, part shown")
        << int(Meant::OneTender) << int(Cash) << qint64(0) << qint64(8159) << qint64(4357) << qint64(0) << qint64(0)
        << "现金 43.57" << true;
    QTest::newRow("member's refund, cash for the whole, card beside it")
        << int(Meant::OneTender) << int(Cash) << qint64(-1) << qint64(8159) << qint64(4357) << qint64(1000) << qint64(0)
        << "现金 43.57|银联卡 10.00" << true;
    QTest::newRow("split typed, first row zeroed") << int(Meant::Split) << 0 << qint64(233) << qint64(320) << qint64(0)
                                                   << qint64(320) << qint64(0) << "现金 0.00|银联卡 3.20" << true;
    QTest::newRow("split typed, as typed") << int(Meant::Split) << 0 << qint64(233) << qint64(320) << qint64(233)
                                           << qint64(87) << qint64(0) << "现金 2.33|银联卡 0.87" << false;
}

void TestDayTally::typedTenders()
{
    QFETCH(int, kind);
    QFETCH(int, tender);
    QFETCH(qint64, amount);
    QFETCH(qint64, due);
    QFETCH(qint64, cash);
    QFETCH(qint64, card);
    QFETCH(qint64, stored);
    QFETCH(QString, text);
    QFETCH(bool, fault);
    Tenders rows;
    rows.cash = cash;
    rows.bank = card;
    rows.stored = stored;
    // An amount of -1 marks a member's refund, where the account takes what no tender may.
    Meant meant{Meant::Kind(kind), tender, qMax<qint64>(0, amount), QStringLiteral("keys")};
    meant.accountTakesRest = amount < 0;
    QCOMPARE(!unmeant(meant, screen(due, rows, 0, text)).isEmpty(), fault);
}

void TestDayTally::cart_data()
{
    QTest::addColumn<QList<CartRow>>("rows");
    QTest::addColumn<double>("scanned");
    QTest::addColumn<QString>("fault");
    const QString milk = QStringLiteral("6911000000010");
    QTest::newRow("three boxes, one a gift")
        << QList<CartRow>{row(milk, 2, 3.2, 640), row(milk, 1, 3.2, 0, "【赠品】")} << 3.0 << QString();
    // The parked boxes and one scanned on: one line of 4 at nothing.
    QTest::newRow("a line free but no gift") << QList<CartRow>{row(milk, 4, 3.2, 0)} << 4.0 << "no gift";
    QTest::newRow("a blank row above the goods")
        << QList<CartRow>{row(QString(), 1, 0, 0, QString(), QString()), row(milk, 4, 3.2, 960)} << 4.0 << "blank line";
    QTest::newRow("a box short") << QList<CartRow>{row(milk, 3, 3.2, 960)} << 4.0 << "where 4.000 went on";
}

void TestDayTally::cart()
{
    QFETCH(QList<CartRow>, rows);
    QFETCH(double, scanned);
    QFETCH(QString, fault);
    const QStringList faults = cartFaults(rows, {{QStringLiteral("6911000000010"), scanned}});
    if (fault.isEmpty())
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    else
        QVERIFY2(faults.join('\n').contains(fault), qPrintable(faults.join('\n')));
}

void TestDayTally::parkedBillComesBackAsParked()
{
    const QString milk = QStringLiteral("6911000000010");
    const QList<CartRow> parked{row(milk, 2, 3.2, 640), row(milk, 1, 3.2, 0, "【赠品】")};
    QVERIFY(parkedFaults(parked, parked).isEmpty());
    QCOMPARE(parkedFaults(parked, {row(milk, 3, 3.2, 0)}).size(), 1);
}

void TestDayTally::bookedAsShown()
{
    Tally tally;
    // Cash 50.00 handed over for 43.05: 6.95 back, 43.05 booked.
    QVERIFY(tally.sale("S1", screen(4305, cash(5000), 695), booked(4305, 4305, cash(4305)), false).isEmpty());
    // The dialog settled cash, the office booked card.
    Tenders card;
    card.bank = 2000;
    QCOMPARE(tally.sale("S2", screen(2000, cash(2000)), booked(2000, 2000, card), false).size(), 1);
    // Paid whole, booked short onto the account.
    QVERIFY(!tally.sale("S3", screen(2000, cash(2000)), booked(2000, 1500, cash(1500)), false).isEmpty());
}

void TestDayTally::billAllBackGaveBackWhatItTook()
{
    // 107.30 paid 69.10 cash and 38.20 card, back in two parts that give 105.43.
    Tally tally;
    QVERIFY(tally.sale("S", screen(10730, cashAndCard(6910, 3820)), booked(10730, 10730, cashAndCard(6910, 3820)), false)
                .isEmpty());
    QVERIFY(tally.refund("S", screen(2013, cashAndCard(1296, 717)), booked(2013, 2013, cashAndCard(1296, 717), "R1"), false,
                         false, true, false)
                .isEmpty());
    const QStringList faults = tally.refund("S", screen(8530, cashAndCard(5493, 3037)),
                                            booked(8530, 8530, cashAndCard(5493, 3037), "R2"), false, true, true, false);
    QVERIFY2(faults.join('\n').contains("gave back 105.43 of the 107.30 it took"), qPrintable(faults.join('\n')));

    // The same bill back whole as it took passes.
    Tally whole;
    whole.sale("S", screen(10730, cashAndCard(6910, 3820)), booked(10730, 10730, cashAndCard(6910, 3820)), false);
    QVERIFY(whole.refund("S", screen(10730, cashAndCard(6910, 3820)), booked(10730, 10730, cashAndCard(6910, 3820), "R"),
                         false, true, true, false)
                .isEmpty());
}

void TestDayTally::owedPartIsNoStoredValue()
{
    // 孙悦's two waters, 4.00: 1.00 paid, 3.00 owed. F3 with 3.00 gives back stored value she
    // never paid.
    Tally tally;
    QVERIFY(tally.sale("S", screen(400, cash(100)), booked(400, 100, cash(100)), true).isEmpty());
    Tenders stored;
    stored.stored = 300;
    const QStringList faults = tally.refund("S", screen(400, stored), booked(400, 300, stored, "R"), true, true, false, false);
    QVERIFY2(faults.join('\n').contains("of stored value given back"), qPrintable(faults.join('\n')));
}

void TestDayTally::ownDiscount_data()
{
    QTest::addColumn<qint64>("took");
    QTest::addColumn<bool>("loadedAmount");
    QTest::addColumn<QString>("loadedText");
    QTest::addColumn<bool>("switched");
    QTest::addColumn<bool>("amount");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("refund");
    // Two colas and crackers, 18.80 in cash, the colas taken off: the crackers took 12.80.
    QTest::newRow("amount after the mode button") << qint64(1280) << false << "100" << true << true << "1" << qint64(1180);
    QTest::newRow("rate bill switched to an amount") << qint64(900) << false << "90" << true << true << "2" << qint64(700);
    QTest::newRow("amount bill switched to a rate") << qint64(800) << true << "1.00" << true << false << "90" << qint64(720);
    QTest::newRow("a rate of half a percent") << qint64(1000) << false << "100" << false << false << "0.5" << qint64(5);
    QTest::newRow("box emptied") << qint64(900) << false << "100" << false << false << "" << qint64(900);
    QTest::newRow("box emptied after the mode button") << qint64(900) << false << "90" << true << true << "" << qint64(900);
    QTest::newRow("the bill's rate typed again") << qint64(900) << false << "90" << false << false << "90" << qint64(900);
    QTest::newRow("below the bill's rate") << qint64(900) << false << "90" << false << false << "45" << qint64(450);
    QTest::newRow("both ways, back to a rate") << qint64(900) << false << "90" << true << false << "90" << qint64(900);
    QTest::newRow("both ways, below the bill's rate") << qint64(900) << false << "90" << true << false << "80" << qint64(800);
    QTest::newRow("a bill without a rate") << qint64(900) << false << "" << false << false << "80" << qint64(720);
    QTest::newRow("more than the bill's amount") << qint64(800) << true << "1.00" << false << true << "3.00" << qint64(600);
    QTest::newRow("less than the bill's amount") << qint64(800) << true << "1.00" << false << true << "0.50" << qint64(800);
    QTest::newRow("both ways, back to an amount") << qint64(800) << true << "1.00" << true << true << "1.00" << qint64(800);
    QTest::newRow("both ways, past the bill's amount") << qint64(800) << true << "1.00" << true << true << "3.00" << qint64(600);
}

void TestDayTally::ownDiscount()
{
    QFETCH(qint64, took);
    QFETCH(bool, loadedAmount);
    QFETCH(QString, loadedText);
    QFETCH(bool, switched);
    QFETCH(bool, amount);
    QFETCH(QString, typed);
    QFETCH(qint64, refund);
    QCOMPARE(refundAfterOwnDiscount(took, OwnDiscount{loadedAmount, loadedText, switched, amount, typed}), refund);
}

void TestDayTally::handover()
{
    // The same bill returned whole as proposed, 1.00 cash and 3.00 clearing the debt: the
    // handover moves nothing.
    Tally tally;
    tally.sale("S", screen(400, cash(100)), booked(400, 100, cash(100)), true);
    QVERIFY(tally.refund("S", screen(400, cash(100)), booked(400, 100, cash(100), "R"), false, true, true, false).isEmpty());
    const QJsonObject asToday{{"CashAmt", "0.00"},  {"BankAmt", "0.00"},    {"PreAmt", "-3.00"},   {"TotalAmt", "-3.00"},
                              {"FAReceAmt", "4.00"}, {"PreCashAmt", "0.00"}, {"PreBankAmt", "0.00"}, {"ClientGivingAmt", "0.00"},
                              {"SaleCount", 1},      {"ReturnCount", 1},        {"ReturnTotalAmt", "4.00"}};
    const QStringList faults = tally.handover(asToday);
    QVERIFY2(faults.join('\n').contains("PreAmt -3.00, the tally 0.00"), qPrintable(faults.join('\n')));

    Tally right;
    right.sale("S", screen(400, cash(100)), booked(400, 100, cash(100)), true);
    right.refund("S", screen(400, cash(100)), booked(400, 100, cash(100), "R"), false, true, true, false);
    QJsonObject moved = asToday;
    moved.insert("PreAmt", "0.00");
    moved.insert("TotalAmt", "0.00");
    const QStringList none = right.handover(moved);
    QVERIFY2(none.isEmpty(), qPrintable(none.join('\n')));

    // 退货金额 is what the return was due, not the 1.00 it paid out.
    Tally money;
    money.sale("S", screen(400, cash(100)), booked(400, 100, cash(100)), true);
    money.refund("S", screen(400, cash(100)), booked(400, 100, cash(100), "R"), false, true, true, false);
    moved.insert("ReturnTotalAmt", "1.00");
    const QStringList paidOut = money.handover(moved);
    QVERIFY2(paidOut.join('\n').contains("ReturnTotalAmt 1.00, the tally 4.00"), qPrintable(paidOut.join('\n')));
}

void TestDayTally::debtPaidByTopUpComesBackAsStoredValue()
{
    // 孙悦's two waters and a cola, 6.80: 1.00 in cash, 5.80 owed; a top-up of 20.00 in cash
    // pays the debt. The bill back whole as proposed, 1.00 in cash and 5.80 onto her account,
    // gives back 5.80 of stored value: 储值卡 and 收银合计 -5.80.
    const auto day = [](const QJsonObject &figures) {
        Tally tally;
        tally.sale("S", screen(680, cash(100)), booked(680, 100, cash(100)), true);
        tally.topUp(2000, 0, false, 2000, 0, 1, -580, 1420);
        const QStringList returned =
            tally.refund("S", screen(680, cash(100)), booked(680, 100, cash(100), "R"), false, true, true, false, 0);
        return returned + tally.handover(figures);
    };
    QJsonObject figures{{"CashAmt", "0.00"},     {"BankAmt", "0.00"},     {"PreAmt", "-5.80"},      {"TotalAmt", "-5.80"},
                        {"FAReceAmt", "6.80"},   {"PreCashAmt", "20.00"}, {"PreBankAmt", "0.00"},   {"ClientGivingAmt", "0.00"},
                        {"SaleCount", 1},        {"ReturnCount", 1},      {"ReturnTotalAmt", "6.80"}};
    const QStringList right = day(figures);
    QVERIFY2(right.isEmpty(), qPrintable(right.join('\n')));
    figures.insert("PreAmt", "0.00");
    figures.insert("TotalAmt", "0.00");
    const QStringList asToday = day(figures);
    QVERIFY2(asToday.join('\n').contains("PreAmt 0.00, the tally -5.80"), qPrintable(asToday.join('\n')));
}

void TestDayTally::debtPaidByTopUpComesBackThroughTheStoredValueRow()
{
    // 孙悦's two waters, 4.00: 1.00 paid, 3.00 owed, and a top-up since paid the debt. The
    // refund dialog then gives the owed part back through its stored-value row (储值卡 3.00,
    // 现金 1.00): stored value she has paid for, 储值卡 -3.00 in the handover. Without the
    // top-up the same row gives back stored value she never paid.
    const auto day = [](qint64 owesNow) {
        Tally tally;
        tally.sale("S", screen(400, cash(100)), booked(400, 100, cash(100)), true);
        Tenders rows = cash(100);
        rows.stored = 300;
        const QStringList returned =
            tally.refund("S", screen(400, rows), booked(400, 400, rows, "R"), false, true, true, false, owesNow);
        const QJsonObject figures{{"CashAmt", "0.00"},   {"BankAmt", "0.00"},    {"PreAmt", "-3.00"},
                                  {"TotalAmt", "-3.00"}, {"FAReceAmt", "4.00"},  {"PreCashAmt", "0.00"},
                                  {"PreBankAmt", "0.00"}, {"ClientGivingAmt", "0.00"}, {"SaleCount", 1},
                                  {"ReturnCount", 1},    {"ReturnTotalAmt", "4.00"}};
        return returned + tally.handover(figures);
    };
    const QStringList paidOff = day(0);
    QVERIFY2(paidOff.isEmpty(), qPrintable(paidOff.join('\n')));
    const QStringList stillOwed = day(300);
    QVERIFY2(stillOwed.join('\n').contains("of stored value given back"), qPrintable(stillOwed.join('\n')));
    QVERIFY2(stillOwed.join('\n').contains("PreAmt -3.00, the tally 0.00"), qPrintable(stillOwed.join('\n')));
}

void TestDayTally::keptReturnLandingLateClearsOnlyWhatIsLeft()
{
    // A member's bill of 4.00, 1.00 in cash and 3.00 owed, back in two halves of 2.00, each
    // onto the account. The first is kept by the counter; the second is booked (2.00 of the
    // debt cleared) and handed over; the first lands after: 1.00 clears what is left, 1.00 is
    // stored value given back.
    Tally tally;
    tally.sale("S", screen(400, cash(100)), booked(400, 100, cash(100)), true);
    QVERIFY(tally.refund("S", screen(200, Tenders()), booked(200, 0, Tenders(), "R2"), false, false, true, false, 300)
                .isEmpty());
    const QJsonObject first{{"CashAmt", "1.00"},   {"BankAmt", "0.00"},    {"PreAmt", "0.00"},     {"TotalAmt", "1.00"},
                            {"FAReceAmt", "4.00"}, {"PreCashAmt", "0.00"}, {"PreBankAmt", "0.00"}, {"ClientGivingAmt", "0.00"},
                            {"SaleCount", 1},      {"ReturnCount", 1},     {"ReturnTotalAmt", "2.00"}};
    const QStringList one = tally.handover(first);
    QVERIFY2(one.isEmpty(), qPrintable(one.join('\n')));
    QVERIFY(tally.refund("S", screen(200, Tenders()), booked(200, 0, Tenders(), "R1"), false, true, true, false, 100)
                .isEmpty());
    QJsonObject second{{"CashAmt", "0.00"},   {"BankAmt", "0.00"},    {"PreAmt", "-1.00"},    {"TotalAmt", "-1.00"},
                       {"FAReceAmt", "0.00"}, {"PreCashAmt", "0.00"}, {"PreBankAmt", "0.00"}, {"ClientGivingAmt", "0.00"},
                       {"SaleCount", 0},      {"ReturnCount", 1},     {"ReturnTotalAmt", "2.00"}};
    Tally again = tally;
    const QStringList two = tally.handover(second);
    QVERIFY2(two.isEmpty(), qPrintable(two.join('\n')));
    // Cleared again as it lands: the handover shows nothing given back.
    second.insert("PreAmt", "0.00");
    second.insert("TotalAmt", "0.00");
    const QStringList twice = again.handover(second);
    QVERIFY2(twice.join('\n').contains("PreAmt 0.00, the tally -1.00"), qPrintable(twice.join('\n')));
}

void TestDayTally::oneDebtPerMember_data()
{
    // 孙悦's bills S1 and S2, each two waters of 4.00: 1.00 in cash, 3.00 owed (she owes 6.00),
    // then returns onto her account, each with what she owed as it was booked:
    // bill:due:paid:stored row:owed then (bill "-" a free return). The handover as the office
    // gives it (储值卡 and 收银合计), and as an office that clears no further than each
    // return's own bill would.
    QTest::addColumn<QString>("returns");
    QTest::addColumn<QString>("stored");   // 储值卡 due, then as capped by the bill
    QTest::addColumn<QString>("total");    // 收银合计 due, then as capped by the bill
    // Each bill back whole with nothing in cash: the first clears 4.00 of the 6.00, the second
    // the last 2.00 and gives back 2.00.
    QTest::newRow("both bills back onto the account") << "S1:400:0:0:600 S2:400:0:0:200" << "-2.00|-3.00"
                                                       << "0.00|-1.00";
    // A free return for her: its 2.00 onto the account clears her debt too.
    QTest::newRow("a free return short onto the account") << "-:200:0:0:600" << "0.00|-2.00" << "2.00|0.00";
    // A free return of 8.00 through the stored-value row: 6.00 clears, 2.00 is stored value.
    QTest::newRow("a free return through the stored-value row") << "-:800:800:800:600" << "-2.00|-8.00"
                                                                 << "0.00|-6.00";
}

// A member's account is one balance: what a return puts onto it clears what she owes as it is
// booked, whichever bill the debt is on, and only the rest is stored value given back.
void TestDayTally::oneDebtPerMember()
{
    QFETCH(QString, returns);
    QFETCH(QString, stored);
    QFETCH(QString, total);
    Tally tally;
    for (const char *bill : {"S1", "S2"})
        QVERIFY(tally.sale(bill, screen(400, cash(100)), booked(400, 100, cash(100)), true).isEmpty());
    qint64 due = 0;
    int count = 0;
    for (const QString &r : returns.split(' ')) {
        const QStringList f = r.split(':');
        Tenders rows;
        rows.stored = f[3].toLongLong();
        const qint64 amount = f[1].toLongLong();
        const QString bill = f[0] == "-" ? QString() : f[0];
        const QStringList faults = tally.refund(bill, screen(amount, rows), booked(amount, f[2].toLongLong(), rows,
                                                                                   QStringLiteral("R%1").arg(++count)),
                                                true, !bill.isEmpty(), false, false, f[4].toLongLong());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        due += amount;
    }
    const auto figures = [&](int which) {
        return QJsonObject{{"CashAmt", "2.00"},
                           {"BankAmt", "0.00"},
                           {"PreAmt", stored.section('|', which, which)},
                           {"TotalAmt", total.section('|', which, which)},
                           {"FAReceAmt", "8.00"},
                           {"PreCashAmt", "0.00"},
                           {"PreBankAmt", "0.00"},
                           {"ClientGivingAmt", "0.00"},
                           {"SaleCount", 2},
                           {"ReturnCount", count},
                           {"ReturnTotalAmt", QString::number(due / 100.0, 'f', 2)}};
    };
    Tally capped = tally;
    const QStringList right = tally.handover(figures(0));
    QVERIFY2(right.isEmpty(), qPrintable(right.join('\n')));
    const QStringList asBefore = capped.handover(figures(1));
    QVERIFY2(asBefore.join('\n').contains(QStringLiteral("PreAmt %1, the tally %2")
                                              .arg(stored.section('|', 1, 1), stored.section('|', 0, 0))),
             qPrintable(asBefore.join('\n')));
}

QTEST_GUILESS_MAIN(TestDayTally)
#include "tst_day_tally.moc"
