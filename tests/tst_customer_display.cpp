// The customer display on the second monitor: the host with its welcome page and
// advertising, and the sale screen with its overlays, fed the messages the selling window
// sends, through a feed that opens and ends the sale screen as the selling window does.
#include "AppProperty.h"
#include "AuxiliaryScreen/Code2D.h"
#include "AuxiliaryScreen/DisplayRules.h"
#include "AuxiliaryScreen/OtherScreenForm.h"
#include "AuxiliaryScreen/PayCode.h"
#include "AuxiliaryScreen/SaleInfo.h"
#include "AuxiliaryScreen/admov.h"
#include "AuxiliaryScreen/adpic.h"
#include "AuxiliaryScreen/goodbye.h"
#include "AuxiliaryScreen/settlement.h"
#include "AuxiliaryScreen/topup.h"
#include "AuxiliaryScreen/topupfailed.h"
#include "Sale/SaleRules.h"
#include "Seams.h"
#include "TestHome.h"
#include "TestVideo.h"
#include "UserLoginInfo.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

template <>
struct TestSeam<OtherScreenForm>
{
    static admov *video(const OtherScreenForm &host) { return host.videoPlayer; }
    static adpic *pictures(const OtherScreenForm &host) { return host.picturePlayer; }
    static void welcomeTimeout(OtherScreenForm &host) { host.slot_playAD(); }
};

template <>
struct TestSeam<SaleInfo>
{
    static settlement *due(const SaleInfo &s) { return s.settlementPanel; }
    static topup *topUp(const SaleInfo &s) { return s.topupPanel; }
    static goodbye *farewell(const SaleInfo &s) { return s.farewellPanel; }
    static Code2D *qr(const SaleInfo &s) { return s.qrPrompt; }
    static PayCode *payCode(const SaleInfo &s) { return s.payCodePrompt; }
    static topupfailed *failed(const SaleInfo &s) { return s.topupFailedNotice; }
    static QTimer *farewellTimer(const SaleInfo &s) { return s.farewellTimer; }
    static QTimer *topUpFarewellTimer(const SaleInfo &s) { return s.topupFarewellTimer; }
    static bool flags(const SaleInfo &s, const char *which)
    {
        const QByteArray name(which);
        if (name == "settlement") return s.settlementShown;
        if (name == "topup") return s.topupShown;
        if (name == "qr") return s.qrShown;
        if (name == "payCode") return s.payCodeShown;
        return s.memberMasked;
    }
    static double saving(const SaleInfo &s) { return s.discountTotal; }
    static QString qrPath(const SaleInfo &s) { return s.qrPath; }
};

template <>
struct TestSeam<topupfailed>
{
    static void fire(topupfailed &notice) { QMetaObject::invokeMethod(notice.timer, "timeout"); }
};

namespace {

const QString Yuan = QStringLiteral("\uFFE5");

void fire(QTimer *timer)
{
    QVERIFY(timer);
    QMetaObject::invokeMethod(timer, "timeout");
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString labelText(QWidget *root, const char *name)
{
    return root->findChild<QLabel *>(QLatin1String(name))->text();
}

// One cart line as the selling window sends it.
QJsonObject line(int row, const QString &name, double count, double price, double afterPrice)
{
    return QJsonObject{{"Row", row},           {"ProductName", name}, {"UnitName", "个"},
                       {"Count", count},       {"Price", price},      {"Discount", 100},
                       {"AfterPrice", afterPrice}, {"Amt", count * afterPrice}};
}

// A cart message: no "type", the summary and "mark".
QJsonObject cart(const QString &member, const QVector<QJsonObject> &lines, double count, double amount,
                 const QString &code = QString())
{
    QJsonArray sale;
    for (const QJsonObject &l : lines)
        sale.append(l);
    return QJsonObject{{"Row", lines.size()}, {"ClientName", member}, {"ClientCode", code}, {"TotalAmt", amount},
                       {"TotalCount", count}, {"sale", sale},        {"mark", ""}};
}

QJsonObject guestCart(int lines = 2)
{
    QVector<QJsonObject> rows;
    for (int i = 0; i < lines; ++i)
        rows << line(i, QStringLiteral("可乐"), 1, 3, 3);
    return cart(QStringLiteral("来宾"), rows, lines, 3.0 * lines);
}

QJsonObject typed(int type, const QJsonObject &rest = {})
{
    QJsonObject message = rest;
    message.insert(QStringLiteral("type"), type);
    return message;
}

} // namespace

// The selling window's side, as it drives the screens: the first message opens the sale
// screen over the host, the later ones go by signal, and the sale screen's request to end
// is answered for the current sale screen only, once.
class DisplayFeed : public QObject
{
    Q_OBJECT

public:
    QPointer<OtherScreenForm> host;
    QPointer<SaleInfo> saleInfo;
    int finishedCount = 0;

    void send(const QJsonObject &message)
    {
        if (!host)
            return;
        if (host->saleScreenShown) {
            emit infoToScreen(message);
            return;
        }
        if (host->adPlaying) {
            host->stopAD();
            host->adPlaying = false;
        } else {
            host->welcomeTimer->stop();
        }
        host->saleScreenShown = true;
        saleInfo = new SaleInfo(host);
        connect(this, &DisplayFeed::infoToScreen, saleInfo, &SaleInfo::loadData);
        connect(saleInfo, &SaleInfo::signal_return, this, &DisplayFeed::finished);
        saleInfo->setFixedSize(host->width(), host->height());
        saleInfo->loadData(message);
        saleInfo->show();
    }

signals:
    void infoToScreen(QJsonObject);

public slots:
    void finished()
    {
        if (sender() != saleInfo || !saleInfo)
            return;
        ++finishedCount;
        disconnect(this, nullptr, saleInfo, nullptr);
        disconnect(saleInfo, nullptr, this, nullptr);
        saleInfo->close();
        saleInfo->deleteLater();
        saleInfo = nullptr;
        if (host) {
            host->saleScreenShown = false;
            host->welcomeTimer->start(10000);
        }
    }
};

class TestCustomerDisplay : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void screenSeam();

