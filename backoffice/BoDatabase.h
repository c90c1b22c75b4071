#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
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

// The engines the books can be kept on: a SQLite file (a store's till or server), or a
// PostgreSQL database (a chain's office, served by many server processes at once).
enum class Engine
{
    SQLite,
    PostgreSQL
};

// Where books are, as one text: a SQLite file's path, or PostgresPrefix followed by a libpq
// connection text ("host=… port=… dbname=… user=…").
inline constexpr const char *PostgresPrefix = "postgresql:";
QString postgresBooks(const QString &conninfo);
Engine engineOf(const QString &books);
// A number at a key (top level) of a JSON document kept as text in column; NULL when absent.
// The expression holds one placeholder, bound to jsonKeyValue(engine, key).
QString jsonNumberSql(Engine engine, const QString &column);
QVariant jsonKeyValue(Engine engine, const QString &key);
// The amount (an SQL expression, written once) in whole cents, half a cent away from zero as
// bo::cents rounds in C++: the same books give the same money on either engine.
QString centsSql(Engine engine, const QString &amount);

// One thread's connection to the back office's books, with its prepared statements kept
// for reuse (the barcode look-up runs the same statement thousands of times a day).
//
// What the two engines read differently is said here and nowhere else: a statement that
// both read the same way is one text. Placeholders are "?" on both.
class Connection
{
public:
    // books: as postgresBooks() names them, or a SQLite file's path.
    Connection(const QString &name, const QString &books);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return m_db.isOpen(); }
    // Open and answering: false once the database went away under it (a PostgreSQL server
    // restarted), when only a new connection will do.
    bool isAlive();
    Engine engine() const { return m_engine; }
    bool onPostgres() const { return m_engine == Engine::PostgreSQL; }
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

    // A writing transaction. On SQLite it takes the file's write lock at once; on PostgreSQL a
    // lock of the database's own that every office process over the same books takes, so
    // their writers book one after another, as one office.
    void begin();
    void commit();
    void rollback();

    // The schema's texts are written in SQLite's words; on PostgreSQL a table's types are
    // the ones that keep the same values (REAL is a double, never a four-byte float: money is
    // kept in it; INTEGER a 64-bit whole number), and each table keeps the order its rows
    // were written in as a column "rowid", which SQLite keeps under that name by itself.
    void runSchema(const QString &sqliteText);
    bool tableExists(const QString &table);
    QStringList columnsOf(const QString &table);
    QString jsonNumber(const QString &column) const { return jsonNumberSql(m_engine, column); }
    QString cents(const QString &amount) const { return centsSql(m_engine, amount); }
    QVariant jsonKey(const QString &key) const { return jsonKeyValue(m_engine, key); }
    // The pattern match that ignores the case of Latin letters, as SQLite's LIKE does.
    QString like() const;
    // True where the text in column holds the text bound to its one placeholder, letter for
    // letter (no pattern, case kept).
    QString holdsText(const QString &column) const;

    void release();   // finishes the statements and closes the file

private:
    QSqlQuery &prepared(const QString &sql);
    QSqlQuery &execute(const QString &sql, const QVariantList &values);

    QString m_name;
    Engine m_engine = Engine::SQLite;
    QSqlDatabase m_db;
    QString m_openError;
    QHash<QString, QSqlQuery *> m_statements;
};

// Current time texts as the replies carry them.
QString nowText();           // "yyyy-MM-dd HH:mm:ss"
QString nowStampText();      // with milliseconds, for ordering changes
QString newId();             // lower-case id without braces

} // namespace bo
