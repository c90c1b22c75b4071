#include "UsageLog.h"

#include "APPConstants.h"
#include "AppProperty.h"
#include "Edition.h"
#include "GetLocalHostInfo.h"
#include "SysDataDBHelper.h"
#include "UserLoginInfo.h"

#include <QDateTime>
#include <QUuid>
#include <QVariantList>

namespace {

const QString zeroId = QStringLiteral("00000000-0000-0000-0000-000000000000");

QString idOrZero(const QString &id)
{
    return id.isEmpty() ? zeroId : id;
}

} // namespace

void insertDataStatisticsLog(int behaviorType, const QString &crashFileName)
{
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    QString id = QUuid::createUuid().toString();
    id.remove(QLatin1Char('{')).remove(QLatin1Char('}'));

    const QVariantList values{
        id,
        behaviorType,
        GetLocalHostInfo::getMACAdress(),
        AppProperty::LocalHostIP,
        AppProperty::LocalHostIPAddress,
        AppProperty::localHostOperator,
        Edition::isChain() ? QStringLiteral("1") : QStringLiteral("0"),
        APPConstants::Version,
        AppProperty::ChannelName,
        GetLocalHostInfo::getSystemName(),
        GetLocalHostInfo::getResolution(),
        idOrZero(user ? user->ContactId : QString()),
        idOrZero(user ? user->SOBId : QString()),
        idOrZero(user ? user->UserId : QString()),
        crashFileName,
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
    };
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("insert into DataStatisticsLog (ID,BehaviorType,MacAddress,IP,IpAddress,"
                             "IpOperator,ManyStores,Version,ChannelName,SystemName,ResolutionStr,"
                             "ContactId,SobId,UserId,CrashFileName,CreateDate) values "
                             "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
              values);
}
