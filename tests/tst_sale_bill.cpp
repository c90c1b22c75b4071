// The sale bill built from the cart: header and lines, the whole-bill discount and full
// reduction spread over the lines (also over thousands of random carts), the payment keys
// and what the save reply adds.
#include "AppProperty.h"
#include "Common.h"
#include "Sale/CartLine.h"
#include "MoneyRules/CartMath.h"
#include "MoneyRules/CheckoutMath.h"
#include "Sale/SaleBill.h"
#include "Sale/TableModelFactory.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QtTest>
#include <cmath>
#include <memory>

namespace Col = CartModelColumns;

namespace {

// One cart line as the product entry hands it to the cart.
struct Line
{
    double price = 0;
    double count = 1;
    double rate = 100;
    QString barCode = QStringLiteral("6901234567892");
    QString name = QStringLiteral("可乐");
    bool canPoint = true;
    double unitRatio = 0;
    QString unitName = QStringLiteral("瓶");
    QString activityId;
    int activityIsEffect = 0;
    QString fullShare;     // the line's share of a full reduction; empty: none
    QString productId = QStringLiteral("P-1");
};

// A cart model as the selling window has it, its lines written as the window writes them.
class Cart
{
public:
    explicit Cart(int rows = 0) { m_model = m_factory.createSaleModel(qMax(rows, 1), Col::ColumnCount, &m_owner); }

    void set(const QVector<Line> &lines)
    {
        if (m_model->rowCount() < lines.size())
            m_model->setRowCount(lines.size());
        for (int row = 0; row < lines.size(); ++row) {
            const Line &l = lines.at(row);
            const QJsonObject record{{"BarCode", l.barCode},           {"ProductName", l.name},
                                     {"Count", l.count},               {"ProductSalePrice", l.price},
                                     {"DiscountRate", l.rate},         {"ProductId", l.productId},
                                     {"UnitId", "U-" + l.productId},   {"CanPoint", l.canPoint},
                                     {"UnitRatio", l.unitRatio},       {"UnitName", l.unitName},
                                     {"ActivityId", l.activityId},     {"ActivityIsEffect", l.activityIsEffect},
                                     {"IsAllowDiscount", true},        {"ProductType", 1}};
            QVector<QString> cells = CartLine::cells(record, row, QString(), 100, 3).cells;
            cells[Col::FullProporAmt] = l.fullShare;
            for (int column = 0; column < Col::ColumnCount; ++column)
                m_model->setData(m_model->index(row, column), cells.at(column));
        }
        m_lines = lines.size();
    }

    // The inputs the window would hand over for this cart.
    SaleBill::Inputs inputs(int mode, const QString &discount, double fullReduce = 0) const
    {
        SaleBill::Inputs in;
        in.cart = m_model;
        in.lineCount = m_lines;
        const double total = CartMath::sumLines(*m_model, m_lines).amount;
        in.totalText = Common::formatNumber(total);
        in.discountText = discount;
        in.discountMode = mode;
        in.pointsText = QStringLiteral("7");
        in.fullReduceTotal = fullReduce;
        in.amountDueText =
            Common::formatNumber(CartMath::amountDue(in.totalText.toDouble() - fullReduce, mode, discount));
        in.clientId = QStringLiteral("m-1");
        in.clientName = QStringLiteral("王五");
        in.pointRule = 10;
        in.contactId = QStringLiteral("store-1");
        in.sobId = QStringLiteral("sob-1");
        in.userId = QStringLiteral("user-1");
        in.deviceId = QStringLiteral("dev-1");
        return in;
    }

    QStandardItemModel *model() const { return m_model; }

private:
    QObject m_owner;
    TableModelFactory m_factory;
    QStandardItemModel *m_model = nullptr;
    int m_lines = 0;
};

QJsonArray linesOf(const QJsonObject &bill)
{
    return bill.value("ProductList").toArray();
}

double sumAfter(const QJsonObject &bill)
{
    double sum = 0;
    for (const QJsonValue &v : linesOf(bill))
        sum += v.toObject().value("AfterAmt").toDouble();
    return sum;
}

Line item(double price, double count = 1)
{
    Line l;
    l.price = price;
    l.count = count;
    return l;
}

} // namespace

class TestSaleBill : public QObject
{
    Q_OBJECT
private slots:
    void headerAndLineKeys();
    void discountKeys_data();
    void discountKeys();
    void remainderLine_data();
    void remainderLine();
    void lineWithNothingOffTakesItsAmount_data();
    void lineWithNothingOffTakesItsAmount();
    void remainderInCents_data();
    void remainderInCents();
    void lineFields();
    void effectActivities();
    void zeroTotalGivesNoShares();
    void emptyCart();
    void rateDiscountAfterFullReduction();
    void linesAddUpOverRandomCarts();
    void halfCents_data();
    void halfCents();
    void singleLinesAtCommonRates();

    void shareCents_data();
    void shareCents();
    void linesTakeWhatTheBillTookAsSettled_data();
    void linesTakeWhatTheBillTookAsSettled();

    void paymentKeys();
    void memberFigures_data();
    void memberFigures();
    void saveReplyKeys();
    void loginInputs();
};

