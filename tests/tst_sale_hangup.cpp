// Parking a bill against the scripted back office: the replies a hang-up must not take for
// a success, a second hang-up the cashier declines, and swaps (the parked bill's cards go
// to the retrieved bill, the current bill's stay stored; a swap whose own hang-up fails
// keeps the cart and the parked bill).
#include "AppProperty.h"
#include "Common.h"
#include "Sale/ParkedCoupons.h"
#include "Sale/Sale.h"
#include "SaleCounter.h"
#include "ScriptedDialogs.h"
#include "SysDataDBHelper.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

QJsonObject card(const QString &code)
{
    return QJsonObject{{"NO", 0}, {"CouponCode", code}, {"ActivityId", "A"}, {"chose", false}};
}

QStringList codes(const QVector<QJsonObject> &cards)
{
    QStringList out;
    for (const QJsonObject &c : cards)
        out << c.value("CouponCode").toString();
    return out;
}

} // namespace

class TestSaleHangUp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hangUpFailures_data();
    void hangUpFailures();
    void secondHangUpDeclined();
    void swapHandsEachBillItsCards();
    void swapWithFailingHangUp();
    void parkedButNotStoredHere();
    void retrievedMember_data();
    void retrievedMember();
    void accountSetNotOpen();

private:
    void scan(const QString &code) { SaleCounter::scan(m_sale.get(), code); }
    int lines() const;
    QStringList stored() const;
    bool parked() const { return m_sale->findChild<QLabel *>("quDanRemind")->isVisible(); }

    std::unique_ptr<SaleCounter> m_counter;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Sale> m_sale;
};

void TestSaleHangUp::init()
{
    m_counter.reset(new SaleCounter);
    m_dialogs.reset(new ScriptedDialogs);
    const QMap<QString, QJsonObject> catalogue{{"1001", SaleCounter::plainProduct("p1", "1001", 20.0)},
                                               {"1002", SaleCounter::plainProduct("p2", "1002", 5.0)}};
    ScriptedBackOffice &office = m_counter->office;
    office.onCall(wire::request::QueryProductByBarCode.method, [catalogue](const ScriptedBackOffice::Request &r) {
        const QJsonObject row = catalogue.value(r.paramsObject().value("BarCode").toString());
        return StringUtil::QJsonToQString(
            QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, QJsonArray{row}}, {wire::MessageKey, ""}});
    });
    office.onSuccess(wire::request::QueryProductCanPointMain.method, true);
    office.onSuccess(wire::request::QueryProductDiscount.method, QJsonObject{{"IsAllowDiscount", true}});
    office.onSuccess(wire::request::AddSaleHangUp.method, "h-1");
    QJsonObject parkedLine = SaleCounter::plainProduct("p2", "1002", 5.0);
    parkedLine.insert("SaleCount", 3);
    parkedLine.insert("SalePrice", 5.0);
    parkedLine.insert("SaleRemark", "");
    parkedLine.insert("FavType", 2);
    office.onSuccess(wire::request::QuerySaleHangUpDetail.method, QJsonObject{{"SaleDetails", QJsonArray{parkedLine}},
                                                                              {"FavAmt", 0},
                                                                              {"DiscountRate", 100},
                                                                              {"ClientId", ""},
                                                                              {"TotalPoints", 0}});
    AppProperty::IsAdmin = true;
    AppProperty::TICKETLIST.clear();
    QVERIFY(SaleCounter::openSale(m_sale));
}

void TestSaleHangUp::cleanup()
{
    AppProperty::MainWin = nullptr;
    m_sale.reset();
    m_dialogs.reset();
    m_counter.reset();
    AppProperty::IsAdmin = false;
    AppProperty::TICKETLIST.clear();
}

int TestSaleHangUp::lines() const
{
    const QAbstractItemModel *model = m_sale->findChild<QTableView *>("selectedProduct")->model();
    int n = 0;
    while (!model->index(n, 10).data().toString().isEmpty())
        ++n;
    return n;
}

QStringList TestSaleHangUp::stored() const
{
    SysDataDBHelper db;
    return codes(ParkedCoupons::stored(db, AppProperty::userLoginInfo->UserId));
}

void TestSaleHangUp::hangUpFailures_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::newRow("success without an id") << QJsonObject{{wire::SuccessKey, "true"}, {wire::MessageKey, ""}};
    QTest::newRow("success with an empty id") << QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, ""}};
    QTest::newRow("JSON true is not this reply's success") << QJsonObject{{wire::SuccessKey, true}, {wire::DataKey, "h-2"}};
    QTest::newRow("refused") << wire::failure("busy");
}

