#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The sale receipts the selling window hands to its receipt thread: the receipt of a bill
// just saved (with the coupon receipts the checkout brought), and the receipt of the
// cashier's last bill printed again from the back office's copy. Plain functions; the window
// posts, prints and shows the notices.
namespace SaleReceipt {

// The receipt's "isOpenClientPayVal": the store setting "IsMemberStore" as a number; 0 in the
// chain-store edition.
int memberStoreFlag();

// The receipt job of a saved bill: the bill itself with the receipt keys ("BillType" 1,
// "IsFraction" 1, the payment's print settings).
QJsonObject saleReceipt(const QJsonObject &savedBill, const QJsonObject &payment, int isOpenClientPayVal);

// One job for the receipt thread: setPrintType(type), setPrintData(bills), start().
struct Job
{
    int type = 2;          // 1 print the bills, 2 only open the cash drawer
    QJsonArray bills;
};
// What a saved sale prints: its receipt when the checkout asked for printing and has print
// settings, followed by the coupon receipts the payment carries; with neither, the drawer
// only.
Job saleJob(const QJsonObject &savedBill, const QJsonObject &payment, int isOpenClientPayVal);

// ---- a kept bill ----

// What the receipt of a kept bill shows for its number: the back office gives the number
// only once it books the bill ("待上传，上传后生成"); a reprint then carries it.
QString notBookedNumber();

// The stand-in for the back office's answer that a kept bill's receipt is filled from: the
// number not given yet, and the time the bill was settled ("ClientSettleTime") as its date.
QJsonObject keptBillReply(const QJsonObject &postedBill);

// ---- reprint of the last bill ----

// The request parameters of "Sale/GetLastSaleDetail" for the logged-in user on this device.
QJsonObject lastSaleRequest();

// "payType" of a bill the back office kept: the tender digits of the accounts it names, bank
// card, stored value, Alipay, WeChat Pay, then cash (cash also when no account is named).
QString payTypeOfAccounts(const QJsonObject &data);

// The member's balance of a kept bill as the receipt shows it: a negative balance prints as
// a debt.
struct Balance
{
    QJsonValue balance;
    QJsonValue arrears;
};
Balance balanceOf(double backOfficeBalance);

struct ReprintContext
{
    QString deviceId;
    QString userId;
    QJsonObject printSet;
    int isOpenClientPayVal = 0;
};
// The context of the logged-in user: ids, stored print settings, store setting.
ReprintContext reprintContext();

// Notices of a refused reprint: the back office has no bill for the cashier (or refused),
// or the bill it sent carries a figure that cannot go on paper.
QString noSaleNotice();        // "登录后您还没有销售，无法打印"
QString unreadableNotice();    // "单据数据异常"

// The receipt job of a "Sale/GetLastSaleDetail" reply; false (job untouched, *notice set
// when given) unless "IsSuccess" is the text "true", "Data" is a bill (an object with a
// "SaleNo"; its "ProductList", when there, an array of line records) and every figure that
// prints reads (ReplyNumber; a missing one prints 0). Figures sent as text print as the
// numbers they are.
bool reprintReceipt(const QJsonObject &reply, const ReprintContext &context, QJsonObject *receipt,
                    QString *notice = nullptr);

} // namespace SaleReceipt
