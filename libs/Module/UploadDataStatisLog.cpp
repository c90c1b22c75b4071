#include "UploadDataStatisLog.h"

#include "StandInRoutes.h"
#include "StringUtil.h"
#include "SysDataDBHelper.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QVariantList>

#include <mutex>

UploadDataStatisLog::UploadDataStatisLog(QObject *parent) : BaseLogic(parent) {}

namespace {

// SQL literal form; a quote inside an id is doubled so the list stays a list.
QString quoted(QString id)
{
    id.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + id + QLatin1Char('\'');
}

void deleteRows(SysDataDBHelper &db, const QVariantList &ids)
{
    if (ids.isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < ids.size(); ++i)
        marks << QStringLiteral("?");
    db.exeSQL(QStringLiteral("delete from DataStatisticsLog where ID in (") + marks.join(QLatin1Char(','))
                  + QLatin1Char(')'),
              ids);
}

} // namespace

void UploadDataStatisLog::uploadDataStatisLogExc()
{
    later(
        [] {
            // One upload at a time (the merchant's login and the employee's each start one): a
            // second that came while the first runs leaves the rows to it.
            static std::mutex sending;
            std::unique_lock<std::mutex> alone(sending, std::try_to_lock);
            if (!alone.owns_lock())
                return failure(QString());
            SysDataDBHelper db;
            const auto rows = db.query(QStringLiteral("select * from DataStatisticsLog"));
            if (rows.isEmpty())
                return failure(QString());
            QStringList taken;
            QJsonObject refused;
            QJsonArray batch;
            QVariantList batchIds;
            QVariantList oversized;
            // One batch to the office: true when it took it (and its rows are gone here).
            const auto sendBatch = [&] {
                if (batch.isEmpty())
                    return true;
                const QJsonObject reply = send(StandIn::UploadLog, {{QStringLiteral("Rows"), batch}});
                if (!ServerReply::isBoolSuccess(reply)) {
                    refused = reply;
                    return false;
                }
                deleteRows(db, batchIds);
                for (const QVariant &id : qAsConst(batchIds))
                    taken << quoted(id.toString());
                batch = QJsonArray();
                batchIds.clear();
                return true;
            };
            for (const SysDataDBHelper::Row &row : rows) {
                QJsonObject object;
                for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
                    if (it.key() == QLatin1String("BehaviorType"))
                        object.insert(it.key(), it.value().toInt());
                    else
                        object.insert(it.key(), it.value());
                }
                const QString id = row.value(QStringLiteral("ID"));
                if (QJsonDocument(object).toJson(QJsonDocument::Compact).size() > UploadDataStatisLog::RowBytes) {
                    oversized << id;
                    continue;
                }
                batch.append(object);
                batchIds << id;
                if (batch.size() >= UploadDataStatisLog::RowsPerBatch && !sendBatch())
                    break;
            }
            if (refused.isEmpty())
                sendBatch();
            if (!oversized.isEmpty()) {
                qWarning() << oversized.size() << "usage rows too big to send were dropped";
                deleteRows(db, oversized);
            }
            if (taken.isEmpty())
                return refused.isEmpty() ? failure(QString()) : refused;
            return wire::envelope(true, true, QJsonValue::Undefined, taken.join(QLatin1Char(',')));
        },
        [this](const QJsonObject &answer) { emit uploadDataStatisLogResult(answer); });
}
