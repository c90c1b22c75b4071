// The return's arithmetic without a window: line checks at count precision, the bill
// discount and its keys, the spread of the discount over the lines, points, the refund
// dialog's preset tenders, its short-refund rules, quick amounts and its record.
#include "AppProperty.h"
#include "MoneyRules/CheckoutMath.h"
#include "SaleReturn/SaleReturnRules.h"
#include "Wire.h"

#include <QJsonArray>
#include <QJsonObject>
#include <numeric>
#include <QRandomGenerator>
#include <QtTest>

using namespace SaleReturnRules;

// What a bill was due, under its document's amount key.
static constexpr const char *BillDue = wire::SaleDocument.amountKey;

// The return window's whole-bill box as the cashier typed it, no bill's figure behind it.
static DiscountBox typedBox(int type, const QString &text)
{
    DiscountBox box;
    box.own = typedValue(type, text);
    return box;
}

class TestSaleReturnRules : public QObject
{
    Q_OBJECT
private slots:
    void init() { AppProperty::CountPlace = 3; }
    void lineChecks_data();
    void lineChecks();
    void freeLineDiscountAndRateCap();
    void discountKeys_data();
    void discountKeys();
    void spreadGivesTheRemainderToTheLargestLine();
    void spreadAddsUpForAnyBill();
    void points_data();
    void points();
    void presetTenders_data();
    void presetTenders();
    void shortRefunds_data();
    void shortRefunds();
    void quickAmountsAdd();
    void refundRecord_data();
    void refundRecord();
    void memberAccountAfterARefund_data();
    void memberAccountAfterARefund();
    void refundDueRoundsLikeCheckout_data();
    void refundDueRoundsLikeCheckout();
    void overRefunds_data();
    void overRefunds();
    void soldLinesTakeWhatTheBillSays();
    void returnedPartTook_data();
    void returnedPartTook();
    void returnedPartShowsItsShareOfTheLine_data();
    void returnedPartShowsItsShareOfTheLine();
    void linesRefundStaysWithinEachLine_data();
    void linesRefundStaysWithinEachLine();
    void partsOfALineAddUpToWhatItTook();
    void discountForWhatTheLinesTook_data();
    void discountForWhatTheLinesTook();
    void lastPartTakesWhatIsLeftOfTheBill_data();
    void lastPartTakesWhatIsLeftOfTheBill();
    void whatABillTookAndWhatWasOwed();
    void pointsOfPartsAddUpToWhatTheBillGave_data();
    void pointsOfPartsAddUpToWhatTheBillGave();
    void returnNamesTheAccountsOfItsTenders();
    void refundIsWhatTheLinesTook_data();
    void refundIsWhatTheLinesTook();
    void aPartGivenBackShortIsNotMadeUp();
    void ownRateRefund_data();
    void ownRateRefund();
    void ownAmountRefund_data();
    void ownAmountRefund();
    void refundUnderBox_data();
    void refundUnderBox();
};

void TestSaleReturnRules::lineChecks_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("returnable");
    QTest::addColumn<QString>("problem");
    QTest::newRow("fine") << "3.000" << "9.00" << "3.00" << "3.000" << "";
    QTest::newRow("weighed line back whole") << "1.234" << "9.00" << "3.00" << "1.234" << "";
    QTest::newRow("a thousandth above") << "1.236" << "9.00" << "3.00" << "1.235" << "退货数量大于未退货数量";
    QTest::newRow("one above") << "4.000" << "9.00" << "3.00" << "3.000" << "退货数量大于未退货数量";
    QTest::newRow("free line, no cap") << "500.000" << "9.00" << "3.00" << "-1.000" << "";
    QTest::newRow("no count") << "" << "9.00" << "3.00" << "3.000" << "数量不能为空";
    QTest::newRow("no amount") << "1.000" << "" << "3.00" << "3.000" << "金额不能为空";
    QTest::newRow("no price") << "1.000" << "9.00" << "" << "3.000" << "单价不能为空";
    QTest::newRow("zero") << "0.000" << "0.00" << "3.00" << "3.000" << "数量必须大于0小于10亿";
    QTest::newRow("a billion") << "1000000000" << "9.00" << "3.00" << "-1.000" << "数量必须大于0小于10亿";
    QTest::newRow("just below a billion") << "999999999" << "9.00" << "3.00" << "-1.000" << "";
}

void TestSaleReturnRules::lineChecks()
{
    QFETCH(QString, count);
    QFETCH(QString, amount);
    QFETCH(QString, price);
    QFETCH(QString, returnable);
    QFETCH(QString, problem);
    QCOMPARE(lineProblem({count, amount, price, returnable}), problem);
}

void TestSaleReturnRules::freeLineDiscountAndRateCap()
{
    QCOMPARE(freeLineDiscount(9, 10), QStringLiteral("90.00"));
    QCOMPARE(freeLineDiscount(0, 0), QStringLiteral("100.00"));
    QCOMPARE(cappedRate("120"), QStringLiteral("100"));
    QCOMPARE(cappedRate("100.01"), QStringLiteral("100"));
    QCOMPARE(cappedRate("90"), QStringLiteral("90"));
    QCOMPARE(cappedRate(""), QString());
}

void TestSaleReturnRules::discountKeys_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<double>("refund");
    QTest::addColumn<QJsonObject>("keys");
    const double total = 100;
    Q_UNUSED(total);
    QTest::newRow("empty rate is none") << 0 << "" << 100.0
                                        << QJsonObject{{"DiscountRate", 100}, {"DiscountAmt", 100}};
    QTest::newRow("typed 0 stays 0") << 0 << "0" << 0.0 << QJsonObject{{"DiscountRate", 0}, {"DiscountAmt", 0}};
    QTest::newRow("rate 90") << 0 << "90" << 90.0 << QJsonObject{{"DiscountRate", 90}, {"DiscountAmt", 90}};
    QTest::newRow("rate above 100 is 100") << 0 << "150" << 100.0
                                           << QJsonObject{{"DiscountRate", 100}, {"DiscountAmt", 100}};
    QTest::newRow("amount 0") << 1 << "0" << 100.0 << QJsonObject{{"DiscountRate", 100}, {"DiscountAmt", 100}};
    QTest::newRow("empty amount") << 1 << "" << 100.0 << QJsonObject{{"DiscountRate", 100}, {"DiscountAmt", 100}};
    QTest::newRow("amount 10") << 1 << "10" << 90.0 << QJsonObject{{"FavAmt", "10.00"}, {"DiscountAmt", 90}};
}

void TestSaleReturnRules::discountKeys()
{
    QFETCH(int, type);
    QFETCH(QString, boxText);
    QFETCH(double, refund);
    QFETCH(QJsonObject, keys);
    const DiscountBox box = typedBox(type, boxText);
    QCOMPARE(refundDue(type, box, 100, 0), refund);
    QJsonObject bill{{"FavAmt", "stale"}, {"DiscountRate", -1}};
    writeDiscountKeys(billDiscount(type, box, 100), &bill);
    QCOMPARE(bill, keys);
    // The bill's full reduction comes off the refund too.
    QCOMPARE(refundDue(type, box, 100, 10), refund - 10);
}

void TestSaleReturnRules::spreadGivesTheRemainderToTheLargestLine()
{
    QVector<SpreadLine> lines{{60, 1, 60}, {40, 1, 40}};
    QCOMPARE(spreadDiscount(lines, 10, 100, 90), 0);
    QCOMPARE(lines[0].afterAmt, 54.0);
    QCOMPARE(lines[1].afterAmt, 36.0);
    QCOMPARE(lines[1].discountAmt, 4.0);

    QVector<SpreadLine> three{{10, 1, 10}, {10, 1, 10}, {10, 1, 10}};
    QCOMPARE(spreadDiscount(three, 10, 30, 20), 0);
    QCOMPARE(three[0].afterAmt, 6.66);
    QCOMPARE(three[0].afterPrice, 6.66);
    QCOMPARE(three[0].discountAmt, 3.34);
    QCOMPARE(three[1].afterAmt, 6.67);
    QVector<SpreadLine> none;
    QCOMPARE(spreadDiscount(none, 10, 0, 0), -1);
}

