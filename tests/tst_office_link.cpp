// The till's link to a served office decides once that the office is away, and says so to
// every caller at once until a probe in the background gets the office's answer: an office
// that hangs (its process stopped) or a link that drops everything (a relay stalled) costs the
// first request the link's time to decide, measured here, and the next nothing; a refused
// connection is decided at once; an office that answers slowly but answers its health is
// waited for. A login the till let in while the office was away is sent first once it is
// back, and the office's refusal of it reaches the till. The relay (tools/link_delay) is
// checked too: a stall holds both ways and keeps the connections, the flow sends what it held,
// the control port and the setters change it while it runs.
#include "FakeOffice.h"
#include "OfficeLink.h"
#include "RelayOnThread.h"
#include "ServerProcess.h"
#include "StringUtil.h"
#include "Wire.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <atomic>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <future>
#include <memory>
#include <vector>

namespace {

// The office's path of a request: POST /{service}/{method}.
std::string pathOf(const wire::KnownRequest &request)
{
    return std::string("/") + request.service + "/" + request.method;
}

QString loginParams(const QString &key)
{
    return StringUtil::QJsonToQString(QJsonObject{{"UserName", "store001"},
                                                  {"Password", "888888"},
                                                  {"LoginType", 1},
                                                  {"ContactId", ""},
                                                  {"BossLoginName", ""},
                                                  {wire::DeviceKeyKey, key}});
}

QString postLogin(OfficeLink &link, const QString &key)
{
    return link.post(StandIn::Service, StandIn::Login.method, loginParams(key), StandIn::Login.route);
}

// The office's reply, whatever it says (the update check of books never synchronised refuses).
bool answered(const QString &text)
{
    return StringUtil::QStringToQJson(text).contains(wire::SuccessKey);
}

OfficeLink::Settings settingsFor(const QString &url, int timeoutMs = 10000, int probeMs = 250)
{
    OfficeLink::Settings settings;
    settings.url = url;
    settings.timeoutMs = timeoutMs;
    settings.probeEveryMs = probeMs;
    return settings;
}

// A request the office answers (its update check), timed.
struct Timed
{
    QString text;
    qint64 msecs = 0;
};
Timed timedPost(OfficeLink &link)
{
    QElapsedTimer clock;
    clock.start();
    Timed timed;
    const wire::KnownRequest &request = wire::request::GetLastDownloadTime;
    timed.text = link.post(QString::fromLatin1(request.service), QString::fromLatin1(request.method), QString(),
                           QString::fromLatin1(request.route));
    timed.msecs = clock.elapsed();
    return timed;
}

} // namespace

class TestOfficeLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void aHungOfficeIsDecidedOnceForEveryCaller_data();
    void aHungOfficeIsDecidedOnceForEveryCaller();
    void aRefusedConnectionIsDecidedAtOnce();
    void aHungOfficeOverHttpsIsATimeOut();
    void aStoppedOfficeBehindARelayDoesNotAnswer_data();
    void aStoppedOfficeBehindARelayDoesNotAnswer();
    void aPeerResettingTheHandshakeEndsNoTill();
    void aTillRetiredWhileItRunsIsToldSo();
    void aSlowOfficeThatAnswersIsWaitedFor();
    void anOwedLoginGoesFirstWhenTheOfficeIsBack();
    void anOwedLoginTheOfficeRefusesStopsTheTill_data();
    void anOwedLoginTheOfficeRefusesStopsTheTill();
    void theRelayStallsAndFlowsWhileItRuns();

private:
    std::unique_ptr<ServerProcess> startServer(const QString &listen = QStringLiteral("127.0.0.1:0"));
    // A certificate for 127.0.0.1 (cert.pem, key.pem in the test's folder) and its pin; empty
    // when openssl cannot make one.
    QString makeCertificate();
    QTemporaryDir m_dir;
    QString m_books;
};

