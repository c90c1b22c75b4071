#include "ServerProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

QString ServerProcess::program()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backoffice-server"));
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

QString ServerProcess::log() const
{
    QFile file(m_logFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
