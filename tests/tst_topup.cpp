// The member top-up dialog on a scripted back office: what a top-up posts, prints and
// tells by balance, amount and gift; the input check's order; the question by debt case;
// closing; the pay-way keys under the store's settings; the mobile payment roads with a
// hand-fed payment service; a save that fails after a paid mobile payment (kept, re-posted
// alone, never paid again); and the ledger's top-up kind beside the sale kind.
#include "AppProperty.h"
#include "Client/ClientPayForm.h"
#include "Client/TopUpRules.h"
#include "OnlinePay/ChoosePayTypeForm.h"
#include "OnlinePay/NoBindScanCodePayForm.h"
#include "OnlinePay/RememberedPayWay.h"
#include "PaySeam.h"
#include "PrintFixture.h"
#include "Ledger/PendingBills.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "TestHome.h"
#include "TopUpSeam.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCodec>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(QJsonObject)

using TopUpSeam = TestSeam<ClientPayForm>;
using PaySeam = TestSeam<ScanCodePayForm>;

namespace {

// Also keeps where each notice was shown.
class PlacedDialogs : public ScriptedDialogs
{
public:
    QList<QWidget *> bannerParents;
    void banner(int kind, const QString &text, QWidget *parent) override
    {
        bannerParents << parent;
        ScriptedDialogs::banner(kind, text, parent);
    }
};

const char SavedReply[] =
    R"({"IsSuccess":"true","Data":{"ReceiveNo":"CZ202612120001","ReceiveId":"r-1","CreateDate":"2026-12-12T10:00:00"}})";

QJsonObject paramsOf(const ScriptedBackOffice::Request &r)
{
    return r.paramsObject();
}

// A notice as the sender hands it over: {"Action", "Data"}.
QJsonObject noticeFor(const ScriptedBackOffice &office, const QString &action)
{
    for (const auto &r : office.requestsFor(StandIn::SendMsg.method)) {
        const QJsonObject p = r.paramsObject();
        if (p.value("Action").toString() == action)
            return p.value("Data").toObject();
    }
    return QJsonObject();
}

} // namespace

class TestTopUp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void amounts_data();
    void amounts();
    void inputCheck_data();
    void inputCheck();
    void questions_data();
    void questions();
    void asBooked_data();
    void asBooked();
    void refusedQuestionKeepsEverything();
    void closing_data();
    void closing();
    void payWayKeys_data();
    void payWayKeys();
    void keypadAndFieldKeys();
    void printToggleFollowsSettings_data();
    void printToggleFollowsSettings();
    void failedCashSaveKeepsItsKey();
    void rememberedWayOpensTheCard();
    void chooserClosedOpensNothing();
    void shopPictureForAlipayOnly();
    void paidThenSaveFails_data();
    void paidThenSaveFails();
    void paidUnsavedGoesToTheLedgerOnClose();
    void keptTopUpLeavesWithItsSlip_data();
    void keptTopUpLeavesWithItsSlip();
    void newMemberRoad();
    void ledgerKeepsBothKindsInOrder();

private:
    ClientPayForm *open(const QString &balance, QWidget *parent = nullptr, const QString &weChat = "1");
    QLineEdit *field(ClientPayForm *f, const char *name) { return f->findChild<QLineEdit *>(name); }
    void confirm(ClientPayForm *f) { f->findChild<QPushButton *>("Number_confirm")->click(); }
    QString focused() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedBackOffice> m_office;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_opener;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    QPointer<HandFedPay> m_pay;
};

void TestTopUp::init()
{
    qRegisterMetaType<QJsonObject>();
    m_home.reset(new TestHome);
    m_home->createLoginDb();
    m_office.reset(new ScriptedBackOffice);
    m_office->install();
    m_dialogs.reset(new ScriptedDialogs);
    PrintFixture::logIn();
    m_spooler = PrintFixture::installReceiptSpooler();
    PrintFixture::noStoreTemplates(*m_office);
    m_home->setStoreSettings({{"IsAlipay", "1"}, {"IsWXpay", "1"}, {"AlipayType", "1"}});
    m_office->onSuccess("getSettingByUserIdAndType",
                        QJsonObject{{"HasData", true}, {"SettingData", PrintFixture::printSet(1)}});
    m_office->onText(wire::TopUpDocument.method, SavedReply);
    m_office->onSuccess(StandIn::SendMsg.method, QJsonValue());
    m_opener.reset(new QWidget);
    m_opener->setObjectName("Sale");
    m_opener->resize(1024, 768);
    m_opener->show();
    QApplication::setActiveWindow(m_opener.get());
    QVERIFY(QTest::qWaitForWindowActive(m_opener.get()));
    PaySeam::handFeed(&m_pay);
}

void TestTopUp::cleanup()
{
    m_opener.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PaySeam::realService();
    PrintProbe::setSpooler(nullptr);
    m_dialogs.reset();
    m_office.reset();
    m_home.reset();
}

ClientPayForm *TestTopUp::open(const QString &balance, QWidget *parent, const QString &weChat)
{
    auto *f = new ClientPayForm(QJsonObject{{"ClientId", "c-1"},
                                            {"ClientCode", "8800001"},
                                            {"ClientName", "张敏"},
                                            {"Balance", balance},
                                            {"TotalPoints", 1280},
                                            {"IsOpenWeChat", weChat}},
                                parent ? parent : m_opener.get());
    f->show();
    f->setFocus();
    field(f, "tx_balance")->setFocus();
    field(f, "tx_balance")->selectAll();
    return f;
}

