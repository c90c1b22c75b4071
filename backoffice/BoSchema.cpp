// The back office's tables. Every store-scoped table carries the store id so that the
// two demo stores (and any store added later) never see each other's rows.
#include "BoSchema.h"

#include "BoChangeMarks.h"
#include "BoRoutes.h"
#include "BoSessions.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <QStringList>

namespace bo {

namespace {

const char *const Statements[] = {
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT)",
    // Values of the back office itself (not of a store): the client version on offer.
    "CREATE TABLE IF NOT EXISTS office_setting (key TEXT PRIMARY KEY, value TEXT)",

    "CREATE TABLE IF NOT EXISTS store ("
    " contact_id TEXT PRIMARY KEY, contact_name TEXT NOT NULL, contact_logo TEXT DEFAULT '',"
    " pay_pic_url TEXT DEFAULT '', consultant_name TEXT DEFAULT '', consultant_tel TEXT DEFAULT '',"
    " is_many_stores TEXT NOT NULL DEFAULT '0', is_open_micro INTEGER NOT NULL DEFAULT 0,"
    " merchant_login TEXT NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS account_set ("
    " sob_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL REFERENCES store(contact_id),"
    " sob_state INTEGER NOT NULL DEFAULT 1, sob_version INTEGER NOT NULL DEFAULT 1,"
    " data_changed_at TEXT, reset_at TEXT, last_download_time TEXT)",
    // Every idle till asks for its store's last download every few seconds: read from here
    // alone, never from the store's account sets one by one.
    "CREATE INDEX IF NOT EXISTS idx_account_set_download ON account_set(contact_id, last_download_time)",
    "CREATE TABLE IF NOT EXISTS device ("
    " device_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL REFERENCES store(contact_id))",
    // kind 1 = the merchant account (login name = the account), 2 = an employee (login name
    // = work number).
    "CREATE TABLE IF NOT EXISTS app_user ("
    " user_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL REFERENCES store(contact_id),"
    " kind INTEGER NOT NULL, login_name TEXT NOT NULL, user_name TEXT DEFAULT '',"
    " pwd_hash TEXT NOT NULL, is_admin INTEGER NOT NULL DEFAULT 0, perms TEXT DEFAULT '[]',"
    " first_login INTEGER NOT NULL DEFAULT 1, UNIQUE(contact_id, kind, login_name))",

    "CREATE TABLE IF NOT EXISTS sys_config ("
    " id TEXT PRIMARY KEY, contact_id TEXT NOT NULL REFERENCES store(contact_id),"
    " code TEXT NOT NULL, value TEXT NOT NULL DEFAULT '', UNIQUE(contact_id, code))",
    "CREATE TABLE IF NOT EXISTS scale_config ("
    " contact_id TEXT PRIMARY KEY REFERENCES store(contact_id), scale_no TEXT NOT NULL,"
    " rule_code TEXT NOT NULL, amt_place INTEGER NOT NULL, count_place INTEGER NOT NULL,"
    " is_open_scale INTEGER NOT NULL DEFAULT 0)",

    "CREATE TABLE IF NOT EXISTS product_class ("
    " class_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, parent_id TEXT,"
    " class_name TEXT NOT NULL, sort_no INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS product ("
    " contact_id TEXT NOT NULL, product_id TEXT NOT NULL, class_id TEXT,"
    " product_name TEXT NOT NULL, product_state INTEGER NOT NULL DEFAULT 1,"
    " is_allow_discount INTEGER NOT NULL DEFAULT 1, can_point INTEGER NOT NULL DEFAULT 1,"
    " is_weighed INTEGER NOT NULL DEFAULT 0, is_no_code INTEGER NOT NULL DEFAULT 0,"
    " cur_store_count REAL NOT NULL DEFAULT 0, PRIMARY KEY(contact_id, product_id))",
    // client_price_cents: the member price of the unit, NULL when it has none.
    "CREATE TABLE IF NOT EXISTS product_unit ("
    " contact_id TEXT NOT NULL, unit_id TEXT NOT NULL, product_id TEXT NOT NULL,"
    " unit_name TEXT NOT NULL, bar_code TEXT NOT NULL DEFAULT '', sale_price_cents INTEGER NOT NULL,"
    " client_price_cents INTEGER, unit_ratio REAL NOT NULL DEFAULT 0, is_main INTEGER NOT NULL,"
    " sort_no INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(contact_id, unit_id),"
    " FOREIGN KEY(contact_id, product_id) REFERENCES product(contact_id, product_id))",
    "CREATE INDEX IF NOT EXISTS idx_unit_barcode ON product_unit(contact_id, bar_code)",
    "CREATE INDEX IF NOT EXISTS idx_unit_product ON product_unit(contact_id, product_id)",
    "CREATE INDEX IF NOT EXISTS idx_product_class ON product(contact_id, class_id)",

    "CREATE TABLE IF NOT EXISTS member_rank ("
    " rank_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, rank_name TEXT NOT NULL,"
    " discount_rate REAL NOT NULL DEFAULT 100, is_default INTEGER NOT NULL DEFAULT 0)",
    // The stored-value balance is pre_amt_cents - rece_amt_cents (negative: the member owes).
    "CREATE TABLE IF NOT EXISTS client ("
    " client_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, client_code TEXT NOT NULL,"
    " client_name TEXT NOT NULL, client_tel TEXT DEFAULT '', rank_id TEXT,"
    " discount_rate REAL NOT NULL DEFAULT 100, client_remark TEXT DEFAULT '',"
    " client_birth TEXT DEFAULT '', birth_type INTEGER NOT NULL DEFAULT 0,"
    " is_open_micro INTEGER NOT NULL DEFAULT 0, client_state INTEGER NOT NULL DEFAULT 1,"
    " total_points REAL NOT NULL DEFAULT 0, pre_amt_cents INTEGER NOT NULL DEFAULT 0,"
    " rece_amt_cents INTEGER NOT NULL DEFAULT 0, create_date TEXT, create_user_id TEXT)",
    "CREATE INDEX IF NOT EXISTS idx_client_code ON client(contact_id, client_code)",
    "CREATE INDEX IF NOT EXISTS idx_client_tel ON client(contact_id, client_tel)",

    // Promotions: 1 special price, 3 time-limited discount, 4 gift, 5 full reduction.
    "CREATE TABLE IF NOT EXISTS activity ("
    " activity_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, activity_name TEXT NOT NULL,"
    " activity_type INTEGER NOT NULL, discount_rate REAL NOT NULL DEFAULT 100,"
    " full_amt_cents INTEGER NOT NULL DEFAULT 0, dis_amt_cents INTEGER NOT NULL DEFAULT 0,"
    " is_double INTEGER NOT NULL DEFAULT 0, dis_type INTEGER NOT NULL DEFAULT 0,"
    " is_bind_coupon INTEGER NOT NULL DEFAULT 0, coupon_desc TEXT DEFAULT '',"
    " start_date TEXT NOT NULL, end_date TEXT NOT NULL, sort_no INTEGER NOT NULL DEFAULT 0)",
    // unit_id NULL: every unit of the product takes part.
    "CREATE TABLE IF NOT EXISTS activity_item ("
    " activity_id TEXT NOT NULL REFERENCES activity(activity_id), contact_id TEXT NOT NULL,"
    " product_id TEXT NOT NULL, unit_id TEXT, group_id TEXT DEFAULT '',"
    " sale_count REAL NOT NULL DEFAULT 0, product_type INTEGER NOT NULL DEFAULT 0,"
    " special_price_cents INTEGER)",
    "CREATE INDEX IF NOT EXISTS idx_activity_item ON activity_item(contact_id, product_id)",
    "CREATE TABLE IF NOT EXISTS coupon ("
    " coupon_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, coupon_code TEXT NOT NULL UNIQUE,"
    " activity_id TEXT REFERENCES activity(activity_id), client_id TEXT DEFAULT '',"
    " coupon_state INTEGER NOT NULL DEFAULT 0, start_date TEXT, end_date TEXT)",

