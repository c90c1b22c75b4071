// What the tender rows show is what is booked, end to end on the embedded back office, in both
// editions (store001, branch001): a bill settled through the real settlement dialog, then
// returned whole or in part through the real refund dialog. The booked sale ("Sale/AddSale")
// and the booked return ("SaleReturn/AddSaleReturn") carry exactly the tenders and amounts the
// rows showed under the buttons that looked chosen, and the member's balance moves only by a
// stored-value amount that was shown. The chain edition's till takes and refunds no stored
// value.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "KolvarineConfirm.h"
#include "MemberField.h"
#include "MoneyRules/CheckoutMath.h"
#include "PayDialogDriver.h"
#include "PrintFixture.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "StringUtil.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace CheckoutMath;

namespace {

const QString Cola = QStringLiteral("6901234567892");
const QString Water = QStringLiteral("6902345678903");
const QString WaterCase = QStringLiteral("6902345678910");

// The booked tenders against the screen: each at its row's amount, cash less the change.
void compareBooked(const QJsonObject &booked, const PayScreen &screen)
{
    QCOMPARE(booked.value("payType").toString(), screen.digits);
    const double change = screen.change > 0 ? screen.change : 0;
    const struct { int kind; const char *key; } keys[] = {{Cash, "CashAmt"}, {BankCard, "BankAmt"}, {ValueCard, "PreAmt"}};
    for (const auto &k : keys)
        QCOMPARE(QString::number(booked.value(k.key).toDouble(), 'f', 2),
                 QString::number(screen.amount.value(k.kind) - (k.kind == Cash ? change : 0), 'f', 2));
}

QString memberOf(const QString &account)
{
    return account == "branch001" ? QStringLiteral("9900001") : QStringLiteral("8800004");
}

} // namespace

class TestE2eTenders : public QObject
{
    Q_OBJECT
private slots:
    void chainBillsBookWhatWasShown();
    void saleBooksTheRows_data();
    void saleBooksTheRows();
    void refundBooksTheRows_data();
    void refundBooksTheRows();

private:
    bool putMember(Sale *sale, const QString &code);
    QPointer<Checkout> openCheckout(Sale *sale);
    double balance(FilePeek &db, const QString &code);
};

bool TestE2eTenders::putMember(Sale *sale, const QString &code)
{
    enterMember(sale, code);
    const QString name = code == "9900001" ? QStringLiteral("陈静") : QStringLiteral("赵雪");
    // The balance comes with the member's details, after the name: the dialog reads it.
    return WidgetDriver::waitFor([&] {
        return WidgetDriver::findIn<QPushButton>(sale, "clientName")->text() == name
               && (code == "9900001" || !WidgetDriver::findIn<QLabel>(sale, "lbl_balance")->text().isEmpty());
    });
}

QPointer<Checkout> TestE2eTenders::openCheckout(Sale *sale)
{
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Space);
    return sale->findChild<Checkout *>();
}

double TestE2eTenders::balance(FilePeek &db, const QString &code)
{
    return db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_code = ?", {code}).toDouble();
}

