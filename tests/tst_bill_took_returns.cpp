// A bill sold and taken back in parts gives back exactly what it took, under every store
// rounding ("Fraction" 1-5) and every number of price digits ("PriceDecimalDigits" 0-3): the
// sale shares what the bill took (the amount due as settled, the store's rounding in it) over
// its lines, and each part of a return gives back its lines' shares of that, in any order and
// in any number of parts, with the back office telling what the earlier parts gave back and
// without. The bills are the ones a whole-bill rate over a full reduction, a rate, the store's
// rounding and whole price digits once made give back less than they took.
#include "AppProperty.h"
#include "Common.h"
#include "MoneyRules/CartMath.h"
#include "MoneyRules/CheckoutMath.h"
#include "Sale/CartLine.h"
#include "Sale/SaleBill.h"
#include "Sale/TableModelFactory.h"
#include "SaleReturn/SaleReturnRules.h"
#include "Wire.h"

#include <QJsonArray>
#include <QStandardItemModel>
#include <QtTest>

namespace Col = CartModelColumns;

namespace {

struct Line
{
    Line(double p, double c = 1, double r = 100, const QString &full = QString())
        : price(p), count(c), rate(r), fullShare(full)
    {
    }
    double price;
    double count;
    double rate;           // the line's own rate
    QString fullShare;     // its share of the bill's full reduction; empty: none
};

struct Bill
{
    QVector<Line> lines;
    int mode = 0;          // whole-bill discount: 0 a rate, 1 an amount
    QString discount;      // empty: none
    double fullReduce = 0;
};

qint64 cents(double v)
{
    return CheckoutMath::moneyCents(v);
}

// The bill as the selling window books it once it is settled: built from the cart, the
// amount due rounded as the settlement dialog rounds it, completed with that payment.
QJsonObject soldBill(const Bill &b, int fraction, int priceDigits)
{
    QObject owner;
    TableModelFactory factory;
    QStandardItemModel *cart = factory.createSaleModel(b.lines.size(), Col::ColumnCount, &owner);
    for (int row = 0; row < b.lines.size(); ++row) {
        const Line &l = b.lines.at(row);
        const QString id = QStringLiteral("P-%1").arg(row);
        const QJsonObject record{{"BarCode", "69000000000" + QString::number(row)},
                                 {"ProductName", id},
                                 {"Count", l.count},
                                 {"ProductSalePrice", l.price},
                                 {"DiscountRate", l.rate},
                                 {"ProductId", id},
                                 {"UnitId", "U-" + id},
                                 {"CanPoint", true},
                                 {"IsAllowDiscount", true},
                                 {"ProductType", 1}};
        QVector<QString> cells = CartLine::cells(record, row, QString(), 100, 3).cells;
        cells[Col::FullProporAmt] = l.fullShare;
        if (!l.fullShare.isEmpty())
            cells[Col::FavType] = QStringLiteral("5");
        for (int column = 0; column < Col::ColumnCount; ++column)
            cart->setData(cart->index(row, column), cells.at(column));
    }
    const CartMath::BillFigures figures =
        CartMath::billFigures(*cart, b.lines.size(), b.fullReduce, b.mode, b.discount, priceDigits, 3);
    SaleBill::Inputs in;
    in.cart = cart;
    in.lineCount = b.lines.size();
    in.totalText = figures.totalText;
    in.discountText = b.discount;
    in.discountMode = b.mode;
    in.amountDueText = figures.amountDueText;
    in.fullReduceTotal = b.fullReduce;
    const QJsonObject bill = SaleBill::build(in).bill;
    // The settlement dialog asks the amount due rounded by the store's setting, and books it.
    const CheckoutMath::Rounded due =
        CheckoutMath::roundReceivable(figures.amountDueText, CheckoutMath::effectiveFraction(fraction));
    const QJsonObject payment{{wire::SaleDocument.amountKey, CheckoutMath::readNumber(due.shown)},
                              {"ReceAmt", due.rounded}, {"CashAmt", due.rounded}, {"FractionAmt", due.fractionAmt},
                              {"payType", "1"}};
    QJsonObject posted =
        SaleBill::withPayment(bill, payment, figures.countText, b.fullReduce, QStringLiteral("c"), QStringLiteral("k"));
    // The back office gives each line its id and what may still come back of it.
    QJsonArray lines;
    int i = 0;
    for (const QJsonValue &v : posted.value("ProductList").toArray()) {
        QJsonObject line = v.toObject();
        line.insert("Id", QStringLiteral("L%1").arg(i++));
        line.insert("NoReturnCount", line.value("SaleCount"));
        lines.append(line);
    }
    posted.insert("ProductList", lines);
    return posted;
}

// The bills, by name.
QMap<QString, Bill> bills()
{
    QMap<QString, Bill> all;
    // 111.30 less a full reduction of 10.00 at a whole-bill rate of 90 %: 91.17.
    all.insert("seven tissue packs, 10 off per 100, at 90 %",
               Bill{{{15.90, 7, 100, "10"}}, 0, "90", 10});
    // 31.91 at 97 %: a cent of the bill's rounding lands on one line.
    all.insert("31.91 at 97 %", Bill{{{15.90, 1}, {3.00, 1}, {5.85, 1}, {7.16, 1}}, 0, "97", 0});
    all.insert("three tissue packs", Bill{{{15.90, 3}}, 0, "", 0});
    all.insert("cola and milk at 98 %", Bill{{{3.00, 1}, {3.20, 1}}, 0, "98", 0});
    all.insert("tissue and gum", Bill{{{15.90, 1}, {1.50, 1}}, 0, "", 0});
    // 8 off per 100 of the cases: 147.00 less 8.00.
    all.insert("two milk cases and a cola", Bill{{{72.00, 2, 100, "8"}, {3.00, 1}}, 0, "", 8});
    // Crackers, tissue packs and water cases, 10 off per 100 of the tissue and the water.
    all.insert("crackers, tissue and water, full reduction",
               Bill{{{12.80, 2}, {15.90, 3, 100, "5.20"}, {22.00, 2, 100, "4.80"}}, 0, "", 10});
    // The same goods with 10.00 off the whole bill.
    all.insert("crackers, tissue and water, 10.00 off", Bill{{{12.80, 2}, {15.90, 3}, {22.00, 2}}, 1, "10", 0});
    // A weighed line beside a line at its own rate, at 95 %.
    all.insert("weighed apples and chips at 95 %", Bill{{{9.80, 1.234}, {6.50, 2, 90}}, 0, "95", 0});
    return all;
}

// A part of a return: line index and count, one entry per returned line.
using Part = QVector<QPair<int, double>>;

// The orders a return of the bill is tried in.
QMap<QString, QVector<Part>> orders(const QJsonArray &lines)
{
    QVector<double> counts;
    for (const QJsonValue &v : lines)
        counts.append(v.toObject().value("SaleCount").toDouble());
    const int n = counts.size();
    QMap<QString, QVector<Part>> all;
    Part whole;
    for (int i = 0; i < n; ++i)
        whole.append({i, counts.at(i)});
    all.insert("whole", {whole});
    QVector<Part> forward, backward, itemByItem, halves(2);
    for (int i = 0; i < n; ++i) {
        forward.append(Part{{i, counts.at(i)}});
        backward.prepend(Part{{i, counts.at(i)}});
        // One item at a time, from the last line up; a weighed line's part of an item last.
        double left = counts.at(n - 1 - i);
        while (left > 1e-9) {
            const double piece = qMin(1.0, left);
            itemByItem.append(Part{{n - 1 - i, piece}});
            left = CheckoutMath::readNumber(Common::formatNumberByDigit(left - piece, 3));
        }
        const double first = CheckoutMath::readNumber(Common::formatNumberByDigit(counts.at(i) / 2, 3));
        if (first > 0)
            halves[0].append({i, first});
        halves[1].append({i, CheckoutMath::readNumber(Common::formatNumberByDigit(counts.at(i) - first, 3))});
    }
    all.insert("line by line", forward);
    all.insert("line by line, last first", backward);
    all.insert("item by item", itemByItem);
    all.insert("halves", halves);
    return all;
}

} // namespace

