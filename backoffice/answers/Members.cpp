// Members.
#include "BoRoutes.h"

namespace bo {

namespace {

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

} // namespace

void addMemberRoutes(std::vector<Route> &table)
{
    table.insert(table.end(), {Route{StandInService, "getClientInfo", getClientInfo, false, SuccessForm::Text}});
}

} // namespace bo
