#pragma once

// Books put back from a copy (README's restore, a copy by hand, pg_restore) are older than the
// office last served them: the numbers it handed out since the copy are on receipts the
// customers hold and in the ledgers of tills, some of which may be off. The office cannot tell
// that from the books (a copy carries all they hold), so it keeps a mark of its own outside
// them: which books it served (their identity, kept in the books and carried by every copy) and
// how far (their booking place, which every booked or refused document moves on). A server
// that starts on books behind its mark moves every store's running numbers past any number it
// could have handed out since the copy, before it answers a till, and records that it did: the
// tills then give back what they printed under the numbers printed, and no number goes to a
// second document meanwhile, whichever tills are off.
#include <QDateTime>
#include <QString>

#include <mutex>

namespace bo {

class Connection;

// Whatever a restore moved, as the books record it (table "books_restore").
struct BooksRestore
{
    QString id;           // what the tills are told, so each gives back what it printed once
    QString restoredAt;   // the office's time it found the books behind its mark
    qint64 booksPlace = 0;    // where the books' booking order stood
    qint64 servedPlace = 0;   // where the office had served it to
    qint64 jump = 0;          // how far every running number was moved on
    QString firstDay, lastDay;   // the days whose numbers moved ("yyyyMMdd")
};

class ServedMark
{
public:
    // The mark's file: the office's own, never inside the books nor beside a copy of them.
    explicit ServedMark(const QString &path);

    // At the start of serving, before any request: where the books are behind the mark, moves
    // the numbers and records it (in one transaction of the whole chain) and returns what it
    // did, for the log; then marks where the books stand. Empty restore id: nothing to move.
    BooksRestore takeBooks(Connection &db);
    // After a request: marks how far the books are served, at most once a second (a read of
    // one row), and always when forced (the office's end).
    void note(Connection &db, bool force = false);
    // Whether note() would look at the books now: a request answered without them (a till's
    // poll from what the office keeps) is answered with them instead while it would, so that
    // the mark keeps up with a server whose tills only poll.
    bool due();

    QString path() const { return m_path; }

private:
    void write(const QString &books, qint64 place);
    // Under m_mutex: the books were looked at less than a second before now.
    bool lookedLately(const QDateTime &now) const;

    QString m_path;
    QString m_books;
    std::mutex m_mutex;
    qint64 m_written = -1;
    QDateTime m_lastLook;
};

// The mark's file of SQLite books (beside the file, under its own name) and of PostgreSQL books
// (in the server's data folder).
QString servedMarkOf(const QString &booksFile);
QString servedMarkIn(const QString &dataDir);

// The books' identity (meta "books_id"), made the first time a server serves them.
QString booksIdentity(Connection &db, bool make);
// The books' latest restore, if any (an empty id where none).
BooksRestore lastRestore(Connection &db);
// The log's words for it.
QString restoreText(const BooksRestore &restore);

// How far a restore moves the numbers back in time: a till keeps what the office acknowledged
// for a fortnight, and sends back nothing older; a kept document settled that long ago is
// numbered on its own day.
inline constexpr int RestoreDaysBack = 15;
// The last running number of the office's form (two letters, the day, up to six digits).
inline constexpr int LastRunningNumber = 999999;

} // namespace bo
