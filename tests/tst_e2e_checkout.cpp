// One sale end to end through the real windows on the embedded back office (store001):
// login, three products scanned, checkout, cash with change; the bill the back office keeps
// is what the dialog and the selling window showed, the sale receipt with its number reaches
// the printer, the cart is empty and the cashier scans again; "打印上一单" prints the bill
// once more.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "PrintFixture.h"
#include "Print/Print.h"
#include "Sale/Checkout.h"
#include "Ledger/PendingBills.h"
#include "Sale/Sale.h"
#include "StringUtil.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

class TestE2eCheckout : public QObject
{
    Q_OBJECT
private slots:
    void saleFromScanToReceipt();
    void offlineCheckoutPrintsAsLastRead();

private:
    QByteArray printed() const;

    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
};

QByteArray TestE2eCheckout::printed() const
{
    return m_spooler->printed();
}

void TestE2eCheckout::saleFromScanToReceipt()
{
    CounterFixture till;
    m_spooler = PrintFixture::installReceiptSpooler();

    // This bill scans coded goods only: no wait for the no-code product.
    Sale *sale = till.logIn("store001", 0);
    QVERIFY(sale);
    const auto text = [sale](const char *name) {
        return WidgetDriver::findIn<QWidget>(sale, name)->property("text").toString();
    };
    till.scan("6901234567892");   // cola 3.00
    till.scan("6903456789014");   // iced tea at its special price 2.50
    till.scan("6902345678903");   // water 2.00
    const QAbstractItemModel *cart = WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model();
    QList<QStringList> shownLines;
    for (int row = 0; row < 3; ++row) {
        QStringList cells;
        for (int column : {1, 4, 5, 7, 8})
            cells << cart->index(row, column).data().toString();
        shownLines << cells;
    }
    QCOMPARE(text("totalAmt"), QString("7.50"));

    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    auto *dialog = sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QPointer<Checkout> alive(dialog);
    const QString due = WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text();
    auto *cash = WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1");
    QCOMPARE(QApplication::focusWidget(), cash);
    QTest::keyClicks(cash, "20");   // typing replaces the amount shown
    const QString change = WidgetDriver::findIn<QLabel>(dialog, "GivechangeAmt")->text();
    QCOMPARE(change.toDouble(), 20.0 - due.toDouble());
    QTest::keyClick(dialog, Qt::Key_Return);
    // The single-store edition first marks the coupons used and asks for coupon receipts.
    QVERIFY(WidgetDriver::waitFor([&] { return !alive; }, 10000));

    // The bill the back office keeps.
    FilePeek db(till.officeDb());
    QCOMPARE(db.value("SELECT count(*) FROM sale_bill").toInt(), 1);
    const QString saleNo = db.value("SELECT sale_no FROM sale_bill").toString();
    QVERIFY(!saleNo.isEmpty());
    const QJsonObject bill = StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill").toString());
    QCOMPARE(bill.value("SaleAmt").toDouble(), 7.5);
    QCOMPARE(bill.value(wire::SaleDocument.amountKey).toDouble(), due.toDouble());
    QCOMPARE(bill.value("CashAmt").toDouble(), due.toDouble());
    QCOMPARE(bill.value("GivechangeAmt").toDouble(), change.toDouble());
    QCOMPARE(bill.value("payType").toString(), QString("1"));
    QCOMPARE(bill.value("ProductCount").toDouble(), 3.0);
    const QJsonArray savedLines = bill.value("ProductList").toArray();
    QCOMPARE(savedLines.size(), 3);
    for (int row = 0; row < 3; ++row) {
        const QJsonObject line = savedLines.at(row).toObject();
        QCOMPARE(QStringList({line.value("BarCode").toString(), QString::number(line.value("SaleCount").toDouble(), 'f', 3),
                              QString::number(line.value("SalePrice").toDouble(), 'f', 2),
                              QString::number(line.value("DiscountPrice").toDouble(), 'f', 2),
                              QString::number(line.value("SaleAmt").toDouble(), 'f', 2)}),
                 shownLines.at(row));
    }
    QCOMPARE(db.value("SELECT count(*) FROM sale_line").toInt(), 3);
    QCOMPARE(PendingBills().count(), 0);

    // The receipt with the bill's number reached the window's printer; the cart is empty and
    // the cashier scans the next bill.
    QVERIFY(WidgetDriver::waitFor([&] { return printed().contains(saleNo.toLatin1()); }, 10000));
    QCOMPARE(text("totalAmt"), QString("0.00"));
    QCOMPARE(cart->index(0, 2).data().toString(), QString());
    QVERIFY(!WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->selectionModel()->hasSelection());
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("scanBarcode"));

    // "打印上一单" prints that bill again.
    const int once = printed().count(saleNo.toLatin1());
    QVERIFY(WidgetDriver::click(sale, "printLast"));
    QVERIFY(till.dialogs.hasBanner(1, "已提交打印"));
    QVERIFY(WidgetDriver::waitFor([&] { return printed().count(saleNo.toLatin1()) > once; }, 10000));
    QVERIFY2(till.dialogs.alerts.isEmpty(), qPrintable(till.dialogs.alerts.join('|')));
    QVERIFY(!till.dialogs.hasBanner(3, "保存销售单失败"));
}

// The counter read the store's settings (print after settling) while online; the back office
// then cannot be reached. A checkout opened now still prints after settling, by the same
// settings.
void TestE2eCheckout::offlineCheckoutPrintsAsLastRead()
{
    CounterFixture till;
    m_spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    const auto openCheckout = [sale]() -> Checkout * {
        if (!WidgetDriver::typeInto(sale, "noCodeCash", "12"))
            return nullptr;
        QTest::keyClick(WidgetDriver::findIn<QLineEdit>(sale, "noCodeCash"), Qt::Key_Return);
        if (!WidgetDriver::click(sale, "checkoutButton"))
            return nullptr;
        return sale->findChild<Checkout *>();
    };
    const auto printOn = [](Checkout *c) {
        const QString look = c->findChild<QPushButton *>("openPrint")->styleSheet();
        return look.contains("chose.png") && !look.contains("nochose.png");
    };
    QPointer<Checkout> c = openCheckout();
    QVERIFY(c);
    QVERIFY(printOn(c));
    QTest::keyClick(c.data(), Qt::Key_Escape);
    QTRY_VERIFY(c.isNull());

    till.backOffice().setReachable(false);
    c = openCheckout();
    QVERIFY(c);
    QVERIFY(printOn(c));
    QSignalSpy settled(c.data(), &Checkout::checkoutAmt);
    QTest::keyClick(c.data(), Qt::Key_Return);
    QTRY_COMPARE(settled.count(), 1);
    const QJsonObject record = settled.first().first().toJsonObject();
    QCOMPARE(record.value("IsPrint").toBool(), true);
    QCOMPARE(record.value("PrintSet").toObject().value("NowPrint").toInt(), 1);
}

QTEST_MAIN(TestE2eCheckout)
#include "tst_e2e_checkout.moc"
