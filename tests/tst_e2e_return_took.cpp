// Returns against a bill by the cashier 1001 (no whole-bill discount right), in both
// editions (store001 single store, branch001 chain), through the real windows on the
// embedded back office:
//  - bills with a whole-bill discount amount, a rate, a full reduction, a gift and a cent
//    that the bill spread onto another line, a discount that does not share evenly, a split
//    of cash and card, and a line whose subtotal is a cent below count x its shown price,
//    each returned whole, in two parts and in three: the refunds of a bill add up to exactly
//    what it took, and the back office (which refuses a line refunded more than it took)
//    books every part; the parts' 小计 add up to each line's subtotal on the bill, and a
//    whole bill without a whole-bill discount shows one figure in 合计 and 总金额;
//  - every way into the whole-bill discount field is refused and changes nothing;
//  - five Returns on one code in the scan box take back one item;
//  - a refusal by the back office is said on the screen;
//  - a return that cannot be kept because local storage cannot be written stays on the
//    screen, and is booked once when the storage is back.
#include "AppProperty.h"
#include "BoDemoBills.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "KeyedQuestions.h"
#include "KolvarineAlert.h"
#include "Ledger/PendingBills.h"
#include "MainControl.h"
#include "OfficeBills.h"
#include "PrintFixture.h"
#include "SharedTill.h"
#include "Print/Print.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/SaleEditProduct.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "SaleReturn/SaleReturnRules.h"
#include "StringUtil.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QUuid>
#include <QtTest>

namespace {

const char Cola[] = "6901234567892";       // 3.00
const char Water[] = "6902345678903";      // 2.00
const char WaterBox[] = "6902345678910";   // 22.00
const char Milk[] = "6911000000010";

double money(double v)
{
    return qRound64(v * 100) / 100.0;
}

using OfficeBills::addBill;
using OfficeBills::SoldBill;
using OfficeBills::SoldLine;

// The counts of each line that part `part` of `parts` takes back: as even as whole items go,
// the earlier parts taking one more.
QList<double> partCounts(const SoldBill &bill, int part, int parts)
{
    QList<double> counts;
    for (const SoldLine &l : bill.lines) {
        const int n = int(l.count);
        counts << double(n / parts + (part < n % parts ? 1 : 0));
    }
    return counts;
}

void closeTips()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<KolvarineAlert *>(top) && top->isVisible())
            top->close();
}

// The back office refuses every return with the reason it gives for one refunded above
// what its goods took.
class RefusingOffice
{
public:
    explicit RefusingOffice(EmbeddedBackOffice &office) : m_office(office)
    {
        MainControl::setChannel(
            [this](const QString &s, const QString &m, const QString &p, const QString &r) {
                if (m == QLatin1String(wire::ReturnDocument.method))
                    return wire::failureText(QStringLiteral("退货金额大于原销售实收金额"));
                return m_office.post(s, m, p, r);
            },
            [this] { return m_office.isReachable(); });
    }
    ~RefusingOffice() { usePlainChannel(m_office); }

private:
    EmbeddedBackOffice &m_office;
};

} // namespace

class TestE2eReturnTook : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_till.rowStarts(); }
    void cleanup() { m_till.rowEnded(); }
    void cleanupTestCase() { m_till.reset(); }
    void partsAddUpToWhatTheBillTook_data();
    void partsAddUpToWhatTheBillTook();
    void billDiscountFieldRefusesEveryWayIn_data();
    void billDiscountFieldRefusesEveryWayIn();
    void ownRateTakesItsPartOfWhatTheGoodsTook_data();
    void ownRateTakesItsPartOfWhatTheGoodsTook();
    void fiveReturnsOnOneCodeTakeOneItem();
    void refusalIsSaidOnTheScreen();
    void returnNotKeptStaysOnTheScreen();
    void returnTableReadsOneWay();

