// Connections, locking and dispatch of the embedded back office.
//
// Each calling thread gets its own connection to the books (a Qt SQL connection belongs to
// the thread that opened it). A SQLite file runs in WAL mode, so look-ups on one thread never
// wait for another; requests that write run inside a single transaction, on SQLite one at a
// time (an in-process mutex: the engine's one writer). On PostgreSQL no mutex of the process:
// a writing request takes the books' own lock of its store, so that every office process over
// the books books a store's documents one after another and different stores' side by side,
// each on its own thread and connection (see bo::Connection::begin). close() waits for running
// requests, then drops every connection.
#include "EmbeddedBackOffice.h"

#include "BoBooking.h"
#include "BoBooksLock.h"
#include "BoServedMark.h"
#include "BoCatalogue.h"
#include "BoChangeNotices.h"
#include "BoDatabase.h"
#include "BoQrPicture.h"
#include "BoSaveTimes.h"
#include "BoRoutes.h"
#include "BoSchema.h"
#include "BoSessions.h"
#include "BoStoreTurns.h"
#include "BoThreadConnections.h"
#include "WireEnvelope.h"
#include "WireRequests.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace {

QAtomicInteger<quint64> instanceCounter;

QString key(const QString &service, const QString &method)
{
    return service + QLatin1Char('/') + method;
}

QString replyText(const QJsonObject &reply)
{
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

constexpr char LoopbackPeer[] = "127.0.0.1";

using wire::failureText;

} // namespace

struct EmbeddedBackOffice::Impl
{
    QString path;      // the books, as bo::Connection takes them
    QString dataDir;   // the office's own folder (its pictures; a SQLite file's books too)
    quint64 instance = 0;
    QAtomicInteger<int> reachable = 1;
    // Why the books could not be opened or brought up to date; empty when they were. Set
    // once, in the constructor, before any request.
    QString booksFault;
    QString booksFaultInEnglish;   // the same, in the words of the server's command line
    bool made = false;   // this office made the books as it opened them
    // A SQLite file's books taken for this office (null for PostgreSQL books, and between
    // close() and the next request). Under booksLockMutex once the office is open.
    std::shared_ptr<bo::BooksLock> booksLock;
    // A server's mark of how far it served the books (null in a till's own office).
    std::unique_ptr<bo::ServedMark> servedMark;

    // Requests hold it for reading; close() and the destructor for writing.
    std::shared_mutex lifeLock;

    bo::ThreadConnections connections{QStringLiteral("backoffice")};
    // Taking the books again after close() (booksLock), one thread at a time.
    std::mutex booksLockMutex;

    // SQLite's one writer (PostgreSQL's writers take the books' own locks instead).
    std::mutex writeMutex;
    // PostgreSQL: a store's writers of this office, one at a time at the books' lock.
    bo::StoreTurns storeTurns;
    // Where a till's documents spend their time in this office (written out at its end where
    // BO_SAVE_TIMES_FILE names a file: a load run's reading).
    bo::SaveTimes saveTimes;
    struct DocumentTimes
    {
        std::array<qint64, bo::SaveTimes::PhaseCount> micros{};
        bool document = false;   // a till's writing request, decided
    };
    // What the office keeps of the books for the tills' polls and tokens (PostgreSQL's books
    // tell it what changed; SQLite books are its alone while it holds their lock, and it tells
    // it itself). Made once the books are open, never replaced.
    std::shared_ptr<bo::ChangeNotices> notices;
    bool onPostgres() const { return path.startsWith(QLatin1String(bo::PostgresPrefix)); }
    QHash<QString, bo::Route> routes;

    // The test switch for a slow back office: every answer waits this long first. The
    // wait ends early when the back office is destroyed.
    QAtomicInt answerDelay = 0;
    std::mutex delayMutex;
    std::condition_variable delayWake;
    bool ending = false;

    void delayAnswer();

    bo::Connection &connection();
    // Writes the logins' uses taken from those noted (ChangeNotices::takeUses) in one
    // transaction; those it could not write wait for the next time.
    void writeUses(bo::Connection &db, const QHash<QString, bo::ChangeNotices::Use> &uses);
    // After a fault of the books' storage: true when this thread's connection no longer
    // answers (the database restarted under it), which is then let go so that the next use
    // opens a new one; false when the connection is sound and the fault was the request's.
    bool renewIfBroken();
    QString dispatch(const QString &service, const QString &method, const QString &jsonParams,
                     const QString &route);
    const bo::Route *find(const QString &service, const QString &method, const QString &route,
                          QString *wrong) const;
    static bool parse(const QByteArray &text, QJsonObject *params);
    // The reply text (empty where the books gave no answer); what it came to into served.
    QString respond(const bo::Route &entry, const QJsonObject &params, const QString &route,
                   const bo::Caller *caller, const QString &peer, bool overNetwork, Served *served = nullptr,
                   DocumentTimes *times = nullptr);
    // The reply text of an answer, in its request's form; what it came to into served.
    static QString replyOf(const bo::Route &entry, const bo::Answer &answer, Served *served);
    // Whether a till's poll may be answered from what the office keeps now: the books open and
    // listened to, no answer held back, the served mark's look not due (the poll that takes it
    // goes the books' way).
    bool answersFromKept();
    // The login of a token's digest as kept, where a poll from peer may be answered from it: a
    // till's own (not a retired till's delivery), its address marked already.
    bool keptLogin(const QString &tokenHash, const QString &peer, bo::ChangeNotices::Login *kept);
    // A kept login's use noted where its mark is due.
    void noteUse(const QString &tokenHash, const bo::ChangeNotices::Login &kept, const QString &peer);
    bo::StoreTurns::Turn beginWriting(bo::Connection &db, const bo::Context &context, bo::StoreLock when);
    // What the office wrote, known to what it keeps at once (the books' notice follows).
    void wrote(const bo::Route &entry, const bo::Context &context);
    // The login a token names, then the request's body read into *params and checked against
    // it: 200 when it may be answered, else 401 with the message for the cashier (400 when the
    // body cannot be read). A body is read only for a live login: a request with no token, or
    // an unknown one, costs the office a look-up, never a parse of what it sent.
    int admit(const QString &token, const QString &peer, const QByteArray &body, QJsonObject *params,
              bo::Caller *caller, QString *message);
};

namespace {

// The window's thread waits this long for books another program holds, then the counter
// goes on and keeps what it settled: a longer wait would freeze the counter. Other threads
// (the kept bills' rounds) wait the connection's usual time.
constexpr int WindowThreadBusyMs = 250;

} // namespace

