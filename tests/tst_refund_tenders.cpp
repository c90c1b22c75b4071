// What a part of a bill may still give back through each tender, without a window: what is
// left after earlier returns (stored value counted as cash where it cannot be refunded), the
// proposal that fills it, the refusal of a tender refunded beyond it, and the question
// before a short refund to a member.
#include "AppProperty.h"
#include "MoneyRules/CheckoutMath.h"
#include "SaleReturn/SaleReturnCheckOutRules.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

using namespace RefundTenders;
using SaleReturnRules::moneyText;
using SaleReturnRules::payTypeDigits;

namespace {
QString rowsOf(const SaleReturnRules::Preset &p)
{
    return (p.row1Shown ? moneyText(p.row1) : QString()) + "|" + (p.row2Shown ? moneyText(p.row2) : QString());
}
} // namespace

class TestRefundTenders : public QObject
{
    Q_OBJECT
private slots:
    void init() { AppProperty::CountPlace = 3; }
    void leftAfterEarlierReturns_data();
    void leftAfterEarlierReturns();
    void proposalFollowsWhatIsLeft_data();
    void proposalFollowsWhatIsLeft();
    void partsOfABillStayWithinEachTender_data();
    void partsOfABillStayWithinEachTender();
    void partsWithoutKnownRefundsGoByShares_data();
    void partsWithoutKnownRefundsGoByShares();
    void sharesNeverShrinkAndEndWhole_data();
    void sharesNeverShrinkAndEndWhole();
    void noOrderOfPartsPassesWhatATenderPaid_data();
    void noOrderOfPartsPassesWhatATenderPaid();
    void randomPartsNeverPassWhatATenderPaid();
    void tenderBeyondWhatIsLeftIsRefused();
    void owedComesBackThroughNoTender_data();
    void owedComesBackThroughNoTender();
    void earlierRefundsClearTheDebtFirst_data();
    void earlierRefundsClearTheDebtFirst();
    void dialogAndOfficeClearInOneOrder_data();
    void dialogAndOfficeClearInOneOrder();
    void shortfallQuestionGivesBothFiguresAndTheMember();
};

void TestRefundTenders::leftAfterEarlierReturns_data()
{
    QTest::addColumn<bool>("storedValue");
    QTest::addColumn<QString>("paid");       // cash|bank|pre
    QTest::addColumn<QString>("refunded");
    QTest::addColumn<QString>("left");
    QTest::newRow("nothing back yet") << true << "5|7|0" << "0|0|0" << "5.00|7.00|0.00";
    QTest::newRow("cash used up") << true << "5|7|0" << "5|1|0" << "0.00|6.00|0.00";
    QTest::newRow("stored value kept apart") << true << "12|0|8" << "4|0|3" << "8.00|0.00|5.00";
    // The chain till refunded the bill's stored value as cash: both count as cash.
    // Cash given back beyond the cash paid (the bill's stored value at the chain till) came
    // out of the stored value.
    QTest::newRow("cash beyond its part") << true << "12|0|8" << "15|0|0" << "0.00|0.00|5.00";
    QTest::newRow("chain: stored value as cash") << false << "12|0|8" << "15|0|0" << "5.00|0.00|0.00";
    // More refunded than paid (a refund booked before the limits) leaves nothing, not less.
    QTest::newRow("overdrawn tender") << true << "5|7|0" << "10|1|0" << "0.00|6.00|0.00";
}

void TestRefundTenders::leftAfterEarlierReturns()
{
    QFETCH(bool, storedValue);
    QFETCH(QString, paid);
    QFETCH(QString, refunded);
    QFETCH(QString, left);
    const auto amounts = [](const QString &text) {
        const QStringList p = text.split('|');
        return Amounts{p[0].toDouble(), p[1].toDouble(), p[2].toDouble()};
    };
    const Amounts l = leftOfBill(amounts(paid), amounts(refunded), storedValue);
    QCOMPARE(moneyText(l.cash) + "|" + moneyText(l.bank) + "|" + moneyText(l.pre), left);
}

