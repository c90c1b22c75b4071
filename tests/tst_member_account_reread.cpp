// The account of the member on the bill as the back office holds it, against the scripted
// back office:
// - after a return (from the return key or the sales query) or a top-up the selling window
//   asks for it again; until the answer comes the area shows no stale figure (a return) or
//   the top-up's own (a top-up), an answer to an earlier request never stands once the
//   window has asked again, and a failed answer leaves nothing made up;
// - the sale's slip tells the member's account and points as the back office booked them
//   when its answer gives them, and what it always told when it does not;
// - a product look-up the back office refuses says why, in the selling window and in the
//   return window's free return.
#include "AppProperty.h"
#include "GetClientPointAndPreAmtLogic.h"
#include "SaleCounter.h"
#include "Report/SaleReportForm.h"
#include "Sale/Sale.h"
#include "Sale/SaleBill.h"
#include "Sale/SaleReceipt.h"
#include "Sale/SaleRules.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "ScriptedDialogs.h"
#include "StringUtil.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

namespace {

const QString BooksRefused = QStringLiteral("后台数据无法打开：数据版本3高于本程序（2），请使用新版本程序");

QJsonObject member(const QString &id, const QString &code)
{
    return QJsonObject{{"ClientId", id},        {"ClientCode", code}, {"ClientName", "会员" + code},
                       {"ClientTel", "139" + code}, {"RankName", "普通会员"}, {"DiscountRate", 100},
                       {"ClientRemark", ""},    {"ClientBirth", ""},  {"BirthType", 0},
                       {"IsOpenMicro", 0},      {"ClientState", 1}};
}

QString accountReply(double preAmt, double receAmt, double points = 10)
{
    return StringUtil::QJsonToQString(QJsonObject{
        {wire::SuccessKey, "true"},
        {wire::DataKey, QJsonObject{{"ClientInfo", QJsonObject{{"ClientId", "m-1"}, {"totalpoints", points},
                                                         {"preamt", preAmt}, {"receamt", receAmt}}}}}});
}

QString failedReply()
{
    return wire::failureText(QStringLiteral("服务繁忙"));
}

// The points-and-balance answers, one per request in the order asked. While held, each
// request waits for the test to let it go, as behind a slow back office; whatever the test
// leaves waiting is let go when this goes.
class AccountAnswers
{
public:
    explicit AccountAnswers(ScriptedBackOffice &office) : m_state(std::make_shared<State>())
    {
        office.onCall(StandIn::ClientPoint.method, [state = m_state](const ScriptedBackOffice::Request &) {
            if (state->held)
                state->gate.acquire();
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->replies.empty())
                return failedReply();
            const QString reply = state->replies.front();
            if (state->replies.size() > 1)
                state->replies.pop_front();
            return reply;
        });
    }
    ~AccountAnswers() { m_state->gate.release(1000); }

    // The next answers (the last one stays for every later request).
    void add(const QString &reply)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->replies.push_back(reply);
    }
    void replaceAll(const QString &reply)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->replies = {reply};
    }
    void hold() { m_state->held = true; }
    void letOneGo() { m_state->gate.release(); }

private:
    struct State {
        std::mutex mutex;
        std::deque<QString> replies;
        std::atomic<bool> held{false};
        QSemaphore gate;
    };
    std::shared_ptr<State> m_state;
};

} // namespace

class TestMemberAccountReread : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void returnReadsTheAccountAgain();
    void failedReadAfterAReturnShowsNothing();
    void salesQueryClosedReadsTheAccountAgain();
    void earlierAnswerNeverStands();
    void slipTellsTheBooksFigures_data();
    void slipTellsTheBooksFigures();
    void lookUpFailureText_data();
    void lookUpFailureText();
    void refusedScanSaysWhy();

