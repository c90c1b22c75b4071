// The asynchronous request objects: one answer per request on the GUI thread, whatever the
// back office does, and what each answer carries.
#include "AppProperty.h"
#include "CheckUpdateData.h"
#include "CommonSendMsgLogic.h"
#include "CouponOnline.h"
#include "GetClientPointAndPreAmtLogic.h"
#include "GetLocalHostInfo.h"
#include "GetVersionLogic.h"
#include "LoginLogic.h"
#include "MainControl.h"
#include "OnlinePayLogic.h"
#include "ScriptedBackOffice.h"
#include "Settle.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"
#include "UploadDataStatisLog.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QThread>
#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using Sink = std::function<void(const QJsonObject &)>;
// Creates the request object, connects its answer to the sink and sends one request.
using Sender = std::function<QObject *(const Sink &)>;

struct Kind {
    QString method;
    Sender send;
};

QMap<QString, Kind> kinds()
{
    QMap<QString, Kind> k;
    k["login"] = {StandIn::Login.method, [](const Sink &sink) {
                      auto *o = new LoginLogic;
                      QObject::connect(o, &LoginLogic::loginHandler, [sink](QJsonObject *r) { sink(*r); });
                      o->userLogin("boss", "secret12", 1, QString(), QString());
                      return o;
                  }};
    k["version"] = {StandIn::GetVersion.method, [](const Sink &sink) {
                        auto *o = new GetVersionLogic;
                        QObject::connect(o, &GetVersionLogic::checkVersionResult, sink);
                        o->getVersion();
                        return o;
                    }};
    k["update check"] = {StandIn::CheckUpdate.method, [](const Sink &sink) {
                             auto *o = new CheckUpdateData;
                             QObject::connect(o, &CheckUpdateData::checkUpdateDataResult, sink);
                             o->getCheckUpdateData("sob", "2024-01-01", "user");
                             return o;
                         }};
    k["usage upload"] = {StandIn::UploadLog.method, [](const Sink &sink) {
                             auto *o = new UploadDataStatisLog;
                             QObject::connect(o, &UploadDataStatisLog::uploadDataStatisLogResult, sink);
                             o->uploadDataStatisLogExc();
                             return o;
                         }};
    k["member points"] = {StandIn::ClientPoint.method, [](const Sink &sink) {
                              auto *o = new GetClientPointAndPreAmtLogic;
                              QObject::connect(o, &GetClientPointAndPreAmtLogic::getClientInfoResult, sink);
                              o->getClientInfo({{"ClientId", "c1"}});
                              return o;
                          }};
    k["online pay"] = {StandIn::OnlinePay.method, [](const Sink &sink) {
                           auto *o = new OnlinePayLogic;
                           QObject::connect(o, &OnlinePayLogic::getOnlinePayResult, sink);
                           o->getOnlinePay({{"TranName", "wxpayQrcode"}, {"money", 12.5}});
                           return o;
                       }};
    const QList<QPair<QString, void (CouponOnline::*)(QJsonObject)>> coupons{
        {StandIn::TicketQuery.method, &CouponOnline::ticketQuery},
        {StandIn::TicketMate.method, &CouponOnline::ticketMate},
        {StandIn::TicketUsed.method, &CouponOnline::ticketUsed},
        {StandIn::TicketPrint.method, &CouponOnline::ticketPrint}};
    for (const auto &c : coupons) {
        auto call = c.second;
        k["coupon " + c.first] = {c.first, [call](const Sink &sink) {
                                      auto *o = new CouponOnline;
                                      QObject::connect(o, &CouponOnline::ticketResult, sink);
                                      (o->*call)({{"ContactId", "c"}, {"SOBId", "s"}});
                                      return o;
                                  }};
    }
    k["member notice"] = {StandIn::SendMsg.method, [](const Sink &sink) {
                              auto *o = new CommonSendMsgLogic;
                              QObject::connect(o, &CommonSendMsgLogic::sendResult, sink);
                              o->sendMsg("push", {{"Type", 1}});
                              return o;
                          }};
    return k;
}

