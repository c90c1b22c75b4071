#pragma once

#include <QObject>
#include <QString>

// Access to the account-set database ("ALL_DB_" + SOBId + DATA_BASE_VER + ".db").
class LogicDataDBHelper : public QObject
{
    Q_OBJECT
public:
    LogicDataDBHelper(QObject *parent = nullptr, bool open = true, const QString &path = QString());
    ~LogicDataDBHelper() override;

    // The account-set database path of the logged-in user.
    static QString accountSetDbPath();
    // Releases every handle on the account-set database, so the file can be copied or deleted.
    static void cleanDB();

    static bool hasOffLineData;
};
