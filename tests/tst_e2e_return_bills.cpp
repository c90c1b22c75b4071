// Returns against bills as the books hold them, through the real return window and refund
// dialog on the embedded back office, in both editions where the bill allows:
//  - a bill whose lines took a cent more than the bill took (booked before the selling
//    window rounded once: a cola and a tissue pack at 95 %, a cola and chips at 90 %)
//    returned line by line in either order: every part is booked, the last one taking
//    exactly what is left, all of them what the bill took;
//  - a bill of 7 tissue packs under a full reduction that gave 9 points, returned as 5 and 2,
//    and a bill of 2 points returned in halves: the parts take back exactly what it gave;
//  - a bill left on the member's account (paid 0.00, 2.00 owed, a change of -2) opens like
//    any other and hands the refund dialog what was owed; a bill whose detail does not read
//    says so on the screen;
//  - what is left of a bill after earlier returns, told with and without the bill's refunds
//    per tender in its detail;
//  - the member's account shown and handed on as the counter holds it, less what its ledger
//    keeps unsent;
//  - a booked return names the account of every tender it used;
//  - a bill a member was let owe on, sold and settled through the real selling window (all of
//    it owed, or part paid in cash), returned whole and in parts: what was owed goes back onto
//    the member's account, never out in cash or by card, and the account ends where it began;
//  - the return receipt prints the member's account after the return: raised by the stored
//    value given back and by what went back short onto the account.
#include "BoDemoBills.h"
#include "BoRoutes.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "KolvarineAlert.h"
#include "Ledger/MemberAccount.h"
#include "Ledger/PendingBills.h"
#include "MemberField.h"
#include "OfficeBills.h"
#include "OneReplyReplaced.h"
#include "PayDialogDriver.h"
#include "PrintFixture.h"
#include "SharedTill.h"
#include "ReturnWindow.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "StringUtil.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>

using OfficeBills::addBill;
using OfficeBills::money;
using OfficeBills::SoldBill;
using OfficeBills::SoldLine;

namespace {

const char Cola[] = "6901234567892";     // 3.00
const char Chips[] = "6904567890125";    // 6.50
const char Tissue[] = "6907890123458";   // 15.90
const char Water[] = "6902345678903";    // 2.00
const char WaterBox[] = "6902345678910"; // 22.00

void closeTips()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<KolvarineAlert *>(top) && top->isVisible())
            top->close();
}

AddSaleReturnBySale *openReturn(Sale *sale)
{
    closeTips();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::setActiveWindow(sale);
    return ReturnWindow::open(sale);
}

// The bill's number typed into the window's scan box and Return: true when lines loaded.
bool loadBill(AddSaleReturnBySale *window, const QString &number)
{
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    scan->setFocus();
    QTest::keyClicks(scan, number);
    QTest::keyClick(scan, Qt::Key_Return);
    closeTips();
    return !WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model()->index(0, 10).data().toString().isEmpty();
}

// Only the rows wanted stay on the return, each with the count given (by the row's bar code).
void keepOnly(AddSaleReturnBySale *window, const QHash<QString, double> &counts)
{
    auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    const QAbstractItemModel *lines = table->model();
    int rows = 0;
    while (!lines->index(rows, 10).data().toString().isEmpty())
        ++rows;
    for (int row = rows - 1; row >= 0; --row) {
        const QString code = lines->index(row, 1).data().toString();
        const double want = counts.value(code, 0.0);
        table->setCurrentIndex(lines->index(row, 0));
        if (want == 0) {
            QTest::keyClick(scan, Qt::Key_Delete);
        } else if (want != lines->index(row, 4).data().toString().toDouble()) {
            QTest::keyClick(scan, Qt::Key_S, Qt::ControlModifier);
            auto *editor = window->findChild<SaleEditProduct *>();
            QVERIFY(editor);
            QVERIFY(WidgetDriver::typeInto(editor, "count", QString::number(want)));
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(!window->findChild<SaleEditProduct *>());
        }
        closeTips();
    }
}

// Space, and the refund settled as the dialog proposes it: true once the window has gone
// (booked).
bool settleAsProposed(CounterFixture &till, QPointer<AddSaleReturnBySale> window)
{
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Space);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    if (!dialog)
        return false;
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    const bool gone = WidgetDriver::waitFor([&] { return !window; }, 10000);
    if (!gone)
        qWarning() << "not booked:" << (till.dialogs.banners.isEmpty() ? QString() : till.dialogs.banners.last().second)
                   << till.dialogs.alerts;
    return gone;
}

