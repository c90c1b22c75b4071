#include "Setting/LocalDataClearing.h"

#include "LoginForm.h"

#include "TillKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace LocalDataClearing {

QString backupPath(const QString &homeDir, const QString &sobId, const QString &version, const QDateTime &at)
{
    const QString folder = QDir::cleanPath(homeDir + QStringLiteral("/dbBackup"));
    const QString name = QStringLiteral("ALL_DB_") + sobId + version + QStringLiteral("_isclear_")
        + at.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".db");
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    if (QFileInfo(path).absolutePath() != folder || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    return path;
}

bool backUp(const QString &databasePath, const QString &backup)
{
    if (backup.isEmpty() || !QFileInfo(databasePath).isFile())
        return false;
    const QString folder = QFileInfo(backup).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkdir(folder))
        return false;
    if (!QFile::copy(databasePath, backup))
        return false;
    // What was sold and to whom is the till user's alone, in the copy too.
    TillKey::ownerOnly(backup);
    return QFileInfo(backup).size() == QFileInfo(databasePath).size();
}

bool markForDeletion(SysDataDBHelper &db, const QString &contactId, const QString &databasePath)
{
    // The next account login deletes what is recorded here: only the store's own data.
    if (!LoginForm::liesInsideAssets(databasePath))
        return false;
    const QList<SysDataDBHelper::Row> rows = db.query(
        QStringLiteral("select value from ruv_CacheTag where contactid=? and name='ISCLEARLOCALDATA'"), {contactId});
    if (rows.isEmpty())
        return db.exeSQL(QStringLiteral("insert into ruv_CacheTag (contactid,name,value,remark) "
                                        "values(?,'ISCLEARLOCALDATA','1',?)"),
                         {contactId, databasePath});
    bool ok = false;
    const int value = rows.first().value(QStringLiteral("value")).toInt(&ok, 10);
    if (ok && value != 0)
        return true;
    return db.exeSQL(QStringLiteral("update ruv_CacheTag set value=1,remark=? where contactid=? and name='ISCLEARLOCALDATA'"),
                     {databasePath, contactId});
}

} // namespace LocalDataClearing