void TestSaleBill::headerAndLineKeys()
{
    Cart cart;
    Line a = item(12.5, 2);
    a.rate = 80;
    Line b = item(3, 1.5);
    cart.set({a, b});
    const SaleBill::Built built = SaleBill::build(cart.inputs(0, QStringLiteral("90")));
    const QJsonObject bill = built.bill;
    QCOMPARE(bill.value("Type").toInt(), 2);
    QCOMPARE(bill.value("ContactId").toString(), QStringLiteral("store-1"));
    QCOMPARE(bill.value("SOBId").toString(), QStringLiteral("sob-1"));
    QCOMPARE(bill.value("ClientId").toString(), QStringLiteral("m-1"));
    QCOMPARE(bill.value("ClientName").toString(), QStringLiteral("王五"));
    QCOMPARE(bill.value("CreateUserId").toString(), QStringLiteral("user-1"));
    QCOMPARE(bill.value("UserId").toString(), QStringLiteral("user-1"));
    QCOMPARE(bill.value("DeviceId").toString(), QStringLiteral("dev-1"));
    QCOMPARE(bill.value("OtherFee").toDouble(), 0.0);
    QCOMPARE(bill.value("SaleRemark").toString(), QString());
    QCOMPARE(bill.value("SaleAmt").toDouble(), 24.5);           // 20 + 4.5
    QCOMPARE(bill.value("RavAmt").toDouble(), 90.0);
    QCOMPARE(bill.value("TotalPoints").toDouble(), 7.0);
    QCOMPARE(bill.value("DiscountRate").toDouble(), 90.0);
    QVERIFY(!bill.contains("FavAmt"));
    QCOMPARE(bill.value("DiscountAmt").toDouble(), 24.5 * 0.9);
    // Against list prices: 25 + 4.5 listed, 22.05 due.
    QCOMPARE(bill.value("DisAmt").toDouble(), 7.45);
    QCOMPARE(bill.value("EffectActivityIdList").toString(), QString());
    QCOMPARE(built.discountText, QStringLiteral("90"));

    const QJsonObject first = linesOf(bill).at(0).toObject();
    QCOMPARE(first.value("ProductId").toString(), QStringLiteral("P-1"));
    QCOMPARE(first.value("UnitId").toString(), QStringLiteral("U-P-1"));
    QCOMPARE(first.value("ProductName").toString(), QStringLiteral("可乐"));
    QCOMPARE(first.value("BarCode").toString(), QStringLiteral("6901234567892"));
    QCOMPARE(first.value("SalePrice").toDouble(), 12.5);
    QCOMPARE(first.value("SaleCount").toDouble(), 2.0);
    QCOMPARE(first.value("DiscountPrice").toDouble(), 10.0);
    QCOMPARE(first.value("DiscountRate").toDouble(), 80.0);
    QCOMPARE(first.value("SaleAmt").toDouble(), 20.0);
    QCOMPARE(first.value("PointRule").toDouble(), 10.0);
    QCOMPARE(first.value("FavType").toString(), QStringLiteral("0"));
    // 20 less its share 2.45 × 20 / 24.5 = 2: 18, and the remainder lands here (the larger line).
    QCOMPARE(first.value("AfterPrice").toDouble(), 9.0);
    QCOMPARE(first.value("AfterAmt").toDouble(), 18.0);
    QCOMPARE(first.value("DiscountAmt").toDouble(), 7.0);      // (12.5 - 9) × 2
    const QJsonObject second = linesOf(bill).at(1).toObject();
    QCOMPARE(second.value("AfterPrice").toDouble(), 2.7);       // (4.5 - 0.45) / 1.5
    QCOMPARE(second.value("AfterAmt").toDouble(), 4.05);
    QCOMPARE(second.value("DiscountAmt").toDouble(), 0.45);
    QCOMPARE(built.remainderLine, 0);
}

void TestSaleBill::discountKeys_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("fieldAfter");
    QTest::addColumn<QJsonValue>("favAmt");         // undefined: absent
    QTest::addColumn<QJsonValue>("discountRate");   // undefined: absent
    QTest::addColumn<double>("discountAmt");
    QTest::addColumn<double>("ravAmt");
    QTest::newRow("rate empty") << 0 << "" << "100" << QJsonValue(QJsonValue::Undefined) << QJsonValue(100) << 50.0 << 100.0;
    QTest::newRow("rate 0") << 0 << "0" << "100" << QJsonValue(QJsonValue::Undefined) << QJsonValue(100) << 50.0 << 100.0;
    QTest::newRow("rate not a number") << 0 << "abc" << "100" << QJsonValue(QJsonValue::Undefined) << QJsonValue(100) << 50.0 << 100.0;
    QTest::newRow("rate 85.5") << 0 << "85.5" << "85.5" << QJsonValue(QJsonValue::Undefined) << QJsonValue(85.5) << 42.75 << 85.5;
    QTest::newRow("amount 0") << 1 << "0" << "0" << QJsonValue(QJsonValue::Undefined) << QJsonValue(100) << 50.0 << 0.0;
    QTest::newRow("amount empty") << 1 << "" << "" << QJsonValue(QJsonValue::Undefined) << QJsonValue(100) << 50.0 << 0.0;
    QTest::newRow("amount 5") << 1 << "5" << "5" << QJsonValue("5.00") << QJsonValue(QJsonValue::Undefined) << 45.0 << 5.0;
    QTest::newRow("amount 0.004 shows as none") << 1 << "0.004" << "0.004" << QJsonValue(QJsonValue::Undefined)
                                                << QJsonValue(100) << 50.0 << 0.004;
    // Whole cents, never a half: 50.00 at 85.11 % is 42.555, what the bill takes 42.55.
    QTest::newRow("rate 85.11, whole cents") << 0 << "85.11" << "85.11" << QJsonValue(QJsonValue::Undefined)
                                             << QJsonValue(85.11) << 42.55 << 85.11;
}

