#pragma once

#include <QString>

#include <memory>

namespace bo {

// A SQLite file's books are one office's at a time: a second server on the same file (or a
// command that writes them) would serve and upgrade them under the first. The office that
// opens them takes this lock first and holds it while it lives; whoever comes second is
// refused before it reads or writes a byte of them, told which process holds them.
//
// The lock is the kernel's (flock) on a file of its own beside the books ("<books>-lock", the
// books named by their real path: a symbolic link leads to the same lock), and on the books'
// file itself once it exists (a hard link is the same file under another name), so
// it goes with the process that held it, however that process ends, and a restarted one finds
// it free. The file also carries a line saying who holds it (process, program, what for,
// since when), for the refusal. It is never removed: a lock file taken away under a process
// that opened it would let two in.
//
// Within one process every office on the same books shares one lock (the process is one
// office, however many objects stand for it).
class BooksLock
{
public:
    // What this process says it does with the books ("serving 127.0.0.1:8080", "setting a
    // password"): written beside the lock for whoever is refused. The program's name alone when
    // never set.
    static void setPurpose(const QString &purpose);

    // The books' lock for this process, taken now or shared with an office of this process that
    // holds it. Another process holding it is waited for up to waitMs (0: not at all; a till
    // started again by itself waits for the copy it replaces to let go). Null when not taken,
    // with why in the words of the server's command line (the holder, or the system's cause).
    static std::shared_ptr<BooksLock> take(const QString &books, int waitMs, QString *why);

    // Books this office made after it took their lock: the file itself is locked from now on
    // too (see take()).
    void holdMadeFile(const QString &books);

    // The books' own name for the lock: the same for every name of the same books.
    const QString &key() const { return m_key; }

    ~BooksLock();
    BooksLock(const BooksLock &) = delete;
    BooksLock &operator=(const BooksLock &) = delete;

private:
    BooksLock(const QString &key, int fd);
    // Locks the books' file itself (under locksMutex); why not, empty when held or not there.
    QString holdFile(const QString &books, int waitMs, const std::shared_ptr<BooksLock> &self);
    QString m_key;
    int m_fd = -1;
    QString m_fileKey;   // the file's device and inode, once locked
    int m_fileFd = -1;
};

} // namespace bo
