// A member's account after a return, through the real windows on the embedded back office:
// the selling window reads it again once the return is booked, so its member area and what
// the settlement offers her are what the books hold, not what they held when she was put on
// the bill.
// - store001: 李强 owes 30.00; a free return of two packs of tissues onto his account clears
//   the debt and leaves him 1.80. The area shows 1.80 and no debt, and a bill he pays short in
//   cash is refused: a member who holds stored value runs no arrears. Nothing is booked.
// - branch001 (the chain till, no stored value): 陈静 owes what she left on a bill; the bill
//   comes back and its owed part clears her debt. The area's figures (read by the settlement
//   though the chain layout hides them) show nothing owed, and the next bill owes only its own
//   shortfall.
// - The slip of a member's bill tells her debt as the office booked it, also where the till's
//   view was stale.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "KolvarineConfirm.h"
#include "MemberField.h"
#include "MoneyRules/CheckoutMath.h"
#include "OpenQuestion.h"
#include "PayDialogDriver.h"
#include "PrintFixture.h"
#include "ReturnWindow.h"
#include "Client/SelectClientCheckOut.h"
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
#include <QTextCodec>
#include <QtTest>

namespace {

const QString Tissues = QStringLiteral("6907890123458");    // 15.90
const QString Crackers = QStringLiteral("6905678901236");   // 12.80
const QString CardHoldsMoney = QStringLiteral("【提醒内容】储值卡有余额，不允许欠款结算");

QString text(QWidget *root, const char *name)
{
    QWidget *w = WidgetDriver::findIn<QWidget>(root, name);
    return w ? w->property("text").toString() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// The member area's balance as the settlement reads it: the amount and its caption.
QString area(Sale *sale)
{
    return text(sale, "lbl_balance_title") + QLatin1Char(' ') + text(sale, "lbl_balance");
}

qint64 cents(double value)
{
    return qRound64(value * 100);
}

double account(CounterFixture &till, const QString &code)
{
    return FilePeek(till.officeDb()).value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_code = ?", {code}).toDouble();
}

int bills(CounterFixture &till)
{
    return FilePeek(till.officeDb()).value("SELECT count(*) FROM sale_bill").toInt();
}

QJsonObject lastBill(CounterFixture &till)
{
    return StringUtil::QStringToQJson(
        FilePeek(till.officeDb()).value("SELECT bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1").toString());
}

// The member on the bill with her account as the area shows it.
bool putMember(Sale *sale, const QString &code, const QString &name, const QString &shown)
{
    enterMember(sale, code);
    return WidgetDriver::waitFor([&] { return text(sale, "clientName") == name && area(sale) == shown; });
}

QPointer<Checkout> openCheckout(Sale *sale)
{
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Space);
    return sale->findChild<Checkout *>();
}

// The cashier's cash typed over what the focused field proposes (Ctrl+A, the amount), then
// Return.
void payInCash(const QString &amount)
{
    QWidget *field = QApplication::focusWidget();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, amount);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

} // namespace

class TestE2eAccountAfterReturn : public QObject
{
    Q_OBJECT
private slots:
    void singleStoreRefusesArrearsOnTheReturnedMoney();
    void chainTillOwesOnlyTheNewShortfall();
    void slipTellsTheDebtAsBooked();
};