// Balance x amount x gift through the dialog: the debt keys posted, the receipt's remain
// keys, both notices and the answer to the opener.
void TestTopUp::amounts_data()
{
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("gift");
    QTest::addColumn<QList<double>>("debt");     // Arrears, RemainPreAmt, arrearsRemainPreAmt
    QTest::addColumn<QList<double>>("remain");   // RemainAmt, RemainArrears
    QTest::addColumn<double>("after");
    QTest::addColumn<QString>("shown");          // lbl_balance

    QTest::newRow("40 + 100 + 10") << "40" << "100" << "10" << QList<double>{0, 150, 0} << QList<double>{150, 0} << 150.0 << "40.00元  ";
    QTest::newRow("0 + 50") << "0" << "50" << "0" << QList<double>{0, 50, 0} << QList<double>{50, 0} << 50.0 << "0.00元  ";
    QTest::newRow("owing 30, 20 + 5") << "-30" << "20" << "5" << QList<double>{30, 25, 0} << QList<double>{0, 5} << -5.0 << "0.00元  ";
    QTest::newRow("owing 30, 50 + 10") << "-30" << "50" << "10" << QList<double>{30, 60, 30} << QList<double>{30, 0} << 30.0 << "0.00元  ";
    QTest::newRow("owing 30, 30 exactly") << "-30" << "30" << "0" << QList<double>{30, 30, 0} << QList<double>{0, 0} << 0.0 << "0.00元  ";
    QTest::newRow("owing 80, 50") << "-80" << "50" << "0" << QList<double>{80, 50, 0} << QList<double>{0, 30} << -30.0 << "0.00元  ";
    QTest::newRow("12345.67 keeps cents") << "12345.67" << "100" << "0" << QList<double>{0, 12445.67, 0} << QList<double>{12445.67, 0} << 12445.67 << "12345.67元  ";
    QTest::newRow("not a number is 0") << "abc" << "20" << "0" << QList<double>{0, 20, 0} << QList<double>{20, 0} << 20.0 << "0.00元  ";
}

void TestTopUp::amounts()
{
    QFETCH(QString, balance);
    QFETCH(QString, amount);
    QFETCH(QString, gift);
    QFETCH(QList<double>, debt);
    QFETCH(QList<double>, remain);
    QFETCH(double, after);
    QFETCH(QString, shown);

    QPointer<ClientPayForm> f = open(balance);
    QCOMPARE(f->findChild<QLabel *>("lbl_balance")->text(), shown);
    QSignalSpy over(f.data(), &ClientPayForm::SaveOver);
    field(f, "tx_balance")->setText(amount);
    field(f, "tx_giving")->setText(gift);
    confirm(f);
    QCOMPARE(m_dialogs->confirms.size(), 1);

    QCOMPARE(m_office->count(wire::TopUpDocument.method), 1);
    const auto posted = m_office->requestsFor(wire::TopUpDocument.method).first();
    QCOMPARE(posted.route, QString::fromLatin1(wire::TopUpDocument.route));
    const QJsonObject request = paramsOf(posted);
    QCOMPARE(request.value("Arrears").toDouble(), debt.at(0));
    QCOMPARE(request.value("RemainPreAmt").toDouble(), debt.at(1));
    QCOMPARE(request.value("arrearsRemainPreAmt").toDouble(), debt.at(2));
    QCOMPARE(request.value(wire::TopUpDocument.amountKey).toDouble(), amount.toDouble());
    QCOMPARE(request.value("FavAmt").toDouble(), gift.toDouble());
    QCOMPARE(request.value("TopUpType"), QJsonValue(1));
    QCOMPARE(request.value("Type"), QJsonValue("2"));
    QCOMPARE(request.value("ClientId"), QJsonValue("c-1"));
    QCOMPARE(request.value("CreateUserId"), QJsonValue("u-1001"));
    QCOMPARE(request.value("DeviceId"), QJsonValue("d-01"));
    QVERIFY(!request.value(wire::ReceiveKey).toString().isEmpty());

    const TopUpRules::TopUp t{TopUpRules::balanceOf(QJsonValue(balance)), amount.toDouble(), gift.toDouble()};
    const QJsonObject receipt = TopUpRules::receipt(request, QJsonDocument::fromJson(SavedReply).object().value(wire::DataKey).toObject(),
                                                    "8800001  ", "张敏  ", 1, t, PrintFixture::printSet(1));
    QCOMPARE(receipt.value("RemainAmt").toDouble(), remain.at(0));
    QCOMPARE(receipt.value("RemainArrears").toDouble(), remain.at(1));
    QCOMPARE(receipt.value("ClientCode"), QJsonValue("8800001  "));
    QCOMPARE(receipt.value("BillType"), QJsonValue(3));

    QTRY_COMPARE(m_office->count(StandIn::SendMsg.method), 2);
    const QJsonObject sms = noticeFor(*m_office, "Msg/PushSmsMessage");
    QCOMPARE(sms.value("Balance").toDouble(), remain.at(0));
    QCOMPARE(sms.value("BusiDate"), QJsonValue("2026-12-12 10:00:00"));
    QCOMPARE(sms.value("Amt"), QJsonValue(amount));
    QCOMPARE(sms.value("Type"), QJsonValue(4));
    const QJsonObject weChat = noticeFor(*m_office, "Msg/PushWeChatMessage");
    QCOMPARE(weChat.value("RemainAmt").toDouble(), remain.at(0));
    QCOMPARE(weChat.value("RemainArrears").toDouble(), remain.at(1));
    QCOMPARE(weChat.value("BusinessNo"), QJsonValue("CZ202612120001"));
    QCOMPARE(weChat.value("RemainTotalPoints").toDouble(), 1280.0);

    QCOMPARE(over.size(), 1);
    const QJsonObject result = over.first().first().value<QJsonObject>();
    QCOMPARE(result.value("Balance").toDouble(), after);
    QCOMPARE(result.value("state"), QJsonValue(true));
    QVERIFY(m_dialogs->hasBanner(1, "充值成功!"));
    QTRY_VERIFY(!f);
    // The receipt goes to the printer after the dialog has gone.
    QTRY_VERIFY(m_spooler->printed().contains(QByteArray("CZ202612120001")));
}

