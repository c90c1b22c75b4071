// One sale on a counter with the customer's monitor, end to end through the real windows
// on the embedded back office (store001): the welcome page on the second monitor, two scans
// drawn on the sale screen while the cashier keeps scanning, the amount due at checkout,
// the farewell after cash, the welcome page again and then the advertising. With
// CASHIER_SHOTS_DIR set, both monitors are saved as pictures at each step.
#include "AppProperty.h"
#include "AuxiliaryScreen/OtherScreenForm.h"
#include "AuxiliaryScreen/SaleInfo.h"
#include "AuxiliaryScreen/adpic.h"
#include "AuxiliaryScreen/goodbye.h"
#include "AuxiliaryScreen/settlement.h"
#include "CounterFixture.h"
#include "PrintFixture.h"
#include "Print/Print.h"
#include "Sale/Checkout.h"
#include "Sale/Sale.h"
#include "Seams.h"
#include "WidgetDriver.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

template <>
struct TestSeam<SaleInfo>
{
    static settlement *due(const SaleInfo &s) { return s.settlementPanel; }
    static goodbye *farewell(const SaleInfo &s) { return s.farewellPanel; }
};

template <>
struct TestSeam<OtherScreenForm>
{
    static adpic *pictures(const OtherScreenForm &host) { return host.picturePlayer; }
    static void welcomeTimeout(OtherScreenForm &host) { host.slot_playAD(); }
};

namespace {

OtherScreenForm *hostOnScreen()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *host = qobject_cast<OtherScreenForm *>(top))
            return host;
    return nullptr;
}

// The sale screen on the host while one is up (a finished one may wait for its deletion).
SaleInfo *saleScreen(OtherScreenForm *host)
{
    if (!host || !host->saleScreenShown)
        return nullptr;
    const QList<SaleInfo *> screens = host->findChildren<SaleInfo *>(QString(), Qt::FindDirectChildrenOnly);
    return screens.isEmpty() ? nullptr : screens.last();
}

// An advertising picture for the default folder, which nothing in the program fills.
void writeAdvert(const QString &folder)
{
    QDir().mkpath(folder);
    QImage picture(1024, 768, QImage::Format_RGB32);
    picture.fill(QColor("#1f6fb2"));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(72);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("春季新品 八折起"));
    painter.end();
    picture.save(folder + QStringLiteral("/spring.png"));
}

} // namespace

class TestE2eDisplay : public QObject
{
    Q_OBJECT
private slots:
    void saleOnTheCustomerDisplay();
    void billTakenBackOnTheCustomerDisplay();
    void parkedBillLeavesTheDisplay_data();
    void parkedBillLeavesTheDisplay();

private:
    void shot(const QString &name, QWidget *window) const;
    QString m_shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
};

