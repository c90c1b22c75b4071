#include "ActionURL.h"
#include "AppProperty.h"
#include "LogicDataDBHelper.h"
#include "Common.h"
#include "DialogDriver.h"
#include "Logger.h"
#include "PrintSettingCopy.h"
#include "QuestionText.h"
#include "KolvarineAlert.h"
#include "KolvarineConfirm.h"
#include "ScriptedBackOffice.h"
#include "StandInRoutes.h"
#include "StringUtil.h"
#include "TestHome.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QTemporaryFile>
#include <QTextCodec>
#include <functional>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

class TestCommon : public QObject
{
    Q_OBJECT
private slots:
    void fixedDecimals_data();
    void fixedDecimals();
    void complexRound_data();
    void complexRound();
    void unitMod_data();
    void unitMod();
    void validators_data();
    void validators();
    void inputRestrictions_data();
    void inputRestrictions();
    void highlightEscapesMarkup();
    void backOfficeDates_data();
    void backOfficeDates();
    void permissions();
    void storeSettingsComeFromTheSynchronisedData();
    void scaleConfigKeepsValuesOnFailure();
    void printSettingsKeptForOffline();
    void boxesAnswerByTheButtonPressed_data();
    void boxesAnswerByTheButtonPressed();
    void bannerShowsOverItsWindow();
    void questionLinesBreakWhereAReaderWould_data();
    void questionLinesBreakWhereAReaderWould();
    void boxesFitTheirText_data();
    void boxesFitTheirText();
    void boxesBelongToTheProgramWindow_data();
    void boxesBelongToTheProgramWindow();
    void loggerWritesDatedFilesAndErrorLogs();
    void consoleAndLogsAreUtf8UnderGbk();
    void addressDefaultsWrittenOffTheCallersThread();
};

void TestCommon::fixedDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    QTest::newRow("two") << 12.5 << 2 << "12.50";
    QTest::newRow("none") << 2.5 << 0 << "3";
    QTest::newRow("three up") << 0.0005 << 3 << "0.001";
    QTest::newRow("eight") << 1.0 / 3 << 8 << "0.33333333";
    QTest::newRow("negative") << -1.25 << 1 << "-1.3";
}

void TestCommon::fixedDecimals()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QCOMPARE(Common::formatNumberByDigit(value, digits), text);
}

void TestCommon::complexRound_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("trailing zero") << "2.50" << "2.5";
    QTest::newRow("whole") << "3.00" << "3";
    QTest::newRow("no point") << "120" << "120";
    QTest::newRow("zero") << "0.000" << "0";
    QTest::newRow("negative zero") << "-0.00" << "0";
}

void TestCommon::complexRound()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(Common::complexRound(in), out);
}

void TestCommon::unitMod_data()
{
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("text");
    QTest::newRow("boxes and pieces") << 30.0 << "2箱6个";
    QTest::newRow("whole boxes") << 24.0 << "2箱";
    QTest::newRow("pieces only") << 5.0 << "5个";
    QTest::newRow("fraction") << 30.5 << "2箱6.5个";
    QTest::newRow("nothing") << 0.0 << "0个";
    QTest::newRow("negative") << -14.0 << "-1箱2个";
}

void TestCommon::unitMod()
{
    QFETCH(double, stock);
    QFETCH(QString, text);
    QCOMPARE(Common::UnitMod(stock, 12, QStringLiteral("箱"), QStringLiteral("个")), text);
}

void TestCommon::validators_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("num digits") << "num" << "0123" << true;
    QTest::newRow("num empty") << "num" << "" << false;
    QTest::newRow("num decimal") << "num" << "1.5" << false;
    QTest::newRow("num sign") << "num" << "-1" << false;
    QTest::newRow("num1 decimal") << "num1" << "12.35" << true;
    QTest::newRow("num1 typing point") << "num1" << "12." << true;
    QTest::newRow("num1 leading point") << "num1" << ".5" << false;
    QTest::newRow("num1 letters") << "num1" << "1e5" << false;
    QTest::newRow("letter mix") << "numOrLetter" << "VIP0001a" << true;
    QTest::newRow("letter space") << "numOrLetter" << "VIP 01" << false;
    QTest::newRow("letter chinese") << "numOrLetter" << "会员01" << false;
    QTest::newRow("money max") << "money" << "1000000000" << true;
    QTest::newRow("money cents") << "money" << "999999999.99" << true;
    QTest::newRow("money over") << "money" << "1000000000.01" << false;
    QTest::newRow("money three decimals") << "money" << "1.005" << false;
    QTest::newRow("money negative") << "money" << "-5" << false;
    QTest::newRow("chinese inside") << "chinese" << "abc中" << true;
    QTest::newRow("chinese none") << "chinese" << "abc123" << false;
}