void addUsageRow(const QString &id)
{
    SysDataDBHelper().exeSQL("insert into DataStatisticsLog (ID, BehaviorType, MacAddress, IP, CreateDate) "
                             "values (?, 1, 'aa:bb', '10.0.0.2', '2024-01-01 10:00:00')",
                             {id});
}

} // namespace

class TestModuleRequests : public QObject
{
    Q_OBJECT
private slots:
    void oneAnswerWhateverHappens_data();
    void oneAnswerWhateverHappens();
    void nothingAfterDeletion();
    void checkUpdateAnswers_data();
    void checkUpdateAnswers();
    void versionRequest();
    void onlinePayReply_data();
    void onlinePayReply();
    void couponAndNoticeRepliesKeepData();
    void memberPointsNameTheMemberAsked_data();
    void memberPointsNameTheMemberAsked();
    void usageUploadListsTheIds();
    void usageUploadWithoutRows();
    void usageUploadInBatchesWithinTheOfficesBounds();
    void hostInfoAnswersOnce();
    void brokerFromTwoThreads();
};

void TestModuleRequests::oneAnswerWhateverHappens_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("scenario");
    const QStringList scenarios{"failure", "unscripted", "not json", "offline"};
    for (const QString &kind : kinds().keys())
        for (const QString &scenario : scenarios)
            QTest::newRow(qPrintable(kind + " / " + scenario)) << kind << scenario;
}

void TestModuleRequests::oneAnswerWhateverHappens()
{
    QFETCH(QString, kind);
    QFETCH(QString, scenario);
    TestHome home;
    home.createLoginDb();
    addUsageRow("row-1");
    ScriptedBackOffice office;
    office.install();
    const Kind k = kinds().value(kind);
    if (scenario == "failure")
        office.onFailure(k.method, "refused here");
    else if (scenario == "not json")
        office.onText(k.method, "<html>502 Bad Gateway</html>");
    else if (scenario == "offline")
        office.setReachable(false);

    QList<QJsonObject> answers;
    QList<QThread *> threads;
    std::unique_ptr<QObject> object(k.send([&](const QJsonObject &answer) {
        answers << answer;
        threads << QThread::currentThread();
    }));
    // Deferred: the caller has connected and returned before anything is sent.
    QCOMPARE(answers.size(), 0);
    QCOMPARE(office.count(k.method), 0);
    QTRY_COMPARE(answers.size(), 1);
    QVERIFY(settleRequests());
    QCOMPARE(answers.size(), 1);
    QCOMPARE(threads.first(), qApp->thread());

    const QJsonObject answer = answers.first();
    // The version answer tells a failed exchange (no "IsSuccess" at all) from a refusal:
    // the about page words the two differently.
    const bool exchangeFailed = scenario == "not json" || scenario == "offline";
    if (kind == "version" && exchangeFailed) {
        QVERIFY2(!answer.contains(wire::SuccessKey), qPrintable(StringUtil::QJsonToQString(answer)));
    } else {
        QVERIFY2(answer.value(wire::SuccessKey).isBool(), qPrintable(StringUtil::QJsonToQString(answer)));
        QCOMPARE(answer.value(wire::SuccessKey).toBool(), false);
    }
    QVERIFY(answer.value(wire::MessageKey).isString());
    if (scenario == "failure")
        QCOMPARE(answer.value(wire::MessageKey).toString(), QString("refused here"));

    if (scenario == "offline") {
        QCOMPARE(office.count(k.method), 0);
    } else {
        QCOMPARE(office.count(k.method), 1);
        const auto request = office.requestsFor(k.method).first();
        QCOMPARE(request.service, QString(StandIn::Service));
        // Sent from a worker, so a slow back office never holds up the window.
        QVERIFY(request.thread != qApp->thread());
    }
    if (kind == "online pay") {
        QCOMPARE(answer.value("TranName").toString(), QString("wxpayQrcode"));
        QCOMPARE(answer.value("state").toBool(), scenario == "failure" || scenario == "unscripted");
    }
    // A refused login leaves no trace of a logged-in user.
    if (kind == "login") {
        QVERIFY(!AppProperty::userLoginInfo->getLoginStatus());
        QVERIFY(SysDataDBHelper().query("select * from sys_local_user").isEmpty());
    }
}

