// The settlement dialog: rounding of the amount due, totals, change and over-payment, the
// payment record, tender rows and keys, the mobile tenders and the payment windows they open
// (against a hand-fed payment service), the way not offered yet, one record per
// confirmation, coupon receipts; and pictures of the dialog for a person to look at.
#include "AppProperty.h"
#include "CheckoutSeam.h"
#include "Common.h"
#include "KeyBoard/KeyInjector.h"
#include "KeySeam.h"
#include "Client/ClientPayForm.h"
#include "Client/SelectClientCheckOut.h"
#include "KeyedQuestions.h"
#include "KolvarineConfirm.h"
#include "Ledger/MemberAccount.h"
#include "LogCapture.h"
#include "OnlinePay/ChoosePayTypeForm.h"
#include "OnlinePay/NoBindScanCodePayForm.h"
#include "OnlinePay/RememberedPayWay.h"
#include "OnlinePay/ScanCodePayForm.h"
#include "OpenQuestion.h"
#include "PaySeam.h"
#include "Sale/Checkout.h"
#include "MoneyRules/CheckoutMath.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "Settle.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QPainter>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <ctime>
#include <memory>

using namespace CheckoutMath;

using Seam = TestSeam<Checkout>;

namespace {

QString field(Checkout *c, const char *name)
{
    if (auto *edit = c->findChild<QLineEdit *>(QLatin1String(name)))
        return edit->text();
    return c->findChild<QLabel *>(QLatin1String(name))->text();
}

bool shown(Checkout *c, const char *name)
{
    return !c->findChild<QWidget *>(QLatin1String(name))->isHidden();
}

QLineEdit *edit(Checkout *c, const char *name)
{
    return c->findChild<QLineEdit *>(QLatin1String(name));
}

// Types an amount into a row as the cashier does: select all, type.
void typeAmount(Checkout *c, const char *name, const QString &text)
{
    QLineEdit *e = edit(c, name);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
}

void press(Checkout *c, Qt::Key key)
{
    QTest::keyClick(c, key);
}

void releaseKey(Checkout *c, const char *name)
{
    auto *b = c->findChild<QPushButton *>(QLatin1String(name));
    emit b->released();
}

} // namespace

class TestCheckout : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roundingTable_data();
    void roundingTable();
    void totalsChangeAndOverpay_data();
    void totalsChangeAndOverpay();
    void overpayQuestionAtTheBoundary_data();
    void overpayQuestionAtTheBoundary();
    void overpayQuestionKeysGoBack_data();
    void overpayQuestionKeysGoBack();
    void requestReading();

    void recordCashWithChange();
    void recordCombinedAndBank_data();
    void recordCombinedAndBank();
    void recordPlainCases_data();
    void recordPlainCases();
    void shortPaymentAndArrears_data();
    void shortPaymentAndArrears();
    void negativeAmountDueRefused();
    void printFlag_data();
    void printFlag();
    void singleTenderRowSitsFirst();
    void endings_data();
    void endings();

    void tenderRows();
    void keysAndKeypad();
    void valueCardNotOffered();
    void shownIsBooked_data();
    void shownIsBooked();
    void spaceSettlesAfterATenderClick_data();
    void spaceSettlesAfterATenderClick();
    void defaultTender_data();
    void defaultTender();
    void valueCardButton_data();
    void valueCardButton();
    void topUpFromTheButton();
    void storedValueWithCashAndOffline();
    void storedValueWithAlipay();
    void memberPickedInTheDialog();
    void memberPickerList_data();
    void memberPickerList();
    void memberPickerKeys();
    void mobileTenderRows_data();
    void mobileTenderRows();
    void mobileTenderSwitchedOff_data();
    void mobileTenderSwitchedOff();
    void mobilePayStarts_data();
    void mobilePayStarts();
    void chooserAnswers_data();
    void chooserAnswers();
    void paidBillIsOnlyHandedOver();
    void notPaidLeavesTheDialogReady();
    void leaving_data();
    void leaving();
    void oneConfirmationOneRecord_data();
    void oneConfirmationOneRecord();

    void couponReceipts();
    void couponDatesInLocalTime();
    void selectedCouponsAndActivityIds();
    void quickAmounts_data();
    void quickAmounts();

    void screenshots();

private:
    Checkout *open(const QString &amount, const QJsonObject &extra = QJsonObject());
    QJsonObject lastRecord(QSignalSpy &spy) { return spy.last().at(0).toJsonObject(); }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedBackOffice> m_office;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_host;
    QMap<QString, QString> m_settings;
    QJsonObject m_printSetting;
    QJsonArray m_earned;
    QPointer<HandFedPay> m_pay;
};

void TestCheckout::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new ScriptedBackOffice);
    m_office->install();
    m_home->createLoginDb();
    TestSeam<ScanCodePayForm>::handFeed(&m_pay);
    m_dialogs.reset(new ScriptedDialogs);
    AppProperty::IsManyStores = QStringLiteral("0");
    AppProperty::userLoginInfo->ContactId = QStringLiteral("store-1");
    AppProperty::userLoginInfo->UserId = QStringLiteral("user-1");
    AppProperty::userLoginInfo->SOBId = QStringLiteral("sob-1");
    m_settings = {{"IsAlipay", "1"}, {"IsWXpay", "1"}, {"AlipayType", "1"}, {"Fraction", "1"},
                  {"IsMemberStore", "1"}, {"IsAllowMemberOW", "1"}};
    m_printSetting = QJsonObject{{"NowPrint", 1}, {"PrintName", ""}, {"WidthType", 1}};
    m_earned = QJsonArray();
    m_office->onCall(wire::request::GetSettingByUserIdAndType.method, [this](const ScriptedBackOffice::Request &) {
        const QJsonObject data{{"HasData", !m_printSetting.isEmpty()}, {"SettingData", m_printSetting}};
        return QString::fromUtf8(QJsonDocument(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, data}}).toJson());
    });
    m_office->onSuccess(StandIn::TicketUsed.method, QJsonValue(0));
    m_office->onCall(StandIn::TicketPrint.method, [this](const ScriptedBackOffice::Request &) {
        const QJsonObject data{{"cpCouponRecords", m_earned}};
        return QString::fromUtf8(QJsonDocument(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, data}}).toJson());
    });
    m_host.reset(new QWidget);
    m_host->resize(1024, 768);
    auto *scan = new QLineEdit(m_host.get());
    scan->setObjectName("scanBarcode");
    AppProperty::MainWin = m_host.get();
    m_host->show();
    QApplication::setActiveWindow(m_host.get());
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
}

void TestCheckout::cleanup()
{
    AppProperty::MainWin = nullptr;
    m_host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_dialogs.reset();
    TestSeam<ScanCodePayForm>::realService();
    m_office.reset();
    TestSeam<KeyInjector>::reset();
    AppProperty::TICKETLIST.clear();
    m_home.reset();
}

Checkout *TestCheckout::open(const QString &amount, const QJsonObject &extra)
{
    QJsonObject request{{"activityIds", ""}, {"IsOpenWeChat", "0"}, {"ClientId", ""}, {"Balance", "0"},
                        {wire::SaleDocument.amountKey, amount}, {"BillType", 1}, {"ClientCode", ""}, {"ClientName", ""}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        request.insert(it.key(), it.value());
    QJsonObject settings;
    for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it)
        settings.insert(it.key(), it.value());
    m_home->setStoreSettings(settings);
    auto *c = new Checkout(request, m_host.get());
    c->show();
    c->findChild<QLineEdit *>("txPayType1")->setFocus();
    return c;
}

// ---- amount due, totals, change ----

void TestCheckout::roundingTable_data()
{
    QTest::addColumn<int>("fraction");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("fractionAmt");

    // Every mode over the same amounts: plain, whole, a half, negative, and one of a
    // million or more (six significant digits in modes 0 and 7).
    const struct { int f; const char *text; const char *shown; double amt; } rows[] = {
        {1, "25.37", "25.37", 0}, {1, "25", "25.00", 0}, {1, "25.5", "25.50", 0}, {1, "-2.5", "-2.50", 0},
        {1, "1234567.89", "1234567.89", 0},
        {2, "25.37", "25.00", -0.37}, {2, "25", "25.00", 0}, {2, "25.5", "25.00", -0.5},
        {2, "-2.5", "-2.00", 0.5}, {2, "1234567.89", "1234567.00", -0.89},
        {3, "25.37", "25.30", -0.07}, {3, "25", "25.00", 0}, {3, "25.5", "25.50", 0},
        {3, "-2.5", "-2.50", 0}, {3, "1234567.89", "1234567.80", -0.09},
        {4, "25.37", "25.00", -0.37}, {4, "25", "25.00", 0}, {4, "25.5", "26.00", 0.5},
        {4, "-2.5", "-2.00", 0.5}, {4, "1234567.89", "1234568.00", 0.11},
        {5, "25.37", "25.40", 0.03}, {5, "25", "25.00", 0}, {5, "25.5", "25.50", 0},
        {5, "-2.5", "-2.50", 0}, {5, "1234567.89", "1234567.90", 0.01},
        {0, "25.37", "25.37", 0}, {0, "25", "25.00", 0}, {0, "25.5", "25.50", 0}, {0, "-2.5", "-2.50", 0},
        {0, "1234567.89", "1234570.00", 2.11},
        {7, "25.37", "25.37", 0}, {7, "25", "25.00", 0}, {7, "25.5", "25.50", 0}, {7, "-2.5", "-2.50", 0},
        {7, "1234567.89", "1234570.00", 2.11},
        {-1, "25.37", "25.37", 0}, {-1, "25", "25.00", 0}, {-1, "25.5", "25.50", 0}, {-1, "-2.5", "-2.50", 0},
        {-1, "1234567.89", "1234567.89", 0},
    };
    for (const auto &r : rows)
        QTest::addRow("mode %d, %s", r.f, r.text) << r.f << QString::fromLatin1(r.text)
                                                   << QString::fromLatin1(r.shown) << r.amt;
}

void TestCheckout::roundingTable()
{
    QFETCH(int, fraction);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(double, fractionAmt);
    const Rounded r = roundReceivable(text, effectiveFraction(fraction));
    QCOMPARE(r.shown, shown);
    QVERIFY2(qAbs(r.fractionAmt - fractionAmt) < 1e-6, qPrintable(QString::number(r.fractionAmt, 'g', 17)));
    // The dialog shows the same and keeps the same rounding amount.
    m_settings["Fraction"] = QString::number(fraction);
    Checkout *c = open(text);
    QCOMPARE(field(c, "FAReceAmt"), shown);
    QVERIFY(qAbs(c->fractionAmount() - fractionAmt) < 1e-6);
    QCOMPARE(field(c, "txPayType1"), shown);   // cash alone takes the amount due
}

void TestCheckout::totalsChangeAndOverpay_data()
{
    QTest::addColumn<double>("row1");
    QTest::addColumn<double>("row2");
    QTest::addColumn<double>("due");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("change");
    QTest::addColumn<bool>("asks");
    QTest::newRow("exact") << 86.5 << 0.0 << 86.5 << 86.5 << 0.0 << false;
    QTest::newRow("change") << 100.0 << 0.0 << 86.5 << 100.0 << 13.5 << false;
    QTest::newRow("short") << 50.0 << 30.0 << 86.5 << 80.0 << -6.5 << false;
    QTest::newRow("100 over asks") << 186.5 << 0.0 << 86.5 << 186.5 << 100.0 << true;
    QTest::newRow("99.99 over does not") << 186.49 << 0.0 << 86.5 << 186.49 << 99.99 << false;
    QTest::newRow("100 over in two rows") << 100.0 << 50.2 << 50.2 << 150.2 << 100.0 << true;
    QTest::newRow("binary fractions") << 100.1 << 0.0 << 0.1 << 100.1 << 100.0 << true;
    QTest::newRow("change to a cent") << 20.3 << 0.0 << 20.1 << 20.3 << 0.2 << false;
}

void TestCheckout::totalsChangeAndOverpay()
{
    QFETCH(double, row1);
    QFETCH(double, row2);
    QFETCH(double, due);
    QFETCH(double, total);
    QFETCH(double, change);
    QFETCH(bool, asks);
    const Totals t = totals(row1, row2, due);
    QCOMPARE(t.total, total);
    QCOMPARE(t.change, change);
    QCOMPARE(overpayAsks(row1, row2, due), asks);
}

