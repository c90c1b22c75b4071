// The member on the bill against the scripted back office: what the selling window does when
// the look-up fails, the request it sends, a member or an edit without a readable rate, the
// store's WeChat membership flag, the permission of the new-member command, and the top-up
// button over a maximise.
#include "Client/ClientPayForm.h"
#include "Client/MemberRules.h"
#include "AppProperty.h"
#include "Client/AddClient.h"
#include "Client/ChooseClientRank.h"
#include "Client/SelectClient.h"
#include "Sale/Sale.h"
#include "SaleCounter.h"
#include "ScriptedDialogs.h"
#include "Settle.h"
#include "StringUtil.h"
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

// The member look-up and her points, as the counter asks them.
constexpr const char *FindMember = wire::request::GetClientInfoByPhoneOrCode.method;
constexpr const char *MemberPoints = StandIn::ClientPoint.method;

// A reply whose "IsSuccess" is the JSON true (the points answer's), with data.
QJsonObject boolSuccess(const QJsonValue &data)
{
    return QJsonObject{{wire::SuccessKey, true}, {wire::DataKey, data}};
}

// The text "true" most requests answer, with data.
QJsonObject textSuccess(const QJsonValue &data)
{
    return QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, data}};
}

QJsonObject member(const QString &id, const QString &code)
{
    return QJsonObject{{"ClientId", id},        {"ClientCode", code}, {"ClientName", "会员" + code},
                       {"ClientTel", "139" + code}, {"RankName", "金卡会员"}, {"DiscountRate", 90},
                       {"ClientRemark", ""},    {"ClientBirth", ""},  {"BirthType", 0},
                       {"IsOpenMicro", 1},      {"ClientState", 1}};
}

QJsonObject lookUpReply(const QJsonArray &members)
{
    return QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, members}, {wire::MessageKey, ""}};
}

} // namespace

class TestSaleMembers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void failedLookUpKeepsTheMember_data();
    void failedLookUpKeepsTheMember();
    void lookUpRequest_data();
    void lookUpRequest();
    void unreadableRateIsNoDiscount();
    void weChatMark_data();
    void weChatMark();
    void newMemberNeedsThePermission();
    void maximiseKeepsTheMembersTopUp();
    void memberFromTheTillsCopy();
    void herAccountAnsweredByTheTillsCopy();

private:
    void open();
    void lookUp(const QString &key);
    QString text(const char *name) const { return m_sale->findChild<QWidget *>(name)->property("text").toString(); }
    QString discount(int row) const;

    std::unique_ptr<SaleCounter> m_counter;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Sale> m_sale;
};

void TestSaleMembers::init()
{
    m_counter.reset(new SaleCounter);
    m_dialogs.reset(new ScriptedDialogs);
    ScriptedBackOffice &office = m_counter->office;
    // A product without favour that may be discounted.
    QJsonObject product = SaleCounter::plainProduct("p1", "1001", 10.0);
    product.insert("DiscountObj", SaleCounter::plainRule(0));
    office.onSuccess(wire::request::QueryProductByBarCode.method, QJsonArray{product});
    office.onSuccess(wire::request::QueryProductCanPointMain.method, true);
    office.on(FindMember, lookUpReply({member("m-1", "8001")}));
    office.on(MemberPoints, QJsonObject{{wire::SuccessKey, true},
                                           {wire::DataKey, QJsonObject{{"ClientInfo", QJsonObject{{"totalpoints", 10},
                                                                                          {"preamt", 50},
                                                                                          {"receamt", 0}}}}}});
    office.onSuccess(wire::request::JudgeTheMicroIsOpen.method, QJsonObject{{"IsOpen", true}});
    AppProperty::IsAdmin = true;
    AppProperty::isOpenMicro = false;
}

void TestSaleMembers::open()
{
    QVERIFY(SaleCounter::openSale(m_sale));
}

void TestSaleMembers::cleanup()
{
    AppProperty::MainWin = nullptr;
    m_sale.reset();
    m_dialogs.reset();
    m_counter.reset();
    AppProperty::IsAdmin = false;
    AppProperty::UserPerm = QJsonArray();
    AppProperty::isOpenMicro = false;
}

