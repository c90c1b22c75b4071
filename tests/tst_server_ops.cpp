// What the person who keeps a store's computers does with the server: its usage, a till's
// books moved onto a server while the till still runs (the till's file never written), a
// backup taken while tills post and restored with every document booked before it, the
// health answer monitors read, and the demo passwords that keep a server off the network.
#include "BoAccounts.h"
#include "BoDatabase.h"
#include "BoDemoBills.h"
#include "EmbeddedBackOffice.h"
#include "FilePeek.h"
#include "LoadTills.h"
#include "OfficeLink.h"
#include "ServerProcess.h"
#include "TestHome.h"
#include "Wire.h"

#include <memory>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr wire::KnownRequest Login = wire::requestOf(StandIn::Login);
constexpr wire::KnownRequest CheckUpdate = wire::requestOf(StandIn::CheckUpdate);

// Where a till posts a request: /{service}/{method}.
std::string pathOf(const wire::KnownRequest &request)
{
    return std::string("/") + request.service + "/" + request.method;
}

QString seedFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

qint64 countIn(const QString &books, const char *sql)
{
    FilePeek peek(books);
    return peek.value(sql).toLongLong();
}

struct Health
{
    int status = 0;
    QJsonObject body;
};

Health health(int port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(30, 0);
    client.set_read_timeout(30, 0);
    Health h;
    if (const auto res = client.Get(wire::HealthPath)) {
        h.status = res->status;
        h.body = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    }
    return h;
}

// An address of this machine's that is not a loopback one; empty when it has none.
QString outsideAddress()
{
    for (const QHostAddress &candidate : QNetworkInterface::allAddresses())
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol && !candidate.isLoopback())
            return candidate.toString();
    return QString();
}

constexpr int Hang = 600000;

} // namespace

class TestServerOps : public QObject
{
    Q_OBJECT
private slots:
    void helpPrintsTheUsage();
    void tillBooksMovedWhileTheTillRuns();
    void backupUnderLoadRestoresEveryBookedDocument();
    void healthSaysWhetherTheBooksAnswer();
    void demoPasswordsKeepTheServerOffTheNetwork();
    void idleTillsPollsShareOneConnection();
    void passwordsRefused_data();
    void passwordsRefused();
    void setPasswordEndsTheAccountsLogins();
    void tillsStartedTogetherAreServedAsTills();
    void oneServerPerBooksWhateverNamesThem();
};

void TestServerOps::helpPrintsTheUsage()
{
    for (const char *asked : {"--help", "-h"}) {
        QString said;
        QCOMPARE(ServerProcess::command({QLatin1String(asked)}, &said), 0);
        QVERIFY2(said.contains(QLatin1String("usage: backoffice-server --listen")), qPrintable(said));
        QVERIFY(said.contains(QLatin1String("--backup")));
        QVERIFY(said.contains(QLatin1String("--set-password")));
    }
}

