#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The shift summary read in whole cents, and what the shift screen, today's sales, the
// statistics panel and the shift receipt make of it. No widgets, no requests.
namespace ShiftFigures {

// An amount in whole cents (half a cent away from zero).
qint64 centsOf(double amount);
// Cents as the formatted money text of the house ("12.50").
QString moneyText(qint64 cents);

// A summary record ("Data" of "Sale/QueryTotalSaleDetail"). A left-out figure reads as 0,
// except the cash takings, which every summary carries; a figure that is there must read
// (counts and takings amounts not below 0; the tenders are net of refunds and may be). A
// summary whose figures do not all read is not loaded: none of its figures is shown,
// printed or handed over.
struct Summary
{
    bool loaded = false;
    QString unreadable;       // the key that did not read ("Data": no record at all)
    QString startDate;
    QString endDate;
    qint64 saleCount = 0;
    qint64 returnCount = 0;
    qint64 saleAmt = 0;       // "FAReceAmt"
    qint64 cash = 0;
    qint64 bank = 0;
    qint64 value = 0;         // "PreAmt", paid from stored value
    qint64 alipay = 0;
    qint64 wechat = 0;
    qint64 total = 0;         // "TotalAmt"
    qint64 returnTotal = 0;   // "ReturnTotalAmt"
    qint64 topUp = 0;         // "ClientTopUpAmt"
    qint64 gift = 0;          // "ClientGivingAmt"
    qint64 preCash = 0;
    qint64 preBank = 0;
    qint64 preAlipay = 0;
    qint64 preWechat = 0;
    qint64 preDetailCash = 0; // "AmtCurReceive" of the "PreDetail" entries of account type 1
    bool hasTopUpAmt = false; // "ClientTopUpAmt" given (not left out, not null)
    // "UnreadBills": the documents the back office could not count (kind and number), in
    // none of the figures above.
    QStringList unreadBills;

    // The cash in the drawer: cash takings and cash top-ups.
    qint64 totalCash() const { return cash + preCash; }
    // Today's sales add the cash entries of "PreDetail" instead.
    qint64 todayTotalCash() const { return cash + preDetailCash; }
};
Summary readSummary(const QJsonValue &data);
// Why a summary did not load, for the cashier: the back office's message of a failed
// reply, the link's cause of one that did not come (when it names one), else that its
// figures do not read.
QString summaryFailure(const QJsonObject &reply, const Summary &s, const QString &cause = QString());
// What the cashier is told of the documents the figures leave out; empty when none.
QString unreadNote(const Summary &s);

// Shares of the top-ups in hundredths of a percent, for the four stored-value badges.
struct Shares
{
    bool shown = true;   // false when any part is negative: the badges are hidden
    int cash = 0;
    int bank = 0;
    int alipay = 0;
    int wechat = 0;
};
// One part of a whole in hundredths of a percent, rounded half up; 0 for a part or a whole
// of 0, 10000 for the whole itself.
int shareOf(qint64 part, qint64 whole);
// The four shares; when any is not 0 the bank card takes what the other three leave, so
// the four add up to exactly 100%.
Shares topUpShares(const Summary &s);
// A share as its badge shows it: one decimal cut, not rounded ("14.2%", "100%", "0%",
// "0.0%" for 0.01%).
QString percentText(int hundredths);

// Which mobile-pay tiles and stored-value cells the screens show: a switched-on payment
// always, a switched-off one while it has an amount above 0.
struct PayTiles
{
    bool alipay = true;
    bool wechat = true;
    bool alipayTopUp = true;
    bool wechatTopUp = true;
};
PayTiles payTiles(const Summary &s, bool alipayOn, bool wechatOn);

// The shift receipt ("BillType" 5): the lines the screen shows, amounts as money texts,
// the ones that do not apply empty, and under "UnreadBills" the documents left out.
QJsonObject shiftReceipt(const Summary &s, bool memberStore, const PayTiles &tiles, const QJsonObject &printSet);

// The handover's parameters from a loaded summary.
QJsonObject handoverParams(const Summary &s, const QString &deviceId, const QString &userId);

// Statistics and shift labels: font rules by text length.
QString shiftValueStyle(const QString &text);    // "lbl_totalamt", "lbl_saleamt", "totalCount"
QString shiftTileStyle(const QString &text);     // tiles, stored-value cells, top-up amount
QString shiftTotalStyle(const QString &text);    // "totalSaleAmt"

} // namespace ShiftFigures