// Named while the office was there, her account asked again once it has gone: the till's copy
// answers with her name and zeros, which are not her account. The area says it is not known,
// never 0.00, and the checkout is handed no balance of hers.
void TestSaleMembers::herAccountAnsweredByTheTillsCopy()
{
    m_counter->office.on(FindMember, lookUpReply({member("m-1", "8001")}));
    const QJsonObject info{{"ClientId", "m-1"}, {"preamt", 0}, {"receamt", 0}, {"Integral", 0}, {"FromTillCopy", true}};
    m_counter->office.on(MemberPoints,
                         QJsonObject{{wire::SuccessKey, true}, {"FromTillCopy", true},
                                     {wire::DataKey, QJsonObject{{"ClientInfo", info}}}});
    open();
    lookUp("8001");
    QTRY_COMPARE(m_counter->office.count(MemberPoints), 1);
    QTRY_COMPARE(text("lbl_balance"), QStringLiteral("离线"));
    QCOMPARE(text("allIntegral"), QStringLiteral("离线"));
    QVERIFY(!MemberRules::isPointsAnswerFor(
        boolSuccess(QJsonObject{{"ClientInfo", info}}), QStringLiteral("m-1")));
}

// Named from the till's catalogue copy while the office is away: her stored value and points
// are not known here, and the area says so instead of 0; nothing asks the office for them and
// no top-up is offered. A member the office names again has her figures read.
void TestSaleMembers::memberFromTheTillsCopy()
{
    QJsonObject reply = lookUpReply({member("m-1", "8001")});
    reply.insert("FromTillCopy", true);
    m_counter->office.on(FindMember, reply);
    open();
    lookUp("8001");
    QCOMPARE(text("clientName"), QStringLiteral("会员8001"));
    QCOMPARE(text("allIntegral"), QStringLiteral("离线"));
    QCOMPARE(text("lbl_balance"), QStringLiteral("离线"));
    // The top-up looks off, and says why when pressed: no window opens on an unknown balance.
    auto *topUp = m_sale->findChild<QPushButton *>("pb_topup");
    if (!topUp->isHidden()) {
        QTest::mouseClick(topUp, Qt::LeftButton);
        QVERIFY(!m_sale->findChild<ClientPayForm *>());
        QVERIFY(m_dialogs->hasBanner(2, QStringLiteral("该会员是离线时读取的，请重新输入会员后再充值")));
    }
    QVERIFY(settleRequests());
    QCOMPARE(m_counter->office.count(MemberPoints), 0);
    QCOMPARE(text("allIntegral"), QStringLiteral("离线"));

    m_counter->office.on(FindMember, lookUpReply({member("m-2", "8002")}));
    lookUp("8002");
    QCOMPARE(text("clientName"), QStringLiteral("会员8002"));
    QTRY_COMPARE(m_counter->office.count(MemberPoints), 1);
    QVERIFY(text("allIntegral") != QStringLiteral("离线"));
    QVERIFY(text("lbl_balance") != QStringLiteral("离线"));
}

void TestSaleMembers::lookUp(const QString &key)
{
    auto *field = m_sale->findChild<QLineEdit *>("scanClient");
    field->setFocus();
    field->setText(key);
    QTest::keyClick(field, Qt::Key_Return);
}

QString TestSaleMembers::discount(int row) const
{
    return m_sale->findChild<QTableView *>("selectedProduct")->model()->index(row, 6).data().toString();
}

void TestSaleMembers::failedLookUpKeepsTheMember_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::newRow("refused") << wire::failure("服务繁忙");
    QTest::newRow("JSON true is not the text") << boolSuccess(QJsonArray{member("m-2", "8002")});
    QTest::newRow("empty reply") << QJsonObject();
}

