// The member windows on a scripted back office: the look-up popup (list, pick, search,
// keys, where the focus goes), the member card (texts, marks, debt, rechoose, edit), the
// rank picker (widths, marks, answers), the editing form (locks, checks with focus, the
// posted record) and the new-member form (default rank, filters, checks, save paths, the
// rank picker's end, relayed display messages).
#include "AppProperty.h"
#include "EmbeddedOffice.h"
#include "Client/AddClient.h"
#include "Client/ChooseClientRank.h"
#include "Client/ClientInfo.h"
#include "Client/ClientPayForm.h"
#include "Client/SelectClient.h"
#include "Client/SelectClientCheckOut.h"
#include "Client/editclientinfo.h"
#include "ScriptedBackOffice.h"
#include "SolarToLunar.h"
#include "ScriptedDialogs.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(QJsonObject)

namespace {

QJsonObject serverMember(const QString &code, const QString &name, int state = 1)
{
    return QJsonObject{{"ClientId", "id-" + code}, {"ClientCode", code},      {"ClientName", name},
                       {"ClientTel", "1380013" + code.right(4)}, {"RankName", "银卡会员"}, {"DiscountRate", 95},
                       {"ClientRemark", "备注" + code}, {"ClientBirth", "5-6"}, {"BirthType", 0},
                       {"IsOpenMicro", 1},          {"ClientState", state},   {"TotalPoints", 1280},
                       {"PreAmt", 500}};
}

QJsonArray ranks(int n)
{
    QJsonArray list;
    for (int i = 0; i < n; ++i)
        list.append(QJsonObject{{"RankId", QString("r%1").arg(i)}, {"RankName", QString("等级%1").arg(i)},
                                {"DiscountRateStr", QString::number(100 - i * 5) + ".00"},
                                {"DiscountRate", QString::number(100 - i * 5)}});
    return list;
}

QString label(QWidget *root, const char *name)
{
    auto *l = root->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<none>");
}

} // namespace

class TestMemberWindows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void popupSkipsDisabledMembers_data();
    void popupSkipsDisabledMembers();
    void popupPicksTenKeys();
    void popupSearch();
    void popupNoMatchClearsOnlyItsOwnText();
    void popupSearchFailure();
    void popupKeys();
    void popupCancelFocus_data();
    void popupCancelFocus();
    void checkoutPickerArrowKeys_data();
    void checkoutPickerArrowKeys();
    void checkoutPickerColumnsFit_data();
    void checkoutPickerColumnsFit();

    void cardTexts_data();
    void cardTexts();
    void cardMarks_data();
    void cardMarks();
    void cardButtons();
    void cardEditWithoutPermission();
    void cardEditSaved();

    void rankWidths_data();
    void rankWidths();
    void rankMarks_data();
    void rankMarks();
    void rankAnswers();

    void editLocks_data();
    void editLocks();
    void editRefusals_data();
    void editRefusals();
    void editSaved();
    void editBalanceAndRank();
    void editEscape();

    void addDefaultRankAndFilters();
    void addRefusals_data();
    void addRefusals();
    void addSavedPaths_data();
    void addSavedPaths();
    void addTopUpRelays();
    void addRankPickerEnds();

    void onTheEmbeddedBackOffice();
    void screenshots();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedBackOffice> m_office;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_sale;
};

void TestMemberWindows::init()
{
    qRegisterMetaType<QJsonObject>();
    m_home.reset(new TestHome);
    m_office.reset(new ScriptedBackOffice);
    m_office->install();
    m_dialogs.reset(new ScriptedDialogs);
    AppProperty::IsManyStores = QStringLiteral("0");
    AppProperty::isOpenMicro = true;
    AppProperty::IsAdmin = true;
    AppProperty::userLoginInfo->ContactId = QStringLiteral("store-1");
    AppProperty::userLoginInfo->SOBId = QStringLiteral("sob-1");
    AppProperty::userLoginInfo->UserId = QStringLiteral("user-1");
    AppProperty::userLoginInfo->SOBState = QStringLiteral("1");
    m_home->setStoreSettings({{"IsMemberStore", "1"}});
    m_office->onSuccess(wire::request::GetRankList.method, ranks(3));
    m_office->onSuccess(wire::request::GetDefaultRank.method, QJsonObject{{"RankId", "r0"}, {"RankName", "普通会员"}, {"DiscountRate", "100"}});
    m_office->onSuccess(wire::request::IsUseOfClientId.method, QJsonObject{{"IsUse", false}});
    m_office->onSuccess(wire::request::EditInfo.method, QJsonValue());
    m_office->onSuccess(wire::request::GetClientInfoByClientId.method, QJsonArray{serverMember("8800001", "张敏")});

    m_sale.reset(new QWidget);
    m_sale->resize(1024, 768);
    auto *scan = new QLineEdit(m_sale.get());
    scan->setObjectName("scanBarcode");
    AppProperty::MainWin = m_sale.get();
    m_sale->show();
    QApplication::setActiveWindow(m_sale.get());
    QVERIFY(QTest::qWaitForWindowActive(m_sale.get()));
}

void TestMemberWindows::cleanup()
{
    ClientInfo::setToday(QDate());
    AppProperty::MainWin = nullptr;
    m_sale.reset();
    m_dialogs.reset();
    m_office.reset();
    m_home.reset();
}

// ---- look-up popup ----

void TestMemberWindows::popupSkipsDisabledMembers_data()
{
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("second disabled") << QList<int>{1, 0, 1} << QStringList{"id-8800001", "id-8800003"};
    QTest::newRow("all disabled") << QList<int>{0, 0} << QStringList{};
    QTest::newRow("state as text reads disabled") << QList<int>{1, -1} << QStringList{"id-8800001"};
}

void TestMemberWindows::popupSkipsDisabledMembers()
{
    QFETCH(QList<int>, states);
    QFETCH(QStringList, shown);
    QJsonArray members;
    for (int i = 0; i < states.size(); ++i) {
        QJsonObject m = serverMember(QString("880000%1").arg(i + 1), "会员");
        m.insert("ClientState", states.at(i) < 0 ? QJsonValue("1") : QJsonValue(states.at(i)));
        members.append(m);
    }
    auto *popup = new SelectClient(members, "", m_sale.get());
    popup->show();
    auto *model = qobject_cast<QStandardItemModel *>(popup->findChild<QTableView *>("clientTableView")->model());
    QCOMPARE(model->columnCount(), 18);
    QStringList ids;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->item(r, 7))
            ids << model->item(r, 7)->text();
    QCOMPARE(ids, shown);
    QCOMPARE(label(popup, "clientNumber"), QString::number(shown.size()));
    delete popup;
}