    // Host.
    void welcomePageFillsTheSecondMonitor();
    void welcomeLogoIsDrawn_data();
    void welcomeLogoIsDrawn();
    void welcomeGivesWayToAdvertising_data();
    void welcomeGivesWayToAdvertising();
    void restartFollowsTheKindAndStopEndsEitherKind();
    void showingTheHostLeavesTheKeyboardWithTheCashier();

    // Sale screen.
    void dispatch_data();
    void dispatch();
    void cartDrawsLinesMemberAndTotals();
    void blankBillEndsTheSaleScreenUnlessAnOverlayIsUp();
    void memberMasks_data();
    void memberMasks();
    void memberAndHangUpMessagesCarryNoCart();
    void savingCountsEveryItem_data();
    void savingCountsEveryItem();
    void linesOutsideTheTableAndMissingLines();
    void columnWidths_data();
    void columnWidths();
    void clearMatrix_data();
    void clearMatrix();

    // Overlays.
    void amountDueFollowsTheCart();
    void mobilePaymentPrompts();
    void topUpPaidByQrWhileCheckoutIsOpen();
    void topUpPaymentWithoutTopUpPanelLiesOverTheAmountDue();
    void topUpSequence();
    void topUpForANewMember();
    void failedTopUp();
    void topUpWindowClosedWithoutPanel();
    void topUpOverEndsTheSaleScreenForAGuest();
    void saleEndsWithOneReturnAfterTheFarewell();
    void secondReturnBeforeDeletionIsHarmless();
    void monitorGoesWithOverlaysUp();

    void screenshots();

private:
    OtherScreenForm *makeHost();
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<OtherScreenForm> m_host;
    std::unique_ptr<DisplayFeed> m_feed;
};

void TestCustomerDisplay::init()
{
    m_home.reset(new TestHome);
    TestSeam<CounterScreens>::setTwo();
    AppProperty::userLoginInfo->ContactId = QStringLiteral("c-1");
    AppProperty::userLoginInfo->ContactName = QStringLiteral("一号店");
    AppProperty::userLoginInfo->SOBId = QStringLiteral("s-1");
    AppProperty::AppTitle = QStringLiteral("收银台");
    m_home->setStoreSettings(QJsonObject{{QStringLiteral("Fraction"), QStringLiteral("1")}});
    AppProperty::ADtype = 1;
    AppProperty::QStr_picURL = m_home->filePath(QStringLiteral("AD/pic"));
    m_feed.reset(new DisplayFeed);
}

void TestCustomerDisplay::cleanup()
{
    m_feed.reset();
    m_host.reset();
    flushDeletes();
    TestSeam<CounterScreens>::reset();
    m_home.reset();
}

OtherScreenForm *TestCustomerDisplay::makeHost()
{
    m_host.reset(new OtherScreenForm);
    m_feed->host = m_host.get();
    return m_host.get();
}

void TestCustomerDisplay::screenSeam()
{
    using Screens = CounterScreens;
    QCOMPARE(Screens::count(), 2);
    QCOMPARE(Screens::geometry(1), QRect(1024, 0, 1024, 768));
    QCOMPARE(Screens::availableGeometry(1), QRect(1024, 0, 1024, 768));
    QCOMPARE(Screens::screen(1), QGuiApplication::primaryScreen());
    QCOMPARE(Screens::geometry(2), QRect());
    QVERIFY(!Screens::screen(-1));
    QCOMPARE(SaleRules::desktopGeometry(nullptr), QRect(0, 0, 1024, 768));
    TestSeam<CounterScreens>::reset();
    QCOMPARE(Screens::count(), QGuiApplication::screens().size());
    QCOMPARE(Screens::geometry(0), QGuiApplication::primaryScreen()->geometry());
    QCOMPARE(Screens::availableGeometry(0), QGuiApplication::primaryScreen()->availableGeometry());
}

// ---- host ----

void TestCustomerDisplay::welcomePageFillsTheSecondMonitor()
{
    OtherScreenForm *host = makeHost();
    QCOMPARE(host->size(), QSize(1024, 768));
    QCOMPARE(host->findChild<QWidget *>(QStringLiteral("panel"))->pos(), QPoint(212, 184));
    QCOMPARE(labelText(host, "shopName"), QStringLiteral("一号店"));
    QCOMPARE(host->windowTitle(), QStringLiteral("收银台"));
    QVERIFY(!host->adPlaying);
    QVERIFY(!host->saleScreenShown);
    QVERIFY(host->welcomeTimer->isActive());
    QCOMPARE(host->welcomeTimer->interval(), 10000);
}

void TestCustomerDisplay::welcomeLogoIsDrawn_data()
{
    QTest::addColumn<bool>("withLogo");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("edge");
    // The store's logo is drawn round: its corners show the page.
    QTest::newRow("the store's logo") << true << QColor(200, 30, 40) << QPoint(50, 50) << QPoint(50, 6);
    // The built-in picture's ground, at two corners of the stretched picture.
    QTest::newRow("the built-in picture") << false << QColor(QStringLiteral("#f5f7fa")) << QPoint(4, 4)
                                          << QPoint(95, 95);
}

void TestCustomerDisplay::welcomeLogoIsDrawn()
{
    QFETCH(bool, withLogo);
    QFETCH(QColor, expected);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, edge);
    if (withLogo) {
        QImage logo(100, 100, QImage::Format_RGB32);
        logo.fill(expected);
        QVERIFY(logo.save(m_home->filePath(QStringLiteral("assets/c-1_logo.png"))));
    }
    OtherScreenForm *host = makeHost();
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
    const QImage drawn = host->findChild<QWidget *>(QStringLiteral("LOGO"))->grab().toImage();
    QCOMPARE(drawn.pixelColor(inside), expected);
    QCOMPARE(drawn.pixelColor(edge), expected);
}

void TestCustomerDisplay::welcomeGivesWayToAdvertising_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("pictures") << 1;
    QTest::newRow("video") << 2;
}

