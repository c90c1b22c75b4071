#include "BoBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace bo {

namespace {

// sqlite3 handles closed on every way out.
struct Handle
{
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
    QString error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"); }
};

// A writer of the office holds the file only for the moment of a commit: wait that out.
constexpr int BusyWaitMs = 30000;

QString checkCopy(sqlite3 *db)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    QString verdict;
    if (sqlite3_step(statement) == SQLITE_ROW)
        verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    else
        verdict = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    return verdict == QLatin1String("ok") ? QString() : verdict;
}

} // namespace

CopyOutcome copySqliteBooks(const QString &source, const QString &target)
{
    CopyOutcome outcome;
    const QFileInfo from(source);
    if (!from.isFile()) {
        outcome.message = QStringLiteral("no books at %1").arg(source);
        return outcome;
    }
    const QFileInfo into(target);
    if (into.exists()) {
        outcome.message = QStringLiteral("%1 exists already: a copy goes to a new file").arg(target);
        return outcome;
    }
    if (into.absoluteFilePath() == from.absoluteFilePath()) {
        outcome.message = QStringLiteral("the copy cannot be the books themselves");
        return outcome;
    }
    if (!into.absoluteDir().exists()) {
        outcome.message = QStringLiteral("no folder %1 for the copy").arg(into.absolutePath());
        return outcome;
    }
    const QString partial = into.absoluteFilePath() + QStringLiteral(".part");
    QFile::remove(partial);

    // Books at rest with their write-ahead log beside them (a till's backoffice.db copied with its
    // "-wal", no program holding them: no "-shm"): read from a private copy of the two, where
    // SQLite may write what reading a log needs. Read in place, it would want a "-shm" beside
    // them, which a read-only folder refuses and a writable one would be left holding.
    QTemporaryDir atRest;
    QString readFrom = from.absoluteFilePath();
    if (QFileInfo::exists(readFrom + QStringLiteral("-wal")) && !QFileInfo::exists(readFrom + QStringLiteral("-shm"))) {
        if (!atRest.isValid()) {
            outcome.message = QStringLiteral("no private folder to read the books in: %1").arg(atRest.errorString());
            return outcome;
        }
        QFile::setPermissions(atRest.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString copied = QDir(atRest.path()).filePath(QStringLiteral("books.db"));
        for (const char *part : {"", "-wal"})
            if (!QFile::copy(readFrom + QLatin1String(part), copied + QLatin1String(part))) {
                outcome.message = QStringLiteral("the books %1 cannot be read").arg(readFrom + QLatin1String(part));
                return outcome;
            }
        readFrom = copied;
    }
    {
        Handle in;
        Handle out;
        // Read without a byte written beside the books: a till's folder may be read-only.
        const int inFlags = readFrom == from.absoluteFilePath() ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                                                : SQLITE_OPEN_READWRITE;
        const QByteArray inName = readFrom == from.absoluteFilePath() ? readOnlyUri(readFrom).toUtf8()
                                                                      : QFile::encodeName(readFrom);
        if (sqlite3_open_v2(inName.constData(), &in.db, inFlags, nullptr) != SQLITE_OK) {
            outcome.message = QStringLiteral("the books do not open: %1").arg(in.error());
            return outcome;
        }
        sqlite3_busy_timeout(in.db, BusyWaitMs);
        // The copy holds what the books hold (members, password and token digests): it is the
        // owner's alone from its first byte, as the books are, whatever the umask says.
        const int made = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made < 0) {
            outcome.message = QStringLiteral("%1 cannot be written: %2").arg(partial, QString::fromLocal8Bit(strerror(errno)));
            return outcome;
        }
        ::close(made);
        if (sqlite3_open_v2(QFile::encodeName(partial).constData(), &out.db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK) {
            outcome.message = QStringLiteral("%1 cannot be written: %2").arg(partial, out.error());
            QFile::remove(partial);
            return outcome;
        }
        sqlite3_backup *backup = sqlite3_backup_init(out.db, "main", in.db, "main");
        if (!backup) {
            outcome.message = QStringLiteral("the copy cannot start: %1").arg(out.error());
            QFile::remove(partial);
            return outcome;
        }
        // Every page in one step: one read transaction, so the copy is the books at one moment
        // however busy the office is (a step at a time would start again after each commit).
        int rc = SQLITE_OK;
        for (int tries = 0; tries < 100; ++tries) {
            rc = sqlite3_backup_step(backup, -1);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                break;
            sqlite3_sleep(100);
        }
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE) {
            outcome.message = QStringLiteral("the copy failed: %1").arg(QString::fromUtf8(sqlite3_errstr(rc)));
            sqlite3_close_v2(out.db);
            out.db = nullptr;
            QFile::remove(partial);
            return outcome;
        }
        // One file that stands alone: no "-wal" beside it to lose on the way to where it is kept.
        sqlite3_exec(out.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        const QString fault = checkCopy(out.db);
        if (!fault.isEmpty()) {
            outcome.message = QStringLiteral("the copy does not read back whole: %1").arg(fault);
            sqlite3_close_v2(out.db);
            out.db = nullptr;
            QFile::remove(partial);
            return outcome;
        }
    }
    if (!QFile::rename(partial, into.absoluteFilePath())) {
        outcome.message = QStringLiteral("the copy cannot be named %1").arg(target);
        QFile::remove(partial);
        return outcome;
    }
    outcome.done = true;
    outcome.bytes = QFileInfo(into.absoluteFilePath()).size();
    return outcome;
}

} // namespace bo
