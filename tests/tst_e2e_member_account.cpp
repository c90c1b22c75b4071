// A member's account as the back office keeps it (what the store holds for the member less
// what the member owes), end to end on the embedded back office in both editions (store001,
// branch001) through the real windows:
// - every settled bill books the tenders the rows showed, and the member's account moves
//   only by the stored value the rows showed and by arrears the dialog asked about; a member
//   whose account holds money runs no arrears, in either edition;
// - stored value of a bill the counter keeps for sending is no longer the member's to spend:
//   the settlement's member list shows the account less it, the settlement takes no more,
//   and the kept bill is booked when it is sent;
// - the top-up window opened from the settlement's "没有余额" question has the keys while it
//   is open.
// Also the ledger's part of the rule, without a window.
#include "AppProperty.h"
#include "Client/ClientPayForm.h"
#include "Client/SelectClientCheckOut.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "KolvarineConfirm.h"
#include "Ledger/MemberAccount.h"
#include "Ledger/PendingBills.h"
#include "MemberField.h"
#include "MoneyRules/CheckoutMath.h"
#include "PayDialogDriver.h"
#include "PrintFixture.h"
#include "RewrittenOffice.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "ScriptedDialogs.h"
#include "StringUtil.h"
#include "StrokeGuard.h"
#include "TestHome.h"
#include "WidgetDriver.h"
#include "WindowKeys.h"
#include "Wire.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QQueue>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using namespace CheckoutMath;

namespace {

const QString WaterCase = QStringLiteral("6902345678910");   // 22.00
const QString Water = QStringLiteral("6902345678903");       // 2.00
const QString Zhao = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d04");   // 8800004, 80.00, 95 %
const QString Li = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d02");     // 8800002, owes 30.00

const QString CardHoldsMoney = QStringLiteral("【提醒内容】储值卡有余额，不允许欠款结算");
const QString PaidShort = QStringLiteral("【提醒内容】实付金额小于应付金额，不允许结算。");

QString cents(double value)
{
    return QString::number(value, 'f', 2);
}

// Once a box over the till has gone, the keyboard is the till's again (the box gives it back
// as it goes).
bool tillHasTheKeyboard()
{
    QWidget *till = AppProperty::MainWin;
    return till && QTest::qWaitFor([till] { return QApplication::activeWindow() == till; }, 30000);
}

// A key whose press opens a box that a key answers: pressed, then let go once the box has
// gone and the till has the keyboard again.
void strokeThroughBox(int key)
{
    windowKey(QEvent::KeyPress, key);
    QVERIFY(tillHasTheKeyboard());
    windowKey(QEvent::KeyRelease, key);
}

// Notices recorded as ScriptedDialogs does; every question is shown in the real box on the
// screen and answered by the next queued key, pressed where the box has the keyboard and let
// go after the box has gone (a question with no key left is closed unanswered).
class KeyedBoxes : public ScriptedDialogs
{
public:
    QQueue<int> keys;

    int confirm(const QString &text, const QString &yesText, const QString &noText) override
    {
        confirms << text;
        KolvarineConfirm box(text, yesText, noText, DialogDriver::boxParent());
        int pressed = 0;
        QTimer::singleShot(0, &box, [this, &box, &pressed] {
            const bool ready = QTest::qWaitFor([&box] {
                return box.isActiveWindow() && qobject_cast<QPushButton *>(QApplication::focusWidget())
                       && box.isAncestorOf(QApplication::focusWidget());
            });
            if (ready && !keys.isEmpty()) {
                pressed = keys.dequeue();
                windowKey(QEvent::KeyPress, pressed);
            }
            if (box.isVisible())
                box.done(QDialog::Rejected);   // never leave the test hanging in the box
        });
        const int answer = box.exec() == QDialog::Accepted ? 1 : 0;
        if (pressed) {
            QTimer::singleShot(0, [pressed] {
                if (tillHasTheKeyboard())
                    windowKey(QEvent::KeyRelease, pressed);
            });
        }
        return answer;
    }
};

} // namespace

class TestE2eMemberAccount : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void ledgerHolds_data();
    void ledgerHolds();
    void accountMovesOnlyAsShown_data();
    void accountMovesOnlyAsShown();
    void keptBillCountsAgainstTheMemberList();
    void topUpFromNoBalanceTakesTheKeys();

