// The selling window's looks and geometry: the edition style sheet, the panel reset, the
// cart table, maximise and restore, and the drag by the top bar.
#include "Sale/Sale.h"
#include "Sale/CartTakeDelegate.h"
#include "Sale/CartTipDelegate.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Edition.h"
#include "GoodsNotice/GoodsNoticeTip.h"
#include "KeyBoard/KeyBoard.h"
#include "KeyBoard/NumberKeyboard.h"
#include "Sale/SaleRules.h"
#include "Sale/TableModelFactory.h"

#include <QDebug>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>

void Sale::loadStyleSheet()
{
    QFile file(Edition::styleSheetPath(QStringLiteral("saleStyle")));
    QString sheet;
    if (file.open(QIODevice::ReadOnly)) {
        sheet = QString::fromUtf8(file.readAll());
        file.close();
    }
    setStyleSheet(sheet);
    ui->integral->setStyleSheet(QStringLiteral("border:0px;qproperty-alignment:AlignCenter;color:#f1495b;"));
}

void Sale::resetPanels()
{
    ui->lblBalanceType->hide();
    ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    if (auto *keyBoard = qobject_cast<KeyBoard *>(AppProperty::KeyBoard))
        keyBoard->setAreaBackground();
    ui->lblnoticecount->hide();
    numberKeyboard->hide();
    checkMemberStoreLayout();
    // The top-up is for the member on the bill: a maximise with a member keeps it.
    if (isMemberStore && clientId.isEmpty())
        ui->pb_topup->setEnabled(false);
}

void Sale::initTableView()
{
    QTableView *table = ui->selectedProduct;
    table->setModel(modelFactory->createSaleModel(10, 8, this));
    for (int row = 0; row <= 10; ++row)
        table->setRowHeight(row, 41);
    table->verticalHeader()->hide();
    // The rows area's height is known once the layout has placed the table (at the first
    // show, after a maximise or restore): the blank rows follow it.
    table->viewport()->installEventFilter(this);
    for (int column = 10; column <= 36; ++column)
        table->setColumnHidden(column, true);
    table->setAlternatingRowColors(true);
    table->setStyleSheet(QStringLiteral("QTableView{background-color: #fff;alternate-background-color: #eee;}"));
    table->setItemDelegateForColumn(CartModelColumns::Subtotal, new CartTakeDelegate(table));
    table->setItemDelegateForColumn(CartModelColumns::ProductName, new CartTipDelegate(table));
    table->setItemDelegateForColumn(CartModelColumns::Remark, new CartTipDelegate(table));
    setTableColumnWidth(width());

    const QString arrows = QStringLiteral(":/images/resource/images/checkout/");
    table->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{background:#fff;padding-top:20px;padding-bottom:20px;"
                       "padding-left:3px;padding-right:3px;border-left:1px solid #d7d7d7;}"
                       "QScrollBar::handle:vertical{background:#dbdbdb;border-radius:6px;min-height:80px;}"
                       "QScrollBar::handle:vertical:hover{background:#d0d0d0;}"
                       "QScrollBar::add-line:vertical{height:20px;subcontrol-position:bottom;"
                       "border-image:url(%1down.png);}"
                       "QScrollBar::sub-line:vertical{height:20px;subcontrol-position:top;"
                       "border-image:url(%1up.png);}")
            .arg(arrows));
    table->horizontalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:horizontal{background:#fff;padding-top:3px;padding-bottom:3px;"
                       "padding-left:20px;padding-right:20px;border-top:1px solid #d7d7d7;}"
                       "QScrollBar::handle:horizontal{background:#dbdbdb;border-radius:6px;min-width:80px;}"
                       "QScrollBar::handle:horizontal:hover{background:#d0d0d0;}"
                       "QScrollBar::add-line:horizontal{width:20px;subcontrol-position:right;"
                       "border-image:url(%1right.png);}"
                       "QScrollBar::sub-line:horizontal{width:20px;subcontrol-position:left;"
                       "border-image:url(%1left.png);}")
            .arg(arrows));
}

