// The wire's texts, spelt by hand. Every other test says them through the wire library, so a
// slip in the library itself would pass there on both sides of the wire: here alone each text
// the till and the office say to each other stands as it goes over the network and into the
// till's ledger file, and the catalogue must hold exactly the requests listed here.
#include "Wire.h"
#include "WireLedger.h"

#include <QJsonObject>
#include <QtTest>

#include <algorithm>
#include <iterator>

namespace {

// A library text as bytes; a null one (a kind the office does not number) stays null.
QByteArray said(const char *text)
{
    return text ? QByteArray(text) : QByteArray();
}

void pin(const QByteArray &name, const char *text, const char *expected)
{
    QTest::newRow(name.constData()) << said(text) << said(expected);
}

// A request as the library names it, beside its texts as a till sends them.
struct Pinned
{
    const char *name;
    wire::KnownRequest request;
    const char *service;
    const char *method;
    const char *route;
};

const Pinned Requests[] = {
    {"ClearDB", wire::request::ClearDB, "WSLuaDB", "clearDB", "Setting/userinfoform"},
    {"StartUserShiftInfo", wire::request::StartUserShiftInfo, "WSSale", "startUserShiftInfo", "Sale/AddUserShiftInfo"},
    {"GetLastDownloadTime", wire::request::GetLastDownloadTime, "WSCommon", "getLastDownloadTime",
     "Sale/getLastDownloadTime"},
    {"GetSobStateAndVersion", wire::request::GetSobStateAndVersion, "WSCommon", "getSobStateAndVersion",
     "Sale/getSobStateAndVersion"},
    {"SaveSysConfig", wire::request::SaveSysConfig, "WSCommon", "saveSysConfig", "Config/SaveSysConfig"},
    {"GetGoodsNoticeForTip", wire::request::GetGoodsNoticeForTip, "WSSale", "getGoodsNoticeForTip",
     "Sale/GetGoodsNoticeForTip"},
    {"GetGoodsNoticeList", wire::request::GetGoodsNoticeList, "WSSale", "getGoodsNoticeList", "Sale/GetGoodsNoticeList"},
    {"GetGoodsNoticeDetail", wire::request::GetGoodsNoticeDetail, "WSSale", "getGoodsNoticeDetail",
     "Sale/GetGoodsNoticeDetail"},
    {"ConfirmGoods", wire::request::ConfirmGoods, "WSSale", "confirmGoods", "Sale/ConfirmGoods"},
    {"EditNoticeState", wire::request::EditNoticeState, "WSSale", "editNoticeState", "Sale/EditNoticeState"},
    {"QueryProductByBarCode", wire::request::QueryProductByBarCode, "WSProduct", "queryProductByBarCode",
     "Product/QueryProductByBarCode"},
    {"QueryProductDiscountNew", wire::request::QueryProductDiscountNew, "WSProduct", "queryProductDiscountNew",
     "Product/QueryProductDiscount"},
    {"JudgeProductIsGiving", wire::request::JudgeProductIsGiving, "WSSale", "judgeProductIsGiving",
     "Product/QueryProductDiscount"},
    {"QueryProductDiscount", wire::request::QueryProductDiscount, "WSProduct", "queryProductDiscount",
     "Product/QueryProductDiscount"},
    {"QueryProductCanPointMain", wire::request::QueryProductCanPointMain, "WSProduct", "queryProductCanPointMain",
     "Product/QueryProduct"},
    {"QueryProductClassList", wire::request::QueryProductClassList, "WSProduct", "queryProductClassList",
     "Product/QueryProductClassList"},
    {"GetClassLocation", wire::request::GetClassLocation, "WSProduct", "getClassLocation", "Product/GetClassLocation"},
    {"QueryProductList", wire::request::QueryProductList, "WSProduct", "queryProductList", "Product/QueryProductList"},
    {"QueryProductCanPointAndDiscount", wire::request::QueryProductCanPointAndDiscount, "WSProduct",
     "queryProductCanPointAndDiscount", "WSProduct/queryProductCanPointAndDiscount"},
    {"SingleRowUpdateProductStock", wire::request::SingleRowUpdateProductStock, "WSProduct",
     "singleRowUpdateProductStock", "Product/singleRowUpdateProductStock"},
    {"AddSaleHangUp", wire::request::AddSaleHangUp, "WSSale", "addSaleHangUp", "Sale/AddSaleHangUp"},
    {"QuerySaleHangUpDetail", wire::request::QuerySaleHangUpDetail, "WSSale", "querySaleHangUpDetail",
     "Sale/QuerySaleHangUpDetail"},
    {"GetLastSaleDetail", wire::request::GetLastSaleDetail, "WSSale", "getLastSaleDetail", "Sale/GetLastSaleDetail"},
    {"GetClientInfoByPhoneOrCode", wire::request::GetClientInfoByPhoneOrCode, "WSClient", "getClientInfoByPhoneOrCode",
     "Client/GetClientInfoByPhoneOrCode"},
    {"JudgeTheMicroIsOpen", wire::request::JudgeTheMicroIsOpen, "WSClient", "judgeTheMicroIsOpen",
     "WSClient/judgeTheMicroIsOpen"},
    {"GetClientInfoByClientId", wire::request::GetClientInfoByClientId, "WSClient", "getClientInfoByClientId",
     "Client/GetClientInfoByClientId"},
    {"GetClientInfoByClientIdLowerRoute", wire::request::GetClientInfoByClientIdLowerRoute, "WSClient",
     "getClientInfoByClientId", "Client/getClientInfoByClientId"},
    {"GetDefaultRank", wire::request::GetDefaultRank, "WSClient", "getDefaultRank", "Client/GetDefaultRank"},
    {"AddClientInfo", wire::request::AddClientInfo, "WSClient", "addClientInfo", "Client/AddClientInfo"},
    {"GetRankList", wire::request::GetRankList, "WSClient", "getRankList", "Client/GetRankList"},
    {"IsUseOfClientId", wire::request::IsUseOfClientId, "WSClient", "isUseOfClientId", "Client/isUseOfClientId"},
    {"EditInfo", wire::request::EditInfo, "WSClient", "editInfo", "Client/editInfo"},
    {"GetPrintTemplate", wire::request::GetPrintTemplate, "WSPrint", "getPrintTemplate", "Print/getPrintTemplate"},
    {"GetSettingByUserIdAndType", wire::request::GetSettingByUserIdAndType, "WSPrint", "getSettingByUserIdAndType",
     "Print/GetSettingByUserIdAndType"},
    {"SavePrintSetting", wire::request::SavePrintSetting, "WSPrint", "savePrintSetting", "Print/AddPrintSetting"},
    {"QuerySaleListForReturn", wire::request::QuerySaleListForReturn, "WSSale", "querySaleListForReturn",
     "Sale/QuerySaleDetail"},
    {"QuerySaleListByClientForReturn", wire::request::QuerySaleListByClientForReturn, "WSSale",
     "querySaleListByClientForReturn", "Sale/QuerySaleDetail"},
    {"QuerySaleDetail", wire::request::QuerySaleDetail, "WSSale", "querySaleDetail", "Sale/QuerySaleDetail"},
    {"QuerySaleReturnDetail", wire::request::QuerySaleReturnDetail, "WSSale", "querySaleReturnDetail",
     "Sale/QuerySaleDetail"},
    {"QueryTotalSaleDetail", wire::request::QueryTotalSaleDetail, "WSSale", "queryTotalSaleDetail",
     "Sale/QueryTotalSaleDetail"},
    {"UserShift", wire::request::UserShift, "WSSale", "userShift", "Sale/UserShift"},
    {"GetTotalSaleAmt", wire::request::GetTotalSaleAmt, "WSSale", "getTotalSaleAmt", "Sale/GetTotalSaleAmt"},
    {"QueryBillList", wire::request::QueryBillList, "WSSale", "queryBillList", "Sale/QuerySaleList"},
    {"DownloadCatalogue", wire::request::DownloadCatalogue, "WSModule", "downloadCatalogue", "Sync/DownloadCatalogue"},
    // Where the counter's documents are posted (the cancel of a payment order goes as the
    // companion library's online payment, listed once below).
    {"SaleDocument", wire::requestOf(wire::SaleDocument), "WSSale", "addSale", "Sale/AddSale"},
    {"ReturnDocument", wire::requestOf(wire::ReturnDocument), "WSSale", "addSaleReturn", "SaleReturn/AddSaleReturn"},
    {"TopUpDocument", wire::requestOf(wire::TopUpDocument), "WSClient", "addClientReceive", "Client/addClientReceive"},
    // The companion libraries' own.
    {"StandIn::Login", wire::requestOf(StandIn::Login), "WSModule", "userLogin", "Login/UserLogin"},
    {"StandIn::GetVersion", wire::requestOf(StandIn::GetVersion), "WSModule", "getVersion", "Version/GetVersion"},
    {"StandIn::CheckUpdate", wire::requestOf(StandIn::CheckUpdate), "WSModule", "checkUpdateData",
     "Sync/CheckUpdateData"},
    {"StandIn::SyncData", wire::requestOf(StandIn::SyncData), "WSModule", "syncData", "Sync/SyncData"},
    {"StandIn::UploadLog", wire::requestOf(StandIn::UploadLog), "WSModule", "uploadDataStatisLog",
     "Log/UploadDataStatisLog"},
    {"StandIn::ClientPoint", wire::requestOf(StandIn::ClientPoint), "WSModule", "getClientInfo",
     "Client/GetClientPointAndPreAmt"},
    {"StandIn::OnlinePay", wire::requestOf(StandIn::OnlinePay), "WSModule", "onlinePay", "Pay/OnlinePay"},
    {"StandIn::TicketQuery", wire::requestOf(StandIn::TicketQuery), "WSModule", "ticketQuery", "Coupon/TicketQuery"},
    {"StandIn::TicketMate", wire::requestOf(StandIn::TicketMate), "WSModule", "ticketMate", "Coupon/TicketMate"},
    {"StandIn::TicketUsed", wire::requestOf(StandIn::TicketUsed), "WSModule", "ticketUsed", "Coupon/TicketUsed"},
    {"StandIn::TicketPrint", wire::requestOf(StandIn::TicketPrint), "WSModule", "ticketPrint", "Coupon/TicketPrint"},
    {"StandIn::SendMsg", wire::requestOf(StandIn::SendMsg), "WSModule", "sendMsg", "Msg/SendMsg"},
    {"StandIn::SysConfig", wire::requestOf(StandIn::SysConfig), "WSModule", "getSysConfig", "Config/GetSysConfig"},
    {"StandIn::NoCodeProduct", wire::requestOf(StandIn::NoCodeProduct), "WSModule", "queryNoCodeProduct",
     "Product/QueryNoCodeProduct"},
    {"StandIn::ScaleConfig", wire::requestOf(StandIn::ScaleConfig), "WSModule", "getScaleConfig",
     "Config/GetScaleConfig"},
    {"StandIn::InsertLogo", wire::requestOf(StandIn::InsertLogo), "WSModule", "insertLogo", "Log/InsertOperationLog"},
    {"StandIn::EditPassword", wire::requestOf(StandIn::EditPassword), "WSModule", "editPassword", "User/EditPassword"},
    {"StandIn::Logout", wire::requestOf(StandIn::Logout), "WSModule", "userLogout", "Login/UserLogout"},
};

QByteArray triple(const char *service, const char *method, const char *route)
{
    return QByteArray(service) + ' ' + method + ' ' + route;
}

} // namespace

