// The shared ways of the windows: the one edition check (also for "01"), the edition
// sheet, placing a popup over the selling window, and lending the one on-screen keyboard
// so that it never goes down with a window that held it; the drop shadow of the popups and
// keys, blurred once per size and drawn as Qt's own.
#include "AppProperty.h"
#include "AppStartup.h"
#include "CachedDropShadow.h"
#include "Edition.h"
#include "FocusKeeper.h"
#include "LoginForm.h"
#include "Popup.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "loaddataform.h"

#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

class TestPopup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void editionCheck_data();
    void editionCheck();
    void windowsFollowTheOneEditionCheck_data();
    void windowsFollowTheOneEditionCheck();
    void unreadableSheet();
    void placedOverTheSellingWindow_data();
    void placedOverTheSellingWindow();
    void keyBoardLentAndGivenBack();
    void keyBoardMovedIntoAHiddenWindowStaysDown();
    void keyBoardOutlivesItsHost();
    void closeToScanBarcode();
    void focusKeeper_data();
    void focusKeeper();
    void shadowBlurredOncePerSize_data();
    void shadowBlurredOncePerSize();
};

namespace {

QString resourceText(const QString &path)
{
    QFile file(path);
    return file.open(QFile::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

void TestPopup::cleanup()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *top : QApplication::topLevelWidgets())
        windows << top;
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
    AppProperty::resetToDefaults();
}

void TestPopup::editionCheck_data()
{
    QTest::addColumn<QString>("isManyStores");
    QTest::addColumn<bool>("chain");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("01") << "01" << true;
    QTest::newRow("padded") << " 1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("2") << "2" << false;
}

void TestPopup::editionCheck()
{
    QFETCH(QString, isManyStores);
    QFETCH(bool, chain);
    AppProperty::IsManyStores = isManyStores;
    QCOMPARE(Edition::isChain(), chain);
    QCOMPARE(Edition::styleSheetPath(QStringLiteral("popup")),
             chain ? QStringLiteral(":/chainres/resource/chainres/C_popup.qss")
                   : QStringLiteral(":/free/resource/freeres/F_popup.qss"));
}

void TestPopup::windowsFollowTheOneEditionCheck_data()
{
    QTest::addColumn<QString>("isManyStores");
    QTest::addColumn<bool>("chain");
    QTest::newRow("01") << "01" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
}

// The login window and the splash used to disagree on "01"; now both follow Edition.
void TestPopup::windowsFollowTheOneEditionCheck()
{
    QFETCH(QString, isManyStores);
    QFETCH(bool, chain);
    TestHome home;
    home.createLoginDb();
    ScriptedBackOffice office;
    office.install();
    office.setReachable(false);   // the splash hands back at once
    ScriptedDialogs dialogs;
    AppProperty::IsManyStores = isManyStores;

    LoginForm login(0, nullptr);
    QCOMPARE(login.styleSheet(), resourceText(chain ? QStringLiteral(":/chainres/resource/chainres/C_login.qss")
                                                    : QStringLiteral(":/free/resource/freeres/F_login.qss")));

    LoadDataForm *splash = new LoadDataForm(QJsonObject(), nullptr);
    auto *banner = splash->findChild<QWidget *>(QStringLiteral("widget_pic"));
    QVERIFY(banner);
    QCOMPARE(banner->styleSheet().contains(QStringLiteral("chain_loadbg1.jpg")), chain);
    delete splash;
}

void TestPopup::unreadableSheet()
{
    ScriptedDialogs dialogs;
    QCOMPARE(Popup::editionStyleSheet(QStringLiteral("noSuchWindow")), QString());
    QVERIFY(dialogs.alerts.isEmpty());
    QCOMPARE(Popup::editionStyleSheet(QStringLiteral("noSuchWindow"), QStringLiteral("打开样式表失败，软件将关闭")),
             QString());
    QCOMPARE(dialogs.alerts, QStringList{QStringLiteral("打开样式表失败，软件将关闭")});
    QVERIFY(!Popup::editionStyleSheet(QStringLiteral("login")).isEmpty());
}

void TestPopup::placedOverTheSellingWindow_data()
{
    QTest::addColumn<int>("maxMinValue");
    QTest::addColumn<QSize>("mainSize");
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<bool>("takesLayout");
    QTest::newRow("normal, dialog centred") << 0 << QSize(1024, 768) << QRect(312, 234, 400, 300) << false;
    QTest::newRow("maximised, fills") << 1 << QSize(1280, 800) << QRect(0, 0, 1280, 800) << true;
}

void TestPopup::placedOverTheSellingWindow()
{
    QFETCH(int, maxMinValue);
    QFETCH(QSize, mainSize);
    QFETCH(QRect, placed);
    QFETCH(bool, takesLayout);
    QWidget mainWin;
    mainWin.resize(mainSize);
    AppProperty::MainWin = &mainWin;
    AppProperty::maxMinValue = maxMinValue;

    auto *popup = new QWidget;
    popup->resize(400, 300);
    auto *content = new QWidget(popup);
    auto *outer = new QVBoxLayout(content);
    outer->addWidget(new QLineEdit);
    Popup::placeOverMainWin(popup, outer);

    QCOMPARE(popup->parentWidget(), &mainWin);
    QCOMPARE(popup->geometry(), placed);
    QCOMPARE(popup->layout() == outer, takesLayout);
    AppProperty::MainWin = nullptr;
}

void TestPopup::keyBoardLentAndGivenBack()
{
    QWidget host;
    auto *showButton = new QPushButton(&host);
    showButton->setObjectName(QStringLiteral("showKeyBoard"));
    auto *keyBoard = new QWidget;
    keyBoard->setGeometry(3, 450, 1024, 315);
    AppProperty::KeyBoard = keyBoard;
    host.show();

    Popup::borrowKeyBoard(&host);
    QCOMPARE(keyBoard->parentWidget(), &host);
    QVERIFY(keyBoard->isVisible());
    QCOMPARE(keyBoard->geometry(), QRect(3, 450, 1024, 315));
    QVERIFY(showButton->isHidden());

    Popup::returnKeyBoard(&host);
    QCOMPARE(keyBoard->parentWidget(), nullptr);
    QVERIFY(keyBoard->isHidden());
    delete keyBoard;
}

// The keyboard up in one window and moved into another that is not shown yet (the login
// window the splash hands over to): showing that window leaves it down until asked for.
void TestPopup::keyBoardMovedIntoAHiddenWindowStaysDown()
{
    QWidget first;
    auto *keyBoard = new QWidget;
    keyBoard->setGeometry(3, 450, 1024, 315);
    AppProperty::KeyBoard = keyBoard;
    first.show();
    Popup::borrowKeyBoard(&first);
    QVERIFY(keyBoard->isVisible());
    first.hide();

    QWidget second;
    auto *showButton = new QPushButton(&second);
    showButton->setObjectName(QStringLiteral("showKeyBoard"));
    showButton->hide();
    Popup::hostKeyBoard(&second);
    second.show();
    QCOMPARE(keyBoard->parentWidget(), &second);
    QVERIFY(!keyBoard->isVisible());
    QCOMPARE(keyBoard->geometry(), QRect(3, 450, 1024, 315));

    Popup::borrowKeyBoard(&second);
    QVERIFY(keyBoard->isVisible());
    keyBoard->setParent(nullptr);
    delete keyBoard;
    AppProperty::KeyBoard = nullptr;
}

// A login window replaced by the splash or the selling window may be deleted while it is
// still the keyboard's parent; the keyboard must not go with it.
void TestPopup::keyBoardOutlivesItsHost()
{
    TestHome home;
    home.createLoginDb();
    ScriptedBackOffice office;
    office.install();
    ScriptedDialogs dialogs;
    auto *login = new LoginForm(0, nullptr);
    AppProperty::LoginWin = login;
    createKeyBoard();
    QPointer<QWidget> keyBoard = AppProperty::KeyBoard;
    QCOMPARE(keyBoard->parentWidget(), login);
    QTest::mouseClick(login->findChild<QLineEdit *>(QStringLiteral("userName")), Qt::LeftButton);
    login->show();
    QVERIFY(keyBoard->isVisibleTo(login));

    delete login;
    QVERIFY(keyBoard);
    QCOMPARE(keyBoard->parentWidget(), nullptr);

    // Also a window that held it already before it was lent through the helper.
    QWidget *second = new QWidget;
    keyBoard->setParent(second);
    Popup::hostKeyBoard(second);
    delete second;
    QVERIFY(keyBoard);
    delete keyBoard.data();
}

void TestPopup::closeToScanBarcode()
{
    QWidget mainWin;
    mainWin.resize(1024, 768);
    auto *scan = new QLineEdit(&mainWin);
    scan->setObjectName(QStringLiteral("scanBarcode"));
    auto *other = new QLineEdit(&mainWin);
    AppProperty::MainWin = &mainWin;
    QPointer<QWidget> popup = new QWidget;
    Popup::placeOverMainWin(popup);
    // The popup's own search box of the same name comes after the selling window's field.
    auto *ownScan = new QLineEdit(popup);
    ownScan->setObjectName(QStringLiteral("scanBarcode"));
    auto *keyBoard = new QWidget;
    AppProperty::KeyBoard = keyBoard;
    mainWin.show();
    QVERIFY(QTest::qWaitForWindowActive(&mainWin));
    other->setFocus();
    Popup::borrowKeyBoard(popup);

    Popup::closeToScanBarcode(popup);
    QCOMPARE(keyBoard->parentWidget(), nullptr);
    QTRY_VERIFY(popup.isNull());
    QTRY_VERIFY(scan->hasFocus());
    AppProperty::MainWin = nullptr;
    delete keyBoard;
}

// How a window laid over the host ends, and where the keys go then.
enum class Ending { Hidden, Deleted, HiddenOverAnother, HiddenBesideReminder, BannerGone, KeysElsewhere };
Q_DECLARE_METATYPE(Ending)

void TestPopup::focusKeeper_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("expected");   // object name of what holds the keys then
    QTest::newRow("hidden with the keys") << Ending::Hidden << "scanBarcode";
    QTest::newRow("deleted with the keys") << Ending::Deleted << "scanBarcode";
    QTest::newRow("over another window") << Ending::HiddenOverAnother << "under";
    QTest::newRow("a corner reminder stays") << Ending::HiddenBesideReminder << "scanBarcode";
    QTest::newRow("a notice goes") << Ending::BannerGone << "discount";
    QTest::newRow("keys not in the window") << Ending::KeysElsewhere << "discount";
}

