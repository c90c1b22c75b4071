#pragma once

#include "BaseLogic.h"
#include "ServerRequest.h"
#include "WireDocuments.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QList>
#include <QString>
#include <QSqlDatabase>
#include <functional>
#include <memory>

namespace wire::ledger {
class Reader;
}

// The counter's ledger of settled documents the back office has not booked yet: sales,
// returns, top-ups and the cancels of mobile payment orders, each a kind of its own with its
// route and keys (the wire's table, WireDocuments.h).
//
// A document enters the ledger before its first post, under its counter key
// "ClientBillKey" and with the time it was settled ("ClientSettleTime"); both stay the same
// for every later post, so the back office books it once and on the day it was sold. Its
// state says what becomes of it:
//   Open     the cashier's bill in the open cart, whose save did not get through: posted
//            only from the checkout, never by a sending round, until the cashier keeps it
//            (Waiting) or voids it (Void). An Open bill left by a run that ended without a
//            decision (a crash) was settled and paid: the next run keeps it.
//   Waiting  kept for sending: posted by the sending rounds, oldest first (what went back to
//            books that lack it, sendBack(), before all kept meanwhile); a round stops
//            at the first that does not get through, so later ones never overtake it.
//   Refused  the back office refused it with a reason: kept in the file with that reason,
//            never posted again; the rounds go on past it.
//   Void     the cashier voided it: never posted.
// A document the back office booked leaves the ledger, and is kept a while as acknowledged
// (see acknowledge()).
//
// The documents live in a small SQLite file of their own ("assets/pending_bills.db" in the
// home folder). One object per thread: the sending rounds run on a worker with an object
// of their own.
class PendingBills
{
public:
    enum class State { Open, Waiting, Refused, Void };

    // A kind of document, where it is booked and its keys (the wire's table), and what says
    // it was booked.
    struct Kind : wire::DocumentKind {
        bool (*booked)(const QJsonObject &reply) = nullptr;   // else "IsSuccess" "true"
    };
    static const Kind &saleKind();
    // A member top-up whose payment was taken (see ClientPayForm).
    static const Kind &topUpKind();
    // A sale return (see AddSaleReturnBySale).
    static const Kind &returnKind();
    // The cancel of a mobile payment order whose outcome the counter never learnt: booked
    // once the gateway says the order is closed or refunded (see PayOrderFollowUp).
    static const Kind &payOrderKind();
    static const Kind *kindNamed(const QString &name);

    struct Entry {
        int number = 0;   // the ledger's running number, named to the cashier
        QString key;
        QString kind;
        State state = State::Waiting;
        QDateTime settledAt;
        QString message;        // the back office's reason for a refusal
        QJsonObject document;   // exactly what is posted
        QJsonObject followUp;   // what goes once it is booked (the coupons a sale used)
        bool printed = true;    // its receipt went to the printer (a sale's is marked so)
        bool isValid() const { return !key.isEmpty(); }
    };

    // The file in AppProperty::HomeDir.
    PendingBills();
    explicit PendingBills(const QString &path);
    ~PendingBills();
    PendingBills(const PendingBills &) = delete;
    PendingBills &operator=(const PendingBills &) = delete;

    static QString defaultPath();
    static QString keyName() { return QLatin1String(wire::BillKey); }
    static QString settleTimeName() { return QLatin1String(wire::SettleTimeKey); }
    // Marks a document posted from the ledger, kept since it was settled.
    static QString keptName() { return QLatin1String(wire::KeptKey); }
    static QString timeText(const QDateTime &time);
    // A fresh counter key for a document's first save attempt.
    static QString newClientKey();

    bool isOpen() const;
    // Enters a settled document of the cart before its first post (state Open). It must carry
    // its key (the kind's key name); an entry of that key already there is left as it is. False when not written.
    bool open(const Kind &kind, const QJsonObject &document, const QJsonObject &followUp = QJsonObject());
    // Enters a sale for sending (state Waiting), or replaces the document of its key in place.
    bool keep(const QJsonObject &bill);
    bool setState(const QString &clientKey, State state, const QString &message = QString());
    // Forgets the document of that key; true when nothing of that key is kept any more.
    bool remove(const QString &clientKey);
    Entry entry(const QString &clientKey) const;
    QList<Entry> entries(State state) const;
    // The documents still to be booked (Open and Waiting), oldest first.
    QList<QJsonObject> pending() const;
    int count() const;
    // The keys of those documents: what a retired till declares at the login it delivers them
    // with, the office taking those and no others.
    QStringList keptKeys() const;
    // Open documents of a run that ended without the cashier's decision become Waiting.
    int releaseOpen();

    // One post of the cart's document from the checkout (handed over whole, so a file that
    // could not be written never stops a sale): booked, it leaves the ledger; refused, it is
    // void with the reason (nothing was booked; the cart still holds it); otherwise it stays.
    ServerReply::Posted sendOpen(const Entry &entry);
    // The post of an entry under its kind's route, nothing applied.
    static ServerReply::Posted post(const Entry &entry);

    struct Outcome {
        int sent = 0;      // booked now, removed here
        int waiting = 0;   // still waiting after the round
        QMap<QString, int> sentKinds;      // of sent, per kind name
        QMap<QString, int> waitingKinds;   // of waiting, per kind name
        QList<Entry> refused;   // set aside in this round
    };
    // A sending round over the Waiting documents, oldest first (see the class comment).
    // deliveryOnly: the round of a retired till, whose login takes its sales, returns and
    // top-ups alone: other kinds stay waiting, for the store's operator to collect.
    Outcome postPending(bool deliveryOnly = false);
    // The cashier's notice of a round, each kind named by its noun; empty when nothing was
    // sent and nothing waits.
    static QString outcomeText(const Outcome &outcome);
    // The cashier's notice of one refused document: its number, amount and the reason.
    static QString refusedText(const Entry &entry);

