#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <initializer_list>

namespace bo {

// A refusal the cashier should read ("Message" of a failed reply).
struct Refusal
{
    QString message;
};

// A database statement that failed; reported as a back-office fault, details only logged.
struct DbFault
{
    QString what;
};

using Row = QVariantMap;
using Rows = QList<Row>;

// One thread's connection to the back office's file, with its prepared statements kept
// for reuse (the barcode look-up runs the same statement thousands of times a day).
class Connection
{
public:
    Connection(const QString &name, const QString &path);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    QString lastOpenError() const { return m_openError; }

    // Every value is bound; statement texts never carry data.
    Rows select(const QString &sql, std::initializer_list<QVariant> values = {});
    Rows select(const QString &sql, const QVariantList &values);
    Row selectOne(const QString &sql, std::initializer_list<QVariant> values = {});
    QVariant scalar(const QString &sql, std::initializer_list<QVariant> values = {});
    int exec(const QString &sql, std::initializer_list<QVariant> values = {});
    int exec(const QString &sql, const QVariantList &values);
    // Statements without values (schema, pragmas, transaction control).
    void run(const QString &sql);

    void begin();
    void commit();
    void rollback();

    void release();   // finishes the statements and closes the file

private:
    QSqlQuery &prepared(const QString &sql);
    QSqlQuery &execute(const QString &sql, const QVariantList &values);

    QString m_name;
    QSqlDatabase m_db;
    QString m_openError;
    QHash<QString, QSqlQuery *> m_statements;
};

// Current time texts as the replies carry them.
QString nowText();           // "yyyy-MM-dd HH:mm:ss"
QString nowStampText();      // with milliseconds, for ordering changes
QString newId();             // lower-case id without braces

} // namespace bo
