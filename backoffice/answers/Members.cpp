// Members.
#include "BoBooking.h"
#include "BoRoutes.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

namespace bo {

namespace {

// A member as the look-ups hand it out. The stored value is kept as what was paid in
// (pre_amt_cents) and what is owed (rece_amt_cents); "PreAmt" is the balance, negative when the
// member owes.
QJsonObject memberRecord(const Row &row)
{
    const double balance = yuan(centsIn(row.value(QStringLiteral("pre_amt_cents")))
                                - centsIn(row.value(QStringLiteral("rece_amt_cents"))));
    QJsonObject record;
    record.insert(QStringLiteral("ClientId"), row.value(QStringLiteral("client_id")).toString());
    record.insert(QStringLiteral("ClientCode"), row.value(QStringLiteral("client_code")).toString());
    record.insert(QStringLiteral("ClientName"), row.value(QStringLiteral("client_name")).toString());
    record.insert(QStringLiteral("ClientTel"), row.value(QStringLiteral("client_tel")).toString());
    record.insert(QStringLiteral("RankId"), row.value(QStringLiteral("rank_id")).toString());
    record.insert(QStringLiteral("RankName"), row.value(QStringLiteral("rank_name")).toString());
    record.insert(QStringLiteral("DiscountRate"), number(row.value(QStringLiteral("discount_rate"))));
    record.insert(QStringLiteral("ClientRemark"), row.value(QStringLiteral("client_remark")).toString());
    record.insert(QStringLiteral("ClientBirth"), row.value(QStringLiteral("client_birth")).toString());
    record.insert(QStringLiteral("BirthType"), row.value(QStringLiteral("birth_type")).toInt());
    record.insert(QStringLiteral("IsOpenMicro"), row.value(QStringLiteral("is_open_micro")).toInt());
    record.insert(QStringLiteral("ClientState"), row.value(QStringLiteral("client_state")).toInt());
    record.insert(QStringLiteral("TotalPoints"), number(row.value(QStringLiteral("total_points"))));
    record.insert(QStringLiteral("PreAmt"), balance);
    record.insert(QStringLiteral("BalanceAmt"), balance > 0 ? balance : 0.0);
    record.insert(QStringLiteral("ReceivablesAmt"), balance < 0 ? -balance : 0.0);
    return record;
}

const QString MemberSelect = QStringLiteral(
    "SELECT c.*, r.rank_name FROM client c LEFT JOIN member_rank r ON r.rank_id = c.rank_id");

Answer getClientInfo(Context &c)
{
    const Row member = c.db.selectOne(
        QStringLiteral("SELECT total_points, pre_amt_cents, rece_amt_cents FROM client WHERE client_id = ? AND ")
            + ofStore("contact_id"),
        {c.text("ClientId"), c.store(), c.store()});
    if (member.isEmpty())
        return Answer::fail(QStringLiteral("会员不存在"));
    // The member asked for goes back with the answer: the counter applies an answer only to
    // the member still on the bill.
    const QJsonObject info{{QStringLiteral("ClientId"), c.text("ClientId")},
                           {QStringLiteral("totalpoints"), number(member.value(QStringLiteral("total_points")))},
                           {QStringLiteral("preamt"), yuanIn(member.value(QStringLiteral("pre_amt_cents")))},
                           {QStringLiteral("receamt"), yuanIn(member.value(QStringLiteral("rece_amt_cents")))}};
    return Answer::ok(QJsonObject{{QStringLiteral("ClientInfo"), info}});
}

// Reached by two route spellings ("Client/GetClientInfoByClientId" and
// "Client/getClientInfoByClientId"); the answer is the same.
Answer getClientInfoByClientId(Context &c)
{
    const Row member = c.db.selectOne(MemberSelect + QStringLiteral(" WHERE c.client_id = ? AND c.contact_id = ?"),
                                      {c.text("ClientId"), c.store()});
    if (member.isEmpty())
        return Answer::fail(QStringLiteral("会员不存在"));
    return Answer::ok(QJsonArray{memberRecord(member)});
}

// Members whose card number, mobile number or name holds the key (an empty key lists
// them all), disabled ones too; the member whose card number is the key comes first.
Answer getClientInfoByPhoneOrCode(Context &c)
{
    const QString key = c.text("ClientKey");
    const QString pattern = likeContaining(key);
    const Rows rows = c.db.select(
        MemberSelect
            + QStringLiteral(" WHERE c.contact_id = ? AND (c.client_code %1 ? ESCAPE '\\' OR c.client_tel %1 ? ESCAPE '\\'"
                             " OR c.client_name %1 ? ESCAPE '\\')"
                             " ORDER BY CASE WHEN c.client_code = ? THEN 0 ELSE 1 END, c.client_code")
                  .arg(c.db.like()),
        QVariantList{c.store(), pattern, pattern, pattern, key});
    QJsonArray members;
    for (const Row &row : rows)
        members.append(memberRecord(row));
    return Answer::ok(members);
}

Answer judgeTheMicroIsOpen(Context &c)
{
    const Row store = storeRow(c.db, c.store());
    if (store.isEmpty())
        return Answer::fail(QStringLiteral("门店不存在"));
    return Answer::ok(QJsonObject{{QStringLiteral("IsOpen"), store.value(QStringLiteral("is_open_micro")).toInt() == 1}});
}

QString rateText(const QVariant &rate)
{
    return QString::number(number(rate), 'g', 6);
}

Answer getDefaultRank(Context &c)
{
    const Row rank = c.db.selectOne(QStringLiteral("SELECT rank_id, rank_name, discount_rate FROM member_rank"
                                                   " WHERE contact_id = ? ORDER BY is_default DESC, discount_rate DESC"
                                                   " LIMIT 1"),
                                    {c.store()});
    if (rank.isEmpty())
        return Answer::fail(QStringLiteral("门店没有会员等级"));
    return Answer::ok(QJsonObject{{QStringLiteral("RankId"), rank.value(QStringLiteral("rank_id")).toString()},
                                  {QStringLiteral("RankName"), rank.value(QStringLiteral("rank_name")).toString()},
                                  {QStringLiteral("DiscountRate"), rateText(rank.value(QStringLiteral("discount_rate")))}});
}

Answer getRankList(Context &c)
{
    const Rows rows = c.db.select(QStringLiteral("SELECT rank_id, rank_name, discount_rate FROM member_rank"
                                                 " WHERE contact_id = ? ORDER BY discount_rate DESC, rank_name"),
                                  {c.store()});
    QJsonArray ranks;
    for (const Row &rank : rows) {
        const QVariant rate = rank.value(QStringLiteral("discount_rate"));
        ranks.append(QJsonObject{{QStringLiteral("RankId"), rank.value(QStringLiteral("rank_id")).toString()},
                                 {QStringLiteral("RankName"), rank.value(QStringLiteral("rank_name")).toString()},
                                 {QStringLiteral("DiscountRateStr"), QString::number(number(rate), 'f', 2)},
                                 {QStringLiteral("DiscountRate"), rateText(rate)}});
    }
    return Answer::ok(ranks);
}

bool whole(const QString &text, const QString &pattern)
{
    return QRegularExpression(QStringLiteral("\\A(?:") + pattern + QStringLiteral(")\\z")).match(text).hasMatch();
}

bool nameAcceptable(const QString &name)
{
    for (const QChar ch : name) {
        const ushort u = ch.unicode();
        if (u >= 0x80 || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_')
            continue;
        return false;
    }
    return true;
}

// A birthday as the new-member form takes it: month "-" day, the day within its month.
bool birthdayAcceptable(const QString &birth)
{
    const QStringList parts = birth.split(QLatin1Char('-'));
    if (parts.size() != 2 || !whole(parts.at(0), QStringLiteral("\\d{1,2}")) || !whole(parts.at(1), QStringLiteral("\\d{1,2}")))
        return false;
    const int m = parts.at(0).toInt();
    const int d = parts.at(1).toInt();
    static const int longest[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m >= 1 && m <= 12 && d >= 1 && d <= longest[m - 1];
}

// A figure given as a JSON number or a number text; false when it is neither.
bool figure(const Context &c, const char *key, double *value)
{
    const QJsonValue v = c.params.value(QLatin1String(key));
    if (v.isDouble()) {
        *value = v.toDouble();
        return true;
    }
    if (!v.isString() || !whole(v.toString().trimmed(), QStringLiteral("\\d+(\\.\\d*)?")))
        return false;
    *value = v.toString().trimmed().toDouble();
    return true;
}

// exceptId: the member being edited ("" for a new one; a null text would match nobody).
bool cardTaken(Connection &db, const QString &contactId, const QString &code, const QString &exceptId)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM client WHERE contact_id = ? AND client_code = ?"
                                    " AND client_id <> ?"),
                     {contactId, code, exceptId})
               .toInt()
           > 0;
}

Answer addClientInfo(Context &c)
{
    const QString contactId = c.store();
    if (storeRow(c.db, contactId).isEmpty())
        return Answer::fail(QStringLiteral("门店不存在"));
    const QString code = c.text("ClientCode");
    const QString name = c.text("ClientName");
    const QString tel = c.text("ClientTel");
    if (code.isEmpty())
        return Answer::fail(QStringLiteral("请输入会员卡号"));
    if (!whole(code, QStringLiteral("[A-Za-z0-9]{1,30}")))
        return Answer::fail(QStringLiteral("请输入正确的会员卡号，正确的格式为字母数字组合"));
    if (name.isEmpty() || name.size() > 50)
        return Answer::fail(QStringLiteral("请输入会员姓名"));
    if (!nameAcceptable(name))
        return Answer::fail(QStringLiteral("姓名不能含有非法字符"));
    if (!whole(tel, QStringLiteral("\\d{0,20}")))
        return Answer::fail(QStringLiteral("请输入合法的位手机号"));
    const QString birth = c.text("ClientBirth");
    if (c.has("ClientBirth") && !birthdayAcceptable(birth))
        return Answer::fail(QStringLiteral("请输入正确的生日"));
    const int birthType = c.params.value(QStringLiteral("BirthType")).toInt() == 0 ? 0 : 1;
    const Row rank = c.db.selectOne(QStringLiteral("SELECT rank_id FROM member_rank WHERE rank_id = ? AND contact_id = ?"),
                                    {c.text("RankId"), contactId});
    if (rank.isEmpty())
        return Answer::fail(QStringLiteral("请选择会员等级"));
    double rate = 0;
    if (!figure(c, "DiscountRate", &rate) || rate < 0 || rate > 100)
        return Answer::fail(QStringLiteral("请输入合法的会员折扣，0~100"));
    double points = 0;
    if (!figure(c, "InitPoints", &points) || points > 1e9)
        return Answer::fail(QStringLiteral("请输入正确初始积分"));
    if (cardTaken(c.db, contactId, code, QStringLiteral("")))
        return Answer::fail(QStringLiteral("会员卡号已存在"));

    const QString id = newId();
    const QDateTime now = QDateTime::currentDateTime();
    c.db.exec(QStringLiteral("INSERT INTO client(client_id, contact_id, client_code, client_name, client_tel, rank_id,"
                             " discount_rate, client_remark, client_birth, birth_type, is_open_micro, client_state,"
                             " total_points, pre_amt_cents, rece_amt_cents, create_date, create_user_id)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, '', ?, ?, 0, 1, ?, 0, 0, ?, ?)"),
              {id, contactId, code, name, tel, rank.value(QStringLiteral("rank_id")), rate, birth, birthType, points,
               now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), c.text("CreateUserId")});
    return Answer::ok(QJsonObject{{QStringLiteral("ClientId"), id},
                                  {QStringLiteral("CreateDate"), now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))}},
                      id);
}

