// Settling in the selling window against the scripted back office: the hand-off's refusals
// in their order and the request it gives the dialog, one dialog at a time, a saved bill
// (cart emptied, receipt printed, dialog gone), failed saves (the bill kept on the counter,
// the dialog open with its tender field focused, one bill after the retry), bills kept by an
// earlier run posted when the window starts, and the reprint of the last bill.
#include "AppProperty.h"
#include "CheckoutSeam.h"
#include "Common.h"
#include "PrintFixture.h"
#include "Print/Print.h"
#include "Sale/Checkout.h"
#include "Ledger/PendingBills.h"
#include "Sale/Sale.h"
#include "SaleCounter.h"
#include "Seams.h"
#include "Settle.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QProcess>
#include <mutex>
#include <QTextCodec>
#include <QtTest>
#include <cstdlib>
#include <unistd.h>
#include <memory>

// Whether the window has started its print thread: a bill that was not saved, or a last
// bill the back office does not have, prints nothing.
template <>
struct TestSeam<Sale>
{
    static bool printStarted(const Sale &sale) { return sale.print->isRunning() || sale.print->isFinished(); }
};

namespace {

QJsonObject product(const QString &id, const QString &name, double price, double stock)
{
    return QJsonObject{{"ProductId", id},          {"UnitId", id + "-u"},   {"BarCode", id},
                       {"ProductName", name},      {"UnitName", "个"},      {"MainUnitName", ""},
                       {"MainUnitId", id + "-u"},  {"UnitRatio", 0},        {"ProductSalePrice", price},
                       {"CurStoreCount", stock},   {"CanPoint", true},      {"IsAllowDiscount", true},
                       {"DiscountObj", QJsonObject{{"Type", 0}, {"IsAllowDiscount", true}}},
                       {"DiscountRate", 100}};
}

QString saleReply(const QString &saleNo)
{
    return StringUtil::QJsonToQString(QJsonObject{
        {wire::SuccessKey, "true"},
        {wire::DataKey,
         QJsonObject{{"SaleId", "sale-" + saleNo}, {"SaleNo", saleNo}, {"CreateDate", "2026-12-12T10:00:00"}}}});
}

} // namespace

class TestSaleCheckout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusals_data();
    void refusals();
    void requestOfTheHandOff();
    void oneDialogAtATime();
    void zeroRateIsNoDiscount();
    void cashSaleIsSavedAndPrinted();
    void oneConfirmationOneBill_data();
    void oneConfirmationOneBill();
    void failedSaves_data();
    void failedSaves();
    void offlineTenders_data();
    void offlineTenders();
    void couponsAfterTheSavedBill();
    void refusedSave();
    void fixedBillCannotChange();
    void keptBillsGoWhenTheWindowStarts();
    void killedAfterAFailedSave();
    void reprintOfTheLastBill();

private:
    void openWindow();
    void scan(const QString &code) { SaleCounter::scan(m_sale.get(), code); }
    void setCell(int row, int column, const QString &text);
    QString text(const char *name) const { return m_sale->findChild<QWidget *>(name)->property("text").toString(); }
    Checkout *checkout() const { return m_sale->findChild<Checkout *>(); }
    // Cash typed into the first tender row and Return.
    void payCash(const QString &amount);
    int lines() const;

    std::unique_ptr<SaleCounter> m_counter;
    std::unique_ptr<Sale> m_sale;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    QMap<QString, QJsonObject> m_catalogue;
    int m_saleNo = 0;
};

void TestSaleCheckout::init()
{
    m_counter.reset(new SaleCounter(QStringLiteral("1")));   // chain edition: no coupon round trip
    m_counter->settings.insert("Fraction", "1");
    m_counter->settings.insert("IsMemberStore", "0");
    m_counter->writeStoreData();
    // Selling, and the whole-bill discount the bills here are given.
    AppProperty::UserPerm = QJsonArray{AppProperty::Sale, AppProperty::BillDiscount};
    ScriptedBackOffice &office = m_counter->office;
    PrintFixture::noStoreTemplates(office);
    office.onSuccess(wire::request::GetSettingByUserIdAndType.method,
                     QJsonObject{{"HasData", true}, {"SettingData", PrintFixture::printSet(1)}});
    m_catalogue.clear();
    office.onCall(wire::request::QueryProductByBarCode.method, [this](const ScriptedBackOffice::Request &r) {
        const QString code = r.paramsObject().value("BarCode").toString();
        const QJsonArray rows = m_catalogue.contains(code) ? QJsonArray{m_catalogue.value(code)} : QJsonArray();
        return StringUtil::QJsonToQString(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, rows}});
    });
    m_saleNo = 0;
    office.onCall(wire::SaleDocument.method, [this](const ScriptedBackOffice::Request &) {
        return saleReply(QStringLiteral("XS%1").arg(++m_saleNo, 4, 10, QLatin1Char('0')));
    });
    office.onSuccess(StandIn::SendMsg.method, QJsonValue());
    m_spooler = PrintFixture::installReceiptSpooler();
    m_catalogue.insert("a", product("a", "甲", 30, 50));
    m_catalogue.insert("b", product("b", "乙", 12.5, 50));
    m_catalogue.insert("c", product("c", "丙", 2, 1));
}

