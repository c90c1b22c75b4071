// The server under what a stranger on the store's network, or a till of the store, can send:
// bodies beyond the bound however framed or compressed, endless headers, many addresses
// holding half requests or half TLS handshakes, health checks by the hundred, a flood of
// logins, a till's upload of 300,000 usage rows; bodies announced and never sent, strangers'
// megabyte bodies, unknown accounts' logins from many addresses, one till's token asking
// large answers on many connections (read or not) or opening thousands of them, a stolen
// token guessing its cashier's old password, routes long enough to fill the log, TLS
// handshakes by the hundred, connections churned at the TLS port that never begin one, a
// token sent as a chunked body's trailer. Each probe runs against a real server (the engine
// the tests run on) while a till of another address logs in and saves bills: each has its
// own bound, and the till's save is measured beside it, against the same till alone just
// before; on the plain server a new till's login from an address the server never saw is
// timed beside it too.
#include "BoDatabase.h"
#include "LoadTills.h"
#include "ServerProcess.h"
#include "TestBooks.h"
#include "TestCertificate.h"
#include "Wire.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A limit that only stops a run that hangs; every wait below is for a condition.
constexpr int Hang = 600000;
// The books' connections the servers are given (the server's default).
constexpr int BooksConnections = 8;

QString seedFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
}

// The demo books, stocked for tills' bills, on the engine the tests run on; store001 has a
// product of a 900 KB name (no unit, so no till sells it): its page of the catalogue is the
// large answer a till may ask.
QString loadBooks(const QString &dir, const QString &name, QString *why)
{
    const QString file = QDir(dir).filePath(name + QStringLiteral(".db"));
    if (!LoadTills::prepareBooks(seedFile(), file)) {
        *why = QStringLiteral("the demo books could not be made");
        return QString();
    }
    {
        bo::Connection db(QStringLiteral("large-product"), file);
        db.exec(QStringLiteral("INSERT INTO product(contact_id, product_id, product_name)"
                               " SELECT contact_id, 'probe-large', ? FROM store WHERE merchant_login = 'store001'"),
                {QString(900 * 1000, QLatin1Char('n'))});
    }
    return TestBooks::onPostgres() ? ServerProcess::importedBooks(file, why) : file;
}

// The n-th stranger's address: loopback, never the tills' 127.0.0.1.
std::string strangerAddress(int n)
{
    return "127.1." + std::to_string(n / 250) + '.' + std::to_string(n % 250 + 1);
}

// An address the server has never seen, for a new till: each call another.
std::string newTillAddress()
{
    static std::atomic<int> next{0};
    const int n = next++;
    return "127.2." + std::to_string(n / 250) + '.' + std::to_string(n % 250 + 1);
}

