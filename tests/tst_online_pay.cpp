// The mobile payment windows against a hand-fed payment service: the pay-way chooser, the
// scan-to-pay window (modes, polling, the orders it follows on a close, a late code reply,
// a lost answer and what the service then says, a code whose answer is lost and what the
// questions by it and its close say, replies matched to what they answer, a cancel that does
// not come back and the orders and codes then handed to the ledger, also after the window has
// gone) and the shop-picture window.
#include "AppProperty.h"
#include "AppStartup.h"
#include "LoadingForm.h"
#include "OnlinePay/ChoosePayTypeForm.h"
#include "OnlinePay/NoBindScanCodePayForm.h"
#include "OnlinePay/RememberedPayWay.h"
#include "OnlinePay/ScanCodePayForm.h"
#include "PaySeam.h"
#include "Ledger/PendingBills.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {

using Seam = TestSeam<ScanCodePayForm>;

QJsonObject order(const QString &id, const QString &status, const QString &refund = "0")
{
    return QJsonObject{{"orderid", id}, {"paystatus", status}, {"is_refund", refund}};
}

bool paidResult(const QSignalSpy &spy, int index = 0)
{
    return ServerReply::isBoolSuccess(spy.at(index).first().toJsonObject());
}

const QString LeftUnknown =
    QStringLiteral("未能确认顾客是否已付款：该订单将自动撤销，如已扣款将退回顾客。请用其他方式收款。");
const QString CodeUnconfirmed = QStringLiteral("未能确认该笔支付是否成功。如顾客手机显示已付款，支付记录已存入待传单据，"
                                               "款项将经后台退回顾客。请用其他方式收款。");
const QString CodeClosed = QStringLiteral("该笔支付已撤销，顾客未被扣款。");
const QString CodeRefunded = QStringLiteral("该笔支付已撤销，顾客已付的款项已退回。");

// The cancels the ledger holds for its sending rounds.
QList<QJsonObject> handedCancels()
{
    QList<QJsonObject> cancels;
    for (const PendingBills::Entry &e : PendingBills().entries(PendingBills::State::Waiting))
        if (e.kind == QLatin1String(PendingBills::payOrderKind().name))
            cancels << e.document;
    return cancels;
}

} // namespace

class TestOnlinePay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chooserTexts_data();
    void chooserTexts();
    void chooserAnswers_data();
    void chooserAnswers();

    void opening_data();
    void opening();
    void closeWithoutOrder();
    void closeWaitsForTheCancel_data();
    void closeWaitsForTheCancel();
    void closeWhileARequestIsOnItsWay_data();
    void closeWhileARequestIsOnItsWay();
    void orderCreatedAfterThePaidEnding();
    void qrOrderPolledUntilPaid();
    void failedPollsAndMessages();
    void lateCodeReply_data();
    void lateCodeReply();
    void secondCodeWhileOnItsWay();
    void qrAgainShowsTheSamePicture();
    void lostAnswer_data();
    void lostAnswer();
    void saidPaidAskedAgainUntilTheCashierLeaves();
    void noCrashWhenTheBusyBoxGoesFirst();
    void lostCodeAnswer_data();
    void lostCodeAnswer();
    void pollOfAnEarlierOrderIsNotTheCodesAnswer_data();
    void pollOfAnEarlierOrderIsNotTheCodesAnswer();
    void closeAnsweredAfterTheCashierLeft_data();
    void closeAnsweredAfterTheCashierLeft();
    void codeOfAClosedOrder();
    void ledgerThatCannotKeep();
    void networkFailureOfAnOrderRequest_data();
    void networkFailureOfAnOrderRequest();
    void qrPictureFileNames_data();
    void qrPictureFileNames();
    void rememberedPayWay();

    void shopPicture();
    void shopPictureOfflineWithoutCopy();
    void shopPictureKeepsTheKeys();

private:
    ScanCodePayForm *open(int payType, int payWay);
    void scan(ScanCodePayForm *w, const QString &code);
    QString qrPicture(const QString &name);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ScriptedBackOffice> m_office;
    std::unique_ptr<QWidget> m_opener;
    QPointer<HandFedPay> m_pay;
};

void TestOnlinePay::initTestCase()
{
    installStrokeGuard();   // as the program does before its first window
}

void TestOnlinePay::init()
{
    m_home.reset(new TestHome);
    m_home->createLoginDb();
    AppProperty::userLoginInfo->UserId = "user-1";
    AppProperty::userLoginInfo->ContactId = "store-1";
    m_dialogs.reset(new ScriptedDialogs);
    m_office.reset(new ScriptedBackOffice);
    m_office->install();
    m_opener.reset(new QWidget);
    m_opener->resize(1024, 768);
    m_opener->show();
    Seam::handFeed(&m_pay);
}

void TestOnlinePay::cleanup()
{
    m_opener.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Seam::realService();
    m_office.reset();
    m_dialogs.reset();
    m_home.reset();
}

ScanCodePayForm *TestOnlinePay::open(int payType, int payWay)
{
    auto *w = new ScanCodePayForm(payType, 12.5, payWay, m_opener.get());
    w->show();
    return w;
}

void TestOnlinePay::scan(ScanCodePayForm *w, const QString &code)
{
    auto *field = w->findChild<QLineEdit *>("le_scanbarcode");
    field->setText(code);
    QMetaObject::invokeMethod(field, "returnPressed");
}

// A readable picture under the test folder, as the gateway's address names it.
QString TestOnlinePay::qrPicture(const QString &name)
{
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const QString path = m_home->filePath("gateway/" + name + ".png");
    QDir().mkpath(m_home->filePath("gateway"));
    picture.save(path);
    return QUrl::fromLocalFile(path).toString();
}

// ---- chooser ----

void TestOnlinePay::chooserTexts_data()
{
    QTest::addColumn<int>("payType");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("codeHint");
    QTest::newRow("Alipay") << 1 << "请选择支付宝支付方式" << "用户打开支付宝钱包的付款码界面\n商户扫码后提交完成支付";
    QTest::newRow("WeChat Pay") << 2 << "请选择微信支付方式" << "用户打开微信钱包的刷卡界面\n商户扫码后提交完成支付";
    QTest::newRow("other keeps Alipay's") << 7 << "请选择支付宝支付方式" << "用户打开支付宝钱包的付款码界面\n商户扫码后提交完成支付";
}

