#include "ServerOps.h"

#include "BoAccounts.h"
#include "BoBackup.h"
#include "BoDatabase.h"
#include "BoImport.h"
#include "BoReader.h"
#include "BoSchema.h"
#include "BoServedMark.h"
#include "BoTills.h"
#include "BooksAudit.h"
#include "EmbeddedBackOffice.h"
#include "RequestLog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>


#include <cerrno>
#include <cstring>
#include <memory>

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <string>

#ifndef BACKOFFICE_VERSION
#define BACKOFFICE_VERSION "unknown"
#endif

namespace serverops {

bool asksForHelp(const QStringList &args)
{
    for (int i = 1; i < args.size(); ++i)
        if (args.at(i) == QLatin1String("--help") || args.at(i) == QLatin1String("-h"))
            return true;
    return false;
}

int backup(const QString &books, const QString &copy)
{
    const bo::CopyOutcome outcome = bo::copySqliteBooks(books, copy);
    if (!outcome.done) {
        std::fprintf(stderr, "backoffice-server: no backup made: %s\n", qPrintable(outcome.message));
        return 1;
    }
    std::printf("backed up %s into %s (%lld bytes)\n", qPrintable(books), qPrintable(copy),
                static_cast<long long>(outcome.bytes));
    return 0;
}

namespace {

// Where the books went is said, so the next command (the passwords, the server) names them;
// PostgreSQL's connection text is never printed (it may hold a password).
int reportMove(const bo::ImportOutcome &outcome, const QString &tillBooks, const QString &into)
{
    for (const QString &line : outcome.moved)
        std::printf("%s\n", qPrintable(line));
    if (!outcome.done) {
        std::fprintf(stderr, "backoffice-server: the books %s were not moved: %s\n", qPrintable(tillBooks),
                     qPrintable(outcome.message));
        return 1;
    }
    std::printf("moved the books %s into %s\n", qPrintable(tillBooks), qPrintable(into));
    return 0;
}

// A password typed at a terminal is not shown; one piped in is read as its first line.
QString readPassword(const char *prompt)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

// Books of an earlier release are brought up to date on the way: a long upgrade says its steps.
struct SayUpgrade
{
    SayUpgrade()
    {
        bo::setUpgradeProgress([](const QString &text) {
            std::printf("upgrading books: %s\n", qPrintable(text));
            std::fflush(stdout);
        });
    }
    ~SayUpgrade() { bo::setUpgradeProgress({}); }
};

int copyTill(const QString &tillBooks, const QString &newBooks)
{
    std::printf("copying %s\n", qPrintable(tillBooks));
    std::fflush(stdout);
    SayUpgrade upgrade;
    return reportMove(bo::copyTillBooks(tillBooks, newBooks), tillBooks, newBooks);
}

int importIntoPostgres(const QString &tillBooks, const QString &postgresBooks)
{
    SayUpgrade upgrade;
    const bo::ImportOutcome outcome = bo::importBooks(tillBooks, postgresBooks, [](const QString &step) {
        std::printf("%s\n", qPrintable(step));
        std::fflush(stdout);
    });
    return reportMove(outcome, tillBooks, QStringLiteral("the PostgreSQL books"));
}

namespace {

// The books a command that runs and ends works on: books that are there, opened as a server
// opens them (taken for this process, so no server serves SQLite books meanwhile; brought up to
// date), with a connection of the command's own. The office outlives the connection, and so
// does the books' lock.
class OpenedBooks
{
public:
    explicit OpenedBooks(const QString &books)
    {
        refusal = missingBooks(books);
        if (!refusal.isEmpty())
            return;
        // What a PostgreSQL office would keep on disk is of no use to a command.
        office = bo::engineOf(books) == bo::Engine::PostgreSQL
                     ? std::make_unique<EmbeddedBackOffice>(
                           EmbeddedBackOffice::Postgres{books.mid(int(qstrlen(bo::PostgresPrefix))), m_scratch.path()})
                     : std::make_unique<EmbeddedBackOffice>(EmbeddedBackOffice::BooksFile{books});
        if (!office->unreachableReason().isEmpty()) {
            refusal = office->unopenedCause();
            return;
        }
        db = std::make_unique<bo::Connection>(QStringLiteral("command-") + QUuid::createUuid().toString(),
                                              office->databasePath());
        if (!db->isOpen())
            refusal = QStringLiteral("the books do not open: %1").arg(db->lastOpenError());
    }

