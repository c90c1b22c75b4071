// One scan, one item, at the selling window on the embedded back office (branch001), with
// key events as a window system delivers them (each carries its time, none is an
// auto-repeat). The cola's code typed into the barcode field and Return pressed eight times
// quickly sells one cola, whether the code came from a scanner or by hand and whatever the
// gap between the presses; the other lines stay as they were. A new scan of the same code
// (the code typed again, onto the one still shown or into the emptied field, or confirmed
// on the keypad) is one more cola: "scan it twice and the line counts 2".
#include "AppProperty.h"
#include "CounterFixture.h"
#include "Sale/Sale.h"
#include "Seams.h"
#include "TimedKeys.h"
#include "WidgetDriver.h"

#include <QApplication>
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

QTableView *cart()
{
    return WidgetDriver::findIn<QTableView>(AppProperty::MainWin, "selectedProduct");
}

QLineEdit *field(const char *name)
{
    return WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, name);
}

// Code, quantity and subtotal of each line.
QStringList lines()
{
    const QAbstractItemModel *model = cart()->model();
    QStringList out;
    for (int row = 0; !model->index(row, 10).data().toString().isEmpty(); ++row)
        out << model->index(row, 1).data().toString() + " x" + model->index(row, 4).data().toString() + " = "
                   + model->index(row, 8).data().toString();
    return out;
}

} // namespace

class TestE2eOneScan : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eightReturnsSellOne_data();
    void eightReturnsSellOne();
    void newScanOfTheSameCodeCounts();

private:
    std::unique_ptr<CounterFixture> m_till;
    Sale *m_sale = nullptr;
};

void TestE2eOneScan::init()
{
    m_till.reset(new CounterFixture);
    m_sale = m_till->logIn("branch001");
    QVERIFY(m_sale);
    // The field's clear a moment after a code was taken waits for the test: the presses all
    // come while the code is still shown, as they do at a counter.
    TestSeam<SaleTimers>::hold(SaleTimers::ScanFieldClear);
}

void TestE2eOneScan::cleanup()
{
    TestSeam<SaleTimers>::reset();
    m_till->logOut();
    m_till.reset();
}

void TestE2eOneScan::eightReturnsSellOne_data()
{
    QTest::addColumn<int>("typingGap");   // ms between the code's characters
    QTest::addColumn<int>("returnGap");   // ms between the Returns
    QTest::newRow("scanner, presses 60 ms apart") << 5 << 60;
    QTest::newRow("scanner, presses 120 ms apart") << 5 << 120;
    QTest::newRow("scanner, a bouncing key (8 ms)") << 5 << 8;
    QTest::newRow("by hand, presses 90 ms apart") << 150 << 90;
    QTest::newRow("by hand, presses 400 ms apart") << 150 << 400;
}

void TestE2eOneScan::eightReturnsSellOne()
{
    QFETCH(int, typingGap);
    QFETCH(int, returnGap);
    SellingCounter::scan(Water);
    SellingCounter::scan(Tea);
    TestSeam<SaleTimers>::step(SaleTimers::ScanFieldClear);
    const QStringList before = lines();
    QCOMPARE(before.size(), 2);

    QLineEdit *scan = field("scanBarcode");
    scan->setFocus();
    QVERIFY(scan->text().isEmpty());
    ulong t = 50000;
    t = type(Cola, t, typingGap);
    for (int press = 0; press < 8; ++press)
        enter(t + ulong(press * returnGap));
    QCOMPARE(lines(), before + QStringList{Cola + " x1.000 = 3.00"});
    QCOMPARE(field("fareceAmt")->text(), QString("7.50"));
    // Nothing moved the focus on: the next code goes where the cashier scans.
    QVERIFY(scan->hasFocus());

    // Returns made by the program itself (no key time), as many: still one cola.
    for (int press = 0; press < 8; ++press)
        QTest::keyClick(scan, Qt::Key_Return);
    QCOMPARE(lines(), before + QStringList{Cola + " x1.000 = 3.00"});
    for (const auto &banner : m_till->dialogs.banners)
        QVERIFY2(!banner.second.startsWith(QStringLiteral("获取商品信息失败")), qPrintable(banner.second));
    QVERIFY(m_till->dialogs.alerts.isEmpty());
}

void TestE2eOneScan::newScanOfTheSameCodeCounts()
{
    SellingCounter::scan(Water);
    TestSeam<SaleTimers>::step(SaleTimers::ScanFieldClear);
    QLineEdit *scan = field("scanBarcode");
    scan->setFocus();
    ulong t = 60000;

    // The first scan.
    t = type(Cola, t, 5, 5);
    QCOMPARE(lines(), QStringList({Water + " x1.000 = 2.00", Cola + " x1.000 = 3.00"}));
    QCOMPARE(scan->text(), Cola);

    // The scanner reads the next bottle while the field still shows the first code: the
    // code typed onto it is a new one.
    t += 300;
    t = type(Cola, t, 5, 5);
    QCOMPARE(lines(), QStringList({Water + " x1.000 = 2.00", Cola + " x2.000 = 6.00"}));
    QCOMPARE(scan->text(), Cola);
    // Its Return pressed again (a second press while the scan was answered): nothing more.
    enter(t + 70);
    enter(t + 140);
    QCOMPARE(lines(), QStringList({Water + " x1.000 = 2.00", Cola + " x2.000 = 6.00"}));

    // The field empties; the next bottle: three.
    TestSeam<SaleTimers>::step(SaleTimers::ScanFieldClear);
    QVERIFY(scan->text().isEmpty());
    t += 1000;
    t = type(Cola, t, 5, 5);
    QCOMPARE(lines(), QStringList({Water + " x1.000 = 2.00", Cola + " x3.000 = 9.00"}));

    // Typed by hand onto the code still shown, after one character taken back and typed
    // again: the cashier typed it anew, four.
    t += 1000;
    key(Qt::Key_Backspace, QString(), t);
    t += 200;
    key(Qt::Key_2, QStringLiteral("2"), t);
    t += 200;
    enter(t);
    QCOMPARE(lines(), QStringList({Water + " x1.000 = 2.00", Cola + " x4.000 = 12.00"}));

    // The code confirmed on the keypad: five. Its Return again: still five.
    QVERIFY(WidgetDriver::click(m_sale, "ScanProduct_Key"));
    QLineEdit *keypad = field("NumberLineEdit");
    QVERIFY(keypad && keypad->hasFocus());
    QTest::keyClicks(keypad, Cola);
    QTest::keyClick(keypad, Qt::Key_Return);
    QCOMPARE(lines(), QStringList({Water + " x1.000 = 2.00", Cola + " x5.000 = 15.00"}));
    scan->setFocus();
    t += 1000;
    enter(t);
    QCOMPARE(lines(), QStringList({Water + " x1.000 = 2.00", Cola + " x5.000 = 15.00"}));
    QCOMPARE(field("fareceAmt")->text(), QString("17.00"));
}

QTEST_MAIN(TestE2eOneScan)
#include "tst_e2e_one_scan.moc"
