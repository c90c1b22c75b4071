// Keys held down at the till, on the embedded back office, each event delivered to whatever
// has the keys at that moment, with the times and repeat marks a window system gives them.
// A Return held in the barcode field sells one item and nothing else moves; an Esc held in
// the scan-to-pay window or in the settlement dialog closes that window only, never the one
// beneath nor the selling window's handover; a scanner's fast strokes of one key still scan
// (a code with "000": an X server gives a stroke's release and the next stroke's press one
// time, and Qt may mark that press as a repeat), a code scanned twice in a row sells two, and
// the keypads still type.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "OnlinePay/RememberedPayWay.h"
#include "OnlinePay/ScanCodePayForm.h"
#include "PaySeam.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Shift/UserShift.h"
#include "TimedKeys.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

const QString Tea = QStringLiteral("6903456789014");    // iced tea
const QString Cola = QStringLiteral("6901234567892");   // cola
const QString Soap = QStringLiteral("6912000000017");   // dish soap
const QString NoHandover = QStringLiteral("还有商品未结算，不能交班！");

using TimedKeys::Repeats;

QTableView *cart(Sale *sale)
{
    return WidgetDriver::findIn<QTableView>(sale, "selectedProduct");
}

// Code and quantity of each line.
QStringList lines(Sale *sale)
{
    const QAbstractItemModel *model = cart(sale)->model();
    QStringList out;
    for (int row = 0; !model->index(row, 10).data().toString().isEmpty(); ++row)
        out << model->index(row, 1).data().toString() + " x" + model->index(row, 4).data().toString();
    return out;
}

// Every shown cell of a line, the remark ("【有改动】" after an edit) among them.
QStringList cells(Sale *sale, int row)
{
    const QAbstractItemModel *model = cart(sale)->model();
    QStringList out;
    for (int column = 0; column < 10; ++column)
        out << model->index(row, column).data().toString();
    return out;
}

} // namespace

class TestE2eHeldKeys : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void heldReturnSellsOne_data();
    void heldReturnSellsOne();
    void heldEscClosesOneWindow_data();
    void heldEscClosesOneWindow();
    void scannerStrokesOfOneKey();
    void keypadsType();

private:
    bool logIn(const QString &account);
    Checkout *openCheckout();

    std::unique_ptr<CounterFixture> m_till;
    QPointer<Sale> m_sale;
};

void TestE2eHeldKeys::init()
{
    m_till.reset(new CounterFixture);
}

void TestE2eHeldKeys::cleanup()
{
    if (m_sale)
        m_till->logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TestSeam<ScanCodePayForm>::realService();
    m_till.reset();
}

bool TestE2eHeldKeys::logIn(const QString &account)
{
    m_sale = m_till->logIn(account);
    return m_sale;
}

Checkout *TestE2eHeldKeys::openCheckout()
{
    SellingCounter::scan(Cola);
    if (!WidgetDriver::click(m_sale, "checkoutButton"))
        return nullptr;
    auto *c = m_sale->findChild<Checkout *>();
    if (c && !WidgetDriver::waitFor([c] { return QApplication::focusWidget() == c->findChild<QLineEdit *>("txPayType1"); }))
        return nullptr;
    return c;
}

void TestE2eHeldKeys::heldReturnSellsOne_data()
{
    QTest::addColumn<Repeats>("repeats");
    QTest::newRow("X server") << Repeats::XServer;
    QTest::newRow("marked repeats") << Repeats::Marked;
}

// Iced tea on the bill; the cola's code typed into the barcode field and Return held for a
// second: one cola, the tea's line as it was, the keys still in the barcode field, nothing
// laid over the window.
void TestE2eHeldKeys::heldReturnSellsOne()
{
    QFETCH(Repeats, repeats);
    QVERIFY(logIn("branch001"));
    SellingCounter::scan(Tea);
    QCOMPARE(lines(m_sale), QStringList{Tea + " x1.000"});
    const QStringList teaBefore = cells(m_sale, 0);
    auto *scan = WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode");
    auto *discount = WidgetDriver::findIn<QLineEdit>(m_sale, "discountRateOrAmt");
    const QString discountBefore = discount->text();
    const int childrenBefore = m_sale->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size();

    scan->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), scan);
    TimedKeys::type(Cola, 100000, 120);
    TimedKeys::hold(Qt::Key_Return, QStringLiteral("\r"), 102000, 20, repeats);
    QTest::qWait(700);   // the field's emptying after a scan has run

    QCOMPARE(lines(m_sale), QStringList({Tea + " x1.000", Cola + " x1.000"}));
    QCOMPARE(cells(m_sale, 0), teaBefore);
    QCOMPARE(QApplication::focusWidget(), scan);
    QCOMPARE(discount->text(), discountBefore);
    QVERIFY(!m_sale->findChild<Checkout *>());
    QCOMPARE(m_sale->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), childrenBefore);
    QCOMPARE(m_till->dialogs.alerts, QStringList());

    // The next Return is the cashier's: in the empty field it goes on to the discount field.
    TimedKeys::key(Qt::Key_Return, QStringLiteral("\r"), 105000);
    QCOMPARE(QApplication::focusWidget(), discount);
}

void TestE2eHeldKeys::heldEscClosesOneWindow_data()
{
    QTest::addColumn<QString>("window");   // the window Esc is held in
    QTest::addColumn<Repeats>("repeats");
    QTest::newRow("scan-to-pay window, X server") << "pay" << Repeats::XServer;
    QTest::newRow("scan-to-pay window, marked repeats") << "pay" << Repeats::Marked;
    QTest::newRow("settlement dialog, X server") << "checkout" << Repeats::XServer;
    QTest::newRow("settlement dialog, marked repeats") << "checkout" << Repeats::Marked;
}

