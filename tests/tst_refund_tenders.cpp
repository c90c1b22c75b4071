// What a part of a bill may still give back through each tender, without a window: what is
// left after earlier returns (stored value counted as cash where it cannot be refunded), the
// proposal that fills it, the refusal of a tender refunded beyond it, and the question
// before a short refund to a member.
#include "AppProperty.h"
#include "MoneyRules/CheckoutMath.h"
#include "SaleReturn/SaleReturnCheckOutRules.h"

#include <QtTest>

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
    void tenderBeyondWhatIsLeftIsRefused();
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
    QTest::addColumn<QString>("tenders");
    QTest::addColumn<QString>("rows");
    QTest::newRow("cash covers it") << 5.0 << 7.0 << 0.0 << 3.0 << "1" << "3.00|";
    QTest::newRow("cash, then card") << 5.0 << 7.0 << 0.0 << 6.0 << "12" << "5.00|1.00";
    QTest::newRow("cash used up: card alone") << 0.0 << 6.0 << 0.0 << 6.0 << "2" << "|6.00";
    QTest::newRow("stored value first") << 12.0 << 0.0 << 8.0 << 10.0 << "31" << "8.00|2.00";
    QTest::newRow("stored value alone") << 12.0 << 0.0 << 8.0 << 5.0 << "3" << "5.00|";
    QTest::newRow("stored value and card") << 0.0 << 7.0 << 3.0 << 9.0 << "32" << "3.00|6.00";
    // Beyond what the bill has left: the excess stays on the last tender, for the dialog to refuse.
    QTest::newRow("beyond the bill") << 5.0 << 1.0 << 0.0 << 7.0 << "12" << "5.00|2.00";
    // Nothing known to be left: the dialog's own proposal.
    QTest::newRow("nothing left") << 0.0 << 0.0 << 0.0 << 7.0 << "1" << "7.00|";
}

void TestRefundTenders::proposalFollowsWhatIsLeft()
{
    QFETCH(double, cash);
    QFETCH(double, bank);
    QFETCH(double, pre);
    QFETCH(double, due);
    QFETCH(QString, tenders);
    QFETCH(QString, rows);
    SaleReturnRules::Preset fallback;
    fallback.cash = true;
    fallback.row1 = due;
    const SaleReturnRules::Preset p = followLeft({cash, bank, pre}, due, fallback);
    QCOMPARE(payTypeDigits(p.valueCard, p.cash, p.bank), tenders);
    QCOMPARE(rowsOf(p), rows);
    QCOMPARE(p.groupPay, tenders.size() == 2);
}

void TestRefundTenders::partsOfABillStayWithinEachTender_data()
{
    QTest::addColumn<QString>("paid");     // cash|bank|pre
    QTest::addColumn<QString>("parts");    // the refund due of each part; the parts make the bill
    QTest::addColumn<QString>("back");     // what all parts gave back: cash|bank|pre
    QTest::newRow("cash and card in 2") << "5|7|0" << "6|6" << "5.00|7.00|0.00";
    QTest::newRow("cash and card in 3") << "5|7|0" << "3|3|6" << "5.00|7.00|0.00";
    QTest::newRow("cash and card in 3, cents") << "5.01|6.99|0" << "3.33|3.33|5.34" << "5.01|6.99|0.00";
    QTest::newRow("cash and stored value in 3") << "12|0|8" << "2.5|10|7.5" << "12.00|0.00|8.00";
    QTest::newRow("card and stored value in 2") << "0|13|7" << "13|7" << "0.00|13.00|7.00";
    // Three tenders in two rows: stored value goes with the cash while all three have some
    // left, and the card never gives back more than it paid.
    QTest::newRow("all three in 2") << "10|13|7" << "20|10" << "17.00|13.00|0.00";
    QTest::newRow("all three, whole") << "10|13|7" << "30" << "17.00|13.00|0.00";
}

void TestRefundTenders::partsOfABillStayWithinEachTender()
{
    QFETCH(QString, paid);
    QFETCH(QString, parts);
    QFETCH(QString, back);
    const QStringList p = paid.split('|');
    const Amounts bill{p[0].toDouble(), p[1].toDouble(), p[2].toDouble()};
    Amounts given;
    for (const QString &part : parts.split('|')) {
        const Amounts left = forTwoRows(leftOfBill(bill, given, true));
        const SaleReturnRules::Preset proposal = followLeft(left, part.toDouble(), SaleReturnRules::Preset());
        const Amounts refund = amountsOf(proposal);
        QCOMPARE(moneyText(refund.total()), moneyText(part.toDouble()));
        QVERIFY2(overTender(left, refund).isEmpty(), qPrintable(overTender(left, refund)));
        given = {given.cash + refund.cash, given.bank + refund.bank, given.pre + refund.pre};
    }
    QCOMPARE(moneyText(given.cash) + "|" + moneyText(given.bank) + "|" + moneyText(given.pre), back);
}

