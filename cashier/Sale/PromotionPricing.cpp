// Full reductions (a fixed amount off once a threshold is reached, per activity or for the
// whole bill), the re-pricing of their lines for the member on the bill, and the coupon
// swap of a line's two price states.
#include "Promotion.h"
#include "Sale/CartLine.h"
#include "Sale/MemberPricing.h"

#include "Common.h"

#include <QJsonObject>
#include <cmath>

namespace Promotion {

namespace {

const QString MemberPriceMark = QStringLiteral("【会员价】");
const QString MemberDiscountMark = QStringLiteral("【会员折扣】");
const QString EditedMark = QStringLiteral("有改动");

bool hasMember(const Cart &cart)
{
    return !cart.state.clientId.isEmpty();
}

bool allowsDiscount(const Cart &cart, int row)
{
    return cart.text(row, Col::IsAllowDiscount) == QLatin1String("1");
}

// A member price is taken only when the line has one above 0: the gift engine also marks
// the first line of a met group, which may have none.
bool hasMemberPrice(const Cart &cart, int row)
{
    return cart.text(row, Col::IsHaveClientPrice) == QLatin1String("1") && cart.number(row, Col::ClientPrice) > 0.0;
}

QString rateText(double rate)
{
    return Common::formatNumberByDigit(rate, 2);
}

// The member's own price or discount on a line.
void priceForMember(Cart &cart, int row, bool onlyBelow100)
{
    const double rate = cart.state.clientDiscountRate;
    if (hasMemberPrice(cart, row)) {
        cart.write(row, Col::AfterDiscountPrice, cart.text(row, Col::ClientPrice));
        cart.write(row, Col::Remark, MemberPriceMark);
    } else if (allowsDiscount(cart, row) && (!onlyBelow100 || rate != 100.0)) {
        cart.write(row, Col::Discount, rateText(rate));
        cart.write(row, Col::Remark, MemberPricing::memberDiscountRemark(rate));
    }
}

// A line's amount for its activity: at sale prices while a member is on the bill and
// member discounts do not stack, so member prices do not decide the threshold.
double activityAmount(const Cart &cart, int row)
{
    const bool salePrice = hasMember(cart) && cart.state.allowMemberFold == 0
                           && !cart.text(row, Col::Remark).contains(EditedMark);
    return cart.number(row, Col::Count) * cart.number(row, salePrice ? Col::Price : Col::AfterDiscountPrice);
}

struct Summary
{
    QString activityId;
    double saleAmt = 0.0;
    double fullAmt = 0.0;
    double disAmt = 0.0;
    int isDouble = 0;
};

// One summary per full-reduction activity of the cart, in the order the activities first
// appear; effectiveOnly: only lines whose activity is in effect count.
QVector<Summary> summaries(const Cart &cart, bool effectiveOnly)
{
    QVector<Summary> list;
    QMap<QString, int> index;
    for (int row = 0; row < cart.lineCount(); ++row) {
        if (cart.number(row, Col::FavType) != 5.0)
            continue;
        if (effectiveOnly && cart.text(row, Col::ActivityIsEffect).toInt() != 1)
            continue;
        const QString id = cart.text(row, Col::RelateActivityId);
        const auto found = index.constFind(id);
        if (found != index.cend()) {
            list[found.value()].saleAmt += activityAmount(cart, row);
            continue;
        }
        Summary summary;
        summary.activityId = id;
        summary.saleAmt = activityAmount(cart, row);
        summary.fullAmt = cart.number(row, Col::FullAmt);
        summary.disAmt = cart.number(row, Col::DisAmt);
        summary.isDouble = cart.text(row, Col::FcrIsDouble).toInt();
        index.insert(id, list.size());
        list.append(summary);
    }
    return list;
}

// The reduction for an amount: once at the threshold, or once per whole multiple when it
// repeats. A threshold of 0 or less never divides: the reduction counts once.
double reductionFor(double amount, double threshold, double reduction, bool repeats)
{
    if (amount < threshold)
        return 0.0;
    if (repeats && threshold > 0.0)
        return std::trunc(amount / threshold) * reduction;
    return reduction;
}

QString share(double lineAmount, double base, double reduction)
{
    return Common::formatNumber(base == 0.0 ? 0.0 : lineAmount / base * reduction);
}

} // namespace

double billTotal(const Cart &cart)
{
    double total = 0.0;
    for (int row = 0; row < cart.lineCount(); ++row)
        total += cart.number(row, Col::Subtotal);
    // As the total label shows it.
    return Common::formatNumber(total).toDouble();
}

bool wholeBillMet(const Cart &cart)
{
    return billTotal(cart) >= cart.state.billRule.fullAmt;
}

void recalcActivityPrice(Cart &cart)
{
    const BillState &state = cart.state;
    const double rate = state.clientDiscountRate;

    if (state.billRule.type == 2) {
        if (wholeBillMet(cart)) {
            for (int row = 0; row < cart.lineCount(); ++row) {
                cart.write(row, Col::ActivityIsEffect, QStringLiteral("1"));
                cart.write(row, Col::IsMeetActivity, QStringLiteral("1"));
                if (state.allowMemberFold == 0) {
                    cart.write(row, Col::Discount, QStringLiteral("100"));
                    cart.write(row, Col::Remark, QString());
                } else if (hasMember(cart) && cart.text(row, Col::IsHaveClientPrice) == QLatin1String("1")
                           && allowsDiscount(cart, row)) {
                    cart.write(row, Col::Discount, rateText(rate));
                    cart.write(row, Col::Remark, MemberDiscountMark);
                }
            }
        } else if (hasMember(cart)) {
            for (int row = 0; row < cart.lineCount(); ++row)
                if (cart.text(row, Col::Remark).trimmed().isEmpty())
                    priceForMember(cart, row, false);
        }
        return;
    }

    QString met;
    for (const Summary &summary : summaries(cart, false)) {
        if (summary.saleAmt >= summary.fullAmt) {
            met += summary.activityId + QLatin1Char(',');
            continue;
        }
        if (!hasMember(cart))
            continue;
        for (int row = 0; row < cart.lineCount(); ++row) {
            if (cart.text(row, Col::RelateActivityId) != summary.activityId
                || cart.text(row, Col::Remark).contains(EditedMark))
                continue;
            cart.write(row, Col::IsMeetActivity, QStringLiteral("0"));
            priceForMember(cart, row, true);
        }
    }
    if (met.isEmpty())
        return;
    for (int row = 0; row < cart.lineCount(); ++row) {
        const QString id = cart.text(row, Col::RelateActivityId).trimmed();
        if (id.isEmpty() || !listContains(met, id))
            continue;
        cart.write(row, Col::IsMeetActivity, QStringLiteral("1"));
        if (cart.text(row, Col::ActivityIsEffect).toInt() != 1)
            continue;
        const QString remark = cart.text(row, Col::Remark);
        if (state.allowMemberFold == 0) {
            if (!remark.contains(EditedMark)) {
                cart.write(row, Col::Discount, QStringLiteral("100"));
                cart.write(row, Col::Remark, QString());
            }
        } else if (hasMember(cart) && allowsDiscount(cart, row) && rate != 100.0
                   && cart.text(row, Col::IsHaveClientPrice) == QLatin1String("1") && remark.contains(MemberPriceMark)) {
            cart.write(row, Col::Discount, rateText(rate));
            cart.write(row, Col::Remark, MemberDiscountMark);
        }
    }
}

FullReduction computeFullReduction(Cart &cart)
{
    const PriceRule::BillFullReduce &rule = cart.state.billRule;
    // Every computation starts from no shares: a line outside this one's activities must
    // not keep an earlier share.
    for (int row = 0; row < cart.lineCount(); ++row)
        cart.writeQuiet(row, Col::FullProporAmt, QString());

    double reduction = 0.0;
    if (rule.type == 2) {
        const double total = billTotal(cart);
        bool inEffect = wholeBillMet(cart);
        // A line whose activity is not in effect (a withdrawn coupon) keeps the whole bill
        // out of the reduction.
        for (int row = 0; inEffect && row < cart.lineCount(); ++row)
            if (!cart.text(row, Col::BarCode).isEmpty() && cart.text(row, Col::ActivityIsEffect).toInt() == 0)
                inEffect = false;
        if (inEffect) {
            reduction = reductionFor(total, rule.fullAmt, rule.disAmt, rule.isDouble == 1.0);
            for (int row = 0; row < cart.lineCount(); ++row)
                cart.writeQuiet(row, Col::FullProporAmt, share(cart.number(row, Col::Subtotal), total, reduction));
        }
    } else {
        for (const Summary &summary : summaries(cart, true)) {
            const double off = reductionFor(summary.saleAmt, summary.fullAmt, summary.disAmt, summary.isDouble == 1);
            reduction += off;
            for (int row = 0; row < cart.lineCount(); ++row)
                if (cart.text(row, Col::RelateActivityId) == summary.activityId)
                    cart.writeQuiet(row, Col::FullProporAmt,
                                    share(cart.number(row, Col::Subtotal), summary.saleAmt, off));
        }
    }

    FullReduction result;
    if (reduction > 0.0) {
        result.total = reduction;
        result.label = QStringLiteral("已减") + Common::formatNumber(reduction) + QStringLiteral("元");
    }
    return result;
}

namespace {

// Swaps a coupon-tied line between its shown price state and the stored one, re-priced for
// the member; column 31 follows the coupon.
void swapCouponLine(Cart &cart, int row, bool apply)
{
    const BillState &state = cart.state;
    const QString oldPrice = cart.text(row, Col::Price);
    const QString oldDiscount = cart.text(row, Col::Discount);
    const QString oldRemark = cart.text(row, Col::Remark);

    const bool fold = hasMember(cart) && state.clientDiscountRate < 100.0 && state.allowMemberFold != 0
                      && cart.text(row, Col::IsAllowDiscount).toInt() == 1;
    double rate = 100.0;
    QString remark;
    if (fold && cart.text(row, Col::FavType).toInt() == 3 && apply) {
        const double activityRate = cart.number(row, Col::ActivityDiscountRate);
        rate = activityRate * state.clientDiscountRate / 100.0;
        remark = QStringLiteral("【会员折扣") + rateText(state.clientDiscountRate) + QStringLiteral("%】")
                 + QStringLiteral("【限时折扣") + rateText(activityRate) + QStringLiteral("%】");
    } else if (fold) {
        rate = state.clientDiscountRate;
        remark = MemberDiscountMark;
    } else {
        rate = cart.number(row, Col::HideDiscountRate);
        remark = cart.text(row, Col::HideRemark);
        if (remark.contains(QStringLiteral("会员")) && !hasMember(cart)) {
            remark.clear();
            rate = 100.0;
        }
    }
    const double price = cart.number(row, Col::HidePrice);
    const double after = price * rate / 100.0;
    cart.writeQuiet(row, Col::Price, Common::formatNumber(price));
    cart.writeQuiet(row, Col::Discount, rateText(rate));
    cart.writeQuiet(row, Col::AfterDiscountPrice, Common::formatNumber(after));
    cart.writeQuiet(row, Col::Subtotal, CartLine::amount(after, cart.number(row, Col::Count)));
    cart.writeQuiet(row, Col::Remark, remark);
    cart.writeQuiet(row, Col::HidePrice, Common::formatNumber(oldPrice.toDouble()));
    cart.writeQuiet(row, Col::HideDiscountRate, Common::formatNumber(oldDiscount.toDouble()));
    cart.writeQuiet(row, Col::HideRemark, oldRemark);
    cart.writeQuiet(row, Col::ActivityIsEffect, apply ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace

bool bindCoupon(Cart &cart, const QJsonArray &changes)
{
    BillState &state = cart.state;
    bool giftChanged = false;
    for (const QJsonValue &value : changes) {
        const QJsonObject change = value.toObject();
        const QString id = change.value(QStringLiteral("activityId")).toString();
        const bool apply = change.value(QStringLiteral("type")).toInt() == 1;
        // The coupon dialog may send a change twice: only a real change swaps the prices.
        if (apply == state.appliedCoupons.contains(id))
            continue;
        if (apply)
            state.appliedCoupons.insert(id);
        else
            state.appliedCoupons.remove(id);

        for (int row = 0; row < cart.lineCount(); ++row) {
            if (cart.text(row, Col::RelateActivityId) != id)
                continue;
            if (cart.text(row, Col::FavType).toInt() == 4) {
                giftChanged = true;
                if (apply)
                    state.boundCouponActivities += id + QLatin1Char(',');
                else
                    state.boundCouponActivities = listRemove(state.boundCouponActivities, id);
            }
            swapCouponLine(cart, row, apply);
        }
    }
    return giftChanged;
}

bool takeAppliedCoupon(Cart &cart, int row)
{
    if (row < 0 || row >= cart.lineCount())
        return false;
    const QString id = cart.text(row, Col::RelateActivityId);
    // Gift activities follow the bound list in the gift engine, which every new line runs.
    if (id.isEmpty() || !cart.state.appliedCoupons.contains(id) || cart.text(row, Col::FavType).toInt() == 4
        || cart.text(row, Col::HidePrice).isEmpty())
        return false;
    swapCouponLine(cart, row, true);
    return true;
}

} // namespace Promotion
