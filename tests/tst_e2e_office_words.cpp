// What a till on a server tells its cashier while the office is away, from a table of what she
// asks and how the office is away (its server ended, its port refusing; or its server stopped,
// answering nothing): the words say that the thing needs the office and why it cannot be
// reached (a refusal as a refusal, a hang as a time-out), never that the member has no
// balance or that the goods take no part, and never in the colour of success. A till of the
// program's own making (its link, its copy of the catalogue) logged in through the real
// windows, on a real server the test starts, stops and starts again.
#include "AppProperty.h"
#include "AppStartup.h"
#include "MainControl.h"
#include "MemberField.h"
#include "OfficeLink.h"
#include "PrintFixture.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Sale/coupon.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "SaleReturn/SaleReturnCheckOut.h"
#include "Client/ClientPayForm.h"
#include "Ledger/PendingBills.h"
#include "Report/SaleReportForm.h"
#include "Shift/UserShift.h"
#include "RelayOnThread.h"
#include "ReturnWindow.h"
#include "ScriptedDialogs.h"
#include "SellingCounter.h"
#include "ServerProcess.h"
#include "Settle.h"
#include "TestHome.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

namespace {

const QString Water = QStringLiteral("6902345678903");   // 2.00
const QString ZhaoXue = QStringLiteral("8800004");       // holds 80.00 at the office

// The words of each way the office is away, as the link names it.
QString causeOf(const QString &how)
{
    return how == QLatin1String("refused") ? QStringLiteral("无法连接后台服务（") : QStringLiteral("连接后台超时（");
}

} // namespace

class TestE2eOfficeWords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void aFreshTillsFirstMemberBillOffersHerStoredValue();
    void saidWhileAway_data();
    void saidWhileAway();
    void saidAtTheCounterWhileAway_data();
    void saidAtTheCounterWhileAway();
    void aKeptMembersSlipAndTheWaitingNotice();
    void aReceiptNeverPrintedIsOfferedOnce();
    void aBillSavedAsItsServerEndsIsKeptInTrueWords();
    void theLinkNamesHowTheOfficeIsAway_data();
    void theLinkNamesHowTheOfficeIsAway();
    void aConnectionLetGoAsTheRequestLeftLosesNothing_data();
    void aConnectionLetGoAsTheRequestLeftLosesNothing();

private:
    bool takeAway(const QString &how);
    bool bringBack();
    Sale *sale() const { return m_sale; }
    QWidget *keys() const { return QApplication::focusWidget(); }
    QString words(int from) const;
    // A water, Space, Return: settled in cash as proposed; false when the dialog stayed.
    bool sellAWater();
    // A server of its own for the link's cases (https with a certificate of its own when
    // secure), and the settings of a link to url (the server's, or a relay's), pinned to it.
    std::unique_ptr<ServerProcess> linkServer(bool secure);
    OfficeLink::Settings linkSettings(const QString &url) const;
    std::unique_ptr<QTemporaryDir> m_linkDir;
    QString m_linkBooks;
    QString m_pin;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<OfficeLink> m_link;
    std::shared_ptr<PrintFixture::FakeSpooler> m_spooler;
    SellingCounter m_counter;
    QPointer<Sale> m_sale;
    QString m_books;
    QString m_data;
    int m_port = 0;
    bool m_stopped = false;
};