void TestSaleBill::discountKeys()
{
    QFETCH(int, mode);
    QFETCH(QString, input);
    QFETCH(QString, fieldAfter);
    QFETCH(QJsonValue, favAmt);
    QFETCH(QJsonValue, discountRate);
    QFETCH(double, discountAmt);
    QFETCH(double, ravAmt);
    Cart cart;
    cart.set({item(30), item(20)});
    QCOMPARE(SaleBill::discountFieldText(mode, input), fieldAfter);
    const SaleBill::Built built = SaleBill::build(cart.inputs(mode, input));
    QCOMPARE(built.discountText, fieldAfter);
    QCOMPARE(built.bill.value("FavAmt"), favAmt);
    QCOMPARE(built.bill.value("DiscountRate"), discountRate);
    QCOMPARE(built.bill.value("DiscountAmt").toDouble(), discountAmt);
    QCOMPARE(built.bill.value("RavAmt").toDouble(), ravAmt);
    QVERIFY(qAbs(sumAfter(built.bill) - discountAmt) <= 0.005);
}

void TestSaleBill::remainderLine_data()
{
    QTest::addColumn<QVector<double>>("prices");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("line");
    QTest::addColumn<QVector<double>>("afterAmts");
    // One line: 10 at 33.33 % is 3.333; the line alone takes it, rounded.
    QTest::newRow("one line") << QVector<double>{10} << "33.33" << 0 << QVector<double>{3.33};
    // Equal largest lines: the first of them takes the remainder. 10.99 at 90 % is 9.891;
    // the lines round to 0.90 + 3 × 3.00 = 9.90.
    QTest::newRow("tie, first wins") << QVector<double>{1, 3.33, 3.33, 3.33} << "90" << 1
                                     << QVector<double>{0.9, 2.99, 3.0, 3.0};
    QTest::newRow("largest last") << QVector<double>{1.01, 1.01, 7.77} << "33" << 2
                                  << QVector<double>{0.33, 0.33, 2.57};
}

void TestSaleBill::remainderLine()
{
    QFETCH(QVector<double>, prices);
    QFETCH(QString, rate);
    QFETCH(int, line);
    QFETCH(QVector<double>, afterAmts);
    Cart cart;
    QVector<Line> lines;
    for (double p : prices)
        lines.append(item(p));
    cart.set(lines);
    const SaleBill::Built built = SaleBill::build(cart.inputs(0, rate));
    QCOMPARE(built.remainderLine, line);
    const QJsonArray got = linesOf(built.bill);
    QCOMPARE(got.size(), afterAmts.size());
    for (int i = 0; i < afterAmts.size(); ++i)
        QCOMPARE(got.at(i).toObject().value("AfterAmt").toDouble(), afterAmts.at(i));
    const double expected = Common::formatNumber(built.bill.value("DiscountAmt").toDouble()).toDouble();
    QCOMPARE(Common::formatNumber(sumAfter(built.bill)).toDouble(), expected);
    // The line that took the remainder keeps its price and favour in step with its amount.
    const QJsonObject taker = got.at(line).toObject();
    QCOMPARE(taker.value("AfterPrice").toDouble(),
             Common::formatNumber(taker.value("AfterAmt").toDouble() / taker.value("SaleCount").toDouble()).toDouble());
    QCOMPARE(taker.value("DiscountAmt").toDouble(),
             Common::formatNumber((taker.value("SalePrice").toDouble() - taker.value("AfterPrice").toDouble())
                                  * taker.value("SaleCount").toDouble()).toDouble());
}

void TestSaleBill::lineWithNothingOffTakesItsAmount_data()
{
    QTest::addColumn<QVector<double>>("prices");
    QTest::addColumn<QVector<double>>("counts");
    QTest::addColumn<QVector<double>>("rates");
    // A member's 88 %: two boxes at 2.816 show 5.63 (2.815 a box, no whole cent), a gift line,
    // a cola, a case at 63.36. Rounded through a unit price, the boxes would take 5.64 and
    // the case give a cent back for it.
    QTest::newRow("a cent between lines") << QVector<double>{3.2, 3.2, 3.5, 72}
                                          << QVector<double>{2, 1, 1, 1} << QVector<double>{88, 0, 80, 88};
    // A weighed line: 0.347 kg at 9.80 shows 3.40.
    QTest::newRow("weighed line") << QVector<double>{9.8, 3} << QVector<double>{0.347, 3}
                                  << QVector<double>{100, 100};
}

// With nothing taken off the bill as a whole, a line takes exactly what it shows: no cent
// moves between lines, nothing is left for the largest line.
void TestSaleBill::lineWithNothingOffTakesItsAmount()
{
    QFETCH(QVector<double>, prices);
    QFETCH(QVector<double>, counts);
    QFETCH(QVector<double>, rates);
    Cart cart;
    QVector<Line> lines;
    for (int i = 0; i < prices.size(); ++i) {
        Line l = item(prices.at(i), counts.at(i));
        l.rate = rates.at(i);
        lines.append(l);
    }
    cart.set(lines);
    for (const QString &rate : {QStringLiteral(""), QStringLiteral("100")}) {
        const SaleBill::Inputs in = cart.inputs(0, rate);
        const SaleBill::Built built = SaleBill::build(in);
        const SaleBill::LineTakes takes = SaleBill::lineTakes(in);
        QCOMPARE(built.remainder, 0.0);
        const QJsonArray got = linesOf(built.bill);
        QCOMPARE(got.size(), lines.size());
        QCOMPARE(takes.amounts.size(), lines.size());
        for (int row = 0; row < got.size(); ++row) {
            const double shown = cart.model()->index(row, Col::Subtotal).data().toString().toDouble();
            QCOMPARE(got.at(row).toObject().value("AfterAmt").toDouble(), shown);
            QCOMPARE(takes.amounts.at(row), shown);
        }
    }
}