    "CREATE TABLE IF NOT EXISTS print_setting ("
    " contact_id TEXT NOT NULL, user_id TEXT NOT NULL, client_type INTEGER NOT NULL,"
    " now_print INTEGER NOT NULL DEFAULT 1, print_name TEXT DEFAULT '', print_ip TEXT DEFAULT '',"
    " width_type INTEGER NOT NULL DEFAULT 1, top_title TEXT DEFAULT '', bottom_title TEXT DEFAULT '',"
    " PRIMARY KEY(contact_id, user_id, client_type))",
    // width_type in the template numbering: 1 = 80 mm, 2 = 58 mm.
    "CREATE TABLE IF NOT EXISTS print_template ("
    " contact_id TEXT NOT NULL, busi_type INTEGER NOT NULL, width_type INTEGER NOT NULL,"
    " temp_content TEXT NOT NULL, top_title TEXT DEFAULT '', bottom_title TEXT DEFAULT '',"
    " PRIMARY KEY(contact_id, busi_type, width_type))",

    // What the counters post. The whole posted record is kept beside the columns the
    // look-ups search by.
    "CREATE TABLE IF NOT EXISTS user_shift ("
    " shift_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, sob_id TEXT, user_id TEXT NOT NULL,"
    " device_id TEXT NOT NULL, start_date TEXT NOT NULL, end_date TEXT,"
    " total_cash_amt_cents INTEGER, recharge_amt_cents INTEGER)",
    "CREATE INDEX IF NOT EXISTS idx_shift_user ON user_shift(user_id, device_id, end_date)",
    "CREATE TABLE IF NOT EXISTS sale_bill ("
    " sale_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, sob_id TEXT, sale_no TEXT NOT NULL,"
    " user_id TEXT, device_id TEXT, client_id TEXT DEFAULT '', shift_id TEXT,"
    " create_date TEXT NOT NULL, bill_state TEXT DEFAULT '', write_back INTEGER NOT NULL DEFAULT 0,"
    " sale_amt_cents INTEGER DEFAULT 0, fa_rece_amt_cents INTEGER DEFAULT 0, bill_json TEXT NOT NULL,"
    // Its tenders, as the till sent them in its document (a report adds these).
    " cash_cents INTEGER NOT NULL DEFAULT 0, bank_cents INTEGER NOT NULL DEFAULT 0,"
    " pre_cents INTEGER NOT NULL DEFAULT 0, alipay_cents INTEGER NOT NULL DEFAULT 0,"
    " wechat_cents INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS idx_sale_user ON sale_bill(user_id, device_id, create_date)",
    "CREATE INDEX IF NOT EXISTS idx_sale_no ON sale_bill(contact_id, sale_no)",
    "CREATE TABLE IF NOT EXISTS sale_line ("
    " line_id TEXT PRIMARY KEY, sale_id TEXT NOT NULL REFERENCES sale_bill(sale_id),"
    " line_no INTEGER NOT NULL, product_id TEXT, unit_id TEXT, bar_code TEXT,"
    " sale_count REAL DEFAULT 0, no_return_count REAL DEFAULT 0, line_json TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS idx_sale_line ON sale_line(sale_id)",
    // The counter's own key of a bill (made at its first save attempt): a bill posted again
    // after a lost reply finds the bill stored the first time. The digest of what was posted
    // tells a repeat from a different bill under a used key.
    "CREATE TABLE IF NOT EXISTS sale_client_key ("
    " contact_id TEXT NOT NULL, client_key TEXT NOT NULL, sale_id TEXT NOT NULL,"
    " content_digest TEXT NOT NULL DEFAULT '', PRIMARY KEY(contact_id, client_key))",
    // What the coupon requests that follow a keyed bill answered, so a repeat gets the same.
    "CREATE TABLE IF NOT EXISTS coupon_follow_up ("
    " client_key TEXT NOT NULL, method TEXT NOT NULL, answer_json TEXT NOT NULL,"
    " PRIMARY KEY(client_key, method))",
    // Member notices handed over for delivery (WeChat push, text message).
    "CREATE TABLE IF NOT EXISTS member_notice ("
    " notice_id TEXT PRIMARY KEY, action TEXT NOT NULL, type INTEGER, client_id TEXT DEFAULT '',"
    " data_json TEXT NOT NULL, received_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS hang_bill ("
    " hang_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, user_id TEXT, device_id TEXT,"
    " create_date TEXT NOT NULL, bill_json TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sale_return ("
    " return_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, sob_id TEXT, return_no TEXT NOT NULL,"
    " sale_id TEXT DEFAULT '', user_id TEXT, device_id TEXT, client_id TEXT DEFAULT '',"
    " shift_id TEXT, create_date TEXT NOT NULL, return_amt_cents INTEGER DEFAULT 0, return_json TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS return_line ("
    " line_id TEXT PRIMARY KEY, return_id TEXT NOT NULL REFERENCES sale_return(return_id),"
    " sale_line_id TEXT DEFAULT '', product_id TEXT, unit_id TEXT, return_count REAL DEFAULT 0,"
    " line_json TEXT NOT NULL)",
    // The counter's key of a return and what its booking answered: a repeat gets the same.
    "CREATE TABLE IF NOT EXISTS return_client_key ("
    " contact_id TEXT NOT NULL, client_key TEXT NOT NULL, return_id TEXT NOT NULL,"
    " answer_json TEXT NOT NULL, PRIMARY KEY(contact_id, client_key))",
    "CREATE TABLE IF NOT EXISTS client_receive ("
    " receive_id TEXT PRIMARY KEY, receive_no TEXT NOT NULL, contact_id TEXT NOT NULL,"
    " sob_id TEXT, client_id TEXT NOT NULL, amt_cur_receive_cents INTEGER NOT NULL DEFAULT 0,"
    " fav_amt_cents INTEGER NOT NULL DEFAULT 0, top_up_type INTEGER NOT NULL DEFAULT 1, device_id TEXT,"
    " create_user_id TEXT, shift_id TEXT, create_date TEXT NOT NULL, receive_json TEXT NOT NULL,"
    " arrears_cents INTEGER NOT NULL DEFAULT 0, remain_pre_amt_cents INTEGER NOT NULL DEFAULT 0,"
    " arrears_remain_pre_amt_cents INTEGER NOT NULL DEFAULT 0)",
    // The counter's key of each top-up ("ClientReceiveKey"): one top-up per store and key.
    "CREATE TABLE IF NOT EXISTS receive_client_key ("
    " contact_id TEXT NOT NULL, client_key TEXT NOT NULL, receive_id TEXT NOT NULL,"
    " content_digest TEXT NOT NULL, PRIMARY KEY(contact_id, client_key))",
    // A document the counter kept (settled while the office was away) that the office refused
    // when it landed, with the cause, under the counter's key: the same key posted again gets
    // the same refusal, and the refusal has its place in the booking order (book_seq), where
    // the books as they stood decided it. It moves nothing: no number, no stock, no account.
    "CREATE TABLE IF NOT EXISTS refused_document ("
    " contact_id TEXT NOT NULL, kind TEXT NOT NULL, client_key TEXT NOT NULL, cause TEXT NOT NULL,"
    " content_digest TEXT NOT NULL, user_id TEXT, device_id TEXT, client_id TEXT DEFAULT '',"
    " settle_time TEXT, document_json TEXT NOT NULL, book_seq INTEGER, booked_at TEXT NOT NULL,"
    " PRIMARY KEY(contact_id, kind, client_key))",
    "CREATE INDEX IF NOT EXISTS idx_refused_device ON refused_document(device_id, booked_at)",
    // A till's refusals of a day past those kept whole in refused_document: only counted.
    "CREATE TABLE IF NOT EXISTS refused_count ("
    " contact_id TEXT NOT NULL, device_id TEXT NOT NULL, day TEXT NOT NULL, refused INTEGER NOT NULL,"
    " PRIMARY KEY(contact_id, device_id, day))",
    // Running numbers of bills per store, kind and day.
    "CREATE TABLE IF NOT EXISTS bill_counter ("
    " contact_id TEXT NOT NULL, kind TEXT NOT NULL, day TEXT NOT NULL, last_no INTEGER NOT NULL,"
    " PRIMARY KEY(contact_id, kind, day))",

