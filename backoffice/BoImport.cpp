#include "BoImport.h"

#include "BoDatabase.h"
#include "BoSchema.h"
#include "EmbeddedBackOffice.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace bo {

namespace {

// A copy of the books in one file, as one read sees them (a running till's last bills in
// its write-ahead log included), through a connection that may only read: empty when made,
// else why not.
QString copyBooks(const QString &source, const QString &copy)
{
    const QString name = QStringLiteral("import-source-%1").arg(quintptr(&copy), 0, 16);
    QString fault;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(source);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            fault = db.lastError().text();
        } else {
            QSqlQuery vacuum(db);
            if (!vacuum.prepare(QStringLiteral("VACUUM INTO ?"))) {
                fault = vacuum.lastError().text();
            } else {
                vacuum.addBindValue(copy);
                if (!vacuum.exec())
                    fault = vacuum.lastError().text();
            }
            vacuum.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return fault;
}

} // namespace

ImportOutcome importBooks(const QString &sqliteFile, const QString &postgres)
{
    ImportOutcome outcome;
    if (!QFileInfo(sqliteFile).isFile()) {
        outcome.message = QStringLiteral("no books at %1").arg(sqliteFile);
        return outcome;
    }
    // The store's books are read, never changed: a till may still be running on them, and
    // they are what the store goes back to if the move is not taken up. What is moved is a
    // copy of them as they stand, which the office's own open brings up to date by its rules
    // (books it would not serve are not moved either).
    QTemporaryDir copyDir;
    const QString copy = copyDir.filePath(QStringLiteral("books.db"));
    const QString copyFault = copyBooks(QFileInfo(sqliteFile).absoluteFilePath(), copy);
    if (!copyFault.isEmpty()) {
        outcome.message = QStringLiteral("the books do not open: %1").arg(copyFault);
        return outcome;
    }
    {
        EmbeddedBackOffice office(EmbeddedBackOffice::BooksFile{copy});
        if (!office.unreachableReason().isEmpty()) {
            outcome.message = office.unopenedCause();
            return outcome;
        }
    }
    Connection from(QStringLiteral("import-from"), copy);
    Connection into(QStringLiteral("import-into"), postgres);
    if (!from.isOpen() || !into.isOpen() || into.engine() != Engine::PostgreSQL) {
        outcome.message = QStringLiteral("the books do not open: %1")
                              .arg(from.isOpen() ? into.lastOpenError() : from.lastOpenError());
        return outcome;
    }
    try {
        into.begin();
        createSchema(into);
        // Rows keep the change marks they were moved with (see BoChangeMarks.cpp).
        into.run(QStringLiteral("SET LOCAL bo.moving_books = 'on'"));
        if (into.scalar(QStringLiteral("SELECT count(*) FROM store")).toLongLong() > 0
            || into.scalar(QStringLiteral("SELECT 1 FROM meta WHERE key = 'seeded_at'")).isValid()) {
            into.rollback();
            outcome.message = QStringLiteral("the PostgreSQL books already hold stores: a store's books are moved"
                                             " into new books only");
            return outcome;
        }
        // In the order SQLite made the tables: a table another refers to comes first.
        const Rows tables = from.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                                       " AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
        for (const Row &t : tables) {
            const QString table = t.value(QStringLiteral("name")).toString();
            if (!into.tableExists(table)) {
                qWarning() << "import: table" << table << "is none of the office's; left behind";
                continue;
            }
            const QStringList target = into.columnsOf(table);
            QStringList columns;
            for (const QString &column : from.columnsOf(table))
                if (target.contains(column))
                    columns << column;
            // The order rows were written in, kept where the office keeps it.
            const bool ordered = target.contains(QStringLiteral("rowid"));
            if (ordered)
                columns.prepend(QStringLiteral("rowid"));
            // What the new books' schema wrote itself (their version, the booking counter)
            // is the moved books' to say.
            into.run(QStringLiteral("DELETE FROM %1").arg(table));
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            const QString insert = QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                                       .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            // Each read under a name of its own: SQLite names a rowid that a whole-number key
            // stands for after that key.
            QStringList reads;
            for (int i = 0; i < columns.size(); ++i)
                reads << QStringLiteral("%1 AS c%2").arg(columns.at(i)).arg(i);
            const Rows rows = from.select(QStringLiteral("SELECT %1 FROM %2%3")
                                              .arg(reads.join(QStringLiteral(", ")), table,
                                                   ordered ? QStringLiteral(" ORDER BY rowid") : QString()));
            for (const Row &row : rows) {
                QVariantList values;
                for (int i = 0; i < columns.size(); ++i)
                    values << row.value(QStringLiteral("c%1").arg(i));
                into.exec(insert, values);
            }
            if (ordered)
                into.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'rowid'),"
                                           " COALESCE(MAX(rowid), 0) + 1, false) FROM %1")
                                .arg(table));
            outcome.moved << QStringLiteral("%1: %2").arg(table).arg(rows.size());
        }
        into.commit();
    } catch (const DbFault &fault) {
        into.rollback();
        qCritical() << "import failed, nothing moved:" << fault.what;
        outcome.message = QStringLiteral("nothing moved: %1").arg(fault.what);
        return outcome;
    } catch (const NewerBooks &newer) {
        into.rollback();
        outcome.message = QStringLiteral("the PostgreSQL books are of a newer release (%1)").arg(newer.version);
        return outcome;
    }
    outcome.done = true;
    return outcome;
}

} // namespace bo
