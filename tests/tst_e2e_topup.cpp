// Member top-ups end to end on the embedded back office (store001), through the real
// top-up dialog laid over the selling window the way its openers lay it: 100 + 10 in cash
// (the receipt's bytes, the balance kept, the notices), Alipay through the pay windows and
// the demo gateway, saves that fail after cash and after a paid mobile payment (one top-up
// in the end, one payment), and a paid top-up left unsaved that the next start posts once.
#include "MemberField.h"
#include "Print/EscPos.h"
#include "AppProperty.h"
#include "Client/ClientInfo.h"
#include "Client/ClientPayForm.h"
#include "Client/editclientinfo.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "Logger.h"
#include "MainControl.h"
#include "OnlinePay/ChoosePayTypeForm.h"
#include "OnlinePay/ScanCodePayForm.h"
#include "PrintFixture.h"
#include "Sale/Checkout.h"
#include "Ledger/PendingBills.h"
#include "Sale/Sale.h"
#include "Seams.h"
#include "WidgetDriver.h"

#include "OnlinePay/RememberedPayWay.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <unistd.h>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>

Q_DECLARE_METATYPE(QJsonObject)

namespace {

// A member as the selling window hands it over.
QJsonObject member(const QString &id, const QString &code, const QString &name, const QString &balance,
                   const QString &weChat)
{
    return QJsonObject{{"ClientId", id}, {"ClientCode", code}, {"ClientName", name}, {"TotalPoints", 0},
                       {"IsOpenWeChat", weChat}, {"Balance", balance}};
}

const QString Zhang = "e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01";   // 8800001, 500.00
const QString Zhao = "e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d04";    // 8800004, 80.00

// The receipt of that bill number has come whole: it is three jobs (text, cut, drawer kick),
// and the kick ends it.
bool wholeReceipt(const QByteArray &printed, const char *number)
{
    return printed.contains(number) && printed.endsWith(EscPos::drawerKick());
}

} // namespace

class TestE2eTopUp : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cashTopUpPrintsAndBooks();
    void alipayThroughTheDemoGateway();
    void failedSaves_data();
    void failedSaves();
    void lostCashReplyKeptOrVoided_data();
    void lostCashReplyKeptOrVoided();
    void paidUnsavedPostedAtTheNextStart();
    void killedAfterAPaidFailure();
    void fromTheSellingWindow_data();
    void fromTheSellingWindow();
    void checkoutReachesTheMemberArea();
    void dayLogKeepsTheMemberOut();
    void screenshots();

private:
    QString saleText(const char *name) const;
    // The member looked up into the selling window's member field, with the balance shown.
    void putOnTheBill(const QString &code);
    ClientPayForm *open(const QJsonObject &record);
    // Types into a field the way a cashier does: its text selected, then replaced.
    void type(ClientPayForm *f, const char *name, const QString &text);
    void payAlipayByCode(ClientPayForm *f, const QString &code);
    // From now on the first top-up posted gets this reply instead of the office's: "" the
    // office's own; forwarded says whether the office stored it first (a reply lost).
    void spoilFirstSave(const QString &reply, bool forwarded);
    double balanceOf(const QString &clientId);

    void settleOnTheTwelfth();

    std::unique_ptr<CounterFixture> m_till;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    QPointer<Sale> m_sale;
};

void TestE2eTopUp::init()
{
    qRegisterMetaType<QJsonObject>();
    if (qEnvironmentVariableIsSet("TOPUP_CHILD_HOME"))
        return;   // the counter process that dies: it sets itself up
    m_till.reset(new CounterFixture);
    m_spooler = PrintFixture::installReceiptSpooler();
    m_sale = m_till->logIn("store001", false);
    QVERIFY(m_sale);
}

void TestE2eTopUp::cleanup()
{
    TestSeam<CounterClock>::set(nullptr);
    m_till->logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PrintProbe::setSpooler(nullptr);
    m_till.reset();
}

