#pragma once

// A cashier's period on the embedded back office, written the way the counter's documents
// reach it: sales through the office's own sale request, returns and member top-ups as rows of
// the office's database (their windows post them elsewhere). Also what a test reads back:
// the office's figures summed by the test itself, in cents.
#include "AppProperty.h"
#include "FilePeek.h"
#include "MainControl.h"
#include "MoneyRules/CheckoutMath.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace ShiftOffice {

inline const QString Store = QStringLiteral("8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a01");
inline const QString Branch = QStringLiteral("8f3d2c10-6a4b-4e2f-9c1d-7b5a3e9f0a02");
inline const QString Cashier = QStringLiteral("a1e4c7d0-2b5f-4a8e-9c3d-6f0b1e4a7c01");
inline const QString Device = QStringLiteral("d7a9e2b4-3c1f-4e6d-8a0b-5f2c9e1d3b01");
inline const QString Member = QStringLiteral("e2b7d4a1-9c3f-4e0a-8b6d-1f5c2a9e7d01");

// The counter the documents are written for: the demo store's cashier 1001 unless a test
// logged in elsewhere.
struct Counter
{
    QString store = Store;
    QString user = Cashier;
    QString device = Device;
};
inline Counter current;

// The documents are written for the counter logged in now.
inline void countForTheLogin()
{
    const UserLoginInfo *login = AppProperty::userLoginInfo;
    current = Counter{login->ContactId, login->UserId, login->DeviceId};
}

inline QJsonObject ask(const QString &method, const QJsonObject &params, const QString &route,
                       const QString &service = QStringLiteral("WSSale"))
{
    return StringUtil::QStringToQJson(
        AppProperty::MainControlObj->Post(service, method, StringUtil::QJsonToQString(params), route));
}

inline QJsonObject ask(const wire::KnownRequest &request, const QJsonObject &params)
{
    return ask(QLatin1String(request.method), params, QLatin1String(request.route), QLatin1String(request.service));
}

inline bool ok(const QJsonObject &reply)
{
    return ServerReply::isSuccess(reply);
}

// Whole cents, the house's own, under the name the shift tests read figures with.
inline qint64 (&cents)(double) = CheckoutMath::moneyCents;

inline QString openPeriod()
{
    const QString user = current.user, device = current.device, store = current.store;
    return ask(wire::request::StartUserShiftInfo,
               QJsonObject{{"ContactId", store}, {"UserId", user}, {"DeviceId", device}, {"SOBId", "sob"}})
        .value(wire::DataKey)
        .toString();
}

struct Tenders
{
    double cash = 0, bank = 0, pre = 0, alipay = 0, wechat = 0;
    double total() const { return cash + bank + pre + alipay + wechat; }
};

// One sale of `count` pieces of cola at `price`, paid as given; its sale id.
inline QString sell(const Tenders &t, const QString &clientId = QString(), double count = 1)
{
    const QString user = current.user, store = current.store;
    QString payType;
    if (t.pre)
        payType += QLatin1Char('3');
    if (t.cash)
        payType += QLatin1Char('1');
    if (t.bank)
        payType += QLatin1Char('2');
    if (t.alipay)
        payType += QLatin1Char('4');
    if (t.wechat)
        payType += QLatin1Char('5');
    const double amount = t.total();
    const QJsonObject line{{"ProductId", "p-cola"},        {"UnitId", "u-cola"},         {"BarCode", "6901234567892"},
                           {"ProductName", "可乐 550ml"},  {"UnitName1", "瓶"},           {"SaleCount", count},
                           {"SalePrice", amount / count},  {"DiscountRate", 100},        {"DiscountPrice", amount / count},
                           {"SaleAmt", amount},           {"ProductRemark", ""}};
    const QJsonObject bill{{"ContactId", store},  {"UserId", user},        {"DeviceId", current.device},
                           {"ClientId", clientId}, {"payType", payType},    {"SaleAmt", amount},
                           {wire::SaleDocument.amountKey, amount}, {"ReceAmt", amount},     {"CashAmt", t.cash},
                           {"BankAmt", t.bank},    {"PreAmt", t.pre},       {"AlipayAmt", t.alipay},
                           {"WeChatAmt", t.wechat}, {"GivechangeAmt", 0},   {"ProductCount", count},
                           {"DiscountRate", 100},  {"TotalPoints", 0},      {"ProductList", QJsonArray{line}}};
    return ask(wire::requestOf(wire::SaleDocument), bill)
        .value(wire::DataKey)
        .toObject()
        .value(wire::SaleDocument.idKey)
        .toString();
}

