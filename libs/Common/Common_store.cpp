// Permissions and the store's data. The store's settings come with the synchronised data
// in the account-set database (read there, without a request per call: they are asked for
// on every rounding and timer tick, also offline); the rest is asked of the back office.
#include "AppProperty.h"
#include "Common.h"
#include "LogicDataDBHelper.h"
#include "PrintSettingCopy.h"
#include "StandInRoutes.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

QString valueText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

} // namespace

bool Common::isPermByCode(const QString &code)
{
    if (AppProperty::IsAdmin)
        return true;
    for (const QJsonValue &perm : AppProperty::UserPerm) {
        if (perm.isString() && perm.toString() == code)
            return true;
        if (perm.isObject() && perm.toObject().value(QStringLiteral("Code")).toString() == code)
            return true;
    }
    return false;
}

QString Common::getSysConfigValueByCode(const QString &code)
{
    // Before the first synchronisation there is no value: it reads as 0 everywhere.
    return valueText(LogicDataDBHelper::snapshotPart(QStringLiteral("Settings")).toObject().value(code));
}

QJsonObject Common::getPrintSet()
{
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    const ServerReply::Posted posted = ServerReply::postDocument(
        wire::request::GetSettingByUserIdAndType,
        {{QStringLiteral("ContactId"), user->ContactId},
         {QStringLiteral("UserId"), user->UserId},
         {QStringLiteral("ClientType"), 1}});
    // Offline the counter prints as it was last told to: a checkout opened while the back
    // office cannot be reached would otherwise start with printing off.
    if (posted.reach == ServerReply::Reach::NotReached)
        return PrintSettingCopy::kept(user->ContactId, user->UserId);
    if (posted.reach != ServerReply::Reach::Reached)
        return QJsonObject();
    const QJsonObject data = posted.reply.value(QLatin1String(wire::DataKey)).toObject();
    const QJsonObject setting = data.value(QStringLiteral("HasData")).toBool()
        ? data.value(QStringLiteral("SettingData")).toObject()
        : QJsonObject();
    PrintSettingCopy::keep(user->ContactId, user->UserId, setting);
    return setting;
}

QJsonObject Common::queryNoCodeProduct()
{
    // From the store's data the synchronisation stored, not from the back office: a network
    // that drops after the login is no missing product (an empty answer makes the selling
    // window delete the account-set data and log the cashier out).
    return LogicDataDBHelper::snapshotPart(QStringLiteral("NoCodeProduct")).toObject();
}

void Common::queryNoCodeProduct(QJsonObject &product)
{
    product = queryNoCodeProduct();
}

void Common::updateScaleConfig()
{
    const QJsonObject reply = StandIn::post(
        StandIn::ScaleConfig, {{QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}});
    if (!ServerReply::isSuccess(reply))
        return;
    const QJsonObject data = reply.value(QLatin1String(wire::DataKey)).toObject();
    AppProperty::ScaleNO = data.value(QStringLiteral("ScaleNO")).toString();
    AppProperty::RuleCode = data.value(QStringLiteral("RuleCode")).toString();
    AppProperty::AmtPlace = data.value(QStringLiteral("AmtPlace")).toInt(AppProperty::AmtPlace);
    AppProperty::CountPlace = data.value(QStringLiteral("CountPlace")).toInt(AppProperty::CountPlace);
    AppProperty::isOpenScale = data.value(QStringLiteral("IsOpenScale")).toBool();
}

void Common::insertLogo(const QString &type, const QString &action, const QString &contactId,
                        const QString &contactName, const QString &extra)
{
    StandIn::post(StandIn::InsertLogo,
                  {{QStringLiteral("Type"), type},
                   {QStringLiteral("Action"), action},
                   {QStringLiteral("ContactId"), contactId},
                   {QStringLiteral("ContactName"), contactName},
                   {QStringLiteral("UserId"), AppProperty::userLoginInfo->UserId},
                   {QStringLiteral("Extra"), extra},
                   {QStringLiteral("CreateDate"),
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}});
}