private:
    Sale *logIn(const QString &account, bool allowArrears = true, bool keyedBoxes = false);
    bool putMember(const QString &code);
    QPointer<Checkout> openCheckout();
    double account(const QString &code) const;
    int bills() const;
    QJsonObject lastBill() const;
    QString saleText(const char *name) const;

    // Shared: it deletes the fixture as the kind it was made (with KeyedBoxes or not).
    std::shared_ptr<CounterFixture> m_till;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    QPointer<Sale> m_sale;
};

void TestE2eMemberAccount::initTestCase()
{
    StrokeGuard::install();   // as the program does before its first window
}

void TestE2eMemberAccount::cleanup()
{
    if (m_sale)
        m_till->logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_till.reset();
}

Sale *TestE2eMemberAccount::logIn(const QString &accountName, bool allowArrears, bool keyedBoxes)
{
    m_till.reset();
    if (keyedBoxes)
        m_till = std::make_shared<CounterFixtureOf<KeyedBoxes>>();
    else
        m_till = std::make_shared<CounterFixture>();
    m_spooler = PrintFixture::installReceiptSpooler();
    {
        // The store's settings reach the counter with the data it synchronises at login.
        FilePeek db(m_till->officeDb());
        if (!db.exec("UPDATE sys_config SET value = ? WHERE code = 'IsAllowMemberOW'", {allowArrears ? "1" : "0"}))
            return nullptr;
    }
    m_sale = m_till->logIn(accountName);
    return m_sale;
}

QString TestE2eMemberAccount::saleText(const char *name) const
{
    return WidgetDriver::findIn<QWidget>(m_sale, name)->property("text").toString();
}

bool TestE2eMemberAccount::putMember(const QString &code)
{
    enterMember(m_sale, code);
    // The balance comes with the member's details, after the name: the dialog reads it.
    return WidgetDriver::waitFor([this] {
        return !saleText("clientName").isEmpty() && !saleText("lbl_balance").isEmpty();
    });
}

QPointer<Checkout> TestE2eMemberAccount::openCheckout()
{
    auto *scan = WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Space);
    return m_sale->findChild<Checkout *>();
}

double TestE2eMemberAccount::account(const QString &code) const
{
    FilePeek db(m_till->officeDb());
    return db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_code = ?", {code}).toDouble();
}

int TestE2eMemberAccount::bills() const
{
    return FilePeek(m_till->officeDb()).value("SELECT count(*) FROM sale_bill").toInt();
}

QJsonObject TestE2eMemberAccount::lastBill() const
{
    FilePeek db(m_till->officeDb());
    return StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill ORDER BY rowid DESC LIMIT 1").toString());
}

// ---- the ledger's part ----

void TestE2eMemberAccount::ledgerHolds_data()
{
    // Documents of the ledger: kind, state, member, due, paid, stored value.
    QTest::addColumn<QList<QVariantList>>("documents");
    QTest::addColumn<double>("held");   // for the member "m1"
    const auto doc = [](const char *kind, PendingBills::State state, const char *member, double due, double paid,
                        double storedValue) {
        return QVariantList{kind, int(state), member, due, paid, storedValue};
    };
    using S = PendingBills::State;
    QTest::newRow("nothing kept") << QList<QVariantList>{} << 0.0;
    QTest::newRow("a kept stored-value sale") << QList<QVariantList>{doc("sale", S::Waiting, "m1", 11.2, 11.2, 11.2)}
                                              << 11.2;
    QTest::newRow("the cart's sale not saved yet") << QList<QVariantList>{doc("sale", S::Open, "m1", 5, 5, 3)} << 3.0;
    QTest::newRow("stored value and arrears") << QList<QVariantList>{doc("sale", S::Waiting, "m1", 10, 8, 6)} << 8.0;
    QTest::newRow("cash with change owes nothing")
        << QList<QVariantList>{doc("sale", S::Waiting, "m1", 10, 10, 0)} << 0.0;
    QTest::newRow("two sales, one of another member")
        << QList<QVariantList>{doc("sale", S::Waiting, "m1", 4, 4, 4), doc("sale", S::Waiting, "m2", 9, 9, 9),
                               doc("sale", S::Open, "m1", 2.5, 2, 0)}
        << 4.5;
    QTest::newRow("refused and voided sales hold nothing")
        << QList<QVariantList>{doc("sale", S::Refused, "m1", 4, 4, 4), doc("sale", S::Void, "m1", 9, 9, 9)} << 0.0;
    QTest::newRow("a kept top-up is not spent before it is booked")
        << QList<QVariantList>{doc("topup", S::Waiting, "m1", 0, 0, 0)} << 0.0;
}