    // What the office acknowledged, kept beside the ledger for keepDays() (the receipt's
    // document, its key and the number the office gave it), so that books put back from a copy
    // get back what the till printed since: see restoreReport() and sendBack().
    struct Acknowledged {
        QString key;
        QString kind;
        QString number;   // the office's, as printed
        QDateTime acknowledgedAt;
        QJsonObject document;   // as posted (without the kept mark)
        QJsonObject followUp;
        QJsonObject reply;      // the office's answer (its number, the id it gave)
    };
    // Keeps a booked document of a numbered kind (sale, return, top-up) with the office's
    // reply, and forgets what is older than keepDays(). False when not written.
    bool acknowledge(const Entry &entry, const QJsonObject &reply);
    // A document the office booked: acknowledged and out of the ledger together.
    void settle(const Entry &entry, const QJsonObject &reply);
    // A store's, oldest first (a till that changed stores keeps each store's to itself).
    QList<Acknowledged> acknowledged(const QString &contactId) const;
    // Forgets what was acknowledged before `now` less keepDays(); how many went.
    int pruneAcknowledged(const QDateTime &now);
    // `[Ledger] KeepAcknowledgedDays` of cashier.ini, 14 without it (at least 1).
    static int keepDays();
    // What a login to that store tells the office ("ClientPrintedNos": the highest number of each kind and
    // day acknowledged, or sent back and waiting; "ClientLastKey": the kind and key last acknowledged); what an update
    // check asks (the last key alone, lastKeyReport()). Empty when nothing was acknowledged.
    QJsonObject restoreReport(const QString &contactId) const;
    QJsonObject lastKeyReport(const QString &contactId) const;
    // Whether an office's reply says its books lack the last acknowledged document: false when
    // it holds it or does not say (an office of an earlier release).
    static bool booksLackLast(const QJsonObject &data);
    // The office's books lack what it acknowledged: every acknowledged document goes back into
    // the ledger for sending (Waiting), in the order acknowledged, under its key and with the
    // number the customer holds ("ClientPrintedNo") and the id the office gave it
    // ("ClientPrintedId": a return sent back after it names its bill by it). The store's alone. How many; -1 when not
    // written.
    int sendBack(const QString &contactId);
    // The same on another thread than the one that read the office's answer: the restore it named.
    int sendBack(const QString &contactId, const QString &restoreId);
    // Books that came back from a copy name that restore ("BooksRestoreId"); a till that gave
    // back what it printed since keeps its id per store (sendBack keeps the one the office named
    // in the answer booksLackLast() last read on this thread), and names it in its reports
    // ("ClientRestoreSeen"), so that it is asked to give back once, whatever its last document.
    QString restoreSeen(const QString &contactId) const;

    static QJsonObject outcomeToJson(const Outcome &outcome);
    static Outcome outcomeFromJson(const QJsonObject &object);

    // A ledger object kept for the calling thread (the file at path), for the periodic looks a
    // thread takes at the ledger: its connection and its table checks are made once, not at
    // every look. Never on the window's thread: a thread's object goes when the thread ends.
    static PendingBills &keptForThread(const QString &path);

    // The receipt of a sale: entered unprinted, marked once it went to the printer. A sale
    // booked or kept whose receipt never went (the till ended between its save and its print)
    // is offered for printing once, at the next start (unprintedSales, then markOffered).
    bool markPrinted(const QString &clientKey);
    struct Unprinted {
        QString key;
        QString number;         // the office's; empty while it is still to be booked
        QJsonObject document;   // as posted
        QJsonObject reply;      // the office's answer ("Data"), when booked
    };
    QList<Unprinted> unprintedSales(const QString &contactId) const;
    bool markOffered(const QString &clientKey);

    // Refused documents the handover has not named yet, oldest first; named once, they are
    // marked told and never named (nor counted as to be sent) again.
    QList<Entry> untoldRefusals() const;
    bool markTold(const QString &clientKey);

private:
    bool migrate();
    // See restoreSeen(): what the office named, kept for the sendBack() after booksLackLast().
    static QString &namedRestore();
    void addRestoreSeen(const QString &contactId, QJsonObject *report) const;
    // The device the store's last acknowledged document was booked at ("ClientDeviceId"): books
    // that came back without the till (set up after the copy) give it back.
    void addBookedDevice(const QString &contactId, QJsonObject *report) const;
    static bool keepRestoreSeen(QSqlDatabase &db, const QString &contactId, const QString &restoreId);

    bool createAcknowledged();
    QList<Entry> select(const QString &where, const QVariantList &values) const;

    QString m_connection;
    QString m_path;
    bool m_open = false;
    // Its rows read through the one reader of a ledger file, on its own connection.
    std::unique_ptr<wire::ledger::Reader> m_reader;
    // When this object last forgot what is older than keepDays(): the setting is read and the
    // old ones forgotten once an hour, not with every bill.
    QDateTime m_lastPruned;
};

// The sending rounds off the window's thread: one round at a time, in the order asked, each
// on a ledger object of its own; the outcome comes back on the asking thread.
class KeptBillsSender : public BaseLogic
{
    Q_OBJECT
public:
    explicit KeptBillsSender(QObject *parent = nullptr);
    // A round of sending on the request pool. With sendBackStore, what that store's office
    // acknowledged goes back to the ledger first (PendingBills::sendBack): its books, put back
    // from a copy (the restore restoreId), lack it.
    void send(const QString &path, std::function<void(const PendingBills::Outcome &)> done, bool deliveryOnly = false,
              const QString &sendBackStore = QString(), const QString &restoreId = QString());
};
