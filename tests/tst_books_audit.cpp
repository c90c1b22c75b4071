// The books audit itself: small books on the back office's own tables, each breaking one
// rule once, must be named with the document and the figures; books that add up (change,
// a split, a member's arrears, returns in parts, a top-up, a short refund put on the
// account, lines that share a cent, points given and taken back, a handover of all of it)
// pass. And the demo data a first start copies must add up.
// Runs on SQLite books and, as tst_books_audit_pg, on PostgreSQL books: the faults are
// planted through engine-neutral statements and documents rewritten whole (FilePeek).
#include "BoDemoBills.h"
#include "BoMoney.h"
#include "BooksAudit.h"
#include "BoSchema.h"
#include "EmbeddedBackOffice.h"
#include "FilePeek.h"
#include "MoneyRules/CheckoutMath.h"
#include "Ledger/PendingBills.h"
#include "ShiftOffice.h"
#include "SourceTree.h"
#include "TestBooks.h"
#include "Wire.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// 张敏 (8800001) of the demo store store001; 陈静 (9900001) of the chain store branch001.
using ShiftOffice::Branch;
using ShiftOffice::Member;
using ShiftOffice::Store;
const QString BranchMember = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d11");
// 王芳 (8800003) and 孙悦 (8800005) of store001 hold nothing and owe nothing: a member is let
// owe only once her card is spent.
const QString Wang = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d03");
const QString Sun = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d05");

// The figures written into a document, over what it had.
void put(QJsonObject &document, const QJsonObject &figures)
{
    for (auto it = figures.begin(); it != figures.end(); ++it)
        document.insert(it.key(), it.value());
}

struct Tenders {
    double cash = 0, bank = 0, pre = 0, phone = 0;
    double due = 0, rece = -1;   // rece -1: what the tenders add up to
    int points = 0;              // given by a bill, taken back by a return
    QList<double> lines = {};    // a bill's lines' "AfterAmt"; none: one line of the due
    QMap<int, double> back = {}; // a return's lines: the bill's line number, all of it back, and its refund
};

// The office on a folder's books: its SQLite file, or, when the test runs on PostgreSQL, the
// folder's database on the tests' cluster. New books are a copy of the demo books this program
// made once (TestBooks), unless the office is to seed them itself on its first start.
enum class Seeding { Copied, OnTheFirstStart };
EmbeddedBackOffice *officeOn(const QString &dir, Seeding seeding = Seeding::Copied)
{
    const bool copied = seeding == Seeding::Copied;
    if (TestBooks::onPostgres())
        return new EmbeddedBackOffice(EmbeddedBackOffice::Postgres{
            TestBooks::conninfoOf(copied ? TestBooks::demoPostgresFor(dir) : TestBooks::postgresFor(dir)), dir});
    return new EmbeddedBackOffice(dir, copied ? TestBooks::demoSeedFile() : QString());
}

// Every finding names where it is: its store, and the till and cashier of its document where
// it has them. A finding that names no store is marked so that no expected text matches it; the
// place of the tests' own counters (a booked document's, "till" and "cashier", and the day's) is
// then left out, so that the expected texts say what matters, and a finding of another store,
// till or cashier keeps its place.
QStringList placed(QStringList found)
{
    const QString store = QStringLiteral("store ") + Store;
    const QString places[] = {QStringLiteral("%1, till till, cashier cashier").arg(store),
                              QStringLiteral("%1, till %2, cashier %3").arg(store, ShiftOffice::Device, ShiftOffice::Cashier),
                              store};
    for (QString &line : found) {
        if (!line.contains(QLatin1String("(store ")) && !line.startsWith(QLatin1String("the books audit: not done")))
            line.prepend(QStringLiteral("[no store] "));
        for (const QString &place : places)
            line.replace(QStringLiteral(" (%1)").arg(place), QString()).replace(QStringLiteral("(%1; ").arg(place), QStringLiteral("("));
    }
    return found;
}

// A back office with the demo stores, written to as the back office books, or not.
class Books
{
public:
    Books() : m_office(officeOn(m_dir.path())), db(m_office->databasePath()),
              ledger(QDir(m_dir.path()).filePath(QStringLiteral("pending_bills.db")))
    {
        m_office->close();
        openings = BooksAudit::openingsNow(db);
    }

    // What the audit finds (see placed()).
    QStringList faults() { return placed(BooksAudit::audit(db, ledger, openings)); }
    // What the audit finds of one kind alone.
    QStringList found(const char *kind)
    {
        QStringList lines;
        for (const BooksAudit::Finding &finding : BooksAudit::findings(db, ledger, openings))
            if (finding.kind == QLatin1String(kind))
                lines << finding.text;
        return placed(lines);
    }

    // A bill; with moveAccount, the member's account moves as the back office moves it.
    QString sale(const QString &no, const QString &clientId, const Tenders &t, bool moveAccount = true)
    {
        const double rece = t.rece < 0 ? t.cash + t.bank + t.pre + t.phone : t.rece;
        QJsonArray lines;
        for (const double amount : t.lines.isEmpty() ? QList<double>{t.due} : t.lines)
            lines.append(QJsonObject{{"SaleCount", 1}, {"SaleAmt", amount}, {"AfterAmt", amount}});
        QJsonObject bill{{"SaleNo", no},  {"ClientId", clientId}, {"CashAmt", t.cash}, {"BankAmt", t.bank},
                               {"PreAmt", t.pre}, {"WeChatAmt", t.phone}, {"AlipayAmt", 0},
                               {wire::SaleDocument.amountKey, t.due}, {"ReceAmt", rece}, {"TotalPoints", t.points},
                               {"ProductList", lines}};
        if (kept)
            bill.insert(wire::KeptKey, 1);
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        run(QStringLiteral("INSERT INTO sale_bill(sale_id, contact_id, sale_no, client_id, shift_id,"
                                                  " create_date, fa_rece_amt_cents, cash_cents, bank_cents, pre_cents,"
                                                  " wechat_cents, bill_json, user_id, device_id)"
                                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                   {id, store, no, clientId, period(), when(), bo::cents(t.due), bo::cents(t.cash),
                                    bo::cents(t.bank), bo::cents(t.pre), bo::cents(t.phone), json(bill), user, device});
        booked("sale_bill", "sale_id", id);
        for (int i = 0; i < lines.size(); ++i) {
            const QString lineId = QUuid::createUuid().toString();
            run(QStringLiteral("INSERT INTO sale_line(line_id, sale_id, line_no, sale_count, no_return_count,"
                               " line_json) VALUES (?, ?, ?, 1, 1, ?)"),
                {lineId, id, i + 1, json(lines.at(i).toObject())});
            m_lines[id] << lineId;
        }
        const double shortBy = t.due - rece;
        if (moveAccount && !clientId.isEmpty()) {
            moveMember(clientId, -t.pre, shortBy > 0.005 ? shortBy : 0);
            movePoints(clientId, t.points);
        }
        return id;
    }
    // A return against a bill (saleId empty: a free return), with the keys of more on its
    // document (the return window's discount).
    void refund(const QString &no, const QString &saleId, const QString &clientId, const Tenders &t,
                bool moveAccount = true, const QJsonObject &more = {})
    {
        const double rece = t.rece < 0 ? t.cash + t.bank + t.pre : t.rece;
        QJsonObject document{{"ReturnNo", no}, {"CashAmt", t.cash}, {"BankAmt", t.bank}, {"PreAmt", t.pre},
                             {wire::ReturnDocument.amountKey, t.due}, {"ReceAmt", rece}, {"TotalPoints", t.points}};
        if (kept)
            document.insert(wire::KeptKey, 1);
        put(document, more);
        const QString returnId = QUuid::createUuid().toString();
        run(QStringLiteral("INSERT INTO sale_return(return_id, contact_id, return_no, sale_id,"
                                                  " client_id, shift_id, create_date, return_amt_cents, return_json, user_id, device_id)"
                                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                   {returnId, store, no, saleId, clientId, period(), when(), bo::cents(t.due), json(document),
                                    user, device});
        booked("sale_return", "return_id", returnId);
        for (auto it = t.back.begin(); it != t.back.end(); ++it) {
            const QString lineId = m_lines.value(saleId).value(it.key() - 1);
            run(QStringLiteral("INSERT INTO return_line(line_id, return_id, sale_line_id, return_count, line_json)"
                               " VALUES (?, ?, ?, 1, ?)"),
                {QUuid::createUuid().toString(), returnId, lineId,
                 json(QJsonObject{{"ReturnCount", 1}, {"AfterAmt", it.value()}, {"RefundAmt", it.value()}})});
            run(QStringLiteral("UPDATE sale_line SET no_return_count = 0 WHERE line_id = ?"), {lineId});
        }
        const double shortBy = t.due - rece;
        if (moveAccount && !clientId.isEmpty()) {
            moveMember(clientId, t.pre + (shortBy > 0.005 ? shortBy : 0), 0);
            movePoints(clientId, -t.points);
        }
    }
    // type: paid 1 in cash, 2 by card, 3 Alipay, 4 WeChat Pay.
    void topUp(const QString &clientId, double amount, double gift, bool moveAccount = true, int type = 1)
    {
        const QString id = QUuid::createUuid().toString();
        run(QStringLiteral("INSERT INTO client_receive(receive_id, receive_no, contact_id, client_id,"
                                                  " amt_cur_receive_cents, fav_amt_cents, top_up_type, shift_id, create_date,"
                                                  " receive_json, create_user_id, device_id)"
                                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '{}', ?, ?)"),
                                   {id, QStringLiteral("CZ%1").arg(++m_topUps), Store, clientId,
                                    bo::cents(amount), bo::cents(gift), type, period(), when(), user, device});
        booked("client_receive", "receive_id", id);
        if (moveAccount)
            moveMember(clientId, amount + gift, 0);
    }
    // Paid in (pre_amt_cents) and owed (rece_amt_cents) moved by hand, then kept as one balance:
    // what she holds and what she owes follow from its sign.
    void moveMember(const QString &clientId, double paidIn, double owed)
    {
        run(QStringLiteral("UPDATE client SET pre_amt_cents = pre_amt_cents + ?, rece_amt_cents = rece_amt_cents + ?"
                                                  " WHERE client_id = ?"),
                                   {bo::cents(paidIn), bo::cents(owed), clientId});
        run(QStringLiteral("UPDATE client SET pre_amt_cents = CASE WHEN pre_amt_cents > rece_amt_cents"
                           " THEN pre_amt_cents - rece_amt_cents ELSE 0 END,"
                           " rece_amt_cents = CASE WHEN rece_amt_cents > pre_amt_cents"
                           " THEN rece_amt_cents - pre_amt_cents ELSE 0 END WHERE client_id = ?"),
            {clientId});
    }
    void movePoints(const QString &clientId, int points)
    {
        run(QStringLiteral("UPDATE client SET total_points = total_points + ? WHERE client_id = ?"), {points, clientId});
    }
    // The login period the next document is booked in: the one opened last, else one of its
    // store open since long before.
    QString period()
    {
        if (!shift.isEmpty())
            return shift;
        if (!m_periods.contains(store)) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            run(QStringLiteral("INSERT INTO user_shift(shift_id, contact_id, user_id, device_id, start_date)"
                               " VALUES (?, ?, 'cashier', 'till', '2000-01-01 00:00:00')"),
                {id, store});
            m_periods.insert(store, id);
        }
        return m_periods.value(store);
    }
    // A login period begins: the documents that follow are booked in it.
    void openPeriod(const QString &start)
    {
        shift = QUuid::createUuid().toString(QUuid::WithoutBraces);
        run(QStringLiteral("INSERT INTO user_shift(shift_id, contact_id, user_id, device_id, start_date)"
                           " VALUES (?, ?, 'cashier', 'till', ?)"),
            {shift, store, start});
    }
    // The period is handed over with the office's figures (the keys not given are 0) and what
    // the counter posted.
    void handOver(const QString &at, const QJsonObject &figures, double totalCash, double recharge)
    {
        run(QStringLiteral("UPDATE user_shift SET end_date = ?, total_cash_amt_cents = ?, recharge_amt_cents = ?"
                           " WHERE shift_id = ?"),
            {at, bo::cents(totalCash), bo::cents(recharge), shift});
        run(QStringLiteral("INSERT INTO shift_handover(shift_id, handed_at, total_cash_amt_cents, recharge_amt_cents,"
                           " figures_json) VALUES (?, ?, ?, ?, ?)"),
            {shift, at, bo::cents(totalCash), bo::cents(recharge), json(figures)});
        booked("shift_handover", "shift_id", shift, at);
    }
    // The books keep the office's booking order: the columns are added where the office's
    // books do not have them, and each document written here is booked next, at its date (or
    // at booking, where set: a kept document lands later than it was settled).
    void keepBookingOrder()
    {
        for (const char *table : {"sale_bill", "sale_return", "client_receive", "shift_handover"})
            if (!ordered(table)) {
                // Schema through the office's connection: a statement without values.
                bo::Connection schema(QStringLiteral("books-order-") + QUuid::createUuid().toString(), db);
                try {
                    schema.run(QStringLiteral("ALTER TABLE %1 ADD COLUMN book_seq INTEGER").arg(QLatin1String(table)));
                    schema.run(QStringLiteral("ALTER TABLE %1 ADD COLUMN booked_at TEXT").arg(QLatin1String(table)));
                } catch (const bo::DbFault &fault) {
                    QTest::qFail(qPrintable(QStringLiteral("not written: ") + fault.what), __FILE__, __LINE__);
                }
            }
    }
    bool ordered(const char *table = "sale_bill")
    {
        return peek().columnsOf(QLatin1String(table)).contains(QStringLiteral("book_seq"));
    }
    // The document of that id booked next, where the books keep the booking order and the
    // office did not book it itself.
    void booked(const char *table, const char *idColumn, const QString &id, const QString &at = QString())
    {
        if (!ordered(table))
            return;
        const QString stamp = !at.isEmpty()        ? at + QStringLiteral(".000")
                              : !booking.isEmpty() ? booking
                              : !date.isEmpty()    ? date + QStringLiteral(".000")
                                                   : QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        const qint64 next = value(QStringLiteral("SELECT max(s) FROM (SELECT max(book_seq) AS s FROM sale_bill UNION ALL"
                                                 " SELECT max(book_seq) FROM sale_return UNION ALL SELECT max(book_seq)"
                                                 " FROM client_receive UNION ALL SELECT max(book_seq) FROM shift_handover) AS seqs"))
                                .toLongLong()
            + 1;
        run(QStringLiteral("UPDATE %1 SET book_seq = ?, booked_at = ? WHERE %2 = ? AND book_seq IS NULL")
                .arg(QLatin1String(table), QLatin1String(idColumn)),
            {next, stamp, id});
    }
    // A kept sale the back office refused with that reason.
    void keptAndRefused(const QString &message)
    {
        PendingBills kept(ledger);
        const QString key = PendingBills::newClientKey();
        QVERIFY(kept.keep(QJsonObject{{wire::BillKey, key}, {"ContactId", store}, {"DeviceId", device}, {"UserId", user},
                                      {"ClientId", Member}, {"PreAmt", 12.5},
                                      {wire::SaleDocument.amountKey, 12.5}, {"ProductList", QJsonArray{QJsonObject{}}}}));
        QVERIFY(kept.setState(key, PendingBills::State::Refused, message));
    }

    // The office's record of a kept bill of `clientId` it refused as it landed (next in the
    // booking order), spending `pre` from stored value and owing `owed`; its key.
    QString officeRefused(const QString &clientId, const QString &cause, double pre, double owed)
    {
        const QString key = PendingBills::newClientKey();
        const qint64 next = value(QStringLiteral("SELECT max(s) FROM (SELECT max(book_seq) AS s FROM sale_bill UNION ALL"
                                                 " SELECT max(book_seq) FROM sale_return UNION ALL SELECT max(book_seq)"
                                                 " FROM client_receive UNION ALL SELECT max(book_seq) FROM shift_handover)"
                                                 " AS seqs"))
                                .toLongLong()
            + 1;
        const QJsonObject bill{{wire::BillKey, key}, {"ClientId", clientId}, {"PreAmt", pre}, {"ReceAmt", pre},
                               {wire::SaleDocument.amountKey, pre + owed}, {wire::KeptKey, 1}};
        run(QStringLiteral("INSERT INTO refused_document(contact_id, kind, client_key, cause, content_digest, client_id,"
                           " document_json, book_seq, booked_at) VALUES (?, 'sale', ?, ?, '', ?, ?, ?, ?)"),
            {store, key, cause, clientId, QString::fromUtf8(QJsonDocument(bill).toJson(QJsonDocument::Compact)), next,
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))});
        return key;
    }
    // The counter's ledger holding a kept sale under that key, refused with that reason.
    void ledgerRefused(const QString &key, const QString &message)
    {
        PendingBills kept(ledger);
        QVERIFY(kept.keep(QJsonObject{{wire::BillKey, key}, {"ContactId", store}, {"DeviceId", device}, {"UserId", user},
                                      {"ClientId", Member}, {"PreAmt", 8},
                                      {wire::SaleDocument.amountKey, 8}, {"ProductList", QJsonArray{QJsonObject{}}}}));
        QVERIFY(kept.setState(key, PendingBills::State::Refused, message));
    }

    // Writes the office's tables by hand, as a fault of the office or the office's staff would.
    void run(const QString &sql, const QVariantList &values = {})
    {
        if (!peek().exec(sql, values))
            QTest::qFail(qPrintable(QStringLiteral("not written: ") + sql), __FILE__, __LINE__);
    }
    QVariant value(const QString &sql, const QVariantList &values = {}) { return peek().value(sql, values); }
    // The first column of every row.
    QVariantList column(const QString &sql, const QVariantList &values = {})
    {
        QVariantList out;
        for (const QVariantList &row : peek().rows(sql, values))
            out << row.value(0);
        return out;
    }
    // Sets keys (paths into the document, see FilePeek::setJsonKey) of the JSON document in
    // column of the rows of table whose idColumn is one of ids, as a faulty writer would.
    void setJson(const char *table, const char *idColumn, const char *column, const QVariantList &ids,
                 const QJsonObject &keys)
    {
        QVERIFY2(!ids.isEmpty() && !ids.contains(QVariant()) && !ids.contains(QString()),
                 qPrintable(QStringLiteral("no row of %1 to write").arg(QLatin1String(table))));
        for (auto it = keys.begin(); it != keys.end(); ++it)
            peek().setJsonKey(QLatin1String(table), QLatin1String(idColumn), QLatin1String(column), it.key(),
                              it.value(), ids);
    }
    // The number at key of the JSON document in column, in SQL on the books' engine: its one
    // placeholder takes jsonKey(key).
    QString jsonNumber(const QString &column) { return peek().json(column); }
    QVariant jsonKey(const char *key) { return peek().jsonKey(key); }
    // The lines of a return that take back count pieces (ReturnCount in their document).
    QVariantList returnLines(const QString &returnId, int count)
    {
        return column(QStringLiteral("SELECT line_id FROM return_line WHERE return_id = ? AND %1 = ?")
                          .arg(jsonNumber(QStringLiteral("line_json"))),
                      {returnId, jsonKey("ReturnCount"), count});
    }
    // Asks the back office as the counter does; the answer's data.
    QJsonValue ask(const wire::KnownRequest &request, const QJsonObject &params)
    {
        const QJsonObject reply = QJsonDocument::fromJson(m_office
                                                              ->post(QLatin1String(request.service),
                                                                     QLatin1String(request.method), json(params),
                                                                     QLatin1String(request.route))
                                                              .toUtf8())
                                      .object();
        if (!ServerReply::isSuccess(reply))
            QTest::qFail(qPrintable(QStringLiteral("%1 refused: %2")
                                        .arg(QLatin1String(request.method), reply.value(wire::MessageKey).toString())),
                         __FILE__, __LINE__);
        return reply.value(wire::DataKey);
    }

