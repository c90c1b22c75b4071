#include "SaleRequests.h"

#include "MemberNotice.h"
#include "Promotion.h"
#include "SaleReceipt.h"
#include "ServerRequest.h"
#include "StringUtil.h"

namespace SaleRequests {

PriceRule::Outcome priceProduct(const QJsonObject &product, const PriceRule::Context &context,
                                PriceRule::BillFullReduce *bill)
{
    if (!PriceRule::needsRequest(product))
        return PriceRule::priced(product, context, bill);
    const QJsonObject reply = ServerReply::postText(wire::request::QueryProductDiscountNew,
                                                    PriceRule::requestParams(product, context));
    return PriceRule::fromReply(product, context, bill, reply);
}

QJsonObject giftActivity(const QJsonObject &product, QMap<QString, QJsonObject> &giftRecordByBarCode)
{
    const QJsonObject reply =
        ServerReply::postText(wire::request::JudgeProductIsGiving,
                              Promotion::GiftActivity::requestParams(product));
    return Promotion::GiftActivity::fromReply(product, reply, giftRecordByBarCode);
}

QJsonObject lastSale()
{
    return ServerReply::post(wire::request::GetLastSaleDetail,
                             SaleReceipt::lastSaleRequest());
}

void sendNotices(const QList<SaleNotices::Notice> &notices)
{
    for (const SaleNotices::Notice &notice : notices)
        sendMsgToServer(notice.action, notice.data);
}

} // namespace SaleRequests