void TestE2eOfficeWords::initTestCase()
{
    m_home.reset(new TestHome);
    m_dialogs.reset(new ScriptedDialogs);
    QString why;
    m_books = ServerProcess::demoBooks(m_home->filePath(QStringLiteral("server")), QStringLiteral("books"), &why);
    if (m_books.isEmpty())
        QSKIP(qPrintable(why));
    m_data = m_home->filePath(QStringLiteral("server-data"));
    m_server.reset(new ServerProcess(ServerProcess::servingArguments(m_books, m_data)
                                         << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0"),
                                     m_home->filePath(QStringLiteral("server.log"))));
    QVERIFY2(m_server->waitListening(), qPrintable(m_server->log()));
    m_port = m_server->port();
    {
        QSettings ini(QDir(AppProperty::HomeDir).filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("BackOffice/Url"), m_server->url());
        // An office that hangs is decided within a second and a half; the probe asks often.
        ini.setValue(QStringLiteral("BackOffice/TimeoutMs"), 3000);
        ini.setValue(QStringLiteral("BackOffice/ProbeMs"), 300);
    }
    m_link = installOfficeLink(AppProperty::HomeDir);
    QVERIFY(m_link);
    m_spooler = PrintFixture::installReceiptSpooler();
    m_sale = m_counter.logIn(*m_home, QStringLiteral("store001"));
    QVERIFY(m_sale);
}

void TestE2eOfficeWords::cleanupTestCase()
{
    if (m_server && m_stopped)
        ::kill(pid_t(m_server->processId()), SIGCONT);
    m_counter.logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PrintProbe::setSpooler(nullptr);
    MainControl::setChannel({});
    m_link.reset();
    m_server.reset();
    m_dialogs.reset();
    m_home.reset();
}

void TestE2eOfficeWords::init()
{
    QVERIFY(bringBack());
    m_dialogs->clear();
}

void TestE2eOfficeWords::cleanup()
{
    // Whatever is still open over the selling window goes, and the cart is empty.
    for (QWidget *w : m_sale->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<Checkout *>(w) || qobject_cast<AddSaleReturnBySale *>(w) || qobject_cast<ClientPayForm *>(w)
            || qobject_cast<SaleReportForm *>(w) || qobject_cast<UserShift *>(w))
            w->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *scan = WidgetDriver::findIn<QLineEdit>(m_sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Delete, Qt::ControlModifier);
    enterMember(m_sale, QString());
}

bool TestE2eOfficeWords::takeAway(const QString &how)
{
    if (how == QLatin1String("refused")) {
        if (!m_server->kill())
            return false;
    } else {
        if (!m_server->freeze())
            return false;
        m_stopped = true;
    }
    // The selling window's own polls find it out (a hang within the link's time to decide).
    return WidgetDriver::waitFor([] { return !MainControl::channelReachable(); }, 30000);
}

bool TestE2eOfficeWords::bringBack()
{
    if (m_stopped) {
        ::kill(pid_t(m_server->processId()), SIGCONT);
        m_stopped = false;
    }
    if (m_server->processId() == 0) {
        m_server.reset(new ServerProcess(ServerProcess::servingArguments(m_books, m_data) << QStringLiteral("--listen")
                                                                                          << QStringLiteral("127.0.0.1:%1").arg(m_port),
                                         m_home->filePath(QStringLiteral("server.log"))));
        if (!m_server->waitListening())
            return false;
    }
    return WidgetDriver::waitFor([] { return MainControl::channelReachable(); }, 30000);
}

bool TestE2eOfficeWords::sellAWater()
{
    SellingCounter::scan(Water);
    if (!WidgetDriver::click(m_sale, "checkoutButton"))
        return false;
    QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
    if (!dialog)
        return false;
    QTest::keyClick(keys(), Qt::Key_Return);
    return WidgetDriver::waitFor([&dialog] { return dialog.isNull(); }, 30000);
}

QString TestE2eOfficeWords::words(int from) const
{
    QStringList said;
    for (int i = from; i < m_dialogs->banners.size(); ++i)
        said << QStringLiteral("[%1] %2").arg(m_dialogs->banners.at(i).first).arg(m_dialogs->banners.at(i).second);
    for (const QString &alert : m_dialogs->alerts)
        said << QStringLiteral("[alert] ") + alert;
    for (const QString &question : m_dialogs->confirms)
        said << QStringLiteral("[question] ") + question;
    return said.join(QStringLiteral(" | "));
}

