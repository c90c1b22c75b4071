// What the program sets up at start: the usage-log row, the keyboard and tray created at
// start, the locale code page decision with a remembered Chinese account name, the
// compiled-in Qt translation, and the start of the selling window.
#include "AppProperty.h"
#include "AppStartup.h"
#include "LoginForm.h"
#include "Sale/Sale.h"
#include "LoginCounter.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "SysDataDBHelper.h"
#include "TestHome.h"
#include "UsageLog.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTranslator>
#include <QtTest>

#include <unistd.h>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void usageRow_data();
    void usageRow();
    void usageRowsOfOneSecondDiffer();
    void keyboardAndTrayAtStart();
    void localeCodec_data();
    void localeCodec();
    void rememberedChineseAccountName();
    void qtTranslationAndFonts();
    void sellingWindowStart();
};

namespace {

const QString zeroId = QStringLiteral("00000000-0000-0000-0000-000000000000");

QList<SysDataDBHelper::Row> usageRows()
{
    SysDataDBHelper db;
    return db.query(QStringLiteral("select * from DataStatisticsLog order by CreateDate"));
}

} // namespace

void TestStartup::usageRow_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("crashFile");
    QTest::addColumn<QString>("contactId");
    QTest::addColumn<QString>("expectedContact");
    QTest::newRow("login before any login") << 1 << QString() << QString() << zeroId;
    QTest::newRow("crash at the login window") << 3 << QStringLiteral("20240101120000.dmp") << QString()
                                               << zeroId;
    QTest::newRow("login of a store") << 1 << QString() << QStringLiteral("c-1") << QStringLiteral("c-1");
    // A value the statement must carry as it is (a pasted statement would break on it).
    QTest::newRow("quote in a value") << 3 << QStringLiteral("20240101120001.dmp")
                                      << QStringLiteral("o'brien") << QStringLiteral("o'brien");
}

void TestStartup::usageRow()
{
    QFETCH(int, type);
    QFETCH(QString, crashFile);
    QFETCH(QString, contactId);
    QFETCH(QString, expectedContact);
    TestHome home;
    home.createLoginDb();
    AppProperty::userLoginInfo->ContactId = contactId;
    AppProperty::userLoginInfo->UserId = contactId.isEmpty() ? QString() : QStringLiteral("u-1");
    AppProperty::IsManyStores = QStringLiteral("1");

    const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    insertDataStatisticsLog(type, crashFile);
    const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    const QList<SysDataDBHelper::Row> rows = usageRows();
    QCOMPARE(rows.size(), 1);
    const SysDataDBHelper::Row row = rows.first();
    QCOMPARE(row.value(QStringLiteral("BehaviorType")), QString::number(type));
    QCOMPARE(row.value(QStringLiteral("CrashFileName")), crashFile);
    QCOMPARE(row.value(QStringLiteral("ContactId")), expectedContact);
    QCOMPARE(row.value(QStringLiteral("SobId")), zeroId);
    QCOMPARE(row.value(QStringLiteral("UserId")), contactId.isEmpty() ? zeroId : QStringLiteral("u-1"));
    QCOMPARE(row.value(QStringLiteral("ManyStores")), QStringLiteral("1"));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                .match(row.value(QStringLiteral("ID")))
                .hasMatch());
    const QString created = row.value(QStringLiteral("CreateDate"));
    QVERIFY2(created == before || created == after, qPrintable(created));
}

void TestStartup::usageRowsOfOneSecondDiffer()
{
    TestHome home;
    home.createLoginDb();
    insertDataStatisticsLog(1, QString());
    insertDataStatisticsLog(1, QString());
    const QList<SysDataDBHelper::Row> rows = usageRows();
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].value(QStringLiteral("ID")) != rows[1].value(QStringLiteral("ID")));
}

void TestStartup::keyboardAndTrayAtStart()
{
    LoginCounter setting;
    LoginForm *login = new LoginForm(0, nullptr);
    AppProperty::LoginWin = login;
    createKeyBoard();
    QWidget *keyBoard = AppProperty::KeyBoard;
    QVERIFY(keyBoard);
    QCOMPARE(keyBoard->parentWidget(), login);
    QCOMPARE(keyBoard->geometry(), QRect(3, 450, 1024, 315));
    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login));
    QVERIFY(!keyBoard->isVisible());

    createSystemTray();
    QSystemTrayIcon *tray = AppProperty::TrayIcon;
    QVERIFY(tray);
    createSystemTray();
    QCOMPARE(AppProperty::TrayIcon, tray);
    QCOMPARE(tray->toolTip(), AppProperty::AppTitle);
    QVERIFY(!tray->icon().isNull());

    delete tray;
    delete login;
}