void TestTopUp::inputCheck_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("gift");
    QTest::addColumn<QString>("message");   // empty: passes to the question
    QTest::addColumn<QString>("focus");

    QTest::newRow("amount empty") << " " << "0" << "充值金额不能为空！" << "tx_balance";
    QTest::newRow("both empty: amount first") << "" << "" << "充值金额不能为空！" << "tx_balance";
    QTest::newRow("gift empty before the amount's form") << "1.2.3" << "" << "赠送金额必须为数字！" << "tx_giving";
    QTest::newRow("amount not a number") << "abc" << "0" << "请输入正确的充值金额！" << "tx_balance";
    QTest::newRow("gift not a number") << "10" << "x" << "请输入正确的赠送金额！" << "tx_giving";
    QTest::newRow("amount 0") << "0" << "0" << "充值金额必须大于0！" << "tx_balance";
    QTest::newRow("amount 1000000") << "1000000" << "0" << "充值金额必须小于1000000！" << "tx_balance";
    QTest::newRow("gift 1000000") << "10" << "1000000" << "赠送金额必须小于1000000！" << "tx_giving";
    QTest::newRow("amount 999999.99 passes") << "999999.99" << "0" << "" << "";
    QTest::newRow("gift 0 passes") << "10" << "0" << "" << "";
}

void TestTopUp::inputCheck()
{
    QFETCH(QString, amount);
    QFETCH(QString, gift);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    ClientPayForm *f = open("0");
    field(f, "tx_balance")->setText(amount);
    field(f, "tx_giving")->setText(gift);
    m_dialogs->queueConfirmAnswer(2);
    confirm(f);
    if (message.isEmpty()) {
        QCOMPARE(m_dialogs->confirms.size(), 1);
        QVERIFY(m_dialogs->banners.isEmpty());
        return;
    }
    QCOMPARE(m_dialogs->banners.size(), 1);
    QCOMPARE(m_dialogs->banners.first(), qMakePair(2, message));
    QCOMPARE(focused(), focus);
    QVERIFY(m_dialogs->confirms.isEmpty());
    QCOMPARE(m_office->count(wire::TopUpDocument.method), 0);
}

void TestTopUp::questions_data()
{
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("gift");
    QTest::addColumn<int>("payKey");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("panelShown");   // the type-5 {"save", "gift"} went out

    QTest::newRow("no debt, cash") << "40" << "100.00" << "10.00" << int(Qt::Key_F1)
                                   << "确认为会员 张敏    现金充值100.00元，赠送10.00元？" << true;
    QTest::newRow("no debt, bank card") << "0" << "100" << "0" << int(Qt::Key_F2)
                                        << "确认为会员 张敏    银联卡充值100元，赠送0元？" << true;
    QTest::newRow("no debt, WeChat Pay") << "0" << "8" << "1" << int(Qt::Key_F4)
                                         << "确认为会员 张敏    微信充值8元，赠送1元？" << true;
    QTest::newRow("debt remains") << "-30" << "20" << "0" << int(Qt::Key_F1)
                                  << "会员 张敏   欠款30.00元，本次充值将做抵消，抵消后该会员剩余欠款为10.00元，是否确认？" << true;
    QTest::newRow("debt cleared to 0") << "-30" << "20" << "10" << int(Qt::Key_F1)
                                       << "会员 张敏   欠款30.00元，本次充值将做抵消，抵消后该会员余额为0.00元，是否确认？" << false;
    QTest::newRow("debt cleared, 20 left") << "-30" << "50" << "0" << int(Qt::Key_F1)
                                           << "会员 张敏   欠款30.00元，本次充值将做抵消，抵消后该会员余额为20.00元，是否确认？" << false;
    QTest::newRow("large debt keeps cents") << "-12345.67" << "100" << "0" << int(Qt::Key_F1)
                                            << "会员 张敏   欠款12345.67元，本次充值将做抵消，抵消后该会员剩余欠款为12245.67元，是否确认？" << true;
}

void TestTopUp::questions()
{
    QFETCH(QString, balance);
    QFETCH(QString, amount);
    QFETCH(QString, gift);
    QFETCH(int, payKey);
    QFETCH(QString, question);
    QFETCH(bool, panelShown);
    ClientPayForm *f = open(balance);
    QSignalSpy sent(f, &ClientPayForm::signal_send);
    QTest::keyClick(field(f, "tx_balance"), Qt::Key(payKey));
    field(f, "tx_balance")->setText(amount);
    field(f, "tx_giving")->setText(gift);
    m_dialogs->queueConfirmAnswer(2);
    QTest::keyClick(field(f, "tx_balance"), Qt::Key_Return);
    QCOMPARE(m_dialogs->confirms, QStringList{question});
    QCOMPARE(sent.size(), panelShown ? 1 : 0);
    if (panelShown) {
        QCOMPARE(sent.first().at(0).toInt(), 5);
        QCOMPARE(sent.first().at(1).value<QJsonObject>(),
                 (QJsonObject{{"save", amount.toDouble()}, {"gift", gift.toDouble()}}));
    }
}