void TestE2eOfficeWords::saidWhileAway_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("how");
    // What the cashier must be told: a notice of that kind ("alert" for a box, "line" for the
    // orange line) beginning so, the cause after it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("begins");
    for (const char *how : {"refused", "hung"}) {
        const auto row = [how](const char *asked, const char *kind, const QString &begins) {
            QTest::addRow("%s, %s", asked, how) << QString::fromLatin1(asked) << QString::fromLatin1(how)
                                                << QString::fromLatin1(kind) << begins;
        };
        row("the line", "line", QStringLiteral("当前为离线状态：") + causeOf(QLatin1String(how)));
        row("stored value", "alert", QStringLiteral("为保证储值卡内余额的准确性，使用储值卡结算必须在联网环境下操作。"));
        row("a coupon's code", "alert", QStringLiteral("使用活动券结算必须在联网环境下操作。") + causeOf(QLatin1String(how)));
        row("her coupons", "list", QStringLiteral("使用活动券结算必须在联网环境下操作。"));
        row("a free return", "3", QStringLiteral("新增销售退货失败：") + causeOf(QLatin1String(how)));
        row("a top-up", "2", QStringLiteral("无法连接后台，会员充值需要联网：") + causeOf(QLatin1String(how)));
        row("a bill to return", "3", QStringLiteral("无法连接后台，退货需要联网：") + causeOf(QLatin1String(how)));
    }
}

void TestE2eOfficeWords::saidWhileAway()
{
    QFETCH(QString, asked);
    QFETCH(QString, how);
    QFETCH(QString, kind);
    QFETCH(QString, begins);
    QVERIFY(takeAway(how));
    const int bannersBefore = m_dialogs->banners.size();

    if (asked == QLatin1String("the line")) {
        auto *line = WidgetDriver::findIn<QLabel>(m_sale, "offlineBanner");
        // The line may still stand from the office's last absence (it goes once the office's
        // return is settled): it says this absence's cause at the window's next look.
        QTRY_VERIFY2(line->isVisible() && line->text().startsWith(begins), qPrintable(line->text()));
        QVERIFY2(!line->text().contains(QStringLiteral("加密连接")) && !line->text().contains(QStringLiteral("连接中断")),
                 qPrintable(line->text()));
        return;
    }
    if (asked == QLatin1String("a bill to return")) {
        QPointer<AddSaleReturnBySale> window = ReturnWindow::open(m_sale);
        QVERIFY(window);
        auto *billNo = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
        QTest::keyClicks(billNo, QStringLiteral("XS0001"));
        QTest::keyClick(billNo, Qt::Key_Return);
    } else if (asked == QLatin1String("a free return")) {
        QPointer<AddSaleReturnBySale> window = ReturnWindow::open(m_sale);
        QVERIFY(window);
        auto *scan = WidgetDriver::findIn<QLineEdit>(window, "scanBarcodeOrBillNo");
        QTest::keyClick(scan, Qt::Key_F1);   // without a bill
        QTest::keyClicks(scan, Water);
        QTest::keyClick(scan, Qt::Key_Return);
        QTRY_VERIFY(!ReturnWindow::codesAndCounts(WidgetDriver::findIn<QTableView>(window, "selectedProduct")->model()).isEmpty());
        QTest::keyClick(scan, Qt::Key_Space);
        auto *refund = window->findChild<SaleReturnCheckOut *>();
        QVERIFY(refund);
        QTest::mouseClick(WidgetDriver::findIn<QPushButton>(refund, "pushButton_cash_checkout"), Qt::LeftButton);
    } else {
        // The rest are asked for a member named while the office is away, from the till's copy.
        enterMember(m_sale, ZhaoXue);
        QTRY_COMPARE(WidgetDriver::textOf(m_sale, "lbl_balance"), QStringLiteral("离线"));
        if (asked == QLatin1String("a top-up")) {
            QTest::mouseClick(WidgetDriver::findIn<QPushButton>(m_sale, "pb_topup"), Qt::LeftButton);
            QVERIFY(!m_sale->findChild<ClientPayForm *>());
        } else {
            SellingCounter::scan(Water);
            QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
            QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
            QVERIFY(dialog);
            if (asked == QLatin1String("stored value")) {
                QTest::keyClick(keys(), Qt::Key_F3);
                QVERIFY(!dialog->findChild<ClientPayForm *>());
            } else {
                QVERIFY(WidgetDriver::click(dialog, "coupon"));
                auto *box = dialog->findChild<coupon *>();
                QVERIFY(box);
                if (asked == QLatin1String("a coupon's code")) {
                    QVERIFY(WidgetDriver::click(box, "choseCode"));
                    QTest::keyClicks(WidgetDriver::findIn<QLineEdit>(box, "CodeLine"), QStringLiteral("12345678901"));
                    QVERIFY(WidgetDriver::click(box, "NumConfirm"));
                    QTRY_VERIFY(!m_dialogs->alerts.isEmpty());
                } else {
                    QTRY_VERIFY(box->findChild<QLabel *>(QStringLiteral("couponOfficeAway"))
                                && box->findChild<QLabel *>(QStringLiteral("couponOfficeAway"))->isVisible());
                    QCOMPARE(box->findChild<QLabel *>(QStringLiteral("couponOfficeAway"))->text(), begins);
                    QVERIFY(WidgetDriver::findIn<QWidget>(box, "Tips")->isHidden());
                    return;
                }
            }
        }
    }

    const QString said = words(bannersBefore);
    // Never that she holds nothing, nor that the goods take no part, nor in success's colour.
    QVERIFY2(!said.contains(QStringLiteral("没有余额")) && !said.contains(QStringLiteral("未参加该活动"))
                 && !said.contains(QStringLiteral("[1]")),
             qPrintable(said));
    if (kind == QLatin1String("alert")) {
        bool found = false;
        for (const QString &alert : m_dialogs->alerts)
            found = found || alert.startsWith(begins);
        QVERIFY2(found, qPrintable(said));
    } else {
        bool found = false;
        for (int i = bannersBefore; i < m_dialogs->banners.size(); ++i)
            found = found
                    || (m_dialogs->banners.at(i).first == kind.toInt() && m_dialogs->banners.at(i).second.startsWith(begins));
        QVERIFY2(found, qPrintable(said));
    }
}