private:
    AddSaleReturnBySale *openReturn(Sale *sale);
    bool loadBill(AddSaleReturnBySale *window, const QString &number);
    // The till of a table's rows on the account as the employee, the office's demo bills
    // in its books.
    Sale *logInWithDemoBills(const QString &account, const QString &employee = QStringLiteral("1001"));

    SharedTill m_till;
    int m_bills = 0;   // the bills this run added, each under a number of its own
};

Sale *TestE2eReturnTook::logInWithDemoBills(const QString &account, const QString &employee)
{
    return m_till.logIn(account, employee,
                        [](CounterFixture &till) { return bo::seedDemoSaleBills(till.officeDb()); });
}

AddSaleReturnBySale *TestE2eReturnTook::openReturn(Sale *sale)
{
    closeTips();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::setActiveWindow(sale);
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_F7);
    return sale->findChild<AddSaleReturnBySale *>();
}

bool TestE2eReturnTook::loadBill(AddSaleReturnBySale *window, const QString &number)
{
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    scan->setFocus();
    QTest::keyClicks(scan, number);
    QTest::keyClick(scan, Qt::Key_Return);
    closeTips();
    return WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model()->index(0, 10).data().toString() != "";
}

void TestE2eReturnTook::partsAddUpToWhatTheBillTook_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("bill");
    const QStringList bills{"discount amount", "rate", "full reduction", "gift and a cent between lines",
                            "1.00 off three", "cash and card", "a line's subtotal a cent below count x price"};
    for (const char *account : {"store001", "branch001"})
        for (int b = 0; b < bills.size(); ++b)
            for (int parts = 1; parts <= 3; ++parts)
                QTest::addRow("%s, %s, %d part(s)", account, qPrintable(bills.at(b)), parts)
                    << QString::fromLatin1(account) << parts << b;
}