void TestSaleCheckout::openWindow()
{
    QVERIFY(SaleCounter::openSale(m_sale));
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "slot_FunCheckNocash"));
    QCoreApplication::processEvents();
}

void TestSaleCheckout::cleanup()
{
    TestSeam<SaleTimers>::setInterval(SaleTimers::OfficeWatch, 1000);
    AppProperty::MainWin = nullptr;
    m_sale.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PrintProbe::setSpooler(nullptr);
    m_spooler.reset();
    m_counter.reset();
    AppProperty::UserPerm = QJsonArray();
    AppProperty::IsManyStores = QStringLiteral("0");
}

void TestSaleCheckout::setCell(int row, int column, const QString &text)
{
    auto *model = qobject_cast<QStandardItemModel *>(m_sale->findChild<QTableView *>("selectedProduct")->model());
    model->item(row, column)->setText(text);
}

int TestSaleCheckout::lines() const
{
    const QAbstractItemModel *model = m_sale->findChild<QTableView *>("selectedProduct")->model();
    int n = 0;
    while (!model->index(n, 2).data().toString().isEmpty())
        ++n;
    return n;
}

void TestSaleCheckout::payCash(const QString &amount)
{
    Checkout *c = checkout();
    auto *cash = c->findChild<QLineEdit *>("txPayType1");
    cash->setFocus();
    cash->selectAll();
    QTest::keyClick(cash, Qt::Key_Backspace);
    QTest::keyClicks(cash, amount);
    QTest::keyClick(c, Qt::Key_Return);
}

void TestSaleCheckout::refusals_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("focus");
    // With the account set not open the barcode field is off and cannot take the focus.
    QTest::newRow("account set in stocktaking, no permission either") << "sob3" << "当前账套不是开账状态，不能开单" << "";
    QTest::newRow("account set not opened") << "sob0" << "当前账套不是开账状态，不能开单" << "";
    QTest::newRow("no selling permission, empty cart") << "noperm" << "对不起，您无权进行该操作" << "scanBarcode";
    QTest::newRow("empty cart") << "empty" << "请选择商品" << "scanBarcode";
    QTest::newRow("first line without discount, later line short")
        << "nodiscount" << "折扣不能为空" << "scanBarcode";
    QTest::newRow("first short line named") << "short" << "商品【丙】库存不足无法继续销售" << "scanBarcode";
    QTest::newRow("over a billion") << "billion" << "金额超出系统支持最大值10亿" << "scanBarcode";
    QTest::newRow("amount off a cent above the total")
        << "discount" << "优惠金额不能大于总计金额" << "discountRateOrAmt";
}

void TestSaleCheckout::refusals()
{
    QFETCH(QString, situation);
    QFETCH(QString, notice);
    QFETCH(QString, focus);
    if (situation == "sob3" || situation == "sob0") {
        AppProperty::UserPerm = QJsonArray();
        AppProperty::userLoginInfo->SOBState = situation == "sob3" ? "3" : "0";
    }
    if (situation == "noperm")
        AppProperty::UserPerm = QJsonArray();
    openWindow();
    if (situation == "sob3" || situation == "sob0") {
        // The window starts with its selling controls off; the button is pressed all the same.
        QMetaObject::invokeMethod(m_sale.get(), "on_checkoutButton_clicked");
    } else {
        if (situation == "nodiscount") {
            scan("a");
            scan("c");
            setCell(1, 4, "2");   // above its stock
            setCell(0, 6, "");
            m_counter->dialogs.clear();
        }
        if (situation == "short") {
            scan("a");
            m_counter->settings.insert("IsAllowNegativeInventory", "1");
            m_counter->writeStoreData();
            scan("c");
            scan("c");   // two of one in stock
            m_counter->settings.insert("IsAllowNegativeInventory", "0");
            m_counter->writeStoreData();
        }
        if (situation == "billion") {
            m_catalogue.insert("gold", product("gold", "金条", 600000000, 5));
            scan("gold");
            scan("gold");
        }
        if (situation == "discount") {
            scan("a");
            scan("b");
            QVERIFY(WidgetDriver::click(m_sale.get(), "billDiscount"));
            QVERIFY(WidgetDriver::typeInto(m_sale.get(), "discountRateOrAmt", "42.51"));
            m_counter->dialogs.clear();
        }
        QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    }
    QVERIFY2(m_counter->dialogs.hasBanner(2, notice), qPrintable(notice));
    QCOMPARE(m_counter->dialogs.banners.size(), 1);
    QVERIFY(!checkout());
    if (!focus.isEmpty())
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    AppProperty::userLoginInfo->SOBState = "1";
}

