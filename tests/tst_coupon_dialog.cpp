// The coupon dialog and its cards: code entry, the look-up states, the activity check, one
// coupon per activity, the change list of a confirm, closing without one, re-opening with
// kept cards (same, changed and no member), the order of the cards.
#include "AppProperty.h"
#include "Sale/Ticket.h"
#include "Sale/coupon.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

QJsonObject card(const QString &code, const QString &activity, int fromWay, bool chose,
                 const QString &clientId = QString(), int no = 0)
{
    return QJsonObject{{"ActivityType", ""}, {"EndDate", "2099-12-31"}, {"ActivityId", activity},
                       {"ActivityName", "活动" + activity}, {"CouponCode", code}, {"CouponId", "id-" + code},
                       {"NO", no}, {"ClientId", clientId}, {"FromWay", fromWay}, {"chose", chose}};
}

QJsonObject lookUp(const QString &code, const QString &activity, const QJsonValue &state = 0)
{
    return QJsonObject{{"Id", "id-" + code}, {"CouponCode", code}, {"ActivityId", activity},
                       {"ActivityName", "活动" + activity}, {"ActivityType", "3"}, {"EndDate", "2099-12-31 23:59:59"},
                       {"ProductList", QJsonArray()}, {"CouponState", state}};
}

QJsonObject matched(const QString &code, const QString &activity)
{
    return QJsonObject{{"Id", "id-" + code}, {"CouponCode", code}, {"ActivityId", activity},
                       {"ActivityName", "活动" + activity}, {"EndDate", "2099-12-31 23:59:59"}};
}

QStringList codesOf(const QVector<QJsonObject> &cards)
{
    QStringList list;
    for (const QJsonObject &c : cards)
        list << c.value("CouponCode").toString() + (c.value("chose").toBool() ? "*" : "");
    return list;
}

} // namespace

class TestCouponDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ticketCard_data();
    void ticketCard();
    void ticketButton();

    void codeField_data();
    void codeField();
    void confirmRefusals_data();
    void confirmRefusals();
    void typedCouponApplies();
    void typedCodeOfASelectedCard();
    void onePerActivity();
    void matchedCouponsConfirmOrClose_data();
    void matchedCouponsConfirmOrClose();
    void withdrawnOnConfirm();
    void reopening_data();
    void reopening();
    void cardsSortByCode();

private:
    coupon *open(const QStringList &activities, const QString &clientId);
    void type(coupon *dialog, const QString &code);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ScriptedBackOffice> m_office;
    std::unique_ptr<QWidget> m_checkout;
    QJsonObject m_lookUp;
    QJsonArray m_matches;
};

void TestCouponDialog::init()
{
    m_home.reset(new TestHome);
    AppProperty::userLoginInfo->ContactId = "store-1";
    AppProperty::userLoginInfo->SOBId = "sob-1";
    AppProperty::TICKETLIST.clear();
    m_dialogs.reset(new ScriptedDialogs);
    m_office.reset(new ScriptedBackOffice);
    m_office->install();
    m_office->onCall(StandIn::TicketQuery.method, [this](const ScriptedBackOffice::Request &) {
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, m_lookUp}}).toJson());
    });
    m_office->onCall(StandIn::TicketMate.method, [this](const ScriptedBackOffice::Request &) {
        return QString::fromUtf8(
            QJsonDocument(
                QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, QJsonObject{{"CouponList", m_matches}}}})
                .toJson());
    });
    m_checkout.reset(new QWidget);
    m_checkout->resize(1024, 768);
    m_checkout->show();
    m_checkout->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_checkout.get()));
    m_lookUp = QJsonObject();
    m_matches = QJsonArray();
}

void TestCouponDialog::cleanup()
{
    m_checkout.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_office.reset();
    m_dialogs.reset();
    AppProperty::TICKETLIST.clear();
    m_home.reset();
}

coupon *TestCouponDialog::open(const QStringList &activities, const QString &clientId)
{
    auto *dialog = new coupon(activities, clientId, m_checkout.get());
    dialog->show();
    return dialog;
}

void TestCouponDialog::type(coupon *dialog, const QString &code)
{
    dialog->findChild<QLineEdit *>("CodeLine")->setText(code);
    QTest::keyClick(dialog->findChild<QLineEdit *>("CodeLine"), Qt::Key_Return);
}