void TestOfficeLink::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString why;
    m_books = ServerProcess::demoBooks(m_dir.path(), QStringLiteral("books"), &why);
    if (m_books.isEmpty())
        QSKIP(qPrintable(why));
}

std::unique_ptr<ServerProcess> TestOfficeLink::startServer(const QString &listen)
{
    std::unique_ptr<ServerProcess> server(new ServerProcess(
        ServerProcess::servingArguments(m_books, m_dir.filePath(QStringLiteral("data"))) << QStringLiteral("--listen")
                                                                                         << listen,
        m_dir.filePath(QStringLiteral("server.log"))));
    if (!server->waitListening()) {
        qWarning().noquote() << server->log();
        return nullptr;
    }
    return server;
}

void TestOfficeLink::aHungOfficeIsDecidedOnceForEveryCaller_data()
{
    QTest::addColumn<bool>("stallTheLink");
    QTest::newRow("the server stopped") << false;
    QTest::newRow("the link drops everything") << true;
}

void TestOfficeLink::aHungOfficeIsDecidedOnceForEveryCaller()
{
    QFETCH(bool, stallTheLink);
    std::unique_ptr<ServerProcess> server = startServer();
    QVERIFY(server);
    RelayOnThread relay(server->port(), 50);
    QVERIFY(relay.port());
    OfficeLink link(settingsFor(relay.url()));
    QVERIFY(answered(postLogin(link, QStringLiteral("link-hung-%1").arg(stallTheLink))));
    QVERIFY(answered(timedPost(link).text));
    const int decide = link.decideMsecs();
    // 10 s of TimeoutMs, a round trip of 50 ms: the time to decide is what the link allows an
    // office that says nothing before it asks its health and gives that up.
#ifdef __SANITIZE_ADDRESS__
    // The time to decide follows the round trip the link measured, which under the sanitizer
    // holds a server some times slower: the plain build judges the figure.
    if (decide > 1500)
        qInfo("sanitized: the time to decide grew to %d ms with the slower server's round trip", decide);
#else
    QVERIFY2(decide <= 1500, qPrintable(QString::number(decide)));
#endif

    if (stallTheLink)
        relay->setStalled(true);
    else
        QVERIFY(server->freeze());

    // Six cashiers' requests under way as it hangs: each is told at once when the link decides.
    std::vector<std::future<Timed>> callers;
    for (int i = 0; i < 6; ++i)
        callers.push_back(std::async(std::launch::async, [&link] { return timedPost(link); }));
    qint64 first = -1, last = -1;
    for (auto &caller : callers) {
        const Timed timed = caller.get();
        QCOMPARE(timed.text, QString());
        first = first < 0 ? timed.msecs : qMin(first, timed.msecs);
        last = qMax(last, timed.msecs);
    }
    qInfo().noquote() << QStringLiteral("time to decide (%1): %2 ms to %3 ms, the link's bound %4 ms")
                             .arg(QLatin1String(QTest::currentDataTag()))
                             .arg(first)
                             .arg(last)
                             .arg(decide);
    QVERIFY2(last <= decide + 1000, qPrintable(QString::number(last)));
    QVERIFY2(last - first <= 500, qPrintable(QStringLiteral("%1 .. %2").arg(first).arg(last)));
    QVERIFY(!link.reachable());
    QVERIFY2(link.whyUnreachable().startsWith(QStringLiteral("连接后台超时")), qPrintable(link.whyUnreachable()));
    // Decided: the next caller is told at once, and stays told while it hangs.
    for (int i = 0; i < 3; ++i) {
        const Timed next = timedPost(link);
        QCOMPARE(next.text, QString());
        QVERIFY2(next.msecs < 100, qPrintable(QString::number(next.msecs)));
    }
    QTest::qWait(1000);
    QVERIFY(!link.reachable());

    if (stallTheLink)
        relay->setStalled(false);
    else
        QCOMPARE(::kill(pid_t(server->processId()), SIGCONT), 0);
    QTRY_VERIFY_WITH_TIMEOUT(link.reachable(), 20000);
    QVERIFY(link.whyUnreachable().isEmpty());
    QVERIFY(answered(timedPost(link).text));
}

