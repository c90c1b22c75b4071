// The counter's ledger end to end through the real windows on the embedded back office
// (store001): a bill whose save did not get through is asked about before the cart is
// cleared, parked or left, and is then booked once (kept) or never (voided); a bill booked
// while its reply was lost cannot be changed and is booked once; a bill's coupons go once,
// after it is booked; a refused kept bill is set aside while the good ones are booked; a
// bill and a return kept before midnight are booked on their own day and period; a back
// office whose own database is locked keeps a sale, a return and a top-up for later.
#include "AppProperty.h"
#include "Client/ClientPayForm.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "MainControl.h"
#include "PrintFixture.h"
#include "Print/EscPos.h"
#include "Print/Print.h"
#include "PrintSeam.h"
#include "Sale/Checkout.h"
#include "Ledger/PendingBills.h"
#include "Sale/Sale.h"
#include "Sale/SaleReceipt.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "Shift/UserShift.h"
#include "TillCatalogue.h"
#include "Seams.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <mutex>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>

namespace {

const QString Cola = QStringLiteral("6901234567892");   // 3.00
const QString Tea = QStringLiteral("6903456789014");    // 2.50 at its special price
const QString Water = QStringLiteral("6902345678903");  // 2.00
const QString Question = QStringLiteral("本单保存未成功。保留待传：稍后自动上传一次；作废：不上传。");

QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// The embedded back office as the broker's channel, counting what reaches it; it can lose
// the replies of the next sales it stores.
class CountingOffice
{
public:
    explicit CountingOffice(EmbeddedBackOffice &office) : m_office(office)
    {
        MainControl::setChannel(
            [this](const QString &s, const QString &m, const QString &p, const QString &r) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m == QLatin1String(wire::SaleDocument.method) && m_failSales > 0) {
                        --m_failSales;
                        return QStringLiteral("<html>502 Bad Gateway</html>");
                    }
                }
                if (m_linkAway.loadAcquire()) {
                    // The till's catalogue copy answers its scans (the office's own answers
                    // stand in for it); nothing else gets through.
                    if (TillCatalogue::answers(s, m))
                        return m_office.post(s, m, p, r);
                    return QString();
                }
                const QString reply = m_office.post(s, m, p, r);
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_office.isReachable())
                    ++m_counts[m];
                if (m == QLatin1String(wire::SaleDocument.method) && m_loseReplies > 0) {
                    --m_loseReplies;
                    return QString();
                }
                return reply;
            },
            [this] { return m_office.isReachable() && !m_linkAway.loadAcquire(); },
            [this] {
                const QString reason = m_office.unreachableReason();
                return reason.isEmpty() ? m_office.storageFault() : reason;
            });
    }
    ~CountingOffice() { usePlainChannel(m_office); }
    int count(const QString &method)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts.value(method);
    }
    void loseReplies(int n)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loseReplies = n;
    }
    // The link to the office is down: the till scans from its catalogue copy, every other
    // request gets no answer, and the broker says the office is away.
    void setLinkAway(bool away) { m_linkAway.storeRelease(away ? 1 : 0); }
    // The next n sales never arrive; an unreadable page comes back.
    void failSales(int n)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failSales = n;
    }

private:
    EmbeddedBackOffice &m_office;
    std::mutex m_mutex;
    QMap<QString, int> m_counts;
    int m_loseReplies = 0;
    QAtomicInt m_linkAway;
    int m_failSales = 0;
};

} // namespace

// Whether the window's sending round is under way (asked and not answered yet).
template <>
struct TestSeam<Sale>
{
    static bool sendingKeptBills(const Sale &sale) { return sale.keptSending; }
};

class TestE2eLedger : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void unsavedBillAsked_data();
    void unsavedBillAsked();
    void lostReplyFixesTheBill();
    void threeBillsWhileAway();
    void officeAwayRefusals();
    void keptBillLeavesWithItsReceipt_data();
    void keptBillLeavesWithItsReceipt();
    void couponsGoOnceAfterTheBill();
    void refusedKeptBillSetAside();
    void keptBillRefusedAsItLands_data();
    void keptBillRefusedAsItLands();
    void keptBeforeMidnightBookedOnItsDay();
    void keptReturnBookedInItsPeriod();
    void keptReturnLeavesWithItsSlip_data();
    void keptReturnLeavesWithItsSlip();
    void lockedOfficeKeepsTheDocument_data();
    void lockedOfficeKeepsTheDocument();

private:
    Sale *start();
    // The program ends with the selling window, and starts again into it (the login record
    // stays).
    void closeSale();
    Sale *reopenSale();
    // Scans, opens the checkout and confirms the amount due in cash; away: the back office
    // cannot be reached from the checkout on.
    void settle(const QString &code, int times, bool away = false);
    // Bills of that many colas each, settled while the office is away: the save fails, the
    // cashier leaves the settlement and keeps the bill as the cart is cleared.
    void keepColas(const QList<int> &bills);
    // Confirms the open dialog once more.
    void confirmAgain();
    QLineEdit *scanField() const { return WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode"); }
    // A cola and a tea sold in cash; the bill's number.
    QString sellColaAndTea();
    // F7, the bill's number and Return: the return window with the bill's first line only
    // (the cola), and Space: its refund dialog.
    AddSaleReturnBySale *returnTheCola(const QString &saleNo);
    // F7, the bill's number and Return: the return window (null when none opened).
    AddSaleReturnBySale *lookUpForReturn(const QString &saleNo);
    QList<double> booked();
    // The sale receipts printed so far (each prints its bill number line once).
    int saleReceipts() const;
    QByteArray printed() const { return m_spooler->printed(); }

    std::unique_ptr<CounterFixture> m_till;
    std::unique_ptr<CountingOffice> m_counting;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    QPointer<Sale> m_sale;
};

