// The return window itself: construction, the form and its looks, the two modes, the keys,
// the keypad and leaving.
#include "SaleReturn/AddSaleReturnBySale.h"
#include "ui_AddSaleReturnBySale.h"

#include "APPConstants.h"
#include "ActionURL.h"
#include "AppProperty.h"
#include "BillDiscountRight.h"
#include "Common.h"
#include "KeyBoard/NumberKeyboard.h"
#include "Popup.h"
#include "ScanOnce.h"
#include "Print/Print.h"
#include "Ledger/PendingBills.h"
#include "Sale/TableModelFactory.h"
#include "SaleReturn/SaleReturnCheckOut.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QtDebug>

namespace {

const QString GreyButton =
    QStringLiteral("background: #ccc;color:#fff;border-radius: 4px;padding-left: 10px;padding-right: 10px;font-size:14px;");

} // namespace

AddSaleReturnBySale::AddSaleReturnBySale(QString id, QWidget *parent)
    : QWidget(parent), ui(new Ui::AddSaleReturnBySale)
{
    ui->setupUi(this);
    fullReduAmt = 0;
    isMemberLayout = true;
    billDiscountType = 0;
    isOpenMicro = 0;
    initWindow();
    addScreenRows();
    saleId = id;
    if (!saleId.isEmpty())
        confirmSelectSaleBill(saleId);
}

AddSaleReturnBySale::~AddSaleReturnBySale()
{
    // Lets a receipt still printing reach the printer (bounded); a job still in a call then
    // goes by itself once the call returns, never under its running thread.
    Print::release(print);
    delete ui;
    delete tableModelFactory;
}

bool AddSaleReturnBySale::isChain() const
{
    return AppProperty::IsManyStores == QLatin1String("1");
}

void AddSaleReturnBySale::initWindow()
{
    loadStyleSheet();
    ui->checkoutButton->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));
    ui->lblfcrshow->hide();
    // The window starts in rate entry, whose field has no unit beside it.
    ui->discountChar->hide();
    isShowAllBillDiscountTip = isShowFullReduTip = true;
    loadedBillDiscountText = QStringLiteral("0");
    ui->lblBalanceType->hide();
    ui->relateBill->setProperty("SaleId", QString());

    // Not parented: a receipt may still be printing when the window has gone.
    print = new Print;
    connect(print, &Print::noPrinter, this, &AddSaleReturnBySale::slot_noprint);
    isRelate = true;
    lineCount = 0;

    if (AppProperty::maxMinValue == 1 && parentWidget()) {
        resize(parentWidget()->size());
        setLayout(ui->mainLayout);
    }
    ui->selectedProduct->verticalHeader()->hide();
    ui->selectedProduct->verticalHeader()->setDefaultSectionSize(41);
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);

    tableModelFactory = new TableModelFactory;
    initTableView();
    model = qobject_cast<QStandardItemModel *>(ui->selectedProduct->model());
    pointRule = Common::getSysConfigValueByCode(QStringLiteral("PointRule")).toDouble();
    allowCalTotal = true;
    ui->noCodeArea->hide();

    numberKeyboard = new NumberKeyboard(this);
    numberKeyboard->hide();
    connectSignals();
    scanOnce = new ScanOnce(ui->scanBarcodeOrBillNo);
    for (QWidget *w : {static_cast<QWidget *>(ui->scanBarcodeOrBillNo), static_cast<QWidget *>(ui->noCodeCash),
                       static_cast<QWidget *>(ui->scanClient), static_cast<QWidget *>(ui->selectedProduct),
                       static_cast<QWidget *>(ui->discountRateOrAmt)})
        w->installEventFilter(this);
    lastClickRow = prevClickRow = -1;
    ui->selectedProduct->setEditTriggers(QAbstractItemView::NoEditTriggers);

    QJsonObject noCode;
    Common::queryNoCodeProduct(noCode);
    noCodeProductId = noCode.value(QStringLiteral("ProductId")).toVariant().toString();
    noCodeUsesMemberRate = true;
    Common::setLineEditInputNumber(ui->noCodeCash, 6);
    Common::setCountLineEditNumber(ui->discountRateOrAmt, 4);
    // Without the whole-bill discount right typing, pasting or dropping into the field
    // changes nothing; the window's own writes (a loaded bill's discount) still do.
    ui->discountRateOrAmt->setReadOnly(!BillDiscountRight::held());

    clientDiscountRate = 100;
    defaultProductEditSelect = 0;
    ui->clientWarn->hide();
    ui->deleteSelectBtn->hide();
    for (QWidget *b : {static_cast<QWidget *>(ui->deleteSelectBtn), static_cast<QWidget *>(ui->allSelect),
                       static_cast<QWidget *>(ui->batchRemove)}) {
        b->setEnabled(false);
        b->setStyleSheet(GreyButton);
    }
    isSelectStyleChanged = false;
    isWholeBill = true;
    ui->selectedProduct->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->fareceAmt->setText(SaleReturnRules::moneyText(0));
    refreshMemberLayout();
    ui->widget_8->setGeometry(10, 59, isMemberLayout ? 351 : 400, 45);
    ui->selectedProduct->verticalScrollBar()->setStyleSheet(Popup::tableScrollBarSheet());
    ui->selectedProduct->horizontalScrollBar()->setStyleSheet(Popup::tableScrollBarSheet());
    setModeLooks(true);
    setRateEntry();
}

