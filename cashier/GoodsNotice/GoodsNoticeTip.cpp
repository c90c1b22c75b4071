#include "GoodsNoticeTip.h"
#include "ui_GoodsNoticeTip.h"

#include "AppProperty.h"
#include "Report/ReportRules.h"
#include "ServerRequest.h"
#include "StringUtil.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QKeyEvent>
#include <QLineEdit>

GoodsNoticeTip::GoodsNoticeTip(int count, QString billNo, QString time, int busiType, QWidget *parent)
    : QWidget(parent), ui(new Ui::GoodsNoticeTip)
{
    ui->setupUi(this);
    // A widget of its own paints the background its style sheet gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::StrongFocus);
    ui->tip_count->setText(QString::number(count));
    ui->tip_bill_no->setText(billNo);
    ui->tip_time->setText(time);
    ui->tip_text->setText(ReportRules::tipText(count, busiType));
    AppProperty::HasGoodsNoticeTip = true;
    const bool chain = AppProperty::IsManyStores == QLatin1String("1");
    const QString colour = chain ? QStringLiteral("#23c499") : QStringLiteral("#0087ef");
    ui->widget->setStyleSheet(QStringLiteral("#widget{background:%1;border:1px solid #d7d7d7;border-top-left-radius:5px;"
                                             "border-top-right-radius:5px;border-bottom-left-radius:0px;"
                                             "border-bottom-right-radius:0px;}").arg(colour));
    const QString normal = chain ? QStringLiteral("Cexit1.png") : QStringLiteral("popCloseNormal.png");
    const QString hover = chain ? QStringLiteral("Cexit2.png") : QStringLiteral("popCloseTouch.png");
    ui->pbclose->setStyleSheet(QStringLiteral("QPushButton{background:%1 url(:/images/resource/images/%2) no-repeat center;"
                                              "border:none;}QPushButton:hover{background-image:url(:/images/resource/images/%3);}")
                                   .arg(colour, normal, hover));
}

GoodsNoticeTip::~GoodsNoticeTip()
{
    delete ui;
}

void GoodsNoticeTip::dismiss()
{
    ServerReply::postText(wire::request::EditNoticeState, QString());
    AppProperty::HasGoodsNoticeTip = false;
    deleteLater();
}

void GoodsNoticeTip::on_tip_btn_clicked()
{
    if (!AppProperty::GoodsNotice)
        emit createGoodsNoticesWig();
    dismiss();
}

void GoodsNoticeTip::on_pbclose_clicked()
{
    if (parentWidget() && parentWidget() == AppProperty::MainWin.data())
        if (auto *scan = parentWidget()->findChild<QLineEdit *>(QStringLiteral("scanBarcode")))
            scan->setFocus();
    dismiss();
}

void GoodsNoticeTip::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        dismiss();
}

void GoodsNoticeTip::moveToCorner()
{
    if (AppProperty::maxMinValue != 0) {
        const QSize desktop = QApplication::desktop()->size();
        move(desktop.width() - width() - 10, desktop.height() - height() - 50);
    } else {
        move(1014 - width(), 758 - height());
    }
    setParent(AppProperty::MainWin.data());
    show();
}
