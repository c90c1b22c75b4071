// Alipay and WeChat Pay at checkout through the real windows on the embedded back office as
// payment gateway (store001): every demo outcome by pay type and pay way ends in the orders
// backoffice.db keeps (never two paid for one bill) and a bill only when the customer paid;
// cash with Alipay collects the second row; the QR picture the customer scans reads back;
// the shop's own QR picture ("AlipayType" 3) paid and cancelled; a paid bill whose save did not
// get through is kept and posted once; confirmations hammered while the paid bill is saved and
// its coupons asked for make one payment and one bill; a paid bill whose save got no reply is
// voided only once its order is refunded, else kept; a code payment whose answer is lost is
// asked about by its code (one bill paid by phone, or a bill in cash and the order refunded,
// never both); a question by the code that is refused, unanswered or finds the code not yet
// arrived never reads as "not charged": the window goes on asking, and the cashier who leaves
// hands the code to the ledger, or hears "not charged" only after its close took effect; a
// broken status query or cancel lets the cashier leave with a notice, and the ledger cancels
// the order later; the window names the wallet.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "KolvarineAlert.h"
#include "KolvarineConfirm.h"
#include "LoadingForm.h"
#include "RewrittenOffice.h"
#include "PayOrders.h"
#include "FilePeek.h"
#include "OfficeSeam.h"
#include "testbuild/GarbledReply.h"
#include "OnlinePay/ChoosePayTypeForm.h"
#include "OnlinePay/NoBindScanCodePayForm.h"
#include "OnlinePay/RememberedPayWay.h"
#include "OnlinePay/ScanCodePayForm.h"
#include "PaySeam.h"
#include "PrintFixture.h"
#include "Print/Print.h"
#include "Sale/Checkout.h"
#include "Ledger/PendingBills.h"
#include "Sale/Sale.h"
#include "Sale/coupon.h"
#include "Shift/UserShift.h"
#include "Settle.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

const QString AnswerLost = QStringLiteral("网络出现异常，系统无法知晓顾客是否已支付该订单，请确认后手动选择。");
const QString LeftUnknown =
    QStringLiteral("未能确认顾客是否已付款：该订单将自动撤销，如已扣款将退回顾客。请用其他方式收款。");
const QString CodeUnconfirmed = QStringLiteral("未能确认该笔支付是否成功。如顾客手机显示已付款，支付记录已存入待传单据，"
                                               "款项将经后台退回顾客。请用其他方式收款。");
const QString PhoneVoidQuestion = QStringLiteral("本单保存未成功，顾客已用手机支付。保留待传：稍后自动上传一次；"
                                                 "退款作废：先退款给顾客，再作废本单。");

// A payment code of its own per use (the gateway answers one code twice with its one order),
// ending in the digit that decides the outcome.
QString freshCode(int digit)
{
    static int n = 0;
    return QStringLiteral("27%1%2").arg(++n, 15, 10, QLatin1Char('0')).arg(digit);
}

// The broken replies a payment may get back.
void brokenReplies()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("empty") << QString();
    QTest::newRow("null") << QStringLiteral("null");
    QTest::newRow("html") << QStringLiteral("<html><body>502 Bad Gateway</body></html>");
    QTest::newRow("cut short") << QStringLiteral("{\"IsSuccess\":\"tr");
}

// The office's own reply, garbled on its way back by kind; as it is when kind is empty.
std::function<QString(const QString &)> garbled(const QString &kind)
{
    return [kind](const QString &reply) { return kind.isEmpty() ? reply : GarbledReply::garble(kind, reply); };
}

QString shotsDir()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

void shot(QWidget *w, const QString &name)
{
    const QString dir = shotsDir();
    if (!dir.isEmpty() && w)
        WidgetDriver::grab(w->window(), dir + QLatin1Char('/') + name);
}

// A message box as the cashier sees it: drawn in the middle of the window under it.
void shotWithBox(QWidget *under, QDialog &box, const QString &name)
{
    const QString dir = shotsDir();
    if (dir.isEmpty() || !under)
        return;
    box.show();
    QCoreApplication::processEvents();
    QPixmap picture = under->window()->grab();
    const QPixmap boxPicture = box.grab();
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
    painter.drawPixmap((picture.width() - boxPicture.width()) / 2, (picture.height() - boxPicture.height()) / 2,
                       boxPicture);
    painter.end();
    picture.save(dir + QLatin1Char('/') + name, "PNG");
    box.hide();
}

} // namespace

class TestE2eMobilePay : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase();

    void pollInterval_data();
    void pollInterval();

    void outcomes_data();
    void outcomes();
    void cashWithAlipayCollectsRowTwo();
    void shopPicture_data();
    void shopPicture();
    void paidBillWhoseSaveFailsIsPostedOnce();
    void paidBillWaitingIsShownAsPaid();
    void confirmationsWhileThePaidBillIsSaved();
    void couponPagesPictures();
    void voidOfAPhonePaidBill_data();
    void voidOfAPhonePaidBill();
    void lostCodeAnswer_data();
    void lostCodeAnswer();
    void codeThatNeverArrived();
    void unknownCode_data();
    void unknownCode();
    void brokenStatusQuery_data();
    void brokenStatusQuery();
    void brokenCancel();
    void garbledPayment_data();
    void garbledPayment();

private:
    // One counter for the table's rows, as a cashier's day: logged in at the first row.
    struct Counter {
        CounterFixture till;
        Sale *sale = nullptr;
        std::shared_ptr<PrintFixture::FakeSpooler> spooler;
    };
    bool start(const QString &alipayType = QStringLiteral("1"));
    void stop();
    Checkout *openCheckout(const QString &amount);
    void remember(int payWay);
    int lastOrder();
    PayOrders orders(int after) const;
    int bills();
    QJsonObject lastBill();
    void payCash(QPointer<Checkout> &dialog);
    QPointer<ScanCodePayForm> payByPhone(QPointer<Checkout> &dialog, const QString &amount, int payType, int payWay,
                                         const QString &code = QString());
    bool allOrdersSettled(int before) const;

    std::unique_ptr<Counter> m_c;
};