void TestE2eReturnTook::partsAddUpToWhatTheBillTook()
{
    QFETCH(QString, account);
    QFETCH(int, parts);
    QFETCH(int, bill);
    SoldBill sold;
    switch (bill) {
    case 0: // 15.00 + 10.00 less 5.00
        sold.lines = {{Cola, 5, 3, 12, 0}, {Water, 5, 2, 8, 0}};
        sold.favAmt = 5;
        break;
    case 1: // 30.00 at 90 %
        sold.lines = {{Cola, 10, 3, 27, 0}};
        sold.rate = 90;
        break;
    case 2: // 110.00 less a full reduction of 10.00
        sold.lines = {{WaterBox, 5, 22, 100, 5}};
        sold.fullRedu = 10;
        break;
    case 3: // the lines show 5.64 and 63.36, the bill booked 5.64 and 63.35: 71.79
        sold.lines = {{Milk, 2, 2.82, 5.64, 0}, {Milk, 1, 0, 0, 0}, {Cola, 1, 2.8, 2.8, 0}, {WaterBox, 1, 63.36, 63.35, 0}};
        break;
    case 4: // three colas with 1.00 off: 8.00
        sold.lines = {{Cola, 3, 3, 8, 0}};
        sold.favAmt = 1;
        break;
    case 5: // four colas, 5.00 in cash and 7.00 by card
        sold.lines = {{Cola, 4, 3, 12, 0}};
        sold.bank = 7;
        break;
    default: // two milk boxes at 2.82 as shown (2.816) came to 5.63 on the bill: 71.79
        sold.lines = {{Milk, 2, 2.82, 5.63, 0, 5.63}, {Milk, 1, 0, 0, 0}, {Cola, 1, 2.8, 2.8, 0},
                      {WaterBox, 1, 63.36, 63.36, 0}};
        break;
    }
    Sale *sale = logInWithDemoBills(account);
    QVERIFY(sale);
    CounterFixture &till = m_till.till();
    // Sold at another till of the store: in the office's books, not this till's.
    const QString number = QStringLiteral("XSTOOK%1").arg(++m_bills, 2, 10, QLatin1Char('0'));
    const QString saleId = addBill(till.officeDb(), account, number, sold);
    QVERIFY(!saleId.isEmpty());
    till.openBooks();
    QVERIFY(!AppProperty::UserPerm.contains(QStringLiteral("BillDiscount")));
    FilePeek db(till.officeDb());

    int booked = 0;
    // Nothing taken off the bill as a whole: its lines' subtotals add up to what it took.
    double subtotals = 0;
    for (const SoldLine &l : sold.lines)
        subtotals += l.shown();
    const bool oneFigure = money(subtotals) == sold.took();
    QVector<qint64> shownOfLine(sold.lines.size());   // what the parts' 小计 came to, line by line
    for (int part = 0; part < parts; ++part) {
        const QList<double> want = partCounts(sold, part, parts);
        if (std::all_of(want.begin(), want.end(), [](double c) { return c == 0; }))
            continue;
        QPointer<AddSaleReturnBySale> window = openReturn(sale);
        QVERIFY(window);
        QVERIFY(loadBill(window, number));
        auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
        auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
        // The window's rows are the lines with something left, in the bill's order.
        QList<int> rowOfLine;
        QList<double> leftOfLine;
        for (int i = 0, row = 0; i < sold.lines.size(); ++i) {
            const double left = db.value("SELECT no_return_count FROM sale_line WHERE sale_id = ? AND line_no = ?",
                                         {saleId, i + 1})
                                    .toDouble();
            leftOfLine << left;
            rowOfLine << (left > 0 ? row++ : -1);
        }
        for (int i = sold.lines.size() - 1; i >= 0; --i) {
            if (rowOfLine.at(i) < 0 || want.at(i) == leftOfLine.at(i))
                continue;
            table->setCurrentIndex(table->model()->index(rowOfLine.at(i), 0));
            if (want.at(i) == 0) {
                QTest::keyClick(scan, Qt::Key_Delete);
            } else {
                QTest::keyClick(scan, Qt::Key_S, Qt::ControlModifier);
                auto *editor = window->findChild<SaleEditProduct *>();
                QVERIFY(editor);
                QVERIFY(WidgetDriver::typeInto(editor, "count", QString::number(want.at(i))));
                QTest::keyClick(editor, Qt::Key_Return);
                QTRY_VERIFY(!window->findChild<SaleEditProduct *>());
            }
            closeTips();
        }
        const double due = WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text().toDouble();
        if (parts == 1)
            QCOMPARE(due, sold.took());
        // 合计 is what the rows' 小计 add up to, the figure before any whole-bill discount;
        // without one, a whole bill shows one figure in 合计 and 总金额.
        qint64 rowsShown = 0;
        for (int i = 0, row = 0; i < sold.lines.size(); ++i) {
            if (rowOfLine.at(i) < 0 || want.at(i) == 0)
                continue;
            QCOMPARE(table->model()->index(row, 4).data().toString().toDouble(), want.at(i));
            const qint64 cents = qRound64(table->model()->index(row, 8).data().toString().toDouble() * 100);
            shownOfLine[i] += cents;
            rowsShown += cents;
            ++row;
        }
        const double total = WidgetDriver::findIn<QLabel>(window, "totalAmt")->text().toDouble();
        QCOMPARE(qRound64(total * 100), rowsShown);
        if (parts == 1 && oneFigure)
            QCOMPARE(total, due);
        if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
            WidgetDriver::grab(window, qEnvironmentVariable("CASHIER_SHOTS_DIR")
                                           + QStringLiteral("/return_took_%1_%2.png").arg(bill).arg(part));
        scan->setFocus();
        QTest::keyClick(scan, Qt::Key_Space);
        auto *dialog = window->findChild<SaleReturnCheckOut *>();
        QVERIFY(dialog);
        QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "FAReceAmt")->text().toDouble(), due);
        QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
        QVERIFY2(WidgetDriver::waitFor([&] { return !window; }, 10000),
                 qPrintable(till.dialogs.banners.isEmpty() ? QString() : till.dialogs.banners.last().second));
        ++booked;
        QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE sale_id = ?", {saleId}).toInt(), booked);
    }
    // Exactly what the bill took, and every line exactly what it took.
    QCOMPARE(money(db.value("SELECT sum(return_amt_cents) / 100.0 FROM sale_return WHERE sale_id = ?", {saleId}).toDouble()),
             sold.took());
    QCOMPARE(db.value("SELECT bill_state FROM sale_bill WHERE sale_id = ?", {saleId}).toString(), QStringLiteral("2"));
    for (int i = 0; i < sold.lines.size(); ++i) {
        double refunded = 0;
        const QString lineId =
            db.value("SELECT line_id FROM sale_line WHERE sale_id = ? AND line_no = ?", {saleId, i + 1}).toString();
        for (const QVariantList &row : db.rows("SELECT line_json FROM return_line WHERE sale_line_id = ?", {lineId}))
            refunded += StringUtil::QStringToQJson(row.value(0).toString()).value("RefundAmt").toDouble();
        QCOMPARE(money(refunded), sold.lines.at(i).afterAmt);
        QCOMPARE(shownOfLine.at(i), qRound64(sold.lines.at(i).shown() * 100));
    }
}

