#pragma once

#include "Sale/SaleBill.h"
#include "SysDataDBHelper.h"
#include "TestSeam.h"

#include <QJsonArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMap>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class Sale;
}
class CheckUpdateData;
class Checkout;
class CouponOnline;
class SetUpForm;
class ShortCutsForm;
class GoodsNoticeTip;
class KeptBillsSender;
class WindowChecks;
class ParkedBill;
class PendingBills;
class Print;
class GetClientPointAndPreAmtLogic;
class NumberKeyboard;
class OtherScreenForm;
class QKeyEvent;
class QLineEdit;
class QAbstractItemModel;
class QStandardItemModel;
class QTimer;
class RealTimeUpdateSocket;
class ScanBurst;
class ScanOnce;
class SaleInfo;
class SynchronousData;
class TableModelFactory;
namespace Promotion {
struct Cart;
}
namespace CartMath {
struct BillFigures;
}

// The cashier's selling window, the hub of the program after an employee login. The
// employee login creates it without parent as AppProperty::MainWin; it builds itself as
// a complete top-level window and is shown by its creator. Every other window of the
// program is laid over it as a child.
//
// The class is split over several sources by concern: Sale.cpp (construction, state,
// selling controls), Sale_form.cpp (styles, panels, cart table, maximise and drag),
// Sale_polling.cpp (timers and back-office polling), Sale_config.cpp (per-store
// configuration and the no-code product check), Sale_scan.cpp (barcode entry, product
// look-up and adding to the cart), Sale_lines.cpp (clicks on the cart, the line editor,
// removing lines), Sale_keys.cpp (shortcut keys, input filter, toolbar commands),
// Sale_hangup.cpp (parking a bill and taking it back), Sale_cart.cpp (cart lines, their recalculation, the
// bill's totals and whole-bill discount), Sale_promotion.cpp (gift activities, re-pricing,
// full reductions and coupons), Sale_commands.cpp (the secondary commands and the windows
// they open), Sale_checkout.cpp (the hand-off to the
// settlement dialog, saving the bill and the reprint), Sale_ledger.cpp (the bill whose
// save did not get through, the kept bills sent in the background, the coupons a saved
// bill used and earned), Sale_display.cpp (the customer display: the second monitor, its
// feed), Sale_member.cpp (the member on the bill and the member area), Sale_topup.cpp
// (topping the member up). The arithmetic the
// members use lives in plain functions (SaleRules.h, ScaleCode.h, PriceRule.h, CartLine.h, CartMath.h), where tests
// reach it without a window.
class Sale : public QWidget
{
    Q_OBJECT

public:
    explicit Sale(QWidget *parent = nullptr);
    ~Sale() override;
    // The login found the office's books lacking what this till saw acknowledged (put back
    // from the copy restoreId): the store's acknowledged documents go back to the ledger in the
    // next selling window's first sending round, off the window's thread, before any kept
    // document is sent. Called on the window's thread, before the window is made.
    static void sendBackInFirstRound(const QString &store, const QString &restoreId);
    // The office answered by ending the session (a retired till, a login no longer taken): it
    // is there, so the window no longer says it is away, under the box that says why.
    void officeEndedTheSession();

signals:
    // One customer-display message for the sale screen of the second monitor.
    void signal_infoToScreen(QJsonObject);
    // A poll found new goods notices: an open notices window reloads.
    void sig_SendGoodsNotice();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Leaving with a bill whose save did not get through asks what becomes of it first.
    void closeEvent(QCloseEvent *event) override;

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
    // The goods-notice poll's tick and the badge emptied (Sale_polling.cpp).
    void timerDown();
    void hidNoticeCountMark();