void TestOnlinePay::chooserTexts()
{
    QFETCH(int, payType);
    QFETCH(QString, title);
    QFETCH(QString, codeHint);
    auto *chooser = new ChoosePayTypeForm(payType, 30, m_opener.get());
    QCOMPARE(chooser->findChild<QLabel *>("label_712111")->text(), title);
    QCOMPARE(chooser->findChild<QPushButton *>("pb_barcodepay4")->text(), codeHint);
    QCOMPARE(chooser->findChild<QWidget *>("content_area")->pos(), QPoint(170, 153));
    QCOMPARE(chooser->size(), QSize(1024, 768));
    delete chooser;
}

void TestOnlinePay::chooserAnswers_data()
{
    QTest::addColumn<QString>("press");     // a button's name, or "Escape"
    QTest::addColumn<int>("payWay");
    QTest::newRow("code tile frame") << "pb_barcodepay" << 2;
    QTest::newRow("code tile text") << "pb_barcodepay4" << 2;
    QTest::newRow("QR tile picture") << "pb_qrcodepay2" << 1;
    QTest::newRow("QR tile title") << "pb_qrcodepay3" << 1;
    QTest::newRow("close") << "pb_close" << 0;
    QTest::newRow("Escape") << "Escape" << 0;
    // Keys only: Tab reaches the tiles in order, Space or Return takes the one in focus;
    // any other key on the chooser itself stays swallowed.
    QTest::newRow("Tab Space") << "keys:Tab Space" << 2;
    QTest::newRow("Tab Return") << "keys:Tab Return" << 2;
    QTest::newRow("Tab Tab Return") << "keys:Tab Tab Return" << 1;
    QTest::newRow("Return without a tile") << "keys:Return Space" << -1;
    // Opened as the settlement dialog and the top-up open it (focus given to the chooser):
    // the code tile has the focus, so Return alone takes it; a Return held down from the
    // settlement repeats into the chooser and chooses nothing.
    QTest::newRow("opened, Return") << "opened:Return" << 2;
    QTest::newRow("opened, Tab Return") << "opened:Tab Return" << 1;
    QTest::newRow("opened, Return held down") << "opened:HeldReturn" << -1;
}

void TestOnlinePay::chooserAnswers()
{
    QFETCH(QString, press);
    QFETCH(int, payWay);
    QPointer<ChoosePayTypeForm> chooser = new ChoosePayTypeForm(2, 30.5, m_opener.get());
    chooser->show();
    QSignalSpy answers(chooser.data(), &ChoosePayTypeForm::choosePayOver);
    QSignalSpy prompts(chooser.data(), &ChoosePayTypeForm::signal_send);
    if (press == "Escape") {
        QTest::keyClick(chooser.data(), Qt::Key_Escape);
    } else if (press.startsWith("keys:") || press.startsWith("opened:")) {
        if (press.startsWith("opened:")) {
            chooser->setFocus(Qt::OtherFocusReason);
            QCOMPARE(chooser->focusWidget(), chooser->findChild<QPushButton *>("pb_barcodepay"));
        }
        const QMap<QString, Qt::Key> keys{{"Tab", Qt::Key_Tab}, {"Space", Qt::Key_Space}, {"Return", Qt::Key_Return}};
        for (const QString &name : press.mid(press.indexOf(':') + 1).split(' ')) {
            QWidget *target = chooser->focusWidget() ? chooser->focusWidget() : chooser.data();
            if (name == "HeldReturn") {
                for (int i = 0; i < 3; ++i)
                    QTest::simulateEvent(target, true, Qt::Key_Return, Qt::NoModifier, "\r", true);
            } else {
                QTest::keyClick(target, keys.value(name));
            }
        }
        if (payWay < 0) {
            QCOMPARE(answers.size(), 0);
            return;
        }
    } else {
        chooser->findChild<QPushButton *>(press)->click();
        // A second press on the way out changes nothing.
        chooser->findChild<QPushButton *>(press)->click();
    }
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().first().toInt(), payWay);
    if (payWay == 0) {
        QCOMPARE(prompts.size(), 0);
    } else {
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(prompts.first().first().toJsonObject(),
                 (QJsonObject{{"type", 9}, {"Paytype", 2}, {"Payway", payWay}, {"amt", 30.5}}));
    }
    QTRY_VERIFY(chooser.isNull());
}

// ---- scan-to-pay ----

void TestOnlinePay::opening_data()
{
    QTest::addColumn<int>("payType");
    QTest::addColumn<int>("payWay");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("title");
    QTest::newRow("Alipay QR") << 1 << 1 << QStringList{"alipayQrcode"} << "扫码支付";
    QTest::newRow("WeChat QR") << 2 << 1 << QStringList{"wxpayQrcode"} << "扫码支付";
    QTest::newRow("any other type is WeChat") << 5 << 1 << QStringList{"wxpayQrcode"} << "扫码支付";
    QTest::newRow("code way 2") << 1 << 2 << QStringList() << "条码支付";
    QTest::newRow("code way 0") << 1 << 0 << QStringList() << "条码支付";
}

void TestOnlinePay::opening()
{
    QFETCH(int, payType);
    QFETCH(int, payWay);
    QFETCH(QStringList, sent);
    QFETCH(QString, title);
    ScanCodePayForm *w = open(payType, payWay);
    QCOMPARE(w->findChild<QWidget *>("content_area")->pos(), QPoint(171, 153));
    QCOMPARE(w->findChild<QLabel *>("label_6")->text(), title);
    QCOMPARE(w->findChild<QLabel *>("lblPayAmt")->text(), QStringLiteral("￥12.50"));
    QCOMPARE(m_pay->names(), sent);
    if (!sent.isEmpty())
        QCOMPARE(m_pay->sent.first().value("money").toDouble(), 12.5);
    delete w;
}

void TestOnlinePay::closeWithoutOrder()
{
    QPointer<ScanCodePayForm> w = open(1, 2);
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    QSignalSpy display(w.data(), &ScanCodePayForm::signal_send);
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QCOMPARE(over.size(), 1);
    QVERIFY(!paidResult(over));
    QCOMPARE(display.last().first().toJsonObject(), (QJsonObject{{"type", 11}}));
    QVERIFY(m_pay->sent.isEmpty());
    for (QWidget *widget : QApplication::allWidgets())
        QVERIFY(!qobject_cast<LoadingForm *>(widget));
    QTRY_VERIFY(w.isNull());
}