void TestE2eAccountAfterReturn::singleStoreRefusesArrearsOnTheReturnedMoney()
{
    CounterFixture till;
    // 李强 owes 30.00 and holds nothing.
    QVERIFY(FilePeek(till.officeDb()).exec("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = 3000 WHERE client_code = '8800002'"));
    auto spooler = PrintFixture::installReceiptSpooler();
    QPointer<Sale> sale = till.logIn(QStringLiteral("store001"));
    QVERIFY(sale);
    QVERIFY2(putMember(sale, "8800002", "李强", "欠款 30.00"), qPrintable(area(sale)));

    // F7, F1: two packs of tissues come back without a bill.
    QPointer<AddSaleReturnBySale> window = ReturnWindow::open(sale);
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClick(scan, Qt::Key_F1);
    for (int i = 0; i < 2; ++i) {
        scan->clear();
        QTest::keyClicks(scan, Tissues);
        QTest::keyClick(scan, Qt::Key_Return);
    }
    QCOMPARE(text(window, "fareceAmt"), QStringLiteral("31.80"));
    QTest::keyClick(scan, Qt::Key_Space);
    QPointer<SaleReturnCheckOut> dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    // F3: 李强 from the member list, 加入; the refund goes onto his account.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    QPointer<SelectClientCheckOut> picker = dialog->findChild<SelectClientCheckOut *>();
    QVERIFY(picker);
    auto *search = WidgetDriver::findIn<QLineEdit>(picker, "tx_search");
    QTRY_COMPARE(QApplication::focusWidget(), search);
    QTest::keyClicks(search, "8800002");
    QTest::keyClick(search, Qt::Key_Return);
    auto *members = WidgetDriver::findIn<QTableView>(picker, "clientTableView");
    QTRY_COMPARE(members->model()->index(0, 0).data().toString(), QStringLiteral("8800002"));
    members->setCurrentIndex(members->model()->index(0, 0));
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(picker, "addClient"), Qt::LeftButton);
    QVERIFY(WidgetDriver::waitFor([&] { return picker.isNull(); }));
    dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QCOMPARE(readScreen(dialog).rows, QStringLiteral("储值卡 31.80"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY2(WidgetDriver::waitFor([&] { return !window; }, 10000),
             qPrintable(till.dialogs.banners.isEmpty() ? QString() : till.dialogs.banners.last().second));
    // The debt cleared and 1.80 on his card.
    QCOMPARE(cents(account(till, "8800002")), 180);

    // Back in the selling window, him still on the bill: his account as the books hold it.
    QVERIFY2(WidgetDriver::waitFor([&] { return area(sale) == QStringLiteral("余额 1.80"); }), qPrintable(area(sale)));
    QCOMPARE(text(sale, "lblBalanceType"), QStringLiteral("1"));

    // Crackers paid 2.80 in cash: refused, nothing booked.
    const int before = bills(till);
    till.scan(Crackers);
    QPointer<Checkout> checkout = openCheckout(sale);
    QVERIFY(checkout);
    // His 1.80 does not cover 12.80: the settlement asks first; closed unanswered, cash alone.
    QVERIFY(WidgetDriver::waitFor([] { return question() != nullptr; }));
    KolvarineConfirm *shortBalance = question();
    QCOMPARE(WidgetDriver::findIn<QLabel>(shortBalance, "confirm_text")->text(), QStringLiteral("当前会员余额不足"));
    QVERIFY(QTest::qWaitFor([shortBalance] { return shortBalance->isActiveWindow(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([] { return question() == nullptr && QApplication::activeWindow(); }));
    QCOMPARE(readScreen(checkout).rows, QStringLiteral("现金 12.80"));
    till.dialogs.clear();
    payInCash(QStringLiteral("2.80"));
    QVERIFY2(till.dialogs.hasBanner(2, CardHoldsMoney), qPrintable(readScreen(checkout).rows));
    QCOMPARE(till.dialogs.confirms, QStringList());
    QVERIFY(checkout);
    QCOMPARE(bills(till), before);
    QCOMPARE(cents(account(till, "8800002")), 180);
}

void TestE2eAccountAfterReturn::chainTillOwesOnlyTheNewShortfall()
{
    CounterFixture till;
    // 陈静 holds nothing and owes nothing.
    QVERIFY(FilePeek(till.officeDb()).exec("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = 0 WHERE client_code = '9900001'"));
    auto spooler = PrintFixture::installReceiptSpooler();
    QPointer<Sale> sale = till.logIn(QStringLiteral("branch001"));
    QVERIFY(sale);

    // Two packs of tissues, 1.00 paid in cash, the rest owed (the question answered 继续结算).
    QVERIFY2(putMember(sale, "9900001", "陈静", "余额 0.00"), qPrintable(area(sale)));
    till.scan(Tissues, 2);
    QPointer<Checkout> checkout = openCheckout(sale);
    QVERIFY(checkout);
    step(checkout, "1:1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    const QJsonObject sold = lastBill(till);
    const qint64 owed = cents(sold.value(wire::SaleDocument.amountKey).toDouble()) - 100;
    QVERIFY(owed > 0);
    QCOMPARE(cents(account(till, "9900001")), -owed);

    // She comes back with the bill: on the bill she owes it.
    const QString owedText = QString::number(owed / 100.0, 'f', 2);
    QVERIFY2(putMember(sale, "9900001", "陈静", "欠款 " + owedText), qPrintable(area(sale)));
    QPointer<AddSaleReturnBySale> window = ReturnWindow::open(sale);
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    scan->setFocus();
    QTest::keyClicks(scan, sold.value("SaleNo").toString());
    QTest::keyClick(scan, Qt::Key_Return);
    QTRY_VERIFY(!WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model()->index(0, 10).data().toString().isEmpty());
    QTest::keyClick(scan, Qt::Key_Space);
    QPointer<SaleReturnCheckOut> dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    // The cash paid goes back in cash; the owed part only clears her debt.
    QCOMPARE(readScreen(dialog).rows, QStringLiteral("现金 1.00"));
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    QVERIFY2(WidgetDriver::waitFor([&] { return !window; }, 10000),
             qPrintable(till.dialogs.banners.isEmpty() ? QString() : till.dialogs.banners.last().second));
    QCOMPARE(cents(account(till, "9900001")), 0);
    QVERIFY2(WidgetDriver::waitFor([&] { return area(sale) == QStringLiteral("余额 0.00"); }), qPrintable(area(sale)));

    // Crackers, 2.80 in cash: she owes this bill's shortfall, and only that.
    till.scan(Crackers);
    checkout = openCheckout(sale);
    QVERIFY(checkout);
    const double due = WidgetDriver::findIn<QLabel>(checkout, "FAReceAmt")->text().toDouble();
    const qint64 shortfall = cents(due) - 280;
    QVERIFY(shortfall > 0);
    till.dialogs.clear();
    payInCash(QStringLiteral("2.80"));
    QCOMPARE(till.dialogs.confirms, QStringList{CheckoutMath::arrearsQuestion(shortfall / 100.0)});
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    QCOMPARE(cents(account(till, "9900001")), -shortfall);
}

// 李强 is put on the bill owing 30.00; behind the till's back the office staff take 20.00 of
// his debt off. Crackers paid in full in cash: the till would print the 30.00 it believed,
// the office's answer to the sale says 10.00, and the slip prints that.
void TestE2eAccountAfterReturn::slipTellsTheDebtAsBooked()
{
    CounterFixture till;
    QVERIFY(FilePeek(till.officeDb()).exec("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = 3000 WHERE client_code = '8800002'"));
    auto spooler = PrintFixture::installReceiptSpooler();
    QPointer<Sale> sale = till.logIn(QStringLiteral("store001"));
    QVERIFY(sale);
    QVERIFY2(putMember(sale, "8800002", "李强", "欠款 30.00"), qPrintable(area(sale)));
    QVERIFY(FilePeek(till.officeDb()).exec("UPDATE client SET rece_amt_cents = 1000 WHERE client_code = '8800002'"));
    till.openBooks();
    till.scan(Crackers);
    till.dialogs.queueConfirmAnswer(0);   // "当前会员没有余额": 取消
    QPointer<Checkout> checkout = openCheckout(sale);
    QVERIFY(checkout);
    QCOMPARE(readScreen(checkout).rows, QStringLiteral("现金 12.80"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    const QString saleNo = lastBill(till).value("SaleNo").toString();
    QVERIFY(!saleNo.isEmpty());
    QVERIFY(WidgetDriver::waitFor([&] { return spooler->printed().contains(saleNo.toLatin1()); }, 10000));
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    const QByteArray printed = spooler->printed();
    QVERIFY2(printed.contains(gbk->fromUnicode(QStringLiteral("实时欠款：10.00"))), gbk->toUnicode(printed).toUtf8().constData());
    QVERIFY(!printed.contains(gbk->fromUnicode(QStringLiteral("实时欠款：30.00"))));
    QCOMPARE(cents(account(till, "8800002")), -1000);
}

QTEST_MAIN(TestE2eAccountAfterReturn)
#include "tst_e2e_account_after_return.moc"