void TestSaleCheckout::requestOfTheHandOff()
{
    openWindow();
    scan("a");
    scan("b");
    scan("c");   // stock 1, one in the cart: equal passes
    auto *noCode = m_sale->findChild<QLineEdit *>("noCodeCash");
    noCode->setFocus();
    QTest::keyClicks(noCode, "5");
    QTest::keyClick(noCode, Qt::Key_Return);   // the no-code line: never short of stock
    // Promotions the lines meet: A twice, B once; a blank id and a line not meeting its own
    // promotion bring nothing.
    setCell(0, 28, "A");
    setCell(0, 32, "1");
    setCell(1, 28, "B");
    setCell(1, 32, "1");
    setCell(2, 28, "A");
    setCell(2, 32, "1");
    setCell(3, 28, "  ");
    setCell(3, 32, "1");
    QVERIFY(WidgetDriver::click(m_sale.get(), "billDiscount"));
    QVERIFY(WidgetDriver::typeInto(m_sale.get(), "discountRateOrAmt", "49.5"));   // exactly the total
    m_counter->dialogs.clear();
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    Checkout *c = checkout();
    QVERIFY(c);
    QVERIFY(m_counter->dialogs.banners.isEmpty());
    QCOMPARE(TestSeam<Checkout>::activityIds(*c), QStringList({"A", "B"}));
    QCOMPARE(TestSeam<Checkout>::clientId(*c), QString());
    QCOMPARE(TestSeam<Checkout>::isOpenWeChat(*c), QString("0"));
    // The first tender field takes the typing.
    auto *cash = c->findChild<QLineEdit *>("txPayType1");
    QCOMPARE(QApplication::focusWidget(), cash);
    QCOMPARE(cash->selectedText(), cash->text());
}

void TestSaleCheckout::oneDialogAtATime()
{
    openWindow();
    scan("a");
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    QPointer<Checkout> first = checkout();
    QVERIFY(first);
    m_sale->findChild<QLineEdit *>("scanBarcode")->setFocus();   // a click behind the dialog
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    QCOMPARE(m_sale->findChildren<Checkout *>().size(), 1);
    QCOMPARE(QApplication::focusWidget(), first->findChild<QLineEdit *>("txPayType1"));

    // Leaving it without settling: the next request opens a new one, the cart unchanged.
    QTest::keyClick(first, Qt::Key_Escape);
    QTRY_VERIFY(!first);
    QCOMPARE(lines(), 1);
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    QVERIFY(checkout());
}

void TestSaleCheckout::zeroRateIsNoDiscount()
{
    // The bill reads a rate of 0 as no discount; the amount the customer is asked for agrees.
    openWindow();
    scan("a");
    QVERIFY(WidgetDriver::typeInto(m_sale.get(), "discountRateOrAmt", "0"));
    QCOMPARE(text("fareceAmt"), QString("0.00"));
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    QVERIFY(checkout());
    QCOMPARE(text("discountRateOrAmt"), QString("100"));
    QCOMPARE(text("fareceAmt"), QString("30.00"));
    QCOMPARE(checkout()->findChild<QLabel *>("FAReceAmt")->text().toDouble(), 30.0);
    payCash("30");
    const QJsonObject bill = m_counter->office.requestsFor(wire::SaleDocument.method).at(0).paramsObject();
    QCOMPARE(bill.value("DiscountRate").toDouble(), 100.0);
    QVERIFY(!bill.contains("FavAmt"));
    QCOMPARE(bill.value("DiscountAmt").toDouble(), 30.0);
    QCOMPARE(bill.value(wire::SaleDocument.amountKey).toDouble(), 30.0);
    QTRY_COMPARE(m_counter->office.count(StandIn::SendMsg.method), 1);
}

