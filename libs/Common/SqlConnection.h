#pragma once

#include <QString>

// Closes and forgets a named QtSql connection, so its database file is no longer held.
// Must run on the thread that owns the connection.
void dropSqlConnection(const QString &name);
