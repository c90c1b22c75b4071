#include "TlsChecks.h"

#include <QDateTime>
#include <QFile>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace tls {

namespace {

QString dateText(const ASN1_TIME *time)
{
    struct tm parts = {};
    if (ASN1_TIME_to_tm(time, &parts) != 1)
        return QStringLiteral("?");
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC)
        .toString(Qt::ISODate);
}

} // namespace

QString refusal(const QString &certFile, const QString &keyFile)
{
    struct stat keyStat = {};
    if (::stat(QFile::encodeName(keyFile).constData(), &keyStat) == 0 && (keyStat.st_mode & S_IRWXO))
        return QStringLiteral("the key %1 can be read by every user of this machine: chmod o-rwx it (600 is best)")
            .arg(keyFile);
    std::FILE *file = std::fopen(QFile::encodeName(certFile).constData(), "r");
    if (!file)
        return QString();   // the library's own load says it cannot be used
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_X509(file, nullptr, nullptr, nullptr), &X509_free);
    std::fclose(file);
    if (!cert)
        return QString();
    if (X509_cmp_current_time(X509_get0_notAfter(cert.get())) <= 0)
        return QStringLiteral("the certificate %1 expired on %2: a till refuses it")
            .arg(certFile, dateText(X509_get0_notAfter(cert.get())));
    if (X509_cmp_current_time(X509_get0_notBefore(cert.get())) >= 0)
        return QStringLiteral("the certificate %1 is valid from %2 only: a till refuses it")
            .arg(certFile, dateText(X509_get0_notBefore(cert.get())));
    return QString();
}

bool harden(SSL_CTX *context)
{
    if (!context)
        return false;
    if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1)
        return false;
    // TLS 1.3's own suites all do both.
    return SSL_CTX_set_cipher_list(context, "ECDHE+AESGCM:ECDHE+CHACHA20:DHE+AESGCM:DHE+CHACHA20:!aNULL:!eNULL") == 1;
}

} // namespace tls