void TestCommon::validators()
{
    QFETCH(QString, check);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    bool result = false;
    if (check == "num")
        result = Common::validatorNum(text);
    else if (check == "num1")
        result = Common::validatorNum1(text);
    else if (check == "numOrLetter")
        result = Common::validatorNumOrLetter(text);
    else if (check == "money")
        result = Common::validatorMoney(text);
    else if (check == "chinese")
        result = Common::validatorChinese(text);
    QCOMPARE(result, ok);
}

void TestCommon::inputRestrictions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("price 6 digits") << "price" << 6 << "1234567" << "123456";
    QTest::newRow("price two decimals") << "price" << 9 << "12.345" << "12.34";
    QTest::newRow("price letters") << "price" << 9 << "1a2" << "12";
    QTest::newRow("count decimals") << "count" << 9 << "1.23456" << "1.234";
    QTest::newRow("rate") << "rate" << 0 << "10.5" << "10.";
    QTest::newRow("rate below ten") << "rate" << 0 << "8.55" << "8.55";
    QTest::newRow("cleared") << "clear" << 6 << "abc" << "abc";
}

void TestCommon::inputRestrictions()
{
    QFETCH(QString, kind);
    QFETCH(int, n);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    AppProperty::CountPlace = 3;
    QLineEdit edit;
    if (kind == "price")
        Common::setLineEditInputNumber(&edit, n);
    else if (kind == "count")
        Common::setCountLineEditNumber(&edit, n);
    else if (kind == "rate")
        Common::setLineEditInputNumber2(&edit);
    else {
        Common::setLineEditInputNumber(&edit, n);
        Common::clearLineEditValidator(&edit);
    }
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.text(), shown);
}

void TestCommon::highlightEscapesMarkup()
{
    const QString html = Common::HighLightWord(QStringLiteral("<b>Cola</b> cola"), QStringLiteral("COLA"));
    QVERIFY(html.startsWith(QStringLiteral("&lt;b&gt;")));
    QCOMPARE(html.count(QStringLiteral("<span")), 2);
    QVERIFY(!html.contains(QStringLiteral("<b>")));
    QCOMPARE(Common::HighLightWord(QStringLiteral("a&b"), QString()), QStringLiteral("a&amp;b"));
}

void TestCommon::backOfficeDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("T form") << "2026-12-01T08:05:09" << "2026-12-01 08:05:09";
    QTest::newRow("T with fraction") << "2026-12-01T08:05:09.123" << "2026-12-01 08:05:09";
    QTest::newRow("space form") << "2026-12-01 08:05:09" << "2026-12-01 08:05:09";
    QTest::newRow("date only") << "2026-12-01" << "";
    QTest::newRow("garbage") << "yesterday" << "";
}

void TestCommon::backOfficeDates()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QDateTime dt = StringUtil::str2DateTime(text);
    if (expected.isEmpty())
        QVERIFY(!dt.isValid());
    else
        QCOMPARE(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), expected);
    QCOMPARE(StringUtil::str2Data(QStringLiteral("2026-02-03 10:00")).date(), QDate(2026, 2, 3));
}

void TestCommon::permissions()
{
    TestHome home;
    AppProperty::IsAdmin = false;
    AppProperty::UserPerm = QJsonArray{AppProperty::Sale, AppProperty::QuerySale};
    QVERIFY(Common::isPermByCode(AppProperty::Sale));
    QVERIFY(!Common::isPermByCode(AppProperty::SaleReturn));
    QVERIFY(!Common::isPermByCode(QString()));
    AppProperty::IsAdmin = true;
    QVERIFY(Common::isPermByCode(AppProperty::SaleReturn));
}