    "CREATE INDEX IF NOT EXISTS idx_sale_shift ON sale_bill(shift_id, create_date, sale_id)",
    "CREATE INDEX IF NOT EXISTS idx_return_shift ON sale_return(shift_id, create_date, return_id)",
    "CREATE INDEX IF NOT EXISTS idx_return_user ON sale_return(user_id, device_id, create_date)",
    "CREATE INDEX IF NOT EXISTS idx_sale_line_sale ON sale_line(sale_id, sale_count, no_return_count)",
    // What a handover posted and the figures the office closed the period with.
    "CREATE TABLE IF NOT EXISTS shift_handover ("
    " shift_id TEXT PRIMARY KEY REFERENCES user_shift(shift_id), handed_at TEXT NOT NULL,"
    " total_cash_amt_cents INTEGER, recharge_amt_cents INTEGER, figures_json TEXT NOT NULL)",
    // Goods-flow documents waiting for the store: 1 purchase, 2 purchase return, 71 transfer
    // in, 72 transfer out. pending_ms is when the document became pending (milliseconds),
    // which the counter's reminder counts from.
    "CREATE TABLE IF NOT EXISTS goods_notice ("
    " busi_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, busi_type INTEGER NOT NULL,"
    " busi_no TEXT NOT NULL, cs_name TEXT DEFAULT '', audit_date TEXT NOT NULL,"
    " busi_count REAL NOT NULL DEFAULT 0, state INTEGER NOT NULL DEFAULT 0,"
    " pending_ms INTEGER NOT NULL, confirmed_at TEXT)",
    "CREATE INDEX IF NOT EXISTS idx_goods_notice ON goods_notice(contact_id, state, audit_date, busi_id)",
    "CREATE TABLE IF NOT EXISTS goods_notice_line ("
    " busi_id TEXT NOT NULL REFERENCES goods_notice(busi_id), line_no INTEGER NOT NULL,"
    " product_id TEXT, bar_code TEXT DEFAULT '', product_name TEXT NOT NULL, unit_name TEXT DEFAULT '',"
    " busi_count REAL NOT NULL DEFAULT 0, PRIMARY KEY(busi_id, line_no))",

    // Tokens of an earlier release, kept in the clear; emptied at every start (see till_session).
    "CREATE TABLE IF NOT EXISTS session_token ("
    " token TEXT PRIMARY KEY, user_id TEXT NOT NULL, issued_at TEXT NOT NULL)",
    "DELETE FROM session_token",
    // A till's login: the token handed out, kept only as its SHA-256, bound to the store, the
    // till and the user. last_used_ms ends it after a working day idle; ended_at at logout.
    "CREATE TABLE IF NOT EXISTS till_session ("
    " token_hash TEXT PRIMARY KEY, contact_id TEXT NOT NULL, device_id TEXT NOT NULL,"
    " user_id TEXT NOT NULL, issued_at TEXT NOT NULL, last_used_ms INTEGER NOT NULL, ended_at TEXT)",
    "CREATE INDEX IF NOT EXISTS idx_till_session_user ON till_session(user_id)",
    "CREATE INDEX IF NOT EXISTS idx_till_session_device ON till_session(device_id)",
    // What a retired till declared at a login it delivers with, by the documents' keys: the
    // documents that login may deliver, and no others.
    "CREATE TABLE IF NOT EXISTS delivery_key ("
    " token_hash TEXT NOT NULL, client_key TEXT NOT NULL, PRIMARY KEY(token_hash, client_key))",
    // Orders of the payment gateway. pay_way 1 QR code, 2 the customer's payment code;
    // pay_status "0" waiting, "1" paid, "2" failed; refund_state "0" open, "1" closed
    // unpaid, "2" refunded. outcome is the demo digit that decides how the order goes.
    "CREATE TABLE IF NOT EXISTS pay_order ("
    " order_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, user_id TEXT DEFAULT '',"
    " device_id TEXT DEFAULT '', pay_type INTEGER NOT NULL, pay_way INTEGER NOT NULL,"
    " amount_cents INTEGER NOT NULL, dynamic_id TEXT DEFAULT '', outcome INTEGER NOT NULL,"
    " pay_status TEXT NOT NULL DEFAULT '0', refund_state TEXT NOT NULL DEFAULT '0',"
    " query_count INTEGER NOT NULL DEFAULT 0, created_ms INTEGER NOT NULL,"
    " paid_at TEXT, closed_at TEXT)",
    "CREATE INDEX IF NOT EXISTS idx_pay_order_code ON pay_order(contact_id, pay_type, dynamic_id)",
    "CREATE TABLE IF NOT EXISTS operation_log ("
    " log_id TEXT PRIMARY KEY, type TEXT, action TEXT, contact_id TEXT, contact_name TEXT,"
    " user_id TEXT, extra TEXT, create_date TEXT, received_at TEXT NOT NULL)",
    // The office's booking order (see Connection::nextBookingPlace): on SQLite one row, moved
    // in the transaction that books a document; on PostgreSQL the last place given before its
    // sequence took over (books moved in, an upgrade), which the sequence goes on past.
    "CREATE TABLE IF NOT EXISTS booking_counter (id INTEGER PRIMARY KEY CHECK (id = 1),"
    " last_seq INTEGER NOT NULL)",
    "INSERT INTO booking_counter(id, last_seq) VALUES (1, 0) ON CONFLICT(id) DO NOTHING",
    // Books a server found older than it served them (bo::ServedMark): when, how far behind,
    // and how far it moved the running numbers; the tills are told the latest one's id.
    "CREATE TABLE IF NOT EXISTS books_restore (restore_id TEXT PRIMARY KEY, restored_at TEXT NOT NULL,"
    " books_place INTEGER NOT NULL, served_place INTEGER NOT NULL, jump INTEGER NOT NULL,"
    " first_day TEXT NOT NULL, last_day TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS usage_log ("
    " log_id TEXT PRIMARY KEY, row_id TEXT, contact_id TEXT, row_json TEXT NOT NULL,"
    " received_at TEXT NOT NULL)",
    // A till's usage rows of a day are counted among its store's of that day.
    "CREATE INDEX IF NOT EXISTS idx_usage_log_day ON usage_log(contact_id, received_at)",
};

std::function<void(const QString &)> &progressReport()
{
    static std::function<void(const QString &)> report;
    return report;
}

// Said only while books of an earlier release are brought up to date, on the thread doing it.
thread_local bool upgrading = false;

void progress(const QString &text)
{
    if (upgrading && progressReport())
        progressReport()(text);
}

// When a document was settled, comparable across kinds: bills keep it with a 'T' between
// the day and the time, returns and top-ups with a space.
QString settledAt(const Row &row)
{
    return row.value(QStringLiteral("create_date")).toString().replace(QLatin1Char('T'), QLatin1Char(' '));
}

// The documents that keep the office's booking order, and the key each is found by.
const char *const BookedTables[] = {"sale_bill", "sale_return", "client_receive", "shift_handover"};
const char *keyOf(const QString &table)
{
    if (table == QLatin1String("sale_bill"))
        return "sale_id";
    if (table == QLatin1String("sale_return"))
        return "return_id";
    if (table == QLatin1String("client_receive"))
        return "receive_id";
    return "shift_id";
}

} // namespace

