// Arithmetic of the cart without a window: quantity sums, the stock decision of a scan,
// totals, amount due and points, the cells of a new line, line edits and number texts.
#include "AppProperty.h"
#include "Sale/CartLine.h"
#include "MoneyRules/CartMath.h"
#include "Product/NumberText.h"

#include <QStandardItemModel>
#include <QtTest>

Q_DECLARE_METATYPE(QJsonObject)

namespace Col = CartMath::Col;

namespace {

// A cart of the model's width with the given number of blank filler rows.
struct Cart
{
    QStandardItemModel model{0, Col::ColumnCount};
    int lines = 0;

    // Writes the cells a test cares about into the next line.
    void add(const QMap<int, QString> &cells)
    {
        if (model.rowCount() <= lines)
            model.insertRow(model.rowCount());
        for (auto it = cells.begin(); it != cells.end(); ++it)
            model.setItem(lines, it.key(), new QStandardItem(it.value()));
        ++lines;
    }
    void addQuantity(const QString &productId, const QString &count, const QString &mainUnit,
                     const QString &ratio, const QString &barCode = QString())
    {
        add({{Col::ProductId, productId}, {Col::Count, count}, {Col::MainUnitName, mainUnit},
             {Col::UnitRatio, ratio}, {Col::BarCode, barCode}});
    }
    void addAmount(const QString &amount, bool canPoint, const QString &share = QString())
    {
        add({{Col::Subtotal, amount}, {Col::Count, "1"}, {Col::CanPoint, canPoint ? "1" : "0"},
             {Col::FullProporAmt, share}});
    }
};

} // namespace

class TestCartMath : public QObject
{
    Q_OBJECT
private slots:
    void unitSums();
    void mergeRowIsTheLastMatch();
    void mergeRowPassesALineGivenAway_data();
    void mergeRowPassesALineGivenAway();
    void stock_data();
    void stock();
    void totalsStopAtTheLines();
    void amountDue_data();
    void amountDue();
    void billFigures_data();
    void billFigures();
    void points_data();
    void points();
    void noCodeRecord();
    void lineCells_data();
    void lineCells();
    void lineDataColumns();
    void lineProblem_data();
    void lineProblem();
    void recalculate_data();
    void recalculate();
    void changedMark_data();
    void changedMark();
    void trimNumberText_data();
    void trimNumberText();
};

void TestCartMath::unitSums()
{
    Cart cart;
    cart.addQuantity("p", "2", "个", "12");    // 2 boxes of 12
    cart.addQuantity("p", "3", "", "12");      // 3 pieces
    cart.addQuantity("q", "1.5", "", "0");     // a single-unit product
    cart.addQuantity("p", "4", "", "0");       // ratio 0: counted only over all lines
    cart.model.insertRows(cart.model.rowCount(), 3);   // filler rows never count

    const QMap<QString, double> sums = CartMath::unitCountInCart(cart.model, cart.lines);
    QCOMPARE(sums.value("p"), 27.0);
    QVERIFY(!sums.contains("q"));
    QCOMPARE(CartMath::productCountInCart(cart.model, cart.lines, "p"), 31.0);
    QCOMPARE(CartMath::productCountInCart(cart.model, cart.lines, "q"), 1.5);
    QCOMPARE(CartMath::productCountInCart(cart.model, cart.lines, "none"), 0.0);
    // Only the first lineCount rows are lines.
    QCOMPARE(CartMath::productCountInCart(cart.model, 1, "p"), 24.0);
}

void TestCartMath::mergeRowIsTheLastMatch()
{
    Cart cart;
    cart.addQuantity("p", "1", "", "0", "A");
    cart.addQuantity("p", "1", "", "0", "B");
    cart.addQuantity("p", "1", "", "0", "A");
    QCOMPARE(CartMath::mergeRow(cart.model, cart.lines, "p", "A"), 2);
    QCOMPARE(CartMath::mergeRow(cart.model, cart.lines, "p", "B"), 1);
    QCOMPARE(CartMath::mergeRow(cart.model, cart.lines, "p", "C"), -1);
    QCOMPARE(CartMath::mergeRow(cart.model, cart.lines, "x", "A"), -1);
    QCOMPARE(CartMath::mergeRow(cart.model, 2, "p", "A"), 0);
}

