// A paid bill whose save did not get through, and a counter whose ledger cannot be written
// (its file in the home folder unusable: the local storage full or read-only), end to end on
// the embedded back office (store001) through the real windows. Keeping the bill for
// sending ("保留待传") then fails: the cashier is told that the bill could not be kept, it
// stays fixed on the screen (its lines, its mark, its receipt not printed) and nothing else
// of the counter moves on. Once the storage is back the bill is kept (or sent again) and the
// back office books it exactly once.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "KolvarineAlert.h"
#include "Ledger/PendingBills.h"
#include "PrintFixture.h"
#include "Print/Print.h"
#include "PrintSeam.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/SaleRules.h"
#include "Seams.h"
#include "WidgetDriver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>

namespace {

const QString Cola = QStringLiteral("6901234567892");   // 3.00
const QString Tea = QStringLiteral("6903456789014");    // 2.50 at its special price
const QString Question = QStringLiteral("本单保存未成功。保留待传：稍后自动上传一次；作废：不上传。");

QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

} // namespace

// Whether the window's sending round is under way (asked and not answered yet).
template <>
struct TestSeam<Sale>
{
    static bool sendingKeptBills(const Sale &sale) { return sale.keptSending; }
};

class TestE2eKeepFailure : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void notKeptStaysOnScreen_data();
    void notKeptStaysOnScreen();

private:
    // The ledger's file made unusable: a folder stands where the file is, so nothing can be
    // opened or written there (also for root, whom file modes do not stop). Back: the file
    // as it was.
    void breakLedgerStorage();
    void mendLedgerStorage();
    // The program ends with the selling window, and starts again into it (the login record
    // stays); its ledger is opened anew.
    void closeSale();
    Sale *openSale();
    QList<double> booked() const;
    int saleReceipts() const { return m_spooler->printed().count(gbk(QStringLiteral("单据号："))); }
    QStringList lines() const;
    QLineEdit *scanField() const { return WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode"); }

    std::unique_ptr<CounterFixture> m_till;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    QPointer<Sale> m_sale;
    QString m_keptAside;
};

void TestE2eKeepFailure::initTestCase()
{
    // Leaving the selling window is a step of these tests, not their end.
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestE2eKeepFailure::init()
{
    m_till.reset(new CounterFixture);
    m_spooler = PrintFixture::installReceiptSpooler();
}

void TestE2eKeepFailure::cleanup()
{
    m_till->logOut();
    TestSeam<SaleTimers>::reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PrintProbe::setSpooler(nullptr);
    m_till.reset();
}

void TestE2eKeepFailure::breakLedgerStorage()
{
    const QString path = PendingBills::defaultPath();
    m_keptAside = m_till->home.filePath("ledger-aside");
    QVERIFY(QDir().mkpath(m_keptAside));
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(path + suffix))
            QVERIFY(QFile::rename(path + suffix, m_keptAside + "/pending_bills.db" + suffix));
    }
    QVERIFY(QDir().mkpath(path));
    // What cannot be opened cannot be written either.
    QVERIFY(!PendingBills().isOpen());
}

void TestE2eKeepFailure::mendLedgerStorage()
{
    const QString path = PendingBills::defaultPath();
    QVERIFY(QDir(path).removeRecursively());
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(m_keptAside + "/pending_bills.db" + suffix))
            QVERIFY(QFile::rename(m_keptAside + "/pending_bills.db" + suffix, path + suffix));
    }
    QVERIFY(PendingBills().isOpen());
}