void TestCheckout::overpayQuestionAtTheBoundary_data()
{
    QTest::addColumn<QString>("paid");
    QTest::addColumn<int>("answer");     // to the question, when asked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("settled");
    QTest::newRow("100 over, go on") << "186.50" << 1 << true << true;
    QTest::newRow("100 over, check") << "186.50" << 0 << true << false;
    QTest::newRow("99.99 over") << "186.49" << 0 << false << true;
}

void TestCheckout::overpayQuestionAtTheBoundary()
{
    QFETCH(QString, paid);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, settled);
    m_office->setReachable(false);   // offline: the record follows at once
    Checkout *c = open("86.50");
    QSignalSpy spy(c, &Checkout::checkoutAmt);
    typeAmount(c, "txPayType1", paid);
    QCOMPARE(field(c, "GivechangeAmt"), Common::formatNumber(paid.toDouble() - 86.5));
    m_dialogs->queueConfirmAnswer(answer);
    press(c, Qt::Key_Return);
    QCOMPARE(m_dialogs->confirms.contains(QStringLiteral("【提醒内容】收款金额超出总金额过多，请检查后继续收银")), asked);
    QCOMPARE(spy.count(), settled ? 1 : 0);
    if (!settled) {
        QVERIFY(edit(c, "txPayType1")->hasFocus());
        QCOMPARE(edit(c, "txPayType1")->selectedText(), edit(c, "txPayType1")->text());
        QVERIFY(!c->isSettling());
    }
}

// The real box: a key on the question about too much money goes back to the amount; only
// the button "直接收银" itself takes it.
void TestCheckout::overpayQuestionKeysGoBack_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void TestCheckout::overpayQuestionKeysGoBack()
{
    QFETCH(int, key);
    m_dialogs.reset();   // one driver at a time: the old one uninstalls itself as it goes
    auto *questions = new KeyedQuestions;
    m_dialogs.reset(questions);
    m_office->setReachable(false);
    Checkout *c = open("86.50");
    QSignalSpy spy(c, &Checkout::checkoutAmt);
    typeAmount(c, "txPayType1", "186.50");
    questions->queueKey(key);
    press(c, Qt::Key_Return);
    QCOMPARE(questions->confirms, QStringList{QStringLiteral("【提醒内容】收款金额超出总金额过多，请检查后继续收银")});
    QCOMPARE(questions->focusedButtons, QStringList{QStringLiteral("我要检查")});
    QCOMPARE(questions->unanswered, 0);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!c->isSettling());
    QCOMPARE(c->focusWidget(), edit(c, "txPayType1"));
}

void TestCheckout::requestReading()
{
    Checkout *c = open("50", {{"activityIds", "a1,b2,"}, {"ClientId", "m1"}, {"Balance", "-30"}});
    QCOMPARE(Seam::activityIds(*c), QStringList({"a1", "b2"}));
    QCOMPARE(Seam::usableBalance(*c), 0.0);
    QCOMPARE(Seam::memberBalance(*c), -30.0);
    // A member who owes pays in cash by default.
    QCOMPARE(Seam::tenders(*c), QStringLiteral("1"));
    QVERIFY(shown(c, "txPayType1") && !shown(c, "txPayType2") && !shown(c, "ReceAmt"));
    QCOMPARE(field(c, "txPayType1Title"), QStringLiteral("现金"));
    QCOMPARE(field(c, "GivechangeAmt"), QStringLiteral("0.00"));
    Checkout *rich = open("50", {{"activityIds", "a1,b2"}, {"ClientId", "m2"}, {"Balance", "80"}});
    QCOMPARE(Seam::activityIds(*rich), QStringList({"a1"}));
    QCOMPARE(Seam::usableBalance(*rich), 80.0);
    QCOMPARE(Seam::tenders(*rich), QStringLiteral("3"));
    // The checkout key's name is on the keypad's checkout button.
    QCOMPARE(c->findChild<QPushButton *>("pushButton_cash_checkout")->text(),
             QStringLiteral("结算\n(") + AppProperty::mykey.at(9).name + ")");
}

// ---- the payment record ----

void TestCheckout::recordCashWithChange()
{
    Checkout *c = open("86.50");
    QSignalSpy spy(c, &Checkout::checkoutAmt);
    typeAmount(c, "txPayType1", "100");
    press(c, Qt::Key_Return);
    // Single store: the record names the coupons the bill uses; the selling window marks
    // them and asks for the coupons it earns once the bill is saved.
    QTRY_COMPARE(spy.count(), 1);
    const QJsonObject r = lastRecord(spy);
    QCOMPARE(r.value("payType").toString(), QStringLiteral("1"));
    QCOMPARE(r.value("CashAmt").toDouble(), 86.5);
    QCOMPARE(r.value("GivechangeAmt").toDouble(), 13.5);
    QCOMPARE(r.value("ReceAmt").toDouble(), 86.5);
    QCOMPARE(r.value("RemainArrears").toDouble(), -13.5);
    QCOMPARE(r.value(wire::SaleDocument.amountKey).toDouble(), 86.5);
    QCOMPARE(r.value("BankAmt").toDouble(), 0.0);
    QCOMPARE(r.value("AlipayAmt").toDouble(), 0.0);
    QCOMPARE(r.value("WeChatPayAmt").toDouble(), 0.0);
    QCOMPARE(r.value("FractionAmt").toDouble(), 0.0);
    QVERIFY(!r.contains("PreAmt") && !r.contains("RemainPreAmt"));
    QCOMPARE(r.value("IsPrint").toBool(), true);
    QCOMPARE(r.value("PrintSet").toObject(), m_printSetting);
    QCOMPARE(r.value("Coupon").toArray(), QJsonArray());
    QCOMPARE(r.value("CouponIdList").toArray(), QJsonArray());
    QCOMPARE(r.value("AskCoupons").toBool(), true);
    QCOMPARE(m_office->count(StandIn::TicketUsed.method), 0);
    QCOMPARE(m_office->count(StandIn::TicketPrint.method), 0);
    QVERIFY(m_host->findChild<QLineEdit *>("scanBarcode")->hasFocus());
}

void TestCheckout::recordCombinedAndBank_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("payType");
    QTest::addColumn<double>("cash");
    QTest::addColumn<double>("bank");
    QTest::addColumn<double>("change");
    for (const char *edition : {"0", "1"}) {
        QTest::addRow("bank alone, edition %s", edition) << edition << "bank" << "2" << 0.0 << 50.5 << 0.0;
        QTest::addRow("cash 20 and bank, edition %s", edition) << edition << "cash+bank" << "12" << 20.0 << 30.5 << 0.0;
    }
}

void TestCheckout::recordCombinedAndBank()
{
    QFETCH(QString, edition);
    QFETCH(QString, how);
    QFETCH(QString, payType);
    QFETCH(double, cash);
    QFETCH(double, bank);
    QFETCH(double, change);
    AppProperty::IsManyStores = edition;
    Checkout *c = open("50.50");
    QSignalSpy spy(c, &Checkout::checkoutAmt);
    if (how == "bank") {
        press(c, Qt::Key_F2);
    } else {
        press(c, Qt::Key_F4);
        if (edition == "0")
            press(c, Qt::Key_F2);
        typeAmount(c, "txPayType1", "20");
        QCOMPARE(field(c, "txPayType2"), QStringLiteral("30.50"));
    }
    press(c, Qt::Key_Return);
    QTRY_COMPARE(spy.count(), 1);
    const QJsonObject r = lastRecord(spy);
    QCOMPARE(r.value("payType").toString(), payType);
    QCOMPARE(r.value("CashAmt").toDouble(), cash);
    QCOMPARE(r.value("BankAmt").toDouble(), bank);
    QCOMPARE(r.value("GivechangeAmt").toDouble(), change);
    QCOMPARE(r.value("ReceAmt").toDouble(), 50.5);
    // Both editions emit at once; only the single store's record asks for coupons.
    QCOMPARE(r.contains("AskCoupons"), edition == "0");
    QCOMPARE(m_office->count(StandIn::TicketPrint.method), 0);
}

void TestCheckout::recordPlainCases_data()
{
    QTest::addColumn<QString>("tenders");       // c b v a w
    QTest::addColumn<QString>("title1");
    QTest::addColumn<double>("row1");
    QTest::addColumn<QString>("title2");
    QTest::addColumn<double>("row2");
    QTest::addColumn<double>("due");
    QTest::addColumn<double>("balance");        // the member's balance as received
    QTest::addColumn<QString>("expect");        // key=value;...

    QTest::newRow("cash 100 for 86.50") << "c" << "现金" << 100.0 << "" << 0.0 << 86.5 << 0.0
                                        << "payType=1;CashAmt=86.5;GivechangeAmt=13.5;ReceAmt=86.5;RemainArrears=-13.5";
    QTest::newRow("stored value 30 of 50 with cash 20") << "cv" << "储值卡" << 30.0 << "现金" << 20.0 << 50.0 << 50.0
                                        << "payType=31;PreAmt=30;RemainPreAmt=20;CashAmt=20;ReceAmt=50;RemainArrears=0";
    QTest::newRow("owing 30, pays 80 of 100") << "c" << "现金" << 80.0 << "" << 0.0 << 100.0 << -30.0
                                        << "payType=1;CashAmt=80;RemainArrears=50;ReceAmt=80;GivechangeAmt=-20";
    QTest::newRow("bank in row 1 next to alipay") << "ba" << "银联卡" << 10.0 << "支付宝" << 40.0 << 50.0 << 0.0
                                        << "payType=24;BankAmt=10;AlipayAmt=40;CashAmt=0";
    QTest::newRow("cash and wechat") << "cw" << "现金" << 10.0 << "微信" << 40.0 << 50.0 << 0.0
                                        << "payType=15;CashAmt=10;WeChatPayAmt=40";
    QTest::newRow("no tender") << "" << "" << 0.0 << "" << 0.0 << 0.0 << 0.0 << "payType=";
}

void TestCheckout::recordPlainCases()
{
    QFETCH(QString, tenders);
    QFETCH(QString, title1);
    QFETCH(double, row1);
    QFETCH(QString, title2);
    QFETCH(double, row2);
    QFETCH(double, due);
    QFETCH(double, balance);
    QFETCH(QString, expect);
    PaymentInputs in;
    in.ticked = payTypeDigits(tenders.contains('c'), tenders.contains('b'), tenders.contains('v'),
                              tenders.contains('a'), tenders.contains('w'));
    // A row is shown when its title names a tender; an empty title is a hidden row.
    in.row1 = {title1, row1, !title1.isEmpty()};
    in.row2 = {title2, row2, !title2.isEmpty()};
    in.due = due;
    in.memberBalance = balance;
    in.usableBalance = balance < 0 ? 0 : balance;
    const QJsonObject r = paymentRecord(in);
    for (const QString &pair : expect.split(';')) {
        const QString key = pair.section('=', 0, 0);
        const QString value = pair.section('=', 1);
        if (key == "payType")
            QCOMPARE(r.value(key).toString(), value);
        else
            QVERIFY2(qAbs(r.value(key).toDouble() - value.toDouble()) < 1e-9,
                     qPrintable(key + " " + QString::number(r.value(key).toDouble())));
    }
}

void TestCheckout::shortPaymentAndArrears_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("allowArrears");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("notice");      // kind-2 banner, empty when none
    QTest::addColumn<QString>("question");    // empty when none
    QTest::addColumn<double>("remainArrears");// -1 when no record
    QTest::addColumn<bool>("online");         // the office reachable (her account as the panel gave it)
    QTest::addColumn<QString>("alert");       // empty when none

    const QString refused = QStringLiteral("【提醒内容】实付金额小于应付金额，不允许结算。");
    QTest::newRow("guest") << "" << "0" << "1" << 1 << refused << "" << -1.0 << false << "";
    QTest::newRow("member, arrears not allowed") << "m1" << "-30" << "0" << 1 << refused << "" << -1.0 << false << "";
    QTest::newRow("owing member, go on") << "m1" << "-30" << "1" << 1 << "" << "欠款￥20.00，确认结算吗？" << 50.0 << true << "";
    QTest::newRow("owing member, cancel") << "m1" << "-30" << "1" << 0 << "" << "欠款￥20.00，确认结算吗？" << -1.0 << true << "";
    QTest::newRow("member with balance 0") << "m1" << "0" << "1" << 1 << "" << "欠款￥20.00，确认结算吗？" << 20.0 << true << "";
    QTest::newRow("balance left on the card") << "m1" << "50" << "1" << 1
                                              << QStringLiteral("【提醒内容】储值卡有余额，不允许欠款结算") << "" << -1.0 << true << "";
    // Her debt is decided against her account as the office holds it: never offline.
    QTest::newRow("owing member, offline") << "m1" << "-30" << "1" << 1 << "" << "" << -1.0 << false
                                           << QStringLiteral("欠款结算必须在联网环境下操作。");
}