// The member's account as the back office holds it: what it holds for the member less what
// the member owes.
double officeAccount(const QString &officeDb, const QString &code)
{
    return money(FilePeek(officeDb).value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_code = ?", {code}).toDouble());
}

// The member's balance on the receipt of that return number ("实时余额：…"), once it has
// printed; empty where the receipt has no such line.
QString printedBalance(const PrintFixture::FakeSpooler &spooler, const QString &returnNo)
{
    if (!WidgetDriver::waitFor([&] { return spooler.printed().contains(returnNo.toLatin1()); }, 10000))
        return QStringLiteral("(no receipt)");
    const QString text = QTextCodec::codecForName("GBK")->toUnicode(spooler.printed());
    // The receipt's head: from its title, past its number, to the time it was made.
    const int number = text.lastIndexOf(returnNo);
    const int from = text.lastIndexOf(QStringLiteral("销售退货单"), number);
    const QString head = text.mid(from, text.indexOf(QStringLiteral("下单时间"), number) - from);
    const QString caption = QStringLiteral("实时余额：");
    const int at = head.indexOf(caption);
    if (from < 0 || at < 0)
        return QString();
    return head.mid(at + caption.size()).section(QLatin1Char('\r'), 0, 0).trimmed();
}

} // namespace

class TestE2eReturnBills : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_till.rowStarts(); }
    void cleanup() { m_till.rowEnded(); }
    void cleanupTestCase() { m_till.reset(); }
    void lastPartOfABillFits_data();
    void lastPartOfABillFits();
    void pointsOfPartsAddUpToWhatTheBillGave_data();
    void pointsOfPartsAddUpToWhatTheBillGave();
    void billOnTheAccountOpens();
    void unreadableBillSaysSoOnTheScreen();
    void leftOfTheBillWithoutItsRefunds_data();
    void leftOfTheBillWithoutItsRefunds();
    void memberAccountAsTheCounterHoldsIt_data();
    void memberAccountAsTheCounterHoldsIt();
    void returnNamesTheAccountsOfItsTenders_data();
    void returnNamesTheAccountsOfItsTenders();
    void billSoldOnTheAccountGivesBackToIt_data();
    void billSoldOnTheAccountGivesBackToIt();
    void receiptTellsTheAccountAfterTheReturn_data();
    void receiptTellsTheAccountAfterTheReturn();
    void owedBillBackWhereArrearsAreNoLongerAllowed_data();
    void owedBillBackWhereArrearsAreNoLongerAllowed();

private:
    // The rows' till on the account, the office's demo bills in its books, and the bill
    // sold at another till of the store added to the office's books under a number of its
    // own (prefix and a count); nullptr where a step failed.
    Sale *logInWithBill(const QString &account, const QString &prefix, const SoldBill &sold, QString *number,
                        QString *saleId);

    SharedTill m_till;
    int m_bills = 0;
};

Sale *TestE2eReturnBills::logInWithBill(const QString &account, const QString &prefix, const SoldBill &sold,
                                        QString *number, QString *saleId)
{
    Sale *sale = m_till.logIn(account, QStringLiteral("1001"),
                              [](CounterFixture &till) { return bo::seedDemoSaleBills(till.officeDb()); });
    if (!sale)
        return nullptr;
    *number = prefix + QStringLiteral("%1").arg(++m_bills, 2, 10, QLatin1Char('0'));
    *saleId = addBill(m_till.till().officeDb(), account, *number, sold);
    if (saleId->isEmpty())
        return nullptr;
    m_till.till().openBooks();
    return sale;
}

void TestE2eReturnBills::lastPartOfABillFits_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("bill");
    QTest::addColumn<bool>("largestFirst");
    for (const char *account : {"store001", "branch001"})
        for (int bill = 0; bill < 2; ++bill)
            for (const bool largestFirst : {true, false})
                QTest::addRow("%s, %s, %s first", account, bill == 0 ? "cola and tissue at 95 %" : "cola and chips at 90 %",
                              largestFirst ? "largest" : "smallest")
                    << QString::fromLatin1(account) << bill << largestFirst;
}

