#include "Logger.h"

#include "AppProperty.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>
#include <QThread>
#include <cstdio>

namespace {
QMutex logMutex;

void append(const QString &path, const QByteArray &line)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line);
}
} // namespace

QString Logger::logDir()
{
    QString home = AppProperty::HomeDir;
    if (home.isEmpty() && QCoreApplication::instance())
        home = QCoreApplication::applicationDirPath();
    return QDir(home).filePath(QStringLiteral("logs"));
}

void Logger::outputMessage(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    const char *level = "DEBUG";
    bool error = false;
    switch (type) {
    case QtDebugMsg: level = "DEBUG"; break;
    case QtInfoMsg: level = "INFO"; break;
    case QtWarningMsg: level = "WARN"; break;
    case QtCriticalMsg: level = "ERROR"; error = true; break;
    case QtFatalMsg: level = "FATAL"; error = true; break;
    }
    const QDateTime now = QDateTime::currentDateTime();
    QString where;
    if (context.file)
        where = QStringLiteral(" (%1:%2)").arg(QString::fromUtf8(context.file)).arg(context.line);
    const QString text = QStringLiteral("%1 [%2] [%3] %4%5\n")
                             .arg(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                  QLatin1String(level),
                                  QString::number(quintptr(QThread::currentThreadId()), 16), msg, where);
    const QByteArray line = text.toUtf8();

    QMutexLocker lock(&logMutex);
    const QString dir = logDir();
    QDir().mkpath(dir);
    const QString day = now.toString(QStringLiteral("yyyy-MM-dd"));
    append(dir + QLatin1Char('/') + day + QStringLiteral(".log"), line);
    if (error)
        append(dir + QLatin1Char('/') + day + QStringLiteral("_ERROR.log"), line);
    if (type != QtDebugMsg && type != QtInfoMsg)
        toConsole(stderr, text);
}

void Logger::toConsole(FILE *stream, const QString &text)
{
    fputs(text.toUtf8().constData(), stream);
    fflush(stream);
}

void Logger::consoleMessage(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    toConsole(stderr, msg + QLatin1Char('\n'));
}
