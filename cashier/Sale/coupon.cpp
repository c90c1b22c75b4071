#include "coupon.h"
#include "ui_coupon.h"

#include "AppProperty.h"
#include "Common.h"
#include "CouponOnline.h"
#include "HttpClient.h"
#include "MainControl.h"
#include "StringUtil.h"
#include "LongList.h"
#include "Ticket.h"
#include "UserLoginInfo.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

QString loginText(QString UserLoginInfo::*field)
{
    return AppProperty::userLoginInfo ? AppProperty::userLoginInfo->*field : QString();
}

// The sort key of a card: its code as a decimal integer, 0 when it is none or too large.
int codeKey(const Ticket *card)
{
    bool ok = false;
    const int key = card->couponCode.toInt(&ok);
    return ok ? key : 0;
}

QJsonObject change(const QString &activityId, int type)
{
    return QJsonObject{{QStringLiteral("activityId"), activityId}, {QStringLiteral("type"), type}};
}

const QString ActiveTab = QStringLiteral("QPushButton{font-size:14px;color:white;background:transparent;border:none;"
                                         "border-bottom:5px solid #429eff;}");
const QString OtherTab = QStringLiteral("QPushButton{font-size:14px;color:#EEEEEE;background:transparent;border:none;"
                                        "border-bottom:5px solid #337cc9;}"
                                        "QPushButton:hover{color:white;background:#429eff;}");

} // namespace

coupon::coupon(QList<QString> activityIds, QString clientId, QWidget *parent)
    : QWidget(parent), ui(new Ui::coupon), clientId(clientId), activityIds(activityIds)
{
    ui->setupUi(this);
    tickets.clear();
    couponNo = QString();
    ui->tips->setAttribute(Qt::WA_TransparentForMouseEvents);
    initGeometry();
    initConnect();
    init();
}

coupon::~coupon()
{
    delete queryRequest;
    delete mateRequest;
    qDeleteAll(tickets);
    delete ui;
}

void coupon::initGeometry()
{
    if (QWidget *opener = parentWidget())
        setGeometry(0, 0, opener->width(), opener->height());
    ui->BG->setGeometry(0, 0, width(), height());
    ui->panel->move((ui->BG->width() - ui->panel->width()) / 2, (ui->BG->height() - ui->panel->height()) / 2);
    ui->CodeUI->move(0, 0);
    ui->TicketUI->move(0, 0);
    ui->CodeUI->hide();
    ui->TicketUI->hide();
}

void coupon::initConnect()
{
    queryRequest = new CouponOnline;
    mateRequest = new CouponOnline;
    connect(queryRequest, &CouponOnline::ticketResult, this, &coupon::slot_QUERY);
    connect(mateRequest, &CouponOnline::ticketResult, this, &coupon::slot_MATE);
    connect(ui->choseCode, &QPushButton::clicked, this, &coupon::slot_code);
    connect(ui->choseTicket, &QPushButton::clicked, this, &coupon::slot_ticket);
    connect(ui->NumConfirm, &QPushButton::clicked, this, &coupon::slot_Qconfirm);
    connect(ui->couponclose, &QPushButton::clicked, this, &coupon::slot_close);
    connect(ui->CodeLine, &QLineEdit::textChanged, this, &coupon::slot_checkCode);
    connect(ui->ScrollBar, &QScrollBar::valueChanged, this, &coupon::slot_scroll);
    connect(ui->Mconfirm, &QPushButton::clicked, this, &coupon::slot_Mconfirm);
    keyButtons = {ui->Num0, ui->Num1, ui->Num2, ui->Num3, ui->Num4, ui->Num5,
                  ui->Num6, ui->Num7, ui->Num8, ui->Num9, ui->NumDel, ui->Num00};
    for (QPushButton *key : qAsConst(keyButtons))
        connect(key, &QPushButton::released, this, &coupon::slot_KeyPress);
}

void coupon::init()
{
    ticketLayout = new QVBoxLayout(ui->CouponList);
    ticketLayout->setContentsMargins(0, 0, 0, 0);
    confirmed = false;
    if (AppProperty::TICKETLIST.isEmpty())
        AbsoluteInit();
    else
        RelativeInit();
}

