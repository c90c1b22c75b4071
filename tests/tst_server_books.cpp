// What the server tells the person who keeps a store's computers about its books. SQLite books
// are one server's: a second server on them is refused before it reads or writes a byte, and
// says which process holds them; so are the commands that write them, while those that only
// read (a backup, the check) go on beside the server. A start that cannot serve says the
// system's cause; a command naming books that are not there says so and makes none. A till's
// books are read from its folder without a byte written there. PostgreSQL books are opened
// (made, brought up to date) by one server at a time, the others waiting for it. And the
// operator's check of the books: clean on the demo books and after a day of many tills, every
// finding named with its documents.
//
// Runs on SQLite books and, as tst_server_books_pg, on PostgreSQL books; what only one engine
// has skips on the other.
#include "BoDatabase.h"
#include "BoSchema.h"
#include "EmbeddedBackOffice.h"
#include "EarlierDemo.h"
#include "FilePeek.h"
#include "FolderFiles.h"
#include "LoadTills.h"
#include "ServerProcess.h"
#include "TestBooks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <unistd.h>

namespace {

QString seedFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
}

// Demo books for a server: a SQLite file a first start made (the seed, as it copies it), or a
// PostgreSQL database the seed was moved into.
QString demoBooks(const QTemporaryDir &dir, QString *why)
{
    if (TestBooks::onPostgres())
        return ServerProcess::demoBooks(dir.path(), QStringLiteral("books"), why);
    const QString file = dir.filePath(QStringLiteral("books.db"));
    return QFile::copy(seedFile(), file) ? file : QString();
}

// What has the server (or a command) work on those books.
QStringList onBooks(const QString &books, const QTemporaryDir &dir)
{
    return ServerProcess::servingArguments(books, dir.filePath(QStringLiteral("data")));
}

// The findings of a check, each line as it printed it.
QStringList findingsIn(const QString &said)
{
    QStringList found;
    for (const QString &line : said.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("finding: ")))
            found << line;
    return found;
}

constexpr int Hang = 600000;

// The demo books stocked for a day of many tills, on the engine of the run.
QString stockedDayBooks(const QTemporaryDir &dir, QString *why)
{
    const QString stocked = dir.filePath(QStringLiteral("day.db"));
    if (!LoadTills::prepareBooks(seedFile(), stocked)) {
        *why = QStringLiteral("the day's books were not stocked");
        return QString();
    }
    return TestBooks::onPostgres() ? ServerProcess::importedBooks(stocked, why) : stocked;
}

// Tills posting to one server: as many, each up to that many documents, from that seed.
LoadTills::Plan tillsOn(const QString &url, int tills, int documentsPerTill, quint32 seed)
{
    LoadTills::Plan plan;
    plan.urls = QStringList{url};
    plan.tills = tills;
    plan.msecs = Hang;
    plan.documentsPerTill = documentsPerTill;
    plan.seed = seed;
    return plan;
}

} // namespace

class TestServerBooks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void secondServerRefusedBeforeTouchingTheBooks();
    void startThatCannotServeSaysTheCause_data();
    void startThatCannotServeSaysTheCause();
    void startOnADatabaseThatDoesNotAnswerSaysWhy();
    void commandsOnBooksThatAreNotThere_data();
    void commandsOnBooksThatAreNotThere();
    void tillsBooksReadWithoutAByteWrittenBesideThem();
    void postgresBooksOpenedByOneServerAtATime();
    void checkOfTheDemoBooksAndAfterADay();
    void checkOfBooksOfTheReleaseBeforeUpgraded();
    void checkSaysWhenTheRoleCannotWrite();
    void checkThatCannotReadSaysSo_data();
    void checkThatCannotReadSaysSo();
    void checkOfSpoiltFiles_data();
    void checkOfSpoiltFiles();
    void checkBesideATillSelling();
};

void TestServerBooks::initTestCase()
{
    if (TestBooks::onPostgres() && !TestBooks::postgresMissing().isEmpty())
        QSKIP(qPrintable(TestBooks::postgresMissing()));
}

