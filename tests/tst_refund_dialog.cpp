// The refund dialog built as the return window builds it, with a request and nothing else to
// read: it asks the back office nothing and finds nothing on the window under it. What a
// return against a bill may give back through each tender follows the request's figures of
// the bill; a refused amount names its figures.
#include "MoneyRules/CheckoutMath.h"
#include "SaleCounter.h"
#include "SaleReturn/SaleReturnCheckOutRules.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

const QString Member = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01");

// A request against a bill paid cash|bank|stored value ("5|7|0"), as the return window
// hands it over, with the figures of the bill given as "key=value" pairs.
QJsonObject againstBill(const QString &due, const QString &paid, bool whole, const QStringList &figures = {})
{
    const QStringList p = paid.split('|');
    const auto id = [](const QString &amount, char c) { return amount.toDouble() > 0 ? QString(36, c) : QString(); };
    QJsonObject r{{"BillType", 2},         {"FAReceAmt", due},         {"ClientId", ""},
                  {"AllBillReturn", whole}, {"isRelate", true},         {"CashAmt", p[0].toDouble()},
                  {"BankAmt", p[1].toDouble()}, {"PreAmt", p[2].toDouble()}, {"CashAccountId", id(p[0], 'c')},
                  {"BankAccountId", id(p[1], 'b')}, {"PreAccountId", id(p[2], 'p')}, {"Balance", "0"}};
    for (const QString &figure : figures) {
        const QString key = figure.section('=', 0, 0);
        const QString value = figure.section('=', 1);
        if (value == "true" || value == "false")
            r.insert(key, value == "true");
        else if (key == "ClientId" || key == "ClientName" || key == "Balance")
            r.insert(key, value);
        else
            r.insert(key, value.toDouble());
    }
    return r;
}

// The dialog over a host of the return window's size, in a store with member stored value
// that lets a member owe.
struct RefundDesk {
    SaleCounter counter;
    QWidget host;
    QPointer<SaleReturnCheckOut> dialog;
    QList<QJsonObject> refunds;

    explicit RefundDesk(const QString &edition = QStringLiteral("0")) : counter(edition)
    {
        counter.settings.insert(QStringLiteral("IsAllowMemberOW"), QStringLiteral("1"));
        counter.writeStoreData();
        host.resize(1024, 768);
        host.show();
        QApplication::setActiveWindow(&host);
    }
    ~RefundDesk() { delete dialog; }

    // Opened as the return window opens it: shown, the first pay row focused and selected.
    void open(const QJsonObject &request)
    {
        dialog = new SaleReturnCheckOut(request, &host);
        QObject::connect(dialog, &SaleReturnCheckOut::checkoutAmt, [this](const QJsonObject &r) { refunds << r; });
        dialog->show();
        dialog->setFocus(Qt::OtherFocusReason);
        field(1)->setFocus(Qt::OtherFocusReason);
        field(1)->selectAll();
    }
    QLineEdit *field(int row) { return WidgetDriver::findIn<QLineEdit>(dialog, QStringLiteral("txPayType%1").arg(row)); }
    QString title(int row)
    {
        return WidgetDriver::findIn<QLabel>(dialog, QStringLiteral("txPayType%1Title").arg(row))->text();
    }
    // The rows the cashier sees: "现金 5.00 银联卡 1.00".
    QString rows()
    {
        QStringList shown;
        for (int row : {1, 2})
            if (!field(row)->isHidden())
                shown << title(row) + " " + field(row)->text();
        return shown.join(' ');
    }
    // The amount typed over the row's text, as the cashier types it.
    void type(int row, const QString &amount)
    {
        field(row)->setFocus(Qt::OtherFocusReason);
        field(row)->selectAll();
        QTest::keyClicks(field(row), amount);
    }
    // The cashier's way through the dialog: "F1".."F4" where the keys are, "1:"/"2:" and an
    // amount typed into that row after clearing it (Backspace over all of it).
    void walk(const QStringList &steps)
    {
        for (const QString &s : steps) {
            QWidget *focused = QApplication::focusWidget();
            if (s.startsWith('F')) {
                QTest::keyClick(focused ? focused : static_cast<QWidget *>(dialog),
                                Qt::Key(Qt::Key_F1 + s.mid(1).toInt() - 1));
                continue;
            }
            QLineEdit *edit = field(s.left(1).toInt());
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, s.mid(2));
        }
    }
    // Space where the focus is: the cashier's confirmation.
    void settle()
    {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : static_cast<QWidget *>(dialog), Qt::Key_Space);
    }
    QString lastBanner() const
    {
        return counter.dialogs.banners.isEmpty() ? QString() : counter.dialogs.banners.last().second;
    }
};

} // namespace