// ---- the card ----

void TestCouponDialog::ticketCard_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("endDate");
    QTest::addColumn<QString>("clientId");
    QTest::newRow("chosen") << QJsonObject{{"chose", true}, {"EndDate", "2030-01-02"}, {"FromWay", 2}, {"ClientId", "m1"}}
                            << "已选定" << "2030-01-02" << "m1";
    QTest::newRow("not chosen, date and time") << QJsonObject{{"EndDate", "2030-01-02 23:59:59"}, {"FromWay", 2}}
                                               << "使用" << "2030-01-02" << "";
    QTest::newRow("typed card has no member") << QJsonObject{{"FromWay", 1}, {"ClientId", "m1"}} << "使用" << "" << "";
    QTest::newRow("FromWay as text is 0") << QJsonObject{{"FromWay", "2"}, {"ClientId", "m1"}} << "使用" << "" << "";
}

void TestCouponDialog::ticketCard()
{
    QFETCH(QJsonObject, record);
    QFETCH(QString, button);
    QFETCH(QString, endDate);
    QFETCH(QString, clientId);
    Ticket t(record);
    QCOMPARE(t.findChild<QPushButton *>("choseTicket")->text(), button);
    QCOMPARE(t.findChild<QLabel *>("EndDate")->text(), endDate);
    QCOMPARE(t.clientId, clientId);
    QVERIFY(t.findChild<QPushButton *>("choseTicket")->styleSheet().contains(button == "使用" ? "#429eff" : "#1bb987"));
}

void TestCouponDialog::ticketButton()
{
    Ticket t(QJsonObject{{"chose", true}, {"CouponCode", "31000000001"}});
    t.no = 4;
    QSignalSpy clicked(&t, &Ticket::signal_clicked);
    t.findChild<QPushButton *>("choseTicket")->click();
    QVERIFY(!t.chose);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().first().toInt(), 4);
    t.findChild<QPushButton *>("choseTicket")->click();
    QVERIFY(t.chose);
    QCOMPARE(clicked.size(), 2);
    t.setUnselectedLook();
    t.setSelectedLook();
    QCOMPARE(clicked.size(), 2);
}

// ---- code entry ----

void TestCouponDialog::codeField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("digits") << "31000000002" << "31000000002";
    QTest::newRow("pasted with spaces and letters") << "3100 0000 00x2" << "31000000002";
    QTest::newRow("full-width digits dropped") << "３１31" << "31";
    QTest::newRow("cut to 11") << "3100000000299" << "31000000002";
}

void TestCouponDialog::codeField()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    coupon *dialog = open({"A1"}, QString());
    auto *field = dialog->findChild<QLineEdit *>("CodeLine");
    QVERIFY(dialog->findChild<QWidget *>("CodeUI")->isVisible());
    QVERIFY(dialog->findChild<QLabel *>("tips")->isVisible());
    field->setText(typed);
    QCOMPARE(field->text(), kept);
    QVERIFY(!dialog->findChild<QLabel *>("tips")->isVisible());
    // The pad: a key that has the focus types its text, the delete key takes one back.
    auto *del = dialog->findChild<QPushButton *>("NumDel");
    del->setFocus();
    QMetaObject::invokeMethod(del, "released");
    QCOMPARE(field->text(), kept.left(kept.size() - 1));
    delete dialog;
}

void TestCouponDialog::confirmRefusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("empty") << "" << QJsonObject() << "请输入活动券码" << false;
    QTest::newRow("10 digits") << "3100000000" << QJsonObject() << "格式有误，活动券码由11位数字组成" << true;
    QTest::newRow("expired") << "31000000004" << lookUp("31000000004", "A1", 1) << "该活动券已过期，请检查" << true;
    QTest::newRow("disabled") << "31000000005" << lookUp("31000000005", "A1", 2) << "该活动券已停用，请检查" << true;
    QTest::newRow("used") << "31000000003" << lookUp("31000000003", "A1", 3) << "该活动券已被使用，请检查" << true;
    QTest::newRow("no such") << "39999999999" << QJsonObject{{"CouponState", 4}} << "查无此活动券" << true;
    QTest::newRow("not started") << "31000000006" << lookUp("31000000006", "A1", 5) << "活动尚未开始" << true;
    QTest::newRow("deleted") << "31000000007" << lookUp("31000000007", "A1", 6) << "活动已被删除" << true;
    QTest::newRow("activity not on the bill") << "31000000002" << lookUp("31000000002", "B9")
                                              << "所购商品未参加该活动或未达到使用条件" << true;
    QTest::newRow("state as text reads as usable, activity decides")
        << "31000000002" << lookUp("31000000002", "B9", "1") << "所购商品未参加该活动或未达到使用条件" << true;
}

