#include "SaleReturn/SaleReturnCheckOutRules.h"

#include "MoneyRules/CheckoutMath.h"

#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <numeric>

using CheckoutMath::money;
using SaleReturnRules::moneyText;

namespace RefundTenders {

namespace {
double number(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? CheckoutMath::readNumber(v.toString()) : v.toDouble();
}
} // namespace

Bill billOf(const QJsonObject &request)
{
    Bill b;
    b.paid = {number(request, "CashAmt"), number(request, "BankAmt"), number(request, "PreAmt")};
    b.owed = qMax(0.0, money(number(request, "OwedAmt")));
    b.took = request.contains(QLatin1String("BillTookAmt")) ? money(number(request, "BillTookAmt"))
                                                           : money(b.paid.total() + b.owed);
    b.left = request.contains(QLatin1String("BillLeftAmt")) ? money(number(request, "BillLeftAmt")) : b.took;
    b.refundedKnown = request.value(QLatin1String("RefundedKnown")).toBool();
    if (b.refundedKnown)
        b.refunded = {number(request, "RefundedCashAmt"), number(request, "RefundedBankAmt"),
                      number(request, "RefundedPreAmt")};
    // A back office that keeps what the earlier returns cleared of the debt says so; another
    // may not, and the debt is then taken to have been cleared first.
    b.refundedOwedKnown = request.contains(QLatin1String("RefundedOwedAmt"));
    if (b.refundedOwedKnown)
        b.refundedOwed = qMax(0.0, money(number(request, "RefundedOwedAmt")));
    b.owesKnown = request.contains(QLatin1String("Balance"));
    if (b.owesKnown)
        b.owes = qMax(0.0, money(-number(request, "Balance")));
    return b;
}

Amounts leftOfBill(const Amounts &paid, const Amounts &refunded, bool storedValue)
{
    Amounts left;
    left.bank = qMax(0.0, money(paid.bank - refunded.bank));
    if (storedValue) {
        // Cash and stored value are one pool where one of them went back through the other
        // (stored value refunded as cash at another time, or cash onto the member's card):
        // what one gave back beyond what it paid comes off the other.
        double cash = money(paid.cash - refunded.cash);
        double pre = money(paid.pre - refunded.pre);
        if (cash < 0) {
            pre = money(pre + cash);
            cash = 0;
        }
        if (pre < 0) {
            cash = money(cash + pre);
            pre = 0;
        }
        left.cash = qMax(0.0, cash);
        left.pre = qMax(0.0, pre);
    } else {
        left.cash = qMax(0.0, money(paid.cash + paid.pre - refunded.cash - refunded.pre));
    }
    return left;
}

QVector<double> sharesOfReturned(const QVector<double> &paid, double returned)
{
    QVector<qint64> paidCents;
    qint64 all = 0;
    for (const double p : paid) {
        paidCents.append(qMax<qint64>(0, qRound64(p * 100)));
        all += paidCents.last();
    }
    // The tenders that paid most are shared first: each takes its share, to the nearest cent,
    // of what the ones before it left, out of what it and the ones after it paid. Each share
    // so grows by a cent or not at all with every cent more returned, and so does what it
    // leaves to the others: no share ever shrinks, and all of a bill gives each its whole.
    QVector<int> order(paid.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return paidCents.at(a) > paidCents.at(b); });
    qint64 rest = qBound<qint64>(0, qRound64(returned * 100), all);
    QVector<double> shares(paid.size(), 0.0);
    for (const int i : order) {
        if (all <= 0)
            break;
        const qint64 share = (2 * rest * paidCents.at(i) + all) / (2 * all);
        shares[i] = share / 100.0;
        rest -= share;
        all -= paidCents.at(i);
    }
    return shares;
}

