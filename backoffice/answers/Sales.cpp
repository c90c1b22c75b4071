// Shifts and bills, and what follows a sale: the coupons it used and earned, the member
// notices.
#include "BoBooking.h"
#include "BoRoutes.h"
#include "WireEnvelope.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QUuid>

namespace bo {

namespace {

// Opens the cashier's login period on this device. A period still open (the program was
// restarted without a handover) goes on: its sales belong to the same handover.
Answer startUserShiftInfo(Context &c)
{
    const QString contactId = c.store();
    const QString userId = c.text("UserId");
    const QString deviceId = c.text("DeviceId");
    const QString refused = unknownUserOrDevice(c.db, contactId, userId, deviceId);
    if (!refused.isEmpty())
        return Answer::fail(refused);
    return Answer::ok(openPeriodOf(c.db, contactId, c.text("SOBId"), userId, deviceId));
}

// The tender accounts of a store, one per tender digit of "payType".
struct TenderAccount
{
    QChar digit;
    const char *key;
    const char *suffix;
};
const TenderAccount TenderAccounts[] = {
    {QLatin1Char('1'), "CashAccountId", "cash"},
    {QLatin1Char('2'), "BankAccountId", "bank"},
    {QLatin1Char('3'), "PreAccountId", "prepaid"},
    {QLatin1Char('4'), "AlipayAccountId", "alipay"},
    {QLatin1Char('5'), "WeChatAccountId", "wechat"},
};

} // namespace

QString periodOf(Connection &db, const QString &userId, const QString &deviceId)
{
    return db.scalar(QStringLiteral("SELECT shift_id FROM user_shift WHERE user_id = ? AND device_id = ?"
                                    " AND end_date IS NULL ORDER BY start_date DESC LIMIT 1"),
                     {userId, deviceId})
        .toString();
}

QString openPeriodOf(Connection &db, const QString &contactId, const QString &sobId, const QString &userId,
                     const QString &deviceId)
{
    const QString open = periodOf(db, userId, deviceId);
    if (!open.isEmpty())
        return open;
    const QString shiftId = newId();
    Writes writes(db);
    addPeriod(writes, shiftId, contactId, sobId, userId, deviceId);
    writes.send();
    return shiftId;
}

QString tenderAccountId(const QString &contactId, const QString &tender)
{
    // Derived, not stored: the same store and tender always give the same id.
    static const QUuid accounts(QStringLiteral("6f1d2c4e-8a3b-5e7f-9c0d-2b4a6e8f1a3c"));
    return QUuid::createUuidV5(accounts, contactId + QLatin1Char('/') + tender).toString(QUuid::WithoutBraces);
}

QString currentAccountId(const QString &stored)
{
    // Bills booked before the accounts had ids of their own carry "<store id>-<tender>".
    for (const TenderAccount &account : TenderAccounts) {
        const QString tail = QLatin1Char('-') + QLatin1String(account.suffix);
        if (stored.size() > tail.size() && stored.endsWith(tail))
            return tenderAccountId(stored.left(stored.size() - tail.size()), QLatin1String(account.suffix));
    }
    return stored;
}

namespace {

// What the counter is told of a booked bill: its number and date, and the member's account
// as the booking left it, so the slip prints the office's figures rather than the counter's.
// `doc` holds her account as the booking now stands, where it read the bill's member.
QJsonObject saleAnswer(Connection &db, const QJsonObject &stored, const CounterDocument &doc,
                       const QString &docClientId)
{
    QJsonObject answer{{QStringLiteral("SaleId"), stored.value(QStringLiteral("SaleId"))},
                       {QStringLiteral("SaleNo"), stored.value(QStringLiteral("SaleNo"))},
                       {QStringLiteral("CreateDate"), stored.value(QStringLiteral("CreateDate"))}};
    const QString clientId = jsonText(stored.value(QStringLiteral("ClientId"))).trimmed();
    const QString contactId = jsonText(stored.value(QStringLiteral("ContactId")));
    if (clientId.isEmpty())
        return answer;
    bool found = doc.memberFound() && clientId == docClientId;
    qint64 balance = doc.balance();
    double points = doc.points();
    if (!found || contactId != doc.store()) {
        balance = accountBalance(db, clientId, contactId, &found);
        points = number(db.scalar(QStringLiteral("SELECT total_points FROM client WHERE client_id = ? AND contact_id = ?"),
                                  {clientId, contactId}));
    }
    if (found) {
        answer.insert(QStringLiteral("Balance"), double(balance) / 100.0);
        answer.insert(QStringLiteral("TotalPoints"), points);
    }
    return answer;
}

// Stores a settled bill. A bill carrying the counter's "ClientBillKey" is stored once per
// store and key: a repeat (the counter lost the first reply, or posts a kept bill again)
// is answered with the stored bill; another bill under a used key is refused. A bill
// carrying the counter's "ClientSettleTime" is booked at that time: its date, the day of
// its number, in the login period open when it lands, however late it arrives; a time the
// office's clock says it cannot have been settled at is refused. A bill the counter kept is
// decided as any other (see below); a refusal of it is recorded under its key.
Answer addSale(Context &c)
{
    const QString contactId = c.store();
    const QString userId = c.text("UserId");
    const QString deviceId = c.text("DeviceId");
    const QString clientKey = c.text(wire::BillKey).trimmed();
    const QString clientId = c.text("ClientId").trimmed();

    // Everything the bill is decided against, read at once under the store's lock.
    CounterDocument doc(c, userId, deviceId, "sale");
    if (!clientKey.isEmpty()) {
        doc.readKept(clientKey, "sale_client_key", "sale_bill", "sale_id", "bill_json");
        doc.readRefusal(clientKey);
    }
    if (!clientId.isEmpty()) {
        doc.readAccount(clientId);
        doc.reads.add("allow_owing", QStringLiteral("SELECT value FROM sys_config WHERE contact_id = ?"
                                                    " AND code = 'IsAllowMemberOW'"),
                      {contactId});
    }
    doc.read();

    const QString refused = doc.unknownCounter();
    if (!refused.isEmpty())
        return Answer::fail(refused);

    const QString digest = contentDigest(c.params);
    if (!doc.value("kept").isNull()) {
        const QString stored = doc.value("kept_digest").toString();
        if (!stored.isEmpty() && stored != digest)
            return Answer::fail(QStringLiteral("单据号已使用，内容与已保存的销售单不同"));
        return Answer::ok(saleAnswer(c.db, parsedJson(doc.value("kept")), doc, clientId));
    }
    const QString refusedBefore = doc.refusedBefore(digest);
    if (!refusedBefore.isEmpty())
        return Answer::fail(refusedBefore);

    const QJsonArray lines = c.params.value(QStringLiteral("ProductList")).toArray();
    if (lines.isEmpty())
        return Answer::fail(QStringLiteral("销售单没有商品"));
    const QString late = doc.settleTimeRefusal();
    if (!late.isEmpty())
        return doc.refuse(late, digest);

    if (!clientId.isEmpty()) {
        // Decided here, against the account as the books hold it in the transaction that
        // books the bill: the counter's view of it may be stale (a return or a top-up since,
        // another till). A bill is refused where it spends more stored value than she holds,
        // or leaves her owing while she still holds some or where the store lets no member
        // owe: settled at once, the cashier settles it again; kept (settled while the office
        // was away), it is refused as it lands, the refusal recorded, and the counter shows it
        // and never sends it again: she never owes what she did not agree to.
        if (!doc.memberFound())
            return Answer::fail(QStringLiteral("会员不存在"));
        const qint64 balance = doc.balance();
        const qint64 storedValue = cents(jsonNumber(c.params, "PreAmt"));
        const qint64 shortfall = owedOnBill(c.params);
        if (storedValue > qMax<qint64>(balance, 0))
            return doc.refuse(QStringLiteral("会员储值卡余额不足，请改用其他方式付款"), digest);
        if (shortfall > 0 && balance - storedValue > 0)
            return doc.refuse(QStringLiteral("储值卡有余额，不允许欠款结算"), digest);
        if (shortfall > 0 && doc.value("allow_owing").toString().toDouble() == 0)
            return doc.refuse(QStringLiteral("本店不允许会员欠款"), digest);
    }

    const QString shiftId = doc.period();
    if (shiftId.isEmpty())
        return Answer::fail(QStringLiteral("没有登录期间，请重新登录"));

    // A number refused is recorded as every refusal of a kept document: a send-back refused
    // here is one the customer holds a receipt of.
    if (const QString number = doc.numberRefusal(); !number.isEmpty())
        return doc.refuse(number, digest);
    const QString day = doc.day();
    const int saleNumber = doc.nextNumber();

    QJsonObject bill = c.params;
    const QString saleId = doc.documentId();
    const QString saleNo = wire::printedNumber(wire::SaleDocument, day, saleNumber);
    const QString createDate = doc.settled().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    bill.insert(QStringLiteral("SaleId"), saleId);
    bill.insert(QStringLiteral("SaleNo"), saleNo);
    bill.insert(QStringLiteral("CreateDate"), createDate);
    const QString payType = c.text("payType");
    for (const TenderAccount &account : TenderAccounts) {
        const QString id = payType.contains(account.digit)
            ? tenderAccountId(contactId, QLatin1String(account.suffix))
            : QString();
        bill.insert(QLatin1String(account.key), id);
    }

    QJsonArray storedLines;
    for (const QJsonValue &entry : lines) {
        QJsonObject line = entry.toObject();
        line.insert(QStringLiteral("NoReturnCount"), jsonNumber(line, "SaleCount"));
        storedLines.append(line);
    }
    bill.insert(QStringLiteral("ProductList"), storedLines);

    if (!clientId.isEmpty())
        doc.moveAccount(-(cents(jsonNumber(bill, "PreAmt")) + owedOnBill(bill)), jsonNumber(bill, "TotalPoints"));

    doc.writes.add(QStringLiteral("INSERT INTO sale_bill(sale_id, contact_id, sob_id, sale_no, user_id, device_id,"
                                  " client_id, shift_id, create_date, sale_amt_cents, fa_rece_amt_cents, cash_cents, bank_cents,"
                                  " pre_cents, alipay_cents, wechat_cents, bill_json, book_seq, booked_at)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1, ?)")
                       .arg(doc.bookingPlace()),
                   {saleId, contactId, c.text("SOBId"), saleNo, userId, deviceId, clientId, shiftId, createDate,
                    cents(jsonNumber(bill, "SaleAmt")), cents(jsonNumber(bill, "FAReceAmt")),
                    cents(jsonNumber(bill, "CashAmt")), cents(jsonNumber(bill, "BankAmt")),
                    cents(jsonNumber(bill, "PreAmt")), cents(jsonNumber(bill, "AlipayAmt")),
                    cents(jsonNumber(bill, "WeChatAmt")), compactJson(bill), doc.bookedAt()});
    // The lines, and the stock they take, each sent as one set of rows.
    RowSet lineRows("r", {{"line_id", "TEXT"}, {"sale_id", "TEXT"}, {"line_no", "INTEGER"}, {"product_id", "TEXT"},
                          {"unit_id", "TEXT"}, {"bar_code", "TEXT"}, {"sale_count", "REAL"}, {"line_json", "TEXT"}});
    QList<StockLine> stock;
    for (int i = 0; i < storedLines.size(); ++i) {
        const QJsonObject line = storedLines.at(i).toObject();
        const double count = jsonNumber(line, "SaleCount");
        const QString productId = jsonText(line.value(QStringLiteral("ProductId")));
        const QString unitId = jsonText(line.value(QStringLiteral("UnitId")));
        lineRows.append({lineIdOf(saleId, i + 1), saleId, i + 1, productId, unitId, jsonText(line.value(QStringLiteral("BarCode"))),
                         count, compactJson(line)});
        stock << StockLine{productId, unitId, count};
    }
    doc.writes.over(lineRows, QStringLiteral("INSERT INTO sale_line(line_id, sale_id, line_no, product_id, unit_id,"
                                             " bar_code, sale_count, no_return_count, line_json)"
                                             " SELECT r.line_id, r.sale_id, r.line_no, r.product_id, r.unit_id,"
                                             " r.bar_code, r.sale_count, r.sale_count, r.line_json FROM %1"));
    moveStock(doc.writes, contactId, stock, StockMove::Out);
    if (!clientKey.isEmpty())
        doc.writes.add(QStringLiteral("INSERT INTO sale_client_key(contact_id, client_key, sale_id, content_digest)"
                                      " VALUES (?, ?, ?, ?)"),
                       {contactId, clientKey, saleId, digest});
    doc.book();
    return Answer::ok(saleAnswer(c.db, bill, doc, clientId));
}

// This cashier's last bill on this device in the open login period, with what the
// reprint and the receipt read.
Answer getLastSaleDetail(Context &c)
{
    const QString contactId = c.store();
    const QVariant shiftId = c.db.scalar(
        QStringLiteral("SELECT shift_id FROM user_shift WHERE user_id = ? AND device_id = ?"
                       " AND contact_id = ? AND end_date IS NULL ORDER BY start_date DESC LIMIT 1"),
        {c.text("UserId"), c.text("DeviceId"), contactId});
    if (!shiftId.isValid())
        return Answer::fail(QStringLiteral("登录后还没有销售单"));
    const Row row = c.db.selectOne(
        QStringLiteral("SELECT bill_json FROM sale_bill WHERE shift_id = ? AND user_id = ? AND device_id = ?"
                       " AND contact_id = ? ORDER BY rowid DESC LIMIT 1"),
        {shiftId, c.text("UserId"), c.text("DeviceId"), contactId});
    if (row.isEmpty())
        return Answer::fail(QStringLiteral("登录后还没有销售单"));
    const QJsonObject bill = parsedJson(row.value(QStringLiteral("bill_json")));

    QJsonObject data;
    for (const char *key : {"SaleId", "SaleNo", "ClientId", "ClientName", "CreateDate", "payType"})
        data.insert(QLatin1String(key), jsonText(bill.value(QLatin1String(key))));
    for (const TenderAccount &account : TenderAccounts)
        data.insert(QLatin1String(account.key), currentAccountId(jsonText(bill.value(QLatin1String(account.key)))));
    for (const char *key : {"SaleAmt", "DiscountAmt", "FAReceAmt", "ReceAmt", "FractionAmt", "CashAmt",
                            "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt", "GivechangeAmt",
                            "RemainPreAmt", "RemainArrears", "ProductCount", "FullReduAmt"})
        data.insert(QLatin1String(key), jsonNumber(bill, key));
    data.insert(QStringLiteral("DiscountRate"),
                bill.contains(QStringLiteral("DiscountRate")) ? jsonNumber(bill, "DiscountRate") : 100.0);
    if (bill.contains(QStringLiteral("FavAmt")))
        data.insert(QStringLiteral("FavAmt"), jsonText(bill.value(QStringLiteral("FavAmt"))));
    data.insert(QStringLiteral("Points"), jsonNumber(bill, "TotalPoints"));
    data.insert(QStringLiteral("ProductList"), bill.value(QStringLiteral("ProductList")).toArray());

    // The member as now: code, points and balance (negative: owed).
    const QString clientId = jsonText(bill.value(QStringLiteral("ClientId")));
    const Row member = clientId.isEmpty() ? Row()
        : c.db.selectOne(QStringLiteral("SELECT client_code, total_points, pre_amt_cents, rece_amt_cents FROM client"
                                        " WHERE client_id = ? AND ") + ofStore("contact_id"),
                         {clientId, contactId, contactId});
    data.insert(QStringLiteral("ClientCode"), member.value(QStringLiteral("client_code")).toString());
    data.insert(QStringLiteral("TotalPoints"), number(member.value(QStringLiteral("total_points"))));
    data.insert(QStringLiteral("Balance"), yuan(centsIn(member.value(QStringLiteral("pre_amt_cents")))
                                                - centsIn(member.value(QStringLiteral("rece_amt_cents")))));
    return Answer::ok(data);
}

// A coupon request that follows a keyed bill is done once: a repeat of the same key gets the
// first answer. Empty when the request carries no key or was not answered yet.
// The key a follow-up is kept under: the counter's key within its store, so that one store's
// key never finds another store's answer.
QString followUpKey(Context &c)
{
    const QString key = c.text(wire::BillKey).trimmed();
    return key.isEmpty() ? key : c.store() + QLatin1Char('/') + key;
}

QJsonValue followUpAnswer(Context &c, const char *method)
{
    const QString key = followUpKey(c);
    if (key.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    const QVariant stored = c.db.scalar(
        QStringLiteral("SELECT answer_json FROM coupon_follow_up WHERE client_key = ? AND method = ?"),
        {key, QLatin1String(method)});
    if (!stored.isValid())
        return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson(stored.toString().toUtf8()).object().value(QLatin1String(wire::DataKey));
}

Answer rememberFollowUp(Context &c, const char *method, const Answer &answer)
{
    const QString key = followUpKey(c);
    if (!key.isEmpty() && answer.success)
        c.db.exec(QStringLiteral("INSERT INTO coupon_follow_up(client_key, method, answer_json) VALUES (?, ?, ?)"
                                 " ON CONFLICT(client_key, method) DO UPDATE SET answer_json = excluded.answer_json"),
                  {key, QLatin1String(method), compactJson(QJsonObject{{QLatin1String(wire::DataKey), answer.data}})});
    return answer;
}

// Marks the coupons a settled bill used: the bill is named by its key, booked in the token's
// store, and only the coupons it carries ("CouponIdList" of its document) are marked, whatever
// the request lists besides. A retired till's login names only a bill it delivered.
Answer ticketUsed(Context &c)
{
    const QJsonValue repeated = followUpAnswer(c, StandIn::TicketUsed.method);
    if (!repeated.isUndefined())
        return Answer::ok(repeated);
    const bool delivery = c.caller && c.caller->deliveryOnly();
    const QString key = c.text(wire::BillKey).trimmed();
    // The till the office runs in names no store: its books are all its stores'.
    const QString named = QStringLiteral("SELECT b.bill_json, b.device_id FROM sale_client_key k JOIN sale_bill b"
                                         " ON b.sale_id = k.sale_id WHERE k.client_key = ? AND ")
                          + ofStore("k.contact_id");
    const Row found = key.isEmpty() ? Row() : c.db.selectOne(named, {key, c.store(), c.store()});
    const QVariant bill = found.isEmpty() || (delivery && found.value(QStringLiteral("device_id")).toString() != c.caller->deviceId)
                              ? QVariant()
                              : found.value(QStringLiteral("bill_json"));
    if (!bill.isValid())
        return Answer::fail(delivery ? QStringLiteral("本机已停用，只能标记已上传销售单所用的优惠券")
                                     : QStringLiteral("优惠券只能随已保存的销售单标记"));
    QSet<QString> carried;
    for (const QJsonValue &entry : parsedJson(bill.toString()).value(QStringLiteral("CouponIdList")).toArray())
        carried.insert(jsonText(entry.toObject().value(QStringLiteral("CouponId"))).trimmed());
    int marked = 0;
    for (const QJsonValue &entry : c.params.value(QStringLiteral("CouponIdList")).toArray()) {
        const QString coupon = jsonText(entry.toObject().value(QStringLiteral("CouponId"))).trimmed();
        if (coupon.isEmpty() || !carried.contains(coupon))
            continue;
        c.db.exec(QStringLiteral("UPDATE coupon SET coupon_state = 3 WHERE coupon_id = ? AND ") + ofStore("contact_id"),
                  {coupon, c.store(), c.store()});
        ++marked;
    }
    return rememberFollowUp(c, StandIn::TicketUsed.method, Answer::ok(QJsonValue(marked)));
}

qint64 epochMs(const QString &dateText)
{
    QDateTime t = QDateTime::fromString(dateText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        t = QDateTime(QDate::fromString(dateText.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

// The coupons a sale earns: one of each running coupon activity of the store whose
// threshold the sale reaches (activities without a threshold hand out no coupon at the
// counter). Each is issued to the bill's member, or unbound for a guest.
Answer ticketPrint(Context &c)
{
    const QJsonValue repeated = followUpAnswer(c, StandIn::TicketPrint.method);
    if (!repeated.isUndefined())
        return Answer::ok(repeated);
    const QString contactId = c.store();
    // A coupon is bound to a member of the store that issues it, never of another: the member
    // is the one the store's own books find under the id (a guest's coupon is bound to none).
    const QString clientId = c.text("ClientId").trimmed();
    if (!clientId.isEmpty() && !storeMember(c.db, contactId, clientId))
        return Answer::fail(QStringLiteral("会员不存在"));
    const double saleAmt = c.params.value(QStringLiteral("SaleAmt")).toDouble();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const Rows activities = c.db.select(
        QStringLiteral("SELECT activity_id, activity_name, coupon_desc, start_date, end_date FROM activity"
                       " WHERE contact_id = ? AND is_bind_coupon = 1 AND full_amt_cents > 0 AND full_amt_cents <= ?"
                       " AND substr(start_date, 1, 10) <= ? AND substr(end_date, 1, 10) >= ?"
                       " ORDER BY sort_no, activity_id"),
        {contactId, cents(saleAmt), today, today});
    QJsonArray records;
    for (const Row &activity : activities) {
        // Eleven digits, as the coupon dialog takes them.
        QString code;
        do {
            code = QString::number(Q_UINT64_C(10000000000) + QRandomGenerator::global()->generate64() % Q_UINT64_C(90000000000));
        } while (c.db.scalar(QStringLiteral("SELECT 1 FROM coupon WHERE coupon_code = ?"), {code}).isValid());
        const QString start = activity.value(QStringLiteral("start_date")).toString();
        const QString end = activity.value(QStringLiteral("end_date")).toString();
        c.db.exec(QStringLiteral("INSERT INTO coupon(coupon_id, contact_id, coupon_code, activity_id, client_id,"
                                 " coupon_state, start_date, end_date) VALUES (?, ?, ?, ?, ?, 0, ?, ?)"),
                  {newId(), contactId, code, activity.value(QStringLiteral("activity_id")), clientId,
                   start, end});
        records.append(QJsonObject{
            {QStringLiteral("activityname"), activity.value(QStringLiteral("activity_name")).toString()},
            {QStringLiteral("startdate"), double(epochMs(start))},
            {QStringLiteral("enddate"), double(epochMs(end))},
            {QStringLiteral("couponcode"), code},
            {QStringLiteral("coupondesc"), activity.value(QStringLiteral("coupon_desc")).toString()}});
    }
    return rememberFollowUp(c, StandIn::TicketPrint.method, Answer::ok(QJsonObject{{QStringLiteral("cpCouponRecords"), records}}));
}

// Member notices: kept for delivery and acknowledged.
Answer sendMsg(Context &c)
{
    const QJsonObject data = c.params.value(QStringLiteral("Data")).toObject();
    const QString action = c.text("Action");
    if (action.isEmpty())
        return Answer::fail(QStringLiteral("缺少消息类型"));
    // A till's notice is for a member of its own store, never of another.
    const QString clientId = jsonText(data.value(QStringLiteral("ClientId"))).trimmed();
    if (c.caller && !clientId.isEmpty() && !storeMember(c.db, c.store(), clientId))
        return Answer::fail(QStringLiteral("会员不存在"));
    c.db.exec(QStringLiteral("INSERT INTO member_notice(notice_id, action, type, client_id, data_json, received_at)"
                             " VALUES (?, ?, ?, ?, ?, ?)"),
              {newId(), action, data.value(QStringLiteral("Type")).toInt(),
               jsonText(data.value(QStringLiteral("ClientId"))), compactJson(data), nowStampText()});
    return Answer::ok();
}

} // namespace

void addSaleRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        answer(wire::request::StartUserShiftInfo, startUserShiftInfo, true, SuccessForm::Text),
        answer(wire::SaleDocument, addSale, true, SuccessForm::Text),
        answer(wire::request::GetLastSaleDetail, getLastSaleDetail, false, SuccessForm::Text),
        answer(StandIn::TicketUsed, ticketUsed, true, SuccessForm::Text),
        answer(StandIn::TicketPrint, ticketPrint, true, SuccessForm::Text),
        answer(StandIn::SendMsg, sendMsg, true, SuccessForm::Text)});
}

} // namespace bo
