#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A back-office server (build/bin/backoffice-server) run by a test as a real process. The
// server says where it listens in one line on stdout; its stderr (the log, and why it
// would not start) goes to the file logFile, so that a busy server never waits for a test
// to read a full pipe. The destructor stops a server still running (SIGTERM, and a kill if
// it lingers).
class ServerProcess
{
public:
    static QString program();

    // Demo books for the servers a test starts, named name in dir (made when missing): on SQLite
    // a file the server fills from its seed as it first starts; when the tests run on PostgreSQL (TestBooks), a
    // new database of the tests' cluster the seed is moved into by the server's own import.
    // The books text (a file's path, or bo::postgresBooks); empty when they could not be made,
    // with what the import said in *why.
    static QString demoBooks(const QString &dir, const QString &name, QString *why = nullptr);
    // A store's SQLite books file moved by the server's own import into a new database of the
    // tests' cluster: its books text, or empty with what the import said in *why.
    static QString importedBooks(const QString &file, QString *why = nullptr);
    // What has a server serve books: "--books FILE", or "--postgres CONNINFO --data DIR" with
    // dataDir the folder the office keeps beside PostgreSQL books (one a server process; the
    // same one when that server starts again).
    static QStringList servingArguments(const QString &books, const QString &dataDir);

    // One of the server's commands that run and end (a copy, a backup, a password): its exit
    // code, with what it wrote on stdout and stderr in *said; input is written to its stdin.
    static int command(const QStringList &arguments, QString *said = nullptr, const QByteArray &input = {});
    // The operator's copy of the books as README makes it: the server's --backup of SQLite
    // books, pg_dump of PostgreSQL's. True when it was made.
    static bool backUp(const QString &books, const QString &copy);
    // The copy put back in the books' place with no server on them, as README restores it: the
    // SQLite file (its -wal and -shm gone) replaced by the copy (and a -wal beside a copy taken
    // by hand); on PostgreSQL a new database the dump is restored into (pg_restore). The books
    // text now, empty when they were not put back.
    static QString putBack(const QString &books, const QString &copy);

    // A certificate for 127.0.0.1 made by openssl (cert.pem and key.pem in dir), to serve
    // https with ("--cert", "--key"): its pin (the SHA-256 of the certificate, in hex), or
    // empty when openssl could not make one.
    static QString makeCertificate(const QString &dir);

    ServerProcess(const QStringList &arguments, const QString &logFile);
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    // Waits for the "listening on HOST:PORT" line: true with host() and port() set, false
    // when the server ended (or said nothing) first.
    bool waitListening(int msecs = 60000);
    QString host() const { return m_host; }
    int port() const { return m_port; }
    // "http://HOST:PORT" (or https://) as a till's [BackOffice] Url names it.
    QString url(bool secure = false) const;

    // Waits for the server to end by itself: true when it did, with its exit code.
    bool waitEnded(int *exitCode, int msecs = 60000);
    // SIGTERM, then waits for the end: true when it ended by itself, with its exit code.
    bool terminate(int *exitCode, int msecs = 60000);
    // SIGKILL, as a power cut or an out-of-memory killer ends it, then waits for the end:
    // true once it has ended.
    bool kill(int msecs = 60000);
    // SIGSTOP, as a hung server, then waits until every thread of it has stopped: the signal
    // is only sent when kill() returns, and a thread already running may answer meanwhile.
    bool freeze(int msecs = 60000);
    // The process id while it runs (0 when it does not).
    qint64 processId() const { return m_process.processId(); }

    // What the server wrote on stderr so far (its log).
    QString log() const;

private:
    QProcess m_process;
    QByteArray m_stdout;
    QString m_logFile;
    QString m_host;
    int m_port = 0;
};
