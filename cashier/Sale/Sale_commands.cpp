// The selling window's secondary commands (toolbar, shortcut keys): each checks its guard,
// lays its window over the selling window, wires the window's answers back and places the
// focus.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Common.h"
#include "GetClientPointAndPreAmtLogic.h"
#include "GoodsNotice/GoodsNotices.h"
#include "Help/NewWizardForm.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "KeyBoard/ShortCutsForm.h"
#include "LockScreen.h"
#include "Print/Print.h"
#include "Report/SaleReportForm.h"
#include "SaleReturn/AddSaleReturnBySale.h"
#include "Setting/SetUpForm.h"
#include "Shift/UserShift.h"
#include "UserLoginInfo.h"

#include <QCoreApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

// The cashier may not: the notice, and the keys back to the barcode field.
void refuse(Sale *window, QLineEdit *scan)
{
    Common::banner(2, QStringLiteral("对不起，您无权进行该操作"), window);
    scan->setFocus(Qt::OtherFocusReason);
}

} // namespace

void Sale::on_saleReturn_clicked()
{
    if (!Common::isPermByCode(AppProperty::SaleReturn)) {
        refuse(this, ui->scanBarcode);
        return;
    }
    auto *returnWindow = new AddSaleReturnBySale(QString(), this);
    connect(returnWindow, &AddSaleReturnBySale::signal_returnProInfo, this, &Sale::slot_update_return);
    // A booked return may have paid the debt of the member on the bill or put money onto her
    // card: the area's figure is stale from now on.
    connect(returnWindow, &AddSaleReturnBySale::signal_returnProInfo, this, [this] { readMemberAccount(); });
    returnWindow->setFocus(Qt::OtherFocusReason);
    returnWindow->show();
    if (auto *scan = returnWindow->findChild<QLineEdit *>(QStringLiteral("scanBarcodeOrBillNo")))
        scan->setFocus(Qt::OtherFocusReason);
}

void Sale::on_querySale_clicked()
{
    if (!Common::isPermByCode(AppProperty::QuerySale)) {
        refuse(this, ui->scanBarcode);
        return;
    }
    auto *query = new SaleReportForm(this);
    // A bill returned from the query may have been the bill member's. The request object is
    // the connection's context: made with the window, it goes before any window opened later
    // when the selling window itself goes, and the connection with it.
    connect(query, &QObject::destroyed, clientPointLogic, [this] { readMemberAccount(); });
    query->setFocus(Qt::OtherFocusReason);
    query->show();
}

void Sale::on_goodsNotice_clicked()
{
    if (!Common::isPermByCode(AppProperty::GoodsConfirm)) {
        refuse(this, ui->scanBarcode);
        return;
    }
    auto *notices = new GoodsNotices(this);
    AppProperty::GoodsNotice = notices;
    connect(notices, &GoodsNotices::overBuyNotice, this, &Sale::hidNoticeCountMark);
    connect(this, &Sale::sig_SendGoodsNotice, notices, &GoodsNotices::updataNoticeList);
    notices->setFocus(Qt::OtherFocusReason);
    notices->show();
    hidNoticeCountMark();
}

