#include "OfficeLink.h"

#include "PeerBytes.h"
#include "WireDocuments.h"
#include "WireEnvelope.h"
#include "WireRequests.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QUrl>

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <iterator>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A connection idle longer than this is not used again: the server lets a till's idle one go
// after 12 s, one whose last request carried no token (a login's) after 3 s, and a request
// sent into one it is closing would be lost. Long enough for the idle selling window's polls,
// a few seconds apart, to share one.
constexpr auto IdleLimit = std::chrono::milliseconds(8000);
constexpr auto StrangersIdleLimit = std::chrono::milliseconds(1500);
// Connections kept open for the next requests (the GUI thread and a few workers post at once).
constexpr size_t KeptConnections = 8;
// Requests under way at once, at the most: each has a thread of its own while it waits, and
// the callers of an office that hangs are answered long before these end.
constexpr int MostExchanges = 64;
// How long a request may go unanswered, with no sign of the office meanwhile, before the link
// asks the office's health; and how long that question may take. Both grow with a slow link's
// round trip (a question on a new connection costs a few of them) and stay within TimeoutMs.
constexpr qint64 SuspectFloorMs = 500;
constexpr qint64 CheckFloorMs = 1000;
// How long the link waits, as it is ended, for requests still under way.
constexpr auto EndingWait = std::chrono::seconds(2);

constexpr const char *LoginService = StandIn::Service;
constexpr const char *LoginMethod = StandIn::Login.method;

// The polls an idle till sends every few seconds: the office takes one twice as once, so one
// sent into a kept connection the office let go of as it left goes again on a new one.
bool isPoll(const QString &method)
{
    return method == QLatin1String(wire::request::GetLastDownloadTime.method)
        || method == QLatin1String(StandIn::CheckUpdate.method);
}

// A counter's document the office books under its key, that carries it: booked once however
// often it comes. (A payment order's cancel shares its request with the payment itself.)
bool carriesItsKey(const QString &service, const QString &method, const QString &jsonParams)
{
    for (const wire::DocumentKind *kind : wire::Documents) {
        if (!kind->counter || service != QLatin1String(kind->service) || method != QLatin1String(kind->method))
            continue;
        const QJsonObject params = QJsonDocument::fromJson(jsonParams.toUtf8()).object();
        return !params.value(QLatin1String(kind->keyName)).toString().trimmed().isEmpty();
    }
    return false;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

using wire::failureText;

// Set on the posting thread when the server showed a certificate other than the pinned one
// (the handshake then fails as any other would).
thread_local bool pinRefused = false;

// Set on the posting thread when the peer sent any byte (of a handshake, of an answer): a peer
// that closes a connection before that (a relay, a port forward or a balancer whose server is
// stopped; a server ended under a kept connection) is an office that does not answer, not a
// fault of the encryption nor a connection broken off.
thread_local bool peerSpoke = false;
// Over TLS, the records of application data the peer sent: a byte of an answer. An alert (a
// close_notify as the peer lets an idle connection go) or a ticket after the handshake is no
// answer. Under TLS 1.3 every record is marked as data on the outside, its true type told
// after it is decrypted.
thread_local int peerDataRecords = 0;

void heardFrom(int writing, int, int contentType, const void *buffer, size_t length, SSL *, void *)
{
    if (writing)
        return;
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    if (contentType == SSL3_RT_HEADER && length >= 1 && bytes[0] == SSL3_RT_APPLICATION_DATA) {
        ++peerDataRecords;
        return;
    }
    if (contentType == SSL3_RT_INNER_CONTENT_TYPE && length >= 1 && bytes[0] != SSL3_RT_APPLICATION_DATA) {
        --peerDataRecords;
        return;
    }
    if (contentType != SSL3_RT_HEADER && contentType != SSL3_RT_INNER_CONTENT_TYPE)
        peerSpoke = true;
}

// Whether a byte of the answer came back on the request's connection (over plain http, what
// the kernel counted; over TLS, a record of data): a peer that closed before one is an office
// that does not answer, on a new connection or on one kept from an earlier request.
thread_local bool replyBegan = false;

// Over plain http the connection a request goes out on, watched (a duplicate of its socket,
// which outlives the client's closing it) for whether the peer sent a byte meanwhile, and what
// it had received before.
thread_local int watchedSocket = -1;
thread_local qint64 watchedBefore = 0;

void watchConnection(int socket, qint64 before)
{
    if (watchedSocket >= 0)
        ::close(watchedSocket);
    watchedSocket = socket >= 0 ? ::dup(socket) : -1;
    watchedBefore = before;
}

// Whether the watched connection heard from its peer since it was watched; it is watched no more.
bool watchedHeard()
{
    const qint64 now = watchedSocket >= 0 ? receivedBytes(watchedSocket) : -1;
    // Read before the watch ends, which forgets it: a kept connection had received its
    // earlier answers before the request left.
    const qint64 before = watchedBefore;
    watchConnection(-1, 0);
    // Where the kernel does not say, as before: a break of the connection, not silence. The
    // kernel counts a peer's closing as a byte of its sequence: one is no answer.
    return now < 0 || now > before + 1;
}

// With a pin, the certificate the server shows is the one named, whoever signed it (a
// store's own server has no authority behind it): its SHA-256 decides, and its dates, as
// for any certificate: an expired one is refused even when pinned.
int checkPin(X509_STORE_CTX *store, void *arg)
{
    const QByteArray &pin = *static_cast<const QByteArray *>(arg);
    X509 *leaf = X509_STORE_CTX_get0_cert(store);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!leaf || X509_digest(leaf, EVP_sha256(), digest, &length) != 1 || int(length) != pin.size()
        || CRYPTO_memcmp(digest, pin.constData(), length) != 0) {
        X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
        pinRefused = true;
        return 0;
    }
    if (X509_cmp_current_time(X509_get0_notAfter(leaf)) <= 0) {
        X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_HAS_EXPIRED);
        return 0;
    }
    if (X509_cmp_current_time(X509_get0_notBefore(leaf)) >= 0) {
        X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_NOT_YET_VALID);
        return 0;
    }
    return 1;
}