// What the counter's own screens say while the office is away: the reprint of a bill the till
// keeps prints the till's copy (its number still to come), a reprint the office must answer
// says it is away and why (never that nothing was sold), and the sales query and the handover
// show a figure they do not know as "--", never as zero, with the link's cause.
void TestE2eOfficeWords::saidAtTheCounterWhileAway_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("how");
    for (const char *how : {"refused", "hung"})
        for (const char *asked : {"the reprint of a booked bill", "the reprint of a kept bill", "the sales query",
                                  "the handover"})
            QTest::addRow("%s, %s", asked, how) << QString::fromLatin1(asked) << QString::fromLatin1(how);
}

void TestE2eOfficeWords::saidAtTheCounterWhileAway()
{
    QFETCH(QString, asked);
    QFETCH(QString, how);
    // What an earlier case kept is booked first: the office holds the last bill.
    QTRY_VERIFY_WITH_TIMEOUT(PendingBills().entries(PendingBills::State::Waiting).isEmpty(), 30000);
    if (asked == QLatin1String("the reprint of a booked bill"))
        QVERIFY(sellAWater());
    QVERIFY(takeAway(how));
    // The link's own words for it (a connection it kept may break off rather than be refused).
    const QString cause = MainControl::unreachableMessage(QString());
    QVERIFY2(cause.startsWith(causeOf(how)), qPrintable(cause));
    const int bannersBefore = m_dialogs->banners.size();
    const auto banner = [&](int kind, const QString &begins) {
        for (int i = bannersBefore; i < m_dialogs->banners.size(); ++i)
            if (m_dialogs->banners.at(i).first == kind && m_dialogs->banners.at(i).second.startsWith(begins))
                return true;
        return false;
    };

    if (asked.startsWith(QLatin1String("the reprint"))) {
        const bool kept = asked == QLatin1String("the reprint of a kept bill");
        if (kept)
            QVERIFY(sellAWater());
        const int printedBefore = m_spooler->printed().size();
        QVERIFY(WidgetDriver::click(m_sale, "printLast"));
        if (kept) {
            QTRY_VERIFY(QTextCodec::codecForName("GBK")
                            ->toUnicode(m_spooler->printed().mid(printedBefore))
                            .contains(QStringLiteral("待上传，上传后生成")));
            QVERIFY2(banner(1, QStringLiteral("已提交打印")), qPrintable(words(bannersBefore)));
        } else {
            QVERIFY2(banner(2, QStringLiteral("无法连接后台，重打上一单需要联网：") + cause), qPrintable(words(bannersBefore)));
            QCOMPARE(m_spooler->printed().size(), printedBefore);
        }
        QVERIFY2(!words(bannersBefore).contains(QStringLiteral("登录后您还没有销售")), qPrintable(words(bannersBefore)));
        return;
    }
    if (asked == QLatin1String("the sales query")) {
        QVERIFY(WidgetDriver::click(m_sale, "querySale"));
        auto *query = m_sale->findChild<SaleReportForm *>();
        QVERIFY(query);
        QCOMPARE(WidgetDriver::textOf(query, "lblsaleamount"), QStringLiteral("--"));
        QCOMPARE(WidgetDriver::textOf(query, "lblSaleCount"), QStringLiteral("--"));
        QVERIFY2(banner(3, QStringLiteral("查询失败：") + cause), qPrintable(words(bannersBefore)));
        return;
    }
    QVERIFY(WidgetDriver::click(m_sale, "userShift"));
    auto *shift = m_sale->findChild<UserShift *>();
    QVERIFY(shift);
    for (const char *figure : {"cashAmt", "lbl_saleamt", "totalCount", "lbl_totalamt"})
        QCOMPARE(WidgetDriver::textOf(shift, figure), QStringLiteral("--"));
    QVERIFY2(banner(3, QStringLiteral("交班数据加载失败：") + cause), qPrintable(words(bannersBefore)));
}

