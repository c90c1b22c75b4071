// What the selling window reads of the store at start (the advertisement source and the
// 22 shortcut keys, with the checkout key's caption) and the check, one second after
// start, that the store's no-code product exists, with the reset of the local data that
// follows when it does not.
#include "AppProperty.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "LogicDataDBHelper.h"
#include "Sale/Sale.h"
#include "SaleCounter.h"
#include "SysDataDBHelper.h"
#include "WidgetDriver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

class TestSaleConfig : public QObject
{
    Q_OBJECT

private slots:
    void firstLogin_data();
    void firstLogin();
    void videoAdvertisement();
    void storedKeys_data();
    void storedKeys();
    void noCodeProduct_data();
    void noCodeProduct();
    void noCodeProductWhileOffline();
};

namespace {

QList<SysDataDBHelper::Row> storeRows(const QString &name)
{
    SysDataDBHelper db;
    return db.query(QStringLiteral("select value, content from z_ProductState where ID=? and name=? order by value"),
                    {QStringLiteral("c-1"), name});
}

void deleteStoreRows(const QString &name)
{
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("delete from z_ProductState where ID=? and name=?"), {QStringLiteral("c-1"), name});
}

void insertKeyRow(int index, const QString &content)
{
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("insert into z_ProductState values(?,'CustomKey',?,?)"),
              {QStringLiteral("c-1"), index, content});
}

QString caption(Sale &sale)
{
    return sale.findChild<QLabel *>(QStringLiteral("checkoutKey"))->text();
}

void markLastLogin()
{
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("insert into sys_local_user (id, login_name, is_last_login) values (?, ?, 1)"),
              {QStringLiteral("id-1"), QStringLiteral("store001")});
}

int lastLoginMarks()
{
    SysDataDBHelper db;
    return db.query(QStringLiteral("select 1 from sys_local_user where is_last_login=1")).size();
}

} // namespace

void TestSaleConfig::firstLogin_data()
{
    QTest::addColumn<QString>("homeFolder");
    QTest::newRow("plain home") << QString();
    // A value the statements must carry as they are.
    QTest::newRow("home with an apostrophe") << QStringLiteral("o'brien");
}

void TestSaleConfig::firstLogin()
{
    QFETCH(QString, homeFolder);
    SaleCounter counter;
    deleteStoreRows(QStringLiteral("adpath"));
    deleteStoreRows(QStringLiteral("CustomKey"));
    if (!homeFolder.isEmpty()) {
        const QString home = counter.home.filePath(homeFolder);
        QVERIFY(QDir().mkpath(home + QStringLiteral("/assets")));
        QVERIFY(QFile::copy(counter.loginDb, home + QStringLiteral("/assets/kolva_login_user.db")));
        SysDataDBHelper::cleanDB();
        AppProperty::HomeDir = home;
    }
    AppProperty::mykey.clear();
    Sale sale;
    const QString folder = AppProperty::HomeDir + QStringLiteral("/AD/pic");
    const QList<SysDataDBHelper::Row> ad = storeRows(QStringLiteral("adpath"));
    QCOMPARE(ad.size(), 1);
    QCOMPARE(ad.first().value(QStringLiteral("value")), QStringLiteral("1"));
    QCOMPARE(ad.first().value(QStringLiteral("content")), folder);
    QCOMPARE(AppProperty::ADtype, 1);
    QCOMPARE(AppProperty::QStr_picURL, folder);

    const QList<SysDataDBHelper::Row> keys = storeRows(QStringLiteral("CustomKey"));
    QCOMPARE(keys.size(), 22);
    const QVector<AppProperty::ShortCutKey> defaults = ShortCutKeyTable::defaults();
    for (int index = 0; index < 22; ++index) {
        QCOMPARE(keys[index].value(QStringLiteral("content")), ShortCutKeyTable::rowText(defaults[index]));
        QCOMPARE(AppProperty::mykey.value(index).name, defaults[index].name);
    }
    QCOMPARE(caption(sale), QStringLiteral("(空格键)"));
}

