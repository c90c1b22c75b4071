// Members on the bill end to end, through the real login windows and the selling window on
// the embedded back office: a card typed into the member field re-prices the cart and shows
// points and balance, leaving puts the list prices back; a key matching several opens the
// member list; the member card chooses again or edits the rank (the cart follows the new
// rate); F3 registers a member found by its card afterwards; hang-up, take-back and a saved
// sale with a member; the emptied cart asks whether the member stays; the chain branch's
// member area has no balance and no top-up.
#include "AppProperty.h"
#include "Client/AddClient.h"
#include "Client/ChooseClientRank.h"
#include "Client/ClientInfo.h"
#include "Client/SelectClient.h"
#include "Client/editclientinfo.h"
#include "CounterFixture.h"
#include "FilePeek.h"
#include "GetClientPointAndPreAmtLogic.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "StringUtil.h"
#include "WidgetDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace {

const char Water[] = "6902345678903";   // 2.00, discounts allowed
const char Gum[] = "6906789012347";     // 1.50, no discount

} // namespace

class TestE2eMembers : public QObject
{
    Q_OBJECT
private slots:
    void cardPricesTheCartAndLeavingPutsItBack();
    void listCardAndEdits();
    void newMemberFoundByItsCard();
    void memberThroughHangUpAndSale();
    void branchHasNoBalance();

private:
    // Columns 0 to 9 of a cart line.
    QStringList line(int row) const;
    QString text(const char *name) const;
    QWidget *widget(const char *name) const;
    void lookUp(const QString &key);
    void leaveByEmptyingTheField();
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void shot(QWidget *window, const QString &name) const;
    // The cart's discount, after-discount price and remark of a line.
    QStringList pricing(int row) const { return line(row).mid(6, 2) << line(row).at(9); }

};

QStringList TestE2eMembers::line(int row) const
{
    const QAbstractItemModel *model = WidgetDriver::findIn<QTableView>(AppProperty::MainWin, "selectedProduct")->model();
    QStringList cells;
    for (int column = 0; column <= 9; ++column)
        cells << model->index(row, column).data().toString();
    return cells;
}

QWidget *TestE2eMembers::widget(const char *name) const
{
    return WidgetDriver::findIn<QWidget>(AppProperty::MainWin, name);
}

QString TestE2eMembers::text(const char *name) const
{
    return widget(name)->property("text").toString();
}

void TestE2eMembers::lookUp(const QString &key)
{
    auto *field = WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, "scanClient");
    field->setFocus();
    field->setText(key);
    QTest::keyClick(field, Qt::Key_Return);
}

void TestE2eMembers::leaveByEmptyingTheField()
{
    auto *field = WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, "scanClient");
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
}

void TestE2eMembers::key(Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    auto *field = WidgetDriver::findIn<QLineEdit>(AppProperty::MainWin, "scanBarcode");
    field->setFocus();
    QTest::keyClick(field, k, modifiers);
}

void TestE2eMembers::shot(QWidget *window, const QString &name) const
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!dir.isEmpty())
        window->grab().save(dir + QLatin1Char('/') + name);
}

