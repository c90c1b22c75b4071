#pragma once

#include <QObject>
#include <QString>

// The account-set (business) database of the logged-in user.
class SysInitTask : public QObject
{
    Q_OBJECT
public:
    explicit SysInitTask(QObject *parent = nullptr);
    // HomeDir + "/assets/ALL_DB_" + SOBId + APPConstants::DATA_BASE_VER + ".db"
    QString getDbFilePath() const;
    // Creates the business database when it is missing (closed again afterwards).
    void initEmptyDB();
};
