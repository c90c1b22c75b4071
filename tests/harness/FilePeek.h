#pragma once

#include "BoDatabase.h"
#include "BoReader.h"

#include <QDebug>
#include <QJsonArray>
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
#include <functional>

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
        const int columns = q.record().count();
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < columns; ++c)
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
        rewriteJson(table, idColumn, column, ids,
                    [key](QJsonObject &document) { document.remove(QLatin1String(key)); });
    }
    // Sets key of the JSON document in column of every row of table that idColumn names (all
    // rows when ids is empty) to value, as a faulty writer would leave it. key is a path into
    // the document: "TotalPoints", "ProductList[0].AfterAmt".
    void setJsonKey(const QString &table, const QString &idColumn, const QString &column, const QString &key,
                    const QJsonValue &value, const QVariantList &ids = {})
    {
        QVariantList steps;
        for (const QString &part : key.split(QLatin1Char('.'))) {
            const int bracket = part.indexOf(QLatin1Char('['));
            steps << (bracket < 0 ? part : part.left(bracket));
            if (bracket >= 0)
                steps << part.mid(bracket + 1, part.size() - bracket - 2).toInt();
        }
        rewriteJson(table, idColumn, column, ids, [&](QJsonObject &document) {
            document = setAt(document, steps, 0, value).toObject();
        });
    }

private:
    // Each document read, changed in place and written back whole: the same text on either
    // engine, where the engines' own JSON functions differ. A row is written where it still
    // holds what was read, so rows sharing an id (a bill's lines) each keep their own.
    void rewriteJson(const QString &table, const QString &idColumn, const QString &column, const QVariantList &ids,
                     const std::function<void(QJsonObject &)> &change)
    {
        for (const QVariantList &row : rows(QStringLiteral("SELECT %1, %2 FROM %3").arg(idColumn, column, table))) {
            if (!ids.isEmpty() && !ids.contains(row.at(0)))
                continue;
            QJsonObject document = QJsonDocument::fromJson(row.at(1).toString().toUtf8()).object();
            change(document);
            exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %2 = ?").arg(table, column, idColumn),
                 {QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)), row.at(0), row.at(1)});
        }
    }
    // node with the value at steps (from step on: a key's name, or an array's index) set.
    static QJsonValue setAt(const QJsonValue &node, const QVariantList &steps, int step, const QJsonValue &value)
    {
        if (step == steps.size())
            return value;
        if (steps.at(step).type() == QVariant::Int) {
            QJsonArray array = node.toArray();
            const int at = steps.at(step).toInt();
            while (array.size() <= at)
                array.append(QJsonValue());
            array[at] = setAt(array.at(at), steps, step + 1, value);
            return array;
        }
        QJsonObject object = node.toObject();
        const QString name = steps.at(step).toString();
        object[name] = setAt(object.value(name), steps, step + 1, value);
        return object;
    }

    QString m_name;
    QString m_path;
    bo::Engine m_engine = bo::Engine::SQLite;
};
