#include "BoDemoBills.h"

#include "BoDatabase.h"
#include "BoRoutes.h"
#include "BoBooking.h"
#include "BoSchema.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <algorithm>
#include <vector>

namespace bo {

namespace {

struct DemoLine {
    const char *barCode;
    double count;
    double discountRate;   // the line's own discount
    int favType;           // 5: a full-reduction line
};

struct DemoBill {
    const char *number;
    int daysAgo;
    int member;            // index of the store's member by code, -1 a guest
    QList<DemoLine> lines;
    double favAmt;         // whole-bill discount as an amount
    double billRate;       // whole-bill discount as a rate
    double fullRedu;
    const char *payType;   // tender digits, in the order cash, bank, stored value, WeChat
    QList<double> split;   // the amount of each tender digit, last one takes the rest
    double returned;       // the share of every line already returned: 0, part, 1
};

const QList<DemoBill> &demoBills()
{
    static const QList<DemoBill> bills{
        {"XSDEMO01", 3, -1, {{"6901234567892", 2, 100, 0}, {"6902345678903", 1, 100, 0}}, 0, 100, 0, "1", {}, 0},
        {"XSDEMO02", 3, 0, {{"6901234567892", 5, 100, 0}, {"6902345678903", 5, 100, 0}}, 5, 100, 0, "15", {12}, 0},
        {"XSDEMO03", 3, -1, {{"6901234567892", 10, 100, 0}}, 0, 90, 0, "1", {}, 0},
        {"XSDEMO04", 2, -1, {{"6902345678910", 5, 100, 5}}, 0, 100, 10, "1", {}, 0},
        {"XSDEMO05", 2, -1, {{"6901234567892", 4, 100, 0}}, 0, 100, 0, "12", {5}, 0},
        {"XSDEMO06", 2, 0, {{"6901234567809", 1, 100, 0}}, 0, 100, 0, "123", {10, 13}, 0},
        {"XSDEMO07", 2, -1, {{"00321", 1.234, 100, 0}, {"6901234567809", 2, 100, 0}}, 0, 100, 0, "1", {}, 0},
        {"XSDEMO08", 1, -1, {{"6901234567892", 3, 100, 0}}, 0, 100, 0, "1", {}, 2.0 / 3.0},
        {"XSDEMO09", 1, -1, {{"6902345678903", 2, 100, 0}}, 0, 100, 0, "1", {}, 1},
        {"XSDEMO10", 1, 0, {{"6904567890125", 2, 90, 0}}, 0, 100, 0, "1", {}, 0},
    };
    return bills;
}

double money(double v)
{
    return qRound64(v * 100) / 100.0;
}

// Counts keep three places: a weighed line's 1.234 kg is all of it still to return.
double countOf(double v)
{
    return qRound64(v * 1000) / 1000.0;
}

const char *tenderKey(QChar digit)
{
    switch (digit.unicode()) {
    case '1': return "CashAmt";
    case '2': return "BankAmt";
    case '3': return "PreAmt";
    case '5': return "WeChatAmt";
    default: return "AlipayAmt";
    }
}

const char *accountKey(QChar digit, const char **suffix)
{
    switch (digit.unicode()) {
    case '1': *suffix = "cash"; return "CashAccountId";
    case '2': *suffix = "bank"; return "BankAccountId";
    case '3': *suffix = "prepaid"; return "PreAccountId";
    case '5': *suffix = "wechat"; return "WeChatAccountId";
    default: *suffix = "alipay"; return "AlipayAccountId";
    }
}

int oldestDemoBill()
{
    int days = 0;
    for (const DemoBill &demo : demoBills())
        days = qMax(days, demo.daysAgo);
    return days;
}

struct ReturnedLine {
    QString saleLineId;
    QJsonObject sold;
    double count;
};

// The return document behind a bill's return mark: the goods came back the day they were
// sold and their money went back the way it was paid, tender by tender. The demo bills
// returned carry no bill discount, so a line's refund is its price times what came back;
// a whole return gives back what the bill took.
void addDemoReturn(Connection &db, const QJsonObject &bill, const QList<ReturnedLine> &lines, const QDateTime &when,
                   const QString &userId, const QString &deviceId, const QString &sobId, const QString &shiftId)
{
    const QString returnId = newId();
    const QString saleNo = bill.value(QStringLiteral("SaleNo")).toString();
    const QString returnNo = QStringLiteral("TH") + saleNo.mid(2);
    const QString created = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QJsonArray products;
    double amount = 0;
    double count = 0;
    bool whole = true;
    for (const ReturnedLine &l : lines) {
        const double refund = money(l.sold.value("DiscountPrice").toDouble() * l.count);
        whole = whole && l.count >= l.sold.value("SaleCount").toDouble();
        amount += refund;
        count += l.count;
        products.append(QJsonObject{{"Id", l.saleLineId}, {"ProductId", l.sold.value("ProductId")},
                                    {"UnitId", l.sold.value("UnitId")}, {"ProductName", l.sold.value("ProductName")},
                                    {"BarCode", l.sold.value("BarCode")}, {"SalePrice", l.sold.value("SalePrice")},
                                    {"DiscountPrice", l.sold.value("DiscountPrice")}, {"ReturnCount", l.count},
                                    {"ReturnAmt", refund}, {"RefundAmt", refund}});
    }
    const int soldLines = bill.value(QStringLiteral("ProductList")).toArray().size();
    if (whole && lines.size() == soldLines)
        amount = bill.value(QStringLiteral("FAReceAmt")).toDouble();
    amount = money(amount);
    QJsonObject document{{"ReturnId", returnId}, {"ReturnNo", returnNo}, {"CreateDate", created},
                         {"ContactId", bill.value(QStringLiteral("ContactId"))}, {"SOBId", sobId}, {"UserId", userId},
                         {"DeviceId", deviceId}, {"SaleId", bill.value(QStringLiteral("SaleId"))},
                         {"ClientId", bill.value(QStringLiteral("ClientId"))},
                         {"payType", bill.value(QStringLiteral("payType"))}, {"ReturnAmt", amount},
                         {"FAReceAmt", amount}, {"ReceAmt", amount}, {"ProductCount", count}, {"FractionAmt", 0},
                         {"GivechangeAmt", 0}, {QLatin1String(OwedClearedKey), 0}, {"ProductList", products}};
    for (const char *key : {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"})
        document.insert(QLatin1String(key), 0);
    double rest = amount;
    const QString digits = bill.value(QStringLiteral("payType")).toString();
    for (int i = 0; i < digits.size() && rest > 0.005; ++i) {
        const char *key = tenderKey(digits.at(i));
        const double part = money(qMin(rest, bill.value(QLatin1String(key)).toDouble()));
        document.insert(QLatin1String(key), part);
        rest = money(rest - part);
    }
    // Booked to the store's account of each tender it names, as the office books a return.
    for (const QChar digit : digits) {
        const char *suffix = nullptr;
        const char *account = accountKey(digit, &suffix);
        document.insert(QLatin1String(account),
                        tenderAccountId(bill.value(QStringLiteral("ContactId")).toString(), QLatin1String(suffix)));
    }
    db.exec(QStringLiteral("INSERT INTO sale_return(return_id, contact_id, sob_id, return_no, sale_id, user_id,"
                           " device_id, client_id, shift_id, create_date, return_amt_cents, return_json)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {returnId, bill.value(QStringLiteral("ContactId")).toString(), sobId, returnNo,
             bill.value(QStringLiteral("SaleId")).toString(), userId, deviceId,
             bill.value(QStringLiteral("ClientId")).toString(), shiftId, created, cents(amount),
             QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact))});
    QList<StockLine> back;
    for (const QJsonValue &product : products) {
        const QJsonObject line = product.toObject();
        back << StockLine{line.value("ProductId").toString(), line.value("UnitId").toString(),
                          line.value("ReturnCount").toDouble()};
        db.exec(QStringLiteral("INSERT INTO return_line(line_id, return_id, sale_line_id, product_id, unit_id,"
                               " return_count, line_json) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {newId(), returnId, line.value("Id").toString(), line.value("ProductId").toString(),
                 line.value("UnitId").toString(), line.value("ReturnCount").toDouble(),
                 QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact))});
    }
    Writes stock(db);
    moveStock(stock, bill.value(QStringLiteral("ContactId")).toString(), back, StockMove::Back);
    stock.send();
}

