// Returns end to end through the real windows on the embedded back office (store001): a bill
// sold through the selling window and its checkout, then the return window opened over the
// selling window, the bill found by its number, a line lowered in the line editor, Space,
// cash: the return is booked, the stock follows, the receipt with the return's number
// reaches the printer. Again for the rest; a third time there is nothing left to return.
// A lost reply: the return is kept, sent again under its key and booked once.
#include "AppProperty.h"
#include "BoDemoBills.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "KeyedQuestions.h"
#include "KolvarineAlert.h"
#include "MainControl.h"
#include "PrintFixture.h"
#include "Print/Print.h"
#include "Sale/Checkout.h"
#include "Ledger/PendingBills.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "SaleReturn/SelectSaleList.h"
#include "StringUtil.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <mutex>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

const QString Cola = QStringLiteral("6901234567892");    // 3.00
const QString Water = QStringLiteral("6902345678903");   // 2.00
const QString Shots = QStringLiteral("/work/shots/returns26/");

// The embedded back office as the broker's channel; it can lose the replies of the next
// returns it books.
class LosingOffice
{
public:
    explicit LosingOffice(EmbeddedBackOffice &office) : m_office(office)
    {
        MainControl::setChannel(
            [this](const QString &s, const QString &m, const QString &p, const QString &r) {
                const QString reply = m_office.post(s, m, p, r);
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_counts[m];
                if (m == QLatin1String(wire::ReturnDocument.method) && m_lose > 0) {
                    --m_lose;
                    return QString();
                }
                return reply;
            },
            [this] { return m_office.isReachable(); });
    }
    ~LosingOffice() { usePlainChannel(m_office); }
    void loseReturns(int n)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lose = n;
    }
    int count(const QString &method)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts.value(method);
    }

private:
    EmbeddedBackOffice &m_office;
    std::mutex m_mutex;
    QHash<QString, int> m_counts;
    int m_lose = 0;
};

void clickCell(QTableView *table, int row, int column)
{
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

} // namespace

class TestE2eReturn : public QObject
{
    Q_OBJECT
private slots:
    void returnAgainstABillInParts();
    void memberBillWholeAndFreeReturnForAMember();
    void freeReturnTakesNoMorePointsThanSheHolds();
    void returnCommandNeedsThePermission();
    void wholeCashBillRefundedInCash_data();
    void wholeCashBillRefundedInCash();
    void refundCappedAtWhatTheLineTook();
    void partialReturnOfADiscountedBillByACashier();
    void escapeNeverVoidsAFailedReturn();

private:
    QString sellColaAndWater(Sale *sale, int colas);
    AddSaleReturnBySale *openReturn(Sale *sale);
    void settleInCash(AddSaleReturnBySale *window);

    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
};

QString TestE2eReturn::sellColaAndWater(Sale *sale, int colas)
{
    SellingCounter::scan(Cola, colas);
    SellingCounter::scan(Water);
    if (!WidgetDriver::click(sale, "checkoutButton"))
        return QString();
    auto *dialog = sale->findChild<Checkout *>();
    if (!dialog)
        return QString();
    QPointer<Checkout> alive(dialog);
    QTest::keyClicks(WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1"), "50");
    QTest::keyClick(dialog, Qt::Key_Return);
    WidgetDriver::waitFor([&] { return !alive; }, 10000);
    return PendingBills().count() == 0 ? QStringLiteral("ok") : QString();
}

AddSaleReturnBySale *TestE2eReturn::openReturn(Sale *sale)
{
    // F7 on the selling window: the return window over it, its scan box focused.
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_F7);
    auto *window = sale->findChild<AddSaleReturnBySale *>();
    if (window && QApplication::focusWidget() != WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"))
        return nullptr;
    return window;
}

void TestE2eReturn::settleInCash(AddSaleReturnBySale *window)
{
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "txPayType1Title")->text(), QStringLiteral("现金"));
    QCOMPARE(QApplication::focusWidget(), WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1"));
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
}

