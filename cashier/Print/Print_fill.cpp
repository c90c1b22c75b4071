// The fill steps of the five receipts: header and totals placeholders, and the item rows
// of the sale and sale-return receipts.
#include "Print.h"

#include "AppProperty.h"
#include "StringUtil.h"
#include "UserLoginInfo.h"

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString IfNotNullPattern = QStringLiteral("<ifnotnull>.*</ifnotnull>");

// Lenient readers: a missing or mistyped number is 0, a missing text empty.
double num(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toDouble();
}

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

QString dateText(const QString &backOfficeDate, const QString &format)
{
    const QDateTime dt = StringUtil::str2DateTime(backOfficeDate);
    return dt.isValid() ? dt.toString(format) : QString();
}

// The slip names the documents its figures leave out, each on a line of its own, after the
// cash to hand over (or at the end of a store's template without it), so that no figure
// goes to the next shift unexplained.
QString withUnreadBills(const QString &content, const QJsonArray &unread)
{
    QStringList names;
    for (const QJsonValue &entry : unread)
        if (!entry.toString().trimmed().isEmpty())
            names << entry.toString().trimmed();
    if (names.isEmpty())
        return content;
    const QString end = content.contains(CRLF) ? CRLF : QStringLiteral("\n");
    const QString note = QStringLiteral("以下单据无法读取，未计入：") + end + names.join(end);
    const int at = content.indexOf(QStringLiteral("#{总现金}"));
    if (at < 0)
        return content + end + note;
    const int lineEnd = content.indexOf(QLatin1Char('\n'), at);
    if (lineEnd < 0)
        return content + end + note;
    QString filled = content;
    return filled.insert(lineEnd + 1, note + end);
}

} // namespace

QString Print::cashierWorkNo() const
{
    const QString login = AppProperty::userLoginInfo->UserLoginName;
    const int colon = login.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : login.mid(colon + 1).section(QLatin1Char(':'), 0, 0);
}

void Print::removeEmptyLines()
{
    const QString twice = CRLF + CRLF;
    while (content.contains(twice))
        content.replace(twice, CRLF);
}

// ---- sale and sale return ----

void Print::fillSaleTemplate()
{
    conditionalBlocks = regexCaptureAll(content, IfNotNullPattern);
    fillSaleHeader();
    fillItemRows(Receipt::Sale);
    removeEmptyLines();
}

void Print::fillSaleReturnTemplate()
{
    conditionalBlocks = regexCaptureAll(content, IfNotNullPattern);
    fillSaleReturnHeader();
    fillItemRows(Receipt::SaleReturn);
    removeEmptyLines();
}

void Print::fillSaleHeader()
{
    fillMemberAndTotals(Receipt::Sale);
}

void Print::fillSaleReturnHeader()
{
    fillMemberAndTotals(Receipt::SaleReturn);
}

// Every receipt kind carries the store's titles and the cashier who printed it.
void Print::fillTitlesAndCashier()
{
    replaceField(QStringLiteral("#{小票标题}"), printSet.value(QStringLiteral("TopTitle")).toString());
    replaceField(QStringLiteral("#{小票底部欢迎词}"), printSet.value(QStringLiteral("BottomTitle")).toString());
    replaceField(QStringLiteral("#{收银员姓名}"), AppProperty::userLoginInfo->getUserName());
    replaceField(QStringLiteral("#{收银员工号}"), cashierWorkNo());
}