// Esc held in a window over the selling window closes that window; its repeats and its
// release reach neither the window beneath nor the selling window, whose Esc is the shift
// handover. The next Esc is a keystroke of its own and closes the next window.
void TestE2eHeldKeys::heldEscClosesOneWindow()
{
    QFETCH(QString, window);
    QFETCH(Repeats, repeats);
    QVERIFY(logIn("store001"));
    // The payment-code way, remembered: no order exists until a code is scanned.
    const QString user = AppProperty::userLoginInfo->UserId;
    RememberedPayWay::read(user);
    RememberedPayWay::remember(user, 2);
    QPointer<Checkout> c = openCheckout();
    QVERIFY(c);
    auto *amount = c->findChild<QLineEdit *>("txPayType1");
    QPointer<ScanCodePayForm> pay;
    if (window == "pay") {
        QVERIFY(WidgetDriver::click(c, "pb_alipay"));
        TimedKeys::key(Qt::Key_Return, QStringLiteral("\r"), 200000);
        pay = c->findChild<ScanCodePayForm *>();
        QVERIFY(pay);
        QTRY_COMPARE(QApplication::focusWidget(), pay->findChild<QLineEdit *>("le_scanbarcode"));
    }

    TimedKeys::hold(Qt::Key_Escape, QStringLiteral("\x1b"), 201000, 20, repeats);

    QVERIFY(!m_till->dialogs.banners.contains(qMakePair(2, NoHandover)));
    QVERIFY(!m_sale->findChild<UserShift *>());
    QCOMPARE(lines(m_sale), QStringList{Cola + " x1.000"});
    if (window == "pay") {
        QTRY_VERIFY(pay.isNull());
        QVERIFY(c);
        QTRY_COMPARE(QApplication::focusWidget(), amount);
        // A fresh Esc closes the settlement dialog, and only that.
        TimedKeys::key(Qt::Key_Escape, QStringLiteral("\x1b"), 203000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QTRY_VERIFY(c.isNull());
    QTRY_COMPARE(QApplication::focusWidget(), WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode"));
    QVERIFY(!m_till->dialogs.banners.contains(qMakePair(2, NoHandover)));
    QCOMPARE(lines(m_sale), QStringList{Cola + " x1.000"});

    // Esc pressed anew in the selling window is the handover, refused over the open bill.
    TimedKeys::key(Qt::Key_Escape, QStringLiteral("\x1b"), 205000);
    QVERIFY(m_till->dialogs.banners.contains(qMakePair(2, NoHandover)));
}

// A scanner strokes the zeros of the dish soap's code 2 ms apart; an X server's neighbouring
// release and press of one key at one time look like a repeat, and Qt marks some of them so.
// Scanned twice in a row, the code sells two.
void TestE2eHeldKeys::scannerStrokesOfOneKey()
{
    QVERIFY(logIn("branch001"));
    auto *scan = WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode");
    scan->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), scan);
    const QString keys = Soap + QLatin1Char('\r');
    const auto keyOf = [](QChar ch) { return ch == QLatin1Char('\r') ? int(Qt::Key_Return) : Qt::Key_0 + ch.digitValue(); };
    // A stroke's release and the next stroke of the same key at one time, every other such
    // pair marked as repeated.
    const auto pairAfter = [&keys](int i) { return i + 1 < keys.size() && keys.at(i + 1) == keys.at(i); };
    const auto marked = [&](int i) { return pairAfter(i) && i % 2 == 0; };
    ulong t = 300000;
    for (int scanNo = 0; scanNo < 2; ++scanNo) {
        for (int i = 0; i < keys.size(); ++i) {
            const QString text(keys.at(i));
            TimedKeys::send(QEvent::KeyPress, keyOf(keys.at(i)), text, t, i > 0 && marked(i - 1));
            TimedKeys::send(QEvent::KeyRelease, keyOf(keys.at(i)), text, t + 1, marked(i));
            t += pairAfter(i) ? 1 : 2;
        }
        t += 400;
        QTest::qWait(50);
    }
    QCOMPARE(lines(m_sale), QStringList{Soap + " x2.000"});
}

// The selling window's keypad and the settlement dialog's type their strokes into the field
// with the keys, "00" and a digit twice in a row among them.
void TestE2eHeldKeys::keypadsType()
{
    QVERIFY(logIn("branch001"));
    QVERIFY(WidgetDriver::click(m_sale, "NoCodeCash_Key"));
    auto *entry = WidgetDriver::findIn<QLineEdit>(m_sale, "NumberLineEdit");
    QTRY_COMPARE(QApplication::focusWidget(), entry);
    for (const char *key : {"Number_1", "Number_2", "Number_2", "Number_0"})
        QTest::mouseClick(WidgetDriver::findIn<QPushButton>(m_sale, key), Qt::LeftButton);
    QTRY_COMPARE(entry->text(), QStringLiteral("1220"));
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(m_sale, "Number_confirm"), Qt::LeftButton);
    QTRY_COMPARE(WidgetDriver::findIn<QWidget>(m_sale, "totalAmt")->property("text").toString(), QStringLiteral("1220.00"));

    QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
    QPointer<Checkout> c = m_sale->findChild<Checkout *>();
    QVERIFY(c);
    auto *amount = c->findChild<QLineEdit *>("txPayType1");
    QTRY_COMPARE(QApplication::focusWidget(), amount);
    for (const char *key : {"pushButton_cash_1", "pushButton_cash_3", "pushButton_cash_00"})
        QTest::mouseClick(WidgetDriver::findIn<QPushButton>(c, key), Qt::LeftButton);
    QTRY_COMPARE(amount->text(), QStringLiteral("1300"));
}

QTEST_MAIN(TestE2eHeldKeys)
#include "tst_e2e_held_keys.moc"