// A member is in use once a bill, a return or a top-up names it.
bool memberInUse(Connection &db, const QString &clientId)
{
    return db.scalar(QStringLiteral("SELECT (SELECT count(*) FROM sale_bill WHERE client_id = ?)"
                                    " + (SELECT count(*) FROM sale_return WHERE client_id = ?)"
                                    " + (SELECT count(*) FROM client_receive WHERE client_id = ?)"),
                     {clientId, clientId, clientId})
               .toInt()
           > 0;
}

Answer isUseOfClientId(Context &c)
{
    const QString clientId = c.text("ClientId");
    if (!storeMember(c.db, c.store(), clientId))
        return Answer::fail(QStringLiteral("会员不存在"));
    return Answer::ok(QJsonObject{{QStringLiteral("IsUse"), memberInUse(c.db, clientId)}});
}

Answer editInfo(Context &c)
{
    const QString clientId = c.text("ClientId");
    const Row member = c.db.selectOne(QStringLiteral("SELECT * FROM client WHERE client_id = ? AND ")
                                          + ofStore("contact_id"),
                                      {clientId, c.store(), c.store()});
    if (member.isEmpty())
        return Answer::fail(QStringLiteral("会员不存在"));
    const QString contactId = member.value(QStringLiteral("contact_id")).toString();
    const bool inUse = memberInUse(c.db, clientId);
    // A member in use keeps card number and points whatever the counter sends.
    QString code = member.value(QStringLiteral("client_code")).toString();
    double points = number(member.value(QStringLiteral("total_points")));
    if (!inUse) {
        code = c.text("ClientCode");
        if (!whole(code, QStringLiteral("[A-Za-z0-9]{1,30}")))
            return Answer::fail(QStringLiteral("请输入正确的会员卡号，正确的格式为字母数字组合"));
        if (cardTaken(c.db, contactId, code, clientId))
            return Answer::fail(QStringLiteral("会员卡号已存在"));
        if (!figure(c, "InitPoints", &points) || points > 1e9)
            return Answer::fail(QStringLiteral("请输入正确积分"));
    }
    const QString name = c.text("ClientName");
    if (name.isEmpty() || !nameAcceptable(name))
        return Answer::fail(QStringLiteral("姓名不能含有非法字符"));
    const QString tel = c.text("ClientTel");
    if (!whole(tel, QStringLiteral("\\d{0,20}")))
        return Answer::fail(QStringLiteral("请输入合法的位手机号"));
    double rate = 0;
    if (!figure(c, "Rate", &rate) || rate <= 0 || rate > 100)
        return Answer::fail(QStringLiteral("折扣格式不合法"));
    QVariant rankId = member.value(QStringLiteral("rank_id"));
    if (!c.text("RankId").isEmpty()) {
        const Row rank = c.db.selectOne(QStringLiteral("SELECT rank_id FROM member_rank WHERE rank_id = ? AND contact_id = ?"),
                                        {c.text("RankId"), contactId});
        if (rank.isEmpty())
            return Answer::fail(QStringLiteral("会员等级不存在"));
        rankId = rank.value(QStringLiteral("rank_id"));
    }
    const int birthType = c.params.value(QStringLiteral("BirthType")).toInt() == 0 ? 0 : 1;
    c.db.exec(QStringLiteral("UPDATE client SET client_code = ?, client_name = ?, client_tel = ?, rank_id = ?,"
                             " discount_rate = ?, client_birth = ?, birth_type = ?, total_points = ?"
                             " WHERE client_id = ? AND contact_id = ?"),
              {code, name, tel, rankId, rate, c.text("ClientBirth"), birthType, points, clientId, contactId});
    // A demo member whose birthday follows the calendar keeps the birthday given now.
    c.db.exec(QStringLiteral("DELETE FROM meta WHERE key = ?"), {QStringLiteral("birthday_today/") + clientId});
    return Answer::ok();
}