void TestRefundTenders::proposalFollowsWhatIsLeft_data()
{
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("bank");
    QTest::addColumn<double>("pre");
    QTest::addColumn<double>("due");
    QTest::addColumn<bool>("preRow");
    QTest::addColumn<double>("owed");   // of pre, what the member owed: never in the stored-value row
    QTest::addColumn<QString>("tenders");
    QTest::addColumn<QString>("rows");
    QTest::newRow("cash covers it") << 5.0 << 7.0 << 0.0 << 3.0 << true << 0.0 << "1" << "3.00|";
    QTest::newRow("cash, then card") << 5.0 << 7.0 << 0.0 << 6.0 << true << 0.0 << "12" << "5.00|1.00";
    QTest::newRow("cash used up: card alone") << 0.0 << 6.0 << 0.0 << 6.0 << true << 0.0 << "2" << "|6.00";
    QTest::newRow("stored value first") << 12.0 << 0.0 << 8.0 << 10.0 << true << 0.0 << "31" << "8.00|2.00";
    QTest::newRow("stored value alone") << 12.0 << 0.0 << 8.0 << 5.0 << true << 0.0 << "3" << "5.00|";
    QTest::newRow("stored value and card") << 0.0 << 7.0 << 3.0 << 9.0 << true << 0.0 << "32" << "3.00|6.00";
    // All three: cash and card in the rows, the stored value short onto the member's account.
    QTest::newRow("all three") << 10.0 << 13.0 << 10.0 << 33.0 << true << 0.0 << "12" << "10.00|13.00";
    QTest::newRow("all three, a part") << 10.0 << 13.0 << 10.0 << 25.0 << true << 0.0 << "12" << "10.00|5.00";
    // No stored-value row: stored value goes short onto the account, none of it in cash.
    QTest::newRow("no stored-value row") << 12.0 << 0.0 << 8.0 << 10.0 << false << 0.0 << "1" << "2.00|";
    QTest::newRow("all onto the account") << 0.0 << 0.0 << 8.0 << 5.0 << false << 0.0 << "1" << "0.00|";
    // What the member still owes goes short onto the account first (it clears her debt
    // before anything onto her account is stored value), then stored value, then cash.
    QTest::newRow("all owed") << 0.0 << 0.0 << 2.0 << 2.0 << true << 2.0 << "1" << "0.00|";
    QTest::newRow("owed, then cash") << 3.0 << 0.0 << 2.0 << 4.0 << true << 2.0 << "1" << "2.00|";
    QTest::newRow("owed, then stored value") << 3.0 << 0.0 << 5.0 << 5.0 << true << 2.0 << "3" << "3.00|";
    QTest::newRow("owed, then part of the stored value") << 3.0 << 0.0 << 5.0 << 4.0 << true << 2.0 << "3"
                                                          << "2.00|";
    QTest::newRow("less than is owed") << 3.0 << 0.0 << 5.0 << 1.5 << true << 2.0 << "1" << "0.00|";
    // Beyond what the bill has left: the excess stays on the last tender, for the dialog to refuse.
    QTest::newRow("beyond the bill") << 5.0 << 1.0 << 0.0 << 7.0 << true << 0.0 << "12" << "5.00|2.00";
    QTest::newRow("beyond the stored value") << 0.0 << 0.0 << 5.0 << 7.0 << true << 0.0 << "3" << "7.00|";
    // Nothing known to be left: the dialog's own proposal.
    QTest::newRow("nothing left") << 0.0 << 0.0 << 0.0 << 7.0 << true << 0.0 << "1" << "7.00|";
}

void TestRefundTenders::proposalFollowsWhatIsLeft()
{
    QFETCH(double, cash);
    QFETCH(double, bank);
    QFETCH(double, pre);
    QFETCH(double, due);
    QFETCH(bool, preRow);
    QFETCH(double, owed);
    QFETCH(QString, tenders);
    QFETCH(QString, rows);
    SaleReturnRules::Preset fallback;
    fallback.cash = true;
    fallback.row1 = due;
    const SaleReturnRules::Preset p = followLeft({cash, bank, pre}, due, fallback, preRow, owed);
    QCOMPARE(payTypeDigits(p.valueCard, p.cash, p.bank), tenders);
    QCOMPARE(rowsOf(p), rows);
    QCOMPARE(p.groupPay, tenders.size() == 2);
}

// Over all parts, each tender gives back what it paid, the stored value onto the member's
// account (through its row or short of the amount due): with the earlier refunds per tender
// known, and without, each tender by its share.
void TestRefundTenders::partsOfABillStayWithinEachTender_data()
{
    QTest::addColumn<QString>("paid");     // cash|bank|pre, and |owed where the member owed on it
    QTest::addColumn<QString>("parts");    // the refund due of each part; the parts make the bill
    for (const bool known : {true, false}) {
        const auto row = [known](const char *name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name),
                                                                         known ? "known" : "shares")));
        };
        *row("cash and card in 2") << "5|7|0" << "6|6";
        *row("cash and card in 3") << "5|7|0" << "3|3|6";
        *row("cash and card in 3, cents") << "5.01|6.99|0" << "3.33|3.33|5.34";
        *row("cash and stored value in 3") << "12|0|8" << "2.5|10|7.5";
        *row("card and stored value in 2") << "0|13|7" << "13|7";
        *row("all three in 2") << "10|13|7" << "20|10";
        *row("all three in 3") << "10|13|10" << "20|3|10";
        *row("all three, whole") << "10|13|10" << "33";
        *row("owed, whole") << "0|0|0|2" << "2";
        *row("cash and owed in 2") << "3|0|0|2" << "2.5|2.5";
        *row("all three and owed in 3") << "10|13|10|2" << "20|5|10";
    }
}

