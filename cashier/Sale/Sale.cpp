// Construction of the selling window, its working state and the selling controls that
// follow the account-set state.
#include "Sale/Sale.h"
#include "WindowChecks.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "AuxiliaryScreen/CounterScreens.h"
#include "AuxiliaryScreen/OtherScreenForm.h"
#include "CheckUpdateData.h"
#include "Client/ClientPayForm.h"
#include "Common.h"
#include "CouponOnline.h"
#include "Edition.h"
#include "FocusKeeper.h"
#include "GetClientPointAndPreAmtLogic.h"
#include "KeyBoard/NumberKeyboard.h"
#include "LogicDataDBHelper.h"
#include "MainControl.h"
#include "Print/Print.h"
#include "RealTimeUpdateSocket.h"
#include "Ledger/PendingBills.h"
#include "Sale/SaleTimers.h"
#include "Sale/SaleRules.h"
#include "Sale/ScanBurst.h"
#include "ScanOnce.h"
#include "Sale/TableModelFactory.h"
#include "ServerRequest.h"
#include "StringUtil.h"
#include "SynchronousData.h"
#include "UserLoginInfo.h"

#include <QApplication>
#include <QDebug>
#include <QHeaderView>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>
#include <exception>

namespace {

// Store settings are texts; a missing or non-numeric one reads as 0.
double settingNumber(const char *code)
{
    return Common::getSysConfigValueByCode(QLatin1String(code)).trimmed().toDouble();
}

int settingInt(const char *code)
{
    return static_cast<int>(settingNumber(code));
}

// What the login left for the next selling window's first round (the window's thread only).
struct OwedSendBack
{
    QString store;
    QString restoreId;
};
OwedSendBack &owedSendBack()
{
    static OwedSendBack owed;
    return owed;
}

} // namespace

void Sale::sendBackInFirstRound(const QString &store, const QString &restoreId)
{
    owedSendBack() = {store, restoreId};
}

