#include "ScanCodePayForm.h"
#include "ui_ScanCodePayForm.h"

#include "ActionURL.h"
#include "AppProperty.h"
#include "Common.h"
#include "FileDownlader.h"
#include "LoadingForm.h"
#include "MobilePayLooks.h"
#include "OnlinePayLogic.h"
#include "PayOrderFollowUp.h"
#include "RememberedPayWay.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMovie>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <memory>

namespace {

const QString NetworkLost = QStringLiteral("网络出现异常，无法使用移动支付，请使用其他支付方式或检查网络。");
const QString AnswerLost = QStringLiteral("网络出现异常，系统无法知晓顾客是否已支付该订单，请确认后手动选择。");
const QString SilentQueryError = QStringLiteral("查询订单出错，微信未返回正确数据。");
const QString LeftUnknown =
    QStringLiteral("未能确认顾客是否已付款：该订单将自动撤销，如已扣款将退回顾客。请用其他方式收款。");
// A code whose order was never learnt: the gateway may not even take its close.
const QString CodeUnconfirmed = QStringLiteral("未能确认该笔支付是否成功。如顾客手机显示已付款，支付记录已存入待传单据，"
                                               "款项将经后台退回顾客。请用其他方式收款。");
const QString NotKept = QStringLiteral("未能确认该笔支付是否成功，且支付记录未能存入待传单据（%1）。如顾客手机显示已付款，"
                                       "请记下此号码，到后台为顾客退款。请用其他方式收款。");
const QString CodeClosed = QStringLiteral("该笔支付已撤销，顾客未被扣款。");
const QString CodeRefunded = QStringLiteral("该笔支付已撤销，顾客已付的款项已退回。");
const QString Confirming = QStringLiteral("正在确认支付结果...");
const QString NotConfirmedYet = QStringLiteral("支付结果尚未确认，正在继续查询...");

bool isTran(const QString &name, const char *kind)
{
    return name == QLatin1String("alipay") + QLatin1String(kind)
           || name == QLatin1String("wxpay") + QLatin1String(kind);
}

bool cancelTookEffect(const QJsonObject &data)
{
    const QString refund = data.value(QStringLiteral("is_refund")).toString();
    return refund == QLatin1String("1") || refund == QLatin1String("2");
}

// The order or the payment code a reply is about: what the transaction it answers named.
struct Asked {
    QString order;
    QString code;   // only when no order was named
};

Asked askedIn(const QJsonObject &reply)
{
    const QJsonObject request = reply.value(QStringLiteral("Request")).toObject();
    Asked asked;
    asked.order = request.value(QStringLiteral("orderid")).toString();
    if (asked.order.isEmpty())
        asked.code = request.value(QStringLiteral("dynamic_id")).toString();
    return asked;
}

QString tranPrefix(int payType)
{
    return payType == 1 ? QStringLiteral("alipay") : QStringLiteral("wxpay");
}

QString pictureStyle(const QString &path)
{
    return QStringLiteral("border-image: url(%1);background-color:#fff;").arg(path);
}

QJsonObject result(bool paid)
{
    return QJsonObject{{QStringLiteral("IsSuccess"), paid}, {QStringLiteral("Message"), QString()}};
}

QString userId()
{
    return AppProperty::userLoginInfo ? AppProperty::userLoginInfo->UserId : QString();
}

} // namespace

// What the window hands to the ledger, each order or code once, and what replies that come
// after its ending still ask for. Shared with the request object, which outlives the window
// until its last reply.
struct ScanCodePayForm::FollowUps
{
    int payType = 1;
    double amount = 0;
    QString paidOrder;         // the order the window ended paid with
    QSet<QString> handed;      // "order:" + id, "code:" + payment code
    QStringList notKept;       // what the ledger could not write

    void handOver(const QString &order, const QString &code)
    {
        if (order.isEmpty() && code.isEmpty())
            return;
        const QString key = order.isEmpty() ? QStringLiteral("code:") + code : QStringLiteral("order:") + order;
        if (handed.contains(key))
            return;
        if (!PayOrderFollowUp::handOver(payType, order, code, amount)) {
            notKept << (order.isEmpty() ? code : order);
            return;
        }
        handed.insert(key);
    }

