// The whole-bill discount and the right to give it, end to end on the embedded back office
// (store001) through the real login windows: the cashier 1001 has no right to it
// ("BillDiscount"), the administrator 1000 has. Every way into the discount is tried with
// real input (mouse clicks, key presses, the on-screen keypad): a click into the field,
// Return or Tab into it and typing, a paste, the keypad button, the mode button (⇄) and
// the shortcut keys 整单折扣 (Ctrl+K) and 整单优惠 (Ctrl+Y), each followed by the digits a
// cashier would type. Without the right nothing changes: the refusal is said, the field
// stays empty and the bill is booked at its full amount. With the right the discount is
// booked.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "KeyBoard/NumberKeyboard.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "WidgetDriver.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

const QString Cola = QStringLiteral("6901234567892");   // 3.00
const QString NoRight = QStringLiteral("对不起，您无权进行该操作");

QLineEdit *field(const char *name)
{
    return WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, name);
}

// Keys as the keyboard sends them, to the widget that has the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key, modifiers);
}

void typeText(const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClicks(focus, text);
}

void click(const char *name)
{
    auto *widget = WidgetDriver::findIn<QWidget>(AppProperty::MainWin, name);
    QVERIFY(widget);
    QVERIFY(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

class TestE2eBillDiscountRight : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyWayIntoTheDiscount_data();
    void everyWayIntoTheDiscount();

private:
    double booked() const;

    std::unique_ptr<CounterFixture> m_till;
};

void TestE2eBillDiscountRight::init()
{
    m_till.reset(new CounterFixture);
}

void TestE2eBillDiscountRight::cleanup()
{
    m_till->logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::clipboard()->clear();
    m_till.reset();
}

double TestE2eBillDiscountRight::booked() const
{
    const QVariant amount =
        FilePeek(m_till->officeDb()).value("SELECT fa_rece_amt_cents / 100.0 FROM sale_bill ORDER BY rowid DESC LIMIT 1");
    return amount.isValid() ? amount.toDouble() : -1.0;
}

void TestE2eBillDiscountRight::everyWayIntoTheDiscount_data()
{
    QTest::addColumn<QString>("employee");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("typed");   // what the cashier types once there
    QTest::addColumn<double>("due");      // the amount booked

    // Ten colas: 30.00. A rate of 90 % makes 27.00, 5.40 off makes 24.60.
    const struct {
        const char *way;
        const char *typed;
        double discounted;
    } ways[] = {
        {"field clicked", "90", 27.00},
        {"Return from the empty barcode field", "90", 27.00},
        {"Tab from the no-code field", "90", 27.00},
        {"pasted into the field", "90", 27.00},
        {"keypad button", "90", 27.00},
        {"keypad opened by the field", "90", 27.00},
        {"mode button", "5.40", 24.60},
        {"Ctrl+Y 整单优惠", "5.40", 24.60},
        {"Ctrl+Y then Ctrl+K 整单折扣", "90", 27.00},
    };
    for (const auto &w : ways) {
        QTest::newRow(qPrintable(QStringLiteral("1001 without the right: ") + w.way))
            << "1001" << w.way << w.typed << 30.00;
        QTest::newRow(qPrintable(QStringLiteral("1000 with the right: ") + w.way))
            << "1000" << w.way << w.typed << w.discounted;
    }
}

void TestE2eBillDiscountRight::everyWayIntoTheDiscount()
{
    QFETCH(QString, employee);
    QFETCH(QString, way);
    QFETCH(QString, typed);
    QFETCH(double, due);
    const bool allowed = employee == "1000";
    Sale *sale = m_till->logIn("store001", true, employee);
    QVERIFY(sale);
    if (way == "keypad opened by the field")
        AppProperty::defaultOpenNumberKeyBpard = 1;
    SellingCounter::scan(Cola, 10);
    QLineEdit *scan = field("scanBarcode");
    QLineEdit *discount = field("discountRateOrAmt");
    scan->setFocus();
    scan->clear();
    QCOMPARE(field("fareceAmt")->text(), QString("30.00"));

    if (way == "field clicked") {
        click("discountRateOrAmt");
        typeText(typed);
    } else if (way == "Return from the empty barcode field") {
        press(Qt::Key_Return);
        QVERIFY(discount->hasFocus());
        typeText(typed);
    } else if (way == "Tab from the no-code field") {
        press(Qt::Key_W, Qt::ControlModifier);   // 无码收银: the no-code field
        QVERIFY(field("noCodeCash")->hasFocus());
        press(Qt::Key_Tab);
        QVERIFY(discount->hasFocus());
        typeText(typed);
    } else if (way == "pasted into the field") {
        QApplication::clipboard()->setText(typed);
        press(Qt::Key_Return);
        QVERIFY(discount->hasFocus());
        press(Qt::Key_V, Qt::ControlModifier);
    } else if (way == "keypad button" || way == "keypad opened by the field") {
        if (way == "keypad button") {
            click("Discount_Key");
        } else {
            discount->setFocus();
            click("discountRateOrAmt");
        }
        auto *keypad = sale->findChild<NumberKeyboard *>();
        QVERIFY(keypad);
        QCOMPARE(keypad->isVisible(), allowed);
        if (allowed) {
            QVERIFY(field("NumberLineEdit")->hasFocus());
            typeText(typed);
            press(Qt::Key_Return);
            QVERIFY(!keypad->isVisible());
        } else {
            typeText(typed);   // wherever the keys go now, not into the discount
        }
    } else if (way == "mode button") {
        click("billDiscount");
        typeText(typed);
    } else if (way == "Ctrl+Y 整单优惠") {
        press(Qt::Key_Y, Qt::ControlModifier);
        typeText(typed);
    } else if (way == "Ctrl+Y then Ctrl+K 整单折扣") {
        press(Qt::Key_Y, Qt::ControlModifier);
        press(Qt::Key_K, Qt::ControlModifier);
        typeText(typed);
    } else {
        QFAIL("unknown way");
    }
    AppProperty::defaultOpenNumberKeyBpard = 0;

    QCOMPARE(m_till->dialogs.hasBanner(2, NoRight), !allowed);
    if (allowed) {
        QCOMPARE(discount->text(), typed);
        QCOMPARE(field("fareceAmt")->text(), QString::number(due, 'f', 2));
    } else {
        // Nothing of the discount changed: no text, rate mode as the window started, the full
        // amount due, and the keys go to the barcode field.
        QCOMPARE(discount->text(), QString());
        QVERIFY(discount->isReadOnly());
        QCOMPARE(WidgetDriver::findIn<QLabel>(sale, "discountChar")->text(), QString());
        QCOMPARE(field("fareceAmt")->text(), QString("30.00"));
        // Typed again into the discount field itself, by a cashier who clicks nowhere: nothing.
        discount->setFocus();
        QTest::keyClicks(discount, typed);
        QCOMPARE(discount->text(), QString());
        QCOMPARE(field("fareceAmt")->text(), QString("30.00"));
    }

    // Settled in cash as the amount due stands: the back office books it.
    scan->setFocus();
    scan->clear();
    click("checkoutButton");
    QPointer<Checkout> dialog = sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return booked() >= 0.0; }, 10000));
    QCOMPARE(booked(), due);
}

QTEST_MAIN(TestE2eBillDiscountRight)
#include "tst_e2e_bill_discount_right.moc"
