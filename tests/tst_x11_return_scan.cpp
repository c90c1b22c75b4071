// A scanner at the return window's scan box, with the keys of a real X keyboard (run by
// run-on-xvfb.sh): two different codes, the second read while the box still shows the first,
// each take one item. In a free return ("不关联单据", F1) each code is one product on the
// return; against a bill each number loads its bill, the second in place of the first. On
// the embedded back office (store001) with its demo bills, through the real login windows.
#include "BoDemoBills.h"
#include "CounterFixture.h"
#include "KeyCounter.h"
#include "ReturnWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QtTest>

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress
#undef KeyRelease

namespace {

const QString Cola = QStringLiteral("6901234567892");
const QString Water = QStringLiteral("6902345678903");

// A scanner's pace: a key every 10 ms.
constexpr unsigned long ScannerKeyMs = 10;

// The X keyboard's key for a character of a code; a capital is the letter with Shift.
KeySym symOf(QChar c, bool *shifted)
{
    *shifted = c.isUpper();
    if (c.isDigit())
        return KeySym(XK_0 + c.digitValue());
    return KeySym(XK_a + (c.toLower().unicode() - 'a'));
}

// The codes as a scanner sends them through the X server, each typed and ended with Return,
// the next pauseMs after that Return; the server gives every key its own time.
void scanOnXKeyboard(const QStringList &codes, unsigned long pauseMs)
{
    Display *display = XOpenDisplay(nullptr);
    QVERIFY(display);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    unsigned long wait = 0;
    for (const QString &code : codes) {
        for (const QChar c : code + QLatin1Char('\r')) {
            bool shifted = false;
            const KeyCode key = XKeysymToKeycode(display, c == QLatin1Char('\r') ? XK_Return : symOf(c, &shifted));
            QVERIFY(key != 0);
            if (shifted)
                XTestFakeKeyEvent(display, shift, True, wait);
            XTestFakeKeyEvent(display, key, True, shifted ? 1 : wait);
            XTestFakeKeyEvent(display, key, False, 2);
            if (shifted)
                XTestFakeKeyEvent(display, shift, False, 1);
            wait = ScannerKeyMs;
        }
        wait = pauseMs;
    }
    XFlush(display);
    XCloseDisplay(display);
}

} // namespace

class TestX11ReturnScan : public QObject
{
    Q_OBJECT
private slots:
    void twoCodesTakeOneItemEach_data();
    void twoCodesTakeOneItemEach();
};

void TestX11ReturnScan::twoCodesTakeOneItemEach_data()
{
    QTest::addColumn<bool>("againstBill");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("pauseMs");   // from the first code's Return to the second code
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("free return, 150 ms apart")
        << false << Cola << Water << 150 << QStringList{Cola + " x1.000", Water + " x1.000"};
    // The second code comes about when the box empties after the first.
    QTest::newRow("free return, 450 ms apart")
        << false << Cola << Water << 450 << QStringList{Cola + " x1.000", Water + " x1.000"};
    // The box says the first was not found; the next code scanned onto the notice.
    QTest::newRow("free return, an unknown code first")
        << false << QStringLiteral("6900000000000") << Cola << 150 << QStringList{Cola + " x1.000"};
    // XSDEMO01: two colas and a water; XSDEMO03: ten colas.
    QTest::newRow("bill return, 150 ms apart")
        << true << QStringLiteral("XSDEMO01") << QStringLiteral("XSDEMO03") << 150 << QStringList{Cola + " x10.000"};
    QTest::newRow("bill return, an unknown number first")
        << true << QStringLiteral("XSDEMO99") << QStringLiteral("XSDEMO03") << 150 << QStringList{Cola + " x10.000"};
}

void TestX11ReturnScan::twoCodesTakeOneItemEach()
{
    QFETCH(bool, againstBill);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, pauseMs);
    QFETCH(QStringList, lines);

    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    sale->activateWindow();
    QTRY_VERIFY(sale->isActiveWindow());
    QPointer<AddSaleReturnBySale> window = ReturnWindow::open(sale);
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    if (!againstBill)
        QTest::keyClick(scan, Qt::Key_F1);
    QTRY_COMPARE(QApplication::focusWidget(), scan);

    till.dialogs.clear();
    KeyCounter returns(scan, Qt::Key_Return, KeyCounter::Presses);
    scanOnXKeyboard({first, second}, ulong(pauseMs));
    QTRY_COMPARE_WITH_TIMEOUT(returns.count, 2, 15000);
    QCoreApplication::processEvents();
    QCOMPARE(ReturnWindow::codesAndCounts(WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model()), lines);
    QVERIFY2(till.dialogs.banners.isEmpty(),
             qPrintable(till.dialogs.banners.isEmpty() ? QString() : till.dialogs.banners.last().second));
    QVERIFY(till.dialogs.alerts.isEmpty());
    // The bill found stays shown; a free return's box empties a moment after its last scan.
    if (againstBill)
        QCOMPARE(scan->text(), second);
    else
        QTRY_VERIFY(scan->text().isEmpty());
}

QTEST_MAIN(TestX11ReturnScan)
#include "tst_x11_return_scan.moc"