    QString refusal;
    std::unique_ptr<EmbeddedBackOffice> office;
    std::unique_ptr<bo::Connection> db;

private:
    QTemporaryDir m_scratch;
};

int refused(const QString &why)
{
    std::fprintf(stderr, "backoffice-server: %s\n", qPrintable(why));
    return 1;
}

// One change to the tills in one transaction (under the books' writers' lock, which servers
// over PostgreSQL books share), said when done.
int changeTills(const QString &books, const std::function<QString(bo::Connection &)> &change, const QString &done)
{
    OpenedBooks opened(books);
    if (!opened.refusal.isEmpty())
        return refused(opened.refusal);
    bo::Connection &db = *opened.db;
    try {
        db.begin();
        const QString why = change(db);
        if (!why.isEmpty()) {
            db.rollback();
            return refused(why);
        }
        db.commit();
    } catch (const bo::DbFault &fault) {
        db.rollback();
        return refused(QStringLiteral("the books could not be read or written: %1").arg(fault.what));
    }
    std::printf("%s\n", qPrintable(done));
    std::fflush(stdout);
    return 0;
}

} // namespace

int setPassword(const QString &books, const QString &account)
{
    // Books that are not there are not made here: a mistyped path would set a password no
    // server uses.
    const QString missing = missingBooks(books);
    if (!missing.isEmpty())
        return refused(QStringLiteral("no password set: %1").arg(missing));
    const QString first = readPassword("new password: ");
    if (isatty(STDIN_FILENO) && readPassword("again: ") != first) {
        std::fprintf(stderr, "backoffice-server: the two passwords differ; nothing set\n");
        return 1;
    }
    // The office's own open first: books of an earlier release are brought up to date, and
    // books it would not serve are not written either.
    OpenedBooks opened(books);
    const QString why = opened.refusal.isEmpty() ? bo::setAccountPassword(*opened.db, account, first) : opened.refusal;
    if (!why.isEmpty())
        return refused(QStringLiteral("no password set: %1").arg(why));
    std::printf("the password of %s is set\n", qPrintable(account));
    return 0;
}

namespace {

// "refused kept documents 2 (net 15.80)": how many and the money the till took in for them
// (a return's given back taken off), which the books do not hold.
QString refusedSum(const QList<bo::tills::RefusedDocument> &refused)
{
    qint64 net = 0;
    int unread = 0;
    for (const bo::tills::RefusedDocument &r : refused) {
        net += r.amount;
        unread += r.reads ? 0 : 1;
    }
    QString text = QStringLiteral("refused kept documents %1").arg(refused.size());
    if (!refused.isEmpty())
        text += QStringLiteral(" (net %1%2)")
                    .arg(bo::tills::moneyText(net),
                         unread ? QStringLiteral(", %1 whose document does not read").arg(unread) : QString());
    return text;
}

} // namespace

int listTills(const QString &books, const QString &store)
{
    OpenedBooks opened(books);
    if (!opened.refusal.isEmpty())
        return refused(opened.refusal);
    bo::Connection &db = *opened.db;
    try {
        const QString contactId = bo::tills::storeNamed(db, store);
        if (contactId.isEmpty())
            return refused(QStringLiteral("no store is %1").arg(store));
        const auto orNone = [](const QString &text) { return text.isEmpty() ? QStringLiteral("-") : text; };
        const QList<bo::tills::Till> tills = bo::tills::ofStore(db, contactId);
        // Books that came back from a copy: what the office moved, and which tills that ever
        // logged in it has not heard from since, by a login, a document booked at the till or a
        // request (counted to the minute): each may hold printed bills the books lack until it
        // logs in or checks.
        const bo::BooksRestore restore = bo::lastRestore(db);
        if (!restore.id.isEmpty()) {
            std::printf("%s\n", qPrintable(bo::restoreText(restore)));
            const qint64 restoredMs =
                QDateTime::fromString(restore.restoredAt.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss")).toMSecsSinceEpoch();
            QStringList away;
            for (const bo::tills::Till &till : tills)
                if (!till.state.startsWith(QLatin1String("retired")) && !till.lastLogin.isEmpty()
                    && till.lastLogin.left(19) < restore.restoredAt.left(19)
                    && !db.scalar(QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM till_session WHERE device_id = ?"
                                                 " AND last_used_ms >= ?) OR EXISTS (SELECT 1 FROM sale_bill WHERE"
                                                 " device_id = ? AND booked_at >= ?) OR EXISTS (SELECT 1 FROM sale_return"
                                                 " WHERE device_id = ? AND booked_at >= ?)"),
                                  {till.deviceId, restoredMs, till.deviceId, restore.restoredAt, till.deviceId,
                                   restore.restoredAt})
                            .isValid())
                    away << till.deviceId;
            std::printf("not heard from since: %s\n", away.isEmpty() ? "-" : qPrintable(away.join(QStringLiteral(", "))));
        }
        for (const bo::tills::Till &till : tills) {
            const QString request = till.lastRequest.isEmpty()
                                        ? QStringLiteral("-")
                                        : QStringLiteral("%1 from %2").arg(till.lastRequest, orNone(till.lastAddress));
            const QString open = till.openPeriods.isEmpty()
                                     ? QStringLiteral("-")
                                     : QStringLiteral("%1 (cashier %2, since %3)")
                                           .arg(till.openPeriods.first().shiftId, till.openPeriods.first().cashier,
                                                till.openPeriods.first().since);
            std::printf("%s\t%s\tfirst login %s\tlast login %s\tlast request %s\topen period %s\t%s\n",
                        qPrintable(till.deviceId), qPrintable(till.state), qPrintable(orNone(till.firstLogin)),
                        qPrintable(orNone(till.lastLogin)), qPrintable(request), qPrintable(open),
                        qPrintable(refusedSum(till.refused)));
            // What each open period's handover would print now, and beside it what the till kept
            // in that period that the office refused: its money is in the drawer, not in the figures.
            for (const bo::tills::OpenPeriod &period : till.openPeriods) {
                std::printf("\tperiod %s of cashier %s since %s: %s\n", qPrintable(period.shiftId),
                            qPrintable(period.cashier), qPrintable(period.since),
                            qPrintable(bo::tills::figuresText(period.figures)));
                QList<bo::tills::RefusedDocument> ofPeriod;
                for (const bo::tills::RefusedDocument &r : till.refused)
                    if (r.userId == period.userId && r.settled >= period.since.left(19))
                        ofPeriod << r;
                if (!ofPeriod.isEmpty())
                    std::printf("\t\tnot in these figures: %s settled in the period\n", qPrintable(refusedSum(ofPeriod)));
            }
        }
    } catch (const bo::DbFault &fault) {
        return refused(QStringLiteral("the books could not be read: %1").arg(fault.what));
    }
    std::fflush(stdout);
    return 0;
}

int listRefused(const QString &books, const QString &store, const QString &day)
{
    OpenedBooks opened(books);
    if (!opened.refusal.isEmpty())
        return refused(opened.refusal);
    bo::Connection &db = *opened.db;
    QList<bo::tills::RefusedDocument> found;
    try {
        QString contactId;
        if (!store.isEmpty()) {
            contactId = bo::tills::storeNamed(db, store);
            if (contactId.isEmpty())
                return refused(QStringLiteral("no store is %1").arg(store));
        }
        found = bo::tills::refusedOf(db, contactId, day);
    } catch (const bo::DbFault &fault) {
        return refused(QStringLiteral("the books could not be read: %1").arg(fault.what));
    }
    // What a till sent (its key, the number it printed) and what the store typed (names) are shown
    // as they are, each on its own field of its own line: never a tab, a line or a terminal's
    // escape of their own.
    const auto orNone = [](const QString &text) { return text.isEmpty() ? QStringLiteral("-") : oneLine(text); };
    for (const bo::tills::RefusedDocument &r : found) {
        const QString money = r.reads ? QStringLiteral("%1 (%2)").arg(bo::tills::moneyText(r.amount), orNone(r.paid))
                                      : QStringLiteral("? (its document does not read)");
        std::printf("landed %s\t%s\ttill %s\tcashier %s\t%s %s\tsettled %s\tmember %s\t%s\tcause %s\tkey %s\n",
                    qPrintable(oneLine(r.landed)), qPrintable(oneLine(r.store)), qPrintable(orNone(r.deviceId)),
                    qPrintable(orNone(r.cashier.isEmpty() ? r.userId : r.cashier)), qPrintable(r.kind),
                    qPrintable(r.printed.isEmpty() ? QStringLiteral("(no number printed)") : oneLine(r.printed)),
                    qPrintable(orNone(r.settled)), qPrintable(orNone(r.member)), qPrintable(money),
                    qPrintable(oneLine(r.cause)), qPrintable(oneLine(r.key)));
    }
    const QString of = (store.isEmpty() ? QStringLiteral("of any store") : QStringLiteral("of ") + store)
                       + (day.isEmpty() ? QString() : QStringLiteral(" settled or landed on ") + day);
    if (found.isEmpty())
        std::printf("no kept document %s was refused\n", qPrintable(of));
    else
        std::printf("%s %s: each customer holds its receipt, and none of its money is in the books\n",
                    qPrintable(refusedSum(found)), qPrintable(of));
    std::fflush(stdout);
    return 0;
}

int retire(const QString &books, const QString &device)
{
    return changeTills(
        books, [&device](bo::Connection &db) { return bo::tills::retire(db, device); },
        QStringLiteral("retired the till %1: its logins ended, its key is refused").arg(device));
}

int give(const QString &books, const QString &old, const QString &till, bool keyed)
{
    return changeTills(
        books, [&](bo::Connection &db) { return bo::tills::give(db, old, till, keyed); },
        QStringLiteral("the till that logged in as %1 is %2 from its next login%3")
            .arg(till, old,
                 keyed ? QStringLiteral("; the key of the machine it replaced is refused from now on") : QString()));
}

namespace {

// A command that books through the office: its lines on stdout, 0 when all of it was done.
int throughTheOffice(const QString &books,
                     const std::function<bo::tills::Outcome(EmbeddedBackOffice &, bo::Connection &)> &command)
{
    OpenedBooks opened(books);
    if (!opened.refusal.isEmpty())
        return refused(opened.refusal);
    bo::tills::Outcome outcome;
    try {
        outcome = command(*opened.office, *opened.db);
    } catch (const bo::DbFault &fault) {
        return refused(QStringLiteral("the books could not be read or written: %1").arg(fault.what));
    }
    for (const QString &line : outcome.lines)
        std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    if (!outcome.refusal.isEmpty())
        return refused(outcome.refusal);
    return outcome.whole ? 0 : 1;
}

} // namespace

int handOver(const QString &books, const QString &device)
{
    return throughTheOffice(books, [&device](EmbeddedBackOffice &office, bo::Connection &db) {
        return bo::tills::handOver(office, db, device);
    });
}

int collect(const QString &books, const QString &tillFolder)
{
    return throughTheOffice(books, [&tillFolder](EmbeddedBackOffice &office, bo::Connection &db) {
        return bo::tills::collect(office, db, tillFolder);
    });
}

namespace {

// The engine's own check of the books, each fault it names one line; empty when it names none.
QStringList engineCheck(const QString &books, QString *how)
{
    // Read as they lie, nothing written: a server may be serving them.
    bo::Reader db(books);
    if (!db.isOpen())
        return {QStringLiteral("the books do not open: %1").arg(db.openError())};
    QStringList faults;
    // A statement that does not run is a finding of its own, never "clean".
    const auto read = [&db, &faults](const QString &sql, const QString &what) {
        try {
            return db.rows(sql);
        } catch (const bo::DbFault &fault) {
            faults << QStringLiteral("%1: %2").arg(what, fault.what);
            return QList<bo::Record>();
        }
    };
    if (bo::engineOf(books) == bo::Engine::SQLite) {
        *how = QStringLiteral("SQLite's integrity_check");
        for (const bo::Record &line : read(QStringLiteral("PRAGMA integrity_check"), QStringLiteral("the file cannot be checked")))
            if (line.text("integrity_check") != QLatin1String("ok"))
                faults << QStringLiteral("the file: %1").arg(line.text("integrity_check"));
        return faults;
    }
    // Every table read whole (a page the disk spoilt does not read), and every index checked
    // against its table where the database has amcheck.
    for (const bo::Record &table : read(QStringLiteral("SELECT tablename FROM pg_tables"
                                                       " WHERE schemaname = current_schema() ORDER BY tablename"),
                                        QStringLiteral("the tables cannot be listed"))) {
        const QString name = table.text("tablename");
        read(QStringLiteral("SELECT count(*) FROM (SELECT * FROM %1) AS whole").arg(name),
             QStringLiteral("table %1 does not read").arg(name));
    }
    const bool indexes = !read(QStringLiteral("SELECT 1 AS has FROM pg_extension WHERE extname = 'amcheck'"),
                               QStringLiteral("the extensions cannot be listed"))
                              .isEmpty();
    *how = indexes ? QStringLiteral("every table read whole, every index checked (amcheck)")
                   : QStringLiteral("every table read whole (the indexes are checked too where the database has the"
                                    " extension amcheck: CREATE EXTENSION amcheck)");
    if (!indexes)
        return faults;
    for (const bo::Record &index : read(QStringLiteral(
             "SELECT c.oid AS oid, c.relname AS relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid"
             " JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_am a ON a.oid = c.relam"
             " WHERE n.nspname = current_schema() AND a.amname = 'btree' ORDER BY c.relname"),
                                        QStringLiteral("the indexes cannot be listed")))
        read(QStringLiteral("SELECT bt_index_check(%1, true)").arg(index.value("oid").toLongLong()),
             QStringLiteral("index %1").arg(index.text("relname")));
    return faults;
}

} // namespace

int check(const QString &books)
{
    const QString missing = missingBooks(books);
    if (!missing.isEmpty())
        return refused(missing);
    const QString shown = bo::engineOf(books) == bo::Engine::PostgreSQL ? QStringLiteral("in PostgreSQL") : books;
    std::printf("checking the books %s\n", qPrintable(shown));
    std::fflush(stdout);
    QString how;
    const QStringList engine = engineCheck(books, &how);
    for (const QString &fault : engine)
        std::printf("finding: the engine: %s\n", qPrintable(fault));
    const auto counted = [](int n) { return n == 1 ? QStringLiteral("1 finding") : QStringLiteral("%1 findings").arg(n); };
    std::printf("the engine's check (%s): %s\n", qPrintable(how),
                engine.isEmpty() ? "clean" : qPrintable(counted(engine.size())));
    std::fflush(stdout);
    if (!engine.isEmpty() && how.isEmpty())
        return 1;
    // Every document from the books' first day: the members opened as the demo stores' seed
    // gave them (a member added since, with nothing).
    const BooksAudit::Outcome audited = BooksAudit::check(books, QString(), BooksAudit::openingsOfFirstDay());
    if (!audited.done()) {
        // Books it could not read are books it did not check: never "clean".
        std::printf("the books audit: not done: %s\n", qPrintable(audited.notDone));
        std::fflush(stdout);
        return 1;
    }
    const QList<BooksAudit::Finding> &found = audited.findings;
    for (const BooksAudit::Finding &finding : found)
        std::printf("finding: %s: %s\n", qPrintable(finding.kind), qPrintable(finding.text));
    std::printf("the books audit: %s\n", found.isEmpty() ? "clean" : qPrintable(counted(found.size())));
    const QString unwritable = writeRefusal(books);
    if (!unwritable.isEmpty())
        std::printf("the books cannot be served: %s\n", qPrintable(unwritable));
    std::fflush(stdout);
    return engine.isEmpty() && found.isEmpty() && unwritable.isEmpty() ? 0 : 1;
}

QString writeRefusal(const QString &books)
{
    if (bo::engineOf(books) != bo::Engine::PostgreSQL)
        return QString();
    bo::Connection db(QStringLiteral("books-writable-") + QUuid::createUuid().toString(), books);
    if (!db.isOpen())
        return QStringLiteral("they do not open: %1").arg(db.lastOpenError());
    // Books restored by another role than the server's (pg_restore as the administrator) are
    // read but not written: the server would fail at its first booking, or its upgrade.
    try {
        QStringList cannot;
        for (const bo::Row &row : db.select(QStringLiteral(
                 "SELECT c.relname AS name FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                 " WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'S') AND NOT ("
                 " CASE WHEN c.relkind = 'S' THEN has_sequence_privilege(c.oid, 'USAGE')"
                 " ELSE has_table_privilege(c.oid, 'INSERT') AND has_table_privilege(c.oid, 'UPDATE')"
                 " AND has_table_privilege(c.oid, 'DELETE') END) ORDER BY 1")))
            cannot << row.value(QStringLiteral("name")).toString();
        const QString role = db.scalar(QStringLiteral("SELECT current_user")).toString();
        if (!db.scalar(QStringLiteral("SELECT has_schema_privilege(current_schema(), 'CREATE')")).toBool())
            cannot.prepend(QStringLiteral("new tables"));
        if (cannot.isEmpty())
            return QString();
        return QStringLiteral("the role %1 may not write %2 (restore them as the role that owns the database, see README)")
            .arg(role, cannot.mid(0, 5).join(QStringLiteral(", ")) + (cannot.size() > 5 ? QStringLiteral(", …") : QString()));
    } catch (const bo::DbFault &fault) {
        return QStringLiteral("whether they can be written does not read: %1").arg(fault.what);
    }
}

QString missingBooks(const QString &books)
{
    if (bo::engineOf(books) == bo::Engine::SQLite) {
        const QFileInfo file(books);
        if (!file.exists())
            return QStringLiteral("there are no books %1 (only the serving start makes new books); nothing changed")
                .arg(books);
        if (!file.isFile())
            return QStringLiteral("%1 is no books file").arg(books);
        return QString();
    }
    bo::Connection db(QStringLiteral("books-there-") + QUuid::createUuid().toString(), books);
    if (!db.isOpen())
        return QStringLiteral("the books do not open: %1").arg(db.lastOpenError());
    try {
        if (!db.tableExists(QStringLiteral("meta"))
            || !db.scalar(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")).isValid())
            return QStringLiteral("the PostgreSQL database holds no books (only the serving start makes new books);"
                                  " nothing changed");
    } catch (const bo::DbFault &fault) {
        return QStringLiteral("the books cannot be read: %1").arg(fault.what);
    }
    return QString();
}

QString booksFileRefusal(const QString &file)
{
    const QFileInfo books(file);
    const QString folder = books.absolutePath();
    // The system's own word for why a path may not be used as asked; empty when it may.
    const auto denied = [](const QString &path, int mode) {
        if (::access(QFile::encodeName(path).constData(), mode) == 0)
            return QString();
        return QString::fromLocal8Bit(std::strerror(errno));
    };
    if (!QFileInfo(folder).exists())
        return QStringLiteral("the folder %1 does not exist").arg(folder);
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("%1 is no folder").arg(folder);
    // SQLite keeps its "-wal" and "-shm" beside the books, and the server its lock.
    const QString folderDenied = denied(folder, W_OK | X_OK);
    if (!folderDenied.isEmpty())
        return QStringLiteral("the folder %1 cannot be written: %2").arg(folder, folderDenied);
    if (books.exists()) {
        if (!books.isFile())
            return QStringLiteral("%1 is no file").arg(file);
        const QString fileDenied = denied(books.absoluteFilePath(), R_OK | W_OK);
        if (!fileDenied.isEmpty())
            return QStringLiteral("%1 cannot be read and written: %2").arg(file, fileDenied);
    }
    return QString();
}

QString demoPasswordRefusal(const QString &books)
{
    QList<bo::DemoAccount> accounts;
    {
        bo::Connection db(QStringLiteral("demo-passwords-") + QUuid::createUuid().toString(), books);
        if (!db.isOpen())
            return QString();   // the office's own open says why
        try {
            accounts = bo::accountsOnDemoPasswords(db);
        } catch (const bo::DbFault &fault) {
            return QStringLiteral("the accounts cannot be read: %1").arg(fault.what);
        }
    }
    if (accounts.isEmpty())
        return QString();
    QStringList lines;
    lines << QStringLiteral("these accounts still open with the demo's published password, and anyone on the"
                            " network could log in with it:");
    for (const bo::DemoAccount &a : accounts)
        lines << QStringLiteral("  %1 (%2, %3)")
                     .arg(a.name(), a.storeName,
                          a.merchant ? QStringLiteral("merchant account") : QStringLiteral("employee"));
    lines << QStringLiteral("set a password of its own for each, the server stopped, with")
          << QStringLiteral("  backoffice-server %1 --set-password ACCOUNT")
                 .arg(bo::engineOf(books) == bo::Engine::PostgreSQL ? QStringLiteral("--postgres CONNINFO")
                                                                    : QStringLiteral("--books ") + books)
          << QStringLiteral("(or serve on a loopback address only, for a trial)");
    return lines.join(QLatin1Char('\n'));
}

} // namespace serverops
