#include "GetVersionLogic.h"

#include "APPConstants.h"
#include "StandInRoutes.h"
#include "StringUtil.h"

GetVersionLogic::GetVersionLogic(QObject *parent) : BaseLogic(parent) {}

void GetVersionLogic::getVersion()
{
    later(
        [] {
            const QJsonObject reply =
                send(StandIn::GetVersion, {{QStringLiteral("Version"), APPConstants::Version}});
            QJsonObject answer{{QStringLiteral("IsSuccess"), ServerReply::isBoolSuccess(reply)},
                               {QStringLiteral("Message"), reply.value(QStringLiteral("Message")).toString()}};
            answer.insert(QStringLiteral("Data"), reply.value(QStringLiteral("Data")).toObject());
            return answer;
        },
        [this](const QJsonObject &answer) { emit checkVersionResult(answer); });
}
