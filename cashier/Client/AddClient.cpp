#include "Client/AddClient.h"
#include "ui_AddClient.h"

#include "ActionURL.h"
#include "AppProperty.h"
#include "Client/ChooseClientRank.h"
#include "Client/ClientPayForm.h"
#include "Client/MemberRules.h"
#include "Common.h"
#include "Edition.h"
#include "MemberNotice.h"
#include "Popup.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

namespace {

// Drops the last character of a text that fails the field's test; the shorter text runs
// the filter again.
void filterTyped(QLineEdit *field, const QString &text, bool (*test)(const QString &))
{
    if (!text.isEmpty() && !test(text))
        field->setText(text.left(text.size() - 1));
}

} // namespace

AddClient::AddClient(QWidget *parent) : QWidget(parent), ui(new Ui::AddClient)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("AddClient"));
    setAttribute(Qt::WA_StyledBackground);
    showBirthType(true);
    if (AppProperty::maxMinValue == 1 && parent) {
        resize(parent->size());
        ui->layoutHost->resize(parent->size());
    }
    for (QLineEdit *edit : {ui->cardNo, ui->Name, ui->Tel, ui->month, ui->day, ui->discount, ui->initCount})
        edit->installEventFilter(this);
    loadDefaultRank();
    ui->cardNo->setFocus();
    qDebug() << "新增客户界面加载成功";
    const QString sheet = Popup::editionStyleSheet(QStringLiteral("addClient"));
    for (QWidget *w : {static_cast<QWidget *>(ui->btnback), static_cast<QWidget *>(ui->title), ui->widget, ui->widget_2,
                       ui->widget_3, ui->widget_4, static_cast<QWidget *>(ui->save_btn),
                       static_cast<QWidget *>(ui->selectRank)})
        w->setStyleSheet(sheet);
    Common::setLineEditInputNumber(ui->initCount, 9);
}

AddClient::~AddClient()
{
    delete ui;
}

void AddClient::showBirthType(bool opening)
{
    const bool chain = Edition::isChain();
    QString style;
    if (birthType == 1)
        style = chain ? QStringLiteral("background:url(:/images/resource/images/chain/CLunarCalendar.png) center no-repeat;")
                      : QStringLiteral("background: url(:/images/resource/images/lunarCalendar.png) no-repeat;");
    else if (chain)
        style = opening ? QStringLiteral("background:url(:/images/resource/images/chain/CGregorianCalendar.png) center no-repeat #FFFFFF;")
                        : QStringLiteral("background: url(:/images/resource/images/chain/CGregorianCalendar.png) center no-repeat;");
    else
        style = QStringLiteral("background: url(:/images/resource/images/solarCalendar.png) no-repeat;");
    ui->birthType->setStyleSheet(style);
}

void AddClient::loadDefaultRank()
{
    pickerOpen = false;
    birthType = 0;
    const QJsonObject params{{QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}};
    const QJsonObject data = ServerReply::post(wire::request::GetDefaultRank, params)
                                 .value(QStringLiteral("Data"))
                                 .toObject();
    rankId = data.value(QStringLiteral("RankId")).toString();
    ui->rankName->setText(data.value(QStringLiteral("RankName")).toString());
    ui->discount->setText(MemberRules::rankRateText(data));
}

void AddClient::on_showKeyBoard_clicked()
{
    Popup::borrowKeyBoard(this);
}

void AddClient::on_cardNo_textChanged(const QString &text)
{
    filterTyped(ui->cardNo, text, &Common::validatorNumOrLetter);
}

void AddClient::on_month_textChanged(const QString &text)
{
    filterTyped(ui->month, text, &Common::validatorNum);
    if (text.size() == 2)
        ui->day->setFocus();
}

void AddClient::on_day_textChanged(const QString &text)
{
    filterTyped(ui->day, text, &Common::validatorNum);
}

void AddClient::on_discount_textChanged(const QString &text)
{
    filterTyped(ui->discount, text, &Common::validatorNum1);
}

void AddClient::on_initCount_textChanged(const QString &text)
{
    filterTyped(ui->initCount, text, &Common::validatorNum1);
}

void AddClient::on_birthType_clicked()
{
    birthType = birthType == 0 ? 1 : 0;
    showBirthType(false);
}

void AddClient::on_selectRank_clicked()
{
    auto *rankPicker = new ChooseClientRank(this, rankId);
    connect(rankPicker, &ChooseClientRank::chooseRank, this, &AddClient::chooseRankName);
    // The picker ends itself on its own Escape and after a choice: the form must not hold on
    // to it (or count it as open) once it is gone.
    connect(rankPicker, &QObject::destroyed, this, [this] { pickerOpen = false; });
    picker = rankPicker;
    pickerOpen = true;
    rankPicker->setFocus();
    rankPicker->show();
    if (auto *table = rankPicker->findChild<QTableWidget *>(QStringLiteral("tbrank")))
        table->setFocus();
}

void AddClient::chooseRankName(QString *id, QString *name, QString *rate)
{
    rankId = *id;
    ui->rankName->setText(*name);
    ui->discount->setText(*rate);
    ui->discount->setFocus();
    pickerOpen = false;
}