private:
    template <typename T>
    static QString json(const T &object) { return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)); }
    FilePeek &peek()
    {
        if (!m_peek)
            m_peek.reset(new FilePeek(db));
        return *m_peek;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<EmbeddedBackOffice> m_office;
    std::unique_ptr<FilePeek> m_peek;
    QHash<QString, QStringList> m_lines;   // each bill's line rows, in order
    QHash<QString, QString> m_periods;     // a store's period for documents booked outside any other
    int m_topUps = 0;

public:
    const QString db;
    const QString ledger;
    BooksAudit::Openings openings;
    QString store = Store;   // the store the next documents are booked in
    QString shift;           // the login period they are booked in
    QString date;            // and when ("": now)
    QString booking;         // when the office booked them, where kept apart ("": at their date)
    bool kept = false;       // the counter kept them while the office was away, and posts them now
    QString user = QStringLiteral("cashier"), device = QStringLiteral("till");   // the till that posted them

private:
    // Now as SQLite's datetime('now') gives it, where no date is set.
    QString when() const
    {
        return date.isEmpty() ? QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : date;
    }
};


// A day at store001's counter, booked through the back office's own requests as the counter
// posts them. A period handed over: a guest's bill of gum (S0) and a top-up with a gift
// (T1). The period after it, open: a part of S0 back (R0); a guest's bill of 100.00 in cash
// (S1) and a part of 20.00 back (R1); a member's bill paid in cash and stored value (S2)
// and a part back the same way (R2); a bill of 孙悦, who holds nothing, left owing (S3) back
// whole, the debt cleared (R3); a guest's bill of two lines (S4) back whole (R4); a member's bill giving
// points (S5); a free return of two lines (R5); a top-up (T2); a guest's bill of water (S6).
// And a bill of the chain store's counter (B).
// The names stand for the documents' numbers in what the audit says ({S1}), and for their
// ids in the faults planted; {H1} and {P1} are the handover's time and its period's start.
class Day
{
public:
    // With whole false, no document yet: the test books its own through the counter's steps.
    explicit Day(Books &books, bool whole = true) : m_books(books)
    {
        if (!whole)
            return;
        open();
        sell("S0", {}, {{"6906789012347", 5}}, 7.50);
        topUp("T1", 100, 20);
        handOver("H1", "P1");
        open();
        giveBack("R0", "S0", {}, {{1, 1, 1.50}}, 1.50);
        sell("S1", {}, {{"6902345678903", 11}, {"6901234567892", 10}, {"6902345678910", 1}, {"6904567890125", 4}}, 100);
        giveBack("R1", "S1", {}, {{1, 10, 20}}, 20);
        sell("S2", Member, {{"6902345678903", 15}}, 20, 10, 0, 3);
        giveBack("R2", "S2", Member, {{1, 6, 12}}, 8, 4, 0, 1);
        sell("S3", Sun, {{"6902345678903", 2}}, 1, 0, 3);
        giveBack("R3", "S3", Sun, {{1, 2, 4}}, 1, 0, 3);
        sell("S4", {}, {{"6901234567892", 3}, {"6906789012347", 2}}, 12);
        giveBack("R4", "S4", {}, {{1, 3, 9}, {2, 2, 3}}, 12);
        sell("S5", Member, {{"6901234567892", 15}}, 45, 0, 0, 4);
        freeReturn("R5", {{"6911000000027", 1, 72}, {"6905678901236", 1, 12.8}}, 84.80);
        topUp("T2", 50, 0);
        sell("S6", {}, {{"6902345678903", 5}}, 10);
        // A bill of the chain store's counter, for a return pointed at it.
        m_counter = QJsonObject{
            {"ContactId", Branch},
            {"UserId", books.value(QStringLiteral("SELECT user_id FROM app_user WHERE contact_id = ? AND kind = 2"
                                                  " ORDER BY login_name LIMIT 1"),
                                   {Branch})
                           .toString()},
            {"DeviceId",
             books.value(QStringLiteral("SELECT device_id FROM device WHERE contact_id = ? LIMIT 1"), {Branch}).toString()}};
        open();
        sell("B", {}, {{"6902345678903", 4}}, 8);
        names.insert(QStringLiteral("branch till"), m_counter.value("DeviceId").toString());
        // Where the chain store's counter posts, as the findings name it.
        names.insert(QStringLiteral("branch"), QStringLiteral("store %1, till %2, cashier %3")
                                                   .arg(Branch, m_counter.value("DeviceId").toString(),
                                                        m_counter.value("UserId").toString()));
        names.insert(QStringLiteral("today"), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    }

    // What the audit is expected to say, the names replaced by the numbers.
    QStringList said(QStringList lines) const
    {
        for (auto it = names.begin(); it != names.end(); ++it)
            lines.replaceInStrings(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
        for (auto it = ids.begin(); it != ids.end(); ++it)
            lines.replaceInStrings(QStringLiteral("{id ") + it.key() + QLatin1Char('}'), it.value());
        return lines;
    }
    QString id(const char *name) const { return ids.value(QLatin1String(name)); }

    QHash<QString, QString> names;
    QHash<QString, QString> ids;

    struct Sold { const char *barCode; double count; };
    struct Back { int line; double count; double amount; };          // a line of the bill, as many, refunded
    struct Free { const char *barCode; double count; double amount; };   // a line without a bill

private:
    QJsonObject counter() const { return m_counter; }
    static QString key() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

public:

    // The product and unit of a barcode of the store, and its price.
    QJsonObject product(const char *barCode) const
    {
        const QString code = QLatin1String(barCode);
        const auto field = [&](const char *column) {
            return m_books.value(QStringLiteral("SELECT %1 FROM product_unit u JOIN product p ON p.contact_id = u.contact_id"
                                                " AND p.product_id = u.product_id WHERE u.contact_id = ? AND u.bar_code = ?")
                                     .arg(QLatin1String(column)),
                                 {m_counter.value("ContactId").toString(), code});
        };
        return QJsonObject{{"ProductId", field("u.product_id").toString()}, {"UnitId", field("u.unit_id").toString()},
                           {"ProductName", field("p.product_name").toString()}, {"BarCode", code},
                           {"price", field("u.sale_price_cents / 100.0").toDouble()}};
    }
    void open()
    {
        m_books.shift = m_books.ask(wire::request::StartUserShiftInfo, counter()).toString();
    }
    // A bill at the catalogue's prices, each line taking its subtotal; paid as given, the
    // rest owed by the member.
    void sell(const char *name, const QString &member, const QList<Sold> &sold, double cash, double pre = 0,
              double owed = 0, int points = 0)
    {
        QJsonArray lines;
        double amount = 0;
        for (const Sold &s : sold) {
            QJsonObject line = product(s.barCode);
            const double price = line.take(QStringLiteral("price")).toDouble();
            const double subtotal = CheckoutMath::money(price * s.count);
            put(line, {{"SalePrice", price}, {"DiscountPrice", price}, {"SaleCount", s.count}, {"SaleAmt", subtotal},
                       {"AfterAmt", subtotal}, {"AfterPrice", price}, {"DiscountRate", 100.0}, {"PointRule", 10.0}});
            line.insert(QStringLiteral("FavType"), QStringLiteral("0"));
            lines.append(line);
            amount += subtotal;
        }
        QJsonObject bill = counter();
        const double due = CheckoutMath::money(amount);
        put(bill, {{"SaleAmt", due}, {wire::SaleDocument.amountKey, due}, {"ReceAmt", CheckoutMath::money(due - owed)}, {"CashAmt", cash},
                   {"BankAmt", 0.0}, {"PreAmt", pre}, {"AlipayAmt", 0.0}, {"WeChatAmt", 0.0}, {"GivechangeAmt", -owed},
                   {"FractionAmt", 0.0}, {"DisAmt", 0.0}, {"DiscountRate", 100.0}, {"TotalPoints", double(points)}});
        bill.insert(QStringLiteral("ClientId"), member);
        bill.insert(QStringLiteral("payType"), QString(pre > 0 ? "3" : "") + (cash > 0 ? "1" : ""));
        bill.insert(wire::BillKey, key());
        bill.insert(QStringLiteral("ProductList"), lines);
        keptMark(bill);
        const QJsonObject booked = m_books.ask(wire::requestOf(wire::SaleDocument), bill).toObject();
        names.insert(QLatin1String(name), booked.value(wire::SaleDocument.numberKey).toString());
        ids.insert(QLatin1String(name), booked.value(wire::SaleDocument.idKey).toString());
    }
    // A return of lines of a bill, refunded in cash and stored value, the rest onto the
    // member's account.
    void giveBack(const char *name, const char *bill, const QString &member, const QList<Back> &back, double cash,
                  double pre = 0, double onAccount = 0, int points = 0)
    {
        const QString saleId = ids.value(QLatin1String(bill));
        QJsonArray lines;
        for (const Back &b : back) {
            const auto sold = [&](const char *column) {
                return m_books.value(QStringLiteral("SELECT %1 FROM sale_line WHERE sale_id = ? AND line_no = ?")
                                         .arg(QLatin1String(column)),
                                     {saleId, b.line});
            };
            const QJsonObject line = QJsonDocument::fromJson(sold("line_json").toString().toUtf8()).object();
            lines.append(returnLine(QJsonObject{{"Id", sold("line_id").toString()}, {"ProductId", line.value("ProductId")},
                                                {"UnitId", line.value("UnitId")}, {"ProductName", line.value("ProductName")},
                                                {"BarCode", line.value("BarCode")}, {"PointRule", line.value("PointRule")},
                                                {"DiscountPrice", line.value("DiscountPrice")}},
                                    b.count, b.amount));
        }
        book(name, saleId, member, lines, cash, pre, onAccount, points);
    }
    // Goods taken back without their bill, refunded in cash.
    void freeReturn(const char *name, const QList<Free> &back, double cash)
    {
        QJsonArray lines;
        for (const Free &f : back) {
            QJsonObject line = product(f.barCode);
            line.remove(QStringLiteral("price"));
            line.insert(QStringLiteral("PointRule"), 10.0);   // the goods earn points at the store's rule
            lines.append(returnLine(line, f.count, f.amount));
        }
        book(name, QString(), QString(), lines, cash, 0, 0, 0);
    }
    static QJsonObject returnLine(QJsonObject line, double count, double amount)
    {
        line.insert(QStringLiteral("ReturnCount"), count);
        line.insert(QStringLiteral("ReturnPrice"), CheckoutMath::money(amount / count));
        line.insert(QStringLiteral("ReturnAmt"), amount);
        line.insert(QStringLiteral("AfterAmt"), amount);
        return line;
    }
    void book(const char *name, const QString &saleId, const QString &member, const QJsonArray &lines, double cash,
              double pre, double onAccount, int points)
    {
        double amount = 0;
        for (const QJsonValue &line : lines)
            amount += line.toObject().value(QStringLiteral("ReturnAmt")).toDouble();
        QJsonObject document = counter();
        const double due = CheckoutMath::money(amount);
        put(document, {{"ReturnAmt", due}, {wire::ReturnDocument.amountKey, due}, {"ReceAmt", CheckoutMath::money(due - onAccount)},
                       {"CashAmt", cash}, {"BankAmt", 0.0}, {"PreAmt", pre}, {"FractionAmt", 0.0}, {"DiscountRate", 100.0},
                       {"TotalPoints", double(points)}});
        document.insert(QStringLiteral("SaleId"), saleId);
        document.insert(QStringLiteral("ClientId"), member);
        document.insert(QStringLiteral("payType"), QString(pre > 0 ? "13" : "1"));
        document.insert(wire::BillKey, key());
        document.insert(QStringLiteral("ProductList"), lines);
        keptMark(document);
        const QJsonObject booked = m_books.ask(wire::requestOf(wire::ReturnDocument), document).toObject();
        names.insert(QLatin1String(name), booked.value(wire::ReturnDocument.numberKey).toString());
        ids.insert(QLatin1String(name), booked.value(wire::ReturnDocument.idKey).toString());
    }
    // A top-up of the member 张敏 in cash.
    void topUp(const char *name, double amount, double gift)
    {
        QJsonObject receipt = counter();
        receipt.remove(QStringLiteral("UserId"));
        receipt.insert(QStringLiteral("CreateUserId"), ShiftOffice::Cashier);
        receipt.insert(QStringLiteral("ClientId"), Member);
        receipt.insert(wire::TopUpDocument.amountKey, amount);
        receipt.insert(QStringLiteral("FavAmt"), gift);
        receipt.insert(QStringLiteral("TopUpType"), 1);
        receipt.insert(wire::ReceiveKey, key());
        keptMark(receipt);
        const QJsonObject booked =
            m_books.ask(wire::requestOf(wire::TopUpDocument), receipt).toObject();
        names.insert(QLatin1String(name), booked.value(wire::TopUpDocument.numberKey).toString());
        ids.insert(QLatin1String(name), booked.value(wire::TopUpDocument.idKey).toString());
    }
    // The period handed over as the counter hands it over: the cash of the summary and of the
    // top-ups, and the top-ups.
    void handOver(const char *name, const char *period)
    {
        QJsonObject asked = counter();
        asked.insert(QStringLiteral("Type"), QStringLiteral("2"));
        const QJsonObject summary = m_books.ask(wire::request::QueryTotalSaleDetail, asked).toObject();
        asked.insert(QStringLiteral("TotalCashAmt"),
                     summary.value("CashAmt").toDouble() + summary.value("PreCashAmt").toDouble());
        asked.insert(QStringLiteral("RechargeAmt"), summary.value("ClientTopUpAmt"));
        m_books.ask(wire::request::UserShift, asked);
        const auto date = [&](const char *column) {
            return m_books.value(QStringLiteral("SELECT %1 FROM shift_handover h JOIN user_shift s ON s.shift_id = h.shift_id"
                                                " WHERE h.shift_id = ?")
                                     .arg(QLatin1String(column)),
                                 {m_books.shift})
                .toString()
                .replace(QLatin1Char('T'), QLatin1Char(' '));
        };
        names.insert(QLatin1String(name), date("h.handed_at"));
        names.insert(QLatin1String(period), date("s.start_date"));
        ids.insert(QLatin1String(period), m_books.shift);
    }

    // The documents that follow were settled at that time and kept by the counter while the
    // office was away: it posts them now, from its ledger. Empty: settled and posted at once.
    QString keptSince;
    void keptMark(QJsonObject &document) const
    {
        if (keptSince.isEmpty())
            return;
        document.insert(wire::SettleTimeKey, keptSince);
        document.insert(wire::KeptKey, 1);
    }

    Books &m_books;
    // The counter the documents are posted from: store001's cashier 1001 unless changed.
    QJsonObject m_counter{{"ContactId", Store}, {"UserId", ShiftOffice::Cashier}, {"DeviceId", ShiftOffice::Device}};
};

using Booking = std::function<void(Books &)>;
// A fault planted into a day, or a day's own steps: the same kind of thing.
using Steps = std::function<void(Books &, Day &)>;
using Plant = Steps;

} // namespace

Q_DECLARE_METATYPE(Booking)
Q_DECLARE_METATYPE(Steps)

class TestBooksAudit : public QObject
{
    Q_OBJECT
private slots:
    void booksThatAddUp();
    void eachRuleBrokenOnce_data();
    void eachRuleBrokenOnce();
    void plantedIntoADay_data();
    void plantedIntoADay();
    void keptDocumentsLandingLate_data();
    void keptDocumentsLandingLate();
    void keptDocumentsThroughTheOffice_data();
    void keptDocumentsThroughTheOffice();
    void clearingsAsTheOfficeBooksThem_data();
    void clearingsAsTheOfficeBooksThem();
    void keptBeyondTheAccount_data();
    void keptBeyondTheAccount();
    void keptRefusedAsTheyLanded_data();
    void keptRefusedAsTheyLanded();
    void demoDataOnTheFirstStart();
    void closingAuditThatCannotReadFails();
    void stockMovesOnlyWithItsDocuments();
};

// A day that adds up: cash with its change already off, a split of cash and card, a member
// paying from stored value and owing the rest, a phone payment; returns in parts to the
// cent, a member's refund to stored value and a short refund put on the account; stored
// value back as cash where the refund dialog cannot keep it apart (a return without the
// member, the chain edition), and onto the account where its two rows hold cash and card; a top-up with a gift; a
// kept bill refused for a reason the counter could not know.
void TestBooksAudit::booksThatAddUp()
{
    Books books;
    books.sale("XS1", "", {7.5, 0, 0, 0, 7.5});
    const QString split = books.sale("XS2", "", {5, 7, 0, 0, 12});
    books.topUp(Sun, 20, 0);
    const QString member = books.sale("XS3", Sun, {5, 0, 20, 0, 30});   // her card spent, she owes 5.00
    const QString thirds = books.sale("XS4", "", {8, 0, 0, 0, 8});
    const QString phone = books.sale("XS5", Member, {0, 0, 0, 9.9, 9.9});
    books.refund("TH1", split, "", {2.5, 3.5, 0, 0, 6});
    books.refund("TH2", split, "", {2.5, 3.5, 0, 0, 6});
    for (const char *no : {"TH3", "TH4"})
        books.refund(no, thirds, "", {2.66, 0, 0, 0, 2.66});
    books.refund("TH5", thirds, "", {2.68, 0, 0, 0, 2.68});
    books.refund("TH6", member, Sun, {0, 0, 20, 0, 20});   // clears her 5.00, the rest stored value
    books.refund("TH7", member, Sun, {1, 0, 0, 0, 5, 1});   // 4.00 put on the account
    books.refund("TH8", phone, Member, {0, 0, 9.9, 0, 9.9});
    books.refund("TH9", "", "", {3, 0, 0, 0, 3});   // a free return
    const QString cashOfAMember = books.sale("XS6", Member, {6, 0, 0, 0, 6});
    books.refund("TH10", cashOfAMember, Member, {4, 0, 0, 0, 4});
    books.refund("TH11", cashOfAMember, Member, {2, 0, 0, 0, 2});
    const QString three = books.sale("XS7", Member, {5, 7, 10, 0, 22});
    books.refund("TH12", three, Member, {5, 7, 0, 0, 22, 12});   // two rows, the stored value onto the account
    const QString noMember = books.sale("XS8", Member, {5, 0, 5, 0, 10});
    books.refund("TH13", noMember, "", {10, 0, 0, 0, 10});
    books.store = Branch;
    const QString chain = books.sale("XS9", BranchMember, {0, 0, 8, 0, 8});
    books.refund("TH14", chain, BranchMember, {8, 0, 0, 0, 8});
    books.store = Store;
    books.topUp(Member, 100, 20);
    books.keptAndRefused(QStringLiteral("单据号已使用，内容与已保存的销售单不同"));
    // Points: a bill back whole in two parts takes back all it gave.
    const QString pointed = books.sale("XS10", Member, {9, 0, 0, 0, 9, -1, 2, {4.5, 4.5}});
    books.refund("TH15", pointed, Member, {4.5, 0, 0, 0, 4.5, -1, 1, {}, {{1, 4.5}}});
    books.refund("TH16", pointed, Member, {4.5, 0, 0, 0, 4.5, -1, 1, {}, {{2, 4.5}}});
    // A bill left owing on the account comes back onto it, in two parts: the debt cleared.
    const QString owed = books.sale("XS11", Wang, {1, 0, 0, 0, 4});   // owes 3.00
    books.refund("TH17", owed, Wang, {0, 0, 0, 0, 2, 0});   // 2.00 onto the account
    books.refund("TH18", owed, Wang, {1, 0, 0, 0, 2, 1});   // 1.00 onto it, 1.00 in cash
    // A bill of every tender and a debt back whole in two parts: each the way it was paid.
    books.topUp(Wang, 10, 0);
    const QString tenders = books.sale("XS12", Wang, {5, 7, 10, 0, 25, 22, 0, {10, 15}});   // owes 3.00
    books.refund("TH21", tenders, Wang, {2, 3, 4, 0, 10, 9, 0, {}, {{1, 10}}});   // 5.00 onto the account, 3.00 clearing
    books.refund("TH22", tenders, Wang, {3, 4, 6, 0, 15, 13, 0, {}, {{2, 15}}});
    // A member's cash taken back onto her account, her own choice.
    const QString chosen = books.sale("XS14", Member, {10, 0, 0, 0, 10});
    books.refund("TH24", chosen, Member, {1, 0, 0, 0, 10, 1, 0, {}, {{1, 10}}});   // 9.00 onto the account
    // A bill back whole with the return window's own rate gives back less.
    const QString lowered = books.sale("XS13", "", {10, 0, 0, 0, 10});
    books.refund("TH23", lowered, "", {9, 0, 0, 0, 9, -1, 0, {}, {{1, 9}}}, true, {{"DiscountRate", 90}});
    // The same rate typed on a bill sold at it (after the window's mode button, where the
    // rate stands against 100): the goods' take at that rate, no short-changed return.
    const QString atItsRate = books.sale("XS15", "", {10, 0, 0, 0, 10});
    books.setJson("sale_bill", "sale_id", "bill_json", {atItsRate}, {{"DiscountRate", 90}});
    books.refund("TH25", atItsRate, "", {9, 0, 0, 0, 9, -1, 0, {}, {{1, 9}}}, true, {{"DiscountRate", 90}});
    // A login period handed over as its documents add up: every tender, a member's phone
    // payment, a refund partly onto the account (as stored value given back), top-ups in
    // cash with a gift and by card.
    books.openPeriod(QStringLiteral("2026-01-05 08:00:00"));
    books.date = QStringLiteral("2026-01-05 09:00:00");
    const QString all = books.sale("XS20", Member, {10, 3, 5, 2, 20, -1, 2, {2.84, 15.11, 2.05}});
    books.sale("XS21", "", {7.5, 0, 0, 0, 7.5});
    books.refund("TH20", all, Member, {1, 0, 0, 0, 4, 1, 1});   // 3.00 onto the account
    books.topUp(Member, 100, 20, true, 1);
    books.topUp(Member, 50, 0, true, 2);
    books.handOver(QStringLiteral("2026-01-05 12:00:00"),
                   {{"SaleCount", 2}, {"FAReceAmt", 27.5}, {"CashAmt", 16.5}, {"BankAmt", 3}, {"PreAmt", 2},
                    {"WeChatAmt", 2}, {"TotalAmt", 23.5}, {"ReturnCount", 1}, {"ReturnTotalAmt", 4},
                    {"ClientTopUpAmt", 150}, {"ClientGivingAmt", 20}, {"PreCashAmt", 100}, {"PreBankAmt", 50}},
                   116.5, 150);
    QCOMPARE(books.faults(), QStringList());
}

void TestBooksAudit::eachRuleBrokenOnce_data()
{
    QTest::addColumn<Booking>("book");
    QTest::addColumn<QStringList>("faults");
    const QString zhang = QStringLiteral("member 8800001 张敏: ");

    QTest::newRow("tenders short of the bill") << Booking([](Books &b) {
        b.sale("XS1", "", {7.5, 0, 0, 0, 8, 8});
    }) << QStringList{"bill XS1: tenders 7.50 (cash 7.50, card 0.00, stored value 0.00, phone 0.00) but it took 8.00 (due 8.00, arrears 0.00)",
                      "bill XS1: its 1 lines (AfterAmt) add up to 8.00, but the customer paid 7.50 and owed 0.00"};
    QTest::newRow("cash booked with its change") << Booking([](Books &b) {
        b.sale("XS1", "", {20, 0, 0, 0, 7.5, 7.5});
    }) << QStringList{"bill XS1: tenders 20.00 (cash 20.00, card 0.00, stored value 0.00, phone 0.00) but it took 7.50 (due 7.50, arrears 0.00)",
                      "bill XS1: its 1 lines (AfterAmt) add up to 7.50, but the customer paid 20.00 and owed 0.00"};
    QTest::newRow("a guest let owe") << Booking([](Books &b) {
        b.sale("XS1", "", {5, 0, 0, 0, 8});
    }) << QStringList{"bill XS1: tenders 5.00 (cash 5.00, card 0.00, stored value 0.00, phone 0.00) but it took 8.00 (due 8.00, arrears 0.00)",
                      "bill XS1: its 1 lines (AfterAmt) add up to 8.00, but the customer paid 5.00 and owed 0.00"};
    QTest::newRow("parts over the bill") << Booking([](Books &b) {
        const QString id = b.sale("XS1", "", {8, 0, 0, 0, 8});
        b.refund("TH1", id, "", {5, 0, 0, 0, 5});
        b.refund("TH2", id, "", {3.01, 0, 0, 0, 3.01});
    }) << QStringList{"bill XS1 (returns TH1, TH2): gave back 8.01 of the 8.00 it was due",
                      "bill XS1 (returns TH1, TH2): gave back 8.01 in cash of the 8.00 it took in cash"};
    QTest::newRow("a split refunded from cash twice") << Booking([](Books &b) {
        const QString id = b.sale("XS1", "", {5, 7, 0, 0, 12});
        b.refund("TH1", id, "", {5, 1, 0, 0, 6});
        b.refund("TH2", id, "", {5, 1, 0, 0, 6});
    }) << QStringList{"bill XS1 (returns TH1, TH2): gave back 10.00 in cash of the 5.00 it took in cash"};
    QTest::newRow("a member's phone payment back in cash") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {0, 0, 0, 9.9, 9.9});
        b.refund("TH1", id, Member, {9.9, 0, 0, 0, 9.9});
    }) << QStringList{"bill XS1 (returns TH1): gave back 9.90 in cash of the 0.00 it took in cash"};
    QTest::newRow("a card bill back in cash") << Booking([](Books &b) {
        const QString id = b.sale("XS1", "", {0, 10, 0, 0, 10});
        b.refund("TH1", id, "", {10, 0, 0, 0, 10});
    }) << QStringList{"bill XS1 (returns TH1): gave back 10.00 in cash of the 0.00 it took in cash"};
    QTest::newRow("stored value in parts, over the bill") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {0, 0, 10, 0, 10});
        b.refund("TH1", id, Member, {0, 0, 6, 0, 6});
        b.refund("TH2", id, Member, {0, 0, 4.01, 0, 4.01});
    }) << QStringList{"bill XS1 (returns TH1, TH2): gave back 10.01 of the 10.00 it was due",
                      "bill XS1 (returns TH1, TH2): gave back 10.01 to stored value of the 10.00 it took from stored value"};
    QTest::newRow("a member's cash bill back onto stored value") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {10, 0, 0, 0, 10});
        b.refund("TH1", id, Member, {6, 0, 0, 0, 6});
        b.refund("TH2", id, Member, {0, 0, 4, 0, 4});
    }) << QStringList{"bill XS1 (returns TH1, TH2): gave back 4.00 to stored value of the 0.00 it took from stored value"};
    QTest::newRow("a member's stored value back in cash") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {5, 0, 5, 0, 10});
        b.refund("TH1", id, Member, {10, 0, 0, 0, 10});
    }) << QStringList{"bill XS1 (returns TH1): gave back 10.00 in cash of the 5.00 it took in cash"};
    QTest::newRow("three tenders: stored value back in cash") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {5, 7, 10, 0, 22});
        b.refund("TH1", id, Member, {15, 7, 0, 0, 22});
    }) << QStringList{"bill XS1 (returns TH1): gave back 15.00 in cash of the 5.00 it took in cash"};
    QTest::newRow("the chain till: the card back in cash") << Booking([](Books &b) {
        b.store = Branch;
        const QString id = b.sale("XS1", BranchMember, {5, 7, 10, 0, 22});
        b.refund("TH1", id, BranchMember, {17, 5, 0, 0, 22});
    }) << QStringList{QStringLiteral("bill XS1 (store %1, till till, cashier cashier; returns TH1): gave back 17.00 in cash of"
                                     " the 15.00 it took in cash and stored value").arg(Branch)};
    QTest::newRow("without the member: cash and stored value over their part") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {5, 7, 5, 0, 17});
        b.refund("TH1", id, "", {7, 0, 0, 0, 7});
        b.refund("TH2", id, Member, {0, 0, 4, 0, 4});
    }) << QStringList{"bill XS1 (returns TH1, TH2): gave back 11.00 in cash and stored value of the 10.00 they took"};
    QTest::newRow("lines apart from what the bill took") << Booking([](Books &b) {
        b.sale("XS1", "", {17.95, 0, 0, 0, 17.95, -1, 0, {2.85, 15.11}});
    }) << QStringList{"bill XS1: its 2 lines (AfterAmt) add up to 17.96, but the customer paid 17.95 and owed 0.00"};
    QTest::newRow("a bill left owing paid back in cash") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Sun, {0, 0, 0, 0, 2});
        b.refund("TH1", id, Sun, {2, 0, 0, 0, 2});
    }) << QStringList{"bill XS1 (returns TH1): paid out 2.00 in cash and by card of the 0.00 it took (due 2.00, arrears 2.00)",
                      "bill XS1 (returns TH1): gave back 2.00 in cash of the 0.00 it took in cash"};
    QTest::newRow("lines of a bill booked before the books opened") << Booking([](Books &b) {
        b.sale("XS0", "", {17.95, 0, 0, 0, 17.95, -1, 0, {2.85, 15.11}});
        b.openings = BooksAudit::openingsNow(b.db);
        b.sale("XS1", "", {8.55, 0, 0, 0, 8.55, -1, 0, {2.70, 5.86}});
    }) << QStringList{"bill XS1: its 2 lines (AfterAmt) add up to 8.56, but the customer paid 8.55 and owed 0.00"};
    QTest::newRow("a return without the member pools only itself") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {5, 0, 5, 0, 10});
        b.refund("TH1", id, "", {2, 0, 0, 0, 2});
        b.refund("TH2", id, Member, {8, 0, 0, 0, 8});
    }) << QStringList{"bill XS1 (returns TH1, TH2): gave back 8.00 in cash with the member of the 5.00 it took in cash"};
    QTest::newRow("parts taking back more points than the bill gave") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {14, 0, 0, 0, 14, -1, 9});
        b.refund("TH1", id, Member, {10, 0, 0, 0, 10, -1, 7});
        b.refund("TH2", id, Member, {4, 0, 0, 0, 4, -1, 3});
    }) << QStringList{"bill XS1 (returns TH1, TH2): took back 10 of the 9 points it gave"};
    QTest::newRow("a bill back whole leaving a point behind") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {6, 0, 0, 0, 6, -1, 2, {3, 3}});
        b.refund("TH1", id, Member, {3, 0, 0, 0, 3, -1, 1, {}, {{1, 3}}});
        b.refund("TH2", id, Member, {3, 0, 0, 0, 3, -1, 0, {}, {{2, 3}}});
    }) << QStringList{"bill XS1 (returns TH1, TH2): came back whole but took back 1 of the 2 points it gave"};
    QTest::newRow("points moved by no document") << Booking([](Books &b) {
        b.movePoints(Member, 5);
    }) << QStringList{zhang + "1285 points, but opening 1280 + 0 given by bills - 0 taken back by returns = 1280"};
    QTest::newRow("a return's points never taken") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {10, 0, 0, 0, 10, -1, 1});
        b.refund("TH1", id, Member, {10, 0, 0, 0, 10, -1, 1}, false);
    }) << QStringList{zhang + "1281 points, but opening 1280 + 1 given by bills - 1 taken back by returns = 1280"};
    const QString handover = QStringLiteral("handover at 2026-01-05 12:00:00 (period from 2026-01-05 08:00:00, ");
    QTest::newRow("a handover without the refund onto the account") << Booking([](Books &b) {
        b.openPeriod(QStringLiteral("2026-01-05 08:00:00"));
        b.date = QStringLiteral("2026-01-05 09:00:00");
        const QString id = b.sale("XS1", Member, {12, 0, 0, 0, 12});
        b.refund("TH1", id, Member, {1, 0, 0, 0, 12, 1});   // 11.00 onto the account
        b.handOver(QStringLiteral("2026-01-05 12:00:00"),
                   {{"SaleCount", 1}, {"FAReceAmt", 12}, {"CashAmt", 11}, {"TotalAmt", 11}, {"ReturnCount", 1},
                    {"ReturnTotalAmt", 1}},
                   11, 0);
    }) << QStringList{handover + "1 sales, 1 returns): PreAmt 0.00, but its documents give -11.00 (sales 0.00 less returns 11.00)",
                      handover + "1 sales, 1 returns): TotalAmt 11.00, but its documents give 0.00",
                      handover + "1 sales, 1 returns): ReturnTotalAmt 1.00, but its documents give 12.00"};
    QTest::newRow("a sale after the handover") << Booking([](Books &b) {
        b.openPeriod(QStringLiteral("2026-01-05 08:00:00"));
        b.date = QStringLiteral("2026-01-05 09:00:00");
        b.sale("XS1", "", {3, 0, 0, 0, 3});
        b.handOver(QStringLiteral("2026-01-05 12:00:00"),
                   {{"SaleCount", 1}, {"FAReceAmt", 3}, {"CashAmt", 3}, {"TotalAmt", 3}}, 3, 0);
        b.date = QStringLiteral("2026-01-05 12:01:00");
        b.sale("XS2", "", {3, 0, 0, 0, 3});
    }) << QStringList{handover + "2 sales, 0 returns, short by sale XS2): SaleCount 1, but its documents give 2",
                      handover + "2 sales, 0 returns, short by sale XS2): FAReceAmt 3.00, but its documents give 6.00",
                      handover + "2 sales, 0 returns, short by sale XS2): CashAmt 3.00, but its documents give 6.00 (sales 6.00 less returns 0.00)",
                      handover + "2 sales, 0 returns, short by sale XS2): TotalAmt 3.00, but its documents give 6.00",
                      handover + "2 sales, 0 returns, short by sale XS2): posted TotalCashAmt 3.00, but its documents give 6.00"
                                 " (cash 6.00 and top-ups in cash 0.00)",
                      handover + "2 sales, 0 returns, short by sale XS2): sale XS2, settled at 2026-01-05 12:01:00 and booked at"
                                 " 2026-01-05 12:01:00.000, is booked in the period after its handover"};
    QTest::newRow("an account moved by no document") << Booking([](Books &b) {
        b.moveMember(Member, 5, 0);
    }) << QStringList{zhang + "account 505.00, but opening 500.00 + top-ups 0.00 - stored value 0.00 - arrears 0.00 on bills + 0.00 given back by returns = 500.00"};
    QTest::newRow("stored value booked, account untouched") << Booking([](Books &b) {
        b.sale("XS1", Member, {0, 0, 12.5, 0, 12.5}, false);
    }) << QStringList{zhang + "account 500.00, but opening 500.00 + top-ups 0.00 - stored value 12.50 - arrears 0.00 on bills + 0.00 given back by returns = 487.50"};
    QTest::newRow("arrears booked, nothing owed") << Booking([](Books &b) {
        b.moveMember(Member, -500, 0);
        b.openings = BooksAudit::openingsNow(b.db);
        b.sale("XS1", Member, {2, 0, 0, 0, 5}, false);
    }) << QStringList{zhang + "account 0.00, but opening 0.00 + top-ups 0.00 - stored value 0.00 - arrears 3.00 on bills + 0.00 given back by returns = -3.00"};
    QTest::newRow("a refund to stored value never reaching the account") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Member, {0, 0, 12.5, 0, 12.5});
        b.refund("TH1", id, Member, {0, 0, 12.5, 0, 12.5}, false);
    }) << QStringList{zhang + "account 487.50, but opening 500.00 + top-ups 0.00 - stored value 12.50 - arrears 0.00 on bills + 12.50 given back by returns = 500.00"};
    QTest::newRow("a top-up never reaching the account") << Booking([](Books &b) {
        b.topUp(Member, 100, 20, false);
    }) << QStringList{zhang + "account 500.00, but opening 500.00 + top-ups 120.00 - stored value 0.00 - arrears 0.00 on bills + 0.00 given back by returns = 620.00"};
    QTest::newRow("a bill back whole, a cent short") << Booking([](Books &b) {
        const QString id = b.sale("XS1", "", {10, 0, 0, 0, 10, -1, 0, {6, 4}});
        b.refund("TH1", id, "", {9.99, 0, 0, 0, 9.99, -1, 0, {}, {{1, 6}, {2, 3.99}}});
    }) << QStringList{"bill XS1 (returns TH1): came back whole but gave back 9.99 of the 10.00 it was due",
                      "bill XS1 line 2: came back whole but its returns gave back 3.99 of the 4.00 it took"};
    QTest::newRow("a bill left owing back whole, the debt left") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Sun, {1, 0, 0, 0, 4});   // owes 3.00
        b.refund("TH1", id, Sun, {1, 0, 0, 0, 3, 1, 0, {}, {{1, 3}}});
    }) << QStringList{"bill XS1 (returns TH1): came back whole but gave back 3.00 of the 4.00 it was due",
                      "bill XS1 (returns TH1): came back whole but put back onto the account 2.00 of the 3.00 the member owed on it",
                      "bill XS1 line 1: came back whole but its returns gave back 3.00 of the 4.00 it took"};
    // She has nothing stored: the owed part back through the stored-value row goes onto her
    // account, where it clears the 3.00 she owes; booked as clearing nothing, it is named.
    QTest::newRow("the owed part back through the stored-value row, booked as clearing nothing") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Sun, {1, 0, 0, 0, 4});   // owes 3.00
        b.refund("TH1", id, Sun, {1, 0, 3, 0, 4, -1, 0, {}, {{1, 4}}}, true, {{"OwedClearedAmt", 0}});
    }) << QStringList{"return TH1: OwedClearedAmt 0.00, but its documents give 3.00"};
    // More than the bill took from stored value and was owed on it, through the stored-value
    // row: cash the member paid, which the refund dialog keeps apart.
    QTest::newRow("the stored-value row over what the bill took from it and owed") << Booking([](Books &b) {
        const QString id = b.sale("XS1", Sun, {2, 0, 0, 0, 4});   // owes 2.00
        b.refund("TH1", id, Sun, {0, 0, 3, 0, 4, 3, 0, {}, {{1, 4}}});
    }) << QStringList{"bill XS1 (returns TH1): gave back 3.00 to stored value of the 0.00 it took from stored value and the 2.00 owed on it"};
    QTest::newRow("stored value spent beyond what her card held") << Booking([](Books &b) {
        b.sale("XS1", Sun, {0, 0, 5, 0, 5});
    }) << QStringList{"bill XS1: paid 5.00 from stored value where member 8800005's card held 0.00"};
    QTest::newRow("a member let owe while her card held stored value") << Booking([](Books &b) {
        b.sale("XS1", Member, {1, 0, 0, 0, 4});
    }) << QStringList{"bill XS1: let member 8800001 owe 3.00 while her card still held 500.00"};
    QTest::newRow("a handover counting the debt cleared as stored value") << Booking([](Books &b) {
        b.moveMember(Member, -500, 0);   // she has no stored value: what she owes is her debt
        b.openings = BooksAudit::openingsNow(b.db);
        b.openPeriod(QStringLiteral("2026-01-05 08:00:00"));
        b.date = QStringLiteral("2026-01-05 09:00:00");
        const QString id = b.sale("XS1", Member, {1, 0, 0, 0, 4});   // owes 3.00
        b.refund("TH1", id, Member, {1, 0, 0, 0, 4, 1, 0, {}, {{1, 4}}});   // the debt cleared
        b.handOver(QStringLiteral("2026-01-05 12:00:00"),
                   {{"SaleCount", 1}, {"FAReceAmt", 4}, {"PreAmt", -3}, {"TotalAmt", -3}, {"ReturnCount", 1},
                    {"ReturnTotalAmt", 4}},
                   0, 0);
    }) << QStringList{handover + "1 sales, 1 returns): PreAmt -3.00, but its documents give 0.00 (sales 0.00 less returns 0.00)",
                      handover + "1 sales, 1 returns): TotalAmt -3.00, but its documents give 0.00"};
    QTest::newRow("a kept bill refused for the balance") << Booking([](Books &b) {
        b.keptAndRefused(QStringLiteral("会员储值卡余额不足，请改用其他方式付款"));
    }) << QStringList{"kept sale no. 1 (key *, due 12.50, stored value 12.50) refused: 会员储值卡余额不足，请改用其他方式付款"};
    QTest::newRow("a kept bill refused for the stock") << Booking([](Books &b) {
        b.keptAndRefused(QStringLiteral("商品库存不足"));
    }) << QStringList{"kept sale no. 1 (key *, due 12.50, stored value 12.50) refused: 商品库存不足"};
    // Books that keep the office's booking order: it, not the counter's dates, says when a
    // document was booked.
    QTest::newRow("a sale booked after its handover, settled before it") << Booking([](Books &b) {
        b.keepBookingOrder();
        b.openPeriod(QStringLiteral("2026-01-05 08:00:00"));
        b.date = QStringLiteral("2026-01-05 09:00:00");
        b.sale("XS1", "", {3, 0, 0, 0, 3});
        b.handOver(QStringLiteral("2026-01-05 12:00:00"),
                   {{"SaleCount", 1}, {"FAReceAmt", 3}, {"CashAmt", 3}, {"TotalAmt", 3}}, 3, 0);
        b.date = QStringLiteral("2026-01-05 11:00:00");
        b.booking = QStringLiteral("2026-01-05 12:01:00.000");
        b.kept = true;
        b.sale("XS2", "", {3, 0, 0, 0, 3});
    }) << QStringList{handover + "2 sales, 0 returns, short by sale XS2): SaleCount 1, but its documents give 2",
                      handover + "2 sales, 0 returns, short by sale XS2): FAReceAmt 3.00, but its documents give 6.00",
                      handover + "2 sales, 0 returns, short by sale XS2): CashAmt 3.00, but its documents give 6.00 (sales 6.00 less returns 0.00)",
                      handover + "2 sales, 0 returns, short by sale XS2): TotalAmt 3.00, but its documents give 6.00",
                      handover + "2 sales, 0 returns, short by sale XS2): posted TotalCashAmt 3.00, but its documents give 6.00"
                                 " (cash 6.00 and top-ups in cash 0.00)",
                      handover + "2 sales, 0 returns, short by sale XS2): sale XS2, settled at 2026-01-05 11:00:00 and booked at"
                                 " 2026-01-05 12:01:00.000, is booked in the period after its handover"};
    QTest::newRow("a return booked before its bill") << Booking([](Books &b) {
        b.keepBookingOrder();
        const QString id = b.sale("XS1", Member, {5, 0, 0, 0, 5});
        b.refund("TH1", id, Member, {5, 0, 0, 0, 5});
        b.run(QStringLiteral("UPDATE sale_return SET book_seq = 0"));
    }) << QStringList{"return TH1: booked before bill XS1, which it returns"};
    QTest::newRow("a sale booked before its login period began") << Booking([](Books &b) {
        b.keepBookingOrder();
        b.openPeriod(QStringLiteral("2026-01-05 08:00:00"));
        b.date = QStringLiteral("2026-01-05 09:00:00");
        b.booking = QStringLiteral("2026-01-05 07:59:59.000");
        b.sale("XS1", "", {3, 0, 0, 0, 3});
    }) << QStringList{"sale XS1: settled at 2026-01-05 09:00:00, after it was booked at 2026-01-05 07:59:59",
                      "sale XS1 at 2026-01-05 09:00:00 was booked at 2026-01-05 07:59:59.000, before its login period"
                      " began (2026-01-05 08:00:00)"};
    QTest::newRow("a sale of another till in this till's period") << Booking([](Books &b) {
        b.user = QStringLiteral("cashier 2");
        b.sale("XS1", "", {3, 0, 0, 0, 3});
    }) << QStringList{QStringLiteral("sale XS1 (store %1, till till, cashier cashier 2) is in the login period of cashier cashier,"
                                     " till till").arg(Store)};
    // 孙悦 owes 3.00 on a bill; a top-up of 3.00 pays it, booked before the bill came back
    // (the return was settled first, kept, and landed after it): the 3.00 the return put onto
    // her account cleared nothing. Booked as clearing 3.00, it is named.
    QTest::newRow("a kept return after a top-up, booked as clearing the debt the top-up paid") << Booking([](Books &b) {
        b.keepBookingOrder();
        b.date = QStringLiteral("2026-01-05 09:00:00");
        const QString id = b.sale("XS1", Sun, {1, 0, 0, 0, 4});
        b.date = QStringLiteral("2026-01-05 09:10:00");
        b.topUp(Sun, 3, 0);
        b.date = QStringLiteral("2026-01-05 09:05:00");
        b.booking = QStringLiteral("2026-01-05 09:20:00.000");
        b.kept = true;
        b.refund("TH1", id, Sun, {1, 0, 0, 0, 4, 1, 0, {}, {{1, 4}}}, true, {{"OwedClearedAmt", 3}});
    }) << QStringList{"return TH1: OwedClearedAmt 3.00, but its documents give 0.00"};
}

