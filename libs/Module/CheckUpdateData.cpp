#include "CheckUpdateData.h"

#include "StandInRoutes.h"
#include "StringUtil.h"

CheckUpdateData::CheckUpdateData(QObject *parent) : BaseLogic(parent) {}

void CheckUpdateData::getCheckUpdateData(const QString &sobId, const QString &lastDownloadTime,
                                         const QString &userId)
{
    later(
        [=] {
            const QJsonObject reply = send(StandIn::CheckUpdate, {{QStringLiteral("SOBId"), sobId},
                                                                  {QStringLiteral("LastDownloadTime"), lastDownloadTime},
                                                                  {QStringLiteral("UserId"), userId}});
            // Only the two keys: a true "IsSuccess" starts a synchronisation at the caller.
            return wire::envelope(ServerReply::isBoolSuccess(reply), true, QJsonValue::Undefined,
                                  reply.value(QLatin1String(wire::MessageKey)).toString());
        },
        [this](const QJsonObject &answer) { emit checkUpdateDataResult(answer); });
}
