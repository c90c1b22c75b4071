#pragma once

#include <QJsonObject>
#include <QString>

// The member top-up's arithmetic and records, as plain functions: how a top-up offsets a
// member's debt, the question the cashier confirms, the request, the receipt, the two
// notices and the answer to the opener. The dialog calls these with what its fields show;
// tests call them without a window. Every figure is kept to the cent.
namespace TopUpRules {

// Pay ways as the back office numbers them ("TopUpType").
enum PayWay { Cash = 1, BankCard = 2, Alipay = 3, WeChatPay = 4 };

// The name on the question ("  现金", with its two leading spaces) and on the receipt.
QString questionPayName(int payWay);
QString receiptPayName(int payWay);

// A balance handed over as text ("-" for a debt); anything but a number text is 0.
double balanceOf(const QJsonValue &value);

// One top-up as typed: balance before (negative: owed), amount paid in, gift on top.
struct TopUp {
    double balance = 0;
    double amount = 0;
    double gift = 0;
    double after() const;          // the balance once saved
    double remainAmt() const;      // stored value left, 0 while a debt remains
    double remainArrears() const;  // debt left, 0 once cleared
};

// "Arrears", "RemainPreAmt", "arrearsRemainPreAmt" as the back office expects them.
QJsonObject debtKeys(const TopUp &t);

// The top-up as the back office booked it: its reply's "Balance" is the account the top-up
// left, read from its books when it booked it (another till may have sold to the member
// since this one read her). The balance before is what that leaves less amount and gift;
// a reply without a readable figure leaves t as typed.
TopUp asBooked(const TopUp &t, const QJsonObject &replyData);

// The cashier's question; message is set to the customer display's {"save", "gift"} when the
// case shows the top-up panel, else left empty. The debt cases tell money as money.
QString question(const TopUp &t, const QString &shownName, const QString &amountText,
                 const QString &giftText, int payWay, QJsonObject *message);

// The input check: empty when the amounts may go, else the message and which field
// (0 amount, 1 gift) takes the focus.
struct InputError {
    QString message;
    int field = 0;
    bool isEmpty() const { return message.isEmpty(); }
};
InputError checkInput(const QString &amountText, const QString &giftText);

// Who is topping up: the logged-in cashier's store, account set, user and device.
struct Counter {
    QString contactId, sobId, userId, deviceId;
};

// "Client/addClientReceive"'s parameters, in the back office's order.
QJsonObject request(const Counter &counter, const QString &clientId, const TopUp &t, int payWay);

// The receipt (bill type 3) of a saved top-up: the request with what the reply and the
// dialog add. printSet empty: the keys of a printed receipt are left out. A reply marked
// "AccountPending" (a top-up kept unbooked) leaves the account after it to the office.
QJsonObject receipt(QJsonObject request, const QJsonObject &replyData, const QString &shownCode,
                    const QString &shownName, int payWay, const TopUp &t, const QJsonObject &printSet);

QJsonObject weChatNotice(const QJsonObject &replyData, const QString &clientId, double points,
                         const QString &amountText, const QString &giftText, const TopUp &t);
QJsonObject smsNotice(const QJsonObject &replyData, const Counter &counter, const QString &clientId,
                      const QString &amountText, const QString &giftText, const TopUp &t);

// What SaveOver carries after a saved top-up, and after a failed one.
QJsonObject savedResult(const QString &clientId, const TopUp &t);
QJsonObject failedResult(double balance);

} // namespace TopUpRules