void TestSaleReturnRules::spreadAddsUpForAnyBill()
{
    QRandomGenerator random(26);
    for (int bill = 0; bill < 500; ++bill) {
        QVector<SpreadLine> lines;
        double total = 0;
        const int n = 1 + random.bounded(6);
        for (int i = 0; i < n; ++i) {
            SpreadLine l;
            l.returnPrice = CheckoutMath::money(0.5 + random.bounded(5000) / 100.0);
            l.returnCount = 1 + random.bounded(5);
            l.returnAmt = CheckoutMath::money(l.returnPrice * l.returnCount);
            total += l.returnAmt;
            lines.append(l);
        }
        const bool amount = random.bounded(2) == 0;
        const BillDiscount d = amount ? billDiscount(1, typedBox(1, moneyText(random.bounded(int(total * 100)) / 100.0)), total)
                                      : billDiscount(0, typedBox(0, QString::number(random.bounded(101))), total);
        spreadDiscount(lines, CheckoutMath::money(d.favAmount), total, d.discountAmt);
        double sum = 0;
        for (const SpreadLine &l : lines)
            sum += l.afterAmt;
        QVERIFY2(moneyText(sum) == moneyText(d.discountAmt),
                 qPrintable(QStringLiteral("bill %1: %2 vs %3").arg(bill).arg(sum).arg(d.discountAmt)));
    }
}

void TestSaleReturnRules::points_data()
{
    QTest::addColumn<double>("qualifying");
    QTest::addColumn<double>("rule");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("held");   // her points as the counter read them; -1 not read
    QTest::addColumn<int>("taken");
    QTest::newRow("full reduction taken off before") << 90.0 << 10.0 << 0 << "" << 100.0 << 9 << -1.0 << 9;
    QTest::newRow("rate 50") << 100.0 << 10.0 << 0 << "50" << 100.0 << 5 << 5.0 << 5;
    QTest::newRow("amount share") << 100.0 << 10.0 << 1 << "20" << 100.0 << 8 << 100.0 << 8;
    QTest::newRow("amount entry, total 0") << 0.0 << 10.0 << 1 << "5" << 0.0 << 0 << 0.0 << 0;
    QTest::newRow("no rule") << 100.0 << 0.0 << 0 << "" << 100.0 << 0 << -1.0 << 0;
    QTest::newRow("nothing qualifies") << 0.0 << 10.0 << 0 << "" << 100.0 << 0 << -1.0 << 0;
    // A free return of 576.00 at a rule of 10 for a member holding 50: 57 counted, 50 taken;
    // her points below zero already (books of an earlier release): none taken.
    QTest::newRow("beyond her points") << 576.0 << 10.0 << 0 << "" << 576.0 << 57 << 50.0 << 50;
    QTest::newRow("she holds none") << 576.0 << 10.0 << 0 << "" << 576.0 << 57 << 0.0 << 0;
    QTest::newRow("her points not read") << 576.0 << 10.0 << 0 << "" << 576.0 << 57 << -1.0 << 57;
}

void TestSaleReturnRules::points()
{
    QFETCH(double, qualifying);
    QFETCH(double, rule);
    QFETCH(int, type);
    QFETCH(QString, boxText);
    const DiscountBox box = typedBox(type, boxText);
    QFETCH(double, total);
    QFETCH(int, points);
    QFETCH(double, held);
    QFETCH(int, taken);
    QCOMPARE(returnPoints(qualifying, rule, billDiscount(type, box, total), total), points);
    QCOMPARE(pointsTakenBack(points, held), taken);
}

void TestSaleReturnRules::presetTenders_data()
{
    QTest::addColumn<QJsonObject>("request");
    QTest::addColumn<bool>("member");
    QTest::addColumn<QString>("tenders");   // chosen, in 3-1-2 order
    QTest::addColumn<QString>("rows");      // row1/row2 amounts of shown rows
    QTest::addColumn<bool>("chain");
    const QString id(36, QLatin1Char('a'));
    const QJsonObject whole{{"isRelate", true}, {"AllBillReturn", true}, {"CashAmt", 30.0}, {"BankAmt", 20.0},
                            {"PreAmt", 10.0}};
    const auto with = [&](std::initializer_list<const char *> accounts) {
        QJsonObject r = whole;
        for (const char *a : accounts)
            r.insert(QLatin1String(a), id);
        return r;
    };
    QTest::newRow("whole, cash") << with({"CashAccountId"}) << false << "1" << "30.00|" << false;
    QTest::newRow("whole, bank card") << with({"BankAccountId"}) << false << "2" << "|20.00" << false;
    QTest::newRow("whole, stored value") << with({"PreAccountId"}) << true << "3" << "10.00|" << false;
    QTest::newRow("whole, cash and card") << with({"CashAccountId", "BankAccountId"}) << false << "12" << "30.00|20.00" << false;
    QTest::newRow("whole, stored value and cash") << with({"CashAccountId", "PreAccountId"}) << true << "31"
                                                  << "10.00|30.00" << false;
    QTest::newRow("whole, stored value and card") << with({"BankAccountId", "PreAccountId"}) << true << "32"
                                                  << "10.00|20.00" << false;
    QTest::newRow("whole, all three: as not whole, member") << with({"CashAccountId", "BankAccountId", "PreAccountId"})
                                                           << true << "3" << "60.00|" << false;
    QTest::newRow("whole, all three: as not whole, guest") << with({"CashAccountId", "BankAccountId", "PreAccountId"})
                                                          << false << "1" << "60.00|" << false;
    // Ids are told apart by being there, not by their length.
    QJsonObject longCash = whole;
    longCash.insert("CashAccountId", id + "-cash");
    QTest::newRow("whole, cash under a longer id, member") << longCash << true << "1" << "30.00|" << false;
    QTest::newRow("whole, cash under a longer id, guest") << longCash << false << "1" << "30.00|" << false;
    QJsonObject shortIds = whole;
    shortIds.insert("CashAccountId", "c1");
    shortIds.insert("BankAccountId", "b2");
    QTest::newRow("whole, cash and card under short ids") << shortIds << false << "12" << "30.00|20.00" << false;
    QTest::newRow("part, member") << QJsonObject{{"isRelate", true}, {"AllBillReturn", false}} << true << "3"
                                  << "60.00|" << false;
    QTest::newRow("free, guest") << QJsonObject{{"isRelate", false}, {"AllBillReturn", true}} << false << "1"
                                 << "60.00|" << false;
    // The chain till: stored value comes back as cash, and a part of a bill the way it was paid.
    const auto chainRow = [&](const char *name, const QJsonObject &request, const char *tenders, const char *rows) {
        QTest::newRow(name) << request << true << tenders << rows << true;
    };
    chainRow("chain, whole, stored value", with({"PreAccountId"}), "1", "10.00|");
    chainRow("chain, whole, stored value and card", with({"BankAccountId", "PreAccountId"}), "12", "10.00|20.00");
    chainRow("chain, whole, all three", with({"CashAccountId", "BankAccountId", "PreAccountId"}), "12", "40.00|20.00");
    QJsonObject part = with({"BankAccountId"});
    part.insert("AllBillReturn", false);
    chainRow("chain, part of a card bill", part, "2", "|60.00");
    part = with({"CashAccountId", "BankAccountId"});
    part.insert("AllBillReturn", false);
    chainRow("chain, part of a cash and card bill", part, "12", "30.00|30.00");
    part.insert("CashAmt", 80.0);
    chainRow("chain, part within the cash", part, "12", "60.00|0.00");
    part = with({"PreAccountId"});
    part.insert("AllBillReturn", false);
    chainRow("chain, part of a stored-value bill", part, "1", "60.00|");
    chainRow("chain, free return, member", QJsonObject{{"isRelate", false}}, "1", "60.00|");
}

