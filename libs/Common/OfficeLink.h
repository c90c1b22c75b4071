#pragma once

#include "WireRequests.h"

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
//   ProbeMs=2000                       how often the office is asked whether it is back
//
// post() is synchronous and safe from any thread. Its answer means what the embedded
// office's means: the reply text, a refusal included; empty text when no answer came (the
// office out of reach, a time-out, a server fault, an unreadable reply), so that the
// ledger keeps a settled document and sends it again later.
//
// The link decides once that its office is away, and then says so to every caller at once
// until it is back: a request refused, broken off or answered by something else than the
// office decides it at once; a request the office does not answer decides it within the
// time to decide (decideMsecs(): a request unanswered for a moment, with no other sign of
// the office meanwhile, has the link ask the office's health on a new connection, and no
// answer to that decides), every caller then waiting is answered "no answer" at once, and
// while the office is away nothing is sent: a post answers at once. A probe in the
// background asks the office's health every ProbeMs; its first answer brings the link back.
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
        int probeEveryMs = DefaultProbeMsecs;
    };
    // How often, by default, a link whose office is away asks whether it is back.
    static constexpr int DefaultProbeMsecs = 2000;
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
    QString post(const wire::KnownRequest &request, const QString &jsonParams)
    {
        return post(QLatin1String(request.service), QLatin1String(request.method), jsonParams,
                    QLatin1String(request.route));
    }

    // False while the settings cannot be used, and from the moment the link decided its
    // office is away until a probe gets its answer.
    bool reachable() const;
    // What the counter says while the office is out of reach; empty while it is not. Its
    // cause in the cashier's words: the address in cashier.ini, a certificate that is not the
    // pinned one or names another host, a time-out (an office that hangs, a link that drops
    // everything), nobody answering at the address.
    QString whyUnreachable() const;

    // The longest a request waits for an office that has stopped answering before the link
    // decides it is away (with the link's current round trip; TimeoutMs bounds it).
    int decideMsecs() const;

    // Called when the office says the login's session is over (HTTP 401): once per login,
    // on the thread that posted, with the office's message; never before the first login. The request itself answers
    // empty text, as one that got no answer: a kept document stays kept. Also called, on the
    // probe's thread, when the office refuses the login the till owed it (see oweLogin).
    void setSessionEnded(std::function<void(const QString &message)> hook);

    // The till let a cashier in without the office (its offline login): the login's request
    // (the parameters of "WSModule/userLogin") is sent once the office answers again, before
    // anything else goes, and its session is the one the till's requests carry from then
    // on. Kept in memory only, and forgotten once sent or when a login gets through.
    void oweLogin(const QString &jsonParams);

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};
