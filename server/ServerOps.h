#pragma once

// What the server does for whoever keeps it running, beside serving the tills: its usage,
// the commands that copy, move or back up books and set passwords (each runs and ends), the
// demo-password check before it listens beyond this machine.
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

class EmbeddedBackOffice;

namespace serverops {

void printUsage(std::FILE *out);
// "--help" or "-h" anywhere on the command line.
bool asksForHelp(const QStringList &args);

// --books FILE --backup COPY: a consistent copy of the SQLite books while a server serves them.
int backup(const QString &books, const QString &copy);
// --books NEW --import TILL: a till's books (running or not) copied into new books for a server.
int copyTill(const QString &tillBooks, const QString &newBooks);
// --postgres CONNINFO --import TILL: the same into PostgreSQL, saying how far it is.
int importIntoPostgres(const QString &tillBooks, const QString &postgresBooks);
// --books FILE | --postgres CONNINFO, --set-password ACCOUNT: the new password read from stdin.
// New SQLite books start from seed, as a server's first start makes them.
int setPassword(const QString &books, const QString &seed, const QString &account);

// Why the books must not be served beyond this machine yet (the demo accounts still on their
// published passwords, and how to set them); empty when nothing stands in the way.
QString demoPasswordRefusal(const QString &books);

} // namespace serverops
