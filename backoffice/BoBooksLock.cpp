#include "BoBooksLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>
#include <QThread>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bo {

namespace {

std::mutex locksMutex;
QHash<QString, std::weak_ptr<BooksLock>> &heldLocks()
{
    static QHash<QString, std::weak_ptr<BooksLock>> held;
    return held;
}

QString &purposeText()
{
    static QString purpose;
    return purpose;
}

QString systemCause(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The same books however they are named: the file's real path (a symbolic link followed), or,
// where the file does not exist yet, the folder's real path and the file's name.
QString keyOf(const QString &books)
{
    const QFileInfo file(books);
    const QString real = file.canonicalFilePath();
    if (!real.isEmpty())
        return real;
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName();
}

// The file itself, whatever names it (a hard link is another name of the same file): its device
// and inode, empty where it does not exist.
QString fileKeyOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return QString();
    return QStringLiteral("file:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

int flockWithin(int fd, int waitMs);

// The books themselves are locked too (the kernel's flock, which SQLite's own locks do not meet):
// a second office that names them through a hard link finds them held. *fd: the file's, locked;
// -1 with why not (empty where the file is not made yet: the lock of its name holds).
QString lockFile(const QString &books, int waitMs, int *fd)
{
    *fd = ::open(QFile::encodeName(books).constData(), O_RDONLY | O_CLOEXEC);
    if (*fd < 0)
        return QString();
    if (const int error = flockWithin(*fd, waitMs)) {
        ::close(*fd);
        *fd = -1;
        return error == EWOULDBLOCK
            ? QStringLiteral("the books %1 are in use by another process, which names the same file otherwise (a link)")
                  .arg(books)
            : QStringLiteral("the books %1 cannot be locked: %2").arg(books, systemCause(error));
    }
    return QString();
}

// Takes the kernel's lock of fd, waiting up to waitMs; errno's cause when not.
int flockWithin(int fd, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || waited.elapsed() >= waitMs)
            return error;
        QThread::msleep(50);
    }
    return 0;
}

QString lockPath(const QString &key)
{
    return key + QStringLiteral("-lock");
}

QString programName()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app ? QFileInfo(QCoreApplication::applicationFilePath()).fileName() : QStringLiteral("a program");
}

// The holder's line, as it wrote it; what the refusal says when it wrote none (yet).
QString noteIn(int fd)
{
    char text[512];
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    const QString note = n > 0 ? QString::fromUtf8(text, int(n)).trimmed() : QString();
    return note.isEmpty() ? QStringLiteral("another process (it has not said which)") : note;
}

void writeNote(int fd)
{
    const QString purpose = purposeText().isEmpty() ? QString() : QStringLiteral(": ") + purposeText();
    const QByteArray note = QStringLiteral("process %1 (%2%3) on %4 since %5\n")
                                .arg(QCoreApplication::applicationPid())
                                .arg(programName(), purpose, QSysInfo::machineHostName(),
                                     QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                .toUtf8();
    // A lock file of a folder this process may only read says nothing: the lock holds all the same.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, note.constData(), size_t(note.size()), 0) != note.size())
        (void)::ftruncate(fd, 0);
}

} // namespace

void BooksLock::setPurpose(const QString &purpose)
{
    std::lock_guard<std::mutex> lock(locksMutex);
    purposeText() = purpose;
}

BooksLock::BooksLock(const QString &key, int fd) : m_key(key), m_fd(fd) {}

BooksLock::~BooksLock()
{
    std::lock_guard<std::mutex> lock(locksMutex);
    for (const QString &key : {m_key, m_fileKey}) {
        const auto it = heldLocks().find(key);
        if (!key.isEmpty() && it != heldLocks().end() && it->expired())
            heldLocks().erase(it);
    }
    if (m_fileFd >= 0)
        ::close(m_fileFd);
    // The note goes before the lock does: whoever takes it next writes its own.
    (void)::ftruncate(m_fd, 0);
    ::close(m_fd);
}

QString BooksLock::holdFile(const QString &books, int waitMs, const std::shared_ptr<BooksLock> &self)
{
    if (m_fileFd >= 0)
        return QString();
    int fd = -1;
    const QString why = lockFile(books, waitMs, &fd);
    if (fd < 0)
        return why;
    m_fileFd = fd;
    m_fileKey = fileKeyOf(fd);
    if (!m_fileKey.isEmpty())
        heldLocks().insert(m_fileKey, self);
    return QString();
}

void BooksLock::holdMadeFile(const QString &books)
{
    std::lock_guard<std::mutex> lock(locksMutex);
    const std::shared_ptr<BooksLock> self = heldLocks().value(m_key).lock();
    if (self) {
        const QString why = holdFile(books, 0, self);
        if (!why.isEmpty())
            qWarning("%s", qPrintable(why));
    }
}

std::shared_ptr<BooksLock> BooksLock::take(const QString &books, int waitMs, QString *why)
{
    const QString key = keyOf(books);
    std::lock_guard<std::mutex> lock(locksMutex);
    if (const std::shared_ptr<BooksLock> held = heldLocks().value(key).lock())
        return held;
    // Named otherwise in this process (a hard link): the same office's books.
    {
        const int probe = ::open(QFile::encodeName(books).constData(), O_RDONLY | O_CLOEXEC);
        if (probe >= 0) {
            const QString fileKey = fileKeyOf(probe);
            ::close(probe);
            if (const std::shared_ptr<BooksLock> held = heldLocks().value(fileKey).lock())
                return held;
        }
    }
    const QString path = lockPath(key);
    const QByteArray name = QFile::encodeName(path);
    // Never handed to a program this one starts (a till starting itself again): the lock would
    // go on living in it.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT && !QFileInfo(QFileInfo(key).absolutePath()).isDir())
            *why = QStringLiteral("the folder %1 of the books does not exist").arg(QFileInfo(key).absolutePath());
        else
            *why = QStringLiteral("the books' lock %1 cannot be made: %2").arg(path, systemCause(error));
        return nullptr;
    }
    if (const int error = flockWithin(fd, waitMs)) {
        *why = error == EWOULDBLOCK
            ? QStringLiteral("the books %1 are in use by %2").arg(books, noteIn(fd))
            : QStringLiteral("the books' lock %1 cannot be taken: %2").arg(path, systemCause(error));
        ::close(fd);
        return nullptr;
    }
    int fileFd = -1;
    const QString fileHeld = lockFile(books, waitMs, &fileFd);
    if (!fileHeld.isEmpty()) {
        *why = fileHeld;
        ::close(fd);
        return nullptr;
    }
    writeNote(fd);
    std::shared_ptr<BooksLock> taken(new BooksLock(key, fd));
    heldLocks().insert(key, taken);
    if (fileFd >= 0) {
        taken->m_fileFd = fileFd;
        taken->m_fileKey = fileKeyOf(fileFd);
        if (!taken->m_fileKey.isEmpty())
            heldLocks().insert(taken->m_fileKey, taken);
    }
    return taken;
}

} // namespace bo