void TestCartMath::mergeRowPassesALineGivenAway_data()
{
    // The last line of the product: its list price, after-discount price and favour type.
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("favType");
    QTest::addColumn<int>("joined");    // the line the scan joins

    QTest::newRow("at its price") << "12.80" << "12.80" << "0" << 1;
    QTest::newRow("at a rate of its own") << "12.80" << "6.40" << "0" << 1;
    QTest::newRow("given away by hand") << "12.80" << "0.00" << "0" << 0;
    QTest::newRow("a special price of nothing") << "12.80" << "0.00" << "1" << 0;
    // The gift engine prices a gift line's units again.
    QTest::newRow("a gift activity's gift") << "3.20" << "0.00" << "4" << 1;
    // Free goods cost nothing in a fresh cart too.
    QTest::newRow("listed at nothing") << "0.00" << "0.00" << "0" << 1;
}

void TestCartMath::mergeRowPassesALineGivenAway()
{
    QFETCH(QString, price);
    QFETCH(QString, after);
    QFETCH(QString, favType);
    QFETCH(int, joined);
    Cart cart;
    cart.add({{Col::ProductId, "p"}, {Col::BarCode, "A"}, {Col::Price, "12.80"}, {Col::AfterDiscountPrice, "12.80"},
              {Col::FavType, "0"}});
    cart.add({{Col::ProductId, "p"}, {Col::BarCode, "A"}, {Col::Price, price}, {Col::AfterDiscountPrice, after},
              {Col::FavType, favType}});
    QCOMPARE(CartMath::mergeRow(cart.model, cart.lines, "p", "A"), joined);
    // The only line given away: the scan opens a line of its own.
    Cart alone;
    alone.add({{Col::ProductId, "p"}, {Col::BarCode, "A"}, {Col::Price, price}, {Col::AfterDiscountPrice, after},
               {Col::FavType, favType}});
    QCOMPARE(CartMath::mergeRow(alone.model, alone.lines, "p", "A"), joined == 1 ? 0 : -1);
}

void TestCartMath::stock_data()
{
    QTest::addColumn<QJsonObject>("product");
    QTest::addColumn<double>("held");          // the product's entry of the unit sums
    QTest::addColumn<double>("cartQuantity");
    QTest::addColumn<bool>("merging");
    QTest::addColumn<double>("added");
    QTest::addColumn<double>("remaining");

    auto p = [](double ratio, double stock, const QString &mainUnit = QString()) {
        return QJsonObject{{"ProductId", "p"}, {"UnitRatio", ratio}, {"CurStoreCount", stock},
                           {"MainUnitName", mainUnit}};
    };
    auto scale = [&](double ratio, double stock, double weight) {
        QJsonObject o = p(ratio, stock);
        o.insert("isScaleProduct", true);
        o.insert("ProductWeight", weight);
        return o;
    };
    QTest::newRow("ratio 0, one in cart, stock 1") << p(0, 1) << 0.0 << 1.0 << true << 1.0 << -1.0;
    QTest::newRow("ratio 0, empty cart, stock 1") << p(0, 1) << 0.0 << 0.0 << false << 1.0 << 0.0;
    QTest::newRow("main unit, 4 held of 5") << p(1, 5) << 4.0 << 4.0 << false << 1.0 << 0.0;
    QTest::newRow("main unit, 5 held of 5") << p(1, 5) << 5.0 << 5.0 << false << 1.0 << -1.0;
    QTest::newRow("sub-unit of 12, stock 10") << p(12, 10, "个") << 0.0 << 0.0 << false << 1.0 << -2.0;
    QTest::newRow("sub-unit of 12, stock 30, 12 held") << p(12, 30, "个") << 12.0 << 12.0 << true << 1.0 << 6.0;
    QTest::newRow("stock 0") << p(0, 0) << 0.0 << 0.0 << false << 1.0 << -1.0;
    QTest::newRow("scale, ratio 0, weight counts") << scale(0, 2, 1.5) << 0.0 << 0.0 << false << 1.5 << 0.5;
    QTest::newRow("scale merge, weights add") << scale(0, 2, 1.5) << 0.0 << 1.0 << true << 1.5 << -0.5;
    QTest::newRow("scale, ratio above 0: one unit") << scale(1, 2, 5.0) << 0.0 << 0.0 << false << 5.0 << 1.0;
}