// The demo's days at the store's till: each in a login period of its own, opened in the morning
// and handed over in the evening with the figures the office counts for it, as a cashier's day
// is. (A first start finds them handed over: no period of the demo is left open at its till.)
class DemoDays
{
public:
    DemoDays(Connection &db, const QString &contactId, const QString &sobId, const QString &userId,
             const QString &deviceId)
        : m_db(db), m_contactId(contactId), m_sobId(sobId), m_userId(userId), m_deviceId(deviceId)
    {
    }
    // The period of that day, opened at its first document.
    QString periodOf(const QDate &day)
    {
        if (!m_periods.contains(day)) {
            const QString shiftId = newId();
            m_db.exec(QStringLiteral("INSERT INTO user_shift(shift_id, contact_id, sob_id, user_id, device_id, start_date)"
                                     " VALUES (?, ?, ?, ?, ?, ?)"),
                      {shiftId, m_contactId, m_sobId, m_userId, m_deviceId, day.toString(QStringLiteral("yyyy-MM-dd 08:00:00"))});
            m_periods.insert(day, shiftId);
        }
        return m_periods.value(day);
    }
    // Every day handed over, the last first: the office counts the period open last of the till.
    void handOver()
    {
        std::vector<Route> reports;
        addReportRoutes(reports);
        const auto route = std::find_if(reports.begin(), reports.end(),
                                        [](const Route &r) { return qstrcmp(r.method, wire::request::QueryTotalSaleDetail.method) == 0; });
        QList<QDate> days = m_periods.keys();
        std::sort(days.begin(), days.end());
        std::reverse(days.begin(), days.end());
        for (const QDate &day : days) {
            const QJsonObject params{{"ContactId", m_contactId}, {"UserId", m_userId}, {"DeviceId", m_deviceId}, {"Type", "2"}};
            Context context{m_db, params, QString(), nullptr, QString(), false, QString()};
            const Answer counted = route->handler(context);
            if (!counted.success)
                throw DbFault{QStringLiteral("the demo's day %1 not counted: %2").arg(day.toString(Qt::ISODate), counted.message)};
            QJsonObject figures = counted.data.toObject();
            const QString handedAt = day.toString(QStringLiteral("yyyy-MM-dd 20:00:00"));
            figures.insert(QStringLiteral("EndDate"), handedAt);
            // What the cashier posts: the drawer's cash (the sales' and the top-ups') and the top-ups.
            const double cash = money(figures.value("CashAmt").toDouble() + figures.value("PreCashAmt").toDouble());
            const double recharge = figures.value("ClientTopUpAmt").toDouble();
            m_db.exec(QStringLiteral("UPDATE user_shift SET end_date = ?, total_cash_amt_cents = ?, recharge_amt_cents = ?"
                                     " WHERE shift_id = ?"),
                      {handedAt, cents(cash), cents(recharge), m_periods.value(day)});
            m_db.exec(QStringLiteral("INSERT INTO shift_handover(shift_id, handed_at, total_cash_amt_cents, recharge_amt_cents,"
                                     " figures_json) VALUES (?, ?, ?, ?, ?)"),
                      {m_periods.value(day), handedAt, cents(cash), cents(recharge),
                       QString::fromUtf8(QJsonDocument(figures).toJson(QJsonDocument::Compact))});
        }
    }

private:
    Connection &m_db;
    QString m_contactId, m_sobId, m_userId, m_deviceId;
    QMap<QDate, QString> m_periods;
};