void TestCustomerDisplay::welcomeGivesWayToAdvertising()
{
    QFETCH(int, kind);
    AppProperty::ADtype = kind;
    AppProperty::QStr_movURL = m_home->filePath(QStringLiteral("AD/none.avi"));
    OtherScreenForm *host = makeHost();
    TestSeam<OtherScreenForm>::welcomeTimeout(*host);
    QVERIFY(host->adPlaying);
    QVERIFY(!host->welcomeTimer->isActive());
    QWidget *player = kind == 1 ? static_cast<QWidget *>(TestSeam<OtherScreenForm>::pictures(*host))
                                : static_cast<QWidget *>(TestSeam<OtherScreenForm>::video(*host));
    QVERIFY(player);
    QVERIFY(!player->isHidden());
    QCOMPARE(player->size(), host->size());
    QCOMPARE(kind == 1, TestSeam<OtherScreenForm>::video(*host) == nullptr);

    // A message opens the sale screen in place of the advertising; its end brings the
    // welcome page back, and advertising 10 s later with a new player.
    m_feed->send(guestCart());
    QVERIFY(!host->adPlaying);
    QVERIFY(!TestSeam<OtherScreenForm>::pictures(*host));
    QVERIFY(!TestSeam<OtherScreenForm>::video(*host));
    QVERIFY(host->saleScreenShown);
    m_feed->send(guestCart(0));
    QCOMPARE(m_feed->finishedCount, 1);
    QVERIFY(host->welcomeTimer->isActive());
    TestSeam<OtherScreenForm>::welcomeTimeout(*host);
    QVERIFY(kind == 1 ? TestSeam<OtherScreenForm>::pictures(*host) != nullptr
                      : TestSeam<OtherScreenForm>::video(*host) != nullptr);
}

void TestCustomerDisplay::restartFollowsTheKindAndStopEndsEitherKind()
{
    AppProperty::ADtype = 2;
    AppProperty::QStr_movURL = m_home->filePath(QStringLiteral("AD/none.avi"));
    OtherScreenForm *host = makeHost();
    TestSeam<OtherScreenForm>::welcomeTimeout(*host);
    QPointer<admov> video = TestSeam<OtherScreenForm>::video(*host);
    QVERIFY(video);
    AppProperty::ADtype = 1;
    host->playAD();
    QVERIFY(!video);
    QPointer<adpic> pictures = TestSeam<OtherScreenForm>::pictures(*host);
    QVERIFY(pictures);

    // The kind changed again without a restart: the slideshow still ends.
    AppProperty::ADtype = 2;
    host->stopAD();
    QVERIFY(!pictures);
    AppProperty::ADtype = 2;
    host->playAD();
    video = TestSeam<OtherScreenForm>::video(*host);
    AppProperty::ADtype = 1;
    host->stopAD();
    QVERIFY(!video);
    QVERIFY(host->adPlaying);
}

