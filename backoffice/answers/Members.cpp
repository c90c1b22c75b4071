// Members.
#include "BoRoutes.h"

#include <QJsonArray>

namespace bo {

namespace {

// A member as the look-ups hand it out. The stored value is kept as what was paid in
// (pre_amt) and what is owed (rece_amt); "PreAmt" is the balance, negative when the member
// owes.
QJsonObject memberRecord(const Row &row)
{
    const double paidIn = number(row.value(QStringLiteral("pre_amt")));
    const double owed = number(row.value(QStringLiteral("rece_amt")));
    const double balance = paidIn - owed;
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
        QStringLiteral("SELECT total_points, pre_amt, rece_amt FROM client WHERE client_id = ?"),
        {c.text("ClientId")});
    if (member.isEmpty())
        return Answer::fail(QStringLiteral("会员不存在"));
    const QJsonObject info{{QStringLiteral("totalpoints"), number(member.value(QStringLiteral("total_points")))},
                           {QStringLiteral("preamt"), number(member.value(QStringLiteral("pre_amt")))},
                           {QStringLiteral("receamt"), number(member.value(QStringLiteral("rece_amt")))}};
    return Answer::ok(QJsonObject{{QStringLiteral("ClientInfo"), info}});
}

// Reached by two route spellings ("Client/GetClientInfoByClientId" and
// "Client/getClientInfoByClientId"); the answer is the same.
Answer getClientInfoByClientId(Context &c)
{
    const Row member = c.db.selectOne(MemberSelect + QStringLiteral(" WHERE c.client_id = ? AND c.contact_id = ?"),
                                      {c.text("ClientId"), c.text("ContactId")});
    if (member.isEmpty())
        return Answer::fail(QStringLiteral("会员不存在"));
    return Answer::ok(QJsonArray{memberRecord(member)});
}

} // namespace

void addMemberRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {
        Route{StandInService, "getClientInfo", getClientInfo, false, SuccessForm::Text},
        Route{"WSClient", "getClientInfoByClientId", getClientInfoByClientId, false, SuccessForm::Text}});
}

} // namespace bo