void TestCartMath::stock()
{
    QFETCH(QJsonObject, product);
    QFETCH(double, held);
    QFETCH(double, cartQuantity);
    QFETCH(bool, merging);
    QFETCH(double, added);
    QFETCH(double, remaining);
    QMap<QString, double> inCart;
    if (held > 0)
        inCart.insert("p", held);
    const CartMath::StockCheck check = CartMath::checkStock(product, inCart, cartQuantity, merging);
    QCOMPARE(check.added, added);
    QCOMPARE(check.remaining + 1.0, remaining + 1.0);   // fuzzy compare near 0
    QCOMPARE(check.shortOfStock(), remaining < 0);
}

void TestCartMath::totalsStopAtTheLines()
{
    Cart cart;
    cart.add({{Col::Subtotal, "30.00"}, {Col::Count, "1.500"}});
    cart.add({{Col::Subtotal, "20.00"}, {Col::Count, "2.000"}});
    cart.add({{Col::Subtotal, "99.00"}, {Col::Count, "9"}});   // beyond the line count
    const CartMath::Totals totals = CartMath::sumLines(cart.model, 2);
    QCOMPARE(totals.amount, 50.0);
    QCOMPARE(totals.count, 3.5);
    QCOMPARE(CartMath::sumLines(cart.model, 0).amount, 0.0);
}

void TestCartMath::amountDue_data()
{
    QTest::addColumn<double>("base");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("due");         // with two price decimals
    QTest::addColumn<bool>("warn");
    QTest::newRow("rate 90 of 50") << 50.0 << 0 << "90" << "45.00" << false;
    QTest::newRow("rate emptied") << 50.0 << 0 << "" << "50.00" << false;
    QTest::newRow("amount 13 of 50") << 50.0 << 1 << "13" << "37.00" << false;
    QTest::newRow("amount above the total") << 50.0 << 1 << "60" << "-10.00" << true;
    QTest::newRow("amount equal to the total") << 50.0 << 1 << "50" << "0.00" << false;
    QTest::newRow("full reduction 10 of 100, rate 80") << 90.0 << 0 << "80" << "72.00" << false;
    QTest::newRow("rate mode never warns") << 50.0 << 0 << "600" << "300.00" << false;
}

void TestCartMath::amountDue()
{
    QFETCH(double, base);
    QFETCH(int, mode);
    QFETCH(QString, input);
    QFETCH(QString, due);
    QFETCH(bool, warn);
    QCOMPARE(QString::number(CartMath::amountDue(base, mode, input), 'f', 2), due);
    QCOMPARE(CartMath::discountExceedsTotal(base, mode, input), warn);
}

