#include "OfficeLink.h"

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

// The polls an idle till sends every few seconds. Each goes on a connection closed right
// after its answer: kept, it would hold one of the server's threads through the server's
// keep-alive wait (seconds, longer than this link reuses a connection), and a few hundred idle
// tills would queue every other till's request behind their idle connections.
bool isPoll(const QString &method)
{
    return method == QLatin1String("getLastDownloadTime") || method == QLatin1String("checkUpdateData");
}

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

// Set on the posting thread when the server showed a certificate other than the pinned one
// (the handshake then fails as any other would).
thread_local bool pinRefused = false;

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
    };
    std::mutex keptMutex;
    std::vector<Kept> kept;

    std::atomic<qint64> downUntil{0};   // Clock, in ms since its epoch
    mutable std::mutex causeMutex;
    QString cause;   // why the last request got no answer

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
    void noAnswer(const QString &why)
    {
        {
            std::lock_guard<std::mutex> lock(causeMutex);
            cause = why;
        }
        markDown();
    }
    QString causeOf(httplib::Error error, httplib::Client &client, qint64 elapsedMs) const;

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
    } else if (secure && !settings.caFile.isEmpty()) {
        client->set_ca_cert_path(QFile::encodeName(settings.caFile).toStdString());
    }
    return client;
}

QString OfficeLink::Impl::causeOf(httplib::Error error, httplib::Client &client, qint64 elapsedMs) const
{
    const QString at = QString::fromStdString(origin);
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
        return QStringLiteral("无法与后台建立加密连接（%1）").arg(at);
    case httplib::Error::ConnectionTimeout:
        return QStringLiteral("连接后台超时（%1）").arg(at);
    case httplib::Error::Read:
    case httplib::Error::Write:
        if (elapsedMs + 50 >= settings.timeoutMs)
            return QStringLiteral("连接后台超时（%1 在 %2 秒内没有应答）").arg(at).arg(settings.timeoutMs / 1000.0);
        return QStringLiteral("后台连接中断（%1）").arg(at);
    case httplib::Error::Connection:
        return QStringLiteral("无法连接后台服务（%1 无应答），请检查网络和后台服务").arg(at);
    default:
        return QStringLiteral("无法连接后台服务（%1），请检查网络").arg(at);
    }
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
    settings.caFile = ini.value(QStringLiteral("BackOffice/CaFile")).toString().trimmed();
    settings.iniPath = iniPath;
    settings.urlLine = urlLineOf(iniPath);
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
    const bool poll = isPoll(method);
    if (poll)
        headers.emplace("Connection", "close");
    std::unique_ptr<httplib::Client> client = d->take();
    pinRefused = false;
    const auto started = Clock::now();
    const httplib::Result result = client->Post(path, headers, jsonParams.toStdString(), "application/json; charset=utf-8");
    if (!result) {
        const qint64 elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        const QString cause = d->causeOf(result.error(), *client, elapsed);
        qWarning() << "back office not reached:" << QString::fromStdString(httplib::to_string(result.error()))
                   << "for" << route << "-" << cause;
        d->noAnswer(cause);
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
        d->noAnswer(status == 503 ? QStringLiteral("后台暂时无法应答，请稍后再试")
                                  : QStringLiteral("后台应答无法读取（HTTP %1），请确认 %2 是本系统的后台")
                                        .arg(status)
                                        .arg(d->whereUrl()));
        return QString();
    }
    if (!poll)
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
    if (!d->settings.offline && Impl::nowMs() < d->downUntil) {
        std::lock_guard<std::mutex> lock(d->causeMutex);
        return d->cause.isEmpty() ? QStringLiteral("无法连接后台服务，请检查网络") : d->cause;
    }
    return QString();
}

void OfficeLink::setSessionEnded(std::function<void(const QString &message)> hook)
{
    std::lock_guard<std::mutex> lock(d->sessionMutex);
    d->sessionEnded = std::move(hook);
}
