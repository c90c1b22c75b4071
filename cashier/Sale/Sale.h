#pragma once

#include "SysDataDBHelper.h"

#include <QJsonObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

namespace Ui {
class Sale;
}
class CheckUpdateData;
class GetClientPointAndPreAmtLogic;
class NumberKeyboard;
class QAbstractItemModel;
class QDesktopWidget;
class QTimer;
class RealTimeUpdateSocket;
class SynchronousData;
class TableModelFactory;

// The cashier's selling window, the hub of the program after an employee login. The
// employee login creates it without parent as AppProperty::MainWin; it builds itself as
// a complete top-level window and is shown by its creator. Every other window of the
// program is laid over it as a child.
//
// The class is split over several sources by concern: Sale.cpp (construction, state,
// selling controls), Sale_form.cpp (styles, panels, cart table, maximise and drag),
// Sale_polling.cpp (timers and back-office polling), Sale_config.cpp (per-store
// configuration and the no-code product check). The arithmetic the members use lives in
// SaleRules.h, where tests reach it without a window.
class Sale : public QWidget
{
    Q_OBJECT

public:
    explicit Sale(QWidget *parent = nullptr);
    ~Sale() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void slot_FunCheckNocash();
    void checkUpdateDataResult1(QJsonObject data);
    void on_maximun_clicked();
    void on_minimum_clicked();
    void doStartSyncData();
    void doCheckUpdateDate();
    void slot_checkSobState();
    void slot_setfcricon();
    void slot_checkoutKeyChange();
    void slot_checkIsReset();
    void slot_closeTimer();
    void slot_ShiftSuccess();

private:
    // Construction steps, in the order the constructor runs them.
    void loadStyleSheet();
    void disableSaleControls();
    void enableSaleControls();
    void setSaleControlsEnabled(bool enabled);
    void InitDevice();
    void initData();
    void initTableView();
    void initConnect();
    void initTimer();
    void setSynchTimer();
    void setCheckTimer();
    void resetPanels();
    void config();

    // Cart table geometry.
    void setTableColumnWidth(double width);
    void scrollTableRows();

    // Polling helpers.
    void checkSystemDate();
    void showSobStateAlert();
    // Ends the cashier's work after a reset of the account set on the back office.
    void resetAndRestart();

    void NoCashProductFailed();

    QPointer<QWidget> sobStateAlert;
    Ui::Sale *ui = nullptr;
    QDesktopWidget *desktop = nullptr;
    bool updateCheckBusy = false;
    bool noticeCheckBusy = false;
    TableModelFactory *modelFactory = nullptr;
    int rowCount = 0;
    QString clientId;
    int billDiscountMode = 0;
    NumberKeyboard *numberKeyboard = nullptr;
    bool dragging = false;
    QPoint dragOffset;
    QAbstractItemModel *saleModel = nullptr;
    double pointRule = 0.0;
    bool lockScreenOpen = false;
    CheckUpdateData *checkUpdateData = nullptr;
    int currentRow = -1;
    int previousRow = -1;
    QString noCodeProductId;
    bool hasHungBill = false;
    bool swappingHungBill = false;
    int allowNegativeInventory = 0;
    QTimer *goodsNoticeTimer = nullptr;
    QTimer *synchTimer = nullptr;
    QTimer *checkUpdateTimer = nullptr;
    QTimer *sobStateTimer = nullptr;
    QTimer *otherScreenTimer = nullptr;
    QTimer *resetCheckTimer = nullptr;
    SynchronousData *synchronousData = nullptr;
    RealTimeUpdateSocket *realTimeUpdateSocket = nullptr;
    int balanceType = 1;
    int defaultProductEditSelect = 0;
    bool shortCutsFormOpen = false;
    bool isAllowDiscount = true;
    double memberDiscountRate = 100.0;
    bool isMemberStore = true;
    bool resetPending = false;
    bool otherScreenShown = false;
    bool hasSecondScreen = false;
    SysDataDBHelper sysDb;
    // Whole-bill full reduction of the bill in progress.
    int billFullReduceType = 0;
    double billFullAmt = 0.0;
    double billDisAmt = 0.0;
    double billIsDouble = 0.0;
    double fullReduceAmt = 0.0;
    int allowMemberFold = 0;
    GetClientPointAndPreAmtLogic *clientPointLogic = nullptr;
    QString lastNoticeQueryTime;
    QSize maximisedSize;
    // The version alert of the state poll is open: the poll asks again only after it.
    bool sobVersionAlertOpen = false;
    // The focus goes to the barcode field the first time the window is shown.
    bool shownOnce = false;
};