void TestCheckout::shortPaymentAndArrears()
{
    QFETCH(QString, clientId);
    QFETCH(QString, balance);
    QFETCH(QString, allowArrears);
    QFETCH(int, answer);
    QFETCH(QString, notice);
    QFETCH(QString, question);
    QFETCH(double, remainArrears);
    QFETCH(bool, online);
    QFETCH(QString, alert);
    m_settings["IsAllowMemberOW"] = allowArrears;
    m_office->setReachable(false);
    Checkout *c = open("100", {{"ClientId", clientId}, {"Balance", balance}});
    QSignalSpy spy(c, &Checkout::checkoutAmt);
    for (QWidget *w : QApplication::allWidgets())
        if (auto *shortBalance = qobject_cast<KolvarineConfirm *>(w); shortBalance && shortBalance->isVisible())
            QTest::keyClick(shortBalance, Qt::Key_Escape);   // closed unanswered: cash alone
    QCOMPARE(Seam::tenders(*c), QStringLiteral("1"));
    typeAmount(c, "txPayType1", "80");
    m_dialogs->queueConfirmAnswer(answer);
    m_office->setReachable(online);
    press(c, Qt::Key_Return);
    QCOMPARE(m_dialogs->alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
    QCOMPARE(m_dialogs->hasBanner(2, notice), !notice.isEmpty());
    QCOMPARE(m_dialogs->confirms, question.isEmpty() ? QStringList() : QStringList{question});
    if (remainArrears < 0) {
        QCOMPARE(spy.count(), 0);
        QVERIFY(!c->isSettling());
        QVERIFY(edit(c, "txPayType1")->hasFocus());
        QCOMPARE(field(c, "txPayType1"), QStringLiteral("80"));   // amounts as they were
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(lastRecord(spy).value("RemainArrears").toDouble(), remainArrears);
        QCOMPARE(lastRecord(spy).value("Coupon").toArray(), QJsonArray());   // offline
        QCOMPARE(m_office->count(StandIn::TicketPrint.method), 0);
    }
}

void TestCheckout::negativeAmountDueRefused()
{
    Checkout *c = open("-0.01");
    QSignalSpy spy(c, &Checkout::checkoutAmt);
    press(c, Qt::Key_Return);
    QVERIFY(m_dialogs->hasBanner(2, QStringLiteral("【提醒内容】总额小于0，不允许结算。")));
    QCOMPARE(spy.count(), 0);
    QVERIFY(!c->isSettling());
}

void TestCheckout::printFlag_data()
{
    QTest::addColumn<int>("nowPrint");    // 0: no print settings at all
    QTest::addColumn<bool>("printing");
    QTest::newRow("print after settling") << 1 << true;
    QTest::newRow("do not print") << 2 << false;
    QTest::newRow("no settings") << 0 << false;
}

// The settings are read by every dialog; while the back office cannot be reached the
// dialog goes by the last ones the counter read (not the first), kept on the counter.
void TestCheckout::printFlag()
{
    QFETCH(int, nowPrint);
    QFETCH(bool, printing);
    m_printSetting = QJsonObject{{"NowPrint", nowPrint == 1 ? 2 : 1}, {"WidthType", 1}};
    delete open("10");
    m_printSetting = nowPrint == 0 ? QJsonObject() : QJsonObject{{"NowPrint", nowPrint}, {"WidthType", 2}};
    Checkout *read = open("10");
    QCOMPARE(Seam::printing(*read), printing);
    delete read;
    m_office->setReachable(false);
    const int asked = m_office->count(wire::request::GetSettingByUserIdAndType.method);
    Checkout *c = open("10");
    QCOMPARE(m_office->count(wire::request::GetSettingByUserIdAndType.method), asked);
    QCOMPARE(Seam::printing(*c), printing);
    QSignalSpy spy(c, &Checkout::checkoutAmt);
    {
        // The log tells the state the switch is left in.
        LogCapture log;
        QTest::mouseClick(c->findChild<QPushButton *>("openPrint"), Qt::LeftButton);
        QCOMPARE(log.matching("default print:"),
                 QStringList{QStringLiteral("default print: %1").arg(printing ? "false" : "true")});
    }
    QCOMPARE(Seam::printing(*c), !printing);
    QTest::mouseClick(c->findChild<QPushButton *>("openPrint"), Qt::LeftButton);
    press(c, Qt::Key_Return);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(lastRecord(spy).value("IsPrint").toBool(), printing);
    QCOMPARE(lastRecord(spy).value("PrintSet").toObject(), m_printSetting);
}

// One tender shows one row, in the first row's place, whichever row holds it; two
// tenders show both rows one under the other.
void TestCheckout::singleTenderRowSitsFirst()
{
    Checkout *c = open("86.50");
    auto *row1 = c->findChild<QLineEdit *>("txPayType1");
    auto *row2 = c->findChild<QLineEdit *>("txPayType2");
    auto *title2 = c->findChild<QLabel *>("txPayType2Title");
    const int firstY = row1->y();
    const int secondY = row2->y();
    QVERIFY(secondY > firstY);
    press(c, Qt::Key_F2);                         // bank card alone: row 2
    QVERIFY(row1->isHidden() && row2->isVisibleTo(c));
    QCOMPARE(row2->y(), firstY);
    QCOMPARE(title2->y(), firstY);
    press(c, Qt::Key_F1);                         // cash alone: row 1
    QVERIFY(row1->isVisibleTo(c) && row2->isHidden());
    QCOMPARE(row1->y(), firstY);
    press(c, Qt::Key_F4);                         // combined: cash and bank card
    press(c, Qt::Key_F2);
    QVERIFY(row1->isVisibleTo(c) && row2->isVisibleTo(c));
    QCOMPARE(row1->y(), firstY);
    QCOMPARE(row2->y(), secondY);
    QCOMPARE(title2->y(), secondY);
}

void TestCheckout::endings_data()
{
    QTest::addColumn<bool>("online");
    QTest::newRow("offline") << false;
    QTest::newRow("online") << true;
}

// The record names the coupons chosen for the bill and carries no coupon receipts: nothing
// is marked or asked for before the bill is saved. Offline, chosen coupons are refused.
void TestCheckout::endings()
{
    QFETCH(bool, online);
    m_office->setReachable(online);
    AppProperty::TICKETLIST = {QJsonObject{{"CouponId", "c1"}, {"chose", true}},
                               QJsonObject{{"CouponId", "c2"}, {"chose", false}},
                               QJsonObject{{"CouponId", "c3"}, {"chose", true}}};
    Checkout *c = open("120");
    QSignalSpy spy(c, &Checkout::checkoutAmt);
    press(c, Qt::Key_Return);
    if (!online) {
        // A chosen coupon needs the back office to be marked used: refused offline.
        QCOMPARE(m_dialogs->alerts, QStringList{"使用活动券结算必须在联网环境下操作。"});
        QCOMPARE(spy.count(), 0);
        QVERIFY(!c->isSettling());
        return;
    }
    QTRY_COMPARE(spy.count(), 1);
    const QJsonObject record = lastRecord(spy);
    QCOMPARE(record.value("Coupon").toArray(), QJsonArray());
    QCOMPARE(record.value("CouponIdList").toArray(),
             QJsonArray({QJsonObject{{"CouponId", "c1"}}, QJsonObject{{"CouponId", "c3"}}}));
    QCOMPARE(record.value("AskCoupons").toBool(), true);
    QVERIFY(settleRequests());
    QCOMPARE(m_office->count(StandIn::TicketUsed.method), 0);
    QCOMPARE(m_office->count(StandIn::TicketPrint.method), 0);
}

// ---- tender rows and keys ----

void TestCheckout::tenderRows()
{
    Checkout *c = open("50");
    // Cash typed, bank card, cash again: the typed cash comes back.
    typeAmount(c, "txPayType1", "37.50");
    QCOMPARE(Seam::cashTyped(*c), 37.5);
    press(c, Qt::Key_F2);
    QCOMPARE(Seam::tenders(*c), QStringLiteral("2"));
    QVERIFY(!shown(c, "txPayType1") && shown(c, "txPayType2"));
    QCOMPARE(field(c, "txPayType2"), QStringLiteral("50.00"));
    QVERIFY(edit(c, "txPayType2")->hasFocus());
    // 60 typed into the single bank-card row goes back to the amount due.
    typeAmount(c, "txPayType2", "60");
    QCOMPARE(field(c, "txPayType2"), QStringLiteral("50.00"));
    press(c, Qt::Key_F1);
    QCOMPARE(Seam::tenders(*c), QStringLiteral("1"));
    QCOMPARE(field(c, "txPayType1"), QStringLiteral("37.50"));
    QCOMPARE(field(c, "GivechangeAmt"), QStringLiteral("-12.50"));
    QVERIFY(!shown(c, "ReceAmt"));

    // Combined pay from single cash, adding the bank card: cash row 1, bank row 2.
    press(c, Qt::Key_F4);
    QVERIFY(Seam::groupPay(*c));
    press(c, Qt::Key_F2);
    QCOMPARE(field(c, "txPayType1Title"), QStringLiteral("现金"));
    QCOMPARE(field(c, "txPayType2Title"), QStringLiteral("银联卡"));
    QCOMPARE(field(c, "txPayType1"), QStringLiteral("37.50"));
    QCOMPARE(field(c, "txPayType2"), QStringLiteral("12.50"));
    QVERIFY(shown(c, "ReceAmt"));
    QCOMPARE(field(c, "ReceAmt"), QStringLiteral("50.00"));
    QCOMPARE(Seam::tenders(*c), QStringLiteral("12"));
    // Typing cash fills the bank row with the rest.
    typeAmount(c, "txPayType1", "20");
    QCOMPARE(field(c, "txPayType2"), QStringLiteral("30.00"));
    // Dropping cash leaves the bank card with the whole amount.
    press(c, Qt::Key_F1);
    QCOMPARE(Seam::tenders(*c), QStringLiteral("2"));
    QVERIFY(!shown(c, "txPayType1") && shown(c, "txPayType2"));
    QCOMPARE(field(c, "txPayType2"), QStringLiteral("50.00"));
    // The only tender of a combined pay cannot be dropped.
    press(c, Qt::Key_F2);
    QVERIFY(m_dialogs->hasBanner(2, QStringLiteral("【提醒内容】必须选择一种支付方式！")));
    QCOMPARE(Seam::tenders(*c), QStringLiteral("2"));
    // Adding cash to the bank card: again cash in row 1, bank card in row 2.
    press(c, Qt::Key_F1);
    QCOMPARE(field(c, "txPayType1Title"), QStringLiteral("现金"));
    QCOMPARE(field(c, "txPayType2Title"), QStringLiteral("银联卡"));
    QCOMPARE(Seam::tenders(*c), QStringLiteral("12"));
    // Combined pay off: the tender of row 1 stays alone with the whole amount.
    press(c, Qt::Key_F4);
    QVERIFY(!Seam::groupPay(*c));
    QCOMPARE(Seam::tenders(*c), QStringLiteral("1"));
    QVERIFY(shown(c, "txPayType1") && !shown(c, "txPayType2"));
    QCOMPARE(field(c, "txPayType1"), QStringLiteral("50.00"));

    // The chain edition's combined pay chooses cash and bank card at once.
    AppProperty::IsManyStores = "1";
    Checkout *chain = open("80");
    typeAmount(chain, "txPayType1", "30");
    press(chain, Qt::Key_F3);   // F3 is combined pay there
    QVERIFY(Seam::groupPay(*chain));
    QCOMPARE(Seam::tenders(*chain), QStringLiteral("12"));
    QCOMPARE(field(chain, "txPayType1"), QStringLiteral("30.00"));
    QCOMPARE(field(chain, "txPayType2"), QStringLiteral("50.00"));
    QVERIFY(!chain->findChild<QWidget *>("pb_alipay"));
    QVERIFY(!chain->findChild<QWidget *>("constWidget07"));
    QVERIFY(chain->findChild<QWidget *>("coupon")->isHidden());
}

void TestCheckout::keysAndKeypad()
{
    Checkout *c = open("50");
    QLineEdit *row1 = edit(c, "txPayType1");
    // Tab goes to the other row, its text selected, and back.
    press(c, Qt::Key_F4);
    press(c, Qt::Key_F2);
    row1->setFocus();
    QTest::keyClick(row1, Qt::Key_Tab);
    QVERIFY(edit(c, "txPayType2")->hasFocus());
    QCOMPARE(edit(c, "txPayType2")->selectedText(), field(c, "txPayType2"));
    QTest::keyClick(edit(c, "txPayType2"), Qt::Key_Tab);
    QVERIFY(row1->hasFocus());

    // Quick amounts add to a whole number, and start from 0 on decimals.
    row1->setFocus();
    row1->setText("20");
    releaseKey(c, "pushButton_cash_50");
    QCOMPARE(row1->text(), QStringLiteral("70"));
    row1->setText("12.50");
    releaseKey(c, "pushButton_cash_50");
    QCOMPARE(row1->text(), QStringLiteral("50"));
    releaseKey(c, "pushButton_cash_300");
    QCOMPARE(row1->text(), QStringLiteral("350"));
    // With the focus outside the rows a quick amount does nothing.
    m_host->findChild<QLineEdit *>("scanBarcode")->setFocus();
    releaseKey(c, "pushButton_cash_100");
    QCOMPARE(m_host->findChild<QLineEdit *>("scanBarcode")->text(), QString());

    // Digits, point, "00" and backspace are typed into the focused row.
    row1->setFocus();
    row1->setText("1");
    row1->end(false);
    releaseKey(c, "pushButton_cash_00");
    QTRY_COMPARE(row1->text(), QStringLiteral("100"));
    row1->clear();
    for (const char *key : {"pushButton_cash_1", "pushButton_cash_2", "pushButton_cash_point",
                            "pushButton_cash_5", "pushButton_cash_9", "pushButton_cash_delete"})
        releaseKey(c, key);
    QTRY_COMPARE(row1->text(), QStringLiteral("12.5"));
    QVERIFY(row1->hasFocus());
    QCOMPARE(c->findChild<QPushButton *>("pushButton_cash_7")->property("keyboardCode").toInt(), 103);
    QCOMPARE(c->findChild<QPushButton *>("pushButton_cash_7")->focusPolicy(), Qt::NoFocus);
}

// ---- helpers of the tender tests ----

namespace {

// "a" and "w" click Alipay and WeChat Pay, "F1".."F4" are keys, "t1=30" types into row 1.
void runSteps(Checkout *c, const QString &steps)
{
    for (const QString &step : steps.split(' ', Qt::SkipEmptyParts)) {
        if (step == "a" || step == "w")
            QTest::mouseClick(c->findChild<QPushButton *>(step == "a" ? "pb_alipay" : "pb_wechatpay"),
                              Qt::LeftButton);
        else if (step.startsWith("t1="))
            typeAmount(c, "txPayType1", step.mid(3));
        else
            QTest::keyClick(c, Qt::Key(Qt::Key_F1 + step.mid(1).toInt() - 1));
    }
}

// A row as "title amount", or "-" when it is hidden.
QString row(Checkout *c, int n)
{
    const QByteArray title = "txPayType" + QByteArray::number(n) + "Title";
    const QByteArray amount = "txPayType" + QByteArray::number(n);
    if (!shown(c, amount.constData()))
        return "-";
    return field(c, title.constData()) + " " + field(c, amount.constData());
}

QString rememberedRow(const QString &userId)
{
    const QList<SysDataDBHelper::Row> rows = SysDataDBHelper().query(
        "select value from z_ProductState where id=? and name='isrememberonlinepaytype'", {userId});
    return rows.isEmpty() ? QStringLiteral("none") : rows.first().value("value");
}

QJsonObject lastDisplay(const QSignalSpy &spy, int type)
{
    for (int i = spy.count() - 1; i >= 0; --i)
        if (spy.at(i).at(0).toInt() == type)
            return spy.at(i).at(1).toJsonObject();
    return QJsonObject();
}

} // namespace

// ---- stored value and member ----

namespace {

// Answers the open question: "confirm_btn", "cancel_btn", or closes it ("").
bool answer(const QString &button)
{
    KolvarineConfirm *box = question();
    if (!box)
        return false;
    if (button.isEmpty())
        QTest::keyClick(box, Qt::Key_Escape);
    else
        box->findChild<QPushButton *>(button)->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

QJsonObject member(const QString &balance)
{
    return QJsonObject{{"ClientId", "m-1"}, {"ClientCode", "8800009"}, {"ClientName", "张三"},
                       {"Balance", balance}, {"IsOpenWeChat", "1"}};
}

} // namespace

void TestCheckout::valueCardNotOffered()
{
    m_settings["IsMemberStore"] = "0";
    Checkout *c = open("50", member("80"));
    QCOMPARE(Seam::tenders(*c), QStringLiteral("1"));   // not a member store: cash
    QTest::mouseClick(c->findChild<QPushButton *>("pb_ValueCard"), Qt::LeftButton);
    QCOMPARE(m_dialogs->alerts, QStringList{"您可至后台系统设置-业务设置菜单下开启会员储值功能"});
    QCOMPARE(Seam::tenders(*c), QStringLiteral("1"));
    QVERIFY(edit(c, "txPayType1")->hasFocus());
    press(c, Qt::Key_F3);   // combined pay there
    QVERIFY(Seam::groupPay(*c));
}

// ---- what the rows show is what is booked ----

namespace {

// The tenders the shown rows name, as "payType" digits, and each shown tender's amount.
struct ShownRows {
    QString digits;
    QMap<int, double> amount;
};

ShownRows shownRows(Checkout *c)
{
    ShownRows r;
    bool seen[6] = {};
    for (const char *row : {"1", "2"}) {
        const QString n = QLatin1String(row);
        if (c->findChild<QLineEdit *>("txPayType" + n)->isHidden())
            continue;
        const int kind = tenderOfTitle(c->findChild<QLabel *>("txPayType" + n + "Title")->text());
        seen[kind] = true;
        r.amount[kind] += readNumber(c->findChild<QLineEdit *>("txPayType" + n)->text());
    }
    r.digits = payTypeDigits(seen[Cash], seen[BankCard], seen[ValueCard], seen[Alipay], seen[WeChatPay]);
    return r;
}

// One step of a walk: a key ("F1"..."F4"), a click ("c:" and a button), an amount typed into a
// row ("1:" or "2:" and the text), or an answer to the short-balance question ("q:" and its
// button). A step on a button or a row the cashier does not see is not taken.
void step(Checkout *c, const QString &s)
{
    if (s.startsWith('F')) {
        QTest::keyClick(c, Qt::Key(Qt::Key_F1 + s.mid(1).toInt() - 1));
    } else if (s.startsWith("c:")) {
        auto *b = c->findChild<QPushButton *>(s.mid(2));
        if (b && b->isVisible())
            QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    } else if (s.startsWith("q:")) {
        answer(s.mid(2));
    } else {
        const QString name = "txPayType" + s.left(1);
        if (!c->findChild<QLineEdit *>(name)->isHidden())
            typeAmount(c, qPrintable(name), s.mid(2));
    }
}

} // namespace

void TestCheckout::shownIsBooked_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("balance");      // the member's; empty: a guest
    QTest::addColumn<QStringList>("steps");
    // The preset, split on and off, a tender chosen and dropped, typing into the rows, a short
    // balance, in both editions. The chain edition walks the same keys: its F3 is combined pay.
    const QList<QStringList> walks = {
        {}, {"F1"}, {"F2"}, {"F4"}, {"F3"}, {"F4", "F2"}, {"F4", "F1"}, {"F4", "F4"}, {"F4", "F2", "F4"},
        {"F4", "F1", "F2"}, {"F2", "F4", "F1"}, {"F4", "F2", "F2"}, {"F4", "F2", "F1"}, {"F3", "F3"},
        {"F3", "F1"}, {"F3", "F2"}, {"F4", "F3"}, {"F4", "F3", "F2"}, {"F4", "F2", "F3"}, {"F4", "F3", "F3"},
        {"F4", "1:34.90"}, {"F4", "2:30"}, {"F4", "F2", "1:10"}, {"F4", "F2", "2:15"}, {"1:100"},
        {"F4", "1:10", "F4"}, {"F2", "2:70"}, {"F3", "1:20"}, {"F4", "F3", "1:20"}, {"F4", "F3", "2:5"},
        {"c:cashShortCut"}, {"c:bankShortCut"}, {"c:openGroupPay", "c:bankShortCut"},
        {"c:openGroupPay", "c:cashShortCut"}, {"c:pb_ValueCard"}, {"c:openGroupPay", "c:pb_ValueCard", "c:cashShortCut"},
        {"c:bankShortCut", "c:openGroupPay", "c:cashShortCut", "c:openGroupPay"},
    };
    for (const char *edition : {"0", "1"}) {
        for (const char *balance : {"", "100", "30"}) {
            for (const QStringList &walk : walks) {
                QStringList steps = walk;
                // The single store asks about a short balance at once; "组合支付" keeps the rows.
                if (QLatin1String(edition) == "0" && QLatin1String(balance) == "30")
                    steps.prepend("q:cancel_btn");
                const QString name = QStringLiteral("%1, %2, %3")
                                         .arg(QLatin1String(edition) == "1" ? "chain" : "single")
                                         .arg(*balance ? QStringLiteral("balance ") + balance : QStringLiteral("guest"))
                                         .arg(walk.isEmpty() ? QStringLiteral("as it opens") : walk.join(' '));
                QTest::newRow(qPrintable(name)) << edition << balance << steps;
            }
        }
    }
}

// Chain edition, single store: whatever way the cashier goes between the tender buttons and the
// rows, the buttons that look chosen are the tenders the rows show, and Space books exactly
// the shown rows: each tender at its row's amount (cash less the change), nothing for a hidden
// row, and no stored value where the chain panel has no stored-value button.
void TestCheckout::shownIsBooked()
{
    QFETCH(QString, edition);
    QFETCH(QString, balance);
    QFETCH(QStringList, steps);
    AppProperty::IsManyStores = edition;
    Checkout *c = open("64.90", balance.isEmpty() ? QJsonObject() : member(balance));
    QSignalSpy spy(c, &Checkout::checkoutAmt);
    for (const QString &s : steps) {
        step(c, s);
        if (question() || c->findChild<SelectClientCheckOut *>() || c->findChild<ClientPayForm *>())
            continue;   // the cashier is still answering
        QCOMPARE(Seam::tenders(*c), shownRows(c).digits);
    }
    if (question() || c->findChild<SelectClientCheckOut *>() || c->findChild<ClientPayForm *>())
        return;   // not to be settled from here
    const ShownRows shown = shownRows(c);
    if (edition == "1")
        QVERIFY(!shown.digits.contains('3'));
    const double due = readNumber(field(c, "FAReceAmt"));
    const double change = readNumber(field(c, "GivechangeAmt"));
    double total = 0;
    for (double a : shown.amount)
        total += a;
    QCOMPARE(Common::formatNumber(change), Common::formatNumber(total - due));
    // The member's account before the bill: what the card may still give after the stored
    // value the rows show. Money left there means no arrears, in either edition.
    const double account = balance.toDouble();
    const double cardLeft = MemberAccount::spendable(account - shown.amount.value(ValueCard));
    m_dialogs->clear();
    m_dialogs->queueConfirmAnswer(1);   // an arrears question, where there is one
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    if (spy.isEmpty()) {
        // Refused, and said why; never because the buttons and rows disagree.
        QVERIFY(!m_dialogs->banners.isEmpty());
        QVERIFY(!m_dialogs->banners.last().second.contains("不一致"));
        if (money(total) < money(due))
            QCOMPARE(m_dialogs->banners.last().second,
                     !balance.isEmpty() && cardLeft > 0 ? QStringLiteral("【提醒内容】储值卡有余额，不允许欠款结算")
                                                         : QStringLiteral("【提醒内容】实付金额小于应付金额，不允许结算。"));
        return;
    }
    QCOMPARE(spy.size(), 1);
    const QJsonObject r = lastRecord(spy);
    QCOMPARE(r.value("payType").toString(), shown.digits);
    const double given = change > 0 ? change : 0;
    const struct { int kind; const char *key; } keys[] = {
        {Cash, "CashAmt"}, {BankCard, "BankAmt"}, {ValueCard, "PreAmt"}, {Alipay, "AlipayAmt"}, {WeChatPay, "WeChatPayAmt"}};
    double booked = 0;
    for (const auto &k : keys) {
        const double expected = shown.amount.value(k.kind) - (k.kind == Cash ? given : 0);
        QCOMPARE(Common::formatNumber(r.value(k.key).toDouble()), Common::formatNumber(expected));
        booked += r.value(k.key).toDouble();
    }
    QCOMPARE(r.contains("PreAmt"), shown.digits.contains('3'));
    QCOMPARE(Common::formatNumber(r.value("ReceAmt").toDouble()), Common::formatNumber(booked));
    QVERIFY(money(booked) <= money(due));
    if (r.contains("PreAmt"))
        QCOMPARE(Common::formatNumber(r.value("RemainPreAmt").toDouble()),
                 Common::formatNumber(account - r.value("PreAmt").toDouble()));
    // The arrears: only what the dialog asked about, only for a member with nothing left on
    // the card; the account then moves by the stored value and the arrears, nothing else.
    const double arrears = money(due - booked);
    if (arrears > 0) {
        QCOMPARE(m_dialogs->confirms, QStringList{arrearsQuestion(arrears)});
        QVERIFY(!balance.isEmpty());
        QCOMPARE(cardLeft, 0.0);
        QCOMPARE(Common::formatNumber(r.value("RemainArrears").toDouble()), Common::formatNumber(arrears));
    } else {
        QCOMPARE(m_dialogs->confirms, QStringList());
    }
    const double after = account - r.value("PreAmt").toDouble() - arrears;
    QVERIFY(after >= 0 || arrears > 0);
    QCOMPARE(Common::formatNumber(after), Common::formatNumber(cardLeft - arrears));
}

void TestCheckout::spaceSettlesAfterATenderClick_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("payType");
    for (const char *edition : {"0", "1"}) {
        const bool chain = QLatin1String(edition) == "1";
        const auto row = [&](const char *button, const char *payType) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(chain ? "chain" : "single", button)))
                << edition << button << payType;
        };
        row("cashShortCut", "1");    // already chosen: the click changes nothing
        row("bankShortCut", "2");
        row("openGroupPay", chain ? "12" : "1");
        row("openPrint", "1");
        if (!chain) {
            row("pb_ValueCard", "3");
        }
    }
}

