// The back office's tables. Every store-scoped table carries the store id so that the
// two demo stores (and any store added later) never see each other's rows.
#include "BoSchema.h"

#include "BoRoutes.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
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
    // client_price: the member price of the unit, NULL when it has none.
    "CREATE TABLE IF NOT EXISTS product_unit ("
    " contact_id TEXT NOT NULL, unit_id TEXT NOT NULL, product_id TEXT NOT NULL,"
    " unit_name TEXT NOT NULL, bar_code TEXT NOT NULL DEFAULT '', sale_price REAL NOT NULL,"
    " client_price REAL, unit_ratio REAL NOT NULL DEFAULT 0, is_main INTEGER NOT NULL,"
    " sort_no INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(contact_id, unit_id),"
    " FOREIGN KEY(contact_id, product_id) REFERENCES product(contact_id, product_id))",
    "CREATE INDEX IF NOT EXISTS idx_unit_barcode ON product_unit(contact_id, bar_code)",
    "CREATE INDEX IF NOT EXISTS idx_unit_product ON product_unit(contact_id, product_id)",
    "CREATE INDEX IF NOT EXISTS idx_product_class ON product(contact_id, class_id)",

    "CREATE TABLE IF NOT EXISTS member_rank ("
    " rank_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, rank_name TEXT NOT NULL,"
    " discount_rate REAL NOT NULL DEFAULT 100, is_default INTEGER NOT NULL DEFAULT 0)",
    // The stored-value balance is pre_amt - rece_amt (negative: the member owes).
    "CREATE TABLE IF NOT EXISTS client ("
    " client_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, client_code TEXT NOT NULL,"
    " client_name TEXT NOT NULL, client_tel TEXT DEFAULT '', rank_id TEXT,"
    " discount_rate REAL NOT NULL DEFAULT 100, client_remark TEXT DEFAULT '',"
    " client_birth TEXT DEFAULT '', birth_type INTEGER NOT NULL DEFAULT 0,"
    " is_open_micro INTEGER NOT NULL DEFAULT 0, client_state INTEGER NOT NULL DEFAULT 1,"
    " total_points REAL NOT NULL DEFAULT 0, pre_amt REAL NOT NULL DEFAULT 0,"
    " rece_amt REAL NOT NULL DEFAULT 0, create_date TEXT, create_user_id TEXT)",
    "CREATE INDEX IF NOT EXISTS idx_client_code ON client(contact_id, client_code)",
    "CREATE INDEX IF NOT EXISTS idx_client_tel ON client(contact_id, client_tel)",

    // Promotions: 1 special price, 3 time-limited discount, 4 gift, 5 full reduction.
    "CREATE TABLE IF NOT EXISTS activity ("
    " activity_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, activity_name TEXT NOT NULL,"
    " activity_type INTEGER NOT NULL, discount_rate REAL NOT NULL DEFAULT 100,"
    " full_amt REAL NOT NULL DEFAULT 0, dis_amt REAL NOT NULL DEFAULT 0,"
    " is_double INTEGER NOT NULL DEFAULT 0, dis_type INTEGER NOT NULL DEFAULT 0,"
    " is_bind_coupon INTEGER NOT NULL DEFAULT 0, coupon_desc TEXT DEFAULT '',"
    " start_date TEXT NOT NULL, end_date TEXT NOT NULL, sort_no INTEGER NOT NULL DEFAULT 0)",
    // unit_id NULL: every unit of the product takes part.
    "CREATE TABLE IF NOT EXISTS activity_item ("
    " activity_id TEXT NOT NULL REFERENCES activity(activity_id), contact_id TEXT NOT NULL,"
    " product_id TEXT NOT NULL, unit_id TEXT, group_id TEXT DEFAULT '',"
    " sale_count REAL NOT NULL DEFAULT 0, product_type INTEGER NOT NULL DEFAULT 0,"
    " special_price REAL)",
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
    " total_cash_amt REAL, recharge_amt REAL)",
    "CREATE INDEX IF NOT EXISTS idx_shift_user ON user_shift(user_id, device_id, end_date)",
    "CREATE TABLE IF NOT EXISTS sale_bill ("
    " sale_id TEXT PRIMARY KEY, contact_id TEXT NOT NULL, sob_id TEXT, sale_no TEXT NOT NULL,"
    " user_id TEXT, device_id TEXT, client_id TEXT DEFAULT '', shift_id TEXT,"
    " create_date TEXT NOT NULL, bill_state TEXT DEFAULT '', write_back INTEGER NOT NULL DEFAULT 0,"
    " sale_amt REAL DEFAULT 0, fa_rece_amt REAL DEFAULT 0, bill_json TEXT NOT NULL)",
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
    " shift_id TEXT, create_date TEXT NOT NULL, return_amt REAL DEFAULT 0, return_json TEXT NOT NULL)",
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
    " sob_id TEXT, client_id TEXT NOT NULL, amt_cur_receive REAL NOT NULL DEFAULT 0,"
    " fav_amt REAL NOT NULL DEFAULT 0, top_up_type INTEGER NOT NULL DEFAULT 1, device_id TEXT,"
    " create_user_id TEXT, shift_id TEXT, create_date TEXT NOT NULL, receive_json TEXT NOT NULL,"
    " arrears REAL NOT NULL DEFAULT 0, remain_pre_amt REAL NOT NULL DEFAULT 0,"
    " arrears_remain_pre_amt REAL NOT NULL DEFAULT 0)",
    // The counter's key of each top-up ("ClientReceiveKey"): one top-up per store and key.
    "CREATE TABLE IF NOT EXISTS receive_client_key ("
    " contact_id TEXT NOT NULL, client_key TEXT NOT NULL, receive_id TEXT NOT NULL,"
    " content_digest TEXT NOT NULL, PRIMARY KEY(contact_id, client_key))",
    // Running numbers of bills per store, kind and day.
    "CREATE TABLE IF NOT EXISTS bill_counter ("
    " contact_id TEXT NOT NULL, kind TEXT NOT NULL, day TEXT NOT NULL, last_no INTEGER NOT NULL,"
    " PRIMARY KEY(contact_id, kind, day))",

    // Each sale's tenders in whole cents, written when the sale is stored: the reports add
    // cents per bill and never sum the REAL amounts.
    "CREATE TABLE IF NOT EXISTS sale_bill_cents ("
    " sale_id TEXT PRIMARY KEY REFERENCES sale_bill(sale_id), cash INTEGER NOT NULL DEFAULT 0,"
    " bank INTEGER NOT NULL DEFAULT 0, pre INTEGER NOT NULL DEFAULT 0, alipay INTEGER NOT NULL DEFAULT 0,"
    " wechat INTEGER NOT NULL DEFAULT 0, fa_rece INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS idx_sale_shift ON sale_bill(shift_id, create_date, sale_id)",
    "CREATE INDEX IF NOT EXISTS idx_sale_shift_void ON sale_bill(shift_id, write_back, sale_id)",
    "CREATE INDEX IF NOT EXISTS idx_sale_user_void ON sale_bill(user_id, device_id, create_date, write_back, sale_id)",
    "CREATE INDEX IF NOT EXISTS idx_return_shift ON sale_return(shift_id, create_date, return_id)",
    "CREATE INDEX IF NOT EXISTS idx_return_user ON sale_return(user_id, device_id, create_date)",
    "CREATE INDEX IF NOT EXISTS idx_sale_line_sale ON sale_line(sale_id, sale_count, no_return_count)",
    // What a handover posted and the figures the office closed the period with.
    "CREATE TABLE IF NOT EXISTS shift_handover ("
    " shift_id TEXT PRIMARY KEY REFERENCES user_shift(shift_id), handed_at TEXT NOT NULL,"
    " total_cash_amt REAL, recharge_amt REAL, figures_json TEXT NOT NULL)",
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

    // The session tokens handed out at login; the password change must carry its user's.
    "CREATE TABLE IF NOT EXISTS session_token ("
    " token TEXT PRIMARY KEY, user_id TEXT NOT NULL, issued_at TEXT NOT NULL)",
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
    "CREATE TABLE IF NOT EXISTS usage_log ("
    " log_id TEXT PRIMARY KEY, row_id TEXT, contact_id TEXT, row_json TEXT NOT NULL,"
    " received_at TEXT NOT NULL)",
};

