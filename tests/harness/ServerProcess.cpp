#include "ServerProcess.h"

#include <csignal>
#include <QThread>

#include "BoDatabase.h"
#include "TestBooks.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ServerProcess::program()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice-server"));
}

bool ServerProcess::backUp(const QString &books, const QString &copy)
{
    if (bo::engineOf(books) == bo::Engine::PostgreSQL)
        return QProcess::execute(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--file=") + copy,
                                                             TestBooks::conninfoOf(books)})
            == 0;
    return command({QStringLiteral("--books"), books, QStringLiteral("--backup"), copy}) == 0;
}

QString ServerProcess::putBack(const QString &books, const QString &copy)
{
    if (bo::engineOf(books) == bo::Engine::PostgreSQL) {
        const QString restored = TestBooks::freshPostgres();
        return !restored.isEmpty()
                && QProcess::execute(QStringLiteral("pg_restore"),
                                     {QStringLiteral("--no-owner"), QStringLiteral("--dbname=") + TestBooks::conninfoOf(restored), copy})
                    == 0
            ? restored
            : QString();
    }
    for (const char *part : {"", "-wal", "-shm"})
        QFile::remove(books + QLatin1String(part));
    for (const char *part : {"", "-wal"})
        if (QFileInfo::exists(copy + QLatin1String(part)) && !QFile::copy(copy + QLatin1String(part), books + QLatin1String(part)))
            return QString();
    return books;
}

int ServerProcess::command(const QStringList &arguments, QString *said, const QByteArray &input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program(), arguments);
    if (!process.waitForStarted(60000))
        return -1;
    process.write(input);
    process.closeWriteChannel();
    // A copy of a year's books takes a while: the limit only stops a command that hangs.
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (said)
        *said = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString ServerProcess::demoBooks(const QString &dir, const QString &name, QString *why)
{
    // A server makes new books in a folder that is there, never the folder.
    QDir().mkpath(dir);
    const QString file = QDir(dir).filePath(name + QStringLiteral(".db"));
    if (!TestBooks::onPostgres())
        return file;
    // The import reads a store's file of its own, never the seed the build keeps.
    const QString seed = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice_seed.db"));
    QFile::remove(file);
    if (!QFile::copy(seed, file)) {
        if (why)
            *why = QStringLiteral("the seed %1 was not copied to %2").arg(seed, file);
        return QString();
    }
    return importedBooks(file, why);
}

QString ServerProcess::importedBooks(const QString &file, QString *why)
{
    const QString books = TestBooks::freshPostgres();
    QProcess import;
    import.setProcessChannelMode(QProcess::MergedChannels);
    import.start(program(), {QStringLiteral("--postgres"), TestBooks::conninfoOf(books), QStringLiteral("--import"), file});
    if (!import.waitForFinished(600000) || import.exitStatus() != QProcess::NormalExit || import.exitCode() != 0) {
        if (why)
            *why = QStringLiteral("%1 was not moved into PostgreSQL: %2").arg(file, QString::fromUtf8(import.readAll()));
        return QString();
    }
    return books;
}

QStringList ServerProcess::servingArguments(const QString &books, const QString &dataDir)
{
    if (bo::engineOf(books) == bo::Engine::PostgreSQL)
        return {QStringLiteral("--postgres"), TestBooks::conninfoOf(books), QStringLiteral("--data"), dataDir};
    return {QStringLiteral("--books"), books};
}

ServerProcess::ServerProcess(const QStringList &arguments, const QString &logFile) : m_logFile(logFile)
{
    m_process.setStandardErrorFile(logFile, QIODevice::Append);
    m_process.setProgram(program());
    m_process.setArguments(arguments);
    m_process.start();
}

ServerProcess::~ServerProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    int code = 0;
    if (!terminate(&code, 30000)) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

bool ServerProcess::waitListening(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    for (;;) {
        m_stdout += m_process.readAllStandardOutput();
        const int end = m_stdout.indexOf('\n');
        if (end >= 0) {
            const QString line = QString::fromUtf8(m_stdout.left(end)).trimmed();
            const QString prefix = QStringLiteral("listening on ");
            if (!line.startsWith(prefix))
                return false;
            const QString address = line.mid(prefix.size());
            const int colon = address.lastIndexOf(QLatin1Char(':'));
            m_host = address.left(colon);
            m_port = address.mid(colon + 1).toInt();
            return m_port > 0;
        }
        if (m_process.state() == QProcess::NotRunning && !m_process.bytesAvailable())
            return false;
        if (deadline.hasExpired())
            return false;
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    }
}

QString ServerProcess::url(bool secure) const
{
    return QStringLiteral("%1://%2:%3").arg(secure ? QStringLiteral("https") : QStringLiteral("http"), m_host)
        .arg(m_port);
}

bool ServerProcess::waitEnded(int *exitCode, int msecs)
{
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(msecs))
        return false;
    *exitCode = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    return true;
}

bool ServerProcess::terminate(int *exitCode, int msecs)
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.terminate();
    return waitEnded(exitCode, msecs);
}

bool ServerProcess::kill(int msecs)
{
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(msecs);
}

bool ServerProcess::freeze(int msecs)
{
    const qint64 pid = processId();
    if (pid <= 0 || ::kill(pid_t(pid), SIGSTOP) != 0)
        return false;
    const auto allStopped = [pid] {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (ids.isEmpty())
            return false;
        for (const QString &id : ids) {
            QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
            if (!stat.open(QIODevice::ReadOnly))
                continue;   // a thread that ended meanwhile
            const QByteArray line = stat.readAll();
            // "pid (name) S ...": the state follows the name's closing parenthesis.
            const int close = line.lastIndexOf(')');
            if (close < 0 || close + 2 >= line.size() || (line.at(close + 2) != 'T' && line.at(close + 2) != 't'))
                return false;
        }
        return true;
    };
    QDeadlineTimer deadline(msecs);
    while (!allStopped()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

QString ServerProcess::log() const
{
    QFile file(m_logFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString ServerProcess::makeCertificate(const QString &dir)
{
    const QString cert = QDir(dir).filePath(QStringLiteral("cert.pem")), key = QDir(dir).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                              "/CN=127.0.0.1", "-keyout", key, "-out", cert});
    if (!openssl.waitForStarted(30000) || !openssl.waitForFinished(120000) || openssl.exitCode() != 0)
        return QString();
    QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess der;
    der.start(QStringLiteral("openssl"), {"x509", "-in", cert, "-outform", "der"});
    if (!der.waitForFinished(60000))
        return QString();
    return QString::fromLatin1(QCryptographicHash::hash(der.readAllStandardOutput(), QCryptographicHash::Sha256).toHex());
}
