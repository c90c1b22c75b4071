#include "CheckVersionForm.h"
#include "ui_CheckVersionForm.h"

#include "AppProperty.h"
#include "Common.h"
#include "FileDownlader.h"
#include "ProcessControl.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace {

const char InstallerSuffix[] = "run";

} // namespace

CheckVersionForm::CheckVersionForm(QWidget *parent, QString url, QString version, bool forced, QString sha256)
    : QDialog(parent), forced(forced), expectedSha256(sha256.trimmed()), ui(new Ui::CheckVersionForm)
{
    ui->setupUi(this);
    ui->btnInstall->setEnabled(false);
    connect(ui->btnInstall, &QPushButton::clicked, this, &CheckVersionForm::install);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QWidget::close);

    const QString refusal = refusalOf(url, version);
    if (!refusal.isEmpty()) {
        // Nothing is downloaded or written; the dialog ends as after a failed download.
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "update refused:" << refusal;
        QTimer::singleShot(0, this, [this, refusal] { downLoadError(refusal); });
        return;
    }

    const QString versionDir = AppProperty::HomeDir + QStringLiteral("/version/") + version;
    installerPath = versionDir + QStringLiteral("/setup.") + suffixOf(url);
    if (QFile::exists(installerPath))
        QFile::remove(installerPath);
    QDir().mkpath(versionDir);

    auto *downloader = new FileDownlader(nullptr);
    downloader->setUrl(url);
    downloader->setLocalPath(installerPath);
    connect(downloader, &FileDownlader::downloadProgressing, this, &CheckVersionForm::changeStatus);
    connect(downloader, &FileDownlader::Completed, this, &CheckVersionForm::downLoadFinished);
    connect(downloader, &FileDownlader::downLoadError, this, &CheckVersionForm::downLoadError);
    // The thread is nobody's child: it goes once it has finished.
    connect(downloader, &QThread::finished, downloader, &QObject::deleteLater);
    downloader->start(QThread::InheritPriority);
}

CheckVersionForm::~CheckVersionForm()
{
    delete ui;
}

QString CheckVersionForm::suffixOf(const QString &url)
{
    return QFileInfo(QUrl(url).path()).suffix();
}

QString CheckVersionForm::refusalOf(const QString &url, const QString &version)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    if (version == QLatin1String(".") || version == QLatin1String("..") || !plainName.match(version).hasMatch())
        return QStringLiteral("version is not a plain name: ") + version;
    if (suffixOf(url) != QLatin1String(InstallerSuffix))
        return QStringLiteral("installer is not a .run script: ") + QUrl(url).fileName();
    return QString();
}

bool CheckVersionForm::checksumMatches(const QString &path, const QString &expectedHex)
{
    if (expectedHex.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    return QString::fromLatin1(hash.result().toHex()).compare(expectedHex, Qt::CaseInsensitive) == 0;
}

bool CheckVersionForm::verifyInstaller()
{
    if (checksumMatches(installerPath, expectedSha256))
        return true;
    // Downloaded code that is not what the back office vouched for never runs.
    QFile::remove(installerPath);
    ui->btnInstall->setEnabled(false);
    qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "installer checksum"
                << (expectedSha256.isEmpty() ? "missing" : "does not match") << installerPath;
    Common::alert(QStringLiteral("安装包校验失败，已删除下载的文件，请稍后重试。"));
    return false;
}

void CheckVersionForm::changeStatus(ulong bytesSent, ulong bytesTotal)
{
    ui->progressBar->setMaximum(static_cast<int>(bytesTotal));
    ui->progressBar->setValue(static_cast<int>(bytesSent));
}

void CheckVersionForm::downLoadFinished()
{
    if (!verifyInstaller()) {
        downLoadError(QStringLiteral("checksum"));
        return;
    }
    ui->progressBar->setMaximum(100);
    ui->progressBar->setValue(100);
    ui->btnInstall->setEnabled(true);
}

void CheckVersionForm::downLoadError(QString str)
{
    qWarning() << Q_FUNC_INFO << __FILE__ << __LINE__ << "update download ended:" << str;
    close();
}

void CheckVersionForm::closeEvent(QCloseEvent *event)
{
    if (forced)
        QCoreApplication::quit();
    event->accept();
}

void CheckVersionForm::install()
{
    // Checked again: the file may have changed since the download.
    if (!verifyInstaller()) {
        downLoadError(QStringLiteral("checksum"));
        return;
    }
    const QStringList arguments{installerPath, AppProperty::HomeDir,
                                QString::number(QCoreApplication::applicationPid()),
                                QCoreApplication::applicationFilePath()};
    if (!ProcessControl::startInstaller(QStringLiteral("/bin/sh"), arguments))
        qCritical() << Q_FUNC_INFO << __FILE__ << __LINE__ << "the installer could not be started:" << installerPath;
    QCoreApplication::quit();
}

bool offerVersionUpdate(QWidget *owner, const QJsonObject &data)
{
    const int appState = data.value(QStringLiteral("AppState")).toInt();
    if (appState != 2 && appState != 3)
        return false;
    if (Common::confirm(data.value(QStringLiteral("AppDes")).toString()) == 1)
        showCheckVersionForm(owner, data, appState == 3);
    else if (appState == 3)
        QCoreApplication::quit();
    return true;
}

void showCheckVersionForm(QWidget *parent, QJsonObject data, bool forced)
{
    auto *dialog = new CheckVersionForm(parent, data.value(QStringLiteral("AppUrl")).toString(),
                                        data.value(QStringLiteral("AppVers")).toString(), forced,
                                        data.value(QStringLiteral("AppSha256")).toString());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
