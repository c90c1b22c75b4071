#pragma once

#include "SaleReturn/SaleReturnCheckOutRules.h"
#include "SaleReturn/SaleReturnRules.h"

#include <QJsonObject>
#include <QList>
#include <QSignalMapper>
#include <QWidget>

namespace Ui {
class SaleReturnCheckOut;
}
class QLineEdit;

// The refund dialog laid over the return window: shows the refund due rounded by the store
// setting "Fraction", takes the refund in cash, to a bank card or to stored value (one, or two
// in a split), checks a short or an over refund and answers once with the refund record
// through checkoutAmt. The return window saves the return inside that call and deletes the
// dialog when it is booked; a failed save hands the dialog back (saveFailed). It reads only
// its request: what the bill paid, took, has left and owed, its earlier refunds where known,
// the member. The arithmetic lives in SaleReturnRules, RefundTenders (what each tender of a
// bill may still give back) and CheckoutMath.
//
// Split by concern: SaleReturnCheckOut.cpp (construction, amounts, settling, keys, leaving),
// SaleReturnCheckOut_tenders.cpp (tender buttons and the row rules).
class SaleReturnCheckOut : public QWidget
{
    Q_OBJECT

public:
    SaleReturnCheckOut(QJsonObject request, QWidget *parent);
    ~SaleReturnCheckOut() override;

    // The return window could not save what was settled: confirmations are taken again and
    // the focus goes back into the dialog. A return whose save did not get through is fixed:
    // its tenders no longer change, a confirmation only sends it again.
    void saveFailed(bool fixed);

signals:
    void checkoutAmt(QJsonObject refund);
    void chooseClientSig(QJsonObject *member);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void buttonPressed(QWidget *w);
    void buttonReleased(QWidget *w);
    void calTotalAndChangeAmt(QString unused = QString());
    void chooseClientSlot(QJsonObject *member);
    void chooseClientCancelSlot();
    void on_openPrint_clicked();
    void on_exit_checkout_clicked();
    void on_cashShortCut_clicked();
    void on_bankShortCut_clicked();
    void on_pb_ValueCard_clicked();
    void on_openGroupPay_clicked();
    void on_txPayType1_textChanged(QString text);
    void on_txPayType2_textChanged(QString text);

private:
    // ---- SaleReturnCheckOut.cpp ----
    void initPageData(const QJsonObject &request);
    void showReceivable(const QString &amountText);
    bool confirmOverRefund();
    void settle();
    void addQuickAmount(int n);
    void focusScanField();
    void leave();
    void loadStyleSheet();
    void applyPayButtonStyles();
    void connectKeypad();
    void buildChainTenderPanel();
    // What the shown rows refund, and why they cannot be settled (empty when they can).
    SaleReturnRules::RefundInputs shownRefund() const;
    QString shownProblem() const;
    // A short refund to a member: asked, with the figures and the member, before it is settled.
    bool confirmShortRefund(double owed, double actual);
    // ---- SaleReturnCheckOut_tenders.cpp ----
    void setDefaultPayType(const QJsonObject &request);
    void hidePayRow1();
    void hidePayRow2();
    void showPayRow1();
    void showPayRow2();
    void focusPayInput(const QString &title);
    void setCash(bool on);
    void setBank(bool on);
    void setValueCard(bool on);
    double row1() const;
    double row2() const;
    double due() const;

    Ui::SaleReturnCheckOut *ui = nullptr;
    QSignalMapper pressedMapper;
    QSignalMapper releasedMapper;
    QList<QWidget *> keypadButtons;
    bool isRelate = false;
    bool allBillReturn = false;
    int fraction = 1;
    int isMemberStore = 0;
    double balance = 0;
    bool isClient = false;
    double receivable = 0;
    double fractionAmt = 0;
    QJsonObject printSet;
    bool isPrint = false;
    int isAllowMemberOW = 0;
    QString cashStyle, cashCheckedStyle, bankStyle, bankCheckedStyle, valueCardStyle, valueCardCheckedStyle,
        groupPayCheckedStyle, groupPayStyle, printStyle, printCheckedStyle;
    QString clientId;
    // The member's name as the request gives it, for the question before a short refund.
    QString clientName;
    bool isCash = false, isBank = false, isValueCard = false;
    double typedCashAmt = 0;
    bool settling = false;
    bool isGroupPay = false;
    // A record was handed over and the window has not reported a failed save: one
    // confirmation, one return.
    bool settled = false;
    bool fixed = false;
    // A return against a bill: what each of the bill's tenders may still give back, which no
    // refund through that tender may exceed.
    bool tenderLimits = false;
    RefundTenders::Limits limits;
};