void TestCustomerDisplay::showingTheHostLeavesTheKeyboardWithTheCashier()
{
    QWidget cashier;
    auto *layout = new QVBoxLayout(&cashier);
    auto *scan = new QLineEdit(&cashier);
    scan->setObjectName(QStringLiteral("scanBarcode"));
    layout->addWidget(scan);
    cashier.resize(400, 300);
    cashier.show();
    QApplication::setActiveWindow(&cashier);
    QVERIFY(QTest::qWaitForWindowActive(&cashier));
    scan->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), scan);
    AppProperty::MainWin = &cashier;

    OtherScreenForm *host = makeHost();
    host->showOnScreen(1);
    QVERIFY(QTest::qWaitForWindowExposed(host));
    QCOMPARE(host->pos(), QPoint(1024, 0));
    QVERIFY(host->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(host->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(host->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    m_feed->send(guestCart());
    m_feed->send(typed(7));
    m_feed->send(typed(9, {{"Payway", 1}, {"Paytype", 1}, {"amt", 6}}));
    QTest::qWait(100);
    QTRY_COMPARE(QApplication::activeWindow(), &cashier);
    QCOMPARE(QApplication::focusWidget(), scan);
    AppProperty::MainWin = nullptr;
}

// ---- sale screen ----

void TestCustomerDisplay::dispatch_data()
{
    QTest::addColumn<QJsonValue>("type");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("type missing") << QJsonValue(QJsonValue::Undefined) << "cart";
    QTest::newRow("0") << QJsonValue(0) << "cart";
    QTest::newRow("\"7\" as text") << QJsonValue("7") << "cart";
    QTest::newRow("7.5") << QJsonValue(7.5) << "cart";
    QTest::newRow("7") << QJsonValue(7) << "amount due";
    QTest::newRow("14") << QJsonValue(14) << "nothing";
    QTest::newRow("15") << QJsonValue(15) << "cart";
    QTest::newRow("20") << QJsonValue(20) << "cart";
    QTest::newRow("-5") << QJsonValue(-5) << "cart";
    QTest::newRow("-1") << QJsonValue(-1) << "farewell";
    QTest::newRow("4") << QJsonValue(4) << "cleared";
}

void TestCustomerDisplay::dispatch()
{
    QFETCH(QJsonValue, type);
    QFETCH(QString, outcome);
    makeHost();
    m_feed->send(cart(QStringLiteral("来宾"), {line(0, "可乐", 1, 3, 3)}, 1, 3));
    SaleInfo *screen = m_feed->saleInfo;
    QSignalSpy returned(screen, &SaleInfo::signal_return);

    QJsonObject message = cart(QStringLiteral("张三"), {line(0, "可乐", 2, 3, 3), line(1, "雪碧", 1, 3, 3)}, 3, 9);
    if (!type.isUndefined())
        message.insert(QStringLiteral("type"), type);
    m_feed->send(message);

    auto *table = screen->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    const bool drawn = labelText(screen, "nameLabel") == QStringLiteral("***三");
    QCOMPARE(drawn, outcome == "cart");
    QCOMPARE(table->rowCount(), outcome == "cart" ? 2 : outcome == "cleared" ? 0 : 1);
    QCOMPARE(TestSeam<SaleInfo>::due(*screen) != nullptr, outcome == "amount due");
    QCOMPARE(TestSeam<SaleInfo>::farewell(*screen) != nullptr, outcome == "farewell");
    QCOMPARE(returned.count(), outcome == "cleared" ? 1 : 0);
}

void TestCustomerDisplay::cartDrawsLinesMemberAndTotals()
{
    makeHost();
    m_feed->send(cart(QStringLiteral("来宾"),
                      {line(0, "可乐", 2, 3.5, 3.5), line(1, "苹果", 2.5, 8, 7.2)}, 4.5, 25));
    SaleInfo *screen = m_feed->saleInfo;
    auto *table = screen->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("苹果"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("个"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("2.50"));
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("7.20"));
    QCOMPARE(table->item(1, 4)->text(), QStringLiteral("18.00"));
    QCOMPARE(table->item(1, 2)->textAlignment(), int(Qt::AlignCenter));
    QCOMPARE(table->currentRow(), 1);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->rowHeight(1), 50);
    QCOMPARE(labelText(screen, "nameLabel"), QStringLiteral("来宾"));
    QCOMPARE(labelText(screen, "countLabel"), QStringLiteral("4.5"));
    QCOMPARE(labelText(screen, "totalLabel"), Yuan + "25.00");
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral(" 商品名称"));
    QCOMPARE(table->horizontalHeaderItem(4)->text(), QStringLiteral("小计(元)"));
    QCOMPARE(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // A free gift is marked as the cashier's cart marks it; other remarks add nothing.
    QJsonObject gift = line(1, "纯牛奶", 1, 3.2, 0);
    gift.insert("Remark", "【赠品】");
    QJsonObject special = line(0, "冰红茶", 1, 3, 2.5);
    special.insert("Remark", "【特价】");
    m_feed->send(cart(QStringLiteral("来宾"), {special, gift}, 2, 2.5));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("冰红茶"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("【赠品】纯牛奶"));
    QCOMPARE(table->item(1, 4)->text(), QStringLiteral("0.00"));

    // A count of more than six significant digits is shown in six.
    m_feed->send(cart(QStringLiteral("来宾"), {line(0, "米", 1234567, 1, 1)}, 1234567, 1234567));
    QCOMPARE(labelText(screen, "countLabel"), QStringLiteral("1.23457e+06"));
}

void TestCustomerDisplay::blankBillEndsTheSaleScreenUnlessAnOverlayIsUp()
{
    makeHost();
    m_feed->send(guestCart(2));
    SaleInfo *screen = m_feed->saleInfo;
    QSignalSpy returned(screen, &SaleInfo::signal_return);
    auto *table = screen->findChild<QTableWidget *>(QStringLiteral("tableWidget"));

    // With the amount due up the blank bill is drawn and handed to the panel.
    m_feed->send(typed(7));
    m_feed->send(guestCart(0));
    QCOMPARE(returned.count(), 0);
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(labelText(screen, "countLabel"), QStringLiteral("0"));
    QCOMPARE(labelText(screen, "totalLabel"), Yuan + "0.00");
    settlement *due = TestSeam<SaleInfo>::due(*screen);
    QCOMPARE(labelText(due, "totalLabel"), Yuan + "0.00");
    QCOMPARE(labelText(due, "countLabel"), QStringLiteral("0件"));

    // Without an overlay it ends the sale screen and leaves the table as it was.
    m_feed->send(guestCart(2));
    m_feed->send(typed(13));
    m_feed->send(guestCart(0));
    QCOMPARE(returned.count(), 1);
    QCOMPARE(table->rowCount(), 2);
    QVERIFY(!m_feed->saleInfo);
}

void TestCustomerDisplay::memberMasks_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("masked");
    QTest::newRow("guest") << "来宾" << "来宾" << false;
    QTest::newRow("two characters") << "张三" << "***三" << true;
    QTest::newRow("one character") << "王" << "***王" << true;
    QTest::newRow("empty") << "" << "***" << true;
}

void TestCustomerDisplay::memberMasks()
{
    QFETCH(QString, member);
    QFETCH(QString, shown);
    QFETCH(bool, masked);
    makeHost();
    m_feed->send(cart(member, {line(0, "可乐", 1, 3, 3)}, 1, 3));
    QCOMPARE(labelText(m_feed->saleInfo, "nameLabel"), shown);
    QCOMPARE(TestSeam<SaleInfo>::flags(*m_feed->saleInfo, "member"), masked);
}

void TestCustomerDisplay::memberAndHangUpMessagesCarryNoCart()
{
    makeHost();
    m_feed->send(cart(QStringLiteral("来宾"), {line(0, "可乐", 1, 3, 3)}, 1, 3));
    SaleInfo *screen = m_feed->saleInfo;
    QSignalSpy returned(screen, &SaleInfo::signal_return);
    m_feed->send(typed(3, {{"ClientName", "张三"}, {"DiscountRate", 95}, {"ID", "8001"}}));
    QCOMPARE(screen->findChild<QTableWidget *>(QStringLiteral("tableWidget"))->rowCount(), 0);
    QCOMPARE(labelText(screen, "nameLabel"), QStringLiteral("***三"));
    QCOMPARE(labelText(screen, "countLabel"), QStringLiteral("0"));
    QCOMPARE(labelText(screen, "totalLabel"), Yuan + "0.00");

    // Bill hung up: "***", and a cart-cleared message then changes nothing.
    m_feed->send(typed(15));
    QCOMPARE(labelText(screen, "nameLabel"), QStringLiteral("***"));
    m_feed->send(typed(4));
    QCOMPARE(returned.count(), 0);
    QVERIFY(m_feed->saleInfo);
}

