#pragma once

#include "BooksAudit.h"

#include <QMap>
#include <QString>
#include <QStringList>

// A store's SQLite books and the PostgreSQL books they were moved into (bo::importBooks),
// held side by side: what each keeps, and what the office answers from each.
namespace MovedBooks {

// Every row of every table the SQLite books keep, each as one text, per table, as read from
// books (the SQLite file itself, or the books it was moved into). Numbers compare by value (a
// REAL column's 5 reads 5 from either engine).
QMap<QString, QStringList> everyRow(const QString &sqliteFile, const QString &books);

// What differs between the two books, one line each (none: they are the same office): their
// rows; what the office answers from each (every bill's and every return's detail, each
// member's account, each till's sales of today, its open period's figures and its list of
// bills); and the books audit of each, against the openings and the counter's ledger given.
// dataDir: the office's folder for the PostgreSQL books (what it keeps on disk).
QStringList differences(const QString &sqliteFile, const QString &postgres, const QString &dataDir,
                        const QString &ledgerDb, const BooksAudit::Openings &openings);

} // namespace MovedBooks
