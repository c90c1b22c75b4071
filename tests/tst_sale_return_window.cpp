// The return window against a scripted back office, counting what it asks: a save that did
// not get through is kept and sent again under its key (a killed run sends it once at the
// next start), the bill picker with its return icons and keys, the free return's merges
// and typed prices, the modes and their keys.
#include "BillStateIconDelegate.h"
#include "KeyedQuestions.h"
#include "Client/SelectClientCheckOut.h"
#include "Ledger/PendingBills.h"
#include "SaleCounter.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "SaleReturn/SelectSaleList.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

const QString Shots = QStringLiteral("/work/shots/returns26/");

// The return's post and the look-up of a sale's detail, as the return window sends them.
constexpr const char *AddReturn = wire::ReturnDocument.method;
constexpr const char *SaleDetailOf = wire::request::QuerySaleDetail.method;

// What the office answers a return it booked: its number and id.
QJsonObject returnBooked()
{
    return QJsonObject{{wire::ReturnDocument.numberKey, "TH1"}, {wire::ReturnDocument.idKey, "r-1"}};
}

// The counter's key a posted return carries.
QString keyOf(const ScriptedBackOffice::Request &posted)
{
    return posted.paramsObject().value(wire::ReturnDocument.keyName).toString();
}

QJsonObject bill(const QString &id, const QString &no, const QString &state)
{
    return QJsonObject{{"SaleId", id}, {"SaleNo", no}, {"SaleDate", "2026-12-10"}, {"StrProductName", "可乐 550ml"},
                       {"FAReceAmt", 9}, {"BillState", state}};
}

QJsonObject saleDetail()
{
    const QJsonObject line{{"Id", "line-1"}, {"ProductId", "p-cola"}, {"UnitId", "u-cola"}, {"BarCode", "690"},
                           {"ProductName", "可乐"}, {"UnitName", "瓶"}, {"UnitRatio", 0}, {"MainName", ""},
                           {"SalePrice", 3}, {"DiscountRate", 100}, {"DiscountPrice", 3}, {"DiscountAmt", 0},
                           {"SaleCount", 3}, {"NoReturnCount", 3}, {"FavType", 0}, {"PointRule", 10}};
    return QJsonObject{{"SaleId", "s-1"}, {"SaleNo", "XS1"}, {"ClientId", ""}, {"FullReduAmt", 0}, {"FavAmt", 0},
                       {"DiscountRate", 100}, {"CashAmt", 9}, {"BankAmt", 0}, {"PreAmt", 0}, {"FractionAmt", 0},
                       {"CashAccountId", QString(36, 'c')}, {"ProductList", QJsonArray{line}}};
}

// The back office answers the search for "XS1" with one bill, that bill's detail and every
// product's price object.
void answerOneBill(ScriptedBackOffice &office, const QJsonObject &detail = saleDetail())
{
    office.onSuccess(wire::request::QuerySaleListForReturn.method, QJsonArray{bill("s-1", "XS1", "")});
    office.onSuccess(SaleDetailOf, detail);
    office.onSuccess(wire::request::QueryProductDiscountNew.method, QJsonObject{{"IsAllowDiscount", true}});
}

// A window over a host of the selling window's size, as the selling window opens it.
struct Host {
    QWidget widget;
    QPointer<AddSaleReturnBySale> window;
    Host()
    {
        widget.resize(1024, 768);
        widget.show();
        QApplication::setActiveWindow(&widget);
        window = new AddSaleReturnBySale(QString(), &widget);
        window->show();
    }
    QLineEdit *scan() { return WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo"); }
    // The bill number typed into the scan box, then Return.
    void find(const QString &billNo)
    {
        QTest::keyClicks(scan(), billNo);
        QTest::keyClick(scan(), Qt::Key_Return);
    }
    const QAbstractItemModel *lines() { return WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model(); }
};

} // namespace

