// The shift screen, today's sales and the shift slip over the embedded back office when the
// figures leave returns out (their stored texts no longer read): each is named where the
// cashier looks, on the slip, and in the question before the handover; and over books the
// office refused to open, the cause is shown whole.
#include "AppProperty.h"
#include "BoSchema.h"
#include "EmbeddedOffice.h"
#include "FilePeek.h"
#include "PrintFixture.h"
#include "ScriptedDialogs.h"
#include "Shift/ShiftFigures.h"
#include "Shift/TodaySale.h"
#include "Shift/UserShift.h"
#include "ShiftOffice.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextCodec>
#include <QtTest>
#include <memory>

template <>
struct TestSeam<UserShift>
{
    static QJsonObject receipt(const UserShift &s) { return s.shiftReceiptRecord(); }
};

namespace {

using namespace ShiftOffice;
using ShiftFigures::moneyText;
using WidgetDriver::textOf;

QString yuan(qint64 cents)
{
    return QStringLiteral("￥") + moneyText(cents);
}

// A label shows all its text: wrapped into the lines it needs, inside the widget that holds it.
bool shownWhole(QLabel *label)
{
    if (!label || !label->isVisible())
        return false;
    const QWidget *holder = label->parentWidget();
    return label->heightForWidth(label->width()) <= label->height() && label->geometry().bottom() < holder->height()
        && label->geometry().right() < holder->width();
}

// The shift screen as the selling window opens it, over a stand-in of that window of
// 1024 x 768 with its scan field.
QPointer<UserShift> openShift(QWidget &window)
{
    window.resize(1024, 768);
    (new QLineEdit(&window))->setObjectName("scanBarcode");
    window.show();
    QPointer<UserShift> shift = new UserShift("0", &window);
    shift->show();
    return shift;
}

} // namespace

class TestE2eShiftUnread : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void leftOutDocumentsAreNamed_data();
    void leftOutDocumentsAreNamed();
    void slipNamesThem_data();
    void slipNamesThem();
    void refusedBooksCauseShownWhole_data();
    void refusedBooksCauseShownWhole();

private:
    void shot(QWidget *window, const QString &name) const;
    QString dbPath() const { return m_home->filePath(QStringLiteral("backoffice.db")); }
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<EmbeddedOffice> m_office;
};

void TestE2eShiftUnread::init()
{
    m_home.reset(new TestHome);
    m_office.reset(new EmbeddedOffice(m_home->path()));
    PrintFixture::logIn();
    // The demo store's cashier 1001 on its till: the documents below are of that counter.
    UserLoginInfo *login = AppProperty::userLoginInfo;
    login->ContactId = Store;
    login->UserId = Cashier;
    login->DeviceId = Device;
    countForTheLogin();
}

void TestE2eShiftUnread::cleanup()
{
    PrintProbe::setSpooler(nullptr);
    m_office.reset();
    m_home.reset();
}

void TestE2eShiftUnread::shot(QWidget *window, const QString &name) const
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (!dir.isEmpty())
        window->grab().save(dir + QLatin1Char('/') + name);
}

void TestE2eShiftUnread::leftOutDocumentsAreNamed_data()
{
    QTest::addColumn<bool>("members");
    QTest::newRow("member store") << true;
    QTest::newRow("store without members") << false;
}

