#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QNetworkCookieJar;
class QSystemTrayIcon;
class MainControl;
class UserLoginInfo;
class LogicDataDBHelper;

// Program-wide state shared by every window. Static fields, each a name for its place in
// one Values struct: the program reads and writes them on the GUI thread only (the
// synchronisation thread hands its progress over through queued calls, see
// SynchronousData).
class AppProperty
{
public:
    struct ShortCutKey {
        int modifier = 0;   // 0, Qt::ControlModifier or Qt::AltModifier
        int key = 0;        // a Qt::Key code, 0 = none
        QString name;       // display name, "NULL" = unassigned
    };

    // Every value below with its first value. resetToDefaults assigns a fresh one, so a
    // field added here can never be forgotten by the reset.
    struct Values {
        // Windows. Guarded pointers: a window that is deleted reads as null here, so no
        // one ever reaches a window that is gone.
        QPointer<QWidget> LoginWin;
        QPointer<QWidget> MainWin;
        QPointer<QWidget> KeyBoard;
        QPointer<QWidget> AboutWin;
        QPointer<QWidget> GoodsNotice;
        QPointer<QSystemTrayIcon> TrayIcon;

        // The selling window's account-set handle
        LogicDataDBHelper *staticLogicDataDB = nullptr;

        // Settings of the installation
        QString AppTitle = QStringLiteral("收银系统");
        QString AppIcon = QStringLiteral(":/images/resource/images/logo.png");
        QString SharedMemoryKey = QStringLiteral("kolvarine-cashier-single-instance");
        QString ChannelName = QStringLiteral("linux");
        QString IsManyStores = QStringLiteral("0");        // "1" chain-store edition, "0" single-store edition
        QString FirstLoginWorkNo = QStringLiteral("1001");
        QString FirstLoginPassword = QStringLiteral("583027");

        // Login and user
        int isLoginType = 0;             // 1 merchant account, 2 employee
        bool isFirstLogin = false;
        bool isDemoUser = false;
        bool IsAdmin = false;
        QJsonArray UserPerm;
        QString Password;
        int IS_FIRSTE_USER = 0;
        int sobVersion = 0;

        // Permission codes handed to Common::isPermByCode
        QString Sale = QStringLiteral("Sale");
        QString SaleReturn = QStringLiteral("SaleReturn");
        QString QuerySale = QStringLiteral("QuerySale");
        QString QueryProduct = QStringLiteral("QueryProduct");
        QString GoodsConfirm = QStringLiteral("GoodsConfirm");
        QString AddClient = QStringLiteral("AddClient");
        QString BillDiscount = QStringLiteral("BillDiscount");
        QString ModProductPrice = QStringLiteral("ModProductPrice");

        // Store settings mirrored here by the windows
        int PriceDecimalDigits = 2;
        int isOpenAlipay = 0;
        int isOpenWeChatPay = 0;
        int contactAlipayType = 0;
        bool isOpenMicro = false;
        int defaultOpenNumberKeyBpard = 0;
        QString OpenKeyboardId;

        // Scale-barcode layout (Common::updateScaleConfig)
        bool isOpenScale = false;
        QString ScaleNO;
        QString RuleCode;
        int AmtPlace = 2;
        int CountPlace = 3;

        // Synchronisation (written on the GUI thread on behalf of SynchronousData)
        int synchDataProcess = 0;        // progress 0..100
        QString syschDataProcessStr;     // status text
        bool syschDataProcessState = false;  // true = succeeded, read at 100
        bool syschDataProcess = false;       // true while a synchronisation runs
        bool isAlreadySys = false;

        // Selling window and display state
        int maxMinValue = 0;
        bool HasGoodsNoticeTip = false;
        int screenCount = 1;
        int ADtype = 1;
        QString QStr_picURL;
        QString QStr_movURL;
        QVector<QJsonObject> TICKETLIST;
        QVector<ShortCutKey> mykey = defaultShortCutKeys();

