// The back-office server taken away under tills that are posting: killed outright, or
// stopped and started again, on the same books. The tills are the load run's simulated ones
// (each its own device and login, keeping what got no answer and sending it again under its
// key); afterwards every document a till settled is booked exactly once, none it was
// refused is, and the books' audit finds nothing.
#include "BooksAudit.h"
#include "LoadTills.h"
#include "ServerProcess.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QString seedFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
}

// A limit that only stops a run that hangs; every wait below is for a condition.
constexpr int Hang = 600000;

} // namespace

class TestServerFaults : public QObject
{
    Q_OBJECT
private slots:
    void serverGoneWhileTillsPost_data();
    void serverGoneWhileTillsPost();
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

QTEST_MAIN(TestServerFaults)
#include "tst_server_faults.moc"