void TestE2eDisplay::shot(const QString &name, QWidget *window) const
{
    if (!m_shots.isEmpty() && window)
        window->grab().save(m_shots + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void TestE2eDisplay::saleOnTheCustomerDisplay()
{
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    writeAdvert(till.home.filePath("AD/pic"));
    TestSeam<CounterScreens>::setTwo();

    Sale *sale = till.logIn("store001", 0);
    QVERIFY(sale);
    QPointer<OtherScreenForm> host = hostOnScreen();
    QVERIFY(host);
    QVERIFY(host->isVisible());
    QVERIFY(!saleScreen(host));
    QVERIFY(host->welcomeTimer->isActive());
    shot(QStringLiteral("1_welcome"), host);

    // Two scans: the lines and the total on the customer's side, the cashier still scanning.
    till.scan("6901234567892");   // cola 3.00
    till.scan("6902345678903");   // water 2.00
    SaleInfo *screen = saleScreen(host);
    QVERIFY(screen);
    QVERIFY(screen->isVisible());
    auto *lines = screen->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QCOMPARE(lines->rowCount(), 2);
    QCOMPARE(lines->item(0, 4)->text(), QStringLiteral("3.00"));
    QCOMPARE(lines->item(1, 4)->text(), QStringLiteral("2.00"));
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("totalLabel"))->text(), QStringLiteral("\uFFE55.00"));
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QStringLiteral("2"));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("scanBarcode"));
    QCOMPARE(QApplication::activeWindow(), sale);
    shot(QStringLiteral("2_sale_counter"), sale);
    shot(QStringLiteral("2_sale_customer"), host);

    // Checkout: the amount due.
    QVERIFY(WidgetDriver::click(sale, "checkoutButton"));
    QPointer<Checkout> dialog = sale->findChild<Checkout *>();
    QVERIFY(dialog);
    QCOMPARE(saleScreen(host), screen);
    settlement *due = TestSeam<SaleInfo>::due(*screen);
    QVERIFY(due);
    QVERIFY(due->isVisible());
    shot(QStringLiteral("3_checkout_counter"), sale);
    shot(QStringLiteral("3_checkout_customer"), host);

    // Cash: the farewell, then the welcome page.
    auto *cash = WidgetDriver::findIn<QLineEdit>(dialog, "txPayType1");
    QTest::keyClicks(cash, "20");
    QTest::keyClick(dialog, Qt::Key_Return);
    QVERIFY(WidgetDriver::waitFor([&] { return !dialog; }, 10000));
    QPointer<SaleInfo> farewellScreen = saleScreen(host);
    QVERIFY(farewellScreen);
    QPointer<goodbye> farewell = TestSeam<SaleInfo>::farewell(*farewellScreen);
    QVERIFY(farewell);
    QVERIFY(farewell->isVisible());
    shot(QStringLiteral("4_farewell"), host);
    QTRY_VERIFY_WITH_TIMEOUT(!farewellScreen, 5000);
    QVERIFY(!farewell);
    QVERIFY(!saleScreen(host));
    QVERIFY(host->welcomeTimer->isActive());
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("scanBarcode"));
    shot(QStringLiteral("5_welcome_again"), host);

    // Its time is up: the advertising.
    TestSeam<OtherScreenForm>::welcomeTimeout(*host);
    QVERIFY(host->adPlaying);
    adpic *pictures = TestSeam<OtherScreenForm>::pictures(*host);
    QVERIFY(pictures);
    QVERIFY(pictures->isVisible());
    // The picture comes in by one of its transitions.
    const auto advertShown = [&] {
        const QColor middle = host->grab().toImage().pixelColor(host->width() / 2, host->height() / 2);
        return middle.blue() > 150 && middle.red() < 70;
    };
    QTRY_VERIFY_WITH_TIMEOUT(advertShown(), 8000);
    shot(QStringLiteral("6_slideshow"), host);

    // The next scan stops it and shows the new bill.
    till.scan("6901234567892");
    QVERIFY(!TestSeam<OtherScreenForm>::pictures(*host));
    QVERIFY(saleScreen(host));

    till.logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!host);
    TestSeam<CounterScreens>::reset();
}

