#include "DayTally.h"

#include "MoneyRules/CheckoutMath.h"
#include "PayDialogDriver.h"
#include "Wire.h"

#include <QJsonValue>
#include <QSet>
#include <cmath>

namespace RandomDay {

using CheckoutMath::moneyCents;

namespace {

QString money(qint64 amount)
{
    return QString::number(amount / 100.0, 'f', 2);
}

qint64 figure(const QJsonObject &figures, const char *key)
{
    return bookedCents(figures, key);
}

} // namespace

QString Tenders::text() const
{
    QStringList parts;
    const auto add = [&](const char *name, qint64 v) {
        if (v != 0)
            parts << QStringLiteral("%1 %2").arg(QLatin1String(name), money(v));
    };
    add("cash", cash);
    add("card", bank);
    add("stored value", stored);
    add("phone", phone);
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", "));
}

qint64 bookedCents(const QJsonObject &document, const char *key)
{
    const QJsonValue value = document.value(QLatin1String(key));
    return moneyCents(value.isString() ? value.toString().toDouble() : value.toDouble());
}

Tenders bookedTenders(const QJsonObject &document)
{
    Tenders t;
    t.cash = bookedCents(document, "CashAmt");
    t.bank = bookedCents(document, "BankAmt");
    t.stored = bookedCents(document, "PreAmt");
    t.phone = bookedCents(document, "AlipayAmt") + bookedCents(document, "WeChatAmt");
    return t;
}

Screen screenOf(const PayScreen &shown)
{
    using namespace CheckoutMath;
    Screen s;
    s.due = moneyCents(shown.due);
    s.rows.cash = moneyCents(shown.amount.value(Cash));
    s.rows.bank = moneyCents(shown.amount.value(BankCard));
    s.rows.stored = moneyCents(shown.amount.value(ValueCard));
    s.rows.phone = moneyCents(shown.amount.value(Alipay)) + moneyCents(shown.amount.value(WeChatPay));
    // A dialog paid short shows a negative change: nothing is handed back then.
    s.change = qMax<qint64>(0, moneyCents(shown.change));
    s.text = shown.rows;
    return s;
}

QString unmeant(const Meant &meant, const Screen &shown)
{
    using namespace CheckoutMath;
    const auto of = [&](int tender) {
        switch (tender) {
        case Cash: return shown.rows.cash;
        case BankCard: return shown.rows.bank;
        case ValueCard: return shown.rows.stored;
        default: return shown.rows.phone;
        }
    };
    QString fault;
    switch (meant.kind) {
    case Meant::AsProposed:
        break;
    case Meant::OneTender: {
        const bool alone = of(meant.tender) == shown.rows.sum();
        const bool restOnAccount = meant.accountTakesRest && alone && shown.rows.sum() < shown.due;
        if (!(alone && of(meant.tender) == shown.due) && !restOnAccount)
            fault = QStringLiteral("%1 for the whole %2").arg(tenderTitle(meant.tender), money(shown.due));
        break;
    }
    case Meant::Typed:
        if (of(meant.tender) != meant.amount || shown.rows.sum() != meant.amount)
            fault = QStringLiteral("%1 %2 alone").arg(tenderTitle(meant.tender), money(meant.amount));
        break;
    case Meant::Split:
        if (!shown.text.section(QLatin1Char('|'), 0, 0).endsWith(QLatin1Char(' ') + money(meant.amount))
            || shown.rows.sum() != shown.due)
            fault = QStringLiteral("%1 in the first row, the rest of %2 in the second").arg(money(meant.amount),
                                                                                            money(shown.due));
        break;
    }
    if (fault.isEmpty())
        return QString();
    return QStringLiteral("\"%1\" meant %2, but the dialog shows \"%3\" (due %4)")
        .arg(meant.what, fault, shown.text, money(shown.due));
}

QString CartRow::text() const
{
    return QStringLiteral("row %1 [%2] %3 %4 x%5 at %6 = %7%8")
        .arg(number, code, name.isEmpty() ? QStringLiteral("(no product)") : name)
        .arg(productId.isEmpty() ? QStringLiteral("(no id)") : QString())
        .arg(count, 0, 'f', 3)
        .arg(price, 0, 'f', 2)
        .arg(money(subtotal), remark.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(remark));
}