void TestTopUp::refusedQuestionKeepsEverything()
{
    QPointer<ClientPayForm> f = open("40");
    field(f, "tx_balance")->setText("100");
    field(f, "tx_giving")->setFocus();
    m_dialogs->queueConfirmAnswer(2);
    confirm(f);
    QCOMPARE(m_office->count(wire::TopUpDocument.method), 0);
    QCOMPARE(focused(), QStringLiteral("tx_balance"));
    QCOMPARE(field(f, "tx_balance")->selectedText(), QStringLiteral("100"));
    QVERIFY(f);
}

void TestTopUp::closing_data()
{
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<bool>("bySaveOver");
    QTest::newRow("new-member form") << "AddClient" << false;
    QTest::newRow("selling window") << "Sale" << true;
    QTest::newRow("checkout") << "Checkout" << true;
}

void TestTopUp::closing()
{
    QFETCH(QString, parentName);
    QFETCH(bool, bySaveOver);
    auto *parent = new QWidget(m_opener.get());
    parent->setObjectName(parentName);
    parent->resize(1024, 768);
    parent->show();
    QPointer<ClientPayForm> f = open("-30", parent);
    QSignalSpy over(f.data(), &ClientPayForm::SaveOver);
    QSignalSpy sent(f.data(), &ClientPayForm::signal_send);
    QTest::keyClick(field(f, "tx_balance"), Qt::Key_Escape);
    const QJsonObject closed{{"Balance", -30}, {"ps", "close"}};
    QCOMPARE(over.size(), bySaveOver ? 1 : 0);
    QCOMPARE(sent.size(), bySaveOver ? 0 : 1);
    QCOMPARE((bySaveOver ? over : sent).first().last().value<QJsonObject>(), closed);
    QTRY_VERIFY(!f);
}

void TestTopUp::payWayKeys_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("alipay");
    QTest::addColumn<QString>("weChat");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("payType");
    QTest::addColumn<bool>("offered");

    QTest::newRow("F2 bank card") << "0" << "1" << "1" << int(Qt::Key_F2) << 2 << false;
    QTest::newRow("F3 Alipay on") << "0" << "1" << "1" << int(Qt::Key_F3) << 3 << false;
    QTest::newRow("F4 WeChat Pay on") << "0" << "1" << "1" << int(Qt::Key_F4) << 4 << false;
    QTest::newRow("F3 Alipay off: offer") << "0" << "0" << "1" << int(Qt::Key_F3) << 1 << true;
    QTest::newRow("F4 WeChat Pay off: offer") << "0" << "1" << "0" << int(Qt::Key_F4) << 1 << true;
    QTest::newRow("chain: cells hidden, F3 still follows the setting") << "1" << "1" << "1" << int(Qt::Key_F3) << 3 << false;
}

void TestTopUp::payWayKeys()
{
    QFETCH(QString, edition);
    QFETCH(QString, alipay);
    QFETCH(QString, weChat);
    QFETCH(int, key);
    QFETCH(int, payType);
    QFETCH(bool, offered);
    AppProperty::IsManyStores = edition;
    m_home->setStoreSettings({{"IsAlipay", alipay}, {"IsWXpay", weChat}});
    ClientPayForm *f = open("0");
    QCOMPARE(f->findChild<QWidget *>("widget_3")->isHidden(), edition == "1");
    QCOMPARE(f->findChild<QWidget *>("widget")->isHidden(), edition == "1");
    m_dialogs->queueConfirmAnswer(1);   // "了解更多"
    QTest::keyClick(field(f, "tx_balance"), Qt::Key(key));
    QCOMPARE(TopUpSeam::payType(*f), payType);
    QCOMPARE(m_dialogs->confirms.size(), offered ? 1 : 0);
    QCOMPARE(m_dialogs->openedUrls.size(), offered ? 1 : 0);
    if (offered)
        QVERIFY(m_dialogs->openedUrls.first().toString().endsWith("/VAdidir-webapp/Login/Init.htm"));
    QCOMPARE(focused(), QStringLiteral("tx_balance"));
    // F1 returns to cash; pressing the chosen way's key again does nothing.
    QTest::keyClick(field(f, "tx_balance"), Qt::Key_F1);
    QCOMPARE(TopUpSeam::payType(*f), 1);
    AppProperty::IsManyStores = "0";
}

void TestTopUp::keypadAndFieldKeys()
{
    ClientPayForm *f = open("0");
    QLineEdit *amount = field(f, "tx_balance");
    QLineEdit *gift = field(f, "tx_giving");
    QCOMPARE(amount->text(), QStringLiteral("100.00"));
    QCOMPARE(gift->text(), QStringLiteral("0.00"));
    amount->clear();
    for (const char *name : {"Number_1", "Number_2", "Number_point", "Number_5", "Number_del", "Number_7"})
        QTest::mouseClick(f->findChild<QPushButton *>(name), Qt::LeftButton);
    QTRY_COMPARE(amount->text(), QStringLiteral("12.7"));
    // Tab and the arrows move between the two fields and select all of the next.
    QTest::keyClick(amount, Qt::Key_Right);
    QCOMPARE(focused(), QStringLiteral("tx_giving"));
    QCOMPARE(gift->selectedText(), QStringLiteral("0.00"));
    QTest::keyClick(gift, Qt::Key_Tab);
    QCOMPARE(focused(), QStringLiteral("tx_balance"));
    QCOMPARE(amount->selectedText(), QStringLiteral("12.7"));
    // The confirm key confirms by its click; its release types nothing.
    m_dialogs->queueConfirmAnswer(2);
    QTest::mouseClick(f->findChild<QPushButton *>("Number_confirm"), Qt::LeftButton);
    QCOMPARE(m_dialogs->confirms.size(), 1);
    QApplication::processEvents();
    QCOMPARE(amount->text(), QStringLiteral("12.7"));
}

