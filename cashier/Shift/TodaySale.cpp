#include "TodaySale.h"
#include "ui_TodaySale.h"

#include "AppProperty.h"
#include "Common.h"
#include "MainControl.h"
#include "Shift/ShiftFigures.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QKeyEvent>

using namespace ShiftFigures;

namespace {

// Amounts with the store's decimals, from whole cents.
QString amountText(qint64 cents)
{
    return QStringLiteral("￥") + QString::number(double(cents) / 100.0, 'f', AppProperty::PriceDecimalDigits);
}

const QString Fonts = QStringLiteral("font-family:\"微软雅黑\",\"宋体\";");

} // namespace

TodaySale::TodaySale(QWidget *parent) : QWidget(parent), ui(new Ui::TodaySale)
{
    ui->setupUi(this);
    // A widget of its own paints the background its style sheet gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::StrongFocus);
    if (parent)
        setFixedSize(parent->rect().size());
    ui->BG->resize(size());

    const bool memberStore = Common::getSysConfigValueByCode(QStringLiteral("IsMemberStore")).toInt() == 1;
    const bool green = AppProperty::IsManyStores == QLatin1String("1") || !memberStore;
    if (green) {
        ui->widget_11->hide();
        ui->widget_13->hide();
        ui->TitleWidget01->setStyleSheet(QStringLiteral("background:#23c499;"));
        ui->TitleWidget03->setStyleSheet(QStringLiteral("background:#23c499;"));
        ui->TitleWidget02->setStyleSheet(QStringLiteral("#TitleWidget02{background:#23c499;border-top:1px solid "
                                                        "rgba(255,255,255,0.2);border-bottom:1px solid rgba(255,255,255,0.2);}"));
        ui->pbclose->setStyleSheet(QStringLiteral(
            "QPushButton{background:#23c499 url(:/images/resource/images/Cexit1.png) no-repeat center;border:none;}"));
    } else {
        ui->TitleWidget01->setStyleSheet(QStringLiteral("background:#337cc9;"));
        ui->TitleWidget03->setStyleSheet(QStringLiteral("background:#337cc9;"));
        ui->TitleWidget02->setStyleSheet(QStringLiteral("#TitleWidget02{background:#337cc9;border-top:1px solid "
                                                        "rgba(255,255,255,0.2);border-bottom:1px solid rgba(255,255,255,0.2);}"));
        ui->pbclose->setStyleSheet(QStringLiteral(
            "QPushButton{background:#337cc9 url(:/images/resource/images/popCloseNormal.png) no-repeat center;border:none;}"
            "QPushButton:hover{background-image:url(:/images/resource/images/popCloseTouch.png);}"));
    }
    ui->userloginname->setText(AppProperty::userLoginInfo->UserLoginName);

    const QJsonObject params{{QStringLiteral("DeviceId"), AppProperty::userLoginInfo->DeviceId},
                             {QStringLiteral("Type"), QStringLiteral("1")},
                             {QStringLiteral("UserId"), AppProperty::userLoginInfo->getUserId()}};
    const QJsonObject reply = ServerReply::post(wire::request::QueryTotalSaleDetail, params);
    const Summary s = ServerReply::isSuccess(reply) ? readSummary(reply.value(QStringLiteral("Data"))) : Summary();
    // The documents the back office left out of these figures are named above them; the
    // panel grows by the note's lines.
    const QString note = s.loaded ? unreadNote(s) : QString();
    ui->unreadBills->setText(note);
    ui->unreadBills->setVisible(!note.isEmpty());
    if (!note.isEmpty()) {
        const int noteHeight = ui->unreadBills->heightForWidth(ui->content_area->maximumWidth());
        ui->unreadBills->setFixedHeight(noteHeight);
        ui->content_area->setFixedHeight(ui->content_area->maximumHeight() + noteHeight);
        qWarning() << Q_FUNC_INFO << "documents the back office left out of today's figures:" << s.unreadBills;
    }
    if (s.loaded) {
        ui->alltotalamt->setText(amountText(s.todayTotalCash()));
        ui->totalCount->setText(QString::number(s.saleCount));
        ui->totalSaleAmt->setText(amountText(s.saleAmt));
        for (QLabel *label : {ui->alltotalamt, ui->totalCount, ui->totalSaleAmt})
            label->setAlignment(Qt::AlignCenter);
        const struct {
            QLabel *label;
            qint64 cents;
        } amounts[] = {{ui->cashAmt, s.cash},     {ui->bankAmt, s.bank},      {ui->valuecardamt, s.value},
                       {ui->alipayAmt, s.alipay}, {ui->wechatAmt, s.wechat},  {ui->totalAmt, s.total},
                       {ui->membertopupamt, s.topUp}, {ui->membergivingamt, s.gift}};
        for (const auto &a : amounts) {
            a.label->setText(amountText(a.cents));
            a.label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
        // Stored value, Alipay, WeChat Pay and the total fill the grid two to a row from row 1.
        const PayTiles tiles = payTiles(s, AppProperty::isOpenAlipay == 1, AppProperty::isOpenWeChatPay == 1);
        const struct {
            QWidget *tile;
            bool shown;
        } order[] = {{ui->widget_7, memberStore}, {ui->widget_9, tiles.alipay}, {ui->widget_10, tiles.wechat},
                     {ui->widget_12, true}};
        int cell = 0;
        for (const auto &o : order) {
            ui->gridLayout->removeWidget(o.tile);
            o.tile->setVisible(o.shown);
            if (o.shown) {
                ui->gridLayout->addWidget(o.tile, 1 + cell / 2, cell % 2);
                ++cell;
            }
        }
    } else {
        if (!s.unreadable.isEmpty())
            qWarning() << Q_FUNC_INFO << "today's summary: unreadable" << s.unreadable;
        // Figures that did not come are not known: never shown as nothing sold.
        for (QLabel *label : {ui->alltotalamt, ui->totalCount, ui->totalSaleAmt, ui->cashAmt, ui->bankAmt,
                              ui->valuecardamt, ui->alipayAmt, ui->wechatAmt, ui->totalAmt, ui->membertopupamt,
                              ui->membergivingamt})
            label->setText(QStringLiteral("--"));
        Common::banner(3, summaryFailure(reply, s, MainControl::unreachableMessage(QString())), this);
    }
    setFocus();
    installEventFilter(this);
    fontCheck();
}

TodaySale::~TodaySale()
{
    delete ui;
}

void TodaySale::fontCheck()
{
    for (QLabel *label : {ui->alltotalamt, ui->totalCount, ui->totalSaleAmt})
        label->setStyleSheet((label->text().length() < 8 ? QStringLiteral("font-size:18px;") : QStringLiteral("font-size:14px;"))
                             + QStringLiteral("color:#ffffff;font-weight:500;") + Fonts);
    for (QLabel *label : {ui->cashAmt, ui->bankAmt, ui->valuecardamt, ui->alipayAmt, ui->wechatAmt, ui->membertopupamt,
                          ui->membergivingamt})
        label->setStyleSheet((label->text().length() < 8 ? QStringLiteral("font-size:16px;") : QStringLiteral("font-size:12px;"))
                             + QStringLiteral("color:rgba(0,0,0,0.6);") + Fonts);
    ui->totalAmt->setStyleSheet((ui->totalAmt->text().length() < 8 ? QStringLiteral("font-size:15px;")
                                                                    : QStringLiteral("font-size:13px;"))
                                + QStringLiteral("color:rgb(245, 90, 93);") + Fonts);
}

void TodaySale::closePopup()
{
    emit closeChildEvent();
    deleteLater();
}

void TodaySale::on_pbclose_clicked()
{
    closePopup();
}

void TodaySale::on_ok_btn_clicked()
{
    closePopup();
}

bool TodaySale::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TodaySale::mousePressEvent(QMouseEvent *)
{
}

void TodaySale::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        closePopup();
        break;
    default:
        break;
    }
}