// Kept documents land in the books later than they were settled, after what the office booked
// meanwhile; the office decides each as its books stand when it books it. On books that keep
// the booking order none of these is named.
void TestBooksAudit::keptDocumentsLandingLate_data()
{
    QTest::addColumn<Booking>("book");
    // 孙悦 holds nothing. She owes 3.00 on a bill; a top-up of 3.00 pays it; then a return of
    // the bill, settled before the top-up and kept, lands: its 3.00 onto her account clears
    // nothing, it is stored value.
    QTest::newRow("a kept return booked after a top-up") << Booking([](Books &b) {
        b.date = QStringLiteral("2026-01-05 09:00:00");
        const QString id = b.sale("XS1", Sun, {1, 0, 0, 0, 4});
        b.date = QStringLiteral("2026-01-05 09:10:00");
        b.topUp(Sun, 3, 0);
        b.date = QStringLiteral("2026-01-05 09:05:00");
        b.booking = QStringLiteral("2026-01-05 09:20:00.000");
        b.kept = true;
        b.refund("TH1", id, Sun, {1, 0, 0, 0, 4, 1, 0, {}, {{1, 4}}}, true, {{"OwedClearedAmt", 0}});
    });
    // She owes 3.00 on a bill (1.00 of 4.00 paid). A bill of 2.00 owing 1.00 is settled and
    // kept; the first comes back whole, all 4.00 onto her account: 3.00 clears what she owes,
    // 1.00 is stored value. Then the kept bill lands, paying the 1.00 she holds and owing 1.00
    // (one owing while she held 1.00 the office refuses as it lands).
    QTest::newRow("a kept bill landing after a return") << Booking([](Books &b) {
        b.date = QStringLiteral("2026-01-05 09:00:00");
        const QString id = b.sale("XS1", Sun, {1, 0, 0, 0, 4});
        b.date = QStringLiteral("2026-01-05 09:10:00");
        b.refund("TH1", id, Sun, {0, 0, 0, 0, 4, 0, 0, {}, {{1, 4}}}, true, {{"OwedClearedAmt", 3}});
        b.date = QStringLiteral("2026-01-05 09:05:00");
        b.booking = QStringLiteral("2026-01-05 09:20:00.000");
        b.kept = true;
        b.sale("XS2", Sun, {0, 0, 1, 0, 2});
    });
    // She owes 3.00 on one bill and 2.00 on another. The second comes back whole, kept; the
    // first comes back whole, at once, 4.00 onto her account while she owes 5.00: all of it
    // clears. The kept return lands: 2.00 onto her account, 1.00 of it clears the rest.
    QTest::newRow("a kept return booked after another return") << Booking([](Books &b) {
        b.date = QStringLiteral("2026-01-05 09:00:00");
        const QString first = b.sale("XS1", Sun, {1, 0, 0, 0, 4});
        const QString second = b.sale("XS2", Sun, {0, 0, 0, 0, 2});
        b.date = QStringLiteral("2026-01-05 09:10:00");
        b.refund("TH1", first, Sun, {0, 0, 0, 0, 4, 0, 0, {}, {{1, 4}}}, true, {{"OwedClearedAmt", 4}});
        b.date = QStringLiteral("2026-01-05 09:05:00");
        b.booking = QStringLiteral("2026-01-05 09:20:00.000");
        b.kept = true;
        b.refund("TH2", second, Sun, {0, 0, 0, 0, 2, 0, 0, {}, {{1, 2}}}, true, {{"OwedClearedAmt", 1}});
    });
}