void TestE2eKeepFailure::closeSale()
{
    delete AppProperty::MainWin;
    AppProperty::MainWin = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Sale *TestE2eKeepFailure::openSale()
{
    // A first login's help would lie over the window.
    TestSeam<SaleTimers>::hold(SaleTimers::FirstLoginHelp);
    auto *sale = new Sale;
    AppProperty::MainWin = sale;
    sale->show();
    QApplication::setActiveWindow(sale);
    if (!QTest::qWaitForWindowActive(sale))
        return nullptr;
    QCoreApplication::sendPostedEvents();
    if (!WidgetDriver::waitFor([sale] { return !TestSeam<Sale>::sendingKeptBills(*sale); }, 20000))
        return nullptr;
    m_sale = sale;
    return sale;
}

QList<double> TestE2eKeepFailure::booked() const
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

QStringList TestE2eKeepFailure::lines() const
{
    const QAbstractItemModel *model = WidgetDriver::findIn<QTableView>(m_sale, "selectedProduct")->model();
    QStringList out;
    for (int row = 0; !model->index(row, 10).data().toString().isEmpty(); ++row)
        out << model->index(row, 1).data().toString() + " x" + model->index(row, 4).data().toString();
    return out;
}

void TestE2eKeepFailure::notKeptStaysOnScreen_data()
{
    // Once the storage is back: the bill kept again (Ctrl+Delete, "保留待传"), or sent again
    // with the checkout key (Space).
    QTest::addColumn<QString>("retry");
    QTest::newRow("kept again") << "keep";
    QTest::newRow("sent again") << "send";
}

void TestE2eKeepFailure::notKeptStaysOnScreen()
{
    QFETCH(QString, retry);
    m_sale = m_till->logIn("store001", true);
    QVERIFY(m_sale);
    QVERIFY(WidgetDriver::waitFor([this] { return !TestSeam<Sale>::sendingKeptBills(*m_sale); }, 20000));

    // The storage goes; the program starts again on it.
    closeSale();
    breakLedgerStorage();
    QVERIFY(openSale());

    // Ten colas, 30.00 in cash; the back office's books are held by another program when the
    // bill is saved, so it gets no answer while the link holds.
    SellingCounter::scan(Cola, 10);
    QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
    QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
    QVERIFY(dialog);
    {
        FilePeek holder(m_till->officeDb());
        QVERIFY(holder.exec("BEGIN IMMEDIATE"));
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(holder.exec("ROLLBACK"));
    }
    QVERIFY(m_till->dialogs.hasBanner(3, "保存销售单失败：后台数据被其他程序锁定：backoffice.db"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(WidgetDriver::waitFor([&] { return !dialog; }));
    auto *mark = WidgetDriver::findIn<QLabel>(m_sale, "fixedBillMark");
    QVERIFY(mark->isVisible());
    const QStringList cart = lines();
    QCOMPARE(cart, QStringList{Cola + " x10.000"});

    // Kept for sending: the ledger cannot take it. Said so; the bill stays fixed on screen.
    m_till->dialogs.queueConfirmAnswer(1);
    QTest::keyClick(scanField(), Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(m_till->dialogs.confirms.contains(Question));
    const QString notKept = SaleRules::notKeptText(QStringLiteral("空格键"));
    QVERIFY2(m_till->dialogs.alerts.contains(notKept), qPrintable(m_till->dialogs.alerts.join(" | ")));
    QVERIFY(!m_till->dialogs.hasBanner(1, "本单已保留，将自动上传"));
    QCOMPARE(lines(), cart);
    QVERIFY(mark->isVisible());
    QCOMPARE(WidgetDriver::findIn<QWidget>(m_sale, "totalAmt")->property("text").toString(), QString("30.00"));
    QCOMPARE(saleReceipts(), 0);
    // Still fixed: nothing of it can be changed.
    SellingCounter::scan(Tea);
    QVERIFY(m_till->dialogs.hasBanner(2, "本单保存未成功，不能修改"));
    QCOMPARE(lines(), cart);
    // Nor can the cashier leave with it: the window stays, the bill too.
    m_till->dialogs.queueConfirmAnswer(1);
    QVERIFY(!m_sale->close());
    QCOMPARE(m_till->dialogs.alerts.count(notKept), 2);
    QCOMPARE(lines(), cart);
    QCOMPARE(booked(), QList<double>());

    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!shots.isEmpty() && retry == "keep") {
        // The message as the cashier sees it, over the window with the bill it speaks of.
        auto *box = new KolvarineAlert(notKept, m_sale);
        box->show();
        QCoreApplication::processEvents();
        // The box is a window of its own: drawn where it stands over the selling window.
        QPixmap shot = m_sale->grab();
        QPainter painter(&shot);
        const QPixmap boxShot = box->grab();
        painter.drawPixmap((shot.width() - boxShot.width()) / 2, (shot.height() - boxShot.height()) / 2, boxShot);
        painter.end();
        shot.save(shots + "/keep_failure.png");
        delete box;
    }

    // The storage is back.
    mendLedgerStorage();
    if (retry == "keep") {
        m_till->dialogs.queueConfirmAnswer(1);
        QTest::keyClick(scanField(), Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(m_till->dialogs.hasBanner(1, "本单已保留，将自动上传"));
        QVERIFY(lines().isEmpty());
        QVERIFY(!mark->isVisible());
        QVERIFY(WidgetDriver::waitFor([&] { return saleReceipts() == 1; }, 10000));
        QCOMPARE(PendingBills().entries(PendingBills::State::Waiting).size(), 1);
        // The next bill, and the sending round after it, which books the kept one.
        SellingCounter::scan(Tea, 2);
        QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
        dialog = m_sale->findChild<Checkout *>();
        QVERIFY(dialog);
        QTest::keyClick(dialog, Qt::Key_Return);
        const QList<double> expected{5.0, 30.0};
        QVERIFY(WidgetDriver::waitFor([&] { return booked() == expected && PendingBills().count() == 0; }, 10000));
    } else {
        QTest::keyClick(scanField(), Qt::Key_Space);
        QVERIFY(WidgetDriver::waitFor([&] { return booked() == QList<double>{30.0}; }, 10000));
        QVERIFY(lines().isEmpty());
        QVERIFY(!mark->isVisible());
        QVERIFY(WidgetDriver::waitFor([&] { return saleReceipts() == 1; }, 10000));
        QCOMPARE(PendingBills().count(), 0);
    }
    // Booked once, whatever the rounds after it do.
    QVERIFY(WidgetDriver::waitFor([this] { return !TestSeam<Sale>::sendingKeptBills(*m_sale); }, 10000));
    QTest::qWait(200);
    QCOMPARE(booked().count(30.0), 1);
}

QTEST_MAIN(TestE2eKeepFailure)
#include "tst_e2e_keep_failure.moc"