void TestMemberWindows::popupPicksTenKeys()
{
    QJsonObject m = serverMember("8800001", "张敏");
    m.insert("DiscountRate", 87.6543219);
    m.insert("BirthType", 1);
    QJsonArray members{m, serverMember("8800002", "李强")};
    auto *popup = new SelectClient(members, "138", m_sale.get());
    QPointer<SelectClient> alive(popup);
    popup->show();
    // The key is marked in the visible texts.
    auto *table = popup->findChild<QTableView *>("clientTableView");
    auto *tel = qobject_cast<QLabel *>(table->indexWidget(table->model()->index(0, 2)));
    QVERIFY(tel && tel->text().contains("<span") && tel->text().contains("138"));
    QJsonObject picked;
    connect(popup, &SelectClient::sendClientInfo, this, [&picked](QJsonObject *member) { picked = *member; });
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(picked.keys().size(), 10);
    QCOMPARE(picked.value("ClientCode"), QJsonValue("8800001"));
    QCOMPARE(picked.value("DiscountRate"), QJsonValue(87.6543));
    QVERIFY(picked.value("BirthType").isDouble());
    QCOMPARE(picked.value("BirthType").toInt(), 1);
    QVERIFY(picked.value("IsOpenMicro").isDouble());
    QVERIFY(!picked.contains("ClientState") && !picked.contains("TotalPoints") && !picked.contains("PreAmt"));
    QTRY_VERIFY(!alive);
}

void TestMemberWindows::popupSearch()
{
    QJsonArray members{serverMember("8800001", "张敏")};
    auto *popup = new SelectClient(members, "", m_sale.get());
    popup->show();
    m_office->onSuccess(wire::request::GetClientInfoByPhoneOrCode.method, QJsonArray{serverMember("8800004", "赵雪"),
                                                               serverMember("8800005", "孙悦")});
    auto *search = popup->findChild<QLineEdit *>("tx_search");
    search->setFocus();
    search->setText(" 138 ");
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(m_office->count(wire::request::GetClientInfoByPhoneOrCode.method), 1);
    const QJsonObject params = m_office->requestsFor(wire::request::GetClientInfoByPhoneOrCode.method).first().paramsObject();
    QCOMPARE(params, (QJsonObject{{"ClientKey", " 138 "}, {"ContactId", "store-1"}}));
    QCOMPARE(label(popup, "clientNumber"), QStringLiteral("2"));
    delete popup;
}

void TestMemberWindows::popupNoMatchClearsOnlyItsOwnText()
{
    QJsonArray members{serverMember("8800001", "张敏"), serverMember("8800002", "李强")};
    auto *popup = new SelectClient(members, "", m_sale.get());
    popup->show();
    m_office->onSuccess(wire::request::GetClientInfoByPhoneOrCode.method, QJsonArray{});
    auto *search = popup->findChild<QLineEdit *>("tx_search");
    popup->queryClient("nobody");
    QCOMPARE(search->text(), QStringLiteral("未找到匹配会员;"));
    QCOMPARE(label(popup, "clientNumber"), QStringLiteral("2"));
    QTRY_COMPARE(search->text(), QString());
    // Typed over before the half second is up: the cashier's text stays.
    popup->queryClient("nobody");
    search->setText("8800");
    QTest::qWait(700);
    QCOMPARE(search->text(), QStringLiteral("8800"));
    delete popup;
}

void TestMemberWindows::popupSearchFailure()
{
    QJsonArray members{serverMember("8800001", "张敏")};
    auto *popup = new SelectClient(members, "", m_sale.get());
    m_office->onFailure(wire::request::GetClientInfoByPhoneOrCode.method, "boom");
    popup->queryClient("x");
    QVERIFY(m_dialogs->hasBanner(3, "获取会员信息失败"));
    QCOMPARE(label(popup, "clientNumber"), QStringLiteral("1"));
    delete popup;
}

void TestMemberWindows::popupKeys()
{
    QJsonArray members{serverMember("8800001", "张敏"), serverMember("8800002", "李强")};
    auto *popup = new SelectClient(members, "", m_sale.get());
    QPointer<SelectClient> alive(popup);
    popup->show();
    QSignalSpy picked(popup, &SelectClient::sendClientInfo);
    auto *table = popup->findChild<QTableView *>("clientTableView");
    auto *join = popup->findChild<QPushButton *>("addClient");
    // Down on "加入" at the last row leaves no current row: Return picks nothing.
    table->setCurrentIndex(table->model()->index(1, 0));
    join->setFocus();
    QTest::keyClick(join, Qt::Key_Down);
    QVERIFY(!table->currentIndex().isValid());
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(picked.count(), 0);
    QVERIFY(alive);
    // Return on "取消" closes without an answer.
    auto *cancel = popup->findChild<QPushButton *>("cancle_btn");
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    QTRY_VERIFY(!alive);
    QCOMPARE(picked.count(), 0);
}

void TestMemberWindows::popupCancelFocus_data()
{
    QTest::addColumn<bool>("fromSale");
    QTest::newRow("selling window") << true;
    QTest::newRow("return window") << false;
}

void TestMemberWindows::popupCancelFocus()
{
    QFETCH(bool, fromSale);
    QWidget *opener = m_sale.get();
    QWidget *returns = nullptr;
    if (!fromSale) {
        returns = new QWidget(m_sale.get());
        returns->resize(1024, 768);
        auto *field = new QLineEdit(returns);
        field->setObjectName("scanBarcodeOrBillNo");
        returns->show();
        opener = returns;
    }
    QJsonArray members{serverMember("8800001", "张敏")};
    auto *popup = new SelectClient(members, "", opener);
    popup->show();
    popup->findChild<QPushButton *>("cancle_btn")->click();
    const QString expected = fromSale ? "scanBarcode" : "scanBarcodeOrBillNo";
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), expected);
    delete returns;
}

// The checkout's picker opens with the focus in its search field (the settlement puts it
// there): the very first Up or Down already moves the list's row, later ones go on from
// there, the typed text stays, and Return takes the row that is marked.
void TestMemberWindows::checkoutPickerArrowKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("picked");
    const int down = Qt::Key_Down;
    const int up = Qt::Key_Up;
    QTest::newRow("no key: the first") << "" << QList<int>{} << "8800001";
    QTest::newRow("one Down: the second") << "" << QList<int>{down} << "8800002";
    QTest::newRow("two Downs: the third") << "" << QList<int>{down, down} << "8800004";
    QTest::newRow("Down, Down, Up: the second") << "" << QList<int>{down, down, up} << "8800002";
    QTest::newRow("Up on the first stays there") << "" << QList<int>{up} << "8800001";
    QTest::newRow("typed text stays, Down: the second") << "138" << QList<int>{down} << "8800002";
}

