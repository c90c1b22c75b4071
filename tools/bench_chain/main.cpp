// A chain's year of books, and how the office answers a counter against them.
//
// The books: the demo store and its copies as branches (each with its tills, cashiers and
// a shelf of products), members at every branch, a year of days of bills with their lines,
// returns, top-ups and handovers. A handful of real documents is booked first through the
// office's own requests; their rows are then copied in SQL with new ids, numbers, days,
// branches, tills and members, every number unique per store and day and the booking order
// following the days. The books stay on disk, so the timing can be run again on them
// (--reuse).
//
// Then every request a counter sends is asked of the office as the server asks it
// (EmbeddedBackOffice::serve, with a real login's token at the demo store), many times with
// varied keys, and p50/p90/max are printed per request and engine.
//
// --upgrade also turns a copy of the books into the previous release's (no booking order,
// no return saying what it cleared of a member's debt, version 2) and times the start that
// brings it up to date, printing the upgrade's progress as it goes.
//
//   bench_chain [--dir DIR] [--postgres CONNINFO] [--engines sqlite,postgres] [--branches 100]
//               [--members 100000] [--bills 1000000] [--days 365] [--rounds 200] [--reuse]
//               [--upgrade] [--no-requests]
//
// CONNINFO names the cluster (e.g. the test cluster's BO_TEST_POSTGRES); the books are a
// database of their own there, "bench_chain" (and "bench_chain_upgrade").
#include "BoDatabase.h"
#include "BoSchema.h"
#include "EmbeddedBackOffice.h"
#include "LoadTills.h"
#include "WireDocuments.h"
#include "YuanBooks.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

using bo::Row;
using bo::Rows;

QTextStream out(stdout);

const char Merchant[] = "store001";
const char MerchantPassword[] = "888888";
const char CashierNo[] = "1001";
const char CashierPassword[] = "583027";
const char *const DemoGoods[] = {"6901234567892", "6902345678903", "6903456789014", "6904567890125"};
// Words the shelf's names are made of; a name search asks for one of them.
const char *const Words[] = {"牛奶", "面包", "饼干", "矿泉水", "可乐", "薯片", "大米", "食用油", "酱油", "洗衣液",
                             "牙膏", "毛巾", "纸巾", "香皂", "洗发水", "咖啡", "茶叶", "啤酒", "果汁", "巧克力"};
constexpr int WordCount = 20;
constexpr int Tills = 3;         // per branch (at most 4: the booking order leaves 4 places for handovers)
constexpr int Slots = 50;        // a bill's kind is chosen by its number among 50
constexpr int ShelfSize = 2000;  // products of each branch beside the demo ones

struct Options
{
    QString dir = QDir::temp().filePath(QStringLiteral("bench_chain"));
    QString cluster;
    QStringList engines;
    int branches = 100;
    int members = 100000;
    qint64 bills = 1000000;
    int days = 365;
    int rounds = 200;
    bool reuse = false;
    bool upgrade = false;
    bool requests = true;
};

double seconds(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e9;
}

void say(const QString &line)
{
    out << line << '\n';
    out.flush();
}

// The cluster's connection text with another database named.
QString withDatabase(const QString &conninfo, const QString &database)
{
    QStringList parts;
    for (const QString &part : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!part.startsWith(QLatin1String("dbname=")))
            parts << part;
    parts << QStringLiteral("dbname=") + database;
    return parts.join(QLatin1Char(' '));
}

