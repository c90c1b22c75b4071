// Scanning end to end against the embedded back office, through the real login windows and
// the selling window by object name: store001 (label scale on) with a scale label, a special
// price, one code twice, the duplicate-code chooser, the product picker, a no-code amount and
// a whole-bill rate then amount; branch001, where labels are plain codes.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "Product/SelectProduct.h"
#include "Sale/EleScale.h"
#include "Sale/Sale.h"
#include "WidgetDriver.h"
#include "loaddataform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

class TestE2eScan : public QObject
{
    Q_OBJECT
private slots:
    void singleStoreCart();
    void chainStoreCart();

private:
    QStringList row(int line, int lastColumn = 9) const;
    // The line's data cells: ProductId empty or not, UnitId empty or not, CanPoint,
    // CurStoreCount, IsAllowDiscount, InitDiscount, FavType, UnitRatio.
    QStringList data(int line) const;
    void shot(QWidget *window, const QString &name) const;

};

QStringList TestE2eScan::row(int line, int lastColumn) const
{
    const QAbstractItemModel *model = WidgetDriver::findIn<QTableView>(AppProperty::MainWin, "selectedProduct")->model();
    QStringList cells;
    for (int column = 0; column <= lastColumn; ++column)
        cells << model->index(line, column).data().toString();
    return cells;
}

QStringList TestE2eScan::data(int line) const
{
    const QStringList cells = row(line, 36);
    return {cells.at(10).isEmpty() ? "" : "id", cells.at(11).isEmpty() ? "" : "unit", cells.at(12), cells.at(13),
            cells.at(14), cells.at(15), cells.at(24), cells.at(36)};
}

void TestE2eScan::shot(QWidget *window, const QString &name) const
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!dir.isEmpty())
        window->grab().save(dir + QLatin1Char('/') + name);
}

