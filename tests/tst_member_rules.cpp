// The member rules without a window: the checks of the new-member and the editing forms in
// their order with message and focus, the bodies they post with their JSON types, the
// birthday mark, a member's rate, and the points answer of the member on the bill.
#include "Client/MemberRules.h"
#include "Wire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace MemberRules;

namespace {

NewMember goodNewMember()
{
    NewMember m;
    m.cardNo = QStringLiteral("A88001");
    m.name = QStringLiteral("王小明");
    m.tel = QStringLiteral("13800000000");
    m.month = QStringLiteral("3");
    m.day = QStringLiteral("5");
    m.rankId = QStringLiteral("rank-1");
    m.discount = QStringLiteral("95");
    m.initPoints = QStringLiteral("0");
    return m;
}

MemberEdit goodEdit()
{
    MemberEdit e;
    e.clientId = QStringLiteral("c-1");
    e.cardUnlocked = true;
    e.loadedCard = QStringLiteral("8800001");
    e.card = QStringLiteral("8800001");
    e.name = QStringLiteral("张敏");
    e.tel = QStringLiteral("13800138001");
    e.month = QStringLiteral("5");
    e.day = QStringLiteral("18");
    e.discount = QStringLiteral("95.00");
    e.points = QStringLiteral("1280.00");
    e.rankId = QStringLiteral("rank-2");
    return e;
}

} // namespace

class TestMemberRules : public QObject
{
    Q_OBJECT

private slots:
    void newMemberChecks_data();
    void newMemberChecks();
    void newBirthdays_data();
    void newBirthdays();
    void newMemberBody_data();
    void newMemberBody();
    void editChecks_data();
    void editChecks();
    void editBody_data();
    void editBody();
    void rates_data();
    void rates();
    void lookUpRates_data();
    void lookUpRates();
    void birthdayMarks_data();
    void birthdayMarks();
    void pointsAnswers_data();
    void pointsAnswers();
    void balances_data();
    void balances();
};

void TestMemberRules::newMemberChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    QTest::newRow("all good") << "" << "" << "" << "";
    QTest::newRow("card empty") << "cardNo" << "" << "请输入会员卡号" << "cardNo";
    QTest::newRow("card with a hyphen") << "cardNo" << "A-01" << "请输入正确的会员卡号，正确的格式为字母数字组合" << "cardNo";
    QTest::newRow("name empty") << "name" << "" << "请输入会员姓名" << "Name";
    QTest::newRow("name with a space") << "name" << "Li Ming" << "姓名不能含有非法字符" << "";
    QTest::newRow("name with a full stop") << "name" << "Li.Ming" << "姓名不能含有非法字符" << "";
    QTest::newRow("name a_b-1") << "name" << "a_b-1" << "" << "";
    QTest::newRow("name with accents") << "name" << "José" << "" << "";
    QTest::newRow("phone with a hyphen") << "tel" << "138-0000" << "请输入合法的位手机号" << "Tel";
    QTest::newRow("phone empty") << "tel" << "" << "" << "";
    QTest::newRow("birthday 2-30") << "birth" << "2-30" << "请输入正确的生日" << "month";
    QTest::newRow("month only") << "birth" << "9-" << "" << "";
    QTest::newRow("no rank") << "rankId" << "" << "请选择会员等级" << "discount";
    QTest::newRow("discount empty") << "discount" << "" << "请输入会员折扣" << "discount";
    QTest::newRow("discount 0") << "discount" << "0" << "" << "";
    QTest::newRow("discount 100") << "discount" << "100" << "" << "";
    QTest::newRow("discount 100.5") << "discount" << "100.5" << "请输入合法的会员折扣，0~100" << "discount";
    QTest::newRow("points with decimals") << "initPoints" << "1.5" << "请输入正确初始积分" << "initCount";
    QTest::newRow("points empty") << "initPoints" << "" << "请输入正确初始积分" << "initCount";
    QTest::newRow("points beyond a billion") << "initPoints" << "2000000000" << "请输入正确初始积分，不能超过10亿" << "initCount";
    // Only the first fault in check order is reported.
    QTest::newRow("card and name empty") << "card+name" << "" << "请输入会员卡号" << "cardNo";
    QTest::newRow("bad phone before bad birthday") << "tel+birth" << "" << "请输入合法的位手机号" << "Tel";
}