void TestSaleReturnRules::presetTenders()
{
    QFETCH(QJsonObject, request);
    QFETCH(bool, member);
    QFETCH(QString, tenders);
    QFETCH(QString, rows);
    QFETCH(bool, chain);
    const Preset p = SaleReturnRules::presetTenders(request, 60, member, 1, chain);
    QCOMPARE(payTypeDigits(p.valueCard, p.cash, p.bank), tenders);
    QCOMPARE((p.row1Shown ? moneyText(p.row1) : QString()) + "|" + (p.row2Shown ? moneyText(p.row2) : QString()), rows);
    QCOMPARE(p.groupPay, tenders.size() == 2);
}

void TestSaleReturnRules::shortRefunds_data()
{
    QTest::addColumn<double>("actual");
    QTest::addColumn<int>("allowArrears");
    QTest::addColumn<QString>("client");
    QTest::addColumn<bool>("online");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("whole") << 100.0 << 0 << "" << true << 0.0 << "";
    QTest::newRow("short, guest") << 95.0 << 1 << "" << true << 0.0 << "【提醒内容】实退金额小于应退金额，不允许结算。";
    QTest::newRow("short, not allowed") << 95.0 << 0 << "c" << true << 0.0
                                        << "【提醒内容】实退金额小于应退金额，不允许结算。";
    QTest::newRow("short, offline") << 95.0 << 1 << "c" << false << 0.0
                                    << "【提醒内容】网络异常时，实退金额不能小于应退金额。";
    QTest::newRow("short, balance 0") << 95.0 << 1 << "c" << true << 0.0 << "";
    QTest::newRow("short within arrears") << 95.0 << 1 << "c" << true << -10.0 << "";
    QTest::newRow("short beyond arrears") << 85.0 << 1 << "c" << true << -10.0
                                          << "【提醒内容】该客户的应收欠款将出现负值的情况，不能结算。";
}

void TestSaleReturnRules::shortRefunds()
{
    QFETCH(double, actual);
    QFETCH(int, allowArrears);
    QFETCH(QString, client);
    QFETCH(bool, online);
    QFETCH(double, balance);
    QFETCH(QString, refusal);
    QCOMPARE(shortfallRefusal(100, actual, allowArrears, client, online, balance), refusal);
}

void TestSaleReturnRules::quickAmountsAdd()
{
    QCOMPARE(quickAmount("95.00", 50), QStringLiteral("145.00"));
    QCOMPARE(quickAmount("95", 50), QStringLiteral("145.00"));
    QCOMPARE(quickAmount("", 100), QStringLiteral("100.00"));
    QCOMPARE(quickAmount("abc", 300), QStringLiteral("300.00"));
}

void TestSaleReturnRules::refundRecord_data()
{
    QTest::addColumn<QString>("tenders");
    QTest::addColumn<double>("row1");
    QTest::addColumn<double>("row2");
    QTest::addColumn<QJsonObject>("expected");
    QTest::newRow("cash with change") << "1" << 120.0 << 0.0
                                      << QJsonObject{{"payType", "1"}, {"CashAmt", 100}, {"BankAmt", 0},
                                                     {"ReceAmt", 100}, {"GivechangeAmt", 20}};
    QTest::newRow("stored value then cash") << "31" << 60.0 << 40.0
                                            << QJsonObject{{"payType", "31"}, {"PreAmt", 60}, {"CashAmt", 40},
                                                           {"BankAmt", 0}, {"ReceAmt", 100}, {"GivechangeAmt", 0}};
    QTest::newRow("cash and card") << "12" << 30.0 << 70.0
                                   << QJsonObject{{"payType", "12"}, {"CashAmt", 30}, {"BankAmt", 70},
                                                  {"ReceAmt", 100}, {"GivechangeAmt", 0}};
    QTest::newRow("a hidden row books nothing") << "1" << 100.0 << 40.0
                                                << QJsonObject{{"payType", "1"}, {"CashAmt", 100}, {"BankAmt", 0},
                                                               {"ReceAmt", 100}, {"GivechangeAmt", 0}};
    QTest::newRow("short for a member") << "1" << 95.0 << 0.0
                                        << QJsonObject{{"payType", "1"}, {"CashAmt", 95}, {"BankAmt", 0},
                                                       {"ReceAmt", 95}, {"GivechangeAmt", -5}};
}

void TestSaleReturnRules::refundRecord()
{
    QFETCH(QString, tenders);
    QFETCH(double, row1);
    QFETCH(double, row2);
    QFETCH(QJsonObject, expected);
    RefundInputs in;
    in.ticked = tenders;
    // Stored value in row 1, bank card in row 2, cash in row 1 unless stored value is there.
    const auto title = [](char digit) {
        return CheckoutMath::tenderTitle(QString(QLatin1Char(digit)).toInt());
    };
    in.row1 = {title(tenders.at(0).toLatin1()), row1, true};
    in.row2 = {tenders.size() > 1 ? title(tenders.at(1).toLatin1()) : QString(), row2, tenders.size() > 1};
    in.due = 100;
    in.balance = 7;
    const QJsonObject record = SaleReturnRules::refundRecord(in);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(record.value(it.key()).toVariant() == it.value().toVariant(),
                 qPrintable(it.key() + ": " + record.value(it.key()).toVariant().toString()));
    QCOMPARE(record.value("ClientRemainAmt").toDouble(), 7.0);
    QCOMPARE(record.contains("RemainPreAmt"), tenders.contains('3'));
    QCOMPARE(record.value(wire::ReturnDocument.amountKey).toDouble(), 100.0);
}

void TestSaleReturnRules::memberAccountAfterARefund_data()
{
    QTest::addColumn<QString>("tenders");
    QTest::addColumn<double>("row1");
    QTest::addColumn<double>("row2");
    QTest::addColumn<double>("due");
    QTest::addColumn<double>("balance");   // the member's account the dialog read; guest: 0
    QTest::addColumn<bool>("member");
    QTest::addColumn<double>("after");     // the account after the refund
    QTest::addColumn<double>("stored");    // what is left on the stored value
    QTest::newRow("stored value back") << "3" << 10.0 << 0.0 << 10.0 << 50.0 << true << 60.0 << 60.0;
    QTest::newRow("cash and card, the stored value short onto the account")
        << "12" << 10.0 << 13.0 << 33.0 << 500.0 << true << 510.0 << 510.0;
    QTest::newRow("a short refund left on the account") << "1" << 1.0 << 0.0 << 11.7 << 500.0 << true << 510.7 << 510.7;
    QTest::newRow("an owed bill back whole") << "1" << 0.0 << 0.0 << 2.0 << -2.0 << true << 0.0 << 0.0;
    QTest::newRow("part of an owed bill") << "1" << 0.0 << 0.0 << 2.0 << -4.0 << true << -2.0 << 0.0;
    QTest::newRow("owing, stored value back") << "3" << 10.0 << 0.0 << 10.0 << -30.0 << true << -20.0 << 0.0;
    QTest::newRow("cash with change moves nothing") << "1" << 20.0 << 0.0 << 11.7 << 5.0 << true << 5.0 << 5.0;
    QTest::newRow("a guest's short refund is no account's") << "1" << 1.0 << 0.0 << 3.0 << 0.0 << false << 0.0 << 0.0;
}

