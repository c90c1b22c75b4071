#pragma once

// Answers longer than any window lays out, made from the real answer of the embedded back
// office (one reply replaced, see OneReplyReplaced): 10,000 members for the member look-up,
// 10,000 coupons for the coupon match, 10,000 bills for the return window's bill search.
// Shared by the end-to-end test of those windows and the benchmark that times them.
#include "AppProperty.h"
#include "FilePeek.h"
#include "OneReplyReplaced.h"
#include "ShiftOffice.h"
#include "UserLoginInfo.h"
#include "Wire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>

namespace LongAnswers {

constexpr int Rows = 10000;

// The real answer with its list (listOf, put back by withList) made of Rows rows: its first
// row, each varied by vary(row, index). Made once, from the first answer, and given as it is
// from then on: the time the back office takes to write it is not the counter's.
inline Rewrite manyRows(const std::function<QJsonValue(const QJsonObject &)> &listOf,
                        const std::function<QJsonObject(QJsonObject, QJsonArray)> &withList,
                        const std::function<QJsonObject(QJsonObject, int)> &vary)
{
    auto made = std::make_shared<QString>();
    return [=](const QString &reply) {
        if (!made->isEmpty())
            return *made;
        const QJsonObject answer = QJsonDocument::fromJson(reply.toUtf8()).object();
        const QJsonObject first = listOf(answer).toArray().first().toObject();
        QJsonArray rows;
        for (int i = 0; i < Rows; ++i)
            rows.append(vary(first, i));
        *made = QString::fromUtf8(QJsonDocument(withList(answer, rows)).toJson(QJsonDocument::Compact));
        return *made;
    };
}

inline Rewrite manyInData(const std::function<QJsonObject(QJsonObject, int)> &vary)
{
    return manyRows([](const QJsonObject &a) { return a.value(wire::DataKey); },
                    [](QJsonObject a, const QJsonArray &rows) {
                        a.insert(wire::DataKey, rows);
                        return a;
                    },
                    vary);
}

inline QString telOf(int member)
{
    return QStringLiteral("138%1").arg(member, 8, 10, QLatin1Char('0'));
}

// Members 9000000 to 9009999; every tenth is disabled and is neither listed nor counted.
inline QJsonObject member(QJsonObject m, int i)
{
    m.insert(QStringLiteral("ClientCode"), QString::number(9000000 + i));
    m.insert(QStringLiteral("ClientTel"), telOf(i));
    m.insert(QStringLiteral("ClientState"), i % 10 == 9 ? 0 : 1);
    return m;
}

// The member shown in row `row` when every tenth one is left out.
inline int memberInRow(int row)
{
    return row + row / 9;
}

inline QString memberCodeInRow(int row)
{
    return QString::number(9000000 + memberInRow(row));
}

constexpr int ActiveMembers = Rows - Rows / 10;

// "getClientInfoByPhoneOrCode": whatever the key, Rows members.
inline Rewrite manyMembers()
{
    return manyInData(member);
}

// "ticketMate": Rows coupons of the matched activity, coupon codes 39000000000 onwards.
inline Rewrite manyCoupons()
{
    return manyRows(
        [](const QJsonObject &a) { return a.value(wire::DataKey).toObject().value("CouponList"); },
        [](QJsonObject a, const QJsonArray &rows) {
            QJsonObject data = a.value(wire::DataKey).toObject();
            data.insert("CouponList", rows);
            a.insert(wire::DataKey, data);
            return a;
        },
        [](QJsonObject c, int i) {
            c.insert("CouponCode", QString::number(39000000000LL + i));
            c.insert("Id", QStringLiteral("coupon-%1").arg(i));
            return c;
        });
}

// The match of the demo member's coupon 31000000001 (of the activity of the crackers
// 6905678901236) asked of the office in dbPath as the settlement asks it: with manyCoupons()
// in place, the answer made; returns its number of coupons.
inline int askCouponMatch(const QString &dbPath)
{
    FilePeek db(dbPath);
    const QJsonObject params{
        {"ContactId", AppProperty::userLoginInfo->ContactId},
        {"SOBId", AppProperty::userLoginInfo->SOBId},
        {"ClientId", db.value("SELECT client_id FROM coupon WHERE coupon_code = '31000000001'").toString()},
        {"ActivityIdList",
         QJsonArray{QJsonObject{
             {"ActivityId", db.value("SELECT activity_id FROM coupon WHERE coupon_code = '31000000001'").toString()}}}}};
    return ShiftOffice::ask(wire::requestOf(StandIn::TicketMate), params)
        .value(wire::DataKey).toObject().value("CouponList").toArray().size();
}

// "querySaleListForReturn": Rows bills, each naming the real bill (its number with the row's
// index after it), so that whichever is chosen loads.
inline Rewrite manyBills()
{
    return manyInData([](QJsonObject bill, int i) {
        bill.insert("SaleNo", bill.value("SaleNo").toString() + QString::number(i));
        return bill;
    });
}

// The bill search for saleNo asked as the return window asks it: with manyBills() in place,
// the answer made; returns its number of bills.
inline int askBillSearch(const QString &saleNo)
{
    const UserLoginInfo *user = AppProperty::userLoginInfo;
    return ShiftOffice::ask(wire::request::QuerySaleListForReturn,
                            {{"SearchKey", saleNo}, {"ContactId", user->ContactId}, {"UserId", user->UserId},
                             {"DeviceId", user->DeviceId}})
        .value(wire::DataKey).toArray().size();
}

// One sale of the logged-in counter written to the office (a cola paid 2.00 in cash); its bill
// number, or an empty text.
inline QString sellOneBill(const QString &dbPath)
{
    ShiftOffice::countForTheLogin();
    const QString saleId = ShiftOffice::sell({2});
    if (saleId.isEmpty())
        return QString();
    return FilePeek(dbPath).value("SELECT sale_no FROM sale_bill WHERE sale_id = ?", {saleId}).toString();
}

} // namespace LongAnswers