void TestE2eLedger::initTestCase()
{
    // Leaving the selling window is a step of these tests, not their end.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestE2eLedger::init()
{
    m_till.reset(new CounterFixture);
    m_counting.reset(new CountingOffice(m_till->backOffice()));
    m_spooler = PrintFixture::installReceiptSpooler();
}

void TestE2eLedger::cleanup()
{
    TestSeam<CounterClock>::set({});
    m_till->logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PrintProbe::setSpooler(nullptr);
    m_counting.reset();
    m_till.reset();
}

Sale *TestE2eLedger::start()
{
    m_sale = m_till->logIn("store001", 0);
    // The window's first sending round is asked from its event loop and read on a worker
    // whenever that one gets to it: on a loaded machine only after the test has kept a bill
    // and made the back office reachable again, and the bill would go. The tests keep bills
    // of their own, so that round ends first.
    QCoreApplication::sendPostedEvents();
    if (m_sale && !WidgetDriver::waitFor([this] { return !TestSeam<Sale>::sendingKeptBills(*m_sale); }, 20000))
        return nullptr;
    return m_sale;
}

void TestE2eLedger::closeSale()
{
    delete AppProperty::MainWin;
    AppProperty::MainWin = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Sale *TestE2eLedger::reopenSale()
{
    auto *sale = new Sale;
    AppProperty::MainWin = sale;
    sale->show();
    QApplication::setActiveWindow(sale);
    if (!QTest::qWaitForWindowActive(sale))
        return nullptr;
    m_sale = sale;
    return sale;
}

void TestE2eLedger::settle(const QString &code, int times, bool away)
{
    SellingCounter::scan(code, times);
    if (away)
        m_till->backOffice().setReachable(false);
    QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
    Checkout *dialog = m_sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_Return);
}

void TestE2eLedger::keepColas(const QList<int> &bills)
{
    for (int times : bills) {
        m_till->backOffice().setReachable(true);
        settle(Cola, times, true);
        QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(WidgetDriver::waitFor([&] { return !dialog; }));
        m_till->dialogs.queueConfirmAnswer(1);
        QTest::keyClick(scanField(), Qt::Key_Delete, Qt::ControlModifier);
    }
}

void TestE2eLedger::confirmAgain()
{
    Checkout *dialog = m_sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_Return);
}

QString TestE2eLedger::sellColaAndTea()
{
    SellingCounter::scan(Cola);
    settle(Tea, 1);
    if (!WidgetDriver::waitFor([&] { return booked().size() == 1; }, 10000))
        return QString();
    return FilePeek(m_till->officeDb()).value("SELECT sale_no FROM sale_bill").toString();
}

AddSaleReturnBySale *TestE2eLedger::lookUpForReturn(const QString &saleNo)
{
    scanField()->setFocus();
    QTest::keyClick(scanField(), Qt::Key_F7);
    auto *window = m_sale->findChild<AddSaleReturnBySale *>();
    if (!window)
        return nullptr;
    auto *billNo = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClicks(billNo, saleNo);
    QTest::keyClick(billNo, Qt::Key_Return);
    return window;
}

AddSaleReturnBySale *TestE2eLedger::returnTheCola(const QString &saleNo)
{
    auto *window = lookUpForReturn(saleNo);
    if (!window)
        return nullptr;
    auto *billNo = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    auto *table = WidgetDriver::findIn<QTableView>(window, "selectedProduct");
    if (table->model()->index(0, 1).data().toString() != Cola)
        return nullptr;
    table->setCurrentIndex(table->model()->index(1, 0));
    QTest::keyClick(billNo, Qt::Key_Delete);
    if (!table->model()->index(1, 10).data().toString().isEmpty())
        return nullptr;
    QTest::keyClick(billNo, Qt::Key_Space);
    return window->findChild<SaleReturnCheckOut *>() ? window : nullptr;
}

QList<double> TestE2eLedger::booked()
{
    FilePeek db(m_till->officeDb());
    QList<double> amounts;
    for (int i = 0;; ++i) {
        const QVariant v = db.value("SELECT fa_rece_amt_cents / 100.0 FROM sale_bill ORDER BY (fa_rece_amt_cents / 100.0) LIMIT 1 OFFSET ?", {i});
        if (!v.isValid())
            return amounts;
        amounts << v.toDouble();
    }
}

void TestE2eLedger::unsavedBillAsked_data()
{
    QTest::addColumn<QString>("action");   // clear, park or leave
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("restart");     // the next sale after a new start
    QTest::newRow("Ctrl+Delete, void") << "clear" << false << false;
    QTest::newRow("Ctrl+Delete, keep, next sale") << "clear" << true << false;
    QTest::newRow("Ctrl+Delete, keep, next start") << "clear" << true << true;
    QTest::newRow("F8, void") << "park" << false << false;
    QTest::newRow("F8, keep") << "park" << true << false;
    QTest::newRow("logout, void") << "leave" << false << true;
    QTest::newRow("logout, keep") << "leave" << true << true;
}