void TestMemberWindows::checkoutPickerArrowKeys()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    QFETCH(QString, picked);
    // The disabled member gets no row: the third row is 8800004.
    m_office->onSuccess(wire::request::GetClientInfoByPhoneOrCode.method,
                        QJsonArray{serverMember("8800001", "张敏"), serverMember("8800002", "李强"),
                                   serverMember("8800003", "王芳", 0), serverMember("8800004", "赵雪")});
    QPointer<SelectClientCheckOut> picker = new SelectClientCheckOut(m_sale.get());
    QString code;
    connect(picker.data(), &SelectClientCheckOut::sendClientInfo, this,
            [&code](QJsonObject *m) { code = m->value("ClientCode").toString(); });
    picker->show();
    auto *search = picker->findChild<QLineEdit *>("tx_search");
    auto *table = picker->findChild<QTableView *>("clientTableView");
    search->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), search);
    QTest::keyClicks(search, typed);
    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    if (!keys.isEmpty())
        QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(table->model()->index(table->currentIndex().row(), 0).data().toString(), picked);
    QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), table->currentIndex().row());
    QCOMPARE(search->text(), typed);
    if (keys.isEmpty())
        table->setFocus();   // Return in the search field would search
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(code, picked);
    QTRY_VERIFY(!picker);
}

// Every shown column of the checkout's picker stays in view, the card type last, without a
// horizontal scroll bar; a five-digit balance is shown whole. With a hundred members the
// row numbers and the vertical scroll bar take their room too.
void TestMemberWindows::checkoutPickerColumnsFit_data()
{
    QTest::addColumn<int>("members");
    QTest::newRow("five") << 5;
    QTest::newRow("a hundred") << 100;
}

void TestMemberWindows::checkoutPickerColumnsFit()
{
    QFETCH(int, members);
    QJsonArray list;
    for (int i = 0; i < members; ++i) {
        QJsonObject m = serverMember(QString::number(8800001 + i), "欧阳明月");
        m.insert("BalanceAmt", 12345.67);
        m.insert("ReceivablesAmt", 1234.5);
        m.insert("RankName", "金卡会员");
        list.append(m);
    }
    m_office->onSuccess(wire::request::GetClientInfoByPhoneOrCode.method, list);
    std::unique_ptr<SelectClientCheckOut> picker(new SelectClientCheckOut(m_sale.get()));
    picker->show();
    auto *table = picker->findChild<QTableView *>("clientTableView");
    QCOMPARE(table->verticalScrollBar()->isVisibleTo(picker.get()), members > 7);
    // The last column takes what the others leave: the header ends at the viewport's edge.
    QTRY_COMPARE(table->horizontalHeader()->length(), table->viewport()->width());
    QVERIFY(!table->horizontalScrollBar()->isVisibleTo(picker.get()));
    const QFontMetrics metrics(table->font());
    const int padding = 8;
    for (int column : {0, 1, 2, 4, 5, 6}) {
        const QString text = table->model()->index(0, column).data().toString();
        QVERIFY2(table->columnWidth(column) >= metrics.horizontalAdvance(text) + padding,
                 qPrintable(QString("column %1: %2").arg(column).arg(text)));
    }
    if (!qEnvironmentVariableIsEmpty("CASHIER_SHOTS_DIR"))
        m_sale->grab().save(qEnvironmentVariable("CASHIER_SHOTS_DIR") + QString("/checkout_member_picker_%1.png").arg(members));
}

// ---- member card ----

void TestMemberWindows::cardTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");
    QTest::newRow("card of 13") << "ClientCode" << QJsonValue("1234567890123") << "clientNo" << "1234567890123";
    QTest::newRow("card of 14") << "ClientCode" << QJsonValue("12345678901234") << "clientNo" << "123456789012...";
    QTest::newRow("phone of 14") << "ClientTel" << QJsonValue("12345678901234") << "clientTel" << "123456789012...";
    QTest::newRow("name of 9") << "ClientName" << QJsonValue("一二三四五六七八九") << "ClientName" << "一二三四五六七八九";
    QTest::newRow("name of 10") << "ClientName" << QJsonValue("一二三四五六七八九十") << "ClientName" << "一二三四五六七八...";
    QTest::newRow("discount 100") << "DiscountRate" << QJsonValue(100) << "clientDiscount" << "100%";
    QTest::newRow("discount 88.5") << "DiscountRate" << QJsonValue(88.5) << "clientDiscount" << "88.5%";
    QTest::newRow("no discount reads 100") << "DiscountRate" << QJsonValue() << "clientDiscount" << "100%";
    QTest::newRow("debt") << "PreAmt" << QJsonValue(-20) << "preamt" << "￥20.00";
    QTest::newRow("debt caption") << "PreAmt" << QJsonValue(-20) << "label_20" << "欠款";
    QTest::newRow("balance as a number text") << "PreAmt" << QJsonValue("-12.50") << "preamt" << "￥12.50";
    QTest::newRow("zero balance caption") << "PreAmt" << QJsonValue(0) << "label_20" << "储值余额";
    QTest::newRow("birthday") << "ClientBirth" << QJsonValue("3-15") << "clientBirthday" << "3月15日";
    QTest::newRow("no birthday") << "ClientBirth" << QJsonValue("") << "clientBirthday" << "-";
    QTest::newRow("points") << "TotalPoints" << QJsonValue(1280.4) << "clientIntegral" << "1280";
    QTest::newRow("remark") << "ClientRemark" << QJsonValue("老顾客") << "clientRemark" << "备注:老顾客";
}

void TestMemberWindows::cardTexts()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, widget);
    QFETCH(QString, text);
    QJsonObject m = serverMember("8800001", "张敏");
    if (value.isNull())
        m.remove(key);
    else
        m.insert(key, value);
    m_office->onSuccess(wire::request::GetClientInfoByClientId.method, QJsonArray{m});
    auto *card = new ClientInfo("id-8800001", m_sale.get());
    QCOMPARE(label(card, widget.toLatin1().constData()), text);
    QCOMPARE(m_office->requestsFor(wire::request::GetClientInfoByClientId.method).first().paramsObject(),
             (QJsonObject{{"ClientId", "id-8800001"}, {"ContactId", "store-1"}}));
    delete card;
}

