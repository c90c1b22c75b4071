// One scan, one item, with the keys of a real X keyboard (run by run-on-xvfb.sh): the
// cola's code typed on the X keyboard into the selling window's barcode field and Return
// pressed eight times quickly (each a press and a release, no auto-repeat) sells one cola;
// the water already on the bill stays as it was. The code typed again and Return: two
// colas. On the embedded back office (branch001), through the real login windows.
#include "AppProperty.h"
#include "EmbeddedOffice.h"
#include "Sale/Sale.h"
#include "ScriptedDialogs.h"
#include "Seams.h"
#include "SellingCounter.h"
#include "TestHome.h"
#include "WidgetDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>
#include <memory>

// After the Qt headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress
#undef KeyRelease

namespace {

const QString Water = QStringLiteral("6902345678903");
const QString Cola = QStringLiteral("6901234567892");

// Keys of the X keyboard, each pressed and released, gapMs after the one before: they go
// wherever the X server sends the keyboard, with the server's own key times.
void hardwareKeys(const QList<KeySym> &keys, unsigned long gapMs)
{
    Display *display = XOpenDisplay(nullptr);
    QVERIFY(display);
    for (KeySym sym : keys) {
        const KeyCode code = XKeysymToKeycode(display, sym);
        QVERIFY(code != 0);
        XTestFakeKeyEvent(display, code, True, gapMs);
        XTestFakeKeyEvent(display, code, False, 5);
    }
    XFlush(display);
    XCloseDisplay(display);
}

QList<KeySym> digits(const QString &code)
{
    QList<KeySym> keys;
    for (const QChar c : code)
        keys << KeySym(XK_0 + c.digitValue());
    return keys;
}

// Counts the key presses of Return that reach a widget, and those the window system
// marked as auto-repeated.
class ReturnCounter : public QObject
{
public:
    int presses = 0;
    int repeated = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                ++presses;
                repeated += key->isAutoRepeat() ? 1 : 0;
            }
        }
        return false;
    }
};

QStringList lines()
{
    const QAbstractItemModel *model =
        WidgetDriver::findIn<QTableView>(AppProperty::MainWin, "selectedProduct")->model();
    QStringList out;
    for (int row = 0; !model->index(row, 10).data().toString().isEmpty(); ++row)
        out << model->index(row, 1).data().toString() + " x" + model->index(row, 4).data().toString();
    return out;
}

} // namespace

class TestX11OneScan : public QObject
{
    Q_OBJECT
private slots:
    void eightReturnsOnTheKeyboardSellOne();
};

void TestX11OneScan::eightReturnsOnTheKeyboardSellOne()
{
    TestHome home;
    ScriptedDialogs dialogs;
    EmbeddedOffice office(home.filePath("office"));
    SellingCounter counter;
    Sale *sale = counter.logIn(home, "branch001");
    QVERIFY(sale);
    // The field's clear a moment after a code was taken waits for the test.
    TestSeam<SaleTimers>::hold(SaleTimers::ScanFieldClear);
    sale->activateWindow();
    QTRY_VERIFY(sale->isActiveWindow());
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    SellingCounter::scan(Water);
    TestSeam<SaleTimers>::step(SaleTimers::ScanFieldClear);
    scan->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), scan);
    QVERIFY(scan->text().isEmpty());

    ReturnCounter returns;
    scan->installEventFilter(&returns);
    hardwareKeys(digits(Cola), 10);
    QList<KeySym> eight;
    for (int press = 0; press < 8; ++press)
        eight << XK_Return;
    hardwareKeys(eight, 60);
    QTRY_COMPARE_WITH_TIMEOUT(returns.presses, 8, 15000);
    QCOMPARE(returns.repeated, 0);
    QCoreApplication::processEvents();
    QCOMPARE(lines(), QStringList({Water + " x1.000", Cola + " x1.000"}));
    QCOMPARE(scan->text(), Cola);
    QVERIFY(scan->hasFocus());

    // The next bottle: the code typed again onto the one still shown, and Return.
    hardwareKeys(digits(Cola) << XK_Return, 10);
    QTRY_COMPARE_WITH_TIMEOUT(returns.presses, 9, 15000);
    QCoreApplication::processEvents();
    QCOMPARE(lines(), QStringList({Water + " x1.000", Cola + " x2.000"}));
    QVERIFY(dialogs.alerts.isEmpty());

    scan->removeEventFilter(&returns);
    TestSeam<SaleTimers>::reset();
    counter.logOut();
}

QTEST_MAIN(TestX11OneScan)
#include "tst_x11_one_scan.moc"