// The account the return receipt and the member's notices tell: the one the dialog read,
// raised by the stored value refunded and by what went back short onto it.
void TestSaleReturnRules::memberAccountAfterARefund()
{
    QFETCH(QString, tenders);
    QFETCH(double, row1);
    QFETCH(double, row2);
    QFETCH(double, due);
    QFETCH(double, balance);
    QFETCH(bool, member);
    QFETCH(double, after);
    QFETCH(double, stored);
    RefundInputs in;
    in.ticked = tenders;
    const auto title = [](char digit) {
        return CheckoutMath::tenderTitle(QString(QLatin1Char(digit)).toInt());
    };
    in.row1 = {title(tenders.at(0).toLatin1()), row1, true};
    in.row2 = {tenders.size() > 1 ? title(tenders.at(1).toLatin1()) : QString(), row2, tenders.size() > 1};
    in.due = due;
    in.balance = balance;
    const QJsonObject record = SaleReturnRules::refundRecord(in);
    QCOMPARE(SaleReturnRules::accountAfterRefund(record, member), after);
    QCOMPARE(SaleReturnRules::storedValueAfterRefund(record, member), stored);
}

void TestSaleReturnRules::refundDueRoundsLikeCheckout_data()
{
    QTest::addColumn<int>("fraction");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("difference");
    QTest::newRow("-1 as 1") << -1 << "12.56" << 0.0;
    QTest::newRow("1") << 1 << "12.56" << 0.0;
    QTest::newRow("2") << 2 << "12.00" << -0.56;
    QTest::newRow("3") << 3 << "12.50" << -0.06;
    QTest::newRow("4") << 4 << "13.00" << 0.44;
    QTest::newRow("5") << 5 << "12.60" << 0.04;
    QTest::newRow("6") << 6 << "12.56" << 0.0;
}

void TestSaleReturnRules::refundDueRoundsLikeCheckout()
{
    QFETCH(int, fraction);
    QFETCH(QString, shown);
    QFETCH(double, difference);
    const CheckoutMath::Rounded r = CheckoutMath::roundReceivable("12.56", CheckoutMath::effectiveFraction(fraction));
    QCOMPARE(r.shown, shown);
    QCOMPARE(moneyText(r.fractionAmt), moneyText(difference));
}

void TestSaleReturnRules::overRefunds_data()
{
    QTest::addColumn<double>("row1");
    QTest::addColumn<double>("row2");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("as due") << 100.0 << 0.0 << false << "";
    QTest::newRow("a note back") << 199.99 << 0.0 << false << "";
    QTest::newRow("a whole note over") << 200.0 << 0.0 << true << "";
    QTest::newRow("more than a note over")
        << 200.01 << 0.0 << true << "【提醒内容】实退金额 200.01 元超出应退金额 100.00 元过多，不能结算，请检查后重新输入。";
    QTest::newRow("a bill number in the cash field")
        << 999999999.0 << 0.0 << true
        << "【提醒内容】实退金额 999999999.00 元超出应退金额 100.00 元过多，不能结算，请检查后重新输入。";
    QTest::newRow("both rows") << 150.0 << 50.01 << true
                               << "【提醒内容】实退金额 200.01 元超出应退金额 100.00 元过多，不能结算，请检查后重新输入。";
}

// More than the amount due asks at a whole note over; more than that is no refund a till
// pays out and is refused, naming the figure.
void TestSaleReturnRules::overRefunds()
{
    QFETCH(double, row1);
    QFETCH(double, row2);
    QFETCH(bool, asks);
    QFETCH(QString, refusal);
    QCOMPARE(CheckoutMath::overpayAsks(row1, row2, 100), asks);
    QCOMPARE(overRefundRefusal(row1, row2, 100), refusal);
}

// Two cases of water (44.00) and two milks (6.40) sold with 5.40 off the bill: the lines
// took 39.28 and 5.72 as the bill stored them. A bill stored without takes spreads its
// discount amount over its lines by amount and its full reduction over the full-reduction
// lines; a take that does not read, or is more than the line's amount, is not used.
void TestSaleReturnRules::soldLinesTakeWhatTheBillSays()
{
    const auto line = [](const char *id, double count, double price, int favType) {
        return QJsonObject{{"Id", id}, {"SaleCount", count}, {"DiscountPrice", price}, {"SaleAmt", count * price},
                           {"FavType", favType}};
    };
    QJsonObject water = line("w", 2, 22, 0);
    QJsonObject milk = line("m", 2, 3.2, 0);
    water.insert("AfterAmt", 39.28);
    milk.insert("AfterAmt", "5.72");
    QHash<QString, SoldLine> sold = soldLines(QJsonArray{water, milk}, 45, 0);
    QCOMPARE(sold.value("w").took, 39.28);
    QCOMPARE(sold.value("w").saleCount, 2.0);
    QCOMPARE(sold.value("w").price, 22.0);
    QCOMPARE(sold.value("w").subtotal, 44.0);
    QCOMPARE(sold.value("m").took, 5.72);

    // Stored without: 10.00 off 40.00 and 10.00, a full reduction of 6.00 on the second.
    sold = soldLines(QJsonArray{line("a", 4, 10, 0), line("b", 1, 10, 5)}, 34, 6);
    QCOMPARE(sold.value("a").took, 32.0);
    QCOMPARE(sold.value("b").took, 2.0);
    // A take that does not read is worked out as without; the lines then share what the bill
    // took by what each took: 39.29 worked out and 6.43 said come to 45.72, shared to 45.00.
    water.insert("AfterAmt", "lots");
    milk.insert("AfterAmt", 6.43);
    sold = soldLines(QJsonArray{water, milk}, 45, 0);
    QCOMPARE(sold.value("w").took, 38.67);
    QCOMPARE(sold.value("m").took, 6.33);
    // A cent the bill spread onto a line beyond its own amount is what the line took, and so
    // is what the store's rounding raised a line by (47.50 to 48.00 on a bill of one line).
    milk.insert("AfterAmt", 6.41);
    water.insert("AfterAmt", 38.59);
    QCOMPARE(soldLines(QJsonArray{water, milk}, 45, 0).value("m").took, 6.41);
    QJsonObject alone = line("a", 2, 23.75, 0);
    alone.insert("AfterAmt", 48);
    QCOMPARE(soldLines(QJsonArray{alone}, 48, 0).value("a").took, 48.0);
    // A bill booked before the sale shared the store's rounding: its lines took 47.70 of the
    // 47.00 it took (Fraction 2), shared down by what each line says.
    QJsonObject packs = line("p", 2, 15.90, 0);
    packs.insert("AfterAmt", 31.80);
    QJsonObject pack = line("q", 1, 15.90, 0);
    pack.insert("AfterAmt", 15.90);
    sold = soldLines(QJsonArray{packs, pack}, 47, 0);
    QCOMPARE(sold.value("p").took, 31.33);
    QCOMPARE(sold.value("q").took, 15.67);
    // Lines that say they took less than the bill (rounded up at the sale) keep their figures:
    // the back office holds each line to what it says.
    QCOMPARE(soldLines(QJsonArray{packs, pack}, 48, 0).value("p").took, 31.80);
    // What earlier returns gave back of a line, where the back office tells it.
    pack.insert("RefundedAmt", "15.00");
    QCOMPARE(soldLines(QJsonArray{packs, pack}, 47, 0).value("q").refunded, 15.0);
    QVERIFY(soldLines(QJsonArray{packs, pack}, 47, 0).value("q").refundedKnown);
    QVERIFY(!soldLines(QJsonArray{packs, pack}, 47, 0).value("p").refundedKnown);
    // A line read without its amount ("SaleAmt" 0) has count x price.
    QJsonObject unread = line("u", 3, 3, 0);
    unread.insert("SaleAmt", 0);
    QCOMPARE(soldLines(QJsonArray{unread, line("v", 3, 3, 0)}, 13, 0).value("u").took, 6.5);
    // Worked out by amount, the lines add up to what the bill took: three lines of 1.00 at
    // 2.00 for the bill, the cent to the first.
    sold = soldLines(QJsonArray{line("x", 1, 1, 0), line("y", 1, 1, 0), line("z", 1, 1, 0)}, 2, 0);
    QCOMPARE(sold.value("x").took + sold.value("y").took + sold.value("z").took, 2.0);
    // A rate bill: 10 at 3.00 for 27.00; two came back before.
    QJsonObject colas = line("c", 10, 3, 0);
    colas.insert("NoReturnCount", 8);
    sold = soldLines(QJsonArray{colas}, 27, 0);
    QCOMPARE(sold.value("c").took, 27.0);
    QCOMPARE(sold.value("c").returnedBefore, 2.0);

    // What a bill took: its amount due; without, its tenders; without those, its lines less
    // its discount and full reduction.
    QCOMPARE(billTook(QJsonObject{{BillDue, 71.79}, {"CashAmt", 80}}), 71.79);
    QCOMPARE(billTook(QJsonObject{{"CashAmt", 5}, {"BankAmt", "7"}}), 12.0);
    QCOMPARE(billTook(QJsonObject{{"ProductList", QJsonArray{colas}}, {"DiscountRate", 90}}), 27.0);
    QCOMPARE(billTook(QJsonObject{{"ProductList", QJsonArray{colas}}, {"FavAmt", "5.00"}, {"FullReduAmt", 1}}), 24.0);
}