void TestE2eLedger::unsavedBillAsked()
{
    QFETCH(QString, action);
    QFETCH(bool, keep);
    QFETCH(bool, restart);
    QVERIFY(start());
    // No answer while the link holds (a link that says the office is away keeps the bill by
    // itself): the bill stays on the counter, paid.
    m_counting->failSales(1);
    settle(Cola, 10);   // 30.00
    QVERIFY(m_till->dialogs.hasBanner(3, "保存销售单失败"));
    Checkout *dialog = m_sale->findChild<Checkout *>();
    QPointer<Checkout> alive(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return !alive; }));
    m_till->backOffice().setReachable(true);

    if (keep) {
        m_till->dialogs.queueConfirmAnswer(1);
    } else {
        m_till->dialogs.queueConfirmAnswer(0);   // not kept
        m_till->dialogs.queueConfirmAnswer(1);   // voided
    }
    if (action == "clear")
        QTest::keyClick(scanField(), Qt::Key_Delete, Qt::ControlModifier);
    else if (action == "park")
        QTest::keyClick(scanField(), Qt::Key_F8);
    else
        // With the account set open the window stays: the close box refuses (the voided bill's
        // cart) or hands the shift over (the kept bill's empty cart).
        QVERIFY(!m_sale->close());
    QVERIFY(m_till->dialogs.confirms.contains(Question));
    if (action == "leave") {
        QPointer<UserShift> shift = m_sale->findChild<UserShift *>();
        QCOMPARE(bool(shift), keep);
        QCOMPARE(m_till->dialogs.hasBanner(2, "当前交易未结束，不能退出系统！"), !keep);
        if (shift) {
            QTest::keyClick(shift.data(), Qt::Key_Escape);
            QVERIFY(WidgetDriver::waitFor([&] { return !shift; }));
        }
    }
    if (keep)
        QVERIFY(m_till->dialogs.hasBanner(1, "本单已保留，将自动上传"));
    else
        QVERIFY(m_till->dialogs.hasBanner(2, "本单已作废，不会上传；如后台已收到此单，请以退货冲回"));
    // The shift handover sends the kept bill before anything else.
    const bool handedOver = action == "leave" && keep;
    if (handedOver)
        QVERIFY(WidgetDriver::waitFor([&] { return booked() == QList<double>{30.0}; }, 10000));
    else
        QCOMPARE(booked(), QList<double>());
    if (action == "park") {
        // A voided bill is parked as the cashier asked; a kept one was sold and is not.
        FilePeek db(m_till->officeDb());
        QCOMPARE(db.value("SELECT COUNT(*) FROM hang_bill").toInt(), keep ? 0 : 1);
    }

    if (restart) {
        closeSale();
        QVERIFY(reopenSale());
    }
    settle(Tea, 5);   // 12.50
    const QList<double> expected = keep ? QList<double>{12.5, 30.0} : QList<double>{12.5};
    QVERIFY(WidgetDriver::waitFor([&] { return booked() == expected; }, 10000));
    QTest::qWait(200);
    QCOMPARE(booked(), expected);
    QTRY_COMPARE(PendingBills().count(), 0);
}

// The back office stores the bill but its reply is lost: the bill is fixed, the cashier's
// edit is refused, and settling again is answered with the stored bill.
void TestE2eLedger::lostReplyFixesTheBill()
{
    QVERIFY(start());
    m_counting->loseReplies(1);
    settle(Cola, 13);   // 39.00
    QVERIFY(m_till->dialogs.hasBanner(3, "保存销售单失败"));
    QCOMPARE(booked(), QList<double>{39.0});
    QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return !dialog; }));
    SellingCounter::scan(Tea, 2);
    QVERIFY(m_till->dialogs.hasBanner(2, "本单保存未成功，不能修改"));
    QCOMPARE(WidgetDriver::findIn<QWidget>(m_sale, "totalAmt")->property("text").toString(), QString("39.00"));

    QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
    QCOMPARE(m_counting->count(wire::SaleDocument.method), 2);
    QCOMPARE(booked(), QList<double>{39.0});
    QCOMPARE(WidgetDriver::findIn<QWidget>(m_sale, "totalAmt")->property("text").toString(), QString("0.00"));
    QCOMPARE(PendingBills().count(), 0);
}