void TestMemberRules::newMemberChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    NewMember m = goodNewMember();
    if (field == "cardNo") m.cardNo = value;
    if (field == "name") m.name = value;
    if (field == "tel") m.tel = value;
    if (field == "birth") { m.month = value.section('-', 0, 0); m.day = value.section('-', 1, 1); }
    if (field == "rankId") m.rankId = value;
    if (field == "discount") m.discount = value;
    if (field == "initPoints") m.initPoints = value;
    if (field == "card+name") { m.cardNo.clear(); m.name.clear(); }
    if (field == "tel+birth") { m.tel = "abc"; m.month = "13"; m.day = "1"; }

    const Refusal r = checkNewMember(m);
    QCOMPARE(r.message, message);
    QCOMPARE(r.focus, focus);
}

void TestMemberRules::newBirthdays_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    QTest::addColumn<bool>("valid");
    QTest::newRow("2-29") << "2" << "29" << true;
    QTest::newRow("2-30") << "2" << "30" << false;
    QTest::newRow("4-31") << "4" << "31" << false;
    QTest::newRow("4-30") << "4" << "30" << true;
    QTest::newRow("12-31") << "12" << "31" << true;
    QTest::newRow("1-32") << "1" << "32" << false;
    QTest::newRow("13-1") << "13" << "1" << false;
    QTest::newRow("0-1") << "0" << "1" << false;
    QTest::newRow("03-05") << "03" << "05" << true;
    QTest::newRow("+9-1") << "+9" << "1" << false;
}

void TestMemberRules::newBirthdays()
{
    QFETCH(QString, month);
    QFETCH(QString, day);
    QFETCH(bool, valid);
    QCOMPARE(isNewBirthdayValid(month, day), valid);
}

void TestMemberRules::newMemberBody_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("day");
    QTest::addColumn<int>("birthType");
    QTest::addColumn<QString>("birth");   // "-" : absent
    QTest::newRow("3 and 5") << "3" << "5" << 0 << "3-5";
    QTest::newRow("03 and 05, lunar") << "03" << "05" << 1 << "03-05";
    QTest::newRow("month only") << "9" << "" << 1 << "-";
    QTest::newRow("day only") << "" << "9" << 0 << "-";
}

void TestMemberRules::newMemberBody()
{
    QFETCH(QString, month);
    QFETCH(QString, day);
    QFETCH(int, birthType);
    QFETCH(QString, birth);
    NewMember m = goodNewMember();
    m.month = month;
    m.day = day;
    m.birthType = birthType;
    m.tel.clear();
    const QJsonObject body = newMemberRequest(m, "store-1", "sob-1", "user-1");
    QCOMPARE(body.value("Type"), QJsonValue("2"));
    QVERIFY(body.value("BirthType").isDouble());
    QCOMPARE(body.value("BirthType").toInt(), birthType);
    if (birth == "-")
        QVERIFY(!body.contains("ClientBirth"));
    else
        QCOMPARE(body.value("ClientBirth"), QJsonValue(birth));
    QCOMPARE(body.value("ClientTel"), QJsonValue(""));
    QCOMPARE(body.value("DiscountRate"), QJsonValue("95"));
    QCOMPARE(body.value("InitPoints"), QJsonValue("0"));
    QCOMPARE(body.value("ContactId"), QJsonValue("store-1"));
    QCOMPARE(body.value("SOBId"), QJsonValue("sob-1"));
    QCOMPARE(body.value("CreateUserId"), QJsonValue("user-1"));
    QCOMPARE(body.value("RankId"), QJsonValue("rank-1"));
    QCOMPARE(body.size(), birth == "-" ? 11 : 12);
}

