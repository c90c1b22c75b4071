// What a counter looks back at: the takings of a period per tender, the handover that
// closes the period, the bill list and the detail of one bill.
//
// A period is "Type" 1 (this cashier on this device, today) or 2 (the login period opened
// for this cashier and device, found by its id, never by time). One computation serves the
// shift screen, today's sales, the statistics and the sales amount. Money is added in whole
// cents, as the books keep it.
//
// A return whose figures cannot be known (its stored text does not read, or a member's
// return does not say what it cleared of her debt) is counted in none of the figures: a
// count without its money would hand over a drawer the figures do not add up to. Each is
// named under "UnreadBills", so the counter can say which, and logged. Sales and top-ups are
// counted from the figures booked in their own columns, which do not depend on their
// documents.
#include "BoRoutes.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QtDebug>

#include <algorithm>

namespace bo {

namespace {

// Where the rows of a period lie in one table.
struct Period
{
    bool open = false;     // type 2: by the period's id
    QString shiftId;
    QString userId;
    QString deviceId;
    QString from;          // type 1: "yyyy-MM-dd" of today and of tomorrow
    QString to;
    QString startDate;
    QString endDate;
    QString refusal;

    // The condition on a table whose cashier and device columns are named so.
    QString where(const char *userColumn, const char *deviceColumn = "device_id") const
    {
        if (open)
            return QStringLiteral("shift_id = ?");
        return QStringLiteral("%1 = ? AND %2 = ? AND create_date >= ? AND create_date < ?")
            .arg(QLatin1String(userColumn), QLatin1String(deviceColumn));
    }
    QVariantList values() const
    {
        if (open)
            return {shiftId};
        return {userId, deviceId, from, to};
    }
};

Period periodFor(Context &c)
{
    Period p;
    p.userId = c.text("UserId");
    p.deviceId = c.text("DeviceId");
    const QString type = c.text("Type").trimmed();
    const QDateTime now = QDateTime::currentDateTime();
    p.endDate = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (type == QLatin1String("2")) {
        const Row open = c.db.selectOne(
            QStringLiteral("SELECT shift_id, start_date FROM user_shift WHERE user_id = ? AND device_id = ?"
                           " AND end_date IS NULL ORDER BY start_date DESC LIMIT 1"),
            {p.userId, p.deviceId});
        if (open.isEmpty()) {
            p.refusal = QStringLiteral("没有未交班的登录时段");
            return p;
        }
        p.open = true;
        p.shiftId = open.value(QStringLiteral("shift_id")).toString();
        p.startDate = open.value(QStringLiteral("start_date")).toString();
        return p;
    }
    if (type == QLatin1String("1")) {
        const QDate today = now.date();
        p.from = today.toString(QStringLiteral("yyyy-MM-dd"));
        p.to = today.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        p.startDate = p.from + QStringLiteral(" 00:00:00");
        return p;
    }
    p.refusal = QStringLiteral("统计类型无效");
    return p;
}

enum Tender { Cash, Bank, Pre, Alipay, WeChat, TenderCount };
const char *const TenderKeys[TenderCount] = {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"};

// The figures of one period, in cents.
struct Figures
{
    qint64 sales[TenderCount] = {};
    qint64 refunds[TenderCount] = {};
    qint64 saleAmount = 0;      // "FAReceAmt" of the sales
    qint64 saleCount = 0;
    qint64 returnCount = 0;
    qint64 returnAmount = 0;    // "FAReceAmt" of the returns
    qint64 topUps[4] = {};      // by top-up type 1 cash, 2 bank card, 3 Alipay, 4 WeChat Pay
    qint64 gifts = 0;
    QStringList unread;         // documents left out of every figure: kind and number
};

void leaveOut(Figures &f, const QString &kind, const QString &number, const char *why)
{
    qWarning() << kind << number << why << "- counted in none of the period's figures";
    f.unread << kind + QLatin1Char(' ') + number;
}

Figures figuresOf(Connection &db, const Period &p)
{
    Figures f;
    const QString saleWhere = QStringLiteral("b.") + p.where("user_id").replace(QStringLiteral(" AND "),
                                                                                  QStringLiteral(" AND b."));
    // Sales by the tenders booked in their own columns: what a bill took is known from them
    // whatever became of its document.
    const QVariantList values = p.values();
    const Rows counted = db.select(
        QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(b.cash_cents), 0) AS cash,"
                       " COALESCE(SUM(b.bank_cents), 0) AS bank, COALESCE(SUM(b.pre_cents), 0) AS pre,"
                       " COALESCE(SUM(b.alipay_cents), 0) AS alipay, COALESCE(SUM(b.wechat_cents), 0) AS wechat,"
                       " COALESCE(SUM(b.fa_rece_amt_cents), 0) AS fa"
                       " FROM sale_bill b WHERE %1 AND b.write_back = 0").arg(saleWhere),
        values);
    if (!counted.isEmpty()) {
        const Row &r = counted.first();
        f.saleCount = r.value(QStringLiteral("n")).toLongLong();
        f.sales[Cash] = r.value(QStringLiteral("cash")).toLongLong();
        f.sales[Bank] = r.value(QStringLiteral("bank")).toLongLong();
        f.sales[Pre] = r.value(QStringLiteral("pre")).toLongLong();
        f.sales[Alipay] = r.value(QStringLiteral("alipay")).toLongLong();
        f.sales[WeChat] = r.value(QStringLiteral("wechat")).toLongLong();
        f.saleAmount = r.value(QStringLiteral("fa")).toLongLong();
    }
    // Returns: what they came to, and the refund of each tender as the return bill posted
    // it. What a member was refunded short of the amount due went onto her account when the
    // return was booked, as stored value refunded does: it counts with the stored value given
    // back, but for what the booking found only cleared what she owed then, on whatever bill.
    // The sales counted that debt nowhere, and neither does its clearing.
    //
    // A member's return that put something onto her account but does not say what of it
    // cleared her debt splits it in a way no one knows: left out, as a return that does not
    // read is. They are named in the order the office booked them.
    const Rows returns = db.select(
        QStringLiteral("SELECT return_no, client_id, return_json FROM sale_return WHERE %1"
                       " ORDER BY book_seq IS NULL, book_seq, rowid").arg(p.where("user_id")),
        values);
    for (const Row &r : returns) {
        const QString number = r.value(QStringLiteral("return_no")).toString();
        QJsonObject bill;
        if (!readDocument(r.value(QStringLiteral("return_json")), &bill)) {
            leaveOut(f, QStringLiteral("退货单"), number, "does not read");
            continue;
        }
        if (jsonNumber(bill, "WriteBack") == 1)
            continue;
        const QString clientId = r.value(QStringLiteral("client_id")).toString();
        const QJsonValue cleared = bill.value(QLatin1String(OwedClearedKey));
        if ((cleared.isUndefined() || cleared.isNull()) && putOnAccount(clientId, bill) > 0) {
            leaveOut(f, QStringLiteral("退货单"), number, "does not say what it cleared of its member's debt");
            continue;
        }
        ++f.returnCount;
        f.returnAmount += cents(jsonNumber(bill, "FAReceAmt"));
        for (int t = 0; t < TenderCount; ++t)
            f.refunds[t] += cents(jsonNumber(bill, TenderKeys[t]));
        f.refunds[Pre] += creditedOnAccount(clientId, bill) - owedClearedBy(bill);
    }
    // Member top-ups by how they were paid, as booked in their columns.
    const Rows topUps = db.select(
        QStringLiteral("SELECT amt_cur_receive_cents, fav_amt_cents, top_up_type FROM client_receive WHERE %1")
            .arg(p.where("create_user_id")),
        values);
    for (const Row &r : topUps) {
        const int type = r.value(QStringLiteral("top_up_type")).toInt();
        f.topUps[(type >= 1 && type <= 4) ? type - 1 : 0] += centsIn(r.value(QStringLiteral("amt_cur_receive_cents")));
        f.gifts += centsIn(r.value(QStringLiteral("fav_amt_cents")));
    }
    return f;
}

QJsonObject summaryRecord(const Figures &f, const Period &p)
{
    QJsonObject d;
    d.insert(QStringLiteral("StartDate"), p.startDate);
    d.insert(QStringLiteral("EndDate"), p.endDate);
    d.insert(QStringLiteral("SaleCount"), double(f.saleCount));
    d.insert(QStringLiteral("FAReceAmt"), yuan(f.saleAmount));
    qint64 total = 0;
    for (int t = 0; t < TenderCount; ++t) {
        const qint64 net = f.sales[t] - f.refunds[t];
        d.insert(QLatin1String(TenderKeys[t]), yuan(net));
        total += net;
    }
    d.insert(QStringLiteral("TotalAmt"), yuan(total));
    d.insert(QStringLiteral("ReturnCount"), double(f.returnCount));
    // What the returns came to, as the sales' amount is what the bills came to.
    d.insert(QStringLiteral("ReturnTotalAmt"), yuan(f.returnAmount));
    d.insert(QStringLiteral("ClientTopUpAmt"), yuan(f.topUps[0] + f.topUps[1] + f.topUps[2] + f.topUps[3]));
    d.insert(QStringLiteral("ClientGivingAmt"), yuan(f.gifts));
    d.insert(QStringLiteral("PreCashAmt"), yuan(f.topUps[0]));
    d.insert(QStringLiteral("PreBankAmt"), yuan(f.topUps[1]));
    d.insert(QStringLiteral("PreAlipayAmt"), yuan(f.topUps[2]));
    d.insert(QStringLiteral("PreWeChatAmt"), yuan(f.topUps[3]));
    QJsonArray detail;
    for (int type = 1; type <= 4; ++type)
        detail.append(QJsonObject{{QStringLiteral("AccountType"), type},
                                  {QStringLiteral("AmtCurReceive"), yuan(f.topUps[type - 1])}});
    d.insert(QStringLiteral("PreDetail"), detail);
    d.insert(QStringLiteral("UnreadBills"), QJsonArray::fromStringList(f.unread));
    return d;
}

Answer queryTotalSaleDetail(Context &c)
{
    const Period p = periodFor(c);
    if (!p.refusal.isEmpty())
        return Answer::fail(p.refusal);
    return Answer::ok(summaryRecord(figuresOf(c.db, p), p));
}

Answer getTotalSaleAmt(Context &c)
{
    const Period p = periodFor(c);
    if (!p.refusal.isEmpty())
        return Answer::fail(p.refusal);
    return Answer::ok(yuan(figuresOf(c.db, p).saleAmount));
}

// Closes the open login period once, with the figures the office counts for it and what
// the counter posted.
Answer userShift(Context &c)
{
    const Period p = periodFor(c);
    if (!p.refusal.isEmpty())
        return Answer::fail(p.refusal);
    if (!p.open)
        return Answer::fail(QStringLiteral("交班只能按本次登录时段"));
    const Figures counted = figuresOf(c.db, p);
    const QJsonObject figures = summaryRecord(counted, p);
    const QJsonValue recharge = c.params.value(QStringLiteral("RechargeAmt"));
    const int closed = c.db.exec(
        QStringLiteral("UPDATE user_shift SET end_date = ?, total_cash_amt_cents = ?, recharge_amt_cents = ?"
                       " WHERE shift_id = ? AND end_date IS NULL"),
        {p.endDate, cents(jsonNumber(c.params, "TotalCashAmt")),
         recharge.isDouble() ? QVariant(cents(recharge.toDouble())) : QVariant(), p.shiftId});
    if (closed != 1)
        return Answer::fail(QStringLiteral("没有未交班的登录时段"));
    const Booking booking = nextBooking(c.db);
    c.db.exec(QStringLiteral("INSERT INTO shift_handover(shift_id, handed_at, total_cash_amt_cents, recharge_amt_cents,"
                             " figures_json, book_seq, booked_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
              {p.shiftId, p.endDate, cents(jsonNumber(c.params, "TotalCashAmt")),
               recharge.isDouble() ? QVariant(cents(recharge.toDouble())) : QVariant(), compactJson(figures), booking.seq,
               booking.at});
    if (!counted.unread.isEmpty())
        qCritical() << "period" << p.shiftId << "handed over without" << counted.unread;
    return Answer::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("交班成功"));
}

QString clientNameOf(Connection &db, const QString &clientId, const QJsonObject &bill)
{
    if (clientId.isEmpty())
        return QString();
    const QString name = db.scalar(QStringLiteral("SELECT client_name FROM client WHERE client_id = ?"),
                                   {clientId}).toString();
    return name.isEmpty() ? jsonText(bill.value(QStringLiteral("ClientName"))) : name;
}

// One page of the period's bills, sales and returns together, newest first (the id breaks
// ties, so pages neither overlap nor skip), then {"Count"}.
Answer queryBillList(Context &c)
{
    qint64 page = 0;
    qint64 rows = 0;
    const QString badPage = pageOf(c, &page, &rows);
    if (!badPage.isEmpty())
        return Answer::fail(badPage);
    const Period p = periodFor(c);
    if (!p.refusal.isEmpty())
        return Answer::fail(p.refusal);
    const QVariantList values = p.values();
    const qint64 wanted = page * rows;

    struct Entry
    {
        QString date;
        QString id;
        int type;
        Row row;
    };
    std::vector<Entry> merged;
    QVariantList limited = values;
    limited << wanted;
    for (const Row &r : c.db.select(
             QStringLiteral("SELECT sale_id AS id, sale_no AS no, create_date, client_id, write_back, bill_json AS doc"
                            " FROM sale_bill WHERE %1 ORDER BY create_date DESC, sale_id DESC LIMIT ?")
                 .arg(p.where("user_id")),
             limited))
        merged.push_back({r.value(QStringLiteral("create_date")).toString(), r.value(QStringLiteral("id")).toString(), 1, r});
    for (const Row &r : c.db.select(
             QStringLiteral("SELECT return_id AS id, return_no AS no, create_date, client_id, 0 AS write_back,"
                            " return_json AS doc FROM sale_return WHERE %1"
                            " ORDER BY create_date DESC, return_id DESC LIMIT ?")
                 .arg(p.where("user_id")),
             limited))
        merged.push_back({r.value(QStringLiteral("create_date")).toString(), r.value(QStringLiteral("id")).toString(), 2, r});
    std::sort(merged.begin(), merged.end(), [](const Entry &a, const Entry &b) {
        // Dates written with a blank or a "T" between day and time compare alike.
        QString da = a.date, db = b.date;
        da.replace(QLatin1Char('T'), QLatin1Char(' '));
        db.replace(QLatin1Char('T'), QLatin1Char(' '));
        if (da != db)
            return da > db;
        return a.id > b.id;
    });

    QJsonArray data;
    for (qint64 i = (page - 1) * rows; i < qint64(merged.size()) && i < wanted; ++i) {
        const Entry &e = merged.at(size_t(i));
        const QJsonObject doc = parsedJson(e.row.value(QStringLiteral("doc")));
        QString state;
        if (e.type == 1) {
            const Row counts = c.db.selectOne(QStringLiteral("SELECT COALESCE(SUM(sale_count), 0) AS sold,"
                                                             " COALESCE(SUM(no_return_count), 0) AS kept"
                                                             " FROM sale_line WHERE sale_id = ?"),
                                              {e.id});
            const double sold = number(counts.value(QStringLiteral("sold")));
            const double kept = number(counts.value(QStringLiteral("kept")));
            state = (sold > 0 && kept <= 0) ? QStringLiteral("2") : (kept < sold ? QStringLiteral("1") : QStringLiteral("0"));
        }
        const QString clientId = e.row.value(QStringLiteral("client_id")).toString();
        // The row shows the time of a bill of today, the day of an older one.
        QString created = e.date;
        created.replace(QLatin1Char('T'), QLatin1Char(' '));
        const QDateTime when = QDateTime::fromString(created, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (when.isValid())
            created = when.date() == QDate::currentDate() ? when.toString(QStringLiteral("HH:mm"))
                                                         : when.toString(QStringLiteral("MM-dd"));
        data.append(QJsonObject{
            {QStringLiteral("BillId"), e.id},
            {QStringLiteral("BillNo"), e.row.value(QStringLiteral("no")).toString()},
            {QStringLiteral("BillType"), e.type},
            {QStringLiteral("CreateTime"), created},
            {QStringLiteral("ClientName"), clientNameOf(c.db, clientId, doc)},
            {QStringLiteral("FAReceAmt"), jsonNumber(doc, "FAReceAmt")},
            {QStringLiteral("ReceAmt"), e.type == 1 ? jsonNumber(doc, "ReceAmt")
                                                    : yuan([&doc] {
                                                          qint64 s = 0;
                                                          for (const char *k : TenderKeys)
                                                              s += cents(jsonNumber(doc, k));
                                                          return s;
                                                      }())},
            {QStringLiteral("WriteBack"), e.row.value(QStringLiteral("write_back")).toInt()},
            {QStringLiteral("BillState"), state}});
    }
    qint64 total = 0;
    for (const char *table : {"sale_bill", "sale_return"}) {
        const Rows n = c.db.select(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2")
                                       .arg(QLatin1String(table), p.where("user_id")),
                                   values);
        total += n.isEmpty() ? 0 : n.first().value(QStringLiteral("n")).toLongLong();
    }
    data.append(QJsonObject{{QStringLiteral("Count"), double(total)}});
    return Answer::ok(data);
}

qint64 takingsOf(const QJsonObject &bill)
{
    qint64 sum = 0;
    for (const char *k : TenderKeys)
        sum += cents(jsonNumber(bill, k));
    return sum;
}

Answer querySaleReturnDetail(Context &c)
{
    const Row row = c.db.selectOne(QStringLiteral("SELECT return_json, return_no, sale_id, client_id, create_date"
                                                  " FROM sale_return WHERE return_id = ? AND contact_id = ?"),
                                   {c.text("ReturnId"), c.store()});
    if (row.isEmpty())
        return Answer::fail(QStringLiteral("退货单不存在"));
    QJsonObject data = parsedJson(row.value(QStringLiteral("return_json")));
    data.insert(QStringLiteral("BillType"), 2);
    data.insert(QStringLiteral("ReturnNo"), row.value(QStringLiteral("return_no")).toString());
    data.insert(QStringLiteral("CreateDate"), row.value(QStringLiteral("create_date")).toString());
    for (const char *key : {"ReturnAmt", "FAReceAmt", "FractionAmt", "FullReduAmt", "FavAmt", "ProductCount",
                            "CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt", "GivechangeAmt"})
        data.insert(QLatin1String(key), jsonNumber(data, key));
    if (!data.contains(QStringLiteral("DiscountRate")))
        data.insert(QStringLiteral("DiscountRate"), 100.0);
    data.insert(QStringLiteral("TotalAmt"), yuan(takingsOf(data)));
    const QString saleId = row.value(QStringLiteral("sale_id")).toString();
    data.insert(QStringLiteral("RelateBillNo"),
                saleId.isEmpty() ? QString()
                                 : c.db.scalar(QStringLiteral("SELECT sale_no FROM sale_bill WHERE sale_id = ?"),
                                               {saleId}).toString());
    data.insert(QStringLiteral("TotalPoints"), jsonNumber(data, "TotalPoints"));
    addBillMember(c.db, row.value(QStringLiteral("client_id")).toString(), data);
    return Answer::ok(data);
}

} // namespace

void addBillMember(Connection &db, const QString &clientId, QJsonObject &data)
{
    const Row member = clientId.isEmpty() ? Row()
        : db.selectOne(QStringLiteral("SELECT client_code, client_name, total_points, pre_amt_cents, rece_amt_cents FROM client"
                                      " WHERE client_id = ?"),
                       {clientId});
    data.insert(QStringLiteral("ClientCode"), member.value(QStringLiteral("client_code")).toString());
    if (!member.isEmpty())
        data.insert(QStringLiteral("ClientName"), member.value(QStringLiteral("client_name")).toString());
    data.insert(QStringLiteral("AllIntegral"), number(member.value(QStringLiteral("total_points"))));
    data.insert(QStringLiteral("Balance"), yuan(centsIn(member.value(QStringLiteral("pre_amt_cents")))
                                                - centsIn(member.value(QStringLiteral("rece_amt_cents")))));
}

void addReportRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        answer(wire::request::QueryTotalSaleDetail, queryTotalSaleDetail, false, SuccessForm::Text),
        answer(wire::request::GetTotalSaleAmt, getTotalSaleAmt, false, SuccessForm::Text),
        answer(wire::request::UserShift, userShift, true, SuccessForm::Text),
        answer(wire::request::QueryBillList, queryBillList, false, SuccessForm::Text),
        answer(wire::request::QuerySaleReturnDetail, querySaleReturnDetail, false, SuccessForm::Text)});
}

} // namespace bo