    // Barcode entry and adding to the cart (Sale_scan.cpp).
    void on_scanBarcode_returnPressed();
    // A code a scanner typed in a burst where the focus happened to be: entered as a scan.
    void scanFromBurst(const QString &code);
    void dealNumberBoardInput(QString text);
    void slot_ProFromScaleWin(QString data);
    void confirmSelectProduct(QJsonObject product);
    void on_noCodeCash_returnPressed();
    void on_scanBarcode_textChanged(QString text);
    void noProductTip();
    void threeButtonCancel();
    void on_ScanProduct_Key_clicked();
    void on_NoCodeCash_Key_clicked();
    void on_Discount_Key_clicked();
    void on_Client_Key_clicked();

    // The customer display (Sale_display.cpp). Every window's display event comes here, with
    // a CustomerDisplay::Kind as its type.
    void makeInfo(int type, QJsonObject data);
    void slot_checkOtherScreec();
    void slot_finished();
    void slot_amtchange();

    // The cart, its totals and the whole-bill discount (Sale_cart.cpp).
    void tableDataChanged(QModelIndex topLeft, QModelIndex bottomRight);
    void discountChange(QString text);
    void on_billDiscount_clicked();
    // The stock shown for products a return took back (the return window's answer).
    void slot_update_return(QJsonArray returned);

    // Commands of the toolbar and the shortcut keys (Sale_keys.cpp). Those whose windows
    // are not part of the program yet keep their guards and open nothing.
    void on_queryProduct_clicked();
    void on_addClient_clicked();
    void on_querySale_clicked();
    void on_goodsNotice_clicked();
    void on_saleReturn_clicked();
    // Hanging the bill up and taking it back (Sale_hangup.cpp).
    void on_guaDan_clicked();
    void on_quDan_clicked();
    void directQuDan();
    void swapQuDan();
    void on_userShift_clicked();
    // The help of the shortcut keys, the first-login help with the wizard, the wizard's
    // button, the lock screen, the cash drawer, the settings window (menu "设置" and the
    // store name), the drop-down menu and the close box (Sale_commands.cpp).
    void showShortCutsForm();
    void shortCutsFormIsClose();
    void timerShowKeyForm();
    void on_pb_newwizard_clicked();
    void on_lockScreen_clicked();
    void changeLockScreenState();
    void openCash_slot();
    void on_set_clicked();
    void on_pbCompanyName_clicked();
    void on_pbDropDown_clicked();
    void on_close_clicked();

    // Clicks on the cart, the line editor's answer and removing lines (Sale_lines.cpp).
    void tableClick(QModelIndex index);
    void tableDoubleClick(QModelIndex index);
    void confirmEditProductSaleInfo(QJsonObject result);
    void removeSelectedRow(QString rowText);
    void on_deleteSelectBtn_clicked();

    // The member on the bill (Sale_member.cpp): the look-up by card or phone, the member
    // button's picker or card, applying a member and the late points-and-balance answer,
    // leaving, and edits made on the member card.
    void on_scanClient_returnPressed();
    void on_scanClient_textEdited(QString text);
    void on_clientName_clicked();
    void slot_choseClientFromClientinfo();
    void noClientTip();
    // The member field shows the bill's member again (empty for a guest bill).
    void showBillMember();
    void fillClientInfo(QJsonObject *member);
    void slot_ClientInfoResult(QJsonObject reply);
    // A reading of the member's account made now (the settlement, a top-up, a debt question):
    // shown on the member panel when it is for the member on the bill; the answers of reads
    // asked before it are not shown over it.
    void showMemberAccount(QJsonObject reply);
    void slot_editClient(QJsonObject edited);
    // Topping up the member on the bill (Sale_topup.cpp): the dialog, and the balance it
    // reports (also for a top-up made in the settlement dialog).
    void on_pb_topup_clicked();
    void slot_PayOver(QJsonObject result);

    // Coupons applied or withdrawn at checkout re-price their lines (Sale_promotion.cpp).
    void slot_bindCoupon(QJsonArray activityList);

