// The embedded back office's member answers: the look-up by card, phone or name, the store's
// WeChat flag, the default rank and the rank list, a new member, the in-use check, editing,
// and the points answer that names its member.
#include "AppProperty.h"
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "MainControl.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "Wire.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

QJsonObject ask(const wire::KnownRequest &request, const QJsonObject &params)
{
    return StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(request, StringUtil::QJsonToQString(params)));
}

QJsonObject merchant(int index)
{
    QFile file(QStringLiteral(":/backoffice/demo_store.json"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value("Merchants").toArray().at(index).toObject();
}

QString store(int index = 0)
{
    return merchant(index).value("Store").toObject().value("ContactId").toString();
}

QString memberId(const QString &code)
{
    for (const QJsonValue &m : merchant(0).value("Members").toArray())
        if (m.toObject().value("ClientCode").toString() == code)
            return m.toObject().value("ClientId").toString();
    return QString();
}

QJsonObject findMembers(const QString &key, int storeIndex = 0)
{
    return ask(wire::request::GetClientInfoByPhoneOrCode, {{"ClientKey", key}, {"ContactId", store(storeIndex)}});
}

QStringList codes(const QJsonObject &reply)
{
    QStringList list;
    for (const QJsonValue &m : reply.value(wire::DataKey).toArray())
        list << m.toObject().value("ClientCode").toString();
    return list;
}

QJsonObject rankNamed(const QString &name)
{
    const QJsonObject reply = ask(wire::request::GetRankList, {{"ContactId", store()}});
    for (const QJsonValue &r : reply.value(wire::DataKey).toArray())
        if (r.toObject().value("RankName").toString() == name)
            return r.toObject();
    return QJsonObject();
}

QJsonObject newMember(const QString &code)
{
    return QJsonObject{{"ContactId", store()}, {"SOBId", "sob"}, {"Type", "2"}, {"ClientCode", code},
                       {"ClientName", "新会员"}, {"ClientTel", "13611112222"}, {"ClientBirth", "3-5"},
                       {"BirthType", 0}, {"RankId", rankNamed("银卡会员").value("RankId")},
                       {"DiscountRate", "95"}, {"InitPoints", "10"}, {"CreateUserId", "user"}};
}

QJsonObject add(const QJsonObject &params)
{
    return ask(wire::request::AddClientInfo, params);
}

QJsonObject edit(const QJsonObject &params)
{
    return ask(wire::request::EditInfo, params);
}

QJsonObject member(const QString &id)
{
    return ask(wire::request::GetClientInfoByClientIdLowerRoute, {{"ClientId", id}, {"ContactId", store()}})
        .value(wire::DataKey).toArray().at(0).toObject();
}

} // namespace

class TestBackOfficeMembers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lookUp_data();
    void lookUp();
    void lookUpCarriesTheServerForm();
    void weChatFlag_data();
    void weChatFlag();
    void ranksAreTexts();
    void addRefuses_data();
    void addRefuses();
    void addAnswersIdAndDate();
    void inUse();
    void editing_data();
    void editing();
    void pointsAnswerNamesItsMember();
    void birthdayIsToday();

private:
    void markInUse(const QString &clientId);
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
};

void TestBackOfficeMembers::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
}

void TestBackOfficeMembers::cleanup()
{
    m_office.reset();
    m_home.reset();
}

void TestBackOfficeMembers::markInUse(const QString &clientId)
{
    FilePeek db(m_office->office().databasePath());
    QVERIFY(db.exec("INSERT INTO client_receive(receive_id, receive_no, contact_id, client_id, create_date, receive_json)"
                    " VALUES ('r-1', 'R1', ?, ?, '2026-01-01 00:00:00', '{}')",
                    {store(), clientId}));
}

