#include "Sale/SaleTimers.h"

#include <QTimer>

int SaleTimers::interval(Kind kind)
{
    const auto changed = changedIntervals().constFind(kind);
    if (changed != changedIntervals().cend())
        return *changed;
    switch (kind) {
    case NoCodeCheck:
    case OfficeWatch:
        return 1000;
    case ScanFieldClear:
    case FirstLoginHelp:
        return 500;
    case DataSync:
        return 300000;
    case KeptRetry:
        return 15000;
    case UpdateCheck:
    case SobStateCheck:
    case OtherScreenCheck:
    case GoodsNoticeCheck:
        return 5000;
    case ResetCheck:
        return 2000;
    }
    return 0;
}

void SaleTimers::singleShot(Kind kind, QObject *context, std::function<void()> slot)
{
    if (heldKinds().contains(kind)) {
        held().append({kind, context, std::move(slot)});
        return;
    }
    QTimer::singleShot(interval(kind), context, std::move(slot));
}

QHash<int, int> &SaleTimers::changedIntervals()
{
    static QHash<int, int> intervals;
    return intervals;
}

QSet<int> &SaleTimers::heldKinds()
{
    static QSet<int> kinds;
    return kinds;
}

QVector<SaleTimers::Held> &SaleTimers::held()
{
    static QVector<Held> shots;
    return shots;
}