void TestModuleRequests::nothingAfterDeletion()
{
    TestHome home;
    ScriptedBackOffice office;
    office.install();
    office.onSuccess(StandIn::GetVersion.method, QJsonObject{{"AppState", 2}});
    int answers = 0;
    auto *version = new GetVersionLogic;
    connect(version, &GetVersionLogic::checkVersionResult, [&] { ++answers; });
    version->getVersion();
    delete version;
    QVERIFY(settleRequests());
    QCOMPARE(answers, 0);
    QCOMPARE(office.count(StandIn::GetVersion.method), 0);

    // Two requests on one object: two answers, in order.
    QStringList seen;
    CheckUpdateData check;
    connect(&check, &CheckUpdateData::checkUpdateDataResult,
            [&](const QJsonObject &r) { seen << r.value(wire::MessageKey).toString(); });
    office.onCall(StandIn::CheckUpdate.method, [](const ScriptedBackOffice::Request &r) {
        return StringUtil::QJsonToQString(
            {{wire::SuccessKey, "true"}, {wire::MessageKey, r.paramsObject().value("SOBId").toString()}});
    });
    check.getCheckUpdateData("first", "", "");
    check.getCheckUpdateData("second", "", "");
    QTRY_COMPARE(seen.size(), 2);
    QCOMPARE(seen, QStringList({"first", "second"}));
}

void TestModuleRequests::checkUpdateAnswers_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("isSuccess");
    QTest::addColumn<QString>("message");
    QTest::newRow("new data") << R"({"IsSuccess":"true","Message":"1"})" << true << "1";
    QTest::newRow("reset") << R"({"IsSuccess":"true","Message":"4"})" << true << "4";
    QTest::newRow("nothing new") << R"({"IsSuccess":"false","Message":""})" << false << "";
    QTest::newRow("json true") << R"({"IsSuccess":true,"Message":"2"})" << true << "2";
    QTest::newRow("odd text") << R"({"IsSuccess":"True","Message":"1"})" << false << "1";
}

void TestModuleRequests::checkUpdateAnswers()
{
    QFETCH(QString, reply);
    QFETCH(bool, isSuccess);
    QFETCH(QString, message);
    TestHome home;
    ScriptedBackOffice office;
    office.install();
    office.onText(StandIn::CheckUpdate.method, reply);
    CheckUpdateData check;
    QSignalSpy spy(&check, &CheckUpdateData::checkUpdateDataResult);
    check.getCheckUpdateData("sob-1", "2024-03-01", "user-1");
    QTRY_COMPARE(spy.size(), 1);
    const QJsonObject answer = spy.first().first().toJsonObject();
    QCOMPARE(answer.value(wire::SuccessKey), QJsonValue(isSuccess));
    QCOMPARE(answer.value(wire::MessageKey).toString(), message);
    const QJsonObject params = office.requestsFor(StandIn::CheckUpdate.method).first().paramsObject();
    QCOMPARE(params, QJsonObject({{"SOBId", "sob-1"}, {"LastDownloadTime", "2024-03-01"}, {"UserId", "user-1"}}));
    QCOMPARE(office.requestsFor(StandIn::CheckUpdate.method).first().route, QString(StandIn::CheckUpdate.route));

}

void TestModuleRequests::versionRequest()
{
    TestHome home;
    ScriptedBackOffice office;
    office.install();
    const QJsonObject data{{"AppState", 3}, {"AppDes", "请更新"}, {"AppVers", "2.0.0"}, {"AppUrl", "http://x/setup.deb"}};
    office.onSuccess(StandIn::GetVersion.method, data);
    GetVersionLogic version;
    QSignalSpy spy(&version, &GetVersionLogic::checkVersionResult);
    version.getVersion();
    QTRY_COMPARE(spy.size(), 1);
    const QJsonObject answer = spy.first().first().toJsonObject();
    QCOMPARE(answer.value(wire::SuccessKey), QJsonValue(true));
    QCOMPARE(answer.value(wire::DataKey).toObject(), data);
    QVERIFY(office.requestsFor(StandIn::GetVersion.method).first().paramsObject().contains("Version"));
}