// The line of iniPath that sets [BackOffice] Url (0 when it cannot be found).
int urlLineOf(const QString &iniPath)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    bool inSection = false;
    int number = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++number;
        if (line.startsWith(QLatin1Char('[')))
            inSection = line.compare(QLatin1String("[BackOffice]"), Qt::CaseInsensitive) == 0;
        else if (inSection && line.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String("Url"))
            return number;
    }
    return 0;
}

} // namespace

struct OfficeLink::Impl
{
    Settings settings;
    QString fault;
    std::string origin;   // scheme://host:port
    std::string prefix;   // the Url's path, without a trailing slash
    bool secure = false;
    QByteArray pin;       // 32 bytes, or empty

    struct Kept
    {
        std::unique_ptr<httplib::Client> client;
        Clock::time_point lastUsed;
        Clock::duration reusedWithin;
    };
    std::mutex keptMutex;
    std::vector<Kept> kept;

    // Whether the office is away, and everything that decides it, under one lock.
    mutable std::mutex mutex;
    std::condition_variable changed;   // a request ended, the state changed, work for the watcher
    bool away = false;
    QString cause;                     // why it is away
    quint64 epoch = 0;                 // raised at each decision, away or back
    qint64 lastAliveMs = 0;            // the office's last sign of life (any answer)
    // The round trip: the quickest of the last answers (an answer that took the office's
    // work, a password's hash, a new connection's handshake, says nothing of the link).
    qint64 recentMs[16] = {};
    int recentCount = 0;
    qint64 roundTripMs() const;
    qint64 nextProbeMs = 0;
    int inFlight = 0;
    bool checkWanted = false;          // a request waits long: ask the office's health
    bool checking = false;
    bool stopping = false;
    QString owedLogin;                 // the parameters of a login the office has not seen yet
    std::thread watcher;

    // One request's answer, handed from the thread that asks the office to its caller.
    struct Exchange
    {
        bool done = false;
        QString text;
    };
    // What came back from the office for one request, before the link makes anything of it.
    struct Outcome
    {
        bool answered = false;   // an HTTP answer came
        int status = 0;
        std::string body;
        QString cause;           // why none came
        std::unique_ptr<httplib::Client> client;
    };

    // Where the address came from, for a message that sends the reader to the right line.
    QString whereUrl() const
    {
        const QString file = settings.iniPath.isEmpty() ? QStringLiteral("cashier.ini")
                                                        : QFileInfo(settings.iniPath).fileName();
        return settings.urlLine > 0 ? QStringLiteral("%1 第 %2 行 [BackOffice] Url=%3")
                                          .arg(file)
                                          .arg(settings.urlLine)
                                          .arg(settings.url)
                                    : QStringLiteral("%1 [BackOffice] Url=%2").arg(file, settings.url);
    }
    QString causeOf(httplib::Error error, httplib::Client &client, qint64 elapsedMs, qint64 timeoutMs) const;

