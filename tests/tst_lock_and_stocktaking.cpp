// The lock screen over the selling window and the stocktaking notice: unlock cases, keys,
// the demo account, the keyboard, geometry on larger windows; the notice's one clear
// request and restart.
#include "AppProperty.h"
#include "LockScreen.h"
#include "PasswordHash.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "SobStateAlert.h"
#include "TestHome.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

class TestLockAndStocktaking : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unlock_data();
    void unlock();
    void unlockKeys_data();
    void unlockKeys();
    void demoAccountUnlocksWithOneClick();
    void keyboardSurvivesTheOverlay();
    void geometry_data();
    void geometry();
    void unlockButtonInTheEditionColour_data();
    void unlockButtonInTheEditionColour();
    void stocktakingNotice_data();
    void stocktakingNotice();
    void stocktakingNoticeGeometry_data();
    void stocktakingNoticeGeometry();
    void screenshots();

private:
    QWidget *m_sale = nullptr;
};

namespace {
const QString employeePassword = QStringLiteral("583027");
}

void TestLockAndStocktaking::init()
{
    AppProperty::resetToDefaults();
    AppProperty::Password = PasswordHash::make(employeePassword);
    m_sale = new QWidget;
    m_sale->setObjectName(QStringLiteral("Sale"));
    m_sale->resize(1024, 768);
    m_sale->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_sale));
}

void TestLockAndStocktaking::cleanup()
{
    if (AppProperty::KeyBoard) {
        delete AppProperty::KeyBoard;
        AppProperty::KeyBoard = nullptr;
    }
    delete m_sale;
    m_sale = nullptr;
}

void TestLockAndStocktaking::unlock_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("fieldAfter");
    QTest::newRow("right password") << employeePassword << true << QString() << QString();
    QTest::newRow("empty") << QString() << false << QStringLiteral("请输入登录密码") << QString();
    QTest::newRow("wrong") << QStringLiteral("583028") << false << QStringLiteral("密码错误") << QString();
    QTest::newRow("trailing blank is not trimmed") << employeePassword + QLatin1Char(' ') << false
                                                   << QStringLiteral("密码错误") << QString();
    QTest::newRow("leading blank") << QLatin1Char(' ') + employeePassword << false << QStringLiteral("密码错误")
                                   << QString();
    QTest::newRow("case matters") << QStringLiteral("ABCdef") << false << QStringLiteral("密码错误") << QString();
}

void TestLockAndStocktaking::unlock()
{
    QFETCH(QString, typed);
    QFETCH(bool, unlocked);
    QFETCH(QString, banner);
    ScriptedDialogs dialogs;
    QPointer<LockScreen> lock = new LockScreen(m_sale);
    QSignalSpy destroyed(lock.data(), &QObject::destroyed);
    lock->show();
    lock->setFocus();
    auto *field = lock->findChild<QLineEdit *>(QStringLiteral("lockPassword"));
    QVERIFY(field);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QCOMPARE(field->maxLength(), 20);
    field->setFocus();
    field->setText(typed);
    QTest::mouseClick(lock->findChild<QPushButton *>(QStringLiteral("unlock")), Qt::LeftButton);
    if (unlocked) {
        QTRY_VERIFY(lock.isNull());
        QCOMPARE(destroyed.count(), 1);
        QVERIFY(dialogs.banners.isEmpty());
        return;
    }
    QCoreApplication::processEvents();
    QVERIFY(!lock.isNull());
    QCOMPARE(dialogs.banners.size(), 1);
    QCOMPARE(dialogs.banners.first(), qMakePair(2, banner));
    QVERIFY(field->text().isEmpty());
    QTRY_VERIFY(field->hasFocus());
    delete lock;
}

void TestLockAndStocktaking::unlockKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("unlocks");
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
    QTest::newRow("F1") << int(Qt::Key_F1) << false;
}

