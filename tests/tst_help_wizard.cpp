// The beginner's help: the wizard's first page, navigation and closing; the quick-start
// carousel's moves; the help pages' texts and web buttons by edition and account-set state; what
// shows on screen with the wizard over the shortcut help.
#include "ActionURL.h"
#include "AppProperty.h"
#include "Help/HelpPages.h"
#include "Help/NewWizardForm.h"
#include "Help/QuickLearningForm.h"
#include "KeyBoard/ShortCutsForm.h"
#include "ScriptedDialogs.h"
#include "TestSeam.h"
#include "UserLoginInfo.h"
#include "WidgetDriver.h"

#include <QDir>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QtTest>

template <>
struct TestSeam<QuickLearningForm>
{
    static int page(QuickLearningForm *f) { return f->currentPage; }
    static int target(QuickLearningForm *f) { return f->targetX; }
    static int stripX(QuickLearningForm *f) { return f->detailForm->x(); }
    static QTimer *switchTimer(QuickLearningForm *f) { return f->switchTimer; }
    static bool sliding(QuickLearningForm *f) { return f->effectTimer->isActive(); }
    static void tick(QuickLearningForm *f) { f->timingSwitch(); }
};
using Carousel = TestSeam<QuickLearningForm>;

namespace {

class Owner : public QWidget
{
public:
    QList<int> keys;
protected:
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

struct SellingWindow
{
    Owner sale;
    QLineEdit *scan;
    SellingWindow()
    {
        sale.resize(1024, 768);
        scan = new QLineEdit(&sale);
        scan->setObjectName(QStringLiteral("scanBarcode"));
        sale.show();
        sale.activateWindow();
        // Offscreen windows may never become active; the keys are checked where they matter.
        if (!QTest::qWaitForWindowActive(&sale))
            qWarning("the stand-in selling window did not become active");
    }
};

QStringList pagesIn(NewWizardForm *wizard)
{
    QStringList names;
    const auto pages = wizard->findChild<QWidget *>(QStringLiteral("wid_main"))
                           ->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *p : pages)
        names << QString::fromLatin1(p->metaObject()->className());
    return names;
}

QString shotsDir()
{
    const QString dir = qEnvironmentVariableIsSet("SHOTS_DIR") ? qEnvironmentVariable("SHOTS_DIR") : QDir::currentPath();
    QDir().mkpath(dir);
    return dir;
}

QPushButton *button(QWidget *root, const char *name)
{
    return root->findChild<QPushButton *>(QLatin1String(name));
}

class PaintCount : public QObject
{
public:
    int count = 0;
protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Where the window on screen (its backing store) differs from what its widgets draw now:
// what a person sees left over from an earlier paint. Both pictures go to the shots folder
// when they differ.
QRect staleArea(QWidget *window, const QString &name)
{
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect stale;
    if (shown.size() != drawn.size())
        stale = window->rect();
    else
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (shown.pixel(x, y) != drawn.pixel(x, y))
                    stale |= QRect(x, y, 1, 1);
    if (!stale.isNull()) {
        shown.save(QDir(shotsDir()).filePath(name + QStringLiteral("_on_screen.png")));
        drawn.save(QDir(shotsDir()).filePath(name + QStringLiteral("_drawn.png")));
    }
    return stale;
}

} // namespace

class TestHelpWizard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstPage_data();
    void firstPage();
    void navigation();
    void closing_data();
    void closing();
    void chainLooks();
    void slideSteps();
    void carouselMoves();
    void carouselTimer();
    void openingBalanceTexts_data();
    void openingBalanceTexts();
    void webButtons_data();
    void webButtons();
    void afterSaleRows_data();
    void afterSaleRows();
    void detailStripByEdition_data();
    void detailStripByEdition();
    void screenshots_data();
    void screenshots();
    void wizardOverHelpOnScreen_data();
    void wizardOverHelpOnScreen();
};

void TestHelpWizard::init()
{
    AppProperty::resetToDefaults();
    AppProperty::userLoginInfo->clear();
    AppProperty::userLoginInfo->SOBState = QStringLiteral("1");
}

void TestHelpWizard::firstPage_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("nav");
    QTest::addColumn<QString>("page");
    QTest::newRow("open") << "1" << 2 << "QuickLearningForm";
    QTest::newRow("not opened") << "0" << 1 << "InitAccountForm";
    QTest::newRow("stocktaking") << "3" << 1 << "InitAccountForm";
    QTest::newRow("empty") << "" << 1 << "InitAccountForm";
    QTest::newRow("not a number") << "x" << 1 << "InitAccountForm";
}