class TestSaleReturnWindow : public QObject
{
    Q_OBJECT
private slots:
    void failedSaveIsKeptAndSentUnderOneKey_data();
    void failedSaveIsKeptAndSentUnderOneKey();
    void killedRunSendsTheKeptReturnOnceAtTheNextStart();
    void keptReturnBlocksTheBillUntilSent();
    void failedReturnIsVoidedOnlyOnItsButtonAndConfirmation_data();
    void failedReturnIsVoidedOnlyOnItsButtonAndConfirmation();
    void absurdRefundIsRefusedAndTheQuestionGoesBack();
    void whollyReturnedBillSaysSo();
    void pickerShowsReturnIconsAndRefusesWholeReturns();
    void chainEdition();
    void marksRemovalsKeysAndTheDiscountTip();
    void freeReturnMergesScansAndTakesTypedPrices();
    void freeReturnTakesAMemberForStoredValue();
    void memberLookUpFailureSaysWhy_data();
    void memberLookUpFailureSaysWhy();
};

void TestSaleReturnWindow::failedSaveIsKeptAndSentUnderOneKey_data()
{
    QTest::addColumn<QString>("reply");     // "throw": the broker throws
    QTest::addColumn<bool>("sameKey");      // the next attempt posts the same return
    QTest::newRow("text false") << R"({"IsSuccess":"false","Message":"库存已结账"})" << false;
    QTest::newRow("JSON true") << R"({"IsSuccess":true,"Data":{"ReturnNo":"X"}})" << true;
    QTest::newRow("unreadable") << "<html>502 Bad Gateway</html>" << true;
    QTest::newRow("thrown") << "throw" << true;
}

void TestSaleReturnWindow::failedSaveIsKeptAndSentUnderOneKey()
{
    QFETCH(QString, reply);
    QFETCH(bool, sameKey);
    SaleCounter counter;
    answerOneBill(counter.office);
    int failures = 1;
    counter.office.onCall(AddReturn, [&](const ScriptedBackOffice::Request &) -> QString {
        if (failures-- > 0) {
            if (reply == "throw")
                throw QStringLiteral("connection reset");
            return reply;
        }
        return R"({"IsSuccess":"true","Data":{"ReturnNo":"TH1","CreateDate":"2026-12-13","ReturnId":"r-1","ReturnDate":"2026-12-13T10:00:00"}})";
    });
    Host host;
    host.find("XS1");
    QCOMPARE(host.lines()->index(0, 4).data().toString(), QStringLiteral("3.000"));
    QTest::keyClick(host.scan(), Qt::Key_Space);
    auto *dialog = host.window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    auto *cash = WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1");
    QCOMPARE(cash->text(), QStringLiteral("9.00"));   // the whole bill as it was paid
    QTest::keyClick(cash, Qt::Key_Return);
    QVERIFY(host.window);
    QCOMPARE(counter.office.count(AddReturn), 1);
    QCOMPARE(QApplication::focusWidget(), cash);
    QVERIFY(counter.dialogs.banners.last().second.startsWith(QStringLiteral("新增销售退货失败")));
    const QString firstKey = keyOf(counter.office.requestsFor(AddReturn).first());
    QVERIFY(!firstKey.isEmpty());
    QCOMPARE(PendingBills().count(), sameKey ? 1 : 0);

    // Space where the focus is now: the second attempt, and the window goes; a confirmation
    // on its heels posts nothing more.
    QTest::keyClick(cash, Qt::Key_Space);
    QTest::keyClick(cash, Qt::Key_Return);
    QTest::mouseClick(WidgetDriver::findIn<QPushButton>(dialog, "pushButton_cash_checkout"), Qt::LeftButton);
    QTRY_VERIFY(!host.window);
    QCOMPARE(counter.office.count(AddReturn), 2);
    const QString secondKey = keyOf(counter.office.requestsFor(AddReturn).last());
    QCOMPARE(secondKey == firstKey, sameKey);
    QCOMPARE(PendingBills().count(), 0);
}