class TestBillTookReturns : public QObject
{
    Q_OBJECT
private slots:
    void init() { AppProperty::CountPlace = 3; }
    void partsGiveBackWhatTheBillTook_data();
    void partsGiveBackWhatTheBillTook();
};

void TestBillTookReturns::partsGiveBackWhatTheBillTook_data()
{
    QTest::addColumn<QString>("bill");
    QTest::addColumn<int>("fraction");
    QTest::addColumn<int>("priceDigits");
    for (const QString &name : bills().keys())
        for (int fraction = 1; fraction <= 5; ++fraction)
            for (int digits = 0; digits <= 3; ++digits)
                QTest::addRow("%s, Fraction %d, digits %d", qPrintable(name), fraction, digits)
                    << name << fraction << digits;
}

void TestBillTookReturns::partsGiveBackWhatTheBillTook()
{
    QFETCH(QString, bill);
    QFETCH(int, fraction);
    QFETCH(int, priceDigits);
    AppProperty::PriceDecimalDigits = priceDigits;
    const QJsonObject sold = soldBill(bills().value(bill), fraction, priceDigits);
    const qint64 took = cents(sold.value(wire::SaleDocument.amountKey).toDouble());
    const QJsonArray soldLines = sold.value("ProductList").toArray();

    // The lines add up to exactly what the bill took.
    qint64 linesTook = 0;
    for (const QJsonValue &v : soldLines)
        linesTook += cents(v.toObject().value("AfterAmt").toDouble());
    QCOMPARE(linesTook, took);

    const QMap<QString, QVector<Part>> tries = orders(soldLines);
    for (auto order = tries.constBegin(); order != tries.constEnd(); ++order) {
        for (const bool officeTells : {true, false}) {
            const QString where = QStringLiteral("%1, %2").arg(order.key(), officeTells ? "refunds told" : "not told");
            QJsonArray lines = soldLines;
            QVector<qint64> givenBack(lines.size(), 0);
            qint64 refunded = 0;
            for (const Part &part : order.value()) {
                // The bill as the window loads it for this part.
                QJsonArray now;
                for (int i = 0; i < lines.size(); ++i) {
                    QJsonObject line = lines.at(i).toObject();
                    if (officeTells)
                        line.insert("RefundedAmt", givenBack.at(i) / 100.0);
                    now.append(line);
                }
                const QHash<QString, SaleReturnRules::SoldLine> loaded =
                    SaleReturnRules::soldLines(now, sold.value(wire::SaleDocument.amountKey).toDouble(),
                                               sold.value("FullReduAmt").toDouble());
                SaleReturnRules::SoldBill loadedBill;
                loadedBill.took = took / 100.0;
                loadedBill.refundedKnown = officeTells;
                loadedBill.refundedCash = refunded / 100.0;
                QVector<double> partTook;
                double partSum = 0;
                for (const auto &entry : part) {
                    const SaleReturnRules::SoldLine l = loaded.value(QStringLiteral("L%1").arg(entry.first));
                    const double shown = SaleReturnRules::returnedPartSubtotal(l, entry.second, l.price);
                    partTook.append(SaleReturnRules::returnedPartTook(l, entry.second, shown));
                    partSum += partTook.last();
                }
                // As proposed: no discount of the return's own.
                const double refund =
                    SaleReturnRules::partRefund(partSum, partSum, SaleReturnRules::billLeft(loadedBill, loaded));
                QVERIFY2(refund >= 0, qPrintable(where));
                const QVector<double> back = SaleReturnRules::linesRefund(partTook, refund);
                qint64 backSum = 0;
                for (int k = 0; k < part.size(); ++k) {
                    const int i = part.at(k).first;
                    givenBack[i] += cents(back.at(k));
                    backSum += cents(back.at(k));
                    QJsonObject line = lines.at(i).toObject();
                    line.insert("NoReturnCount", CheckoutMath::readNumber(Common::formatNumberByDigit(
                                                     line.value("NoReturnCount").toDouble() - part.at(k).second, 3)));
                    lines[i] = line;
                }
                QCOMPARE(backSum, cents(refund));
                refunded += cents(refund);
            }
            QVERIFY2(refunded == took, qPrintable(QStringLiteral("%1: %2 of %3").arg(where).arg(refunded).arg(took)));
            for (int i = 0; i < lines.size(); ++i)
                QVERIFY2(givenBack.at(i) == cents(soldLines.at(i).toObject().value("AfterAmt").toDouble()),
                         qPrintable(QStringLiteral("%1, line %2").arg(where).arg(i)));
        }
    }
}

QTEST_MAIN(TestBillTookReturns)
#include "tst_bill_took_returns.moc"