// Two returns whose texts no longer read are counted nowhere: the cash to hand over is the
// bills' alone, and the two are named on the shift screen, in today's sales, on the receipt
// and in the question before the handover.
void TestE2eShiftUnread::leftOutDocumentsAreNamed()
{
    QFETCH(bool, members);
    m_home->setStoreSettings({{"IsMemberStore", members ? "1" : "0"}, {"IsAlipay", "0"}, {"IsWXpay", "0"},
                              {"AlipayType", "1"}, {"PriceDecimalDigits", "2"}});
    const QString period = openPeriod();
    const QString sold = sell({10}, QString(), 2);
    QVERIFY(!sold.isEmpty());
    QVERIFY(!sell({2.5}).isEmpty());
    FilePeek db(dbPath());
    const QString first = giveBack(db, sold, 1, {3});
    const QString second = giveBack(db, sold, 1, {5});
    QVERIFY(db.exec("UPDATE sale_return SET return_json = substr(return_json, 1, length(return_json) - 1)"
                    " WHERE return_id = ?", {first}));
    QVERIFY(db.exec("UPDATE sale_return SET return_json = substr(return_json, 2) WHERE return_id = ?", {second}));
    QStringList named;
    for (const QString &id : {first, second})
        named << "退货单 " + db.value("SELECT return_no FROM sale_return WHERE return_id = ?", {id}).toString();
    const QString note = QStringLiteral("以下单据无法读取，未计入：") + named.join(QStringLiteral("、"));

    ScriptedDialogs dialogs;
    auto spooler = PrintFixture::installReceiptSpooler();
    QWidget window;
    QPointer<UserShift> shift = openShift(window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *unread = WidgetDriver::findIn<QLabel>(shift, "unreadBills");
    QCOMPARE(unread->text(), note);
    QVERIFY(shownWhole(unread));
    QCOMPARE(textOf(shift, "cashAmt"), yuan(1250));
    QCOMPARE(textOf(shift, "lbl_totalamt"), yuan(1250));
    QCOMPARE(textOf(shift, "totalCount"), QStringLiteral("2笔"));
    QCOMPARE(textOf(shift, "return_count"), QStringLiteral("退货笔数：0笔"));
    // Every band still stands in the panel, below the note.
    for (const char *band : {"timeANDuser", "amount", "amt", "button"}) {
        auto *w = WidgetDriver::findIn<QWidget>(shift, band);
        QVERIFY2(w->geometry().top() >= unread->geometry().bottom() && w->geometry().bottom() < w->parentWidget()->height(),
                 band);
    }
    shot(&window, QStringLiteral("shift_unread%1.png").arg(members ? "" : "_nomembers"));

    QTest::keyClick(shift.data(), Qt::Key_F8);
    QPointer<TodaySale> today = shift->findChild<TodaySale *>();
    QVERIFY(today);
    auto *todayUnread = WidgetDriver::findIn<QLabel>(today, "unreadBills");
    QCOMPARE(todayUnread->text(), note);
    QTRY_VERIFY(shownWhole(todayUnread));
    QCOMPARE(textOf(today, "alltotalamt"), yuan(1250));
    QVERIFY(WidgetDriver::findIn<QWidget>(today, "widget_5")->geometry().bottom()
            < WidgetDriver::findIn<QWidget>(today, "content_area")->height());
    shot(&window, QStringLiteral("today_unread%1.png").arg(members ? "" : "_nomembers"));
    QTest::keyClick(today.data(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!today);

    QJsonArray receiptNames;
    for (const QString &n : named)
        receiptNames.append(n);
    QCOMPARE(TestSeam<UserShift>::receipt(*shift).value("UnreadBills").toArray(), receiptNames);

    // A refused question leaves the period open; a confirmed one hands it over with the slip.
    dialogs.queueConfirmAnswer(0);
    shift->setFocus();
    QTest::keyClick(shift.data(), Qt::Key_Return);
    QCOMPARE(dialogs.confirms.size(), 1);
    QVERIFY2(dialogs.confirms.first().contains(note), qPrintable(dialogs.confirms.first()));
    QVERIFY(db.value("SELECT end_date FROM user_shift WHERE shift_id = ?", {period}).isNull());
    QTest::keyClick(shift.data(), Qt::Key_Return);
    QCOMPARE(dialogs.confirms.size(), 2);
    QCOMPARE(m_home->restarts(), 1);
    QVERIFY(!db.value("SELECT end_date FROM user_shift WHERE shift_id = ?", {period}).isNull());
    QTRY_VERIFY(!spooler->jobs().isEmpty());
    const QString printed = QTextCodec::codecForName("GBK")->toUnicode(spooler->printed());
    QVERIFY2(printed.contains(QStringLiteral("以下单据无法读取，未计入：")), qPrintable(printed));
    for (const QString &n : named)
        QVERIFY2(printed.contains(n), qPrintable(n));
    delete shift;
}

void TestE2eShiftUnread::slipNamesThem_data()
{
    QTest::addColumn<int>("widthType");
    QTest::addColumn<QJsonArray>("unread");
    QTest::newRow("58 mm, two") << 1 << QJsonArray{"退货单 TH202612150005", "充值单 CZ202612150001"};
    QTest::newRow("80 mm, one") << 2 << QJsonArray{"销售单 XS202612150003"};
    QTest::newRow("58 mm, none") << 1 << QJsonArray{};
}

// The built-in slips name each document on a line of its own after the cash to hand over,
// and a slip without any is as it was.
void TestE2eShiftUnread::slipNamesThem()
{
    QFETCH(int, widthType);
    QFETCH(QJsonArray, unread);
    QJsonObject bill = PrintFixture::shiftBill(widthType);
    const QString plain = PrintFixture::filledTemplate(bill);
    bill.insert("UnreadBills", unread);
    const QString filled = PrintFixture::filledTemplate(bill);
    if (unread.isEmpty()) {
        QCOMPARE(filled, plain);
        return;
    }
    const QStringList lines = filled.split(QRegularExpression("\r?\n"));
    const int cash = lines.indexOf(QRegularExpression("^总现金：950\\.00\\s*$"));
    QVERIFY2(cash >= 0, qPrintable(filled));
    QCOMPARE(lines.value(cash + 1), QStringLiteral("以下单据无法读取，未计入："));
    for (int i = 0; i < unread.size(); ++i)
        QCOMPARE(lines.value(cash + 2 + i), unread.at(i).toString());
    // The rest of the slip is the slip without them.
    QStringList rest = lines;
    for (int i = 0; i <= unread.size(); ++i)
        rest.removeAt(cash + 1);
    QCOMPARE(rest, plain.split(QRegularExpression("\r?\n")));
}

void TestE2eShiftUnread::refusedBooksCauseShownWhole_data()
{
    QTest::addColumn<bool>("members");
    QTest::newRow("member store") << true;
    QTest::newRow("store without members") << false;
}

// Books of a newer release are refused; the shift screen shows the office's cause whole, in
// its period line, wrapped where it does not fit on one.
void TestE2eShiftUnread::refusedBooksCauseShownWhole()
{
    QFETCH(bool, members);
    m_office.reset();
    {
        FilePeek db(dbPath());
        QVERIFY(db.exec("UPDATE meta SET value = ? WHERE key = 'schema_version'", {bo::SchemaVersion + 1}));
    }
    m_office.reset(new EmbeddedOffice(m_home->path()));
    QVERIFY(!m_office->office().isReachable());
    const QString why = m_office->office().unreachableReason();
    QVERIFY2(why.contains(QStringLiteral("请使用新版本程序")), qPrintable(why));
    m_home->setStoreSettings({{"IsMemberStore", members ? "1" : "0"}, {"IsAlipay", "0"}, {"IsWXpay", "1"},
                              {"AlipayType", "1"}});

    ScriptedDialogs dialogs;
    QWidget window;
    QPointer<UserShift> shift = openShift(window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *time = WidgetDriver::findIn<QLabel>(shift, "time");
    QCOMPARE(time->text(), QStringLiteral("交班数据未加载：") + why);
    QVERIFY(shownWhole(time));
    QVERIFY(!WidgetDriver::findIn<QLabel>(shift, "unreadBills")->isVisible());
    QCOMPARE(textOf(shift, "cashAmt"), QStringLiteral("--"));
    // The bands below the period line keep their places in the panel.
    auto *band = WidgetDriver::findIn<QWidget>(shift, "timeANDuser");
    for (const char *below : {"amount", "button"}) {
        auto *w = WidgetDriver::findIn<QWidget>(shift, below);
        QVERIFY2(w->geometry().top() >= band->geometry().bottom() && w->geometry().bottom() < w->parentWidget()->height(),
                 below);
    }
    shot(&window, QStringLiteral("shift_refused%1.png").arg(members ? "" : "_nomembers"));
    delete shift;
}

QTEST_MAIN(TestE2eShiftUnread)
#include "tst_e2e_shift_unread.moc"