void TestModuleRequests::onlinePayReply_data()
{
    QTest::addColumn<QString>("tranName");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("isSuccess");
    QTest::addColumn<bool>("state");
    QTest::addColumn<QString>("paystatus");
    const QString status = "wxpayGetOrderDetails";
    QTest::newRow("paid") << status << R"({"IsSuccess":"true","Message":"","Data":{"orderid":"o1","paystatus":"1"}})"
                          << true << true << "1";
    QTest::newRow("json bool") << status << R"({"IsSuccess":true,"Data":{"orderid":"o1","paystatus":"0"}})"
                               << true << true << "0";
    QTest::newRow("refused") << status << R"({"IsSuccess":"false","Message":"余额不足"})" << false << true << "";
    QTest::newRow("other name back")
        << status << R"({"IsSuccess":"true","TranName":"alipayCancel","Data":{"orderid":"o1","paystatus":"0"}})"
        << true << true << "0";
    QTest::newRow("array") << status << R"([{"IsSuccess":"true"}])" << false << false << "";
    QTest::newRow("provider not reached")
        << status << R"({"IsSuccess":"false","Message":"支付服务商未响应","Data":{"orderid":"o1","providerReached":false}})"
        << false << false << "";
    // Neither done with its data nor refused with a reason: the outcome is unknown.
    const QString code = "alipayBarcode";
    QTest::newRow("code paid") << code << R"({"IsSuccess":"true","Data":{"orderid":"o1","paystatus":"1","is_refund":"0"}})"
                               << true << true << "1";
    QTest::newRow("code: no IsSuccess") << code << R"({"Message":"","Data":{"orderid":"o1","paystatus":"1"}})"
                                        << false << false << "1";
    QTest::newRow("code: false without Message")
        << code << R"({"IsSuccess":"false","Data":{"orderid":"o1","paystatus":"1"}})" << false << false << "1";
    QTest::newRow("code: false, blank Message") << code << R"({"IsSuccess":false,"Message":"  "})" << false << false << "";
    QTest::newRow("code: Data missing") << code << R"({"IsSuccess":"true","Message":""})" << false << false << "";
    QTest::newRow("code: Data null") << code << R"({"IsSuccess":"true","Data":null})" << false << false << "";
    QTest::newRow("code: Data text") << code << R"({"IsSuccess":"true","Data":"abc"})" << false << false << "";
    QTest::newRow("code: Data {}") << code << R"({"IsSuccess":"true","Data":{}})" << false << false << "";
    QTest::newRow("code: Data rows")
        << code << R"({"IsSuccess":"true","Data":[{"orderid":"o1","paystatus":"1"},{"orderid":"o1","paystatus":"1"}]})"
        << false << false << "";
    QTest::newRow("code: no order id") << code << R"({"IsSuccess":"true","Data":{"paystatus":"1"}})"
                                       << false << false << "1";
    QTest::newRow("code: unknown status") << code << R"({"IsSuccess":"true","Data":{"orderid":"o1","paystatus":"9"}})"
                                          << false << false << "9";
    QTest::newRow("QR order") << "wxpayQrcode" << R"({"IsSuccess":"true","Data":{"orderid":"o1","paystatus":"0","pic_url":"file:///q.png"}})"
                              << true << true << "0";
    QTest::newRow("QR order without picture") << "wxpayQrcode" << R"({"IsSuccess":"true","Data":{"orderid":"o1","paystatus":"0"}})"
                                              << false << false << "0";
    QTest::newRow("cancel not taken")
        << "wxpayCancel" << R"({"IsSuccess":"true","Data":{"orderid":"o1","paystatus":"1","is_refund":"0"}})"
        << true << true << "1";
    QTest::newRow("cancel without outcome") << "wxpayCancel" << R"({"IsSuccess":"true","Data":{"orderid":"o1"}})"
                                            << false << false << "";
}

