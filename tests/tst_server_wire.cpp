// The back office served over the network: the server process as tills reach it (through
// the till's link and through plain HTTP), and the link's own reading of what comes back.
#include "ActionURL.h"
#include "BoDatabase.h"
#include "AppProperty.h"
#include "AppStartup.h"
#include "EmbeddedBackOffice.h"
#include "FakeOffice.h"
#include "FileDownlader.h"
#include "HttpClient.h"
#include "LoginLogic.h"
#include "MainControl.h"
#include "OfficeLink.h"
#include "ScriptedDialogs.h"
#include "ServerProcess.h"
#include "StringUtil.h"
#include "TestCertificate.h"
#include "TestHome.h"
#include "Wire.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QUuid>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const char Merchant[] = "store001";
const char MerchantPassword[] = "888888";
const char BottleCode[] = "6901234567892";
const char JsonType[] = "application/json; charset=utf-8";

// Until the office's serve checks tokens and requests (it answers as post() does today):
// the rows that only it can decide are expected to fail.

QString loginParams(const QString &password = QLatin1String(MerchantPassword))
{
    return StringUtil::QJsonToQString(QJsonObject{{"UserName", Merchant},
                                                  {"Password", password},
                                                  {"LoginType", 1},
                                                  {"ContactId", ""},
                                                  {"BossLoginName", ""}});
}

QString lookUpParams(const QString &contactId)
{
    return StringUtil::QJsonToQString(
        QJsonObject{{"BarCode", BottleCode}, {"ClientId", ""}, {"Type", "1"}, {"ContactId", contactId}});
}

QJsonObject json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QJsonObject json(const std::string &text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

constexpr wire::KnownRequest Login = wire::requestOf(StandIn::Login);
constexpr wire::KnownRequest LookUp = wire::request::QueryProductByBarCode;

// A request to an office of any kind (the link, the embedded one), with its three texts.
template <class Office>
QString postTo(Office &office, const wire::KnownRequest &request, const QString &params)
{
    return office.post(QLatin1String(request.service), QLatin1String(request.method), params,
                       QLatin1String(request.route));
}

// Where a request is posted: /{service}/{method}.
std::string pathOf(const wire::KnownRequest &request)
{
    return std::string("/") + request.service + "/" + request.method;
}

// A request as the server's log names it, and what follows it on the line.
QString logged(const wire::KnownRequest &request, const QString &then = QString())
{
    const QString name = QLatin1String(request.service) + QLatin1Char('/') + QLatin1String(request.method);
    return then.isEmpty() ? name : name + QLatin1Char(' ') + then;
}

QString seedFile()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
}

// What a till does on the wire, without the link: one request on a client of its own.
httplib::Result rawPost(httplib::Client &client, const wire::KnownRequest &request, const std::string &body,
                        const std::string &token = std::string())
{
    httplib::Headers headers{{wire::RouteHeader, request.route}};
    if (!token.empty())
        headers.emplace(EmbeddedBackOffice::TokenHeaderName, token);
    return client.Post(pathOf(request).c_str(), headers, body, JsonType);
}

std::unique_ptr<httplib::Client> rawClient(const ServerProcess &server)
{
    auto client = std::make_unique<httplib::Client>(server.url().toStdString());
    client->set_connection_timeout(std::chrono::seconds(30));
    client->set_read_timeout(std::chrono::seconds(30));
    client->set_write_timeout(std::chrono::seconds(30));
    return client;
}

struct Session
{
    std::string token;
    QString contactId;
};

// Every token the server handed out here: none may show in its log.
QStringList handedOut;

// A merchant login on the wire: its token and store.
Session rawLogin(const ServerProcess &server)
{
    auto client = rawClient(server);
    const auto result = rawPost(*client, Login, loginParams().toStdString());
    if (!result || result->status != 200)
        return {};
    const QJsonObject reply = json(result->body);
    const QString token = wire::tokenOf(reply);
    handedOut << token;
    return {token.toStdString(), reply.value(wire::DataKey).toObject().value("ContactId").toString()};
}

httplib::Result rawLookUp(httplib::Client &client, const Session &session)
{
    return rawPost(client, LookUp, lookUpParams(session.contactId).toStdString(), session.token);
}

int countOf(const QString &text, const QString &part)
{
    return text.count(part);
}

OfficeLink::Settings linkTo(const QString &url, const QString &pin = QString(), int timeoutMs = 30000)
{
    OfficeLink::Settings settings;
    settings.url = url;
    settings.certSha256 = pin;
    settings.timeoutMs = timeoutMs;
    return settings;
}

// A TLS 1.2 handshake with 127.0.0.1:port offering only the given suites: true when the
// server took one of them.
bool handshakeWith(int port, const char *suites)
{
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    SSL_CTX_set_max_proto_version(context.get(), TLS1_2_VERSION);
    // The client's own floor must not be what refuses.
    SSL_CTX_set_security_level(context.get(), 0);
    if (SSL_CTX_set_cipher_list(context.get(), suites) != 1)
        return false;
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_NONE, nullptr);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    bool done = false;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0) {
        SSL *ssl = SSL_new(context.get());
        SSL_set_fd(ssl, fd);
        done = SSL_connect(ssl) == 1;
        if (done)
            SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ::close(fd);
    return done;
}

const char LoginReplyT1[] =
    R"({"IsSuccess":"true","Message":"","Data":{"ContactId":"c1","Token":"t1","TokenHeader":"X-Auth-Token"}})";

} // namespace

class TestServerWire : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    // The server, as the program's tills reach it.
    void answersAsTheEmbeddedOffice();
    void businessRequestWithoutALiveToken_data();
    void businessRequestWithoutALiveToken();
    void badRequestsAreRefusedAndOthersServed_data();
    void badRequestsAreRefusedAndOthersServed();
    void stalledClientHoldsNothingUp();
    void aSlowSenderReadsItsRefusal();
    void sixteenTillsAtOnce();
    void sigtermDuringABurstFinishesAndClosesTheBooks();
    void refusesToStart_data();
    void refusesToStart();
    void listensAgainAtOnceAndSaysWhyItCannot();
    void httpsWithAPinnedCertificate();
    void certificateRefusedAtTheStart_data();
    void certificateRefusedAtTheStart();
    void tlsOnlyForwardSecretAndFailedHandshakesSaid();
    void pinnedTillRefusesAnExpiredCertificate();
    void theLogSaysWhatCameAsOneLine();
    void qrPicturesReachATillOnAnotherMachine();
    void askingWithoutALoginIsSlowedPerAddress();
    void aLoginIsALoginWhateverItCarries_data();
    void aLoginIsALoginWhateverItCarries();

    // The program on the server.
    void tillChoosesTheServerByItsSettings();

    // The till's link.
    void linkSettings_data();
    void linkSettings();
    void linkReadsEveryKindOfAnswer_data();
    void linkReadsEveryKindOfAnswer();
    void linkTimeOutIsNoAnswer();
    void linkSaysWhyTheCertificateFailed();
    void loginSaysTheAddressInCashierIniIsWrong();
    void linkCarriesTheLoginToken();
    void sessionEndedOnceAndTheBillStaysKept();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ServerProcess> m_server;
    QString m_books;
};