void AddSaleReturnBySale::initTableView()
{
    QTableView *table = ui->selectedProduct;
    table->setModel(tableModelFactory->createSaleReturnModel(10, 8, this));
    // The data columns stay visible only against the development back office.
    if (ActionURL::HOST != ActionURL::DEVELOPMENT_HOST)
        for (int c = 9; c <= 26; ++c)
            table->setColumnHidden(c, true);
    table->setAlternatingRowColors(true);
    table->setStyleSheet(table->styleSheet()
                         + QStringLiteral(" QTableView{background-color: #fff;alternate-background-color: #eee;}"));
    setColumnWidths(width());
    for (int r = 0; r <= 10; ++r)
        if (r < table->model()->rowCount())
            table->setRowHeight(r, 39);
}

void AddSaleReturnBySale::setColumnWidths(double w)
{
    QTableView *table = ui->selectedProduct;
    const bool chain = isChain();
    const double fractions[] = {0.04, 0.14, chain ? 0.24 : 0.20, 0.06, chain ? 0.12 : 0.10, 0.12, 0.12, 0.10};
    for (int c = 0; c < 8; ++c)
        table->setColumnWidth(c, int(w * fractions[c]));
    table->setColumnHidden(3, chain);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setStretchLastSection(true);
}

void AddSaleReturnBySale::loadStyleSheet()
{
    QFile general(QStringLiteral(":/qss/resource/qss/style.qss"));
    if (general.open(QFile::ReadOnly))
        ui->selectedProduct->setStyleSheet(QString::fromUtf8(general.readAll()));
    QFile edition(isChain() ? QStringLiteral(":/chainres/resource/chainres/C_AddSaleReturnBySale.qss")
                            : QStringLiteral(":/free/resource/freeres/F_AddSaleReturnBySale.qss"));
    // A sheet that cannot be read leaves the form's own looks; the window goes on.
    if (!edition.open(QFile::ReadOnly))
        return;
    const QString sheet = QString::fromUtf8(edition.readAll());
    for (QWidget *w : {static_cast<QWidget *>(ui->titleLayout), static_cast<QWidget *>(ui->exit_checkout), static_cast<QWidget *>(ui->title),
                       static_cast<QWidget *>(ui->widget_2), static_cast<QWidget *>(ui->widget_3),
                       static_cast<QWidget *>(ui->widget_4), static_cast<QWidget *>(ui->totalCount),
                       static_cast<QWidget *>(ui->totalAmt), static_cast<QWidget *>(ui->checkOutAmtArea),
                       static_cast<QWidget *>(ui->checkOutBG1), static_cast<QWidget *>(ui->checkOutBG2),
                       static_cast<QWidget *>(ui->checkOutBG3), static_cast<QWidget *>(ui->widget),
                       static_cast<QWidget *>(ui->scanBarcodeOrBillNo), static_cast<QWidget *>(ui->ScanProductOrBill_Key),
                       static_cast<QWidget *>(ui->noCodeCash), static_cast<QWidget *>(ui->NoCodeCash_Key),
                       static_cast<QWidget *>(ui->scanClient), static_cast<QWidget *>(ui->Client_Key),
                       static_cast<QWidget *>(ui->Discount_Key), static_cast<QWidget *>(ui->line),
                       static_cast<QWidget *>(ui->line_2), static_cast<QWidget *>(ui->line_3),
                       static_cast<QWidget *>(ui->clientName), static_cast<QWidget *>(ui->selectedProduct)})
    {
        // The form's own looks of a widget are bare declarations: given a selector of their
        // own, the edition's rules can follow them.
        QString own = w->styleSheet();
        if (!own.isEmpty() && !own.contains(QLatin1Char('{')))
            own = QLatin1Char('#') + w->objectName() + QLatin1Char('{') + own + QLatin1Char('}');
        // Polished first: a widget whose looks were already worked out from its own sheet
        // (its layout asked its size) keeps them through a new sheet until it is polished,
        // and the title bar stayed the single-store blue in the chain edition.
        w->ensurePolished();
        w->setStyleSheet(own + sheet);
    }
    for (QWidget *w : {static_cast<QWidget *>(ui->checkOutAmtArea), static_cast<QWidget *>(ui->checkOutBG1),
                       static_cast<QWidget *>(ui->checkOutBG2), static_cast<QWidget *>(ui->checkOutBG3),
                       static_cast<QWidget *>(ui->titleLayout), static_cast<QWidget *>(ui->totalBar)})
        w->setAttribute(Qt::WA_StyledBackground, true);
}