void TestSaleReturnRules::returnedPartTook_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("count");
    QTest::addColumn<double>("subtotal");
    QTest::addColumn<double>("took");
    // The line: two cases sold at 22.00, it took 39.28.
    QTest::newRow("whole line") << 0.0 << 2.0 << 44.0 << 39.28;
    QTest::newRow("one of two") << 0.0 << 1.0 << 22.0 << 19.64;
    QTest::newRow("the last of two") << 1.0 << 1.0 << 22.0 << 19.64;
    QTest::newRow("a third, to the cent below") << 0.0 << 2.0 / 3 << 22.0 * 2 / 3 << 13.09;
    QTest::newRow("the rest after a third") << 2.0 / 3 << 4.0 / 3 << 22.0 * 4 / 3 << 26.19;
    QTest::newRow("whole line at a lower price") << 0.0 << 2.0 << 22.0 << 19.64;
    QTest::newRow("nothing") << 0.0 << 2.0 << 0.0 << 0.0;
}

void TestSaleReturnRules::returnedPartTook()
{
    QFETCH(double, before);
    QFETCH(double, count);
    QFETCH(double, subtotal);
    QFETCH(double, took);
    AppProperty::CountPlace = 3;
    SoldLine water;
    water.took = 39.28;
    water.saleCount = 2;
    water.returnedBefore = before;
    water.price = 22;
    QCOMPARE(SaleReturnRules::returnedPartTook(water, count, subtotal), took);
}

void TestSaleReturnRules::returnedPartShowsItsShareOfTheLine_data()
{
    QTest::addColumn<double>("saleCount");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("subtotal");   // the line's own subtotal on the bill; 0 none
    QTest::addColumn<double>("took");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("count");
    QTest::addColumn<double>("afterPrice");
    QTest::addColumn<double>("shown");
    QTest::addColumn<double>("partTook");
    // Two milk boxes at 3.20 less 12 %: 2.82 each as shown, 5.63 for the line.
    QTest::newRow("milk, whole line") << 2.0 << 2.82 << 5.63 << 5.63 << 0.0 << 2.0 << 2.82 << 5.63 << 5.63;
    // The first takes the half cent (2.815 to 2.82), the last what is left.
    QTest::newRow("milk, first of two") << 2.0 << 2.82 << 5.63 << 5.63 << 0.0 << 1.0 << 2.82 << 2.82 << 2.82;
    QTest::newRow("milk, the last takes what is left") << 2.0 << 2.82 << 5.63 << 5.63 << 1.0 << 1.0 << 2.82 << 2.81
                                                       << 2.81;
    // A weighed line of a bill that does not say what its lines took: 1.234 kg of apples at
    // 9.80 took 12.09; the first kilogram takes its 9.80, the last 0.234 kg the 2.29 left,
    // each within its count at the line's price.
    QTest::newRow("apples, the first kilogram") << 1.234 << 9.8 << 12.09 << 12.09 << 0.0 << 1.0 << 9.8 << 9.8 << 9.8;
    QTest::newRow("apples, the last 0.234 kg") << 1.234 << 9.8 << 12.09 << 12.09 << 1.0 << 0.234 << 9.8 << 2.29 << 2.29;
    QTest::newRow("milk at a lower price") << 2.0 << 2.82 << 5.63 << 5.63 << 0.0 << 2.0 << 2.5 << 5.0 << 5.0;
    QTest::newRow("no line subtotal on the bill") << 2.0 << 2.82 << 0.0 << 5.63 << 0.0 << 2.0 << 2.82 << 5.64 << 5.63;
    // Ten colas at 3.00, 30.00 before a whole-bill rate of 90 % (took 27.00).
    QTest::newRow("rate bill, three of ten") << 10.0 << 3.0 << 30.0 << 27.0 << 0.0 << 3.0 << 3.0 << 9.0 << 8.1;
    QTest::newRow("rate bill, the other seven") << 10.0 << 3.0 << 30.0 << 27.0 << 3.0 << 7.0 << 3.0 << 21.0 << 18.9;
}

// The subtotal a returned part shows, and what it takes back beside it.
void TestSaleReturnRules::returnedPartShowsItsShareOfTheLine()
{
    QFETCH(double, saleCount);
    QFETCH(double, price);
    QFETCH(double, subtotal);
    QFETCH(double, took);
    QFETCH(double, before);
    QFETCH(double, count);
    QFETCH(double, afterPrice);
    QFETCH(double, shown);
    QFETCH(double, partTook);
    AppProperty::CountPlace = 3;
    SoldLine sold;
    sold.saleCount = saleCount;
    sold.price = price;
    sold.subtotal = subtotal;
    sold.took = took;
    sold.returnedBefore = before;
    const double part = SaleReturnRules::returnedPartSubtotal(sold, count, afterPrice);
    QCOMPARE(part, shown);
    QCOMPARE(SaleReturnRules::returnedPartTook(sold, count, part), partTook);
}

// A line returned in any number of parts gives back exactly what it took, the last part
// taking what is left; no part more than its share to the cent above.
void TestSaleReturnRules::partsOfALineAddUpToWhatItTook()
{
    AppProperty::CountPlace = 3;
    QRandomGenerator random(20261213);
    for (int round = 0; round < 500; ++round) {
        SoldLine sold;
        sold.saleCount = random.bounded(1, 30);
        sold.price = random.bounded(1, 100000) / 100.0;
        const double amount = CheckoutMath::money(sold.saleCount * sold.price);
        sold.took = CheckoutMath::money(amount * random.bounded(50, 101) / 100.0);
        QCOMPARE(SaleReturnRules::returnedPartTook(sold, sold.saleCount, amount), sold.took);
        qint64 given = 0;
        double left = sold.saleCount;
        while (left > 0) {
            const double part = qMin(left, double(random.bounded(1, int(sold.saleCount) + 1)));
            const double took = SaleReturnRules::returnedPartTook(sold, part, CheckoutMath::money(part * sold.price));
            QVERIFY(took >= 0);
            QVERIFY2(took <= sold.took * part / sold.saleCount + 0.01 + 1e-9,
                     qPrintable(QStringLiteral("%1 for %2 of %3").arg(took).arg(part).arg(sold.saleCount)));
            given += qRound64(took * 100);
            sold.returnedBefore += part;
            left -= part;
        }
        QCOMPARE(given, qRound64(sold.took * 100));
    }
}