Limits limitsOf(const Bill &bill, double due, AccountBack back)
{
    Limits l;
    const bool storedValue = back == AccountBack::All;
    l.storedValuePaid = storedValue ? bill.paid.pre : 0.0;
    l.owed = bill.owed;
    // The account's part: the stored value where it goes back there, and what was owed.
    l.paid = {money(bill.paid.cash + (storedValue ? 0.0 : bill.paid.pre)), bill.paid.bank,
              money(l.storedValuePaid + l.owed)};
    // What the earlier returns put back onto the account.
    double accountBefore = 0;
    if (bill.refundedKnown) {
        l.left = leftOfBill(l.paid, bill.refunded, true);
        accountBefore = bill.refunded.pre;
    } else {
        l.shared = true;
        // The part of the bill this return takes: every tender its share of all that has come
        // back with it, less its share of what came back before (what it gave back then, as
        // the earlier parts were refunded so); the account's part is one share.
        const QVector<double> paid{l.paid.cash, l.paid.bank, l.paid.pre};
        const double all = money(l.paid.total());
        const double returnedBefore = qBound(0.0, money(all - bill.left), all);
        const QVector<double> before = sharesOfReturned(paid, returnedBefore);
        const QVector<double> after =
            sharesOfReturned(paid, money(returnedBefore + qMin(money(due), qMax(0.0, bill.left))));
        l.left = {money(after.at(0) - before.at(0)), money(after.at(1) - before.at(1)),
                  money(after.at(2) - before.at(2))};
        accountBefore = before.at(2);
    }
    // What went back onto the account cleared the debt first: all the back office says it
    // cleared, else as much of it as went back.
    const double clearedBefore = qMin(l.owed, bill.refundedOwedKnown ? bill.refundedOwed : money(accountBefore));
    l.owedLeft = qMax(0.0, qMin(l.left.pre, money(l.owed - clearedBefore)));
    if (bill.owesKnown)
        l.owedLeft = qMin(l.owedLeft, bill.owes);
    // Without a member on the return nothing goes onto an account.
    if (back == AccountBack::None) {
        l.left.pre = 0;
        l.owedLeft = 0;
    }
    return l;
}

Amounts amountsOf(const SaleReturnRules::Preset &p)
{
    Amounts a;
    const auto put = [&a](const QString &title, double amount) {
        switch (CheckoutMath::tenderOfTitle(title)) {
        case CheckoutMath::Cash: a.cash += amount; break;
        case CheckoutMath::BankCard: a.bank += amount; break;
        case CheckoutMath::ValueCard: a.pre += amount; break;
        default: break;
        }
    };
    // A preset that leaves a title as it is names the tender by its flag.
    const auto title = [&p](const QString &given, bool first) {
        if (!given.isEmpty())
            return given;
        if (first)
            return CheckoutMath::tenderTitle(p.valueCard ? CheckoutMath::ValueCard : CheckoutMath::Cash);
        return CheckoutMath::tenderTitle(p.bank ? CheckoutMath::BankCard : CheckoutMath::Cash);
    };
    if (p.row1Shown)
        put(title(p.title1, true), p.row1);
    if (p.row2Shown)
        put(title(p.title2, false), p.row2);
    return a;
}

double shortToAccount(const Amounts &left, const Amounts &refund, double shortfall)
{
    return qMax(0.0, qMin(money(shortfall), money(left.pre - refund.pre)));
}

SaleReturnRules::Preset followLeft(const Amounts &left, double due, const SaleReturnRules::Preset &fallback,
                                   bool preRow, double owedLeft)
{
    if (!(money(left.total()) > 0) || !(money(due) > 0))
        return fallback;
    // What the member still owes on the bill first, which has no row (it clears her debt
    // before anything onto her account is stored value); then in the order the rows hold
    // them: stored value, cash, bank card.
    double rest = money(due);
    const auto take = [&rest](double available) {
        const double part = qMin(rest, money(qMax(0.0, available)));
        rest = money(rest - part);
        return part;
    };
    take(qMin(owedLeft, left.pre));
    double pre = take(left.pre - owedLeft);
    double cash = take(left.cash);
    double bank = take(left.bank);
    // What no tender has left (the bill is refunded beyond what it took) stays on the last
    // tender filled: the dialog shows it and refuses it.
    if (rest > 0) {
        if (bank > 0)
            bank = money(bank + rest);
        else if (cash > 0 || !preRow || !(pre > 0))
            cash = money(cash + rest);
        else
            pre = money(pre + rest);
    }
    // Stored value without a row of its own goes back short, onto the member's account.
    if (!preRow || (pre > 0 && cash > 0 && bank > 0))
        pre = 0;
    const QString cashTitle = CheckoutMath::tenderTitle(CheckoutMath::Cash);
    const QString bankTitle = CheckoutMath::tenderTitle(CheckoutMath::BankCard);
    const QString preTitle = CheckoutMath::tenderTitle(CheckoutMath::ValueCard);
    SaleReturnRules::Preset p;
    p.valueCard = pre > 0;
    p.cash = cash > 0;
    p.bank = bank > 0;
    const int used = int(p.valueCard) + int(p.cash) + int(p.bank);
    if (used == 2) {
        p.groupPay = true;
        p.row1Shown = p.row2Shown = true;
        if (p.valueCard) {
            p.title1 = preTitle;
            p.row1 = pre;
            p.title2 = p.cash ? cashTitle : bankTitle;
            p.row2 = p.cash ? cash : bank;
        } else {
            p.title1 = cashTitle;
            p.row1 = cash;
            p.title2 = bankTitle;
            p.row2 = bank;
        }
    } else if (p.bank) {
        p.row1Shown = false;
        p.row2Shown = true;
        p.title2 = bankTitle;
        p.row2 = bank;
    } else if (used == 0) {
        // All of it goes onto the member's account: the cash row shows that none is paid out.
        p.cash = true;
        p.title1 = cashTitle;
        p.row1 = 0;
    } else {
        p.title1 = p.valueCard ? preTitle : cashTitle;
        p.row1 = p.valueCard ? pre : cash;
    }
    return p;
}