bo::Connection &EmbeddedBackOffice::Impl::connection()
{
    return connections.ofThisThread([this](const QString &name) {
        // Books let go of by close() are taken again with the first connection after it, where
        // no other program took them meanwhile (this office opened them once: it goes on with
        // them).
        {
            std::lock_guard<std::mutex> lock(booksLockMutex);
            if (!booksLock && booksFault.isEmpty() && bo::engineOf(path) == bo::Engine::SQLite
                && !QFileInfo(path).isDir()) {
                QString held;
                booksLock = bo::BooksLock::take(path, 0, &held);
                if (!booksLock)
                    qWarning() << "the books were taken again without their lock:" << held;
                else if (notices)
                    notices->keepWhileHeld(booksLock);
            }
        }
        auto created = std::make_shared<bo::Connection>(name, path);
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread() && created->isOpen()
            && !path.startsWith(QLatin1String(bo::PostgresPrefix))) {
            try {
                created->run(QStringLiteral("PRAGMA busy_timeout = %1").arg(WindowThreadBusyMs));
            } catch (const bo::DbFault &fault) {
                qWarning() << "the window's wait for the books not set:" << fault.what;
            }
        }
        return created;
    });
}

bool EmbeddedBackOffice::Impl::renewIfBroken()
{
    const std::shared_ptr<bo::Connection> current = connections.kept();
    if (!current || current->isAlive())
        return false;
    qWarning() << "the connection to the books broke; a new one is opened";
    connections.dropThisThread();
    return true;
}