void TestE2eTopUp::settleOnTheTwelfth()
{
    // The counter's clock on a day of its own (the receipt's number and date stay the same
    // whenever the test runs), in the cashier's period of that day: the office takes a
    // document settled within her periods at the till, never before the first.
    TestSeam<CounterClock>::set([] { return QDateTime(QDate(2026, 12, 12), QTime(10, 0)); });
    FilePeek db(m_till->officeDb());
    QVERIFY(db.exec("UPDATE user_shift SET start_date = '2026-12-12 08:00:00' WHERE end_date IS NULL"
                    " AND start_date > '2026-12-12 08:00:00'"));
}

ClientPayForm *TestE2eTopUp::open(const QJsonObject &record)
{
    auto *f = new ClientPayForm(record, m_sale);
    f->show();
    f->setFocus();
    auto *amount = f->findChild<QLineEdit *>("tx_balance");
    amount->setFocus();
    amount->selectAll();
    return f;
}

void TestE2eTopUp::type(ClientPayForm *f, const char *name, const QString &text)
{
    auto *edit = f->findChild<QLineEdit *>(name);
    if (QApplication::focusWidget() != edit)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), edit->text());
    QTest::keyClicks(edit, text);
}

void TestE2eTopUp::payAlipayByCode(ClientPayForm *f, const QString &code)
{
    QPointer<ChoosePayTypeForm> chooser = f->findChild<ChoosePayTypeForm *>();
    QVERIFY(chooser);
    chooser->slot_chooseScanBarCode();
    auto *card = f->findChild<ScanCodePayForm *>();
    QVERIFY(card);
    auto *field = card->findChild<QLineEdit *>("le_scanbarcode");
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(field, code);
    QTest::keyClick(field, Qt::Key_Return);
}

void TestE2eTopUp::spoilFirstSave(const QString &reply, bool forwarded)
{
    EmbeddedBackOffice *office = &m_till->backOffice();
    auto spoilt = std::make_shared<std::atomic<bool>>(false);
    MainControl::setChannel(
        [office, reply, forwarded, spoilt](const QString &s, const QString &m, const QString &p, const QString &r) {
            if (m != QLatin1String(wire::TopUpDocument.method) || spoilt->exchange(true))
                return office->post(s, m, p, r);
            if (forwarded)
                office->post(s, m, p, r);
            return reply;
        },
        [office] { return office->isReachable(); });
}

double TestE2eTopUp::balanceOf(const QString &clientId)
{
    FilePeek db(m_till->officeDb());
    return db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {clientId}).toDouble();
}

void TestE2eTopUp::cashTopUpPrintsAndBooks()
{
    settleOnTheTwelfth();
    QPointer<ClientPayForm> f = open(member(Zhang, "8800001", "张敏", "500.00", "1"));
    QSignalSpy over(f.data(), &ClientPayForm::SaveOver);
    type(f, "tx_balance", "100");
    type(f, "tx_giving", "10");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_till->dialogs.confirms, QStringList{"确认为会员 张敏    现金充值100元，赠送10元？"});
    QTRY_VERIFY(!f);
    QCOMPARE(over.size(), 1);
    QCOMPARE(over.first().first().value<QJsonObject>().value("Balance").toDouble(), 610.0);

    QCOMPARE(balanceOf(Zhang), 610.0);
    FilePeek db(m_till->officeDb());
    QCOMPARE(db.value("SELECT count(*) FROM client_receive").toInt(), 1);
    QCOMPARE(db.value("SELECT receive_no FROM client_receive").toString(), QString("CZ202612120001"));
    QCOMPARE(db.value("SELECT top_up_type FROM client_receive").toInt(), 1);
    QVERIFY(WidgetDriver::waitFor([&] {
        return FilePeek(m_till->officeDb()).value("SELECT count(*) FROM member_notice").toInt() == 2;
    }));
    QVERIFY(WidgetDriver::waitFor([&] { return wholeReceipt(m_spooler->printed(), "CZ202612120001"); }, 10000));
    QVERIFY(PrintFixture::matchesGolden(m_spooler->printed(), "topup_e2e_58.bytes"));
    QVERIFY(m_till->dialogs.hasBanner(1, "充值成功!"));
    QVERIFY(m_till->dialogs.alerts.isEmpty());
}