void TestE2eMemberAccount::ledgerHolds()
{
    QFETCH(QList<QVariantList>, documents);
    QFETCH(double, held);
    TestHome home;
    PendingBills ledger(home.filePath("ledger.db"));
    QVERIFY(ledger.isOpen());
    int n = 0;
    for (const QVariantList &d : documents) {
        const QString key = QStringLiteral("key-%1").arg(++n);
        const bool sale = d.at(0).toString() == "sale";
        QJsonObject document{{"ClientId", d.at(2).toString()}, {"FAReceAmt", d.at(3).toDouble()},
                             {"ReceAmt", d.at(4).toDouble()}, {"PreAmt", d.at(5).toDouble()}};
        if (sale) {
            document.insert(wire::BillKey, key);
        } else {
            document.insert(wire::ReceiveKey, key);
            document.insert(wire::TopUpDocument.amountKey, 50.0);
        }
        QVERIFY(ledger.open(sale ? PendingBills::saleKind() : PendingBills::topUpKind(), document));
        QVERIFY(ledger.setState(key, PendingBills::State(d.at(1).toInt())));
    }
    QCOMPARE(cents(MemberAccount::held(ledger, "m1")), cents(held));
    QCOMPARE(cents(MemberAccount::counterAccount(20.0, MemberAccount::held(ledger, "m1"))), cents(20.0 - held));
    QCOMPARE(MemberAccount::held(ledger, QString()), 0.0);
    QCOMPARE(MemberAccount::spendable(-3), 0.0);
    QCOMPARE(MemberAccount::spendable(3), 3.0);
}

// ---- a member's account and the settled bill ----

void TestE2eMemberAccount::accountMovesOnlyAsShown_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("before");      // the member's account; empty: a guest bill
    QTest::addColumn<bool>("allowArrears");   // the store's "IsAllowMemberOW"
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("outcome");     // the tenders booked, "+arrears" when owed; else the refusal
    const auto row = [](const char *account, const char *name, const char *before, bool allow,
                        const QStringList &steps, const QString &outcome) {
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(account) == "branch001" ? "chain" : "single",
                                                              name)))
            << account << before << allow << steps << outcome;
    };
    // Two cases of water: 41.80 for 赵雪 (95 %) in store001, for 陈静 at her rank in branch001.
    const char *single = "store001";
    row(single, "balance, stored value pays in full", "100", true, {}, "3");
    row(single, "balance, cash in full", "100", true, {"F1"}, "1");
    row(single, "balance, cash and card", "100", true, {"F1", "F4", "F2", "1:10"}, "12");
    row(single, "balance, cash short, arrears allowed", "100", true, {"F1", "1:1"}, CardHoldsMoney);
    row(single, "balance, cash short, no arrears", "100", false, {"F1", "1:1"}, PaidShort);
    row(single, "short balance, stored value and cash", "30", true, {"q:cancel_btn"}, "31");
    row(single, "short balance, all of it and short cash", "30", true, {"q:cancel_btn", "2:1", "1:30"}, "31+arrears");
    row(single, "short balance, part of it and short cash", "30", true, {"q:cancel_btn", "2:1", "1:20"},
        CardHoldsMoney);
    row(single, "short balance, all of it, no arrears", "30", false, {"q:cancel_btn", "2:1", "1:30"}, PaidShort);
    row(single, "no balance, cash short", "0", true, {"1:1"}, "1+arrears");
    row(single, "no balance, cash short, no arrears", "0", false, {"1:1"}, PaidShort);
    row(single, "no balance, card in full", "0", true, {"F2"}, "2");
    row(single, "owing, cash short", "-30", true, {"1:1"}, "1+arrears");
    row(single, "owing, cash and card short", "-30", true, {"F4", "F2", "1:10", "2:5"}, "12+arrears");
    row(single, "owing, cash in full", "-30", true, {}, "1");
    row(single, "guest, cash short", "", true, {"1:1"}, PaidShort);
    // The chain till offers no stored value, but the member's account is the same account.
    const char *chain = "branch001";
    row(chain, "balance, cash in full", "100", true, {}, "1");
    row(chain, "balance, cash short", "100", true, {"1:1"}, CardHoldsMoney);
    row(chain, "balance, split, card dropped, cash short", "100", true, {"F4", "F2", "1:10"}, CardHoldsMoney);
    row(chain, "balance, split, F3, cash short", "100", true, {"F4", "F3", "1:20"}, CardHoldsMoney);
    row(chain, "balance, cash and card", "100", true, {"F4", "1:10"}, "12");
    row(chain, "balance, cash short, no arrears", "100", false, {"1:1"}, PaidShort);
    row(chain, "no balance, cash short", "0", true, {"1:1"}, "1+arrears");
    row(chain, "no balance, cash short, no arrears", "0", false, {"1:1"}, PaidShort);
    row(chain, "owing, cash short", "-30", true, {"1:1"}, "1+arrears");
    row(chain, "owing, card in full", "-30", true, {"F2"}, "2");
    row(chain, "guest, cash and card", "", true, {"F4", "1:30"}, "12");
}

