// The print settings page and the printer picker, hosted in the settings window's tree
// ("setWidget" > "UI" > "wid_main"), against the scripted and the embedded back office.
#include "Common.h"
#include "EmbeddedOffice.h"
#include "Print/Print.h"
#include "PrintFixture.h"
#include "ScriptedBackOffice.h"
#include "ScriptedDialogs.h"
#include "Setting/ChoosePrinterForm.h"
#include "Setting/PrintSettingForm.h"
#include "TestHome.h"
#include "WidgetDriver.h"
#include "Wire.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace PrintFixture;

namespace {

// The part of the settings window the page lives in.
struct SettingsTree {
    QWidget window;
    QWidget *setWidget;
    QWidget *ui;
    QWidget *widMain;
    SettingsTree()
    {
        window.resize(1024, 768);
        setWidget = new QWidget(&window);
        setWidget->setObjectName("setWidget");
        setWidget->resize(1024, 768);
        ui = new QWidget(setWidget);
        ui->setObjectName("UI");
        ui->setGeometry(175, 150, 675, 435);
        widMain = new QWidget(ui);
        widMain->setObjectName("wid_main");
        widMain->setGeometry(0, 85, 675, 350);
        widMain->setStyleSheet("background:white;");
        widMain->setFocusPolicy(Qt::StrongFocus);
    }
};

QString labelText(QWidget *page, const char *name)
{
    return page->findChild<QLabel *>(name)->text();
}

QJsonObject settingReply(const QJsonObject &setting)
{
    return {{wire::SuccessKey, "true"},
            {wire::DataKey, QJsonObject{{"HasData", !setting.isEmpty()}, {"SettingData", setting}}},
            {wire::MessageKey, ""}};
}

} // namespace

class TestPrintSetting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void noRecordSavesTheDefaultsOnce();
    void loadedRecords_data();
    void loadedRecords();
    void saveAfterAFailedLoad();
    void saveNotices_data();
    void saveNotices();
    void testPageUsesWhatThePageShows_data();
    void testPageUsesWhatThePageShows();
    void noPrinterForTheTestPage();
    void chosenSettingsComeBackFromTheEmbeddedBackOffice();
    void pickerMarksThePagePrinter();
    void pickerTableHeight_data();
    void pickerTableHeight();
    void pickerWithoutAPageStillChooses();
    void pickerCloseButtonChoosesNothing();
    void screenshots();

private:
    TestHome *m_home = nullptr;
    ScriptedBackOffice *m_office = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    std::shared_ptr<FakeSpooler> m_spooler;
};

void TestPrintSetting::init()
{
    m_home = new TestHome;
    m_office = new ScriptedBackOffice;
    m_office->install();
    noStoreTemplates(*m_office);
    m_office->onSuccess(wire::request::SavePrintSetting.method, QJsonValue());
    m_dialogs = new ScriptedDialogs;
    logIn();
    m_spooler = std::make_shared<FakeSpooler>();
    PrintProbe::setSpooler(m_spooler);
    PrintProbe::setPictureSettleMs(0);
    setPrinters({}, {}, {});
}

void TestPrintSetting::cleanup()
{
    PrintProbe::setSpooler(nullptr);
    m_spooler.reset();
    delete m_dialogs;
    delete m_office;
    delete m_home;
}

