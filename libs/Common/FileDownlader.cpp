#include "FileDownlader.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include "WorkerThreads.h"

FileDownlader::FileDownlader(QObject *parent) : QThread(parent)
{
    // Stopped and joined when the program ends.
    WorkerThreads::track(this);
}

FileDownlader::~FileDownlader()
{
    wait();
}

void FileDownlader::setUrl(const QString &url)
{
    m_url = url;
}

void FileDownlader::setLocalPath(const QString &path)
{
    m_localPath = path;
}

// The signals are emitted on this thread; receivers on the GUI thread get them queued.
void FileDownlader::run()
{
    const QString localPath = m_localPath;
    const QUrl url = QUrl::fromUserInput(m_url);
    if (m_url.trimmed().isEmpty() || !url.isValid()) {
        emit downLoadError(QStringLiteral("下载地址无效"));
        return;
    }
    if (localPath.isEmpty()) {
        emit downLoadError(QStringLiteral("未指定保存位置"));
        return;
    }
    QDir().mkpath(QFileInfo(localPath).absolutePath());

    // Written beside the target and moved into place only when complete, so a receiver
    // never finds half a file under the path it was promised.
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly)) {
        emit downLoadError(file.errorString());
        return;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    bool writeFailed = false;
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        if (!writeFailed && file.write(chunk) != chunk.size())
            writeFailed = true;
    });
    connect(reply, &QNetworkReply::downloadProgress, &loop, [this](qint64 received, qint64 total) {
        emit downloadProgressing(ulong(qMax<qint64>(received, 0)), ulong(qMax<qint64>(total, 0)));
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Asked to stop (the program ends): the transfer is abandoned, nothing is kept.
    QTimer stopCheck;
    connect(&stopCheck, &QTimer::timeout, &loop, [this, reply] {
        if (isInterruptionRequested())
            reply->abort();
    });
    stopCheck.start(50);
    if (!reply->isFinished())
        loop.exec();
    stopCheck.stop();

    const QByteArray rest = reply->readAll();
    if (!writeFailed && file.write(rest) != rest.size())
        writeFailed = true;

    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    delete reply;

    if (error != QNetworkReply::NoError) {
        file.cancelWriting();
        qWarning() << "download failed:" << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) << errorText;
        emit downLoadError(errorText);
        return;
    }
    if (writeFailed || !file.commit()) {
        file.cancelWriting();
        emit downLoadError(file.errorString());
        return;
    }
    emit Completed(localPath);
}
