// The selling window worked from the keyboard: the store's 22 shortcut keys (read afresh on
// every press, so a key rebound on the settings page works at once), the arrow keys through
// the cart, Tab between the cart and the fields, Return out of the discount and no-code
// fields, and the mouse press that opens the keypad or locks the whole-bill discount. Also
// the toolbar commands the keys start.
#include "Sale/Sale.h"
#include "ui_Sale.h"

#include "AppProperty.h"
#include "Common.h"
#include "KeyBoard/NumberKeyboard.h"
#include "KeyBoard/ShortCutKeyTable.h"
#include "Print/Print.h"
#include "Product/queryproduct.h"
#include "AuxiliaryScreen/CustomerDisplayFeed.h"
#include "Sale/TableModelFactory.h"
#include "UserLoginInfo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace C = CartModelColumns;

bool Sale::dealShortcutKey(QKeyEvent *event)
{
    const QModelIndex current = ui->selectedProduct->currentIndex();
    if (!event->key())
        return false;
    for (int entry : ShortCutKeyTable::firedEntries(event->key(), event->modifiers())) {
        switch (entry) {
        case 0: ui->scanBarcode->setFocus(Qt::ShortcutFocusReason); break;
        case 1: ui->scanClient->setFocus(Qt::ShortcutFocusReason); break;
        case 2: ui->noCodeCash->setFocus(Qt::ShortcutFocusReason); break;
        case 3:
            defaultProductEditSelect = 1;
            tableDoubleClick(ui->selectedProduct->currentIndex());
            break;
        case 4:
            defaultProductEditSelect = 2;
            tableDoubleClick(current);
            break;
        case 5:
            if (!ui->scanClient->hasFocus() && current.isValid() && !cellText(current.row(), C::ProductId).isEmpty())
                removeSelectedRow(QString::number(current.row()));
            break;
        case 6:
            if (letGoOfFixedBill() == FixedBill::Cancelled)
                break;
            clearSaleData();
            makeInfo(CustomerDisplay::CartCleared, QJsonObject{{QStringLiteral("type"), 4}, {QStringLiteral("force"), true}});
            if (!clientId.isEmpty())
                confirmEmptyClient();
            break;
        case 7:
        case 8:
            // Asked before the mode is touched: a refusal leaves the field as it was.
            if (refuseWhileFixed() || refuseBillDiscount())
                break;
            billDiscountMode = entry == 7 ? 1 : 0;
            switchBillDiscountMode();
            break;
        case 9: if (accountSetOpen()) on_checkoutButton_clicked(); break;
        case 10: if (!shortCutsFormOpen) showShortCutsForm(); break;
        case 11: on_addClient_clicked(); break;
        case 12: on_queryProduct_clicked(); break;
        case 13: on_querySale_clicked(); break;
        case 14: on_goodsNotice_clicked(); break;
        case 15: if (accountSetOpen()) on_saleReturn_clicked(); break;
        case 16: if (accountSetOpen()) on_guaDan_clicked(); break;
        case 17: if (accountSetOpen()) on_quDan_clicked(); break;
        case 18: if (accountSetOpen()) on_printLast_clicked(); break;
        case 19: if (accountSetOpen()) on_userShift_clicked(); break;
        case 20: on_lockScreen_clicked(); break;
        case 21: openCash_slot(); break;
        default: break;
        }
    }

    const bool tableFocused = ui->selectedProduct->hasFocus();
    if (rowCount >= 1 && !tableFocused) {
        if (event->key() == Qt::Key_Up) {
            if (current.isValid())
                ui->selectedProduct->setCurrentIndex(
                    saleModel->index(current.row() == 0 ? rowCount - 1 : current.row() - 1, 0));
            else
                ui->selectedProduct->setCurrentIndex(QModelIndex());
        } else if (event->key() == Qt::Key_Down) {
            const int next = !current.isValid() || current.row() >= rowCount - 1 ? 0 : current.row() + 1;
            ui->selectedProduct->setCurrentIndex(saleModel->index(next, 0));
        }
    }
    // Tab moves the focus here; the widget's own Tab would then move it once more along the
    // focus chain, so a Tab handled here ends here.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
        if (tableFocused) {
            ui->scanBarcode->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (ui->discountRateOrAmt->hasFocus()) {
            ui->selectedProduct->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

// The input part of the window's event filter (Sale::eventFilter). Every event reaches its
// widget as well, but for a Tab that moved the focus.
bool Sale::filterInput(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && watched == ui->scanBarcode) {
            if (strayScanReturn(key))
                return true;
            if (!ui->scanBarcode->text().isEmpty())
                scanReturnTime = key->timestamp();
        }
        if (dealShortcutKey(key))
            return true;
        if (watched == ui->checkoutButton) {
            // Return settles as Space does. A shortcut has done its work above: the button
            // does not take the key once more (Space would ask for the settlement twice).
            if (enter) {
                if (accountSetOpen())
                    on_checkoutButton_clicked();
                return true;
            }
            if (!ShortCutKeyTable::firedEntries(key->key(), key->modifiers()).isEmpty())
                return true;
        }
        // Typing into the whole-bill discount needs the right; the key goes nowhere.
        if (watched == ui->discountRateOrAmt && billDiscountEdit(key) && refuseBillDiscount())
            return true;
        if (enter && watched == ui->discountRateOrAmt)
            ui->checkoutButton->setFocus(Qt::OtherFocusReason);
        else if (enter && watched == ui->noCodeCash && ui->noCodeCash->text().isEmpty())
            ui->scanBarcode->setFocus(Qt::OtherFocusReason);
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A press in the whole-bill discount without the right locks it; no keypad opens.
        if (watched == ui->discountRateOrAmt && refuseBillDiscount())
            return false;
        if (AppProperty::defaultOpenNumberKeyBpard == 1) {
            keypadTarget = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            auto *entry = numberKeyboard->findChild<QLineEdit *>(QStringLiteral("NumberLineEdit"));
            if (entry)
                entry->setFocus(Qt::OtherFocusReason);
            QString title;
            if (watched == ui->scanBarcode) {
                title = QStringLiteral("扫描商品");
            } else if (watched == ui->scanClient) {
                title = QStringLiteral("扫描会员");
            } else if (watched == ui->noCodeCash) {
                if (entry)
                    Common::setLineEditInputNumber(entry, 6);
                title = QStringLiteral("无码收银");
            } else if (watched == ui->discountRateOrAmt) {
                if (entry)
                    Common::setCountLineEditNumber(entry, billDiscountMode == 0 ? 4 : 9);
                title = billDiscountMode == 0 ? QStringLiteral("折扣") : QStringLiteral("优惠");
            }
            if (!title.isEmpty())
                numberKeyboard->setTitle(title);
            if (!title.isEmpty() || watched == ui->selectedProduct) {
                numberKeyboard->resizeToParent(this);
                numberKeyboard->show();
                numberKeyboard->raise();
            }
        }
    }
    return false;
}

void Sale::on_queryProduct_clicked()
{
    if (!Common::isPermByCode(AppProperty::QueryProduct)) {
        Common::banner(2, QStringLiteral("对不起，您无权进行该操作"), this);
        ui->scanBarcode->setFocus(Qt::OtherFocusReason);
        return;
    }
    auto *window = new queryproduct(this);
    window->setFocus(Qt::OtherFocusReason);
    window->show();
}