// Space is the checkout key from anywhere in the dialog: a click on a tender button leaves the
// focus where Space settles, so the bill is settled, not the button pressed again.
void TestCheckout::spaceSettlesAfterATenderClick()
{
    QFETCH(QString, edition);
    QFETCH(QString, button);
    QFETCH(QString, payType);
    AppProperty::IsManyStores = edition;
    Checkout *c = open("20", member("100"));
    if (edition == "0") {
        press(c, Qt::Key_F1);   // the member's stored value is the preset; start from cash
        QCOMPARE(Seam::tenders(*c), QStringLiteral("1"));
    }
    QSignalSpy spy(c, &Checkout::checkoutAmt);
    auto *b = c->findChild<QPushButton *>(button);
    QVERIFY(b && b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    QCOMPARE(Seam::tenders(*c), payType);
    QVERIFY(QApplication::focusWidget() != b);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(lastRecord(spy).value("payType").toString(), payType);
}

void TestCheckout::defaultTender_data()
{
    QTest::addColumn<QString>("balance");     // empty: no member
    QTest::addColumn<QString>("answer");      // to the short-balance question; "-" none asked
    QTest::addColumn<QString>("tenders");
    QTest::addColumn<QString>("row1");
    QTest::addColumn<QString>("row2");
    QTest::newRow("guest") << "" << "-" << "1" << "现金 100.00" << "-";
    QTest::newRow("balance 0: cash, nothing asked yet") << "0" << "-" << "1" << "现金 100.00" << "-";
    QTest::newRow("owing 25 counts as 0") << "-25" << "-" << "1" << "现金 100.00" << "-";
    QTest::newRow("balance covers the bill") << "100" << "-" << "3" << "储值卡 100.00" << "-";
    QTest::newRow("short, combined pay") << "30" << "cancel_btn" << "31" << "储值卡 30.00" << "现金 70.00";
    QTest::newRow("short, question closed") << "30" << "" << "1" << "现金 100.00" << "-";
    QTest::newRow("short, top-up") << "30" << "confirm_btn" << "" << "储值卡 30.00" << "现金 70.00";
    QTest::newRow("12345.67 covers the bill") << "12345.67" << "-" << "3" << "储值卡 100.00" << "-";
}

void TestCheckout::defaultTender()
{
    QFETCH(QString, balance);
    QFETCH(QString, answer);
    QFETCH(QString, tenders);
    QFETCH(QString, row1);
    QFETCH(QString, row2);
    Checkout *c = open("100", balance.isEmpty() ? QJsonObject() : member(balance));
    QSignalSpy display(c, &Checkout::signal_toSale);
    QSignalSpy topUp(c, &Checkout::topUpSig);
    QCOMPARE(bool(question()), answer != "-");
    if (answer != "-") {
        QCOMPARE(question()->findChild<QLabel *>("confirm_text")->text(), QStringLiteral("当前会员余额不足"));
        QVERIFY(Seam::groupPay(*c));
        QVERIFY(::answer(answer));
    }
    QCOMPARE(Seam::tenders(*c), tenders);
    QCOMPARE(row(c, 1), row1);
    QCOMPARE(row(c, 2), row2);
    QVERIFY(m_dialogs->confirms.isEmpty());   // "当前会员没有余额" waits for the button
    auto *topUpWindow = c->findChild<ClientPayForm *>();
    QCOMPARE(bool(topUpWindow), answer == "confirm_btn");
    if (topUpWindow) {
        QCOMPARE(lastDisplay(display, 5), (QJsonObject{{"type", 5}, {"save", 0}, {"gift", 0}}));
        QVERIFY(topUpWindow->findChild<QLineEdit *>("tx_balance")->hasFocus());
        // Closed without a top-up: the old balance, and the short question again.
        QTest::keyClick(topUpWindow, Qt::Key_Escape);
        QCOMPARE(topUp.count(), 1);
        // The top-up window answers its balance as a number.
        QCOMPARE(topUp.at(0).at(0).toJsonObject().value("Balance").toDouble(), 30.0);
        QTRY_VERIFY(question());
        QVERIFY(::answer("cancel_btn"));
        QCOMPARE(Seam::tenders(*c), QStringLiteral("31"));
    }
}

void TestCheckout::valueCardButton_data()
{
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("steps");       // keys and buttons before: "a", "F1".., "v" stored value
    QTest::addColumn<QString>("tenders");
    QTest::addColumn<QString>("row1");
    QTest::addColumn<QString>("row2");
    QTest::addColumn<QString>("notice");
    QTest::newRow("covers: cash to stored value") << "100" << "F1 v" << "3" << "储值卡 100.00" << "-" << "";
    QTest::newRow("stored value alone, pressed again") << "100" << "v" << "3" << "储值卡 100.00" << "-" << "";
    QTest::newRow("the only tender of a combined pay") << "100" << "F4 v" << "3" << "储值卡 100.00" << "-"
                                                       << "【提醒内容】必须选择一种支付方式！";
    QTest::newRow("dropped from two") << "30" << "v" << "1" << "-" << "现金 100.00" << "";
}

void TestCheckout::valueCardButton()
{
    QFETCH(QString, balance);
    QFETCH(QString, steps);
    QFETCH(QString, tenders);
    QFETCH(QString, row1);
    QFETCH(QString, row2);
    QFETCH(QString, notice);
    Checkout *c = open("100", member(balance));
    if (question())
        QVERIFY(answer("cancel_btn"));
    for (const QString &step : steps.split(' ', Qt::SkipEmptyParts)) {
        if (step == "v")
            QTest::mouseClick(c->findChild<QPushButton *>("pb_ValueCard"), Qt::LeftButton);
        else
            runSteps(c, step);
    }
    QCOMPARE(Seam::tenders(*c), tenders);
    QCOMPARE(row(c, 1), row1);
    QCOMPARE(row(c, 2), row2);
    if (!notice.isEmpty())
        QVERIFY(m_dialogs->hasBanner(2, notice));
}

// A member without balance is offered a top-up; what the top-up window reports goes on to
// the selling window, and the button runs again on the new balance.
void TestCheckout::topUpFromTheButton()
{
    QPointer<Checkout> c = open("100", member("-25"));
    QSignalSpy topUp(c.data(), &Checkout::topUpSig);
    QSignalSpy display(c.data(), &Checkout::signal_toSale);
    m_dialogs->queueConfirmAnswer(1);
    press(c, Qt::Key_F3);
    QCOMPARE(m_dialogs->confirms, QStringList{"当前会员没有余额"});
    QPointer<ClientPayForm> window = c->findChild<ClientPayForm *>();
    QVERIFY(window);
    QVERIFY(lastDisplay(display, 5).isEmpty());   // the button's road sends no prompt
    // A second press asks again, but the open window stays the only one, in front.
    m_dialogs->queueConfirmAnswer(1);
    press(c, Qt::Key_F3);
    QCOMPARE(c->findChildren<ClientPayForm *>().size(), 1);

    // A failed save: the window stays open and keeps the focus.
    window->findChild<QLineEdit *>("tx_balance")->setFocus();
    emit window->SaveOver(QJsonObject{{"state", false}, {"Balance", "-25.00"}});
    QCOMPARE(topUp.count(), 1);
    QVERIFY(window->findChild<QLineEdit *>("tx_balance")->hasFocus());
    QCOMPARE(c->findChildren<ClientPayForm *>().size(), 1);

    // Saved: 125 on the card, the bill of 100 goes to stored value 100 ms later.
    emit window->SaveOver(QJsonObject{{"save", 150}, {"gift", 0}, {"id", "r1"}, {"state", true}, {"Balance", 125}});
    window->deleteLater();
    QCOMPARE(topUp.count(), 2);
    QCOMPARE(topUp.last().at(0).toJsonObject().value("Balance").toInt(), 125);
    QVERIFY(edit(c, "txPayType1")->hasFocus());
    QTRY_COMPARE(Seam::tenders(*c), QStringLiteral("3"));
    QCOMPARE(row(c, 1), QStringLiteral("储值卡 100.00"));
    QCOMPARE(Seam::usableBalance(*c), 125.0);

    QSignalSpy records(c.data(), &Checkout::checkoutAmt);
    press(c, Qt::Key_Return);
    QCOMPARE(records.count(), 1);
    const QJsonObject r = lastRecord(records);
    QCOMPARE(r.value("payType").toString(), QStringLiteral("3"));
    QCOMPARE(r.value("PreAmt").toDouble(), 100.0);
    QCOMPARE(r.value("RemainPreAmt").toDouble(), 25.0);
}

void TestCheckout::storedValueWithCashAndOffline()
{
    Checkout *c = open("100", member("30"));
    QVERIFY(answer("cancel_btn"));
    QSignalSpy records(c, &Checkout::checkoutAmt);
    m_office->setReachable(false);
    press(c, Qt::Key_Return);
    QCOMPARE(m_dialogs->alerts, QStringList{"为保证储值卡内余额的准确性，使用储值卡结算必须在联网环境下操作。"});
    QCOMPARE(records.count(), 0);
    m_office->setReachable(true);
    press(c, Qt::Key_Return);
    QCOMPARE(records.count(), 1);
    const QJsonObject r = lastRecord(records);
    QCOMPARE(r.value("payType").toString(), QStringLiteral("31"));
    QCOMPARE(r.value("PreAmt").toDouble(), 30.0);
    QCOMPARE(r.value("RemainPreAmt").toDouble(), 0.0);
    QCOMPARE(r.value("CashAmt").toDouble(), 70.0);
}

// Stored value 30 beside Alipay: the payment window collects the second row; a short card
// beside Alipay may pay its rest in cash instead.
void TestCheckout::storedValueWithAlipay()
{
    RememberedPayWay::read("user-1");
    RememberedPayWay::remember("user-1", 2);
    Checkout *c = open("100", member("30"));
    QVERIFY(answer("cancel_btn"));                                     // stored value 30, cash 70
    QTest::mouseClick(c->findChild<QPushButton *>("pb_ValueCard"), Qt::LeftButton);   // cash alone
    QTest::mouseClick(c->findChild<QPushButton *>("pb_alipay"), Qt::LeftButton);      // cash and Alipay
    QTest::mouseClick(c->findChild<QPushButton *>("pb_ValueCard"), Qt::LeftButton);
    QVERIFY(answer("cancel_btn"));
    QCOMPARE(Seam::tenders(*c), QStringLiteral("34"));
    QCOMPARE(row(c, 1), QStringLiteral("储值卡 30.00"));
    QCOMPARE(row(c, 2), QStringLiteral("支付宝 70.00"));
    press(c, Qt::Key_Return);
    QPointer<ScanCodePayForm> window = c->findChild<ScanCodePayForm *>();
    QVERIFY(window);
    QCOMPARE(window->findChild<QLabel *>("lblPayAmt")->text(), QStringLiteral("￥70.00"));
    QTest::keyClick(window, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());

    m_dialogs->queueConfirmAnswer(1);
    QTest::mouseClick(c->findChild<QPushButton *>("pb_alipay"), Qt::LeftButton);
    QCOMPARE(m_dialogs->confirms.last(), QStringLiteral("【提醒内容】储值卡金额不足，请选择其他组合支付方式或取消操作"));
    QCOMPARE(Seam::tenders(*c), QStringLiteral("31"));
    QCOMPARE(row(c, 2), QStringLiteral("现金 70.00"));
}

// A guest bill takes a member from the picker: the selling window is told, the dialog starts
// again from its new amount due and the picked member's balance, every earlier tender gone.
void TestCheckout::memberPickedInTheDialog()
{
    auto *due = new QLineEdit(m_host.get());
    due->setObjectName("fareceAmt");
    due->setText("100");
    m_office->onSuccess(wire::request::GetClientInfoByPhoneOrCode.method,
                        QJsonArray{QJsonObject{{"ClientCode", "8800004"}, {"ClientName", "赵雪"}, {"ClientTel", "139"},
                                               {"ClientId", "m-4"}, {"ClientState", 1}, {"PreAmt", 80},
                                               {"BalanceAmt", 80}, {"DiscountRate", 95}, {"IsOpenMicro", 0}}});
    QPointer<Checkout> c = open("100");
    QSignalSpy picked(c.data(), &Checkout::chooseClientSig);
    QObject::connect(c.data(), &Checkout::chooseClientSig, due, [due](QJsonObject *) { due->setText("95"); });
    QTest::mouseClick(c->findChild<QPushButton *>("pb_alipay"), Qt::LeftButton);
    press(c, Qt::Key_F3);
    QPointer<SelectClientCheckOut> picker = c->findChild<SelectClientCheckOut *>();
    QVERIFY(picker);
    QCOMPARE(m_office->count(wire::request::GetClientInfoByPhoneOrCode.method), 1);   // searched once on opening
    auto *search = picker->findChild<QLineEdit *>("tx_search");
    QVERIFY(search->hasFocus());
    QTest::keyClick(search, Qt::Key_Up);   // the list takes the keys; its one member stays marked
    QVERIFY(picker->findChild<QTableView *>("clientTableView")->hasFocus());
    QTest::keyClick(picker->findChild<QTableView *>("clientTableView"), Qt::Key_Return);
    QCOMPARE(picked.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(picker.isNull());
    QVERIFY(m_dialogs->hasBanner(1, QStringLiteral("选中会员赵雪，已按会员折扣调整")));
    QCOMPARE(Seam::clientId(*c), QStringLiteral("m-4"));
    QCOMPARE(field(c, "FAReceAmt"), QStringLiteral("95.00"));
    QCOMPARE(Seam::usableBalance(*c), 80.0);
    // Short by 15: the question; combined pay gives stored value and cash only.
    QVERIFY(answer("cancel_btn"));
    QCOMPARE(Seam::tenders(*c), QStringLiteral("31"));
    QCOMPARE(row(c, 1), QStringLiteral("储值卡 80.00"));
    QCOMPARE(row(c, 2), QStringLiteral("现金 15.00"));

    // A cancelled pick leaves the dialog as it was.
    Checkout *guest = open("40");
    press(guest, Qt::Key_F3);
    QPointer<SelectClientCheckOut> second = guest->findChild<SelectClientCheckOut *>();
    QTest::keyClick(second, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(second.isNull());
    QCOMPARE(Seam::tenders(*guest), QStringLiteral("1"));
    QVERIFY(edit(guest, "txPayType1")->hasFocus());
}

void TestCheckout::memberPickerList_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("disabled");
    QTest::addColumn<int>("rows");
    QTest::newRow("nobody") << 0 << 0 << 8;   // the first rows stay; the not-found text shows
    QTest::newRow("all disabled") << 0 << 2 << 7;
    QTest::newRow("three") << 3 << 1 << 7;
    QTest::newRow("ten") << 10 << 0 << 10;
}

void TestCheckout::memberPickerList()
{
    QFETCH(int, active);
    QFETCH(int, disabled);
    QFETCH(int, rows);
    QJsonArray members;
    for (int i = 0; i < active + disabled; ++i)
        members.append(QJsonObject{{"ClientCode", QString("88%1").arg(i)}, {"ClientName", "会员"}, {"ClientId", QString("m%1").arg(i)},
                                   {"ClientState", i < active ? 1 : 0}, {"BalanceAmt", -50}, {"ReceivablesAmt", -12.5},
                                   {"PreAmt", 1234.5}, {"TotalPoints", 12}, {"DiscountRate", 88.123456789},
                                   {"IsOpenMicro", 1}, {"BirthType", 2}});
    m_office->onSuccess(wire::request::GetClientInfoByPhoneOrCode.method, members);
    auto *picker = new SelectClientCheckOut(m_host.get());
    picker->show();
    auto *table = picker->findChild<QTableView *>("clientTableView");
    auto *search = picker->findChild<QLineEdit *>("tx_search");
    QCOMPARE(table->model()->rowCount(), rows);
    QCOMPARE(table->model()->columnCount(), 15);
    QCOMPARE(picker->findChild<QWidget *>("content_area")->pos(), QPoint(211, 174));
    if (active + disabled == 0) {
        QCOMPARE(search->text(), QStringLiteral("未找到匹配会员;"));
        QTRY_COMPARE(search->text(), QString());
        return;
    }
    QCOMPARE(picker->findChild<QLabel *>("clientNumber")->text(), QString::number(active));
    QCOMPARE(table->model()->index(rows - 1, 0).data().toString(), active >= rows ? QString("88%1").arg(rows - 1) : QString());
    if (active == 0)
        return;
    QCOMPARE(table->model()->index(0, 4).data().toString(), QStringLiteral("50.00"));
    QCOMPARE(table->model()->index(0, 5).data().toString(), QStringLiteral("-12.50"));
    QSignalSpy picked(picker, &SelectClientCheckOut::sendClientInfo);
    QJsonObject record;
    connect(picker, &SelectClientCheckOut::sendClientInfo, this, [&record](QJsonObject *m) { record = *m; });
    emit table->doubleClicked(table->model()->index(0, 2));
    QCOMPARE(picked.count(), 1);
    QCOMPARE(record.keys().size(), 12);
    QCOMPARE(record.value("PreAmt").toDouble(), 1234.5);
    QCOMPARE(record.value("TotalPoints").toDouble(), 12.0);
    QCOMPARE(record.value("DiscountRate").toDouble(), 88.1235);
    QCOMPARE(record.value("BirthType").toInt(), 2);
    QCOMPARE(record.value("IsOpenMicro").toDouble(), 1.0);
}

void TestCheckout::memberPickerKeys()
{
    m_office->onSuccess(wire::request::GetClientInfoByPhoneOrCode.method,
                        QJsonArray{QJsonObject{{"ClientCode", "8801"}, {"ClientId", "m1"}, {"ClientState", 1}}});
    QPointer<SelectClientCheckOut> picker = new SelectClientCheckOut(m_host.get());
    picker->show();
    QSignalSpy picked(picker.data(), &SelectClientCheckOut::sendClientInfo);
    QSignalSpy cancelled(picker.data(), &SelectClientCheckOut::cancelSelectClient);
    auto *table = picker->findChild<QTableView *>("clientTableView");
    // A blank row picks nothing; Down from a button moves past the member.
    table->setCurrentIndex(table->model()->index(3, 0));
    QTest::keyClick(table, Qt::Key_Return);
    auto *add = picker->findChild<QPushButton *>("addClient");
    table->setCurrentIndex(table->model()->index(0, 0));
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 1);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(picked.count(), 0);
    // Return on the cancel button cancels; the opener has the focus.
    auto *cancel = picker->findChild<QPushButton *>("cancle_btn");
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(m_host->hasFocus());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(picker.isNull());
}

// ---- mobile tenders ----

void TestCheckout::mobileTenderRows_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("tenders");
    QTest::addColumn<QString>("row1");
    QTest::addColumn<QString>("row2");
    QTest::addColumn<QString>("notice");
    QTest::newRow("alipay alone") << "a" << "4" << "支付宝 100.00" << "-" << "";
    QTest::newRow("wechat alone") << "w" << "5" << "微信 100.00" << "-" << "";
    QTest::newRow("alipay again changes nothing") << "a a" << "4" << "支付宝 100.00" << "-" << "";
    QTest::newRow("wechat after alipay, single") << "a w" << "5" << "微信 100.00" << "-" << "";
    QTest::newRow("cash 30 then alipay takes the rest") << "F4 t1=30 a" << "14" << "现金 30.00" << "支付宝 70.00" << "";
    QTest::newRow("wechat swaps alipay in place") << "F4 t1=30 a w" << "15" << "现金 30.00" << "微信 70.00" << "";
    QTest::newRow("alipay dropped from two") << "F4 t1=30 a a" << "1" << "现金 100.00" << "-" << "";
    QTest::newRow("the only tender stays") << "F4 a F1 a" << "4" << "-" << "支付宝 100.00"
                                           << "【提醒内容】必须选择一种支付方式！";
    QTest::newRow("wechat replaces the second of two") << "F4 F2 w" << "25" << "银联卡 100.00" << "微信 0.00" << "";
}