QString overTender(const Amounts &left, const Amounts &refund)
{
    const auto over = [](double given, double available) { return money(given) > money(available); };
    const auto refusal = [](int kind, double given, double available) {
        return QStringLiteral("【提醒内容】%1退款 %2 元超出原单%1可退的 %3 元，请调整退款方式。")
            .arg(CheckoutMath::tenderTitle(kind), moneyText(given), moneyText(available));
    };
    if (over(refund.pre, left.pre))
        return refusal(CheckoutMath::ValueCard, refund.pre, left.pre);
    if (over(refund.cash, left.cash))
        return refusal(CheckoutMath::Cash, refund.cash, left.cash);
    if (over(refund.bank, left.bank))
        return refusal(CheckoutMath::BankCard, refund.bank, left.bank);
    return QString();
}

Amounts rowLimits(const Limits &limits)
{
    Amounts rows = limits.left;
    rows.pre = qMax(0.0, money(limits.left.pre - limits.owedLeft));
    return rows;
}

QString overLimit(const Limits &limits, const Amounts &refund)
{
    const Amounts rows = rowLimits(limits);
    QString refusal = overTender(rows, refund);
    if (refusal.isEmpty())
        return refusal;
    // The tender named is the first one over, in the order overTender checks them.
    const auto over = [](double given, double available) { return money(given) > money(available); };
    int kind = CheckoutMath::BankCard;
    double paid = limits.paid.bank, left = limits.left.bank;
    if (over(refund.pre, rows.pre)) {
        kind = CheckoutMath::ValueCard;
        paid = limits.storedValuePaid;
        left = rows.pre;
    } else if (over(refund.cash, limits.left.cash)) {
        kind = CheckoutMath::Cash;
        paid = limits.paid.cash;
        left = limits.left.cash;
    }
    QStringList why;
    // What the member owed is no money the member paid: a return only clears it.
    if (kind == CheckoutMath::ValueCard && money(limits.owedLeft) > 0)
        why << QStringLiteral("原单欠款 %1 元只冲减会员欠款，不退款").arg(moneyText(limits.owedLeft));
    // All that the tender paid needs no reason.
    if (limits.shared && money(paid) > money(left))
        why << QStringLiteral("原单各支付方式已退金额不明，按原单%1支付的 %2 元占原单 %3 元的比例退款")
                   .arg(CheckoutMath::tenderTitle(kind), moneyText(paid), moneyText(limits.paid.total()));
    // Cash or card asked for what the member's account is to take back, or for what the
    // member owed, which only the account takes back.
    if (kind != CheckoutMath::ValueCard && (money(limits.left.pre - refund.pre) > 0 || money(limits.owed) > 0)) {
        QStringList account;
        if (money(limits.storedValuePaid) > 0)
            account << QStringLiteral("储值卡支付的 %1 元").arg(moneyText(limits.storedValuePaid));
        if (money(limits.owed) > 0)
            account << QStringLiteral("欠款 %1 元").arg(moneyText(limits.owed));
        why << QStringLiteral("原单") + account.join(QStringLiteral("和")) + QStringLiteral("只退回会员账户");
    }
    if (why.isEmpty())
        return refusal;
    return refusal.insert(refusal.indexOf(QStringLiteral("，请调整退款方式")),
                          QStringLiteral("（") + why.join(QStringLiteral("；")) + QStringLiteral("）"));
}

QString shortfallQuestion(double due, double actual, const QString &memberName)
{
    return QStringLiteral("【提醒内容】应退金额 %1 元，实退金额 %2 元，差额 %3 元将记入会员%4的账户余额，确认结算吗？")
        .arg(moneyText(due), moneyText(actual), moneyText(money(due - actual)), memberName);
}

} // namespace RefundTenders
