#include "Client/editclientinfo.h"
#include "ui_editclientinfo.h"

#include "AppProperty.h"
#include "Client/ChooseClientRank.h"
#include "Client/MemberRules.h"
#include "Common.h"
#include "Logger.h"
#include "Edition.h"
#include "Popup.h"
#include "ReplyNumber.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QJsonArray>
#include <QKeyEvent>
#include <QTimer>

namespace {

QString boxStyle(const QString &colour)
{
    return QStringLiteral("font:18px \"微软雅黑\",\"宋体\";color:%1;border:1px solid rgba(0,0,0,0.2);"
                          "border-radius:6px;padding-left:8px;")
        .arg(colour);
}

} // namespace

editclientinfo::editclientinfo(QWidget *parent, QJsonObject record)
    : QWidget(parent), parentWidgetPtr(parent), ui(new Ui::editclientinfo), member(record)
{
    ui->setupUi(this);
    if (parent) {
        setFixedSize(parent->width(), parent->height());
        ui->panel->setFixedSize(parent->width(), parent->height());
        ui->widget_2->setFixedWidth(parent->width());
        ui->constWidget->setFixedWidth(parent->width());
        move(0, 0);
    }
    setFocus(Qt::OtherFocusReason);
    discountText.clear();
    balance = 0.0;
    isUse = true;
    ui->id->setEnabled(false);
    init();
    loadStyle();
    connect(ui->btnback, &QPushButton::clicked, this, &editclientinfo::slot_back);
    connect(ui->btnback, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->birthType, &QPushButton::clicked, this, &editclientinfo::slot_calendar);
    connect(ui->selectRank, &QPushButton::clicked, this, &editclientinfo::slot_level);
    connect(ui->save_btn, &QPushButton::clicked, this, &editclientinfo::slot_save);
}

editclientinfo::~editclientinfo()
{
    delete ui;
}

void editclientinfo::init()
{
    auto text = [this](const char *key) { return member.value(QLatin1String(key)).toString(); };
    auto figure = [this](const char *key) {
        return ReplyNumber::optionalField(member, QLatin1String(key), 0.0, ReplyNumber::AnySign).value_or(0.0);
    };
    clientId = text("ClientId");
    clientCode = text("ClientCode");
    clientName = text("ClientName");
    clientTel = text("ClientTel");
    rankName = text("RankName");
    clientBirth = text("ClientBirth");
    birthType = member.value(QStringLiteral("BirthType")).isDouble() ? member.value(QStringLiteral("BirthType")).toInt() : 0;
    openMicro = member.value(QStringLiteral("IsOpenMicro")).isDouble() ? member.value(QStringLiteral("IsOpenMicro")).toInt() : 0;
    balance = figure("PreAmt");
    points = figure("TotalPoints");
    discountRate = MemberRules::rateOf(member, QStringLiteral("DiscountRate"));

    ui->id->setText(clientCode);
    ui->name->setText(clientName);
    ui->telephone->setText(clientTel);

    const bool inUse = judgeClientIdIsUse(clientId);
    ui->txpoint->setEnabled(!inUse);
    ui->txpoint->setStyleSheet(boxStyle(inUse ? QStringLiteral("rgba(0,0,0,0.5)") : QStringLiteral("rgba(0,0,0,1)")));

    const QJsonObject params{{QStringLiteral("ContactId"), AppProperty::userLoginInfo->ContactId}};
    const QJsonArray ranks = ServerReply::post(wire::request::GetRankList, params)
                                 .value(QStringLiteral("Data"))
                                 .toArray();
    qDebug() << "会员等级信息列表：" << ranks << ranks.size();
    for (const QJsonValue &v : ranks) {
        const QJsonObject rank = v.toObject();
        if (rank.value(QStringLiteral("RankName")).toString() == rankName) {
            rankId = rank.value(QStringLiteral("RankId")).toString();
            break;
        }
    }

    showBirthType();
    const int dash = clientBirth.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        month = clientBirth.left(dash);
        day = clientBirth.mid(dash + 1);
    } else {
        month = clientBirth;
        day = clientBirth;
    }
    ui->month->setText(month);
    ui->day->setText(day);
    ui->level->setText(rankName);
    ui->disRate->setText(QString::number(discountRate, 'f', 2));
    if (balance >= 0) {
        ui->txbalance->setText(QString::number(balance, 'f', 2));
    } else {
        ui->constLabel01_7->setText(QStringLiteral("欠款"));
        ui->txbalance->setText(QString::number(-balance, 'f', 2));
    }
    ui->txpoint->setText(QString::number(points, 'f', 2));
    if (openMicro == 0)
        ui->wechatLabel->hide();
    if (Common::getSysConfigValueByCode(QStringLiteral("IsMemberStore")).toInt() != 1) {
        delete ui->constWidget04_07;
        ui->constWidget04_07 = nullptr;
        ui->constLabel01_7 = nullptr;
        ui->txbalance = nullptr;
    }
    if (!judgeClientIdIsUse(clientId))
        QTimer::singleShot(100, this, &editclientinfo::setDisabledIdText);
}