bool TestE2eMobilePay::start(const QString &alipayType)
{
    if (m_c)
        return true;
    m_c.reset(new Counter);
    m_c->spooler = PrintFixture::installReceiptSpooler();
    {
        // The windows poll as often as the product allows: the table's many waits on a
        // customer who pays at the third query, or a gateway silent until asked again, pass
        // in a fraction of a second.
        QSettings ini(m_c->till.home.filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("OnlinePay/PollMs"), ScanCodePayForm::MinPollMs);
    }
    if (alipayType != QLatin1String("1")) {
        FilePeek db(m_c->till.officeDb());
        if (!db.exec("UPDATE sys_config SET value = ? WHERE code = 'AlipayType' AND contact_id ="
                     " (SELECT contact_id FROM store WHERE merchant_login = 'store001')",
                     {alipayType}))
            return false;
    }
    m_c->sale = m_c->till.logIn("store001");
    return m_c->sale != nullptr;
}

void TestE2eMobilePay::stop()
{
    if (!m_c)
        return;
    m_c->till.logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PrintProbe::setSpooler(nullptr);
    TestSeam<ScanCodePayForm>::realService();
    m_c.reset();
}

void TestE2eMobilePay::cleanupTestCase()
{
    stop();
}

Checkout *TestE2eMobilePay::openCheckout(const QString &amount)
{
    if (!WidgetDriver::typeInto(m_c->sale, "noCodeCash", amount))
        return nullptr;
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(m_c->sale, "noCodeCash"), Qt::Key_Return);
    if (!WidgetDriver::click(m_c->sale, "checkoutButton"))
        return nullptr;
    return m_c->sale->findChild<Checkout *>();
}

void TestE2eMobilePay::remember(int payWay)
{
    const QString user = AppProperty::userLoginInfo->UserId;
    RememberedPayWay::read(user);
    RememberedPayWay::remember(user, payWay);
}

int TestE2eMobilePay::lastOrder()
{
    FilePeek db(m_c->till.officeDb());
    return db.value("SELECT COALESCE(MAX(rowid), 0) FROM pay_order").toInt();
}

PayOrders TestE2eMobilePay::orders(int after) const
{
    return PayOrders(m_c->till.officeDb(), after);
}

int TestE2eMobilePay::bills()
{
    FilePeek db(m_c->till.officeDb());
    return db.value("SELECT COUNT(*) FROM sale_bill").toInt();
}

QJsonObject TestE2eMobilePay::lastBill()
{
    FilePeek db(m_c->till.officeDb());
    return StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1").toString());
}

// The customer did not pay by phone: the rest of the bill in cash, so the next row starts
// on an empty cart.
void TestE2eMobilePay::payCash(QPointer<Checkout> &dialog)
{
    QTest::keyClick(dialog, Qt::Key_F1);
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 10000));
    QCOMPARE(lastBill().value("payType").toString(), QStringLiteral("1"));
}

// ---- how often the gateway is asked ----

void TestE2eMobilePay::pollInterval_data()
{
    QTest::addColumn<QVariant>("set");   // [OnlinePay] PollMs; invalid: not there
    QTest::addColumn<int>("ms");
    QTest::newRow("not set") << QVariant() << 2000;
    QTest::newRow("set") << QVariant(500) << 500;
    QTest::newRow("not a number") << QVariant(QStringLiteral("fast")) << 2000;
    // A gateway asked in a busy loop would be hammered.
    QTest::newRow("zero") << QVariant(0) << 100;
    QTest::newRow("below the least") << QVariant(-5) << 100;
}

void TestE2eMobilePay::pollInterval()
{
    QFETCH(QVariant, set);
    QFETCH(int, ms);
    TestHome home;
    if (set.isValid()) {
        QSettings ini(home.filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("OnlinePay/PollMs"), set);
    }
    QCOMPARE(ScanCodePayForm::pollMs(), ms);
}

// ---- every outcome, pay type and pay way ----

void TestE2eMobilePay::outcomes_data()
{
    QTest::addColumn<int>("digit");
    QTest::addColumn<int>("payType");
    QTest::addColumn<QString>("way");
    for (int digit = 1; digit <= 4; ++digit)
        for (int payType : {1, 2})
            for (const char *way : {"QR", "code", "chooser"})
                QTest::addRow("digit %d, %s, %s", digit, payType == 1 ? "Alipay" : "WeChat", way)
                    << digit << payType << QString(way);
}

