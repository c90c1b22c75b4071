#include "BoChangeNotices.h"

#include <QDateTime>
#include <QDebug>

#include <libpq-fe.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <utility>

namespace bo {

const char *const ChangeNotices::StoreChannel = "bo_store_changed";
const char *const ChangeNotices::LoginChannel = "bo_login_ended";
const char *const ChangeNotices::AccountSets = "account_set";
const char *const ChangeNotices::CatalogueHead = "catalogue_head";

namespace {

// A kept login is read again after this long: what could change in it but its end (which the
// books tell at once) is its last use, which this server notes itself (another server's use
// of it is a working day's idle end away). Read a minute apart, an idle till's login took a
// books' worker a minute, a tenth of what its polls cost the server.
constexpr qint64 LoginKeptMs = 5 * 60 * 1000;
// A listening connection that went away is opened again this often.
constexpr int ListenAgainMs = 1000;
// A listening connection silent this long is asked whether it is still there (a database
// machine gone from the network sends nothing to say so).
constexpr int SilenceMs = 10000;

} // namespace

ChangeNotices::ChangeNotices(const QString &books)
{
    if (engineOf(books) != Engine::PostgreSQL)
        return;
    m_conninfo = books.mid(int(qstrlen(PostgresPrefix)));
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "the books' notices are not listened for (no pipe): every request reads the books";
        return;
    }
    m_thread = std::thread([this] { listen(); });
}

std::shared_ptr<ChangeNotices> ChangeNotices::ofBooksHeld(const BooksLock &lock)
{
    static std::mutex mutex;
    static QHash<QString, std::weak_ptr<ChangeNotices>> ofBooks;
    std::lock_guard<std::mutex> guard(mutex);
    if (std::shared_ptr<ChangeNotices> shared = ofBooks.value(lock.key()).lock())
        return shared;
    std::shared_ptr<ChangeNotices> made(new ChangeNotices);
    made->m_soleWriter = true;
    // Bounded by the books this process ever opened (a test's hundreds at most).
    for (auto it = ofBooks.begin(); it != ofBooks.end();)
        it = it->expired() ? ofBooks.erase(it) : std::next(it);
    ofBooks.insert(lock.key(), made);
    return made;
}

void ChangeNotices::keepWhileHeld(const std::shared_ptr<BooksLock> &lock)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_soleWriter)
        return;
    // What was kept under an earlier hold may have been written by another program between.
    forgetAllLocked();
    m_heldBy = lock;
}

bool ChangeNotices::listening() const
{
    if (!m_soleWriter)
        return m_listening.load(std::memory_order_acquire);
    std::lock_guard<std::mutex> lock(m_mutex);
    return keeping();
}

bool ChangeNotices::keeping() const
{
    return m_soleWriter ? !m_heldBy.expired() : m_listening.load(std::memory_order_acquire);
}

