// The keyboard at the selling window as a scanner and a cashier use it, on the embedded
// back office: keys carry the times a window system gives them. A scanner's burst that
// lands in the discount field is a scan and leaves the field as it was, while "69" typed by
// hand there is a discount; a scanner's second Return neither scans the code again nor
// moves the focus; the merged line and the edited line stay current; a no-code amount
// typed in the window's first second is sold under the store's no-code product.
#include "AppProperty.h"
#include "Common.h"
#include "CounterFixture.h"
#include "Sale/Sale.h"
#include "TimedKeys.h"
#include "WidgetDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace {

const QString Water = QStringLiteral("6902345678903");   // 2.00
const QString Tea = QStringLiteral("6903456789014");     // 2.50 at its special price
const QString Cola = QStringLiteral("6901234567892");    // 3.00

using TimedKeys::enter;
using TimedKeys::key;
using TimedKeys::type;

QWidget *named(const char *name)
{
    return WidgetDriver::findIn<QWidget>(AppProperty::MainWin, name);
}

QString text(const char *name)
{
    return named(name)->property("text").toString();
}

QTableView *cart()
{
    return WidgetDriver::findIn<QTableView>(AppProperty::MainWin, "selectedProduct");
}

// Code and quantity of each line.
QStringList lines()
{
    const QAbstractItemModel *model = cart()->model();
    QStringList out;
    for (int row = 0; !model->index(row, 10).data().toString().isEmpty(); ++row)
        out << model->index(row, 1).data().toString() + " x" + model->index(row, 4).data().toString();
    return out;
}

} // namespace

class TestE2eScanKeys : public QObject
{
    Q_OBJECT
private slots:
    void burstInTheDiscountFieldIsAScan();
    void currentLineAfterMergeAndEdit();
    void noCodeAmountInTheFirstSecond();

private:
};

void TestE2eScanKeys::burstInTheDiscountFieldIsAScan()
{
    CounterFixture till;
    // The administrator: "69" typed by hand is a whole-bill discount, which 1001 may not give.
    Sale *sale = till.logIn("branch001", 0, "1000");
    QVERIFY(sale);
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    auto *discount = WidgetDriver::findIn<QLineEdit>(sale, "discountRateOrAmt");

    // A scanner that ends its code with two Returns, 4 ms apart: one bottle, the focus stays.
    scan->setFocus();
    ulong t = 10000;
    t = type(Water, t, 4);
    enter(t);
    enter(t + 4);
    QCOMPARE(lines(), QStringList({Water + " x1.000"}));
    QVERIFY(scan->hasFocus());
    QTRY_VERIFY(scan->text().isEmpty());

    // The cashier's Return in the empty field, a while later: on to the discount field.
    t += 2000;
    enter(t);
    QVERIFY(discount->hasFocus());

    // The next scan lands there: it is a scan, the field keeps what it had (nothing), and
    // the scanner's second Return finds the barcode field and is dropped.
    t += 2000;
    t = type(Cola, t, 5);
    enter(t);
    enter(t + 3);
    QCOMPARE(lines(), QStringList({Water + " x1.000", Cola + " x1.000"}));
    QCOMPARE(discount->text(), QString());
    QVERIFY(scan->hasFocus());
    QCOMPARE(text("fareceAmt"), QString("5.00"));

    // "69" typed by hand into the discount field is a 69 % rate.
    discount->setFocus();
    t += 2000;
    t = type("69", t, 180);
    QTRY_COMPARE(discount->text(), QString("69"));
    QCOMPARE(text("fareceAmt"), QString("3.45"));
    QCOMPARE(lines().size(), 2);
}

void TestE2eScanKeys::currentLineAfterMergeAndEdit()
{
    CounterFixture till;
    Sale *sale = till.logIn("branch001", 0);
    QVERIFY(sale);

    till.scan(Water);
    till.scan(Tea);
    QCOMPARE(cart()->currentIndex().row(), 1);
    till.scan(Water);
    QCOMPARE(lines(), QStringList({Water + " x2.000", Tea + " x1.000"}));
    QCOMPARE(cart()->currentIndex().row(), 0);

    till.scan(Tea);
    QCOMPARE(cart()->currentIndex().row(), 1);
    // The line editor's answer for the water: the water stays current.
    QVERIFY(QMetaObject::invokeMethod(sale, "confirmEditProductSaleInfo",
                                      Q_ARG(QJsonObject, (QJsonObject{{"Count", "3"}, {"ProductSalePrice", "2.00"},
                                                                      {"Discount", "100"}, {"AfterDiscountAmt", "2"},
                                                                      {"TotalAmt", "6"}, {"SelectRow", "0"}}))));
    QCOMPARE(lines(), QStringList({Water + " x3.000", Tea + " x2.000"}));
    QCOMPARE(cart()->currentIndex().row(), 0);
}

void TestE2eScanKeys::noCodeAmountInTheFirstSecond()
{
    CounterFixture till;
    Sale *sale = till.logIn("branch001", 0);
    QVERIFY(sale);
    // Before the start-up check has run.
    QVERIFY(WidgetDriver::typeInto(sale, "noCodeCash", "12.5"));
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(sale, "noCodeCash"), Qt::Key_Return);
    const QAbstractItemModel *model = cart()->model();
    QCOMPARE(model->index(0, 2).data().toString(), QString("无码收银"));
    QCOMPARE(model->index(0, 10).data().toString(),
             Common::queryNoCodeProduct().value("ProductId").toString());
    QVERIFY(!model->index(0, 10).data().toString().isEmpty());
}

QTEST_MAIN(TestE2eScanKeys)
#include "tst_e2e_scan_keys.moc"