QJsonObject receiveAnswer(const QJsonObject &stored)
{
    QJsonObject answer{{QStringLiteral("ReceiveNo"), stored.value(QStringLiteral("ReceiveNo"))},
                       {QStringLiteral("ReceiveId"), stored.value(QStringLiteral("ReceiveId"))},
                       {QStringLiteral("CreateDate"), stored.value(QStringLiteral("CreateDate"))}};
    // The debt figures as booked, and the account the top-up left: the counter prints these,
    // not what it believed when it asked. A top-up stored before they were written has none.
    for (const char *key : {"Arrears", "RemainPreAmt", "arrearsRemainPreAmt", "Balance"}) {
        const QJsonValue v = stored.value(QLatin1String(key));
        if (!v.isUndefined())
            answer.insert(QLatin1String(key), v);
    }
    return answer;
}

// What a top-up of `added` cents does to a member whose account stood at `before` cents when
// it was booked: the debt it cleared first ("Arrears"), what it put on the account
// ("RemainPreAmt": the whole account when she owed nothing, else the money paid in) and what
// stays once the debt is cleared ("arrearsRemainPreAmt"), in the counter's meaning.
struct TopUpFigures {
    qint64 arrears = 0, remain = 0, arrearsRemain = 0, after = 0;
};

TopUpFigures topUpFigures(qint64 before, qint64 added)
{
    TopUpFigures f;
    f.after = before + added;
    if (before >= 0) {
        f.remain = f.after;
        return f;
    }
    f.arrears = -before;
    f.remain = added;
    f.arrearsRemain = f.after > 0 ? f.after : 0;
    return f;
}