void TestMemberRules::editChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("selectAll");

    QTest::newRow("all good") << "" << "" << "" << "" << false;
    QTest::newRow("card empty") << "card" << "" << "请输入会员卡号" << "id" << false;
    QTest::newRow("card A-01") << "card" << "A-01" << "请输入正确的会员卡号，正确的格式为字母数字组合" << "id" << false;
    QTest::newRow("card locked, not checked") << "lockedcard" << "" << "" << "" << false;
    QTest::newRow("leading space") << "name" << " 张敏" << "姓名不能含有非法字符" << "" << false;
    QTest::newRow("Li.Ming") << "name" << "Li.Ming" << "姓名不能含有非法字符" << "" << false;
    QTest::newRow("exclamation") << "name" << "Li!" << "姓名不能含有非法字符" << "" << false;
    QTest::newRow("Li-Ming_2") << "name" << "Li-Ming_2" << "" << "" << false;
    QTest::newRow("phone with a plus") << "tel" << "+8613800" << "请输入合法的位手机号" << "" << false;
    QTest::newRow("month only") << "birth" << "09-" << "请输入合法的生日日期" << "" << false;
    QTest::newRow("+9") << "birth" << "+9-1" << "请输入合法的生日日期" << "" << false;
    QTest::newRow("02-31 passes") << "birth" << "02-31" << "" << "" << false;
    QTest::newRow("no birthday") << "birth" << "-" << "" << "" << false;
    QTest::newRow("0908 in both") << "birth" << "0908-0908" << "请输入合法的生日日期" << "" << false;
    QTest::newRow("discount empty") << "discount" << "" << "折扣率不能为空" << "disRate" << false;
    QTest::newRow("discount abc") << "discount" << "abc" << "折扣率必须为数字" << "disRate" << true;
    QTest::newRow("discount 0.00") << "discount" << "0.00" << "折扣率不能为0" << "" << false;
    QTest::newRow("discount 100.5") << "discount" << "100.5" << "折扣格式不合法" << "" << false;
    QTest::newRow("name empty last") << "name" << "" << "必填项不能为空" << "" << false;
    QTest::newRow("points abc") << "points" << "abc" << "请输入正确积分" << "txpoint" << false;
    QTest::newRow("points empty") << "points" << "" << "请输入正确积分" << "txpoint" << false;
    QTest::newRow("points -5") << "points" << "-5" << "请输入正确积分" << "txpoint" << false;
    QTest::newRow("points a billion") << "points" << "1000000000" << "请输入正确积分" << "txpoint" << false;
    QTest::newRow("points 1280.00") << "points" << "1280.00" << "" << "" << false;
    QTest::newRow("bad discount before bad points") << "discount+points" << "" << "折扣率不能为空" << "disRate" << false;
}

void TestMemberRules::editChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(bool, selectAll);
    MemberEdit e = goodEdit();
    if (field == "card") e.card = value;
    if (field == "lockedcard") { e.cardUnlocked = false; e.card = value; }
    if (field == "name") e.name = value;
    if (field == "tel") e.tel = value;
    if (field == "birth") { e.month = value.section('-', 0, 0); e.day = value.section('-', 1, 1); }
    if (field == "discount") e.discount = value;
    if (field == "points") e.points = value;
    if (field == "discount+points") { e.discount.clear(); e.points = "abc"; }
    const Refusal r = checkMemberEdit(e);
    QCOMPARE(r.message, message);
    QCOMPARE(r.focus, focus);
    QCOMPARE(r.selectAll, selectAll);
}

void TestMemberRules::editBody_data()
{
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QString>("birth");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("postedBirth");
    QTest::newRow("unlocked") << true << "09-08" << "NEW01" << "09-08";
    QTest::newRow("locked keeps the loaded card") << false << "3-5" << "8800001" << "3-5";
    QTest::newRow("no birthday") << true << "-" << "NEW01" << "";
}