void TestCouponDialog::confirmRefusals()
{
    QFETCH(QString, code);
    QFETCH(QJsonObject, reply);
    QFETCH(QString, alert);
    QFETCH(bool, cleared);
    m_lookUp = reply;
    QPointer<coupon> dialog = open({"A1"}, QString());
    QSignalSpy changes(dialog.data(), &coupon::signal_coupon2checkout);
    type(dialog, code);
    QTRY_COMPARE(m_dialogs->alerts, QStringList{alert});
    QCOMPARE(m_office->count(StandIn::TicketQuery.method), reply.isEmpty() ? 0 : 1);
    QVERIFY(!dialog.isNull());
    QCOMPARE(dialog->findChild<QLineEdit *>("CodeLine")->text().isEmpty(), cleared || code.isEmpty());
    QCOMPARE(changes.size(), 0);
    QVERIFY(AppProperty::TICKETLIST.isEmpty());
    delete dialog;
}

void TestCouponDialog::typedCouponApplies()
{
    m_lookUp = lookUp("31000000002", "A1");
    QPointer<coupon> dialog = open({"A1", "A2"}, QString());
    QSignalSpy changes(dialog.data(), &coupon::signal_coupon2checkout);
    QSignalSpy closed(dialog.data(), &coupon::signal_close);
    type(dialog, "31000000002");
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(m_office->requestsFor(StandIn::TicketQuery.method).first().paramsObject(),
             (QJsonObject{{"CouponNo", "31000000002"}, {"ContactId", "store-1"}, {"SOBId", "sob-1"}}));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().toJsonArray(), (QJsonArray{QJsonObject{{"activityId", "A1"}, {"type", 1}}}));
    QVERIFY(m_dialogs->hasBanner(1, "活动券已生效"));
    QCOMPARE(AppProperty::TICKETLIST.size(), 1);
    const QJsonObject stored = AppProperty::TICKETLIST.first();
    QCOMPARE(stored.value("chose"), QJsonValue(true));
    QCOMPARE(stored.value("FromWay"), QJsonValue(1));
    QCOMPARE(stored.value("CouponId").toString(), QStringLiteral("id-31000000002"));
    QCOMPARE(stored.value("ActivityType").toString(), QStringLiteral("3"));
    QCOMPARE(stored.value("EndDate").toString(), QStringLiteral("2099-12-31"));
    QTRY_VERIFY(dialog.isNull());
}

void TestCouponDialog::typedCodeOfASelectedCard()
{
    AppProperty::TICKETLIST = {card("31000000002", "A1", 1, true)};
    QPointer<coupon> dialog = open({"A1"}, QString());
    QSignalSpy closed(dialog.data(), &coupon::signal_close);
    type(dialog, "31000000002");
    QCOMPARE(closed.size(), 1);
    QCOMPARE(m_office->count(StandIn::TicketQuery.method), 0);
}

void TestCouponDialog::onePerActivity()
{
    AppProperty::TICKETLIST = {card("31000000002", "A1", 1, true)};
    m_lookUp = lookUp("31000000009", "A1");
    QPointer<coupon> dialog = open({"A1"}, QString());
    type(dialog, "31000000009");
    QTRY_COMPARE(m_dialogs->alerts, QStringList{"您已录入相同活动的活动券，同一活动活动券只可使用一张"});
    QVERIFY(!dialog.isNull());
    delete dialog;
    QCOMPARE(codesOf(AppProperty::TICKETLIST), QStringList{"31000000002*"});
}

