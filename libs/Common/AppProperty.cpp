#include "AppProperty.h"

#include "MainControl.h"
#include "UserLoginInfo.h"

#include "ActionURL.h"

#include <QDir>
#include <QSystemTrayIcon>
#include <QSettings>
#include <Qt>

namespace {
// The one place the values live; every field of AppProperty names a member of it.
AppProperty::Values values;
} // namespace

MainControl *AppProperty::MainControlObj = new MainControl;
UserLoginInfo *AppProperty::userLoginInfo = new UserLoginInfo;
QNetworkCookieJar *AppProperty::CookieJar = nullptr;

QPointer<QWidget> &AppProperty::LoginWin = values.LoginWin;
QPointer<QWidget> &AppProperty::MainWin = values.MainWin;
QPointer<QWidget> &AppProperty::KeyBoard = values.KeyBoard;
QPointer<QWidget> &AppProperty::AboutWin = values.AboutWin;
QPointer<QWidget> &AppProperty::GoodsNotice = values.GoodsNotice;
QPointer<QSystemTrayIcon> &AppProperty::TrayIcon = values.TrayIcon;
LogicDataDBHelper *&AppProperty::staticLogicDataDB = values.staticLogicDataDB;
QString AppProperty::HomeDir;
QString &AppProperty::AppTitle = values.AppTitle;
QString &AppProperty::AppIcon = values.AppIcon;
QString &AppProperty::SharedMemoryKey = values.SharedMemoryKey;
QString &AppProperty::ChannelName = values.ChannelName;
QString &AppProperty::IsManyStores = values.IsManyStores;
QString &AppProperty::FirstLoginWorkNo = values.FirstLoginWorkNo;
QString &AppProperty::FirstLoginPassword = values.FirstLoginPassword;
int &AppProperty::isLoginType = values.isLoginType;
bool &AppProperty::isFirstLogin = values.isFirstLogin;
bool &AppProperty::isDemoUser = values.isDemoUser;
bool &AppProperty::IsAdmin = values.IsAdmin;
QJsonArray &AppProperty::UserPerm = values.UserPerm;
QString &AppProperty::Password = values.Password;
int &AppProperty::IS_FIRSTE_USER = values.IS_FIRSTE_USER;
int &AppProperty::sobVersion = values.sobVersion;
QString &AppProperty::Sale = values.Sale;
QString &AppProperty::SaleReturn = values.SaleReturn;
QString &AppProperty::QuerySale = values.QuerySale;
QString &AppProperty::QueryProduct = values.QueryProduct;
QString &AppProperty::GoodsConfirm = values.GoodsConfirm;
QString &AppProperty::AddClient = values.AddClient;
QString &AppProperty::BillDiscount = values.BillDiscount;
QString &AppProperty::ModProductPrice = values.ModProductPrice;
int &AppProperty::PriceDecimalDigits = values.PriceDecimalDigits;
int &AppProperty::isOpenAlipay = values.isOpenAlipay;
int &AppProperty::isOpenWeChatPay = values.isOpenWeChatPay;
int &AppProperty::contactAlipayType = values.contactAlipayType;
bool &AppProperty::isOpenMicro = values.isOpenMicro;
int &AppProperty::defaultOpenNumberKeyBpard = values.defaultOpenNumberKeyBpard;
QString &AppProperty::OpenKeyboardId = values.OpenKeyboardId;
bool &AppProperty::isOpenScale = values.isOpenScale;
QString &AppProperty::ScaleNO = values.ScaleNO;
QString &AppProperty::RuleCode = values.RuleCode;
int &AppProperty::AmtPlace = values.AmtPlace;
int &AppProperty::CountPlace = values.CountPlace;
int &AppProperty::synchDataProcess = values.synchDataProcess;
QString &AppProperty::syschDataProcessStr = values.syschDataProcessStr;
bool &AppProperty::syschDataProcessState = values.syschDataProcessState;
bool &AppProperty::syschDataProcess = values.syschDataProcess;
bool &AppProperty::isAlreadySys = values.isAlreadySys;
int &AppProperty::maxMinValue = values.maxMinValue;
bool &AppProperty::HasGoodsNoticeTip = values.HasGoodsNoticeTip;
int &AppProperty::screenCount = values.screenCount;
int &AppProperty::ADtype = values.ADtype;
QString &AppProperty::QStr_picURL = values.QStr_picURL;
QString &AppProperty::QStr_movURL = values.QStr_movURL;
QVector<QJsonObject> &AppProperty::TICKETLIST = values.TICKETLIST;
QVector<AppProperty::ShortCutKey> &AppProperty::mykey = values.mykey;
QString &AppProperty::LocalHostIP = values.LocalHostIP;
QString &AppProperty::LocalHostIPAddress = values.LocalHostIPAddress;
QString &AppProperty::localHostOperator = values.localHostOperator;