void TestTopUp::printToggleFollowsSettings_data()
{
    QTest::addColumn<QJsonObject>("settings");   // empty: none kept
    QTest::addColumn<bool>("printing");
    QTest::newRow("print on") << PrintFixture::printSet(1) << true;
    QJsonObject off = PrintFixture::printSet(1);
    off.insert("NowPrint", 2);
    QTest::newRow("NowPrint 2") << off << false;
    QTest::newRow("no settings") << QJsonObject() << false;
}

void TestTopUp::printToggleFollowsSettings()
{
    QFETCH(QJsonObject, settings);
    QFETCH(bool, printing);
    m_office->onSuccess("getSettingByUserIdAndType",
                        settings.isEmpty() ? QJsonObject{{"HasData", false}}
                                           : QJsonObject{{"HasData", true}, {"SettingData", settings}});
    QPointer<ClientPayForm> f = open("0");
    QTRY_COMPARE(TopUpSeam::printing(*f), printing);
    confirm(f);
    QTRY_VERIFY(!f);
    // Printing off: only the drawer opens, no receipt.
    QTRY_VERIFY(!m_spooler->jobs().isEmpty());
    QCOMPARE(m_spooler->printed().contains("CZ202612120001"), printing);
}

// A cash save that does not get through may have arrived: the amounts lock and confirming
// again posts the same top-up under the same key and time, without a question; the counter
// keeps it until it is booked. A refused one is the cashier's again: a changed amount goes
// under a new key.
void TestTopUp::failedCashSaveKeepsItsKey()
{
    m_office->onText(wire::TopUpDocument.method, R"({"IsSuccess":true,"Data":{"ReceiveNo":"X"}})");
    QPointer<ClientPayForm> f = open("40");
    QSignalSpy over(f.data(), &ClientPayForm::SaveOver);
    confirm(f);
    // A failed save that may have arrived locks the amounts (its cause said when the link gave one).
    QVERIFY(m_dialogs->hasBannerStarting(3, "充值暂未保存成功"));
    QCOMPARE(over.size(), 1);
    QCOMPARE(over.first().first().value<QJsonObject>(), (QJsonObject{{"state", false}, {"Balance", 40}}));
    QVERIFY(f);
    QCOMPARE(focused(), QStringLiteral("tx_balance"));
    QVERIFY(field(f, "tx_balance")->isReadOnly());
    QCOMPARE(m_office->count(StandIn::SendMsg.method), 0);
    QCOMPARE(PendingBills().count(), 1);
    confirm(f);
    QCOMPARE(m_dialogs->confirms.size(), 1);   // the same top-up: no second question
    auto posts = m_office->requestsFor(wire::TopUpDocument.method);
    QCOMPARE(posts.size(), 2);
    const QString key = paramsOf(posts.at(0)).value(wire::ReceiveKey).toString();
    QCOMPARE(paramsOf(posts.at(1)).value(wire::ReceiveKey).toString(), key);
    QCOMPARE(paramsOf(posts.at(1)).value(wire::SettleTimeKey), paramsOf(posts.at(0)).value(wire::SettleTimeKey));
    m_office->onText(wire::TopUpDocument.method, SavedReply);
    confirm(f);
    QTRY_VERIFY(!f);
    QCOMPARE(PendingBills().count(), 0);

    m_office->onText(wire::TopUpDocument.method, wire::failureText(QStringLiteral("网络繁忙")));
    f = open("40");
    confirm(f);
    QVERIFY(m_dialogs->hasBanner(3, "充值失败，请重试"));
    QVERIFY(f);
    QVERIFY(!field(f, "tx_balance")->isReadOnly());
    QCOMPARE(PendingBills().count(), 0);
    posts = m_office->requestsFor(wire::TopUpDocument.method);
    const QString refusedKey = paramsOf(posts.last()).value(wire::ReceiveKey).toString();
    QVERIFY(refusedKey != key);
    confirm(f);
    QVERIFY(paramsOf(m_office->requestsFor(wire::TopUpDocument.method).last()).value(wire::ReceiveKey).toString()
            != refusedKey);
    field(f, "tx_balance")->setText("101");
    confirm(f);
    QVERIFY(paramsOf(m_office->requestsFor(wire::TopUpDocument.method).last()).value(wire::ReceiveKey).toString()
            != refusedKey);
    QCOMPARE(PendingBills().count(), 0);
}

