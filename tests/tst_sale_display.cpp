// The selling window's side of the customer display: the message each display event
// becomes, the feed's latch (edition, monitors, host, blank bill), the sale screen opened by
// the first message and ended once by its own request, and the customer's monitor going
// away during a sale and coming back.
#include "AppProperty.h"
#include "AuxiliaryScreen/OtherScreenForm.h"
#include "AuxiliaryScreen/SaleInfo.h"
#include "AuxiliaryScreen/adpic.h"
#include "AuxiliaryScreen/settlement.h"
#include "AuxiliaryScreen/Code2D.h"
#include "Sale/Checkout.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "Sale/Sale.h"
#include "Sale/TableModelFactory.h"
#include "SaleCounter.h"
#include "ScriptedDialogs.h"
#include "Wire.h"

#include <QJsonArray>
#include <QLabel>
#include <QMovie>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>
#include <memory>

template <>
struct TestSeam<Sale>
{
    static OtherScreenForm *host(const Sale &s) { return s.otherScreenForm; }
    static SaleInfo *saleScreen(const Sale &s) { return s.saleInfo; }
    static bool feedOpen(const Sale &s) { return s.hasSecondScreen; }
    static QTimer *monitorTimer(const Sale &s) { return s.otherScreenTimer; }
    static void makeInfo(Sale &s, int type, const QJsonObject &data = {}) { s.makeInfo(type, data); }
    static void checkMonitor(Sale &s) { s.slot_checkOtherScreec(); }
};

template <>
struct TestSeam<SaleInfo>
{
    static settlement *due(const SaleInfo &s) { return s.settlementPanel; }
    static Code2D *qr(const SaleInfo &s) { return s.qrPrompt; }
};

template <>
struct TestSeam<OtherScreenForm>
{
    static adpic *pictures(const OtherScreenForm &host) { return host.picturePlayer; }
    static void welcomeTimeout(OtherScreenForm &host) { host.slot_playAD(); }
};

namespace {

using Seam = TestSeam<Sale>;
namespace CD = CustomerDisplay;

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int hostsOnScreen()
{
    int hosts = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        hosts += qobject_cast<OtherScreenForm *>(top) ? 1 : 0;
    return hosts;
}

QJsonObject cartStandIn()
{
    return QJsonObject{{"Row", 1}, {"ClientName", "来宾"}, {"TotalAmt", 3}, {"sale", QJsonArray{}}};
}

} // namespace

class TestSaleDisplay : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    // The message of each kind.
    void messages_data();
    void messages();
    void blankBill_data();
    void blankBill();
    void cartSummary();

    // Through the selling window.
    void latch_data();
    void latch();
    void firstMessageOpensTheSaleScreenTheRestGoBySignal();
    void advertisingSettingsRestartOnlyPlayingAdvertising();
    void saleScreenEndsOnceAndTheNextMessageOpensANewOne();
    void blankFirstMessageEndsTheSaleScreenAtOnce();
    void monitorGoesDuringASaleAndComesBack();
    void paymentEventsOfTheCheckoutReachTheScreen();

private:
    // A single-store counter with the given monitors, its selling window open.
    Sale *open(int monitors, const QString &isManyStores = QStringLiteral("0"));
    std::unique_ptr<SaleCounter> m_counter;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Sale> m_sale;
};

Sale *TestSaleDisplay::open(int monitors, const QString &isManyStores)
{
    m_counter.reset(new SaleCounter(isManyStores));
    m_dialogs.reset(new ScriptedDialogs);
    if (monitors == 2)
        TestSeam<CounterScreens>::setTwo();
    else
        TestSeam<CounterScreens>::set({QRect(0, 0, 1024, 768)});
    if (!SaleCounter::openSale(m_sale))
        return nullptr;
    return m_sale.get();
}

void TestSaleDisplay::cleanup()
{
    AppProperty::MainWin = nullptr;
    m_sale.reset();
    flushDeletes();
    // The host goes with the selling window.
    QCOMPARE(hostsOnScreen(), 0);
    m_dialogs.reset();
    m_counter.reset();
    AppProperty::IsManyStores = QStringLiteral("0");
}

