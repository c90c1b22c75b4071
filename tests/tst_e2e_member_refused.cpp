// What the cashier reads in the member field is the bill's member, end to end on the
// embedded back office (store001). 赵雪 (8800004) is on the bill; 8800003 typed, or 王芳
// typed through the input method (both the disabled member), is refused, and the field shows
// 8800004 again while 赵雪 stays; the bill is settled in her name. On a guest bill the
// refused key leaves the field empty. A key that finds nobody, and the member list left
// without a pick, also give the field back to the bill's member.
#include "AppProperty.h"
#include "Client/SelectClient.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "WidgetDriver.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

const QString Cola = QStringLiteral("6901234567892");
const QString ZhaoXueId = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d04");

QLineEdit *memberField()
{
    return WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, "scanClient");
}

QString memberName()
{
    return WidgetDriver::findIn<QPushButton>(AppProperty::MainWin, "clientName")->text();
}

// The key typed over what the field shows, as a cashier does (the field never empty, which
// would take the member off the bill): keys for digits, the input method's committed text
// for a name.
void typeKey(const QString &key)
{
    QLineEdit *field = memberField();
    field->setFocus();
    field->selectAll();
    bool digits = true;
    for (const QChar c : key)
        digits = digits && c.isDigit();
    if (digits) {
        QTest::keyClicks(field, key);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(key);
        QApplication::sendEvent(field, &commit);
    }
    QCOMPARE(field->text(), key);
}

void enterKey(const QString &key)
{
    typeKey(key);
    QTest::keyClick(memberField(), Qt::Key_Return);
}

} // namespace

class TestE2eMemberRefused : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refusedMemberLeavesTheBillsMember_data();
    void refusedMemberLeavesTheBillsMember();
    void guestBillStaysAGuest();

private:
    std::unique_ptr<CounterFixture> m_till;
    Sale *m_sale = nullptr;
};

void TestE2eMemberRefused::init()
{
    m_till.reset(new CounterFixture);
    m_sale = m_till->logIn("store001");
    QVERIFY(m_sale);
}

void TestE2eMemberRefused::cleanup()
{
    m_till->logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_till.reset();
}

void TestE2eMemberRefused::refusedMemberLeavesTheBillsMember_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("notice");   // the refusal said, empty: none
    QTest::newRow("8800003, disabled") << "8800003" << "会员8800003已停用";
    QTest::newRow("王芳, disabled") << "王芳" << "会员8800003已停用";
    QTest::newRow("nobody") << "8899999" << "";
}

void TestE2eMemberRefused::refusedMemberLeavesTheBillsMember()
{
    QFETCH(QString, key);
    QFETCH(QString, notice);
    SellingCounter::scan(Cola, 2);
    enterKey("8800004");
    QCOMPARE(memberName(), QString("赵雪"));
    QCOMPARE(memberField()->text(), QString("8800004"));

    enterKey(key);
    if (!notice.isEmpty()) {
        QVERIFY(m_till->dialogs.hasBanner(2, notice));
        QCOMPARE(memberField()->text(), QString("8800004"));
    } else {
        // The notice stands a moment, then the bill's member is shown again.
        QCOMPARE(memberField()->text(), QString("未找到匹配会员;"));
        QTRY_COMPARE(memberField()->text(), QString("8800004"));
    }
    QCOMPARE(memberName(), QString("赵雪"));

    // The member list (three members share the phone digits), left without a pick: the
    // field behind it shows the bill's member all along.
    enterKey("13800138");
    QPointer<SelectClient> picker = m_sale->findChild<SelectClient *>();
    QVERIFY(picker);
    QCOMPARE(memberField()->text(), QString("8800004"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!picker);
    QCOMPARE(memberField()->text(), QString("8800004"));
    QCOMPARE(memberName(), QString("赵雪"));

    // Settled: the bill is 赵雪's.
    QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
    QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_Return);
    FilePeek db(m_till->officeDb());
    QVERIFY(WidgetDriver::waitFor([&] { return db.value("SELECT COUNT(*) FROM sale_bill WHERE client_id = ?", {ZhaoXueId}).toInt() == 1; },
                                  10000));
    // The next bill starts as a guest's.
    QTRY_COMPARE(memberField()->text(), QString());
    QCOMPARE(memberName(), QString("来宾"));
}

void TestE2eMemberRefused::guestBillStaysAGuest()
{
    SellingCounter::scan(Cola);
    enterKey("8800003");
    QVERIFY(m_till->dialogs.hasBanner(2, "会员8800003已停用"));
    QCOMPARE(memberField()->text(), QString());
    QCOMPARE(memberName(), QString("来宾"));
    enterKey("王芳");
    QCOMPARE(memberField()->text(), QString());
    QCOMPARE(memberName(), QString("来宾"));
}

QTEST_MAIN(TestE2eMemberRefused)
#include "tst_e2e_member_refused.moc"