// Gives every document that has no place in the booking order one, after every document that
// has: they were booked by a release that kept no order (books brought up to date now), or by
// an earlier release into books this one had already brought up to date (an update rolled
// back), in either case after all that carries a place. Among themselves each kind keeps the
// order it was booked in (rowid); the kinds fall among each other by when each was settled
// at the counter (a handover by when it was handed over), the only common clock they carry.
// So a document the counter kept and posted late stands where it was settled, not where it
// was booked: books that kept no order cannot say better.
void placeUnbookedDocuments(Connection &db)
{
    struct Head
    {
        Rows rows;
        int next = 0;
        const char *table;
    };
    QList<Head> kinds;
    for (const char *table : BookedTables) {
        const QString when = QLatin1String(table) == QLatin1String("shift_handover")
            ? QStringLiteral("handed_at AS create_date") : QStringLiteral("create_date");
        Head head;
        head.table = table;
        head.rows = db.select(QStringLiteral("SELECT %3 AS doc_key, %1 FROM %2 WHERE book_seq IS NULL ORDER BY rowid")
                                  .arg(when, QLatin1String(table), QLatin1String(keyOf(QLatin1String(table)))));
        if (!head.rows.isEmpty())
            kinds.append(head);
    }
    if (kinds.isEmpty())
        return;
    qint64 seq = db.lastBookingPlace();
    qint64 total = 0, placed = 0;
    for (const Head &head : qAsConst(kinds))
        total += head.rows.size();
    // Written a few hundred at a time, each by its key (which both engines find by index;
    // PostgreSQL's row order is not indexed): a chain's million documents one statement each
    // would be as many round trips. The places come as a list of values: PostgreSQL plans a
    // union of as many one-row selects in a good part of a second, every statement, while
    // the list costs it nothing to plan (measured: 60 to 400 ms against 0.5 ms for 500 rows).
    static constexpr int Chunk = 500;
    QHash<QString, QVariantList> pending;   // table -> key, place, key, place, ...
    auto flush = [&db, &pending](const QString &table, bool whole) {
        QVariantList &values = pending[table];
        while (values.size() >= 2 * Chunk || (whole && !values.isEmpty())) {
            const int pairs = qMin<int>(Chunk, values.size() / 2);
            QStringList rows;
            for (int i = 0; i < pairs; ++i)
                rows << QStringLiteral("(CAST(? AS TEXT), CAST(? AS BIGINT))");
            db.exec(QStringLiteral("WITH v(doc_key, seq) AS (VALUES %3)"
                                   " UPDATE %1 SET book_seq = v.seq FROM v WHERE %1.%2 = v.doc_key")
                        .arg(table, QLatin1String(keyOf(table)), rows.join(QStringLiteral(", "))),
                    values.mid(0, 2 * pairs));
            values = values.mid(2 * pairs);
        }
    };
    for (;;) {
        int pick = -1;
        for (int k = 0; k < kinds.size(); ++k) {
            const Head &head = kinds.at(k);
            if (head.next >= head.rows.size())
                continue;
            if (pick < 0
                || settledAt(head.rows.at(head.next)) < settledAt(kinds.at(pick).rows.at(kinds.at(pick).next)))
                pick = k;
        }
        if (pick < 0)
            break;
        Head &head = kinds[pick];
        const QString table = QLatin1String(head.table);
        pending[table] << head.rows.at(head.next).value(QStringLiteral("doc_key")) << ++seq;
        flush(table, false);
        ++head.next;
        if (++placed % 100000 == 0)
            progress(QStringLiteral("the booking order, %1 of %2 documents").arg(placed).arg(total));
    }
    for (const char *table : BookedTables)
        flush(QLatin1String(table), true);
    db.setLastBookingPlace(seq);
}

