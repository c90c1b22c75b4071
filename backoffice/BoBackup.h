#pragma once

#include "WireLedger.h"

#include <QString>

namespace bo {

// What a copy of SQLite books did: done, or refused with why (nothing left at the target).
struct CopyOutcome
{
    bool done = false;
    QString message;
    qint64 bytes = 0;   // the copy's size
};

// How to open a SQLite file (books, a till's ledger) to read it without writing anything beside
// it: the wire's (WireLedger.h), which reads a till's ledger the same way.
using wire::readOnlyUri;

// A consistent copy of SQLite books into a new file, as they stand at one moment: what an
// office that is running (or was ended without closing its books) still keeps beside the file
// in "-wal" is in it. Read through SQLite's own backup from a read-only open, in one read
// transaction, so the source is never written and an office serving it goes on booking
// meanwhile. The copy is written under a name of its own and renamed into place once whole
// and checked, so a copy cut short never looks like books. A target that exists is refused.
CopyOutcome copySqliteBooks(const QString &source, const QString &target);

} // namespace bo