// A second server on the books a server serves is refused before it reads or writes a byte of
// them, naming the process that holds them; so are the commands that write them. A backup and
// the check read them meanwhile. The lock goes with the server however it ends.
void TestServerBooks::secondServerRefusedBeforeTouchingTheBooks()
{
    if (TestBooks::onPostgres())
        QSKIP("servers share PostgreSQL books: postgresBooksOpenedByOneServerAtATime");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("books.db"));
    ServerProcess first({"--listen", "127.0.0.1:0", "--books", file}, dir.filePath(QStringLiteral("first.log")));
    QVERIFY2(first.waitListening(), qPrintable(first.log()));
    QVERIFY2(first.log().contains(QStringLiteral("made new books %1").arg(file)), qPrintable(first.log()));
    QMap<QString, QByteArray> before = filesOf(dir.path());
    before.remove(QStringLiteral("first.log"));
    const QString holder = QStringLiteral("in use by process %1 (backoffice-server: serving 127.0.0.1:0)").arg(first.processId());

    ServerProcess second({"--listen", "127.0.0.1:0", "--books", file}, dir.filePath(QStringLiteral("second.log")));
    QVERIFY(!second.waitListening());
    int code = 0;
    QVERIFY(second.waitEnded(&code));
    QCOMPARE(code, 1);
    QVERIFY2(second.log().contains(holder), qPrintable(second.log()));
    const QStringList writers[] = {{"--set-password", "store001"}, {"--tills", "store001"}, {"--retire", "no-such-till"},
                                   {"--hand-over", "no-such-till"}, {"--collect", dir.path()},
                                   {"--refused", "store001"}};
    for (const QStringList &command : writers) {
        QString said;
        QCOMPARE(ServerProcess::command(QStringList{"--books", file} + command, &said, "Own-pass-82\n"), 1);
        QVERIFY2(said.contains(holder), qPrintable(command.first() + ": " + said));
    }
    // Not a byte of the books, nor of what SQLite keeps beside them, written by any of them.
    const auto books = [&dir] {
        QMap<QString, QByteArray> files = filesOf(dir.path());
        files.remove(QStringLiteral("first.log"));
        files.remove(QStringLiteral("second.log"));
        return files;
    };
    QCOMPARE(books(), before);

    // The readers go on beside the server.
    QString said;
    QCOMPARE(ServerProcess::command({"--books", file, "--backup", dir.filePath(QStringLiteral("copy.db"))}, &said), 0);
    QCOMPARE(ServerProcess::command({"--books", file, "--check"}, &said), 0);

    // Killed, the server takes its lock with it; stopped, too.
    QVERIFY(first.kill());
    ServerProcess third({"--listen", "127.0.0.1:0", "--books", file}, dir.filePath(QStringLiteral("third.log")));
    QVERIFY2(third.waitListening(), qPrintable(third.log()));
    QVERIFY(third.terminate(&code));
    QCOMPARE(ServerProcess::command({"--books", file, "--tills", "store001"}, &said), 0);
}

void TestServerBooks::startThatCannotServeSaysTheCause_data()
{
    QTest::addColumn<QString>("books");   // in the test's folder
    QTest::addColumn<QString>("prepare"); // what the folder is made into first
    QTest::addColumn<QString>("says");
    QTest::newRow("no such folder") << "missing/books.db" << "" << "the folder %1/missing does not exist";
    QTest::newRow("a folder in the books' place") << "books.db" << "folder" << "%1/books.db is no file";
    QTest::newRow("a folder that may not be written") << "shut/books.db" << "shut" << "the folder %1/shut cannot be written:"
                                                                                       " Permission denied";
    QTest::newRow("books that may not be read") << "books.db" << "unreadable"
                                                << "%1/books.db cannot be read and written: Permission denied";
}