void TestSaleCheckout::cashSaleIsSavedAndPrinted()
{
    openWindow();
    scan("a");
    scan("b");
    scan("b");
    QCOMPARE(text("fareceAmt"), QString("55.00"));
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    QPointer<Checkout> c = checkout();
    payCash("100");
    const auto posted = m_counter->office.requestsFor(wire::SaleDocument.method);
    QCOMPARE(posted.size(), 1);
    const QJsonObject bill = posted.at(0).paramsObject();
    QCOMPARE(bill.value("SaleAmt").toDouble(), 55.0);
    QCOMPARE(bill.value(wire::SaleDocument.amountKey).toDouble(), 55.0);
    QCOMPARE(bill.value("CashAmt").toDouble(), 55.0);
    QCOMPARE(bill.value("ReceAmt").toDouble(), 55.0);   // paid less the change
    QCOMPARE(bill.value("GivechangeAmt").toDouble(), 45.0);
    QCOMPARE(bill.value("payType").toString(), QString("1"));
    QCOMPARE(bill.value("ProductCount").toDouble(), 3.0);
    QCOMPARE(bill.value("ProductList").toArray().size(), 2);
    QVERIFY(!bill.value(wire::BillKey).toString().isEmpty());

    // The cart is empty, the dialog gone, the cashier scans the next bill.
    QCOMPARE(lines(), 0);
    QCOMPARE(text("totalAmt"), QString("0.00"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("scanBarcode"));
    QTRY_VERIFY(!c);
    QCOMPARE(PendingBills().count(), 0);
    // Notices of a guest's sale: the text message only (its request goes on its own).
    QTRY_COMPARE(m_counter->office.count(StandIn::SendMsg.method), 1);
    QCOMPARE(m_counter->office.requestsFor(StandIn::SendMsg.method).at(0).paramsObject().value("Data").toObject().value("Type").toInt(),
             3);
    // The receipt reached the printer, with the bill's number.
    QTRY_VERIFY(!m_spooler->jobs().isEmpty());
    QByteArray printed;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            printed.clear();
            for (const auto &job : m_spooler->jobs())
                printed += job.data;
            return printed.contains("XS0001");
        }(),
        10000);
    QVERIFY(m_counter->dialogs.banners.isEmpty());
}

void TestSaleCheckout::oneConfirmationOneBill_data()
{
    QTest::addColumn<QString>("edition");
    QTest::newRow("chain store") << "1";
    QTest::newRow("single store, coupons asked first") << "0";
}

void TestSaleCheckout::oneConfirmationOneBill()
{
    QFETCH(QString, edition);
    AppProperty::IsManyStores = edition;
    m_counter->office.onSuccess(StandIn::TicketUsed.method, QJsonValue(0));
    m_counter->office.onSuccess(StandIn::TicketPrint.method, QJsonObject{{"cpCouponRecords", QJsonArray()}});
    openWindow();
    scan("a");
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    QPointer<Checkout> c = checkout();
    auto *cash = c->findChild<QLineEdit *>("txPayType1");
    QTest::keyClicks(cash, "50");
    QTest::keyClick(c, Qt::Key_Return);
    if (c)
        QTest::keyClick(c, Qt::Key_Return);   // the cashier presses again at once
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "on_checkoutButton_clicked"));   // and the checkout key
    QTRY_COMPARE(lines(), 0);
    QTRY_VERIFY(!c);
    QVERIFY(settleRequests());
    QCOMPARE(m_counter->office.count(wire::SaleDocument.method), 1);
    QCOMPARE(m_sale->findChildren<Checkout *>().size(), 0);
    QTRY_COMPARE(m_counter->office.count(StandIn::SendMsg.method), 1);
}

