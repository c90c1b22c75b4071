#pragma once

#include <QString>

// Where the tests find the files they read from the project's sources (golden prints, the
// demo store's seed, scripts) and the schema the program's login database is made from.
// The folders are compiled into one file of the harness alone: named in every test's compile
// line, they would key each test's object to its clone's folder in the build cache, and a new
// clone would compile every test again.
namespace SourceTree {

// The project's source folder, without a trailing '/'.
QString root();
// A file under it, e.g. path("scripts/pg.sh").
QString path(const QString &relative);
// The SQL the program's login database is made from.
QString loginDbSchema();

} // namespace SourceTree
