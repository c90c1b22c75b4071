// What every new login window does besides the login: pruning old logs and barcode
// pictures, the version check, and the usage row of this start; the pending rows go to the
// office once the till has logged in (a server answers nothing before a login).
#include "LoginForm.h"

#include "AppProperty.h"
#include "CheckVersionForm.h"
#include "Common.h"
#include "GetLocalHostInfo.h"
#include "GetVersionLogic.h"
#include "MainControl.h"
#include "StringUtil.h"
#include "UploadDataStatisLog.h"
#include "UsageLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

void LoginForm::cleanOldFiles()
{
    const QString logDir = AppProperty::HomeDir + QStringLiteral("/logs/");
    const QStringList logs = QDir(logDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    int kept = 0;
    for (int i = logs.size() - 1; i >= 0; --i) {
        const QString &name = logs.at(i);
        if (name.contains(QStringLiteral("ERROR")))
            continue;
        if (++kept > 7)
            QFile::remove(logDir + name);
    }

    const QString tempDir = AppProperty::HomeDir + QStringLiteral("/temp/");
    const QStringList temps = QDir(tempDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    int pictures = 0;
    for (int i = temps.size() - 1; i >= 0; --i) {
        const QString &name = temps.at(i);
        if (!name.contains(QStringLiteral("barcode_")) || !name.contains(QStringLiteral(".bmp")))
            continue;
        if (++pictures > 3)
            QFile::remove(tempDir + name);
    }
}

void LoginForm::loadVersion()
{
    QDir().mkpath(AppProperty::HomeDir + QStringLiteral("/temp"));
    if (versionLogic)
        versionLogic->getVersion();
}

void LoginForm::checkVersionResult1(QJsonObject data)
{
    try {
        if (!ServerReply::isBoolSuccess(data))
            return;
        // Only the about page reports "no newer version"; the login window stays silent.
        offerVersionUpdate(this, data.value(QStringLiteral("Data")).toObject());
    } catch (const QString &error) {
        qCritical() << error;
    }
}

void LoginForm::initHostInfo()
{
    auto *hostInfo = new GetLocalHostInfo(this);
    connect(hostInfo, SIGNAL(ipResult()), this, SLOT(slot_ipResult()));
    hostInfo->getIpAdress();
    hostInfo->getUserName();
}

void LoginForm::slot_ipResult()
{
    insertDataStatisticsLog(1, QString());
}

void LoginForm::uploadDataStatisLog()
{
    // A login the office did not see (the till's own, while it is out of reach) sends
    // nothing: the rows wait for a login the office answered.
    if (!MainControl::channelReachable())
        return;
    // Its own object, not the window's: the employee's login window goes as the selling
    // window opens, and the rows must still be sent (and deleted here once the office took
    // them).
    auto *upload = new UploadDataStatisLog(QCoreApplication::instance());
    connect(upload, &UploadDataStatisLog::uploadDataStatisLogResult, upload, &QObject::deleteLater);
    connect(upload, SIGNAL(uploadDataStatisLogResult(QJsonObject)), this,
            SLOT(slot_uploadDataStatisLog(QJsonObject)));
    upload->uploadDataStatisLogExc();
}

void LoginForm::slot_uploadDataStatisLog(QJsonObject data)
{
    try {
        if (!ServerReply::isBoolSuccess(data))
            return;
        // The back office names the uploaded rows as an SQL list ("'id1','id2'"). Only the
        // quoted IDs are taken from it, and each is bound.
        QVariantList ids;
        static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
        auto it = quoted.globalMatch(data.value(QStringLiteral("Message")).toString());
        while (it.hasNext())
            ids << it.next().captured(1);
        if (ids.isEmpty())
            return;
        QStringList marks;
        for (int i = 0; i < ids.size(); ++i)
            marks << QStringLiteral("?");
        localDb.exeSQL(QStringLiteral("delete from DataStatisticsLog where ID in (")
                           + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                       ids);
    } catch (const QString &error) {
        qCritical() << error;
    }
}