void AddSaleReturnBySale::refreshMemberLayout()
{
    const int memberStore = Common::getSysConfigValueByCode(QStringLiteral("IsMemberStore")).toInt();
    if (memberStore == 1 && !isMemberLayout)
        applyMemberLayout(1);
    else if (memberStore != 1 && isMemberLayout)
        applyMemberLayout(2);
}

void AddSaleReturnBySale::applyMemberLayout(int layout)
{
    const bool member = layout == 1;
    if (member == isMemberLayout)
        return;
    for (QWidget *w : {static_cast<QWidget *>(ui->lbl_balance_title), static_cast<QWidget *>(ui->lbl_balance),
                       static_cast<QWidget *>(ui->line_3)})
        w->setVisible(member);
    isMemberLayout = member;
}

void AddSaleReturnBySale::addScreenRows()
{
    if (AppProperty::maxMinValue != 1)
        return;
    const QScreen *screen = QApplication::primaryScreen();
    const int desktop = screen ? screen->geometry().height() : 768;
    const int n = ((desktop - 1) + (ui->selectedProduct->height() - 1) - 766) / 41;
    if (n - 10 > 0)
        model->insertRows(model->rowCount(), n - 10);
}

void AddSaleReturnBySale::connectSignals()
{
    connect(numberKeyboard, &NumberKeyboard::inputMessage, this, &AddSaleReturnBySale::dealNumberBoardInput);
    connect(model, &QStandardItemModel::dataChanged, this, &AddSaleReturnBySale::tableDataChanged);
    connect(ui->selectedProduct, &QTableView::clicked, this, &AddSaleReturnBySale::tableClick);
    // Whose the text is first, then what it comes to.
    connect(ui->discountRateOrAmt, &QLineEdit::textChanged, this, &AddSaleReturnBySale::boxTextChanged);
    connect(ui->discountRateOrAmt, &QLineEdit::textChanged, this, &AddSaleReturnBySale::discountChange);
}

void AddSaleReturnBySale::boxTextChanged(const QString &text)
{
    if (windowWritesBox)
        return;
    discountBox.own = SaleReturnRules::typedValue(billDiscountType, text);
    // A discount the cashier types is hers: the window stops proposing one.
    discountFollowsLines = false;
}

void AddSaleReturnBySale::showBillDiscount(const QString &text, double figure)
{
    // What the window writes is the bill's own figure, in the mode the box is in.
    discountBox = SaleReturnRules::billBox(billDiscountType, figure);
    windowWritesBox = true;
    ui->discountRateOrAmt->setText(text);
    windowWritesBox = false;
}

void AddSaleReturnBySale::setModeLooks(bool relate)
{
    const QString border = isChain() ? QStringLiteral("#456f7e") : QStringLiteral("#279AF2");
    const QString left = QStringLiteral("border:1px solid %1;font-size:14px;border-top-left-radius:16px;"
                                        "border-bottom-left-radius:16px;").arg(border);
    const QString right = QStringLiteral("border:1px solid %1;font-size:14px;border-top-right-radius:16px;"
                                         "border-bottom-right-radius:16px;").arg(border);
    QString on, offLeft, offRight;
    if (isChain()) {
        on = QStringLiteral("background:#4a99ab;color:#fff;");
        offLeft = relate ? QString() : QStringLiteral("background:#3e4852;color:#d7d7d7;");
        offRight = QStringLiteral("background:transparent;color:#d7d7d7;");
    } else {
        on = QStringLiteral("background:#BBE0FD;color:#000;");
        offLeft = QStringLiteral("background:#337cc9;color:#85BAF5;");
        offRight = QStringLiteral("background:transparent;color:#85BAF5;");
    }
    ui->relateBill->setStyleSheet(left + (relate ? on : offLeft));
    ui->noRelateBill->setStyleSheet(right + (relate ? offRight : on));
}

