#pragma once

#include "BoDatabase.h"

#include <QList>
#include <QString>

// A store's tills as the server's operator sees and keeps them (backoffice-server --tills,
// --retire, --give): each till is a device of the store, named by its key.
namespace bo::tills {

struct Till
{
    QString deviceId;
    QString state;        // "keyed", "no key" (books of an earlier release), "retired <when>"
    QString firstLogin;   // empty: never logged in since the office kept it
    QString lastLogin;
    QString openPeriod;   // the open period's id, its cashier and since when; empty: none
};

// The store named by its merchant account or its id: its id, or empty when there is none.
QString storeNamed(Connection &db, const QString &name);

QList<Till> ofStore(Connection &db, const QString &contactId);

// The till ends: every token of it ends now and its key is refused at every login from now on.
// What it booked stays in its own periods. Empty when done, else why not.
QString retire(Connection &db, const QString &deviceId);

// Books of an earlier release hold the store's device (and its open period) without a key. The
// till that logged in since as device `till` is that device from its next login on: its key
// moves to `keyless`, and `till`, which it used in between, is retired. Empty when done, else
// why not.
QString give(Connection &db, const QString &keyless, const QString &till);

} // namespace bo::tills