void TestE2eReturnTook::ownRateTakesItsPartOfWhatTheGoodsTook_data()
{
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("refund");
    // XSDEMO04: five water cases, 110.00 less a full reduction of 10.00, took 100.00. At 61 %
    // the refund is 61 % of that, not 61 % of 110.00 less the 10.00 again (57.10).
    QTest::newRow("61 % under a full reduction") << "XSDEMO04" << "61" << "61.00";
    QTest::newRow("98 % under a full reduction") << "XSDEMO04" << "98" << "98.00";
    // XSDEMO03: ten colas sold at 90 %, took 27.00; the box shows the 90 it was sold at.
    QTest::newRow("81 where the bill was sold at 90") << "XSDEMO03" << "81" << "24.30";
    QTest::newRow("100 where the bill was sold at 90: never more than it took") << "XSDEMO03" << "100" << "27.00";
}

// The window's own whole-bill rate, typed by one who may: it lowers the refund by its part of
// what the goods took.
void TestE2eReturnTook::ownRateTakesItsPartOfWhatTheGoodsTook()
{
    QFETCH(QString, bill);
    QFETCH(QString, rate);
    QFETCH(QString, refund);
    Sale *sale = logInWithDemoBills("store001", "1000");
    QVERIFY(sale);
    CounterFixture &till = m_till.till();
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, bill));
    auto *box = WidgetDriver::findIn<QLineEdit>(window, "discountRateOrAmt");
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, rate);
    QTRY_COMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), refund);
    QVERIFY2(till.dialogs.alerts.isEmpty(), qPrintable(till.dialogs.alerts.join('|')));
    // Left unsettled, for the next row's bill.
    till.dialogs.queueConfirmAnswer(1);
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Escape);
    QTRY_VERIFY(!window);
}

