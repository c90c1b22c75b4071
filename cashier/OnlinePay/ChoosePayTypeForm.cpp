#include "ChoosePayTypeForm.h"
#include "ui_ChoosePayTypeForm.h"

#include "MobilePayLooks.h"

#include <QKeyEvent>

ChoosePayTypeForm::ChoosePayTypeForm(int payType, double amount, QWidget *parent)
    : QWidget(parent), ui(new Ui::ChoosePayTypeForm), payType(payType), amount(amount)
{
    ui->setupUi(this);
    MobilePayLooks::coverOpener(this, ui->mainForm, ui->content_area);
    if (payType == 2) {
        ui->label_712111->setText(QStringLiteral("请选择微信支付方式"));
        ui->pb_barcodepay4->setText(QStringLiteral("用户打开微信钱包的刷卡界面\n商户扫码后提交完成支付"));
        ui->pb_qrcodepay4->setText(QStringLiteral("用户打开微信的扫一扫\n扫描商户的二维码后完成支付"));
    }
    for (QPushButton *part : {ui->pb_barcodepay, ui->pb_barcodepay2, ui->pb_barcodepay3, ui->pb_barcodepay4})
        connect(part, &QPushButton::clicked, this, &ChoosePayTypeForm::slot_chooseScanBarCode);
    for (QPushButton *part : {ui->pb_qrcodepay, ui->pb_qrcodepay2, ui->pb_qrcodepay3, ui->pb_qrcodepay4})
        connect(part, &QPushButton::clicked, this, &ChoosePayTypeForm::slot_chooseScanQrCode);
    MobilePayLooks::styleTopBar(ui->top_widget, ui->pb_close);
    // A cashier without a mouse: Tab walks the two tiles, Space or Return takes the one in focus.
    setTabOrder(ui->pb_barcodepay, ui->pb_qrcodepay);
    // The chooser opens only while no pay way is remembered ("ask each time"), so the first
    // tile takes the keys from the start: the opener's focus on the chooser lands on it.
    setFocusProxy(ui->pb_barcodepay);
}

ChoosePayTypeForm::~ChoosePayTypeForm()
{
    delete ui;
}

void ChoosePayTypeForm::answer(int payWay)
{
    // One answer: a second click (or Escape) on the way out changes nothing.
    if (answered)
        return;
    answered = true;
    deleteLater();
    emit choosePayOver(payWay);
    if (payWay != 0)
        emit signal_send(MobilePayLooks::promptMessage(payType, payWay, amount));
}

void ChoosePayTypeForm::slot_chooseScanBarCode()
{
    answer(2);
}

void ChoosePayTypeForm::slot_chooseScanQrCode()
{
    answer(1);
}

void ChoosePayTypeForm::on_pb_close_clicked()
{
    answer(0);
}

void ChoosePayTypeForm::keyPressEvent(QKeyEvent *event)
{
    // The Return that settled, held down, never gets here to choose for the cashier: the
    // program's keystroke guard keeps a key's repeats from acting.
    if (event->key() == Qt::Key_Escape) {
        on_pb_close_clicked();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A tile in focus leaves Return to its window; every other key stays swallowed.
        if (focusWidget() == ui->pb_barcodepay)
            slot_chooseScanBarCode();
        else if (focusWidget() == ui->pb_qrcodepay)
            slot_chooseScanQrCode();
    }
    event->accept();
}