void coupon::sendMate(const QString &member, const QStringList &activities)
{
    QJsonArray list;
    for (const QString &id : activities)
        list.append(QJsonObject{{QStringLiteral("ActivityId"), id}});
    mateRequest->ticketMate(QJsonObject{{QStringLiteral("ContactId"), loginText(&UserLoginInfo::ContactId)},
                                        {QStringLiteral("SOBId"), loginText(&UserLoginInfo::SOBId)},
                                        {QStringLiteral("ClientId"), member},
                                        {QStringLiteral("ActivityIdList"), list}});
}

void coupon::AbsoluteInit()
{
    if (clientId.isEmpty()) {
        slot_code();
        return;
    }
    slot_ticket();
    sendMate(clientId, activityIds);
}

void coupon::addCard(const QJsonObject &record, bool choseAtStart)
{
    auto *card = new Ticket(record);
    card->choseAtStart = choseAtStart;
    connect(card, &Ticket::signal_clicked, this, &coupon::slot_CheckTicketState);
    tickets.append(card);
    card->no = tickets.size() - 1;
}

void coupon::RelativeInit()
{
    QVector<QJsonObject> &list = AppProperty::TICKETLIST;
    QString previous;
    for (const QJsonObject &record : qAsConst(list))
        if (record.value(QStringLiteral("FromWay")).toInt() == 2)
            previous = record.value(QStringLiteral("ClientId")).toString();
    enum { None, Same, Changed } state = clientId.isEmpty() ? None : clientId == previous ? Same : Changed;

    for (int i = list.size() - 1; i >= 0; --i)
        if (!activityIds.contains(list.at(i).value(QStringLiteral("ActivityId")).toString()))
            list.removeAt(i);
    QSet<QString> kept;
    for (const QJsonObject &record : qAsConst(list))
        kept.insert(record.value(QStringLiteral("ActivityId")).toString());
    QStringList fresh;
    for (const QString &id : qAsConst(activityIds))
        if (!kept.contains(id) && !fresh.contains(id))
            fresh.append(id);
    if (!fresh.isEmpty() && state != Changed)
        sendMate(clientId, fresh);

    const auto dropUnchosenMatches = [&list] {
        for (int i = list.size() - 1; i >= 0; --i)
            if (list.at(i).value(QStringLiteral("FromWay")).toInt() == 2
                && !list.at(i).value(QStringLiteral("chose")).toBool())
                list.removeAt(i);
    };
    const auto renumber = [&list] {
        for (int i = 0; i < list.size(); ++i)
            list[i].insert(QStringLiteral("NO"), i);
    };
    const auto cardRecord = [](const QJsonObject &record, const QString &member) {
        return QJsonObject{{QStringLiteral("ActivityId"), record.value(QStringLiteral("ActivityId")).toString()},
                           {QStringLiteral("ActivityName"), record.value(QStringLiteral("ActivityName")).toString()},
                           {QStringLiteral("CouponCode"), record.value(QStringLiteral("CouponCode")).toString()},
                           {QStringLiteral("CouponId"), record.value(QStringLiteral("CouponId")).toString()},
                           {QStringLiteral("EndDate"), record.value(QStringLiteral("EndDate")).toString()},
                           {QStringLiteral("FromWay"), record.value(QStringLiteral("FromWay")).toInt()},
                           {QStringLiteral("chose"), record.value(QStringLiteral("chose")).toBool()},
                           {QStringLiteral("ClientId"), member}};
    };

    switch (state) {
    case Same:
        renumber();
        for (const QJsonObject &record : qAsConst(list)) {
            addCard(cardRecord(record, clientId), record.value(QStringLiteral("chose")).toBool());
            slot_ticket();
        }
        reload();
        break;
    case Changed:
        dropUnchosenMatches();
        renumber();
        for (const QJsonObject &record : qAsConst(list)) {
            QJsonObject card = cardRecord(record, record.value(QStringLiteral("ClientId")).toString());
            card.insert(QStringLiteral("NO"), record.value(QStringLiteral("NO")).toInt());
            addCard(card, record.value(QStringLiteral("chose")).toBool());
        }
        sendMate(clientId, activityIds);
        break;
    case None:
        dropUnchosenMatches();
        renumber();
        if (list.isEmpty()) {
            slot_code();
            break;
        }
        for (const QJsonObject &record : qAsConst(list)) {
            addCard(cardRecord(record, QString()), record.value(QStringLiteral("chose")).toBool());
            reload();
            slot_code();
        }
        break;
    }
}

// ---- pages ----

void coupon::tabLooks(bool codeActive)
{
    ui->choseCode->setStyleSheet(codeActive ? ActiveTab : OtherTab);
    ui->choseTicket->setStyleSheet(codeActive ? OtherTab : ActiveTab);
}