// A return of `returned` of the sale's pieces, refunded as given, booked in the open period.
inline QString giveBack(FilePeek &db, const QString &saleId, double returned, const Tenders &t)
{
    const QString user = current.user, Device = current.device, Store = current.store;
    const QString shift = db.value(QStringLiteral("SELECT shift_id FROM user_shift WHERE user_id = ? AND device_id = ?"
                                                  " AND end_date IS NULL"),
                                   {user, Device})
                              .toString();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    static int number = 0;
    const QJsonObject doc{{"ReturnAmt", t.total()}, {wire::ReturnDocument.amountKey, t.total()}, {"CashAmt", t.cash},
                          {"BankAmt", t.bank},      {"PreAmt", t.pre},        {"AlipayAmt", t.alipay},
                          {"WeChatAmt", t.wechat},  {"ProductCount", returned}, {"DiscountRate", 100},
                          {"ProductList", QJsonArray{QJsonObject{{"ProductName", "可乐 550ml"}, {"BarCode", "6901234567892"},
                                                                 {"ReturnCount", returned}, {"ReturnPrice", t.total() / returned},
                                                                 {"ReturnAmt", t.total()}, {"DiscountRate", 100},
                                                                 {"DiscountPrice", t.total() / returned}}}}};
    db.exec(QStringLiteral("INSERT INTO sale_return(return_id, contact_id, return_no, sale_id, user_id, device_id,"
                           " client_id, shift_id, create_date, return_amt_cents, return_json)"
                           " VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?)"),
            {id, Store, QStringLiteral("XSTH%1").arg(++number, 4, 10, QLatin1Char('0')), saleId, user, Device, shift,
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), CheckoutMath::moneyCents(t.total()),
             QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact))});
    db.exec(QStringLiteral("INSERT INTO return_line(line_id, return_id, sale_line_id, return_count, line_json)"
                           " SELECT ?, ?, line_id, ?, ? FROM sale_line WHERE sale_id = ? ORDER BY line_no LIMIT 1"),
            {QUuid::createUuid().toString(QUuid::WithoutBraces), id, returned,
             QString::fromUtf8(QJsonDocument(doc.value(QStringLiteral("ProductList")).toArray().first().toObject())
                                   .toJson(QJsonDocument::Compact)),
             saleId});
    db.exec(QStringLiteral("UPDATE sale_line SET no_return_count = no_return_count - ? WHERE sale_id = ?"),
            {returned, saleId});
    return id;
}

// A member top-up of `amount` with `gift`, paid by type (1 cash, 2 bank card, 3 Alipay,
// 4 WeChat Pay), booked in the open period.
inline void topUp(FilePeek &db, double amount, double gift, int type)
{
    const QString user = current.user, Device = current.device, Store = current.store;
    const QString shift = db.value(QStringLiteral("SELECT shift_id FROM user_shift WHERE user_id = ? AND device_id = ?"
                                                  " AND end_date IS NULL"),
                                   {user, Device})
                              .toString();
    // A member of the store the period is in: the office tops up only its own store's members.
    const QString member = db.value(QStringLiteral("SELECT client_id FROM client WHERE contact_id = ?"
                                                   " ORDER BY client_id = ? DESC, client_code LIMIT 1"),
                                    {Store, Member})
                               .toString();
    // Each its own number, as the office numbers its top-ups.
    static int number = 0;
    db.exec(QStringLiteral("INSERT INTO client_receive(receive_id, receive_no, contact_id, client_id, amt_cur_receive_cents,"
                           " fav_amt_cents, top_up_type, device_id, create_user_id, shift_id, create_date, receive_json)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '{}')"),
            {QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("CZ%1").arg(++number, 4, 10, QLatin1Char('0')),
             Store, member, CheckoutMath::moneyCents(amount), CheckoutMath::moneyCents(gift), type,
             Device, user, shift, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))});
    // The member's account takes it, as the back office books a top-up.
    db.exec(QStringLiteral("UPDATE client SET pre_amt_cents = pre_amt_cents + ? WHERE client_id = ?"),
            {CheckoutMath::moneyCents(amount) + CheckoutMath::moneyCents(gift), member});
}

inline QJsonObject summary(const QJsonValue &type)
{
    return ask(wire::request::QueryTotalSaleDetail,
               QJsonObject{{"DeviceId", current.device}, {"Type", type}, {"UserId", current.user}});
}

} // namespace ShiftOffice
