// The customer display's panels over the sale screen: the amount due and the mobile-payment
// prompts under every "Fraction" mode, the top-up details with their masks, the farewells,
// the failed top-up notice and the QR prompt's waiting and picture.
#include "AppProperty.h"
#include "AuxiliaryScreen/Code2D.h"
#include "AuxiliaryScreen/PayCode.h"
#include "AuxiliaryScreen/goodbye.h"
#include "AuxiliaryScreen/settlement.h"
#include "AuxiliaryScreen/topup.h"
#include "AuxiliaryScreen/topupfailed.h"
#include "TestHome.h"
#include "TestSeam.h"
#include "TestVideo.h"
#include "UserLoginInfo.h"

#include <QLabel>
#include <QMovie>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

template <>
struct TestSeam<topup>
{
    static void fire(topup &panel) { QMetaObject::invokeMethod(panel.timer, "timeout"); }
    static bool timerRunning(const topup &panel) { return panel.timer->isActive(); }
    static int interval(const topup &panel) { return panel.timer->interval(); }
};

template <>
struct TestSeam<topupfailed>
{
    static void fire(topupfailed &notice) { QMetaObject::invokeMethod(notice.timer, "timeout"); }
    static bool timerRunning(const topupfailed &notice) { return notice.timer->isActive(); }
    static int interval(const topupfailed &notice) { return notice.timer->interval(); }
};

template <>
struct TestSeam<Code2D>
{
    static QMovie *loading(const Code2D &prompt) { return prompt.loading; }
};

namespace {

QString text(QWidget *root, const char *name)
{
    return root->findChild<QLabel *>(QLatin1String(name))->text();
}

const QString Yuan = QStringLiteral("\uFFE5");

} // namespace

class TestCustomerDisplayPanels : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fractionTable_data();
    void fractionTable();
    void countsAndSaving();
    void settingReadAnewOnEachUpdate();
    void overlaysFillTheirParent();

    void topUpMasks_data();
    void topUpMasks();
    void topUpSignalsOnceAfterFiveSeconds();
    void failedTopUpRepeats();
    void farewellTitles();

    void qrPromptCaptions_data();
    void qrPromptCaptions();
    void qrPromptWaitsThenShowsPicture();
    void unreadableQrPictureLeavesAreaEmpty();

    void screenshots();

private:
    void setFraction(const QString &value);
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QWidget> m_screen;
};

void TestCustomerDisplayPanels::init()
{
    m_home.reset(new TestHome);
    AppProperty::userLoginInfo->ContactId = QStringLiteral("c-1");
    AppProperty::userLoginInfo->SOBId = QStringLiteral("s-1");
    m_screen.reset(new QWidget);
    m_screen->resize(1024, 768);
}

void TestCustomerDisplayPanels::cleanup()
{
    m_screen.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_home.reset();
}

void TestCustomerDisplayPanels::setFraction(const QString &value)
{
    m_home->setStoreSettings(QJsonObject{{QStringLiteral("Fraction"), value}});
}

