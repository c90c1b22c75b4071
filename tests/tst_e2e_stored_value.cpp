// Stored value at checkout end to end, from the selling window on the embedded back office
// (store001): a member's balance pays the bill alone or with cash, a guest bill takes a
// member picked inside the settlement dialog (the selling window puts the member on the bill
// and re-prices it; the arrow keys choose the member the cashier moved to), a member without balance is topped up from the dialog and the selling
// window shows the new balance, and a bill paid by phone whose save the back office refuses
// stays on the counter as it was settled; stored value spent on a bill still waiting in the
// counter's ledger is not offered again.
#include "AppProperty.h"
#include "Client/ClientPayForm.h"
#include "Client/SelectClientCheckOut.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "KolvarineConfirm.h"
#include "LogCapture.h"
#include "MainControl.h"
#include "MemberField.h"
#include "OnlinePay/RememberedPayWay.h"
#include "OnlinePay/ScanCodePayForm.h"
#include "OpenQuestion.h"
#include "PaySeam.h"
#include "PrintFixture.h"
#include "RewrittenOffice.h"
#include "Sale/Checkout.h"
#include "Ledger/PendingBills.h"
#include "Sale/Sale.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QHeaderView>
#include <QtTest>
#include <atomic>

namespace {

const QString Zhao = "e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d04";   // 8800004, 80.00, 95 %
const QString Sun = "e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d05";    // 8800005, 0.00
const QString Zhang = "e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01";  // 8800001, 500.00, 88 %
const QString Li = "e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d02";     // 8800002, owes 30.00

} // namespace

class TestE2eStoredValue : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void balancePaysTheBill_data();
    void balancePaysTheBill();
    void guestBillTakesAPickedMember_data();
    void guestBillTakesAPickedMember();
    void guestBillPaysFromTheMemberTheKeysMarked_data();
    void guestBillPaysFromTheMemberTheKeysMarked();
    void topUpInTheDialogReachesTheMemberArea_data();
    void topUpInTheDialogReachesTheMemberArea();
    void refusedSaveOfAPhonePaidBillStaysOnTheCounter();
    void waitingBillLowersTheUsableBalance();
    void balanceSpentElsewhereNotOffered();

private:
    QString saleText(const char *name) const;
    void putOnTheBill(const QString &code);
    Checkout *openCheckout(const QString &amount);
    QString row(Checkout *c, int n) const;
    double balanceOf(const QString &clientId) const;
    QJsonObject lastBill() const;
    int bills() const;

    std::unique_ptr<CounterFixture> m_till;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    QPointer<Sale> m_sale;
};

void TestE2eStoredValue::init()
{
    m_till.reset(new CounterFixture);
    m_spooler = PrintFixture::installReceiptSpooler();
    m_sale = m_till->logIn("store001");
    QVERIFY(m_sale);
}

void TestE2eStoredValue::cleanup()
{
    m_till->logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TestSeam<ScanCodePayForm>::realService();
    m_till.reset();
}

QString TestE2eStoredValue::saleText(const char *name) const
{
    return WidgetDriver::findIn<QWidget>(m_sale, name)->property("text").toString();
}

void TestE2eStoredValue::putOnTheBill(const QString &code)
{
    enterMember(m_sale, code);
    QTRY_VERIFY(!saleText("lbl_balance").isEmpty());
}

Checkout *TestE2eStoredValue::openCheckout(const QString &amount)
{
    if (!WidgetDriver::typeInto(m_sale, "noCodeCash", amount))
        return nullptr;
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(m_sale, "noCodeCash"), Qt::Key_Return);
    if (!WidgetDriver::click(m_sale, "checkoutButton"))
        return nullptr;
    return m_sale->findChild<Checkout *>();
}

QString TestE2eStoredValue::row(Checkout *c, int n) const
{
    auto *amount = c->findChild<QLineEdit *>(QString("txPayType%1").arg(n));
    if (!amount || amount->isHidden())
        return "-";
    return c->findChild<QWidget *>(QString("txPayType%1Title").arg(n))->property("text").toString() + " "
           + amount->text();
}

double TestE2eStoredValue::balanceOf(const QString &clientId) const
{
    FilePeek db(m_till->officeDb());
    return db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {clientId}).toDouble();
}

QJsonObject TestE2eStoredValue::lastBill() const
{
    FilePeek db(m_till->officeDb());
    return StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1").toString());
}

int TestE2eStoredValue::bills() const
{
    return FilePeek(m_till->officeDb()).value("SELECT count(*) FROM sale_bill").toInt();
}

