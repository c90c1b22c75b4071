// The selling window worked with the keys of a real X keyboard (run by run-on-xvfb.sh), as
// the administrator of the embedded back office (store001), through the real login windows:
//  - after a whole-bill discount (Ctrl+K, a rate, Return) the keys are at the checkout
//    button, and from there a scanner's code adds its line, F7 opens the return window, F8
//    parks the bill, F1 shows the key help, F2 goes back to the barcode field, and Space
//    and Return settle;
//  - a line whose price the cashier changed (Ctrl+E, Tab, a price, Return), parked with F8
//    and taken back with F9, comes back with the figures and the remark it showed.
#include "CounterFixture.h"
#include "ReturnWindow.h"
#include "Sale/Checkout.h"
#include "Sale/SaleEditProduct.h"
#include "Sale/ScanBurst.h"
#include "Sale/TableModelFactory.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress
#undef KeyRelease

namespace {

const QString Cola = QStringLiteral("6901234567892");      // 3.00
const QString Water = QStringLiteral("6902345678903");     // 2.00
const QString Crackers = QStringLiteral("6905678901236");  // 12.80, waits for a coupon

// One keystroke of the X keyboard: the key, with Control held when asked, gapMs after the
// keystroke before it; the server stamps each key with its own time.
struct Stroke
{
    KeySym sym;
    bool control = false;
};

void strokes(const QList<Stroke> &keys, unsigned long gapMs)
{
    Display *display = XOpenDisplay(nullptr);
    QVERIFY(display);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    for (const Stroke &s : keys) {
        const KeyCode code = XKeysymToKeycode(display, s.sym);
        QVERIFY(code != 0);
        if (s.control)
            XTestFakeKeyEvent(display, control, True, gapMs);
        XTestFakeKeyEvent(display, code, True, s.control ? 1 : gapMs);
        XTestFakeKeyEvent(display, code, False, 3);
        if (s.control)
            XTestFakeKeyEvent(display, control, False, 1);
    }
    XFlush(display);
    XCloseDisplay(display);
}

// A cashier's hand: a key every 150 ms.
void typed(const QList<Stroke> &keys)
{
    strokes(keys, 150);
}

// A scanner: the code and Return, a key every 10 ms.
void scanned(const QString &code)
{
    QList<Stroke> keys;
    for (const QChar c : code)
        keys << Stroke{KeySym(XK_0 + c.digitValue())};
    keys << Stroke{XK_Return};
    strokes(keys, 10);
}

// The keys the program was given, each once, with the time the X server stamped on it.
class KeyTimes : public QObject
{
public:
    KeyTimes() { qApp->installEventFilter(this); }
    int presses() const { return int(times.size()); }
    qint64 longestGap() const
    {
        qint64 longest = 0;
        for (int i = 1; i < times.size(); ++i)
            longest = qMax(longest, qint64(times.at(i).first) - qint64(times.at(i - 1).first));
        return longest;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            // A key the widget leaves is offered to its parents: the same press, seen again.
            const auto *key = static_cast<QKeyEvent *>(event);
            const QPair<ulong, int> press{key->timestamp(), key->key()};
            if (press.first != 0 && (times.isEmpty() || times.last() != press))
                times << press;
        }
        return false;
    }

private:
    QVector<QPair<ulong, int>> times;
};

QList<Stroke> digits(const QString &text)
{
    QList<Stroke> keys;
    for (const QChar c : text)
        keys << Stroke{c == QLatin1Char('.') ? KeySym(XK_period) : KeySym(XK_0 + c.digitValue())};
    return keys;
}

QAbstractItemModel *cart(Sale *sale)
{
    return WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model();
}

// The cells of a cart line as the cashier reads them: 单价, 折扣, 折后单价, 备注.
QStringList shownLine(Sale *sale, int row)
{
    namespace C = CartModelColumns;
    QStringList cells;
    for (int column : {int(C::Price), int(C::Discount), int(C::AfterDiscountPrice), int(C::Remark)})
        cells << cart(sale)->index(row, column).data().toString();
    return cells;
}

} // namespace