void TestModuleRequests::onlinePayReply()
{
    QFETCH(QString, tranName);
    QFETCH(QString, reply);
    QFETCH(bool, isSuccess);
    QFETCH(bool, state);
    QFETCH(QString, paystatus);
    TestHome home;
    ScriptedBackOffice office;
    office.install();
    office.onText(StandIn::OnlinePay.method, reply);
    OnlinePayLogic pay;
    QSignalSpy spy(&pay, &OnlinePayLogic::getOnlinePayResult);
    const QJsonObject request{{"TranName", tranName}, {"orderid", "o1"}};
    pay.getOnlinePay(request);
    QTRY_COMPARE(spy.size(), 1);
    const QJsonObject answer = spy.first().first().toJsonObject();
    QCOMPARE(answer.value("TranName").toString(), tranName);
    QCOMPARE(answer.value(wire::SuccessKey), QJsonValue(isSuccess));
    QCOMPARE(answer.value("state"), QJsonValue(state));
    QVERIFY(answer.value(wire::DataKey).isObject());
    QCOMPARE(answer.value(wire::DataKey).toObject().value("paystatus").toString(), paystatus);
    // The transaction as sent, with the store and counter it belongs to.
    const QJsonObject sent = office.requestsFor(StandIn::OnlinePay.method).first().paramsObject();
    for (auto it = request.begin(); it != request.end(); ++it)
        QCOMPARE(sent.value(it.key()), it.value());
    QVERIFY(sent.contains("ContactId"));
    QVERIFY(sent.contains("DeviceId"));
}

void TestModuleRequests::couponAndNoticeRepliesKeepData()
{
    TestHome home;
    ScriptedBackOffice office;
    office.install();
    const QJsonObject printData{{"cpCouponRecords", QJsonArray{QJsonObject{{"couponcode", "123"}}}}};
    office.on(StandIn::TicketPrint.method, {{wire::SuccessKey, true}, {wire::DataKey, printData}});
    office.onSuccess(StandIn::TicketQuery.method, QJsonObject{{"CouponState", 0}, {"Id", "k1"}});
    office.onSuccess(StandIn::SendMsg.method, QJsonObject{{"ProductInfo", QJsonObject{{"CurStockCount", 7}}}});

    CouponOnline print, query;
    QSignalSpy printSpy(&print, &CouponOnline::ticketResult);
    QSignalSpy querySpy(&query, &CouponOnline::ticketResult);
    print.ticketPrint({{"SaleAmt", 30.5}, {"ClientId", ""}});
    query.ticketQuery({{"CouponNo", "12345678901"}});
    CommonSendMsgLogic notice;
    QSignalSpy noticeSpy(&notice, &CommonSendMsgLogic::sendResult);
    notice.sendMsg("stock", {{"ProductId", "p1"}});
    QTRY_COMPARE(printSpy.size() + querySpy.size() + noticeSpy.size(), 3);

    const QJsonObject printed = printSpy.first().first().toJsonObject();
    QCOMPARE(printed.value(wire::SuccessKey), QJsonValue(true));
    QCOMPARE(printed.value(wire::DataKey).toObject(), printData);
    QCOMPARE(querySpy.first().first().toJsonObject().value(wire::DataKey).toObject().value("Id").toString(), QString("k1"));
    QCOMPARE(noticeSpy.first().first().toJsonObject().value(wire::SuccessKey), QJsonValue(true));
    QCOMPARE(office.requestsFor(StandIn::SendMsg.method).first().paramsObject(),
             QJsonObject({{"Action", "stock"}, {"Data", QJsonObject{{"ProductId", "p1"}}}}));
    QCOMPARE(office.requestsFor(StandIn::TicketPrint.method).first().paramsObject().value("SaleAmt").toDouble(), 30.5);
}

void TestModuleRequests::memberPointsNameTheMemberAsked_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("success");
    const QJsonObject info{{"totalpoints", 12}, {"preamt", 5}, {"receamt", 0}};
    QTest::newRow("answered") << QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, QJsonObject{{"ClientInfo", info}}}} << true;
    QJsonObject otherTag = info;
    otherTag.insert("ClientId", "someone-else");
    QTest::newRow("the back office names another") << QJsonObject{{wire::SuccessKey, true}, {wire::DataKey, QJsonObject{{"ClientInfo", otherTag}}}} << true;
    QTest::newRow("failed") << wire::failure(QStringLiteral("no")) << false;
}

