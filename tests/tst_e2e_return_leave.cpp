// The return window's questions refused, end to end on the embedded back office (store001):
// leaving with lines (Escape) and switching the mode with lines (F1) ask first; a refusal, by
// the box's second button or by Escape in the real box, leaves the return exactly as it was
// (its lines, its member, the whole-bill box, the refund, the mode) with the keys in the scan
// box, ready for the next scan.
#include "BoDemoBills.h"
#include "CounterFixture.h"
#include "KolvarineConfirm.h"
#include "PrintFixture.h"
#include "ReturnWindow.h"
#include "Sale/Sale.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "ScriptedDialogs.h"
#include "WidgetDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

const QString Cola = QStringLiteral("6901234567892");

// Questions in the real box on the screen, refused as the cashier refuses them: a click on
// the second button, or Escape where the box has its keys.
class RefusedQuestions : public ScriptedDialogs
{
public:
    bool byEscape = true;
    int unanswered = 0;

    int confirm(const QString &text, const QString &yesText, const QString &noText) override
    {
        confirms << text;
        KolvarineConfirm box(text, yesText, noText, DialogDriver::boxParent());
        QTimer::singleShot(0, &box, [this, &box] {
            if (!QTest::qWaitFor([&box] { return box.isVisible() && qobject_cast<QPushButton *>(box.focusWidget()); })) {
                QTest::qFail("question not shown with a button holding the keys", __FILE__, __LINE__);
            } else if (byEscape) {
                QTest::keyClick(box.focusWidget(), Qt::Key_Escape);
            } else {
                QTest::mouseClick(box.findChild<QPushButton *>(QStringLiteral("cancel_btn")), Qt::LeftButton);
            }
            if (box.isVisible()) {
                ++unanswered;
                box.done(QDialog::Accepted);   // never leave the test hanging in the box
            }
        });
        return box.exec() == QDialog::Accepted ? 1 : 0;
    }
};

} // namespace

class TestE2eReturnLeave : public QObject
{
    Q_OBJECT
private slots:
    void refusedQuestionKeepsTheReturn_data();
    void refusedQuestionKeepsTheReturn();
};

void TestE2eReturnLeave::refusedQuestionKeepsTheReturn_data()
{
    QTest::addColumn<bool>("free");         // a free return for a member, else a bill's lines
    QTest::addColumn<int>("key");           // Escape leaves, F1 switches the mode
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("byEscape");     // else the second button
    const QString leave = QStringLiteral("当前交易未结束，是否退出当前页面？");
    for (const bool byEscape : {false, true}) {
        const char *how = byEscape ? "Escape" : "second button";
        QTest::addRow("leave a bill's return, %s", how) << false << int(Qt::Key_Escape) << leave << byEscape;
        QTest::addRow("leave a free return, %s", how) << true << int(Qt::Key_Escape) << leave << byEscape;
        QTest::addRow("to free, %s", how) << false << int(Qt::Key_F1)
                                          << QStringLiteral("当前交易未结束，是否切换为不关联单据退货？") << byEscape;
        QTest::addRow("to related, %s", how) << true << int(Qt::Key_F1)
                                             << QStringLiteral("当前交易未结束，是否切换为关联单据退货？") << byEscape;
    }
}

void TestE2eReturnLeave::refusedQuestionKeepsTheReturn()
{
    QFETCH(bool, free);
    QFETCH(int, key);
    QFETCH(QString, question);
    QFETCH(bool, byEscape);
    CounterFixtureOf<RefusedQuestions> till;
    RefusedQuestions &questions = till.questions();
    questions.byEscape = byEscape;
    QVERIFY(bo::seedDemoSaleBills(till.officeDb()));
    auto spooler = PrintFixture::installReceiptSpooler();
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    QPointer<AddSaleReturnBySale> window = ReturnWindow::open(sale);
    QVERIFY(window);
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    if (free) {
        QTest::keyClick(scan, Qt::Key_F1);
        auto *memberBox = WidgetDriver::findIn<QLineEdit>(window, "scanClient");
        QTest::keyClicks(memberBox, "8800001");
        QTest::keyClick(memberBox, Qt::Key_Return);
        QTest::keyClicks(scan, Cola);
        QTest::keyClick(scan, Qt::Key_Return);
    } else {
        QTest::keyClicks(scan, "XSDEMO01");
        QTest::keyClick(scan, Qt::Key_Return);
    }
    const QAbstractItemModel *lines = WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model();
    const auto state = [&] {
        return QStringList{ReturnWindow::codesAndCounts(lines).join(QLatin1Char(',')),
                           WidgetDriver::findIn<QPushButton>(window, "clientName")->text(),
                           WidgetDriver::findIn<QLineEdit>(window, "scanClient")->text(),
                           WidgetDriver::findIn<QLineEdit>(window, "discountRateOrAmt")->text(),
                           WidgetDriver::findIn<QLabel>(window, "fareceAmt")->text(),
                           WidgetDriver::findIn<QLabel>(window, "totalAmt")->text(),
                           WidgetDriver::findIn<QPushButton>(window, "relateBill")->text()};
    };
    const QStringList before = state();
    QVERIFY(!ReturnWindow::codesAndCounts(lines).isEmpty());
    QCOMPARE(before.at(1), free ? QStringLiteral("张敏") : QStringLiteral("来宾"));

    QTest::keyClick(scan, Qt::Key(key));
    QCOMPARE(questions.confirms, QStringList{question});
    QCOMPARE(questions.unanswered, 0);
    // Whatever runs once the box has gone (a key's rest, a timer) has had its turn.
    QTest::qWait(700);
    QVERIFY(window);
    QCOMPARE(state(), before);
    QCOMPARE(window->window()->focusWidget(), static_cast<QWidget *>(scan));

    // The return goes on: the next scan adds to it.
    if (free) {
        scan->clear();
        QTest::keyClicks(scan, Cola);
        QTest::keyClick(scan, Qt::Key_Return);
        QCOMPARE(ReturnWindow::codesAndCounts(lines), QStringList{Cola + QStringLiteral(" x2.000")});
    }
}

QTEST_MAIN(TestE2eReturnLeave)
#include "tst_e2e_return_leave.moc"