// A member's bill settled in cash while the office is away is kept and printed at once: its
// slip says her balance and points follow once it is booked, never a figure the till does not
// know. The cashier is told once that bills wait, and again only when their count changes.
void TestE2eOfficeWords::aKeptMembersSlipAndTheWaitingNotice()
{
    // A bill while the office answers: the till keeps the print settings it was given then.
    QVERIFY(sellAWater());
    QTRY_VERIFY(!m_spooler->printed().isEmpty());

    QVERIFY(takeAway(QStringLiteral("hung")));
    const int printedBefore = m_spooler->printed().size();
    enterMember(m_sale, ZhaoXue);
    QTRY_COMPARE(WidgetDriver::textOf(m_sale, "lbl_balance"), QStringLiteral("离线"));
    QVERIFY(sellAWater());
    const auto slip = [&] {
        return QTextCodec::codecForName("GBK")->toUnicode(m_spooler->printed().mid(printedBefore));
    };
    QTRY_VERIFY(slip().contains(QStringLiteral("待上传，上传后生成")));
    QVERIFY2(slip().contains(QStringLiteral("实时余额：上传后更新")), qPrintable(slip()));
    QVERIFY2(slip().contains(QStringLiteral("剩余积分：上传后更新")), qPrintable(slip()));
    QVERIFY2(!slip().contains(QStringLiteral("实时余额：0.00")), qPrintable(slip()));

    // A second bill; then the office answers and both go, said in the colour of success. What
    // waited was said in a warning's, once for each count at the most.
    QVERIFY(sellAWater());
    QVERIFY(bringBack());
    QTRY_VERIFY_WITH_TIMEOUT(m_dialogs->hasBanner(1, QStringLiteral("已补传2张销售单")), 30000);
    QStringList told;
    for (const auto &banner : m_dialogs->banners) {
        if (banner.second.contains(QStringLiteral("等待上传"))) {
            QVERIFY2(!told.contains(banner.second), qPrintable(words(0)));
            told << banner.second;
            QCOMPARE(banner.first, 2);
        }
    }
}