void TestE2eReturnBills::lastPartOfABillFits()
{
    QFETCH(QString, account);
    QFETCH(int, bill);
    QFETCH(bool, largestFirst);
    SoldBill sold;
    sold.rate = bill == 0 ? 95 : 90;
    // The largest line took the cent the bill rounded away: the lines 17.96 and 8.56.
    if (bill == 0) {
        sold.lines = {{Cola, 1, 3, 2.85, 0}, {Tissue, 1, 15.9, 15.11, 0}};
        sold.booked = 17.95;
    } else {
        sold.lines = {{Cola, 1, 3, 2.7, 0}, {Chips, 1, 6.5, 5.86, 0}};
        sold.booked = 8.55;
    }
    QString number, saleId;
    Sale *sale = logInWithBill(account, QStringLiteral("XSCENT"), sold, &number, &saleId);
    QVERIFY(sale);
    CounterFixture &till = m_till.till();
    FilePeek db(till.officeDb());

    const QString largest = QString::fromLatin1(sold.lines.at(1).barCode);
    const QString smallest = QString::fromLatin1(sold.lines.at(0).barCode);
    const QStringList order = largestFirst ? QStringList{largest, smallest} : QStringList{smallest, largest};
    double refunded = 0;
    for (int part = 0; part < order.size(); ++part) {
        QPointer<AddSaleReturnBySale> window = openReturn(sale);
        QVERIFY(window);
        QVERIFY(loadBill(window, number));
        keepOnly(window, {{order.at(part), 1}});
        const double due = WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text().toDouble();
        const QJsonObject keys = TestSeam<AddSaleReturnBySale>::billKeys(*window);
        QCOMPARE(keys.value("BillTookAmt").toDouble(), sold.booked);
        QCOMPARE(money(keys.value("BillLeftAmt").toDouble()), money(sold.booked - refunded));
        // Never more than is left of the bill; the last part all of it.
        QVERIFY(due <= keys.value("BillLeftAmt").toDouble() + 1e-9);
        if (part == order.size() - 1)
            QCOMPARE(due, money(sold.booked - refunded));
        QVERIFY(settleAsProposed(till, window));
        refunded = money(refunded + due);
        QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE sale_id = ?", {saleId}).toInt(), part + 1);
    }
    QCOMPARE(money(db.value("SELECT sum(return_amt_cents) / 100.0 FROM sale_return WHERE sale_id = ?", {saleId}).toDouble()),
             sold.booked);
    QCOMPARE(db.value("SELECT bill_state FROM sale_bill WHERE sale_id = ?", {saleId}).toString(), QStringLiteral("2"));
}

void TestE2eReturnBills::pointsOfPartsAddUpToWhatTheBillGave_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("bill");
    QTest::addColumn<QStringList>("parts");   // per part, the count returned
    QTest::addColumn<QList<int>>("taken");
    // 赵雪's 7 tissue packs at 15.11 less a full reduction of 10.00: 95.77, 9 points.
    QTest::newRow("7 packs as 5 then 2") << "8800004" << 0 << QStringList{"5", "2"} << QList<int>{6, 3};
    QTest::newRow("7 packs as 2 then 5") << "8800004" << 0 << QStringList{"2", "5"} << QList<int>{2, 7};
    QTest::newRow("7 packs whole") << "8800004" << 0 << QStringList{"7"} << QList<int>{9};
    // 4 boxes of water at 5.00: 20.00, 2 points.
    QTest::newRow("2 points in halves") << "8800004" << 1 << QStringList{"2", "2"} << QList<int>{1, 1};
    QTest::newRow("2 points as 1 and 3") << "8800004" << 1 << QStringList{"1", "3"} << QList<int>{0, 2};
}

void TestE2eReturnBills::pointsOfPartsAddUpToWhatTheBillGave()
{
    QFETCH(QString, member);
    QFETCH(int, bill);
    QFETCH(QStringList, parts);
    QFETCH(QList<int>, taken);
    SoldBill sold;
    sold.member = member;
    if (bill == 0) {
        sold.lines = {{Tissue, 7, 15.11, 95.77, 5}};
        sold.fullRedu = 10;
        sold.points = 9;
    } else {
        sold.lines = {{WaterBox, 4, 5, 20, 0}};
        sold.points = 2;
    }
    QString number, saleId;
    Sale *sale = logInWithBill(QStringLiteral("store001"), QStringLiteral("XSPNT"), sold, &number, &saleId);
    QVERIFY(sale);
    CounterFixture &till = m_till.till();
    FilePeek db(till.officeDb());
    const double pointsBefore =
        db.value("SELECT total_points FROM client WHERE client_code = ?", {member}).toDouble();

    QList<int> got;
    for (const QString &count : parts) {
        QPointer<AddSaleReturnBySale> window = openReturn(sale);
        QVERIFY(window);
        QVERIFY(loadBill(window, number));
        keepOnly(window, {{QString::fromLatin1(sold.lines.at(0).barCode), count.toDouble()}});
        got << WidgetDriver::findIn<QLabel>(window, "integral")->text().toInt();
        QVERIFY(settleAsProposed(till, window));
    }
    QCOMPARE(got, taken);
    // As booked: the returns' points, and the member's account of them.
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE sale_id = ?", {saleId}).toInt(), parts.size());
    double booked = 0;
    for (const QVariantList &row : db.rows("SELECT return_json FROM sale_return WHERE sale_id = ?", {saleId}))
        booked += StringUtil::QStringToQJson(row.value(0).toString()).value("TotalPoints").toDouble();
    QCOMPARE(booked, sold.points);
    QCOMPARE(db.value("SELECT total_points FROM client WHERE client_code = ?", {member}).toDouble(),
             pointsBefore - sold.points);
}

