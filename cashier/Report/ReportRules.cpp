#include "ReportRules.h"

#include "Common.h"
#include "ReplyNumber.h"

#include <QJsonValue>
#include <cmath>

namespace ReportRules {

namespace {

QString textOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

double numberOf(const QJsonObject &o, const char *key)
{
    return ReplyNumber::optionalField(o, QLatin1String(key), 0.0, ReplyNumber::AnySign).value_or(0.0);
}

QString integerText(const QJsonObject &o, const char *key)
{
    return QString::number(qint64(numberOf(o, key)));
}

} // namespace

int pageCount(int total, int perPage)
{
    if (total <= 0 || perPage <= 0)
        return 0;
    return total / perPage + (total % perPage ? 1 : 0);
}

Page readPage(const QJsonValue &data, int rowsAsked, QString (*readRow)(QJsonObject *row))
{
    Page page;
    if (!data.isArray()) {
        page.bad = QStringLiteral("Data");
        return page;
    }
    const QJsonArray all = data.toArray();
    if (all.isEmpty()) {
        page.readable = true;
        return page;
    }
    // Counted before anything is read: a reply of thousands of rows is no page of ours.
    if (all.size() - 1 > rowsAsked) {
        page.bad = QStringLiteral("%1 rows").arg(all.size() - 1);
        return page;
    }
    const std::optional<double> total = ReplyNumber::field(all.last().toObject(), QStringLiteral("Count"));
    if (!total || *total != std::floor(*total) || *total < all.size() - 1) {
        page.bad = QStringLiteral("Count");
        return page;
    }
    for (int i = 0; i + 1 < all.size(); ++i) {
        QJsonObject row = all.at(i).toObject();
        const QString bad = readRow(&row);
        if (!bad.isEmpty()) {
            page.bad = bad;
            page.rows = QJsonArray();
            return page;
        }
        page.rows.append(row);
    }
    page.total = int(*total);
    page.readable = true;
    return page;
}

QString readBillRow(QJsonObject *bill)
{
    using namespace ReplyNumber;
    return readFigures(*bill,
                       {{"BillType", true, NotNegative}, {"FAReceAmt", true, NotNegative},
                        {"ReceAmt", true, NotNegative}, {"WriteBack", false, NotNegative}},
                       bill);
}

QString readNoticeRow(QJsonObject *notice)
{
    using namespace ReplyNumber;
    return readFigures(*notice, {{"BusiType", true, NotNegative}, {"BusiCount", true, NotNegative}}, notice);
}

QString readNoticeLine(QJsonObject *line)
{
    using namespace ReplyNumber;
    return readFigures(*line, {{"BusiCount", true, NotNegative}}, line);
}

QString readBillDetail(const QJsonValue &data, bool returnBill, QJsonObject *detail)
{
    using namespace ReplyNumber;
    if (!data.isObject())
        return QStringLiteral("Data");
    QJsonObject d = data.toObject();
    const QJsonValue list = d.value(QStringLiteral("ProductList"));
    // Counted before anything is read or shown: no till sells a bill longer than its cart.
    if (!list.isArray() || list.toArray().size() > ReplyNumber::MaxBillLines)
        return QStringLiteral("ProductList");
    // Left-out header figures read as the back office means them (0, a rate of 100); a
    // figure that is there must read.
    QString bad = readFigures(d,
                              {{"SaleAmt", false, NotNegative}, {"ReturnAmt", false, NotNegative},
                               {"FAReceAmt", false, NotNegative}, {"TotalAmt", false, NotNegative},
                               {"FractionAmt", false, AnySign}, {"FullReduAmt", false, NotNegative},
                               {"FavAmt", false, NotNegative}, {"DiscountRate", false, NotNegative, 100.0},
                               {"ProductCount", false, NotNegative}, {"TotalPoints", false, AnySign},
                               {"AllIntegral", false, AnySign}, {"Balance", false, AnySign},
                               {"CashAmt", false, NotNegative}, {"BankAmt", false, NotNegative},
                               {"PreAmt", false, NotNegative}, {"AlipayAmt", false, NotNegative},
                               {"WeChatAmt", false, NotNegative},
                               // A bill a member was let owe on books a change below nought,
                               // as does a return refunded short onto the member's account.
                               {"GivechangeAmt", false, AnySign}},
                              &d, LeaveMissing);
    if (!bad.isEmpty())
        return bad;
    if (!d.contains(QStringLiteral("DiscountRate")) || d.value(QStringLiteral("DiscountRate")).isNull())
        d.insert(QStringLiteral("DiscountRate"), 100.0);
    QJsonArray lines = list.toArray();
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).isObject())
            return QStringLiteral("ProductList");
        QJsonObject line = lines.at(i).toObject();
        bad = returnBill
            ? readFigures(line,
                          {{"ReturnCount", true, NotNegative}, {"ReturnPrice", true, NotNegative},
                           {"DiscountPrice", true, NotNegative}, {"DiscountRate", false, NotNegative, 100.0},
                           {"ReturnAmt", false, NotNegative}},
                          &line)
            : readFigures(line,
                          {{"SaleCount", true, NotNegative}, {"NoReturnCount", true, NotNegative},
                           {"SalePrice", true, NotNegative}, {"DiscountPrice", true, NotNegative},
                           {"DiscountRate", false, NotNegative, 100.0}, {"DiscountAmt", false, AnySign},
                           {"PointRule", false, NotNegative}, {"UnitRatio", false, NotNegative},
                           {"SaleAmt", false, NotNegative}},
                          &line);
        if (!bad.isEmpty())
            return bad;
        lines.replace(i, line);
    }
    d.insert(QStringLiteral("ProductList"), lines);
    *detail = d;
    return QString();
}

