#pragma once

#include "BoDatabase.h"

#include <functional>

namespace bo {

// 3: every document carries the office's booking order ("book_seq", "booked_at") and a
// member's account is one balance.
// 4: on PostgreSQL the stores of a chain book side by side, each under a lock of its own, and
// the booking order's places come from a sequence of the books' own: a true order of each
// store's documents. A release before it would take places from the old counter and book
// under the one lock of the whole chain, beside this one's writers: it must not serve them.
// 5: every amount is whole cents in an integer column named for it ("…_cents"), a sale's
// tenders among its own columns; a release before it would read them as yuan.
// 6: the catalogue's prices too ("sale_price_cents", "client_price_cents", "full_amt_cents",
// "dis_amt_cents", "special_price_cents"); the tills download them in yuan as before.
// Raised whenever what a stored figure means, or how books are written, changes.
inline constexpr int SchemaVersion = 6;

// Books written by a release newer than this one: they are not opened.
struct NewerBooks
{
    int version;
};

// The statements that create the named tables and their indexes, as the books have them
// (a till's catalogue copy keeps these tables in a file of its own).
QStringList tableStatements(const QStringList &tables);

// The books' "schema_version" (0 for a file that has none yet).
int booksVersion(Connection &db);

// Creates the tables that are missing and brings older books up to date (inside the
// caller's transaction); never lowers the version. beforeUpgrade, when given, is called once
// before books of an earlier release are brought up to date (not for new books). Throws
// NewerBooks for books of a newer release, DbFault when a statement fails.
void createSchema(Connection &db, const std::function<void()> &beforeUpgrade = {});

// Where an upgrade of the books says how far it has come ("step, n of m"): a chain's books
// take minutes to bring up to date, and whoever started the office should see them move.
// Set once before the office opens its books (the server prints it); unset, nothing is said.
// Called on the thread that opens the books.
void setUpgradeProgress(const std::function<void(const QString &)> &report);

// Gives each document booked without a place in the office's booking order one, after all
// that have one (see BoSchema.cpp for the order it guesses).
void placeUnbookedDocuments(Connection &db);

// Records, once, how far in the booking order the releases before this one booked (see
// BoSchema.cpp): the books audit reads what they booked outside any login period as the
// books' opening.
void markEarlierReleases(Connection &db);

// Fills a fresh database with the demo stores of the compiled-in seed, once: the meta row
// "seeded_at" marks it done. Returns false when the seed could not be read.
bool seedDemoStores(Connection &db);
// The id a seeded store gives the seed's product of that key (its "Key"), and its no-code
// product's: the same whenever the seed is read, so that the seed's stock can be named.
QString seededProductId(const QString &contactId, const QString &key);
QString noCodeProductId();

// Demo members whose birthday is today whenever the back office starts (the meta rows
// "birthday_today/<client id>"; editing such a member ends it): their birthday becomes
// today's month "-" day, Gregorian. The seed file is made once, at build time.
void refreshDemoBirthdays(Connection &db);

} // namespace bo