void TestServerWire::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(ServerProcess::program()), qPrintable(ServerProcess::program()));
    m_books = m_dir.filePath(QStringLiteral("shared books.db"));
    m_server.reset(new ServerProcess({"--listen", "127.0.0.1:0", "--books", m_books},
                                     m_dir.filePath(QStringLiteral("server.log"))));
    QVERIFY2(m_server->waitListening(), qPrintable(m_server->log()));
    QCOMPARE(m_server->host(), QStringLiteral("127.0.0.1"));
}

void TestServerWire::cleanupTestCase()
{
    int code = -1;
    if (m_server)
        QVERIFY(m_server->terminate(&code));
    QCOMPARE(code, 0);
    // One line per request, and never a password or a token in any of them.
    const QString log = m_server->log();
    QVERIFY(log.contains(logged(Login, QStringLiteral("200 ok"))));
    QVERIFY(!log.contains(QLatin1String(MerchantPassword)));
    QVERIFY(!handedOut.isEmpty());
    for (const QString &token : qAsConst(handedOut))
        QVERIFY(!token.isEmpty() && !log.contains(token));
}

void TestServerWire::answersAsTheEmbeddedOffice()
{
    OfficeLink link(linkTo(m_server->url()));
    QVERIFY(link.settingsFault().isEmpty());
    QVERIFY(link.reachable());

    QTemporaryDir embeddedHome;
    EmbeddedBackOffice embedded(embeddedHome.path(), seedFile());

    // The login is open without a token; its reply is the office's, token and all.
    const QJsonObject served = json(postTo(link, Login, loginParams()));
    const QJsonObject local = json(postTo(embedded, Login, loginParams()));
    QVERIFY2(ServerReply::isSuccess(served), qPrintable(served.value(wire::MessageKey).toString()));
    const QJsonObject servedData = served.value(wire::DataKey).toObject();
    const QJsonObject localData = local.value(wire::DataKey).toObject();
    QVERIFY(!wire::tokenOf(served).isEmpty());
    handedOut << wire::tokenOf(served);
    QCOMPARE(servedData.value(wire::TokenHeaderKey).toString(), QString::fromLatin1(EmbeddedBackOffice::TokenHeaderName));
    QCOMPARE(servedData.value("ContactId"), localData.value("ContactId"));
    QCOMPARE(servedData.keys(), localData.keys());

    // After it, the link sends the token: a look-up answers what the office inside a till
    // answers, key for key.
    const QString contactId = servedData.value("ContactId").toString();
    const QString viaServer = postTo(link, LookUp, lookUpParams(contactId));
    const QString inTill = postTo(embedded, LookUp, lookUpParams(contactId));
    QVERIFY(ServerReply::isSuccess(json(viaServer)));
    QCOMPARE(json(viaServer), json(inTill));

    // A refusal travels as a refusal.
    const QJsonObject wrong = json(postTo(
        link, Login,
        StringUtil::QJsonToQString(QJsonObject{{"UserName", Merchant}, {"Password", "000000"}, {"LoginType", 1}})));
    QCOMPARE(wrong.value(wire::SuccessKey).toString(), QStringLiteral("false"));
    QVERIFY(!wrong.value(wire::MessageKey).toString().isEmpty());
    QVERIFY(link.reachable());
}

void TestServerWire::businessRequestWithoutALiveToken_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("no token") << QString();
    QTest::newRow("garbage token") << QStringLiteral("not-a-token-0123456789");
}

void TestServerWire::businessRequestWithoutALiveToken()
{
    QFETCH(QString, token);
    const Session session = rawLogin(*m_server);
    QVERIFY(!session.token.empty());
    auto client = rawClient(*m_server);
    const auto result = rawLookUp(*client, Session{token.toStdString(), session.contactId});
    QVERIFY(result);
    QCOMPARE(result->status, 401);
    const QJsonObject reply = json(result->body);
    QVERIFY(!ServerReply::isSuccess(reply));
    QVERIFY(!reply.value(wire::MessageKey).toString().isEmpty());
}

void TestServerWire::aLoginIsALoginWhateverItCarries_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("keptKeys");
    QTest::addColumn<bool>("served");
    QTest::newRow("no token") << QString() << 0 << true;
    QTest::newRow("a token no login handed out") << "forged-or-ended" << 0 << true;
    // A till started again after a busy day away declares every bill it keeps.
    QTest::newRow("600 kept keys") << QString() << 600 << true;
    QTest::newRow("10,000 kept keys, an ended token") << "forged-or-ended" << 10000 << true;
    QTest::newRow("past what a login may declare") << QString() << 14000 << false;
}

// A login opens a session: the token it carries is no reason to refuse it, and it may be as
// large as the keys a till may declare; beyond that it is refused like any large body.
void TestServerWire::aLoginIsALoginWhateverItCarries()
{
    QFETCH(QString, token);
    QFETCH(int, keptKeys);
    QFETCH(bool, served);
    QJsonObject params = json(loginParams());
    QJsonArray keys;
    for (int i = 0; i < keptKeys; ++i)
        keys.append(QUuid::createUuid().toString(QUuid::WithoutBraces));
    params.insert(wire::KeptCountKey, keptKeys);
    params.insert(wire::KeptKeysKey, keys);
    auto client = rawClient(*m_server);
    const auto result = rawPost(*client, Login, StringUtil::QJsonToQString(params).toStdString(), token.toStdString());
    if (!served) {
        // Refused on its announced length; a stranger's rest is read only a little, so a
        // sender still writing may see the connection cut rather than the 413.
        QVERIFY2(!result || result->status == 413, result ? result->body.c_str() : "");
        return;
    }
    QVERIFY2(result, httplib::to_string(result.error()).c_str());
    QCOMPARE(result->status, 200);
    const QString issued = wire::tokenOf(json(result->body));
    QVERIFY2(!issued.isEmpty(), result->body.c_str());
    handedOut << issued;
    // Any other request without a token stays small.
    const auto large = rawPost(*client, wire::requestOf(StandIn::GetVersion), std::string(9 * 1024, ' ') + "{}");
    QVERIFY(large);
    QCOMPARE(large->status, 413);
}

void TestServerWire::badRequestsAreRefusedAndOthersServed_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    const QByteArray lookUp = lookUpParams(QString()).toUtf8();
    const QString path = QString::fromStdString(pathOf(LookUp));
    const QString service = QLatin1String(LookUp.service);
    const QString method = QLatin1String(LookUp.method);
    QTest::newRow("malformed JSON") << "POST" << path << QByteArray("{\"BarCode\":") << 400;
    QTest::newRow("unknown method") << "POST" << QStringLiteral("/%1/noSuchRequest").arg(service) << lookUp << 400;
    QTest::newRow("unknown service") << "POST" << QStringLiteral("/NoSuchService/%1").arg(method) << lookUp << 400;
    QTest::newRow("GET") << "GET" << path << QByteArray() << 400;
    QTest::newRow("PUT") << "PUT" << path << lookUp << 400;
    QTest::newRow("three parts") << "POST" << path + QStringLiteral("/more") << lookUp << 400;
    QTest::newRow("root") << "POST" << "/" << lookUp << 400;
    QTest::newRow("1.5 MiB body") << "POST" << path << QByteArray(3 * 512 * 1024, 'x') << 413;
}