void TestE2eMobilePay::outcomes()
{
    QFETCH(int, digit);
    QFETCH(int, payType);
    QFETCH(QString, way);
    QVERIFY(start());
    m_c->till.dialogs.clear();
    // The outcome of a QR order is the last digit of its amount in cents, of a payment-code
    // payment the last digit of the code. Through the chooser Alipay takes the code, WeChat
    // the QR code.
    const QString amount = QStringLiteral("12.3%1").arg(digit);
    const int cents = 1230 + digit;
    const int payWay = way == "QR" ? 1 : way == "code" ? 2 : (payType == 1 ? 2 : 1);
    remember(way == "QR" ? 1 : way == "code" ? 2 : 0);
    const int before = lastOrder();
    const int billsBefore = bills();

    QPointer<Checkout> dialog = openCheckout(amount);
    QVERIFY(dialog);
    QVERIFY(WidgetDriver::click(dialog, payType == 1 ? "pb_alipay" : "pb_wechatpay"));
    QTest::keyClick(dialog, Qt::Key_Return);
    if (way == "chooser") {
        auto *chooser = dialog->findChild<ChoosePayTypeForm *>();
        QVERIFY(chooser);
        if (digit == 1)
            shot(chooser, payType == 1 ? "checkout_chooser_alipay.png" : "checkout_chooser_wechat.png");
        QVERIFY(WidgetDriver::click(chooser, payWay == 2 ? "pb_barcodepay" : "pb_qrcodepay"));
    }
    QPointer<ScanCodePayForm> window = dialog->findChild<ScanCodePayForm *>();
    QVERIFY(window);
    // The cashier sees which wallet pays, not only the customer.
    auto *wallet = window->findChild<QLabel *>("lbl_paytype");
    QVERIFY(wallet && wallet->isVisible());
    QCOMPARE(wallet->text(), payType == 1 ? QStringLiteral("支付宝支付") : QStringLiteral("微信支付"));
    if (payWay == 2) {
        auto *code = WidgetDriver::findIn<QLineEdit>(window, "le_scanbarcode");
        QVERIFY(code->hasFocus());
        // A code of its own per row: the gateway answers one code twice with its one order.
        QTest::keyClicks(code, QStringLiteral("2%1%2%3%4").arg(payType).arg(way == "code" ? 1 : 2)
                                   .arg(QString(14, '0')).arg(digit));
        if (digit == 2 && way == "code")
            shot(window, payType == 1 ? "checkout_scan_code_alipay.png" : "checkout_scan_code_wechat.png");
        QTest::keyClick(code, Qt::Key_Return);
    }
    if (digit == 4) {
        // The provider is silent: the cashier says the customer paid, and the window asks
        // the gateway again until it knows. The gateway's ten seconds pass at once.
        QVERIFY(WidgetDriver::waitFor([&] { return m_c->till.dialogs.confirms.contains(AnswerLost); }, 15000));
        QCOMPARE(bills(), billsBefore);
        FilePeek db(m_c->till.officeDb());
        QVERIFY(db.exec("UPDATE pay_order SET created_ms = created_ms - 11000 WHERE rowid > ?", {before}));
    }

    if (digit != 3) {
        QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 20000));
        QCOMPARE(bills(), billsBefore + 1);
        const QJsonObject bill = lastBill();
        QCOMPARE(bill.value("payType").toString(), payType == 1 ? QStringLiteral("4") : QStringLiteral("5"));
        QCOMPARE(bill.value(payType == 1 ? "AlipayAmt" : "WeChatAmt").toDouble(), amount.toDouble());
        QCOMPARE(bill.value(wire::SaleDocument.amountKey).toDouble(), amount.toDouble());
        QCOMPARE(orders(before).paidAndKept().count(), 1);
        QCOMPARE(orders(before).paidAndKept().type(payType).way(payWay).cents(cents).count(),
                 1);
        return;
    }

    // Refused or failing: no money, no bill; the cashier gives up and takes cash.
    if (payWay == 2) {
        QVERIFY(WidgetDriver::waitFor(
            [&] { return m_c->till.dialogs.alerts.contains(QStringLiteral("顾客账户余额不足，支付失败")); }, 10000));
    } else {
        QVERIFY(WidgetDriver::waitFor(
            [&] { return m_c->till.dialogs.hasBanner(2, QStringLiteral("支付失败，请重新付款")); }, 10000));
        // The picture the customer scans names the order and its amount.
        QString picture;
        QVERIFY(WidgetDriver::waitFor([&] {
            picture = window ? TestSeam<ScanCodePayForm>::qrCodePath(*window) : QString();
            return !picture.isEmpty();
        }, 10000));
        if (payType == 1)
            shot(window, "checkout_scan_qr.png");
        const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
        if (zbarimg.isEmpty())
            QWARN("zbarimg missing (scripts/setup.sh installs zbar-tools): the QR picture is not read back");
        else {
            QProcess read;
            read.start(zbarimg, {"--quiet", "--raw", picture});
            QVERIFY(read.waitForFinished(30000));
            const QString text = QString::fromUtf8(read.readAllStandardOutput());
            QVERIFY2(text.contains(QStringLiteral("type=%1&amt=%2").arg(payType).arg(cents)), qPrintable(text));
        }
    }
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return window.isNull(); }, 15000));
    QVERIFY(dialog);
    QVERIFY(!dialog->isSettling());
    QCOMPARE(bills(), billsBefore);
    QCOMPARE(orders(before).paidAndKept().count(), 0);
    QCOMPARE(orders(before).refund("0").count(), 0);   // a QR order left open is closed
    payCash(dialog);
}

// ---- cash with Alipay ----

void TestE2eMobilePay::cashWithAlipayCollectsRowTwo()
{
    QVERIFY(start());
    remember(2);
    const int before = lastOrder();
    QPointer<Checkout> dialog = openCheckout("50");
    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_F4);
    auto *cash = WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1");
    cash->selectAll();
    QTest::keyClicks(cash, "20");
    QVERIFY(WidgetDriver::click(dialog, "pb_alipay"));
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(dialog, "txPayType2")->text(), QStringLiteral("30.00"));
    shot(dialog, "checkout_cash_alipay.png");
    QTest::keyClick(dialog, Qt::Key_Return);
    QPointer<ScanCodePayForm> window = dialog->findChild<ScanCodePayForm *>();
    QVERIFY(window);
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "lblPayAmt")->text(), QStringLiteral("￥30.00"));
    auto *code = WidgetDriver::findIn<QLineEdit>(window, "le_scanbarcode");
    QTest::keyClicks(code, "289000000000000011");
    QTest::keyClick(code, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 15000));
    const QJsonObject bill = lastBill();
    QCOMPARE(bill.value("payType").toString(), QStringLiteral("14"));
    QCOMPARE(bill.value("CashAmt").toDouble(), 20.0);
    QCOMPARE(bill.value("AlipayAmt").toDouble(), 30.0);
    QCOMPARE(orders(before).paidAndKept().cents(3000).count(), 1);
    QCOMPARE(orders(before).count(), 1);
}

// ---- the shop's own QR picture ----

void TestE2eMobilePay::shopPicture_data()
{
    QTest::addColumn<bool>("paid");
    QTest::newRow("customer paid") << true;
    QTest::newRow("cancelled") << false;
}

void TestE2eMobilePay::shopPicture()
{
    QFETCH(bool, paid);
    stop();
    QVERIFY(start("3"));
    remember(2);   // not asked for: the shop picture takes every Alipay payment
    const int before = lastOrder();
    const int billsBefore = bills();
    QPointer<Checkout> dialog = openCheckout("18.80");
    QVERIFY(dialog);
    QVERIFY(WidgetDriver::click(dialog, "pb_alipay"));
    QTest::keyClick(dialog, Qt::Key_Return);
    QPointer<NoBindScanCodePayForm> window = dialog->findChild<NoBindScanCodePayForm *>();
    QVERIFY(window);
    QVERIFY(!dialog->findChild<ScanCodePayForm *>() && !dialog->findChild<ChoosePayTypeForm *>());
    // The store's picture arrives and is shown.
    QVERIFY(WidgetDriver::waitFor(
        [&] { return WidgetDriver::findIn<QLabel>(window, "lbl_src")->styleSheet().contains("_defaultpay.png"); },
        10000));
    if (paid)
        shot(window, "checkout_shop_picture.png");
    // Escape stays with the window: the dialog under it is not left.
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window && dialog);
    QVERIFY(WidgetDriver::click(window, paid ? "pb_payed" : "pb_cancel"));
    QVERIFY(WidgetDriver::waitFor([&] { return window.isNull(); }, 5000));
    QCOMPARE(orders(before).count(), 0);   // no order: nothing goes to the gateway
    if (paid) {
        QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 10000));
        QCOMPARE(bills(), billsBefore + 1);
        QCOMPARE(lastBill().value("payType").toString(), QStringLiteral("4"));
        QCOMPARE(lastBill().value("AlipayAmt").toDouble(), 18.8);
        return;
    }
    QVERIFY(dialog);
    QCOMPARE(bills(), billsBefore);
    payCash(dialog);
}