// Single store: the coupons the bill used are marked and the coupons it earned asked for
// only after the back office has the bill, under its key; the earned coupon prints after
// the sale receipt.
void TestSaleCheckout::couponsAfterTheSavedBill()
{
    AppProperty::IsManyStores = QStringLiteral("0");
    m_counter->office.onSuccess(StandIn::TicketUsed.method, QJsonValue(1));
    m_counter->office.onSuccess(
        StandIn::TicketPrint.method,
        QJsonObject{{"cpCouponRecords", QJsonArray{QJsonObject{{"activityname", "满30送券"}, {"startdate", 0},
                                                               {"enddate", 0}, {"couponcode", "31000000077"},
                                                               {"coupondesc", "下次减5"}}}}});
    openWindow();
    scan("a");
    AppProperty::TICKETLIST = {QJsonObject{{"CouponId", "cp-1"}, {"chose", true}}};
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    payCash("30");
    // The two coupon requests go their own ways: wait for both.
    QTRY_COMPARE(m_counter->office.count(StandIn::TicketPrint.method), 1);
    QTRY_COMPARE(m_counter->office.count(StandIn::TicketUsed.method), 1);
    QStringList order;
    for (const auto &r : m_counter->office.requests())
        if (r.method == QLatin1String(wire::SaleDocument.method) || r.method.startsWith("ticket"))
            order << r.method;
    // Both after the bill.
    QCOMPARE(order.size(), 3);
    QCOMPARE(order.first(), QString::fromLatin1(wire::SaleDocument.method));
    QVERIFY(order.contains(StandIn::TicketUsed.method) && order.contains(StandIn::TicketPrint.method));
    const QString key =
        m_counter->office.requestsFor(wire::SaleDocument.method).at(0).paramsObject().value(wire::BillKey).toString();
    const QJsonObject used = m_counter->office.requestsFor(StandIn::TicketUsed.method).at(0).paramsObject();
    const QJsonArray usedIds{QJsonObject{{"CouponId", "cp-1"}}};
    QCOMPARE(used.value("CouponIdList").toArray(), usedIds);
    QCOMPARE(used.value(wire::BillKey).toString(), key);
    const QJsonObject asked = m_counter->office.requestsFor(StandIn::TicketPrint.method).at(0).paramsObject();
    QCOMPARE(asked.value("SaleAmt").toDouble(), 30.0);
    QCOMPARE(asked.value(wire::BillKey).toString(), key);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QByteArray printed;
            for (const auto &job : m_spooler->jobs())
                printed += job.data;
            // The coupon's code prints as a barcode; its activity names it.
            const int sale = printed.indexOf("XS0001");
            return sale >= 0 && printed.indexOf(QTextCodec::codecForName("GBK")->fromUnicode("满30送券")) > sale;
        }(),
        10000);
}

void TestSaleCheckout::failedSaves_data()
{
    // "throw": the broker throws. A link that says the office is away keeps the bill for
    // sending instead (offlineTenders).
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("notice");   // with the cause where one is known
    QTest::newRow("JSON true") << R"({"IsSuccess":true,"Data":{"SaleNo":"X"}})" << "保存销售单失败";
    QTest::newRow("unreadable") << "<html>502</html>" << "保存销售单失败";
    QTest::newRow("thrown") << "throw" << "保存销售单失败：connection reset";
    QTest::newRow("no answer") << "" << "保存销售单失败";
}

// A save that does not get through: the bill is fixed (kept open on the counter, nothing
// of it changes, the dialog's tenders with it) and the retry is the same bill.
void TestSaleCheckout::failedSaves()
{
    QFETCH(QString, reply);
    QFETCH(QString, notice);
    openWindow();
    scan("a");
    scan("b");
    QString firstKey;
    m_counter->office.onCall(wire::SaleDocument.method, [&](const ScriptedBackOffice::Request &r) -> QString {
        firstKey = r.paramsObject().value(wire::BillKey).toString();
        if (reply == "throw")
            throw QStringLiteral("connection reset");
        return reply;
    });
    m_counter->office.setReachable(reply != "away");
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    QPointer<Checkout> c = checkout();
    payCash("50");
    QVERIFY(m_counter->dialogs.hasBanner(3, notice));
    // Nothing is lost: the cart, the dialog and the kept bill stay; the cashier is back in
    // the dialog's tender field, not in the barcode field behind it.
    QCOMPARE(lines(), 2);
    QVERIFY(c && c->isVisible());
    auto *cash = c->findChild<QLineEdit *>("txPayType1");
    QCOMPARE(QApplication::focusWidget(), cash);
    QVERIFY(cash->isReadOnly());
    QCOMPARE(PendingBills().count(), 1);
    const QJsonObject kept = PendingBills().pending().at(0);
    if (reply != "away")
        QCOMPARE(kept.value(wire::BillKey).toString(), firstKey);
    QVERIFY(!kept.value(wire::SettleTimeKey).toString().isEmpty());
    QCOMPARE(PendingBills().entries(PendingBills::State::Open).size(), 1);
    QCOMPARE(m_counter->office.count(StandIn::SendMsg.method), 0);
    QVERIFY(settleRequests());
    QVERIFY(!TestSeam<Sale>::printStarted(*m_sale));
    QVERIFY(m_spooler->jobs().isEmpty());

    // The retry is the same bill: one bill in the back office, nothing left on the counter.
    m_counter->office.setReachable(true);
    QStringList posted;
    m_counter->office.onCall(wire::SaleDocument.method, [&](const ScriptedBackOffice::Request &r) {
        posted << StringUtil::QJsonToQString(r.paramsObject());
        return saleReply("XS0009");
    });
    QTest::keyClick(c, Qt::Key_Return);
    QCOMPARE(posted, QStringList{StringUtil::QJsonToQString(kept)});
    QCOMPARE(lines(), 0);
    QCOMPARE(PendingBills().count(), 0);
    QTRY_VERIFY(!c);
    QTRY_COMPARE(m_counter->office.count(StandIn::SendMsg.method), 1);   // the saved bill's notice, once
}

