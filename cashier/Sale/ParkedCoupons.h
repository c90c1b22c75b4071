#pragma once

#include <QJsonObject>
#include <QString>
#include <QVector>

class SysDataDBHelper;

// The coupon cards of the bill a cashier parked, as the counter remembers them in the local
// table z_ProductState: the user's "TicketList" rows (value: the card's "NO", content: the
// whole card as compact JSON). The parked bill itself (its id on the back office and the
// counter's copy) lies beside them in the user's "HangUpBill" row (ParkedBill), which
// writes both in one transaction. The window forgets everything at a restart, a logout or
// a shift handover; these rows do not, so F9 takes the bill back after any of them. Every
// statement binds its values, so a card whose text holds a quote comes back whole.
//
// One parked bill per cashier: parking writes the cards of the bill being parked in place of
// whatever the user had stored, so the rows are always exactly the parked bill's. A swap
// reads the parked cards (stored) before the current bill is parked over them, and hands
// those to the retrieved bill once its own hang-up succeeded.
namespace ParkedCoupons {

// Replaces the user's stored cards by these, in one transaction: the user's cards are
// deleted first, then one row per card is written. False (nothing changed) when a statement
// failed.
bool park(SysDataDBHelper &db, const QString &userId, const QVector<QJsonObject> &cards);

// The same inside a transaction the caller holds (and ends by the result).
bool write(SysDataDBHelper &db, const QString &userId, const QVector<QJsonObject> &cards);

// The user's stored cards in the order they were parked, numbered "NO" 0, 1, 2 ...
// (JSON numbers) by their position; the rows stay.
QVector<QJsonObject> stored(SysDataDBHelper &db, const QString &userId);

// stored, then the user's cards are deleted: the retrieval consumes them.
QVector<QJsonObject> takeBack(SysDataDBHelper &db, const QString &userId);

} // namespace ParkedCoupons