void TestPrintSetting::noRecordSavesTheDefaultsOnce()
{
    m_spooler->defaultName = "前台小票机";
    m_office->on(wire::request::GetSettingByUserIdAndType.method, settingReply({}));
    SettingsTree tree;
    PrintSettingForm page(tree.widMain);
    QCOMPARE(labelText(&page, "lblisprint"), QString("1"));
    QCOMPARE(labelText(&page, "lblwidtype"), QString("1"));
    QCOMPARE(page.findChild<QLineEdit *>("txPrintName")->text(), QString("前台小票机"));
    QVERIFY(page.findChild<QWidget *>("radio58")->styleSheet().contains("gou.png"));
    QVERIFY(!page.findChild<QWidget *>("radio80")->styleSheet().contains("gou.png"));

    const auto saves = m_office->requestsFor(wire::request::SavePrintSetting.method);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves.first().route, QString(wire::request::SavePrintSetting.route));
    QCOMPARE(saves.first().paramsObject(),
             (QJsonObject{{"WidthType", "1"}, {"TopTitle", "示例便利店"}, {"BottomTitle", "多谢惠顾  欢迎下次再次光临"},
                          {"PrintName", "前台小票机"}, {"ContactId", "c-001"}, {"SOBId", "sob-001"},
                          {"UserId", "u-1001"}, {"ClientType", "1"}}));
    const auto loads = m_office->requestsFor(wire::request::GetSettingByUserIdAndType.method);
    QCOMPARE(loads.first().paramsObject(), (QJsonObject{{"ContactId", "c-001"}, {"UserId", "u-1001"}, {"ClientType", 1}}));
    QVERIFY(m_dialogs->banners.isEmpty());
}

void TestPrintSetting::loadedRecords_data()
{
    QTest::addColumn<QJsonObject>("setting");
    QTest::addColumn<QString>("isPrint");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("savedIsPrint");    // after one click on the check box
    QTest::newRow("80 mm, printing off") << QJsonObject{{"NowPrint", 2}, {"WidthType", 2}, {"PrintName", "A"}, {"PrintIP", ""}}
                                         << "2" << "2" << "1";
    QTest::newRow("58 mm, printing on") << QJsonObject{{"NowPrint", 1}, {"WidthType", 1}} << "1" << "1" << "2";
    QTest::newRow("width 0") << QJsonObject{{"NowPrint", 1}, {"WidthType", 0}} << "1" << "2" << "2";
    QTest::newRow("width and NowPrint absent") << QJsonObject{{"PrintName", "B"}} << "0" << "2" << "1";
}

void TestPrintSetting::loadedRecords()
{
    QFETCH(QJsonObject, setting);
    QFETCH(QString, isPrint);
    QFETCH(QString, width);
    QFETCH(QString, savedIsPrint);
    m_office->on(wire::request::GetSettingByUserIdAndType.method, settingReply(setting));
    SettingsTree tree;
    PrintSettingForm page(tree.widMain);
    QCOMPARE(labelText(&page, "lblisprint"), isPrint);
    QCOMPARE(labelText(&page, "lblwidtype"), width);
    QCOMPARE(page.findChild<QLineEdit *>("txPrintName")->text(), setting.value("PrintName").toString());
    QCOMPARE(m_office->count(wire::request::SavePrintSetting.method), 0);

    QVERIFY(WidgetDriver::click(&page, "pbSave"));
    QCOMPARE(m_office->requestsFor(wire::request::SavePrintSetting.method).last().paramsObject().value("NowPrint").toString(),
             isPrint);
    QVERIFY(WidgetDriver::click(&page, "pbIsPrint"));
    QVERIFY(WidgetDriver::click(&page, "pbSave"));
    const QJsonObject saved = m_office->requestsFor(wire::request::SavePrintSetting.method).last().paramsObject();
    QCOMPARE(saved.value("NowPrint").toString(), savedIsPrint);
    QCOMPARE(saved.value("WidthType").toString(), width);
    QVERIFY(!saved.contains("TopTitle"));
    QVERIFY(tree.widMain->hasFocus() || QApplication::focusWidget() == nullptr);
}

void TestPrintSetting::saveAfterAFailedLoad()
{
    m_office->onFailure(wire::request::GetSettingByUserIdAndType.method, "系统繁忙");
    SettingsTree tree;
    PrintSettingForm page(tree.widMain);
    QVERIFY(WidgetDriver::click(&page, "pbSave"));
    QCOMPARE(m_office->requestsFor(wire::request::SavePrintSetting.method).first().paramsObject(),
             (QJsonObject{{"NowPrint", "1"}, {"PrintName", ""}, {"PrintIP", "1"}, {"WidthType", "1"},
                          {"ContactId", "c-001"}, {"SOBId", "sob-001"}, {"UserId", "u-1001"}, {"ClientType", "1"}}));
}

