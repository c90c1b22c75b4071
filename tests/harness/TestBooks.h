#pragma once

#include <QString>

// Which engine the office's tests keep their books on. A test program's entry "<name>_pg"
// (tests/CMakeLists.txt) runs it with BO_TEST_ENGINE=postgresql against the private cluster
// the test scripts start (scripts/pg.sh), whose connection text is in BO_TEST_POSTGRES.
namespace TestBooks {

bool onPostgres();
// Why a PostgreSQL run cannot go on (no cluster named), empty when it can: the test skips.
QString postgresMissing();
// Why no PostgreSQL books can be made (no cluster named, no driver), whichever engine the
// test runs on: a test that moves its SQLite books there skips.
QString clusterMissing();
// A new, empty database on the tests' cluster, as the office's books text
// (bo::postgresBooks); dropped when the test program ends.
QString freshPostgres();
// The database of an office's folder: made for the folder the first time it is asked for,
// the same one after that (an office opened again on its folder finds its books).
QString postgresFor(const QString &dataDir);
// Books with the demo stores as a new office makes them, made once in this test program and
// copied for every office after (seeding them anew costs a hashed password for each demo
// user, the most of a short test's time). Their passwords are hashed at few rounds
// (PasswordSeam.h), so that each login against them is cheap too. The SQLite file to start an office's file from
// (EmbeddedBackOffice's seedFile): its folder's books are this copy unless it has its own.
QString demoSeedFile();
// The folder's database (as postgresFor) where the first asking for it makes it a copy of
// the demo books (CREATE DATABASE ... TEMPLATE): the office opening it finds its stores.
// Asked for first by postgresFor, it stays the empty one that gave.
QString demoPostgresFor(const QString &dataDir);
// Drops the database of books made here (freshPostgres): books that are gone, as a server
// would find them whose database was dropped. False when it could not be dropped.
bool dropPostgres(const QString &books);
// The connection text of those books (without the prefix), for the office's constructor.
QString conninfoOf(const QString &books);

} // namespace TestBooks
