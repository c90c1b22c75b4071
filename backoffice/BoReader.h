#pragma once

#include "BoDatabase.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace bo {

// One row a statement gave, its columns read by the names the statement gave them. A name the
// statement did not give is the reader's fault, never a blank: value() throws DbFault naming it.
class Record
{
public:
    Record() : m_columns(std::make_shared<QHash<QString, int>>()) {}
    Record(std::shared_ptr<const QHash<QString, int>> columns, QVariantList values)
        : m_columns(std::move(columns)), m_values(std::move(values))
    {
    }
    QVariant value(const QString &column) const;
    QVariant value(const char *column) const { return value(QLatin1String(column)); }
    bool isNull(const char *column) const { return value(column).isNull(); }
    QString text(const char *column) const { return value(column).toString(); }

private:
    std::shared_ptr<const QHash<QString, int>> m_columns;
    QVariantList m_values;
};

// Books (or a till's SQLite file) read by whoever only reads them: the books audit, the
// operator's check, a dead till's ledger. A connection of its own that writes nothing, nor
// anything beside a SQLite file (a server may be serving it; its folder may be read-only):
// path is a SQLite file, or PostgreSQL books as postgresBooks() names them.
//
// What does not read is an error its caller handles: books that do not open, a statement that
// fails, a column the statement did not give each throw DbFault, never "no rows".
class Reader
{
public:
    explicit Reader(const QString &path);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool isOpen() const;
    QString openError() const { return m_openError; }
    QSqlDatabase database() const;

    // Every statement from here on reads the books as they stood at one moment (a read
    // transaction: SQLite's snapshot of its write-ahead log, PostgreSQL's repeatable read), so
    // a reader beside an office that books sees no document half: ended with the reader.
    void oneMoment();
    // Every row; throws DbFault where the books do not open or the statement fails.
    QList<Record> rows(const QString &sql);
    // The columns the table has: empty where it has none (it is not in the books); throws
    // where the books do not open.
    QStringList columnsOf(const QString &table) const;

private:
    void mustBeOpen() const;
    QString m_name;
    QString m_openError;
    bool m_inMoment = false;
};

} // namespace bo