// What each line gives back adds up to the refund, and no line more than it took.
void TestSaleReturnRules::linesRefundStaysWithinEachLine_data()
{
    QTest::addColumn<QVector<double>>("took");
    QTest::addColumn<double>("refund");
    QTest::addColumn<QVector<double>>("back");
    QTest::newRow("all of it") << QVector<double>{5.64, 0, 2.8, 63.35} << 71.79 << QVector<double>{5.64, 0, 2.8, 63.35};
    QTest::newRow("more asked than taken") << QVector<double>{1, 2} << 5.0 << QVector<double>{1, 2};
    QTest::newRow("less, cents to the largest") << QVector<double>{10, 10, 10} << 20.0
                                                << QVector<double>{6.67, 6.67, 6.66};
    QTest::newRow("a cent of three") << QVector<double>{0.01, 0.01, 0.01} << 0.02 << QVector<double>{0.01, 0.01, 0.0};
    QTest::newRow("no lines") << QVector<double>{} << 3.0 << QVector<double>{};
}

void TestSaleReturnRules::linesRefundStaysWithinEachLine()
{
    QFETCH(QVector<double>, took);
    QFETCH(double, refund);
    QFETCH(QVector<double>, back);
    QCOMPARE(linesRefund(took, refund), back);
    QCOMPARE(refundAgainstBill(30, 27), 27.0);
    QCOMPARE(refundAgainstBill(8.1, 27), 8.1);
}

void TestSaleReturnRules::discountForWhatTheLinesTook_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("took");
    QTest::addColumn<double>("billLeft");
    QTest::addColumn<double>("fullReduction");
    QTest::addColumn<double>("discount");
    QTest::newRow("the water cases") << 44.0 << 39.28 << 45.0 << 0.0 << 4.72;
    QTest::newRow("never more than the bill took") << 44.0 << 39.28 << 30.0 << 0.0 << 14.0;
    QTest::newRow("full reduction still in force") << 100.0 << 86.67 << 150.0 << 10.0 << 3.33;
    QTest::newRow("never below 0") << 50.0 << 48.0 << 100.0 << 10.0 << 0.0;
}

void TestSaleReturnRules::discountForWhatTheLinesTook()
{
    QFETCH(double, total);
    QFETCH(double, took);
    QFETCH(double, billLeft);
    QFETCH(double, fullReduction);
    QFETCH(double, discount);
    QCOMPARE(discountLeavingLinesTook(total, took, billLeft, fullReduction), discount);
}

namespace {

QJsonObject soldLine(const char *id, double count, double price, double afterAmt, double pointRule = 0)
{
    return QJsonObject{{"Id", id}, {"SaleCount", count}, {"DiscountPrice", price},
                       {"SaleAmt", CheckoutMath::money(count * price)}, {"AfterAmt", afterAmt},
                       {"PointRule", pointRule}, {"NoReturnCount", count}};
}

// The bill's lines after the parts so far: counts returned before, by line id.
QHash<QString, SoldLine> afterParts(const QJsonArray &lines, double took, const QHash<QString, double> &returned)
{
    QJsonArray now;
    for (const QJsonValue &v : lines) {
        QJsonObject line = v.toObject();
        line.insert("NoReturnCount", line.value("SaleCount").toDouble() - returned.value(line.value("Id").toString()));
        now.append(line);
    }
    return soldLines(now, took, 0);
}

} // namespace

// A bill whose lines took a cent more than it took (the lines booked 17.96, the tenders
// 17.95), and a like one of a cola and chips at 90 %, returned line by line in either order,
// by lines' parts, and whole: every part within what is left of the bill, the last one taking
// exactly what is left, all of them what the bill took. With the refunds per tender known,
// and without.
void TestSaleReturnRules::lastPartTakesWhatIsLeftOfTheBill_data()
{
    QTest::addColumn<QJsonArray>("lines");
    QTest::addColumn<double>("took");
    QTest::addColumn<QString>("parts");   // per part "id:count,id:count"; ";" between parts
    QTest::addColumn<bool>("known");
    const QJsonArray tissueAndCola{soldLine("tissue", 1, 15.90, 15.11), soldLine("cola", 1, 3.00, 2.85)};
    const QJsonArray colaAndChips{soldLine("cola", 1, 3.00, 2.70), soldLine("chips", 1, 5.85, 5.27)};
    for (const bool known : {true, false}) {
        const char *k = known ? "refunds known" : "refunds unknown";
        QTest::addRow("tissue then cola, %s", k) << tissueAndCola << 17.95 << "tissue:1;cola:1" << known;
        QTest::addRow("cola then tissue, %s", k) << tissueAndCola << 17.95 << "cola:1;tissue:1" << known;
        QTest::addRow("whole, %s", k) << tissueAndCola << 17.95 << "tissue:1,cola:1" << known;
        QTest::addRow("cola and chips, chips last, %s", k) << colaAndChips << 7.96 << "cola:1;chips:1" << known;
        QTest::addRow("cola and chips, cola last, %s", k) << colaAndChips << 7.96 << "chips:1;cola:1" << known;
        QTest::addRow("seven packs in three, %s", k)
            << QJsonArray{soldLine("packs", 7, 15.11, 95.77)} << 95.76 << "packs:5;packs:1;packs:1" << known;
    }
}

void TestSaleReturnRules::lastPartTakesWhatIsLeftOfTheBill()
{
    QFETCH(QJsonArray, lines);
    QFETCH(double, took);
    QFETCH(QString, parts);
    QFETCH(bool, known);
    SoldBill bill;
    bill.took = took;
    bill.refundedKnown = known;
    QHash<QString, double> returned;
    qint64 refunded = 0;
    const QStringList all = parts.split(';');
    for (int p = 0; p < all.size(); ++p) {
        const QHash<QString, SoldLine> sold = afterParts(lines, took, returned);
        double linesTook = 0, due = 0;
        for (const QString &entry : all.at(p).split(',')) {
            const QString id = entry.section(':', 0, 0);
            const double count = entry.section(':', 1).toDouble();
            const SoldLine l = sold.value(id);
            linesTook += SaleReturnRules::returnedPartTook(l, count, CheckoutMath::money(count * l.price));
            due += CheckoutMath::money(count * l.price);
            returned[id] += count;
        }
        const double left = billLeft(bill, sold);
        QCOMPARE(left, (qRound64(took * 100) - refunded) / 100.0);
        const double refund = partRefund(due, linesTook, left);
        QVERIFY2(refund <= left + 1e-9, qPrintable(QStringLiteral("part %1: %2 of %3 left").arg(p).arg(refund).arg(left)));
        if (p == all.size() - 1)
            QCOMPARE(refund, left);
        refunded += qRound64(refund * 100);
        // The back office's figures: what went out through the tenders.
        bill.refundedCash = refunded / 100.0;
    }
    QCOMPARE(refunded, qRound64(took * 100));
    // Nothing is left once every count is back.
    QCOMPARE(billLeft(bill, afterParts(lines, took, returned)), 0.0);
}

