#pragma once

#include "MoneyRules/CheckoutMath.h"
#include "SysDataDBHelper.h"
#include "TestSeam.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSignalMapper>
#include <QStringList>
#include <QWidget>

namespace Ui {
class Checkout;
}
class QLineEdit;
class QLabel;

// The settlement dialog, laid over the selling window. It shows the amount due rounded by
// the store setting "Fraction", takes one tender, or two in combined pay, in its two rows,
// shows the total and the change and, once confirmed, emits the payment record through
// checkoutAmt. The selling window deletes it when the bill is saved; Esc and the exit button
// leave it without settling.
//
// In a member store the member's stored value is the default tender when it covers the bill
// and pays a part beside cash when it does not; a short balance offers a top-up, and a guest
// bill can take a member from the member picker. The arithmetic lives in CheckoutMath.
//
// A mobile amount is collected by a payment window before the record goes out. Once the
// customer has paid, the dialog never opens a payment window again: a confirmation only hands
// the paid bill over once more, and the dialog cannot be left while the selling window has
// not taken the bill.
//
// Split by concern: Checkout.cpp (construction, amount due, totals, confirmation and the
// record), Checkout_tenders.cpp (tender buttons and the row rules), Checkout_storedvalue.cpp
// (the default tender, stored value, top-up and the member picker), Checkout_mobile.cpp (the
// mobile tenders, the payment windows and their results), Checkout_keys.cpp (keys, keypad,
// looks, leaving).
class Checkout : public QWidget
{
    Q_OBJECT

public:
    Checkout(QJsonObject saleData, QWidget *parent);
    ~Checkout() override;

    // The amount-due text rounded by the store's mode and shown.
    void setReceivable(const QString &amountText);
    // Asks about an over-payment of 100 or more; false when the cashier wants to check.
    bool checkOverpay();
    // Selects and focuses the row titled title (row 2 when none is), or with an empty title
    // row 1 unless it is hidden.
    void focusPayInput(const QString &title);
    // The coupons chosen for the bill, as the used-coupon request lists them.
    QList<QJsonObject> selectedCoupons() const;

    // The selling window calls this when the bill it was handed could not be saved: the
    // dialog takes confirmations again and the cashier's focus goes back into it. A bill
    // whose save did not get through is fixed: its tenders no longer change, a confirmation
    // only sends it again.
    void saveFailed(bool billFixed = false);

    // A reading of the member's account (GetClientPointAndPreAmtLogic's answer): when it is
    // for the bill's member, the dialog proposes and checks her stored value from it.
    void takeAccount(const QJsonObject &reply);