QString unreadableNotice()
{
    return QStringLiteral("数据异常，请稍后重试");
}

QString failureNotice(const QJsonObject &reply, const QString &cause)
{
    const QString message = reply.value(QStringLiteral("Message")).toString().trimmed();
    if (!message.isEmpty())
        return message;
    return cause.trimmed().isEmpty() ? QStringLiteral("查询失败，请检查网络后重试") : QStringLiteral("查询失败：") + cause;
}

QString unknownFigure()
{
    return QStringLiteral("--");
}

QStringList billRowTexts(const QJsonObject &bill)
{
    return {textOf(bill, "BillNo"),
            integerText(bill, "BillType"),
            textOf(bill, "CreateTime"),
            textOf(bill, "ClientName"),
            Common::formatNumber(numberOf(bill, "FAReceAmt")),
            Common::formatNumber(numberOf(bill, "ReceAmt")),
            integerText(bill, "WriteBack"),
            textOf(bill, "BillState")};
}

QStringList billItemData(const QJsonObject &bill)
{
    return {textOf(bill, "BillId"), textOf(bill, "BillNo"), integerText(bill, "BillType"), textOf(bill, "BillState"),
            integerText(bill, "WriteBack")};
}

QString payTypeOf(const QJsonObject &detail)
{
    // A tender is used when the bill names its account or carries an amount in it: bills,
    // return bills above all, were stored without their accounts, and what such a bill
    // refunded from stored value is not a cash refund of 0.
    const auto used = [&detail](const char *accountKey, const char *amountKey) {
        return !textOf(detail, accountKey).isEmpty() || std::llround(numberOf(detail, amountKey) * 100.0) != 0;
    };
    QString digits;
    const struct {
        const char *account;
        const char *amount;
        char digit;
    } tenders[] = {{"BankAccountId", "BankAmt", '2'},
                   {"PreAccountId", "PreAmt", '3'},
                   {"AlipayAccountId", "AlipayAmt", '4'},
                   {"WeChatAccountId", "WeChatAmt", '5'}};
    for (const auto &t : tenders)
        if (used(t.account, t.amount))
            digits += QLatin1Char(t.digit);
    if (used("CashAccountId", "CashAmt") || digits.isEmpty())
        digits += QLatin1Char('1');
    return digits;
}

MemberMoney memberMoney(const QJsonObject &detail)
{
    const double b = Common::formatNumber(numberOf(detail, "Balance")).toDouble();
    MemberMoney m;
    if (b >= 0)
        m.balance = b;
    else
        m.arrears = -b;
    return m;
}