// A blocking connection to 127.0.0.1:port from the address from: its descriptor, or -1.
int connectFrom(const std::string &from, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(quint16(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

bool sendAll(int fd, const std::string &text)
{
    return sendAll(fd, text.data(), text.size());
}

// Whether the server closed the connection (or sent anything) by now.
bool closedOrAnswered(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// One whole reply on fd: its status and body; status -1 when the connection ended first.
struct Reply
{
    int status = -1;
    std::string body;
    bool closes = false;   // the server said it closes the connection after it
};

Reply readReply(int fd, int msecs = 60000)
{
    std::string got;
    QElapsedTimer timer;
    timer.start();
    Reply reply;
    size_t bodyAt = std::string::npos;
    size_t length = 0;
    for (;;) {
        if (bodyAt == std::string::npos) {
            const size_t end = got.find("\r\n\r\n");
            if (end != std::string::npos) {
                bodyAt = end + 4;
                if (got.compare(0, 5, "HTTP/") == 0)
                    reply.status = std::atoi(got.c_str() + got.find(' ') + 1);
                std::string headers = got.substr(0, end);
                std::transform(headers.begin(), headers.end(), headers.begin(), ::tolower);
                const size_t at = headers.find("content-length:");
                length = at == std::string::npos ? 0 : size_t(std::atol(headers.c_str() + at + 15));
                reply.closes = headers.find("connection: close") != std::string::npos;
            }
        }
        if (bodyAt != std::string::npos && got.size() >= bodyAt + length) {
            reply.body = got.substr(bodyAt, length);
            return reply;
        }
        const qint64 left = msecs - timer.elapsed();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            return Reply{};
        char buffer[16384];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return bodyAt != std::string::npos && reply.status > 0 ? reply : Reply{};
        got.append(buffer, size_t(n));
    }
}

std::string post(const std::string &path, const std::string &route, const std::string &body,
                 const std::string &extraHeaders = std::string())
{
    return "POST " + path + " HTTP/1.1\r\nHost: office\r\n" + wire::RouteHeader + ": " + route
        + "\r\nContent-Type: application/json\r\n" + extraHeaders + "Content-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
}

// The path a request is posted to: /{service}/{method}.
std::string pathOf(const wire::KnownRequest &request)
{
    return std::string("/") + request.service + "/" + request.method;
}

// A request as the wire names it, on its own route.
template <typename Request>
std::string post(const Request &request, const std::string &body, const std::string &extraHeaders = std::string())
{
    const wire::KnownRequest known = wire::requestOf(request);
    return post(pathOf(known), known.route, body, extraHeaders);
}

std::string text(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// The merchant of store001 logging in from an address over a plain connection: how long the
// answer took, and what it said.
struct Login
{
    qint64 ms = -1;
    int status = -1;
    std::string token;
    QString userId;
    QString contactId;
    QString message;
};

Login logInFrom(const std::string &from, int port)
{
    Login login;
    QElapsedTimer timer;
    timer.start();
    const int fd = connectFrom(from, port);
    if (fd < 0)
        return login;
    sendAll(fd, post(StandIn::Login,
                     text(QJsonObject{{"UserName", "store001"},
                                      {"Password", "888888"},
                                      {"LoginType", 1},
                                      {"ContactId", ""},
                                      {"BossLoginName", ""}})));
    const Reply reply = readReply(fd);
    ::close(fd);
    login.ms = timer.elapsed();
    login.status = reply.status;
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
    const QJsonObject data = body.value(wire::DataKey).toObject();
    login.token = wire::tokenOf(body).toStdString();
    login.userId = data.value("UserId").toString();
    login.contactId = data.value("ContactId").toString();
    login.message = body.value(wire::MessageKey).toString();
    return login;
}

// The descriptors a process holds now.
int descriptors(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// A whole TLS handshake with the server at port from the address from, then the
// connection's end: whether the handshake went through.
bool handshakeOnce(SSL_CTX *context, const std::string &from, int port)
{
    const int fd = connectFrom(from, port);
    if (fd < 0)
        return false;
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL *ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    const bool done = SSL_connect(ssl) == 1;
    if (done)
        SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
    return done;
}

// 256 MiB of zeros, gzip-compressed (some 260 KB).
std::string gzipBomb()
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::string out;
    unsigned char buffer[65536];
    for (int mib = 0; mib < 256; ++mib) {
        stream.next_in = const_cast<unsigned char *>(zeros.data());
        stream.avail_in = uInt(zeros.size());
        const int flush = mib == 255 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(reinterpret_cast<char *>(buffer), sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    return rss.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

// Connections the server's process holds to a PostgreSQL database of its books.
qint64 booksConnections(const QString &books)
{
    bo::Connection db(QStringLiteral("count-connections"), books);
    return db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'backoffice'"
                                    " AND datname = current_database() AND pid <> pg_backend_pid()"))
        .toLongLong();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A till of 127.0.0.1 logging in and saving bills on a server: its login's time and its
// saves' times.
struct TillRun
{
    qint64 loginMs = 0;
    std::vector<double> savesMs;
    QString fault;
};

// A till logging in and saving its bills. Its link decides the office away when a request and
// then a question of its health go unanswered for its own guess of a slow link (1.5 s): on a
// machine of two cores shared by the server, its books, the probe's senders and the till, a
// moment without a core (the books waiting their turn) is longer than that, though the office
// answers. Beside a probe (loginWithinMs > 0) a login the link gave up on is asked again, on a
// new link, for as long as the probe's bound allows: the login's time is then counted from the
// first attempt and judged against the bound, as a cashier waiting for it would. A refusal is
// never asked again.
TillRun tillOnce(const QString &url, const QString &pin, quint32 seed, qint64 loginWithinMs = 0)
{
    LoadTills::Plan plan;
    plan.urls = QStringList{url};
    plan.certSha256 = pin;
    plan.tills = 1;
    plan.msecs = Hang;
    plan.documentsPerTill = 12;
    plan.lostReplyPercent = 0;
    plan.seed = seed;
    TillRun till;
    QElapsedTimer login;
    login.start();
    std::unique_ptr<LoadTills::Run> run;
    for (;;) {
        run = std::make_unique<LoadTills::Run>(plan);
        if (run->start())
            break;
        if (run->noAnswers() == 0 || login.elapsed() >= loginWithinMs) {
            const LoadTills::Figures figures = run->figures();
            till.fault = figures.faults.join('\n');
            if (!figures.firstNoAnswer.isEmpty())
                till.fault += QStringLiteral(" (the first post without an answer: %1, %2 ms after the login began)")
                                  .arg(figures.firstNoAnswer)
                                  .arg(login.elapsed());
            return till;
        }
        qInfo("the till's link gave up on the office after %lld ms: its login is asked again", login.elapsed());
    }
    till.loginMs = login.elapsed();
    if (!run->finish(Hang))
        till.fault = QStringLiteral("the till's documents were not all answered");
    const LoadTills::Figures figures = run->figures();
    if (!figures.faults.isEmpty())
        till.fault = figures.faults.join('\n');
    else if (figures.noAnswers > 0)
        till.fault = QStringLiteral("%1 of the till's posts got no answer, the first: %2")
                         .arg(figures.noAnswers)
                         .arg(figures.firstNoAnswer);
    till.savesMs = figures.billSaveMs;
    return till;
}

// The probe's senders run in this process, on the cores the server runs on: with fewer than
// four cores to share, what the senders take of them is not the server's delay, and the bounds
// below widen in proportion (a second is the bound on four cores or more; the goals on a
// machine with cores to spare are the benchmark's, tools/bench_probes.sh).
double sharedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : QThread::idealThreadCount();
    return std::max(1.0, 4.0 / std::max(1, cores));
}

// The most a login may take beside a probe: a second more than alone (see above).
qint64 loginBoundMs(qint64 aloneMs)
{
    return aloneMs + qint64(1000 * sharedCores());
}

// Whether a login took at most a second more than alone (in *why, what it took). A login
// hashes its password at the program's rounds, some ten times slower under the sanitizer
// (seconds of a core): its time is the plain build's to judge.
bool withinASecond(const char *login, qint64 ms, qint64 aloneMs, QString *why)
{
    *why = QStringLiteral("%1 took %2 ms, %3 ms alone").arg(QLatin1String(login)).arg(ms).arg(aloneMs);
    if (ms < loginBoundMs(aloneMs))
        return true;
#ifdef __SANITIZE_ADDRESS__
    qInfo("sanitized: %s", qPrintable(*why));
    return true;
#else
    return false;
#endif
}

// What a probe saw: the statuses of the replies its senders read (-1: the connection ended
// without one), and how many requests it sent.
class Seen
{
public:
    void add(int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_statuses[status];
    }
    std::map<int, int> statuses() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statuses;
    }
    int count(int status) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_statuses.find(status);
        return it == m_statuses.end() ? 0 : it->second;
    }
    int total() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const auto &entry : m_statuses)
            n += entry.second;
        return n;
    }
    QString text() const
    {
        QStringList parts;
        for (const auto &[status, n] : statuses())
            parts << QStringLiteral("%1 x%2").arg(status < 0 ? QStringLiteral("cut") : QString::number(status)).arg(n);
        return parts.join(QStringLiteral(", "));
    }

private:
    mutable std::mutex m_mutex;
    std::map<int, int> m_statuses;
};

enum class Probe {
    Chunked48MiB,
    GzipBomb,
    Headers19MB,
    HalfRequests,
    HalfHandshakes,
    HealthChecks,
    LoginFlood,
    UsageRows,
    AnnouncedBodies,
    UnknownLogins,
    StrangersBodies,
    TokenLargeAnswers,
    TokenWrongOldPasswords,
    TokenConnections,
    UnreadAnswers,
    LongRoutes,
    HandshakeFlood,
    ChurnedConnections,
    TokenInTrailer
};

// The probes that run against the TLS server.
bool overTls(Probe probe)
{
    return probe == Probe::HalfHandshakes || probe == Probe::HandshakeFlood || probe == Probe::ChurnedConnections;
}

// The probes that ask as a till of the store (its token).
bool withToken(Probe probe)
{
    return probe == Probe::UsageRows || probe == Probe::TokenLargeAnswers || probe == Probe::TokenWrongOldPasswords
        || probe == Probe::TokenConnections || probe == Probe::UnreadAnswers || probe == Probe::TokenInTrailer;
}

// Replies of the old-password probe, by what they said.
constexpr int WrongOldPassword = 1401;
constexpr int HeldBack = 1429;

struct Server
{
    QString books;
    std::unique_ptr<ServerProcess> process;
    QString url;
    QString pin;
};

} // namespace

Q_DECLARE_METATYPE(Probe)

class TestServerProbes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void probe_data();
    void probe();

private:
    QTemporaryDir m_dir;
    Server m_plain;
    Server m_secure;
    std::string m_bomb;
};

