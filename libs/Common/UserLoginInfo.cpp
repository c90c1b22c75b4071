#include "UserLoginInfo.h"

#include "APPConstants.h"
#include "WireDocuments.h"

#include <QRegularExpression>

QString UserLoginInfo::getAllDbName() const
{
    return QStringLiteral("ALL_DB_") + SOBId + APPConstants::DATA_BASE_VER + QStringLiteral(".db");
}

void UserLoginInfo::fillFromLoginData(const QJsonObject &data)
{
    auto text = [&data](const char *key) {
        const QJsonValue v = data.value(QLatin1String(key));
        return v.isDouble() ? QString::number(v.toDouble(), 'g', 15) : v.toString();
    };
    ContactId = text("ContactId");
    ContactName = text("ContactName");
    SOBId = text("SOBId");
    SOBState = text("SOBState");
    UserId = text("UserId");
    DeviceId = text("DeviceId");
    UserName = text("UserName");
    UserLoginName = text("UserLoginName");
    SobVersion = text("SobVersion");
    ContactLogo = text("ContactLogo");
    PayPicUrl = text("PayPicUrl");
    Token = text(wire::TokenKey);
    TokenHeader = text(wire::TokenHeaderKey);
    ConsultantName = text("ConsultantName");
    ConsultantTel = text("ConsultantTel");
}

void UserLoginInfo::clear()
{
    *this = UserLoginInfo();
}

bool UserLoginInfo::isFileNameId(const QString &id)
{
    static const QRegularExpression guidLike(QStringLiteral("^[A-Za-z0-9-]+$"));
    return guidLike.match(id).hasMatch();
}

QStringList UserLoginInfo::badFileNameIds(const QJsonObject &data)
{
    QStringList bad;
    for (const char *key : {"SOBId", "ContactId"}) {
        const QJsonValue value = data.value(QLatin1String(key));
        if (!value.isString() || !isFileNameId(value.toString()))
            bad << QLatin1String(key);
    }
    return bad;
}
