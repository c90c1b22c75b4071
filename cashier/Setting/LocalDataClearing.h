#pragma once

#include "SysDataDBHelper.h"

#include <QDateTime>
#include <QString>

// Throwing away the store's local copy of its data: the account-set database is copied into
// HomeDir/dbBackup and recorded in the login database ("ISCLEARLOCALDATA") for the next
// account login to delete.
namespace LocalDataClearing {

// HomeDir + "/dbBackup/ALL_DB_" + SOBId + version + "_isclear_" + stamp + ".db"; empty when
// the name would not lie directly in the backup folder (an account-set id with a path in it).
QString backupPath(const QString &homeDir, const QString &sobId, const QString &version, const QDateTime &at);

// Copies the database into the backup folder (made when missing). True only when the copy
// is there.
bool backUp(const QString &databasePath, const QString &backup);

// Records the database for deletion: inserts the store's row, or marks a row that reads 0;
// a row already pending stays as it is. False when the path does not lie in HomeDir/assets
// (nothing is recorded) or the statement failed.
bool markForDeletion(SysDataDBHelper &db, const QString &contactId, const QString &databasePath);

} // namespace LocalDataClearing