void TestCustomerDisplay::savingCountsEveryItem_data()
{
    QTest::addColumn<QVector<QJsonObject>>("lines");
    QTest::addColumn<double>("saving");
    QTest::addColumn<QString>("shown");
    QTest::newRow("15 cases at 2.64 off each")
        << QVector<QJsonObject>{line(0, "啤酒 整箱", 15, 48, 45.36)} << 39.6 << "39.60";
    QTest::newRow("4 iced teas on special beside one line")
        << QVector<QJsonObject>{line(0, "冰红茶", 4, 3.5, 2.5), line(1, "面包", 1, 6, 5.8)} << 4.2 << "4.20";
    QTest::newRow("two lines of several items")
        << QVector<QJsonObject>{line(0, "可乐", 3, 10, 8), line(1, "雪碧", 2, 5, 4.5)} << 7.0 << "7.00";
    QTest::newRow("weighed goods save by the weight")
        << QVector<QJsonObject>{line(0, "苹果", 0.532, 20, 18)} << 1.064 << "1.06";
    QTest::newRow("a free gift saves its whole price")
        << QVector<QJsonObject>{line(0, "纸巾", 2, 3.5, 0)} << 7.0 << "7.00";
    QTest::newRow("no saving") << QVector<QJsonObject>{line(0, "可乐", 6, 3, 3)} << 0.0 << "0.00";
}

// What the customer is told the bill saves: every item of a line, on the sale screen's
// amount-due panel.
void TestCustomerDisplay::savingCountsEveryItem()
{
    QFETCH(QVector<QJsonObject>, lines);
    QFETCH(double, saving);
    QFETCH(QString, shown);
    QJsonArray sale;
    for (const QJsonObject &l : lines)
        sale.append(l);
    QVERIFY(qAbs(DisplayRules::billSaving(sale, lines.size()) - saving) < 1e-9);

    makeHost();
    m_feed->send(cart(QStringLiteral("来宾"), lines, 1, 1));
    m_feed->send(typed(7));
    QCOMPARE(labelText(TestSeam<SaleInfo>::due(*m_feed->saleInfo), "discountLabel"), Yuan + shown);
}

void TestCustomerDisplay::linesOutsideTheTableAndMissingLines()
{
    makeHost();
    QJsonObject message = cart(QStringLiteral("来宾"), {line(0, "可乐", 1, 3, 3), line(5, "雪碧", 1, 3, 3)}, 2, 6);
    m_feed->send(message);
    auto *table = m_feed->saleInfo->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("可乐"));
    QVERIFY(!table->item(1, 0));

    // "Row" says three lines, "sale" holds one: the missing ones read as empty lines in row 0.
    message = cart(QStringLiteral("来宾"), {line(1, "雪碧", 1, 3, 3)}, 1, 3);
    message.insert(QStringLiteral("Row"), 3);
    m_feed->send(message);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("雪碧"));
    QCOMPARE(table->item(0, 0)->text(), QString());
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("0.00"));
}

void TestCustomerDisplay::columnWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QVector<int>>("columns");
    QTest::newRow("800") << 800 << QVector<int>{293, 97, 97, 146, 146};
    QTest::newRow("1024") << 1024 << QVector<int>{377, 125, 125, 188, 188};
}

void TestCustomerDisplay::columnWidths()
{
    QFETCH(int, width);
    QFETCH(QVector<int>, columns);
    TestSeam<CounterScreens>::set({QRect(0, 0, 1024, 768), QRect(1024, 0, width, 768 * width / 1024)});
    makeHost();
    m_feed->send(guestCart());
    auto *table = m_feed->saleInfo->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QCOMPARE(m_feed->saleInfo->width(), width);
    for (int column = 0; column < 5; ++column)
        QCOMPARE(table->columnWidth(column), columns.at(column));
}

void TestCustomerDisplay::clearMatrix_data()
{
    QTest::addColumn<QJsonValue>("force");
    QTest::addColumn<bool>("member");
    QTest::addColumn<bool>("amountDue");
    QTest::addColumn<bool>("topUp");
    QTest::addColumn<bool>("returns");
    QTest::addColumn<bool>("emptied");
    QTest::addColumn<bool>("topUpStays");

    const QJsonValue none(QJsonValue::Undefined);
    // force, member, amount due, top-up -> returns, table emptied, top-up panel stays
    QTest::newRow("guest") << none << false << false << false << true << true << false;
    QTest::newRow("guest, top-up") << none << false << false << true << true << true << false;
    QTest::newRow("guest, amount due") << none << false << true << false << false << false << false;
    QTest::newRow("guest, amount due, top-up") << none << false << true << true << true << true << false;
    QTest::newRow("member") << none << true << false << false << false << false << false;
    QTest::newRow("member, top-up") << none << true << false << true << false << false << true;
    QTest::newRow("member, amount due") << none << true << true << false << false << false << false;
    QTest::newRow("member, amount due, top-up") << none << true << true << true << true << true << false;
    QTest::newRow("forced, guest") << QJsonValue(true) << false << false << false << true << true << false;
    QTest::newRow("forced, guest, amount due") << QJsonValue(true) << false << true << false << false << false
                                               << false;
    QTest::newRow("forced, member") << QJsonValue(true) << true << false << false << false << true << false;
    QTest::newRow("forced, member, top-up") << QJsonValue(true) << true << false << true << false << true << true;
    QTest::newRow("forced, member, amount due") << QJsonValue(true) << true << true << false << false << true
                                                << false;
    QTest::newRow("\"true\" as text, member") << QJsonValue("true") << true << false << false << false << false
                                              << false;
    QTest::newRow("force false, guest") << QJsonValue(false) << false << false << false << true << true << false;
}

void TestCustomerDisplay::clearMatrix()
{
    QFETCH(QJsonValue, force);
    QFETCH(bool, member);
    QFETCH(bool, amountDue);
    QFETCH(bool, topUp);
    QFETCH(bool, returns);
    QFETCH(bool, emptied);
    QFETCH(bool, topUpStays);
    makeHost();
    m_feed->send(cart(member ? QStringLiteral("张三") : QStringLiteral("来宾"),
                      {line(0, "可乐", 1, 3, 3), line(1, "雪碧", 1, 3, 3)}, 2, 6, QStringLiteral("8001")));
    SaleInfo *screen = m_feed->saleInfo;
    QSignalSpy returned(screen, &SaleInfo::signal_return);
    if (amountDue)
        m_feed->send(typed(7));
    if (topUp)
        m_feed->send(typed(5, {{"save", 0}, {"gift", 0}}));
    QPointer<topup> panel = TestSeam<SaleInfo>::topUp(*screen);

    QJsonObject clear = typed(4);
    if (!force.isUndefined())
        clear.insert(QStringLiteral("force"), force);
    m_feed->send(clear);

    QCOMPARE(returned.count(), returns ? 1 : 0);
    QCOMPARE(screen->findChild<QTableWidget *>(QStringLiteral("tableWidget"))->rowCount(), emptied ? 0 : 2);
    if (topUp)
        QCOMPARE(!panel.isNull(), topUpStays);
    if (force == QJsonValue(true) && member) {
        QCOMPARE(labelText(screen, "countLabel"), QStringLiteral("数量"));
        QCOMPARE(labelText(screen, "totalLabel"), Yuan + "0.00");
        QCOMPARE(labelText(screen, "nameLabel"), QStringLiteral("***三"));
    }
}

