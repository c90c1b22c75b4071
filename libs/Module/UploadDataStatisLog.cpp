#include "UploadDataStatisLog.h"

#include "StandInRoutes.h"
#include "StringUtil.h"
#include "SysDataDBHelper.h"

#include <QJsonArray>
#include <QStringList>

UploadDataStatisLog::UploadDataStatisLog(QObject *parent) : BaseLogic(parent) {}

void UploadDataStatisLog::uploadDataStatisLogExc()
{
    later(
        [] {
            SysDataDBHelper db;
            const auto rows = db.query(QStringLiteral("select * from DataStatisticsLog"));
            if (rows.isEmpty())
                return failure(QString());
            QJsonArray uploaded;
            QStringList ids;
            for (const SysDataDBHelper::Row &row : rows) {
                QJsonObject object;
                for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
                    if (it.key() == QLatin1String("BehaviorType"))
                        object.insert(it.key(), it.value().toInt());
                    else
                        object.insert(it.key(), it.value());
                }
                uploaded.append(object);
                // SQL literal form; a quote inside an id is doubled so the list stays a list.
                QString id = row.value(QStringLiteral("ID"));
                id.replace(QLatin1Char('\''), QLatin1String("''"));
                ids << QLatin1Char('\'') + id + QLatin1Char('\'');
            }
            const QJsonObject reply = send(StandIn::UploadLog, {{QStringLiteral("Rows"), uploaded}});
            if (!ServerReply::isBoolSuccess(reply))
                return reply;
            return QJsonObject{{QStringLiteral("IsSuccess"), true},
                               {QStringLiteral("Message"), ids.join(QLatin1Char(','))}};
        },
        [this](const QJsonObject &answer) { emit uploadDataStatisLogResult(answer); });
}
