#include "OnlinePayLogic.h"

#include "AppProperty.h"
#include "HttpClient.h"
#include "UserLoginInfo.h"
#include "StandInRoutes.h"

OnlinePayLogic::OnlinePayLogic(QObject *parent) : BaseLogic(parent) {}

void OnlinePayLogic::getOnlinePay(const QJsonObject &transaction)
{
    // The gateway keeps each store's orders apart: the counter says whose order it is.
    QJsonObject request = transaction;
    if (const UserLoginInfo *login = AppProperty::userLoginInfo) {
        request.insert(QStringLiteral("ContactId"), login->ContactId);
        request.insert(QStringLiteral("SOBId"), login->SOBId);
        request.insert(QStringLiteral("UserId"), login->UserId);
        request.insert(QStringLiteral("DeviceId"), login->DeviceId);
    }
    later(
        [request] {
            const QString tranName = request.value(QStringLiteral("TranName")).toString();
            QJsonObject answer{{QStringLiteral("TranName"), tranName},
                               {QStringLiteral("IsSuccess"), false},
                               {QStringLiteral("state"), false},
                               {QStringLiteral("Message"), offlineMessage()},
                               {QStringLiteral("Data"), QJsonObject()}};
            if (!HttpClient::getNetIsConnection())
                return answer;
            bool isObject = false;
            const QJsonObject reply = postRaw(StandIn::OnlinePay, request, &isObject);
            if (!isObject)
                return answer;
            // The payment window matches replies by the name it sent, whatever came back.
            answer = converted(reply);
            answer.insert(QStringLiteral("TranName"), tranName);
            const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
            // The back office was reached but the payment provider behind it was not: what
            // happened to the order is as unknown as after a network failure.
            const bool providerReached = data.value(QStringLiteral("providerReached")) != QJsonValue(false);
            answer.insert(QStringLiteral("state"), providerReached);
            answer.insert(QStringLiteral("Data"), data);
            return answer;
        },
        [this](const QJsonObject &answer) { emit getOnlinePayResult(answer); });
}