void TestHelpWizard::firstPage()
{
    QFETCH(QString, state);
    QFETCH(int, nav);
    QFETCH(QString, page);
    AppProperty::userLoginInfo->SOBState = state;
    SellingWindow window;
    auto *wizard = new NewWizardForm(&window.sale);
    wizard->show();
    QCOMPARE(wizard->shownNav(), nav);
    QCOMPARE(pagesIn(wizard), QStringList{page});
    QCOMPARE(wizard->findChild<QWidget *>(QStringLiteral("content_area"))->pos(), QPoint(172, 134));
    if (nav == 2) {
        QVERIFY(button(wizard, "pb_nav_02")->styleSheet().contains(QLatin1String("nw_dh_right_chose.png")));
        QVERIFY(button(wizard, "pb_nav_01")->styleSheet().contains(QLatin1String("nw_dh_left_nochose.png")));
    } else {
        // The file's looks: the first button carries the chosen picture.
        QVERIFY(button(wizard, "pb_nav_01")->styleSheet().contains(QLatin1String("#pb_nav_01")));
    }
    delete wizard;
}

void TestHelpWizard::navigation()
{
    SellingWindow window;
    auto *wizard = new NewWizardForm(&window.sale);
    wizard->show();
    const QStringList classes = {"InitAccountForm", "QuickLearningForm", "HelpCenterForm", "AfterSaleServiceForm",
                                 "ManageWebForm", "MobileReportForm"};
    for (int nav = 1; nav <= 6; ++nav) {
        QPointer<QWidget> before = wizard->findChild<QWidget *>(QStringLiteral("wid_main"))
                                       ->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).value(0);
        QTest::mouseClick(button(wizard, qPrintable(QStringLiteral("pb_nav_0%1").arg(nav))), Qt::LeftButton);
        QTRY_VERIFY(before.isNull());
        QCOMPARE(pagesIn(wizard), QStringList{classes.at(nav - 1)});
        QCOMPARE(wizard->shownNav(), nav);
        QCOMPARE(QApplication::focusWidget(), wizard);
        const QString selected = nav == 1 ? QStringLiteral("nw_dh_left_chose.png") : QStringLiteral("nw_dh_right_chose.png");
        QVERIFY(button(wizard, qPrintable(QStringLiteral("pb_nav_0%1").arg(nav)))->styleSheet().contains(selected));
    }
    // The picture names as the resources hold them.
    for (const char *path : {":/images/resource/images/nw_dh_riht_hover.png", ":/images/resource/images/nw_dh_left__hover.png",
                             ":/free/resource/freeres/F_HELPandSET.qss", ":/chainres/resource/chainres/C_HELPandSET.qss"})
        QVERIFY2(QFile::exists(QLatin1String(path)), path);
    delete wizard;
}

void TestHelpWizard::closing_data()
{
    QTest::addColumn<bool>("helpOpen");
    QTest::newRow("help page under the wizard") << true;
    QTest::newRow("alone") << false;
}

void TestHelpWizard::closing()
{
    QFETCH(bool, helpOpen);
    SellingWindow window;
    QPointer<ShortCutsForm> help;
    if (helpOpen) {
        help = new ShortCutsForm(&window.sale);
        help->show();
    }
    QPointer<NewWizardForm> wizard = new NewWizardForm(&window.sale);
    wizard->show();
    wizard->setFocus();
    // Keys other than Esc stay in the wizard.
    QTest::keyClick(wizard.data(), Qt::Key_F1);
    QTest::keyClick(wizard.data(), Qt::Key_Space);
    QVERIFY(window.sale.keys.isEmpty());
    QVERIFY(!wizard.isNull());
    QTest::keyClick(wizard.data(), Qt::Key_Escape);
    QTRY_VERIFY(wizard.isNull());
    QCOMPARE(QApplication::focusWidget(), helpOpen ? static_cast<QWidget *>(help.data()) : window.scan);
    if (helpOpen) {
        // The next key closes the help too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(help.isNull());
    }
}