void TestSaleReturnWindow::killedRunSendsTheKeptReturnOnceAtTheNextStart()
{
    SaleCounter counter;
    answerOneBill(counter.office);
    counter.office.onText(AddReturn, "<html>502 Bad Gateway</html>");
    {
        Host host;
        host.find("XS1");
        QTest::keyClick(host.scan(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(counter.office.count(AddReturn), 1);
        // The run ends here, the cashier decided nothing.
        delete host.window;
    }
    counter.office.onSuccess(AddReturn, returnBooked());
    const QString key = keyOf(counter.office.requestsFor(AddReturn).first());
    PendingBills next;
    QCOMPARE(next.releaseOpen(), 1);
    QCOMPARE(next.postPending().sent, 1);
    QCOMPARE(next.postPending().sent, 0);
    QCOMPARE(counter.office.count(AddReturn), 2);
    QCOMPARE(keyOf(counter.office.requestsFor(AddReturn).last()), key);
    QCOMPARE(counter.office.requestsFor(AddReturn).last().route, QLatin1String(wire::ReturnDocument.route));
}

void TestSaleReturnWindow::pickerShowsReturnIconsAndRefusesWholeReturns()
{
    QDir().mkpath(Shots);
    SaleCounter counter;
    counter.office.onSuccess(wire::request::QuerySaleListForReturn.method,
                             QJsonArray{bill("s-1", "XS1", ""), bill("s-2", "XS1", "1"), bill("s-3", "XS1", "2")});
    counter.office.onSuccess(SaleDetailOf, saleDetail());
    counter.office.onSuccess(wire::request::QueryProductDiscountNew.method, QJsonObject{{"IsAllowDiscount", true}});
    Host host;
    host.find("XS1");
    auto *picker = host.window->findChild<SelectSaleList *>();
    QVERIFY(picker);
    auto *table = WidgetDriver::findIn<QTableView>(picker, "saleListTableView");
    auto *delegate = dynamic_cast<BillStateIconDelegate *>(table->itemDelegate());
    QVERIFY(delegate);
    QCOMPARE(delegate->parent(), table);
    QCOMPARE(WidgetDriver::findIn<QLabel>(picker, "saleListNumber")->text(), QStringLiteral("3"));
    QVERIFY(WidgetDriver::findIn<QWidget>(picker, "widget_3")->isHidden());   // a search by number
    QCOMPARE(table->model()->rowCount(), 9);
    WidgetDriver::grab(host.window, Shots + "bill_picker_icons.png");

    // A wholly returned bill is refused; the picker stays.
    table->setCurrentIndex(table->model()->index(2, 0));
    QTest::keyClick(picker, Qt::Key_Return);
    QVERIFY(counter.dialogs.hasBanner(2, QStringLiteral("该单据已全部退货")));
    QVERIFY(host.window->findChild<SelectSaleList *>());
    QCOMPARE(counter.office.count(SaleDetailOf), 0);
    // Tab from the table to "加入"; Down back to the table, one row on.
    table->setCurrentIndex(table->model()->index(0, 0));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), WidgetDriver::findIn<QWidget>(picker, "addSaleBill"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 1);
    // The partly returned bill can be chosen.
    QPointer<SelectSaleList> alive(picker);
    QTest::keyClick(picker, Qt::Key_Return);
    QTRY_VERIFY(!alive);
    QCOMPARE(counter.office.requestsFor(SaleDetailOf).first().paramsObject().value("SaleId").toString(),
             QStringLiteral("s-2"));
    QCOMPARE(host.lines()->index(0, 2).data().toString(), QStringLiteral("可乐"));
}

void TestSaleReturnWindow::freeReturnMergesScansAndTakesTypedPrices()
{
    SaleCounter counter;
    const QJsonObject cola{{"ProductId", "p-cola"}, {"UnitId", "u-cola"}, {"BarCode", "690"},
                           {"ProductName", "可乐"}, {"UnitName", "瓶"}, {"ProductSalePrice", 3},
                           {"UnitRatio", 0}};
    counter.office.onSuccess(wire::request::QueryProductByBarCode.method, QJsonArray{cola});
    counter.office.onSuccess(wire::request::QueryProductDiscountNew.method, QJsonObject{{"IsAllowDiscount", true}});
    Host host;
    QTest::keyClick(host.scan(), Qt::Key_F1);
    QCOMPARE(host.scan()->placeholderText(), QStringLiteral("扫描条形码"));
    QVERIFY(!WidgetDriver::findIn<QWidget>(host.window, "noCodeArea")->isHidden());
    // A scanner types its code: each scan a new one, also of the code taken last.
    for (int i = 0; i < 2; ++i) {
        host.scan()->clear();
        host.scan()->setText("690");
        QTest::keyClick(host.scan(), Qt::Key_Return);
    }
    QCOMPARE(host.lines()->index(0, 4).data().toString(), QStringLiteral("2.000"));
    QCOMPARE(host.lines()->index(0, 16).data().toString(), QStringLiteral("-1.000"));
    QCOMPARE(host.lines()->index(1, 10).data().toString(), QString());
    QCOMPARE(counter.office.count(wire::request::QueryProductByBarCode.method), 2);

    // A typed price on the no-code product; a price of 0 is not discounted.
    auto *noCode = WidgetDriver::findIn<QLineEdit>(host.window, "noCodeCash");
    noCode->setText("12.5");
    QTest::keyClick(noCode, Qt::Key_Return);
    QCOMPARE(host.lines()->index(1, 2).data().toString(), QStringLiteral("无码退货"));
    QCOMPARE(host.lines()->index(1, 5).data().toString(), QStringLiteral("12.50"));
    QCOMPARE(host.lines()->index(1, 11).data().toString(), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    noCode->setText("0");
    QTest::keyClick(noCode, Qt::Key_Return);
    QCOMPARE(host.lines()->index(2, 6).data().toString(), QStringLiteral("100.00"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(host.window, "fareceAmt")->text(), QStringLiteral("18.50"));
    WidgetDriver::grab(host.window, Shots + "free_return.png");

    // A rate above 100 does not stand in the box.
    auto *rate = WidgetDriver::findIn<QLineEdit>(host.window, "discountRateOrAmt");
    rate->setText("150");
    QCOMPARE(rate->text(), QStringLiteral("100"));
    rate->setText("50");
    QCOMPARE(WidgetDriver::findIn<QLabel>(host.window, "fareceAmt")->text(), QStringLiteral("9.25"));

    // F1 with lines asks; "no" keeps everything.
    counter.dialogs.queueConfirmAnswer(0);
    QTest::keyClick(host.scan(), Qt::Key_F1);
    QCOMPARE(host.lines()->index(0, 4).data().toString(), QStringLiteral("2.000"));
    counter.dialogs.queueConfirmAnswer(1);
    QTest::keyClick(host.scan(), Qt::Key_F1);
    QCOMPARE(host.lines()->index(0, 10).data().toString(), QString());
    QCOMPARE(host.scan()->placeholderText(), QStringLiteral("输入销售单编号"));
}

// A free return without a member: F3 in the refund dialog opens the member picker; a cancel
// leaves the refund as it was, a picked member goes onto the return and takes the refund
// as stored value.
void TestSaleReturnWindow::freeReturnTakesAMemberForStoredValue()
{
    SaleCounter counter;
    const QJsonObject cola{{"ProductId", "p-cola"}, {"UnitId", "u-cola"}, {"BarCode", "690"},
                           {"ProductName", "可乐"}, {"UnitName", "瓶"}, {"ProductSalePrice", 3},
                           {"UnitRatio", 0}};
    counter.office.onSuccess(wire::request::QueryProductByBarCode.method, QJsonArray{cola});
    counter.office.onSuccess(wire::request::QueryProductDiscountNew.method, QJsonObject{{"IsAllowDiscount", true}});
    counter.office.onSuccess(wire::request::GetClientInfoByPhoneOrCode.method,
                             QJsonArray{QJsonObject{{"ClientCode", "8801"}, {"ClientName", "张三"}, {"ClientId", "m1"},
                                                    {"ClientState", 1}, {"PreAmt", 20}, {"TotalPoints", 12},
                                                    {"DiscountRate", 100}, {"BalanceAmt", 20}, {"ReceivablesAmt", 0}}});
    counter.office.onSuccess(AddReturn, returnBooked());
    Host host;
    QTest::keyClick(host.scan(), Qt::Key_F1);
    host.scan()->setText("690");
    QTest::keyClick(host.scan(), Qt::Key_Return);
    QTest::keyClick(host.scan(), Qt::Key_Space);
    auto *dialog = host.window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    auto *row1 = WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1");
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "txPayType1Title")->text(), QStringLiteral("现金"));

    // Cancelled: no member, cash as before, the focus back in the pay row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    QPointer<SelectClientCheckOut> picker = dialog->findChild<SelectClientCheckOut *>();
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    QCOMPARE(counter.office.count(wire::request::GetClientInfoByPhoneOrCode.method), 1);
    QTest::keyClick(picker.data(), Qt::Key_Escape);
    QTRY_VERIFY(!picker);
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "txPayType1Title")->text(), QStringLiteral("现金"));
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(host.window, "scanClient")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), row1);

    // Picked: the member is on the return and the refund goes to stored value.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    picker = dialog->findChild<SelectClientCheckOut *>();
    QVERIFY(picker);
    const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!shots.isEmpty())
        host.widget.grab().save(shots + "/refund_member_picker.png");
    auto *table = WidgetDriver::findIn<QTableView>(picker, "clientTableView");
    emit table->doubleClicked(table->model()->index(0, 2));
    QTRY_VERIFY(!picker);
    if (!shots.isEmpty())
        host.widget.grab().save(shots + "/refund_member_stored_value.png");
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(host.window, "scanClient")->text(), QStringLiteral("8801"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(host.window, "lbl_balance")->text(), QStringLiteral("20.00"));
    QCOMPARE(WidgetDriver::findIn<QLabel>(dialog, "txPayType1Title")->text(), QStringLiteral("储值卡"));
    QCOMPARE(row1->text(), QStringLiteral("3.00"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!host.window);
    QCOMPARE(counter.office.count(AddReturn), 1);
    const QJsonObject saved = counter.office.requestsFor(AddReturn).first().paramsObject();
    QCOMPARE(saved.value("ClientId").toString(), QStringLiteral("m1"));
    QCOMPARE(saved.value("payType").toString(), QStringLiteral("3"));
    QCOMPARE(saved.value("PreAmt").toDouble(), 3.0);
}