void TestCommon::storeSettingsComeFromTheSynchronisedData()
{
    TestHome home;
    AppProperty::userLoginInfo->ContactId = QStringLiteral("C1");
    AppProperty::userLoginInfo->SOBId = QStringLiteral("S1");
    ScriptedBackOffice office;
    office.install();

    // The store's settings are read from the synchronised data, never asked for per call:
    // nothing before the first synchronisation, then the snapshot's values, and a new
    // snapshot is seen at once.
    QCOMPARE(Common::getSysConfigValueByCode(QStringLiteral("Fraction")), QString());
    const QString dbPath = LogicDataDBHelper::accountSetDbPath();
    QVERIFY(LogicDataDBHelper::writeSnapshot(
        dbPath, {{"Settings", QJsonObject{{"Fraction", "4"}, {"IsAlipay", "1"}, {"PointRule", "2.5"}}}}, nullptr));
    QCOMPARE(Common::getSysConfigValueByCode(QStringLiteral("Fraction")), QStringLiteral("4"));
    // The store's data is the till user's alone from the file's first write.
    QCOMPARE(QFile::permissions(dbPath) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(Common::getSysConfigValueByCode(QStringLiteral("IsAlipay")), QStringLiteral("1"));
    QCOMPARE(Common::getSysConfigValueByCode(QStringLiteral("PointRule")), QStringLiteral("2.5"));
    QCOMPARE(Common::getSysConfigValueByCode(QStringLiteral("IsWXpay")), QString());
    QVERIFY(LogicDataDBHelper::writeSnapshot(dbPath, {{"Settings", QJsonObject{{"Fraction", "2"}}}}, nullptr));
    QCOMPARE(Common::getSysConfigValueByCode(QStringLiteral("Fraction")), QStringLiteral("2"));
    QCOMPARE(office.requests().size(), 0);
    // Released for a copy or a delete: the file can go, and the value goes with it.
    LogicDataDBHelper::cleanDB();
    QVERIFY(QFile::remove(dbPath));
    QCOMPARE(Common::getSysConfigValueByCode(QStringLiteral("Fraction")), QString());

    // The no-code product too comes from the synchronised data, so an unreachable back
    // office is no missing product.
    QVERIFY(Common::queryNoCodeProduct().isEmpty());
    QVERIFY(LogicDataDBHelper::writeSnapshot(dbPath, {{"NoCodeProduct", QJsonObject{{"ProductId", "P0"}}}}, nullptr));
    office.setReachable(false);
    QCOMPARE(Common::queryNoCodeProduct().value("ProductId").toString(), QStringLiteral("P0"));
    office.setReachable(true);
    QCOMPARE(office.requests().size(), 0);

    office.onSuccess(wire::request::GetSettingByUserIdAndType.method,
                     QJsonObject{{"HasData", false}, {"SettingData", QJsonObject{{"WidthType", 1}}}});
    QVERIFY(Common::getPrintSet().isEmpty());
    office.onSuccess(wire::request::GetSettingByUserIdAndType.method,
                     QJsonObject{{"HasData", true}, {"SettingData", QJsonObject{{"WidthType", 2}}}});
    QCOMPARE(Common::getPrintSet().value("WidthType").toInt(), 2);
}

// Each answer of the back office is kept per store and user; offline the counter prints as
// it was last told, an answer without a record is kept as none, and no home keeps nothing.
void TestCommon::printSettingsKeptForOffline()
{
    TestHome home;
    AppProperty::userLoginInfo->ContactId = QStringLiteral("C1");
    AppProperty::userLoginInfo->UserId = QStringLiteral("U1");
    ScriptedBackOffice office;
    office.install();
    const QJsonObject record{{"NowPrint", 2}, {"PrintName", "票据机"}, {"WidthType", 2}};
    office.onSuccess(wire::request::GetSettingByUserIdAndType.method, QJsonObject{{"HasData", true}, {"SettingData", record}});
    QCOMPARE(Common::getPrintSet(), record);
    QCOMPARE(PrintSettingCopy::filePath(), home.filePath("printset.ini"));
    {
        // The file as earlier versions wrote it: one JSON text per store and user.
        QSettings ini(home.filePath("printset.ini"), QSettings::IniFormat);
        QCOMPARE(ini.childGroups(), QStringList{"PrintSet"});
        QCOMPARE(StringUtil::QStringToQJson(ini.value("PrintSet/C1_U1").toString()), record);
    }
    office.setReachable(false);
    QCOMPARE(Common::getPrintSet(), record);
    AppProperty::userLoginInfo->UserId = QStringLiteral("U2");
    QVERIFY(Common::getPrintSet().isEmpty());

    office.setReachable(true);
    AppProperty::userLoginInfo->UserId = QStringLiteral("U1");
    office.onSuccess(wire::request::GetSettingByUserIdAndType.method, QJsonObject{{"HasData", false}});
    QVERIFY(Common::getPrintSet().isEmpty());
    office.setReachable(false);
    QVERIFY(Common::getPrintSet().isEmpty());

    const QString homeDir = AppProperty::HomeDir;
    AppProperty::HomeDir.clear();
    PrintSettingCopy::keep("C1", "U1", record);
    QVERIFY(PrintSettingCopy::kept("C1", "U1").isEmpty());
    AppProperty::HomeDir = homeDir;
    QVERIFY(PrintSettingCopy::kept("C1", "U1").isEmpty());
}

void TestCommon::scaleConfigKeepsValuesOnFailure()
{
    TestHome home;
    ScriptedBackOffice office;
    office.install();
    const QString method = QString::fromLatin1(StandIn::ScaleConfig.method);
    office.onSuccess(method, QJsonObject{{"ScaleNO", "28"}, {"RuleCode", "EEEEENNNNN"}, {"AmtPlace", 2},
                                         {"CountPlace", 3}, {"IsOpenScale", true}});
    Common::updateScaleConfig();
    QCOMPARE(AppProperty::ScaleNO, QStringLiteral("28"));
    QCOMPARE(AppProperty::RuleCode, QStringLiteral("EEEEENNNNN"));
    QVERIFY(AppProperty::isOpenScale);
    office.onFailure(method, QStringLiteral("down"));
    Common::updateScaleConfig();
    QCOMPARE(AppProperty::ScaleNO, QStringLiteral("28"));
    QVERIFY(AppProperty::isOpenScale);
}

void TestCommon::boxesAnswerByTheButtonPressed_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("yesText");    // empty: the one-argument confirm
    QTest::addColumn<QString>("noText");
    QTest::addColumn<QString>("press");      // a button's object name, or "escape"
    QTest::addColumn<QStringList>("shownButtons");
    QTest::addColumn<int>("answer");
    const QStringList usual{QStringLiteral("确 定"), QStringLiteral("取 消")};
    QTest::newRow("question, confirm") << true << QString() << QString() << "confirm_btn" << usual << 1;
    QTest::newRow("question, cancel") << true << QString() << QString() << "cancel_btn" << usual << 0;
    QTest::newRow("question, escape") << true << QString() << QString() << "escape" << usual << 0;
    QTest::newRow("question with own buttons, first")
        << true << QStringLiteral("是") << QStringLiteral("否") << "confirm_btn"
        << QStringList{QStringLiteral("是"), QStringLiteral("否")} << 1;
    QTest::newRow("question with own buttons, second")
        << true << QStringLiteral("是") << QStringLiteral("否") << "cancel_btn"
        << QStringList{QStringLiteral("是"), QStringLiteral("否")} << 0;
    QTest::newRow("alert, confirm") << false << QString() << QString() << "confirm_btn"
                                    << QStringList{QStringLiteral("确 定")} << 1;
    QTest::newRow("alert, escape") << false << QString() << QString() << "escape"
                                   << QStringList{QStringLiteral("确 定")} << 0;
}

