#include "GetVersionLogic.h"

#include "APPConstants.h"
#include "HttpClient.h"
#include "StandInRoutes.h"
#include "StringUtil.h"

GetVersionLogic::GetVersionLogic(QObject *parent) : BaseLogic(parent) {}

void GetVersionLogic::getVersion()
{
    later(
        [] {
            // A failed exchange (no connection, or no readable reply) answers without
            // "IsSuccess"; a reply of the back office answers it as a JSON boolean.
            if (!HttpClient::getNetIsConnection())
                return QJsonObject{{QLatin1String(wire::MessageKey), offlineMessage()}};
            bool isObject = false;
            const QJsonObject reply =
                postRaw(StandIn::GetVersion, {{QStringLiteral("Version"), APPConstants::Version}}, &isObject);
            if (!isObject)
                return QJsonObject{{QLatin1String(wire::MessageKey), QString()}};
            QJsonObject answer = converted(reply);
            answer.insert(QLatin1String(wire::DataKey), reply.value(QLatin1String(wire::DataKey)).toObject());
            return answer;
        },
        [this](const QJsonObject &answer) { emit checkVersionResult(answer); });
}