QVector<AppProperty::ShortCutKey> AppProperty::defaultShortCutKeys()
{
    const int ctrl = Qt::ControlModifier;
    return {
        {0, Qt::Key_F2, QStringLiteral("F2")},
        {ctrl, Qt::Key_H, QStringLiteral("Ctrl+H")},
        {ctrl, Qt::Key_W, QStringLiteral("Ctrl+W")},
        {ctrl, Qt::Key_S, QStringLiteral("Ctrl+S")},
        {ctrl, Qt::Key_E, QStringLiteral("Ctrl+E")},
        {0, Qt::Key_Delete, QStringLiteral("Delete")},
        {ctrl, Qt::Key_Delete, QStringLiteral("Ctrl+Delete")},
        {ctrl, Qt::Key_K, QStringLiteral("Ctrl+K")},
        {ctrl, Qt::Key_Y, QStringLiteral("Ctrl+Y")},
        {0, Qt::Key_Space, QStringLiteral("空格键")},
        {0, Qt::Key_F1, QStringLiteral("F1")},
        {0, Qt::Key_F3, QStringLiteral("F3")},
        {0, Qt::Key_F4, QStringLiteral("F4")},
        {0, Qt::Key_F5, QStringLiteral("F5")},
        {0, Qt::Key_F6, QStringLiteral("F6")},
        {0, Qt::Key_F7, QStringLiteral("F7")},
        {0, Qt::Key_F8, QStringLiteral("F8")},
        {0, Qt::Key_F9, QStringLiteral("F9")},
        {0, Qt::Key_F12, QStringLiteral("F12")},
        {0, Qt::Key_Escape, QStringLiteral("ESC")},
        {ctrl, Qt::Key_L, QStringLiteral("Ctrl+L")},
        {ctrl, Qt::Key_Q, QStringLiteral("Ctrl+Q")},
    };
}

void AppProperty::resetToDefaults()
{
    values = Values();
    userLoginInfo->clear();
}

static QString settingsPath(const QString &homeDir)
{
    return QDir(homeDir).filePath(QStringLiteral("cashier.ini"));
}

void AppProperty::loadSettings(const QString &homeDir)
{
    QSettings settings(settingsPath(homeDir), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("App"));
    AppTitle = settings.value(QStringLiteral("AppTitle"), AppTitle).toString();
    IsManyStores = settings.value(QStringLiteral("IsManyStores"), IsManyStores).toString();
    SharedMemoryKey = settings.value(QStringLiteral("SharedMemoryKey"), SharedMemoryKey).toString();
    ChannelName = settings.value(QStringLiteral("ChannelName"), ChannelName).toString();
    FirstLoginWorkNo = settings.value(QStringLiteral("FirstLoginWorkNo"), FirstLoginWorkNo).toString();
    FirstLoginPassword = settings.value(QStringLiteral("FirstLoginPassword"), FirstLoginPassword).toString();
    settings.endGroup();
    ActionURL::load(homeDir);
}

void AppProperty::saveEdition(const QString &homeDir, const QString &isManyStores)
{
    IsManyStores = isManyStores;
    QSettings settings(settingsPath(homeDir), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue(QStringLiteral("App/IsManyStores"), isManyStores);
}
