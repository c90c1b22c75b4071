#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <functional>

// Holds the cart's line recalculation off while code writes several cells of a line itself:
// for its lifetime the model's dataChanged no longer reaches the one receiver slot given,
// and when it goes (return, early return or exception) the connection is back exactly as
// it was found. Everything else listening to dataChanged (the view above all) keeps
// hearing it, which blockSignals would not allow.
//
// Guards nest: an inner guard finds the connection already cut and leaves it cut, so only
// the outermost one reconnects, after the last write.
//
//   {
//       RecalcGuard guard(cartModel, this, &Sale::tableDataChanged);
//       cartModel->setData(...);     // no recalculation
//       if (...) return;             // reconnected here too
//   }                                // reconnected
class RecalcGuard
{
public:
    template <typename Receiver, typename Slot>
    RecalcGuard(QAbstractItemModel *model, Receiver *receiver, Slot slot)
    {
        if (!model || !receiver)
            return;
        if (!QObject::disconnect(model, &QAbstractItemModel::dataChanged, receiver, slot))
            return;
        m_restore = [model = QPointer<QAbstractItemModel>(model), receiver = QPointer<Receiver>(receiver), slot] {
            if (model && receiver)
                QObject::connect(model, &QAbstractItemModel::dataChanged, receiver.data(), slot,
                                 Qt::UniqueConnection);
        };
    }
    ~RecalcGuard()
    {
        if (m_restore)
            m_restore();
    }

    RecalcGuard(const RecalcGuard &) = delete;
    RecalcGuard &operator=(const RecalcGuard &) = delete;

    // Whether this guard cut the connection (and so will make it again).
    bool cut() const { return bool(m_restore); }

private:
    std::function<void()> m_restore;
};