void TestMemberWindows::cardMarks_data()
{
    QTest::addColumn<QString>("birth");
    QTest::addColumn<int>("birthType");
    QTest::addColumn<int>("openMicro");
    QTest::addColumn<bool>("storeMicro");
    QTest::addColumn<bool>("birthMark");
    QTest::addColumn<bool>("weChatMark");
    QTest::addColumn<int>("birthMarkX");
    QTest::newRow("birthday, WeChat member") << "3-5" << 0 << 1 << true << true << true << 129;
    QTest::newRow("leading zeros never") << "03-05" << 0 << 1 << true << false << true << 129;
    QTest::newRow("store without WeChat") << "3-5" << 0 << 1 << false << true << false << 111;
    QTest::newRow("not a WeChat member") << "3-5" << 0 << 0 << true << true << false << 111;
    QTest::newRow("lunar birthday today") << "lunar" << 1 << 0 << true << true << false << 111;
    QTest::newRow("lunar is not Gregorian") << "3-5" << 1 << 0 << true << false << false << 111;
}

void TestMemberWindows::cardMarks()
{
    QFETCH(QString, birth);
    QFETCH(int, birthType);
    QFETCH(int, openMicro);
    QFETCH(bool, storeMicro);
    QFETCH(bool, birthMark);
    QFETCH(bool, weChatMark);
    QFETCH(int, birthMarkX);
    ClientInfo::setToday(QDate(2026, 3, 5));
    AppProperty::isOpenMicro = storeMicro;
    QJsonObject m = serverMember("8800001", "张敏");
    SolarToLunar lunar;
    m.insert("ClientBirth", birth == "lunar" ? lunar.lunarTextOf(QDate(2026, 3, 5)) : birth);
    m.insert("BirthType", birthType);
    m.insert("IsOpenMicro", openMicro);
    m_office->onSuccess(wire::request::GetClientInfoByClientId.method, QJsonArray{m});
    auto *card = new ClientInfo("id-8800001", m_sale.get());
    card->show();
    QCOMPARE(card->findChild<QLabel *>("lbl_shengri")->isVisible(), birthMark);
    QCOMPARE(card->findChild<QLabel *>("lbl_weixin")->isVisible(), weChatMark);
    QCOMPARE(card->findChild<QLabel *>("lbl_shengri")->x(), birthMarkX);
    QVERIFY(card->findChild<QLabel *>("lbl_birthtype")->styleSheet().contains(birthType ? "nong.png" : "gong.png"));
    delete card;
}

void TestMemberWindows::cardButtons()
{
    auto *card = new ClientInfo("id-8800001", m_sale.get());
    QPointer<ClientInfo> alive(card);
    card->show();
    QSignalSpy confirmed(card, &ClientInfo::confirmClientInfo);
    QSignalSpy rechose(card, &ClientInfo::signal_rechose);
    // Tab, Left and Right keep the focus on the close button.
    auto *close = card->findChild<QPushButton *>("pushButton");
    QTRY_VERIFY(close->hasFocus());
    QTest::keyClick(close, Qt::Key_Tab);
    QVERIFY(close->hasFocus());
    card->findChild<QPushButton *>("btn_rechose")->click();
    QCOMPARE(rechose.count(), 1);
    QCOMPARE(confirmed.count(), 0);
    QTRY_VERIFY(!alive);

    // Store without stored value: the balance cell is hidden.
    m_home->setStoreSettings({{"IsMemberStore", "0"}});
    card = new ClientInfo("id-8800001", m_sale.get());
    alive = card;
    card->show();
    QVERIFY(!card->findChild<QWidget *>("widget_7")->isVisible());
    QSignalSpy confirmed2(card, &ClientInfo::confirmClientInfo);
    QTest::keyClick(card, Qt::Key_Return);
    QCOMPARE(confirmed2.count(), 1);
    QTRY_VERIFY(!alive);
}

void TestMemberWindows::cardEditWithoutPermission()
{
    AppProperty::IsAdmin = false;
    AppProperty::UserPerm = QJsonArray{"Sale"};
    auto *card = new ClientInfo("id-8800001", m_sale.get());
    card->show();
    card->findChild<QPushButton *>("btn_edit")->click();
    QVERIFY(m_dialogs->hasBanner(2, "对不起，您无权进行该操作"));
    QVERIFY(!card->findChild<editclientinfo *>());
    delete card;
}

void TestMemberWindows::cardEditSaved()
{
    auto *card = new ClientInfo("id-8800001", m_sale.get());
    QPointer<ClientInfo> alive(card);
    card->show();
    QSignalSpy updated(card, &ClientInfo::signal_updateClientInfo);
    card->findChild<QPushButton *>("btn_edit")->click();
    auto *form = card->findChild<editclientinfo *>();
    QVERIFY(form);
    QPointer<editclientinfo> formAlive(form);
    form->findChild<QLineEdit *>("disRate")->setText("88");
    form->findChild<QPushButton *>("save_btn")->click();
    QCOMPARE(updated.count(), 1);
    const QJsonObject edited = updated.first().first().value<QJsonObject>();
    QCOMPARE(edited.value("Rate"), QJsonValue(88.0));
    QCOMPARE(edited.value("ClientCode"), QJsonValue("8800001"));
    QVERIFY(m_dialogs->hasBanner(1, "修改会员信息成功"));
    QTRY_VERIFY(!alive && !formAlive);
}

// ---- rank picker ----

void TestMemberWindows::rankWidths_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("6 ranks") << 6 << QList<int>{229, 269, 102};
    QTest::newRow("7 ranks") << 7 << QList<int>{246, 246, 90};
}

void TestMemberWindows::rankWidths()
{
    QFETCH(int, count);
    QFETCH(QList<int>, widths);
    m_office->onSuccess(wire::request::GetRankList.method, ranks(count));
    auto *picker = new ChooseClientRank(m_sale.get(), "r1");
    auto *table = picker->findChild<QTableWidget *>("tbrank");
    QCOMPARE(table->rowCount(), count);
    QCOMPARE((QList<int>{table->columnWidth(0), table->columnWidth(1), table->columnWidth(2)}), widths);
    QCOMPARE(m_office->requestsFor(wire::request::GetRankList.method).first().paramsObject(), (QJsonObject{{"ContactId", "store-1"}}));
    delete picker;
}

void TestMemberWindows::rankMarks_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("selected");
    QTest::newRow("current rank marked") << "r2" << 2;
    QTest::newRow("empty: first row") << "" << 0;
    QTest::newRow("unknown: none") << "nope" << -1;
}

void TestMemberWindows::rankMarks()
{
    QFETCH(QString, current);
    QFETCH(int, selected);
    auto *picker = new ChooseClientRank(m_sale.get(), current);
    auto *table = picker->findChild<QTableWidget *>("tbrank");
    const QList<QTableWidgetItem *> items = table->selectedItems();
    QCOMPARE(items.isEmpty() ? -1 : items.first()->row(), selected);
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("95.00"));
    delete picker;
}