void TestSaleBill::remainderInCents_data()
{
    QTest::addColumn<QVector<double>>("prices");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<double>("fullReduce");
    QTest::addColumn<double>("remainder");
    // Lines that add up exactly: added in yuan, 0.1 + 0.2 + 0.3 leaves 1.1e-16 against 0.6.
    QTest::newRow("no discount, tenths") << QVector<double>{0.1, 0.2, 0.3} << 0 << "100" << 0.0 << 0.0;
    QTest::newRow("no discount, empty rate") << QVector<double>{19.9, 0.7, 3.35} << 0 << "" << 0.0 << 0.0;
    // 131.85 at 69 %: 90.9765 is paid as 90.98; the lines' shares round to 90.98 as well.
    QTest::newRow("rate 69 %") << QVector<double>{6.5, 45.35, 80} << 0 << "69" << 0.0 << 0.0;
    // 21.98 at 90 %: 19.782 paid as 19.78; each 10.99 keeps 9.89.
    QTest::newRow("rate 90 %, equal lines") << QVector<double>{10.99, 10.99} << 0 << "90" << 0.0 << 0.0;
    // 3.55 off 10.1 + 0.2: shares 3.48 and 0.07 leave 6.62 + 0.13 = 6.75 of 6.75.
    QTest::newRow("amount off") << QVector<double>{10.1, 0.2} << 1 << "3.55" << 0.0 << 0.0;
    // 1 at 33.33 % three times: 0.3333 each rounds to 0.33, 0.99 of 1.00 paid: one cent left.
    QTest::newRow("one cent left") << QVector<double>{1, 1, 1} << 0 << "33.33" << 0.0 << 0.01;
    QTest::newRow("full reduction") << QVector<double>{30.3, 0.3} << 0 << "100" << 5.0 << -5.0;
}

// What is spread over the lines is a whole number of cents, exactly 0 when nothing is left,
// and every line carries whole cents: the bill's lines add up to the amount paid.
void TestSaleBill::remainderInCents()
{
    QFETCH(QVector<double>, prices);
    QFETCH(int, mode);
    QFETCH(QString, discount);
    QFETCH(double, fullReduce);
    QFETCH(double, remainder);
    Cart cart;
    QVector<Line> lines;
    for (double p : prices)
        lines.append(item(p));
    cart.set(lines);
    const SaleBill::Built built = SaleBill::build(cart.inputs(mode, discount, fullReduce));
    // Exact: QCOMPARE would let a residue of 1e-15 pass as 0.
    QVERIFY2(built.remainder == remainder, qPrintable(QString::number(built.remainder, 'g', 17)));
    qint64 lineCents = 0;
    for (const QJsonValue &v : linesOf(built.bill)) {
        const double afterAmt = v.toObject().value("AfterAmt").toDouble();
        QVERIFY2(afterAmt == qRound64(afterAmt * 100) / 100.0, qPrintable(QString::number(afterAmt, 'g', 17)));
        lineCents += qRound64(afterAmt * 100);
    }
    const double paid = Common::formatNumber(built.bill.value("DiscountAmt").toDouble()).toDouble();
    QCOMPARE(lineCents, qRound64(paid * 100) - qRound64(fullReduce * 100));
}

void TestSaleBill::lineFields()
{
    Cart cart;
    Line noCode = item(8);
    noCode.barCode = QStringLiteral("   ");
    noCode.canPoint = false;
    Line box = item(36);
    box.unitRatio = 12;
    box.unitName = QStringLiteral("箱");
    Line plain = item(2);
    plain.unitRatio = 0;
    cart.set({noCode, box, plain});
    const QJsonArray lines = linesOf(SaleBill::build(cart.inputs(0, QString())).bill);
    QCOMPARE(lines.at(0).toObject().value("BarCode").toString(), QStringLiteral("无码收银"));
    QCOMPARE(lines.at(0).toObject().value("PointRule"), QJsonValue(0));
    QCOMPARE(lines.at(1).toObject().value("UnitName1").toString(), QStringLiteral("箱"));
    QCOMPARE(lines.at(1).toObject().value("PointRule").toDouble(), 10.0);
    QCOMPARE(lines.at(2).toObject().value("UnitName1").toString(), QString());
    QCOMPARE(lines.at(2).toObject().value("BarCode").toString(), QStringLiteral("6901234567892"));
}

void TestSaleBill::effectActivities()
{
    Cart cart;
    const struct { const char *id; int effect; } rows[] = {
        {"act-a", 1}, {"act-a", 1}, {"act-c", 0}, {"act-b", 1}, {"  ", 1}, {"", 1}, {"ct-b", 1}};
    QVector<Line> lines;
    for (const auto &r : rows) {
        Line l = item(5);
        l.activityId = QString::fromLatin1(r.id);
        l.activityIsEffect = r.effect;
        lines.append(l);
    }
    cart.set(lines);
    // Each id once in line order; an id that is only part of another is its own activity.
    QCOMPARE(SaleBill::build(cart.inputs(0, QString())).bill.value("EffectActivityIdList").toString(),
             QStringLiteral("act-a,act-b,ct-b,"));
}

void TestSaleBill::zeroTotalGivesNoShares()
{
    Cart cart;
    Line gift = item(4);
    gift.rate = 0;
    cart.set({gift, gift});
    const SaleBill::Built built = SaleBill::build(cart.inputs(0, QStringLiteral("80")));
    QCOMPARE(built.bill.value("SaleAmt").toDouble(), 0.0);
    for (const QJsonValue &v : linesOf(built.bill)) {
        QCOMPARE(v.toObject().value("AfterAmt").toDouble(), 0.0);
        QCOMPARE(v.toObject().value("DiscountAmt").toDouble(), 4.0);
    }
}