void TestCheckout::mobileTenderRows()
{
    QFETCH(QString, steps);
    QFETCH(QString, tenders);
    QFETCH(QString, row1);
    QFETCH(QString, row2);
    QFETCH(QString, notice);
    Checkout *c = open("100");
    runSteps(c, steps);
    QCOMPARE(Seam::tenders(*c), tenders);
    QCOMPARE(row(c, 1), row1);
    QCOMPARE(row(c, 2), row2);
    if (!notice.isEmpty())
        QVERIFY(m_dialogs->hasBanner(2, notice));
    QCOMPARE(field(c, "ReceAmt"), QStringLiteral("100.00"));
}

void TestCheckout::mobileTenderSwitchedOff_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    QTest::newRow("alipay, more") << "pb_alipay" << 1;
    QTest::newRow("alipay, cancel") << "pb_alipay" << 2;
    QTest::newRow("wechat, more") << "pb_wechatpay" << 1;
}

// A mobile tender the store has not switched on never enters the rows; the cashier may read
// about it instead.
void TestCheckout::mobileTenderSwitchedOff()
{
    QFETCH(QString, button);
    QFETCH(int, answer);
    m_settings["IsAlipay"] = "0";
    m_settings["IsWXpay"] = "0";
    Checkout *c = open("100");
    m_dialogs->queueConfirmAnswer(answer);
    QTest::mouseClick(c->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(m_dialogs->confirms,
             QStringList{"移动支付包括支付宝支付和微信支付，为您的顾客带来更快捷、新潮的支付体验。"});
    QCOMPARE(Seam::tenders(*c), QStringLiteral("1"));
    QCOMPARE(row(c, 1), QStringLiteral("现金 100.00"));
    QVERIFY(edit(c, "txPayType1")->hasFocus());
    if (answer == 1) {
        QCOMPARE(m_dialogs->openedUrls.size(), 1);
        QVERIFY(m_dialogs->openedUrls.first().toString().endsWith("paydetailpage.html"));
        QVERIFY(m_host->windowState() & Qt::WindowMinimized);
    } else {
        QVERIFY(m_dialogs->openedUrls.isEmpty());
    }
}

void TestCheckout::mobilePayStarts_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("alipayType");
    QTest::addColumn<QString>("remembered");   // "none": no row yet
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("payType");
    QTest::addColumn<int>("payWay");
    QTest::addColumn<double>("amount");
    QTest::newRow("first wechat payment asks") << "w" << "1" << "none" << "chooser" << 2 << 0 << 100.0;
    QTest::newRow("alipay, asked each time") << "a" << "1" << "0" << "chooser" << 1 << 0 << 100.0;
    QTest::newRow("alipay, QR remembered") << "a" << "1" << "1" << "scan" << 1 << 1 << 100.0;
    QTest::newRow("wechat, code remembered") << "w" << "1" << "2" << "scan" << 2 << 2 << 100.0;
    QTest::newRow("cash 30 and alipay collects row 2") << "F4 t1=30 a" << "1" << "2" << "scan" << 1 << 2 << 70.0;
    QTest::newRow("shop picture reads no row") << "a" << "3" << "none" << "picture" << 1 << 0 << 100.0;
    QTest::newRow("shop picture whatever is remembered") << "a" << "3" << "1" << "picture" << 1 << 0 << 100.0;
    QTest::newRow("wechat with AlipayType 3") << "w" << "3" << "2" << "scan" << 2 << 2 << 100.0;
}