// A member's bill settled through the real dialog: what is booked is what the rows showed;
// arrears are booked only after the dialog asked about exactly that amount, and only when
// nothing is left in the member's account; the account moves by the stored value shown and
// the arrears asked, nothing else. A refused settlement books nothing and moves nothing.
void TestE2eMemberAccount::accountMovesOnlyAsShown()
{
    QFETCH(QString, store);
    QFETCH(QString, before);
    QFETCH(bool, allowArrears);
    QFETCH(QStringList, steps);
    QFETCH(QString, outcome);
    QVERIFY(logIn(store, allowArrears));
    const QString code = store == "branch001" ? QStringLiteral("9900001") : QStringLiteral("8800004");
    const bool member = !before.isEmpty();
    if (member) {
        const double b = before.toDouble();
        QVERIFY(FilePeek(m_till->officeDb())
                    .exec("UPDATE client SET pre_amt_cents = CAST(round(CAST(? AS DOUBLE PRECISION) * 100) AS BIGINT), rece_amt_cents = CAST(round(CAST(? AS DOUBLE PRECISION) * 100) AS BIGINT) WHERE client_code = ?",
                          {qMax(b, 0.0), qMax(-b, 0.0), code}));
        m_till->openBooks();   // the member's account as the test set it is the opening
        QVERIFY(putMember(code));
    }
    const double was = account(code);
    m_till->scan(WaterCase, 2);
    QPointer<Checkout> checkout = openCheckout();
    QVERIFY(checkout);
    for (const QString &s : steps)
        step(checkout, s);
    QVERIFY(!question());
    const PayScreen screen = readScreen(checkout);
    m_till->dialogs.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);   // an arrears question is answered "继续结算"
    const bool booked = !outcome.startsWith(QStringLiteral("【"));
    if (!booked) {
        QVERIFY2(m_till->dialogs.hasBanner(2, outcome), qPrintable(screen.rows));
        QVERIFY(m_till->dialogs.confirms.isEmpty());
        QVERIFY(checkout);
        QTest::qWait(50);
        QCOMPARE(bills(), 0);
        QCOMPARE(account(code), was);
        return;
    }
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    QTRY_COMPARE(bills(), 1);
    const QJsonObject bill = lastBill();

    // The tenders, each at its row's amount (cash less the change).
    QCOMPARE(bill.value("payType").toString(), screen.digits);
    QCOMPARE(bill.value("payType").toString(), outcome.section('+', 0, 0));
    const double change = screen.change > 0 ? screen.change : 0;
    const struct { int kind; const char *key; } keys[] = {{Cash, "CashAmt"}, {BankCard, "BankAmt"}, {ValueCard, "PreAmt"}};
    for (const auto &k : keys)
        QCOMPARE(cents(bill.value(k.key).toDouble()), cents(screen.amount.value(k.kind) - (k.kind == Cash ? change : 0)));
    if (store == "branch001")
        QVERIFY(!screen.digits.contains('3'));

    // The arrears: the shortfall the dialog asked about, and only with nothing left to spend.
    const double arrears =
        money(bill.value(wire::SaleDocument.amountKey).toDouble() - bill.value("ReceAmt").toDouble());
    QCOMPARE(arrears > 0, outcome.endsWith("+arrears"));
    if (arrears > 0) {
        QCOMPARE(m_till->dialogs.confirms, QStringList{arrearsQuestion(arrears)});
        QVERIFY(member && allowArrears);
        QCOMPARE(cents(MemberAccount::spendable(was - bill.value("PreAmt").toDouble())), cents(0));
    } else {
        QCOMPARE(m_till->dialogs.confirms, QStringList());
    }

    // The account: down by the stored value shown and the arrears asked, nothing else.
    if (member)
        QCOMPARE(cents(account(code)), cents(was - bill.value("PreAmt").toDouble() - arrears));
}