void TestServerWire::badRequestsAreRefusedAndOthersServed()
{
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    const Session session = rawLogin(*m_server);
    QVERIFY(!session.token.empty());
    auto client = rawClient(*m_server);
    httplib::Request request;
    request.method = method.toStdString();
    request.path = path.toStdString();
    request.body = body.toStdString();
    request.set_header(wire::RouteHeader, LookUp.route);
    request.set_header(EmbeddedBackOffice::TokenHeaderName, session.token);
    request.set_header("Content-Type", JsonType);
    const auto result = client->send(request);
    QVERIFY2(result, httplib::to_string(result.error()).c_str());
    // Each with a reply a till can read and show.
    const QJsonObject reply = json(result->body);
    QCOMPARE(reply.value(wire::SuccessKey).toString(), QStringLiteral("false"));
    QVERIFY(!reply.value(wire::MessageKey).toString().isEmpty());

    // And every other till is still served.
    auto another = rawClient(*m_server);
    const auto next = rawLookUp(*another, session);
    QVERIFY(next);
    QCOMPARE(next->status, 200);
    QVERIFY(ServerReply::isSuccess(json(next->body)));

    QCOMPARE(result->status, status);
}

void TestServerWire::stalledClientHoldsNothingUp()
{
    // Clients that send half a request and wait hold a thread each until their time-out.
    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    for (int i = 0; i < 4; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(m_server->host(), quint16(m_server->port()));
        QVERIFY(socket->waitForConnected(30000));
        socket->write("POST /WSProduct/queryProductByBarCode HTTP/1.1\r\nHost: x\r\nContent-Length: 200\r\n\r\n{\"Bar");
        QVERIFY(socket->waitForBytesWritten(30000));
        stalled.push_back(std::move(socket));
    }
    const Session session = rawLogin(*m_server);
    QVERIFY(!session.token.empty());
    for (int i = 0; i < 3; ++i) {
        auto client = rawClient(*m_server);
        const auto result = rawLookUp(*client, session);
        QVERIFY(result);
        QCOMPARE(result->status, 200);
    }
    // Answered while the stalled ones still wait: not after their time-out let them go.
    for (const auto &socket : stalled) {
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        socket->waitForReadyRead(0);
        QCOMPARE(socket->bytesAvailable(), qint64(0));
    }
}

// A till whose body is past the bound is refused on its header and read out as a till's, its
// refusal before anything else it reads, however slowly it goes on sending (a loaded machine):
// never reset part-way, which takes the refusal with it. Its header names its token after the
// length, as the tills' library sends them.
void TestServerWire::aSlowSenderReadsItsRefusal()
{
    const Session session = rawLogin(*m_server);
    QVERIFY(!session.token.empty());
    // A socket of the system's own: the server closes its sending side after the refusal,
    // which a Qt socket takes for the end of the connection.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(m_server->port()));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    QVERIFY(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
    const auto sendAll = [fd](const QByteArray &bytes) {
        for (qint64 sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    };
    const int total = 3 * 512 * 1024;
    const int first = 1024 * 1024 + 64 * 1024;
    QVERIFY(sendAll(QByteArray("POST /WSProduct/queryProductByBarCode HTTP/1.1\r\nHost: x\r\nContent-Length: ")
                    + QByteArray::number(total) + "\r\nContent-Type: application/json\r\n"
                    + EmbeddedBackOffice::TokenHeaderName + ": " + QByteArray::fromStdString(session.token)
                    + "\r\nX-Route: Product/QueryProductByBarCode\r\n\r\n"));
    QVERIFY2(sendAll(QByteArray(first, 'x')), qPrintable(QStringLiteral("first megabyte: %1").arg(errno)));
    QByteArray answer;
    char buffer[4096];
    while (!answer.contains("\r\n\r\n")) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, int(n));
    }
    QVERIFY2(answer.startsWith("HTTP/1.1 413"), answer.left(200).constData());
    // The rest in pieces, each within a second of the last, three seconds in all.
    const int piece = (total - first) / 10 + 1;
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(300);
        QVERIFY2(sendAll(QByteArray(piece, 'x')), qPrintable(QStringLiteral("piece %1: %2").arg(i).arg(errno)));
    }
    ::close(fd);
}

void TestServerWire::sixteenTillsAtOnce()
{
    OfficeLink link(linkTo(m_server->url()));
    const QJsonObject login = json(postTo(link, Login, loginParams()));
    QVERIFY(ServerReply::isSuccess(login));
    const QString contactId = login.value(wire::DataKey).toObject().value("ContactId").toString();

    std::atomic<int> answered{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> tills;
    for (int i = 0; i < 16; ++i) {
        tills.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            for (int n = 0; n < 5; ++n) {
                const QString reply = postTo(link, LookUp, lookUpParams(contactId));
                if (ServerReply::isSuccess(json(reply)))
                    ++answered;
            }
        });
    }
    go = true;
    for (std::thread &till : tills)
        till.join();
    QCOMPARE(answered.load(), 16 * 5);
    QVERIFY(link.reachable());
}

void TestServerWire::sigtermDuringABurstFinishesAndClosesTheBooks()
{
    QTemporaryDir dir;
    const QString books = dir.filePath(QStringLiteral("books.db"));
    ServerProcess server({"--listen", "127.0.0.1:0", "--books", books}, dir.filePath(QStringLiteral("server.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));
    const Session session = rawLogin(server);
    QVERIFY(!session.token.empty());

    // Tills post look-ups and logins (which write) until the server is gone; what the office
    // decides about a token a later login may have replaced is not this test's question.
    std::atomic<int> answered{0};
    std::atomic<int> broken{0};
    std::vector<std::thread> tills;
    for (int i = 0; i < 8; ++i) {
        tills.emplace_back([&, i] {
            auto client = rawClient(server);
            for (;;) {
                const auto result = i % 2 ? rawLookUp(*client, session)
                                          : rawPost(*client, Login, loginParams().toStdString());
                if (!result)
                    return;   // the server no longer takes connections
                // A whole reply of the office's, whatever it decided.
                if (json(result->body).contains(QLatin1String(wire::SuccessKey)))
                    ++answered;
                else
                    ++broken;
            }
        });
    }
    QTRY_VERIFY_WITH_TIMEOUT(answered >= 40, 60000);
    int code = -1;
    QVERIFY(server.terminate(&code));
    for (std::thread &till : tills)
        till.join();
    QCOMPARE(code, 0);
    // Every request it took got its whole answer.
    QCOMPARE(broken.load(), 0);
    QVERIFY(server.log().contains(QStringLiteral("books closed")));

    // The books open again, whole.
    EmbeddedBackOffice reopened(EmbeddedBackOffice::BooksFile{books}, seedFile());
    QVERIFY2(reopened.unreachableReason().isEmpty(), qPrintable(reopened.unreachableReason()));
    QVERIFY(ServerReply::isSuccess(json(postTo(reopened, LookUp, lookUpParams(session.contactId)))));
}

void TestServerWire::refusesToStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");

    QTest::newRow("not loopback, no certificate")
        << QStringList{"--listen", "0.0.0.0:0", "--books", "books.db"} << QStringLiteral("HTTPS only");
    QTest::newRow("certificate without its key")
        << QStringList{"--listen", "127.0.0.1:0", "--books", "books.db", "--cert", "cert.pem"}
        << QStringLiteral("--cert and --key go together");
    QTest::newRow("certificate that does not load")
        << QStringList{"--listen", "127.0.0.1:0", "--books", "books.db", "--cert", "none.pem", "--key", "none.pem"}
        << QStringLiteral("cannot be used");
    QTest::newRow("books that do not open")
        << QStringList{"--listen", "127.0.0.1:0", "--books", "folder"} << QStringLiteral("folder is no file");
    QTest::newRow("no books") << QStringList{"--listen", "127.0.0.1:0"} << QStringLiteral("--books");
    QTest::newRow("no port") << QStringList{"--listen", "127.0.0.1", "--books", "books.db"}
                             << QStringLiteral("HOST:PORT");
}

void TestServerWire::refusesToStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder")));
    for (QString &argument : arguments) {
        if (argument.endsWith(QLatin1String(".db")) || argument.endsWith(QLatin1String(".pem"))
            || argument == QLatin1String("folder"))
            argument = dir.filePath(argument);
    }
    ServerProcess server(arguments, dir.filePath(QStringLiteral("server.log")));
    QVERIFY(!server.waitListening());
    int code = 0;
    QVERIFY(server.waitEnded(&code));
    QVERIFY(code != 0);
    QVERIFY2(server.log().contains(says), qPrintable(server.log()));
    // The refusal in the command line's one language.
    const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    for (const QString &line : server.log().split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("backoffice-server:")))
            QVERIFY2(!chinese.match(line).hasMatch(), qPrintable(line));
}

