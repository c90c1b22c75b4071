#include "AppProperty.h"

#include "MainControl.h"
#include "UserLoginInfo.h"

#include "ActionURL.h"

#include <QDir>
#include <QSettings>
#include <Qt>

QWidget *AppProperty::LoginWin = nullptr;
QWidget *AppProperty::MainWin = nullptr;
QWidget *AppProperty::KeyBoard = nullptr;
QWidget *AppProperty::AboutWin = nullptr;
QWidget *AppProperty::GoodsNotice = nullptr;
QSystemTrayIcon *AppProperty::TrayIcon = nullptr;

MainControl *AppProperty::MainControlObj = new MainControl;
UserLoginInfo *AppProperty::userLoginInfo = new UserLoginInfo;
QNetworkCookieJar *AppProperty::CookieJar = nullptr;
LogicDataDBHelper *AppProperty::staticLogicDataDB = nullptr;

QString AppProperty::HomeDir;
QString AppProperty::AppTitle = QStringLiteral("收银系统");
QString AppProperty::AppIcon = QStringLiteral(":/images/resource/images/logo.png");
QString AppProperty::SharedMemoryKey = QStringLiteral("kolvarine-cashier-single-instance");
QString AppProperty::ChannelName = QStringLiteral("linux");
QString AppProperty::IsManyStores = QStringLiteral("0");

int AppProperty::isLoginType = 0;
bool AppProperty::isFirstLogin = false;
bool AppProperty::isDemoUser = false;
bool AppProperty::IsAdmin = false;
QJsonArray AppProperty::UserPerm;
QString AppProperty::Password;
int AppProperty::IS_FIRSTE_USER = 0;
int AppProperty::sobVersion = 0;

QString AppProperty::Sale = QStringLiteral("Sale");
QString AppProperty::SaleReturn = QStringLiteral("SaleReturn");
QString AppProperty::QuerySale = QStringLiteral("QuerySale");
QString AppProperty::QueryProduct = QStringLiteral("QueryProduct");
QString AppProperty::GoodsConfirm = QStringLiteral("GoodsConfirm");
QString AppProperty::AddClient = QStringLiteral("AddClient");
QString AppProperty::BillDiscount = QStringLiteral("BillDiscount");
QString AppProperty::ModProductPrice = QStringLiteral("ModProductPrice");

int AppProperty::PriceDecimalDigits = 2;
int AppProperty::isOpenAlipay = 0;
int AppProperty::isOpenWeChatPay = 0;
int AppProperty::contactAlipayType = 0;
bool AppProperty::isOpenMicro = false;
int AppProperty::defaultOpenNumberKeyBpard = 0;
QString AppProperty::OpenKeyboardId;

bool AppProperty::isOpenScale = false;
QString AppProperty::ScaleNO;
QString AppProperty::RuleCode;
int AppProperty::AmtPlace = 2;
int AppProperty::CountPlace = 3;

int AppProperty::synchDataProcess = 0;
QString AppProperty::syschDataProcessStr;
bool AppProperty::syschDataProcessState = false;
bool AppProperty::syschDataProcess = false;
bool AppProperty::isAlreadySys = false;

int AppProperty::maxMinValue = 0;
bool AppProperty::HasGoodsNoticeTip = false;
int AppProperty::screenCount = 1;
int AppProperty::ADtype = 1;
QString AppProperty::QStr_picURL;
QString AppProperty::QStr_movURL;
QVector<QJsonObject> AppProperty::TICKETLIST;
QVector<AppProperty::ShortCutKey> AppProperty::mykey = AppProperty::defaultShortCutKeys();

QString AppProperty::LocalHostIP;
QString AppProperty::LocalHostIPAddress;
QString AppProperty::localHostOperator;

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
    LoginWin = MainWin = KeyBoard = AboutWin = GoodsNotice = nullptr;
    TrayIcon = nullptr;
    userLoginInfo->clear();
    isLoginType = 0;
    isFirstLogin = isDemoUser = IsAdmin = false;
    UserPerm = QJsonArray();
    Password.clear();
    IS_FIRSTE_USER = 0;
    sobVersion = 0;
    IsManyStores = QStringLiteral("0");
    PriceDecimalDigits = 2;
    isOpenAlipay = isOpenWeChatPay = contactAlipayType = 0;
    isOpenMicro = false;
    defaultOpenNumberKeyBpard = 0;
    OpenKeyboardId.clear();
    isOpenScale = false;
    ScaleNO.clear();
    RuleCode.clear();
    AmtPlace = 2;
    CountPlace = 3;
    synchDataProcess = 0;
    syschDataProcessStr.clear();
    syschDataProcessState = syschDataProcess = isAlreadySys = false;
    maxMinValue = 0;
    HasGoodsNoticeTip = false;
    screenCount = 1;
    ADtype = 1;
    QStr_picURL.clear();
    QStr_movURL.clear();
    TICKETLIST.clear();
    mykey = defaultShortCutKeys();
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
