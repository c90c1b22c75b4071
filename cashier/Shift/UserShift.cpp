#include "UserShift.h"
#include "ui_UserShift.h"

#include "AppProperty.h"
#include "Common.h"
#include "MainControl.h"
#include "Print/Print.h"
#include "ProcessControl.h"
#include "ProportionRing.h"
#include "Ledger/PendingBills.h"
#include "Shift/TodaySale.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QGridLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace ShiftFigures;

namespace {

QString money(qint64 cents)
{
    return QStringLiteral("￥") + moneyText(cents);
}

int settingInt(const char *code)
{
    return Common::getSysConfigValueByCode(QLatin1String(code)).toInt();
}

const char *const ChoseImage = "border-image: url(:/images/resource/images/checkout/chose.png);";
const char *const NoChoseImage = "border-image: url(:/images/resource/images/checkout/nochose.png);";

} // namespace

UserShift::UserShift(QString mode, QWidget *parent)
    : QWidget(parent), mode(std::move(mode)), ui(new Ui::UserShift)
{
    ui->setupUi(this);
    // A widget of its own paints the background its style sheet gives it.
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::StrongFocus);
    // The edition's sheet goes on before anything is placed or filled.
    loadStyleSheet();
    const QSize area = parent ? parent->size() : size();
    resize(area);
    move(0, 0);
    ui->top->resize(area.width(), ui->top->height());
    ui->center->move((area.width() - 699) / 2, (area.height() - 700) / 2);

    const UserLoginInfo *login = AppProperty::userLoginInfo;
    ui->userLoginName->setText(QStringLiteral("收银员：") + workNumberOf(login->UserLoginName) + QLatin1Char('(')
                               + login->getUserName() + QLatin1Char(')'));

    AppProperty::isOpenAlipay = settingInt("IsAlipay");
    AppProperty::isOpenWeChatPay = settingInt("IsWXpay");
    AppProperty::contactAlipayType = settingInt("AlipayType");

    showKeptBills(sendKeptBills());
    loadShiftData();
    if (settingInt("IsMemberStore") != 1)
        rebuildWithoutMembers();

    ui->today_sale_btn->setFocus();
    installEventFilter(this);
    qDebug() << "交班界面加载成功";
    adjustFonts();

    printAfterShift = Common::getPrintSet().value(QStringLiteral("NowPrint")).toVariant().toInt() != 2;
    ui->printLogo->setStyleSheet(QLatin1String(printAfterShift ? ChoseImage : NoChoseImage));
    connect(ui->print, &QPushButton::clicked, this, &UserShift::slot_print);
}

UserShift::~UserShift()
{
    delete ui;
}

QString UserShift::workNumberOf(const QString &userLoginName)
{
    const int colon = userLoginName.indexOf(QLatin1Char(':'));
    return colon < 0 ? userLoginName : userLoginName.mid(colon + 1);
}

int UserShift::sendKeptBills()
{
    PendingBills ledger;
    if (!ledger.isOpen())
        return 0;
    if (ledger.count() > 0)
        ledger.postPending();
    refusedUntold = ledger.untoldRefusals();
    return ledger.count();
}

QString UserShift::keptText(int notBooked) const
{
    QStringList said;
    if (notBooked > 0)
        said << QStringLiteral("还有%1张单据未上传，上传后计入下次交班").arg(notBooked);
    // Refused by the office: never sent, never in a handover's figures (each is named in the
    // handover's question and in the line's tip).
    if (!refusedUntold.isEmpty())
        said << QStringLiteral("%1张单据被后台拒收，不会上传，不计入交班").arg(refusedUntold.size());
    return said.join(QStringLiteral("；"));
}

void UserShift::showKeptBills(int notBooked)
{
    keptNotBooked = notBooked;
    const QString text = keptText(notBooked);
    ui->keptBills->setVisible(!text.isEmpty());
    ui->keptBills->setText(text);
    QStringList named;
    for (const PendingBills::Entry &refused : qAsConst(refusedUntold))
        named << PendingBills::refusedText(refused);
    ui->keptBills->setToolTip(named.join(QLatin1Char('\n')));
}