class TestRefundDialog : public QObject
{
    Q_OBJECT
private slots:
    void readsOnlyItsRequest();
    void knownRefundsLimitEachTender_data();
    void knownRefundsLimitEachTender();
    void unknownRefundsHoldEachTenderToItsShare_data();
    void unknownRefundsHoldEachTenderToItsShare();
    void memberStoredValueGoesBackToTheAccount_data();
    void memberStoredValueGoesBackToTheAccount();
    void storedValueBackIsNoArrears();
    void billOnTheAccountGivesBackToTheAccount_data();
    void billOnTheAccountGivesBackToTheAccount();
    void debtAlreadyClearedIsNoDebt_data();
    void debtAlreadyClearedIsNoDebt();
    void typedAmountStaysAsTyped_data();
    void typedAmountStaysAsTyped();
};

// Over a host with none of the return window's widgets and a back office that answers
// nothing: the member's name of the short-refund question is the request's, no bill is
// asked for again, and a request without the bill's figures (an older caller) reads as a
// bill with all it paid left.
void TestRefundDialog::readsOnlyItsRequest()
{
    RefundDesk desk;
    desk.open(againstBill("11.70", "11.7|0|0", false,
                          {"ClientId=" + Member, "ClientName=张敏", "Balance=20", "BillTookAmt=11.7",
                           "BillLeftAmt=11.7", "OwedAmt=0", "RefundedKnown=true", "RefundedCashAmt=0",
                           "RefundedBankAmt=0", "RefundedPreAmt=0"}));
    QCOMPARE(desk.rows(), QStringLiteral("现金 11.70"));
    desk.type(1, "1");
    desk.settle();
    QCOMPARE(desk.counter.dialogs.confirms,
             QStringList{QStringLiteral("【提醒内容】应退金额 11.70 元，实退金额 1.00 元，差额 10.70 元将记入会员张敏的账户余额，确认结算吗？")});
    QCOMPARE(desk.refunds.size(), 1);
    QCOMPARE(desk.refunds.first().value("CashAmt").toDouble(), 1.0);
    QCOMPARE(desk.refunds.first().value("ReceAmt").toDouble(), 1.0);
    QCOMPARE(desk.counter.office.count(wire::request::QuerySaleDetail.method), 0);

    // No figures of the bill: what it paid is what it has left, tender by tender.
    RefundDesk older;
    older.open(againstBill("12.00", "5|7|0", true));
    QCOMPARE(older.rows(), QStringLiteral("现金 5.00 银联卡 7.00"));
    older.type(1, "6");
    QCOMPARE(older.rows(), QStringLiteral("现金 6 银联卡 6.00"));
    older.settle();
    QCOMPARE(older.lastBanner(), QStringLiteral("【提醒内容】现金退款 6.00 元超出原单现金可退的 5.00 元，请调整退款方式。"));
    QVERIFY(older.refunds.isEmpty());
    older.type(1, "5");
    older.settle();
    QCOMPARE(older.refunds.size(), 1);
    QCOMPARE(older.refunds.first().value("CashAmt").toDouble(), 5.0);
    QCOMPARE(older.refunds.first().value("BankAmt").toDouble(), 7.0);
    QCOMPARE(older.counter.office.count(wire::request::QuerySaleDetail.method), 0);
}