void AddSaleReturnBySale::setRateEntry()
{
    billDiscountType = 0;
    // The bill's figure stays with the bill, whatever the mode: back in the bill's mode a
    // value of hers is measured against it again.
    discountBox.own.reset();
    discountFollowsLines = false;
    ui->billDiscount->setStyleSheet(
        isChain() ? QStringLiteral("border: 1px solid #bdbdbd;border-right:0px;border-top-left-radius: 5px; "
                                   "border-bottom-left-radius: 5px; background: url(:/images/resource/images/chain/"
                                   "CdiscountRATE.png) center no-repeat #FFF;")
                  : QStringLiteral("border: 1px solid #d7d7d7;border-right:0px;border-top-left-radius: 5px; "
                                   "border-bottom-left-radius: 5px; background: url(:/images/resource/images/"
                                   "billDiscount.png) center no-repeat #FFF;"));
    Common::setCountLineEditNumber(ui->discountRateOrAmt, 4);
    ui->discountChar->clear();
    // The rate has no unit: an empty unit box beside the field would look like a field.
    ui->discountChar->hide();
    ui->discountRateOrAmt->setPlaceholderText(QStringLiteral("100"));
}

void AddSaleReturnBySale::restartBillDiscount()
{
    discountBox = SaleReturnRules::DiscountBox();
    billFigureFollowsLines = false;
    setRateEntry();
    ui->discountRateOrAmt->clear();
}

void AddSaleReturnBySale::setAmountEntry()
{
    billDiscountType = 1;
    discountBox.own.reset();
    ui->billDiscount->setStyleSheet(
        isChain() ? QStringLiteral("border: 1px solid #bdbdbd;border-right:0px;border-top-left-radius: 5px; "
                                   "border-bottom-left-radius: 5px; background: url(:/images/resource/images/chain/"
                                   "c_zdjt.png) center no-repeat #FFF;")
                  : QStringLiteral("border: 1px solid #d7d7d7;border-right:0px;border-top-left-radius: 5px; "
                                   "border-bottom-left-radius: 5px; background: url(:/images/resource/images/"
                                   "zdjt.png) center no-repeat #FFF;"));
    Common::setLineEditInputNumber(ui->discountRateOrAmt, 9);
    ui->discountChar->setText(QStringLiteral("元"));
    ui->discountChar->show();
    ui->discountRateOrAmt->setPlaceholderText(QStringLiteral("输入整单优惠"));
}

void AddSaleReturnBySale::on_relateBill_clicked()
{
    if (isRelate)
        return;
    if (lineCount > 0 && Common::confirm(QStringLiteral("当前交易未结束，是否切换为关联单据退货？")) == 0) {
        ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
        return;
    }
    setModeLooks(true);
    ui->relateBill->setText(QStringLiteral("关联单据"));
    ui->noRelateBill->setText(QStringLiteral("不关联单据 F1"));
    isRelate = true;
    ui->scanBarcodeOrBillNo->setPlaceholderText(QStringLiteral("输入销售单编号"));
    clearTable();
    ui->noCodeArea->hide();
    ui->widget_8->setGeometry(10, 59, isMemberLayout ? 351 : 400, 45);
    ui->batchRemove->show();
    ui->allSelect->show();
    ui->tipMessage->show();
    resetClientInfo();
    ui->clientName->setText(QStringLiteral("来宾"));
    refreshMemberLayout();
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
    ui->scanBarcodeOrBillNo->clear();
    ui->deleteSelectBtn->hide();
    restartBillDiscount();
    APPConstants::isOrdering = false;
}

