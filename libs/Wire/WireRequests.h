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
