#pragma once

// The requests the companion libraries send on their own account (the login, the version
// and update checks, the synchronisation, store settings...): the till posts them, the office
// lists them in its catalogue (BoCatalogue) and answers them. A counter's documents are in
// WireDocuments.h.
namespace StandIn {

struct Request {
    const char *method;
    const char *route;
};

inline constexpr char Service[] = "WSModule";

inline constexpr Request Login{"userLogin", "Login/UserLogin"};
inline constexpr Request GetVersion{"getVersion", "Version/GetVersion"};
inline constexpr Request CheckUpdate{"checkUpdateData", "Sync/CheckUpdateData"};
inline constexpr Request SyncData{"syncData", "Sync/SyncData"};
inline constexpr Request UploadLog{"uploadDataStatisLog", "Log/UploadDataStatisLog"};
inline constexpr Request ClientPoint{"getClientInfo", "Client/GetClientPointAndPreAmt"};
inline constexpr Request OnlinePay{"onlinePay", "Pay/OnlinePay"};
inline constexpr Request TicketQuery{"ticketQuery", "Coupon/TicketQuery"};
inline constexpr Request TicketMate{"ticketMate", "Coupon/TicketMate"};
inline constexpr Request TicketUsed{"ticketUsed", "Coupon/TicketUsed"};
inline constexpr Request TicketPrint{"ticketPrint", "Coupon/TicketPrint"};
inline constexpr Request SendMsg{"sendMsg", "Msg/SendMsg"};
inline constexpr Request SysConfig{"getSysConfig", "Config/GetSysConfig"};
inline constexpr Request NoCodeProduct{"queryNoCodeProduct", "Product/QueryNoCodeProduct"};
inline constexpr Request ScaleConfig{"getScaleConfig", "Config/GetScaleConfig"};
inline constexpr Request InsertLogo{"insertLogo", "Log/InsertOperationLog"};
inline constexpr Request EditPassword{"editPassword", "User/EditPassword"};
inline constexpr Request Logout{"userLogout", "Login/UserLogout"};

} // namespace StandIn