// ---- a paid bill that could not be saved ----

void TestE2eMobilePay::paidBillWhoseSaveFailsIsPostedOnce()
{
    stop();
    QVERIFY(start());
    QPointer<HandFedPay> pay;
    TestSeam<ScanCodePayForm>::handFeed(&pay);
    remember(2);
    QPointer<Checkout> dialog = openCheckout("26.60");
    QVERIFY(dialog);
    QVERIFY(WidgetDriver::click(dialog, "pb_wechatpay"));
    QTest::keyClick(dialog, Qt::Key_Return);
    auto *window = dialog->findChild<ScanCodePayForm *>();
    QVERIFY(window && pay);
    auto *code = WidgetDriver::findIn<QLineEdit>(window, "le_scanbarcode");
    QTest::keyClicks(code, "289000000000000001");
    QTest::keyClick(code, Qt::Key_Return);
    // The customer has paid; the back office is gone when the bill is saved.
    m_c->till.backOffice().setReachable(false);
    pay->answer("wxpayBarcode", true, true, QJsonObject{{"orderid", "w1"}, {"paystatus", "1"}, {"is_refund", "0"}});
    QVERIFY(m_c->till.dialogs.hasBanner(3, QStringLiteral("保存销售单失败")));
    QVERIFY(dialog);
    QCOMPARE(bills(), 0);
    QCOMPARE(PendingBills().count(), 1);
    QVERIFY(WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1")->isReadOnly());

    // Confirming again offline and then online sends the kept bill; no payment window opens.
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(!dialog->findChild<ScanCodePayForm *>() || dialog->findChild<ScanCodePayForm *>() == window);
    m_c->till.backOffice().setReachable(true);
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 10000));
    QVERIFY(settleRequests());
    QCOMPARE(bills(), 1);
    QCOMPARE(lastBill().value("payType").toString(), QStringLiteral("5"));
    QCOMPARE(lastBill().value("WeChatAmt").toDouble(), 26.6);
    QVERIFY(WidgetDriver::waitFor([] { return PendingBills().count() == 0; }, 10000));
    QCOMPARE(bills(), 1);
    QCOMPARE(pay->names(), QStringList({"wxpayBarcode", "wxpayGetOrderDetails"}));
    TestSeam<ScanCodePayForm>::realService();
}

// 26.60 paid by WeChat and the bill's save gets no reply: the failure is told over the
// payment's success, and once the dialog is left the selling window says that the bill in
// the cart is paid and waits; Space sends it, and it is booked and printed once.
void TestE2eMobilePay::paidBillWaitingIsShownAsPaid()
{
    stop();
    QVERIFY(start());
    RewrittenOffice office(m_c->till.backOffice());
    office.add({wire::SaleDocument.method, QString(), QString(), false});
    QPointer<Checkout> dialog;
    QPointer<ScanCodePayForm> window = payByPhone(dialog, "26.60", 2, 2, freshCode(1));
    QVERIFY(window);
    QVERIFY(WidgetDriver::waitFor([&] { return m_c->till.dialogs.hasBanner(3, QStringLiteral("保存销售单失败")); }, 10000));
    const int paidAt = m_c->till.dialogs.banners.indexOf(qMakePair(1, QStringLiteral("支付成功")));
    QVERIFY(paidAt >= 0);
    QVERIFY(m_c->till.dialogs.banners.indexOf(qMakePair(3, QStringLiteral("保存销售单失败"))) > paidAt);
    QCOMPARE(m_c->till.dialogs.banners.last(), qMakePair(3, QStringLiteral("保存销售单失败")));
    QCOMPARE(bills(), 0);

    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 5000));
    auto *mark = WidgetDriver::findIn<QLabel>(m_c->sale, "fixedBillMark");
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->text(), QStringLiteral("已手机收款，待保存：按空格键重新上传"));
    shot(m_c->sale, "paid_bill_waiting.png");
    const QAbstractItemModel *cart = WidgetDriver::findIn<QTableView>(m_c->sale, "selectedProduct")->model();
    QVERIFY(!cart->index(0, 2).data().toString().isEmpty());

    office.clear();
    auto *scan = WidgetDriver::findIn<QLineEdit>(m_c->sale, "scanBarcode");
    QCOMPARE(QApplication::focusWidget(), scan);
    QTest::keyClick(scan, Qt::Key_Space);
    QCOMPARE(bills(), 1);
    QCOMPARE(lastBill().value("WeChatAmt").toDouble(), 26.6);
    QVERIFY(!mark->isVisible());
    QVERIFY(cart->index(0, 2).data().toString().isEmpty());
    QVERIFY(!m_c->sale->findChild<Checkout *>());
    const QByteArray saleNo = lastBill().value("SaleNo").toString().toLatin1();
    QVERIFY(!saleNo.isEmpty());
    QVERIFY(WidgetDriver::waitFor([&] { return m_c->spooler->printed().count(saleNo) == 1; }, 10000));
    QVERIFY(settleRequests());
    QCOMPARE(m_c->spooler->printed().count(saleNo), 1);
    QCOMPARE(PendingBills().count(), 0);
}

// ---- confirmations while the paid bill is saved ----