void TestLockAndStocktaking::unlockKeys()
{
    QFETCH(int, key);
    QFETCH(bool, unlocks);
    ScriptedDialogs dialogs;
    QPointer<LockScreen> lock = new LockScreen(m_sale);
    lock->show();
    auto *field = lock->findChild<QLineEdit *>(QStringLiteral("lockPassword"));
    field->setFocus();
    QTest::keyClicks(field, employeePassword);
    QTest::keyClick(field, static_cast<Qt::Key>(key));
    // Keys that reach the overlay itself do nothing either.
    QTest::keyClick(lock.data(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    if (unlocks) {
        QTRY_VERIFY(lock.isNull());
    } else {
        // A lock that was let go would be deleted by now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!lock.isNull());
        QCOMPARE(field->text(), employeePassword);
        delete lock;
    }
    QVERIFY(dialogs.banners.isEmpty());
}

void TestLockAndStocktaking::demoAccountUnlocksWithOneClick()
{
    ScriptedDialogs dialogs;
    AppProperty::isDemoUser = true;
    QPointer<LockScreen> lock = new LockScreen(m_sale);
    lock->show();
    auto *field = lock->findChild<QLineEdit *>(QStringLiteral("lockPassword"));
    QVERIFY(field->isReadOnly());
    QCOMPARE(field->placeholderText(), QStringLiteral("演示账号请直接点击解锁"));
    QTest::mouseClick(lock->findChild<QPushButton *>(QStringLiteral("unlock")), Qt::LeftButton);
    QTRY_VERIFY(lock.isNull());
    QVERIFY(dialogs.banners.isEmpty());
}

void TestLockAndStocktaking::keyboardSurvivesTheOverlay()
{
    ScriptedDialogs dialogs;
    QPointer<QWidget> keyboard = new QWidget(m_sale);
    AppProperty::KeyBoard = keyboard;
    keyboard->hide();
    QPointer<LockScreen> lock = new LockScreen(m_sale);
    lock->show();
    auto *button = lock->findChild<QPushButton *>(QStringLiteral("showKeyBoard"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(keyboard->parentWidget(), lock.data());
    QVERIFY(keyboard->isVisible());
    QVERIFY(button->isHidden());
    lock->findChild<QLineEdit *>(QStringLiteral("lockPassword"))->setText(employeePassword);
    QTest::mouseClick(lock->findChild<QPushButton *>(QStringLiteral("unlock")), Qt::LeftButton);
    QTRY_VERIFY(lock.isNull());
    QVERIFY(!keyboard.isNull());
    QVERIFY(!keyboard->parentWidget());
    QVERIFY(!keyboard->isVisible());
}

void TestLockAndStocktaking::geometry_data()
{
    QTest::addColumn<QSize>("window");
    QTest::newRow("1024x768") << QSize(1024, 768);
    QTest::newRow("maximised 1366x900") << QSize(1366, 900);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TestLockAndStocktaking::geometry()
{
    QFETCH(QSize, window);
    m_sale->resize(window);
    LockScreen lock(m_sale);
    QCOMPARE(lock.size(), window);
    QCOMPARE(lock.findChild<QWidget *>(QStringLiteral("coverBg"))->size(), window);
    QCOMPARE(lock.findChild<QWidget *>(QStringLiteral("operatArea"))->pos(),
             QPoint((window.width() - 360) / 2, (window.height() - 200) / 3));
    if (window == QSize(1024, 768))
        QCOMPARE(lock.findChild<QWidget *>(QStringLiteral("operatArea"))->pos(), QPoint(332, 189));
    // The keyboard button stands centred under the panel, on the cover, off the selling
    // window's controls along its bottom edge.
    const QRect panel = lock.findChild<QWidget *>(QStringLiteral("operatArea"))->geometry();
    const QRect button = lock.findChild<QWidget *>(QStringLiteral("showKeyBoard"))->geometry();
    QCOMPARE(button.center().x(), panel.center().x());
    QVERIFY(button.top() > panel.bottom());
    QVERIFY(button.bottom() < window.height() * 2 / 3);
}

void TestLockAndStocktaking::unlockButtonInTheEditionColour_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("single store: blue") << "0" << QColor("#54ACF0");
    QTest::newRow("chain: the chain's green") << "1" << QColor("#23c499");
}

// The unlock button as painted: the edition's button colour (the chain's other buttons are
// green), away from its text and rounded corners.
void TestLockAndStocktaking::unlockButtonInTheEditionColour()
{
    QFETCH(QString, edition);
    QFETCH(QColor, colour);
    AppProperty::IsManyStores = edition;
    LockScreen lock(m_sale);
    lock.show();
    auto *unlock = lock.findChild<QPushButton *>(QStringLiteral("unlock"));
    const QImage painted = unlock->grab().toImage();
    QCOMPARE(painted.pixelColor(8, painted.height() / 2).name(), colour.name());
}

void TestLockAndStocktaking::stocktakingNotice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("reply");
    QTest::newRow("退出") << "confirm_btn" << "{\"IsSuccess\":\"true\"}";
    QTest::newRow("close button") << "close_dialog" << "{\"IsSuccess\":\"true\"}";
    QTest::newRow("failed clear restarts all the same") << "confirm_btn" << "not json";
}

void TestLockAndStocktaking::stocktakingNotice()
{
    QFETCH(QString, button);
    QFETCH(QString, reply);
    TestHome home;
    ScriptedBackOffice office;
    office.install();
    office.onText(wire::request::ClearDB.method, reply);
    auto *notice = new SobStateAlert(m_sale);
    notice->setWindowModality(Qt::WindowModal);
    notice->setWindowFlags(Qt::FramelessWindowHint);
    notice->show();
    QCOMPARE(notice->parentWidget(), m_sale);
    QVERIFY(WidgetDriver::click(notice, button));
    QCOMPARE(office.count(wire::request::ClearDB.method), 1);
    const auto request = office.requestsFor(wire::request::ClearDB.method).first();
    QCOMPARE(request.service, QString::fromLatin1(wire::request::ClearDB.service));
    QCOMPARE(request.route, QString::fromLatin1(wire::request::ClearDB.route));
    QCOMPARE(request.params, QString());
    QCOMPARE(office.requests().size(), 1);
    QCOMPARE(home.restarts(), 1);
}

void TestLockAndStocktaking::stocktakingNoticeGeometry_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("edition");
    QTest::newRow("single 1024x768") << QSize(1024, 768) << "0";
    QTest::newRow("chain 1366x900") << QSize(1366, 900) << "1";
}

void TestLockAndStocktaking::stocktakingNoticeGeometry()
{
    QFETCH(QSize, window);
    QFETCH(QString, edition);
    AppProperty::IsManyStores = edition;
    m_sale->resize(window);
    SobStateAlert notice(m_sale);
    notice.setWindowFlags(Qt::FramelessWindowHint);
    notice.show();
    QCOMPARE(notice.geometry(), QRect(QPoint(0, 0), window));
    QCOMPARE(notice.findChild<QWidget *>(QStringLiteral("tipArea"))->pos(),
             QPoint((window.width() - 394) / 2, (window.height() - 270) / 2));
    QCOMPARE(notice.findChild<QWidget *>(QStringLiteral("shade"))->geometry(), QRect(QPoint(0, 0), window));
    const QString style = notice.findChild<QWidget *>(QStringLiteral("tipArea"))->styleSheet();
    QVERIFY(style.contains(edition == QLatin1String("1") ? QStringLiteral("#23c499")
                                                         : QStringLiteral("rgb(51, 124, 201)")));
}

void TestLockAndStocktaking::screenshots()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    m_sale->setStyleSheet(QStringLiteral("background:#e8eef5;"));
    for (const QString &edition : {QStringLiteral("0"), QStringLiteral("1")}) {
        AppProperty::IsManyStores = edition;
        auto *lock = new LockScreen(m_sale);
        lock->show();
        QTest::qWait(50);
        QVERIFY(m_sale->grab().save(dir + (edition == QLatin1String("1") ? QStringLiteral("/lockscreen_chain.png")
                                                                         : QStringLiteral("/lockscreen.png"))));
        delete lock;
        auto *notice = new SobStateAlert(m_sale);
        notice->setWindowFlags(Qt::FramelessWindowHint);
        notice->show();
        QTest::qWait(50);
        QVERIFY(m_sale->grab().save(dir + QStringLiteral("/stocktaking_%1.png").arg(edition == QLatin1String("1")
                                                                                        ? QStringLiteral("chain")
                                                                                        : QStringLiteral("single"))));
        delete notice;
    }
}

QTEST_MAIN(TestLockAndStocktaking)
#include "tst_lock_and_stocktaking.moc"
