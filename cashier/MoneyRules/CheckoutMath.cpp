#include "MoneyRules/CheckoutMath.h"

#include "Common.h"
#include "StringUtil.h"

#include <QDateTime>
#include <QtGlobal>

#include <algorithm>

namespace CheckoutMath {

QString tenderTitle(int kind)
{
    switch (kind) {
    case Cash: return QStringLiteral("现金");
    case BankCard: return QStringLiteral("银联卡");
    case ValueCard: return QStringLiteral("储值卡");
    case Alipay: return QStringLiteral("支付宝");
    case WeChatPay: return QStringLiteral("微信");
    default: return QString();
    }
}

int tenderOfTitle(const QString &title)
{
    for (int kind = Cash; kind <= WeChatPay; ++kind)
        if (title == tenderTitle(kind))
            return kind;
    return 0;
}

double readNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

double money(double value)
{
    return Common::formatNumber(value).toDouble();
}

qint64 moneyCents(double value)
{
    return qRound64(money(value) * 100.0);
}

QVector<qint64> shareCents(const QVector<qint64> &weights, qint64 total)
{
    QVector<qint64> shares(weights.size(), 0);
    if (weights.isEmpty())
        return shares;
    qint64 all = 0;
    for (const qint64 w : weights)
        all += qMax<qint64>(0, w);
    if (all == 0) {
        shares[0] = total;
        return shares;
    }
    // Each exact part as a whole number of cents and what the cut left of it (in 1/all of a
    // cent). Near the largest bill a till takes, weight x total passes 64 bits.
    QVector<qint64> cut(weights.size(), 0);
    qint64 given = 0;
    for (int i = 0; i < weights.size(); ++i) {
        const __int128 exact = static_cast<__int128>(qMax<qint64>(0, weights.at(i))) * total;
        qint64 whole = static_cast<qint64>(exact / all);
        qint64 rest = static_cast<qint64>(exact % all);
        if (rest < 0) {   // a negative total: cut downwards too
            --whole;
            rest += all;
        }
        shares[i] = whole;
        cut[i] = rest;
        given += whole;
    }
    QVector<int> order(weights.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (cut.at(a) != cut.at(b))
            return cut.at(a) > cut.at(b);
        return weights.at(a) > weights.at(b);
    });
    // Fewer cents are left than there are shares.
    for (int k = 0; given < total && k < order.size(); ++k, ++given)
        ++shares[order.at(k)];
    return shares;
}

int effectiveFraction(int setting)
{
    return setting == -1 ? 1 : setting;
}

Rounded roundReceivable(const QString &amountText, int fraction)
{
    Rounded r;
    const double value = readNumber(amountText);
    switch (fraction) {
    case 1:
        r.text = amountText;
        break;
    case 2:
    case 3: {
        // Cut after the point (mode 2) or after its first decimal (mode 3); a text without
        // a point is whole already.
        const int point = amountText.indexOf(QLatin1Char('.'));
        r.text = point < 0 ? amountText : amountText.left(point + fraction - 1);
        break;
    }
    case 4:
        r.text = QString::number(qRound(value));
        break;
    case 5:
        r.text = QString::number(value, 'f', 1);
        break;
    default:
        r.text = QString::number(value, 'g', 6);
        break;
    }
    r.rounded = readNumber(r.text);
    r.fractionAmt = r.rounded - value;
    r.shown = Common::formatNumber(r.rounded);
    return r;
}

Totals totals(double row1, double row2, double due)
{
    Totals t;
    t.total = row1 + row2;
    t.change = money(t.total - due);
    return t;
}

bool overpayAsks(double row1, double row2, double due)
{
    // At money precision: 186.50 against 86.50 is exactly 100 over, whatever the binary
    // fractions of the three amounts make of it.
    return money(row1 + row2 - due) >= OverpayLimit;
}

bool overpayRefused(double row1, double row2, double due)
{
    return money(row1 + row2 - due) > LargestNote;
}

QString arrearsQuestion(double shortfall)
{
    return QStringLiteral("欠款￥") + Common::formatNumber(shortfall) + QStringLiteral("，确认结算吗？");
}

QString payTypeDigits(bool cash, bool bank, bool valueCard, bool alipay, bool weChat)
{
    return Common::payTypeDigits(cash, bank, valueCard, alipay, weChat);
}