// A server stopped and started again takes its port back at once, though the system still
// keeps the connections it closed (TIME-WAIT); a port another server listens on is refused
// with the system's own cause.
void TestServerWire::listensAgainAtOnceAndSaysWhyItCannot()
{
    QTemporaryDir dir;
    const QString books = dir.filePath(QStringLiteral("books.db"));
    int port = 0;
    {
        ServerProcess first({"--listen", "127.0.0.1:0", "--books", books}, dir.filePath(QStringLiteral("first.log")));
        QVERIFY2(first.waitListening(), qPrintable(first.log()));
        port = first.port();
        // Connections the server closes first: their ends stay in TIME-WAIT on its port.
        for (int i = 0; i < 4; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(port));
            QVERIFY(socket.waitForConnected(30000));
            socket.write("GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
            QVERIFY(socket.waitForDisconnected(30000));
        }
        int code = -1;
        QVERIFY(first.terminate(&code));
        QCOMPARE(code, 0);
    }
    const QString at = QStringLiteral("127.0.0.1:%1").arg(port);
    ServerProcess again({"--listen", at, "--books", books}, dir.filePath(QStringLiteral("again.log")));
    QVERIFY2(again.waitListening(), qPrintable(again.log()));

    const auto refusal = [&](const QString &listen) {
        ServerProcess refused({"--listen", listen, "--books", dir.filePath(QStringLiteral("other.db"))},
                              dir.filePath(QStringLiteral("refused.log")));
        int code = 0;
        if (refused.waitListening() || !refused.waitEnded(&code) || code == 0)
            return QStringLiteral("it listened");
        return refused.log();
    };
    const QString inUse = refusal(at);
    QVERIFY2(inUse.contains(QStringLiteral("cannot listen on %1: Address already in use").arg(at)), qPrintable(inUse));
}

