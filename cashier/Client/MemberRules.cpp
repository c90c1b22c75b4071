#include "Client/MemberRules.h"

#include "Common.h"
#include "ReplyNumber.h"
#include "StringUtil.h"
#include "Ledger/MemberAccount.h"
#include "SolarToLunar.h"

#include <QJsonArray>
#include <QJsonValue>

namespace MemberRules {

namespace {

bool allDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

Refusal refuse(const QString &message, const QString &focus = QString(), bool selectAll = false)
{
    return Refusal{message, focus, selectAll};
}

} // namespace

double rateOf(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    if (!value.isDouble())
        return 100.0;
    return readRate(value).value_or(100.0);
}

std::optional<double> readRate(const QJsonValue &value)
{
    const std::optional<double> rate = ReplyNumber::read(value, ReplyNumber::NotNegative);
    if (!rate || *rate > 100.0)
        return std::nullopt;
    return rate;
}

bool readMemberRates(QJsonObject *reply)
{
    const QJsonValue data = reply->value(QStringLiteral("Data"));
    if (!data.isArray())
        return true;   // no member at all: the look-up's own reading
    // Written into a new array: replacing members one by one in place costs several times
    // more on an answer of thousands.
    QJsonArray members;
    for (const QJsonValue &value : data.toArray()) {
        QJsonObject member = value.toObject();
        const std::optional<double> rate = readRate(member.value(QStringLiteral("DiscountRate")));
        if (!rate)
            return false;
        member.insert(QStringLiteral("DiscountRate"), *rate);
        members.append(member);
    }
    reply->insert(QStringLiteral("Data"), members);
    return true;
}

QString unreadableRateMessage()
{
    return QStringLiteral("会员折扣率数据异常");
}

QString rankRateText(const QJsonObject &rank)
{
    const std::optional<double> rate = readRate(rank.value(QStringLiteral("DiscountRate")));
    return rate ? QString::number(*rate, 'g', 10) : QString();
}

QString todayText(int birthType, const QDate &today)
{
    if (birthType == 0)
        return QStringLiteral("%1-%2").arg(today.month()).arg(today.day());
    SolarToLunar lunar;
    return lunar.lunarTextOf(today);
}

bool isBirthday(const QString &clientBirth, int birthType, const QDate &today)
{
    return !clientBirth.isEmpty() && clientBirth == todayText(birthType, today);
}

bool isNameAcceptable(const QString &name)
{
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u >= 0x80)
            continue;
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_')
            continue;
        return false;
    }
    return true;
}

bool isPhoneAcceptable(const QString &phone)
{
    return allDigits(phone);
}

bool isPointsAcceptable(const QString &points)
{
    if (!Common::validatorNum1(points))
        return false;
    bool ok = false;
    const double value = points.toDouble(&ok);
    return ok && value >= 0.0 && value < ReplyNumber::Bound;
}

bool isNewBirthdayValid(const QString &month, const QString &day)
{
    if (!Common::validatorNum(month) || !Common::validatorNum(day))
        return false;
    const int m = month.toInt();
    const int d = day.toInt();
    if (m < 1 || d < 1 || m > 12)
        return false;
    const QString key = QStringLiteral(",%1,").arg(m);
    if (QStringLiteral(",1,3,5,7,8,10,12,").contains(key))
        return d <= 31;
    if (QStringLiteral(",4,6,9,11,").contains(key))
        return d <= 30;
    return d <= 29;
}