void TestE2eStoredValue::balancePaysTheBill_data()
{
    QTest::addColumn<QString>("goods");
    QTest::addColumn<bool>("shortOfIt");
    QTest::addColumn<QString>("payType");
    QTest::newRow("balance covers the bill") << "50" << false << "3";
    QTest::newRow("short: stored value and cash") << "100" << true << "31";
}

// The member on the bill (80.00 at 95 %): the dialog proposes the balance; short of it, the
// cashier takes combined pay, stored value first and the rest in cash.
void TestE2eStoredValue::balancePaysTheBill()
{
    QFETCH(QString, goods);
    QFETCH(bool, shortOfIt);
    QFETCH(QString, payType);
    putOnTheBill("8800004");
    QCOMPARE(saleText("lbl_balance"), QStringLiteral("80.00"));
    QPointer<Checkout> c = openCheckout(goods);
    QVERIFY(c);
    const double due = saleText("fareceAmt").toDouble();
    if (shortOfIt) {
        QTRY_VERIFY(question());
        QCOMPARE(question()->findChild<QLabel *>("confirm_text")->text(), QStringLiteral("当前会员余额不足"));
        question()->findChild<QPushButton *>("cancel_btn")->click();   // "组合支付"
        QCOMPARE(row(c, 1), QStringLiteral("储值卡 80.00"));
        QCOMPARE(row(c, 2), "现金 " + QString::number(due - 80, 'f', 2));
    } else {
        QVERIFY(!question());
        QCOMPARE(row(c, 1), "储值卡 " + QString::number(due, 'f', 2));
    }
    LogCapture log;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return c.isNull(); }, 10000));
    QCOMPARE(bills(), 1);
    // The save's log line keeps the tenders, never the balance the member has left.
    const QStringList saved = log.matching(QStringLiteral("保存单据，执行打印"));
    QCOMPARE(saved.size(), 1);
    for (const char *hidden : {"RemainPreAmt", "RemainArrears", "8800004", "赵雪"})
        QVERIFY2(!saved.first().contains(QLatin1String(hidden)) && !saved.first().contains(QString::fromUtf8(hidden)),
                 qPrintable(saved.first()));
    QVERIFY(saved.first().contains(QStringLiteral("PreAmt")));
    const QJsonObject bill = lastBill();
    QCOMPARE(bill.value("payType").toString(), payType);
    QCOMPARE(bill.value("PreAmt").toDouble(), shortOfIt ? 80.0 : due);
    QCOMPARE(bill.value("ClientId").toString(), Zhao);
    QCOMPARE(balanceOf(Zhao), shortOfIt ? 0.0 : 80.0 - due);
    QCOMPARE(PendingBills().count(), 0);
}

void TestE2eStoredValue::guestBillTakesAPickedMember_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("payType");
    QTest::addColumn<double>("balanceAfter");
    QTest::newRow("short: combined pay") << "8800004" << Zhao << "赵雪" << "95.00" << "31" << 0.0;
    QTest::newRow("balance covers it") << "8800006" << "e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d06" << "周航" << "88.00"
                                       << "3" << 12257.67;
}

// A guest bill: F3 in the dialog opens the member picker; the member picked goes on the
// selling window's bill, which re-prices it, and the dialog settles the new amount.
void TestE2eStoredValue::guestBillTakesAPickedMember()
{
    QFETCH(QString, code);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, due);
    QFETCH(QString, payType);
    QFETCH(double, balanceAfter);
    QPointer<Checkout> c = openCheckout("100");
    QVERIFY(c);
    QCOMPARE(row(c, 1), QStringLiteral("现金 100.00"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    QPointer<SelectClientCheckOut> picker = c->findChild<SelectClientCheckOut *>();
    QVERIFY(picker);
    auto *search = WidgetDriver::findIn<QLineEdit>(picker, "tx_search");
    QCOMPARE(QApplication::focusWidget(), search);
    search->selectAll();
    QTest::keyClicks(search, code);
    QTest::keyClick(search, Qt::Key_Return);
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!picker);
    QVERIFY(m_till->dialogs.hasBanner(1, "选中会员" + name + "，已按会员折扣调整"));
    // The selling window has the member and the member's price.
    QCOMPARE(saleText("clientName"), name);
    QCOMPARE(saleText("scanClient"), code);
    QCOMPARE(saleText("fareceAmt"), due);
    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        m_sale->grab().save(qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/checkout_after_pick_" + code + ".png");
    if (payType == "31") {
        QTRY_VERIFY(question());
        question()->findChild<QPushButton *>("cancel_btn")->click();
        QCOMPARE(row(c, 1), QStringLiteral("储值卡 80.00"));
        QCOMPARE(row(c, 2), QStringLiteral("现金 15.00"));
        // The question was a window of its own; offscreen nobody gives the counter its
        // activation back when it goes, as the window manager would: the cashier clicks.
        if (!QApplication::focusWidget()) {
            QApplication::setActiveWindow(m_sale);
            QTest::mouseClick(WidgetDriver::findIn<QLineEdit>(c, "txPayType1"), Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), WidgetDriver::findIn<QLineEdit>(c, "txPayType1"));
        }
    } else {
        QCOMPARE(row(c, 1), "储值卡 " + due);
        // The dialog keeps the keys: the barcode field lies under it.
        QCOMPARE(QApplication::focusWidget(), WidgetDriver::findIn<QLineEdit>(c, "txPayType1"));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return c.isNull(); }, 10000));
    const QJsonObject bill = lastBill();
    QCOMPARE(bill.value("ClientId").toString(), id);
    QCOMPARE(bill.value("payType").toString(), payType);
    QCOMPARE(bill.value(wire::SaleDocument.amountKey).toDouble(), due.toDouble());
    QCOMPARE(balanceOf(id), balanceAfter);
}