void TestBooksAudit::keptDocumentsLandingLate()
{
    QFETCH(Booking, book);
    Books books;
    books.keepBookingOrder();
    book(books);
    const QStringList found = books.faults();
    if (!found.isEmpty())
        qInfo().noquote() << "the audit says:\n" << found.join(QLatin1Char('\n'));
    QCOMPARE(found, QStringList());
}

void TestBooksAudit::eachRuleBrokenOnce()
{
    QFETCH(Booking, book);
    QFETCH(QStringList, faults);
    Books books;
    book(books);
    QStringList found = books.faults();
    // A kept document's key is made anew each run.
    static const QRegularExpression key(QStringLiteral("key [^,]+,"));
    found.replaceInStrings(key, QStringLiteral("key *,"));
    if (found != faults)
        qInfo().noquote() << "the audit says:\n" << found.join(QLatin1Char('\n'));
    QCOMPARE(found, faults);
}

// Each fault a day's books could carry, planted by hand into the books of a day the back
// office booked itself, one at a time: the day adds up before, and after it the audit names
// the fault. ({S1} stands for the number of the day's document S1, see Day.)
void TestBooksAudit::plantedIntoADay_data()
{
    QTest::addColumn<Plant>("plant");
    QTest::addColumn<QStringList>("faults");
    const QString zhang = QStringLiteral("member 8800001 张敏: ");
    // Its figures short by one document's whole share: the handover names it.
    const QString shortByR0 = QStringLiteral("handover at {H1} (period from {P1}, 1 sales, 1 returns, short by return {R0}): ");
    // What 张敏's top-up T2 says of her account: as the office booked it, read against it as the
    // documents before it in the booking order leave it.
    const QString topUp2 = QStringLiteral("top-up {T2} (member 8800001, her account ");
    // What the audit says of the store's water where its stock and its documents part: 441
    // stand after the day.
    const QString water = QStringLiteral("product 矿泉水 550ml (id %1) stands at 441, but its opening 480 - ")
                              .arg(bo::seededProductId(Store, QStringLiteral("water")));

    QTest::newRow("a line's take moved a cent to another line") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S4")},
                  {{"ProductList[0].AfterAmt", 9.01}, {"ProductList[1].AfterAmt", 2.99}});
        for (const int line : {1, 2})
            b.setJson("sale_line", "line_id", "line_json",
                      b.column(QStringLiteral("SELECT line_id FROM sale_line WHERE sale_id = ? AND line_no = ?"),
                               {day.id("S4"), line}),
                      {{"AfterAmt", line == 1 ? 9.01 : 2.99}});
    }) << QStringList{"bill {S4} line 1: takes 9.01, more than its count and price ask (9.00)",
                      "bill {S4} line 1: came back whole but its returns gave back 9.00 of the 9.01 it took",
                      "bill {S4} line 2: came back whole but its returns gave back 3.00 of the 2.99 it took"};
    QTest::newRow("a part of 20.00 paying out 20.01 of a bill of 100.00 in cash") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_return", "return_id", "return_json", {day.id("R1")}, {{"CashAmt", 20.01}, {"ReceAmt", 20.01}});
    }) << QStringList{"return {R1}: gave back 20.01 (cash 20.01, card 0.00, stored value 0.00, onto the account 0.00),"
                      " but it was due 20.00"};
    QTest::newRow("stored value booked as cash where the bill's cash covers it") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_return", "return_id", "return_json", {day.id("R2")},
                  {{"CashAmt", 12}, {"PreAmt", 0}, {"payType", "1"}, {"PreAccountId", ""}});
    }) << QStringList{zhang + "account 664.00, but opening 500.00 + top-ups 170.00 - stored value 10.00 - arrears 0.00"
                              " on bills + 0.00 given back by returns = 660.00",
                      // The top-up booked after it says what her account held then, by the office's books.
                      topUp2 + "610.00 when it was booked, 660.00 after it): RemainPreAmt 664.00, but what her account"
                               " held after it was 660.00"};
    // What the office could not have written: a key it both booked and refused, a document of a
    // till settled after its retirement, a document settled long after it was booked, a number
    // past its store's own running numbers.
    const QString s1 = QStringLiteral("sale {S1}: ");
    QTest::newRow("a bill booked and refused under one key") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("INSERT INTO refused_document(contact_id, kind, client_key, cause, content_digest, client_id,"
                             " document_json, booked_at) SELECT contact_id, 'sale', client_key, '本店不允许会员欠款', '', '',"
                             " '{}', '2026-01-01 00:00:00' FROM sale_client_key WHERE sale_id = ?"),
              {day.id("S1")});
    }) << QStringList{s1 + "booked under key *, under which the office also refused a document (本店不允许会员欠款)"};
    QTest::newRow("a bill of a till settled after its retirement") << Plant([](Books &b, const Day &) {
        b.run(QStringLiteral("UPDATE device SET retired_at = '2000-01-01 00:00:00' WHERE device_id ="
                             " (SELECT device_id FROM sale_bill WHERE contact_id = ?)"),
              {Branch});
    }) << QStringList{"sale {B} ({branch}): settled after its till was retired at 2000-01-01 00:00:00"};
    QTest::newRow("a bill numbered past its store's running numbers") << Plant([](Books &b, const Day &) {
        b.run(QStringLiteral("UPDATE bill_counter SET last_no = last_no - 1 WHERE contact_id = ? AND kind = 'sale'"),
              {Store});
    }) << QStringList{"sale {S6}: number 7 of day {today} is past its store's own running numbers (at 6 that day)"};
    QTest::newRow("a top-up doubled, the account credited twice") << Plant([](Books &b, Day &day) {
        const QString copy = QStringLiteral("copy-of-T2");
        day.names.insert(QStringLiteral("booked T2"),
                         b.value(QStringLiteral("SELECT booked_at FROM client_receive WHERE receive_id = ?"), {day.id("T2")})
                             .toString()
                             .replace(QLatin1Char('T'), QLatin1Char(' '))
                             .left(19));
        b.run(QStringLiteral("INSERT INTO client_receive(receive_id, receive_no, contact_id, sob_id, client_id,"
                             " amt_cur_receive_cents, fav_amt_cents, top_up_type, device_id, create_user_id, shift_id,"
                             " create_date, receive_json, arrears_cents, remain_pre_amt_cents, arrears_remain_pre_amt_cents)"
                             " SELECT ?, receive_no, contact_id, sob_id, client_id, amt_cur_receive_cents, fav_amt_cents,"
                             " top_up_type, device_id, create_user_id, shift_id, create_date, receive_json,"
                             " arrears_cents, remain_pre_amt_cents, arrears_remain_pre_amt_cents"
                             " FROM client_receive WHERE receive_no = ?"),
              {copy, day.said({"{T2}"}).first()});
        b.setJson("client_receive", "receive_id", "receive_json", {copy}, {{"ReceiveId", copy}});
        b.moveMember(Member, 50, 0);
        // The copy never had a place in the booking order: read as booked before every other.
    }) << QStringList{QStringLiteral("top-up {T2} is booked 2 times (id {id T2}, till %1, cashier %2, booked at"
                                     " {booked T2}; id copy-of-T2, till %1, cashier %2)")
                          .arg(ShiftOffice::Device, ShiftOffice::Cashier),
                      "top-up {T1} (member 8800001, her account 550.00 when it was booked, 670.00 after it): RemainPreAmt"
                      " 620.00, but what her account held after it was 670.00",
                      topUp2 + "664.00 when it was booked, 714.00 after it): RemainPreAmt 664.00, but what her account"
                               " held after it was 714.00"};
    QTest::newRow("a top-up's amount doubled") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE client_receive SET amt_cur_receive_cents = 10000 WHERE receive_no = ?"),
              {day.said({"{T2}"}).first()});
    }) << QStringList{"top-up {T2}: AmtCurReceive 50.00 in its document, 100.00 in its row (amt_cur_receive_cents)",
                      zhang + "account 664.00, but opening 500.00 + top-ups 220.00 - stored value 10.00 - arrears 0.00"
                              " on bills + 4.00 given back by returns = 714.00",
                      topUp2 + "614.00 when it was booked, 714.00 after it): RemainPreAmt 664.00, but what her account"
                               " held after it was 714.00"};
    // The chain store's bill was booked after R1.
    QTest::newRow("a return pointed at another store's bill") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE sale_return SET sale_id = ? WHERE return_id = ?"), {day.id("B"), day.id("R1")});
        b.setJson("sale_return", "return_id", "return_json", {day.id("R1")}, {{"SaleId", day.id("B")}});
    }) << QStringList{"return {R1}: booked before bill {B}, which it returns",
                      "return {R1}: against bill {B} of another store",
                      "return {R1}: takes back goods of bill {S1}, against bill {B}",
                      "bill {B} ({branch}; returns {R1}): gave back 20.00 of the 8.00 it was due",
                      "bill {B} ({branch}; returns {R1}): gave back 20.00 in cash of the 8.00 it took in cash"};
    QTest::newRow("a bill overcharged 1.00 everywhere its money is booked") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE sale_bill SET fa_rece_amt_cents = 1100 WHERE sale_id = ?"), {day.id("S6")});
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S6")},
                  {{wire::SaleDocument.amountKey, 11}, {"ReceAmt", 11}, {"CashAmt", 11}, {"DisAmt", -1}, {"ProductList[0].AfterAmt", 11}});
        b.run(QStringLiteral("UPDATE sale_bill SET cash_cents = 1100 WHERE sale_id = ?"), {day.id("S6")});
        b.setJson("sale_line", "sale_id", "line_json", {day.id("S6")}, {{"AfterAmt", 11}});
    }) << QStringList{"bill {S6} line 1: takes 11.00, more than its count and price ask (10.00)"};
    QTest::newRow("40 points given for 4") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S5")}, {{"TotalPoints", 40}});
        b.movePoints(Member, 36);
    }) << QStringList{"bill {S5}: gave 40 points, but its lines earn 4"};
    QTest::newRow("a free return paying 848.00 for 84.80") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE sale_return SET return_amt_cents = 84800 WHERE return_id = ?"), {day.id("R5")});
        b.setJson("sale_return", "return_id", "return_json", {day.id("R5")},
                  {{wire::ReturnDocument.amountKey, 848}, {"ReceAmt", 848}, {"CashAmt", 848}, {"ReturnAmt", 848}});
    }) << QStringList{"return {R5}: its 2 lines give back 84.80, but it was due 848.00"};
    // Dated in the second of the handover, it was still booked after it.
    QTest::newRow("a return booked in the second of its handover") << Plant([](Books &b, Day &day) {
        b.run(QStringLiteral("UPDATE sale_return SET shift_id = ?, create_date = ? WHERE return_id = ?"),
              {day.id("P1"), day.said({"{H1}"}).first(), day.id("R0")});
        b.setJson("sale_return", "return_id", "return_json", {day.id("R0")}, {{"CreateDate", day.said({"{H1}"}).first()}});
        day.names.insert(QStringLiteral("booked"),
                         b.value(QStringLiteral("SELECT booked_at FROM sale_return WHERE return_id = ?"), {day.id("R0")})
                             .toString());
    }) << QStringList{shortByR0 + "CashAmt 7.50, but its documents give 6.00 (sales 7.50 less returns 1.50)",
                      shortByR0 + "TotalAmt 7.50, but its documents give 6.00",
                      shortByR0 + "ReturnCount 0, but its documents give 1",
                      shortByR0 + "ReturnTotalAmt 0.00, but its documents give 1.50",
                      shortByR0 + "posted TotalCashAmt 107.50, but its documents give 106.00 (cash 6.00 and top-ups in"
                                 " cash 100.00)",
                      shortByR0 + "return {R0}, settled at {H1} and booked at {booked}, is booked in the period after its"
                                 " handover"};

    // A bill back whole (S4: 3 waters at 3.00 and 2 gums at 1.50, R4): two cents short with
    // the return lines at the prices sold is named; with a line priced a cent lower in the
    // return window (its own price says so) it is the cashier's edit.
    QTest::newRow("a bill back whole two cents short, prices as sold") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE sale_return SET return_amt_cents = 1198 WHERE return_id = ?"), {day.id("R4")});
        b.setJson("sale_return", "return_id", "return_json", {day.id("R4")},
                  {{wire::ReturnDocument.amountKey, 11.98}, {"ReceAmt", 11.98}, {"CashAmt", 11.98}});
        b.setJson("return_line", "line_id", "line_json", b.returnLines(day.id("R4"), 2),
                  {{"AfterAmt", 2.98}, {"ReturnAmt", 2.98}});
    }) << QStringList{"bill {S4} (returns {R4}): came back whole but gave back 11.98 of the 12.00 it was due",
                      "bill {S4} line 2: came back whole but its returns gave back 2.98 of the 3.00 it took"};
    QTest::newRow("a bill back whole, a line priced a cent lower in the return window") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE sale_return SET return_amt_cents = 1198 WHERE return_id = ?"), {day.id("R4")});
        b.setJson("sale_return", "return_id", "return_json", {day.id("R4")},
                  {{wire::ReturnDocument.amountKey, 11.98}, {"ReceAmt", 11.98}, {"CashAmt", 11.98}});
        b.setJson("return_line", "line_id", "line_json", b.returnLines(day.id("R4"), 2),
                  {{"AfterAmt", 2.98}, {"ReturnAmt", 2.98}, {"DiscountPrice", 1.49}});
    }) << QStringList{};
    // Goods and their money, line by line.
    QTest::newRow("a sale line's count moved, its amounts kept (10.00 for 4 waters at 2.00)") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S6")}, {{"ProductList[0].SaleCount", 4}});
        b.run(QStringLiteral("UPDATE sale_line SET sale_count = 4, no_return_count = 4 WHERE sale_id = ?"), {day.id("S6")});
        b.setJson("sale_line", "sale_id", "line_json", {day.id("S6")}, {{"SaleCount", 4}});
    }) << QStringList{"bill {S6} line 1: asks 10.00 (SaleAmt) for 4 at 2.00",
                      water + "56 sold + 18 returned + 0 by goods-flow documents = 442: 1 fewer, moved without a document"
                              " (7 documents moved it, the last sale {S6})"};
    QTest::newRow("a sale line's count raised, its amounts kept (12 waters for 22.00)") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S1")}, {{"ProductList[0].SaleCount", 12}});
        b.run(QStringLiteral("UPDATE sale_line SET sale_count = 12, no_return_count = 2 WHERE sale_id = ? AND line_no = 1"),
              {day.id("S1")});
        b.setJson("sale_line", "line_id", "line_json",
                  b.column(QStringLiteral("SELECT line_id FROM sale_line WHERE sale_id = ? AND line_no = 1"), {day.id("S1")}),
                  {{"SaleCount", 12}});
    }) << QStringList{"bill {S1} line 1: asks 22.00 (SaleAmt) for 12 at 2.00",
                      "bill {S1} line 1: its returns gave back 20.00 for 10 of the 12 sold, which took 18.33 of its 22.00",
                      water + "58 sold + 18 returned + 0 by goods-flow documents = 440: 1 more, moved without a document"
                              " (7 documents moved it, the last sale {S6})"};
    QTest::newRow("a return line back 12 of 11 sold") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE return_line SET return_count = 12 WHERE return_id = ?"), {day.id("R1")});
        b.setJson("return_line", "return_id", "line_json", {day.id("R1")}, {{"ReturnCount", 12}});
    }) << QStringList{"bill {S1} line 1: its returns took back 12 of the 11 sold",
                      // Two waters, as many as S3 sold: the audit names the document as much moved.
                      water + "57 sold + 20 returned + 0 by goods-flow documents = 443: 2 fewer, moved without a document"
                              " (as though sale {S3} had moved it twice)"};
    QTest::newRow("a part return booked twice under two numbers") << Plant([](Books &b, const Day &day) {
        const QString copy = QUuid::createUuid().toString(QUuid::WithoutBraces);
        b.run(QStringLiteral("INSERT INTO sale_return(return_id, contact_id, sob_id, return_no, sale_id, user_id, device_id,"
                             " client_id, shift_id, create_date, return_amt_cents, return_json) SELECT ?, contact_id, sob_id,"
                             " 'TH-COPY', sale_id, user_id, device_id, client_id, shift_id, create_date, return_amt_cents,"
                             " return_json FROM sale_return WHERE return_id = ?"),
              {copy, day.id("R1")});
        b.setJson("sale_return", "return_id", "return_json", {copy},
                  {{wire::BillKey, "another key"}, {"ReturnId", copy}, {"ReturnNo", "TH-COPY"}});
        b.run(QStringLiteral("INSERT INTO return_line(line_id, return_id, sale_line_id, product_id, unit_id, return_count,"
                             " line_json) SELECT line_id || '-copy', ?, sale_line_id, product_id, unit_id, return_count,"
                             " line_json FROM return_line WHERE return_id = ?"),
              {copy, day.id("R1")});
    }) << QStringList{"bill {S1} line 1: its returns took back 20 of the 11 sold", "bill {S1} line 1: its returns gave back 40.00 of the 22.00 it took",
                      water + "57 sold + 28 returned + 0 by goods-flow documents = 451: 10 fewer, moved without a document"
                              " (as though return TH-COPY had not moved it)"};
    QTest::newRow("a bill's lines deleted from its document") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S6")}, {{"ProductList", QJsonArray()}});
    }) << QStringList{"bill {S6}: takes 10.00, but its document carries no lines"};
    QTest::newRow("a bill's line rows deleted") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("DELETE FROM sale_line WHERE sale_id = ?"), {day.id("S6")});
    }) << QStringList{"bill {S6} line 1: no line row holds it",
                      water + "52 sold + 18 returned + 0 by goods-flow documents = 446: 5 fewer, moved without a document"
                              " (6 documents moved it, the last return {R3})"};
    // Points.
    QTest::newRow("a return taking back a point more than its lines") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_return", "return_id", "return_json", {day.id("R2")}, {{"TotalPoints", 2}, {"PointsTakenBack", 2}});
        b.movePoints(Member, -1);
    }) << QStringList{"return {R2}: took back 2 points, but its part of bill {S2} takes back 1"};
    QTest::newRow("a return taking back a point less than its lines") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_return", "return_id", "return_json", {day.id("R2")}, {{"TotalPoints", 0}, {"PointsTakenBack", 0}});
        b.movePoints(Member, 1);
    }) << QStringList{"return {R2}: took back 0 points, but its part of bill {S2} takes back 1"};
    QTest::newRow("a return giving points (-10)") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_return", "return_id", "return_json", {day.id("R2")}, {{"TotalPoints", -10}, {"PointsTakenBack", -10}});
        b.movePoints(Member, 11);
    }) << QStringList{"return {R2}: took back -10 points, but its part of bill {S2} takes back 1",
                      "return {R2}: took back -10 points of member 8800001, who held 1283, where its lines take back -10: 0"};
    QTest::newRow("a member's free return taking back 100 points for 84.80") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE sale_return SET client_id = ? WHERE return_id = ?"), {Member, day.id("R5")});
        b.setJson("sale_return", "return_id", "return_json", {day.id("R5")}, {{"ClientId", Member}, {"TotalPoints", 100}});
        b.movePoints(Member, -100);
    }) << QStringList{"return {R5}: took back 100 points, but its lines take back 8 (84.80 of them earn points at a rule of 10)"};
    QTest::newRow("a bill's points at a rule of 1 where the store's is 10") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S5")}, {{"TotalPoints", 45}, {"ProductList[0].PointRule", 1}});
        b.setJson("sale_line", "sale_id", "line_json", {day.id("S5")}, {{"PointRule", 1}});
        b.movePoints(Member, 41);
    }) << QStringList{"bill {S5} line 1: earns points at a rule of 1, the store's is 10", "bill {S5}: gave 45 points, but its lines earn 4"};
    QTest::newRow("a bill's points kept under a rate of 50 %") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S5")}, {{"DiscountRate", 50}});
    }) << QStringList{"bill {S5}: gave 4 points, but its lines earn at most 2"};
    // Tenders and rounding.
    QTest::newRow("a bill's cash -5 and card 15") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S6")},
                  {{"CashAmt", -5}, {"BankAmt", 15}, {"payType", "12"}, {"BankAccountId", "card"}});
        b.run(QStringLiteral("UPDATE sale_bill SET cash_cents = -500, bank_cents = 1500 WHERE sale_id = ?"), {day.id("S6")});
    }) << QStringList{"bill {S6}: CashAmt -5.00, below zero"};
    QTest::newRow("a return's card -5") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_return", "return_id", "return_json", {day.id("R1")},
                  {{"CashAmt", 25}, {"BankAmt", -5}, {"payType", "12"}, {"BankAccountId", "card"}});
    }) << QStringList{"return {R1}: BankAmt -5.00, below zero"};
    QTest::newRow("a return's stored value and points moved to another member") << Plant([](Books &b, const Day &day) {
        const QString other = b.value(QStringLiteral("SELECT client_id FROM client WHERE client_code = '8800002'")).toString();
        b.run(QStringLiteral("UPDATE sale_return SET client_id = ? WHERE return_id = ?"), {other, day.id("R2")});
        b.setJson("sale_return", "return_id", "return_json", {day.id("R2")}, {{"ClientId", other}});
        b.moveMember(Member, -4, 0);
        b.movePoints(Member, 1);
        b.moveMember(other, 4, 0);
        b.movePoints(other, -1);
    }) << QStringList{"return {R2}: gives back to member 8800002 what bill {S2} took from member 8800001",
                      // What it put onto his account clears his debt, which the office never booked.
                      "return {R2}: OwedClearedAmt 0.00, but its documents give 4.00",
                      topUp2 + "610.00 when it was booked, 660.00 after it): RemainPreAmt 664.00, but what her account"
                               " held after it was 660.00"};
    QTest::newRow("a bill rounded up 1.00 (11.00 for 10.00)") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE sale_bill SET fa_rece_amt_cents = 1100 WHERE sale_id = ?"), {day.id("S6")});
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S6")},
                  {{wire::SaleDocument.amountKey, 11}, {"ReceAmt", 11}, {"CashAmt", 11}, {"FractionAmt", 1}, {"ProductList[0].AfterAmt", 11}});
        b.run(QStringLiteral("UPDATE sale_bill SET cash_cents = 1100 WHERE sale_id = ?"), {day.id("S6")});
        b.setJson("sale_line", "sale_id", "line_json", {day.id("S6")}, {{"AfterAmt", 11}});
    }) << QStringList{"bill {S6}: the rounding (FractionAmt) moved it by 1.00"};
    QTest::newRow("a free return rounded to 848.00 for 84.80") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE sale_return SET return_amt_cents = 84800 WHERE return_id = ?"), {day.id("R5")});
        b.setJson("sale_return", "return_id", "return_json", {day.id("R5")},
                  {{wire::ReturnDocument.amountKey, 848}, {"ReceAmt", 848}, {"CashAmt", 848}, {"FractionAmt", 763.2}});
    }) << QStringList{"return {R5}: the rounding (FractionAmt) moved it by 763.20"};
    // Periods and the bill's standing.
    QTest::newRow("a bill outside every login period") << Plant([](Books &b, Day &day) {
        b.run(QStringLiteral("UPDATE sale_bill SET shift_id = 'no period' WHERE sale_id = ?"), {day.id("S6")});
        day.names.insert(QStringLiteral("date"),
                         b.value(QStringLiteral("SELECT replace(create_date, 'T', ' ') FROM sale_bill WHERE sale_id = ?"),
                                 {day.id("S6")})
                             .toString());
    }) << QStringList{"sale {S6} at {date} is in no login period"};
    QTest::newRow("a bill booked twice under two numbers") << Plant([](Books &b, const Day &day) {
        const QString copy = QUuid::createUuid().toString(QUuid::WithoutBraces);
        b.run(QStringLiteral("INSERT INTO sale_bill(sale_id, contact_id, sob_id, sale_no, user_id, device_id, client_id,"
                             " shift_id, create_date, bill_state, write_back, sale_amt_cents, fa_rece_amt_cents, cash_cents,"
                             " bank_cents, pre_cents, alipay_cents, wechat_cents, bill_json) SELECT ?,"
                             " contact_id, sob_id, 'XS-COPY', user_id, device_id, client_id, shift_id, create_date,"
                             " bill_state, write_back, sale_amt_cents, fa_rece_amt_cents, cash_cents, bank_cents, pre_cents,"
                             " alipay_cents, wechat_cents, bill_json FROM sale_bill WHERE sale_id = ?"),
              {copy, day.id("S6")});
        b.setJson("sale_bill", "sale_id", "bill_json", {copy},
                  {{wire::BillKey, "another key"}, {"SaleId", copy}, {"SaleNo", "XS-COPY"}});
        b.run(QStringLiteral("INSERT INTO sale_line(line_id, sale_id, line_no, product_id, unit_id, bar_code, sale_count,"
                             " no_return_count, line_json) SELECT line_id || '-copy', ?, line_no, product_id, unit_id,"
                             " bar_code, sale_count, no_return_count, line_json FROM sale_line WHERE sale_id = ?"),
              {copy, day.id("S6")});
    }) << QStringList{"sale XS-COPY: the office keeps no bill under its key another key",
                      water + "62 sold + 18 returned + 0 by goods-flow documents = 436: 5 more, moved without a document"
                              " (as though sale XS-COPY had not moved it)"};
    QTest::newRow("a member added during the day with points of no document") << Plant([](Books &b, const Day &) {
        b.run(QStringLiteral("INSERT INTO client(client_id, contact_id, client_code, client_name, total_points, pre_amt_cents,"
                             " rece_amt_cents, create_date) VALUES ('added', ?, '8800099', '新会员', 30, 0, 0, ?)"),
              {Store, QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    }) << QStringList{"member 8800099 新会员: 30 points, but opening 0 + 0 given by bills - 0 taken back by returns = 0"};
    // Who a document is for.
    QTest::newRow("a top-up moved to a member of another store") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE client_receive SET client_id = ? WHERE receive_no = ?"),
              {BranchMember, day.said({"{T2}"}).first()});
        b.setJson("client_receive", "receive_no", "receive_json", {day.said({"{T2}"}).first()}, {{"ClientId", BranchMember}});
        b.moveMember(Member, -50, 0);
        b.moveMember(BranchMember, 50, 0);
    }) << QStringList{"top-up {T2}: for member 9900001 of another store",
                      "top-up {T2} (member 9900001, her account 100.00 when it was booked, 150.00 after it): RemainPreAmt"
                      " 664.00, but what her account held after it was 150.00"};
    QTest::newRow("a guest's bill paid from stored value") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S6")},
                  {{"CashAmt", 0}, {"PreAmt", 10}, {"payType", "3"}, {"CashAccountId", ""}, {"PreAccountId", "stored value"}});
        b.run(QStringLiteral("UPDATE sale_bill SET cash_cents = 0, pre_cents = 1000 WHERE sale_id = ?"), {day.id("S6")});
    }) << QStringList{"bill {S6}: a guest's, yet paid 10.00 from stored value"};
    QTest::newRow("a top-up of -50") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE client_receive SET amt_cur_receive_cents = -5000 WHERE receive_no = ?"), {day.said({"{T2}"}).first()});
        b.setJson("client_receive", "receive_no", "receive_json", {day.said({"{T2}"}).first()}, {{wire::TopUpDocument.amountKey, -50}});
        b.moveMember(Member, -100, 0);
    }) << QStringList{"top-up {T2}: stores -50.00; a top-up is above 0 and below 1000000",
                      topUp2 + "614.00 when it was booked, 564.00 after it): RemainPreAmt 664.00, but what her account"
                               " held after it was 564.00"};
    QTest::newRow("a bill's member row apart from its document's") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S5")}, {{"ClientId", Wang}});
    }) << QStringList{"bill {S5}: its row names member 8800001, its document 8800003"};
    QTest::newRow("a return's member row apart from its document's") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_return", "return_id", "return_json", {day.id("R2")}, {{"ClientId", Wang}});
    }) << QStringList{"return {R2}: its row names member 8800001, its document 8800003"};
    // Her balance holds, yet she holds 5.00 more and owes 5.00: one balance has one sign.
    QTest::newRow("a member's stored value and debt each off, their difference kept") << Plant([](Books &b, const Day &) {
        b.run(QStringLiteral("UPDATE client SET pre_amt_cents = pre_amt_cents + 500, rece_amt_cents = rece_amt_cents + 500 WHERE client_id = ?"), {Member});
    }) << QStringList{zhang + "holds 669.00 and owes 5.00, but her balance 664.00 says she holds 664.00 and owes 0.00"};
    // 孙悦 owes 3.00 on each of two bills of two waters (1.00 paid of 4.00); both come back
    // whole, all onto her account: the first clears 4.00 of her 6.00, the second clears 2.00
    // and gives 2.00 back. As an office capping each return at its own bill's debt booked the
    // second: clearing nothing, all of it stored value, her debt left at 2.00.
    QTest::newRow("two bills owing, the second return giving back what should clear her debt")
        << Plant([](Books &b, Day &day) {
               // Back at store001's counter, after the chain store's bill.
               day.m_counter = QJsonObject{{"ContactId", Store}, {"UserId", ShiftOffice::Cashier}, {"DeviceId", ShiftOffice::Device}};
               day.open();
               day.sell("A", Sun, {{"6902345678903", 2}}, 1, 0, 3);
               day.sell("B", Sun, {{"6902345678903", 2}}, 1, 0, 3);
               day.giveBack("RA", "A", Sun, {{1, 2, 4}}, 0, 0, 4);
               day.giveBack("RB", "B", Sun, {{1, 2, 4}}, 0, 0, 4);
               for (const auto &cleared : {QPair<const char *, int>("RA", 4), QPair<const char *, int>("RB", 0)})
                   b.setJson("sale_return", "return_id", "return_json", {day.id(cleared.first)},
                             {{"OwedClearedAmt", cleared.second}});
               b.run(QStringLiteral("UPDATE client SET pre_amt_cents = 400, rece_amt_cents = 200 WHERE client_id = ?"), {Sun});
           })
        << QStringList{"return {RB}: OwedClearedAmt 0.00, but its documents give 2.00",
                       "member 8800005 孙悦: holds 4.00 and owes 2.00, but her balance 2.00 says she holds 2.00 and owes 0.00"};
    // Counts, points and a part's money.
    QTest::newRow("a line of -1 pieces") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S6")}, {{"ProductList[0].SaleCount", -1}});
        b.run(QStringLiteral("UPDATE sale_line SET sale_count = -1, no_return_count = -1 WHERE sale_id = ?"), {day.id("S6")});
        b.setJson("sale_line", "sale_id", "line_json", {day.id("S6")}, {{"SaleCount", -1}});
    }) << QStringList{"bill {S6} line 1: sells -1 pieces (SaleCount), counts are above 0",
                      water + "51 sold + 18 returned + 0 by goods-flow documents = 447: 6 fewer, moved without a document"
                              " (as though return {R2} had not moved it)"};
    QTest::newRow("a bill giving 0 points where its lines earn 4, nothing taken off") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S5")}, {{"TotalPoints", 0}});
        b.movePoints(Member, -4);
    }) << QStringList{"bill {S5}: gave 0 points, but its lines earn 4"};
    QTest::newRow("a return line giving back 20.00 for 5 of 11 waters at 2.00") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE return_line SET return_count = 5 WHERE return_id = ?"), {day.id("R1")});
        b.setJson("return_line", "return_id", "line_json", {day.id("R1")}, {{"ReturnCount", 5}});
        b.run(QStringLiteral("UPDATE sale_line SET no_return_count = 6 WHERE sale_id = ? AND line_no = 1"), {day.id("S1")});
    }) << QStringList{"bill {S1} line 1: its returns gave back 20.00 for 5 of the 11 sold, which took 10.00 of its 22.00",
                      water + "57 sold + 13 returned + 0 by goods-flow documents = 436: 5 more, moved without a document"
                              " (as though return {R1} had moved it twice)"};
    // The till's own period, its pay type and tender accounts, the goods a return takes back,
    // and every figure kept twice.
    QTest::newRow("a bill booked into another till's period of the same store") << Plant([](Books &b, Day &day) {
        b.run(QStringLiteral("INSERT INTO device(device_id, contact_id) VALUES ('till 2', ?)"), {Store});
        day.m_counter = QJsonObject{{"ContactId", Store}, {"UserId", ShiftOffice::Cashier}, {"DeviceId", "till 2"}};
        day.open();
        // Begun when the bill's own period began: the clock may have passed a second since the
        // bill was booked, and only the till is to differ.
        b.run(QStringLiteral("UPDATE user_shift SET start_date = (SELECT p.start_date FROM user_shift p JOIN sale_bill s"
                             " ON s.shift_id = p.shift_id WHERE s.sale_id = ?) WHERE shift_id = ?"),
              {day.id("S6"), b.shift});
        b.run(QStringLiteral("UPDATE sale_bill SET shift_id = ? WHERE sale_id = ?"), {b.shift, day.id("S6")});
    }) << QStringList{"sale {S6} is in the login period of cashier " + ShiftOffice::Cashier + ", till till 2"};
    QTest::newRow("a bill's pay type without its stored value") << Plant([](Books &b, Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S2")}, {{"payType", "1"}});
        day.names.insert(QStringLiteral("account"),
                         QJsonDocument::fromJson(b.value(QStringLiteral("SELECT bill_json FROM sale_bill WHERE sale_id = ?"),
                                                         {day.id("S2")})
                                                     .toString()
                                                     .toUtf8())
                             .object()
                             .value(QStringLiteral("PreAccountId"))
                             .toString());
    }) << QStringList{"sale {S2}: PreAmt 10.00, but its pay type \"1\" does not name the tender",
                      "sale {S2}: booked to PreAccountId {account}, a tender its pay type \"1\" does not name"};
    QTest::newRow("a cash bill booked to no cash account") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S1")}, {{"CashAccountId", ""}});
    }) << QStringList{"sale {S1}: its pay type \"1\" names 1, but it is booked to no CashAccountId"};
    QTest::newRow("a return refunded by Alipay") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_return", "return_id", "return_json", {day.id("R1")}, {{"payType", "14"}});
    }) << QStringList{"return {R1}: its pay type \"14\" names 4, no tender it can use"};
    QTest::newRow("a return line taking back another unit than was sold") << Plant([](Books &b, Day &day) {
        b.run(QStringLiteral("UPDATE return_line SET unit_id = 'another unit' WHERE return_id = ?"), {day.id("R1")});
        b.setJson("return_line", "return_id", "line_json", {day.id("R1")}, {{"UnitId", "another unit"}});
        for (const char *column : {"product_id", "unit_id"})
            day.names.insert(QLatin1String(column),
                             b.value(QStringLiteral("SELECT %1 FROM sale_line WHERE sale_id = ? AND line_no = 1")
                                         .arg(QLatin1String(column)),
                                     {day.id("S1")})
                                 .toString());
    }) << QStringList{"return {R1} line 1: takes back goods {product_id} in unit another unit, where bill {S1} line 1 sold"
                      " goods {product_id} in unit {unit_id}"};
    QTest::newRow("a line's bar code in its row apart from its document's") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE sale_line SET bar_code = '6900000000000' WHERE sale_id = ?"), {day.id("S6")});
    }) << QStringList{"sale {S6} line 1: BarCode \"6902345678903\" in its document, \"6900000000000\" in its row (bar_code)"};
    QTest::newRow("a line's row keeping another price") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_line", "sale_id", "line_json", {day.id("S6")}, {{"DiscountPrice", 1.9}});
    }) << QStringList{"sale {S6} line 1: DiscountPrice 2 in its document, 1.9 in its row (line_json)"};
    QTest::newRow("a bill's amount in its row apart from its document's") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE sale_bill SET sale_amt_cents = 1100 WHERE sale_id = ?"), {day.id("S6")});
    }) << QStringList{"sale {S6}: SaleAmt \"10\" in its document, \"11.00\" in its row (sale_amt_cents)"};
    QTest::newRow("a return's number in its document apart from its row's") << Plant([](Books &b, const Day &day) {
        b.setJson("sale_return", "return_id", "return_json", {day.id("R1")}, {{"ReturnNo", "TH-OTHER"}});
    }) << QStringList{"return {R1}: ReturnNo \"TH-OTHER\" in its document, \"{R1}\" in its row (return_no)"};
    QTest::newRow("a return line's count in its line apart from its row's") << Plant([](Books &b, const Day &day) {
        b.setJson("return_line", "return_id", "line_json", {day.id("R1")}, {{"ReturnCount", 9}});
    }) << QStringList{"return {R1} line 1: ReturnCount 9 in its line, 10 in its row (return_count)"};
    QTest::newRow("a top-up's way in its row apart from its document's") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE client_receive SET top_up_type = 2 WHERE receive_no = ?"), {day.said({"{T2}"}).first()});
    }) << QStringList{"top-up {T2}: TopUpType \"1\" in its document, \"2\" in its row (top_up_type)"};
    QTest::newRow("a handover's posted cash apart from its period's row") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE user_shift SET total_cash_amt_cents = 0 WHERE shift_id = ?"), {day.id("P1")});
    }) << QStringList{"handover at {H1}: posted TotalCashAmt 107.50, its period's row keeps 0.00"};
    QTest::newRow("a bill numbered on another day than it was settled") << Plant([](Books &b, Day &day) {
        b.run(QStringLiteral("UPDATE sale_bill SET create_date = '2026-01-05T10:00:00' WHERE sale_id = ?"), {day.id("S6")});
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S6")}, {{"CreateDate", "2026-01-05T10:00:00"}});
        day.names.insert(QStringLiteral("day"), day.said({"{S6}"}).first().mid(2, 8));
    }) << QStringList{"sale {S6} at 2026-01-05 10:00:00: its number is of the day {day}"};
    // What a document says of its member's account, and whose it is, as the books stand at
    // its place in the booking order.
    QTest::newRow("a top-up naming a debt she did not owe") << Plant([](Books &b, const Day &day) {
        const QString number = day.said({"{T2}"}).first();
        b.run(QStringLiteral("UPDATE client_receive SET arrears_cents = 500 WHERE receive_no = ?"), {number});
        b.setJson("client_receive", "receive_no", "receive_json", {number}, {{"Arrears", 5}});
    }) << QStringList{topUp2 + "614.00 when it was booked, 664.00 after it): Arrears 5.00, but what she owed was 0.00"};
    QTest::newRow("a top-up saying less remained than her account held") << Plant([](Books &b, const Day &day) {
        const QString number = day.said({"{T2}"}).first();
        b.run(QStringLiteral("UPDATE client_receive SET remain_pre_amt_cents = 5000 WHERE receive_no = ?"), {number});
        b.setJson("client_receive", "receive_no", "receive_json", {number}, {{"RemainPreAmt", 50}});
    }) << QStringList{topUp2 + "614.00 when it was booked, 664.00 after it): RemainPreAmt 50.00, but what her account held"
                               " after it was 664.00"};
    // 王芳 (8800003) has no points: a free return moved onto her takes back the 8 its lines earned.
    QTest::newRow("a member's points taken below zero") << Plant([](Books &b, const Day &day) {
        b.run(QStringLiteral("UPDATE sale_return SET client_id = ? WHERE return_id = ?"), {Wang, day.id("R5")});
        b.setJson("sale_return", "return_id", "return_json", {day.id("R5")}, {{"ClientId", Wang}, {"TotalPoints", 8}});
        b.movePoints(Wang, -8);
    }) << QStringList{"return {R5}: took member 8800003's points from 0 to -8"};
    QTest::newRow("a bill booked to another store's account set") << Plant([](Books &b, Day &day) {
        const QString sob = b.value(QStringLiteral("SELECT sob_id FROM account_set WHERE contact_id = ?"), {Branch}).toString();
        b.run(QStringLiteral("UPDATE sale_bill SET sob_id = ? WHERE sale_id = ?"), {sob, day.id("S6")});
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S6")}, {{"SOBId", sob}});
        day.names.insert(QStringLiteral("sob"), sob);
    }) << QStringList{"sale {S6}: booked to account set {sob} of another store"};
    QTest::newRow("a bill in a period of another store") << Plant([](Books &b, Day &day) {
        // The chain store's period its bill B was booked in.
        b.run(QStringLiteral("UPDATE sale_bill SET shift_id = ? WHERE sale_id = ?"), {b.shift, day.id("S6")});
        day.names.insert(QStringLiteral("date"), b.value(QStringLiteral("SELECT create_date FROM sale_bill WHERE sale_id = ?"),
                                                         {day.id("S6")})
                                                     .toString()
                                                     .replace(QLatin1Char('T'), QLatin1Char(' ')));
    }) << QStringList{"sale {S6} at {date} is in a login period of another store"};
    // A period of store001's cashier opened by hand at the chain store's till, with a bill of
    // store001 posted there: the period is the bill's own, the till is not the store's.
    QTest::newRow("a bill and its period at another store's till") << Plant([](Books &b, Day &day) {
        const QString till = b.value(QStringLiteral("SELECT device_id FROM device WHERE contact_id = ? LIMIT 1"), {Branch}).toString();
        const QString period = QUuid::createUuid().toString(QUuid::WithoutBraces);
        b.run(QStringLiteral("INSERT INTO user_shift(shift_id, contact_id, user_id, device_id, start_date)"
                             " SELECT ?, contact_id, user_id, ?, start_date FROM user_shift WHERE shift_id ="
                             " (SELECT shift_id FROM sale_bill WHERE sale_id = ?)"),
              {period, till, day.id("S6")});
        b.run(QStringLiteral("UPDATE sale_bill SET shift_id = ?, device_id = ? WHERE sale_id = ?"), {period, till, day.id("S6")});
        b.setJson("sale_bill", "sale_id", "bill_json", {day.id("S6")}, {{"DeviceId", till}});
        day.names.insert(QStringLiteral("till"), till);
    }) << QStringList{QStringLiteral("sale {S6} (store %1, till {till}, cashier %2): posted at till {till} of another store")
                          .arg(Store, ShiftOffice::Cashier)};
    // Kept documents refused for what the counter knew.
    for (const char *reason : {"退货数量大于未退货数量", "退款金额与退款方式不符", "销售单没有商品"})
        QTest::newRow(qPrintable(QStringLiteral("a kept bill refused: %1").arg(QString::fromUtf8(reason))))
            << Plant([reason](Books &b, const Day &) { b.keptAndRefused(QString::fromUtf8(reason)); })
            << QStringList{QStringLiteral("kept sale no. 1 (key *, due 12.50, stored value 12.50) refused: ") + QString::fromUtf8(reason)};
}