void coupon::slot_code()
{
    ui->CodeLine->setCursorPosition(0);
    currentTab = 1;
    ui->CodeLine->setFocus();
    tabLooks(true);
    ui->TicketUI->hide();
    ui->CodeUI->show();
    ui->CodeLine->setFocus();
}

void coupon::slot_ticket()
{
    if (tickets.size() <= 3)
        ui->ScrollBar->hide();
    currentTab = 2;
    tabLooks(false);
    ui->TicketUI->show();
    ui->CodeUI->hide();
    ui->TicketUI->setFocus();
}

// ---- code entry ----

void coupon::slot_checkCode()
{
    const QString text = ui->CodeLine->text();
    ui->tips->setVisible(text.isEmpty());
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    digits = digits.left(11);
    if (digits != text)
        ui->CodeLine->setText(digits);
}

void coupon::slot_KeyPress()
{
    for (QPushButton *key : qAsConst(keyButtons)) {
        if (!key->hasFocus())
            continue;
        const QString value = key->property("Num").toString();
        if (value == QLatin1String("backspace"))
            ui->CodeLine->backspace();
        else
            ui->CodeLine->insert(value);
        return;
    }
}

void coupon::slot_Qconfirm()
{
    couponNo = ui->CodeLine->text();
    if (couponNo.isEmpty()) {
        Common::alert(QStringLiteral("请输入活动券码"));
        ui->CodeLine->setFocus();
        return;
    }
    if (couponNo.size() < 11) {
        Common::alert(QStringLiteral("格式有误，活动券码由11位数字组成"));
        ui->CodeLine->clear();
        ui->CodeLine->setFocus();
        return;
    }
    for (const Ticket *card : qAsConst(tickets)) {
        if (card->chose && card->couponCode == couponNo) {
            slot_close();
            return;
        }
    }
    ui->CodeLine->clear();
    queryRequest->ticketQuery(QJsonObject{{QStringLiteral("CouponNo"), couponNo},
                                          {QStringLiteral("ContactId"), loginText(&UserLoginInfo::ContactId)},
                                          {QStringLiteral("SOBId"), loginText(&UserLoginInfo::SOBId)}});
    ui->CodeLine->setFocus();
}

namespace {

// What the cashier is told when a coupon could not be asked of the office (README's words).
const QString NeedsTheOffice = QStringLiteral("使用活动券结算必须在联网环境下操作。");

bool notReached(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("NotReached")).toBool() || !HttpClient::getNetIsConnection();
}

} // namespace

void coupon::slot_QUERY(QJsonObject reply)
{
    if (closed)
        return;
    // Not reached, or refused: never "the goods don't take part".
    if (!ServerReply::isBoolSuccess(reply)) {
        if (notReached(reply))
            Common::alert(NeedsTheOffice + MainControl::unreachableMessage(QString()));
        else
            Common::alert(reply.value(QStringLiteral("Message")).toString().trimmed().isEmpty()
                              ? QStringLiteral("查询活动券失败")
                              : reply.value(QStringLiteral("Message")).toString());
        ui->CodeLine->setFocus();
        return;
    }
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    const auto text = [&data](const char *key) { return data.value(QLatin1String(key)).toString(); };
    QJsonObject record{{QStringLiteral("ActivityId"), text("ActivityId")},
                       {QStringLiteral("CouponState"), data.value(QStringLiteral("CouponState"))},
                       {QStringLiteral("CouponCode"), text("CouponCode")},
                       {QStringLiteral("CouponId"), text("Id")},
                       {QStringLiteral("ActivityName"), text("ActivityName")},
                       {QStringLiteral("EndDate"), text("EndDate")},
                       {QStringLiteral("ProductList"), data.value(QStringLiteral("ProductList")).toArray()},
                       {QStringLiteral("ActivityType"), text("ActivityType")},
                       {QStringLiteral("FromWay"), 1}};
    CheckTicketNo(record);
}

