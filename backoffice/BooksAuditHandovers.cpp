#include "BooksAuditBooks.h"

namespace BooksAudit::detail {

namespace {

enum Tender { Cash, Bank, Pre, Alipay, WeChat, TenderCount };

// A login period's figures as its documents give them, in cents.
struct Period
{
    qint64 sales[TenderCount] = {};
    qint64 refunds[TenderCount] = {};
    qint64 due = 0;        // what the customers paid and owed
    qint64 returned = 0;   // what the returns came to, owed part and all, as the sales' amount
    int saleCount = 0, returnCount = 0;
    qint64 topUps[4] = {};   // by how they were paid: cash, card, Alipay, WeChat Pay
    qint64 gifts = 0;
    QStringList late;      // documents booked in it after its handover
    // Each document of it, named, with what it adds to the figures a handover reads (see
    // Shares): the one a handover is short of, or over by, is named.
    QList<QPair<QString, QVector<qint64>>> documents;
};

// The figures of a handover a single document moves: its counts, amounts and tenders.
enum Share { SaleCountShare, DueShare, TenderShare, ReturnCountShare = TenderShare + TenderCount, ReturnedShare,
             TopUpShare, GiftShare = TopUpShare + 4, ShareCount };

// The handed-over periods' figures as their documents give them, by shift id.
QHash<QString, Period> periodsOf(const Books &books)
{
    QHash<QString, Period> periods;
    QHash<QString, const Handover *> handoverOf;
    for (const Handover &h : books.handed) {
        periods.insert(h.shiftId, Period());
        handoverOf.insert(h.shiftId, &h);
    }
    // Booked in the period after its handover was: by the office's booking order where the
    // books keep it for both, else by the dates.
    const auto after = [&handoverOf](const QString &shiftId, qint64 seq, const QString &date) {
        const Handover *h = handoverOf.value(shiftId);
        return seq >= 0 && h->seq >= 0 ? seq > h->seq : date > h->handedAt;
    };
    const auto when = [](qint64 seq, const QString &bookedAt, const QString &date) {
        return seq >= 0 ? QStringLiteral(", settled at %1 and booked at %2,").arg(date, bookedAt) : QStringLiteral(" at ") + date;
    };
    // Every document booked in the period counts: the counter writes none back, so a bill
    // marked so is still money the counter took.
    for (const Bill &b : books.bills) {
        if (!periods.contains(b.shiftId))
            continue;
        Period &p = periods[b.shiftId];
        p.sales[Cash] += b.cash;
        p.sales[Bank] += b.bank;
        p.sales[Pre] += b.stored;
        p.sales[Alipay] += b.alipay;
        p.sales[WeChat] += b.weChat;
        p.due += b.paidAndOwed();
        ++p.saleCount;
        QVector<qint64> share(ShareCount, 0);
        share[SaleCountShare] = 1;
        share[DueShare] = b.paidAndOwed();
        const qint64 tenders[TenderCount] = {b.cash, b.bank, b.stored, b.alipay, b.weChat};
        for (int t = 0; t < TenderCount; ++t)
            share[TenderShare + t] = tenders[t];
        p.documents << qMakePair(named(QStringLiteral("sale ") + b.saleNo, b.where()), share);
        if (after(b.shiftId, b.seq, b.createDate))
            p.late << QStringLiteral("sale %1%2").arg(b.saleNo, when(b.seq, b.bookedAt, b.createDate));
    }
    for (const Return &r : books.returns) {
        if (!periods.contains(r.shiftId))
            continue;
        Period &p = periods[r.shiftId];
        p.refunds[Cash] += r.cash;
        p.refunds[Bank] += r.bank;
        p.refunds[Pre] += r.storedBack();
        p.refunds[Alipay] += r.phone;   // a return has no phone tender; should one come, it counts here
        p.returned += r.due;
        ++p.returnCount;
        QVector<qint64> share(ShareCount, 0);
        share[ReturnCountShare] = 1;
        share[ReturnedShare] = r.due;
        share[TenderShare + Cash] = -r.cash;
        share[TenderShare + Bank] = -r.bank;
        share[TenderShare + Pre] = -r.storedBack();
        share[TenderShare + Alipay] = -r.phone;
        p.documents << qMakePair(named(QStringLiteral("return ") + r.returnNo, r.where()), share);
        if (after(r.shiftId, r.seq, r.createDate))
            p.late << QStringLiteral("return %1%2").arg(r.returnNo, when(r.seq, r.bookedAt, r.createDate));
    }
    for (const TopUp &t : books.topUps) {
        if (!periods.contains(t.shiftId))
            continue;
        Period &p = periods[t.shiftId];
        p.topUps[(t.type >= 1 && t.type <= 4) ? t.type - 1 : 0] += t.amount;
        p.gifts += t.gift;
        QVector<qint64> share(ShareCount, 0);
        share[TopUpShare + ((t.type >= 1 && t.type <= 4) ? t.type - 1 : 0)] = t.amount;
        share[GiftShare] = t.gift;
        p.documents << qMakePair(named(QStringLiteral("top-up ") + t.receiveNo, t.where()), share);
        if (after(t.shiftId, t.seq, t.createDate))
            p.late << QStringLiteral("top-up %1%2").arg(t.receiveNo, when(t.seq, t.bookedAt, t.createDate));
    }
    return periods;
}

} // namespace

QString handoverNamed(const Books &books, const Handover &h, const QString &more)
{
    const auto period = books.periods.constFind(h.shiftId);
    const Where where = period == books.periods.constEnd() ? Where()
                                                           : Where{period->contactId, period->deviceId, period->userId};
    return named(QStringLiteral("handover at ") + h.handedAt, where, more);
}

QStringList handovers(const Books &books)
{
    if (books.handed.isEmpty())
        return {};
    const QHash<QString, Period> periods = periodsOf(books);
    static const char *const TenderKeys[TenderCount] = {"CashAmt", "BankAmt", "PreAmt", "AlipayAmt", "WeChatAmt"};
    static const char *const TopUpKeys[4] = {"PreCashAmt", "PreBankAmt", "PreAlipayAmt", "PreWeChatAmt"};
    QStringList faults;
    for (const Handover &h : books.handed) {
        const Period &p = periods.value(h.shiftId);
        const QJsonObject &shown = h.figures;
        // What its figures fall short of its documents by, or go over: where that is one
        // document's whole share, the handover names it.
        QVector<qint64> off(ShareCount, 0);
        off[SaleCountShare] = p.saleCount - qRound64(numberOf(shown, "SaleCount"));
        off[DueShare] = p.due - centsOf(shown, "FAReceAmt");
        for (int t = 0; t < TenderCount; ++t)
            off[TenderShare + t] = p.sales[t] - p.refunds[t] - centsOf(shown, TenderKeys[t]);
        off[ReturnCountShare] = p.returnCount - qRound64(numberOf(shown, "ReturnCount"));
        off[ReturnedShare] = p.returned - centsOf(shown, "ReturnTotalAmt");
        for (int t = 0; t < 4; ++t)
            off[TopUpShare + t] = p.topUps[t] - centsOf(shown, TopUpKeys[t]);
        off[GiftShare] = p.gifts - centsOf(shown, "ClientGivingAmt");
        QString missing;
        if (off != QVector<qint64>(ShareCount, 0)) {
            QVector<qint64> over(off);
            for (qint64 &v : over)
                v = -v;
            // Of documents alike, the latest: the one its handover was counted before.
            for (const auto &document : p.documents) {
                if (document.second == off)
                    missing = QStringLiteral(", short by %1").arg(document.first);
                else if (document.second == over)
                    missing = QStringLiteral(", over by %1 again").arg(document.first);
            }
        }
        const QString head = handoverNamed(books, h,
                                           QStringLiteral("period from %1, %2 sales, %3 returns%4")
                                               .arg(h.startDate)
                                               .arg(p.saleCount)
                                               .arg(p.returnCount)
                                               .arg(missing));
        const auto check = [&](const QString &figure, qint64 booked, qint64 documents, const QString &how) {
            if (booked != documents)
                faults << QStringLiteral("%1: %2 %3, but its documents give %4%5")
                              .arg(head, figure, money(booked), money(documents), how);
        };
        const auto count = [&](const char *key, int documents) {
            const qint64 booked = qRound64(numberOf(shown, key));
            if (booked != documents)
                faults << QStringLiteral("%1: %2 %3, but its documents give %4")
                              .arg(head, QLatin1String(key))
                              .arg(booked)
                              .arg(documents);
        };
        count("SaleCount", p.saleCount);
        check(QStringLiteral("FAReceAmt"), centsOf(shown, "FAReceAmt"), p.due, QString());
        qint64 total = 0;
        for (int t = 0; t < TenderCount; ++t) {
            const qint64 net = p.sales[t] - p.refunds[t];
            total += net;
            check(QLatin1String(TenderKeys[t]), centsOf(shown, TenderKeys[t]), net,
                  QStringLiteral(" (sales %1 less returns %2)").arg(money(p.sales[t]), money(p.refunds[t])));
        }
        check(QStringLiteral("TotalAmt"), centsOf(shown, "TotalAmt"), total, QString());
        count("ReturnCount", p.returnCount);
        check(QStringLiteral("ReturnTotalAmt"), centsOf(shown, "ReturnTotalAmt"), p.returned, QString());
        qint64 topUps = 0;
        for (int t = 0; t < 4; ++t) {
            topUps += p.topUps[t];
            check(QLatin1String(TopUpKeys[t]), centsOf(shown, TopUpKeys[t]), p.topUps[t], QString());
        }
        check(QStringLiteral("ClientTopUpAmt"), centsOf(shown, "ClientTopUpAmt"), topUps, QString());
        check(QStringLiteral("ClientGivingAmt"), centsOf(shown, "ClientGivingAmt"), p.gifts, QString());
        // What the counter posted: the cash to hand over and the top-ups.
        check(QStringLiteral("posted TotalCashAmt"), h.postedCash, p.sales[Cash] - p.refunds[Cash] + p.topUps[0],
              QStringLiteral(" (cash %1 and top-ups in cash %2)")
                  .arg(money(p.sales[Cash] - p.refunds[Cash]), money(p.topUps[0])));
        check(QStringLiteral("posted RechargeAmt"), h.postedRecharge, topUps, QString());
        for (const QString &late : p.late)
            faults << QStringLiteral("%1: %2 is booked in the period after its handover").arg(head, late);
    }
    return faults;
}

} // namespace BooksAudit::detail