void TestOnlinePay::closeWaitsForTheCancel_data()
{
    QTest::addColumn<QList<QJsonObject>>("cancelReplies");   // {"success", "reached", "data"} in turn
    QTest::addColumn<bool>("handedOver");
    const QJsonObject closed{{"success", true}, {"reached", true}, {"data", order("PO1", "0", "1")}};
    const QJsonObject refunded{{"success", true}, {"reached", true}, {"data", order("PO1", "1", "2")}};
    const QJsonObject notTaken{{"success", true}, {"reached", true}, {"data", order("PO1", "2", "0")}};
    const QJsonObject lost{{"success", false}, {"reached", false}, {"data", QJsonObject()}};
    QTest::newRow("closed") << QList<QJsonObject>{closed} << false;
    QTest::newRow("refunded") << QList<QJsonObject>{refunded} << false;
    QTest::newRow("not taken: to the ledger") << QList<QJsonObject>{notTaken} << true;
    QTest::newRow("lost: to the ledger") << QList<QJsonObject>{lost} << true;
}

void TestOnlinePay::closeWaitsForTheCancel()
{
    QFETCH(QList<QJsonObject>, cancelReplies);
    QFETCH(bool, handedOver);
    QPointer<ScanCodePayForm> w = open(1, 1);
    m_pay->answer("alipayQrcode", true, true, QJsonObject{{"orderid", "PO1"}, {"pic_url", qrPicture("PO1")}});
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    w->findChild<QPushButton *>("pb_close")->click();
    QCOMPARE(m_pay->names().last(), QStringLiteral("alipayCancel"));
    QCOMPARE(m_pay->sent.last().value("orderid").toString(), QStringLiteral("PO1"));
    QVERIFY(m_dialogs->alerts.isEmpty());
    const QJsonObject reply = cancelReplies.first();
    QCOMPARE(over.size(), 0);
    m_pay->answer("alipayCancel", reply.value("success").toBool(), reply.value("reached").toBool(),
                  reply.value("data").toObject(), reply.value("success").toBool() ? QString() : "网络连接失败");
    // One answer ends the window: an order not cancelled goes to the ledger, and the cashier
    // is told so instead of a notice at every try.
    QCOMPARE(over.size(), 1);
    QVERIFY(!paidResult(over));
    QCOMPARE(m_dialogs->alerts, handedOver ? QStringList{LeftUnknown} : QStringList());
    QVERIFY(!m_dialogs->hasBanner(3, "网络连接失败"));
    const QList<QJsonObject> cancels = handedCancels();
    QCOMPARE(cancels.size(), handedOver ? 1 : 0);
    if (handedOver) {
        QCOMPARE(cancels.first().value("TranName").toString(), QStringLiteral("alipayCancel"));
        QCOMPARE(cancels.first().value("orderid").toString(), QStringLiteral("PO1"));
        QCOMPARE(cancels.first().value("ContactId").toString(), QStringLiteral("store-1"));
    }
    QCOMPARE(m_pay->names().count("alipayCancel"), 1);
    QTRY_VERIFY(w.isNull());
}

void TestOnlinePay::closeWhileARequestIsOnItsWay_data()
{
    QTest::addColumn<int>("payWay");
    QTest::addColumn<QString>("tran");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("refund");
    QTest::newRow("QR order") << 1 << "wxpayQrcode" << QJsonObject{{"orderid", "PO7"}, {"pic_url", ""}} << "1";
    QTest::newRow("code waiting") << 2 << "wxpayBarcode" << order("PO7", "0") << "1";
    QTest::newRow("code paid is refunded") << 2 << "wxpayBarcode" << order("PO7", "1") << "2";
}

void TestOnlinePay::closeWhileARequestIsOnItsWay()
{
    QFETCH(int, payWay);
    QFETCH(QString, tran);
    QFETCH(QJsonObject, reply);
    QFETCH(QString, refund);
    QPointer<ScanCodePayForm> w = open(2, payWay);
    if (payWay == 2)
        scan(w, "289000000000000002");
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    QTest::keyClick(w.data(), Qt::Key_Escape);
    // Waits for the order the request names, under the busy box.
    QCOMPARE(over.size(), 0);
    QVERIFY(!m_pay->names().contains("wxpayCancel"));
    m_pay->answer(tran, true, true, reply);
    QCOMPARE(over.size(), 0);
    QCOMPARE(m_pay->names().last(), QStringLiteral("wxpayCancel"));
    QCOMPARE(m_pay->sent.last().value("orderid").toString(), QStringLiteral("PO7"));
    m_pay->answer("wxpayCancel", true, true, order("PO7", reply.value("paystatus").toString(), refund));
    QCOMPARE(over.size(), 1);
    QVERIFY(!paidResult(over));
}

void TestOnlinePay::orderCreatedAfterThePaidEnding()
{
    // Paid by code while a QR order was still being made: that order is cancelled when it
    // comes, also after the window has gone.
    QPointer<ScanCodePayForm> w = open(1, 2);
    scan(w, "289000000000000001");
    w->findChild<QPushButton *>("pb_qrcode")->click();
    QCOMPARE(m_pay->names(), (QStringList{"alipayBarcode", "alipayQrcode"}));
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    QPointer<HandFedPay> pay = m_pay;
    pay->answer("alipayBarcode", true, true, order("PC1", "1"));
    QCOMPARE(over.size(), 1);
    QVERIFY(paidResult(over));
    QTRY_VERIFY(w.isNull());
    QVERIFY(!pay.isNull());
    pay->answer("alipayQrcode", true, true, QJsonObject{{"orderid", "PQ2"}, {"pic_url", ""}});
    QCOMPARE(pay->names().last(), QStringLiteral("alipayCancel"));
    QCOMPARE(pay->sent.last().value("orderid").toString(), QStringLiteral("PQ2"));
}