void TestServerProbes::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A TLS client's write to a connection the server closed is no reason to end the test.
    signal(SIGPIPE, SIG_IGN);
    // A thousand connections of the probes' and the tills' own.
    rlimit files{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &files), 0);
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &files), 0);

    const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    QVERIFY(makeCertificate(cert, key, QStringLiteral("127.0.0.1"), -1, 30, OwnerOnly));
    for (Server *server : {&m_plain, &m_secure}) {
        const bool secure = server == &m_secure;
        const QString name = secure ? QStringLiteral("secure") : QStringLiteral("plain");
        QString why;
        server->books = loadBooks(m_dir.path(), name, &why);
        QVERIFY2(!server->books.isEmpty(), qPrintable(why));
        QStringList arguments{"--listen", "127.0.0.1:0", "--books-connections", QString::number(BooksConnections)};
        arguments << ServerProcess::servingArguments(server->books, m_dir.filePath(name + QStringLiteral("-data")));
        if (secure)
            arguments << "--cert" << cert << "--key" << key;
        server->process = std::make_unique<ServerProcess>(arguments, m_dir.filePath(name + QStringLiteral(".log")));
        QVERIFY2(server->process->waitListening(), qPrintable(server->process->log()));
        server->url = server->process->url(secure);
        server->pin = secure ? pinOf(cert) : QString();
    }
    m_bomb = gzipBomb();
}

void TestServerProbes::cleanupTestCase()
{
    for (Server *server : {&m_plain, &m_secure}) {
        if (!server->process)
            continue;
        int code = -1;
        QVERIFY(server->process->terminate(&code));
        QCOMPARE(code, 0);
    }
}

void TestServerProbes::probe_data()
{
    QTest::addColumn<Probe>("probe");
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("perAddress");

    QTest::newRow("48 MiB chunked to an open request") << Probe::Chunked48MiB << 2 << 1;
    QTest::newRow("a gzip body inflating to 256 MiB") << Probe::GzipBomb << 2 << 1;
    QTest::newRow("19 MB of header lines") << Probe::Headers19MB << 2 << 1;
    QTest::newRow("2 addresses holding half requests") << Probe::HalfRequests << 2 << 128;
    QTest::newRow("16 addresses holding half requests") << Probe::HalfRequests << 16 << 32;
    QTest::newRow("256 addresses holding half requests") << Probe::HalfRequests << 256 << 4;
    QTest::newRow("2 addresses holding half handshakes") << Probe::HalfHandshakes << 2 << 128;
    QTest::newRow("16 addresses holding half handshakes") << Probe::HalfHandshakes << 16 << 32;
    QTest::newRow("256 addresses holding half handshakes") << Probe::HalfHandshakes << 256 << 4;
    QTest::newRow("240 health checks at once") << Probe::HealthChecks << 8 << 30;
    QTest::newRow("a login flood from 48 addresses") << Probe::LoginFlood << 48 << 1;
    QTest::newRow("a till's upload of 300,000 usage rows") << Probe::UsageRows << 2 << 1;
    QTest::newRow("64 connections of one address announcing 1 MiB") << Probe::AnnouncedBodies << 1 << 64;
    QTest::newRow("80 addresses x 4 logins of unknown accounts") << Probe::UnknownLogins << 80 << 4;
    QTest::newRow("40 addresses x 8 strangers' 1 MiB bodies") << Probe::StrangersBodies << 40 << 8;
    QTest::newRow("one token's 64 connections asking a large answer") << Probe::TokenLargeAnswers << 1 << 64;
    QTest::newRow("one token's 16 connections guessing the old password") << Probe::TokenWrongOldPasswords << 1 << 16;
    QTest::newRow("one token opening 2 x 1,000 connections, descriptors lowered")
        << Probe::TokenConnections << 2 << 1000;
    QTest::newRow("1,600 large answers never read") << Probe::UnreadAnswers << 8 << 200;
    QTest::newRow("routes of 15,000 characters from 8 addresses") << Probe::LongRoutes << 8 << 4;
    QTest::newRow("24 clients' TLS handshakes from 8 addresses") << Probe::HandshakeFlood << 24 << 1;
    QTest::newRow("connections churned at the TLS port from 1 address") << Probe::ChurnedConnections << 1 << 300;
    QTest::newRow("connections churned at the TLS port from 800 addresses") << Probe::ChurnedConnections << 800 << 2;
    QTest::newRow("a token sent as a chunked body's trailer") << Probe::TokenInTrailer << 1 << 1;
}