void TestTopUp::rememberedWayOpensTheCard()
{
    RememberedPayWay::read("u-1001");
    RememberedPayWay::remember("u-1001", 2);
    QPointer<ClientPayForm> f = open("0");
    QSignalSpy sent(f.data(), &ClientPayForm::signal_send);
    QTest::keyClick(field(f, "tx_balance"), Qt::Key_F3);
    field(f, "tx_giving")->setText("5");
    confirm(f);
    auto *card = f->findChild<ScanCodePayForm *>();
    QVERIFY(card);
    QCOMPARE(focused(), QStringLiteral("le_scanbarcode"));
    const QList<QVariant> nine = sent.at(1);   // after the question's type 5
    QCOMPARE(nine.at(0).toInt(), 9);
    QCOMPARE(nine.at(1).value<QJsonObject>(), (QJsonObject{{"type", 9}, {"Paytype", 1}, {"Payway", 2}, {"amt", 100},
                                                           {"save", 100}, {"gift", 5}}));
    auto *code = card->findChild<QLineEdit *>("le_scanbarcode");
    code->setText("289000000000000001");
    QMetaObject::invokeMethod(code, "returnPressed");
    QCOMPARE(m_pay->names(), QStringList{"alipayBarcode"});
    QCOMPARE(m_office->count(wire::TopUpDocument.method), 0);   // nothing saved before the money is in
    m_pay->answer("alipayBarcode", true, true, QJsonObject{{"orderid", "PC1"}, {"paystatus", "1"}, {"is_refund", "0"}});
    QCOMPARE(m_office->count(wire::TopUpDocument.method), 1);
    const QJsonObject request = paramsOf(m_office->requestsFor(wire::TopUpDocument.method).first());
    QCOMPARE(request.value("TopUpType"), QJsonValue(3));
    QCOMPARE(request.value(wire::TopUpDocument.amountKey).toDouble(), 100.0);
    QCOMPARE(request.value("FavAmt").toDouble(), 5.0);
    QTRY_VERIFY(!f);
    QCOMPARE(PendingBills().count(), 0);   // booked: nothing left kept
    QTRY_VERIFY(m_spooler->printed().contains("CZ202612120001"));
}

void TestTopUp::chooserClosedOpensNothing()
{
    QPointer<ClientPayForm> f = open("0");
    QTest::keyClick(field(f, "tx_balance"), Qt::Key_F4);
    confirm(f);
    QPointer<ChoosePayTypeForm> chooser = f->findChild<ChoosePayTypeForm *>();
    QVERIFY(chooser);
    QCOMPARE(RememberedPayWay::read("u-1001"), QStringLiteral("0"));   // the row was made
    QTest::keyClick(chooser.data(), Qt::Key_Escape);
    QTRY_VERIFY(!chooser);
    QVERIFY(!f->findChild<ScanCodePayForm *>());
    QVERIFY(f);
    QCOMPARE(m_office->count(wire::TopUpDocument.method), 0);
}

void TestTopUp::shopPictureForAlipayOnly()
{
    m_home->setStoreSettings({{"IsAlipay", "1"}, {"IsWXpay", "1"}, {"AlipayType", "3"}});
    QPointer<ClientPayForm> f = open("0");
    QTest::keyClick(field(f, "tx_balance"), Qt::Key_F3);
    confirm(f);
    QPointer<NoBindScanCodePayForm> picture = f->findChild<NoBindScanCodePayForm *>();
    QVERIFY(picture);
    QVERIFY(!f->findChild<ChoosePayTypeForm *>());
    // Cancelled: no message, nothing saved, the dialog stays.
    picture->findChild<QPushButton *>("pb_cancel")->click();
    QTRY_VERIFY(!picture);
    QVERIFY(m_dialogs->banners.isEmpty());
    QCOMPARE(m_office->count(wire::TopUpDocument.method), 0);
    // WeChat Pay never takes the picture's road.
    QTest::keyClick(field(f, "tx_balance"), Qt::Key_F4);
    confirm(f);
    QVERIFY(f->findChild<ChoosePayTypeForm *>());
}

void TestTopUp::paidThenSaveFails_data()
{
    QTest::addColumn<QString>("reply");
    QTest::newRow("text false") << R"({"IsSuccess":"false","Message":"会员不存在"})";
    QTest::newRow("JSON true") << R"({"IsSuccess":true,"Data":{}})";
    QTest::newRow("unreadable") << "<html>502</html>";
}

// The money is in, the save fails: the top-up is kept, the fields lock, and confirming
// again posts the same save without a question or a second payment.
void TestTopUp::paidThenSaveFails()
{
    QFETCH(QString, reply);
    m_office->onText(wire::TopUpDocument.method, reply);
    RememberedPayWay::read("u-1001");
    RememberedPayWay::remember("u-1001", 2);
    QPointer<ClientPayForm> f = open("40");
    QSignalSpy over(f.data(), &ClientPayForm::SaveOver);
    QTest::keyClick(field(f, "tx_balance"), Qt::Key_F4);
    confirm(f);
    auto *code = f->findChild<ScanCodePayForm *>()->findChild<QLineEdit *>("le_scanbarcode");
    code->setText("289000000000000001");
    QMetaObject::invokeMethod(code, "returnPressed");
    m_pay->answer("wxpayBarcode", true, true, QJsonObject{{"orderid", "PC1"}, {"paystatus", "1"}, {"is_refund", "0"}});
    QCOMPARE(m_office->count(wire::TopUpDocument.method), 1);
    QVERIFY(m_dialogs->hasBannerStarting(3, "已收款，充值暂未保存成功"));
    QCOMPARE(over.last().first().value<QJsonObject>(), (QJsonObject{{"state", false}, {"Balance", 40}}));
    QVERIFY(f);
    QVERIFY(TopUpSeam::paidUnsaved(*f));
    const QString key = TopUpSeam::receiveKey(*f);
    {
        PendingBills ledger;
        const PendingBills::Entry kept = ledger.entry(key);
        QVERIFY(kept.isValid());
        QCOMPARE(kept.kind, QString::fromLatin1(wire::TopUpDocument.name));
        QCOMPARE(kept.state, PendingBills::State::Open);
        QCOMPARE(kept.document.value("TopUpType"), QJsonValue(4));
    }
    // Locked: amounts and pay way stay what was paid.
    QVERIFY(field(f, "tx_balance")->isReadOnly());
    QVERIFY(field(f, "tx_giving")->isReadOnly());
    QTest::keyClick(field(f, "tx_balance"), Qt::Key_F1);
    QCOMPARE(TopUpSeam::payType(*f), 4);

    m_office->onText(wire::TopUpDocument.method, SavedReply);
    const int questions = m_dialogs->confirms.size();
    confirm(f);
    QCOMPARE(m_dialogs->confirms.size(), questions);
    QCOMPARE(m_pay->names().count("wxpayBarcode"), 1);   // paid once
    const auto posts = m_office->requestsFor(wire::TopUpDocument.method);
    QCOMPARE(posts.size(), 2);
    QCOMPARE(paramsOf(posts.at(1)), paramsOf(posts.at(0)));
    QCOMPARE(paramsOf(posts.at(1)).value(wire::ReceiveKey).toString(), key);
    QCOMPARE(over.last().first().value<QJsonObject>().value("Balance").toDouble(), 140.0);
    QTRY_VERIFY(!f);
    QCOMPARE(PendingBills().count(), 0);
    QTRY_VERIFY(m_spooler->printed().contains("CZ202612120001"));
}