void TestCommon::boxesAnswerByTheButtonPressed()
{
    // The boxes a cashier sees: the text and buttons shown, and what each way out answers
    // (callers go on only on 1).
    QFETCH(bool, question);
    QFETCH(QString, yesText);
    QFETCH(QString, noText);
    QFETCH(QString, press);
    QFETCH(QStringList, shownButtons);
    QFETCH(int, answer);
    TestHome home;
    DialogDriver::install(nullptr);
    const QString text = QStringLiteral("您确认要注销当前账户吗?");

    QString shownText;
    QStringList buttons;
    bool seen = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || seen)
            return;
        seen = true;
        for (QLabel *label : box->findChildren<QLabel *>())
            shownText += label->text();
        for (const char *name : {"confirm_btn", "cancel_btn"})
            if (auto *button = box->findChild<QPushButton *>(QLatin1String(name)))
                buttons << button->text();
        if (press == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->findChild<QPushButton *>(press)->click();
    });
    poll.start(20);
    int got = -1;
    if (!question)
        got = Common::alert(text);
    else if (yesText.isEmpty())
        got = Common::confirm(text);
    else
        got = Common::confirm(text, yesText, noText);
    QVERIFY(seen);
    QCOMPARE(shownText, text);
    QCOMPARE(buttons, shownButtons);
    QCOMPARE(got, answer);
}

