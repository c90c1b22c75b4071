#include "Client/TopUpRules.h"

#include "Common.h"
#include "MoneyRules/CheckoutMath.h"
#include "ReplyNumber.h"

namespace TopUpRules {

namespace {

double money(double value)
{
    return CheckoutMath::money(value);
}

QString moneyText(double value)
{
    return Common::formatNumber(value);
}

} // namespace

QString questionPayName(int payWay)
{
    switch (payWay) {
    case BankCard: return QStringLiteral("  银联卡");
    case Alipay: return QStringLiteral("  支付宝");
    case WeChatPay: return QStringLiteral("  微信");
    default: return QStringLiteral("  现金");
    }
}

QString receiptPayName(int payWay)
{
    switch (payWay) {
    case BankCard: return QStringLiteral("银联卡");
    case Alipay: return QStringLiteral("支付宝");
    case WeChatPay: return QStringLiteral("微信");
    default: return QStringLiteral("现金");
    }
}

double balanceOf(const QJsonValue &value)
{
    return value.isString() ? money(CheckoutMath::readNumber(value.toString())) : 0.0;
}

double TopUp::after() const
{
    return money(balance + amount + gift);
}

double TopUp::remainAmt() const
{
    return after() >= 0 ? after() : 0.0;
}

double TopUp::remainArrears() const
{
    return after() < 0 ? money(-after()) : 0.0;
}

QJsonObject debtKeys(const TopUp &t)
{
    if (t.balance >= 0)
        return QJsonObject{{QStringLiteral("Arrears"), 0},
                           {QStringLiteral("RemainPreAmt"), t.after()},
                           {QStringLiteral("arrearsRemainPreAmt"), 0}};
    return QJsonObject{{QStringLiteral("Arrears"), money(-t.balance)},
                       {QStringLiteral("RemainPreAmt"), money(t.amount + t.gift)},
                       {QStringLiteral("arrearsRemainPreAmt"), t.after() > 0 ? t.after() : 0.0}};
}

TopUp asBooked(const TopUp &t, const QJsonObject &replyData)
{
    const QJsonValue left = replyData.value(QStringLiteral("Balance"));
    if (left.isUndefined() || left.isNull())
        return t;
    const std::optional<double> after = ReplyNumber::read(left, ReplyNumber::AnySign);
    if (!after)
        return t;
    TopUp booked = t;
    booked.balance = money(*after - t.amount - t.gift);
    return booked;
}

QString question(const TopUp &t, const QString &shownName, const QString &amountText,
                 const QString &giftText, int payWay, QJsonObject *message)
{
    const QJsonObject panel{{QStringLiteral("save"), t.amount}, {QStringLiteral("gift"), t.gift}};
    *message = QJsonObject();
    if (t.balance >= 0) {
        *message = panel;
        return QStringLiteral("确认为会员 ") + shownName + questionPayName(payWay) + QStringLiteral("充值") + amountText
            + QStringLiteral("元，赠送") + giftText + QStringLiteral("元？");
    }
    const QString debt = QStringLiteral("会员 ") + shownName + QStringLiteral(" 欠款") + moneyText(-t.balance)
        + QStringLiteral("元，本次充值将做抵消，");
    if (t.after() < 0) {
        *message = panel;
        return debt + QStringLiteral("抵消后该会员剩余欠款为") + moneyText(-t.after()) + QStringLiteral("元，是否确认？");
    }
    return debt + QStringLiteral("抵消后该会员余额为") + moneyText(t.after()) + QStringLiteral("元，是否确认？");
}

InputError checkInput(const QString &amountText, const QString &giftText)
{
    const QString amountTrimmed = amountText.trimmed();
    const QString giftTrimmed = giftText.trimmed();
    const double amount = amountText.toDouble();
    const double gift = giftText.toDouble();
    if (amountTrimmed.isEmpty())
        return {QStringLiteral("充值金额不能为空！"), 0};
    if (giftTrimmed.isEmpty())
        return {QStringLiteral("赠送金额必须为数字！"), 1};
    if (!Common::validatorNum1(amountTrimmed))
        return {QStringLiteral("请输入正确的充值金额！"), 0};
    if (!Common::validatorNum1(giftTrimmed))
        return {QStringLiteral("请输入正确的赠送金额！"), 1};
    if (amount <= 0)
        return {QStringLiteral("充值金额必须大于0！"), 0};
    if (amount >= 1000000)
        return {QStringLiteral("充值金额必须小于1000000！"), 0};
    if (gift >= 1000000)
        return {QStringLiteral("赠送金额必须小于1000000！"), 1};
    return {};
}

QJsonObject request(const Counter &counter, const QString &clientId, const TopUp &t, int payWay)
{
    QJsonObject r{{QStringLiteral("ContactId"), counter.contactId},
                  {QStringLiteral("SOBId"), counter.sobId},
                  {QStringLiteral("Type"), QStringLiteral("2")},
                  {QStringLiteral("ClientId"), clientId},
                  {QStringLiteral("AmtCurReceive"), t.amount},
                  {QStringLiteral("FavAmt"), t.gift},
                  {QStringLiteral("CreateUserId"), counter.userId},
                  {QStringLiteral("TopUpType"), payWay},
                  {QStringLiteral("DeviceId"), counter.deviceId}};
    const QJsonObject debt = debtKeys(t);
    for (auto it = debt.begin(); it != debt.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

QJsonObject receipt(QJsonObject request, const QJsonObject &replyData, const QString &shownCode,
                    const QString &shownName, int payWay, const TopUp &t, const QJsonObject &printSet)
{
    request.insert(QStringLiteral("ClientCode"), shownCode);
    request.insert(QStringLiteral("ClientName"), shownName);
    request.insert(QStringLiteral("ReceiveNo"), replyData.value(QStringLiteral("ReceiveNo")).toString());
    request.insert(QStringLiteral("CreateDate"), replyData.value(QStringLiteral("CreateDate")).toString());
    request.insert(QStringLiteral("AccountName"), receiptPayName(payWay));
    if (printSet.isEmpty())
        return request;
    request.insert(QStringLiteral("PrintSet"), printSet);
    request.insert(QStringLiteral("BillType"), 3);
    if (replyData.value(QStringLiteral("AccountPending")).toBool()) {
        request.insert(QStringLiteral("AccountPending"), true);
        return request;
    }
    request.insert(QStringLiteral("RemainAmt"), t.remainAmt());
    request.insert(QStringLiteral("RemainArrears"), t.remainArrears());
    return request;
}

QJsonObject weChatNotice(const QJsonObject &replyData, const QString &clientId, double points,
                         const QString &amountText, const QString &giftText, const TopUp &t)
{
    return QJsonObject{{QStringLiteral("Type"), 4},
                       {QStringLiteral("BusinessId"), replyData.value(QStringLiteral("ReceiveId")).toString()},
                       {QStringLiteral("BusinessNo"), replyData.value(QStringLiteral("ReceiveNo")).toString()},
                       {QStringLiteral("ClientId"), clientId},
                       {QStringLiteral("TotalPoints"), points},
                       {QStringLiteral("Amt"), amountText},
                       {QStringLiteral("GivingAmt"), giftText},
                       {QStringLiteral("RemainAmt"), t.remainAmt()},
                       {QStringLiteral("RemainArrears"), t.remainArrears()},
                       {QStringLiteral("RemainTotalPoints"), points}};
}

QJsonObject smsNotice(const QJsonObject &replyData, const Counter &counter, const QString &clientId,
                      const QString &amountText, const QString &giftText, const TopUp &t)
{
    return QJsonObject{
        {QStringLiteral("Type"), 4},
        {QStringLiteral("BusiDate"),
         replyData.value(QStringLiteral("CreateDate")).toString().replace(QLatin1Char('T'), QLatin1Char(' '))},
        {QStringLiteral("ContactId"), counter.contactId},
        {QStringLiteral("SOBId"), counter.sobId},
        {QStringLiteral("ClientId"), clientId},
        {QStringLiteral("UserId"), counter.userId},
        {QStringLiteral("Points"), 0},
        {QStringLiteral("Amt"), amountText},
        {QStringLiteral("GivingAmt"), giftText},
        {QStringLiteral("Balance"), t.remainAmt()},
        {QStringLiteral("ReturnCount"), 0}};
}

QJsonObject savedResult(const QString &clientId, const TopUp &t)
{
    return QJsonObject{{QStringLiteral("save"), t.amount},
                       {QStringLiteral("gift"), t.gift},
                       {QStringLiteral("id"), clientId},
                       {QStringLiteral("state"), true},
                       {QStringLiteral("Balance"), t.after()}};
}

QJsonObject failedResult(double balance)
{
    return QJsonObject{{QStringLiteral("state"), false}, {QStringLiteral("Balance"), balance}};
}

} // namespace TopUpRules