void TestE2eMobilePay::confirmationsWhileThePaidBillIsSaved()
{
    stop();
    QVERIFY(start());
    remember(2);
    const int before = lastOrder();
    QPointer<Checkout> dialog = openCheckout("9.90");
    QVERIFY(dialog);
    QVERIFY(WidgetDriver::click(dialog, "pb_alipay"));
    QTest::keyClick(dialog, Qt::Key_Return);
    auto *window = dialog->findChild<ScanCodePayForm *>();
    QVERIFY(window);
    auto *code = WidgetDriver::findIn<QLineEdit>(window, "le_scanbarcode");
    QTest::keyClicks(code, "289000000000000021");
    // A slow back office: the payment, the bill and the coupon receipts all take their time,
    // and the cashier keeps pressing Enter and Space all along.
    TestSeam<EmbeddedBackOffice>::setAnswerDelay(m_c->till.backOffice(), 400);
    QTest::keyClick(code, Qt::Key_Return);
    int presses = 0;
    QVERIFY(WidgetDriver::waitFor(
        [&] {
            if (++presses % 5 == 0) {
                if (dialog)
                    QTest::keyClick(dialog, Qt::Key_Return);
                else if (QWidget *focus = QApplication::focusWidget())
                    QTest::keyClick(focus, Qt::Key_Space);
            }
            return dialog.isNull() && !m_c->spooler->printed().isEmpty();
        },
        30000));
    TestSeam<EmbeddedBackOffice>::setAnswerDelay(m_c->till.backOffice(), 0);
    QVERIFY(settleRequests());
    QCOMPARE(bills(), 1);
    QCOMPARE(orders(before).count(), 1);
    QCOMPARE(orders(before).paidAndKept().count(), 1);
    QVERIFY(!m_c->sale->findChild<Checkout *>());
}

// ---- pictures of the coupon pages at checkout ----

void TestE2eMobilePay::couponPagesPictures()
{
    if (shotsDir().isEmpty())
        QSKIP("set CASHIER_SHOTS_DIR to write the pictures");
    stop();
    QVERIFY(start());
    auto *member = WidgetDriver::findIn<QLineEdit>(m_c->sale, "scanClient");
    member->setFocus();
    QTest::keyClicks(member, "8800001");
    QTest::keyClick(member, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return m_c->sale->findChild<QWidget *>("clientName")->property("text").toString()
                                                   != QStringLiteral("会员"); }, 10000));
    SellingCounter::scan("6905678901236", 5);
    QVERIFY(WidgetDriver::click(m_c->sale, "checkoutButton"));
    QPointer<Checkout> dialog = m_c->sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QVERIFY(WidgetDriver::click(dialog, "coupon"));
    QPointer<coupon> coupons = dialog->findChild<coupon *>();
    QVERIFY(coupons);
    auto *code = WidgetDriver::findIn<QLineEdit>(coupons, "CodeLine");
    QVERIFY(code);
    code->setFocus();
    QTest::keyClicks(code, "3100000000");
    shot(coupons, "checkout_coupon_code.png");
    QVERIFY(WidgetDriver::click(coupons, "choseTicket"));
    // The matching request has been answered: the page shows what it matched.
    QVERIFY(settleRequests());
    QCoreApplication::sendPostedEvents();
    shot(coupons, "checkout_coupon_cards.png");
    QVERIFY(WidgetDriver::click(coupons, "couponclose"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 5000));
}

// ---- helpers of the lost answers ----

// Opens the checkout on amount and starts the payment: in QR mode the order is asked for at
// once, with a code the code is scanned.
QPointer<ScanCodePayForm> TestE2eMobilePay::payByPhone(QPointer<Checkout> &dialog, const QString &amount,
                                                       int payType, int payWay, const QString &code)
{
    remember(payWay);
    dialog = openCheckout(amount);
    if (!dialog || !WidgetDriver::click(dialog, payType == 1 ? "pb_alipay" : "pb_wechatpay"))
        return nullptr;
    QTest::keyClick(dialog, Qt::Key_Return);
    QPointer<ScanCodePayForm> window = dialog->findChild<ScanCodePayForm *>();
    if (window && payWay == 2) {
        auto *field = WidgetDriver::findIn<QLineEdit>(window, "le_scanbarcode");
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    }
    return window;
}

// No order since `before` is paid and still open: each was refunded, closed, or is booked.
bool TestE2eMobilePay::allOrdersSettled(int before) const
{
    return orders(before).refund("0").count() == 0;
}

// ---- the void of a bill paid by phone ----

void TestE2eMobilePay::voidOfAPhonePaidBill_data()
{
    QTest::addColumn<bool>("refundGoesThrough");
    QTest::newRow("refunded, then voided") << true;
    QTest::newRow("refund lost: kept and booked") << false;
}

// 26.60 paid by WeChat, the save gets no reply, the program is closed and the bill voided:
// the order is refunded first, or, when the refund does not get through, the bill is kept and
// booked. Never money taken and no bill.
void TestE2eMobilePay::voidOfAPhonePaidBill()
{
    QFETCH(bool, refundGoesThrough);
    stop();
    QVERIFY(start());
    const int before = lastOrder();
    RewrittenOffice office(m_c->till.backOffice());
    office.add({wire::SaleDocument.method, QString(), QString(), false});
    if (!refundGoesThrough)
        office.add({StandIn::OnlinePay.method, "wxpayCancel", QString(), false});
    QPointer<Checkout> dialog;
    QPointer<ScanCodePayForm> window = payByPhone(dialog, "26.60", 2, 2, freshCode(1));
    QVERIFY(window);
    QVERIFY(WidgetDriver::waitFor([&] { return m_c->till.dialogs.hasBanner(3, QStringLiteral("保存销售单失败")); }, 10000));
    QCOMPARE(orders(before).paidAndKept().count(), 1);
    QCOMPARE(bills(), 0);

    m_c->till.dialogs.queueConfirmAnswer(0);   // "退款作废"
    m_c->till.dialogs.queueConfirmAnswer(1);   // sure
    if (refundGoesThrough) {
        KolvarineConfirm box(PhoneVoidQuestion, QStringLiteral("保留待传"), QStringLiteral("退款作废"));
        shotWithBox(m_c->sale, box, "void_phone_paid_question.png");
    }
    m_c->sale->close();
    QVERIFY(m_c->till.dialogs.confirms.contains(PhoneVoidQuestion));
    if (QPointer<UserShift> shift = m_c->sale->findChild<UserShift *>()) {
        QTest::keyClick(shift.data(), Qt::Key_Escape);
        QVERIFY(WidgetDriver::waitFor([&] { return !shift; }));
    }
    if (refundGoesThrough) {
        QVERIFY(m_c->till.dialogs.hasBanner(2, QStringLiteral("已退款给顾客，本单已作废")));
        QCOMPARE(orders(before).paidAndKept().count(), 0);
        QCOMPARE(orders(before).refund("2").count(), 1);
        QCOMPARE(PendingBills().entries(PendingBills::State::Void).size(), 1);
        QCOMPARE(PendingBills().count(), 0);   // nothing left to book
        QCOMPARE(bills(), 0);
        return;
    }
    QVERIFY(m_c->till.dialogs.alerts.contains(QStringLiteral("退款未成功，本单不能作废，已保留待传，将自动上传。")));
    QCOMPARE(orders(before).paidAndKept().count(), 1);
    QCOMPARE(PendingBills().entries(PendingBills::State::Waiting).size(), 1);
    // The next bill's round books the kept one.
    office.clear();
    QPointer<Checkout> next = openCheckout("3");
    QVERIFY(next);
    QTest::keyClick(next, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return bills() == 2 && PendingBills().count() == 0; }, 10000));
    QVERIFY(settleRequests());
    QCOMPARE(orders(before).paidAndKept().count(), 1);
}