void TestPrintSetting::saveNotices_data()
{
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("text true") << QJsonObject{{wire::SuccessKey, "true"}} << 1 << "打印设置保存成功";
    QTest::newRow("failure") << wire::failure(QStringLiteral("打印设置无效")) << 3 << "打印设置无效";
    QTest::newRow("JSON true") << QJsonObject{{wire::SuccessKey, true}, {wire::MessageKey, ""}} << 3 << "打印设置保存失败";
    QTest::newRow("no reply") << QJsonObject{} << 3 << "打印设置保存失败";
}

void TestPrintSetting::saveNotices()
{
    QFETCH(QJsonObject, reply);
    QFETCH(int, kind);
    QFETCH(QString, text);
    m_office->on(wire::request::GetSettingByUserIdAndType.method, settingReply({{"NowPrint", 1}, {"WidthType", 1}}));
    m_office->on(wire::request::SavePrintSetting.method, reply);
    SettingsTree tree;
    PrintSettingForm page(tree.widMain);
    QVERIFY(WidgetDriver::click(&page, "pbSave"));
    QCOMPARE(m_dialogs->banners.size(), 1);
    QCOMPARE(m_dialogs->banners.first(), qMakePair(kind, text));
}

void TestPrintSetting::testPageUsesWhatThePageShows_data()
{
    QTest::addColumn<QString>("paperButton");
    QTest::addColumn<QString>("golden");
    QTest::newRow("58 mm") << "chose58" << "testpage_58.usb";
    QTest::newRow("80 mm") << "chose80" << "testpage_80.usb";
}

void TestPrintSetting::testPageUsesWhatThePageShows()
{
    QFETCH(QString, paperButton);
    QFETCH(QString, golden);
    const QString usb = m_home->filePath("usb-lp0");
    QFile(usb).open(QIODevice::WriteOnly);
    setPrinters({usb}, {}, {});
    // Saved as 58 mm with printing off; the page shows another width before any save.
    m_office->on(wire::request::GetSettingByUserIdAndType.method,
                 settingReply({{"NowPrint", 2}, {"WidthType", 1}, {"TopTitle", "示例便利店"},
                               {"BottomTitle", "多谢惠顾  欢迎下次再次光临"}}));
    SettingsTree tree;
    PrintSettingForm page(tree.widMain);
    QVERIFY(WidgetDriver::click(&page, paperButton));
    const QJsonObject sample = page.buildTestBill();
    QCOMPARE(sample.value("PrintSet").toObject().value("WidthType").toInt(), paperButton == "chose80" ? 2 : 1);

    QVERIFY(WidgetDriver::click(&page, "printTEST"));
    QCOMPARE(m_dialogs->banners.last(), qMakePair(2, QString("打印信息已提交，请保证打印机连接状态")));
    const QByteArray kick("\x1b\x40\x1b\x70\x00\x3c\xff", 7);
    QVERIFY(WidgetDriver::waitFor([&] {
        QFile f(usb);
        return f.open(QIODevice::ReadOnly) && f.readAll().endsWith(kick);
    }, 10000));
    QFile f(usb);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(matchesGolden(f.readAll(), golden));
    QCOMPARE(m_office->count(wire::request::SavePrintSetting.method), 0);
    QVERIFY(m_dialogs->alerts.isEmpty());
}

void TestPrintSetting::noPrinterForTheTestPage()
{
    m_office->on(wire::request::GetSettingByUserIdAndType.method, settingReply({{"NowPrint", 1}, {"WidthType", 1}}));
    SettingsTree tree;
    PrintSettingForm page(tree.widMain);
    // The job reports to the page from its own thread: every report is a queued call.
    struct Reports : QObject {
        QObject *page = nullptr;
        int count = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::MetaCall && watched == page)
                ++count;
            return false;
        }
    } reports;
    reports.page = &page;
    qApp->installEventFilter(&reports);
    QVERIFY(WidgetDriver::click(&page, "printTEST"));
    // Text, cut and drawer kick each find no printer: three reports, one box for the job.
    QVERIFY(WidgetDriver::waitFor([&] { return reports.count == 3; }, 10000));
    qApp->removeEventFilter(&reports);
    QCOMPARE(m_dialogs->alerts, QStringList{"未找到打印机"});
}

