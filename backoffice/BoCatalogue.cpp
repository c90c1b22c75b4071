#include "BoCatalogue.h"

#include <QStringList>

namespace bo {

const std::vector<KnownRequest> &catalogue()
{
    static const std::vector<KnownRequest> known{
        // The program's own requests.
        {"WSLuaDB", "clearDB", "Setting/userinfoform"},
        {"WSSale", "startUserShiftInfo", "Sale/AddUserShiftInfo"},
        {"WSCommon", "getLastDownloadTime", "Sale/getLastDownloadTime"},
        {"WSCommon", "getSobStateAndVersion", "Sale/getSobStateAndVersion"},
        {"WSSale", "getGoodsNoticeForTip", "Sale/GetGoodsNoticeForTip"},
        {"WSProduct", "queryProductByBarCode", "Product/QueryProductByBarCode"},
        {"WSProduct", "queryProductDiscountNew", "Product/QueryProductDiscount"},
        {"WSSale", "judgeProductIsGiving", "Product/QueryProductDiscount"},
        {"WSProduct", "queryProductDiscount", "Product/QueryProductDiscount"},
        {"WSProduct", "queryProductCanPointMain", "Product/QueryProduct"},
        {"WSSale", "addSale", "Sale/AddSale"},
        {"WSSale", "addSaleHangUp", "Sale/AddSaleHangUp"},
        {"WSSale", "querySaleHangUpDetail", "Sale/QuerySaleHangUpDetail"},
        {"WSSale", "getLastSaleDetail", "Sale/GetLastSaleDetail"},
        {"WSClient", "getClientInfoByPhoneOrCode", "Client/GetClientInfoByPhoneOrCode"},
        {"WSClient", "judgeTheMicroIsOpen", "WSClient/judgeTheMicroIsOpen"},
        {"WSClient", "getClientInfoByClientId", "Client/GetClientInfoByClientId"},
        {"WSClient", "getClientInfoByClientId", "Client/getClientInfoByClientId"},
        {"WSProduct", "queryProductClassList", "Product/QueryProductClassList"},
        {"WSProduct", "getClassLocation", "Product/GetClassLocation"},
        {"WSProduct", "queryProductList", "Product/QueryProductList"},
        {"WSProduct", "queryProductCanPointAndDiscount", "WSProduct/queryProductCanPointAndDiscount"},
        {"WSProduct", "singleRowUpdateProductStock", "Product/singleRowUpdateProductStock"},
        {"WSPrint", "getPrintTemplate", "Print/getPrintTemplate"},
        {"WSPrint", "getSettingByUserIdAndType", "Print/GetSettingByUserIdAndType"},
        {"WSPrint", "savePrintSetting", "Print/AddPrintSetting"},
        {"WSClient", "getDefaultRank", "Client/GetDefaultRank"},
        {"WSClient", "addClientInfo", "Client/AddClientInfo"},
        {"WSClient", "getRankList", "Client/GetRankList"},
        {"WSClient", "addClientReceive", "Client/addClientReceive"},
        {"WSClient", "isUseOfClientId", "Client/isUseOfClientId"},
        {"WSClient", "editInfo", "Client/editInfo"},
        {"WSSale", "querySaleListForReturn", "Sale/QuerySaleDetail"},
        {"WSSale", "querySaleListByClientForReturn", "Sale/QuerySaleDetail"},
        {"WSSale", "querySaleDetail", "Sale/QuerySaleDetail"},
        {"WSSale", "addSaleReturn", "SaleReturn/AddSaleReturn"},
        {"WSSale", "queryTotalSaleDetail", "Sale/QueryTotalSaleDetail"},
        {"WSSale", "userShift", "Sale/UserShift"},
        {"WSSale", "getTotalSaleAmt", "Sale/GetTotalSaleAmt"},
        {"WSSale", "queryBillList", "Sale/QuerySaleList"},
        {"WSSale", "querySaleReturnDetail", "Sale/QuerySaleDetail"},
        {"WSSale", "getGoodsNoticeList", "Sale/GetGoodsNoticeList"},
        {"WSSale", "getGoodsNoticeDetail", "Sale/GetGoodsNoticeDetail"},
        {"WSSale", "confirmGoods", "Sale/ConfirmGoods"},
        {"WSSale", "editNoticeState", "Sale/EditNoticeState"},
        {"WSCommon", "saveSysConfig", "Config/SaveSysConfig"},
        // The companion libraries' own requests (StandInRoutes.h in the common library).
        {"WSModule", "userLogin", "Login/UserLogin"},
        {"WSModule", "getVersion", "Version/GetVersion"},
        {"WSModule", "checkUpdateData", "Sync/CheckUpdateData"},
        {"WSModule", "syncData", "Sync/SyncData"},
        {"WSModule", "downloadCatalogue", "Sync/DownloadCatalogue"},
        {"WSModule", "uploadDataStatisLog", "Log/UploadDataStatisLog"},
        {"WSModule", "getClientInfo", "Client/GetClientPointAndPreAmt"},
        {"WSModule", "onlinePay", "Pay/OnlinePay"},
        {"WSModule", "ticketQuery", "Coupon/TicketQuery"},
        {"WSModule", "ticketMate", "Coupon/TicketMate"},
        {"WSModule", "ticketUsed", "Coupon/TicketUsed"},
        {"WSModule", "ticketPrint", "Coupon/TicketPrint"},
        {"WSModule", "sendMsg", "Msg/SendMsg"},
        {"WSModule", "getSysConfig", "Config/GetSysConfig"},
        {"WSModule", "queryNoCodeProduct", "Product/QueryNoCodeProduct"},
        {"WSModule", "getScaleConfig", "Config/GetScaleConfig"},
        {"WSModule", "insertLogo", "Log/InsertOperationLog"},
        {"WSModule", "editPassword", "User/EditPassword"},
        {"WSModule", "userLogout", "Login/UserLogout"},
    };
    return known;
}

QString checkRequest(const QString &service, const QString &method, const QString &route)
{
    QStringList services;
    QStringList routes;
    for (const KnownRequest &known : catalogue()) {
        if (method != QLatin1String(known.method))
            continue;
        if (service == QLatin1String(known.service) && route == QLatin1String(known.route))
            return QString();
        if (!services.contains(QLatin1String(known.service)))
            services << QLatin1String(known.service);
        if (service == QLatin1String(known.service))
            routes << QLatin1String(known.route);
    }
    if (services.isEmpty())
        return QStringLiteral("unknown request: %1/%2 (%3)").arg(service, method, route);
    if (routes.isEmpty())
        return QStringLiteral("wrong service %1 for %2 (expected %3), route %4")
            .arg(service, method, services.join(QStringLiteral(" or ")), route);
    return QStringLiteral("wrong route %1 for %2/%3 (expected %4)")
        .arg(route, service, method, routes.join(QStringLiteral(" or ")));
}

} // namespace bo