void TestE2eStoredValue::guestBillPaysFromTheMemberTheKeysMarked_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("payType");
    QTest::addColumn<double>("pickedAfter");
    const int down = Qt::Key_Down;
    const int up = Qt::Key_Up;
    // 10.00 of goods: 8.80 for 张敏 (88 %) and 9.50 for 赵雪 (95 %) from their balances; 李强
    // owes the store, so his bill goes in cash.
    QTest::newRow("Return at once: the first") << QList<int>{} << Zhang << "8800001" << "3" << 491.2;
    QTest::newRow("one Down: the second") << QList<int>{down} << Li << "8800002" << "1" << -30.0;
    QTest::newRow("two Downs: the third (the disabled one not listed)") << QList<int>{down, down} << Zhao << "8800004"
                                                                       << "3" << 70.5;
    QTest::newRow("Down, Down, Up: the second") << QList<int>{down, down, up} << Li << "8800002" << "1" << -30.0;
}

// "储值卡" on a guest bill opens the member list with its first member marked and the keys in
// its search field: the cashier's arrow keys move the mark from the first press, Return
// takes the marked member onto the bill, and Space settles it; the first member's balance
// is touched only when she was the one marked.
void TestE2eStoredValue::guestBillPaysFromTheMemberTheKeysMarked()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, id);
    QFETCH(QString, code);
    QFETCH(QString, payType);
    QFETCH(double, pickedAfter);
    QPointer<Checkout> c = openCheckout("10");
    QVERIFY(c);
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(c, "pb_ValueCard"), Qt::LeftButton);
    QPointer<SelectClientCheckOut> picker = c->findChild<SelectClientCheckOut *>();
    QVERIFY(picker);
    auto *search = WidgetDriver::findIn<QLineEdit>(picker, "tx_search");
    auto *table = WidgetDriver::findIn<QTableView>(picker, "clientTableView");
    QTRY_COMPARE(QApplication::focusWidget(), search);
    QCOMPARE(table->model()->index(table->currentIndex().row(), 0).data().toString(), QStringLiteral("8800001"));
    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // Every column in view and every text of the members whole (周航's 12345.67 too).
    QTRY_COMPARE(table->horizontalHeader()->length(), table->viewport()->width());
    const QFontMetrics metrics(table->font());
    for (int row = 0; row < 5; ++row)
        for (int column : {0, 1, 2, 4, 5, 6}) {
            const QString text = table->model()->index(row, column).data().toString();
            QVERIFY2(table->columnWidth(column) >= metrics.horizontalAdvance(text) + 8, qPrintable(text));
        }
    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        m_sale->grab().save(qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/checkout_member_picker_keys.png");
    if (keys.isEmpty())
        table->setFocus();   // Return in the search field searches
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(table->model()->index(table->currentIndex().row(), 0).data().toString(), code);
    if (id == Li)
        m_till->dialogs.queueConfirmAnswer(0);   // "当前会员没有余额": "取消", no top-up over the dialog
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!picker);
    QCOMPARE(saleText("scanClient"), code);
    QTRY_VERIFY(c->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(WidgetDriver::waitFor([&] { return c.isNull(); }, 10000));
    QCOMPARE(lastBill().value("ClientId").toString(), id);
    QCOMPARE(lastBill().value("payType").toString(), payType);
    QCOMPARE(balanceOf(id), pickedAfter);
    if (id != Zhang)
        QCOMPARE(balanceOf(Zhang), 500.0);
}