void TestRefundTenders::partsOfABillStayWithinEachTender()
{
    QFETCH(QString, paid);
    QFETCH(QString, parts);
    const bool known = QString(QTest::currentDataTag()).endsWith("known");
    const QStringList p = paid.split('|');
    Bill bill;
    bill.paid = {p[0].toDouble(), p[1].toDouble(), p[2].toDouble()};
    bill.owed = p.value(3).toDouble();
    bill.took = bill.left = CheckoutMath::money(bill.paid.total() + bill.owed);
    bill.refundedKnown = known;
    for (const QString &part : parts.split('|')) {
        const double due = part.toDouble();
        const Limits limits = limitsOf(bill, due, AccountBack::All);
        const SaleReturnRules::Preset proposal =
            followLeft(limits.left, due, SaleReturnRules::Preset(), true, limits.owedLeft);
        // What was owed never comes back through the stored-value row.
        QVERIFY(amountsOf(proposal).pre <= CheckoutMath::money(limits.left.pre - limits.owedLeft) + 0.001);
        const Amounts refund = amountsOf(proposal);
        QVERIFY2(overLimit(limits, refund).isEmpty(), qPrintable(overLimit(limits, refund)));
        // What the rows leave short goes onto the member's account, all of it the stored value's.
        const double shortfall = CheckoutMath::money(due - refund.total());
        QCOMPARE(moneyText(shortToAccount(limits.left, refund, shortfall)), moneyText(shortfall));
        // Booked as the back office counts it: the shortfall as stored value refunded.
        bill.refunded = {bill.refunded.cash + refund.cash, bill.refunded.bank + refund.bank,
                         bill.refunded.pre + refund.pre + shortfall};
        bill.left = CheckoutMath::money(bill.left - due);
    }
    const Amounts &given = bill.refunded;
    QCOMPARE(moneyText(given.cash) + "|" + moneyText(given.bank) + "|" + moneyText(given.pre),
             moneyText(p[0].toDouble()) + "|" + moneyText(p[1].toDouble()) + "|"
                 + moneyText(p[2].toDouble() + bill.owed));
}

namespace {
QVector<double> amountsIn(const QString &text)
{
    QVector<double> v;
    for (const QString &p : text.split('|'))
        v << p.toDouble();
    return v;
}

qint64 centsOf(double v)
{
    return qRound64(v * 100);
}

// The bill's parts returned one after the other, each held to its shares without the
// earlier refunds per tender: what each tender gave back over all of them, in cents (cash,
// bank card, stored value, owed), and the first part that gave back other than its amount.
struct Returned {
    qint64 tender[4] = {};
    QString fault;
};
Returned returnInParts(const QVector<double> &paid, const QVector<double> &parts)
{
    Bill bill;
    bill.paid = {paid.value(0), paid.value(1), paid.value(2)};
    bill.owed = paid.value(3);
    bill.took = bill.left = CheckoutMath::money(bill.paid.total() + bill.owed);
    Returned r;
    for (int i = 0; i < parts.size(); ++i) {
        const Limits l = limitsOf(bill, parts.at(i), AccountBack::All);
        const qint64 part[4] = {centsOf(l.left.cash), centsOf(l.left.bank), centsOf(l.left.pre - l.owedLeft),
                                centsOf(l.owedLeft)};
        qint64 sum = 0;
        for (int t = 0; t < 4; ++t) {
            r.tender[t] += part[t];
            sum += part[t];
            if (part[t] < 0 && r.fault.isEmpty())
                r.fault = QStringLiteral("part %1 gives back %2 through tender %3").arg(i + 1).arg(part[t]).arg(t);
        }
        if (sum != centsOf(parts.at(i)) && r.fault.isEmpty())
            r.fault = QStringLiteral("part %1 of %2 is shared as %3").arg(i + 1).arg(moneyText(parts.at(i))).arg(sum);
        bill.left = CheckoutMath::money(bill.left - parts.at(i));
    }
    return r;
}
} // namespace

void TestRefundTenders::sharesNeverShrinkAndEndWhole_data()
{
    QTest::addColumn<QString>("paid");   // per tender
    QTest::newRow("cash, card, owed") << "1.37|2.87|0|17.93";
    QTest::newRow("cents apart") << "0.01|0.02|0.03|0";
    QTest::newRow("even") << "5|5|5|5";
    QTest::newRow("one tender") << "0|12.34|0|0";
    QTest::newRow("nothing paid") << "0|0|0|0";
}