void TestSaleMembers::failedLookUpKeepsTheMember()
{
    QFETCH(QJsonObject, reply);
    open();
    SaleCounter::scan(m_sale.get(), "1001");
    lookUp("8001");
    QCOMPARE(text("clientName"), QStringLiteral("会员8001"));
    QCOMPARE(discount(0), QStringLiteral("90.00"));

    m_counter->office.on(FindMember, reply);
    lookUp("8002");
    QVERIFY(m_dialogs->hasBanner(3, QStringLiteral("获取会员信息失败")));
    QCOMPARE(QApplication::focusWidget(), m_sale->findChild<QWidget *>("scanBarcode"));
    QCOMPARE(text("clientName"), QStringLiteral("会员8001"));
    QCOMPARE(discount(0), QStringLiteral("90.00"));
    QVERIFY(!m_sale->findChild<SelectClient *>());

    // Choosing again from the card: the member has left before the list failed.
    m_dialogs->clear();
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "slot_choseClientFromClientinfo"));
    QVERIFY(m_dialogs->hasBanner(3, QStringLiteral("获取会员信息失败")));
    QCOMPARE(text("clientName"), QStringLiteral("来宾"));
    QCOMPARE(discount(0), QStringLiteral("100.00"));

    // The guest's button: the notice, no list.
    m_dialogs->clear();
    QVERIFY(WidgetDriver::click(m_sale.get(), "clientName"));
    QVERIFY(m_dialogs->hasBanner(3, QStringLiteral("获取会员信息失败")));
    QVERIFY(!m_sale->findChild<SelectClient *>());
}

void TestSaleMembers::lookUpRequest_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("picker");
    QTest::newRow("card") << "8001" << "8001" << false;
    QTest::newRow("blanks around") << " 8001 " << "8001" << false;
    // Blanks only are not an empty field: the whole list is asked for.
    QTest::newRow("blanks only") << "   " << "" << true;
}

void TestSaleMembers::lookUpRequest()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(bool, picker);
    open();
    if (picker)
        m_counter->office.on(FindMember, lookUpReply({member("m-1", "8001"), member("m-2", "8002")}));
    lookUp(typed);
    const QList<ScriptedBackOffice::Request> asked = m_counter->office.requestsFor(FindMember);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().route, QLatin1String(wire::request::GetClientInfoByPhoneOrCode.route));
    QCOMPARE(asked.first().paramsObject(), (QJsonObject{{"ClientKey", sent}, {"ContactId", "c-1"}}));
    QCOMPARE(m_sale->findChild<SelectClient *>() != nullptr, picker);
    if (!picker)
        QCOMPARE(text("clientName"), QStringLiteral("会员8001"));

    // Return in the exactly empty field asks nothing.
    m_counter->office.clearRequests();
    lookUp(QString());
    QCOMPARE(m_counter->office.count(FindMember), 0);
    QCOMPARE(text("clientName"), QStringLiteral("来宾"));
}

void TestSaleMembers::unreadableRateIsNoDiscount()
{
    open();
    SaleCounter::scan(m_sale.get(), "1001");
    // A rate that does not read refuses the member: the bill stays a guest's.
    QJsonObject noRate = member("m-1", "8001");
    noRate.insert("DiscountRate", "n/a");
    m_counter->office.on(FindMember, lookUpReply({noRate}));
    lookUp("8001");
    QCOMPARE(text("clientName"), QStringLiteral("来宾"));
    QCOMPARE(discount(0), QStringLiteral("100.00"));
    QCOMPARE(text("fareceAmt"), QStringLiteral("10.00"));
    // A rate sent as a number text reads as that number, as every figure of a reply does;
    // its edits below come back to no discount.
    QJsonObject textRate = member("m-1", "8001");
    textRate.insert("DiscountRate", "100");
    m_counter->office.on(FindMember, lookUpReply({textRate}));
    lookUp("8001");
    QCOMPARE(text("clientName"), QStringLiteral("会员8001"));
    QCOMPARE(discount(0), QStringLiteral("100.00"));
    QCOMPARE(text("fareceAmt"), QStringLiteral("10.00"));

    // An edit on the card at 90, then one without a rate: back to no discount, never 0.
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "slot_editClient",
                                      Q_ARG(QJsonObject, (QJsonObject{{"ClientName", "改名"}, {"ClientCode", "8009"}, {"Rate", 90}}))));
    QCOMPARE(text("clientName"), QStringLiteral("改名"));
    QCOMPARE(text("scanClient"), QStringLiteral("8009"));
    QCOMPARE(discount(0), QStringLiteral("90.00"));
    QVERIFY(QMetaObject::invokeMethod(m_sale.get(), "slot_editClient",
                                      Q_ARG(QJsonObject, (QJsonObject{{"ClientName", "改名"}, {"ClientCode", "8009"}}))));
    QCOMPARE(discount(0), QStringLiteral("100.00"));
    QCOMPARE(text("fareceAmt"), QStringLiteral("10.00"));
}