void TestMemberRules::editBody()
{
    QFETCH(bool, unlocked);
    QFETCH(QString, birth);
    QFETCH(QString, code);
    QFETCH(QString, postedBirth);
    MemberEdit e = goodEdit();
    e.cardUnlocked = unlocked;
    e.card = QStringLiteral("NEW01");
    e.month = birth.section('-', 0, 0);
    e.day = birth.section('-', 1, 1);
    e.birthType = 1;
    const QJsonObject r = memberEditRecord(e);
    QCOMPARE(r.value("ClientCode"), QJsonValue(code));
    QCOMPARE(r.value("ClientBirth"), QJsonValue(postedBirth));
    QVERIFY(r.value("BirthType").isDouble());
    QCOMPARE(r.value("BirthType").toInt(), 1);
    QVERIFY(r.value("Rate").isDouble());
    QCOMPARE(r.value("Rate").toDouble(), 95.0);
    QVERIFY(r.value("InitPoints").isDouble());
    QCOMPARE(r.value("InitPoints").toDouble(), 1280.0);
    QCOMPARE(r.value("ClientTel"), QJsonValue("13800138001"));
    QCOMPARE(r.value("RankId"), QJsonValue("rank-2"));
    QCOMPARE(r.size(), 9);
}

void TestMemberRules::rates_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<double>("rate");
    QTest::newRow("number") << QJsonObject{{"DiscountRate", 88}} << 88.0;
    QTest::newRow("zero is zero") << QJsonObject{{"DiscountRate", 0}} << 0.0;
    QTest::newRow("missing") << QJsonObject{} << 100.0;
    QTest::newRow("text") << QJsonObject{{"DiscountRate", "88"}} << 100.0;
    QTest::newRow("null") << QJsonObject{{"DiscountRate", QJsonValue::Null}} << 100.0;
    // Beyond the percent a rate can be: no discount, never free or negative lines.
    QTest::newRow("1e308") << QJsonObject{{"DiscountRate", 1e308}} << 100.0;
    QTest::newRow("-1") << QJsonObject{{"DiscountRate", -1}} << 100.0;
    QTest::newRow("101") << QJsonObject{{"DiscountRate", 101}} << 100.0;
    QTest::newRow("100") << QJsonObject{{"DiscountRate", 100}} << 100.0;
}

void TestMemberRules::lookUpRates_data()
{
    QTest::addColumn<QJsonValue>("rate");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("read");
    QTest::newRow("88") << QJsonValue(88) << true << 88.0;
    QTest::newRow("88 as text") << QJsonValue("88") << true << 88.0;
    QTest::newRow("0") << QJsonValue(0) << true << 0.0;
    QTest::newRow("100") << QJsonValue(100) << true << 100.0;
    QTest::newRow("1e308") << QJsonValue(1e308) << false << 0.0;
    QTest::newRow("-1") << QJsonValue(-1) << false << 0.0;
    QTest::newRow("100.01") << QJsonValue(100.01) << false << 0.0;
    QTest::newRow("NaN") << QJsonValue("NaN") << false << 0.0;
    QTest::newRow("abc") << QJsonValue("abc") << false << 0.0;
    QTest::newRow("true") << QJsonValue(true) << false << 0.0;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << 0.0;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false << 0.0;
}

void TestMemberRules::lookUpRates()
{
    QFETCH(QJsonValue, rate);
    QFETCH(bool, readable);
    QFETCH(double, read);
    QJsonObject member{{"ClientId", "c2"}};
    if (!rate.isUndefined())
        member.insert("DiscountRate", rate);
    QJsonObject reply{{wire::SuccessKey, "true"},
                      {wire::DataKey, QJsonArray{QJsonObject{{"ClientId", "c1"}, {"DiscountRate", 95}}, member}}};
    QCOMPARE(readMemberRates(&reply), readable);
    // A rank's rate, as a number text (its form) or as a number, reads alike; one that does
    // not read is handed on empty.
    QJsonObject rank{{"RankId", "r"}};
    if (!rate.isUndefined())
        rank.insert("DiscountRate", rate);
    QCOMPARE(rankRateText(rank).isEmpty(), !readable);
    if (!readable)
        return;
    QCOMPARE(rankRateText(rank).toDouble(), read);
    // Written back as numbers: the selling window reads only numbers.
    const QJsonArray members = reply.value(wire::DataKey).toArray();
    QVERIFY(members.at(1).toObject().value("DiscountRate").isDouble());
    QCOMPARE(rateOf(members.at(1).toObject(), "DiscountRate"), read);
    QCOMPARE(rateOf(members.at(0).toObject(), "DiscountRate"), 95.0);
}