bool UserShift::loadShiftData()
{
    const QJsonObject params{{QStringLiteral("DeviceId"), AppProperty::userLoginInfo->DeviceId},
                             {QStringLiteral("Type"), QStringLiteral("2")},
                             {QStringLiteral("UserId"), AppProperty::userLoginInfo->getUserId()}};
    const QJsonObject reply = ServerReply::post(wire::request::QueryTotalSaleDetail, params);
    // Figures that did not come or do not read are never shown nor handed over: the
    // handover books the cash in the drawer from them.
    const Summary read = ServerReply::isSuccess(reply) ? readSummary(reply.value(QStringLiteral("Data"))) : Summary();
    if (!read.loaded) {
        const QString why = summaryFailure(reply, read, MainControl::unreachableMessage(QString()));
        qWarning() << Q_FUNC_INFO << "shift summary not loaded:" << why << read.unreadable;
        showUnloaded(why);
        Common::banner(3, why, this);
        return false;
    }
    summary = reply.value(QStringLiteral("Data")).toObject();
    figures = read;
    showSummary();
    return true;
}

void UserShift::fitNotes(const QString &unread)
{
    ui->unreadBills->setText(unread);
    const bool noted = !ui->unreadBills->text().isEmpty();
    ui->unreadBills->setVisible(noted);
    const int width = noMemberBox ? ui->timeANDuser->width() : ui->center->maximumWidth();
    const int noteHeight = noted ? ui->unreadBills->heightForWidth(width) : 0;
    ui->unreadBills->setFixedSize(width, qMax(noteHeight, 0));
    // The period line wraps: a cause of the back office's is shown whole, never cut.
    ui->timeLayout->activate();
    const QMargins margins = ui->timeLayout->contentsMargins();
    const int timeHeight =
        qMax(50, ui->time->heightForWidth(ui->time->width()) + margins.top() + margins.bottom());
    ui->timeANDuser->setFixedHeight(timeHeight);
    if (noMemberBox) {
        auto *layout = static_cast<QVBoxLayout *>(noMemberBox->layout());
        if (layout->indexOf(ui->unreadBills) < 0)
            layout->insertWidget(0, ui->unreadBills);
        noMemberBox->setFixedHeight(440 + (timeHeight - 50) + qMax(noteHeight, 0));
    }
}

void UserShift::showUnloaded(const QString &why)
{
    const QString none = QStringLiteral("--");
    // The reason may already name the handover's figures ("交班数据加载失败：…"): said once.
    const QString head = QStringLiteral("交班数据");
    ui->time->setText(why.startsWith(head) ? why : QStringLiteral("交班数据未加载：") + why);
    for (QLabel *label : {ui->lbl_totalamt, ui->lbl_saleamt, ui->totalCount, ui->cashAmt, ui->bankAmt, ui->alipayAmt,
                          ui->wechatAmt, ui->valuecardamt, ui->totalSaleAmt, ui->card_cash, ui->card_bank,
                          ui->card_alipay, ui->card_wechat, ui->lbl_membertopupamt})
        label->setText(none);
    ui->return_count->setText(QStringLiteral("退货笔数：") + none);
    ui->return_money->setText(QStringLiteral("退货金额：") + none);
    ui->lbl_membergivingamt->setText(QStringLiteral("会员储值赠送：") + none);
    for (QLabel *badge : {ui->cashVIP_proportion, ui->bankVIP_proportion, ui->alipayVIP_proportion,
                          ui->wechatVIP_proportion})
        badge->hide();
    fitNotes(QString());
}