void TestSaleReturnRules::whatABillTookAndWhatWasOwed()
{
    // Left on the account: 2.00 due, nothing handed over (a change of -2).
    const QJsonObject onAccount{{BillDue, 2}, {"ReceAmt", 0}, {"CashAmt", 0}, {"GivechangeAmt", -2}};
    QCOMPARE(billTook(onAccount), 2.0);
    QCOMPARE(billOwed(onAccount), 2.0);
    QJsonObject noReceived = onAccount;
    noReceived.remove("ReceAmt");
    QCOMPARE(billOwed(noReceived), 2.0);
    // Half paid; paid in full with change; paid in full.
    QCOMPARE(billOwed(QJsonObject{{BillDue, 5}, {"ReceAmt", 3}, {"CashAmt", 3}}), 2.0);
    QCOMPARE(billOwed(QJsonObject{{BillDue, 8}, {"ReceAmt", 8}, {"CashAmt", 8}, {"GivechangeAmt", 2}}), 0.0);
    QCOMPARE(billOwed(QJsonObject{{BillDue, 17.95}, {"CashAmt", 17.95}}), 0.0);

    const SoldBill b = soldBill(QJsonObject{{BillDue, 12}, {"ReceAmt", 12}, {"CashAmt", 5}, {"BankAmt", 7},
                                            {"TotalPoints", 1}, {"RefundedCashAmt", 2}, {"RefundedBankAmt", "3"},
                                            {"RefundedPreAmt", 0}, {"CashAccountId", "c"}, {"BankAccountId", "b"}});
    QCOMPARE(b.took, 12.0);
    QCOMPARE(b.owed, 0.0);
    QCOMPARE(b.points, 1.0);
    QVERIFY(b.refundedKnown);
    QCOMPARE(b.refundedBank, 3.0);
    // Without the per-tender refunds (a back office that does not send them): not known.
    QVERIFY(!soldBill(QJsonObject{{BillDue, 12}, {"RefundedCashAmt", 2}}).refundedKnown);
    // What earlier returns cleared of the member's debt on it: where the office says so only.
    QVERIFY(!b.refundedOwed);
    QCOMPARE(soldBill(QJsonObject{{BillDue, 12}, {"ReceAmt", 9}, {"RefundedOwedAmt", "1.5"}}).refundedOwed,
             std::optional<double>(1.5));
    // A bill that says it gave no points gives none back; one that does not say is worked out.
    QCOMPARE(soldBill(QJsonObject{{BillDue, 12}, {"TotalPoints", 0}}).points, 0.0);
    QCOMPARE(soldBill(QJsonObject{{BillDue, 12}}).points, -1.0);
    // What earlier returns gave back: the tenders' figures where the bill says them (an
    // earlier part refunded below what its lines took leaves the rest), else its lines'.
    const QJsonArray colas{soldLine("c", 4, 3, 12)};
    const QHash<QString, SoldLine> halfBack = afterParts(colas, 12, {{"c", 2}});
    SoldBill known = b;
    known.refundedCash = 3;
    known.refundedBank = 2;
    QCOMPARE(billLeft(known, halfBack), 7.0);
    known.refundedKnown = false;
    QCOMPARE(billLeft(known, halfBack), 6.0);
    known.took = 5;
    QCOMPARE(billLeft(known, halfBack), 0.0);
}

void TestSaleReturnRules::pointsOfPartsAddUpToWhatTheBillGave_data()
{
    QTest::addColumn<QJsonArray>("lines");
    QTest::addColumn<double>("took");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QList<int>>("taken");
    // Seven packs at 15.11 less a full reduction of 10.00: 95.77, 9 points.
    const QJsonArray packs{soldLine("packs", 7, 15.11, 95.77, 10)};
    QTest::newRow("7 packs as 5 then 2") << packs << 95.77 << 9 << "packs:5;packs:2" << QList<int>{6, 3};
    QTest::newRow("7 packs as 2 then 5") << packs << 95.77 << 9 << "packs:2;packs:5" << QList<int>{2, 7};
    QTest::newRow("7 packs whole") << packs << 95.77 << 9 << "packs:7" << QList<int>{9};
    QTest::newRow("7 packs one by one") << packs << 95.77 << 9 << "packs:1;packs:1;packs:1;packs:1;packs:1;packs:1;packs:1"
                                        << QList<int>{1, 1, 1, 2, 1, 1, 2};
    // 2 points of 25.00: a water box and a cola that earns none.
    const QJsonArray two{soldLine("box", 1, 22, 22, 10), soldLine("cola", 1, 3, 3, 0)};
    QTest::newRow("2 points in two parts") << two << 25.0 << 2 << "cola:1;box:1" << QList<int>{0, 2};
    const QJsonArray colas{soldLine("c", 4, 5, 20, 10)};
    QTest::newRow("2 points as halves") << colas << 20.0 << 2 << "c:2;c:2" << QList<int>{1, 1};
    QTest::newRow("2 points as 1 and 3") << colas << 20.0 << 2 << "c:1;c:3" << QList<int>{0, 2};
}

void TestSaleReturnRules::pointsOfPartsAddUpToWhatTheBillGave()
{
    QFETCH(QJsonArray, lines);
    QFETCH(double, took);
    QFETCH(int, points);
    QFETCH(QString, parts);
    QFETCH(QList<int>, taken);
    QHash<QString, double> returned;
    QList<int> got;
    for (const QString &part : parts.split(';')) {
        QHash<QString, double> counts;
        for (const QString &entry : part.split(','))
            counts[entry.section(':', 0, 0)] += entry.section(':', 1).toDouble();
        got << partPoints(afterParts(lines, took, returned), points, counts);
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            returned[it.key()] += it.value();
    }
    QCOMPARE(got, taken);
    QCOMPARE(std::accumulate(got.begin(), got.end(), 0), points);
}

void TestSaleReturnRules::returnNamesTheAccountsOfItsTenders()
{
    SoldBill bill;
    bill.cashAccount = "cash-of-the-bill";
    bill.bankAccount = "card-of-the-bill";
    // Each tender used names the bill's account of it, or none known (the back office's own).
    QCOMPARE(returnAccounts("12", bill),
             (QJsonObject{{"CashAccountId", "cash-of-the-bill"}, {"BankAccountId", "card-of-the-bill"},
                          {"PreAccountId", ""}}));
    QCOMPARE(returnAccounts("3", bill),
             (QJsonObject{{"CashAccountId", ""}, {"BankAccountId", ""}, {"PreAccountId", ""}}));
    QCOMPARE(returnAccounts("1", SoldBill()),
             (QJsonObject{{"CashAccountId", ""}, {"BankAccountId", ""}, {"PreAccountId", ""}}));
}

// A return against a bill gives back what its lines took; a discount the cashier sets in the
// window may lower that, never raise it; never more than is left of the bill.
void TestSaleReturnRules::refundIsWhatTheLinesTook_data()
{
    QTest::addColumn<double>("due");        // what the window's own discount leaves of the return
    QTest::addColumn<double>("linesTook");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("refund");
    QTest::newRow("no discount of its own") << 91.17 << 91.17 << 91.17 << 91.17;
    // Worked out afresh, 111.30 at 90 % less 10.00 would be 90.17: no longer asked.
    QTest::newRow("a higher figure does not raise it") << 100.17 << 91.17 << 91.17 << 91.17;
    QTest::newRow("the cashier's discount lowers it") << 80.00 << 91.17 << 91.17 << 80.00;
    QTest::newRow("never more than is left of the bill") << 15.90 << 15.90 << 15.00 << 15.00;
    QTest::newRow("a discount above the total refunds nothing") << -3.00 << 15.90 << 47.00 << 0.0;
}

void TestSaleReturnRules::refundIsWhatTheLinesTook()
{
    QFETCH(double, due);
    QFETCH(double, linesTook);
    QFETCH(double, left);
    QFETCH(double, refund);
    QCOMPARE(partRefund(due, linesTook, left), refund);
    // What the return gives back is not rounded again by the store's setting; a free
    // return is.
    for (int fraction = 1; fraction <= 5; ++fraction) {
        QCOMPARE(refundFraction(true, fraction), 1);
        QCOMPARE(refundFraction(false, fraction), fraction);
    }
}

// Three tissue packs took 47.00 (the store's rounding cut 47.70); a first pack came back for
// 15.00, priced lower by the cashier (or under an older till: the books cannot tell the two
// apart). The packs after it give back their shares of the 47.00 by count, the last the rest
// of the line's take: what was taken off the first stays taken off. Never more than the
// line has left, and nothing once it has all gone back.
void TestSaleReturnRules::aPartGivenBackShortIsNotMadeUp()
{
    AppProperty::CountPlace = 3;
    SoldLine packs;
    packs.took = 47;
    packs.saleCount = 3;
    packs.price = 15.90;
    packs.subtotal = 47.70;
    packs.returnedBefore = 1;
    packs.refundedKnown = true;
    packs.refunded = 15;
    QCOMPARE(SaleReturnRules::returnedPartTook(packs, 2, 31.80), 31.33);
    QCOMPARE(tookBefore({{"p", packs}}), 15.0);
    QCOMPARE(SaleReturnRules::returnedPartTook(packs, 1, 15.90), 15.66);
    packs.returnedBefore = 2;
    packs.refunded = 30.66;
    QCOMPARE(SaleReturnRules::returnedPartTook(packs, 1, 15.90), 15.67);
    // Earlier parts that gave back more than their shares leave less for the last.
    packs.refunded = 31.40;
    QCOMPARE(SaleReturnRules::returnedPartTook(packs, 1, 15.90), 15.60);
    // Nothing is left: nothing more comes back.
    packs.refunded = 47;
    QCOMPARE(SaleReturnRules::returnedPartTook(packs, 1, 15.90), 0.0);
    packs.refundedKnown = false;
    QCOMPARE(SaleReturnRules::returnedPartTook(packs, 1, 15.90), 15.67);
    QCOMPARE(tookBefore({{"p", packs}}), 31.33);
}