ChangeNotices::~ChangeNotices()
{
    m_stopping.store(true);
    if (m_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &byte, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

void ChangeNotices::wait(int ms)
{
    pollfd wake{m_wake[0], POLLIN, 0};
    ::poll(&wake, 1, ms);
}

void ChangeNotices::forgetAll()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    forgetAllLocked();
}

void ChangeNotices::forgetAllLocked()
{
    ++m_epoch;
    m_stores.clear();
    m_logins.clear();
    ++m_loginsEnded;
}

void ChangeNotices::listen()
{
    bool saidDown = false;
    while (!m_stopping.load()) {
        // The books' own connection text last, so that what it says wins; a database that does
        // not answer keeps the office waiting here (and at its end) for seconds, not for ever.
        const QByteArray conninfo = m_conninfo.toUtf8();
        const char *const keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
        const char *const values[] = {"5", "backoffice notices", conninfo.constData(), nullptr};
        PGconn *connection = PQconnectdbParams(keys, values, 1);
        bool listening = PQstatus(connection) == CONNECTION_OK;
        if (listening) {
            PGresult *result = PQexec(connection, QStringLiteral("LISTEN %1; LISTEN %2")
                                                      .arg(QLatin1String(StoreChannel), QLatin1String(LoginChannel))
                                                      .toUtf8()
                                                      .constData());
            listening = PQresultStatus(result) == PGRES_COMMAND_OK && PQsetnonblocking(connection, 1) == 0;
            PQclear(result);
        }
        if (!listening) {
            if (!saidDown)
                qWarning() << "the books' notices are not listened for, every request reads the books:"
                           << QString::fromUtf8(PQerrorMessage(connection)).trimmed();
            saidDown = true;
            PQfinish(connection);
            wait(ListenAgainMs);
            continue;
        }
        if (saidDown)
            qWarning() << "the books' notices are listened for again";
        saidDown = false;
        // Whatever changed while nobody listened is forgotten with the rest.
        forgetAll();
        m_listening.store(true, std::memory_order_release);
        bool asked = false;
        while (!m_stopping.load()) {
            pollfd fds[2] = {{PQsocket(connection), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            const int ready = ::poll(fds, 2, SilenceMs);
            if (ready < 0)
                continue;
            if (fds[1].revents)
                break;
            if (ready == 0) {
                // Silence: a question, whose answer (or the connection's end) comes as input.
                if (asked || !PQsendQuery(connection, "SELECT 1") || PQflush(connection) < 0)
                    break;
                asked = true;
                continue;
            }
            if (!PQconsumeInput(connection))
                break;
            while (!PQisBusy(connection)) {
                PGresult *result = PQgetResult(connection);
                if (!result)
                    break;
                asked = false;
                PQclear(result);
            }
            while (PGnotify *notice = PQnotifies(connection)) {
                const QString payload = QString::fromUtf8(notice->extra);
                if (qstrcmp(notice->relname, LoginChannel) == 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_logins.remove(payload);
                    ++m_loginsEnded;
                } else {
                    // "<what> <store>": what of the store changed (AccountSets).
                    const int space = payload.indexOf(QLatin1Char(' '));
                    if (space < 0)
                        storeChanged(payload);
                    else
                        storeChanged(payload.mid(space + 1), payload.left(space));
                }
                PQfreemem(notice);
            }
            if (PQstatus(connection) != CONNECTION_OK)
                break;
        }
        m_listening.store(false, std::memory_order_release);
        forgetAll();
        PQfinish(connection);
        if (!m_stopping.load()) {
            qWarning() << "the books' notices' connection ended: every request reads the books until it is back";
            saidDown = true;
            wait(ListenAgainMs);
        }
    }
}

Rows ChangeNotices::storeRows(const QString &contactId, const QString &what, const std::function<Rows()> &read,
                              qint64 keptMs)
{
    if (!listening() || contactId.isEmpty())
        return read();
    quint64 epoch = 0, changes = 0;
    // Taken before the read: what is kept is never younger than what the books showed it.
    const qint64 asked = QDateTime::currentMSecsSinceEpoch();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Store &store = m_stores[contactId];
        const auto kept = store.kept.constFind(what);
        if (kept != store.kept.constEnd() && (keptMs <= 0 || asked - kept->readAtMs < keptMs))
            return kept->rows;
        epoch = m_epoch;
        changes = store.changes;
    }
    const Rows rows = read();
    std::lock_guard<std::mutex> lock(m_mutex);
    // A notice between the ticket and here may be of a change the read did not see yet.
    Store &store = m_stores[contactId];
    if (keeping() && epoch == m_epoch && changes == store.changes)
        store.kept.insert(what, KeptRows{rows, asked, ++m_keepings});
    return rows;
}

bool ChangeNotices::keptRows(const QString &contactId, const QString &what, Rows *rows, quint64 *keptAs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!keeping())
        return false;
    const auto store = m_stores.constFind(contactId);
    if (store == m_stores.constEnd())
        return false;
    const auto kept = store->kept.constFind(what);
    if (kept == store->kept.constEnd())
        return false;
    if (rows)
        *rows = kept->rows;
    if (keptAs)
        *keptAs = kept->keeping;
    return true;
}

void ChangeNotices::storeChanged(const QString &contactId, const QString &what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (contactId.isEmpty()) {
        // What names no store (or every store): nothing kept of any store stays.
        ++m_epoch;
        m_stores.clear();
        return;
    }
    const auto store = m_stores.find(contactId);
    if (store == m_stores.end())
        return;
    // Any notice of the store holds back what is being read of it meanwhile, whatever it is.
    ++store->changes;
    if (what.isEmpty())
        store->kept.clear();
    else
        store->kept.remove(what);
}

bool ChangeNotices::login(const QString &tokenHash, Login *login)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!keeping())
        return false;
    const auto kept = m_logins.constFind(tokenHash);
    if (kept == m_logins.constEnd() || QDateTime::currentMSecsSinceEpoch() - kept->readAtMs > LoginKeptMs)
        return false;
    *login = kept->login;
    return true;
}

quint64 ChangeNotices::loginTicket()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loginsEnded;
}

void ChangeNotices::keepLogin(const QString &tokenHash, const Login &login, quint64 ticket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A login ended while it was read may have been read as it stood before.
    if (!keeping() || ticket != m_loginsEnded)
        return;
    // Bounded by the logins the books hold live; a chain's thousands of tills at most, each
    // forgotten at its next read after a few seconds unused.
    if (m_logins.size() > 100000)
        m_logins.clear();
    m_logins.insert(tokenHash, KeptLogin{login, QDateTime::currentMSecsSinceEpoch()});
}

void ChangeNotices::loginUsed(const QString &tokenHash, qint64 atMs, const QString &address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto kept = m_logins.find(tokenHash);
    if (kept == m_logins.end())
        return;
    kept->login.lastUsedMs = atMs;
    if (!address.isEmpty())
        kept->login.lastAddress = address;
}

void ChangeNotices::noteUse(const QString &tokenHash, qint64 atMs, const QString &address)
{
    loginUsed(tokenHash, atMs, address);
    std::lock_guard<std::mutex> lock(m_mutex);
    addUseLocked(tokenHash, Use{atMs, address});
}

void ChangeNotices::addUseLocked(const QString &tokenHash, const Use &added)
{
    m_oldestUseMs = m_uses.isEmpty() ? added.atMs : qMin(m_oldestUseMs, added.atMs);
    // One a live login at most (its latest use, with the address it came from, or the last
    // known): bounded as the logins the books hold live are.
    Use &use = m_uses[tokenHash];
    if (added.atMs >= use.atMs) {
        use.atMs = added.atMs;
        if (!added.address.isEmpty())
            use.address = added.address;
    } else if (use.address.isEmpty()) {
        use.address = added.address;
    }
}

QHash<QString, ChangeNotices::Use> ChangeNotices::takeUses(qint64 olderThanMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_uses.isEmpty() || QDateTime::currentMSecsSinceEpoch() - m_oldestUseMs < olderThanMs)
        return {};
    return std::exchange(m_uses, {});
}

void ChangeNotices::giveBackUses(const QHash<QString, Use> &uses)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto given = uses.constBegin(); given != uses.constEnd(); ++given)
        addUseLocked(given.key(), given.value());
}

void ChangeNotices::loginsEnded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logins.clear();
    ++m_loginsEnded;
}

} // namespace bo