void Sale::on_userShift_clicked()
{
    // The cart comes first, also for a cashier who may not sell.
    if (rowCount > 0) {
        Common::banner(2, QStringLiteral("还有商品未结算，不能交班！"), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!Common::isPermByCode(AppProperty::Sale)) {
        refuse(this, ui->scanBarcode);
        return;
    }
    auto *shift = new UserShift(QStringLiteral("0"), this);
    connect(shift, &UserShift::shiftSuccess, this, &Sale::slot_ShiftSuccess);
    shift->show();
    shift->setFocus(Qt::OtherFocusReason);
}

bool Sale::accountSetOpen()
{
    return AppProperty::userLoginInfo->SOBState.trimmed().toInt() == 1;
}

// ---- help and wizard ----

void Sale::showShortCutsForm()
{
    shortCutsFormOpen = true;
    shortCutsForm = new ShortCutsForm(this);
    connect(shortCutsForm.data(), &ShortCutsForm::formIsClose, this, &Sale::shortCutsFormIsClose);
    shortCutsForm->show();
    shortCutsForm->setFocus(Qt::OtherFocusReason);
}

void Sale::shortCutsFormIsClose()
{
    shortCutsFormOpen = false;
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
}

void Sale::timerShowKeyForm()
{
    if (!AppProperty::isFirstLogin) {
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    showShortCutsForm();
    // Over the help; closing it gives the help the keys.
    auto *wizard = new NewWizardForm(this);
    wizard->show();
    wizard->setFocus(Qt::OtherFocusReason);
}

void Sale::on_pb_newwizard_clicked()
{
    auto *wizard = new NewWizardForm(this);
    wizard->show();
    wizard->setFocus(Qt::OtherFocusReason);
}

// ---- lock screen and cash drawer ----

void Sale::on_lockScreen_clicked()
{
    if (lockScreenOpen)
        return;
    lockScreenOpen = true;
    auto *lock = new LockScreen(this);
    connect(lock, &QObject::destroyed, this, &Sale::changeLockScreenState);
    lock->show();
    if (auto *password = lock->findChild<QLineEdit *>(QStringLiteral("lockPassword")))
        password->setFocus(Qt::OtherFocusReason);
    else
        lock->setFocus(Qt::OtherFocusReason);
}

void Sale::changeLockScreenState()
{
    lockScreenOpen = false;
}

void Sale::openCash_slot()
{
    print->setPrintType(2);
    print->start();
}

// ---- settings ----

void Sale::wireSettings(SetUpForm *settings)
{
    connect(settings, &SetUpForm::signal_adchange2sale, this, &Sale::makeInfo);
    connect(settings, &SetUpForm::signal_close, this, &Sale::slot_checkoutKeyChange);
    connect(settings, &SetUpForm::signal_close, ui->scanBarcode, [scan = ui->scanBarcode] { scan->setFocus(); });
    connect(settings, &SetUpForm::signal_closeSaleTimer, this, &Sale::slot_closeTimer);
}

void Sale::on_set_clicked()
{
    auto *settings = new SetUpForm(1, this);
    settings->setFocus(Qt::OtherFocusReason);
    settings->show();
    wireSettings(settings);
}

void Sale::on_pbCompanyName_clicked()
{
    auto *settings = new SetUpForm(3, this);
    settings->setFocus(Qt::OtherFocusReason);
    settings->show();
    wireSettings(settings);
    if (auto *tab = settings->findChild<QPushButton *>(QStringLiteral("pbkeysetting")))
        tab->setFocus(Qt::OtherFocusReason);
}

void Sale::on_pbDropDown_clicked()
{
    // Made afresh on every click and freed when the cashier has chosen.
    QMenu menu;
    const auto keyOf = [](int entry) {
        const QString name = AppProperty::mykey.value(entry).name;
        return name == ShortCutKeyTable::unassignedName() ? QKeySequence() : QKeySequence(name);
    };
    QAction *lock = menu.addAction(QIcon(QStringLiteral(":/images/resource/images/dm_lock.png")), QStringLiteral("锁屏"));
    lock->setShortcut(keyOf(ShortCutKeyTable::LockScreenEntry));
    QAction *cash = menu.addAction(QIcon(QStringLiteral(":/images/resource/images/dm_qx.png")), QStringLiteral("开钱箱"));
    cash->setShortcut(keyOf(ShortCutKeyTable::CashDrawerEntry));
    menu.addSeparator();
    QAction *settings = menu.addAction(QIcon(QStringLiteral(":/images/resource/images/dm_setting.png")), QStringLiteral("设置"));
    connect(lock, &QAction::triggered, this, &Sale::on_lockScreen_clicked);
    connect(cash, &QAction::triggered, this, &Sale::openCash_slot);
    connect(settings, &QAction::triggered, this, &Sale::on_set_clicked);
    // At least 170 wide and as high as its items: a fixed size cut the last item (设置) and
    // the shortcuts off wherever the font is a little larger than the one it was drawn for.
    menu.setMinimumWidth(170);
    menu.setStyleSheet(QStringLiteral(
        "QMenu{background:#fff;padding-top:5px;color:#66656D;border-radius:6px;}"
        "QMenu::item{font:14px '微软雅黑';padding:10px 10px 10px 35px;color:#66656D;}"
        "QMenu::item:selected{background:#CCDAE7;}"
        "QMenu::separator{height:1px;background:#d7d7d7;}"
        "QMenu::icon{margin-left:15px;}"));
    const QPoint corner = ui->top5->mapTo(this, QPoint(0, 0));
    menu.exec(mapToGlobal(corner + QPoint(68, 36)));
}

// ---- closing ----

void Sale::on_close_clicked()
{
    if (accountSetOpen() && Common::isPermByCode(AppProperty::Sale)) {
        if (rowCount > 0) {
            Common::banner(2, QStringLiteral("当前交易未结束，不能退出系统！"), this);
            ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        } else {
            // Closing the selling window is handing the shift over.
            on_userShift_clicked();
        }
        return;
    }
    QCoreApplication::quit();
}