    std::mutex sessionMutex;
    std::string token;
    std::string tokenHeader;
    std::function<void(const QString &)> sessionEnded;
    bool sessionEndSaid = false;

    static qint64 nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }
    void parse();
    std::unique_ptr<httplib::Client> makeClient(qint64 timeoutMs);
    std::unique_ptr<httplib::Client> take();
    // tokenSent: the last request on it carried the session's token (the server keeps it as a
    // till's).
    void giveBack(std::unique_ptr<httplib::Client> client, bool tokenSent);
    void captureLogin(const std::string &body);
    void endSession(const std::string &body);
    void loginRefused(const QString &message);
    // Once per login: the hook told the office's word (onlyInSession: not before a login).
    void sayLoginEnded(const QString &message, bool onlyInSession);

    qint64 suspectMs() const;   // under mutex
    qint64 checkMs() const;     // under mutex
    Outcome send(const std::string &path, const httplib::Headers &headers, const std::string &body,
                 bool repeatable);
    QString exchange(const QString &service, const QString &method, const QString &jsonParams, const QString &route,
                     quint64 startEpoch);
    void sawOffice(qint64 roundTripMs);
    void noAnswer(const QString &why, quint64 startEpoch);
    void decideAwayLocked(const QString &why);
    struct Health
    {
        bool alive = false;
        QString cause;
    };
    Health askHealth(qint64 timeoutMs);
    QString steadyCause(const QString &healthCause) const;   // under mutex
    bool sendOwedLogin(const QString &params, QString *why);
    void watch();
};