// ---- a code payment whose answer is lost ----

void TestE2eMobilePay::lostCodeAnswer_data()
{
    brokenReplies();
}

// The gateway took the money, the answer came back broken: the window asks by the code and
// the bill is booked paid by phone, once.
void TestE2eMobilePay::lostCodeAnswer()
{
    QFETCH(QString, reply);
    QVERIFY(start());
    m_c->till.dialogs.clear();
    const int before = lastOrder();
    const int billsBefore = bills();
    RewrittenOffice office(m_c->till.backOffice());
    office.add({StandIn::OnlinePay.method, "wxpayBarcode", reply, true});
    QPointer<Checkout> dialog;
    QPointer<ScanCodePayForm> window = payByPhone(dialog, "8.80", 2, 2, freshCode(1));
    QVERIFY(window);
    QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 15000));
    QVERIFY(!m_c->till.dialogs.alerts.contains(
        QStringLiteral("网络出现异常，无法使用移动支付，请使用其他支付方式或检查网络。")));
    QCOMPARE(bills(), billsBefore + 1);
    QCOMPARE(lastBill().value("payType").toString(), QStringLiteral("5"));
    QCOMPARE(lastBill().value("WeChatAmt").toDouble(), 8.8);
    QCOMPARE(orders(before).count(), 1);
    QCOMPARE(orders(before).paidAndKept().count(), 1);
    QVERIFY(settleRequests());
}

// "未被扣款" shown while the gateway holds a paid or open order of the code is a lie the
// cashier acts on; each such text is caught as it is shown.
struct NotChargedWatch {
    NotChargedWatch(ScriptedDialogs &dialogs, const PayOrders &ofTheCode) : m_dialogs(dialogs)
    {
        dialogs.watch = [this, ofTheCode](const QString &text) {
            if (!text.contains(QStringLiteral("未被扣款")))
                return;
            ++said;
            if (PayOrders(ofTheCode).held().count() != 0)
                lies << text;
        };
    }
    ~NotChargedWatch() { m_dialogs.watch = nullptr; }
    QStringList lies;
    int said = 0;

private:
    ScriptedDialogs &m_dialogs;
};

// The code's answer is lost and the code is still on its way: the gateway knows no such
// payment yet. "No such order" proves nothing; the window goes on asking, and when the cashier
// leaves it closes the code, and says "not charged" only once the close took effect. The code
// that arrives after that takes nothing; the bill is settled in cash.
void TestE2eMobilePay::codeThatNeverArrived()
{
    QVERIFY(start());
    m_c->till.dialogs.clear();
    const int before = lastOrder();
    const int billsBefore = bills();
    const QString code = freshCode(1);
    NotChargedWatch notCharged(m_c->till.dialogs, orders(before).code(code));
    RewrittenOffice office(m_c->till.backOffice());
    office.add(RewrittenOffice::onItsWay(StandIn::OnlinePay.method, "alipayBarcode"));
    office.add({StandIn::OnlinePay.method, "alipayGetOrderDetails", QString(), true, garbled(QString())});   // counted only
    QPointer<Checkout> dialog;
    QPointer<ScanCodePayForm> window = payByPhone(dialog, "5.50", 1, 2, code);
    QVERIFY(window);
    QVERIFY(WidgetDriver::waitFor([&] { return office.caught("alipayGetOrderDetails") >= 2; }, 10000));
    QCOMPARE(office.heldCount(), 1);
    QCOMPARE(notCharged.said, 0);
    QVERIFY(window && dialog->isSettling());
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return window.isNull(); }, 10000));
    QVERIFY(m_c->till.dialogs.alerts.contains(QStringLiteral("该笔支付已撤销，顾客未被扣款。")));
    QCOMPARE(notCharged.said, 1);
    QVERIFY2(notCharged.lies.isEmpty(), qPrintable(notCharged.lies.join('\n')));
    QCOMPARE(PendingBills().count(), 0);
    // The code arrives late: closed, it takes nothing.
    QCOMPARE(office.deliverHeld(), 1);
    QCOMPARE(orders(before).code(code).status("1").count(), 0);
    QCOMPARE(orders(before).code(code).held().count(), 0);
    office.clear();
    payCash(dialog);
    QCOMPARE(bills(), billsBefore + 1);
    QCOMPARE(orders(before).status("1").count(), 0);
    QVERIFY(settleRequests());
}

// The answer to a payment code is lost and the question by the code tells nothing: the gateway
// refuses it (a gateway that does not know it, also in silence), does not answer, or answers
// "no such order" while the code is still on its way. "未被扣款" is never shown; the window goes
// on asking. Each row ends as one bill paid by phone, or, when the cashier leaves, as the code
// handed to the ledger with the cashier told the payment is unconfirmed, the bill settled in
// cash and the order refunded by the ledger: never a paid order beside a cash bill with
// nothing kept.
void TestE2eMobilePay::unknownCode_data()
{
    QTest::addColumn<QString>("answer");   // what the questions by the code (and its close) get
    QTest::newRow("refused") << wire::failureText(QStringLiteral("订单号不能为空"));
    QTest::newRow("refused silently")
        << wire::failureText(QStringLiteral("查询订单出错，微信未返回正确数据。"));
    QTest::newRow("unanswered") << QString();
    QTest::newRow("no such order while the code is on its way") << QStringLiteral("on its way");
}

