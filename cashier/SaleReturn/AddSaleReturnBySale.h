#pragma once

#include "SaleReturn/SaleReturnRules.h"
#include "TestSeam.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace Ui {
class AddSaleReturnBySale;
}
class NumberKeyboard;
class PendingBills;
class Print;
class QLineEdit;
class ScanOnce;
class QStandardItemModel;
class SaleReturnCheckOut;
class TableModelFactory;

// The return window, laid over its opener: takes goods back against an earlier bill (found
// by its number or by the member, "关联单据") or freely by barcode, scale label or typed
// price ("不关联单据"), prices the lines, refunds in the refund dialog and books the return
// once through the counter's ledger, then tells the opener, notifies the member and prints.
//
// One class over several sources by concern:
//   AddSaleReturnBySale.cpp         construction, form, modes, keys, keypad, leaving
//   AddSaleReturnBySale_lines.cpp   the line model, building a line, editing, marking, totals
//   AddSaleReturnBySale_bill.cpp    finding the earlier bill and loading its lines
//   AddSaleReturnBySale_member.cpp  the member on the return
//   AddSaleReturnBySale_free.cpp    free return: barcode, scale label, typed price
//   AddSaleReturnBySale_save.cpp    the refund dialog, the return bill, booking and printing
class AddSaleReturnBySale : public QWidget
{
    Q_OBJECT

public:
    AddSaleReturnBySale(QString saleId, QWidget *parent);
    ~AddSaleReturnBySale() override;

signals:
    void addSaleReturnOver();
    void signal_returnProInfo(QJsonArray lines);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

public slots:
    void on_scanBarcodeOrBillNo_returnPressed();
    void on_relateBill_clicked();
    void on_noRelateBill_clicked();
    void noProductTip();
    void saveBill(QJsonObject refund);
    void confirmSelectProduct(QJsonObject product);
    void confirmSelectSaleBill(QString saleId);
    void on_ScanProductOrBill_Key_clicked();
    void on_NoCodeCash_Key_clicked();
    void on_Client_Key_clicked();
    void dealNumberBoardInput(QString text);
    void on_scanClient_returnPressed();
    void discountChange(QString text);
    void on_noCodeCash_returnPressed();
    void confirmSelectClient(QJsonObject member);
    void noClientTip();
    void fillClientInfo(QJsonObject *member);
    void tableDataChanged(QModelIndex topLeft, QModelIndex bottomRight);
    void tableDoubleClick(QModelIndex index);
    void confirmEditProductSaleInfo(QJsonObject info);
    void removeSelectedRow(QString row);
    void on_exit_checkout_clicked();
    void tableClick(QModelIndex index);
    void on_allSelect_clicked();
    void on_batchRemove_clicked();
    void on_checkoutButton_clicked();
    void on_scanClient_textEdited(QString text);
    void on_deleteSelectBtn_clicked();
    void on_scanBarcodeOrBillNo_textChanged(QString text);
    void getClientKeyQuerySale(QJsonObject *member);
    void on_clientName_clicked();
    void clientInfo_solt();
    void on_Discount_Key_clicked();
    void on_billDiscount_clicked();
    void slot_CancelChooseClient();
    void slot_rechoseclient();
    void slot_noprint();
    void slot_setfcricon();
    void slot_ProFromScaleWin(QString reply);

private:
    friend struct TestSeam<AddSaleReturnBySale>;

