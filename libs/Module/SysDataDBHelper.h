#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// SQL on the local login database (HomeDir + "/assets/kolva_login_user.db"). Many small
// objects share the file; each thread gets its own connection. Statements that carry a
// value bind it (the forms with a value list); the plain forms are for fixed statements.
class SysDataDBHelper : public QObject
{
    Q_OBJECT
public:
    using Row = QMap<QString, QString>;

    explicit SysDataDBHelper(QObject *parent = nullptr);

    // Rows as maps from column name to text; empty when nothing matches or the statement fails.
    QList<Row> query(const QString &sql);
    QList<Row> query(const QString &sql, const QVariantList &values);
    // Runs one statement and reports nothing (a failure is logged).
    void exeSQL(const QString &sql);
    // The same with bound values ("?" placeholders); true when the statement ran.
    bool exeSQL(const QString &sql, const QVariantList &values);

    // Releases the database on every thread; the next statement opens it again.
    static void cleanDB();
    static QString databasePath();
};
