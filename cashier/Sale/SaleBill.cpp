#include "Sale/SaleBill.h"

#include "AppProperty.h"
#include "Common.h"
#include "MoneyRules/CartMath.h"
#include "MoneyRules/CheckoutMath.h"
#include "MoneyRules/JsonNumber.h"
#include "ReplyNumber.h"
#include "Sale/SaleReceipt.h"
#include "Sale/TableModelFactory.h"
#include "UserLoginInfo.h"
#include "WireDocuments.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QStringList>

namespace SaleBill {

namespace {

// Every amount of the bill carries the precision the window shows; sums go in whole cents.
using CheckoutMath::moneyCents;
using CheckoutMath::money;

namespace Col = CartModelColumns;

QString cell(const QAbstractItemModel &cart, int row, int column)
{
    return cart.data(cart.index(row, column)).toString();
}

double cellNumber(const QAbstractItemModel &cart, int row, int column)
{
    return cell(cart, row, column).toDouble();
}

bool cellFlag(const QAbstractItemModel &cart, int row, int column)
{
    const QString text = cell(cart, row, column).trimmed();
    return text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

Inputs inputsFromLogin()
{
    Inputs in;
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    in.contactId = user->getContactId();
    in.sobId = user->getSobId();
    in.userId = user->getUserId();
    in.deviceId = user->DeviceId;
    return in;
}

double storePointRule()
{
    return Common::getSysConfigValueByCode(QStringLiteral("PointRule")).toDouble();
}

QString discountFieldText(int discountMode, const QString &discountText)
{
    if (discountMode == 0 && discountText.toDouble() == 0.0)
        return QStringLiteral("100");
    return discountText;
}

namespace {

// The whole-bill discount in figures: the amount taken off the total after the full
// reduction (the money text of "FavAmt"), and the total less the discount in whole cents:
// what the bill takes before its full reduction.
struct DiscountFigures
{
    QString fieldText;       // the discount field as the bill reads it
    double discount = 0.0;   // its number: a rate or an amount
    QString favAmtText;
    double afterDiscount = 0.0;
};

DiscountFigures discountFigures(const Inputs &in)
{
    // The whole-bill discount is taken off the total after the full reduction, as the
    // amount due is: a rate applies to that figure, an amount comes off it.
    DiscountFigures f;
    const double total = in.totalText.toDouble();
    const double full = in.fullReduceTotal;
    f.fieldText = discountFieldText(in.discountMode, in.discountText);
    f.discount = f.fieldText.toDouble();
    if (in.discountMode == 0)
        f.favAmtText = Common::formatNumber((total - full) * (100.0 - f.discount) / 100.0);
    else
        f.favAmtText = Common::formatNumber(f.discount);
    f.afterDiscount =
        (CartMath::billTakeCents(total - full, in.discountMode, f.fieldText) + moneyCents(full)) / 100.0;
    return f;
}

int lineCountOf(const Inputs &in)
{
    return in.cart ? qBound(0, in.lineCount, in.cart->rowCount()) : 0;
}

} // namespace

LineTakes lineTakes(const Inputs &in)
{
    LineTakes out;
    const int lineCount = lineCountOf(in);
    if (lineCount == 0)
        return out;
    const QAbstractItemModel &cart = *in.cart;
    const DiscountFigures f = discountFigures(in);
    const double total = in.totalText.toDouble();
    const double favAmt = f.favAmtText.toDouble();
    QVector<qint64> takes;
    takes.reserve(lineCount);
    qint64 sum = 0;
    int largest = 0;
    for (int row = 0; row < lineCount; ++row) {
        const double lineAmount = cellNumber(cart, row, Col::Subtotal);
        const double share = total == 0.0 ? 0.0 : favAmt * (lineAmount / total);
        const QString fullText = cell(cart, row, Col::FullProporAmt);
        const double fullShare = fullText.isEmpty() ? 0.0 : fullText.toDouble();
        const qint64 take = moneyCents(lineAmount - share - fullShare);
        takes.append(take);
        sum += take;
        if (row > 0 && takes.at(largest) < take)
            largest = row;
    }
    // What the bill takes is the amount due, rounded once where the window rounds it; what
    // the lines do not already carry of it is a whole number of cents, 0 when nothing is left.
    const qint64 due = CartMath::billTakeCents(total - in.fullReduceTotal, in.discountMode, f.fieldText);
    const qint64 remainder = due - sum;
    takes[largest] += remainder;
    out.amounts.reserve(lineCount);
    for (qint64 take : qAsConst(takes))
        out.amounts.append(take / 100.0);
    out.remainderLine = largest;
    out.remainder = remainder / 100.0;
    return out;
}

Built build(const Inputs &in)
{
    Built out;
    QJsonObject bill;
    bill.insert(QStringLiteral("Type"), 2);
    bill.insert(QStringLiteral("ContactId"), in.contactId);
    bill.insert(QStringLiteral("SOBId"), in.sobId);
    bill.insert(QStringLiteral("ClientId"), in.clientId);
    bill.insert(QStringLiteral("ClientName"), in.clientName);

    const double total = in.totalText.toDouble();
    const DiscountFigures figures = discountFigures(in);
    out.discountText = figures.fieldText;
    const double discount = figures.discount;
    if (in.discountMode == 0)
        bill.insert(QStringLiteral("DiscountRate"), discount);
    bill.insert(QStringLiteral("FavAmt"), figures.favAmtText);
    bill.insert(QStringLiteral("DiscountAmt"), figures.afterDiscount);
    const double favAmt = bill.value(QStringLiteral("FavAmt")).toString().toDouble();

    bill.insert(QStringLiteral("OtherFee"), 0);
    bill.insert(QStringLiteral("SaleRemark"), QString());
    bill.insert(QStringLiteral("CreateUserId"), in.userId);
    bill.insert(QStringLiteral("RavAmt"), discount);
    bill.insert(QStringLiteral("SaleAmt"), total);
    bill.insert(QStringLiteral("TotalPoints"), in.pointsText.toDouble());
    bill.insert(QStringLiteral("DeviceId"), in.deviceId);
    bill.insert(QStringLiteral("UserId"), in.userId);

    QJsonArray lines;
    QStringList activityIds;
    double listPriceSum = 0.0;
    const LineTakes takes = lineTakes(in);
    const int lineCount = lineCountOf(in);
    for (int row = 0; row < lineCount; ++row) {
        const QAbstractItemModel &cart = *in.cart;
        const QString activityId = cell(cart, row, Col::RelateActivityId);
        if (cell(cart, row, Col::ActivityIsEffect).toInt() == 1 && !activityId.isEmpty())
            activityIds.append(activityId);

        const double count = cellNumber(cart, row, Col::Count);
        const double price = cellNumber(cart, row, Col::Price);
        QJsonObject line;
        line.insert(QStringLiteral("UnitName1"), cellNumber(cart, row, Col::UnitRatio) > 0.0
                                                     ? cell(cart, row, Col::UnitName) : QString());
        line.insert(QStringLiteral("ProductId"), cell(cart, row, Col::ProductId));
        line.insert(QStringLiteral("UnitId"), cell(cart, row, Col::UnitId));
        line.insert(QStringLiteral("SalePrice"), price);
        line.insert(QStringLiteral("SaleCount"), count);
        line.insert(QStringLiteral("DiscountPrice"), cellNumber(cart, row, Col::AfterDiscountPrice));
        line.insert(QStringLiteral("DiscountRate"), cellNumber(cart, row, Col::Discount));
        line.insert(QStringLiteral("SaleAmt"), cellNumber(cart, row, Col::Subtotal));
        line.insert(QStringLiteral("SaleRemark"), cell(cart, row, Col::Remark));
        line.insert(QStringLiteral("FavType"), cell(cart, row, Col::FavType));
        if (cellFlag(cart, row, Col::CanPoint))
            line.insert(QStringLiteral("PointRule"), in.pointRule);
        else
            line.insert(QStringLiteral("PointRule"), 0);
        listPriceSum += price * count;

        // The unit price follows the amount the line takes, not the other way round.
        const double afterAmt = takes.amounts.at(row);
        const double afterPrice = count == 0.0 ? 0.0 : money(afterAmt / count);
        line.insert(QStringLiteral("AfterPrice"), afterPrice);
        line.insert(QStringLiteral("AfterAmt"), afterAmt);
        line.insert(QStringLiteral("DiscountAmt"), money((price - afterPrice) * count));
        line.insert(QStringLiteral("ProductName"), cell(cart, row, Col::ProductName));
        const QString barCode = cell(cart, row, Col::BarCode);
        line.insert(QStringLiteral("BarCode"), barCode.trimmed().isEmpty() ? QStringLiteral("无码收银") : barCode);
        lines.append(line);
    }

    // Each activity once, in line order. Whole ids are compared: one id inside another is
    // not the same activity.
    QStringList listed;
    QString effectText;
    for (const QString &id : qAsConst(activityIds)) {
        if (id.trimmed().isEmpty() || listed.contains(id))
            continue;
        listed.append(id);
        effectText += id + QLatin1Char(',');
    }
    bill.insert(QStringLiteral("EffectActivityIdList"), effectText);
    bill.insert(QStringLiteral("DisAmt"), money(listPriceSum - in.amountDueText.toDouble()));

    if (takes.remainderLine >= 0) {
        out.remainderLine = takes.remainderLine;
        out.remainder = takes.remainder;
    }
    bill.insert(QStringLiteral("ProductList"), lines);

    // A bill carries either the amount taken off ("FavAmt") or the rate ("DiscountRate").
    if (in.discountMode == 0) {
        bill.remove(QStringLiteral("FavAmt"));
    } else if (favAmt == 0.0) {
        bill.insert(QStringLiteral("DiscountRate"), 100);
        bill.remove(QStringLiteral("FavAmt"));
    } else {
        bill.remove(QStringLiteral("DiscountRate"));
    }
    out.bill = bill;
    return out;
}

namespace {

// The lines of a bill that took takenCents: their "AfterAmt" shared anew where they come to
// another figure, with their unit prices and amounts off following.
QJsonArray linesTaking(const QJsonArray &lines, qint64 takenCents)
{
    QVector<qint64> before;
    qint64 sum = 0;
    for (const QJsonValue &v : lines) {
        before.append(moneyCents(jsonNumber(v.toObject(), QStringLiteral("AfterAmt"))));
        sum += before.last();
    }
    if (lines.isEmpty() || sum == takenCents)
        return lines;
    const QVector<qint64> shares = CheckoutMath::shareCents(before, takenCents);
    QJsonArray out;
    for (int i = 0; i < lines.size(); ++i) {
        QJsonObject line = lines.at(i).toObject();
        const double count = jsonNumber(line, QStringLiteral("SaleCount"));
        const double price = jsonNumber(line, QStringLiteral("SalePrice"));
        const double afterAmt = shares.at(i) / 100.0;
        const double afterPrice = count == 0.0 ? 0.0 : money(afterAmt / count);
        line.insert(QStringLiteral("AfterPrice"), afterPrice);
        line.insert(QStringLiteral("AfterAmt"), afterAmt);
        line.insert(QStringLiteral("DiscountAmt"), money((price - afterPrice) * count));
        out.append(line);
    }
    return out;
}

} // namespace

QJsonObject withPayment(const QJsonObject &bill, const QJsonObject &payment, const QString &productCountText,
                        double fullReduceTotal, const QString &contactId, const QString &clientKey)
{
    QJsonObject posted = bill;
    if (bill.contains(QStringLiteral("ProductList")) && payment.contains(QStringLiteral("FAReceAmt")))
        posted.insert(QStringLiteral("ProductList"),
                      linesTaking(bill.value(QStringLiteral("ProductList")).toArray(),
                                  moneyCents(jsonNumber(payment, QStringLiteral("FAReceAmt")))));
    for (const char *key : {"FAReceAmt", "ReceAmt", "CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "RemainPreAmt",
                            "GivechangeAmt"})
        posted.insert(QLatin1String(key), jsonNumber(payment, QLatin1String(key)));
    posted.insert(QStringLiteral("WeChatAmt"), jsonNumber(payment, QStringLiteral("WeChatPayAmt")));
    posted.insert(QStringLiteral("FractionAmt"),
                  Common::formatNumberByDigit(jsonNumber(payment, QStringLiteral("FractionAmt")), 8).toDouble());
    posted.insert(QStringLiteral("ContactId"), contactId);
    posted.insert(QStringLiteral("payType"), payment.value(QStringLiteral("payType")).toString());
    posted.insert(QStringLiteral("ProductCount"), productCountText.toDouble());
    posted.insert(QStringLiteral("FullReduAmt"), fullReduceTotal);
    posted.insert(QLatin1String(wire::BillKey), clientKey);
    // The coupons it used go with it: the office marks those, and only those, once it is booked.
    QJsonArray coupons;
    for (const QJsonValue &coupon : payment.value(QStringLiteral("CouponIdList")).toArray())
        coupons.append(QJsonObject{{QStringLiteral("CouponId"), coupon.toObject().value(QStringLiteral("CouponId"))}});
    if (!coupons.isEmpty())
        posted.insert(QStringLiteral("CouponIdList"), coupons);
    return posted;
}

MemberFigures memberFigures(const QJsonObject &payment, double memberBalance)
{
    MemberFigures figures;
    const double change = jsonNumber(payment, QStringLiteral("GivechangeAmt"));
    // The payment's "RemainArrears" is the amount due less everything handed over, change
    // included, plus the earlier debt; the change goes back to the customer.
    const double debt = qMax(0.0, jsonNumber(payment, QStringLiteral("RemainArrears")) + qMax(0.0, change));
    const bool storedValue = payment.value(QStringLiteral("payType")).toString().contains(QLatin1Char('3'))
                             || payment.contains(QStringLiteral("RemainPreAmt"));
    const double cardLeft = storedValue ? jsonNumber(payment, QStringLiteral("RemainPreAmt")) : memberBalance;
    if (cardLeft > 0.0)
        figures.balance = cardLeft;
    else
        figures.arrears = debt;
    return figures;
}

QJsonObject withSaveReply(const QJsonObject &postedBill, const QJsonObject &reply, const QJsonObject &payment,
                          double memberBalance, const QString &pointsText, const QString &allPointsText,
                          const QString &clientCode)
{
    QJsonObject saved = postedBill;
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    saved.insert(QStringLiteral("TotalPoints"), pointsText.toDouble());
    saved.insert(QStringLiteral("AllIntegral"), allPointsText.toDouble() + pointsText.toDouble());
    saved.insert(QStringLiteral("ClientCode"), clientCode);
    saved.insert(QStringLiteral("SaleNo"), data.value(QStringLiteral("SaleNo")).toString());
    saved.insert(QStringLiteral("CreateDate"), data.value(QStringLiteral("CreateDate")).toString());
    const MemberFigures figures = memberFigures(payment, memberBalance);
    // Whole zeros, as the receipt and the notices have always had them.
    if (figures.balance > 0.0)
        saved.insert(QStringLiteral("ClientBalance"), figures.balance);
    else
        saved.insert(QStringLiteral("ClientBalance"), 0);
    if (figures.arrears > 0.0)
        saved.insert(QStringLiteral("ClientArrears"), figures.arrears);
    else
        saved.insert(QStringLiteral("ClientArrears"), 0);
    if (postedBill.value(QStringLiteral("ClientId")).toString().trimmed().isEmpty())
        return saved;
    // The books' own figures after booking, where the back office gives them: what the
    // counter believed at the settlement may have gone stale (another till, a return).
    if (const std::optional<double> booked =
            ReplyNumber::read(data.value(QStringLiteral("Balance")), ReplyNumber::AnySign)) {
        const SaleReceipt::Balance split = SaleReceipt::balanceOf(*booked);
        saved.insert(QStringLiteral("ClientBalance"), split.balance);
        saved.insert(QStringLiteral("ClientArrears"), split.arrears);
    }
    if (const std::optional<double> points =
            ReplyNumber::read(data.value(QStringLiteral("TotalPoints")), ReplyNumber::AnySign))
        saved.insert(QStringLiteral("AllIntegral"), *points);
    return saved;
}

} // namespace SaleBill