void TestHelpWizard::chainLooks()
{
    AppProperty::IsManyStores = QStringLiteral("1");
    SellingWindow window;
    auto *wizard = new NewWizardForm(&window.sale);
    wizard->show();
    QVERIFY(button(wizard, "pbclose")->styleSheet().contains(QLatin1String("chain/CpopCloseNormal.png")));
    QVERIFY(button(wizard, "pb_nav_02")->styleSheet().contains(QLatin1String("nw_dh_right_chose.png")));
    QVERIFY(button(wizard, "pb_nav_01")->styleSheet().contains(QLatin1String("chain/Cnw_dh_left_chose.png")));
    QVERIFY(button(wizard, "pb_nav_04")->styleSheet().contains(QLatin1String("chain/Cnw_dh_right_chose.png")));
    auto *carousel = wizard->findChild<QuickLearningForm *>();
    QVERIFY(button(carousel, "lbl_radio1")->styleSheet().contains(QLatin1String("chain/Cdot.png")));
    delete wizard;
}

void TestHelpWizard::slideSteps()
{
    // One panel: 285, 142, 71, 36, 18, 18; five back to one: 1140, 570, ..., 18, 18.
    QList<int> steps;
    for (int x = 0; x != -570;) {
        const int next = QuickLearningForm::slideStep(x, -570);
        steps << x - next;
        x = next;
    }
    QCOMPARE(steps, (QList<int>{285, 142, 71, 36, 18, 18}));
    steps.clear();
    for (int x = -2280; x != 0;) {
        const int next = QuickLearningForm::slideStep(x, 0);
        steps << next - x;
        x = next;
    }
    QCOMPARE(steps, (QList<int>{1140, 570, 285, 142, 71, 36, 18, 18}));
}

void TestHelpWizard::carouselMoves()
{
    QWidget area;
    area.resize(680, 361);
    auto *page = new QuickLearningForm(&area);
    area.show();
    QPushButton *left = button(page, "pb_left");
    QPushButton *right = button(page, "pb_right");
    QTimer *countdown = Carousel::switchTimer(page);

    // The left arrow on the first panel does nothing, the countdown included: a countdown
    // held here stays held, where any move starts it again.
    countdown->stop();
    QTest::mouseClick(left, Qt::LeftButton);
    QCOMPARE(Carousel::page(page), 1);
    QVERIFY(!countdown->isActive());

    // Two quick clicks: two panels, from the first click's target; the countdown restarts.
    QTest::mouseClick(right, Qt::LeftButton);
    QTest::mouseClick(right, Qt::LeftButton);
    QVERIFY(countdown->isActive());
    QCOMPARE(countdown->interval(), 15000);
    QCOMPARE(Carousel::page(page), 3);
    QCOMPARE(Carousel::target(page), -1140);
    QTRY_VERIFY(!Carousel::sliding(page));
    QCOMPARE(Carousel::stripX(page), -1140);
    QVERIFY(button(page, "lbl_radio3")->styleSheet().contains(QLatin1String("ql_chose.png")));
    QVERIFY(button(page, "lbl_radio1")->styleSheet().contains(QLatin1String("ql_nochose.png")));

    // Dot 5: the right arrow looks disabled, the left one active; another right does nothing.
    countdown->stop();
    QTest::mouseClick(button(page, "lbl_radio5"), Qt::LeftButton);
    QVERIFY(countdown->isActive());
    QCOMPARE(Carousel::page(page), 5);
    QVERIFY(right->styleSheet().contains(QLatin1String("ql_right_disabled.png")));
    QVERIFY(left->styleSheet().contains(QLatin1String("ql_left_active.png")));
    QTest::mouseClick(right, Qt::LeftButton);
    QCOMPARE(Carousel::target(page), -2280);
    QTRY_COMPARE(Carousel::stripX(page), -2280);
}

void TestHelpWizard::carouselTimer()
{
    QWidget area;
    auto *page = new QuickLearningForm(&area);
    QCOMPARE(Carousel::switchTimer(page)->interval(), 15000);
    QVERIFY(Carousel::switchTimer(page)->isActive());
    QList<int> pages;
    for (int i = 0; i < 5; ++i) {
        Carousel::tick(page);
        pages << Carousel::page(page);
    }
    QCOMPARE(pages, (QList<int>{2, 3, 4, 5, 1}));
    QCOMPARE(Carousel::target(page), 0);
    QVERIFY(button(page, "pb_left")->styleSheet().contains(QLatin1String("ql_left_disabled.png")));
    QVERIFY(button(page, "pb_right")->styleSheet().contains(QLatin1String("ql_right_active.png")));
    QTRY_COMPARE(Carousel::stripX(page), 0);
}

void TestHelpWizard::openingBalanceTexts_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("opened");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("3") << "3" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("x") << "x" << false;
}

