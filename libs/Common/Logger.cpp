#include "Logger.h"

#include "AppProperty.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <mutex>
#include <QTextStream>
#include <QThread>
#include <cstdio>

namespace {
std::mutex logMutex;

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

    std::lock_guard<std::mutex> lock(logMutex);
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

namespace {

bool isKeyIn(const QString &key, std::initializer_list<const char *> keys)
{
    for (const char *k : keys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

QJsonValue scrubbed(const QJsonValue &value, Logger::Record kind);

QJsonObject scrubbedObject(const QJsonObject &record, Logger::Record kind)
{
    QJsonObject out;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const QString key = it.key();
        if (isKeyIn(key, {"ClientCode", "ClientTel", "ClientPhone", "Tel", "Phone", "Mobile", "CardNo"})) {
            out.insert(key, Logger::maskedTail(it.value().toVariant().toString()));
            continue;
        }
        if (isKeyIn(key, {"ClientName", "AccountName", "ClientBirth", "Birthday", "Balance", "BalanceAmt",
                          "ReceivablesAmt", "RemainPreAmt", "RemainAmt", "RemainArrears", "ClientRemainAmt",
                          "ClientBalance", "ClientArrears", "Arrears", "arrearsRemainPreAmt",
                          "SaleReturnRemainPreAmt", "preamt", "receamt"})
            || (kind == Logger::Record::Member && isKeyIn(key, {"PreAmt"})))
            continue;
        out.insert(key, scrubbed(it.value(), kind));
    }
    return out;
}

QJsonValue scrubbed(const QJsonValue &value, Logger::Record kind)
{
    if (value.isObject())
        return scrubbedObject(value.toObject(), kind);
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(scrubbed(v, kind));
        return out;
    }
    return value;
}

} // namespace

QString Logger::maskedTail(const QString &number)
{
    if (number.size() <= 4)
        return number;
    return QString(number.size() - 4, QLatin1Char('*')) + number.right(4);
}

QJsonObject Logger::forLog(const QJsonObject &record, Record kind)
{
    return scrubbedObject(record, kind);
}