// Three customers while the office is away, settled by keyboard alone: each bill is kept and
// the cart is free at once; the window says it is offline. The office comes back: the line
// goes by itself, the three bills are sent, and the books hold each once.
void TestE2eLedger::threeBillsWhileAway()
{
    TestSeam<SaleTimers>::setInterval(SaleTimers::OfficeWatch, 20);
    QVERIFY(start());
    auto *line = WidgetDriver::findIn<QLabel>(m_sale, "offlineBanner");
    QVERIFY(line && !line->isVisible());
    m_counting->setLinkAway(true);
    QVERIFY(WidgetDriver::waitFor([&] { return line->isVisible(); }, 10000));
    const QList<QPair<QString, int>> bills{{Cola, 2}, {Tea, 4}, {Water, 3}};   // 6.00, 10.00, 6.00
    for (const auto &bill : bills) {
        SellingCounter::scan(bill.first, bill.second);
        scanField()->setFocus();
        QTest::keyClick(scanField(), Qt::Key_Space);
        QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(WidgetDriver::waitFor([&] { return !dialog; }, 10000));
        QCOMPARE(WidgetDriver::findIn<QWidget>(m_sale, "totalAmt")->property("text").toString(), QString("0.00"));
    }
    QCOMPARE(m_till->dialogs.banners.count(qMakePair(1, QStringLiteral("离线结算成功，本单已保留，将在恢复连接后自动上传"))), 3);
    QCOMPARE(PendingBills().entries(PendingBills::State::Waiting).size(), 3);
    QCOMPARE(booked(), QList<double>());
    QVERIFY(line->isVisible());

    m_counting->setLinkAway(false);
    QVERIFY(WidgetDriver::waitFor([&] { return m_till->dialogs.hasBanner(1, "已补传3张销售单"); }, 10000));
    QVERIFY(WidgetDriver::waitFor([&] { return !line->isVisible(); }, 10000));
    QCOMPARE(booked(), (QList<double>{6.0, 6.0, 10.0}));
    QCOMPARE(m_counting->count(wire::SaleDocument.method), 3);
    QCOMPARE(PendingBills().count(), 0);

    // The handover counts them as the cashier took them: 6.00 + 10.00 + 6.00 in cash.
    scanField()->setFocus();
    QTest::keyClick(scanField(), Qt::Key_Escape);
    QPointer<UserShift> shift = m_sale->findChild<UserShift *>();
    QVERIFY(shift);
    const auto shown = [&](const char *name) { return WidgetDriver::findIn<QLabel>(shift, name)->text(); };
    QCOMPARE(shown("cashAmt"), QStringLiteral("￥22.00"));
    QCOMPARE(shown("bankAmt"), QStringLiteral("￥0.00"));
    QCOMPARE(shown("totalSaleAmt"), QStringLiteral("￥22.00"));
    QCOMPARE(shown("totalCount"), QStringLiteral("3笔"));
    QTest::keyClick(shift.data(), Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return !shift; }));
    TestSeam<SaleTimers>::setInterval(SaleTimers::OfficeWatch, 1000);
}

// While the office is away, what only it can answer says so, with the cause: the bill to
// return from, a member's top-up. Nothing is asked of it.
void TestE2eLedger::officeAwayRefusals()
{
    QVERIFY(start());
    const QString saleNo = sellColaAndTea();
    QVERIFY(!saleNo.isEmpty());
    m_counting->setLinkAway(true);
    const int asked = m_counting->count(wire::request::QuerySaleListForReturn.method);

    QPointer<AddSaleReturnBySale> window = lookUpForReturn(saleNo);
    QVERIFY(window);
    auto *billNo = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QVERIFY(m_till->dialogs.hasBanner(3, "无法连接后台，退货需要联网：网络连接失败，请检查网络"));
    QCOMPARE(m_counting->count(wire::request::QuerySaleListForReturn.method), asked);
    QTest::keyClick(billNo, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return !window; }, 10000));

    QVERIFY(QMetaObject::invokeMethod(m_sale, "on_pb_topup_clicked"));
    QVERIFY(m_till->dialogs.hasBanner(2, "无法连接后台，会员充值需要联网：网络连接失败，请检查网络"));
    QVERIFY(!m_sale->findChild<ClientPayForm *>());
    m_counting->setLinkAway(false);
}

int TestE2eLedger::saleReceipts() const
{
    return printed().count(gbk(QStringLiteral("单据号：")));
}

void TestE2eLedger::keptBillLeavesWithItsReceipt_data()
{
    // away: the bill does not reach the back office while the link holds; lost: it stores
    // the bill and its reply is lost.
    QTest::addColumn<QString>("fault");
    // keep or void it (Ctrl+Delete and the question), or send it again (Space).
    QTest::addColumn<QString>("then");
    QTest::newRow("no answer, kept") << "away" << "keep";
    QTest::newRow("reply lost, kept") << "lost" << "keep";
    QTest::newRow("reply lost, sent again") << "lost" << "send";
    QTest::newRow("no answer, voided") << "away" << "void";
}

// The customer paid 30.00 in cash and the save did not get through. Kept, the bill prints its
// receipt at once, its number not given yet, and nothing more when the ledger books it (also
// when the back office had it already); a reprint then carries the number. Sent again, it
// prints once, with the number; voided, never.
void TestE2eLedger::keptBillLeavesWithItsReceipt()
{
    QFETCH(QString, fault);
    QFETCH(QString, then);
    QVERIFY(start());
    SellingCounter::scan(Cola, 10);   // 30.00
    QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
    QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
    QVERIFY(dialog);
    if (fault == "away")
        m_counting->failSales(1);
    else
        m_counting->loseReplies(1);
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(m_till->dialogs.hasBanner(3, "保存销售单失败"));
    QCOMPARE(saleReceipts(), 0);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return !dialog; }));
    // The cart holds a paid bill, and the window says so.
    auto *mark = WidgetDriver::findIn<QLabel>(m_sale, "fixedBillMark");
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->text(), QStringLiteral("已收款，待保存：按空格键重新上传"));
    m_till->backOffice().setReachable(true);

    if (then == "send") {
        QTest::keyClick(scanField(), Qt::Key_Space);
    } else {
        if (then == "void")
            m_till->dialogs.queueConfirmAnswer(0);   // not kept
        m_till->dialogs.queueConfirmAnswer(1);       // kept, or voided
        QTest::keyClick(scanField(), Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(m_till->dialogs.confirms.contains(Question));
    }
    QVERIFY(!mark->isVisible());
    const QByteArray pending = gbk(QStringLiteral("单据号：") + SaleReceipt::notBookedNumber());
    if (then == "keep") {
        QVERIFY(WidgetDriver::waitFor([&] { return saleReceipts() == 1; }, 10000));
        QCOMPARE(printed().count(pending), 1);
        QVERIFY(printed().contains(gbk(QStringLiteral("应收：30.00"))));
    } else if (then == "send") {
        QVERIFY(WidgetDriver::waitFor([&] { return saleReceipts() == 1; }, 10000));
        const QString saleNo = FilePeek(m_till->officeDb()).value("SELECT sale_no FROM sale_bill").toString();
        QVERIFY(!saleNo.isEmpty());
        QCOMPARE(printed().count(saleNo.toLatin1()), 1);
        QCOMPARE(printed().count(pending), 0);
    }

    // The next bill, and the sending round after it, which books a kept bill.
    settle(Tea, 5);   // 12.50
    const QList<double> expected = then == "void" ? QList<double>{12.5} : QList<double>{12.5, 30.0};
    QVERIFY(WidgetDriver::waitFor([&] { return booked() == expected && PendingBills().count() == 0; }, 10000));
    QVERIFY(WidgetDriver::waitFor([this] { return !TestSeam<Sale>::sendingKeptBills(*m_sale); }, 10000));
    const int receipts = then == "void" ? 1 : 2;
    QVERIFY(WidgetDriver::waitFor([&] { return saleReceipts() == receipts; }, 10000));
    QCoreApplication::processEvents();
    QCOMPARE(saleReceipts(), receipts);
    QCOMPARE(printed().count(pending), then == "keep" ? 1 : 0);

    if (fault == "away" && then == "keep") {
        // Booked after the next bill, the kept bill is the cashier's last: its reprint carries
        // the number the back office gave it.
        const QString saleNo = FilePeek(m_till->officeDb())
                                   .value("SELECT sale_no FROM sale_bill WHERE (fa_rece_amt_cents / 100.0) = 30").toString();
        QVERIFY(!saleNo.isEmpty());
        QCOMPARE(printed().count(saleNo.toLatin1()), 0);
        QVERIFY(WidgetDriver::click(m_sale, "printLast"));
        QVERIFY(WidgetDriver::waitFor([&] { return printed().count(saleNo.toLatin1()) == 1; }, 10000));
        QCOMPARE(saleReceipts(), 3);
    }
}

