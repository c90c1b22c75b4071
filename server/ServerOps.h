#pragma once

// What the server does for whoever keeps it running, beside serving the tills: the commands
// that copy, move or back up books and set passwords (each runs and ends; server/main.cpp
// holds their table: options, usage, dispatch), the demo-password check before it listens
// beyond this machine.
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

class EmbeddedBackOffice;

namespace serverops {

// "--help" or "-h" anywhere on the command line.
bool asksForHelp(const QStringList &args);

// --books FILE --backup COPY: a consistent copy of the SQLite books while a server serves them.
int backup(const QString &books, const QString &copy);
// --books NEW --import TILL: a till's books (running or not) copied into new books for a server.
int copyTill(const QString &tillBooks, const QString &newBooks);
// --postgres CONNINFO --import TILL: the same into PostgreSQL, saying how far it is.
int importIntoPostgres(const QString &tillBooks, const QString &postgresBooks);
// --books FILE | --postgres CONNINFO, --set-password ACCOUNT: the new password read from stdin.
int setPassword(const QString &books, const QString &account);

// The operator's commands on a store's tills (BoTills.h), each on books that are there, taken
// for the command as a server takes them (a server serving SQLite books keeps them to itself:
// it is stopped first; PostgreSQL books take the commands while servers serve them):
// --tills STORE: each till, its logins and last request, its open periods with their figures.
int listTills(const QString &books, const QString &store);
// --refused [STORE] [--day yyyy-MM-dd]: the documents tills kept that the office refused when
// they landed (of the store, or of every store), each with what it was and why; with a day,
// those settled or landed that day. It only reads.
int listRefused(const QString &books, const QString &store, const QString &day);
// --retire DEVICE
int retire(const QString &books, const QString &device);
// --give OLD --to TILL [--keyed]
int give(const QString &books, const QString &old, const QString &till, bool keyed);
// --hand-over DEVICE: a retired till's open periods handed over from the books.
int handOver(const QString &books, const QString &device);
// --collect TILL_FOLDER: what a till that cannot send it any more kept, booked once.
int collect(const QString &books, const QString &tillFolder);

// --check: the engine's own check of the books, then the books audit over every document from
// the books' first day; each finding printed with its documents. 0 only when both find
// nothing. It only reads, so it runs while servers serve the books.
int check(const QString &books);
// Why the server could not write PostgreSQL books it may read (its role lacks the rights on
// their tables, sequences or schema); empty when it can, and for SQLite books.
QString writeRefusal(const QString &books);

// Why a command may not work on these books: they are not there (a SQLite file that does not
// exist, a PostgreSQL database that holds no books); empty when they are. Only the serving
// start makes books.
QString missingBooks(const QString &books);
// Why a server cannot serve a SQLite books file, in the system's words (no such folder, no
// right to write it or its folder); empty when nothing stands in the way. A file that is not
// there yet is made there.
QString booksFileRefusal(const QString &file);

// Why the books must not be served beyond this machine yet (the demo accounts still on their
// published passwords, and how to set them); empty when nothing stands in the way.
QString demoPasswordRefusal(const QString &books);

} // namespace serverops
