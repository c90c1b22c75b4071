// A user's first login, end to end through the real windows: the shortcut help comes up with
// the beginner's help (the wizard) over it. Keys go where a keyboard sends them, to the widget
// with the focus. Closing the wizard hands the keys to the shortcut help; the next key, F1 too,
// closes that help and goes no further; once the help is closed, by a key or its close
// button, F1 brings it up at once, in both editions.
#include "AppProperty.h"
#include "CounterFixture.h"
#include "Help/NewWizardForm.h"
#include "KeyBoard/ShortCutsForm.h"
#include "Sale/Sale.h"
#include "Sale/SaleTimers.h"
#include "Seams.h"
#include "WidgetDriver.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

class TestE2eFirstHelp : public QObject
{
    Q_OBJECT
private slots:
    void firstF1AfterTheWizard_data();
    void firstF1AfterTheWizard();
};

namespace {

// A key as the keyboard sends it: to the widget with the focus.
void press(Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY2(target, "no widget has the keys");
    QTest::keyClick(target, key);
}

} // namespace

void TestE2eFirstHelp::firstF1AfterTheWizard_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("wizardByButton");   // the wizard's close button, else Esc
    QTest::addColumn<int>("helpClosedBy");      // a key (Esc, F1, Return), or 0: its close button

    for (const QString &account : {QStringLiteral("store001"), QStringLiteral("branch001")}) {
        const auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(account, QLatin1String(name))));
        };
        *row("Esc, Esc") << account << false << int(Qt::Key_Escape);
        *row("Esc, F1") << account << false << int(Qt::Key_F1);
        *row("close button, Return") << account << true << int(Qt::Key_Return);
        *row("close button, close button") << account << true << 0;
    }
}

void TestE2eFirstHelp::firstF1AfterTheWizard()
{
    QFETCH(QString, account);
    QFETCH(bool, wizardByButton);
    QFETCH(int, helpClosedBy);
    CounterFixture till;
    QPointer<Sale> sale = till.logIn(account);
    QVERIFY(sale);
    AppProperty::isFirstLogin = true;
    QCOMPARE(TestSeam<SaleTimers>::step(SaleTimers::FirstLoginHelp), 1);
    QPointer<ShortCutsForm> help = sale->findChild<ShortCutsForm *>();
    QPointer<NewWizardForm> wizard = sale->findChild<NewWizardForm *>();
    QVERIFY(help && wizard);
    QCOMPARE(QApplication::focusWidget(), wizard.data());

    if (wizardByButton)
        QVERIFY(WidgetDriver::click(wizard, "pbclose"));
    else
        press(Qt::Key_Escape);
    QTRY_VERIFY(wizard.isNull());
    // The help the wizard lay over shows and has the keys.
    QVERIFY(help && help->isVisible());
    QCOMPARE(QApplication::focusWidget()->window(), sale->window());
    QVERIFY(help->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == help);

    if (helpClosedBy == 0)
        QVERIFY(WidgetDriver::click(help, "pbclose"));
    else
        press(Qt::Key(helpClosedBy));
    QTRY_VERIFY(help.isNull());
    // The key that closed the help did nothing else: no other help, no settlement, no handover.
    QVERIFY(!sale->findChild<ShortCutsForm *>());
    QCOMPARE(QApplication::focusWidget(), WidgetDriver::findIn<QLineEdit>(sale, "scanBarcode"));

    // The first F1 after: the help, at once.
    press(Qt::Key_F1);
    help = sale->findChild<ShortCutsForm *>();
    QVERIFY(help);
    QVERIFY(help->isVisible());
    press(Qt::Key_F1);
    QTRY_VERIFY(help.isNull());
    press(Qt::Key_F1);
    QVERIFY(sale->findChild<ShortCutsForm *>());
    press(Qt::Key_Escape);
    QTRY_VERIFY(!sale->findChild<ShortCutsForm *>());
    AppProperty::isFirstLogin = false;
}

QTEST_MAIN(TestE2eFirstHelp)
#include "tst_e2e_first_help.moc"