// A bill with a coupon and a total that earns one fails twice before it is saved: the
// coupon is used once and the earned coupon issued once, both after the bill.
void TestE2eLedger::couponsGoOnceAfterTheBill()
{
    FilePeek db(m_till->officeDb());
    QVERIFY(db.exec("UPDATE activity SET full_amt_cents = 2000, start_date = '2020-01-01 00:00:00',"
                    " end_date = '2099-12-31 23:59:59' WHERE activity_name = '饼干凭券八折'"));
    const QString coupon = QStringLiteral("f0c3a8e1-4b2d-4c7a-9e5f-2d1b8a6c0e02");
    const int couponsBefore = db.value("SELECT COUNT(*) FROM coupon").toInt();
    QVERIFY(start());
    SellingCounter::scan(Cola, 10);
    AppProperty::TICKETLIST = {QJsonObject{{"CouponId", coupon}, {"chose", true}}};
    m_counting->failSales(2);
    QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
    confirmAgain();
    confirmAgain();
    QCOMPARE(m_till->dialogs.banners.count(qMakePair(3, QStringLiteral("保存销售单失败"))), 2);
    QCOMPARE(db.value("SELECT coupon_state FROM coupon WHERE coupon_id = ?", {coupon}).toInt(), 0);

    QCOMPARE(m_counting->count(StandIn::TicketUsed.method), 0);
    QCOMPARE(m_counting->count(StandIn::TicketPrint.method), 0);
    confirmAgain();
    QVERIFY(WidgetDriver::waitFor([&] { return m_counting->count(StandIn::TicketPrint.method) == 1; }));
    QTest::qWait(200);
    QCOMPARE(m_counting->count(StandIn::TicketUsed.method), 1);
    QCOMPARE(m_counting->count(StandIn::TicketPrint.method), 1);
    QCOMPARE(booked(), QList<double>{30.0});
    QCOMPARE(db.value("SELECT coupon_state FROM coupon WHERE coupon_id = ?", {coupon}).toInt(), 3);
    QCOMPARE(db.value("SELECT COUNT(*) FROM coupon").toInt(), couponsBefore + 1);
}

// Three bills kept while the back office was away; the middle one is then refused. The
// next start books the two good ones, names the refused one once, and nothing waits.
void TestE2eLedger::refusedKeptBillSetAside()
{
    QVERIFY(start());
    keepColas({1, 2, 3});
    if (QTest::currentTestFailed())
        return;
    closeSale();
    {
        PendingBills ledger;
        QList<QJsonObject> kept = ledger.pending();
        QCOMPARE(kept.size(), 3);
        kept[1].insert("ClientId", "a-member-deleted-since");
        QVERIFY(ledger.keep(kept[1]));
    }
    m_till->backOffice().setReachable(true);
    m_till->dialogs.clear();
    QVERIFY(reopenSale());
    QVERIFY(WidgetDriver::waitFor([&] { return m_till->dialogs.hasBanner(1, "已补传2张销售单"); }, 10000));
    QCOMPARE(booked(), QList<double>({3.0, 9.0}));
    const QList<PendingBills::Entry> refused = PendingBills().entries(PendingBills::State::Refused);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.at(0).message, QStringLiteral("会员不存在"));
    QVERIFY(m_till->dialogs.hasBanner(3, PendingBills::refusedText(refused.at(0))));

    // The next sale sends nothing more and tells of nothing waiting.
    m_till->dialogs.clear();
    settle(Tea, 1);
    QVERIFY(WidgetDriver::waitFor([&] { return booked().size() == 3; }));
    QTest::qWait(300);
    for (const auto &banner : m_till->dialogs.banners)
        QVERIFY2(!banner.second.contains("等待上传") && !banner.second.contains("拒收"), qPrintable(banner.second));
    QCOMPARE(m_counting->count(wire::SaleDocument.method), 4);
}