void coupon::CheckTicketNo(const QJsonObject &record)
{
    if (closed)
        return;
    const QJsonValue stateValue = record.value(QStringLiteral("CouponState"));
    const int state = stateValue.isDouble() ? stateValue.toInt() : 0;
    static const char *const refusals[] = {nullptr,
                                           "该活动券已过期，请检查",
                                           "该活动券已停用，请检查",
                                           "该活动券已被使用，请检查",
                                           "查无此活动券",
                                           "活动尚未开始",
                                           "活动已被删除"};
    if (state >= 1 && state <= 6) {
        Common::alert(QString::fromUtf8(refusals[state]));
        ui->CodeLine->setFocus();
        return;
    }
    if (state != 0)
        ui->CodeLine->setFocus();
    const QString activity = record.value(QStringLiteral("ActivityId")).toString();
    if (!activityIds.contains(activity)) {
        Common::alert(QStringLiteral("所购商品未参加该活动或未达到使用条件"));
        ui->CodeLine->setFocus();
        return;
    }
    const QString code = record.value(QStringLiteral("CouponCode")).toString();
    for (Ticket *card : qAsConst(tickets)) {
        if (card->activityId != activity)
            continue;
        if (card->couponCode == code && !card->chose) {
            card->select();
            card->fromWay = 1;
            Common::banner(1, QStringLiteral("活动券已生效"), parentWidget());
            confirmed = true;
            emit signal_coupon2checkout(QJsonArray{change(card->activityId, 1)});
            slot_close();
            return;
        }
        if (card->chose) {
            Common::alert(QStringLiteral("您已录入相同活动的活动券，同一活动活动券只可使用一张"));
            ui->CodeLine->setFocus();
            return;
        }
    }
    QJsonObject chosen = record;
    chosen.insert(QStringLiteral("chose"), true);
    addCard(chosen, true);
    slot_CheckTicketState(tickets.last()->no);
    reload();
    Common::banner(1, QStringLiteral("活动券已生效"), parentWidget());
    slot_close();
}

// ---- matched coupons and the cards ----

void coupon::slot_MATE(QJsonObject reply)
{
    if (closed)
        return;
    matchNotReached = !ServerReply::isBoolSuccess(reply) && notReached(reply);
    const int known = tickets.size();
    const QJsonArray list =
        reply.value(QStringLiteral("Data")).toObject().value(QStringLiteral("CouponList")).toArray();
    QSet<QString> knownCodes;
    for (int i = 0; i < known; ++i)
        knownCodes.insert(tickets.at(i)->couponCode);
    // A card is a widget of its own: of a long answer the first coupons become cards and the
    // rest are only counted for the note.
    int matched = 0;
    for (const QJsonValue &entry : list) {
        const QJsonObject c = entry.toObject();
        const QString code = c.value(QStringLiteral("CouponCode")).toString();
        if (knownCodes.contains(code))
            continue;
        if (matched++ >= LongList::MaxCoupons)
            continue;
        const QString id = c.value(QStringLiteral("Id")).toString();
        addCard(QJsonObject{{QStringLiteral("CouponCode"), code},
                            {QStringLiteral("CouponId"), id},
                            {QStringLiteral("ActivityName"), c.value(QStringLiteral("ActivityName")).toString()},
                            {QStringLiteral("EndDate"), c.value(QStringLiteral("EndDate")).toString()},
                            {QStringLiteral("ActivityId"), c.value(QStringLiteral("ActivityId")).toString()},
                            {QStringLiteral("FromWay"), 2},
                            {QStringLiteral("ClientId"), clientId},
                            {QStringLiteral("TicketId"), id}},
                false);
    }
    unlisted = qMax(0, matched - LongList::MaxCoupons);
    reload();
}

void coupon::slot_CheckTicketState(int no)
{
    Ticket *card = nullptr;
    for (Ticket *t : qAsConst(tickets))
        if (t->no == no)
            card = t;
    if (!card || !card->chose)
        return;
    Ticket *other = nullptr;
    for (Ticket *t : qAsConst(tickets))
        if (t != card && t->chose && t->activityId == card->activityId)
            other = t;
    if (other) {
        other->setUnselectedLook();
        card->setSelectedLook();
        return;
    }
    if (card->fromWay == 1)
        emit signal_coupon2checkout(QJsonArray{change(card->activityId, 1)});
}

void coupon::slot_Mconfirm()
{
    appliedNow.clear();
    for (const Ticket *card : qAsConst(tickets))
        if (card->chose)
            appliedNow.insert(card->activityId);
    const QSet<QString> withdrawn = appliedBefore - appliedNow;
    const QSet<QString> applied = appliedNow - appliedBefore;
    QJsonArray changes;
    for (const QString &id : withdrawn)
        changes.append(change(id, 2));
    for (const QString &id : applied)
        changes.append(change(id, 1));
    emit signal_coupon2checkout(changes);
    confirmed = true;
    if (!applied.isEmpty())
        Common::banner(1, QStringLiteral("活动券已生效"), parentWidget());
    slot_close();
}

