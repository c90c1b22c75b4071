// The selling window's ≡ menu as the cashier opens it, in both editions at 1024 x 768: every
// item, the last (设置) included, lies whole inside the menu with room for its shortcut, and
// the menu whole on the screen.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "Sale/Sale.h"
#include "WidgetDriver.h"

#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

class TestE2eDropMenu : public QObject
{
    Q_OBJECT
private slots:
    void everyItemShowsWhole_data();
    void everyItemShowsWhole();
};

void TestE2eDropMenu::everyItemShowsWhole_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("single store") << "store001";
    QTest::newRow("chain") << "branch001";
}

void TestE2eDropMenu::everyItemShowsWhole()
{
    QFETCH(QString, account);
    CounterFixture till;
    QPointer<Sale> sale = till.logIn(account);
    QVERIFY(sale);
    QCOMPARE(sale->size(), QSize(1024, 768));

    QStringList texts;
    QList<QRect> items;
    QRect menuRect;
    QRect screenRect;
    QSize needed;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) {
            menu->close();
            return;
        }
        menuRect = menu->geometry();
        needed = menu->sizeHint();
        screenRect = menu->screen()->geometry();
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            texts << action->text();
            items << menu->actionGeometry(action);
        }
        const QString shots = qEnvironmentVariable("CASHIER_SHOTS_DIR");
        if (!shots.isEmpty()) {
            // The menu where it opens over the window, as the cashier sees it.
            QPixmap shot = sale->grab();
            QPainter painter(&shot);
            painter.drawPixmap(sale->mapFromGlobal(menuRect.topLeft()), menu->grab());
            painter.end();
            shot.save(shots + "/drop_menu_" + account + ".png");
        }
        menu->close();
    });
    QVERIFY(WidgetDriver::click(sale, "pbDropDown"));
    QCOMPARE(texts, (QStringList{QStringLiteral("锁屏"), QStringLiteral("开钱箱"), QStringLiteral("设置")}));
    for (int i = 0; i < items.size(); ++i) {
        // Inside the menu's own rectangle (its frame is 0 .. height - 1) ...
        QVERIFY2(items.at(i).bottom() < menuRect.height(),
                 qPrintable(QStringLiteral("%1: item to %2, menu %3 high")
                                .arg(texts.at(i)).arg(items.at(i).bottom()).arg(menuRect.height())));
        // ... and at least as high as its text.
        QVERIFY(items.at(i).height() >= QFontMetrics(QApplication::font()).height());
    }
    // Room for every text, the shortcuts beside the items included.
    QVERIFY(menuRect.width() >= needed.width());
    QVERIFY(menuRect.width() >= 170);
    QVERIFY2(screenRect.contains(menuRect), qPrintable(QStringLiteral("menu %1,%2 %3x%4")
                                                           .arg(menuRect.x()).arg(menuRect.y())
                                                           .arg(menuRect.width()).arg(menuRect.height())));
}

QTEST_MAIN(TestE2eDropMenu)
#include "tst_e2e_drop_menu.moc"
