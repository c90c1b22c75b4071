#pragma once

#include "WireEnvelope.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

template <typename T>
struct TestSeam;

// The back office the program runs against when no remote one is configured: it answers
// every broker request (service, method and route must match a known request, see
// BoCatalogue.h; service + method choose the answer) from its own
// SQLite database "backoffice.db" in the given folder, seeded once with a demo store.
//
// post() is safe to call from several threads at once. A failure of the back office's own
// storage is answered with an empty text (no answer), never with a refusal (storageFault
// says why); books that
// could not be opened at the start are answered as an office out of reach (see
// unreachableReason).
class EmbeddedBackOffice
{
public:
    // When the folder has no database yet and seedFile names one (a copy of a freshly
    // seeded database, built with the program), the new database starts as a copy of it;
    // otherwise the demo stores are created here. Books of an earlier release are brought up
    // to date here, which can take a while on a store's years of documents: upgrading, when
    // given, is called (on this thread) just before that starts, so the program can say so.
    explicit EmbeddedBackOffice(const QString &dataDir, const QString &seedFile = QString(),
                                const std::function<void()> &upgrading = {});
    // The books in one SQLite file of any name, as the back-office server keeps them (a
    // till's own "backoffice.db" can be given, so a store that grows keeps its books). The
    // office takes them for itself first (bo::BooksLock): books another process holds are not
    // read nor written, and the office says who holds them (unopenedCause). A till's own
    // office waits for the copy of the program it replaces to let go of them.
    struct BooksFile
    {
        QString path;
        int lockWaitMs = 0;
    };
    explicit EmbeddedBackOffice(const BooksFile &books, const QString &seedFile = QString(),
                                const std::function<void()> &upgrading = {});
    // The books in a PostgreSQL database, as a chain's office keeps them: any number of
    // server processes may serve the same database at once and book as one office. An empty
    // database gets the schema and the demo stores. conninfo is libpq's connection text
    // ("host=… port=… dbname=… user=…"); folder keeps what the office makes on disk (the
    // stores' payment pictures). One office at a time brings the database up to date (or makes
    // the books in an empty one): another starting meanwhile waits for it, and says so.
    struct Postgres
    {
        QString conninfo;
        QString folder;
    };
    explicit EmbeddedBackOffice(const Postgres &books, const std::function<void()> &upgrading = {});
    ~EmbeddedBackOffice();

    // The header a till sends its login's token in (the login hands its name out as
    // "TokenHeader").
    static const char *const TokenHeaderName;

    // One request that came from a till over the network. Unlike post(), which answers the
    // program it runs in, this trusts nothing: apart from the login and what the login window
    // asks before one, the request must carry a live token of a login at this office, and
    // every store, account set, device and user it names must be the token's.
    struct Served
    {
        int status = 200;   // 200 answered (refusals included), 400 malformed or unknown request,
                            // 401 no live token or not the token's store, 503 the books are not
                            // open or their storage failed (nothing was booked)
        QString body;       // the reply text post() would give, or a failure envelope saying why
        QString till;       // the device the token names, for the server's log; empty before a login
        // What the answer came to, for the server's log and its gate, so that no door reads
        // the body again: NotReached where the books gave no answer (status 503).
        wire::Outcome outcome = wire::Outcome::Refused;
        QString token;      // the token a login that was let in hands out
    };
    Served serve(const QString &service, const QString &method, const QByteArray &body, const QString &route,
                 const QString &token);
    // The same, from the till at network address peer (as the server's connection names it):
    // wrong passwords slow the address that sends them, not the account everywhere.
    Served serve(const QString &service, const QString &method, const QByteArray &body, const QString &route,
                 const QString &token, const QString &peer);

