#pragma once

// A home folder for running the test build of the program (cashier_testbuild) as real
// processes: a copy of the executable beside links to the shared libraries it loads from
// its own folder, the seed login database, an empty "assets" and a cashier.ini with a
// single-instance key of its own. The program marks its starts and ends in "marks" (see
// the test hooks in cashier/testbuild/TestHooks.cpp). Test-only; included by the process tests.

#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSharedMemory>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QVector>

#include <csignal>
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
        QFile::remove(SingleInstanceGuard(m_key).lockFilePath());
    }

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

    // Pids that wrote the given mark ("started", "ended", "reported").
    QVector<qint64> pids(const QString &mark) const
    {
        QVector<qint64> found;
        const QDir marks(filePath(QStringLiteral("marks")));
        for (const QString &name : marks.entryList({QStringLiteral("*.") + mark}, QDir::Files))
            found << name.section(QLatin1Char('.'), 0, 0).toLongLong();
        return found;
    }

    bool waitForMarks(const QString &mark, int count, int timeoutMs = 15000) const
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

private:
    QTemporaryDir m_dir;
    QString m_executable;
    QString m_key;
    QList<QProcess *> m_processes;
};
