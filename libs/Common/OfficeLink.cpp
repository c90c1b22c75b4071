#include "OfficeLink.h"

#include <QDebug>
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

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A connection idle longer than this is not used again: the server lets an idle one go
// after a few seconds, and a request sent into one it is closing would be lost.
constexpr auto IdleLimit = std::chrono::milliseconds(1500);
// Connections kept open for the next requests (the GUI thread and a few workers post at once).
constexpr size_t KeptConnections = 8;

const char LoginService[] = "WSModule";
const char LoginMethod[] = "userLogin";

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString failureText(const QString &message)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("IsSuccess"), QStringLiteral("false")},
                                                       {QStringLiteral("Message"), message}})
                                 .toJson(QJsonDocument::Compact));
}

bool textOrBoolTrue(const QJsonValue &value)
{
    return (value.isString() && value.toString() == QLatin1String("true")) || (value.isBool() && value.toBool());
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
    };
    std::mutex keptMutex;
    std::vector<Kept> kept;

    std::atomic<qint64> downUntil{0};   // Clock, in ms since its epoch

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
    std::unique_ptr<httplib::Client> take();
    void giveBack(std::unique_ptr<httplib::Client> client);
    void markDown() { downUntil = nowMs() + DownMsecs; }
    void captureLogin(const std::string &body);
    void endSession(const std::string &body);
};

void OfficeLink::Impl::parse()
{
    const QUrl url(settings.url.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    if (!url.isValid() || host.isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fault = QStringLiteral("后台地址无效：%1").arg(settings.url);
        return;
    }
    // The login's password and token travel in the request: off this machine, encrypted.
    if (scheme == QLatin1String("http") && !isLoopbackHost(host)) {
        fault = QStringLiteral("后台地址须使用 https://（http:// 只用于本机）：%1").arg(settings.url);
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

std::unique_ptr<httplib::Client> OfficeLink::Impl::take()
{
    std::vector<Kept> stale;
    {
        std::lock_guard<std::mutex> lock(keptMutex);
        const auto now = Clock::now();
        while (!kept.empty()) {
            Kept last = std::move(kept.back());
            kept.pop_back();
            if (now - last.lastUsed < IdleLimit)
                return std::move(last.client);
            stale.push_back(std::move(last));
        }
    }
    auto client = std::make_unique<httplib::Client>(origin);
    const auto timeout = std::chrono::milliseconds(settings.timeoutMs);
    client->set_connection_timeout(timeout);
    client->set_read_timeout(timeout);
    client->set_write_timeout(timeout);
    client->set_keep_alive(true);
    // A request goes out as its headers and then its body: with Nagle's algorithm the body
    // waits for the server's delayed acknowledgement of the headers, some 40 ms a request.
    client->set_tcp_nodelay(true);
    if (secure && !pin.isEmpty()) {
        // httplib's own check (an authority and the host name) gives way to the pin's.
        client->enable_server_certificate_verification(false);
        SSL_CTX *context = client->ssl_context();
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_cert_verify_callback(context, checkPin, &pin);
    }
    return client;
}

void OfficeLink::Impl::giveBack(std::unique_ptr<httplib::Client> client)
{
    std::lock_guard<std::mutex> lock(keptMutex);
    if (kept.size() < KeptConnections)
        kept.push_back({std::move(client), Clock::now()});
}

void OfficeLink::Impl::captureLogin(const std::string &body)
{
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    if (!textOrBoolTrue(reply.value(QStringLiteral("IsSuccess"))))
        return;
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    const QString given = data.value(QStringLiteral("Token")).toString();
    if (given.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(sessionMutex);
    token = given.toStdString();
    tokenHeader = data.value(QStringLiteral("TokenHeader")).toString().toStdString();
    sessionEndSaid = false;
}

void OfficeLink::Impl::endSession(const std::string &body)
{
    QString message =
        QJsonDocument::fromJson(QByteArray::fromStdString(body)).object().value(QStringLiteral("Message")).toString();
    if (message.trimmed().isEmpty())
        message = QStringLiteral("登录已失效，请重新登录");
    std::function<void(const QString &)> hook;
    {
        std::lock_guard<std::mutex> lock(sessionMutex);
        // Before a login there is no session to end: what the till sends then (its usage log
        // from an earlier day) waits for the login, without taking the till anywhere.
        if (sessionEndSaid || token.empty())
            return;
        sessionEndSaid = true;
        hook = sessionEnded;
    }
    qWarning() << "the back office ended this till's session:" << message;
    if (hook)
        hook(message);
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
    settings.offline = ini.value(QStringLiteral("BackOffice/Offline"), false).toBool();
    return settings;
}

OfficeLink::OfficeLink(const Settings &settings) : d(new Impl)
{
    d->settings = settings;
    d->parse();
    if (!d->fault.isEmpty())
        qCritical() << "[BackOffice] settings refused, the back office is out of reach:" << d->fault;
}

OfficeLink::~OfficeLink() = default;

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
    // Just after a request got no answer, another would most likely wait as long for none.
    if (Impl::nowMs() < d->downUntil)
        return QString();

    httplib::Headers headers{{"X-Route", route.toStdString()}};
    bool inSession = false;
    {
        std::lock_guard<std::mutex> lock(d->sessionMutex);
        inSession = !d->token.empty() && !d->tokenHeader.empty();
        if (inSession)
            headers.emplace(d->tokenHeader, d->token);
    }
    const std::string path = d->prefix + '/' + QUrl::toPercentEncoding(service).toStdString() + '/'
                             + QUrl::toPercentEncoding(method).toStdString();
    std::unique_ptr<httplib::Client> client = d->take();
    const httplib::Result result = client->Post(path, headers, jsonParams.toStdString(), "application/json; charset=utf-8");
    if (!result) {
        qWarning() << "back office not reached:" << QString::fromStdString(httplib::to_string(result.error()))
                   << "for" << route;
        d->markDown();
        return QString();
    }
    const int status = result->status;
    const std::string &body = result->body;
    if (status == 401) {
        d->giveBack(std::move(client));
        // Before the first login there is no session to end: the login window's own requests
        // the office refuses without one (the usage log) go unanswered, and the cashier is
        // not sent back to the login she is at.
        if (inSession)
            d->endSession(body);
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
        d->markDown();
        return QString();
    }
    d->giveBack(std::move(client));
    if (status == 200 && service == QLatin1String(LoginService) && method == QLatin1String(LoginMethod))
        d->captureLogin(body);
    return QString::fromStdString(body);
}

bool OfficeLink::reachable() const
{
    return d->fault.isEmpty() && !d->settings.offline && Impl::nowMs() >= d->downUntil;
}

QString OfficeLink::whyUnreachable() const
{
    if (!d->fault.isEmpty())
        return d->fault;
    if (!d->settings.offline && Impl::nowMs() < d->downUntil)
        return QStringLiteral("无法连接后台服务，请检查网络");
    return QString();
}

void OfficeLink::setSessionEnded(std::function<void(const QString &message)> hook)
{
    std::lock_guard<std::mutex> lock(d->sessionMutex);
    d->sessionEnded = std::move(hook);
}
