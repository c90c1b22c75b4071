#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

class QAbstractItemModel;

// What the selling window tells the customer display, as plain functions: every window's
// display event reaches Sale::makeInfo with one of these kinds and its data, and these
// functions say whether the bill is blank and what the sale screen is sent. Tests reach
// them without a window.
namespace CustomerDisplay {

// The kinds of display event, as makeInfo(int, …) and Checkout::signal_toSale carry them.
// The kinds that show the cart are sent as the cart summary without a "type".
enum Kind : int {
    BillSaved = -1,         // the farewell, with the bill's remark
    CartShown = 0,          // the cart as it stands
    ProductAdded = 1,
    LineRemoved = 2,
    MemberApplied = 3,
    CartCleared = 4,        // "force" true: every line deleted by the cashier
    MemberTopUp = 5,
    LineEdited = 6,
    CheckoutOpened = 7,
    MemberLeft = 8,
    MobilePayStarted = 9,
    QrPictureReady = 10,
    MobilePayEnded = 11,
    AmountsChanged = 12,
    CheckoutClosed = 13,
    AdSettingsChanged = 14, // never sent: the host restarts its advertising
    BillParked = 15,        // hung up or taken back
};

// A blank bill: a guest, no whole-bill discount and nothing due (empty texts read 0). Only
// such a bill opens the display's feed once the monitor came during a sale.
bool isBlankBill(const QString &clientName, const QString &discountText, const QString &amountDueText);

// The cart summary the sale screen draws: the member, the amount due and item count as the
// window shows them, and columns 2 to 8 of the cart's first lineCount rows.
QJsonObject cartRecord(const QAbstractItemModel &cart, int lineCount, const QString &clientName,
                       const QString &clientCode, const QString &amountDueText, const QString &countText);

// Whether a kind is sent as the cart summary (no "type").
bool showsCart(int type);

// The message the sale screen is sent for a kind and its data. The cart kinds (and any
// kind not listed) send cart() with the data's "mark"; AdSettingsChanged sends nothing and
// gives an empty object.
QJsonObject message(int type, const QJsonObject &data, const std::function<QJsonObject()> &cart);

} // namespace CustomerDisplay