// The bill's earlier refunds per tender, where the request carries them: each tender gives
// back at most what it paid less what it gave back, the proposal fills what is left.
void TestRefundDialog::knownRefundsLimitEachTender_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("refunded");   // cash|bank|pre
    QTest::addColumn<QString>("left");       // of the bill, after the earlier returns
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<QString>("typed");      // into the first row, then settled
    QTest::addColumn<QString>("refusal");
    QTest::newRow("second half after the card gave 6") << "6.00" << "5|7|0" << "0|6|0" << "6" << "现金 5.00 银联卡 1.00"
                                                      << "6"
                                                      << "【提醒内容】现金退款 6.00 元超出原单现金可退的 5.00 元，请调整退款方式。";
    QTest::newRow("cash used up") << "6.00" << "5|7|0" << "5|1|0" << "6" << "银联卡 6.00" << "" << "";
}

void TestRefundDialog::knownRefundsLimitEachTender()
{
    QFETCH(QString, due);
    QFETCH(QString, paid);
    QFETCH(QString, refunded);
    QFETCH(QString, left);
    QFETCH(QString, proposal);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    const QStringList r = refunded.split('|');
    RefundDesk desk;
    const double took = paid.section('|', 0, 0).toDouble() + paid.section('|', 1, 1).toDouble()
        + paid.section('|', 2, 2).toDouble();
    desk.open(againstBill(due, paid, false,
                          {"BillTookAmt=" + QString::number(took), "BillLeftAmt=" + left, "OwedAmt=0",
                           "RefundedKnown=true", "RefundedCashAmt=" + r[0], "RefundedBankAmt=" + r[1],
                           "RefundedPreAmt=" + r[2]}));
    QCOMPARE(desk.rows(), proposal);
    if (!typed.isEmpty()) {
        desk.type(1, typed);
        desk.settle();
        QCOMPARE(desk.lastBanner(), refusal);
        QVERIFY(desk.refunds.isEmpty());
        QVERIFY(desk.dialog);
    }
}

// The bill's refunds per tender not known (a detail reply without them, or a failed detail
// query): a half of the cash 5.00 + card 7.00 bill gives back each tender's half, so the card
// never gives back 6.00 of the 7.00 it paid twice; the cashier is told why 6.00 is refused.
void TestRefundDialog::unknownRefundsHoldEachTenderToItsShare_data()
{
    QTest::addColumn<QStringList>("figures");
    const QString took = QStringLiteral("BillTookAmt=12");
    QTest::newRow("first half, no refunded keys") << QStringList{took, "BillLeftAmt=12", "OwedAmt=0"};
    QTest::newRow("second half, no refunded keys") << QStringList{took, "BillLeftAmt=6", "OwedAmt=0"};
    QTest::newRow("second half, failed detail query")
        << QStringList{took, "BillLeftAmt=6", "OwedAmt=0", "RefundedKnown=false", "RefundedCashAmt=0",
                       "RefundedBankAmt=0", "RefundedPreAmt=0"};
}

void TestRefundDialog::unknownRefundsHoldEachTenderToItsShare()
{
    QFETCH(QStringList, figures);
    RefundDesk desk;
    desk.open(againstBill("6.00", "5|7|0", false, figures));
    QCOMPARE(desk.rows(), QStringLiteral("现金 2.50 银联卡 3.50"));
    desk.type(2, "6");
    QCOMPARE(desk.rows(), QStringLiteral("现金 0.00 银联卡 6"));
    desk.settle();
    QCOMPARE(desk.lastBanner(),
             QStringLiteral("【提醒内容】银联卡退款 6.00 元超出原单银联卡可退的 3.50 元（原单各支付方式已退金额不明，"
                            "按原单银联卡支付的 7.00 元占原单 12.00 元的比例退款），请调整退款方式。"));
    QVERIFY(desk.refunds.isEmpty());
    desk.type(2, "3.5");
    QCOMPARE(desk.rows(), QStringLiteral("现金 2.50 银联卡 3.5"));
    desk.settle();
    QCOMPARE(desk.refunds.size(), 1);
    QCOMPARE(desk.refunds.first().value("CashAmt").toDouble(), 2.5);
    QCOMPARE(desk.refunds.first().value("BankAmt").toDouble(), 3.5);
    QCOMPARE(desk.counter.office.count(wire::request::QuerySaleDetail.method), 0);
}

