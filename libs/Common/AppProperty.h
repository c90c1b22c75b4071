#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

class QWidget;
class QNetworkCookieJar;
class QSystemTrayIcon;
class MainControl;
class UserLoginInfo;
class LogicDataDBHelper;

// Program-wide state shared by every window. Plain static fields: the program reads and
// writes them on the GUI thread only (the synchronisation thread hands its progress over
// through queued calls, see SynchronousData).
class AppProperty
{
public:
    struct ShortCutKey {
        int modifier = 0;   // 0, Qt::ControlModifier or Qt::AltModifier
        int key = 0;        // a Qt::Key code, 0 = none
        QString name;       // display name, "NULL" = unassigned
    };

    // Windows
    static QWidget *LoginWin;
    static QWidget *MainWin;
    static QWidget *KeyBoard;
    static QWidget *AboutWin;
    static QWidget *GoodsNotice;
    static QSystemTrayIcon *TrayIcon;

    // Broker, user, cookies
    static MainControl *MainControlObj;
    static UserLoginInfo *userLoginInfo;
    static QNetworkCookieJar *CookieJar;
    static LogicDataDBHelper *staticLogicDataDB;

    // Settings of the installation
    static QString HomeDir;
    static QString AppTitle;
    static QString AppIcon;
    static QString SharedMemoryKey;
    static QString ChannelName;
    static QString IsManyStores;        // "1" chain-store edition, "0" single-store edition

    // Login and user
    static int isLoginType;             // 1 merchant account, 2 employee
    static bool isFirstLogin;
    static bool isDemoUser;
    static bool IsAdmin;
    static QJsonArray UserPerm;
    static QString Password;
    static int IS_FIRSTE_USER;
    static int sobVersion;

    // Permission codes handed to Common::isPermByCode
    static QString Sale;
    static QString SaleReturn;
    static QString QuerySale;
    static QString QueryProduct;
    static QString GoodsConfirm;
    static QString AddClient;
    static QString BillDiscount;
    static QString ModProductPrice;

    // Store settings mirrored here by the windows
    static int PriceDecimalDigits;
    static int isOpenAlipay;
    static int isOpenWeChatPay;
    static int contactAlipayType;
    static bool isOpenMicro;
    static int defaultOpenNumberKeyBpard;
    static QString OpenKeyboardId;

    // Scale-barcode layout (Common::updateScaleConfig)
    static bool isOpenScale;
    static QString ScaleNO;
    static QString RuleCode;
    static int AmtPlace;
    static int CountPlace;

    // Synchronisation (written on the GUI thread on behalf of SynchronousData)
    static int synchDataProcess;        // progress 0..100
    static QString syschDataProcessStr; // status text
    static bool syschDataProcessState;  // true = succeeded, read at 100
    static bool syschDataProcess;       // true while a synchronisation runs
    static bool isAlreadySys;

    // Selling window and display state
    static int maxMinValue;
    static bool HasGoodsNoticeTip;
    static int screenCount;
    static int ADtype;
    static QString QStr_picURL;
    static QString QStr_movURL;
    static QVector<QJsonObject> TICKETLIST;
    static QVector<ShortCutKey> mykey;

    // Counter's host information (GetLocalHostInfo)
    static QString LocalHostIP;
    static QString LocalHostIPAddress;
    static QString localHostOperator;

    // The 22 default shortcut keys, in index order.
    static QVector<ShortCutKey> defaultShortCutKeys();
    // Puts the first values back (used at start-up and by tests between cases).
    static void resetToDefaults();
    // Reads the installation's settings ("cashier.ini" in homeDir, group [App]: AppTitle,
    // IsManyStores, SharedMemoryKey, ChannelName) and the ActionURL addresses.
    static void loadSettings(const QString &homeDir);
    // Remembers the edition of the account that logged in, for the next start's windows.
    static void saveEdition(const QString &homeDir, const QString &isManyStores);
};