void TestSaleReturnWindow::keptReturnBlocksTheBillUntilSent()
{
    SaleCounter counter;
    answerOneBill(counter.office);
    counter.office.onText(AddReturn, "");
    AppProperty::UserPerm = QJsonArray{QStringLiteral("SaleReturn")};
    Host host;
    host.find("XS1");
    QTest::keyClick(host.scan(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The cashier leaves the dialog and the window, and keeps the return for sending.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    counter.dialogs.queueConfirmAnswer(1);
    QTest::keyClick(host.scan(), Qt::Key_Escape);
    QVERIFY(!counter.dialogs.confirms.isEmpty());
    QVERIFY(counter.dialogs.confirms.first().startsWith(QStringLiteral("本次退货保存未成功")));
    QTRY_VERIFY(!host.window);
    QCOMPARE(PendingBills().entries(PendingBills::State::Waiting).size(), 1);

    Host again;
    again.find("XS1");
    QVERIFY(counter.dialogs.hasBanner(2, QStringLiteral("该单据有未上传的退货单，请待上传后再退货")));
    QCOMPARE(counter.office.count(SaleDetailOf), 1);
    QCOMPARE(again.lines()->index(0, 10).data().toString(), QString());
}

void TestSaleReturnWindow::failedReturnIsVoidedOnlyOnItsButtonAndConfirmation_data()
{
    QTest::addColumn<QList<int>>("answers");   // to the keep-or-void question, then its confirmation
    QTest::addColumn<QString>("state");        // of the return in the ledger: "open", "waiting", "void"
    QTest::newRow("kept") << QList<int>{1} << "waiting";
    QTest::newRow("void, then back") << QList<int>{0, 0} << "open";
    QTest::newRow("voided") << QList<int>{0, 1} << "void";
}

// The back office away, the return settled: leaving asks to keep it or void it. Keeping is
// the first answer; a void needs the second button and then its confirmation, whose second
// answer (also Escape's) goes back to the return, still to be settled.
void TestSaleReturnWindow::failedReturnIsVoidedOnlyOnItsButtonAndConfirmation()
{
    QFETCH(QList<int>, answers);
    QFETCH(QString, state);
    SaleCounter counter;
    AppProperty::UserPerm = QJsonArray{QStringLiteral("SaleReturn")};
    answerOneBill(counter.office);
    counter.office.onText(AddReturn, "");
    Host host;
    host.find("XS1");
    QTest::keyClick(host.scan(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(counter.office.count(AddReturn), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    for (const int answer : answers)
        counter.dialogs.queueConfirmAnswer(answer);
    counter.dialogs.queueConfirmAnswer(1);   // leaving the voided return's lines
    QTest::keyClick(host.scan(), Qt::Key_Escape);
    QVERIFY(counter.dialogs.confirms.value(0).startsWith(QStringLiteral("本次退货保存未成功")));
    if (answers.size() > 1)
        QVERIFY(counter.dialogs.confirms.value(1).startsWith(QStringLiteral("确定作废本次退货吗？")));
    const QString key = keyOf(counter.office.requestsFor(AddReturn).first());
    const PendingBills::State expected = state == "open" ? PendingBills::State::Open
        : state == "waiting"                              ? PendingBills::State::Waiting
                                                          : PendingBills::State::Void;
    QCOMPARE(PendingBills().entry(key).state, expected);
    QCOMPARE(counter.dialogs.hasBanner(2, QStringLiteral("本次退货已作废，不会上传；如后台已收到，请核对库存与会员")),
             state == "void");
    if (state == "open") {
        // Back at the return: the window stays, and the next settle sends the same return.
        QVERIFY(host.window);
        QCOMPARE(QApplication::focusWidget(), host.scan());
        counter.office.onSuccess(AddReturn, returnBooked());
        QTest::keyClick(host.scan(), Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!host.window);
        QCOMPARE(counter.office.count(AddReturn), 2);
        QCOMPARE(keyOf(counter.office.requestsFor(AddReturn).last()),
                 key);
        QCOMPARE(PendingBills().count(), 0);
    } else {
        QTRY_VERIFY(!host.window);
        QCOMPARE(counter.office.count(AddReturn), 1);
    }
}

// Against 9.00 due, a bill number typed into the cash field is refused outright, naming the
// figure, and nothing is posted. A whole note over asks, and both Return and Escape on the
// question go back to the amount, nothing posted; the amount corrected, the return settles.
void TestSaleReturnWindow::absurdRefundIsRefusedAndTheQuestionGoesBack()
{
    SaleCounter counter;
    answerOneBill(counter.office);
    counter.office.onSuccess(AddReturn, returnBooked());
    KeyedQuestions questions;
    Host host;
    host.find("XS1");
    QTest::keyClick(host.scan(), Qt::Key_Space);
    auto *dialog = host.window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    auto *cash = WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1");
    QCOMPARE(QApplication::focusWidget(), cash);

    cash->selectAll();
    QTest::keyClicks(cash, "202612130000000018");   // the field takes nine whole digits
    QCOMPARE(cash->text(), QStringLiteral("202612130"));
    QTest::keyClick(cash, Qt::Key_Return);
    QVERIFY(questions.hasBanner(
        2, QStringLiteral("【提醒内容】实退金额 202612130.00 元超出应退金额 9.00 元过多，不能结算，请检查后重新输入。")));
    QVERIFY(questions.confirms.isEmpty());
    QCOMPARE(counter.office.count(AddReturn), 0);
    QCOMPARE(QApplication::focusWidget(), cash);
    QCOMPARE(cash->selectedText(), cash->text());
    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        WidgetDriver::grab(host.window, qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/absurd_refund_refused.png");

    // 109.00: a whole note over asks; its keys start on "我要检查".
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape), int(Qt::Key_Space)}) {
        cash->selectAll();
        QTest::keyClicks(cash, "109");
        questions.queueKey(key);
        QTest::keyClick(cash, Qt::Key_Return);
        QCOMPARE(questions.confirms.last(), QStringLiteral("【提醒内容】退款金额超出总金额过多，请检查后继续退款"));
        QCOMPARE(questions.focusedButtons.last(), QStringLiteral("我要检查"));
        QCOMPARE(questions.unanswered, 0);
        QCOMPARE(counter.office.count(AddReturn), 0);
        QVERIFY(host.window);
        // (The offscreen platform may leave no window active once the box has gone.)
        QCOMPARE(cash->window()->focusWidget(), cash);
        QCOMPARE(cash->selectedText(), QStringLiteral("109"));
    }
    QCOMPARE(questions.confirms.size(), 3);
    cash->selectAll();
    QTest::keyClicks(cash, "9");
    QTest::keyClick(cash, Qt::Key_Return);
    QTRY_VERIFY(!host.window);
    QCOMPARE(counter.office.count(AddReturn), 1);
    QCOMPARE(counter.office.requestsFor(AddReturn).first().paramsObject().value("CashAmt").toDouble(), 9.0);
}

// A bill that came back whole before: found by its number, it is refused as the picker
// refuses it; opened by its id (the sales query), its empty table says why.
void TestSaleReturnWindow::whollyReturnedBillSaysSo()
{
    SaleCounter counter;
    QJsonObject detail = saleDetail();
    QJsonObject line = detail.value("ProductList").toArray().first().toObject();
    line.insert("NoReturnCount", 0);
    detail.insert("ProductList", QJsonArray{line});
    counter.office.onSuccess(wire::request::QuerySaleListForReturn.method, QJsonArray{bill("s-9", "XSDEMO09", "2")});
    counter.office.onSuccess(SaleDetailOf, detail);
    {
        Host host;
        host.find("XSDEMO09");
        QVERIFY(counter.dialogs.hasBanner(2, QStringLiteral("该单据已全部退货")));
        QCOMPARE(counter.office.count(SaleDetailOf), 0);
        QCOMPARE(host.scan()->selectedText(), QStringLiteral("XSDEMO09"));
        if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
            WidgetDriver::grab(host.window, qEnvironmentVariable("CASHIER_SHOTS_DIR") + "/xsdemo09_refused.png");
    }
    counter.dialogs.clear();
    QWidget query;
    query.resize(1024, 768);
    AddSaleReturnBySale window(QStringLiteral("s-9"), &query);
    QCOMPARE(counter.office.count(SaleDetailOf), 1);
    QVERIFY(counter.dialogs.hasBanner(2, QStringLiteral("该单据已全部退货")));
    QCOMPARE(WidgetDriver::findIn<QTableView>(&window, "selectedProduct")->model()->index(0, 10).data().toString(),
             QString());
}

void TestSaleReturnWindow::chainEdition()
{
    SaleCounter counter(QStringLiteral("1"));
    answerOneBill(counter.office);
    Host host;
    host.find("XS1");
    QVERIFY(WidgetDriver::findIn<QTableView>(host.window, "selectedProduct")->isColumnHidden(3));
    WidgetDriver::grab(host.window, Shots + "chain_return_window.png");
    QTest::keyClick(host.scan(), Qt::Key_Space);
    auto *dialog = host.window->findChild<SaleReturnCheckOut *>();
    QVERIFY(dialog);
    QVERIFY(WidgetDriver::findIn<QWidget>(dialog, "pb_ValueCard")->isHidden());
    WidgetDriver::grab(host.window, Shots + "chain_refund_dialog.png");
}

void TestSaleReturnWindow::marksRemovalsKeysAndTheDiscountTip()
{
    SaleCounter counter;
    QJsonObject detail = saleDetail();
    QJsonArray lines;
    for (int i = 0; i < 3; ++i) {
        QJsonObject line = detail.value("ProductList").toArray().first().toObject();
        line.insert("Id", QStringLiteral("line-%1").arg(i));
        line.insert("ProductId", QStringLiteral("p-%1").arg(i));
        line.insert("ProductName", QStringLiteral("商品%1").arg(i));
        lines.append(line);
    }
    detail.insert("ProductList", lines);
    detail.insert("FavAmt", 5);
    detail.insert("CashAmt", 22);
    answerOneBill(counter.office, detail);
    Host host;
    // The rate has no unit box beside it; the amount shows "元".
    auto *unit = WidgetDriver::findIn<QLabel>(host.window, "discountChar");
    QVERIFY(unit->isHidden());
    host.find("XS1");
    auto *box = WidgetDriver::findIn<QLineEdit>(host.window, "discountRateOrAmt");
    auto *due = WidgetDriver::findIn<QLabel>(host.window, "fareceAmt");
    QVERIFY(!unit->isHidden());
    QCOMPARE(unit->text(), QStringLiteral("元"));
    QCOMPARE(box->text(), QStringLiteral("5.00"));
    QCOMPARE(box->placeholderText(), QStringLiteral("输入整单优惠"));
    QCOMPARE(due->text(), QStringLiteral("22.00"));

    // Up from the first line wraps to the last, Down from the last to the first.
    auto *table = WidgetDriver::findIn<QTableView>(host.window, "selectedProduct");
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(host.scan(), Qt::Key_Up);
    QCOMPARE(table->currentIndex().row(), 2);
    QTest::keyClick(host.scan(), Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 0);
    QTest::keyClick(host.scan(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("scanClient"));

    // Marks: a click on the mark column marks the line and lets the marked lines go.
    auto *batch = WidgetDriver::findIn<QPushButton>(host.window, "batchRemove");
    QVERIFY(!batch->isEnabled());
    const QRect mark = table->visualRect(table->model()->index(1, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, mark.center());
    QCOMPARE(table->model()->index(1, 15).data().toString(), QStringLiteral("1"));
    QVERIFY(batch->isEnabled());
    // Mark all, then all again: every mark goes.
    QVERIFY(WidgetDriver::click(host.window, "allSelect"));
    QVERIFY(WidgetDriver::click(host.window, "allSelect"));
    QCOMPARE(table->model()->index(0, 15).data().toString(), QStringLiteral("0"));
    QVERIFY(!batch->isEnabled());
    counter.dialogs.clear();
    batch->setEnabled(true);
    QVERIFY(WidgetDriver::click(host.window, "batchRemove"));
    QVERIFY(counter.dialogs.hasBanner(2, QStringLiteral("请至少选择一个商品")));
    QCOMPARE(table->model()->index(2, 10).data().toString(), QStringLiteral("p-2"));

    // Removing a line of a bill with a discount amount: with the tip, the two lines left give
    // back what they took of the 22.00 (the bill stores no take of its lines: 9.00 less a
    // third of the 5.00 each, the cent left to the first: 7.34, 7.33, 7.33), and follow the
    // lines from then on.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, mark.center());
    QVERIFY(WidgetDriver::click(host.window, "batchRemove"));
    QCOMPARE(table->model()->index(1, 10).data().toString(), QStringLiteral("p-2"));
    QCOMPARE(table->model()->index(2, 10).data().toString(), QString());
    QCOMPARE(box->text(), QStringLiteral("3.33"));
    QCOMPARE(due->text(), QStringLiteral("14.67"));
    QCOMPARE(table->model()->rowCount(), 10);
    // Ctrl+Delete clears the lines; the amount box goes back to a rate only by removal.
    QTest::keyClick(host.scan(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(table->model()->index(0, 10).data().toString(), QString());
    QCOMPARE(due->text(), QStringLiteral("0.00"));
}

void TestSaleReturnWindow::memberLookUpFailureSaysWhy_data()
{
    QTest::addColumn<QString>("cause");   // empty: the office is out of reach
    QTest::addColumn<QString>("banner");
    QTest::newRow("refused") << "服务繁忙" << "获取会员信息失败：服务繁忙";
    QTest::newRow("out of reach") << "" << "获取会员信息失败：无法连接后台";
}

// A member look-up that fails says why, and the number typed stays in the field with the keys,
// to try again or correct.
void TestSaleReturnWindow::memberLookUpFailureSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(QString, banner);
    SaleCounter counter;
    if (cause.isEmpty())
        counter.office.setReachable(false);
    else
        counter.office.onFailure(wire::request::GetClientInfoByPhoneOrCode.method, cause);
    Host host;
    auto *member = WidgetDriver::findIn<QLineEdit>(host.window, "scanClient");
    member->setFocus();
    QTest::keyClicks(member, "8802");
    QTest::keyClick(member, Qt::Key_Return);
    QVERIFY2(counter.dialogs.hasBanner(3, banner), qPrintable(counter.dialogs.banners.isEmpty()
                                                                  ? QString() : counter.dialogs.banners.last().second));
    QCOMPARE(member->text(), QStringLiteral("8802"));
    QCOMPARE(QApplication::focusWidget(), member);
    QCOMPARE(WidgetDriver::findIn<QAbstractButton>(host.window, "clientName")->text(), QStringLiteral("来宾"));
}

QTEST_MAIN(TestSaleReturnWindow)
#include "tst_sale_return_window.moc"