void TestOfficeLink::aRefusedConnectionIsDecidedAtOnce()
{
    std::unique_ptr<ServerProcess> server = startServer();
    QVERIFY(server);
    const int port = server->port();
    OfficeLink link(settingsFor(server->url()));
    QVERIFY(answered(postLogin(link, QStringLiteral("link-refused"))));
    QVERIFY(server->kill());
    server.reset();
    const Timed refused = timedPost(link);
    QCOMPARE(refused.text, QString());
    QVERIFY2(refused.msecs < 1000, qPrintable(QString::number(refused.msecs)));
    QVERIFY(!link.reachable());
    QVERIFY2(link.whyUnreachable().startsWith(QStringLiteral("无法连接后台服务")), qPrintable(link.whyUnreachable()));
    // Nobody there while it stays away; back on the same address, the probe finds it.
    server = startServer(QStringLiteral("127.0.0.1:%1").arg(port));
    QVERIFY(server);
    QTRY_VERIFY_WITH_TIMEOUT(link.reachable(), 20000);
    QVERIFY(answered(timedPost(link).text));
}

// Over HTTPS an office that hangs leaves the handshake of a new connection unanswered: that is
// a time-out too, never a fault of the encryption or the certificate.
QString TestOfficeLink::makeCertificate()
{
    return ServerProcess::makeCertificate(m_dir.path());
}