void TestSaleDisplay::messages_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QJsonObject>("sent");

    QJsonObject cartSent = cartStandIn();
    cartSent.insert("mark", "");
    for (int kind : {int(CD::CartShown), int(CD::ProductAdded), int(CD::LineRemoved), int(CD::LineEdited), int(CD::MemberLeft), 20, -5})
        QTest::addRow("cart kind %d", kind) << kind << QJsonObject{{"type", kind}, {"Row", 7}} << cartSent;
    QTest::newRow("amounts changed: the whole-bill discount goes no further")
        << int(CD::AmountsChanged) << QJsonObject{{"distype", 1}, {"num", 5}} << cartSent;
    QJsonObject marked = cartStandIn();
    marked.insert("mark", "结算金额改变");
    QTest::newRow("amounts changed, marked") << int(CD::AmountsChanged) << QJsonObject{{"mark", "结算金额改变"}}
                                             << marked;

    QTest::newRow("bill saved") << int(CD::BillSaved) << QJsonObject{{"type", 0}, {"Remark", "checkout quit"}}
                                << QJsonObject{{"type", -1}, {"mark", "checkout quit"}};
    QTest::newRow("bill saved, no remark") << int(CD::BillSaved) << QJsonObject{}
                                           << QJsonObject{{"type", -1}, {"mark", ""}};
    QTest::newRow("member: no cart") << int(CD::MemberApplied)
                                     << QJsonObject{{"ClientName", "王小明"}, {"DiscountRate", 95}, {"ClientCode", "8801"},
                                                    {"Balance", 20}}
                                     << QJsonObject{{"type", 3}, {"ClientName", "王小明"}, {"DiscountRate", 95}, {"ID", "8801"}};
    QTest::newRow("member, numeric code") << int(CD::MemberApplied) << QJsonObject{{"ClientCode", 8801}}
                                          << QJsonObject{{"type", 3}, {"ClientName", ""}, {"DiscountRate", 0}, {"ID", "8801"}};
    QTest::newRow("cleared") << int(CD::CartCleared) << QJsonObject{} << QJsonObject{{"type", 4}};
    QTest::newRow("cleared, forced") << int(CD::CartCleared) << QJsonObject{{"type", 4}, {"force", true}}
                                     << QJsonObject{{"type", 4}, {"force", true}};
    QTest::newRow("cleared, force not a flag") << int(CD::CartCleared) << QJsonObject{{"force", 1}}
                                               << QJsonObject{{"type", 4}};
    QTest::newRow("top-up card closed") << int(CD::MemberTopUp) << QJsonObject{{"Balance", 20}, {"ps", "close"}}
                                        << QJsonObject{{"type", 5}, {"save", 0}, {"gift", 0}, {"ps", "close"}};
    QTest::newRow("top-up opened") << int(CD::MemberTopUp) << QJsonObject{{"save", 0}, {"gift", 0}}
                                   << QJsonObject{{"type", 5}, {"save", 0}, {"gift", 0}};
    QTest::newRow("top-up paid") << int(CD::MemberTopUp) << QJsonObject{{"save", 100}, {"gift", "20"}, {"state", true}}
                                 << QJsonObject{{"type", 5}, {"save", 100}, {"gift", 20}, {"state", true}};
    QTest::newRow("top-up state not a flag") << int(CD::MemberTopUp) << QJsonObject{{"state", "true"}, {"ps", QJsonValue()}}
                                             << QJsonObject{{"type", 5}, {"save", 0}, {"gift", 0}, {"state", false}};
    QTest::newRow("top-up, new member") << int(CD::MemberTopUp)
                                        << QJsonObject{{"ps", "newclient"}, {"ClientName", "李四"}, {"ClientCode", "9902"},
                                                       {"state", QJsonValue()}}
                                        << QJsonObject{{"type", 5}, {"save", 0}, {"gift", 0}, {"ps", "newclient"},
                                                       {"ClientName", "李四"}, {"ClientCode", "9902"}};
    // A bill taken back comes after its cart and is drawn as a cart message: it carries the
    // cart, not a blank bill.
    QJsonObject takenBack = cartStandIn();
    takenBack.insert("type", int(CD::BillParked));
    QTest::newRow("bill taken back") << int(CD::BillParked) << QJsonObject{{"type", 15}, {"op", "qudan"}, {"content", QJsonObject{{wire::SuccessKey, "true"}}}}
                                     << takenBack;
    for (CD::Kind kind : {CD::CheckoutOpened, CD::MobilePayEnded, CD::CheckoutClosed, CD::BillParked})
        QTest::addRow("kind %d alone", int(kind)) << int(kind) << QJsonObject{{"type", kind}, {"op", "guadan"}, {"Row", 2}}
                                             << QJsonObject{{"type", kind}};
    QTest::newRow("mobile payment, nothing saved")
        << int(CD::MobilePayStarted) << QJsonObject{{"Payway", 1}, {"Paytype", 2}, {"amt", 37.9}, {"save", 0}, {"gift", 5}}
        << QJsonObject{{"type", 9}, {"Payway", 1}, {"Paytype", 2}, {"amt", 37.9}};
    QTest::newRow("mobile payment of a top-up")
        << int(CD::MobilePayStarted) << QJsonObject{{"Payway", 2}, {"Paytype", 1}, {"amt", 100}, {"save", 100}, {"gift", 20}}
        << QJsonObject{{"type", 9}, {"Payway", 2}, {"Paytype", 1}, {"amt", 100}, {"save", 100}, {"gift", 20}};
    QTest::newRow("QR picture") << int(CD::QrPictureReady) << QJsonObject{{"Path", "/tmp/付款码.png"}}
                                << QJsonObject{{"type", 10}, {"Path", "/tmp/付款码.png"}};
    QTest::newRow("advertising settings: nothing sent") << int(CD::AdSettingsChanged) << QJsonObject{{"x", 1}}
                                                        << QJsonObject{};
}