void TestCheckout::mobilePayStarts()
{
    QFETCH(QString, steps);
    QFETCH(QString, alipayType);
    QFETCH(QString, remembered);
    QFETCH(QString, window);
    QFETCH(int, payType);
    QFETCH(int, payWay);
    QFETCH(double, amount);
    m_settings["AlipayType"] = alipayType;
    if (remembered != "none") {
        RememberedPayWay::read("user-1");
        RememberedPayWay::remember("user-1", remembered.toInt());
    }
    Checkout *c = open("100");
    QSignalSpy display(c, &Checkout::signal_toSale);
    QSignalSpy records(c, &Checkout::checkoutAmt);
    runSteps(c, steps);
    press(c, Qt::Key_Return);
    QVERIFY(c->isSettling());
    QCOMPARE(records.count(), 0);
    auto *chooser = c->findChild<ChoosePayTypeForm *>();
    auto *scan = c->findChild<ScanCodePayForm *>();
    auto *picture = c->findChild<NoBindScanCodePayForm *>();
    QCOMPARE(bool(chooser), window == "chooser");
    QCOMPARE(bool(scan), window == "scan");
    QCOMPARE(bool(picture), window == "picture");
    if (window == "chooser") {
        QCOMPARE(rememberedRow("user-1"), QStringLiteral("0"));
        QCOMPARE(chooser->findChild<QLabel *>("label_712111")->text(),
                 payType == 2 ? QStringLiteral("请选择微信支付方式") : QStringLiteral("请选择支付宝支付方式"));
        QVERIFY(lastDisplay(display, 9).isEmpty());   // the chooser sends it once chosen
    } else if (window == "scan") {
        QCOMPARE(TestSeam<ScanCodePayForm>::payWay(*scan), payWay);
        QCOMPARE(scan->findChild<QLabel *>("lblPayAmt")->text(), QStringLiteral("￥") + Common::formatNumber(amount));
        QCOMPARE(lastDisplay(display, 9),
                 (QJsonObject{{"type", 9}, {"Paytype", payType}, {"Payway", payWay}, {"amt", amount}}));
        QVERIFY(scan->findChild<QLineEdit *>("le_scanbarcode")->hasFocus());
        QCOMPARE(m_pay->names(), payWay == 1 ? QStringList{"alipayQrcode"} : QStringList());
    } else {
        QCOMPARE(rememberedRow("user-1"), remembered);
        QCOMPARE(picture->findChild<QLabel *>("lblPayAmt")->text(), Common::formatNumber(amount));
        QVERIFY(lastDisplay(display, 9).isEmpty());
    }
    // Nobody leaves while a payment runs.
    QTest::mouseClick(c->findChild<QPushButton *>("exit_checkout"), Qt::LeftButton);
    QVERIFY(m_dialogs->hasBanner(2, QStringLiteral("正在结算...")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(c->findChild<QLineEdit *>("txPayType1"));
}

void TestCheckout::chooserAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("payWay");
    QTest::newRow("payment code") << "pb_barcodepay3" << 2;
    QTest::newRow("QR code") << "pb_qrcodepay2" << 1;
    QTest::newRow("close button") << "pb_close" << 0;
    QTest::newRow("Escape") << "" << 0;
}

void TestCheckout::chooserAnswers()
{
    QFETCH(QString, answer);
    QFETCH(int, payWay);
    QPointer<Checkout> c = open("88.80");
    QSignalSpy display(c.data(), &Checkout::signal_toSale);
    press(c, Qt::Key_F4);
    typeAmount(c, "txPayType1", "8.80");
    QTest::mouseClick(c->findChild<QPushButton *>("pb_wechatpay"), Qt::LeftButton);
    press(c, Qt::Key_Return);
    QPointer<ChoosePayTypeForm> chooser = c->findChild<ChoosePayTypeForm *>();
    QVERIFY(chooser);
    if (answer.isEmpty())
        QTest::keyClick(chooser, Qt::Key_Escape);
    else
        QTest::mouseClick(chooser->findChild<QPushButton *>(answer), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(chooser.isNull());
    auto *scan = c->findChild<ScanCodePayForm *>();
    if (payWay == 0) {
        QVERIFY(!scan);
        QVERIFY(m_dialogs->hasBanner(1, QStringLiteral("取消移动支付")));
        QVERIFY(!c->isSettling());
        QVERIFY(lastDisplay(display, 9).isEmpty());
        QVERIFY(edit(c, "txPayType1")->hasFocus());
        // Ready for another confirmation, which asks again.
        press(c, Qt::Key_Return);
        QVERIFY(c->findChild<ChoosePayTypeForm *>());
        return;
    }
    QVERIFY(scan);
    QCOMPARE(TestSeam<ScanCodePayForm>::payWay(*scan), payWay);
    QCOMPARE(lastDisplay(display, 9), (QJsonObject{{"type", 9}, {"Paytype", 2}, {"Payway", payWay}, {"amt", 80.0}}));
    QVERIFY(c->isSettling());
}

// After the customer paid, the dialog hands the same paid bill over and never opens a payment
// window again; it cannot be left while nobody else keeps the bill.
void TestCheckout::paidBillIsOnlyHandedOver()
{
    RememberedPayWay::read("user-1");
    RememberedPayWay::remember("user-1", 2);
    QPointer<Checkout> c = open("100");
    QSignalSpy records(c.data(), &Checkout::checkoutAmt);
    QSignalSpy display(c.data(), &Checkout::signal_toSale);
    QTest::mouseClick(c->findChild<QPushButton *>("pb_alipay"), Qt::LeftButton);
    press(c, Qt::Key_Return);
    auto *scan = c->findChild<ScanCodePayForm *>();
    QVERIFY(scan);
    press(c, Qt::Key_Escape);   // under the window: refused
    QVERIFY(m_dialogs->hasBanner(2, QStringLiteral("正在结算...")));
    auto *code = scan->findChild<QLineEdit *>("le_scanbarcode");
    code->setText("289000000000000001");
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(m_pay->names(), QStringList{"alipayBarcode"});
    m_pay->answer("alipayBarcode", true, true, QJsonObject{{"orderid", "o1"}, {"paystatus", "1"}, {"is_refund", "0"}});
    QCOMPARE(records.count(), 1);
    const QJsonObject paid = lastRecord(records);
    QCOMPARE(paid.value("payType").toString(), QStringLiteral("4"));
    QCOMPARE(paid.value("AlipayAmt").toDouble(), 100.0);
    QCOMPARE(paid.value("ReceAmt").toDouble(), 100.0);
    // The paid order goes with the bill: voided later, it is refunded.
    QCOMPARE(paid.value("MobileOrder").toObject(), (QJsonObject{{"orderid", "o1"}, {"payType", 1}}));
    QVERIFY(!c->isSettling());
    QCOMPARE(lastDisplay(display, 11), QJsonObject());   // a paid ending sends no closing prompt
    QVERIFY(m_host->findChild<QLineEdit *>("scanBarcode")->hasFocus());
    press(c, Qt::Key_Return);
    QCOMPARE(records.count(), 1);

    // The selling window could not save it and does not keep it: confirmations hand over the
    // same paid bill, and the cashier cannot walk away from it.
    c->saveFailed(false);
    QVERIFY(edit(c, "txPayType1")->isReadOnly());
    QVERIFY(!c->findChild<QPushButton *>("pb_alipay")->isEnabled());
    QTest::mouseClick(c->findChild<QPushButton *>("exit_checkout"), Qt::LeftButton);
    press(c, Qt::Key_Escape);
    QVERIFY(m_dialogs->hasBanner(2, QStringLiteral("【提醒内容】顾客已完成移动支付，请保存单据后再退出")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(c);
    press(c, Qt::Key_Return);
    QCOMPARE(records.count(), 2);
    QCOMPARE(lastRecord(records), paid);
    QVERIFY(!c->findChild<ScanCodePayForm *>() || c->findChild<ScanCodePayForm *>() == scan);
    QCOMPARE(m_pay->names(), QStringList({"alipayBarcode", "alipayGetOrderDetails"}));

    // Kept by the selling window, the bill may be left: it is sent again from there.
    c->saveFailed(true);
    releaseKey(c, "pushButton_cash_checkout");
    QCOMPARE(records.count(), 3);
    QCOMPARE(lastRecord(records), paid);
    c->saveFailed(true);
    press(c, Qt::Key_Escape);
    QTRY_VERIFY(c.isNull());
}

void TestCheckout::notPaidLeavesTheDialogReady()
{
    RememberedPayWay::read("user-1");
    RememberedPayWay::remember("user-1", 2);
    Checkout *c = open("100");
    QSignalSpy records(c, &Checkout::checkoutAmt);
    QSignalSpy display(c, &Checkout::signal_toSale);
    press(c, Qt::Key_F4);
    typeAmount(c, "txPayType1", "40");
    QTest::mouseClick(c->findChild<QPushButton *>("pb_wechatpay"), Qt::LeftButton);
    press(c, Qt::Key_Return);
    QPointer<ScanCodePayForm> scan = c->findChild<ScanCodePayForm *>();
    QVERIFY(scan);
    QCOMPARE(scan->findChild<QLabel *>("lblPayAmt")->text(), QStringLiteral("￥60.00"));
    QTest::keyClick(scan, Qt::Key_Escape);   // nothing sent yet: not paid at once
    QCOMPARE(lastDisplay(display, 11), (QJsonObject{{"type", 11}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(scan.isNull());
    QCOMPARE(records.count(), 0);
    QVERIFY(!c->isSettling());
    QCOMPARE(Seam::tenders(*c), QStringLiteral("15"));
    QCOMPARE(row(c, 2), QStringLiteral("微信 60.00"));
    QVERIFY(edit(c, "txPayType2")->hasFocus());
    QVERIFY(m_dialogs->banners.isEmpty());   // the windows' not-paid result is silent
    // A refusal that names its reason is shown; the dialog stays ready.
    QMetaObject::invokeMethod(c, "slot_OnlinePayOver",
                              Q_ARG(QJsonObject, (QJsonObject{{wire::SuccessKey, false}, {wire::MessageKey, "余额不足"}})));
    QVERIFY(m_dialogs->hasBanner(2, QStringLiteral("余额不足")));
    press(c, Qt::Key_Return);
    QVERIFY(c->findChild<ScanCodePayForm *>());
}

void TestCheckout::leaving_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("overSale");
    QTest::newRow("Esc over the selling window") << true << true;
    QTest::newRow("exit button") << false << true;
    QTest::newRow("Esc over another window") << true << false;
}

void TestCheckout::leaving()
{
    QFETCH(bool, escape);
    QFETCH(bool, overSale);
    if (!overSale) {
        AppProperty::MainWin = nullptr;
        auto *other = new QLineEdit(m_host.get());
        other->setObjectName("scanBarcodeOrBillNo");
        other->show();
    }
    QPointer<Checkout> c = open("50");
    QSignalSpy spy(c.data(), &Checkout::signal_toSale);
    if (escape)
        press(c, Qt::Key_Escape);
    else
        QTest::mouseClick(c->findChild<QPushButton *>("exit_checkout"), Qt::LeftButton);
    QCOMPARE(spy.count(), overSale ? 1 : 0);
    if (overSale) {
        QCOMPARE(spy.at(0).at(0).toInt(), 13);
        QVERIFY(m_host->findChild<QLineEdit *>("scanBarcode")->hasFocus());
    } else {
        QVERIFY(m_host->findChild<QLineEdit *>("scanBarcodeOrBillNo")->hasFocus());
    }
    QTRY_VERIFY(c.isNull());
}

// ---- one confirmation, one record ----

void TestCheckout::oneConfirmationOneRecord_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("how");
    for (const char *edition : {"0", "1"})
        for (bool online : {true, false})
            for (const char *how : {"Return twice", "Space in a field", "keypad twice", "Enter then keypad"})
                QTest::addRow("edition %s, %s, %s", edition, online ? "online" : "offline", how)
                    << edition << online << how;
}

void TestCheckout::oneConfirmationOneRecord()
{
    QFETCH(QString, edition);
    QFETCH(bool, online);
    QFETCH(QString, how);
    AppProperty::IsManyStores = edition;
    m_office->setReachable(online);
    Checkout *c = open("30");
    QSignalSpy spy(c, &Checkout::checkoutAmt);
    QLineEdit *row1 = edit(c, "txPayType1");
    row1->setFocus();
    if (how == "Return twice") {
        QTest::keyClick(row1, Qt::Key_Return);
        QTest::keyClick(row1, Qt::Key_Return);
    } else if (how == "Space in a field") {
        QTest::keyClick(row1, Qt::Key_Space);   // filter and dialog both see it
        QTest::keyClick(row1, Qt::Key_Space);
    } else if (how == "keypad twice") {
        releaseKey(c, "pushButton_cash_checkout");
        releaseKey(c, "pushButton_cash_checkout");
    } else {
        QTest::keyClick(row1, Qt::Key_Enter);
        releaseKey(c, "pushButton_cash_checkout");
    }
    QTRY_COMPARE(spy.count(), 1);
    QVERIFY(settleRequests());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_office->count(StandIn::TicketPrint.method), 0);
    // Once the record is out every further confirmation stays silent.
    QVERIFY(!m_dialogs->hasBanner(2, QStringLiteral("正在结算...")));
    QCOMPARE(field(c, "txPayType1"), QStringLiteral("30.00"));   // a Space typed nothing

    // The selling window could not save the bill: the dialog takes the cashier back, and the
    // next confirmation makes the next attempt.
    c->saveFailed();
    QVERIFY(row1->hasFocus());
    QTest::keyClick(row1, Qt::Key_Return);
    QTRY_COMPARE(spy.count(), 2);
    QTest::keyClick(row1, Qt::Key_Return);
    QVERIFY(settleRequests());
    QCOMPARE(spy.count(), 2);

    // A save that did not get through fixes the bill: the tenders no longer change, and
    // confirming only sends it again.
    c->saveFailed(true);
    QVERIFY(row1->isReadOnly());
    QVERIFY(!c->findChild<QPushButton *>("pushButton_cash_1")->isEnabled());
    QVERIFY(c->findChild<QPushButton *>("pushButton_cash_checkout")->isEnabled());
    QTest::keyClick(row1, Qt::Key_Return);
    QTRY_COMPARE(spy.count(), 3);
}

// ---- coupons ----

void TestCheckout::couponReceipts()
{
    const QJsonObject printSet{{"NowPrint", 1}, {"WidthType", 2}};
    const QJsonObject data{{"cpCouponRecords", QJsonArray{
        QJsonObject{{"activityname", "A"}, {"startdate", 1767225600000.0}, {"enddate", 1767225600000.0},
                    {"couponcode", "1"}, {"coupondesc", "d"}},
        QJsonObject{{"activityname", "B"}}}}};
    const QJsonArray two = couponPrintRecords(QJsonObject{{wire::SuccessKey, true}, {wire::DataKey, data}}, printSet);
    QCOMPARE(two.size(), 2);
    QCOMPARE(two.at(0).toObject().keys(),
             QStringList({"ActivityName", "BeginDate", "BillType", "CouponCode", "CouponDesc", "EndDate", "PrintSet"}));
    QCOMPARE(two.at(0).toObject().value("ActivityName").toString(), QStringLiteral("A"));
    QCOMPARE(two.at(1).toObject().value("ActivityName").toString(), QStringLiteral("B"));
    QCOMPARE(two.at(1).toObject().value("PrintSet").toObject(), printSet);
    // Only the JSON true counts.
    QCOMPARE(couponPrintRecords(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, data}}, printSet).size(), 0);
    QCOMPARE(couponPrintRecords(QJsonObject{{wire::SuccessKey, true}}, printSet).size(), 0);
}

void TestCheckout::couponDatesInLocalTime()
{
    // 2026-01-01 16:00 UTC
    const double ms = 1767283200000.0;
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QCOMPARE(epochDate(ms), QStringLiteral("2026-01-02"));
    qputenv("TZ", "UTC");
    tzset();
    QCOMPARE(epochDate(ms), QStringLiteral("2026-01-01"));
    QCOMPARE(epochDate(ms + 0.9), QStringLiteral("2026-01-01"));
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

void TestCheckout::selectedCouponsAndActivityIds()
{
    AppProperty::TICKETLIST = {QJsonObject{{"CouponId", "x"}, {"chose", "true"}},
                               QJsonObject{{"CouponId", "y"}, {"chose", true}},
                               QJsonObject{{"CouponId", 42}, {"chose", true}}};
    QCOMPARE(selectedCoupons(AppProperty::TICKETLIST),
             (QList<QJsonObject>{QJsonObject{{"CouponId", "y"}}, QJsonObject{{"CouponId", "42"}}}));
    QCOMPARE(selectedCoupons({}), QList<QJsonObject>());
    QCOMPARE(activityIds("a,b,"), QStringList({"a", "b"}));
    QCOMPARE(activityIds("a,b"), QStringList({"a"}));
    QCOMPARE(activityIds(""), QStringList());
    QCOMPARE(quickAmount("abc", 100), QStringLiteral("100"));
}

void TestCheckout::quickAmounts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("amount");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("result");
    // The checkout adds to a whole number only; decimals start from 0.
    QTest::newRow("checkout whole") << "20" << 50 << false << "70";
    QTest::newRow("checkout blanks") << " 20 " << 100 << false << "120";
    QTest::newRow("checkout decimals") << "12.50" << 50 << false << "50";
    QTest::newRow("checkout letters") << "abc" << 100 << false << "100";
    QTest::newRow("checkout empty") << "" << 300 << false << "300";
    // The refund adds to the amount shown, whatever its decimals.
    QTest::newRow("refund decimals") << "95.00" << 50 << true << "145.00";
    QTest::newRow("refund cents") << "12.35" << 200 << true << "212.35";
    QTest::newRow("refund whole") << "95" << 50 << true << "145.00";
    QTest::newRow("refund empty") << "" << 100 << true << "100.00";
    QTest::newRow("refund letters") << "abc" << 300 << true << "300.00";
}

void TestCheckout::quickAmounts()
{
    QFETCH(QString, field);
    QFETCH(int, amount);
    QFETCH(bool, shown);
    QFETCH(QString, result);
    QCOMPARE(quickAmount(field, amount, shown ? QuickBase::Shown : QuickBase::WholeNumber), result);
}

// ---- pictures ----

void TestCheckout::screenshots()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("set CASHIER_SHOTS_DIR to write the pictures");
    QDir().mkpath(dir);
    m_dialogs.reset();   // the real notices
    Checkout *cash = open("86.50");
    typeAmount(cash, "txPayType1", "100");
    QVERIFY(cash->findChild<QPushButton *>("cashShortCut")->height() >= 60);
    QVERIFY(WidgetDriver::grab(cash, dir + "/checkout_cash.png"));
    Checkout *bank = open("86.50");
    press(bank, Qt::Key_F2);
    QVERIFY(WidgetDriver::grab(bank, dir + "/checkout_bank.png"));
    press(bank, Qt::Key_Escape);
    press(cash, Qt::Key_F4);
    press(cash, Qt::Key_F2);
    typeAmount(cash, "txPayType1", "50");
    QVERIFY(WidgetDriver::grab(cash, dir + "/checkout_cash_bank.png"));
    press(cash, Qt::Key_Escape);
    Checkout *weChat = open("25.37");
    QTest::mouseClick(weChat->findChild<QPushButton *>("pb_wechatpay"), Qt::LeftButton);
    QVERIFY(WidgetDriver::grab(weChat, dir + "/checkout_wechat.png"));
    press(weChat, Qt::Key_Escape);
    // Stored value: the short-balance question over the dialog, the rows it leaves, the picker.
    m_office->onSuccess(wire::request::GetClientInfoByPhoneOrCode.method,
                        QJsonArray{QJsonObject{{"ClientCode", "8800004"}, {"ClientName", "赵雪"}, {"ClientTel", "13900000004"},
                                               {"ClientId", "m-4"}, {"ClientState", 1}, {"PreAmt", 80}, {"BalanceAmt", 80},
                                               {"ReceivablesAmt", 0}, {"RankName", "银卡会员"}, {"DiscountRate", 95}},
                                   QJsonObject{{"ClientCode", "8800002"}, {"ClientName", "李强"}, {"ClientTel", "13900000002"},
                                               {"ClientId", "m-2"}, {"ClientState", 1}, {"PreAmt", 0}, {"BalanceAmt", -30},
                                               {"ReceivablesAmt", 30}, {"RankName", "普通会员"}, {"DiscountRate", 100}}});
    Checkout *stored = open("100", member("30"));
    QVERIFY(question());
    {
        // The question is a window of its own: painted onto the dialog where it stands.
        QPixmap picture = stored->grab();
        QPainter painter(&picture);
        KolvarineConfirm *box = question();
        QPoint at = box->mapToGlobal(QPoint()) - stored->mapToGlobal(QPoint());
        if (!QRect(QPoint(), picture.size()).contains(QRect(at, box->size())))
            at = QPoint((picture.width() - box->width()) / 2, (picture.height() - box->height()) / 2);
        box->render(&painter, at);
        painter.end();
        QVERIFY(picture.save(dir + "/checkout_short_balance.png"));
    }
    QVERIFY(answer("cancel_btn"));
    QVERIFY(WidgetDriver::grab(stored, dir + "/checkout_stored_value_cash.png"));
    press(stored, Qt::Key_Escape);
    Checkout *guest = open("88.00");
    press(guest, Qt::Key_F3);
    QVERIFY(guest->findChild<SelectClientCheckOut *>());
    QVERIFY(WidgetDriver::grab(guest, dir + "/checkout_member_picker.png"));
    press(guest, Qt::Key_Escape);
    AppProperty::IsManyStores = "1";
    Checkout *chain = open("128.80");
    QVERIFY(WidgetDriver::grab(chain, dir + "/checkout_chain.png"));
    press(chain, Qt::Key_F4);
    QVERIFY(WidgetDriver::grab(chain, dir + "/checkout_chain_combined.png"));
}

QTEST_MAIN(TestCheckout)
#include "tst_checkout.moc"