    double fractionAmount() const { return fractionAmt; }
    bool isSettling() const { return settling; }

signals:
    void checkoutAmt(QJsonObject payment);
    void chooseClientSig(QJsonObject *member);
    void topUpSig(QJsonObject result);
    // The dialog read the member's account (a top-up or a debt question opening): for the
    // selling window's member panel.
    void memberAccountRead(QJsonObject reply);
    // A customer-display event (a CustomerDisplay::Kind and its data) for the selling window.
    void signal_toSale(int type, QJsonObject data);
    void signal_bindCoupon(QJsonArray changes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void buttonPressed(QWidget *w);
    void buttonReleased(QWidget *w);
    void on_openPrint_clicked();
    void on_exit_checkout_clicked();
    void calTotalAndChangeAmt(QString unused = QString());
    void on_cashShortCut_clicked();
    void on_bankShortCut_clicked();
    void on_openGroupPay_clicked();
    void on_pb_ValueCard_clicked();
    void on_txPayType1_textChanged(QString text);
    void on_txPayType2_textChanged(QString text);
    void on_pb_alipay_clicked();
    void on_pb_wechatpay_clicked();
    void on_coupon_clicked();
    void slot_coupon2checkout(QJsonArray changes);
    void slot_ChooseOnlinePayOver(int payWay);
    void slot_OnlinePayOver(QJsonObject result);
    // Customer-display messages of the windows opened here, passed on to the selling window.
    void slot_recieve(QJsonObject message);
    void slot_recieve(int type, QJsonObject message);
    void chooseClientSlot(QJsonObject *member);
    void chooseClientCancelSlot();
    void slot_PayOver(QJsonObject result);
    void slot_chooseOk();
    void slot_chooseCancel();
    void slot_chooseCancel2();
    void slot_chooseClose();
    void slot_chooseClose2();

private:
    friend struct TestSeam<Checkout>;

    // ---- construction (Checkout.cpp) ----
    void initFromSaleData(const QJsonObject &request);
    void initHelpers();
    void initGeometry(QWidget *parent);
    // ---- stored value and member (Checkout_storedvalue.cpp) ----
    void initDefaultPayType();
    void cashAlone();
    void chooseValueCard();
    void askShortBalance(bool fromButton);
    void openTopUp();
    // Reads the bill's member's account from the back office now (takeAccount).
    void readAccount();
    bool topUpOpen() const;
    void buildChainTenderPanel();
    // ---- confirmation (Checkout.cpp) ----
    void confirmCheckout();
    void finishCheckout();
    void CheckOutByNoNet(QJsonArray couponPrints);
    void lockTenders();
    CheckoutMath::PaymentInputs shownPayment() const;
    QJsonObject buildRecord() const;
    void emitRecord(const QJsonObject &record);
    void focusAmountField(bool preferRow2);
    // ---- mobile payments (Checkout_mobile.cpp) ----
    void mobileTenderClicked(int tenderKind);
    void startMobilePay();
    void openScanCodePay(int payType, double amount, int payWay);
    double mobileAmount() const;
    int mobilePayType() const;
    void resendPaidBill();
    bool mayLeave();
    // ---- tenders (Checkout_tenders.cpp) ----
    void addTenderToFreeRow(int tenderKind);
    void replaceSecondTender(int tenderKind);
    void switchMobileTender(int tenderKind);
    void leaveGroupPay();
    void removeTender(int tenderKind);
    void clearPayTypes();
    void swapPayRows();
    void applyOrderRule();
    void fillRows();
    void chooseTender(int tenderKind, bool chosen);
    bool tenderChosen(int tenderKind) const;
    void keepTender(int tenderKind);
    void hidePayRow1();
    void hidePayRow2();
    void showPayRow1();
    void showPayRow2();
    void updateAmountArea();
    void keepFocusInRows();
    void setRow(QLineEdit *field, double value);
    void cutRowRules();
    void makeRowRules();
    bool row1Hidden() const;
    bool row2Hidden() const;
    double row1() const;
    double row2() const;
    double amountDue() const;
    // ---- keys and looks (Checkout_keys.cpp) ----
    void keyBoardAmt(int amount);
    void focusSaleScanBarcode();
    void leaveDialog();
    void initButtonStyles();
    void loadStyleSheet();
    void initOnlinePayButtons();
    void InitValuePb();
    void setTenderLook(int tenderKind, bool on);
    bool isChain() const;
    // Whether this till offers the member's stored value at all (not whether there is any).
    bool storedValueOffered() const;

    Ui::Checkout *ui = nullptr;
    QStringList activityIdList;
    SysDataDBHelper localDb;
    QSignalMapper keyPressMapper;
    QSignalMapper keyReleaseMapper;
    QList<QWidget *> keypadButtons;
    QLineEdit *quickAmountEdit = nullptr;
    int fraction = 1;
    int isMemberStore = 0;
    // What the member can spend (MemberAccount::spendable of memberBalance), in both
    // editions; 0 also for a member who owes.
    double usableBalance = 0;
    // The member's account as the counter stands with it: negative while the member owes.
    double memberBalance = 0;
    bool hasMember = false;
    // Her stored value as the office holds it is known here: she was not named from the
    // till's copy while the office was away. Stored value is offered, and said missing or
    // short, only while it is known and the office can be reached.
    bool accountKnown = true;
    bool storedValueKnown() const;
    // What the cashier is told where stored value needs the office.
    void sayStoredValueNeedsTheOffice();
    double receivable = 0;
    double fractionAmt = 0;
    QString isOpenWeChat;
    int shortBalanceAnswered = 0;
    QJsonObject printSet;
    bool printAfterCheckout = false;
    int billType = 1;
    int allowMemberArrears = 0;
    bool initialised = false;
    QString cashStyleOff, cashStyleOn, bankStyleOff, bankStyleOn, valueCardStyleOff, valueCardStyleOn;
    QString alipayStyleOff, alipayStyleOn, weChatStyleOff, weChatStyleOn;
    QString groupPayStyleOn, groupPayStyleOff;
    QString printStyleOn, printStyleOff;
    QString clientId, clientName, clientCode;
    bool cashSelected = false, bankSelected = false, valueCardSelected = false;
    bool alipaySelected = false, weChatSelected = false;
    double cashTyped = 0;
    bool settling = false;
    bool groupPay = false;
    int keptTenderKind = 1;
    QString keptTenderTitle;
    QWidget *couponDialog = nullptr;
    // A record was emitted and the selling window has not reported a failed save: no
    // further confirmation until it does (one confirmation, one bill).
    bool settled = false;
    bool tendersLocked = false;
    // The customer has paid the mobile amount: the record of that payment, once built, is the
    // only one this dialog hands over from then on.
    bool mobilePaid = false;
    QJsonObject paidRecord;
    // The paid order of a payment window ({"orderid", "payType"}), carried in the record as
    // "MobileOrder" so that a bill voided later can refund it.
    QJsonObject mobileOrder;
    // The selling window reported that it keeps the unsaved bill and sends it again itself.
    bool saleKeepsBill = false;
    int rule1Cut = 0;   // the input rule of row 1 is cut while above 0
    int rule2Cut = 0;
};