void EmbeddedBackOffice::Impl::delayAnswer()
{
    const int delay = answerDelay.loadAcquire();
    if (delay <= 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
    std::unique_lock<std::mutex> lock(delayMutex);
    delayWake.wait_until(lock, deadline, [this] { return ending; });
}

const bo::Route *EmbeddedBackOffice::Impl::find(const QString &service, const QString &method,
                                                const QString &route, QString *wrong) const
{
    // Service, method and route must name one request the program sends: a misspelt
    // text is refused with what was wrong, never answered by a near match.
    *wrong = bo::checkRequest(service, method, route);
    if (!wrong->isEmpty()) {
        qCritical() << "refused:" << *wrong;
        return nullptr;
    }
    const auto found = routes.constFind(key(service, method));
    if (found == routes.constEnd()) {
        *wrong = QStringLiteral("unknown request: %1/%2 (%3)").arg(service, method, route);
        return nullptr;
    }
    return &*found;
}

namespace {

// A NUL character in a text, anywhere in a request's parameters (a key, a name, in a list).
bool holdsNul(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().contains(QChar(0));
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::any_of(array.begin(), array.end(), [](const QJsonValue &v) { return holdsNul(v); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (it.key().contains(QChar(0)) || holdsNul(it.value()))
                return true;
    }
    return false;
}

} // namespace

bool EmbeddedBackOffice::Impl::parse(const QByteArray &text, QJsonObject *params)
{
    if (text.trimmed().isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (!doc.isObject())
        return false;
    // No till sends a NUL. PostgreSQL books keep none in a text, and one kept inside a
    // document's JSON ("\u0000") would leave every later reading of that table as JSON
    // failing there: a request holding one is refused as unreadable, on either engine (SQLite
    // books move to PostgreSQL).
    const bool mayHoldNul = text.contains('\0') || text.contains("\\u0000");
    if (mayHoldNul && holdsNul(doc.object()))
        return false;
    *params = doc.object();
    return true;
}

QString EmbeddedBackOffice::Impl::dispatch(const QString &service, const QString &method,
                                           const QString &jsonParams, const QString &route)
{
    QString wrong;
    const bo::Route *entry = find(service, method, route, &wrong);
    if (!entry)
        return failureText(wrong);
    QJsonObject params;
    if (!parse(jsonParams.toUtf8(), &params))
        return failureText(QStringLiteral("参数格式错误"));
    // The till the office runs in asks from its own machine.
    return respond(*entry, params, route, nullptr, QString::fromLatin1(LoopbackPeer), false);
}

namespace {

// The cause of the last request on this thread that the books did not answer.
thread_local QString lastStorageFault;

// A file another program holds (a backup, a tool looking into it) answers "locked" once the
// wait for it is over.
QString storageFaultText(const QString &fault, const QString &books)
{
    const QString name = books.startsWith(QLatin1String(bo::PostgresPrefix)) ? QStringLiteral("PostgreSQL")
                                                                              : QFileInfo(books).fileName();
    if (fault.contains(QLatin1String("locked"), Qt::CaseInsensitive)
        || fault.contains(QLatin1String("busy"), Qt::CaseInsensitive)
        || fault.contains(QLatin1String("lock timeout"), Qt::CaseInsensitive))
        return QStringLiteral("后台数据被其他程序锁定：") + name;
    return QStringLiteral("后台数据无法读写：") + name;
}

} // namespace

bo::StoreTurns::Turn EmbeddedBackOffice::Impl::beginWriting(bo::Connection &db, const bo::Context &context,
                                                             bo::StoreLock when)
{
    // Whom a writing request waits for follows the rows it may touch. A till's request: its
    // token's store's, every statement of its answer kept to that store by construction. A
    // login over the network (no token yet): its till's own device and session rows, which
    // their keys keep; it waits only for the whole chain's writer (an operator retiring the
    // till). The program the office runs in (one till of one store, on its own books): the
    // whole books, as it names what it likes.
    // On PostgreSQL a store's writers of this office queue here first, each to its commit:
    // the books' lock of a store sees one connection a server at most, and what one of them
    // read is changed meanwhile only by another server's writer.
    bo::StoreTurns::Turn turn;
    if (context.caller) {
        if (onPostgres())
            turn = storeTurns.take(context.caller->contactId);
        db.beginStore(context.caller->contactId, when);
    } else if (context.overNetwork) {
        db.beginStore(QString());
    } else {
        db.begin();
    }
    return turn;
}

void EmbeddedBackOffice::Impl::wrote(const bo::Route &entry, const bo::Context &context)
{
    if (!notices)
        return;
    if (context.endedLogins || !context.caller)
        notices->loginsEnded();
    // A counter's document moves no row the selling window's polls read (a member's stored
    // value is not kept by the tills), only the stock in the catalogue copy's; anything else of
    // the store may have.
    if (!context.caller)
        notices->storeChanged(QString());
    else if (!bo::deliveryRoute(QLatin1String(entry.service), QLatin1String(entry.method)))
        notices->storeChanged(context.caller->contactId);
    else
        notices->storeChanged(context.caller->contactId, QLatin1String(bo::ChangeNotices::CatalogueHead));
}

QString EmbeddedBackOffice::Impl::respond(const bo::Route &entry, const QJsonObject &params, const QString &route,
                                         const bo::Caller *caller, const QString &peer, bool overNetwork,
                                         Served *served, DocumentTimes *times)
{
    bo::Answer answer;
    bool faulted = false;
    DocumentTimes untimed;
    DocumentTimes &timed = times ? *times : untimed;
    auto &phase = timed.micros;
    bo::PhaseClock clock;
    {
        std::shared_lock<std::shared_mutex> life(lifeLock);
        delayAnswer();
        bo::Connection &db = connection();
        bo::Context context{db, params, dataDir, caller, peer, overNetwork, QString()};
        context.notices = notices.get();
        // Held for SQLite's one writer; on PostgreSQL a mutex no one else takes (the books' own
        // locks order the writers), so that "owns the lock" still says "in a transaction".
        std::mutex unshared;
        std::unique_lock<std::mutex> writing(onPostgres() ? unshared : writeMutex, std::defer_lock);
        // Let go of after the rollback, whichever way the transaction ends.
        bo::StoreTurns::Turn turn;
        try {
            // Nothing slow runs inside the writers' lock, which every server over the same
            // PostgreSQL books shares: the route's slow check comes first, outside it.
            if (entry.before)
                answer = entry.before(context);
            const bool checked = !entry.before || answer.success;
            if (checked && entry.writes) {
                phase[bo::SaveTimes::Admit] += clock.lap();
                writing.lock();
                // The store's lock is taken with the first write, so that it is held for the
                // database's time alone; a document whose reads another server's writer
                // changed before then is decided again, the lock held from its start.
                bool decided = false;
                for (bo::StoreLock when : {bo::StoreLock::WithFirstWrite, bo::StoreLock::AtOnce}) {
                    if (decided)
                        break;
                    bo::Context attempt = context;
                    try {
                        turn = beginWriting(db, attempt, when);
                        phase[bo::SaveTimes::Turn] += clock.lap();
                        const qint64 readBefore = db.readWaitMicros(), writeBefore = db.writeWaitMicros();
                        answer = entry.handler(attempt);
                        if (answer.success)
                            db.commit();
                        else
                            db.rollback();
                        const qint64 read = db.readWaitMicros() - readBefore, write = db.writeWaitMicros() - writeBefore;
                        phase[bo::SaveTimes::Read] += read;
                        phase[bo::SaveTimes::Write] += write;
                        phase[bo::SaveTimes::Decide] += clock.lap() - read - write;
                        if (answer.success)
                            wrote(entry, attempt);
                        decided = true;
                    } catch (const bo::StaleRead &) {
                        db.rollback();
                        turn = bo::StoreTurns::Turn();
                        phase[bo::SaveTimes::Again] += clock.lap();
                    }
                }
                timed.document = decided && caller;
            } else if (checked) {
                answer = entry.handler(context);
            }
        } catch (const bo::Refusal &refusal) {
            if (writing.owns_lock())
                db.rollback();
            answer = bo::Answer::fail(refusal.message);
        } catch (const bo::DbFault &fault) {
            if (writing.owns_lock())
                db.rollback();
            qCritical() << "back-office fault in" << route
                        << fault.what;
            faulted = true;
            lastStorageFault = storageFaultText(fault.what, path);
        } catch (...) {
            // Whatever else escapes must not leave a transaction open for the next writer.
            if (writing.owns_lock())
                db.rollback();
            throw;
        }
    }

    // A fault of the back office's own storage (a locked or broken file) says nothing about
    // the request: it is answered as no answer at all, which every poster takes for "not
    // reached" and sends again later, never as a refusal that would drop a settled document.
    if (faulted)
        return QString();

    const QString text = replyOf(entry, answer, served);
    phase[bo::SaveTimes::Answer] += clock.lap();
    return text;
}

QString EmbeddedBackOffice::Impl::replyOf(const bo::Route &entry, const bo::Answer &answer, Served *served)
{
    if (served) {
        served->outcome = wire::outcomeOf(QLatin1String(entry.method), answer.success, answer.data, answer.message);
        if (answer.success && QLatin1String(entry.service) == QLatin1String(StandIn::Service)
            && QLatin1String(entry.method) == QLatin1String(StandIn::Login.method))
            served->token = answer.data.toObject().value(QLatin1String(wire::TokenKey)).toString();
    }
    return replyText(
        wire::envelope(answer.success, entry.form == bo::SuccessForm::Boolean, answer.data, answer.message));
}

namespace {

// A copy under a name of its own, then renamed into place: a second back office starting
// at the same moment finds either no file or the whole seed, never half of it. The copy is
// not flushed to the disk (QFile::copy would be): the data is the demo stores, which the
// seed file still holds, and waiting for the disk would delay the first login window
// noticeably on a busy machine.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The books hold a store's members, takings and tills: the file, and the files SQLite keeps
// beside it, are readable by their owner alone. New books are made so before anything is
// written into them (SQLite gives its -wal and -shm files the mode of the books).
void keepToOwner(const QString &path)
{
    QFile made(path);
    if (made.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        made.setPermissions(OwnerOnly);
        made.close();
    }
    for (const char *beside : {"", "-wal", "-shm", "-journal"}) {
        const QString file = path + QLatin1String(beside);
        const QFileInfo info(file);
        if (info.isFile() && (info.permissions() & ~(OwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)))
            if (!QFile::setPermissions(file, OwnerOnly))
                qWarning() << "the books" << file << "stay readable by others: their mode cannot be changed";
    }
}

void copySeed(const QString &seedFile, const QString &path)
{
    if (seedFile.isEmpty() || QFile::exists(path))
        return;
    QFile source(seedFile);
    if (!source.open(QIODevice::ReadOnly))
        return;
    const QString partialPath =
        path + QStringLiteral(".seed-%1").arg(QCoreApplication::applicationPid());
    QFile partial(partialPath);
    const QByteArray bytes = source.readAll();
    const bool copied = partial.open(QIODevice::WriteOnly | QIODevice::Truncate) && partial.setPermissions(OwnerOnly)
                        && partial.write(bytes) == bytes.size() && partial.flush();
    partial.close();
    if (!copied || bytes.isEmpty() || !QFile::rename(partialPath, path)) {
        QFile::remove(partialPath);
        qWarning() << "seed database not copied; creating the demo stores" << seedFile;
    }
}

} // namespace

const char *const EmbeddedBackOffice::TokenHeaderName = bo::TokenHeader;

namespace {

// Any number of servers open one PostgreSQL database; the one that makes the books in it or
// brings them up to date (minutes on a chain's years of documents) holds this turn the while,
// and the others wait for it, saying so, rather than give up on the writers' lock after its
// time-out and refuse to start. A turn of the session, which its end lets go of whatever
// becomes of the transaction.
class OpeningTurn
{
public:
    explicit OpeningTurn(bo::Connection &db) : m_db(db)
    {
        if (!db.onPostgres() || !db.isOpen())
            return;
        if (!db.scalar(QStringLiteral("SELECT pg_try_advisory_lock(CAST(? AS BIGINT))"), {Key}).toBool()) {
            // A 64-bit key stands in pg_locks as its two halves. Compared half by half: other
            // keys held meanwhile (a store's lock, high bits set) would overflow a product.
            // Who holds the turn is only told, so a look-up that fails waits all the same.
            bo::Row holder;
            try {
                holder = db.selectOne(
                    QStringLiteral("SELECT a.pid, COALESCE(host(a.client_addr), 'this machine') AS address,"
                                   " a.backend_start FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid"
                                   " WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1"
                                   " AND CAST(l.classid AS BIGINT) = ? AND CAST(l.objid AS BIGINT) = ?"),
                    {qint64(quint64(Key) >> 32), qint64(quint64(Key) & 0xffffffffULL)});
            } catch (const bo::DbFault &fault) {
                qWarning() << "who holds the turn to open the books could not be read:" << fault.what;
            }
            qWarning().noquote() << QStringLiteral("another server (PostgreSQL process %1, from %2, connected at %3) is"
                                                   " opening the books, making or bringing them up to date: waiting"
                                                   " for it")
                                        .arg(holder.value(QStringLiteral("pid")).toString(),
                                             holder.value(QStringLiteral("address")).toString(),
                                             holder.value(QStringLiteral("backend_start")).toString());
            // However long that takes: the books' own time-out for a lock is for a writer's moment.
            const QString timeout = db.scalar(QStringLiteral("SELECT current_setting('lock_timeout')")).toString();
            db.run(QStringLiteral("SET lock_timeout = 0"));
            db.select(QStringLiteral("SELECT pg_advisory_lock(CAST(? AS BIGINT))"), {Key});
            db.scalar(QStringLiteral("SELECT set_config('lock_timeout', ?, false)"), {timeout});
            qWarning() << "the other server has opened the books; opening them here";
        }
        m_held = true;
    }
    ~OpeningTurn()
    {
        if (!m_held)
            return;
        try {
            m_db.scalar(QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS BIGINT))"), {Key});
        } catch (const bo::DbFault &fault) {
            qWarning() << "the turn to open the books not let go (the connection's end lets go of it):" << fault.what;
        }
    }
    OpeningTurn(const OpeningTurn &) = delete;
    OpeningTurn &operator=(const OpeningTurn &) = delete;

    // One fixed number of the office's own, apart from the writers' lock.
    static constexpr qint64 Key = 0x42616b4f7570; // "BakOup"

private:
    bo::Connection &m_db;
    bool m_held = false;
};

} // namespace

namespace {

// A till that starts itself again (a logout, a handover) starts its new copy while the old one
// still closes its books: the new one waits this long for them.
constexpr int TillRestartWaitMs = 30000;

} // namespace

EmbeddedBackOffice::EmbeddedBackOffice(const QString &dataDir, const QString &seedFile,
                                       const std::function<void()> &upgrading)
    : EmbeddedBackOffice(BooksFile{QDir(dataDir).filePath(QStringLiteral("backoffice.db")), TillRestartWaitMs}, seedFile,
                         upgrading)
{
}

EmbeddedBackOffice::EmbeddedBackOffice(const BooksFile &books, const QString &seedFile,
                                       const std::function<void()> &upgrading)
    : d(new Impl)
{
    d->path = QFileInfo(books.path).absoluteFilePath();
    d->dataDir = QFileInfo(d->path).absolutePath();
    QDir().mkpath(d->dataDir);
    d->instance = ++instanceCounter;
    // Before a byte of the books is read or written: another office on them would have them
    // served, and brought up to date, under it.
    QString held;
    d->booksLock = bo::BooksLock::take(d->path, books.lockWaitMs, &held);
    if (!d->booksLock) {
        d->booksFault = QStringLiteral("后台数据无法打开：数据正由其他程序使用");
        d->booksFaultInEnglish = held;
        // Info, not a warning: an operator's command says the refusal as its first line itself.
        qInfo() << "the back office answers no request:" << held;
        return;
    }
    d->made = !QFileInfo::exists(d->path);
    copySeed(seedFile, d->path);
    if (!QFileInfo(d->path).isDir())
        keepToOwner(d->path);
    if (d->made)
        d->booksLock->holdMadeFile(d->path);
    open(upgrading);
    if (d->made)
        d->booksLock->holdMadeFile(d->path);
    if (bo::engineOf(d->path) == bo::Engine::SQLite && !QFileInfo(d->path).isDir())
        keepToOwner(d->path);
    // Books brought up to date or seeded just now are as they will be read: what is kept
    // starts from here.
    if (d->booksFault.isEmpty()) {
        d->notices = bo::ChangeNotices::ofBooksHeld(*d->booksLock);
        d->notices->keepWhileHeld(d->booksLock);
    }
}

EmbeddedBackOffice::EmbeddedBackOffice(const Postgres &books, const std::function<void()> &upgrading)
    : d(new Impl)
{
    d->path = bo::postgresBooks(books.conninfo);
    d->dataDir = books.folder;
    if (!d->dataDir.isEmpty())
        QDir().mkpath(d->dataDir);
    d->instance = ++instanceCounter;
    open(upgrading);
    if (d->booksFault.isEmpty())
        d->notices = std::make_shared<bo::ChangeNotices>(d->path);
}

std::vector<bo::Route> bo::routeTable()
{
    std::vector<Route> table;
    addLoginAndSyncRoutes(table);
    addProductRoutes(table);
    addPromotionRoutes(table);
    addMemberRoutes(table);
    addSaleRoutes(table);
    addPrintRoutes(table);
    addSettingRoutes(table);
    addProductQueryRoutes(table);
    addHangUpRoutes(table);
    addOnlinePayRoutes(table);
    addCouponRoutes(table);
    addReportRoutes(table);
    addGoodsNoticeRoutes(table);
    addSaleReturnRoutes(table);
    addCatalogueDownloadRoutes(table);
    return table;
}

void EmbeddedBackOffice::open(const std::function<void()> &upgrading)
{
    for (const bo::Route &route : bo::routeTable())
        d->routes.insert(key(QString::fromLatin1(route.service), QString::fromLatin1(route.method)),
                         route);

    // Schema and demo stores, once per file. Immediate transaction: a second back office
    // opening the same file at the same moment waits and then finds the seed done.
    // Books that could not be opened or brought up to date serve nothing: figures read from
    // them would be wrong or half-upgraded, and a document written into them could be lost.
    std::lock_guard<std::mutex> writing(d->writeMutex);
    bo::Connection &db = d->connection();
    QString cause = QStringLiteral("数据文件无法读取");
    QString said = QStringLiteral("the books cannot be read");
    // Let go of after the transaction, whichever way it ends.
    std::optional<OpeningTurn> turn;
    try {
        if (db.engine() == bo::Engine::SQLite)
            db.run(QStringLiteral("PRAGMA journal_mode = WAL"));
        turn.emplace(db);
        db.begin();
        // Found empty in its turn: this office makes them (another that waited finds them made).
        d->made = d->made || bo::booksVersion(db) == 0;
        cause = QStringLiteral("数据升级失败");
        said = QStringLiteral("bringing the books up to date failed");
        bo::createSchema(db, upgrading);
        cause = QStringLiteral("演示数据无法写入");
        said = QStringLiteral("the demo stores could not be written");
        if (!bo::seedDemoStores(db))
            throw bo::DbFault{QStringLiteral("demo seed not applied")};
        bo::refreshDemoBirthdays(db);
        db.commit();
        return;
    } catch (const bo::NewerBooks &newer) {
        db.rollback();
        qCritical() << "back office not initialised: the books are of version"
                    << newer.version << "and this program knows" << bo::SchemaVersion << "at most;"
                    << "they are left as they are";
        cause = QStringLiteral("数据版本%1高于本程序（%2），请使用新版本程序").arg(newer.version).arg(bo::SchemaVersion);
        said = QStringLiteral("the books are of version %1, newer than this program's %2: use a newer release")
                   .arg(newer.version)
                   .arg(bo::SchemaVersion);
    } catch (const bo::DbFault &fault) {
        db.rollback();
        qCritical() << "back office not initialised" << fault.what;
        // The operator reads the engine's own words (a database that does not answer, a role
        // refused) on the command's first line, not in the log alone.
        said += QStringLiteral(": ") + fault.what.simplified();
    }
    d->booksFault = QStringLiteral("后台数据无法打开：") + cause;
    d->booksFaultInEnglish = said;
    qCritical() << "the back office answers no request:" << d->booksFault
                << (bo::engineOf(d->path) == bo::Engine::PostgreSQL ? QStringLiteral("(a PostgreSQL database)") : d->path);
    turn.reset();
    d->connections.dropAll();
}

EmbeddedBackOffice::~EmbeddedBackOffice()
{
    const QString timesFile = qEnvironmentVariable("BO_SAVE_TIMES_FILE");
    if (!timesFile.isEmpty() && d->saveTimes.summary().documents > 0) {
        QFile file(timesFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(d->saveTimes.report().toUtf8());
    }
    {
        std::lock_guard<std::mutex> lock(d->delayMutex);
        d->ending = true;
        d->delayWake.notify_all();
    }
    if (d->servedMark && d->booksFault.isEmpty()) {
        bo::Connection db(QStringLiteral("backoffice-%1-served").arg(d->instance), d->path);
        if (db.isOpen())
            d->servedMark->note(db, true);
    }
    close();
}

QString EmbeddedBackOffice::keepServedMark(const QString &markPath)
{
    if (!d->booksFault.isEmpty())
        return QString();
    auto mark = std::make_unique<bo::ServedMark>(markPath);
    bo::Connection db(QStringLiteral("backoffice-%1-mark").arg(d->instance), d->path);
    bo::BooksRestore restore;
    try {
        restore = mark->takeBooks(db);
    } catch (const bo::DbFault &fault) {
        qWarning() << "the office could not compare its books with what it served:" << fault.what;
        return QString();
    }
    d->servedMark = std::move(mark);
    // Books that came back from a copy had their numbers moved on here, outside any request.
    if (d->notices)
        d->notices->forgetAll();
    return restore.id.isEmpty() ? QString() : bo::restoreText(restore);
}

void EmbeddedBackOffice::setAnswerDelay(int msecs)
{
    d->answerDelay.storeRelease(qMax(0, msecs));
}

QString EmbeddedBackOffice::post(const QString &service, const QString &method,
                                 const QString &jsonParams, const QString &route)
{
    lastStorageFault.clear();
    if (!d->booksFault.isEmpty())
        return failureText(d->booksFault);
    if (!d->reachable.loadAcquire())
        return failureText(QStringLiteral("网络连接失败，请检查网络"));
    return d->dispatch(service, method, jsonParams, route);
}

QString EmbeddedBackOffice::storageFault() const
{
    return lastStorageFault;
}

namespace {

// What a till may ask without a login: the login itself, and the version check its login
// window makes before one.
bool openRequest(const QString &service, const QString &method)
{
    return service == QLatin1String(bo::StandInService)
        && (method == QLatin1String(StandIn::Login.method) || method == QLatin1String(StandIn::GetVersion.method));
}

// A login unused for a minute is marked used again; more often would make every look-up a
// write.
constexpr qint64 TouchEveryMs = 60 * 1000;

// Whether a login last used at lastUsed (from lastAddress) is marked used now, from peer: with
// where it was used from (what the operator's list of tills shows), at once at the login's
// first request, then with the minute's mark.
bool touchDue(qint64 now, qint64 lastUsed, const QString &lastAddress, const QString &peer)
{
    return now - lastUsed > TouchEveryMs || (lastAddress.isEmpty() && !peer.isEmpty());
}

// How long a login's use noted may wait for a request that reads the books to write it with
// the others (a server writes them every few seconds besides).
constexpr qint64 UsesWaitMs = 5 * 1000;

} // namespace

void EmbeddedBackOffice::Impl::writeUses(bo::Connection &db, const QHash<QString, bo::ChangeNotices::Use> &uses)
{
    if (uses.isEmpty())
        return;
    // In the logins' order, whichever server writes: two servers' marks of the same logins
    // never wait for each other crosswise. SQLite has its one writer.
    QStringList logins = uses.keys();
    logins.sort();
    std::unique_lock<std::mutex> writing(writeMutex, std::defer_lock);
    if (!onPostgres())
        writing.lock();
    try {
        db.begin();
        for (const QString &login : qAsConst(logins)) {
            const bo::ChangeNotices::Use &use = uses[login];
            bo::touchSession(db, login, use.address, use.atMs);
        }
        db.commit();
    } catch (const bo::DbFault &fault) {
        db.rollback();
        notices->giveBackUses(uses);
        qWarning() << "the logins' uses could not be marked in the books, they wait for the next time:" << fault.what;
    }
}

int EmbeddedBackOffice::Impl::admit(const QString &token, const QString &peer, const QByteArray &body,
                                    QJsonObject *params, bo::Caller *caller, QString *message)
{
    std::shared_lock<std::shared_mutex> life(lifeLock);
    bo::Connection &db = connection();
    try {
        qint64 lastUsed = 0;
        QString lastAddress;
        // A login read lately is taken as this server keeps it: the books tell every server
        // at once when one ends, and it is read again every minute all the same.
        const QString hash = token.trimmed().isEmpty() ? QString() : bo::tokenDigest(token.trimmed());
        bo::ChangeNotices::Login kept;
        bo::SessionState state = bo::SessionState::Unknown;
        if (!hash.isEmpty() && notices && notices->login(hash, &kept)) {
            state = QDateTime::currentMSecsSinceEpoch() - kept.lastUsedMs > bo::SessionIdleMs ? bo::SessionState::Idle
                                                                                              : bo::SessionState::Live;
            *caller = kept.caller;
            lastUsed = kept.lastUsedMs;
            lastAddress = kept.lastAddress;
        } else {
            const quint64 ticket = notices ? notices->loginTicket() : 0;
            state = bo::findSession(db, token, caller, &lastUsed, &lastAddress);
            if (state == bo::SessionState::Live && notices)
                notices->keepLogin(hash, bo::ChangeNotices::Login{*caller, lastUsed, lastAddress}, ticket);
        }
        switch (state) {
        case bo::SessionState::Live:
            break;
        case bo::SessionState::Ended:
            // A till retired while it ran is told so at once, not only at its next login.
            *message = !db.scalar(QStringLiteral("SELECT retired_at FROM device WHERE device_id = ? AND contact_id = ?"
                                                 " AND retired_at IS NOT NULL AND retired_at <> ''"),
                                  {caller->deviceId, caller->contactId})
                            .toString()
                            .isEmpty()
                ? QString::fromUtf8(bo::RetiredMessage)
                : QStringLiteral("账户已注销，请重新登录");
            return 401;
        case bo::SessionState::Idle:
            *message = QStringLiteral("登录已超时，请重新登录");
            return 401;
        case bo::SessionState::Unknown:
            *message = QStringLiteral("登录已失效，请重新登录");
            return 401;
        }
        if (!parse(body, params)) {
            *message = QStringLiteral("参数格式错误");
            return 400;
        }
        const QString foreign = bo::notCallersOwn(*caller, *params, [&](const QString &sobId) {
            return !bo::accountSetIn(bo::accountSetsOf(db, notices.get(), caller->contactId), sobId).isEmpty();
        });
        if (!foreign.isEmpty()) {
            qWarning() << "a till of store" << caller->contactId << "on device" << caller->deviceId
                       << "named what is not its own:" << foreign;
            *message = QStringLiteral("登录信息与本店不符，请重新登录");
            return 401;
        }
        if (notices) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (touchDue(now, lastUsed, lastAddress, peer))
                notices->noteUse(caller->tokenHash, now, peer);
            // Where a login is used from is marked at its first request (the operator's list
            // of tills shows it at once); its later minutes' marks wait for others'.
            writeUses(db, notices->takeUses(lastAddress.isEmpty() ? 0 : UsesWaitMs));
        }
    } catch (const bo::DbFault &fault) {
        db.rollback();
        qCritical() << "a login could not be read" << fault.what;
        *message = QStringLiteral("后台暂时无法处理，请稍后再试");
        return 503;
    }
    return 200;
}

EmbeddedBackOffice::Served EmbeddedBackOffice::serve(const QString &service, const QString &method,
                                                     const QByteArray &body, const QString &route,
                                                     const QString &token)
{
    return serve(service, method, body, route, token, QString());
}

EmbeddedBackOffice::Served EmbeddedBackOffice::serve(const QString &service, const QString &method,
                                                     const QByteArray &body, const QString &route,
                                                     const QString &token, const QString &peer)
{
    Served served;
    if (!d->booksFault.isEmpty()) {
        served.status = 503;
        served.outcome = wire::Outcome::NotReached;
        served.body = failureText(d->booksFault);
        return served;
    }
    QString wrong;
    const bo::Route *entry = d->find(service, method, route, &wrong);
    if (!entry) {
        served.status = 400;
        served.body = failureText(wrong);
        return served;
    }
    bo::PhaseClock clock;
    QJsonObject params;
    bo::Caller caller;
    const bool open = openRequest(service, method);
    if (open && !Impl::parse(body, &params)) {
        served.status = 400;
        served.body = failureText(QStringLiteral("参数格式错误"));
        return served;
    }
    if (!open) {
        QString message;
        served.status = d->admit(token, peer, body, &params, &caller, &message);
        // A connection that broke under the thread (the database restarted) fails once and
        // is opened again: the request goes on the new one rather than failing with it.
        if (served.status == 503 && d->renewIfBroken()) {
            message.clear();
            served.status = d->admit(token, peer, body, &params, &caller, &message);
        }
        if (served.status != 200) {
            served.body = failureText(message);
            return served;
        }
        // A retired till's login delivers what the till kept, whatever else it names.
        if (caller.deliveryOnly() && !bo::deliveryRoute(service, method)) {
            served.status = 403;
            served.body = failureText(QStringLiteral("%1（只能上传停用前保存的单据）").arg(QString::fromUtf8(bo::RetiredMessage)));
            return served;
        }
        served.till = caller.deviceId;
        // Every request is the caller's store's, named or not: what an answer keeps of it
        // (a bill, a log row) names the token's store in the token's own words.
        params.insert(QStringLiteral("ContactId"), caller.contactId);
    }
    Impl::DocumentTimes times;
    const qint64 admitted = clock.lap();
    times.micros[bo::SaveTimes::Admit] = admitted;
    served.body = d->respond(*entry, params, route, open ? nullptr : &caller, peer, true, &served, &times);
    // Nothing was booked on a connection that broke (its transaction went with it; a document
    // whose commit did land is known by its key when it comes again).
    if (served.body.isEmpty() && d->renewIfBroken())
        served.body = d->respond(*entry, params, route, open ? nullptr : &caller, peer, true, &served);
    // A till on another machine cannot open the office's files: its QR pictures go inside
    // the reply.
    served.body = bo::picturesForTheWire(served.body, d->dataDir);
    if (d->servedMark)
        d->servedMark->note(d->connection());
    if (times.document) {
        qint64 responded = 0;
        for (const qint64 m : times.micros)
            responded += m;
        // What the clock saw past the phases respond() timed: the reply's pictures, the mark.
        times.micros[bo::SaveTimes::Answer] += qMax<qint64>(0, clock.lap() - (responded - admitted));
        d->saveTimes.add(times.micros);
    }
    if (served.body.isEmpty()) {
        served.status = 503;
        served.outcome = wire::Outcome::NotReached;
        served.body = failureText(QStringLiteral("后台暂时无法处理，请稍后再试"));
    }
    return served;
}

bool EmbeddedBackOffice::Impl::answersFromKept()
{
    return booksFault.isEmpty() && notices && answerDelay.loadAcquire() <= 0 && !(servedMark && servedMark->due());
}

bool EmbeddedBackOffice::Impl::keptLogin(const QString &tokenHash, const QString &peer, bo::ChangeNotices::Login *kept)
{
    return notices->login(tokenHash, kept) && !kept->caller.deliveryOnly() && !(kept->lastAddress.isEmpty() && !peer.isEmpty());
}

void EmbeddedBackOffice::Impl::noteUse(const QString &tokenHash, const bo::ChangeNotices::Login &kept,
                                       const QString &peer)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (touchDue(now, kept.lastUsedMs, kept.lastAddress, peer))
        notices->noteUse(tokenHash, now, peer);
}

bool EmbeddedBackOffice::answerKept(const QString &service, const QString &method, const QByteArray &body,
                                    const QString &route, const QString &token, const QString &peer, Served *served,
                                    KeptAnswer *keptAnswer)
{
    if (keptAnswer)
        *keptAnswer = KeptAnswer();
    // Whatever is not plainly answered from what the office keeps goes the books' way, which
    // says why it is refused where it is: a token not kept or ended, its use to be marked, the
    // account sets not kept, a request that names what is not its till's, the served mark's look.
    if (!d->answersFromKept())
        return false;
    QString wrong;
    const bo::Route *entry = d->find(service, method, route, &wrong);
    if (!entry || !entry->fromAccountSets || openRequest(service, method) || token.trimmed().isEmpty())
        return false;
    bo::ChangeNotices::Login kept;
    const QString hash = bo::tokenDigest(token.trimmed());
    if (!d->keptLogin(hash, peer, &kept))
        return false;
    bo::Rows sets;
    quint64 keeping = 0;
    QJsonObject params;
    if (!d->notices->keptRows(kept.caller.contactId, QLatin1String(bo::ChangeNotices::AccountSets), &sets, &keeping)
        || !Impl::parse(body, &params)
        || !bo::notCallersOwn(kept.caller, params, [&sets](const QString &sobId) {
                return !bo::accountSetIn(sets, sobId).isEmpty();
            }).isEmpty())
        return false;
    d->noteUse(hash, kept, peer);
    params.insert(QStringLiteral("ContactId"), kept.caller.contactId);
    *served = Served();
    served->till = kept.caller.deviceId;
    served->body = Impl::replyOf(*entry, entry->fromAccountSets(sets, params), served);
    if (keptAnswer)
        *keptAnswer = KeptAnswer{hash, kept.caller.contactId, kept.caller.deviceId, kept.caller.userId, keeping, *served};
    return true;
}

bool EmbeddedBackOffice::answerKeptAgain(const KeptAnswer &keptAnswer, const QString &peer, Served *served)
{
    // What answerKept looks at that may have moved since: the office's state, the login (ended,
    // read again as another's), the account sets (kept anew after a change), the served
    // mark's look. The request itself is the same, so is what it names and the answer made of it.
    if (keptAnswer.tokenHash.isEmpty() || !d->answersFromKept())
        return false;
    bo::ChangeNotices::Login kept;
    if (!d->keptLogin(keptAnswer.tokenHash, peer, &kept) || kept.caller.contactId != keptAnswer.store
        || kept.caller.deviceId != keptAnswer.device || kept.caller.userId != keptAnswer.user)
        return false;
    quint64 keeping = 0;
    if (!d->notices->keptRows(keptAnswer.store, QLatin1String(bo::ChangeNotices::AccountSets), nullptr, &keeping)
        || keeping != keptAnswer.accountSets)
        return false;
    d->noteUse(keptAnswer.tokenHash, kept, peer);
    *served = keptAnswer.served;
    return true;
}

int EmbeddedBackOffice::admits(const QString &token, const QString &peer, QString *why)
{
    if (!d->booksFault.isEmpty())
        return 503;
    QJsonObject params;
    bo::Caller caller;
    QString message;
    int status = d->admit(token, peer, QByteArray(), &params, &caller, &message);
    if (status == 503 && d->renewIfBroken())
        status = d->admit(token, peer, QByteArray(), &params, &caller, &message);
    if (why)
        *why = message;
    return status;
}

void EmbeddedBackOffice::setReachable(bool reachable)
{
    d->reachable.storeRelease(reachable ? 1 : 0);
}

bool EmbeddedBackOffice::isReachable() const
{
    return d->reachable.loadAcquire() != 0 && d->booksFault.isEmpty();
}

QString EmbeddedBackOffice::unreachableReason() const
{
    return d->booksFault;
}

QString EmbeddedBackOffice::unopenedCause() const
{
    return d->booksFaultInEnglish;
}

bool EmbeddedBackOffice::madeBooks() const
{
    return d->made && d->booksFault.isEmpty();
}

QString EmbeddedBackOffice::booksAnswer()
{
    if (!d->booksFault.isEmpty())
        return d->booksFault;
    std::shared_lock<std::shared_mutex> life(d->lifeLock);
    // A connection of its own for the look, gone after it: the books as they are on the disk
    // or in the database now (a file spoilt or a database restarted under the office), and
    // no connection held between looks.
    static QAtomicInteger<quint64> looks = 0;
    bo::Connection db(QStringLiteral("backoffice-%1-health-%2").arg(d->instance).arg(++looks), d->path);
    try {
        if (!db.isOpen())
            return QStringLiteral("the books do not open: ") + db.lastOpenError();
        if (!db.scalar(QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'")).isValid())
            return QStringLiteral("the books keep no version");
    } catch (const bo::DbFault &fault) {
        return fault.what;
    }
    return QString();
}

void EmbeddedBackOffice::writeLoginUses()
{
    std::shared_lock<std::shared_mutex> life(d->lifeLock);
    if (!d->booksFault.isEmpty() || !d->notices)
        return;
    // None noted: no connection opened (after close(), that would take the books again).
    const QHash<QString, bo::ChangeNotices::Use> uses = d->notices->takeUses();
    if (!uses.isEmpty())
        d->writeUses(d->connection(), uses);
}

void EmbeddedBackOffice::close()
{
    // The logins' uses noted are the books' before another program may take them.
    writeLoginUses();
    std::unique_lock<std::shared_mutex> life(d->lifeLock);
    d->connections.dropAll();
    // Let go of, the books are another program's to take (a backup, a till started again).
    std::lock_guard<std::mutex> lock(d->booksLockMutex);
    d->booksLock.reset();
}

QString EmbeddedBackOffice::databasePath() const
{
    return d->path;
}

namespace bo {

QString paramText(const QJsonObject &params, const char *key)
{
    const QJsonValue v = params.value(QLatin1String(key));
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

double number(const QVariant &value)
{
    return value.toDouble();
}

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject parsedJson(const QVariant &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

bool readDocument(const QVariant &text, QJsonObject *document)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(text.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject())
        return false;
    *document = parsed.object();
    return true;
}

double jsonNumber(const QJsonObject &object, const char *key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

qint64 creditedOnAccount(const QString &clientId, const QJsonObject &returnBill)
{
    if (clientId.trimmed().isEmpty())
        return 0;
    return qMax<qint64>(0, cents(jsonNumber(returnBill, "FAReceAmt")) - cents(jsonNumber(returnBill, "ReceAmt")));
}

qint64 owedClearedBy(const QJsonObject &returnBill)
{
    return qMax<qint64>(0, cents(jsonNumber(returnBill, OwedClearedKey)));
}

qint64 putOnAccount(const QString &clientId, const QJsonObject &returnBill)
{
    if (clientId.trimmed().isEmpty())
        return 0;
    return cents(jsonNumber(returnBill, "PreAmt")) + creditedOnAccount(clientId, returnBill);
}

qint64 debtCleared(qint64 onAccount, qint64 owes)
{
    return qBound<qint64>(0, owes, onAccount);
}

qint64 owedOnBill(const QJsonObject &saleBill)
{
    return qMax<qint64>(0, cents(jsonNumber(saleBill, "FAReceAmt")) - cents(jsonNumber(saleBill, "ReceAmt")));
}

QString jsonText(const QJsonValue &value)
{
    return value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : value.toString();
}

QString contentDigest(const QJsonObject &params)
{
    // Whether the counter posts a document at once or from its ledger later is how it
    // travels, not what it is: the same document under either is a repeat.
    QJsonObject document = params;
    document.remove(QLatin1String(KeptKey));
    document.remove(QLatin1String(PrintedNumberKey));
    document.remove(QLatin1String(PrintedIdKey));
    return QString::fromLatin1(
        QCryptographicHash::hash(QJsonDocument(document).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
            .toHex());
}

bool postedKept(const QJsonObject &params)
{
    const QJsonValue v = params.value(QLatin1String(KeptKey));
    return v.isBool() ? v.toBool() : (v.isDouble() ? v.toDouble() != 0 : v.toString().trimmed() == QLatin1String("1"));
}

Booking nextBooking(Connection &db)
{
    // Taken inside the transaction that books the document, under its store's lock: two
    // offices over one set of books never hand out the same place, and a store's places
    // follow the order its documents were decided in.
    Booking booking;
    booking.seq = db.nextBookingPlace();
    booking.at = bookingTime();
    return booking;
}

QString bookingTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

qint64 accountBalance(Connection &db, const QString &clientId, const QString &contactId, bool *found)
{
    const Row member = db.selectOne(QStringLiteral("SELECT pre_amt_cents, rece_amt_cents FROM client"
                                                   " WHERE client_id = ? AND contact_id = ?"),
                                    {clientId, contactId});
    if (found)
        *found = !member.isEmpty();
    return centsIn(member.value(QStringLiteral("pre_amt_cents"))) - centsIn(member.value(QStringLiteral("rece_amt_cents")));
}

bool wholeNumber(const QJsonValue &v, qint64 *out)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d != double(qint64(d)))
            return false;
        *out = qint64(d);
        return true;
    }
    if (!v.isString())
        return false;
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return false;
    for (int i = 0; i < t.size(); ++i)
        if (!(t.at(i).isDigit() || (i == 0 && t.at(i) == QLatin1Char('-'))))
            return false;
    bool ok = false;
    *out = t.toLongLong(&ok);
    return ok;
}

QString pageOf(const Context &c, qint64 *page, qint64 *rows)
{
    if (!wholeNumber(c.params.value(QStringLiteral("Page")), page) || *page < 1)
        return QStringLiteral("页码无效");
    if (!wholeNumber(c.params.value(QStringLiteral("rp")), rows) || *rows < 1 || *rows > 100)
        return QStringLiteral("每页条数无效");
    return QString();
}

QString likeContaining(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

Row storeRow(Connection &db, const QString &contactId)
{
    if (contactId.isEmpty())
        return Row();
    return db.selectOne(QStringLiteral("SELECT * FROM store WHERE contact_id = ?"), {contactId});
}

bool storeMember(Connection &db, const QString &contactId, const QString &clientId)
{
    return db
        .scalar(QStringLiteral("SELECT 1 FROM client WHERE client_id = ? AND (contact_id = ? OR COALESCE(?, '') = '')"),
                {clientId, contactId, contactId})
        .isValid();
}

QString unknownUserOrDevice(Connection &db, const QString &contactId, const QString &userId,
                            const QString &deviceId)
{
    Reads reads;
    readCounter(reads, contactId, userId, deviceId);
    return counterRefusal(reads.read(db), false);
}

QString unknownCounter(Connection &db, const QString &contactId, const QString &userId, const QString &deviceId)
{
    Reads reads;
    readCounter(reads, contactId, userId, deviceId);
    return counterRefusal(reads.read(db), true);
}

Rows accountSetsOf(Connection &db, ChangeNotices *notices, const QString &contactId)
{
    const auto read = [&] {
        return db.select(QStringLiteral("SELECT * FROM account_set WHERE contact_id = ? ORDER BY sob_id"), {contactId});
    };
    return notices ? notices->storeRows(contactId, QLatin1String(ChangeNotices::AccountSets), read) : read();
}

Row accountSetIn(const Rows &accountSets, const QString &sobId)
{
    for (const Row &set : accountSets)
        if (set.value(QStringLiteral("sob_id")).toString() == sobId)
            return set;
    return Row();
}

void markDataChanged(Connection &db, const QString &contactId)
{
    db.exec(QStringLiteral("UPDATE account_set SET data_changed_at = ? WHERE contact_id = ?"),
            {nowStampText(), contactId});
}

} // namespace bo
