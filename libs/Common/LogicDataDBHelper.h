#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>

// Access to the account-set database ("ALL_DB_" + SOBId + DATA_BASE_VER + ".db").
class LogicDataDBHelper : public QObject
{
    Q_OBJECT
public:
    // open: take a handle on the database now (only when its file exists; it is never
    // created here). path: the database file; empty means the logged-in user's.
    LogicDataDBHelper(QObject *parent = nullptr, bool open = true, const QString &path = QString());
    ~LogicDataDBHelper() override;

    // The account-set database path of the logged-in user: HomeDir + "/assets/" +
    // UserLoginInfo::getAllDbName(). The one place that spells it; SysInitTask and the
    // login window ask here.
    static QString accountSetDbPath();
    // Releases every handle on the account-set database, so the file can be copied or
    // deleted: handles of this thread at once, those of other threads by asking their
    // thread, and then it waits (at most msecs) until no thread holds the file any more,
    // a synchronisation writing into it included. False when the wait ran out.
    static bool cleanDB(int msecs = 30000);

    // Held by whatever has the account-set database open (a handle, a snapshot write, the
    // creation of an empty database); cleanDB waits until none is left.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };

    static bool hasOffLineData;

    QString path() const { return m_path; }
    bool isOpen() const;

    // The table that holds the synchronised store data, one row per part.
    static QString snapshotTableSql();
    // Replaces the stored snapshot in the database at path (created when missing) within
    // one transaction. Safe on any thread; the handle is released before it returns.
    static bool writeSnapshot(const QString &path, const QJsonObject &snapshot, QString *error);
    // One part of the snapshot in the logged-in user's account-set database ("Settings",
    // "NoCodeProduct", ...); undefined when there is none. Read once per snapshot and kept
    // (a new snapshot or cleanDB drops it); the file is not held open. Safe on any thread.
    static QJsonValue snapshotPart(const QString &name);

private:
    void closeHandle();

    QString m_path;
    QString m_connection;
    std::unique_ptr<Hold> m_hold;
};
