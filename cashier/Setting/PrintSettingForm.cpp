#include "PrintSettingForm.h"
#include "ui_PrintSettingForm.h"

#include "AppProperty.h"
#include "AppStartup.h"
#include "ChoosePrinterForm.h"
#include "Common.h"
#include "MainControl.h"
#include "Print/DriverPrint.h"
#include "Print/Print.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

#include <QEvent>
#include <QJsonArray>
#include <QtDebug>

namespace {

const QString CheckOn = QStringLiteral(
    "border-image:none;background-image:url(:/images/resource/images/gou.png);"
    "background-repeat:no-repeat;background-position:center;border:none;");
const QString CheckOff = QStringLiteral(
    "border-image:none;background-image:url(:/images/resource/images/radionochoose.png);"
    "background-repeat:no-repeat;background-position:center;border:none;");

// One sheet per option state, set on both the option's mark and its large button.
QString optionSheet(const QString &mark, const QString &button, bool selected, bool wide)
{
    const QString image = selected ? QStringLiteral("gou.png") : QStringLiteral("radionochoose.png");
    QString sheet = QStringLiteral("#%1{background-image:url(:/images/resource/images/%2);"
                                   "background-position:center;background-repeat:no-repeat;border:none;}")
                        .arg(mark, image);
    if (selected)
        sheet += QStringLiteral("#%1{background:rgba(0, 135, 239,0.3);border-radius:5px;}").arg(button);
    else
        sheet += QStringLiteral("#%1{background:transparent;border-radius:5px;%2}"
                                "#%1:hover{background:rgba(0, 135, 239,0.3);}")
                     .arg(button, wide ? QStringLiteral("border:none;") : QString());
    return sheet;
}

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

} // namespace

PrintSettingForm::PrintSettingForm(QWidget *parent) : QWidget(parent), ui(new Ui::PrintSettingForm)
{
    ui->setupUi(this);
    ui->constWidget01->hide();
    ui->constWidget02->hide();

    m_style58On = optionSheet(QStringLiteral("radio58"), QStringLiteral("chose58"), true, false);
    m_style58Off = optionSheet(QStringLiteral("radio58"), QStringLiteral("chose58"), false, false);
    m_style80On = optionSheet(QStringLiteral("radio80"), QStringLiteral("chose80"), true, true);
    m_style80Off = optionSheet(QStringLiteral("radio80"), QStringLiteral("chose80"), false, true);
    for (QWidget *w : {static_cast<QWidget *>(ui->radio58), static_cast<QWidget *>(ui->chose58)})
        w->setStyleSheet(m_style58Off);
    for (QWidget *w : {static_cast<QWidget *>(ui->radio80), static_cast<QWidget *>(ui->chose80)})
        w->setStyleSheet(m_style80Off);

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->lblisprint->hide();
    ui->lblPrintServiceName->hide();
    ui->lblwidtype->hide();

    connect(ui->pbIsPrint, &QPushButton::clicked, this, &PrintSettingForm::saveIsprint);
    connect(ui->chose58, &QPushButton::clicked, this, &PrintSettingForm::savePaperForm1);
    connect(ui->chose80, &QPushButton::clicked, this, &PrintSettingForm::savePaperForm2);
    connect(ui->pbshowprinter, &QPushButton::clicked, this, &PrintSettingForm::showPrinter);
    connect(ui->printTEST, &QPushButton::clicked, this, &PrintSettingForm::TestPrint);
    ui->BG1->installEventFilter(this);
    ui->BG4->installEventFilter(this);

    InitData();

    // The settings window moves nothing when its keyboard opens or closes; the slots stay
    // empty, the connection is kept for windows that may.
    QWidget *host = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    if (host && AppProperty::maxMinValue != 1)
        host = host->parentWidget();
    if (host && host->metaObject()->indexOfSignal("keyBoardIsShow()") >= 0) {
        connect(host, SIGNAL(keyBoardIsShow()), this, SLOT(moveUpWidget()));
        connect(host, SIGNAL(keyBoardIsHide()), this, SLOT(moveDownWidget()));
    }
}

PrintSettingForm::~PrintSettingForm()
{
    delete ui;
}

