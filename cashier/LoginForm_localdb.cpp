// The local login database as the login window keeps it: the working copy, the schema
// ladder, the remembered merchant account, pending clean-up instructions and the
// account-set version of each store. Every value goes into the statements as a bound
// parameter.
#include "LoginForm.h"
#include "ui_LoginForm.h"

#include "APPConstants.h"
#include "LogicDataDBHelper.h"
#include "LoginMark.h"
#include "AppProperty.h"
#include "StringUtil.h"
#include "TillKey.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

QString freshId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// The only place the login window deletes databases from: the home folder's "assets". The
// path is resolved (links and "..") before it is compared, so neither a clean-up row nor
// an account-set id from the back office can reach out of it.
bool LoginForm::liesInsideAssets(const QString &path)
{
    const QString assets = QFileInfo(AppProperty::HomeDir + QStringLiteral("/assets")).canonicalFilePath();
    const QString target = QFileInfo(path).canonicalFilePath();
    if (assets.isEmpty() || target.isEmpty())
        return false;
    return target.startsWith(assets + QLatin1Char('/'));
}

bool LoginForm::judgeUserDbIsExist()
{
    const QString workingCopy = AppProperty::HomeDir + QStringLiteral("/assets/kolva_login_user.db");
    if (QFile::exists(workingCopy))
        return true;
    const QString seed = AppProperty::HomeDir + QStringLiteral("/kolva_login_user/kolva_login_user.db");
    // A plain copy: QFile::copy also waits for the disk to confirm, which delays the first
    // login window; until the first login the copy holds nothing the seed does not.
    QFile source(seed);
    QFile target(workingCopy);
    const QByteArray bytes = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    // The employees' password digests are its user's alone from its first byte.
    if (bytes.isEmpty() || !target.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || target.write(bytes) != bytes.size() || !target.flush()) {
        qCritical() << "拷贝kolva_login_user.db异常！请联系管理员！";
        // Half a copy would pass for the database at the next start.
        if (target.isOpen())
            target.remove();
    } else {
        // The working copy is written from now on, whatever rights the installed seed has, and
        // keeps the employees' password digests: its user's alone.
        target.close();
        TillKey::ownerOnly(workingCopy);
    }
    return false;
}

void LoginForm::updateDatabaseVertion()
{
    try {
        const auto count = localDb.query(QStringLiteral(
            "select count(*) as count from  sqlite_master where type ='table' and name ='databasevertion'"));
        // An unreadable file answers no row at all: leave it alone rather than guess.
        if (count.isEmpty()) {
            qDebug() << "数据库版本检测完成";
            return;
        }
        if (count.first().value(QStringLiteral("count")) == QLatin1String("0")) {
            localDb.exeSQL(QStringLiteral("create table databasevertion(Id text,vertion integer)"));
            localDb.exeSQL(QStringLiteral("insert into databasevertion(id,vertion) values(?,6)"),
                           {freshId()});
            qDebug() << "数据库版本检测完成";
            return;
        }

        const auto versionRows = localDb.query(QStringLiteral("select vertion from databasevertion"));
        if (versionRows.isEmpty()) {
            qDebug() << "数据库版本检测完成";
            return;
        }
        const int version = versionRows.first().value(QStringLiteral("vertion")).toInt(nullptr, 10);
        if (version == 11)
            return;

        clearLastLoginMark();
        switch (version) {
        case 7:
            localDb.exeSQL(QStringLiteral(
                "CREATE TABLE DataStatisticsLog (ID uniqueidentifier(100) NOT NULL, BehaviorType INTEGER, "
                "MacAddress NVARCHAR(50), IP NVARCHAR(50), IPAddress NVARCHAR(100), IPOperator NVARCHAR(100), "
                "ManyStores NVARCHAR(20), Version NVARCHAR(20), ChannelName NVARCHAR(100), "
                "SystemName NVARCHAR(100), ResolutionStr NVARCHAR(100), ContactId uniqueidentifier(100), "
                "SobId uniqueidentifier(100), UserId uniqueidentifier(100), CrashFileName NVARCHAR(100), "
                "CreateDate DateTime )"));
            localDb.exeSQL(QStringLiteral("update databasevertion set vertion = 8"));
            Q_FALLTHROUGH();
        case 8:
            localDb.exeSQL(QStringLiteral(
                "CREATE TABLE z_ProductState (ID varchar(50), name varchar(30), value INTEGER NOT NULL );"));
            localDb.exeSQL(QStringLiteral("update databasevertion set vertion = 9"));
            Q_FALLTHROUGH();
        case 9: {
            localDb.exeSQL(QStringLiteral("ALTER TABLE z_ProductState ADD content varchar(500)"));
            localDb.exeSQL(QStringLiteral("update databasevertion set vertion = 10"));
            const QJsonObject demo{
                {QStringLiteral("ContactId"), QStringLiteral("demo-chain-branch-1")},
                {QStringLiteral("ContactName"), QStringLiteral("连锁子门店1")},
                {QStringLiteral("SOBId"), QStringLiteral("demo-chain-sob-1")},
                {QStringLiteral("SOBState"), QStringLiteral("1")},
                {QStringLiteral("UserId"), QStringLiteral("demo-chain-user-1001")},
                {QStringLiteral("UserLoginName"), QStringLiteral("liansuo_1:1001")},
                {QStringLiteral("IsManyStores"), QStringLiteral("1")},
                {QStringLiteral("IsAdmin"), false},
            };
            localDb.exeSQL(QStringLiteral("insert into sys_demodata(id,username,login_data) values(?,?,?)"),
                           {QStringLiteral("7a7a03d7-ba0a-4e1e-a901-17fa4d7ed19e"),
                            QStringLiteral("liansuo_1:1001"), StringUtil::QJsonToQString(demo)});
            Q_FALLTHROUGH();
        }
        case 10:
            localDb.exeSQL(QStringLiteral(
                "CREATE TABLE ruv_SobVersion (contactid varchar(50), sobversion INTEGER NOT NULL );"));
            localDb.exeSQL(QStringLiteral(
                "CREATE TABLE ruv_CacheTag (contactid VARCHAR(50) NOT NULL, name VARCHAR(50) NOT NULL, "
                "value INTEGER NOT NULL, remark VARCHAR(200) );"));
            localDb.exeSQL(QStringLiteral("update databasevertion set vertion = 11"));
            break;
        default:
            break;
        }
        qDebug() << "数据库版本检测完成";
    } catch (const QString &error) {
        qCritical() << "升级databasevertion表异常" + error;
    }
}