void TestCustomerDisplayPanels::fractionTable_data()
{
    QTest::addColumn<QString>("fraction");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("prompt");

    const double amounts[] = {12.99, 12.5, 12.49, -2.5, -12.99, 12.26, 234567.89, 2345678.9};
    struct Mode {
        QStringList settings;
        const char *panel[8];
        const char *prompt[8];
    };
    const Mode modes[] = {
        // No rounding, also for -1.
        {{"1", "-1"},
         {"12.99", "12.50", "12.49", "-2.50", "-12.99", "12.26", "234567.89", "2345678.90"},
         {"12.99", "12.50", "12.49", "-2.50", "-12.99", "12.26", "234567.89", "2345678.90"}},
        // Decimals cut, the point kept on the prompt; negatives toward zero.
        {{"2"},
         {"12.00", "12.00", "12.00", "-2.00", "-12.00", "12.00", "234567.00", "2345678.00"},
         {"12.", "12.", "12.", "-2.", "-12.", "12.", "234567.", "2345678."}},
        // One decimal cut.
        {{"3"},
         {"12.90", "12.50", "12.40", "-2.50", "-12.90", "12.20", "234567.80", "2345678.90"},
         {"12.9", "12.5", "12.4", "-2.5", "-12.9", "12.2", "234567.8", "2345678.9"}},
        // Whole yuan, halves upward (-2.5 gives -2).
        {{"4"},
         {"13.00", "13.00", "12.00", "-2.00", "-13.00", "12.00", "234568.00", "2345679.00"},
         {"13", "13", "12", "-2", "-13", "12", "234568", "2345679"}},
        // Nearest tenth.
        {{"5"},
         {"13.00", "12.50", "12.50", "-2.50", "-13.00", "12.30", "234567.90", "2345678.90"},
         {"13.0", "12.5", "12.5", "-2.5", "-13.0", "12.3", "234567.9", "2345678.9"}},
        // Anything else: six significant digits.
        {{"0", "7", "x"},
         {"12.99", "12.50", "12.49", "-2.50", "-12.99", "12.26", "234568.00", "2345680.00"},
         {"12.99", "12.5", "12.49", "-2.5", "-12.99", "12.26", "234568", "2.34568e+06"}},
    };
    for (const Mode &mode : modes)
        for (const QString &setting : mode.settings)
            for (int i = 0; i < 8; ++i)
                QTest::addRow("Fraction %s, %g", qPrintable(setting), amounts[i])
                    << setting << amounts[i] << Yuan + QLatin1String(mode.panel[i])
                    << Yuan + QLatin1String(mode.prompt[i]);
}

void TestCustomerDisplayPanels::fractionTable()
{
    QFETCH(QString, fraction);
    QFETCH(double, amount);
    QFETCH(QString, panel);
    QFETCH(QString, prompt);
    setFraction(fraction);

    settlement due(m_screen.get(), amount, 3, 4);
    QCOMPARE(text(&due, "totalLabel"), panel);
    Code2D qr(&due, QString(), 1, 3, amount, 4);
    QCOMPARE(text(&qr, "total"), prompt);
    PayCode payCode(&due, amount, 3, 4);
    QCOMPARE(text(&payCode, "total"), prompt);
}

void TestCustomerDisplayPanels::countsAndSaving()
{
    setFraction(QStringLiteral("1"));
    settlement due(m_screen.get(), 58.5, 2.5, 0);
    QCOMPARE(text(&due, "countLabel"), QStringLiteral("2.5件"));
    QCOMPARE(text(&due, "discountLabel"), Yuan + "0.00");
    due.setAmounts(58.5, 3, 4.126);
    QCOMPARE(text(&due, "countLabel"), QStringLiteral("3件"));
    // The saving is never rounded by the setting, only formatted.
    QCOMPARE(text(&due, "discountLabel"), Yuan + "4.13");

    Code2D qr(m_screen.get(), QString(), 2, 2.5, 10, 1.5);
    QCOMPARE(text(&qr, "count"), QStringLiteral("2.50件"));
    QCOMPARE(text(&qr, "dis"), Yuan + "1.50");
    PayCode payCode(m_screen.get(), 10, 3, 0);
    QCOMPARE(text(&payCode, "count"), QStringLiteral("3.00件"));
    QCOMPARE(text(&payCode, "dis"), Yuan + "0.00");
    QCOMPARE(text(&payCode, "constLabel01"), QStringLiteral("您好，请出示付款码"));
}

void TestCustomerDisplayPanels::settingReadAnewOnEachUpdate()
{
    setFraction(QStringLiteral("1"));
    settlement due(m_screen.get(), 12.99, 1, 0);
    QCOMPARE(text(&due, "totalLabel"), Yuan + "12.99");
    setFraction(QStringLiteral("2"));
    due.setAmounts(12.99, 1, 0);
    QCOMPARE(text(&due, "totalLabel"), Yuan + "12.00");
}