void TestSaleHangUp::hangUpFailures()
{
    QFETCH(QJsonObject, reply);
    m_counter->office.on(wire::request::AddSaleHangUp.method, reply);
    scan("1001");
    AppProperty::TICKETLIST = {card("C1")};
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F8);
    QCOMPARE(m_counter->office.count(wire::request::AddSaleHangUp.method), 1);
    QVERIFY(m_dialogs->hasBanner(3, "挂单失败"));
    QCOMPARE(lines(), 1);
    QVERIFY(!parked());
    QCOMPARE(codes(AppProperty::TICKETLIST), QStringList{"C1"});
    QVERIFY(stored().isEmpty());
    QVERIFY(m_sale->findChild<QPushButton *>("quDan")->property("SaleId").toString().isEmpty());
}

void TestSaleHangUp::secondHangUpDeclined()
{
    scan("1001");
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F8);
    QVERIFY(parked());
    scan("1002");
    m_dialogs->queueConfirmAnswer(2);
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F8);
    QCOMPARE(m_dialogs->confirms.last(), QString("您现在有一挂单未处理，再次挂单会将上一挂单删除。是否继续挂单？"));
    QCOMPARE(m_counter->office.count(wire::request::AddSaleHangUp.method), 1);
    QCOMPARE(lines(), 1);
    // F9 on a cart with lines asks; nothing else is sent before the answer.
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F9);
    QCOMPARE(m_counter->office.count(wire::request::QuerySaleHangUpDetail.method), 0);
}

void TestSaleHangUp::swapHandsEachBillItsCards()
{
    scan("1001");
    AppProperty::TICKETLIST = {card("P1")};
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F8);
    QCOMPARE(stored(), QStringList{"P1"});
    scan("1001");
    AppProperty::TICKETLIST = {card("C1"), card("C2")};
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "swapQuDan"));
    // The parked bill was fetched before the current one was parked.
    const QList<ScriptedBackOffice::Request> sent = m_counter->office.requests();
    int detail = -1, hangUp = -1;
    for (int i = 0; i < sent.size(); ++i) {
        if (sent.at(i).method == QLatin1String(wire::request::QuerySaleHangUpDetail.method))
            detail = i;
        if (sent.at(i).method == QLatin1String(wire::request::AddSaleHangUp.method))
            hangUp = i;
    }
    QVERIFY(detail >= 0 && detail < hangUp);
    QCOMPARE(lines(), 1);
    QCOMPARE(m_sale->findChild<QTableView *>("selectedProduct")->model()->index(0, 1).data().toString(), QString("1002"));
    QCOMPARE(codes(AppProperty::TICKETLIST), QStringList{"P1"});
    QCOMPARE(stored(), (QStringList{"C1", "C2"}));
    QVERIFY(parked());
}

void TestSaleHangUp::swapWithFailingHangUp()
{
    scan("1001");
    AppProperty::TICKETLIST = {card("P1")};
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F8);
    scan("1001");
    scan("1001");
    AppProperty::TICKETLIST = {card("C1")};
    m_counter->office.onFailure(wire::request::AddSaleHangUp.method, "busy");
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "swapQuDan"));
    QVERIFY(m_dialogs->hasBanner(3, "挂单失败"));
    QCOMPARE(lines(), 1);
    QCOMPARE(m_sale->findChild<QTableView *>("selectedProduct")->model()->index(0, 4).data().toString(), QString("2.000"));
    QCOMPARE(codes(AppProperty::TICKETLIST), QStringList{"C1"});
    QCOMPARE(stored(), QStringList{"P1"});
    QVERIFY(parked());
}