private:
    void putMember();
    QString area() const
    {
        return m_sale->findChild<QLabel *>("lbl_balance_title")->text() + QLatin1Char(' ')
               + m_sale->findChild<QLabel *>("lbl_balance")->text();
    }
    QString balance() const { return m_sale->findChild<QLabel *>("lbl_balance")->text(); }
    // The return window as F7 opens it, its return then booked; false when it did not open.
    bool returnBooked();
    GetClientPointAndPreAmtLogic *accountRequest() const { return m_sale->findChild<GetClientPointAndPreAmtLogic *>(); }

    std::unique_ptr<SaleCounter> m_counter;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<AccountAnswers> m_answers;
    std::unique_ptr<Sale> m_sale;
};

void TestMemberAccountReread::init()
{
    m_counter.reset(new SaleCounter);
    m_dialogs.reset(new ScriptedDialogs);
    m_answers.reset(new AccountAnswers(m_counter->office));
    m_counter->office.on(wire::request::GetClientInfoByPhoneOrCode.method,
                         QJsonObject{{wire::SuccessKey, "true"},
                                     {wire::DataKey, QJsonArray{member("m-1", "8002")}},
                                     {wire::MessageKey, ""}});
    m_counter->office.onSuccess(wire::request::JudgeTheMicroIsOpen.method, QJsonObject{{"IsOpen", false}});
    AppProperty::IsAdmin = true;
    QVERIFY(SaleCounter::openSale(m_sale));
}

void TestMemberAccountReread::cleanup()
{
    AppProperty::MainWin = nullptr;
    m_sale.reset();
    m_answers.reset();
    m_dialogs.reset();
    m_counter.reset();
    AppProperty::IsAdmin = false;
}

void TestMemberAccountReread::putMember()
{
    auto *field = m_sale->findChild<QLineEdit *>("scanClient");
    field->setFocus();
    field->setText("8002");
    QTest::keyClick(field, Qt::Key_Return);
}

bool TestMemberAccountReread::returnBooked()
{
    // The return key's command (F7 where the store's keys are the default ones).
    if (!QMetaObject::invokeMethod(m_sale.get(), "on_saleReturn_clicked"))
        return false;
    QPointer<AddSaleReturnBySale> window = m_sale->findChild<AddSaleReturnBySale *>();
    if (!window)
        return false;
    emit window->signal_returnProInfo(QJsonArray());
    window->deleteLater();
    return WidgetDriver::waitFor([&window] { return window.isNull(); });
}

// A return may have paid her debt: the area shows no figure until the back office answers,
// then what it holds.
void TestMemberAccountReread::returnReadsTheAccountAgain()
{
    m_answers->add(accountReply(0, 30));
    putMember();
    QTRY_COMPARE(area(), QStringLiteral("欠款 30.00"));
    m_answers->replaceAll(accountReply(1.8, 0, 35));
    m_answers->hold();
    QVERIFY(returnBooked());
    QCOMPARE(balance(), QString());
    QCOMPARE(m_sale->findChild<QLabel *>("allIntegral")->text(), QString());
    m_answers->letOneGo();
    QTRY_COMPARE(area(), QStringLiteral("余额 1.80"));
    QCOMPARE(m_sale->findChild<QLabel *>("lblBalanceType")->text(), QStringLiteral("1"));
    QCOMPARE(m_sale->findChild<QLabel *>("allIntegral")->text(), QStringLiteral("35"));
    QCOMPARE(m_counter->office.count(StandIn::ClientPoint.method), 2);
}

// A read that fails after a return leaves the area without a figure: neither the stale one
// nor a made-up 0.
void TestMemberAccountReread::failedReadAfterAReturnShowsNothing()
{
    m_answers->add(accountReply(0, 30));
    putMember();
    QTRY_COMPARE(area(), QStringLiteral("欠款 30.00"));
    m_answers->replaceAll(failedReply());
    QSignalSpy answered(accountRequest(), &GetClientPointAndPreAmtLogic::getClientInfoResult);
    QVERIFY(returnBooked());
    QTRY_COMPARE(answered.count(), 1);
    QCOMPARE(area(), QStringLiteral("余额 "));
    // A guest bill asks nothing.
    auto *field = m_sale->findChild<QLineEdit *>("scanClient");
    field->clear();
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(returnBooked());
    QCOMPARE(m_counter->office.count(StandIn::ClientPoint.method), 2);
}