// 张敏's bill paid cash 10.00, card 13.00 and 10.00 from stored value: each tender comes back
// as it was paid, cash and card in the two rows, the stored value onto her account short of
// the amount due (asked, with the figures), whole or in parts, refunds known or not.
void TestRefundDialog::memberStoredValueGoesBackToTheAccount_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<QString>("booked");   // cash|bank|pre of the record; the rest short onto the account
    const QStringList member{"ClientId=" + Member, "ClientName=张敏", "Balance=50", "BillTookAmt=33", "OwedAmt=0"};
    const QStringList none{"RefundedKnown=true", "RefundedCashAmt=0", "RefundedBankAmt=0", "RefundedPreAmt=0"};
    QTest::newRow("whole") << "33.00" << true << member + none + QStringList{"BillLeftAmt=33"}
                           << "现金 10.00 银联卡 13.00" << "10.00|13.00|0.00";
    QTest::newRow("whole, no refunded keys") << "33.00" << true << member + QStringList{"BillLeftAmt=33"}
                                             << "现金 10.00 银联卡 13.00" << "10.00|13.00|0.00";
    QTest::newRow("a part") << "25.00" << false << member + none + QStringList{"BillLeftAmt=33"}
                            << "现金 10.00 银联卡 5.00" << "10.00|5.00|0.00";
    QTest::newRow("a part, no refunded keys") << "20.00" << false << member + QStringList{"BillLeftAmt=33"}
                                              << "现金 6.06 银联卡 7.88" << "6.06|7.88|0.00";
    QTest::newRow("the last part after cash and card")
        << "10.00" << false
        << member + QStringList{"BillLeftAmt=10", "RefundedKnown=true", "RefundedCashAmt=10", "RefundedBankAmt=13",
                                "RefundedPreAmt=0"}
        << "储值卡 10.00" << "0.00|0.00|10.00";
    QTest::newRow("the last part after a part short") << "13.00" << false
        << member + QStringList{"BillLeftAmt=13", "RefundedKnown=true", "RefundedCashAmt=6.06",
                                "RefundedBankAmt=7.88", "RefundedPreAmt=6.06"}
        << "现金 3.94 银联卡 5.12" << "3.94|5.12|0.00";
}

void TestRefundDialog::memberStoredValueGoesBackToTheAccount()
{
    QFETCH(QString, due);
    QFETCH(bool, whole);
    QFETCH(QStringList, figures);
    QFETCH(QString, proposal);
    QFETCH(QString, booked);
    RefundDesk desk;
    desk.open(againstBill(due, "10|13|10", whole, figures));
    QCOMPARE(desk.rows(), proposal);
    // Cash for the stored value is refused, saying where it goes; typed back as proposed, the
    // rows settle.
    const QString cash = desk.field(1)->text();
    const QString bank = desk.field(2)->text();
    if (desk.title(1) == QStringLiteral("现金")) {
        desk.type(1, QString::number(cash.toDouble() + 1));
        desk.settle();
        QVERIFY2(desk.lastBanner().contains(QStringLiteral("原单储值卡支付的 10.00 元只退回会员账户）")),
                 qPrintable(desk.lastBanner()));
        QVERIFY(desk.refunds.isEmpty());
        desk.type(1, cash);
        desk.type(2, bank);
        QCOMPARE(desk.rows(), proposal);
    }
    desk.settle();
    QCOMPARE(desk.refunds.size(), 1);
    const QJsonObject r = desk.refunds.first();
    QCOMPARE(SaleReturnRules::moneyText(r.value("CashAmt").toDouble()) + "|"
                 + SaleReturnRules::moneyText(r.value("BankAmt").toDouble()) + "|"
                 + SaleReturnRules::moneyText(r.value("PreAmt").toDouble()),
             booked);
    const double paidOut = r.value("CashAmt").toDouble() + r.value("BankAmt").toDouble() + r.value("PreAmt").toDouble();
    const double shortfall = CheckoutMath::money(due.toDouble() - paidOut);
    QCOMPARE(r.value("FAReceAmt").toDouble(), due.toDouble());
    if (shortfall > 0)
        QCOMPARE(desk.counter.dialogs.confirms,
                 QStringList{RefundTenders::shortfallQuestion(due.toDouble(), paidOut, QStringLiteral("张敏"))});
    else
        QVERIFY(desk.counter.dialogs.confirms.isEmpty());
}