void TestSaleDisplay::messages()
{
    QFETCH(int, type);
    QFETCH(QJsonObject, data);
    QFETCH(QJsonObject, sent);
    int cartAsked = 0;
    const QJsonObject message = CD::message(type, data, [&] {
        ++cartAsked;
        return cartStandIn();
    });
    QCOMPARE(message, sent);
    // Only the cart kinds, and a bill taken back, read the cart.
    const bool takenBack = type == CD::BillParked && data.value("op").toString() == QLatin1String("qudan");
    QCOMPARE(cartAsked, (CD::showsCart(type) && type != CD::AdSettingsChanged) || takenBack ? 1 : 0);
}

void TestSaleDisplay::blankBill_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("blank");
    QTest::newRow("guest, nothing") << "来宾" << "" << "0.00" << true;
    QTest::newRow("guest, rate 0, due empty") << "来宾" << "0" << "" << true;
    QTest::newRow("guest, rate 100 written for checkout") << "来宾" << "100" << "0.00" << false;
    QTest::newRow("guest, amount off") << "来宾" << "5" << "0.00" << false;
    QTest::newRow("guest, something due") << "来宾" << "" << "3.00" << false;
    QTest::newRow("member") << "王小明" << "" << "0.00" << false;
    QTest::newRow("guest, text in the fields reads 0") << "来宾" << "abc" << "x" << true;
}

void TestSaleDisplay::blankBill()
{
    QFETCH(QString, member);
    QFETCH(QString, discount);
    QFETCH(QString, due);
    QFETCH(bool, blank);
    QCOMPARE(CD::isBlankBill(member, discount, due), blank);
}

void TestSaleDisplay::cartSummary()
{
    QStandardItemModel cart(3, CartModelColumns::ColumnCount);
    const QStringList first{"1", "6901234567892", "可乐", "瓶", "2.000", "3.50", "90.00", "3.15", "6.30"};
    const QStringList second{"2", "", "红富士苹果", "", "1.250", "9.80", "100.00", "9.80", "12.25"};
    for (int column = 0; column < first.size(); ++column) {
        cart.setItem(0, column, new QStandardItem(first.at(column)));
        cart.setItem(1, column, new QStandardItem(second.at(column)));
    }
    cart.setItem(2, CartModelColumns::ProductName, new QStandardItem("不在单上"));
    const QJsonObject summary = CD::cartRecord(cart, 2, "来宾", "", "18.55", "3.250");
    QCOMPARE(summary.value("Row").toInt(), 2);
    QCOMPARE(summary.value("ClientName").toString(), QString("来宾"));
    QCOMPARE(summary.value("TotalAmt").toDouble(), 18.55);
    QCOMPARE(summary.value("TotalCount").toDouble(), 3.25);
    const QJsonArray lines = summary.value("sale").toArray();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).toObject(), (QJsonObject{{"Row", 0}, {"ProductName", "可乐"}, {"UnitName", "瓶"}, {"Count", 2},
                                                  {"Price", 3.5}, {"Discount", 90}, {"AfterPrice", 3.15}, {"Amt", 6.3},
                                                  {"Remark", ""}}));
    QCOMPARE(lines.at(1).toObject().value("Row").toInt(), 1);
    QCOMPARE(lines.at(1).toObject().value("UnitName").toString(), QString());
    QCOMPARE(lines.at(1).toObject().value("Amt").toDouble(), 12.25);
}