// ---- a kept bill's stored value ----

// 赵雪 (80.00): a bill of 76.00 paid from her stored value does not save and is kept for
// sending. A guest bill follows; at the settlement the stored-value key opens the member
// list, which shows her 4.00, not 80.00; picked, the settlement takes 4.00 from the card and
// no more. Then both bills are booked, the kept one too, and her account is 0.00.
void TestE2eMemberAccount::keptBillCountsAgainstTheMemberList()
{
    QVERIFY(logIn("store001"));
    auto office = std::make_unique<RewrittenOffice>(m_till->backOffice());
    office->add({wire::SaleDocument.method, QString(), QStringLiteral("<html>502 Bad Gateway</html>"), false});
    QVERIFY(putMember("8800004"));
    QCOMPARE(saleText("lbl_balance"), QStringLiteral("80.00"));
    QVERIFY(WidgetDriver::typeInto(m_sale, "noCodeCash", "80"));
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(m_sale, "noCodeCash"), Qt::Key_Return);
    QPointer<Checkout> c = openCheckout();
    QVERIFY(c);
    QCOMPARE(readScreen(c).rows, QStringLiteral("储值卡 76.00"));
    QVERIFY(QApplication::focusWidget());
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
    QCOMPARE(account("8800004"), 80.0);

    // A guest bill of 20.00, stored value asked for: the member list.
    QVERIFY(WidgetDriver::typeInto(m_sale, "noCodeCash", "20"));
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(m_sale, "noCodeCash"), Qt::Key_Return);
    c = openCheckout();
    QVERIFY(c);
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    QPointer<SelectClientCheckOut> picker = c->findChild<SelectClientCheckOut *>();
    QVERIFY(picker);
    auto *search = WidgetDriver::findIn<QLineEdit>(picker, "tx_search");
    QTRY_COMPARE(QApplication::focusWidget(), search);
    QTest::keyClicks(search, "8800004");
    QTest::keyClick(search, Qt::Key_Return);
    auto *table = WidgetDriver::findIn<QTableView>(picker, "clientTableView");
    QTRY_COMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("8800004"));
    QCOMPARE(table->model()->index(0, 4).data().toString(), QStringLiteral("4.00"));   // 余额
    QCOMPARE(table->model()->index(0, 5).data().toString(), QStringLiteral("0.00"));   // 欠款
    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!shots.isEmpty())
        m_sale->grab().save(shots + "/member_list_less_kept_bill.png");
    QVERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);   // picked
    QVERIFY(WidgetDriver::waitFor([&] { return picker.isNull(); }));
    // 19.00 at her rate: 4.00 from the card, and the question about a short balance.
    QTRY_VERIFY(question());
    question()->findChild<QPushButton *>("cancel_btn")->click();   // "组合支付"
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(readScreen(c).rows, QStringLiteral("储值卡 4.00|现金 15.00"));
    // The card takes no more than is left of it.
    step(c, "1:10");
    QCOMPARE(readScreen(c).rows, QStringLiteral("储值卡 4.00|现金 15.00"));
    if (!shots.isEmpty())
        m_sale->grab().save(shots + "/checkout_less_kept_bill.png");

    // The back office answers again: this bill, and the kept one, are booked.
    office.reset();
    QTest::keyClick(c, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return c.isNull(); }, 10000));
    QVERIFY(WidgetDriver::waitFor([] { return PendingBills().count() == 0; }, 10000));
    QCOMPARE(bills(), 2);
    FilePeek db(m_till->officeDb());
    QCOMPARE(db.value("SELECT count(*) FROM sale_bill WHERE client_id = ?", {Zhao}).toInt(), 2);
    QCOMPARE(db.value("SELECT sum(json_extract(bill_json, '$.PreAmt')) FROM sale_bill").toDouble(), 80.0);
    QCOMPARE(account("8800004"), 0.0);
    QVERIFY(!m_till->dialogs.hasBanner(3, QStringLiteral("会员储值卡余额不足，请改用其他方式付款")));
}