// The two chain bills of the member 陈静 (100.00 stored): a cola, split pay ticked, Space in
// the cash field; three cases of water, split pay, 34.90 typed as cash, the card takes the
// rest. Each opens on cash (the chain panel has no stored-value button), books what the rows
// read, and the balance stays 100.00.
void TestE2eTenders::chainBillsBookWhatWasShown()
{
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("branch001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    QVERIFY(db.exec("UPDATE client SET pre_amt_cents = 10000, rece_amt_cents = 0 WHERE client_code = '9900001'"));
    const struct {
        QString code;
        int count;
        QStringList steps;
    } bills[] = {{Cola, 1, {"c:openGroupPay", "c:txPayType1"}}, {WaterCase, 3, {"c:openGroupPay", "1:34.90"}}};
    int n = 0;
    for (const auto &bill : bills) {
        QVERIFY(putMember(sale, "9900001"));
        till.scan(bill.code, bill.count);
        QPointer<Checkout> checkout = openCheckout(sale);
        QVERIFY(checkout);
        const QString due = WidgetDriver::findIn<QLabel>(checkout, "FAReceAmt")->text();
        QCOMPARE(readScreen(checkout).rows, "现金 " + due);
        QVERIFY(!question());
        for (const QString &s : bill.steps) {
            if (s == "c:txPayType1")
                QTest::mouseClick(WidgetDriver::findIn<QLineEdit>(checkout, "txPayType1"), Qt::LeftButton);
            else
                step(checkout, s);
        }
        const PayScreen screen = readScreen(checkout);
        QCOMPARE(screen.ticked, screen.digits);
        QCOMPARE(screen.digits, QStringLiteral("12"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
        ++n;
        QTRY_COMPARE(db.value("SELECT count(*) FROM sale_bill").toInt(), n);
        const QJsonObject booked = StringUtil::QStringToQJson(
            db.value("SELECT bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1").toString());
        compareBooked(booked, screen);
        QCOMPARE(QString::number(booked.value("CashAmt").toDouble() + booked.value("BankAmt").toDouble(), 'f', 2), due);
        QCOMPARE(balance(db, "9900001"), 100.0);
    }
    QCOMPARE(db.value("SELECT count(*) FROM sale_bill WHERE json_extract(bill_json, '$.PreAmt') > 0").toInt(), 0);
}

void TestE2eTenders::saleBooksTheRows_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("member");
    QTest::addColumn<int>("cases");          // cases of water on the bill
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("opens");      // the rows as the dialog opens, from the left
    const auto row = [](const char *account, const char *name, bool member, int cases, const QStringList &steps,
                        const QString &opens) {
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(account) == "branch001" ? "chain" : "single",
                                                              name)))
            << account << member << cases << steps << opens;
    };
    // 赵雪 (store001) holds 80.00: two cases of water (at her 95 %) are covered by it, four are not.
    const char *single = "store001";
    row(single, "member, preset", true, 2, {}, "储值卡 ");
    row(single, "member, cash", true, 2, {"F1"}, "储值卡 ");
    row(single, "member, card", true, 2, {"F2"}, "储值卡 ");
    row(single, "member, split on, card added", true, 2, {"c:openGroupPay", "c:bankShortCut"}, "储值卡 ");
    row(single, "member, split, typed, split off", true, 2, {"F4", "F2", "1:10", "F4"}, "储值卡 ");
    row(single, "member, card added and dropped", true, 2, {"F4", "F2", "F2"}, "储值卡 ");
    row(single, "member, short balance, stored value with cash", true, 4, {"q:cancel_btn"}, "储值卡 80.00|现金 ");
    row(single, "guest, split, cash typed", false, 2, {"F4", "F2", "1:30"}, "现金 ");
    row(single, "guest, card then cash", false, 2, {"F2", "F1"}, "现金 ");
    // 陈静 (branch001) holds 100.00, which the chain till neither proposes nor books.
    const char *chain = "branch001";
    row(chain, "member, preset", true, 2, {}, "现金 ");
    row(chain, "member, F3", true, 2, {"F3"}, "现金 ");
    row(chain, "member, card", true, 2, {"F2"}, "现金 ");
    row(chain, "member, split on", true, 2, {"c:openGroupPay"}, "现金 ");
    row(chain, "member, split, cash typed", true, 2, {"c:openGroupPay", "1:10"}, "现金 ");
    row(chain, "member, split, card dropped", true, 2, {"c:openGroupPay", "c:bankShortCut"}, "现金 ");
    row(chain, "member, split on and off", true, 2, {"F4", "F4"}, "现金 ");
    row(chain, "member, card, split, card typed", true, 4, {"F2", "F4", "2:5"}, "现金 ");
    row(chain, "guest, split, cash typed", false, 2, {"F4", "1:30"}, "现金 ");
}

// Each way between the tender buttons and the rows ends in a bill booked as the rows read.
void TestE2eTenders::saleBooksTheRows()
{
    QFETCH(QString, account);
    QFETCH(bool, member);
    QFETCH(int, cases);
    QFETCH(QStringList, steps);
    QFETCH(QString, opens);
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn(account);
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QString code = memberOf(account);
    if (account == "branch001")
        QVERIFY(db.exec("UPDATE client SET pre_amt_cents = 10000, rece_amt_cents = 0 WHERE client_code = '9900001'"));
    if (member)
        QVERIFY(putMember(sale, code));
    const double before = balance(db, code);
    till.scan(WaterCase, cases);
    QPointer<Checkout> checkout = openCheckout(sale);
    QVERIFY(checkout);
    QVERIFY2(readScreen(checkout).rows.startsWith(opens), qPrintable(readScreen(checkout).rows));
    for (const QString &s : steps) {
        step(checkout, s);
        if (!question()) {
            const PayScreen now = readScreen(checkout);
            QVERIFY2(now.ticked == now.digits, qPrintable(s + ": " + now.rows + " / " + now.ticked));
        }
    }
    const PayScreen screen = readScreen(checkout);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    QTRY_COMPARE(db.value("SELECT count(*) FROM sale_bill").toInt(), 1);
    const QJsonObject booked = StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill").toString());
    compareBooked(booked, screen);
    if (account == "branch001")
        QVERIFY(!screen.digits.contains('3'));
    // Paid in full: no arrears; the member's account moves by the stored value shown alone.
    const double arrears =
        money(booked.value(wire::SaleDocument.amountKey).toDouble() - booked.value("ReceAmt").toDouble());
    QCOMPARE(arrears, 0.0);
    QCOMPARE(till.dialogs.confirms, QStringList());
    QCOMPARE(QString::number(before - balance(db, code), 'f', 2),
             QString::number(screen.amount.value(ValueCard) + arrears, 'f', 2));
}

