#pragma once

#include "Promotion.h"

#include <QString>

// The cart's lines re-priced when a member comes onto the bill, when the member's rate is
// changed on the member card, and when the member leaves. Each line's price rule (favour
// type, the activity's own rate, the member price) sits in its hidden columns; these
// passes write the visible rate or after-discount price (the cart recalculates the line)
// and then the remark with its favour tag. The rate is cart.state.clientDiscountRate,
// folding cart.state.allowMemberFold.
namespace MemberPricing {

// The tag of a line at the member's own rate: none at 100 (no discount to name).
QString memberDiscountRemark(double memberRate);
// The tag of a member rate folded onto a time-limited discount, member part first:
// "【会员折扣90.00%】【限时折扣80.00%】".
QString foldedRemark(double memberRate, double activityRate);

// The member came onto the bill (the rate is the new member's). Returns whether a line of
// a gift activity was met: the gift activities must then run again.
bool applyMember(Promotion::Cart &cart);
// The member's rate was changed on the member card (the rate is already the new one).
void changeMemberRate(Promotion::Cart &cart);
// The member left; rateWas is the rate the member had (the state's rate is not read). Lines
// at a member price go back to the list price also when that rate was 100.
void leaveMember(Promotion::Cart &cart, double rateWas);

} // namespace MemberPricing