void TestCartMath::billFigures_data()
{
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<double>("fullReduce");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("priceDigits");
    QTest::addColumn<int>("countDigits");
    QTest::addColumn<QStringList>("figures");   // total, count, amount due
    QTest::newRow("no discount") << QStringList{"30.00", "20.00"} << QStringList{"1.500", "2.000"} << 0.0 << 0 << ""
                                 << 2 << 3 << QStringList{"50.00", "3.500", "50.00"};
    QTest::newRow("full reduction, then the rate") << QStringList{"100.00"} << QStringList{"1"} << 10.0 << 0 << "80"
                                                   << 2 << 3 << QStringList{"100.00", "1.000", "72.00"};
    QTest::newRow("amount off") << QStringList{"30.00", "20.00"} << QStringList{"1", "1"} << 0.0 << 1 << "13" << 2 << 3
                                << QStringList{"50.00", "2.000", "37.00"};
    // Money is whole cents whatever the price digits: fewer never cut a cent, more add zeros.
    QTest::newRow("price digits 1 cut no cent") << QStringList{"12.34"} << QStringList{"1"} << 0.0 << 0 << "50"
                                                << 1 << 3 << QStringList{"12.34", "1.000", "6.17"};
    QTest::newRow("price digits 3") << QStringList{"12.34"} << QStringList{"1"} << 0.0 << 0 << "50" << 3 << 3
                                    << QStringList{"12.34", "1.000", "6.170"};
    // What a rate takes off is rounded once, half away from zero: at a half cent the customer keeps it.
    QTest::newRow("half cent: 18.90 at 95 %") << QStringList{"3.00", "15.90"} << QStringList{"1", "1"} << 0.0 << 0
                                              << "95" << 2 << 3 << QStringList{"18.90", "2.000", "17.95"};
    QTest::newRow("half cent after a full reduction") << QStringList{"112.50"} << QStringList{"1"} << 10.0 << 0
                                                      << "85" << 2 << 3 << QStringList{"112.50", "1.000", "87.12"};
    QTest::newRow("count by its decimals") << QStringList{"1.00", "1.00"} << QStringList{"1.5", "2"} << 0.0 << 0 << ""
                                           << 2 << 0 << QStringList{"2.00", "4", "2.00"};
    QTest::newRow("empty cart") << QStringList{} << QStringList{} << 0.0 << 0 << "" << 2 << 3
                                << QStringList{"0.00", "0.000", "0.00"};
}

void TestCartMath::billFigures()
{
    QFETCH(QStringList, amounts);
    QFETCH(QStringList, counts);
    QFETCH(double, fullReduce);
    QFETCH(int, mode);
    QFETCH(QString, input);
    QFETCH(int, priceDigits);
    QFETCH(int, countDigits);
    QFETCH(QStringList, figures);
    Cart cart;
    for (int i = 0; i < amounts.size(); ++i)
        cart.add({{Col::Subtotal, amounts.at(i)}, {Col::Count, counts.at(i)}});
    cart.add({{Col::Subtotal, "99.00"}, {Col::Count, "9"}});   // a row past the bill's lines
    const CartMath::BillFigures shown =
        CartMath::billFigures(cart.model, amounts.size(), fullReduce, mode, input, priceDigits, countDigits);
    QCOMPARE(QStringList({shown.totalText, shown.countText, shown.amountDueText}), figures);
    QCOMPARE(shown.amountDue(), figures.at(2).toDouble());
}

void TestCartMath::points_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("share");       // full-reduction share of the pointable line
    QTest::addColumn<double>("pointRule");
    QTest::addColumn<QString>("points");
    QTest::newRow("rate empty") << 0 << "" << "" << 10.0 << "4";
    QTest::newRow("rate 50") << 0 << "50" << "" << 10.0 << "2";
    QTest::newRow("amount 13 of 65") << 1 << "13" << "" << 10.0 << "3";
    QTest::newRow("amount empty") << 1 << "" << "" << 10.0 << "4";
    QTest::newRow("share taken off") << 0 << "" << "6" << 10.0 << "3";
    QTest::newRow("no point rule") << 0 << "" << "" << 0.0 << "0";
    QTest::newRow("negative point rule") << 0 << "" << "" << -5.0 << "0";
}

void TestCartMath::points()
{
    QFETCH(int, mode);
    QFETCH(QString, input);
    QFETCH(QString, share);
    QFETCH(double, pointRule);
    QFETCH(QString, points);
    Cart cart;
    cart.addAmount("45.00", true, share);
    cart.addAmount("20.00", false);
    QCOMPARE(CartMath::pointsText(cart.model, cart.lines, mode, input, 65.0, pointRule), points);
}