void TestE2eTopUp::alipayThroughTheDemoGateway()
{
    QPointer<ClientPayForm> f = open(member(Zhao, "8800004", "赵雪", "80.00", "0"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    type(f, "tx_balance", "50");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    payAlipayByCode(f, "289000000000000001");
    QVERIFY(WidgetDriver::waitFor([&] { return !f; }, 10000));
    QCOMPARE(balanceOf(Zhao), 130.0);
    FilePeek db(m_till->officeDb());
    QCOMPARE(db.value("SELECT count(*) FROM pay_order WHERE pay_status = '1'").toInt(), 1);
    QCOMPARE(db.value("SELECT top_up_type FROM client_receive").toInt(), 3);
    QCOMPARE(PendingBills().count(), 0);
}

void TestE2eTopUp::failedSaves_data()
{
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("stored");   // the office stored the first post and the reply was lost
    QTest::addColumn<bool>("locked");   // it may have arrived: only the same top-up is sent again
    for (bool mobile : {false, true}) {
        const char *way = mobile ? "Alipay" : "cash";
        QTest::addRow("%s, text false", way) << mobile << R"({"IsSuccess":"false","Message":"网络繁忙"})" << false
                                             << mobile;
        QTest::addRow("%s, JSON true", way) << mobile << R"({"IsSuccess":true})" << true << true;
        QTest::addRow("%s, unreadable", way) << mobile << "<html>504</html>" << true << true;
    }
}

void TestE2eTopUp::failedSaves()
{
    QFETCH(bool, mobile);
    QFETCH(QString, reply);
    QFETCH(bool, stored);
    QFETCH(bool, locked);
    spoilFirstSave(reply, stored);
    QPointer<ClientPayForm> f = open(member(Zhao, "8800004", "赵雪", "80.00", "0"));
    if (mobile)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    type(f, "tx_balance", "20");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (mobile)
        payAlipayByCode(f, "289000000000000001");
    QVERIFY(WidgetDriver::waitFor([&] { return !m_till->dialogs.banners.isEmpty(); }, 10000));
    QVERIFY(f);
    // A save that may have arrived (its cause said when the link gave one).
    QVERIFY(mobile   ? m_till->dialogs.hasBannerStarting(3, "已收款，充值暂未保存成功")
            : locked ? m_till->dialogs.hasBannerStarting(3, "充值暂未保存成功")
                     : m_till->dialogs.hasBanner(3, "充值失败，请重试"));
    QCOMPARE(PendingBills().count(), locked ? 1 : 0);
    QCOMPARE(f->findChild<QLineEdit *>("tx_balance")->isReadOnly(), locked);

    // The cashier confirms again: a locked top-up is posted again without a question.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return !f; }, 10000));
    QCOMPARE(balanceOf(Zhao), 100.0);
    FilePeek db(m_till->officeDb());
    QCOMPARE(db.value("SELECT count(*) FROM client_receive").toInt(), 1);
    QCOMPARE(db.value("SELECT count(*) FROM pay_order").toInt(), mobile ? 1 : 0);
    QCOMPARE(m_till->dialogs.confirms.size(), locked ? 1 : 2);
    QCOMPARE(PendingBills().count(), 0);
}

void TestE2eTopUp::lostCashReplyKeptOrVoided_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("arrived");   // the office booked the first post, only its reply was lost
    QTest::newRow("kept, not arrived") << true << false;
    QTest::newRow("kept, arrived") << true << true;
    QTest::newRow("voided, not arrived") << false << false;
    QTest::newRow("voided, arrived") << false << true;
}

// A cash top-up whose reply was lost, closed by the cashier: kept, it is posted once more
// under its own key by the ledger (one credit, also when the first post had arrived);
// voided, it is never posted. Topping up again afterwards is another top-up.
void TestE2eTopUp::lostCashReplyKeptOrVoided()
{
    QFETCH(bool, keep);
    QFETCH(bool, arrived);
    spoilFirstSave(QString(), arrived);
    QPointer<ClientPayForm> f = open(member(Zhao, "8800004", "赵雪", "80.00", "0"));
    QSignalSpy over(f.data(), &ClientPayForm::SaveOver);
    type(f, "tx_balance", "20");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(f);
    QCOMPARE(PendingBills().count(), 1);
    const QString key = PendingBills().pending().first().value(wire::ReceiveKey).toString();
    QVERIFY(!key.isEmpty());

    m_till->dialogs.clear();
    m_till->dialogs.queueConfirmAnswer(keep ? 1 : 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!f);
    QCOMPARE(m_till->dialogs.confirms,
             QStringList{"本次充值保存未成功。保留待传：稍后自动上传一次；作废：不上传。"});
    QVERIFY(keep ? m_till->dialogs.hasBanner(2, "本次充值已保留，将自动上传")
                 : m_till->dialogs.hasBanner(2, "本次充值已作废，不会上传；如后台已收到此充值，请在后台冲回"));
    QCOMPARE(over.last().first().value<QJsonObject>().value("ps").toString(), QStringLiteral("close"));
    PendingBills ledger;
    QCOMPARE(ledger.entry(key).state, keep ? PendingBills::State::Waiting : PendingBills::State::Void);

    // A sending round (the selling window runs one when the dialog goes).
    ledger.postPending();
    FilePeek db(m_till->officeDb());
    QCOMPARE(db.value("SELECT count(*) FROM client_receive").toInt(), keep || arrived ? 1 : 0);
    QCOMPARE(balanceOf(Zhao), keep || arrived ? 100.0 : 80.0);
    QCOMPARE(PendingBills().count(), 0);
    if (keep)
        QCOMPARE(db.value("SELECT count(*) FROM receive_client_key WHERE client_key = ?", {key}).toInt(), 1);
}

void TestE2eTopUp::paidUnsavedPostedAtTheNextStart()
{
    // The office is out of reach for the save only: the money is taken, the save is not.
    EmbeddedBackOffice *office = &m_till->backOffice();
    MainControl::setChannel(
        [office](const QString &s, const QString &m, const QString &p, const QString &r) {
            return m == QLatin1String(wire::TopUpDocument.method) ? QString() : office->post(s, m, p, r);
        },
        [office] { return office->isReachable(); });
    QPointer<ClientPayForm> f = open(member(Zhao, "8800004", "赵雪", "80.00", "0"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    type(f, "tx_balance", "30");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    payAlipayByCode(f, "289000000000000001");
    QVERIFY(WidgetDriver::waitFor([&] { return !m_till->dialogs.banners.isEmpty(); }, 10000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!f);
    QCOMPARE(PendingBills().entries(PendingBills::State::Waiting).size(), 1);
    QCOMPARE(balanceOf(Zhao), 80.0);

    // The next start of the selling window sends what is kept, once.
    delete AppProperty::MainWin;
    AppProperty::MainWin = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    usePlainChannel(m_till->backOffice());   // the office reached as a new start reaches it
    auto *sale = new Sale;
    AppProperty::MainWin = sale;
    sale->show();
    m_sale = sale;
    QVERIFY(WidgetDriver::waitFor([] { return PendingBills().count() == 0; }, 10000));
    QCOMPARE(balanceOf(Zhao), 110.0);
    FilePeek db(m_till->officeDb());
    QCOMPARE(db.value("SELECT count(*) FROM client_receive").toInt(), 1);
    QCOMPARE(db.value("SELECT count(*) FROM pay_order").toInt(), 1);
}

// A counter process takes the money for a top-up, its save gets no answer, and it dies on
// the spot; the next start of the selling window books the top-up once.
void TestE2eTopUp::killedAfterAPaidFailure()
{
    if (qEnvironmentVariableIsSet("TOPUP_CHILD_HOME")) {
        AppProperty::HomeDir = qEnvironmentVariable("TOPUP_CHILD_HOME");
        UserLoginInfo *user = AppProperty::userLoginInfo;
        const QStringList ids = qEnvironmentVariable("TOPUP_CHILD_USER").split('|');
        user->ContactId = ids.value(0);
        user->SOBId = ids.value(1);
        user->UserId = ids.value(2);
        user->DeviceId = ids.value(3);
        EmbeddedBackOffice office(qEnvironmentVariable("TOPUP_CHILD_OFFICE"));
        MainControl::setChannel(
            [&office](const QString &s, const QString &m, const QString &p, const QString &r) {
                return m == QLatin1String(wire::TopUpDocument.method) ? QString() : office.post(s, m, p, r);
            },
            [] { return true; });
        ScriptedDialogs dialogs;
        RememberedPayWay::read(user->UserId);
        RememberedPayWay::remember(user->UserId, 2);
        QWidget opener;
        opener.resize(1024, 768);
        opener.show();
        auto *f = new ClientPayForm(member(Zhao, "8800004", "赵雪", "80.00", "0"), &opener);
        f->show();
        auto *amount = f->findChild<QLineEdit *>("tx_balance");
        QTest::keyClick(amount, Qt::Key_F3);
        amount->setText("40");
        f->findChild<QPushButton *>("Number_confirm")->click();
        auto *code = f->findChild<ScanCodePayForm *>()->findChild<QLineEdit *>("le_scanbarcode");
        code->setText("289000000000000001");
        QMetaObject::invokeMethod(code, "returnPressed");
        // Paid through the demo gateway; the save then goes unanswered.
        if (!WidgetDriver::waitFor([] { return PendingBills().count() == 1; }, 20000))
            ::_exit(3);
        ::abort();
    }
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    m_till->backOffice().close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOPUP_CHILD_HOME", m_till->home.path());
    env.insert("TOPUP_CHILD_OFFICE", m_till->home.filePath("office"));
    env.insert("TOPUP_CHILD_USER", QStringList{user->ContactId, user->SOBId, user->UserId, user->DeviceId}.join('|'));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"killedAfterAPaidFailure"});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(PendingBills().entries(PendingBills::State::Open).size(), 1);
    QCOMPARE(balanceOf(Zhao), 80.0);

    delete AppProperty::MainWin;
    AppProperty::MainWin = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *sale = new Sale;
    AppProperty::MainWin = sale;
    sale->show();
    m_sale = sale;
    QVERIFY(WidgetDriver::waitFor([] { return PendingBills().count() == 0; }, 10000));
    QCOMPARE(balanceOf(Zhao), 120.0);
    FilePeek db(m_till->officeDb());
    QCOMPARE(db.value("SELECT count(*) FROM client_receive").toInt(), 1);
    QCOMPARE(db.value("SELECT top_up_type FROM client_receive").toInt(), 3);
    QCOMPARE(db.value("SELECT count(*) FROM pay_order").toInt(), 1);
}

QString TestE2eTopUp::saleText(const char *name) const
{
    return WidgetDriver::findIn<QWidget>(m_sale, name)->property("text").toString();
}

void TestE2eTopUp::putOnTheBill(const QString &code)
{
    enterMember(m_sale, code);
    QTRY_VERIFY(!saleText("lbl_balance").isEmpty());
}

void TestE2eTopUp::fromTheSellingWindow_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("way");   // cash, alipay, close (Esc), refused (the save)
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("gift");
    QTest::addColumn<QString>("question");   // "" not checked
    QTest::addColumn<QStringList>("labels");   // balance, type, caption
    QTest::addColumn<double>("booked");

    const QString z = "e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d0";
    QTest::newRow("cash with gift") << "8800001" << z + "1" << "cash" << "100" << "10"
                                    << "确认为会员 张敏    现金充值100元，赠送10元？"
                                    << QStringList{"610.00", "1", "余额"} << 610.0;
    QTest::newRow("owes 30, tops up 50") << "8800002" << z + "2" << "cash" << "50" << ""
                                         << "会员 李强   欠款30.00元，本次充值将做抵消，抵消后该会员余额为20.00元，是否确认？"
                                         << QStringList{"20.00", "1", "余额"} << 20.0;
    QTest::newRow("owes 80, tops up 50") << "owes 80" << z + "4" << "cash" << "50" << "" << ""
                                         << QStringList{"30.00", "2", "欠款"} << -30.0;
    QTest::newRow("cents above 10000") << "8800006" << z + "6" << "cash" << "100" << "" << ""
                                       << QStringList{"12445.67", "1", "余额"} << 12445.67;
    QTest::newRow("alipay") << "8800004" << z + "4" << "alipay" << "50" << "" << ""
                            << QStringList{"130.00", "1", "余额"} << 130.0;
    QTest::newRow("closed") << "8800002" << z + "2" << "close" << "" << "" << ""
                            << QStringList{"30.00", "2", "欠款"} << -30.0;
    QTest::newRow("save refused") << "8800004" << z + "4" << "refused" << "20" << "" << ""
                                  << QStringList{"80.00", "1", "余额"} << 80.0;
}

// The member on the bill topped up from the member area's "充值": the dialog gets the member
// as the area shows it, and the area shows the balance the dialog reports.
void TestE2eTopUp::fromTheSellingWindow()
{
    QFETCH(QString, code);
    QFETCH(QString, id);
    QFETCH(QString, way);
    QFETCH(QString, amount);
    QFETCH(QString, gift);
    QFETCH(QString, question);
    QFETCH(QStringList, labels);
    QFETCH(double, booked);
    settleOnTheTwelfth();
    if (code == "owes 80") {
        FilePeek db(m_till->officeDb());
        QVERIFY(db.exec("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = 8000 WHERE client_id = ?", {id}));
        m_till->openBooks();
        code = "8800004";
    }
    if (way == "refused")
        spoilFirstSave(wire::failureText(QStringLiteral("网络繁忙")), false);
    putOnTheBill(code);
    const QStringList before{saleText("lbl_balance"), saleText("lblBalanceType"), saleText("lbl_balance_title")};
    const double bookedBefore = balanceOf(id);

    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(m_sale, "pb_topup"), Qt::LeftButton);
    QPointer<ClientPayForm> f = m_sale->findChild<ClientPayForm *>();
    QVERIFY(f);
    QVERIFY(f->isVisible());
    QCOMPARE(QApplication::focusWidget(), f->findChild<QLineEdit *>("tx_balance"));
    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(',');
    if (!shots.isEmpty())
        m_sale->grab().save(shots + "/topup_from_sale_" + tag + "_dialog.png");
    if (way == "close") {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!f);
    } else {
        if (way == "alipay")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        type(f, "tx_balance", amount);
        if (!gift.isEmpty())
            type(f, "tx_giving", gift);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (way == "alipay")
            payAlipayByCode(f, "289000000000000001");
        if (way == "refused") {
            QVERIFY(WidgetDriver::waitFor([&] { return m_till->dialogs.hasBanner(3, "充值失败，请重试"); }, 10000));
            QVERIFY(f);
        } else {
            QVERIFY(WidgetDriver::waitFor([&] { return !f; }, 10000));
        }
    }
    if (!question.isEmpty())
        QCOMPARE(m_till->dialogs.confirms, QStringList{question});
    const QStringList after{saleText("lbl_balance"), saleText("lblBalanceType"), saleText("lbl_balance_title")};
    if (!shots.isEmpty())
        m_sale->grab().save(shots + "/topup_from_sale_" + tag + "_after.png");
    QCOMPARE(after, labels);
    if (way == "close" || way == "refused")
        QCOMPARE(after, before);
    QCOMPARE(balanceOf(id), booked);
    FilePeek db(m_till->officeDb());
    QCOMPARE(db.value("SELECT count(*) FROM client_receive").toInt(), bookedBefore == booked ? 0 : 1);
    if (way == "alipay")
        QCOMPARE(db.value("SELECT count(*) FROM pay_order WHERE pay_status = '1'").toInt(), 1);
    if (QTest::currentDataTag() == QLatin1String("cash with gift")) {
        QVERIFY(WidgetDriver::waitFor([&] {
            return FilePeek(m_till->officeDb()).value("SELECT count(*) FROM member_notice").toInt() == 2;
        }));
        QVERIFY(WidgetDriver::waitFor([&] { return wholeReceipt(m_spooler->printed(), "CZ202612120001"); }, 10000));
        QVERIFY(PrintFixture::matchesGolden(m_spooler->printed(), "topup_e2e_58.bytes"));
    }
    if (f) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!f);
    }
}

