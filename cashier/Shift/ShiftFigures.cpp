#include "ShiftFigures.h"

#include "ReplyNumber.h"
#include "StringUtil.h"

#include <QJsonArray>
#include <cmath>

namespace ShiftFigures {

namespace {

const QString Fonts = QStringLiteral("font-family:\"微软雅黑\",\"宋体\";");

qint64 cents(const QJsonObject &data, const char *key)
{
    return centsOf(data.value(QLatin1String(key)).toDouble());
}

} // namespace

qint64 centsOf(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    return std::llround(amount * 100.0);
}

QString moneyText(qint64 cents)
{
    const qint64 whole = (cents < 0 ? -cents : cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

Summary readSummary(const QJsonValue &record)
{
    using namespace ReplyNumber;
    Summary s;
    if (!record.isObject()) {
        s.unreadable = QStringLiteral("Data");
        return s;
    }
    QJsonObject data = record.toObject();
    s.unreadable = readFigures(data,
                               {{"CashAmt", true, AnySign},        {"BankAmt", false, AnySign},
                                {"PreAmt", false, AnySign},        {"AlipayAmt", false, AnySign},
                                {"WeChatAmt", false, AnySign},     {"TotalAmt", false, AnySign},
                                {"SaleCount", false, NotNegative}, {"ReturnCount", false, NotNegative},
                                {"FAReceAmt", false, NotNegative}, {"ReturnTotalAmt", false, NotNegative},
                                {"ClientTopUpAmt", false, NotNegative}, {"ClientGivingAmt", false, NotNegative},
                                {"PreCashAmt", false, AnySign},    {"PreBankAmt", false, AnySign},
                                {"PreAlipayAmt", false, AnySign},  {"PreWeChatAmt", false, AnySign}},
                               &data, LeaveMissing);
    const QJsonValue detail = data.value(QStringLiteral("PreDetail"));
    if (s.unreadable.isEmpty() && !detail.isUndefined() && !detail.isNull() && !detail.isArray())
        s.unreadable = QStringLiteral("PreDetail");
    // Documents left out are named, or the figures are not to be trusted as they stand.
    const QJsonValue unread = data.value(QStringLiteral("UnreadBills"));
    if (s.unreadable.isEmpty() && !unread.isUndefined() && !unread.isNull()) {
        if (!unread.isArray())
            s.unreadable = QStringLiteral("UnreadBills");
        for (const QJsonValue &entry : unread.toArray()) {
            if (!entry.isString()) {
                s.unreadable = QStringLiteral("UnreadBills");
                break;
            }
            if (!entry.toString().trimmed().isEmpty())
                s.unreadBills << entry.toString().trimmed();
        }
    }
    qint64 preDetailCash = 0;
    for (const QJsonValue &entry : detail.toArray()) {
        if (!s.unreadable.isEmpty())
            break;
        QJsonObject e = entry.toObject();
        const QString bad = readFigures(e, {{"AccountType", false, NotNegative}, {"AmtCurReceive", false, AnySign}}, &e);
        if (!bad.isEmpty())
            s.unreadable = QStringLiteral("PreDetail.") + bad;
        else if (e.value(QStringLiteral("AccountType")).toDouble() == 1.0)
            preDetailCash += cents(e, "AmtCurReceive");
    }
    if (!s.unreadable.isEmpty())
        return s;
    s.loaded = true;
    s.startDate = data.value(QStringLiteral("StartDate")).toString();
    s.endDate = data.value(QStringLiteral("EndDate")).toString();
    s.saleCount = cents(data, "SaleCount") / 100;
    s.returnCount = cents(data, "ReturnCount") / 100;
    s.saleAmt = cents(data, "FAReceAmt");
    s.cash = cents(data, "CashAmt");
    s.bank = cents(data, "BankAmt");
    s.value = cents(data, "PreAmt");
    s.alipay = cents(data, "AlipayAmt");
    s.wechat = cents(data, "WeChatAmt");
    s.total = cents(data, "TotalAmt");
    s.returnTotal = cents(data, "ReturnTotalAmt");
    s.topUp = cents(data, "ClientTopUpAmt");
    const QJsonValue topUp = record.toObject().value(QStringLiteral("ClientTopUpAmt"));
    s.hasTopUpAmt = !topUp.isUndefined() && !topUp.isNull();
    s.gift = cents(data, "ClientGivingAmt");
    s.preCash = cents(data, "PreCashAmt");
    s.preBank = cents(data, "PreBankAmt");
    s.preAlipay = cents(data, "PreAlipayAmt");
    s.preWechat = cents(data, "PreWeChatAmt");
    s.preDetailCash = preDetailCash;
    return s;
}

QString summaryFailure(const QJsonObject &reply, const Summary &s, const QString &cause)
{
    if (!ServerReply::isSuccess(reply)) {
        const QString message = reply.value(QStringLiteral("Message")).toString().trimmed();
        if (!message.isEmpty())
            return message;
        return cause.trimmed().isEmpty() ? QStringLiteral("交班数据加载失败，请检查网络后重试")
                                         : QStringLiteral("交班数据加载失败：") + cause;
    }
    if (!s.loaded)
        return QStringLiteral("交班数据异常，请稍后重试");
    return QString();
}

QString unreadNote(const Summary &s)
{
    if (s.unreadBills.isEmpty())
        return QString();
    return QStringLiteral("以下单据无法读取，未计入：") + s.unreadBills.join(QStringLiteral("、"));
}

int shareOf(qint64 part, qint64 whole)
{
    if (part == 0 || whole == 0)
        return 0;
    if (part == whole)
        return 10000;
    // Rounded half up in whole hundredths, without going through a double.
    const qint64 doubled = 2 * part * 10000 / whole;
    return int((doubled + (doubled >= 0 ? 1 : -1)) / 2);
}

Shares topUpShares(const Summary &s)
{
    Shares shares;
    if (s.preCash < 0 || s.preBank < 0 || s.preAlipay < 0 || s.preWechat < 0) {
        shares.shown = false;
        return shares;
    }
    shares.cash = shareOf(s.preCash, s.topUp);
    shares.bank = shareOf(s.preBank, s.topUp);
    shares.alipay = shareOf(s.preAlipay, s.topUp);
    shares.wechat = shareOf(s.preWechat, s.topUp);
    if (shares.cash || shares.bank || shares.alipay || shares.wechat)
        shares.bank = 10000 - shares.cash - shares.alipay - shares.wechat;
    return shares;
}

QString percentText(int hundredths)
{
    const QString general = QString::number(hundredths / 100.0, 'g', 6);
    const int dot = general.indexOf(QLatin1Char('.'));
    return (dot < 0 ? general : general.left(dot + 2)) + QLatin1Char('%');
}

PayTiles payTiles(const Summary &s, bool alipayOn, bool wechatOn)
{
    PayTiles t;
    t.alipay = alipayOn || s.alipay > 0;
    t.wechat = wechatOn || s.wechat > 0;
    t.alipayTopUp = alipayOn || s.preAlipay > 0;
    t.wechatTopUp = wechatOn || s.preWechat > 0;
    return t;
}

QJsonObject shiftReceipt(const Summary &s, bool memberStore, const PayTiles &tiles, const QJsonObject &printSet)
{
    const auto when = [](bool shown, qint64 cents) { return shown ? moneyText(cents) : QString(); };
    QJsonObject r;
    r.insert(QStringLiteral("BillType"), 5);
    r.insert(QStringLiteral("Begin"), s.startDate);
    r.insert(QStringLiteral("End"), s.endDate);
    r.insert(QStringLiteral("Cash"), moneyText(s.cash));
    r.insert(QStringLiteral("Bank"), moneyText(s.bank));
    r.insert(QStringLiteral("Value"), when(memberStore, s.value));
    r.insert(QStringLiteral("Alipay"), when(tiles.alipay, s.alipay));
    r.insert(QStringLiteral("Wechat"), when(tiles.wechat, s.wechat));
    r.insert(QStringLiteral("TotalAmt"), moneyText(s.total));
    r.insert(QStringLiteral("Save"), when(memberStore, s.topUp));
    r.insert(QStringLiteral("Gift"), when(memberStore, s.gift));
    r.insert(QStringLiteral("CashSave"), when(memberStore, s.preCash));
    r.insert(QStringLiteral("BankSave"), when(memberStore, s.preBank));
    r.insert(QStringLiteral("AlipaySave"), when(memberStore && tiles.alipayTopUp, s.preAlipay));
    r.insert(QStringLiteral("WechatSave"), when(memberStore && tiles.wechatTopUp, s.preWechat));
    r.insert(QStringLiteral("TotalCash"), moneyText(s.totalCash()));
    r.insert(QStringLiteral("UnreadBills"), QJsonArray::fromStringList(s.unreadBills));
    r.insert(QStringLiteral("PrintSet"), printSet);
    return r;
}

QJsonObject handoverParams(const Summary &s, const QString &deviceId, const QString &userId)
{
    QJsonObject p;
    p.insert(QStringLiteral("DeviceId"), deviceId);
    p.insert(QStringLiteral("Type"), QStringLiteral("2"));
    p.insert(QStringLiteral("UserId"), userId);
    p.insert(QStringLiteral("TotalCashAmt"), double(s.totalCash()) / 100.0);
    p.insert(QStringLiteral("RechargeAmt"), s.hasTopUpAmt ? QJsonValue(double(s.topUp) / 100.0) : QJsonValue());
    return p;
}

QString shiftValueStyle(const QString &text)
{
    return (text.length() <= 14 ? QStringLiteral("font-size:26px;") : QStringLiteral("font-size:22px;"))
           + QStringLiteral("color:#ffffff;font-weight:400;") + Fonts;
}

QString shiftTileStyle(const QString &text)
{
    return (text.length() < 12 ? QStringLiteral("font-size:20px;") : QStringLiteral("font-size:14px;"))
           + QStringLiteral("color:rgba(0,0,0,0.8);") + Fonts;
}

QString shiftTotalStyle(const QString &text)
{
    return (text.length() < 15 ? QStringLiteral("font-size:20px;") : QStringLiteral("font-size:14px;"))
           + QStringLiteral("color:rgba(0,0,0,0.8);") + Fonts;
}

} // namespace ShiftFigures