Tendered tendered(const PayRow &row1, const PayRow &row2, double due, const QString &tickedDigits)
{
    Tendered t;
    bool seen[6] = {};
    bool twice = false;
    for (const PayRow *row : {&row1, &row2}) {
        if (!row->shown)
            continue;
        const int kind = tenderOfTitle(row->title);
        if (kind == 0)
            continue;
        twice = twice || seen[kind];
        seen[kind] = true;
        t.amounts[kind] += row->amount;
        t.total += row->amount;
    }
    t.payType = payTypeDigits(seen[Cash], seen[BankCard], seen[ValueCard], seen[Alipay], seen[WeChatPay]);
    t.change = money(t.total - due);
    if (t.payType.isEmpty())
        t.problem = QStringLiteral("【提醒内容】必须选择一种支付方式！");
    else if (twice || t.payType != tickedDigits)
        t.problem = QStringLiteral("【提醒内容】所选支付方式与金额不一致，请重新选择支付方式");
    else if (t.change > 0 && money(t.amounts[Cash] - t.change) < 0)
        // Only cash gives change: the other tenders are never more than the amount due.
        t.problem = QStringLiteral("【提醒内容】非现金支付金额超过应付金额，请检查后继续收银");
    return t;
}

QJsonObject paymentRecord(const PaymentInputs &in)
{
    const Tendered t = tendered(in.row1, in.row2, in.due, in.ticked);
    QJsonObject record;
    record.insert(QStringLiteral("payType"), t.payType);
    if (t.has(ValueCard)) {
        record.insert(QStringLiteral("PreAmt"), t.amount(ValueCard));
        record.insert(QStringLiteral("RemainPreAmt"), money(in.usableBalance - t.amount(ValueCard)));
    }
    double arrears = in.due - t.total;
    if (in.memberBalance < 0)
        arrears -= in.memberBalance;   // the member's earlier debt
    record.insert(QStringLiteral("RemainArrears"), money(arrears));
    const double change = t.change > 0 ? t.change : 0.0;
    record.insert(QStringLiteral("CashAmt"), money(t.amount(Cash) - (t.has(Cash) ? change : 0.0)));
    record.insert(QStringLiteral("BankAmt"), t.amount(BankCard));
    record.insert(QStringLiteral("AlipayAmt"), t.amount(Alipay));
    record.insert(QStringLiteral("WeChatPayAmt"), t.amount(WeChatPay));
    record.insert(QStringLiteral("GivechangeAmt"), t.change);
    record.insert(QStringLiteral("FractionAmt"), in.fractionAmt);
    record.insert(QStringLiteral("FAReceAmt"), in.due);
    record.insert(QStringLiteral("IsPrint"), in.isPrint);
    record.insert(QStringLiteral("PrintSet"), in.printSet);
    record.insert(QStringLiteral("ReceAmt"), money(t.total - change));
    return record;
}

QString epochDate(double milliseconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(milliseconds))
        .toLocalTime()
        .date()
        .toString(QStringLiteral("yyyy-MM-dd"));
}

QJsonArray couponPrintRecords(const QJsonObject &reply, const QJsonObject &printSet)
{
    QJsonArray receipts;
    if (!ServerReply::isBoolSuccess(reply))
        return receipts;
    const QJsonArray earned = reply.value(QStringLiteral("Data")).toObject()
                                  .value(QStringLiteral("cpCouponRecords")).toArray();
    for (const QJsonValue &entry : earned) {
        const QJsonObject coupon = entry.toObject();
        QJsonObject receipt;
        receipt.insert(QStringLiteral("BillType"), 4);
        receipt.insert(QStringLiteral("ActivityName"), coupon.value(QStringLiteral("activityname")).toString());
        receipt.insert(QStringLiteral("BeginDate"), epochDate(coupon.value(QStringLiteral("startdate")).toDouble()));
        receipt.insert(QStringLiteral("EndDate"), epochDate(coupon.value(QStringLiteral("enddate")).toDouble()));
        receipt.insert(QStringLiteral("CouponCode"), coupon.value(QStringLiteral("couponcode")).toString());
        receipt.insert(QStringLiteral("CouponDesc"), coupon.value(QStringLiteral("coupondesc")).toString());
        receipt.insert(QStringLiteral("PrintSet"), printSet);
        receipts.append(receipt);
    }
    return receipts;
}

QList<QJsonObject> selectedCoupons(const QVector<QJsonObject> &cards)
{
    QList<QJsonObject> chosen;
    for (const QJsonObject &card : cards) {
        if (card.value(QStringLiteral("chose")) != QJsonValue(true))
            continue;
        const QJsonValue id = card.value(QStringLiteral("CouponId"));
        chosen.append(QJsonObject{{QStringLiteral("CouponId"),
                                   id.isDouble() ? QString::number(id.toDouble(), 'g', 15) : id.toString()}});
    }
    return chosen;
}

QStringList activityIds(const QString &text)
{
    QStringList ids = text.split(QLatin1Char(','));
    ids.removeLast();   // what follows the last comma (all of it without one)
    return ids;
}

QString quickAmount(const QString &fieldText, int amount, QuickBase base)
{
    if (base == QuickBase::Shown)
        return Common::formatNumber(readNumber(fieldText) + amount);
    bool whole = false;
    const qlonglong value = fieldText.trimmed().toLongLong(&whole);
    return QString::number((whole ? value : 0) + amount);
}

} // namespace CheckoutMath