// What goes back onto the account is the member's own money, not arrears: it goes short in a
// store that lets no member owe and for a member in arrears; any more short is still refused.
void TestRefundDialog::storedValueBackIsNoArrears()
{
    RefundDesk desk;
    desk.counter.settings.insert(QStringLiteral("IsAllowMemberOW"), QStringLiteral("0"));
    desk.counter.writeStoreData();
    desk.open(againstBill("33.00", "10|13|10", true,
                          {"ClientId=" + Member, "ClientName=张敏", "Balance=-5", "BillTookAmt=33", "BillLeftAmt=33",
                           "OwedAmt=0"}));
    QCOMPARE(desk.rows(), QStringLiteral("现金 10.00 银联卡 13.00"));
    desk.type(1, "9");
    desk.type(2, "13");
    QCOMPARE(desk.rows(), QStringLiteral("现金 9 银联卡 13"));
    desk.settle();
    QCOMPARE(desk.lastBanner(), QStringLiteral("【提醒内容】实退金额小于应退金额，不允许结算。"));
    QVERIFY(desk.refunds.isEmpty());
    desk.type(1, "10");
    desk.type(2, "13");
    QCOMPARE(desk.rows(), QStringLiteral("现金 10 银联卡 13"));
    desk.settle();
    QCOMPARE(desk.refunds.size(), 1);
    QCOMPARE(desk.refunds.first().value("ReceAmt").toDouble(), 23.0);
    QCOMPARE(desk.counter.dialogs.confirms,
             QStringList{QStringLiteral("【提醒内容】应退金额 33.00 元，实退金额 23.00 元，差额 10.00 元将记入会员张敏的账户余额，确认结算吗？")});
}

// 孙悦's water for 2.00, paid 0.00 and 2.00 owed: returned, its 2.00 go back onto her account
// (less owed), short of the amount due and asked, never as cash, in both editions. A bill that
// took nothing, of a caller that does not say what was owed, gives nothing back in money.
void TestRefundDialog::billOnTheAccountGivesBackToTheAccount_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QString>("refusal");
    const QStringList owed{"ClientId=" + Member, "ClientName=孙悦", "Balance=-2", "BillTookAmt=2", "BillLeftAmt=2",
                           "OwedAmt=2"};
    const QString noCash =
        QStringLiteral("【提醒内容】现金退款 2.00 元超出原单现金可退的 0.00 元（原单欠款 2.00 元只退回会员账户），请调整退款方式。");
    for (const char *edition : {"0", "1"}) {
        const QString name = QLatin1String(edition) == "1" ? "chain, " : "";
        QTest::newRow(qPrintable(name + "refunds known"))
            << edition
            << owed + QStringList{"RefundedKnown=true", "RefundedCashAmt=0", "RefundedBankAmt=0", "RefundedPreAmt=0"}
            << noCash;
        QTest::newRow(qPrintable(name + "no refunded keys")) << edition << owed << noCash;
        QTest::newRow(qPrintable(name + "nothing said of what was owed"))
            << edition << QStringList{"ClientId=" + Member, "ClientName=孙悦", "Balance=-2"}
            << QStringLiteral("【提醒内容】现金退款 2.00 元超出原单现金可退的 0.00 元，请调整退款方式。");
    }
}

