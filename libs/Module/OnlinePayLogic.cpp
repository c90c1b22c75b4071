#include "OnlinePayLogic.h"

#include "HttpClient.h"
#include "StandInRoutes.h"

OnlinePayLogic::OnlinePayLogic(QObject *parent) : BaseLogic(parent) {}

void OnlinePayLogic::getOnlinePay(const QJsonObject &request)
{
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
            answer.insert(QStringLiteral("state"), true);
            answer.insert(QStringLiteral("Data"), reply.value(QStringLiteral("Data")).toObject());
            return answer;
        },
        [this](const QJsonObject &answer) { emit getOnlinePayResult(answer); });
}
