#include "PayOrderFollowUp.h"

#include "AppProperty.h"
#include "Ledger/PendingBills.h"
#include "StandInRoutes.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "TestSeam.h"
#include "UserLoginInfo.h"

#include <QDebug>

namespace PayOrderFollowUp {

QJsonObject cancelRequest(int payType, const QString &orderId, const QString &paymentCode, double amount)
{
    QJsonObject request{{QStringLiteral("TranName"),
                         (payType == 1 ? QStringLiteral("alipay") : QStringLiteral("wxpay")) + QStringLiteral("Cancel")},
                        {QStringLiteral("orderid"), orderId},
                        {QStringLiteral("money"), amount}};
    if (orderId.isEmpty())
        request.insert(QStringLiteral("dynamic_id"), paymentCode);
    // What the payment request object adds to every transaction: whose order it is.
    if (const UserLoginInfo *login = AppProperty::userLoginInfo) {
        request.insert(QStringLiteral("ContactId"), login->ContactId);
        request.insert(QStringLiteral("SOBId"), login->SOBId);
        request.insert(QStringLiteral("UserId"), login->UserId);
        request.insert(QStringLiteral("DeviceId"), login->DeviceId);
    }
    return request;
}

bool handOver(int payType, const QString &orderId, const QString &paymentCode, double amount)
{
    if (orderId.isEmpty() && paymentCode.isEmpty())
        return true;
    QJsonObject document = cancelRequest(payType, orderId, paymentCode, amount);
    const QString key = PendingBills::newClientKey();
    document.insert(QLatin1String(PendingBills::payOrderKind().keyName), key);
    document.insert(PendingBills::settleTimeName(), PendingBills::timeText(CounterClock::now()));
    PendingBills ledger;
    const bool written = ledger.open(PendingBills::payOrderKind(), document)
                         && ledger.setState(key, PendingBills::State::Waiting);
    if (written)
        qDebug() << "移动支付订单结果未知，交由待传单据撤销" << (orderId.isEmpty() ? QStringLiteral("(按付款码)") : orderId);
    else
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "order of unknown outcome not kept" << orderId;
    return written;
}

bool cancelNow(int payType, const QString &orderId, QString *message)
{
    const QJsonObject request = cancelRequest(payType, orderId, QString(), 0);
    const ServerReply::Posted posted =
        ServerReply::postDocument(QLatin1String(StandIn::Service), QLatin1String(StandIn::OnlinePay.method),
                                  request, QLatin1String(StandIn::OnlinePay.route),
                                  PendingBills::payOrderKind().booked);
    if (message)
        *message = posted.message;
    qDebug() << "撤销移动支付订单" << orderId << (posted.reach == ServerReply::Reach::Reached);
    return posted.reach == ServerReply::Reach::Reached;
}

} // namespace PayOrderFollowUp