void TestSaleBill::emptyCart()
{
    Cart cart(12);
    SaleBill::Inputs in = cart.inputs(0, QString());
    in.lineCount = 0;
    const SaleBill::Built built = SaleBill::build(in);
    QVERIFY(built.bill.value("ProductList").isArray());
    QCOMPARE(linesOf(built.bill).size(), 0);
    QCOMPARE(built.remainderLine, -1);
    QCOMPARE(built.bill.value("EffectActivityIdList").toString(), QString());
    in.cart = nullptr;
    in.lineCount = 3;
    QCOMPARE(linesOf(SaleBill::build(in).bill).size(), 0);
}

// The rate applies to the total after the full reduction, as the amount due does: the lines
// add up to what the customer pays.
void TestSaleBill::rateDiscountAfterFullReduction()
{
    Cart cart;
    Line a = item(60);
    a.fullShare = QStringLiteral("6.00");
    Line b = item(40);
    b.fullShare = QStringLiteral("4.00");
    cart.set({a, b});
    const SaleBill::Inputs in = cart.inputs(0, QStringLiteral("80"), 10);
    QCOMPARE(in.amountDueText, QStringLiteral("72.00"));
    const QJsonObject bill = SaleBill::build(in).bill;
    QCOMPARE(sumAfter(bill), 72.0);
    QCOMPARE(bill.value("DiscountAmt").toDouble(), 82.0);
    QCOMPARE(linesOf(bill).at(0).toObject().value("AfterAmt").toDouble(), 43.2);
    QCOMPARE(linesOf(bill).at(1).toObject().value("AfterAmt").toDouble(), 28.8);
    QCOMPARE(bill.value("DisAmt").toDouble(), 28.0);
    // An amount comes off the same figure.
    const QJsonObject byAmount = SaleBill::build(cart.inputs(1, QStringLiteral("15"), 10)).bill;
    QCOMPARE(sumAfter(byAmount), 75.0);
    QCOMPARE(byAmount.value("FavAmt").toString(), QStringLiteral("15.00"));
}

// Over many random carts: rate and amount discounts, fractional counts, full-reduction
// shares that need not add up to the reduction, equal lines.
// Carts whose whole-bill discount falls on a half cent: the amount due is rounded once (what
// a rate takes off, half away from zero), shown with the price digits but in whole cents,
// and the lines take exactly that much.
void TestSaleBill::halfCents_data()
{
    QTest::addColumn<QVector<double>>("prices");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<double>("fullReduce");
    QTest::addColumn<int>("priceDigits");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QStringList>("takes");
    QTest::newRow("cola and tissue at 95 %") << QVector<double>{3.00, 15.90} << 0 << "95" << 0.0 << 2 << "17.95"
                                             << QStringList{"2.85", "15.10"};
    QTest::newRow("the same, price digits 3") << QVector<double>{3.00, 15.90} << 0 << "95" << 0.0 << 3 << "17.950"
                                              << QStringList{"2.85", "15.10"};
    QTest::newRow("the same, price digits 1") << QVector<double>{3.00, 15.90} << 0 << "95" << 0.0 << 1 << "17.95"
                                              << QStringList{"2.85", "15.10"};
    QTest::newRow("the same, price digits 0") << QVector<double>{3.00, 15.90} << 0 << "95" << 0.0 << 0 << "17.95"
                                              << QStringList{"2.85", "15.10"};
    QTest::newRow("18.25 at 90 %") << QVector<double>{6.40, 5.85, 6.00} << 0 << "90" << 0.0 << 2 << "16.42"
                                   << QStringList{"5.76", "5.26", "5.40"};
    QTest::newRow("12.50 at 85 %, five lines") << QVector<double>{2.50, 3.00, 3.00, 2.00, 2.00} << 0 << "85" << 0.0
                                               << 2 << "10.62" << QStringList{"2.12", "2.55", "2.55", "1.70", "1.70"};
    QTest::newRow("after a full reduction: 102.50 at 85 %") << QVector<double>{112.50} << 0 << "85" << 10.0 << 2
                                                            << "87.12" << QStringList{"87.12"};
    QTest::newRow("amount off") << QVector<double>{3.00, 15.90} << 1 << "0.95" << 0.0 << 2 << "17.95"
                                << QStringList{"2.85", "15.10"};
}

void TestSaleBill::halfCents()
{
    QFETCH(QVector<double>, prices);
    QFETCH(int, mode);
    QFETCH(QString, discount);
    QFETCH(double, fullReduce);
    QFETCH(int, priceDigits);
    QFETCH(QString, due);
    QFETCH(QStringList, takes);
    Cart cart;
    QVector<Line> lines;
    for (double p : prices)
        lines.append(item(p));
    if (fullReduce > 0)
        lines[0].fullShare = Common::formatNumber(fullReduce);
    cart.set(lines);
    const CartMath::BillFigures figures =
        CartMath::billFigures(*cart.model(), lines.size(), fullReduce, mode, discount, priceDigits, 3);
    QCOMPARE(figures.amountDueText, due);
    SaleBill::Inputs in = cart.inputs(mode, discount, fullReduce);
    in.amountDueText = figures.amountDueText;
    QStringList shown;
    for (double take : SaleBill::lineTakes(in).amounts)
        shown << Common::formatNumber(take);
    QCOMPARE(shown, takes);
    QStringList booked;
    for (const QJsonValue &v : linesOf(SaleBill::build(in).bill))
        booked << Common::formatNumber(v.toObject().value("AfterAmt").toDouble());
    QCOMPARE(booked, takes);
}