void OfficeLink::Impl::parse()
{
    const QUrl url(settings.url.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    if (!url.isValid() || host.isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fault = QStringLiteral("后台地址有误，请改正 %1（应为 https://地址:端口）").arg(whereUrl());
        return;
    }
    // The login's password and token travel in the request: off this machine, encrypted.
    if (scheme == QLatin1String("http") && !isLoopbackHost(host)) {
        fault = QStringLiteral("后台地址须使用 https://（http:// 只用于本机），请改正 %1").arg(whereUrl());
        return;
    }
    secure = scheme == QLatin1String("https");
    QString wanted = settings.certSha256;
    wanted.remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    if (!wanted.isEmpty()) {
        pin = QByteArray::fromHex(wanted.toLatin1());
        if (pin.size() != 32 || pin.toHex() != wanted.toLower().toLatin1()) {
            fault = QStringLiteral("后台证书指纹（CertSha256）不是 SHA-256 十六进制值");
            pin.clear();
            return;
        }
    }
    const int port = url.port(secure ? 443 : 80);
    const QString bracketed = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    origin = (scheme + QStringLiteral("://") + bracketed + QLatin1Char(':') + QString::number(port)).toStdString();
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    prefix = path.toStdString();
}

std::unique_ptr<httplib::Client> OfficeLink::Impl::makeClient(qint64 timeoutMs)
{
    auto client = std::make_unique<httplib::Client>(origin);
    const auto timeout = std::chrono::milliseconds(timeoutMs);
    client->set_connection_timeout(timeout);
    client->set_read_timeout(timeout);
    client->set_write_timeout(timeout);
    // A request goes out as its headers and then its body: with Nagle's algorithm the body
    // waits for the server's delayed acknowledgement of the headers, some 40 ms a request.
    client->set_tcp_nodelay(true);
    if (secure && !pin.isEmpty()) {
        // httplib's own check (an authority and the host name) gives way to the pin's.
        client->enable_server_certificate_verification(false);
        SSL_CTX *context = client->ssl_context();
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_cert_verify_callback(context, checkPin, &pin);
    } else if (secure && !settings.caFile.isEmpty()) {
        client->set_ca_cert_path(QFile::encodeName(settings.caFile).toStdString());
    }
    if (secure)
        SSL_CTX_set_msg_callback(client->ssl_context(), heardFrom);
    else
        client->set_socket_options([](socket_t socket) { watchConnection(socket, 0); });
    return client;
}

std::unique_ptr<httplib::Client> OfficeLink::Impl::take()
{
    std::vector<Kept> stale;
    {
        std::lock_guard<std::mutex> lock(keptMutex);
        const auto now = Clock::now();
        while (!kept.empty()) {
            Kept last = std::move(kept.back());
            kept.pop_back();
            if (now - last.lastUsed < last.reusedWithin)
                return std::move(last.client);
            stale.push_back(std::move(last));
        }
    }
    auto client = makeClient(settings.timeoutMs);
    client->set_keep_alive(true);
    return client;
}

QString OfficeLink::Impl::causeOf(httplib::Error error, httplib::Client &client, qint64 elapsedMs,
                                  qint64 timeoutMs) const
{
    const QString at = QString::fromStdString(origin);
    // Whatever broke off at the end of the time allowed was an office that did not answer: a
    // handshake cut off there is a time-out too, not a fault of the certificate.
    const bool timedOut = elapsedMs + 50 >= timeoutMs;
    const QString hung = QStringLiteral("连接后台超时（%1 在 %2 秒内没有应答）").arg(at).arg(timeoutMs / 1000.0);
    switch (error) {
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLServerVerification:
        if (pinRefused)
            return QStringLiteral("后台证书与设置的指纹不符（%1），请核对 CertSha256").arg(at);
        if (error == httplib::Error::SSLServerVerification) {
            const long verified = client.get_openssl_verify_result();
            if (verified == X509_V_OK)
                return QStringLiteral("后台证书的主机名不符（%1）").arg(at);
            return QStringLiteral("后台证书不受信任（%1：%2），请设置 CertSha256")
                .arg(at, QString::fromUtf8(X509_verify_cert_error_string(verified)));
        }
        if (timedOut)
            return hung;
        // Closed before a byte of the office came back: nobody answers behind whatever
        // took the connection.
        if (!peerSpoke)
            return QStringLiteral("无法连接后台服务（%1 无应答），请检查网络和后台服务").arg(at);
        return QStringLiteral("无法与后台建立加密连接（%1）").arg(at);
    case httplib::Error::ConnectionTimeout:
        return hung;
    case httplib::Error::Read:
    case httplib::Error::Write:
        if (timedOut)
            return hung;
        // Closed before a byte of the answer came back (a server ended under a kept
        // connection, a relay whose server is stopped): an office that does not answer.
        if (!replyBegan)
            return QStringLiteral("无法连接后台服务（%1 无应答），请检查网络和后台服务").arg(at);
        return QStringLiteral("后台连接中断（%1）").arg(at);
    case httplib::Error::Connection:
        if (timedOut)
            return hung;
        return QStringLiteral("无法连接后台服务（%1 无应答），请检查网络和后台服务").arg(at);
    default:
        if (timedOut)
            return hung;
        return QStringLiteral("无法连接后台服务（%1），请检查网络").arg(at);
    }
}

void OfficeLink::Impl::giveBack(std::unique_ptr<httplib::Client> client, bool tokenSent)
{
    std::lock_guard<std::mutex> lock(keptMutex);
    if (kept.size() < KeptConnections)
        kept.push_back({std::move(client), Clock::now(), tokenSent ? Clock::duration(IdleLimit) : StrangersIdleLimit});
}

void OfficeLink::Impl::captureLogin(const std::string &body)
{
    const QJsonObject reply = wire::objectOf(QByteArray::fromStdString(body));
    const QString given = wire::tokenOf(reply);
    if (given.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(sessionMutex);
        token = given.toStdString();
        tokenHeader = reply.value(QLatin1String(wire::DataKey)).toObject().value(QLatin1String(wire::TokenHeaderKey)).toString().toStdString();
        sessionEndSaid = false;
    }
    // A login that got through is the session: one owed from an offline login is not sent.
    std::lock_guard<std::mutex> lock(mutex);
    owedLogin.clear();
}

void OfficeLink::Impl::endSession(const std::string &body)
{
    QString message =
        QJsonDocument::fromJson(QByteArray::fromStdString(body)).object().value(QLatin1String(wire::MessageKey)).toString();
    if (message.trimmed().isEmpty())
        message = QStringLiteral("登录已失效，请重新登录");
    // Before a login there is no session to end: what the till sends then (its usage log
    // from an earlier day) waits for the login, without taking the till anywhere.
    sayLoginEnded(message, true);
}

void OfficeLink::Impl::loginRefused(const QString &message)
{
    qWarning() << "the back office refused the login this till let in while it was away";
    sayLoginEnded(message, false);
}

void OfficeLink::Impl::sayLoginEnded(const QString &message, bool onlyInSession)
{
    std::function<void(const QString &)> hook;
    {
        std::lock_guard<std::mutex> lock(sessionMutex);
        if (sessionEndSaid || (onlyInSession && token.empty()))
            return;
        sessionEndSaid = true;
        hook = sessionEnded;
    }
    qWarning() << "the back office ended this till's login:" << message;
    if (hook)
        hook(message);
}

qint64 OfficeLink::Impl::roundTripMs() const
{
    const int count = qMin(recentCount, int(std::size(recentMs)));
    if (count == 0)
        return 0;
    return *std::min_element(recentMs, recentMs + count);
}

qint64 OfficeLink::Impl::suspectMs() const
{
    return qMin<qint64>(settings.timeoutMs / 2, qMax<qint64>(SuspectFloorMs, 4 * roundTripMs()));
}

qint64 OfficeLink::Impl::checkMs() const
{
    return qMin<qint64>(settings.timeoutMs / 2, qMax<qint64>(CheckFloorMs, 6 * roundTripMs()));
}

OfficeLink::Impl::Outcome OfficeLink::Impl::send(const std::string &path, const httplib::Headers &headers,
                                                 const std::string &body, bool repeatable)
{
    Outcome outcome;
    outcome.client = take();
    const bool kept = outcome.client->is_socket_open();
    const auto started = Clock::now();
    const auto attempt = [&] {
        pinRefused = false;
        peerSpoke = false;
        peerDataRecords = 0;
        if (!secure && outcome.client->is_socket_open())
            watchConnection(outcome.client->socket(), receivedBytes(outcome.client->socket()));
        httplib::Result result = outcome.client->Post(path, headers, body, "application/json; charset=utf-8");
        replyBegan = secure ? peerDataRecords > 0 : watchedHeard();
        return result;
    };
    httplib::Result result = attempt();
    // A kept connection the office let go of as the request left (it closed it idle, it was
    // restarted) lost the request unread: a request the office takes twice as once (a poll, a
    // document under its key) goes once more, on a new connection. Any other might have been
    // taken before the connection closed, and is never sent twice; one that waited out its
    // time met an office that hangs, not a closed connection.
    const qint64 firstMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    const bool lost = !result && !replyBegan && firstMs + 50 < settings.timeoutMs
                      && (result.error() == httplib::Error::Read || result.error() == httplib::Error::Write);
    if (kept && lost && repeatable) {
        qWarning() << "back office closed a kept connection unanswered, the request goes again on a new one";
        outcome.client = makeClient(settings.timeoutMs);
        outcome.client->set_keep_alive(true);
        result = attempt();
    }
    const qint64 elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    if (!result) {
        outcome.cause = causeOf(result.error(), *outcome.client, elapsed, settings.timeoutMs);
        qWarning() << "back office not reached:" << QString::fromStdString(httplib::to_string(result.error())) << "-"
                   << outcome.cause;
        return outcome;
    }
    sawOffice(elapsed);
    outcome.answered = true;
    outcome.status = result->status;
    outcome.body = result->body;
    return outcome;
}

void OfficeLink::Impl::sawOffice(qint64 roundTripMs)
{
    std::lock_guard<std::mutex> lock(mutex);
    lastAliveMs = nowMs();
    recentMs[recentCount++ % int(std::size(recentMs))] = roundTripMs;
}

void OfficeLink::Impl::decideAwayLocked(const QString &why)
{
    cause = why;
    if (away)
        return;
    away = true;
    ++epoch;
    nextProbeMs = nowMs() + settings.probeEveryMs;
    qWarning() << "the back office is away:" << why;
    changed.notify_all();
}

void OfficeLink::Impl::noAnswer(const QString &why, quint64 startEpoch)
{
    std::lock_guard<std::mutex> lock(mutex);
    // A request of an earlier state (let go when the office was found away, failing only now
    // after it came back) decides nothing.
    if (epoch != startEpoch)
        return;
    decideAwayLocked(why);
}

QString OfficeLink::Impl::exchange(const QString &service, const QString &method, const QString &jsonParams,
                                   const QString &route, quint64 startEpoch)
{
    httplib::Headers headers{{wire::RouteHeader, route.toStdString()}};
    const bool login = service == QLatin1String(LoginService) && method == QLatin1String(LoginMethod);
    bool inSession = false;
    if (!login) {
        // A login opens a session of its own: the last one's token (ended, perhaps, by a
        // retirement or a restore) is neither sent with it nor ended by its answer.
        std::lock_guard<std::mutex> lock(sessionMutex);
        inSession = !token.empty() && !tokenHeader.empty();
        if (inSession)
            headers.emplace(tokenHeader, token);
    }
    const std::string path = prefix + '/' + QUrl::toPercentEncoding(service).toStdString() + '/'
                             + QUrl::toPercentEncoding(method).toStdString();
    Outcome outcome = send(path, headers, jsonParams.toStdString(),
                           isPoll(method) || carriesItsKey(service, method, jsonParams));
    if (!outcome.answered) {
        qWarning() << "  for" << route;
        noAnswer(outcome.cause, startEpoch);
        return QString();
    }
    const int status = outcome.status;
    const std::string &body = outcome.body;
    if (status == 401) {
        giveBack(std::move(outcome.client), false);
        // Before the first login there is no session to end: the login window's own requests
        // the office refuses without one (the usage log) go unanswered, and the cashier is
        // not sent back to the login she is at.
        if (inSession)
            endSession(body);
        else
            qWarning() << "the back office takes" << route << "only after a login";
        return QString();
    }
    // A reply that is no JSON object came from something else than the office (or was cut).
    const auto first = body.find_first_not_of(" \t\r\n");
    const auto last = body.find_last_not_of(" \t\r\n");
    const bool object = first != std::string::npos && body[first] == '{' && body[last] == '}';
    if ((status != 200 && status != 400 && status != 413) || !object) {
        qWarning() << "back office gave no usable answer: HTTP" << status << "for" << route;
        noAnswer(status == 503 ? QStringLiteral("后台暂时无法应答，请稍后再试")
                               : QStringLiteral("后台应答无法读取（HTTP %1），请确认 %2 是本系统的后台")
                                     .arg(status)
                                     .arg(whereUrl()),
                 startEpoch);
        return QString();
    }
    giveBack(std::move(outcome.client), inSession);
    if (status == 200 && login)
        captureLogin(body);
    return QString::fromStdString(body);
}

OfficeLink::Impl::Health OfficeLink::Impl::askHealth(qint64 timeoutMs)
{
    Health health;
    // A connection of its own: one the office left hanging says nothing of it now.
    std::unique_ptr<httplib::Client> client = makeClient(timeoutMs);
    client->set_keep_alive(false);
    pinRefused = false;
    peerSpoke = false;
    const auto started = Clock::now();
    peerDataRecords = 0;
    const httplib::Result result = client->Get(prefix + wire::HealthPath, httplib::Headers{{"Connection", "close"}});
    const qint64 elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    replyBegan = secure ? peerDataRecords > 0 : watchedHeard();
    if (!result) {
        health.cause = causeOf(result.error(), *client, elapsed, timeoutMs);
        return health;
    }
    if (result->status == 200) {
        health.alive = true;
        return health;
    }
    health.cause = result->status == 503 ? QStringLiteral("后台暂时无法应答，请稍后再试")
                                         : QStringLiteral("后台应答无法读取（HTTP %1），请确认 %2 是本系统的后台")
                                               .arg(result->status)
                                               .arg(whereUrl());
    return health;
}

bool OfficeLink::Impl::sendOwedLogin(const QString &params, QString *why)
{
    const std::string path = prefix + '/' + LoginService + '/' + LoginMethod;
    Outcome outcome = send(path, httplib::Headers{{wire::RouteHeader, StandIn::Login.route}}, params.toStdString(), false);
    if (!outcome.answered) {
        *why = outcome.cause;
        return false;
    }
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(outcome.body)).object();
    if (reply.isEmpty() || (outcome.status != 200 && outcome.status != 400 && outcome.status != 401)) {
        *why = QStringLiteral("后台应答无法读取（HTTP %1），请确认 %2 是本系统的后台").arg(outcome.status).arg(whereUrl());
        return false;
    }
    giveBack(std::move(outcome.client), false);
    {
        std::lock_guard<std::mutex> lock(mutex);
        owedLogin.clear();
    }
    // A till retired while it was away may still deliver what it kept, from its login window
    // (which the refusal takes it back to), never from the selling window it is in.
    const bool retired = reply.value(QLatin1String(wire::DataKey)).toObject().value(QLatin1String(wire::DeviceRetiredKey)).toBool();
    if (outcome.status == 200 && ServerReply::isTextOrBoolSuccess(reply) && !retired) {
        captureLogin(outcome.body);
        qDebug() << "the login let in while the back office was away is the office's now";
        return true;
    }
    // The office no longer takes her (a password changed, a till retired while away): the
    // till stops at the login.
    QString message = reply.value(QLatin1String(wire::MessageKey)).toString();
    if (message.trimmed().isEmpty())
        message = QStringLiteral("登录已失效，请重新登录");
    loginRefused(message);
    return true;
}

