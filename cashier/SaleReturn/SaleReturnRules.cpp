#include "SaleReturn/SaleReturnRules.h"

#include "AppProperty.h"
#include "Common.h"
#include "MoneyRules/CheckoutMath.h"
#include "ReplyNumber.h"

#include <QtMath>

namespace SaleReturnRules {

QString moneyText(double value)
{
    return Common::formatNumber(value);
}

QString countText(double value)
{
    return Common::formatNumberByDigit(value, AppProperty::CountPlace);
}

double readNumber(const QString &text)
{
    return CheckoutMath::readNumber(text);
}

bool aboveReturnable(double count, double returnable)
{
    if (countText(returnable) == countText(-1))
        return false;
    return readNumber(countText(count)) > readNumber(countText(returnable));
}

QString lineProblem(const LineCells &cells)
{
    if (cells.count.isEmpty())
        return QStringLiteral("数量不能为空");
    if (cells.amount.isEmpty())
        return QStringLiteral("金额不能为空");
    if (cells.price.isEmpty())
        return QStringLiteral("单价不能为空");
    const double count = readNumber(cells.count);
    if (!(count > 0) || count >= 1000000000.0)
        return QStringLiteral("数量必须大于0小于10亿");
    if (aboveReturnable(count, readNumber(cells.returnable)))
        return QStringLiteral("退货数量大于未退货数量");
    return QString();
}

QString freeLineDiscount(double afterPrice, double salePrice)
{
    if (salePrice == 0)
        return Common::formatNumberByDigit(100, 2);
    return Common::formatNumberByDigit(afterPrice / salePrice * 100, 2);
}

QString cappedRate(const QString &text)
{
    return readNumber(text) > 100 ? QStringLiteral("100") : text;
}

BillDiscount billDiscount(int type, const QString &boxText, double total)
{
    BillDiscount d;
    d.amountEntry = type == 1;
    if (d.amountEntry) {
        d.favAmount = readNumber(boxText);
        d.discountAmt = total - d.favAmount;
        d.rate = 100;
        return d;
    }
    d.rate = boxText.trimmed().isEmpty() ? 100.0 : qMin(100.0, readNumber(boxText));
    d.favAmount = CheckoutMath::money(total * (100 - d.rate) / 100);
    d.discountAmt = total * d.rate / 100;
    return d;
}

double refundDue(int type, const QString &boxText, double total, double fullReduction)
{
    return billDiscount(type, boxText, total).discountAmt - fullReduction;
}

void writeDiscountKeys(const BillDiscount &d, QJsonObject *bill)
{
    bill->remove(QStringLiteral("FavAmt"));
    bill->remove(QStringLiteral("DiscountRate"));
    bill->insert(QStringLiteral("DiscountAmt"), d.discountAmt);
    if (!d.amountEntry) {
        bill->insert(QStringLiteral("DiscountRate"), d.rate);
        return;
    }
    if (CheckoutMath::money(d.favAmount) == 0)
        bill->insert(QStringLiteral("DiscountRate"), 100);
    else
        bill->insert(QStringLiteral("FavAmt"), moneyText(d.favAmount));
}

int spreadDiscount(QVector<SpreadLine> &lines, double favAmount, double total, double discountAmt)
{
    using CheckoutMath::money;
    int marked = -1;
    double afterTotal = 0;
    for (int i = 0; i < lines.size(); ++i) {
        SpreadLine &l = lines[i];
        const double share = total == 0 ? 0.0 : l.returnAmt / total * favAmount;
        l.afterPrice = l.returnCount == 0 ? 0.0 : money((l.returnAmt - share) / l.returnCount);
        l.afterAmt = money(l.afterPrice * l.returnCount);
        l.discountAmt = money((l.returnPrice - l.afterPrice) * l.returnCount);
        afterTotal += l.afterAmt;
        if (marked < 0 || l.afterAmt > lines.at(marked).afterAmt)
            marked = i;
    }
    if (marked < 0)
        return -1;
    SpreadLine &m = lines[marked];
    const double remainder = discountAmt - afterTotal;
    m.afterAmt = money(m.afterAmt + remainder);
    m.afterPrice = m.returnCount == 0 ? 0.0 : money(m.afterAmt / m.returnCount);
    m.discountAmt = money((m.returnPrice - m.afterPrice) * m.returnCount);
    return marked;
}

void setAfterAmounts(QVector<SpreadLine> &lines, const QVector<double> &afterAmts)
{
    using CheckoutMath::money;
    for (int i = 0; i < lines.size() && i < afterAmts.size(); ++i) {
        SpreadLine &l = lines[i];
        l.afterAmt = money(afterAmts.at(i));
        l.afterPrice = l.returnCount == 0 ? 0.0 : money(l.afterAmt / l.returnCount);
        l.discountAmt = money((l.returnPrice - l.afterPrice) * l.returnCount);
    }
}

QHash<QString, SoldLine> soldLines(const QJsonArray &productList, double favAmt, double fullReduAmt)
{
    const auto number = [](const QJsonObject &line, const char *key) {
        return ReplyNumber::read(line.value(QLatin1String(key)), ReplyNumber::AnySign).value_or(0.0);
    };
    // A line's amount as sold; a bill read without it has it as 0.
    const auto amount = [&](const QJsonObject &line) {
        const double saleAmt = number(line, "SaleAmt");
        return saleAmt > 0 ? saleAmt : CheckoutMath::money(number(line, "SaleCount") * number(line, "DiscountPrice"));
    };
    double all = 0, favoured = 0;
    for (const QJsonValue &v : productList) {
        const QJsonObject line = v.toObject();
        all += amount(line);
        if (number(line, "FavType") == 5)
            favoured += amount(line);
    }
    QHash<QString, SoldLine> sold;
    for (const QJsonValue &v : productList) {
        const QJsonObject line = v.toObject();
        SoldLine s;
        s.saleCount = number(line, "SaleCount");
        s.price = number(line, "DiscountPrice");
        const double a = amount(line);
        const std::optional<double> taken = ReplyNumber::read(line.value(QStringLiteral("AfterAmt")));
        // A line never took more than it was sold for: a figure that says so is not used.
        if (taken && CheckoutMath::money(*taken) <= CheckoutMath::money(a)) {
            s.took = *taken;
        } else {
            double share = all > 0 ? favAmt * a / all : 0.0;
            if (number(line, "FavType") == 5 && favoured > 0)
                share += fullReduAmt * a / favoured;
            s.took = qMax(0.0, CheckoutMath::money(a - share));
        }
        const QJsonValue id = line.value(QStringLiteral("Id"));
        sold.insert(id.isDouble() ? QString::number(id.toDouble(), 'g', 15) : id.toString(), s);
    }
    return sold;
}

double tookByReturn(const SoldLine &sold, double count, double subtotal)
{
    using CheckoutMath::money;
    const double soldAmount = money(sold.saleCount * sold.price);
    if (!(soldAmount > 0) || !(sold.took > 0) || !(subtotal > 0))
        return 0.0;
    if (countText(count) == countText(sold.saleCount) && money(subtotal) >= soldAmount)
        return money(sold.took);
    const double part = qMin(1.0, subtotal / soldAmount);
    return qFloor(sold.took * part * 100 + 1e-6) / 100.0;
}

double discountForTook(double total, double took, double billTook, double fullReduction)
{
    const double refund = qMin(took, billTook);
    return qMax(0.0, CheckoutMath::money(total - refund - fullReduction));
}

int returnPoints(double qualifying, double rule, const BillDiscount &d, double total)
{
    double s = qualifying;
    if (d.amountEntry)
        s = total == 0 ? 0.0 : s - s / total * d.favAmount;
    else
        s = d.rate * s / 100;
    if (!(s > 0) || !(rule > 0))
        return 0;
    return int(qFloor(s / rule + 1e-9));
}

QString payTypeDigits(bool valueCard, bool cash, bool bank)
{
    // A refund goes out by no mobile payment.
    return CheckoutMath::payTypeDigits(cash, bank, valueCard, false, false);
}

namespace {

// A chain till's preset: the bill's stored value comes back as cash.
Preset chainPreset(const QJsonObject &request, double receivable)
{
    Preset p;
    const auto amount = [&](const char *key) { return request.value(QLatin1String(key)).toDouble(); };
    const auto used = [&](const char *key) { return !request.value(QLatin1String(key)).toString().trimmed().isEmpty(); };
    const bool relate = request.value(QStringLiteral("isRelate")).toBool();
    const bool whole = relate && request.value(QStringLiteral("AllBillReturn")).toBool();
    const bool cash = relate && (used("CashAccountId") || used("PreAccountId"));
    const bool bank = relate && used("BankAccountId");
    const double paidInCash = (used("CashAccountId") ? amount("CashAmt") : 0.0)
        + (used("PreAccountId") ? amount("PreAmt") : 0.0);
    const QString cashTitle = CheckoutMath::tenderTitle(CheckoutMath::Cash);
    const QString bankTitle = CheckoutMath::tenderTitle(CheckoutMath::BankCard);
    if (cash && bank) {
        p.groupPay = true;
        p.cash = p.bank = true;
        p.row2Shown = true;
        p.title1 = cashTitle;
        p.title2 = bankTitle;
        p.row1 = whole ? paidInCash : qMin(receivable, paidInCash);
        p.row2 = whole ? amount("BankAmt") : receivable - p.row1;
    } else if (bank) {
        p.bank = true;
        p.row1Shown = false;
        p.row2Shown = true;
        p.title2 = bankTitle;
        p.row2 = whole ? amount("BankAmt") : receivable;
    } else {
        p.cash = true;
        p.title1 = cashTitle;
        p.row1 = whole && cash ? paidInCash : receivable;
    }
    return p;
}

} // namespace

Preset presetTenders(const QJsonObject &request, double receivable, bool isClient, int isMemberStore, bool chain)
{
    if (chain)
        return chainPreset(request, receivable);
    Preset p;
    const auto amount = [&](const char *key) { return request.value(QLatin1String(key)).toDouble(); };
    const QString cashId = request.value(QStringLiteral("CashAccountId")).toString();
    const QString bankId = request.value(QStringLiteral("BankAccountId")).toString();
    const QString preId = request.value(QStringLiteral("PreAccountId")).toString();
    const int used = int(!cashId.trimmed().isEmpty()) + int(!bankId.trimmed().isEmpty())
        + int(!preId.trimmed().isEmpty());
    const bool whole = request.value(QStringLiteral("isRelate")).toBool()
        && request.value(QStringLiteral("AllBillReturn")).toBool() && used < 3;
    // The tenders are told apart by the ids that are there, never by how long they are
    // together: an id of another length must not send a refund to another tender.
    if (whole && used <= 1) {
        if (!preId.isEmpty()) {
            p.valueCard = true;
            p.title1 = CheckoutMath::tenderTitle(CheckoutMath::ValueCard);
            p.row1 = amount("PreAmt");
        } else if (!bankId.isEmpty()) {
            p.bank = true;
            p.row1Shown = false;
            p.row2Shown = true;
            p.title2 = CheckoutMath::tenderTitle(CheckoutMath::BankCard);
            p.row2 = amount("BankAmt");
        } else {
            p.cash = true;
            p.title1 = CheckoutMath::tenderTitle(CheckoutMath::Cash);
            p.row1 = amount("CashAmt");
        }
        return p;
    }
    if (whole) {
        p.groupPay = true;
        p.row2Shown = true;
        if (!cashId.isEmpty() && !bankId.isEmpty()) {
            p.cash = p.bank = true;
            p.title1 = CheckoutMath::tenderTitle(CheckoutMath::Cash);
            p.title2 = CheckoutMath::tenderTitle(CheckoutMath::BankCard);
            p.row1 = amount("CashAmt");
            p.row2 = amount("BankAmt");
        } else if (!cashId.isEmpty() && !preId.isEmpty()) {
            p.cash = p.valueCard = true;
            p.title1 = CheckoutMath::tenderTitle(CheckoutMath::ValueCard);
            p.title2 = CheckoutMath::tenderTitle(CheckoutMath::Cash);
            p.row1 = amount("PreAmt");
            p.row2 = amount("CashAmt");
        } else {
            p.bank = p.valueCard = true;
            p.title1 = CheckoutMath::tenderTitle(CheckoutMath::ValueCard);
            p.title2 = CheckoutMath::tenderTitle(CheckoutMath::BankCard);
            p.row1 = amount("PreAmt");
            p.row2 = amount("BankAmt");
        }
        return p;
    }
    if (isClient && isMemberStore == 1) {
        p.valueCard = true;
        p.title1 = CheckoutMath::tenderTitle(CheckoutMath::ValueCard);
    } else {
        p.cash = true;
        p.title1 = CheckoutMath::tenderTitle(CheckoutMath::Cash);
    }
    p.row1 = receivable;
    return p;
}

QString shortfallRefusal(double due, double actual, int allowMemberArrears, const QString &clientId, bool online,
                         double balance)
{
    if (!(CheckoutMath::money(due) > CheckoutMath::money(actual)))
        return QString();
    if (allowMemberArrears == 0 || clientId.trimmed().isEmpty())
        return QStringLiteral("【提醒内容】实退金额小于应退金额，不允许结算。");
    if (!online)
        return QStringLiteral("【提醒内容】网络异常时，实退金额不能小于应退金额。");
    if (balance < 0 && CheckoutMath::money(due - actual + balance) > 0)
        return QStringLiteral("【提醒内容】该客户的应收欠款将出现负值的情况，不能结算。");
    return QString();
}

QString overRefundRefusal(double row1, double row2, double due)
{
    if (!CheckoutMath::overpayRefused(row1, row2, due))
        return QString();
    return QStringLiteral("【提醒内容】实退金额 %1 元超出应退金额 %2 元过多，不能结算，请检查后重新输入。")
        .arg(moneyText(row1 + row2), moneyText(due));
}

QString quickAmount(const QString &fieldText, int n)
{
    return CheckoutMath::quickAmount(fieldText, n, CheckoutMath::QuickBase::Shown);
}

QJsonObject refundRecord(const RefundInputs &in)
{
    using namespace CheckoutMath;
    const Tendered t = tendered(in.row1, in.row2, in.due, in.ticked);
    const double change = t.change > 0 ? t.change : 0.0;
    QJsonObject r;
    r.insert(QStringLiteral("payType"), t.payType);
    if (t.has(ValueCard)) {
        r.insert(QStringLiteral("PreAmt"), t.amount(ValueCard));
        r.insert(QStringLiteral("RemainPreAmt"), in.balance);
    }
    r.insert(QStringLiteral("ClientRemainAmt"), in.balance);
    r.insert(QStringLiteral("CashAmt"), money(t.amount(Cash) - (t.has(Cash) ? change : 0.0)));
    r.insert(QStringLiteral("BankAmt"), t.amount(BankCard));
    r.insert(QStringLiteral("GivechangeAmt"), t.change);
    r.insert(QStringLiteral("FractionAmt"), in.fractionAmt);
    r.insert(QStringLiteral("FAReceAmt"), in.due);
    r.insert(QStringLiteral("IsPrint"), in.isPrint);
    r.insert(QStringLiteral("PrintSet"), in.printSet);
    r.insert(QStringLiteral("ReceAmt"), money(t.total - change));
    return r;
}

} // namespace SaleReturnRules