void TestSaleMembers::weChatMark_data()
{
    QTest::addColumn<QJsonObject>("storeReply");
    QTest::addColumn<int>("memberOpen");
    QTest::addColumn<bool>("shown");
    const QJsonObject open = textSuccess(QJsonObject{{"IsOpen", true}});
    QTest::newRow("store and member") << open << 1 << true;
    QTest::newRow("member not following") << open << 0 << false;
    QTest::newRow("store without") << textSuccess(QJsonObject{{"IsOpen", false}}) << 1 << false;
    QTest::newRow("flag missing") << textSuccess(QJsonObject{}) << 1 << false;
    QTest::newRow("flag a text") << textSuccess(QJsonObject{{"IsOpen", "true"}}) << 1 << false;
    QTest::newRow("failed") << wire::failure("x") << 1 << false;
}

void TestSaleMembers::weChatMark()
{
    QFETCH(QJsonObject, storeReply);
    QFETCH(int, memberOpen);
    QFETCH(bool, shown);
    m_counter->office.on(wire::request::JudgeTheMicroIsOpen.method, storeReply);
    QJsonObject m = member("m-1", "8001");
    m.insert("IsOpenMicro", memberOpen);
    m_counter->office.on(FindMember, lookUpReply({m}));
    open();
    QCOMPARE(m_counter->office.requestsFor(wire::request::JudgeTheMicroIsOpen.method).first().paramsObject(),
             (QJsonObject{{"ContactId", "c-1"}}));
    lookUp("8001");
    QCOMPARE(m_sale->findChild<QLabel *>("lbl_weixin")->isVisible(), shown);
    lookUp(QString());
    QVERIFY(m_sale->findChild<QLabel *>("lbl_weixin")->isHidden());
}

void TestSaleMembers::newMemberNeedsThePermission()
{
    AppProperty::IsAdmin = false;
    AppProperty::UserPerm = QJsonArray{AppProperty::Sale};
    m_counter->office.onSuccess(wire::request::GetDefaultRank.method,
                                QJsonObject{{"RankId", "r-1"}, {"RankName", "普通会员"}, {"DiscountRate", "100"}});
    open();
    QTest::keyClick(m_sale->findChild<QLineEdit *>("scanBarcode"), Qt::Key_F3);
    QVERIFY(m_dialogs->hasBanner(2, QStringLiteral("对不起，您无权进行该操作")));
    QVERIFY(!m_sale->findChild<AddClient *>());
    QCOMPARE(QApplication::focusWidget(), m_sale->findChild<QWidget *>("scanBarcode"));

    AppProperty::UserPerm = QJsonArray{AppProperty::Sale, AppProperty::AddClient};
    QVERIFY(WidgetDriver::click(m_sale.get(), "addClient"));
    QVERIFY(m_sale->findChild<AddClient *>());
}

void TestSaleMembers::maximiseKeepsTheMembersTopUp()
{
    open();
    auto *topUp = m_sale->findChild<QPushButton *>("pb_topup");
    QVERIFY(!topUp->isEnabled());
    lookUp("8001");
    QVERIFY(topUp->isEnabled());
    QVERIFY(WidgetDriver::click(m_sale.get(), "maximun"));
    QVERIFY(topUp->isEnabled());
    QVERIFY(WidgetDriver::click(m_sale.get(), "maximun"));
    QVERIFY(topUp->isEnabled());
    lookUp(QString());
    QVERIFY(!topUp->isEnabled());
}

QTEST_MAIN(TestSaleMembers)
#include "tst_sale_members.moc"
