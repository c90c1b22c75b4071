#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace bo {

// What moving a store's books did: refused (message says why) or done (one line per table
// with the rows it moved).
struct ImportOutcome
{
    bool done = false;
    QString message;
    QStringList moved;
};

// Moves a store's SQLite books (a copy of sqliteFile as one read sees it, brought up to date
// as the office opens books; sqliteFile itself is only read, never changed) into PostgreSQL books (as postgresBooks() names them) that hold no store yet: every
// table the office keeps, each row as it stands, in the order it was written, in one
// transaction. Books that already hold a store are refused, so a second import of the same
// books adds nothing. What is moved is a consistent copy of the books taken first
// (copySqliteBooks): the till's file may be in use, and is never written. progress, when
// given, hears how far the move is (a table started, every so many rows of a long one).
ImportOutcome importBooks(const QString &sqliteFile, const QString &postgres,
                          const std::function<void(const QString &)> &progress = {});

// A till's SQLite books (sqliteFile, in use or not) copied into new SQLite books for a
// server (target, which must not exist), then brought up to date as the office opens them.
// The till's file is never written.
ImportOutcome copyTillBooks(const QString &sqliteFile, const QString &target);

} // namespace bo
