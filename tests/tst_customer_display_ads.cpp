// The advertisement players: picture fitting, the folder listing (also with Chinese names
// under the GBK locale code page), the slideshow's ticks and fade, and the video poll on a
// video the test writes itself.
#include "AppProperty.h"
#include "AuxiliaryScreen/AdFiles.h"
#include "AuxiliaryScreen/DisplayRules.h"
#include "AuxiliaryScreen/admov.h"
#include "AuxiliaryScreen/adpic.h"
#include "TestHome.h"
#include "TestSeam.h"
#include "TestVideo.h"

#include <QBuffer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMediaPlayer>
#include <QTextCodec>
#include <QTimer>
#include <QtTest>
#include <memory>

template <>
struct TestSeam<adpic>
{
    static void tick(adpic &p) { p.slot_start(); }
    static QWidget *stage(const adpic &p) { return p.stage; }
    static QLabel *label(const adpic &p) { return p.pictureLabel; }
    static int listed(const adpic &p) { return p.files.size(); }
    static void fade(adpic &p, const QString &path)
    {
        delete p.pictureLabel;
        delete p.stage;
        QWidget *panel = p.findChild<QWidget *>(QStringLiteral("BG"));
        p.stage = new QWidget(panel);
        p.stage->setGeometry(0, 0, panel->width(), panel->height());
        p.animation02(path);
    }
    static void fadeTick(adpic &p) { p.slot_Opacity(); }
    static QGraphicsOpacityEffect *effect(const adpic &p) { return p.opacityEffect; }
    static QTimer *fadeTimer(const adpic &p) { return p.fadeTimer; }
    static QTimer *slideTimer(const adpic &p) { return p.slideTimer.get(); }
};

template <>
struct TestSeam<admov>
{
    static void poll(admov &m) { m.slot_timeout(); }
    static QMediaPlayer *player(const admov &m) { return m.player; }
};

namespace {

QByteArray png(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Puts the GBK locale code page in force for one test, as start-up does under an ASCII
// home, and the previous one back afterwards.
struct LocaleCodec
{
    QTextCodec *previous = QTextCodec::codecForLocale();
    explicit LocaleCodec(const char *name) { QTextCodec::setCodecForLocale(QTextCodec::codecForName(name)); }
    ~LocaleCodec() { QTextCodec::setCodecForLocale(previous); }
};

} // namespace

class TestCustomerDisplayAds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fitting_data();
    void fitting();
    void fittingThroughThePlayer();
    void slideStarts();
    void listing_data();
    void listing();
    void chineseFolderPlaysUnderGbk();
    void emptySlideshowShowsOnlyThePanel();
    void onePictureEveryTick();
    void fadeReachesFullOpacityOnItsTenthTick();
    void videoPollRules();
    void videoPlaysAgainAfterItsEnd_data();
    void videoPlaysAgainAfterItsEnd();

    void screenshots();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QWidget> m_host;
};

void TestCustomerDisplayAds::init()
{
    m_home.reset(new TestHome);
    m_host.reset(new QWidget);
    m_host->resize(1024, 768);
}

void TestCustomerDisplayAds::cleanup()
{
    m_host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_home.reset();
}

void TestCustomerDisplayAds::fitting_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("player");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("scaled");
    const QSize screen(1024, 768);
    QTest::newRow("2000x1000") << QSize(2000, 1000) << screen << QRect(0, 128, 1024, 512) << true;
    QTest::newRow("1600x1500 overflows") << QSize(1600, 1500) << screen << QRect(0, -96, 1024, 960) << true;
    QTest::newRow("1500x2000") << QSize(1500, 2000) << screen << QRect(224, 0, 576, 768) << true;
    QTest::newRow("400x300") << QSize(400, 300) << screen << QRect(0, 0, 1024, 768) << true;
    QTest::newRow("300x400") << QSize(300, 400) << screen << QRect(224, 0, 576, 768) << true;
    QTest::newRow("600x1000 by the width ratio") << QSize(600, 1000) << screen << QRect(336, 91, 351, 585) << true;
    QTest::newRow("2000x500") << QSize(2000, 500) << screen << QRect(0, 256, 1024, 256) << true;
    QTest::newRow("1024x500 as wide") << QSize(1024, 500) << screen << QRect(0, 0, 1024, 500) << false;
    QTest::newRow("500x768 as tall") << QSize(500, 768) << screen << QRect(0, 0, 500, 768) << false;
    QTest::newRow("preview 400x300") << QSize(400, 300) << QSize(200, 120) << QRect(0, -15, 200, 150) << true;
}