void TestCommon::bannerShowsOverItsWindow()
{
    TestHome home;
    DialogDriver::install(nullptr);
    QWidget window;
    window.resize(1024, 768);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Common::banner(2, QStringLiteral("对不起，您无权进行该操作"), &window);
    auto *banner = window.findChild<QLabel *>(QStringLiteral("commonBanner"));
    QVERIFY(banner);
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->text(), QStringLiteral("对不起，您无权进行该操作"));
    QVERIFY(window.rect().contains(banner->geometry()));
    // A notice, not a box: it takes no focus and leaves by itself.
    QCOMPARE(banner->focusPolicy(), Qt::NoFocus);
    QPointer<QLabel> gone(banner);
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 4000);
}

void TestCommon::boxesBelongToTheProgramWindow_data()
{
    QTest::addColumn<bool>("sellingWindowShown");
    QTest::addColumn<bool>("question");
    QTest::newRow("login window only, alert") << false << false;
    QTest::newRow("login window only, question") << false << true;
    QTest::newRow("selling window over the hidden login, alert") << true << false;
    QTest::newRow("selling window over the hidden login, question") << true << true;
}

void TestCommon::boxesBelongToTheProgramWindow()
{
    // The boxes a cashier sees, with no window active (focus in another program, or the
    // box raised by a timer): they belong to the selling window when it is up, else to the
    // login window, and stay above the till's stay-on-top window.
    QFETCH(bool, sellingWindowShown);
    QFETCH(bool, question);
    TestHome home;
    DialogDriver::install(nullptr);
    QWidget login;
    AppProperty::LoginWin = &login;
    QWidget selling(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    if (sellingWindowShown) {
        AppProperty::MainWin = &selling;
        selling.show();
        QVERIFY(QTest::qWaitForWindowExposed(&selling));
    }
    QApplication::setActiveWindow(nullptr);
    QWidget *const expected = sellingWindowShown ? &selling : &login;

    QPointer<QWidget> seenParent;
    Qt::WindowFlags seenFlags;
    bool seen = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box || seen)
            return;
        seen = true;
        seenParent = box->parentWidget();
        seenFlags = box->windowFlags();
        box->reject();
    });
    poll.start(20);
    if (question)
        Common::confirm(QStringLiteral("您确认要注销当前账户吗?"));
    else
        Common::alert(QStringLiteral("当前系统已重置，请重新登录"));
    QVERIFY(seen);
    QCOMPARE(seenParent.data(), expected);
    QVERIFY(seenFlags & Qt::WindowStaysOnTopHint);
    AppProperty::MainWin = nullptr;
    AppProperty::LoginWin = nullptr;
}

