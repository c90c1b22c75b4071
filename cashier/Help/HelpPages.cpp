#include "Help/HelpPages.h"
#include "ui_AfterSaleServiceForm.h"
#include "ui_HelpCenterForm.h"
#include "ui_InitAccountForm.h"
#include "ui_ManageWebForm.h"
#include "ui_MobileReportForm.h"

#include "ActionURL.h"
#include "AppProperty.h"
#include "Common.h"
#include "Edition.h"
#include "UserLoginInfo.h"

#include <QDir>
#include <QSettings>
#include <QUrl>

namespace HelpPages {

Contacts contacts()
{
    QSettings settings(QDir(AppProperty::HomeDir).filePath(QStringLiteral("cashier.ini")), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Help"));
    Contacts c;
    c.telephone = settings.value(QStringLiteral("ServiceTelephone"), QStringLiteral("400-000-0000")).toString();
    c.qq = settings.value(QStringLiteral("ServiceQQ"), QStringLiteral("10000")).toString();
    c.email = settings.value(QStringLiteral("ServiceEmail"), QStringLiteral("support@example.com")).toString();
    c.website = settings.value(QStringLiteral("ServiceWebsite"), QStringLiteral("www.example.com")).toString();
    c.mobileReportPicture = settings.value(QStringLiteral("MobileReportQrPicture"),
                                           QStringLiteral(":/images/resource/images/nw_ydsx_qr.png")).toString();
    return c;
}

QString backOfficeAddress()
{
    return ActionURL::BS_URL + QStringLiteral("/VAdidir-webapp/Login/Init.htm");
}

QString helpCentreAddress(bool chain)
{
    return ActionURL::PRODUCT_ACTION + (chain ? QStringLiteral("help/opernoticechain.html")
                                              : QStringLiteral("help/opernotice.html"));
}

void openAndMinimise(const QString &address, QWidget *page)
{
    Common::OpenWeb(QUrl(address, QUrl::TolerantMode));
    // The selling window: the top-level window the wizard lies over.
    if (QWidget *top = page ? page->window() : nullptr)
        top->showMinimized();
}

} // namespace HelpPages

InitAccountForm::InitAccountForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::InitAccountForm)
{
    ui->setupUi(this);
    ui->widget->setAttribute(Qt::WA_StyledBackground, true);
    const QString state = AppProperty::userLoginInfo ? AppProperty::userLoginInfo->SOBState : QString();
    bool ok = false;
    const int opened = state.toInt(&ok, 10);
    if (ok && opened != 0)
        showAccountOpened();
}

InitAccountForm::~InitAccountForm()
{
    delete ui;
}

void InitAccountForm::showAccountOpened()
{
    ui->label_2->setText(QStringLiteral("您已完成了期初建账"));
    ui->label_3->setText(QStringLiteral("如果您希望查看期初信息，请至网页端后台“基础资料-期初查询”查看"));
    ui->widget->hide();
}

void InitAccountForm::on_pb_toweb_clicked()
{
    HelpPages::openAndMinimise(HelpPages::backOfficeAddress(), this);
}

HelpCenterForm::HelpCenterForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::HelpCenterForm)
{
    ui->setupUi(this);
    ui->widget->setAttribute(Qt::WA_StyledBackground, true);
}

HelpCenterForm::~HelpCenterForm()
{
    delete ui;
}

void HelpCenterForm::on_pb_prouctweb_clicked()
{
    // Only the single-store edition has its own help; anything else reads as a chain.
    HelpPages::openAndMinimise(HelpPages::helpCentreAddress(AppProperty::IsManyStores != QLatin1String("0")), this);
}

AfterSaleServiceForm::AfterSaleServiceForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::AfterSaleServiceForm)
{
    ui->setupUi(this);
    const HelpPages::Contacts c = HelpPages::contacts();
    ui->lbl_tel->setText(c.telephone);
    ui->lbl_qq->setText(c.qq);
    ui->lbl_mail->setText(c.email);
    ui->lbl_web->setText(c.website);
    if (AppProperty::IsManyStores == QLatin1String("0")) {
        ui->lbl_tel_name->hide();
        ui->lbl_tel->hide();
        ui->widget_2->setGeometry(20, 150, 221, 91);
    }
}

AfterSaleServiceForm::~AfterSaleServiceForm()
{
    delete ui;
}

ManageWebForm::ManageWebForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::ManageWebForm)
{
    ui->setupUi(this);
    ui->widget->setAttribute(Qt::WA_StyledBackground, true);
}

ManageWebForm::~ManageWebForm()
{
    delete ui;
}

void ManageWebForm::on_pb_toweb_clicked()
{
    HelpPages::openAndMinimise(HelpPages::backOfficeAddress(), this);
}

MobileReportForm::MobileReportForm(QWidget *parent)
    : QWidget(parent), ui(new Ui::MobileReportForm)
{
    ui->setupUi(this);
    QString picture = HelpPages::contacts().mobileReportPicture;
    picture.replace(QLatin1Char('\\'), QLatin1Char('/'));
    picture.remove(QLatin1Char(')'));
    ui->lbl_qrcode->setStyleSheet(QStringLiteral("background: url(%1) no-repeat;").arg(picture));
}

MobileReportForm::~MobileReportForm()
{
    delete ui;
}