// A refusal booked nothing: the cashier sees why, and the bill is the cashier's again.
void TestSaleCheckout::refusedSave()
{
    openWindow();
    scan("a");
    m_counter->office.onFailure(wire::SaleDocument.method, "库存锁定");
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    QPointer<Checkout> c = checkout();
    payCash("50");
    QVERIFY(m_counter->dialogs.hasBanner(3, "保存销售单失败：库存锁定"));
    QCOMPARE(PendingBills().count(), 0);
    QCOMPARE(PendingBills().entries(PendingBills::State::Void).size(), 1);
    QVERIFY(!c->findChild<QLineEdit *>("txPayType1")->isReadOnly());
    QTest::keyClick(c, Qt::Key_Escape);
    QTRY_VERIFY(!c);
    m_counter->dialogs.clear();
    scan("b");
    QCOMPARE(lines(), 2);
    QVERIFY(m_counter->dialogs.banners.isEmpty());
}

// After a save that did not get through the cashier leaves the dialog and tries to change
// the bill: refused while it is fixed. Settling again sends the bill as first settled,
// under its first key: one bill.
void TestSaleCheckout::fixedBillCannotChange()
{
    openWindow();
    scan("a");
    // A member without a discount, so the bill's figures stay those of the guest's.
    m_counter->office.on(wire::request::GetClientInfoByPhoneOrCode.method,
                         QJsonObject{{wire::SuccessKey, "true"},
                                     {wire::DataKey, QJsonArray{QJsonObject{{"ClientId", "c-9"}, {"ClientCode", "m-1"},
                                                                     {"ClientName", "会员"}, {"DiscountRate", 100},
                                                                     {"ClientState", 1}}}}});
    auto *memberField = m_sale->findChild<QLineEdit *>("scanClient");
    memberField->setText("m-1");
    QTest::keyClick(memberField, Qt::Key_Return);
    QString failedKey;
    m_counter->office.onCall(wire::SaleDocument.method, [&](const ScriptedBackOffice::Request &r) {
        failedKey = r.paramsObject().value(wire::BillKey).toString();
        return QString();   // the reply is lost
    });
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    QPointer<Checkout> c = checkout();
    payCash("30");
    QCOMPARE(PendingBills().count(), 1);
    QTest::keyClick(c, Qt::Key_Escape);
    QTRY_VERIFY(!c);
    QCOMPARE(lines(), 1);

    scan("b");
    QVERIFY(m_counter->dialogs.hasBanner(2, "本单保存未成功，不能修改"));
    QCOMPARE(lines(), 1);
    QVERIFY(m_sale->findChild<QLineEdit *>("discountRateOrAmt")->isReadOnly());

    // The member stays the one the bill was settled with: no leaving, no other rate.
    QVERIFY(memberField->isReadOnly());
    m_counter->dialogs.clear();
    memberField->setFocus();
    QTest::keyClick(memberField, Qt::Key_Return);
    QVERIFY(m_counter->dialogs.hasBanner(2, "本单保存未成功，不能修改"));
    QCOMPARE(m_sale->findChild<QPushButton *>("clientName")->text(), QStringLiteral("会员"));
    m_counter->dialogs.clear();
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "slot_editClient",
                                      Q_ARG(QJsonObject, (QJsonObject{{"ClientName", "会员"}, {"ClientCode", "m-1"}, {"Rate", 50}}))));
    QVERIFY(m_counter->dialogs.hasBanner(2, "本单保存未成功，不能修改"));
    QCOMPARE(m_sale->findChild<QTableView *>("selectedProduct")->model()->index(0, 6).data().toString(), QStringLiteral("100.00"));

    QStringList posted;
    m_counter->office.onCall(wire::SaleDocument.method, [&](const ScriptedBackOffice::Request &r) {
        posted << r.paramsObject().value(wire::BillKey).toString() + ":"
                      + QString::number(r.paramsObject().value("SaleAmt").toDouble());
        return saleReply(QString("XS%1").arg(posted.size()));
    });
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    QCOMPARE(posted, QStringList{failedKey + ":30"});
    QCOMPARE(m_sale->findChildren<Checkout *>().size(), 0);
    QCOMPARE(lines(), 0);
    QCOMPARE(PendingBills().count(), 0);
    QVERIFY(!m_sale->findChild<QLineEdit *>("discountRateOrAmt")->isReadOnly());
    // Saved: the member has left with the bill.
    QVERIFY(!memberField->isReadOnly());
    QCOMPARE(m_sale->findChild<QPushButton *>("clientName")->text(), QStringLiteral("来宾"));
    QTRY_COMPARE(m_counter->office.count(StandIn::SendMsg.method), 1);
}

