#pragma once

#include <QString>

// The pay way a cashier used last for a mobile payment, kept in the local login database
// (row "isrememberonlinepaytype" of z_ProductState, per user): 0 ask each time, 1 QR code,
// 2 the customer's payment code. One place for the statements, shared by checkout and
// member top-up; every value is bound.
namespace RememberedPayWay {

// The remembered way as its text; a user without a row gets one with 0 and "0".
QString read(const QString &userId);
// Writes the way of a payment the service reported paid; only an existing row changes.
void remember(const QString &userId, int payWay);

} // namespace RememberedPayWay
