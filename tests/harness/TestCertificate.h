#pragma once

// Certificates for the servers tests start over HTTPS.
#include <QFileDevice>
#include <QString>

inline const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A self-signed RSA certificate for commonName, valid from fromDays to untilDays days from
// now, and its key; the key file gets keyPermissions.
bool makeCertificate(const QString &certFile, const QString &keyFile, const QString &commonName, long fromDays,
                     long untilDays, QFileDevice::Permissions keyPermissions);

// The SHA-256 of a PEM certificate file's DER, as a till's pin names it.
QString pinOf(const QString &certFile);