void TestPrintSetting::chosenSettingsComeBackFromTheEmbeddedBackOffice()
{
    delete m_office;
    m_office = nullptr;
    EmbeddedOffice office(m_home->path());
    UserLoginInfo *user = AppProperty::userLoginInfo;
    user->ContactId = "8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01";
    user->SOBId = "c41e6f0a-2d7b-4a8c-b3e5-9f1a0d2c6e01";
    user->UserId = "a1e4c7d0-2b5f-4a8e-9c3d-6f0b1e4a7c01";
    m_spooler->printers = QStringList{"HP-LaserJet", "前台小票机", "Kitchen"};
    {
        SettingsTree tree;
        auto *page = new PrintSettingForm(tree.widMain);
        QCOMPARE(labelText(page, "lblwidtype"), QString("1"));
        QVERIFY(WidgetDriver::click(page, "chose80"));
        QVERIFY(WidgetDriver::click(page, "pbshowprinter"));
        auto *picker = page->findChild<ChoosePrinterForm *>();
        QVERIFY(picker);
        auto *table = picker->findChild<QTableWidget *>("tbprinter");
        emit table->cellClicked(1, 1);
        QCOMPARE(page->findChild<QLineEdit *>("txPrintName")->text(), QString("前台小票机"));
        QVERIFY(WidgetDriver::click(page, "pbSave"));
        QCOMPARE(m_dialogs->banners.last(), qMakePair(1, QString("打印设置保存成功")));
    }
    SettingsTree tree;
    PrintSettingForm page(tree.widMain);
    QCOMPARE(labelText(&page, "lblwidtype"), QString("2"));
    QCOMPARE(page.findChild<QLineEdit *>("txPrintName")->text(), QString("前台小票机"));
    QCOMPARE(page.findChild<QLineEdit *>("lewelcomeword")->text(), QString("多谢惠顾  欢迎下次再次光临"));
    QCOMPARE(Common::getPrintSet().value("WidthType").toInt(), 2);
}

void TestPrintSetting::pickerMarksThePagePrinter()
{
    m_office->on(wire::request::GetSettingByUserIdAndType.method,
                 settingReply({{"WidthType", 1}, {"PrintName", "前台小票机"}}));
    m_spooler->printers = QStringList{"前台小票机", "前台小票机", "Receipt", "receipt", "前台"};
    SettingsTree tree;
    PrintSettingForm page(tree.widMain);
    QVERIFY(WidgetDriver::click(&page, "pbshowprinter"));
    auto *picker = page.findChild<ChoosePrinterForm *>();
    QVERIFY(picker);
    QCOMPARE(picker->size(), page.size());
    QCOMPARE(picker->findChild<QWidget *>("content_area")->pos(), QPoint(37, 34));
    auto *table = picker->findChild<QTableWidget *>("tbprinter");
    QCOMPARE(table->rowCount(), 5);
    const QIcon chosen(":/images/resource/images/radiochoose.png");
    QList<bool> marked;
    for (int row = 0; row < 5; ++row)
        marked << (table->item(row, 1)->icon().pixmap(20).toImage() == chosen.pixmap(20).toImage());
    QCOMPARE(marked, (QList<bool>{true, true, false, false, false}));
    QCOMPARE(table->item(4, 0)->text(), QString("前台"));

    int chose = 0;
    connect(picker, &ChoosePrinterForm::choosePrinter, [&chose](QString *) { ++chose; });
    page.findChild<QLineEdit *>("txPrintName")->setText("x");
    emit table->cellClicked(3, 1);   // the mark column gives the same name as the name column
    QCOMPARE(chose, 1);
    QCOMPARE(page.findChild<QLineEdit *>("txPrintName")->text(), QString("receipt"));
    QVERIFY(tree.widMain->hasFocus() || QApplication::focusWidget() == nullptr);
    QTRY_VERIFY(!page.findChild<ChoosePrinterForm *>());   // the picker goes once it has answered
}