// A bill the office booked whose receipt never went (the till ended between the booking and the
// print): the next start offers it, with the office's number, once.
void TestE2eOfficeWords::aReceiptNeverPrintedIsOfferedOnce()
{
    QVERIFY(sellAWater());
    QTRY_VERIFY(PendingBills().entries(PendingBills::State::Waiting).isEmpty());
    const QList<PendingBills::Acknowledged> booked = PendingBills().acknowledged(AppProperty::userLoginInfo->ContactId);
    QVERIFY(!booked.isEmpty());
    const QString number = booked.last().number;
    {
        // As the ledger stands when the till ended before the print.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unprint"));
        db.setDatabaseName(PendingBills::defaultPath());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("UPDATE acknowledged SET printed = 0 WHERE client_key = '%1'").arg(booked.last().key)));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unprint"));
    m_counter.logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_dialogs->clear();
    m_dialogs->queueConfirmAnswer(1);
    const int printedBefore = m_spooler->printed().size();
    m_sale = m_counter.logIn(*m_home, QStringLiteral("store001"));
    QVERIFY(m_sale);
    QTRY_VERIFY(!m_dialogs->confirms.isEmpty());
    QVERIFY2(m_dialogs->confirms.first().contains(number) && m_dialogs->confirms.first().contains(QStringLiteral("小票未打印")),
             qPrintable(m_dialogs->confirms.first()));
    QTRY_VERIFY(QTextCodec::codecForName("GBK")->toUnicode(m_spooler->printed().mid(printedBefore)).contains(number));
    // Once: the next start asks nothing.
    m_counter.logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_dialogs->clear();
    m_sale = m_counter.logIn(*m_home, QStringLiteral("store001"));
    QVERIFY(m_sale);
    QTRY_VERIFY(PendingBills().unprintedSales(AppProperty::userLoginInfo->ContactId).isEmpty());
    QVERIFY2(m_dialogs->confirms.isEmpty(), qPrintable(m_dialogs->confirms.join(QLatin1Char('|'))));
}

// The server ends under the connection the till kept to it (plain http), the cashier saving a
// bill: the bill is kept, and the words say the office does not answer, never that a
// connection broke off in the middle of an answer that never began.
void TestE2eOfficeWords::aBillSavedAsItsServerEndsIsKeptInTrueWords()
{
    QVERIFY(sellAWater());
    QTRY_VERIFY(PendingBills().entries(PendingBills::State::Waiting).isEmpty());
    const int bannersBefore = m_dialogs->banners.size();
    QVERIFY(m_server->kill());
    QVERIFY(sellAWater());
    QCOMPARE(PendingBills().entries(PendingBills::State::Waiting).size(), 1);
    // Whether the save or a poll met the ended server first, the cause is one.
    const QString said = words(bannersBefore);
    QVERIFY2(!said.contains(QStringLiteral("连接中断")), qPrintable(said));
    auto *line = WidgetDriver::findIn<QLabel>(m_sale, "offlineBanner");
    QTRY_VERIFY(line->isVisible());
    QVERIFY2(line->text().startsWith(QStringLiteral("当前为离线状态：无法连接后台服务（")), qPrintable(line->text()));
}

