#pragma once

#include "MoneyRules/CheckoutMath.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

// The customer display's texts and geometry as plain functions: the windows of the second
// monitor call these with what they are given, and tests reach them without a window.
namespace DisplayRules {

// "￥" (the fullwidth yen sign) before a money text.
QString yuan(const QString &moneyText);
// "￥" and the money text of an amount, unrounded.
QString money(double amount);

// The amount due rounded by the store's "Fraction" setting, read anew on every call, by the
// same rule as the settlement dialog.
CheckoutMath::Rounded amountDue(double amount);
// The amount-due panel shows the rounded amount in the money format; the mobile-payment
// prompts show the rounded text as the rounding wrote it ("￥12." with mode 2).
QString panelAmountText(double amount);
QString promptAmountText(double amount);

// The saving the customer is shown ("共计优惠") for the first lineCount lines of a cart
// message's "sale": each line saves ("Price" − "AfterPrice") on every one of its "Count"
// items.
double billSaving(const QJsonArray &sale, int lineCount);

// Item counts: six significant digits without trailing zeros on the sale screen and the
// amount-due panel ("2.5"), the money format on the prompts ("2.50件").
QString shortCount(double count);
QString panelCountText(double count);
QString promptCountText(double count);

// The guest's name on the sale screen.
extern const QString GuestName;
// The member as the sale screen names it: the guest as is, anyone else as "***" and the
// last character of the name.
QString saleScreenMember(const QString &name);
// A line's name on the sale screen: a free gift ("Remark" holding the cart's 赠品 mark) is
// marked "【赠品】" before its name, as the cashier's cart marks it.
QString saleScreenProductName(const QJsonObject &line);

// The top-up panel's masks: every character but the last (of a name) or the last four (of
// a card number) as "*".
QString maskedMemberName(const QString &name);
QString maskedCardNo(const QString &cardNo);

// "type" of a customer-display message: a missing key, a value that is not a number or a
// number that is not whole reads as 0.
int messageType(const QJsonObject &message);

// Widths of the sale screen's five columns for its width.
QVector<int> saleColumnWidths(int screenWidth);

// A picture fitted into the player: where its label goes and whether the picture is scaled
// to it (a picture exactly as wide or as tall as the player keeps its own size at the top
// left).
struct PictureFit {
    QRect geometry;
    bool scaled = false;
};
PictureFit fitPicture(const QSize &picture, const QSize &player);

// Where a sliding picture starts, by the side drawn (0 top, 1 bottom, 2 left, 3 right).
QRect slideStart(int side, const QSize &stage, const QSize &player);

// The fade's opacity after a number of 200 ms ticks; negative once the fade is over.
double fadeOpacity(int ticks);

// What the video poll does with the player's state (1 stopped, 12 nothing to report).
enum class VideoPoll { Nothing, LogOnly, Reload };
VideoPoll videoPoll(int playState);

} // namespace DisplayRules