void TestE2eMobilePay::unknownCode()
{
    QFETCH(QString, answer);
    QVERIFY(start());
    m_c->till.dialogs.clear();
    const int before = lastOrder();
    const int billsBefore = bills();
    const QString code = freshCode(1);
    NotChargedWatch notCharged(m_c->till.dialogs, orders(before).code(code));
    RewrittenOffice office(m_c->till.backOffice());
    const bool onItsWay = answer == QLatin1String("on its way");
    if (onItsWay) {
        office.add(RewrittenOffice::onItsWay(StandIn::OnlinePay.method, "wxpayBarcode"));
        office.add({StandIn::OnlinePay.method, "wxpayGetOrderDetails", QString(), true, garbled(QString())});   // counted only
    } else {
        // The gateway takes the money; its answer is lost.
        office.add({StandIn::OnlinePay.method, "wxpayBarcode", QString(), true});
        office.add({StandIn::OnlinePay.method, "wxpayGetOrderDetails", answer, false});
        office.add({StandIn::OnlinePay.method, "wxpayCancel", answer, false});
    }
    QPointer<Checkout> dialog;
    QPointer<ScanCodePayForm> window = payByPhone(dialog, "9.90", 2, 2, code);
    QVERIFY(window);
    QVERIFY(WidgetDriver::waitFor([&] { return office.caught("wxpayGetOrderDetails") >= 2; }, 10000));
    QVERIFY(window && dialog->isSettling());
    QCOMPARE(bills(), billsBefore);
    QCOMPARE(notCharged.said, 0);
    if (onItsWay) {
        QCOMPARE(orders(before).code(code).count(), 0);
        QCOMPARE(office.deliverHeld(), 1);   // the code arrives now and takes the money
        QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 15000));
        QCOMPARE(bills(), billsBefore + 1);
        QCOMPARE(lastBill().value("payType").toString(), QStringLiteral("5"));
        QCOMPARE(lastBill().value("WeChatAmt").toDouble(), 9.9);
        QCOMPARE(orders(before).count(), 1);
        QCOMPARE(orders(before).code(code).paidAndKept().count(), 1);
        QCOMPARE(notCharged.said, 0);
            QVERIFY(settleRequests());
        return;
    }
    QCOMPARE(orders(before).code(code).paidAndKept().count(), 1);
    if (answer.contains(QStringLiteral("订单号不能为空"))) {
        shot(window, "pay_code_unconfirmed_asking.png");
        KolvarineAlert notice(CodeUnconfirmed);
        shotWithBox(window, notice, "pay_code_unconfirmed_notice.png");
    }
    // The cashier leaves: the close of the code tells nothing either, so the ledger keeps it.
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return window.isNull(); }, 10000));
    QCOMPARE(m_c->till.dialogs.alerts, QStringList{CodeUnconfirmed});
    QCOMPARE(notCharged.said, 0);
    const QList<PendingBills::Entry> kept = PendingBills().entries(PendingBills::State::Waiting);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().kind, QString::fromLatin1(PendingBills::payOrderKind().name));
    QCOMPARE(kept.first().document.value("dynamic_id").toString(), code);
    QCOMPARE(bills(), billsBefore);
    office.clear();
    payCash(dialog);
    QCOMPARE(bills(), billsBefore + 1);
    QVERIFY(WidgetDriver::waitFor([&] { return allOrdersSettled(before); }, 10000));
    QCOMPARE(orders(before).code(code).refund("2").count(), 1);
    QVERIFY(WidgetDriver::waitFor([] { return PendingBills().count() == 0; }, 10000));
    QVERIFY(settleRequests());
}

// ---- a broken status query or cancel ----

void TestE2eMobilePay::brokenStatusQuery_data()
{
    brokenReplies();
    QTest::newRow("unreachable") << QStringLiteral("unreachable");
}

// A QR order paid at its first status query, whose answers come back broken: the cashier says
// the customer paid, the gateway stays silent, the cashier leaves with a notice and settles in
// cash; the ledger refunds the order.
void TestE2eMobilePay::brokenStatusQuery()
{
    QFETCH(QString, reply);
    QVERIFY(start());
    m_c->till.dialogs.clear();
    const int before = lastOrder();
    const int billsBefore = bills();
    RewrittenOffice office(m_c->till.backOffice());
    const bool arrives = reply != QLatin1String("unreachable");
    office.add({StandIn::OnlinePay.method, "wxpayGetOrderDetails", arrives ? reply : QString(), arrives});
    QPointer<Checkout> dialog;
    QPointer<ScanCodePayForm> window = payByPhone(dialog, "12.31", 2, 1);
    QVERIFY(window);
    QVERIFY(WidgetDriver::waitFor([&] { return m_c->till.dialogs.confirms.contains(AnswerLost); }, 15000));
    // "顾客已支付": asked again under the busy box, and still no answer.
    const int asked = office.caught("wxpayGetOrderDetails");
    QVERIFY(WidgetDriver::waitFor([&] { return office.caught("wxpayGetOrderDetails") > asked; }, 10000));
    QVERIFY(window);
    QPointer<LoadingForm> box;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *b = qobject_cast<LoadingForm *>(w))
            box = b;
    QVERIFY(box);
    if (reply.isEmpty()) {
        KolvarineAlert notice(LeftUnknown);
        shotWithBox(window, notice, "left_order_of_unknown_outcome.png");
    }
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return window.isNull(); }, 5000));
    QVERIFY(m_c->till.dialogs.alerts.contains(LeftUnknown));
    QVERIFY(WidgetDriver::waitFor([&] { return box.isNull(); }, 5000));
    QVERIFY(dialog && !dialog->isSettling());
    office.clear();
    payCash(dialog);
    QCOMPARE(bills(), billsBefore + 1);
    QVERIFY(WidgetDriver::waitFor([&] { return allOrdersSettled(before); }, 10000));
    QCOMPARE(orders(before).paidAndKept().count(), 0);
    QCOMPARE(orders(before).status("1").count(), arrives ? 1 : 0);
    QVERIFY(WidgetDriver::waitFor([] { return PendingBills().count() == 0; }, 10000));
    QVERIFY(settleRequests());
}

