#include "SaleReturn/SaleReturnRules.h"
#include "DocumentRules.h"

#include "AppProperty.h"
#include "Common.h"
#include "MoneyRules/CheckoutMath.h"
#include "MoneyRules/JsonNumber.h"
#include "ReplyNumber.h"

#include <QtMath>
#include <algorithm>
#include <numeric>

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

DiscountBox billBox(int type, double figure)
{
    DiscountBox box;
    box.billType = type;
    box.billFigure = figure;
    return box;
}

double figureAgainst(int type, const DiscountBox &box)
{
    if (type == box.billType)
        return box.billFigure;
    return type == 1 ? 0.0 : 100.0;
}

std::optional<double> typedValue(int type, const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const double value = readNumber(text);
    return type == 1 ? value : qMin(100.0, value);
}

double boxValue(int type, const DiscountBox &box)
{
    return box.own ? *box.own : figureAgainst(type, box);
}

BillDiscount billDiscount(int type, const DiscountBox &box, double total)
{
    BillDiscount d;
    d.amountEntry = type == 1;
    if (d.amountEntry) {
        d.favAmount = boxValue(type, box);
        d.discountAmt = total - d.favAmount;
        d.rate = 100;
        return d;
    }
    d.rate = qMin(100.0, boxValue(type, box));
    d.favAmount = CheckoutMath::money(total * (100 - d.rate) / 100);
    d.discountAmt = total * d.rate / 100;
    return d;
}

BillDiscount discountGiving(const BillDiscount &discount, double total, double refund, double fullReduction)
{
    using CheckoutMath::money;
    BillDiscount d = discount;
    d.discountAmt = money(refund + fullReduction);
    if (d.amountEntry)
        d.favAmount = qMax(0.0, money(total - d.discountAmt));
    return d;
}

double refundUnderBox(int type, const DiscountBox &box, double linesTook, double left)
{
    if (!box.own)
        return partRefund(linesTook, linesTook, left);
    const double against = figureAgainst(type, box);
    if (type != 1)
        return partRefund(ownRateRefund(linesTook, *box.own, against), linesTook, left);
    const double due = ownAmountRefund(linesTook, *box.own, against);
    return due < 0 ? due : partRefund(due, linesTook, left);
}

double refundDue(int type, const DiscountBox &box, double total, double fullReduction)
{
    return billDiscount(type, box, total).discountAmt - fullReduction;
}