void TestCartMath::noCodeRecord()
{
    QJsonObject guest = CartMath::noCodeRecord("12.5", 100, "nocode-id", false, 10);
    QCOMPARE(guest.value("BarCode").toString(), QString());
    QCOMPARE(guest.value("ProductName").toString(), QString("无码收银"));
    QCOMPARE(guest.value("Count").toDouble(), 1.0);
    QCOMPARE(guest.value("ProductSalePrice").toDouble(), 12.5);
    QCOMPARE(guest.value("ProductRemark").toString(), QString());
    QCOMPARE(guest.value("DiscountRate").toDouble(), 100.0);
    QCOMPARE(guest.value("ProductId").toString(), QString("nocode-id"));
    QCOMPARE(guest.value("UnitId").toString(), QString("00000000-0000-0000-0000-000000000000"));
    QCOMPARE(guest.value("CanPoint").toBool(), false);
    QCOMPARE(guest.value("PointRule").toDouble(), 0.0);
    QCOMPARE(guest.value("IsAllowDiscount").toBool(), true);
    QVERIFY(guest.value("CurStoreCount").isDouble());
    QCOMPARE(guest.value("CurStoreCount").toDouble(), -1.0);

    const QJsonObject member = CartMath::noCodeRecord("abc", 95, "nocode-id", true, 10);
    QCOMPARE(member.value("ProductSalePrice").toDouble(), 0.0);
    QCOMPARE(member.value("DiscountRate").toDouble(), 95.0);
    QCOMPARE(member.value("ProductRemark").toString(), QString("【会员折扣】"));
    QCOMPARE(member.value("PointRule").toDouble(), 10.0);

    // The line it makes: quantity 1, the amount, the stock column -1.
    const CartLine::Written line = CartLine::cells(guest, 0, QString(), 100, 3);
    QCOMPARE(line.cells.at(4), QString("1.000"));
    QCOMPARE(line.cells.at(5), QString("12.50"));
    QCOMPARE(line.cells.at(6), QString("100.00"));
    QCOMPARE(line.cells.at(7), QString("12.50"));
    QCOMPARE(line.cells.at(9), QString());
    QCOMPARE(line.cells.at(12), QString("0"));
    QCOMPARE(line.cells.at(13), QString("-1"));
}

