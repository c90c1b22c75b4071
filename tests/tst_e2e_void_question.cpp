// The question asked before a settled sale or return whose save did not get through leaves
// the screen, answered from the keyboard in the real boxes, end to end on the embedded back
// office (store001): the money has changed hands, so the void's confirmation starts on
// "返回", and neither Return nor Escape there voids anything. The document stays, and a
// later keep still keeps it.
#include "BoDemoBills.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "KeyedQuestions.h"
#include "Ledger/PendingBills.h"
#include "PrintFixture.h"
#include "Print/Print.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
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
    void confirmationKeysNeverVoid_data();
    void confirmationKeysNeverVoid();

private:
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
};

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
    CounterFixtureOf<KeyedQuestions> till;
    KeyedQuestions &questions = till.questions();
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    m_spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    auto *saleScan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    QPointer<AddSaleReturnBySale> window;
    QLineEdit *scan = saleScan;
    QString question;
    QString confirmation;

    if (document == "sale") {
        till.scan(Cola, 2);
        QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
        QPointer<Checkout> dialog = sale->findChild<Checkout *>();
        QVERIFY(dialog);
        // No answer while the link holds (books another program holds): the bill stays on
        // the counter. Settled while the office is known away, it would be kept by itself.
        {
            FilePeek holder(till.officeDb());
            QVERIFY(holder.exec("BEGIN IMMEDIATE"));
            QTest::keyClick(dialog, Qt::Key_Return);
            QVERIFY(holder.exec("ROLLBACK"));
        }
        QVERIFY(questions.hasBanner(3, QStringLiteral("保存销售单失败：后台数据被其他程序锁定：backoffice.db")));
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
        till.backOffice().setReachable(false);
        QTest::keyClick(scan, Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(questions.hasBannerStarting(3, QStringLiteral("新增销售退货失败：")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!window->findChild<SaleReturnCheckOut *>());
        question = QStringLiteral("本次退货保存未成功。");
        confirmation = QStringLiteral("确定作废本次退货吗？");
    }
    QCOMPARE(PendingBills().entries(PendingBills::State::Open).size(), 1);

    questions.queueKey(Qt::Key_Escape);   // on "保留待传 / 作废"
    questions.queueKey(key);              // on the void's confirmation
    if (document == "sale")
        QTest::keyClick(scan, Qt::Key_Delete, Qt::ControlModifier);
    else
        QTest::keyClick(scan, Qt::Key_Escape);
    QCOMPARE(questions.confirms.size(), 2);
    QVERIFY(questions.confirms.at(0).startsWith(question));
    QVERIFY(questions.confirms.at(1).startsWith(confirmation));
    QCOMPARE(questions.focusedButtons, (QStringList{QStringLiteral("保留待传"), QStringLiteral("返回")}));
    QCOMPARE(questions.unanswered, 0);
    QCOMPARE(PendingBills().entries(PendingBills::State::Open).size(), 1);
    QCOMPARE(PendingBills().entries(PendingBills::State::Void).size(), 0);
    if (document == "sale") {
        QVERIFY(WidgetDriver::findIn<QLabel>(sale, "fixedBillMark")->isVisible());
        QCOMPARE(WidgetDriver::findIn<QWidget>(sale, "totalAmt")->property("text").toString(), QStringLiteral("6.00"));
    } else {
        QVERIFY(window);
    }

    // The question again: Return keeps it.
    till.backOffice().setReachable(true);
    questions.queueKey(Qt::Key_Return);
    if (document == "sale")
        QTest::keyClick(scan, Qt::Key_Delete, Qt::ControlModifier);
    else
        QTest::keyClick(scan, Qt::Key_Escape);
    QCOMPARE(questions.confirms.size(), 3);
    QVERIFY(WidgetDriver::waitFor([] {
        return PendingBills().entries(PendingBills::State::Open).isEmpty();
    }));
    QCOMPARE(PendingBills().entries(PendingBills::State::Void).size(), 0);
}

QTEST_MAIN(TestE2eVoidQuestion)
#include "tst_e2e_void_question.moc"