void TestE2eReturn::returnAgainstABillInParts()
{
    QDir().mkpath(Shots);
    CounterFixture till;
    m_spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001", 0);
    QVERIFY(sale);
    LosingOffice counting(till.backOffice());

    QCOMPARE(sellColaAndWater(sale, 3), QStringLiteral("ok"));
    FilePeek db(till.officeDb());
    const QString saleNo = db.value("SELECT sale_no FROM sale_bill").toString();
    const QString saleId = db.value("SELECT sale_id FROM sale_bill").toString();
    QVERIFY(!saleNo.isEmpty());
    const QString colaId = db.value("SELECT product_id FROM sale_line WHERE bar_code = ?", {Cola}).toString();
    const double colaStock = db.value("SELECT cur_store_count FROM product WHERE product_id = ?", {colaId}).toDouble();

    // A cola in the next customer's cart shows the stock the return raises.
    till.scan(Cola);
    const QAbstractItemModel *cart = WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model();
    const double cartStock = cart->index(0, 13).data().toString().toDouble();

    // First return: two of the three colas.
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    QSignalSpy returned(window.data(), &AddSaleReturnBySale::signal_returnProInfo);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, saleNo);
    QTest::keyClick(scan, Qt::Key_Return);
    auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
    const QAbstractItemModel *lines = table->model();
    QCOMPARE(lines->index(0, 2).data().toString(), QStringLiteral("可乐 550ml"));
    QCOMPARE(lines->index(0, 4).data().toString(), QStringLiteral("3.000"));
    QCOMPARE(lines->index(1, 4).data().toString(), QStringLiteral("1.000"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("11.00"));
    WidgetDriver::grab(window, Shots + "return_bill_loaded.png");

    // The water goes (not returned now), the cola is lowered to 2 in the line editor.
    clickCell(table, 1, 4);
    window->findChild<QTableView *>("selectedProduct")->setCurrentIndex(lines->index(1, 0));
    QTest::keyClick(scan, Qt::Key_Delete);
    QCOMPARE(lines->index(1, 10).data().toString(), QString());
    clickCell(table, 0, 4);
    clickCell(table, 0, 4);
    auto *editor = window->findChild<SaleEditProduct *>();
    QVERIFY(editor);
    WidgetDriver::grab(window, Shots + "return_line_editor.png");
    WidgetDriver::typeInto(editor, "count", "2");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(lines->index(0, 4).data().toString(), QStringLiteral("2.000"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("6.00"));

    QTest::keyClick(scan, Qt::Key_Space);
    WidgetDriver::grab(window, Shots + "refund_dialog.png");
    settleInCash(window);
    QTRY_VERIFY(!window);
    QCOMPARE(returned.count(), 1);
    QCOMPARE(cart->index(0, 13).data().toString(), QString::number(cartStock + 2));
    QCOMPARE(cart->index(0, 4).data().toString(), QStringLiteral("1.000"));
    QCOMPARE(db.value("SELECT count(*) FROM sale_return").toInt(), 1);
    const QString returnNo = db.value("SELECT return_no FROM sale_return").toString();
    QCOMPARE(db.value("SELECT no_return_count FROM sale_line WHERE product_id = ? AND sale_id = ?", {colaId, saleId})
                 .toDouble(),
             1.0);
    QCOMPARE(db.value("SELECT cur_store_count FROM product WHERE product_id = ?", {colaId}).toDouble(), colaStock + 2);
    QCOMPARE(db.value("SELECT bill_state FROM sale_bill").toString(), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(m_spooler->printed().contains(returnNo.toLatin1()), 10000);
    QCOMPARE(PendingBills().count(), 0);

    // Second return: the rest, but the first reply is lost after the back office booked it.
    window = openReturn(sale);
    scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, saleNo);
    QTest::keyClick(scan, Qt::Key_Return);
    lines = WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model();
    QCOMPARE(lines->index(0, 4).data().toString(), QStringLiteral("1.000"));
    QCOMPARE(lines->index(1, 4).data().toString(), QStringLiteral("1.000"));
    counting.loseReturns(1);
    QTest::keyClick(scan, Qt::Key_Space);
    settleInCash(window);
    QVERIFY(window);
    QVERIFY(till.dialogs.hasBannerStarting(3, QStringLiteral("新增销售退货失败：")));
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QCOMPARE(QApplication::focusWidget(), WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1"));
    QCOMPARE(PendingBills().count(), 1);
    // Space where the focus is now settles in the dialog, it opens no second one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY(!window);
    QCOMPARE(counting.count(wire::ReturnDocument.method), 3);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return").toInt(), 2);
    QCOMPARE(db.value("SELECT bill_state FROM sale_bill").toString(), QStringLiteral("2"));
    QCOMPARE(db.value("SELECT cur_store_count FROM product WHERE product_id = ?", {colaId}).toDouble(), colaStock + 3);
    QCOMPARE(PendingBills().count(), 0);

    // Third: nothing is left to return, nothing is posted.
    window = openReturn(sale);
    scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, saleNo);
    QTest::keyClick(scan, Qt::Key_Return);
    lines = WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model();
    QCOMPARE(lines->index(0, 10).data().toString(), QString());
    till.dialogs.clear();
    QTest::keyClick(scan, Qt::Key_Space);
    QVERIFY(till.dialogs.hasBanner(2, QStringLiteral("请选择商品")));
    QVERIFY(!window->findChild<SaleReturnCheckOut *>());
    QCOMPARE(counting.count(wire::ReturnDocument.method), 3);
    QTest::keyClick(scan, Qt::Key_Escape);
    QTRY_VERIFY(!window);
}

void TestE2eReturn::memberBillWholeAndFreeReturnForAMember()
{
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    m_spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QString member = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01");
    const double balance = db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {member}).toDouble();

    // The demo member bill, paid 12.00 in cash and 8.00 by WeChat Pay after 5.00 off the bill,
    // comes back whole: the WeChat part goes to the member's stored value.
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, "XSDEMO02");
    QTest::keyClick(scan, Qt::Key_Return);
    QCOMPARE(WidgetDriver::findIn<QPushButton>(window, "clientName")->text(), QStringLiteral("张敏"));
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(window, "discountRateOrAmt")->text(), QStringLiteral("5.00"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("20.00"));
    QTest::keyClick(scan, Qt::Key_Space);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "txPayType1Title")->text(), QStringLiteral("储值卡"));
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1")->text(), QStringLiteral("8.00"));
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(dialog, "txPayType2")->text(), QStringLiteral("12.00"));
    WidgetDriver::grab(window, Shots + "split_refund.png");
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    QTRY_VERIFY(!window);
    const QJsonObject booked =
        StringUtil::QStringToQJson(db.value("SELECT return_json FROM sale_return ORDER BY create_date DESC").toString());
    QCOMPARE(booked.value("payType").toString(), QStringLiteral("31"));
    QCOMPARE(booked.value("PreAmt").toDouble(), 8.0);
    QCOMPARE(booked.value("CashAmt").toDouble(), 12.0);
    QCOMPARE(booked.value("FavAmt").toString(), QStringLiteral("5.00"));
    double spread = 0;
    for (const QJsonValue &line : booked.value("ProductList").toArray())
        spread += line.toObject().value("AfterAmt").toDouble();
    QCOMPARE(QString::number(spread, 'f', 2), QStringLiteral("20.00"));
    QCOMPARE(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {member}).toDouble(), balance + 8);

    // A free return for the member: a barcode, a scale label and a typed price, refunded to
    // stored value.
    window = openReturn(sale);
    scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClick(scan, Qt::Key_F1);
    auto *memberBox = WidgetDriver::findIn<QLineEdit>(window, "scanClient");
    QTest::keyClicks(memberBox, "8800001");
    QTest::keyClick(memberBox, Qt::Key_Return);
    QCOMPARE(WidgetDriver::findIn<QPushButton>(window, "clientName")->text(), QStringLiteral("张敏"));
    QTest::keyClicks(scan, Cola);
    QTest::keyClick(scan, Qt::Key_Return);
    scan->clear();   // the box keeps a code half a second
    QTest::keyClicks(scan, "200032101250012256");
    QTest::keyClick(scan, Qt::Key_Return);
    auto *noCode = WidgetDriver::findIn<QLineEdit>(window, "noCodeCash");
    QTest::keyClicks(noCode, "12.5");
    QTest::keyClick(noCode, Qt::Key_Return);
    const QAbstractItemModel *lines = WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model();
    QCOMPARE(lines->index(0, 1).data().toString(), Cola);
    QCOMPARE(lines->index(1, 4).data().toString(), QStringLiteral("1.250"));
    QCOMPARE(lines->index(2, 2).data().toString(), QStringLiteral("无码退货"));
    QCOMPARE(lines->index(2, 6).data().toString(), QStringLiteral("88.00"));
    WidgetDriver::grab(window, Shots + "free_return_member.png");
    QTest::keyClick(scan, Qt::Key_Space);
    dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "txPayType1Title")->text(), QStringLiteral("储值卡"));
    const double due = WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text().toDouble();
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    QTRY_VERIFY(!window);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE sale_id = ''").toInt(), 1);
    QCOMPARE(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {member}).toDouble(),
             balance + 8 + due);
    QCOMPARE(db.value("SELECT count(*) FROM return_line WHERE return_id NOT IN"
                      " (SELECT return_id FROM sale_return WHERE return_no LIKE 'THDEMO%')").toInt(), 2 + 3);
}