void TestCustomerDisplayAds::fitting()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, player);
    QFETCH(QRect, geometry);
    QFETCH(bool, scaled);
    const DisplayRules::PictureFit fit = DisplayRules::fitPicture(picture, player);
    QCOMPARE(fit.geometry, geometry);
    QCOMPARE(fit.scaled, scaled);
}

void TestCustomerDisplayAds::fittingThroughThePlayer()
{
    const QString folder = m_home->filePath(QStringLiteral("AD/pic"));
    QVERIFY(TestVideo::writeFileUtf8(folder + QStringLiteral("/wide.png"), png(QSize(2000, 1000), Qt::green)));
    adpic player(m_host.get(), folder);
    QCOMPARE(player.size(), QSize(1024, 768));
    QLabel *label = TestSeam<adpic>::label(player);
    QVERIFY(label);
    QVERIFY(label->hasScaledContents());
    // The squeeze animates the label itself; the others leave the fitted geometry.
    if (label->geometry() != QRect(0, 0, 1024, 768))
        QCOMPARE(label->geometry(), QRect(0, 128, 1024, 512));
}

void TestCustomerDisplayAds::slideStarts()
{
    const QSize stage(1024, 768);
    QCOMPARE(DisplayRules::slideStart(0, stage, stage), QRect(0, -768, 1024, 768));
    QCOMPARE(DisplayRules::slideStart(1, stage, stage), QRect(0, 1536, 1024, 768));
    QCOMPARE(DisplayRules::slideStart(2, stage, stage), QRect(-1024, 0, 1024, 768));
    QCOMPARE(DisplayRules::slideStart(3, stage, stage), QRect(2048, 0, 1024, 768));
}

void TestCustomerDisplayAds::listing_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::newRow("UTF-8") << QByteArray("UTF-8");
    QTest::newRow("GBK") << QByteArray("cp936");
}

void TestCustomerDisplayAds::listing()
{
    QFETCH(QByteArray, codec);
    const QString folder = m_home->filePath(QStringLiteral("广告/春节"));
    const QByteArray picture = png(QSize(4, 4), Qt::red);
    for (const char *name : {"b.PNG", "a.jpg", "c.jpeg", "d.gif", "E.bmp", ".hidden.png", "年货.png", "Z.Jpg",
                             "readme.txt"})
        QVERIFY(TestVideo::writeFileUtf8(folder + QLatin1Char('/') + QString::fromUtf8(name), picture));
    QVERIFY(TestVideo::makeFolderUtf8(folder + QStringLiteral("/folder.png")));

    LocaleCodec locale(codec.constData());
    QStringList names;
    for (const AdFiles::Entry &entry : AdFiles::listPictures(folder))
        names << entry.name;
    // Every kind of entry named like a picture, letter case ignored in names and order.
    QCOMPARE(names, QStringList({"a.jpg", "b.PNG", "E.bmp", "folder.png", "Z.Jpg", "年货.png"}));
    QVERIFY(!AdFiles::readImage(folder + QStringLiteral("/年货.png")).isNull());
    QVERIFY(AdFiles::readImage(folder + QStringLiteral("/folder.png")).isNull());
    QVERIFY(AdFiles::listPictures(m_home->filePath(QStringLiteral("没有"))).isEmpty());
}

void TestCustomerDisplayAds::chineseFolderPlaysUnderGbk()
{
    const QString folder = m_home->filePath(QStringLiteral("广告"));
    QVERIFY(TestVideo::writeFileUtf8(folder + QStringLiteral("/春节.png"), png(QSize(400, 300), Qt::red)));
    LocaleCodec locale("cp936");
    adpic player(m_host.get(), folder);
    QCOMPARE(TestSeam<adpic>::listed(player), 1);
    QLabel *label = TestSeam<adpic>::label(player);
    QVERIFY(label && !label->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(400, 300));
}

void TestCustomerDisplayAds::emptySlideshowShowsOnlyThePanel()
{
    adpic player(m_host.get(), m_home->filePath(QStringLiteral("AD/pic")));
    QCOMPARE(TestSeam<adpic>::listed(player), 0);
    QVERIFY(!TestSeam<adpic>::stage(player));
    QCOMPARE(TestSeam<adpic>::slideTimer(player)->interval(), 5000);
    TestSeam<adpic>::tick(player);
    TestSeam<adpic>::tick(player);
    QVERIFY(!TestSeam<adpic>::stage(player));
    QCOMPARE(player.findChild<QWidget *>(QStringLiteral("BG"))->size(), QSize(1024, 768));
}