Refusal checkNewMember(const NewMember &in)
{
    if (in.cardNo.isEmpty())
        return refuse(QStringLiteral("请输入会员卡号"), QStringLiteral("cardNo"));
    if (!Common::validatorNumOrLetter(in.cardNo))
        return refuse(QStringLiteral("请输入正确的会员卡号，正确的格式为字母数字组合"), QStringLiteral("cardNo"));
    if (in.name.isEmpty())
        return refuse(QStringLiteral("请输入会员姓名"), QStringLiteral("Name"));
    if (!isNameAcceptable(in.name))
        return refuse(QStringLiteral("姓名不能含有非法字符"));
    // The same test as the editing form's: a number the form takes it can also save later.
    if (!isPhoneAcceptable(in.tel))
        return refuse(QStringLiteral("请输入合法的位手机号"), QStringLiteral("Tel"));
    if (!in.month.isEmpty() && !in.day.isEmpty() && !isNewBirthdayValid(in.month, in.day))
        return refuse(QStringLiteral("请输入正确的生日"), QStringLiteral("month"));
    if (in.rankId.isEmpty())
        return refuse(QStringLiteral("请选择会员等级"), QStringLiteral("discount"));
    if (in.discount.isEmpty())
        return refuse(QStringLiteral("请输入会员折扣"), QStringLiteral("discount"));
    const double discount = in.discount.toDouble();
    if (discount > 100.0 || discount < 0.0)
        return refuse(QStringLiteral("请输入合法的会员折扣，0~100"), QStringLiteral("discount"));
    if (!Common::validatorNum(in.initPoints))
        return refuse(QStringLiteral("请输入正确初始积分"), QStringLiteral("initCount"));
    if (!Common::validatorMoney(in.initPoints))
        return refuse(QStringLiteral("请输入正确初始积分，不能超过10亿"), QStringLiteral("initCount"));
    return Refusal();
}

QJsonObject newMemberRequest(const NewMember &in, const QString &contactId, const QString &sobId,
                             const QString &userId)
{
    QJsonObject request{{QStringLiteral("ContactId"), contactId},
                        {QStringLiteral("SOBId"), sobId},
                        {QStringLiteral("Type"), QStringLiteral("2")},
                        {QStringLiteral("ClientCode"), in.cardNo},
                        {QStringLiteral("ClientName"), in.name},
                        {QStringLiteral("ClientTel"), in.tel},
                        {QStringLiteral("BirthType"), in.birthType},
                        {QStringLiteral("RankId"), in.rankId},
                        {QStringLiteral("DiscountRate"), in.discount},
                        {QStringLiteral("InitPoints"), in.initPoints},
                        {QStringLiteral("CreateUserId"), userId}};
    if (!in.month.isEmpty() && !in.day.isEmpty())
        request.insert(QStringLiteral("ClientBirth"), in.month + QLatin1Char('-') + in.day);
    return request;
}

Refusal checkMemberEdit(const MemberEdit &in)
{
    if (in.cardUnlocked) {
        if (in.card.isEmpty())
            return refuse(QStringLiteral("请输入会员卡号"), QStringLiteral("id"));
        if (!Common::validatorNumOrLetter(in.card))
            return refuse(QStringLiteral("请输入正确的会员卡号，正确的格式为字母数字组合"), QStringLiteral("id"));
    }
    if (!isNameAcceptable(in.name))
        return refuse(QStringLiteral("姓名不能含有非法字符"));
    if (!isPhoneAcceptable(in.tel))
        return refuse(QStringLiteral("请输入合法的位手机号"));
    if (!in.month.isEmpty() || !in.day.isEmpty()) {
        const int m = in.month.toInt();
        const int d = in.day.toInt();
        if (m < 1 || m > 12 || d < 1 || d > 31 || !allDigits(in.month) || !allDigits(in.day))
            return refuse(QStringLiteral("请输入合法的生日日期"));
    }
    if (in.discount.isEmpty())
        return refuse(QStringLiteral("折扣率不能为空"), QStringLiteral("disRate"));
    if (!Common::validatorNum1(in.discount))
        return refuse(QStringLiteral("折扣率必须为数字"), QStringLiteral("disRate"), true);
    const double rate = in.discount.toDouble();
    if (rate == 0.0)
        return refuse(QStringLiteral("折扣率不能为0"));
    if (rate > 100.0 || rate < 0.0)
        return refuse(QStringLiteral("折扣格式不合法"));
    for (const QChar c : in.discount)
        if (!c.isDigit() && c != QLatin1Char('.'))
            return refuse(QStringLiteral("折扣格式不合法"));
    if (in.name.isEmpty())
        return refuse(QStringLiteral("必填项不能为空"));
    // Points that do not read would be posted as 0 and wipe the member's points.
    if (!isPointsAcceptable(in.points))
        return refuse(QStringLiteral("请输入正确积分"), QStringLiteral("txpoint"));
    return Refusal();
}