void TestSaleReturnRules::ownRateRefund_data()
{
    QTest::addColumn<double>("took");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("soldRate");
    QTest::addColumn<double>("refund");
    QTest::newRow("61 of 100") << 100.0 << 61.0 << 100.0 << 61.0;
    QTest::newRow("98 of 32.00, to the cent") << 32.0 << 98.0 << 100.0 << 31.36;
    QTest::newRow("81 where sold at 90") << 27.0 << 81.0 << 90.0 << 24.3;
    QTest::newRow("a third of a cent rounds") << 0.1 << 33.0 << 100.0 << 0.03;
    QTest::newRow("rate 0") << 27.0 << 0.0 << 90.0 << 0.0;
    QTest::newRow("no rate sold at: the take") << 27.0 << 50.0 << 0.0 << 27.0;
}

void TestSaleReturnRules::ownRateRefund()
{
    QFETCH(double, took);
    QFETCH(double, rate);
    QFETCH(double, soldRate);
    QFETCH(double, refund);
    QCOMPARE(SaleReturnRules::ownRateRefund(took, rate, soldRate), refund);
}

void TestSaleReturnRules::ownAmountRefund_data()
{
    QTest::addColumn<double>("took");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("shown");
    QTest::addColumn<double>("refund");
    // Goods that took 4.25 (the store's rounding raised 4.23): 3.86 off leaves 0.39.
    QTest::newRow("off what the goods took") << 4.25 << 3.86 << 0.0 << 0.39;
    QTest::newRow("beyond the amount shown") << 100.0 << 15.0 << 10.0 << 95.0;
    QTest::newRow("less than shown: more than took, left to the cap") << 100.0 << 5.0 << 10.0 << 105.0;
    QTest::newRow("all of it") << 4.25 << 4.25 << 0.0 << 0.0;
    // Shown as it is, and not settled so.
    QTest::newRow("more than the goods took: below 0") << 4.25 << 9.0 << 0.0 << -4.75;
}

void TestSaleReturnRules::ownAmountRefund()
{
    QFETCH(double, took);
    QFETCH(double, amount);
    QFETCH(double, shown);
    QFETCH(double, refund);
    QCOMPARE(SaleReturnRules::ownAmountRefund(took, amount, shown), refund);
    // What the window refunds is never more than the goods took.
    QVERIFY(SaleReturnRules::partRefund(SaleReturnRules::ownAmountRefund(took, amount, shown), took, took) <= took);
}

void TestSaleReturnRules::refundUnderBox_data()
{
    QTest::addColumn<int>("type");        // the box's mode now: 0 a rate, 1 an amount
    QTest::addColumn<QString>("typed");   // what the cashier left in the box; "-": she typed nothing
    QTest::addColumn<int>("billType");    // the mode the bill came in; -1: no bill's figure (a free return)
    QTest::addColumn<double>("figure");   // the bill's own figure for the lines on the return
    QTest::addColumn<double>("took");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("refund");
    QTest::addColumn<double>("value");    // what the saved bill's discount says
    QTest::newRow("rate: nothing of hers, the bill's 90") << 0 << "-" << 0 << 90.0 << 27.0 << 27.0 << 27.0 << 90.0;
    QTest::newRow("rate: emptied is nothing of hers") << 0 << "" << -1 << 100.0 << 9.0 << 9.0 << 9.0 << 100.0;
    QTest::newRow("rate: 81 against the 90 sold at") << 0 << "81" << 0 << 90.0 << 27.0 << 27.0 << 24.3 << 81.0;
    // One cracker of a bill sold at 90 % (2 crackers and 3 waters, 28.44) took 11.52.
    QTest::newRow("rate: the bill's 90 typed back") << 0 << "90" << 0 << 90.0 << 11.52 << 28.44 << 11.52 << 90.0;
    QTest::newRow("rate: 80 against the bill's 90") << 0 << "80" << 0 << 90.0 << 11.52 << 28.44 << 10.24 << 80.0;
    QTest::newRow("rate: 90 on a bill sold with an amount, against 100")
        << 0 << "90" << 1 << 1.0 << 8.0 << 8.0 << 7.2 << 90.0;
    QTest::newRow("rate: nothing of hers on a bill sold with an amount") << 0 << "-" << 1 << 1.0 << 8.0 << 8.0 << 8.0
                                                                         << 100.0;
    QTest::newRow("rate: 0.5") << 0 << "0.5" << -1 << 100.0 << 8.0 << 8.0 << 0.04 << 0.5;
    QTest::newRow("rate: above 100 is 100") << 0 << "150" << -1 << 100.0 << 8.0 << 8.0 << 8.0 << 100.0;
    QTest::newRow("rate: never more than is left") << 0 << "100" << 0 << 90.0 << 27.0 << 26.99 << 26.99 << 100.0;
    QTest::newRow("amount: 1 on a bill sold at a rate, against none") << 1 << "1" << 0 << 90.0 << 12.8 << 18.8 << 11.8
                                                                      << 1.0;
    QTest::newRow("amount: 2 beyond the bill's 1.00") << 1 << "2" << 1 << 1.0 << 8.0 << 8.0 << 7.0 << 2.0;
    QTest::newRow("amount: the bill's own, nothing of hers") << 1 << "-" << 1 << 1.0 << 8.0 << 8.0 << 8.0 << 1.0;
    // The crackers of a bill sold with 5.00 off (2 colas and crackers, 13.80) took 9.40: the
    // bill's own amount for them is 3.40 of their 12.80.
    QTest::newRow("amount: the bill's own for the lines typed back") << 1 << "3.40" << 1 << 3.4 << 9.4 << 13.8 << 9.4
                                                                     << 3.4;
    QTest::newRow("amount: 3.40 on a bill sold at a rate, against none") << 1 << "3.40" << 0 << 100.0 << 9.4 << 13.8
                                                                         << 6.0 << 3.4;
    QTest::newRow("amount: below the bill's, never more than took") << 1 << "0" << 1 << 10.0 << 20.0 << 20.0 << 20.0
                                                                    << 0.0;
    QTest::newRow("amount: above what the goods took") << 1 << "20" << -1 << 0.0 << 12.08 << 95.0 << -7.92 << 20.0;
}

// The mode and the text alone decide: in the mode the bill came in a value is measured against
// the bill's own figure for the lines, in the other against none.
void TestSaleReturnRules::refundUnderBox()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(int, billType);
    QFETCH(double, figure);
    QFETCH(double, took);
    QFETCH(double, left);
    QFETCH(double, refund);
    QFETCH(double, value);
    DiscountBox box = billType < 0 ? DiscountBox() : billBox(billType, figure);
    // "-": nothing of hers in the box.
    if (typed != "-")
        box.own = typedValue(type, typed);
    QCOMPARE(SaleReturnRules::refundUnderBox(type, box, took, left), refund);
    QCOMPARE(SaleReturnRules::boxValue(type, box), value);
}

QTEST_MAIN(TestSaleReturnRules)
#include "tst_sale_return_rules.moc"