void TestE2eReturnTook::billDiscountFieldRefusesEveryWayIn_data()
{
    QTest::addColumn<QString>("way");
    for (const char *way : {"click", "tab and typing", "paste", "keypad", "mode button"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

// XSDEMO03: ten colas at a whole-bill rate of 90 %, took 27.00.
void TestE2eReturnTook::billDiscountFieldRefusesEveryWayIn()
{
    QFETCH(QString, way);
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, "XSDEMO03"));
    auto *box = WidgetDriver::findIn<QLineEdit>(window, "discountRateOrAmt");
    auto *due = WidgetDriver::findIn<QLabel>(window, "fareceAmt");
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    const QString rate = box->text();
    QCOMPARE(due->text(), QStringLiteral("27.00"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "totalAmt")->text(), QStringLiteral("30.00"));
    const QString refused = QStringLiteral("对不起，您无权进行该操作");

    if (way == "click") {
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), "100");
    } else if (way == "tab and typing") {
        scan->setFocus();
        for (int i = 0; i < 6 && QApplication::focusWidget() != box; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box);
        box->selectAll();
        QTest::keyClicks(box, "100");
        QTest::keyClick(box, Qt::Key_Backspace);
    } else if (way == "paste") {
        QApplication::clipboard()->setText(QStringLiteral("100"));
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else if (way == "keypad") {
        QTest::mouseClick(WidgetDriver::findIn<QPushButton>(window, "Discount_Key"), Qt::LeftButton);
        auto *keypad = window->findChild<QLineEdit *>(QStringLiteral("NumberLineEdit"));
        QVERIFY(keypad);
        QVERIFY(!keypad->isVisible());
        QVERIFY(!WidgetDriver::findIn<QPushButton>(window, "Discount_Key")->isEnabled());
    } else {
        QTest::mouseClick(WidgetDriver::findIn<QPushButton>(window, "billDiscount"), Qt::LeftButton);
    }
    QVERIFY(till.dialogs.hasBanner(2, refused));
    QCOMPARE(box->text(), rate);
    QCOMPARE(due->text(), QStringLiteral("27.00"));
    QVERIFY(box->isReadOnly());

    // Settled as it stands: 27.00 back.
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Space);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    QVERIFY(WidgetDriver::waitFor([&] { return !window; }, 10000));
    FilePeek db(till.officeDb());
    QCOMPARE(db.value("SELECT return_amt_cents / 100.0 FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toDouble(), 27.0);
}

// A free return and a bill return: the code typed once, Return pressed five times 150 ms
// apart, as a bouncing or held key would.
void TestE2eReturnTook::fiveReturnsOnOneCodeTakeOneItem()
{
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
    QTest::keyClicks(scan, "XSDEMO01");
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(scan, Qt::Key_Return);
        QTest::qWait(150);
    }
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("8.00"));
    QCOMPARE(table->model()->index(2, 10).data().toString(), QString());

    till.dialogs.queueConfirmAnswer(1);   // leave the bill's lines
    QTest::keyClick(scan, Qt::Key_F1);
    scan->setFocus();
    QTest::keyClicks(scan, QString::fromLatin1(Cola));
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(scan, Qt::Key_Return);
        QTest::qWait(150);
    }
    QTRY_COMPARE(scan->text(), QString());
    QCOMPARE(table->model()->index(0, 4).data().toString(), QStringLiteral("1.000"));
    QCOMPARE(table->model()->index(1, 10).data().toString(), QString());
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("3.00"));
    // Typed anew, the same code is a new scan.
    QTest::keyClicks(scan, QString::fromLatin1(Cola));
    QTest::keyClick(scan, Qt::Key_Return);
    QCOMPARE(table->model()->index(0, 4).data().toString(), QStringLiteral("2.000"));
    till.dialogs.queueConfirmAnswer(1);
    QTest::keyClick(scan, Qt::Key_Escape);
    QTRY_VERIFY(!window);
}

void TestE2eReturnTook::refusalIsSaidOnTheScreen()
{
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    RefusingOffice refusing(till.backOffice());
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, "XSDEMO01"));
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClick(scan, Qt::Key_Space);
    QPointer<SaleReturnCheckOut> dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    till.dialogs.clear();
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    // The reason on the screen, over the dialog that stays open with the return.
    QVERIFY(till.dialogs.hasBanner(3, QStringLiteral("新增销售退货失败：退货金额大于原销售实收金额")));
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(window);
    FilePeek db(till.officeDb());
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toInt(), 0);
    QTest::keyClick(dialog, Qt::Key_Escape);
    till.dialogs.queueConfirmAnswer(1);
    QTest::keyClick(scan, Qt::Key_Escape);
    QTRY_VERIFY(!window);
}