void TestCustomerDisplayAds::onePictureEveryTick()
{
    const QString folder = m_home->filePath(QStringLiteral("AD/pic"));
    QVERIFY(TestVideo::writeFileUtf8(folder + QStringLiteral("/only.png"), png(QSize(300, 400), Qt::blue)));
    adpic player(m_host.get(), folder);
    for (int tick = 0; tick < 6; ++tick) {
        QPointer<QWidget> previous = TestSeam<adpic>::stage(player);
        TestSeam<adpic>::tick(player);
        QVERIFY(!previous);
        QWidget *stage = TestSeam<adpic>::stage(player);
        QVERIFY(stage && !stage->isHidden());
        QCOMPARE(TestSeam<adpic>::label(player)->pixmap(Qt::ReturnByValue).size(), QSize(300, 400));
    }
}

void TestCustomerDisplayAds::fadeReachesFullOpacityOnItsTenthTick()
{
    const QString folder = m_home->filePath(QStringLiteral("AD/pic"));
    const QString path = folder + QStringLiteral("/only.png");
    QVERIFY(TestVideo::writeFileUtf8(path, png(QSize(300, 400), Qt::blue)));
    adpic player(m_host.get(), folder);
    TestSeam<adpic>::fade(player, path);
    QGraphicsOpacityEffect *effect = TestSeam<adpic>::effect(player);
    QCOMPARE(effect->opacity(), 0.0);
    QTimer *timer = TestSeam<adpic>::fadeTimer(player);
    QCOMPARE(timer->interval(), 200);
    for (int tick = 1; tick <= 10; ++tick) {
        TestSeam<adpic>::fadeTick(player);
        QCOMPARE(effect->opacity(), tick / 10.0);
    }
    QVERIFY(timer->isActive());
    TestSeam<adpic>::fadeTick(player);
    QVERIFY(!timer->isActive());
    QCOMPARE(effect->opacity(), 1.0);
}

void TestCustomerDisplayAds::videoPollRules()
{
    QCOMPARE(DisplayRules::videoPoll(12), DisplayRules::VideoPoll::Nothing);
    QCOMPARE(DisplayRules::videoPoll(1), DisplayRules::VideoPoll::Reload);
    QCOMPARE(DisplayRules::videoPoll(3), DisplayRules::VideoPoll::LogOnly);
    QCOMPARE(DisplayRules::videoPoll(2), DisplayRules::VideoPoll::LogOnly);
}

void TestCustomerDisplayAds::videoPlaysAgainAfterItsEnd_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QByteArray>("codec");
    QTest::newRow("plain path") << "AD/ad.avi" << QByteArray("UTF-8");
    QTest::newRow("Chinese path under GBK") << "广告/春节视频.avi" << QByteArray("cp936");
}

void TestCustomerDisplayAds::videoPlaysAgainAfterItsEnd()
{
    QFETCH(QString, relative);
    QFETCH(QByteArray, codec);
    const QString path = m_home->filePath(relative);
    QVERIFY(TestVideo::writeFileUtf8(path, TestVideo::motionJpegAvi()));
    LocaleCodec locale(codec.constData());
    m_host->show();
    admov player(m_host.get(), path);
    player.show();
    QCOMPARE(player.size(), QSize(1024, 768));
    QMediaPlayer *media = TestSeam<admov>::player(player);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), 3, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(media->mediaStatus(), QMediaPlayer::EndOfMedia, 15000);
    QCOMPARE(player.playState(), 1);
    QVERIFY(media->error() == QMediaPlayer::NoError);
    TestSeam<admov>::poll(player);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), 3, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(media->position() > 0, 10000);
}

void TestCustomerDisplayAds::screenshots()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("set CASHIER_SHOTS_DIR to write the pictures");
    const QString path = m_home->filePath(QStringLiteral("广告/春节视频.avi"));
    QVERIFY(TestVideo::writeFileUtf8(path, TestVideo::motionJpegAvi(3, 10, QSize(640, 360))));
    m_host->show();
    admov player(m_host.get(), path);
    player.show();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), 3, 10000);
    QTest::qWait(1000);
    m_host->grab().save(dir + QStringLiteral("/display_video.png"));
}

QTEST_MAIN(TestCustomerDisplayAds)
#include "tst_customer_display_ads.moc"