void TestOnlinePay::qrOrderPolledUntilPaid()
{
    QPointer<ScanCodePayForm> w = open(1, 1);
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    QSignalSpy display(w.data(), &ScanCodePayForm::signal_send);
    m_pay->answer("alipayQrcode", true, true, QJsonObject{{"orderid", "PO1"}, {"pic_url", qrPicture("PO1")}});
    QCOMPARE(m_pay->names(), (QStringList{"alipayQrcode", "alipayGetOrderDetails"}));
    // At most one query on its way.
    Seam::pollNow(*w);
    QCOMPARE(m_pay->names().count("alipayGetOrderDetails"), 1);
    QTRY_VERIFY(!Seam::qrCodePath(*w).isEmpty());
    const QString picture = Seam::qrCodePath(*w);
    QCOMPARE(picture, m_home->filePath("temp/PO1.png"));
    QVERIFY(QFile::exists(picture));
    QCOMPARE(display.last().first().toJsonObject(), (QJsonObject{{"type", 10}, {"Path", picture}}));
    m_pay->answer("alipayGetOrderDetails", true, true, order("PO1", "0"));
    Seam::pollNow(*w);
    m_pay->answer("alipayGetOrderDetails", true, true, order("PO1", "1"));
    QCOMPARE(over.size(), 1);
    QVERIFY(paidResult(over));
    QVERIFY(!QFile::exists(picture));
    QVERIFY(m_dialogs->hasBanner(1, "支付成功"));
    // A paid ending sends the display nothing.
    QCOMPARE(display.last().first().toJsonObject().value("type").toInt(), 10);
    QTRY_VERIFY(w.isNull());
}

void TestOnlinePay::failedPollsAndMessages()
{
    QPointer<ScanCodePayForm> w = open(2, 1);
    m_pay->answer("wxpayQrcode", true, true, QJsonObject{{"orderid", "PO1"}, {"pic_url", ""}});
    m_pay->answer("wxpayGetOrderDetails", true, true, order("PO1", "2"));
    Seam::pollNow(*w);
    m_pay->answer("wxpayGetOrderDetails", true, true, order("PO1", "2"));
    int failed = 0;
    for (const auto &b : m_dialogs->banners)
        failed += b == qMakePair(2, QStringLiteral("支付失败，请重新付款"));
    QCOMPARE(failed, 2);
    Seam::pollNow(*w);
    m_pay->answer("wxpayGetOrderDetails", false, true, QJsonObject(), "查询订单出错，微信未返回正确数据。");
    QVERIFY(m_dialogs->alerts.isEmpty());
    Seam::pollNow(*w);
    m_pay->answer("wxpayGetOrderDetails", false, true, QJsonObject(), "订单不存在");
    QCOMPARE(m_dialogs->alerts, QStringList{"订单不存在"});
    // Polling goes on.
    const int queries = m_pay->names().count("wxpayGetOrderDetails");
    Seam::pollNow(*w);
    QCOMPARE(m_pay->names().count("wxpayGetOrderDetails"), queries + 1);
    QVERIFY(!w.isNull());
    delete w;
}

void TestOnlinePay::lateCodeReply_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("endsPaid");
    QTest::newRow("paid") << "1" << true;
    QTest::newRow("waiting is polled") << "0" << false;
}

void TestOnlinePay::lateCodeReply()
{
    QFETCH(QString, status);
    QFETCH(bool, endsPaid);
    // A QR order is polled; a code scanned meanwhile (the field takes codes in either mode)
    // answers while the window waits for a status.
    QPointer<ScanCodePayForm> w = open(1, 1);
    m_pay->answer("alipayQrcode", true, true, QJsonObject{{"orderid", "PQ1"}, {"pic_url", ""}});
    scan(w, "289000000000000001");
    QVERIFY(Seam::isBarcodePaying(*w));
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    m_pay->answer("alipayGetOrderDetails", true, true, order("PQ1", "0"));
    m_pay->answer("alipayBarcode", true, true, order("PC2", status));
    QVERIFY(w.isNull() || !Seam::isBarcodePaying(*w));
    // The QR order must not take the money as well.
    QVERIFY(m_pay->names().contains("alipayCancel"));
    int cancelOfQr = 0;
    for (const QJsonObject &r : m_pay->sent)
        cancelOfQr += r.value("TranName") == "alipayCancel" && r.value("orderid") == "PQ1";
    QCOMPARE(cancelOfQr, 1);
    if (endsPaid) {
        QCOMPARE(over.size(), 1);
        QVERIFY(paidResult(over));
        return;
    }
    QCOMPARE(over.size(), 0);
    QCOMPARE(Seam::orderId(*w), QStringLiteral("PC2"));
    QCOMPARE(m_pay->sent.last().value("TranName").toString(), QStringLiteral("alipayGetOrderDetails"));
    QCOMPARE(m_pay->sent.last().value("orderid").toString(), QStringLiteral("PC2"));
    m_pay->answer("alipayCancel", true, true, order("PQ1", "0", "1"));
    m_pay->answer("alipayGetOrderDetails", true, true, order("PC2", "1"));
    QCOMPARE(over.size(), 1);
    QVERIFY(paidResult(over));
}

void TestOnlinePay::secondCodeWhileOnItsWay()
{
    QPointer<ScanCodePayForm> w = open(1, 2);
    scan(w, "289000000000000002");
    scan(w, "289000000000000002");
    QCOMPARE(m_pay->names(), QStringList{"alipayBarcode"});
    QVERIFY(m_dialogs->hasBanner(2, "订单生成中，请稍后再试！"));
    // A refused code clears the field; the next code goes out.
    m_pay->answer("alipayBarcode", false, true, QJsonObject(), "付款码无效");
    QCOMPARE(m_dialogs->alerts, QStringList{"付款码无效"});
    QVERIFY(w->findChild<QLineEdit *>("le_scanbarcode")->text().isEmpty());
    scan(w, "289000000000000001");
    QCOMPARE(m_pay->names().count("alipayBarcode"), 2);
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    const int before = m_pay->sent.size();
    connect(m_pay.data(), &HandFedPay::requested, this, [&](QJsonObject r) {
        // The paid result is out before the follow-up query.
        if (r.value("TranName") == "alipayGetOrderDetails")
            QCOMPARE(over.size(), 1);
    });
    m_pay->answer("alipayBarcode", true, true, order("PC9", "1"));
    QCOMPARE(m_pay->sent.size(), before + 1);
    QCOMPARE(m_pay->sent.last().value("orderid").toString(), QStringLiteral("PC9"));
}

void TestOnlinePay::qrAgainShowsTheSamePicture()
{
    QPointer<ScanCodePayForm> w = open(1, 1);
    m_pay->answer("alipayQrcode", true, true, QJsonObject{{"orderid", "PO1"}, {"pic_url", qrPicture("PO1")}});
    QTRY_VERIFY(!Seam::qrCodePath(*w).isEmpty());
    w->findChild<QPushButton *>("pb_barcode")->click();
    QCOMPARE(w->findChild<QLabel *>("label_6")->text(), QStringLiteral("条码支付"));
    w->findChild<QPushButton *>("pb_qrcode")->click();
    QCOMPARE(m_pay->names().count("alipayQrcode"), 1);
    QVERIFY(w->findChild<QLabel *>("lbl_src")->styleSheet().contains(Seam::qrCodePath(*w)));
    delete w;
}