// The system's own cause, and nothing made: no folder, no books. (Run by root, the server whose
// rights are tried runs as the user nobody: root may read and write whatever the rights say.)
void TestServerBooks::startThatCannotServeSaysTheCause()
{
    QFETCH(QString, books);
    QFETCH(QString, prepare);
    QFETCH(QString, says);
    if (TestBooks::onPostgres())
        QSKIP("a SQLite file's folder and rights");
    const bool rights = prepare == "shut" || prepare == "unreadable";
    const bool asNobody = rights && ::geteuid() == 0;
    const QStringList asNobodyRuns{"--reuid=65534", "--regid=65534", "--clear-groups", ServerProcess::program()};
    if (asNobody) {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("run by root without setpriv, to try the rights as another user");
        // A clone in root's own folder is no program nobody may run.
        QProcess help;
        help.start(QStringLiteral("setpriv"), asNobodyRuns + QStringList{"--help"});
        if (!help.waitForFinished(Hang) || help.exitCode() != 0)
            QSKIP("the user nobody may not run the server built here");
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(books);
    if (prepare == "folder")
        QVERIFY(QDir().mkpath(file));
    // The folder nobody may enter and read, not write; the books nobody may read.
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther;
    const QFileDevice::Permissions readOnly = open & ~QFileDevice::WriteOwner;
    if (asNobody)
        QVERIFY(QFile::setPermissions(dir.path(), open | QFileDevice::WriteOther | QFileDevice::WriteGroup));
    if (prepare == "shut") {
        QVERIFY(QDir().mkpath(dir.filePath("shut")));
        QVERIFY(QFile::setPermissions(dir.filePath("shut"), asNobody ? readOnly : QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    if (prepare == "unreadable") {
        QVERIFY(QFile::copy(seedFile(), file));
        QVERIFY(QFile::setPermissions(file, asNobody ? QFileDevice::ReadOwner | QFileDevice::WriteOwner : QFileDevice::Permissions()));
    }
    const QMap<QString, QByteArray> before = filesOf(dir.path());
    const QStringList arguments{"--listen", "127.0.0.1:0", "--books", file};
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    if (asNobody)
        server.start(QStringLiteral("setpriv"), asNobodyRuns + arguments);
    else
        server.start(ServerProcess::program(), arguments);
    QVERIFY(server.waitForFinished(Hang));
    const QString said = QString::fromUtf8(server.readAll());
    QCOMPARE(server.exitCode(), 1);
    QVERIFY2(!said.contains(QLatin1String("listening on")), qPrintable(said));
    QVERIFY2(said.contains(says.arg(dir.path())), qPrintable(said));
    QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
    QCOMPARE(filesOf(dir.path()), before);
    QFile::setPermissions(dir.filePath("shut"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// PostgreSQL books at an address where no database answers (a port mistyped in the
// connection text): the start's refusal names the books and the database's own words.
void TestServerBooks::startOnADatabaseThatDoesNotAnswerSaysWhy()
{
    QTemporaryDir dir;
    QString said;
    QCOMPARE(ServerProcess::command({"--listen", "127.0.0.1:0", "--postgres", "host=127.0.0.1 port=1 dbname=books user=shop",
                                     "--data", dir.filePath(QStringLiteral("data"))},
                                    &said),
             1);
    const QStringList refused = said.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^backoffice-server: ")));
    QVERIFY2(refused.size() == 1
                 && refused.first().startsWith(QLatin1String("backoffice-server: the books in PostgreSQL cannot be served:"
                                                             " the books cannot be read: "))
                 && refused.first().contains(QLatin1String("Connection refused")),
             qPrintable(refused.join(QLatin1Char('\n'))));
    QVERIFY2(!said.contains(QLatin1String("listening on")), qPrintable(said));
}

void TestServerBooks::commandsOnBooksThatAreNotThere_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("--set-password") << QStringList{"--set-password", "store001"};
    QTest::newRow("--tills") << QStringList{"--tills", "store001"};
    QTest::newRow("--retire") << QStringList{"--retire", "a-till"};
    QTest::newRow("--give") << QStringList{"--give", "a-till", "--to", "another"};
    QTest::newRow("--hand-over") << QStringList{"--hand-over", "a-till"};
    QTest::newRow("--collect") << QStringList{"--collect", "."};
    QTest::newRow("--check") << QStringList{"--check"};
    QTest::newRow("--refused") << QStringList{"--refused"};
    QTest::newRow("--backup") << QStringList{"--backup", "copy.db"};
}

// A mistyped path (or an empty database) is told so, and no books are made there: only the
// serving start makes books.
void TestServerBooks::commandsOnBooksThatAreNotThere()
{
    QFETCH(QStringList, command);
    const bool postgres = TestBooks::onPostgres();
    if (postgres && command.first() == QLatin1String("--backup"))
        QSKIP("PostgreSQL books are backed up with pg_dump");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mistyped.db"));
    const QString books = postgres ? TestBooks::freshPostgres() : file;
    for (QString &argument : command)
        if (argument == QLatin1String("copy.db"))
            argument = dir.filePath(argument);
    QString said;
    QCOMPARE(ServerProcess::command(onBooks(books, dir) + command, &said, "Own-pass-82\n"), 1);
    QVERIFY2(said.contains(postgres ? QStringLiteral("holds no books") : QStringLiteral("no books")), qPrintable(said));
    if (postgres) {
        FilePeek db(books);
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()")).toInt(), 0);
    } else {
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// A till's books, closed in write-ahead mode, in a folder that may only be read: a backup and
// a move into a server's books read them as they lie, and write nothing beside them.
void TestServerBooks::tillsBooksReadWithoutAByteWrittenBesideThem()
{
    if (TestBooks::onPostgres())
        QSKIP("a till's SQLite file");
    QTemporaryDir till;
    {
        EmbeddedBackOffice office(till.path(), seedFile());
        QVERIFY(office.unreachableReason().isEmpty());
    }
    const QString tillBooks = till.filePath(QStringLiteral("backoffice.db"));
    QVERIFY(!QFileInfo::exists(tillBooks + QStringLiteral("-wal")));
    QVERIFY(QFile::setPermissions(till.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QMap<QString, QByteArray> before = filesOf(till.path());
    QTemporaryDir server;
    QString said;
    QCOMPARE(ServerProcess::command({"--books", tillBooks, "--backup", server.filePath(QStringLiteral("copy.db"))}, &said), 0);
    QCOMPARE(ServerProcess::command({"--books", server.filePath(QStringLiteral("books.db")), "--import", tillBooks}, &said), 0);
    QVERIFY2(said.contains(QLatin1String("moved the books")), qPrintable(said));
    QCOMPARE(ServerProcess::command({"--books", tillBooks, "--check"}, &said), 0);
    QCOMPARE(filesOf(till.path()), before);
    QFile::setPermissions(till.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Any number of servers serve one PostgreSQL database; the one that makes or upgrades the
// books does it alone, and a server starting meanwhile waits for it, saying so, instead of
// giving up on the writers' lock.
void TestServerBooks::postgresBooksOpenedByOneServerAtATime()
{
    if (!TestBooks::onPostgres())
        QSKIP("SQLite books are one server's: secondServerRefusedBeforeTouchingTheBooks");
    QTemporaryDir dir;
    const QString books = TestBooks::freshPostgres();
    // Another server's turn to open the books, held by this test as that server would hold it.
    const QString name = QStringLiteral("turn");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        holder.setConnectOptions(TestBooks::conninfoOf(books));
        QVERIFY2(holder.open(), qPrintable(holder.lastError().text()));
        QSqlQuery take(holder);
        QVERIFY(take.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(0x42616b4f7570LL)));
        // A key with its high bits set held meanwhile, as a store's lock may be: the waiting
        // server's look for who holds its turn must read past it.
        QVERIFY(take.exec(QStringLiteral("SELECT pg_advisory_lock(-5)")));
        ServerProcess waiting(onBooks(books, dir) << "--listen" << "127.0.0.1:0", dir.filePath(QStringLiteral("s.log")));
        QTRY_VERIFY_WITH_TIMEOUT(waiting.log().contains(QLatin1String("is opening the books")), Hang);
        // It waits, and has not made the books meanwhile.
        FilePeek db(books);
        QCOMPARE(db.value(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()")).toInt(), 0);
        QSqlQuery release(holder);
        QVERIFY(release.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(0x42616b4f7570LL)));
        QVERIFY(release.exec(QStringLiteral("SELECT pg_advisory_unlock(-5)")));
        QVERIFY2(waiting.waitListening(Hang), qPrintable(waiting.log()));
        QVERIFY2(waiting.log().contains(QLatin1String("made new books in the PostgreSQL database")), qPrintable(waiting.log()));
        // A second server on the same books starts beside it.
        ServerProcess beside(onBooks(books, dir) << "--listen" << "127.0.0.1:0", dir.filePath(QStringLiteral("b.log")));
        QVERIFY2(beside.waitListening(Hang), qPrintable(beside.log()));
        QVERIFY(!beside.log().contains(QLatin1String("made new books")));
    }
    QSqlDatabase::removeDatabase(name);
}

// The operator's check on the demo books as a first start makes them, and after a day of many
// tills (bills, returns, top-ups, kept documents sent again): clean. A fault planted after is
// named with its document, and the check exits 1.
void TestServerBooks::checkOfTheDemoBooksAndAfterADay()
{
    QTemporaryDir dir;
    QString why;
    const QString demo = demoBooks(dir, &why);
    QVERIFY2(!demo.isEmpty(), qPrintable(why));
    QString said;
    QCOMPARE(ServerProcess::command(onBooks(demo, dir) << "--check", &said), 0);
    QVERIFY2(said.contains(QLatin1String("the books audit: clean")), qPrintable(said));
    QVERIFY2(said.contains(QLatin1String("the engine's check")), qPrintable(said));
    QCOMPARE(findingsIn(said), QStringList());

    // A day of four tills on a server, on the demo books stocked for it.
    const QString day = stockedDayBooks(dir, &why);
    QVERIFY2(!day.isEmpty(), qPrintable(why));
    {
        ServerProcess server(onBooks(day, dir) << "--listen" << "127.0.0.1:0", dir.filePath(QStringLiteral("server.log")));
        QVERIFY2(server.waitListening(Hang), qPrintable(server.log()));
        LoadTills::Run run(tillsOn(server.url(), 4, 40, 88));
        QVERIFY2(run.start(), qPrintable(run.figures().faults.join('\n')));
        QVERIFY(run.finish(Hang));
        const LoadTills::Figures figures = run.figures();
        QVERIFY2(figures.faults.isEmpty(), qPrintable(figures.faults.join('\n')));
        QVERIFY(figures.billsBooked > 0 && figures.returnsBooked > 0 && figures.topUpsBooked > 0);
        int code = 0;
        QVERIFY(server.terminate(&code));
    }
    QCOMPARE(ServerProcess::command(onBooks(day, dir) << "--check", &said), 0);
    QCOMPARE(findingsIn(said), QStringList());

    // A bill's cash booked again apart from its document: named, with the bill.
    FilePeek db(day);
    const QString number = db.value(QStringLiteral("SELECT sale_no FROM sale_bill WHERE sale_no NOT LIKE 'XSDEMO%'"
                                                   " ORDER BY book_seq LIMIT 1"))
                               .toString();
    QVERIFY(db.exec(QStringLiteral("UPDATE sale_bill SET cash_cents = cash_cents + 100 WHERE sale_no = ?"), {number}));
    QCOMPARE(ServerProcess::command(onBooks(day, dir) << "--check", &said), 1);
    const QStringList found = findingsIn(said);
    // Named with its store, till and cashier.
    const QRegularExpression cash(QStringLiteral("^finding: documents: sale %1 \\(store [^,]+, till [^,]+, cashier [^)]+\\): CashAmt")
                                      .arg(number));
    QVERIFY2(found.size() == 1 && found.first().contains(cash), qPrintable(said));
    QVERIFY2(said.contains(QLatin1String("the books audit: 1 finding")), qPrintable(said));
}

// The release before booked its demo's days in no login period, and their returns to no
// tender account. Such books check clean, before a server of this release opened them and
// once its start brought them up to date: what an earlier release booked so is the books'
// opening. A document booked after the upgrade is held to the rule, whatever its number.
void TestServerBooks::checkOfBooksOfTheReleaseBeforeUpgraded()
{
    QTemporaryDir dir;
    QString why;
    const QString books = demoBooks(dir, &why);
    QVERIFY2(!books.isEmpty(), qPrintable(why));
    {
        FilePeek db(books);
        QVERIFY(asEarlierReleasesBookedTheDemo(db));
        QVERIFY(db.exec(QStringLiteral("UPDATE meta SET value = ? WHERE key = 'schema_version'"),
                        {QString::number(bo::SchemaVersion - 1)}));
        QCOMPARE(db.value(QStringLiteral("SELECT (SELECT COUNT(*) FROM sale_bill WHERE shift_id = '')"
                                         " + (SELECT COUNT(*) FROM sale_return WHERE shift_id = '')"
                                         " + (SELECT COUNT(*) FROM client_receive WHERE shift_id = '')"))
                     .toInt(),
                 26);
    }
    // Not yet opened by this release (a copy of a till's books before its update): all they
    // hold is the earlier release's.
    QString said;
    QCOMPARE(ServerProcess::command(onBooks(books, dir) << "--check", &said), 0);
    QCOMPARE(findingsIn(said), QStringList());

    {
        ServerProcess server(onBooks(books, dir) << "--listen" << "127.0.0.1:0", dir.filePath(QStringLiteral("server.log")));
        QVERIFY2(server.waitListening(Hang), qPrintable(server.log()));
        int code = 0;
        QVERIFY(server.terminate(&code));
    }
    QCOMPARE(ServerProcess::command(onBooks(books, dir) << "--check", &said), 0);
    QCOMPARE(findingsIn(said), QStringList());

    // A second start marks nothing further: a bill booked after the mark in no period is named.
    {
        ServerProcess server(onBooks(books, dir) << "--listen" << "127.0.0.1:0", dir.filePath(QStringLiteral("server.log")));
        QVERIFY2(server.waitListening(Hang), qPrintable(server.log()));
        int code = 0;
        QVERIFY(server.terminate(&code));
    }
    FilePeek db(books);
    const QVariantList last = db.rows(QStringLiteral("SELECT sale_id, sale_no FROM sale_bill ORDER BY book_seq DESC LIMIT 1")).value(0);
    QCOMPARE(last.size(), 2);
    const QString number = last.at(1).toString();
    QVERIFY(db.exec(QStringLiteral("UPDATE sale_bill SET book_seq = (SELECT MAX(book_seq) FROM sale_bill) + 1000"
                                   " WHERE sale_id = ?"),
                    {last.at(0)}));
    QCOMPARE(ServerProcess::command(onBooks(books, dir) << "--check", &said), 1);
    const QStringList after = findingsIn(said).filter(QStringLiteral(" is in no login period"));
    QVERIFY2(after.size() == 1 && after.first().contains(QStringLiteral("sale %1 at ").arg(number)), qPrintable(said));
}

// Books restored by another role than the server's (pg_restore as the administrator) are read
// by the check, but the server's role could not book in them: the check says so, and fails.
void TestServerBooks::checkSaysWhenTheRoleCannotWrite()
{
    if (!TestBooks::onPostgres())
        QSKIP("a role's rights are PostgreSQL's");
    const QString books = TestBooks::freshPostgres();
    QVERIFY(!books.isEmpty());
    const QString conninfo = TestBooks::conninfoOf(books);
    QString said;
    QCOMPARE(ServerProcess::command({"--postgres", conninfo, "--import", seedFile()}, &said), 0);
    QCOMPARE(ServerProcess::command({"--postgres", conninfo, "--check"}, &said), 0);
    QVERIFY2(!said.contains(QLatin1String("cannot be served")), qPrintable(said));
    const QString role = QStringLiteral("reader_%1").arg(QCoreApplication::applicationPid());
    bo::Connection db(QStringLiteral("role-setup"), books);
    QVERIFY(db.isOpen());
    try {
        db.run(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
        db.run(QStringLiteral("CREATE ROLE %1 LOGIN").arg(role));
        db.run(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
        db.run(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(role));
    } catch (const bo::DbFault &fault) {
        QFAIL(qPrintable(fault.what));
    }
    QString asReader = conninfo;
    asReader.replace(QRegularExpression(QStringLiteral("user=\\S+")), QStringLiteral("user=") + role);
    QCOMPARE(ServerProcess::command({"--postgres", asReader, "--check"}, &said), 1);
    QVERIFY2(said.contains(QStringLiteral("the books cannot be served: the role %1 may not write").arg(role)), qPrintable(said));
    try {
        db.run(QStringLiteral("DROP OWNED BY %1").arg(role));
        db.run(QStringLiteral("DROP ROLE %1").arg(role));
    } catch (const bo::DbFault &fault) {
        QFAIL(qPrintable(fault.what));
    }
}

namespace {

// What a check that could not read said: non-zero, "not done" naming what did not read, and
// nothing of the audit's own beside it (no "clean", no finding against the documents).
QString notDoneFault(int code, const QString &said, const QString &named)
{
    if (code == 0)
        return QStringLiteral("exit 0");
    if (!said.contains(QLatin1String("the books audit: not done: ")))
        return QStringLiteral("no \"not done\"");
    if (said.contains(QLatin1String("the books audit: clean")))
        return QStringLiteral("\"clean\" beside it");
    for (const QString &line : findingsIn(said))
        if (!line.startsWith(QLatin1String("finding: the engine: ")))
            return QStringLiteral("an audit finding beside it: ") + line;
    const QString notDone = said.mid(said.indexOf(QLatin1String("the books audit: not done: ")));
    if (!notDone.contains(named))
        return QStringLiteral("\"not done\" does not name ") + named;
    return QString();
}

// The demo books, made once for every row that spoils them for a moment and mends them after.
QString sharedDemoBooks(QString *why)
{
    static QTemporaryDir dir;
    static QString books;
    if (books.isEmpty())
        books = demoBooks(dir, why);
    return books;
}

} // namespace

// Every table the audit reads, with a column it reads renamed, and gone: the check says it
// could not check, naming the table or the column, and exits non-zero; renamed back, clean.
void TestServerBooks::checkThatCannotReadSaysSo_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    const char *const read[][2] = {
        {"sale_bill", "bill_json"},       {"sale_bill", "book_seq"},       {"sale_bill", "cash_cents"},
        {"sale_line", "line_json"},       {"sale_return", "return_json"},  {"return_line", "return_count"},
        {"client_receive", "amt_cur_receive_cents"}, {"client", "total_points"}, {"shift_handover", "figures_json"},
        {"user_shift", "start_date"},     {"store", "is_many_stores"},     {"sys_config", "value"},
        {"sale_client_key", "client_key"}, {"account_set", "sob_id"},      {"device", "contact_id"},
        {"app_user", "user_id"},          {"refused_document", "cause"},   {"product", "cur_store_count"},
        {"product_unit", "unit_ratio"},   {"goods_notice", "state"},       {"goods_notice_line", "busi_count"}};
    for (const auto &pair : read) {
        QTest::addRow("%s.%s renamed", pair[0], pair[1]) << QString::fromLatin1(pair[0]) << QString::fromLatin1(pair[1]);
        if (qstrcmp(pair[1], "book_seq") != 0 && qstrcmp(pair[1], "cash_cents") != 0)
            QTest::addRow("%s gone", pair[0]) << QString::fromLatin1(pair[0]) << QString();
    }
}

void TestServerBooks::checkThatCannotReadSaysSo()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QString why;
    const QString books = sharedDemoBooks(&why);
    QVERIFY2(!books.isEmpty(), qPrintable(why));
    QTemporaryDir dir;
    // Schema through a connection of the office's kind: a statement without values.
    bo::Connection db(QStringLiteral("spoiler-") + QUuid::createUuid().toString(), books);
    const auto run = [&db](const QString &sql) {
        try {
            db.run(sql);
            return true;
        } catch (const bo::DbFault &fault) {
            qWarning() << fault.what;
            return false;
        }
    };
    const QString spoil = column.isEmpty() ? QStringLiteral("ALTER TABLE %1 RENAME TO %1_gone").arg(table)
                                           : QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %2_gone").arg(table, column);
    const QString mend = column.isEmpty() ? QStringLiteral("ALTER TABLE %1_gone RENAME TO %1").arg(table)
                                          : QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2_gone TO %2").arg(table, column);
    QVERIFY(run(spoil));
    QString said;
    const int code = ServerProcess::command(onBooks(books, dir) << "--check", &said);
    QVERIFY(run(mend));
    const QString fault = notDoneFault(code, said, table);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + QLatin1Char('\n') + said));
    QCOMPARE(ServerProcess::command(onBooks(books, dir) << "--check", &said), 0);
    QVERIFY2(said.contains(QLatin1String("the books audit: clean")), qPrintable(said));
}

// A file that is no database, and books whose table's first page the disk spoilt: the engine's
// finding, then "not done", never a cascade of findings against the documents it did not read.
void TestServerBooks::checkOfSpoiltFiles_data()
{
    QTest::addColumn<QString>("spoilt");
    QTest::newRow("a page of junk") << QString();
    for (const char *table : {"sale_bill", "sale_line", "client", "shift_handover"})
        QTest::newRow(table) << QString::fromLatin1(table);
}

void TestServerBooks::checkOfSpoiltFiles()
{
    if (TestBooks::onPostgres())
        QSKIP("a SQLite file's pages");
    QFETCH(QString, spoilt);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("books.db"));
    if (spoilt.isEmpty()) {
        QFile junk(file);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(8192, 'x'));
    } else {
        QVERIFY(QFile::copy(seedFile(), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        qint64 page = 0;
        qint64 size = 0;
        {
            FilePeek db(file);
            page = db.value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?"), {spoilt})
                       .toLongLong();
            size = db.value(QStringLiteral("PRAGMA page_size")).toLongLong();
        }
        QVERIFY(page > 1 && size > 0);
        QFile books(file);
        QVERIFY(books.open(QIODevice::ReadWrite));
        QVERIFY(books.seek((page - 1) * size));
        books.write(QByteArray(int(size), char(0x5a)));
    }
    QString said;
    const int code = ServerProcess::command(onBooks(file, dir) << "--check", &said);
    const QString fault = notDoneFault(code, said, spoilt);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + QLatin1Char('\n') + said));
    QVERIFY2(said.contains(QLatin1String("finding: the engine: ")), qPrintable(said));
}

// The check beside a server that books, a till selling in a loop: each reads the books at one
// moment of them, so each is clean (a document half read would name a member's account).
void TestServerBooks::checkBesideATillSelling()
{
    QTemporaryDir dir;
    QString why;
    const QString day = stockedDayBooks(dir, &why);
    QVERIFY2(!day.isEmpty(), qPrintable(why));
    ServerProcess server(onBooks(day, dir) << "--listen" << "127.0.0.1:0", dir.filePath(QStringLiteral("server.log")));
    QVERIFY2(server.waitListening(Hang), qPrintable(server.log()));
    LoadTills::Run run(tillsOn(server.url(), 1, 1000000, 96));
    QVERIFY2(run.start(), qPrintable(run.figures().faults.join('\n')));
    qint64 before = 0;
    for (int check = 0; check < 6; ++check) {
        // Each check while documents are being booked: some booked since the last one.
        QTRY_VERIFY_WITH_TIMEOUT(run.settled() > before + 3, Hang);
        before = run.settled();
        QString said;
        const int code = ServerProcess::command(onBooks(day, dir) << "--check", &said);
        QVERIFY2(code == 0 && said.contains(QLatin1String("the books audit: clean")),
                 qPrintable(QStringLiteral("check %1 after %2 documents:\n%3").arg(check).arg(before).arg(said)));
    }
    run.stopPosting();
    QVERIFY(run.finish(Hang));
    const LoadTills::Figures figures = run.figures();
    QVERIFY2(figures.faults.isEmpty(), qPrintable(figures.faults.join('\n')));
    int code = 0;
    QVERIFY(server.terminate(&code));
}

QTEST_MAIN(TestServerBooks)
#include "tst_server_books.moc"