void TestE2eLedger::keptBillRefusedAsItLands_data()
{
    QTest::addColumn<bool>("fromStoredValue");   // else: dated a day ahead of the office's clock
    QTest::addColumn<QString>("cause");
    // 孙悦's 9.00 from stored value, kept while she held 80.00; another till spent all but
    // 5.00 of it before the bill landed.
    QTest::newRow("more stored value than she holds as it lands") << true << QStringLiteral("会员储值卡余额不足，请改用其他方式付款");
    QTest::newRow("dated a day after the office's clock") << false << QStringLiteral("晚于后台时间");
}

// A bill kept while the office was away is decided as it lands, against the books as they
// stand then: refused, nothing of it is booked, the office keeps the refusal under its key, the
// counter shows it to the cashier with the office's cause, sets it aside and never sends it
// again; the bills beside it are booked.
void TestE2eLedger::keptBillRefusedAsItLands()
{
    QFETCH(bool, fromStoredValue);
    QFETCH(QString, cause);
    const QString sunYue = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d05");
    QVERIFY(start());
    keepColas({1, 3});
    if (QTest::currentTestFailed())
        return;
    closeSale();
    FilePeek db(m_till->officeDb());
    QString key;
    {
        PendingBills ledger;
        QList<QJsonObject> kept = ledger.pending();
        QCOMPARE(kept.size(), 2);
        QJsonObject bill = kept[1];   // three colas, 9.00
        key = bill.value(PendingBills::keyName()).toString();
        if (fromStoredValue) {
            bill.insert("ClientId", sunYue);
            bill.insert("payType", "3");
            bill.insert("PreAmt", 9.0);
            bill.insert("CashAmt", 0);
            bill.insert("ReceAmt", 9.0);
            bill.insert("GivechangeAmt", 0);
            QVERIFY(db.exec("UPDATE client SET pre_amt_cents = 500, rece_amt_cents = 0 WHERE client_id = ?", {sunYue}));
            m_till->openBooks();
        } else {
            bill.insert(PendingBills::settleTimeName(),
                        QDateTime::currentDateTime().addDays(1).toString("yyyy-MM-dd HH:mm:ss"));
        }
        QVERIFY(ledger.keep(bill));
    }
    m_till->backOffice().setReachable(true);
    m_till->dialogs.clear();
    QVERIFY(reopenSale());
    QVERIFY(WidgetDriver::waitFor([&] { return m_till->dialogs.hasBanner(1, "已补传1张销售单"); }, 10000));
    QCOMPARE(booked(), QList<double>({3.0}));
    const QList<PendingBills::Entry> refused = PendingBills().entries(PendingBills::State::Refused);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.at(0).key, key);
    QVERIFY2(refused.at(0).message.contains(cause), qPrintable(refused.at(0).message));
    QVERIFY(m_till->dialogs.hasBanner(3, PendingBills::refusedText(refused.at(0))));
    QCOMPARE(db.value("SELECT cause FROM refused_document WHERE client_key = ?", {key}).toString(), refused.at(0).message);
    if (fromStoredValue)
        QCOMPARE(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {sunYue}).toDouble(), 5.0);

    // Nothing sends it again: the next bill goes alone.
    m_till->dialogs.clear();
    const int posts = m_counting->count(wire::SaleDocument.method);
    settle(Tea, 1);
    QVERIFY(WidgetDriver::waitFor([&] { return booked().size() == 2; }));
    QTest::qWait(300);
    QCOMPARE(m_counting->count(wire::SaleDocument.method), posts + 1);
    // The fixture's audit at the end reads the counter's refusal beside the office's record.
}

// Settled at 23:50, kept, the period handed over at 23:55, sent at 00:10 the next day:
// booked at 23:50 with that day's number, in the period open now, whose handover counts it
// (the one handed over did not).
void TestE2eLedger::keptBeforeMidnightBookedOnItsDay()
{
    const QDate today = QDate::currentDate();
    const QDate yesterday = today.addDays(-1);
    TestSeam<CounterClock>::set([yesterday] { return QDateTime(yesterday, QTime(23, 50)); });
    QVERIFY(start());
    FilePeek db(m_till->officeDb());
    const QString period = db.value("SELECT shift_id FROM user_shift WHERE end_date IS NULL").toString();
    QVERIFY(!period.isEmpty());
    QVERIFY(db.exec("UPDATE user_shift SET start_date = ? WHERE shift_id = ?",
                    {yesterday.toString("yyyy-MM-dd") + " 08:00:00", period}));
    settle(Cola, 10, true);
    QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return !dialog; }));
    m_till->dialogs.queueConfirmAnswer(1);
    QTest::keyClick(scanField(), Qt::Key_Delete, Qt::ControlModifier);
    closeSale();

    // The handover at 23:55; the next morning a new period opens with the next login.
    QVERIFY(db.exec("UPDATE user_shift SET end_date = ? WHERE shift_id = ?",
                    {yesterday.toString("yyyy-MM-dd") + " 23:55:00", period}));
    TestSeam<CounterClock>::set([today] { return QDateTime(today, QTime(0, 10)); });
    m_till->backOffice().setReachable(true);
    QVERIFY(reopenSale());
    QVERIFY(WidgetDriver::waitFor([&] { return booked().size() == 1; }, 10000));
    QCOMPARE(db.value("SELECT create_date FROM sale_bill").toString(), yesterday.toString("yyyy-MM-dd") + "T23:50:00");
    QCOMPARE(db.value("SELECT sale_no FROM sale_bill").toString(),
             wire::printedNumber(wire::SaleDocument, yesterday.toString("yyyyMMdd"), 1));
    QVERIFY(db.value("SELECT COUNT(*) FROM user_shift WHERE end_date IS NULL").toInt() == 1);
    QCOMPARE(db.value("SELECT shift_id FROM sale_bill").toString(),
             db.value("SELECT shift_id FROM user_shift WHERE end_date IS NULL").toString());
}