void TestCustomerDisplayPanels::overlaysFillTheirParent()
{
    settlement due(m_screen.get(), 1, 1, 0);
    goodbye farewell(m_screen.get());
    topupfailed failed(m_screen.get());
    Code2D qr(&due, QString(), 1, 1, 1, 0);
    PayCode payCode(&due, 1, 1, 0);
    for (QWidget *overlay : QList<QWidget *>{&due, &farewell, &failed, &qr, &payCode}) {
        QCOMPARE(overlay->size(), QSize(1024, 768));
        QCOMPARE(overlay->findChild<QWidget *>(QStringLiteral("BG"))->size(), QSize(1024, 768));
    }
    // The top-up details keep the form's height under the parent's width.
    topup details(m_screen.get(), 1, 0, QStringLiteral("张三"), QStringLiteral("1234"));
    QCOMPARE(details.size(), QSize(1024, 480));
}

void TestCustomerDisplayPanels::topUpMasks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cardNo");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("shownCardNo");
    QTest::newRow("three characters, 16 digits") << "王小明" << "6222020200112233" << "**明"
                                               << "************2233";
    QTest::newRow("one character, three digits") << "王" << "123" << "王" << "123";
    QTest::newRow("two characters, five digits") << "李四" << "12345" << "*四" << "*2345";
    QTest::newRow("nothing") << "" << "" << "" << "";
}

void TestCustomerDisplayPanels::topUpMasks()
{
    QFETCH(QString, name);
    QFETCH(QString, cardNo);
    QFETCH(QString, shownName);
    QFETCH(QString, shownCardNo);
    topup details(m_screen.get(), 100, 20, name, cardNo);
    QCOMPARE(text(&details, "nameLabel"), shownName);
    QCOMPARE(text(&details, "noLabel"), shownCardNo);
    QCOMPARE(text(&details, "cash"), Yuan + "100.00");
    QCOMPARE(text(&details, "giftLabel"), Yuan + "20.00");
}

void TestCustomerDisplayPanels::topUpSignalsOnceAfterFiveSeconds()
{
    // The top-up amounts are not rounded by the setting.
    setFraction(QStringLiteral("4"));
    topup details(m_screen.get(), 12.5, 0.5, QStringLiteral("张三"), QStringLiteral("8888"));
    QCOMPARE(text(&details, "cash"), Yuan + "12.50");
    QSignalSpy ok(&details, &topup::signal_ok);
    QCOMPARE(TestSeam<topup>::interval(details), 5000);
    QVERIFY(TestSeam<topup>::timerRunning(details));
    TestSeam<topup>::fire(details);
    QCOMPARE(ok.count(), 1);
    QVERIFY(!TestSeam<topup>::timerRunning(details));
    details.setData(50, 5, QStringLiteral("李四"), QStringLiteral("99998888"));
    QCOMPARE(text(&details, "nameLabel"), QStringLiteral("*四"));
    QCOMPARE(text(&details, "noLabel"), QStringLiteral("****8888"));
    QVERIFY(!TestSeam<topup>::timerRunning(details));
}

void TestCustomerDisplayPanels::failedTopUpRepeats()
{
    topupfailed notice(m_screen.get());
    QSignalSpy timeout(&notice, &topupfailed::signal_timeout);
    QCOMPARE(TestSeam<topupfailed>::interval(notice), 3000);
    TestSeam<topupfailed>::fire(notice);
    TestSeam<topupfailed>::fire(notice);
    QCOMPARE(timeout.count(), 2);
    QVERIFY(TestSeam<topupfailed>::timerRunning(notice));
    QCOMPARE(text(&notice, "constLabel02"), QStringLiteral("未能成功充值"));
}

void TestCustomerDisplayPanels::farewellTitles()
{
    goodbye sale(m_screen.get());
    QCOMPARE(text(&sale, "constLabel01"), QStringLiteral("支付成功"));
    QCOMPARE(text(&sale, "constLabel02"), QStringLiteral("祝您生活愉快！"));
    goodbye topUp(m_screen.get(), QStringLiteral("topup"));
    QCOMPARE(text(&topUp, "constLabel01"), QStringLiteral("充值成功"));
    goodbye empty(m_screen.get(), QString());
    QCOMPARE(text(&empty, "constLabel01"), QStringLiteral("充值成功"));
}

