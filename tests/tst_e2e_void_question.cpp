// The question asked before a settled sale or return whose save did not get through leaves
// the screen, answered from the keyboard in the real boxes, end to end on the embedded back
// office (store001): the money has changed hands, so the void's confirmation starts on
// "返回", and neither Return nor Escape there voids anything. The document stays, and a
// later keep still keeps it.
#include "BoDemoBills.h"
#include "EmbeddedOffice.h"
#include "KeyedQuestions.h"
#include "Ledger/PendingBills.h"
#include "PrintFixture.h"
#include "Print/Print.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "SellingCounter.h"
#include "TestHome.h"
#include "WidgetDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

namespace {

const QString Cola = QStringLiteral("6901234567892");   // 3.00

} // namespace

class TestE2eVoidQuestion : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void confirmationKeysNeverVoid_data();
    void confirmationKeysNeverVoid();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<KeyedQuestions> m_questions;
    std::unique_ptr<EmbeddedOffice> m_office;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    SellingCounter m_counter;
};

void TestE2eVoidQuestion::init()
{
    m_home.reset(new TestHome);
    m_questions.reset(new KeyedQuestions);
    m_office.reset(new EmbeddedOffice(m_home->filePath("office")));
    QVERIFY(bo::seedDemoSaleBills(m_office->office().databasePath()));
    m_spooler = PrintFixture::installReceiptSpooler();
}

void TestE2eVoidQuestion::cleanup()
{
    m_counter.logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PrintProbe::setSpooler(nullptr);
    m_office.reset();
    m_questions.reset();
    m_home.reset();
}

void TestE2eVoidQuestion::confirmationKeysNeverVoid_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("key");   // on the void's confirmation
    QTest::newRow("sale, Return") << "sale" << int(Qt::Key_Return);
    QTest::newRow("sale, Escape") << "sale" << int(Qt::Key_Escape);
    QTest::newRow("return, Return") << "return" << int(Qt::Key_Return);
    QTest::newRow("return, Escape") << "return" << int(Qt::Key_Escape);
}

// Escape on the keep-or-void question leads to the void's confirmation; the key given there
// goes back. Then Return on the question keeps the document for the ledger.
void TestE2eVoidQuestion::confirmationKeysNeverVoid()
{
    QFETCH(QString, document);
    QFETCH(int, key);
    Sale *sale = m_counter.logIn(*m_home, "store001");
    QVERIFY(sale);
    auto *saleScan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    QPointer<AddSaleReturnBySale> window;
    QLineEdit *scan = saleScan;
    QString question;
    QString confirmation;

    if (document == "sale") {
        m_counter.scan(Cola, 2);
        QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
        QPointer<Checkout> dialog = sale->findChild<Checkout *>();
        QVERIFY(dialog);
        m_office->office().setReachable(false);
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(m_questions->hasBanner(3, QStringLiteral("保存销售单失败")));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(WidgetDriver::waitFor([&] { return !dialog; }));
        question = QStringLiteral("本单保存未成功。");
        confirmation = QStringLiteral("确定作废本单吗？");
    } else {
        saleScan->setFocus();
        QTest::keyClick(saleScan, Qt::Key_F7);
        window = sale->findChild<AddSaleReturnBySale *>();
        QVERIFY(window);
        scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
        QTest::keyClicks(scan, "XSDEMO01");
        QTest::keyClick(scan, Qt::Key_Return);
        QCOMPARE(WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(), QStringLiteral("8.00"));
        m_office->office().setReachable(false);
        QTest::keyClick(scan, Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(m_questions->hasBanner(3, QStringLiteral("新增销售退货失败")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!window->findChild<SaleReturnCheckOut *>());
        question = QStringLiteral("本次退货保存未成功。");
        confirmation = QStringLiteral("确定作废本次退货吗？");
    }
    QCOMPARE(PendingBills().entries(PendingBills::State::Open).size(), 1);

    m_questions->queueKey(Qt::Key_Escape);   // on "保留待传 / 作废"
    m_questions->queueKey(key);              // on the void's confirmation
    if (document == "sale")
        QTest::keyClick(scan, Qt::Key_Delete, Qt::ControlModifier);
    else
        QTest::keyClick(scan, Qt::Key_Escape);
    QCOMPARE(m_questions->confirms.size(), 2);
    QVERIFY(m_questions->confirms.at(0).startsWith(question));
    QVERIFY(m_questions->confirms.at(1).startsWith(confirmation));
    QCOMPARE(m_questions->focusedButtons, (QStringList{QStringLiteral("保留待传"), QStringLiteral("返回")}));
    QCOMPARE(m_questions->unanswered, 0);
    QCOMPARE(PendingBills().entries(PendingBills::State::Open).size(), 1);
    QCOMPARE(PendingBills().entries(PendingBills::State::Void).size(), 0);
    if (document == "sale") {
        QVERIFY(WidgetDriver::findIn<QLabel>(sale, "fixedBillMark")->isVisible());
        QCOMPARE(WidgetDriver::findIn<QWidget>(sale, "totalAmt")->property("text").toString(), QStringLiteral("6.00"));
    } else {
        QVERIFY(window);
    }

    // The question again: Return keeps it.
    m_office->office().setReachable(true);
    m_questions->queueKey(Qt::Key_Return);
    if (document == "sale")
        QTest::keyClick(scan, Qt::Key_Delete, Qt::ControlModifier);
    else
        QTest::keyClick(scan, Qt::Key_Escape);
    QCOMPARE(m_questions->confirms.size(), 3);
    QVERIFY(WidgetDriver::waitFor([] {
        return PendingBills().entries(PendingBills::State::Open).isEmpty();
    }));
    QCOMPARE(PendingBills().entries(PendingBills::State::Void).size(), 0);
}

QTEST_MAIN(TestE2eVoidQuestion)
#include "tst_e2e_void_question.moc"
