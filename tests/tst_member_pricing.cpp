// The cart's member re-pricing when a member comes, when the rate changes on the member
// card and when the member leaves: favour type x discount flag x member price and activity
// in force x folding x rate 100, on a one-line cart (list price 10.00, member price 8.00).
#include "Sale/MemberPricing.h"
#include "Sale/TableModelFactory.h"

#include <QtTest>

namespace Col = CartModelColumns;

namespace {

Promotion::Cart oneLineCart(const QString &fav, bool allow, const QString &have, const QString &effect,
                            double activityRate, const QString &remark, double discount, double rate, bool fold,
                            const QString &productId = QStringLiteral("p-1"))
{
    Promotion::BillState state;
    state.clientId = QStringLiteral("m-1");
    state.clientDiscountRate = rate;
    state.allowMemberFold = fold ? 1 : 0;
    Promotion::Cart cart = Promotion::makeCart(state);
    QVector<QString> line(Col::ColumnCount);
    line[Col::RowNumber] = "1";
    line[Col::ProductName] = "test";
    line[Col::Count] = "1";
    line[Col::Price] = "10.00";
    line[Col::Discount] = QString::number(discount, 'f', 2);
    line[Col::AfterDiscountPrice] = QString::number(10.0 * discount / 100.0, 'f', 2);
    line[Col::Subtotal] = line[Col::AfterDiscountPrice];
    line[Col::Remark] = remark;
    line[Col::ProductId] = productId;
    line[Col::IsAllowDiscount] = allow ? "1" : "0";
    line[Col::FavType] = fav;
    line[Col::ActivityDiscountRate] = QString::number(activityRate);
    line[Col::ClientPrice] = "8.00";
    line[Col::IsHaveClientPrice] = have;
    line[Col::ActivityIsEffect] = effect;
    cart.lines.append(line);
    return cart;
}

} // namespace

class TestMemberPricing : public QObject
{
    Q_OBJECT

private slots:
    void passes_data();
    void passes();
    void tags();
    void wholeBillMissedAtRate100_data();
    void wholeBillMissedAtRate100();
};