// The first member's bill of a till's first login, the office there, settled as soon as she is
// named: her stored value is proposed, as on every later bill, never cash alone as while the
// office is away.
void TestE2eOfficeWords::aFreshTillsFirstMemberBillOffersHerStoredValue()
{
    enterMember(m_sale, ZhaoXue);
    SellingCounter::scan(Water);
    QVERIFY(WidgetDriver::click(m_sale, "checkoutButton"));
    QPointer<Checkout> dialog = m_sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QCOMPARE(WidgetDriver::textOf(dialog, "txPayType1Title"), QStringLiteral("储值卡"));
}

std::unique_ptr<ServerProcess> TestE2eOfficeWords::linkServer(bool secure)
{
    if (!m_linkDir) {
        m_linkDir.reset(new QTemporaryDir);
        m_linkBooks = ServerProcess::demoBooks(m_linkDir->path(), QStringLiteral("books"));
        m_pin = ServerProcess::makeCertificate(m_linkDir->path());
    }
    if (m_linkBooks.isEmpty() || (secure && m_pin.isEmpty()))
        return nullptr;
    QStringList arguments = ServerProcess::servingArguments(m_linkBooks, m_linkDir->filePath(QStringLiteral("data")))
                            << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
    if (secure)
        arguments << QStringLiteral("--cert") << m_linkDir->filePath(QStringLiteral("cert.pem")) << QStringLiteral("--key")
                  << m_linkDir->filePath(QStringLiteral("key.pem"));
    std::unique_ptr<ServerProcess> server(new ServerProcess(arguments, m_linkDir->filePath(QStringLiteral("server.log"))));
    if (!server->waitListening())
        return nullptr;
    return server;
}

OfficeLink::Settings TestE2eOfficeWords::linkSettings(const QString &url) const
{
    OfficeLink::Settings settings;
    settings.url = url;
    settings.certSha256 = url.startsWith(QLatin1String("https")) ? m_pin : QString();
    settings.timeoutMs = 3000;
    settings.probeEveryMs = 250;
    return settings;
}

namespace {

QString loginParams()
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"UserName", "store001"},
                                                       {"Password", "888888"},
                                                       {"LoginType", 1},
                                                       {"ContactId", ""},
                                                       {"BossLoginName", ""},
                                                       {wire::DeviceKeyKey, "words-link"}})
                                 .toJson(QJsonDocument::Compact));
}

bool answered(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().contains(QLatin1String(wire::SuccessKey));
}

QString pollOf(OfficeLink &link)
{
    return link.post(wire::request::GetLastDownloadTime, QString());
}

} // namespace

// How the office is away, as the link names it, over plain http and over TLS, on a new
// connection and on one kept from the request before: a peer that closes before a byte of the
// answer (a relay or a balancer whose server is gone) and a server that refuses (ended) are
// an office that does not answer, in the same words; a server that hangs is a time-out. Never
// a connection broken off, nor the encryption, nor the certificate.
void TestE2eOfficeWords::theLinkNamesHowTheOfficeIsAway_data()
{
    QTest::addColumn<bool>("secure");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("how");
    for (bool secure : {false, true})
        for (bool kept : {false, true})
            for (const char *how : {"closed before a byte", "hung", "refused"})
                QTest::addRow("%s, %s, %s", secure ? "TLS" : "plain", kept ? "kept" : "new", how)
                    << secure << kept << QString::fromLatin1(how);
}

