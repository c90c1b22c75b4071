#pragma once

#include <QString>
#include <QStringList>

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
// books adds nothing.
ImportOutcome importBooks(const QString &sqliteFile, const QString &postgres);

} // namespace bo