Sale::Sale(QWidget *parent)
    : QWidget(parent), ui(new Ui::Sale), dragOffset(0, 0), maximisedSize(-1, -1)
{
    ui->setupUi(this);
    // One scan, one item: a Return on the code still shown adds nothing, a scanner's next
    // code typed onto it replaces it.
    scanOnce = new ScanOnce(ui->scanBarcode);
    otherScreenShown = false;
    resetPending = false;
    hasSecondScreen = CounterScreens::count() > 1;
    loadStyleSheet();
    modelFactory = new TableModelFactory;
    qDebug() << "版本: " << AppProperty::IsManyStores;

    AppProperty::staticLogicDataDB = new LogicDataDBHelper(nullptr, true, QString());
    shortCutsFormOpen = false;

    // The helpers live exactly as long as the window: the synchronisation thread waits for a
    // run in progress when it goes.
    synchronousData = new SynchronousData(this);
    realTimeUpdateSocket = new RealTimeUpdateSocket(this);
    print = new Print;
    numberKeyboard = new NumberKeyboard(this);
    updateCheckBusy = false;
    noticeCheckBusy = false;
    checkUpdateData = new CheckUpdateData(this);
    windowChecks = new WindowChecks(this);
    isMemberStore = true;

    setWindowTitle(AppProperty::AppTitle);
    if (AppProperty::userLoginInfo->SOBState.trimmed().toInt() != 1)
        disableSaleControls();

    InitDevice();
    initData();
    recallParkedBill();
    initTableView();
    saleModel = ui->selectedProduct->model();
    initConnect();
    initTimer();
    // Before the first display event: the host on the customer's monitor, the window in the
    // middle of the cashier's.
    initOtherScreen(1);

    const UserLoginInfo *user = AppProperty::userLoginInfo;
    Common::insertLogo(QStringLiteral("1"), QStringLiteral("登录"), user->ContactId, user->ContactName,
                       QString());
    resetPanels();
    config();
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    SaleTimers::singleShot(SaleTimers::NoCodeCheck, this, [this] { slot_FunCheckNocash(); });

    clientPointLogic = new GetClientPointAndPreAmtLogic(this);
    connect(clientPointLogic, &GetClientPointAndPreAmtLogic::getClientInfoResult, this, &Sale::slot_ClientInfoResult);

    // A scanner's burst that lands anywhere in the window but the two scan fields is a scan.
    // Installed after the window's own filter, so it sees a key first: the burst's Return
    // never reaches the discount field's "Return moves on". The keypad's own field is left
    // alone (a member card may be scanned into it).
    QList<QWidget *> notWatched{ui->scanBarcode, ui->scanClient, numberKeyboard};
    notWatched += numberKeyboard->findChildren<QWidget *>();
    scanBurst = new ScanBurst(this);
    scanBurst->watchAll(this, notWatched);
    // Never focused by a click or Tab, but by Return in the whole-bill discount: a scan then lands here.
    scanBurst->watch(ui->checkoutButton);
    connect(scanBurst, &ScanBurst::scanned, this, &Sale::scanFromBurst);
    // Every window laid over the selling window gives the scan field the keys back when it ends.
    FocusKeeper::install(this);

    couponUseRequest = new CouponOnline(this);
    couponPrintRequest = new CouponOnline(this);
    connect(couponUseRequest, &CouponOnline::ticketResult, this,
            [](const QJsonObject &reply) { qDebug() << "ticketUsed:" << reply; });
    connect(couponPrintRequest, &CouponOnline::ticketResult, this, &Sale::couponReceiptsArrived);

    // Settled bills an earlier run could not save go first, once the window is up, off the
    // window's thread. A bill that run left in the cart unsaved was paid: it is kept.
    keptSender = new KeptBillsSender(this);
    keptSendBack = owedSendBack().store;
    keptSendBackRestore = owedSendBack().restoreId;
    owedSendBack() = {};
    if (const int released = pendingBills().releaseOpen())
        qDebug() << "unsaved bills of an earlier run kept for sending:" << released;
    QTimer::singleShot(0, this, &Sale::sendKeptBills);

    // The office out of reach is said on the window for as long as it lasts.
    officeWatch = new QTimer(this);
    connect(officeWatch, &QTimer::timeout, this, &Sale::watchOffice);
    officeWatch->start(SaleTimers::interval(SaleTimers::OfficeWatch));
    if (!MainControl::channelReachable()) {
        officeAway = true;
        showOfficeAway(true);
    }
}

Sale::~Sale()
{
    // A top-up dialog still open goes with the window's children, after the ledger and its
    // sender: its end must not start a sending round then (the next start sends what it left).
    for (ClientPayForm *topUp : findChildren<ClientPayForm *>(QString(), Qt::FindDirectChildrenOnly))
        disconnect(topUp, &QObject::destroyed, this, nullptr);
    // The host is a window of its own: it would stay on the customer's monitor after the
    // selling window.
    if (otherScreenForm) {
        otherScreenForm->stopAD();
        delete otherScreenForm;
    }
    // Waits for the receipts in hand (bounded); never destroys a job under its thread.
    Print::release(print);
    delete ui;
    delete modelFactory;
}

void Sale::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The employee login gives the window its flags after construction, which takes the
    // focus out of it; when the window is activated the focus then falls on the first
    // widget of the focus chain (the cart). The cashier scans first: give it back once.
    if (!shownOnce && !event->spontaneous()) {
        shownOnce = true;
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    }
}