void TestCommon::loggerWritesDatedFilesAndErrorLogs()
{
    TestHome home;
    const QMessageLogContext context;
    Logger::outputMessage(QtDebugMsg, context, QStringLiteral("普通"));
    Logger::outputMessage(QtCriticalMsg, context, QStringLiteral("坏了"));
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QDir logs(home.filePath(QStringLiteral("logs")));
    QVERIFY(logs.exists(day + QStringLiteral(".log")));
    QVERIFY(logs.exists(day + QStringLiteral("_ERROR.log")));
    QFile error(logs.filePath(day + QStringLiteral("_ERROR.log")));
    QVERIFY(error.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(error.readAll());
    QVERIFY(content.contains(QStringLiteral("坏了")));
    QVERIFY(!content.contains(QStringLiteral("普通")));
}

namespace {

// What the given stream receives while work runs: the stream's descriptor points at a
// file for the time being.
QByteArray captured(FILE *stream, const std::function<void()> &work)
{
    QTemporaryFile file;
    if (!file.open())
        return "cannot capture";
    fflush(stream);
    const int saved = dup(fileno(stream));
    dup2(file.handle(), fileno(stream));
    work();
    fflush(stream);
    dup2(saved, fileno(stream));
    close(saved);
    file.seek(0);
    return file.readAll();
}

} // namespace

// The counter's code page is GBK; a terminal and the log files read UTF-8. What the
// program writes to the console (its start line, the messages before the log files take
// over, the warnings echoed from them) and into the logs is UTF-8 all the same.
void TestCommon::consoleAndLogsAreUtf8UnderGbk()
{
    TestHome home;
    QTextCodec *before = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("cp936"));
    const auto restore = qScopeGuard([before] { QTextCodec::setCodecForLocale(before); });
    const QString start = QStringLiteral("开始启动！");
    const QString failed = QStringLiteral("初始化失败");
    QCOMPARE(captured(stdout, [&] { Logger::toConsole(stdout, start); }), start.toUtf8());
    const QMessageLogContext context;
    QCOMPARE(captured(stderr, [&] { Logger::consoleMessage(QtWarningMsg, context, failed); }),
             failed.toUtf8() + "\n");
    const QByteArray echoed =
        captured(stderr, [&] { Logger::outputMessage(QtCriticalMsg, context, failed); });
    QVERIFY(echoed.contains(failed.toUtf8()));
    QVERIFY(!echoed.contains(failed.toLocal8Bit()));
    QFile log(QDir(home.filePath(QStringLiteral("logs")))
                  .filePath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(failed.toUtf8()));
}

void TestCommon::addressDefaultsWrittenOffTheCallersThread()
{
    // A new installation's settings file has no addresses: the defaults are used at once
    // and added to the file, but not by the start-up itself, which would wait for the disk
    // before the login window.
    TestHome home;
    const QString path = home.filePath(QStringLiteral("cashier.ini"));
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("ActionURL/BS_URL"), QStringLiteral("http://office.example:9000"));
    }
    const QString defaultHost = ActionURL::HOST;
    const QString defaultBsUrl = ActionURL::BS_URL;
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore release;
    pool->start([&release] { release.acquire(); });   // the pool's only thread is busy
    const auto freePool = qScopeGuard([&] {
        release.release();
        pool->waitForDone(5000);
        pool->setMaxThreadCount(threads);
    });

    ActionURL::load(home.path());
    QCOMPARE(ActionURL::BS_URL, QStringLiteral("http://office.example:9000"));
    QCOMPARE(ActionURL::HOST, defaultHost);
    QVERIFY(!QSettings(path, QSettings::IniFormat).contains(QStringLiteral("ActionURL/HOST")));

    release.release();
    QVERIFY(pool->waitForDone(5000));
    QSettings written(path, QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("ActionURL/HOST")).toString(), defaultHost);
    QCOMPARE(written.value(QStringLiteral("ActionURL/EDITPWD_ACTION")).toString(), ActionURL::EDITPWD_ACTION);
    QCOMPARE(written.value(QStringLiteral("ActionURL/BS_URL")).toString(), QStringLiteral("http://office.example:9000"));
    ActionURL::BS_URL = defaultBsUrl;
}

QTEST_MAIN(TestCommon)
namespace {

// A fixed measure: 16 pixels a Chinese character or mark, 8 anything else.
int fixedWidth(const QString &text)
{
    int w = 0;
    for (const QChar c : text)
        w += c.unicode() < 0x80 ? 8 : 16;
    return w;
}

} // namespace

