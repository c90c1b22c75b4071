#pragma once

#include <QJsonObject>
#include <QString>
#include <QVector>
#include <optional>

class SysDataDBHelper;

// The bill its cashier parked (F8), as the counter keeps it in the local table
// z_ProductState: the user's "HangUpBill" row, beside the parked coupon cards
// (ParkedCoupons), until F9 has restored that bill. The row is the one home of the parked
// bill's id on the back office, so that a bill parked before a restart, a logout or a shift
// handover is still this cashier's to take back; and it holds the counter's own copy of the
// bill: the back office hands a parked bill over when it is asked for it, and when its reply
// cannot be used the goods would otherwise be gone from both places.
//
// The copy is the parked bill in the form of a retrieval reply's "Data" (see
// HangUpRules::detailOfPosted), stored with the id the back office gave, the counter
// (device) and the store. It is handed back only for that id on that counter and store:
// a parked bill of another counter is never restored from here. One parked bill per
// cashier: keeping a copy replaces the cashier's earlier one. Every statement binds its
// values.
class ParkedBill
{
public:
    ParkedBill(SysDataDBHelper &db, const QString &userId, const QString &deviceId, const QString &contactId);

    // At F8, once the back office has given the parked bill's id. False (nothing changed)
    // when it could not be stored.
    bool keep(const QString &saleId, const QJsonObject &detail);
    // The same with the bill's coupon cards in place of the user's stored ones, in one
    // transaction: both are stored, or nothing changed (false).
    bool keep(const QString &saleId, const QJsonObject &detail, const QVector<QJsonObject> &cards);

    // The id of the bill the user parked from this counter for this store; empty when none.
    QString parkedId() const;

    // The copy of the bill parked under saleId as a retrieval reply carries it
    // ({"IsSuccess":"true","Data":detail}), or nothing when this counter keeps none for it.
    std::optional<QJsonObject> copyOf(const QString &saleId) const;

    // After F9 has restored the bill (from the back office or from the copy): the copy goes.
    void release();

private:
    bool store(const QString &saleId, const QJsonObject &detail, const QVector<QJsonObject> *cards);
    // The user's row for this counter and store.
    std::optional<QJsonObject> row() const;

    SysDataDBHelper &m_db;
    QString m_userId;
    QString m_deviceId;
    QString m_contactId;
};