void TestBooksAudit::plantedIntoADay()
{
    QFETCH(Plant, plant);
    QFETCH(QStringList, faults);
    Books books;
    Day day(books);
    QStringList found = books.faults();
    if (!found.isEmpty())
        qInfo().noquote() << "the audit says of the day:\n" << found.join(QLatin1Char('\n'));
    QCOMPARE(found, QStringList());
    plant(books, day);
    found = books.faults();
    // A kept document's key is made anew each run.
    static const QRegularExpression key(QStringLiteral("key [^,]+,"));
    found.replaceInStrings(key, QStringLiteral("key *,"));
    if (found != day.said(faults))
        qInfo().noquote() << "the audit says:\n" << found.join(QLatin1Char('\n'));
    QCOMPARE(found, day.said(faults));
}

// Kept documents landing late in every order, booked through the office's own requests: the
// office decides each as its books stand when it books it, and the audit, reading the
// documents in the office's booking order, finds nothing.
void TestBooksAudit::keptDocumentsThroughTheOffice_data()
{
    QTest::addColumn<Steps>("steps");
    const char *const water = "6902345678903";   // 2.00
    // A minute ago, while the office was away.
    const auto earlier = [] {
        return QDateTime::currentDateTime().addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // She owes 3.00; a top-up pays it; the bill's return, kept, lands after it: its 3.00 onto
    // her account clears nothing.
    QTest::newRow("a kept return after a top-up") << Steps([water, earlier](Books &, Day &day) {
        day.open();
        day.sell("S", Member, {{water, 2}}, 1, 0, 3);
        day.topUp("T", 3, 0);
        day.keptSince = earlier();
        day.giveBack("R", "S", Member, {{1, 2, 4}}, 1, 0, 3);
        day.handOver("H", "P");
    });
    // She owes 3.00; the bill comes back whole, all 4.00 onto her account; then a bill kept
    // before it lands, paying the 1.00 she holds and owing 1.00 (owing while she held the
    // 1.00, the office would refuse it).
    QTest::newRow("a kept bill after a return") << Steps([water, earlier](Books &, Day &day) {
        day.open();
        day.sell("S", Member, {{water, 2}}, 1, 0, 3);
        day.giveBack("R", "S", Member, {{1, 2, 4}}, 0, 0, 4);
        day.keptSince = earlier();
        day.sell("K", Member, {{water, 1}}, 0, 1, 1);
        day.handOver("H", "P");
    });
    // She owes 5.00 on two bills; the first comes back whole, 4.00 onto her account; the
    // second's return, kept, lands after it: 1.00 of its 2.00 clears the rest.
    QTest::newRow("a kept return after another return") << Steps([water, earlier](Books &, Day &day) {
        day.open();
        day.sell("S1", Member, {{water, 2}}, 1, 0, 3);
        day.sell("S2", Member, {{water, 1}}, 0, 0, 2);
        day.giveBack("R1", "S1", Member, {{1, 2, 4}}, 0, 0, 4);
        day.keptSince = earlier();
        day.giveBack("R2", "S2", Member, {{1, 1, 2}}, 0, 0, 2);
        day.handOver("H", "P");
    });
    // She owes 3.00; the period is handed over; the bill's return, settled in it and kept,
    // lands in the next period: it clears her debt there, and the handover before it stands.
    QTest::newRow("a kept return after a handover") << Steps([water, earlier](Books &, Day &day) {
        day.open();
        day.sell("S", Member, {{water, 2}}, 1, 0, 3);
        day.handOver("H1", "P1");
        day.open();
        day.keptSince = earlier();
        day.giveBack("R", "S", Member, {{1, 2, 4}}, 1, 0, 3);
        day.keptSince.clear();
        day.topUp("T", 5, 0);
        day.handOver("H", "P");
    });
}

void TestBooksAudit::keptDocumentsThroughTheOffice()
{
    QFETCH(Steps, steps);
    Books books;
    books.moveMember(Member, -500, 0);   // nothing stored: what she owes is her debt
    books.openings = BooksAudit::openingsNow(books.db);
    QVERIFY(books.ordered());
    Day day(books, false);
    steps(books, day);
    // Each kept document was booked after a document of hers settled later than it.
    QVERIFY(books.value(QStringLiteral("SELECT count(*) FROM sale_bill k JOIN sale_return r ON r.client_id = k.client_id"
                                       " WHERE %1 = 1 AND r.book_seq < k.book_seq"
                                       " AND r.create_date > replace(k.create_date, 'T', ' ')")
                            .arg(books.jsonNumber(QStringLiteral("k.bill_json"))),
                        {books.jsonKey(wire::KeptKey)})
                    .toInt()
                + books.value(QStringLiteral("SELECT count(*) FROM sale_return k, (SELECT client_id, create_date, book_seq"
                                             " FROM sale_return UNION ALL SELECT client_id, create_date, book_seq FROM"
                                             " client_receive UNION ALL SELECT CAST(? AS TEXT), handed_at, book_seq FROM shift_handover) o"
                                             " WHERE o.client_id = k.client_id AND %1 = 1 AND o.book_seq < k.book_seq"
                                             " AND o.create_date > k.create_date")
                                  .arg(books.jsonNumber(QStringLiteral("k.return_json"))),
                              {Member, books.jsonKey(wire::KeptKey)})
                      .toInt()
            > 0);
    const QStringList found = books.faults();
    if (!found.isEmpty())
        qInfo().noquote() << "the audit says:\n" << found.join(QLatin1Char('\n'));
    QCOMPARE(found, QStringList());
}

// What a return put onto a member's account clears of her debt, booked through the office's
// own requests and handed over: the audit derives the clearing from the documents in the
// order the office booked them, and the handover's figures from it. Each row says what the
// audit names on these books.
void TestBooksAudit::clearingsAsTheOfficeBooksThem_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("faults");
    const char *const water = "6902345678903";   // 2.00
    const QString handover = QStringLiteral("handover at {H} (period from {P}, 1 sales, 1 returns): ");

    // She owes 3.00 on a bill of 4.00, has nothing else; the bill comes back whole, 1.00 in
    // cash, 3.00 onto her account: it clears her debt, no stored value is given back.
    QTest::newRow("the debt cleared by the return") << Steps([water](Books &, Day &day) {
        day.open();
        day.sell("S", Member, {{water, 2}}, 1, 0, 3);
        day.giveBack("R", "S", Member, {{1, 2, 4}}, 1, 0, 3);
        day.handOver("H", "P");
    }) << QStringList{};
    // A top-up paid her debt before the bill came back: the 3.00 onto her account clears
    // nothing, it is stored value given back.
    QTest::newRow("the debt a top-up already paid") << Steps([water](Books &, Day &day) {
        day.open();
        day.sell("S", Member, {{water, 2}}, 1, 0, 3);
        day.topUp("T", 3, 0);
        day.giveBack("R", "S", Member, {{1, 2, 4}}, 1, 0, 3);
        day.handOver("H", "P");
    }) << QStringList{};
    // The same through the refund dialog's stored-value row, as it proposes once the debt is
    // paid: stored value she paid for with the top-up.
    QTest::newRow("the debt a top-up paid, back through the stored-value row") << Steps([water](Books &, Day &day) {
        day.open();
        day.sell("S", Member, {{water, 2}}, 1, 0, 3);
        day.topUp("T", 3, 0);
        day.giveBack("R", "S", Member, {{1, 2, 4}}, 1, 3, 0);
        day.handOver("H", "P");
    }) << QStringList{};
    // The bill back while she owes, then a top-up: the return cleared her debt, and the top-up
    // is stored value. Booked within one second, the dates alone cannot order them.
    QTest::newRow("the debt cleared, then a top-up in the same second") << Steps([water](Books &, Day &day) {
        day.open();
        day.sell("S", Member, {{water, 2}}, 1, 0, 3);
        day.giveBack("R", "S", Member, {{1, 2, 4}}, 1, 0, 3);
        day.topUp("T", 3, 0);
        day.handOver("H", "P");
    }) << QStringList{};
    // Her bill, a guest's free return, her bill back while she owes, then a top-up, all dated
    // in one second: the guest's return, booked before hers, comes first in the office's order
    // of returns, yet the bill and the top-up of that second may still stand on either side
    // of hers.
    QTest::newRow("a guest's return first in the second of her bill, her return and a top-up")
        << Steps([water](Books &b, Day &day) {
               day.open();
               day.sell("S", Member, {{water, 2}}, 1, 0, 3);
               day.freeReturn("R0", {{water, 1, 2}}, 2);
               day.giveBack("R", "S", Member, {{1, 2, 4}}, 1, 0, 3);
               day.topUp("T", 3, 0);
               const QVariant second =
                   b.value(QStringLiteral("SELECT start_date FROM user_shift WHERE shift_id = ?"), {b.shift});
               for (const char *table : {"sale_bill", "sale_return", "client_receive"})
                   b.run(QStringLiteral("UPDATE %1 SET create_date = ? WHERE shift_id = ?").arg(QLatin1String(table)),
                         {second, b.shift});
               day.handOver("H", "P");
           })
        << QStringList{};
    // She owes 2.00 after a top-up of 1.00; one water back, all onto her account, 0.84 of it
    // through the stored-value row: the row carries the bill's owed part, and all of it
    // clears her debt; nothing is stored value given back.
    QTest::newRow("the owed part through the stored-value row while she owes") << Steps([water](Books &, Day &day) {
        day.open();
        day.sell("S", Member, {{water, 2}}, 1, 0, 3);
        day.topUp("T", 1, 0);
        day.giveBack("R", "S", Member, {{1, 1, 2}}, 0, 0.84, 1.16);
        day.handOver("H", "P");
    }) << QStringList{};
    // Half of it back while she still owes clears 2.00; a top-up of 1.00 then pays the rest of
    // her debt, and the other half, 2.00 onto her account, is stored value given back.
    QTest::newRow("half cleared, the rest paid by a top-up") << Steps([water](Books &, Day &day) {
        day.open();
        day.sell("S", Member, {{water, 2}}, 1, 0, 3);
        day.giveBack("R1", "S", Member, {{1, 1, 2}}, 0, 0, 2);
        day.topUp("T", 1, 0);
        day.giveBack("R2", "S", Member, {{1, 1, 2}}, 1, 0, 1);
        day.handOver("H", "P");
    }) << QStringList{};
}