void AddSaleReturnBySale::on_noRelateBill_clicked()
{
    if (!isRelate)
        return;
    if (lineCount > 0 && Common::confirm(QStringLiteral("当前交易未结束，是否切换为不关联单据退货？")) == 0) {
        ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
        return;
    }
    setModeLooks(false);
    ui->relateBill->setText(QStringLiteral("关联单据 F1"));
    ui->noRelateBill->setText(QStringLiteral("不关联单据"));
    isRelate = false;
    ui->scanBarcodeOrBillNo->clear();
    ui->scanBarcodeOrBillNo->setPlaceholderText(QStringLiteral("扫描条形码"));
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
    clearTable();
    ui->noCodeArea->show();
    ui->widget_8->setGeometry(10, 115, isMemberLayout ? 351 : 400, 45);
    ui->batchRemove->hide();
    ui->allSelect->hide();
    ui->tipMessage->hide();
    resetClientInfo();
    ui->clientName->setText(QStringLiteral("来宾"));
    ui->lbl_balance->clear();
    ui->lbl_balance_title->setText(QStringLiteral("余额"));
    ui->lblBalanceType->setText(QStringLiteral("1"));
    refreshMemberLayout();
    ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
    ui->deleteSelectBtn->show();
    ui->scanClient->setFocusPolicy(Qt::StrongFocus);
    ui->scanBarcodeOrBillNo->clear();
    ui->checkoutButton->setStyleSheet(QStringLiteral("background-color:transparent;border:none;"));
    ui->lblfcrshow->hide();
    fullReduAmt = 0;
    restartBillDiscount();
    APPConstants::isOrdering = false;
}

void AddSaleReturnBySale::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_H:
        if (ctrl)
            ui->scanClient->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_W:
        if (ctrl)
            ui->noCodeCash->setFocus(Qt::ShortcutFocusReason);
        break;
    case Qt::Key_S:
        if (ctrl) {
            defaultProductEditSelect = 1;
            tableDoubleClick(ui->selectedProduct->currentIndex());
        }
        break;
    case Qt::Key_Space:
        on_checkoutButton_clicked();
        break;
    case Qt::Key_Escape:
        on_exit_checkout_clicked();
        break;
    case Qt::Key_F1:
        if (isRelate)
            on_noRelateBill_clicked();
        else
            on_relateBill_clicked();
        break;
    case Qt::Key_F2:
        ui->scanBarcodeOrBillNo->setFocus(Qt::ShortcutFocusReason);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool AddSaleReturnBySale::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Typing into the whole-bill discount needs the right; the key goes nowhere.
        if (watched == ui->discountRateOrAmt && billDiscountEdit(key) && refuseBillDiscount())
            return true;
        handleTableKeys(key);
        if (watched == ui->noCodeCash && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && ui->noCodeCash->text().isEmpty())
            ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
    } else if (event->type() == QEvent::MouseButtonPress) {
        if (watched == ui->discountRateOrAmt && refuseBillDiscount())
            return QWidget::eventFilter(watched, event);
        if (AppProperty::defaultOpenNumberKeyBpard == 1 && watched != ui->selectedProduct)
            if (auto *edit = qobject_cast<QLineEdit *>(watched))
                openKeypad(edit);
    }
    return QWidget::eventFilter(watched, event);
}

bool AddSaleReturnBySale::refuseBillDiscount()
{
    // The same right as in the selling window, on every way in: the discount the return has
    // is the one it keeps.
    return BillDiscountRight::refuse({ui->discountRateOrAmt, ui->Discount_Key, ui->scanBarcodeOrBillNo, this});
}

bool AddSaleReturnBySale::billDiscountEdit(const QKeyEvent *key)
{
    // Space settles the return from every field.
    return key->key() != Qt::Key_Space && BillDiscountRight::isEdit(key);
}

void AddSaleReturnBySale::handleTableKeys(QKeyEvent *event)
{
    QTableView *table = ui->selectedProduct;
    const int r = table->currentIndex().row();
    switch (event->key()) {
    case Qt::Key_Delete:
        if (event->modifiers() & Qt::ControlModifier) {
            clearTable();
            if (isRelate) {
                resetClientInfo();
            } else if (!clientId.isEmpty()) {
                if (Common::confirm(QStringLiteral("您清空了商品列表，是否退出会员？"), QStringLiteral("继续退货"),
                                    QStringLiteral("退出会员"))
                    == 0)
                    resetClientInfo();
                ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
            }
        } else if (r >= 0 && !cell(r, 10).isEmpty()) {
            removeSelectedRow(QString::number(r));
        }
        break;
    case Qt::Key_Space:
        on_checkoutButton_clicked();
        break;
    case Qt::Key_Up:
        if (lineCount > 0 && !table->hasFocus())
            table->setCurrentIndex(model->index(r <= 0 ? lineCount - 1 : r - 1, 0));
        break;
    case Qt::Key_Down:
        if (lineCount > 0 && !table->hasFocus())
            table->setCurrentIndex(model->index(r < 0 || r >= lineCount - 1 ? 0 : r + 1, 0));
        break;
    case Qt::Key_Tab:
        if (table->hasFocus())
            ui->scanBarcodeOrBillNo->setFocus(Qt::TabFocusReason);
        else if (ui->discountRateOrAmt->hasFocus())
            table->setFocus(Qt::TabFocusReason);
        break;
    default:
        break;
    }
}