void TestServerOps::tillBooksMovedWhileTheTillRuns()
{
    TestHome home;
    // The till runs: its office holds the books open and the day's bills sit in "-wal", not yet
    // in the file (what a copy of backoffice.db alone lost).
    EmbeddedBackOffice till(home.path(), seedFile());
    QVERIFY(till.unreachableReason().isEmpty());
    const QString tillBooks = till.databasePath();
    QVERIFY(bo::seedDemoSaleBills(tillBooks));
    QVERIFY(QFileInfo(tillBooks + QStringLiteral("-wal")).size() > 0);
    const qint64 bills = countIn(tillBooks, "SELECT count(*) FROM sale_bill");
    const qint64 returns = countIn(tillBooks, "SELECT count(*) FROM sale_return");
    QVERIFY(bills >= 20);
    const QByteArray before = fileHash(tillBooks);

    QTemporaryDir server;
    const QString books = server.filePath(QStringLiteral("books.db"));
    QString said;
    QCOMPARE(ServerProcess::command({"--books", books, "--import", tillBooks}, &said), 0);
    QVERIFY2(said.contains(QStringLiteral("moved the books %1 into %2").arg(tillBooks, books)), qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("sale_bill: %1").arg(bills)));
    QCOMPARE(countIn(books, "SELECT count(*) FROM sale_bill"), bills);
    QCOMPARE(countIn(books, "SELECT count(*) FROM sale_return"), returns);
    // The till's file is as it was.
    QCOMPARE(fileHash(tillBooks), before);

    // The file and its "-wal" copied off the till as README says, into a folder only read: backed
    // up and imported whole, nothing written beside them.
    QTemporaryDir carried;
    const QString copied = carried.filePath(QStringLiteral("backoffice.db"));
    for (const char *part : {"", "-wal"})
        QVERIFY(QFile::copy(tillBooks + QLatin1String(part), copied + QLatin1String(part)));
    const QStringList carriedFiles = QDir(carried.path()).entryList(QDir::Files);
    QVERIFY(QFile::setPermissions(carried.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QCOMPARE(ServerProcess::command({"--books", copied, "--backup", server.filePath(QStringLiteral("carried.db"))}, &said), 0);
    QCOMPARE(countIn(server.filePath(QStringLiteral("carried.db")), "SELECT count(*) FROM sale_bill"), bills);
    QCOMPARE(ServerProcess::command({"--books", server.filePath(QStringLiteral("imported.db")), "--import", copied}, &said), 0);
    QCOMPARE(countIn(server.filePath(QStringLiteral("imported.db")), "SELECT count(*) FROM sale_bill"), bills);
    QCOMPARE(QDir(carried.path()).entryList(QDir::Files), carriedFiles);
    QVERIFY(QFile::setPermissions(carried.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    // Into books that exist already: refused, nothing written.
    const QByteArray moved = fileHash(books);
    QVERIFY(ServerProcess::command({"--books", books, "--import", tillBooks}, &said) != 0);
    QVERIFY2(said.contains(QLatin1String("exists already")), qPrintable(said));
    QCOMPARE(fileHash(books), moved);

    // And the server serves the moved books.
    ServerProcess serving({"--listen", "127.0.0.1:0", "--books", books}, server.filePath(QStringLiteral("s.log")));
    QVERIFY2(serving.waitListening(), qPrintable(serving.log()));
    QCOMPARE(health(serving.port()).status, 200);
}

void TestServerOps::backupUnderLoadRestoresEveryBookedDocument()
{
    QTemporaryDir dir;
    const QString books = dir.filePath(QStringLiteral("books.db"));
    QVERIFY(LoadTills::prepareBooks(seedFile(), books));
    ServerProcess server({"--listen", "127.0.0.1:0", "--books", books}, dir.filePath(QStringLiteral("server.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));

    LoadTills::Plan plan;
    plan.urls = QStringList{server.url()};
    plan.tills = 3;
    plan.msecs = Hang;
    plan.documentsPerTill = 60;
    plan.seed = 82;
    LoadTills::Run run(plan);
    QVERIFY2(run.start(), qPrintable(run.figures().faults.join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(run.settled() >= 3 * 10, Hang);

    // What was booked before the backup starts must all be in it.
    QList<LoadTills::Document> before;
    for (const LoadTills::Document &d : run.documents())
        if (d.fate == LoadTills::Document::Booked)
            before << d;
    const qint64 settledAtBackup = run.settled();
    const QString copy = dir.filePath(QStringLiteral("backup.db"));
    QString said;
    QCOMPARE(ServerProcess::command({"--books", books, "--backup", copy}, &said), 0);
    QVERIFY2(said.contains(QLatin1String("backed up")), qPrintable(said));
    // The copy holds what the books hold: the owner's alone, as the books are.
    QCOMPARE(QFileInfo(copy).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                              | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());

    run.stopPosting();
    QVERIFY(run.finish(Hang));
    QVERIFY2(run.settled() > settledAtBackup || run.tillsDone() == plan.tills, "the tills went on meanwhile");
    QVERIFY(!before.isEmpty());

    // Restored as README says: the server stopped, the copy put in the books' place.
    int code = -1;
    QVERIFY(server.terminate(&code));
    QCOMPARE(code, 0);
    const QString restored = dir.filePath(QStringLiteral("restored.db"));
    QVERIFY(QFile::copy(copy, restored));
    const QStringList missing = LoadTills::bookedOnce(restored, before);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));

    ServerProcess again({"--listen", "127.0.0.1:0", "--books", restored}, dir.filePath(QStringLiteral("again.log")));
    QVERIFY2(again.waitListening(), qPrintable(again.log()));
    QCOMPARE(health(again.port()).status, 200);

    // A backup never overwrites a file, and PostgreSQL books are pg_dump's.
    QVERIFY(ServerProcess::command({"--books", books, "--backup", copy}, &said) != 0);
    QVERIFY2(said.contains(QLatin1String("exists already")), qPrintable(said));
    QVERIFY(ServerProcess::command({"--postgres", "dbname=x", "--backup", copy}, &said) != 0);
    QVERIFY2(said.contains(QLatin1String("pg_dump")), qPrintable(said));
}

void TestServerOps::healthSaysWhetherTheBooksAnswer()
{
    QTemporaryDir dir;
    const QString books = dir.filePath(QStringLiteral("books.db"));
    ServerProcess server({"--listen", "127.0.0.1:0", "--books", books}, dir.filePath(QStringLiteral("server.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));

    const Health up = health(server.port());
    QCOMPARE(up.status, 200);
    QCOMPARE(up.body.value("status").toString(), QStringLiteral("ok"));
    QCOMPARE(up.body.value("engine").toString(), QStringLiteral("sqlite"));
    QVERIFY(!up.body.value("version").toString().isEmpty());
    // Nothing of any store: only what the monitor needs.
    QCOMPARE(up.body.keys(), (QStringList{"books", "engine", "status", "version"}));

    // The books' file spoilt under the server (a disk that failed): the next health asks on
    // a connection that reads the file again and is told it no longer answers.
    {
        const int fd = ::open(QFile::encodeName(books).constData(), O_WRONLY | O_TRUNC);
        QVERIFY(fd >= 0);
        const char junk[] = "this is no longer a database file, nor anything like one";
        QVERIFY(::write(fd, junk, sizeof junk) > 0);
        ::close(fd);
        QFile::remove(books + QStringLiteral("-wal"));
        QFile::remove(books + QStringLiteral("-shm"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(health(server.port()).status, 503, 60000);
    const Health down = health(server.port());
    QCOMPARE(down.body.value("status").toString(), QStringLiteral("down"));
    // The log says how each check went, as a monitor's reader of it would count them.
    QTRY_VERIFY_WITH_TIMEOUT(server.log().contains(QStringLiteral("GET /health 503 failed")), 60000);
    QVERIFY2(server.log().contains(QStringLiteral("GET /health 200 ok")), qPrintable(server.log()));
}

void TestServerOps::demoPasswordsKeepTheServerOffTheNetwork()
{
    const QString address = outsideAddress();
    if (address.isEmpty())
        QSKIP("this machine has no non-loopback IPv4 address to listen on");
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                              "/CN=" + address, "-keyout", key, "-out", cert});
    if (!openssl.waitForStarted(30000))
        QSKIP("openssl is not installed");
    QVERIFY(openssl.waitForFinished(120000));
    QCOMPARE(openssl.exitCode(), 0);
    const QString books = dir.filePath(QStringLiteral("books.db"));
    const QStringList serve{"--listen", address + ":0", "--books", books, "--cert", cert, "--key", key};

    // New books carry the demo's published passwords: refused, each account named with the way out.
    {
        ServerProcess server(serve, dir.filePath(QStringLiteral("refused.log")));
        QVERIFY(!server.waitListening());
        int code = 0;
        QVERIFY(server.waitEnded(&code));
        QVERIFY(code != 0);
        const QString log = server.log();
        for (const char *account : {"store001 ", "store001/1000", "store001/1001", "branch001 ", "branch001/1000"})
            QVERIFY2(log.contains(QLatin1String(account)), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("--set-password ACCOUNT")), qPrintable(log));
    }
    // Loopback stays open for a trial.
    {
        ServerProcess local({"--listen", "127.0.0.1:0", "--books", books}, dir.filePath(QStringLiteral("local.log")));
        QVERIFY2(local.waitListening(), qPrintable(local.log()));
    }

    // One left: still refused, and that one alone named.
    const QStringList accounts{"store001", "store001/1000", "store001/1001", "branch001", "branch001/1000"};
    for (const QString &account : accounts) {
        QString said;
        QCOMPARE(ServerProcess::command({"--books", books, "--set-password", account}, &said, "Own-pass-82\n"), 0);
        QVERIFY2(said.contains(QLatin1String("is set")), qPrintable(said));
    }
    {
        ServerProcess server(serve, dir.filePath(QStringLiteral("one-left.log")));
        QVERIFY(!server.waitListening());
        QVERIFY2(server.log().contains(QLatin1String("branch001/1001")), qPrintable(server.log()));
        QVERIFY(!server.log().contains(QLatin1String("store001/1000")));
    }
    QCOMPARE(ServerProcess::command({"--books", books, "--set-password", "branch001/1001"}, nullptr, "Own-pass-82\n"), 0);
    ServerProcess server(serve, dir.filePath(QStringLiteral("served.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));
}

// Connections to port on this machine that are open (established) now, from /proc/net/tcp.
int establishedTo(int port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    const QByteArray portHex = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // local address, remote address, state ("01": established), seen from the server's side
        if (f.size() > 3 && f.at(1).endsWith(":" + portHex) && f.at(3) == "01")
            ++count;
    }
    return count;
}

// An idle till's polls, seconds apart, share one kept connection (no connection, no handshake
// each); a connection the server already let go of (a login's, kept only as a stranger's) is
// not sent into: any request after it is answered, one that may not go twice too.
void TestServerOps::idleTillsPollsShareOneConnection()
{
    QTemporaryDir dir;
    const QString books = dir.filePath(QStringLiteral("books.db"));
    ServerProcess server({"--listen", "127.0.0.1:0", "--books", books}, dir.filePath(QStringLiteral("server.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));
    OfficeLink::Settings settings;
    settings.url = server.url();
    OfficeLink link(settings);
    const QJsonObject login = QJsonDocument::fromJson(
                                  link.post(Login,
                                            R"({"UserName":"store001","Password":"888888","LoginType":1,)"
                                            R"("ContactId":"","BossLoginName":"","DeviceKey":"poll-test"})")
                                      .toUtf8())
                                  .object();
    const QJsonObject data = login.value(wire::DataKey).toObject();
    QVERIFY2(!wire::tokenOf(login).isEmpty(), qPrintable(QJsonDocument(login).toJson()));
    const QString check = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"SOBId", data.value("SOBId").toString()},
                                  {"LastDownloadTime", "2099-01-01 00:00:00"},
                                  {"UserId", data.value("UserId").toString()}})
            .toJson(QJsonDocument::Compact));
    // The login's connection (no token yet: a stranger's) is let go by the server's keep-alive
    // wait well before the link would stop using it.
    QTRY_COMPARE_WITH_TIMEOUT(establishedTo(server.port()), 0, 60000);
    QVERIFY(!link.post(wire::request::QueryProductByBarCode,
                       QStringLiteral(R"({"BarCode":"6901234567892","ClientId":"","Type":"1","ContactId":"%1"})")
                           .arg(data.value("ContactId").toString()))
                 .isEmpty());
    QCOMPARE(establishedTo(server.port()), 1);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(!link.post(wire::request::GetLastDownloadTime, QString()).isEmpty());
        QCOMPARE(QJsonDocument::fromJson(link.post(CheckUpdate, check).toUtf8())
                     .object()
                     .value(wire::MessageKey)
                     .toString(),
                 QStringLiteral("0"));
        QCOMPARE(establishedTo(server.port()), 1);
    }
}

void TestServerOps::passwordsRefused_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("says");
    QTest::newRow("too short") << "store001" << QByteArray("abc\n") << "at least 6";
    QTest::newRow("the demo's own") << "store001/1000" << QByteArray("583027\n") << "published demo password";
    QTest::newRow("every guesser's first") << "store001" << QByteArray("123456\n") << "choose another";
    QTest::newRow("one digit six times") << "store001" << QByteArray("666666\n") << "choose another";
    QTest::newRow("no such store") << "nostore" << QByteArray("Own-pass-82\n") << "no store has";
    QTest::newRow("no such employee") << "store001/9999" << QByteArray("Own-pass-82\n") << "no employee 9999";
    QTest::newRow("no account named") << "store001/" << QByteArray("Own-pass-82\n") << "MERCHANT/EMPLOYEE-NUMBER";
}

void TestServerOps::passwordsRefused()
{
    QFETCH(QString, account);
    QFETCH(QByteArray, password);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString books = dir.filePath(QStringLiteral("books.db"));
    QVERIFY(QFile::copy(seedFile(), books));
    QString said;
    QVERIFY(ServerProcess::command({"--books", books, "--set-password", account}, &said, password) != 0);
    QVERIFY2(said.contains(says), qPrintable(said));
    // Every demo account still on its published password: nothing was set.
    bo::Connection db(QStringLiteral("refused-") + QUuid::createUuid().toString(), books);
    QCOMPARE(bo::accountsOnDemoPasswords(db).size(), 6);
}

// The operator's answer to a password that leaked: every login of the account ends, on every
// till; the other accounts' logins go on. SQLite books are their server's alone, so the
// operator stops it for the command (the tills keep what they settle meanwhile): the logins
// it knew are ended in the books, not only in the server that served them.
void TestServerOps::setPasswordEndsTheAccountsLogins()
{
    QTemporaryDir dir;
    const QString books = dir.filePath(QStringLiteral("books.db"));
    QVERIFY(QFile::copy(seedFile(), books));
    QVERIFY(QFile::setPermissions(books, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    auto server = std::make_unique<ServerProcess>(QStringList{"--listen", "127.0.0.1:0", "--books", books},
                                                  dir.filePath(QStringLiteral("server.log")));
    QVERIFY2(server->waitListening(), qPrintable(server->log()));

    auto client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_read_timeout(60, 0);
    const auto logIn = [&](const char *user, const char *password) {
        const std::string body = QJsonDocument(QJsonObject{{"UserName", user}, {"Password", password}, {"LoginType", 1},
                                                           {"ContactId", ""}, {"BossLoginName", ""}})
                                     .toJson(QJsonDocument::Compact)
                                     .toStdString();
        const auto res = client->Post(pathOf(Login).c_str(), {{wire::RouteHeader, Login.route}}, body, "application/json");
        return res ? wire::objectOf(QByteArray::fromStdString(res->body)).value(wire::DataKey).toObject() : QJsonObject();
    };
    // A till's next request with its token: the HTTP status.
    const auto ask = [&](const QJsonObject &login) {
        const std::string body =
            QJsonDocument(QJsonObject{{"SOBId", login.value("SOBId")}, {"LastDownloadTime", "2999-01-01 00:00:00"}})
                .toJson(QJsonDocument::Compact)
                .toStdString();
        const auto res = client->Post(pathOf(CheckUpdate).c_str(),
                                     {{wire::RouteHeader, CheckUpdate.route},
                                      {"X-Auth-Token", login.value(wire::TokenKey).toString().toStdString()}},
                                     body, "application/json");
        return res ? res->status : -1;
    };
    const QJsonObject cashier = logIn("store001", "888888");
    const QJsonObject otherTill = logIn("store001", "888888");
    const QJsonObject otherStore = logIn("branch001", "888888");
    for (const QJsonObject &login : {cashier, otherTill, otherStore}) {
        QVERIFY(!login.value(wire::TokenKey).toString().isEmpty());
        QCOMPARE(ask(login), 200);
    }
    QString said;
    // Refused while the server holds the books, saying so: nothing set.
    QVERIFY(ServerProcess::command({"--books", books, "--set-password", "store001"}, &said, "Own-pass-82\n") != 0);
    QVERIFY2(said.contains(QLatin1String("are in use by")), qPrintable(said));
    QCOMPARE(ask(cashier), 200);

    int code = -1;
    QVERIFY(server->terminate(&code));
    QCOMPARE(ServerProcess::command({"--books", books, "--set-password", "store001"}, &said, "Own-pass-82\n"), 0);
    QVERIFY2(said.contains(QLatin1String("is set")), qPrintable(said));
    server = std::make_unique<ServerProcess>(QStringList{"--listen", "127.0.0.1:0", "--books", books},
                                             dir.filePath(QStringLiteral("server-again.log")));
    QVERIFY2(server->waitListening(), qPrintable(server->log()));
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_read_timeout(60, 0);
    QCOMPARE(ask(cashier), 401);
    QCOMPARE(ask(otherTill), 401);
    QCOMPARE(ask(otherStore), 200);
    // The new password logs in.
    QVERIFY(!logIn("store001", "Own-pass-82").value(wire::TokenKey).toString().isEmpty());
}

// A store's tills behind one address that start together (the morning's first logins): each
// till's first requests after its login are served as a till's, never turned away busy as a
// stranger's would be when many of them wait at once.
void TestServerOps::tillsStartedTogetherAreServedAsTills()
{
    QTemporaryDir dir;
    const QString books = dir.filePath(QStringLiteral("books.db"));
    QVERIFY(QFile::copy(seedFile(), books));
    QVERIFY(QFile::setPermissions(books, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ServerProcess server({"--listen", "127.0.0.1:0", "--books", books}, dir.filePath(QStringLiteral("server.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));

    constexpr int Tills = 32;
    std::vector<std::string> tokens;
    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(60, 0);
    const std::string login = QJsonDocument(QJsonObject{{"UserName", "store001"}, {"Password", "888888"},
                                                        {"LoginType", 1}, {"ContactId", ""}, {"BossLoginName", ""}})
                                  .toJson(QJsonDocument::Compact)
                                  .toStdString();
    for (int i = 0; i < Tills; ++i) {
        const auto res = client.Post(pathOf(Login).c_str(), {{wire::RouteHeader, Login.route}}, login, "application/json");
        QVERIFY(res && res->status == 200);
        tokens.push_back(wire::tokenOf(wire::objectOf(QByteArray::fromStdString(res->body))).toStdString());
        QVERIFY(!tokens.back().empty());
    }
    // Every till's first request at once, each on a connection of its own.
    std::atomic<int> ready{0};
    std::vector<int> statuses(Tills, -1);
    std::vector<std::thread> tills;
    for (int i = 0; i < Tills; ++i)
        tills.emplace_back([&, i] {
            httplib::Client own("127.0.0.1", server.port());
            own.set_read_timeout(60, 0);
            const std::string body =
                QJsonDocument(QJsonObject{{"LastDownloadTime", "2999-01-01 00:00:00"}}).toJson(QJsonDocument::Compact).toStdString();
            ++ready;
            while (ready.load() < Tills)
                std::this_thread::yield();
            const auto res = own.Post(pathOf(CheckUpdate).c_str(),
                                      {{wire::RouteHeader, CheckUpdate.route}, {"X-Auth-Token", tokens[size_t(i)]}}, body,
                                      "application/json");
            statuses[size_t(i)] = res ? res->status : -1;
        });
    for (std::thread &till : tills)
        till.join();
    QCOMPARE(std::count(statuses.begin(), statuses.end(), 200), qint64(Tills));
}

// One server per books whatever path names them: through a symbolic link and through a hard
// link a second server, and an operator's command, are refused before they touch the books,
// the refusal their first line.
void TestServerOps::oneServerPerBooksWhateverNamesThem()
{
    QTemporaryDir dir;
    const QString books = dir.filePath(QStringLiteral("books.db"));
    QVERIFY(QFile::copy(seedFile(), books));
    QVERIFY(QFile::setPermissions(books, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString symbolic = dir.filePath(QStringLiteral("symbolic.db"));
    const QString hard = dir.filePath(QStringLiteral("hard.db"));
    QVERIFY(QFile::link(books, symbolic));
    QCOMPARE(::link(QFile::encodeName(books).constData(), QFile::encodeName(hard).constData()), 0);
    ServerProcess server({"--listen", "127.0.0.1:0", "--books", books}, dir.filePath(QStringLiteral("server.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));
    for (const QString &name : {symbolic, hard}) {
        ServerProcess second({"--listen", "127.0.0.1:0", "--books", name}, dir.filePath(QStringLiteral("second.log")));
        QVERIFY2(!second.waitListening(), qPrintable(name));
        QString said;
        QVERIFY(ServerProcess::command({"--books", name, "--tills", "store001"}, &said) != 0);
        QVERIFY2(said.startsWith(QLatin1String("backoffice-server: the books")) && said.contains(QLatin1String("in use by")),
                 qPrintable(said));
    }
    QVERIFY(!QFileInfo::exists(hard + QStringLiteral("-wal")));
}

QTEST_MAIN(TestServerOps)
#include "tst_server_ops.moc"