QWidget *PrintSettingForm::noticeParent() const
{
    QWidget *w = parentWidget();
    for (int i = 0; i < 2 && w && w->parentWidget(); ++i)
        w = w->parentWidget();
    return w;
}

void PrintSettingForm::setCheckBox(bool on)
{
    ui->pbIsPrint->setStyleSheet(on ? CheckOn : CheckOff);
}

void PrintSettingForm::setPaper(bool wide)
{
    const QString &s58 = wide ? m_style58Off : m_style58On;
    const QString &s80 = wide ? m_style80On : m_style80Off;
    ui->radio58->setStyleSheet(s58);
    ui->chose58->setStyleSheet(s58);
    ui->radio80->setStyleSheet(s80);
    ui->chose80->setStyleSheet(s80);
    ui->lblwidtype->setText(wide ? QStringLiteral("2") : QStringLiteral("1"));
}

void PrintSettingForm::InitData()
{
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    QJsonObject reply;
    try {
        reply = StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
            wire::request::GetSettingByUserIdAndType,
            StringUtil::QJsonToQString({{QStringLiteral("ContactId"), user->ContactId},
                                        {QStringLiteral("UserId"), user->UserId},
                                        {QStringLiteral("ClientType"), 1}})));
    } catch (const QString &error) {
        qCritical() << "PrintSettingForm::InitData" << error;
        return;
    }
    if (!ServerReply::isSuccess(reply)) {
        qDebug() << "printer init failed" << text(reply, "Message");
        return;
    }
    const QJsonObject data = reply.value(QStringLiteral("Data")).toObject();
    if (data.value(QStringLiteral("HasData")).toBool()) {
        const QJsonObject setting = data.value(QStringLiteral("SettingData")).toObject();
        const int nowPrint = setting.value(QStringLiteral("NowPrint")).toInt();
        ui->lblisprint->setText(QString::number(nowPrint));
        if (nowPrint == 2) {
            setCheckBox(false);
            ui->lblisprint->setText(QStringLiteral("2"));
        }
        ui->txPrintName->setText(text(setting, "PrintName"));
        ui->lblPrintServiceName->setText(text(setting, "PrintIP"));
        if (setting.value(QStringLiteral("WidthType")).toInt() == 1) {
            ui->lblwidtype->setText(QStringLiteral("1"));
            ui->radio58->setStyleSheet(m_style58On);
            ui->chose58->setStyleSheet(m_style58On);
        } else {
            ui->lblwidtype->setText(QStringLiteral("2"));
            ui->radio80->setStyleSheet(m_style80On);
            ui->chose80->setStyleSheet(m_style80On);
        }
        ui->letitle->setText(text(setting, "TopTitle"));
        ui->lewelcomeword->setText(text(setting, "BottomTitle"));
        return;
    }
    // No record for this store and user yet: show and save the defaults.
    ui->radio58->setStyleSheet(m_style58On);
    ui->chose58->setStyleSheet(m_style58On);
    const QString welcome = QStringLiteral("多谢惠顾  欢迎下次再次光临");
    const QString printer = defaultPrinterName();
    ui->letitle->setText(user->ContactName);
    ui->lewelcomeword->setText(welcome);
    ui->txPrintName->setText(printer);
    SaveData({{QStringLiteral("WidthType"), QStringLiteral("1")},
              {QStringLiteral("TopTitle"), user->ContactName},
              {QStringLiteral("BottomTitle"), welcome},
              {QStringLiteral("PrintName"), printer}});
}

void PrintSettingForm::saveIsprint()
{
    ui->BG1->setStyleSheet(QStringLiteral("background-color:rgb(230,230,230);"));
    if (ui->lblisprint->text() != QLatin1String("1")) {
        setCheckBox(true);
        ui->lblisprint->setText(QStringLiteral("1"));
    } else {
        setCheckBox(false);
        ui->lblisprint->setText(QStringLiteral("2"));
    }
}

void PrintSettingForm::savePaperForm1()
{
    setPaper(false);
}

void PrintSettingForm::savePaperForm2()
{
    setPaper(true);
}

void PrintSettingForm::showPrinter()
{
    qDebug() << "showprinter";
    auto *picker = new ChoosePrinterForm(this);
    connect(picker, &ChoosePrinterForm::choosePrinter, this, &PrintSettingForm::choosePrinterName);
    picker->show();
}