void AddClient::on_save_btn_clicked()
{
    MemberRules::NewMember input;
    input.tel = ui->Tel->text();
    input.cardNo = ui->cardNo->text();
    input.name = ui->Name->text();
    input.month = ui->month->text();
    input.day = ui->day->text();
    input.discount = ui->discount->text();
    input.initPoints = ui->initCount->text();
    input.rankId = rankId;
    input.birthType = birthType;

    const MemberRules::Refusal refusal = MemberRules::checkNewMember(input);
    if (refusal.refused()) {
        Common::banner(2, refusal.message, this);
        if (auto *field = refusal.focus.isEmpty() ? nullptr : findChild<QLineEdit *>(refusal.focus))
            field->setFocus();
        return;
    }

    const UserLoginInfo *user = AppProperty::userLoginInfo;
    const QJsonObject request = MemberRules::newMemberRequest(input, user->ContactId, user->SOBId, user->getUserId());
    const QJsonObject reply = ServerReply::post(wire::request::AddClientInfo, request);
    if (!ServerReply::isSuccess(reply)) {
        Common::banner(3, reply.value(QStringLiteral("Message")).toString(), this);
        return;
    }
    qDebug() << "新增客户保存成功";
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    const QString newId = data.value(QStringLiteral("ClientId")).toString();
    const QJsonObject notice{
        {QStringLiteral("Type"), 2},
        {QStringLiteral("BusiDate"), data.value(QStringLiteral("CreateDate")).toString().replace(QLatin1Char('T'), QLatin1Char(' '))},
        {QStringLiteral("ContactId"), user->ContactId},
        {QStringLiteral("SOBId"), user->SOBId},
        {QStringLiteral("ClientId"), newId},
        {QStringLiteral("UserId"), user->UserId},
        {QStringLiteral("Points"), 0},
        {QStringLiteral("Amt"), 0},
        {QStringLiteral("GivingAmt"), 0},
        {QStringLiteral("ReturnCount"), 0}};
    sendMsgToServer(ActionURL::SMSPUSHMESSAGE_ACTION, notice);

    const int memberStore = Common::getSysConfigValueByCode(QStringLiteral("IsMemberStore")).toInt();
    Common::banner(1, QStringLiteral("新增会员成功！"), parentWidget());
    if (user->SOBState.toInt() != 0 && memberStore == 1 && !Edition::isChain()) {
        const QString question = QStringLiteral("会员 ") + input.name + QStringLiteral(" 保存成功,是否进行充值?");
        if (Common::confirm(question, QStringLiteral("立即充值"), QStringLiteral("取消")) == 1) {
            offerTopUp(QJsonObject{{QStringLiteral("ClientId"), newId},
                                   {QStringLiteral("ClientCode"), input.cardNo},
                                   {QStringLiteral("ClientName"), input.name},
                                   {QStringLiteral("TotalPoints"), 0},
                                   {QStringLiteral("IsOpenWeChat"), QStringLiteral("0")},
                                   {QStringLiteral("Balance"), QStringLiteral("0")},
                                   {QStringLiteral("parentIsClient"), 1}});
            return;
        }
    }
    Popup::returnKeyBoard(this);
    deleteLater();
}

void AddClient::offerTopUp(const QJsonObject &member)
{
    auto *topUp = new ClientPayForm(member, this);
    connect(topUp, &ClientPayForm::SaveOver, this, &AddClient::slot_PayOver);
    connect(topUp, &ClientPayForm::signal_send, this, &AddClient::slot_toScreen);
    slot_toScreen(5, QJsonObject{{QStringLiteral("save"), 0}, {QStringLiteral("gift"), 0}});
    topUp->show();
    topUp->setFocus();
    if (auto *amount = topUp->findChild<QLineEdit *>(QStringLiteral("tx_balance"))) {
        amount->setFocus();
        amount->selectAll();
    }
}

void AddClient::on_btnback_clicked()
{
    closeForm();
}

void AddClient::slot_PayOver()
{
    closeForm();
}

void AddClient::closeForm()
{
    Popup::closeToScanBarcode(this);
}

void AddClient::slot_toScreen(int type, QJsonObject message)
{
    if (type == CustomerDisplay::MemberTopUp
        && message.value(QStringLiteral("ps")).toString() != QLatin1String("close")) {
        message.insert(QStringLiteral("type"), type);
        message.insert(QStringLiteral("ps"), QStringLiteral("newclient"));
        message.insert(QStringLiteral("ClientName"), ui->Name->text());
        message.insert(QStringLiteral("ClientCode"), ui->cardNo->text());
    }
    emit signal_launch(type, message);
}

void AddClient::sendMsgToServer(QString action, QJsonObject data)
{
    ::sendMsgToServer(action, data);
}

bool AddClient::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab) {
        const QList<QLineEdit *> cycle{ui->cardNo, ui->Name, ui->Tel, ui->month, ui->day, ui->discount, ui->initCount};
        const int at = cycle.indexOf(qobject_cast<QLineEdit *>(watched));
        if (at >= 0) {
            cycle.at((at + 1) % cycle.size())->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AddClient::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (pickerOpen) {
            delete picker.data();
            pickerOpen = false;
        } else {
            closeForm();
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        on_save_btn_clicked();
        break;
    default:
        break;
    }
}