// A bill may come back from the sales query's return window: once the query is closed the
// area is read again. A query closed on a guest bill asks nothing.
void TestMemberAccountReread::salesQueryClosedReadsTheAccountAgain()
{
    const auto queryOpenedAndClosed = [this] {
        if (!QMetaObject::invokeMethod(m_sale.get(), "on_querySale_clicked"))
            return false;
        QPointer<SaleReportForm> query = m_sale->findChild<SaleReportForm *>();
        if (!query)
            return false;
        query->deleteLater();
        return WidgetDriver::waitFor([&query] { return query.isNull(); });
    };
    m_answers->add(accountReply(0, 30));
    putMember();
    QTRY_COMPARE(area(), QStringLiteral("欠款 30.00"));
    m_answers->replaceAll(accountReply(4, 0));
    QVERIFY(queryOpenedAndClosed());
    QTRY_COMPARE(area(), QStringLiteral("余额 4.00"));
    QCOMPARE(m_counter->office.count(StandIn::ClientPoint.method), 2);

    auto *field = m_sale->findChild<QLineEdit *>("scanClient");
    field->clear();
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(queryOpenedAndClosed());
    QCOMPARE(m_counter->office.count(StandIn::ClientPoint.method), 2);

    // The selling window goes (cleanup) with a member on the bill and the query open: the
    // query's going then reaches nothing of the window.
    putMember();
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "on_querySale_clicked"));
    QVERIFY(m_sale->findChild<SaleReportForm *>());
}

// Answers come in the order asked. The answer to the member's first read comes after a
// top-up has asked again: it tells the account from before the top-up, and never stands.
// Meanwhile the area shows what the top-up reported; then what the books hold.
void TestMemberAccountReread::earlierAnswerNeverStands()
{
    m_answers->hold();
    m_answers->add(accountReply(0, 30));    // before the top-up
    m_answers->add(accountReply(50, 0));    // after it, as the books hold it
    QSignalSpy answered(accountRequest(), &GetClientPointAndPreAmtLogic::getClientInfoResult);
    putMember();
    QCOMPARE(balance(), QString());
    const QJsonObject reported{{"Balance", 20.0}, {"state", true}};
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "slot_PayOver", Q_ARG(QJsonObject, reported)));
    QCOMPARE(area(), QStringLiteral("余额 20.00"));
    m_answers->letOneGo();
    QTRY_COMPARE(answered.count(), 1);
    QCOMPARE(area(), QStringLiteral("余额 20.00"));
    m_answers->letOneGo();
    QTRY_COMPARE(answered.count(), 2);
    QCOMPARE(area(), QStringLiteral("余额 50.00"));
}

// ---- the slip ----

void TestMemberAccountReread::slipTellsTheBooksFigures_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QJsonObject>("data");     // the back office's "Data"
    QTest::addColumn<double>("balance");       // "ClientBalance"
    QTest::addColumn<double>("arrears");       // "ClientArrears"
    QTest::addColumn<double>("allPoints");     // "AllIntegral"
    const QJsonObject numbers{{"SaleNo", "XS1"}, {"CreateDate", "2026-12-12T10:00:00"}};
    const auto with = [&numbers](std::initializer_list<QPair<QString, QJsonValue>> figures) {
        QJsonObject data = numbers;
        for (const auto &f : figures)
            data.insert(f.first, f.second);
        return data;
    };
    // The counter believed she held 30 and paid 2.80 of 12.80 in cash: today's slip says 30.00
    // on her card. The books know better.
    QTest::newRow("the books: she owes 40") << "m-1" << with({{"Balance", -40}, {"TotalPoints", 35}}) << 0.0 << 40.0
                                            << 35.0;
    QTest::newRow("the books: she holds 1.80") << "m-1" << with({{"Balance", 1.8}, {"TotalPoints", 0}}) << 1.8 << 0.0
                                               << 0.0;
    QTest::newRow("the books: even") << "m-1" << with({{"Balance", 0}, {"TotalPoints", 7}}) << 0.0 << 0.0 << 7.0;
    QTest::newRow("number texts read") << "m-1" << with({{"Balance", "-12.50"}, {"TotalPoints", "41"}}) << 0.0 << 12.5
                                       << 41.0;
    QTest::newRow("an older office says nothing") << "m-1" << numbers << 30.0 << 0.0 << 41.0;
    QTest::newRow("figures that do not read") << "m-1" << with({{"Balance", "abc"}, {"TotalPoints", QJsonValue()}})
                                              << 30.0 << 0.0 << 41.0;
    QTest::newRow("points alone") << "m-1" << with({{"TotalPoints", 50}}) << 30.0 << 0.0 << 50.0;
    QTest::newRow("a guest's bill names no account") << "" << with({{"Balance", -40}, {"TotalPoints", 35}}) << 30.0
                                                     << 0.0 << 41.0;
}