void TestBooksAudit::clearingsAsTheOfficeBooksThem()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, faults);
    Books books;
    books.moveMember(Member, -500, 0);   // nothing stored: what she owes is her debt
    books.openings = BooksAudit::openingsNow(books.db);
    Day day(books, false);
    steps(books, day);
    const QStringList found = books.faults();
    if (found != day.said(faults))
        qInfo().noquote() << "the audit says:\n" << found.join(QLatin1Char('\n'));
    QCOMPARE(found, day.said(faults));
}

void TestBooksAudit::keptBeyondTheAccount_data()
{
    QTest::addColumn<Booking>("book");
    QTest::addColumn<QStringList>("faults");
    // 孙悦 holds nothing. 10.00 topped up; a bill settled at once spends 8.00 of it; a bill
    // settled before that one and kept lands after it, spending 8.00 where 2.00 was left.
    QTest::newRow("stored value beyond her account where the kept bill landed") << Booking([](Books &b) {
        b.keepBookingOrder();
        b.date = QStringLiteral("2026-01-05 09:00:00");
        b.topUp(Sun, 10, 0);
        b.date = QStringLiteral("2026-01-05 09:10:00");
        b.sale("XS1", Sun, {0, 0, 8, 0, 8});
        b.date = QStringLiteral("2026-01-05 09:05:00");
        b.booking = QStringLiteral("2026-01-05 09:20:00.000");
        b.kept = true;
        b.sale("XS2", Sun, {0, 0, 8, 0, 8});
    }) << QStringList{"kept bill XS2: paid 8.00 from stored value where member 8800005's card held 2.00, as the office"
                      " booked it"};
    // A bill left owing 3.00, settled while she held nothing and kept; a top-up of 10.00 booked
    // before it lands.
    QTest::newRow("a debt run up where the kept bill landed, her account holding stored value") << Booking([](Books &b) {
        b.keepBookingOrder();
        b.date = QStringLiteral("2026-01-05 09:10:00");
        b.topUp(Sun, 10, 0);
        b.date = QStringLiteral("2026-01-05 09:05:00");
        b.booking = QStringLiteral("2026-01-05 09:20:00.000");
        b.kept = true;
        b.sale("XS1", Sun, {1, 0, 0, 0, 4});
    }) << QStringList{"kept bill XS1: let member 8800005 owe 3.00 while her card still held 10.00, as the office booked it"};
}