void TestStartup::localeCodec_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("codec");
    QTest::newRow("plain home") << QStringLiteral("cashier") << QByteArray("GBK");
    QTest::newRow("home under a Chinese folder") << QStringLiteral("收银") << QByteArray("UTF-8");
}

void TestStartup::localeCodec()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, codec);
    QTextCodec *previous = QTextCodec::codecForLocale();
    QTemporaryDir dir;
    const QString home = QDir(dir.path()).filePath(folder);
    QVERIFY(QDir().mkpath(home));
    // A file made outside the program (UTF-8 name on disk) must still be found.
    QVERIFY(QDir(dir.path()).exists(folder));

    QCOMPARE(applyLocaleCodec(home).toLatin1(), codec);
    QFile file(QDir(home).filePath(QStringLiteral("probe.txt")));
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    file.close();
    // On disk the name must be the UTF-8 one other programs see.
    const QByteArray utf8Name = (home + QStringLiteral("/probe.txt")).toUtf8();
    QCOMPARE(::access(utf8Name.constData(), F_OK), 0);
    QTextCodec::setCodecForLocale(previous);
}

void TestStartup::rememberedChineseAccountName()
{
    LoginCounter setting;
    QTextCodec *previous = QTextCodec::codecForLocale();
    QCOMPARE(applyLocaleCodec(setting.home.path()), QStringLiteral("GBK"));
    const QString name = QStringLiteral("张记便利店");
    {
        LoginForm login(0, nullptr);
        login.writeBossNameToFile(name);
        QFile file(setting.home.filePath(QStringLiteral("rememberlastname.ruv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QTextCodec::codecForName("GBK")->fromUnicode(name) + '\n');
        QCOMPARE(login.readBossNameFromFile(), name);
    }
    // The next start shows it in the account field.
    LoginForm next(0, nullptr);
    QCOMPARE(next.findChild<QLineEdit *>(QStringLiteral("userName"))->text(), name);
    QTextCodec::setCodecForLocale(previous);
}

void TestStartup::qtTranslationAndFonts()
{
    QTranslator translator;
    QVERIFY(installQtTranslation(translator));
    // A text of the Qt base catalog, loaded through the compiled-in catalog of catalogs.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(fontFamily, QStringLiteral("\"微软雅黑\""));
    QCOMPARE(fontFamily.size(), 6);
    installFontSubstitutes();
    QVERIFY(QFont::substitutes(QStringLiteral("微软雅黑")).contains(QStringLiteral("Noto Sans CJK SC"),
                                                                 Qt::CaseInsensitive));
}

void TestStartup::sellingWindowStart()
{
    LoginCounter setting;
    AppProperty::AppTitle = QStringLiteral("收银台");
    AppProperty::userLoginInfo->ContactId = QStringLiteral("c-1");
    AppProperty::userLoginInfo->ContactName = QStringLiteral("一号店");
    AppProperty::userLoginInfo->SOBState = QStringLiteral("1");
    setting.office.onSuccess(StandIn::InsertLogo.method, QJsonValue());

    Sale sale(nullptr);
    QCOMPARE(sale.objectName(), QStringLiteral("Sale"));
    QCOMPARE(sale.windowTitle(), QStringLiteral("收银台"));
    QCOMPARE(sale.size(), QSize(1024, 768));
    QLineEdit *scan = sale.findChild<QLineEdit *>(QStringLiteral("scanBarcode"));
    QVERIFY(scan);
    QCOMPARE(scan->placeholderText(), QStringLiteral("扫描条形码"));
    QCOMPARE(scan->maxLength(), 100);
    QVERIFY(AppProperty::staticLogicDataDB);
    QCOMPARE(setting.office.count(StandIn::InsertLogo.method), 1);

    // The constructor leaves the keyboard focus in the barcode field.
    QCOMPARE(sale.focusWidget(), scan);

    AppProperty::MainWin = &sale;
    sale.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    sale.show();
    sale.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&sale));
    QVERIFY(sale.isActiveWindow());
    AppProperty::MainWin = nullptr;
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