QStringList cartFaults(const QList<CartRow> &rows, const QMap<QString, double> &wanted)
{
    QStringList faults;
    QMap<QString, double> onCart;
    for (const CartRow &r : rows) {
        if (r.productId.isEmpty()) {
            faults << QStringLiteral("the cart shows a blank line: %1").arg(r.text());
            continue;
        }
        // A line is free only by an activity that makes it a gift.
        if (!r.gift() && r.price > 0.004 && r.count > 0.0005 && r.subtotal == 0)
            faults << QStringLiteral("the cart gives away a line that is no gift: %1").arg(r.text());
        onCart[r.code] += r.count;
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (qAbs(onCart.value(it.key()) - it.value()) > 0.0005)
            faults << QStringLiteral("the cart holds %1 x%2 where %3 went on")
                          .arg(it.key())
                          .arg(onCart.value(it.key()), 0, 'f', 3)
                          .arg(it.value(), 0, 'f', 3);
    return faults;
}

QStringList parkedFaults(const QList<CartRow> &before, const QList<CartRow> &after)
{
    const auto lines = [](const QList<CartRow> &rows) {
        QStringList out;
        for (const CartRow &r : rows)
            out << QStringLiteral("%1 x%2 = %3%4")
                       .arg(r.code)
                       .arg(r.count, 0, 'f', 3)
                       .arg(money(r.subtotal), r.gift() ? QStringLiteral(" (gift)") : QString());
        out.sort();
        return out;
    };
    const QStringList was = lines(before), is = lines(after);
    if (was == is)
        return {};
    return {QStringLiteral("the parked bill came back as [%1], parked as [%2]")
                .arg(is.join(QStringLiteral("; ")), was.join(QStringLiteral("; ")))};
}

qint64 refundAfterOwnDiscount(qint64 took, const OwnDiscount &box)
{
    const QString typed = box.typed.trimmed();
    if (typed.isEmpty())
        return took;
    const double value = typed.toDouble();
    if (!box.amount) {
        const double sold = box.loadedText.trimmed().toDouble();
        const double base = !box.loadedAmount && sold > 0 ? sold : 100.0;
        return qMin(took, qint64(std::llround(double(took) * value / base)));
    }
    const qint64 shown = box.loadedAmount ? moneyCents(box.loadedText.trimmed().toDouble()) : 0;
    return took - qMax<qint64>(0, moneyCents(value) - shown);
}

QStringList Tally::sale(const QString &saleNo, const Screen &shown, const QJsonObject &booked, bool owedMeant)
{
    QStringList faults;
    const Tenders t = bookedTenders(booked);
    const qint64 due = bookedCents(booked, wire::SaleDocument.amountKey);
    const qint64 paid = bookedCents(booked, "ReceAmt");
    const QString head = QStringLiteral("sale %1 (the dialog showed \"%2\", due %3, change %4)")
                             .arg(saleNo, shown.text, money(shown.due), money(shown.change));
    if (due != shown.due)
        faults << QStringLiteral("%1: booked as due %2").arg(head, money(due));
    Tenders expected = shown.rows;
    expected.cash -= shown.change;
    if (t.cash != expected.cash || t.bank != expected.bank || t.stored != expected.stored || t.phone != expected.phone)
        faults << QStringLiteral("%1: booked %2 where the dialog took %3").arg(head, t.text(), expected.text());
    if (paid != shown.paid())
        faults << QStringLiteral("%1: booked as paid %2 where %3 was paid").arg(head, money(paid), money(shown.paid()));
    const qint64 owed = due - paid;
    if (owed > 0 && !owedMeant)
        faults << QStringLiteral("%1: %2 was left owed though the cashier paid it whole").arg(head, money(owed));
    if (owedMeant && owed <= 0)
        faults << QStringLiteral("%1: paid short on purpose, yet nothing was left owed").arg(head);
    Bill &b = m_bills[saleNo];
    b = Bill();
    b.took = due;
    b.owed = qMax<qint64>(0, owed);
    b.paid = t;
    m_period.sales += t;
    m_period.due += due;
    ++m_period.saleCount;
    return faults;
}

void Tally::knowBill(const QString &saleNo, const QJsonObject &booked, bool member, const QList<QJsonObject> &returns)
{
    Bill &b = m_bills[saleNo];
    b = Bill();
    b.took = bookedCents(booked, wire::SaleDocument.amountKey);
    b.owed = member ? qMax<qint64>(0, b.took - bookedCents(booked, "ReceAmt")) : 0;
    b.paid = bookedTenders(booked);
    for (const QJsonObject &r : returns) {
        const qint64 due = bookedCents(r, wire::ReturnDocument.amountKey);
        b.refunded += bookedTenders(r);
        b.returned += due;
        b.cleared += qMin(qMax<qint64>(0, due - bookedCents(r, "ReceAmt")), b.owed - b.cleared);
        b.returns << QStringLiteral("%1 %2 (before the day)")
                         .arg(r.value(QLatin1String(wire::ReturnDocument.numberKey)).toString(), money(due));
    }
}

QStringList Tally::refund(const QString &saleNo, const Screen &shown, const QJsonObject &booked, bool owedMeant,
                          bool allBack, bool proposed, bool lowered, qint64 owesNow)
{
    QStringList faults;
    const Tenders t = bookedTenders(booked);
    const qint64 due = bookedCents(booked, wire::ReturnDocument.amountKey);
    const qint64 paid = bookedCents(booked, "ReceAmt");
    const QString returnNo = booked.value(QLatin1String(wire::ReturnDocument.numberKey)).toString();
    const QString head = QStringLiteral("return %1 of %2 (the dialog showed \"%3\", due %4)")
                             .arg(returnNo, saleNo.isEmpty() ? QStringLiteral("no bill") : saleNo, shown.text,
                                  money(shown.due));
    if (due != shown.due)
        faults << QStringLiteral("%1: booked as due %2").arg(head, money(due));
    Tenders expected = shown.rows;
    expected.cash -= shown.change;
    if (t.cash != expected.cash || t.bank != expected.bank || t.stored != expected.stored || t.phone != expected.phone)
        faults << QStringLiteral("%1: booked %2 where the dialog gave back %3").arg(head, t.text(), expected.text());
    if (paid != shown.paid())
        faults << QStringLiteral("%1: booked as paid out %2 where %3 was").arg(head, money(paid), money(shown.paid()));
    const qint64 onAccount = qMax<qint64>(0, due - paid);
    if (onAccount > 0 && !owedMeant && saleNo.isEmpty())
        faults << QStringLiteral("%1: %2 went onto the account though the cashier paid it out whole")
                      .arg(head, money(onAccount));
    // What goes onto the account (the stored-value row and what was left short) clears what
    // the member owes as it is booked first, whichever bill the debt is on (that part was
    // never money; a top-up or an earlier return may have paid it already); the rest is
    // stored value given back. Where her account is not known, only the bill's own debt
    // tells what she owes.
    const bool known = !saleNo.isEmpty() && m_bills.contains(saleNo);
    const qint64 owes = owesNow >= 0 ? owesNow : known ? m_bills[saleNo].owed - m_bills[saleNo].cleared : 0;
    const qint64 clearing = qBound<qint64>(0, owes, t.stored + onAccount);
    const qint64 credit = onAccount - clearing;   // what became stored value on the member's account
    if (known) {
        Bill &b = m_bills[saleNo];
        // Of the bill's own owed part, what has come back clearing her debt.
        b.cleared = qMin(b.owed, b.cleared + clearing);
        // Stored value goes back onto the account as the dialog proposes; typed, only what
        // the cashier left short.
        if (onAccount > 0 && !owedMeant && !proposed && credit > 0)
            faults << QStringLiteral("%1: %2 went onto the account though the cashier paid it out whole")
                          .arg(head, money(credit));
        b.refunded += t;
        b.returned += due;
        b.returns << QStringLiteral("%1 %2 (%3%4)")
                         .arg(returnNo, money(due), t.text(),
                              onAccount ? QStringLiteral(", %1 onto the account").arg(money(onAccount)) : QString());
        b.allProposed = b.allProposed && proposed;
        b.lowered = b.lowered || lowered;
        const QString bill = QStringLiteral("bill %1 (took %2: %3%4; returns %5)")
                                 .arg(saleNo, money(b.took), b.paid.text(),
                                      b.owed ? QStringLiteral(", %1 owed").arg(money(b.owed)) : QString(),
                                      b.returns.join(QStringLiteral(", ")));
        // No tender gives back what the bill did not take through it: stored value only what
        // was paid from the account (or by phone, which a member's refund may put there), and
        // what was owed on it that a top-up paid before it came back.
        if (b.refunded.stored > b.paid.stored + b.paid.phone + (b.owed - b.cleared))
            faults << QStringLiteral("%1: %2 of stored value given back on %3").arg(head, money(b.refunded.stored), bill);
        if (b.refunded.bank > b.paid.bank)
            faults << QStringLiteral("%1: %2 by card given back on %3").arg(head, money(b.refunded.bank), bill);
        if (allBack && !b.closed) {
            b.closed = true;
            if (!b.lowered && b.returned != b.took)
                faults << QStringLiteral("%1: every good is back, and it gave back %2 of the %3 it took")
                              .arg(bill, money(b.returned), money(b.took));
            else if (b.lowered && b.returned > b.took)
                faults << QStringLiteral("%1: every good is back, and it gave back %2, more than the %3 it took")
                              .arg(bill, money(b.returned), money(b.took));
            if (!b.lowered && b.allProposed && b.refunded.bank != b.paid.bank)
                faults << QStringLiteral("%1: every good is back as proposed, and the card got back %2 of %3")
                              .arg(bill, money(b.refunded.bank), money(b.paid.bank));
        }
    }
    m_period.refunds += t;
    m_period.refunds.stored += credit;
    m_period.returnsDue += due;
    ++m_period.returnCount;
    return faults;
}

QStringList Tally::topUp(qint64 typed, qint64 gift, bool card, qint64 bookedAmount, qint64 bookedGift, int bookedType,
                         qint64 balanceBefore, qint64 balanceAfter)
{
    QStringList faults;
    const QString head = QStringLiteral("top-up of %1%2%3").arg(money(typed), gift ? QStringLiteral(" gift ") + money(gift) : QString(),
                                                             card ? QStringLiteral(" by card") : QStringLiteral(" in cash"));
    if (bookedAmount != typed || bookedGift != gift || bookedType != (card ? 2 : 1))
        faults << QStringLiteral("%1: booked %2 gift %3 of type %4").arg(head, money(bookedAmount), money(bookedGift)).arg(bookedType);
    if (balanceAfter - balanceBefore != typed + gift)
        faults << QStringLiteral("%1: the member's account went from %2 to %3").arg(head, money(balanceBefore), money(balanceAfter));
    (card ? m_period.topUpBank : m_period.topUpCash) += bookedAmount;
    m_period.gifts += bookedGift;
    return faults;
}

QStringList Tally::handover(const QJsonObject &figures)
{
    QStringList faults;
    const Period &p = m_period;
    const QString head = QStringLiteral("handover (%1 sales, %2 returns in the day's tally)").arg(p.saleCount).arg(p.returnCount);
    const auto check = [&](const char *key, qint64 tally) {
        if (figure(figures, key) != tally)
            faults << QStringLiteral("%1: %2 %3, the tally %4").arg(head, QLatin1String(key), money(figure(figures, key)),
                                                                   money(tally));
    };
    check("CashAmt", p.sales.cash - p.refunds.cash);
    check("BankAmt", p.sales.bank - p.refunds.bank);
    check("PreAmt", p.sales.stored - p.refunds.stored);
    check("TotalAmt", p.sales.sum() - p.refunds.sum());
    check("FAReceAmt", p.due);
    // The returns' amount is what they were due, owed part and all, as the sales' is.
    check("ReturnTotalAmt", p.returnsDue);
    check("PreCashAmt", p.topUpCash);
    check("PreBankAmt", p.topUpBank);
    check("ClientGivingAmt", p.gifts);
    if (qRound(figures.value(QStringLiteral("SaleCount")).toDouble()) != p.saleCount
        || qRound(figures.value(QStringLiteral("ReturnCount")).toDouble()) != p.returnCount)
        faults << QStringLiteral("%1: the office counts %2 sales and %3 returns")
                      .arg(head)
                      .arg(figures.value(QStringLiteral("SaleCount")).toDouble())
                      .arg(figures.value(QStringLiteral("ReturnCount")).toDouble());
    m_period = Period();
    return faults;
}

} // namespace RandomDay
