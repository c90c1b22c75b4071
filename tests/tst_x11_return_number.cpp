// The return window's bill number and its lines agree, with the keys of a real X keyboard
// (run by run-on-xvfb.sh): F7, XSDEMO01 and Return load its lines; then F2, Ctrl+A, a number
// that loads no bill (one wholly returned, one not found) and Return. The window says why,
// and shows the bill it will refund: XSDEMO01's number over XSDEMO01's lines, which Space
// then refunds. On the embedded back office (store001) with its demo bills.
#include "BoDemoBills.h"
#include "CounterFixture.h"
#include "PrintFixture.h"
#include "ReturnWindow.h"
#include "SaleReturn/SaleReturnCheckOut.h"

#include <QApplication>
#include <QLabel>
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

// One key of the X keyboard, with Control or Shift held where asked.
struct XKey {
    KeySym sym;
    bool control = false;
    bool shift = false;
};

QList<XKey> typed(const QString &text)
{
    QList<XKey> keys;
    for (const QChar c : text) {
        if (c.isDigit())
            keys << XKey{KeySym(XK_0 + c.digitValue())};
        else
            keys << XKey{KeySym(XK_a + (c.toLower().unicode() - 'a')), false, c.isUpper()};
    }
    return keys;
}

// The keys as a person types them through the X server, a key every 30 ms.
void pressOnXKeyboard(const QList<XKey> &keys)
{
    Display *display = XOpenDisplay(nullptr);
    QVERIFY(display);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    for (const XKey &k : keys) {
        const KeyCode key = XKeysymToKeycode(display, k.sym);
        QVERIFY(key != 0);
        if (k.control)
            XTestFakeKeyEvent(display, control, True, 30);
        if (k.shift)
            XTestFakeKeyEvent(display, shift, True, 30);
        XTestFakeKeyEvent(display, key, True, (k.control || k.shift) ? 1 : 30);
        XTestFakeKeyEvent(display, key, False, 2);
        if (k.shift)
            XTestFakeKeyEvent(display, shift, False, 1);
        if (k.control)
            XTestFakeKeyEvent(display, control, False, 1);
    }
    XFlush(display);
    XCloseDisplay(display);
}

} // namespace

class TestX11ReturnNumber : public QObject
{
    Q_OBJECT
private slots:
    void refusedNumberLeavesTheBillItWillRefund_data();
    void refusedNumberLeavesTheBillItWillRefund();
};

void TestX11ReturnNumber::refusedNumberLeavesTheBillItWillRefund_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("notice");   // the banner; empty: the scan box's own notice
    QTest::newRow("wholly returned") << "XSDEMO09" << 2 << "该单据已全部退货";
    QTest::newRow("not found") << "XSDEMO99" << 0 << "";
}

void TestX11ReturnNumber::refusedNumberLeavesTheBillItWillRefund()
{
    QFETCH(QString, refused);
    QFETCH(int, kind);
    QFETCH(QString, notice);
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    sale->activateWindow();
    QTRY_VERIFY(sale->isActiveWindow());
    auto *barcode = WidgetDriver::findIn<QLineEdit>(sale, QStringLiteral("scanBarcode"));
    QTRY_COMPARE(QApplication::focusWidget(), barcode);

    pressOnXKeyboard({XKey{XK_F7}});
    QPointer<AddSaleReturnBySale> window;
    QTRY_VERIFY((window = sale->findChild<AddSaleReturnBySale *>()));
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
    QTRY_COMPARE(QApplication::focusWidget(), scan);
    pressOnXKeyboard(typed("XSDEMO01") << XKey{XK_Return});
    const QStringList first{QStringLiteral("6901234567892 x2.000"), QStringLiteral("6902345678903 x1.000")};
    QTRY_COMPARE(ReturnWindow::codesAndCounts(table->model()), first);
    QCOMPARE(scan->text(), QStringLiteral("XSDEMO01"));
    const QString firstId = WidgetDriver::findIn<QWidget>(window, "relateBill")->property("SaleId").toString();

    till.dialogs.clear();
    pressOnXKeyboard(QList<XKey>{XKey{XK_F2}, XKey{XK_a, true}} << typed(refused) << XKey{XK_Return});
    if (notice.isEmpty())
        QTRY_COMPARE(scan->text(), QStringLiteral("未找到销售单;"));
    else
        QTRY_VERIFY(till.dialogs.hasBanner(kind, notice));
    // The bill it will refund: its own number over its own lines.
    QTRY_COMPARE(scan->text(), QStringLiteral("XSDEMO01"));
    QCOMPARE(ReturnWindow::codesAndCounts(table->model()), first);
    QCOMPARE(WidgetDriver::findIn<QWidget>(window, "relateBill")->property("SaleId").toString(), firstId);
    QCOMPARE(QApplication::focusWidget(), scan);
    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        WidgetDriver::grab(window, qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/return_number_" + refused + ".png");

    // Space refunds what the window shows.
    pressOnXKeyboard({XKey{XK_space}});
    QPointer<SaleReturnCheckOut> dialog;
    QTRY_VERIFY((dialog = window->findChild<SaleReturnCheckOut *>()));
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text(), QStringLiteral("8.00"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!window->findChild<SaleReturnCheckOut *>() || !window->findChild<SaleReturnCheckOut *>()->isVisible());
    till.dialogs.queueConfirmAnswer(1);
    QTest::keyClick(scan, Qt::Key_Escape);
    QTRY_VERIFY(!window);
}

QTEST_MAIN(TestX11ReturnNumber)
#include "tst_x11_return_number.moc"