void TestSaleCheckout::keptBillsGoWhenTheWindowStarts()
{
    {
        PendingBills kept;
        QJsonObject bill{{wire::BillKey, "k-1"}, {"SaleAmt", 3}};
        QVERIFY(kept.keep(bill));
        bill.insert(wire::BillKey, "k-2");
        QVERIFY(kept.keep(bill));
    }
    // The back office is away when the window starts: the cashier learns that two wait (not
    // in the colour of what went well).
    m_counter->office.setReachable(false);
    openWindow();
    QTRY_VERIFY(m_counter->dialogs.hasBanner(2, "还有2张销售单等待上传"));
    QCOMPARE(m_counter->office.count(wire::SaleDocument.method), 0);
    QCOMPARE(PendingBills().count(), 2);

    // The next sale that is saved takes them along, oldest first, off the window's thread.
    m_counter->office.setReachable(true);
    QStringList keys;
    std::mutex keysMutex;
    m_counter->office.onCall(wire::SaleDocument.method, [&](const ScriptedBackOffice::Request &r) {
        std::lock_guard<std::mutex> lock(keysMutex);
        keys << r.paramsObject().value(wire::BillKey).toString();
        return saleReply(QString("XS%1").arg(keys.size()));
    });
    m_counter->dialogs.clear();
    scan("a");
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    payCash("30");
    QTRY_VERIFY(m_counter->dialogs.hasBanner(1, "已补传2张销售单"));
    std::lock_guard<std::mutex> lock(keysMutex);
    QCOMPARE(keys.size(), 3);
    QCOMPARE(keys.mid(1), QStringList({"k-1", "k-2"}));
    QCOMPARE(PendingBills().count(), 0);
    QTRY_COMPARE(m_counter->office.count(StandIn::SendMsg.method), 1);
}

void TestSaleCheckout::offlineTenders_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("bank");
    QTest::newRow("cash") << "cash" << 42.5 << 0.0;
    QTest::newRow("bank card") << "bank" << 0.0 << 42.5;
    QTest::newRow("cash and bank card") << "cash+bank" << 20.0 << 22.5;
}

// The office is away: a bill paid by cash or card is kept for sending at once, with no trip
// to the office, printed with the till's own figures, and the cart is free for the next
// customer; the window says it is offline and why. Once the office answers again the bill
// goes by itself, once, and the line goes.
void TestSaleCheckout::offlineTenders()
{
    QFETCH(QString, how);
    QFETCH(double, cash);
    QFETCH(double, bank);
    TestSeam<SaleTimers>::setInterval(SaleTimers::OfficeWatch, 20);
    m_counter->office.setReachable(false);
    openWindow();
    auto *line = m_sale->findChild<QLabel *>("offlineBanner");
    QVERIFY(line);
    QTRY_VERIFY(line->isVisible());
    QVERIFY(line->text().startsWith(QStringLiteral("当前为离线状态：网络连接失败，请检查网络。收银可继续")));
    scan("a");
    scan("b");
    QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
    Checkout *c = checkout();
    QVERIFY(c);
    if (how == "cash") {
        payCash("42.5");
    } else if (how == "bank") {
        QTest::keyClick(c, Qt::Key_F2);
        QTest::keyClick(c, Qt::Key_Return);
    } else {
        QTest::keyClick(c, Qt::Key_F4);
        payCash("20");
    }
    QVERIFY(m_counter->dialogs.hasBanner(1, "离线结算成功，本单已保留，将在恢复连接后自动上传"));
    QCOMPARE(m_counter->office.count(wire::SaleDocument.method), 0);
    QCOMPARE(lines(), 0);
    QTRY_VERIFY(!checkout());
    const QList<PendingBills::Entry> waiting = PendingBills().entries(PendingBills::State::Waiting);
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting.at(0).document.value("CashAmt").toDouble(), cash);
    QCOMPARE(waiting.at(0).document.value("BankAmt").toDouble(), bank);
    QTRY_VERIFY(!m_spooler->jobs().isEmpty());
    QVERIFY(line->isVisible());

    m_counter->office.setReachable(true);
    QTRY_VERIFY(m_counter->dialogs.hasBanner(1, "已补传1张销售单"));
    QTRY_VERIFY(!line->isVisible());
    QCOMPARE(m_counter->office.count(wire::SaleDocument.method), 1);
    QCOMPARE(m_counter->office.requestsFor(wire::SaleDocument.method).at(0).paramsObject().value(wire::BillKey).toString(),
             waiting.at(0).key);
    QCOMPARE(PendingBills().count(), 0);
}