// 孙悦 bought a water for 2.00 and paid nothing: the bill booked a change of -2 and 2.00 owed.
void TestE2eReturnBills::billOnTheAccountOpens()
{
    SoldBill sold;
    sold.member = QStringLiteral("8800005");
    sold.lines = {{Water, 1, 2, 2, 0}};
    sold.owed = 2;
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    QVERIFY(!addBill(till.officeDb(), "store001", "XSOWED01", sold).isEmpty());
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    till.dialogs.clear();
    QVERIFY(loadBill(window, "XSOWED01"));
    QVERIFY2(till.dialogs.banners.isEmpty(), qPrintable(till.dialogs.banners.value(0).second));
    QCOMPARE(ReturnWindow::codesAndCounts(WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model()),
             QStringList{QString::fromLatin1(Water) + " x1.000"});
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo")->text(), QStringLiteral("XSOWED01"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("2.00"));
    QCOMPARE(WidgetDriver::findIn<QPushButton>(window, "clientName")->text(), QStringLiteral("孙悦"));
    // What the refund dialog is told of the bill: it took 2.00, all of it owed.
    const QJsonObject keys = TestSeam<AddSaleReturnBySale>::billKeys(*window);
    QCOMPARE(keys.value("BillTookAmt").toDouble(), 2.0);
    QCOMPARE(keys.value("BillLeftAmt").toDouble(), 2.0);
    QCOMPARE(keys.value("OwedAmt").toDouble(), 2.0);
    QCOMPARE(keys.value("ClientName").toString(), QStringLiteral("孙悦"));
    QVERIFY(keys.value("RefundedKnown").toBool());
    QCOMPARE(keys.value("RefundedCashAmt").toDouble(), 0.0);
    QVERIFY(keys.contains("RefundedOwedAmt"));
    QCOMPARE(keys.value("RefundedOwedAmt").toDouble(), 0.0);
    till.dialogs.queueConfirmAnswer(1);
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Escape);
    QTRY_VERIFY(!window);
}

// A detail whose figures do not read: the window says so, and keeps what it showed.
void TestE2eReturnBills::unreadableBillSaysSoOnTheScreen()
{
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    OneReplyReplaced office(till.backOffice());
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, "XSDEMO01"));
    office.replace(wire::request::QuerySaleDetail.method, [](const QString &reply) {
        QJsonObject answer = StringUtil::QStringToQJson(reply);
        QJsonObject data = answer.value(wire::DataKey).toObject();
        data.insert("CashAmt", "一百");
        answer.insert(wire::DataKey, data);
        return StringUtil::QJsonToQString(answer);
    });
    till.dialogs.clear();
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClick(scan, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(scan, "XSDEMO03");
    QTest::keyClick(scan, Qt::Key_Return);
    QVERIFY(till.dialogs.hasBanner(3, QStringLiteral("数据异常，请稍后重试")));
    // XSDEMO01's lines stay, under their own number.
    QCOMPARE(ReturnWindow::codesAndCounts(WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model()),
             (QStringList{QString::fromLatin1(Cola) + " x2.000", QString::fromLatin1(Water) + " x1.000"}));
    QCOMPARE(scan->text(), QStringLiteral("XSDEMO01"));
    till.dialogs.queueConfirmAnswer(1);
    QTest::keyClick(scan, Qt::Key_Escape);
    QTRY_VERIFY(!window);
}

void TestE2eReturnBills::leftOfTheBillWithoutItsRefunds_data()
{
    QTest::addColumn<bool>("refundsSent");
    QTest::newRow("the back office sends the refunds per tender") << true;
    QTest::newRow("a back office that sends none") << false;
}

