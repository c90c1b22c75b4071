#pragma once

// The server's front: HTTP(S) in, the office's answers out, and every resource a request can
// take bounded before it is spent.
//
// - A request is read whole before any thread of the books is given to it, by a few threads
//   that wait on every connection at once: a connection that sends half a request, or never
//   finishes its TLS handshake, holds a little memory and no thread. Its header (request line
//   included) is at most HeaderLimit bytes, its body at most BodyLimit however it is framed
//   (a length, chunks), and a compressed body is refused, never inflated. A request that does
//   not arrive whole within RequestDeadline of the moment the connection began to wait for it
//   is cut.
// - Tills (a request for a token the office took lately) go straight to the books' workers;
//   a till's poll the office answers from what it keeps in memory is answered on the
//   connection's own thread, without one (EmbeddedBackOffice::answerKept).
//   Strangers (no such token) share a bounded part of them (a FairLane), and their bodies a
//   bounded part of the memory; logins hash on a pool of their own (another FairLane, the
//   tills' addresses first, the others' on what the cores leave), outside the books' workers;
//   the health answer looks at the books on one thread of its own (HealthCheck). Beyond its
//   part a request is answered 503 at once.
// - Connections: see ConnectionGate.
//
// The wire is the tills': POST /{service}/{method} with X-Route and X-Auth-Token, GET /health,
// the office's statuses and failure envelopes, TLS 1.2 or 1.3 (TlsChecks), one log line a
// request.
#include <QString>

#include <signal.h>

class EmbeddedBackOffice;
class RequestLog;

namespace front {

struct Settings
{
    QString host;   // as given to --listen ("localhost" is 127.0.0.1)
    int port = 0;   // 0: any free one
    QString cert;   // HTTPS with this certificate and key; plain HTTP when empty
    QString key;
    int booksConnections = 8;
    bool postgres = false;
};

// What the server holds at most, whatever arrives.
inline constexpr int HeaderLimit = 16 * 1024;
inline constexpr int BodyLimit = 1024 * 1024;
// A stranger's body (no token: a login, a version check, a few hundred bytes) is at most
// this. A body that names a token the server did not take lately is read only once the
// office said whose the token is: a forged or ended one is refused unread, a live one's (a
// till after the server's restart) is read as its till's; one the books could not tell is
// read as a stranger's, up to BodyLimit. Strangers' bodies are counted as they arrive, and
// held until answered, against what one address and all strangers may hold.
inline constexpr int StrangerBodyLimit = 8 * 1024;
// A login has no token yet, and declares by key what its till still keeps (up to the
// office's 10,000 declared keys): a till that sold a busy day away from the office and was
// started again must still get in to send it. Counted as it arrives like every stranger's.
inline constexpr int LoginBodyLimit = 512 * 1024;
inline constexpr int StrangersBytesPerAddress = 2 * 1024 * 1024;
inline constexpr int StrangersBodyBytes = 16 * 1024 * 1024;
inline constexpr int RequestDeadlineMs = 10000;
// An answer whose reader takes nothing of it for this long is cut (what the system holds of
// it too).
inline constexpr int WriteStallMs = 2000;
// The bytes of answers not yet read by one asker (a till's token, a stranger's address: being
// written, or handed to the system and not yet taken), and by all: beyond, the asker's next
// requests are answered busy until its readers caught up.
inline constexpr qint64 AnswerBytesPerAsker = 8 * 1024 * 1024;
inline constexpr qint64 AnswerBytesInAll = 256 * 1024 * 1024;
// The connections one token keeps (its oldest idle one cut when it opens more).
inline constexpr int ConnectionsPerToken = 8;
// How long an idle kept connection waits for its next request: a stranger's holds a place the
// strangers share; a till's (its last request carried a live token) is within its token's
// share, and is kept past the idle selling window's polls, a few seconds apart, so that they
// cost no connection (and no handshake) each.
inline constexpr int KeepAliveMs = 3000;
inline constexpr int TillKeepAliveMs = 12000;
inline constexpr int RequestsPerConnection = 100;
inline constexpr int HealthWaitMs = 2000;
// The logins' password checks at once, and one thread more kept for the logins of addresses
// the store's tills are known at: together as many as the office hashes passwords at once
// (half the cores, at most 4). Each holds a connection to the books beside
// --books-connections, as does the health's look.
int loginThreads();

// Listens (saying on stderr why it cannot, with the system's cause), prints "listening on
// HOST:PORT", and serves until one of stopSignals (blocked in every thread by the caller)
// comes: the requests already taken are answered first. 0 when stopped by a signal (which
// is put in *stopSignal), else 1.
int serve(const Settings &settings, EmbeddedBackOffice &office, RequestLog &log, const sigset_t &stopSignals,
          int *stopSignal);

} // namespace front