void TestSaleDisplay::latch_data()
{
    QTest::addColumn<bool>("chain");
    QTest::addColumn<int>("monitorsAtStart");
    QTest::addColumn<int>("monitorsNow");
    QTest::addColumn<bool>("watchRan");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<bool>("hostMade");
    QTest::addColumn<bool>("shown");

    QTest::newRow("two monitors from the start") << false << 2 << 2 << false << true << true << true;
    QTest::newRow("two from the start, sale under way") << false << 2 << 2 << false << false << true << true;
    QTest::newRow("chain store") << true << 2 << 2 << true << true << false << false;
    QTest::newRow("one monitor") << false << 1 << 1 << true << true << false << false;
    QTest::newRow("plugged in, not yet seen") << false << 1 << 2 << false << true << false << false;
    QTest::newRow("plugged in during a sale") << false << 1 << 2 << true << false << true << false;
    QTest::newRow("plugged in, blank bill") << false << 1 << 2 << true << true << true << true;
    QTest::newRow("taken away, not yet seen") << false << 2 << 1 << false << true << true << false;
}

void TestSaleDisplay::latch()
{
    QFETCH(bool, chain);
    QFETCH(int, monitorsAtStart);
    QFETCH(int, monitorsNow);
    QFETCH(bool, watchRan);
    QFETCH(bool, blank);
    QFETCH(bool, hostMade);
    QFETCH(bool, shown);
    Sale *sale = open(monitorsAtStart, chain ? QStringLiteral("1") : QStringLiteral("0"));
    QVERIFY(sale);
    // The watch runs in the single-store edition only.
    QCOMPARE(Seam::monitorTimer(*sale) != nullptr, !chain);
    if (monitorsNow == 2)
        TestSeam<CounterScreens>::setTwo();
    else
        TestSeam<CounterScreens>::set({QRect(0, 0, 1024, 768)});
    if (watchRan && !chain)
        Seam::checkMonitor(*sale);
    QCOMPARE(Seam::host(*sale) != nullptr, hostMade);
    QCOMPARE(hostsOnScreen(), hostMade ? 1 : 0);
    if (!blank)
        sale->findChild<QPushButton *>("clientName")->setText("王小明");
    Seam::makeInfo(*sale, CD::CheckoutOpened);
    QCOMPARE(Seam::saleScreen(*sale) != nullptr, shown);
    if (OtherScreenForm *host = Seam::host(*sale)) {
        QCOMPARE(host->saleScreenShown, shown);
        // The welcome page waits for its time unless a sale screen came over it.
        QCOMPARE(host->welcomeTimer->isActive(), !shown);
    }
}

void TestSaleDisplay::firstMessageOpensTheSaleScreenTheRestGoBySignal()
{
    Sale *sale = open(2);
    QVERIFY(sale);
    OtherScreenForm *host = Seam::host(*sale);
    QVERIFY(host);
    // On the customer's monitor, the selling window in the middle of the cashier's.
    QCOMPARE(host->pos(), QPoint(1024, 0));
    QCOMPARE(sale->pos(), QPoint((1024 - sale->width()) / 2, (768 - sale->height()) / 2));
    QCOMPARE(AppProperty::screenCount, 2);
    QVERIFY(!Seam::saleScreen(*sale));

    QSignalSpy sent(sale, &Sale::signal_infoToScreen);
    Seam::makeInfo(*sale, CD::CheckoutOpened, {{"type", 7}});
    SaleInfo *screen = Seam::saleScreen(*sale);
    QVERIFY(screen);
    QCOMPARE(screen->parentWidget(), host);
    QCOMPARE(screen->size(), host->size());
    QVERIFY(screen->isVisible());
    QVERIFY(TestSeam<SaleInfo>::due(*screen));   // the first message went straight to it
    QCOMPARE(sent.count(), 0);

    // Every change of the amount due sends the cart, marked.
    sale->findChild<QLineEdit *>("fareceAmt")->setText("12.50");
    QCOMPARE(sent.count(), 1);
    const QJsonObject cart = sent.takeFirst().at(0).toJsonObject();
    QVERIFY(!cart.contains("type"));
    QCOMPARE(cart.value("mark").toString(), QString("结算金额改变"));
    QCOMPARE(cart.value("TotalAmt").toDouble(), 12.5);
    QCOMPARE(cart.value("ClientName").toString(), QString("来宾"));
    QCOMPARE(cart.value("Row").toInt(), 0);

    // The whole-bill discount sends the cart without its own figures and without a mark.
    sale->findChild<QLineEdit *>("discountRateOrAmt")->setText("90");
    QVERIFY(sent.count() >= 1);
    const QJsonObject discounted = sent.first().at(0).toJsonObject();
    QVERIFY(!discounted.contains("distype") && !discounted.contains("num"));
    QCOMPARE(discounted.value("mark").toString(), QString());
    QCOMPARE(Seam::saleScreen(*sale), screen);
}