void TestPopup::focusKeeper()
{
    QFETCH(Ending, ending);
    QFETCH(QString, expected);
    QWidget host;
    host.resize(1024, 768);
    auto *scan = new QLineEdit(&host);
    scan->setObjectName(QStringLiteral("scanBarcode"));
    // The focus chain goes on to another field of the host when a window hides.
    auto *discount = new QLineEdit(&host);
    discount->setObjectName(QStringLiteral("discount"));
    auto *keeper = FocusKeeper::install(&host);
    QCOMPARE(FocusKeeper::install(&host), keeper);
    host.show();
    QVERIFY(QTest::qWaitForWindowActive(&host));

    QPointer<QWidget> under;
    if (ending == Ending::HiddenOverAnother || ending == Ending::HiddenBesideReminder) {
        under = new QWidget(&host);
        under->setObjectName(QStringLiteral("under"));
        under->setFocusPolicy(Qt::StrongFocus);
        // Over the whole host, or a reminder in its corner (the goods-notice tip).
        under->setGeometry(ending == Ending::HiddenOverAnother ? host.rect() : QRect(750, 600, 270, 160));
        under->show();
    }
    QPointer<QWidget> over = new QWidget(&host);
    over->setGeometry(host.rect());
    // A search box of the same name in the window does not count.
    auto *field = new QLineEdit(over);
    field->setObjectName(QStringLiteral("scanBarcode"));
    over->show();
    field->setFocus();
    QVERIFY(field->hasFocus());
    QPointer<QLabel> banner;
    switch (ending) {
    case Ending::Hidden:
    case Ending::HiddenOverAnother:
    case Ending::HiddenBesideReminder:
        over->hide();
        break;
    case Ending::Deleted:
        delete over.data();
        break;
    case Ending::BannerGone:
        delete over.data();
        QTRY_VERIFY(scan->hasFocus());
        discount->setFocus();
        banner = new QLabel(QStringLiteral("请选择商品"), &host);
        banner->setAttribute(Qt::WA_ShowWithoutActivating);
        banner->show();
        banner->hide();
        delete banner.data();
        break;
    case Ending::KeysElsewhere:
        discount->setFocus();
        over->hide();
        break;
    }
    // The keeper acts once the hide or the deletion has run its course.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QTRY_VERIFY(QApplication::focusWidget());
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), expected);
    QCOMPARE(QApplication::focusWidget()->window(), &host);
    QCOMPARE(keeper->field(), scan);
}