// The program's own requests: the till posts them with these texts, the office's answers are
// routed by them and the catalogue lists them (a counter's documents are in WireDocuments.h).
// Routes as they stand, irregular spellings included.
namespace wire {

struct KnownRequest
{
    const char *service;
    const char *method;
    const char *route;
};

namespace request {

inline constexpr KnownRequest ClearDB{"WSLuaDB", "clearDB", "Setting/userinfoform"};
inline constexpr KnownRequest StartUserShiftInfo{"WSSale", "startUserShiftInfo", "Sale/AddUserShiftInfo"};
inline constexpr KnownRequest GetLastDownloadTime{"WSCommon", "getLastDownloadTime", "Sale/getLastDownloadTime"};
inline constexpr KnownRequest GetSobStateAndVersion{"WSCommon", "getSobStateAndVersion", "Sale/getSobStateAndVersion"};
inline constexpr KnownRequest SaveSysConfig{"WSCommon", "saveSysConfig", "Config/SaveSysConfig"};
inline constexpr KnownRequest GetGoodsNoticeForTip{"WSSale", "getGoodsNoticeForTip", "Sale/GetGoodsNoticeForTip"};
inline constexpr KnownRequest GetGoodsNoticeList{"WSSale", "getGoodsNoticeList", "Sale/GetGoodsNoticeList"};
inline constexpr KnownRequest GetGoodsNoticeDetail{"WSSale", "getGoodsNoticeDetail", "Sale/GetGoodsNoticeDetail"};
inline constexpr KnownRequest ConfirmGoods{"WSSale", "confirmGoods", "Sale/ConfirmGoods"};
inline constexpr KnownRequest EditNoticeState{"WSSale", "editNoticeState", "Sale/EditNoticeState"};
inline constexpr KnownRequest QueryProductByBarCode{"WSProduct", "queryProductByBarCode",
                                                    "Product/QueryProductByBarCode"};
inline constexpr KnownRequest QueryProductDiscountNew{"WSProduct", "queryProductDiscountNew",
                                                      "Product/QueryProductDiscount"};
inline constexpr KnownRequest JudgeProductIsGiving{"WSSale", "judgeProductIsGiving", "Product/QueryProductDiscount"};
inline constexpr KnownRequest QueryProductDiscount{"WSProduct", "queryProductDiscount", "Product/QueryProductDiscount"};
inline constexpr KnownRequest QueryProductCanPointMain{"WSProduct", "queryProductCanPointMain", "Product/QueryProduct"};
inline constexpr KnownRequest QueryProductClassList{"WSProduct", "queryProductClassList",
                                                    "Product/QueryProductClassList"};
inline constexpr KnownRequest GetClassLocation{"WSProduct", "getClassLocation", "Product/GetClassLocation"};
inline constexpr KnownRequest QueryProductList{"WSProduct", "queryProductList", "Product/QueryProductList"};
inline constexpr KnownRequest QueryProductCanPointAndDiscount{"WSProduct", "queryProductCanPointAndDiscount",
                                                              "WSProduct/queryProductCanPointAndDiscount"};
inline constexpr KnownRequest SingleRowUpdateProductStock{"WSProduct", "singleRowUpdateProductStock",
                                                          "Product/singleRowUpdateProductStock"};
inline constexpr KnownRequest AddSaleHangUp{"WSSale", "addSaleHangUp", "Sale/AddSaleHangUp"};
inline constexpr KnownRequest QuerySaleHangUpDetail{"WSSale", "querySaleHangUpDetail", "Sale/QuerySaleHangUpDetail"};
inline constexpr KnownRequest GetLastSaleDetail{"WSSale", "getLastSaleDetail", "Sale/GetLastSaleDetail"};
inline constexpr KnownRequest GetClientInfoByPhoneOrCode{"WSClient", "getClientInfoByPhoneOrCode",
                                                         "Client/GetClientInfoByPhoneOrCode"};
inline constexpr KnownRequest JudgeTheMicroIsOpen{"WSClient", "judgeTheMicroIsOpen", "WSClient/judgeTheMicroIsOpen"};
// One method on two routes: the member's information window asks with the route's first
// letter small.
inline constexpr KnownRequest GetClientInfoByClientId{"WSClient", "getClientInfoByClientId",
                                                      "Client/GetClientInfoByClientId"};
inline constexpr KnownRequest GetClientInfoByClientIdLowerRoute{"WSClient", "getClientInfoByClientId",
                                                                "Client/getClientInfoByClientId"};
inline constexpr KnownRequest GetDefaultRank{"WSClient", "getDefaultRank", "Client/GetDefaultRank"};
inline constexpr KnownRequest AddClientInfo{"WSClient", "addClientInfo", "Client/AddClientInfo"};
inline constexpr KnownRequest GetRankList{"WSClient", "getRankList", "Client/GetRankList"};
inline constexpr KnownRequest IsUseOfClientId{"WSClient", "isUseOfClientId", "Client/isUseOfClientId"};
inline constexpr KnownRequest EditInfo{"WSClient", "editInfo", "Client/editInfo"};
inline constexpr KnownRequest GetPrintTemplate{"WSPrint", "getPrintTemplate", "Print/getPrintTemplate"};
inline constexpr KnownRequest GetSettingByUserIdAndType{"WSPrint", "getSettingByUserIdAndType",
                                                        "Print/GetSettingByUserIdAndType"};
inline constexpr KnownRequest SavePrintSetting{"WSPrint", "savePrintSetting", "Print/AddPrintSetting"};
// Several methods on one route.
inline constexpr KnownRequest QuerySaleListForReturn{"WSSale", "querySaleListForReturn", "Sale/QuerySaleDetail"};
inline constexpr KnownRequest QuerySaleListByClientForReturn{"WSSale", "querySaleListByClientForReturn",
                                                             "Sale/QuerySaleDetail"};
inline constexpr KnownRequest QuerySaleDetail{"WSSale", "querySaleDetail", "Sale/QuerySaleDetail"};
inline constexpr KnownRequest QuerySaleReturnDetail{"WSSale", "querySaleReturnDetail", "Sale/QuerySaleDetail"};
inline constexpr KnownRequest QueryTotalSaleDetail{"WSSale", "queryTotalSaleDetail", "Sale/QueryTotalSaleDetail"};
inline constexpr KnownRequest UserShift{"WSSale", "userShift", "Sale/UserShift"};
inline constexpr KnownRequest GetTotalSaleAmt{"WSSale", "getTotalSaleAmt", "Sale/GetTotalSaleAmt"};
inline constexpr KnownRequest QueryBillList{"WSSale", "queryBillList", "Sale/QuerySaleList"};
// The till's catalogue copy, on the companion libraries' service.
inline constexpr KnownRequest DownloadCatalogue{StandIn::Service, "downloadCatalogue", "Sync/DownloadCatalogue"};

} // namespace request

// How a request travels over the network: POST /{service}/{method}, its route in this header;
// and the path a till asks, with GET, whether the office is up.
inline constexpr char RouteHeader[] = "X-Route";
inline constexpr char HealthPath[] = "/health";

// The one store setting a till may write ("ConfigCode" of saveSysConfig): whether the number
// pad opens by itself. The setting's code in the books, and its key among a store's settings.
inline constexpr char OpenKeyboardSetting[] = "OpenKeyboard";

constexpr KnownRequest requestOf(const KnownRequest &request)
{
    return request;
}

// A companion library's request as the catalogue lists it.
constexpr KnownRequest requestOf(const StandIn::Request &request)
{
    return KnownRequest{StandIn::Service, request.method, request.route};
}

} // namespace wire