void OfficeLink::Impl::watch()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        if (checkWanted) {
            // A request waits long with no sign of the office: is it there at all?
            checkWanted = false;
            checking = true;
            const quint64 at = epoch;
            const qint64 timeout = checkMs();
            lock.unlock();
            const Health health = askHealth(timeout);
            lock.lock();
            checking = false;
            if (health.alive) {
                lastAliveMs = nowMs();
            } else if (epoch == at && !away) {
                // Nothing answers: the office hangs, or the link drops everything.
                decideAwayLocked(steadyCause(health.cause));
            }
            changed.notify_all();
            continue;
        }
        const bool probing = away || !owedLogin.isEmpty();
        if (!probing) {
            changed.wait(lock);
            continue;
        }
        const qint64 now = nowMs();
        if (now < nextProbeMs) {
            changed.wait_for(lock, std::chrono::milliseconds(nextProbeMs - now));
            continue;
        }
        const quint64 at = epoch;
        const QString owed = owedLogin;
        const qint64 timeout = qMin<qint64>(settings.timeoutMs, qMax<qint64>(CheckFloorMs, checkMs()));
        lock.unlock();
        Health health = askHealth(timeout);
        // What the till owes the office goes before anything else, on the first answer.
        if (health.alive && !owed.isEmpty())
            health.alive = sendOwedLogin(owed, &health.cause);
        lock.lock();
        nextProbeMs = nowMs() + settings.probeEveryMs;
        if (epoch != at || stopping)
            continue;
        if (health.alive) {
            lastAliveMs = nowMs();
            if (away) {
                away = false;
                cause.clear();
                ++epoch;
                qDebug() << "the back office answers again";
                changed.notify_all();
            }
        } else {
            decideAwayLocked(steadyCause(health.cause));
        }
    }
}

