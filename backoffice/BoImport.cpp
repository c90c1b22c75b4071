#include "BoImport.h"

#include "BoBackup.h"
#include "BoDatabase.h"
#include "BoSchema.h"
#include "EmbeddedBackOffice.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace bo {

namespace {

// Every this many rows of a table a long move says where it is.
constexpr int ProgressRows = 20000;

} // namespace

ImportOutcome copyTillBooks(const QString &sqliteFile, const QString &target)
{
    ImportOutcome outcome;
    const CopyOutcome copied = copySqliteBooks(sqliteFile, target);
    if (!copied.done) {
        outcome.message = copied.message;
        return outcome;
    }
    // The office's own open on the copy: brought up to date by its rules, and books it would
    // not serve are not left behind as if they were moved.
    {
        EmbeddedBackOffice office(EmbeddedBackOffice::BooksFile{target});
        if (!office.unreachableReason().isEmpty()) {
            outcome.message = office.unreachableReason();
        } else {
            Connection books(QStringLiteral("copy-count"), QFileInfo(target).absoluteFilePath());
            try {
                const Rows tables = books.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                                                " AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
                for (const Row &t : tables) {
                    const QString table = t.value(QStringLiteral("name")).toString();
                    outcome.moved << QStringLiteral("%1: %2").arg(table).arg(
                        books.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong());
                }
            } catch (const DbFault &fault) {
                outcome.message = fault.what;
            }
        }
    }
    if (!outcome.message.isEmpty()) {
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-wal"));
        QFile::remove(target + QStringLiteral("-shm"));
        outcome.moved.clear();
        return outcome;
    }
    outcome.done = true;
    return outcome;
}

ImportOutcome importBooks(const QString &tillFile, const QString &postgres,
                          const std::function<void(const QString &)> &progress)
{
    ImportOutcome outcome;
    const auto say = [&progress](const QString &text) {
        if (progress)
            progress(text);
    };
    // The books as they stand at one moment, the till's file untouched; the copy is what the
    // upgrade (if any) writes to.
    QTemporaryDir snapshotDir;
    if (!snapshotDir.isValid()) {
        outcome.message = QStringLiteral("no room for a copy of the books: %1").arg(snapshotDir.errorString());
        return outcome;
    }
    const QString sqliteFile = snapshotDir.filePath(QStringLiteral("books.db"));
    say(QStringLiteral("copying %1").arg(tillFile));
    const CopyOutcome copied = copySqliteBooks(tillFile, sqliteFile);
    if (!copied.done) {
        outcome.message = copied.message;
        return outcome;
    }
    // The store's books are read, never changed: a till may still be running on them, and
    // they are what the store goes back to if the move is not taken up. What is moved is the
    // copy of them as they stand, which the office's own open brings up to date by its rules
    // (books it would not serve are not moved either).
    const QString copy = QFileInfo(sqliteFile).absoluteFilePath();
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
            say(QStringLiteral("moving %1").arg(table));
            const Rows rows = from.select(QStringLiteral("SELECT %1 FROM %2%3")
                                              .arg(reads.join(QStringLiteral(", ")), table,
                                                   ordered ? QStringLiteral(" ORDER BY rowid") : QString()));
            int done = 0;
            for (const Row &row : rows) {
                if (++done % ProgressRows == 0)
                    say(QStringLiteral("moving %1: %2 of %3 rows").arg(table).arg(done).arg(rows.size()));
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
        say(QStringLiteral("committing"));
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