void TestCartMath::lineCells_data()
{
    QTest::addColumn<QJsonObject>("line");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<double>("memberRate");
    QTest::addColumn<QStringList>("shown");       // columns 4 to 9
    QTest::addColumn<QStringList>("kept");        // columns 19 to 21

    const QJsonObject plain{{"Count", 2}, {"ProductSalePrice", 20}, {"DiscountRate", 75},
                            {"ProductRemark", "【特价】"}, {"AfterDicountPrice", 15}};
    QTest::newRow("special price kept") << plain << "" << 100.0
                                        << QStringList{"2.000", "20.00", "75.00", "15.00", "30.00", "【特价】"}
                                        << QStringList{"", "", ""};
    QJsonObject nullAfter = plain;
    nullAfter.insert("AfterDicountPrice", QJsonValue::Null);
    QTest::newRow("null after-price: rate applies") << nullAfter << "" << 100.0
                                                    << QStringList{"2.000", "20.00", "75.00", "15.00", "30.00",
                                                                   "【特价】"}
                                                    << QStringList{"", "", ""};
    QJsonObject rate{{"Count", 3}, {"ProductSalePrice", 6.5}, {"DiscountRate", 90}, {"ProductRemark", "【限时折扣】"}};
    QTest::newRow("rate") << rate << "" << 100.0
                          << QStringList{"3.000", "6.50", "90.00", "5.85", "17.55", "【限时折扣】"}
                          << QStringList{"", "", ""};
    const QJsonObject coupon{{"Count", 1}, {"ProductSalePrice", 12.8}, {"DiscountRate", 80},
                             {"ProductRemark", "【限时折扣】"}, {"isBindCoupon", true}, {"IsAllowDiscount", true},
                             {"isHaveClientPrice", 0}, {"ClientPrice", 0}};
    QTest::newRow("coupon-bound, guest") << coupon << "" << 100.0
                                         << QStringList{"1.000", "12.80", "100.00", "12.80", "12.80", ""}
                                         << QStringList{"12.80", "80.00", "【限时折扣】"};
    QTest::newRow("coupon-bound, member rate") << coupon << "m" << 90.0
                                               << QStringList{"1.000", "12.80", "90.00", "11.52", "11.52",
                                                              "【会员折扣】"}
                                               << QStringList{"12.80", "80.00", "【限时折扣】"};
    QTest::newRow("coupon-bound, member rate 100") << coupon << "m" << 100.0
                                                   << QStringList{"1.000", "12.80", "100.00", "12.80", "12.80", ""}
                                                   << QStringList{"12.80", "80.00", "【限时折扣】"};
    // Taken back from a parked bill: the line as the cashier had it (a price of 10.00 typed,
    // 78.13 %, marked), and what waits for the coupon is the activity's 80 %.
    const QJsonObject parked{{"Count", 1}, {"ProductSalePrice", 12.8}, {"DiscountRate", 78.13},
                             {"AfterDicountPrice", 10}, {"ProductRemark", "【有改动】"}, {"isBindCoupon", true},
                             {"ActivityDiscountRate", 80}, {"FavType", 3}, {"FromParkedBill", true}};
    QTest::newRow("coupon-bound, taken back parked") << parked << "m" << 90.0
                                                     << QStringList{"1.000", "12.80", "78.13", "10.00", "10.00",
                                                                    "【有改动】"}
                                                     << QStringList{"12.80", "80.00", "【限时折扣】"};
    QJsonObject couponPrice = coupon;
    couponPrice.insert("isHaveClientPrice", 1);
    couponPrice.insert("ClientPrice", 9.9);
    couponPrice.insert("ProductSalePrice", 0);
    QTest::newRow("coupon-bound, member price, list 0") << couponPrice << "m" << 90.0
                                                        << QStringList{"1.000", "0.00", "100.00", "9.90", "9.90",
                                                                       "【会员价】"}
                                                        << QStringList{"0.00", "80.00", "【限时折扣】"};
    QJsonObject textNumbers{{"Count", "2"}, {"ProductSalePrice", "20"}, {"DiscountRate", 100}};
    QTest::newRow("numbers given as text read 0") << textNumbers << "" << 100.0
                                                  << QStringList{"0.000", "0.00", "100.00", "0.00", "0.00", ""}
                                                  << QStringList{"", "", ""};
}

void TestCartMath::lineCells()
{
    QFETCH(QJsonObject, line);
    QFETCH(QString, clientId);
    QFETCH(double, memberRate);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, kept);
    const CartLine::Written written = CartLine::cells(line, 4, clientId, memberRate, 3);
    QCOMPARE(written.cells.size(), Col::ColumnCount);
    QCOMPARE(written.cells.at(0), QString("5"));
    QCOMPARE(QStringList(written.cells.mid(4, 6).toList()), shown);
    QCOMPARE(QStringList(written.cells.mid(19, 3).toList()), kept);
    QCOMPARE(written.afterPrice, shown.at(3).toDouble());
}