QString OfficeLink::Impl::steadyCause(const QString &healthCause) const
{
    // A question of the office's health that got no answer says what the cashier waited for:
    // the time to decide, the same words for as long as it hangs.
    if (!healthCause.startsWith(QStringLiteral("连接后台超时")))
        return healthCause;
    return QStringLiteral("连接后台超时（%1 在 %2 秒内没有应答）")
        .arg(QString::fromStdString(origin))
        .arg((suspectMs() + checkMs()) / 1000.0);
}

OfficeLink::Settings OfficeLink::readSettings(const QString &iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    Settings settings;
    settings.url = ini.value(QStringLiteral("BackOffice/Url")).toString().trimmed();
    settings.certSha256 = ini.value(QStringLiteral("BackOffice/CertSha256")).toString().trimmed();
    bool ok = false;
    const int timeout = ini.value(QStringLiteral("BackOffice/TimeoutMs")).toInt(&ok);
    if (ok && timeout > 0)
        settings.timeoutMs = timeout;
    const int probe = ini.value(QStringLiteral("BackOffice/ProbeMs")).toInt(&ok);
    if (ok && probe > 0)
        settings.probeEveryMs = probe;
    settings.offline = ini.value(QStringLiteral("BackOffice/Offline"), false).toBool();
    settings.caFile = ini.value(QStringLiteral("BackOffice/CaFile")).toString().trimmed();
    settings.iniPath = iniPath;
    settings.urlLine = urlLineOf(iniPath);
    return settings;
}