// Refunded at 23:50 while the back office was out of reach, kept, the period handed over at
// 23:55, sent at 00:10 with the next login: booked at 23:50 with that day's number, in the
// period of that login, whose handover counts it.
void TestE2eLedger::keptReturnBookedInItsPeriod()
{
    const QDate today = QDate::currentDate();
    const QDate yesterday = today.addDays(-1);
    TestSeam<CounterClock>::set([yesterday] { return QDateTime(yesterday, QTime(23, 50)); });
    QVERIFY(start());
    FilePeek db(m_till->officeDb());
    const QString period = db.value("SELECT shift_id FROM user_shift WHERE end_date IS NULL").toString();
    QVERIFY(db.exec("UPDATE user_shift SET start_date = ? WHERE shift_id = ?",
                    {yesterday.toString("yyyy-MM-dd") + " 08:00:00", period}));
    const QString saleNo = sellColaAndTea();
    QVERIFY(!saleNo.isEmpty());

    QPointer<AddSaleReturnBySale> window = returnTheCola(saleNo);
    QVERIFY(window);
    m_till->backOffice().setReachable(false);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    QVERIFY(m_till->dialogs.hasBannerStarting(3, QStringLiteral("新增销售退货失败：")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    m_till->dialogs.queueConfirmAnswer(1);
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"), Qt::Key_Escape);
    QTRY_VERIFY(!window);
    QCOMPARE(PendingBills().entries(PendingBills::State::Waiting).size(), 1);
    closeSale();

    QVERIFY(db.exec("UPDATE user_shift SET end_date = ? WHERE shift_id = ?",
                    {yesterday.toString("yyyy-MM-dd") + " 23:55:00", period}));
    TestSeam<CounterClock>::set([today] { return QDateTime(today, QTime(0, 10)); });
    m_till->backOffice().setReachable(true);
    QVERIFY(reopenSale());
    QVERIFY(WidgetDriver::waitFor([&] { return db.value("SELECT count(*) FROM sale_return").toInt() == 1; }, 10000));
    QCOMPARE(db.value("SELECT create_date FROM sale_return").toString(), yesterday.toString("yyyy-MM-dd") + " 23:50:00");
    QCOMPARE(db.value("SELECT return_no FROM sale_return").toString(),
             wire::printedNumber(wire::ReturnDocument, yesterday.toString("yyyyMMdd"), 1));
    QCOMPARE(db.value("SELECT count(*) FROM user_shift WHERE end_date IS NULL AND shift_id <> ?", {period}).toInt(), 1);
    QCOMPARE(db.value("SELECT shift_id FROM sale_return").toString(),
             db.value("SELECT shift_id FROM user_shift WHERE end_date IS NULL").toString());
    // The back office has the row before the sending round hears back and takes the entry out.
    QTRY_COMPARE(PendingBills().count(), 0);
}

void TestE2eLedger::keptReturnLeavesWithItsSlip_data()
{
    // The slip as the till's print settings have it, or the drawer only after the refund
    // dialog's print button was pressed.
    QTest::addColumn<bool>("slip");
    QTest::newRow("the slip") << true;
    QTest::newRow("the drawer only") << false;
}

// Two waters come back for 4.00 in cash while the back office is away; the return is kept
// (保留待传). The money went back as settled: its slip prints at once, its number not given
// yet, and the drawer opens, as for a return booked at once; nothing more prints when the
// ledger books it later.
void TestE2eLedger::keptReturnLeavesWithItsSlip()
{
    QFETCH(bool, slip);
    QVERIFY(start());
    const auto kicks = [this] { return printed().count(EscPos::drawerKick()); };
    const QByteArray returnSlip = gbk(QStringLiteral("销售退货单"));
    const QByteArray pending = gbk(QStringLiteral("单据号：") + SaleReceipt::notBookedNumber());
    settle(Water, 2);
    QVERIFY(WidgetDriver::waitFor([&] { return booked() == QList<double>{4.0} && kicks() == 1; }, 10000));
    const QString saleNo = FilePeek(m_till->officeDb()).value("SELECT sale_no FROM sale_bill").toString();

    QPointer<AddSaleReturnBySale> window = lookUpForReturn(saleNo);
    QVERIFY(window);
    auto *billNo = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("4.00"));
    QTest::keyClick(billNo, Qt::Key_Space);
    auto *dialog = window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    if (!slip)
        QVERIFY(WidgetDriver::click(dialog, "openPrint"));
    m_till->backOffice().setReachable(false);
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    QVERIFY(m_till->dialogs.hasBannerStarting(3, QStringLiteral("新增销售退货失败：")));
    // Nothing printed while the return is not booked nor kept.
    QCoreApplication::processEvents();
    QCOMPARE(kicks(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    m_till->dialogs.queueConfirmAnswer(1);   // 保留待传
    QTest::keyClick(billNo, Qt::Key_Escape);
    QTRY_VERIFY(!window);
    QCOMPARE(PendingBills().entries(PendingBills::State::Waiting).size(), 1);
    QVERIFY(WidgetDriver::waitFor([&] { return kicks() == 2; }, 10000));
    QCOMPARE(printed().count(returnSlip), slip ? 1 : 0);
    QCOMPARE(printed().count(pending), slip ? 1 : 0);
    if (slip)
        QVERIFY(printed().contains(gbk(QStringLiteral("4.00"))));

    // The next bill, and the sending round after it, which books the kept return.
    m_till->backOffice().setReachable(true);
    settle(Tea, 1);
    FilePeek db(m_till->officeDb());
    QVERIFY(WidgetDriver::waitFor(
        [&] { return db.value("SELECT count(*) FROM sale_return").toInt() == 1 && PendingBills().count() == 0; }, 10000));
    QCOMPARE(db.value("SELECT return_amt_cents / 100.0 FROM sale_return").toDouble(), 4.0);
    QVERIFY(WidgetDriver::waitFor([this] { return !TestSeam<Sale>::sendingKeptBills(*m_sale); }, 10000));
    QVERIFY(WidgetDriver::waitFor([&] { return kicks() == 3; }, 10000));
    QCoreApplication::processEvents();
    QCOMPARE(kicks(), 3);
    QCOMPARE(printed().count(returnSlip), slip ? 1 : 0);
}

void TestE2eLedger::lockedOfficeKeepsTheDocument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("sale") << "sale";
    QTest::newRow("return") << "return";
    QTest::newRow("top-up") << "top-up";
}

// Another program holds the back office's database (a backup, a support person's tool): the
// back office cannot store the document and says nothing. The counter keeps what was
// settled; once the file is free the same document is booked, once.
void TestE2eLedger::lockedOfficeKeepsTheDocument()
{
    QFETCH(QString, kind);
    QVERIFY(start());
    const QString path = m_till->officeDb();
    FilePeek db(path);
    FilePeek holder(path);
    if (kind == "sale") {
        SellingCounter::scan(Cola);
        QVERIFY(holder.exec("BEGIN IMMEDIATE"));
        QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
        // The counter answers again within a moment, and says why the bill was not saved.
        QElapsedTimer held;
        held.start();
        QTest::keyClick(m_sale->findChild<Checkout *>(), Qt::Key_Return);
        QVERIFY2(held.elapsed() < 2500, qPrintable(QString::number(held.elapsed())));
        QVERIFY(m_till->dialogs.hasBanner(
            3, QStringLiteral("保存销售单失败：后台数据被其他程序锁定：") + QFileInfo(path).fileName()));
        QCOMPARE(PendingBills().count(), 1);
        QVERIFY(holder.exec("ROLLBACK"));
        confirmAgain();
        QVERIFY(WidgetDriver::waitFor([&] { return booked().size() == 1; }, 10000));
        QCoreApplication::processEvents();
        QCOMPARE(booked().size(), 1);
        QCOMPARE(PendingBills().count(), 0);
    } else if (kind == "return") {
        QPointer<AddSaleReturnBySale> window = returnTheCola(sellColaAndTea());
        QVERIFY(window);
        auto *settle = WidgetDriver::findIn<QPushButton>(window->findChild<SaleReturnCheckOut *>(),
                                                         "pushButton_cash_checkout");
        QVERIFY(holder.exec("BEGIN IMMEDIATE"));
        QTest::mouseClick(settle, Qt::LeftButton);
        QVERIFY(m_till->dialogs.hasBannerStarting(3, QStringLiteral("新增销售退货失败：")));
        QVERIFY(window);
        QCOMPARE(PendingBills().count(), 1);
        QVERIFY(holder.exec("ROLLBACK"));
        QTest::mouseClick(settle, Qt::LeftButton);
        QTRY_VERIFY(!window);
        QCOMPARE(db.value("SELECT count(*) FROM sale_return").toInt(), 1);
    } else {
        const QString zhao = "e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d04";   // 8800004, 80.00
        QPointer<ClientPayForm> form = new ClientPayForm(
            QJsonObject{{"ClientId", zhao}, {"ClientCode", "8800004"}, {"ClientName", "赵雪"}, {"TotalPoints", 0},
                        {"IsOpenWeChat", "0"}, {"Balance", "80.00"}},
            m_sale);
        form->show();
        auto *amount = form->findChild<QLineEdit *>("tx_balance");
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, "20");
        QVERIFY(holder.exec("BEGIN IMMEDIATE"));
        QTest::keyClick(amount, Qt::Key_Return);
        QVERIFY(form);
        // The cause is said, as a sale's failed save says it.
        QVERIFY(m_till->dialogs.hasBannerStarting(3, QStringLiteral("充值暂未保存成功：")));
        QCOMPARE(PendingBills().count(), 1);
        QVERIFY(holder.exec("ROLLBACK"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!form);
        // The top-up's receipt prints on a thread that outlives its window; the test must not
        // end (and the application go) under it. The drawer kick ends the job.
        QVERIFY(WidgetDriver::waitFor([&] { return printed().endsWith(EscPos::drawerKick()); }, 10000));
        QCOMPARE(db.value("SELECT count(*) FROM client_receive").toInt(), 1);
        QCOMPARE(db.value("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_id = ?", {zhao}).toDouble(), 100.0);
    }
    QCOMPARE(PendingBills().count(), 0);
}

QTEST_MAIN(TestE2eLedger)
#include "tst_e2e_ledger.moc"