// Closing the dialog over a paid, unsaved top-up leaves it to the sending rounds, which post
// it under its own route.
void TestTopUp::paidUnsavedGoesToTheLedgerOnClose()
{
    m_office->onText(wire::TopUpDocument.method, "");
    QPointer<ClientPayForm> f = open("0");
    QTest::keyClick(field(f, "tx_balance"), Qt::Key_F3);
    confirm(f);
    QPointer<ChoosePayTypeForm> chooser = f->findChild<ChoosePayTypeForm *>();
    chooser->slot_chooseScanBarCode();
    auto *code = f->findChild<ScanCodePayForm *>()->findChild<QLineEdit *>("le_scanbarcode");
    code->setText("289000000000000001");
    QMetaObject::invokeMethod(code, "returnPressed");
    m_pay->answer("alipayBarcode", true, true, QJsonObject{{"orderid", "PC1"}, {"paystatus", "1"}, {"is_refund", "0"}});
    const QString key = TopUpSeam::receiveKey(*f);
    QTest::keyClick(field(f, "tx_balance"), Qt::Key_Escape);
    QTRY_VERIFY(!f);
    QTRY_VERIFY(QTextCodec::codecForName("GBK")->toUnicode(m_spooler->printed()).contains(QStringLiteral("待上传")));
    PendingBills ledger;
    QCOMPARE(ledger.entry(key).state, PendingBills::State::Waiting);

    m_office->onText(wire::TopUpDocument.method, SavedReply);
    const PendingBills::Outcome outcome = ledger.postPending();
    QCOMPARE(outcome.sent, 1);
    QCOMPARE(m_office->count(wire::TopUpDocument.method), 2);
    QCOMPARE(m_office->requestsFor(wire::TopUpDocument.method).last().route, QString::fromLatin1(wire::TopUpDocument.route));
    QCOMPARE(ledger.count(), 0);
    QCOMPARE(m_pay->names().count("alipayBarcode"), 1);
}

void TestTopUp::keptTopUpLeavesWithItsSlip_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("kept") << true;
    QTest::newRow("voided") << false;
}

// Cash taken, the save failed, the dialog closed: a kept top-up leaves with its slip at once
// (no number yet, the account after it the office's to say), as a kept sale and return do;
// the sending rounds print nothing later. A voided one prints nothing.
void TestTopUp::keptTopUpLeavesWithItsSlip()
{
    QFETCH(bool, keep);
    m_office->onText(wire::TopUpDocument.method, "");
    QPointer<ClientPayForm> f = open("40");
    confirm(f);
    const QString key = TopUpSeam::receiveKey(*f);
    QVERIFY(TopUpSeam::paidUnsaved(*f));
    QCOMPARE(m_spooler->printed(), QByteArray());
    m_dialogs->queueConfirmAnswer(keep ? 1 : 0);
    QTest::keyClick(field(f, "tx_balance"), Qt::Key_Escape);
    QTRY_VERIFY(!f);
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    if (!keep) {
        QCOMPARE(m_spooler->printed(), QByteArray());
        return;
    }
    QTRY_VERIFY(!m_spooler->printed().isEmpty());
    const QString slip = gbk->toUnicode(m_spooler->printed());
    QVERIFY2(slip.contains(QStringLiteral("待上传")), qPrintable(slip));
    QVERIFY2(slip.contains(QStringLiteral("上传后更新")), qPrintable(slip));
    QVERIFY2(slip.contains(QStringLiteral("储值金额(元)：100.00")), qPrintable(slip));
    QVERIFY2(!slip.contains(QLatin1String(wire::TopUpDocument.prefix)), qPrintable(slip));

    PendingBills ledger;
    QCOMPARE(ledger.entry(key).state, PendingBills::State::Waiting);
    m_office->onText(wire::TopUpDocument.method, SavedReply);
    const int printedBefore = m_spooler->jobs().size();
    QCOMPARE(ledger.postPending().sent, 1);
    QCOMPARE(m_spooler->jobs().size(), printedBefore);
}

