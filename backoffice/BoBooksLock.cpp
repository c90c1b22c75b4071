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

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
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

// The same books however they are named: the folder's real path and the file's name (the file
// itself may not exist yet).
QString keyOf(const QString &books)
{
    const QFileInfo file(books);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName();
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
    const auto it = heldLocks().find(m_key);
    if (it != heldLocks().end() && it->expired())
        heldLocks().erase(it);
    // The note goes before the lock does: whoever takes it next writes its own.
    (void)::ftruncate(m_fd, 0);
    ::close(m_fd);
}

std::shared_ptr<BooksLock> BooksLock::take(const QString &books, int waitMs, QString *why)
{
    const QString key = keyOf(books);
    std::lock_guard<std::mutex> lock(locksMutex);
    if (const std::shared_ptr<BooksLock> held = heldLocks().value(key).lock())
        return held;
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
    QElapsedTimer waited;
    waited.start();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK) {
            *why = QStringLiteral("the books' lock %1 cannot be taken: %2").arg(path, systemCause(error));
            ::close(fd);
            return nullptr;
        }
        if (waited.elapsed() >= waitMs) {
            *why = QStringLiteral("the books %1 are in use by %2").arg(books, noteIn(fd));
            ::close(fd);
            return nullptr;
        }
        QThread::msleep(50);
    }
    writeNote(fd);
    std::shared_ptr<BooksLock> taken(new BooksLock(key, fd));
    heldLocks().insert(key, taken);
    return taken;
}

} // namespace bo
