#pragma once

#include <QString>
#include <functional>
#include <memory>

// The till's link to a back office served over the network (backoffice-server): the
// broker's channel when the installation's cashier.ini names one:
//
//   [BackOffice]
//   Url=https://office.example:8443    http:// only to this machine (a loopback host)
//   CertSha256=<hex>                   the SHA-256 of the server's certificate (DER), for
//                                      a certificate no system authority signed
//   TimeoutMs=10000                    connect, read and write, each
//   CaFile=/etc/ssl/store-ca.pem       an authority of the store's own, besides the system's
//
// post() is synchronous and safe from any thread. Its answer means what the embedded
// office's means: the reply text, a refusal included; empty text when no answer came (the
// office out of reach, a time-out, a server fault, an unreadable reply), so that the
// ledger keeps a settled document and sends it again later.
class OfficeLink
{
public:
    struct Settings
    {
        QString url;
        QString certSha256;
        int timeoutMs = 10000;
        bool offline = false;   // [BackOffice] Offline: run as if the network were down
        QString caFile;
        // Where the address was read from, so that a wrong one is named with its line.
        QString iniPath;
        int urlLine = 0;
    };
    // The [BackOffice] settings of the cashier.ini at iniPath.
    static Settings readSettings(const QString &iniPath);

    explicit OfficeLink(const Settings &settings);
    ~OfficeLink();
    OfficeLink(const OfficeLink &) = delete;
    OfficeLink &operator=(const OfficeLink &) = delete;

    // Why the settings cannot be used (an http:// address off this machine, a pin that is
    // no SHA-256...); empty when they can. A link with such settings never sends anything.
    QString settingsFault() const;

    QString post(const QString &service, const QString &method, const QString &jsonParams, const QString &route);

    // False while the settings cannot be used, and for a short while after a request got
    // no answer (then true again, so the ledger's next round tries).
    bool reachable() const;
    // What the counter says while the office is out of reach; empty while it is not. After a
    // request that got no answer, its cause in the cashier's words: the address in
    // cashier.ini, a certificate that is not the pinned one or names another host, a time-out,
    // nobody answering at the address.
    QString whyUnreachable() const;

    // Called when the office says the login's session is over (HTTP 401): once per login,
    // on the thread that posted, with the office's message; never before the first login. The request itself answers
    // empty text, as one that got no answer: a kept document stays kept.
    void setSessionEnded(std::function<void(const QString &message)> hook);

    // How long the office counts as out of reach after a request got no answer.
    static constexpr int DownMsecs = 2000;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