// The answer comes later; it names the member it was asked for, so the window can drop an
// answer for a member who is no longer on the bill.
void TestModuleRequests::memberPointsNameTheMemberAsked()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, success);
    TestHome home;
    ScriptedBackOffice office;
    office.install();
    office.on(StandIn::ClientPoint.method, reply);
    GetClientPointAndPreAmtLogic logic;
    QSignalSpy spy(&logic, &GetClientPointAndPreAmtLogic::getClientInfoResult);
    logic.getClientInfo({{"ClientId", "c1"}, {"Other", 1}});
    QTRY_COMPARE(spy.size(), 1);
    const QJsonObject answer = spy.first().first().toJsonObject();
    QCOMPARE(answer.value(wire::SuccessKey), QJsonValue(success));
    QCOMPARE(answer.value(wire::DataKey).toObject().value("ClientInfo").toObject().value("ClientId"), QJsonValue("c1"));
    QCOMPARE(office.requestsFor(StandIn::ClientPoint.method).first().paramsObject(), (QJsonObject{{"ClientId", "c1"}}));
    if (success)
        QCOMPARE(answer.value(wire::DataKey).toObject().value("ClientInfo").toObject().value("totalpoints").toInt(), 12);
}

void TestModuleRequests::usageUploadListsTheIds()
{
    TestHome home;
    home.createLoginDb();
    addUsageRow("a1b2");
    addUsageRow("c3d4");
    ScriptedBackOffice office;
    office.install();
    office.onSuccess(StandIn::UploadLog.method, QJsonValue());
    UploadDataStatisLog upload;
    QSignalSpy spy(&upload, &UploadDataStatisLog::uploadDataStatisLogResult);
    upload.uploadDataStatisLogExc();
    QTRY_COMPARE(spy.size(), 1);
    const QJsonObject answer = spy.first().first().toJsonObject();
    QCOMPARE(answer.value(wire::SuccessKey), QJsonValue(true));
    const QString ids = answer.value(wire::MessageKey).toString();
    QVERIFY(ids == "'a1b2','c3d4'" || ids == "'c3d4','a1b2'");

    const QJsonArray rows = office.requestsFor(StandIn::UploadLog.method).first().paramsObject().value("Rows").toArray();
    QCOMPARE(rows.size(), 2);
    const QJsonObject row = rows.first().toObject();
    QCOMPARE(row.value("BehaviorType"), QJsonValue(1));
    QCOMPARE(row.value("IP").toString(), QString("10.0.0.2"));
    QVERIFY(row.contains("CreateDate"));

    // The caller's deletion with that list removes exactly the uploaded rows.
    addUsageRow("later");
    SysDataDBHelper db;
    const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    for (auto it = quoted.globalMatch(ids); it.hasNext();)
        QVERIFY(db.exeSQL("delete from DataStatisticsLog where ID = ?", {it.next().captured(1)}));
    const auto left = db.query("select ID from DataStatisticsLog");
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().value("ID"), QString("later"));
}

void TestModuleRequests::usageUploadWithoutRows()
{
    TestHome home;
    home.createLoginDb();
    ScriptedBackOffice office;
    office.install();
    office.onSuccess(StandIn::UploadLog.method, QJsonValue());
    UploadDataStatisLog upload;
    QSignalSpy spy(&upload, &UploadDataStatisLog::uploadDataStatisLogResult);
    upload.uploadDataStatisLogExc();
    QTRY_COMPARE(spy.size(), 1);
    // Nothing to send: no request, and no list that would make an invalid deletion.
    QCOMPARE(spy.first().first().toJsonObject().value(wire::SuccessKey), QJsonValue(false));
    QCOMPARE(office.count(StandIn::UploadLog.method), 0);
}

