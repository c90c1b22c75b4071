#pragma once

// How a counter's document (a bill, a return, a top-up) is booked: in few statements, each a
// round trip to a PostgreSQL server. What it is decided against is read first, in one
// statement, once its store's lock is held (the lock comes with the BEGIN): the counter that
// posts it, its login period, the day's last number of its kind, and what the document adds
// (its key, the member's account, ...). The document then decides on those values in its own
// answer, where its refusals and its moves of the member's account stay readable in one place;
// and what it writes goes together (Writes), one statement on PostgreSQL. So a document is two
// round trips to PostgreSQL (a return against a bill: three): the BEGIN with the store's lock
// and the read, then the write with the COMMIT.
#include "BoRoutes.h"

#include <QDateTime>

namespace bo {

// How far the clock a till settles by may be from the office's: a few minutes apart is
// ordinary (clocks set by hand, a store's own time server); a document dated further ahead of
// the office, or before the cashier's first period at the till, was not settled when it says,
// and would be numbered and counted on a day it never had.
inline constexpr qint64 SettleSkewSeconds = 10 * 60;

class CounterDocument
{
public:
    // kind: its numbering's ("sale", "return", "receive"). It is settled at the counter's
    // "ClientSettleTime" (a document kept and posted late), else now: its day and number.
    CounterDocument(Context &c, const QString &userId, const QString &deviceId, const char *kind);
    CounterDocument(const CounterDocument &) = delete;
    CounterDocument &operator=(const CounterDocument &) = delete;

    // The document's own look-ups, read with the rest (value()).
    Reads reads;
    // Her account (stored value less what she owes, cents) and points, read with the rest.
    void readAccount(const QString &clientId);
    // The document the store keeps under the counter's key, if any: its text ("kept") and the
    // digest of what it was posted with ("kept_digest"), from the key's table (keyTable, whose
    // idColumn names the document in table, its text in textColumn).
    void readKept(const QString &key, const char *keyTable, const char *table, const char *idColumn,
                  const char *textColumn);
    // Reads all of it, once.
    void read();
    QVariant value(const QString &name) const { return m_read.value(name); }

    // The office's refusal of a kept document under the counter's key ("ClientBillKey",
    // "ClientReceiveKey"), read with the rest: refusedBefore() answers from it.
    void readRefusal(const QString &key);
    // Read: why the office refused the document under its key when it landed before, empty
    // where it did not. The same document gets the same refusal; another under that key is
    // refused as a used key.
    QString refusedBefore(const QString &digest) const;

    // Why the counter cannot book here ("门店不存在", "账户不存在", "设备不存在"); empty when it can.
    QString unknownCounter() const;
    // Why its settle time cannot be the time it was settled: after the office's clock, or
    // before the cashier's first login period at this till, by more than the clocks may be
    // apart (SettleSkewSeconds). A document settled in a period since handed over is in time:
    // it lands in the period open now. A retired till's delivery takes only what it kept and
    // settled up to its retirement (deliveryRefusal). Empty when it is in time (or carries no
    // time).
    QString settleTimeRefusal() const;
    // Refuses the document for what the books hold now: where the counter kept it (settled
    // while the office was away, "ClientKept") and keyed it, the refusal is recorded with its
    // cause and committed alone (nothing else the document would have written), so that the
    // same key gets the same answer. Returns the failing answer.
    Answer refuse(const QString &cause, const QString &digest);
    const QDateTime &settled() const { return m_settled; }
    QString day() const { return m_settled.toString(QStringLiteral("yyyyMMdd")); }
    // The login period the document is booked in: the one open now, also for a document kept
    // and posted after the period it was settled in was handed over (that handover did not
    // count it; the next one does). Where none is open (no login since the handover) one is
    // opened among the writes, which the next login goes on with. Empty: the cashier never had
    // a period on the device, and has no document to book.
    QString period();
    // The document's number of the day, the store's counter of its kind moved among the writes
    // (never lowered). A kept document sent again under the number the office once gave it
    // ("ClientPrintedNo": its books were put back from a copy that lacks it) keeps that number,
    // the one on the customer's receipt.
    int nextNumber();
    // Why the number the counter printed cannot be this document's: not of its kind and day, or
    // another document of the store holds it (a number is never given to two). Empty when it
    // can, and when the document carries none.
    QString printedRefusal() const;
    // Why the document cannot take a number: its printed one refused (printedRefusal), or the
    // day's numbers used up to the last of the office's form. Empty when it can.
    QString numberRefusal() const;
    // The document's id: the one the office gave it before, where it is sent again under its
    // printed number with that id ("ClientPrintedId") and the store's books do not hold it (a
    // return sent back after it names its bill by that id), else a new one.
    QString documentId() const;

