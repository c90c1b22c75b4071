#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// What the sales query makes of the back office's replies: pages, bill rows, the detail's
// tenders and member, the reprint and whether a return may start. No widgets, no requests.
namespace ReportRules {

// Pages of `total` rows at `perPage` a page (0 for none).
int pageCount(int total, int perPage);

// ---- replies read whole: one figure that does not read refuses the reply ----

// One page of a paged list ("Data": the rows, then {"Count": the total over all pages}).
// It reads when it holds no more rows than were asked for, every row reads (readRow: the
// key of its first figure that does not read, empty when all did; the figures are written
// back as numbers) and the total is a whole number, at least the rows shown. An empty
// array is an empty page of total 0.
struct Page
{
    bool readable = false;
    QJsonArray rows;   // without the closing count
    int total = 0;
    QString bad;       // what did not read, for the log
};
Page readPage(const QJsonValue &data, int rowsAsked, QString (*readRow)(QJsonObject *row));

// The rows of the sales list, the goods-notice list and a goods notice's lines.
QString readBillRow(QJsonObject *bill);        // "BillType", "FAReceAmt", "ReceAmt", "WriteBack"
QString readNoticeRow(QJsonObject *notice);    // "BusiType", "BusiCount"
QString readNoticeLine(QJsonObject *line);     // "BusiCount"

// A bill's detail ("Data" of the sale or the sale-return detail), read in place: an
// object whose figures read, with a list of at most HangUpRules::MaxDetailLines lines
// whose figures read. The key of the first figure that does not read ("Data" or "ProductList" for the
// shape), empty when the detail may be shown.
QString readBillDetail(const QJsonValue &data, bool returnBill, QJsonObject *detail);

// The cashier's notice for a list or a detail that does not read.
QString unreadableNotice();   // "数据异常，请稍后重试"
// The cashier's notice for a failed request: the back office's "Message", or, when it
// gave none (no answer, an answer that is no reply), "查询失败：" and the link's cause when it
// names one, else "查询失败，请检查网络后重试".
QString failureNotice(const QJsonObject &reply, const QString &cause = QString());
// What a figure the till does not know shows: never a zero.
QString unknownFigure();

// One bill of the list ("SaleListBillRecord") as the row and the item keep it.
QStringList billRowTexts(const QJsonObject &bill);    // the eight texts of the row widget
QStringList billItemData(const QJsonObject &bill);    // "BillId", "BillNo", "BillType", "BillState", "WriteBack"

// The tender digits of a shown bill, in the receipt's order (bank card, stored value,
// Alipay, WeChat Pay, cash): each tender whose account the bill names or whose amount is
// not 0; a bill with neither is paid in cash.
QString payTypeOf(const QJsonObject &detail);

// The member's balance through the money text: (balance, arrears), one of them 0.
struct MemberMoney
{
    double balance = 0;
    double arrears = 0;
};
MemberMoney memberMoney(const QJsonObject &detail);

// The reprint record: the detail with the keys the receipt reads.
QJsonObject reprintRecord(const QJsonObject &detail, const QString &payType, bool chainStore, int memberStore,
                          const QJsonObject &printSet);

// The detail's product rows: the ten texts of a row widget per line.
QStringList detailRowTexts(const QJsonObject &line, const QString &billType, int countPlace);

// Why F7 may not start a return from the shown bill; empty when it may. `loaded` is false
// while no bill detail is shown (none yet, or the last one failed).
QString returnRefusal(const QString &sobState, bool mayReturn, bool loaded, const QString &billType,
                      const QString &writeBack, const QString &billState);

// The sales-amount button grows to the left with its text.
struct AmountPlace
{
    int x, y, width, height;
};
AmountPlace amountButtonPlace(const QString &text);

// Goods-notice texts by document type.
struct NoticeTexts
{
    QString rowTitle;
    QString detailLabel;
    int detailWidth;
    QString button;
};
NoticeTexts noticeTexts(int busiType);
QString confirmQuestion(const QString &buttonText);
QString tipText(int count, int busiType);
// A count as its badge shows it: "99+" above 99.
QString badgeText(int count);

} // namespace ReportRules
