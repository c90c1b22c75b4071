// The back-office server taken away under tills that are posting: killed outright, or
// stopped and started again, on the same books; its PostgreSQL restarted under it; and
// clients of one address that connect and send nothing, or next to nothing. The tills are
// the load run's simulated ones (each its own device and login, keeping what got no answer
// and sending it again under its key); afterwards every document a till settled is booked
// exactly once, none it was refused is, and the books' audit finds nothing.
#include "BoDatabase.h"
#include "BooksAudit.h"
#include "LoadTills.h"
#include "ServerProcess.h"
#include "SourceTree.h"
#include "TestBooks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QString seedFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
}

// A limit that only stops a run that hangs; every wait below is for a condition.
constexpr int Hang = 600000;

// The demo books, stocked for a load run, on the engine the tests run on: their books text,
// empty when they could not be made (why in *why).
QString loadBooks(const QString &dir, QString *why)
{
    const QString file = QDir(dir).filePath(QStringLiteral("books.db"));
    if (!LoadTills::prepareBooks(seedFile(), file)) {
        *why = QStringLiteral("the demo books could not be made");
        return QString();
    }
    return TestBooks::onPostgres() ? ServerProcess::importedBooks(file, why) : file;
}

// A PostgreSQL cluster of a test's own (scripts/pg.sh), which the test may stop and start
// without touching the cluster other tests run on.
class OwnCluster
{
public:
    explicit OwnCluster(const QString &dir) : m_dir(dir) {}
    ~OwnCluster() { run(QStringLiteral("stop")); }
    // Starts it: its connection text, empty when PostgreSQL is not here.
    QString start()
    {
        const QString said = run(QStringLiteral("start"));
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("BO_TEST_POSTGRES='([^']*)'")).match(said);
        return match.hasMatch() ? match.captured(1) : QString();
    }
    bool stop()
    {
        run(QStringLiteral("stop"));
        return m_exit == 0;
    }

private:
    QString run(const QString &action)
    {
        QProcess pg;
        pg.start(QStringLiteral("bash"), {SourceTree::path(QStringLiteral("scripts/pg.sh")), action, m_dir});
        if (!pg.waitForFinished(Hang)) {
            m_exit = -1;
            return QString();
        }
        m_exit = pg.exitStatus() == QProcess::NormalExit ? pg.exitCode() : -1;
        return QString::fromUtf8(pg.readAllStandardOutput());
    }
    QString m_dir;
    int m_exit = 0;
};

// Connections a PostgreSQL database holds for the office's processes.
qint64 officeConnections(const QString &books)
{
    bo::Connection db(QStringLiteral("count-connections"), books);
    return db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'backoffice'"
                                    " AND pid <> pg_backend_pid()"))
        .toLongLong();
}

} // namespace

class TestServerFaults : public QObject
{
    Q_OBJECT
private slots:
    void serverGoneWhileTillsPost_data();
    void serverGoneWhileTillsPost();
    void slowClientsOfOneAddressLeaveTheTillsServed();
    void databaseRestartedUnderTheTills();
};

void TestServerFaults::serverGoneWhileTillsPost_data()
{
    QTest::addColumn<int>("tills");
    QTest::addColumn<bool>("killed");   // SIGKILL; else SIGTERM, which lets it finish what it took
    QTest::newRow("killed while six tills settle") << 6 << true;
    QTest::newRow("restarted under ten tills") << 10 << false;
}