void TestE2eMembers::cardPricesTheCartAndLeavingPutsItBack()
{
    CounterFixture till;
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    auto *points = sale->findChild<GetClientPointAndPreAmtLogic *>();
    QVERIFY(points);
    QSignalSpy answers(points, &GetClientPointAndPreAmtLogic::getClientInfoResult);

    till.scan(Water);
    till.scan(Gum);
    const QStringList guestWater = pricing(0);
    const QStringList guestGum = pricing(1);
    QCOMPARE(guestWater, QStringList({"100.00", "2.00", ""}));
    QCOMPARE(guestGum, QStringList({"100.00", "1.50", ""}));

    // The gold card: 88 % on the water, the gum may not be discounted.
    lookUp("8800001");
    QCOMPARE(text("clientName"), QStringLiteral("张敏"));
    QCOMPARE(pricing(0), QStringList({"88.00", "1.76", "【会员折扣】"}));
    QCOMPARE(pricing(1), guestGum);
    QCOMPARE(text("fareceAmt"), QStringLiteral("3.26"));
    QTRY_COMPARE(text("lbl_balance"), QStringLiteral("500.00"));
    QCOMPARE(text("lbl_balance_title"), QStringLiteral("余额"));
    QCOMPARE(text("allIntegral"), QStringLiteral("1280"));
    QVERIFY(widget("lbl_weixin")->isVisible());
    QVERIFY(widget("pb_topup")->isEnabled());
    QVERIFY(widget("clientWarn")->isHidden());
    QCOMPARE(QApplication::focusWidget(), widget("scanBarcode"));
    shot(sale, "sale_member_store001.png");

    // A key nobody has: the text stands for a moment, then the field shows the bill's
    // member again; the member stays.
    lookUp("nosuchmember");
    QCOMPARE(text("scanClient"), QStringLiteral("未找到匹配会员;"));
    QTRY_COMPARE(text("scanClient"), QStringLiteral("8800001"));
    QCOMPARE(text("clientName"), QStringLiteral("张敏"));
    QCOMPARE(pricing(0), QStringList({"88.00", "1.76", "【会员折扣】"}));

    // The field emptied and Return: a guest at the list prices, nobody asked.
    auto *memberField = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
    memberField->setFocus();
    memberField->selectAll();
    QTest::keyClick(memberField, Qt::Key_Backspace);
    QTest::keyClick(memberField, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), widget("scanBarcode"));
    QCOMPARE(text("clientName"), QStringLiteral("来宾"));
    QCOMPARE(pricing(0), guestWater);
    QCOMPARE(pricing(1), guestGum);
    QCOMPARE(text("lbl_balance"), QString());
    QCOMPARE(text("allIntegral"), QString());
    QVERIFY(widget("lbl_weixin")->isHidden());
    QVERIFY(!widget("pb_topup")->isEnabled());

    // The member leaves before the back office tells her balance: the late answer is not
    // the guest's.
    answers.clear();
    lookUp("8800002");
    QCOMPARE(text("clientName"), QStringLiteral("李强"));
    leaveByEmptyingTheField();
    QTRY_COMPARE(answers.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(text("lbl_balance"), QString());
    QCOMPARE(text("allIntegral"), QString());

    // The member who owes, at 100 % (no tag on the water); emptying the field leaves.
    lookUp("8800002");
    QTRY_COMPARE(text("lbl_balance"), QStringLiteral("30.00"));
    QCOMPARE(text("lbl_balance_title"), QStringLiteral("欠款"));
    QCOMPARE(text("lblBalanceType"), QStringLiteral("2"));
    QCOMPARE(pricing(0), QStringList({"100.00", "2.00", ""}));
    leaveByEmptyingTheField();
    QCOMPARE(text("clientName"), QStringLiteral("来宾"));
    QCOMPARE(text("lbl_balance_title"), QStringLiteral("余额"));
    QCOMPARE(text("lblBalanceType"), QStringLiteral("1"));

    // Today's birthday carries the mark; a disabled card is refused and changes nothing.
    lookUp("8800005");
    QCOMPARE(text("clientName"), QStringLiteral("孙悦"));
    QVERIFY(widget("clientWarn")->isVisible());
    lookUp("8800003");
    QVERIFY(till.dialogs.hasBanner(2, QStringLiteral("会员8800003已停用")));
    QCOMPARE(text("clientName"), QStringLiteral("孙悦"));

    // The emptied cart asks; "继续消费" keeps the member, "退出会员" leaves.
    lookUp("8800001");
    till.dialogs.queueConfirmAnswer(2);
    key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(till.dialogs.confirms.last(), QStringLiteral("您清空了商品列表，是否退出会员"));
    QCOMPARE(text("clientName"), QStringLiteral("张敏"));
    QCOMPARE(text("integral"), QString());
    till.scan(Water);
    QCOMPARE(pricing(0), QStringList({"88.00", "1.76", "【会员折扣】"}));
    const int asked = till.dialogs.confirms.size();
    till.dialogs.queueConfirmAnswer(1);
    key(Qt::Key_Delete);
    QCOMPARE(till.dialogs.confirms.size(), asked + 1);
    QCOMPARE(text("clientName"), QStringLiteral("来宾"));
    QCOMPARE(text("scanClient"), QString());
    till.scan(Water);
    QCOMPARE(pricing(0), guestWater);
}