void TestE2eOfficeWords::theLinkNamesHowTheOfficeIsAway()
{
    QFETCH(bool, secure);
    QFETCH(bool, kept);
    QFETCH(QString, how);
    std::unique_ptr<ServerProcess> server = linkServer(secure);
    QVERIFY(server);
    const bool closes = how == QLatin1String("closed before a byte");
    RelayOnThread relay(server->port(), 0);
    QVERIFY(relay.port());
    const QString url = closes ? QStringLiteral("%1://127.0.0.1:%2").arg(secure ? "https" : "http").arg(relay.port())
                               : server->url(secure);
    OfficeLink link(linkSettings(url));
    // A login goes on a connection the link keeps for the next request.
    QVERIFY(answered(link.post(wire::requestOf(StandIn::Login), loginParams())));
    OfficeLink fresh(linkSettings(url));
    OfficeLink &asked = kept ? link : fresh;

    bool stopped = false;
    if (closes)
        relay->setSevered(true);
    else if (how == QLatin1String("hung"))
        stopped = server->freeze();
    else
        QVERIFY(server->kill());
    const QString text = pollOf(asked);
    const QString why = asked.whyUnreachable();
    if (stopped)
        ::kill(pid_t(server->processId()), SIGCONT);
    QCOMPARE(text, QString());
    QVERIFY(!asked.reachable());
    if (how == QLatin1String("hung"))
        QVERIFY2(why.startsWith(QStringLiteral("连接后台超时（")), qPrintable(why));
    else
        QVERIFY2(why.startsWith(QStringLiteral("无法连接后台服务（")) && why.contains(QStringLiteral("无应答")), qPrintable(why));
    for (const QString &wrong : {QStringLiteral("连接中断"), QStringLiteral("加密"), QStringLiteral("证书")})
        QVERIFY2(!why.contains(wrong), qPrintable(why));
}

// A kept connection the office let go of as the next request left (closed idle, restarted)
// fails no request the office takes twice as once: a poll, a document under its key go again
// on a new connection and are answered. A document without its key is never sent twice: it
// is not answered, in the words of an office that does not answer.
void TestE2eOfficeWords::aConnectionLetGoAsTheRequestLeftLosesNothing_data()
{
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("asked");
    for (bool secure : {false, true})
        for (const char *asked : {"a poll", "a document under its key", "a document without its key"})
            QTest::addRow("%s, %s", secure ? "TLS" : "plain", asked) << secure << QString::fromLatin1(asked);
}

void TestE2eOfficeWords::aConnectionLetGoAsTheRequestLeftLosesNothing()
{
    QFETCH(bool, secure);
    QFETCH(QString, asked);
    std::unique_ptr<ServerProcess> server = linkServer(secure);
    QVERIFY(server);
    RelayOnThread relay(server->port(), 0);
    QVERIFY(relay.port());
    OfficeLink link(linkSettings(QStringLiteral("%1://127.0.0.1:%2").arg(secure ? "https" : "http").arg(relay.port())));
    QVERIFY(answered(link.post(wire::requestOf(StandIn::Login), loginParams())));
    // The login's kept connection alone is let go: a question of the office's health the link
    // asked while a slow login was under way, cut too, would be an office that does not answer.
    QTRY_VERIFY_WITH_TIMEOUT(relay->openConnections() <= 1, 30000);
    relay->dropOpenConnections();
    QString text;
    if (asked == QLatin1String("a poll")) {
        text = pollOf(link);
    } else {
        QJsonObject bill{{QStringLiteral("SaleDetail"), QJsonArray()}};
        if (asked == QLatin1String("a document under its key"))
            bill.insert(QLatin1String(wire::BillKey), QStringLiteral("words-kept-connection"));
        text = link.post(QLatin1String(wire::SaleDocument.service), QLatin1String(wire::SaleDocument.method),
                         QString::fromUtf8(QJsonDocument(bill).toJson(QJsonDocument::Compact)),
                         QLatin1String(wire::SaleDocument.route));
    }
    if (asked == QLatin1String("a document without its key")) {
        QCOMPARE(text, QString());
        const QString why = link.whyUnreachable();
        QVERIFY2(why.startsWith(QStringLiteral("无法连接后台服务（")) && why.contains(QStringLiteral("无应答")), qPrintable(why));
        return;
    }
    QVERIFY2(answered(text), qPrintable(text));
    QVERIFY(link.reachable());
}

QTEST_MAIN(TestE2eOfficeWords)
#include "tst_e2e_office_words.moc"