// Nothing known of which tender the earlier parts went through: each part gives back through
// each tender its share, and the parts add up, tender by tender, to what each paid.
void TestRefundTenders::partsWithoutKnownRefundsGoByShares_data()
{
    QTest::addColumn<QString>("paid");     // cash|bank|pre
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QString>("first");    // what the first part may give back per tender
    QTest::newRow("cash and card in halves") << "5|7|0" << "6|6" << "2.50|3.50|0.00";
    QTest::newRow("cash and card in 3") << "5|7|0" << "3|3|6" << "1.25|1.75|0.00";
    QTest::newRow("cents") << "5.01|6.99|0" << "3.33|3.33|5.34" << "1.40|1.93|0.00";
    QTest::newRow("odd cents") << "0.01|0.02|0" << "0.01|0.01|0.01" << "0.01|0.00|0.00";
    QTest::newRow("cash and stored value") << "12|0|8" << "2.5|10|7.5" << "1.50|0.00|1.00";
    QTest::newRow("whole") << "5|7|0" << "12" << "5.00|7.00|0.00";
}

void TestRefundTenders::partsWithoutKnownRefundsGoByShares()
{
    QFETCH(QString, paid);
    QFETCH(QString, parts);
    QFETCH(QString, first);
    const QStringList p = paid.split('|');
    Bill bill;
    bill.paid = {p[0].toDouble(), p[1].toDouble(), p[2].toDouble()};
    bill.took = bill.left = CheckoutMath::money(bill.paid.total());
    Amounts given;
    bool firstPart = true;
    for (const QString &part : parts.split('|')) {
        const Limits limits = limitsOf(bill, part.toDouble(), true);
        QVERIFY(limits.shared);
        const Amounts &l = limits.left;
        if (firstPart)
            QCOMPARE(moneyText(l.cash) + "|" + moneyText(l.bank) + "|" + moneyText(l.pre), first);
        firstPart = false;
        QCOMPARE(moneyText(l.total()), moneyText(part.toDouble()));
        const Amounts refund = amountsOf(followLeft(l, part.toDouble(), SaleReturnRules::Preset()));
        QVERIFY2(overLimit(limits, refund).isEmpty(), qPrintable(overLimit(limits, refund)));
        given = {given.cash + refund.cash, given.bank + refund.bank, given.pre + refund.pre};
        bill.left = CheckoutMath::money(bill.left - part.toDouble());
    }
    QCOMPARE(moneyText(given.cash) + "|" + moneyText(given.bank) + "|" + moneyText(given.pre),
             moneyText(p[0].toDouble()) + "|" + moneyText(p[1].toDouble()) + "|" + moneyText(p[2].toDouble()));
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
    const Limits shared = limitsOf(bill, 6, true);
    QCOMPARE(overLimit(shared, {0, 6, 0}),
             QStringLiteral("【提醒内容】银联卡退款 6.00 元超出原单银联卡可退的 3.50 元（原单各支付方式已退金额不明，"
                            "按原单银联卡支付的 7.00 元占原单 12.00 元的比例退款），请调整退款方式。"));
    QCOMPARE(overLimit(shared, {3, 3, 0}),
             QStringLiteral("【提醒内容】现金退款 3.00 元超出原单现金可退的 2.50 元（原单各支付方式已退金额不明，"
                            "按原单现金支付的 5.00 元占原单 12.00 元的比例退款），请调整退款方式。"));
    QVERIFY(overLimit(shared, {2.5, 3.5, 0}).isEmpty());
    // What a tender paid needs no reason.
    bill.left = 12;
    QCOMPARE(overLimit(limitsOf(bill, 12, true), {0, 7.5, 0}),
             QStringLiteral("【提醒内容】银联卡退款 7.50 元超出原单银联卡可退的 7.00 元，请调整退款方式。"));
    // Known, the figures say it all.
    bill.refundedKnown = true;
    bill.refunded = {0, 6, 0};
    QCOMPARE(overLimit(limitsOf(bill, 6, true), {0, 6, 0}),
             QStringLiteral("【提醒内容】银联卡退款 6.00 元超出原单银联卡可退的 1.00 元，请调整退款方式。"));
}

void TestRefundTenders::shortfallQuestionGivesBothFiguresAndTheMember()
{
    QCOMPARE(shortfallQuestion(11.7, 1, QStringLiteral("张敏")),
             QStringLiteral("【提醒内容】应退金额 11.70 元，实退金额 1.00 元，差额 10.70 元将记入会员张敏的账户余额，确认结算吗？"));
}

QTEST_MAIN(TestRefundTenders)
#include "tst_refund_tenders.moc"