// The status answer is lost and the cashier cancels the order, whose cancel never gets through:
// the window ends at once with the notice, and the ledger cancels the order later.
void TestE2eMobilePay::brokenCancel()
{
    QVERIFY(start());
    m_c->till.dialogs.clear();
    const int before = lastOrder();
    RewrittenOffice office(m_c->till.backOffice());
    office.add({StandIn::OnlinePay.method, "alipayGetOrderDetails", QString(), true});
    office.add({StandIn::OnlinePay.method, "alipayCancel", QStringLiteral("<html>网关错误</html>"), false});
    QPointer<Checkout> dialog;
    m_c->till.dialogs.queueConfirmAnswer(0);   // "取消订单"
    QPointer<ScanCodePayForm> window = payByPhone(dialog, "15.21", 1, 1);
    QVERIFY(window);
    QVERIFY(WidgetDriver::waitFor([&] { return window.isNull(); }, 15000));
    QVERIFY(m_c->till.dialogs.confirms.contains(AnswerLost));
    QVERIFY(m_c->till.dialogs.alerts.contains(LeftUnknown));
    QCOMPARE(office.caught("alipayCancel"), 1);
    QVERIFY(!m_c->till.dialogs.hasBanner(3, QStringLiteral("网络连接失败，请检查网络")));
    QCOMPARE(orders(before).paidAndKept().count(), 1);   // paid at the lost query
    office.clear();
    payCash(dialog);
    QVERIFY(WidgetDriver::waitFor([&] { return allOrdersSettled(before); }, 10000));
    QCOMPARE(orders(before).refund("2").count(), 1);
    QVERIFY(settleRequests());
}

// ---- a payment answer that does not read ----

void TestE2eMobilePay::garbledPayment_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("course");
    for (const QString &kind : GarbledReply::kinds())
        for (const char *course : {"code", "code, status garbled too", "QR"})
            QTest::addRow("%s: %s", course, qPrintable(kind)) << kind << QString(course);
}

// The gateway carries out the request and its answer comes back garbled. A payment code:
// the window asks the gateway by the code and books one bill paid by phone; when the
// gateway's answers about it are garbled as well, nothing else is offered until the cashier
// leaves with the notice, the bill is settled in cash and the ledger refunds the order. A QR
// order that never reached the screen: the window ends, no money taken. Never a paid order
// beside a cash bill.
void TestE2eMobilePay::garbledPayment()
{
    QFETCH(QString, kind);
    QFETCH(QString, course);
    QVERIFY(start());
    m_c->till.dialogs.clear();
    const int before = lastOrder();
    const int billsBefore = bills();
    RewrittenOffice office(m_c->till.backOffice());
    const bool qr = course == QLatin1String("QR");
    const bool statusToo = course.contains(QLatin1String("status"));
    office.add({StandIn::OnlinePay.method, qr ? "wxpayQrcode" : "wxpayBarcode", QString(), true, garbled(kind)});
    // The status questions are counted; garbled too in the second course, and so is the
    // close of the code when the cashier leaves.
    office.add({StandIn::OnlinePay.method, "wxpayGetOrderDetails", QString(), true,
                garbled(statusToo ? kind : QString())});
    if (statusToo)
        office.add({StandIn::OnlinePay.method, "wxpayCancel", QString(), true, garbled(kind)});
    QPointer<Checkout> dialog;
    QPointer<ScanCodePayForm> window = payByPhone(dialog, qr ? "7.71" : "7.70", 2, qr ? 1 : 2, freshCode(1));
    QVERIFY(window);

    if (qr) {
        QVERIFY(WidgetDriver::waitFor([&] { return window.isNull(); }, 10000));
        QVERIFY(m_c->till.dialogs.alerts.contains(
            QStringLiteral("网络出现异常，无法使用移动支付，请使用其他支付方式或检查网络。")));
        QCOMPARE(office.caught("wxpayGetOrderDetails"), 0);
        office.clear();
        payCash(dialog);
        QCOMPARE(bills(), billsBefore + 1);
        QCOMPARE(orders(before).status("1").count(), 0);
        QVERIFY(settleRequests());
        return;
    }

    if (!statusToo) {
        QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 15000));
        QVERIFY(office.caught("wxpayGetOrderDetails") >= 1);   // asked by the code, not taken as unpaid
        QCOMPARE(bills(), billsBefore + 1);
        QCOMPARE(lastBill().value("payType").toString(), QStringLiteral("5"));
        QCOMPARE(lastBill().value("WeChatAmt").toDouble(), 7.7);
        QCOMPARE(orders(before).count(), 1);
        QCOMPARE(orders(before).paidAndKept().count(), 1);
        QVERIFY(m_c->till.dialogs.alerts.isEmpty());
        QVERIFY(settleRequests());
        return;
    }

    // Asked about again and again: the money is taken, no answer reads, the cash waits.
    QVERIFY(WidgetDriver::waitFor([&] { return office.caught("wxpayGetOrderDetails") >= 2; }, 10000));
    QVERIFY(window);
    QVERIFY(dialog->isSettling());
    QCOMPARE(bills(), billsBefore);
    QCOMPARE(orders(before).paidAndKept().count(), 1);
    QVERIFY(m_c->till.dialogs.alerts.isEmpty());
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return window.isNull(); }, 5000));
    QCOMPARE(m_c->till.dialogs.alerts, QStringList{CodeUnconfirmed});
    QCOMPARE(PendingBills().entries(PendingBills::State::Waiting).size(), 1);
    office.clear();
    payCash(dialog);
    QCOMPARE(bills(), billsBefore + 1);
    QVERIFY(WidgetDriver::waitFor([&] { return allOrdersSettled(before); }, 10000));
    QCOMPARE(orders(before).count(), 1);
    QCOMPARE(orders(before).refund("2").count(), 1);
    QVERIFY(WidgetDriver::waitFor([] { return PendingBills().count() == 0; }, 10000));
    QVERIFY(settleRequests());
}

QTEST_MAIN(TestE2eMobilePay)
#include "tst_e2e_mobile_pay.moc"