void TestPrintSetting::pickerTableHeight_data()
{
    QTest::addColumn<int>("printers");
    QTest::addColumn<int>("height");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 39;
    QTest::newRow("five") << 5 << 203;
    QTest::newRow("six") << 6 << 211;
    QTest::newRow("nine") << 9 << 211;
}

void TestPrintSetting::pickerTableHeight()
{
    QFETCH(int, printers);
    QFETCH(int, height);
    for (int i = 0; i < printers; ++i)
        m_spooler->printers << QString("P%1").arg(i);
    QWidget page;
    page.resize(675, 350);
    auto *picker = new ChoosePrinterForm(&page);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *table = picker->findChild<QTableWidget *>("tbprinter");
    QCOMPARE(table->height(), height);
    QCOMPARE(table->verticalScrollBar()->maximum() > 0, printers > 5);
}

void TestPrintSetting::pickerWithoutAPageStillChooses()
{
    m_spooler->printers = QStringList{"A", "B"};
    QWidget host;
    host.resize(675, 350);
    auto *picker = new ChoosePrinterForm(&host);
    auto *table = picker->findChild<QTableWidget *>("tbprinter");
    const QIcon notChosen(":/images/resource/images/radionochoose.png");
    for (int row = 0; row < 2; ++row)
        QCOMPARE(table->item(row, 1)->icon().pixmap(20).toImage(), notChosen.pixmap(20).toImage());
    QString received;
    connect(picker, &ChoosePrinterForm::choosePrinter, [&](QString *name) { received = *name; });
    emit table->cellClicked(1, 0);
    QCOMPARE(received, QString("B"));
}

void TestPrintSetting::pickerCloseButtonChoosesNothing()
{
    m_spooler->printers = QStringList{"A"};
    m_office->on(wire::request::GetSettingByUserIdAndType.method, settingReply({{"WidthType", 1}, {"PrintName", "Z"}}));
    SettingsTree tree;
    PrintSettingForm page(tree.widMain);
    QVERIFY(WidgetDriver::click(&page, "pbshowprinter"));
    QPointer<ChoosePrinterForm> picker = page.findChild<ChoosePrinterForm *>();
    QVERIFY(picker);
    QVERIFY(WidgetDriver::click(picker, "pbclose"));
    QVERIFY(WidgetDriver::waitFor([&] { return picker.isNull(); }));
    QCOMPARE(page.findChild<QLineEdit *>("txPrintName")->text(), QString("Z"));
    QCOMPARE(m_office->count(wire::request::SavePrintSetting.method), 0);
}

void TestPrintSetting::screenshots()
{
    const QString dir = qEnvironmentVariable("CASHIER_SHOTS_DIR");
    if (dir.isEmpty())
        QSKIP("CASHIER_SHOTS_DIR not set");
    m_office->on(wire::request::GetSettingByUserIdAndType.method,
                 settingReply({{"NowPrint", 1}, {"WidthType", 1}, {"PrintName", "前台小票机"}}));
    m_spooler->printers = QStringList{"HP-LaserJet-M1136", "前台小票机", "Kitchen-80"};
    SettingsTree tree;
    tree.window.setStyleSheet("#setWidget{background:rgba(0,0,0,0.4);} #UI{background:white;}");
    auto *page = new PrintSettingForm(tree.widMain);
    page->show();
    tree.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree.window));
    QVERIFY(WidgetDriver::grab(tree.widMain, dir + "/print_setting_58.png"));
    QVERIFY(WidgetDriver::click(page, "chose80"));
    QVERIFY(WidgetDriver::grab(tree.widMain, dir + "/print_setting_80.png"));
    QVERIFY(WidgetDriver::click(page, "pbshowprinter"));
    QTRY_VERIFY(page->findChild<ChoosePrinterForm *>() && page->findChild<ChoosePrinterForm *>()->isVisible());
    QVERIFY(WidgetDriver::grab(tree.widMain, dir + "/printer_picker.png"));
}

QTEST_MAIN(TestPrintSetting)
#include "tst_print_setting.moc"