void TestCustomerDisplayPanels::qrPromptCaptions_data()
{
    QTest::addColumn<int>("payWay");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Alipay") << 1 << "您好，请使用支付宝扫描";
    QTest::newRow("WeChat Pay") << 2 << "您好，请使用微信扫描";
    QTest::newRow("none") << 0 << "您好，请使用微信扫描";
    QTest::newRow("other") << 7 << "您好，请使用微信扫描";
}

void TestCustomerDisplayPanels::qrPromptCaptions()
{
    QFETCH(int, payWay);
    QFETCH(QString, caption);
    Code2D qr(m_screen.get(), QString(), payWay, 1, 1, 0);
    QCOMPARE(text(&qr, "constLabel01"), caption);
}

void TestCustomerDisplayPanels::qrPromptWaitsThenShowsPicture()
{
    Code2D qr(m_screen.get(), QString(), 1, 1, 9.9, 0);
    QMovie *loading = TestSeam<Code2D>::loading(qr);
    QVERIFY(loading);
    QCOMPARE(loading->state(), QMovie::Running);
    QVERIFY(loading->frameCount() > 1);
    auto *code = qr.findChild<QLabel *>(QStringLiteral("code"));
    QCOMPARE(code->movie(), loading);

    // A 300 x 200 picture under a folder with Chinese characters, drawn 150 x 150.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QString path = m_home->filePath(QStringLiteral("二维码/付款.png"));
    QVERIFY(TestVideo::writeFileUtf8(path, png));
    qr.codePath(path);
    QVERIFY(!TestSeam<Code2D>::loading(qr));
    QVERIFY(!code->movie());
    QCOMPARE(code->pixmap(Qt::ReturnByValue).size(), QSize(150, 150));
    QCOMPARE(code->pixmap(Qt::ReturnByValue).toImage().pixelColor(75, 75), QColor(Qt::red));

    // Made with the path at once: no waiting.
    Code2D ready(m_screen.get(), path, 2, 1, 9.9, 0);
    QVERIFY(!TestSeam<Code2D>::loading(ready));
    QCOMPARE(ready.findChild<QLabel *>(QStringLiteral("code"))->pixmap(Qt::ReturnByValue).size(), QSize(150, 150));
}

void TestCustomerDisplayPanels::unreadableQrPictureLeavesAreaEmpty()
{
    Code2D qr(m_screen.get(), QString(), 1, 1, 1, 0);
    qr.codePath(m_home->filePath(QStringLiteral("missing.png")));
    auto *code = qr.findChild<QLabel *>(QStringLiteral("code"));
    QVERIFY(!code->movie());
    QVERIFY(code->pixmap(Qt::ReturnByValue).isNull());
}

void TestCustomerDisplayPanels::screenshots()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("set CASHIER_SHOTS_DIR to write the pictures");
    setFraction(QStringLiteral("1"));
    m_screen->setStyleSheet(QStringLiteral("background:#eeeeee;"));
    m_screen->show();
    auto *due = new settlement(m_screen.get(), 58.5, 3, 4);
    due->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
    m_screen->grab().save(dir + QStringLiteral("/panel_amount_due.png"));
    auto *qr = new Code2D(due, QString(), 1, 3, 58.5, 4);
    qr->show();
    QTest::qWait(300);
    m_screen->grab().save(dir + QStringLiteral("/panel_qr_loading.png"));
    delete qr;
    delete due;
    auto *details = new topup(m_screen.get(), 100, 20, QStringLiteral("王小明"), QStringLiteral("6222020200112233"));
    details->show();
    m_screen->grab().save(dir + QStringLiteral("/panel_topup.png"));
    delete details;
    auto *failed = new topupfailed(m_screen.get());
    failed->show();
    m_screen->grab().save(dir + QStringLiteral("/panel_topup_failed.png"));
    delete failed;
    auto *farewell = new goodbye(m_screen.get());
    farewell->show();
    m_screen->grab().save(dir + QStringLiteral("/panel_farewell.png"));
}

QTEST_MAIN(TestCustomerDisplayPanels)
#include "tst_customer_display_panels.moc"