// ---- overlays ----

void TestCustomerDisplay::amountDueFollowsTheCart()
{
    makeHost();
    m_feed->send(cart(QStringLiteral("来宾"), {line(0, "可乐", 3, 21, 19.5)}, 3, 58.5));
    SaleInfo *screen = m_feed->saleInfo;
    m_feed->send(typed(13));
    QVERIFY(!TestSeam<SaleInfo>::due(*screen));
    m_feed->send(typed(11));
    m_feed->send(typed(7));
    settlement *due = TestSeam<SaleInfo>::due(*screen);
    QVERIFY(due);
    QCOMPARE(labelText(due, "totalLabel"), Yuan + "58.50");
    QCOMPARE(labelText(due, "countLabel"), QStringLiteral("3件"));
    QCOMPARE(labelText(due, "discountLabel"), Yuan + "4.50");
    m_feed->send(typed(7));
    QCOMPARE(screen->findChildren<settlement *>().size(), 1);
    m_feed->send(cart(QStringLiteral("来宾"), {line(0, "可乐", 4, 21, 19.5)}, 4, 78));
    QCOMPARE(labelText(due, "totalLabel"), Yuan + "78.00");
    QCOMPARE(labelText(due, "countLabel"), QStringLiteral("4件"));
    QPointer<settlement> gone = due;
    m_feed->send(typed(13));
    QVERIFY(!gone);
    QVERIFY(!TestSeam<SaleInfo>::flags(*screen, "settlement"));
}

void TestCustomerDisplay::mobilePaymentPrompts()
{
    makeHost();
    m_feed->send(cart(QStringLiteral("来宾"), {line(0, "可乐", 3, 10, 8)}, 3, 24));
    SaleInfo *screen = m_feed->saleInfo;
    m_feed->send(typed(7));
    settlement *due = TestSeam<SaleInfo>::due(*screen);

    m_feed->send(typed(9, {{"Payway", 1}, {"Paytype", 2}, {"amt", 24}}));
    QPointer<Code2D> qr = TestSeam<SaleInfo>::qr(*screen);
    QVERIFY(qr);
    QCOMPARE(qr->parentWidget(), due);
    QCOMPARE(labelText(qr, "constLabel01"), QStringLiteral("您好，请使用微信扫描"));
    QCOMPARE(labelText(qr, "total"), Yuan + "24.00");
    QCOMPARE(labelText(qr, "count"), QStringLiteral("3.00件"));
    QCOMPARE(labelText(qr, "dis"), Yuan + "6.00");   // 2.00 off each of the three
    QVERIFY(qr->findChild<QLabel *>(QStringLiteral("code"))->movie());

    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString path = m_home->filePath(QStringLiteral("qr.png"));
    QVERIFY(picture.save(path));
    m_feed->send(typed(10, {{"Path", path}}));
    QCOMPARE(qr->findChild<QLabel *>(QStringLiteral("code"))->pixmap(Qt::ReturnByValue).size(), QSize(150, 150));

    // The other kind replaces it; the first kind again starts with the picture.
    m_feed->send(typed(9, {{"Payway", 2}, {"Paytype", 1}, {"amt", 24}}));
    QVERIFY(!qr);
    QPointer<PayCode> payCode = TestSeam<SaleInfo>::payCode(*screen);
    QVERIFY(payCode);
    m_feed->send(typed(9, {{"Payway", 1}, {"Paytype", 1}, {"amt", 24}}));
    QVERIFY(!payCode);
    qr = TestSeam<SaleInfo>::qr(*screen);
    QVERIFY(!qr->findChild<QLabel *>(QStringLiteral("code"))->movie());
    QCOMPARE(qr->findChild<QLabel *>(QStringLiteral("code"))->pixmap(Qt::ReturnByValue).size(), QSize(150, 150));

    // The same kind again replaces the prompt that is up: none is left behind after type 11.
    m_feed->send(typed(9, {{"Payway", 1}, {"Paytype", 2}, {"amt", 24}}));
    QVERIFY(!qr);
    qr = TestSeam<SaleInfo>::qr(*screen);
    m_feed->send(typed(11));
    QVERIFY(!qr);
    QVERIFY(screen->findChildren<Code2D *>().isEmpty());
    QVERIFY(TestSeam<SaleInfo>::due(*screen));
    m_feed->send(typed(11));

    // Without the amount due the prompt lies over the sale screen.
    m_feed->send(typed(13));
    m_feed->send(typed(9, {{"Payway", 2}, {"Paytype", 1}, {"amt", 24}}));
    QCOMPARE(TestSeam<SaleInfo>::payCode(*screen)->parentWidget(), screen);
}

void TestCustomerDisplay::topUpPaidByQrWhileCheckoutIsOpen()
{
    makeHost();
    m_feed->send(cart(QStringLiteral("张三"), {line(0, "可乐", 3, 10, 8)}, 3, 24, QStringLiteral("62220001")));
    SaleInfo *screen = m_feed->saleInfo;
    m_feed->send(typed(7));
    m_feed->send(typed(5, {{"save", 0}, {"gift", 0}}));
    topup *details = TestSeam<SaleInfo>::topUp(*screen);
    m_feed->send(typed(9, {{"Payway", 1}, {"Paytype", 1}, {"amt", 100}, {"save", 100}, {"gift", 20}}));
    Code2D *qr = TestSeam<SaleInfo>::qr(*screen);
    QCOMPARE(qr->parentWidget(), details);
    QCOMPARE(labelText(qr, "count"), QStringLiteral("1.00件"));
    QCOMPARE(labelText(qr, "total"), Yuan + "100.00");
    QCOMPARE(labelText(qr, "dis"), Yuan + "20.00");
}