void TestSaleConfig::videoAdvertisement()
{
    SaleCounter counter;
    SysDataDBHelper db;
    db.exeSQL(QStringLiteral("update z_ProductState set value=2, content=? where ID='c-1' and name='adpath'"),
              {QStringLiteral("/media/ad.mp4")});
    AppProperty::QStr_picURL = QStringLiteral("/kept/pictures");
    Sale sale;
    QCOMPARE(AppProperty::ADtype, 2);
    QCOMPARE(AppProperty::QStr_movURL, QStringLiteral("/media/ad.mp4"));
    QCOMPARE(AppProperty::QStr_picURL, QStringLiteral("/kept/pictures"));
    QCOMPARE(storeRows(QStringLiteral("adpath")).size(), 1);
}

void TestSaleConfig::storedKeys_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("checkoutContent");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("caption");
    QTest::newRow("22 shuffled rows, checkout on F12")
        << 22 << QStringLiteral("name:F12/modifier:0/key:%1").arg(int(Qt::Key_F12)) << true << QStringLiteral("(F12)");
    QTest::newRow("checkout cleared with '='") << 22 << QStringLiteral("name:NULL/modifier:0/key=0") << true
                                               << QStringLiteral("(无)");
    QTest::newRow("checkout on Ctrl+Q") << 22
                                        << QStringLiteral("name:Ctrl+Q/modifier:%1/key:%2")
                                               .arg(int(Qt::ControlModifier))
                                               .arg(int(Qt::Key_Q))
                                        << true << QStringLiteral("(Ctrl+Q)");
    QTest::newRow("21 rows: defaults") << 21 << QStringLiteral("name:F12/modifier:0/key:%1").arg(int(Qt::Key_F12))
                                       << false << QStringLiteral("(空格键)");
    QTest::newRow("23 rows: defaults") << 23 << QStringLiteral("name:F12/modifier:0/key:%1").arg(int(Qt::Key_F12))
                                       << false << QStringLiteral("(空格键)");
}

void TestSaleConfig::storedKeys()
{
    QFETCH(int, rows);
    QFETCH(QString, checkoutContent);
    QFETCH(bool, taken);
    QFETCH(QString, caption);
    SaleCounter counter;
    deleteStoreRows(QStringLiteral("CustomKey"));
    const QVector<AppProperty::ShortCutKey> defaults = ShortCutKeyTable::defaults();
    // Stored in reverse order: each row lands at the index its value names.
    for (int index = 21; index >= 0; --index) {
        if (index >= rows)
            continue;
        insertKeyRow(index, index == 9 ? checkoutContent : ShortCutKeyTable::rowText(defaults[index]));
    }
    if (rows == 23)
        insertKeyRow(5, ShortCutKeyTable::rowText(defaults[5]));
    Sale sale;
    QCOMPARE(::caption(sale), caption);
    QCOMPARE(storeRows(QStringLiteral("CustomKey")).size(), taken ? rows : 22);
    if (taken) {
        const AppProperty::ShortCutKey expected = ShortCutKeyTable::parseRowText(checkoutContent);
        QCOMPARE(AppProperty::mykey.value(9).name, expected.name);
        QCOMPARE(AppProperty::mykey.value(9).key, expected.key);
        QCOMPARE(AppProperty::mykey.value(9).modifier, expected.modifier);
        QCOMPARE(AppProperty::mykey.value(0).name, defaults[0].name);
        QCOMPARE(AppProperty::mykey.value(21).name, defaults[21].name);
    } else {
        for (int index = 0; index < 22; ++index)
            QCOMPARE(AppProperty::mykey.value(index).name, defaults[index].name);
        QCOMPARE(storeRows(QStringLiteral("CustomKey")).at(9).value(QStringLiteral("content")),
                 ShortCutKeyTable::rowText(defaults[9]));
    }
    // The caption stays centred on x 50.
    auto *label = sale.findChild<QLabel *>(QStringLiteral("checkoutKey"));
    QCOMPARE(label->x(), 50 - label->width() / 2);
    QCOMPARE(label->y(), 83);
}