void TestSaleDisplay::advertisingSettingsRestartOnlyPlayingAdvertising()
{
    Sale *sale = open(2);
    QVERIFY(sale);
    OtherScreenForm *host = Seam::host(*sale);
    QSignalSpy sent(sale, &Sale::signal_infoToScreen);
    // The welcome page is still up: nothing changes.
    Seam::makeInfo(*sale, CD::AdSettingsChanged);
    QVERIFY(!TestSeam<OtherScreenForm>::pictures(*host));
    QVERIFY(!Seam::saleScreen(*sale));
    QVERIFY(host->welcomeTimer->isActive());
    // Advertising: a new player with the settings of now.
    TestSeam<OtherScreenForm>::welcomeTimeout(*host);
    QPointer<adpic> before = TestSeam<OtherScreenForm>::pictures(*host);
    QVERIFY(before);
    Seam::makeInfo(*sale, CD::AdSettingsChanged);
    QVERIFY(!before);
    QVERIFY(TestSeam<OtherScreenForm>::pictures(*host));
    QVERIFY(!Seam::saleScreen(*sale));
    QCOMPARE(sent.count(), 0);
    // A sale stops the advertising.
    Seam::makeInfo(*sale, CD::CheckoutOpened);
    QVERIFY(!TestSeam<OtherScreenForm>::pictures(*host));
    QVERIFY(!host->adPlaying);
    QVERIFY(host->saleScreenShown);
}

void TestSaleDisplay::saleScreenEndsOnceAndTheNextMessageOpensANewOne()
{
    Sale *sale = open(2);
    QVERIFY(sale);
    OtherScreenForm *host = Seam::host(*sale);
    Seam::makeInfo(*sale, CD::CheckoutOpened);
    QPointer<SaleInfo> first = Seam::saleScreen(*sale);
    QVERIFY(first);
    QSignalSpy sent(sale, &Sale::signal_infoToScreen);

    // Asked twice before it is gone (the farewell's end and a blank bill): it ends once,
    // and hears nothing from the moment it asked.
    QMetaObject::invokeMethod(first, "signal_return");
    QVERIFY(!Seam::saleScreen(*sale));
    QVERIFY(!host->saleScreenShown);
    QVERIFY(host->welcomeTimer->isActive());
    QCOMPARE(host->welcomeTimer->interval(), 10000);
    host->welcomeTimer->stop();
    QMetaObject::invokeMethod(first, "signal_return");
    QVERIFY(!host->welcomeTimer->isActive());
    QVERIFY(first);   // deleted later
    flushDeletes();
    QVERIFY(!first);

    Seam::makeInfo(*sale, CD::MemberApplied, {{"ClientName", "王小明"}});
    QPointer<SaleInfo> second = Seam::saleScreen(*sale);
    QVERIFY(second);
    QVERIFY(host->saleScreenShown);
    QVERIFY(!host->welcomeTimer->isActive());
    QCOMPARE(sent.count(), 0);
    Seam::makeInfo(*sale, CD::CheckoutOpened);
    QCOMPARE(sent.count(), 1);
}

void TestSaleDisplay::blankFirstMessageEndsTheSaleScreenAtOnce()
{
    // An empty cart's message (lines deleted, amount back to 0) asks the new sale screen to
    // end while it is being opened: it is never shown, and the welcome page comes back.
    Sale *sale = open(2);
    QVERIFY(sale);
    OtherScreenForm *host = Seam::host(*sale);
    Seam::makeInfo(*sale, CD::LineRemoved, {{"Row", 0}});
    QVERIFY(!Seam::saleScreen(*sale));
    QVERIFY(!host->saleScreenShown);
    QVERIFY(host->welcomeTimer->isActive());
    flushDeletes();
    QVERIFY(!host->findChild<SaleInfo *>());
}