void UserShift::showSummary()
{
    const Summary &s = figures;
    ui->cashAmt->setText(money(s.cash));
    ui->bankAmt->setText(money(s.bank));
    ui->alipayAmt->setText(money(s.alipay));
    ui->wechatAmt->setText(money(s.wechat));
    ui->valuecardamt->setText(money(s.value));

    if (s.total > 0) {
        // Figures read again may have left the "nothing to draw" state of an earlier read.
        ui->label_6->setText(QStringLiteral("收银合计(减去退货金额)"));
        ui->label_6->setStyleSheet(QStringLiteral("color:#999999;font-size:12px;"));
        ui->totalSaleAmt->setText(money(s.total));
    } else {
        ui->label_6->setText(QStringLiteral("统计值为0或负数"));
        ui->label_6->setStyleSheet(
            QStringLiteral("font-size:18px;font-family:\"微软雅黑\",\"宋体\";color:rgb(153,153,153);"));
        ui->totalSaleAmt->setText(QStringLiteral("无法绘制图形"));
    }
    ui->return_count->setText(QStringLiteral("退货笔数：%1笔").arg(s.returnCount));
    ui->return_money->setText(QStringLiteral("退货金额：") + money(s.returnTotal));
    for (QLabel *label : {ui->totalSaleAmt, ui->return_count, ui->return_money})
        label->setAlignment(Qt::AlignCenter);

    ui->totalCount->setText(QStringLiteral("%1笔").arg(s.saleCount));
    ui->lbl_saleamt->setText(money(s.saleAmt));
    ui->card_cash->setText(money(s.preCash));
    ui->card_bank->setText(money(s.preBank));
    ui->card_alipay->setText(money(s.preAlipay));
    ui->card_wechat->setText(money(s.preWechat));

    const PayTiles tiles = payTiles(s, AppProperty::isOpenAlipay == 1, AppProperty::isOpenWeChatPay == 1);
    hidePayTiles(tiles);

    ui->lbl_totalamt->setText(money(s.totalCash()));
    ui->lbl_totalamt->adjustSize();
    showShares();
    ui->lbl_membertopupamt->setText(money(s.topUp));
    ui->lbl_membergivingamt->setText(QStringLiteral("会员储值赠送：") + money(s.gift));

    startDate = s.startDate;
    endDate = s.endDate;
    ui->time->setText(QStringLiteral("本次登录时段： ") + s.startDate + QLatin1Char('~') + s.endDate);
    if (!s.unreadBills.isEmpty())
        qWarning() << Q_FUNC_INFO << "documents the back office left out of the figures:" << s.unreadBills;
    fitNotes(unreadNote(s));

    auto *chart = new ProportionRing(ui->ring, 2, s.cash / 100.0, s.bank / 100.0, s.value / 100.0,
                                     tiles.alipay ? s.alipay / 100.0 : 0.0, tiles.wechat ? s.wechat / 100.0 : 0.0);
    chart->show();
    ui->totalWidget->setParent(chart);
    ui->totalWidget->move((chart->width() - ui->totalWidget->width()) / 2, chart->height() - ui->totalWidget->height());
    ui->totalWidget->show();
    // The chart of an earlier read goes; the total block has moved onto the new one.
    delete ringChart.data();
    ringChart = chart;
    adjustFonts();
}

void UserShift::hidePayTiles(const PayTiles &tiles)
{
    ui->alipayWidget->setVisible(tiles.alipay);
    ui->widget_6->setVisible(tiles.alipayTopUp);
    if (!tiles.alipay && tiles.wechat) {
        ui->amtLayout->removeWidget(ui->wehcatWidget);
        ui->amtLayout->addWidget(ui->wehcatWidget, 1, 1);
    }
    ui->wehcatWidget->setVisible(tiles.wechat);
    ui->widget_9->setVisible(tiles.wechatTopUp);
    if (!tiles.alipayTopUp && tiles.wechatTopUp) {
        ui->gridLayout_2->removeWidget(ui->widget_9);
        ui->gridLayout_2->addWidget(ui->widget_9, 1, 0);
    }
}

void UserShift::showShares()
{
    const Shares shares = topUpShares(figures);
    QLabel *const badges[] = {ui->cashVIP_proportion, ui->bankVIP_proportion, ui->alipayVIP_proportion,
                              ui->wechatVIP_proportion};
    const int values[] = {shares.cash, shares.bank, shares.alipay, shares.wechat};
    for (int i = 0; i < 4; ++i) {
        badges[i]->setVisible(shares.shown);
        if (shares.shown) {
            badges[i]->setText(percentText(values[i]));
            badges[i]->setAlignment(Qt::AlignCenter);
        }
    }
}