void TestMemberPricing::passes_data()
{
    QTest::addColumn<int>("pass");          // 1 applied, 2 rate changed, 3 left
    QTest::addColumn<QString>("fav");
    QTest::addColumn<bool>("allow");
    QTest::addColumn<QString>("have");      // column 30
    QTest::addColumn<QString>("effect");    // column 31
    QTest::addColumn<double>("activityRate");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<double>("discount");   // the line's rate before the pass
    QTest::addColumn<double>("rate");       // the member's rate (pass 3: the rate the member had)
    QTest::addColumn<bool>("fold");
    QTest::addColumn<QString>("productId");
    QTest::addColumn<QString>("expDiscount");
    QTest::addColumn<QString>("expPrice");
    QTest::addColumn<QString>("expRemark");
    QTest::addColumn<bool>("expGift");

    const QString p = "p-1";
    const QString folded9080 = "【会员折扣90.00%】【限时折扣80.00%】";
    // pass 1
    QTest::newRow("1: no favour takes the rate") << 1 << "0" << true << "0" << "0" << 100.0 << "【有改动】" << 50.0 << 90.0 << true << p << "90.00" << "9.00" << "【会员折扣】" << false;
    QTest::newRow("1: member discount type") << 1 << "7" << true << "0" << "0" << 100.0 << "" << 100.0 << 90.0 << false << p << "90.00" << "9.00" << "【会员折扣】" << false;
    QTest::newRow("1: rate 100, no tag") << 1 << "0" << true << "0" << "0" << 100.0 << "" << 100.0 << 100.0 << true << p << "100.00" << "10.00" << "" << false;
    QTest::newRow("1: not discountable") << 1 << "0" << false << "0" << "0" << 100.0 << "" << 100.0 << 90.0 << true << p << "100.00" << "10.00" << "" << false;
    QTest::newRow("1: not discountable, member price") << 1 << "2" << false << "1" << "0" << 100.0 << "" << 100.0 << 90.0 << true << p << "80.00" << "8.00" << "【会员价】" << false;
    QTest::newRow("1: member price type") << 1 << "6" << true << "1" << "0" << 100.0 << "" << 100.0 << 90.0 << true << p << "80.00" << "8.00" << "【会员价】" << false;
    QTest::newRow("1: gift line untouched") << 1 << "4" << true << "0" << "1" << 100.0 << "" << 100.0 << 90.0 << true << p << "100.00" << "10.00" << "" << true;
    QTest::newRow("1: full reduction, member price") << 1 << "5" << true << "1" << "1" << 100.0 << "" << 100.0 << 90.0 << true << p << "80.00" << "8.00" << "【会员价】" << false;
    QTest::newRow("1: full reduction, rate") << 1 << "5" << true << "0" << "1" << 100.0 << "" << 100.0 << 90.0 << true << p << "90.00" << "9.00" << "【会员折扣】" << false;
    QTest::newRow("1: time-limited off, member price") << 1 << "3" << true << "1" << "0" << 80.0 << "" << 80.0 << 90.0 << true << p << "80.00" << "8.00" << "【会员价】" << false;
    QTest::newRow("1: time-limited off, rate") << 1 << "3" << true << "0" << "0" << 80.0 << "" << 80.0 << 90.0 << true << p << "90.00" << "9.00" << "【会员折扣】" << false;
    QTest::newRow("1: time-limited on, folded") << 1 << "3" << true << "0" << "1" << 80.0 << "【限时折扣】" << 80.0 << 90.0 << true << p << "72.00" << "7.20" << folded9080 << false;
    QTest::newRow("1: time-limited on, not folded") << 1 << "3" << true << "0" << "1" << 80.0 << "" << 80.0 << 90.0 << false << p << "80.00" << "8.00" << "【限时折扣】" << false;
    QTest::newRow("1: time-limited on, rate 100") << 1 << "3" << true << "0" << "1" << 80.0 << "" << 80.0 << 100.0 << true << p << "80.00" << "8.00" << "【限时折扣】" << false;
    QTest::newRow("1: special price untouched") << 1 << "1" << true << "0" << "1" << 100.0 << "【特价】" << 60.0 << 90.0 << true << p << "60.00" << "6.00" << "【特价】" << false;
    // pass 2 (the rate becomes 95)
    QTest::newRow("2: no favour") << 2 << "0" << true << "0" << "0" << 100.0 << "【会员折扣】" << 90.0 << 95.0 << true << p << "95.00" << "9.50" << "【会员折扣】" << false;
    QTest::newRow("2: to 100 drops the tag") << 2 << "7" << true << "0" << "0" << 100.0 << "【会员折扣】" << 90.0 << 100.0 << true << p << "100.00" << "10.00" << "" << false;
    QTest::newRow("2: not discountable left alone") << 2 << "0" << false << "0" << "0" << 100.0 << "" << 100.0 << 95.0 << true << p << "100.00" << "10.00" << "" << false;
    QTest::newRow("2: member price kept") << 2 << "6" << true << "1" << "0" << 100.0 << "【会员价】" << 80.0 << 95.0 << true << p << "80.00" << "8.00" << "【会员价】" << false;
    QTest::newRow("2: folded again") << 2 << "3" << true << "0" << "1" << 80.0 << folded9080 << 72.0 << 95.0 << true << p << "76.00" << "7.60" << "【会员折扣95.00%】【限时折扣80.00%】" << false;
    QTest::newRow("2: short remark") << 2 << "4" << true << "0" << "1" << 80.0 << "" << 80.0 << 95.0 << true << p << "76.00" << "7.60" << "【会员折扣】" << false;
    QTest::newRow("2: fold product 100") << 2 << "5" << true << "0" << "1" << 100.0 << "【会员折扣】" << 90.0 << 100.0 << true << p << "100.00" << "10.00" << "" << false;
    QTest::newRow("2: folding off") << 2 << "3" << true << "0" << "1" << 80.0 << "【限时折扣】" << 80.0 << 95.0 << false << p << "80.00" << "8.00" << "【限时折扣】" << false;
    // pass 3 (the member had the rate given)
    QTest::newRow("3: member rate back to 100") << 3 << "0" << true << "0" << "0" << 100.0 << "【会员折扣】" << 90.0 << 90.0 << true << p << "100.00" << "10.00" << "" << false;
    QTest::newRow("3: member price back") << 3 << "6" << true << "1" << "0" << 100.0 << "【会员价】" << 80.0 << 90.0 << true << p << "100.00" << "10.00" << "" << false;
    QTest::newRow("3: member price back at rate 100") << 3 << "6" << true << "1" << "0" << 100.0 << "【会员价】" << 80.0 << 100.0 << true << p << "100.00" << "10.00" << "" << false;
    QTest::newRow("3: rate 100 leaves the rest") << 3 << "3" << true << "0" << "1" << 80.0 << "【限时折扣】" << 80.0 << 100.0 << true << p << "80.00" << "8.00" << "【限时折扣】" << false;
    QTest::newRow("3: time-limited back") << 3 << "3" << true << "0" << "1" << 80.0 << folded9080 << 72.0 << 90.0 << true << p << "80.00" << "8.00" << "【限时折扣】" << false;
    QTest::newRow("3: time-limited at 100") << 3 << "3" << true << "0" << "1" << 100.0 << "【限时折扣】" << 90.0 << 90.0 << true << p << "100.00" << "10.00" << "" << false;
    QTest::newRow("3: special price kept") << 3 << "1" << true << "0" << "1" << 100.0 << "【特价】" << 60.0 << 90.0 << true << p << "60.00" << "6.00" << "【特价】" << false;
    QTest::newRow("3: line without product") << 3 << "0" << true << "0" << "0" << 100.0 << "【会员折扣】" << 90.0 << 90.0 << true << "" << "90.00" << "9.00" << "【会员折扣】" << false;
}