    QString store() const { return m_c.store(); }
    bool memberFound() const { return m_memberFound; }
    qint64 balance() const { return m_balance; }
    double points() const { return m_points; }
    // Moves her account by `by` cents and her points, kept as one balance (she holds what it is
    // above 0 or owes what it is below, never both), among the writes; once a document.
    void moveAccount(qint64 by, double points);

    // What the document writes, sent together by book().
    Writes writes;
    // The document's place in the booking order and the office's time of booking, for its
    // INSERT's "book_seq" (an expression) and "booked_at" (a value).
    QString bookingPlace() { return writes.nextBookingPlace(); }
    QString bookedAt() const;
    // Writes it and commits it: the document is booked (nothing may refuse it after this).
    void book() { writes.commit(); }

private:
    Context &m_c;
    QString m_userId;
    QString m_deviceId;
    QString m_kind;
    QString m_clientId;
    QString m_refusalKey;
    QString m_printed;   // the number the counter printed, of a kept document sent again
    QString m_printedId;   // and the id the office gave it then
    QDateTime m_settled;
    bool m_settleGiven = false;
    Row m_read;
    bool m_memberFound = false;
    bool m_moved = false;
    qint64 m_balance = 0;
    double m_points = 0;
};

// What the office keeps of a kept document it refused: the document itself up to
// RefusedDocumentChars, past that its top-level figures and names (each text cut at
// RefusedFieldChars, its lines counted, "ClientDocumentChars" the size it came in); its key,
// cause and member at most RefusedFieldChars. A till's refusals of a day are kept up to
// RefusalsKeptPerTillDay, the rest counted ("refused_count").
inline constexpr int RefusedDocumentChars = 64 * 1024;
inline constexpr int RefusedFieldChars = 256;
inline constexpr qint64 RefusalsKeptPerTillDay = 200;
QJsonObject refusedForm(const QJsonObject &document);

// Stock is kept in the main unit; a line in a second unit counts its ratio. A document's lines
// take their goods out (a bill) or bring them back (a return), among its writes.
struct StockLine
{
    QString productId;
    QString unitId;
    double pieces = 0;
};
enum class StockMove { Out, Back };
void moveStock(Writes &writes, const QString &contactId, const QList<StockLine> &lines, StockMove move);

// The number a counter printed, read: its kind ("sale", "return", "receive") and day
// ("yyyyMMdd") and its running number; false for anything else.
using wire::PrintedNumber;
using wire::parsePrintedNumber;
// A document line's id, the same each time the document is booked under the same id: a
// document sent back after a restore keeps the line ids a return names.
QString lineIdOf(const QString &documentId, int lineNo);
// Why a number a till says it printed (p, above the store's counter of its kind and day) cannot
// be one the office handed out: past the numbers a till's word may reach (the day's last
// numbers are the office's own: no report can use up a day), past what the books held of that
// till already (they hold the last document it saw acknowledged: it printed nothing since), or
// of a day whose numbers a restore moved past every number handed out since the copy. Empty
// where the till may have printed it.
struct BooksRestore;
QString printedBeyondReach(const PrintedNumber &p, int counter, bool lastHeld, const BooksRestore &restore);
// The highest number a till's report or a document sent back may name.
inline constexpr int LastReportedNumber = 900000;
// Moves the store's running numbers past the numbers a till printed, among the writes (none
// lowered).
void movePastPrinted(Writes &writes, const QString &contactId, const QList<PrintedNumber> &printed);

// Opens a login period among the writes.
void addPeriod(Writes &writes, const QString &shiftId, const QString &contactId, const QString &sobId,
               const QString &userId, const QString &deviceId);

// The look-ups unknownCounter() answers from, added to reads, and the answer itself.
void readCounter(Reads &reads, const QString &contactId, const QString &userId, const QString &deviceId);
QString counterRefusal(const Row &read, bool storeToo);

} // namespace bo