    // What a connection keeps of a poll answerKept answered it. An idle till asks the same two
    // things over and over, and its store's account sets change seldom: the same request again
    // (the caller's to tell: the same token, route and body), while the login and the account
    // sets are kept as they were, is answered as then without the token's digest, the
    // request's parse and the reply's JSON made again (a third of what a poll cost the
    // program). A connection's own, used on its thread alone.
    struct KeptAnswer
    {
        QString tokenHash;     // empty: nothing kept
        QString store, device, user;   // whose login it answered
        quint64 accountSets = 0;   // which keeping of the store's account sets it was made of
        Served served;
    };
    // A till's poll answered from what the office keeps in memory (PostgreSQL books whose
    // notices it listens for, SQLite books it holds: the token's login, its store's account
    // sets), on the calling thread without a connection to the books: true with *served (as
    // serve() would answer it) where it could be, false where the request is serve()'s to
    // answer (any other request, a login or account sets not kept, a login's first request,
    // whose address is marked at once, a request refused). *kept (where given): the answer as
    // a connection keeps it to answer the same request again (emptied where it answers nothing).
    bool answerKept(const QString &service, const QString &method, const QByteArray &body, const QString &route,
                    const QString &token, const QString &peer, Served *served, KeptAnswer *kept = nullptr);
    // The same request as kept's again, from peer: true with *served where kept still stands,
    // false where it does not (the request then goes answerKept's or serve()'s way).
    bool answerKeptAgain(const KeptAnswer &kept, const QString &peer, Served *served);
    // Marks in the books the logins' uses noted since the last time (a till's login is marked
    // used a minute at most after its last mark, all of them in one transaction): a server
    // calls it every few seconds, on a thread that may wait for the books. A request that
    // reads the books writes those noted some seconds ago as well, and close() all of them.
    void writeLoginUses();

    // Whether token names a login this office answers, before the request's body is read: 200
    // a live one, 401 none (its request would be refused for it whatever it sends), 503 the
    // books cannot tell now. A server's front asks it for a stranger's token before it reads
    // a body the office would refuse unread. *why (where given): what the office says the
    // cashier of a refusal (a login ended, idle, its till retired), as serve() would.
    int admits(const QString &token, const QString &peer, QString *why = nullptr);

    QString post(const QString &service, const QString &method, const QString &jsonParams,
                 const QString &route);

    // A back office that cannot be reached answers every request with a failure, as a
    // counter whose network is down sees it, and the broker's network check reports it
    // (set by the installation setting [BackOffice] Offline=true, or by a test).
    void setReachable(bool reachable);
    bool isReachable() const;

    // A back office whose books could not be opened or brought up to date at its start (a
    // file that does not open, an upgrade that failed, books of a newer release) answers
    // every request with a failure that says so and is never reachable. The text for the
    // cashier ("后台数据无法打开：" and the cause); empty while the books are open.
    QString unreachableReason() const;
    // Why the last request of the calling thread got no answer from the books, for the
    // cashier ("后台数据被其他程序锁定：backoffice.db" while another program holds them); empty
    // when it got one.
    QString storageFault() const;
    // The same cause in the words of the server's command line and its operator (English);
    // empty while the books are open.
    QString unopenedCause() const;

    // Whether this office made the books as it opened them (a SQLite file that was not there,
    // a PostgreSQL database that held none), rather than finding them.
    bool madeBooks() const;

    // Whether the books answer a read now, on a connection opened for the look and closed
    // after it: empty when they do, else why not. Reads nothing of any store (a monitor's
    // question).
    QString booksAnswer();

    // A server's own mark of how far it served these books, kept in markPath outside them
    // (bo::ServedMark): books found behind it came back from a copy, and every store's running
    // numbers move past any the office handed out since, before the first request. The log's
    // line saying so; empty where the books are as served. Kept up to date while the office
    // serves, and at its end.
    QString keepServedMark(const QString &markPath);

    // Lets go of the books, a SQLite file's lock with them (they are opened again, and taken
    // again where no other program took them meanwhile, by the next request).
    void close();
    // The books as bo::Connection opens them: a SQLite file's path, or, for PostgreSQL books,
    // bo::PostgresPrefix and the connection text.
    QString databasePath() const;

private:
    void open(const std::function<void()> &upgrading);
    // Every answer from now on comes msecs late (0: at once), as from a slow or distant
    // back office; the tests and the program's test build set it through their TestSeam.
    void setAnswerDelay(int msecs);
    friend struct TestSeam<EmbeddedBackOffice>;

    struct Impl;
    std::unique_ptr<Impl> d;
};