// A document as stored, or nothing when its text does not read as a JSON object.
bool readDocument(const QVariant &text, QJsonObject *document)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(text.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject())
        return false;
    *document = parsed.object();
    return true;
}

// When a document was settled, comparable across kinds: bills keep it with a 'T' between
// the day and the time, returns and top-ups with a space.
QString settledAt(const Row &row)
{
    return row.value(QStringLiteral("create_date")).toString().replace(QLatin1Char('T'), QLatin1Char(' '));
}

// One document that moved a member's account, and by how much (cents, + onto it).
struct AccountMove
{
    AccountMove() = default;
    AccountMove(const QString &settled, qint64 id, qint64 by = 0) : when(settled), rowid(id), moved(by) {}
    QString when;          // create_date: when it was settled at the counter
    qint64 rowid = 0;
    qint64 moved = 0;
    qint64 onAccount = 0;  // a return: what it put onto the account
    QString returnId;      // a return that still lacks its figure
};

// Every return that lacks what it cleared of its member's debt gets it, whatever the books'
// version says: a previous release may have booked into books this one had already
// brought up to date (an update rolled back). The rule is the booking's: what the return
// put onto the account (its stored-value row and what it refunded short of its amount due)
// cleared what she owed as her account stood when it was booked, on whichever bill, never
// more; the rest was stored value given back. The accounts stay as those bookings moved
// them: a return moved the balance by all it put onto it, however that split.
//
// Her balance at each return is worked out backwards from the account as it stands now,
// undoing her documents from the last booked: the account is the one figure known to be
// true, while what she held before her first document (a balance brought in, or given at
// the start) is in no document, so a walk forwards would have to guess it. The documents
// keep no common booking order, only when each was settled: returns keep the order they
// were booked in (rowid), and each falls among her bills and top-ups by when it was
// settled, after whatever was settled in the same second.
//
// A document that does not read is left as it is, and said so in the log; it moves nothing
// in the walk, as it counts for nothing in the reports.
void writeOwedCleared(Connection &db)
{
    const Rows lacking = db.select(QStringLiteral(
        "SELECT return_id, client_id, return_json FROM sale_return WHERE CASE WHEN json_valid(return_json)"
        " THEN json_type(return_json, '$.%1') IS NULL ELSE 1 END ORDER BY rowid")
                                       .arg(QLatin1String(OwedClearedKey)));
    QStringList members;
    for (const Row &r : lacking) {
        const QString returnId = r.value(QStringLiteral("return_id")).toString();
        QJsonObject document;
        if (!readDocument(r.value(QStringLiteral("return_json")), &document)) {
            qCritical() << "return" << returnId << "does not read; left as it is, without what it cleared of a debt";
            continue;
        }
        const QString clientId = r.value(QStringLiteral("client_id")).toString().trimmed();
        if (clientId.isEmpty()) {
            // A guest's return puts nothing onto an account.
            db.exec(QStringLiteral("UPDATE sale_return SET return_json = json_set(return_json, '$.%1', 0)"
                                   " WHERE return_id = ?").arg(QLatin1String(OwedClearedKey)),
                    {returnId});
        } else if (!members.contains(clientId)) {
            members << clientId;
        }
    }

    for (const QString &clientId : qAsConst(members)) {
        QList<AccountMove> others;
        for (const Row &r : db.select(QStringLiteral("SELECT rowid, create_date, bill_json FROM sale_bill"
                                                     " WHERE client_id = ? ORDER BY rowid"),
                                      {clientId})) {
            AccountMove move(settledAt(r), r.value(QStringLiteral("rowid")).toLongLong());
            QJsonObject bill;
            if (readDocument(r.value(QStringLiteral("bill_json")), &bill))
                move.moved = -(cents(jsonNumber(bill, "PreAmt")) + owedOnBill(bill));
            else
                qCritical() << "a bill of member" << clientId << "does not read; it counts as moving nothing"
                            << "in working out what her returns cleared";
            others.append(move);
        }
        for (const Row &r : db.select(QStringLiteral("SELECT rowid, create_date, amt_cur_receive, fav_amt FROM"
                                                     " client_receive WHERE client_id = ? ORDER BY rowid"),
                                      {clientId}))
            others.append(AccountMove(settledAt(r), r.value(QStringLiteral("rowid")).toLongLong(),
                           cents(number(r.value(QStringLiteral("amt_cur_receive"))))
                               + cents(number(r.value(QStringLiteral("fav_amt"))))));
        std::stable_sort(others.begin(), others.end(), [](const AccountMove &a, const AccountMove &b) {
            return a.when < b.when;
        });
        QList<AccountMove> returns;
        for (const Row &r : db.select(QStringLiteral("SELECT rowid, return_id, create_date, return_json FROM sale_return"
                                                     " WHERE client_id = ? ORDER BY rowid"),
                                      {clientId})) {
            AccountMove move(settledAt(r), r.value(QStringLiteral("rowid")).toLongLong());
            QJsonObject document;
            if (readDocument(r.value(QStringLiteral("return_json")), &document)) {
                move.onAccount = putOnAccount(clientId, document);
                move.moved = move.onAccount;
                if (!document.contains(QLatin1String(OwedClearedKey)))
                    move.returnId = r.value(QStringLiteral("return_id")).toString();
            }
            returns.append(move);
        }
        QList<AccountMove> booked;
        int o = 0;
        for (const AccountMove &r : qAsConst(returns)) {
            while (o < others.size() && !(r.when < others.at(o).when))
                booked.append(others.at(o++));
            booked.append(r);
        }
        while (o < others.size())
            booked.append(others.at(o++));

        const Row member = db.selectOne(QStringLiteral("SELECT pre_amt, rece_amt FROM client WHERE client_id = ?"),
                                        {clientId});
        qint64 balance = cents(number(member.value(QStringLiteral("pre_amt"))))
            - cents(number(member.value(QStringLiteral("rece_amt"))));
        for (int i = booked.size() - 1; i >= 0; --i) {
            const AccountMove &move = booked.at(i);
            balance -= move.moved;   // her account before this document
            if (move.returnId.isEmpty())
                continue;
            const qint64 cleared = debtCleared(move.onAccount, -balance);
            // Written as the booking writes it (2 for 2.00, 0.5 for 0.50).
            db.exec(QStringLiteral("UPDATE sale_return SET return_json = json_set(return_json, '$.%1', json(?))"
                                   " WHERE return_id = ?").arg(QLatin1String(OwedClearedKey)),
                    {QString::number(double(cleared) / 100.0, 'g', 15), move.returnId});
        }
    }
}

} // namespace

