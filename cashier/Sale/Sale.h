#pragma once

#include "SysDataDBHelper.h"

#include <QPoint>
#include <QWidget>

namespace Ui {
class Sale;
}
class CheckUpdateData;
class GetClientPointAndPreAmtLogic;
class RealTimeUpdateSocket;
class SynchronousData;

// The cashier's selling window, the hub of the program after an employee login. The
// employee login creates it without parent as AppProperty::MainWin; it builds itself as
// a complete top-level window and is shown by its creator.
class Sale : public QWidget
{
    Q_OBJECT

public:
    explicit Sale(QWidget *parent = nullptr);
    ~Sale() override;

private:
    Ui::Sale *ui = nullptr;
    QPoint restorePos;
    bool updateCheckBusy = false;
    bool noticeCheckBusy = false;
    CheckUpdateData *checkUpdateData = nullptr;
    SynchronousData *synchronousData = nullptr;
    RealTimeUpdateSocket *realTimeUpdateSocket = nullptr;
    bool shortCutsFormOpen = false;
    bool isMemberStore = true;
    bool resetPending = false;
    bool otherScreenShown = false;
    bool hasSecondScreen = false;
    SysDataDBHelper sysDb;
    GetClientPointAndPreAmtLogic *clientPointLogic = nullptr;
};