void TestE2eDisplay::billTakenBackOnTheCustomerDisplay()
{
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    TestSeam<CounterScreens>::setTwo();
    Sale *sale = till.logIn("store001", 0);
    QVERIFY(sale);
    QPointer<OtherScreenForm> host = hostOnScreen();
    QVERIFY(host);

    till.scan("6901234567892");   // cola 3.00
    till.scan("6902345678903");   // water 2.00
    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    // F8 hangs the bill up (the question answered yes), F9 takes it back.
    QTest::keyClick(scan, Qt::Key_F8);
    QCOMPARE(till.dialogs.confirms.size(), 1);
    QTest::keyClick(scan, Qt::Key_F9);
    const QAbstractItemModel *cart = WidgetDriver::findIn<QTableView>(sale, "selectedProduct")->model();
    QCOMPARE(cart->index(1, 1).data().toString(), QStringLiteral("6902345678903"));

    // The customer sees the bill that is being paid, not a blank one.
    SaleInfo *screen = saleScreen(host);
    QVERIFY(screen);
    auto *lines = screen->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QCOMPARE(lines->rowCount(), 2);
    QCOMPARE(lines->item(1, 4)->text(), QStringLiteral("2.00"));
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), QStringLiteral("来宾"));
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("countLabel"))->text(), QStringLiteral("2"));
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("totalLabel"))->text(), QStringLiteral("\uFFE55.00"));
    shot(QStringLiteral("7_taken_back_customer"), host);

    // Checkout shows the amount due of that bill.
    QTest::keyClick(scan, Qt::Key_Space);
    QPointer<Checkout> dialog = sale->findChild<Checkout *>();
    QVERIFY(dialog);
    settlement *due = TestSeam<SaleInfo>::due(*screen);
    QVERIFY(due);
    QCOMPARE(due->findChild<QLabel *>(QStringLiteral("totalLabel"))->text(), QStringLiteral("\uFFE55.00"));
    shot(QStringLiteral("8_taken_back_due"), host);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!dialog);

    till.logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TestSeam<CounterScreens>::reset();
}

void TestE2eDisplay::parkedBillLeavesTheDisplay_data()
{
    QTest::addColumn<QString>("member");   // card number, empty for a guest
    QTest::addColumn<QString>("shown");    // the name the customer sees while the bill is open
    QTest::newRow("guest") << QString() << QStringLiteral("来宾");
    QTest::newRow("member") << QStringLiteral("8800001") << QStringLiteral("***敏");
}

// F8 parks the bill: the customer's monitor goes back to its welcome page, and the next
// customer's first scan shows a guest's bill, not the last customer's name.
void TestE2eDisplay::parkedBillLeavesTheDisplay()
{
    QFETCH(QString, member);
    QFETCH(QString, shown);
    CounterFixture till;
    auto spooler = PrintFixture::installReceiptSpooler();
    TestSeam<CounterScreens>::setTwo();
    Sale *sale = till.logIn("store001", 0);
    QVERIFY(sale);
    QPointer<OtherScreenForm> host = hostOnScreen();
    QVERIFY(host);

    if (!member.isEmpty()) {
        auto *client = WidgetDriver::findIn<QLineEdit>(sale, "scanClient");
        client->setFocus();
        QTest::keyClicks(client, member);
        QTest::keyClick(client, Qt::Key_Return);
        QTRY_COMPARE(WidgetDriver::findIn<QWidget>(sale, "clientName")->property("text").toString(),
                     QStringLiteral("张敏"));
    }
    till.scan("6901234567892");   // cola
    QPointer<SaleInfo> screen = saleScreen(host);
    QVERIFY(screen);
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), shown);
    shot(QStringLiteral("9_before_park_") + QTest::currentDataTag(), host);

    auto *scan = WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode");
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_F8);
    QCOMPARE(till.dialogs.confirms, QStringList{QStringLiteral("确定进行挂单操作吗？")});
    QCOMPARE(WidgetDriver::findIn<QWidget>(sale, "clientName")->property("text").toString(), QStringLiteral("来宾"));
    QTRY_VERIFY(!saleScreen(host));
    QVERIFY(host->welcomeTimer->isActive());
    shot(QStringLiteral("10_after_park_") + QTest::currentDataTag(), host);

    till.scan("6902345678903");   // water, the next customer
    SaleInfo *next = saleScreen(host);
    QVERIFY(next);
    QCOMPARE(next->findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), QStringLiteral("来宾"));
    QCOMPARE(next->findChild<QTableWidget *>(QStringLiteral("tableWidget"))->rowCount(), 1);

    till.logOut();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TestSeam<CounterScreens>::reset();
}

QTEST_MAIN(TestE2eDisplay)
#include "tst_e2e_display.moc"