// Runs statements on the cluster's own database (creating and dropping the books').
bool onCluster(const QString &conninfo, const QStringList &statements)
{
    const QString name = QStringLiteral("bench-cluster");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        QString host, port, user, database = QStringLiteral("postgres");
        for (const QString &part : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString key = part.section(QLatin1Char('='), 0, 0), value = part.section(QLatin1Char('='), 1);
            if (key == QLatin1String("host"))
                db.setHostName(value);
            else if (key == QLatin1String("port"))
                db.setPort(value.toInt());
            else if (key == QLatin1String("user"))
                db.setUserName(value);
            else if (key == QLatin1String("dbname"))
                database = value;
        }
        db.setDatabaseName(database);
        ok = db.open();
        if (!ok)
            say(QStringLiteral("the cluster does not open: ") + db.lastError().text());
        for (const QString &statement : statements) {
            if (!ok)
                break;
            QSqlQuery q(db);
            ok = q.exec(statement);
            if (!ok)
                say(statement + QStringLiteral(": ") + q.lastError().text());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A counter at the demo store, speaking through serve() as a till over the network does.
struct Counter
{
    EmbeddedBackOffice &office;
    QString token, contactId, sobId, userId, deviceId;
    QString lastFailure;

    QJsonObject ask(const wire::KnownRequest &request, const QJsonObject &params, bool *ok = nullptr)
    {
        const EmbeddedBackOffice::Served served =
            office.serve(QLatin1String(request.service), QLatin1String(request.method),
                         QJsonDocument(params).toJson(QJsonDocument::Compact), QLatin1String(request.route), token);
        const QJsonObject reply = QJsonDocument::fromJson(served.body.toUtf8()).object();
        const QJsonValue success = reply.value(QStringLiteral("IsSuccess"));
        const bool good = served.status == 200
            && (success.isBool() ? success.toBool() : success.toString() == QLatin1String("true")
                                                          || success.toString() == QLatin1String("True")
                                                          || success.toString() == QLatin1String("1"));
        if (!good)
            lastFailure = QStringLiteral("%1 %2: %3 %4").arg(QLatin1String(request.method)).arg(served.status)
                              .arg(reply.value(QStringLiteral("Message")).toString(), served.body.left(200));
        if (ok)
            *ok = good;
        return reply;
    }

    QJsonObject base() const
    {
        return {{"ContactId", contactId}, {"SOBId", sobId}, {"UserId", userId}, {"DeviceId", deviceId}};
    }

    bool logIn(const QString &deviceKey)
    {
        bool ok = false;
        QJsonObject reply = ask(wire::requestOf(StandIn::Login),
                                {{"UserName", Merchant}, {"Password", MerchantPassword}, {"LoginType", 1},
                                 {"ContactId", ""}, {"BossLoginName", ""}, {"DeviceKey", deviceKey}}, &ok);
        if (!ok)
            return false;
        contactId = reply.value("Data").toObject().value("ContactId").toString();
        reply = ask(wire::requestOf(StandIn::Login),
                    {{"UserName", CashierNo}, {"Password", CashierPassword}, {"LoginType", 2},
                     {"ContactId", contactId}, {"BossLoginName", Merchant}, {"DeviceKey", deviceKey}}, &ok);
        if (!ok)
            return false;
        const QJsonObject login = reply.value("Data").toObject();
        token = login.value("Token").toString();
        sobId = login.value("SOBId").toString();
        userId = login.value("UserId").toString();
        deviceId = login.value("DeviceId").toString();
        return openPeriod();
    }

    bool openPeriod()
    {
        bool ok = false;
        ask(wire::request::StartUserShiftInfo, base(), &ok);
        return ok;
    }

    struct Product
    {
        QString productId, unitId, barCode, name, unitName;
        qint64 price = 0;
    };

    bool product(const QString &code, Product *p)
    {
        bool ok = false;
        const QJsonObject reply = ask(wire::request::QueryProductByBarCode,
                                      {{"BarCode", code}, {"ClientId", ""}, {"Type", "1"}, {"ContactId", contactId}}, &ok);
        const QJsonArray rows = reply.value("Data").toArray();
        if (!ok || rows.isEmpty())
            return false;
        const QJsonObject row = rows.first().toObject();
        p->productId = row.value("ProductId").toString();
        p->unitId = row.value("UnitId").toString();
        p->barCode = row.value("BarCode").toString();
        p->name = row.value("ProductName").toString();
        p->unitName = row.value("UnitName").toString();
        p->price = std::llround(row.value("ProductSalePrice").toDouble() * 100);
        return true;
    }

    // A member's id and account (cents) by her card number.
    bool member(const QString &code, QString *clientId, qint64 *balance)
    {
        bool ok = false;
        const QJsonObject reply = ask(wire::request::GetClientInfoByPhoneOrCode,
                                      {{"ClientKey", code}, {"ContactId", contactId}}, &ok);
        const QJsonArray rows = reply.value("Data").toArray();
        if (!ok || rows.isEmpty())
            return false;
        *clientId = rows.first().toObject().value("ClientId").toString();
        *balance = std::llround(rows.first().toObject().value("PreAmt").toDouble() * 100);
        return true;
    }

    // A bill of the given goods (count each), paid as said; its id, or empty when refused.
    QString sale(const QList<Product> &goods, const QString &clientId, qint64 pre, qint64 owed, qint64 bank)
    {
        QJsonArray list;
        qint64 due = 0;
        double pieces = 0;
        int n = 0;
        for (const Product &p : goods) {
            const int count = 1 + (n++ % 3);
            due += p.price * count;
            pieces += count;
            list.append(QJsonObject{{"ProductId", p.productId}, {"UnitId", p.unitId}, {"BarCode", p.barCode},
                                    {"ProductName", p.name}, {"UnitName1", p.unitName}, {"SaleCount", count},
                                    {"SalePrice", p.price / 100.0}, {"DiscountRate", 100},
                                    {"DiscountPrice", p.price / 100.0}, {"SaleAmt", p.price * count / 100.0},
                                    {"DiscountAmt", 0}, {"FavType", "0"}, {"PointRule", 10},
                                    {"AfterAmt", p.price * count / 100.0}, {"ProductRemark", ""}});
        }
        pre = qMin(pre, due);
        owed = qMin(owed, due - pre);
        bank = qMin(bank, due - pre - owed);
        const qint64 cash = due - pre - owed - bank;
        const QString payType = LoadTills::billPayType(pre, cash, bank);
        QJsonObject params = base();
        const QJsonObject header{{"ClientId", clientId}, {"payType", payType}, {"SaleAmt", due / 100.0},
                                 {"FAReceAmt", due / 100.0}, {"ReceAmt", (due - owed) / 100.0},
                                 {"CashAmt", cash / 100.0}, {"BankAmt", bank / 100.0}, {"PreAmt", pre / 100.0},
                                 {"AlipayAmt", 0}, {"WeChatAmt", 0}, {"GivechangeAmt", -owed / 100.0},
                                 {"FractionAmt", 0}, {"FullReduAmt", 0}, {"ProductCount", pieces},
                                 {"DiscountRate", 100}, {"TotalPoints", clientId.isEmpty() ? 0 : double(due / 1000)},
                                 {"ClientBillKey", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                 {"ClientSettleTime", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                                 {"ProductList", list}};
        for (auto it = header.constBegin(); it != header.constEnd(); ++it)
            params.insert(it.key(), it.value());
        bool ok = false;
        const QJsonObject reply = ask(wire::requestOf(wire::SaleDocument), params, &ok);
        return ok ? reply.value("Data").toObject().value("SaleId").toString() : QString();
    }

    // One piece of the first line with goods left of a bill, given back in cash (or onto the
    // member's account, refundToAccount); the return's id, or empty when refused.
    QString giveBack(const QString &saleId, const QString &clientId, bool refundToAccount)
    {
        bool ok = false;
        const QJsonObject detail = ask(wire::request::QuerySaleDetail,
                                       {{"ContactId", contactId}, {"SaleId", saleId}}, &ok)
                                       .value("Data").toObject();
        if (!ok)
            return QString();
        QJsonObject line;
        for (const QJsonValue &entry : detail.value("ProductList").toArray())
            if (line.isEmpty() && entry.toObject().value("NoReturnCount").toDouble() >= 1)
                line = entry.toObject();
        if (line.isEmpty())
            return QString();
        ask(wire::requestOf(wire::ReturnDocument), returnOf(saleId, clientId, line, refundToAccount), &ok);
        return ok ? QStringLiteral("booked") : QString();
    }

    // The return of one piece of a bill's line (as querySaleDetail lists it), in cash or onto
    // the member's account (refundToAccount).
    QJsonObject returnOf(const QString &saleId, const QString &clientId, const QJsonObject &line, bool refundToAccount) const
    {
        const double piece = line.value("DiscountPrice").toDouble();
        QJsonObject params = base();
        const QJsonObject document{
            {"SaleId", saleId}, {"ClientId", clientId}, {"payType", refundToAccount ? "3" : "1"},
            {"CashAmt", refundToAccount ? 0 : piece}, {"BankAmt", 0}, {"PreAmt", refundToAccount ? piece : 0},
            {"ReceAmt", piece}, {"FAReceAmt", piece}, {"ReturnAmt", piece}, {"FractionAmt", 0},
            {"ProductCount", 1}, {"DiscountRate", 100},
            {"ClientBillKey", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"ClientSettleTime", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            {"ProductList",
             QJsonArray{QJsonObject{{"Id", line.value("Id")}, {"SaleDetailId", line.value("SaleDetailId")},
                                    {"ProductId", line.value("ProductId")}, {"UnitId", line.value("UnitId")},
                                    {"BarCode", line.value("BarCode")}, {"ProductName", line.value("ProductName")},
                                    {"ReturnCount", 1}, {"ReturnPrice", piece}, {"DiscountRate", 100},
                                    {"DiscountPrice", piece}, {"ReturnAmt", piece}, {"AfterAmt", piece}}}}};
        for (auto it = document.constBegin(); it != document.constEnd(); ++it)
            params.insert(it.key(), it.value());
        return params;
    }

    QString topUp(const QString &clientId, qint64 amount, qint64 gift, int type)
    {
        bool ok = false;
        const QJsonObject reply = ask(wire::requestOf(wire::TopUpDocument),
                                      {{"ContactId", contactId}, {"SOBId", sobId}, {"CreateUserId", userId},
                                       {"DeviceId", deviceId}, {"ClientId", clientId}, {"AmtCurReceive", amount / 100.0},
                                       {"FavAmt", gift / 100.0}, {"TopUpType", type},
                                       {"ClientReceiveKey", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                       {"ClientSettleTime",
                                        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}},
                                      &ok);
        return ok ? reply.value("Data").toObject().value("ReceiveId").toString() : QString();
    }
};

// The shape of the year: bill i of the whole chain is at branch i % B, on day i / (B K), at
// place (i / B) % K of its branch's day, at till place % Tills. So every number of a branch's
// day is its place + 1, and the booking order is i's (8 places each: the bill, its return,
// a top-up, and the day's handovers after a branch's last bill of the day).
struct Shape
{
    int branches = 100;
    int days = 365;
    int perDay = 28;        // bills of one branch on one day
    int membersEach = 1000;
    qint64 bills() const { return qint64(branches) * days * perDay; }
};

// What the templates are: the real documents the year is copied from.
struct Templates
{
    QStringList bills;            // by slot: 0 a guest's bill returned, 25 a member's bill returned
    QString guestReturn, memberReturn;
    QStringList topUps;           // two
    QString shift;                // a handed-over period and its handover
};

struct Maker
{
    bo::Connection &db;
    Shape shape;
    QString demoStore;

    void run(const QString &sql, const QVariantList &values = {})
    {
        if (values.isEmpty())
            db.run(sql);
        else
            db.exec(sql, values);
    }

    // The year's shape is the program's own whole numbers, written into the statements.
    QString n(qint64 value) const { return QString::number(value); }

    // Columns of a table but PostgreSQL's own row order.
    QStringList columns(const QString &table)
    {
        QStringList c = db.columnsOf(table);
        c.removeAll(QStringLiteral("rowid"));
        return c;
    }

    // How a statement copying rows of `table` begins: "INSERT INTO table(every column) SELECT"
    // each column as the template row (alias `from`) has it, but where `own` gives the copy's
    // expression for the column (empty: the template's value). The rest, from " FROM" on, is
    // the caller's.
    QString copyInto(const QString &table, const std::function<QString(const QString &column)> &own,
                     const QString &from = QStringLiteral("t."))
    {
        const QStringList cols = columns(table);
        QStringList exprs;
        for (const QString &c : cols) {
            const QString e = own(c);
            exprs << (e.isEmpty() ? from + c : e);
        }
        return QStringLiteral("INSERT INTO %1(%2) SELECT %3")
            .arg(table, cols.join(QStringLiteral(", ")), exprs.join(QStringLiteral(", ")));
    }
    QString copyInto(const QString &table, const QHash<QString, QString> &own, const QString &from = QStringLiteral("t."))
    {
        return copyInto(table, [&own](const QString &c) { return own.value(c); }, from);
    }

    // An id of the demo store as the branch's (none stays none).
    static QString suffixed(const QString &id)
    {
        return QStringLiteral("CASE WHEN %1 IS NULL OR %1 = '' THEN %1 ELSE %1 || br.sfx END").arg(id);
    }

    // The demo store's configuration copied as branches 1..B-1: every id of it (and the
    // merchant's login) followed by the branch's suffix, so that what refers to what still does.
    void copyBranches()
    {
        const char *const tables[] = {"store", "account_set", "device", "app_user", "sys_config", "scale_config",
                                      "product_class", "product", "product_unit", "member_rank", "print_setting",
                                      "print_template", "activity", "activity_item"};
        const auto own = [](const QString &c) {
            if (c == QLatin1String("contact_id") || c == QLatin1String("merchant_login"))
                return QStringLiteral("t.%1 || br.sfx").arg(c);
            if (c == QLatin1String("device_key"))
                return QStringLiteral("NULL");
            if (c.endsWith(QLatin1String("_id")) || c == QLatin1String("id"))
                return suffixed(QStringLiteral("t.") + c);
            return QString();
        };
        for (const char *table : tables)
            run(copyInto(QLatin1String(table), own) + QStringLiteral(" FROM %1 t JOIN bench_branch br ON br.b > 0"
                                                                     " WHERE t.contact_id = ?").arg(QLatin1String(table)),
                {demoStore});
        // The further tills of each branch (the first is the demo store's own device).
        run(QStringLiteral("INSERT INTO device(device_id, contact_id) SELECT tl.device_id, br.contact_id"
                           " FROM bench_till tl JOIN bench_branch br ON br.b = tl.b"
                           " WHERE NOT EXISTS (SELECT 1 FROM device d WHERE d.device_id = tl.device_id)"));
    }

    void shelves()
    {
        run(QStringLiteral("INSERT INTO product(contact_id, product_id, class_id, product_name, cur_store_count)"
                           " SELECT br.contact_id, 'bench-p' || CAST(n.i AS TEXT), br.class_id,"
                           " w.word || CAST(n.i AS TEXT), 1000000"
                           " FROM bench_n n JOIN bench_branch br ON 1 = 1 JOIN bench_word w ON w.w = n.i % %1"
                           " WHERE n.i < %2 ORDER BY br.b, n.i").arg(WordCount).arg(ShelfSize));
        run(QStringLiteral("INSERT INTO product_unit(contact_id, unit_id, product_id, unit_name, bar_code, sale_price_cents,"
                           " unit_ratio, is_main) SELECT br.contact_id, 'bench-u' || CAST(n.i AS TEXT),"
                           " 'bench-p' || CAST(n.i AS TEXT), '个', CAST(6950000000000 + n.i AS TEXT),"
                           " 100 * (1 + n.i % 97), 1, 1 FROM bench_n n JOIN bench_branch br ON 1 = 1 WHERE n.i < %1"
                           " ORDER BY br.b, n.i")
                .arg(ShelfSize));
    }

    void members()
    {
        run(QStringLiteral("INSERT INTO client(client_id, contact_id, client_code, client_name, client_tel, rank_id,"
                           " create_date) SELECT 'm' || CAST(br.b AS TEXT) || '-' || CAST(n.i AS TEXT), br.contact_id,"
                           " CAST(90000000 + n.i AS TEXT), '会员' || CAST(n.i AS TEXT),"
                           " CAST(13900000000 + br.b * 100000 + n.i AS TEXT), br.rank_id, '2025-01-01 00:00:00'"
                           " FROM bench_n n JOIN bench_branch br ON 1 = 1 WHERE n.i < %1 ORDER BY br.b, n.i")
                .arg(shape.membersEach));
    }

    // Expressions of bill i (n.i) in the statements below.
    QString branchOf() const { return QStringLiteral("n.i % ") + n(shape.branches); }
    QString placeOf() const { return QStringLiteral("(n.i / %1) % %2").arg(shape.branches).arg(shape.perDay); }
    QString dayOf() const { return QStringLiteral("n.i / ") + n(qint64(shape.branches) * shape.perDay); }
    QString slotOf() const { return QStringLiteral("(n.i / %1) % %2").arg(shape.branches).arg(Slots); }
    QString memberOf() const
    {
        return QStringLiteral("'m' || CAST(br.b AS TEXT) || '-' || CAST((n.i / %1 * 7919) % %2 AS TEXT)")
            .arg(shape.branches).arg(shape.membersEach);
    }
    QString numberOf() const { return QStringLiteral("substr(CAST(10001 + %1 AS TEXT), 2)").arg(placeOf()); }
    QString shiftOf() const
    {
        return QStringLiteral("'h' || CAST(br.b AS TEXT) || '-' || CAST(dd.d AS TEXT) || '-' || CAST(tl.t AS TEXT)");
    }
    QString joins() const
    {
        return QStringLiteral(" JOIN bench_branch br ON br.b = %1 JOIN bench_day dd ON dd.d = %2"
                              " JOIN bench_time tm ON tm.k = %3 JOIN bench_till tl ON tl.b = br.b AND tl.t = %3 % %4")
            .arg(branchOf(), dayOf(), placeOf()).arg(Tills);
    }
    // A document's text with the template's ids, numbers and date made the copy's.
    static QString replaced(const QString &column, const QList<QPair<QString, QString>> &pairs)
    {
        QString e = column;
        for (const auto &p : pairs)
            e = QStringLiteral("replace(%1, COALESCE(%2, ''), COALESCE(%3, ''))").arg(e, p.first, p.second);
        return e;
    }
    // What a copied document or login period has of its branch, its till and the till's period
    // of the day.
    QHash<QString, QString> atTill() const
    {
        return {{"contact_id", "br.contact_id"}, {"sob_id", "br.sob_id"}, {"user_id", "tl.user_id"},
                {"device_id", "tl.device_id"}, {"shift_id", shiftOf()}};
    }
    // The same in a document's text: the template's values made the copy's (its user under
    // userColumn).
    QList<QPair<QString, QString>> atTillText(const QString &userColumn = QStringLiteral("user_id")) const
    {
        return {{"t.contact_id", "br.contact_id"}, {"t.sob_id", "br.sob_id"}, {"t." + userColumn, "tl.user_id"},
                {"t.device_id", "tl.device_id"}, {"t.shift_id", shiftOf()}};
    }
    // A copied document of bill i: at its till, the place-th of i's eight in the booking order,
    // booked at `time` of its day.
    QHash<QString, QString> document(int place, const QString &time) const
    {
        QHash<QString, QString> own = atTill();
        own.insert(QStringLiteral("book_seq"), QStringLiteral("n.i * 8 + ") + n(place));
        own.insert(QStringLiteral("booked_at"), QStringLiteral("dd.day || ' ' || %1 || '.000'").arg(time));
        return own;
    }
    // A document's member as the copy's: one of the branch's, or none where the template had none.
    QString copiedMember() const
    {
        return QStringLiteral("CASE WHEN t.client_id = '' OR t.client_id IS NULL THEN t.client_id ELSE %1 END")
            .arg(memberOf());
    }
    QString within() const { return QStringLiteral(" WHERE n.i < ") + n(shape.bills()); }
    // A copied document line (alias l.): its ids as given, its goods the branch's, also in its
    // text (where `text` names more of the template's values made the copy's, first).
    static QHash<QString, QString> lineOf(QHash<QString, QString> own, const QList<QPair<QString, QString>> &text)
    {
        const QString product = suffixed(QStringLiteral("l.product_id"));
        const QString unit = suffixed(QStringLiteral("l.unit_id"));
        own.insert({{"product_id", product}, {"unit_id", unit},
                    {"line_json", replaced(QStringLiteral("l.line_json"),
                                           text + QList<QPair<QString, QString>>{{"l.product_id", product},
                                                                                 {"l.unit_id", unit}})}});
        return own;
    }

    void periods(const QString &templateShift)
    {
        const QString everyTill = QStringLiteral(" JOIN bench_branch br ON 1 = 1 JOIN bench_day dd ON 1 = 1"
                                                 " JOIN bench_till tl ON tl.b = br.b");
        QHash<QString, QString> period = atTill();
        period.insert({{"start_date", "dd.day || ' 07:55:00'"}, {"end_date", "dd.day || ' 20:00:00'"}});
        run(copyInto(QStringLiteral("user_shift"), period, QStringLiteral("s.")) + QStringLiteral(" FROM user_shift s")
                + everyTill + QStringLiteral(" WHERE s.shift_id = ?"),
            {templateShift});
        // After the branch's last bill of the day (place K-1) in the booking order.
        const QHash<QString, QString> handover{
            {"shift_id", shiftOf()},
            {"handed_at", "dd.day || ' 20:00:00'"},
            {"book_seq", QStringLiteral("((dd.d * %1 + %2) * %3 + br.b) * 8 + 4 + tl.t")
                             .arg(shape.perDay).arg(shape.perDay - 1).arg(shape.branches)},
            {"booked_at", "dd.day || ' 20:00:00.000'"}};
        run(copyInto(QStringLiteral("shift_handover"), handover, QStringLiteral("h."))
                + QStringLiteral(" FROM shift_handover h") + everyTill + QStringLiteral(" WHERE h.shift_id = ?"),
            {templateShift});
    }

    void bills()
    {
        const QString id = QStringLiteral("'gs' || CAST(n.i AS TEXT)");
        const QString no = QStringLiteral("'XS' || dd.digits || ") + numberOf();
        const QString date = QStringLiteral("dd.day || 'T' || tm.at");
        const QString client = copiedMember();
        QHash<QString, QString> bill = document(1, QStringLiteral("tm.at"));
        bill.insert({{"sale_id", id}, {"sale_no", no}, {"client_id", client}, {"create_date", date},
                     {"bill_json", replaced(QStringLiteral("t.bill_json"),
                                            QList<QPair<QString, QString>>{{"t.sale_id", id}, {"t.sale_no", no},
                                                                           {"t.create_date", date}}
                                                + atTillText() + QList<QPair<QString, QString>>{{"t.client_id", client}})}});
        const QString from = QStringLiteral(" FROM bench_n n JOIN bench_slot s ON s.slot = %1").arg(slotOf());
        run(copyInto(QStringLiteral("sale_bill"), bill) + from + QStringLiteral(" JOIN sale_bill t ON t.sale_id = s.sale_id")
            + joins() + within());
        const QString atBranch = QStringLiteral(" JOIN bench_branch br ON br.b = ") + branchOf();
        run(copyInto(QStringLiteral("sale_client_key"),
                     {{"contact_id", "br.contact_id"}, {"client_key", "'gk' || CAST(n.i AS TEXT)"}, {"sale_id", id}},
                     QStringLiteral("k."))
            + from + QStringLiteral(" JOIN sale_client_key k ON k.sale_id = s.sale_id") + atBranch + within());
        const QHash<QString, QString> line = lineOf(
            {{"line_id", "'gl' || CAST(n.i AS TEXT) || '-' || CAST(l.line_no AS TEXT)"}, {"sale_id", id}}, {});
        run(copyInto(QStringLiteral("sale_line"), line, QStringLiteral("l.")) + from
            + QStringLiteral(" JOIN sale_line l ON l.sale_id = s.sale_id") + atBranch + within());
    }

    // One return of each bill of the returned slots, at its till a few minutes later.
    void returns()
    {
        const QString id = QStringLiteral("'gr' || CAST(n.i AS TEXT)");
        const QString saleId = QStringLiteral("'gs' || CAST(n.i AS TEXT)");
        const QString saleNo = QStringLiteral("'XS' || dd.digits || ") + numberOf();
        const QString no = QStringLiteral("'TH' || dd.digits || ") + numberOf();
        const QString date = QStringLiteral("dd.day || ' ' || tm.later");
        const QString client = copiedMember();
        const QString line = QStringLiteral("'gl' || CAST(n.i AS TEXT) || '-' || CAST(s.line_no AS TEXT)");
        QHash<QString, QString> ret = document(2, QStringLiteral("tm.later"));
        ret.insert({{"return_id", id}, {"return_no", no}, {"sale_id", saleId}, {"client_id", client}, {"create_date", date},
                    {"return_json",
                     replaced(QStringLiteral("t.return_json"),
                              QList<QPair<QString, QString>>{{"t.return_id", id}, {"t.return_no", no}, {"t.create_date", date},
                                                             {"s.sale_no", saleNo}, {"t.sale_id", saleId}, {"s.line_id", line}}
                                  + atTillText() + QList<QPair<QString, QString>>{{"t.client_id", client}})}});
        const QString from = QStringLiteral(" FROM bench_n n JOIN bench_slot s ON s.slot = %1 AND s.return_id IS NOT NULL")
                                 .arg(slotOf());
        run(copyInto(QStringLiteral("sale_return"), ret) + from
            + QStringLiteral(" JOIN sale_return t ON t.return_id = s.return_id") + joins() + within());
        const QHash<QString, QString> returnLine =
            lineOf({{"line_id", "'grl' || CAST(n.i AS TEXT) || '-' || l.line_id"}, {"return_id", id}, {"sale_line_id", line}},
                   {{"l.sale_line_id", line}});
        run(copyInto(QStringLiteral("return_line"), returnLine, QStringLiteral("l.")) + from
            + QStringLiteral(" JOIN return_line l ON l.return_id = s.return_id JOIN bench_branch br ON br.b = ") + branchOf()
            + within());
        run(copyInto(QStringLiteral("return_client_key"),
                     {{"contact_id", "br.contact_id"}, {"client_key", "'grk' || CAST(n.i AS TEXT)"}, {"return_id", id},
                      {"answer_json", QStringLiteral("replace(k.answer_json, t.return_no, %1)").arg(no)}},
                     QStringLiteral("k."))
            + from + QStringLiteral(" JOIN sale_return t ON t.return_id = s.return_id"
                                    " JOIN return_client_key k ON k.return_id = s.return_id")
            + joins() + within());
    }

    // A top-up beside every tenth bill, for a member of the branch.
    void topUps()
    {
        const QString id = QStringLiteral("'gu' || CAST(n.i AS TEXT)");
        const QString no = QStringLiteral("'CZ' || dd.digits || ") + numberOf();
        const QString date = QStringLiteral("dd.day || ' ' || tm.later");
        QHash<QString, QString> topUp = document(3, QStringLiteral("tm.later"));
        topUp.insert({{"receive_id", id}, {"receive_no", no}, {"client_id", memberOf()}, {"create_user_id", "tl.user_id"},
                      {"create_date", date},
                      {"receive_json",
                       replaced(QStringLiteral("t.receive_json"),
                                QList<QPair<QString, QString>>{{"t.receive_id", id}, {"t.receive_no", no},
                                                               {"t.create_date", date}}
                                    + atTillText(QStringLiteral("create_user_id"))
                                    + QList<QPair<QString, QString>>{{"t.client_id", memberOf()}})}});
        const QString from = QStringLiteral(" FROM bench_n n JOIN bench_topup u ON u.slot = (n.i / %1) % 20")
                                 .arg(shape.branches);
        run(copyInto(QStringLiteral("client_receive"), topUp) + from
            + QStringLiteral(" JOIN client_receive t ON t.receive_id = u.receive_id") + joins() + within());
        run(copyInto(QStringLiteral("receive_client_key"),
                     {{"contact_id", "br.contact_id"}, {"client_key", "'guk' || CAST(n.i AS TEXT)"}, {"receive_id", id}},
                     QStringLiteral("k."))
            + from + QStringLiteral(" JOIN receive_client_key k ON k.receive_id = u.receive_id JOIN bench_branch br ON br.b = ")
            + branchOf() + within());
    }

    // The running numbers each branch's days ended with, and the members' accounts as their
    // documents moved them (a member starts at nothing).
    void counters(qint64 lastSeq)
    {
        run(QStringLiteral("INSERT INTO bill_counter(contact_id, kind, day, last_no) SELECT br.contact_id, 'sale', dd.digits, %1"
                           " FROM bench_branch br JOIN bench_day dd ON 1 = 1").arg(shape.perDay));
        for (const auto &kind : {std::make_pair("return", "sale_return"), std::make_pair("receive", "client_receive")}) {
            const QString no = QLatin1String(kind.first) == QLatin1String("return") ? QStringLiteral("return_no")
                                                                                      : QStringLiteral("receive_no");
            const QString idColumn = QLatin1String(kind.first) == QLatin1String("return") ? QStringLiteral("return_id")
                                                                                           : QStringLiteral("receive_id");
            run(QStringLiteral("INSERT INTO bill_counter(contact_id, kind, day, last_no) SELECT contact_id, '%1',"
                               " substr(%2, 3, 8), MAX(CAST(substr(%2, 11) AS INTEGER)) FROM %3"
                               " WHERE substr(%4, 1, 2) = 'g%5' GROUP BY contact_id, substr(%2, 3, 8)")
                    .arg(QLatin1String(kind.first), no, QLatin1String(kind.second), idColumn,
                         QLatin1String(kind.first) == QLatin1String("return") ? "r" : "u"));
        }
        run(QStringLiteral("UPDATE booking_counter SET last_seq = ") + n(lastSeq) + QStringLiteral(" WHERE id = 1"));
        // What each document moved, in cents: a bill all it did not take in money (stored value
        // and what was left owed), a return what it put onto the account, a top-up itself.
        run(QStringLiteral("CREATE TEMP TABLE bench_move (client_id TEXT, cents BIGINT)"));
        run(QStringLiteral("INSERT INTO bench_move SELECT b.client_id,"
                           " -(b.fa_rece_amt_cents - b.cash_cents - b.bank_cents - b.alipay_cents - b.wechat_cents)"
                           " FROM sale_bill b WHERE substr(b.sale_id, 1, 2) = 'gs' AND b.client_id <> ''"));
        run(QStringLiteral("INSERT INTO bench_move SELECT client_id, amt_cur_receive_cents + fav_amt_cents"
                           " FROM client_receive WHERE substr(receive_id, 1, 2) = 'gu'"));
        QVariantList keys{db.jsonKey(QStringLiteral("PreAmt")), db.jsonKey(QStringLiteral("FAReceAmt")),
                          db.jsonKey(QStringLiteral("ReceAmt"))};
        run(QStringLiteral("INSERT INTO bench_move SELECT client_id, CAST(round((COALESCE(%1, 0) + COALESCE(%1, 0)"
                           " - COALESCE(%1, 0)) * 100) AS BIGINT) FROM sale_return"
                           " WHERE substr(return_id, 1, 2) = 'gr' AND client_id <> ''")
                .arg(db.jsonNumber(QStringLiteral("return_json"))),
            keys);
        run(QStringLiteral("CREATE TEMP TABLE bench_account (client_id TEXT PRIMARY KEY, cents BIGINT)"));
        run(QStringLiteral("INSERT INTO bench_account SELECT client_id, SUM(cents) FROM bench_move GROUP BY client_id"));
        run(QStringLiteral("UPDATE client SET pre_amt_cents = COALESCE((SELECT CASE WHEN a.cents > 0 THEN a.cents ELSE 0 END"
                           " FROM bench_account a WHERE a.client_id = client.client_id), 0),"
                           " rece_amt_cents = COALESCE((SELECT CASE WHEN a.cents < 0 THEN -a.cents ELSE 0 END"
                           " FROM bench_account a WHERE a.client_id = client.client_id), 0)"
                           " WHERE substr(client_id, 1, 1) = 'm'"));
    }
};

// The templates: real documents of the demo store booked through the office's requests.
bool bookTemplates(Counter &till, Templates *t)
{
    QList<Counter::Product> goods;
    for (const char *code : DemoGoods) {
        Counter::Product p;
        if (!till.product(QLatin1String(code), &p)) {
            say(QStringLiteral("the demo product %1 was not found: %2").arg(QLatin1String(code), till.lastFailure));
            return false;
        }
        goods << p;
    }
    QString holder, other;
    qint64 balance = 0, otherBalance = 0;
    if (!till.member(QStringLiteral("8800001"), &holder, &balance) || !till.member(QStringLiteral("8800002"), &other, &otherBalance)) {
        say(QStringLiteral("the demo members were not found: ") + till.lastFailure);
        return false;
    }
    const QString firstTopUp = till.topUp(holder, 50000, 0, 1);
    const QString secondTopUp = till.topUp(holder, 20000, 2000, 2);
    if (firstTopUp.isEmpty() || secondTopUp.isEmpty()) {
        say(QStringLiteral("a top-up was refused: ") + till.lastFailure);
        return false;
    }
    t->topUps = QStringList{firstTopUp, secondTopUp};
    // Bills of every kind a counter books: a guest's in cash, by card, of one to three goods;
    // a member's from her stored value, in cash, or partly owed where the store lets her.
    QStringList kinds;
    auto book = [&](const QList<Counter::Product> &lines, const QString &client, qint64 pre, qint64 owed, qint64 bank) {
        const QString id = till.sale(lines, client, pre, owed, bank);
        if (id.isEmpty())
            say(QStringLiteral("a template bill was refused: ") + till.lastFailure);
        return id;
    };
    const QString guestReturned = book({goods[0], goods[1]}, QString(), 0, 0, 0);
    const QString memberReturned = book({goods[2], goods[0]}, holder, 1000000, 0, 0);
    QString owedBill = otherBalance <= 0 ? till.sale({goods[3]}, other, 0, 100, 0) : QString();
    if (owedBill.isEmpty())
        owedBill = book({goods[3]}, other, 0, 0, 0);
    const QStringList plain{book({goods[1]}, QString(), 0, 0, 0), book({goods[0], goods[2], goods[3]}, QString(), 0, 0, 0),
                            book({goods[2], goods[3]}, QString(), 0, 0, 300), book({goods[0]}, holder, 1000000, 0, 0),
                            book({goods[1], goods[3]}, holder, 0, 0, 0), owedBill};
    if (guestReturned.isEmpty() || memberReturned.isEmpty() || plain.contains(QString()))
        return false;
    t->bills.clear();
    for (int slot = 0; slot < Slots; ++slot)
        t->bills << (slot == 0 ? guestReturned : slot == 25 ? memberReturned : plain.at(slot % plain.size()));
    if (till.giveBack(guestReturned, QString(), false).isEmpty()) {
        say(QStringLiteral("the guest's return was refused: ") + till.lastFailure);
        return false;
    }
    if (till.giveBack(memberReturned, holder, true).isEmpty()) {
        say(QStringLiteral("the member's return was refused: ") + till.lastFailure);
        return false;
    }
    bool ok = false;
    till.ask(wire::request::UserShift,
             {{"ContactId", till.contactId}, {"UserId", till.userId}, {"DeviceId", till.deviceId}, {"Type", "2"},
              {"TotalCashAmt", 0}, {"RechargeAmt", 0}},
             &ok);
    if (!ok) {
        say(QStringLiteral("the handover was refused: ") + till.lastFailure);
        return false;
    }
    return till.openPeriod();
}

struct Books
{
    bo::Engine engine;
    QString label;        // "SQLite", "PostgreSQL"
    QString sqlitePath;
    QString conninfo;     // PostgreSQL: the books' database
    QString folder;

    QString path() const { return engine == bo::Engine::SQLite ? sqlitePath : bo::postgresBooks(conninfo); }
    std::unique_ptr<EmbeddedBackOffice> open() const
    {
        if (engine == bo::Engine::SQLite)
            return std::make_unique<EmbeddedBackOffice>(EmbeddedBackOffice::BooksFile{sqlitePath});
        return std::make_unique<EmbeddedBackOffice>(EmbeddedBackOffice::Postgres{conninfo, folder});
    }
};

bool makeBooks(const Books &books, const Shape &shape)
{
    QElapsedTimer total;
    total.start();
    Templates templates;
    {
        auto office = books.open();
        if (!office->unreachableReason().isEmpty()) {
            say(QStringLiteral("the new books do not open: ") + office->unreachableReason());
            return false;
        }
        Counter till{*office, {}, {}, {}, {}, {}, {}};
        if (!till.logIn(QStringLiteral("bench-chain-templates"))) {
            say(QStringLiteral("the template till could not log in: ") + till.lastFailure);
            return false;
        }
        if (!bookTemplates(till, &templates))
            return false;
        office->close();
    }
    say(QStringLiteral("  %1: templates booked through the office's requests (%2 s)")
            .arg(books.label).arg(seconds(total), 0, 'f', 1));

    bo::Connection db(QStringLiteral("bench-chain-maker"), books.path());
    if (!db.isOpen()) {
        say(QStringLiteral("the books do not open: ") + db.lastOpenError());
        return false;
    }
    Maker m{db, shape, QString()};
    if (!db.onPostgres())
        db.run(QStringLiteral("PRAGMA cache_size = -1000000"));   // this connection's: a gigabyte while making
    try {
        db.begin();
        const Row store = db.selectOne(QStringLiteral("SELECT contact_id FROM store WHERE merchant_login = ?"), {Merchant});
        m.demoStore = store.value(QStringLiteral("contact_id")).toString();
        const QString sob = db.scalar(QStringLiteral("SELECT sob_id FROM account_set WHERE contact_id = ?"), {m.demoStore}).toString();
        const QString rank = db.scalar(QStringLiteral("SELECT rank_id FROM member_rank WHERE contact_id = ?"
                                                      " ORDER BY is_default DESC, rank_id LIMIT 1"),
                                       {m.demoStore}).toString();
        const QString klass = db.scalar(QStringLiteral("SELECT class_id FROM product_class WHERE contact_id = ?"
                                                       " ORDER BY class_id LIMIT 1"),
                                        {m.demoStore}).toString();
        const Row cashier = db.selectOne(QStringLiteral("SELECT user_id FROM app_user WHERE contact_id = ? AND kind = 2"
                                                        " AND login_name = ?"),
                                         {m.demoStore, CashierNo});
        const QString cashierId = cashier.value(QStringLiteral("user_id")).toString();
        const QString demoDevice = db.scalar(QStringLiteral("SELECT device_id FROM device WHERE contact_id = ?"
                                                            " ORDER BY device_id LIMIT 1"),
                                             {m.demoStore}).toString();

        QElapsedTimer step;
        step.start();
        auto done = [&](const char *what) {
            say(QStringLiteral("  %1: %2 (%3 s)").arg(books.label, QLatin1String(what)).arg(seconds(step), 0, 'f', 1));
            step.restart();
        };
        // Helper tables of the copy, dropped at the end.
        for (const char *sql : {"CREATE TEMP TABLE bench_n (i BIGINT PRIMARY KEY)",
                                "CREATE TEMP TABLE bench_branch (b BIGINT PRIMARY KEY, contact_id TEXT, sfx TEXT, sob_id TEXT,"
                                " rank_id TEXT, class_id TEXT)",
                                "CREATE TEMP TABLE bench_till (b BIGINT, t BIGINT, device_id TEXT, user_id TEXT,"
                                " PRIMARY KEY(b, t))",
                                "CREATE TEMP TABLE bench_day (d BIGINT PRIMARY KEY, day TEXT, digits TEXT)",
                                "CREATE TEMP TABLE bench_time (k BIGINT PRIMARY KEY, at TEXT, later TEXT)",
                                "CREATE TEMP TABLE bench_slot (slot BIGINT PRIMARY KEY, sale_id TEXT, sale_no TEXT,"
                                " return_id TEXT, line_id TEXT, line_no BIGINT)",
                                "CREATE TEMP TABLE bench_topup (slot BIGINT PRIMARY KEY, receive_id TEXT)",
                                "CREATE TEMP TABLE bench_word (w BIGINT PRIMARY KEY, word TEXT)"})
            db.run(QLatin1String(sql));
        const qint64 count = qMax<qint64>(shape.bills(), qMax(shape.membersEach, ShelfSize));
        db.exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < %1)"
                               " INSERT INTO bench_n(i) SELECT i FROM c").arg(count - 1));
        for (int b = 0; b < shape.branches; ++b) {
            const QString sfx = b == 0 ? QString() : QStringLiteral(".b%1").arg(b, 3, 10, QLatin1Char('0'));
            db.exec(QStringLiteral("INSERT INTO bench_branch VALUES (?, ?, ?, ?, ?, ?)"),
                    {b, m.demoStore + sfx, sfx, sob + sfx, rank + sfx, klass + sfx});
            for (int t = 0; t < Tills; ++t)
                db.exec(QStringLiteral("INSERT INTO bench_till VALUES (?, ?, ?, ?)"),
                        {b, t, t == 0 ? demoDevice + sfx : QStringLiteral("%1%2-till%3").arg(demoDevice, sfx).arg(t),
                         cashierId + sfx});
        }
        const QDate first = QDate::currentDate().addDays(-shape.days);
        for (int d = 0; d < shape.days; ++d)
            db.exec(QStringLiteral("INSERT INTO bench_day VALUES (?, ?, ?)"),
                    {d, first.addDays(d).toString(QStringLiteral("yyyy-MM-dd")),
                     first.addDays(d).toString(QStringLiteral("yyyyMMdd"))});
        // A branch's bills of a day spread over 08:00 to 20:00; a return or top-up two minutes on.
        for (int k = 0; k < shape.perDay; ++k) {
            const QTime at = QTime(8, 0).addSecs(k * (12 * 3600 / shape.perDay));
            db.exec(QStringLiteral("INSERT INTO bench_time VALUES (?, ?, ?)"),
                    {k, at.toString(QStringLiteral("HH:mm:ss")), at.addSecs(120).toString(QStringLiteral("HH:mm:ss"))});
        }
        for (int slot = 0; slot < Slots; ++slot) {
            const QString saleId = templates.bills.at(slot);
            const Row sale = db.selectOne(QStringLiteral("SELECT sale_no FROM sale_bill WHERE sale_id = ?"), {saleId});
            const Row ret = (slot == 0 || slot == 25)
                ? db.selectOne(QStringLiteral("SELECT r.return_id, l.sale_line_id, s.line_no FROM sale_return r"
                                              " JOIN return_line l ON l.return_id = r.return_id"
                                              " JOIN sale_line s ON s.line_id = l.sale_line_id WHERE r.sale_id = ?"),
                               {saleId})
                : Row();
            db.exec(QStringLiteral("INSERT INTO bench_slot VALUES (?, ?, ?, ?, ?, ?)"),
                    {slot, saleId, sale.value(QStringLiteral("sale_no")),
                     ret.isEmpty() ? QVariant(QVariant::String) : ret.value(QStringLiteral("return_id")),
                     ret.value(QStringLiteral("sale_line_id")), ret.isEmpty() ? QVariant(0) : ret.value(QStringLiteral("line_no"))});
        }
        db.exec(QStringLiteral("INSERT INTO bench_topup VALUES (3, ?), (13, ?)"), {templates.topUps.at(0), templates.topUps.at(1)});
        for (int w = 0; w < WordCount; ++w)
            db.exec(QStringLiteral("INSERT INTO bench_word VALUES (?, ?)"), {w, QString::fromUtf8(Words[w])});
        templates.shift = db.scalar(QStringLiteral("SELECT shift_id FROM shift_handover ORDER BY book_seq DESC LIMIT 1")).toString();
        // The templates were booked today: after the year in the booking order too.
        const qint64 yearSeqs = shape.bills() * 8 + 8;
        for (const char *table : {"sale_bill", "sale_return", "client_receive", "shift_handover"})
            db.exec(QStringLiteral("UPDATE %1 SET book_seq = book_seq + %2 WHERE book_seq IS NOT NULL")
                        .arg(QLatin1String(table)).arg(yearSeqs));
        const qint64 lastSeq = db.scalar(QStringLiteral("SELECT last_seq FROM booking_counter WHERE id = 1")).toLongLong() + yearSeqs;
        done("helper tables");
        // The documents' own indexes are built once at the end (by the schema, as the office
        // builds them), not row by row a million times over.
        const Rows indexes = db.onPostgres()
            ? db.select(QStringLiteral("SELECT indexname AS name FROM pg_indexes WHERE schemaname = current_schema()"
                                       " AND indexname LIKE 'idx_%'"))
            : db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'"));
        for (const Row &index : indexes)
            db.run(QStringLiteral("DROP INDEX ") + index.value(QStringLiteral("name")).toString());

        m.copyBranches();
        m.shelves();
        done("branches, their tills, users and shelves");
        m.members();
        done("members");
        m.periods(templates.shift);
        done("login periods and handovers");
        m.bills();
        done("bills and their lines");
        m.returns();
        done("returns");
        m.topUps();
        done("top-ups");
        m.counters(lastSeq);
        done("running numbers and members' accounts");
        bo::createSchema(db);
        done("indexes");
        for (const char *table : {"bench_n", "bench_branch", "bench_till", "bench_day", "bench_time", "bench_slot",
                                  "bench_topup", "bench_word", "bench_move", "bench_account"})
            db.run(QStringLiteral("DROP TABLE ") + QLatin1String(table));
        db.commit();
        done("committed");
        // PostgreSQL's own statistics (its autovacuum would gather them soon enough anyway);
        // SQLite's planner works without any, as the office never gathers them.
        if (db.onPostgres()) {
            db.run(QStringLiteral("VACUUM ANALYZE"));
            done("vacuumed and analysed");
        }
    } catch (const bo::DbFault &fault) {
        db.rollback();
        say(QStringLiteral("making the books failed: ") + fault.what);
        return false;
    }
    const Row counted = db.selectOne(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM store) AS stores, (SELECT COUNT(*) FROM client) AS members,"
        " (SELECT COUNT(*) FROM sale_bill) AS bills, (SELECT COUNT(*) FROM sale_line) AS lines,"
        " (SELECT COUNT(*) FROM sale_return) AS returns, (SELECT COUNT(*) FROM client_receive) AS topups,"
        " (SELECT COUNT(*) FROM shift_handover) AS handovers, (SELECT COUNT(*) FROM product) AS products"));
    db.release();
    say(QStringLiteral("  %1: books made in %2 s: %3 stores, %4 products, %5 members, %6 bills, %7 lines, %8 returns,"
                       " %9 top-ups, %10 handovers")
            .arg(books.label).arg(seconds(total), 0, 'f', 1)
            .arg(counted.value("stores").toLongLong()).arg(counted.value("products").toLongLong())
            .arg(counted.value("members").toLongLong()).arg(counted.value("bills").toLongLong())
            .arg(counted.value("lines").toLongLong()).arg(counted.value("returns").toLongLong())
            .arg(counted.value("topups").toLongLong()).arg(counted.value("handovers").toLongLong()));
    return true;
}

struct Timing
{
    QString request;
    std::vector<double> ms;
    int failures = 0;
    QString failure;
};

// Every request a counter sends, many times with varied keys, against the demo store of the
// chain's books.
bool timeRequests(const Books &books, const Options &o, std::map<QString, std::map<QString, Timing>> &all)
{
    QElapsedTimer started;
    started.start();
    auto office = books.open();
    if (!office->unreachableReason().isEmpty()) {
        say(QStringLiteral("the books do not open: ") + office->unreachableReason());
        return false;
    }
    say(QStringLiteral("  %1: the office started on the books in %2 s").arg(books.label).arg(seconds(started), 0, 'f', 2));
    Counter till{*office, {}, {}, {}, {}, {}, {}};
    if (!till.logIn(QStringLiteral("bench-chain-till"))) {
        say(QStringLiteral("the till could not log in: ") + till.lastFailure);
        return false;
    }
    // Keys to vary: the demo store's bills, returns and members of the year.
    bo::Connection db(QStringLiteral("bench-chain-keys"), books.path());
    const Rows bills = db.select(QStringLiteral("SELECT sale_id, sale_no, client_id FROM sale_bill WHERE contact_id = ?"
                                                " ORDER BY sale_no LIMIT 5000"),
                                 {till.contactId});
    const Rows returns = db.select(QStringLiteral("SELECT return_id FROM sale_return WHERE contact_id = ? LIMIT 2000"),
                                   {till.contactId});
    const Rows members = db.select(QStringLiteral("SELECT client_id, client_code, client_tel FROM client"
                                                  " WHERE contact_id = ? ORDER BY client_id LIMIT 5000"),
                                   {till.contactId});
    db.release();
    if (bills.isEmpty() || returns.isEmpty() || members.isEmpty()) {
        say(QStringLiteral("the books hold no bills, returns or members of the demo store"));
        return false;
    }
    QRandomGenerator random(7);
    auto pick = [&](const Rows &rows) -> const Row & { return rows.at(int(random.bounded(rows.size()))); };
    auto member = [&]() { return pick(members).value(QStringLiteral("client_id")).toString(); };
    auto &timings = all[books.label];
    // One answer's time under its request's name, and what the office said when it refused.
    auto record = [&](const QString &name, double ms, bool ok) {
        Timing &t = timings[name];
        t.request = name;
        t.ms.push_back(ms);
        if (!ok) {
            ++t.failures;
            t.failure = till.lastFailure;
        }
    };
    auto time = [&](const QString &name, const wire::KnownRequest &request, const QJsonObject &params) {
        QElapsedTimer timer;
        timer.start();
        bool ok = false;
        const QJsonObject reply = till.ask(request, params, &ok);
        record(name, timer.nsecsElapsed() / 1e6, ok);
        return reply;
    };
    // A request timed under its own method's name.
    auto timed = [&](const wire::KnownRequest &request, const QJsonObject &params) {
        return time(QLatin1String(request.method), request, params);
    };
    QList<Counter::Product> shelf;
    for (int i = 0; i < 40; ++i) {
        Counter::Product p;
        if (till.product(QString::number(6950000000000LL + qint64(random.bounded(ShelfSize))), &p))
            shelf << p;
    }
    if (shelf.isEmpty()) {
        say(QStringLiteral("the shelf's products were not found: ") + till.lastFailure);
        return false;
    }
    const QJsonObject login{{"UserName", CashierNo}, {"Password", CashierPassword}, {"LoginType", 2},
                            {"ContactId", till.contactId}, {"BossLoginName", Merchant},
                            {"DeviceKey", "bench-chain-till"}};
    const int rounds = o.rounds;
    for (int r = 0; r < rounds; ++r) {
        const QString token = till.token;
        time(QStringLiteral("userLogin (cashier)"), wire::requestOf(StandIn::Login), login);
        // The two polls every till sends every 5 s, as the selling window sends them.
        time(QStringLiteral("getLastDownloadTime (poll)"), wire::request::GetLastDownloadTime, QJsonObject());
        time(QStringLiteral("checkUpdateData (poll)"), wire::requestOf(StandIn::CheckUpdate),
             QJsonObject{{"SOBId", till.sobId},
                         {"LastDownloadTime", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                         {"UserId", till.userId}});
        till.token = token;   // the first login's token stays the till's
        const QString code = QString::number(6950000000000LL + qint64(random.bounded(ShelfSize)));
        timed(wire::request::QueryProductByBarCode,
              {{"BarCode", code}, {"ClientId", r % 2 ? member() : QString()}, {"Type", "1"}, {"ContactId", till.contactId}});
        const Counter::Product &p = shelf.at(int(random.bounded(shelf.size())));
        timed(wire::request::QueryProductCanPointMain,
              {{"ProductId", p.productId}, {"UnitId", p.unitId}, {"ContactId", till.contactId}});
        time(QStringLiteral("queryProductList by name"), wire::request::QueryProductList,
             {{"ContactId", till.contactId}, {"SearchKey", QString::fromUtf8(Words[random.bounded(WordCount)])},
              {"Page", 1}, {"rp", 12}});
        time(QStringLiteral("queryProductList by code"), wire::request::QueryProductList,
             {{"ContactId", till.contactId}, {"SearchKey", code.left(10)}, {"Page", 1}, {"rp", 12}});
        const Row &m = pick(members);
        time(QStringLiteral("getClientInfoByPhoneOrCode by number"), wire::request::GetClientInfoByPhoneOrCode,
             {{"ClientKey", m.value("client_code").toString()}, {"ContactId", till.contactId}});
        time(QStringLiteral("getClientInfoByPhoneOrCode by phone"), wire::request::GetClientInfoByPhoneOrCode,
             {{"ClientKey", m.value("client_tel").toString()}, {"ContactId", till.contactId}});
        time(QStringLiteral("getClientInfo (points, account)"), wire::requestOf(StandIn::ClientPoint),
             {{"ClientId", m.value("client_id").toString()}, {"ContactId", till.contactId}});
        timed(wire::request::GetClientInfoByClientId,
              {{"ClientId", m.value("client_id").toString()}, {"ContactId", till.contactId}});
        const Row &b = pick(bills);
        QJsonObject find = till.base();
        find.insert("SearchKey", b.value("sale_no").toString());
        time(QStringLiteral("querySaleListForReturn (bill number)"), wire::request::QuerySaleListForReturn, find);
        find.insert("SearchKey", m.value("client_id").toString());
        timed(wire::request::QuerySaleListByClientForReturn, find);
        timed(wire::request::QuerySaleDetail,
              {{"ContactId", till.contactId}, {"SaleId", b.value("sale_id").toString()}});
        timed(wire::request::QuerySaleReturnDetail,
              {{"ContactId", till.contactId}, {"ReturnId", pick(returns).value("return_id").toString()}});
    }
    // The counter's documents, then what it reads of its day and period, then its handovers.
    QStringList sold;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        const QString saleId = till.sale({shelf.at(int(random.bounded(shelf.size()))), shelf.at(int(random.bounded(shelf.size())))},
                                         QString(), 0, 0, 0);
        record(QLatin1String(wire::SaleDocument.method), timer.nsecsElapsed() / 1e6, !saleId.isEmpty());
        if (!saleId.isEmpty())
            sold << saleId;
        timer.restart();
        const QString topUp = till.topUp(member(), 10000, 0, 1 + r % 4);
        record(QStringLiteral("addClientReceive (top-up)"), timer.nsecsElapsed() / 1e6, !topUp.isEmpty());
        timed(wire::request::GetLastSaleDetail, till.base());
    }
    for (int r = 0; r < rounds && r < sold.size(); ++r) {
        // giveBack reads the bill first, as the return window does; only the booking is timed.
        bool ok = false;
        const QJsonObject detail = till.ask(wire::request::QuerySaleDetail,
                                            {{"ContactId", till.contactId}, {"SaleId", sold.at(r)}}, &ok)
                                       .value("Data").toObject();
        QJsonObject find = till.base();
        find.insert("SearchKey", detail.value("SaleNo").toString());
        time(QStringLiteral("querySaleListForReturn (today's bill)"), wire::request::QuerySaleListForReturn, find);
        const QJsonObject line = detail.value("ProductList").toArray().first().toObject();
        timed(wire::requestOf(wire::ReturnDocument),
              till.returnOf(sold.at(r), QString(), line, false));
    }
    for (int r = 0; r < rounds; ++r) {
        QJsonObject period{{"ContactId", till.contactId}, {"UserId", till.userId}, {"DeviceId", till.deviceId}};
        period.insert("Type", "1");
        time(QStringLiteral("getTotalSaleAmt (today's sales)"), wire::request::GetTotalSaleAmt, period);
        time(QStringLiteral("queryTotalSaleDetail (today)"), wire::request::QueryTotalSaleDetail,
             period);
        QJsonObject list = period;
        list.insert("Page", 1 + int(random.bounded(3)));
        list.insert("rp", 20);
        time(QStringLiteral("queryBillList (today)"), wire::request::QueryBillList, list);
        period.insert("Type", "2");
        list.insert("Type", "2");
        time(QStringLiteral("queryTotalSaleDetail (period: handover figures)"), wire::request::QueryTotalSaleDetail,
             period);
        time(QStringLiteral("queryBillList (period)"), wire::request::QueryBillList, list);
    }
    // Handovers: each closes the period the one before opened.
    for (int r = 0; r < qMin(rounds, 50); ++r) {
        QJsonObject handover{{"ContactId", till.contactId}, {"UserId", till.userId}, {"DeviceId", till.deviceId},
                             {"Type", "2"}, {"TotalCashAmt", 0}, {"RechargeAmt", 0}};
        time(QStringLiteral("userShift (handover)"), wire::request::UserShift, handover);
        time(QStringLiteral("startUserShiftInfo (open a period)"), wire::request::StartUserShiftInfo,
             till.base());
    }
    return true;
}

// The previous release's books from a copy of these: no booking order, no return saying what
// it cleared of a member's debt, version 2. Then the start that brings them up to date.
bool timeUpgrade(const Books &books, const Options &o)
{
    Books old = books;
    QElapsedTimer step;
    step.start();
    if (books.engine == bo::Engine::SQLite) {
        old.sqlitePath = QDir(o.dir).filePath(QStringLiteral("chain-upgrade.db"));
        QFile::remove(old.sqlitePath);
        if (!QFile::copy(books.sqlitePath, old.sqlitePath)) {
            say(QStringLiteral("the books could not be copied"));
            return false;
        }
    } else {
        old.conninfo = withDatabase(o.cluster, QStringLiteral("bench_chain_upgrade"));
        if (!onCluster(o.cluster, {QStringLiteral("DROP DATABASE IF EXISTS bench_chain_upgrade"),
                                   QStringLiteral("CREATE DATABASE bench_chain_upgrade TEMPLATE bench_chain")}))
            return false;
    }
    {
        bo::Connection db(QStringLiteral("bench-chain-old"), old.path());
        try {
            db.begin();
            for (const char *index : {"idx_sale_client", "idx_return_client", "idx_receive_client"})
                db.run(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)));
            db.run(QStringLiteral("UPDATE sale_return SET return_json = replace(replace(return_json, ',\"OwedClearedAmt\":0', ''),"
                                  " '\"OwedClearedAmt\":0,', '')"));
            for (const char *table : {"sale_bill", "sale_return", "client_receive", "shift_handover"}) {
                db.run(QStringLiteral("DROP INDEX IF EXISTS idx_%1_unbooked").arg(QLatin1String(table)));
                for (const char *column : {"book_seq", "booked_at"})
                    db.run(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(table), QLatin1String(column)));
            }
            db.run(QStringLiteral("DROP TABLE booking_counter"));
            for (const QString &statement : yuanBooks(db.onPostgres()))
                db.run(statement);
            db.run(QStringLiteral("UPDATE meta SET value = '2' WHERE key = 'schema_version'"));
            db.commit();
            if (db.onPostgres())
                db.run(QStringLiteral("VACUUM ANALYZE"));
        } catch (const bo::DbFault &fault) {
            db.rollback();
            say(QStringLiteral("the previous release's books could not be made: ") + fault.what);
            return false;
        }
        const qint64 lacking = db.scalar(QStringLiteral("SELECT COUNT(*) FROM sale_return"
                                                        " WHERE return_json NOT LIKE '%OwedClearedAmt%'")).toLongLong();
        db.release();
        say(QStringLiteral("  %1: the previous release's books made from a copy in %2 s (%3 returns without their figure)")
                .arg(books.label).arg(seconds(step), 0, 'f', 1).arg(lacking));
    }
    QElapsedTimer timer;
    timer.start();
    bo::setUpgradeProgress([&timer, &books](const QString &text) {
        say(QStringLiteral("    %1 %2 s: upgrading books: %3").arg(books.label).arg(seconds(timer), 6, 'f', 1).arg(text));
    });
    bool reachable = false;
    {
        auto office = old.open();
        reachable = office->unreachableReason().isEmpty();
        if (!reachable)
            say(QStringLiteral("the upgrade failed: ") + office->unreachableReason());
    }
    bo::setUpgradeProgress({});
    const double took = seconds(timer);
    bo::Connection db(QStringLiteral("bench-chain-check"), old.path());
    const Row check = db.selectOne(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM sale_bill WHERE book_seq IS NULL) + (SELECT COUNT(*) FROM sale_return"
        " WHERE book_seq IS NULL) + (SELECT COUNT(*) FROM client_receive WHERE book_seq IS NULL)"
        " + (SELECT COUNT(*) FROM shift_handover WHERE book_seq IS NULL) AS unplaced,"
        " (SELECT value FROM meta WHERE key = 'schema_version') AS version"));
    db.release();
    say(QStringLiteral("  %1: the upgrade took %2 s; %3 documents without a place, version %4%5")
            .arg(books.label).arg(took, 0, 'f', 1).arg(check.value("unplaced").toLongLong())
            .arg(check.value("version").toString(), reachable ? QString() : QStringLiteral(" FAILED")));
    if (books.engine == bo::Engine::PostgreSQL)
        onCluster(o.cluster, {QStringLiteral("DROP DATABASE IF EXISTS bench_chain_upgrade")});
    else
        QFile::remove(old.sqlitePath);
    return reachable && check.value("unplaced").toLongLong() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--dir"))
            o.dir = next, ++i;
        else if (a == QLatin1String("--postgres"))
            o.cluster = next, ++i;
        else if (a == QLatin1String("--engines"))
            o.engines = next.split(QLatin1Char(','), Qt::SkipEmptyParts), ++i;
        else if (a == QLatin1String("--branches"))
            o.branches = next.toInt(), ++i;
        else if (a == QLatin1String("--members"))
            o.members = next.toInt(), ++i;
        else if (a == QLatin1String("--bills"))
            o.bills = next.toLongLong(), ++i;
        else if (a == QLatin1String("--days"))
            o.days = next.toInt(), ++i;
        else if (a == QLatin1String("--rounds"))
            o.rounds = next.toInt(), ++i;
        else if (a == QLatin1String("--reuse"))
            o.reuse = true;
        else if (a == QLatin1String("--upgrade"))
            o.upgrade = true;
        else if (a == QLatin1String("--no-requests"))
            o.requests = false;
        else {
            say(QStringLiteral("unknown option %1").arg(a));
            return 2;
        }
    }
    if (o.engines.isEmpty())
        o.engines = o.cluster.isEmpty() ? QStringList{QStringLiteral("sqlite")}
                                        : QStringList{QStringLiteral("sqlite"), QStringLiteral("postgres")};
    if (o.branches < 1 || o.days < 1 || o.rounds < 1 || o.bills < 1 || o.members < o.branches) {
        say(QStringLiteral("sizes must be positive, at least a member per branch"));
        return 2;
    }
    Shape shape;
    shape.branches = o.branches;
    shape.days = o.days;
    shape.perDay = int(qMax<qint64>(1, (o.bills + qint64(o.branches) * o.days - 1) / (qint64(o.branches) * o.days)));
    shape.membersEach = o.members / o.branches;
    QDir().mkpath(o.dir);
    say(QStringLiteral("a chain's books: %1 branches, %2 members each, %3 days of %4 bills a branch (%5 bills)")
            .arg(shape.branches).arg(shape.membersEach).arg(shape.days).arg(shape.perDay).arg(shape.bills()));

    std::map<QString, std::map<QString, Timing>> timings;
    bool good = true;
    for (const QString &engine : o.engines) {
        Books books;
        if (engine == QLatin1String("sqlite")) {
            books.engine = bo::Engine::SQLite;
            books.label = QStringLiteral("SQLite");
            books.sqlitePath = QDir(o.dir).filePath(QStringLiteral("chain.db"));
        } else if (engine == QLatin1String("postgres")) {
            if (o.cluster.isEmpty()) {
                say(QStringLiteral("--postgres CONNINFO names the cluster"));
                return 2;
            }
            books.engine = bo::Engine::PostgreSQL;
            books.label = QStringLiteral("PostgreSQL");
            books.conninfo = withDatabase(o.cluster, QStringLiteral("bench_chain"));
            books.folder = QDir(o.dir).filePath(QStringLiteral("pg-folder"));
            QDir().mkpath(books.folder);
        } else {
            say(QStringLiteral("unknown engine ") + engine);
            return 2;
        }
        bool exists = false;
        if (books.engine == bo::Engine::SQLite) {
            exists = QFile::exists(books.sqlitePath);
            if (!o.reuse || !exists) {
                for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                    QFile::remove(books.sqlitePath + suffix);
                exists = false;
            }
        } else {
            exists = o.reuse && onCluster(books.conninfo, {QStringLiteral("SELECT 1 FROM sale_bill LIMIT 1")});
            if (!exists && !onCluster(o.cluster, {QStringLiteral("DROP DATABASE IF EXISTS bench_chain"),
                                                  QStringLiteral("CREATE DATABASE bench_chain")}))
                return 1;
        }
        if (exists)
            say(QStringLiteral("  %1: the books kept from before are used").arg(books.label));
        else if (!makeBooks(books, shape))
            return 1;
        if (o.requests && !timeRequests(books, o, timings))
            good = false;
        if (o.upgrade && !timeUpgrade(books, o))
            good = false;
    }
    if (!timings.empty()) {
        QStringList names;
        for (const auto &engine : timings)
            for (const auto &t : engine.second)
                if (!names.contains(t.first))
                    names << t.first;
        say(QString());
        QString header = QStringLiteral("%1").arg(QStringLiteral("request"), -48);
        for (const auto &engine : timings)
            header += QStringLiteral(" | %1 p50 / p90 / max ms (n)").arg(engine.first, -10);
        say(header);
        for (const QString &name : names) {
            QString line = QStringLiteral("%1").arg(name, -48);
            for (const auto &engine : timings) {
                const auto found = engine.second.find(name);
                if (found == engine.second.end()) {
                    line += QStringLiteral(" | %1").arg(QString(), -38);
                    continue;
                }
                const Timing &t = found->second;
                const double p90 = LoadTills::percentile(t.ms, 90);
                line += QStringLiteral(" | %1 / %2 / %3 (%4)%5")
                            .arg(LoadTills::percentile(t.ms, 50), 6, 'f', 2).arg(p90, 6, 'f', 2)
                            .arg(*std::max_element(t.ms.begin(), t.ms.end()), 7, 'f', 1).arg(t.ms.size())
                            .arg(p90 >= 50 ? QStringLiteral(" SLOW") : QString());
                if (t.failures) {
                    line += QStringLiteral(" %1 refused: %2").arg(t.failures).arg(t.failure.left(120));
                    good = false;
                }
            }
            say(line);
        }
    }
    return good ? 0 : 1;
}