class TestWireTexts : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void theCatalogueHoldsThePinnedRequestsAlone();
    void theDocumentKinds();
    void whatTheEnvelopeReadersBuildAndRead();
};

void TestWireTexts::texts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    pin("envelope success", wire::SuccessKey, "IsSuccess");
    pin("envelope data", wire::DataKey, "Data");
    pin("envelope message", wire::MessageKey, "Message");

    pin("route header", wire::RouteHeader, "X-Route");
    pin("health path", wire::HealthPath, "/health");
    pin("number pad setting", wire::OpenKeyboardSetting, "OpenKeyboard");

    // The StandIn names a till's requests are written with, each field on its own.
    pin("StandIn::Service", StandIn::Service, "WSModule");
    const struct
    {
        const char *name;
        StandIn::Request request;
    } standIns[] = {
        {"Login", StandIn::Login},
        {"GetVersion", StandIn::GetVersion},
        {"CheckUpdate", StandIn::CheckUpdate},
        {"SyncData", StandIn::SyncData},
        {"UploadLog", StandIn::UploadLog},
        {"ClientPoint", StandIn::ClientPoint},
        {"OnlinePay", StandIn::OnlinePay},
        {"TicketQuery", StandIn::TicketQuery},
        {"TicketMate", StandIn::TicketMate},
        {"TicketUsed", StandIn::TicketUsed},
        {"TicketPrint", StandIn::TicketPrint},
        {"SendMsg", StandIn::SendMsg},
        {"SysConfig", StandIn::SysConfig},
        {"NoCodeProduct", StandIn::NoCodeProduct},
        {"ScaleConfig", StandIn::ScaleConfig},
        {"InsertLogo", StandIn::InsertLogo},
        {"EditPassword", StandIn::EditPassword},
        {"Logout", StandIn::Logout},
    };
    for (const auto &s : standIns) {
        const auto pinned = std::find_if(std::begin(Requests), std::end(Requests), [&](const Pinned &p) {
            return QByteArray(p.name) == QByteArray("StandIn::") + s.name;
        });
        QVERIFY2(pinned != std::end(Requests), s.name);
        pin(QByteArray("StandIn::") + s.name + " method", s.request.method, pinned->method);
        pin(QByteArray("StandIn::") + s.name + " route", s.request.route, pinned->route);
    }

    for (const Pinned &p : Requests) {
        pin(QByteArray(p.name) + " service", p.request.service, p.service);
        pin(QByteArray(p.name) + " method", p.request.method, p.method);
        pin(QByteArray(p.name) + " route", p.request.route, p.route);
    }

    // The counter's documents, every field.
    const struct
    {
        const char *name;
        const wire::DocumentKind &kind;
        const char *fields[13];
    } kinds[] = {
        {"sale", wire::SaleDocument,
         {"sale", "sale", "WSSale", "addSale", "Sale/AddSale", "销售单", "sale", "ClientBillKey", "FAReceAmt", "UserId",
          "SaleNo", "SaleId", "XS"}},
        {"return", wire::ReturnDocument,
         {"salereturn", "return", "WSSale", "addSaleReturn", "SaleReturn/AddSaleReturn", "退货单", "return",
          "ClientBillKey", "FAReceAmt", "UserId", "ReturnNo", "ReturnId", "TH"}},
        {"top-up", wire::TopUpDocument,
         {"topup", "receive", "WSClient", "addClientReceive", "Client/addClientReceive", "充值单", "top-up",
          "ClientReceiveKey", "AmtCurReceive", "CreateUserId", "ReceiveNo", "ReceiveId", "CZ"}},
        {"payment cancel", wire::PayOrderDocument,
         {"payorder", nullptr, "WSModule", "onlinePay", "Pay/OnlinePay", "支付撤销单", "payment cancel", "ClientBillKey",
          "money", "UserId", nullptr, nullptr, nullptr}},
    };
    for (const auto &k : kinds) {
        const wire::DocumentKind &d = k.kind;
        const char *const fields[] = {d.name,    d.counter,      d.service, d.method,    d.route,
                                      d.noun,    d.operatorNoun, d.keyName, d.amountKey, d.userKey,
                                      d.numberKey, d.idKey,      d.prefix};
        const char *const fieldNames[] = {"name",     "counter", "service",   "method",    "route",
                                          "noun",     "operatorNoun", "keyName", "amountKey", "userKey",
                                          "numberKey", "idKey",  "prefix"};
        for (int i = 0; i < 13; ++i)
            pin(QByteArray(k.name) + " document " + fieldNames[i], fields[i], k.fields[i]);
    }

    pin("bill key", wire::BillKey, "ClientBillKey");
    pin("receive key", wire::ReceiveKey, "ClientReceiveKey");
    pin("settle time key", wire::SettleTimeKey, "ClientSettleTime");
    pin("kept key", wire::KeptKey, "ClientKept");
    pin("printed number key", wire::PrintedNumberKey, "ClientPrintedNo");
    pin("printed id key", wire::PrintedIdKey, "ClientPrintedId");
    pin("printed report key", wire::PrintedReportKey, "ClientPrintedNos");
    pin("last acknowledged key", wire::LastAcknowledgedKey, "ClientLastKey");
    pin("last acknowledged held key", wire::LastAcknowledgedHeldKey, "ClientLastKeyHeld");
    pin("books restore key", wire::BooksRestoreKey, "BooksRestoreId");
    pin("restore seen key", wire::RestoreSeenKey, "ClientRestoreSeen");
    pin("reported device key", wire::ReportedDeviceKey, "ClientDeviceId");
    pin("device key key", wire::DeviceKeyKey, "DeviceKey");
    pin("kept count key", wire::KeptCountKey, "ClientKeptCount");
    pin("kept keys key", wire::KeptKeysKey, "ClientKeptKeys");
    pin("device retired key", wire::DeviceRetiredKey, "DeviceRetired");
    pin("retired message", wire::RetiredMessage, "本机已停用，请联系管理员");
    pin("token key", wire::TokenKey, "Token");
    pin("token header key", wire::TokenHeaderKey, "TokenHeader");

    // The till's ledger file: a till of an earlier release left it on its disk, and the operator's
    // tools read it from a dead till's folder.
    pin("ledger file", wire::ledger::FilePath, "assets/pending_bills.db");
    pin("ledger pending table", wire::ledger::PendingTable, "pending_bill");
    pin("ledger acknowledged table", wire::ledger::AcknowledgedTable, "acknowledged");
    pin("ledger restore seen table", wire::ledger::RestoreSeenTable, "restore_seen");
    pin("ledger open state", wire::ledger::OpenState, "open");
    pin("ledger waiting state", wire::ledger::WaitingState, "waiting");
    pin("ledger refused state", wire::ledger::RefusedState, "refused");
    pin("ledger void state", wire::ledger::VoidState, "void");
    pin("ledger pending table made", wire::ledger::CreatePending,
        "CREATE TABLE IF NOT EXISTS pending_bill ("
        " seq INTEGER PRIMARY KEY AUTOINCREMENT, client_key TEXT NOT NULL UNIQUE,"
        " contact_id TEXT, bill_json TEXT NOT NULL, kept_at TEXT NOT NULL,"
        " kind TEXT NOT NULL DEFAULT 'sale', state TEXT NOT NULL DEFAULT 'waiting',"
        " settled_at TEXT, message TEXT NOT NULL DEFAULT '', follow_up TEXT NOT NULL DEFAULT '{}',"
        " sent_back INTEGER NOT NULL DEFAULT 0)");
    pin("ledger acknowledged table made", wire::ledger::CreateAcknowledged,
        "CREATE TABLE IF NOT EXISTS acknowledged ("
        " seq INTEGER PRIMARY KEY AUTOINCREMENT, client_key TEXT NOT NULL UNIQUE, kind TEXT NOT NULL,"
        " number TEXT NOT NULL, document TEXT NOT NULL, follow_up TEXT NOT NULL DEFAULT '{}',"
        " reply TEXT NOT NULL DEFAULT '{}', acknowledged_at TEXT NOT NULL, contact_id TEXT NOT NULL DEFAULT '')");
    pin("ledger acknowledged printed added", wire::ledger::AddAcknowledgedPrinted,
        "ALTER TABLE acknowledged ADD COLUMN printed INTEGER NOT NULL DEFAULT 1");
    pin("ledger restore seen table made", wire::ledger::CreateRestoreSeen,
        "CREATE TABLE IF NOT EXISTS restore_seen (contact_id TEXT PRIMARY KEY, restore_id TEXT NOT NULL)");
    const wire::ledger::AddedColumn added[] = {
        {"kind", "kind TEXT NOT NULL DEFAULT 'sale'", "'sale'"},
        {"state", "state TEXT NOT NULL DEFAULT 'waiting'", "'waiting'"},
        {"settled_at", "settled_at TEXT", "kept_at"},
        {"message", "message TEXT NOT NULL DEFAULT ''", "''"},
        {"follow_up", "follow_up TEXT NOT NULL DEFAULT '{}'", "'{}'"},
        {"sent_back", "sent_back INTEGER NOT NULL DEFAULT 0", "0"},
        {"printed", "printed INTEGER NOT NULL DEFAULT 1", "1"},
        {"told", "told INTEGER NOT NULL DEFAULT 0", "0"},
    };
    // A column added without a row here fails as one count against the other.
    pin("ledger added columns", QByteArray::number(int(std::size(wire::ledger::AddedColumns))).constData(),
        QByteArray::number(int(std::size(added))).constData());
    for (size_t i = 0; i < std::min(std::size(added), std::size(wire::ledger::AddedColumns)); ++i) {
        const wire::ledger::AddedColumn &c = wire::ledger::AddedColumns[i];
        const QByteArray row = "ledger added column " + QByteArray::number(int(i)) + " ";
        pin(row + "name", c.name, added[i].name);
        pin(row + "definition", c.definition, added[i].definition);
        pin(row + "otherwise", c.otherwise, added[i].otherwise);
    }
}