// A probe over single lines of 1.00 to 200.00 at the common rates: the line takes what the
// bill asks, and that is the total less what the rate takes off rounded once, half away from
// zero (counted here in whole cents).
void TestSaleBill::singleLinesAtCommonRates()
{
    Cart cart;
    int halfCents = 0;
    for (int rate : {50, 68, 75, 80, 85, 88, 90, 92, 95, 98}) {
        for (qint64 price = 100; price <= 20000; ++price) {
            cart.set({item(price / 100.0)});
            const QString input = QString::number(rate);
            const qint64 off = price * (100 - rate);   // hundredths of a cent
            halfCents += off % 100 == 50 ? 1 : 0;
            const qint64 expected = price - (off + 50) / 100;
            const QString due = CartMath::billFigures(*cart.model(), 1, 0, 0, input, 2, 3).amountDueText;
            const SaleBill::LineTakes takes = SaleBill::lineTakes(cart.inputs(0, input));
            if (qRound64(due.toDouble() * 100) != expected || qRound64(takes.amounts.value(0) * 100) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 at %2 %: due %3, line %4, expected %5")
                                     .arg(price / 100.0).arg(rate).arg(due).arg(takes.amounts.value(0))
                                     .arg(expected / 100.0)));
        }
    }
    QVERIFY(halfCents > 1000);
}

void TestSaleBill::linesAddUpOverRandomCarts()
{
    QRandomGenerator random(20261212);
    Cart cart(16);
    const int carts = 4000;
    int withFull = 0, amountMode = 0, fractional = 0, ties = 0;
    for (int n = 0; n < carts; ++n) {
        const int lineCount = 1 + random.bounded(10);
        QVector<Line> lines;
        for (int i = 0; i < lineCount; ++i) {
            if (i > 0 && random.bounded(8) == 0) {
                lines.append(lines.at(random.bounded(i)));   // an equal line
                ++ties;
                continue;
            }
            Line l;
            l.price = random.bounded(1, 100000) / 100.0;
            if (random.bounded(3) == 0) {
                l.count = random.bounded(1, 20000) / 1000.0;
                ++fractional;
            } else {
                l.count = 1 + random.bounded(12);
            }
            const int discount = random.bounded(4);
            l.rate = discount == 0 ? random.bounded(1, 10000) / 100.0 : 100;
            l.canPoint = random.bounded(2) == 0;
            lines.append(l);
        }
        cart.set(lines);   // writes the subtotals, so the total below is the cart's

        double total = CartMath::sumLines(*cart.model(), lineCount).amount;
        total = Common::formatNumber(total).toDouble();
        double fullReduce = 0;
        if (total > 0 && random.bounded(3) == 0) {
            ++withFull;
            fullReduce = Common::formatNumber(total * random.bounded(1, 50) / 100.0).toDouble();
            // Shares in proportion, each rounded on its own.
            for (int i = 0; i < lineCount; ++i) {
                const double subtotal = cart.model()->index(i, Col::Subtotal).data().toString().toDouble();
                lines[i].fullShare = Common::formatNumber(fullReduce * subtotal / total);
            }
            cart.set(lines);
        }
        const int mode = random.bounded(2);
        QString input;
        const int kind = random.bounded(5);
        if (mode == 0) {
            input = kind == 0 ? QString() : kind == 1 ? QStringLiteral("0")
                                                      : QString::number(random.bounded(1, 10001) / 100.0);
        } else {
            ++amountMode;
            const int most = int(std::floor((total - fullReduce) * 100));
            input = kind == 0 ? QString() : kind == 1 ? QStringLiteral("0")
                                                      : QString::number(random.bounded(0, qMax(1, most + 1)) / 100.0);
        }

        const SaleBill::Inputs in = cart.inputs(mode, input, fullReduce);
        const SaleBill::Built built = SaleBill::build(in);
        const QJsonObject &bill = built.bill;
        const double after = sumAfter(bill);
        const double target = bill.value("DiscountAmt").toDouble() - fullReduce;
        const QString where = QStringLiteral("cart %1: sum %2, target %3, mode %4, input '%5', full %6")
                                  .arg(n).arg(after, 0, 'f', 6).arg(target, 0, 'f', 6).arg(mode).arg(input)
                                  .arg(fullReduce);
        QVERIFY2(qAbs(after - target) <= 0.005 + 1e-9, qPrintable(where));
        // ... which is to the cent the amount due the window shows for the same cart and field.
        const QString due = CartMath::billFigures(*cart.model(), lineCount, fullReduce, mode, built.discountText, 2, 3)
                                .amountDueText;
        QVERIFY2(qRound64(after * 100) == qRound64(due.toDouble() * 100), qPrintable(where + " due " + due));
        QVERIFY2(bill.contains("FavAmt") != bill.contains("DiscountRate"), qPrintable(where));
        QCOMPARE(linesOf(bill).size(), lineCount);
        for (const QJsonValue &v : linesOf(bill)) {
            const double amt = v.toObject().value("AfterAmt").toDouble();
            QVERIFY2(Common::formatNumber(amt).toDouble() == amt, qPrintable(where));
        }
    }
    // The random carts did reach every kind of case.
    QVERIFY(withFull > carts / 5 && amountMode > carts / 3 && fractional > carts && ties > carts / 4);
}

void TestSaleBill::shareCents_data()
{
    QTest::addColumn<QVector<qint64>>("weights");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QVector<qint64>>("shares");
    QTest::newRow("as they are") << QVector<qint64>{564, 0, 280} << qint64(844) << QVector<qint64>{564, 0, 280};
    QTest::newRow("47.70 cut to 47.00") << QVector<qint64>{4770} << qint64(4700) << QVector<qint64>{4700};
    // 2.94 and 3.14 (6.08) rounded to the jiao, 6.10: the cut .97 of the first takes the cent.
    QTest::newRow("rounded up") << QVector<qint64>{294, 314} << qint64(610) << QVector<qint64>{295, 315};
    QTest::newRow("the largest cuts") << QVector<qint64>{100, 300, 100} << qint64(499)
                                      << QVector<qint64>{100, 299, 100};
    QTest::newRow("equal cuts, the larger weight") << QVector<qint64>{1, 3} << qint64(2) << QVector<qint64>{0, 2};
    QTest::newRow("equal weights, the earlier") << QVector<qint64>{1000, 1000, 1000} << qint64(2000)
                                                << QVector<qint64>{667, 667, 666};
    QTest::newRow("nothing to share") << QVector<qint64>{150, 1590} << qint64(0) << QVector<qint64>{0, 0};
    QTest::newRow("no weights, the first") << QVector<qint64>{0, 0} << qint64(30) << QVector<qint64>{30, 0};
    QTest::newRow("no lines") << QVector<qint64>{} << qint64(30) << QVector<qint64>{};
    // Near the largest bill a till takes: weight x total passes 64 bits.
    QTest::newRow("a billion") << QVector<qint64>{99999999999, 1} << qint64(99999999990)
                               << QVector<qint64>{99999999989, 1};
}

