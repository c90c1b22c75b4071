#include "NoBindScanCodePayForm.h"
#include "ui_NoBindScanCodePayForm.h"

#include "AppProperty.h"
#include "Common.h"
#include "FileDownlader.h"
#include "HttpClient.h"
#include "MobilePayLooks.h"
#include "UserLoginInfo.h"
#include "WireEnvelope.h"

#include <QDebug>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMovie>
#include <QRegularExpression>
#include <QTimer>

NoBindScanCodePayForm::NoBindScanCodePayForm(double amount, QWidget *parent)
    : QWidget(parent), ui(new Ui::NoBindScanCodePayForm)
{
    ui->setupUi(this);
    MobilePayLooks::coverOpener(this, ui->mainForm, ui->content_area);
    initStyle();
    ui->lblPayAmt->setText(Common::formatNumber(amount));
}

NoBindScanCodePayForm::~NoBindScanCodePayForm()
{
    delete ui;
}

void NoBindScanCodePayForm::initStyle()
{
    loadingMovie = new QMovie(QStringLiteral(":/images/resource/images/loading2.gif"), QByteArray(), this);
    ui->lbl_movie->setMovie(loadingMovie);
    MobilePayLooks::styleTopBar(ui->top_widget, ui->pb_close);
    downloadQrCode();
}

// The store's picture under temp/, named by the store id only when that is a plain name.
QString NoBindScanCodePayForm::picturePath() const
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    const QString contactId = AppProperty::userLoginInfo ? AppProperty::userLoginInfo->ContactId : QString();
    const QString name = plain.match(contactId).hasMatch() ? contactId : QStringLiteral("store");
    return AppProperty::HomeDir + QStringLiteral("/temp/") + name + QStringLiteral("_defaultpay");
}

void NoBindScanCodePayForm::downloadQrCode()
{
    ui->lbl_movie->show();
    loadingMovie->start();
    const QString address = AppProperty::userLoginInfo ? AppProperty::userLoginInfo->PayPicUrl : QString();
    if (HttpClient::getNetIsConnection() && !address.isEmpty()) {
        auto *download = new FileDownlader;
        download->setUrl(address);
        download->setLocalPath(picturePath());
        connect(download, &FileDownlader::Completed, this, &NoBindScanCodePayForm::slot_showQrCode);
        connect(download, &QThread::finished, download, &QObject::deleteLater);
        download->start();
        return;
    }
    const QString cached = picturePath() + QStringLiteral(".png");
    if (QFile::exists(cached)) {
        showPicture(cached);
        return;
    }
    Common::alert(QStringLiteral("未找到二维码图片,无法完成支付"));
    // The opener connects payOver only after construction: the answer goes out from the
    // event loop, once it has.
    QTimer::singleShot(0, this, [this] { end(false); });
}

void NoBindScanCodePayForm::slot_showQrCode(QString path)
{
    QImage picture;
    if (picture.load(path)) {
        if (picture.save(path + QStringLiteral(".png")))
            QFile::remove(path);
        else
            qWarning() << "图片保存为png格式时异常";
    }
    QString file = path + QStringLiteral(".png");
    if (!QFile::exists(file))
        file = picturePath() + QStringLiteral(".png");
    showPicture(file);
}

void NoBindScanCodePayForm::showPicture(const QString &file)
{
    ui->lbl_movie->hide();
    loadingMovie->stop();
    ui->lbl_src->setText(QString());
    ui->lbl_src->setStyleSheet(QStringLiteral("border-image: url(%1);background-color:#fff;").arg(file));
}

void NoBindScanCodePayForm::end(bool paid)
{
    if (ended)
        return;
    ended = true;
    emit payOver(wire::envelope(paid, true, QJsonValue::Undefined, QString()));
    deleteLater();
}

void NoBindScanCodePayForm::on_pb_payed_clicked()
{
    end(true);
}

void NoBindScanCodePayForm::on_pb_cancel_clicked()
{
    end(false);
}

void NoBindScanCodePayForm::on_pb_close_clicked()
{
    end(false);
}

void NoBindScanCodePayForm::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}