void TestCouponDialog::matchedCouponsConfirmOrClose_data()
{
    QTest::addColumn<QString>("ending");   // "确定", "close", "Escape", "outside"
    QTest::addColumn<bool>("storedChosen");
    QTest::newRow("confirm") << "确定" << true;
    QTest::newRow("close button") << "close" << false;
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("press outside") << "outside" << false;
}

void TestCouponDialog::matchedCouponsConfirmOrClose()
{
    QFETCH(QString, ending);
    QFETCH(bool, storedChosen);
    m_matches = {matched("31000000001", "A1"), matched("31000000011", "A1"), matched("32200000008", "A2")};
    QPointer<coupon> dialog = open({"A1", "A2"}, "m1");
    QVERIFY(dialog->findChild<QWidget *>("TicketUI")->isVisible());
    QTRY_COMPARE(dialog->findChildren<Ticket *>().size(), 3);
    QCOMPARE(m_office->requestsFor(StandIn::TicketMate.method).first().paramsObject().value("ActivityIdList").toArray(),
             (QJsonArray{QJsonObject{{"ActivityId", "A1"}}, QJsonObject{{"ActivityId", "A2"}}}));
    QSignalSpy changes(dialog.data(), &coupon::signal_coupon2checkout);
    Ticket *first = nullptr, *second = nullptr;
    for (Ticket *t : dialog->findChildren<Ticket *>()) {
        if (t->couponCode == "31000000001")
            first = t;
        if (t->couponCode == "31000000011")
            second = t;
    }
    // Two of one activity: the selection moves, nothing is reported before the confirm.
    first->findChild<QPushButton *>("choseTicket")->click();
    second->findChild<QPushButton *>("choseTicket")->click();
    QVERIFY(!first->chose && second->chose);
    QCOMPARE(changes.size(), 0);
    if (ending == "确定")
        dialog->findChild<QPushButton *>("Mconfirm")->click();
    else if (ending == "close")
        dialog->findChild<QPushButton *>("couponclose")->click();
    else if (ending == "Escape")
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
    else
        QTest::mouseClick(dialog.data(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTRY_VERIFY(dialog.isNull());
    if (storedChosen) {
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().first().toJsonArray(), (QJsonArray{QJsonObject{{"activityId", "A1"}, {"type", 1}}}));
    } else {
        QCOMPARE(changes.size(), 0);
    }
    // Eleven-digit codes all sort as 0: the reply's order stays.
    QStringList expected{"31000000001", "31000000011", "32200000008"};
    if (storedChosen)
        expected[1] += "*";
    QCOMPARE(codesOf(AppProperty::TICKETLIST), expected);
    QCOMPARE(AppProperty::TICKETLIST.at(1).value("ClientId").toString(), QStringLiteral("m1"));
}

void TestCouponDialog::withdrawnOnConfirm()
{
    AppProperty::TICKETLIST = {card("31000000001", "A1", 2, true, "m1", 0), card("31000000002", "A2", 1, true, "", 1)};
    QPointer<coupon> dialog = open({"A1", "A2"}, "m1");
    QCOMPARE(m_office->count(StandIn::TicketMate.method), 0);
    QSignalSpy changes(dialog.data(), &coupon::signal_coupon2checkout);
    for (Ticket *t : dialog->findChildren<Ticket *>())
        if (t->couponCode == "31000000001")
            t->findChild<QPushButton *>("choseTicket")->click();
    dialog->findChild<QPushButton *>("Mconfirm")->click();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().toJsonArray(), (QJsonArray{QJsonObject{{"activityId", "A1"}, {"type", 2}}}));
    QCOMPARE(codesOf(AppProperty::TICKETLIST), (QStringList{"31000000001", "31000000002*"}));
}

