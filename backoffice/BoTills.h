#pragma once

#include "BoDatabase.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class EmbeddedBackOffice;

// A store's tills as the server's operator sees and keeps them (backoffice-server --tills,
// --retire, --give, --hand-over, --collect): each till is a device of the store, named by its
// key. What books or hands over goes through the office's own requests, as a till would post
// them, under a login of the command's own at that till (ended when the command ends): the
// office decides and writes it as it decides and writes the till's.
namespace bo::tills {

// A login period still open at a till, with the figures a handover would print now.
struct OpenPeriod
{
    QString shiftId;
    QString userId;
    QString cashier;      // the cashier's work number
    QString since;
    QJsonObject figures;  // as the office answers the handover screen ("CashAmt", "TotalAmt", ...)
};

// A document a till kept (settled while the office was away) that the office refused when it
// landed: the customer holds its receipt, and nothing of it entered the books. What it was is
// read from the document as the till sent it, money in whole cents.
struct RefusedDocument
{
    QString store;        // the store's merchant account
    QString kind;         // "sale", "return", "top-up"
    QString key;          // the till's key of it
    QString printed;      // the number the till printed on it; empty: none
    QString settled;      // when the till settled it, as it said
    QString deviceId;
    QString userId;
    QString cashier;      // the cashier's work number; empty: not one of the store's
    QString member;       // her card number and name; empty: no member
    bool reads = true;    // its stored document reads (else its money is not known)
    qint64 amount = 0;    // what the till took in, in cents: a return's money given back is below zero
    QString paid;         // how, in the words of the handover slip
    QString cause;        // why the office refused it
    QString landed;       // when the office refused it (to the second)
};

struct Till
{
    QString deviceId;
    QString state;        // "keyed", "no key" (books of an earlier release), "retired <when>"
    QString firstLogin;   // empty: never logged in since the office kept it
    QString lastLogin;
    QString lastRequest;  // the last request any of its logins made (to the minute); empty: none
    QString lastAddress;  // where that request came from; empty: not known
    QList<OpenPeriod> openPeriods;   // the latest first
    QList<RefusedDocument> refused;  // what it kept that the office refused, in the order it landed
};

// The store named by its merchant account or its id: its id, or empty when there is none.
QString storeNamed(Connection &db, const QString &name);

QList<Till> ofStore(Connection &db, const QString &contactId);

// The refused kept documents of a store (empty: of every store), in the order they landed;
// with a day (yyyy-MM-dd), those settled or landed that day. Only reads.
QList<RefusedDocument> refusedOf(Connection &db, const QString &contactId, const QString &day = QString());
// Money as the operator's lines show it: "12.80", "-4.00".
QString moneyText(qint64 cents);

// The figures of a period a handover would count now, as the office counts them for the till's
// handover screen.
QJsonObject periodFigures(Connection &db, const QString &contactId, const QString &deviceId, const QString &userId);
// The figures in the words of the handover slip, one line.
QString figuresText(const QJsonObject &figures);

// The till ends: every token of it ends now and its key is refused at every login from now on.
// What it booked stays in its own periods. Empty when done, else why not.
QString retire(Connection &db, const QString &deviceId);

// The till that logged in as device `till` is device `old` from its next login on: its key
// moves to `old`, which it goes on with (its open periods, its documents), and `till`, which it
// used in between, is retired. `old` is a device of books of an earlier release (no key), or,
// with keyed, a till of its own whose machine was replaced: its key is then refused at every
// login, as a retired till's. Empty when done, else why not.
QString give(Connection &db, const QString &old, const QString &till, bool keyed);

// What a command that books through the office tells: each document or period, one line, and
// whether all of it went.
struct Outcome
{
    QStringList lines;
    QString refusal;   // why nothing was done; empty when the command ran
    bool whole = true; // every document or period it found was done (now or before)
};

// Hands over every open period of a retired till from the books: the figures the office counts
// for it, and the cash and top-ups as the till would have posted them. Each period's figures
// are in the outcome.
Outcome handOver(EmbeddedBackOffice &office, Connection &db, const QString &deviceId);

// Books once what a till that cannot send them any more kept: the documents waiting in the
// ledger of its folder (its "assets/pending_bills.db", which is only read), each as the till
// would post it from its ledger, under the device and cashier that settled it, in the period
// the office books a kept document in. A document the office holds already under its key is
// not booked again; one the office refuses is named with why; those the till set aside as
// refused, or voided, are named and not sent. Refused while that till still works: a program
// of this machine runs from the folder, or its key is logged in at the office.
Outcome collect(EmbeddedBackOffice &office, Connection &db, const QString &tillFolder);

} // namespace bo::tills