void TestServerWire::httpsWithAPinnedCertificate()
{
    // Off the loopback the server speaks HTTPS only: it needs an address of this machine's
    // that is not a loopback one.
    QString address;
    for (const QHostAddress &candidate : QNetworkInterface::allAddresses()) {
        if (candidate.protocol() == QAbstractSocket::IPv4Protocol && !candidate.isLoopback()) {
            address = candidate.toString();
            break;
        }
    }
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

    // The pin: the SHA-256 of the certificate in DER, as `openssl x509 -outform der | sha256sum`.
    QProcess der;
    der.start(QStringLiteral("openssl"), {"x509", "-in", cert, "-outform", "der"});
    QVERIFY(der.waitForFinished(60000));
    const QString pin =
        QString::fromLatin1(QCryptographicHash::hash(der.readAllStandardOutput(), QCryptographicHash::Sha256).toHex());

    // Off the loopback the demo's published passwords are set aside first, on books a first
    // start made (the demo stores, as a server's first start copies them from its seed).
    const QString books = dir.filePath(QStringLiteral("books.db"));
    QVERIFY(QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db")), books));
    const QString ownPassword = QStringLiteral("Own-pass-82");
    for (const char *account : {"store001", "store001/1000", "store001/1001", "branch001", "branch001/1000",
                                "branch001/1001"})
        QCOMPARE(ServerProcess::command({"--books", books, "--set-password", QLatin1String(account)}, nullptr,
                                        ownPassword.toUtf8() + '\n'),
                 0);
    ServerProcess server({"--listen", address + ":0", "--books", books, "--cert", cert, "--key", key},
                         dir.filePath(QStringLiteral("server.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));
    const QString url = server.url(true);

    // A wrong pin, or none (no authority signed it): the handshake fails and nothing is sent.
    QString wrongPin = pin;
    wrongPin[0] = wrongPin[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    for (const QString &notIt : {wrongPin, QString()}) {
        OfficeLink link(linkTo(url, notIt));
        QVERIFY(link.settingsFault().isEmpty());
        QCOMPARE(postTo(link, Login, loginParams(ownPassword)), QString());
        QVERIFY(!link.reachable());
        QVERIFY(!link.whyUnreachable().isEmpty());
    }

    // The right pin, in either spelling: answered.
    const QString colons = pin.toUpper().replace(QRegularExpression(QStringLiteral("(..)(?!$)")), QStringLiteral("\\1:"));
    for (const QString &right : {pin, colons}) {
        OfficeLink link(linkTo(url, right));
        const QJsonObject reply = json(postTo(link, Login, loginParams(ownPassword)));
        QVERIFY2(ServerReply::isSuccess(reply), qPrintable(right));
    }
    // Only those two reached the server. Its log line follows the reply it sent, so it may
    // land a moment after the answer did.
    QTRY_COMPARE_WITH_TIMEOUT(countOf(server.log(), logged(Login)), 2, 60000);

    // Plain HTTP to that address is refused by the link itself.
    OfficeLink plain(linkTo(server.url(false)));
    QVERIFY(!plain.settingsFault().isEmpty());
    QVERIFY(!plain.reachable());
    QVERIFY(!ServerReply::isSuccess(json(postTo(plain, Login, loginParams(ownPassword)))));
    QCOMPARE(countOf(server.log(), logged(Login)), 2);
}

void TestServerWire::certificateRefusedAtTheStart_data()
{
    QTest::addColumn<int>("fromDays");
    QTest::addColumn<int>("untilDays");
    QTest::addColumn<bool>("keyForAll");
    QTest::addColumn<QString>("says");
    QTest::newRow("expired") << -30 << -1 << false << QStringLiteral("expired on");
    QTest::newRow("not valid yet") << 2 << 30 << false << QStringLiteral("is valid from");
    QTest::newRow("key every user can read") << -1 << 30 << true << QStringLiteral("can be read by every user");
}

void TestServerWire::certificateRefusedAtTheStart()
{
    QFETCH(int, fromDays);
    QFETCH(int, untilDays);
    QFETCH(bool, keyForAll);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QVERIFY(makeCertificate(cert, key, QStringLiteral("127.0.0.1"), fromDays, untilDays,
                            keyForAll ? OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther : OwnerOnly));
    ServerProcess server({"--listen", "127.0.0.1:0", "--books", dir.filePath(QStringLiteral("books.db")), "--cert",
                          cert, "--key", key},
                         dir.filePath(QStringLiteral("server.log")));
    QVERIFY(!server.waitListening());
    int code = 0;
    QVERIFY(server.waitEnded(&code));
    QVERIFY(code != 0);
    QVERIFY2(server.log().contains(says), qPrintable(server.log()));
}

// TLS 1.2 with suites that keep past traffic secret only; a handshake that fails is one line
// of the log (who, and why), however often the same peer fails.
void TestServerWire::tlsOnlyForwardSecretAndFailedHandshakesSaid()
{
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QVERIFY(makeCertificate(cert, key, QStringLiteral("127.0.0.1"), -1, 30, OwnerOnly));
    ServerProcess server({"--listen", "127.0.0.1:0", "--books", dir.filePath(QStringLiteral("books.db")), "--cert",
                          cert, "--key", key},
                         dir.filePath(QStringLiteral("server.log")));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));

    QVERIFY(handshakeWith(server.port(), "ECDHE-RSA-AES128-GCM-SHA256"));
    QVERIFY(handshakeWith(server.port(), "ECDHE-RSA-CHACHA20-POLY1305"));
    QElapsedTimer failing;
    failing.start();
    for (int i = 0; i < 5; ++i) {
        QVERIFY(!handshakeWith(server.port(), "AES128-SHA"));
        QVERIFY(!handshakeWith(server.port(), "AES256-GCM-SHA384"));
        QVERIFY(!handshakeWith(server.port(), "ECDHE-RSA-AES128-SHA"));
    }
    const qint64 seconds = failing.elapsed() / 1000;
    QTRY_VERIFY_WITH_TIMEOUT(server.log().contains(QStringLiteral("TLS handshake with 127.0.0.1 failed: ")), 60000);
    int code = -1;
    QVERIFY(server.terminate(&code));
    QCOMPARE(code, 0);
    const QString log = server.log();
    const int said = log.count(QStringLiteral("TLS handshake with 127.0.0.1 failed: "));
    QVERIFY2(said >= 1 && said <= seconds + 2, qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("no shared cipher")), qPrintable(log));
    // The handshakes that went through said nothing of the kind: 15 failed, not 17.
    QVERIFY(said < 15);
}

void TestServerWire::pinnedTillRefusesAnExpiredCertificate()
{
    QTemporaryDir dir;
    for (const bool expired : {false, true}) {
        const QString cert = dir.filePath(QStringLiteral("cert-%1.pem").arg(expired));
        const QString key = dir.filePath(QStringLiteral("key-%1.pem").arg(expired));
        QVERIFY(makeCertificate(cert, key, QStringLiteral("127.0.0.1"), expired ? -30 : -1, expired ? -1 : 30, OwnerOnly));
        // An office of the test's own: the server itself will not start on an expired one.
        httplib::SSLServer office(QFile::encodeName(cert).constData(), QFile::encodeName(key).constData());
        QVERIFY(office.is_valid());
        office.Post(".*", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(LoginReplyT1, JsonType);
        });
        const int port = office.bind_to_any_port("127.0.0.1");
        std::thread serving([&] { office.listen_after_bind(); });
        OfficeLink link(linkTo(QStringLiteral("https://127.0.0.1:%1").arg(port), pinOf(cert)));
        QVERIFY(link.settingsFault().isEmpty());
        const QString reply = postTo(link, Login, loginParams());
        while (!office.is_running())
            std::this_thread::yield();
        office.stop();
        serving.join();
        if (expired) {
            QCOMPARE(reply, QString());
            QVERIFY(!link.reachable());
        } else {
            QVERIFY2(ServerReply::isSuccess(json(reply)), qPrintable(reply));
        }
    }
}

// What a request carried is written as text that cannot start a line of the log; the log
// names no source file nor function of the program; the tills' update check that finds
// nothing new is not a failure.
void TestServerWire::theLogSaysWhatCameAsOneLine()
{
    const QByteArray forged = "2026-01-01T00:00:00.000 till=1 WSSale/addSale 200 ok";
    QTcpSocket raw;
    raw.connectToHost(m_server->host(), quint16(m_server->port()));
    QVERIFY(raw.waitForConnected(30000));
    raw.write("POST /WSSale/x%0A" + QByteArray(forged).replace(' ', "%20")
              + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    QVERIFY(raw.waitForDisconnected(30000));
    // The C1 controls a terminal acts on (NEL, CSI) and the line and paragraph separators, in a
    // request line that is no request of the office's.
    QTcpSocket controls;
    controls.connectToHost(m_server->host(), quint16(m_server->port()));
    QVERIFY(controls.waitForConnected(30000));
    controls.write("GET /a%C2%85b%C2%9B2J%E2%80%A8c%E2%80%A9d%7F HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QVERIFY(controls.waitForDisconnected(30000));
    // What reads as a placeholder of a text's arguments ("%1" once decoded) is only text.
    QTcpSocket placeholders;
    placeholders.connectToHost(m_server->host(), quint16(m_server->port()));
    QVERIFY(placeholders.waitForConnected(30000));
    placeholders.write("GET /b%251%253 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QVERIFY(placeholders.waitForDisconnected(30000));

    OfficeLink link(linkTo(m_server->url()));
    const QJsonObject login = json(postTo(link, Login, loginParams()));
    QVERIFY(ServerReply::isSuccess(login));
    handedOut << wire::tokenOf(login);
    const QString sobId = login.value(wire::DataKey).toObject().value("SOBId").toString();
    QVERIFY(!sobId.isEmpty());
    const QJsonObject nothingNew = json(postTo(
        link, wire::requestOf(StandIn::CheckUpdate),
        StringUtil::QJsonToQString(QJsonObject{{"SOBId", sobId}, {"LastDownloadTime", "2999-01-01 00:00:00"}})));
    QCOMPARE(nothingNew.value(wire::MessageKey).toString(), QStringLiteral("0"));
    // The catalogue check from a mark beyond the office's, and the whole catalogue's count.
    const QString store = login.value(wire::DataKey).toObject().value("ContactId").toString();
    for (double since : {1e15, 0.0})
        QVERIFY(ServerReply::isSuccess(json(postTo(link, wire::request::DownloadCatalogue,
                                                   StringUtil::QJsonToQString(QJsonObject{{"ContactId", store},
                                                                                          {"Since", since}})))));
    // A request of a wrong route: the office says so in the log.
    const wire::KnownRequest version = wire::requestOf(StandIn::GetVersion);
    link.post(QLatin1String(version.service), QLatin1String(version.method), QStringLiteral("{}"), "Wrong/Route");

    const wire::KnownRequest check = wire::requestOf(StandIn::CheckUpdate);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->log().contains(logged(version, QStringLiteral("400"))), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->log().contains(logged(check, QStringLiteral("200"))), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_server->log().contains(logged(wire::request::DownloadCatalogue, QStringLiteral("200 unchanged"))), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->log().contains(logged(wire::request::DownloadCatalogue, QStringLiteral("200 ok"))),
                             60000);
    const QString log = m_server->log();
    QVERIFY2(log.contains(logged(check, QStringLiteral("200 unchanged"))), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("wrong route")));
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    for (const QString &line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QVERIFY2(!line.startsWith(QString::fromLatin1(forged)), qPrintable(line));
        QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String(".cpp")) && !line.contains(QLatin1String("EmbeddedBackOffice::")),
                 qPrintable(line));
    }
    QVERIFY(log.contains(QStringLiteral("/WSSale/x\\n2026-01-01")));
    QVERIFY2(log.contains(QStringLiteral("GET /a\\u0085b\\u009b2J\\u2028c\\u2029d\\u007f 400")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("GET /b%1%3 400")), qPrintable(log));
    for (const QChar c : log)
        QVERIFY2(c == QLatin1Char('\n') || (c.category() != QChar::Other_Control && c.category() != QChar::Separator_Line
                                             && c.category() != QChar::Separator_Paragraph),
                 qPrintable(QString::number(c.unicode(), 16)));
}