// A kept bill the office booked beyond her account at its place in the booking order is a
// finding of its own kind, which the counter could not have known by its own dates: the
// office refuses such a bill as it lands, so the audit names it (books of an earlier release
// may hold it; the operator's check says which kind).
void TestBooksAudit::keptBeyondTheAccount()
{
    QFETCH(Booking, book);
    QFETCH(QStringList, faults);
    Books books;
    book(books);
    QCOMPARE(books.found(BooksAudit::KeptBeyondAccount), faults);
    QCOMPARE(books.faults(), faults);
}

void TestBooksAudit::keptRefusedAsTheyLanded_data()
{
    QTest::addColumn<Booking>("book");
    QTest::addColumn<QStringList>("faults");
    const QString shortCard = QStringLiteral("会员储值卡余额不足，请改用其他方式付款");
    // 孙悦 tops up 10.00 and spends 8.00 of it at once; a bill of 8.00 from stored value,
    // kept, lands after: refused, the counter shows it. The office and the counter agree.
    QTest::newRow("refused short where another bill spent it") << Booking([shortCard](Books &b) {
        b.keepBookingOrder();
        b.topUp(Sun, 10, 0);
        b.sale("XS1", Sun, {0, 0, 8, 0, 8});
        b.ledgerRefused(b.officeRefused(Sun, shortCard, 8, 0), shortCard);
    }) << QStringList{};
    // The same refusal where her account held the 8.00: the office refused what it should have
    // booked.
    QTest::newRow("refused short where she held enough") << Booking([shortCard](Books &b) {
        b.keepBookingOrder();
        b.topUp(Sun, 10, 0);
        b.officeRefused(Sun, shortCard, 8, 0);
    }) << QStringList{"kept bill under key {key} refused \"" + shortCard + "\" where member 8800005's account held 10.00"
                      " (stored value 8.00, owed 0.00 on it)"};
    // Owing while she held stored value, and owing where she held none.
    QTest::newRow("refused for a debt while she held 2.00") << Booking([](Books &b) {
        b.keepBookingOrder();
        b.topUp(Sun, 2, 0);
        b.officeRefused(Sun, QStringLiteral("储值卡有余额，不允许欠款结算"), 0, 3);
    }) << QStringList{};
    QTest::newRow("refused for a debt while she held nothing") << Booking([](Books &b) {
        b.keepBookingOrder();
        b.officeRefused(Sun, QStringLiteral("储值卡有余额，不允许欠款结算"), 0, 3);
    }) << QStringList{"kept bill under key {key} refused \"储值卡有余额，不允许欠款结算\" where member 8800005's account held"
                      " 0.00 (stored value 0.00, owed 3.00 on it)"};
    // The counter's ledger names a refusal for her balance the office never recorded: the
    // counter kept what it could have known was short.
    QTest::newRow("a counter's refusal the office never recorded") << Booking([shortCard](Books &b) {
        b.keepBookingOrder();
        b.ledgerRefused(PendingBills::newClientKey(), shortCard);
    }) << QStringList{"kept sale no. 1 (key {key}, due 8.00, stored value 8.00) refused: " + shortCard};
}