QJsonObject memberEditRecord(const MemberEdit &in)
{
    QString birth = in.month + QLatin1Char('-') + in.day;
    if (birth == QLatin1String("-"))
        birth.clear();
    return QJsonObject{{QStringLiteral("ClientId"), in.clientId},
                       {QStringLiteral("ClientName"), in.name},
                       {QStringLiteral("ClientCode"), in.cardUnlocked ? in.card : in.loadedCard},
                       {QStringLiteral("ClientBirth"), birth},
                       {QStringLiteral("BirthType"), in.birthType},
                       {QStringLiteral("ClientTel"), in.tel},
                       {QStringLiteral("RankId"), in.rankId},
                       {QStringLiteral("Rate"), in.discount.toDouble()},
                       {QStringLiteral("InitPoints"), in.points.toDouble()}};
}

namespace {

// The answer names this member (whoever wrote her figures).
bool namesMember(const QJsonObject &reply, const QString &clientId)
{
    const QJsonValue success = reply.value(QStringLiteral("IsSuccess"));
    if (!success.isBool() || !success.toBool() || clientId.isEmpty())
        return false;
    const QJsonValue asked = reply.value(QStringLiteral("Data")).toObject()
                                 .value(QStringLiteral("ClientInfo")).toObject()
                                 .value(QStringLiteral("ClientId"));
    return asked.isString() && asked.toString() == clientId;
}

bool fromTillCopy(const QJsonObject &reply)
{
    const QLatin1String flag("FromTillCopy");
    return reply.value(flag).toBool()
           || reply.value(QStringLiteral("Data")).toObject().value(QStringLiteral("ClientInfo")).toObject()
                  .value(flag).toBool();
}

} // namespace

bool isPointsAnswerFor(const QJsonObject &reply, const QString &clientId)
{
    // The till's copy answers while the office is away with her name and zeros: zeros it does
    // not know, never her account.
    return namesMember(reply, clientId) && !fromTillCopy(reply);
}

bool isTillCopyAnswerFor(const QJsonObject &reply, const QString &clientId)
{
    return namesMember(reply, clientId) && fromTillCopy(reply);
}

namespace {

double accountFigure(const QJsonObject &reply, const char *key)
{
    const QJsonObject info = reply.value(QStringLiteral("Data")).toObject()
                                 .value(QStringLiteral("ClientInfo")).toObject();
    return ReplyNumber::optionalField(info, QLatin1String(key), 0.0, ReplyNumber::AnySign).value_or(0.0);
}

} // namespace

double counterAccountOf(const QJsonObject &reply, double heldByLedger)
{
    return MemberAccount::counterAccount(accountFigure(reply, "preamt") - accountFigure(reply, "receamt"),
                                         heldByLedger);
}

QString lookUpFailureCause(const QJsonObject &reply, bool reachable)
{
    if (ServerReply::reachOf(StringUtil::QJsonToQString(reply), reachable) == ServerReply::Reach::Refused)
        return reply.value(QStringLiteral("Message")).toString().trimmed();
    return QStringLiteral("无法连接后台");
}

PointsAndBalance pointsAndBalance(const QJsonObject &reply, double heldByLedger)
{
    PointsAndBalance result;
    result.points = Common::formatNumberByDigit(accountFigure(reply, "totalpoints"), 0);
    const double balance = counterAccountOf(reply, heldByLedger);
    if (balance >= 0.0) {
        result.balanceType = 1;
        result.title = QStringLiteral("余额");
        result.amount = Common::formatNumber(balance);
    } else {
        result.balanceType = 2;
        result.title = QStringLiteral("欠款");
        result.amount = Common::formatNumber(-balance);
    }
    return result;
}

} // namespace MemberRules