// The store's QR picture of the login and a QR order's picture are files on the server's
// disk: a till elsewhere gets them inside the reply, and reads them as it reads any address.
void TestServerWire::qrPicturesReachATillOnAnotherMachine()
{
    OfficeLink link(linkTo(m_server->url()));
    const QJsonObject login = json(postTo(link, Login, loginParams()));
    QVERIFY(ServerReply::isSuccess(login));
    const QJsonObject data = login.value(wire::DataKey).toObject();
    handedOut << wire::tokenOf(login);
    const QJsonObject order = json(postTo(
        link, wire::requestOf(StandIn::OnlinePay),
        StringUtil::QJsonToQString(QJsonObject{{"TranName", "alipayQrcode"},
                                               {"money", "12.50"},
                                               {"UserId", data.value("UserId")},
                                               {"DeviceId", data.value("DeviceId")}})));
    QVERIFY2(ServerReply::isSuccess(order), qPrintable(order.value(wire::MessageKey).toString()));

    QTemporaryDir till;
    int n = 0;
    for (const QString &address :
         {data.value("PayPicUrl").toString(), order.value(wire::DataKey).toObject().value("pic_url").toString()}) {
        QVERIFY2(address.startsWith(QLatin1String("data:image/png;base64,")), qPrintable(address.left(80)));
        FileDownlader download;
        QString saved, error;
        connect(&download, &FileDownlader::Completed, this, [&](const QString &path) { saved = path; });
        connect(&download, &FileDownlader::downLoadError, this, [&](const QString &why) { error = why; });
        download.setUrl(address);
        download.setLocalPath(till.filePath(QStringLiteral("picture-%1").arg(++n)));
        download.start();
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty() || !error.isEmpty(), 60000);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QImage picture(saved);
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() > 100);
    }
}

// An address that keeps asking without a live token waits before each further request is
// looked at; a till of another address, with its login, does not.
void TestServerWire::askingWithoutALoginIsSlowedPerAddress()
{
    const Session session = rawLogin(*m_server);
    QVERIFY(!session.token.empty());
    const QByteArray body = lookUpParams(session.contactId).toUtf8();
    // One request on a connection of its own from the address `from`: its HTTP status.
    const auto askFrom = [&](const QString &from, const std::string &token) {
        QTcpSocket socket;
        if (!socket.bind(QHostAddress(from)))
            return -1;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_server->port()));
        if (!socket.waitForConnected(30000))
            return -1;
        socket.write("POST /WSProduct/queryProductByBarCode HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                     "X-Route: Product/QueryProductByBarCode\r\nContent-Type: application/json\r\n"
                     + QByteArray(EmbeddedBackOffice::TokenHeaderName) + ": " + QByteArray::fromStdString(token)
                     + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray answer;
        while (socket.waitForReadyRead(30000))
            answer += socket.readAll();
        answer += socket.readAll();
        return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : -1;
    };
    const QString stranger = QStringLiteral("127.0.0.3");
    for (int i = 0; i < 30; ++i)
        QCOMPARE(askFrom(stranger, "no-such-token"), 401);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(askFrom(stranger, "no-such-token"), 401);
    const qint64 slowed = timer.restart();
    QCOMPARE(askFrom(QStringLiteral("127.0.0.1"), session.token), 200);
    const qint64 served = timer.elapsed();
    QVERIFY2(slowed >= 500, qPrintable(QString::number(slowed)));
    QVERIFY2(served < 500, qPrintable(QString::number(served)));
}

void TestServerWire::linkSettings_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("usable");

    const QString pin = QString(64, QLatin1Char('a'));
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080" << "" << true;
    QTest::newRow("http to 127.0.0.2") << "http://127.0.0.2:8080" << "" << true;
    QTest::newRow("http to localhost") << "http://localhost:8080" << "" << true;
    QTest::newRow("http to ::1") << "http://[::1]:8080" << "" << true;
    QTest::newRow("https anywhere") << "https://office.example:8443" << "" << true;
    QTest::newRow("https with a pin") << "https://192.0.2.10:8443" << pin << true;
    QTest::newRow("https with a path") << "https://office.example/till/" << "" << true;
    QTest::newRow("http to another machine") << "http://192.0.2.10:8080" << "" << false;
    QTest::newRow("http to a name") << "http://office.example" << "" << false;
    QTest::newRow("another scheme") << "ftp://127.0.0.1" << "" << false;
    QTest::newRow("no scheme") << "127.0.0.1:8080" << "" << false;
    QTest::newRow("pin too short") << "https://office.example" << "abcd" << false;
    QTest::newRow("pin not hex") << "https://office.example" << QString(64, QLatin1Char('g')) << false;
}

void TestServerWire::linkSettings()
{
    QFETCH(QString, url);
    QFETCH(QString, pin);
    QFETCH(bool, usable);

    OfficeLink link(linkTo(url, pin, 200));
    QCOMPARE(link.settingsFault().isEmpty(), usable);
    if (usable)
        return;
    // Out of reach with the reason; what is posted never leaves the till.
    QVERIFY(!link.reachable());
    QCOMPARE(link.whyUnreachable(), link.settingsFault());
    const QJsonObject reply = json(postTo(link, Login, loginParams()));
    QCOMPARE(reply.value(wire::SuccessKey).toString(), QStringLiteral("false"));
    QCOMPARE(reply.value(wire::MessageKey).toString(), link.settingsFault());
}

void TestServerWire::linkReadsEveryKindOfAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("answered");   // the body comes back; else empty text, out of reach a while

    const QString refusal = QStringLiteral(R"({"IsSuccess":"false","Message":"余额不足"})");
    QTest::newRow("200") << 200 << QStringLiteral(R"({"IsSuccess":"true","Data":[]})") << true;
    QTest::newRow("400 refusal") << 400 << refusal << true;
    QTest::newRow("413 refusal") << 413 << refusal << true;
    QTest::newRow("500") << 500 << refusal << false;
    QTest::newRow("503 without a body") << 503 << QString() << false;
    QTest::newRow("404 from something else") << 404 << QStringLiteral("<html>not found</html>") << false;
    QTest::newRow("200 not JSON") << 200 << QStringLiteral("<html>proxy</html>") << false;
    QTest::newRow("200 empty") << 200 << QString() << false;
}

void TestServerWire::linkReadsEveryKindOfAnswer()
{
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, answered);

    FakeOffice fake;
    fake.answer(status, body.toStdString());
    OfficeLink link(linkTo(fake.url()));
    const QString text = link.post("WSSale", "saveBill", "{}", "Sale/SaveBill");
    if (answered) {
        QCOMPARE(text, body);
        QVERIFY(link.reachable());
        const auto reach = ServerReply::reachOf(text, link.reachable());
        QCOMPARE(reach, status == 200 ? ServerReply::Reach::Reached : ServerReply::Reach::Refused);
        return;
    }
    QCOMPARE(text, QString());
    QVERIFY(!link.reachable());
    QVERIFY(!link.whyUnreachable().isEmpty());
    QCOMPARE(ServerReply::reachOf(text, true), ServerReply::Reach::NotReached);
    // Then the ledger's next round may try again.
    QTRY_VERIFY_WITH_TIMEOUT(link.reachable(), 30000);
    QVERIFY(link.whyUnreachable().isEmpty());
}

// A certificate the link refuses is named for what is wrong with it, so the person at the till
// knows where to look: not the pinned one, one for another host, one no authority it trusts signed.
void TestServerWire::linkSaysWhyTheCertificateFailed()
{
    QTemporaryDir dir;
    const auto run = [](const QStringList &arguments) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForStarted(30000))
            return -1;
        openssl.waitForFinished(120000);
        return openssl.exitCode();
    };
    const QString caKey = dir.filePath("ca-key.pem"), ca = dir.filePath("ca.pem");
    const QString key = dir.filePath("key.pem"), request = dir.filePath("req.pem"), cert = dir.filePath("cert.pem");
    const QString extensions = dir.filePath("ext.cnf");
    if (run({"version"}) != 0)
        QSKIP("openssl is not installed");
    QCOMPARE(run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=Store CA", "-keyout",
                  caKey, "-out", ca}),
             0);
    // Signed by that authority, for a name that is not the address the till uses.
    QCOMPARE(run({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=office.example", "-keyout", key, "-out",
                  request}),
             0);
    {
        QFile ext(extensions);
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("subjectAltName=DNS:office.example\n");
    }
    QCOMPARE(run({"x509", "-req", "-in", request, "-CA", ca, "-CAkey", caKey, "-CAcreateserial", "-days", "1",
                  "-extfile", extensions, "-out", cert}),
             0);
    ServerProcess server({"--listen", "127.0.0.1:0", "--books", dir.filePath("books.db"), "--cert", cert, "--key", key},
                         dir.filePath("server.log"));
    QVERIFY2(server.waitListening(), qPrintable(server.log()));
    const QString url = server.url(true);

    const struct
    {
        QString pin;
        QString caFile;
        QString says;
    } cases[] = {
        {QString(64, QLatin1Char('a')), QString(), QStringLiteral("后台证书与设置的指纹不符")},
        {QString(), ca, QStringLiteral("后台证书的主机名不符")},
        {QString(), QString(), QStringLiteral("后台证书不受信任")},
    };
    for (const auto &c : cases) {
        OfficeLink::Settings settings = linkTo(url, c.pin);
        settings.caFile = c.caFile;
        OfficeLink link(settings);
        QCOMPARE(postTo(link, Login, loginParams()), QString());
        QVERIFY2(link.whyUnreachable().startsWith(c.says), qPrintable(link.whyUnreachable()));
    }
}

// A typo in the address: the login names the file, its line and the address, and goes no further.
void TestServerWire::loginSaysTheAddressInCashierIniIsWrong()
{
    TestHome home;
    ScriptedDialogs dialogs;
    {
        QFile ini(home.filePath(QStringLiteral("cashier.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[App]\nTitle=till\n\n[BackOffice]\nUrl=htps://192.168.1.10:8443\n");
    }
    std::unique_ptr<OfficeLink> link = installOfficeLink(home.path());
    QVERIFY(link);
    QVERIFY(!MainControl::channelReachable());
    const QString fault = link->settingsFault();
    QVERIFY2(fault.contains(QStringLiteral("cashier.ini 第 5 行")), qPrintable(fault));
    QVERIFY(fault.contains(QStringLiteral("htps://192.168.1.10:8443")));

    LoginLogic logic;
    QSignalSpy answered(&logic, SIGNAL(loginHandler(QJsonObject *)));
    QJsonObject reply;
    connect(&logic, &LoginLogic::loginHandler, this, [&reply](QJsonObject *r) { reply = *r; });
    logic.userLogin(QStringLiteral("store001"), QStringLiteral("888888"), 1, QString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, 60000);
    QCOMPARE(reply.value(wire::MessageKey).toString(), fault);
    QVERIFY(reply.value(QStringLiteral("NotReached")).toBool());
    MainControl::setChannel({});
}

void TestServerWire::linkTimeOutIsNoAnswer()
{
    FakeOffice fake;
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    // The office answers only once the test lets it, long after the link gave up.
    fake.answer([&](const httplib::Request &, httplib::Response &res) {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return released; });
        res.set_content(R"({"IsSuccess":"true"})", JsonType);
    });
    OfficeLink link(linkTo(fake.url(), QString(), 300));
    QCOMPARE(link.post("WSSale", "saveBill", "{}", "Sale/SaveBill"), QString());
    QVERIFY(!link.reachable());
    QVERIFY2(link.whyUnreachable().startsWith(QStringLiteral("连接后台超时")), qPrintable(link.whyUnreachable()));
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    wake.notify_all();

    // Nothing listening at all: the same.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    OfficeLink nowhere(linkTo(QStringLiteral("http://127.0.0.1:%1").arg(closedPort)));
    QCOMPARE(nowhere.post("WSSale", "saveBill", "{}", "Sale/SaveBill"), QString());
    QVERIFY(!nowhere.reachable());
    QVERIFY2(nowhere.whyUnreachable().startsWith(QStringLiteral("无法连接后台服务")),
             qPrintable(nowhere.whyUnreachable()));
}