void TestBackOfficeMembers::lookUp_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("exact card first") << "8800004" << QStringList{"8800004"};
    QTest::newRow("phone part matches several") << "13800138" << QStringList{"8800001", "8800004", "8800005"};
    QTest::newRow("by name") << "张" << QStringList{"8800001"};
    QTest::newRow("disabled ones too") << "王芳" << QStringList{"8800003"};
    QTest::newRow("empty key lists all") << "" << QStringList{"8800001", "8800002", "8800003", "8800004", "8800005", "8800006"};
    QTest::newRow("percent is literal") << "%" << QStringList{};
    QTest::newRow("underscore is literal") << "_" << QStringList{};
    QTest::newRow("a quote is a value") << "8' OR '1'='1" << QStringList{};
    QTest::newRow("exact card before the longer ones") << "880000" << QStringList{"8800001", "8800002", "8800003", "8800004", "8800005", "8800006"};
}

void TestBackOfficeMembers::lookUp()
{
    QFETCH(QString, key);
    QFETCH(QStringList, found);
    const QJsonObject reply = findMembers(key);
    QVERIFY(ServerReply::isSuccess(reply));
    QCOMPARE(codes(reply), found);
}

void TestBackOfficeMembers::lookUpCarriesTheServerForm()
{
    const QJsonObject m = findMembers("8800002").value(wire::DataKey).toArray().at(0).toObject();
    for (const char *key : {"ClientId", "ClientCode", "ClientName", "ClientTel", "RankName", "ClientRemark", "ClientBirth"})
        QVERIFY2(m.value(key).isString(), key);
    for (const char *key : {"DiscountRate", "BirthType", "IsOpenMicro", "ClientState", "TotalPoints", "PreAmt",
                            "BalanceAmt", "ReceivablesAmt"})
        QVERIFY2(m.value(key).isDouble(), key);
    QCOMPARE(m.value("PreAmt").toDouble(), -30.0);
    QCOMPARE(m.value("ReceivablesAmt").toDouble(), 30.0);
    // The other store's members are not listed.
    QCOMPARE(codes(findMembers("9900001")), QStringList{});
}

void TestBackOfficeMembers::weChatFlag_data()
{
    QTest::addColumn<int>("storeIndex");
    QTest::addColumn<bool>("open");
    QTest::newRow("store001") << 0 << true;
    QTest::newRow("branch001") << 1 << false;
}

void TestBackOfficeMembers::weChatFlag()
{
    QFETCH(int, storeIndex);
    QFETCH(bool, open);
    const QJsonObject reply = ask(wire::request::JudgeTheMicroIsOpen, {{"ContactId", store(storeIndex)}});
    QVERIFY(ServerReply::isSuccess(reply));
    QCOMPARE(reply.value(wire::DataKey).toObject().value("IsOpen"), QJsonValue(open));
}

void TestBackOfficeMembers::ranksAreTexts()
{
    const QJsonObject reply = ask(wire::request::GetRankList, {{"ContactId", store()}});
    QVERIFY(ServerReply::isSuccess(reply));
    const QJsonArray ranks = reply.value(wire::DataKey).toArray();
    QCOMPARE(ranks.size(), 3);
    for (const QJsonValue &v : ranks)
        for (const char *key : {"RankId", "RankName", "DiscountRateStr", "DiscountRate"})
            QVERIFY2(v.toObject().value(key).isString(), key);
    QCOMPARE(rankNamed("银卡会员").value("DiscountRate"), QJsonValue("95"));
    const QJsonObject def = ask(wire::request::GetDefaultRank, {{"ContactId", store()}})
                                .value(wire::DataKey).toObject();
    QCOMPARE(def.value("RankName"), QJsonValue("普通会员"));
    QCOMPARE(def.value("DiscountRate"), QJsonValue("100"));
    QVERIFY(def.value("RankId").isString() && !def.value("RankId").toString().isEmpty());
}