void TestE2eScan::singleStoreCart()
{
    CounterFixture till;
    // The administrator: the cart ends with a whole-bill discount (1001 may not give one).
    Sale *sale = till.logIn("store001", true, "1000");
    QVERIFY(sale);
    const auto text = [sale](const char *name) { return WidgetDriver::findIn<QWidget>(sale, name)->property("text").toString(); };

    // A label of the scale: 1.250 kg of apples, 12.25.
    till.scan("200032101250012256");
    QCOMPARE(row(0), QStringList({"1", "00321", "红富士苹果", "千克", "1.250", "9.80", "100.00", "9.80", "12.25", ""}));
    // The special price of iced tea.
    till.scan("6903456789014");
    QCOMPARE(row(1), QStringList({"2", "6903456789014", "冰红茶 500ml", "瓶", "1.000", "3.50", "71.43", "2.50",
                                  "2.50", "【特价】"}));
    // One code twice: one line of two.
    till.scan("6902345678903");
    till.scan("6902345678903");
    QCOMPARE(row(2), QStringList({"3", "6902345678903", "矿泉水 550ml", "瓶", "2.000", "2.00", "100.00", "2.00",
                                  "4.00", ""}));

    // A label that is also the barcode of apple chips: the chooser asks; the apples merge.
    till.scan("200032100500004904");
    auto *chooser = sale->findChild<EleScale *>();
    QVERIFY(chooser);
    auto *candidates = chooser->findChild<QTableWidget *>("tableWidget");
    QCOMPARE(candidates->rowCount(), 2);
    QCOMPARE(candidates->item(0, 0)->text(), QString("  苹果脆片 100g"));
    QCOMPARE(candidates->item(1, 0)->text(), QString("  红富士苹果"));
    shot(sale, "store001_chooser.png");
    QTest::mouseClick(candidates->viewport(), Qt::LeftButton, {},
                      candidates->visualRect(candidates->model()->index(1, 5)).center());
    QTest::mouseClick(chooser->findChild<QPushButton *>("confirm"), Qt::LeftButton);
    QVERIFY(WidgetDriver::waitFor([sale] { return !sale->findChild<EleScale *>(); }));
    QCOMPARE(row(0), QStringList({"1", "00321", "红富士苹果", "千克", "1.750", "9.80", "100.00", "9.80", "17.15", ""}));

    // Two products share a code: the picker; the large cups are out of stock.
    till.scan("6910000000013");
    auto *picker = sale->findChild<SelectProduct *>();
    QVERIFY(picker);
    QCOMPARE(WidgetDriver::findIn<QLabel>(picker, "productNumber")->text(), QString("2"));
    shot(sale, "store001_picker.png");
    auto *list = WidgetDriver::findIn<QTableView>(picker, "productTableView");
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(picker, "addProduct"), Qt::LeftButton);
    QVERIFY(till.dialogs.hasBanner(2, "库存不足，您可至后台开启负库存销售"));
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(picker, "addProduct"), Qt::LeftButton);
    QVERIFY(WidgetDriver::waitFor([sale] { return !sale->findChild<SelectProduct *>(); }));
    QCOMPARE(row(3), QStringList({"4", "6910000000013", "一次性纸杯 小号 50只", "袋", "1.000", "5.50", "100.00",
                                  "5.50", "5.50", ""}));

    // A typed amount for goods without a barcode.
    QVERIFY(WidgetDriver::typeInto(sale, "noCodeCash", "12.5"));
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(sale, "noCodeCash"), Qt::Key_Return);
    QCOMPARE(row(4), QStringList({"5", "", "无码收银", "", "1.000", "12.50", "100.00", "12.50", "12.50", ""}));

    QCOMPARE(data(0), QStringList({"id", "unit", "1", "80.5", "1", "100.00", "5", "0"}));
    QCOMPARE(data(1), QStringList({"id", "unit", "1", "96", "1", "71.43", "1", "0"}));
    // Discountable goods without a favour carry favour type 0 (2 is for goods that take none).
    QCOMPARE(data(2), QStringList({"id", "unit", "1", "480", "1", "100.00", "0", "1"}));
    QCOMPARE(data(3), QStringList({"id", "unit", "1", "30", "1", "100.00", "0", "0"}));
    QCOMPARE(data(4), QStringList({"id", "unit", "0", "-1", "1", "100.00", "0", "0"}));
    QCOMPARE(row(5, 36).join(QString()), QString());

    QCOMPARE(text("totalAmt"), QString("41.65"));
    QCOMPARE(text("totalCount"), QString("6.750"));
    QCOMPARE(text("fareceAmt"), QString("41.65"));

    // The whole bill at 80 %, then 1.65 off.
    QVERIFY(WidgetDriver::typeInto(sale, "discountRateOrAmt", "80"));
    QCOMPARE(text("fareceAmt"), QString("33.32"));
    QVERIFY(WidgetDriver::click(sale, "billDiscount"));
    QCOMPARE(text("discountRateOrAmt"), QString());
    QCOMPARE(text("fareceAmt"), QString("41.65"));
    QVERIFY(WidgetDriver::typeInto(sale, "discountRateOrAmt", "1.65"));
    QCOMPARE(text("fareceAmt"), QString("40.00"));
    QCOMPARE(text("discountChar"), QString("元"));
    shot(sale, "store001_cart.png");
    QVERIFY(till.dialogs.alerts.isEmpty());
}

void TestE2eScan::chainStoreCart()
{
    CounterFixture till;
    Sale *sale = till.logIn("branch001");
    QVERIFY(sale);
    // No label decoding in the chain edition: the label code is the apple chips' barcode.
    till.scan("200032100500004904");
    QVERIFY(!sale->findChild<EleScale *>());
    QCOMPARE(row(0), QStringList({"1", "200032100500004904", "苹果脆片 100g", "袋", "1.000", "8.80", "100.00", "8.80",
                                  "8.80", ""}));
    till.scan("6903456789014");
    QCOMPARE(row(1, 9).at(9), QString("【特价】"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(sale, "totalAmt")->text(), QString("11.30"));
    shot(sale, "branch001_cart.png");
    QVERIFY(till.dialogs.alerts.isEmpty());
}

QTEST_MAIN(TestE2eScan)
#include "tst_e2e_scan.moc"
