#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// Settled bills the back office has not yet confirmed. The selling window writes a completed
// bill here before it posts it and removes it once "Sale/AddSale" succeeded, so a bill whose
// save failed (or whose reply was lost) survives the cart being cleared, a logout or a crash,
// and is posted again later, oldest first.
//
// Each bill carries its counter key "ClientBillKey", made at its first save attempt and kept
// for every retry; the back office stores one bill per store and key, so posting a bill again
// never doubles it.
//
// The bills live in a small SQLite file of their own ("assets/pending_bills.db" in the home
// folder), apart from the login database and its schema. GUI thread only.
class PendingBills
{
public:
    // The file in AppProperty::HomeDir.
    PendingBills();
    explicit PendingBills(const QString &path);
    ~PendingBills();
    PendingBills(const PendingBills &) = delete;
    PendingBills &operator=(const PendingBills &) = delete;

    static QString defaultPath();
    static QString keyName() { return QStringLiteral("ClientBillKey"); }
    // A fresh counter key for a bill's first save attempt.
    static QString newClientKey();

    bool isOpen() const;
    // Keeps the bill under its "ClientBillKey" (which must not be blank). A bill kept again
    // under the same key replaces the kept one and keeps its place in the order. False when
    // the bill could not be written.
    bool keep(const QJsonObject &bill);
    // Forgets the bill of that key; true when nothing of that key is kept any more.
    bool remove(const QString &clientKey);
    // The kept bills, oldest first.
    QList<QJsonObject> pending() const;
    int count() const;

    struct Outcome {
        int sent = 0;       // posted and confirmed now, removed here
        int waiting = 0;    // still kept
    };
    // Posts the kept bills in order and removes each one the back office confirms. Stops at
    // the first failure so that the later bills never overtake it.
    Outcome postPending();
    // The cashier's notice of an outcome; empty when nothing was sent and nothing waits.
    static QString outcomeText(const Outcome &outcome);

    // One save attempt of a completed bill: kept here first, posted, and forgotten once the
    // back office confirmed it. A bill that cannot be kept (no key, file unwritable) is still
    // posted. True only when "Sale/AddSale" answered "IsSuccess" with the text "true"; the
    // reply is handed back when asked for.
    bool save(const QJsonObject &bill, QJsonObject *reply = nullptr);

    // One "Sale/AddSale" post of a bill; true only when "IsSuccess" is the text "true". A
    // broker that throws counts as a failure. The reply is handed back when asked for.
    static bool postBill(const QJsonObject &bill, QJsonObject *reply = nullptr);

private:
    QString m_connection;
    bool m_open = false;
};
