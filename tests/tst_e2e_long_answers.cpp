// Answers longer than any window can lay out, through the real windows on the embedded back
// office (one reply replaced): the member look-up from the member field, the member picker of
// the settlement dialog, the coupon match of the bill's member and the return window's bill
// search, each answered with 10,000 rows. Each window comes up with the first rows in their
// usual layout, the count of the answer and a line saying how many more there are and how to
// narrow the search, and the cashier's keys work on it at once. How long that takes is
// tools/bench_long_answers' to measure (docs/benchmark.md), not a test's.
#include "AppProperty.h"
#include "Client/SelectClient.h"
#include "Client/SelectClientCheckOut.h"
#include "Common.h"
#include "CounterFixture.h"
#include "LongAnswers.h"
#include "LongList.h"
#include "OneReplyReplaced.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/Ticket.h"
#include "Sale/coupon.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SelectSaleList.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

using namespace LongAnswers;

const char Crackers[] = "6905678901236";   // 12.80, in the coupon activity

} // namespace

class TestE2eLongAnswers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void memberFieldLookUp();
    void memberPickerOfTheSettlement();
    void couponMatch();
    void returnBillSearch();

private:
    void shot(QWidget *window, const QString &name) const;
    void checkNote(QWidget *window, const QString &expected);
    void typeKey(Qt::Key key);

    std::unique_ptr<CounterFixture> m_till;
    std::unique_ptr<OneReplyReplaced> m_replies;
    Sale *m_sale = nullptr;
};

void TestE2eLongAnswers::initTestCase()
{
    m_till.reset(new CounterFixture);
    m_replies = std::make_unique<OneReplyReplaced>(m_till->backOffice());
    m_sale = m_till->logIn("store001");
    QVERIFY(m_sale);
}

void TestE2eLongAnswers::cleanup()
{
    m_replies->restore();
    m_till->dialogs.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestE2eLongAnswers::cleanupTestCase()
{
    m_till->logOut();
    m_replies.reset();
    m_till.reset();
}

void TestE2eLongAnswers::shot(QWidget *window, const QString &name) const
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!dir.isEmpty())
        WidgetDriver::grab(window, dir + QLatin1Char('/') + name);
}

// The line under the cut list: shown, naming the rows shown, the rows left out and how to
// narrow the search.
void TestE2eLongAnswers::checkNote(QWidget *window, const QString &expected)
{
    auto *note = WidgetDriver::findIn<QLabel>(window, "moreNote");
    QVERIFY(note);
    QVERIFY(note->isVisibleTo(window));
    QCOMPARE(note->text(), expected);
}

void TestE2eLongAnswers::typeKey(Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key);
}

// The member field: a phone fragment that 10,000 members share.
void TestE2eLongAnswers::memberFieldLookUp()
{
    m_replies->replace(wire::request::GetClientInfoByPhoneOrCode.method, manyMembers());
    SelectClient::queryClientReply(QStringLiteral("138"));   // the answer made
    auto *field = WidgetDriver::findIn<QLineEdit>(m_sale, "scanClient");
    field->setFocus();
    field->setText("138");
    QTest::keyClick(field, Qt::Key_Return);
    QPointer<SelectClient> picker = m_sale->findChild<SelectClient *>();
    QVERIFY(picker);
    auto *table = WidgetDriver::findIn<QTableView>(picker, "clientTableView");
    QTRY_COMPARE(QApplication::focusWidget(), table);
    QVERIFY(!m_sale->grab().isNull());

    const int shown = LongList::MaxMembers;
    QCOMPARE(table->model()->rowCount(), shown);
    QCOMPARE(table->model()->index(0, 15).data().toString(), memberCodeInRow(0));
    QCOMPARE(table->model()->index(shown - 1, 15).data().toString(), memberCodeInRow(shown - 1));
    // The first rows in their usual layout: the texts under labels, the key marked.
    auto *code = qobject_cast<QLabel *>(table->indexWidget(table->model()->index(shown - 1, 0)));
    QVERIFY(code);
    QVERIFY2(code->text().contains(memberCodeInRow(shown - 1)), qPrintable(code->text()));
    auto *tel = qobject_cast<QLabel *>(table->indexWidget(table->model()->index(shown - 1, 2)));
    QVERIFY(tel);
    QCOMPARE(tel->text(), Common::HighLightWord(telOf(memberInRow(shown - 1)), QStringLiteral("138")));
    QCOMPARE(WidgetDriver::findIn<QLabel>(picker, "clientNumber")->text(), QString::number(ActiveMembers));
    checkNote(picker, QStringLiteral("仅列出前100个会员，另有8900个未列出，请输入更完整的卡号、电话或姓名"));
    shot(m_sale, "member_lookup_10000.png");

    // Keys at once: two rows down, Return puts that member on the bill.
    typeKey(Qt::Key_Down);
    typeKey(Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 2);
    typeKey(Qt::Key_Return);
    QTRY_VERIFY(!picker);
    QCOMPARE(field->text(), memberCodeInRow(2));
}

