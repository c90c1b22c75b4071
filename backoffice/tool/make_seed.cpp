// Builds the back office's seed database at build time: the schema and the demo stores, as
// a new back office would create them on its first start. Creating them costs noticeable
// time (every demo password is hashed), which a first start of the program should not pay:
// it copies this file instead.
//
//   make_backoffice_seed OUTPUT
#include "BoDemoBills.h"
#include "EmbeddedBackOffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: make_backoffice_seed OUTPUT\n";
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir work;
    if (!work.isValid()) {
        err << "no temporary folder\n";
        return 1;
    }
    QString source;
    {
        EmbeddedBackOffice office(work.path());
        source = office.databasePath();
        office.close();
    }
    // The shipped seed also carries demo bills to try returns against.
    if (!bo::seedDemoSaleBills(source)) {
        err << "the demo bills were not added\n";
        return 1;
    }
    // One self-contained file: the write-ahead log folded in, then compacted into place.
    const QString partial = output + QStringLiteral(".part");
    QFile::remove(partial);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(source);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(QStringLiteral("SELECT count(*) FROM meta WHERE key = 'seeded_at'"))
                 && query.next() && query.value(0).toInt() == 1;
            if (!ok)
                err << "the demo stores were not seeded\n";
            if (ok) {
                query.prepare(QStringLiteral("VACUUM INTO ?"));
                query.addBindValue(partial);
                ok = query.exec();
                if (!ok)
                    err << "VACUUM INTO failed: " << query.lastError().text() << '\n';
            }
        } else {
            err << "cannot open " << source << ": " << db.lastError().text() << '\n';
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    // Already in the journal mode the back office runs in, so that opening the copy does
    // not rewrite it first.
    if (ok) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wal"));
        db.setDatabaseName(partial);
        QSqlQuery query(db);
        ok = db.open() && query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && query.next()
             && query.value(0).toString() == QLatin1String("wal");
        if (!ok)
            err << "cannot switch the seed to WAL: " << query.lastError().text() << '\n';
        query.finish();
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("wal"));
    if (!ok)
        return 1;
    QFile::remove(output);
    if (!QFile::rename(partial, output)) {
        err << "cannot write " << output << '\n';
        return 1;
    }
    return 0;
}