void TestHelpWizard::openingBalanceTexts()
{
    QFETCH(QString, state);
    QFETCH(bool, opened);
    AppProperty::userLoginInfo->SOBState = state;
    QWidget area;
    InitAccountForm page(&area);
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("label_2"))->text(),
             opened ? QStringLiteral("您已完成了期初建账") : QStringLiteral("您只有开账后才能进行前台销售哦~"));
    QCOMPARE(!page.findChild<QPushButton *>(QStringLiteral("pb_toweb"))->isVisibleTo(&page), opened);
}

void TestHelpWizard::webButtons_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("address");
    const QString office = QStringLiteral("/VAdidir-webapp/Login/Init.htm");
    QTest::newRow("opening balance") << "0" << "InitAccountForm" << "pb_toweb" << office;
    QTest::newRow("web back office") << "1" << "ManageWebForm" << "pb_toweb" << office;
    QTest::newRow("help, single store") << "0" << "HelpCenterForm" << "pb_prouctweb" << "help/opernotice.html";
    QTest::newRow("help, chain store") << "1" << "HelpCenterForm" << "pb_prouctweb" << "help/opernoticechain.html";
    QTest::newRow("help, other edition value") << "2" << "HelpCenterForm" << "pb_prouctweb" << "help/opernoticechain.html";
    QTest::newRow("quick start's back office") << "0" << "QLDetialForm" << "pb_toWeb" << office;
}

void TestHelpWizard::webButtons()
{
    QFETCH(QString, edition);
    QFETCH(QString, page);
    QFETCH(QString, buttonName);
    QFETCH(QString, address);
    AppProperty::IsManyStores = edition;
    AppProperty::userLoginInfo->SOBState = QStringLiteral("0");
    ScriptedDialogs dialogs;
    SellingWindow window;
    QWidget *p = nullptr;
    if (page == QLatin1String("InitAccountForm"))
        p = new InitAccountForm(&window.sale);
    else if (page == QLatin1String("ManageWebForm"))
        p = new ManageWebForm(&window.sale);
    else if (page == QLatin1String("HelpCenterForm"))
        p = new HelpCenterForm(&window.sale);
    else
        p = new QLDetialForm(&window.sale);
    p->show();
    QTest::mouseClick(p->findChild<QPushButton *>(buttonName), Qt::LeftButton);
    const QString expected = (address.startsWith(QLatin1Char('/')) ? ActionURL::BS_URL : ActionURL::PRODUCT_ACTION) + address;
    QCOMPARE(dialogs.openedUrls, QList<QUrl>{QUrl(expected)});
    QTRY_VERIFY(window.sale.isMinimized());
}

void TestHelpWizard::afterSaleRows_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<bool>("telephone");
    QTest::addColumn<int>("blockHeight");
    QTest::newRow("single store") << "0" << false << 91;
    QTest::newRow("chain store") << "1" << true << 121;
    QTest::newRow("other value") << "5" << true << 121;
}

void TestHelpWizard::afterSaleRows()
{
    QFETCH(QString, edition);
    QFETCH(bool, telephone);
    QFETCH(int, blockHeight);
    AppProperty::IsManyStores = edition;
    QWidget area;
    AfterSaleServiceForm page(&area);
    QCOMPARE(!page.findChild<QLabel *>(QStringLiteral("lbl_tel"))->isHidden(), telephone);
    QCOMPARE(page.findChild<QWidget *>(QStringLiteral("widget_2"))->geometry(), QRect(20, 150, 221, blockHeight));
    const HelpPages::Contacts contacts = HelpPages::contacts();
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_mail"))->text(), contacts.email);
    QVERIFY(!contacts.email.isEmpty() && !contacts.website.isEmpty() && !contacts.qq.isEmpty());
}

void TestHelpWizard::detailStripByEdition_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("settleStart");
    QTest::newRow("single") << "0" << "ql_update_pic.png" << "首页点击“结算”或按“空格键”即进入结算；";
    QTest::newRow("chain") << "1" << "chain/help1.png" << "首页点击“结算”或按“空格键”即进入结算;";
    QTest::newRow("other") << "2" << "ql_update_pic.png" << "首页点击“结算”或按“空格键”即进入结算；";
}

void TestHelpWizard::detailStripByEdition()
{
    QFETCH(QString, edition);
    QFETCH(QString, picture);
    QFETCH(QString, settleStart);
    AppProperty::IsManyStores = edition;
    QLDetialForm strip(nullptr);
    QCOMPARE(strip.size(), QSize(2850, 295));
    QVERIFY(strip.findChild<QLabel *>(QStringLiteral("help1"))->styleSheet().contains(picture));
    QVERIFY(strip.findChild<QLabel *>(QStringLiteral("settleText"))->text().startsWith(settleStart));
    QCOMPARE(strip.findChild<QWidget *>(QStringLiteral("panel3"))->x(), 1140);
}