void TestMemberWindows::rankAnswers()
{
    QJsonArray list = ranks(2);
    QJsonObject numeric = list.at(1).toObject();
    numeric.insert("DiscountRate", 95);
    list[1] = numeric;
    m_office->onSuccess(wire::request::GetRankList.method, list);
    auto *picker = new ChooseClientRank(m_sale.get(), "");
    QPointer<ChooseClientRank> alive(picker);
    QStringList got;
    connect(picker, &ChooseClientRank::chooseRank, this,
            [&got](QString *id, QString *name, QString *rate) { got = QStringList{*id, *name, *rate}; });
    picker->chooseItem(1, 2);   // a click on the picture column chooses the row
    // A rate sent as a number reads as that number, as its usual number text would.
    QCOMPARE(got, (QStringList{"r1", "等级1", "95"}));
    QTRY_VERIFY(!alive);

    // An empty list: Return still answers, with three empty texts.
    m_office->onFailure(wire::request::GetRankList.method, "no");
    picker = new ChooseClientRank(m_sale.get(), "");
    alive = picker;
    connect(picker, &ChooseClientRank::chooseRank, this,
            [&got](QString *id, QString *name, QString *rate) { got = QStringList{*id, *name, *rate}; });
    QTest::keyClick(picker, Qt::Key_Return);
    QCOMPARE(got, (QStringList{"", "", ""}));
    QTRY_VERIFY(!alive);

    // Escape: gone without an answer.
    picker = new ChooseClientRank(m_sale.get(), "");
    alive = picker;
    QSignalSpy answered(picker, &ChooseClientRank::chooseRank);
    QTest::keyClick(picker, Qt::Key_Escape);
    QTRY_VERIFY(!alive);
    QCOMPARE(answered.count(), 0);
}

// ---- editing form ----

void TestMemberWindows::editLocks_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<bool>("locked");
    QTest::newRow("not in use") << QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, QJsonObject{{"IsUse", false}}}} << false;
    QTest::newRow("in use") << QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, QJsonObject{{"IsUse", true}}}} << true;
    QTest::newRow("JSON true fails: locked") << QJsonObject{{wire::SuccessKey, true}, {wire::DataKey, QJsonObject{{"IsUse", false}}}} << true;
    QTest::newRow("failed: locked") << wire::failure("x") << true;
    QTest::newRow("IsUse a text: free") << QJsonObject{{wire::SuccessKey, "true"}, {wire::DataKey, QJsonObject{{"IsUse", "true"}}}} << false;
}

void TestMemberWindows::editLocks()
{
    QFETCH(QJsonObject, reply);
    QFETCH(bool, locked);
    m_office->on(wire::request::IsUseOfClientId.method, reply);
    auto *form = new editclientinfo(m_sale.get(), serverMember("8800001", "张敏"));
    form->show();
    QCOMPARE(m_office->count(wire::request::IsUseOfClientId.method), 2);
    QCOMPARE(m_office->requestsFor(wire::request::IsUseOfClientId.method).first().paramsObject(), (QJsonObject{{"ClientId", "id-8800001"}}));
    auto *id = form->findChild<QLineEdit *>("id");
    auto *points = form->findChild<QLineEdit *>("txpoint");
    QCOMPARE(points->isEnabled(), !locked);
    if (locked) {
        QTest::qWait(200);
        QVERIFY(!id->isEnabled());
    } else {
        QTRY_VERIFY(id->isEnabled());
    }
    id->setText("CHANGED1");
    if (!locked)
        points->setText("10");
    form->findChild<QPushButton *>("save_btn")->click();
    QCOMPARE(m_office->count(wire::request::EditInfo.method), 1);
    const QJsonObject posted = m_office->requestsFor(wire::request::EditInfo.method).first().paramsObject();
    QCOMPARE(posted.value("ClientCode").toString(), locked ? QStringLiteral("8800001") : QStringLiteral("CHANGED1"));
    QCOMPARE(posted.value("InitPoints"), QJsonValue(locked ? 1280.0 : 10.0));
    delete form;
}

void TestMemberWindows::editRefusals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("card empty") << "id" << "" << "请输入会员卡号" << "id";
    QTest::newRow("card A-01") << "id" << "A-01" << "请输入正确的会员卡号，正确的格式为字母数字组合" << "id";
    QTest::newRow("phone") << "telephone" << "138-1" << "请输入合法的位手机号" << "";
    QTest::newRow("month only") << "day" << "" << "请输入合法的生日日期" << "";
    QTest::newRow("discount empty") << "disRate" << "" << "折扣率不能为空" << "disRate";
    QTest::newRow("discount abc") << "disRate" << "abc" << "折扣率必须为数字" << "disRate";
    QTest::newRow("discount 0") << "disRate" << "0.00" << "折扣率不能为0" << "";
    QTest::newRow("points abc") << "txpoint" << "abc" << "请输入正确积分" << "txpoint";
    QTest::newRow("points -5") << "txpoint" << "-5" << "请输入正确积分" << "txpoint";
}

void TestMemberWindows::editRefusals()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    auto *form = new editclientinfo(m_sale.get(), serverMember("8800001", "张敏"));
    form->show();
    QApplication::setActiveWindow(m_sale.get());
    QTRY_VERIFY(form->findChild<QLineEdit *>("id")->isEnabled());
    auto *saveField = form->findChild<QLineEdit *>("name");
    saveField->setFocus();
    form->findChild<QLineEdit *>(field)->setText(value);
    QTest::keyClick(saveField, Qt::Key_Return);
    QCOMPARE(m_dialogs->banners.size(), 1);
    QCOMPARE(m_dialogs->banners.first(), qMakePair(2, message));
    QCOMPARE(QApplication::focusWidget()->objectName(), focus.isEmpty() ? QStringLiteral("name") : focus);
    QCOMPARE(m_office->count(wire::request::EditInfo.method), 0);
    delete form;
}

