#pragma once

#include <QJsonObject>
#include <QString>
#include <QVector>

class SysDataDBHelper;

// The bill a cashier parked, as the counter remembers it in the local table z_ProductState:
// its coupon cards as the user's "TicketList" rows (value: the card's "NO", content: the
// whole card as compact JSON) and, beside them, the parked bill's id on the back office as
// the user's "HangUpBillId" row (content: {"SaleId", "DeviceId", "ContactId"}). The window
// forgets everything at a restart, a logout or a shift handover; these rows do not, so F9
// takes the bill back after any of them. Every statement binds its values, so a card whose
// text holds a quote comes back whole.
//
// One parked bill per cashier: parking writes the id and the cards of the bill being parked
// in place of whatever the user had stored, in one transaction, so the rows are always
// exactly the parked bill's. A swap reads the parked cards (stored) before the current bill
// is parked over them, and hands those to the retrieved bill once its own hang-up succeeded.
namespace ParkedCoupons {

// Where the parked bill lies: its id on the back office, the counter and the store it was
// parked from. A bill parked on another counter or for another store is not this one's.
struct ParkedBillId {
    QString saleId;
    QString deviceId;
    QString contactId;
};

// Replaces the user's stored cards and parked bill's id by these, in one transaction: the
// user's rows are deleted first, then the id (when it has one) and one row per card are
// written. False (nothing changed) when a statement failed.
bool park(SysDataDBHelper &db, const QString &userId, const QVector<QJsonObject> &cards,
          const ParkedBillId &bill = ParkedBillId());

// The id of the bill the user parked from that counter for that store; empty when none is
// remembered.
QString parkedBillId(SysDataDBHelper &db, const QString &userId, const QString &deviceId, const QString &contactId);

// The user's stored cards in the order they were parked, numbered "NO" 0, 1, 2 ...
// (JSON numbers) by their position; the rows stay.
QVector<QJsonObject> stored(SysDataDBHelper &db, const QString &userId);

// stored, then the user's rows (the cards and the parked bill's id) are deleted: the
// retrieval consumes them.
QVector<QJsonObject> takeBack(SysDataDBHelper &db, const QString &userId);

} // namespace ParkedCoupons