void TestMemberPricing::passes()
{
    QFETCH(int, pass);
    QFETCH(QString, fav);
    QFETCH(bool, allow);
    QFETCH(QString, have);
    QFETCH(QString, effect);
    QFETCH(double, activityRate);
    QFETCH(QString, remark);
    QFETCH(double, discount);
    QFETCH(double, rate);
    QFETCH(bool, fold);
    QFETCH(QString, productId);
    QFETCH(QString, expDiscount);
    QFETCH(QString, expPrice);
    QFETCH(QString, expRemark);
    QFETCH(bool, expGift);

    Promotion::Cart cart = oneLineCart(fav, allow, have, effect, activityRate, remark, discount,
                                       pass == 3 ? 100.0 : rate, fold, productId);
    bool gift = false;
    if (pass == 1)
        gift = MemberPricing::applyMember(cart);
    else if (pass == 2)
        MemberPricing::changeMemberRate(cart);
    else
        MemberPricing::leaveMember(cart, rate);
    QCOMPARE(cart.text(0, Col::Discount), expDiscount);
    QCOMPARE(cart.text(0, Col::AfterDiscountPrice), expPrice);
    QCOMPARE(cart.text(0, Col::Remark), expRemark);
    QCOMPARE(gift, expGift);
}

void TestMemberPricing::tags()
{
    QCOMPARE(MemberPricing::memberDiscountRemark(100), QString());
    QCOMPARE(MemberPricing::memberDiscountRemark(88), QStringLiteral("【会员折扣】"));
    QCOMPARE(MemberPricing::foldedRemark(90, 80), QStringLiteral("【会员折扣90.00%】【限时折扣80.00%】"));
}

// The whole-bill reduction missed, a member on the bill: an untagged discountable line
// takes the member's rate, tagged only when there is a discount to name.
void TestMemberPricing::wholeBillMissedAtRate100_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("expDiscount");
    QTest::addColumn<QString>("expRemark");
    QTest::newRow("88") << 88.0 << "88.00" << "【会员折扣】";
    QTest::newRow("100") << 100.0 << "100.00" << "";
}

void TestMemberPricing::wholeBillMissedAtRate100()
{
    QFETCH(double, rate);
    QFETCH(QString, expDiscount);
    QFETCH(QString, expRemark);
    Promotion::Cart cart = oneLineCart("0", true, "0", "0", 100.0, "", 100.0, rate, false);
    cart.state.billRule.type = 2;
    cart.state.billRule.fullAmt = 1000.0;
    Promotion::recalcActivityPrice(cart);
    QCOMPARE(cart.text(0, Col::Discount), expDiscount);
    QCOMPARE(cart.text(0, Col::Remark), expRemark);
}

QTEST_GUILESS_MAIN(TestMemberPricing)
#include "tst_member_pricing.moc"