void TestMemberWindows::editSaved()
{
    auto *form = new editclientinfo(m_sale.get(), serverMember("8800001", "张敏"));
    form->show();
    QSignalSpy finished(form, &editclientinfo::signal_updateFinished);
    form->findChild<QLineEdit *>("month")->setText("09");
    form->findChild<QLineEdit *>("day")->setText("08");
    form->findChild<QLineEdit *>("telephone")->setText(" 13800138000 ");
    form->findChild<QPushButton *>("birthType")->click();
    form->findChild<QPushButton *>("save_btn")->click();
    QCOMPARE(m_dialogs->banners.size(), 1);
    QCOMPARE(m_dialogs->banners.first(), qMakePair(1, QStringLiteral("修改会员信息成功")));
    QCOMPARE(m_office->count(wire::request::EditInfo.method), 1);
    const QJsonObject posted = m_office->requestsFor(wire::request::EditInfo.method).first().paramsObject();
    QCOMPARE(posted, (QJsonObject{{"ClientId", "id-8800001"}, {"ClientName", "张敏"}, {"ClientCode", "8800001"},
                                  {"ClientBirth", "09-08"}, {"BirthType", 1}, {"ClientTel", "13800138000"},
                                  {"RankId", ""}, {"Rate", 95}, {"InitPoints", 1280}}));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().value<QJsonObject>(), posted);

    // A refused save keeps the form open with the back office's message.
    m_office->onFailure(wire::request::EditInfo.method, "会员卡号已存在");
    m_dialogs->clear();
    auto *again = new editclientinfo(m_sale.get(), serverMember("8800001", "张敏"));
    again->show();
    QSignalSpy finished2(again, &editclientinfo::signal_updateFinished);
    again->findChild<QPushButton *>("save_btn")->click();
    QVERIFY(m_dialogs->hasBanner(3, "会员卡号已存在"));
    QCOMPARE(finished2.count(), 0);
    QVERIFY(again->isVisible());
    delete again;
    delete form;
}

void TestMemberWindows::editBalanceAndRank()
{
    QJsonObject m = serverMember("8800001", "张敏");
    m.insert("PreAmt", -12.5);
    m.insert("IsOpenMicro", 0);
    auto *form = new editclientinfo(m_sale.get(), m);
    form->show();
    QCOMPARE(label(form, "constLabel01_7"), QStringLiteral("欠款"));
    QCOMPARE(label(form, "txbalance"), QStringLiteral("12.50"));
    QVERIFY(!form->findChild<QLabel *>("wechatLabel")->isVisible());
    QCOMPARE(form->findChild<QLineEdit *>("disRate")->text(), QStringLiteral("95.00"));
    // A chosen rank whose rate does not read leaves the rate empty; saving then stops at the rate.
    QJsonArray list = ranks(2);
    QJsonObject odd = list.at(1).toObject();
    odd.insert("DiscountRate", "n/a");
    list[1] = odd;
    m_office->onSuccess(wire::request::GetRankList.method, list);
    form->findChild<QPushButton *>("selectRank")->click();
    auto *picker = form->findChild<ChooseClientRank *>();
    QVERIFY(picker);
    picker->chooseItem(1, 0);
    QCOMPARE(label(form, "level"), QStringLiteral("等级1"));
    QCOMPARE(form->findChild<QLineEdit *>("disRate")->text(), QString());
    form->findChild<QPushButton *>("save_btn")->click();
    QVERIFY(m_dialogs->hasBanner(2, "折扣率不能为空"));
    delete form;

    m_home->setStoreSettings({{"IsMemberStore", "0"}});
    form = new editclientinfo(m_sale.get(), m);
    QVERIFY(!form->findChild<QWidget *>("constWidget04_07"));
    delete form;
}

void TestMemberWindows::editEscape()
{
    auto *form = new editclientinfo(m_sale.get(), serverMember("8800001", "张敏"));
    form->show();
    QSignalSpy back(form, &editclientinfo::signal_back);
    QTest::keyClick(form, Qt::Key_Escape);
    QCOMPARE(back.count(), 1);
    QCOMPARE(m_office->count(wire::request::EditInfo.method), 0);
    delete form;
}

// ---- new member ----

void TestMemberWindows::addDefaultRankAndFilters()
{
    m_office->onSuccess(wire::request::GetDefaultRank.method, QJsonObject{{"RankId", "r1"}, {"RankName", "银卡会员"}, {"DiscountRate", "95"}});
    auto *form = new AddClient(m_sale.get());
    form->show();
    QApplication::setActiveWindow(m_sale.get());
    QCOMPARE(form->objectName(), QStringLiteral("AddClient"));
    QCOMPARE(label(form, "rankName"), QStringLiteral("银卡会员"));
    QCOMPARE(form->findChild<QLineEdit *>("discount")->text(), QStringLiteral("95"));
    QCOMPARE(form->findChild<QLineEdit *>("initCount")->text(), QStringLiteral("0"));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cardNo"));
    // A letter in the month goes again; the second digit moves on to the day.
    auto *month = form->findChild<QLineEdit *>("month");
    month->setFocus();
    QTest::keyClicks(month, "a");
    QCOMPARE(month->text(), QString());
    QTest::keyClicks(month, "12");
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("day"));
    auto *card = form->findChild<QLineEdit *>("cardNo");
    card->setFocus();
    QTest::keyClicks(card, "A-1");
    QCOMPARE(card->text(), QStringLiteral("A1"));
    // Tab from the initial points goes back to the card number.
    auto *points = form->findChild<QLineEdit *>("initCount");
    points->setFocus();
    QTest::keyClick(points, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), card);
    delete form;
}

void TestMemberWindows::addRefusals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("card empty") << "cardNo" << "" << "请输入会员卡号" << "cardNo";
    QTest::newRow("name empty") << "Name" << "" << "请输入会员姓名" << "Name";
    QTest::newRow("name with a space") << "Name" << "a b" << "姓名不能含有非法字符" << "Tel";
    QTest::newRow("phone") << "Tel" << "138-1" << "请输入合法的位手机号" << "Tel";
    QTest::newRow("birthday 2-30") << "day" << "30" << "请输入正确的生日" << "month";
    QTest::newRow("discount empty") << "discount" << "" << "请输入会员折扣" << "discount";
    QTest::newRow("discount 100.5") << "discount" << "100.5" << "请输入合法的会员折扣，0~100" << "discount";
    QTest::newRow("points empty") << "initCount" << "" << "请输入正确初始积分" << "initCount";
}

void TestMemberWindows::addRefusals()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    auto *form = new AddClient(m_sale.get());
    form->show();
    QApplication::setActiveWindow(m_sale.get());
    form->findChild<QLineEdit *>("cardNo")->setText("A88001");
    form->findChild<QLineEdit *>("Name")->setText("王小明");
    form->findChild<QLineEdit *>("month")->setText("2");
    form->findChild<QLineEdit *>("day")->setText("29");
    form->findChild<QLineEdit *>(field)->setText(value);
    auto *tel = form->findChild<QLineEdit *>("Tel");
    tel->setFocus();
    QTRY_VERIFY(tel->hasFocus());
    QTest::keyClick(tel, Qt::Key_Return);
    QCOMPARE(m_dialogs->banners.size(), 1);
    QCOMPARE(m_dialogs->banners.first(), qMakePair(2, message));
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(m_office->count(wire::request::AddClientInfo.method), 0);
    delete form;
}