// A member without balance: the stored-value button offers a top-up; what is topped up shows
// in the selling window's member area, and the dialog turns to stored value alone. On a busy
// machine the dialog's follow-up after the report may come before the closed top-up window
// is deleted: it still turns to stored value.
void TestE2eStoredValue::topUpInTheDialogReachesTheMemberArea_data()
{
    QTest::addColumn<bool>("busy");
    QTest::newRow("events at once") << false;
    QTest::newRow("follow-up due before the window is deleted") << true;
}

void TestE2eStoredValue::topUpInTheDialogReachesTheMemberArea()
{
    QFETCH(bool, busy);
    putOnTheBill("8800005");
    QCOMPARE(saleText("lbl_balance"), QStringLiteral("0.00"));
    QPointer<Checkout> c = openCheckout("30");
    QVERIFY(c);
    m_till->dialogs.queueConfirmAnswer(1);
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(c, "pb_ValueCard"), Qt::LeftButton);
    QVERIFY(m_till->dialogs.confirms.contains(QStringLiteral("当前会员没有余额")));
    QPointer<ClientPayForm> topUp = c->findChild<ClientPayForm *>();
    QVERIFY(topUp);
    auto *amount = WidgetDriver::findIn<QLineEdit>(topUp, "tx_balance");
    QTRY_COMPARE(QApplication::focusWidget(), amount);
    amount->selectAll();
    QTest::keyClicks(amount, "100");
    QTest::keyClick(amount, Qt::Key_Return);
    if (busy)
        QTest::qSleep(150);   // no event runs meanwhile: the dialog's 100 ms follow-up is due first
    QVERIFY(WidgetDriver::waitFor([&] { return topUp.isNull(); }, 10000));
    QCOMPARE(balanceOf(Sun), 100.0);
    QCOMPARE(QStringList({saleText("lbl_balance"), saleText("lblBalanceType"), saleText("lbl_balance_title")}),
             QStringList({"100.00", "1", "余额"}));
    QTRY_COMPARE(row(c, 1), QStringLiteral("储值卡 30.00"));
    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        m_sale->grab().save(qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/checkout_after_topup.png");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return c.isNull(); }, 10000));
    QCOMPARE(lastBill().value("payType").toString(), QStringLiteral("3"));
    QCOMPARE(balanceOf(Sun), 70.0);
}

// The customer paid by phone and the back office refuses the bill: the bill stays as settled,
// on the counter and in the ledger, and is booked once when the back office takes it.
// The member's 80.00 shows on the bill; meanwhile another counter books 80.00 of it. The
// settlement reads her account as it opens: the panel shows 0.00 and the bill's 76.00 is
// offered in cash, not from the stored value she no longer holds. (A card spent elsewhere
// after the settlement opened is refused by the office: the two tills' test.)
void TestE2eStoredValue::balanceSpentElsewhereNotOffered()
{
    putOnTheBill("8800004");
    QCOMPARE(saleText("lbl_balance"), QStringLiteral("80.00"));
    {
        FilePeek db(m_till->officeDb());
        QVERIFY(db.exec("UPDATE client SET pre_amt_cents = pre_amt_cents - 8000 WHERE client_id = ?", {Zhao}));
    }
    m_till->openBooks();   // the other counter's bill is not in this office's books
    QPointer<Checkout> c = openCheckout("80");
    QVERIFY(c);
    QCOMPARE(row(c, 1), QStringLiteral("现金 76.00"));
    QCOMPARE(saleText("lbl_balance"), QStringLiteral("0.00"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!c);
    QCOMPARE(bills(), 1);
    QCOMPARE(balanceOf(Zhao), 0.0);
    QCOMPARE(PendingBills().count(), 0);
    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!shots.isEmpty())
        m_sale->grab().save(shots + "/stored_value_spent_elsewhere.png");
}