void TestCouponDialog::reopening_data()
{
    QTest::addColumn<QVector<QJsonObject>>("kept");
    QTest::addColumn<QStringList>("activities");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QJsonArray>("mateAsked");     // ActivityIdList of the match request; empty: none
    QTest::addColumn<QString>("page");             // "code", "ticket" or "none"
    QTest::addColumn<QStringList>("storedOnClose");
    const QVector<QJsonObject> kept{card("31000000001", "A1", 2, true, "m1", 0),
                                    card("31000000009", "A1", 2, false, "m1", 1),
                                    card("31000000002", "A2", 1, true, "", 2),
                                    card("31000000003", "A3", 1, false, "", 3)};
    const QJsonArray none;
    // Eleven-digit codes all sort as 0: the kept order stays.
    QTest::newRow("same member, nothing new") << kept << QStringList{"A1", "A2", "A3"} << "m1" << none << "ticket"
                                              << QStringList{"31000000001*", "31000000009", "31000000002*", "31000000003"};
    QTest::newRow("same member, one new activity")
        << kept << QStringList{"A1", "A2", "A3", "A4"} << "m1" << QJsonArray{QJsonObject{{"ActivityId", "A4"}}} << "ticket"
        << QStringList{"31000000001*", "31000000009", "31000000002*", "31000000003"};
    QTest::newRow("an activity left the bill") << kept << QStringList{"A1", "A3"} << "m1" << none << "ticket"
                                               << QStringList{"31000000001*", "31000000009", "31000000003"};
    QTest::newRow("member removed") << kept << QStringList{"A1", "A2", "A3"} << "" << none << "code"
                                    << QStringList{"31000000001*", "31000000002*", "31000000003"};
    QTest::newRow("member replaced")
        << kept << QStringList{"A1", "A2", "A3"} << "m2"
        << QJsonArray{QJsonObject{{"ActivityId", "A1"}}, QJsonObject{{"ActivityId", "A2"}}, QJsonObject{{"ActivityId", "A3"}}}
        << "none" << QStringList{"31000000001*", "31000000002*", "31000000003"};
}

void TestCouponDialog::reopening()
{
    QFETCH(QVector<QJsonObject>, kept);
    QFETCH(QStringList, activities);
    QFETCH(QString, clientId);
    QFETCH(QJsonArray, mateAsked);
    QFETCH(QString, page);
    QFETCH(QStringList, storedOnClose);
    AppProperty::TICKETLIST = kept;
    m_office->setReachable(false);   // no reply: what the opening itself did stays visible
    QPointer<coupon> dialog = open(activities, clientId);
    QCOMPARE(dialog->findChild<QWidget *>("CodeUI")->isVisible(), page == "code");
    QCOMPARE(dialog->findChild<QWidget *>("TicketUI")->isVisible(), page == "ticket");
    dialog->findChild<QPushButton *>("couponclose")->click();
    QCOMPARE(codesOf(AppProperty::TICKETLIST), storedOnClose);
    // Gone with its requests before the back office answers again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_office->setReachable(true);
    // The match request, when there is one, names the member and the activities.
    m_office->clearRequests();
    AppProperty::TICKETLIST = kept;
    QPointer<coupon> again = open(activities, clientId);
    if (mateAsked.isEmpty()) {
        QTest::qWait(0);
        QCOMPARE(m_office->count(StandIn::TicketMate.method), 0);
    } else {
        QTRY_COMPARE(m_office->count(StandIn::TicketMate.method), 1);
        const QJsonObject asked = m_office->requestsFor(StandIn::TicketMate.method).first().paramsObject();
        QCOMPARE(asked.value("ActivityIdList").toArray(), mateAsked);
        QCOMPARE(asked.value("ClientId").toString(), clientId);
    }
    // A kept selected card still names its coupon.
    for (Ticket *t : again->findChildren<Ticket *>())
        if (t->couponCode == "31000000001")
            QCOMPARE(t->couponId, QStringLiteral("id-31000000001"));
    delete again;
}

void TestCouponDialog::cardsSortByCode()
{
    m_matches = {matched("100", "A1"), matched("31000000001", "A1"), matched("900", "A1"), matched("31000000002", "A1"),
                 matched("500", "A1")};
    QPointer<coupon> dialog = open({"A1"}, "m1");
    QTRY_COMPARE(dialog->findChildren<Ticket *>().size(), 5);
    dialog->findChild<QPushButton *>("couponclose")->click();
    // Codes beyond the integer range count as 0 and stay in their order unless a larger
    // key moves past them.
    QCOMPARE(codesOf(AppProperty::TICKETLIST),
             (QStringList{"900", "500", "100", "31000000002", "31000000001"}));
    QVERIFY(dialog.isNull() || !dialog->isVisible());
}

QTEST_MAIN(TestCouponDialog)
#include "tst_coupon_dialog.moc"