void TestSaleConfig::noCodeProduct_data()
{
    QTest::addColumn<bool>("productKnown");
    QTest::addColumn<bool>("databaseFile");
    QTest::addColumn<QString>("flagBefore");     // empty: no flag row
    QTest::addColumn<QString>("flagAfter");
    QTest::addColumn<bool>("remarkIsPath");
    QTest::newRow("product known") << true << true << QString() << QString() << false;
    QTest::newRow("missing, database absent") << false << false << QString() << QString() << false;
    QTest::newRow("missing, no flag row") << false << true << QString() << QStringLiteral("1") << true;
    QTest::newRow("missing, flag 0") << false << true << QStringLiteral("0") << QStringLiteral("1") << true;
    QTest::newRow("missing, flag 1 left alone") << false << true << QStringLiteral("1") << QStringLiteral("1") << false;
}

void TestSaleConfig::noCodeProduct()
{
    QFETCH(bool, productKnown);
    QFETCH(bool, databaseFile);
    QFETCH(QString, flagBefore);
    QFETCH(QString, flagAfter);
    QFETCH(bool, remarkIsPath);
    SaleCounter counter;
    markLastLogin();
    if (!productKnown)
        counter.setNoCodeProduct(QJsonObject());
    const QString path = LogicDataDBHelper::accountSetDbPath();
    if (!databaseFile)
        QFile::remove(path);
    QCOMPARE(QFile::exists(path), databaseFile);
    SysDataDBHelper db;
    if (!flagBefore.isEmpty())
        db.exeSQL(QStringLiteral("insert into ruv_CacheTag values('c-1','ISCLEARLOCALDATA',?,'old')"), {flagBefore});

    // The check comes a second after start: held, then run as that second's step.
    TestSeam<SaleTimers>::hold(SaleTimers::NoCodeCheck);
    Sale sale;
    QCOMPARE(SaleTimers::interval(SaleTimers::NoCodeCheck), 1000);
    QCOMPARE(TestSeam<SaleTimers>::pending(SaleTimers::NoCodeCheck), 1);
    QCoreApplication::processEvents();
    QCOMPARE(counter.home.restarts(), 0);
    QCOMPARE(TestSeam<SaleTimers>::step(SaleTimers::NoCodeCheck), 1);
    QTRY_COMPARE(counter.home.restarts(), productKnown ? 0 : 1);
    QCoreApplication::processEvents();
    QCOMPARE(counter.home.restarts(), productKnown ? 0 : 1);
    QCOMPARE(lastLoginMarks(), productKnown ? 1 : 0);
    const QList<SysDataDBHelper::Row> flags =
        db.query(QStringLiteral("select value, remark from ruv_CacheTag where contactid='c-1' and name='ISCLEARLOCALDATA'"));
    QCOMPARE(flags.size(), flagAfter.isEmpty() ? 0 : 1);
    if (!flagAfter.isEmpty()) {
        QCOMPARE(flags.first().value(QStringLiteral("value")), flagAfter);
        QCOMPARE(flags.first().value(QStringLiteral("remark")), remarkIsPath ? path : QStringLiteral("old"));
    }
    // The cashier sees no message.
    QVERIFY(counter.dialogs.alerts.isEmpty());
}

void TestSaleConfig::noCodeProductWhileOffline()
{
    // The network drops after the login: the store's no-code product is still known from
    // the synchronised data, so nothing is deleted and nobody is logged out.
    SaleCounter counter;
    markLastLogin();
    counter.office.setReachable(false);
    TestSeam<SaleTimers>::hold(SaleTimers::NoCodeCheck);
    Sale sale;
    QCOMPARE(TestSeam<SaleTimers>::step(SaleTimers::NoCodeCheck), 1);
    QCoreApplication::processEvents();
    QCOMPARE(counter.home.restarts(), 0);
    QCOMPARE(lastLoginMarks(), 1);
}

QTEST_MAIN(TestSaleConfig)
#include "tst_sale_config.moc"