void Sale::setTableColumnWidth(double width)
{
    QTableView *table = ui->selectedProduct;
    const bool chain = Edition::isChain();
    if (chain)
        table->setColumnHidden(3, true);
    QVector<int> widths = SaleRules::cartColumnWidths(width, chain);
    // An 18-digit label code shows whole: the barcode column takes what it lacks from the
    // product name's.
    table->ensurePolished();
    const int codeWidth = table->fontMetrics().horizontalAdvance(QString(18, QLatin1Char('0'))) + 16;
    if (widths[1] < codeWidth) {
        widths[2] -= codeWidth - widths[1];
        widths[1] = codeWidth;
    }
    // The remark column stretches over what the others leave of the table: given its share of
    // the window, which is wider than the table, the cart would always scroll sideways.
    widths.last() = -1;
    for (int column = 0; column < widths.size(); ++column)
        if (widths[column] >= 0)
            table->setColumnWidth(column, widths[column]);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setStretchLastSection(true);
}

void Sale::fitCartRows()
{
    QTableView *table = ui->selectedProduct;
    auto *model = qobject_cast<QStandardItemModel *>(saleModel);
    // Before the layout has placed the table its height says nothing: the grid keeps its rows.
    if (!model || !table->isVisible() || table->viewport()->height() <= 0)
        return;
    const int rows = SaleRules::cartGridRows(table->viewport()->height(), rowCount);
    if (model->rowCount() > rows) {
        // Only blank rows go: rows is never below the lines.
        model->removeRows(rows, model->rowCount() - rows);
    } else if (model->rowCount() < rows) {
        const int first = model->rowCount();
        model->insertRows(first, rows - first);
        for (int row = first; row < rows; ++row)
            table->setRowHeight(row, SaleRules::CartRowHeight);
    }
}

void Sale::scrollTableRows()
{
    // The table's height is known once the layout has placed it (after the maximise or
    // restore that asked, or the resize that came of one): the rows are fitted then, once.
    if (cartFitQueued)
        return;
    cartFitQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            cartFitQueued = false;
            fitCartRows();
        },
        Qt::QueuedConnection);
}

