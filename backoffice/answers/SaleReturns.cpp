// Sale returns: the bills a counter may take goods back against, one bill's returnable
// lines, and the return itself (stock, member and the bill's return state follow).
#include "BoBooking.h"
#include "DocumentRules.h"
#include "BoRoutes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>

namespace bo {

namespace {

// Counts are compared at a thousandth (the finest count a counter shows), money at a cent.
constexpr double CountEpsilon = 0.0005;
constexpr double MoneyEpsilon = 0.005;

// "1" partly returned, "2" wholly returned, "" nothing returned yet: by the pieces its lines
// sold and have left to return.
QString billStateOf(double sold, double left)
{
    if (left >= sold - CountEpsilon)
        return QString();
    return left <= CountEpsilon ? QStringLiteral("2") : QStringLiteral("1");
}

QString billState(Connection &db, const QString &saleId)
{
    const Row sums = db.selectOne(QStringLiteral("SELECT sum(sale_count) AS sold, sum(no_return_count) AS left_over"
                                                 " FROM sale_line WHERE sale_id = ?"),
                                  {saleId});
    return billStateOf(number(sums.value(QStringLiteral("sold"))), number(sums.value(QStringLiteral("left_over"))));
}

QJsonArray returnableList(Connection &db, const Rows &bills)
{
    QJsonArray list;
    for (const Row &row : bills) {
        const QJsonObject bill = parsedJson(row.value(QStringLiteral("bill_json")));
        QStringList names;
        for (const QJsonValue &line : bill.value(QStringLiteral("ProductList")).toArray())
            names << line.toObject().value(QStringLiteral("ProductName")).toString();
        const QString saleId = row.value(QStringLiteral("sale_id")).toString();
        list.append(QJsonObject{
            {QStringLiteral("SaleId"), saleId},
            {QStringLiteral("SaleNo"), row.value(QStringLiteral("sale_no")).toString()},
            {QStringLiteral("SaleDate"), row.value(QStringLiteral("create_date")).toString().left(10)},
            {QStringLiteral("StrProductName"), names.join(QStringLiteral("、"))},
            {QStringLiteral("FAReceAmt"), yuanIn(row.value(QStringLiteral("fa_rece_amt_cents")))},
            {QStringLiteral("BillState"), billState(db, saleId)}});
    }
    return list;
}

// The store's bills whose number is the key (exactly, trimmed: a key with a quote, % or _
// finds nothing else).
Answer querySaleListForReturn(Context &c)
{
    const QString contactId = c.store();
    const QString refused = unknownCounter(c.db, contactId, c.text("UserId"), c.text("DeviceId"));
    if (!refused.isEmpty())
        return Answer::fail(refused);
    const Rows bills = c.db.select(QStringLiteral("SELECT sale_id, sale_no, create_date, fa_rece_amt_cents, bill_json"
                                                  " FROM sale_bill WHERE contact_id = ? AND sale_no = ?"
                                                  " ORDER BY create_date DESC"),
                                   {contactId, c.text("SearchKey").trimmed()});
    return Answer::ok(returnableList(c.db, bills));
}

// The member's bills in the store, the last booked first (a bill the counter kept and sent
// late is where the office booked it).
Answer querySaleListByClientForReturn(Context &c)
{
    const QString contactId = c.store();
    const QString refused = unknownCounter(c.db, contactId, c.text("UserId"), c.text("DeviceId"));
    if (!refused.isEmpty())
        return Answer::fail(refused);
    const QString clientId = c.text("SearchKey").trimmed();
    if (clientId.isEmpty())
        return Answer::ok(QJsonArray());
    const Rows bills = c.db.select(QStringLiteral("SELECT sale_id, sale_no, create_date, fa_rece_amt_cents, bill_json"
                                                  " FROM sale_bill WHERE contact_id = ? AND client_id = ?"
                                                  " ORDER BY COALESCE(book_seq, 0) DESC, create_date DESC, rowid DESC"),
                                   {contactId, clientId});
    return Answer::ok(returnableList(c.db, bills));
}

// A return line's amount after the return's whole-bill discount.
double lineAfterAmt(const QJsonObject &line)
{
    return line.contains(QStringLiteral("AfterAmt")) ? jsonNumber(line, "AfterAmt") : jsonNumber(line, "ReturnAmt");
}

// The key under which a booked return line keeps the money it gave back.
const char RefundKey[] = "RefundAmt";

// What one booked return line gave back of its sold line.
double refundedBy(const QVariant &returnLineJson)
{
    const QJsonObject line = parsedJson(returnLineJson);
    return line.contains(QLatin1String(RefundKey)) ? jsonNumber(line, RefundKey) : lineAfterAmt(line);
}

// What the returns booked so far gave back of one sold line.
double refundedBefore(Connection &db, const QString &saleLineId)
{
    double refunded = 0;
    for (const Row &row : db.select(QStringLiteral("SELECT line_json FROM return_line WHERE sale_line_id = ?"),
                                    {saleLineId}))
        refunded += refundedBy(row.value(QStringLiteral("line_json")));
    return refunded;
}

// One bill with what a return, the sales query's detail and its reprint read of it: the
// whole stored bill (the reprint prints from it), the header's figures as numbers, the
// tender accounts, the member as now, and each line with the units, what of it may still
// come back and what of it was given back.
Answer querySaleDetail(Context &c)
{
    const QString contactId = c.store();
    const Row row = c.db.selectOne(QStringLiteral("SELECT sale_id, sale_no, client_id, create_date, write_back,"
                                                  " bill_json FROM sale_bill WHERE contact_id = ? AND sale_id = ?"),
                                   {contactId, c.text("SaleId").trimmed()});
    if (row.isEmpty())
        return Answer::fail(QStringLiteral("销售单不存在"));
    const QJsonObject bill = parsedJson(row.value(QStringLiteral("bill_json")));
    QJsonObject data = bill;
    data.remove(QLatin1String(wire::BillKey));
    data.insert(QStringLiteral("BillType"), 1);
    data.insert(QStringLiteral("WriteBack"), row.value(QStringLiteral("write_back")).toInt());
    data.insert(QStringLiteral("SaleId"), row.value(QStringLiteral("sale_id")).toString());
    data.insert(QStringLiteral("SaleNo"), row.value(QStringLiteral("sale_no")).toString());
    data.insert(QStringLiteral("ClientId"), row.value(QStringLiteral("client_id")).toString());
    data.insert(QStringLiteral("CreateDate"), row.value(QStringLiteral("create_date")).toString());
    for (const char *key : {"FullReduAmt", "FavAmt", "CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt",
                            "FractionAmt", "SaleAmt", "FAReceAmt", "ReceAmt", "GivechangeAmt", "ProductCount"})
        data.insert(QLatin1String(key), jsonNumber(bill, key));
    // The points the bill gave, only where it was stored saying so: of an older bill the
    // counter works them out from its lines, which a 0 sent in their place would stop.
    if (bill.contains(QStringLiteral("TotalPoints")))
        data.insert(QStringLiteral("TotalPoints"), jsonNumber(bill, "TotalPoints"));
    // The takings: the tenders added in cents.
    qint64 takings = 0;
    for (const char *key : {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"})
        takings += cents(jsonNumber(bill, key));
    data.insert(QStringLiteral("TotalAmt"), double(takings) / 100.0);
    data.insert(QStringLiteral("DiscountRate"),
                bill.contains(QStringLiteral("DiscountRate")) ? jsonNumber(bill, "DiscountRate") : 100.0);
    for (const char *key : {"CashAccountId", "BankAccountId", "PreAccountId", "AlipayAccountId", "WeChatAccountId"})
        data.insert(QLatin1String(key), currentAccountId(jsonText(bill.value(QLatin1String(key)))));
    for (const char *key : {"payType", "ClientName"})
        data.insert(QLatin1String(key), jsonText(bill.value(QLatin1String(key))));
    data.insert(QStringLiteral("BillState"), billState(c.db, row.value(QStringLiteral("sale_id")).toString()));
    // What the bill's returns so far paid back, tender by tender: a later part of the bill is
    // refunded from what is left of each. What a return refunded short of its amount due went
    // onto its member's balance (addSaleReturn), as stored value does: it counts as such.
    // Of what went onto the account, what cleared the member's debt (on this bill or another),
    // as each return's booking decided it: the refund dialog counts the rest as stored value.
    qint64 refunded[3] = {0, 0, 0};
    qint64 owedCleared = 0;
    for (const Row &r : c.db.select(QStringLiteral("SELECT client_id, return_json FROM sale_return WHERE sale_id = ?"),
                                    {row.value(QStringLiteral("sale_id"))})) {
        const QJsonObject booked = parsedJson(r.value(QStringLiteral("return_json")));
        refunded[0] += cents(jsonNumber(booked, "CashAmt"));
        refunded[1] += cents(jsonNumber(booked, "BankAmt"));
        refunded[2] += cents(jsonNumber(booked, "PreAmt"));
        refunded[2] += creditedOnAccount(r.value(QStringLiteral("client_id")).toString(), booked);
        owedCleared += owedClearedBy(booked);
    }
    data.insert(QStringLiteral("RefundedCashAmt"), double(refunded[0]) / 100.0);
    data.insert(QStringLiteral("RefundedBankAmt"), double(refunded[1]) / 100.0);
    data.insert(QStringLiteral("RefundedPreAmt"), double(refunded[2]) / 100.0);
    data.insert(QStringLiteral("RefundedOwedAmt"), double(owedCleared) / 100.0);
    addBillMember(c.db, row.value(QStringLiteral("client_id")).toString(), data);

    QJsonArray lines;
    const Rows stored = c.db.select(QStringLiteral("SELECT line_id, product_id, unit_id, sale_count, no_return_count,"
                                                   " line_json FROM sale_line WHERE sale_id = ? ORDER BY line_no"),
                                    {row.value(QStringLiteral("sale_id"))});
    for (const Row &s : stored) {
        QJsonObject line = parsedJson(s.value(QStringLiteral("line_json")));
        const QString productId = s.value(QStringLiteral("product_id")).toString();
        const Row unit = c.db.selectOne(QStringLiteral("SELECT unit_name, unit_ratio, is_main FROM product_unit"
                                                       " WHERE contact_id = ? AND unit_id = ?"),
                                        {contactId, s.value(QStringLiteral("unit_id"))});
        const QString mainName = c.db.scalar(QStringLiteral("SELECT unit_name FROM product_unit WHERE contact_id = ?"
                                                            " AND product_id = ? AND is_main = 1"),
                                             {contactId, productId})
                                     .toString();
        const bool second = !unit.isEmpty() && unit.value(QStringLiteral("is_main")).toInt() == 0;
        line.insert(QStringLiteral("Id"), s.value(QStringLiteral("line_id")).toString());
        line.insert(QStringLiteral("SaleDetailId"), s.value(QStringLiteral("line_id")).toString());
        line.insert(QStringLiteral("ProductId"), productId);
        line.insert(QStringLiteral("UnitId"), s.value(QStringLiteral("unit_id")).toString());
        line.insert(QStringLiteral("UnitName"), unit.value(QStringLiteral("unit_name")).toString());
        line.insert(QStringLiteral("UnitRatio"), second ? number(unit.value(QStringLiteral("unit_ratio"))) : 0.0);
        line.insert(QStringLiteral("MainName"), second ? mainName : QString());
        line.insert(QStringLiteral("SaleCount"), number(s.value(QStringLiteral("sale_count"))));
        line.insert(QStringLiteral("NoReturnCount"), number(s.value(QStringLiteral("no_return_count"))));
        // What the returns so far gave back of the line: the last piece of it gives back
        // exactly what is left of what it took.
        line.insert(QStringLiteral("RefundedAmt"),
                    double(cents(refundedBefore(c.db, s.value(QStringLiteral("line_id")).toString()))) / 100.0);
        for (const char *key : {"SalePrice", "DiscountRate", "DiscountPrice", "DiscountAmt", "PointRule"})
            line.insert(QLatin1String(key), jsonNumber(line, key));
        line.insert(QStringLiteral("FavType"), int(jsonNumber(line, "FavType")));
        line.insert(QStringLiteral("IsAllowDiscount"),
                    c.db.scalar(QStringLiteral("SELECT is_allow_discount FROM product WHERE contact_id = ?"
                                               " AND product_id = ?"),
                                {contactId, productId})
                            .toInt()
                        == 1);
        lines.append(line);
    }
    data.insert(QStringLiteral("ProductList"), lines);
    return Answer::ok(data);
}

// A bill's lines as a return is decided against them: what each sold and has left, and what
// the returns booked so far gave back of it.
struct SoldLine
{
    QString productId;
    QString unitId;
    double sold = 0;
    double left = 0;
    QJsonObject line;
    double refunded = 0;
};

QHash<QString, SoldLine> soldLines(Connection &db, const QString &saleId, QStringList *order)
{
    QHash<QString, SoldLine> lines;
    for (const Row &row : db.select(QStringLiteral("SELECT 1 AS part, line_id, product_id, unit_id, sale_count,"
                                                   " no_return_count, line_json, line_no AS at FROM sale_line"
                                                   " WHERE sale_id = ?"
                                                   " UNION ALL SELECT 2, r.sale_line_id, NULL, NULL, NULL, NULL,"
                                                   " r.line_json, r.rowid FROM return_line r"
                                                   " JOIN sale_line l ON l.line_id = r.sale_line_id WHERE l.sale_id = ?"
                                                   " ORDER BY 1, 8"),
                                    {saleId, saleId})) {
        const QString lineId = row.value(QStringLiteral("line_id")).toString();
        if (row.value(QStringLiteral("part")).toInt() == 2) {
            if (lines.contains(lineId))
                lines[lineId].refunded += refundedBy(row.value(QStringLiteral("line_json")));
            continue;
        }
        SoldLine &l = lines[lineId];
        l.productId = row.value(QStringLiteral("product_id")).toString();
        l.unitId = row.value(QStringLiteral("unit_id")).toString();
        l.sold = number(row.value(QStringLiteral("sale_count")));
        l.left = number(row.value(QStringLiteral("no_return_count")));
        l.line = parsedJson(row.value(QStringLiteral("line_json")));
        *order << lineId;
    }
    return lines;
}

// Why the return's tenders are refused (empty: they are not): cash, bank card and stored value
// only ("payType": their digits, each once), adding up to what was refunded. digits: the
// tenders it used.
QString tenderRefusal(const Context &c, QSet<QChar> *digits)
{
    const QJsonObject &params = c.params;
    const QString payType = c.text("payType").trimmed();
    for (const QChar d : payType) {
        if (d < QLatin1Char('1') || d > QLatin1Char('3') || digits->contains(d))
            return QStringLiteral("退款方式不正确");
        digits->insert(d);
    }
    if (digits->isEmpty())
        return QStringLiteral("退款方式不正确");
    const double cash = jsonNumber(params, "CashAmt");
    const double bank = jsonNumber(params, "BankAmt");
    const double pre = jsonNumber(params, "PreAmt");
    const double rece = jsonNumber(params, "ReceAmt");
    const double due = jsonNumber(params, "FAReceAmt");
    if (cash < 0 || bank < 0 || pre < 0 || rece < 0 || due < 0
        || (!digits->contains(QLatin1Char('1')) && cash > MoneyEpsilon)
        || (!digits->contains(QLatin1Char('2')) && bank > MoneyEpsilon)
        || (!digits->contains(QLatin1Char('3')) && pre > MoneyEpsilon)
        || std::fabs(cash + bank + pre - rece) > MoneyEpsilon)
        return QStringLiteral("退款金额与退款方式不符");
    return QString();
}

// A line of the return as checked, with the sold line it comes back from (a return without
// its bill: none).
struct CheckedLine
{
    QJsonObject line;
    QString saleLineId;
    QString productId;
    QString unitId;
    double count;
};

// Why the return's lines are refused (empty: they are not). Every line: a count above 0, never
// more than is left of the sold line, never more money than it was sold for; a return without
// its bill (sold: null) takes back goods the store has. What each takes of its sold line
// into takenPerLine.
QString checkLines(const Context &c, const CounterDocument &doc, const QJsonArray &lines,
                   const QHash<QString, SoldLine> *sold, QList<CheckedLine> *checked,
                   QHash<QString, double> *takenPerLine)
{
    // The refund before rounding, spread over the lines by their amounts after the return's
    // bill discount: what the window takes off the whole (a full reduction) lands on the
    // lines too, and a refund above the lines' amounts raises every line's share.
    double linesAfter = 0;
    for (const QJsonValue &entry : lines)
        linesAfter += lineAfterAmt(entry.toObject());
    const double refundBeforeRounding = jsonNumber(c.params, "FAReceAmt") - jsonNumber(c.params, "FractionAmt");
    const auto refundShare = [&](const QJsonObject &line) {
        return linesAfter > MoneyEpsilon ? lineAfterAmt(line) * refundBeforeRounding / linesAfter
                                         : refundBeforeRounding / lines.size();
    };
    QHash<QString, double> refundedPerLine;
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines.at(i).toObject();
        const double count = jsonNumber(line, "ReturnCount");
        const double amt = jsonNumber(line, "ReturnAmt");
        if (!(count > 0) || amt < 0)
            return QStringLiteral("退货数量必须大于0");
        CheckedLine item{line, jsonText(line.value(QStringLiteral("Id"))).trimmed(),
                         jsonText(line.value(QStringLiteral("ProductId"))), jsonText(line.value(QStringLiteral("UnitId"))),
                         count};
        if (sold) {
            const auto at = sold->constFind(item.saleLineId);
            if (at == sold->constEnd())
                return QStringLiteral("退货商品不在原销售单中");
            const double taken = takenPerLine->value(item.saleLineId) + count;
            if (taken > at->left + CountEpsilon)
                return QStringLiteral("退货数量大于未退货数量");
            takenPerLine->insert(item.saleLineId, taken);
            const QJsonObject &soldLine = at->line;
            if (soldLine.contains(QStringLiteral("AfterAmt"))) {
                // Never more back than the line took, after the whole-bill discount and the
                // full reduction, less what earlier returns already refunded of it.
                if (!refundedPerLine.contains(item.saleLineId))
                    refundedPerLine.insert(item.saleLineId, at->refunded);
                const double share = refundShare(line);
                item.line.insert(QLatin1String(RefundKey), std::round(share * 100) / 100);
                const double refunded = refundedPerLine.value(item.saleLineId) + share;
                refundedPerLine.insert(item.saleLineId, refunded);
                if (cents(refunded) > cents(jsonNumber(soldLine, "AfterAmt")))
                    return QStringLiteral("退货金额大于原销售实收金额");
            } else if (amt > count * jsonNumber(soldLine, "DiscountPrice") + MoneyEpsilon) {
                // A bill stored without what its lines took: its prices are all there is.
                return QStringLiteral("退货金额大于原销售金额");
            }
            item.productId = at->productId;
            item.unitId = at->unitId;
        } else if (doc.value(QStringLiteral("product_%1").arg(i)).isNull()) {
            return QStringLiteral("商品不存在");
        }
        checked->append(item);
    }
    return QString();
}

// Every tender the return used is booked to an account: the one the counter names, else the
// store's own for that tender (as for a sale); a tender it did not use names none.
void nameTenderAccounts(const QJsonObject &params, const QString &contactId, const QSet<QChar> &digits,
                        QJsonObject *stored)
{
    const struct { QChar digit; const char *key; const char *suffix; } accounts[] = {
        {QLatin1Char('1'), "CashAccountId", "cash"},
        {QLatin1Char('2'), "BankAccountId", "bank"},
        {QLatin1Char('3'), "PreAccountId", "prepaid"}};
    for (const auto &account : accounts) {
        const QString named = jsonText(params.value(QLatin1String(account.key))).trimmed();
        stored->insert(QLatin1String(account.key),
                       !digits.contains(account.digit) ? QString()
                           : named.isEmpty()           ? tenderAccountId(contactId, QLatin1String(account.suffix))
                                                       : named);
    }
}

// What is left of each line the return took from, to a thousandth (the finest count a counter
// shows), and the bill's state as those leave it.
void writeWhatIsLeft(Writes &writes, const QString &saleId, const QHash<QString, SoldLine> &sold,
                     const QStringList &billLines, const QHash<QString, double> &takenPerLine)
{
    RowSet left("r", {{"line_id", "TEXT"}, {"no_return_count", "REAL"}});
    double soldAll = 0;
    double leftAll = 0;
    for (const QString &lineId : billLines) {
        const SoldLine &l = sold[lineId];
        double stays = l.left;
        if (takenPerLine.contains(lineId)) {
            stays = std::round((l.left - takenPerLine.value(lineId)) * 1000.0) / 1000.0;
            left.append({lineId, stays});
        }
        soldAll += l.sold;
        leftAll += stays;
    }
    writes.over(left, QStringLiteral("UPDATE sale_line SET no_return_count = r.no_return_count FROM %1"
                                     " WHERE sale_line.line_id = r.line_id"));
    writes.add(QStringLiteral("UPDATE sale_bill SET bill_state = ? WHERE sale_id = ?"), {billStateOf(soldAll, leftAll), saleId});
}

// Everything the return is decided against but the bill's lines, read at once under the
// store's lock.
void readForReturn(CounterDocument &doc, const QString &contactId, const QString &clientKey, const QString &saleId,
                   const QString &clientId, const QJsonArray &lines)
{
    if (!clientKey.isEmpty())
        doc.reads.add(QStringLiteral("kept_answer"), QStringLiteral("SELECT answer_json FROM return_client_key"
                                                                    " WHERE contact_id = ? AND client_key = ?"),
                      {contactId, clientKey});
    if (!clientKey.isEmpty())
        doc.readRefusal(clientKey);
    if (!saleId.isEmpty())
        doc.reads.add(QStringLiteral("sale_member"), QStringLiteral("SELECT COALESCE(client_id, '') FROM sale_bill"
                                                                    " WHERE contact_id = ? AND sale_id = ?"),
                      {contactId, saleId});
    if (!clientId.isEmpty())
        doc.readAccount(clientId);
    // A return without its bill takes back goods the store has.
    for (int i = 0; saleId.isEmpty() && i < lines.size(); ++i)
        doc.reads.add(QStringLiteral("product_%1").arg(i),
                      QStringLiteral("SELECT 1 FROM product WHERE contact_id = ? AND product_id = ?"),
                      {contactId, jsonText(lines.at(i).toObject().value(QStringLiteral("ProductId")))});
    doc.read();
}

// Why the return's member is refused (empty: she is not): one the store knows, the one whose
// stored value it refunds, the bill's own where it comes back from one (saleMember).
QString memberRefusal(const CounterDocument &doc, const QString &clientId, bool fromBill, const QString &saleMember,
                      double pre)
{
    if (!clientId.isEmpty() && !doc.memberFound())
        return QStringLiteral("会员不存在");
    if (pre > MoneyEpsilon) {
        if (clientId.isEmpty())
            return QStringLiteral("退款到储值卡须有会员");
        if (fromBill && saleMember != clientId)
            return QStringLiteral("只能退款到原单会员的储值卡");
    }
    // What comes back of a bill goes onto the account the bill moved, never another member's:
    // another's account would gain what the bill's member still owes for goods that all came
    // back. A return may leave the member off (the refund then goes out as money); a free
    // return names whom it likes.
    if (fromBill && !clientId.isEmpty() && saleMember != clientId)
        return QStringLiteral("退货会员须是原销售单的会员");
    return QString();
}

// The return's lines, and the goods they bring back into stock.
void writeReturnLines(Writes &writes, const QString &contactId, const QString &returnId,
                      const QList<CheckedLine> &checked)
{
    RowSet returnLines("r", {{"line_id", "TEXT"}, {"return_id", "TEXT"}, {"sale_line_id", "TEXT"}, {"product_id", "TEXT"},
                             {"unit_id", "TEXT"}, {"return_count", "REAL"}, {"line_json", "TEXT"}});
    QList<StockLine> stock;
    for (const CheckedLine &item : checked) {
        returnLines.append({newId(), returnId, item.saleLineId, item.productId, item.unitId, item.count,
                            compactJson(item.line)});
        stock << StockLine{item.productId, item.unitId, item.count};
    }
    writes.over(returnLines, QStringLiteral("INSERT INTO return_line(line_id, return_id, sale_line_id, product_id,"
                                            " unit_id, return_count, line_json) SELECT r.line_id, r.return_id,"
                                            " r.sale_line_id, r.product_id, r.unit_id, r.return_count, r.line_json"
                                            " FROM %1"));
    moveStock(writes, contactId, stock, StockMove::Back);
}

// Takes goods back. The whole return is checked before anything changes; any breach refuses
// it whole (the dispatcher rolls back). A return under a key already booked is answered
// with what was booked and changes nothing.
Answer addSaleReturn(Context &c)
{
    const QString contactId = c.store();
    const QString userId = c.text("UserId");
    const QString deviceId = c.text("DeviceId");
    const QString clientKey = c.text(wire::BillKey).trimmed();
    const QString saleId = c.text("SaleId").trimmed();
    const QString clientId = c.text("ClientId").trimmed();
    const QJsonArray lines = c.params.value(QStringLiteral("ProductList")).toArray();

    CounterDocument doc(c, userId, deviceId, "return");
    readForReturn(doc, contactId, clientKey, saleId, clientId, lines);

    const QString refused = doc.unknownCounter();
    if (!refused.isEmpty())
        return Answer::fail(refused);
    if (!doc.value("kept_answer").isNull())
        return Answer::ok(parsedJson(doc.value("kept_answer")));
    const QString digest = contentDigest(c.params);
    const QString refusedBefore = doc.refusedBefore(digest);
    if (!refusedBefore.isEmpty())
        return Answer::fail(refusedBefore);

    if (lines.isEmpty())
        return Answer::fail(QStringLiteral("退货单没有商品"));

    // The bill the goods come back from, if any, and its member.
    const bool fromBill = !saleId.isEmpty();
    if (fromBill && doc.value("sale_member").isNull())
        return Answer::fail(QStringLiteral("原销售单不存在"));
    const QString saleMember = doc.value("sale_member").toString().trimmed();

    QSet<QChar> digits;
    if (const QString wrong = tenderRefusal(c, &digits); !wrong.isEmpty())
        return Answer::fail(wrong);
    const double pre = jsonNumber(c.params, "PreAmt");
    const double due = jsonNumber(c.params, "FAReceAmt");
    if (const QString wrong = memberRefusal(doc, clientId, fromBill, saleMember, pre); !wrong.isEmpty())
        return Answer::fail(wrong);

    QList<CheckedLine> checked;
    QHash<QString, double> takenPerLine;
    QStringList billLines;
    const QHash<QString, SoldLine> sold = fromBill ? soldLines(c.db, saleId, &billLines) : QHash<QString, SoldLine>();
    if (const QString wrong = checkLines(c, doc, lines, fromBill ? &sold : nullptr, &checked, &takenPerLine);
        !wrong.isEmpty())
        return Answer::fail(wrong);

    // Booked when it was refunded: a return the counter kept and posts late still belongs
    // to that day, in the login period open when it lands; a time the office's clock says it
    // cannot have been refunded at is refused (a kept one's refusal recorded under its key).
    const QString late = doc.settleTimeRefusal();
    if (!late.isEmpty())
        return doc.refuse(late, digest);
    const QString shiftId = doc.period();
    if (shiftId.isEmpty())
        return Answer::fail(QStringLiteral("没有登录期间，请重新登录"));
    // A number refused is recorded as every refusal of a kept document: a send-back refused
    // here is one the customer holds a receipt of.
    if (const QString number = doc.numberRefusal(); !number.isEmpty())
        return doc.refuse(number, digest);
    const QString day = doc.day();
    const int number = doc.nextNumber();
    const QString returnId = doc.documentId();
    const QString returnNo = wire::printedNumber(wire::ReturnDocument, day, number);
    const QString createDate = doc.settled().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString returnDate = doc.settled().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));