void TestCustomerDisplay::topUpPaymentWithoutTopUpPanelLiesOverTheAmountDue()
{
    makeHost();
    m_feed->send(cart(QStringLiteral("张三"), {line(0, "可乐", 3, 10, 8)}, 3, 24));
    SaleInfo *screen = m_feed->saleInfo;
    m_feed->send(typed(7));
    m_feed->send(typed(9, {{"Payway", 2}, {"Paytype", 1}, {"amt", 100}, {"save", 100}, {"gift", 20}}));
    PayCode *payCode = TestSeam<SaleInfo>::payCode(*screen);
    QVERIFY(payCode);
    QCOMPARE(payCode->parentWidget(), TestSeam<SaleInfo>::due(*screen));
    QVERIFY(!payCode->isHidden());
}

void TestCustomerDisplay::topUpSequence()
{
    makeHost();
    m_feed->send(cart(QStringLiteral("王小明"), {line(0, "可乐", 1, 3, 3)}, 1, 3, QStringLiteral("6222020200112233")));
    SaleInfo *screen = m_feed->saleInfo;
    QSignalSpy returned(screen, &SaleInfo::signal_return);
    m_feed->send(typed(5, {{"save", 0}, {"gift", 0}}));
    QPointer<topup> details = TestSeam<SaleInfo>::topUp(*screen);
    QVERIFY(details);
    QCOMPARE(labelText(details, "nameLabel"), QStringLiteral("**明"));
    QCOMPARE(labelText(details, "noLabel"), QStringLiteral("************2233"));
    m_feed->send(typed(5, {{"save", 100}, {"gift", 20}}));
    QCOMPARE(TestSeam<SaleInfo>::topUp(*screen), details.data());
    QCOMPARE(labelText(details, "cash"), Yuan + "100.00");
    QCOMPARE(labelText(details, "giftLabel"), Yuan + "20.00");

    m_feed->send(typed(9, {{"Payway", 1}, {"Paytype", 1}, {"amt", 100}, {"save", 100}, {"gift", 20}}));
    QPointer<Code2D> qr = TestSeam<SaleInfo>::qr(*screen);
    QCOMPARE(qr->parentWidget(), screen);
    m_feed->send(typed(5, {{"save", 100}, {"gift", 20}, {"state", true}}));
    flushDeletes();
    QVERIFY(!details);
    QVERIFY(!qr);
    QPointer<goodbye> farewell = TestSeam<SaleInfo>::farewell(*screen);
    QCOMPARE(labelText(farewell, "constLabel01"), QStringLiteral("充值成功"));
    QTimer *timer = TestSeam<SaleInfo>::topUpFarewellTimer(*screen);
    QCOMPARE(timer->interval(), 3000);
    fire(timer);
    flushDeletes();
    QVERIFY(!farewell);
    QCOMPARE(returned.count(), 0);
    QVERIFY(m_feed->saleInfo);
}

void TestCustomerDisplay::topUpForANewMember()
{
    makeHost();
    m_feed->send(guestCart());
    SaleInfo *screen = m_feed->saleInfo;
    const QJsonObject newMember{{"save", 50}, {"gift", 5}, {"ps", "newclient"}, {"ClientName", "赵六六"},
                                {"ClientCode", "13800001234"}};
    m_feed->send(typed(5, newMember));
    topup *details = TestSeam<SaleInfo>::topUp(*screen);
    QCOMPARE(labelText(details, "nameLabel"), QStringLiteral("**六"));
    QCOMPARE(labelText(details, "noLabel"), QStringLiteral("*******1234"));
    QJsonObject update = newMember;
    update.insert(QStringLiteral("ClientName"), QStringLiteral("钱七"));
    m_feed->send(typed(5, update));
    QCOMPARE(labelText(details, "nameLabel"), QStringLiteral("*七"));
}

void TestCustomerDisplay::failedTopUp()
{
    makeHost();
    m_feed->send(cart(QStringLiteral("张三"), {line(0, "可乐", 1, 3, 3)}, 1, 3));
    SaleInfo *screen = m_feed->saleInfo;
    m_feed->send(typed(5, {{"save", 100}, {"gift", 0}}));
    QPointer<topup> details = TestSeam<SaleInfo>::topUp(*screen);
    // A "state" that is not a boolean counts as a failure.
    m_feed->send(typed(5, {{"save", 100}, {"gift", 0}, {"state", "true"}}));
    QVERIFY(!details);
    QPointer<topupfailed> notice = TestSeam<SaleInfo>::failed(*screen);
    QVERIFY(notice);
    QVERIFY(!notice->isHidden());
    TestSeam<topupfailed>::fire(*notice);
    flushDeletes();
    QVERIFY(!notice);
}

void TestCustomerDisplay::topUpWindowClosedWithoutPanel()
{
    makeHost();
    m_feed->send(cart(QStringLiteral("张三"), {line(0, "可乐", 1, 3, 3)}, 1, 3));
    SaleInfo *screen = m_feed->saleInfo;
    m_feed->send(typed(5, {{"save", 0}, {"gift", 0}, {"ps", "close"}}));
    flushDeletes();
    QVERIFY(screen->findChildren<topup *>().isEmpty());
    QVERIFY(!TestSeam<SaleInfo>::flags(*screen, "topup"));
}

