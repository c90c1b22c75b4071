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

// A transaction whose store's lock waited for its first write (StoreLock::WithFirstWrite)
// found, once it held the lock, that what it had read before had changed meanwhile: it is
// rolled back and decided again with the lock held from its start.
struct StaleRead
{
};

// When a store's writing transaction takes its store's lock (PostgreSQL).
enum class StoreLock
{
    // With its BEGIN: held from its first look-up to its COMMIT.
    AtOnce,
    // With its first write, which carries a check of everything it read before: the lock is
    // held for the database's own time, never across a round trip to the office. A read that
    // changed meanwhile fails the check (StaleRead) before anything is written.
    WithFirstWrite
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

    // Every value is bound: a statement's text never carries one. SQLite binds them through
    // Qt's driver; on PostgreSQL each statement is prepared once a connection and run with its
    // values as parameters, straight through libpq (Qt's driver would write them into the text
    // of an EXECUTE). On PostgreSQL a text holding a NUL character is refused (DbFault): it
    // cannot keep one.
    Rows select(const QString &sql, std::initializer_list<QVariant> values = {});
    Rows select(const QString &sql, const QVariantList &values);
    Row selectOne(const QString &sql, std::initializer_list<QVariant> values = {});
    QVariant scalar(const QString &sql, std::initializer_list<QVariant> values = {});
    int exec(const QString &sql, std::initializer_list<QVariant> values = {});
    int exec(const QString &sql, const QVariantList &values);
    // Statements without values (schema, pragmas, transaction control).
    void run(const QString &sql);

    // A writing transaction. On SQLite it takes the file's write lock at once: one writer.
    // On PostgreSQL it takes locks of the books' own that every office process over the same
    // books takes, so that they book as one office:
    // - begin(): the whole chain's; every other writer waits, and it waits for every other
    //   (the schema and its upgrade, the operator's commands, what names no store);
    // - beginStore(contactId): one store's; its writers book one after another, other stores'
    //   side by side, and the whole chain's writer waits for them all. A store's rows are its
    //   own (every statement of its documents is kept to it), so nothing else need wait. An
    //   empty store is a transaction that decides on no row another writer touches (a till's
    //   own login rows, kept by their keys): it waits only for the whole chain's writer.
    // begin() takes its lock at once. beginStore()'s BEGIN and locks travel with the
    // transaction's first statement on PostgreSQL: a look-up (select) goes with them in one
    // round trip, and one that writes and commits at once (execAndCommit) too; a transaction
    // that sent nothing has taken no lock, and its commit() or rollback() sends nothing. After
    // execAndCommit they have nothing to do. Under StoreLock::WithFirstWrite the store's lock
    // travels with the first statement that writes (exec, Writes, a booking place, run()),
    // after it the check of each look-up made before; a transaction that only read ends
    // without it.
    void begin();
    void beginStore(const QString &contactId, StoreLock when = StoreLock::AtOnce);
    // Inside a transaction begun with beginStore(QString()) (a login): takes one store's lock
    // too, for a write that store's writers decide on (its running numbers). On SQLite the
    // transaction is the one writer already.
    void lockStore(const QString &contactId);
    void commit();
    void rollback();
    // The transaction's last statement and its COMMIT, one round trip on PostgreSQL: what the
    // caller decides after it cannot undo it.
    void execAndCommit(const QString &sql, const QVariantList &values);

    // The office's booking order: every document booked takes the next place. On SQLite (one
    // writer) a row of the books is moved; on PostgreSQL the places come from a sequence of
    // the books' own, which stores booking side by side take without waiting for each other.
    // Taken inside the document's transaction, under its store's lock, a place is a true order
    // of each store's documents; across stores it only says which came first roughly. A place
    // taken by a transaction that rolled back is not given again (the order has gaps).
    qint64 nextBookingPlace();
    // The place last given, and the books' counter set past all given (never lowered): books
    // of an earlier release placed afresh, books moved in.
    qint64 lastBookingPlace();
    void setLastBookingPlace(qint64 place);
    // Creates the sequence where the engine keeps one and brings it past every place the
    // books' counter says was given (books moved in, an upgrade): called by the schema inside
    // the whole chain's transaction, when no document is being booked.
    void keepBookingOrder();
    // The check a write under StoreLock::WithFirstWrite sends with it, and the stores' marks it
    // compares first (PostgreSQL): created by the schema at every start.
    void keepReadChecks();

    // The schema's texts are written in SQLite's words; on PostgreSQL a table's types are
    // the ones that keep the same values (REAL is a double, never a four-byte float; INTEGER a
    // 64-bit whole number, as money's cents are kept), and each table keeps the order its rows
    // were written in as a column "rowid", which SQLite keeps under that name by itself.
    void runSchema(const QString &sqliteText);
    bool tableExists(const QString &table);
    QStringList columnsOf(const QString &table);
    QString jsonNumber(const QString &column) const { return jsonNumberSql(m_engine, column); }
    QVariant jsonKey(const QString &key) const { return jsonKeyValue(m_engine, key); }
    // The pattern match that ignores the case of Latin letters, as SQLite's LIKE does.
    QString like() const;
    // True where the text in column holds the text bound to its one placeholder, letter for
    // letter (no pattern, case kept).
    QString holdsText(const QString &column) const;

    void release();   // finishes the statements and closes the file