void Sale::initData()
{
    ui->clientWarn->hide();
    ui->lbl_weixin->hide();
    // Without "border:none" the style sheet leaves the bevel to the platform style, which on
    // Linux fills the whole transparent button black over the amount and its caption.
    ui->checkoutButton->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));
    ui->lblfcrshow->hide();
    // The window starts in rate mode, whose field has no unit beside it.
    ui->discountChar->hide();

    rowCount = 0;
    clientId.clear();
    memberDiscountRate = 100.0;
    billDiscountMode = 0;
    billFullReduceType = 0;
    fullReduceAmt = 0.0;
    billDisAmt = 0.0;
    billFullAmt = 0.0;
    billIsDouble = 0.0;

    pointRule = settingNumber("PointRule");
    allowMemberFold = settingInt("IsAllowMemberFold");
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);

    const int priceDigits = settingInt("PriceDecimalDigits");
    if (priceDigits >= 1)
        AppProperty::PriceDecimalDigits = priceDigits;

    Common::setLineEditInputNumber(ui->noCodeCash, 6);
    Common::setCountLineEditNumber(ui->discountRateOrAmt, 4);
    lockDiscountField();

    ui->pbCompanyName->setText(SaleRules::wrapStoreName(AppProperty::userLoginInfo->ContactName));
    ui->pbCompanyName->adjustSize();

    const int openKeyboard = settingInt(wire::OpenKeyboardSetting);
    if (openKeyboard >= 1)
        AppProperty::defaultOpenNumberKeyBpard = openKeyboard;

    ui->scanBarcode->installEventFilter(this);
    ui->scanClient->installEventFilter(this);
    ui->noCodeCash->installEventFilter(this);
    ui->discountRateOrAmt->installEventFilter(this);
    ui->selectedProduct->installEventFilter(this);
    // Return in the whole-bill discount hands the keys to the checkout button: the shortcuts
    // must go on working there.
    ui->checkoutButton->installEventFilter(this);
    ui->checkOutAmtArea->installEventFilter(this);

    lockScreenOpen = false;
    lastClickedRow = -1;
    previousClickedRow = -1;
    hasHungBill = false;
    allowNegativeInventory = settingInt("IsAllowNegativeInventory");
    defaultProductEditSelect = 0;
    setWindowTitle(AppProperty::AppTitle);
    lastNoticeQueryTime.clear();

    if (Edition::isChain())
        ui->vertionName->setText(AppProperty::AppTitle);

    ui->deleteSelectBtn->setEnabled(false);
    ui->deleteSelectBtn->setStyleSheet(QStringLiteral(
        "background: #ccc;color:#fff;border-radius: 3px;padding-left: 10px;padding-right: 10px;font-size:14px;"));
    dragging = false;

    ui->selectedProduct->verticalHeader()->setDefaultSectionSize(40);
    ui->selectedProduct->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->quDanRemind->hide();
    ui->selectedProduct->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->fareceAmt->setText(QString::number(0.0, 'f', AppProperty::PriceDecimalDigits));

    AppProperty::isOpenAlipay = settingInt("IsAlipay");
    AppProperty::isOpenWeChatPay = settingInt("IsWXpay");
    AppProperty::contactAlipayType = settingInt("AlipayType");
    AppProperty::PriceDecimalDigits = settingInt("PriceDecimalDigits");

    setMicroOpenState();
    Common::updateScaleConfig();
}

void Sale::InitDevice()
{
    AppProperty::MainControlObj->initTask();
    if (AppProperty::isLoginType != 2)
        return;
    try {
        const UserLoginInfo *user = AppProperty::userLoginInfo;
        const QJsonObject params{{QStringLiteral("UserId"), user->UserId},
                                 {QStringLiteral("DeviceId"), user->DeviceId},
                                 {QStringLiteral("ContactId"), user->ContactId},
                                 {QStringLiteral("SOBId"), user->SOBId},
                                 {QStringLiteral("Type"), 2}};
        const QJsonObject reply = ServerReply::post(wire::request::StartUserShiftInfo,
                                                    params);
        if (!ServerReply::isSuccess(reply))
            qDebug() << reply.value(QStringLiteral("Message")).toString();
    } catch (const std::exception &error) {
        // Opening the shift never stops the start of the till.
        qDebug() << error.what();
    }
}