// 孙悦 holds 50 points; eight boxes of milk come back free, which the return window counts at
// more than that: it shows and takes back her 50, the office books 50, she keeps none below
// zero, and the books audit (the fixture's end) is clean.
void TestE2eReturn::freeReturnTakesNoMorePointsThanSheHolds()
{
    CounterFixture till;
    m_spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QString sunYue = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d05");
    QCOMPARE(db.value("SELECT total_points FROM client WHERE client_id = ?", {sunYue}).toInt(), 50);
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClick(scan, Qt::Key_F1);
    auto *memberBox = WidgetDriver::findIn<QLineEdit>(window, "scanClient");
    QTest::keyClicks(memberBox, "8800005");
    QTest::keyClick(memberBox, Qt::Key_Return);
    QCOMPARE(WidgetDriver::findIn<QPushButton>(window, "clientName")->text(), QStringLiteral("孙悦"));
    for (int box = 0; box < 8; ++box) {
        scan->clear();   // the box keeps a code half a second
        QTest::keyClicks(scan, "6911000000027");
        QTest::keyClick(scan, Qt::Key_Return);
    }
    QVERIFY2(WidgetDriver::findIn<QLabel>(window, "totalAmt")->text().toDouble() >= 510,
             qPrintable(WidgetDriver::findIn<QLabel>(window, "totalAmt")->text()));
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "integral")->text(), QStringLiteral("50"));
    QTest::keyClick(scan, Qt::Key_Space);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    QTRY_VERIFY(!window);
    const QJsonObject booked = StringUtil::QStringToQJson(
        db.value("SELECT return_json FROM sale_return WHERE client_id = ? ORDER BY create_date DESC", {sunYue}).toString());
    QCOMPARE(booked.value("TotalPoints").toDouble(), 50.0);
    QCOMPARE(booked.value("PointsHeld").toDouble(), 50.0);
    QCOMPARE(booked.value("PointsTakenBack").toDouble(), 50.0);
    QCOMPARE(db.value("SELECT total_points FROM client WHERE client_id = ?", {sunYue}).toInt(), 0);
}

