#include "SysInitTask.h"

#include "TillKey.h"

#include "LogicDataDBHelper.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

SysInitTask::SysInitTask(QObject *parent) : QObject(parent) {}

QString SysInitTask::getDbFilePath() const
{
    return LogicDataDBHelper::accountSetDbPath();
}

void SysInitTask::initEmptyDB()
{
    const QString path = getDbFilePath();
    if (QFile::exists(path))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString name = QStringLiteral("account-set-init-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const LogicDataDBHelper::Hold hold;
    // The store's data is the till user's alone from the file's first byte.
    TillKey::ownerOnly(path, true);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            qCritical() << "account-set database cannot be created:" << path << db.lastError().text();
        } else {
            // A file without a table is only a header; the table makes it a real database
            // and is where the synchronisation keeps the store's data.
            QSqlQuery query(db);
            if (!query.exec(LogicDataDBHelper::snapshotTableSql()))
                qCritical() << "account-set database cannot be prepared:" << path << query.lastError().text();
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}