void writeDiscountKeys(const BillDiscount &d, QJsonObject *bill)
{
    bill->remove(QStringLiteral("FavAmt"));
    bill->remove(QStringLiteral("DiscountRate"));
    // Whole cents, as the refund beside it.
    bill->insert(QStringLiteral("DiscountAmt"), CheckoutMath::money(d.discountAmt));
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

QHash<QString, SoldLine> soldLines(const QJsonArray &productList, double billTook, double fullReduAmt)
{
    using CheckoutMath::money;
    using CheckoutMath::moneyCents;
    const auto number = [](const QJsonObject &line, const char *key) {
        return ReplyNumber::read(line.value(QLatin1String(key)), ReplyNumber::AnySign).value_or(0.0);
    };
    // A line's amount as sold; a bill read without it has it as 0.
    const auto amount = [&](const QJsonObject &line) {
        const double saleAmt = number(line, "SaleAmt");
        return saleAmt > 0 ? saleAmt : money(number(line, "SaleCount") * number(line, "DiscountPrice"));
    };
    double all = 0, favoured = 0;
    for (const QJsonValue &v : productList) {
        const QJsonObject line = v.toObject();
        all += amount(line);
        if (number(line, "FavType") == 5)
            favoured += amount(line);
    }
    // What the bill took off its lines' amounts beside the full reduction: its discount (a
    // rate or an amount), spread by amount.
    const double favAmt = qMax(0.0, all - fullReduAmt - billTook);
    QVector<QString> keys;
    QVector<SoldLine> lines;
    QVector<qint64> took;
    qint64 tookSum = 0;
    bool worked = false;
    for (const QJsonValue &v : productList) {
        const QJsonObject line = v.toObject();
        SoldLine s;
        s.saleCount = number(line, "SaleCount");
        if (line.contains(QStringLiteral("NoReturnCount")))
            s.returnedBefore = qMax(0.0, s.saleCount - number(line, "NoReturnCount"));
        s.price = number(line, "DiscountPrice");
        s.subtotal = qMax(0.0, number(line, "SaleAmt"));
        s.earnsPoints = number(line, "PointRule") > 0;
        if (const std::optional<double> back = ReplyNumber::read(line.value(QStringLiteral("RefundedAmt")))) {
            s.refundedKnown = true;
            s.refunded = money(qMax(0.0, *back));
        }
        const std::optional<double> taken = ReplyNumber::read(line.value(QStringLiteral("AfterAmt")));
        if (taken && *taken >= 0) {
            s.took = money(*taken);
        } else {
            const double a = amount(line);
            double share = all > 0 ? favAmt * a / all : 0.0;
            if (number(line, "FavType") == 5 && favoured > 0)
                share += fullReduAmt * a / favoured;
            s.took = qMax(0.0, money(a - share));
            worked = true;
        }
        const QJsonValue id = line.value(QStringLiteral("Id"));
        keys.append(id.isDouble() ? QString::number(id.toDouble(), 'g', 15) : id.toString());
        lines.append(s);
        took.append(moneyCents(s.took));
        tookSum += took.last();
    }
    // Lines that do not add up to what the bill took share it, as the sale does now. Lines
    // that all say what they took and come to less (an old bill the store's rounding raised)
    // keep their figures: the back office holds each line to what it says it took.
    const qint64 billCents = moneyCents(billTook);
    if (billTook > 0 && tookSum != billCents && (worked || tookSum > billCents)) {
        const QVector<qint64> shares = CheckoutMath::shareCents(took, billCents);
        for (int i = 0; i < lines.size(); ++i)
            lines[i].took = shares.at(i) / 100.0;
    }
    QHash<QString, SoldLine> sold;
    for (int i = 0; i < lines.size(); ++i)
        sold.insert(keys.at(i), lines.at(i));
    return sold;
}

double billTook(const QJsonObject &bill)
{
    using CheckoutMath::money;
    const auto number = [](const QJsonObject &o, const char *key) {
        return ReplyNumber::read(o.value(QLatin1String(key)), ReplyNumber::AnySign).value_or(0.0);
    };
    const double due = number(bill, "FAReceAmt");
    if (due > 0)
        return money(due);
    double tenders = 0;
    for (const char *key : {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"})
        tenders += number(bill, key);
    if (tenders > 0)
        return money(tenders);
    double amount = 0;
    for (const QJsonValue &v : bill.value(QStringLiteral("ProductList")).toArray()) {
        const QJsonObject line = v.toObject();
        amount += money(number(line, "SaleCount") * number(line, "DiscountPrice"));
    }
    const double favAmt = number(bill, "FavAmt");
    const double rate = bill.contains(QStringLiteral("DiscountRate")) ? number(bill, "DiscountRate") : 100.0;
    const double afterDiscount = favAmt > 0 ? amount - favAmt : money(amount * rate / 100);
    return qMax(0.0, money(afterDiscount - number(bill, "FullReduAmt")));
}

double billOwed(const QJsonObject &bill)
{
    using CheckoutMath::money;
    const auto read = [&](const char *key) {
        return ReplyNumber::read(bill.value(QLatin1String(key)), ReplyNumber::AnySign);
    };
    const double due = read("FAReceAmt").value_or(0.0);
    if (const std::optional<double> handed = read("ReceAmt"))
        return qMax(0.0, money(due - *handed));
    return qMax(0.0, money(-read("GivechangeAmt").value_or(0.0)));
}

SoldBill soldBill(const QJsonObject &detail)
{
    const auto number = [&](const char *key) {
        return ReplyNumber::read(detail.value(QLatin1String(key)), ReplyNumber::AnySign).value_or(0.0);
    };
    SoldBill b;
    b.took = billTook(detail);
    b.owed = billOwed(detail);
    if (detail.contains(QStringLiteral("TotalPoints")))
        b.points = qMax(0.0, number("TotalPoints"));
    b.refundedKnown = detail.contains(QStringLiteral("RefundedCashAmt"))
        && detail.contains(QStringLiteral("RefundedBankAmt")) && detail.contains(QStringLiteral("RefundedPreAmt"));
    if (b.refundedKnown) {
        b.refundedCash = CheckoutMath::money(qMax(0.0, number("RefundedCashAmt")));
        b.refundedBank = CheckoutMath::money(qMax(0.0, number("RefundedBankAmt")));
        b.refundedPre = CheckoutMath::money(qMax(0.0, number("RefundedPreAmt")));
    }
    if (detail.contains(QStringLiteral("RefundedOwedAmt")))
        b.refundedOwed = CheckoutMath::money(qMax(0.0, number("RefundedOwedAmt")));
    b.cashAccount = detail.value(QStringLiteral("CashAccountId")).toString().trimmed();
    b.bankAccount = detail.value(QStringLiteral("BankAccountId")).toString().trimmed();
    b.preAccount = detail.value(QStringLiteral("PreAccountId")).toString().trimmed();
    return b;
}

QJsonObject returnAccounts(const QString &payType, const SoldBill &bill)
{
    return QJsonObject{
        {QStringLiteral("CashAccountId"), payType.contains(QLatin1Char('1')) ? bill.cashAccount : QString()},
        {QStringLiteral("BankAccountId"), payType.contains(QLatin1Char('2')) ? bill.bankAccount : QString()},
        {QStringLiteral("PreAccountId"), payType.contains(QLatin1Char('3')) ? bill.preAccount : QString()}};
}

double tookBefore(const QHash<QString, SoldLine> &lines)
{
    double before = 0;
    for (const SoldLine &l : lines)
        before += l.refundedKnown ? l.refunded : tookByFirst(l, l.returnedBefore);
    return CheckoutMath::money(before);
}

double billLeft(const SoldBill &bill, const QHash<QString, SoldLine> &lines)
{
    using CheckoutMath::money;
    const double gone =
        bill.refundedKnown ? money(bill.refundedCash + bill.refundedBank + bill.refundedPre) : tookBefore(lines);
    return qMax(0.0, money(bill.took - gone));
}

double partRefund(double due, double linesTook, double left)
{
    return qMax(0.0, qMin(refundAgainstBill(due, linesTook), CheckoutMath::money(left)));
}

double ownAmountRefund(double linesTook, double amount, double shownAmount)
{
    using CheckoutMath::money;
    return money(money(linesTook) - (money(amount) - money(shownAmount)));
}

double ownRateRefund(double linesTook, double rate, double soldRate)
{
    if (!(soldRate > 0))
        return CheckoutMath::money(linesTook);
    return CheckoutMath::money(linesTook * qMax(0.0, rate) / soldRate);
}

int pointsByFirst(const QHash<QString, SoldLine> &lines, double billPoints, const QHash<QString, double> &returned)
{
    if (!(billPoints > 0))
        return 0;
    double all = 0, back = 0;
    bool any = false, whole = true;
    for (auto it = lines.constBegin(); it != lines.constEnd(); ++it) {
        if (!it->earnsPoints)
            continue;
        any = true;
        const double q = returned.value(it.key(), 0.0);
        all += it->took;
        back += tookByFirst(*it, q);
        if (readNumber(countText(q)) < readNumber(countText(it->saleCount)))
            whole = false;
    }
    const int points = int(qFloor(billPoints + 1e-9));
    if (!any)
        return 0;
    if (whole)
        return points;
    if (!(all > 0))
        return 0;
    return qBound(0, int(qFloor(points * back / all + 1e-9)), points);
}

int partPoints(const QHash<QString, SoldLine> &lines, double billPoints, const QHash<QString, double> &counts)
{
    QHash<QString, double> before, after;
    for (auto it = lines.constBegin(); it != lines.constEnd(); ++it) {
        before.insert(it.key(), it->returnedBefore);
        after.insert(it.key(), it->returnedBefore + counts.value(it.key(), 0.0));
    }
    return qMax(0, pointsByFirst(lines, billPoints, after) - pointsByFirst(lines, billPoints, before));
}

namespace {

// The share of amount that the first q of saleCount take: to the nearest cent, all of it for
// the whole line. Nearest, not below: every part then stays within half a cent of its count
// at the line's own price, which is all a back office can hold a part to on a bill whose
// lines do not say what they took (below, the first kilogram of 1.234 kg at 9.80 took 9.79
// and left 2.30 for the last 0.234 kg, refused as more than it sold for).
double shareByFirst(double amount, double saleCount, double q)
{
    using CheckoutMath::money;
    if (!(amount > 0) || !(q > 0) || !(saleCount > 0))
        return 0.0;
    if (readNumber(countText(q)) >= readNumber(countText(saleCount)))
        return money(amount);
    return qMin(money(amount), qRound64(amount * q / saleCount * 100) / 100.0);
}

} // namespace

double tookByFirst(const SoldLine &sold, double q)
{
    return shareByFirst(sold.took, sold.saleCount, q);
}

double returnedPartSubtotal(const SoldLine &sold, double count, double afterPrice)
{
    using CheckoutMath::money;
    if (!(sold.subtotal > 0) || !(count > 0) || money(afterPrice) != money(sold.price))
        return money(count * afterPrice);
    return money(shareByFirst(sold.subtotal, sold.saleCount, sold.returnedBefore + count)
                 - shareByFirst(sold.subtotal, sold.saleCount, sold.returnedBefore));
}

double returnedPartTook(const SoldLine &sold, double count, double subtotal)
{
    using CheckoutMath::money;
    if (!(subtotal > 0) || !(count > 0))
        return 0.0;
    // The share of the pieces by count, the last piece's the rest of the line's take, so that
    // parts returned as sold add up to it. Never more than earlier returns left of the line;
    // never more than the share either, where an earlier return was priced lower: what the
    // cashier took off then stays taken off.
    double part = money(tookByFirst(sold, sold.returnedBefore + count) - tookByFirst(sold, sold.returnedBefore));
    if (sold.refundedKnown)
        part = qMin(part, qMax(0.0, money(sold.took - sold.refunded)));
    // What the part shows at the sold price: below it, the return was priced lower.
    const double listed = returnedPartSubtotal(sold, count, sold.price);
    if (!(listed > 0) || money(subtotal) >= listed)
        return part;
    // Returned at a lower price than sold: the take comes down with it, to the cent below.
    return qFloor(part * subtotal / listed * 100 + 1e-6) / 100.0;
}

double discountLeavingLinesTook(double total, double took, double billLeft, double fullReduction)
{
    const double refund = qMin(took, billLeft);
    return qMax(0.0, CheckoutMath::money(total - refund - fullReduction));
}

double refundAgainstBill(double due, double linesTook)
{
    return qMin(CheckoutMath::money(due), CheckoutMath::money(linesTook));
}

QVector<double> linesRefund(const QVector<double> &took, double refund)
{
    QVector<qint64> tookCents, backCents;
    qint64 all = 0;
    for (const double t : took) {
        tookCents.append(qMax<qint64>(0, qRound64(t * 100)));
        all += tookCents.last();
    }
    const qint64 refundCents = qMax<qint64>(0, qMin(all, qRound64(refund * 100)));
    qint64 given = 0;
    for (const qint64 t : tookCents) {
        backCents.append(all > 0 ? t * refundCents / all : 0);
        given += backCents.last();
    }
    // Shared down to the cent below, the shares fall short by fewer cents than there are
    // lines; they go to the lines that took most, each within what it took.
    QVector<int> order(took.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return tookCents.at(a) > tookCents.at(b); });
    // A cent at a time: the total room (what the lines took less their shares) is never
    // less than what is left to give.
    while (given < refundCents) {
        for (const int i : order) {
            if (given < refundCents && backCents.at(i) < tookCents.at(i)) {
                ++backCents[i];
                ++given;
            }
        }
    }
    QVector<double> back;
    for (const qint64 c : backCents)
        back.append(c / 100.0);
    return back;
}

QString notKeptText()
{
    return QStringLiteral("本次退货未能保留：本机存储无法写入（磁盘已满或只读）。本次退货仍留在屏幕上，"
                          "请处理存储后再次保留，或按空格键重新上传。");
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

int pointsTakenBack(int counted, double held)
{
    return held < 0 ? counted : int(DocumentRules::pointsTakenBack(counted, qRound64(held)));
}

int refundFraction(bool againstBill, int storeFraction)
{
    return againstBill ? 1 : storeFraction;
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

double accountAfterRefund(const QJsonObject &refund, bool member)
{
    using CheckoutMath::money;
    const double before = jsonNumber(refund, QStringLiteral("ClientRemainAmt"));
    const double storedValue = jsonNumber(refund, QStringLiteral("PreAmt"));
    if (!member)
        return money(before + storedValue);
    const double shortfall =
        money(jsonNumber(refund, QStringLiteral("FAReceAmt")) - jsonNumber(refund, QStringLiteral("ReceAmt")));
    return money(before + storedValue + (shortfall > 0 ? shortfall : 0.0));
}

double storedValueAfterRefund(const QJsonObject &refund, bool member)
{
    const double after = accountAfterRefund(refund, member);
    return after > 0 ? after : 0.0;
}

QString officeAwayText(const QString &cause)
{
    return QStringLiteral("无法连接后台，退货需要联网：") + cause;
}

} // namespace SaleReturnRules