// XSDEMO08: three colas (9.00), two of them returned before. What is left of it is 3.00,
// told by the bill's refunds per tender where the detail sends them, else by its lines.
void TestE2eReturnBills::leftOfTheBillWithoutItsRefunds()
{
    QFETCH(bool, refundsSent);
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    OneReplyReplaced office(till.backOffice());
    if (!refundsSent)
        office.replace(wire::request::QuerySaleDetail.method, withoutRefundedKeys);
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, "XSDEMO08"));
    const QJsonObject keys = TestSeam<AddSaleReturnBySale>::billKeys(*window);
    QCOMPARE(keys.value("RefundedKnown").toBool(), refundsSent);
    QCOMPARE(keys.contains("RefundedCashAmt"), refundsSent);
    QCOMPARE(keys.contains("RefundedOwedAmt"), refundsSent);
    if (refundsSent)
        QCOMPARE(keys.value("RefundedCashAmt").toDouble(), 6.0);
    QCOMPARE(keys.value("BillTookAmt").toDouble(), 9.0);
    QCOMPARE(keys.value("BillLeftAmt").toDouble(), 3.0);
    QCOMPARE(keys.value("OwedAmt").toDouble(), 0.0);
    QCOMPARE(keys.value("ClientName").toString(), QString());
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("3.00"));
    till.dialogs.queueConfirmAnswer(1);
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Escape);
    QTRY_VERIFY(!window);
}

void TestE2eReturnBills::memberAccountAsTheCounterHoldsIt_data()
{
    QTest::addColumn<double>("held");   // what the counter's ledger keeps for 张敏, unsent
    QTest::newRow("nothing kept") << 0.0;
    QTest::newRow("a sale of 4.00 from stored value kept") << 4.0;
    QTest::newRow("more kept than the back office shows") << 1000.0;
}

// 张敏's bill XSDEMO06 (cash, card and stored value): her account shown and handed to the
// refund dialog is the back office's figure less what the counter's ledger keeps unsent.
void TestE2eReturnBills::memberAccountAsTheCounterHoldsIt()
{
    QFETCH(double, held);
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QString member = db.value("SELECT client_id FROM sale_bill WHERE sale_no = 'XSDEMO06' AND contact_id ="
                                    " (SELECT contact_id FROM store WHERE merchant_login = 'store001')")
                               .toString();
    QVERIFY(!member.isEmpty());
    const double office = money(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {member}).toDouble());
    const QString key = PendingBills::newClientKey();
    if (held > 0) {
        // A sale of hers settled on this counter, not yet booked: open in the ledger.
        PendingBills ledger;
        QVERIFY(ledger.open(PendingBills::saleKind(),
                            QJsonObject{{PendingBills::keyName(), key}, {"ClientId", member},
                                        {wire::SaleDocument.amountKey, held}, {"ReceAmt", held}, {"PreAmt", held}, {"payType", "3"}}));
    }
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, "XSDEMO06"));
    const double account = money(office - held);
    const QString type = WidgetDriver::findIn<QLabel>(window, "lblBalanceType")->text();
    const double shown = WidgetDriver::findIn<QLabel>(window, "lbl_balance")->text().toDouble();
    QCOMPARE(type == "2" ? -shown : shown, account);
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "lbl_balance_title")->text(),
             account < 0 ? QStringLiteral("欠款") : QStringLiteral("余额"));
    QCOMPARE(TestSeam<AddSaleReturnBySale>::billKeys(*window).value("Balance").toString().toDouble(), account);
    till.dialogs.queueConfirmAnswer(1);
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Escape);
    QTRY_VERIFY(!window);
    if (held > 0)
        QVERIFY(PendingBills().remove(key));
}

void TestE2eReturnBills::returnNamesTheAccountsOfItsTenders_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("tenders");   // the tender digits the return is expected to use
    for (const char *account : {"store001", "branch001"}) {
        // Cash 5.00 and card 7.00, whole.
        QTest::addRow("%s, cash and card", account) << account << "XSDEMO05" << "12";
        // Two colas and a water in cash.
        QTest::addRow("%s, cash", account) << account << "XSDEMO01" << "1";
    }
    // 张敏's cash 10.00, card 13.00 and stored value 10.00: the single store gives each back.
    QTest::addRow("store001, three tenders") << "store001" << "XSDEMO06" << "";
}