void TestBackOfficeMembers::addRefuses_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("card taken in the store") << "ClientCode" << QJsonValue("8800001") << "会员卡号已存在";
    QTest::newRow("card with a hyphen") << "ClientCode" << QJsonValue("A-01") << "请输入正确的会员卡号，正确的格式为字母数字组合";
    QTest::newRow("card empty") << "ClientCode" << QJsonValue("") << "请输入会员卡号";
    QTest::newRow("name empty") << "ClientName" << QJsonValue("") << "请输入会员姓名";
    QTest::newRow("name with a space") << "ClientName" << QJsonValue("a b") << "姓名不能含有非法字符";
    QTest::newRow("phone with letters") << "ClientTel" << QJsonValue("13a") << "请输入合法的位手机号";
    QTest::newRow("birthday 2-30") << "ClientBirth" << QJsonValue("2-30") << "请输入正确的生日";
    QTest::newRow("unknown rank") << "RankId" << QJsonValue("nope") << "请选择会员等级";
    QTest::newRow("discount 100.5") << "DiscountRate" << QJsonValue("100.5") << "请输入合法的会员折扣，0~100";
    QTest::newRow("points abc") << "InitPoints" << QJsonValue("abc") << "请输入正确初始积分";
}

void TestBackOfficeMembers::addRefuses()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, message);
    QJsonObject params = newMember("NEW0001");
    params.insert(key, value);
    const QJsonObject reply = add(params);
    QCOMPARE(reply.value(wire::SuccessKey), QJsonValue("false"));
    QCOMPARE(reply.value(wire::MessageKey).toString(), message);
    QCOMPARE(codes(findMembers("NEW0001")), QStringList{});
}

void TestBackOfficeMembers::addAnswersIdAndDate()
{
    const QJsonObject reply = add(newMember("NEW0001"));
    QVERIFY(ServerReply::isSuccess(reply));
    const QJsonObject data = reply.value(wire::DataKey).toObject();
    const QString id = data.value("ClientId").toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(reply.value(wire::MessageKey).toString(), id);
    QVERIFY(data.value("CreateDate").toString().contains('T'));
    const QJsonObject m = member(id);
    QCOMPARE(m.value("ClientCode"), QJsonValue("NEW0001"));
    QCOMPARE(m.value("RankName"), QJsonValue("银卡会员"));
    QCOMPARE(m.value("DiscountRate").toDouble(), 95.0);
    QCOMPARE(m.value("TotalPoints").toDouble(), 10.0);
    QCOMPARE(m.value("ClientBirth"), QJsonValue("3-5"));
    // The same card again is refused; a member without a birthday is fine.
    QJsonObject again = newMember("NEW0001");
    QCOMPARE(add(again).value(wire::MessageKey).toString(), QStringLiteral("会员卡号已存在"));
    QJsonObject noBirth = newMember("NEW0002");
    noBirth.remove("ClientBirth");
    QVERIFY(ServerReply::isSuccess(add(noBirth)));
}

void TestBackOfficeMembers::inUse()
{
    auto isUse = [](const QString &id) {
        return ask(wire::request::IsUseOfClientId, {{"ClientId", id}});
    };
    const QString id = memberId("8800004");
    QVERIFY(ServerReply::isSuccess(isUse(id)));
    QCOMPARE(isUse(id).value(wire::DataKey).toObject().value("IsUse"), QJsonValue(false));
    markInUse(id);
    QCOMPARE(isUse(id).value(wire::DataKey).toObject().value("IsUse"), QJsonValue(true));
    QCOMPARE(isUse("nobody").value(wire::SuccessKey), QJsonValue("false"));
}

void TestBackOfficeMembers::editing_data()
{
    QTest::addColumn<bool>("inUse");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("rankId");   // "gold", "" keeps
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expCode");
    QTest::addColumn<double>("expPoints");
    QTest::addColumn<QString>("expRank");
    QTest::newRow("free member changes all") << false << "NEWCODE" << "gold" << true << "" << "NEWCODE" << 99.0 << "金卡会员";
    QTest::newRow("empty rank keeps the rank") << false << "8800004" << "" << true << "" << "8800004" << 99.0 << "银卡会员";
    QTest::newRow("in use keeps card and points") << true << "NEWCODE" << "gold" << true << "" << "8800004" << 260.0 << "金卡会员";
    QTest::newRow("card taken") << false << "8800001" << "" << false << "会员卡号已存在" << "8800004" << 260.0 << "银卡会员";
}