// The settlement dialog's member pick and top-up reach the member area.
void TestE2eTopUp::checkoutReachesTheMemberArea()
{
    SellingCounter::scan("6902345678903");
    QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
    auto *checkout = m_sale->findChild<Checkout *>();
    QVERIFY(checkout);
    QJsonObject picked{{"ClientId", "e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d02"}, {"ClientCode", "8800002"},
                       {"ClientName", "李强"}, {"ClientState", 1}};
    emit checkout->chooseClientSig(&picked);
    QCOMPARE(saleText("clientName"), QStringLiteral("李强"));
    QTRY_COMPARE(saleText("lbl_balance"), QStringLiteral("30.00"));
    emit checkout->topUpSig(QJsonObject{{"Balance", 12.5}, {"state", true}});
    QCOMPARE(QStringList({saleText("lbl_balance"), saleText("lblBalanceType"), saleText("lbl_balance_title")}),
             QStringList({"12.50", "1", "余额"}));
}

// The dialog as a cashier sees it over the selling window, in both editions, and locked
// after a paid top-up whose save failed.
// The member's card panel, an edit saved from it and a cash top-up, with the program's own
// log handler writing the day's file: the lines are there, the member's card and phone only
// by their last four digits, the name, birthday and balance not at all.
void TestE2eTopUp::dayLogKeepsTheMemberOut()
{
    const QString zhou = "e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d06";   // 8800006, 周航, 15800158006, 7-7, 12345.67
    // The program's own debug lines (ctest switches them off), not Qt's.
    const QLoggingCategory::CategoryFilter filter = QLoggingCategory::installFilter([](QLoggingCategory *category) {
        if (qstrcmp(category->categoryName(), "default") == 0)
            category->setEnabled(QtDebugMsg, true);
    });
    const QtMessageHandler handler = qInstallMessageHandler(Logger::outputMessage);
    QFile day(Logger::logDir() + "/" + QDate::currentDate().toString("yyyy-MM-dd") + ".log");
    day.remove();

    QPointer<ClientInfo> card = new ClientInfo(zhou, m_sale);
    card->show();
    card->findChild<QPushButton *>("btn_edit")->click();
    auto *edit = card->findChild<editclientinfo *>();
    QVERIFY(edit);
    edit->findChild<QPushButton *>("save_btn")->click();
    QTRY_VERIFY(!card);

    QPointer<ClientPayForm> f = open(member(zhou, "8800006", "周航", "12345.67", "0"));
    type(f, "tx_balance", "20");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!f);
    QCOMPARE(balanceOf(zhou), 12365.67);

    qInstallMessageHandler(handler);
    QLoggingCategory::installFilter(filter);
    QVERIFY(day.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(day.readAll());
    QVERIFY(text.contains("即将保存的会员数据"));
    QVERIFY(text.contains("*******8006"));
    QVERIFY(text.contains(zhou));
    for (const char *secret : {"8800006", "15800158006", "周航", "12345.67", "12365.67", "ClientBirth",
                                  "\"Balance\"", "BalanceAmt", "RemainPreAmt", "余额:", "姓名：", "生日："})
        QVERIFY2(!text.contains(QString::fromUtf8(secret)),
                 qPrintable(text.split('\n').filter(QString::fromUtf8(secret)).join('\n')));
}