void addStoreBills(Connection &db, const QString &contactId)
{
    QHash<QString, double> spentByMember;
    const QString sobId = db.scalar(QStringLiteral("SELECT sob_id FROM account_set WHERE contact_id = ?"), {contactId}).toString();
    const QString userId = db.scalar(QStringLiteral("SELECT user_id FROM app_user WHERE contact_id = ? AND kind = 2"
                                                    " ORDER BY login_name LIMIT 1"),
                                     {contactId})
                               .toString();
    const QString deviceId =
        db.scalar(QStringLiteral("SELECT device_id FROM device WHERE contact_id = ? LIMIT 1"), {contactId}).toString();
    DemoDays days(db, contactId, sobId, userId, deviceId);
    const Rows members = db.select(QStringLiteral("SELECT client_id FROM client WHERE contact_id = ? ORDER BY client_code"),
                                   {contactId});
    for (const DemoBill &demo : demoBills()) {
        const QString saleId = newId();
        const QDateTime when(QDate::currentDate().addDays(-demo.daysAgo), QTime(10, 30));
        const QString createDate = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        const QString clientId = demo.member >= 0 && demo.member < members.size()
            ? members.at(demo.member).value(QStringLiteral("client_id")).toString()
            : QString();
        QJsonArray lines;
        QList<QPair<QJsonObject, double>> stored;
        double saleAmt = 0;
        double count = 0;
        for (const DemoLine &l : demo.lines) {
            const Row unit = db.selectOne(QStringLiteral("SELECT u.unit_id, u.product_id, u.sale_price_cents, p.product_name"
                                                         " FROM product_unit u JOIN product p ON p.contact_id = u.contact_id"
                                                         " AND p.product_id = u.product_id"
                                                         " WHERE u.contact_id = ? AND u.bar_code = ? LIMIT 1"),
                                          {contactId, QString::fromLatin1(l.barCode)});
            if (unit.isEmpty())
                continue;
            const double price = yuanIn(unit.value(QStringLiteral("sale_price_cents")));
            const double discountPrice = money(price * l.discountRate / 100);
            const double amount = money(discountPrice * l.count);
            QJsonObject line{{"ProductId", unit.value(QStringLiteral("product_id")).toString()},
                             {"UnitId", unit.value(QStringLiteral("unit_id")).toString()},
                             {"ProductName", unit.value(QStringLiteral("product_name")).toString()},
                             {"BarCode", QString::fromLatin1(l.barCode)},
                             {"SalePrice", price}, {"SaleCount", l.count}, {"DiscountPrice", discountPrice},
                             {"DiscountRate", l.discountRate}, {"SaleAmt", amount},
                             {"DiscountAmt", money((price - discountPrice) * l.count)},
                             {"FavType", QString::number(l.favType)}, {"PointRule", 10},
                             {"NoReturnCount", l.count}};
            saleAmt += amount;
            count += l.count;
            const double left = countOf(l.count - l.count * demo.returned);
            stored.append({line, left});
            line.insert(QStringLiteral("NoReturnCount"), left);
            lines.append(line);
        }
        const double afterRate = money(saleAmt * demo.billRate / 100);
        const double due = money(afterRate - demo.favAmt - demo.fullRedu);
        QJsonObject bill{{"SaleId", saleId}, {"SaleNo", QString::fromLatin1(demo.number)}, {"CreateDate", createDate},
                         {"ContactId", contactId}, {"SOBId", sobId}, {"UserId", userId}, {"DeviceId", deviceId},
                         {"ClientId", clientId}, {"payType", QString::fromLatin1(demo.payType)},
                         {"SaleAmt", saleAmt}, {"FAReceAmt", due}, {"ReceAmt", due}, {"ProductCount", count},
                         {"DiscountAmt", afterRate}, {"FullReduAmt", demo.fullRedu}, {"FractionAmt", 0},
                         {"GivechangeAmt", 0}, {"ProductList", lines}};
        if (demo.favAmt > 0)
            bill.insert(QStringLiteral("FavAmt"), QString::number(demo.favAmt, 'f', 2));
        else
            bill.insert(QStringLiteral("DiscountRate"), demo.billRate);
        for (const char *key : {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"})
            bill.insert(QLatin1String(key), 0);
        for (const char *key : {"CashAccountId", "BankAccountId", "PreAccountId", "AlipayAccountId", "WeChatAccountId"})
            bill.insert(QLatin1String(key), QString());
        const QString digits = QString::fromLatin1(demo.payType);
        double rest = due;
        for (int i = 0; i < digits.size(); ++i) {
            const double part = i < digits.size() - 1 ? demo.split.value(i) : rest;
            rest = money(rest - part);
            bill.insert(QLatin1String(tenderKey(digits.at(i))), part);
            const char *suffix = nullptr;
            const char *key = accountKey(digits.at(i), &suffix);
            bill.insert(QLatin1String(key), tenderAccountId(contactId, QLatin1String(suffix)));
        }
        QString state;
        if (demo.returned >= 1)
            state = QStringLiteral("2");
        else if (demo.returned > 0)
            state = QStringLiteral("1");
        // A bill's shares are written with the bill, as the counter's bills are: the reports
        // read them, and books moved elsewhere carry them as they stand.
        const auto share = [&bill](const char *key) { return cents(bill.value(QLatin1String(key)).toDouble()); };
        db.exec(QStringLiteral("INSERT INTO sale_bill(sale_id, contact_id, sob_id, sale_no, user_id, device_id, client_id,"
                               " shift_id, create_date, bill_state, sale_amt_cents, fa_rece_amt_cents, cash_cents,"
                               " bank_cents, pre_cents, alipay_cents, wechat_cents, bill_json)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {saleId, contactId, sobId, QString::fromLatin1(demo.number), userId, deviceId, clientId,
                 days.periodOf(when.date()), createDate, state, cents(saleAmt), cents(due), share("CashAmt"),
                 share("BankAmt"), share("PreAmt"), share("AlipayAmt"), share("WeChatAmt"),
                 QString::fromUtf8(QJsonDocument(bill).toJson(QJsonDocument::Compact))});
        QList<ReturnedLine> returnedLines;
        for (int i = 0; i < stored.size(); ++i) {
            const QJsonObject &line = stored.at(i).first;
            const QString lineId = newId();
            db.exec(QStringLiteral("INSERT INTO sale_line(line_id, sale_id, line_no, product_id, unit_id, bar_code,"
                                   " sale_count, no_return_count, line_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {lineId, saleId, i + 1, line.value("ProductId").toString(), line.value("UnitId").toString(),
                     line.value("BarCode").toString(), line.value("SaleCount").toDouble(), stored.at(i).second,
                     QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact))});
            if (stored.at(i).second < line.value("SaleCount").toDouble())
                returnedLines.append({lineId, line, countOf(line.value("SaleCount").toDouble() - stored.at(i).second)});
        }
        // Its goods left the stock with it, as every bill's do.
        QList<StockLine> sold;
        for (const auto &line : qAsConst(stored))
            sold << StockLine{line.first.value("ProductId").toString(), line.first.value("UnitId").toString(),
                              line.first.value("SaleCount").toDouble()};
        Writes stock(db);
        moveStock(stock, contactId, sold, StockMove::Out);
        stock.send();
        if (!clientId.isEmpty())
            spentByMember[clientId] += bill.value(QStringLiteral("PreAmt")).toDouble();
        if (!returnedLines.isEmpty())
            addDemoReturn(db, bill, returnedLines, when.addSecs(5 * 3600), userId, deviceId, sobId,
                          days.periodOf(when.addSecs(5 * 3600).date()));
    }
    // The balance the description gives a member is the one a cashier finds on the first
    // start, after the demo bills. What those bills paid from stored value came onto the
    // account with a top-up on the books' first day, before them.
    const QDate firstDay = QDate::currentDate().addDays(-(oldestDemoBill() + 1));
    int receiveNo = 0;
    for (auto it = spentByMember.cbegin(); it != spentByMember.cend(); ++it) {
        const double amount = money(it.value());
        if (amount < 0.005)
            continue;
        const Row member = db.selectOne(QStringLiteral("SELECT pre_amt_cents, rece_amt_cents FROM client WHERE client_id = ?"),
                                        {it.key()});
        const double after = yuan(centsIn(member.value(QStringLiteral("pre_amt_cents")))
                                  - centsIn(member.value(QStringLiteral("rece_amt_cents"))) + cents(amount));
        const QString receiveId = newId();
        const QString no = QStringLiteral("CZDEMO%1").arg(++receiveNo, 2, 10, QLatin1Char('0'));
        const QString created = QDateTime(firstDay, QTime(9, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QJsonObject receive{{"ReceiveId", receiveId}, {"ReceiveNo", no}, {"ContactId", contactId},
                                  {"SOBId", sobId}, {"ClientId", it.key()}, {"AmtCurReceive", amount},
                                  {"FavAmt", 0}, {"TopUpType", 1}, {"CreateUserId", userId}, {"DeviceId", deviceId},
                                  {"Arrears", 0}, {"RemainPreAmt", after}, {"arrearsRemainPreAmt", 0},
                                  {"CreateDate", created}};
        db.exec(QStringLiteral("INSERT INTO client_receive(receive_id, receive_no, contact_id, sob_id, client_id,"
                               " amt_cur_receive_cents, fav_amt_cents, top_up_type, device_id, create_user_id, shift_id,"
                               " create_date, receive_json, arrears_cents, remain_pre_amt_cents,"
                               " arrears_remain_pre_amt_cents)"
                               " VALUES (?, ?, ?, ?, ?, ?, 0, 1, ?, ?, ?, ?, ?, 0, ?, 0)"),
                {receiveId, no, contactId, sobId, it.key(), cents(amount), deviceId, userId, days.periodOf(firstDay), created,
                 QString::fromUtf8(QJsonDocument(receive).toJson(QJsonDocument::Compact)), cents(after)});
    }
    days.handOver();
}

} // namespace

bool seedDemoSaleBills(const QString &databasePath)
{
    Connection db(QStringLiteral("demo-bills"), databasePath);
    if (!db.isOpen())
        return false;
    try {
        db.begin();
        if (db.scalar(QStringLiteral("SELECT value FROM meta WHERE key = 'demo_bills_at'")).isValid()) {
            db.rollback();
            return true;
        }
        for (const Row &store : db.select(QStringLiteral("SELECT contact_id FROM store ORDER BY merchant_login")))
            addStoreBills(db, store.value(QStringLiteral("contact_id")).toString());
        placeUnbookedDocuments(db);
        db.exec(QStringLiteral("INSERT INTO meta(key, value) VALUES ('demo_bills_at', ?)"), {nowText()});
        db.commit();
    } catch (const DbFault &fault) {
        db.rollback();
        qCritical() << "demo bills not added" << fault.what;
        return false;
    }
    db.release();
    return true;
}

} // namespace bo
