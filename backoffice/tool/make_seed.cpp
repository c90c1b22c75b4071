// Builds the back office's seed database at build time: the schema and the demo stores, as
// a new back office would create them on its first start. Creating them costs noticeable
// time (every demo password is hashed), which a first start of the program should not pay:
// it copies this file instead.
//
//   make_backoffice_seed OUTPUT
#include "BoDatabase.h"
#include "BoDemoBills.h"
#include "EmbeddedBackOffice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    try {
        {
            bo::Connection db(QStringLiteral("seed"), source);
            if (!db.isOpen()) {
                err << "cannot open " << source << ": " << db.lastOpenError() << '\n';
                return 1;
            }
            if (db.scalar(QStringLiteral("SELECT count(*) FROM meta WHERE key = 'seeded_at'")).toInt() != 1) {
                err << "the demo stores were not seeded\n";
                return 1;
            }
            db.exec(QStringLiteral("VACUUM INTO ?"), {partial});
        }
        // Already in the journal mode the back office runs in, so that opening the copy does
        // not rewrite it first.
        bo::Connection db(QStringLiteral("wal"), partial);
        if (db.scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString() != QLatin1String("wal")) {
            err << "cannot switch the seed to WAL\n";
            return 1;
        }
    } catch (const bo::DbFault &fault) {
        err << "the seed was not written: " << fault.what << '\n';
        return 1;
    }
    QFile::remove(output);
    if (!QFile::rename(partial, output)) {
        err << "cannot write " << output << '\n';
        return 1;
    }
    return 0;
}