void TestMemberWindows::addSavedPaths_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("memberStore");
    QTest::addColumn<QString>("sobState");
    QTest::addColumn<bool>("asked");
    QTest::newRow("single store, member store: asked") << "0" << "1" << "1" << true;
    QTest::newRow("chain: not asked") << "1" << "1" << "1" << false;
    QTest::newRow("not a member store") << "0" << "0" << "1" << false;
    QTest::newRow("account set state 0") << "0" << "1" << "0" << false;
}

void TestMemberWindows::addSavedPaths()
{
    QFETCH(QString, edition);
    QFETCH(QString, memberStore);
    QFETCH(QString, sobState);
    QFETCH(bool, asked);
    AppProperty::IsManyStores = edition;
    AppProperty::userLoginInfo->SOBState = sobState;
    m_home->setStoreSettings({{"IsMemberStore", memberStore}});
    m_office->onText(wire::request::AddClientInfo.method, R"({"IsSuccess":"true","Data":{"ClientId":"new-1","CreateDate":"2026-12-12T10:00:00"},"Message":"new-1"})");
    m_office->onSuccess(StandIn::SendMsg.method, QJsonValue());
    m_dialogs->queueConfirmAnswer(2);
    auto *form = new AddClient(m_sale.get());
    QPointer<AddClient> alive(form);
    form->show();
    form->findChild<QLineEdit *>("cardNo")->setText("A88001");
    form->findChild<QLineEdit *>("Name")->setText("王小明");
    form->findChild<QLineEdit *>("month")->setText("3");
    form->findChild<QLineEdit *>("day")->setText("5");
    form->findChild<QPushButton *>("save_btn")->click();
    const QJsonObject posted = m_office->requestsFor(wire::request::AddClientInfo.method).first().paramsObject();
    QCOMPARE(posted.value("ClientBirth"), QJsonValue("3-5"));
    QCOMPARE(posted.value("Type"), QJsonValue("2"));
    QCOMPARE(posted.value("BirthType"), QJsonValue(0));
    QCOMPARE(posted.value("ClientTel"), QJsonValue(""));
    QVERIFY(m_dialogs->hasBanner(1, "新增会员成功！"));
    QCOMPARE(m_dialogs->confirms.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(m_dialogs->confirms.first(), QStringLiteral("会员 王小明 保存成功,是否进行充值?"));
    QTRY_VERIFY(!alive);
    // The text message of a new member, once.
    QTRY_COMPARE(m_office->count(StandIn::SendMsg.method), 1);
    const QJsonObject notice = m_office->requestsFor(StandIn::SendMsg.method).first().paramsObject();
    QVERIFY2(QJsonDocument(notice).toJson().contains("new-1"), QJsonDocument(notice).toJson().constData());
    QVERIFY(QJsonDocument(notice).toJson().contains("2026-12-12 10:00:00"));
}

void TestMemberWindows::addTopUpRelays()
{
    m_office->onText(wire::request::AddClientInfo.method, R"({"IsSuccess":"true","Data":{"ClientId":"new-1","CreateDate":"2026-12-12T10:00:00"},"Message":"new-1"})");
    m_office->onSuccess(StandIn::SendMsg.method, QJsonValue());
    m_dialogs->queueConfirmAnswer(1);
    auto *form = new AddClient(m_sale.get());
    QPointer<AddClient> alive(form);
    form->show();
    QSignalSpy launched(form, &AddClient::signal_launch);
    form->findChild<QLineEdit *>("cardNo")->setText("A88001");
    form->findChild<QLineEdit *>("Name")->setText("王小明");
    form->findChild<QPushButton *>("save_btn")->click();
    auto *topUp = form->findChild<ClientPayForm *>();
    QVERIFY(topUp);
    QCOMPARE(launched.count(), 1);
    QCOMPARE(launched.first().at(0).toInt(), 5);
    QCOMPARE(launched.first().at(1).value<QJsonObject>(),
             (QJsonObject{{"save", 0}, {"gift", 0}, {"type", 5}, {"ps", "newclient"}, {"ClientName", "王小明"},
                          {"ClientCode", "A88001"}}));
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), QStringLiteral("tx_balance"));
    // Relayed: a type 9 unchanged; closing the top-up gives type 5 "close" without name.
    emit topUp->signal_send(9, QJsonObject{{"type", 9}, {"Paytype", 1}});
    QCOMPARE(launched.last().at(1).value<QJsonObject>(), (QJsonObject{{"type", 9}, {"Paytype", 1}}));
    topUp->findChild<QPushButton *>("pb_close")->click();
    QCOMPARE(launched.last().at(0).toInt(), 5);
    QCOMPARE(launched.last().at(1).value<QJsonObject>(), (QJsonObject{{"Balance", 0}, {"ps", "close"}}));
    QVERIFY(alive);   // the form stays open as it was
    delete form;
}

void TestMemberWindows::addRankPickerEnds()
{
    auto *form = new AddClient(m_sale.get());
    QPointer<AddClient> alive(form);
    form->show();
    // The picker's own Escape ends it: the form counts it closed, the next Escape closes the form.
    form->findChild<QPushButton *>("selectRank")->click();
    QVERIFY(form->isRankPickerOpen());
    QPointer<ChooseClientRank> picker(form->rankPicker());
    QCOMPARE(m_office->requestsFor(wire::request::GetRankList.method).first().paramsObject(), (QJsonObject{{"ContactId", "store-1"}}));
    QTest::keyClick(picker.data(), Qt::Key_Escape);
    QTRY_VERIFY(!picker);
    QVERIFY(!form->isRankPickerOpen());
    QVERIFY(!form->rankPicker());
    // Closed by its button it only hides: the form's first Escape removes it, the second
    // closes the form.
    form->findChild<QPushButton *>("selectRank")->click();
    picker = form->rankPicker();
    picker->findChild<QPushButton *>("pbclose")->click();
    QVERIFY(picker && !picker->isVisible());
    QTest::keyClick(form, Qt::Key_Escape);
    QVERIFY(!picker);
    QVERIFY(alive);
    // A chosen rank: id, name and rate taken, the focus on the discount.
    form->findChild<QPushButton *>("selectRank")->click();
    form->rankPicker()->chooseItem(2, 0);
    QCOMPARE(label(form, "rankName"), QStringLiteral("等级2"));
    QCOMPARE(form->findChild<QLineEdit *>("discount")->text(), QStringLiteral("90"));
    QVERIFY(!form->isRankPickerOpen());
    QTest::keyClick(form, Qt::Key_Escape);
    QTRY_VERIFY(!alive);
    QTRY_COMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                 QStringLiteral("scanBarcode"));
}

// ---- the embedded back office (store001) ----