void TestE2eReturn::returnCommandNeedsThePermission()
{
    CounterFixture till;
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    const QJsonArray granted = AppProperty::UserPerm;
    AppProperty::UserPerm = QJsonArray{"Sale"};
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    WidgetDriver::click(sale, "saleReturn");
    QVERIFY(till.dialogs.hasBanner(2, QStringLiteral("对不起，您无权进行该操作")));
    QVERIFY(!sale->findChild<AddSaleReturnBySale *>());
    QCOMPARE(QApplication::focusWidget(), scan);
    AppProperty::UserPerm = granted;
    // With it, Escape in the empty window gives the keys back to the barcode field.
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        sale->grab().save(qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/return_from_sale_f7.png");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!window);
    QCOMPARE(QApplication::focusWidget(), scan);
}

void TestE2eReturn::wholeCashBillRefundedInCash_data()
{
    QTest::addColumn<QString>("member");      // on the bill; "" a guest
    QTest::addColumn<bool>("olderBill");      // booked before the accounts had ids of their own
    QTest::newRow("member") << "8800004" << false;
    QTest::newRow("guest") << "" << false;
    QTest::newRow("member, older bill") << "8800004" << true;
}

// A gum bought for 1.50 in cash comes back whole (F7, the bill's number, Return, Space): the
// refund dialog proposes cash 1.50, Return pays it back in cash, and a member's stored value
// stays as it was. The bill's account ids are 36 characters like every id.
void TestE2eReturn::wholeCashBillRefundedInCash()
{
    QFETCH(QString, member);
    QFETCH(bool, olderBill);
    CounterFixture till;
    m_spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001", 0);
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QString zhao = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d04");
    if (!member.isEmpty()) {
        auto *field = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
        field->setFocus();
        field->setText(member);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(WidgetDriver::findIn<QLabel>(sale, "lbl_balance")->text(), QStringLiteral("80.00"));
    }
    till.scan(QStringLiteral("6906789012347"));
    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    QPointer<Checkout> checkout = sale->findChild<Checkout *>();
    QVERIFY(checkout);
    if (!member.isEmpty())
        QTest::keyClick(checkout, Qt::Key_F1);   // cash, not the stored value proposed
    QTest::keyClick(checkout, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    const QJsonObject sold = StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill").toString());
    QCOMPARE(sold.value("payType").toString(), QStringLiteral("1"));
    QCOMPARE(sold.value("CashAccountId").toString().size(), 36);
    if (olderBill)
        QVERIFY(db.exec("UPDATE sale_bill SET bill_json = json_set(bill_json, '$.CashAccountId', contact_id || '-cash')"));
    const double balance = db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {zhao}).toDouble();

    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, sold.value("SaleNo").toString());
    QTest::keyClick(scan, Qt::Key_Return);
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("1.50"));
    QTest::keyClick(scan, Qt::Key_Space);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "txPayType1Title")->text(), QStringLiteral("现金"));
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1")->text(), QStringLiteral("1.50"));
    QVERIFY(WidgetDriver::findIn<QLineEdit>(dialog, "txPayType2")->isHidden());
    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!olderBill && !shots.isEmpty())
        window->grab().save(shots + (member.isEmpty() ? "/refund_whole_cash_guest.png" : "/refund_whole_cash_member.png"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!window);
    const QJsonObject booked = StringUtil::QStringToQJson(db.value("SELECT return_json FROM sale_return").toString());
    QCOMPARE(booked.value("payType").toString(), QStringLiteral("1"));
    QCOMPARE(booked.value("CashAmt").toDouble(), 1.5);
    QCOMPARE(booked.value("PreAmt").toDouble(), 0.0);
    QCOMPARE(booked.value("GivechangeAmt").toDouble(), 0.0);
    QCOMPARE(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {zhao}).toDouble(), balance);
}

