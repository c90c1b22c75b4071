#include "Sale/MemberPricing.h"

#include "Common.h"

namespace MemberPricing {

namespace {

namespace Col = CartModelColumns;

const QString MemberPriceMark = QStringLiteral("【会员价】");
const QString TimeLimitedMark = QStringLiteral("【限时折扣】");

QString rateText(double rate)
{
    return Common::formatNumberByDigit(rate, 2);
}

bool allowsDiscount(const Promotion::Cart &cart, int row)
{
    return cart.text(row, Col::IsAllowDiscount) == QLatin1String("1");
}

// A member price is taken only when there is one above 0: the gift engine also marks the
// first line of a met group as having one, and its price may be 0.
bool hasMemberPrice(const Promotion::Cart &cart, int row)
{
    return cart.text(row, Col::IsHaveClientPrice).toInt() == 1 && cart.number(row, Col::ClientPrice) > 0.0;
}

void memberPrice(Promotion::Cart &cart, int row)
{
    cart.write(row, Col::AfterDiscountPrice, cart.text(row, Col::ClientPrice));
    cart.write(row, Col::Remark, MemberPriceMark);
}

void memberDiscount(Promotion::Cart &cart, int row)
{
    const double rate = cart.state.clientDiscountRate;
    cart.write(row, Col::Discount, rateText(rate));
    cart.write(row, Col::Remark, memberDiscountRemark(rate));
}

} // namespace

QString memberDiscountRemark(double memberRate)
{
    return memberRate == 100.0 ? QString() : QStringLiteral("【会员折扣】");
}

QString foldedRemark(double memberRate, double activityRate)
{
    return QStringLiteral("【会员折扣") + rateText(memberRate) + QStringLiteral("%】") + QStringLiteral("【限时折扣")
           + rateText(activityRate) + QStringLiteral("%】");
}

bool applyMember(Promotion::Cart &cart)
{
    const double rate = cart.state.clientDiscountRate;
    const bool fold = cart.state.allowMemberFold != 0;
    bool metGift = false;
    for (int row = 0; row < cart.lineCount(); ++row) {
        const bool effect = cart.text(row, Col::ActivityIsEffect).toInt() != 0;
        if (hasMemberPrice(cart, row) && !effect)
            memberPrice(cart, row);
        if (!allowsDiscount(cart, row))
            continue;
        const QString fav = cart.text(row, Col::FavType);
        if (fav == QLatin1String("0") || fav == QLatin1String("7")) {
            memberDiscount(cart, row);
        } else if (fav == QLatin1String("6")) {
            if (hasMemberPrice(cart, row))
                memberPrice(cart, row);
        } else if (fav == QLatin1String("4")) {
            metGift = true;
        } else if (fav == QLatin1String("5")) {
            if (cart.text(row, Col::IsHaveClientPrice) == QLatin1String("1") && hasMemberPrice(cart, row))
                memberPrice(cart, row);
            else
                memberDiscount(cart, row);
        } else if (fav == QLatin1String("3") || fav.isEmpty()) {
            if (!effect && hasMemberPrice(cart, row)) {
                memberPrice(cart, row);
            } else if (!effect) {
                memberDiscount(cart, row);
            } else if (fold) {
                const double activityRate = cart.number(row, Col::ActivityDiscountRate);
                cart.write(row, Col::Discount, rateText(rate * activityRate / 100.0));
                cart.write(row, Col::Remark, rate == 100.0 ? TimeLimitedMark : foldedRemark(rate, activityRate));
            } else {
                cart.write(row, Col::Remark, TimeLimitedMark);
            }
        }
    }
    return metGift;
}

void changeMemberRate(Promotion::Cart &cart)
{
    const double rate = cart.state.clientDiscountRate;
    const bool fold = cart.state.allowMemberFold != 0;
    for (int row = 0; row < cart.lineCount(); ++row) {
        // A line that may not be discounted keeps its price, as when the member came.
        if (!allowsDiscount(cart, row))
            continue;
        const QString fav = cart.text(row, Col::FavType);
        if (fav == QLatin1String("0") || fav == QLatin1String("7")) {
            memberDiscount(cart, row);
        } else if (fold && (fav.isEmpty() || fav == QLatin1String("3") || fav == QLatin1String("4")
                            || fav == QLatin1String("5"))) {
            const double activityRate = cart.number(row, Col::ActivityDiscountRate);
            const double folded = activityRate * rate / 100.0;
            const QString remark = cart.text(row, Col::Remark);
            cart.write(row, Col::Discount, rateText(folded));
            if (folded == 100.0)
                cart.write(row, Col::Remark, QString());
            else if (remark.size() > 4)
                cart.write(row, Col::Remark, foldedRemark(rate, activityRate));
            else
                cart.write(row, Col::Remark, QStringLiteral("【会员折扣】"));
        }
    }
}

void leaveMember(Promotion::Cart &cart, double rateWas)
{
    for (int row = 0; row < cart.lineCount(); ++row) {
        if (cart.text(row, Col::ProductId).isEmpty())
            continue;
        const QString remark = cart.text(row, Col::Remark);
        if (rateWas == 100.0) {
            // Nothing was discounted at the member's rate, but a member price was taken.
            if (remark.contains(MemberPriceMark)) {
                cart.write(row, Col::Discount, Common::formatNumber(100));
                cart.write(row, Col::Remark, QString());
            }
            continue;
        }
        if (remark.contains(QStringLiteral("限时折扣"))) {
            const QString activityRate = rateText(cart.number(row, Col::ActivityDiscountRate));
            cart.write(row, Col::Discount, activityRate);
            cart.write(row, Col::Remark, activityRate.toDouble() != 100.0 ? TimeLimitedMark : QString());
        } else if (!remark.contains(QStringLiteral("【特价】"))) {
            cart.write(row, Col::Discount, Common::formatNumber(100));
            cart.write(row, Col::Remark, QString());
        }
    }
}

} // namespace MemberPricing
