#include "Client/ClientInfo.h"
#include "ui_ClientInfo.h"

#include "AppProperty.h"
#include "Client/MemberRules.h"
#include "Client/editclientinfo.h"
#include "Common.h"
#include "Logger.h"
#include "Popup.h"
#include "ReplyNumber.h"
#include "SolarToLunar.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

QDate fixedToday;

QString shortened(const QString &text, int longest, int kept)
{
    return text.size() > longest ? text.left(kept) + QStringLiteral("...") : text;
}

} // namespace

QDate ClientInfo::today()
{
    return fixedToday.isValid() ? fixedToday : QDate::currentDate();
}

void ClientInfo::setToday(const QDate &date)
{
    fixedToday = date;
}

ClientInfo::ClientInfo(QString clientId, QWidget *parent) : QWidget(parent), ui(new Ui::ClientInfo)
{
    ui->setupUi(this);
    if (parent) {
        resize(parent->size());
        ui->mainForm->resize(parent->size());
        ui->content_area->move((parent->width() - 1 - 601) / 2, (parent->height() - 1 - 400) / 2);
    }
    ui->clientRemark->setWordWrap(true);
    InitUI(clientId);
    setEditionStyle();
}

ClientInfo::~ClientInfo()
{
    delete ui;
}

void ClientInfo::InitUI(const QString &clientId)
{
    if (Common::getSysConfigValueByCode(QStringLiteral("IsMemberStore")).toInt() == 0) {
        ui->widget_7->hide();
        ui->label_20->hide();
        ui->preamt->hide();
    }
    const QJsonObject params{{QStringLiteral("ClientId"), clientId},
                             {QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}};
    const QJsonObject reply = ServerReply::post(wire::request::GetClientInfoByClientIdLowerRoute,
                                                params);
    qDebug() << Q_FUNC_INFO << Logger::forLog(reply, Logger::Record::Member);
    if (!ServerReply::isSuccess(reply))
        return;
    clientRecord = reply.value(QStringLiteral("Data")).toArray().at(0).toObject();
    const QJsonObject &m = clientRecord;
    auto text = [&m](const char *key) { return m.value(QLatin1String(key)).toString(); };

    ui->clientNo->setText(shortened(text("ClientCode"), 13, 12));
    ui->ClientName->setText(shortened(text("ClientName"), 9, 8));
    ui->clientType->setText(text("RankName"));
    ui->clientDiscount->setText(QString::number(MemberRules::rateOf(m, QStringLiteral("DiscountRate")), 'g', 6)
                                + QLatin1Char('%'));
    auto figure = [&m](const char *key) {
        return ReplyNumber::optionalField(m, QLatin1String(key), 0.0, ReplyNumber::AnySign).value_or(0.0);
    };
    ui->clientIntegral->setText(Common::formatNumberByDigit(figure("TotalPoints"), 0));
    ui->clientTel->setText(shortened(text("ClientTel"), 13, 12));
    ui->clientRemark->setText(QStringLiteral("备注:") + text("ClientRemark"));

    const double balance = Common::formatNumber(figure("PreAmt")).toDouble();
    if (balance < 0) {
        ui->label_20->setText(QStringLiteral("欠款"));
        ui->preamt->setText(QStringLiteral("￥") + Common::formatNumber(-balance));
    } else {
        ui->preamt->setText(QStringLiteral("￥") + Common::formatNumber(balance));
    }

    const int birthType = m.value(QStringLiteral("BirthType")).toInt();
    QString todayText;
    if (birthType == 0) {
        todayText = MemberRules::todayText(0, today());
    } else {
        auto *lunar = new SolarToLunar(this);
        todayText = today() == QDate::currentDate() ? lunar->todayLunarText() : lunar->lunarTextOf(today());
    }

    if (AppProperty::isOpenMicro && m.value(QStringLiteral("IsOpenMicro")).toInt() == 1) {
        ui->lbl_weixin->show();
        ui->lbl_shengri->setGeometry(129, 6, 14, 14);
    } else {
        ui->lbl_weixin->hide();
        ui->lbl_shengri->setGeometry(111, 6, 14, 14);
    }
    const QString birth = text("ClientBirth");
    ui->lbl_shengri->setVisible(!birth.isEmpty() && birth == todayText);

    if (!birth.isEmpty()) {
        ui->clientBirthday->setText(QString(birth).replace(QLatin1Char('-'), QStringLiteral("月")) + QStringLiteral("日"));
        ui->lbl_birthtype->setStyleSheet(
            birthType == 0 ? QStringLiteral("background: url(:/images/resource/images/gong.png) no-repeat; ")
                           : QStringLiteral("background: url(:/images/resource/images/nong.png) no-repeat; "));
    }
    ui->pushButton->installEventFilter(this);
    ui->pushButton->setFocus();
}

void ClientInfo::setEditionStyle()
{
    const QString colour = Popup::editionTitleColour();
    ui->top_widget->setStyleSheet(QStringLiteral("#top_widget{background:%1;border-bottom:1px solid rgba(255,255,255,0.5);"
                                                 "border-top-left-radius:5px;border-top-right-radius:5px;}")
                                      .arg(colour));
    ui->widget_5->setStyleSheet(QStringLiteral("#widget_5{background:%1;color:#fff;} QLabel{color:#fff;}").arg(colour));
    ui->pushButton->setStyleSheet(Popup::closeButtonSheet(colour));
}

void ClientInfo::on_pushButton_clicked()
{
    if (QWidget *opener = parentWidget())
        if (auto *scan = opener->findChild<QLineEdit *>(QStringLiteral("scanBarcode")))
            scan->setFocus();
    emit confirmClientInfo();
    deleteLater();
}

void ClientInfo::on_btn_rechose_clicked()
{
    emit signal_rechose();
    close();
    deleteLater();
}

void ClientInfo::on_btn_edit_clicked()
{
    if (!Common::isPermByCode(AppProperty::AddClient)) {
        Common::banner(2, QStringLiteral("对不起，您无权进行该操作"), this);
        return;
    }
    auto *form = new editclientinfo(this, clientRecord);
    form->show();
    form->setFocus();
    connect(form, &editclientinfo::signal_back, form, &QObject::deleteLater);
    connect(form, &editclientinfo::signal_back, this, [this] { setFocus(); });
    connect(form, &editclientinfo::signal_updateFinished, form, &QObject::deleteLater);
    connect(form, &editclientinfo::signal_updateFinished, this, &QObject::deleteLater);
    connect(form, &editclientinfo::signal_updateFinished, this, &ClientInfo::slot_deal);
}

void ClientInfo::slot_deal(QJsonObject edited)
{
    emit signal_updateClientInfo(edited);
}

bool ClientInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->pushButton && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Left || key == Qt::Key_Right) {
            ui->pushButton->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ClientInfo::mousePressEvent(QMouseEvent *)
{
}

void ClientInfo::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        on_pushButton_clicked();
        break;
    default:
        break;
    }
}