        // Counter's host information (GetLocalHostInfo)
        QString LocalHostIP;
        QString LocalHostIPAddress;
        QString localHostOperator;
    };

    // Windows
    static QPointer<QWidget> &LoginWin;
    static QPointer<QWidget> &MainWin;
    static QPointer<QWidget> &KeyBoard;
    static QPointer<QWidget> &AboutWin;
    static QPointer<QWidget> &GoodsNotice;
    static QPointer<QSystemTrayIcon> &TrayIcon;

    // Broker, user, cookies
    static MainControl *MainControlObj;
    static UserLoginInfo *userLoginInfo;
    static QNetworkCookieJar *CookieJar;
    static LogicDataDBHelper *&staticLogicDataDB;

    // Settings of the installation. HomeDir is where this copy of the program runs, not a
    // value of the run: a reset keeps it.
    static QString HomeDir;
    static QString &AppTitle;
    static QString &AppIcon;
    static QString &SharedMemoryKey;
    static QString &ChannelName;
    static QString &IsManyStores;        // "1" chain-store edition, "0" single-store edition
    // What the first-login hint tells a new store: its first work number and initial password.
    static QString &FirstLoginWorkNo;
    static QString &FirstLoginPassword;

    // Login and user
    static int &isLoginType;             // 1 merchant account, 2 employee
    static bool &isFirstLogin;
    static bool &isDemoUser;
    static bool &IsAdmin;
    static QJsonArray &UserPerm;
    static QString &Password;
    static int &IS_FIRSTE_USER;
    static int &sobVersion;

    // Permission codes handed to Common::isPermByCode
    static QString &Sale;
    static QString &SaleReturn;
    static QString &QuerySale;
    static QString &QueryProduct;
    static QString &GoodsConfirm;
    static QString &AddClient;
    static QString &BillDiscount;
    static QString &ModProductPrice;

    // Store settings mirrored here by the windows
    static int &PriceDecimalDigits;
    static int &isOpenAlipay;
    static int &isOpenWeChatPay;
    static int &contactAlipayType;
    static bool &isOpenMicro;
    static int &defaultOpenNumberKeyBpard;
    static QString &OpenKeyboardId;

    // Scale-barcode layout (Common::updateScaleConfig)
    static bool &isOpenScale;
    static QString &ScaleNO;
    static QString &RuleCode;
    static int &AmtPlace;
    static int &CountPlace;

    // Synchronisation (written on the GUI thread on behalf of SynchronousData)
    static int &synchDataProcess;        // progress 0..100
    static QString &syschDataProcessStr; // status text
    static bool &syschDataProcessState;  // true = succeeded, read at 100
    static bool &syschDataProcess;       // true while a synchronisation runs
    static bool &isAlreadySys;

    // Selling window and display state
    static int &maxMinValue;
    static bool &HasGoodsNoticeTip;
    static int &screenCount;
    static int &ADtype;
    static QString &QStr_picURL;
    static QString &QStr_movURL;
    static QVector<QJsonObject> &TICKETLIST;
    static QVector<ShortCutKey> &mykey;

    // Counter's host information (GetLocalHostInfo)
    static QString &LocalHostIP;
    static QString &LocalHostIPAddress;
    static QString &localHostOperator;

    // The 22 default shortcut keys, in index order.
    static QVector<ShortCutKey> defaultShortCutKeys();
    // Puts the first values back (used at start-up and by tests between cases).
    static void resetToDefaults();
    // Reads the installation's settings ("cashier.ini" in homeDir, group [App]: AppTitle,
    // IsManyStores, SharedMemoryKey, ChannelName, FirstLoginWorkNo, FirstLoginPassword) and
    // the ActionURL addresses.
    static void loadSettings(const QString &homeDir);
    // Remembers the edition of the account that logged in, for the next start's windows.
    static void saveEdition(const QString &homeDir, const QString &isManyStores);
};
