#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace bo {

// Books (or a till's SQLite file) read by whoever only reads them: the books audit, the
// operator's check, a dead till's ledger. A connection of its own that writes nothing, nor
// anything beside a SQLite file (a server may be serving it; its folder may be read-only):
// path is a SQLite file, or PostgreSQL books as postgresBooks() names them.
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

    // Every row, each as its column values; a statement that fails gives none, and is logged
    // (lastError says why).
    QList<QVariantList> rows(const QString &sql);
    QString lastError() const { return m_lastError; }
    QStringList columnsOf(const QString &table) const;

private:
    QString m_name;
    QString m_openError;
    QString m_lastError;
};

// Every row of a query run already, each as its column values.
QList<QVariantList> rowsOf(QSqlQuery &query);

} // namespace bo
