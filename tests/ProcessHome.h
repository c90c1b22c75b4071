#pragma once

// A home folder for running the test build of the program (cashier_testbuild) as real
// processes: a copy of the executable beside links to the shared libraries it loads from
// its own folder, the seed login database, an empty "assets" and a cashier.ini with a
// single-instance key of its own. The program marks its starts and ends in "marks" (see
// the test hooks in cashier/testbuild/TestHooks.cpp). When the test fails the folder is
// kept and the copies' marks and logs are shown: what a copy did is the evidence, and a
// failure seen once on a busy machine may not come back. Test-only; included by the
// process tests.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSharedMemory>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QVector>

#include <csignal>
#include <cstdio>
#include <sys/types.h>
#include <unistd.h>

class ProcessHome
{
public:
    ProcessHome()
    {
        const QDir bin(QCoreApplication::applicationDirPath());
        const QDir home(m_dir.path());
        const QString exe = home.filePath(QStringLiteral("cashier_testbuild"));
        const QString source = bin.filePath(QStringLiteral("cashier_testbuild"));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(exe).constData()) != 0)
            QFile::copy(source, exe);
        for (const QString &lib : bin.entryList({QStringLiteral("lib*.so*")}, QDir::Files))
            QFile::link(bin.filePath(lib), home.filePath(lib));
        QFile::link(bin.filePath(QStringLiteral("backoffice_seed.db")),
                    home.filePath(QStringLiteral("backoffice_seed.db")));
        home.mkpath(QStringLiteral("kolva_login_user"));
        home.mkpath(QStringLiteral("assets"));
        home.mkpath(QStringLiteral("marks"));
        QFile::copy(bin.filePath(QStringLiteral("kolva_login_user/kolva_login_user.db")),
                    home.filePath(QStringLiteral("kolva_login_user/kolva_login_user.db")));
        m_key = QStringLiteral("cashier-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QFile ini(home.filePath(QStringLiteral("cashier.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[App]\nSharedMemoryKey=" + m_key.toUtf8() + "\n");
        m_executable = exe;
    }

    ~ProcessHome()
    {
        for (QProcess *process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(3000);
            }
            delete process;
        }
        // Copies started detached by a restart are ours too.
        for (qint64 pid : pids(QStringLiteral("started")))
            if (!pids(QStringLiteral("ended")).contains(pid) && isAlive(pid))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        QTest::qWait(100);
        // A segment left by a killed copy goes with its last attachment.
        QSharedMemory leftover(m_key);
        if (leftover.attach())
            leftover.detach();
        if (QTest::currentTestFailed())
            showWhatTheCopiesDid();
    }

    // The bound of one step of a copy (its start, a login, its end). Under the sanitizers on
    // a loaded machine a step takes many times its usual time; only a copy that hangs runs
    // into this.
    static constexpr int patience = 120000;

    bool isValid() const { return QFile::exists(m_executable); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }
    QString key() const { return m_key; }

    QProcess *start(const QStringList &environment)
    {
        QProcess *process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("CASHIER_TEST_MARK"), filePath(QStringLiteral("marks")));
        // The copies' own logs keep their debug lines (the tests' environment drops them):
        // they only go to the log file, read when a test fails.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true;qt.*.debug=false"));
        for (const QString &pair : environment)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        process->setProcessEnvironment(env);
        process->setProgram(m_executable);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start();
        process->waitForStarted(5000);
        m_processes << process;
        return process;
    }

    // Pids that wrote the given mark ("started", "ended", "reported", "syncing").
    QVector<qint64> pids(const QString &mark) const
    {
        QVector<qint64> found;
        const QDir marks(filePath(QStringLiteral("marks")));
        for (const QString &name : marks.entryList({QStringLiteral("*.") + mark}, QDir::Files))
            found << name.section(QLatin1Char('.'), 0, 0).toLongLong();
        return found;
    }

    bool waitForMarks(const QString &mark, int count, int timeoutMs = patience) const
    {
        QElapsedTimer timer;
        timer.start();
        while (pids(mark).size() < count) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

    static bool isAlive(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0; }

    // Every copy's log lines, oldest file first.
    QByteArray logText() const
    {
        QByteArray text;
        const QDir logs(filePath(QStringLiteral("logs")));
        for (const QString &name : logs.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            if (name.contains(QLatin1String("_ERROR")))
                continue;   // the same lines again
            QFile log(logs.filePath(name));
            if (log.open(QIODevice::ReadOnly))
                text += "--- " + name.toUtf8() + '\n' + log.readAll();
        }
        return text;
    }

private:
    // Keeps the folder and writes the marks with their times and every log line of the
    // copies to the test's output.
    void showWhatTheCopiesDid()
    {
        m_dir.setAutoRemove(false);
        QByteArray out = "ProcessHome: the test failed; the program's folder is kept: "
                         + QFile::encodeName(m_dir.path()) + "\nmarks:";
        const QDir marks(filePath(QStringLiteral("marks")));
        for (const QFileInfo &mark : marks.entryInfoList(QDir::Files, QDir::Time | QDir::Reversed))
            out += ' ' + mark.fileName().toUtf8() + '@'
                   + mark.lastModified().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
        out += '\n';
        out += logText();
        fputs(out.constData(), stderr);
        fflush(stderr);
    }

    QTemporaryDir m_dir;
    QString m_executable;
    QString m_key;
    QList<QProcess *> m_processes;
};