void TestHelpWizard::screenshots_data()
{
    QTest::addColumn<QString>("edition");
    QTest::newRow("store") << "0";
    QTest::newRow("chain") << "1";
}

void TestHelpWizard::screenshots()
{
    QFETCH(QString, edition);
    AppProperty::IsManyStores = edition;
    AppProperty::userLoginInfo->SOBState = QStringLiteral("0");
    SellingWindow window;
    const QString dir = shotsDir();
    const QString prefix = edition == QLatin1String("1") ? QStringLiteral("chain_") : QStringLiteral("store_");
    auto *help = new ShortCutsForm(&window.sale);
    help->show();
    QVERIFY(WidgetDriver::grab(&window.sale, QDir(dir).filePath(prefix + QStringLiteral("shortcut_help.png"))));
    auto *wizard = new NewWizardForm(&window.sale);
    wizard->show();
    QVERIFY(WidgetDriver::grab(&window.sale, QDir(dir).filePath(prefix + QStringLiteral("wizard_first.png"))));
    for (int nav = 1; nav <= 6; ++nav) {
        QTest::mouseClick(button(wizard, qPrintable(QStringLiteral("pb_nav_0%1").arg(nav))), Qt::LeftButton);
        QTest::qWait(30);
        QVERIFY(WidgetDriver::grab(&window.sale, QDir(dir).filePath(prefix + QStringLiteral("wizard_page%1.png").arg(nav))));
    }
    QTest::mouseClick(button(wizard, "pb_nav_02"), Qt::LeftButton);
    auto *carousel = wizard->findChild<QuickLearningForm *>();
    for (int dot = 2; dot <= 5; ++dot) {
        QTest::mouseClick(button(carousel, qPrintable(QStringLiteral("lbl_radio%1").arg(dot))), Qt::LeftButton);
        QTRY_VERIFY(!Carousel::sliding(carousel));
        QVERIFY(WidgetDriver::grab(&window.sale, QDir(dir).filePath(prefix + QStringLiteral("quickstart_panel%1.png").arg(dot))));
    }
    delete wizard;
    delete help;
}

void TestHelpWizard::wizardOverHelpOnScreen_data()
{
    QTest::addColumn<QString>("edition");
    QTest::newRow("store") << "0";
    QTest::newRow("chain") << "1";
}

void TestHelpWizard::wizardOverHelpOnScreen()
{
    QFETCH(QString, edition);
    AppProperty::IsManyStores = edition;
    const QString name = QStringLiteral("wizard_over_help_") + edition;
    SellingWindow window;
    // As at a first login: the shortcut help, then the wizard over it.
    QPointer<ShortCutsForm> help = new ShortCutsForm(&window.sale);
    PaintCount left, right;
    QWidget *leftView = help->findChild<QTableView *>(QStringLiteral("tbkey1"))->viewport();
    QWidget *rightView = help->findChild<QTableView *>(QStringLiteral("tbkey2"))->viewport();
    leftView->installEventFilter(&left);
    rightView->installEventFilter(&right);
    help->show();
    help->setFocus();
    QPointer<NewWizardForm> wizard = new NewWizardForm(&window.sale);
    wizard->show();
    wizard->setFocus();
    QTRY_VERIFY(left.count > 0 && right.count > 0);

    // Once on screen, the help's two tables repaint under the wizard (as after their late
    // lay-out); the strip between them must not come through.
    left.count = right.count = 0;
    leftView->update();
    rightView->update();
    QTRY_VERIFY(left.count > 0 && right.count > 0);
    const QRect stale = staleArea(&window.sale, name);
    QVERIFY2(stale.isNull(), qPrintable(QStringLiteral("left over on screen at %1,%2 %3x%4")
                                            .arg(stale.x()).arg(stale.y()).arg(stale.width()).arg(stale.height())));

    // Once the wizard is gone the help shows with its shadow, clean.
    QTest::keyClick(wizard.data(), Qt::Key_Escape);
    QTRY_VERIFY(wizard.isNull());
    QVERIFY(help->graphicsEffect()->isEnabled());
    left.count = right.count = 0;
    leftView->update();
    rightView->update();
    QTRY_VERIFY(left.count > 0 && right.count > 0);
    QCOMPARE(staleArea(&window.sale, name + QStringLiteral("_closed")), QRect());
    delete help;
}

QTEST_MAIN(TestHelpWizard)
#include "tst_help_wizard.moc"