void TestOfficeLink::aHungOfficeOverHttpsIsATimeOut()
{
    const QString cert = m_dir.filePath(QStringLiteral("cert.pem")), key = m_dir.filePath(QStringLiteral("key.pem"));
    const QString pin = makeCertificate();
    if (pin.isEmpty())
        QSKIP("openssl could not make a certificate");
    ServerProcess server(ServerProcess::servingArguments(m_books, m_dir.filePath(QStringLiteral("data")))
                             << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0") << QStringLiteral("--cert") << cert
                             << QStringLiteral("--key") << key,
                         m_dir.filePath(QStringLiteral("tls-server.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));
    OfficeLink::Settings settings = settingsFor(server.url(true));
    settings.certSha256 = pin;
    {
        OfficeLink link(settings);
        QVERIFY(answered(postLogin(link, QStringLiteral("link-tls"))));
    }
    QVERIFY(server.freeze());
    // A till started while it hangs: its first request's handshake gets no answer.
    OfficeLink link(settings);
    const Timed first = timedPost(link);
    QCOMPARE(first.text, QString());
    QVERIFY2(first.msecs <= link.decideMsecs() + 1000, qPrintable(QString::number(first.msecs)));
    QVERIFY2(link.whyUnreachable().startsWith(QStringLiteral("连接后台超时")), qPrintable(link.whyUnreachable()));
    QVERIFY2(!link.whyUnreachable().contains(QStringLiteral("加密")), qPrintable(link.whyUnreachable()));
    QCOMPARE(::kill(pid_t(server.processId()), SIGCONT), 0);
    QTRY_VERIFY_WITH_TIMEOUT(link.reachable(), 20000);
}

// A server stopped behind a relay (a port forward, a VPN gateway, a TCP balancer): the relay
// takes the connection and closes it before a byte of the handshake comes back. Nobody
// answers there: never a fault of the encryption, which would send whoever looks after the
// till to the certificate.
void TestOfficeLink::aStoppedOfficeBehindARelayDoesNotAnswer_data()
{
    QTest::addColumn<bool>("secure");
    QTest::addColumn<bool>("relayed");
    QTest::newRow("https, a relay") << true << true;
    QTest::newRow("http, a relay") << false << true;
    // Nothing between: the server ends under the connection the link kept.
    QTest::newRow("http, the server itself") << false << false;
}

void TestOfficeLink::aStoppedOfficeBehindARelayDoesNotAnswer()
{
    QFETCH(bool, secure);
    QFETCH(bool, relayed);
    QStringList arguments = ServerProcess::servingArguments(m_books, m_dir.filePath(QStringLiteral("data")))
        << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
    QString pin;
    if (secure) {
        pin = makeCertificate();
        if (pin.isEmpty())
            QSKIP("openssl could not make a certificate");
        arguments << QStringLiteral("--cert") << m_dir.filePath(QStringLiteral("cert.pem")) << QStringLiteral("--key")
                  << m_dir.filePath(QStringLiteral("key.pem"));
    }
    std::unique_ptr<ServerProcess> server(new ServerProcess(arguments, m_dir.filePath(QStringLiteral("relay-server.log"))));
    QVERIFY2(server->waitListening(), qPrintable(server->log()));
    std::unique_ptr<RelayOnThread> relay;
    int port = server->port();
    if (relayed) {
        relay.reset(new RelayOnThread(server->port(), 0));
        QVERIFY(relay->port());
        port = relay->port();
    }
    OfficeLink::Settings settings =
        settingsFor(QStringLiteral("%1://127.0.0.1:%2").arg(secure ? QStringLiteral("https") : QStringLiteral("http")).arg(port));
    settings.certSha256 = pin;
    OfficeLink link(settings);
    QVERIFY(answered(postLogin(link, QStringLiteral("link-relay"))));
    QVERIFY(answered(timedPost(link).text));
    QVERIFY(server->kill());
    server.reset();
    // A new connection (a till started now), and the one the link kept.
    OfficeLink fresh(settings);
    for (OfficeLink *asked : {&fresh, &link}) {
        QCOMPARE(timedPost(*asked).text, QString());
        QVERIFY(!asked->reachable());
        const QString why = asked->whyUnreachable();
        QVERIFY2(why.startsWith(QStringLiteral("无法连接后台服务")) && why.contains(QStringLiteral("无应答")), qPrintable(why));
        QVERIFY2(!why.contains(QStringLiteral("加密")) && !why.contains(QStringLiteral("证书")), qPrintable(why));
    }
}

// A relay whose office has stopped takes the till's connection, then drops it with the
// hello unread, so the kernel resets it; the TLS library writes its alert to the dead socket.
// The till must live through it (the broken pipe is the link's to decide, not a signal's) and
// say the office does not answer.
void TestOfficeLink::aPeerResettingTheHandshakeEndsNoTill()
{
    const QString pin = makeCertificate();
    if (pin.isEmpty())
        QSKIP("openssl could not make a certificate");
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 16) == 0);
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0);
    std::atomic<bool> stop{false};
    std::atomic<int> reset{0};
    std::thread peer([&] {
        while (!stop) {
            pollfd waiting{listener, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            // Closed at once, as a relay does whose office refused it: the hello reaches a
            // closed socket and is answered with a reset.
            ::close(connection);
            ++reset;
        }
    });
    OfficeLink::Settings settings =
        settingsFor(QStringLiteral("https://127.0.0.1:%1").arg(ntohs(address.sin_port)), 3000);
    settings.certSha256 = pin;
    for (int round = 0; round < 10; ++round) {
        OfficeLink link(settings);
        QCOMPARE(timedPost(link).text, QString());
        QVERIFY(!link.reachable());
        QVERIFY2(link.whyUnreachable().startsWith(QStringLiteral("无法连接后台服务")), qPrintable(link.whyUnreachable()));
    }
    stop = true;
    peer.join();
    ::close(listener);
    QVERIFY(reset > 0);
}

// The store retires a till while it runs (the server stopped for it, then started): the till's
// next request is told that the till is retired, not that its user logged out.
void TestOfficeLink::aTillRetiredWhileItRunsIsToldSo()
{
    std::unique_ptr<ServerProcess> server = startServer();
    QVERIFY(server);
    const int port = server->port();
    OfficeLink link(settingsFor(server->url()));
    QString ended;
    link.setSessionEnded([&ended](const QString &message) { ended = message; });
    const QJsonObject login = StringUtil::QStringToQJson(postLogin(link, QStringLiteral("link-retired")));
    const QString device = login.value(wire::DataKey).toObject().value(QStringLiteral("DeviceId")).toString();
    QVERIFY2(!device.isEmpty(), qPrintable(StringUtil::QJsonToQString(login)));
    QVERIFY(server->kill());
    server.reset();
    QString said;
    QCOMPARE(ServerProcess::command(ServerProcess::servingArguments(m_books, m_dir.filePath(QStringLiteral("data")))
                                        << QStringLiteral("--retire") << device,
                                    &said),
             0);
    server = startServer(QStringLiteral("127.0.0.1:%1").arg(port));
    QVERIFY(server);
    QTRY_VERIFY_WITH_TIMEOUT(link.reachable(), 20000);
    timedPost(link);
    QCOMPARE(ended, QString::fromUtf8(wire::RetiredMessage));
}

void TestOfficeLink::aSlowOfficeThatAnswersIsWaitedFor()
{
    FakeOffice fake;
    // Longer than the link waits before it asks the office's health, which answers at once.
    fake.answer([](const httplib::Request &, httplib::Response &res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1800));
        res.set_content(R"({"IsSuccess":"true","Data":"slow"})", FakeOffice::JsonType);
    });
    OfficeLink link(settingsFor(fake.url()));
    QVERIFY(link.decideMsecs() < 1800);
    const Timed slow = timedPost(link);
    QVERIFY2(answered(slow.text), qPrintable(slow.text));
    QVERIFY(slow.msecs >= 1800);
    QVERIFY(link.reachable());
}