void TestE2eTopUp::screenshots()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    const QString rich = "e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d06";
    for (const QString &edition : {QStringLiteral("0"), QStringLiteral("1")}) {
        AppProperty::IsManyStores = edition;
        QPointer<ClientPayForm> f = open(member(rich, "8800006", "周航", "12345.67", "0"));
        type(f, "tx_giving", "20");
        QTest::qWait(150);
        QVERIFY(m_sale->grab().save(dir + (edition == "1" ? "/topup_dialog_chain.png" : "/topup_dialog.png")));
        delete f;
    }
    AppProperty::IsManyStores = "0";
    MainControl::setChannel([](const QString &, const QString &, const QString &, const QString &) { return QString(); },
                            [] { return true; });
    QPointer<ClientPayForm> f = open(member(Zhao, "8800004", "赵雪", "-30.00", "0"));
    type(f, "tx_balance", "50");
    QSignalSpy over(f.data(), &ClientPayForm::SaveOver);
    const QJsonObject paid{{wire::SuccessKey, true}};
    QMetaObject::invokeMethod(f, "slot_OnlinePayOver", Q_ARG(QJsonObject, paid));
    QTest::qWait(150);
    QVERIFY(m_sale->grab().save(dir + "/topup_dialog_paid_unsaved.png"));
    delete f;
    PendingBills ledger;
    for (const PendingBills::Entry &e : ledger.entries(PendingBills::State::Waiting))
        ledger.remove(e.key);
}

QTEST_MAIN(TestE2eTopUp)
#include "tst_e2e_topup.moc"