void TestE2eTenders::refundBooksTheRows_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("payment");  // the sale's steps at checkout
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("opens");        // the refund dialog's rows, as titles
    QTest::addColumn<QStringList>("typed");    // amounts the cashier types over its rows
    const auto row = [](const char *account, const char *name, const QStringList &payment, bool whole,
                        const QString &opens, const QStringList &typed = {}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                     .arg(QLatin1String(account) == "branch001" ? "chain" : "single", name,
                                          whole ? "whole" : "part")))
            << account << payment << whole << opens << typed;
    };
    // A member's bill (two colas and a water), returned whole or without the water: refunded
    // the way the bill was paid, a part from what is left of each tender; the chain till never
    // to stored value.
    // Of cash and card, the cash row is cleared and typed again (the whole bill's 1.00, or
    // less of a part): it keeps what is typed, the card row takes the rest.
    for (bool whole : {true, false}) {
        const QStringList cashTyped{whole ? "1:1" : "1:0.50"};
        row("store001", "cash", {"F1"}, whole, "现金");
        row("store001", "card", {"F2"}, whole, "银联卡");
        row("store001", "cash and card", {"F1", "F4", "F2", "1:1"}, whole, "现金|银联卡", cashTyped);
        row("store001", "stored value", {}, whole, "储值卡");
        row("branch001", "cash", {"F1"}, whole, "现金");
        row("branch001", "card", {"F2"}, whole, "银联卡");
        row("branch001", "cash and card", {"F4", "1:1"}, whole, "现金|银联卡", cashTyped);
    }
}

// A member's bill paid by cash, card, both, or stored value, returned whole or without its
// water: the refund dialog proposes a tender, the return books exactly its rows under the
// ticked buttons, and the member's balance rises only by a stored-value refund that was shown.
void TestE2eTenders::refundBooksTheRows()
{
    QFETCH(QString, account);
    QFETCH(QStringList, payment);
    QFETCH(bool, whole);
    QFETCH(QString, opens);
    QFETCH(QStringList, typed);
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn(account);
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QString code = memberOf(account);
    if (account == "branch001")
        QVERIFY(db.exec("UPDATE client SET pre_amt_cents = 10000, rece_amt_cents = 0 WHERE client_code = '9900001'"));
    QVERIFY(putMember(sale, code));
    till.scan(Cola, 2);
    till.scan(Water);
    QPointer<Checkout> checkout = openCheckout(sale);
    QVERIFY(checkout);
    for (const QString &s : payment)
        step(checkout, s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    QTRY_COMPARE(db.value("SELECT count(*) FROM sale_bill").toInt(), 1);
    const QJsonObject sold = StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill").toString());
    const double before = balance(db, code);

    auto *scanBarcode = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scanBarcode->setFocus();
    QTest::keyClick(scanBarcode, Qt::Key_F7);
    QPointer<AddSaleReturnBySale> window = sale->findChild<AddSaleReturnBySale *>();
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, sold.value(wire::SaleDocument.numberKey).toString());
    QTest::keyClick(scan, Qt::Key_Return);
    auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
    QTRY_COMPARE(table->model()->index(1, 1).data().toString(), Water);
    if (!whole) {
        table->setCurrentIndex(table->model()->index(1, 0));
        QTest::keyClick(scan, Qt::Key_Delete);
    }
    QTest::keyClick(scan, Qt::Key_Space);
    QPointer<SaleReturnCheckOut> dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    PayScreen screen = readScreen(dialog);
    QStringList titles;
    for (const QString &r : screen.rows.split('|'))
        titles << r.section(' ', 0, 0);
    QCOMPARE(titles.join('|'), opens);
    QCOMPARE(screen.ticked, screen.digits);
    const QString due = WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text();
    double shown = 0;
    for (double a : screen.amount)
        shown += a;
    QCOMPARE(QString::number(shown, 'f', 2), due);
    // Each amount typed stays as typed, whatever the other row does meanwhile.
    for (const QString &s : typed)
        step(dialog, s);
    if (!typed.isEmpty()) {
        screen = readScreen(dialog);
        for (const QString &s : typed)
            QCOMPARE(WidgetDriver::findIn<QLineEdit>(dialog, qPrintable("txPayType" + s.left(1)))->text().toDouble(),
                     s.mid(2).toDouble());
        shown = 0;
        for (double a : screen.amount)
            shown += a;
        QCOMPARE(QString::number(shown, 'f', 2), due);
    }
    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (opens == "现金" && whole) {
        // Cash handed over with 3.00 too much: the change shows, and only the cash is booked.
        step(dialog, "1:" + QString::number(due.toDouble() + 3, 'f', 2));
        screen = readScreen(dialog);
        QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "GivechangeAmt")->text(), QStringLiteral("3.00"));
        if (!shots.isEmpty())
            window->grab().save(shots + QStringLiteral("/refund_%1_change.png").arg(account));
    }
    if (!shots.isEmpty() && opens.contains('|'))
        window->grab().save(shots + QStringLiteral("/refund_%1_split_%2.png").arg(account, whole ? "whole" : "part"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY(!window);
    const QJsonObject booked = StringUtil::QStringToQJson(db.value("SELECT return_json FROM sale_return").toString());
    compareBooked(booked, screen);
    QCOMPARE(QString::number(balance(db, code) - before, 'f', 2),
             QString::number(screen.amount.value(ValueCard), 'f', 2));
}

QTEST_MAIN(TestE2eTenders)
#include "tst_e2e_tenders.moc"