void coupon::slot_close()
{
    if (closed)
        return;
    closed = true;
    QVector<QJsonObject> cards;
    for (const Ticket *card : qAsConst(tickets)) {
        cards.append(QJsonObject{{QStringLiteral("ActivityType"), card->activityType},
                                 {QStringLiteral("EndDate"), card->endDate},
                                 {QStringLiteral("ActivityId"), card->activityId},
                                 {QStringLiteral("ActivityName"), card->activityName},
                                 {QStringLiteral("CouponCode"), card->couponCode},
                                 {QStringLiteral("CouponId"), card->couponId},
                                 {QStringLiteral("ClientId"), card->clientId},
                                 {QStringLiteral("NO"), card->no},
                                 {QStringLiteral("FromWay"), card->fromWay},
                                 {QStringLiteral("chose"), confirmed ? card->chose : card->choseAtStart}});
    }
    AppProperty::TICKETLIST = cards;
    emit signal_close();
    hide();
    deleteLater();
}

void coupon::reload()
{
    auto *away = ui->TicketUI->findChild<QLabel *>(QStringLiteral("couponOfficeAway"));
    if (tickets.isEmpty()) {
        slot_ticket();
        if (matchNotReached) {
            if (!away) {
                away = new QLabel(ui->TicketUI);
                away->setObjectName(QStringLiteral("couponOfficeAway"));
                away->setWordWrap(true);
                away->setAlignment(Qt::AlignCenter);
                away->setStyleSheet(QStringLiteral("color:#e6820e;font-size:16px;"));
                away->setGeometry(ui->Tips->geometry());
            }
            away->setText(NeedsTheOffice);
            away->show();
            ui->Tips->hide();
            return;
        }
        if (away)
            away->hide();
        ui->Tips->show();
        return;
    }
    if (away)
        away->hide();
    slot_ticket();
    for (int i = 0; i < tickets.size(); ++i)
        for (int j = i + 1; j < tickets.size(); ++j)
            if (codeKey(tickets.at(i)) < codeKey(tickets.at(j)))
                tickets.swapItemsAt(i, j);
    for (int i = 0; i < tickets.size(); ++i) {
        tickets.at(i)->no = i;
        if (tickets.at(i)->chose)
            appliedBefore.insert(tickets.at(i)->activityId);
    }
    scrollStep = qMax(5, int((100 / tickets.size()) * 0.5));
    ui->Tips->hide();
    ui->CouponList->setFixedSize(320, 125 * tickets.size());
    while (ticketLayout->count() > 0)
        delete ticketLayout->takeAt(0);
    for (Ticket *card : qAsConst(tickets)) {
        ticketLayout->addWidget(card);
        card->show();
    }
    ui->ScrollBar->setVisible(tickets.size() > 3);
    // Under the list window, above "确定".
    const QRect list = ui->ListContainer->geometry();
    LongList::showNote(ui->TicketUI, QRect(list.x(), list.bottom() + 3, list.width(), LongList::NoteHeight),
                       LongList::couponsNote(LongList::MaxCoupons, LongList::MaxCoupons + unlisted));
}

// ---- scrolling, keys, mouse ----

void coupon::slot_scroll(int value)
{
    const int maximum = qMax(1, ui->ScrollBar->maximum());
    const int y = int(double(value) / maximum * (350 - ui->CouponList->height()));
    ui->CouponList->move(0, y);
}

void coupon::wheelEvent(QWheelEvent *event)
{
    if (currentTab == 1 || tickets.size() <= 3)
        return;
    QScrollBar *bar = ui->ScrollBar;
    int value = bar->value();
    if (event->angleDelta().y() < 0)
        value = value + scrollStep <= 100 ? value + scrollStep : bar->maximum();
    else
        value = value - scrollStep >= 0 ? value - scrollStep : bar->minimum();
    bar->setSliderPosition(value);
    slot_scroll(bar->value());
}

void coupon::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentTab == 1)
        slot_Qconfirm();
    else if (event->key() == Qt::Key_Escape)
        slot_close();
}

void coupon::mousePressEvent(QMouseEvent *event)
{
    const QRect panel = ui->panel->geometry();
    const QPoint p = event->pos();
    if (p.x() < panel.x() || p.x() > panel.x() + panel.width() || p.y() < panel.y()
        || p.y() > panel.y() + panel.height())
        slot_close();
}
