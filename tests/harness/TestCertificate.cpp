#include "TestCertificate.h"

#include <QByteArray>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>

bool makeCertificate(const QString &certFile, const QString &keyFile, const QString &commonName, long fromDays,
                     long untilDays, QFileDevice::Permissions keyPermissions)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), &EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    if (!key || !cert)
        return false;
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), fromDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), untilDays * 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return false;
    std::FILE *out = std::fopen(QFile::encodeName(certFile).constData(), "w");
    if (!out)
        return false;
    const bool certWritten = PEM_write_X509(out, cert.get()) == 1;
    std::fclose(out);
    QFile(keyFile).remove();
    out = std::fopen(QFile::encodeName(keyFile).constData(), "w");
    if (!out)
        return false;
    const bool keyWritten = PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(out);
    return certWritten && keyWritten && QFile::setPermissions(keyFile, keyPermissions);
}

QString pinOf(const QString &certFile)
{
    std::FILE *in = std::fopen(QFile::encodeName(certFile).constData(), "r");
    if (!in)
        return QString();
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_X509(in, nullptr, nullptr, nullptr), &X509_free);
    std::fclose(in);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!cert || X509_digest(cert.get(), EVP_sha256(), digest, &length) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}