void TestWireTexts::texts()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(text, expected);
    QCOMPARE(text.isNull(), expected.isNull());
}

void TestWireTexts::theCatalogueHoldsThePinnedRequestsAlone()
{
    // Both stand-ins of the office refuse what the catalogue lacks and answer what it holds: a
    // request added to it, dropped from it or listed twice must show here.
    QList<QByteArray> listed;
    for (const wire::KnownRequest &known : wire::catalogue())
        listed << triple(known.service, known.method, known.route);
    QList<QByteArray> pinned;
    for (const Pinned &p : Requests)
        pinned << triple(p.service, p.method, p.route);
    std::sort(listed.begin(), listed.end());
    std::sort(pinned.begin(), pinned.end());
    QCOMPARE(listed.size(), 65);
    QCOMPARE(listed, pinned);
    for (const Pinned &p : Requests)
        QVERIFY2(wire::checkRequest(QLatin1String(p.service), QLatin1String(p.method), QLatin1String(p.route)).isEmpty(),
                 p.name);
}

void TestWireTexts::theDocumentKinds()
{
    // Every kind the ledger and the office know, in the order they are looked up.
    QCOMPARE(int(std::size(wire::Documents)), 4);
    QCOMPARE(wire::Documents[0], &wire::SaleDocument);
    QCOMPARE(wire::Documents[1], &wire::ReturnDocument);
    QCOMPARE(wire::Documents[2], &wire::TopUpDocument);
    QCOMPARE(wire::Documents[3], &wire::PayOrderDocument);
    QCOMPARE(wire::printedNumber(wire::SaleDocument, QStringLiteral("20260105"), 7), QStringLiteral("XS202601050007"));
    QCOMPARE(wire::printedNumber(wire::ReturnDocument, QStringLiteral("20260105"), 12345),
             QStringLiteral("TH2026010512345"));
    wire::PrintedNumber printed;
    QVERIFY(wire::parsePrintedNumber(QStringLiteral("CZ202601050031"), &printed));
    QCOMPARE(printed.kind, QStringLiteral("receive"));
    QCOMPARE(printed.day, QStringLiteral("20260105"));
    QCOMPARE(printed.number, 31);
    QCOMPARE(printed.series(), QStringLiteral("CZ20260105"));
}