    // ---- AddSaleReturnBySale.cpp ----
    void initWindow();
    void initTableView();
    void setColumnWidths(double w);
    void loadStyleSheet();
    void refreshMemberLayout();
    void applyMemberLayout(int layout);
    void addScreenRows();
    void connectSignals();
    void handleTableKeys(QKeyEvent *event);
    void openKeypad(QLineEdit *target);
    void setModeLooks(bool relate);
    void setRateEntry();
    void setAmountEntry();
    // The box written by the window for the loaded bill: shown is the value it stands for.
    void showBillDiscount(const QString &text, double figure);
    // No bill's discount any more (no lines, another mode of return, another member): rate
    // entry, an empty box, nothing to measure a value of hers against.
    void restartBillDiscount();
    // Whatever else changed the box's text (typing, pasting, the keypad, emptying it) was the
    // cashier: what she left there is her own value.
    void boxTextChanged(const QString &text);
    bool isChain() const;
    // The whole-bill discount is the cashier's to change only with the right (BillDiscount),
    // as in the selling window: the field (mouse, keys, keypad) and the mode button ask here
    // first. True after the refusal was shown and the field locked.
    bool refuseBillDiscount();
    // A key press in the discount field that would edit its text.
    static bool billDiscountEdit(const QKeyEvent *key);
    // ---- AddSaleReturnBySale_lines.cpp ----
    void organizeSaleReturnData(QJsonObject line);
    QJsonObject queryDicountObj(QJsonObject line);
    void calReturnPoints();
    void renumberRows();
    bool validateNumber(int row);
    void clearTable();
    void calTotalAmt();
    void checkAllBillReturn();
    void showAllBillUpdateTip(int kind);
    void showFullReduTip(int kind);
    // What the returned lines took of what the earlier bill took, line by line, in row order.
    QVector<double> tookPerLine() const;
    // What is left of the loaded bill after its earlier returns.
    double billLeftAmt() const;
    // The refund request's keys of the loaded bill and the member (the refund dialog reads
    // only its request).
    void addBillKeys(QJsonObject *request) const;
    double shownSubtotal(int row) const;
    // While a partial return follows what its lines took: the bill discount amount that makes
    // the refund come to that.
    void followTook();
    void setLineButton(QWidget *button, bool enabled);
    void dropFullReduction();
    QString cell(int row, int column) const;
    double cellNumber(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    // ---- AddSaleReturnBySale_bill.cpp ----
    void fillDataBySale(QString reply, int searchType, QJsonObject *member);
    // After a bill number that loads no bill: the scan box shows again the bill the lines
    // are of (empty without lines), so that it never names another bill than the refund.
    void showLoadedBillNumber();
    bool returnKeptFor(const QString &saleId);
    // ---- AddSaleReturnBySale_member.cpp ----
    void queryClientInfo();
    void resetClientInfo();
    // The member's account as this counter stands with it (MemberAccount): the back office's
    // figure less what the counter's ledger still holds for the member.
    double accountOf(double backOfficeAccount, const QString &memberId);
    // Shows the account (negative: arrears) in the member area; the refund request's
    // "Balance" is read from there.
    void showBalance(double account);
    // Puts the member on the return; counted: its "PreAmt" is the counter's account already
    // (handed on by the refund dialog's chooser), not the back office's figure.
    void fillMember(const QJsonObject *member, bool counted);
    void showMemberHeader(const QJsonObject &member);
    void showMemberPoints(const QJsonObject &member);
    void chooseAmongAllMembers();
    // The member picker over the matches; a chosen member fills the return (a return against a
    // sale looks up that member's bills instead).
    void openMemberChooser(QJsonArray *members, const QString &key);
    // ---- AddSaleReturnBySale_free.cpp ----
    void freeScan();
    QString preciseSearch(QString reply, QJsonObject scaleCode);
    void fillData(QString reply);
    // The scan box empties a moment after a scan was answered, unless it changed meanwhile.
    void clearScanBoxLater();
    bool queryProductCanPoint(QString productId, QString unitId);
    // ---- AddSaleReturnBySale_save.cpp ----
    QJsonObject getNeedSaveData();
    PendingBills &ledger();
    void bookReturn(const QJsonObject &bill, const QJsonObject &refund);
    void afterBooked(QJsonObject bill, const QJsonObject &refund, const QJsonObject &data);
    // The return bill as its slip shows it, the back office's answer (its number and date) in.
    QJsonObject receiptBill(QJsonObject bill, const QJsonObject &refund, const QJsonObject &data) const;
    // The slip of a settled return, or only the cash drawer where the refund asked for none.
    void printReturn(QJsonObject bill, const QJsonObject &refund);
    // A return whose save did not get through: asked to keep it for sending or to void it
    // before the window lets it go. True when it was voided and leaving goes on; false when
    // the cashier went back (the return stays, still to be settled) or kept it (the window
    // ends itself).
    bool letGoOfFixedReturn();

    Ui::AddSaleReturnBySale *ui = nullptr;

    QString saleId;
    QString saleNo;
    TableModelFactory *tableModelFactory = nullptr;
    bool isRelate = true;
    int lineCount = 0;
    bool isSelectStyleChanged = false;
    QStandardItemModel *model = nullptr;
    QString clientId;
    double pointRule = 0;
    bool allowCalTotal = true;
    NumberKeyboard *numberKeyboard = nullptr;
    // One scan, one item in the scan box, for bills and goods alike.
    ScanOnce *scanOnce = nullptr;
    QLineEdit *keypadTarget = nullptr;
    Print *print = nullptr;
    QPointer<SaleReturnCheckOut> refundDialog;
    int lastClickRow = -1, prevClickRow = -1;
    QString noCodeProductId;
    int defaultProductEditSelect = 0;
    bool noCodeUsesMemberRate = true;
    bool isWholeBill = true;
    double originalBankAmt = 0, originalCashAmt = 0, originalPreAmt = 0;
    QString bankAccountId, cashAccountId, preAccountId;
    bool isMemberLayout = true;
    double clientDiscountRate = 100;
    int billDiscountType = 0;
    int isOpenMicro = 0;
    // The member's points as the counter read them with her record; -1 where it did not.
    double memberPoints = -1;
    double fractionAmt = 0;
    bool isShowAllBillDiscountTip = true;
    bool isShowFullReduTip = true;
    QString loadedBillDiscountText = QStringLiteral("0");
    double fullReduAmt = 0;

    // The loaded bill's lines by their id: what each took of what the bill took.
    QHash<QString, SaleReturnRules::SoldLine> billLines;
    // The loaded bill as a whole: what it took, what was owed on it, its points, its refunds.
    SaleReturnRules::SoldBill loadedBill;
    // A partial return of a bill with a discount amount refunds what its lines took: the
    // window keeps the discount amount at what leaves that refund until the cashier types
    // one of their own.
    bool discountFollowsLines = false;
    // The return is not the bill as loaded: the bill's own amount is the one for the lines on
    // the return (what leaves what they took), not the bill's whole discount amount.
    bool billFigureFollowsLines = false;
    // The whole-bill discount box held as state beside its mode (billDiscountType): the
    // cashier's own value where she typed one, and the value the window showed for the loaded
    // bill (its own discount, or the amount that leaves what the lines took), which the lines'
    // shares have in them already. The refund and the saved bill are worked out from this,
    // never from the box's text.
    SaleReturnRules::DiscountBox discountBox;
    // While the window itself writes the box: what it writes is not the cashier's.
    bool windowWritesBox = false;
    // The amount to refund as the window worked it out and shows it.
    double refundAmt = 0;

    // The return as first settled and entered in the ledger, while its save has not got
    // through: every retry posts exactly this under its key.
    QJsonObject fixedBill;
    QJsonObject fixedRefund;
    std::unique_ptr<PendingBills> keptReturns;
};