void TestBackOfficeMembers::editing()
{
    QFETCH(bool, inUse);
    QFETCH(QString, code);
    QFETCH(QString, rankId);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(QString, expCode);
    QFETCH(double, expPoints);
    QFETCH(QString, expRank);
    const QString id = memberId("8800004");
    if (inUse)
        markInUse(id);
    const QJsonObject reply = edit({{"ClientId", id}, {"ClientName", "赵雪"}, {"ClientCode", code},
                                    {"ClientBirth", "02-31"}, {"BirthType", 1}, {"ClientTel", ""},
                                    {"RankId", rankId == "gold" ? rankNamed("金卡会员").value("RankId") : QJsonValue("")},
                                    {"Rate", 88}, {"InitPoints", 99}});
    QCOMPARE(reply.value(wire::SuccessKey), QJsonValue(success ? "true" : "false"));
    QCOMPARE(reply.value(wire::MessageKey).toString(), message);
    const QJsonObject m = member(id);
    QCOMPARE(m.value("ClientCode").toString(), expCode);
    QCOMPARE(m.value("TotalPoints").toDouble(), expPoints);
    QCOMPARE(m.value("RankName").toString(), expRank);
    if (success) {
        QCOMPARE(m.value("DiscountRate").toDouble(), 88.0);
        QCOMPARE(m.value("ClientBirth"), QJsonValue("02-31"));
        QCOMPARE(m.value("BirthType").toInt(), 1);
    }
    QCOMPARE(edit({{"ClientId", "nobody"}, {"ClientName", "x"}, {"ClientCode", "X1"}, {"Rate", 90}, {"InitPoints", 0}})
                 .value(wire::MessageKey).toString(),
             QStringLiteral("会员不存在"));
}

void TestBackOfficeMembers::pointsAnswerNamesItsMember()
{
    const QString id = memberId("8800002");
    const QJsonObject reply = ask(wire::requestOf(StandIn::ClientPoint), {{"ClientId", id}});
    QVERIFY(ServerReply::isBoolSuccess(reply));
    const QJsonObject info = reply.value(wire::DataKey).toObject().value("ClientInfo").toObject();
    QCOMPARE(info.value("ClientId"), QJsonValue(id));
    QCOMPARE(info.value("preamt").toDouble(), 0.0);
    QCOMPARE(info.value("receamt").toDouble(), 30.0);
}

void TestBackOfficeMembers::birthdayIsToday()
{
    const QDate today = QDate::currentDate();
    const QJsonObject m = member(memberId("8800005"));
    QCOMPARE(m.value("ClientBirth").toString(), QStringLiteral("%1-%2").arg(today.month()).arg(today.day()));
    QCOMPARE(m.value("BirthType").toInt(), 0);
    // Edited, the birthday stays what was given, also after a restart.
    QVERIFY(ServerReply::isSuccess(edit({{"ClientId", memberId("8800005")}, {"ClientName", "孙悦"},
                                         {"ClientCode", "8800005"}, {"ClientBirth", "1-1"}, {"BirthType", 0},
                                         {"ClientTel", ""}, {"RankId", ""}, {"Rate", 100}, {"InitPoints", 50}})));
    m_office.reset();
    m_office.reset(new EmbeddedOffice(m_home->path()));
    QCOMPARE(member(memberId("8800005")).value("ClientBirth"), QJsonValue("1-1"));
}

QTEST_GUILESS_MAIN(TestBackOfficeMembers)
#include "tst_backoffice_members.moc"
