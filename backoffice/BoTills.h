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

struct Till
{
    QString deviceId;
    QString state;        // "keyed", "no key" (books of an earlier release), "retired <when>"
    QString firstLogin;   // empty: never logged in since the office kept it
    QString lastLogin;
    QString lastRequest;  // the last request any of its logins made (to the minute); empty: none
    QString lastAddress;  // where that request came from; empty: not known
    QList<OpenPeriod> openPeriods;   // the latest first
};

// The store named by its merchant account or its id: its id, or empty when there is none.
QString storeNamed(Connection &db, const QString &name);

QList<Till> ofStore(Connection &db, const QString &contactId);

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