void TestServerFaults::serverGoneWhileTillsPost()
{
    QFETCH(int, tills);
    QFETCH(bool, killed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString books = dir.filePath(QStringLiteral("books.db"));
    QVERIFY(LoadTills::prepareBooks(seedFile(), books));
    const BooksAudit::Openings openings = BooksAudit::openingsNow(books);

    auto server = std::make_unique<ServerProcess>(QStringList{"--listen", "127.0.0.1:0", "--books", books},
                                                  dir.filePath(QStringLiteral("server-1.log")));
    QVERIFY2(server->waitListening(), qPrintable(server->log()));
    const int port = server->port();

    LoadTills::Plan plan;
    plan.urls = QStringList{server->url()};
    plan.tills = tills;
    plan.msecs = Hang;
    plan.documentsPerTill = 40;
    plan.seed = killed ? 11 : 12;
    LoadTills::Run run(plan);
    QVERIFY2(run.start(), qPrintable(run.figures().faults.join('\n')));

    // The server goes while the tills are settling...
    QTRY_VERIFY_WITH_TIMEOUT(run.settled() >= tills * 4, Hang);
    if (killed) {
        QVERIFY(server->kill());
    } else {
        int code = -1;
        QVERIFY(server->terminate(&code));
        QCOMPARE(code, 0);
    }
    // ...and they go on selling without it, keeping what they settle.
    QTRY_VERIFY_WITH_TIMEOUT(run.keptUnanswered() >= 1, Hang);

    // Started again on the same books and address: the tills' logins hold, their kept
    // documents go.
    server = std::make_unique<ServerProcess>(
        QStringList{"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--books", books},
        dir.filePath(QStringLiteral("server-2.log")));
    QVERIFY2(server->waitListening(), qPrintable(server->log()));
    QVERIFY(run.finish(Hang));
    int code = -1;
    QVERIFY(server->terminate(&code));
    QCOMPARE(code, 0);

    const LoadTills::Figures figures = run.figures();
    qInfo("booked %lld bills, %lld returns, %lld top-ups; %lld kept for the outage, %lld resends, %lld refused",
          figures.billsBooked, figures.returnsBooked, figures.topUpsBooked, figures.keptUnanswered, figures.resends,
          figures.refusals);
    QVERIFY2(figures.faults.isEmpty(), qPrintable(figures.faults.join('\n')));
    QCOMPARE(figures.stillKept, qint64(0));
    // The outage was seen: documents were kept and sent again.
    QVERIFY(figures.keptUnanswered > 0);
    QVERIFY(figures.resends >= figures.keptUnanswered);
    QVERIFY(figures.billsBooked > 0);
    const QStringList once = LoadTills::bookedOnce(books, run.documents());
    QVERIFY2(once.isEmpty(), qPrintable(once.join('\n')));
    const QStringList audit = BooksAudit::audit(books, dir.filePath(QStringLiteral("no-ledger.db")), openings);
    QVERIFY2(audit.isEmpty(), qPrintable(audit.join('\n')));
}

// 200 connections of one address (127.0.0.2) that send half a request, or nothing at all,
// and stay: a till of another address logs in and saves its bills each within a second of what
// it takes with the server to itself.
void TestServerFaults::slowClientsOfOneAddressLeaveTheTillsServed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString why;
    const QString books = loadBooks(dir.path(), &why);
    QVERIFY2(!books.isEmpty(), qPrintable(why));
    QStringList arguments{"--listen", "127.0.0.1:0"};
    arguments << ServerProcess::servingArguments(books, dir.filePath(QStringLiteral("data")));
    ServerProcess server(arguments, dir.filePath(QStringLiteral("server.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));

    // One till's login and bills on the server alone, then with the connections held: the
    // second within a second of the first (the machine's own speed is the first's).
    const auto tillOnce = [&](quint32 seed, qint64 *loginMs, double *slowestSaveMs) {
        LoadTills::Plan plan;
        plan.urls = QStringList{server.url()};
        plan.tills = 1;
        plan.msecs = Hang;
        plan.documentsPerTill = 5;
        plan.lostReplyPercent = 0;
        plan.seed = seed;
        LoadTills::Run run(plan);
        QElapsedTimer login;
        login.start();
        QVERIFY2(run.start(), qPrintable(run.figures().faults.join('\n')));
        *loginMs = login.elapsed();
        QVERIFY(run.finish(Hang));
        const LoadTills::Figures figures = run.figures();
        QVERIFY2(figures.faults.isEmpty(), qPrintable(figures.faults.join('\n')));
        QCOMPARE(figures.noAnswers, qint64(0));
        QVERIFY(!figures.billSaveMs.empty());
        *slowestSaveMs = *std::max_element(figures.billSaveMs.begin(), figures.billSaveMs.end());
    };
    qint64 aloneLoginMs = 0;
    double aloneSaveMs = 0;
    tillOnce(31, &aloneLoginMs, &aloneSaveMs);
    if (QTest::currentTestFailed())
        return;

    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 200; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QVERIFY(socket->bind(QHostAddress(QStringLiteral("127.0.0.2"))));
        socket->connectToHost(QHostAddress::LocalHost, quint16(server.port()));
        QVERIFY(socket->waitForConnected(30000));
        if (i % 2 == 0) {
            // Those the server already closed take nothing.
            socket->write("POST /WSModule/userLogin HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n{\"User");
            socket->flush();
        }
        held.push_back(std::move(socket));
    }
    qint64 loginMs = 0;
    double saveMs = 0;
    tillOnce(32, &loginMs, &saveMs);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(loginMs < aloneLoginMs + 1000,
             qPrintable(QStringLiteral("the login took %1 ms, %2 ms alone").arg(loginMs).arg(aloneLoginMs)));
    QVERIFY2(saveMs < aloneSaveMs + 1000,
             qPrintable(QStringLiteral("a bill's save took %1 ms, %2 ms alone").arg(saveMs).arg(aloneSaveMs)));
}

// The PostgreSQL server restarted under a server that tills post to: nothing is lost or
// booked twice, the tills are answered within 5 s of the database being back, and the
// server never holds more connections to it than it was given.
void TestServerFaults::databaseRestartedUnderTheTills()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    OwnCluster cluster(dir.filePath(QStringLiteral("pg")));
    const QString conninfo = cluster.start();
    if (conninfo.isEmpty())
        QSKIP("PostgreSQL is not installed here (scripts/setup.sh installs it)");
    const QString file = dir.filePath(QStringLiteral("books.db"));
    QVERIFY(LoadTills::prepareBooks(seedFile(), file));
    {
        QProcess import;
        import.setProcessChannelMode(QProcess::MergedChannels);
        import.start(ServerProcess::program(), {"--postgres", conninfo, "--import", file});
        QVERIFY(import.waitForFinished(Hang));
        QVERIFY2(import.exitCode() == 0, import.readAll().constData());
    }
    const QString books = bo::postgresBooks(conninfo);
    const BooksAudit::Openings openings = BooksAudit::openingsNow(books);

    constexpr int Connections = 3;
    ServerProcess server({"--listen", "127.0.0.1:0", "--postgres", conninfo, "--data", dir.filePath("data"),
                          "--books-connections", QString::number(Connections)},
                         dir.filePath(QStringLiteral("server.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));

    LoadTills::Plan plan;
    plan.urls = QStringList{server.url()};
    plan.tills = 8;
    // The tills go on posting until the database has been back a while, however fast the
    // office books: a till that had settled all it was to settle before the outage would
    // leave nothing to show the way back with.
    plan.msecs = Hang;
    plan.documentsPerTill = 1000000;
    plan.seed = 21;
    plan.timeoutMs = 3000;
    LoadTills::Run run(plan);
    QVERIFY2(run.start(), qPrintable(run.figures().faults.join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(run.settled() >= 24, Hang);
    // Eight tills at once, on the connections the server was given, the logins' own (at most
    // five) and the one it opened its books with.
    QVERIFY2(officeConnections(books) <= Connections + 6, qPrintable(QString::number(officeConnections(books))));

    QVERIFY(cluster.stop());
    QTRY_VERIFY_WITH_TIMEOUT(run.keptUnanswered() >= 1, Hang);
    QCOMPARE(cluster.start(), conninfo);
    const qint64 settledAtBack = run.settled();
    QElapsedTimer back;
    back.start();
    QTRY_VERIFY_WITH_TIMEOUT(run.settled() > settledAtBack, Hang);
    QVERIFY2(back.elapsed() < 5000, qPrintable(QStringLiteral("answered %1 ms after").arg(back.elapsed())));

    run.stopPosting();
    QVERIFY(run.finish(Hang));
    int code = -1;
    QVERIFY(server.terminate(&code));
    QCOMPARE(code, 0);
    const LoadTills::Figures figures = run.figures();
    QVERIFY2(figures.faults.isEmpty(), qPrintable(figures.faults.join('\n')));
    QCOMPARE(figures.stillKept, qint64(0));
    QVERIFY(figures.keptUnanswered > 0);
    const QStringList once = LoadTills::bookedOnce(books, run.documents());
    QVERIFY2(once.isEmpty(), qPrintable(once.join('\n')));
    const QStringList audit = BooksAudit::audit(books, dir.filePath(QStringLiteral("no-ledger.db")), openings);
    QVERIFY2(audit.isEmpty(), qPrintable(audit.join('\n')));
}

QTEST_MAIN(TestServerFaults)
#include "tst_server_faults.moc"