void TestOnlinePay::lostAnswer_data()
{
    QTest::addColumn<int>("answer");                 // 1 "顾客已支付", 2 "取消订单"
    QTest::addColumn<QList<QJsonObject>>("replies");  // what the service says when asked again
    QTest::addColumn<QString>("ending");             // "paid", "not paid" or "polling"
    const auto reply = [](bool success, bool reached, const QJsonObject &data) {
        return QJsonObject{{"success", success}, {"reached", reached}, {"data", data}};
    };
    QTest::newRow("said paid, service says paid") << 1 << QList<QJsonObject>{reply(true, true, order("PO1", "1"))}
                                                  << "paid";
    QTest::newRow("said paid, service still silent, then paid")
        << 1 << QList<QJsonObject>{reply(false, false, {}), reply(true, true, order("PO1", "1"))} << "paid";
    QTest::newRow("said paid, service says waiting") << 1 << QList<QJsonObject>{reply(true, true, order("PO1", "0"))}
                                                     << "polling";
    QTest::newRow("said paid, order was closed") << 1 << QList<QJsonObject>{reply(true, true, order("PO1", "1", "2"))}
                                                 << "polling";
    QTest::newRow("cancel takes effect") << 2 << QList<QJsonObject>{reply(true, true, order("PO1", "0", "1"))}
                                         << "not paid";
    QTest::newRow("cancel refunds a paid order") << 2 << QList<QJsonObject>{reply(true, true, order("PO1", "1", "2"))}
                                                 << "not paid";
    QTest::newRow("cancel lost: to the ledger") << 2 << QList<QJsonObject>{reply(false, false, {})} << "not paid";
}

void TestOnlinePay::lostAnswer()
{
    QFETCH(int, answer);
    QFETCH(QList<QJsonObject>, replies);
    QFETCH(QString, ending);
    QPointer<ScanCodePayForm> w = open(1, 1);
    m_pay->answer("alipayQrcode", true, true, QJsonObject{{"orderid", "PO1"}, {"pic_url", ""}});
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    m_dialogs->queueConfirmAnswer(answer);
    m_pay->answer("alipayGetOrderDetails", false, false, QJsonObject{{"orderid", "PO1"}, {"providerReached", false}},
                  "支付服务商未响应");
    QCOMPARE(m_dialogs->confirms,
             QStringList{"网络出现异常，系统无法知晓顾客是否已支付该订单，请确认后手动选择。"});
    QCOMPARE(over.size(), 0);
    const QString asked = answer == 1 ? QStringLiteral("alipayGetOrderDetails") : QStringLiteral("alipayCancel");
    QCOMPARE(m_pay->names().last(), asked);
    for (int i = 0; i < replies.size(); ++i) {
        if (i > 0) {
            const int before = m_pay->names().count(asked);
            Seam::askAgainNow(*w);
            QCOMPARE(m_pay->names().count(asked), before + 1);
        }
        const QJsonObject r = replies.at(i);
        QCOMPARE(over.size(), 0);
        m_pay->answer(asked, r.value("success").toBool(), r.value("reached").toBool(), r.value("data").toObject());
    }
    if (ending == "polling") {
        QCOMPARE(over.size(), 0);
        QCOMPARE(m_dialogs->alerts.size(), 1);
        QCOMPARE(m_pay->names().last(), QStringLiteral("alipayGetOrderDetails"));
        m_pay->answer("alipayGetOrderDetails", true, true, order("PO1", "0"));
        delete w;
        return;
    }
    QCOMPARE(over.size(), 1);
    QCOMPARE(paidResult(over), ending == "paid");
}

// The cashier said the customer paid and the service stays silent: asked again every 2 s under
// the busy box, and Esc still leaves; the order goes to the ledger, which cancels it.
void TestOnlinePay::saidPaidAskedAgainUntilTheCashierLeaves()
{
    QPointer<ScanCodePayForm> w = open(2, 1);
    m_pay->answer("wxpayQrcode", true, true, QJsonObject{{"orderid", "PO1"}, {"pic_url", ""}});
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    m_dialogs->queueConfirmAnswer(1);   // "顾客已支付"
    m_pay->answer("wxpayGetOrderDetails", false, false);
    QCOMPARE(m_pay->names().last(), QStringLiteral("wxpayGetOrderDetails"));
    m_pay->answer("wxpayGetOrderDetails", false, false);
    const int queries = m_pay->names().count("wxpayGetOrderDetails");
    QTRY_COMPARE_WITH_TIMEOUT(m_pay->names().count("wxpayGetOrderDetails"), queries + 1, 5000);
    QCOMPARE(over.size(), 0);
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QCOMPARE(over.size(), 1);
    QVERIFY(!paidResult(over));
    QCOMPARE(m_dialogs->alerts, QStringList{LeftUnknown});
    const QList<QJsonObject> cancels = handedCancels();
    QCOMPARE(cancels.size(), 1);
    QCOMPARE(cancels.first().value("TranName").toString(), QStringLiteral("wxpayCancel"));
    QCOMPARE(cancels.first().value("orderid").toString(), QStringLiteral("PO1"));
    QTRY_VERIFY(w.isNull());
}

// The busy box goes before the window (its owner closed first): the window ends without
// touching it.
void TestOnlinePay::noCrashWhenTheBusyBoxGoesFirst()
{
    QPointer<ScanCodePayForm> w = open(1, 1);
    m_pay->answer("alipayQrcode", true, true, QJsonObject{{"orderid", "PO3"}, {"pic_url", ""}});
    m_dialogs->queueConfirmAnswer(1);
    m_pay->answer("alipayGetOrderDetails", false, false);
    LoadingForm *box = nullptr;
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *b = qobject_cast<LoadingForm *>(widget))
            box = b;
    QVERIFY(box);
    delete box;
    delete w.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
}