void TestCartMath::lineDataColumns()
{
    const QJsonObject line{{"BarCode", "690"}, {"ProductName", "可乐"}, {"UnitName", "箱"}, {"MainUnitName", "瓶"},
                           {"ProductId", "p"}, {"UnitId", "u"}, {"CanPoint", true}, {"CurStoreCount", 240.5},
                           {"IsAllowDiscount", false}, {"DiscountRate", 100}, {"ActivityGroup", "{}"},
                           {"ActivityId", "act"}, {"ProductType", 1}, {"ActivityPriceType", 2}, {"FullAmt", 30},
                           {"DisAmt", 5}, {"FavType", 4}, {"ActivityDiscountRate", 100}, {"ClientPrice", 2.8},
                           {"CouponId", "c"}, {"IsDouble", 1.0}, {"isHaveClientPrice", 1},
                           {"ActivityIsEffect", 1}, {"isMeetActivity", 1}, {"UnitRatio", 12}};
    const QVector<QString> c = CartLine::cells(line, 0, QString(), 100, 3).cells;
    QCOMPARE(c.at(1), QString("690"));
    QCOMPARE(c.at(2), QString("可乐"));
    QCOMPARE(c.at(3), QString("箱"));
    QCOMPARE(c.at(10), QString("p"));
    QCOMPARE(c.at(11), QString("u"));
    QCOMPARE(c.at(12), QString("1"));
    QCOMPARE(c.at(13), QString("240.5"));
    QCOMPARE(c.at(14), QString("0"));
    QCOMPARE(c.at(15), QString("100.00"));
    QCOMPARE(c.at(16), QString("{}"));
    QCOMPARE(c.at(17), QString());           // not a gift product
    QCOMPARE(c.at(18), QString("2"));
    QCOMPARE(c.at(22), QString("30.00"));
    QCOMPARE(c.at(23), QString("5.00"));
    QCOMPARE(c.at(24), QString("4"));
    QCOMPARE(c.at(25), QString("100.00"));
    QCOMPARE(c.at(26), QString("2.80"));
    QCOMPARE(c.at(27), QString("c"));
    QCOMPARE(c.at(28), QString());           // favour 4 relates through its group
    QCOMPARE(c.at(29), QString("1"));
    QCOMPARE(c.at(30), QString("1"));
    QCOMPARE(c.at(31), QString("1"));
    QCOMPARE(c.at(32), QString("1"));
    QCOMPARE(c.at(33), QString());
    QCOMPARE(c.at(34), QString("瓶"));
    QCOMPARE(c.at(35), QString("箱"));
    QCOMPARE(c.at(36), QString("12"));

    QJsonObject gift = line;
    gift.insert("ProductType", 2);
    gift.insert("FavType", 3);
    const QVector<QString> g = CartLine::cells(gift, 0, QString(), 100, 3).cells;
    QCOMPARE(g.at(17), QString("act"));
    QCOMPARE(g.at(28), QString("act"));
}

void TestCartMath::lineProblem_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("problem");
    QTest::newRow("fine") << "1.000" << "100.00" << "3.00" << "";
    QTest::newRow("no quantity") << "" << "" << "" << "数量不能为空";
    QTest::newRow("no discount") << "1" << "" << "" << "折扣不能为空";
    QTest::newRow("no price") << "1" << "100" << "" << "折后单价不能为空";
    QTest::newRow("quantity 0") << "0" << "100" << "3" << "数量必须大于0小于10亿";
    QTest::newRow("quantity -1") << "-1" << "100" << "3" << "数量必须大于0小于10亿";
    QTest::newRow("quantity not a number") << "x" << "100" << "3" << "数量必须大于0小于10亿";
    QTest::newRow("one billion") << "1000000000" << "100" << "3" << "";
    QTest::newRow("one more") << "1000000001" << "100" << "3" << "数量必须大于0小于10亿";
}

void TestCartMath::lineProblem()
{
    QFETCH(QString, count);
    QFETCH(QString, discount);
    QFETCH(QString, after);
    QFETCH(QString, problem);
    QCOMPARE(CartLine::problem(count, discount, after), problem);
}

void TestCartMath::recalculate_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("d");
    QTest::addColumn<QString>("discount");     // empty: unchanged
    QTest::addColumn<QString>("after");        // empty: unchanged
    QTest::addColumn<QString>("amount");
    QTest::newRow("quantity") << 4 << 3.0 << 20.0 << 15.0 << 75.0 << "" << "" << "45.00";
    QTest::newRow("discount 50 of 20") << 6 << 2.0 << 20.0 << 20.0 << 50.0 << "" << "10.00" << "20.00";
    QTest::newRow("price 15 of 20") << 7 << 2.0 << 20.0 << 15.0 << 100.0 << "75.00" << "" << "30.00";
    QTest::newRow("price of a line listed at 0") << 7 << 2.0 << 0.0 << 4.0 << 100.0 << "" << "" << "8.00";
    // The amount is the price shown times the quantity, whichever came first: the member's
    // 95 % onto seven tissue packs is 15.11 × 7, not 15.105 × 7.
    QTest::newRow("rate onto a quantity") << 6 << 7.0 << 15.9 << 15.9 << 95.0 << "" << "15.11" << "105.77";
    QTest::newRow("quantity onto a rate") << 4 << 7.0 << 15.9 << 15.11 << 95.0 << "" << "" << "105.77";
    QTest::newRow("rate onto two milks") << 6 << 2.0 << 3.2 << 3.2 << 88.0 << "" << "2.82" << "5.64";
}