void TestMemberAccountReread::slipTellsTheBooksFigures()
{
    QFETCH(QString, clientId);
    QFETCH(QJsonObject, data);
    QFETCH(double, balance);
    QFETCH(double, arrears);
    QFETCH(double, allPoints);
    const QJsonObject posted{{"ClientId", clientId}, {wire::SaleDocument.amountKey, 12.8}, {"ReceAmt", 2.8}};
    const QJsonObject payment{{"payType", "1"}, {"CashAmt", 2.8}, {"RemainArrears", 10.0}, {"GivechangeAmt", -10.0}};
    const QJsonObject saved = SaleBill::withSaveReply(posted, QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, data}},
                                                      payment, 30.0, "1", "40", "8002");
    QCOMPARE(saved.value("ClientBalance").toDouble(), balance);
    QCOMPARE(saved.value("ClientArrears").toDouble(), arrears);
    QCOMPARE(saved.value("AllIntegral").toDouble(), allPoints);
    QCOMPARE(saved.value("TotalPoints").toDouble(), 1.0);   // the bill's own points
    QCOMPARE(saved.value("SaleNo").toString(), QStringLiteral("XS1"));
}

// ---- a refused look-up ----

void TestMemberAccountReread::lookUpFailureText_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("text");
    QTest::newRow("books refused") << wire::failure(BooksRefused)
                                   << "获取商品信息失败：" + BooksRefused;
    QTest::newRow("a cause") << wire::failure(QStringLiteral("商品不存在"))
                             << "获取商品信息失败：商品不存在";
    QTest::newRow("no cause") << QJsonObject{{wire::SuccessKey, "false"}} << "获取商品信息失败";
    QTest::newRow("a blank cause") << QJsonObject{{wire::SuccessKey, "false"}, {wire::MessageKey, "  "}} << "获取商品信息失败";
    QTest::newRow("a cause that is no text") << QJsonObject{{wire::SuccessKey, "false"}, {wire::MessageKey, 3}} << "获取商品信息失败";
}

void TestMemberAccountReread::lookUpFailureText()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QString, text);
    QCOMPARE(SaleRules::productLookUpFailedText(reply), text);
}

// Over books the office refused, a scan in the selling window and in the free return says
// why, whole; nothing comes onto either list.
void TestMemberAccountReread::refusedScanSaysWhy()
{
    const QString whole = QStringLiteral("获取商品信息失败：") + BooksRefused;
    m_counter->office.onFailure(wire::request::QueryProductByBarCode.method, BooksRefused);
    SaleCounter::scan(m_sale.get(), "6901234567892");
    QVERIFY(m_dialogs->hasBanner(3, whole));
    QCOMPARE(m_sale->findChild<QTableView *>("selectedProduct")->model()->index(0, 10).data().toString(), QString());

    m_dialogs->clear();
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "on_saleReturn_clicked"));
    QPointer<AddSaleReturnBySale> window = m_sale->findChild<AddSaleReturnBySale *>();
    QVERIFY(window);
    auto *returnScan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
    QTest::keyClick(returnScan, Qt::Key_F1);
    returnScan->setText("6901234567892");
    QTest::keyClick(returnScan, Qt::Key_Return);
    QVERIFY(m_dialogs->hasBanner(3, whole));
    QCOMPARE(WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model()->index(0, 10).data().toString(),
             QString());
}

QTEST_MAIN(TestMemberAccountReread)
#include "tst_member_account_reread.moc"