// A store without member stored value: the four bands without the stored-value ones, in a
// box of their own.
void UserShift::rebuildWithoutMembers()
{
    delete ui->item_layout;
    ui->cashWidget->setFixedHeight(45);
    ui->bankWidget->setFixedHeight(45);
    auto *box = new QWidget(ui->center);
    noMemberBox = box;
    box->setObjectName(QStringLiteral("noMemberBox"));
    box->setFixedSize(700, 440);
    box->move(0, (ui->center->height() - 470) / 2);
    auto *layout = new QVBoxLayout(box);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    const struct {
        QWidget *band;
        int height;
    } bands[] = {{ui->timeANDuser, 50}, {ui->amount, 149}, {ui->amt, 190}, {ui->button, 50}};
    for (const auto &b : bands) {
        b.band->setParent(box);
        b.band->setFixedSize(690, b.height);
        layout->addWidget(b.band);
    }
    ui->cardWidget->hide();
    ui->amtLayout->removeWidget(ui->alipayWidget);
    ui->amtLayout->addWidget(ui->alipayWidget, 1, 0);
    ui->VIP_Widget->hide();
    fitNotes(ui->unreadBills->text());
    box->show();
}

void UserShift::adjustFonts()
{
    for (QLabel *label : {ui->lbl_totalamt, ui->lbl_saleamt, ui->totalCount})
        label->setStyleSheet(shiftValueStyle(label->text()));
    for (QLabel *label : {ui->cashAmt, ui->valuecardamt, ui->bankAmt, ui->alipayAmt, ui->wechatAmt, ui->card_cash,
                          ui->card_bank, ui->card_alipay, ui->card_wechat, ui->lbl_membertopupamt})
        label->setStyleSheet(shiftTileStyle(label->text()));
    ui->totalSaleAmt->setStyleSheet(shiftTotalStyle(ui->totalSaleAmt->text()));
}