OfficeLink::OfficeLink(const Settings &settings) : d(std::make_shared<Impl>())
{
    // A peer that hangs up during a TLS handshake (a relay or a port forward whose office has
    // stopped resets the connection with the hello unread) has the TLS library write its alert
    // to a dead socket: the write fails with EPIPE, and the signal that comes with it would end
    // the till on the spot. The failure is the link's to decide, so the signal is ignored.
    static std::once_flag brokenPipes;
    std::call_once(brokenPipes, [] { std::signal(SIGPIPE, SIG_IGN); });
    d->settings = settings;
    d->settings.probeEveryMs = qMax(50, settings.probeEveryMs);
    d->parse();
    if (!d->fault.isEmpty()) {
        qCritical() << "[BackOffice] settings refused, the back office is out of reach:" << d->fault;
        return;
    }
    if (!d->settings.offline) {
        Impl *impl = d.get();
        d->watcher = std::thread([impl] { impl->watch(); });
    }
}

OfficeLink::~OfficeLink()
{
    {
        std::lock_guard<std::mutex> lock(d->sessionMutex);
        d->sessionEnded = nullptr;
    }
    std::unique_lock<std::mutex> lock(d->mutex);
    d->stopping = true;
    d->owedLogin.clear();
    d->changed.notify_all();
    lock.unlock();
    if (d->watcher.joinable())
        d->watcher.join();
    // Requests still under way end by their own time-out; each holds what it needs of the link.
    lock.lock();
    d->changed.wait_for(lock, EndingWait, [this] { return d->inFlight == 0; });
}

