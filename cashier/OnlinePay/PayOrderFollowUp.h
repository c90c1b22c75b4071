#pragma once

#include <QJsonObject>
#include <QString>

// A mobile payment order whose outcome the counter could not learn (the gateway's answers
// were lost and the cashier left, or a cancel did not come back): handed to the kept-bills
// ledger as a cancel, which the sending rounds post until the gateway says the order is
// closed or, when the customer had paid, refunded. So money the counter never booked as a
// bill always goes back to the customer.
namespace PayOrderFollowUp {

// The gateway transaction that cancels the order: by its id, or by the payment code it was
// paid with when the id never came back. payType 1 Alipay, otherwise WeChat Pay.
QJsonObject cancelRequest(int payType, const QString &orderId, const QString &paymentCode, double amount);

// Enters the cancel in the ledger for the next sending round; false when not written.
bool handOver(int payType, const QString &orderId, const QString &paymentCode, double amount);

// One cancel now, waited for (the void of a settled bill): true only when the gateway says
// the order is closed or refunded.
bool cancelNow(int payType, const QString &orderId, QString *message = nullptr);

} // namespace PayOrderFollowUp