class TestX11SaleKeys : public QObject
{
    Q_OBJECT
private slots:
    void keysAfterBillDiscount_data();
    void keysAfterBillDiscount();
    void parkedLineComesBackAsShown();

private:
    // Logged in as the administrator with a cola on the bill, the window active.
    static Sale *openWithCola(CounterFixture &till);
    // One try of keysAfterBillDiscount. With notABurst given, a scanner's code the X server
    // stamped as typing sets it and ends the try unjudged.
    void afterBillDiscount(const QString &after, bool *notABurst);
};

Sale *TestX11SaleKeys::openWithCola(CounterFixture &till)
{
    Sale *sale = till.logIn("store001", true, "1000");
    if (!sale)
        return nullptr;
    sale->activateWindow();
    if (!QTest::qWaitFor([&] { return sale->isActiveWindow(); }, 10000))
        return nullptr;
    CounterFixture::scan(Cola);
    auto *barcode = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    barcode->setFocus();
    return QTest::qWaitFor([&] { return QApplication::focusWidget() == barcode; }, 10000) ? sale : nullptr;
}

void TestX11SaleKeys::keysAfterBillDiscount_data()
{
    QTest::addColumn<QString>("after");   // what the cashier does once the discount is given
    QTest::newRow("a scan adds its line") << "scan";
    QTest::newRow("F7 opens the return window") << "F7";
    QTest::newRow("F8 parks the bill") << "F8";
    QTest::newRow("F1 shows the keys") << "F1";
    QTest::newRow("F2 goes to the barcode field") << "F2";
    QTest::newRow("Space settles") << "Space";
    QTest::newRow("Return settles") << "Return";
}

void TestX11SaleKeys::keysAfterBillDiscount()
{
    QFETCH(QString, after);
    // The X server stamps each key as it takes it. On a busy machine it may take the test's
    // scanner keys further apart than any scanner sends them, and the window rightly reads
    // them as typing: no test of the window. The code is then scanned again on a fresh till,
    // as a cashier scans again; a few tries, and the last one is judged whatever its times.
    for (int attempt = 1;; ++attempt) {
        bool notABurst = false;
        afterBillDiscount(after, attempt < 5 ? &notABurst : nullptr);
        if (!notABurst)
            return;
        qWarning("try %d: the X server stamped the scanner's keys as typing; scanned again", attempt);
    }
}