void TestCartMath::recalculate()
{
    QFETCH(int, column);
    QFETCH(double, q);
    QFETCH(double, p);
    QFETCH(double, a);
    QFETCH(double, d);
    QFETCH(QString, discount);
    QFETCH(QString, after);
    QFETCH(QString, amount);
    const CartLine::Recalculated r = CartLine::recalculate(column, q, p, a, d);
    QCOMPARE(r.discountChanged, !discount.isEmpty());
    QCOMPARE(r.discount, discount);
    QCOMPARE(r.afterPriceChanged, !after.isEmpty());
    QCOMPARE(r.afterPrice, after);
    QCOMPARE(r.amount, amount);
}

void TestCartMath::changedMark_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<double>("list");
    QTest::addColumn<double>("after");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("memberRate");
    QTest::addColumn<QString>("result");
    QTest::newRow("guest discount 50") << "" << 20.0 << 10.0 << 50.0 << 100.0 << "【有改动】";
    QTest::newRow("back to the list price") << "【有改动】" << 20.0 << 20.0 << 100.0 << 100.0 << "";
    QTest::newRow("special price merged") << "【特价】" << 20.0 << 15.0 << 75.0 << 100.0 << "【特价】【有改动】";
    QTest::newRow("marked once") << "【特价】【有改动】" << 20.0 << 14.0 << 70.0 << 100.0 << "【特价】【有改动】";
    QTest::newRow("gift never") << "【赠品】" << 20.0 << 0.01 << 0.05 << 100.0 << "【赠品】";
    QTest::newRow("discount 0 untouched") << "【有改动】" << 20.0 << 20.0 << 0.0 << 100.0 << "【有改动】";
    QTest::newRow("member's own rate") << "【会员折扣】" << 20.0 << 18.0 << 90.0 << 90.0 << "【会员折扣】";
    QTest::newRow("member rate 0 always marks") << "" << 20.0 << 18.0 << 90.0 << 0.0 << "【有改动】";
}

void TestCartMath::changedMark()
{
    QFETCH(QString, remark);
    QFETCH(double, list);
    QFETCH(double, after);
    QFETCH(double, discount);
    QFETCH(double, memberRate);
    QFETCH(QString, result);
    QCOMPARE(CartLine::markedRemark(remark, list, after, discount, memberRate), result);
}

void TestCartMath::trimNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no point") << "12" << "12";
    QTest::newRow(".0") << "12.0" << "12";
    QTest::newRow(".5") << "12.5" << "12.5";
    QTest::newRow(".00") << "12.00" << "12";
    QTest::newRow(".05") << "12.05" << "12.05";
    QTest::newRow(".50") << "12.50" << "12.5";
    QTest::newRow(".25") << "12.25" << "12.25";
    QTest::newRow("three decimals") << "12.3456" << "12.35";
    QTest::newRow("rounds up to whole") << "3.999" << "4";
    QTest::newRow("half up") << "0.125" << "0.13";
    QTest::newRow("negative half up") << "-0.125" << "-0.12";
    QTest::newRow("bare point") << "12." << "12";
    QTest::newRow("six significant digits") << "1234567.891" << "1.23457e+06";
    QTest::newRow("no number") << "1.2.3" << "0";
}

void TestCartMath::trimNumberText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(::trimNumberText(text), shown);
}

QTEST_GUILESS_MAIN(TestCartMath)
#include "tst_cart_math.moc"