// The settlement's member picker searches with an empty key as it opens.
void TestE2eLongAnswers::memberPickerOfTheSettlement()
{
    // A guest bill: the member of the last case leaves with an emptied field.
    auto *field = WidgetDriver::findIn<QLineEdit>(m_sale, "scanClient");
    field->setFocus();
    field->clear();
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(WidgetDriver::findIn<QWidget>(m_sale, "clientName")->property("text").toString(), QStringLiteral("来宾"));
    QVERIFY(WidgetDriver::typeInto(m_sale, "noCodeCash", "100"));
    QTest::keyClick(WidgetDriver::findIn<QLineEdit>(m_sale, "noCodeCash"), Qt::Key_Return);
    QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
    QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
    QVERIFY(dialog);

    m_replies->replace(wire::request::GetClientInfoByPhoneOrCode.method, manyMembers());
    SelectClient::queryClientReply(QString());   // the answer made
    typeKey(Qt::Key_F3);
    QPointer<SelectClientCheckOut> picker = dialog->findChild<SelectClientCheckOut *>();
    QVERIFY(picker);
    auto *table = WidgetDriver::findIn<QTableView>(picker, "clientTableView");
    auto *search = WidgetDriver::findIn<QLineEdit>(picker, "tx_search");
    // The settlement hands the search field the keys; Down takes them to the list and moves
    // its row at once.
    QTRY_COMPARE(QApplication::focusWidget(), search);
    QVERIFY(!m_sale->grab().isNull());
    typeKey(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(table->currentIndex().row(), 1);
    typeKey(Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 2);

    const int shown = LongList::MaxMembers;
    QCOMPARE(table->model()->rowCount(), shown);
    QCOMPARE(table->model()->index(shown - 1, 0).data().toString(), memberCodeInRow(shown - 1));
    QCOMPARE(WidgetDriver::findIn<QLabel>(picker, "clientNumber")->text(), QString::number(ActiveMembers));
    checkNote(picker, QStringLiteral("仅列出前100个会员，另有8900个未列出，请输入更完整的卡号、电话或姓名"));
    shot(m_sale, "checkout_member_picker_10000.png");

    // The cashier narrows the search with a card number: one member, no line.
    m_replies->restore();
    search->setFocus();
    QTest::keyClicks(search, "8800004");
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("8800004"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(picker, "clientNumber")->text(), QStringLiteral("1"));
    QVERIFY(!WidgetDriver::findIn<QLabel>(picker, "moreNote")->isVisibleTo(picker));
    QCOMPARE(table->height(), 252);
    typeKey(Qt::Key_Escape);
    QTRY_VERIFY(!picker);
    typeKey(Qt::Key_Escape);
    QTRY_VERIFY(!dialog);
}

// The member on the bill holds 10,000 coupons of the bill's activity.
void TestE2eLongAnswers::couponMatch()
{
    auto *field = WidgetDriver::findIn<QLineEdit>(m_sale, "scanClient");
    field->setFocus();
    field->setText("8800001");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(WidgetDriver::findIn<QWidget>(m_sale, "clientName")->property("text").toString(), QStringLiteral("张敏"));
    SellingCounter::scan(Crackers, 2);
    QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
    QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
    QVERIFY(dialog);

    m_replies->replace(StandIn::TicketMate.method, manyCoupons());
    // The answer made, from the match of the member's coupon of the crackers' activity.
    QCOMPARE(askCouponMatch(m_till->officeDb()), Rows);
    QVERIFY(WidgetDriver::click(dialog, "coupon"));
    QPointer<coupon> coupons = dialog->findChild<coupon *>();
    QVERIFY(coupons);
    QVERIFY(WidgetDriver::waitFor([&] { return coupons->findChildren<Ticket *>().size() > 0; }, 60000));
    QVERIFY(!m_sale->grab().isNull());

    const QList<Ticket *> cards = coupons->findChildren<Ticket *>();
    const int shown = LongList::MaxCoupons;
    QCOMPARE(cards.size(), shown);
    // The first coupons of the answer, in the dialog's own order (codes above the integer
    // range all sort as 0 and keep theirs).
    QCOMPARE(cards.first()->couponCode, QStringLiteral("39000000000"));
    QSet<QString> codes;
    for (const Ticket *card : cards)
        codes.insert(card->couponCode);
    QVERIFY(codes.contains(QString::number(39000000000LL + shown - 1)));
    QVERIFY(WidgetDriver::findIn<QWidget>(coupons, "ScrollBar")->isVisibleTo(coupons));
    checkNote(coupons, QStringLiteral("仅列出前50张活动券，另有9950张未列出，请输入券码"));
    shot(m_sale, "coupon_match_10000.png");

    // Keys at once: Escape closes it; the bill keeps the cards it was shown.
    typeKey(Qt::Key_Escape);
    QTRY_VERIFY(!coupons);
    QCOMPARE(AppProperty::TICKETLIST.size(), shown);
    QVERIFY(dialog);
    typeKey(Qt::Key_Escape);
    QTRY_VERIFY(!dialog);
}

// The return window's search by bill number finds 10,000 bills.
void TestE2eLongAnswers::returnBillSearch()
{
    const QString saleNo = sellOneBill(m_till->officeDb());
    QVERIFY(!saleNo.isEmpty());

    QPointer<AddSaleReturnBySale> window = new AddSaleReturnBySale(QString(), m_sale);
    window->show();
    m_replies->replace(wire::request::QuerySaleListForReturn.method, manyBills());
    QCOMPARE(askBillSearch(saleNo), Rows);   // the answer made
    auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QVERIFY(WidgetDriver::typeInto(window, "scanBarcodeOrBillNo", saleNo));
    QTest::keyClick(scan, Qt::Key_Return);
    QPointer<SelectSaleList> picker = window->findChild<SelectSaleList *>();
    QVERIFY(picker);
    auto *table = WidgetDriver::findIn<QTableView>(picker, "saleListTableView");
    QTRY_COMPARE(QApplication::focusWidget(), table);
    QVERIFY(!window->grab().isNull());

    const int shown = LongList::MaxBills;
    QCOMPARE(table->model()->rowCount(), shown);
    QCOMPARE(table->model()->index(shown - 1, 0).data().toString(), QString::number(shown));
    QCOMPARE(table->model()->index(shown - 1, 1).data().toString(), saleNo + QString::number(shown - 1));
    // More than nine rows: the amount column takes 16 % of the table.
    QCOMPARE(table->columnWidth(4), int(558 * 0.16));
    QCOMPARE(WidgetDriver::findIn<QLabel>(picker, "saleListNumber")->text(), QString::number(Rows));
    checkNote(picker, QStringLiteral("仅列出前200张单据，另有9800张未列出，请输入完整的单据编号"));
    shot(window, "return_bill_search_10000.png");

    // Keys at once: the third bill chosen with Down and Return loads the sale.
    typeKey(Qt::Key_Down);
    typeKey(Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 2);
    typeKey(Qt::Key_Return);
    QTRY_VERIFY(!picker);
    QCOMPARE(scan->text(), saleNo);
    delete window;
}

QTEST_MAIN(TestE2eLongAnswers)
#include "tst_e2e_long_answers.moc"