void TestE2eReturnBills::returnNamesTheAccountsOfItsTenders()
{
    QFETCH(QString, account);
    QFETCH(QString, bill);
    QFETCH(QString, tenders);
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn(account);
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QString contactId =
        db.value("SELECT contact_id FROM store WHERE merchant_login = ?", {account}).toString();
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, bill));
    QVERIFY(settleAsProposed(till, window));
    const QJsonObject booked = StringUtil::QStringToQJson(
        db.value("SELECT return_json FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toString());
    const QString payType = booked.value("payType").toString();
    if (!tenders.isEmpty())
        QCOMPARE(payType, tenders);
    // Every tender used names the store's account of it; a tender not used names none.
    const struct { QChar digit; const char *key; const char *tender; const char *amount; } accounts[] = {
        {'1', "CashAccountId", "cash", "CashAmt"}, {'2', "BankAccountId", "bank", "BankAmt"},
        {'3', "PreAccountId", "prepaid", "PreAmt"}};
    for (const auto &a : accounts) {
        const bool used = payType.contains(a.digit);
        QCOMPARE(booked.value(a.key).toString(), used ? bo::tenderAccountId(contactId, a.tender) : QString());
        if (!used)
            QCOMPARE(booked.value(a.amount).toDouble(), 0.0);
    }
}

void TestE2eReturnBills::billSoldOnTheAccountGivesBackToIt_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("bought");         // waters on the bill
    QTest::addColumn<QString>("cash");       // the cash the member handed over for it
    QTest::addColumn<QList<int>>("parts");   // the waters returned, part after part
    for (const char *account : {"store001", "branch001"}) {
        QTest::addRow("%s, a water, nothing paid, whole", account) << account << 1 << "0" << QList<int>{1};
        QTest::addRow("%s, two waters, nothing paid, one after the other", account)
            << account << 2 << "0" << QList<int>{1, 1};
        QTest::addRow("%s, two waters, 1.00 paid, whole", account) << account << 2 << "1" << QList<int>{2};
        QTest::addRow("%s, two waters, 1.00 paid, one after the other", account)
            << account << 2 << "1" << QList<int>{1, 1};
    }
}