void TestE2eStoredValue::refusedSaveOfAPhonePaidBillStaysOnTheCounter()
{
    EmbeddedBackOffice *office = &m_till->backOffice();
    auto refuse = std::make_shared<std::atomic<bool>>(true);
    MainControl::setChannel(
        [office, refuse](const QString &s, const QString &m, const QString &p, const QString &r) {
            if (m == QLatin1String(wire::SaleDocument.method) && *refuse)
                return QStringLiteral(R"({"IsSuccess":"false","Message":"单据校验失败"})");
            return office->post(s, m, p, r);
        },
        [office] { return office->isReachable(); });
    QPointer<HandFedPay> pay;
    TestSeam<ScanCodePayForm>::handFeed(&pay);
    const QString user = AppProperty::userLoginInfo->UserId;
    RememberedPayWay::read(user);
    RememberedPayWay::remember(user, 2);
    QPointer<Checkout> c = openCheckout("26.60");
    QVERIFY(c);
    QVERIFY(WidgetDriver::click(c, "pb_wechatpay"));
    QTest::keyClick(c, Qt::Key_Return);
    auto *window = c->findChild<ScanCodePayForm *>();
    QVERIFY(window && pay);
    auto *code = WidgetDriver::findIn<QLineEdit>(window, "le_scanbarcode");
    QTest::keyClicks(code, "289000000000000001");
    QTest::keyClick(code, Qt::Key_Return);
    pay->answer("wxpayBarcode", true, true, QJsonObject{{"orderid", "w1"}, {"paystatus", "1"}, {"is_refund", "0"}});
    QVERIFY(WidgetDriver::waitFor([&] { return m_till->dialogs.hasBanner(3, QStringLiteral("保存销售单失败：单据校验失败")); }, 10000));
    QVERIFY(c);
    QCOMPARE(bills(), 0);
    // On the counter, to be sent again at the next start should the counter stop now.
    QCOMPARE(PendingBills().entries(PendingBills::State::Open).size(), 1);
    // The cart is the settled bill's: nothing of it changes.
    m_till->dialogs.clear();
    QTest::keyClick(c, Qt::Key_Escape);
    QTRY_VERIFY(!c);
    SellingCounter::scan("6902345678903");
    QVERIFY(m_till->dialogs.hasBanner(2, QStringLiteral("本单保存未成功，不能修改")));
    QCOMPARE(saleText("fareceAmt"), QStringLiteral("26.60"));

    // The back office takes it now: settled again, booked once, as first settled.
    *refuse = false;
    QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
    QVERIFY(WidgetDriver::waitFor([] { return PendingBills().count() == 0; }, 10000));
    QCOMPARE(bills(), 1);
    QCOMPARE(lastBill().value("payType").toString(), QStringLiteral("5"));
    QCOMPARE(lastBill().value("WeChatAmt").toDouble(), 26.6);
    QCOMPARE(pay->names(), QStringList({"wxpayBarcode", "wxpayGetOrderDetails"}));
}

// 76.00 of 赵雪's 80.00 paid from stored value; the save gets no reply and the bill is kept
// (F8, "保留待传"). She comes back while it waits: the counter offers 4.00, not 80.00. Once
// the bill is booked the back office says 4.00 itself.
void TestE2eStoredValue::waitingBillLowersTheUsableBalance()
{
    auto office = std::make_unique<RewrittenOffice>(m_till->backOffice());
    office->add({wire::SaleDocument.method, QString(), QStringLiteral("<html>502 Bad Gateway</html>"), false});
    putOnTheBill("8800004");
    QCOMPARE(saleText("lbl_balance"), QStringLiteral("80.00"));
    QPointer<Checkout> c = openCheckout("80");
    QVERIFY(c);
    QCOMPARE(row(c, 1), QStringLiteral("储值卡 76.00"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return m_till->dialogs.hasBanner(3, QStringLiteral("保存销售单失败")); }, 10000));
    QTest::keyClick(c, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return c.isNull(); }));
    m_till->dialogs.queueConfirmAnswer(1);   // "保留待传"
    auto *scan = WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_F8);
    QVERIFY(m_till->dialogs.hasBanner(1, QStringLiteral("本单已保留，将自动上传")));
    QCOMPARE(PendingBills().entries(PendingBills::State::Waiting).size(), 1);
    QCOMPARE(balanceOf(Zhao), 80.0);

    putOnTheBill("8800004");
    QCOMPARE(saleText("lbl_balance"), QStringLiteral("4.00"));
    c = openCheckout("80");
    QVERIFY(c);
    QTRY_VERIFY(question());
    question()->findChild<QPushButton *>("cancel_btn")->click();   // "组合支付"
    QCOMPARE(row(c, 1), QStringLiteral("储值卡 4.00"));

    // The back office answers again: this bill and then the kept one are booked, and the
    // balance left out on the counter is the back office's own, not taken twice.
    office.reset();
    QTest::keyClick(c, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return c.isNull(); }, 10000));
    QVERIFY(WidgetDriver::waitFor([&] { return PendingBills().count() == 0; }, 10000));
    QCOMPARE(bills(), 2);
    QCOMPARE(balanceOf(Zhao), 0.0);
    putOnTheBill("8800004");
    QCOMPARE(saleText("lbl_balance"), QStringLiteral("0.00"));
}

QTEST_MAIN(TestE2eStoredValue)
#include "tst_e2e_stored_value.moc"