void TestServerWire::linkCarriesTheLoginToken()
{
    FakeOffice fake;
    OfficeLink link(linkTo(fake.url()));
    const auto tokenOfLast = [&fake] {
        const auto seen = fake.seen();
        return QString::fromStdString(seen.back().get_header_value("X-Auth-Token"));
    };

    fake.answer(200, R"({"IsSuccess":"true"})");
    const wire::KnownRequest version = wire::requestOf(StandIn::GetVersion);
    postTo(link, version, QStringLiteral("{}"));
    QCOMPARE(tokenOfLast(), QString());
    // The wire: the path, the route header and the body as given.
    const httplib::Request first = fake.seen().back();
    QCOMPARE(QString::fromStdString(first.path), QString::fromStdString(pathOf(version)));
    QCOMPARE(QString::fromStdString(first.get_header_value(wire::RouteHeader)), QLatin1String(version.route));
    const QString params = StringUtil::QJsonToQString(QJsonObject{{"Name", "张三"}});
    link.post("WSMember", "addMember", params, "Member/AddMember");
    QCOMPARE(QString::fromStdString(fake.seen().back().body), params);

    fake.answer(200, LoginReplyT1);
    postTo(link, Login, loginParams());
    fake.answer(200, R"({"IsSuccess":"true"})");
    link.post("WSSale", "saveBill", "{}", "Sale/SaveBill");
    QCOMPARE(tokenOfLast(), QStringLiteral("t1"));

    // A refused login keeps the session there is; the next login replaces it. A login never
    // carries the last session's token: ended (a retirement, a restore) and the server
    // restarted since, it would be what the login is refused for.
    fake.answer(200, R"({"IsSuccess":"false","Message":"用户名或密码错误"})");
    postTo(link, Login, loginParams());
    QCOMPARE(tokenOfLast(), QString());
    fake.answer(200, R"({"IsSuccess":"true"})");
    link.post("WSSale", "saveBill", "{}", "Sale/SaveBill");
    QCOMPARE(tokenOfLast(), QStringLiteral("t1"));
    fake.answer(200, R"({"IsSuccess":true,"Data":{"Token":"t2","TokenHeader":"X-Auth-Token"}})");
    postTo(link, Login, loginParams());
    fake.answer(200, R"({"IsSuccess":"true"})");
    link.post("WSSale", "saveBill", "{}", "Sale/SaveBill");
    QCOMPARE(tokenOfLast(), QStringLiteral("t2"));
}

void TestServerWire::sessionEndedOnceAndTheBillStaysKept()
{
    FakeOffice fake;
    OfficeLink link(linkTo(fake.url()));
    QStringList told;
    link.setSessionEnded([&told](const QString &message) { told << message; });

    // Before a login the till has no session to lose: what it sends then (its usage log
    // at the start) is refused without taking it back to the login it is already at.
    fake.answer(401, R"({"IsSuccess":"false","Message":"登录已失效，请重新登录"})");
    QCOMPARE(postTo(link, wire::requestOf(StandIn::UploadLog), "{\"Rows\":[]}"), QString());
    QVERIFY(told.isEmpty());

    fake.answer(200, LoginReplyT1);
    postTo(link, Login, loginParams());

    fake.answer(401, R"({"IsSuccess":"false","Message":"登录已失效，请重新登录"})");
    for (int i = 0; i < 3; ++i) {
        // Empty text, as no answer: the ledger keeps the bill and sends it after the next login.
        const QString text = link.post("WSSale", "saveBill", "{}", "Sale/SaveBill");
        QCOMPARE(text, QString());
        QCOMPARE(ServerReply::reachOf(text, link.reachable()), ServerReply::Reach::NotReached);
    }
    QCOMPARE(told, QStringList{QStringLiteral("登录已失效，请重新登录")});
    // The office was reached: it is no outage.
    QVERIFY(link.reachable());

    // A new login is a new session, which can end again (said with the office's words or ours).
    fake.answer(200, LoginReplyT1);
    postTo(link, Login, loginParams());
    fake.answer(401, std::string());
    QCOMPARE(link.post("WSSale", "saveBill", "{}", "Sale/SaveBill"), QString());
    QCOMPARE(told.size(), 2);
    QVERIFY(!told.last().isEmpty());
}

void TestServerWire::tillChoosesTheServerByItsSettings()
{
    TestHome home;
    ScriptedDialogs dialogs;
    // No address: the embedded office, as ever.
    QVERIFY(!installOfficeLink(home.path()));

    {
        QSettings ini(home.filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("BackOffice/Url"), m_server->url());
    }
    std::unique_ptr<OfficeLink> link = installOfficeLink(home.path());
    QVERIFY(link);
    QVERIFY(MainControl::channelReachable());
    const QJsonObject login = json(AppProperty::MainControlObj->Post(Login, loginParams()));
    QVERIFY(ServerReply::isSuccess(login));
    const QJsonObject data = login.value(wire::DataKey).toObject();
    handedOut << wire::tokenOf(login);

    // The password change goes through the broker to the server, and back.
    const auto changePassword = [&data, &login](const QString &from, const QString &to) {
        const QByteArray body = QJsonDocument(QJsonObject{{"UserId", data.value("UserId").toString()},
                                                          {"UserPassword", from},
                                                          {"NewUserPassword", to}})
                                    .toJson(QJsonDocument::Compact);
        const QString headers = QStringLiteral("content-type:application/json\r\n%1:%2\r\n")
                                    .arg(data.value(wire::TokenHeaderKey).toString(), wire::tokenOf(login));
        const QJsonObject result = HttpClient::HttpRequest(ActionURL::EDITPWD_ACTION, headers, body, QString());
        return result.value("state").toBool() && ServerReply::isBoolSuccess(json(result.value("message").toString()));
    };
    // Not to a password anyone would try first, nor to one the demo publishes (the operator's
    // --set-password refuses the same).
    for (const char *guessable : {"123456", "583027", "888888", "000000"})
        QVERIFY(!changePassword(QLatin1String(MerchantPassword), QLatin1String(guessable)));
    // The merchant's digest as it is, put back once the change is seen through: the other
    // cases log in with the demo's password.
    bo::Connection books(QStringLiteral("merchant-digest"), m_books);
    const QString userId = data.value("UserId").toString();
    const QString kept = books.scalar(QStringLiteral("SELECT pwd_hash FROM app_user WHERE user_id = ?"), {userId}).toString();
    QVERIFY(!kept.isEmpty());
    QVERIFY(changePassword(QLatin1String(MerchantPassword), QStringLiteral("Own-pass-82")));
    QVERIFY(!changePassword(QLatin1String(MerchantPassword), QStringLiteral("Own-pass-83")));
    books.exec(QStringLiteral("UPDATE app_user SET pwd_hash = ? WHERE user_id = ?"), {kept, userId});

    // The office ends the session (on a worker, twice): the cashier is told once, on the GUI
    // thread, and the program goes back to the login once.
    std::thread worker([] {
        sessionEndedAtOffice(QStringLiteral("登录已失效，请重新登录"));
        sessionEndedAtOffice(QStringLiteral("登录已失效，请重新登录"));
    });
    worker.join();
    QTRY_COMPARE_WITH_TIMEOUT(home.restarts(), 1, 30000);
    QCOMPARE(dialogs.alerts, QStringList{QStringLiteral("登录已失效，请重新登录")});
    QCoreApplication::processEvents();
    QCOMPARE(home.restarts(), 1);
    MainControl::setChannel({});
}

QTEST_MAIN(TestServerWire)
#include "tst_server_wire.moc"