int booksVersion(Connection &db)
{
    if (!db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'meta'")).isValid())
        return 0;
    return db.scalar(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")).toInt();
}

void createSchema(Connection &db)
{
    // Books a newer release wrote are not this program's to change: opened here they would
    // take documents of this release's form, which that release, seeing its own number,
    // would never bring up to date. Lowering the number would make it redo what it did.
    const int version = booksVersion(db);
    if (version > SchemaVersion)
        throw NewerBooks{version};
    for (const char *statement : Statements)
        db.run(QString::fromLatin1(statement));
    // A database of an earlier version keeps its keys without a digest: their repeats are
    // answered as before.
    bool hasDigest = false;
    for (const Row &column : db.select(QStringLiteral("PRAGMA table_info(sale_client_key)")))
        hasDigest = hasDigest || column.value(QStringLiteral("name")).toString() == QLatin1String("content_digest");
    if (!hasDigest)
        db.run(QStringLiteral("ALTER TABLE sale_client_key ADD COLUMN content_digest TEXT NOT NULL DEFAULT ''"));
    // Top-ups of an earlier version were stored without the debt figures the counter sent.
    QStringList receiveColumns;
    for (const Row &column : db.select(QStringLiteral("PRAGMA table_info(client_receive)")))
        receiveColumns << column.value(QStringLiteral("name")).toString();
    for (const char *column : {"arrears", "remain_pre_amt", "arrears_remain_pre_amt"})
        if (!receiveColumns.contains(QLatin1String(column)))
            db.run(QStringLiteral("ALTER TABLE client_receive ADD COLUMN %1 REAL NOT NULL DEFAULT 0")
                       .arg(QLatin1String(column)));
    // Sales stored before their cents were kept get them, each bill rounded on its own.
    db.run(QStringLiteral(
        "INSERT OR IGNORE INTO sale_bill_cents(sale_id, cash, bank, pre, alipay, wechat, fa_rece)"
        " SELECT sale_id, CAST(round(COALESCE(json_extract(bill_json, '$.CashAmt'), 0) * 100) AS INTEGER),"
        " CAST(round(COALESCE(json_extract(bill_json, '$.BankAmt'), 0) * 100) AS INTEGER),"
        " CAST(round(COALESCE(json_extract(bill_json, '$.PreAmt'), 0) * 100) AS INTEGER),"
        " CAST(round(COALESCE(json_extract(bill_json, '$.AlipayAmt'), 0) * 100) AS INTEGER),"
        " CAST(round(COALESCE(json_extract(bill_json, '$.WeChatAmt'), 0) * 100) AS INTEGER),"
        " CAST(round(COALESCE(json_extract(bill_json, '$.FAReceAmt'), 0) * 100) AS INTEGER)"
        " FROM sale_bill WHERE sale_id NOT IN (SELECT sale_id FROM sale_bill_cents)"));
    writeOwedCleared(db);
    if (version < SchemaVersion)
        db.exec(QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES ('schema_version', ?)"),
                {SchemaVersion});
}

} // namespace bo