int LoginForm::loadLastLoginUser()
{
    judgeUserDbIsExist();
    updateDatabaseVertion();

    const auto users = localDb.query(
        QStringLiteral("select * from  sys_local_user where isroot=1 and is_last_login=1"));
    if (users.isEmpty()) {
        ui->userName->setText(readBossNameFromFile());
        return 1;
    }
    lastContactId = users.first().value(QStringLiteral("contactid"));
    lastLoginName = users.first().value(QStringLiteral("login_name"));
    const auto records = localDb.query(
        QStringLiteral("select login_data from sys_local_data where login_name=?"), {lastLoginName});
    // A missing record leaves the store name empty; the employee login still works.
    if (!records.isEmpty()) {
        const QJsonObject data = StringUtil::QStringToQJson(records.first().value(QStringLiteral("login_data")));
        lastContactName = data.value(QStringLiteral("ContactName")).toString();
    }
    return 2;
}

void LoginForm::checkIsDeleteDataBase()
{
    const QString sql = QStringLiteral("select value,remark from ruv_CacheTag where name='ISCLEARLOCALDATA'");
    qDebug() << "sqlstr" << sql;
    const auto rows = localDb.query(sql);
    qDebug() << "cacheTagData.size()" << rows.size();
    for (const auto &row : rows) {
        const QString path = row.value(QStringLiteral("remark"));
        if (!liesInsideAssets(path)) {
            qWarning() << "deletefileerror" << "outside the assets folder, left alone:" << path;
            continue;
        }
        QFile file(path);
        if (!file.remove())
            qDebug() << "deletefileerror" << file.errorString();
    }
    if (!rows.isEmpty())
        localDb.exeSQL(QStringLiteral("delete from ruv_CacheTag where name='ISCLEARLOCALDATA'"));
}

void LoginForm::loadSobVersion()
{
    const QString contactId = AppProperty::userLoginInfo->ContactId;
    const QString version = AppProperty::userLoginInfo->getSobVersion();
    const auto rows = localDb.query(
        QStringLiteral("select sobversion from ruv_SobVersion where contactid=?"), {contactId});
    if (!rows.isEmpty()) {
        AppProperty::sobVersion = rows.first().value(QStringLiteral("sobversion")).toInt();
        return;
    }
    if (!contactId.isEmpty() && !version.isEmpty())
        localDb.exeSQL(QStringLiteral("insert into ruv_SobVersion (contactid,sobversion) values(?,?)"),
                       {contactId, version});
}

void LoginForm::updateSobVersion()
{
    localDb.exeSQL(QStringLiteral("update ruv_SobVersion set sobversion=? where contactid=?"),
                   {AppProperty::userLoginInfo->getSobVersion(), AppProperty::userLoginInfo->ContactId});
}

bool LoginForm::CheckDB()
{
    const QString path = LogicDataDBHelper::accountSetDbPath();
    qDebug() << path;
    return QFile::exists(path);
}