// The answer to a payment code is lost: nothing ends, the window asks the service by the code
// (never by a new payment), again and again. Only a found order, or a close of the code that
// took effect when the cashier leaves, tells; a refusal (also "no such order", also the silent
// one) or no answer leaves it unknown, and "not charged" is never said on it.
void TestOnlinePay::lostCodeAnswer_data()
{
    QTest::addColumn<QList<QJsonObject>>("replies");   // to the questions by the code, in turn
    QTest::addColumn<QJsonObject>("close");            // to the close of the code on Esc; empty: no Esc
    QTest::addColumn<QString>("ending");   // "paid", "polling", "failed", "closed", "refunded", "ledger"
    const auto reply = [](bool success, bool reached, const QJsonObject &data, const QString &message = QString()) {
        return QJsonObject{{"success", success}, {"reached", reached}, {"data", data}, {"message", message}};
    };
    const QJsonObject lost = reply(false, false, {});
    const QJsonObject noSuchOrder = reply(false, true, {}, "订单不存在");
    const QJsonObject notKnown = reply(false, true, {}, "订单号不能为空");
    const QJsonObject silent = reply(false, true, {}, "查询订单出错，微信未返回正确数据。");
    QTest::newRow("paid") << QList<QJsonObject>{reply(true, true, order("PO9", "1"))} << QJsonObject() << "paid";
    QTest::newRow("silent, then paid") << QList<QJsonObject>{lost, reply(true, true, order("PO9", "1"))}
                                       << QJsonObject() << "paid";
    QTest::newRow("waiting for the customer") << QList<QJsonObject>{reply(true, true, order("PO9", "0"))}
                                              << QJsonObject() << "polling";
    QTest::newRow("found failed") << QList<QJsonObject>{reply(true, true, order("PO9", "2"))} << QJsonObject()
                                  << "failed";
    QTest::newRow("found closed") << QList<QJsonObject>{reply(true, true, order("PO9", "0", "1"))} << QJsonObject()
                                  << "failed";
    QTest::newRow("no such order, then the code arrives paid")
        << QList<QJsonObject>{noSuchOrder, noSuchOrder, reply(true, true, order("PO9", "1"))} << QJsonObject()
        << "paid";
    QTest::newRow("no such order, the close takes effect")
        << QList<QJsonObject>{noSuchOrder, noSuchOrder} << reply(true, true, order("PO9", "0", "1")) << "closed";
    QTest::newRow("question not known, the close refunds")
        << QList<QJsonObject>{notKnown, notKnown} << reply(true, true, order("PO9", "1", "2")) << "refunded";
    QTest::newRow("refused silently, the close refused too")
        << QList<QJsonObject>{silent, silent} << notKnown << "ledger";
    QTest::newRow("no such order, the close not taken")
        << QList<QJsonObject>{noSuchOrder} << reply(true, true, order("PO9", "1", "0")) << "ledger";
    QTest::newRow("unanswered, the close unanswered") << QList<QJsonObject>{lost, lost} << lost << "ledger";
}

void TestOnlinePay::lostCodeAnswer()
{
    QFETCH(QList<QJsonObject>, replies);
    QFETCH(QJsonObject, close);
    QFETCH(QString, ending);
    const QString code = "289000000000000001";
    QPointer<ScanCodePayForm> w = open(2, 2);
    scan(w, code);
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    m_pay->answer("wxpayBarcode", false, false, QJsonObject(), "网络连接失败");
    QVERIFY(m_dialogs->alerts.isEmpty());
    QCOMPARE(over.size(), 0);
    for (int i = 0; i < replies.size(); ++i) {
        if (i > 0)
            Seam::askAgainNow(*w);
        QCOMPARE(m_pay->names().last(), QStringLiteral("wxpayGetOrderDetails"));
        QCOMPARE(m_pay->sent.last().value("dynamic_id").toString(), code);
        QCOMPARE(m_pay->sent.last().value("orderid").toString(), QString());
        // A second code waits for the first: it could take the money twice.
        scan(w, "289000000000000011");
        QCOMPARE(m_pay->names().count("wxpayBarcode"), 1);
        QVERIFY(w->findChild<QLineEdit *>("le_scanbarcode")->text().isEmpty());
        const QJsonObject r = replies.at(i);
        m_pay->answer("wxpayGetOrderDetails", r.value("success").toBool(), r.value("reached").toBool(),
                      r.value("data").toObject(), r.value("message").toString());
        if (!r.value("success").toBool()) {
            // Nothing is known: no notice that would send the cashier to cash, no ending.
            QVERIFY(m_dialogs->alerts.isEmpty());
            QCOMPARE(over.size(), 0);
        }
    }
    QVERIFY(m_dialogs->hasBanner(2, "上一笔支付结果尚未确认，请稍候；顾客未付款可按Esc撤销"));
    if (ending == "paid") {
        QCOMPARE(over.size(), 1);
        QVERIFY(paidResult(over));
        QCOMPARE(over.first().first().toJsonObject().value("orderid").toString(), QStringLiteral("PO9"));
        return;
    }
    if (ending == "polling") {
        QCOMPARE(over.size(), 0);
        QCOMPARE(Seam::orderId(*w), QStringLiteral("PO9"));
        Seam::pollNow(*w);
        QCOMPARE(m_pay->sent.last().value("orderid").toString(), QStringLiteral("PO9"));
        m_pay->answer("wxpayGetOrderDetails", true, true, order("PO9", "1"));
        QCOMPARE(over.size(), 1);
        QVERIFY(paidResult(over));
        return;
    }
    if (ending == "failed") {
        // A positive answer about the code: the next code may be scanned.
        QCOMPARE(over.size(), 0);
        QVERIFY(m_dialogs->hasBanner(2, "支付失败，请重新付款"));
        scan(w, "289000000000000021");
        QCOMPARE(m_pay->names().count("wxpayBarcode"), 2);
        delete w;
        return;
    }
    // The cashier leaves: the code is closed at the gateway first, under the busy box.
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QCOMPARE(over.size(), 0);
    QCOMPARE(m_pay->names().last(), QStringLiteral("wxpayCancel"));
    const QJsonObject closeRequest = m_pay->sent.last();
    QCOMPARE(closeRequest.value("dynamic_id").toString(), code);
    QCOMPARE(closeRequest.value("orderid").toString(), QString());
    QCOMPARE(closeRequest.value("money").toDouble(), 12.5);
    m_pay->answer("wxpayCancel", close.value("success").toBool(), close.value("reached").toBool(),
                  close.value("data").toObject(), close.value("message").toString());
    QCOMPARE(over.size(), 1);
    QVERIFY(!paidResult(over));
    const QList<QJsonObject> cancels = handedCancels();
    if (ending == "closed" || ending == "refunded") {
        QCOMPARE(m_dialogs->alerts, QStringList{ending == "closed" ? CodeClosed : CodeRefunded});
        QVERIFY(cancels.isEmpty());
    } else {
        QCOMPARE(m_dialogs->alerts, QStringList{CodeUnconfirmed});
        QCOMPARE(cancels.size(), 1);
        QCOMPARE(cancels.first().value("dynamic_id").toString(), code);
        QCOMPARE(cancels.first().value("orderid").toString(), QString());
        QCOMPARE(cancels.first().value("money").toDouble(), 12.5);
    }
    for (const QString &alert : qAsConst(m_dialogs->alerts))
        QVERIFY2(!alert.contains("未被扣款") || ending == "closed", qPrintable(alert));
    QTRY_VERIFY(w.isNull());
}