void AddSaleReturnBySale::on_scanBarcodeOrBillNo_textChanged(QString text)
{
    if (text.endsWith(QLatin1Char(' ')))
        ui->scanBarcodeOrBillNo->setText(text.left(text.size() - 1));
}

void AddSaleReturnBySale::openKeypad(QLineEdit *target)
{
    keypadTarget = target;
    auto *line = numberKeyboard->findChild<QLineEdit *>(QStringLiteral("NumberLineEdit"));
    if (target == ui->scanBarcodeOrBillNo) {
        numberKeyboard->setTitle(isRelate ? QStringLiteral("扫描销售单") : QStringLiteral("扫描商品"));
    } else if (target == ui->scanClient) {
        numberKeyboard->setTitle(QStringLiteral("扫描会员"));
    } else if (target == ui->noCodeCash) {
        numberKeyboard->setTitle(QStringLiteral("无码退货"));
        if (line)
            Common::setLineEditInputNumber(line, 6);
    } else if (target == ui->discountRateOrAmt) {
        numberKeyboard->setTitle(billDiscountType == 0 ? QStringLiteral("折扣") : QStringLiteral("减退"));
        if (line) {
            if (billDiscountType == 0)
                Common::setCountLineEditNumber(line, 4);
            else
                Common::setLineEditInputNumber(line, 9);
        }
    }
    numberKeyboard->resizeToParent(this);
    numberKeyboard->show();
    numberKeyboard->raise();
    if (line)
        line->setFocus(Qt::OtherFocusReason);
}

void AddSaleReturnBySale::on_ScanProductOrBill_Key_clicked()
{
    openKeypad(ui->scanBarcodeOrBillNo);
}

void AddSaleReturnBySale::on_NoCodeCash_Key_clicked()
{
    openKeypad(ui->noCodeCash);
}

void AddSaleReturnBySale::on_Client_Key_clicked()
{
    openKeypad(ui->scanClient);
}

void AddSaleReturnBySale::on_Discount_Key_clicked()
{
    if (refuseBillDiscount())
        return;
    openKeypad(ui->discountRateOrAmt);
}

void AddSaleReturnBySale::dealNumberBoardInput(QString text)
{
    if (!keypadTarget)
        return;
    if (keypadTarget == ui->discountRateOrAmt) {
        if (refuseBillDiscount())
            return;
        discountFollowsLines = false;
    }
    if (keypadTarget == ui->scanBarcodeOrBillNo)
        scanOnce->forget();
    keypadTarget->setText(text);
    if (keypadTarget == ui->scanBarcodeOrBillNo)
        on_scanBarcodeOrBillNo_returnPressed();
    else if (keypadTarget == ui->noCodeCash)
        on_noCodeCash_returnPressed();
    else if (keypadTarget == ui->scanClient)
        on_scanClient_returnPressed();
}

void AddSaleReturnBySale::on_exit_checkout_clicked()
{
    if (!Common::isPermByCode(AppProperty::SaleReturn)) {
        Common::banner(2, QStringLiteral("对不起，您无权进行该操作"), this);
        return;
    }
    if (!letGoOfFixedReturn())
        return;
    if (lineCount > 0) {
        if (Common::confirm(QStringLiteral("当前交易未结束，是否退出当前页面？")) == 1) {
            emit addSaleReturnOver();
            APPConstants::isOrdering = false;
            deleteLater();
        } else {
            setFocus(Qt::OtherFocusReason);
            ui->scanBarcodeOrBillNo->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (saleId.isEmpty() && parentWidget())
        if (auto *scan = parentWidget()->findChild<QLineEdit *>(QStringLiteral("scanBarcode")))
            scan->setFocus(Qt::OtherFocusReason);
    emit addSaleReturnOver();
    APPConstants::isOrdering = false;
    deleteLater();
}

void AddSaleReturnBySale::slot_noprint()
{
    Print::showNoPrinter();
}

void AddSaleReturnBySale::slot_setfcricon()
{
}