void Sale::on_maximun_clicked()
{
    const int amountAreaWidth = ui->checkOutAmtArea->width();
    scrollTableRows();
    const bool keypadShown = numberKeyboard->isVisible();
    const bool chain = Edition::isChain();
    QPoint keyboardPlace;

    if (AppProperty::maxMinValue == 0) {
        const QRect desktopRect = SaleRules::desktopGeometry(this);
        move(desktopRect.topLeft());
        if (maximisedSize == QSize(-1, -1)) {
            // Lift the restore's fixed size first, or the window could not grow.
            setMinimumSize(0, 0);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            showMaximized();
            // Without a window manager (or on a platform that ignores the request) the
            // window sizes itself to the screen.
            setGeometry(desktopRect);
        } else {
            setFixedSize(maximisedSize);
        }
        ui->selectedProduct->setFixedWidth(desktopRect.width() - 20);
        if (layout() != ui->mainLayout)
            setLayout(ui->mainLayout);
        AppProperty::maxMinValue = 1;
        const QWidget *keyBoard = AppProperty::KeyBoard;
        const QSize keyBoardSize = keyBoard ? keyBoard->size() : QSize(1024, 315);
        keyboardPlace = QPoint((desktopRect.width() - keyBoardSize.width()) / 2,
                               desktopRect.height() - keyBoardSize.height() - 15);
        setTableColumnWidth(desktopRect.width());
        if (chain) {
            ui->maximun->setStyleSheet(QStringLiteral(
                "QPushButton {background:url(:/images/resource/images/Cnormal1.png) center no-repeat #3e4852;border: 0px}"
                "QPushButton:hover{background:url(:/images/resource/images/Cnormal2.png) center no-repeat "
                "qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(52,62,72, 255), stop:1 rgba(120,140,160, 255));}"));
            qDebug() << "最大化、还原样式";
        } else {
            ui->maximun->setStyleSheet(QStringLiteral(
                "QPushButton {background:url(:/images/resource/images/reductNormal.png) center no-repeat #337cc9;border: 0px}"
                "QPushButton:hover{background:url(:/images/resource/images/reductTouch.png) center no-repeat "
                "qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(51,124,201,255), stop:1 rgba(10,108,206,255));}"));
        }
    } else {
        // The size the window had while maximised. Read before leaving the maximised state:
        // whether the restored geometry is already in place right after showNormal differs
        // between platforms (on X11 it arrives later).
        maximisedSize = size();
        showNormal();
        setFixedSize(1024, 768);
        AppProperty::maxMinValue = 0;
        const QRect primary = SaleRules::desktopGeometry(nullptr);
        move(primary.x() + (primary.width() - width()) / 2, primary.y() + (primary.height() - height()) / 2);
        ui->selectedProduct->setFixedWidth(1010);
        setTableColumnWidth(1024);
        if (chain) {
            ui->maximun->setStyleSheet(QStringLiteral(
                "QPushButton {background:url(:/images/resource/images/Cmax1.png) center no-repeat #3e4852;border: 0px}"
                "QPushButton:hover{background:url(:/images/resource/images/Cmax2.png) center no-repeat "
                "qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(52,62,72, 255), stop:1 rgba(120,140,160, 255));}"));
        } else {
            ui->maximun->setStyleSheet(QStringLiteral(
                "QPushButton {background:url(:/images/resource/images/maximum.png) center no-repeat #337cc9;border: 0px}"
                "QPushButton:hover{background:url(:/images/resource/images/maximumTouch.png) center no-repeat "
                "qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, stop:0 rgba(0,135,239, 255), stop:1 rgba(10,108,206,255));}"));
        }
        keyboardPlace = QPoint(3, 440);
    }

    if (AppProperty::KeyBoard)
        AppProperty::KeyBoard->move(keyboardPlace);
    // Re-seated as the window's child so it follows the new geometry.
    numberKeyboard->setParent(nullptr);
    numberKeyboard->setParent(this);
    numberKeyboard->resizeToParent(this);
    resetPanels();
    // The panel reset hides the keypad; one the cashier had open stays open.
    if (keypadShown)
        numberKeyboard->show();

    if (ui->checkOutAmtArea->width() == amountAreaWidth)
        QTimer::singleShot(10, this, &Sale::slot_setfcricon);
    else
        slot_setfcricon();
    if (AppProperty::HasGoodsNoticeTip && noticeTip && !noticeTip->isHidden())
        noticeTip->moveToCorner();
}

void Sale::on_minimum_clicked()
{
    showMinimized();
}

bool Sale::eventFilter(QObject *watched, QEvent *event)
{
    // The amount area's size is known only once the layout has placed it (at the first show,
    // after a maximise or restore, whenever the platform applies the new geometry): the
    // checkout key follows it every time, so a press anywhere on the area is the checkout.
    if (watched == ui->checkOutAmtArea && event->type() == QEvent::Resize)
        slot_setfcricon();
    else if (watched == ui->selectedProduct->viewport()) {
        // Resized: the rows follow, once the table has finished laying itself out (the
        // resize comes from inside its layout, which rows added or taken then would upset).
        if (event->type() == QEvent::Resize)
            scrollTableRows();
    }
    else if (watched != ui->checkOutAmtArea && filterInput(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void Sale::slot_setfcricon()
{
    const QSize area = ui->checkOutAmtArea->size();
    // The form caps the key at the area's own height (146); 2 pixels more let it reach the
    // area's bottom edge from y -2.
    ui->checkoutButton->setMaximumHeight(qMax(ui->checkoutButton->maximumHeight(), area.height() + 2));
    ui->checkoutButton->setGeometry(0, -2, area.width() + 2, area.height() + 2);
}

void Sale::mousePressEvent(QMouseEvent *event)
{
    if (AppProperty::maxMinValue != 0)
        return;
    if (event->globalPos().y() - pos().y() < 100) {
        if (event->button() == Qt::LeftButton)
            dragging = true;
        dragOffset = event->globalPos() - pos();
    }
}

void Sale::mouseMoveEvent(QMouseEvent *event)
{
    if (AppProperty::maxMinValue == 0 && dragging)
        move(event->globalPos() - dragOffset);
}

void Sale::mouseReleaseEvent(QMouseEvent *)
{
    if (AppProperty::maxMinValue == 0)
        dragging = false;
}