void TestSaleBill::shareCents()
{
    QFETCH(QVector<qint64>, weights);
    QFETCH(qint64, total);
    QFETCH(QVector<qint64>, shares);
    QCOMPARE(CheckoutMath::shareCents(weights, total), shares);
}

// What the settlement booked ("FAReceAmt", the store's rounding in it) is what the lines take.
void TestSaleBill::linesTakeWhatTheBillTookAsSettled_data()
{
    QTest::addColumn<int>("fraction");
    QTest::addColumn<QStringList>("afterAmts");
    QTest::addColumn<QStringList>("afterPrices");
    // Three tissue packs and a cola: 47.70 + 3.00.
    QTest::newRow("1, as given") << 1 << QStringList{"47.70", "3.00"} << QStringList{"15.90", "3.00"};
    // 50.70 cut to 50.00, shared 47.04 and 2.96 (the cut .86 of the cola takes the cent).
    QTest::newRow("2, cut to the yuan") << 2 << QStringList{"47.04", "2.96"} << QStringList{"15.68", "2.96"};
    QTest::newRow("3, cut to the jiao") << 3 << QStringList{"47.70", "3.00"} << QStringList{"15.90", "3.00"};
    QTest::newRow("4, to the yuan") << 4 << QStringList{"47.98", "3.02"} << QStringList{"15.99", "3.02"};
    QTest::newRow("5, to the jiao") << 5 << QStringList{"47.70", "3.00"} << QStringList{"15.90", "3.00"};
}

void TestSaleBill::linesTakeWhatTheBillTookAsSettled()
{
    QFETCH(int, fraction);
    QFETCH(QStringList, afterAmts);
    QFETCH(QStringList, afterPrices);
    Cart cart;
    cart.set({item(15.90, 3), item(3.00)});
    const SaleBill::Inputs in = cart.inputs(0, QString());
    const CheckoutMath::Rounded due = CheckoutMath::roundReceivable(in.amountDueText, fraction);
    const QJsonObject payment{{"FAReceAmt", due.shown.toDouble()}, {"FractionAmt", due.fractionAmt}};
    const QJsonObject posted = SaleBill::withPayment(SaleBill::build(in).bill, payment, "4", 0, "c", "k");
    QStringList amts, prices;
    for (const QJsonValue &v : linesOf(posted)) {
        amts << Common::formatNumber(v.toObject().value("AfterAmt").toDouble());
        prices << Common::formatNumber(v.toObject().value("AfterPrice").toDouble());
    }
    QCOMPARE(amts, afterAmts);
    QCOMPARE(prices, afterPrices);
    QCOMPARE(qRound64(sumAfter(posted) * 100), qRound64(due.shown.toDouble() * 100));
    // The amount off follows the line's new price.
    const QJsonObject packs = linesOf(posted).at(0).toObject();
    QCOMPARE(packs.value("DiscountAmt").toDouble(),
             CheckoutMath::money((15.90 - packs.value("AfterPrice").toDouble()) * 3));
}

void TestSaleBill::paymentKeys()
{
    const QJsonObject bill{{"Type", 2}, {"ContactId", "old"}};
    const QJsonObject payment{{"FAReceAmt", 86.5},  {"ReceAmt", 86.5},     {"CashAmt", 56.5},
                              {"BankAmt", 30.0},    {"WeChatPayAmt", 0.0}, {"GivechangeAmt", 13.5},
                              {"FractionAmt", -0.123456789}, {"payType", "12"}, {"RemainArrears", -13.5},
                              {"IsPrint", true}};
    const QJsonObject posted =
        SaleBill::withPayment(bill, payment, QStringLiteral("3.500"), 10.0, QStringLiteral("store-1"),
                              QStringLiteral("key-1"));
    QCOMPARE(posted.value("Type").toInt(), 2);
    QCOMPARE(posted.value("FAReceAmt").toDouble(), 86.5);
    QCOMPARE(posted.value("ReceAmt").toDouble(), 86.5);
    QCOMPARE(posted.value("CashAmt").toDouble(), 56.5);
    QCOMPARE(posted.value("BankAmt").toDouble(), 30.0);
    QCOMPARE(posted.value("GivechangeAmt").toDouble(), 13.5);
    for (const char *missing : {"PreAmt", "AlipayAmt", "RemainPreAmt"})
        QCOMPARE(posted.value(QLatin1String(missing)), QJsonValue(0.0));
    QCOMPARE(posted.value("WeChatAmt"), QJsonValue(0.0));
    QVERIFY(!posted.contains("WeChatPayAmt") && !posted.contains("RemainArrears") && !posted.contains("IsPrint"));
    QCOMPARE(posted.value("FractionAmt").toDouble(), -0.12345679);
    QCOMPARE(posted.value("ContactId").toString(), QStringLiteral("store-1"));
    QCOMPARE(posted.value("payType").toString(), QStringLiteral("12"));
    QCOMPARE(posted.value("ProductCount").toDouble(), 3.5);
    QCOMPARE(posted.value("FullReduAmt").toDouble(), 10.0);
    QCOMPARE(posted.value(wire::BillKey).toString(), QStringLiteral("key-1"));
}