// Ten colas at 3.00 with 10.00 off the whole bill took 20.00. The return window proposes
// 20.00 for all ten, and the administrator clearing the discount does not make it more.
void TestE2eReturn::refundCappedAtWhatTheLineTook()
{
    CounterFixture till;
    m_spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001", 0, "1000");
    QVERIFY(sale);
    till.scan(Cola, 10);
    QVERIFY(WidgetDriver::click(sale, "billDiscount"));
    QVERIFY(WidgetDriver::typeInto(sale, "discountRateOrAmt", "10"));
    QCOMPARE(WidgetDriver::findIn<QWidget>(sale, "fareceAmt")->property("text").toString(), QStringLiteral("20.00"));
    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    QPointer<Checkout> checkout = sale->findChild<Checkout *>();
    QVERIFY(checkout);
    QTest::keyClick(checkout, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    FilePeek db(till.officeDb());
    const QString saleNo = db.value("SELECT sale_no FROM sale_bill").toString();
    const QJsonObject line = StringUtil::QStringToQJson(db.value("SELECT line_json FROM sale_line").toString());
    QCOMPARE(line.value("AfterAmt").toDouble(), 20.0);

    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, saleNo);
    QTest::keyClick(scan, Qt::Key_Return);
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("20.00"));
    // The discount cleared by the administrator: the goods took 20.00, and no more comes
    // back whatever the field holds.
    auto *discount = WidgetDriver::findIn<QLineEdit>(window, "discountRateOrAmt");
    discount->selectAll();
    QTest::keyClicks(discount, "0");
    QCOMPARE(discount->text(), QStringLiteral("0"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("20.00"));
    QTest::keyClick(scan, Qt::Key_Space);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text(), QStringLiteral("20.00"));
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    QTRY_VERIFY(!window);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return").toInt(), 1);
    QCOMPARE(db.value("SELECT sum(return_amt_cents) / 100.0 FROM sale_return").toDouble(), 20.0);
    QCOMPARE(db.value("SELECT bill_state FROM sale_bill").toString(), QStringLiteral("2"));
}