    // A reply after the ending: an order that came into being then is not this payment's and
    // is cancelled; a code whose answer was lost, and a cancel that did not take, go to the
    // ledger. True when a cancel was sent, whose reply comes too.
    bool afterEnd(const QJsonObject &reply, OnlinePayLogic *logic)
    {
        const QString name = reply.value(QStringLiteral("TranName")).toString();
        const bool success = reply.value(QStringLiteral("IsSuccess")).toBool();
        const bool reached = reply.value(QStringLiteral("state")).toBool();
        const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
        const QString order = data.value(QStringLiteral("orderid")).toString();
        const Asked asked = askedIn(reply);
        if ((isTran(name, "Qrcode") || isTran(name, "Barcode")) && success && !order.isEmpty() && order != paidOrder) {
            logic->getOnlinePay(QJsonObject{{QStringLiteral("TranName"), tranPrefix(payType) + QStringLiteral("Cancel")},
                                            {QStringLiteral("orderid"), order}});
            return true;
        }
        if (isTran(name, "Barcode") && !success && !reached)
            handOver(QString(), asked.code);
        else if (isTran(name, "Cancel") && !(success && cancelTookEffect(data)))
            handOver(asked.order, asked.code);
        return false;
    }
};

int ScanCodePayForm::pollMs()
{
    QSettings settings(QDir(AppProperty::HomeDir).filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
    bool ok = false;
    const int ms = settings.value(QStringLiteral("OnlinePay/PollMs")).toInt(&ok);
    // Never faster than the gateway can be asked without being hammered.
    return ok ? qMax(MinPollMs, ms) : DefaultPollMs;
}

std::function<OnlinePayLogic *()> &ScanCodePayForm::logicMaker()
{
    static std::function<OnlinePayLogic *()> maker;
    return maker;
}

ScanCodePayForm::ScanCodePayForm(int payType, double amount, int payWay, QWidget *parent)
    : QWidget(parent), ui(new Ui::ScanCodePayForm), followUps(std::make_shared<FollowUps>())
{
    followUps->payType = payType;
    followUps->amount = amount;
    ui->setupUi(this);
    MobilePayLooks::coverOpener(this, ui->mainForm, ui->content_area);
    initPayLogic();
    ui->lblPayAmt->setText(QStringLiteral("￥") + Common::formatNumber(amount));
    ui->lbl_paytype->setText(payType == 1 ? QStringLiteral("支付宝支付") : QStringLiteral("微信支付"));
    this->amount = amount;
    this->payType = payType;
    const int every = pollMs();
    payResultTimer = new QTimer(this);
    payResultTimer->setInterval(every);
    connect(payResultTimer, &QTimer::timeout, this, &ScanCodePayForm::slot_PayResultTimer);
    askAgainTimer = new QTimer(this);
    askAgainTimer->setInterval(every);
    connect(askAgainTimer, &QTimer::timeout, this, &ScanCodePayForm::slot_askAgain);
    this->payWay = 2;
    if (payWay == 1) {
        this->payWay = 1;
        exChangePayWay();
        requestQrCode();
    } else {
        exChangePayWay();
        ui->le_scanbarcode->setFocus();
    }
}

ScanCodePayForm::~ScanCodePayForm()
{
    if (cancelBox)
        cancelBox->deleteLater();
    if (!ended) {
        // Gone without an ending (its opener went): whatever may still take money is the
        // ledger's.
        for (const QString &order : qAsConst(liveOrders))
            followUps->handOver(order, QString());
        if (!lostCode.isEmpty() || isBarcodePaying)
            followUps->handOver(QString(), lostCode.isEmpty() ? sentCode : lostCode);
    }
    if (payLogic) {
        // Requests sent on the way out (the follow-up query of a paid code, the cancel of
        // another order) still go out: the request object stays until they are answered.
        disconnect(payLogic, nullptr, this, nullptr);
        if (outstanding <= 0) {
            payLogic->deleteLater();
        } else {
            OnlinePayLogic *logic = payLogic;
            auto remaining = std::make_shared<int>(outstanding);
            const std::shared_ptr<FollowUps> after = followUps;
            connect(logic, &OnlinePayLogic::getOnlinePayResult, logic, [logic, remaining, after](QJsonObject reply) {
                if (after->afterEnd(reply, logic))
                    ++*remaining;
                if (--*remaining <= 0)
                    logic->deleteLater();
            });
        }
    }
    delete ui;
}

void ScanCodePayForm::initPayLogic()
{
    qrCodePath.clear();
    payLogic = logicMaker() ? logicMaker()() : new OnlinePayLogic;
    connect(payLogic, &OnlinePayLogic::getOnlinePayResult, this, &ScanCodePayForm::slot_PayResult);
    loadingMovie = new QMovie(QStringLiteral(":/images/resource/images/loading2.gif"), QByteArray(), this);
    ui->lbl_movie->setMovie(loadingMovie);
    ui->lbl_movie_2->setMovie(loadingMovie);
    ui->lbl_movie->hide();
    ui->lbltips->hide();
    ui->lbl_movie_2->hide();
    ui->lbl_src->setText(QString());
    isClosing = isBarcodePaying = isQuerying = false;
    orderId.clear();
    MobilePayLooks::styleTopBar(ui->top_widget, ui->pb_close);
}

// ---- modes ----

void ScanCodePayForm::exChangePayWay()
{
    qDebug() << "ScanCodePayForm.cpp 303 移动支付，数据追踪" << payType << payWay << amount;
    const QJsonObject prompt = MobilePayLooks::promptMessage(payType, payWay, amount);
    emit signal_send(prompt);
    qDebug() << "ScanCodePayForm prompt" << prompt;
    const QString on = QStringLiteral("#02C59B");
    const QString off = QStringLiteral("#2E7EC3");
    const QString button = QStringLiteral("QPushButton{border:none;color:white;font-size:14px;background-color:%1;%2}");
    const QString left = QStringLiteral("border-top-left-radius:6px;border-bottom-left-radius:6px;");
    const QString right = QStringLiteral("border-top-right-radius:6px;border-bottom-right-radius:6px;");
    if (payWay == 1) {
        ui->label_6->setText(QStringLiteral("扫码支付"));
        ui->label_8->setText(QStringLiteral("请出示左侧二维码给顾客扫描"));
        ui->lbl_src->setText(QString());
        ui->lbl_src->setStyleSheet(pictureStyle(qrCodePath));
        ui->pb_qrcode->setStyleSheet(button.arg(on, left));
        ui->pb_barcode->setStyleSheet(button.arg(off, right));
    } else {
        ui->label_6->setText(QStringLiteral("条码支付"));
        ui->label_8->setText(QStringLiteral("请扫描顾客出示的付款码"));
        ui->lbl_src->setText(QString());
        ui->lbl_src->setStyleSheet(pictureStyle(QStringLiteral(":/images/resource/images/pay_scanbarcode2.png")));
        ui->pb_qrcode->setStyleSheet(button.arg(off, left));
        ui->pb_barcode->setStyleSheet(button.arg(on, right));
        ui->le_scanbarcode->setFocus();
    }
    ui->lbl_movie->hide();
}

void ScanCodePayForm::on_pb_qrcode_clicked()
{
    if (payWay == 1 || busy())
        return;
    payResultTimer->stop();
    payWay = 1;
    exChangePayWay();
    requestQrCode();
}

void ScanCodePayForm::on_pb_barcode_clicked()
{
    if (payWay != 1 || busy())
        return;
    payResultTimer->stop();
    payWay = 2;
    exChangePayWay();
    showStatusRow(false);
    ui->le_scanbarcode->setFocus();
}

void ScanCodePayForm::showStatusRow(bool shown)
{
    ui->lbltips->setVisible(shown);
    ui->lbl_movie_2->setVisible(shown);
    if (shown)
        loadingMovie->start();
    else
        loadingMovie->stop();
}

void ScanCodePayForm::requestQrCode()
{
    if (!qrCodePath.isEmpty()) {
        ui->lbl_src->setText(QString());
        ui->lbl_src->setStyleSheet(pictureStyle(qrCodePath));
        ui->lbl_movie->hide();
        showStatusRow(true);
        return;
    }
    requestStep = 1;
    ui->lbl_src->setText(QStringLiteral("正在查询二维码"));
    ui->lbl_src->setStyleSheet(QStringLiteral("color:#7d7d7d;font-size:14px;background-color:#fff;"
                                              "border:1px solid #d7d7d7;padding-bottom:30px;"));
    ui->lbl_movie->show();
    loadingMovie->start();
    qrRequested = true;
    send(QStringLiteral("Qrcode"), QJsonObject{{QStringLiteral("money"), amount}});
}

// ---- requests ----

void ScanCodePayForm::send(const QString &kind, QJsonObject request)
{
    request.insert(QStringLiteral("TranName"), tranPrefix(payType) + kind);
    ++outstanding;
    payLogic->getOnlinePay(request);
}

void ScanCodePayForm::cancelOrder(const QString &order)
{
    if (order.isEmpty() || cancelsInFlight.contains(order))
        return;
    cancelsInFlight.insert(order);
    send(QStringLiteral("Cancel"), QJsonObject{{QStringLiteral("orderid"), order}});
}

void ScanCodePayForm::follow(const QString &order)
{
    if (!order.isEmpty() && !liveOrders.contains(order))
        liveOrders.append(order);
}

void ScanCodePayForm::startPolling()
{
    requestStep = 3;
    payResultTimer->start();
    slot_PayResultTimer();
}

void ScanCodePayForm::slot_PayResultTimer()
{
    if (isQuerying)
        return;
    isQuerying = true;
    send(QStringLiteral("GetOrderDetails"), QJsonObject{{QStringLiteral("orderid"), orderId}});
}

// ---- replies ----

void ScanCodePayForm::slot_PayResult(QJsonObject reply)
{
    outstanding = qMax(0, outstanding - 1);
    qDebug() << "----------------------------------------";
    qDebug() << "ScanCodePayForm reply" << reply;
    const QString name = reply.value(QStringLiteral("TranName")).toString();
    const Asked asked = askedIn(reply);
    if (isTran(name, "GetOrderDetails")) {
        if (asked.code.isEmpty())
            isQuerying = false;
        else
            askingCode = false;
    }
    if (isTran(name, "Barcode"))
        isBarcodePaying = false;
    if (isTran(name, "Qrcode"))
        qrRequested = false;
    const bool success = reply.value(QStringLiteral("IsSuccess")).toBool(false);
    const bool reached = reply.value(QStringLiteral("state")).toBool(false);
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    const QString message = reply.value(QStringLiteral("Message")).toString();
    if (ended) {
        if (followUps->afterEnd(reply, payLogic))
            ++outstanding;
        return;
    }

    if (isTran(name, "Qrcode")) {
        if (success) {
            onQrCodeCreated(data);
        } else if (isClosing) {
            continueClosing();
        } else if (requestStep == 1) {
            if (!reached) {
                payResultTimer->stop();
                if (Common::alert(NetworkLost) != 0)
                    startClosing(false);
            } else {
                Common::alert(message);
            }
        }
        return;
    }
    if (isTran(name, "Barcode")) {
        if (success) {
            barcodeResultLogic(data);
            return;
        }
        if (!reached) {
            codeAnswerLost(asked.code.isEmpty() ? sentCode : asked.code);
            return;
        }
        if (isClosing) {
            continueClosing();
            return;
        }
        showStatusRow(false);
        ui->le_scanbarcode->clear();
        Common::alert(message);
        return;
    }
    if (isTran(name, "Cancel")) {
        if (!asked.code.isEmpty())
            codeCloseReply(asked.code, success, data);
        else
            cancelResultLogic(asked.order, success, data, message);
        return;
    }
    // Status replies.
    if (!asked.code.isEmpty()) {
        // About a payment code: only the code in doubt, and not once its close decides.
        if (asked.code == lostCode && !isClosing)
            lostCodeReply(success, reached, data);
        return;
    }
    if (asked.order.isEmpty() || asked.order != orderId)
        return;   // a poll of an earlier order, still on its way
    if (confirmingPaid) {
        confirmReply(success, reached, data);
        return;
    }
    if (isClosing)
        return;
    if (success) {
        queryResultLogic(data);
        return;
    }
    if (!reached) {
        if (requestStep == 3)
            networkQuestion();
        return;
    }
    if (message != SilentQueryError)
        Common::alert(message);
}

void ScanCodePayForm::onQrCodeCreated(const QJsonObject &data)
{
    const QString order = data.value(QStringLiteral("orderid")).toString();
    follow(order);
    if (isClosing) {
        continueClosing();
        return;
    }
    if (requestStep != 1) {
        // An order nobody waits for any more still must not take money.
        cancelOrder(order);
        return;
    }
    if (!orderId.isEmpty() && orderId != order)
        cancelOrder(orderId);
    orderId = order;
    expectedQrPath = qrPathFor(orderId);
    auto *download = new FileDownlader;
    download->setUrl(data.value(QStringLiteral("pic_url")).toString());
    download->setLocalPath(expectedQrPath);
    connect(download, &FileDownlader::Completed, this, &ScanCodePayForm::slot_showQrCode);
    connect(download, &QThread::finished, download, &QObject::deleteLater);
    download->start();
    startPolling();
}

void ScanCodePayForm::slot_showQrCode(QString path)
{
    qDebug() << "ScanCodePayForm QR picture" << path;
    if (ended || path != expectedQrPath) {
        // The picture of an order that is no longer shown.
        const QString kept = qrCodePath;
        qrCodePath = path;
        removeQrCode();
        qrCodePath = kept;
        return;
    }
    emit signal_send(QJsonObject{{QStringLiteral("type"), 10}, {QStringLiteral("Path"), path}});
    if (payWay != 1)
        return;
    qrCodePath = path;
    ui->lbl_src->setText(QString());
    ui->lbl_src->setStyleSheet(pictureStyle(path));
    ui->lbl_movie->hide();
    showStatusRow(true);
}

void ScanCodePayForm::on_le_scanbarcode_returnPressed()
{
    if (!lostCode.isEmpty() && !isClosing && !ended) {
        // A second code now could take the money twice: the first is settled first.
        ui->le_scanbarcode->clear();
        Common::banner(2, QStringLiteral("上一笔支付结果尚未确认，请稍候；顾客未付款可按Esc撤销"), parentWidget());
        return;
    }
    if (busy())
        return;
    if (isBarcodePaying) {
        Common::banner(2, QStringLiteral("订单生成中，请稍后再试！"), parentWidget());
        return;
    }
    isBarcodePaying = true;
    sentCode = ui->le_scanbarcode->text();
    send(QStringLiteral("Barcode"), QJsonObject{{QStringLiteral("money"), amount},
                                                {QStringLiteral("dynamic_id"), sentCode}});
    requestStep = 2;
    showStatusRow(true);
}

void ScanCodePayForm::barcodeResultLogic(const QJsonObject &data)
{
    const QString order = data.value(QStringLiteral("orderid")).toString();
    // The code's order was closed (or refunded) before: one code is one order, and it takes
    // nothing now.
    const bool closedBefore = cancelTookEffect(data);
    if (!closedBefore)
        follow(order);
    if (isClosing) {
        continueClosing();
        return;
    }
    if (closedBefore) {
        showStatusRow(false);
        ui->le_scanbarcode->clear();
        Common::alert(QStringLiteral("该付款码的支付已撤销，请让顾客刷新付款码后重新扫描。"));
        return;
    }
    const QString status = data.value(QStringLiteral("paystatus")).toString();
    if (status != QLatin1String("1") && !orderId.isEmpty() && orderId != order)
        cancelOrder(orderId);
    orderId = order;
    if (status == QLatin1String("1")) {
        endPaid(true);
    } else if (status == QLatin1String("0")) {
        startPolling();
    }
}

void ScanCodePayForm::queryResultLogic(const QJsonObject &data)
{
    if (requestStep != 3)
        return;
    const QString status = data.value(QStringLiteral("paystatus")).toString();
    if (status == QLatin1String("1") && !cancelTookEffect(data)) {
        qDebug() << "ScanCodePayForm order paid" << orderId;
        endPaid(false);
    } else if (status == QLatin1String("2")) {
        Common::banner(2, QStringLiteral("支付失败，请重新付款"), parentWidget());
    }
}

void ScanCodePayForm::cancelResultLogic(const QString &order, bool success, const QJsonObject &data,
                                        const QString &message)
{
    cancelsInFlight.remove(order);
    if (success && cancelTookEffect(data)) {
        liveOrders.removeAll(order);
        if (order == orderId)
            removeQrCode();
        if (isClosing)
            continueClosing();
        return;
    }
    // Not taken: a closing window hands the order to the ledger, which cancels it later,
    // and goes on; an order that was only superseded is cancelled again on the close.
    if (success) {
        if (data.value(QStringLiteral("paystatus")).toString() == QLatin1String("2"))
            Common::banner(3, QStringLiteral("撤销订单失败"), parentWidget());
    } else if (!message.isEmpty() && !isClosing) {
        Common::banner(3, message, parentWidget());
    }
    if (isClosing) {
        handOver(order);
        continueClosing();
    }
}

// ---- a code whose answer was lost ----

void ScanCodePayForm::codeAnswerLost(const QString &code)
{
    // The gateway may have taken the money: nothing else is offered until it says.
    lostCode = code;
    if (isClosing) {
        continueClosing();   // the close of the code decides
        return;
    }
    payResultTimer->stop();
    ui->lbltips->setText(Confirming);
    showStatusRow(true);
    Common::banner(2, QStringLiteral("未收到支付结果，正在向支付平台确认，请稍候"), parentWidget());
    askAgainTimer->start();
    askAboutLostCode();
}

void ScanCodePayForm::askAboutLostCode()
{
    if (lostCode.isEmpty() || askingCode || ended || isClosing)
        return;
    askingCode = true;
    // The gateway finds a code's order by the code: asking never pays.
    send(QStringLiteral("GetOrderDetails"),
         QJsonObject{{QStringLiteral("orderid"), QString()}, {QStringLiteral("dynamic_id"), lostCode}});
}

void ScanCodePayForm::lostCodeReply(bool success, bool reached, const QJsonObject &data)
{
    if (!success) {
        // Refused, also in silence, or not answered: nothing is known of the code. A gateway
        // that does not know the question refuses it, and a code still on its way is not
        // there yet ("no such order") but may take the money when it comes.
        if (reached) {
            qWarning() << "ScanCodePayForm: the question about the code was refused; still unknown";
            ui->lbltips->setText(NotConfirmedYet);
        }
        return;   // asked again at the next tick
    }
    askAgainTimer->stop();
    lostCode.clear();
    ui->lbltips->setText(QStringLiteral("正在查询支付状态..."));
    const QString order = data.value(QStringLiteral("orderid")).toString();
    follow(order);
    const QString status = data.value(QStringLiteral("paystatus")).toString();
    if (status != QLatin1String("1") && !orderId.isEmpty() && orderId != order)
        cancelOrder(orderId);
    orderId = order;
    if (status == QLatin1String("1") && !cancelTookEffect(data)) {
        endPaid(false);
    } else if (status == QLatin1String("0") && !cancelTookEffect(data)) {
        requestStep = 3;
        payResultTimer->start();
    } else {
        // Found, and failed or closed: this code took nothing.
        showStatusRow(false);
        ui->le_scanbarcode->clear();
        Common::banner(2, QStringLiteral("支付失败，请重新付款"), parentWidget());
    }
}

void ScanCodePayForm::closeLostCode()
{
    if (lostCode.isEmpty() || codeCloseSent)
        return;
    codeCloseSent = true;
    // Closed by its code also when the gateway never got it, so that it takes nothing
    // should it still arrive.
    send(QStringLiteral("Cancel"), PayOrderFollowUp::cancelRequest(payType, QString(), lostCode, amount));
}

void ScanCodePayForm::codeCloseReply(const QString &code, bool success, const QJsonObject &data)
{
    codeCloseSent = false;
    if (code != lostCode)
        return;
    if (success && cancelTookEffect(data)) {
        const bool refunded = data.value(QStringLiteral("is_refund")).toString() == QLatin1String("2")
                              || data.value(QStringLiteral("paystatus")).toString() == QLatin1String("1");
        codeClosed = refunded ? CodeClose::Refunded : CodeClose::Closed;
    } else {
        handOver(QString(), code);   // refused or lost: the ledger closes it later
    }
    lostCode.clear();
    if (isClosing)
        continueClosing();
}

// ---- a lost answer ----

void ScanCodePayForm::networkQuestion()
{
    payResultTimer->stop();
    const int answer = Common::confirm(AnswerLost, QStringLiteral("顾客已支付"), QStringLiteral("取消订单"));
    if (ended || isClosing)
        return;
    if (answer == 1) {
        // Paid only when the service says so.
        confirmingPaid = true;
        showBusy(QStringLiteral("正在确认顾客支付结果"));
        askAgainTimer->start();
        slot_askAgain();
    } else {
        startClosing(false);
    }
}

void ScanCodePayForm::confirmReply(bool success, bool reached, const QJsonObject &data)
{
    if (success && data.value(QStringLiteral("paystatus")).toString() == QLatin1String("1")
        && !cancelTookEffect(data)) {
        endPaid(false);
        return;
    }
    if (!success && !reached)
        return;   // still no answer: asked again at the next tick
    confirmingPaid = false;
    askAgainTimer->stop();
    if (cancelBox) {
        cancelBox->deleteLater();
        cancelBox = nullptr;
    }
    Common::alert(QStringLiteral("系统未查到顾客已支付该订单，请让顾客确认付款结果。"));
    if (!ended && !isClosing)
        startPolling();
}

void ScanCodePayForm::slot_askAgain()
{
    if (ended)
        return;
    if (confirmingPaid) {
        slot_PayResultTimer();
    } else if (!lostCode.isEmpty()) {
        askAboutLostCode();
    } else {
        askAgainTimer->stop();
    }
}

// ---- closing ----

void ScanCodePayForm::on_pb_close_clicked()
{
    if (ended)
        return;
    // Waiting on the gateway never keeps the cashier here.
    if (isClosing || confirmingPaid) {
        leaveUnknown();
        return;
    }
    startClosing(true);
}

void ScanCodePayForm::leaveUnknown()
{
    if (ended)
        return;
    if (!closeSent) {
        closeSent = true;
        qDebug() << "移动支付界面关闭";
        emit signal_send(QJsonObject{{QStringLiteral("type"), 11}});
    }
    for (const QString &order : qAsConst(liveOrders))
        handOver(order);
    liveOrders.clear();
    if (!lostCode.isEmpty() || isBarcodePaying)
        handOver(QString(), lostCode.isEmpty() ? sentCode : lostCode);
    lostCode.clear();
    endNotPaid();
}

void ScanCodePayForm::handOver(const QString &order, const QString &code)
{
    if (order.isEmpty() && code.isEmpty())
        return;
    liveOrders.removeAll(order);
    followUps->handOver(order, code);
    handedOver = true;
    handedCode = handedCode || order.isEmpty();
}

void ScanCodePayForm::startClosing(bool byCashier)
{
    if (ended || isClosing)
        return;
    if (byCashier && !closeSent) {
        closeSent = true;
        qDebug() << "移动支付界面关闭";
        emit signal_send(QJsonObject{{QStringLiteral("type"), 11}});
    }
    payResultTimer->stop();
    askAgainTimer->stop();
    isClosing = true;
    confirmingPaid = false;
    if (nothingOpen()) {
        endNotPaid();
        return;
    }
    requestStep = 4;
    // Esc again leaves at once; what is still open then goes to the ledger.
    showBusy(QStringLiteral("正在撤销支付订单"));
    continueClosing();
}

void ScanCodePayForm::continueClosing()
{
    if (ended)
        return;
    for (const QString &order : qAsConst(liveOrders))
        cancelOrder(order);
    closeLostCode();
    if (nothingOpen())
        endNotPaid();
}

bool ScanCodePayForm::nothingOpen() const
{
    return liveOrders.isEmpty() && !qrRequested && !isBarcodePaying && lostCode.isEmpty();
}

void ScanCodePayForm::showBusy(const QString &text)
{
    if (cancelBox) {
        cancelBox->setText(text);
        return;
    }
    cancelBox = Common::loadding(text);
    cancelBox->show();
    cancelBox->raise();
}

bool ScanCodePayForm::busy() const
{
    return ended || isClosing || confirmingPaid || !lostCode.isEmpty();
}

// ---- endings ----

void ScanCodePayForm::stopWaiting()
{
    ended = true;
    payResultTimer->stop();
    askAgainTimer->stop();
    if (cancelBox) {
        cancelBox->deleteLater();
        cancelBox = nullptr;
    }
}

void ScanCodePayForm::endPaid(bool followUpQuery)
{
    stopWaiting();
    followUps->paidOrder = orderId;
    // The order goes with the result: a bill that is voided later refunds it.
    QJsonObject paid = result(true);
    paid.insert(QStringLiteral("orderid"), orderId);
    paid.insert(QStringLiteral("payType"), payType);
    // Before the bill is handed on: a save that fails tells so over this notice, never
    // beneath it.
    Common::banner(1, QStringLiteral("支付成功"), parentWidget());
    emit payOver(paid);
    // Any other order this window started must not take the money a second time.
    for (const QString &order : qAsConst(liveOrders))
        if (order != orderId)
            cancelOrder(order);
    if (followUpQuery)
        send(QStringLiteral("GetOrderDetails"), QJsonObject{{QStringLiteral("orderid"), orderId}});
    RememberedPayWay::remember(userId(), payWay);
    removeQrCode();
    deleteLater();
}

void ScanCodePayForm::endNotPaid()
{
    stopWaiting();
    if (handedOver)
        tellHandedOver();
    else if (codeClosed == CodeClose::Closed)
        Common::alert(CodeClosed);
    else if (codeClosed == CodeClose::Refunded)
        Common::alert(CodeRefunded);
    emit payOver(result(false));
    deleteLater();
}

void ScanCodePayForm::tellHandedOver()
{
    if (!followUps->notKept.isEmpty())
        Common::alert(NotKept.arg(followUps->notKept.join(QStringLiteral("、"))));
    else
        Common::alert(handedCode ? CodeUnconfirmed : LeftUnknown);
}

// ---- files, help, keys ----

QString ScanCodePayForm::qrPathFor(const QString &order) const
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    const QString name = plain.match(order).hasMatch()
        ? order
        : QStringLiteral("qr-") + QUuid::createUuid().toString(QUuid::Id128);
    return AppProperty::HomeDir + QStringLiteral("/temp/") + name + QStringLiteral(".png");
}

void ScanCodePayForm::removeQrCode()
{
    if (qrCodePath.isEmpty())
        return;
    const QString tempDir = QDir(AppProperty::HomeDir + QStringLiteral("/temp")).canonicalPath();
    const QFileInfo file(qrCodePath);
    if (tempDir.isEmpty() || file.canonicalPath() != tempDir) {
        qWarning() << "ScanCodePayForm: not a picture of ours, left alone:" << qrCodePath;
        return;
    }
    qDebug() << "ScanCodePayForm removes" << qrCodePath;
    QFile::remove(file.canonicalFilePath());
}

void ScanCodePayForm::on_pb_openwebquest_clicked()
{
    Common::OpenWeb(QUrl(ActionURL::PRODUCT_ACTION + QStringLiteral("payproblem.html")));
    if (QWidget *opener = parentWidget())
        if (QWidget *window = opener->parentWidget())
            window->showMinimized();
}

void ScanCodePayForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        on_pb_close_clicked();
    event->accept();
}