void Print::fillMemberAndTotals(Receipt kind)
{
    const bool sale = kind == Receipt::Sale;
    const QJsonObject &bill = currentBill;
    fillTitlesAndCashier();
    replaceField(QStringLiteral("#{单号}"), text(bill, sale ? "SaleNo" : "ReturnNo"));
    const QString created = text(bill, "CreateDate");
    replaceField(QStringLiteral("#{下单时间}"), dateText(created, QStringLiteral("HH:mm:ss")));
    replaceField(QStringLiteral("#{下单日期}"), dateText(created, QStringLiteral("yyyy-MM-dd")));
    replaceField(QStringLiteral("#{下单日期时间}"), dateText(created, QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    const QString pointsField = sale ? QStringLiteral("#{本次积分}") : QStringLiteral("#{扣除积分}");
    if (!text(bill, "ClientCode").isEmpty()) {
        replaceField(QStringLiteral("#{会员卡号}"), text(bill, "ClientCode"));
        replaceField(QStringLiteral("#{会员姓名}"), text(bill, "ClientName"));
        replaceField(pointsField, formatCount(num(bill, "TotalPoints")));
        const double remaining = sale ? num(bill, "AllIntegral")
                                      : num(bill, "AllIntegral") - num(bill, "TotalPoints");
        // A bill kept while the office was away: what her account holds after it is the
        // office's to say once it books the bill (F12 then prints it); no figure stands in.
        const bool accountPending = bill.value(QStringLiteral("AccountPending")).toBool();
        const QString follows = QStringLiteral("上传后更新");
        replaceField(QStringLiteral("#{剩余积分}"), accountPending ? follows : formatCount(remaining));
        if (accountPending) {
            replaceField(QStringLiteral("#{实时余额}"),
                         AppProperty::IsManyStores == QLatin1String("1") ? QString() : follows);
            replaceField(QStringLiteral("#{欠款}"), QString());
        } else if (AppProperty::IsManyStores == QLatin1String("1")) {
            replaceField(QStringLiteral("#{实时余额}"), QString());
            replaceField(QStringLiteral("#{欠款}"), QString());
        } else if (num(bill, "ClientArrears") > 0) {
            replaceField(QStringLiteral("#{实时余额}"), QString());
            replaceField(QStringLiteral("#{欠款}"), formatMoney(num(bill, "ClientArrears")));
        } else {
            replaceField(QStringLiteral("#{实时余额}"), formatMoney(num(bill, "ClientBalance")));
            replaceField(QStringLiteral("#{欠款}"), QString());
        }
    } else {
        replaceField(QStringLiteral("#{会员卡号}"), QStringLiteral("来宾"));
        replaceField(QStringLiteral("#{会员姓名}"), QString());
        replaceField(QStringLiteral("#{实时余额}"), QString());
        replaceField(pointsField, QString());
        replaceField(QStringLiteral("#{剩余积分}"), QString());
        replaceField(QStringLiteral("#{欠款}"), QString());
    }

    replaceField(QStringLiteral("#{总数}"), formatCount(num(bill, "ProductCount")));
    replaceField(QStringLiteral("#{总额}"), formatMoney(num(bill, sale ? "SaleAmt" : "ReturnAmt")));
    const double fullReduction = num(bill, "FullReduAmt");
    replaceField(QStringLiteral("#{满额减}"), fullReduction > 0 ? formatMoney(fullReduction) : QString());

    // The whole-bill reduction comes as a number or as formatted text, depending on the writer.
    const QString favField = sale ? QStringLiteral("#{整单优惠}") : QStringLiteral("#{整单减退}");
    const QJsonValue fav = bill.value(QStringLiteral("FavAmt"));
    const double favNumber = fav.toDouble();
    const double favText = fav.toString().toDouble();
    if (favNumber != 0 || favText > 0) {
        replaceField(favField, formatMoney(favText > 0 ? favText : favNumber));
        replaceField(QStringLiteral("#{整单折扣}"), QString());
    } else {
        replaceField(QStringLiteral("#{整单折扣}"), formatPercent(num(bill, "DiscountRate")));
        replaceField(favField, QString());
    }

    replaceField(QStringLiteral("#{零头处理}"),
                 bill.value(QStringLiteral("IsFraction")).toInt() == 1 ? formatMoney(num(bill, "FractionAmt"))
                                                                       : QString());
    replaceField(sale ? QStringLiteral("#{应收}") : QStringLiteral("#{应退}"), formatMoney(num(bill, "FAReceAmt")));

    const double change = qMax(0.0, num(bill, "GivechangeAmt"));
    const QString payType = text(bill, "payType");
    const QString prefix = sale ? QStringLiteral("#{实收(") : QStringLiteral("#{实退(");
    const struct {
        QChar digit;
        const char *tender;
        double amount;
    } tenders[] = {{QLatin1Char('1'), "现金", num(bill, "CashAmt") + change},
                   {QLatin1Char('2'), "银联卡", num(bill, "BankAmt")},
                   {QLatin1Char('3'), "储值卡", num(bill, "PreAmt")},
                   {QLatin1Char('4'), "支付宝", num(bill, "AlipayAmt")},
                   {QLatin1Char('5'), "微信", num(bill, "WeChatAmt")}};
    for (const auto &t : tenders)
        replaceField(prefix + QString::fromUtf8(t.tender) + QStringLiteral(")}"),
                     payType.contains(t.digit) ? formatMoney(t.amount) : QString());
    replaceField(QStringLiteral("#{找零}"), formatMoney(change));
}

void Print::fillItemRows(Receipt kind)
{
    const bool sale = kind == Receipt::Sale;
    const QStringList blocks = regexCaptureAll(content, QStringLiteral("<item>.*</item>"));
    if (blocks.isEmpty())
        return;
    const QString block = blocks.first();
    static const QStringList itemFields{QStringLiteral("#{商品名称}"), QStringLiteral("#{条形码}"),
                                        QStringLiteral("#{单价}"),     QStringLiteral("#{折扣}"),
                                        QStringLiteral("#{数量}"),     QStringLiteral("#{小计}"),
                                        QStringLiteral("#{折后价}")};

    // Placeholder-only lines lose their spaces: their columns come from the value widths.
    QStringList parts = block.split(CRLF);
    for (QString &part : parts) {
        QString probe = part;
        for (const QString &field : itemFields)
            probe.replace(field, QStringLiteral(" "));
        if (probe.trimmed().isEmpty())
            part.remove(QLatin1Char(' '));
    }
    const QString rowTemplate = parts.join(CRLF);

    const bool narrow = printSet.value(QStringLiteral("WidthType")).toInt() == 1;
    const int nameColumn = sale ? (narrow ? 10 : 16) : 10;
    const int wrapAfter = narrow ? 10 : 16;
    const int wrapIndent = sale ? (narrow ? 12 : 16) : (narrow ? 10 : 16);

    QString rows;
    const QJsonArray lines = currentBill.value(QStringLiteral("ProductList")).toArray();
    for (const QJsonValue &value : lines) {
        const QJsonObject line = value.toObject();
        QString name = text(line, "ProductName");
        if (!text(line, "UnitName1").isEmpty())
            name += QLatin1Char('(') + text(line, "UnitName1") + QLatin1Char(')');
        const QString gift = QStringLiteral("【赠品】");
        const bool isGift = text(line, "SaleRemark").contains(gift)
                            || (sale && text(line, "ProductRemark").contains(gift));
        if (isGift)
            name = QStringLiteral("(赠品)") + name;
        name = padTo(name, nameColumn);
        if (textWidth(name) > wrapAfter)
            name += CRLF + QString(wrapIndent, QLatin1Char(' '));

        const QStringList values{
            name,
            text(line, "BarCode"),
            padAmount(formatMoney(num(line, sale ? "SalePrice" : "ReturnPrice"))),
            padTo(formatPercent(num(line, "DiscountRate")), 9),
            padTo(formatCount(num(line, sale ? "SaleCount" : "ReturnCount")), 4),
            padAmount(formatMoney(num(line, sale ? "SaleAmt" : "ReturnAmt"))),
            padAmount(formatMoney(num(line, "DiscountPrice"))),
        };
        QString row = rowTemplate;
        for (int i = 0; i < itemFields.size(); ++i)
            row.replace(itemFields.at(i), values.at(i));
        rows += row;
    }
    rows.remove(QStringLiteral("<item>")).remove(QStringLiteral("</item>"));
    content.replace(block, rows);
}

// ---- top-up, coupon and shift ----

void Print::fillClientPayTemplate()
{
    conditionalBlocks = regexCaptureAll(content, IfNotNullPattern);
    fillClientPayHeader();
    removeEmptyLines();
}

void Print::fillClientPayHeader()
{
    const QJsonObject &bill = currentBill;
    replaceField(QStringLiteral("#{商户名称}"), AppProperty::userLoginInfo->ContactName);
    fillTitlesAndCashier();
    replaceField(QStringLiteral("#{单号}"), text(bill, "ReceiveNo"));
    const QString created = text(bill, "CreateDate");
    replaceField(QStringLiteral("#{下单时间}"), dateText(created, QStringLiteral("HH:mm:ss")));
    replaceField(QStringLiteral("#{下单日期}"), dateText(created, QStringLiteral("yyyy-MM-dd")));
    replaceField(QStringLiteral("#{下单日期时间}"), dateText(created, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    replaceField(QStringLiteral("#{会员卡号}"), text(bill, "ClientCode"));
    replaceField(QStringLiteral("#{项目类型}"), QStringLiteral("会员储值"));
    replaceField(QStringLiteral("#{会员姓名}"), text(bill, "ClientName"));
    replaceField(QStringLiteral("#{储值金额}"), formatMoney(num(bill, "AmtCurReceive")));
    replaceField(QStringLiteral("#{赠送金额}"), formatMoney(num(bill, "FavAmt")));
    replaceField(QStringLiteral("#{结算账户}"), text(bill, "AccountName"));
    if (bill.value(QStringLiteral("AccountPending")).toBool()) {
        // Kept unbooked: the account after it is the office's to say once it books it.
        replaceField(QStringLiteral("#{实时余额}"), QStringLiteral("上传后更新"));
        replaceField(QStringLiteral("#{实时欠款}"), QString());
    } else if (num(bill, "RemainAmt") > 0) {
        replaceField(QStringLiteral("#{实时余额}"), formatMoney(num(bill, "RemainAmt")));
        replaceField(QStringLiteral("#{实时欠款}"), QString());
    } else {
        replaceField(QStringLiteral("#{实时余额}"), QString());
        replaceField(QStringLiteral("#{实时欠款}"), formatMoney(num(bill, "RemainArrears")));
    }
}

void Print::fillCouponTemplate()
{
    conditionalBlocks = regexCaptureAll(content, IfNotNullPattern);
    fillCouponHeader();
    removeEmptyLines();
}

void Print::fillCouponHeader()
{
    const QJsonObject &bill = currentBill;
    replaceField(QStringLiteral("#{商户名称}"), AppProperty::userLoginInfo->ContactName);
    fillTitlesAndCashier();
    replaceField(QStringLiteral("#{促销活动名称}"), text(bill, "ActivityName"));
    replaceField(QStringLiteral("#{开始时间}"), text(bill, "BeginDate"));
    replaceField(QStringLiteral("#{结束时间}"), text(bill, "EndDate"));
    replaceField(QStringLiteral("#{活动券码}"), text(bill, "CouponCode"));
    replaceField(QStringLiteral("#{活动详情}"), text(bill, "CouponDesc"));
}

void Print::fillShiftTemplate()
{
    content = withUnreadBills(content, currentBill.value(QStringLiteral("UnreadBills")).toArray());
    conditionalBlocks = regexCaptureAll(content, IfNotNullPattern);
    fillShiftHeader();
    removeEmptyLines();
}

void Print::fillShiftHeader()
{
    const QJsonObject &bill = currentBill;
    fillTitlesAndCashier();
    const QString period = QStringLiteral("MM-dd hh:mm");
    replaceField(QStringLiteral("#{交班时间}"), dateText(text(bill, "Begin"), period) + QStringLiteral("至")
                                                 + dateText(text(bill, "End"), period));
    const struct {
        const char *field;
        const char *key;
    } amounts[] = {{"#{收银合计}", "TotalAmt"},        {"#{现金}", "Cash"},
                   {"#{银联卡}", "Bank"},              {"#{储值卡}", "Value"},
                   {"#{支付宝}", "Alipay"},            {"#{微信}", "Wechat"},
                   {"#{储值金额}", "Save"},            {"#{储值赠送}", "Gift"},
                   {"#{现金(储值金额)}", "CashSave"},   {"#{银联卡(储值金额)}", "BankSave"},
                   {"#{支付宝(储值金额)}", "AlipaySave"}, {"#{微信(储值金额)}", "WechatSave"},
                   {"#{总现金}", "TotalCash"}};
    for (const auto &a : amounts)
        replaceField(QString::fromUtf8(a.field), text(bill, a.key));
}