// Stores a member top-up and puts it on the member's stored value: the balance becomes the
// balance stored here plus amount and gift, whatever the counter thinks remains. The debt
// figures are the office's own, from the account as it stands when the top-up is booked (another
// till may have sold to her since this one last read her): the counter's are not kept. A top-up carrying the counter's "ClientReceiveKey" is
// stored once per store and key: a repeat is answered with the stored top-up, another
// top-up under a used key is refused. One carrying "ClientSettleTime" (kept by the counter
// and posted late) is booked at that time, in the login period open when it lands; a time the
// office's clock says it cannot have been settled at is refused (a kept one's refusal recorded
// under its key). A top-up only adds to her account: her balance refuses none.
Answer addClientReceive(Context &c)
{
    const QString contactId = c.store();
    const QString userId = c.text("CreateUserId");
    const QString deviceId = c.text("DeviceId");
    const QString clientKey = c.text(wire::ReceiveKey).trimmed();
    const QString clientId = c.text("ClientId");

    // Everything the top-up is decided against, read at once under the store's lock.
    CounterDocument doc(c, userId, deviceId, "receive");
    if (!clientKey.isEmpty()) {
        doc.readKept(clientKey, "receive_client_key", "client_receive", "receive_id", "receive_json");
        doc.readRefusal(clientKey);
    }
    doc.readAccount(clientId);
    doc.read();

    const QString refused = doc.unknownCounter();
    if (!refused.isEmpty())
        return Answer::fail(refused);

    const QString digest = contentDigest(c.params);
    if (!doc.value("kept").isNull()) {
        if (doc.value("kept_digest").toString() != digest)
            return Answer::fail(QStringLiteral("充值单号已使用，内容与已保存的充值不同"));
        return Answer::ok(receiveAnswer(parsedJson(doc.value("kept"))));
    }
    const QString refusedBefore = doc.refusedBefore(digest);
    if (!refusedBefore.isEmpty())
        return Answer::fail(refusedBefore);

    if (!doc.memberFound())
        return Answer::fail(QStringLiteral("会员不存在"));
    double amount = 0;
    double gift = 0;
    if (!figure(c, "AmtCurReceive", &amount) || amount <= 0 || amount >= 1000000)
        return Answer::fail(QStringLiteral("充值金额不正确"));
    if (!figure(c, "FavAmt", &gift) || gift < 0 || gift >= 1000000)
        return Answer::fail(QStringLiteral("赠送金额不正确"));
    const int payWay = c.params.value(QStringLiteral("TopUpType")).toInt();
    if (payWay < 1 || payWay > 4)
        return Answer::fail(QStringLiteral("充值方式不正确"));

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
    const int receiveNumber = doc.nextNumber();

    // Cents, as the counter shows them.
    const qint64 added = cents(amount) + cents(gift);
    const TopUpFigures booked = topUpFigures(doc.balance(), added);
    doc.moveAccount(added, 0);

    QJsonObject stored = c.params;
    const QString receiveId = doc.documentId();
    stored.insert(QStringLiteral("ReceiveId"), receiveId);
    stored.insert(QStringLiteral("ReceiveNo"), wire::printedNumber(wire::TopUpDocument, day, receiveNumber));
    stored.insert(QStringLiteral("CreateDate"), doc.settled().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    stored.insert(QStringLiteral("Arrears"), yuan(booked.arrears));
    stored.insert(QStringLiteral("RemainPreAmt"), yuan(booked.remain));
    stored.insert(QStringLiteral("arrearsRemainPreAmt"), yuan(booked.arrearsRemain));
    stored.insert(QStringLiteral("Balance"), yuan(booked.after));
    doc.writes.add(QStringLiteral("INSERT INTO client_receive(receive_id, receive_no, contact_id, sob_id, client_id,"
                                  " amt_cur_receive_cents, fav_amt_cents, top_up_type, device_id, create_user_id, shift_id,"
                                  " create_date, receive_json, arrears_cents, remain_pre_amt_cents,"
                                  " arrears_remain_pre_amt_cents, book_seq, booked_at)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %1, ?)")
                       .arg(doc.bookingPlace()),
                   {receiveId, stored.value(QStringLiteral("ReceiveNo")).toString(), contactId, c.text("SOBId"), clientId,
                    cents(amount), cents(gift), payWay, deviceId, userId, shiftId,
                    doc.settled().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), compactJson(stored), booked.arrears,
                    booked.remain, booked.arrearsRemain, doc.bookedAt()});
    if (!clientKey.isEmpty())
        doc.writes.add(QStringLiteral("INSERT INTO receive_client_key(contact_id, client_key, receive_id, content_digest)"
                                      " VALUES (?, ?, ?, ?)"),
                       {contactId, clientKey, receiveId, digest});
    doc.book();
    return Answer::ok(receiveAnswer(stored));
}

} // namespace