void PrintSettingForm::choosePrinterName(QString *printername)
{
    qDebug() << "chosen printer" << *printername;
    ui->txPrintName->setText(*printername);
}

void PrintSettingForm::moveUpWidget()
{
}

void PrintSettingForm::moveDownWidget()
{
}

void PrintSettingForm::on_pbSave_clicked()
{
    SaveData({{QStringLiteral("NowPrint"), ui->lblisprint->text()},
              {QStringLiteral("PrintName"), ui->txPrintName->text()},
              {QStringLiteral("PrintIP"), ui->lblPrintServiceName->text()},
              {QStringLiteral("WidthType"), ui->lblwidtype->text()}});
    if (parentWidget())
        parentWidget()->setFocus();
}

// The default record (no notice) and the page's save (a notice that tells the truth).
void PrintSettingForm::SaveData(QJsonObject record)
{
    const bool fromPage = record.contains(QStringLiteral("NowPrint"));
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    record.insert(QStringLiteral("ContactId"), user->ContactId);
    record.insert(QStringLiteral("SOBId"), user->SOBId);
    record.insert(QStringLiteral("UserId"), user->UserId);
    record.insert(QStringLiteral("ClientType"), QStringLiteral("1"));
    QJsonObject reply;
    try {
        reply = StringUtil::QStringToQJson(AppProperty::MainControlObj->Post(
            wire::request::SavePrintSetting, StringUtil::QJsonToQString(record)));
    } catch (const QString &error) {
        qCritical() << "PrintSettingForm::SaveData" << error;
    }
    const bool saved = ServerReply::isSuccess(reply);
    if (saved)
        qDebug() << "SaveSuccess";
    else
        qDebug() << "print setting not saved" << text(reply, "Message");
    if (!fromPage)
        return;
    if (saved)
        Common::banner(1, QStringLiteral("打印设置保存成功"), noticeParent());
    else
        Common::banner(3, text(reply, "Message").isEmpty() ? QStringLiteral("打印设置保存失败")
                                                            : text(reply, "Message"),
                       noticeParent());
}