// XSDEMO01 refunded 8.00 in cash with the back office away and the ledger's file replaced by
// a folder: keeping it fails and says so; the return stays on the screen. With the storage
// back it is kept, and booked once.
void TestE2eReturnTook::returnNotKeptStaysOnTheScreen()
{
    CounterFixtureOf<KeyedQuestions> till;
    KeyedQuestions &questions = till.questions();
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    FilePeek db(till.officeDb());
    const QString path = PendingBills::defaultPath();
    const QString aside = till.home.filePath("ledger-aside");
    QVERIFY(QDir().mkpath(aside));
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(path + suffix))
            QVERIFY(QFile::rename(path + suffix, aside + "/pending_bills.db" + suffix));
    QVERIFY(QDir().mkpath(path));
    QVERIFY(!PendingBills().isOpen());

    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, "XSDEMO01"));
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    till.backOffice().setReachable(false);
    QTest::keyClick(scan, Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(questions.hasBannerStarting(3, QStringLiteral("新增销售退货失败：")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!window->findChild<SaleReturnCheckOut *>());

    questions.queueKey(Qt::Key_Return);   // 保留待传
    QTest::keyClick(scan, Qt::Key_Escape);
    QVERIFY(questions.alerts.contains(SaleReturnRules::notKeptText()));
    QVERIFY(!questions.hasBanner(2, QStringLiteral("本次退货已保留，将自动上传")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("8.00"));

    // The storage back: kept, and booked once by the next sending round.
    QVERIFY(QDir(path).removeRecursively());
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(aside + "/pending_bills.db" + suffix))
            QVERIFY(QFile::rename(aside + "/pending_bills.db" + suffix, path + suffix));
    questions.queueKey(Qt::Key_Return);
    QTest::keyClick(scan, Qt::Key_Escape);
    QTRY_VERIFY(!window);
    QVERIFY(questions.hasBanner(2, QStringLiteral("本次退货已保留，将自动上传")));
    QCOMPARE(PendingBills().entries(PendingBills::State::Waiting).size(), 1);

    till.backOffice().setReachable(true);
    till.scan(QString::fromLatin1(Cola));
    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    QPointer<Checkout> checkout = sale->findChild<Checkout *>();
    QVERIFY(checkout);
    QTest::keyClick(checkout, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return !checkout; }, 10000));
    QVERIFY(WidgetDriver::waitFor([&] { return PendingBills().count() == 0; }, 10000));
    QCOMPARE(db.value("SELECT count(*) FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toInt(), 1);
    QCOMPARE(db.value("SELECT return_amt_cents / 100.0 FROM sale_return WHERE return_no NOT LIKE 'THDEMO%'").toDouble(), 8.0);
}

// Numbers right, texts left; the row mark of a bill's line is its tick box with its number,
// before and after a line is removed (XSDEMO01: two colas and a water).
void TestE2eReturnTook::returnTableReadsOneWay()
{
    CounterFixture till;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    QPointer<AddSaleReturnBySale> window = openReturn(sale);
    QVERIFY(window);
    QVERIFY(loadBill(window, "XSDEMO01"));
    auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    const auto check = [&](int lines) {
        for (int r = 0; r < lines; ++r) {
            const QModelIndex mark = table->model()->index(r, 0);
            QCOMPARE(mark.data().toString(), QString::number(r + 1));
            QVERIFY(!mark.data(Qt::DecorationRole).value<QIcon>().isNull());
            for (int c = 1; c <= 8; ++c) {
                const int align = table->model()->index(r, c).data(Qt::TextAlignmentRole).toInt();
                if (c >= 4)
                    QVERIFY2(align & Qt::AlignRight, qPrintable(QString::number(c)));
                else
                    QVERIFY2(!(align & (Qt::AlignRight | Qt::AlignHCenter)), qPrintable(QString::number(c)));
            }
        }
    };
    check(2);
    if (!shots.isEmpty())
        WidgetDriver::grab(window, shots + "/return_table_loaded.png");
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(scan, Qt::Key_Delete);
    closeTips();
    check(1);
    if (!shots.isEmpty())
        WidgetDriver::grab(window, shots + "/return_table_removed.png");
    till.dialogs.queueConfirmAnswer(1);
    QTest::keyClick(scan, Qt::Key_Escape);
    QTRY_VERIFY(!window);
}

QTEST_MAIN(TestE2eReturnTook)
#include "tst_e2e_return_took.moc"
