// One sale end to end through the real windows on the embedded back office (store001):
// login, three products scanned, checkout, cash with change; the bill the back office keeps
// is what the dialog and the selling window showed, the sale receipt with its number reaches
// the printer, the cart is empty and the cashier scans again; "打印上一单" prints the bill
// once more.
#include "AppProperty.h"
#include "AppStartup.h"
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "LoginForm.h"
#include "PrintFixture.h"
#include "Print/Print.h"
#include "Sale/Checkout.h"
#include "Sale/PendingBills.h"
#include "Sale/Sale.h"
#include "ScriptedDialogs.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "WidgetDriver.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QtTest>

class TestE2eCheckout : public QObject
{
    Q_OBJECT
private slots:
    void saleFromScanToReceipt();

private:
    Sale *logIn(TestHome &home);
    void scan(Sale *sale, const QString &code);
    QByteArray printed() const;

    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    QPointer<QWidget> m_accountWindow;
    QPointer<QWidget> m_employeeWindow;
};

Sale *TestE2eCheckout::logIn(TestHome &home)
{
    home.createLoginDb(true);
    AppProperty::LoginWin = new LoginForm(0, nullptr);
    createKeyBoard();
    AppProperty::LoginWin->show();
    m_accountWindow = AppProperty::LoginWin.data();
    if (!WidgetDriver::typeInto(m_accountWindow, "userName", "store001")
        || !WidgetDriver::typeInto(m_accountWindow, "password", "888888")
        || !WidgetDriver::click(m_accountWindow, "login_btn")
        || !WidgetDriver::waitFor([this] { return AppProperty::LoginWin && AppProperty::LoginWin != m_accountWindow; },
                                  20000))
        return nullptr;
    m_employeeWindow = AppProperty::LoginWin.data();
    if (!WidgetDriver::typeInto(m_employeeWindow, "userName", "1001")
        || !WidgetDriver::typeInto(m_employeeWindow, "password", "583027")
        || !WidgetDriver::click(m_employeeWindow, "login_btn")
        || !WidgetDriver::waitFor([] { return qobject_cast<Sale *>(AppProperty::MainWin) != nullptr; }))
        return nullptr;
    auto *sale = qobject_cast<Sale *>(AppProperty::MainWin);
    QApplication::setActiveWindow(sale);
    if (!QTest::qWaitForWindowActive(sale))
        return nullptr;
    return sale;
}

void TestE2eCheckout::scan(Sale *sale, const QString &code)
{
    auto *field = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    field->setFocus();
    QTest::keyClicks(field, code);
    QTest::keyClick(field, Qt::Key_Return);
}

QByteArray TestE2eCheckout::printed() const
{
    QByteArray all;
    for (const auto &job : m_spooler->jobs())
        all += job.data;
    return all;
}

void TestE2eCheckout::saleFromScanToReceipt()
{
    TestHome home;
    ScriptedDialogs dialogs;
    EmbeddedOffice office(home.filePath("office"));
    m_spooler = std::make_shared<PrintFixture::FakeSpooler>();
    m_spooler->defaultName = QStringLiteral("小票机");
    Spooler::setInstance(m_spooler);
    Print::setPictureSettleMs(0);
    PrintFixture::setPrinters({}, {}, {});

    Sale *sale = logIn(home);
    QVERIFY(sale);
    const auto text = [sale](const char *name) {
        return WidgetDriver::findIn<QWidget>(sale, name)->property("text").toString();
    };
    scan(sale, "6901234567892");   // cola 3.00
    scan(sale, "6903456789014");   // iced tea at its special price 2.50
    scan(sale, "6902345678903");   // water 2.00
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
    FilePeek db(office.office().databasePath());
    QCOMPARE(db.value("SELECT count(*) FROM sale_bill").toInt(), 1);
    const QString saleNo = db.value("SELECT sale_no FROM sale_bill").toString();
    QVERIFY(!saleNo.isEmpty());
    const QJsonObject bill = StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill").toString());
    QCOMPARE(bill.value("SaleAmt").toDouble(), 7.5);
    QCOMPARE(bill.value("FAReceAmt").toDouble(), due.toDouble());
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
    QVERIFY(dialogs.hasBanner(1, "已提交打印"));
    QVERIFY(WidgetDriver::waitFor([&] { return printed().count(saleNo.toLatin1()) > once; }, 10000));
    QVERIFY2(dialogs.alerts.isEmpty(), qPrintable(dialogs.alerts.join('|')));
    QVERIFY(!dialogs.hasBanner(3, "保存销售单失败"));

    if (AppProperty::KeyBoard) {
        AppProperty::KeyBoard->setParent(nullptr);
        delete AppProperty::KeyBoard.data();
    }
    delete sale;
    AppProperty::MainWin = nullptr;
    delete m_employeeWindow.data();
    delete m_accountWindow.data();
    AppProperty::LoginWin = nullptr;
    Spooler::setInstance(nullptr);
}

QTEST_MAIN(TestE2eCheckout)
#include "tst_e2e_checkout.moc"
