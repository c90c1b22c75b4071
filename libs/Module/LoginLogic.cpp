#include "LoginLogic.h"

#include "AppProperty.h"
#include "HttpClient.h"
#include "MainControl.h"
#include "PasswordHash.h"
#include "StandInRoutes.h"
#include "StringUtil.h"
#include "WireDocuments.h"
#include "SysDataDBHelper.h"
#include "TillKey.h"
#include "UserLoginInfo.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonValue>
#include <QUuid>
#include <memory>

namespace {

const char OfflineState[] = "20140327";

QString badIdsMessage(const QJsonObject &data)
{
    const QStringList bad = UserLoginInfo::badFileNameIds(data);
    qCritical() << "login record refused, unusable ids:" << bad;
    return QStringLiteral("登录信息异常（%1无效），请联系客服").arg(bad.join(QStringLiteral("、")));
}

// The name a stored login record is kept under: the account itself for a merchant login,
// "account:workno" for one of its employees.
QString storedName(const QString &user, int loginType, const QString &bossLoginName)
{
    return loginType == 1 ? user : bossLoginName + QLatin1Char(':') + user;
}

void applyLogin(const QJsonObject &data, int loginType, bool firstLogin)
{
    AppProperty::userLoginInfo->fillFromLoginData(data);
    AppProperty::isLoginType = loginType;
    AppProperty::isFirstLogin = firstLogin;
    AppProperty::isDemoUser = false;
    const QJsonValue keyboardId = data.value(QStringLiteral("OpenKeyboardId"));
    AppProperty::OpenKeyboardId = keyboardId.isDouble() ? QString::number(keyboardId.toDouble(), 'g', 15)
                                                        : keyboardId.toString();
    const QJsonValue manyStores = data.value(QStringLiteral("IsManyStores"));
    if (!manyStores.isUndefined() && !manyStores.isNull()) {
        const QString edition = manyStores.isDouble() ? QString::number(manyStores.toInt())
                                                      : manyStores.toString();
        if (!edition.isEmpty())
            AppProperty::saveEdition(AppProperty::HomeDir, edition);
    }
    AppProperty::userLoginInfo->setLoginStatus(true);
}

// The merchant account becomes the one whose employees log in next.
void markLastLogin(SysDataDBHelper &db, const QString &login, const QJsonObject &data)
{
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    db.exeSQL(QStringLiteral("update sys_local_user set is_last_login=0 where login_name is not ?"), {login});
    const auto existing = db.query(QStringLiteral("select id from sys_local_user where login_name=? and isroot=1"),
                                   {login});
    const QString contactId = data.value(QStringLiteral("ContactId")).toString();
    const QString userName = data.value(QStringLiteral("UserName")).toString();
    if (existing.isEmpty()) {
        db.exeSQL(QStringLiteral("insert into sys_local_user (id, contactid, login_name, user_name, isroot, "
                                 "is_last_login, last_login_time) values (?, ?, ?, ?, 1, 1, ?)"),
                  {QUuid::createUuid().toString(QUuid::WithoutBraces), contactId, login, userName, now});
    } else {
        db.exeSQL(QStringLiteral("update sys_local_user set contactid=?, user_name=?, is_last_login=1, "
                                 "last_login_time=? where login_name=? and isroot=1"),
                  {contactId, userName, now, login});
    }
}

} // namespace

LoginLogic::LoginLogic(QObject *parent) : BaseLogic(parent) {}