QString OfficeLink::settingsFault() const
{
    return d->fault;
}

QString OfficeLink::post(const QString &service, const QString &method, const QString &jsonParams,
                         const QString &route)
{
    if (!d->fault.isEmpty())
        return failureText(d->fault);
    if (d->settings.offline)
        return failureText(QStringLiteral("网络连接失败，请检查网络"));

    const qint64 startMs = Impl::nowMs();
    quint64 startEpoch = 0;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        // Decided away: nothing goes, every caller hears so at once until a probe is answered.
        if (d->away || d->stopping)
            return QString();
        if (d->inFlight >= MostExchanges) {
            qWarning() << "back office request not sent: too many under way for" << route;
            return QString();
        }
        ++d->inFlight;
        startEpoch = d->epoch;
    }
    // The request is asked on a thread of its own, so that its caller can be told at once
    // when the link decides the office is away; a request let go so ends by its time-out.
    const auto exchange = std::make_shared<Impl::Exchange>();
    const std::shared_ptr<Impl> impl = d;
    std::thread([impl, exchange, service, method, jsonParams, route, startEpoch] {
        const QString text = impl->exchange(service, method, jsonParams, route, startEpoch);
        std::lock_guard<std::mutex> lock(impl->mutex);
        exchange->text = text;
        exchange->done = true;
        --impl->inFlight;
        impl->changed.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(d->mutex);
    while (!exchange->done && d->epoch == startEpoch && !d->stopping) {
        const qint64 now = Impl::nowMs();
        const qint64 suspect = d->suspectMs();
        const qint64 checkAt = qMax(startMs, d->lastAliveMs) + suspect;
        if (now < checkAt) {
            d->changed.wait_for(lock, std::chrono::milliseconds(checkAt - now));
            continue;
        }
        // Long unanswered, and nothing else heard of the office meanwhile: it is asked.
        if (!d->checking && !d->checkWanted) {
            d->checkWanted = true;
            d->changed.notify_all();
        }
        d->changed.wait_for(lock, std::chrono::milliseconds(suspect));
    }
    if (exchange->done)
        return exchange->text;
    qWarning() << "back office request let go, the office is away:" << route;
    return QString();
}

bool OfficeLink::reachable() const
{
    if (!d->fault.isEmpty() || d->settings.offline)
        return false;
    std::lock_guard<std::mutex> lock(d->mutex);
    return !d->away;
}

QString OfficeLink::whyUnreachable() const
{
    if (!d->fault.isEmpty())
        return d->fault;
    if (d->settings.offline)
        return QString();
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->away)
        return QString();
    return d->cause.isEmpty() ? QStringLiteral("无法连接后台服务，请检查网络") : d->cause;
}

int OfficeLink::decideMsecs() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return int(d->suspectMs() + d->checkMs());
}

void OfficeLink::setSessionEnded(std::function<void(const QString &message)> hook)
{
    std::lock_guard<std::mutex> lock(d->sessionMutex);
    d->sessionEnded = std::move(hook);
}

void OfficeLink::oweLogin(const QString &jsonParams)
{
    if (!d->fault.isEmpty() || d->settings.offline)
        return;
    {
        std::lock_guard<std::mutex> lock(d->sessionMutex);
        d->sessionEndSaid = false;
    }
    std::lock_guard<std::mutex> lock(d->mutex);
    d->owedLogin = jsonParams;
    // Sent with the probe's next answer; at once when the office is thought there.
    if (!d->away)
        d->nextProbeMs = 0;
    d->changed.notify_all();
}
