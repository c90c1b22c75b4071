#pragma once

#include <QString>

// The key a till names itself with at the merchant's login, so the back office knows it as
// one device across logins and restarts (its own login periods, handovers and kept
// documents). Made at the till's first start and kept in its home folder.
namespace TillKey {
// The home's key, made and kept there when it has none yet; empty when none can be kept
// (the till then logs in as a device the office does not know again).
QString of(const QString &homeDir);

// What of a till's home lets whoever reads it act as the till or read its store is its user's
// alone (mode 0600): its key, and what assets/ keeps (the login database with the password
// digests, the kept documents, the catalogue copy with the store's members) and dbBackup/
// keeps of it, with the files SQLite keeps beside each. Run at every start, for the files an
// earlier release left readable by all.
void keepToOwner(const QString &homeDir);
// One such file, and the files SQLite keeps beside it; made (empty) first when make is set and
// it is not there yet, so that the "-wal" and "-shm" SQLite makes beside it take its mode.
void ownerOnly(const QString &file, bool make = false);
}