void TestMemberRules::rates()
{
    QFETCH(QJsonObject, record);
    QFETCH(double, rate);
    QCOMPARE(rateOf(record, "DiscountRate"), rate);
    QJsonObject edit;
    if (record.contains("DiscountRate"))
        edit.insert("Rate", record.value("DiscountRate"));
    QCOMPARE(rateOf(edit, "Rate"), rate);
}

void TestMemberRules::birthdayMarks_data()
{
    QTest::addColumn<QString>("birth");
    QTest::addColumn<int>("birthType");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("mark");
    QTest::newRow("5-6 on 6 May") << "5-6" << 0 << QDate(2026, 5, 6) << true;
    QTest::newRow("05-06 never") << "05-06" << 0 << QDate(2026, 5, 6) << false;
    QTest::newRow("5-6 on 7 May") << "5-6" << 0 << QDate(2026, 5, 7) << false;
    QTest::newRow("empty never") << "" << 0 << QDate(2026, 5, 6) << false;
    QTest::newRow("lunar 1-1 at the new year") << "1-1" << 1 << QDate(2026, 2, 17) << true;
    QTest::newRow("lunar 1-1 is not 1 January") << "1-1" << 1 << QDate(2026, 1, 1) << false;
    QTest::newRow("Gregorian 2-17 is not lunar") << "2-17" << 1 << QDate(2026, 2, 17) << false;
}

void TestMemberRules::birthdayMarks()
{
    QFETCH(QString, birth);
    QFETCH(int, birthType);
    QFETCH(QDate, today);
    QFETCH(bool, mark);
    QCOMPARE(isBirthday(birth, birthType, today), mark);
}

void TestMemberRules::pointsAnswers_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("onBill");
    QTest::addColumn<bool>("applies");
    const auto answer = [](const QJsonValue &success, const QJsonValue &id) {
        QJsonObject info{{"totalpoints", 10}, {"preamt", 5}, {"receamt", 0}};
        if (!id.isUndefined())
            info.insert("ClientId", id);
        return QJsonObject{{wire::SuccessKey, success}, {wire::DataKey, QJsonObject{{"ClientInfo", info}}}};
    };
    QTest::newRow("for the member on the bill") << answer(true, "m-1") << "m-1" << true;
    QTest::newRow("late, another member now") << answer(true, "m-1") << "m-2" << false;
    QTest::newRow("after leaving") << answer(true, "m-1") << "" << false;
    QTest::newRow("untagged") << answer(true, QJsonValue(QJsonValue::Undefined)) << "m-1" << false;
    QTest::newRow("success as text") << answer("true", "m-1") << "m-1" << false;
    QTest::newRow("failed") << answer(false, "m-1") << "m-1" << false;
}

void TestMemberRules::pointsAnswers()
{
    QFETCH(QJsonObject, reply);
    QFETCH(QString, onBill);
    QFETCH(bool, applies);
    QCOMPARE(isPointsAnswerFor(reply, onBill), applies);
}

void TestMemberRules::balances_data()
{
    QTest::addColumn<double>("pre");
    QTest::addColumn<double>("rece");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("amount");
    QTest::newRow("owes 12.5") << 0.0 << 12.5 << 2 << "欠款" << "12.50";
    QTest::newRow("exactly 0") << 10.0 << 10.0 << 1 << "余额" << "0.00";
    QTest::newRow("balance") << 500.0 << 0.0 << 1 << "余额" << "500.00";
}

void TestMemberRules::balances()
{
    QFETCH(double, pre);
    QFETCH(double, rece);
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QString, amount);
    const QJsonObject info{{"ClientId", "m"}, {"totalpoints", 1280.4}, {"preamt", pre}, {"receamt", rece}};
    const QJsonObject reply{{wire::SuccessKey, true}, {wire::DataKey, QJsonObject{{"ClientInfo", info}}}};
    const PointsAndBalance b = pointsAndBalance(reply);
    QCOMPARE(b.balanceType, type);
    QCOMPARE(b.title, title);
    QCOMPARE(b.amount, amount);
    QCOMPARE(b.points, QStringLiteral("1280"));
}

QTEST_GUILESS_MAIN(TestMemberRules)
#include "tst_member_rules.moc"