// Two cases of water (44.00) and two milks (6.40) sold by an administrator with 5.40 off the
// bill: 45.00 paid, the water cases took 39.29 of it. A cashier without the right to change
// the bill discount returns only the water cases: the window proposes what they took, and the
// back office (its guard as it is) books it. Then the milks: what is left of the 45.00 (5.71).
void TestE2eReturn::partialReturnOfADiscountedBillByACashier()
{
    CounterFixture till;
    m_spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001", 0);
    QVERIFY(sale);
    const QJsonArray cashierRights = AppProperty::UserPerm;
    QVERIFY(!cashierRights.contains(QStringLiteral("BillDiscount")));
    QVERIFY(!AppProperty::IsAdmin);
    AppProperty::IsAdmin = true;   // the administrator sells
    // The window locks the discount field by the rights of whoever logged in; the
    // administrator's own window has it open.
    WidgetDriver::findIn<QLineEdit>(sale, "discountRateOrAmt")->setReadOnly(false);
    till.scan(QStringLiteral("6902345678910"), 2);
    till.scan(QStringLiteral("6911000000010"), 2);
    QVERIFY(WidgetDriver::click(sale, "billDiscount"));
    QVERIFY(WidgetDriver::typeInto(sale, "discountRateOrAmt", "5.40"));
    QCOMPARE(WidgetDriver::findIn<QWidget>(sale, "fareceAmt")->property("text").toString(), QStringLiteral("45.00"));
    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    QPointer<Checkout> checkout = sale->findChild<Checkout *>();
    QVERIFY(checkout);
    QTest::keyClick(checkout, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    AppProperty::IsAdmin = false;   // the cashier returns
    FilePeek db(till.officeDb());
    const QString saleNo = db.value("SELECT sale_no FROM sale_bill").toString();
    QCOMPARE(db.value("SELECT fa_rece_amt_cents / 100.0 FROM sale_bill").toDouble(), 45.0);
    const QJsonObject water = StringUtil::QStringToQJson(
        db.value("SELECT line_json FROM sale_line WHERE bar_code = '6902345678910'").toString());
    QCOMPARE(water.value("AfterAmt").toDouble(), 39.29);

    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, saleNo);
    QTest::keyClick(scan, Qt::Key_Return);
    auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
    auto *box = WidgetDriver::findIn<QLineEdit>(window, "discountRateOrAmt");
    auto *due = WidgetDriver::findIn<QLabel>(window, "fareceAmt");
    QCOMPARE(box->text(), QStringLiteral("5.40"));
    QCOMPARE(due->text(), QStringLiteral("45.00"));
    // The milks stay: Delete on their line. The cashier may not touch the bill discount.
    table->setCurrentIndex(table->model()->index(1, 0));
    QCOMPARE(table->model()->index(1, 1).data().toString(), QStringLiteral("6911000000010"));
    QTest::keyClick(scan, Qt::Key_Delete);
    QCOMPARE(table->model()->index(1, 10).data().toString(), QString());
    QCOMPARE(box->text(), QStringLiteral("4.71"));
    QCOMPARE(due->text(), QStringLiteral("39.29"));
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(till.dialogs.hasBanner(2, QStringLiteral("对不起，您无权进行该操作")));
    QVERIFY(box->isReadOnly());
    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        WidgetDriver::grab(window, qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/partial_return_took.png");

    QTest::keyClick(scan, Qt::Key_Space);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text(), QStringLiteral("39.29"));
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1")->text(), QStringLiteral("39.29"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!window);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return").toInt(), 1);
    QCOMPARE(db.value("SELECT return_amt_cents / 100.0 FROM sale_return").toDouble(), 39.29);
    const QJsonObject booked = StringUtil::QStringToQJson(db.value("SELECT return_json FROM sale_return").toString());
    QCOMPARE(booked.value("CashAmt").toDouble(), 39.29);
    QCOMPARE(booked.value("ProductList").toArray().first().toObject().value("AfterAmt").toDouble(), 39.29);

    // The milks later: the bill is partly returned, they give back what they took. (The
    // cashier has read the tip.)
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<KolvarineAlert *>(top) && top->isVisible())
            top->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::setActiveWindow(sale);
    QVERIFY(QTest::qWaitForWindowActive(sale));
    window = openReturn(sale);
    QVERIFY(window);
    scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, saleNo);
    QTest::keyClick(scan, Qt::Key_Return);
    QCOMPARE(WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model()->index(0, 1).data().toString(),
             QStringLiteral("6911000000010"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("5.71"));
    QTest::keyClick(scan, Qt::Key_Space);
    QVERIFY(window->findChild<SaleReturnCheckOut *>());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!window);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return").toInt(), 2);
    QCOMPARE(db.value("SELECT sum(return_amt_cents) / 100.0 FROM sale_return").toDouble(), 45.0);
    QCOMPARE(db.value("SELECT bill_state FROM sale_bill").toString(), QStringLiteral("2"));
}

