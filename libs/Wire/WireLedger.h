#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The till's ledger file ("assets/pending_bills.db" in its home folder) as every reader of it
// knows it: the till's ledger writes it (PendingBills), the operator's `--collect` reads a dead
// till's, the books audit reads what a till kept and the office refused. Its tables, their
// columns, the states of a kept document and what a file of an earlier release reads as are
// stated here once.
namespace wire {
// How to open a SQLite file (books, a till's ledger) to read it without writing anything beside
// it, for sqlite3_open_v2 with SQLITE_OPEN_URI | SQLITE_OPEN_READONLY (or Qt's driver with
// QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY): a file in write-ahead mode that no program has open
// (no "-wal" beside it) is read as it lies, so no "-wal" or "-shm" is made beside it,
// and a folder one may only read will do; one a program has open (or ended without closing)
// is read with what its "-wal" holds.
QString readOnlyUri(const QString &file);
}

class QSqlQuery;

namespace wire::ledger {

inline constexpr char FilePath[] = "assets/pending_bills.db";   // in the till's home folder

// Documents the office has not booked: one row each, under the counter's key.
inline constexpr char PendingTable[] = "pending_bill";
// What the office acknowledged, with its number, kept a while (and sent back to books put back
// from a copy that lack it).
inline constexpr char AcknowledgedTable[] = "acknowledged";
// The restore of each store's books whose documents the till sent back.
inline constexpr char RestoreSeenTable[] = "restore_seen";

// The states of a kept document (PendingBills::State).
inline constexpr char OpenState[] = "open";
inline constexpr char WaitingState[] = "waiting";
inline constexpr char RefusedState[] = "refused";
inline constexpr char VoidState[] = "void";

// The pending table as a new ledger starts it. A file of an earlier release lacks some of its
// columns, and every file lacks the later ones: the ledger adds each it lacks (AddedColumns).
inline constexpr char CreatePending[] =
    "CREATE TABLE IF NOT EXISTS pending_bill ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, client_key TEXT NOT NULL UNIQUE,"
    " contact_id TEXT, bill_json TEXT NOT NULL, kept_at TEXT NOT NULL,"
    " kind TEXT NOT NULL DEFAULT 'sale', state TEXT NOT NULL DEFAULT 'waiting',"
    " settled_at TEXT, message TEXT NOT NULL DEFAULT '', follow_up TEXT NOT NULL DEFAULT '{}',"
    " sent_back INTEGER NOT NULL DEFAULT 0)";

inline constexpr char CreateAcknowledged[] =
    "CREATE TABLE IF NOT EXISTS acknowledged ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, client_key TEXT NOT NULL UNIQUE, kind TEXT NOT NULL,"
    " number TEXT NOT NULL, document TEXT NOT NULL, follow_up TEXT NOT NULL DEFAULT '{}',"
    " reply TEXT NOT NULL DEFAULT '{}', acknowledged_at TEXT NOT NULL, contact_id TEXT NOT NULL DEFAULT '')";
// Acknowledged before the receipt's mark: printed as they were booked.
inline constexpr char AddAcknowledgedPrinted[] = "ALTER TABLE acknowledged ADD COLUMN printed INTEGER NOT NULL DEFAULT 1";
inline constexpr char CreateRestoreSeen[] =
    "CREATE TABLE IF NOT EXISTS restore_seen (contact_id TEXT PRIMARY KEY, restore_id TEXT NOT NULL)";

// A column of the pending table added since its first release: the ledger adds it to a file
// that lacks it (definition), and a reader of such a file reads it as `otherwise` (an SQL
// expression over the columns the file has). A file of the first release holds sales waiting to
// be sent, settled when kept, printed as they were kept.
struct AddedColumn
{
    const char *name;
    const char *definition;
    const char *otherwise;
};
inline constexpr AddedColumn AddedColumns[] = {
    {"kind", "kind TEXT NOT NULL DEFAULT 'sale'", "'sale'"},
    {"state", "state TEXT NOT NULL DEFAULT 'waiting'", "'waiting'"},
    {"settled_at", "settled_at TEXT", "kept_at"},
    {"message", "message TEXT NOT NULL DEFAULT ''", "''"},
    {"follow_up", "follow_up TEXT NOT NULL DEFAULT '{}'", "'{}'"},
    {"sent_back", "sent_back INTEGER NOT NULL DEFAULT 0", "0"},
    {"printed", "printed INTEGER NOT NULL DEFAULT 1", "1"},
    {"told", "told INTEGER NOT NULL DEFAULT 0", "0"},
};

// One row of the pending table, as a file of any release reads.
struct Pending
{
    int seq = 0;
    QString key, contactId, kind, state, message, settled, document, followUp, keptAt;
    int printed = 1;
};
// One row of the acknowledged table.
struct Acknowledged
{
    int seq = 0;
    QString key, contactId, kind, number, document, reply, followUp, acknowledgedAt;
};

// Which rows a read takes (where: a condition of the caller's own text over the table's
// columns, never outside input, its values bound to its "?"s; empty: every row), and in what
// order.
struct Rows
{
    enum class Order
    {
        Kept,            // oldest first
        SentBackFirst,   // those sent back first, then oldest first (the ledger's sending order)
        NewestOnly       // the newest alone
    };
    QString where;
    QVariantList values;
    Order order = Order::Kept;
};

// A ledger file opened to read, never written (another program may hold it); or the ledger's
// own connection, read where it writes (OwnConnection: the name of an open Qt SQL connection,
// left open).
class Reader
{
public:
    explicit Reader(const QString &path);
    struct OwnConnection
    {
        QString name;
    };
    explicit Reader(const OwnConnection &own);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Empty while it reads; else why not (no such file, a file that does not open, the last
    // statement failed).
    QString fault() const { return m_fault; }
    // Whether it holds a ledger's pending table (a till that never kept a document may hold none).
    bool holdsLedger() const { return !m_columns.isEmpty(); }
    // The pending rows, oldest first (only those in state, when given). False, with fault()
    // saying why, when they cannot be read (a file without the table included): never no rows.
    bool pending(QList<Pending> *rows, const QString &state = QString());
    bool pending(QList<Pending> *rows, const Rows &which);
    // The acknowledged rows, oldest first; none in a file of a release before them.
    bool acknowledged(QList<Acknowledged> *rows, const Rows &which = Rows());
    // Their printed numbers alone, in the same order: what a login reports, read without the
    // documents' texts.
    bool acknowledgedNumbers(QStringList *numbers, const Rows &which = Rows());
    // The restore of the store's books the till last sent back to (empty: none).
    bool restoreSeen(const QString &contactId, QString *restoreId);

private:
    void readColumns();
    // The acknowledged rows' columns as which picks them, run in *query (not run when the file
    // holds no such table); false, with fault() saying why, when they cannot be read.
    bool selectAcknowledged(QSqlQuery *query, const QString &columns, const Rows &which);
    QString m_connection;
    bool m_own = false;
    QString m_openFault;
    QString m_fault;
    QStringList m_columns;
};

} // namespace wire::ledger