// A counter settles a bill, the back office does not answer, and the program dies on the
// spot; the next start of the selling window posts that bill, once.
void TestSaleCheckout::killedAfterAFailedSave()
{
    if (qEnvironmentVariableIsSet("KILLED_SALE_HOME")) {
        AppProperty::HomeDir = qEnvironmentVariable("KILLED_SALE_HOME");
        // No answer while the link holds: the bill stays open on the counter when the program dies.
        m_counter->office.onCall(wire::SaleDocument.method, [](const ScriptedBackOffice::Request &) { return QString(); });
        openWindow();
        scan("a");
        scan("b");
        QVERIFY(WidgetDriver::click(m_sale.get(), "checkoutButton"));
        payCash("50");
        if (!m_counter->dialogs.hasBanner(3, "保存销售单失败") || PendingBills().count() != 1)
            ::_exit(3);
        ::abort();
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KILLED_SALE_HOME", m_counter->home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"killedAfterAFailedSave"});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(PendingBills().count(), 1);

    openWindow();
    QTRY_COMPARE(m_counter->office.count(wire::SaleDocument.method), 1);
    const QJsonObject bill = m_counter->office.requestsFor(wire::SaleDocument.method).at(0).paramsObject();
    QCOMPARE(bill.value("SaleAmt").toDouble(), 42.5);
    QCOMPARE(bill.value("CashAmt").toDouble(), 42.5);
    QVERIFY(!bill.value(wire::BillKey).toString().isEmpty());
    // The banner follows the background round's answer, after the request was counted.
    QTRY_VERIFY(m_counter->dialogs.hasBanner(1, "已补传1张销售单"));
    QCOMPARE(PendingBills().count(), 0);

    // The start after that has nothing left to send.
    m_sale.reset();
    openWindow();
    QCoreApplication::processEvents();   // the window's start hands the kept bills over
    QVERIFY(settleRequests());
    QCOMPARE(m_counter->office.count(wire::SaleDocument.method), 1);
}

void TestSaleCheckout::reprintOfTheLastBill()
{
    openWindow();
    m_counter->office.onFailure(wire::request::GetLastSaleDetail.method, "无销售");
    QVERIFY(WidgetDriver::click(m_sale.get(), "printLast"));
    QVERIFY(m_counter->dialogs.hasBanner(2, "登录后您还没有销售，无法打印"));
    QVERIFY(settleRequests());
    QVERIFY(!TestSeam<Sale>::printStarted(*m_sale));
    QVERIFY(m_spooler->jobs().isEmpty());

    m_counter->dialogs.clear();
    m_counter->office.onSuccess(
        wire::request::GetLastSaleDetail.method,
        QJsonObject{{"SaleNo", "XS7777"},  {"ClientName", "散客"}, {"CreateDate", "2026-12-12T10:00:00"},
                    {"SaleAmt", 12.5},     {"FAReceAmt", 12.5},    {"CashAmt", 12.5},
                    {"CashAccountId", "cash"}, {"Balance", 0},
                    {"ProductList", QJsonArray{QJsonObject{{"ProductName", "乙"}, {"SaleCount", 1}, {"SalePrice", 12.5},
                                                           {"DiscountPrice", 12.5}, {"SaleAmt", 12.5},
                                                           {"DiscountRate", 100}}}}});
    QVERIFY(WidgetDriver::click(m_sale.get(), "printLast"));
    QVERIFY(m_counter->dialogs.hasBanner(1, "已提交打印"));
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("scanBarcode"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QByteArray printed;
            for (const auto &job : m_spooler->jobs())
                printed += job.data;
            return printed.contains("XS7777");
        }(),
        10000);
}

QTEST_MAIN(TestSaleCheckout)
#include "tst_sale_checkout.moc"