// The back office away, a return of the demo bill XSDEMO01 settled (Space, Space): its save
// does not get through. Escape leaves the refund dialog; Escape on the window asks to keep or
// void; Escape there, and Escape on the void's confirmation, go back: nothing is voided.
// Leaving again, Return keeps it; once the back office is back, the next bill's sending round
// books it, once.
void TestE2eReturn::escapeNeverVoidsAFailedReturn()
{
    CounterFixtureOf<KeyedQuestions> till;
    KeyedQuestions &questions = till.questions();
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    m_spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(scan, "XSDEMO01");
    QTest::keyClick(scan, Qt::Key_Return);
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("8.00"));
    till.backOffice().setReachable(false);
    QTest::keyClick(scan, Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(questions.hasBannerStarting(3, QStringLiteral("新增销售退货失败：")));
    QCOMPARE(PendingBills().entries(PendingBills::State::Open).size(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!window->findChild<SaleReturnCheckOut *>());

    questions.queueKey(Qt::Key_Escape);   // on "保留待传 / 作废"
    questions.queueKey(Qt::Key_Escape);   // on the void's confirmation
    QTest::keyClick(scan, Qt::Key_Escape);
    QCOMPARE(questions.confirms.size(), 2);
    QVERIFY(questions.confirms.at(0).startsWith(QStringLiteral("本次退货保存未成功")));
    QVERIFY(questions.confirms.at(1).startsWith(QStringLiteral("确定作废本次退货吗？")));
    QCOMPARE(questions.focusedButtons, (QStringList{QStringLiteral("保留待传"), QStringLiteral("返回")}));
    QCOMPARE(questions.unanswered, 0);
    QVERIFY(window);
    QCOMPARE(PendingBills().entries(PendingBills::State::Open).size(), 1);
    QCOMPARE(PendingBills().entries(PendingBills::State::Void).size(), 0);

    questions.queueKey(Qt::Key_Return);   // keeps
    QTest::keyClick(scan, Qt::Key_Escape);
    QTRY_VERIFY(!window);
    QVERIFY(questions.hasBanner(2, QStringLiteral("本次退货已保留，将自动上传")));
    QCOMPARE(PendingBills().entries(PendingBills::State::Waiting).size(), 1);
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toInt(), 0);

    till.backOffice().setReachable(true);
    till.scan(Cola);
    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    QPointer<Checkout> checkout = sale->findChild<Checkout *>();
    QVERIFY(checkout);
    QTest::keyClick(checkout, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    QVERIFY(WidgetDriver::waitFor([&] { return PendingBills().count() == 0; }, 10000));
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toInt(), 1);
    QCOMPARE(db.value("SELECT return_amt_cents / 100.0 FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toDouble(), 8.0);
    QCOMPARE(db.value("SELECT bill_state FROM sale_bill WHERE sale_id = (SELECT sale_id FROM sale_return WHERE return_no NOT LIKE 'THDEMO%')").toString(),
             QStringLiteral("2"));
}

QTEST_MAIN(TestE2eReturn)
#include "tst_e2e_return.moc"