// Answers are matched to what they answer: a poll of the QR order, still on its way when the
// code's answer was lost, is never read as the answer about the code.
void TestOnlinePay::pollOfAnEarlierOrderIsNotTheCodesAnswer_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused silently") << false << "查询订单出错，微信未返回正确数据。";
    QTest::newRow("no such order") << false << "订单不存在";
    QTest::newRow("waiting") << true << QString();
}

void TestOnlinePay::pollOfAnEarlierOrderIsNotTheCodesAnswer()
{
    QFETCH(bool, success);
    QFETCH(QString, message);
    QPointer<ScanCodePayForm> w = open(1, 1);
    m_pay->answer("alipayQrcode", true, true, QJsonObject{{"orderid", "PQ1"}, {"pic_url", ""}});
    const QJsonObject poll = m_pay->sent.last();
    QCOMPARE(poll.value("orderid").toString(), QStringLiteral("PQ1"));
    scan(w, "289000000000000001");
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    m_pay->answer("alipayBarcode", false, false, QJsonObject(), "网络连接失败");
    const QList<QJsonObject> questions = m_pay->unanswered("alipayGetOrderDetails");
    QCOMPARE(questions.size(), 2);
    QCOMPARE(questions.last().value("dynamic_id").toString(), QStringLiteral("289000000000000001"));
    // The poll answers first.
    m_pay->answerTo(poll, success, true, success ? order("PQ1", "0") : QJsonObject(), message);
    QVERIFY(m_dialogs->alerts.filter("未被扣款").isEmpty());
    QCOMPARE(over.size(), 0);
    scan(w, "289000000000000011");
    QCOMPARE(m_pay->names().count("alipayBarcode"), 1);   // still in doubt about the code
    m_pay->answerTo(questions.last(), true, true, order("PC1", "1"));
    QCOMPARE(over.size(), 1);
    QVERIFY(paidResult(over));
    QCOMPARE(over.first().first().toJsonObject().value("orderid").toString(), QStringLiteral("PC1"));
    // The QR order must not take the money as well.
    QCOMPARE(m_pay->names().last(), QStringLiteral("alipayCancel"));
    QCOMPARE(m_pay->sent.last().value("orderid").toString(), QStringLiteral("PQ1"));
}

// The cashier leaves again while the close of the code is on its way: the code goes to the
// ledger at once; its close answering after the window has gone keeps nothing twice.
void TestOnlinePay::closeAnsweredAfterTheCashierLeft_data()
{
    QTest::addColumn<bool>("tookEffect");
    QTest::newRow("close took effect") << true;
    QTest::newRow("close refused") << false;
}

void TestOnlinePay::closeAnsweredAfterTheCashierLeft()
{
    QFETCH(bool, tookEffect);
    QPointer<ScanCodePayForm> w = open(2, 2);
    scan(w, "289000000000000001");
    QPointer<HandFedPay> pay = m_pay;
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    pay->answer("wxpayBarcode", false, false);
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QCOMPARE(pay->names().last(), QStringLiteral("wxpayCancel"));
    QCOMPARE(over.size(), 0);
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QCOMPARE(over.size(), 1);
    QVERIFY(!paidResult(over));
    QCOMPARE(m_dialogs->alerts, QStringList{CodeUnconfirmed});
    QCOMPARE(handedCancels().size(), 1);
    QTRY_VERIFY(w.isNull());
    QVERIFY(pay);
    // The question by the code and the close both answer now.
    pay->answer("wxpayGetOrderDetails", true, true, order("PO1", "1"));
    if (tookEffect)
        pay->answer("wxpayCancel", true, true, order("PO1", "1", "2"));
    else
        pay->answer("wxpayCancel", false, true, QJsonObject(), "订单号不能为空");
    QCOMPARE(handedCancels().size(), 1);
    QCOMPARE(m_dialogs->alerts, QStringList{CodeUnconfirmed});
    QTRY_VERIFY(pay.isNull());   // the request object goes with its last answer
}

// The ledger cannot write (its file is no file): the cashier is not told the payment was
// kept, but given the code to note down.
void TestOnlinePay::ledgerThatCannotKeep()
{
    QVERIFY(QDir().mkpath(PendingBills::defaultPath()));
    QPointer<ScanCodePayForm> w = open(2, 2);
    scan(w, "289000000000000001");
    m_pay->answer("wxpayBarcode", false, false);
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QCOMPARE(m_dialogs->alerts.size(), 1);
    QVERIFY2(m_dialogs->alerts.first().contains("未能存入待传单据（289000000000000001）"),
             qPrintable(m_dialogs->alerts.first()));
    QTRY_VERIFY(w.isNull());
}

// A code whose order was closed before (one code is one order) takes nothing: not paid.
void TestOnlinePay::codeOfAClosedOrder()
{
    QPointer<ScanCodePayForm> w = open(1, 2);
    scan(w, "289000000000000001");
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    m_pay->answer("alipayBarcode", true, true, order("PC1", "1", "2"));
    QCOMPARE(over.size(), 0);
    QCOMPARE(m_dialogs->alerts, QStringList{"该付款码的支付已撤销，请让顾客刷新付款码后重新扫描。"});
    QVERIFY(Seam::liveOrders(*w).isEmpty());
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QCOMPARE(over.size(), 1);
    QVERIFY(!paidResult(over));
    QVERIFY(!m_pay->names().contains("alipayCancel"));
}

void TestOnlinePay::networkFailureOfAnOrderRequest_data()
{
    QTest::addColumn<int>("payWay");
    QTest::addColumn<QString>("tran");
    QTest::newRow("QR request") << 1 << "alipayQrcode";
}