    // What the return puts onto the member's account: its stored-value refund and what it
    // refunded short of its amount due. The account is one balance: while she owes, what goes
    // onto it pays her debt, whichever bill the debt is on (this bill, another, or none for a
    // free return); the rest is stored value given back. Decided here, once, in the order the
    // returns are booked: never more than she owes as her account stands now (a top-up or an
    // earlier return may have paid the debt already).
    const qint64 onAccount = putOnAccount(clientId, c.params);
    const qint64 cleared = onAccount > 0 ? debtCleared(onAccount, -doc.balance()) : 0;
    // The points it takes back: the window's count, never more than she holds now (what she
    // spent of them is not taken twice, and her points never go below zero). Written as the
    // office decided them, and said in the answer.
    const qint64 pointsBack = clientId.isEmpty() ? 0
                                                 : DocumentRules::pointsTakenBack(qRound64(jsonNumber(c.params, "TotalPoints")),
                                                                                  qRound64(doc.points()));

    QJsonObject stored = c.params;
    stored.insert(QLatin1String(OwedClearedKey), double(cleared) / 100.0);
    if (!clientId.isEmpty())
        stored.insert(QLatin1String(DocumentRules::PointsTakenBackKey), double(pointsBack));
    nameTenderAccounts(c.params, contactId, digits, &stored);
    stored.insert(QStringLiteral("ReturnId"), returnId);
    stored.insert(QStringLiteral("ReturnNo"), returnNo);
    stored.insert(QStringLiteral("CreateDate"), createDate);
    doc.writes.add(QStringLiteral("INSERT INTO sale_return(return_id, contact_id, sob_id, return_no, sale_id, user_id,"
                                  " device_id, client_id, shift_id, create_date, return_amt_cents, return_json, book_seq,"
                                  " booked_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1, ?)")
                       .arg(doc.bookingPlace()),
                   {returnId, contactId, c.text("SOBId"), returnNo, saleId, userId, deviceId, clientId, shiftId,
                    createDate, cents(due), compactJson(stored), doc.bookedAt()});
    writeReturnLines(doc.writes, contactId, returnId, checked);
    if (fromBill)
        writeWhatIsLeft(doc.writes, saleId, sold, billLines, takenPerLine);
    // All that went onto the account moves the balance: what cleared the debt lessens it, the
    // rest is stored value. The points the return takes back come off.
    if (!clientId.isEmpty())
        doc.moveAccount(onAccount, -double(pointsBack));
    QJsonObject data{{QStringLiteral("ReturnNo"), returnNo},
                     {QStringLiteral("CreateDate"), createDate},
                     {QStringLiteral("ReturnId"), returnId},
                     {QStringLiteral("ReturnDate"), returnDate}};
    if (!clientId.isEmpty())
        data.insert(QLatin1String(DocumentRules::PointsTakenBackKey), double(pointsBack));
    if (!clientKey.isEmpty())
        doc.writes.add(QStringLiteral("INSERT INTO return_client_key(contact_id, client_key, return_id, answer_json)"
                                      " VALUES (?, ?, ?, ?)"),
                       {contactId, clientKey, returnId, compactJson(data)});
    doc.book();
    return Answer::ok(data);
}

} // namespace

void addSaleReturnRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        answer(wire::request::QuerySaleListForReturn, querySaleListForReturn, false, SuccessForm::Text),
        answer(wire::request::QuerySaleListByClientForReturn, querySaleListByClientForReturn, false, SuccessForm::Text),
        answer(wire::request::QuerySaleDetail, querySaleDetail, false, SuccessForm::Text),
        answer(wire::ReturnDocument, addSaleReturn, true, SuccessForm::Text)});
}

} // namespace bo
