#include "WireCatalogue.h"

#include "WireDocuments.h"
#include "WireRequests.h"

#include <QStringList>

namespace wire {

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
        {SaleDocument.service, SaleDocument.method, SaleDocument.route},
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
        {TopUpDocument.service, TopUpDocument.method, TopUpDocument.route},
        {"WSClient", "isUseOfClientId", "Client/isUseOfClientId"},
        {"WSClient", "editInfo", "Client/editInfo"},
        {"WSSale", "querySaleListForReturn", "Sale/QuerySaleDetail"},
        {"WSSale", "querySaleListByClientForReturn", "Sale/QuerySaleDetail"},
        {"WSSale", "querySaleDetail", "Sale/QuerySaleDetail"},
        {ReturnDocument.service, ReturnDocument.method, ReturnDocument.route},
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
        // The companion libraries' own requests (WireRequests.h).
        {StandIn::Service, StandIn::Login.method, StandIn::Login.route},
        {StandIn::Service, StandIn::GetVersion.method, StandIn::GetVersion.route},
        {StandIn::Service, StandIn::CheckUpdate.method, StandIn::CheckUpdate.route},
        {StandIn::Service, StandIn::SyncData.method, StandIn::SyncData.route},
        {"WSModule", "downloadCatalogue", "Sync/DownloadCatalogue"},
        {StandIn::Service, StandIn::UploadLog.method, StandIn::UploadLog.route},
        {StandIn::Service, StandIn::ClientPoint.method, StandIn::ClientPoint.route},
        {StandIn::Service, StandIn::OnlinePay.method, StandIn::OnlinePay.route},
        {StandIn::Service, StandIn::TicketQuery.method, StandIn::TicketQuery.route},
        {StandIn::Service, StandIn::TicketMate.method, StandIn::TicketMate.route},
        {StandIn::Service, StandIn::TicketUsed.method, StandIn::TicketUsed.route},
        {StandIn::Service, StandIn::TicketPrint.method, StandIn::TicketPrint.route},
        {StandIn::Service, StandIn::SendMsg.method, StandIn::SendMsg.route},
        {StandIn::Service, StandIn::SysConfig.method, StandIn::SysConfig.route},
        {StandIn::Service, StandIn::NoCodeProduct.method, StandIn::NoCodeProduct.route},
        {StandIn::Service, StandIn::ScaleConfig.method, StandIn::ScaleConfig.route},
        {StandIn::Service, StandIn::InsertLogo.method, StandIn::InsertLogo.route},
        {StandIn::Service, StandIn::EditPassword.method, StandIn::EditPassword.route},
        {StandIn::Service, StandIn::Logout.method, StandIn::Logout.route},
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

} // namespace wire