namespace {

// One document that moved a member's account, and by how much (cents, + onto it).
struct AccountMove
{
    qint64 seq = 0;
    qint64 moved = 0;
    qint64 onAccount = 0;  // a return: what it put onto the account
    QString returnId;      // a return that still lacks its figure
    QJsonObject document;  // and its document, as it reads
    QString unread;        // a document that does not read: what it moved is not known
};

// Every return that lacks what it cleared of its member's debt gets it, whatever the books'
// version says: a previous release may have booked into books this one had already
// brought up to date (an update rolled back). The rule is the booking's: what the return
// put onto the account (its stored-value row and what it refunded short of its amount due)
// cleared what she owed as her account stood when it was booked, on whichever bill, never
// more; the rest was stored value given back. The accounts stay as those bookings moved
// them: a return moved the balance by all it put onto it, however that split. A figure
// already written is the office's decision at booking and stays.
//
// Her balance at each return is worked out backwards from the account as it stands now,
// undoing her documents from the last booked (the office's booking order): the account is
// the one figure known to be true, while what she held before her first document (a
// balance brought in, or given at the start) is in no document, so a walk forwards would
// have to guess it.
//
// A document that does not read is left as it is, and said so in the log. What it moved is
// not known, so nothing booked before it can be worked out: those returns are left without
// their figure (the reports name them) rather than given a wrong one for good.
void writeOwedCleared(Connection &db)
{
    // The returns whose text never names the figure (neither engine reads a document that does
    // not parse); the document itself tells whether it lacks it. Each is written back whole, as
    // the booking writes it.
    const Rows lacking = db.select(QStringLiteral("SELECT return_id, client_id, return_json FROM sale_return"
                                                  " WHERE NOT %1 ORDER BY book_seq")
                                       .arg(db.holdsText(QStringLiteral("return_json"))),
                                   {QStringLiteral("\"%1\"").arg(QLatin1String(OwedClearedKey))});
    QStringList members;
    for (const Row &r : lacking) {
        const QString returnId = r.value(QStringLiteral("return_id")).toString();
        QJsonObject document;
        if (!readDocument(r.value(QStringLiteral("return_json")), &document)) {
            qCritical() << "return" << returnId << "does not read; left as it is, without what it cleared of a debt";
            continue;
        }
        if (document.contains(QLatin1String(OwedClearedKey)))
            continue;
        const QString clientId = r.value(QStringLiteral("client_id")).toString().trimmed();
        if (clientId.isEmpty()) {
            // A guest's return puts nothing onto an account.
            document.insert(QLatin1String(OwedClearedKey), 0);
            db.exec(QStringLiteral("UPDATE sale_return SET return_json = ? WHERE return_id = ?"),
                    {compactJson(document), returnId});
        } else if (!members.contains(clientId)) {
            members << clientId;
        }
    }

    int worked = 0;
    for (const QString &clientId : qAsConst(members)) {
        if (++worked % 1000 == 0)
            progress(QStringLiteral("what returns cleared, %1 of %2 members").arg(worked).arg(members.size()));
        QList<AccountMove> booked;
        for (const Row &r : db.select(QStringLiteral("SELECT book_seq, sale_no, bill_json FROM sale_bill"
                                                     " WHERE client_id = ?"),
                                      {clientId})) {
            AccountMove move;
            move.seq = r.value(QStringLiteral("book_seq")).toLongLong();
            QJsonObject bill;
            if (readDocument(r.value(QStringLiteral("bill_json")), &bill))
                move.moved = -(cents(jsonNumber(bill, "PreAmt")) + owedOnBill(bill));
            else
                move.unread = QStringLiteral("bill ") + r.value(QStringLiteral("sale_no")).toString();
            booked.append(move);
        }
        for (const Row &r : db.select(QStringLiteral("SELECT book_seq, amt_cur_receive_cents, fav_amt_cents FROM client_receive"
                                                     " WHERE client_id = ?"),
                                      {clientId})) {
            AccountMove move;
            move.seq = r.value(QStringLiteral("book_seq")).toLongLong();
            move.moved = centsIn(r.value(QStringLiteral("amt_cur_receive_cents")))
                + centsIn(r.value(QStringLiteral("fav_amt_cents")));
            booked.append(move);
        }
        for (const Row &r : db.select(QStringLiteral("SELECT book_seq, return_id, return_no, return_json FROM sale_return"
                                                     " WHERE client_id = ?"),
                                      {clientId})) {
            AccountMove move;
            move.seq = r.value(QStringLiteral("book_seq")).toLongLong();
            QJsonObject document;
            if (readDocument(r.value(QStringLiteral("return_json")), &document)) {
                move.onAccount = putOnAccount(clientId, document);
                move.moved = move.onAccount;
                if (!document.contains(QLatin1String(OwedClearedKey))) {
                    move.returnId = r.value(QStringLiteral("return_id")).toString();
                    move.document = document;
                }
            } else {
                move.unread = QStringLiteral("return ") + r.value(QStringLiteral("return_no")).toString();
            }
            booked.append(move);
        }
        std::sort(booked.begin(), booked.end(), [](const AccountMove &a, const AccountMove &b) {
            return a.seq < b.seq;
        });

        const Row member = db.selectOne(QStringLiteral("SELECT pre_amt_cents, rece_amt_cents FROM client WHERE client_id = ?"),
                                        {clientId});
        qint64 balance = centsIn(member.value(QStringLiteral("pre_amt_cents")))
            - centsIn(member.value(QStringLiteral("rece_amt_cents")));
        QString unknownPast;
        for (int i = booked.size() - 1; i >= 0; --i) {
            const AccountMove &move = booked.at(i);
            if (!move.unread.isEmpty() && unknownPast.isEmpty())
                unknownPast = move.unread;
            balance -= move.moved;   // her account before this document, while every later one read
            if (move.returnId.isEmpty())
                continue;
            if (!unknownPast.isEmpty()) {
                qCritical() << "return" << move.returnId << "of member" << clientId
                            << "left without what it cleared of her debt: her" << unknownPast
                            << "booked after it does not read";
                continue;
            }
            const qint64 cleared = debtCleared(move.onAccount, -balance);
            // Written as the booking writes it (2 for 2.00, 0.5 for 0.50).
            QJsonObject document = move.document;
            document.insert(QLatin1String(OwedClearedKey), yuan(cleared));
            db.exec(QStringLiteral("UPDATE sale_return SET return_json = ? WHERE return_id = ?"),
                    {compactJson(document), move.returnId});
        }
    }
}


// Books before 5 kept money as yuan in floating-point columns (REAL, DOUBLE PRECISION), and
// a sale's tenders a second time in whole cents (sale_bill_cents); books of 5 still kept the
// catalogue's prices so. From 6 every amount is whole cents in a column of its own name: a
// figure read under the old name by mistake fails loudly rather than reading a hundred times
// too much.
struct MoneyColumn
{
    const char *table;
    const char *key;     // what a refusal names the row by (an expression of its columns)
    const char *yuan;    // the column before
};
const MoneyColumn MoneyColumns[] = {
    {"client", "client_code", "pre_amt"},
    {"client", "client_code", "rece_amt"},
    {"user_shift", "shift_id", "total_cash_amt"},
    {"user_shift", "shift_id", "recharge_amt"},
    {"sale_bill", "sale_no", "sale_amt"},
    {"sale_bill", "sale_no", "fa_rece_amt"},
    {"sale_return", "return_no", "return_amt"},
    {"client_receive", "receive_no", "amt_cur_receive"},
    {"client_receive", "receive_no", "fav_amt"},
    {"client_receive", "receive_no", "arrears"},
    {"client_receive", "receive_no", "remain_pre_amt"},
    {"client_receive", "receive_no", "arrears_remain_pre_amt"},
    {"shift_handover", "shift_id", "total_cash_amt"},
    {"shift_handover", "shift_id", "recharge_amt"},
    {"product_unit", "bar_code", "sale_price"},
    {"product_unit", "bar_code", "client_price"},
    {"activity", "activity_name", "full_amt"},
    {"activity", "activity_name", "dis_amt"},
    {"activity_item", "activity_id || ' ' || product_id", "special_price"},
};

// How far from a whole cent a stored figure may be and still be that cent (in cents): the
// releases that wrote them rounded every amount to the cent, so what is left is the double's
// own error (a billion yuan is still a millionth of a cent off at most).
constexpr double CentSlack = 1e-3;

// A sale's tenders, in whole cents, from the document the till sent.
const struct
{
    const char *column;
    const char *key;
} Tenders[] = {{"cash_cents", "CashAmt"}, {"bank_cents", "BankAmt"}, {"pre_cents", "PreAmt"},
               {"alipay_cents", "AlipayAmt"}, {"wechat_cents", "WeChatAmt"}};

using MoneyOf = QList<const MoneyColumn *>;

QString centsOf(const QString &yuan, const char *integer)
{
    return QStringLiteral("CAST(round(%1 * 100) AS %2)").arg(yuan, QLatin1String(integer));
}

// Every figure of a table's yuan columns, read once: the first that stands for no cent (a
// fraction of a cent, or not a number at all) stops the upgrade, named, before anything of
// the table is written.
void checkCents(Connection &db, const QString &table, const MoneyOf &money)
{
    QStringList odd, column, figure;
    for (const MoneyColumn *m : money) {
        const QString yuan = QLatin1String(m->yuan);
        QString notACent = QStringLiteral("abs(%1 * 100 - round(%1 * 100)) > %2").arg(yuan).arg(CentSlack);
        if (!db.onPostgres())
            notACent += QStringLiteral(" OR typeof(%1) NOT IN ('real', 'integer', 'null')").arg(yuan);
        odd << QStringLiteral("(%1)").arg(notACent);
        column << QStringLiteral(" WHEN %1 THEN '%2'").arg(odd.last(), yuan);
        figure << QStringLiteral(" WHEN %1 THEN CAST(%2 AS TEXT)").arg(odd.last(), yuan);
    }
    const Row found = db.selectOne(QStringLiteral("SELECT %1 AS doc_key, CASE%2 END AS yuan, CASE%3 END AS figure"
                                                  " FROM %4 WHERE %5 LIMIT 1")
                                       .arg(QLatin1String(money.first()->key), column.join(QString()),
                                            figure.join(QString()), table, odd.join(QStringLiteral(" OR "))));
    if (found.isEmpty())
        return;
    throw DbFault{QStringLiteral("%1.%2 of %3 %4 holds %5, which is no whole cent: the books are left as they"
                                 " are, for whoever kept them to say what it should be")
                      .arg(table, found.value(QStringLiteral("yuan")).toString(), QLatin1String(money.first()->key),
                           found.value(QStringLiteral("doc_key")).toString(),
                           found.value(QStringLiteral("figure")).toString())};
}

// PostgreSQL: the columns change type in one statement, one rewrite of the table, and are
// named again (a change of the catalogue alone).
void toCentsOnPostgres(Connection &db, const QString &table, const MoneyOf &money)
{
    QStringList retyped;
    for (const MoneyColumn *m : money)
        retyped << QStringLiteral("ALTER COLUMN %1 TYPE BIGINT USING %2")
                       .arg(QLatin1String(m->yuan), centsOf(QLatin1String(m->yuan), "BIGINT"));
    db.run(QStringLiteral("ALTER TABLE %1 %2").arg(table, retyped.join(QStringLiteral(", "))));
    for (const MoneyColumn *m : money)
        db.run(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %2_cents").arg(table, QLatin1String(m->yuan)));
}

// SQLite changes no column's type and rewrites a whole table for each column it drops: a
// table is written once instead, into a new one of the same definition with the columns in
// cents (rows keep their rowid, which the booking order of older books follows), which takes
// its name, and its indexes and triggers made again. A table other tables refer to cannot be
// dropped so (its rows would be deleted one by one, each reference looked up, and the new
// table filled a second time to settle them: twice the time, measured): its cents columns
// are added, written in one pass, and the yuan ones dropped.
void toCentsOnSqlite(Connection &db, const QString &table, const MoneyOf &money, const QHash<QString, QString> &filled)
{
    QString definition = db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                   {table})
                             .toString();
    const QRegularExpression head(QStringLiteral("^CREATE TABLE\\s+(IF NOT EXISTS\\s+)?\"?%1\"?\\s*\\(").arg(table),
                                  QRegularExpression::CaseInsensitiveOption);
    if (!definition.contains(head))
        throw DbFault{QStringLiteral("the table %1 is not of a form this release knows: %2").arg(table, definition)};
    const bool referred = db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master m, pragma_foreign_key_list(m.name) f"
                                                   " WHERE m.type = 'table' AND f.\"table\" = ? LIMIT 1"),
                                    {table})
                              .isValid();
    QStringList columns = db.columnsOf(table), selected = columns, sets;
    for (const MoneyColumn *m : money) {
        const QString yuan = QLatin1String(m->yuan);
        // The column's declaration: its rules (NOT NULL, DEFAULT) go with it.
        const QRegularExpression declared(QStringLiteral("([(,]\\s*)\"?%1\"?\\s+REAL\\b([^,)]*)").arg(yuan),
                                          QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch found = declared.match(definition);
        if (!found.hasMatch())
            throw DbFault{QStringLiteral("%1.%2 is not of a form this release knows: %3").arg(table, yuan, definition)};
        if (referred)
            db.runSchema(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2_cents INTEGER%3").arg(table, yuan, found.captured(2)));
        definition.replace(declared, QStringLiteral("\\1%1_cents INTEGER\\2").arg(yuan));
        const int at = columns.indexOf(yuan);
        columns[at] = yuan + QStringLiteral("_cents");
        selected[at] = centsOf(yuan, "INTEGER");
        sets << QStringLiteral("%1 = %2").arg(columns.at(at), selected.at(at));
    }
    // Columns written in the same pass from elsewhere (a sale's tenders).
    for (auto it = filled.begin(); it != filled.end(); ++it) {
        selected[columns.indexOf(it.key())] = it.value();
        sets << QStringLiteral("%1 = %2").arg(it.key(), it.value());
    }
    if (referred) {
        db.run(QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", "))));
        for (const MoneyColumn *m : money)
            db.run(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, QLatin1String(m->yuan)));
        return;
    }
    const Rows kept = db.select(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ?"
                                               " AND type IN ('index', 'trigger') AND sql IS NOT NULL"),
                                {table});
    const QString rebuilt = table + QStringLiteral("_in_cents");
    db.run(QString(definition).replace(head, QStringLiteral("CREATE TABLE %1 (").arg(rebuilt)));
    db.run(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %3 FROM %4")
               .arg(rebuilt, columns.join(QStringLiteral(", ")), selected.join(QStringLiteral(", ")), table));
    db.run(QStringLiteral("DROP TABLE %1").arg(table));
    // The triggers of other tables that name this one would not parse while it is gone.
    db.run(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    db.run(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, table));
    db.run(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    for (const Row &statement : kept)
        db.run(statement.value(QStringLiteral("sql")).toString());
}