void TestE2eMembers::listCardAndEdits()
{
    CounterFixture till;
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);
    till.scan(Water);

    // A phone prefix of three members: the list, the table focused; the silver card picked.
    lookUp("13800138");
    QPointer<SelectClient> picker = sale->findChild<SelectClient *>();
    QVERIFY(picker);
    auto *table = WidgetDriver::findIn<QTableView>(picker, "clientTableView");
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(WidgetDriver::findIn<QLabel>(picker, "clientNumber")->text(), QStringLiteral("3"));
    QStringList cards;
    int silver = -1;
    for (int row = 0; row < 3; ++row) {
        cards << table->model()->index(row, 15).data().toString();
        if (cards.last() == QLatin1String("8800004"))
            silver = row;
    }
    QCOMPARE(cards.size(), 3);
    QVERIFY(cards.contains("8800001") && cards.contains("8800005") && silver >= 0);
    shot(sale, "member_list.png");
    QVERIFY(QMetaObject::invokeMethod(picker, "tableDoubleClick", Q_ARG(QModelIndex, table->model()->index(silver, 0))));
    QTRY_VERIFY(!picker);
    QCOMPARE(text("clientName"), QStringLiteral("赵雪"));
    QCOMPARE(pricing(0), QStringList({"95.00", "1.90", "【会员折扣】"}));
    QTRY_COMPARE(text("lbl_balance"), QStringLiteral("80.00"));

    // Choose again from the card: a guest at once; cancelling the list keeps the guest.
    QVERIFY(WidgetDriver::click(sale, "clientName"));
    QPointer<ClientInfo> card = sale->findChild<ClientInfo *>();
    QVERIFY(card);
    QVERIFY(WidgetDriver::click(card, "btn_rechose"));
    QTRY_VERIFY(!card);
    picker = sale->findChild<SelectClient *>();
    QVERIFY(picker);
    QCOMPARE(text("clientName"), QStringLiteral("来宾"));
    QCOMPARE(pricing(0), QStringList({"100.00", "2.00", ""}));
    // The store's active members, the disabled one left out.
    QCOMPARE(WidgetDriver::findIn<QLabel>(picker, "clientNumber")->text(), QStringLiteral("5"));
    QVERIFY(WidgetDriver::click(picker, "cancle_btn"));
    QTRY_VERIFY(!picker);
    QCOMPARE(text("clientName"), QStringLiteral("来宾"));

    // The guest's button lists the members too.
    QVERIFY(WidgetDriver::click(sale, "clientName"));
    picker = sale->findChild<SelectClient *>();
    QVERIFY(picker);
    QVERIFY(WidgetDriver::click(picker, "cancle_btn"));
    QTRY_VERIFY(!picker);

    // The gold member edited to the silver rank on her card: the cart at 95 %.
    lookUp("8800001");
    QCOMPARE(pricing(0), QStringList({"88.00", "1.76", "【会员折扣】"}));
    QVERIFY(WidgetDriver::click(sale, "clientName"));
    card = sale->findChild<ClientInfo *>();
    QVERIFY(card);
    QTRY_VERIFY(card->isVisible());
    shot(sale, "member_card.png");
    QVERIFY(WidgetDriver::click(card, "btn_edit"));
    auto *edit = card->findChild<editclientinfo *>();
    QVERIFY(edit);
    shot(sale, "member_edit.png");
    QVERIFY(WidgetDriver::click(edit, "selectRank"));
    auto *ranks = edit->findChild<ChooseClientRank *>();
    QVERIFY(ranks);
    shot(sale, "member_rank_picker.png");
    auto *rankTable = WidgetDriver::findIn<QTableWidget>(ranks, "tbrank");
    int silverRank = -1;
    for (int row = 0; row < rankTable->rowCount(); ++row)
        if (rankTable->item(row, 0)->text() == QStringLiteral("银卡会员"))
            silverRank = row;
    QVERIFY(silverRank >= 0);
    ranks->chooseItem(silverRank, 0);
    QCOMPARE(WidgetDriver::findIn<QLineEdit>(edit, "disRate")->text(), QStringLiteral("95.00"));
    QVERIFY(WidgetDriver::click(edit, "save_btn"));
    QVERIFY(till.dialogs.hasBanner(1, QStringLiteral("修改会员信息成功")));
    QTRY_VERIFY(!card);
    QCOMPARE(text("clientName"), QStringLiteral("张敏"));
    QCOMPARE(text("scanClient"), QStringLiteral("8800001"));
    QCOMPARE(pricing(0), QStringList({"95.00", "1.90", "【会员折扣】"}));
    QCOMPARE(text("fareceAmt"), QStringLiteral("1.90"));
}