// Many rows go in batches the office takes (200 rows at most, each at most 4 KiB), each batch
// deleted here once taken; a row too big for any batch is dropped, never sent again and again.
void TestModuleRequests::usageUploadInBatchesWithinTheOfficesBounds()
{
    TestHome home;
    home.createLoginDb();
    for (int i = 0; i < 450; ++i)
        addUsageRow(QStringLiteral("row-%1").arg(i));
    SysDataDBHelper().exeSQL("update DataStatisticsLog set MacAddress = ? where ID = 'row-7'",
                             {QString(UploadDataStatisLog::RowBytes, QLatin1Char('m'))});
    ScriptedBackOffice office;
    office.install();
    office.onSuccess(StandIn::UploadLog.method, QJsonValue());
    UploadDataStatisLog upload;
    QSignalSpy spy(&upload, &UploadDataStatisLog::uploadDataStatisLogResult);
    upload.uploadDataStatisLogExc();
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toJsonObject().value(wire::SuccessKey), QJsonValue(true));
    QCOMPARE(spy.first().first().toJsonObject().value(wire::MessageKey).toString().count(QLatin1Char(',')), 448);
    int rows = 0;
    for (const auto &request : office.requestsFor(StandIn::UploadLog.method)) {
        const QJsonArray batch = request.paramsObject().value("Rows").toArray();
        QVERIFY(batch.size() <= UploadDataStatisLog::RowsPerBatch);
        for (const QJsonValue &row : batch) {
            QVERIFY(QJsonDocument(row.toObject()).toJson(QJsonDocument::Compact).size() <= UploadDataStatisLog::RowBytes);
            QVERIFY(row.toObject().value("ID").toString() != QLatin1String("row-7"));
        }
        rows += batch.size();
    }
    QCOMPARE(office.count(StandIn::UploadLog.method), 3);
    QCOMPARE(rows, 449);
    QVERIFY(SysDataDBHelper().query("select ID from DataStatisticsLog").isEmpty());
}

void TestModuleRequests::hostInfoAnswersOnce()
{
    TestHome home;
    AppProperty::LocalHostIP = "unset";
    GetLocalHostInfo info;
    QSignalSpy spy(&info, &GetLocalHostInfo::ipResult);
    info.getIpAdress();
    info.getUserName();
    QCOMPARE(spy.size(), 0);
    QTRY_COMPARE(spy.size(), 1);
    QVERIFY(settleRequests());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(AppProperty::LocalHostIP, GetLocalHostInfo::getLocalIPv4());
    QVERIFY(!AppProperty::LocalHostIP.startsWith("127."));
    QVERIFY(!GetLocalHostInfo::getSystemName().isEmpty());

    // The getters work away from the GUI thread too.
    QString fromWorker;
    QThread *worker = QThread::create([&] {
        fromWorker = GetLocalHostInfo::getSystemName() + "|" + GetLocalHostInfo::getMACAdress();
    });
    worker->start();
    QVERIFY(worker->wait(5000));
    delete worker;
    QVERIFY(fromWorker.startsWith(GetLocalHostInfo::getSystemName() + "|"));
}

void TestModuleRequests::brokerFromTwoThreads()
{
    TestHome home;
    ScriptedBackOffice office;
    office.install();
    const auto echo = [](const ScriptedBackOffice::Request &r) {
        return StringUtil::QJsonToQString(
            {{wire::SuccessKey, "true"}, {wire::DataKey, r.paramsObject().value("n")}, {wire::MessageKey, r.route}});
    };
    office.onRequest("WSPrint", "echo", "worker", echo);
    office.onRequest("WSSale", "echo", "gui", echo);
    const int rounds = 300;
    int workerWrong = 0;
    QThread *worker = QThread::create([&] {
        for (int i = 0; i < rounds; ++i) {
            const QJsonObject reply = ServerReply::post("WSPrint", "echo", {{"n", 100000 + i}}, "worker");
            if (reply.value(wire::DataKey).toInt() != 100000 + i || reply.value(wire::MessageKey).toString() != "worker")
                ++workerWrong;
        }
    });
    worker->start();
    int guiWrong = 0;
    for (int i = 0; i < rounds; ++i) {
        const QJsonObject reply = ServerReply::post("WSSale", "echo", {{"n", i}}, "gui");
        if (reply.value(wire::DataKey).toInt() != i || reply.value(wire::MessageKey).toString() != "gui")
            ++guiWrong;
    }
    QVERIFY(worker->wait(20000));
    QCOMPARE(guiWrong, 0);
    QCOMPARE(workerWrong, 0);
    QCOMPARE(office.count("echo"), 2 * rounds);
    int fromWorker = 0;
    for (const auto &r : office.requestsFor("echo"))
        if (r.thread == worker)
            ++fromWorker;
    QCOMPARE(fromWorker, rounds);
    delete worker;
}

QTEST_MAIN(TestModuleRequests)
#include "tst_module_requests.moc"