// Every bill's tenders in whole cents, in a table of the upgrade's own ("upgrade_tenders"):
// from the bills' row of cents where the books kept one, else from the bill's document (the
// first release kept them nowhere else). A document that does not read gets none: its tenders
// are left at nothing, and said so.
void gatherTenders(Connection &db)
{
    QStringList columns;
    for (const auto &t : Tenders)
        columns << QLatin1String(t.column);
    db.run(QStringLiteral("CREATE TEMP TABLE upgrade_tenders (sale_id TEXT PRIMARY KEY, %1 BIGINT)")
               .arg(columns.join(QStringLiteral(" BIGINT, "))));
    const bool keptCents = db.tableExists(QStringLiteral("sale_bill_cents"));
    if (keptCents)
        db.run(QStringLiteral("INSERT INTO upgrade_tenders (sale_id, %1) SELECT sale_id, cash, bank, pre, alipay, wechat"
                              " FROM sale_bill_cents")
                   .arg(columns.join(QStringLiteral(", "))));
    const Rows lacking = db.select(
        keptCents ? QStringLiteral("SELECT sale_id, sale_no, bill_json FROM sale_bill b WHERE NOT EXISTS"
                                   " (SELECT 1 FROM sale_bill_cents c WHERE c.sale_id = b.sale_id)")
                  : QStringLiteral("SELECT sale_id, sale_no, bill_json FROM sale_bill"));
    // Written a few hundred bills a statement: a chain's books of that age hold a million
    // bills, which one statement each would take as many round trips.
    static constexpr int Chunk = 200;
    QStringList marks{QStringLiteral("CAST(? AS TEXT)")};
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("CAST(? AS BIGINT)");
    const QString row = QStringLiteral("(%1)").arg(marks.join(QStringLiteral(", ")));
    QStringList rows;
    QVariantList values;
    auto write = [&]() {
        if (rows.isEmpty())
            return;
        db.exec(QStringLiteral("INSERT INTO upgrade_tenders (sale_id, %1) VALUES %2")
                    .arg(columns.join(QStringLiteral(", ")), rows.join(QStringLiteral(", "))),
                values);
        rows.clear();
        values.clear();
    };
    for (const Row &r : lacking) {
        QJsonObject bill;
        if (!readDocument(r.value(QStringLiteral("bill_json")), &bill)) {
            qCritical() << "bill" << r.value(QStringLiteral("sale_no")).toString()
                        << "does not read; its tenders are left at nothing";
            continue;
        }
        rows << row;
        values << r.value(QStringLiteral("sale_id"));
        for (const auto &t : Tenders)
            values << cents(jsonNumber(bill, t.key));
        if (rows.size() == Chunk)
            write();
    }
    write();
}

// SQLite: every bill's tenders in whole cents, as expressions of the pass that writes the
// bill's cents (a sale_bill column each): from the bills' row of cents where the books kept
// one, else read out of the bill's document there, each figure as cents() makes it of a
// number (the nearest cent, half a cent away from zero). SQLite reads the five figures out of
// a document itself; Qt would parse each whole document to a tree for them and the figures
// would then go back through a table of their own (measured: 2 s of 100,000 bills, against
// a few tenths). A document that does not read (no JSON object) gets none and is said so; a
// figure the document holds as a text is read after the pass, as jsonNumber reads one.
QString documentReadable()
{
    return QStringLiteral("CASE WHEN json_valid(bill_json) THEN json_type(bill_json) END = 'object'");
}

QString figureKind(const char *key)
{
    return QStringLiteral("CASE WHEN %1 THEN json_type(bill_json, '$.%2') END").arg(documentReadable(), QLatin1String(key));
}

QString lackingCents(Connection &db)
{
    return db.tableExists(QStringLiteral("sale_bill_cents"))
        ? QStringLiteral("NOT EXISTS (SELECT 1 FROM sale_bill_cents c WHERE c.sale_id = sale_bill.sale_id)")
        : QStringLiteral("1 = 1");
}

QHash<QString, QString> tendersFromDocuments(Connection &db)
{
    for (const Row &r : db.select(QStringLiteral("SELECT sale_no FROM sale_bill WHERE %1 AND (%2) IS NOT 1")
                                      .arg(lackingCents(db), documentReadable())))
        qCritical() << "bill" << r.value(QStringLiteral("sale_no")).toString()
                    << "does not read; its tenders are left at nothing";
    const bool keptCents = db.tableExists(QStringLiteral("sale_bill_cents"));
    const char *const kept[] = {"cash", "bank", "pre", "alipay", "wechat"};
    QHash<QString, QString> tenders;
    int k = 0;
    for (const auto &t : Tenders) {
        // cents(): the figure's hundredfold, truncated, and one more away from zero where what
        // was cut is half or more (exact: both parts are whole or short of one).
        const QString x = QStringLiteral("(json_extract(bill_json, '$.%1') * 100.0)").arg(QLatin1String(t.key));
        const QString whole = QStringLiteral("CAST(%1 AS INTEGER)").arg(x);
        QString figure = QStringLiteral("CASE WHEN %1 IN ('integer', 'real') THEN %2 + CASE WHEN %3 - %2 >= 0.5 THEN 1"
                                        " WHEN %3 - %2 <= -0.5 THEN -1 ELSE 0 END ELSE 0 END")
                             .arg(figureKind(t.key), whole, x);
        if (keptCents)
            figure = QStringLiteral("COALESCE((SELECT c.%1 FROM sale_bill_cents c WHERE c.sale_id = sale_bill.sale_id), %2)")
                         .arg(QLatin1String(kept[k]), figure);
        tenders.insert(QLatin1String(t.column), figure);
        ++k;
    }
    return tenders;
}

// The figures a bill's document holds as texts, after the pass: each read as jsonNumber reads it.
void tendersGivenAsTexts(Connection &db)
{
    QStringList asText;
    for (const auto &t : Tenders)
        asText << QStringLiteral("%1 = 'text'").arg(figureKind(t.key));
    for (const Row &r : db.select(QStringLiteral("SELECT sale_id, bill_json FROM sale_bill WHERE %1 AND (%2)")
                                      .arg(lackingCents(db), asText.join(QStringLiteral(" OR "))))) {
        QJsonObject bill;
        if (!readDocument(r.value(QStringLiteral("bill_json")), &bill))
            continue;
        QStringList set;
        QVariantList values;
        for (const auto &t : Tenders) {
            set << QStringLiteral("%1 = ?").arg(QLatin1String(t.column));
            values << cents(jsonNumber(bill, t.key));
        }
        values << r.value(QStringLiteral("sale_id"));
        db.exec(QStringLiteral("UPDATE sale_bill SET %1 WHERE sale_id = ?").arg(set.join(QStringLiteral(", "))), values);
    }
}