// The office refuses a kept bill her account cannot take where it lands, records it, and the
// counter shows it: the audit reads the record at its place in the booking order (the refusal
// must be one her account called for there), and the counter's refusal beside the office's.
void TestBooksAudit::keptRefusedAsTheyLanded()
{
    QFETCH(Booking, book);
    QFETCH(QStringList, faults);
    Books books;
    books.run(QStringLiteral("UPDATE client SET pre_amt_cents = 0, rece_amt_cents = 0 WHERE client_id = ?"), {Sun});
    books.openings = BooksAudit::openingsNow(books.db);
    book(books);
    const QString key = books.value(QStringLiteral("SELECT client_key FROM refused_document")).toString();
    const QString kept = PendingBills(books.ledger).entries(PendingBills::State::Refused).value(0).key;
    QStringList expected;
    for (const QString &fault : faults)
        expected << QString(fault).replace(QStringLiteral("{key}"), key.isEmpty() ? kept : key);
    QCOMPARE(books.faults(), expected);
}

// The demo stores as a first start copies them: their bills, returns, top-ups, handovers and
// members must add up from the balances the seed gives the members. PostgreSQL books take no seed file: their
// first start makes the demo stores, and the demo bills are added as the seed's maker adds
// them.
void TestBooksAudit::demoDataOnTheFirstStart()
{
    const QString seed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
    QVERIFY2(QFile::exists(seed), "the build makes backoffice_seed.db beside the programs");
    QTemporaryDir home;
    std::unique_ptr<EmbeddedBackOffice> first(TestBooks::onPostgres() ? officeOn(home.path(), Seeding::OnTheFirstStart)
                                                                      : new EmbeddedBackOffice(home.path(), seed));
    EmbeddedBackOffice &office = *first;
    office.close();
    if (TestBooks::onPostgres())
        QVERIFY(bo::seedDemoSaleBills(office.databasePath()));
    FilePeek db(office.databasePath());
    QVERIFY(db.value(QStringLiteral("SELECT count(*) FROM sale_bill")).toInt() > 0);
    BooksAudit::Openings openings =
        BooksAudit::openingsOfSeed(SourceTree::path(QStringLiteral("backoffice/seed/demo_store.json")));
    // Every document of the seed is held to every rule, from the balances the seed gives the
    // members: each was booked in a login period of its day, handed over that evening.
    QVERIFY(openings.balances.contains(Member));
    QStringList faults;
    for (const BooksAudit::Finding &finding : BooksAudit::findings(office.databasePath(), QString(), openings))
        faults << finding.kind + QStringLiteral(": ") + finding.text;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM user_shift WHERE end_date IS NULL")).toInt(), 0);
    QVERIFY(db.value(QStringLiteral("SELECT count(*) FROM shift_handover")).toInt() > 0);
    // The balances a cashier finds on the first start are the ones the description gives.
    for (const char *code : {"8800001", "9900001"})
        QCOMPARE(db.value(QStringLiteral("SELECT (pre_amt_cents - rece_amt_cents) / 100.0 FROM client WHERE client_code = ?"), {code}).toDouble(),
                 openings.balances.value(db.value(QStringLiteral("SELECT client_id FROM client WHERE client_code = ?"),
                                                  {code})
                                             .toString()) / 100.0);
    // Every return mark stands on return documents, and they give back what the lines took.
    QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM sale_line l JOIN sale_bill b ON b.sale_id = l.sale_id"
                                     " WHERE abs(l.sale_count - l.no_return_count"
                                     " - COALESCE((SELECT sum(r.return_count) FROM return_line r"
                                     " WHERE r.sale_line_id = l.line_id), 0)) > 0.0005"))
                 .toInt(),
             0);
    QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM sale_return")).toInt(), 4);
}

// A test's closing audit on books it cannot read (a column gone from under it, openings it could
// not take): one line, "not done", which no test expecting none lets pass; nothing else.
void TestBooksAudit::closingAuditThatCannotReadFails()
{
    Books books;
    books.sale("XS1", "", {7.5, 0, 0, 0, 7.5});
    QCOMPARE(books.faults(), QStringList());
    {
        bo::Connection schema(QStringLiteral("books-spoil-") + QUuid::createUuid().toString(), books.db);
        try {
            schema.run(QStringLiteral("ALTER TABLE sale_line RENAME COLUMN line_json TO line_text"));
        } catch (const bo::DbFault &fault) {
            QFAIL(qPrintable(fault.what));
        }
    }
    QStringList said = books.faults();
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().startsWith(QLatin1String("the books audit: not done: sale_line do not read")), qPrintable(said.first()));
    QCOMPARE(BooksAudit::findings(books.db, books.ledger, books.openings).value(0).kind, QString::fromLatin1(BooksAudit::NotDone));
    // Openings taken from books that did not read: whatever the books hold now, not done.
    BooksAudit::Openings unread = BooksAudit::openingsNow(books.db);
    QVERIFY(!unread.unread.isEmpty());
    BooksAudit::Openings missing = BooksAudit::openingsOfSeed(QStringLiteral("/no/such/seed.json"));
    QVERIFY(!missing.unread.isEmpty());
    QVERIFY(BooksAudit::audit(books.db, books.ledger, missing).value(0).startsWith(QLatin1String("the books audit: not done: the openings")));
}

QTEST_MAIN(TestBooksAudit)
#include "tst_books_audit.moc"

// A product's stock moves with its documents and nothing else: a goods-flow document confirmed
// through the office moves its goods and the books add up; the same goods moved again by hand,
// or a product's stock set by hand, are named with the product, the store and the document
// that moved as much.
void TestBooksAudit::stockMovesOnlyWithItsDocuments()
{
    Books books;
    Day day(books);   // a day of bills and returns of the goods
    QCOMPARE(books.found("stock"), QStringList());
    const QString notice = books.value(QStringLiteral("SELECT busi_id FROM goods_notice WHERE contact_id = ? AND state = 0"
                                                      " AND busi_type = 1 ORDER BY busi_no LIMIT 1"),
                                       {Store})
                               .toString();
    QVERIFY(!notice.isEmpty());
    books.ask(wire::request::ConfirmGoods, {{"ContactId", Store}, {"BusiId", notice}, {"BusiType", "1"}});
    QCOMPARE(books.faults(), QStringList());

    // Its first line's goods brought in once more, without a document.
    const QString number = books.value(QStringLiteral("SELECT busi_no FROM goods_notice WHERE busi_id = ?"), {notice}).toString();
    const QString product = books.value(QStringLiteral("SELECT product_id FROM goods_notice_line WHERE busi_id = ? AND line_no = 1"),
                                        {notice})
                                .toString();
    books.run(QStringLiteral("UPDATE product SET cur_store_count = cur_store_count + (SELECT busi_count FROM goods_notice_line"
                             " WHERE busi_id = ? AND line_no = 1) WHERE contact_id = ? AND product_id = ?"),
              {notice, Store, product});
    // And tissues (no document moves them) two more by hand.
    const QString tissue = bo::seededProductId(Store, QStringLiteral("tissue"));
    books.run(QStringLiteral("UPDATE product SET cur_store_count = cur_store_count + 2 WHERE contact_id = ? AND product_id = ?"),
              {Store, tissue});
    const QStringList found = books.found("stock");
    QCOMPARE(found.size(), 2);
    const QString named = QStringLiteral("product %1 (id %2) stands at ")
                              .arg(books.value(QStringLiteral("SELECT product_name FROM product WHERE contact_id = ?"
                                                                     " AND product_id = ?"),
                                                      {Store, product})
                                              .toString(),
                                   product);
    const QString twice = QStringLiteral(", moved without a document (as though goods-flow document %1 had moved it twice)").arg(number);
    const QString byHand = QStringLiteral("product 抽纸 3包装 (id %1) stands at 42, but its opening 40 - 0 sold + 0 returned"
                                          " + 0 by goods-flow documents = 40: 2 more, moved without a document (no document"
                                          " moved it)")
                               .arg(tissue);
    QVERIFY2(found.contains(byHand), qPrintable(found.join(QLatin1Char('\n'))));
    const QString other = found.at(found.indexOf(byHand) == 0 ? 1 : 0);
    QVERIFY2(other.startsWith(named) && other.endsWith(twice), qPrintable(other));
}