void TestRefundDialog::billOnTheAccountGivesBackToTheAccount()
{
    QFETCH(QString, edition);
    QFETCH(QStringList, figures);
    QFETCH(QString, refusal);
    RefundDesk desk(edition);
    desk.open(againstBill("2.00", "0|0|0", true, figures));
    // Cash for it is refused, saying why.
    desk.type(1, "2");
    QCOMPARE(desk.rows(), QStringLiteral("现金 2"));
    desk.settle();
    QCOMPARE(desk.lastBanner(), refusal);
    QVERIFY(desk.refunds.isEmpty());
    if (!figures.contains(QStringLiteral("OwedAmt=2")))
        return;
    // Proposed as nothing paid out, the 2.00 short onto the account, asked.
    desk.dialog->deleteLater();
    QTRY_VERIFY(!desk.dialog);
    desk.open(againstBill("2.00", "0|0|0", true, figures));
    QCOMPARE(desk.rows(), QStringLiteral("现金 0.00"));
    desk.counter.dialogs.clear();
    desk.settle();
    QCOMPARE(desk.counter.dialogs.confirms,
             QStringList{QStringLiteral("【提醒内容】应退金额 2.00 元，实退金额 0.00 元，差额 2.00 元将记入会员孙悦的账户余额，确认结算吗？")});
    QCOMPARE(desk.refunds.size(), 1);
    const QJsonObject r = desk.refunds.first();
    QCOMPARE(r.value("payType").toString(), QStringLiteral("1"));
    QCOMPARE(r.value("CashAmt").toDouble(), 0.0);
    QCOMPARE(r.value("BankAmt").toDouble(), 0.0);
    QCOMPARE(r.value("PreAmt").toDouble(), 0.0);
    QCOMPARE(r.value("ReceAmt").toDouble(), 0.0);
    QCOMPARE(r.value("FAReceAmt").toDouble(), 2.0);
}

// 孙悦's bill of 10.00: 1.00 in cash, 4.00 from stored value, 5.00 owed; half of it came back
// onto her account. What went back cleared her debt on the bill first, as the back office
// books it: the second half gives her stored value back through its row and speaks of no
// debt already cleared, whether the office says what it cleared or not; where it cleared
// less (a top-up had paid part of the debt), the rest of the debt still only clears.
void TestRefundDialog::debtAlreadyClearedIsNoDebt_data()
{
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QString>("rows");      // as proposed
    QTest::addColumn<QString>("refusal");   // of all of it onto stored value
    const QStringList half{"ClientId=" + Member, "ClientName=孙悦", "BillTookAmt=10", "BillLeftAmt=5", "OwedAmt=5",
                           "RefundedKnown=true", "RefundedCashAmt=0", "RefundedBankAmt=0", "RefundedPreAmt=5"};
    const QString beyond4 = QStringLiteral("【提醒内容】储值卡退款 5.00 元超出原单储值卡可退的 4.00 元，请调整退款方式。");
    // She still owes 30.00 of other bills.
    QTest::newRow("the office says it cleared the debt")
        << half + QStringList{"Balance=-30", "RefundedOwedAmt=5"} << "储值卡 4.00 现金 1.00" << beyond4;
    QTest::newRow("the office says nothing of it") << half + QStringList{"Balance=-30"} << "储值卡 4.00 现金 1.00"
                                                   << beyond4;
    QTest::newRow("the office cleared less")
        << half + QStringList{"Balance=-30", "RefundedOwedAmt=2"} << "储值卡 1.00 现金 1.00"
        << QStringLiteral("【提醒内容】储值卡退款 5.00 元超出原单储值卡可退的 1.00 元（原单欠款 3.00 元只冲减会员欠款，不退款），请调整退款方式。");
    // A top-up paid all she owed: nothing is left to clear.
    QTest::newRow("she owes nothing") << half + QStringList{"Balance=14.2", "RefundedOwedAmt=2"}
                                      << "储值卡 4.00 现金 1.00" << beyond4;
}