// Every cent more that comes back of a bill gives each tender a share no smaller than before,
// the shares add up to what came back, and all of it gives each tender what it paid.
void TestRefundTenders::sharesNeverShrinkAndEndWhole()
{
    QFETCH(QString, paid);
    const QVector<double> p = amountsIn(paid);
    qint64 all = 0;
    for (const double v : p)
        all += centsOf(v);
    QVector<double> last(p.size(), 0.0);
    for (qint64 c = 0; c <= all; ++c) {
        const QVector<double> shares = sharesOfReturned(p, c / 100.0);
        qint64 sum = 0;
        for (int t = 0; t < p.size(); ++t) {
            QVERIFY2(centsOf(shares.at(t)) >= centsOf(last.at(t)), qPrintable(QString::number(c)));
            QVERIFY2(centsOf(shares.at(t)) <= centsOf(p.at(t)), qPrintable(QString::number(c)));
            sum += centsOf(shares.at(t));
        }
        QCOMPARE(sum, c);
        last = shares;
    }
    for (int t = 0; t < p.size(); ++t)
        QCOMPARE(centsOf(last.at(t)), centsOf(p.at(t)));
    // Beyond what was paid: no more than all of it.
    QCOMPARE(sharesOfReturned(p, all / 100.0 + 5), last);
}

void TestRefundTenders::noOrderOfPartsPassesWhatATenderPaid_data()
{
    QTest::addColumn<QString>("paid");    // cash|bank|pre|owed
    QTest::addColumn<QString>("parts");
    // A member's bill of 22.17: 1.37 in cash, 2.87 by card, 17.93 owed.
    const char *bill = "1.37|2.87|0|17.93";
    QTest::newRow("22.17 whole") << bill << "22.17";
    QTest::newRow("22.17 in halves") << bill << "11.08|11.09";
    QTest::newRow("22.17 line by line") << bill << "3.50|0.01|4.66|2.00|12.00";
    QTest::newRow("22.17 the other way") << bill << "12.00|2.00|4.66|0.01|3.50";
    QTest::newRow("22.17 a cent, then the rest") << bill << "0.01|22.16";
    // A cut where each part's shares, rounded on their own, gave the card a cent too many.
    QTest::newRow("22.17 in six parts") << bill << "6.20|4.28|3.90|0.04|2.75|5.00";
    QTest::newRow("22.17 small parts") << bill << "0.07|0.07|0.07|0.07|0.07|0.07|0.07|0.07|0.07|21.54";
    QTest::newRow("stored value and cash") << "2.01|0|3.03|0" << "1.01|1.01|1.01|1.01|1.00";
    QTest::newRow("all four") << "3.33|4.44|5.55|6.66" << "0.99|9.99|8.98|0.01|0.01";
}

// However a bill is cut into parts, and in whatever order, no tender gives back more than it
// paid and all the parts give each tender back exactly what it paid.
void TestRefundTenders::noOrderOfPartsPassesWhatATenderPaid()
{
    QFETCH(QString, paid);
    QFETCH(QString, parts);
    const QVector<double> p = amountsIn(paid);
    const Returned r = returnInParts(p, amountsIn(parts));
    QVERIFY2(r.fault.isEmpty(), qPrintable(r.fault));
    for (int t = 0; t < 4; ++t)
        QCOMPARE(r.tender[t], centsOf(p.value(t)));
}