// The back office has parked the bill (and dropped the one parked before) but the counter
// cannot store its id, copy and cards: the bill is parked all the same, the cashier is told
// it does not outlive the program, F9 takes it back with its own cards, and the copy of the
// dropped bill is gone.
void TestSaleHangUp::parkedButNotStoredHere()
{
    scan("1001");
    AppProperty::TICKETLIST = {card("P1")};
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F8);
    QVERIFY(parked());
    QCOMPARE(stored(), QStringList{"P1"});

    scan("1002");
    AppProperty::TICKETLIST = {card("C1")};
    m_counter->office.onSuccess(wire::request::AddSaleHangUp.method, "h-2");
    SysDataDBHelper db;
    QVERIFY(db.exeSQL("CREATE TRIGGER refuse BEFORE INSERT ON z_ProductState"
                      " BEGIN SELECT RAISE(ABORT, 'refused'); END",
                      {}));
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F8);
    QCOMPARE(m_counter->office.count(wire::request::AddSaleHangUp.method), 2);
    QVERIFY(!m_dialogs->hasBanner(3, "挂单失败"));
    QVERIFY(m_dialogs->hasBanner(3, "挂单已存后台，本机留存失败：请在关闭程序前取单"));
    QCOMPARE(lines(), 0);
    QVERIFY(parked());
    QCOMPARE(m_sale->findChild<QPushButton *>("quDan")->property("SaleId").toString(), QString("h-2"));
    QVERIFY(AppProperty::TICKETLIST.isEmpty());
    QCOMPARE(db.query("SELECT * FROM z_ProductState WHERE name='HangUpBill'").size(), 0);

    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F9);
    QCOMPARE(m_counter->office.requestsFor(wire::request::QuerySaleHangUpDetail.method).last().paramsObject().value("SaleId").toString(),
             QString("h-2"));
    QCOMPARE(lines(), 1);
    QVERIFY(!parked());
    QCOMPARE(codes(AppProperty::TICKETLIST), QStringList{"C1"});
    QVERIFY(stored().isEmpty());
}

void TestSaleHangUp::retrievedMember_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QStringList>("shown");   // clientName, allIntegral, scanClient, balance title, balance
    QTest::addColumn<bool>("failed");
    const QJsonArray member{QJsonObject{{"ClientName", "王小明"}, {"TotalPoints", 120}, {"ClientCode", "8800001"},
                                        {"PreAmt", -12.5}}};
    QTest::newRow("owing member") << QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, member}}
                                  << QStringList{"王小明", "120", "8800001", "欠款", "12.50"} << false;
    QTest::newRow("member request fails") << wire::failure("x")
                                          << QStringList{} << true;
}

void TestSaleHangUp::retrievedMember()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QStringList, shown);
    QFETCH(bool, failed);
    scan("1001");
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F8);
    QJsonObject parkedLine = SaleCounter::plainProduct("p2", "1002", 5.0);
    parkedLine.insert("SaleCount", 3);
    parkedLine.insert("SalePrice", 5.0);
    parkedLine.insert("SaleRemark", "");
    m_counter->office.onSuccess(wire::request::QuerySaleHangUpDetail.method,
                                QJsonObject{{"SaleDetails", QJsonArray{parkedLine}}, {"FavAmt", 0}, {"DiscountRate", 100},
                                            {"ClientId", "m-1"}, {"TotalPoints", 15}});
    m_counter->office.on(wire::request::GetClientInfoByClientId.method, reply);
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F9);
    QCOMPARE(lines(), 1);
    QCOMPARE(m_counter->office.requestsFor(wire::request::GetClientInfoByClientId.method).at(0).paramsObject().value("ClientId").toString(),
             QString("m-1"));
    // The bill's own points stand over what the totals computed.
    QCOMPARE(m_sale->findChild<QLabel *>("integral")->text(), QString("15"));
    QCOMPARE(m_dialogs->hasBanner(3, "查询会员信息失败"), failed);
    if (!failed) {
        QCOMPARE((QStringList{m_sale->findChild<QPushButton *>("clientName")->text(),
                              m_sale->findChild<QLabel *>("allIntegral")->text(),
                              m_sale->findChild<QLineEdit *>("scanClient")->text(),
                              m_sale->findChild<QLabel *>("lbl_balance_title")->text(),
                              m_sale->findChild<QLabel *>("lbl_balance")->text()}),
                 shown);
    }
}

void TestSaleHangUp::accountSetNotOpen()
{
    scan("1001");
    AppProperty::userLoginInfo->SOBState = QStringLiteral("3");
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F8);
    AppProperty::userLoginInfo->SOBState = QStringLiteral("1");
    QVERIFY(m_dialogs->confirms.isEmpty());
    QCOMPARE(m_counter->office.count(wire::request::AddSaleHangUp.method), 0);
    QCOMPARE(lines(), 1);
    // Nothing parked: F9 says so.
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F9);
    QVERIFY(m_dialogs->hasBanner(2, "您还没有挂单"));
}

QTEST_MAIN(TestSaleHangUp)
#include "tst_sale_hangup.moc"