QJsonObject PrintSettingForm::buildTestBill() const
{
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    QJsonObject bill = m_testBill;
    auto put = [&bill](const char *key, const QJsonValue &value) { bill.insert(QLatin1String(key), value); };
    put("AllIntegral", 2000);
    put("BankAmt", 0);
    put("BillType", 1);
    put("CashAmt", 7298);
    put("ClientId", QString());
    put("ContactId", user->ContactId);
    put("ClientCode", QStringLiteral("VIPCLIENT007"));
    put("CreateDate", QStringLiteral("2015-06-11 00:00:00"));
    put("CreateUserId", user->UserId);
    put("DeviceId", user->DeviceId);
    put("DisAmt", 0);
    put("DiscountAmt", 7298);
    put("DiscountRate", 100);
    put("FAReceAmt", 7298);
    put("FractionAmt", 0);
    put("GivechangeAmt", 0);
    put("OtherFee", 0);
    put("PreAmt", 0);
    put("RavAmt", 100);
    put("ProductCount", 2);
    put("ReceAmt", 7298);
    put("RemainPreAmt", 0);
    put("SOBId", user->SOBId);
    put("SaleAmt", 7298);
    put("SaleNo", QStringLiteral("XSD201506111031"));
    put("SaleRemark", QString());
    put("TotalPoints", 200);
    put("Type", 2);
    put("UserId", user->UserId);
    put("payType", QStringLiteral("1"));
    put("isOpenClientPayVal", AppProperty::IsManyStores == QLatin1String("1")
                                  ? 0
                                  : Common::getSysConfigValueByCode(QStringLiteral("IsMemberStore")).toInt());
    put("ClientBalance", 200);

    QJsonObject set{{QStringLiteral("BottomTitle"), ui->lewelcomeword->text()},
                    {QStringLiteral("BusiType"), 1},
                    {QStringLiteral("ContactId"), user->ContactId},
                    {QStringLiteral("CreateDate"), QStringLiteral("2015-06-10 13:41:18")},
                    {QStringLiteral("CreateSource"), 0},
                    {QStringLiteral("CreateUserId"), user->UserId},
                    {QStringLiteral("Id"), QStringLiteral("3977a5e2-62bb-41d9-92c7-57a8b628ee34")},
                    {QStringLiteral("IsDel"), 0},
                    {QStringLiteral("IsEdit"), 1},
                    {QStringLiteral("NowPrint"), 1},
                    {QStringLiteral("PrintIP"), QString()},
                    {QStringLiteral("PrintName"), ui->txPrintName->text()},
                    {QStringLiteral("SOBId"), QStringLiteral("bc2cb084-8788-433b-bdf4-7cdfdcf68d91")},
                    {QStringLiteral("TopTitle"), ui->letitle->text()},
                    {QStringLiteral("UpdateDate"), QStringLiteral("2015-06-10 13:41:18")},
                    {QStringLiteral("UpdateSource"), 0},
                    {QStringLiteral("UploadDate"), QStringLiteral("2015-06-10 13:42:55")},
                    {QStringLiteral("UserId"), user->UserId},
                    {QStringLiteral("WidthType"), ui->lblwidtype->text() == QLatin1String("1") ? 1 : 2}};
    for (int i = 1; i <= 12; ++i)
        set.insert(QStringLiteral("Field%1").arg(i), 1);
    put("PrintSet", set);

    auto line = [](const char *id, const char *name, int price) {
        return QJsonObject{{QStringLiteral("AfterAmt"), price},
                           {QStringLiteral("AfterPrice"), price},
                           {QStringLiteral("DiscountAmt"), 0},
                           {QStringLiteral("DiscountPrice"), price},
                           {QStringLiteral("DiscountRate"), 100},
                           {QStringLiteral("PointRule"), 1},
                           {QStringLiteral("ProductId"), QLatin1String(id)},
                           {QStringLiteral("ProductName"), QString::fromUtf8(name)},
                           {QStringLiteral("SaleAmt"), price},
                           {QStringLiteral("SaleCount"), 1},
                           {QStringLiteral("SalePrice"), price},
                           {QStringLiteral("SaleRemark"), QString()},
                           {QStringLiteral("UnitId"), QString()}};
    };
    put("ProductList", QJsonArray{line("6e305c2e-85b2-49bd-9e79-2efbc342923e", "小米", 1999),
                                  line("919fc2f5-9f16-49e3-bb59-af2486c831ce", "苹果", 5299)});
    return bill;
}

void PrintSettingForm::TestPrint()
{
    m_testBill = buildTestBill();
    m_print = new Print;
    connect(m_print, &Print::noPrinter, this, &PrintSettingForm::slot_noprint);
    connect(m_print, &QThread::finished, m_print, &QObject::deleteLater);
    m_print->setPrintData(QJsonArray{m_testBill});
    m_print->setPrintType(1);
    m_print->start();
    Common::banner(2, QStringLiteral("打印信息已提交，请保证打印机连接状态"), noticeParent());
}

void PrintSettingForm::slot_noprint()
{
    Print::showNoPrinter();
}

bool PrintSettingForm::eventFilter(QObject *watched, QEvent *event)
{
    const bool enter = event->type() == QEvent::Enter;
    const bool leave = event->type() == QEvent::Leave;
    if (!enter && !leave)
        return QWidget::eventFilter(watched, event);
    if (watched == ui->BG1) {
        ui->BG1->setStyleSheet(enter ? QStringLiteral("background-color:#d6e5f4;border-radius:4px;")
                                     : QStringLiteral("background-color:rgb(230,230,230);border-radius:4px"));
        return true;
    }
    if (watched == ui->BG4) {
        const QString colour = enter ? QStringLiteral("#d6e5f4") : QStringLiteral("rgb(230,230,230)");
        ui->BG4->setStyleSheet(QStringLiteral("background-color:%1;border-radius:4px").arg(colour));
        ui->pbshowprinter->setStyleSheet(
            QStringLiteral("background:%1 url(:/images/resource/images/pen.png) no-repeat center;border:none;"
                           "border-top-right-radius:6px;border-bottom-right-radius:6px;")
                .arg(colour));
        ui->txPrintName->setStyleSheet(QStringLiteral("background:%1;font:14px %2;font-weight:300;border-radius:4px;"
                                                      "color:rgb(100,100,100);border:none;padding-left:6px;")
                                           .arg(colour, fontFamily));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