void TestCustomerDisplay::topUpOverEndsTheSaleScreenForAGuest()
{
    makeHost();
    m_feed->send(guestCart());
    SaleInfo *screen = m_feed->saleInfo;
    QSignalSpy returned(screen, &SaleInfo::signal_return);
    m_feed->send(typed(5, {{"save", 30}, {"gift", 0}}));
    QPointer<topup> details = TestSeam<SaleInfo>::topUp(*screen);
    screen->slot_topupover();
    QVERIFY(!TestSeam<SaleInfo>::flags(*screen, "topup"));
    QCOMPARE(returned.count(), 1);
    flushDeletes();
    QVERIFY(!details);
}

void TestCustomerDisplay::saleEndsWithOneReturnAfterTheFarewell()
{
    OtherScreenForm *host = makeHost();
    m_feed->send(cart(QStringLiteral("来宾"), {line(0, "可乐", 3, 20, 19.5)}, 3, 58.5));
    QPointer<SaleInfo> screen = m_feed->saleInfo;
    QSignalSpy returned(screen.data(), &SaleInfo::signal_return);
    m_feed->send(typed(7));
    QPointer<settlement> due = TestSeam<SaleInfo>::due(*screen);
    m_feed->send(typed(-1, {{"mark", "备注"}}));
    QVERIFY(!due);
    QPointer<goodbye> farewell = TestSeam<SaleInfo>::farewell(*screen);
    QVERIFY(farewell);
    QCOMPARE(labelText(farewell, "constLabel01"), QStringLiteral("支付成功"));
    QPointer<QTimer> timer = TestSeam<SaleInfo>::farewellTimer(*screen);
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(returned.count(), 0);
    fire(timer);
    QCOMPARE(returned.count(), 1);
    QCOMPARE(m_feed->finishedCount, 1);
    flushDeletes();
    QVERIFY(!timer);
    QVERIFY(!farewell);
    QVERIFY(!screen);
    QVERIFY(!host->saleScreenShown);
    QVERIFY(host->welcomeTimer->isActive());
    QCOMPARE(host->welcomeTimer->interval(), 10000);

    // The next message opens a new sale screen.
    m_feed->send(guestCart());
    QVERIFY(m_feed->saleInfo);
    QVERIFY(m_feed->saleInfo != screen);
}

void TestCustomerDisplay::secondReturnBeforeDeletionIsHarmless()
{
    makeHost();
    m_feed->send(guestCart());
    QPointer<SaleInfo> first = m_feed->saleInfo;
    m_feed->send(typed(-1));
    QPointer<QTimer> timer = TestSeam<SaleInfo>::farewellTimer(*first);
    // A blank bill and the farewell both ask to end the same sale screen before it goes.
    m_feed->send(guestCart(0));
    QCOMPARE(m_feed->finishedCount, 1);
    fire(timer);
    QCOMPARE(m_feed->finishedCount, 1);
    // A sale screen opened meanwhile is not ended by the old one's request.
    m_feed->send(guestCart());
    QPointer<SaleInfo> second = m_feed->saleInfo;
    QVERIFY(second && second != first);
    if (first)
        emit first->signal_return();
    QVERIFY(m_feed->saleInfo == second);
    flushDeletes();
    QVERIFY(!first);
    QVERIFY(second);
}

void TestCustomerDisplay::monitorGoesWithOverlaysUp()
{
    makeHost();
    m_feed->send(cart(QStringLiteral("张三"), {line(0, "可乐", 1, 3, 3)}, 1, 3));
    QPointer<SaleInfo> screen = m_feed->saleInfo;
    m_feed->send(typed(7));
    m_feed->send(typed(5, {{"save", 10}, {"gift", 0}}));
    m_feed->send(typed(9, {{"Payway", 1}, {"Paytype", 1}, {"amt", 3}}));
    m_feed->send(typed(5, {{"save", 10}, {"gift", 0}, {"state", false}}));
    m_feed->send(typed(-1));
    QPointer<QTimer> farewellTimer = TestSeam<SaleInfo>::farewellTimer(*screen);
    QPointer<Code2D> qr = TestSeam<SaleInfo>::qr(*screen);

    // The monitor goes: the host is stopped and deleted with everything on it.
    m_host->stopAD();
    m_host.reset();
    QVERIFY(!screen);
    QVERIFY(!qr);
    // The farewell's timer outlives the screen and only ends itself.
    fire(farewellTimer);
    flushDeletes();
    QVERIFY(!farewellTimer);
    m_feed->send(guestCart());
    QVERIFY(!m_feed->saleInfo);

    // It comes back: a new host on its welcome page.
    OtherScreenForm *host = makeHost();
    QVERIFY(!host->saleScreenShown);
    QVERIFY(host->welcomeTimer->isActive());
}

void TestCustomerDisplay::screenshots()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("set CASHIER_SHOTS_DIR to write the pictures");
    OtherScreenForm *host = makeHost();
    host->show();
    QVERIFY(QTest::qWaitForWindowExposed(host));
    host->grab().save(dir + QStringLiteral("/display_welcome.png"));
    m_feed->send(cart(QStringLiteral("王小明"),
                      {line(0, "可口可乐 330ml", 2, 3.5, 3.5), line(1, "红富士苹果", 1.25, 9.8, 8.8),
                       line(2, "农夫山泉 550ml", 6, 2, 2), line(3, "乐事薯片 原味", 1, 7.5, 6.9)},
                      10.25, 37.9, QStringLiteral("6222020200112233")));
    host->grab().save(dir + QStringLiteral("/display_sale.png"));
    m_feed->send(typed(7));
    host->grab().save(dir + QStringLiteral("/display_amount_due.png"));
    m_feed->send(typed(9, {{"Payway", 1}, {"Paytype", 1}, {"amt", 37.9}}));
    QTest::qWait(200);
    host->grab().save(dir + QStringLiteral("/display_qr_loading.png"));
    m_feed->send(typed(11));
    m_feed->send(typed(13));
    m_feed->send(typed(5, {{"save", 100}, {"gift", 20}}));
    host->grab().save(dir + QStringLiteral("/display_topup.png"));
    m_feed->send(typed(5, {{"ps", "close"}}));
    m_feed->send(typed(-1));
    host->grab().save(dir + QStringLiteral("/display_farewell.png"));
}

QTEST_MAIN(TestCustomerDisplay)
#include "tst_customer_display.moc"