void TestSaleDisplay::monitorGoesDuringASaleAndComesBack()
{
    Sale *sale = open(2);
    QVERIFY(sale);
    QPointer<OtherScreenForm> host = Seam::host(*sale);
    Seam::makeInfo(*sale, CD::CheckoutOpened);
    Seam::makeInfo(*sale, CD::MobilePayStarted, {{"Payway", 1}, {"Paytype", 1}, {"amt", 12.5}});
    QPointer<SaleInfo> screen = Seam::saleScreen(*sale);
    QPointer<settlement> due = TestSeam<SaleInfo>::due(*screen);
    QPointer<Code2D> qr = TestSeam<SaleInfo>::qr(*screen);
    QVERIFY(due && qr);
    sale->findChild<QPushButton *>("clientName")->setText("王小明");

    // The monitor goes: host, sale screen and panels with it, the feed closed.
    TestSeam<CounterScreens>::set({QRect(0, 0, 1024, 768)});
    Seam::checkMonitor(*sale);
    QVERIFY(!host);
    QVERIFY(!screen && !due && !qr);
    QVERIFY(!Seam::saleScreen(*sale));
    QVERIFY(!Seam::feedOpen(*sale));
    QCOMPARE(AppProperty::screenCount, 1);
    QCOMPARE(hostsOnScreen(), 0);
    Seam::makeInfo(*sale, CD::ProductAdded);
    Seam::makeInfo(*sale, CD::MobilePayEnded);
    QTest::qWait(0);
    flushDeletes();
    Seam::checkMonitor(*sale);
    QCOMPARE(hostsOnScreen(), 0);

    // It comes back during the same sale: the host again, nothing of the sale shown.
    TestSeam<CounterScreens>::setTwo();
    Seam::checkMonitor(*sale);
    host = Seam::host(*sale);
    QVERIFY(host);
    QCOMPARE(hostsOnScreen(), 1);
    Seam::makeInfo(*sale, CD::ProductAdded);
    QVERIFY(!Seam::saleScreen(*sale));
    QVERIFY(!Seam::feedOpen(*sale));
    // A second look makes no second host.
    Seam::checkMonitor(*sale);
    QCOMPARE(Seam::host(*sale), host.data());
    QCOMPARE(hostsOnScreen(), 1);

    // The bill is blank again (the sale ended): the feed opens.
    sale->findChild<QPushButton *>("clientName")->setText("来宾");
    Seam::makeInfo(*sale, CD::CheckoutOpened);
    QVERIFY(Seam::feedOpen(*sale));
    QVERIFY(Seam::saleScreen(*sale));
}

// The payment windows speak through the settlement dialog, whose events the selling window
// relays: the prompt to scan, the QR picture, and its end.
void TestSaleDisplay::paymentEventsOfTheCheckoutReachTheScreen()
{
    Sale *sale = open(2);
    QVERIFY(sale);
    m_counter->office.onSuccess(wire::request::QueryProductByBarCode.method,
                                QJsonArray{SaleCounter::plainProduct("p1", "1001", 24.0)});
    m_counter->office.onSuccess(wire::request::QueryProductCanPointMain.method, true);
    m_counter->office.onSuccess(wire::request::QueryProductDiscountNew.method, SaleCounter::plainRule());
    AppProperty::UserPerm = QJsonArray{AppProperty::Sale};
    SaleCounter::scan(sale, "1001");
    QVERIFY(QMetaObject::invokeMethod(sale, "on_checkoutButton_clicked"));
    AppProperty::UserPerm = QJsonArray();
    auto *checkout = sale->findChild<Checkout *>();
    QVERIFY(checkout);
    QPointer<SaleInfo> screen = Seam::saleScreen(*sale);
    QVERIFY(screen);
    QVERIFY(TestSeam<SaleInfo>::due(*screen));

    emit checkout->signal_toSale(CD::MobilePayStarted, {{"Payway", 1}, {"Paytype", 2}, {"amt", 24}});
    QPointer<Code2D> qr = TestSeam<SaleInfo>::qr(*screen);
    QVERIFY(qr);
    QVERIFY(qr->findChild<QLabel *>(QStringLiteral("code"))->movie());
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString path = m_counter->home.filePath(QStringLiteral("qr.png"));
    QVERIFY(picture.save(path));
    emit checkout->signal_toSale(CD::QrPictureReady, {{"Path", path}});
    QCOMPARE(qr->findChild<QLabel *>(QStringLiteral("code"))->pixmap(Qt::ReturnByValue).size(), QSize(150, 150));
    emit checkout->signal_toSale(CD::MobilePayEnded, {});
    QVERIFY(!qr);
    QVERIFY(screen->findChildren<Code2D *>().isEmpty());
}

QTEST_MAIN(TestSaleDisplay)
#include "tst_sale_display.moc"
