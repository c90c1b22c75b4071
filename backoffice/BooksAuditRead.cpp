#include "BooksAuditBooks.h"

#include "BoMoney.h"
#include "BoSchema.h"
#include "DocumentRules.h"
#include "WireDocuments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace BooksAudit::detail {

// The books are read as written: every number of a document is kept as the text it was
// written with, and money is taken from that text to the cent (half a cent away from
// zero), never through a binary fraction.
const QChar NumberMark(0x1);

// Wraps each number of a JSON text in a string marked as a number, so that the parsed
// document keeps its digits.
QByteArray numbersKept(const QByteArray &json)
{
    QByteArray out;
    out.reserve(json.size() + json.size() / 4);
    bool inString = false;
    for (int i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < json.size())
                out += json.at(++i);
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            int j = i;
            while (j < json.size() && QByteArray("+-0123456789.eE").contains(json.at(j)))
                ++j;
            out += "\"\\u0001" + json.mid(i, j - i) + '"';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

QJsonObject parsed(const QVariant &json)
{
    return QJsonDocument::fromJson(numbersKept(json.toString().toUtf8())).object();
}

// A number's text as written: a marked number, a money text, or a column's value.
QString numberText(const QJsonValue &value)
{
    QString text = value.toString();
    if (text.startsWith(NumberMark))
        text.remove(0, 1);
    return text.trimmed();
}

// Whole cents of a decimal text ("12", "-1.695", "1.6999999999999999", "8.5e-05"); 0 for
// anything else.
qint64 centsOfText(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?$"));
    const QRegularExpressionMatch m = decimal.match(text);
    if (text.isEmpty() || !m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return 0;
    // digits × 10^point: the number; its cents are digits × 10^(point + 2).
    QString digits = m.captured(2) + m.captured(3);
    int point = -m.captured(3).size() + m.captured(4).toInt() + 2;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (point > 0) {
        if (digits.size() + point > 17)
            return 0;
        digits += QString(point, QLatin1Char('0'));
        point = 0;
    }
    bool up = false;
    if (point < 0) {
        const int drop = -point;
        if (drop > digits.size()) {
            digits = QStringLiteral("0");
        } else {
            up = digits.at(digits.size() - drop) >= QLatin1Char('5');
            digits.chop(drop);
        }
    }
    if (digits.size() > 17)
        return 0;
    const qint64 cents = digits.toLongLong() + (up ? 1 : 0);
    return m.captured(1) == QLatin1String("-") ? -cents : cents;
}

qint64 centsOf(const QJsonObject &document, const char *key)
{
    return centsOfText(numberText(document.value(QLatin1String(key))));
}

// A count, a rate or a rule: no money, read as the number it says.
double numberOf(const QJsonObject &document, const char *key)
{
    return numberText(document.value(QLatin1String(key))).toDouble();
}

// A money column of the office's tables (whole cents, named "…_cents"); -1 where it is empty.
qint64 centsOfColumn(const QVariant &column)
{
    return bo::centsIn(column);
}
qint64 centsOrNone(const QVariant &column)
{
    return column.isNull() ? -1 : centsOfColumn(column);
}
bool isMoneyColumn(const char *name)
{
    return QByteArray(name).endsWith("_cents");
}

QString money(qint64 amount)
{
    const qint64 whole = std::llabs(amount);
    return QStringLiteral("%1%2.%3")
        .arg(amount < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

qint64 pointsOf(const QJsonObject &document)
{
    return qRound64(numberOf(document, "TotalPoints"));
}

// Dates are booked with a blank or a "T" between day and time.
QString dateOf(const QVariant &stored)
{
    return stored.toString().replace(QLatin1Char('T'), QLatin1Char(' '));
}

// Arrears are booked where a member is on the bill and it was paid short of what was due
// (the back office books any short part above half a cent).
Bill soldBill(const bo::Record &row)
{
    Bill b;
    b.saleId = row.value("sale_id").toString();
    b.saleNo = row.value("sale_no").toString();
    b.clientId = row.value("client_id").toString().trimmed();
    b.contactId = row.value("contact_id").toString();
    const QJsonObject bill = parsed(row.value("bill_json"));
    b.docNamesClient = bill.contains(QLatin1String("ClientId"));
    b.docClientId = bill.value(QLatin1String("ClientId")).toString().trimmed();
    b.cash = centsOf(bill, "CashAmt");
    b.bank = centsOf(bill, "BankAmt");
    b.stored = centsOf(bill, "PreAmt");
    b.alipay = centsOf(bill, "AlipayAmt");
    b.weChat = centsOf(bill, "WeChatAmt");
    b.due = centsOf(bill, "FAReceAmt");
    const qint64 shortBy = b.due - centsOf(bill, "ReceAmt");
    b.arrears = !b.clientId.isEmpty() && shortBy > 0 ? shortBy : 0;
    b.fraction = centsOf(bill, "FractionAmt");
    b.roundedUp = qMax<qint64>(0, b.fraction);
    b.listed = centsOf(bill, "SaleAmt");
    b.amountOff = bill.contains(QLatin1String("FavAmt"));
    b.favAmt = centsOf(bill, "FavAmt");
    if (bill.contains(QLatin1String("DiscountRate")))
        b.rate = numberOf(bill, "DiscountRate");
    const QJsonArray lines = bill.value(QLatin1String("ProductList")).toArray();
    b.docLines = lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines.at(i).toObject();
        Line l;
        l.no = i + 1;
        l.inDocument = true;
        l.docLine = line;
        l.docCount = numberOf(line, "SaleCount");
        l.exactPrice = numberOf(line, "DiscountPrice");
        l.rule = numberOf(line, "PointRule");
        l.take = centsOf(line, "AfterAmt");
        l.took = line.contains(QLatin1String("AfterAmt"));
        l.asked = centsOf(line, "SaleAmt");
        l.price = centsOf(line, "DiscountPrice");
        l.priced = line.contains(QLatin1String("DiscountPrice"));
        l.listPrice = centsOf(line, "SalePrice");
        l.listed = line.contains(QLatin1String("SalePrice"));
        const double rule = numberOf(line, "PointRule");
        l.ruled = line.contains(QLatin1String("PointRule"));
        l.earns = rule > 0 ? l.asked / 100.0 / rule : 0;
        b.linesTook = b.linesTook || l.took;
        b.lines << l;
    }
    b.points = b.clientId.isEmpty() ? 0 : pointsOf(bill);
    b.pointsKept = bill.contains(QLatin1String("TotalPoints"));
    b.shiftId = row.value("shift_id").toString();
    b.createDate = dateOf(row.value("create_date"));
    b.voided = row.value("write_back").toInt() == 1;
    b.key = bill.value(QLatin1String(wire::BillKey)).toString();
    b.rowDue = centsOrNone(row.value("fa_rece_amt_cents"));
    b.rowNo = row.value("row_no").toLongLong();
    for (const char *column : {"cash_cents", "bank_cents", "pre_cents", "alipay_cents", "wechat_cents"})
        b.rowTenders << centsOfColumn(row.value(column));
    b.userId = row.value("user_id").toString();
    b.deviceId = row.value("device_id").toString();
    b.seq = row.value("book_seq").isNull() ? -1 : row.value("book_seq").toLongLong();
    b.bookedAt = dateOf(row.value("booked_at"));
    b.document = bill;
    b.row = row;
    b.kept = bill.contains(QLatin1String(wire::KeptKey)) && numberOf(bill, wire::KeptKey) != 0;
    return b;
}

Return returnOf(const bo::Record &row)
{
    Return r;
    r.returnId = row.value("return_id").toString();
    r.returnNo = row.value("return_no").toString();
    r.saleId = row.value("sale_id").toString().trimmed();
    r.clientId = row.value("client_id").toString().trimmed();
    const QJsonObject document = parsed(row.value("return_json"));
    r.docNamesClient = document.contains(QLatin1String("ClientId"));
    r.docClientId = document.value(QLatin1String("ClientId")).toString().trimmed();
    r.shiftId = row.value("shift_id").toString();
    r.createDate = dateOf(row.value("create_date"));
    r.contactId = row.value("contact_id").toString();
    r.rowAmount = centsOrNone(row.value("return_amt_cents"));
    r.cash = centsOf(document, "CashAmt");
    r.bank = centsOf(document, "BankAmt");
    r.stored = centsOf(document, "PreAmt");
    r.phone = centsOf(document, "AlipayAmt") + centsOf(document, "WeChatAmt");
    r.due = centsOf(document, "FAReceAmt");
    r.fraction = centsOf(document, "FractionAmt");
    r.counted = r.clientId.isEmpty() ? 0 : pointsOf(document);
    r.pointsWritten = !r.clientId.isEmpty() && document.contains(QLatin1String(DocumentRules::PointsTakenBackKey));
    r.points = r.pointsWritten ? qRound64(numberOf(document, DocumentRules::PointsTakenBackKey)) : r.counted;
    if (document.contains(QLatin1String(DocumentRules::PointsHeldKey)))
        r.heldAtCounter = qRound64(numberOf(document, DocumentRules::PointsHeldKey));
    r.voided = centsOf(document, "WriteBack") == 100;
    const qint64 shortBy = r.due - centsOf(document, "ReceAmt");
    r.credited = !r.clientId.isEmpty() && shortBy > 0 ? shortBy : 0;
    if (document.contains(QLatin1String("DiscountRate")))
        r.rate = numberOf(document, "DiscountRate");
    r.favAmt = centsOf(document, "FavAmt");
    r.key = document.value(QLatin1String(wire::BillKey)).toString();
    if (document.contains(QLatin1String("OwedClearedAmt")))
        r.owedWritten = centsOf(document, "OwedClearedAmt");
    r.listed = centsOf(document, "ReturnAmt");
    r.fullReduction = centsOf(document, "FullReduAmt");
    r.rowNo = row.value("row_no").toLongLong();
    r.userId = row.value("user_id").toString();
    r.deviceId = row.value("device_id").toString();
    r.seq = row.value("book_seq").isNull() ? -1 : row.value("book_seq").toLongLong();
    r.bookedAt = dateOf(row.value("booked_at"));
    r.document = document;
    r.row = row;
    // What its point-earning lines give back, as the return window adds them up: against a
    // bill each line's pieces at its price after discount, at the bill's line's rule; free,
    // each line's subtotal at the store's rule.
    for (const QJsonValue &value : document.value(QLatin1String("ProductList")).toArray()) {
        const QJsonObject line = value.toObject();
        ++r.docLines;
        const double rule = numberOf(line, "PointRule");
        if (rule <= 0)
            continue;
        r.pointRule = rule;
        r.pointBase += r.saleId.isEmpty() ? centsOf(line, "ReturnAmt") / 100.0
                                          : centsOf(line, "DiscountPrice") / 100.0 * numberOf(line, "ReturnCount");
    }
    return r;
}

// What a return line gave back: its own amount after the window's discount, else before it.
// (The store's rounding of the return moves its whole, not a line: that is read apart.)
qint64 lineRefund(const QJsonObject &line)
{
    for (const char *key : {"AfterAmt", "ReturnAmt"})
        if (line.contains(QLatin1String(key)))
            return centsOf(line, key);
    return 0;
}

// The office's booking order and time of a table's documents, where its books keep them; two
// empty columns where they do not (books of an older release keep it in none of the tables).
QString bookingColumns(bo::Reader &db, const char *table, const char *alias, bool *kept)
{
    const QStringList columns = db.columnsOf(QLatin1String(table));
    if (columns.isEmpty())
        throw bo::DbFault{QStringLiteral("table %1 is not in the books").arg(QLatin1String(table))};
    const bool has = columns.contains(QStringLiteral("book_seq")) && columns.contains(QStringLiteral("booked_at"));
    *kept = *kept || has;
    const QString prefix = alias ? QLatin1String(alias) + QLatin1Char('.') : QString();
    return has ? QStringLiteral("%1book_seq, %1booked_at").arg(prefix) : QStringLiteral("NULL AS book_seq, NULL AS booked_at");
}

// The rows of a statement over those tables; where it does not read, the fault names them.
QList<bo::Record> readOf(bo::Reader &db, const char *tables, const QString &sql)
{
    try {
        return db.rows(sql);
    } catch (const bo::DbFault &fault) {
        throw bo::DbFault{QStringLiteral("%1 do not read: %2").arg(QLatin1String(tables), fault.what)};
    }
}

Books::Books(const QString &officeDb)
{
    // The books read as an accountant reads them: nothing written, every statement at one
    // moment of them (an office may book meanwhile).
    bo::Reader db(officeDb);
    db.oneMoment();
    int keeping = 0;
    QStringList without;
    static const char *const Booked[] = {"sale_bill", "sale_return", "client_receive", "shift_handover"};
    for (const char *table : Booked) {
        bool has = false;
        bookingColumns(db, table, nullptr, &has);
        keeping += has ? 1 : 0;
        if (!has)
            without << QLatin1String(table);
    }
    if (keeping != 0 && !without.isEmpty())
        throw bo::DbFault{QStringLiteral("%1 keep no booking order (book_seq, booked_at) where the other tables of"
                                         " documents do")
                              .arg(without.join(QStringLiteral(", ")))};
    // Books of this release's form (the office brings every table to it as it opens them) keep
    // the booking order and the refusals: without them the audit would read older books' rules.
    int version = 0;
    if (!db.columnsOf(QStringLiteral("meta")).isEmpty()) {
        for (const bo::Record &row : readOf(db, "meta", QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")))
            version = row.value("value").toInt();
        for (const bo::Record &row :
             readOf(db, "meta", QStringLiteral("SELECT value FROM meta WHERE key = 'earlier_releases_booked_through'")))
            earlierReleasesThrough = row.value("value").toLongLong();
    }
    // Books of an earlier version no office of this release has opened yet (a copy of a till's
    // books before its update, taken by --backup) hold only what those releases booked.
    if (version > 0 && version < bo::SchemaVersion && earlierReleasesThrough < 0)
        earlierReleasesThrough = std::numeric_limits<qint64>::max();
    // Money kept as yuan (books before 5) is not read as if it were cents: the office brings
    // such books up to date as it opens them.
    const QStringList billColumns = db.columnsOf(QStringLiteral("sale_bill"));
    if (!billColumns.isEmpty() && !billColumns.contains(QStringLiteral("fa_rece_amt_cents")))
        throw bo::DbFault{QStringLiteral("the books keep money as yuan, as books before version 5 did: let the office"
                                         " open them once to bring them up to date, then check them")};
    if (version >= bo::SchemaVersion) {
        if (keeping == 0)
            throw bo::DbFault{QStringLiteral("the tables of documents keep no booking order (book_seq, booked_at)")};
        if (db.columnsOf(QStringLiteral("refused_document")).isEmpty())
            throw bo::DbFault{QStringLiteral("table refused_document is not in the books")};
    }
    readBills(db);
    readReturns(db);
    readTopUps(db);
    readMembers(db);
    readHandovers(db);
    readStores(db);
    readRefused(db);
    readStock(db);
}

// The bills and their lines.
void Books::readBills(bo::Reader &db)
{
    for (const bo::Record &row : readOf(db, "sale_bill", QStringLiteral(
             "SELECT b.sale_id, b.sale_no, b.client_id, b.bill_json, b.contact_id, b.shift_id, b.create_date,"
             " b.write_back, b.fa_rece_amt_cents, b.cash_cents, b.bank_cents, b.pre_cents, b.alipay_cents,"
             " b.wechat_cents, b.rowid AS row_no, b.user_id, b.device_id, %1, b.sale_amt_cents, b.sob_id"
             " FROM sale_bill b ORDER BY b.create_date, b.rowid")
                                               .arg(bookingColumns(db, "sale_bill", "b", &ordered)))) {
        billAt.insert(row.value("sale_id").toString(), bills.size());
        bills << soldBill(row);
    }
    for (const bo::Record &row : readOf(db, "sale_line", QStringLiteral("SELECT sale_id, line_no, line_id, sale_count, no_return_count,"
                                                          " line_json, product_id, unit_id, bar_code FROM sale_line"))) {
        const auto bill = billAt.constFind(row.value("sale_id").toString());
        if (bill == billAt.constEnd())
            continue;
        QList<Line> &lines = bills[*bill].lines;
        const int no = row.value("line_no").toInt();
        if (no < 1)
            continue;
        while (lines.size() < no) {
            Line blank;
            blank.no = lines.size() + 1;
            lines << blank;
        }
        Line &l = lines[no - 1];
        l.lineId = row.value("line_id").toString();
        l.count = row.value("sale_count").toDouble();
        l.left = row.value("no_return_count").toDouble();
        const QJsonObject kept = parsed(row.value("line_json"));
        if (kept.contains(QLatin1String("AfterAmt")))
            l.rowTake = centsOf(kept, "AfterAmt");
        l.rowLine = kept;
        l.rowProduct = !row.value("product_id").isNull();
        l.productId = row.value("product_id").toString();
        l.unitId = row.value("unit_id").toString();
        l.barCode = row.value("bar_code").toString();
        lineAt.insert(l.lineId, qMakePair(*bill, no - 1));
    }
}

void Books::readReturns(bo::Reader &db)
{
    // The returns in the order the office booked them: by its booking order where the books
    // keep one (those booked before they did come first), else as their rows were written.
    const QString returnBooking = bookingColumns(db, "sale_return", nullptr, &ordered);
    const QString returnOrder = returnBooking.startsWith(QLatin1String("NULL")) ? QStringLiteral("rowid")
                                                                                : QStringLiteral("book_seq IS NOT NULL, book_seq, rowid");
    const QString returnQuery = QStringLiteral("SELECT return_id, return_no, sale_id, client_id, return_json, shift_id,"
                                               " create_date, contact_id, return_amt_cents, rowid AS row_no, user_id, device_id, %1, sob_id"
                                               " FROM sale_return ORDER BY %2")
                                    .arg(returnBooking, returnOrder);
    for (const bo::Record &row : readOf(db, "sale_return", returnQuery))
        returns << returnOf(row);
    QHash<QString, int> returnAt;
    for (int i = 0; i < returns.size(); ++i)
        returnAt.insert(returns.at(i).returnId, i);
    for (const bo::Record &row : readOf(db, "return_line", QStringLiteral("SELECT return_id, sale_line_id, line_json, return_count,"
                                                          " product_id, unit_id FROM return_line ORDER BY rowid"))) {
        const QJsonObject line = parsed(row.value("line_json"));
        const auto r = returnAt.constFind(row.value("return_id").toString());
        if (r != returnAt.constEnd())
            returnLines << ReturnLine{*r, row.value("sale_line_id").toString().trimmed(), row.value("product_id").toString(),
                                      row.value("unit_id").toString(), !row.value("product_id").isNull(), row.value("return_count").toDouble(), line};
        if (r != returnAt.constEnd()) {
            returns[*r].lineAmounts += centsOf(line, line.contains(QLatin1String("AfterAmt")) ? "AfterAmt" : "ReturnAmt");
            ++returns[*r].lineCount;
            returns[*r].lineCounts << row.value("return_count").toDouble();
        }
        const auto sold = lineAt.constFind(row.value("sale_line_id").toString());
        if (sold != lineAt.constEnd()) {
            const Bill &from = bills.at(sold->first);
            if (r != returnAt.constEnd() && returns.at(*r).saleId != from.saleId
                && !returns.at(*r).lineBills.contains(from.saleNo))
                returns[*r].lineBills << from.saleNo;
            Line &l = bills[sold->first].lines[sold->second];
            l.refunded += lineRefund(line);
            l.returned += row.value("return_count").toDouble();
            if (r != returnAt.constEnd() && returns.at(*r).saleId == bills.at(sold->first).saleId)
                returns[*r].back << qMakePair(sold->second, row.value("return_count").toDouble());
            if (r != returnAt.constEnd())
                l.roundedBack += std::llabs(returns.at(*r).fraction);
            // The cashier's lower price in the return window lowers what the line gives back,
            // as the whole-bill discount there does: the return line's own prices say it.
            if (r != returnAt.constEnd()
                && ((l.priced && line.contains(QLatin1String("DiscountPrice")) && centsOf(line, "DiscountPrice") < l.price)
                    || (l.listed && line.contains(QLatin1String("ReturnPrice")) && centsOf(line, "ReturnPrice") < l.listPrice)))
                returns[*r].pricedDown = true;
            ++l.returnLines;
        }
    }
}

void Books::readTopUps(bo::Reader &db)
{
    for (const bo::Record &row : readOf(db, "client_receive", QStringLiteral("SELECT receive_no, client_id, contact_id, shift_id, create_date,"
                                                          " amt_cur_receive_cents, fav_amt_cents, top_up_type, receive_json, rowid AS row_no,"
                                                          " receive_id, create_user_id, device_id, %1, arrears_cents,"
                                                          " remain_pre_amt_cents, arrears_remain_pre_amt_cents, sob_id"
                                                          " FROM client_receive ORDER BY create_date, rowid")
                                               .arg(bookingColumns(db, "client_receive", nullptr, &ordered)))) {
        TopUp t;
        t.receiveNo = row.value("receive_no").toString();
        t.clientId = row.value("client_id").toString();
        t.contactId = row.value("contact_id").toString();
        t.shiftId = row.value("shift_id").toString();
        t.createDate = dateOf(row.value("create_date"));
        t.amount = centsOfColumn(row.value("amt_cur_receive_cents"));
        t.gift = centsOfColumn(row.value("fav_amt_cents"));
        t.type = row.value("top_up_type").toInt();
        t.document = parsed(row.value("receive_json"));
        t.key = t.document.value(QLatin1String("ClientReceiveKey")).toString();
        t.rowNo = row.value("row_no").toLongLong();
        t.receiveId = row.value("receive_id").toString();
        t.userId = row.value("create_user_id").toString();
        t.deviceId = row.value("device_id").toString();
        t.seq = row.value("book_seq").isNull() ? -1 : row.value("book_seq").toLongLong();
        t.bookedAt = dateOf(row.value("booked_at"));
        t.row = row;
        topUps << t;
    }
}

void Books::readMembers(bo::Reader &db)
{
    for (const bo::Record &row : readOf(db, "client", QStringLiteral("SELECT client_id, client_code, client_name, pre_amt_cents, rece_amt_cents,"
                                                          " total_points, create_date, contact_id FROM client ORDER BY client_code"))) {
        Member m;
        m.id = row.value("client_id").toString();
        m.code = row.value("client_code").toString();
        m.name = row.value("client_name").toString();
        m.held = centsOfColumn(row.value("pre_amt_cents"));
        m.owed = centsOfColumn(row.value("rece_amt_cents"));
        m.account = m.held - m.owed;
        m.contactId = row.value("contact_id").toString();
        m.points = qRound64(row.value("total_points").toDouble());
        m.createDate = dateOf(row.value("create_date"));
        members << m;
    }
}

// Each handover with its period's row.
void Books::readHandovers(bo::Reader &db)
{
    for (const bo::Record &row : readOf(db, "shift_handover, user_shift", QStringLiteral(
             "SELECT h.shift_id, h.handed_at, h.total_cash_amt_cents, h.recharge_amt_cents, h.figures_json, s.start_date, %1,"
             " s.end_date AS period_end, s.total_cash_amt_cents AS period_cash, s.recharge_amt_cents AS period_recharge"
             " FROM shift_handover h LEFT JOIN user_shift s ON s.shift_id = h.shift_id ORDER BY h.handed_at, h.rowid")
                                               .arg(bookingColumns(db, "shift_handover", "h", &ordered)))) {
        Handover h;
        h.shiftId = row.value("shift_id").toString();
        h.handedAt = dateOf(row.value("handed_at"));
        h.postedCash = centsOfColumn(row.value("total_cash_amt_cents"));
        h.postedRecharge = centsOfColumn(row.value("recharge_amt_cents"));
        h.figures = parsed(row.value("figures_json"));
        h.startDate = dateOf(row.value("start_date"));
        h.seq = row.value("book_seq").isNull() ? -1 : row.value("book_seq").toLongLong();
        h.bookedAt = dateOf(row.value("booked_at"));
        h.periodEnd = dateOf(row.value("period_end"));
        h.periodCash = centsOrNone(row.value("period_cash"));
        h.periodRecharge = centsOrNone(row.value("period_recharge"));
        h.handedCash = centsOrNone(row.value("total_cash_amt_cents"));
        h.handedRecharge = centsOrNone(row.value("recharge_amt_cents"));
        handed << h;
    }
}

// What each store holds its documents to: its rules, keys, account sets, tills, running numbers,
// cashiers and login periods.
void Books::readStores(bo::Reader &db)
{
    // A till keeps stored value apart when it refunds only in a single store that keeps
    // members' stored value ("IsMemberStore"), not in the chain edition.
    for (const bo::Record &row : readOf(db, "store, sys_config", QStringLiteral(
             "SELECT s.contact_id AS contact_id FROM store s WHERE s.is_many_stores = '1' OR NOT EXISTS (SELECT 1 FROM sys_config c"
             " WHERE c.contact_id = s.contact_id AND c.code = 'IsMemberStore' AND c.value = '1')")))
        pooling.insert(row.value("contact_id").toString());
    for (const bo::Record &row : readOf(db, "sale_client_key", QStringLiteral("SELECT contact_id, client_key, sale_id FROM sale_client_key")))
        keyedSale.insert(row.value("contact_id").toString() + QLatin1Char('/') + row.value("client_key").toString(), row.value("sale_id").toString());
    for (const bo::Record &row :
         readOf(db, "sys_config", QStringLiteral("SELECT contact_id, value FROM sys_config WHERE code = 'PointRule'")))
        pointRule.insert(row.value("contact_id").toString(), row.value("value").toString().toDouble());
    for (const bo::Record &row : readOf(db, "account_set", QStringLiteral("SELECT sob_id, contact_id FROM account_set")))
        accountSets.insert(row.value("sob_id").toString(), row.value("contact_id").toString());
    const bool retiring = db.columnsOf(QStringLiteral("device")).contains(QStringLiteral("retired_at"));
    for (const bo::Record &row :
         readOf(db, "device",
                QStringLiteral("SELECT device_id, contact_id, %1 FROM device")
                    .arg(retiring ? QStringLiteral("retired_at") : QStringLiteral("NULL AS retired_at")))) {
        deviceStores.insert(row.value("device_id").toString(), row.value("contact_id").toString());
        if (!row.value("retired_at").toString().isEmpty())
            retiredAt.insert(row.value("device_id").toString(), dateOf(row.value("retired_at")));
    }
    countersKept = !db.columnsOf(QStringLiteral("bill_counter")).isEmpty();
    if (countersKept)
        for (const bo::Record &row :
             readOf(db, "bill_counter", QStringLiteral("SELECT contact_id, kind, day, last_no FROM bill_counter")))
            lastNumbers.insert(row.text("contact_id") + QLatin1Char('/') + row.text("kind") + QLatin1Char('/') + row.text("day"),
                               row.value("last_no").toLongLong());
    for (const bo::Record &row : readOf(db, "app_user", QStringLiteral("SELECT user_id, contact_id FROM app_user")))
        userStores.insert(row.value("user_id").toString(), row.value("contact_id").toString());
    for (const bo::Record &row :
         readOf(db, "user_shift", QStringLiteral("SELECT shift_id, contact_id, start_date, end_date, user_id, device_id FROM user_shift")))
        periods.insert(row.value("shift_id").toString(),
                       Period{row.value("contact_id").toString(), dateOf(row.value("start_date")), dateOf(row.value("end_date")), row.value("user_id").toString(),
                              row.value("device_id").toString()});
}

// The kept documents the office refused as they landed.
void Books::readRefused(bo::Reader &db)
{
    if (!db.columnsOf(QStringLiteral("refused_document")).isEmpty())
        for (const bo::Record &row : readOf(db, "refused_document", QStringLiteral("SELECT kind, contact_id, client_key, cause, client_id,"
                                                              " book_seq, document_json, user_id, device_id FROM refused_document"))) {
            const QJsonObject document = parsed(row.value("document_json"));
            Refused r;
            r.kind = row.text("kind");
            r.contactId = row.text("contact_id");
            r.key = row.text("client_key");
            r.cause = row.text("cause");
            r.clientId = row.text("client_id").trimmed();
            r.seq = row.value("book_seq").isNull() ? -1 : row.value("book_seq").toLongLong();
            r.userId = row.text("user_id");
            r.deviceId = row.text("device_id");
            r.stored = centsOf(document, "PreAmt");
            r.arrears = centsOf(document, "FAReceAmt") - centsOf(document, "ReceAmt");
            refused << r;
            refusedKeys.insert(r.key + QLatin1Char('/') + r.cause);
        }
}

QString named(const QString &what, const Where &where, const QString &more)
{
    QStringList parts;
    if (!where.store.isEmpty())
        parts << QStringLiteral("store ") + where.store;
    if (!where.till.isEmpty())
        parts << QStringLiteral("till ") + where.till;
    if (!where.cashier.isEmpty())
        parts << QStringLiteral("cashier ") + where.cashier;
    QString place = parts.join(QStringLiteral(", "));
    if (!more.isEmpty())
        place += (place.isEmpty() ? QString() : QStringLiteral("; ")) + more;
    return place.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, place);
}

QString memberCode(const Books &books, const QString &clientId)
{
    for (const Member &m : books.members)
        if (m.id == clientId)
            return m.code;
    return clientId;
}

} // namespace BooksAudit::detail