    // Settling, saving and reprinting (Sale_checkout.cpp).
    void on_checkoutButton_clicked();
    QJsonObject getNeedSaveData();
    void saveBill(QJsonObject payment);
    void on_printLast_clicked();
    void slot_noprint();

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
    // Puts the 22 default shortcut keys back, in the table and in the store's rows.
    void initDefaultKeys();
    // Runs every shortcut entry a key press fires, then the arrow keys and Tab; true when it
    // moved the focus for a Tab.
    bool dealShortcutKey(QKeyEvent *event);
    // Keys and mouse presses in the input widgets; true only for a Tab it handled.
    bool filterInput(QObject *watched, QEvent *event);

    // Cart table geometry.
    void setTableColumnWidth(double width);
    // The grid's blank rows below the lines: as many as fit whole in the table as it is laid
    // out now (SaleRules::cartGridRows), none that would make it scroll. Run whenever the
    // lines or the table's height change (a line written, removed or split off by a
    // promotion, the cart cleared, the window maximised or restored).
    void fitCartRows();
    // Runs at every maximise and restore, and at every resize of the table: the fit above,
    // once the table has finished laying itself out (rows added or taken from inside its
    // layout would upset it), when the event loop is back.
    void scrollTableRows();
    bool cartFitQueued = false;

    // The account set is open for business (its state "1").
    static bool accountSetOpen();
    // The settings window's answers: display changes, new shortcut keys, the timers stopped
    // before the local data goes.
    void wireSettings(SetUpForm *settings);

    // Polling helpers.
    void checkSystemDate();
    // One goods-notice poll: the badge, the reminder and the stamp of the next poll.
    void queryGoodsNoticeTip();
    // The answers of the window's polls: the goods notices waiting, the account set's state.
    void showGoodsNoticeCount(const QJsonObject &reply);
    void takeSobState(const QJsonObject &reply);
    void showGoodsNoticeTip(int count, QString billNo, QString time, int busiType);
    void showSobStateAlert();
    // Ends the cashier's work after a reset of the account set on the back office.
    void resetAndRestart();

    void NoCashProductFailed();

    // The customer display (Sale_display.cpp): the sale screen opened with its first
    // message, the cart summary it draws, and the host on the customer's monitor (mode 1
    // at start, 2 from the monitor watch).
    void SaleScreen(QJsonObject message);
    QJsonObject makeScreenSaleData();
    void initOtherScreen(int mode);

    // Barcode entry (Sale_scan.cpp).
    QString lookUpProduct(const QString &code) const;
    void fillData(QString reply);
    // A look-up whose figures do not read: the notice, nothing added.
    void refuseUnreadableProduct();
    // A Return in the barcode field right behind the one that took a code (a scanner that
    // ends its codes with two): it neither looks the code up again nor moves the focus.
    bool strayScanReturn(const QKeyEvent *event) const;
    static QString filterScaleProduct(QString reply, QJsonObject decoded);
    bool queryProductCanPoint(QString productId, QString unitId);
    QJsonObject queryDicountObj(QJsonObject product);
    QJsonObject queryProductGift(QJsonObject product);
    void openKeypad(QLineEdit *target, const QString &title);

