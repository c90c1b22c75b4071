#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

class SysDataDBHelper;

// The counter's own copy of the bill its cashier parked (F8), kept in the local table
// z_ProductState as the user's "HangUpBill" row beside the parked coupon cards, until F9
// has restored that bill. The back office hands a parked bill over when it is asked for
// it; when its reply cannot be used the goods would otherwise be gone from both places.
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

    // The copy of the bill parked under saleId as a retrieval reply carries it
    // ({"IsSuccess":"true","Data":detail}), or nothing when this counter keeps none for it.
    std::optional<QJsonObject> copyOf(const QString &saleId) const;

    // After F9 has restored the bill (from the back office or from the copy): the copy goes.
    void release();

private:
    SysDataDBHelper &m_db;
    QString m_userId;
    QString m_deviceId;
    QString m_contactId;
};