void TestOfficeLink::anOwedLoginGoesFirstWhenTheOfficeIsBack()
{
    FakeOffice fake;
    fake.answer(503, std::string());
    OfficeLink link(settingsFor(fake.url()));
    fake.setHealthy(false);
    QCOMPARE(timedPost(link).text, QString());
    QVERIFY(!link.reachable());
    // The till let its cashier in by itself meanwhile.
    link.oweLogin(loginParams(QStringLiteral("owed")));
    fake.answer([](const httplib::Request &req, httplib::Response &res) {
        if (req.path == pathOf(wire::requestOf(StandIn::Login)))
            res.set_content(R"({"IsSuccess":true,"Data":{"Token":"t-owed","TokenHeader":"X-Auth-Token"}})",
                            FakeOffice::JsonType);
        else
            res.set_content(R"({"IsSuccess":"true"})", FakeOffice::JsonType);
    });
    const size_t seenBefore = fake.seen().size();
    fake.setHealthy(true);
    QTRY_VERIFY_WITH_TIMEOUT(link.reachable(), 20000);
    QVERIFY(answered(timedPost(link).text));
    const auto seen = fake.seen();
    QCOMPARE(seen.size(), seenBefore + 2);
    QCOMPARE(QString::fromStdString(seen.at(seenBefore).path), QString::fromStdString(pathOf(wire::requestOf(StandIn::Login))));
    QCOMPARE(QString::fromStdString(seen.at(seenBefore).get_header_value(wire::RouteHeader)),
             QString::fromLatin1(StandIn::Login.route));
    QCOMPARE(QString::fromStdString(seen.back().get_header_value("X-Auth-Token")), QStringLiteral("t-owed"));
}

void TestOfficeLink::anOwedLoginTheOfficeRefusesStopsTheTill_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("refused") << R"({"IsSuccess":false,"Message":"本机已停用，请联系管理员"})";
    // Let in to deliver what it kept, which its login window does: the selling window stops.
    QTest::newRow("retired, to deliver") << R"({"IsSuccess":true,"Message":"本机已停用，请联系管理员",)"
                                            R"("Data":{"Token":"t-deliver","TokenHeader":"X-Auth-Token","DeviceRetired":true}})";
}