void TestX11SaleKeys::afterBillDiscount(const QString &after, bool *notABurst)
{
    CounterFixture till;
    QPointer<Sale> sale = openWithCola(till);
    QVERIFY(sale);

    typed(QList<Stroke>{{XK_k, true}} + digits("90") + QList<Stroke>{{XK_Return}});
    auto *checkout = WidgetDriver::findIn<QPushButton>(sale, "checkoutButton");
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(checkout), 15000);
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(sale, "fareceAmt")->text(), QStringLiteral("2.70"));

    if (after == "scan") {
        KeyTimes keys;
        scanned(Water);
        QTRY_COMPARE_WITH_TIMEOUT(keys.presses(), Water.size() + 1, 15000);
        if (notABurst && keys.longestGap() > ScanBurst::MaxGapMs) {
            *notABurst = true;
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(ReturnWindow::codesAndCounts(cart(sale)),
                                  QStringList({Cola + " x1.000", Water + " x1.000"}), 15000);
        // Both at the rate the bill was given: 5.00 at 90 %.
        QTRY_COMPARE(WidgetDriver::findIn<QLineEdit>(sale, "fareceAmt")->text(), QStringLiteral("4.50"));
    } else if (after == "F7") {
        typed({{XK_F7}});
        QTRY_VERIFY_WITH_TIMEOUT(sale->findChild<AddSaleReturnBySale *>(), 15000);
        QTRY_VERIFY(sale->findChild<AddSaleReturnBySale *>()->isVisible());
    } else if (after == "F8") {
        typed({{XK_F8}});
        QTRY_VERIFY_WITH_TIMEOUT(WidgetDriver::findIn<QLabel>(sale, "quDanRemind")->isVisible(), 15000);
        QCOMPARE(ReturnWindow::codesAndCounts(cart(sale)), QStringList());
        QVERIFY(till.dialogs.confirms.contains(QStringLiteral("确定进行挂单操作吗？")));
    } else if (after == "F1") {
        typed({{XK_F1}});
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() != sale.data()
                                     || QApplication::focusWidget() != checkout,
                                 15000);
    } else if (after == "F2") {
        typed({{XK_F2}});
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                  static_cast<QWidget *>(WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode")), 15000);
    } else {
        typed({{after == "Space" ? KeySym(XK_space) : KeySym(XK_Return)}});
        QTRY_VERIFY_WITH_TIMEOUT(sale->findChild<Checkout *>(), 15000);
        // One settlement, the bill's: its amount is the discounted one.
        QCOMPARE(sale->findChildren<Checkout *>().size(), 1);
        QCOMPARE(WidgetDriver::findIn<QLabel>(sale->findChild<Checkout *>(), "FAReceAmt")->text().toDouble(), 2.7);
        QTest::qWait(300);
        QCOMPARE(sale->findChildren<Checkout *>().size(), 1);
    }
    QVERIFY2(till.dialogs.alerts.isEmpty(), qPrintable(till.dialogs.alerts.join('|')));
}

void TestX11SaleKeys::parkedLineComesBackAsShown()
{
    CounterFixture till;
    QPointer<Sale> sale = openWithCola(till);
    QVERIFY(sale);
    CounterFixture::scan(Crackers);
    WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode")->setFocus();
    QTRY_COMPARE(ReturnWindow::codesAndCounts(cart(sale)).size(), 2);

    // The crackers' price: the editor opens on the rate, Tab to the price, 10, Return.
    typed({{XK_e, true}});
    QTRY_VERIFY_WITH_TIMEOUT(sale->findChild<SaleEditProduct *>(), 15000);
    QTRY_VERIFY(QApplication::focusWidget() && sale->findChild<SaleEditProduct *>()->isAncestorOf(QApplication::focusWidget()));
    typed(QList<Stroke>{{XK_Tab}} + digits("10") + QList<Stroke>{{XK_Return}});
    const QStringList changed{"12.80", "78.13", "10.00", "【有改动】"};
    QTRY_COMPARE_WITH_TIMEOUT(shownLine(sale, 1), changed, 15000);
    const QString total = WidgetDriver::findIn<QLineEdit>(sale, "fareceAmt")->text();
    QCOMPARE(total, QStringLiteral("13.00"));

    typed({{XK_F8}});
    QTRY_VERIFY_WITH_TIMEOUT(WidgetDriver::findIn<QLabel>(sale, "quDanRemind")->isVisible(), 15000);
    QCOMPARE(ReturnWindow::codesAndCounts(cart(sale)), QStringList());

    typed({{XK_F9}});
    QTRY_COMPARE_WITH_TIMEOUT(ReturnWindow::codesAndCounts(cart(sale)),
                              QStringList({Cola + " x1.000", Crackers + " x1.000"}), 15000);
    QCOMPARE(shownLine(sale, 0), QStringList({"3.00", "100.00", "3.00", ""}));
    QCOMPARE(shownLine(sale, 1), changed);
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(sale, "fareceAmt")->text(), total);
    QVERIFY2(till.dialogs.alerts.isEmpty(), qPrintable(till.dialogs.alerts.join('|')));
}

QTEST_MAIN(TestX11SaleKeys)
#include "tst_x11_sale_keys.moc"