void TestCommon::questionLinesBreakWhereAReaderWould_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<QString>("shown");
    const QString topUp = QStringLiteral("确认为会员张敏现金充值100.00元，赠送10元？");
    QTest::newRow("fits") << QStringLiteral("当前会员余额不足") << 480 << QStringLiteral("当前会员余额不足");
    QTest::newRow("fits exactly") << topUp << fixedWidth(topUp) << topUp;
    // One character too wide: a greedy wrap leaves "？" alone; the amount and its unit stay
    // whole and the break falls after the comma.
    QTest::newRow("one too wide") << topUp << fixedWidth(topUp) - 1
                                  << QStringLiteral("确认为会员张敏现金充值100.00元，\n赠送10元？");
    QTest::newRow("the return window's question")
        << QStringLiteral("当前交易未结束，是否切换为不关联单据退货？") << 320
        << QStringLiteral("当前交易未结束，\n是否切换为不关联单据退货？");
    QTest::newRow("the first comma that evens the lines")
        << QStringLiteral("还有3张单据未上传到后台，不在本次交班统计内，确定继续交班吗？") << 480
        << QStringLiteral("还有3张单据未上传到后台，\n不在本次交班统计内，确定继续交班吗？");
    QTest::newRow("no comma: even lines, never a lone character")
        << QStringLiteral("当前交易未结束是否切换为不关联单据退货") << 300
        << QStringLiteral("当前交易未结束是否切\n换为不关联单据退货");
    QTest::newRow("two lines at a comma") << QStringLiteral("一二三四五，六七八九十，甲乙丙丁戊，己庚辛壬癸") << 200
                                          << QStringLiteral("一二三四五，六七八九十，\n甲乙丙丁戊，己庚辛壬癸");
    QTest::newRow("three lines") << QStringLiteral("一二三四五六七，八九十甲乙丙丁，戊己庚辛壬癸子") << 130
                                 << QStringLiteral("一二三四五六七，\n八九十甲乙丙丁，\n戊己庚辛壬癸子");
    QTest::newRow("a number is never cut") << QStringLiteral("应退金额12345678.90元") << 150
                                          << QStringLiteral("应退金额\n12345678.90元");
    QTest::newRow("line breaks of its own") << QStringLiteral("第一行\n第二行很长很长很长") << 40
                                            << QStringLiteral("第一行\n第二行很长很长很长");
    QTest::newRow("rich text") << QStringLiteral("<b>当前会员没有余额当前会员没有余额</b>") << 40
                               << QStringLiteral("<b>当前会员没有余额当前会员没有余额</b>");
    QTest::newRow("a word too long for any line") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ") << 100
                                                  << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

void TestCommon::questionLinesBreakWhereAReaderWould()
{
    QFETCH(QString, text);
    QFETCH(int, maxWidth);
    QFETCH(QString, shown);
    const QString got = QuestionText::broken(text, fixedWidth, maxWidth);
    QCOMPARE(got, shown);
    if (got != text) {
        QCOMPARE(QString(got).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')));
        for (const QString &line : got.split(QLatin1Char('\n'))) {
            QVERIFY2(fixedWidth(line) <= maxWidth, qPrintable(line));
            QVERIFY2(line.size() > 2, qPrintable(line));
        }
    }
}

void TestCommon::boxesFitTheirText_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("text");
    QTest::newRow("short question") << true << QStringLiteral("当前会员余额不足");
    QTest::newRow("top-up question") << true << QStringLiteral("确认为会员 张敏    现金充值100.00元，赠送10元？");
    QTest::newRow("return question") << true << QStringLiteral("当前交易未结束，是否切换为不关联单据退货？");
    QTest::newRow("long question") << true
                                   << QStringLiteral("【提醒内容】应退金额 11.70 元，实退金额 1.00 元，差额 10.70 元将记入会员张敏的账户余额，确认结算吗？");
    QTest::newRow("long message") << false
                                  << QStringLiteral("系统检测到您的机器日期与北京时间不符，可能会影响系统同步，请调整系统时间。");
}

// The real boxes: every line of the text within the box, none of one or two characters, the
// text itself unchanged but for the breaks.
void TestCommon::boxesFitTheirText()
{
    QFETCH(bool, question);
    QFETCH(QString, text);
    std::unique_ptr<QDialog> box;
    if (question)
        box.reset(new KolvarineConfirm(text, QString(), QString()));
    else
        box.reset(new KolvarineAlert(text));
    box->show();
    box->adjustSize();
    auto *label = box->findChild<QLabel *>(QLatin1String(question ? "confirm_text" : "alert_text"));
    QVERIFY(label);
    const QFontMetrics metrics(label->font());
    QCOMPARE(label->text().remove(QLatin1Char('\n')).remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')));
    QVERIFY(!label->wordWrap());
    for (const QString &line : label->text().split(QLatin1Char('\n'))) {
        QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
        QVERIFY2(line.size() > 2, qPrintable(line));
    }
    QVERIFY(box->width() <= QuestionText::MaxLineWidth + 60);
}

#include "tst_common.moc"