void TestOnlinePay::networkFailureOfAnOrderRequest()
{
    QFETCH(int, payWay);
    QFETCH(QString, tran);
    QPointer<ScanCodePayForm> w = open(1, payWay);
    if (payWay == 2)
        scan(w, "289000000000000002");
    QSignalSpy over(w.data(), &ScanCodePayForm::payOver);
    m_pay->answer(tran, false, false, QJsonObject(), "网络连接失败");
    QCOMPARE(m_dialogs->alerts, QStringList{"网络出现异常，无法使用移动支付，请使用其他支付方式或检查网络。"});
    QCOMPARE(over.size(), 1);
    QVERIFY(!paidResult(over));
}

void TestOnlinePay::qrPictureFileNames_data()
{
    QTest::addColumn<QString>("orderId");
    QTest::addColumn<bool>("plain");
    QTest::newRow("plain") << "PO2026_a-1" << true;
    QTest::newRow("path in the id") << "../../etc/passwd" << false;
    QTest::newRow("too long") << QString(80, 'a') << false;
}

void TestOnlinePay::qrPictureFileNames()
{
    QFETCH(QString, orderId);
    QFETCH(bool, plain);
    QPointer<ScanCodePayForm> w = open(1, 1);
    m_pay->answer("alipayQrcode", true, true, QJsonObject{{"orderid", orderId}, {"pic_url", qrPicture("any")}});
    QTRY_VERIFY(!Seam::qrCodePath(*w).isEmpty());
    const QFileInfo picture(Seam::qrCodePath(*w));
    QCOMPARE(picture.absolutePath(), QFileInfo(m_home->filePath("temp")).absoluteFilePath());
    QCOMPARE(picture.fileName() == orderId + ".png", plain);
    m_pay->answer("alipayGetOrderDetails", true, true, order(orderId, "1"));
    QVERIFY(!picture.exists());
    QVERIFY(QFile::exists(QUrl(qrPicture("any")).toLocalFile()));
}

void TestOnlinePay::rememberedPayWay()
{
    QCOMPARE(RememberedPayWay::read("user-1"), QStringLiteral("0"));
    QCOMPARE(RememberedPayWay::read("user-1"), QStringLiteral("0"));
    SysDataDBHelper db;
    QCOMPARE(db.query("select value from z_ProductState where name='isrememberonlinepaytype'").size(), 1);
    // A quote in the id is a value like any other.
    QCOMPARE(RememberedPayWay::read("o'hara"), QStringLiteral("0"));
    RememberedPayWay::remember("o'hara", 2);
    QCOMPARE(RememberedPayWay::read("o'hara"), QStringLiteral("2"));
    // Only a service-reported payment writes it, as the way that was used.
    QPointer<ScanCodePayForm> w = open(1, 2);
    scan(w, "289000000000000001");
    m_pay->answer("alipayBarcode", true, true, order("PC1", "1"));
    QCOMPARE(RememberedPayWay::read("user-1"), QStringLiteral("2"));
    // A user without a row gets none from a payment.
    AppProperty::userLoginInfo->UserId = "user-2";
    QPointer<ScanCodePayForm> w2 = open(1, 2);
    scan(w2, "289000000000000001");
    m_pay->answer("alipayBarcode", true, true, order("PC2", "1"));
    QCOMPARE(db.query("select value from z_ProductState where id='user-2'").size(), 0);
}

// ---- shop picture ----

void TestOnlinePay::shopPicture()
{
    AppProperty::userLoginInfo->PayPicUrl = qrPicture("shop");
    QPointer<NoBindScanCodePayForm> w = new NoBindScanCodePayForm(12.5, m_opener.get());
    QSignalSpy over(w.data(), &NoBindScanCodePayForm::payOver);
    w->show();
    QCOMPARE(w->findChild<QWidget *>("content_area")->pos(), QPoint(195, 153));
    QCOMPARE(w->findChild<QLabel *>("lblPayAmt")->text(), QStringLiteral("12.50"));
    const QString cached = m_home->filePath("temp/store-1_defaultpay.png");
    QTRY_VERIFY(QFile::exists(cached));
    QTRY_VERIFY(w->findChild<QLabel *>("lbl_src")->styleSheet().contains(cached));
    w->findChild<QPushButton *>("pb_payed")->click();
    w->findChild<QPushButton *>("pb_cancel")->click();
    QCOMPARE(over.size(), 1);
    QVERIFY(paidResult(over));
    QTRY_VERIFY(w.isNull());

    // Offline the cached copy is shown; cancel is not paid.
    m_office->setReachable(false);
    QPointer<NoBindScanCodePayForm> offline = new NoBindScanCodePayForm(3, m_opener.get());
    QSignalSpy overOffline(offline.data(), &NoBindScanCodePayForm::payOver);
    QVERIFY(offline->findChild<QLabel *>("lbl_src")->styleSheet().contains(cached));
    offline->findChild<QPushButton *>("pb_close")->click();
    QCOMPARE(overOffline.size(), 1);
    QVERIFY(!paidResult(overOffline));
}

void TestOnlinePay::shopPictureOfflineWithoutCopy()
{
    m_office->setReachable(false);
    AppProperty::userLoginInfo->PayPicUrl = qrPicture("shop");
    QPointer<NoBindScanCodePayForm> w = new NoBindScanCodePayForm(3, m_opener.get());
    // The opener connects after construction and still hears the answer.
    QSignalSpy over(w.data(), &NoBindScanCodePayForm::payOver);
    QCOMPARE(m_dialogs->alerts, QStringList{"未找到二维码图片,无法完成支付"});
    QCOMPARE(over.size(), 0);
    QTRY_COMPARE(over.size(), 1);
    QVERIFY(!paidResult(over));
    QTRY_VERIFY(w.isNull());
}

void TestOnlinePay::shopPictureKeepsTheKeys()
{
    AppProperty::userLoginInfo->PayPicUrl = qrPicture("shop");
    int openerKeys = 0;
    struct Counter : QObject {
        int *count;
        explicit Counter(int *c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++*count;
            return false;
        }
    } counter(&openerKeys);
    m_opener->installEventFilter(&counter);
    QPointer<NoBindScanCodePayForm> w = new NoBindScanCodePayForm(3, m_opener.get());
    QSignalSpy over(w.data(), &NoBindScanCodePayForm::payOver);
    w->show();
    QTest::keyClick(w.data(), Qt::Key_Escape);
    QTest::keyClick(w.data(), Qt::Key_Return);
    QCOMPARE(openerKeys, 0);
    QCOMPARE(over.size(), 0);
    QVERIFY(!w.isNull());
    m_opener->removeEventFilter(&counter);
    delete w;
}

QTEST_MAIN(TestOnlinePay)
#include "tst_online_pay.moc"
