#pragma once

#include "BoDatabase.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QList>
#include <QStringList>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantList>

// Looks into the office's books the way a support person would: its own connection, bound
// values, a busy time-out so a writer in the program under test is waited for, not failed.
// path is the office's databasePath(): a SQLite file, or PostgreSQL books (see BoDatabase.h).
class FilePeek
{
public:
    explicit FilePeek(const QString &path)
        : m_name(QStringLiteral("peek-") + QUuid::createUuid().toString()), m_path(path)
    {
        m_engine = bo::engineOf(path);
        if (m_engine == bo::Engine::PostgreSQL) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
            db.setConnectOptions(path.mid(int(qstrlen(bo::PostgresPrefix))));
            if (!db.open())
                qWarning() << "FilePeek: the books do not open:" << db.lastError().text();
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        db.open();
    }
    ~FilePeek()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    FilePeek(const FilePeek &) = delete;
    FilePeek &operator=(const FilePeek &) = delete;

    // The first column of the first row, or an invalid value when there is none.
    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.prepare(sql))
            qWarning() << "FilePeek:" << sql << q.lastError().text();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec())
            qWarning() << "FilePeek:" << sql << q.lastError().text();
        return q.next() ? q.value(0) : QVariant();
    }
    // Every row, each as its column values.
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.prepare(sql))
            qWarning() << "FilePeek:" << sql << q.lastError().text();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec())
            qWarning() << "FilePeek:" << sql << q.lastError().text();
        QList<QVariantList> out;
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < q.record().count(); ++c)
                row << q.value(c);
            out << row;
        }
        return out;
    }
    bool exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.prepare(sql))
            qWarning() << "FilePeek:" << sql << q.lastError().text();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (q.exec())
            return true;
        qWarning() << "FilePeek:" << sql << q.lastError().text();
        return false;
    }

    // The columns of table, as the office reads them on its engine.
    QStringList columnsOf(const QString &table)
    {
        bo::Connection db(m_name + QStringLiteral("-columns"), m_path);
        try {
            return db.columnsOf(table);
        } catch (const bo::DbFault &fault) {
            qWarning() << "FilePeek: the columns of" << table << "cannot be read:" << fault.what;
            return {};
        }
    }

    // The office's expression for a number in a JSON document kept as text (see BoDatabase.h):
    // its one placeholder takes jsonKey(key).
    QString json(const QString &column) const { return bo::jsonNumberSql(m_engine, column); }
    QVariant jsonKey(const char *key) const { return bo::jsonKeyValue(m_engine, QLatin1String(key)); }

    // Takes key out of the JSON document in column of every row of table that idColumn names
    // (all rows when ids is empty), as books written before that key was kept hold them.
    void dropJsonKey(const QString &table, const QString &idColumn, const QString &column, const char *key,
                     const QVariantList &ids = {})
    {
        for (const QVariantList &row : rows(QStringLiteral("SELECT %1, %2 FROM %3").arg(idColumn, column, table))) {
            if (!ids.isEmpty() && !ids.contains(row.at(0)))
                continue;
            QJsonObject document = QJsonDocument::fromJson(row.at(1).toString().toUtf8()).object();
            document.remove(QLatin1String(key));
            exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, column, idColumn),
                 {QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)), row.at(0)});
        }
    }

private:
    QString m_name;
    QString m_path;
    bo::Engine m_engine = bo::Engine::SQLite;
};