void LoginLogic::userLogin(const QString &user, const QString &password, int loginType,
                           const QString &contactId, const QString &bossLoginName, const QJsonObject &report)
{
    // What the worker found, for the GUI-thread half: the program-wide login state is
    // written there, right before the answer, never from the worker.
    struct Accepted {
        QJsonObject data;
        bool firstLogin = false;
        bool accepted = false;
    };
    const auto accepted = std::make_shared<Accepted>();
    // The till names itself at every login, so the office keeps it as one device.
    const QString tillKey = TillKey::of(AppProperty::HomeDir);
    later(
        [=]() -> QJsonObject {
            // An address in cashier.ini that is no address is no network outage: no login, offline
            // or not, until it is put right.
            const QString settingsFault = MainControl::channelSettingsFault();
            if (!settingsFault.isEmpty())
                return notReached(settingsFault);
            const QString stored = storedName(user, loginType, bossLoginName);
            SysDataDBHelper db;
            QJsonObject params{{QStringLiteral("UserName"), user},
                                     {QStringLiteral("Password"), password},
                                     {QStringLiteral("LoginType"), loginType},
                                     {QStringLiteral("ContactId"), contactId},
                                     {QStringLiteral("BossLoginName"), bossLoginName},
                                     {QLatin1String(wire::DeviceKeyKey), tillKey}};
            for (auto it = report.begin(); it != report.end(); ++it)
                if (!params.contains(it.key()))
                    params.insert(it.key(), it.value());

            // Offline: only an account that logged in here before, with the same password. A
            // far office that could not be reached (refused, hung, a link that drops everything)
            // lets the till in the same way, and is owed the login once it answers.
            const auto offline = [&](const QString &cause) -> QJsonObject {
                const bool far = MainControl::channelIsFar();
                const auto rows = db.query(
                    QStringLiteral("select login_data, pwd_hash from sys_local_data where login_name=?"), {stored});
                const QJsonObject data = rows.isEmpty() ? QJsonObject()
                                                        : StringUtil::QStringToQJson(
                                                              rows.first().value(QStringLiteral("login_data")));
                if (rows.isEmpty() || data.isEmpty()
                    || !PasswordHash::matches(password, rows.first().value(QStringLiteral("pwd_hash")))) {
                    if (!far)
                        return failure(cause);
                    // Said so that whoever looks after the till knows why it stays shut.
                    return notReached(QStringLiteral("%1；离线登录只认在本机联网登录过的账号和密码，此账号或密码与本机记录不符")
                                          .arg(cause));
                }
                if (!UserLoginInfo::badFileNameIds(data).isEmpty())
                    return failure(badIdsMessage(data));
                // Not the first login: that one was online, when the record was stored.
                *accepted = {data, false, true};
                if (loginType == 1)
                    markLastLogin(db, user, data);
                if (far)
                    MainControl::oweLogin(StringUtil::QJsonToQString(params));
                return QJsonObject{{QLatin1String(wire::SuccessKey), false},
                                   {QStringLiteral("RequstState"), QString::fromLatin1(OfflineState)},
                                   {QLatin1String(wire::MessageKey),
                                    far ? QStringLiteral("已离线登录：%1").arg(cause)
                                        : QStringLiteral("当前网络不可用，已离线登录")},
                                   {QLatin1String(wire::DataKey), data}};
            };

            if (!HttpClient::getNetIsConnection())
                return offline(offlineMessage());

            bool isObject = false;
            const QJsonObject reply = postRaw(StandIn::Login, params, &isObject);
            if (!isObject) {
                // The office went away under the login (or it never answered): as offline.
                if (!HttpClient::getNetIsConnection())
                    return offline(offlineMessage());
                return notReached(MainControl::unreachableMessage(QStringLiteral("无法连接后台服务，请检查网络")));
            }
            const QJsonValue dataValue = reply.value(QLatin1String(wire::DataKey));
            if (!ServerReply::isTextOrBoolSuccess(reply) || !dataValue.isObject())
                return failure(reply.value(QLatin1String(wire::MessageKey)).toString());

            const QJsonObject data = dataValue.toObject();
            // Checked before anything is kept or written: these ids name files.
            if (!UserLoginInfo::badFileNameIds(data).isEmpty())
                return failure(badIdsMessage(data));
            // A retired till let in to deliver what it kept: no login of the program's, and
            // nothing kept for an offline login.
            if (data.value(QLatin1String(wire::DeviceRetiredKey)).toBool())
                return wire::envelope(true, true, data, reply.value(QLatin1String(wire::MessageKey)).toString());
            *accepted = {data, data.value(QStringLiteral("IsFirstLogin")).toBool(), true};
            if (loginType == 1)
                markLastLogin(db, user, data);
            // The record, and a hash of the password, for an offline login later on. Not the
            // session's token: a secret of this login alone, it is never written to the disk.
            QJsonObject kept = data;
            kept.remove(QLatin1String(wire::TokenKey));
            kept.remove(QLatin1String(wire::TokenHeaderKey));
            db.exeSQL(QStringLiteral("insert or replace into sys_local_data (login_name, login_data, pwd_hash) "
                                     "values (?, ?, ?)"),
                      {stored, StringUtil::QJsonToQString(kept), PasswordHash::make(password)});
            return wire::envelope(true, true, data, reply.value(QLatin1String(wire::MessageKey)).toString());
        },
        [this, accepted, loginType](const QJsonObject &answer) {
            if (accepted->accepted)
                applyLogin(accepted->data, loginType, accepted->firstLogin);
            m_reply = answer;
            emit loginHandler(&m_reply);
        });
}