// Brings every money figure of earlier books to whole cents. Each stored figure becomes the
// cent it stands for; one that stands for none is not guessed at: the upgrade stops there,
// naming it, before it has changed anything (the caller's transaction rolls back what the
// steps before wrote).
void moneyInCents(Connection &db)
{
    QHash<QString, QStringList> columnsOf;
    auto columns = [&](const QString &table) -> const QStringList & {
        auto found = columnsOf.find(table);
        if (found == columnsOf.end())
            found = columnsOf.insert(table, db.columnsOf(table));
        return *found;
    };
    QStringList tables;
    QHash<QString, MoneyOf> pending;
    for (const MoneyColumn &m : MoneyColumns) {
        const QString table = QLatin1String(m.table);
        if (!columns(table).contains(QLatin1String(m.yuan)))
            continue;
        if (!pending.contains(table))
            tables << table;
        pending[table] << &m;
    }
    // Every figure is looked at before any is written.
    for (const QString &table : qAsConst(tables))
        checkCents(db, table, pending.value(table));

    // A sale's tenders: the bill's own columns from 5, from its row of cents where it has one
    // (books of 2 to 4 kept one for every bill they stored), else from its document; written
    // in the pass that writes the bill's cents (SQLite), or before it (PostgreSQL, whose
    // change of the columns' type writes the bills anew, leaving behind the versions the
    // tenders left, and builds their indexes once).
    const bool tendersAdded = !columns(QStringLiteral("sale_bill")).contains(QLatin1String(Tenders[0].column));
    QHash<QString, QString> tenders;
    if (tendersAdded) {
        for (const auto &t : Tenders)
            db.runSchema(QStringLiteral("ALTER TABLE sale_bill ADD COLUMN %1 INTEGER NOT NULL DEFAULT 0")
                             .arg(QLatin1String(t.column)));
        if (db.onPostgres()) {
            gatherTenders(db);
            QStringList set;
            for (const auto &t : Tenders)
                set << QStringLiteral("%1 = v.%1").arg(QLatin1String(t.column));
            db.run(QStringLiteral("UPDATE sale_bill SET %1 FROM upgrade_tenders v WHERE v.sale_id = sale_bill.sale_id")
                       .arg(set.join(QStringLiteral(", "))));
            db.run(QStringLiteral("DROP TABLE upgrade_tenders"));
        } else {
            tenders = tendersFromDocuments(db);
        }
    }
    bool tendersWritten = false;
    for (const QString &table : qAsConst(tables)) {
        if (db.onPostgres()) {
            toCentsOnPostgres(db, table, pending.value(table));
        } else {
            const bool bills = table == QLatin1String("sale_bill");
            toCentsOnSqlite(db, table, pending.value(table), bills ? tenders : QHash<QString, QString>());
            tendersWritten = tendersWritten || bills;
        }
    }
    if (!tendersAdded)
        return;
    if (!db.onPostgres()) {
        if (!tendersWritten) {
            QStringList set;
            for (auto it = tenders.begin(); it != tenders.end(); ++it)
                set << QStringLiteral("%1 = %2").arg(it.key(), it.value());
            db.run(QStringLiteral("UPDATE sale_bill SET %1").arg(set.join(QStringLiteral(", "))));
        }
        tendersGivenAsTexts(db);
    }
    if (db.tableExists(QStringLiteral("sale_bill_cents")))
        db.run(QStringLiteral("DROP TABLE sale_bill_cents"));
}

// An index an upgrade sets aside while it writes its table's rows, and makes again after.
struct IndexDefinition
{
    QString name;
    QString sql;
};

// PostgreSQL: the plain indexes (neither a key nor unique) of the tables an upgrade writes row
// by row. The booking order writes every document again and the money step every row of the
// documents' tables, twice for the bills (their tenders, then the change of the columns' type,
// which also builds each of the table's indexes anew): each index would take every row's new
// entry at each pass, and be built once more besides; made once after them, it is one sort of
// the rows as the change of type left them (measured: the money step 5 s against 11 s of
// 100,000 bills). The keys and unique indexes stay: the writes find rows by them and the
// foreign keys are checked through them. An index naming a money column is left where it is
// (it would not be made again under the column's new name). SQLite's passes write no index but
// those of the columns they change, and drop and make none: there it would only cost.
QList<IndexDefinition> setIndexesAside(Connection &db, const QStringList &tables)
{
    QList<IndexDefinition> aside;
    for (const QString &table : tables) {
        const Rows indexes = db.select(QStringLiteral("SELECT c.relname AS name, pg_get_indexdef(i.indexrelid) AS sql"
                                                      " FROM pg_catalog.pg_index i"
                                                      " JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid"
                                                      " JOIN pg_catalog.pg_class t ON t.oid = i.indrelid"
                                                      " JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace"
                                                      " WHERE n.nspname = current_schema() AND t.relname = ?"
                                                      " AND NOT i.indisunique AND NOT i.indisprimary"
                                                      " AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_constraint k"
                                                      " WHERE k.conindid = i.indexrelid)"
                                                      " ORDER BY c.relname"),
                                       {table});
        for (const Row &index : indexes) {
            const IndexDefinition definition{index.value(QStringLiteral("name")).toString(),
                                             index.value(QStringLiteral("sql")).toString()};
            const bool namesMoney = std::any_of(std::begin(MoneyColumns), std::end(MoneyColumns), [&](const MoneyColumn &m) {
                return table == QLatin1String(m.table)
                    && definition.sql.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(m.yuan))));
            });
            // The index of the documents without a place stays: it is empty once they have one,
            // and while it names the place, each row the booking order gives one is written anew
            // rather than chained to its last version (see createSchema).
            static const QRegularExpression onPlace(QStringLiteral("\\bWHERE\\b.*\\bbook_seq\\b"),
                                                    QRegularExpression::CaseInsensitiveOption);
            if (namesMoney || definition.sql.contains(onPlace))
                continue;
            db.run(QStringLiteral("DROP INDEX %1").arg(definition.name));
            aside << definition;
        }
    }
    return aside;
}

// The tables an upgrade writes row by row: those still holding money in yuan, and those
// holding documents without a place in the booking order.
QStringList tablesWrittenWhole(Connection &db)
{
    QStringList tables;
    for (const MoneyColumn &m : MoneyColumns) {
        const QString table = QLatin1String(m.table);
        if (!tables.contains(table) && db.tableExists(table) && db.columnsOf(table).contains(QLatin1String(m.yuan)))
            tables << table;
    }
    for (const char *booked : BookedTables) {
        const QString table = QLatin1String(booked);
        if (!tables.contains(table) && db.tableExists(table)
            && db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE book_seq IS NULL LIMIT 1").arg(table)).isValid())
            tables << table;
    }
    return tables;
}

void makeAgain(Connection &db, const QList<IndexDefinition> &aside)
{
    for (const IndexDefinition &index : aside)
        db.run(index.sql);
}

} // namespace

// How far in the booking order the releases before this one booked, recorded once, the first
// time this release opens the books (whatever their version says, so a copy of older books
// put back later is marked as it opens). What those releases booked outside any login period
// (their demo's days were booked so, and their returns to no tender account) is read by the
// books audit as the books' opening, an older program's doing; whatever this office books
// after the mark stands in a login period of its till, and the audit holds it to that.
void markEarlierReleases(Connection &db)
{
    db.exec(QStringLiteral("INSERT INTO meta(key, value) VALUES ('earlier_releases_booked_through', ?)"
                           " ON CONFLICT(key) DO NOTHING"),
            {QString::number(db.lastBookingPlace())});
}

void setUpgradeProgress(const std::function<void(const QString &)> &report)
{
    progressReport() = report;
}

