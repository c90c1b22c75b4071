#include "WireCatalogue.h"

#include "WireDocuments.h"
#include "WireRequests.h"

#include <QStringList>

namespace wire {

const std::vector<KnownRequest> &catalogue()
{
    namespace r = request;
    static const std::vector<KnownRequest> known{
        // The program's own requests.
        r::ClearDB, r::StartUserShiftInfo, r::GetLastDownloadTime, r::GetSobStateAndVersion, r::GetGoodsNoticeForTip,
        r::QueryProductByBarCode, r::QueryProductDiscountNew, r::JudgeProductIsGiving, r::QueryProductDiscount,
        r::QueryProductCanPointMain, requestOf(SaleDocument), r::AddSaleHangUp, r::QuerySaleHangUpDetail,
        r::GetLastSaleDetail, r::GetClientInfoByPhoneOrCode, r::JudgeTheMicroIsOpen, r::GetClientInfoByClientId,
        r::GetClientInfoByClientIdLowerRoute, r::QueryProductClassList, r::GetClassLocation, r::QueryProductList,
        r::QueryProductCanPointAndDiscount, r::SingleRowUpdateProductStock, r::GetPrintTemplate,
        r::GetSettingByUserIdAndType, r::SavePrintSetting, r::GetDefaultRank, r::AddClientInfo, r::GetRankList,
        requestOf(TopUpDocument), r::IsUseOfClientId, r::EditInfo, r::QuerySaleListForReturn,
        r::QuerySaleListByClientForReturn, r::QuerySaleDetail, requestOf(ReturnDocument), r::QueryTotalSaleDetail,
        r::UserShift, r::GetTotalSaleAmt, r::QueryBillList, r::QuerySaleReturnDetail, r::GetGoodsNoticeList,
        r::GetGoodsNoticeDetail, r::ConfirmGoods, r::EditNoticeState, r::SaveSysConfig, r::DownloadCatalogue,
        // The companion libraries' own requests.
        requestOf(StandIn::Login), requestOf(StandIn::GetVersion), requestOf(StandIn::CheckUpdate),
        requestOf(StandIn::SyncData), requestOf(StandIn::UploadLog), requestOf(StandIn::ClientPoint),
        requestOf(StandIn::OnlinePay), requestOf(StandIn::TicketQuery), requestOf(StandIn::TicketMate),
        requestOf(StandIn::TicketUsed), requestOf(StandIn::TicketPrint), requestOf(StandIn::SendMsg),
        requestOf(StandIn::SysConfig), requestOf(StandIn::NoCodeProduct), requestOf(StandIn::ScaleConfig),
        requestOf(StandIn::InsertLogo), requestOf(StandIn::EditPassword), requestOf(StandIn::Logout),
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
