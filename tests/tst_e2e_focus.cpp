// The keyboard after a window laid over the selling window ends, end to end through the real
// windows on the embedded back office (store001): each window is opened and ended with the
// keys a cashier uses, then the next scan goes to whatever holds the keys, as a scanner's
// does, and must land on the bill; a shortcut key must work as well.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "FocusKeeper.h"
#include "LockScreen.h"
#include "PrintFixture.h"
#include "Print/Print.h"
#include "Report/SaleReportForm.h"
#include "Sale/Sale.h"
#include "Sale/TableModelFactory.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "WidgetDriver.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QtTest>

namespace {

const QString Cola = QStringLiteral("6901234567892");

QWidget *keys()
{
    return QApplication::focusWidget();
}

// A scanner types the code and Return into whatever holds the keys.
void scanIntoFocus(const QString &code)
{
    QWidget *target = keys();
    QVERIFY2(target, "nothing holds the keys");
    QTest::keyClicks(target, code);
    QTest::keyClick(keys(), Qt::Key_Return);
}

int cartLines(Sale *sale)
{
    const QAbstractItemModel *cart = WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model();
    int lines = 0;
    for (int row = 0; row < cart->rowCount(); ++row)
        if (!cart->index(row, CartModelColumns::ProductId).data().toString().isEmpty())
            ++lines;
    return lines;
}

// The windows of the table below, each opened and ended by its keys.
enum class Over { FreeReturnInCash, ReturnClosed, LockScreen, SalesQuery, ShortcutHelp, ProductQuery, GoodsNotices, NewMember };

} // namespace

Q_DECLARE_METATYPE(Over)

class TestE2eFocus : public QObject
{
    Q_OBJECT
private slots:
    void scanFieldAfterWindow_data();
    void scanFieldAfterWindow();
    void salesQueryBillsByKeys();

private:
    void openAndEnd(Sale *sale, Over window);
    void openByKeyAndEscape(Sale *sale, Qt::Key key, const char *objectName);
};

void TestE2eFocus::scanFieldAfterWindow_data()
{
    QTest::addColumn<Over>("window");
    QTest::newRow("free return refunded in cash") << Over::FreeReturnInCash;
    QTest::newRow("return window closed") << Over::ReturnClosed;
    QTest::newRow("lock screen") << Over::LockScreen;
    QTest::newRow("sales query") << Over::SalesQuery;
    QTest::newRow("shortcut help") << Over::ShortcutHelp;
    QTest::newRow("product query") << Over::ProductQuery;
    QTest::newRow("goods notices") << Over::GoodsNotices;
    QTest::newRow("new member") << Over::NewMember;
}

// The window a key of the selling window opens, found by its object name, closed by Esc.
void TestE2eFocus::openByKeyAndEscape(Sale *sale, Qt::Key key, const char *objectName)
{
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode"), key);
    QPointer<QWidget> window = sale->findChild<QWidget *>(QLatin1String(objectName));
    QVERIFY(window);
    QTest::keyClick(keys(), Qt::Key_Escape);
    QTRY_VERIFY(!window || !window->isVisible());
}

void TestE2eFocus::openAndEnd(Sale *sale, Over window)
{
    QWidget *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    switch (window) {
    case Over::FreeReturnInCash: {
        QTest::keyClick(scan, Qt::Key_F7);
        QPointer<AddSaleReturnBySale> returns = sale->findChild<AddSaleReturnBySale *>();
        QVERIFY(returns);
        QTest::keyClick(keys(), Qt::Key_F1);
        auto *returnScan = WidgetDriver::findIn<QLineEdit>(returns, "scanBarcodeOrBillNo");
        QTest::keyClicks(returnScan, Cola);
        QTest::keyClick(returnScan, Qt::Key_Return);
        QTest::keyClick(keys(), Qt::Key_Space);
        QPointer<SaleReturnCheckOut> refund = returns->findChild<SaleReturnCheckOut *>();
        QVERIFY(refund);
        QCOMPARE(WidgetDriver::findIn<QLabel>(refund, "txPayType1Title")->text(), QStringLiteral("现金"));
        QTest::keyClick(keys(), Qt::Key_Space);
        QTRY_VERIFY(!returns);
        break;
    }
    case Over::ReturnClosed: {
        QTest::keyClick(scan, Qt::Key_F7);
        QPointer<AddSaleReturnBySale> returns = sale->findChild<AddSaleReturnBySale *>();
        QVERIFY(returns);
        QTest::keyClick(keys(), Qt::Key_Escape);
        QTRY_VERIFY(!returns);
        break;
    }
    case Over::LockScreen: {
        QTest::keyClick(scan, Qt::Key_L, Qt::ControlModifier);
        QPointer<LockScreen> lock = sale->findChild<LockScreen *>();
        QVERIFY(lock);
        QCOMPARE(keys(), WidgetDriver::findIn<QLineEdit>(lock, "lockPassword"));
        QTest::keyClicks(keys(), "583027");
        QTest::keyClick(keys(), Qt::Key_Return);
        QTRY_VERIFY(!lock);
        break;
    }
    case Over::SalesQuery: {
        QTest::keyClick(scan, Qt::Key_F5);
        QPointer<SaleReportForm> query = sale->findChild<SaleReportForm *>();
        QVERIFY(query);
        QTest::keyClick(keys(), Qt::Key_Down);
        QTest::keyClick(keys(), Qt::Key_Escape);
        QTRY_VERIFY(!query);
        break;
    }
    case Over::ShortcutHelp:
        openByKeyAndEscape(sale, Qt::Key_F1, "ShortCutsForm");
        break;
    case Over::GoodsNotices:
        openByKeyAndEscape(sale, Qt::Key_F6, "GoodsNotices");
        break;
    case Over::NewMember:
        openByKeyAndEscape(sale, Qt::Key_F3, "AddClient");
        break;
    case Over::ProductQuery:
        openByKeyAndEscape(sale, Qt::Key_F4, "queryproduct");
        break;
    }
}

