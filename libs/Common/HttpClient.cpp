#include "HttpClient.h"

#include "AppProperty.h"
#include "MainControl.h"

#include <QEventLoop>
#include <QMap>
#include <mutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

QString HttpClient::strErrors;

namespace {
std::mutex handOverMutex;
QMap<QString, HttpClient::HandOver> handOvers;
} // namespace

void HttpClient::setHandOver(const QString &url, HandOver handler)
{
    std::lock_guard<std::mutex> lock(handOverMutex);
    if (handler)
        handOvers.insert(url, std::move(handler));
    else
        handOvers.remove(url);
}

bool HttpClient::getNetIsConnection()
{
    return MainControl::channelReachable();
}

QJsonObject HttpClient::HttpRequest(const QString &url, const QString &headers, const QByteArray &body,
                                    const QString &)
{
    HandOver handOver;
    {
        std::lock_guard<std::mutex> lock(handOverMutex);
        handOver = handOvers.value(url);
    }
    if (handOver)
        return handOver(headers, body);

    // A manager of its own: the call may come from any thread, and it blocks in a local loop.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    for (const QString &line : headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString name = line.left(colon).trimmed();
        // Qt computes the length itself; a second, hand-made one would confuse the server.
        if (name.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0)
            continue;
        request.setRawHeader(name.toLatin1(), line.mid(colon + 1).trimmed().toUtf8());
    }
    QNetworkReply *reply = body.isEmpty() ? manager.get(request) : manager.post(request, body);
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timeout.start(15000);
    loop.exec();

    QJsonObject result;
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (!ok)
        strErrors = reply->errorString();
    result.insert(QStringLiteral("state"), ok);
    result.insert(QStringLiteral("message"), QString::fromUtf8(reply->readAll()));
    reply->deleteLater();
    return result;
}