// Random bills of up to four tenders cut at random into up to eight parts, and the 22.17 bill
// cut in every place into two and at random into many: every part is shared out whole, none
// negative, and each tender ends with exactly what it paid.
void TestRefundTenders::randomPartsNeverPassWhatATenderPaid()
{
    QRandomGenerator random(20261214);
    const auto check = [](const QVector<double> &paid, const QVector<double> &parts) {
        const Returned r = returnInParts(paid, parts);
        QStringList cut;
        for (const double d : parts)
            cut << moneyText(d);
        const QString where = QStringLiteral("paid %1, parts %2: ").arg(
            QStringList{moneyText(paid.value(0)), moneyText(paid.value(1)), moneyText(paid.value(2)),
                        moneyText(paid.value(3))}.join('|'),
            cut.join('|'));
        if (!r.fault.isEmpty())
            return where + r.fault;
        for (int t = 0; t < 4; ++t)
            if (r.tender[t] != centsOf(paid.value(t)))
                return where + QStringLiteral("tender %1 gave back %2").arg(t).arg(r.tender[t]);
        return QString();
    };
    const auto cutInto = [&random](qint64 all, int pieces) {
        QVector<qint64> cuts{0, all};
        for (int i = 1; i < pieces; ++i)
            cuts << qint64(random.bounded(quint32(all + 1)));
        std::sort(cuts.begin(), cuts.end());
        QVector<double> parts;
        for (int i = 1; i < cuts.size(); ++i)
            if (cuts.at(i) > cuts.at(i - 1))
                parts << (cuts.at(i) - cuts.at(i - 1)) / 100.0;
        return parts;
    };
    const QVector<double> owedBill{1.37, 2.87, 0, 17.93};
    for (qint64 first = 1; first < 2217; ++first) {
        const QString fault = check(owedBill, {first / 100.0, (2217 - first) / 100.0});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    for (int n = 0; n < 12000; ++n) {
        QVector<double> paid;
        qint64 all = 0;
        for (int t = 0; t < 4; ++t) {
            const qint64 c = random.bounded(3) == 0 ? 0 : random.bounded(5000);
            paid << c / 100.0;
            all += c;
        }
        if (n % 3 == 0) {
            paid = owedBill;
            all = 2217;
        }
        if (all == 0)
            continue;
        const QString fault = check(paid, cutInto(all, 1 + random.bounded(8)));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

// Nothing known of which tender the earlier parts went through: a return gives back through
// each tender its share of what is left less its share of what will be left, in whole cents.
void TestRefundTenders::partsWithoutKnownRefundsGoByShares_data()
{
    QTest::addColumn<QString>("paid");     // cash|bank|pre
    QTest::addColumn<double>("left");      // of the bill before this return
    QTest::addColumn<double>("due");
    QTest::addColumn<QString>("limits");   // cash|bank|pre
    QTest::newRow("first half") << "5|7|0" << 12.0 << 6.0 << "2.50|3.50|0.00";
    QTest::newRow("second half") << "5|7|0" << 6.0 << 6.0 << "2.50|3.50|0.00";
    QTest::newRow("a quarter") << "5|7|0" << 12.0 << 3.0 << "1.25|1.75|0.00";
    // Each share to the nearest cent: 3.33 of 12.00 is 1.3903 of the cash, 1.9397 of the card.
    QTest::newRow("cents") << "5.01|6.99|0" << 12.0 << 3.33 << "1.39|1.94|0.00";
    QTest::newRow("a cent") << "0.01|0.02|0" << 0.03 << 0.01 << "0.00|0.01|0.00";
    QTest::newRow("with stored value") << "12|0|8" << 20.0 << 2.5 << "1.50|0.00|1.00";
    QTest::newRow("whole") << "10|13|10" << 33.0 << 33.0 << "10.00|13.00|10.00";
    // Beyond the bill: no more than what is left, for the dialog to refuse the rest.
    QTest::newRow("beyond the bill") << "5|7|0" << 6.0 << 8.0 << "2.50|3.50|0.00";
}

void TestRefundTenders::partsWithoutKnownRefundsGoByShares()
{
    QFETCH(QString, paid);
    QFETCH(double, left);
    QFETCH(double, due);
    QFETCH(QString, limits);
    const QStringList p = paid.split('|');
    Bill bill;
    bill.paid = {p[0].toDouble(), p[1].toDouble(), p[2].toDouble()};
    bill.took = CheckoutMath::money(bill.paid.total());
    bill.left = left;
    const Limits l = limitsOf(bill, due, AccountBack::All);
    QVERIFY(l.shared);
    QCOMPARE(moneyText(l.left.cash) + "|" + moneyText(l.left.bank) + "|" + moneyText(l.left.pre), limits);
}

void TestRefundTenders::tenderBeyondWhatIsLeftIsRefused()
{
    const Amounts left{0, 6, 0};
    QCOMPARE(overTender(left, {5, 1, 0}),
             QStringLiteral("【提醒内容】现金退款 5.00 元超出原单现金可退的 0.00 元，请调整退款方式。"));
    QCOMPARE(overTender(left, {0, 6.01, 0}),
             QStringLiteral("【提醒内容】银联卡退款 6.01 元超出原单银联卡可退的 6.00 元，请调整退款方式。"));
    QVERIFY(overTender(left, {0, 6, 0}).isEmpty());
    QVERIFY(!overTender({10, 0, 0}, {0, 0, 1}).isEmpty());

    // Held to its share, a tender says so with what it paid of the bill.
    Bill bill;
    bill.paid = {5, 7, 0};
    bill.took = 12;
    bill.left = 6;
    const Limits shared = limitsOf(bill, 6, AccountBack::All);
    QCOMPARE(overLimit(shared, {0, 6, 0}),
             QStringLiteral("【提醒内容】银联卡退款 6.00 元超出原单银联卡可退的 3.50 元（原单各支付方式已退金额不明，"
                            "按原单银联卡支付的 7.00 元占原单 12.00 元的比例退款），请调整退款方式。"));
    QCOMPARE(overLimit(shared, {3, 3, 0}),
             QStringLiteral("【提醒内容】现金退款 3.00 元超出原单现金可退的 2.50 元（原单各支付方式已退金额不明，"
                            "按原单现金支付的 5.00 元占原单 12.00 元的比例退款），请调整退款方式。"));
    QVERIFY(overLimit(shared, {2.5, 3.5, 0}).isEmpty());
    // What a tender paid needs no reason.
    bill.left = 12;
    QCOMPARE(overLimit(limitsOf(bill, 12, AccountBack::All), {0, 7.5, 0}),
             QStringLiteral("【提醒内容】银联卡退款 7.50 元超出原单银联卡可退的 7.00 元，请调整退款方式。"));
    // Known, the figures say it all.
    bill.refundedKnown = true;
    bill.refunded = {0, 6, 0};
    QCOMPARE(overLimit(limitsOf(bill, 6, AccountBack::All), {0, 6, 0}),
             QStringLiteral("【提醒内容】银联卡退款 6.00 元超出原单银联卡可退的 1.00 元，请调整退款方式。"));

    // Cash asked for what goes back onto the member's account.
    Bill member;
    member.paid = {10, 13, 10};
    member.took = member.left = 33;
    member.refundedKnown = true;
    QCOMPARE(overLimit(limitsOf(member, 33, AccountBack::All), {20, 13, 0}),
             QStringLiteral("【提醒内容】现金退款 20.00 元超出原单现金可退的 10.00 元（原单储值卡支付的 10.00 元只退回会员账户），"
                            "请调整退款方式。"));
    // Without the member the stored value comes back as cash.
    QVERIFY(overLimit(limitsOf(member, 33, AccountBack::None), {20, 13, 0}).isEmpty());

    // What the member owed goes back onto the account only: none of it as cash, with the
    // member on the return or without.
    Bill owed;
    owed.paid = {3, 0, 4};
    owed.owed = 2;
    owed.took = owed.left = 9;
    owed.refundedKnown = true;
    const Limits chain = limitsOf(owed, 9, AccountBack::Owed);
    QCOMPARE(moneyText(chain.left.cash) + "|" + moneyText(chain.left.pre) + "|" + moneyText(chain.owedLeft),
             QStringLiteral("7.00|2.00|2.00"));
    QCOMPARE(overLimit(chain, {9, 0, 0}),
             QStringLiteral("【提醒内容】现金退款 9.00 元超出原单现金可退的 7.00 元（原单欠款 2.00 元只退回会员账户），请调整退款方式。"));
    const Limits guest = limitsOf(owed, 9, AccountBack::None);
    QCOMPARE(moneyText(guest.left.cash) + "|" + moneyText(guest.left.pre), QStringLiteral("7.00|0.00"));
    QCOMPARE(overLimit(guest, {9, 0, 0}), overLimit(chain, {9, 0, 0}));
    const Limits all = limitsOf(owed, 9, AccountBack::All);
    QCOMPARE(moneyText(all.left.cash) + "|" + moneyText(all.left.pre) + "|" + moneyText(all.owedLeft),
             QStringLiteral("3.00|6.00|2.00"));
    QCOMPARE(overLimit(all, {9, 0, 0}),
             QStringLiteral("【提醒内容】现金退款 9.00 元超出原单现金可退的 3.00 元（原单储值卡支付的 4.00 元和欠款 2.00 元只退回会员账户），"
                            "请调整退款方式。"));
}

void TestRefundTenders::owedComesBackThroughNoTender_data()
{
    QTest::addColumn<bool>("known");        // the bill's earlier refunds per tender
    QTest::addColumn<QString>("paid");      // cash|bank|pre|owed
    QTest::addColumn<double>("due");
    QTest::addColumn<QString>("refund");    // cash|bank|pre as the rows give it back
    QTest::addColumn<QString>("refusal");   // empty: settles, the rest short onto the account
    // 孙悦's two waters, 4.00: 1.00 paid in cash and 3.00 owed.
    const QString sunYue = QStringLiteral("1|0|0|3");
    const QString f3 = QStringLiteral("【提醒内容】储值卡退款 4.00 元超出原单储值卡可退的 0.00 元（原单欠款 3.00 元只冲减会员欠款，不退款），请调整退款方式。");
    const QString typed3 = QStringLiteral("【提醒内容】储值卡退款 3.00 元超出原单储值卡可退的 0.00 元（原单欠款 3.00 元只冲减会员欠款，不退款），请调整退款方式。");
    for (const bool known : {true, false}) {
        const char *how = known ? "known" : "shares";
        QTest::newRow(qPrintable(QStringLiteral("F3, %1").arg(how))) << known << sunYue << 4.0 << "0|0|4" << f3;
        QTest::newRow(qPrintable(QStringLiteral("3 in row 1, %1").arg(how))) << known << sunYue << 4.0 << "0|0|3"
                                                                           << typed3;
        QTest::newRow(qPrintable(QStringLiteral("cash back, %1").arg(how))) << known << sunYue << 4.0 << "1|0|0"
                                                                           << QString();
        // Stored value the member paid does come back through its row, the owed part never.
        QTest::newRow(qPrintable(QStringLiteral("stored value paid, %1").arg(how)))
            << known << "0|0|2|3" << 5.0 << "0|0|2" << QString();
        QTest::newRow(qPrintable(QStringLiteral("stored value and owed, %1").arg(how)))
            << known << "0|0|2|3" << 5.0 << "0|0|2.01"
            << QStringLiteral("【提醒内容】储值卡退款 2.01 元超出原单储值卡可退的 2.00 元（原单欠款 3.00 元只冲减会员欠款，不退款），请调整退款方式。");
    }
}

// What a member owed on a bill comes back through no tender, the stored-value row included:
// it only clears the debt, short of the amount due.
void TestRefundTenders::owedComesBackThroughNoTender()
{
    QFETCH(bool, known);
    QFETCH(QString, paid);
    QFETCH(double, due);
    QFETCH(QString, refund);
    QFETCH(QString, refusal);
    const QVector<double> p = amountsIn(paid);
    Bill bill;
    bill.paid = {p[0], p[1], p[2]};
    bill.owed = p[3];
    bill.took = bill.left = CheckoutMath::money(bill.paid.total() + bill.owed);
    bill.refundedKnown = known;
    const Limits limits = limitsOf(bill, due, AccountBack::All);
    const QVector<double> r = amountsIn(refund);
    const Amounts given{r[0], r[1], r[2]};
    QCOMPARE(overLimit(limits, given), refusal);
    QCOMPARE(moneyText(rowLimits(limits).pre), moneyText(p[2]));
    if (refusal.isEmpty()) {
        // The rest goes short onto the member's account: the owed part cleared.
        const double shortfall = CheckoutMath::money(due - given.total());
        QCOMPARE(moneyText(shortToAccount(limits.left, given, shortfall)), moneyText(shortfall));
    }
    // The dialog proposes none of what was owed in the stored-value row.
    const SaleReturnRules::Preset proposal =
        followLeft(limits.left, due, SaleReturnRules::Preset(), true, limits.owedLeft);
    QVERIFY(overLimit(limits, amountsOf(proposal)).isEmpty());
}

void TestRefundTenders::earlierRefundsClearTheDebtFirst_data()
{
    QTest::addColumn<QStringList>("figures");   // the request's keys beside the bill's
    QTest::addColumn<QString>("limits");        // cash|bank|account|of it still owed
    // A member's bill of 10.00: 1.00 in cash, 4.00 from stored value, 5.00 owed. Half of it
    // came back onto her account; she still owes 30.00 of other bills.
    const QStringList half{"BillLeftAmt=5", "Balance=-30", "RefundedKnown=true", "RefundedCashAmt=0",
                           "RefundedBankAmt=0", "RefundedPreAmt=5"};
    QTest::newRow("the office cleared the debt") << half + QStringList{"RefundedOwedAmt=5"} << "1.00|0.00|4.00|0.00";
    QTest::newRow("the office says nothing of it") << half << "1.00|0.00|4.00|0.00";
    // 3.00 of the 5.00 went back: 3.00 of the debt cleared, 2.00 still owed.
    QStringList three = half;
    three.replaceInStrings("RefundedPreAmt=5", "RefundedPreAmt=3");
    three.replaceInStrings("BillLeftAmt=5", "BillLeftAmt=7");
    QTest::newRow("part of the debt cleared") << three << "1.00|0.00|6.00|2.00";
    // A top-up paid her debt before that part came back: the office cleared nothing of it.
    QTest::newRow("the office cleared less") << three + QStringList{"RefundedOwedAmt=0"} << "1.00|0.00|6.00|5.00";
    // Her account shows no debt (a top-up paid it): nothing is left to clear.
    QStringList paidUp = three;
    paidUp.replaceInStrings("Balance=-30", "Balance=14.2");
    QTest::newRow("a debt she no longer has") << paidUp + QStringList{"RefundedOwedAmt=0"} << "1.00|0.00|6.00|0.00";
    QStringList owesLittle = three;
    owesLittle.replaceInStrings("Balance=-30", "Balance=-1.5");
    QTest::newRow("she owes less than the bill left") << owesLittle << "1.00|0.00|6.00|1.50";
    // The earlier refunds per tender unknown (another back office): the account's share of
    // what came back cleared the debt first. Of the 10.00, 5.00 came back: 4.50 of it the
    // account's, all of it debt; this half's 4.50 clear the last 0.50.
    QTest::newRow("shares") << QStringList{"BillLeftAmt=5", "Balance=-30"} << "0.50|0.00|4.50|0.50";
    QTest::newRow("shares, the first half") << QStringList{"BillLeftAmt=10", "Balance=-30"} << "0.50|0.00|4.50|4.50";
}

// What the earlier returns put back onto the member's account cleared what she owed on the
// bill before any of it was stored value, as the back office books it: the account's part
// still to come back holds only the debt they left, and none she no longer has.
void TestRefundTenders::earlierRefundsClearTheDebtFirst()
{
    QFETCH(QStringList, figures);
    QFETCH(QString, limits);
    QJsonObject request{{"CashAmt", 1}, {"BankAmt", 0}, {"PreAmt", 4}, {"OwedAmt", 5}, {"BillTookAmt", 10}};
    for (const QString &f : figures) {
        const QString value = f.section('=', 1);
        if (value == "true")
            request.insert(f.section('=', 0, 0), true);
        else if (f.startsWith("Balance"))
            request.insert("Balance", value);
        else
            request.insert(f.section('=', 0, 0), value.toDouble());
    }
    const Limits l = limitsOf(billOf(request), 5, AccountBack::All);
    QCOMPARE(QStringList({moneyText(l.left.cash), moneyText(l.left.bank), moneyText(l.left.pre), moneyText(l.owedLeft)})
                 .join('|'),
             limits);
}

void TestRefundTenders::dialogAndOfficeClearInOneOrder_data()
{
    QTest::addColumn<QString>("paid");     // cash|bank|pre|owed
    QTest::addColumn<QString>("parts");    // each part's due; "top:n" a top-up of n between parts
    QTest::addColumn<QString>("cleared");  // of the debt, over all the parts
    for (const char *how : {"known", "told", "shares"}) {
        const auto row = [how](const char *name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(how))));
        };
        *row("stored value and owed, halves") << "1|0|4|5" << "5|5" << "5.00";
        *row("stored value and owed, small first") << "1|0|4|5" << "2|8" << "5.00";
        *row("all four, in three") << "3.33|4.44|5.55|6.66" << "0.99|9.99|9.00" << "6.66";
        *row("owed only, in parts") << "1|0|0|3" << "1|1|1|1" << "3.00";
        // A top-up between the parts pays what is still owed: the rest comes back as stored
        // value. By shares, the first part's 2.00 are 0.20 of cash and 1.80 of the account.
        *row("top-up between the parts") << "1|0|4|5" << "2|top:20|8"
                                          << (QLatin1String(how) == "shares" ? "1.80" : "2.00");
    }
}