    // The cart (Sale_cart.cpp).
    QStandardItemModel *cartModel() const;
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString &text);
    void organizeData(QJsonObject line);
    QMap<QString, double> getUnitCount();
    double getProductCountInCart(QString productId);
    void resetRowNumber();
    void selectTableRow(int removedRow, int current, int step);
    bool checkRowData(int row);
    // The labels of the totals, the amount due and the points, from the cart (the whole-bill
    // discount's change shows them all).
    void refreshTotal();
    // The bill's total, item count and amount due from the cart's lines, the full reduction
    // and a whole-bill discount input. The labels show these; the bill and the checkout are
    // made of them.
    CartMath::BillFigures billFigures(const QString &discountText) const;
    // What the bill is built of: the cart, the totals and the discount field as they stand
    // (without the login record).
    SaleBill::Inputs billInputs() const;
    // Each line's 小计 shows what the line takes of the bill, as the bill books it.
    void showLineTakes();
    // The whole-bill discount is the cashier's to change only with the right (BillDiscount).
    // Every way into it asks here first: the field (mouse, keys, keypad), the mode button and
    // the shortcut keys. True after the refusal was shown and the field locked.
    bool refuseBillDiscount();
    // The field read-only while the bill is fixed or the cashier has no right to change it.
    void lockDiscountField();
    // A key press in the discount field that would edit its text (not a shortcut's key).
    bool billDiscountEdit(const QKeyEvent *key) const;
    // Rate <-> amount, the field emptied and focused: the mode button's work, also when the
    // window puts a retrieved bill's discount back.
    void switchBillDiscountMode();
    // The whole-bill discount field's input check for the mode it is in.
    void maskDiscountField();
    void calcIntegral();
    void clearSaleData();
    void setDeleteBtnEnabled(bool enabled);
    // Takes back the coupon cards and the coupon effect of an activity that no longer holds.
    void updateCouponRelation(QString activityId);

    // Hanging up (Sale_hangup.cpp). confirmGuaDan parks the bill and clears the cart, or
    // keeps everything and says "挂单失败"; false then.
    bool confirmGuaDan();
    // Stores the bill parked under saleId (its id and the counter's copy, from the posted
    // record) with its coupon cards, in one go; false when nothing could be stored.
    bool hangupTicketList(const QString &saleId, const QJsonObject &posted);
    void restoreTicketList();
    // At start: the bill this cashier parked from this counter before (the program restarted,
    // the cashier logged out or handed over) is parked still.
    void recallParkedBill();
    QJsonObject queryHangUpDetail();
    bool queryProductIsAllowDisocunt(QJsonObject product);
    // Rebuilds the bill from the retrieval reply or, when the reply cannot be used, from the
    // counter's own copy of the parked bill (taken before anything was parked anew).
    void quDanFillData(QJsonObject reply, const std::optional<QJsonObject> &counterCopy);
    // After the retrieved lines and member are back: the gift activities of the lines and
    // the whole-bill reduction rule are asked again, as a scan of each product asks them,
    // so that what joins the bill later is priced as in a fresh cart (detailLines: the
    // retrieved lines, row by row).
    void learnParkedPromotions(const QVector<QJsonObject> &detailLines);
    // The cashier's parked bill as this counter keeps it: its id and the counter's copy.
    ParkedBill parkedBill();
    // The copy of the bill parked now, with what only the cart knows of each line.
    QJsonObject copyOfParkedCart(const QJsonObject &posted) const;
    // The member area back to a guest, without a question, a re-pricing or a display
    // message (Sale_member.cpp).
    void resetClientInfo();

    // The member on the bill (Sale_member.cpp).
    // Asks the back office for the points and balance of the member on the bill (none: nothing
    // is asked). The area shows neither until the answer comes: a figure from before a return
    // is stale, and the checkout must never be offered it. With keepShown what the area shows
    // stays meanwhile, where it is the counter's own (a top-up's result, or a figure that
    // already took off what a ledger round has just booked).
    void readMemberAccount(bool keepShown = false);
    // The same, answered now and shown (showMemberAccount): for the moments the window goes on
    // from the account (the settlement opening, a top-up, a refused bill). The answer, or an
    // empty object for a guest bill.
    QJsonObject readMemberAccountNow();
    // Whether the store has WeChat membership, asked once at start.
    void setMicroOpenState();
    // The cart was emptied with a member on the bill: the cashier says whether the member
    // stays.
    void confirmEmptyClient();
    // The member area laid out for the store: mode 1 with balance and top-up (a member store
    // of the single-store edition), mode 2 without.
    void checkMemberStoreLayout();
    void setClientAreaLayout(int mode);
    // The member picker over the look-up's members; focusTable gives its table the keys.
    void openMemberPicker(QJsonArray members, const QString &key, bool focusTable);
    // The top-up button lit for the member on the bill (member-store layout only).
    void showMemberTopUp();
    // The balance as a guest has it (none) and, in the member-store layout, the top-up
    // button greyed; lays the member area out first.
    void showGuestBalance();

    // Settling (Sale_checkout.cpp).
    // Rate mode: an empty or zero rate becomes "100" (no discount) before a bill is handed on.
    void settleDiscountField();
    // The member's balance as the checkout is given it: negative when the member owes.
    QString memberBalanceText() const;
    // The bill as its receipt and the notices read it: the posted bill with the back office's
    // answer (or a kept bill's stand-in), the points and the member's figures the window shows.
    QJsonObject billForReceipt(const QJsonObject &posted, const QJsonObject &reply,
                               const QJsonObject &payment) const;
    // The counter's ledger of settled bills the back office has not booked yet.
    PendingBills &pendingBills();

    // The bill in the cart whose save did not get through (Sale_ledger.cpp). From the failed
    // attempt until it is saved, kept or voided it is fixed: nothing of it changes, and every
    // attempt posts it as first settled.
    bool billFixed() const { return !fixedBill.isEmpty(); }
    // A banner and true while the bill is fixed.
    bool refuseWhileFixed();
    enum class FixedBill { None, Kept, Voided, Cancelled };
    // Asks the cashier to keep the fixed bill for sending (the sale stands, the cart empties)
    // or to void it (never sent; the cart stays for what the cashier does next; a phone payment
    // is refunded first, and the bill is kept when it cannot be). None when
    // no bill is fixed; Cancelled when the cashier went back, or when the bill could not be
    // kept (the ledger's storage cannot be written: said, and the bill stays fixed on screen).
    FixedBill letGoOfFixedBill();
    // noticeKind: the notice's colour (1 the bill kept as asked; 2 kept after its save failed).
    FixedBill keepFixedBill(const QString &notice, int noticeKind = 1);
    // The receipt of the fixed bill as it is kept: the customer leaves with it now.
    void printKeptBill();
    void fixBill(const QJsonObject &posted, const QJsonObject &payment);
    void unfixBill();
    // The end of a bill that leaves the cart: member, totals and whole-bill rules go with it.
    void endOfBill();
    // A sending round of the kept bills, off the window's thread; the banner when it is done.
    void sendKeptBills();
    // The office out of reach (Sale_offline.cpp): the standing line that says so and why,
    // read from the broker every second (nothing is asked of the office here); when the
    // office answers again the kept bills go by themselves, and the line goes once that round
    // is over with the office still there.
    void watchOffice();
    void showOfficeAway(bool away);
    // Keeps a settled bill for sending because the office is away (never asked, or the save
    // did not reach it): into the ledger as waiting, its receipt printed, the cart cleared,
    // the notice shown. False when the ledger could not keep it: it stays fixed on the cart.
    bool keepForOfficeAway(const QJsonObject &posted, const QJsonObject &payment, const QString &cause);
    // What follows a saved bill: its coupons marked used and its earned coupons asked for
    // (single-store edition, online), then the receipts.
    void printSavedBill(const QJsonObject &savedBill, const QJsonObject &payment);
    void couponReceiptsArrived(const QJsonObject &reply);
    // A sale booked or kept whose receipt never went (the till ended between its save and its
    // print): offered for printing once, after the window's first sending round, with its number.
    void offerUnprintedReceipts();

    // Promotions: the gift record, re-pricing, the gift pass and the full reduction
    // (Sale_promotion.cpp). Each runs the plain functions of Promotion.h on a copy of the
    // cart and the bill's promotion state, then writes the result back.
    void recalcActivityPrice();
    void applyActivities();
    void showFullReduceInfo();
    Promotion::Cart promotionCart() const;
    // Writes the cart's lines into the model (recalculation held off: the cart has already
    // recalculated), takes back the promotion state and refreshes the totals.
    void storePromotionCart(const Promotion::Cart &cart);
    // Forgets the bill's promotions: gift records, prices, coupon lists, the whole-bill rule
    // and the reduction shown.
    void clearPromotions();
    // The cart's lines as the promotions last read or wrote them, so the steps of one scan
    // (re-pricing, gift engine, totals) do not each read the whole table again. A cell
    // written takes its text into them, rows moving under them drop them (both connected
    // before the line recalculation, so it never sees a stale copy).
    mutable QVector<QVector<QString>> promotionLines;
    mutable bool promotionLinesHeld = false;

    QPointer<QWidget> sobStateAlert;
    Ui::Sale *ui = nullptr;
    bool updateCheckBusy = false;
    bool noticeCheckBusy = false;
    TableModelFactory *modelFactory = nullptr;
    int rowCount = 0;
    QString clientId;
    int billDiscountMode = 0;
    NumberKeyboard *numberKeyboard = nullptr;
    // The field the keypad was opened for; its confirmed text goes there.
    QPointer<QLineEdit> keypadTarget;
    // The settlement dialog while it is open.
    QPointer<Checkout> checkoutForm;
    bool dragging = false;
    QPoint dragOffset;
    QAbstractItemModel *saleModel = nullptr;
    // The one receipt thread of the window, reused for every job.
    Print *print = nullptr;
    double pointRule = 0.0;
    bool lockScreenOpen = false;
    CheckUpdateData *checkUpdateData = nullptr;
    // The window's own polls and checks: off its thread while the office is far.
    WindowChecks *windowChecks = nullptr;
    // The cart rows of the latest click and of the click before it: a second click on the
    // same row opens the line editor.
    int lastClickedRow = -1;
    int previousClickedRow = -1;
    QString noCodeProductId;
    bool hasHungBill = false;
    bool swappingHungBill = false;
    // The coupon cards of a bill the back office parked but the counter could not store:
    // they come back with that bill from here (this session), not from the table.
    std::optional<QVector<QJsonObject>> parkedCardsHeld;
    int allowNegativeInventory = 0;
    QTimer *goodsNoticeTimer = nullptr;
    // The goods-notice reminder on screen; null once it has gone.
    QPointer<GoodsNoticeTip> noticeTip;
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
    // The last shortcut help opened (it deletes itself).
    QPointer<ShortCutsForm> shortCutsForm;
    bool isAllowDiscount = true;
    double memberDiscountRate = 100.0;
    // The member area shows the member-store layout (balance and top-up button); the form
    // starts with it.
    bool isMemberStore = true;
    bool resetPending = false;
    // The host on the customer's monitor exists; the feed may show messages (set with two
    // monitors at start or by a message on a blank bill, cleared when the monitor goes).
    bool otherScreenShown = false;
    bool hasSecondScreen = false;
    // The host (a window of its own, without parent) and the sale screen on it, which goes
    // with the host.
    QPointer<OtherScreenForm> otherScreenForm;
    QPointer<SaleInfo> saleInfo;
    SysDataDBHelper sysDb;
    // Promotion state: the after-discount price last written per barcode, and the gift
    // activities a coupon brought in and those the cart meets (comma-terminated ids).
    QMap<QString, double> afterPriceByBarCode;
    QString couponGiftActivityIds;
    QString metGiftActivityIds;
    // The record of the last gift-activity product looked up per barcode (the engine makes
    // new lines from it), and the activities whose coupon is applied to the bill.
    QMap<QString, QJsonObject> giftRecordByBarCode;
    QSet<QString> appliedCouponActivities;
    // Whole-bill full reduction of the bill in progress.
    int billFullReduceType = 0;
    double billFullAmt = 0.0;
    double billDisAmt = 0.0;
    double billIsDouble = 0.0;
    double fullReduceAmt = 0.0;
    int allowMemberFold = 0;
    GetClientPointAndPreAmtLogic *clientPointLogic = nullptr;
    // Points-and-balance requests not answered yet. They answer once each and in the order
    // asked: only the answer to the last one stands, an earlier one comes from before what
    // made the window ask again.
    int memberReadsUnanswered = 0;
    // Of those, the ones asked before a reading made now was shown: theirs is older.
    int staleMemberAnswers = 0;
    QString lastNoticeQueryTime;
    QSize maximisedSize;
    // The version alert of the state poll is open: the poll asks again only after it.
    bool sobVersionAlertOpen = false;
    // The focus goes to the barcode field the first time the window is shown.
    bool shownOnce = false;
    // One scan, one item in the barcode field.
    ScanOnce *scanOnce = nullptr;
    // The window-system time of the Return that took the last code (0: unknown): a second
    // Return right behind it is a scanner's, not the cashier's.
    ulong scanReturnTime = 0;
    ScanBurst *scanBurst = nullptr;
    // The points the bill earns, as the points label shows them: worked out from the cart
    // for a member, or those a bill taken back kept; empty for a guest.
    QString billPointsText;
    // The member's balance before the sale as shown (owed: with balanceType 2), and the
    // member's points before it, as the member's record gave them.
    QString memberBalanceShown;
    QString memberPointsText;
    // The card number of the member on the bill, empty for a guest: what the member field
    // shows once a look-up is over, and what the bill, the receipt, the checkout and the
    // customer display name (the field may hold a key being typed).
    QString memberCode;
    // The whole-bill discount as it last stood: a rate above 100 goes back to it.
    QString lastDiscountText;
    // The rounding of the latest payment.
    double lastFractionAmt = 0.0;
    // The counter's key of the bill in the cart from its first save attempt until it is saved,
    // kept or voided, and the bill and payment as first settled: every retry is the same bill
    // to the back office.
    QString billClientKey;
    QJsonObject fixedBill;
    QJsonObject fixedPayment;
    std::unique_ptr<PendingBills> keptBills;
    KeptBillsSender *keptSender = nullptr;
    bool keptSending = false;
    bool keptAgain = false;
    // The store whose acknowledged documents go back to the ledger (books put back from a copy
    // lack them) at the next sending round, on its thread: some hundred milliseconds for a
    // fortnight of a busy till.
    QString keptSendBack;
    QString keptSendBackRestore;
    // The member on the bill was named from the till's catalogue copy while the office was
    // away: her stored value, points and debt are not known here, and none is offered.
    bool memberFromCopy = false;
    QTimer *officeWatch = nullptr;
    // The office was seen out of reach, and is not yet seen back.
    bool officeAway = false;
    // The office came back and the round that follows has not finished yet.
    bool officeBackRound = false;
    // The office came back and its account-set check has not answered yet: books put back
    // from a copy while it was away take what the till printed before anything it kept
    // meanwhile, so the kept round waits for that answer (a while at most, see watchOffice).
    QElapsedTimer keptAwaitsCheck;
    // What the last round left waiting (it did not reach the office) and when it ended: tried
    // again a while later, though the broker never saw the office away (a save that did not
    // get through while the books were held by another program).
    int keptLeftWaiting = 0;
    // How many kept documents the cashier was last told still wait.
    int keptWaitingSaid = 0;
    QElapsedTimer keptRoundEnded;
    // The coupon requests that follow a saved bill, and the saved bills whose receipts wait
    // for their earned coupons (answered in the order asked).
    CouponOnline *couponUseRequest = nullptr;
    CouponOnline *couponPrintRequest = nullptr;
    QList<QPair<QJsonObject, QJsonObject>> receiptsAwaitingCoupons;
    // The receipt of this login's last bill as it was printed: a reprint of a bill the office
    // does not hold yet (kept, still in the ledger) prints it again from here.
    QJsonObject lastReceipt;
    QJsonObject lastReceiptPayment;
    // The receipts never printed were offered (once a window, after its first sending round).
    bool unprintedOffered = false;

    template <typename>
    friend struct TestSeam;
};