// Opened by the new-member form after it saved a member: the success notice shows on the
// form's opener, and the form hears the result twice, the display message first.
void TestTopUp::newMemberRoad()
{
    m_dialogs.reset();
    auto *dialogs = new PlacedDialogs;
    m_dialogs.reset(dialogs);
    auto *form = new QWidget(m_opener.get());
    form->setObjectName("AddClient");
    form->resize(1024, 768);
    form->show();
    QPointer<ClientPayForm> f = new ClientPayForm(QJsonObject{{"ClientId", "new-1"}, {"ClientCode", "A88001"},
                                                              {"ClientName", "王小明"}, {"TotalPoints", 0},
                                                              {"IsOpenWeChat", "0"}, {"Balance", "0"},
                                                              {"parentIsClient", 1}},
                                                  form);
    f->show();
    QStringList heard;
    connect(f.data(), &ClientPayForm::signal_send, this, [&](int type, const QJsonObject &m) {
        heard << QString("send %1 %2").arg(type).arg(m.value("Balance").toDouble());
    });
    connect(f.data(), &ClientPayForm::SaveOver, this,
            [&](const QJsonObject &m) { heard << QString("over %1").arg(m.value("Balance").toDouble()); });
    confirm(f);
    QCOMPARE(heard, (QStringList{"send 5 0", "send 5 100", "over 100"}));   // the question's panel first
    QVERIFY(m_dialogs->hasBanner(1, "充值成功!"));
    QCOMPARE(dialogs->bannerParents.last(), m_opener.get());
    QTRY_VERIFY(!f);
    QTRY_COMPARE(m_office->count(StandIn::SendMsg.method), 1);   // no WeChat mark: the text message only
}

// One file, one order, one sending round for both kinds; a refused top-up names its amount.
void TestTopUp::ledgerKeepsBothKindsInOrder()
{
    PendingBills ledger;
    const QJsonObject sale{{wire::BillKey, "sale-1"}, {"ContactId", "c-001"}, {wire::SaleDocument.amountKey, 12.5},
                           {wire::SettleTimeKey, "2026-12-12 09:00:00"}};
    const QJsonObject topUp{{wire::ReceiveKey, "topup-1"}, {"ContactId", "c-001"}, {wire::TopUpDocument.amountKey, 100},
                            {wire::SettleTimeKey, "2026-12-12 09:05:00"}};
    QVERIFY(ledger.open(PendingBills::saleKind(), sale));
    QVERIFY(ledger.open(PendingBills::topUpKind(), topUp));
    QVERIFY(!ledger.open(PendingBills::topUpKind(), QJsonObject{{"ClientBillKey", "wrong-key-name"}}));
    QCOMPARE(ledger.releaseOpen(), 2);
    m_office->onSuccess(wire::SaleDocument.method, QJsonObject{{wire::SaleDocument.idKey, "s"}});
    m_office->onText(wire::TopUpDocument.method, wire::failureText(QStringLiteral("会员不存在")));
    const PendingBills::Outcome outcome = ledger.postPending();
    QCOMPARE(outcome.sent, 1);
    QCOMPARE(outcome.refused.size(), 1);
    QStringList order;
    for (const auto &r : m_office->requests())
        if (r.method == wire::SaleDocument.method || r.method == wire::TopUpDocument.method)
            order << r.route;
    QCOMPARE(order, (QStringList{wire::SaleDocument.route, wire::TopUpDocument.route}));
    QCOMPARE(PendingBills::refusedText(outcome.refused.first()),
             outcome.refused.first().settledAt.toLocalTime().toString(QStringLiteral("M月d日 HH:mm"))
                 + QStringLiteral("结算的待传充值单（100.00元）被后台拒收：会员不存在"));
    QCOMPARE(ledger.entry("topup-1").state, PendingBills::State::Refused);
}

// The slip and the opener tell the account as the office booked the top-up: its answer's
// "Balance" (what the top-up left) stands over what the window last read.
void TestTopUp::asBooked_data()
{
    QTest::addColumn<double>("read");      // the balance the window asked from
    QTest::addColumn<QJsonValue>("left");  // the answer's "Balance"
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("remainAmt");
    QTest::addColumn<double>("remainArrears");
    // 50.00 paid in, nothing given.
    QTest::newRow("another till grew the debt: 30 read, 40 owed") << -30.0 << QJsonValue(10.0) << -40.0 << 10.0 << 0.0;
    QTest::newRow("a debt remains") << -30.0 << QJsonValue(-20.0) << -70.0 << 0.0 << 20.0;
    QTest::newRow("spent meanwhile") << 85.4 << QJsonValue(55.9) << 5.9 << 55.9 << 0.0;
    QTest::newRow("as read") << 0.0 << QJsonValue(50.0) << 0.0 << 50.0 << 0.0;
    QTest::newRow("a number text") << -30.0 << QJsonValue("10.00") << -40.0 << 10.0 << 0.0;
    QTest::newRow("an older office says nothing") << -30.0 << QJsonValue(QJsonValue::Undefined) << -30.0 << 20.0 << 0.0;
    QTest::newRow("unreadable") << -30.0 << QJsonValue("abc") << -30.0 << 20.0 << 0.0;
}

void TestTopUp::asBooked()
{
    QFETCH(double, read);
    QFETCH(QJsonValue, left);
    QFETCH(double, before);
    QFETCH(double, remainAmt);
    QFETCH(double, remainArrears);
    QJsonObject data{{wire::TopUpDocument.numberKey, "CZ1"}};
    if (!left.isUndefined())
        data.insert("Balance", left);
    const TopUpRules::TopUp booked = TopUpRules::asBooked(TopUpRules::TopUp{read, 50, 0}, data);
    QCOMPARE(booked.balance, before);
    QCOMPARE(booked.amount, 50.0);
    QCOMPARE(booked.remainAmt(), remainAmt);
    QCOMPARE(booked.remainArrears(), remainArrears);
    const QJsonObject slip = TopUpRules::receipt(QJsonObject(), data, "8800002", "李强", TopUpRules::Cash, booked,
                                                 QJsonObject{{"NowPrint", 1}});
    QCOMPARE(slip.value("RemainAmt").toDouble(), remainAmt);
    QCOMPARE(slip.value("RemainArrears").toDouble(), remainArrears);
}

QTEST_MAIN(TestTopUp)
#include "tst_topup.moc"