void UserShift::loadStyleSheet()
{
    const bool chain = AppProperty::IsManyStores == QLatin1String("1");
    QFile file(chain ? QStringLiteral(":/chainres/resource/chainres/C_shiftStyle.qss")
                     : QStringLiteral(":/free/resource/freeres/F_shiftStyle.qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << Q_FUNC_INFO << __FILE__ << __LINE__ << "shift style sheet unreadable";
        return;
    }
    // One sheet over the whole screen: its rules name the title bar, the two top bands, the
    // share badges and the two buttons.
    const QString sheet = styleSheet() + QLatin1Char('\n') + QString::fromUtf8(file.readAll());
    // Polished first: a sheet set before the first polish does not reach the children.
    ensurePolished();
    setStyleSheet(sheet);
}

QJsonObject UserShift::shiftReceiptRecord() const
{
    const bool memberStore = settingInt("IsMemberStore") == 1;
    const PayTiles tiles = payTiles(figures, AppProperty::isOpenAlipay == 1, AppProperty::isOpenWeChatPay == 1);
    return shiftReceipt(figures, memberStore, tiles, Common::getPrintSet());
}

void UserShift::shiftPrint()
{
    const QJsonObject record = shiftReceiptRecord();
    qDebug() << "shift print=" << record;
    if (!printJob) {
        printJob = new Print;
        // Released once its job is done; quitting for the restart lets the job finish. The
        // application's, so that it never runs on after the application object has gone.
        printJob->setParent(QCoreApplication::instance());
        connect(printJob.data(), &QThread::finished, printJob.data(), &QObject::deleteLater);
    }
    printJob->setPrintType(1);
    printJob->setPrintData(QJsonArray{record});
    printJob->start();
}

void UserShift::on_shift_btn_clicked()
{
    // Handed over already: the restart is under way; a second handover has no period left.
    if (handedOver)
        return;
    // Bills still kept by the counter are not in the back office's figures: booked later,
    // they go into the period open then and are counted by the next handover.
    const int notBooked = sendKeptBills();
    // Bills booked since the figures were read (just now, or by the selling window's own
    // round) are in this period at the office: the figures are read again, with them, so
    // the cash handed over and the slip are the period's. A summary that did not load is
    // loaded again: no handover goes out without figures.
    const bool readAgain = notBooked != keptNotBooked || !figures.loaded;
    showKeptBills(notBooked);
    if (readAgain && !loadShiftData())
        return;
    // The cashier pressed for other figures than these: they are on the screen now, and the
    // handover goes out only once they are confirmed.
    QString notBookedText =
        notBooked > 0 ? QStringLiteral("还有%1张单据未上传到后台，不在本次交班统计内，上传后计入下次交班。").arg(notBooked)
                      : QString();
    for (const PendingBills::Entry &refused : qAsConst(refusedUntold))
        notBookedText += PendingBills::refusedText(refused) + QStringLiteral("，不会上传，不计入交班。");
    // Documents the back office could not count are not handed over without a word.
    const QString unreadText = figures.unreadBills.isEmpty() ? QString() : unreadNote(figures) + QStringLiteral("。");
    if (readAgain) {
        if (Common::confirm(QStringLiteral("交班数据已更新，请核对。") + notBookedText + unreadText
                            + QStringLiteral("确定继续交班吗？"))
            != 1)
            return;
    } else if ((!notBookedText.isEmpty() || !unreadText.isEmpty())
               && Common::confirm(notBookedText + unreadText + QStringLiteral("确定继续交班吗？")) != 1) {
        return;
    }
    if (printAfterShift)
        shiftPrint();
    const QJsonObject reply =
        ServerReply::post(wire::request::UserShift,
                          handoverParams(figures, AppProperty::userLoginInfo->DeviceId,
                                         AppProperty::userLoginInfo->getUserId()));
    // The back office closes the shift whether it says so as the text "true" or as JSON
    // true: either way the till must not stay open on a closed shift.
    if (!ServerReply::isTextOrBoolSuccess(reply)) {
        const QString message = reply.value(QStringLiteral("Message")).toString().trimmed();
        Common::banner(3, message.isEmpty() ? QStringLiteral("交班失败，请检查网络后重试") : message, this);
        return;
    }
    // The back office has closed the login period: from here on nothing may be sold or
    // returned under it, so the screen stays over its parent whatever is pressed, and the
    // program restarts however the message is closed (acknowledged or not).
    handedOver = true;
    // Named at this handover: never named again, nor promised to the next.
    {
        PendingBills ledger;
        for (const PendingBills::Entry &refused : qAsConst(refusedUntold))
            ledger.markTold(refused.key);
    }
    Common::insertLogo(QStringLiteral("1"), QStringLiteral("交班"), AppProperty::userLoginInfo->ContactId,
                       AppProperty::userLoginInfo->ContactName, QString());
    const QString message = reply.value(QStringLiteral("Message")).toString().trimmed();
    Common::alert(message.isEmpty() ? QStringLiteral("交班成功") : message);
    ProcessControl::restartApplication();
}

void UserShift::on_today_sale_btn_clicked()
{
    todaySale = new TodaySale(this);
    connect(todaySale.data(), &TodaySale::closeChildEvent, this, qOverload<>(&UserShift::closeEvent));
    todaySaleOpen = true;
    todaySale->show();
}

void UserShift::closeEvent()
{
    todaySaleOpen = false;
    setFocus();
}

void UserShift::on_btnback_clicked()
{
    // No way back to a selling window whose login period is closed.
    if (handedOver)
        return;
    if (QWidget *host = parentWidget())
        if (QLineEdit *scan = host->findChild<QLineEdit *>(QStringLiteral("scanBarcode")))
            scan->setFocus();
    emit sign_closeEvent();
    deleteLater();
}

void UserShift::slot_print()
{
    printAfterShift = !printAfterShift;
    ui->printLogo->setStyleSheet(QLatin1String(printAfterShift ? ChoseImage : NoChoseImage));
}

bool UserShift::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        setFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void UserShift::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        on_shift_btn_clicked();
        break;
    case Qt::Key_F8:
        on_today_sale_btn_clicked();
        break;
    case Qt::Key_Escape:
        if (todaySaleOpen) {
            if (todaySale)
                todaySale->deleteLater();
            todaySaleOpen = false;
        } else {
            on_btnback_clicked();
        }
        break;
    default:
        break;
    }
}