void Sale::initConnect()
{
    connect(checkUpdateData, &CheckUpdateData::checkUpdateDataResult, this, &Sale::checkUpdateDataResult1);
    connect(numberKeyboard, &NumberKeyboard::inputMessage, this, &Sale::dealNumberBoardInput);
    connect(print, &Print::noPrinter, this, &Sale::slot_noprint);
    const auto dropPromotionLines = [this] { promotionLinesHeld = false; };
    // Cells written outside the promotions are taken into the lines held as they are
    // written; only rows moving under the held lines make them read again. Blank rows
    // added or taken below the lines (the cart growing past its grid) leave them alone.
    connect(saleModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (!promotionLinesHeld)
                    return;
                if (!topLeft.isValid() || !bottomRight.isValid()) {
                    promotionLinesHeld = false;
                    return;
                }
                const int lastRow = qMin(bottomRight.row(), promotionLines.size() - 1);
                const int lastColumn = qMin(bottomRight.column(), int(CartModelColumns::ColumnCount) - 1);
                for (int row = topLeft.row(); row <= lastRow; ++row) {
                    QVector<QString> &line = promotionLines[row];
                    for (int column = topLeft.column(); column <= qMin(lastColumn, line.size() - 1); ++column)
                        line[column] = cellText(row, column);
                }
            });
    const auto rowsChangedAt = [this](const QModelIndex &, int first) {
        if (first < promotionLines.size())
            promotionLinesHeld = false;
    };
    connect(saleModel, &QAbstractItemModel::rowsInserted, this, rowsChangedAt);
    connect(saleModel, &QAbstractItemModel::rowsRemoved, this, rowsChangedAt);
    connect(saleModel, &QAbstractItemModel::rowsMoved, this, dropPromotionLines);
    connect(saleModel, &QAbstractItemModel::columnsInserted, this, dropPromotionLines);
    connect(saleModel, &QAbstractItemModel::columnsRemoved, this, dropPromotionLines);
    connect(saleModel, &QAbstractItemModel::layoutChanged, this, dropPromotionLines);
    connect(saleModel, &QAbstractItemModel::modelReset, this, dropPromotionLines);
    connect(saleModel, &QAbstractItemModel::dataChanged, this, &Sale::tableDataChanged);
    connect(ui->selectedProduct, &QAbstractItemView::clicked, this, &Sale::tableClick);
    connect(ui->discountRateOrAmt, &QLineEdit::textChanged, this, &Sale::discountChange);
    connect(ui->fareceAmt, &QLineEdit::textChanged, this, &Sale::slot_amtchange);
}

// The controls that sell: grey while the account set is not open.
void Sale::setSaleControlsEnabled(bool enabled)
{
    const std::initializer_list<QWidget *> controls{
        ui->saleReturn,  ui->guaDan,         ui->quDan,          ui->userShift,         ui->printLast,
        ui->checkoutButton, ui->scanBarcode, ui->noCodeCash,     ui->scanClient,        ui->discountRateOrAmt,
        ui->ScanProduct_Key, ui->NoCodeCash_Key, ui->Client_Key, ui->Discount_Key,      ui->checkOutAmtArea,
        ui->selectedProduct};
    for (QWidget *control : controls)
        control->setEnabled(enabled);
}