// 孙悦 (store001) or 陈静 (branch001), nothing in her account, buys water through the selling
// window and pays less than is due ("欠款￥…，确认结算吗？" → 继续结算): her account owes
// the rest. The bill's number in the return window opens it; each part's refund goes back
// first onto her account, as much as she still owes on the bill, and only the rest in cash,
// never by card: no more cash than she handed over. Her account, at the back office and on
// the counter, ends where it began.
void TestE2eReturnBills::billSoldOnTheAccountGivesBackToIt()
{
    QFETCH(QString, account);
    QFETCH(int, bought);
    QFETCH(QString, cash);
    QFETCH(QList<int>, parts);
    const bool chain = account == QLatin1String("branch001");
    const QString code = chain ? QStringLiteral("9900001") : QStringLiteral("8800005");
    const QString name = chain ? QStringLiteral("陈静") : QStringLiteral("孙悦");
    CounterFixture till;
    // A member whose account holds money runs no arrears: hers holds nothing.
    QVERIFY(FilePeek(till.officeDb()).exec("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = 0 WHERE client_code = ?", {code}));
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn(account);
    QVERIFY(sale);
    const QString clientId =
        FilePeek(till.officeDb()).value("SELECT client_id FROM client WHERE client_code = ?", {code}).toString();
    QVERIFY(!clientId.isEmpty());

    // The sale, settled as the cashier does it.
    enterMember(sale, code);
    QVERIFY(WidgetDriver::waitFor([&] {
        return WidgetDriver::findIn<QWidget>(sale, "clientName")->property("text").toString() == name;
    }));
    till.scan(QString::fromLatin1(Water), bought);
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Space);
    QPointer<Checkout> checkout = sale->findChild<Checkout *>();
    QVERIFY(checkout);
    step(checkout, "1:" + cash);
    till.dialogs.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);   // the arrears question: 继续结算
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    FilePeek db(till.officeDb());
    const QJsonObject sold = StringUtil::QStringToQJson(
        db.value("SELECT bill_json FROM sale_bill WHERE client_id = ? ORDER BY rowid DESC LIMIT 1", {clientId}).toString());
    const QString saleNo = sold.value("SaleNo").toString();
    QVERIFY(!saleNo.isEmpty());
    const double due = sold.value(wire::SaleDocument.amountKey).toDouble();
    const double paid = cash.toDouble();
    const double owed = money(due - paid);
    QVERIFY(owed > 0);
    QCOMPARE(till.dialogs.confirms, QStringList{CheckoutMath::arrearsQuestion(owed)});
    QCOMPARE(sold.value("CashAmt").toDouble(), paid);
    QCOMPARE(officeAccount(till.officeDb(), code), -owed);
    QCOMPARE(MemberAccount::counterAccount(officeAccount(till.officeDb(), code), clientId), -owed);

    double owedLeft = owed, cashOut = 0, refunded = 0;
    int returned = 0;
    for (const int part : parts) {
        const double before = officeAccount(till.officeDb(), code);
        QPointer<AddSaleReturnBySale> window = openReturn(sale);
        QVERIFY(window);
        till.dialogs.clear();
        QVERIFY(loadBill(window, saleNo));
        QVERIFY2(till.dialogs.banners.isEmpty(), qPrintable(till.dialogs.banners.value(0).second));
        QCOMPARE(WidgetDriver::findIn<QPushButton>(window, "clientName")->text(), name);
        // Her account as the counter holds it: still owing.
        QCOMPARE(WidgetDriver::findIn<QLabel>(window, "lbl_balance_title")->text(), QStringLiteral("欠款"));
        QCOMPARE(WidgetDriver::findIn<QLabel>(window, "lbl_balance")->text().toDouble(), -before);
        if (part != bought - returned)
            keepOnly(window, {{QString::fromLatin1(Water), double(part)}});
        returned += part;
        const double refund = WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text().toDouble();
        if (returned == bought)
            QCOMPARE(refund, money(due - refunded));
        const double toAccount = qMin(refund, owedLeft);
        const double cashBack = money(refund - toAccount);

        // The dialog proposes no card and no more cash than is not owed.
        QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Space);
        auto *dialog = window->findChild<SaleReturnCheckOut *>();
        QVERIFY(dialog);
        const PayScreen shown = readScreen(dialog);
        QVERIFY2(!shown.digits.contains('2') && !shown.digits.contains('3'), qPrintable(shown.rows));
        QCOMPARE(money(shown.amount.value(CheckoutMath::Cash)), cashBack);
        till.dialogs.clear();
        QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
        QVERIFY2(WidgetDriver::waitFor([&] { return !window; }, 10000),
                 qPrintable(shown.rows + " " + (till.dialogs.banners.isEmpty() ? QString()
                                                                             : till.dialogs.banners.last().second)));

        // Booked: the cash not owed, nothing by card or to stored value, the rest onto her
        // account.
        const QVariantList row = db.rows("SELECT return_no, return_json FROM sale_return ORDER BY rowid DESC LIMIT 1").value(0);
        const QJsonObject booked = StringUtil::QStringToQJson(row.value(1).toString());
        QCOMPARE(booked.value(wire::ReturnDocument.amountKey).toDouble(), refund);
        QCOMPARE(booked.value("CashAmt").toDouble(), cashBack);
        QCOMPARE(booked.value("BankAmt").toDouble(), 0.0);
        QCOMPARE(booked.value("PreAmt").toDouble(), 0.0);
        QCOMPARE(money(booked.value(wire::ReturnDocument.amountKey).toDouble() - booked.value("ReceAmt").toDouble()),
                 money(toAccount));
        const double after = officeAccount(till.officeDb(), code);
        QCOMPARE(after, money(before + toAccount));
        // What the return tells the back office is left on her stored value: nothing while she owes.
        QCOMPARE(booked.value("SaleReturnRemainPreAmt").toDouble(), qMax(after, 0.0));
        // The receipt tells her account after the return where the till prints it and it holds
        // something; a member still owing has no balance line.
        QCOMPARE(printedBalance(*spooler, row.value(0).toString()),
                 !chain && after >= 0 ? QString::number(after, 'f', 2) : QString());
        owedLeft = money(owedLeft - toAccount);
        cashOut = money(cashOut + cashBack);
        refunded = money(refunded + refund);
    }
    QCOMPARE(cashOut, paid);
    QCOMPARE(officeAccount(till.officeDb(), code), 0.0);
    QCOMPARE(MemberAccount::counterAccount(officeAccount(till.officeDb(), code), clientId), 0.0);
    // The selling window reads her account so too.
    enterMember(sale, code);
    QVERIFY(WidgetDriver::waitFor([&] {
        return !WidgetDriver::findIn<QWidget>(sale, "lbl_balance")->property("text").toString().isEmpty();
    }));
    QCOMPARE(WidgetDriver::findIn<QLabel>(sale, "lbl_balance")->text(), QStringLiteral("0.00"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(sale, "lbl_balance_title")->text(), QStringLiteral("余额"));
    QCOMPARE(till.booksFaults(), QStringList());
}

void TestE2eReturnBills::receiptTellsTheAccountAfterTheReturn_data()
{
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("cash");        // typed into the cash row; empty: as the dialog proposes
    QTest::addColumn<double>("toAccount");    // what the return gives back to her account
    // 张敏's cash 10.00, card 13.00 and stored value 10.00: the stored value onto her account.
    QTest::newRow("three tenders returned whole") << "XSDEMO06" << "" << 10.0;
    // Her cash bill of 11.70 refunded 1.00 in cash, the rest left on her account.
    QTest::newRow("a short refund left on the account") << "XSDEMO10" << "1" << 10.7;
}