void TestRefundDialog::debtAlreadyClearedIsNoDebt()
{
    QFETCH(QStringList, figures);
    QFETCH(QString, rows);
    QFETCH(QString, refusal);
    RefundDesk desk;
    desk.open(againstBill("5.00", "1|0|4", false, figures));
    QCOMPARE(desk.rows(), rows);
    desk.settle();
    QCOMPARE(desk.lastBanner(), QString());
    QCOMPARE(desk.refunds.size(), 1);
    const QStringList shown = rows.split(' ');
    QCOMPARE(desk.refunds.first().value("PreAmt").toDouble(), shown[1].toDouble());
    QCOMPARE(desk.refunds.first().value("CashAmt").toDouble(), shown[3].toDouble());
    // All of it onto stored value (the cash dropped) is refused, naming only a debt still owed.
    desk.dialog->deleteLater();
    QTRY_VERIFY(!desk.dialog);
    desk.open(againstBill("5.00", "1|0|4", false, figures));
    desk.walk({"F1"});
    QCOMPARE(desk.rows(), QStringLiteral("储值卡 5.00"));
    desk.settle();
    QCOMPARE(desk.lastBanner(), refusal);
    QCOMPARE(desk.refunds.size(), 1);
}

// A free return's refund split by the cashier: the row typed over (cleared first, or an
// amount under a yuan, which starts with "0") keeps what is typed and the other row takes the
// rest of the amount due; the refund gives back exactly the rows. Either row, cash beside a
// card or beside stored value, in both editions.
void TestRefundDialog::typedAmountStaysAsTyped_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("member");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("rows");
    QTest::newRow("chain, split, cash typed") << "1" << true << "68.40" << QStringList{"F4", "1:16.34"}
                                              << "现金 16.34 银联卡 52.06";
    QTest::newRow("chain, card, then split, cash typed") << "1" << false << "4.50" << QStringList{"F2", "F4", "1:2"}
                                                         << "现金 2 银联卡 2.50";
    QTest::newRow("single, card added, cash under a yuan") << "0" << false << "4.50" << QStringList{"F4", "F2", "1:0.50"}
                                                           << "现金 0.50 银联卡 4.00";
    QTest::newRow("single, card added, card typed") << "0" << false << "105.00" << QStringList{"F4", "F2", "2:54.60"}
                                                    << "现金 50.40 银联卡 54.60";
    QTest::newRow("single, stored value, cash added and typed")
        << "0" << true << "4.50" << QStringList{"F4", "F1", "2:0.50"} << "储值卡 4.00 现金 0.50";
}

void TestRefundDialog::typedAmountStaysAsTyped()
{
    QFETCH(QString, edition);
    QFETCH(bool, member);
    QFETCH(QString, due);
    QFETCH(QStringList, steps);
    QFETCH(QString, rows);
    RefundDesk desk(edition);
    QJsonObject request{{"BillType", 2}, {"FAReceAmt", due}, {"ClientId", member ? Member : QString()},
                        {"ClientName", member ? QStringLiteral("陈静") : QString()}, {"AllBillReturn", false},
                        {"isRelate", false}, {"Balance", "0"}};
    desk.open(request);
    desk.walk(steps);
    QCOMPARE(desk.rows(), rows);
    desk.settle();
    QCOMPARE(desk.counter.dialogs.banners.size(), 0);
    QCOMPARE(desk.refunds.size(), 1);
    const QJsonObject r = desk.refunds.first();
    double cash = 0, card = 0, stored = 0;
    const QStringList shown = rows.split(' ');
    for (int i = 0; i + 1 < shown.size(); i += 2)
        (shown[i] == QStringLiteral("现金") ? cash : shown[i] == QStringLiteral("银联卡") ? card : stored) =
            shown[i + 1].toDouble();
    QCOMPARE(r.value("CashAmt").toDouble(), cash);
    QCOMPARE(r.value("BankAmt").toDouble(), card);
    QCOMPARE(r.value("PreAmt").toDouble(), stored);
    QCOMPARE(r.value("ReceAmt").toDouble(), due.toDouble());
}

QTEST_MAIN(TestRefundDialog)
#include "tst_refund_dialog.moc"