void TestE2eMembers::newMemberFoundByItsCard()
{
    CounterFixture till;
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);

    key(Qt::Key_F3);
    QPointer<AddClient> form = sale->findChild<AddClient *>();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QVERIFY(WidgetDriver::typeInto(form, "cardNo", "T0001"));
    WidgetDriver::findIn<QLineEdit>(form, "Name")->setText(QStringLiteral("新会员"));
    shot(sale, "member_new.png");
    // No top-up now.
    till.dialogs.queueConfirmAnswer(2);
    QVERIFY(WidgetDriver::click(form, "save_btn"));
    QVERIFY2(till.dialogs.confirms.last().contains(QStringLiteral("保存成功,是否进行充值?")), qPrintable(till.dialogs.confirms.last()));
    QTRY_VERIFY(!form);

    lookUp("T0001");
    QCOMPARE(text("clientName"), QStringLiteral("新会员"));
    QTRY_COMPARE(text("lbl_balance"), QStringLiteral("0.00"));

    // The same card again is refused; the form stays for a correction.
    key(Qt::Key_F3);
    form = sale->findChild<AddClient *>();
    QVERIFY(form);
    QVERIFY(WidgetDriver::typeInto(form, "cardNo", "T0001"));
    WidgetDriver::findIn<QLineEdit>(form, "Name")->setText(QStringLiteral("又一个"));
    QVERIFY(WidgetDriver::click(form, "save_btn"));
    QVERIFY(till.dialogs.hasBanner(3, QStringLiteral("会员卡号已存在")));
    QVERIFY(form->isVisible());
    QVERIFY(WidgetDriver::click(form, "btnback"));
    QTRY_VERIFY(!form);
}

void TestE2eMembers::memberThroughHangUpAndSale()
{
    CounterFixture till;
    Sale *sale = till.logIn("store001");
    QVERIFY(sale);

    till.scan(Water);
    lookUp("8800001");
    QTRY_COMPARE(text("lbl_balance"), QStringLiteral("500.00"));
    const QStringList cart = line(0);

    // Parked: the bill goes with its member.
    key(Qt::Key_F8);
    QCOMPARE(line(0).at(1), QString());
    QCOMPARE(text("clientName"), QStringLiteral("来宾"));
    QCOMPARE(text("scanClient"), QString());
    QCOMPARE(text("lbl_balance"), QString());
    QVERIFY(!widget("pb_topup")->isEnabled());
    // Taken back: the bill with its member, who still has her rate for the next line.
    key(Qt::Key_F9);
    QVERIFY(widget("pb_topup")->isEnabled());
    QCOMPARE(line(0), cart);
    QCOMPARE(text("clientName"), QStringLiteral("张敏"));
    QCOMPARE(text("scanClient"), QStringLiteral("8800001"));
    QCOMPARE(text("lbl_balance"), QStringLiteral("500.00"));
    till.scan(Water);
    QCOMPARE(pricing(0), QStringList({"88.00", "1.76", "【会员折扣】"}));
    QCOMPARE(line(0).at(8), QStringLiteral("3.52"));
    // Leaving the taken-back bill puts the list price back, as for any member.
    leaveByEmptyingTheField();
    QCOMPARE(pricing(0), QStringList({"100.00", "2.00", ""}));
    lookUp("8800001");
    QCOMPARE(pricing(0), QStringList({"88.00", "1.76", "【会员折扣】"}));

    // Settled in cash: the bill names the member, the next one is a guest's.
    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    QPointer<Checkout> dialog = sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return dialog.isNull(); }, 10000));
    FilePeek db(till.officeDb());
    const QJsonObject bill = StringUtil::QStringToQJson(db.value("SELECT bill_json FROM sale_bill").toString());
    QCOMPARE(bill.value("ClientId").toString(), QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01"));
    QCOMPARE(text("clientName"), QStringLiteral("来宾"));
    QCOMPARE(text("scanClient"), QString());
    QCOMPARE(text("lbl_balance"), QString());
    till.scan(Water);
    QCOMPARE(pricing(0), QStringList({"100.00", "2.00", ""}));
}

void TestE2eMembers::branchHasNoBalance()
{
    CounterFixture till;
    Sale *sale = till.logIn("branch001");
    QVERIFY(sale);
    for (const char *name : {"lbl_balance_title", "lbl_balance", "pb_topup", "line_3"})
        QVERIFY2(widget(name)->isHidden(), name);
    QCOMPARE(widget("clientName")->geometry(), QRect(100, 10, 71, 21));
    QCOMPARE(widget("allIntegral")->geometry(), QRect(10, 70, 71, 21));
    QCOMPARE(widget("scanBarcode")->width(), 365);

    till.scan(Water);
    lookUp("9900001");
    QCOMPARE(text("clientName"), QStringLiteral("陈静"));
    QCOMPARE(pricing(0), QStringList({"95.00", "1.90", "【会员折扣】"}));
    QTRY_COMPARE(text("allIntegral"), QStringLiteral("200"));
    for (const char *name : {"lbl_balance_title", "lbl_balance", "pb_topup"})
        QVERIFY2(widget(name)->isHidden(), name);
    shot(sale, "sale_member_branch001.png");
}

QTEST_MAIN(TestE2eMembers)
#include "tst_e2e_members.moc"