void TestE2eFocus::scanFieldAfterWindow()
{
    QFETCH(Over, window);
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    // What the selling window's constructor installs.
    QVERIFY(FocusKeeper::install(sale));
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    QCOMPARE(keys(), scan);

    openAndEnd(sale, window);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(keys(), static_cast<QWidget *>(scan));

    // The next scan lands on the bill, and the lock key works again.
    scanIntoFocus(Cola);
    QTRY_COMPARE(cartLines(sale), 1);
    QCOMPARE(keys(), static_cast<QWidget *>(scan));
    QTest::keyClick(keys(), Qt::Key_L, Qt::ControlModifier);
    QPointer<LockScreen> lock = sale->findChild<LockScreen *>();
    QVERIFY(lock);
    QTest::keyClicks(keys(), "583027");
    QTest::keyClick(keys(), Qt::Key_Return);
    QTRY_VERIFY(!lock);
    QTRY_COMPARE(keys(), static_cast<QWidget *>(scan));

    // Done with the bill: every line deleted.
    QTest::keyClick(keys(), Qt::Key_Delete, Qt::ControlModifier);
}

void TestE2eFocus::salesQueryBillsByKeys()
{
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    FocusKeeper::install(sale);
    // Three bills of today.
    for (int bill = 0; bill < 3; ++bill) {
        till.scan(Cola);
        QTest::keyClick(keys(), Qt::Key_Space);
        QWidget *cash = QApplication::focusWidget();
        QVERIFY(cash);
        QTest::keyClicks(cash, "10");
        QTest::keyClick(cash, Qt::Key_Return);
        QTRY_COMPARE(cartLines(sale), 0);
    }
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    QTRY_COMPARE(keys(), static_cast<QWidget *>(scan));
    QTest::keyClick(scan, Qt::Key_F5);
    QPointer<SaleReportForm> query = sale->findChild<SaleReportForm *>();
    QVERIFY(query);
    auto *bills = WidgetDriver::findIn<QListWidget>(query, "listwidSaleList");
    QTRY_VERIFY(bills->count() >= 3);
    QCOMPARE(bills->currentRow(), 0);
    auto *billNo = WidgetDriver::findIn<QLabel>(query, "lblSaleNo");
    const QString first = billNo ? billNo->text() : QString();

    QTest::keyClick(keys(), Qt::Key_Down);
    QCOMPARE(bills->currentRow(), 1);
    QTest::keyClick(keys(), Qt::Key_Down);
    QCOMPARE(bills->currentRow(), 2);
    QTest::keyClick(keys(), Qt::Key_Up);
    QCOMPARE(bills->currentRow(), 1);
    if (billNo)
        QVERIFY(billNo->text() != first);
    // Return shows the bill also over the statistics.
    QTest::keyClick(keys(), Qt::Key_Return);
    QCOMPARE(bills->currentRow(), 1);
    QTest::keyClick(keys(), Qt::Key_Escape);
    QTRY_VERIFY(!query);
    QTRY_COMPARE(keys(), static_cast<QWidget *>(scan));
}

QTEST_MAIN(TestE2eFocus)
#include "tst_e2e_focus.moc"
