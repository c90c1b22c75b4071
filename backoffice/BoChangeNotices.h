#pragma once

#include "BoDatabase.h"
#include "BoBooksLock.h"
#include "BoRoutes.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace bo {

// What an office (a server) keeps in memory of the books so that a till's polls and a token's
// check cost the database nothing, and what tells it that something it keeps changed.
//
// On PostgreSQL the books tell every server themselves: a store's rows a till's polls read (its
// account sets: whether its data changed, was reset, when it last downloaded) and a login ended
// (a logout, a retirement, a password changed or reset, a till given another's device) each
// raise a notice, sent with the transaction's commit (triggers: addChangeNotices), which every
// server's own connection listens for on a thread of its own. A server keeps nothing while that
// connection is down (every request reads the books, as without it), and forgets everything
// it kept each time it listens again: a notice missed meanwhile leaves nothing stale.
//
// SQLite books are one office's while it holds their lock (bo::BooksLock): no other program
// writes them meanwhile, so what the office wrote itself, which it tells here at each commit,
// is all that changes in them. Such an office keeps what it read while it holds the lock, and
// forgets all of it when it lets go (another program may write them then) and takes them again.
// The offices of one process on the same books share one (each tells the others what it wrote).
class ChangeNotices
{
public:
    // books: as bo::Connection takes them. Listens only on PostgreSQL books.
    explicit ChangeNotices(const QString &books);
    ~ChangeNotices();
    ChangeNotices(const ChangeNotices &) = delete;
    ChangeNotices &operator=(const ChangeNotices &) = delete;

    // What the offices of this process keep of the SQLite books that lock stands for (one for
    // all of them); it keeps nothing until keepWhileHeld.
    static std::shared_ptr<ChangeNotices> ofBooksHeld(const BooksLock &lock);
    // Kept from now on for as long as lock is held (SQLite books, see above); everything kept
    // before is forgotten.
    void keepWhileHeld(const std::shared_ptr<BooksLock> &lock);

    // Listening now: what is kept is as the books have it, within a notice's way.
    bool listening() const;

    // What a store's rows are kept as, each dropped at its own notice (the books' triggers name
    // it): its account sets.
    static const char *const AccountSets;
    // The head of a store's catalogue copy (its mark, its templates' digest), dropped at the
    // notice of any change the copies keep but a product's stock: that moves with every sale,
    // and a notice at every sale would have every store's commits wait for each other's. So it
    // is kept CatalogueHeadKeptMs at most, and dropped at once by what this server books for
    // the store.
    static const char *const CatalogueHead;
    static constexpr qint64 CatalogueHeadKeptMs = 800;
    // What `what` (one of the above) reads of a store, kept from the last read until the
    // store's next notice of it, and no longer than keptMs where that is above 0: read() runs
    // when nothing is kept (and is kept only when no notice of the store came meanwhile).
    Rows storeRows(const QString &contactId, const QString &what, const std::function<Rows()> &read,
                   qint64 keptMs = 0);
    // True with *rows when what (no keptMs) of the store is kept now: nothing is read.
    // *keptAs (where asked): which keeping of them it is, another each time they are kept
    // anew (what was made of rows of the same keeping is as true as then).
    bool keptRows(const QString &contactId, const QString &what, Rows *rows, quint64 *keptAs = nullptr);

    // A till's login as the books had it when read last; kept five minutes at most (its last
    // use as this server marks it) and forgotten at once when it ends.
    struct Login
    {
        Caller caller;
        qint64 lastUsedMs = 0;
        QString lastAddress;
    };
    // True with *login when one live login of that token digest is kept.
    bool login(const QString &tokenHash, Login *login);
    // Before the login is read from the books: a ticket that keepLogin takes.
    quint64 loginTicket();
    void keepLogin(const QString &tokenHash, const Login &login, quint64 ticket);
    // The login marked used now by this server.
    void loginUsed(const QString &tokenHash, qint64 atMs, const QString &address);

    // A login's use the books are still to be told of (its time, where it came from), marked
    // on the kept login at once and written later with every other use noted, in one
    // transaction (takeUses): a commit of its own a till a minute was most of what an idle
    // till cost a server. Owed writes, not kept reads: forgetting what is kept keeps them.
    struct Use
    {
        qint64 atMs = 0;
        QString address;
    };
    void noteUse(const QString &tokenHash, qint64 atMs, const QString &address);
    // The uses noted, handed over to be written: all of them, or none while the oldest was
    // noted less than olderThanMs ago.
    QHash<QString, Use> takeUses(qint64 olderThanMs = 0);
    // Puts back uses that could not be written (a later use of the same login stays).
    void giveBackUses(const QHash<QString, Use> &uses);

    // What this office wrote itself, known at its commit rather than by the notice that
    // follows: a store's rows (an empty store: every store's; no what: all it keeps of the
    // store), and logins ended.
    void storeChanged(const QString &contactId, const QString &what = QString());
    void loginsEnded();
    // Everything kept is dropped (what the office wrote outside any request: books put back).
    void forgetAll();

    // The channels the books' triggers notify on (payload: the store, the token's digest).
    static const char *const StoreChannel;
    static const char *const LoginChannel;

private:
    ChangeNotices() = default;
    void listen();
    void forgetAllLocked();   // m_mutex held
    void addUseLocked(const QString &tokenHash, const Use &added);   // m_mutex held
    void wait(int ms);
    // Whether what is kept may be used and kept now (m_mutex held).
    bool keeping() const;

    QString m_conninfo;
    std::atomic<bool> m_listening{false};
    // SQLite books: kept only while this lock of theirs lives (m_mutex).
    bool m_soleWriter = false;
    std::weak_ptr<BooksLock> m_heldBy;
    std::atomic<bool> m_stopping{false};
    int m_wake[2] = {-1, -1};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    quint64 m_epoch = 0;   // raised at each forgetting of everything
    struct KeptRows
    {
        Rows rows;
        qint64 readAtMs = 0;
        quint64 keeping = 0;
    };
    quint64 m_keepings = 0;
    struct Store
    {
        quint64 changes = 0;
        QHash<QString, KeptRows> kept;
    };
    QHash<QString, Store> m_stores;
    struct KeptLogin
    {
        Login login;
        qint64 readAtMs = 0;
    };
    QHash<QString, KeptLogin> m_logins;
    quint64 m_loginsEnded = 0;
    QHash<QString, Use> m_uses;
    qint64 m_oldestUseMs = 0;
};

} // namespace bo