// ---- the top-up over the settlement ----

// 李强 (owes 30.00) on a bill of one water; Space, F3: "当前会员没有余额", Return (储值). The
// top-up window opens over the settlement with the keys: 20 typed is its amount, Tab, 5 its
// gift, Return asks to offset the debt, Return tops up once. The settlement beneath took none
// of the keys: its cash still reads the amount due, it asked nothing.
void TestE2eMemberAccount::topUpFromNoBalanceTakesTheKeys()
{
    QVERIFY(logIn("store001", true, true));
    auto *boxes = &static_cast<CounterFixtureOf<KeyedBoxes> *>(m_till.get())->questions();
    QVERIFY(putMember("8800002"));
    QCOMPARE(saleText("lbl_balance"), QStringLiteral("30.00"));
    m_till->scan(Water);
    QPointer<Checkout> c = openCheckout();
    QVERIFY(c);
    // The keyboard is the till's (a notice over it may have been the active window).
    m_sale->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), m_sale.data());
    QCoreApplication::processEvents();
    QTRY_COMPARE(QApplication::focusWidget(), c->findChild<QLineEdit *>("txPayType1"));
    QCOMPARE(readScreen(c).rows, QStringLiteral("现金 2.00"));

    boxes->keys << Qt::Key_Return;   // "储值"
    strokeThroughBox(Qt::Key_F3);
    QCOMPARE(boxes->confirms, QStringList{QStringLiteral("当前会员没有余额")});
    QPointer<ClientPayForm> topUp = c->findChild<ClientPayForm *>();
    QVERIFY(topUp);
    auto *amount = WidgetDriver::findIn<QLineEdit>(topUp, "tx_balance");
    auto *gift = WidgetDriver::findIn<QLineEdit>(topUp, "tx_giving");
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                 QStringLiteral("tx_balance"));
    QCOMPARE(QApplication::focusWidget(), amount);
    QCOMPARE(amount->selectedText(), amount->text());
    typeDigits("20");
    QCOMPARE(amount->text(), QStringLiteral("20"));
    stroke(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), gift);
    typeDigits("5");
    QCOMPARE(gift->text(), QStringLiteral("5"));
    QCOMPARE(readScreen(c).rows, QStringLiteral("现金 2.00"));
    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!shots.isEmpty())
        m_sale->grab().save(shots + "/topup_over_checkout.png");

    boxes->keys << Qt::Key_Return;   // offset the debt
    strokeThroughBox(Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return topUp.isNull(); }, 10000));
    // The settlement's own next question may already have come (on a slow machine it does):
    // its count is checked below.
    QVERIFY(boxes->confirms.size() >= 2);
    QVERIFY2(boxes->confirms.at(1).startsWith(QStringLiteral("会员 李强")), qPrintable(boxes->confirms.at(1)));
    FilePeek db(m_till->officeDb());
    QCOMPARE(db.value("SELECT count(*) FROM client_receive").toInt(), 1);
    QCOMPARE(db.value("SELECT amt_cur_receive_cents / 100.0 FROM client_receive").toDouble(), 20.0);
    QCOMPARE(db.value("SELECT fav_amt_cents / 100.0 FROM client_receive").toDouble(), 5.0);
    QCOMPARE(account("8800002"), -5.0);

    // The settlement: its cash untouched, no question of its own; the member still owes, so
    // stored value is asked about again and declined.
    QVERIFY(c);
    QVERIFY(!c->isSettling());
    QTRY_COMPARE(boxes->confirms.size(), 3);
    QCOMPARE(boxes->confirms.at(2), QStringLiteral("当前会员没有余额"));
    QCOMPARE(readScreen(c).rows, QStringLiteral("现金 2.00"));
    QCOMPARE(bills(), 0);
    QTest::qWait(200);
    QCOMPARE(db.value("SELECT count(*) FROM client_receive").toInt(), 1);
}

QTEST_MAIN(TestE2eMemberAccount)
#include "tst_e2e_member_account.moc"