QJsonObject reprintRecord(const QJsonObject &detail, const QString &payType, bool chainStore, int memberStore,
                          const QJsonObject &printSet)
{
    QJsonObject r = detail;
    const MemberMoney m = memberMoney(detail);
    r.insert(QStringLiteral("PrintSet"), printSet);
    r.insert(QStringLiteral("payType"), payType);
    r.insert(QStringLiteral("isOpenClientPayVal"), chainStore ? 0 : memberStore);
    r.insert(QStringLiteral("IsFraction"), 1);
    r.insert(QStringLiteral("ClientBalance"), m.balance);
    r.insert(QStringLiteral("ClientArrears"), m.arrears);
    return r;
}

QStringList detailRowTexts(const QJsonObject &line, const QString &billType, int countPlace)
{
    const bool returnBill = billType == QLatin1String("2");
    const QString barCode = textOf(line, "BarCode");
    const bool noCode = textOf(line, "ProductId") == QLatin1String("00000000-0000-0000-0000-000000000000")
                        && barCode.isEmpty();
    return {barCode,
            noCode ? QStringLiteral("无码收银") : textOf(line, "ProductName"),
            Common::formatNumberByDigit(numberOf(line, returnBill ? "ReturnCount" : "SaleCount"), countPlace),
            Common::formatNumber(numberOf(line, returnBill ? "ReturnPrice" : "SalePrice")),
            Common::formatNumberByDigit(numberOf(line, "DiscountRate"), 2),
            Common::formatNumber(numberOf(line, "DiscountPrice")),
            textOf(line, "ProductRemark"),
            Common::formatNumber(numberOf(line, returnBill ? "ReturnAmt" : "SaleAmt")),
            textOf(line, "UnitName1"),
            billType};
}

QString returnRefusal(const QString &sobState, bool mayReturn, bool loaded, const QString &billType,
                      const QString &writeBack, const QString &billState)
{
    if (sobState != QLatin1String("1"))
        return QStringLiteral("后台正在盘点，暂时无法执行退货操作。");
    if (!mayReturn)
        return QStringLiteral("对不起，您无权进行该操作");
    if (!loaded)
        return QStringLiteral("请先选择要退货的销售单");
    if (billType == QLatin1String("2"))
        return QStringLiteral("退货单不能再退货");
    if (writeBack == QLatin1String("1"))
        return QStringLiteral("该单据已作废，不能退货。");
    if (billState == QLatin1String("2"))
        return QStringLiteral("该单据已全部退货，不能继续退货。");
    return QString();
}

AmountPlace amountButtonPlace(const QString &text)
{
    const int n = text.length();
    if (n > 5)
        return {239 - 7 * n, 24, 16 + 7 * n, 20};
    return {204, 24, 51, 20};
}

NoticeTexts noticeTexts(int busiType)
{
    switch (busiType) {
    case 1:
        return {QStringLiteral("进货单"), QStringLiteral("进货单:"), 56, QStringLiteral("确认收货")};
    case 2:
        return {QStringLiteral("进货退货单"), QStringLiteral("进货退货单:"), 84, QStringLiteral("确认发货")};
    case 71:
        return {QStringLiteral("调拨入库单"), QStringLiteral("调拨入库单:"), 84, QStringLiteral("确认收货")};
    case 72:
        return {QStringLiteral("调拨出库单"), QStringLiteral("调拨出库单:"), 84, QStringLiteral("确认发货")};
    default:
        return {QStringLiteral("货流单"), QStringLiteral("调拨出库单:"), 84, QStringLiteral("确认发货")};
    }
}

QString confirmQuestion(const QString &buttonText)
{
    if (buttonText == QStringLiteral("确认发货"))
        return QStringLiteral("确定现在发货吗？\n发货后货品将会从系统库存里减少。");
    return QStringLiteral("确定现在收货吗？\n收货后货品将会添加到系统库存里。");
}

QString tipText(int count, int busiType)
{
    if (count == 1) {
        switch (busiType) {
        case 1:
            return QStringLiteral("条货流通知来自进货");
        case 2:
            return QStringLiteral("条货流通知来自进货退货");
        case 71:
            return QStringLiteral("条货流通知来自调拨-调入");
        case 72:
            return QStringLiteral("条货流通知来自调拨-调出");
        default:
            break;
        }
    }
    return QStringLiteral("条待处理的货流通知");
}

QString badgeText(int count)
{
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace ReportRules
