#pragma once

#include <QDate>
#include <QJsonObject>
#include <QRect>
#include <QString>
#include <QVector>

class QWidget;

// The selling window's arithmetic, as plain functions: the window's members call these,
// and tests reach them without building a window.
namespace SaleRules {

// The store name on the title bar: a name of more than 20 characters is broken after its
// 14th character.
QString wrapStoreName(const QString &name);

// Days from the back office's date to the machine's (positive when the machine is ahead),
// and whether that is far enough off to warn the cashier.
int systemDateOffsetDays(const QDate &serverDate, const QDate &localDate);
bool systemDateOutOfRange(int days);

// Widths of the cart's shown columns 0 to 9 for a table width; -1 marks a hidden column.
QVector<int> cartColumnWidths(double width, bool chainEdition);

// The height of a row of the cart's grid.
constexpr int CartRowHeight = 41;

// The rows the cart's grid has for a table whose rows area is viewportHeight pixels high:
// the cart's lines, and below them blank rows as long as each fits whole (the last row
// stretches to the table's foot). So the grid fills the table and a vertical scroll bar
// shows only when the lines themselves do not fit.
int cartGridRows(int viewportHeight, int cartRowCount);

// The checkout key's caption under "结算" and its x so that it stays centred at x 50.
QString checkoutKeyCaption(const QString &keyName);
int checkoutKeyX(int captionWidth);

// The mark of a paid bill held on the counter because its save did not get through: paid
// (by phone or not), waiting to be saved, and the checkout key (its stored name) that sends
// it again; without a key, the checkout area does.
QString fixedBillMarkText(bool phonePaid, const QString &checkoutKeyName);

// The customer's phone paid part of the settled bill (a PaymentRecord with an Alipay or
// WeChat Pay amount): such a bill is refunded before it is voided, and its mark says so.
bool paidByPhone(const QJsonObject &payment);

// Whether a settled bill whose save could not reach the back office is kept for sending at
// once, without asking: paid in full by cash or card, it needs no answer of the office. A bill
// that spends stored value, leaves a debt or uses coupons is decided by the office against her
// account and the coupons as they stand; one the customer's phone paid can still be voided
// with a refund through the gateway while she stands at the counter (and is kept by itself
// where no refund can be made): each stays on the counter for the cashier.
bool keptWhenOfficeAway(const QJsonObject &payment);

// The selling window's standing line while the back office is out of reach, with its cause.
QString offlineBannerText(const QString &cause);
// The notice of a bill kept because the office is away: settled while it was known to be
// away (no cause), or whose save did not reach it (the cause).
QString keptOfflineText(const QString &cause);
// The reprint of the last bill asked while the office is away (and the bill is not one the
// till keeps): it needs the office, and why it cannot be reached.
QString reprintAwayText(const QString &cause);
// The question at a start for a sale whose receipt never went: its number (or that it is
// still to be booked), its amount and when it was settled.
QString unprintedReceiptText(const QString &number, double amount, const QString &settledAt);

// What the cashier is told when such a bill could not be kept for sending (the counter's
// ledger cannot be written: local storage full or read-only): it stays on the screen, to be
// kept again or sent again with the checkout key (its stored name).
QString notKeptText(const QString &checkoutKeyName);

// What the cashier is told when the back office does not give a scanned product: the reply's
// "Message" whole after "获取商品信息失败：" (books it cannot open say why, and no scan goes
// through until that is seen to), or "获取商品信息失败" alone when it gives none.
QString productLookUpFailedText(const QJsonObject &reply);

// The monitor the window is maximised to: the one it stands on (the cashier's while the
// monitors are stood in for), the primary one without a window.
QRect desktopGeometry(const QWidget *window);

} // namespace SaleRules