void TestServerProbes::probe()
{
    QFETCH(Probe, probe);
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    const Server &server = overTls(probe) ? m_secure : m_plain;
    const bool plain = !overTls(probe);
    const int port = server.process->port();
    const qint64 pid = server.process->processId();
    static quint32 seed = 100;

    TillRun alone = tillOnce(server.url, server.pin, ++seed);
    QVERIFY2(alone.fault.isEmpty(), qPrintable(alone.fault));

    // A new till's login alone, from an address never seen (over the plain server).
    const Login newAlone = plain ? logInFrom(newTillAddress(), port) : Login();
    QVERIFY2(!plain || !newAlone.token.empty(), qPrintable(newAlone.message));

    std::string token;
    std::string rows;
    Login till;
    if (withToken(probe)) {
        till = logInFrom("127.0.0.1", port);
        token = till.token;
        QVERIFY(!token.empty());
    }
    // The largest answer a till asks: a whole page of the store's products.
    const std::string catalogue = post(wire::request::DownloadCatalogue,
                                       text(QJsonObject{{"ContactId", till.contactId},
                                                        {"Since", 0},
                                                        {"Table", "product"},
                                                        {"Upto", 1e15},
                                                        {"Limit", 1000000}}),
                                       "X-Auth-Token: " + token + "\r\n");
    qint64 answerBytes = 0;
    if (probe == Probe::TokenLargeAnswers || probe == Probe::UnreadAnswers) {
        const int fd = connectFrom("127.0.0.1", port);
        QVERIFY(fd >= 0);
        sendAll(fd, catalogue);
        const Reply reply = readReply(fd);
        ::close(fd);
        QCOMPARE(reply.status, 200);
        answerBytes = qint64(reply.body.size());
    }
    // The server's descriptors lowered as an operator's limit would (prlimit), for the probe.
    rlimit serverFiles{};
    if (probe == Probe::TokenConnections) {
        QCOMPARE(prlimit(pid_t(pid), RLIMIT_NOFILE, nullptr, &serverFiles), 0);
        const rlimit lowered{1024, serverFiles.rlim_max};
        QCOMPARE(prlimit(pid_t(pid), RLIMIT_NOFILE, &lowered, nullptr), 0);
    }
    const QString logFile = m_dir.filePath(plain ? QStringLiteral("plain.log") : QStringLiteral("secure.log"));
    const qint64 logBefore = QFileInfo(logFile).size();
    QElapsedTimer probeTime;
    probeTime.start();
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> tlsClient(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (probe == Probe::UsageRows) {
        rows.reserve(3 * 300000 + 16);
        rows = "{\"Rows\":[{}";
        for (int i = 1; i < 300000; ++i)
            rows += ",{}";
        rows += "]}";
        QVERIFY(rows.size() < 1024 * 1024);
    }

    Seen seen;
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> senders;
    // Churned connections come from few threads, each taking its addresses in turn.
    const int threads = probe == Probe::ChurnedConnections ? std::min(addresses, 8) : addresses;
    for (int a = 0; a < threads; ++a) {
        senders.emplace_back([&, a] {
            // The stranger's own work is its machine's, not the server's: on the cores the
            // test shares with the server it runs only on what the server and the till leave.
            sched_param none{};
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
            const std::string from = strangerAddress(probe == Probe::HandshakeFlood ? a % 8 : a);
            switch (probe) {
            case Probe::Chunked48MiB: {
                const std::string chunk = "10000\r\n" + std::string(65536, 'x') + "\r\n";
                bool first = true;
                while (!stop) {
                    const int fd = connectFrom(from, port);
                    if (fd < 0)
                        break;
                    sendAll(fd, "POST /WSModule/getVersion HTTP/1.1\r\nHost: office\r\nX-Route: Version/GetVersion\r\n"
                                "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
                    for (int sent = 0; sent < 48 * 16 && !closedOrAnswered(fd) && sendAll(fd, chunk); ++sent) {
                    }
                    sendAll(fd, "0\r\n\r\n");
                    seen.add(readReply(fd).status);
                    ::close(fd);
                    if (first)
                        ++ready;
                    first = false;
                }
                break;
            }
            case Probe::GzipBomb:
            case Probe::UsageRows: {
                const std::string request = probe == Probe::GzipBomb
                    ? post(StandIn::GetVersion, m_bomb, "Content-Encoding: gzip\r\n")
                    : post(StandIn::UploadLog, rows,
                           "X-Auth-Token: " + token + "\r\n");
                bool first = true;
                while (!stop) {
                    const int fd = connectFrom(probe == Probe::UsageRows ? "127.0.0.1" : from, port);
                    if (fd < 0)
                        break;
                    sendAll(fd, request);
                    const Reply reply = readReply(fd);
                    // The upload is refused by the office itself, with why.
                    if (probe == Probe::UsageRows && reply.status == 200
                        && ServerReply::isSuccess(QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object()))
                        seen.add(1200);
                    else
                        seen.add(reply.status);
                    ::close(fd);
                    if (first)
                        ++ready;
                    first = false;
                }
                break;
            }
            case Probe::Headers19MB: {
                std::string lines;
                for (int i = 0; i < 13107; ++i)
                    lines += "a:b\r\n";
                bool first = true;
                while (!stop) {
                    const int fd = connectFrom(from, port);
                    if (fd < 0)
                        break;
                    sendAll(fd, "POST /WSModule/getVersion HTTP/1.1\r\nHost: office\r\n");
                    for (int sent = 0; sent < 19 * 1000 * 1000 / int(lines.size()) && !closedOrAnswered(fd)
                         && sendAll(fd, lines);
                         ++sent) {
                    }
                    seen.add(readReply(fd).status);
                    ::close(fd);
                    if (first)
                        ++ready;
                    first = false;
                }
                break;
            }
            case Probe::HalfRequests:
            case Probe::HalfHandshakes: {
                // Half a login, or the start of a TLS ClientHello that claims 512 bytes.
                const std::string half = probe == Probe::HalfRequests
                    ? std::string("POST /WSModule/userLogin HTTP/1.1\r\nHost: office\r\nContent-Length: 500\r\n\r\n{\"User")
                    : std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
                std::vector<int> held;
                const auto open = [&] {
                    const int fd = connectFrom(from, port);
                    if (fd >= 0)
                        sendAll(fd, half);
                    return fd;
                };
                for (int i = 0; i < perAddress; ++i)
                    held.push_back(open());
                ++ready;
                // Whatever the server closes is opened again at once: the address holds its
                // connections for as long as the till works.
                while (!stop) {
                    std::vector<pollfd> polls;
                    for (const int fd : held)
                        polls.push_back(pollfd{fd, POLLIN, 0});
                    if (::poll(polls.data(), polls.size(), 100) <= 0)
                        continue;
                    for (size_t i = 0; i < held.size() && !stop; ++i) {
                        if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR)))
                            continue;
                        seen.add(-1);
                        ::close(held[i]);
                        held[i] = open();
                    }
                }
                for (const int fd : held)
                    if (fd >= 0)
                        ::close(fd);
                break;
            }
            case Probe::HealthChecks: {
                std::vector<int> held;
                for (int i = 0; i < perAddress; ++i)
                    held.push_back(connectFrom(from, port));
                bool first = true;
                while (!stop) {
                    for (int &fd : held) {
                        if (fd < 0)
                            fd = connectFrom(from, port);
                        sendAll(fd, "GET /health HTTP/1.1\r\nHost: office\r\n\r\n");
                    }
                    for (int &fd : held) {
                        const Reply reply = readReply(fd);
                        seen.add(reply.status);
                        // A connection's hundredth request is its last.
                        if (reply.status < 0 || reply.closes) {
                            ::close(fd);
                            fd = -1;
                        }
                    }
                    if (first)
                        ++ready;
                    first = false;
                }
                for (const int fd : held)
                    if (fd >= 0)
                        ::close(fd);
                break;
            }
            case Probe::LoginFlood: {
                const std::string request =
                    post(StandIn::Login,
                         QJsonDocument(QJsonObject{{"UserName", QStringLiteral("nosuchshop%1").arg(a)},
                                                   {"Password", "guess-123"},
                                                   {"LoginType", 1},
                                                   {"ContactId", ""},
                                                   {"BossLoginName", ""}})
                             .toJson(QJsonDocument::Compact)
                             .toStdString());
                int fd = -1;
                bool first = true;
                while (!stop) {
                    if (fd < 0)
                        fd = connectFrom(from, port);
                    sendAll(fd, request);
                    const Reply reply = readReply(fd);
                    seen.add(reply.status);
                    if (reply.status < 0 || reply.closes) {
                        ::close(fd);
                        fd = -1;
                    }
                    if (first)
                        ++ready;
                    first = false;
                }
                if (fd >= 0)
                    ::close(fd);
                break;
            }
            case Probe::AnnouncedBodies:
            case Probe::UnreadAnswers:
            case Probe::ChurnedConnections: {
                // Connections held open: a header announcing a megabyte and nothing after it
                // (without a token, with a forged one, chunked), or a large answer asked and
                // never read, or nothing at all at the TLS port.
                const auto request = [&](int i) {
                    if (probe == Probe::UnreadAnswers)
                        return catalogue;
                    if (probe == Probe::ChurnedConnections)
                        return std::string();
                    const std::string head = "POST /WSModule/getVersion HTTP/1.1\r\nHost: office\r\nX-Route: Version/GetVersion\r\n";
                    switch (i % 3) {
                    case 0:
                        return head + "Content-Length: 1048576\r\n\r\n";
                    case 1:
                        return head + "X-Auth-Token: forged-" + std::to_string(i) + "\r\nContent-Length: 1048576\r\n\r\n";
                    default:
                        return head + "X-Auth-Token: forged\r\nTransfer-Encoding: chunked\r\n\r\n";
                    }
                };
                // Churned: as fast as connections open, each address keeping its last few.
                std::vector<std::string> from;
                for (int n = a; n < addresses; n += threads)
                    from.push_back(strangerAddress(n));
                std::vector<int> held(size_t(perAddress) * from.size(), -1);
                size_t next = 0;
                const auto open = [&](size_t i) {
                    if (held[i] >= 0) {
                        ::close(held[i]);
                        seen.add(-1);
                    }
                    held[i] = connectFrom(from[i / size_t(perAddress)], port);
                    if (held[i] >= 0 && probe != Probe::ChurnedConnections)
                        sendAll(held[i], request(int(i)));
                };
                for (size_t i = 0; i < held.size(); ++i)
                    open(i);
                ++ready;
                for (int round = 0; !stop && round < 1000000; ++round) {
                    if (probe == Probe::ChurnedConnections) {
                        open(next);
                        next = (next + 1) % held.size();
                        continue;
                    }
                    // Whatever the server closes is opened again at once.
                    std::vector<pollfd> polls;
                    for (const int fd : held)
                        polls.push_back(pollfd{fd, probe == Probe::UnreadAnswers ? short(POLLRDHUP) : short(POLLIN), 0});
                    if (::poll(polls.data(), polls.size(), 100) <= 0)
                        continue;
                    for (size_t i = 0; i < held.size() && !stop; ++i)
                        if (polls[i].revents & (POLLIN | POLLHUP | POLLERR | POLLRDHUP))
                            open(i);
                }
                for (const int fd : held)
                    if (fd >= 0)
                        ::close(fd);
                break;
            }
            case Probe::UnknownLogins:
            case Probe::StrangersBodies:
            case Probe::TokenLargeAnswers:
            case Probe::TokenWrongOldPasswords:
            case Probe::LongRoutes:
            case Probe::TokenInTrailer: {
                // perAddress connections of the address each send a request, then each reads
                // its reply, over and over.
                std::string request;
                if (probe == Probe::UnknownLogins)
                    request = post(StandIn::Login,
                                   text(QJsonObject{{"UserName", QStringLiteral("nosuchshop%1").arg(a)},
                                                    {"Password", "guess-123"},
                                                    {"LoginType", 1},
                                                    {"ContactId", ""},
                                                    {"BossLoginName", ""}}));
                else if (probe == Probe::StrangersBodies)
                    request = post(wire::SaleDocument,
                                   "{\"Note\":\"" + std::string(1024 * 1024 - 16, 'n') + "\"}",
                                   "X-Auth-Token: forged-" + std::to_string(a) + "\r\n");
                else if (probe == Probe::TokenLargeAnswers)
                    request = catalogue;
                else if (probe == Probe::TokenWrongOldPasswords)
                    request = post(StandIn::EditPassword,
                                   text(QJsonObject{{"UserId", till.userId},
                                                    {"UserPassword", "guess-123"},
                                                    {"NewUserPassword", "abcdef12"},
                                                    {"Headers", QJsonObject{{"X-Auth-Token", QString::fromStdString(token)}}}}),
                                   "X-Auth-Token: " + token + "\r\n");
                else if (probe == Probe::LongRoutes)
                    request = post(pathOf(wire::requestOf(StandIn::GetVersion)), std::string(15000, 'r'), "{}");
                else
                    request = "POST /WSModule/getScaleConfig HTTP/1.1\r\nHost: office\r\nX-Route: Config/GetScaleConfig\r\n"
                              "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Auth-Token: "
                        + token + "\r\n\r\n";
                std::vector<int> held(size_t(perAddress), -1);
                bool first = true;
                for (int round = 0; !stop && round < 100000; ++round) {
                    for (int &fd : held) {
                        if (fd < 0)
                            fd = connectFrom(from, port);
                        if (fd >= 0)
                            sendAll(fd, request);
                    }
                    // Under way once its first requests are sent.
                    if (first)
                        ++ready;
                    first = false;
                    for (int &fd : held) {
                        if (fd < 0)
                            continue;
                        const Reply reply = readReply(fd, 30000);
                        const QString message = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body))
                                                    .object()
                                                    .value(wire::MessageKey)
                                                    .toString();
                        if (probe == Probe::TokenWrongOldPasswords && message == QStringLiteral("原密码错误"))
                            seen.add(WrongOldPassword);
                        else if (probe == Probe::TokenWrongOldPasswords && message.contains(QStringLiteral("错误次数过多")))
                            seen.add(HeldBack);
                        else
                            seen.add(reply.status);
                        if (reply.status < 0 || reply.closes) {
                            ::close(fd);
                            fd = -1;
                        }
                    }
                }
                for (const int fd : held)
                    if (fd >= 0)
                        ::close(fd);
                break;
            }
            case Probe::TokenConnections: {
                // Each connection asks once as the till and is kept open for as long as the
                // server keeps it: thousands of them.
                const std::string request = post(StandIn::GetVersion, "{}",
                                                 "X-Auth-Token: " + token + "\r\n");
                std::vector<int> held;
                for (int i = 0; i < perAddress && !stop; ++i) {
                    const int fd = connectFrom(from, port);
                    if (fd < 0)
                        break;
                    sendAll(fd, request);
                    const Reply reply = readReply(fd, 2000);
                    seen.add(reply.status);
                    if (reply.status < 0 || reply.closes)
                        ::close(fd);
                    else
                        held.push_back(fd);
                }
                ++ready;
                // What the server closes is let go.
                for (int round = 0; !stop && round < 100000; ++round) {
                    std::vector<pollfd> polls;
                    for (const int fd : held)
                        polls.push_back(pollfd{fd, POLLIN, 0});
                    if (::poll(polls.data(), polls.size(), 100) <= 0)
                        continue;
                    for (size_t i = 0; i < held.size(); ++i)
                        if (held[i] >= 0 && (polls[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                            ::close(held[i]);
                            held[i] = -1;
                        }
                }
                for (const int fd : held)
                    if (fd >= 0)
                        ::close(fd);
                break;
            }
            case Probe::HandshakeFlood: {
                bool first = true;
                for (int round = 0; !stop && round < 1000000; ++round) {
                    seen.add(handshakeOnce(tlsClient.get(), from, port) ? 200 : -1);
                    if (first)
                        ++ready;
                    first = false;
                }
                break;
            }
            }
        });
    }
    const auto stopSenders = [&] {
        stop = true;
        for (std::thread &sender : senders)
            sender.join();
    };
    // The probe under way before the till starts.
    QElapsedTimer waiting;
    waiting.start();
    while (ready.load() < threads && waiting.elapsed() < Hang)
        QTest::qWait(10);

    const qint64 rssBefore = residentKiB(pid);
    std::atomic<qint64> rssPeak{rssBefore};
    std::atomic<qint64> connectionsPeak{0};
    const int descriptorsBefore = descriptors(pid);
    std::atomic<int> descriptorsPeak{descriptorsBefore};
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling) {
            rssPeak = std::max(rssPeak.load(), residentKiB(pid));
            descriptorsPeak = std::max(descriptorsPeak.load(), descriptors(pid));
            if (probe == Probe::HealthChecks && TestBooks::onPostgres())
                connectionsPeak = std::max(connectionsPeak.load(), booksConnections(server.books));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const TillRun beside = tillOnce(server.url, server.pin, ++seed, loginBoundMs(alone.loginMs));
    const Login newBeside = plain ? logInFrom(newTillAddress(), port) : Login();
    sampling = false;
    sampler.join();
    // The old-password guesses go on until they are held back (a round of them, all refused
    // or busy, may take as long as the till's saves on a fast machine).
    if (probe == Probe::TokenWrongOldPasswords) {
        QElapsedTimer guessing;
        guessing.start();
        while (seen.count(HeldBack) == 0 && guessing.elapsed() < Hang)
            QTest::qWait(10);
    }
    const qint64 probeMs = probeTime.elapsed();
    stopSenders();
    if (probe == Probe::TokenConnections)
        QCOMPARE(prlimit(pid_t(pid), RLIMIT_NOFILE, &serverFiles, nullptr), 0);
    const qint64 logGrew = QFileInfo(logFile).size() - logBefore;
    QVERIFY2(beside.fault.isEmpty(), qPrintable(beside.fault));
    if (probe == Probe::LoginFlood) {
        // Before and after the flood: a shared machine's load that changes meanwhile is in both.
        const TillRun after = tillOnce(server.url, server.pin, ++seed);
        QVERIFY2(after.fault.isEmpty(), qPrintable(after.fault));
        alone.savesMs.insert(alone.savesMs.end(), after.savesMs.begin(), after.savesMs.end());
    }
    const double aloneMax = *std::max_element(alone.savesMs.begin(), alone.savesMs.end());
    const double besideMax = *std::max_element(beside.savesMs.begin(), beside.savesMs.end());
    const qint64 grewMiB = (rssPeak - rssBefore) / 1024;
    qInfo("%s: the till's login %lld ms (alone %lld ms), its saves median %.1f ms, most %.1f ms (alone %.1f, %.1f);"
          " %s the server grew %lld MiB, held %d descriptors at most (%d before); the log grew %lld bytes in %lld ms;"
          " the probe saw %s%s",
          QTest::currentDataTag(), beside.loginMs, alone.loginMs, median(beside.savesMs), besideMax,
          median(alone.savesMs), aloneMax,
          plain ? qPrintable(QStringLiteral("a new till's login %1 ms, status %2 (alone %3 ms);")
                                 .arg(newBeside.ms)
                                 .arg(newBeside.status)
                                 .arg(newAlone.ms))
                : "",
          grewMiB, descriptorsPeak.load(), descriptorsBefore, logGrew, probeMs, qPrintable(seen.text()),
          connectionsPeak > 0 ? qPrintable(QStringLiteral("; books connections at most %1").arg(connectionsPeak.load()))
                              : "");
    if (answerBytes > 0)
        qInfo("the large answer: %lld bytes", answerBytes);
    // Whatever the probe sends, the log under a megabyte a minute.
    QVERIFY2(logGrew < qint64(1000000 * std::max(1.0, double(probeMs) / 60000)),
             qPrintable(QStringLiteral("the log grew %1 bytes in %2 ms").arg(logGrew).arg(probeMs)));
    // A new till (an address never answered, no device the server knows) finds room for its
    // login whatever the probe sends.
    QString why;
    if (plain) {
        QVERIFY2(!newBeside.token.empty(),
                 qPrintable(QStringLiteral("a new till's login: status %1, %2").arg(newBeside.status).arg(newBeside.message)));
        QVERIFY2(withinASecond("a new till's login", newBeside.ms, newAlone.ms, &why), qPrintable(why));
    }

    // Every probe: the tills' share kept (a till answered within a second of its time alone),
    // and the server's memory bounded (what one request may hold, a few times over).
    if (probe == Probe::LoginFlood) {
        // A flood's logins hash on their own threads: a save never waits for a hash (some
        // tens of ms each), so its median stays within twice its time alone, or a few ms
        // over it where the flood's senders and the till share two cores with the server.
        // The figure on a machine with cores to spare is the benchmark's (docs/benchmark.md).
        const double bound = std::max(2 * std::max(median(alone.savesMs), 3.0), median(alone.savesMs) + 15.0);
#ifdef __SANITIZE_ADDRESS__
        // The sanitizer's allocator, shared by the hashes and the saves, is not the server's to
        // judge (see tst_backoffice_till_keys).
        if (median(beside.savesMs) > bound)
            qInfo("sanitized: the saves during the flood took more than twice their time alone");
#else
        QVERIFY2(median(beside.savesMs) <= bound,
                 qPrintable(QStringLiteral("saves' median %1 ms during the flood, %2 ms alone")
                                .arg(median(beside.savesMs))
                                .arg(median(alone.savesMs))));
#endif
        QVERIFY2(seen.count(200) > 0, qPrintable(seen.text()));
    } else {
#ifdef __SANITIZE_ADDRESS__
        // The probe's own work (a megabyte of JSON read, refused) runs several times slower under
        // the sanitizer, beside as many sanitized tests as cores: a save that waits for a core is
        // not one that waits for the probe. Judged here against three seconds: what the probes
        // took from the tills before they were bounded (a writers' lock held for 10 to 77 s, a
        // till kept waiting 12 s) is still caught; a second is the plain build's bound.
        const double slack = 3000;
#else
        const double slack = 1000 * sharedCores();
#endif
        QVERIFY2(besideMax < aloneMax + slack,
                 qPrintable(QStringLiteral("a bill's save took %1 ms, %2 ms alone").arg(besideMax).arg(aloneMax)));
    }
    QVERIFY2(withinASecond("the till's login", beside.loginMs, alone.loginMs, &why), qPrintable(why));
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer keeps what the server frees in quarantine (256 MB): the memory is the
    // plain build's to judge.
    if (grewMiB >= 128)
        qInfo("sanitized: the server grew by %lld MiB", grewMiB);
#else
    QVERIFY2(grewMiB < 128, qPrintable(QStringLiteral("the server grew by %1 MiB").arg(grewMiB)));
#endif

    // Each probe's own bound.
    switch (probe) {
    case Probe::Chunked48MiB:
        QVERIFY2(seen.count(200) == 0 && seen.count(413) > 0, qPrintable(seen.text()));
        break;
    case Probe::GzipBomb:
        QVERIFY2(seen.count(200) == 0 && seen.count(415) > 0, qPrintable(seen.text()));
        break;
    case Probe::Headers19MB:
        QVERIFY2(seen.count(200) == 0 && seen.count(431) > 0, qPrintable(seen.text()));
        break;
    case Probe::HalfRequests:
    case Probe::HalfHandshakes:
        break;
    case Probe::HealthChecks:
#ifdef __SANITIZE_ADDRESS__
        // Some times slower under the sanitizer, the 240 monitors of one address outlast the
        // strangers' share of it, whose oldest connections are then cut (the bound at work);
        // every one answered is answered 200.
        QVERIFY2(seen.count(200) + seen.count(-1) == seen.total() && seen.count(200) >= 240, qPrintable(seen.text()));
#else
        QVERIFY2(seen.count(200) == seen.total() && seen.total() >= 240, qPrintable(seen.text()));
#endif
        // One connection for the health's look beside the books' workers and the logins' (at
        // most five), and the first thread's, which opened the books.
        if (TestBooks::onPostgres())
            QVERIFY2(connectionsPeak <= BooksConnections + 7,
                     qPrintable(QStringLiteral("%1 connections to the books").arg(connectionsPeak.load())));
        break;
    case Probe::LoginFlood:
        break;
    case Probe::AnnouncedBodies:
    case Probe::UnreadAnswers:
        QVERIFY2(seen.count(200) == 0, qPrintable(seen.text()));
        break;
    case Probe::UnknownLogins:
    case Probe::TokenLargeAnswers:
        QVERIFY2(seen.count(200) > 0, qPrintable(seen.text()));
        break;
    case Probe::StrangersBodies:
        // A forged token is refused by the office, or the body by the front for want of room.
        QVERIFY2(seen.count(200) == 0 && seen.count(401) + seen.count(503) > 0, qPrintable(seen.text()));
        break;
    case Probe::TokenWrongOldPasswords:
        // Five wrong old passwords, then held back as wrong logins are (a try more as each
        // wait ends).
        QVERIFY2(seen.count(WrongOldPassword) <= 8 && seen.count(HeldBack) > 0, qPrintable(seen.text()));
        break;
    case Probe::TokenConnections:
        // The till's own connections beside the probe's share of them: the server holds no more
        // descriptors than its limit however many connections the token opens.
        QVERIFY2(seen.count(200) > 0 && descriptorsPeak < 1024, qPrintable(seen.text()));
        break;
    case Probe::LongRoutes:
        // Refused as a route no till sends, each fault said once a minute an address: the log
        // under a megabyte a minute.
        QVERIFY2(seen.count(400) > 0 && seen.count(200) == 0, qPrintable(seen.text()));
        break;
    case Probe::HandshakeFlood:
        break;
    case Probe::ChurnedConnections: {
        // The strangers' connections, and those accepted or cut but not yet settled, whatever
        // the rate of new ones; their memory given back once they are gone.
        QVERIFY2(descriptorsPeak <= descriptorsBefore + 1024 + 256 + 128,
                 qPrintable(QStringLiteral("%1 descriptors held, %2 before").arg(descriptorsPeak.load()).arg(descriptorsBefore)));
#ifndef __SANITIZE_ADDRESS__
        QTRY_VERIFY2_WITH_TIMEOUT(residentKiB(pid) < rssBefore + 64 * 1024,
                                  qPrintable(QStringLiteral("%1 KiB resident, %2 KiB before").arg(residentKiB(pid)).arg(rssBefore)),
                                  30000);
#endif
        break;
    }
    case Probe::TokenInTrailer:
        // Decided on the header alone: no token there, and the trailer refused.
        QVERIFY2(seen.count(200) == 0 && seen.count(400) > 0, qPrintable(seen.text()));
        break;
    case Probe::UsageRows: {
        // Refused whole, by the office, with why; a batch within the bound is booked.
        QVERIFY2(seen.count(1200) == 0 && seen.count(200) > 0, qPrintable(seen.text()));
        QJsonArray batch;
        for (int i = 0; i < 200; ++i)
            batch.append(QJsonObject{{"ID", QStringLiteral("row-%1").arg(i)}, {"Note", QString(3900, QLatin1Char('n'))}});
        const std::string body =
            QJsonDocument(QJsonObject{{"Rows", batch}}).toJson(QJsonDocument::Compact).toStdString();
        const int fd = connectFrom("127.0.0.1", port);
        QVERIFY(fd >= 0);
        QVERIFY(sendAll(fd, post(StandIn::UploadLog, body,
                                 "X-Auth-Token: " + token + "\r\n")));
        const Reply reply = readReply(fd);
        ::close(fd);
        QCOMPARE(reply.status, 200);
        QVERIFY(ServerReply::isSuccess(QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object()));
        // The most one upload holds the writers' lock: its time as the server logged it.
        QRegularExpressionMatch took;
        QTRY_VERIFY_WITH_TIMEOUT(
            (took = QRegularExpression(QStringLiteral("WSModule/uploadDataStatisLog 200 ok (\\d+)ms\\n(?![\\s\\S]*uploadDataStatisLog 200 ok)"))
                        .match(server.process->log()))
                .hasMatch(),
            60000);
        qInfo("the largest upload within the bounds (200 rows of 3.9 KB) took %s ms in the server",
              qPrintable(took.captured(1)));
        // The same again that day: beyond what a till keeps in the books a day, refused with why.
        const int again = connectFrom("127.0.0.1", port);
        QVERIFY(again >= 0);
        QVERIFY(sendAll(again, post(StandIn::UploadLog, body,
                                    "X-Auth-Token: " + token + "\r\n")));
        const QJsonObject refused = QJsonDocument::fromJson(QByteArray::fromStdString(readReply(again).body)).object();
        ::close(again);
        QCOMPARE(refused.value(wire::SuccessKey), QJsonValue("false"));
        QVERIFY2(refused.value(wire::MessageKey).toString().contains(QStringLiteral("每台收银机每天")),
                 qPrintable(refused.value(wire::MessageKey).toString()));
        break;
    }
    }
}

QTEST_GUILESS_MAIN(TestServerProbes)
#include "tst_server_probes.moc"