bool editclientinfo::judgeClientIdIsUse(const QString &id)
{
    const QJsonObject reply = ServerReply::post(wire::request::IsUseOfClientId,
                                                QJsonObject{{QStringLiteral("ClientId"), id}});
    qDebug() << Q_FUNC_INFO << reply;
    if (ServerReply::isSuccess(reply)) {
        const QJsonValue inUse = reply.value(QStringLiteral("Data")).toObject().value(QStringLiteral("IsUse"));
        isUse = inUse.isBool() && inUse.toBool();
        return isUse;
    }
    // A failed check locks: a card number in use must not change.
    isUse = true;
    return true;
}

void editclientinfo::setDisabledIdText()
{
    ui->id->setEnabled(true);
    ui->id->setStyleSheet(QStringLiteral("font:18px '微软雅黑','宋体';color:rgba(0,0,0,0.8);"
                                         "border:1px solid rgba(0,0,0,0.2);border-radius:6px;padding-left:8px;"));
}

void editclientinfo::loadStyle()
{
    const QString sheet = Popup::editionStyleSheet(QStringLiteral("addClient"));
    for (QWidget *w : {static_cast<QWidget *>(ui->btnback), static_cast<QWidget *>(ui->title), ui->widget_2,
                       static_cast<QWidget *>(ui->save_btn), static_cast<QWidget *>(ui->selectRank)})
        w->setStyleSheet(sheet);
}

void editclientinfo::showBirthType()
{
    const bool chain = Edition::isChain();
    if (birthType == 1)
        ui->birthType->setStyleSheet(
            chain ? QStringLiteral("border:0px;background:url(:/images/resource/images/chain/CLunarCalendar.png) center no-repeat;")
                  : QStringLiteral("border:0px;background: url(:/images/resource/images/lunarCalendar.png) no-repeat;"));
    else
        ui->birthType->setStyleSheet(
            chain ? QStringLiteral("border:0px;background: url(:/images/resource/images/chain/CGregorianCalendar.png) center no-repeat;")
                  : QStringLiteral("border:0px;background: url(:/images/resource/images/solarCalendar.png) no-repeat;"));
}

void editclientinfo::slot_calendar()
{
    birthType = birthType == 0 ? 1 : 0;
    showBirthType();
}

void editclientinfo::slot_level()
{
    auto *picker = new ChooseClientRank(this, QString());
    picker->show();
    connect(picker, &ChooseClientRank::chooseRank, this, &editclientinfo::slot_updatalevel);
}

void editclientinfo::slot_updatalevel(QString *id, QString *name, QString *rate)
{
    rankId = *id;
    rankName = *name;
    ui->level->setText(rankName);
    // A rank whose rate did not read leaves the field empty: the save asks for a rate.
    if (rate->isEmpty()) {
        ui->disRate->clear();
        return;
    }
    discountRate = rate->toDouble();
    ui->disRate->setText(QString::number(discountRate, 'f', 2));
}

void editclientinfo::slot_save()
{
    MemberRules::MemberEdit edit;
    edit.clientId = clientId;
    edit.cardUnlocked = !isUse;
    edit.loadedCard = clientCode;
    edit.card = ui->id->text();
    edit.name = ui->name->text();
    edit.tel = ui->telephone->text().trimmed();
    edit.month = ui->month->text().trimmed();
    edit.day = ui->day->text().trimmed();
    edit.discount = ui->disRate->text().trimmed();
    edit.points = ui->txpoint->text();
    edit.rankId = rankId;
    edit.birthType = birthType;
    discountText = edit.discount;

    const MemberRules::Refusal refusal = MemberRules::checkMemberEdit(edit);
    if (refusal.refused()) {
        Common::banner(2, refusal.message, this);
        if (auto *field = refusal.focus.isEmpty() ? nullptr : findChild<QLineEdit *>(refusal.focus)) {
            field->setFocus();
            if (refusal.selectAll)
                field->selectAll();
        }
        return;
    }
    clientName = edit.name;
    clientTel = edit.tel;
    clientBirth = edit.month + QLatin1Char('-') + edit.day;
    discountRate = edit.discount.toDouble();
    const QJsonObject record = MemberRules::memberEditRecord(edit);
    // The member's name, birthday and balance stay out of the log; the phone shows its last
    // four digits only.
    qDebug() << "即将保存的会员数据:";
    qDebug() << "会员ID:" << record.value(QStringLiteral("ClientId")).toString() << "电话："
             << Logger::maskedTail(clientTel) << "   生日类型：" << birthType << "等级" << rankName << "等级ID:" << rankId
             << "折扣率：" << discountRate << "剩余积分:" << record.value(QStringLiteral("InitPoints"));
    const QJsonObject reply = ServerReply::post(wire::request::EditInfo, record);
    if (ServerReply::isSuccess(reply)) {
        Common::banner(1, QStringLiteral("修改会员信息成功"), parentWidgetPtr ? parentWidgetPtr->parentWidget() : nullptr);
        close();
        emit signal_updateFinished(record);
    } else {
        Common::banner(3, reply.value(QStringLiteral("Message")).toString(), this);
    }
}

void editclientinfo::slot_back()
{
    close();
    emit signal_back();
}

void editclientinfo::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        emit signal_back();
        close();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        slot_save();
        break;
    default:
        break;
    }
}