QStringList tableStatements(const QStringList &tables)
{
    QStringList out;
    for (const char *statement : Statements) {
        const QString text = QString::fromLatin1(statement);
        for (const QString &table : tables) {
            if (text.startsWith(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (").arg(table))
                || (text.startsWith(QStringLiteral("CREATE INDEX")) && text.contains(QStringLiteral(" ON %1(").arg(table))))
                out << text;
        }
    }
    return out;
}

int booksVersion(Connection &db)
{
    if (!db.tableExists(QStringLiteral("meta")))
        return 0;
    return db.scalar(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")).toInt();
}

// The page cache an upgrade of SQLite books takes (KiB): a chain's year of bills rewritten whole.
constexpr qint64 UpgradeCacheKiB = 512 * 1024;

void createSchema(Connection &db, const std::function<void()> &beforeUpgrade)
{
    // Books a newer release wrote are not this program's to change: opened here they would
    // take documents of this release's form, which that release, seeing its own number,
    // would never bring up to date. Lowering the number would make it redo what it did.
    const int version = booksVersion(db);
    if (version > SchemaVersion)
        throw NewerBooks{version};
    if (version > 0 && version < SchemaVersion && beforeUpgrade)
        beforeUpgrade();
    struct Saying
    {
        explicit Saying(bool on) { upgrading = on; }
        ~Saying() { upgrading = false; }
    } saying(version > 0 && version < SchemaVersion);
    // An upgrade writes the largest tables several times over in one transaction: with the
    // connection's usual page cache (2 MiB) each pass spills its pages to the journal before the
    // next pass writes them again. The cache is made large enough to hold them for the upgrade,
    // and given back after it.
    struct UpgradeCache
    {
        UpgradeCache(Connection &db, bool upgrading) : m_db(db)
        {
            if (!upgrading || db.onPostgres())
                return;
            m_before = db.scalar(QStringLiteral("PRAGMA cache_size"));
            db.run(QStringLiteral("PRAGMA cache_size = -%1").arg(UpgradeCacheKiB));
        }
        ~UpgradeCache()
        {
            if (!m_before.isValid())
                return;
            try {
                m_db.run(QStringLiteral("PRAGMA cache_size = %1").arg(m_before.toLongLong()));
            } catch (const DbFault &fault) {
                qWarning() << "the books' page cache could not be given back:" << fault.what;
            }
        }
        Connection &m_db;
        QVariant m_before;
    } cache(db, version > 0 && version < SchemaVersion);
    constexpr int steps = 5;
    auto step = [](int n, const char *what) {
        progress(QStringLiteral("%1, %2 of %3").arg(QLatin1String(what)).arg(n).arg(steps));
    };
    step(1, "tables, columns and indexes");
    for (const char *statement : Statements)
        db.runSchema(QString::fromLatin1(statement));
    // A database of an earlier version keeps its keys without a digest: their repeats are
    // answered as before.
    if (!db.columnsOf(QStringLiteral("sale_client_key")).contains(QStringLiteral("content_digest")))
        db.runSchema(QStringLiteral("ALTER TABLE sale_client_key ADD COLUMN content_digest TEXT NOT NULL DEFAULT ''"));
    // Top-ups of an earlier version were stored without the debt figures the counter sent.
    const QStringList receiveColumns = db.columnsOf(QStringLiteral("client_receive"));
    for (const char *column : {"arrears", "remain_pre_amt", "arrears_remain_pre_amt"})
        if (!receiveColumns.contains(QLatin1String(column))
            && !receiveColumns.contains(QLatin1String(column) + QStringLiteral("_cents")))
            db.runSchema(QStringLiteral("ALTER TABLE client_receive ADD COLUMN %1_cents INTEGER NOT NULL DEFAULT 0")
                       .arg(QLatin1String(column)));
    // Each till names itself with a key of its own at its login; a store's devices of an
    // earlier release have none until a till claims one (see userLogin).
    if (!db.columnsOf(QStringLiteral("device")).contains(QStringLiteral("device_key")))
        db.runSchema(QStringLiteral("ALTER TABLE device ADD COLUMN device_key TEXT"));
    db.run(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_device_key ON device(contact_id, device_key)"
                          " WHERE device_key IS NOT NULL"));
    // When each till first and last logged in, and when its operator retired it (its key
    // refused from then on).
    const QStringList deviceColumns = db.columnsOf(QStringLiteral("device"));
    for (const char *column : {"first_login_at", "last_login_at", "retired_at"})
        if (!deviceColumns.contains(QLatin1String(column)))
            db.runSchema(QStringLiteral("ALTER TABLE device ADD COLUMN %1 TEXT").arg(QLatin1String(column)));
    // Where each login's last request came from, for the operator's list of tills.
    if (!db.columnsOf(QStringLiteral("till_session")).contains(QStringLiteral("last_address")))
        db.runSchema(QStringLiteral("ALTER TABLE till_session ADD COLUMN last_address TEXT"));
    // A retired till's login that delivers what it kept up to its retirement, and nothing else.
    if (!db.columnsOf(QStringLiteral("till_session")).contains(QStringLiteral("delivers_until")))
        db.runSchema(QStringLiteral("ALTER TABLE till_session ADD COLUMN delivers_until TEXT"));
    // Keys of an earlier release were kept as the tills sent them: reading the books was
    // enough to log in as any till. They are kept as their digest, which the till's login
    // still finds (a store has a till or a few: one statement each is nothing).
    for (const Row &clear : db.select(QStringLiteral("SELECT device_id, device_key FROM device WHERE device_key IS NOT NULL"
                                                     " AND device_key NOT LIKE 'sha256:%' AND device_key NOT LIKE 'unnamed:%'")))
        db.exec(QStringLiteral("UPDATE device SET device_key = ? WHERE device_id = ?"),
                {keyDigest(clear.value(QStringLiteral("device_key")).toString()), clear.value(QStringLiteral("device_id"))});
    // The office's booking order, and look-ups of a member's documents in it.
    for (const char *table : BookedTables) {
        const QStringList columns = db.columnsOf(QLatin1String(table));
        if (!columns.contains(QStringLiteral("book_seq")))
            db.runSchema(QStringLiteral("ALTER TABLE %1 ADD COLUMN book_seq INTEGER").arg(QLatin1String(table)));
        if (!columns.contains(QStringLiteral("booked_at")))
            db.runSchema(QStringLiteral("ALTER TABLE %1 ADD COLUMN booked_at TEXT").arg(QLatin1String(table)));
        // Every start looks for documents without a place: an index of those alone (empty
        // but for a release that booked without one) keeps that from reading every document.
        db.run(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_unbooked ON %1(book_seq) WHERE book_seq IS NULL")
                   .arg(QLatin1String(table)));
    }
    // The marks a till's catalogue copy follows.
    addChangeMarks(db);
    // A period's takings are added from the tender indexes below alone, never from the bills'
    // rows with their documents (the indexes of books before 5 named the bills only).
    db.run(QStringLiteral("DROP INDEX IF EXISTS idx_sale_shift_void"));
    db.run(QStringLiteral("DROP INDEX IF EXISTS idx_sale_user_void"));
    const QList<IndexDefinition> aside =
        db.onPostgres() ? setIndexesAside(db, tablesWrittenWhole(db)) : QList<IndexDefinition>();
    // The booking order goes first: on PostgreSQL the money step's change of the columns' type
    // then writes each table anew with its rows as the booking order left them, so that the
    // indexes made after it are read at once by the steps that follow (PostgreSQL does not let
    // the transaction that made an index read through it while row versions chained within a
    // page differ in its columns: every member's documents would be searched for in full).
    step(2, "the booking order");
    db.keepBookingOrder();
    db.keepReadChecks();
    placeUnbookedDocuments(db);
    step(3, "money in whole cents");
    moneyInCents(db);
    makeAgain(db, aside);
    // Look-ups of a member's documents in the booking order, and others of books since 3,
    // made after the writes above as the indexes set aside are.
    for (const char *statement : {
             "CREATE INDEX IF NOT EXISTS idx_sale_client ON sale_bill(client_id, book_seq)",
             "CREATE INDEX IF NOT EXISTS idx_return_client ON sale_return(client_id, book_seq)",
             "CREATE INDEX IF NOT EXISTS idx_receive_client ON client_receive(client_id, book_seq)",
             "CREATE INDEX IF NOT EXISTS idx_return_sale ON sale_return(sale_id)",
             // What the returns so far gave back of a bill's line, among a chain's returns.
             "CREATE INDEX IF NOT EXISTS idx_return_line_sale_line ON return_line(sale_line_id)",
             // The last bill of a till's period, not its year of bills sorted (SQLite, which
             // keeps no figures of its tables, otherwise takes the cashier and till's index).
             "CREATE INDEX IF NOT EXISTS idx_sale_till_shift ON sale_bill(shift_id, user_id, device_id, contact_id)",
             // A period's and a cashier's day of top-ups (the handover, today's sales) among a
             // chain's years of them.
             "CREATE INDEX IF NOT EXISTS idx_receive_shift ON client_receive(shift_id)",
             "CREATE INDEX IF NOT EXISTS idx_receive_user ON client_receive(create_user_id, device_id, create_date)"})
        db.run(QString::fromLatin1(statement));
    db.run(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sale_shift_tenders ON sale_bill(shift_id, write_back, sale_id,"
                          " cash_cents, bank_cents, pre_cents, alipay_cents, wechat_cents, fa_rece_amt_cents)"));
    db.run(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sale_user_tenders ON sale_bill(user_id, device_id, create_date,"
                          " write_back, sale_id, cash_cents, bank_cents, pre_cents, alipay_cents, wechat_cents,"
                          " fa_rece_amt_cents)"));
    step(4, "members' accounts");
    // A member's account is one balance: books of earlier releases could hold stored value
    // and a debt at once; what she holds pays what she owes, the balance unchanged.
    if (version < 3)
        db.run(QStringLiteral("UPDATE client SET"
                              " pre_amt_cents = CASE WHEN pre_amt_cents > rece_amt_cents"
                              " THEN pre_amt_cents - rece_amt_cents ELSE 0 END,"
                              " rece_amt_cents = CASE WHEN rece_amt_cents > pre_amt_cents"
                              " THEN rece_amt_cents - pre_amt_cents ELSE 0 END"
                              " WHERE pre_amt_cents > 0 AND rece_amt_cents > 0"));
    step(5, "what returns cleared of members' debts");
    writeOwedCleared(db);
    markEarlierReleases(db);
    if (version > 0 && version < SchemaVersion)
        progress(QStringLiteral("done"));
    if (version < SchemaVersion)
        db.exec(QStringLiteral("INSERT INTO meta(key, value) VALUES ('schema_version', ?)"
                               " ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                {QString::number(SchemaVersion)});
}

} // namespace bo