void Sale::disableSaleControls()
{
    setSaleControlsEnabled(false);

    if (Edition::isChain()) {
        const QString sheet = QStringLiteral(
            "background: url(:/images/resource/images/%1) center no-repeat #d7d7d7%2;border: 0px;color:#3e4852;");
        ui->saleReturn->setStyleSheet(sheet.arg(QStringLiteral("returnGoods.png"), QStringLiteral(" ")));
        ui->guaDan->setStyleSheet(sheet.arg(QStringLiteral("guaDan.png"), QString()));
        ui->quDan->setStyleSheet(sheet.arg(QStringLiteral("quDan.png"), QString()));
        ui->userShift->setStyleSheet(sheet.arg(QStringLiteral("jiaoBan.png"), QString()));
    } else {
        const QString sheet = QStringLiteral(
            "background: url(:/images/resource/images/%1) center no-repeat #337cc9%2;border: 0px;color:#73b1f3;");
        ui->saleReturn->setStyleSheet(sheet.arg(QStringLiteral("saleReturnGray.png"), QStringLiteral(" ")));
        ui->guaDan->setStyleSheet(sheet.arg(QStringLiteral("guaDanGray.png"), QString()));
        ui->quDan->setStyleSheet(sheet.arg(QStringLiteral("quDanGray.png"), QString()));
        ui->userShift->setStyleSheet(sheet.arg(QStringLiteral("jiaoBanGray.png"), QString()));
    }
    ui->printLast->setStyleSheet(QStringLiteral(
        "background: #eee;color:#fff;border-radius: 4px;padding-left: 10px;padding-right: 10px;"
        "font-size:14px;font-family:'微软雅黑','宋体';"));
    ui->checkOutAmtArea->setStyleSheet(QStringLiteral("background:#eee;border-radius:5px;"));
}

void Sale::enableSaleControls()
{
    setSaleControlsEnabled(true);

    const bool chain = Edition::isChain();
    const QString colour = chain ? QStringLiteral("#3e4852") : QStringLiteral("#337cc9");
    const QString hover = chain ? QStringLiteral("stop:0 rgba(120,140,160,255), stop:0.5 rgba(62,72,82,255)")
                                : QStringLiteral("stop:0 rgba(10,108,206,255), stop:1 rgba(0,135,239,255)");
    const QString sheet = QStringLiteral(
        "#%1{background: url(:/images/resource/images/%2) center no-repeat %3;border: 0px;color:#fff;}"
        "#%1:hover{background: url(:/images/resource/images/%2) center no-repeat "
        "qlineargradient(spread:pad, x1:1, y1:1, x2:1, y2:0, %4);}");
    ui->saleReturn->setStyleSheet(sheet.arg(QStringLiteral("saleReturn"), QStringLiteral("returnGoods.png"), colour, hover));
    ui->guaDan->setStyleSheet(sheet.arg(QStringLiteral("guaDan"), QStringLiteral("guaDan.png"), colour, hover));
    ui->quDan->setStyleSheet(sheet.arg(QStringLiteral("quDan"), QStringLiteral("quDan.png"), colour, hover));
    ui->userShift->setStyleSheet(sheet.arg(QStringLiteral("userShift"), QStringLiteral("jiaoBan.png"), colour, hover));
    ui->printLast->setStyleSheet(QStringLiteral(
        "#printLast{background:#23c499;border-radius:4px;padding-left:10px;padding-right:10px;padding-bottom:3px;"
        "color:#FFFFFF;font-size:14px;font-family:'微软雅黑','宋体';}"
        "#printLast:hover{background:#239499;color:#EEE;}"));
    ui->checkOutAmtArea->setStyleSheet(QStringLiteral("#checkOutAmtArea{background:#f1495b;border-radius:5px;}"));
}

void Sale::slot_closeTimer()
{
    for (QTimer *timer : {synchTimer, checkUpdateTimer, sobStateTimer, resetCheckTimer})
        if (timer)
            timer->stop();
    if (!Edition::isChain() && otherScreenTimer)
        otherScreenTimer->stop();
    if (goodsNoticeTimer)
        goodsNoticeTimer->stop();
}

void Sale::slot_ShiftSuccess()
{
    if (AppProperty::isDemoUser)
        return;
    for (QTimer *timer : {goodsNoticeTimer, synchTimer, checkUpdateTimer})
        if (timer && timer->isActive())
            timer->stop();
}