void TestMemberWindows::onTheEmbeddedBackOffice()
{
    QFile seed(QStringLiteral(":/backoffice/demo_store.json"));
    QVERIFY(seed.open(QIODevice::ReadOnly));
    const QJsonObject store001 = QJsonDocument::fromJson(seed.readAll()).object().value("Merchants").toArray()
                                     .at(0).toObject();
    AppProperty::userLoginInfo->ContactId = store001.value("Store").toObject().value("ContactId").toString();
    QString birthdayId, silverId;
    for (const QJsonValue &m : store001.value("Members").toArray()) {
        if (m.toObject().value("ClientCode") == QJsonValue("8800005"))
            birthdayId = m.toObject().value("ClientId").toString();
        if (m.toObject().value("ClientCode") == QJsonValue("8800004"))
            silverId = m.toObject().value("ClientId").toString();
    }
    EmbeddedOffice office(m_home->path());

    // A new member, found by its card; the same card again is refused.
    m_dialogs->queueConfirmAnswer(2);
    auto *form = new AddClient(m_sale.get());
    QPointer<AddClient> alive(form);
    form->show();
    QCOMPARE(label(form, "rankName"), QStringLiteral("普通会员"));
    QCOMPARE(form->findChild<QLineEdit *>("discount")->text(), QStringLiteral("100"));
    form->findChild<QLineEdit *>("cardNo")->setText("T0001");
    form->findChild<QLineEdit *>("Name")->setText("测试会员");
    form->findChild<QPushButton *>("save_btn")->click();
    QVERIFY(m_dialogs->hasBanner(1, "新增会员成功！"));
    QTRY_VERIFY(!alive);
    const QJsonArray found = SelectClient::queryClientReply("T0001").value(wire::DataKey).toArray();
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().toObject().value("ClientName"), QJsonValue("测试会员"));
    form = new AddClient(m_sale.get());
    form->show();
    form->findChild<QLineEdit *>("cardNo")->setText("T0001");
    form->findChild<QLineEdit *>("Name")->setText("又一个");
    form->findChild<QPushButton *>("save_btn")->click();
    QVERIFY(m_dialogs->hasBanner(3, "会员卡号已存在"));
    QVERIFY(form->isVisible());
    delete form;

    // The member whose birthday is today carries the mark.
    ClientInfo::setToday(QDate());
    auto *card = new ClientInfo(birthdayId, m_sale.get());
    card->show();
    QVERIFY(card->findChild<QLabel *>("lbl_shengri")->isVisible());
    delete card;

    // The silver member edited to the gold rank: 88 % from then on.
    card = new ClientInfo(silverId, m_sale.get());
    QPointer<ClientInfo> cardAlive(card);
    card->show();
    QSignalSpy updated(card, &ClientInfo::signal_updateClientInfo);
    card->findChild<QPushButton *>("btn_edit")->click();
    auto *edit = card->findChild<editclientinfo *>();
    QVERIFY(edit);
    edit->findChild<QPushButton *>("selectRank")->click();
    auto *picker = edit->findChild<ChooseClientRank *>();
    QVERIFY(picker);
    auto *table = picker->findChild<QTableWidget *>("tbrank");
    int gold = -1;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == QStringLiteral("金卡会员"))
            gold = r;
    QVERIFY2(gold >= 0, qPrintable(QString::number(table->rowCount()) + " " + (table->rowCount() ? table->item(0, 0)->text() : QString())));
    picker->chooseItem(gold, 0);
    QCOMPARE(edit->findChild<QLineEdit *>("disRate")->text(), QStringLiteral("88.00"));
    edit->findChild<QPushButton *>("save_btn")->click();
    QCOMPARE(updated.count(), 1);
    QCOMPARE(updated.first().first().value<QJsonObject>().value("Rate"), QJsonValue(88.0));
    QTRY_VERIFY(!cardAlive);
    card = new ClientInfo(silverId, m_sale.get());
    QCOMPARE(label(card, "clientType"), QStringLiteral("金卡会员"));
    QCOMPARE(label(card, "clientDiscount"), QStringLiteral("88%"));
    delete card;
}

// ---- pictures ----

void TestMemberWindows::screenshots()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    m_sale->setObjectName("opener");
    m_sale->setStyleSheet(QStringLiteral("#opener{background:#e8eef5;}"));
    ClientInfo::setToday(QDate::currentDate());
    const QDate today = QDate::currentDate();
    QJsonArray members{serverMember("8800001", "张敏"), serverMember("8800004", "赵雪"), serverMember("8800005", "孙悦")};
    for (const QString &edition : {QStringLiteral("0"), QStringLiteral("1")}) {
        AppProperty::IsManyStores = edition;
        const QString suffix = edition == "1" ? "_chain" : "";
        auto *popup = new SelectClient(members, "138", m_sale.get());
        popup->show();
        QTest::qWait(50);
        QVERIFY(m_sale->grab().save(dir + "/popup" + suffix + ".png"));
        delete popup;

        QJsonObject m = serverMember("8800005", "孙悦");
        m.insert("ClientBirth", QString("%1-%2").arg(today.month()).arg(today.day()));
        m.insert("PreAmt", -30);
        m_office->onSuccess(wire::request::GetClientInfoByClientId.method, QJsonArray{m});
        auto *card = new ClientInfo("id-8800005", m_sale.get());
        card->show();
        QTest::qWait(50);
        QVERIFY(m_sale->grab().save(dir + "/card_debt_birthday" + suffix + ".png"));
        delete card;

        m_office->onSuccess(wire::request::GetRankList.method, ranks(4));
        auto *rank = new ChooseClientRank(m_sale.get(), "r1");
        rank->show();
        QTest::qWait(50);
        QVERIFY(m_sale->grab().save(dir + "/rank_picker" + suffix + ".png"));
        delete rank;

        auto *add = new AddClient(m_sale.get());
        add->show();
        add->findChild<QLineEdit *>("cardNo")->setText("A88006");
        add->findChild<QLineEdit *>("Name")->setText("周杰");
        QTest::qWait(50);
        QVERIFY(m_sale->grab().save(dir + "/add_member" + suffix + ".png"));
        delete add;

        auto *form = new editclientinfo(m_sale.get(), serverMember("8800001", "张敏"));
        form->show();
        QTest::qWait(200);
        QVERIFY(m_sale->grab().save(dir + "/edit_member" + suffix + ".png"));
        delete form;
    }
    AppProperty::IsManyStores = "0";
    m_office->onSuccess(wire::request::GetClientInfoByClientId.method, QJsonArray{serverMember("8800001", "张敏")});
    auto *card = new ClientInfo("id-8800001", m_sale.get());
    card->show();
    QTest::qWait(50);
    QVERIFY(m_sale->grab().save(dir + "/card_balance.png"));
    delete card;
}

QTEST_MAIN(TestMemberWindows)
#include "tst_member_windows.moc"