    // The time this connection has waited for PostgreSQL's answers (µs, since it opened): the
    // round trips of look-ups, and of writes (with the store's lock, the check, the COMMIT).
    qint64 readWaitMicros() const { return m_waitMicros[0]; }
    qint64 writeWaitMicros() const { return m_waitMicros[1]; }

private:
    friend class Writes;
    QSqlQuery &prepared(const QString &sql);
    void beginWith(const QString &locks);
    // PostgreSQL: a statement, prepared under a name of the office's own the first time the
    // connection runs it, run with its values bound, in one pipeline of libpq's with what goes
    // with it: a pending BEGIN and its locks before it, a COMMIT after it when andCommit. One
    // round trip. An empty sql sends the pending BEGIN alone.
    enum class Transaction { None, Pending, Open };
    struct Answer
    {
        QStringList columns;
        QList<QVariantList> rows;
        int affected = 0;
    };
    void sendPendingBegin();
    enum class Sending { Read, Write };
    Answer send(const QString &sql, const QVariantList &values, bool andCommit, Sending sending);

    Transaction m_transaction = Transaction::None;
    QString m_pendingBegin;
    // StoreLock::WithFirstWrite: the store's lock not yet taken, and what the transaction read
    // before it (each look-up with the digest of its rows as it read them).
    struct CheckedRead
    {
        QString sql;
        QVariantList values;
        QString digest;
    };
    QString m_deferredLock;
    QList<CheckedRead> m_checkedReads;
    // The store whose lock the transaction takes, and its mark (bo_store_writes) as read before
    // the first look-up: every holder of a store's lock moves it, so that a mark found the same
    // under the lock says no writer of the store committed meanwhile and the look-ups need not
    // run again.
    qint64 m_lockedStore = 0;   // its lock's number
    QVariant m_readMark;
    bool m_markRead = false;
    bool m_markAtBegin = false;   // the lock comes with the BEGIN: so does the mark's move
    void forgetStore();
    QHash<QString, QByteArray> m_named;
    qint64 m_waitMicros[2] = {0, 0};
    QSqlQuery &execute(const QString &sql, const QVariantList &values);

    QString m_name;
    Engine m_engine = Engine::SQLite;
    QSqlDatabase m_db;
    QString m_openError;
    QHash<QString, QSqlQuery *> m_statements;
};

// Rows a statement reads as a table of its own (see Writes::over): each a list of values in
// the order of the columns. On PostgreSQL they travel with the statement as one JSON array,
// however many there are (one round trip, one statement text whatever their number); on
// SQLite the statement runs once a row, its values bound as they are (calls within the
// process, no number read back from text).
class RowSet
{
public:
    struct Column
    {
        const char *name;
        const char *type;   // in SQLite's words: TEXT, REAL or INTEGER
    };
    // alias: what the statement calls the rows ("r.line_id").
    RowSet(const char *alias, std::initializer_list<Column> columns);
    void append(const QVariantList &row);
    bool isEmpty() const { return m_rows.isEmpty(); }
    int size() const { return m_rows.size(); }

private:
    friend class Writes;
    QString from(Engine engine) const;
    QString json() const;

    QString m_alias;
    QList<Column> m_columns;
    QList<QVariantList> m_rows;
};

// Values read together before a booking decides: each a look-up of at most one row of one
// column (NULL where it finds none), all of them one statement, one round trip on PostgreSQL.
// The texts are the same on both engines.
class Reads
{
public:
    void add(const QString &name, const QString &sql, const QVariantList &values = {});
    Row read(Connection &db) const;

private:
    QStringList m_parts;
    QVariantList m_values;
};

// A booking's writes, sent together: on PostgreSQL as one statement (each write a part of one
// WITH, the last the statement itself: one round trip), on SQLite one after another in the
// order added. Each is an INSERT, UPDATE or DELETE without RETURNING, and none may depend on
// what another writes: PostgreSQL runs the parts of one statement on one snapshot and in no
// order, so no two may touch the same row (the rows a statement updates from are one per row
// updated). A FOREIGN KEY between them holds: the engine checks it once the statement is done.
class Writes
{
public:
    explicit Writes(Connection &db) : m_db(db) {}
    void add(const QString &sql, const QVariantList &values = {});
    // A statement over rows: "%1" in its text stands where the rows are read from (FROM %1).
    // Every value it needs is in the rows; no rows, no statement.
    void over(const RowSet &rows, const QString &sql);
    // The next place in the booking order, as the expression a document's INSERT writes into
    // "book_seq" (on SQLite the counter's move is among the writes, before the INSERT added
    // after it).
    QString nextBookingPlace();
    void send();
    // Sends them and commits the transaction with them (one round trip on PostgreSQL): the
    // booking's last step.
    void commit();
    bool isEmpty() const { return m_parts.isEmpty(); }

private:
    void write(bool andCommit);
    struct Part
    {
        QString sql;
        QVariantList values;
        QList<QVariantList> perRow;   // SQLite: the statement once for each of these
    };
    Connection &m_db;
    QList<Part> m_parts;
};

// Current time texts as the replies carry them.
QString nowText();           // "yyyy-MM-dd HH:mm:ss"
QString nowStampText();      // with milliseconds, for ordering changes
QString newId();             // lower-case id without braces

} // namespace bo