// Part after part, the dialog proposes onto the member's account first what she still owes on
// the bill, and the back office, booking each part, clears exactly that of her debt: the
// stored-value row never holds what the office counts as the debt cleared, whether the
// office says what the earlier parts cleared, leaves it to their refunds per tender, or
// says nothing of either.
void TestRefundTenders::dialogAndOfficeClearInOneOrder()
{
    QFETCH(QString, paid);
    QFETCH(QString, parts);
    QFETCH(QString, cleared);
    const QString how = QString(QTest::currentDataTag()).section(", ", -1);
    const QVector<double> p = amountsIn(paid);
    const auto cents = [](double v) { return qRound64(v * 100); };
    // The bill as the return window hands it over.
    QJsonObject request{{"CashAmt", p[0]}, {"BankAmt", p[1]}, {"PreAmt", p[2]}, {"OwedAmt", p[3]},
                        {"BillTookAmt", CheckoutMath::money(p[0] + p[1] + p[2] + p[3])},
                        {"RefundedKnown", how != "shares"}};
    double left = request.value("BillTookAmt").toDouble();
    Amounts refunded;
    // The office's books: her account (negative: she owes) and what the bill's returns cleared.
    qint64 account = -cents(p[3]);
    qint64 officeCleared = 0;
    for (const QString &part : parts.split('|')) {
        if (part.startsWith("top:")) {
            account += cents(part.mid(4).toDouble());
            continue;
        }
        const double due = part.toDouble();
        request.insert("BillLeftAmt", left);
        request.insert("Balance", moneyText(account / 100.0));
        request.insert("RefundedCashAmt", refunded.cash);
        request.insert("RefundedBankAmt", refunded.bank);
        request.insert("RefundedPreAmt", refunded.pre);
        if (how == "told")
            request.insert("RefundedOwedAmt", officeCleared / 100.0);
        const Limits limits = limitsOf(billOf(request), due, AccountBack::All);
        const SaleReturnRules::Preset proposal =
            followLeft(limits.left, due, SaleReturnRules::Preset(), true, limits.owedLeft);
        const Amounts refund = amountsOf(proposal);
        QVERIFY2(overLimit(limits, refund).isEmpty(), qPrintable(overLimit(limits, refund)));
        const double shortfall = CheckoutMath::money(due - refund.total());
        // What the dialog puts onto the account as the debt it clears.
        const qint64 dialogClears = qMin(cents(due), cents(limits.owedLeft));
        // What the office books of it.
        const qint64 onAccount = cents(refund.pre) + cents(shortfall);
        const qint64 officeClears =
            qMax<qint64>(0, qMin(onAccount, qMin(qMax<qint64>(0, -account), cents(p[3]) - officeCleared)));
        QCOMPARE(dialogClears, officeClears);
        QVERIFY(onAccount - officeClears >= cents(refund.pre));
        // Each part is shared out whole.
        QCOMPARE(cents(refund.total() + shortfall), cents(due));
        account += onAccount;
        officeCleared += officeClears;
        refunded = {refunded.cash + refund.cash, refunded.bank + refund.bank, refunded.pre + refund.pre + shortfall};
        left = CheckoutMath::money(left - due);
    }
    QCOMPARE(moneyText(officeCleared / 100.0), cleared);
}

void TestRefundTenders::shortfallQuestionGivesBothFiguresAndTheMember()
{
    QCOMPARE(shortfallQuestion(11.7, 1, QStringLiteral("张敏")),
             QStringLiteral("【提醒内容】应退金额 11.70 元，实退金额 1.00 元，差额 10.70 元将记入会员张敏的账户余额，确认结算吗？"));
}

QTEST_MAIN(TestRefundTenders)
#include "tst_refund_tenders.moc"