void TestSaleBill::memberFigures_data()
{
    QTest::addColumn<QJsonObject>("payment");
    QTest::addColumn<double>("memberBalance");
    QTest::addColumn<double>("balance");
    QTest::addColumn<double>("arrears");

    using namespace CheckoutMath;
    const auto record = [](bool card, double row1, double row2, double due, double usable, double member) {
        PaymentInputs in;
        in.row1 = {card ? QStringLiteral("储值卡") : QStringLiteral("现金"), row1, true};
        in.row2 = {QStringLiteral("现金"), row2, card};
        in.ticked = card ? QStringLiteral("31") : QStringLiteral("1");
        in.due = due;
        in.usableBalance = usable;
        in.memberBalance = member;
        return paymentRecord(in);
    };
    QTest::newRow("stored value leaves 30") << record(true, 20, 0, 20, 50, 50) << 50.0 << 30.0 << 0.0;
    QTest::newRow("stored value emptied, 12 owed") << QJsonObject{{"payType", "31"}, {"RemainPreAmt", 0},
                                                                  {"RemainArrears", 12}, {"GivechangeAmt", -12}}
                                                   << 20.0 << 0.0 << 12.0;
    QTest::newRow("guest, cash with change") << record(false, 100, 0, 86.5, 0, 0) << 0.0 << 0.0 << 0.0;
    QTest::newRow("guest, exact cash") << record(false, 86.5, 0, 86.5, 0, 0) << 0.0 << 0.0 << 0.0;
    // Cash only: the card was not touched.
    QTest::newRow("member with 500, cash") << record(false, 100, 0, 86.5, 500, 500) << 500.0 << 500.0 << 0.0;
    // The change goes back: the earlier debt of 30 stands.
    QTest::newRow("member owing 30, cash with change") << record(false, 100, 0, 86.5, 0, -30) << -30.0 << 0.0
                                                       << 30.0;
    QTest::newRow("member owing 30, pays 80 of 100") << record(false, 80, 0, 100, 0, -30) << -30.0 << 0.0 << 50.0;
    QTest::newRow("member at 0, pays 80 of 100") << record(false, 80, 0, 100, 0, 0) << 0.0 << 0.0 << 20.0;
}

void TestSaleBill::memberFigures()
{
    QFETCH(QJsonObject, payment);
    QFETCH(double, memberBalance);
    QFETCH(double, balance);
    QFETCH(double, arrears);
    const SaleBill::MemberFigures f = SaleBill::memberFigures(payment, memberBalance);
    QCOMPARE(f.balance, balance);
    QCOMPARE(f.arrears, arrears);
    const QJsonObject saved = SaleBill::withSaveReply(QJsonObject(), QJsonObject(), payment, memberBalance,
                                                      "3", "40", "VIP01");
    QCOMPARE(saved.value("ClientBalance").toDouble(), balance);
    QCOMPARE(saved.value("ClientArrears").toDouble(), arrears);
}

void TestSaleBill::saveReplyKeys()
{
    const QJsonObject posted{{"Type", 2}, {"TotalPoints", 9}, {"ClientId", "m-1"}};
    const QJsonObject reply{{wire::SuccessKey, "true"},
                            {wire::DataKey, QJsonObject{{wire::SaleDocument.idKey, "s-1"},
                                                        {wire::SaleDocument.numberKey, "XS202612120001"},
                                                        {"CreateDate", "2026-12-12T18:30:05"}}}};
    const QJsonObject payment{{"RemainPreAmt", 30.0}, {"RemainArrears", 0.0}, {"payType", "3"}};
    const QJsonObject saved = SaleBill::withSaveReply(posted, reply, payment, 50.0, "4", "120", "VIP01");
    QCOMPARE(saved.value("Type").toInt(), 2);
    QCOMPARE(saved.value("TotalPoints").toDouble(), 4.0);
    QCOMPARE(saved.value("AllIntegral").toDouble(), 124.0);
    QCOMPARE(saved.value("ClientCode").toString(), QStringLiteral("VIP01"));
    QCOMPARE(saved.value("SaleNo").toString(), QStringLiteral("XS202612120001"));
    QCOMPARE(saved.value("CreateDate").toString(), QStringLiteral("2026-12-12T18:30:05"));
    QCOMPARE(saved.value("ClientBalance").toDouble(), 30.0);
    QCOMPARE(saved.value("ClientArrears"), QJsonValue(0));
    // A guest: no points before the sale, nothing on the card.
    const QJsonObject guest = SaleBill::withSaveReply(posted, reply, QJsonObject{{"RemainArrears", 0.0}}, 0.0,
                                                      "", "", "");
    QCOMPARE(guest.value("AllIntegral").toDouble(), 0.0);
    QCOMPARE(guest.value("ClientBalance"), QJsonValue(0));
}

void TestSaleBill::loginInputs()
{
    TestHome home;
    AppProperty::userLoginInfo->ContactId = "c";
    AppProperty::userLoginInfo->SOBId = "s";
    AppProperty::userLoginInfo->UserId = "u";
    AppProperty::userLoginInfo->DeviceId = "d";
    home.setStoreSettings(QJsonObject{{"PointRule", "12.5"}});
    const SaleBill::Inputs in = SaleBill::inputsFromLogin();
    QCOMPARE(QStringList({in.contactId, in.sobId, in.userId, in.deviceId}), QStringList({"c", "s", "u", "d"}));
    QCOMPARE(SaleBill::storePointRule(), 12.5);
}

QTEST_MAIN(TestSaleBill)
#include "tst_sale_bill.moc"