void refreshDemoBirthdays(Connection &db)
{
    const QDate today = QDate::currentDate();
    const QString birth = QStringLiteral("%1-%2").arg(today.month()).arg(today.day());
    for (const Row &row : db.select(QStringLiteral("SELECT value FROM meta WHERE substr(key, 1, 15) = 'birthday_today/'")))
        db.exec(QStringLiteral("UPDATE client SET client_birth = ?, birth_type = 0 WHERE client_id = ?"),
                {birth, row.value(QStringLiteral("value"))});
}

void addMemberRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        answer(StandIn::ClientPoint, getClientInfo, false, SuccessForm::Boolean),
        answer(wire::request::GetClientInfoByClientId, getClientInfoByClientId, false, SuccessForm::Text),
        answer(wire::request::GetClientInfoByPhoneOrCode, getClientInfoByPhoneOrCode, false, SuccessForm::Text),
        answer(wire::request::JudgeTheMicroIsOpen, judgeTheMicroIsOpen, false, SuccessForm::Text),
        answer(wire::request::GetDefaultRank, getDefaultRank, false, SuccessForm::Text),
        answer(wire::request::GetRankList, getRankList, false, SuccessForm::Text),
        answer(wire::request::AddClientInfo, addClientInfo, true, SuccessForm::Text),
        answer(wire::request::IsUseOfClientId, isUseOfClientId, false, SuccessForm::Text),
        answer(wire::request::EditInfo, editInfo, true, SuccessForm::Text),
        answer(wire::TopUpDocument, addClientReceive, true, SuccessForm::Text)});
}

} // namespace bo