void TestPopup::shadowBlurredOncePerSize_data()
{
    QTest::addColumn<int>("blur");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("offset");
    // The house's shadows: popup panels, the shortcut help, keyboard keys, top-up keypad keys.
    QTest::newRow("popup panel") << 8 << "#7d7d7d" << 8;
    QTest::newRow("shortcut help") << 9 << "#7d7d7d" << 10;
    QTest::newRow("keyboard key") << 3 << "#6775a7" << 8;
    QTest::newRow("keypad key") << 6 << "#264d86" << 6;
}

void TestPopup::shadowBlurredOncePerSize()
{
    QFETCH(int, blur);
    QFETCH(QString, colour);
    QFETCH(int, offset);

    // Two twins, a rounded panel with a text over a window with a text of its own: one under
    // Qt's drop shadow, one under the house's. Every step is done to both.
    struct Twin
    {
        QWidget window;
        QLabel *under;
        QWidget *panel;
        QLabel *text;
        explicit Twin()
        {
            window.resize(320, 220);
            window.setStyleSheet(QStringLiteral("background:#f4f4f4;"));
            under = new QLabel(QStringLiteral("under the panel"), &window);
            under->setGeometry(10, 10, 300, 200);
            panel = new QWidget(&window);
            panel->setObjectName(QStringLiteral("panel"));
            panel->setAttribute(Qt::WA_StyledBackground, true);
            panel->setStyleSheet(QStringLiteral("#panel{background:#337cc9;border-radius:6px;}"));
            panel->setGeometry(50, 40, 200, 120);
            text = new QLabel(QStringLiteral("快捷键"), panel);
            text->move(20, 20);
        }
    };
    Twin qtTwin, houseTwin;
    auto *qtShadow = new QGraphicsDropShadowEffect;
    qtShadow->setBlurRadius(blur);
    qtShadow->setColor(QColor(colour));
    qtShadow->setOffset(0, offset / 2.0);
    qtTwin.panel->setGraphicsEffect(qtShadow);
    houseTwin.panel->setGraphicsEffect(StringUtil::createQGDSE(blur, colour, offset));
    auto *shadow = qobject_cast<CachedDropShadow *>(houseTwin.panel->graphicsEffect());
    QVERIFY(shadow);

    const auto same = [&] { return qtTwin.window.grab().toImage() == houseTwin.window.grab().toImage(); };
    QVERIFY(same());
    QCOMPARE(shadow->blurCount(), 1);

    // What repaints under it or inside it draws the kept shadow.
    for (Twin *t : {&qtTwin, &houseTwin}) {
        t->under->setText(QStringLiteral("a new line under the panel"));
        t->text->setText(QStringLiteral("快捷键帮助"));
    }
    QVERIFY(same());
    QVERIFY(same());
    QCOMPARE(shadow->blurCount(), 1);

    // A new size, or new parameters, make it again.
    for (Twin *t : {&qtTwin, &houseTwin})
        t->panel->resize(220, 130);
    QVERIFY(same());
    QCOMPARE(shadow->blurCount(), 2);
    qtShadow->setBlurRadius(blur + 4);
    shadow->setBlurRadius(blur + 4);
    QVERIFY(same());
    QCOMPARE(shadow->blurCount(), 3);
    qtShadow->setColor(QColor(Qt::black));
    shadow->setColor(QColor(Qt::black));
    QVERIFY(same());
    QCOMPARE(shadow->blurCount(), 4);
}

QTEST_MAIN(TestPopup)
#include "tst_popup.moc"