void TestOfficeLink::anOwedLoginTheOfficeRefusesStopsTheTill()
{
    QFETCH(QString, answer);
    FakeOffice fake;
    fake.answer(503, std::string());
    OfficeLink link(settingsFor(fake.url()));
    QStringList told;
    std::mutex toldMutex;
    link.setSessionEnded([&](const QString &message) {
        std::lock_guard<std::mutex> lock(toldMutex);
        told << message;
    });
    fake.setHealthy(false);
    QCOMPARE(timedPost(link).text, QString());
    link.oweLogin(loginParams(QStringLiteral("retired")));
    fake.answer(200, answer.toStdString());
    fake.setHealthy(true);
    QTRY_VERIFY_WITH_TIMEOUT(link.reachable(), 20000);
    {
        std::lock_guard<std::mutex> lock(toldMutex);
        QCOMPARE(told, QStringList{QStringLiteral("本机已停用，请联系管理员")});
    }
    // Its token is not the session's: what the selling window still sends carries none.
    fake.answer(200, R"({"IsSuccess":"true"})");
    timedPost(link);
    QVERIFY(!fake.seen().empty());
    QCOMPARE(QString::fromStdString(fake.seen().back().get_header_value("X-Auth-Token")), QString());
}

void TestOfficeLink::theRelayStallsAndFlowsWhileItRuns()
{
    FakeOffice fake;
    fake.answer(200, R"({"IsSuccess":"true"})");
    LinkDelay::Settings relaySettings;
    relaySettings.targetPort = quint16(QUrl(fake.url()).port());
    RelayOnThread relay(relaySettings);
    quint16 control = 0;
    QMetaObject::invokeMethod(relay.operator->(), [&] { control = relay->listenForControl(); },
                              Qt::BlockingQueuedConnection);
    QVERIFY(control);
    const auto say = [control](const QByteArray &line) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, control);
        if (!socket.waitForConnected(5000))
            return QString();
        socket.write(line + '\n');
        return socket.waitForReadyRead(5000) ? QString::fromUtf8(socket.readLine()).trimmed() : QString();
    };
    QCOMPARE(say("state"), QStringLiteral("ok rtt 0 loss 0.000 flowing"));

    // A connection open before the stall: its request is held, not refused, and goes through
    // once the link flows again.
    httplib::Client client("127.0.0.1", relay.port());
    client.set_keep_alive(true);
    QVERIFY(client.Post(pathOf(wire::request::GetLastDownloadTime), "{}", FakeOffice::JsonType));
    QCOMPARE(say("stall"), QStringLiteral("ok rtt 0 loss 0.000 stalled"));
    auto held = std::async(std::launch::async, [&client] {
        const auto result = client.Post(pathOf(wire::request::GetLastDownloadTime), "{}", FakeOffice::JsonType);
        return result ? result->status : -1;
    });
    QCOMPARE(held.wait_for(std::chrono::milliseconds(800)), std::future_status::timeout);
    // A new connection gets no answer either: its connect times out, as through a link that
    // drops its first packet, or it waits as the others do.
    httplib::Client fresh("127.0.0.1", relay.port());
    fresh.set_connection_timeout(std::chrono::milliseconds(600));
    fresh.set_read_timeout(std::chrono::milliseconds(600));
    QVERIFY(!fresh.Get(wire::HealthPath));
    relay->setStalled(false);
    QCOMPARE(held.get(), 200);
    QCOMPARE(say("rtt 40"), QStringLiteral("ok rtt 40 loss 0.000 flowing"));
    QCOMPARE(say("loss 0.5"), QStringLiteral("ok rtt 40 loss 0.500 flowing"));
    QVERIFY(say("nonsense").startsWith(QStringLiteral("error")));
    relay->setLoss(0);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(client.Post(pathOf(wire::request::GetLastDownloadTime), "{}", FakeOffice::JsonType));
    QVERIFY(clock.elapsed() >= 40);
}

QTEST_GUILESS_MAIN(TestOfficeLink)
#include "tst_office_link.moc"
