#pragma once

#include "Client/TopUpRules.h"
#include "TestSeam.h"

#include <QJsonObject>
#include <QList>
#include <QSignalMapper>
#include <QString>
#include <QWidget>
#include <memory>

namespace Ui {
class ClientPayForm;
}
class PendingBills;
class Print;

// The member top-up dialog laid over its opener: the cashier puts money on a member's stored
// value, with a gift, paid in cash, by bank card, Alipay or WeChat Pay, and the dialog saves
// it ("Client/addClientReceive"), prints the receipt, sends the member notices and answers
// its opener with the new balance. The openers look up the amount field "tx_balance".
//
// A top-up is neither lost nor paid twice. Each carries a counter key ("ClientReceiveKey")
// kept for every retry while amount, gift and pay way stay as they were, so the back office
// books it once however often the save is repeated. Every save is entered in the kept-bills
// ledger before it is posted. Once a mobile payment took the money, or a cash or card save
// did not get through, the three are locked: confirming again posts only the save under the
// same key, and the money is never asked for again. Closing the dialog then leaves a phone
// payment (or, after a crash, any) to the ledger's sending rounds; for cash or a card the
// cashier keeps it for those rounds or voids it (never posted).
class ClientPayForm : public QWidget
{
    Q_OBJECT

public:
    ClientPayForm(QJsonObject member, QWidget *parent);
    ~ClientPayForm() override;

    // Reads the member's account from the back office (less what this counter's ledger still
    // holds for her) and shows it; the question asks from it. The opener calls it once the
    // window is connected; the question reads again when it opens. False when it could not
    // be read: the figure shown stays.
    bool readAccount();

signals:
    // {"save", "gift", "id", "state": true, "Balance"} after a saved top-up; {"state": false,
    // "Balance"} after a failed one; {"Balance", "ps": "close"} when closed without one.
    void SaveOver(QJsonObject data);
    // Customer-display messages: 5 the top-up panel, 9, 10, 11 the mobile payment.
    void signal_send(int type, QJsonObject message);
    // The points-and-balance answer readAccount got (GetClientPointAndPreAmtLogic's form), for
    // the opener's member panel.
    void accountRead(QJsonObject reply);

private slots:
    void buttonPressed(QWidget *w);
    void buttonReleased(QWidget *w);
    void on_chose_cash_clicked();
    void on_chose_bank_clicked();
    void on_chose_alipay_clicked();
    void on_chose_wechat_clicked();
    void on_pb_close_clicked();
    void on_Number_confirm_clicked();
    void on_openPrint_clicked();
    void slot_OnlinePayOver(QJsonObject result);
    void slot_ChooseOnlinePayOver(int way);
    void slot_recieve(QJsonObject message);
    void slot_noprint();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    template <typename>
    friend struct TestSeam;

    bool checkInput();
    void startOnlinePay();
    void loadKeypadStyle();
    void SaveData();
    // The slip of a top-up as booked (data: the office's reply) or, printKept, as kept unbooked.
    void printReceipt(const QJsonObject &request, const QJsonObject &data, int way, const TopUpRules::TopUp &t);
    void printKept();

    void choosePayType(int type);
    void chooseMobile(int type, int enabled);
    void focusAmount();
    void showBalance();
    TopUpRules::TopUp typed() const;
    // The counter key of the top-up as typed now: the one of the last attempt while amount,
    // gift and pay way are the same, else a new one.
    void keyFor(const TopUpRules::TopUp &t);
    void lockPaid();
    void openScanPay(int wallet, double amount, int way);
    PendingBills &ledger();

    Ui::ClientPayForm *ui;
    QString clientId;
    QString chosenStyle;
    QString unchosenStyle;
    double points = 0;
    int payType = TopUpRules::Cash;
    double balance = 0;
    double topUpAmount = 0;
    double giftAmount = 0;
    bool openedByNewMember = false;
    QSignalMapper pressMapper;
    QSignalMapper releaseMapper;
    QList<QWidget *> keypadKeys;
    QJsonObject printSet;
    bool printAfterTopUp = true;
    // Made with no parent: it prints on after the dialog ended and then goes by itself.
    Print *printer = nullptr;
    bool printStarted = false;
    QString weChatMark;

    // The key of the current top-up and what it was made for.
    QString receiveKey;
    QString settleTime;
    double keyAmount = -1;
    double keyGift = -1;
    int keyPayType = 0;
    // The money was taken (a phone payment, or cash or a card whose save did not get
    // through); its save has not been booked yet.
    bool paidUnsaved = false;
    std::unique_ptr<PendingBills> bills;
};