void TestWireTexts::whatTheEnvelopeReadersBuildAndRead()
{
    // The texts the envelope's helpers spell inside the library: a failure's flag, the
    // success forms, a login's token, the log's words.
    QCOMPARE(wire::failureText(QStringLiteral("no")), QStringLiteral(R"({"IsSuccess":"false","Message":"no"})"));
    QVERIFY(ServerReply::isSuccess(QJsonObject{{"IsSuccess", "true"}}));
    QVERIFY(!ServerReply::isSuccess(QJsonObject{{"IsSuccess", true}}));
    QVERIFY(ServerReply::isBoolSuccess(QJsonObject{{"IsSuccess", true}}));
    QVERIFY(!ServerReply::isBoolSuccess(QJsonObject{{"IsSuccess", "true"}}));
    QVERIFY(ServerReply::isTextOrBoolSuccess(QJsonObject{{"IsSuccess", "true"}}));
    QVERIFY(ServerReply::isTextOrBoolSuccess(QJsonObject{{"IsSuccess", true}}));
    QVERIFY(!ServerReply::isNotFalse(QJsonObject{{"IsSuccess", "false"}}));
    QVERIFY(ServerReply::isNotFalse(QJsonObject{{"IsSuccess", "0"}}));
    QCOMPARE(wire::tokenOf(QJsonObject{{"IsSuccess", "true"}, {"Data", QJsonObject{{"Token", "t-1"}}}}),
             QStringLiteral("t-1"));
    QCOMPARE(QByteArray(wire::outcomeWord(wire::Outcome::Ok)), QByteArray("ok"));
    QCOMPARE(QByteArray(wire::outcomeWord(wire::Outcome::Refused)), QByteArray("failed"));
    QCOMPARE(QByteArray(wire::outcomeWord(wire::Outcome::Unchanged)), QByteArray("unchanged"));
    QCOMPARE(QByteArray(wire::outcomeWord(wire::Outcome::NotReached)), QByteArray("failed"));
}

QTEST_GUILESS_MAIN(TestWireTexts)
#include "tst_wire_texts.moc"