// The return receipt's "实时余额" is 张敏's account after the return: what it held before
// and what the return gave back to it, as the back office books it.
void TestE2eReturnBills::receiptTellsTheAccountAfterTheReturn()
{
    QFETCH(QString, bill);
    QFETCH(QString, cash);
    QFETCH(double, toAccount);
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    const QString code = QStringLiteral("8800001");
    const double before = officeAccount(till.officeDb(), code);
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, bill));
    QCOMPARE(WidgetDriver::findIn<QPushButton>(window, "clientName")->text(), QStringLiteral("张敏"));
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Space);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    if (!cash.isEmpty()) {
        auto *field = WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1");
        QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "txPayType1Title")->text(), QStringLiteral("现金"));
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        QTest::keyClicks(field, cash);
    }
    till.dialogs.clear();
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    QVERIFY2(WidgetDriver::waitFor([&] { return !window; }, 10000),
             qPrintable(till.dialogs.banners.isEmpty() ? QString() : till.dialogs.banners.last().second));
    FilePeek db(till.officeDb());
    const QVariantList row =
        db.rows("SELECT return_no, return_json FROM sale_return WHERE return_no NOT LIKE 'THDEMO%' ORDER BY rowid DESC LIMIT 1")
            .value(0);
    const QString returnNo = row.value(0).toString();
    QVERIFY(!returnNo.isEmpty());
    const double after = officeAccount(till.officeDb(), code);
    QCOMPARE(after, money(before + toAccount));
    // So the return tells the back office what is left on her stored value.
    QCOMPARE(StringUtil::QStringToQJson(row.value(1).toString()).value("SaleReturnRemainPreAmt").toDouble(), after);
    QCOMPARE(printedBalance(*spooler, returnNo), QString::number(after, 'f', 2));
}

void TestE2eReturnBills::owedBillBackWhereArrearsAreNoLongerAllowed_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("allowArrears");   // the store's "IsAllowMemberOW" at the return
    for (const char *account : {"store001", "branch001"})
        for (const char *allow : {"1", "0"})
            QTest::addRow("%s, arrears %s", account, *allow == '1' ? "allowed" : "not allowed") << account << allow;
}

// A bill of a water left wholly on the member's account, written into the books as another
// counter booked it: her account owes its 2.00. Returned whole, the 2.00 goes back onto her
// account, also where the store no longer lets members owe: giving back what she owes is no
// arrears. Nothing is paid out.
void TestE2eReturnBills::owedBillBackWhereArrearsAreNoLongerAllowed()
{
    QFETCH(QString, account);
    QFETCH(QString, allowArrears);
    const QString code = account == QLatin1String("branch001") ? QStringLiteral("9900001") : QStringLiteral("8800005");
    CounterFixture till;
    {
        FilePeek db(till.officeDb());
        QVERIFY(db.exec("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = 0 WHERE client_code = ?", {code}));
        QVERIFY(db.exec("UPDATE sys_config SET value = ? WHERE code = 'IsAllowMemberOW'", {allowArrears}));
    }
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    SoldBill sold;
    sold.member = code;
    sold.lines = {{Water, 1, 2, 2, 0}};
    sold.owed = 2;
    const QString saleId = addBill(till.officeDb(), account, "XSOWED02", sold);
    QVERIFY(!saleId.isEmpty());
    QCOMPARE(officeAccount(till.officeDb(), code), -2.0);
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn(account);
    QVERIFY(sale);
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, "XSOWED02"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "lbl_balance_title")->text(), QStringLiteral("欠款"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "lbl_balance")->text(), QStringLiteral("2.00"));
    QVERIFY(settleAsProposed(till, window));
    FilePeek db(till.officeDb());
    const QVariantList row = db.rows("SELECT return_no, return_json FROM sale_return WHERE sale_id = ?", {saleId}).value(0);
    const QJsonObject booked = StringUtil::QStringToQJson(row.value(1).toString());
    QCOMPARE(booked.value(wire::ReturnDocument.amountKey).toDouble(), 2.0);
    QCOMPARE(booked.value("ReceAmt").toDouble(), 0.0);
    QCOMPARE(booked.value("CashAmt").toDouble() + booked.value("BankAmt").toDouble() + booked.value("PreAmt").toDouble(),
             0.0);
    QCOMPARE(officeAccount(till.officeDb(), code), 0.0);
    QCOMPARE(till.booksFaults(), QStringList());
}

QTEST_MAIN(TestE2eReturnBills)
#include "tst_e2e_return_bills.moc"
